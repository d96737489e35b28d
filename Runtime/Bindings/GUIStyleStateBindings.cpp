// OrvexEngine.GUIStyleState: a state made on its own owns a native record (background 0, text
// colour opaque black); a view taken from a style points into the style's record. Calls on a
// state without its record raise NullReferenceException "GetRef".
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/GUIStyleTransfer.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Serialize/TransferFlags.h"

namespace guistylestate_bindings
{
GUIStyleStateValue& State(const ScriptObject* self) { return *RequireNativePointer<GUIStyleStateValue>(self, "GetRef"); }

void Cleanup(ScriptObject* self);

void Init(ScriptObject* self)
{
    if (self == nullptr)
        return;
    Cleanup(self);
    SetNativePointerField(self, new GUIStyleStateValue());
}

void Cleanup(ScriptObject* self)
{
    if (self == nullptr)
        return;
    delete static_cast<GUIStyleStateValue*>(GetNativePointerField(self));
    SetNativePointerField(self, nullptr);
}

void SetBackgroundInternal(ScriptObject* self, ScriptObject* texture)
{
    GUIStyleStateValue& state = State(self);
    Object* native = OptionalNative<Object>(texture);
    state.background = native != nullptr ? native->GetInstanceID() : 0;
}
ScriptObject* GetBackgroundInternal(ScriptObject* self) { return ReturnInstanceID(State(self).background); }
// While a style is read on a loading thread: the texture's script object without loading a file.
ScriptObject* GetBackgroundInternalFromDeserialization(ScriptObject* self)
{
    return ReturnRef(InstanceIDToScriptingObject(State(self).background, nullptr, kSerializedFileReadMode));
}
void INTERNAL_set_textColor(ScriptObject* self, const ColorRGBA* value) { State(self).textColor = *value; }
} // namespace guistylestate_bindings

void RegisterGUIStyleStateBindings()
{
    using namespace guistylestate_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIStyleState::Init", Init),
        BINDING("OrvexEngine.GUIStyleState::Cleanup", Cleanup),
        BINDING("OrvexEngine.GUIStyleState::SetBackgroundInternal", SetBackgroundInternal),
        BINDING("OrvexEngine.GUIStyleState::GetBackgroundInternalFromDeserialization", GetBackgroundInternalFromDeserialization),
        BINDING("OrvexEngine.GUIStyleState::GetBackgroundInternal", GetBackgroundInternal),
        BINDING("OrvexEngine.GUIStyleState::INTERNAL_set_textColor", INTERNAL_set_textColor),
    };
    RegisterBindingTable(entries);
}
