// OrvexEngine.GUIUtility: the hot control of the shared GUI state, which the GUI events' filter
// hands the events it owns.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

namespace guiutility_bindings
{
int32_t Internal_GetHotControl() { return GetGUIHotControl(); }
void Internal_SetHotControl(int32_t controlID) { SetGUIHotControl(controlID); }
} // namespace guiutility_bindings

void RegisterGUIUtilityBindings()
{
    using namespace guiutility_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIUtility::Internal_GetHotControl", Internal_GetHotControl),
        BINDING("OrvexEngine.GUIUtility::Internal_SetHotControl", Internal_SetHotControl),
    };
    RegisterBindingTable(entries);
}
