/*
 * Moves a content rectangle behind a view in answer to drags, the wheel, scrollbars and leftover
 * velocity. Drags, the wheel and LateUpdate work out an anchored position, correct it through
 * CalculateOffset where the movement type asks for it, and hand it to SetContentAnchoredPosition;
 * SetNormalizedPosition writes the local position directly. They share two boxes in the view's
 * local space, m_ViewBounds and m_ContentBounds, which must be refreshed before they are read.
 * LateUpdate compares boxes and position with the last snapshot and, on a change, updates the
 * scrollbars and raises the event. A canvas rebuild caches scrollbar data before layout and takes
 * a new snapshot after it.
 */
#include "UI/Controls/ScrollRect.h"

#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/SavedListeners.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/Time.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/CanvasUpdateRegistry.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Layout/LayoutUtility.h"

namespace OrvexEngine::UI
{
namespace
{
bool Differs(Vector2 a, Vector2 b) { return !(a == b); }

ScriptRef<RectTransform> RectOfComponent(Component* component)
{
    if (!Alive(component))
        return nullptr;
    return component->GetComponent<RectTransform>();
}
} // namespace

ScriptRef<ScrollRect::ScrollRectEvent> ScrollRect::ScrollRectEvent::New() { return NewConstructedScriptObject<ScrollRectEvent>(); }

void ScrollRect::Construct()
{
    m_Horizontal = true;
    m_Vertical = true;
    m_MovementType = MovementType::Elastic;
    // The smoothing time LateUpdate gives to SmoothDamp: a larger value brings overstretched
    // content back more slowly.
    m_Elasticity = 0.1f;
    m_Inertia = true;
    // The share of the velocity left after one second, since LateUpdate raises it to the power of
    // the frame time: 1000 units per second become 135 a second later, at any frame rate.
    m_DecelerationRate = 0.135f;
    m_ScrollSensitivity = 1.0f;
    m_HorizontalScrollbarVisibility = ScrollbarVisibility::Permanent;
    m_VerticalScrollbarVisibility = ScrollbarVisibility::Permanent;
    m_OnValueChanged = ScrollRectEvent::New();
    // One buffer for the content's four corners, reused by each GetBounds call instead of
    // allocating there.
    m_Corners = ScriptArrayNew(ScriptClassOf<Vector3>(), 4);
}

// ---- Properties -------------------------------------------------------------------------------------

void ScrollRect::set_viewport(RectTransform* value)
{
    m_Viewport = ScriptRef<RectTransform>(value);
    SetDirtyCaching();
}

// Removal is handed a newly created callback, not the one that was added, so it depends on
// callbacks matching by target and method. The method is looked up by name with one parameter, and
// a missing or destroyed scrollbar is skipped.
void ScrollRect::Listen(Scrollbar* scrollbar, const char* method, bool add)
{
    if (!Alive(scrollbar))
        return;
    ScriptRef<Scrollbar::ScrollEvent> changed = scrollbar->get_onValueChanged();
    ScriptRef<EventCallback<float>> callback = EventCallback<float>::Create(this, FindOwnMethod(ScriptClassOf<ScrollRect>(), method, 1));
    if (add)
        changed->AddListener(callback.Get());
    else
        changed->RemoveListener(callback.Get());
}

void ScrollRect::set_horizontalScrollbar(Scrollbar* value)
{
    // The old scrollbar has to be let go before the field is overwritten; otherwise it would go on
    // driving this content with nothing left here to unhook it.
    Listen(m_HorizontalScrollbar.Get(), "SetHorizontalNormalizedPosition", false);
    m_HorizontalScrollbar = ScriptRef<Scrollbar>(value);
    Listen(value, "SetHorizontalNormalizedPosition", true);
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbar(Scrollbar* value)
{
    Listen(m_VerticalScrollbar.Get(), "SetVerticalNormalizedPosition", false);
    m_VerticalScrollbar = ScriptRef<Scrollbar>(value);
    Listen(value, "SetVerticalNormalizedPosition", true);
    SetDirtyCaching();
}

void ScrollRect::set_horizontalScrollbarVisibility(ScrollbarVisibility value)
{
    m_HorizontalScrollbarVisibility = value;
    SetDirtyCaching();
}

void ScrollRect::set_verticalScrollbarVisibility(ScrollbarVisibility value)
{
    m_VerticalScrollbarVisibility = value;
    SetDirtyCaching();
}

void ScrollRect::set_horizontalScrollbarSpacing(float value)
{
    m_HorizontalScrollbarSpacing = value;
    SetDirty();
}

void ScrollRect::set_verticalScrollbarSpacing(float value)
{
    m_VerticalScrollbarSpacing = value;
    SetDirty();
}

// Falls back from the cached view to the viewport, then to this object's own rectangle, so a
// scroll rect set up without a viewport clips its arithmetic to itself.
ScriptRef<RectTransform> ScrollRect::get_viewRect()
{
    if (!Alive(m_ViewRect.Get()))
        m_ViewRect = m_Viewport;
    if (!Alive(m_ViewRect.Get()))
        m_ViewRect = GetComponent<RectTransform>();
    return m_ViewRect;
}

ScriptRef<RectTransform> ScrollRect::get_rectTransform()
{
    if (!Alive(m_Rect.Get()))
        m_Rect = GetComponent<RectTransform>();
    return m_Rect;
}

// Without live content the scroll rect counts as inactive. The drag and wheel handlers rely on
// this: they use m_Content after testing IsActive, with no check of their own.
bool ScrollRect::IsActiveImpl() { return UIBehaviour::IsActiveImpl() && Alive(m_Content.Get()); }

// Enough for the spacings, which layout reads straight from their fields; a change to anything
// UpdateCachedData derives from needs SetDirtyCaching.
void ScrollRect::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

void ScrollRect::SetDirtyCaching()
{
    if (!IsActive())
        return;
    // Registering for the canvas rebuild makes Rebuild run its Prelayout step, which refreshes the
    // cached scrollbar rectangles, thicknesses and expand flags. Marking the layout alone would
    // leave them stale.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

// ---- Bounds -----------------------------------------------------------------------------------------

Bounds ScrollRect::GetBounds()
{
    if (!Alive(m_Content.Get()))
        return Bounds();
    // The corners go from world space into the view's local space, so the result can be compared
    // with the view's own rectangle even if the content is scaled or rotated; a rotated content
    // gives the upright box around its corners.
    m_Content->GetWorldCorners(m_Corners.Get());
    const Matrix4x4 toView = get_viewRect()->get_worldToLocalMatrix();
    // Starting from the opposite float extremes lets the first corner replace both values.
    Vector3 vMin(3.40282347e38f, 3.40282347e38f, 3.40282347e38f);
    Vector3 vMax(-3.40282347e38f, -3.40282347e38f, -3.40282347e38f);
    for (size_t i = 0; i < 4; ++i)
    {
        const Vector3 v = toView.MultiplyPoint3x4(m_Corners->At<Vector3>(i));
        vMin = Vector3::Min(v, vMin);
        vMax = Vector3::Max(v, vMax);
    }
    Bounds bounds(vMin, Vector3(0.0f, 0.0f, 0.0f));
    bounds.Encapsulate(vMax);
    return bounds;
}

// Gives the content's real box, without the enlargement UpdateBounds adds. The layout steps call
// it after each change of the view's size, because the scrolling tests read only these stored
// boxes.
void ScrollRect::ComputeBoxes()
{
    const Rect view = get_viewRect()->get_rect();
    m_ViewBounds = Bounds(Vector3(view.get_center()), Vector3(view.get_size()));
    m_ContentBounds = GetBounds();
}

void ScrollRect::UpdateBounds()
{
    ComputeBoxes();
    if (!Alive(m_Content.Get()))
        return;
    // A content smaller than the view counts as large as the view, grown away from its pivot.
    Vector3 contentSize = m_ContentBounds.get_size();
    Vector3 contentPos = m_ContentBounds.get_center();
    // With a view 200 wide, a content 100 wide and pivot x 0, the excess is 100 and the centre
    // moves by -100 * (0 - 0.5) = 50. The left edge stays where it was and the box grows to the
    // right; with pivot x 1 the right edge would stay.
    const Vector2 pivot = m_Content->get_pivot();
    const Vector3 excess = m_ViewBounds.get_size() - contentSize;
    if (excess.x > 0.0f)
    {
        contentPos.x -= excess.x * (pivot.x - 0.5f);
        contentSize.x = m_ViewBounds.get_size().x;
    }
    if (excess.y > 0.0f)
    {
        contentPos.y -= excess.y * (pivot.y - 0.5f);
        contentSize.y = m_ViewBounds.get_size().y;
    }
    m_ContentBounds.set_size(contentSize);
    m_ContentBounds.set_center(contentPos);
}

// Returns the correction that would bring the content back over the view after a move by delta, or
// zero on an axis that is disabled or still covered. With a view from 0 to 200 and a content from
// 0 to 500, a delta of 30 leaves a gap on the left and gives -30; a delta of -350 puts the right
// edge at 150 and gives 50. After UpdateBounds the content is at least as large as the view, so
// apart from rounding only one edge per axis can be out.
Vector2 ScrollRect::CalculateOffset(Vector2 delta)
{
    Vector2 offset(0.0f, 0.0f);
    if (m_MovementType == MovementType::Unrestricted)
        return offset;
    Vector2 min(m_ContentBounds.get_min().x, m_ContentBounds.get_min().y);
    Vector2 max(m_ContentBounds.get_max().x, m_ContentBounds.get_max().y);
    const Vector3 viewMin = m_ViewBounds.get_min();
    const Vector3 viewMax = m_ViewBounds.get_max();
    if (m_Horizontal)
    {
        min.x += delta.x;
        max.x += delta.x;
        if (min.x > viewMin.x)
            offset.x = viewMin.x - min.x;
        else if (max.x < viewMax.x)
            offset.x = viewMax.x - max.x;
    }
    if (m_Vertical)
    {
        min.y += delta.y;
        max.y += delta.y;
        if (max.y < viewMax.y)
            offset.y = viewMax.y - max.y;
        else if (min.y > viewMin.y)
            offset.y = viewMin.y - min.y;
    }
    return offset;
}

// Turns the distance pulled past an edge into the smaller distance shown, with the same sign. It
// grows ever more slowly and stays below viewSize: in a view of 200, a pull of 100 shows about 43.
float ScrollRect::RubberDelta(float overStretch, float viewSize)
{
    return (1.0f - 1.0f / (Mathf::Abs(overStretch) * 0.55f / viewSize + 1.0f)) * viewSize * Mathf::Sign(overStretch);
}

// The snapshot serves two purposes in LateUpdate: finding out whether anything changed, and
// measuring the drag's speed. It must therefore be taken after both have been read.
void ScrollRect::UpdatePrevData()
{
    m_PrevPosition = Alive(m_Content.Get()) ? m_Content->get_anchoredPosition() : Vector2(0.0f, 0.0f);
    m_PrevViewBounds = m_ViewBounds;
    m_PrevContentBounds = m_ContentBounds;
}

void ScrollRect::EnsureLayoutHasRebuilt()
{
    // Positions worked out before the first layout would use sizes that aren't settled yet. The
    // second test keeps a call made during a layout rebuild from starting another canvas update
    // inside it.
    if (!m_HasRebuiltLayout && !CanvasUpdateRegistry::IsRebuildingLayout())
        Canvas::ForceUpdateCanvases();
}

// ---- Position ---------------------------------------------------------------------------------------

void ScrollRect::SetContentAnchoredPosition(Vector2 position)
{
    // Callers make sure the content is alive. A disabled axis keeps its present coordinate,
    // whatever the caller worked out for it.
    const Vector2 current = m_Content->get_anchoredPosition();
    if (!m_Horizontal)
        position.x = current.x;
    if (!m_Vertical)
        position.y = current.y;
    if (Differs(position, current))
    {
        m_Content->set_anchoredPosition(position);
        // The boxes describe the content at its old place until this runs, and callers go on to
        // use them.
        UpdateBounds();
    }
}

float ScrollRect::get_horizontalNormalizedPosition()
{
    // With a view from 0 to 200 and a content 500 wide starting at -75, the result is 75 / (500 -
    // 200) = 0.25. It isn't clamped, so overstretched content reads below 0 or above 1.
    UpdateBounds();
    const float contentSize = m_ContentBounds.get_size().x;
    const float viewSize = m_ViewBounds.get_size().x;
    // Nothing is hidden here, so the division below would be by zero; the answer becomes one end
    // or the other, depending on which side the content has moved to.
    if (contentSize <= viewSize)
        return m_ViewBounds.get_min().x > m_ContentBounds.get_min().x ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().x - m_ContentBounds.get_min().x) / (contentSize - viewSize);
}

float ScrollRect::get_verticalNormalizedPosition()
{
    // Measured from the bottom edges: 0 shows the bottom of the content and 1 shows its top.
    UpdateBounds();
    const float contentSize = m_ContentBounds.get_size().y;
    const float viewSize = m_ViewBounds.get_size().y;
    if (contentSize <= viewSize)
        return m_ViewBounds.get_min().y > m_ContentBounds.get_min().y ? 1.0f : 0.0f;
    return (m_ViewBounds.get_min().y - m_ContentBounds.get_min().y) / (contentSize - viewSize);
}

Vector2 ScrollRect::get_normalizedPosition()
{
    const float x = get_horizontalNormalizedPosition();
    return Vector2(x, get_verticalNormalizedPosition());
}

void ScrollRect::set_normalizedPosition(Vector2 value)
{
    SetNormalizedPosition(value.x, 0);
    SetNormalizedPosition(value.y, 1);
}

void ScrollRect::SetNormalizedPosition(float value, int32_t axis)
{
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    if (!Alive(m_Content.Get()))
        return;
    // For value 0.25, a view from 0 to 200 and a content of 500, the hidden length is 300 and the
    // content's lower edge belongs at 0 - 0.25 * 300 = -75. The local position then shifts by the
    // difference between that and the present edge.
    const float hiddenLength = m_ContentBounds.get_size().get_Item(axis) - m_ViewBounds.get_size().get_Item(axis);
    const float contentBoundsMinPosition = m_ViewBounds.get_min().get_Item(axis) - value * hiddenLength;
    Vector3 localPosition = m_Content->get_localPosition();
    const float newLocalPosition = localPosition.get_Item(axis) + contentBoundsMinPosition - m_ContentBounds.get_min().get_Item(axis);
    // LateUpdate writes the position to the scrollbars, which this object also listens to. The
    // tolerance keeps a value that comes back nearly unchanged from nudging the content and
    // stopping its motion.
    if (Mathf::Abs(localPosition.get_Item(axis) - newLocalPosition) > 0.01f)
    {
        localPosition.set_Item(axis, newLocalPosition);
        m_Content->set_localPosition(localPosition);
        // A position set from outside ends the coasting on that axis; otherwise the next
        // LateUpdate would carry the content on from it.
        m_Velocity.set_Item(axis, 0.0f);
        UpdateBounds();
    }
}

// Reads the boxes as they were last computed and doesn't refresh them. The 0.01 margin keeps
// rounding from calling for a scrollbar when the sizes match, and outside play mode the answer is
// true whatever the sizes.
bool ScrollRect::get_hScrollingNeeded()
{
    if (Application::get_isPlaying())
        return m_ContentBounds.get_size().x > m_ViewBounds.get_size().x + 0.01f;
    return true;
}

bool ScrollRect::get_vScrollingNeeded()
{
    if (Application::get_isPlaying())
        return m_ContentBounds.get_size().y > m_ViewBounds.get_size().y + 0.01f;
    return true;
}

// ---- Dragging and scrolling -------------------------------------------------------------------------

namespace
{
bool IsLeft(EventSystems::PointerEventData* eventData) { return eventData->button == EventSystems::PointerEventData::InputButton::Left; }
} // namespace

void ScrollRect::OnInitializePotentialDrag(EventSystems::PointerEventData* eventData)
{
    if (!IsLeft(eventData))
        return;
    // A press alone stops coasting content, before the pointer has moved far enough to begin a
    // drag.
    m_Velocity = Vector2(0.0f, 0.0f);
}

void ScrollRect::OnBeginDrag(EventSystems::PointerEventData* eventData)
{
    if (!IsLeft(eventData) || !IsActive())
        return;
    UpdateBounds();
    m_PointerStartLocalCursor = Vector2(0.0f, 0.0f);
    // Cursor and content start are both stored, so OnDrag can work out the position from the whole
    // distance dragged. Rounding and earlier edge corrections then don't build up from event to
    // event.
    RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect().Get(), eventData->position, eventData->get_pressEventCamera().Get(),
                                                             m_PointerStartLocalCursor);
    m_ContentStartPosition = m_Content->get_anchoredPosition();
    m_Dragging = true;
}

// Has no IsActive test, unlike the other drag steps, so the drag still ends if the content has
// gone in the meantime. The velocity is left alone for LateUpdate to coast on.
void ScrollRect::OnEndDrag(EventSystems::PointerEventData* eventData)
{
    if (!IsLeft(eventData))
        return;
    m_Dragging = false;
}

void ScrollRect::OnDrag(EventSystems::PointerEventData* eventData)
{
    if (!IsLeft(eventData) || !IsActive())
        return;
    Vector2 localCursor;
    if (!RectTransformUtility::ScreenPointToLocalPointInRectangle(get_viewRect().Get(), eventData->position, eventData->get_pressEventCamera().Get(),
                                                                  localCursor))
        return;
    UpdateBounds();
    Vector2 position = m_ContentStartPosition + (localCursor - m_PointerStartLocalCursor);
    // The boxes show the content where it is now, not where the drag began, so the delta has to be
    // taken from the current position.
    const Vector2 offset = CalculateOffset(position - m_Content->get_anchoredPosition());
    position = position + offset;
    // The offset has already pulled the position back to the edge, which is where Clamped stays.
    // Elastic then lets part of the pull through: 100 past the left edge of a 200 wide view gives
    // an offset of -100, and subtracting about -43 leaves the content 43 past the edge.
    if (m_MovementType == MovementType::Elastic)
    {
        if (offset.x != 0.0f)
            position.x = position.x - RubberDelta(offset.x, m_ViewBounds.get_size().x);
        if (offset.y != 0.0f)
            position.y = position.y - RubberDelta(offset.y, m_ViewBounds.get_size().y);
    }
    SetContentAnchoredPosition(position);
}

void ScrollRect::OnScroll(EventSystems::PointerEventData* eventData)
{
    if (!IsActive())
        return;
    EnsureLayoutHasRebuilt();
    UpdateBounds();
    Vector2 delta = eventData->scrollDelta;
    // Positive wheel movement has to lower the content, which brings its upper part into view.
    delta.y *= -1.0f;
    if (m_Vertical && !m_Horizontal)
    {
        // With one axis enabled, the stronger wheel direction drives it, so a sideways wheel can
        // scroll a vertical list. A scroll of (3, 1) becomes (3, -1) after the sign change and
        // then (0, 3).
        if (Mathf::Abs(delta.x) > Mathf::Abs(delta.y))
            delta.y = delta.x;
        delta.x = 0.0f;
    }
    if (m_Horizontal && !m_Vertical)
    {
        if (Mathf::Abs(delta.y) > Mathf::Abs(delta.x))
            delta.x = delta.y;
        delta.y = 0.0f;
    }
    Vector2 position = m_Content->get_anchoredPosition();
    position = position + delta * m_ScrollSensitivity;
    // Only Clamped is held at the edge here. Elastic may overshoot, and LateUpdate brings it back
    // over the following frames.
    if (m_MovementType == MovementType::Clamped)
        position = position + CalculateOffset(position - m_Content->get_anchoredPosition());
    SetContentAnchoredPosition(position);
    UpdateBounds();
}

// ---- Per frame --------------------------------------------------------------------------------------

void ScrollRect::LateUpdate()
{
    if (!Alive(m_Content.Get()))
        return;
    EnsureLayoutHasRebuilt();
    UpdateScrollbarVisibility();
    UpdateBounds();
    // Unscaled time keeps the motion going when the game's time scale is zero.
    const float deltaTime = Time::get_unscaledDeltaTime();
    // With no movement added, this is how far the content is out of place right now.
    Vector2 offset = CalculateOffset(Vector2(0.0f, 0.0f));
    // A frame of no time (the first one, or a repeated time stamp) moves nothing and measures no
    // speed: dividing by it would put an infinite or undefined velocity into the position.
    const bool timePassed = deltaTime > 0.0f;
    if (timePassed && !m_Dragging && (Differs(offset, Vector2(0.0f, 0.0f)) || Differs(m_Velocity, Vector2(0.0f, 0.0f))))
    {
        Vector2 position = m_Content->get_anchoredPosition();
        for (int32_t axis = 0; axis < 2; ++axis)
        {
            // The spring takes precedence over inertia on each axis separately, so content can
            // coast along one axis while the other returns to its edge.
            if (m_MovementType == MovementType::Elastic && offset.get_Item(axis) != 0.0f)
            {
                float speed = m_Velocity.get_Item(axis);
                const float from = m_Content->get_anchoredPosition().get_Item(axis);
                position.set_Item(axis, Mathf::SmoothDamp(from, from + offset.get_Item(axis), speed, m_Elasticity, Mathf::Infinity, deltaTime));
                // SmoothDamp approaches its target ever more slowly; cutting off speeds below one
                // unit per second lets the motion end.
                if (Mathf::Abs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
            }
            else if (m_Inertia)
            {
                // With a rate of 0.135 and a frame of 0.02 seconds, a speed of 1000 drops to about
                // 961 and moves the content by about 19 units.
                float speed = m_Velocity.get_Item(axis) * Mathf::Pow(m_DecelerationRate, deltaTime);
                if (Mathf::Abs(speed) < 1.0f)
                    speed = 0.0f;
                m_Velocity.set_Item(axis, speed);
                position.set_Item(axis, position.get_Item(axis) + speed * deltaTime);
            }
            else
                m_Velocity.set_Item(axis, 0.0f);
        }
        // When both speeds have been cut to zero, the position worked out above is dropped and the
        // content stays put.
        if (Differs(m_Velocity, Vector2(0.0f, 0.0f)))
        {
            if (m_MovementType == MovementType::Clamped)
            {
                // Coasting may have carried the new position past an edge, so it's corrected
                // before it is applied.
                offset = CalculateOffset(position - m_Content->get_anchoredPosition());
                position = position + offset;
            }
            SetContentAnchoredPosition(position);
        }
    }
    if (timePassed && m_Dragging && m_Inertia)
    {
        // m_PrevPosition still holds the previous snapshot here. The measured speed is blended in,
        // a fifth of it in a frame of 0.02 seconds, so one jerky frame doesn't decide how fast the
        // content coasts after release.
        const Vector2 newVelocity = (m_Content->get_anchoredPosition() - m_PrevPosition) / deltaTime;
        m_Velocity = Vector2::Lerp(m_Velocity, newVelocity, deltaTime * 10.0f);
    }
    if (Bounds::op_Inequality(m_ViewBounds, m_PrevViewBounds) || Bounds::op_Inequality(m_ContentBounds, m_PrevContentBounds) || Differs(m_Content->get_anchoredPosition(), m_PrevPosition))
    {
        UpdateScrollbars(offset);
        // The local reference holds on to the event being invoked even if a listener assigns
        // another one to the field.
        ScriptRef<ScrollRectEvent> changed = m_OnValueChanged;
        changed->Invoke(get_normalizedPosition());
        // Taken after the listeners have run, so content they move themselves is part of the
        // snapshot and doesn't raise the event again next frame.
        UpdatePrevData();
    }
}

// ---- Scrollbars and layout --------------------------------------------------------------------------

void ScrollRect::UpdateScrollbars(Vector2 offset)
{
    if (Alive(m_HorizontalScrollbar.Get()))
    {
        const float contentSize = m_ContentBounds.get_size().x;
        // The handle covers the visible share of the content: a view of 200 over a content of 500
        // gives 0.4. Overstretching by 50 shrinks it to 150 / 500 = 0.3, and content of no size
        // fills the whole track.
        m_HorizontalScrollbar->set_size(contentSize > 0.0f ? Mathf::Clamp01((m_ViewBounds.get_size().x - Mathf::Abs(offset.x)) / contentSize) : 1.0f);
        m_HorizontalScrollbar->set_value(get_horizontalNormalizedPosition());
    }
    if (Alive(m_VerticalScrollbar.Get()))
    {
        const float contentSize = m_ContentBounds.get_size().y;
        m_VerticalScrollbar->set_size(contentSize > 0.0f ? Mathf::Clamp01((m_ViewBounds.get_size().y - Mathf::Abs(offset.y)) / contentSize) : 1.0f);
        m_VerticalScrollbar->set_value(get_verticalNormalizedPosition());
    }
}

void ScrollRect::UpdateOneScrollbarVisibility(bool scrollingNeeded, bool axisEnabled, ScrollbarVisibility visibility, Scrollbar* scrollbar)
{
    if (!Alive(scrollbar))
        return;
    ScriptRef<GameObject> go = scrollbar->get_gameObject();
    // A permanent scrollbar follows its axis being enabled, however small the content is; the
    // other modes follow the need to scroll.
    const bool shown = visibility == ScrollbarVisibility::Permanent ? axisEnabled : scrollingNeeded;
    // SetActive is called only on a real change, since this runs every frame.
    if (go->get_activeSelf() != shown)
        go->SetActive(shown);
}

void ScrollRect::UpdateScrollbarVisibility()
{
    UpdateOneScrollbarVisibility(get_vScrollingNeeded(), m_Vertical, m_VerticalScrollbarVisibility, m_VerticalScrollbar.Get());
    UpdateOneScrollbarVisibility(get_hScrollingNeeded(), m_Horizontal, m_HorizontalScrollbarVisibility, m_HorizontalScrollbar.Get());
}

void ScrollRect::UpdateCachedData()
{
    ScriptRef<Transform> own = get_transform();
    m_HorizontalScrollbarRect = Alive(m_HorizontalScrollbar.Get()) ? RectOfComponent(m_HorizontalScrollbar.Get()) : nullptr;
    m_VerticalScrollbarRect = Alive(m_VerticalScrollbar.Get()) ? RectOfComponent(m_VerticalScrollbar.Get()) : nullptr;
    // Expansion rearranges the viewport and the bars only when all of them are direct children.
    const bool viewIsChild = get_viewRect()->get_parent().Get() == own.Get();
    // A missing scrollbar counts as a child, so that it doesn't keep the other one from expanding
    // the view.
    const bool hScrollbarIsChild = !Alive(m_HorizontalScrollbarRect.Get()) || m_HorizontalScrollbarRect->get_parent().Get() == own.Get();
    const bool vScrollbarIsChild = !Alive(m_VerticalScrollbarRect.Get()) || m_VerticalScrollbarRect->get_parent().Get() == own.Get();
    const bool allAreChildren = viewIsChild && hScrollbarIsChild && vScrollbarIsChild;
    m_HSliderExpand = allAreChildren && Alive(m_HorizontalScrollbarRect.Get()) &&
                      m_HorizontalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    m_VSliderExpand = allAreChildren && Alive(m_VerticalScrollbarRect.Get()) &&
                      m_VerticalScrollbarVisibility == ScrollbarVisibility::AutoHideAndExpandViewport;
    // The thicknesses are measured before layout, because SetLayoutHorizontal needs them to decide
    // how much room to take from the view.
    m_HSliderHeight = Alive(m_HorizontalScrollbarRect.Get()) ? m_HorizontalScrollbarRect->get_rect().get_height() : 0.0f;
    m_VSliderWidth = Alive(m_VerticalScrollbarRect.Get()) ? m_VerticalScrollbarRect->get_rect().get_width() : 0.0f;
}

void ScrollRect::Rebuild(CanvasUpdate executing)
{
    if (executing == CanvasUpdate::Prelayout)
        UpdateCachedData();
    if (executing == CanvasUpdate::PostLayout)
    {
        // Layout has settled the sizes by now. Taking the snapshot here as well keeps the next
        // LateUpdate from reporting the layout's own changes as scrolling.
        UpdateBounds();
        UpdateScrollbars(Vector2(0.0f, 0.0f));
        UpdatePrevData();
        m_HasRebuiltLayout = true;
    }
}

void ScrollRect::SetLayoutHorizontal()
{
    ScriptRef<RectTransform> view = get_viewRect();
    if (m_HSliderExpand || m_VSliderExpand)
    {
        // The view is first stretched over its whole parent, so the tests below ask whether the
        // content fits when no scrollbar takes up room.
        view->set_anchorMin(Vector2(0.0f, 0.0f));
        view->set_anchorMax(Vector2(1.0f, 1.0f));
        view->set_sizeDelta(Vector2(0.0f, 0.0f));
        view->set_anchoredPosition(Vector2(0.0f, 0.0f));
        if (Alive(m_Content.Get()))
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content.Get());
        ComputeBoxes();
    }
    if (m_VSliderExpand && get_vScrollingNeeded())
    {
        // With stretched anchors a negative size delta makes the view narrower than its parent: a
        // scrollbar 20 wide with a spacing of -3 takes away 17. The content is then laid out
        // again, as a narrower view can change its height.
        view->set_sizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
        if (Alive(m_Content.Get()))
            LayoutRebuilder::ForceRebuildLayoutImmediate(m_Content.Get());
        ComputeBoxes();
    }
    // Tested after the vertical scrollbar has taken its width, since that loss alone can make the
    // content too wide.
    if (m_HSliderExpand && get_hScrollingNeeded())
    {
        view->set_sizeDelta(Vector2(view->get_sizeDelta().x, -(m_HSliderHeight + m_HorizontalScrollbarSpacing)));
        ComputeBoxes();
    }
    // The horizontal bar may have appeared after the vertical test failed.
    if (m_VSliderExpand && get_vScrollingNeeded() && view->get_sizeDelta().x == 0.0f && view->get_sizeDelta().y < 0.0f)
        view->set_sizeDelta(Vector2(-(m_VSliderWidth + m_VerticalScrollbarSpacing), view->get_sizeDelta().y));
}

void ScrollRect::SetLayoutVertical()
{
    // Placing the scrollbars waits for the vertical pass, when SetLayoutHorizontal has settled the
    // view's size.
    UpdateScrollbarLayout();
    ComputeBoxes();
}

void ScrollRect::UpdateScrollbarLayout()
{
    // The flags are crossed on purpose: the horizontal scrollbar is resized when the vertical one
    // can come and go. It gives up the vertical one's width and spacing while that is needed, so
    // they don't overlap in the corner, and takes the full width otherwise.
    if (m_VSliderExpand && Alive(m_HorizontalScrollbar.Get()) && Alive(m_HorizontalScrollbarRect.Get()))
    {
        RectTransform* bar = m_HorizontalScrollbarRect.Get();
        bar->set_anchorMin(Vector2(0.0f, bar->get_anchorMin().y));
        bar->set_anchorMax(Vector2(1.0f, bar->get_anchorMax().y));
        bar->set_anchoredPosition(Vector2(0.0f, bar->get_anchoredPosition().y));
        bar->set_sizeDelta(Vector2(get_vScrollingNeeded() ? -(m_VSliderWidth + m_VerticalScrollbarSpacing) : 0.0f, bar->get_sizeDelta().y));
    }
    if (m_HSliderExpand && Alive(m_VerticalScrollbar.Get()) && Alive(m_VerticalScrollbarRect.Get()))
    {
        RectTransform* bar = m_VerticalScrollbarRect.Get();
        bar->set_anchorMin(Vector2(bar->get_anchorMin().x, 0.0f));
        bar->set_anchorMax(Vector2(bar->get_anchorMax().x, 1.0f));
        bar->set_anchoredPosition(Vector2(bar->get_anchoredPosition().x, 0.0f));
        bar->set_sizeDelta(Vector2(bar->get_sizeDelta().x, get_hScrollingNeeded() ? -(m_HSliderHeight + m_HorizontalScrollbarSpacing) : 0.0f));
    }
}

// ---- Lifecycle --------------------------------------------------------------------------------------

void ScrollRect::OnEnable()
{
    UIBehaviour::OnEnable();
    Listen(m_HorizontalScrollbar.Get(), "SetHorizontalNormalizedPosition", true);
    Listen(m_VerticalScrollbar.Get(), "SetVerticalNormalizedPosition", true);
    // The rebuild this asks for fills the cached scrollbar data and marks the layout as done.
    CanvasUpdateRegistry::RegisterCanvasElementForLayoutRebuild(this);
}

void ScrollRect::OnDisable()
{
    CanvasUpdateRegistry::UnRegisterCanvasElementForRebuild(this);
    Listen(m_HorizontalScrollbar.Get(), "SetHorizontalNormalizedPosition", false);
    Listen(m_VerticalScrollbar.Get(), "SetVerticalNormalizedPosition", false);
    // The next use after enabling has to wait for a new layout, and the content must not resume
    // its old motion.
    m_HasRebuiltLayout = false;
    m_Velocity = Vector2(0.0f, 0.0f);
    // Calls the rebuilder directly because SetDirty returns early for an inactive object, and the
    // surrounding layout still has to learn of the change.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

// ---- Registration -----------------------------------------------------------------------------------

void RegisterScrollRectClass()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    // The enum fields are registered with this type, as 32-bit integers.
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());
    const ScriptType scrollbarType = ScriptTypeOf(ScriptClassOf<Scrollbar>());
    const ScriptType boundsType = ScriptTypeOf(ScriptClassOf<Bounds>());

    ScriptClass* scrollRect = RegisterUIClass<ScrollRect>(ns, "ScrollRect", ScriptClassOf<UIBehaviour>());
    // The event class has to exist before m_OnValueChanged is registered, as that field takes its
    // type from it.
    ScriptClass* scrollEvent =
        RegisterEventClassOf<ScrollRect::ScrollRectEvent>(GetUIScriptImage(), ns, "ScrollRectEvent", OrvexEvent<Vector2>::GetScriptClass(), scrollRect);
    AddUIField(scrollRect, "m_Content", &ScrollRect::m_Content, stored, rectType);
    AddUIField(scrollRect, "m_Horizontal", &ScrollRect::m_Horizontal, stored);
    AddUIField(scrollRect, "m_Vertical", &ScrollRect::m_Vertical, stored);
    AddUIField(scrollRect, "m_MovementType", &ScrollRect::m_MovementType, stored, int32);
    AddUIField(scrollRect, "m_Elasticity", &ScrollRect::m_Elasticity, stored);
    AddUIField(scrollRect, "m_Inertia", &ScrollRect::m_Inertia, stored);
    AddUIField(scrollRect, "m_DecelerationRate", &ScrollRect::m_DecelerationRate, stored);
    AddUIField(scrollRect, "m_ScrollSensitivity", &ScrollRect::m_ScrollSensitivity, stored);
    AddUIField(scrollRect, "m_Viewport", &ScrollRect::m_Viewport, stored, rectType);
    AddUIField(scrollRect, "m_HorizontalScrollbar", &ScrollRect::m_HorizontalScrollbar, stored, scrollbarType);
    AddUIField(scrollRect, "m_VerticalScrollbar", &ScrollRect::m_VerticalScrollbar, stored, scrollbarType);
    AddUIField(scrollRect, "m_HorizontalScrollbarVisibility", &ScrollRect::m_HorizontalScrollbarVisibility, stored, int32);
    AddUIField(scrollRect, "m_VerticalScrollbarVisibility", &ScrollRect::m_VerticalScrollbarVisibility, stored, int32);
    AddUIField(scrollRect, "m_HorizontalScrollbarSpacing", &ScrollRect::m_HorizontalScrollbarSpacing, stored);
    AddUIField(scrollRect, "m_VerticalScrollbarSpacing", &ScrollRect::m_VerticalScrollbarSpacing, stored);
    AddUIField(scrollRect, "m_OnValueChanged", &ScrollRect::m_OnValueChanged, stored, ScriptTypeOf(scrollEvent));
    // From here on the fields are working state and aren't serialized; layout, input and the
    // per-frame update fill them again.
    AddUIField(scrollRect, "m_PointerStartLocalCursor", &ScrollRect::m_PointerStartLocalCursor, state);
    AddUIField(scrollRect, "m_ContentStartPosition", &ScrollRect::m_ContentStartPosition, state);
    AddUIField(scrollRect, "m_ViewRect", &ScrollRect::m_ViewRect, state, rectType);
    AddUIField(scrollRect, "m_ContentBounds", &ScrollRect::m_ContentBounds, state, boundsType);
    AddUIField(scrollRect, "m_ViewBounds", &ScrollRect::m_ViewBounds, state, boundsType);
    AddUIField(scrollRect, "m_Velocity", &ScrollRect::m_Velocity, state);
    AddUIField(scrollRect, "m_Dragging", &ScrollRect::m_Dragging, state);
    AddUIField(scrollRect, "m_PrevPosition", &ScrollRect::m_PrevPosition, state);
    AddUIField(scrollRect, "m_PrevContentBounds", &ScrollRect::m_PrevContentBounds, state, boundsType);
    AddUIField(scrollRect, "m_PrevViewBounds", &ScrollRect::m_PrevViewBounds, state, boundsType);
    AddUIField(scrollRect, "m_HasRebuiltLayout", &ScrollRect::m_HasRebuiltLayout, state);
    AddUIField(scrollRect, "m_HSliderExpand", &ScrollRect::m_HSliderExpand, state);
    AddUIField(scrollRect, "m_VSliderExpand", &ScrollRect::m_VSliderExpand, state);
    AddUIField(scrollRect, "m_HSliderHeight", &ScrollRect::m_HSliderHeight, state);
    AddUIField(scrollRect, "m_VSliderWidth", &ScrollRect::m_VSliderWidth, state);
    AddUIField(scrollRect, "m_Rect", &ScrollRect::m_Rect, state, rectType);
    AddUIField(scrollRect, "m_HorizontalScrollbarRect", &ScrollRect::m_HorizontalScrollbarRect, state, rectType);
    AddUIField(scrollRect, "m_VerticalScrollbarRect", &ScrollRect::m_VerticalScrollbarRect, state, rectType);
    AddUIField(scrollRect, "m_Corners", &ScrollRect::m_Corners, state, ScriptTypeOf(ScriptArrayClassOf(ScriptClassOf<Vector3>())));
    AddConstructor<ScrollRect, &ScrollRect::Construct>(scrollRect);
    AddMessage<ScrollRect, &ScrollRect::OnEnable>(scrollRect, "OnEnable");
    AddMessage<ScrollRect, &ScrollRect::OnDisable>(scrollRect, "OnDisable");
    AddMessage<ScrollRect, &ScrollRect::OnRectTransformDimensionsChange>(scrollRect, "OnRectTransformDimensionsChange");
    AddMessage<ScrollRect, &ScrollRect::LateUpdate>(scrollRect, "LateUpdate");
    // Listen finds these two methods by the same strings, so a name changed here must also change
    // in the scrollbar setters, OnEnable and OnDisable.
    AddScriptMethod<&ScrollRect::SetHorizontalNormalizedPosition>(scrollRect, "SetHorizontalNormalizedPosition");
    AddScriptMethod<&ScrollRect::SetVerticalNormalizedPosition>(scrollRect, "SetVerticalNormalizedPosition");
    EnsureScriptMethod<&ScrollRect::get_normalizedPosition>(scrollRect, "get_normalizedPosition", 0);
    EnsureScriptMethod<&ScrollRect::set_normalizedPosition>(scrollRect, "set_normalizedPosition", 1);
    EnsureScriptMethod<&ScrollRect::StopMovement>(scrollRect, "StopMovement", 0);
    ImplementInterface<ICanvasElement, ScrollRect>(scrollRect);
    ImplementInterface<ILayoutElement, ScrollRect>(scrollRect);
    ImplementInterface<ILayoutGroup, ScrollRect>(scrollRect);
    ImplementInterface<ILayoutController, ScrollRect>(scrollRect);
    ImplementInterface<IInitializePotentialDragHandler, ScrollRect>(scrollRect);
    ImplementInterface<IBeginDragHandler, ScrollRect>(scrollRect);
    ImplementInterface<IDragHandler, ScrollRect>(scrollRect);
    ImplementInterface<IEndDragHandler, ScrollRect>(scrollRect);
    ImplementInterface<IScrollHandler, ScrollRect>(scrollRect);
}
} // namespace OrvexEngine::UI
