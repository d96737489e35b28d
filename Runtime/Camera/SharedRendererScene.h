// The reference-counted snapshot of what a camera's render loop needs after culling: the render
// node queue of its visible renderers and a second queue beside it, held by the cull results and
// by every render loop context that uses them, so render jobs can read it after the main thread
// moved on. Made on the main thread; read by render jobs; freed with its last reference.
//
// Done here: the two queues, a copy of the cull's visible lights, the per-node forward light
// lists (scheduled over that copy at creation, their fence completed by the forward loop before
// it reads them), the sorting-group snapshot and each node's reflection-probe blend. The
// reflection probes, the light probe proxy volumes and the lighting environment are copied at
// creation, after the light lists are started, and the scene holds one reference on the
// lightmap settings' shared data.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/ReflectionProbeBlending.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Renderers/SortingGroupSortData.h"
#include "Runtime/Shadows/ForwardLightLists.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstddef>

class SharedLightmapSettingsData;

class SharedRendererScene : public ThreadSharedObject
{
public:
    // Reference count 1; the first queue filled from the visible renderers (lodFades may be null)
    // with room for the projectors' nodes the camera's render appends next; the visible lights
    // copied (none when null) and the light lists of the queue's nodes started over the copy on
    // the rendering path's rules; then the snapshots and the sorting groups' sort data as the
    // manager last rebuilt it.
    static SharedRendererScene* Create(BaseRenderer* const* visible, const float* lodFades, size_t count, const ActiveLights* lights = nullptr,
                                       int32_t renderingPath = 0);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    RenderNodeQueue& GetRenderNodeQueue() { return m_Queue; }
    const RenderNodeQueue& GetRenderNodeQueue() const { return m_Queue; }
    RenderNodeQueue& GetSecondRenderNodeQueue() { return m_SecondQueue; }
    // Indexed by group number: the outermost groups' entries stand in for their members' nodes.
    const dynamic_array<SortingGroupSortData>& GetSortingGroups() const { return m_SortingGroups; }

    // The cull's visible lights as they were when the scene was made, with their counts and
    // flags; the light lists index them.
    const ActiveLights& GetLights() const { return m_Lights; }
    // The first queue's nodes' light lists, indexed by node, started at creation; nodes queued
    // after it (the projectors') have none. Complete the fence before reading.
    ForwardLightLists& GetForwardLightLists() { return m_LightLists; }
    // Each node's reflection-probe record over the probe manager's current data (on jobs; the
    // default record only without a manager). Made once the first queue holds every node it
    // will; indexed by node, empty before and when the scene has no probe (every node then
    // reads the default record).
    void BlendReflectionProbes();
    const dynamic_array<ReflectionProbeBlendData>& GetReflectionProbeBlends() const { return m_ReflectionProbeBlends; }
    // A node's record; a node without one (queued after the blend, or before it ran) reflects the
    // scene's default probe, as a node whose probe usage is off does.
    const ReflectionProbeBlendData& GetReflectionProbeBlend(size_t node) const
    {
        return node < m_ReflectionProbeBlends.size() ? m_ReflectionProbeBlends[node] : m_DefaultProbeBlend;
    }
    // The reflection probes as the probe manager held them when the scene was made (its bounds,
    // records and default blend data): the blends read these, so a probe that leaves or a
    // rebuild of the manager's data before the render jobs run changes nothing they see.
    const dynamic_array<AABB>& GetProbeBounds() const { return m_ProbeBounds; }
    const dynamic_array<ReflectionProbeData>& GetProbeData() const { return m_ProbeData; }
    const ReflectionProbeBlendData& GetDefaultProbeBlendData() const { return m_DefaultProbeBlend; }
    // The light probe proxy volumes' records when the scene was made (empty without a manager),
    // indexed as the nodes' proxy volume indices.
    const dynamic_array<LightProbeProxyVolumeRenderData>& GetProxyVolumes() const { return m_ProxyVolumes; }
    // The ambient probe, indirect scale and light probes as they were when the scene was made.
    const LightingEnvironment& GetLightingEnvironment() const { return m_LightingEnvironment; }
    // The lightmap settings' shared data the scene keeps alive (null without lightmap settings).
    const SharedLightmapSettingsData* GetLightmapData() const { return m_LightmapData; }

private:
    SharedRendererScene()
        : m_Queue(kMemTempJobAlloc), m_SecondQueue(kMemTempJobAlloc), m_SortingGroups(kMemTempJobAlloc), m_ReflectionProbeBlends(kMemTempJobAlloc),
          m_ProbeBounds(kMemTempJobAlloc), m_ProbeData(kMemTempJobAlloc), m_ProxyVolumes(kMemTempJobAlloc)
    {
    }
    // Waits for the light-list jobs that still write into the scene, then lets the lightmap data
    // go, before anything else goes.
    ~SharedRendererScene() override;
    friend class ThreadSharedObject;
    // Records, counts and flags, with a reference of the scene's own on each light's data.
    void CopyLights(const ActiveLights& lights);

    RenderNodeQueue m_Queue;
    RenderNodeQueue m_SecondQueue;
    // A copy, so render jobs never read the manager while the main thread rebuilds it.
    dynamic_array<SortingGroupSortData> m_SortingGroups;
    // The light lists' jobs read these, not the cull results', so the results may go first.
    ActiveLights m_Lights;
    // Declared after the queues and the lights: destroyed first, so its jobs complete before
    // the nodes and the lights they read go.
    ForwardLightLists m_LightLists;
    dynamic_array<ReflectionProbeBlendData> m_ReflectionProbeBlends;
    dynamic_array<AABB> m_ProbeBounds;
    dynamic_array<ReflectionProbeData> m_ProbeData;
    ReflectionProbeBlendData m_DefaultProbeBlend{};
    dynamic_array<LightProbeProxyVolumeRenderData> m_ProxyVolumes;
    LightingEnvironment m_LightingEnvironment;
    SharedLightmapSettingsData* m_LightmapData = nullptr;
};
