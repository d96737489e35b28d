// OrvexEngine.GUIClip: push and pop the clip stack of the current display's GUI state for its
// current event.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

namespace guiclip_bindings
{
void INTERNAL_CALL_Internal_Push(const Rectf* screenRect, const Vector2f* scrollOffset, const Vector2f* renderOffset, int32_t resetOffset)
{
    GUIDisplayState& state = GetGUIState();
    state.GetClipStack().Push(state.GetCurrentEvent(), *screenRect, *scrollOffset, *renderOffset, ArgBool(resetOffset));
}

void Internal_Pop()
{
    GUIDisplayState& state = GetGUIState();
    state.GetClipStack().Pop(state.GetCurrentEvent());
}
} // namespace guiclip_bindings

void RegisterGUIClipBindings()
{
    using namespace guiclip_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.GUIClip::INTERNAL_CALL_Internal_Push", INTERNAL_CALL_Internal_Push),
        BINDING("OrvexEngine.GUIClip::Internal_Pop", Internal_Pop),
    };
    RegisterBindingTable(entries);
}
