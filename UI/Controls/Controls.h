// The selectable controls built on Selectable, as far as the dropdown and the default controls
// use them. Toggle: an on/off switch whose check-mark graphic fades with its state and whose
// listeners hear each change; a left click or a submit flips it. Slider and Scrollbar: their
// rects and direction (dragging, paging and the visuals come with the controls' own work).
// ScrollRect: the scroll view's content, viewport, scrollbars and their settings. InputField:
// its text component and placeholder. Main thread.
#pragma once

#include "UI/Controls/Selectable.h"

namespace OrvexEngine::UI
{
struct Text;

struct Toggle : Selectable
{
    using Ops = SelectableOps;

    enum class ToggleTransition : int32_t
    {
        None = 0,
        Fade = 1,
    };
    struct ToggleEvent : OrvexEvent<bool>
    {
        static ScriptRef<ToggleEvent> New();
    };

    // Stored.
    ToggleTransition toggleTransition;
    ScriptRef<Graphic> graphic;
    ScriptRef<ToggleEvent> onValueChanged;
    bool m_IsOn;

    void Construct();

    bool get_isOn() const { return m_IsOn; }
    // A change shows the check mark's new state and tells the listeners.
    void set_isOn(bool value) { Set(value, true); }
    void Set(bool value, bool sendCallback);

    // IPointerClickHandler (left button) and ISubmitHandler: flip, when active and interactable.
    void OnPointerClick(EventSystems::PointerEventData* eventData);
    void OnSubmit(EventSystems::BaseEventData* eventData);

    // Behaviour messages.
    void OnEnable();

private:
    void InternalToggle();
    // The check mark fades to the state (at once when instant).
    void PlayEffect(bool instant);
};

struct Slider : Selectable
{
    using Ops = SelectableOps;

    enum class Direction : int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };

    // Stored.
    ScriptRef<RectTransform> m_FillRect;
    ScriptRef<RectTransform> m_HandleRect;
    Direction m_Direction;

    ScriptRef<RectTransform> get_fillRect() const { return m_FillRect; }
    void set_fillRect(RectTransform* value) { m_FillRect = ScriptRef<RectTransform>(value); }
    ScriptRef<RectTransform> get_handleRect() const { return m_HandleRect; }
    void set_handleRect(RectTransform* value) { m_HandleRect = ScriptRef<RectTransform>(value); }
    Direction get_direction() const { return m_Direction; }
    void set_direction(Direction value) { m_Direction = value; }
};

struct Scrollbar : Selectable
{
    using Ops = SelectableOps;

    enum class Direction : int32_t
    {
        LeftToRight = 0,
        RightToLeft = 1,
        BottomToTop = 2,
        TopToBottom = 3,
    };

    // Stored.
    ScriptRef<RectTransform> m_HandleRect;
    Direction m_Direction;

    ScriptRef<RectTransform> get_handleRect() const { return m_HandleRect; }
    void set_handleRect(RectTransform* value) { m_HandleRect = ScriptRef<RectTransform>(value); }
    Direction get_direction() const { return m_Direction; }
    void set_direction(Direction value) { m_Direction = value; }
    // With includeRectLayouts, a change between horizontal and vertical also swaps the rect's
    // layout axes.
    void SetDirection(Direction direction, bool includeRectLayouts);
};

struct ScrollRect : EventSystems::UIBehaviour
{
    using Ops = EventSystems::UIBehaviourOps;

    enum class MovementType : int32_t
    {
        Unrestricted = 0,
        Elastic = 1,
        Clamped = 2,
    };
    enum class ScrollbarVisibility : int32_t
    {
        Permanent = 0,
        AutoHide = 1,
        AutoHideAndExpandViewport = 2,
    };

    // Stored.
    ScriptRef<RectTransform> m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    MovementType m_MovementType;
    ScriptRef<RectTransform> m_Viewport;
    ScriptRef<Scrollbar> m_HorizontalScrollbar;
    ScriptRef<Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility;
    ScrollbarVisibility m_VerticalScrollbarVisibility;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;

    void Construct();

    ScriptRef<RectTransform> get_content() const { return m_Content; }
    void set_content(RectTransform* value) { m_Content = ScriptRef<RectTransform>(value); }
    bool get_horizontal() const { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() const { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    MovementType get_movementType() const { return m_MovementType; }
    void set_movementType(MovementType value) { m_MovementType = value; }
    ScriptRef<RectTransform> get_viewport() const { return m_Viewport; }
    void set_viewport(RectTransform* value) { m_Viewport = ScriptRef<RectTransform>(value); }
    ScriptRef<Scrollbar> get_horizontalScrollbar() const { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Scrollbar* value) { m_HorizontalScrollbar = ScriptRef<Scrollbar>(value); }
    ScriptRef<Scrollbar> get_verticalScrollbar() const { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value) { m_VerticalScrollbar = ScriptRef<Scrollbar>(value); }
    ScrollbarVisibility get_horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(ScrollbarVisibility value) { m_HorizontalScrollbarVisibility = value; }
    ScrollbarVisibility get_verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(ScrollbarVisibility value) { m_VerticalScrollbarVisibility = value; }
    float get_horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value) { m_HorizontalScrollbarSpacing = value; }
    float get_verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value) { m_VerticalScrollbarSpacing = value; }
};

struct InputField : Selectable
{
    using Ops = SelectableOps;

    // Stored.
    ScriptRef<Text> m_TextComponent;
    ScriptRef<Graphic> m_Placeholder;
    ScriptRef<ScriptString> m_Text;

    ScriptRef<Text> get_textComponent() const { return m_TextComponent; }
    // A new text component shows the field's text.
    void set_textComponent(Text* value);
    ScriptRef<Graphic> get_placeholder() const { return m_Placeholder; }
    void set_placeholder(Graphic* value) { m_Placeholder = ScriptRef<Graphic>(value); }
};

void RegisterControlClasses();
} // namespace OrvexEngine::UI
