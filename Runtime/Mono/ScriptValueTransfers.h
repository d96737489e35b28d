// The native values the script serializer moves for the engine's small script types: the
// values held in place (a property name's id), the wrapper classes whose managed object owns
// one native value from its first field (curves, gradients, rect offsets) with their
// conversions both ways, and the registration of the engine value types the serializer's
// rows name when the script-side engine API has not registered them. Main thread or a
// loading thread (conversions); registration on the main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Gradient.h"
#include "Runtime/Serialize/ScriptNativeValues.h"

#include <cstdint>
#include <type_traits>

struct EngineScriptClassTable;

// A script PropertyName: its integer id, stored as {"id"} under the type name "string".
struct PropertyNameValue
{
    int32_t id = 0;
    static const char* GetTypeString() { return "string"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(id, "id");
        transfer.Align();
    }
};

// The native value a wrapper object owns (at +16).
template<class N>
N*& NativeValueSlot(ScriptObject* wrapper)
{
    return *reinterpret_cast<N**>(reinterpret_cast<char*>(wrapper) + sizeof(ScriptObject));
}

ScriptRef<ScriptObject> NewWrapperObject(ScriptClass* klass);

// A copy of the managed object's native value; a null object reads as a newly constructed one.
template<class N>
N NativeValueFromManaged(ScriptObject* managed, ScriptClass* klass)
{
    ScriptRef<ScriptObject> local(managed);
    if (!local)
        local = NewWrapperObject(klass);
    const N* native = local ? NativeValueSlot<N>(local.Get()) : nullptr;
    return native != nullptr ? *native : DefaultNativeValue<N>();
}

// Copies the value into the slot's managed object, making the object when the slot is null.
template<class N>
void NativeValueToManaged(ScriptRef<ScriptObject>& slot, ScriptClass* klass, const N& value)
{
    if (!slot)
        slot = NewWrapperObject(klass);
    if (!slot)
        return;
    N*& native = NativeValueSlot<N>(slot.Get());
    if (native == nullptr)
        native = new N(value);
    else
        *native = value;
}

// Gives a wrapper class a native value of its own: created by its parameterless constructor
// and freed with the object. Nothing when the class already manages one (a destroy function
// or a constructor of its own).
template<class N>
void InstallNativeWrapperClass(ScriptClass* klass)
{
    if (klass == nullptr || klass->destroy != nullptr)
        return;
    for (ScriptMethod* method : klass->methods)
        if (method->name == ".ctor" && method->params.empty())
            return;
    if (klass->instanceSize < int32_t(sizeof(ScriptObject) + sizeof(void*)))
        klass->instanceSize = int32_t(sizeof(ScriptObject) + sizeof(void*));
    klass->destroy = [](ScriptObject* object) {
        N*& native = NativeValueSlot<N>(object);
        delete native;
        native = nullptr;
    };
    ScriptAddMethod(klass, ".ctor", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void* target, void**) {
        N*& native = NativeValueSlot<N>(static_cast<ScriptObject*>(target));
        if (native == nullptr)
            native = new N(DefaultNativeValue<N>());
        return ScriptRef<ScriptObject>();
    });
}

// Gives the wrapper classes of the table a native value of their own (created by the
// parameterless constructor, freed with the object) unless the engine API already did.
void InstallScriptWrapperClasses(const EngineScriptClassTable& table);
// Registers the engine value types (Vector2/3/4, Quaternion, Color, Color32, Rect, Bounds,
// Matrix4x4, LayerMask, PropertyName) and RectOffset in the engine image when missing.
void RegisterSerializedEngineValueTypes();
