// How the script API's C++ classes meet the script runtime: the managed class of a C++ type
// (ScriptClassOf), registration of a C++ class under a managed name, metadata types of C++ types,
// and calls of registered methods with C++ arguments (plain and virtual, found on the object's
// class). Main thread for registration; calls on the thread that runs the script code.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <cstdint>
#include <cstring>
#include <type_traits>
#include <utility>

namespace OrvexEngine
{
// The managed class registered for a C++ type (RegisterScriptClassOf / RegisterScriptValueTypeOf).
template<class T>
struct ScriptClassSlot
{
    static inline ScriptClass* klass = nullptr;
};

template<class T>
ScriptClass* ScriptClassOf()
{
    using U = std::remove_cv_t<std::remove_pointer_t<std::remove_cvref_t<T>>>;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    if constexpr (std::is_void_v<U>)
        return c.voidClass;
    else if constexpr (std::is_same_v<U, bool>)
        return c.boolean;
    else if constexpr (std::is_same_v<U, char16_t>)
        return c.charClass;
    else if constexpr (std::is_same_v<U, int8_t>)
        return c.sbyte;
    else if constexpr (std::is_same_v<U, uint8_t>)
        return c.byte;
    else if constexpr (std::is_same_v<U, int16_t>)
        return c.int16;
    else if constexpr (std::is_same_v<U, uint16_t>)
        return c.uint16;
    else if constexpr (std::is_same_v<U, int32_t>)
        return c.int32;
    else if constexpr (std::is_same_v<U, uint32_t>)
        return c.uint32;
    else if constexpr (std::is_same_v<U, int64_t>)
        return c.int64;
    else if constexpr (std::is_same_v<U, uint64_t>)
        return c.uint64;
    else if constexpr (std::is_same_v<U, float>)
        return c.single;
    else if constexpr (std::is_same_v<U, double>)
        return c.doubleClass;
    else if constexpr (std::is_same_v<U, ScriptString>)
        return c.string;
    else if constexpr (std::is_same_v<U, ScriptObject>)
        return c.object;
    else if constexpr (std::is_same_v<U, ScriptArray>)
        return c.array;
    else if constexpr (std::is_same_v<U, ScriptException>)
        return c.exception;
    else if constexpr (std::is_same_v<U, ScriptTypeObject>)
        return c.type;
    else
        return ScriptClassSlot<U>::klass;
}

template<class T>
struct IsScriptRef : std::false_type {};
template<class T>
struct IsScriptRef<ScriptRef<T>> : std::true_type { using Element = T; };

// A value crosses as its address; a managed object (pointer or ScriptRef) as itself.
template<class T>
constexpr bool kIsScriptReference = std::is_pointer_v<T> || IsScriptRef<T>::value;

template<class T>
ScriptType ScriptTypeFor()
{
    using U = std::remove_cvref_t<T>;
    if constexpr (IsScriptRef<U>::value)
        return ScriptTypeFor<typename IsScriptRef<U>::Element*>();
    else
    {
        ScriptClass* klass = ScriptClassOf<U>();
        if (klass == nullptr)
            return ScriptType{ kScriptTypeObject, ScriptGetCorlibClasses().object };
        return ScriptTypeOf(klass);
    }
}

// A C++ class derived from ScriptObject under a managed name: built by its constructor over zeroed
// memory and destroyed by its destructor. The registered class of the name is reused.
template<class T>
ScriptClass* RegisterScriptClassOf(ScriptImage* image, const char* nameSpace, const char* name, ScriptClass* parent,
                                   ScriptClass* declaringClass = nullptr)
{
    ScriptClass* klass = ScriptRegisterClass(image, nameSpace, name, parent, int32_t(sizeof(T)), declaringClass);
    if (klass->parent == nullptr || klass->parent == ScriptGetCorlibClasses().object)
        if (parent != nullptr)
            ScriptClassSetParent(klass, parent);
    ScriptBindNativeClass<T>(klass);
    ScriptClassSlot<T>::klass = klass;
    return klass;
}

// A static class (no instances): its managed class under the name, for its registered methods.
template<class T>
ScriptClass* RegisterStaticScriptClassOf(ScriptImage* image, const char* nameSpace, const char* name, ScriptClass* declaringClass = nullptr)
{
    ScriptClass* klass = ScriptRegisterClass(image, nameSpace, name, nullptr, int32_t(sizeof(ScriptObject)), declaringClass);
    klass->typeFlags |= kScriptTypeAttrAbstract | kScriptTypeAttrSealed;
    ScriptClassSlot<T>::klass = klass;
    return klass;
}

// A value type of the engine image whose fields are already registered (or added by the caller).
template<class T>
ScriptClass* RegisterScriptValueTypeOf(ScriptImage* image, const char* nameSpace, const char* name)
{
    ScriptClass* klass = ScriptClassFromName(image, nameSpace, name);
    if (klass == nullptr)
        klass = ScriptRegisterValueType(image, nameSpace, name, int32_t(sizeof(T)));
    ScriptClassSlot<T>::klass = klass;
    return klass;
}

// A new object of the class (T's own by default) without its constructor; raises when it cannot
// be made.
template<class T>
ScriptRef<T> NewScriptObject(ScriptClass* klass = nullptr)
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(klass != nullptr ? klass : ScriptClassOf<T>());
    if (!object)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException, "The object could not be allocated.", nullptr));
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}

// A new object of T's class, then its own construction step (`Construct`, which makes the
// objects it owns, as the managed constructor would); raises when it cannot be made.
template<class T>
ScriptRef<T> NewConstructedScriptObject()
{
    ScriptRef<T> object = NewScriptObject<T>();
    object->Construct();
    return object;
}

// Raises an exception of the class with the message.
[[noreturn]] inline void RaiseScriptException(ScriptClass* exceptionClass, const char* message)
{
    ScriptRaise(ScriptExceptionNew(exceptionClass, message, nullptr));
}

// A System exception class of the runtime's library (below SystemException), registered when the
// runtime does not bring it.
inline ScriptClass* EnsureSystemExceptionClass(const char* name)
{
    if (ScriptClass* existing = ScriptClassFromName(ScriptGetCorlib(), "System", name))
        return existing;
    return ScriptRegisterClass(ScriptGetCorlib(), "System", name, ScriptGetCorlibClasses().systemException, int32_t(sizeof(ScriptException)));
}

// The boxed value of exactly T's class, or null.
template<class T>
const T* UnboxedExactly(const ScriptObject* other)
{
    if (other == nullptr || other->m_Class != ScriptClassOf<T>())
        return nullptr;
    return static_cast<const T*>(ScriptObjectUnbox(const_cast<ScriptObject*>(other)));
}

// The boxed form of a value record's accessor or method: the call made through a boxed record,
// which reads (or, for a method that changes the record, changes) the value inside the box. A null box raises NullReferenceException, a box of
// another class InvalidCastException.
namespace scriptbinding_detail
{
template<auto Accessor>
struct BoxedAccessorTraits;
template<class C, class R, class... A, R (C::*F)(A...) const>
struct BoxedAccessorTraits<F>
{
    static R Call(ScriptObject* boxed, A... args)
    {
        if (boxed == nullptr)
            ScriptRaiseNullReference();
        const C* value = UnboxedExactly<C>(boxed);
        if (value == nullptr)
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidCastException, "Specified cast is not valid.", nullptr));
        return (value->*F)(args...);
    }
};
// A method that changes the record changes the value inside the box, in place.
template<class C, class R, class... A, R (C::*F)(A...)>
struct BoxedAccessorTraits<F>
{
    static R Call(ScriptObject* boxed, A... args)
    {
        if (boxed == nullptr)
            ScriptRaiseNullReference();
        C* value = const_cast<C*>(UnboxedExactly<C>(boxed));
        if (value == nullptr)
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidCastException, "Specified cast is not valid.", nullptr));
        return (value->*F)(args...);
    }
};
} // namespace scriptbinding_detail
template<auto Accessor, class... A>
auto CallBoxedAccessor(ScriptObject* boxed, A&&... args)
{
    return scriptbinding_detail::BoxedAccessorTraits<Accessor>::Call(boxed, std::forward<A>(args)...);
}

// ---- Calls of registered methods ---------------------------------------------------------------------
namespace scriptbinding_detail
{
template<class T>
void* ArgumentPointer(T& value)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (IsScriptRef<U>::value)
        return value.Get();
    else if constexpr (std::is_pointer_v<U>)
        return const_cast<std::remove_const_t<std::remove_pointer_t<U>>*>(value);
    else
        return const_cast<void*>(static_cast<const void*>(&value));
}

template<class R>
R FromResult(ScriptRef<ScriptObject> result)
{
    if constexpr (std::is_void_v<R>)
        return;
    else if constexpr (IsScriptRef<R>::value)
        return R(static_cast<typename IsScriptRef<R>::Element*>(result.Get()));
    else
    {
        static_assert(std::is_trivially_copyable_v<R>, "a value result is copied out of its box");
        R value{};
        if (result)
            std::memcpy(&value, ScriptObjectUnbox(result.Get()), sizeof(R));
        return value;
    }
}
} // namespace scriptbinding_detail

// Runs the method with C++ arguments (values by address, objects as themselves); a raised
// exception is raised again. R is void, a value type copied out of the box, or a ScriptRef.
template<class R = void, class... A>
R CallScriptMethod(ScriptMethod* method, void* target, A&&... args)
{
    void* pointers[sizeof...(A) + 1] = { scriptbinding_detail::ArgumentPointer(args)..., nullptr };
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(method, target, pointers, &exception);
    if (exception)
        ScriptRaise(std::move(exception));
    return scriptbinding_detail::FromResult<R>(std::move(result));
}

// The override of the method on the object's class (the most derived declaration of its name and
// parameter count), or the method itself.
inline ScriptMethod* FindOverride(ScriptObject* self, ScriptMethod* method)
{
    return ScriptObjectGetVirtualMethod(self, method);
}

template<class R = void, class... A>
R CallVirtualMethod(ScriptObject* self, ScriptMethod* method, A&&... args)
{
    if (self == nullptr)
        ScriptRaiseNullReference();
    return CallScriptMethod<R>(FindOverride(self, method), self, std::forward<A>(args)...);
}

// ---- Registration of methods from C++ functions --------------------------------------------------------
namespace scriptbinding_detail
{
template<class T>
T ArgumentValue(void* pointer)
{
    using U = std::remove_cvref_t<T>;
    if constexpr (IsScriptRef<U>::value)
        return U(static_cast<typename IsScriptRef<U>::Element*>(pointer));
    else if constexpr (std::is_pointer_v<U>)
        return static_cast<U>(pointer);
    else
        return *static_cast<U*>(pointer);
}

template<class R>
ScriptRef<ScriptObject> ToResult(R&& value)
{
    using U = std::remove_cvref_t<R>;
    if constexpr (IsScriptRef<U>::value)
        return ScriptRef<ScriptObject>(value.Get());
    else if constexpr (std::is_pointer_v<U>)
        return ScriptRef<ScriptObject>(const_cast<std::remove_const_t<std::remove_pointer_t<U>>*>(value));
    else
        return ScriptValueBox(ScriptClassOf<U>(), &value);
}

template<auto Function, class R, class... A, size_t... I>
ScriptRef<ScriptObject> CallStatic(void** args, std::index_sequence<I...>)
{
    if constexpr (std::is_void_v<R>)
    {
        Function(ArgumentValue<A>(args[I])...);
        return nullptr;
    }
    else
        return ToResult(Function(ArgumentValue<A>(args[I])...));
}

template<auto Method, class C, class R, class... A, size_t... I>
ScriptRef<ScriptObject> CallMember(void* target, void** args, std::index_sequence<I...>)
{
    C* self = static_cast<C*>(target);
    if constexpr (std::is_void_v<R>)
    {
        (self->*Method)(ArgumentValue<A>(args[I])...);
        return nullptr;
    }
    else
        return ToResult((self->*Method)(ArgumentValue<A>(args[I])...));
}

template<auto F>
struct MethodTraits;
template<class R, class... A, R (*F)(A...)>
struct MethodTraits<F>
{
    static constexpr bool isStatic = true;
    static ScriptMethod* Add(ScriptClass* klass, const char* name, uint32_t flags)
    {
        return ScriptAddMethod(klass, name, { ScriptTypeFor<A>()... }, ScriptTypeFor<R>(), flags | kScriptMethodStatic,
                               [](void*, void** args) { return CallStatic<F, R, A...>(args, std::index_sequence_for<A...>()); });
    }
};
template<class C, class R, class... A, R (C::*F)(A...)>
struct MethodTraits<F>
{
    static constexpr bool isStatic = false;
    static ScriptMethod* Add(ScriptClass* klass, const char* name, uint32_t flags)
    {
        return ScriptAddMethod(klass, name, { ScriptTypeFor<A>()... }, ScriptTypeFor<R>(), flags,
                               [](void* target, void** args) { return CallMember<F, C, R, A...>(target, args, std::index_sequence_for<A...>()); });
    }
};
template<class C, class R, class... A, R (C::*F)(A...) const>
struct MethodTraits<F>
{
    static constexpr bool isStatic = false;
    static ScriptMethod* Add(ScriptClass* klass, const char* name, uint32_t flags)
    {
        return ScriptAddMethod(klass, name, { ScriptTypeFor<A>()... }, ScriptTypeFor<R>(), flags, [](void* target, void** args) {
            const C* self = static_cast<const C*>(target);
            return CallConst(self, args, std::index_sequence_for<A...>());
        });
    }
    template<size_t... I>
    static ScriptRef<ScriptObject> CallConst(const C* self, void** args, std::index_sequence<I...>)
    {
        if constexpr (std::is_void_v<R>)
        {
            (self->*F)(ArgumentValue<A>(args[I])...);
            return nullptr;
        }
        else
            return ToResult((self->*F)(ArgumentValue<A>(args[I])...));
    }
};
} // namespace scriptbinding_detail

// Registers a C++ function as a method of the class: a free function as a static method, a
// member function as an instance method of that C++ class. The metadata types come from the C++
// types. A method of that name and parameter count already on the class is kept.
template<auto Function>
ScriptMethod* AddScriptMethod(ScriptClass* klass, const char* name, uint32_t flags = 0)
{
    using Traits = scriptbinding_detail::MethodTraits<Function>;
    return Traits::Add(klass, name, flags);
}

// The method registered on the class itself under the name with that parameter count.
inline ScriptMethod* FindOwnMethod(ScriptClass* klass, const char* name, int parameterCount)
{
    if (klass == nullptr)
        return nullptr;
    for (ScriptMethod* m : klass->methods)
        if (m->name == name && int(m->params.size()) == parameterCount)
            return m;
    return nullptr;
}

// AddScriptMethod unless the class already has its own method of that name and count.
template<auto Function>
ScriptMethod* EnsureScriptMethod(ScriptClass* klass, const char* name, int parameterCount, uint32_t flags = 0)
{
    if (ScriptMethod* existing = FindOwnMethod(klass, name, parameterCount))
        return existing;
    return AddScriptMethod<Function>(klass, name, flags);
}

// A field of the class unless one of that name is registered on it.
inline ScriptField* EnsureScriptField(ScriptClass* klass, const char* name, ScriptType type, uint32_t flags, int32_t offset)
{
    for (ScriptField* f : klass->fields)
        if (f->name == name)
            return f;
    return ScriptAddField(klass, name, type, flags, offset);
}

// A field of a value type at its offset inside the value; the runtime counts field offsets from
// the start of the boxed object, so the header's size is added.
inline ScriptField* EnsureScriptValueField(ScriptClass* valueType, const char* name, ScriptType type, uint32_t flags, int32_t valueOffset)
{
    return EnsureScriptField(valueType, name, type, flags, int32_t(sizeof(ScriptObject)) + valueOffset);
}
} // namespace OrvexEngine
