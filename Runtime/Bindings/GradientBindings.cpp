// OrvexEngine.Gradient: a script object that owns a native gradient in its first field.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Math/Gradient.h"

namespace gradient_bindings
{
void Init(ScriptObject* self)
{
    CheckNullReference(self);
    delete static_cast<Gradient*>(GetNativePointerField(self));
    SetNativePointerField(self, new Gradient());
}

// Clears the field too: a second Cleanup, or a call after it, must not reach freed memory.
void Cleanup(ScriptObject* self)
{
    if (self == nullptr)
        return;
    delete static_cast<Gradient*>(GetNativePointerField(self));
    SetNativePointerField(self, nullptr);
}
} // namespace gradient_bindings

void RegisterGradientBindings()
{
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Gradient::Init", gradient_bindings::Init),
        BINDING("OrvexEngine.Gradient::Cleanup", gradient_bindings::Cleanup),
    };
    RegisterBindingTable(entries);
}

