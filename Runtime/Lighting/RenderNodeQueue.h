// The render nodes of one camera's frame: one RenderNode per visible renderer, filled on the
// main thread through each renderer's AddAsRenderNode, and the per-node data pages the fills take
// their material slots and renderer-kind data from. Destroying (or clearing) the queue runs each
// node's clean-up callback, then drops the node's references on its property sheet and
// materials. Filled on the main thread; read-only for the render jobs afterwards.
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/GroupAllocation.h"

#include <cstddef>
#include <cstdint>

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelIdentifier label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // One AddAsRenderNode per visible renderer, in order; lodFades may be null (no fade).
    // Renderers that queue nothing leave no gap. Appends to the nodes already queued.
    void AddVisibleRenderers(BaseRenderer* const* renderers, const float* lodFades, size_t count);

    // Per-node memory for the frame: the size rounded up to 8 bytes, from the current page, or
    // from a new page of max(size, 32768) bytes when it lacks room. Freed with the queue only.
    void* AllocateRenderNodeData(size_t size);
    const PageBuffer& GetPageBuffer() const { return m_Pages; }

    // Runs the clean-up callbacks and drops every reference and page.
    void Clear();

    size_t GetNodeCount() const { return m_Nodes.size(); }
    RenderNode& GetNode(size_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(size_t index) const { return m_Nodes[index]; }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }

private:
    void ReleaseNode(uint32_t index);

    dynamic_array<RenderNode> m_Nodes;
    PageAllocator m_PageAllocator;
    PageBuffer m_Pages;
};

// ---- Per-type node preparation
// The queue builder hands each renderer type its run of visible entries (in type order) in one
// call: the callback fills nodes from the position on, stops at the first entry of another type
// and leaves the position there. Main-thread callbacks may upload and build; job callbacks hand
// entries that need that to the main thread through the deferred list instead.
struct RenderNodePrepareEntry
{
    BaseRenderer* renderer = nullptr;
    uint32_t lodWord = 0; // bit 29: culled by its LOD group; low 28 bits: index into the group's data
    uint8_t lodMask = 0;
};

struct RenderNodePrepareContext
{
    const RenderNodePrepareEntry* entries = nullptr;
    size_t position = 0;
    size_t end = 0;
    RenderNode* nodes = nullptr; // room for every entry of the run
    size_t fillCount = 0;
    RenderNodeQueue* queue = nullptr; // the per-node data pages
    uint32_t cullFlags = 0;           // bit 1: probe data wanted
    dynamic_array<size_t>* deferred = nullptr; // entry positions the main thread must fill
};

typedef void (*RenderNodePrepareFunction)(RenderNodePrepareContext& context);
struct RenderNodePrepareCallbacks
{
    RenderNodePrepareFunction mainThread = nullptr;
    RenderNodePrepareFunction job = nullptr;
};
void SetRenderNodePrepareCallbacks(uint32_t rendererType, const RenderNodePrepareCallbacks& callbacks);
const RenderNodePrepareCallbacks& GetRenderNodePrepareCallbacks(uint32_t rendererType);
