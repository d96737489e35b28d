// Button: the selectable whose click event starts almost every player action. A left click or
// a submit invokes the event's listeners once, while the button is active and interactable; a
// submit also shows the pressed state and fades back to the current state after the colour
// block's fade duration, on unscaled time so that a paused game still fades. Main thread.
#pragma once

#include "UI/Controls/Selectable.h"

namespace OrvexEngine::UI
{
struct Button : Selectable
{
    using Ops = SelectableOps;

    struct ButtonClickedEvent : OrvexEvent<>
    {
        static ScriptRef<ButtonClickedEvent> New();
    };

    // Stored (older data: "onClick").
    ScriptRef<ButtonClickedEvent> m_OnClick;

    void Construct();

    ScriptRef<ButtonClickedEvent> get_onClick() const { return m_OnClick; }
    void set_onClick(ButtonClickedEvent* value) { m_OnClick = ScriptRef<ButtonClickedEvent>(value); }

    // IPointerClickHandler: the left button only.
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    // ISubmitHandler.
    void OnSubmit(EventSystems::BaseEventData* eventData);

private:
    void Press();
    ScriptCoroutine OnFinishSubmit();
};

void RegisterButtonClass();
} // namespace OrvexEngine::UI
