/*
 * Writes an object's reflection-probe and proxy-volume values to the shader built-ins, and gathers
 * and draws the callback nodes of a queue range. The tracker remembers the record and the volume
 * index it set last; an update compares with those, flushes the batch, then overwrites the values,
 * because the pending draws still need the old ones. A changed volume is also copied into the
 * batch's sheet. Capture and Build fill the arrays that the volume lookup and FirstFor read, so
 * they have to run first.
 */
#include "Runtime/RenderLoops/ForwardProbeSetup.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/DrawBatching.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace forwardprobes_detail
{
struct SlotBuiltins
{
    int cube;
    int hdr, boxMax, boxMin, position;
};

// Gives -1 for an unknown name, whatever the lookup left in the index, so callers need just one
// test before indexing the textures array.
int TextureIndex(const char* name)
{
    int index = -1;
    return FindBuiltinTextureParam(name, &index) ? index : -1;
}

const SlotBuiltins* Slots()
{
    using renderjob_detail::BuiltinVector;
    // The names are looked up once, on the first call; C++ runs this initialiser a single time
    // even when several threads arrive together. Entry order has to match the order of
    // blend.slots.
    static const SlotBuiltins s_Slots[2] = {
        { TextureIndex("orvex_SpecCube0"), BuiltinVector("orvex_SpecCube0_HDR"), BuiltinVector("orvex_SpecCube0_BoxMax"),
          BuiltinVector("orvex_SpecCube0_BoxMin"), BuiltinVector("orvex_SpecCube0_ProbePosition") },
        { TextureIndex("orvex_SpecCube1"), BuiltinVector("orvex_SpecCube1_HDR"), BuiltinVector("orvex_SpecCube1_BoxMax"),
          BuiltinVector("orvex_SpecCube1_BoxMin"), BuiltinVector("orvex_SpecCube1_ProbePosition") },
    };
    return s_Slots;
}
} // namespace forwardprobes_detail

using namespace forwardprobes_detail;

void SetReflectionProbeShaderParams(GfxDevice& device, const ReflectionProbeBlendData& blend)
{
    using renderjob_detail::SetBuiltinVector;
    const SlotBuiltins* slots = Slots();
    for (int s = 0; s < 2; ++s)
    {
        const ReflectionProbeBlendSlot& slot = blend.slots[s];
        const SlotBuiltins& b = slots[s];
        // The index goes straight into the textures array, so a missing built-in has to be
        // skipped. The name passed is the texture tag or'ed with the index, the same form
        // UpdateVolume uses as its sheet key.
        if (b.cube >= 0)
            SetTextureBinding(device.GetBuiltinParamValues().textures[b.cube], slot.textureID, kTexDimCube, 0,
                              FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinTextureTag | static_cast<uint32_t>(b.cube))));
        SetBuiltinVector(device, b.hdr, slot.hdr[0], slot.hdr[1], slot.hdr[2], slot.hdr[3]);
        // A centre of (10, 0, 0) with extents (1, 2, 3) gives the corners (11, 2, 3) and (9, -2,
        // -3).
        const Vector3f max = slot.boxCentre + slot.boxExtents;
        const Vector3f min = slot.boxCentre - slot.boxExtents;
        SetBuiltinVector(device, b.boxMax, max.x, max.y, max.z, 1.0f);
        SetBuiltinVector(device, b.boxMin, min.x, min.y, min.z, s == 0 ? blend.blendFactor : 1.0f);
        SetBuiltinVector(device, b.position, slot.position.x, slot.position.y, slot.position.z, slot.boxProjection);
    }
}

bool ForwardProbeTracker::ReflectionChanges(const ReflectionProbeBlendData& blend) const
{
    // Works on raw bytes, so 0 and -0 count as different. Such a false difference costs one more
    // flush, while equal bytes mean that the values on the device can stay.
    return std::memcmp(&blend, &m_Reflection, sizeof(ReflectionProbeBlendData)) != 0;
}

void ForwardProbeTracker::SetReflection(GfxDevice& device, const ReflectionProbeBlendData& blend)
{
    // This copy is what the next record is compared with, so it has to change together with the
    // device's values. Calling SetReflectionProbeShaderParams alone would leave the tracker
    // comparing with values that are no longer set.
    m_Reflection = blend;
    SetReflectionProbeShaderParams(device, blend);
}

void ForwardProbeTracker::SetVolume(GfxDevice& device, int32_t volumeIndex, const LightProbeProxyVolumeRenderData& data)
{
    // Kept as given: -1 and 0xFFFF both switch sampling off, yet a step from one to the other
    // still counts as a change.
    m_VolumeIndex = volumeIndex;
    // The object's own index says whether a volume lights it: a node gets one only while the
    // manager is enabled, and the starting state (no volume) samples none whatever the manager.
    SetupProbeVolumeShaderParams(device, data, volumeIndex >= 0 && volumeIndex != 0xFFFF);
}

void ForwardProbeTracker::ResetVolume(GfxDevice& device, const ForwardProbeVolumes& volumes) { SetVolume(device, 0xFFFF, volumes.Get(-1)); }

bool ForwardProbeTracker::UpdateReflection(BatchRenderer& batch, const ReflectionProbeBlendData& blend)
{
    if (!ReflectionChanges(blend))
        return false;
    batch.Flush();
    SetReflection(batch.GetDevice(), blend);
    return true;
}

bool ForwardProbeTracker::UpdateVolume(BatchRenderer& batch, int32_t volumeIndex, const ForwardProbeVolumes& volumes)
{
    if (!VolumeChanges(volumeIndex))
        return false;
    batch.Flush();
    // 0xFFFF is not negative, so Get would read it as a real index if there were that many
    // records; -1 selects the default record whatever their count.
    SetVolume(batch.GetDevice(), volumeIndex, volumes.Get(volumeIndex == 0xFFFF ? -1 : volumeIndex));
    // The pass already applied read the previous volume: the batch's sheet hands the program this
    // one before the next draw, as it does the other per-object values.
    using renderjob_detail::BuiltinMatrix;
    using renderjob_detail::BuiltinVector;
    static const int kVectors[3] = { BuiltinVector("orvex_ProbeVolumeMin"), BuiltinVector("orvex_ProbeVolumeSizeInv"),
                                     BuiltinVector("orvex_ProbeVolumeParams") };
    static const int kWorldToObject = BuiltinMatrix("orvex_ProbeVolumeWorldToObject");
    static const int kTexture = TextureIndex("orvex_ProbeVolumeSH");
    // Reads back what SetVolume has just written, so the copying into the sheet has to stay after
    // that call.
    BuiltinShaderParamValues& values = batch.GetBuiltinValues();
    for (int index : kVectors)
        if (index >= 0)
            batch.SetBuiltinVector(index, values.GetVector(index));
    if (kWorldToObject >= 0)
        batch.SetBuiltinMatrix(kWorldToObject, values.GetMatrix(kWorldToObject));
    if (kTexture >= 0)
    {
        const TextureBinding& texture = values.textures[kTexture];
        batch.GetProperties().SetTextureID(
            FastPropertyName(static_cast<int32_t>(FastPropertyName::kBuiltinTextureTag | static_cast<uint32_t>(kTexture))),
            TextureID(texture.textureID), texture.dimension, texture.samplerWord);
    }
    return true;
}

void ForwardProbeVolumes::Capture()
{
    records.clear();
    const LightProbeProxyVolumeManager* manager = GetLightProbeProxyVolumeManager();
    enabled = manager != nullptr && manager->IsEnabled();
    if (manager != nullptr)
    {
        // The records are copied, so later changes to the manager's array do not reach a loop that
        // has captured them.
        records.assign(manager->GetRenderData().begin(), manager->GetRenderData().end());
        defaultRecord = manager->GetRenderDataOrDefault(-1);
    }
    else
    {
        // Without a manager, ResetVolume still needs a complete record: an identity matrix and a
        // 3D texture to bind.
        defaultRecord = LightProbeProxyVolumeRenderData();
        defaultRecord.worldToVolume.SetIdentity();
        defaultRecord.texture = GetDefaultTextureID(kTexDim3D);
    }
    const LightProbes* probes = GetCurrentLightProbes();
    // A probes object that holds no probes counts as none; the forward loop then skips
    // UpdateVolume for its objects.
    sceneHasProbes = probes != nullptr && probes->GetData().GetProbeCount() != 0;
}

void ForwardCallbackNodes::Build(const RenderNodeQueue& queue, int32_t firstQueue, int32_t endQueue)
{
    nodes.clear();
    queues.clear();
    for (size_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const int32_t renderQueue = static_cast<int32_t>(node.layer);
        // The layer is a queue only in nodes with a non-zero reserved word. The range is
        // half-open: for 2501 to 5000, a node at 5000 stays out.
        if (node.reserved == 0 || node.drawCallback == nullptr || renderQueue < firstQueue || renderQueue >= endQueue)
            continue;
        // The two arrays run in parallel: the same position in both describes one node.
        nodes.push_back(static_cast<uint32_t>(n));
        queues.push_back(renderQueue);
    }
    // The queue keeps the set's order (by queue); a stable sort keeps it for any other filler.
    dynamic_array<uint32_t> order(kMemTempJobAlloc);
    order.resize_uninitialized(nodes.size());
    std::iota(order.begin(), order.end(), 0u);
    // Sorting positions lets both arrays be rearranged alike. Queues {3000, 2501, 2501} give the
    // order {1, 2, 0}, with equal queues left in node order; FirstFor's binary search needs this
    // ascending order.
    std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return queues[a] < queues[b]; });
    dynamic_array<uint32_t> sortedNodes(kMemTempJobAlloc);
    dynamic_array<int32_t> sortedQueues(kMemTempJobAlloc);
    for (uint32_t i : order)
    {
        sortedNodes.push_back(nodes[i]);
        sortedQueues.push_back(queues[i]);
    }
    nodes.swap(sortedNodes);
    queues.swap(sortedQueues);
}

size_t ForwardCallbackNodes::FirstFor(int32_t currentQueue, int32_t firstQueue) const
{
    // Until the queue first rises nothing was drawn, not even the nodes of the first queue.
    if (currentQueue <= firstQueue)
        return 0;
    // Finds the first node whose queue is above the current one. With queues {2501, 2501, 3000},
    // 2600 gives 2 and 3000 gives 3, the list's size, so nothing is left.
    return static_cast<size_t>(std::upper_bound(queues.begin(), queues.end(), currentQueue) - queues.begin());
}

// Takes an index into the context's nodes, which is what the entries of
// ForwardCallbackNodes::nodes are, not a position in that list.
void DrawCallbackNode(const BatchRunContext& context, uint32_t nodeIndex)
{
    const RenderNode& node = context.nodes[nodeIndex];
    if (node.drawCallback != nullptr)
        node.drawCallback(context, static_cast<int>(nodeIndex), 0, 0);
}
