#include "ScriptApi/Imgui/GUIUtility.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Imgui/GUI.h"

#include <unordered_map>

namespace OrvexEngine
{
namespace guiutility_detail
{
// Never freed: nothing is released while the process exits.
std::unordered_map<int32_t, ScriptRef<ScriptObject>>& StateObjects()
{
    static auto* objects = new std::unordered_map<int32_t, ScriptRef<ScriptObject>>();
    return *objects;
}

ScriptClass* ClassOfType(ScriptTypeObject* type)
{
    if (type == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().argumentNullException, "Value cannot be null.\nParameter name: t");
    return ScriptTypeObjectGetClass(type);
}
} // namespace guiutility_detail

using namespace guiutility_detail;

int32_t GUIUtility::get_hotControl() { return ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetHotControl()", int32_t())(); }

void GUIUtility::set_hotControl(int32_t controlID)
{
    ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_SetHotControl(System.Int32)", void(int32_t))(controlID);
}

int32_t GUIUtility::s_SkinMode = 0;

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    return ORVEX_ICALL("OrvexEngine.GUIUtility::GetControlID(System.Int32,OrvexEngine.FocusType)", int32_t(int32_t, int32_t))(hint, int32_t(focus));
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus, Rect /*position*/) { return GetControlID(hint, focus); }

void GUIUtility::RequireOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, "You can only call GUI functions from inside OnGUI.");
}

int32_t GUIUtility::Internal_GetGUIDepth() { return ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetGUIDepth()", int32_t())(); }

ScriptRef<GUISkin> GUIUtility::GetDefaultSkin() { return Internal_GetDefaultSkin(s_SkinMode); }

ScriptRef<ScriptString> GUIUtility::get_systemCopyBuffer()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.GUIUtility::get_systemCopyBuffer()", ScriptString*())());
}

void GUIUtility::set_systemCopyBuffer(ScriptString* value)
{
    ORVEX_ICALL("OrvexEngine.GUIUtility::set_systemCopyBuffer(System.String)", void(ScriptString*))(value);
}

ScriptRef<GUISkin> GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return CastResult<GUISkin>(
        ScriptRef<ScriptObject>::Adopt(ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", ScriptObject*(int32_t))(skinMode)));
}

ScriptRef<ScriptObject> GUIUtility::GetStateObject(ScriptTypeObject* type, int32_t controlID)
{
    ScriptClass* klass = ClassOfType(type);
    ScriptRef<ScriptObject>& kept = StateObjects()[controlID];
    if (!kept || kept->m_Class != klass)
        kept = ScriptObjectNew(klass);
    return kept;
}

ScriptRef<ScriptObject> GUIUtility::QueryStateObject(ScriptTypeObject* type, int32_t controlID)
{
    ScriptClass* klass = ClassOfType(type);
    const auto found = StateObjects().find(controlID);
    return found != StateObjects().end() && found->second && found->second->m_Class == klass ? found->second : ScriptRef<ScriptObject>();
}

void RegisterGUIUtilityClass(ScriptImage* image)
{
    ScriptClass* klass = RegisterStaticScriptClassOf<GUIUtility>(image, "OrvexEngine", "GUIUtility");
    EnsureScriptMethod<&GUIUtility::get_hotControl>(klass, "get_hotControl", 0);
    EnsureScriptMethod<&GUIUtility::get_systemCopyBuffer>(klass, "get_systemCopyBuffer", 0);
    EnsureScriptMethod<&GUIUtility::set_systemCopyBuffer>(klass, "set_systemCopyBuffer", 1);
    EnsureScriptMethod<&GUIUtility::set_hotControl>(klass, "set_hotControl", 1);
    EnsureScriptMethod<&GUIUtility::GetStateObject>(klass, "GetStateObject", 2);
    EnsureScriptMethod<&GUIUtility::QueryStateObject>(klass, "QueryStateObject", 2);
}
} // namespace OrvexEngine
