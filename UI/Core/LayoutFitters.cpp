/*
 * Sizes rects for the two fitters and registers both classes with the script runtime.
 * AspectRatioFitter funnels its setters, OnEnable and dimension changes into UpdateRect, which
 * writes the rect at once. ContentSizeFitter sends the same triggers to SetDirty, which queues a
 * rebuild; the layout pass then calls SetLayoutHorizontal and SetLayoutVertical, and these write
 * the size. Both declare the properties they drive in m_Tracker before writing them, and clear it
 * when disabled.
 */
#include "UI/Core/LayoutFitters.h"

#include "UI/Helpers/SetPropertyUtility.h"
#include "UI/Layout/LayoutRebuilder.h"
#include "UI/Layout/LayoutUtility.h"

namespace OrvexEngine::UI
{
namespace layoutfitters_detail
{
// Which rect-transform properties a fitter drives (the tracker's masks).
constexpr int32_t kDrivenSizeDeltaX = 0x1000;
// The combined mask below contains both size-delta bits: 0x3F06 includes 0x1000 and 0x2000.
constexpr int32_t kDrivenSizeDeltaY = 0x2000;
constexpr int32_t kDrivenAnchorsPositionAndSize = 0x3F06;

// Shared by both fitters. The component is looked up while m_Rect compares equal to null through
// Object::CompareObjects, and the result is kept in the fitter for later calls.
template<class F>
ScriptRef<RectTransform> CachedRect(F& fitter)
{
    if (Object::CompareObjects(fitter.m_Rect.Get(), nullptr))
        fitter.m_Rect = fitter.template GetComponent<RectTransform>();
    return fitter.m_Rect;
}
} // namespace layoutfitters_detail

using namespace layoutfitters_detail;

// ---- AspectRatioFitter ------------------------------------------------------------------------------

void AspectRatioFitter::Construct()
{
    // UpdateRect divides by the ratio in some modes, so a new fitter starts with a usable 1, and
    // None keeps it from touching the rect until a mode is chosen.
    m_AspectMode = AspectMode::None;
    m_AspectRatio = 1.0f;
}

void AspectRatioFitter::set_aspectMode(AspectMode value)
{
    // SetStruct reports whether the value changed; setting an equal value causes no update.
    if (SetPropertyUtility::SetStruct(m_AspectMode, value))
        SetDirty();
}

void AspectRatioFitter::set_aspectRatio(float value)
{
    if (SetPropertyUtility::SetStruct(m_AspectRatio, value))
        SetDirty();
}

ScriptRef<RectTransform> AspectRatioFitter::get_rectTransform() { return CachedRect(*this); }

void AspectRatioFitter::OnEnable()
{
    // The base class goes first, because SetDirty leads to UpdateRect, which does nothing unless
    // IsActive() holds.
    UIBehaviour::OnEnable();
    SetDirty();
}

void AspectRatioFitter::OnDisable()
{
    m_Tracker.Clear();
    // Marks the rect directly, since SetDirty would go to UpdateRect, which resizes and does not
    // queue a rebuild.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

Vector2 AspectRatioFitter::GetParentSize()
{
    ScriptRef<Transform> parent = get_rectTransform()->get_parent();
    // The cast below is valid only for a RectTransform, so a missing parent or one with another
    // transform class yields a zero size.
    if (!parent || !ScriptClassIsSubclassOf(parent->m_Class, ScriptClassOf<RectTransform>(), false))
        return Vector2(0.0f, 0.0f);
    return static_cast<RectTransform*>(parent.Get())->get_rect().get_size();
}

// Solves size = parent * anchorSpan + sizeDelta for the size delta, with axis 0 for x and any
// other value for y. Stretched over a parent 200 wide, a width of 100 needs 100 - 200 * 1 = -100.
// With both anchors at one point the span is 0 and the result is the size itself.
float AspectRatioFitter::GetSizeDeltaToProduceSize(float size, int32_t axis)
{
    ScriptRef<RectTransform> rect = get_rectTransform();
    const float parent = axis == 0 ? GetParentSize().x : GetParentSize().y;
    const float anchorSpan = axis == 0 ? rect->get_anchorMax().x - rect->get_anchorMin().x : rect->get_anchorMax().y - rect->get_anchorMin().y;
    return size - parent * anchorSpan;
}

void AspectRatioFitter::UpdateRect()
{
    if (!IsActive())
        return;
    // Drops what the previous mode drove, so a change to None leaves nothing tracked.
    m_Tracker.Clear();
    ScriptRef<RectTransform> rect = get_rectTransform();
    switch (m_AspectMode)
    {
        case AspectMode::HeightControlsWidth:
            m_Tracker.Add(this, rect.Get(), kDrivenSizeDeltaX);
            // The width comes from the height alone, so running this again after its own size
            // change gives the same width.
            rect->SetSizeWithCurrentAnchors(RectTransform::Horizontal, rect->get_rect().get_height() * m_AspectRatio);
            break;
        case AspectMode::WidthControlsHeight:
            m_Tracker.Add(this, rect.Get(), kDrivenSizeDeltaY);
            rect->SetSizeWithCurrentAnchors(RectTransform::Vertical, rect->get_rect().get_width() / m_AspectRatio);
            break;
        case AspectMode::FitInParent:
        case AspectMode::EnvelopeParent:
        {
            m_Tracker.Add(this, rect.Get(), kDrivenAnchorsPositionAndSize);
            // The anchors must be set before GetSizeDeltaToProduceSize runs, because it reads them
            // back to work out the span.
            rect->set_anchorMin(Vector2(0.0f, 0.0f));
            rect->set_anchorMax(Vector2(1.0f, 1.0f));
            rect->set_anchoredPosition(Vector2(0.0f, 0.0f));
            const Vector2 parentSize = GetParentSize();
            Vector2 sizeDelta(0.0f, 0.0f);
            // True when the parent is wider than the ratio asks for. A parent of 200 by 100 with
            // ratio 1 gives 100 < 200. FitInParent then keeps the height and sets x to 100 - 200 =
            // -100, for a rect of 100 by 100; EnvelopeParent keeps the width and sets y to 200 -
            // 100 = 100, for 200 by 200.
            const bool wide = parentSize.y * m_AspectRatio < parentSize.x;
            if (wide != (m_AspectMode == AspectMode::FitInParent))
                sizeDelta.y = GetSizeDeltaToProduceSize(parentSize.x / m_AspectRatio, 1);
            else
                sizeDelta.x = GetSizeDeltaToProduceSize(parentSize.y * m_AspectRatio, 0);
            rect->set_sizeDelta(sizeDelta);
            break;
        }
        case AspectMode::None: break;
    }
}

// ---- ContentSizeFitter ------------------------------------------------------------------------------

void ContentSizeFitter::set_horizontalFit(FitMode value)
{
    if (SetPropertyUtility::SetStruct(m_HorizontalFit, value))
        SetDirty();
}

void ContentSizeFitter::set_verticalFit(FitMode value)
{
    if (SetPropertyUtility::SetStruct(m_VerticalFit, value))
        SetDirty();
}

ScriptRef<RectTransform> ContentSizeFitter::get_rectTransform() { return CachedRect(*this); }

void ContentSizeFitter::SetDirty()
{
    if (!IsActive())
        return;
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
}

void ContentSizeFitter::OnEnable()
{
    UIBehaviour::OnEnable();
    SetDirty();
}

void ContentSizeFitter::OnDisable()
{
    m_Tracker.Clear();
    // SetDirty would return early once the fitter no longer counts as active, so the rebuild is
    // queued directly.
    LayoutRebuilder::MarkLayoutForRebuild(get_rectTransform().Get());
    UIBehaviour::OnDisable();
}

void ContentSizeFitter::SetLayoutHorizontal()
{
    // Clears the entries of both axes, so this must run before SetLayoutVertical, which only adds
    // its own. In the other order the vertical entry would be lost.
    m_Tracker.Clear();
    HandleSelfFittingAlongAxis(0);
}

// Axis 0 is horizontal and 1 vertical, matching the cast to RectTransform::Axis at the end. An
// unconstrained axis returns before anything is tracked or written, so its size stays free to
// edit.
void ContentSizeFitter::HandleSelfFittingAlongAxis(int32_t axis)
{
    const FitMode fitting = axis == 0 ? m_HorizontalFit : m_VerticalFit;
    if (fitting == FitMode::Unconstrained)
        return;
    ScriptRef<RectTransform> rect = get_rectTransform();
    m_Tracker.Add(this, rect.Get(), axis == 0 ? kDrivenSizeDeltaX : kDrivenSizeDeltaY);
    const float size = fitting == FitMode::MinSize ? LayoutUtility::GetMinSize(rect.Get(), axis) : LayoutUtility::GetPreferredSize(rect.Get(), axis);
    rect->SetSizeWithCurrentAnchors(RectTransform::Axis(axis), size);
}

void RegisterLayoutFitterClasses()
{
    using namespace EventSystems;
    const char* ns = "OrvexEngine.UI";
    const FieldStorage stored = FieldStorage::kSerialized;
    const FieldStorage state = FieldStorage::kNotSerialized;
    // The mode enums have int32_t as their underlying type and are registered as plain int32
    // fields.
    const ScriptType int32 = ScriptTypeOf(ScriptGetCorlibClasses().int32);
    const ScriptType rectType = ScriptTypeOf(ScriptClassOf<RectTransform>());

    ScriptClass* aspect = RegisterUIClass<AspectRatioFitter>(ns, "AspectRatioFitter", ScriptClassOf<UIBehaviour>());
    AddComponentMenu(aspect, "Layout/Aspect Ratio Fitter", 142);
    AddUIField(aspect, "m_AspectMode", &AspectRatioFitter::m_AspectMode, stored, int32);
    AddUIField(aspect, "m_AspectRatio", &AspectRatioFitter::m_AspectRatio, stored);
    // The cached rect is registered as not serialized, because CachedRect can look it up again.
    AddUIField(aspect, "m_Rect", &AspectRatioFitter::m_Rect, state, rectType);
    AddConstructor<AspectRatioFitter, &AspectRatioFitter::Construct>(aspect);
    AddMessage<AspectRatioFitter, &AspectRatioFitter::OnEnable>(aspect, "OnEnable");
    AddMessage<AspectRatioFitter, &AspectRatioFitter::OnDisable>(aspect, "OnDisable");
    // This message is how a size change made elsewhere reaches UpdateRect.
    AddMessage<AspectRatioFitter, &AspectRatioFitter::OnRectTransformDimensionsChange>(aspect, "OnRectTransformDimensionsChange");
    ImplementInterface<ILayoutSelfController, AspectRatioFitter>(aspect);
    ImplementInterface<ILayoutController, AspectRatioFitter>(aspect);

    ScriptClass* content = RegisterUIClass<ContentSizeFitter>(ns, "ContentSizeFitter", ScriptClassOf<UIBehaviour>());
    AddComponentMenu(content, "Layout/Content Size Fitter", 141);
    AddUIField(content, "m_HorizontalFit", &ContentSizeFitter::m_HorizontalFit, stored, int32);
    AddUIField(content, "m_VerticalFit", &ContentSizeFitter::m_VerticalFit, stored, int32);
    AddUIField(content, "m_Rect", &ContentSizeFitter::m_Rect, state, rectType);
    AddMessage<ContentSizeFitter, &ContentSizeFitter::OnEnable>(content, "OnEnable");
    AddMessage<ContentSizeFitter, &ContentSizeFitter::OnDisable>(content, "OnDisable");
    AddMessage<ContentSizeFitter, &ContentSizeFitter::OnRectTransformDimensionsChange>(content, "OnRectTransformDimensionsChange");
    ImplementInterface<ILayoutSelfController, ContentSizeFitter>(content);
    ImplementInterface<ILayoutController, ContentSizeFitter>(content);
}
} // namespace OrvexEngine::UI
