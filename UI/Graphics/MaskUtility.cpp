/*
 * Answers the hierarchy questions that masking depends on: how deep a transform sits in stencil
 * masks, which rect mask clips it, and who must be told when a mask changes. The searches go
 * through the parents, and a canvas that overrides sorting is a border for them, since masks above
 * it don't reach what is below. Stencil depth respects that border through the transform
 * FindSortRootCanvas returns, which callers pass on to GetStencilDepth. The rect mask searches
 * test the canvases themselves. Temporary component lists are borrowed from pools.
 */
#include "UI/Graphics/MaskUtility.h"

#include "ScriptApi/Core/GameObject.h"
#include "UI/EventSystem/ObjectPool.h"
#include "UI/EventSystem/UIClassRegistration.h"
#include "UI/Graphics/Mask.h"
#include "UI/Graphics/RectMask2D.h"

namespace OrvexEngine::UI
{
namespace maskutility_detail
{
template<class I, class Call>
void NotifyBelow(Component* mask, Call call)
{
    EventSystems::PooledList components(EventSystems::ListPool<Component>::s_ListPool());
    mask->GetComponentsInChildren<Component>(false, components.Get());
    ScriptRef<GameObject> own = mask->get_gameObject();
    for (size_t i = 0; i < components.Count(); ++i)
    {
        auto* component = static_cast<Component*>(components.At(i));
        // The mask's own object is left out, so its graphic isn't notified here. Mask marks that
        // graphic dirty itself when it is enabled or disabled.
        if (Object::CompareObjects(component, nullptr) || component->get_gameObject().Get() == own.Get())
            continue;
        // Components that don't implement the interface yield no ops and are passed over.
        if (const typename I::Ops* ops = EventSystems::InterfaceOpsFor<I>(component))
            call(ops, component);
    }
}
} // namespace maskutility_detail

using namespace maskutility_detail;

void MaskUtility::NotifyStencilStateChanged(Component* mask)
{
    NotifyBelow<IMaskable>(mask, [](const IMaskable::Ops* ops, Component* c) { ops->RecalculateMasking(c); });
}

void MaskUtility::NotifyRectMaskStateChanged(Component* mask)
{
    NotifyBelow<IClippable>(mask, [](const IClippable::Ops* ops, Component* c) { ops->RecalculateClipping(c); });
}

ScriptRef<Transform> MaskUtility::FindSortRootCanvas(Transform* start)
{
    EventSystems::PooledList canvases(EventSystems::ListPool<Canvas>::s_ListPool());
    start->GetComponentsInParent<Canvas>(false, canvases.Get());
    // Ends as the first canvas in the list that overrides sorting, or as the last in the list when
    // none does. Without any canvas the result is null, and GetStencilDepth then climbs to the top
    // of the hierarchy.
    Canvas* canvas = nullptr;
    for (size_t i = 0; i < canvases.Count(); ++i)
    {
        canvas = static_cast<Canvas*>(canvases.At(i));
        if (canvas->get_overrideSorting())
            break;
    }
    return canvas != nullptr ? canvas->get_transform() : ScriptRef<Transform>();
}

int32_t MaskUtility::GetStencilDepth(Transform* transform, Transform* stopAfter)
{
    int32_t depth = 0;
    if (Object::CompareObjects(transform, stopAfter))
        return depth;
    // Counting starts at the parent, so a mask's own component doesn't add to its depth. With mask
    // A above mask B above an image, A gets 0, B gets 1 and the image 2.
    ScriptRef<Transform> t = transform->get_parent();
    EventSystems::PooledList components(EventSystems::ListPool<Mask>::s_ListPool());
    while (!Object::CompareObjects(t.Get(), nullptr))
    {
        t->GetComponents<Mask>(components.Get());
        for (size_t i = 0; i < components.Count(); ++i)
        {
            auto* mask = static_cast<Mask*>(components.At(i));
            // A mask whose graphic is inactive writes no stencil bit, so it must not count. The
            // break below limits each transform to one level, however many masks it carries.
            if (!Object::CompareObjects(mask, nullptr) && mask->MaskEnabled() && mask->get_graphic()->IsActive())
            {
                ++depth;
                break;
            }
        }
        // Tested after the masks of this transform were counted, so a mask on the stopping canvas
        // itself is included.
        if (Object::CompareObjects(t.Get(), stopAfter))
            break;
        t = t->get_parent();
    }
    return depth;
}

bool MaskUtility::IsDescendantOrSelf(Transform* father, Transform* child)
{
    // Has to come before the comparison, or two null arguments would count as the same transform.
    if (Object::CompareObjects(father, nullptr) || Object::CompareObjects(child, nullptr))
        return false;
    if (Object::CompareObjects(father, child))
        return true;
    for (ScriptRef<Transform> t = child->get_parent(); !Object::CompareObjects(t.Get(), nullptr); t = t->get_parent())
        if (Object::CompareObjects(t.Get(), father))
            return true;
    return false;
}

ScriptRef<RectMask2D> MaskUtility::FindClippingRectMask(ScriptObject* clippable, RectTransform* clippableRect)
{
    // A graphic on an object without a rect transform has no rectangle a mask could clip.
    if (clippable == nullptr || Object::CompareObjects(clippableRect, nullptr))
        return nullptr;
    EventSystems::PooledList masks(EventSystems::ListPool<RectMask2D>::s_ListPool());
    clippableRect->GetComponentsInParent<RectMask2D>(false, masks.Get());
    // The clippable has to be a component, as the cast is unchecked. Its own object is excluded
    // below, so a rect mask doesn't clip the graphic it sits beside.
    ScriptRef<GameObject> own = static_cast<Component*>(clippable)->get_gameObject();
    RectMask2D* found = nullptr;
    for (size_t i = 0; i < masks.Count() && found == nullptr; ++i)
    {
        auto* mask = static_cast<RectMask2D*>(masks.At(i));
        if (mask != nullptr && mask->get_gameObject().Get() != own.Get() && mask->get_isActiveAndEnabled())
            found = mask;
    }
    if (found == nullptr)
        return nullptr;
    EventSystems::PooledList canvases(EventSystems::ListPool<Canvas>::s_ListPool());
    clippableRect->GetComponentsInParent<Canvas>(false, canvases.Get());
    ScriptRef<Transform> maskTransform = found->get_transform();
    for (size_t i = canvases.Count(); i-- > 0;)
    {
        auto* canvas = static_cast<Canvas*>(canvases.At(i));
        // Such a canvas isn't the mask's object or one of its parents, so it lies between the mask
        // and the clippable and cuts the clipping off. Masks further up lie above the same canvas,
        // so there is no need to try them. A canvas on the mask's own object doesn't cut it off.
        if (!IsDescendantOrSelf(canvas->get_transform().Get(), maskTransform.Get()) && canvas->get_overrideSorting())
            return nullptr;
    }
    return ScriptRef<RectMask2D>(found);
}

void MaskUtility::CollectRectMasksForClip(RectMask2D* clipper, std::vector<ScriptRef<RectMask2D>>& masks)
{
    // Cleared first, so the caller's list holds no masks of an earlier call even when nothing is
    // found.
    masks.clear();
    EventSystems::PooledList rectMasks(EventSystems::ListPool<RectMask2D>::s_ListPool());
    clipper->get_transform()->GetComponentsInParent<RectMask2D>(false, rectMasks.Get());
    if (rectMasks.Count() == 0)
        return;
    EventSystems::PooledList canvases(EventSystems::ListPool<Canvas>::s_ListPool());
    clipper->get_transform()->GetComponentsInParent<Canvas>(false, canvases.Get());
    // Walks the list from its end down to index 0; the decrement inside the test keeps the
    // unsigned index from wrapping and skips an empty list. The search starts at the clipper's own
    // transform, so its own mask can be among the results.
    for (size_t i = rectMasks.Count(); i-- > 0;)
    {
        auto* mask = static_cast<RectMask2D*>(rectMasks.At(i));
        if (mask == nullptr || !mask->IsActive())
            continue;
        bool shouldAdd = true;
        ScriptRef<Transform> maskTransform = mask->get_transform();
        for (size_t j = canvases.Count(); j-- > 0;)
        {
            auto* canvas = static_cast<Canvas*>(canvases.At(j));
            // The same rule as in FindClippingRectMask, applied to each mask in turn: one beyond
            // an overriding canvas is dropped, while those on the clipper's side of it stay.
            if (!IsDescendantOrSelf(canvas->get_transform().Get(), maskTransform.Get()) && canvas->get_overrideSorting())
            {
                shouldAdd = false;
                break;
            }
        }
        if (shouldAdd)
            masks.push_back(ScriptRef<RectMask2D>(mask));
    }
}

void RegisterMaskingInterfaces()
{
    // These are the interfaces NotifyBelow searches for: IClippable when a rect mask changes,
    // IMaskable when a stencil mask does.
    EventSystems::RegisterInterfaceClass<IClippable>("OrvexEngine.UI", "IClippable");
    EventSystems::RegisterInterfaceClass<IMaskable>("OrvexEngine.UI", "IMaskable");
}
} // namespace OrvexEngine::UI
