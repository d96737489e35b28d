// How the canvas UI library's C++ classes become script classes: the library's image
// ("OrvexEngine.UI.dll"), stored fields registered at their C++ offsets in declaration order
// (with the SerializeField marker for stored private fields, and the former names older data
// used), and the two dispatch tables that stand in for virtual functions, which a script
// object cannot have (a vtable pointer would move every field):
// - class operations: each registered class has a table of its overridable operations, built
//   from the most derived C++ definition of each (an override hides the base definition of the
//   same *Impl name); an object finds its class's table once and keeps it;
// - interface operations: a class that implements an interface (ICanvasElement, the event
//   handlers) registers a table for it, which callers find through the object's class.
// Registration runs once on the main thread at start-up; look-ups are main-thread only.
#pragma once

#include "ScriptApi/Core/ScriptBinding.h"

#include <cstdint>

namespace OrvexEngine::EventSystems
{
inline constexpr const char* kUIAssemblyName = "OrvexEngine.UI.dll";
ScriptImage* GetUIScriptImage();

// ---- Stored fields ---------------------------------------------------------------------------------
enum class FieldStorage
{
    kSerialized,    // private and stored (the SerializeField marker)
    kPublic,        // public, hence stored
    kNotSerialized, // private working state, registered so the collector sees its references
};

// The byte offset of a member in objects of its class, measured on unconstructed storage (offsetof
// is not defined for a class that derives from one with fields).
template<class C, class M>
int32_t MemberOffset(M C::*member)
{
    alignas(C) static unsigned char storage[sizeof(C)];
    const C* object = reinterpret_cast<const C*>(storage);
    return int32_t(reinterpret_cast<const unsigned char*>(&(object->*member)) - storage);
}

ScriptField* AddUIField(ScriptClass* klass, const char* name, ScriptType type, FieldStorage storage, int32_t offset);

template<class C, class M>
ScriptField* AddUIField(ScriptClass* klass, const char* name, M C::*member, FieldStorage storage)
{
    return AddUIField(klass, name, ScriptTypeFor<M>(), storage, MemberOffset(member));
}

template<class C, class M>
ScriptField* AddUIField(ScriptClass* klass, const char* name, M C::*member, FieldStorage storage, ScriptType type)
{
    return AddUIField(klass, name, type, storage, MemberOffset(member));
}

// Data stored under formerName loads into the field name of the class. A behaviour's own fields
// are read under the behaviour's stored type, so its renames are keyed by that type; a nested
// serializable class's by its own name.
void RegisterFormerFieldName(const ScriptClass* klass, const char* formerName, const char* name);

// The type of a List`1 of the element class, as stored lists are registered.
ScriptType ListTypeOf(ScriptClass* elementClass);

// The component's path and order in the editing tools' add-component menu, attached to its
// class as a ComponentMenuAttribute (read back with ScriptClassGetCustomAttributes); a class
// registered again keeps its one mark.
void AddComponentMenu(ScriptClass* klass, const char* path, int32_t order = 0);
// An inspector mark on a stored field: a tooltip text or a numeric range (read back with
// ScriptFieldGetCustomAttributes); one of each kind, however often the class is registered.
void AddFieldTooltip(ScriptField* field, const char* tooltip);
void AddFieldRange(ScriptField* field, float min, float max);

// ---- Class operations --------------------------------------------------------------------------------
void RegisterClassOps(const ScriptClass* klass, const void* ops);
// The table of the class or of its nearest registered base (null when none is registered).
const void* FindClassOps(const ScriptClass* klass);

// The operations table of the C++ class T: T::Ops is the table type of T's hierarchy level, and
// its Fill<T> takes each operation from T.
template<class T>
const typename T::Ops* ClassOpsOf()
{
    static const typename T::Ops ops = [] {
        typename T::Ops filled{};
        T::Ops::template Fill<T>(filled);
        return filled;
    }();
    return &ops;
}

// A concrete class: its script class with the operations of T.
template<class T>
ScriptClass* RegisterUIClass(const char* nameSpace, const char* name, ScriptClass* parent, ScriptClass* declaringClass = nullptr)
{
    ScriptClass* klass = RegisterScriptClassOf<T>(GetUIScriptImage(), nameSpace, name, parent, declaringClass);
    RegisterClassOps(klass, ClassOpsOf<T>());
    return klass;
}

// An abstract class: no instances, so no operations of its own.
template<class T>
ScriptClass* RegisterAbstractUIClass(const char* nameSpace, const char* name, ScriptClass* parent)
{
    ScriptClass* klass = RegisterScriptClassOf<T>(GetUIScriptImage(), nameSpace, name, parent);
    klass->typeFlags |= kScriptTypeAttrAbstract;
    return klass;
}

// A plain serializable class (stored inside a behaviour's data).
template<class T>
ScriptClass* RegisterSerializableUIClass(const char* nameSpace, const char* name, ScriptClass* parent = nullptr,
                                         ScriptClass* declaringClass = nullptr)
{
    ScriptClass* klass = RegisterScriptClassOf<T>(GetUIScriptImage(), nameSpace, name, parent, declaringClass);
    klass->typeFlags |= kScriptTypeAttrSerializable;
    return klass;
}

// A parameterless instance method that sets the script-level initial values (".ctor"): the host
// runs it after allocation and before stored data is read.
template<class T, void (T::*Method)()>
void AddConstructor(ScriptClass* klass)
{
    if (FindOwnMethod(klass, ".ctor", 0) == nullptr)
        ScriptAddMethod(klass, ".ctor", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
            (static_cast<T*>(target)->*Method)();
            return ScriptRef<ScriptObject>();
        });
}

// A behaviour message the engine calls by name (parameterless).
template<class T, void (T::*Method)()>
void AddMessage(ScriptClass* klass, const char* name)
{
    if (FindOwnMethod(klass, name, 0) != nullptr)
        return;
    ScriptMethod* method = ScriptAddMethod(klass, name, {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
        (static_cast<T*>(target)->*Method)();
        return ScriptRef<ScriptObject>();
    });
    method->plainCall = [](void* target) { (static_cast<T*>(target)->*Method)(); };
}

// ---- Interface operations -----------------------------------------------------------------------------
// An interface I declares struct Ops (with a template Fill<T>) and its script class, registered
// by RegisterInterfaceClass<I>.
void RegisterInterfaceOps(const void* interfaceKey, const ScriptClass* klass, const void* ops);
const void* FindInterfaceOps(const void* interfaceKey, const ScriptClass* klass);

template<class I>
const void* InterfaceKey()
{
    static const char key = 0;
    return &key;
}

template<class I>
ScriptClass* RegisterInterfaceClass(const char* nameSpace, const char* name, ScriptClass* baseInterface = nullptr)
{
    ScriptClass* klass = ScriptRegisterClass(GetUIScriptImage(), nameSpace, name, nullptr, int32_t(sizeof(ScriptObject)));
    klass->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    if (baseInterface != nullptr && klass->interfaces.empty())
        klass->interfaces.push_back(baseInterface);
    ScriptClassSlot<I>::klass = klass;
    return klass;
}

template<class I, class T>
const typename I::Ops* InterfaceOpsOf()
{
    static const typename I::Ops ops = [] {
        typename I::Ops filled{};
        I::Ops::template Fill<T>(filled);
        return filled;
    }();
    return &ops;
}

void AddInterface(ScriptClass* klass, ScriptClass* interfaceClass);

// The class implements I with the operations of T (and every interface I derives from).
template<class I, class T>
void ImplementInterface(ScriptClass* klass)
{
    ScriptClass* interfaceClass = ScriptClassOf<I>();
    AddInterface(klass, interfaceClass);
    RegisterInterfaceOps(InterfaceKey<I>(), klass, InterfaceOpsOf<I, T>());
}

// I's operations for the object's class, or null when it does not implement I.
template<class I>
const typename I::Ops* InterfaceOpsFor(const ScriptObject* object)
{
    if (object == nullptr)
        return nullptr;
    return static_cast<const typename I::Ops*>(FindInterfaceOps(InterfaceKey<I>(), object->m_Class));
}
} // namespace OrvexEngine::EventSystems
