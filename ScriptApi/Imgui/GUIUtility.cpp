/*
 * Most of these functions forward to an engine call found by its signature string; the rest
 * bracket one OnGUI run. BeginGUI stores the skin mode and instance ID that GetDefaultSkin and
 * EndGUI read later, so it has to come first. A run then ends in EndGUI, or in EndGUIFromException
 * when script code threw, and both reach Internal_ExitGUI. ExitGUI leaves early by raising an
 * exception that ShouldRethrowException recognises by its exact class. Separately, GUIStateObjects
 * keeps script objects in one process-wide map keyed by control ID alone.
 */
#include "ScriptApi/Imgui/GUIUtility.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUI.h"
#include "ScriptApi/Imgui/GUILayoutUtility.h"
#include "ScriptApi/Imgui/GUISkin.h"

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

// Both state object calls resolve their type here first, so a null type raises before the map is
// touched.
ScriptClass* ClassOfType(ScriptTypeObject* type)
{
    if (type == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().argumentNullException, "Value cannot be null.\nParameter name: t");
    return ScriptTypeObjectGetClass(type);
}

// Null until RegisterGUIUtilityClass has run; until then ShouldRethrowException unwraps nothing
// and tests only the outermost exception.
ScriptClass* s_TargetInvocation = nullptr;
} // namespace guiutility_detail

using namespace guiutility_detail;

int32_t GUIUtility::s_SkinMode = 0;
// Kept from BeginGUI so that EndGUI selects the layout cache of the same instance.
int32_t GUIUtility::s_OriginalID = 0;
bool GUIUtility::s_Exiting = false;
Vector2 GUIUtility::s_ScreenPointOffset = Vector2(0.0f, 0.0f);

ScriptRef<ScriptException> ExitGUIException::New()
{
    return ScriptExceptionNew(ScriptClassOf<ExitGUIException>(), "Exception of type 'OrvexEngine.ExitGUIException' was thrown.", nullptr);
}

int32_t GUIUtility::get_hotControl() { return ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetHotControl()", int32_t())(); }
void GUIUtility::set_hotControl(int32_t controlID)
{
    ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_SetHotControl(System.Int32)", void(int32_t))(controlID);
}
int32_t GUIUtility::get_keyboardControl() { return ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetKeyboardControl()", int32_t())(); }
void GUIUtility::set_keyboardControl(int32_t controlID)
{
    ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_SetKeyboardControl(System.Int32)", void(int32_t))(controlID);
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus)
{
    return ORVEX_ICALL("OrvexEngine.GUIUtility::GetControlID(System.Int32,OrvexEngine.FocusType)", int32_t(int32_t, int32_t))(hint, int32_t(focus));
}

int32_t GUIUtility::GetControlID(int32_t hint, FocusType focus, Rect position)
{
    // The signature takes the rectangle by reference, so the address of the by-value parameter is
    // passed; the caller's own Rect is out of reach.
    return ORVEX_ICALL("OrvexEngine.GUIUtility::INTERNAL_CALL_Internal_GetNextControlID2(System.Int32,OrvexEngine.FocusType,OrvexEngine.Rect&)",
                       int32_t(int32_t, int32_t, Rect*))(hint, int32_t(focus), &position);
}

void GUIUtility::CheckOnGUI()
{
    if (Internal_GetGUIDepth() <= 0)
        RaiseScriptException(ScriptGetCorlibClasses().argumentException, "You can only call GUI functions from inside OnGUI.");
}

int32_t GUIUtility::Internal_GetGUIDepth() { return ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetGUIDepth()", int32_t())(); }
float GUIUtility::get_pixelsPerPoint() { return ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetPixelsPerPoint()", float())(); }

ScriptRef<GUISkin> GUIUtility::GetDefaultSkin() { return Internal_GetDefaultSkin(s_SkinMode); }

ScriptRef<GUISkin> GUIUtility::Internal_GetDefaultSkin(int32_t skinMode)
{
    return CastResult<GUISkin>(
        ScriptRef<ScriptObject>::Adopt(ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_GetDefaultSkin(System.Int32)", ScriptObject*(int32_t))(skinMode)));
}

ScriptRef<ScriptString> GUIUtility::get_systemCopyBuffer()
{
    return ScriptRef<ScriptString>::Adopt(ORVEX_ICALL("OrvexEngine.GUIUtility::get_systemCopyBuffer()", ScriptString*())());
}

void GUIUtility::set_systemCopyBuffer(ScriptString* value)
{
    ORVEX_ICALL("OrvexEngine.GUIUtility::set_systemCopyBuffer(System.String)", void(ScriptString*))(value);
}

// The flag crosses as a 32-bit 0 or 1, matching the int32_t in the call's type.
void GUIUtility::set_mouseUsed(bool value) { ORVEX_ICALL("OrvexEngine.GUIUtility::set_mouseUsed(System.Boolean)", void(int32_t))(value ? 1 : 0); }
void GUIUtility::set_textFieldInput(bool value)
{
    ORVEX_ICALL("OrvexEngine.GUIUtility::set_textFieldInput(System.Boolean)", void(int32_t))(value ? 1 : 0);
}

void GUIUtility::ExitGUI()
{
    // Set before raising because ScriptRaise does not return; the next BeginGUI lowers it again.
    s_Exiting = true;
    ScriptRaise(ExitGUIException::New());
}

void GUIUtility::Internal_ExitGUI() { ORVEX_ICALL("OrvexEngine.GUIUtility::Internal_ExitGUI()", void())(); }

void GUIUtility::BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout)
{
    s_SkinMode = skinMode;
    s_OriginalID = instanceID;
    GUI::ClearSkin();
    s_Exiting = false;
    // Zero skips the automatic layout's start; any other value begins it for this instance.
    if (useGUILayout != 0)
        GUILayoutUtility::Begin(instanceID);
    GUI::set_changed(false);
}

void GUIUtility::EndGUI(int32_t layoutType)
{
    // The layout is computed only during the Layout event: type 1 calls Layout, type 2
    // LayoutToScreen, and any other value neither. A Repaint with type 1 goes straight on to
    // selecting the cache.
    try
    {
        ScriptRef<Event> current = Event::get_current();
        if (!current)
            ScriptRaiseNullReference();
        if (current->get_type() == EventType::Layout)
        {
            if (layoutType == 1)
                GUILayoutUtility::Layout();
            else if (layoutType == 2)
                GUILayoutUtility::LayoutToScreen();
        }
        GUILayoutUtility::SelectCache(s_OriginalID, false);
        GUIContent::ClearTemporaries();
    }
    catch (...)
    {
        // Balances the run on the failing path before the error travels on. The normal call stands
        // outside the try, so an error from it cannot lead to a second one.
        Internal_ExitGUI();
        throw;
    }
    Internal_ExitGUI();
}

bool GUIUtility::ShouldRethrowException(ScriptException* exception)
{
    // Peels invocation wrappers until another class, or a wrapper without an inner exception, is
    // reached. A wrapper in a wrapper around the exit takes two steps and gives true; an
    // InvalidOperationException around the exit takes none and gives false.
    while (exception != nullptr && s_TargetInvocation != nullptr && exception->m_Class == s_TargetInvocation && exception->m_InnerException)
        exception = exception->m_InnerException.Get();
    // Compares the class itself, so a subclass of ExitGUIException does not match; a null
    // exception gives false.
    return exception != nullptr && exception->m_Class == ScriptClassOf<ExitGUIException>();
}

bool GUIUtility::EndGUIFromException(ScriptException* exception)
{
    // Takes the place of EndGUI after an error: the run is closed, but no layout is computed and
    // no cache is selected.
    Internal_ExitGUI();
    return ShouldRethrowException(exception);
}

// Unlike EndGUIFromException this only classifies the exception and does not call
// Internal_ExitGUI.
bool GUIUtility::EndContainerGUIFromException(ScriptException* exception) { return ShouldRethrowException(exception); }

bool GUIUtility::ProcessEvent(int32_t, void*) { return false; }

ScriptRef<ScriptObject> GUIStateObjects::GetStateObject(ScriptTypeObject* type, int32_t controlID)
{
    ScriptClass* klass = ClassOfType(type);
    // An unseen ID gets an empty entry here, which stays if creation fails and which
    // QueryStateObject treats as absent. The reference survives insertions made by a constructor,
    // as unordered_map does not move its elements on a rehash.
    ScriptRef<ScriptObject>& kept = StateObjects()[controlID];
    if (!kept || kept->m_Class != klass)
    {
        ScriptRef<ScriptObject> made = ScriptObjectNew(klass);
        if (!made)
            RaiseScriptException(ScriptGetCorlibClasses().missingMethodException, "No parameterless constructor defined for this object.");
        // Runs before the object is stored, so a constructor that throws leaves the earlier entry
        // in place.
        RunDefaultConstructor(made.Get());
        kept = made;
    }
    return kept;
}

ScriptRef<ScriptObject> GUIStateObjects::QueryStateObject(ScriptTypeObject* type, int32_t controlID)
{
    ScriptClass* klass = ClassOfType(type);
    const auto found = StateObjects().find(controlID);
    // Uses find, not the index operator, so that a query never adds an entry.
    return found != StateObjects().end() && found->second && found->second->m_Class == klass ? found->second : ScriptRef<ScriptObject>();
}

void RegisterGUIUtilityClass(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    RegisterScriptClassOf<ExitGUIException>(image, "OrvexEngine", "ExitGUIException", c.exception);
    // The wrapper a reflective call puts round its callee's exception.
    s_TargetInvocation = ScriptClassFromName(ScriptGetCorlib(), "System.Reflection", "TargetInvocationException");
    // Registered here when corlib has no such class, so that unwrapping has a class to compare
    // with.
    if (s_TargetInvocation == nullptr)
        s_TargetInvocation = ScriptRegisterClass(ScriptGetCorlib(), "System.Reflection", "TargetInvocationException", c.exception,
                                                 int32_t(sizeof(ScriptException)));

    ScriptClass* klass = RegisterStaticScriptClassOf<GUIUtility>(image, "OrvexEngine", "GUIUtility");
    // The last argument is the script method's parameter count: 0 for this getter, 3 for BeginGUI.
    EnsureScriptMethod<&GUIUtility::get_hotControl>(klass, "get_hotControl", 0);
    EnsureScriptMethod<&GUIUtility::set_hotControl>(klass, "set_hotControl", 1);
    EnsureScriptMethod<&GUIUtility::get_keyboardControl>(klass, "get_keyboardControl", 0);
    EnsureScriptMethod<&GUIUtility::set_keyboardControl>(klass, "set_keyboardControl", 1);
    EnsureScriptMethod<&GUIUtility::get_systemCopyBuffer>(klass, "get_systemCopyBuffer", 0);
    EnsureScriptMethod<&GUIUtility::set_systemCopyBuffer>(klass, "set_systemCopyBuffer", 1);
    EnsureScriptMethod<&GUIUtility::BeginGUI>(klass, "BeginGUI", 3);
    EnsureScriptMethod<&GUIUtility::EndGUI>(klass, "EndGUI", 1);
    EnsureScriptMethod<&GUIUtility::EndGUIFromException>(klass, "EndGUIFromException", 1);
    EnsureScriptMethod<&GUIUtility::EndContainerGUIFromException>(klass, "EndContainerGUIFromException", 1);
    EnsureScriptMethod<&GUIUtility::ProcessEvent>(klass, "ProcessEvent", 2);

    ScriptClass* stateObjects = RegisterStaticScriptClassOf<GUIStateObjects>(image, "OrvexEngine", "GUIStateObjects");
    EnsureScriptMethod<&GUIStateObjects::GetStateObject>(stateObjects, "GetStateObject", 2);
    EnsureScriptMethod<&GUIStateObjects::QueryStateObject>(stateObjects, "QueryStateObject", 2);
}
} // namespace OrvexEngine
