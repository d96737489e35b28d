// Node preparation shared by the renderers that draw a range of one dynamic-buffer chunk (line
// and trail renderers; the draw callbacks are in LineRendererDrawCallbacks.h): the node fill and
// the main-thread and job loops of their render-node kind.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Meshes/Renderers/LineRendererDrawCallbacks.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Material.h"

#include <new>

// Fills the renderer's node (these renderers take no LOD cross-fade) and hands it the chunk range.
inline int32_t FillDynamicGeometryNode(BaseRenderer& renderer, RenderNode* nodes, const VisibleRendererRecord& record, const DynamicGeometryNodeData& geometry)
{
    VisibleRendererRecord noFade = record;
    noFade.lodFade = 0.0f;
    const int32_t index = renderer.FillRenderNode(nodes, noFade);
    RenderNode& node = nodes[index];
    node.customData = new (record.queue->AllocateRenderNodeData(sizeof(DynamicGeometryNodeData))) DynamicGeometryNodeData(geometry);
    node.drawCallback = &DrawDynamicGeometryNode;
    node.batchDrawCallback = &DrawDynamicGeometryNodeBatch;
    node.drawFlags = kRenderNodeMayBatch;
    return index;
}

// Whether a job can take the renderer's materials (they are only looked up there); the
// references the test took are given back.
inline bool DynamicGeometryMaterialsReadyOnJob(const BaseRenderer& renderer, RenderNodeQueue& queue)
{
    RenderNode scratch;
    const bool ready = renderer.FillRenderNodeMaterialsJobSafe(scratch, queue);
    for (int32_t i = 0; ready && scratch.materials != nullptr && i < scratch.materialCount; ++i)
        if (scratch.materials[i].shared != nullptr)
            scratch.materials[i].shared->Release(kMemMaterial);
    return ready;
}

// From the context's position on, while the entries are renderers of `type` (class R): fills
// each one's node with `fill` (R&, const VisibleRendererRecord&) -> node index or -1. On a job
// (onJob) a renderer without geometry (`hasGeometry` (const R&) -> bool) is skipped and one whose
// materials are not ready there is left to the main thread.
template<class R, class HasGeometry, class Fill>
void PrepareDynamicGeometryNodes(RenderNodePrepareContext& context, RendererType type, bool onJob, HasGeometry hasGeometry, Fill fill)
{
    for (; context.position < context.end; ++context.position)
    {
        const RenderNodePrepareEntry& entry = context.entries[context.position];
        if (entry.renderer == nullptr || entry.renderer->GetRendererType() != type)
            return;
        R& renderer = static_cast<R&>(*static_cast<Renderer*>(entry.renderer));
        if (onJob)
        {
            if (!hasGeometry(static_cast<const R&>(renderer)))
                continue;
            if (!DynamicGeometryMaterialsReadyOnJob(renderer, *context.queue))
            {
                if (context.deferred != nullptr)
                    context.deferred->push_back(context.position);
                continue;
            }
        }
        VisibleRendererRecord record;
        record.renderer = entry.renderer;
        record.nodeIndex = static_cast<uint32_t>(context.fillCount);
        record.queue = context.queue;
        if (fill(renderer, record) >= 0)
            ++context.fillCount;
    }
}
