// The forward render jobs' per-object probe values and their callback nodes. Reflection probes:
// each node's blend record (the shared renderer scene's) becomes the two probe slots' cubemaps,
// decode vectors, boxes and positions on the device's built-ins; proxy volumes: the record of
// the node's volume. Both are set only when they differ from the previous object's, so that
// batches of one probe set stay together. Callback nodes (projectors) are drawn at their render
// queue among the list's objects. Built on the main thread before the jobs; read by them.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Lighting/LightProbeProxyVolume.h"
#include "Runtime/Lighting/ReflectionProbeBlending.h"

#include <cstdint>

class BatchRenderer;
class GfxDevice;
class RenderNodeQueue;
struct BatchRunContext;
struct ForwardProbeVolumes;

// Slot 0 and slot 1 of the record: "orvex_SpecCube0/1" (cube), "_HDR", "_BoxMax" (centre +
// extents, 1), "_BoxMin" (centre - extents; the blend factor for slot 0, 1 for slot 1) and
// "_ProbePosition" (position, box projection).
void SetReflectionProbeShaderParams(GfxDevice& device, const ReflectionProbeBlendData& blend);

// What the last object set, to tell a change (starts from the all-zero record and no volume).
// Every loop that draws objects with their probes goes through UpdateReflection and UpdateVolume.
class ForwardProbeTracker
{
public:
    // The object's record, or its volume (0xFFFF: none), when it differs from the one set last:
    // the pending draws go out first, then the values go to the device's built-ins. True when
    // they changed: a program takes built-ins when its pass is applied, so the caller applies its
    // pass again before the next draw, or the object would draw with the previous one's probes.
    bool UpdateReflection(BatchRenderer& batch, const ReflectionProbeBlendData& blend);
    bool UpdateVolume(BatchRenderer& batch, int32_t volumeIndex, const ForwardProbeVolumes& volumes);

    // True when the record differs bit for bit from the one set last.
    bool ReflectionChanges(const ReflectionProbeBlendData& blend) const;
    // The starting values, with nothing drawn yet (no flush).
    void SetReflection(GfxDevice& device, const ReflectionProbeBlendData& blend);
    bool VolumeChanges(int32_t volumeIndex) const { return volumeIndex != m_VolumeIndex; }
    void SetVolume(GfxDevice& device, int32_t volumeIndex, const LightProbeProxyVolumeRenderData& data);
    // A loop's start: the device's volume values become those of no volume, whatever a loop
    // before left there, so that objects without a volume sample none.
    void ResetVolume(GfxDevice& device, const ForwardProbeVolumes& volumes);

private:
    // No value set yet: differs from every index, 0xFFFF (no volume) included.
    static constexpr int32_t kVolumeUnset = INT32_MIN;
    ReflectionProbeBlendData m_Reflection{};
    int32_t m_VolumeIndex = kVolumeUnset;
};

// The proxy volumes' records and switch as the manager held them when the loop started.
struct ForwardProbeVolumes
{
    dynamic_array<LightProbeProxyVolumeRenderData> records{ kMemTempJobAlloc };
    LightProbeProxyVolumeRenderData defaultRecord;
    bool enabled = false;
    bool sceneHasProbes = false;

    void Capture();
    const LightProbeProxyVolumeRenderData& Get(int32_t index) const
    {
        return index >= 0 && static_cast<size_t>(index) < records.size() ? records[static_cast<size_t>(index)] : defaultRecord;
    }
};

// The queue's callback nodes (a non-zero reserved word; their layer field carries the render
// queue) whose queue lies in [firstQueue, endQueue), in queue order.
struct ForwardCallbackNodes
{
    dynamic_array<uint32_t> nodes{ kMemTempJobAlloc };
    dynamic_array<int32_t> queues{ kMemTempJobAlloc };

    void Build(const RenderNodeQueue& queue, int32_t firstQueue, int32_t endQueue);
    // A render job's current queue starts at the list's first queue and rises to each object's
    // queue above it; on each rise the nodes of a queue at most the object's are drawn first (so
    // a node goes out before the objects of its own queue), the rest after the list. A job
    // whose current queue starts at currentQueue begins with the first node not drawn before.
    size_t FirstFor(int32_t currentQueue, int32_t firstQueue) const;
};

// Draws one callback node through its callback with the job's shader state.
void DrawCallbackNode(const BatchRunContext& context, uint32_t nodeIndex);
