/*
 * Computes the world bounds and overlap rects of render items, and gives up their mesh references
 * and slot links. UpdateWorldBounds needs the item's matrix and local bounds set beforehand.
 */
#include "Runtime/UI/CanvasRenderData.h"

#include <algorithm>
#include <cmath>

namespace UI
{
void CanvasBounds::Encapsulate(const CanvasBounds& other)
{
    min = Vector3f(std::min(min.x, other.min.x), std::min(min.y, other.min.y), std::min(min.z, other.min.z));
    max = Vector3f(std::max(max.x, other.max.x), std::max(max.y, other.max.y), std::max(max.z, other.max.z));
}

void CanvasRenderItem::ReleaseMeshData()
{
    if (meshData != nullptr)
        meshData->Release();
    meshData = nullptr;
}

void CanvasRenderItem::UpdateWorldBounds()
{
    worldBounds = CanvasBounds();
    if (!localBounds.IsEmpty())
    {
        for (int corner = 0; corner < 8; ++corner)
        {
            // The bits of corner choose the sides: 5 is binary 101, so max x, min y, max z.
            const Vector3f p((corner & 1) ? localBounds.max.x : localBounds.min.x, (corner & 2) ? localBounds.max.y : localBounds.min.y,
                             (corner & 4) ? localBounds.max.z : localBounds.min.z);
            const Vector3f w = matrix.MultiplyPoint3(p);
            CanvasBounds point;
            point.min = point.max = w;
            worldBounds.Encapsulate(point);
        }
    }
    // Negating two lanes lets one comparison direction test both sides: x spans 0..2 and 1..3
    // overlap as 2 > 1 and 0 > -3. Empty bounds give a rectMin of all +inf, so nothing overlaps
    // them.
    rectMin[0] = worldBounds.min.x;
    rectMin[1] = worldBounds.min.y;
    rectMin[2] = -worldBounds.max.x;
    rectMin[3] = -worldBounds.max.y;
    rectMax[0] = worldBounds.max.x;
    rectMax[1] = worldBounds.max.y;
    rectMax[2] = -worldBounds.min.x;
    rectMax[3] = -worldBounds.min.y;
    flat = std::fabs(worldBounds.min.z) <= 0.001f && std::fabs(worldBounds.max.z) <= 0.001f ? 1 : 0;
}

void CanvasRenderData::DetachAll()
{
    for (CanvasRendererSlot* slot : rendererSlots)
        if (slot != nullptr)
        {
            slot->owner = nullptr;
            slot->itemIndex = -1;
            slot->slotIndex = -1;
        }
    // Items have no destructor that drops the mesh reference, so it must go before the array is
    // cleared.
    for (CanvasRenderItem& item : renderItems)
        item.ReleaseMeshData();
    rendererSlots.clear();
    renderItems.clear();
    vertexCount = 0;
    indexCount = 0;
}
} // namespace UI
