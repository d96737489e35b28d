// OrvexEngine.GUIUtility: the hot control of the shared GUI state, which the GUI events' filter
// hands the events it owns; control IDs and the GUI depth of the running pass; the default skin;
// the system clipboard (the shell's, else one kept in memory).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PlatformInputServices.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Bindings/ScriptObjectLookup.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/Settings/BuiltinResources.h"

namespace guiutility_bindings
{
// The built-in game skin's resource name.
const char kGameSkinName[] = "GameSkin/GameSkin.guiskin";
int32_t s_DefaultSkin = 0; // instance ID of the skin handed out last

ScriptClass* SkinClass() { return ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "GUISkin"); }

// The managed skin of a live behaviour whose script object is a GUISkin, else null.
ScriptObject* SkinOf(Object* object, ScriptClass* skinClass)
{
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(object);
    ScriptObject* managed = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    return managed != nullptr && ScriptClassIsSubclassOf(managed->m_Class, skinClass, true) ? managed : nullptr;
}

int32_t Internal_GetHotControl() { return GetGUIHotControl(); }
void Internal_SetHotControl(int32_t controlID) { SetGUIHotControl(controlID); }

int32_t GetControlID(int32_t hint, int32_t focusType)
{
    return GetActiveGUIDisplayState().GetControlID(hint, GUIFocusType(focusType));
}

// The clipboard of a process whose shell offers none.
core::string& MemoryClipboard()
{
    static core::string text;
    return text;
}

ScriptString* get_systemCopyBuffer()
{
    const PlatformInputServices& services = GetPlatformInputServices();
    return ReturnString(services.clipboardText != nullptr ? services.clipboardText() : MemoryClipboard());
}

void set_systemCopyBuffer(ScriptString* value)
{
    const core::string text = value != nullptr ? ScriptingStringToCore(value) : core::string();
    const PlatformInputServices& services = GetPlatformInputServices();
    if (services.setClipboardText != nullptr)
        services.setClipboardText(text);
    else
        MemoryClipboard() = text;
}

int32_t Internal_GetGUIDepth() { return GetActiveGUIDisplayState().GetGUIDepth(); }

// Every skin mode is the game skin: the player has no other built-in skin. It is the built-in
// resource when the resources hold it, else an empty skin made once (styles at their defaults,
// the default font) and kept for the process.
ScriptObject* Internal_GetDefaultSkin(int32_t /*skinMode*/)
{
    ScriptClass* skinClass = SkinClass();
    if (skinClass == nullptr)
        return nullptr;
    if (ScriptObject* kept = SkinOf(PPtr<Object>(s_DefaultSkin), skinClass))
    {
        kept->Retain();
        return kept;
    }
    if (ScriptObject* builtin = SkinOf(FindBuiltinResource(GetBuiltinResources(), MonoBehaviour::GetTypeStatic(), core::string(kGameSkinName)), skinClass))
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
} // namespace guiutility_bindings

void RegisterGUIUtilityBindings()
{
    using namespace guiutility_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIUtility::Internal_GetHotControl", Internal_GetHotControl),
        BINDING("OrvexEngine.GUIUtility::Internal_SetHotControl", Internal_SetHotControl),
        BINDING("OrvexEngine.GUIUtility::GetControlID", GetControlID),
        BINDING("OrvexEngine.GUIUtility::Internal_GetGUIDepth", Internal_GetGUIDepth),
        BINDING("OrvexEngine.GUIUtility::Internal_GetDefaultSkin", Internal_GetDefaultSkin),
        BINDING("OrvexEngine.GUIUtility::get_systemCopyBuffer", get_systemCopyBuffer),
        BINDING("OrvexEngine.GUIUtility::set_systemCopyBuffer", set_systemCopyBuffer),
    };
    RegisterBindingTable(entries);
}
