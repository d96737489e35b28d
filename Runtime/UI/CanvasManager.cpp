/*
 * Keeps the ordered list of root canvases and, per canvas, the renderers whose changes still have
 * to reach its render items. CanvasRenderer::MarkDirty queues a renderer through
 * MarkRendererDirty, and SyncDirtyRenderers later empties that queue by calling SyncToRenderItems
 * on each one. Leaving the root list also drops the canvas's queue. AddRootCanvas gives only a
 * rough place; SortRootCanvases applies the full order of CanvasRootOrderLess.
 */
#include "Runtime/UI/CanvasManager.h"

#include "Runtime/Core/ReusedVector.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/UI/Canvas.h"

#include <algorithm>

namespace UI
{
namespace canvasmanager_detail
{
CanvasManager* s_Manager = nullptr;
}

// Valid only between CreateCanvasManager and DestroyCanvasManager, since it dereferences the
// pointer; the pointer form below returns null outside that span.
CanvasManager& GetCanvasManager() { return *canvasmanager_detail::s_Manager; }
CanvasManager* GetCanvasManagerPtr() { return canvasmanager_detail::s_Manager; }

void CreateCanvasManager()
{
    // A second call keeps the existing manager and its lists.
    if (canvasmanager_detail::s_Manager == nullptr)
        canvasmanager_detail::s_Manager = new CanvasManager();
}

void DestroyCanvasManager()
{
    delete canvasmanager_detail::s_Manager;
    canvasmanager_detail::s_Manager = nullptr;
}

void CanvasManager::AddRootCanvas(Canvas& canvas)
{
    if (IsRootCanvas(canvas))
        return;
    auto place = m_RootCanvases.end();
    if (canvas.GetRenderMode() == kRenderModeScreenSpaceOverlay)
    {
        const int16_t order = canvas.GetSortingCanvas().m_SortingOrder;
        // Equal orders keep their order of arrival: with 0, 5, 5, 9 listed, a new overlay of order
        // 5 lands just before the 9.
        place = std::find_if(m_RootCanvases.begin(), m_RootCanvases.end(),
                             [order](const Canvas* listed) { return listed->GetSortingCanvas().m_SortingOrder > order; });
    }
    m_RootCanvases.insert(place, &canvas);
}

void CanvasManager::RemoveRootCanvas(Canvas& canvas)
{
    auto found = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    // A canvas that is not listed keeps its waiting renderers, as the call ends before
    // ForgetCanvas.
    if (found == m_RootCanvases.end())
        return;
    m_RootCanvases.erase(found);
    ForgetCanvas(canvas);
}

void CanvasManager::SortRootCanvases() { std::stable_sort(m_RootCanvases.begin(), m_RootCanvases.end(), &CanvasRootOrderLess); }

int CanvasManager::GetRenderOrder(const Canvas& canvas) const
{
    auto found = std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas);
    return static_cast<int>(found - m_RootCanvases.begin());
}

bool CanvasManager::IsRootCanvas(const Canvas& canvas) const
{
    return std::find(m_RootCanvases.begin(), m_RootCanvases.end(), &canvas) != m_RootCanvases.end();
}

void CanvasManager::MarkRendererDirty(Canvas* canvas, CanvasRenderer& renderer)
{
    if (canvas == nullptr)
        return;
    const GameObject* go = canvas->GetGameObjectPtr();
    if (go == nullptr || !go->IsActive())
        return;
    std::vector<CanvasRenderer*>& renderers = m_DirtyRenderers[canvas];
    // Inserting at the lower bound keeps the list sorted and free of duplicates;
    // RemoveDirtyRenderer relies on that order for its own binary search.
    auto at = std::lower_bound(renderers.begin(), renderers.end(), &renderer);
    if (at == renderers.end() || *at != &renderer)
        renderers.insert(at, &renderer);
}

void CanvasManager::RemoveDirtyRenderer(Canvas* canvas, CanvasRenderer& renderer)
{
    auto found = m_DirtyRenderers.find(canvas);
    if (found == m_DirtyRenderers.end())
        return;
    std::vector<CanvasRenderer*>& renderers = found->second;
    auto at = std::lower_bound(renderers.begin(), renderers.end(), &renderer);
    if (at != renderers.end() && *at == &renderer)
        renderers.erase(at);
}

const std::vector<CanvasRenderer*>* CanvasManager::FindDirtyRenderers(Canvas& canvas) const
{
    auto found = m_DirtyRenderers.find(&canvas);
    return found != m_DirtyRenderers.end() && !found->second.empty() ? &found->second : nullptr;
}

void CanvasManager::SyncDirtyRenderers(Canvas& canvas)
{
    auto found = m_DirtyRenderers.find(&canvas);
    if (found == m_DirtyRenderers.end() || found->second.empty())
        return;
    // Taken out first: a renderer's sync may mark renderers of the canvas for the next one.
    // The canvas's list stays, empty, with its room.
    ReusedVector<std::vector<CanvasRenderer*>> renderers;
    renderers.Items().swap(found->second);
    for (CanvasRenderer* renderer : renderers)
        renderer->SyncToRenderItems();
}

bool CanvasRootOrderLess(const Canvas* a, const Canvas* b)
{
    const CanvasRenderMode ma = a->GetRenderMode(), mb = b->GetRenderMode();
    if (ma != mb)
        return ma < mb;
    // Farther planes come first: distance 100 goes before 10. Equal distances fall through to the
    // instance ID.
    if (ma == kRenderModeScreenSpaceCamera && a->m_PlaneDistance != b->m_PlaneDistance)
        return a->m_PlaneDistance > b->m_PlaneDistance;
    if (ma == kRenderModeScreenSpaceOverlay)
    {
        const int16_t sa = a->GetSortingCanvas().m_SortingOrder, sb = b->GetSortingCanvas().m_SortingOrder;
        if (sa != sb)
            return sa < sb;
    }
    return a->GetInstanceID() < b->GetInstanceID();
}

bool CanvasChildOrderLess(const Canvas* a, const Canvas* b)
{
    if (a->GetRenderMode() != kRenderModeScreenSpaceOverlay && a->GetSortingLayerValue() != b->GetSortingLayerValue())
        return a->GetSortingLayerValue() < b->GetSortingLayerValue();
    const int16_t sa = a->GetSortingCanvas().m_SortingOrder, sb = b->GetSortingCanvas().m_SortingOrder;
    if (sa != sb)
        return sa < sb;
    // A nested order of -1 sorts last: -1 against 3 gives false, 3 against -1 gives true, and two
    // of -1 count as equal, which keeps the ordering strict.
    if (a->GetNestedOrder() == -1)
        return false;
    return a->GetNestedOrder() < b->GetNestedOrder() || b->GetNestedOrder() == -1;
}
} // namespace UI
