// Renderer transform updates: the per-kind table through which every renderer kind registers
// its transform update with the transform change dispatch, and the per-frame batch update that
// recomputes the transform state (world matrix, previous world matrix, world bounds, transform
// type) of the renderers whose transforms changed, in job batches, before the cameras cull.
// Renderers outside the scene are recomputed on demand (Renderer::EnsureTransformStateCurrent).
// Registration, tracking and the batch update run on the main thread; the kinds' update
// functions run on job threads while the main thread waits, writing only their own renderers'
// transform state and node bounds.
#pragma once

#include "Runtime/Memory/MemoryLabels.h"

#include <cstdint>

class CullingScene;
class Renderer;
struct AABB;
struct TransformAccess;

// What a kind's update function works on: the culling scene's node bounds (written at each
// updated renderer's handle), the update frame it computes and the dispatch system it serves.
struct RendererUpdateData
{
    AABB* nodeBounds = nullptr;
    int32_t frame = -1;
    int32_t system = -1; // -1: every renderer on the transform's game object
};

typedef RendererUpdateData* (*RendererMakeBatchDataFunction)(CullingScene& scene, MemLabelIdentifier label);
typedef RendererUpdateData* (*RendererMakeSingleDataFunction)(CullingScene& scene, Renderer& renderer, MemLabelIdentifier label);
typedef void (*RendererReleaseDataFunction)(RendererUpdateData* data, MemLabelIdentifier label);
// The dispatch's batch callback: data is the RendererUpdateData, then the job index and the
// changed transforms.
typedef void (*RendererTransformUpdateFunction)(void* data, unsigned jobIndex, const TransformAccess* transforms, unsigned count);
typedef void (*RendererPreCullHook)(CullingScene& scene, int32_t frame);

class RendererKindUpdateTable
{
public:
    static constexpr uint32_t kKindCount = 10;

    // Stores the kind's functions. Kinds with the same update, make-batch-data and release-data
    // functions share one dispatch system; otherwise the kind gets a system of its own (all four
    // change kinds). A kind registered again takes the new functions.
    void RegisterKind(uint32_t kind, RendererTransformUpdateFunction update, RendererMakeBatchDataFunction makeBatch,
                      RendererMakeSingleDataFunction makeSingle, RendererReleaseDataFunction release);
    void SetPreCullHook(uint32_t kind, RendererPreCullHook hook);
    void RunPreCullHooks(CullingScene& scene);
    // The batch update: each owning kind's changed transforms through its update function,
    // then the renderers updated last frame and not this one stop moving.
    void ProcessTransformChanges(CullingScene& scene);

    // The renderer's transform watches (and is marked changed in) its kind's system, or not.
    void EnableTracking(Renderer& renderer);
    void DisableTracking(Renderer& renderer);
    // Marks the renderer's transform changed for every renderer system it is watched by.
    void MarkTransformDirty(Renderer& renderer);
    // Recomputes one renderer now when its transform has a pending change or is not watched
    // (force: whatever the pending state).
    void UpdateSingle(Renderer& renderer, bool force);

    // One more frame in which cameras render.
    void AdvanceFrame() { ++m_CurrentFrame; }
    int32_t GetCurrentFrame() const { return m_CurrentFrame; }
    int32_t GetSystem(uint32_t kind) const { return kind < kKindCount ? m_Entries[kind].system : -1; }

private:
    struct Entry
    {
        RendererPreCullHook preCull = nullptr;
        int32_t system = -1;
        RendererMakeBatchDataFunction makeBatch = nullptr;
        RendererMakeSingleDataFunction makeSingle = nullptr;
        RendererReleaseDataFunction release = nullptr;
        RendererTransformUpdateFunction update = nullptr;
        bool owning = false;
    };
    // Registers the systems of kinds that have none with the current dispatch (the dispatch
    // comes and goes with the transform class).
    void BindSystems();

    Entry m_Entries[kKindCount];
    const void* m_Dispatch = nullptr;
    uint32_t m_InterestMask = 0;
    int32_t m_LastProcessedFrame = 0;
    int32_t m_CurrentFrame = 0;
};

RendererKindUpdateTable& GetRendererKindUpdateTable();

// The default data functions: a record {the scene's node bounds, frame -1} in the given label.
RendererUpdateData* MakeDefaultRendererBatchData(CullingScene& scene, MemLabelIdentifier label);
RendererUpdateData* MakeDefaultRendererSingleData(CullingScene& scene, Renderer& renderer, MemLabelIdentifier label);
void ReleaseDefaultRendererData(RendererUpdateData* data, MemLabelIdentifier label);
// The update function the component renderer kinds share: every renderer of the data's system
// on each changed transform's game object takes the world matrix of its render transform.
void UpdateRendererTransforms(void* data, unsigned jobIndex, const TransformAccess* transforms, unsigned count);

// The player loop's render-node state step (before the cameras cull): a new update frame when
// cameras render, then PrepareRendererSceneForCull.
void UpdateRendererSceneTransforms();
// The renderer updater's work within the current update frame: the kinds' pre-cull hooks, the
// batch update on the culling scene, then the light probe proxy volumes, whose boxes follow
// their renderers' new bounds. A camera rendered on its own, outside the frame's step, runs it
// before its cull.
void PrepareRendererSceneForCull();
