// The render nodes of one camera's frame: one RenderNode per visible renderer, and the per-node
// data pages the fills take their material slots and renderer-kind data from. A preparation
// splits the visible renderers into up to 16 even ranges of at least 128, each with its own
// page buffer and one job of its own: each renderer kind's worker prepare fills the nodes it
// can (reading renderer and asset state only) and hands the rest back; the ranges are then
// compacted and, on the main thread, the handed-back entries are filled by the kinds'
// main-thread prepare (or the renderer's AddAsRenderNode). The scene's lighting (ambient
// probe, realtime probe scale, light probes) is captured once per preparation, before the
// ranges start, and every fill reads it. Destroying (or cleaning up) the queue runs each node's
// clean-up callback, then drops the node's references on its property sheet and materials.
// Prepared from the main thread; read-only for the render jobs afterwards.
//
// Projector nodes follow the renderers' (Runtime/Lighting/Projector.h). Not done here: LOD fades from the
// LOD groups' data (the caller passes the fades).
#pragma once

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/GroupAllocation.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstddef>
#include <cstdint>

class LightProbes;
struct RenderNodePreparation;

// One visible renderer handed to the preparation (the per-kind prepare functions below).
struct RenderNodePrepareEntry
{
    BaseRenderer* renderer = nullptr;
    uint32_t lodWord = 0; // bit 29: culled by its LOD group; low 28 bits: index into the group's data
    uint8_t lodMask = 0;
    float lodFade = 0.0f;
};

class RenderNodeQueue
{
public:
    explicit RenderNodeQueue(MemLabelIdentifier label);
    ~RenderNodeQueue();
    RenderNodeQueue(const RenderNodeQueue&) = delete;
    RenderNodeQueue& operator=(const RenderNodeQueue&) = delete;

    // Prepares one node per visible renderer (lodFades may be null: no fade), appended to the
    // nodes already queued. Renderers that queue nothing leave no gap. The nodes the jobs made
    // come first; their order across ranges is not kept. The entries are made by the job
    // ranges themselves, each its own part, in an array the queue keeps for the next call.
    // With a dependency the range jobs start once its work is done (the call still returns
    // with the nodes made). With kPrepareForProjectorNodes the node array is sized once for the
    // renderers and the camera manager's projectors, whose nodes the camera's render appends
    // next (AddProjectorRenderNodes), so they never move the renderers' nodes.
    void PrepareRenderNodes(BaseRenderer* const* renderers, const float* lodFades, size_t count, uint32_t flags,
                            const JobFence& dependsOn = JobFence());
    void PrepareRenderNodes(const RenderNodePrepareEntry* entries, size_t count, const JobFence& dependsOn = JobFence());
    // The same without room for projector nodes (shadow casters, tools).
    void AddVisibleRenderers(BaseRenderer* const* renderers, const float* lodFades, size_t count, const JobFence& dependsOn = JobFence())
    {
        PrepareRenderNodes(renderers, lodFades, count, 0, dependsOn);
    }
    // How many of the last preparation's nodes the worker jobs made.
    size_t GetJobNodeCount() const { return m_JobNodeCount; }
    // The nodes the projectors added after the renderers' at the last AddProjectorRenderNodes
    // (Runtime/Lighting/Projector.h); 0 after a preparation or Cleanup.
    size_t GetProjectorNodeCount() const { return m_ProjectorNodeCount; }
    void SetProjectorNodeCount(size_t count) { m_ProjectorNodeCount = count; }
    // The lighting every node of the last preparation was filled with, captured once when it
    // started (main thread): the render settings' ambient probe, the lightmap settings' realtime
    // probe scale and the light probes when they hold any probe.
    const LightingEnvironment& GetSharedLighting() const { return m_SharedLighting; }
    // The light probes the nodes sample (null when the scene has none).
    const LightProbes* GetLightProbes() const { return m_SharedLighting.probes; }

    // Per-node memory for the frame: the size rounded up to 8 bytes, from the current page, or
    // from a new page of max(size, 32768) bytes when it lacks room. Freed with the queue only.
    // Inside a preparation job the range's own page buffer serves (any thread).
    void* AllocateRenderNodeData(size_t size);
    const PageBuffer& GetPageBuffer() const { return m_Pages; }

    // Runs the clean-up callbacks, drops every reference and page and frees the node array.
    void Cleanup();

    // A command buffer's replay takes every slot it may fill in one step, before any is filled:
    // count empty nodes (no callbacks, payload or references) at the end; the first one's index.
    // The node array may move, so node pointers taken before do not survive it.
    uint32_t ReserveNodes(uint32_t count);
    // Empties a reserved node again after a fill that gave up (and so holds nothing).
    void ClearReservedNode(uint32_t index) { m_Nodes[index] = RenderNode{}; }
    // Drops the last node, reserved and left empty (a projector that found nothing to draw on).
    void RemoveLastEmptyNode()
    {
        if (!m_Nodes.empty())
            m_Nodes.pop_back();
    }

    // Jobs that read the node array (the forward light lists): completed before anything may
    // move or free it (preparing more nodes, ReserveNodes, Cleanup, the destructor).
    void SetPendingReaders(const JobFence& fence) { m_PendingReaders = fence; }

    size_t GetNodeCount() const { return m_Nodes.size(); }
    // The nodes the array holds before it must move.
    size_t GetNodeCapacity() const { return m_Nodes.capacity(); }
    RenderNode& GetNode(size_t index) { return m_Nodes[index]; }
    const RenderNode& GetNode(size_t index) const { return m_Nodes[index]; }
    const RenderNode* GetNodes() const { return m_Nodes.data(); }

private:
    void ReleaseNode(uint32_t index);
    // With renderers, entries is room for count entries that the ranges make from them.
    void Prepare(const RenderNodePrepareEntry* entries, BaseRenderer* const* renderers, const float* lodFades, size_t count, uint32_t flags,
                 const JobFence& dependsOn);
    // Sizes the node array, lays out the ranges, captures the lighting and schedules the range
    // jobs (runs them here without workers); the finish waits for them, fills the handed-back
    // entries on this thread and destroys the kinds' contexts.
    void ScheduleRenderNodePreparation(RenderNodePreparation& prep, const RenderNodePrepareEntry* entries, BaseRenderer* const* renderers,
                                       const float* lodFades, size_t count, uint32_t flags, const JobFence& dependsOn);
    void FinishRenderNodePreparation(RenderNodePreparation& prep);

    friend struct RenderNodePreparation;

    dynamic_array<RenderNode, 64> m_Nodes; // on a cache line
    dynamic_array<RenderNodePrepareEntry> m_Entries; // AddVisibleRenderers' entries, kept for the next
    PageAllocator m_PageAllocator;
    PageBuffer m_Pages;
    size_t m_JobNodeCount = 0;
    size_t m_ProjectorNodeCount = 0;
    LightingEnvironment m_SharedLighting;
    JobFence m_PendingReaders;
};

// Flags of a preparation.
enum RenderNodePreparationFlags : uint32_t
{
    kPrepareForProjectorNodes = 1u << 0,
};

// ---- Per-kind node preparation
// A prepare function gets a run of visible entries: it fills nodes from the position on, stops
// at the first entry of another kind and leaves the position there. Main-thread functions may
// upload and build; worker functions (job threads) only read renderer and asset state and hand
// the entries that need more to the main thread (HandRendererToMainThread).
struct RenderNodePrepareContext
{
    const RenderNodePrepareEntry* entries = nullptr;
    size_t position = 0;
    size_t end = 0;
    RenderNode* nodes = nullptr; // room for every entry of the preparation
    size_t fillCount = 0;        // the next node to fill
    RenderNodeQueue* queue = nullptr; // the per-node data pages
    uint32_t cullFlags = 0;           // bit 1: probe data wanted
    dynamic_array<size_t>* deferred = nullptr; // entry positions the main thread must fill (null on it)
    void* kindContext = nullptr;               // the kind's context for this preparation
    const LightingEnvironment* lighting = nullptr; // the preparation's shared lighting
};

typedef void (*RenderNodePrepareFunction)(RenderNodePrepareContext& context);
typedef void* (*RenderNodeCreateContextFunction)();
typedef void (*RenderNodeDestroyContextFunction)(void* context);

// Indexed by the renderer kind (the flag word's low 6 bits, 16 entries); all optional. A kind
// without prepare functions is filled on the main thread through AddAsRenderNode.
struct RenderNodeKindCallbacks
{
    RenderNodePrepareFunction mainThread = nullptr;
    RenderNodePrepareFunction worker = nullptr;
    RenderNodeCreateContextFunction createContext = nullptr;
    RenderNodeDestroyContextFunction destroyContext = nullptr;
};
constexpr uint32_t kRenderNodeKindCount = 16;
void RegisterRenderNodeKindCallbacks(uint32_t kind, RenderNodePrepareFunction mainThread, RenderNodePrepareFunction worker,
                                     RenderNodeCreateContextFunction createContext = nullptr, RenderNodeDestroyContextFunction destroyContext = nullptr);
const RenderNodeKindCallbacks& GetRenderNodeKindCallbacks(uint32_t kind);
// A worker prepare's current entry goes to the main thread.
void HandRendererToMainThread(RenderNodePrepareContext& context);
// Main thread: the current entry's node through its renderer's AddAsRenderNode (the fill of
// kinds without prepare functions).
void FillRenderNodeOnMainThread(RenderNodePrepareContext& context);
