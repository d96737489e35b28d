/*
 * Works out a mask's clip rectangle and passes it to the graphics registered with it. Enabling the
 * mask registers it as a clipper and notifies the graphics below, which then add themselves as
 * targets. Each clipping pass refreshes the chain of masks if it was flagged, intersects their
 * rectangles, hands the result on and culls. Changes of parent, canvas or targets only set flags,
 * so the work waits for the next pass.
 */
#include "UI/Graphics/RectMask2D.h"

#include "ScriptApi/Core/GameObject.h"
#include "UI/Core/ClipperRegistry.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/Graphics/MaskUtility.h"
#include "UI/Graphics/MaskableGraphic.h"

namespace OrvexEngine::UI
{
// The world corners run from bottom left through top left and top right to bottom right, so
// corners 0 and 2 are opposite and give origin and size. Canvas corners (-50, -50) and (50, 50)
// give a rectangle at (-50, -50), 100 wide and 100 high. The script array is made once and reused.
Rect CanvasRectCalculator::GetCanvasRect(RectTransform* t, Canvas* c)
{
    if (Object::CompareObjects(c, nullptr))
        return Rect();
    if (!m_CornerArray)
        m_CornerArray = ScriptArrayNew(ScriptClassOf<Vector3>(), 4);
    t->GetWorldCorners(m_CornerArray.Get());
    ScriptRef<Transform> canvasTransform = c->GetComponent<Transform>();
    for (size_t i = 0; i < 4; ++i)
    {
        m_WorldCorners[i] = m_CornerArray->At<Vector3>(i);
        m_CanvasCorners[i] = canvasTransform->InverseTransformPoint(m_WorldCorners[i]);
    }
    return Rect(m_CanvasCorners[0].x, m_CanvasCorners[0].y, m_CanvasCorners[2].x - m_CanvasCorners[0].x,
                m_CanvasCorners[2].y - m_CanvasCorners[0].y);
}

ScriptRef<RectTransform> RectMask2D::get_rectTransform()
{
    if (!m_RectTransform)
        m_RectTransform = GetComponent<RectTransform>();
    return m_RectTransform;
}

// The search runs upwards from the mask's own object, so the last canvas found is the topmost.
// Masks under the same topmost canvas thus get rectangles in one space, which is what makes them
// comparable.
Rect RectMask2D::get_canvasRect()
{
    Canvas* canvas = nullptr;
    EventSystems::PooledList canvases(EventSystems::ListPool<Canvas>::s_ListPool());
    get_gameObject()->GetComponentsInParent<Canvas>(false, canvases.Get());
    if (canvases.Count() > 0)
        canvas = static_cast<Canvas*>(canvases.At(canvases.Count() - 1));
    return m_RectCalculator.GetCanvasRect(get_rectTransform().Get(), canvas);
}

// Passes on the rectangle first and culls second, so the cull loop works with the values just
// stored.
void RectMask2D::PerformClipping()
{
    if (m_ShouldRecalculateClipRects)
    {
        MaskUtility::CollectRectMasksForClip(this, m_Clippers);
        m_ShouldRecalculateClipRects = false;
    }
    bool validRect = true;
    // Plain pointers for the intersection call; m_Clippers keeps the masks referenced meanwhile.
    std::vector<RectMask2D*> clippers;
    clippers.reserve(m_Clippers.size());
    for (const ScriptRef<RectMask2D>& mask : m_Clippers)
        clippers.push_back(mask.Get());
    const Rect clipRect = Clipping::FindCullAndClipWorldRect(clippers, validRect);
    // An exact comparison of all four parts, so even a tiny movement counts as a change.
    const bool clipRectChanged = clipRect.m_XMin != m_LastClipRectCanvasSpace.m_XMin || clipRect.m_YMin != m_LastClipRectCanvasSpace.m_YMin ||
                                 clipRect.m_Width != m_LastClipRectCanvasSpace.m_Width ||
                                 clipRect.m_Height != m_LastClipRectCanvasSpace.m_Height;
    // The force flag covers a target added while the rectangle stands still; without it that
    // target would not be given the rectangle.
    if (clipRectChanged || m_ForceClip)
    {
        for (int32_t i = 0; i < m_ClipTargets.Count(); ++i)
        {
            ScriptObject* target = m_ClipTargets[i].Get();
            if (const IClippable::Ops* ops = EventSystems::InterfaceOpsFor<IClippable>(target))
                ops->SetClipRect(target, clipRect, validRect);
        }
        m_LastClipRectCanvasSpace = clipRect;
        m_LastValidClipRect = validRect;
    }
    for (int32_t i = 0; i < m_ClipTargets.Count(); ++i)
    {
        ScriptObject* target = m_ClipTargets[i].Get();
        if (ScriptClassIsSubclassOf(target->m_Class, ScriptClassOf<MaskableGraphic>(), false))
        {
            auto* graphic = static_cast<MaskableGraphic*>(target);
            ScriptRef<CanvasRenderer> renderer = graphic->get_canvasRenderer();
            // With neither the graphic nor the rectangle moved, the earlier cull result still
            // holds. A graphic without a renderer, or a target of another class, goes on to the
            // cull call.
            if (!Object::CompareObjects(renderer.Get(), nullptr) && !renderer->get_hasMoved() && !clipRectChanged)
                continue;
        }
        if (const IClippable::Ops* ops = EventSystems::InterfaceOpsFor<IClippable>(target))
            ops->Cull(target, m_LastClipRectCanvasSpace, m_LastValidClipRect);
    }
}

// Adding a target twice keeps one entry, so it is not clipped twice in a pass.
void RectMask2D::AddClippable(ScriptObject* clippable)
{
    if (clippable == nullptr)
        return;
    m_ShouldRecalculateClipRects = true;
    m_ClipTargets.AddUnique(ScriptRef<ScriptObject>(clippable));
    m_ForceClip = true;
}

void RectMask2D::RemoveClippable(ScriptObject* clippable)
{
    if (clippable == nullptr)
        return;
    m_ShouldRecalculateClipRects = true;
    // Sent before the entry goes, because a removed target gets no further calls from this mask
    // and would keep the old rectangle.
    if (const IClippable::Ops* ops = EventSystems::InterfaceOpsFor<IClippable>(clippable))
        ops->SetClipRect(clippable, Rect(), false);
    m_ClipTargets.Remove(ScriptRef<ScriptObject>(clippable));
    m_ForceClip = true;
}

// A disabled mask blocks nothing, so any point passes.
bool RectMask2D::IsRaycastLocationValid(Vector2 sp, Camera* eventCamera)
{
    if (!get_isActiveAndEnabled())
        return true;
    return RectTransformUtility::RectangleContainsScreenPoint(get_rectTransform().Get(), sp, eventCamera);
}

void RectMask2D::OnEnable()
{
    UIBehaviour::OnEnable();
    m_ShouldRecalculateClipRects = true;
    ClipperRegistry::Register(this);
    // Comes last: the graphics below respond by looking for their nearest enabled rect mask and
    // may add themselves to this one during the call.
    MaskUtility::NotifyRectMaskStateChanged(this);
}

void RectMask2D::OnDisable()
{
    UIBehaviour::OnDisable();
    // Emptied before the notification. The graphics below then search again, pass over this
    // disabled mask and join the next enabled one above, if there is one.
    m_ClipTargets.Clear();
    m_Clippers.clear();
    ClipperRegistry::Unregister(this);
    MaskUtility::NotifyRectMaskStateChanged(this);
}

void RegisterRectMask2DClass()
{
    using namespace EventSystems;
    ScriptClass* klass = RegisterUIClass<RectMask2D>("OrvexEngine.UI", "RectMask2D", ScriptClassOf<UIBehaviour>());
    // A cache filled on first use, hence not stored.
    AddUIField(klass, "m_RectTransform", &RectMask2D::m_RectTransform, FieldStorage::kNotSerialized,
               ScriptTypeOf(ScriptClassOf<RectTransform>()));
    // Clipping passes and raycasts reach the mask through these two interfaces.
    ImplementInterface<IClipper, RectMask2D>(klass);
    ImplementInterface<ICanvasRaycastFilter, RectMask2D>(klass);
    AddMessage<RectMask2D, &RectMask2D::OnEnable>(klass, "OnEnable");
    AddMessage<RectMask2D, &RectMask2D::OnDisable>(klass, "OnDisable");
    AddMessage<RectMask2D, &RectMask2D::OnTransformParentChanged>(klass, "OnTransformParentChanged");
    AddMessage<RectMask2D, &RectMask2D::OnCanvasHierarchyChanged>(klass, "OnCanvasHierarchyChanged");
}
} // namespace OrvexEngine::UI
