// OrvexEngine.GUIUtility: control IDs, the GUI depth, the pixels per point and the mouse-used flag
// of the current display's GUI state; its keyboard control; the hot control of the shared GUI
// state; the process-wide copy buffer (one engine string, never the platform's pasteboard); the
// default skin; the input manager's text-field flag.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/IMGUI/IMGUIModule.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/InputManager.h"

namespace guiutility_bindings
{
int32_t s_DefaultSkin = 0; // instance ID of the skin handed out last

ScriptClass* SkinClass() { return ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "GUISkin"); }

// The managed skin of a live behaviour whose script object is a GUISkin, else null.
ScriptObject* SkinOf(Object* object, ScriptClass* skinClass)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object);
    ScriptObject* managed = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    return managed != nullptr && ScriptClassIsSubclassOf(managed->m_Class, skinClass, true) ? managed : nullptr;
}

float Internal_GetPixelsPerPoint() { return GetGUIState().GetPixelsPerPoint(); }
int32_t GetControlID(int32_t hint, int32_t focusType) { return GetGUIState().GetControlID(hint, focusType); }
int32_t INTERNAL_CALL_Internal_GetNextControlID2(int32_t hint, int32_t focusType, const Rectf* rect)
{
    return GetGUIState().GetControlID(hint, focusType, *rect);
}
int32_t Internal_GetHotControl() { return GetGUIHotControl(); }
void Internal_SetHotControl(int32_t controlID) { SetGUIHotControl(controlID); }
int32_t Internal_GetKeyboardControl() { return GetGUIState().keyboardControl; }
void Internal_SetKeyboardControl(int32_t controlID) { GetGUIState().keyboardControl = controlID; }

ScriptString* get_systemCopyBuffer() { return ReturnString(GetSystemCopyBuffer()); }
void set_systemCopyBuffer(ScriptString* value) { SetSystemCopyBuffer(value != nullptr ? ScriptingStringToCore(value) : core::string()); }

// Every skin mode is the game skin: the built-in resource when the resources hold it, else an
// empty skin made once (styles at their defaults, the default font) and kept for the process.
ScriptObject* Internal_GetDefaultSkin(int32_t /*skinMode*/)
{
    ScriptClass* skinClass = SkinClass();
    if (skinClass == nullptr)
        return nullptr;
    if (ScriptObject* kept = SkinOf(Object::IDToPointer(s_DefaultSkin), skinClass))
    {
        kept->Retain();
        return kept;
    }
    if (ScriptObject* builtin = SkinOf(GetDefaultGUISkinObject(), skinClass))
    {
        s_DefaultSkin = GetInstanceIDOfWrapper(builtin);
        builtin->Retain();
        return builtin;
    }
    ScriptObject* made = CreateScriptableObjectFromClass(ScriptClassGetTypeObject(skinClass), true);
    if (made == nullptr)
        return nullptr;
    if (Object* native = OptionalNative<Object>(made))
    {
        native->SetHideFlags(kHideAndDontSave);
        s_DefaultSkin = native->GetInstanceID();
    }
    return made;
}

void Internal_ExitGUI() {}
int32_t Internal_GetGUIDepth() { return GetGUIState().GetGUIDepth(); }
void set_mouseUsed(int32_t value) { GetGUIState().mouseUsed = ArgBool(value) ? 1 : 0; }
void set_textFieldInput(int32_t value)
{
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(ArgBool(value));
}
} // namespace guiutility_bindings

void RegisterGUIUtilityBindings()
{
    using namespace guiutility_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint", Internal_GetPixelsPerPoint),
        BINDING("OrvexEngine.GUIUtility::GetControlID", GetControlID),
        BINDING("OrvexEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2", INTERNAL_CALL_Internal_GetNextControlID2),
        BINDING("OrvexEngine.GUIUtility::Internal_GetHotControl", Internal_GetHotControl),
        BINDING("OrvexEngine.GUIUtility::Internal_SetHotControl", Internal_SetHotControl),
        BINDING("OrvexEngine.GUIUtility::Internal_GetKeyboardControl", Internal_GetKeyboardControl),
        BINDING("OrvexEngine.GUIUtility::Internal_SetKeyboardControl", Internal_SetKeyboardControl),
        BINDING("OrvexEngine.GUIUtility::get_systemCopyBuffer", get_systemCopyBuffer),
        BINDING("OrvexEngine.GUIUtility::set_systemCopyBuffer", set_systemCopyBuffer),
        BINDING("OrvexEngine.GUIUtility::Internal_GetDefaultSkin", Internal_GetDefaultSkin),
        BINDING("OrvexEngine.GUIUtility::Internal_ExitGUI", Internal_ExitGUI),
        BINDING("OrvexEngine.GUIUtility::Internal_GetGUIDepth", Internal_GetGUIDepth),
        BINDING("OrvexEngine.GUIUtility::set_mouseUsed", set_mouseUsed),
        BINDING("OrvexEngine.GUIUtility::set_textFieldInput", set_textFieldInput),
    };
    RegisterBindingTable(entries);
}
