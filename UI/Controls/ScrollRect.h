// ScrollRect: the scroll view. It moves one content rect inside a viewport rect by dragging
// (with a rubber band past the edges when elastic), by the scroll wheel and by inertia after a
// drag; keeps the content inside the viewport with a spring (elastic), a hard stop (clamped) or
// not at all (unrestricted); binds an optional horizontal and vertical scrollbar both ways to the
// normalized position, hiding them when nothing needs scrolling and letting the viewport take a
// hidden bar's room; and reports every change of position or size with the normalized position.
// Its per-frame work runs in late update on unscaled time, so it keeps moving while the game is
// paused; a frame of no time changes neither the velocity nor the position. It is rebuilt by the
// canvas update registry (pre-layout: cached layout data; post-layout: bounds and scrollbars) and
// lays out its viewport and scrollbars as a layout group that contributes nothing to its
// parent's layout. Main thread.
#pragma once

#include "UI/Controls/Scrollbar.h"
#include "UI/Core/CanvasUpdate.h"

namespace OrvexEngine::UI
{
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
    struct ScrollRectEvent : OrvexEvent<Vector2>
    {
        static ScriptRef<ScrollRectEvent> New();
    };

    // Stored.
    ScriptRef<RectTransform> m_Content;
    bool m_Horizontal;
    bool m_Vertical;
    MovementType m_MovementType;
    float m_Elasticity;       // the spring's smooth time, seconds
    bool m_Inertia;
    float m_DecelerationRate; // the fraction of the velocity left after one second
    float m_ScrollSensitivity;
    ScriptRef<RectTransform> m_Viewport;
    ScriptRef<Scrollbar> m_HorizontalScrollbar;
    ScriptRef<Scrollbar> m_VerticalScrollbar;
    ScrollbarVisibility m_HorizontalScrollbarVisibility;
    ScrollbarVisibility m_VerticalScrollbarVisibility;
    float m_HorizontalScrollbarSpacing;
    float m_VerticalScrollbarSpacing;
    ScriptRef<ScrollRectEvent> m_OnValueChanged;
    // Not stored. Boxes are in the view rect's local space.
    Vector2 m_PointerStartLocalCursor;
    Vector2 m_ContentStartPosition;
    ScriptRef<RectTransform> m_ViewRect;
    Bounds m_ContentBounds;
    Bounds m_ViewBounds;
    Vector2 m_Velocity;
    bool m_Dragging;
    Vector2 m_PrevPosition;
    Bounds m_PrevContentBounds;
    Bounds m_PrevViewBounds;
    bool m_HasRebuiltLayout;
    bool m_HSliderExpand;
    bool m_VSliderExpand;
    float m_HSliderHeight;
    float m_VSliderWidth;
    ScriptRef<RectTransform> m_Rect;
    ScriptRef<RectTransform> m_HorizontalScrollbarRect;
    ScriptRef<RectTransform> m_VerticalScrollbarRect;
    ScriptRef<ScriptArray> m_Corners; // four Vector3, allocated once

    void Construct();

    ScriptRef<RectTransform> get_content() const { return m_Content; }
    void set_content(RectTransform* value) { m_Content = ScriptRef<RectTransform>(value); }
    bool get_horizontal() const { return m_Horizontal; }
    void set_horizontal(bool value) { m_Horizontal = value; }
    bool get_vertical() const { return m_Vertical; }
    void set_vertical(bool value) { m_Vertical = value; }
    MovementType get_movementType() const { return m_MovementType; }
    void set_movementType(MovementType value) { m_MovementType = value; }
    float get_elasticity() const { return m_Elasticity; }
    void set_elasticity(float value) { m_Elasticity = value; }
    bool get_inertia() const { return m_Inertia; }
    void set_inertia(bool value) { m_Inertia = value; }
    float get_decelerationRate() const { return m_DecelerationRate; }
    void set_decelerationRate(float value) { m_DecelerationRate = value; }
    float get_scrollSensitivity() const { return m_ScrollSensitivity; }
    void set_scrollSensitivity(float value) { m_ScrollSensitivity = value; }
    ScriptRef<RectTransform> get_viewport() const { return m_Viewport; }
    void set_viewport(RectTransform* value);
    ScriptRef<Scrollbar> get_horizontalScrollbar() const { return m_HorizontalScrollbar; }
    void set_horizontalScrollbar(Scrollbar* value);
    ScriptRef<Scrollbar> get_verticalScrollbar() const { return m_VerticalScrollbar; }
    void set_verticalScrollbar(Scrollbar* value);
    ScrollbarVisibility get_horizontalScrollbarVisibility() const { return m_HorizontalScrollbarVisibility; }
    void set_horizontalScrollbarVisibility(ScrollbarVisibility value);
    ScrollbarVisibility get_verticalScrollbarVisibility() const { return m_VerticalScrollbarVisibility; }
    void set_verticalScrollbarVisibility(ScrollbarVisibility value);
    float get_horizontalScrollbarSpacing() const { return m_HorizontalScrollbarSpacing; }
    void set_horizontalScrollbarSpacing(float value);
    float get_verticalScrollbarSpacing() const { return m_VerticalScrollbarSpacing; }
    void set_verticalScrollbarSpacing(float value);
    ScriptRef<ScrollRectEvent> get_onValueChanged() const { return m_OnValueChanged; }
    void set_onValueChanged(ScrollRectEvent* value) { m_OnValueChanged = ScriptRef<ScrollRectEvent>(value); }
    Vector2 get_velocity() const { return m_Velocity; }
    void set_velocity(Vector2 value) { m_Velocity = value; }

    // The viewport, else the own rect; the first one found stays.
    ScriptRef<RectTransform> get_viewRect();
    ScriptRef<RectTransform> get_rectTransform();

    // 0: the content's left (bottom) edge at the view's; 1: its right (top) edge at the view's.
    Vector2 get_normalizedPosition();
    void set_normalizedPosition(Vector2 value);
    float get_horizontalNormalizedPosition();
    void set_horizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    float get_verticalNormalizedPosition();
    void set_verticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // The scrollbars' listeners.
    void SetHorizontalNormalizedPosition(float value) { SetNormalizedPosition(value, 0); }
    void SetVerticalNormalizedPosition(float value) { SetNormalizedPosition(value, 1); }
    // Not clamped: a value outside 0..1 places the content past an edge.
    void SetNormalizedPosition(float value, int32_t axis);

    bool get_hScrollingNeeded();
    bool get_vScrollingNeeded();

    void StopMovement() { m_Velocity = Vector2(0.0f, 0.0f); }
    void SetContentAnchoredPosition(Vector2 position);

    // Event handlers (the left button only).
    void OnInitializePotentialDrag(EventSystems::PointerEventData* eventData);
    void OnBeginDrag(EventSystems::PointerEventData* eventData);
    void OnDrag(EventSystems::PointerEventData* eventData);
    void OnEndDrag(EventSystems::PointerEventData* eventData);
    void OnScroll(EventSystems::PointerEventData* eventData);

    // ICanvasElement.
    void Rebuild(CanvasUpdate executing);
    void LayoutComplete() {}
    void GraphicUpdateComplete() {}

    // ILayoutElement: nothing is contributed.
    void CalculateLayoutInputHorizontal() {}
    void CalculateLayoutInputVertical() {}
    float get_minWidth() { return -1.0f; }
    float get_preferredWidth() { return -1.0f; }
    float get_flexibleWidth() { return -1.0f; }
    float get_minHeight() { return -1.0f; }
    float get_preferredHeight() { return -1.0f; }
    float get_flexibleHeight() { return -1.0f; }
    int32_t get_layoutPriority() { return -1; }
    // ILayoutGroup: the viewport and the scrollbars.
    void SetLayoutHorizontal();
    void SetLayoutVertical();

    // Active only with a content.
    bool IsActiveImpl();

    // Behaviour messages.
    void OnEnable();
    void OnDisable();
    void OnRectTransformDimensionsChange() { SetDirty(); }
    void LateUpdate();

    // The correction that brings the content box, moved by delta, back inside the view box.
    Vector2 CalculateOffset(Vector2 delta);
    // The rubber band's displacement for an overstretch: approaches viewSize, never reaches it.
    static float RubberDelta(float overStretch, float viewSize);
    void UpdateBounds();

private:
    void UpdateCachedData();
    void UpdatePrevData();
    void UpdateScrollbars(Vector2 offset);
    void UpdateScrollbarVisibility();
    void UpdateScrollbarLayout();
    void UpdateOneScrollbarVisibility(bool scrollingNeeded, bool axisEnabled, ScrollbarVisibility visibility, Scrollbar* scrollbar);
    void EnsureLayoutHasRebuilt();
    void SetDirty();
    void SetDirtyCaching();
    Bounds GetBounds();
    void ComputeBoxes();
    void Listen(Scrollbar* scrollbar, const char* method, bool add);
};

void RegisterScrollRectClass();
} // namespace OrvexEngine::UI
