/*
 * Turns a left click or a submit into one call of the click event. Both go through Press, which
 * checks that the button is active and interactable; a submit then shows the pressed state and
 * starts OnFinishSubmit, the coroutine that later leaves it again.
 */
#include "UI/Core/Button.h"

#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Input/Time.h"

namespace OrvexEngine::UI
{
ScriptRef<Button::ButtonClickedEvent> Button::ButtonClickedEvent::New() { return NewConstructedScriptObject<ButtonClickedEvent>(); }

void Button::Construct()
{
    m_OnClick = ButtonClickedEvent::New();
    Selectable::Construct();
}

void Button::Press()
{
    if (!IsActive() || !IsInteractable())
        return;
    // A local reference keeps the event alive while it runs, even if a listener replaces
    // m_OnClick.
    ScriptRef<ButtonClickedEvent> onClick = m_OnClick;
    onClick->Invoke();
}

void Button::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
        return;
    Press();
}

void Button::OnSubmit(EventSystems::BaseEventData*)
{
    Press();
    // A listener may have switched the button off.
    if (!IsActive() || !IsInteractable())
        return;
    DoStateTransition(Pressed, false);
    StartCoroutine(OnFinishSubmit());
}

ScriptCoroutine Button::OnFinishSubmit()
{
    const float fadeTime = get_colors().m_FadeDuration;
    float elapsedTime = 0.0f;
    // The frame of the submit counts too: a fade of 0.125 s at 1/32 s per frame waits four times,
    // and a fade of 0 does not wait at all.
    while (elapsedTime < fadeTime)
    {
        elapsedTime += Time::get_unscaledDeltaTime();
        co_yield ScriptRef<ScriptObject>();
    }
    // The state is asked for now, not at the submit, so a change during the fade is respected.
    DoStateTransition(get_currentSelectionState(), false);
}

void RegisterButtonClass()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    ScriptClass* button = RegisterUIClass<Button>(ns, "Button", ScriptClassOf<Selectable>());
    AddComponentMenu(button, "UI/Button", 30);
    ScriptClass* clicked =
        RegisterEventClassOf<Button::ButtonClickedEvent>(GetUIScriptImage(), ns, "ButtonClickedEvent", OrvexEvent<>::GetScriptClass(), button);
    AddUIField(button, "m_OnClick", &Button::m_OnClick, FieldStorage::kSerialized, ScriptTypeOf(clicked));
    RegisterFormerFieldName(button, "onClick", "m_OnClick");
    AddConstructor<Button, &Button::Construct>(button);
    EnsureScriptMethod<&Button::get_onClick>(button, "get_onClick", 0);
    EnsureScriptMethod<&Button::set_onClick>(button, "set_onClick", 1);
    ImplementInterface<IPointerClickHandler, Button>(button);
    ImplementInterface<ISubmitHandler, Button>(button);
}
} // namespace OrvexEngine::UI
