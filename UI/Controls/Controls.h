// The canvas controls: the selectable ones (toggle and toggle group, slider, scrollbar, each in
// its own header) and, as far as the dropdown and the default controls use them, ScrollRect (the
// scroll view's content, viewport, scrollbars and their settings) and InputField (its text
// component and placeholder). Main thread.
#pragma once

#include "UI/Controls/Scrollbar.h"
#include "UI/Controls/Selectable.h"
#include "UI/Controls/Slider.h"
#include "UI/Controls/Toggle.h"

namespace OrvexEngine::UI
{
struct Text;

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
