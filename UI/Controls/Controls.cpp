#include "UI/Controls/Controls.h"

#include "UI/Graphics/Text.h"
#include "UI/Helpers/SetPropertyUtility.h"

namespace OrvexEngine::UI
{
// ---- Toggle -----------------------------------------------------------------------------------------

ScriptRef<Toggle::ToggleEvent> Toggle::ToggleEvent::New()
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<ToggleEvent>());
    ScriptRef<ToggleEvent> event(static_cast<ToggleEvent*>(object.Get()));
    event->Construct();
    return event;
}

void Toggle::Construct()
{
    toggleTransition = ToggleTransition::Fade;
    onValueChanged = ToggleEvent::New();
    Selectable::Construct();
}

void Toggle::Set(bool value, bool sendCallback)
{
    if (m_IsOn == value)
        return;
    m_IsOn = value;
    PlayEffect(toggleTransition == ToggleTransition::None);
    if (sendCallback)
    {
        ScriptRef<ToggleEvent> changed = onValueChanged;
        changed->Invoke(m_IsOn);
    }
}

void Toggle::PlayEffect(bool instant)
{
    if (Object::CompareObjects(graphic.Get(), nullptr))
        return;
    ScriptRef<Graphic> checkmark = graphic;
    checkmark->CrossFadeAlpha(m_IsOn ? 1.0f : 0.0f, instant ? 0.0f : 0.1f, true);
}

void Toggle::InternalToggle()
{
    if (!IsActive() || !IsInteractable())
        return;
    set_isOn(!m_IsOn);
}

void Toggle::OnPointerClick(EventSystems::PointerEventData* eventData)
{
    if (eventData->button != EventSystems::PointerEventData::InputButton::Left)
        return;
    InternalToggle();
}

void Toggle::OnSubmit(EventSystems::BaseEventData*) { InternalToggle(); }

void Toggle::OnEnable()
{
    Selectable::OnEnable();
    PlayEffect(true);
}

// ---- Scrollbar --------------------------------------------------------------------------------------

void Scrollbar::SetDirection(Direction direction, bool includeRectLayouts)
{
    const bool wasVertical = m_Direction == Direction::BottomToTop || m_Direction == Direction::TopToBottom;
    m_Direction = direction;
    const bool vertical = direction == Direction::BottomToTop || direction == Direction::TopToBottom;
    if (!includeRectLayouts || wasVertical == vertical)
        return;
    ScriptRef<RectTransform> rect = GetComponent<RectTransform>();
    if (!Object::CompareObjects(rect.Get(), nullptr))
        RectTransformUtility::FlipLayoutAxes(rect.Get(), true, true);
}

// ---- ScrollRect -------------------------------------------------------------------------------------

void ScrollRect::Construct()
{
    m_Horizontal = true;
    m_Vertical = true;
    m_MovementType = MovementType::Elastic;
}

// ---- InputField -------------------------------------------------------------------------------------

void InputField::set_textComponent(Text* value)
{
    if (!SetPropertyUtility::SetClass(m_TextComponent, value) || value == nullptr)
        return;
    value->set_text(m_Text.Get());
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterControlClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage open = FieldStorage::kPublic;
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());
    ScriptClass* selectable = ScriptClassOf<Selectable>();

    ScriptClass* toggle = RegisterUIClass<Toggle>(ns, "Toggle", selectable);
    ScriptClass* toggleEvent = RegisterEventClassOf<Toggle::ToggleEvent>(GetUIScriptImage(), ns, "ToggleEvent", OrvexEvent<bool>::GetScriptClass(), toggle);
    AddUIField(toggle, "toggleTransition", &Toggle::toggleTransition, open, int32);
    AddUIField(toggle, "graphic", &Toggle::graphic, open, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(toggle, "onValueChanged", &Toggle::onValueChanged, open, ScriptTypeOf(toggleEvent));
    AddUIField(toggle, "m_IsOn", &Toggle::m_IsOn, stored);
    RegisterFormerFieldName(toggle, "m_IsActive", "m_IsOn");
    AddConstructor<Toggle, &Toggle::Construct>(toggle);
    AddMessage<Toggle, &Toggle::OnEnable>(toggle, "OnEnable");
    EnsureScriptMethod<&Toggle::get_isOn>(toggle, "get_isOn", 0);
    EnsureScriptMethod<&Toggle::set_isOn>(toggle, "set_isOn", 1);
    ImplementInterface<IPointerClickHandler, Toggle>(toggle);
    ImplementInterface<ISubmitHandler, Toggle>(toggle);

    ScriptClass* slider = RegisterUIClass<Slider>(ns, "Slider", selectable);
    AddUIField(slider, "m_FillRect", &Slider::m_FillRect, stored, rectType);
    AddUIField(slider, "m_HandleRect", &Slider::m_HandleRect, stored, rectType);
    AddUIField(slider, "m_Direction", &Slider::m_Direction, stored, int32);

    ScriptClass* scrollbar = RegisterUIClass<Scrollbar>(ns, "Scrollbar", selectable);
    AddUIField(scrollbar, "m_HandleRect", &Scrollbar::m_HandleRect, stored, rectType);
    AddUIField(scrollbar, "m_Direction", &Scrollbar::m_Direction, stored, int32);

    ScriptClass* scrollRect = RegisterUIClass<ScrollRect>(ns, "ScrollRect", ScriptClassOf<UIBehaviour>());
    const ScriptType scrollbarType = ScriptTypeOf(scrollbar);
    AddUIField(scrollRect, "m_Content", &ScrollRect::m_Content, stored, rectType);
    AddUIField(scrollRect, "m_Horizontal", &ScrollRect::m_Horizontal, stored);
    AddUIField(scrollRect, "m_Vertical", &ScrollRect::m_Vertical, stored);
    AddUIField(scrollRect, "m_MovementType", &ScrollRect::m_MovementType, stored, int32);
    AddUIField(scrollRect, "m_Viewport", &ScrollRect::m_Viewport, stored, rectType);
    AddUIField(scrollRect, "m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar, stored, scrollbarType);
    AddUIField(scrollRect, "m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar, stored, scrollbarType);
    AddUIField(scrollRect, "m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility, stored, int32);
    AddUIField(scrollRect, "m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility, stored, int32);
    AddUIField(scrollRect, "m_HorizontalScrollbarSpacing", &ScrollRect::m_HorizontalScrollbarSpacing, stored);
    AddUIField(scrollRect, "m_VerticalScrollbarSpacing", &ScrollRect::m_VerticalScrollbarSpacing, stored);
    AddConstructor<ScrollRect, &ScrollRect::Construct>(scrollRect);

    ScriptClass* input = RegisterUIClass<InputField>(ns, "InputField", selectable);
    AddUIField(input, "m_TextComponent", &InputField::m_TextComponent, stored, ScriptTypeOf(ScriptClassOf<Text>()));
    AddUIField(input, "m_Placeholder", &InputField::m_Placeholder, stored, ScriptTypeOf(ScriptClassOf<Graphic>()));
    AddUIField(input, "m_Text", &InputField::m_Text, stored, ScriptTypeOf(ScriptGetCorlibClasses().string));
}
} // namespace OrvexEngine::UI
