// OrvexEngine.GUI: the content colour and changed flag of the current display's GUI state, the
// native label and button, the page-scrollbar answer (always true: a trough press pages), the
// editor repaint request (nothing: the player repaints every frame) and the window declaration.
// The changed flag's getter serves the script side's GUI.changed.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/GUIBindingsCommon.h"
#include "Runtime/IMGUI/GUIControls.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

namespace gui_bindings
{
void INTERNAL_set_contentColor(const ColorRGBA* value) { GetGUIState().contentColor = *value; }
void set_changed(int32_t value) { GetGUIState().changed = ArgBool(value) ? 1 : 0; }
int32_t get_changed() { return ReturnBool(GetGUIState().changed != 0); }

void INTERNAL_CALL_DoLabel(const Rectf* position, ScriptObject* content, void* style)
{
    DoGUILabel(GetGUIState(), *position, GUIContentFromScript(content), GUIStyleAt(style));
}

int32_t INTERNAL_CALL_DoButton(const Rectf* position, ScriptObject* content, void* style)
{
    return ReturnBool(DoGUIButton(GetGUIState(), *position, GUIContentFromScript(content), GUIStyleAt(style)));
}

int32_t get_usePageScrollbars() { return 1; }
void InternalRepaintEditorWindow() {}

// The style and skin objects go to the window as they are.
void INTERNAL_CALL_Internal_DoWindow(int32_t id, int32_t instanceID, const Rectf* clientRect, ScriptObject* function, ScriptObject* title,
                                     ScriptObject* style, ScriptObject* skin, int32_t forceRect, Rectf* out)
{
    *out = DoGUIWindow(GetGUIState(), id, instanceID, *clientRect, function, GUIContentFromScript(title), style, skin, ArgBool(forceRect));
}
} // namespace gui_bindings

void RegisterGUIBindings()
{
    using namespace gui_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUI::INTERNAL_set_contentColor", INTERNAL_set_contentColor),
        BINDING("OrvexEngine.GUI::set_changed", set_changed),
        BINDING("OrvexEngine.GUI::get_changed", get_changed),
        BINDING("OrvexEngine.GUI::INTERNAL_CALL_DoLabel", INTERNAL_CALL_DoLabel),
        BINDING("OrvexEngine.GUI::INTERNAL_CALL_DoButton", INTERNAL_CALL_DoButton),
        BINDING("OrvexEngine.GUI::get_usePageScrollbars", get_usePageScrollbars),
        BINDING("OrvexEngine.GUI::InternalRepaintEditorWindow", InternalRepaintEditorWindow),
        BINDING("OrvexEngine.GUI::INTERNAL_CALL_Internal_DoWindow", INTERNAL_CALL_Internal_DoWindow),
    };
    RegisterBindingTable(entries);
}
