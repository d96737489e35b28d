// OrvexEngine.GUILayoutUtility: a window's rectangle read from, and moved in, the current
// display's window list (zeros and nothing for an unknown window).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

namespace guilayoututility_bindings
{
void INTERNAL_CALL_Internal_GetWindowRect(int32_t windowID, Rectf* out) { *out = GetGUIWindowRect(GetGUIState(), windowID); }
void INTERNAL_CALL_Internal_MoveWindow(int32_t windowID, const Rectf* rect) { MoveGUIWindow(GetGUIState(), windowID, *rect); }
} // namespace guilayoututility_bindings

void RegisterGUILayoutUtilityBindings()
{
    using namespace guilayoututility_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_GetWindowRect", INTERNAL_CALL_Internal_GetWindowRect),
        BINDING("OrvexEngine.GUILayoutUtility::INTERNAL_CALL_Internal_MoveWindow", INTERNAL_CALL_Internal_MoveWindow),
    };
    RegisterBindingTable(entries);
}
