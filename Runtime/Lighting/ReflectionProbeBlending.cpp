/*
 * Chooses up to two reflection probes for a renderer and works out how they mix.
 * ComputeReflectionProbeAnchor yields the bounds to choose by and, where the anchor has a usable
 * probe, a forced one; a render node carries values of this kind. BlendReflectionProbesForNodes
 * splits the nodes into ranges, and for each node the selection ranks overlapping probes, fills
 * two slots and computes the factor, which is slot 0's share. Nodes share only read-only input and
 * write separate records, which lets the ranges run in parallel.
 */
#include "Runtime/Lighting/ReflectionProbeBlending.h"

#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>

namespace reflectionblending_detail
{
// Keeps a flat renderer from giving a zero divisor, and keeps a real overlap above the 0 that
// stands for no second probe.
constexpr float kMinimumVolume = 0.00001f;
constexpr int kMinNodesPerJob = 64;
constexpr int kMaxBlendJobs = 16;

float SquaredDistance(const Vector3f& a, const Vector3f& b)
{
    const Vector3f d = a - b;
    return Dot(d, d);
}

// Equal faces count as inside, so two identical boxes are each inside the other, and the order of
// the tests in ComputeProbeBlendFactor decides.
bool BoxInside(const AABB& inner, const AABB& outer)
{
    const Vector3f innerMin = inner.GetMin(), innerMax = inner.GetMax(), outerMin = outer.GetMin(), outerMax = outer.GetMax();
    return innerMin.x >= outerMin.x && innerMin.y >= outerMin.y && innerMin.z >= outerMin.z && innerMax.x <= outerMax.x && innerMax.y <= outerMax.y &&
           innerMax.z <= outerMax.z;
}

// Sets every field, which matters because records are compared as bytes and the local slot starts
// uninitialised.
ReflectionProbeBlendSlot SlotOf(const AABB& bounds, const ReflectionProbeData& data)
{
    ReflectionProbeBlendSlot slot;
    slot.boxCentre = bounds.m_Center;
    slot.boxExtents = bounds.m_Extent;
    slot.textureID = data.textureID;
    std::copy(data.hdr, data.hdr + 4, slot.hdr);
    slot.position = data.localMatrix.GetPosition();
    slot.boxProjection = data.boxProjection != 0 ? 1.0f : 0.0f;
    return slot;
}

// Borrows all its pointers, so the arrays and the job itself must stay alive until the last range
// has run.
struct BlendJob
{
    const RenderNode* nodes;
    const AABB* bounds;
    const ReflectionProbeData* data;
    size_t count;
    const ReflectionProbeBlendData* defaultData;
    ReflectionProbeBlendData* out;
    BlockRange ranges[kMaxBlendJobs];

    static void Run(void* userData, unsigned jobIndex)
    {
        const BlendJob& job = *static_cast<const BlendJob*>(userData);
        const BlockRange& range = job.ranges[jobIndex];
        for (uint64_t i = range.startIndex; i < range.startIndex + range.rangeSize; ++i)
            job.out[i] = GetReflectionProbeBlendData(job.bounds, job.data, job.count, *job.defaultData, job.nodes[i]);
    }
};
} // namespace reflectionblending_detail

using namespace reflectionblending_detail;

ReflectionProbeAnchorResult ComputeReflectionProbeAnchor(const Transform* anchor, const AABB& rendererBounds)
{
    ReflectionProbeAnchorResult result;
    result.bounds = rendererBounds;
    if (anchor == nullptr)
        return result;
    if (const GameObject* go = anchor->GetGameObjectPtr())
    {
        ReflectionProbe* probe = go->QueryComponent<ReflectionProbe>();
        // A card probe, or one with no data entry, falls through, and the anchor then counts only
        // by its terrain or position.
        if (probe != nullptr && probe->m_Type == ReflectionProbe::kTypeCube && probe->GetDataIndex() >= 0)
        {
            result.forcedIndex = probe->GetDataIndex();
            result.forcedImportance = probe->m_Importance;
            result.probe = probe;
            return result;
        }
    }
    // A terrain anchor chooses by the terrain's probe bounds (the terrain module answers).
    if (const ITerrainManager* terrains = GetTerrainManager(); terrains != nullptr && anchor->GetGameObjectPtr() != nullptr)
        if (const RuntimeTypeInfo* terrainType = GetTypeRegistry().FindTypeByName("Terrain"))
            if (const Component* terrain = anchor->GetGameObjectPtr()->FindComponentOfType(terrainType))
            {
                result.bounds = terrains->GetProbeBounds(*terrain);
                return result;
            }
    // Any other anchor: the bounds move to it.
    result.bounds.m_Center = anchor->GetPosition();
    return result;
}

float ProbeOverlapVolume(const AABB& a, const AABB& b)
{
    MinMaxAABB overlap;
    if (!IntersectMinMaxAABBs(MinMaxAABB(a), MinMaxAABB(b), overlap))
        return -1.0f;
    const Vector3f size = overlap.m_Max - overlap.m_Min;
    return std::max(size.x * size.y * size.z, kMinimumVolume);
}

// Importance is tested before nesting. Take renderer extents (1, 1, 1), so a volume of 8, and
// weights 4 and 6: the result is 0.5 if probe 0 is more important or, at equal importance, nested
// in the other box; 0.25 (1 - 6/8) if that holds for probe 1; and 0.4 otherwise.
float ComputeProbeBlendFactor(int32_t importance0, const AABB& box0, int32_t importance1, const AABB& box1, const AABB& rendererBox, uint32_t usage,
                              float weight0, float weight1)
{
    const Vector3f& e = rendererBox.m_Extent;
    const float volume = std::max(8.0f * e.x * e.y * e.z, kMinimumVolume);
    if (weight1 > 0.0f)
    {
        if (importance0 > importance1)
            return weight0 / volume;
        if (importance1 > importance0)
            return 1.0f - weight1 / volume;
        if (BoxInside(box0, box1))
            return weight0 / volume;
        if (BoxInside(box1, box0))
            return 1.0f - weight1 / volume;
        return weight0 / (weight0 + weight1);
    }
    // With a single probe the remaining share goes to slot 1, which the selection leaves as the
    // default reflection: weight 2 in volume 8 gives 0.25 probe and 0.75 default.
    if (usage == kReflectionProbesBlendWithSkybox)
        return std::clamp(weight0 / volume, 0.0f, 1.0f);
    return 1.0f;
}

bool CompareProbeCandidates(const Vector3f& rendererCentre, const AABB* bounds, const ReflectionProbeCandidate& a, const ReflectionProbeCandidate& b)
{
    if (a.importance != b.importance)
        return a.importance > b.importance;
    // The squared test treats weights within about 0.0032 as equal. Such ties do not chain: 1.000
    // ties with 1.003 and 1.003 with 1.006, but 1.000 does not tie with 1.006, so this is no
    // ordering for std::sort.
    const float difference = a.weight - b.weight;
    if (difference * difference > 0.00001f)
        return a.weight > b.weight;
    return SquaredDistance(bounds[a.index].m_Center, rendererCentre) < SquaredDistance(bounds[b.index].m_Center, rendererCentre);
}

ReflectionProbeBlendData SelectAndBlendReflectionProbes(const AABB* bounds, const ReflectionProbeData* data, size_t count,
                                                        const ReflectionProbeBlendData& defaultData, const AABB& rendererBounds, int32_t forcedIndex,
                                                        int32_t forcedImportance, uint32_t usage)
{
    if (count == 0)
        return defaultData;
    // The two best; the rest are never looked at.
    ReflectionProbeCandidate best[2];
    int found = 0;
    auto consider = [&](const ReflectionProbeCandidate& c) {
        const Vector3f centre = rendererBounds.m_Center;
        if (found < 2)
        {
            best[found++] = c;
            if (found == 2 && CompareProbeCandidates(centre, bounds, best[1], best[0]))
                std::swap(best[0], best[1]);
            return;
        }
        if (CompareProbeCandidates(centre, bounds, c, best[0]))
        {
            best[1] = best[0];
            best[0] = c;
        }
        else if (CompareProbeCandidates(centre, bounds, c, best[1]))
            best[1] = c;
    };
    // A forced index left from older probe data is not followed past the arrays.
    if (forcedIndex >= 0 && static_cast<size_t>(forcedIndex) < count)
    {
        // The forced probe is the only candidate and gets no overlap test, so it applies even when
        // the renderer lies outside its box. Simple usage then fixes the factor at 1.
        consider(ReflectionProbeCandidate{ forcedIndex, 1.0f, forcedImportance });
        usage = kReflectionProbesSimple;
    }
    else
        for (size_t i = 0; i < count; ++i)
        {
            const float weight = ProbeOverlapVolume(bounds[i], rendererBounds);
            if (weight != -1.0f)
                consider(ReflectionProbeCandidate{ static_cast<int64_t>(i), weight, data[i].importance });
        }
    if (found == 0)
        return defaultData;

    // Starting from the default leaves slot 1 filled when just one probe is found.
    ReflectionProbeBlendData out = defaultData;
    for (int j = 0; j < found; ++j)
        out.slots[j] = SlotOf(bounds[best[j].index], data[best[j].index]);
    if (usage == kReflectionProbesSimple)
        out.blendFactor = 1.0f;
    else
    {
        // Weight 0 for a missing second probe sends the function past its pair cases, so this
        // empty box and the -1 importance are not looked at.
        const AABB none(Vector3f(0, 0, 0), Vector3f(0, 0, 0));
        const bool second = found > 1;
        out.blendFactor = ComputeProbeBlendFactor(best[0].importance, bounds[best[0].index], second ? best[1].importance : -1,
                                                  second ? bounds[best[1].index] : none, rendererBounds, usage, best[0].weight, second ? best[1].weight : 0.0f);
    }
    // Only the slot's copy grows, after the factor was computed from the original boxes. A box
    // from -5 to 5 on x with a renderer reaching from 0 to 7 becomes -5 to 7: centre 1, extent 6.
    for (ReflectionProbeBlendSlot& slot : out.slots)
        if (slot.boxProjection > 0.0f)
        {
            MinMaxAABB grown(AABB(slot.boxCentre, slot.boxExtents));
            grown.Encapsulate(rendererBounds.GetMin());
            grown.Encapsulate(rendererBounds.GetMax());
            slot.boxCentre = grown.GetCenter();
            slot.boxExtents = grown.GetExtent();
        }
    return out;
}

ReflectionProbeBlendData GetReflectionProbeBlendData(const AABB* bounds, const ReflectionProbeData* data, size_t count,
                                                     const ReflectionProbeBlendData& defaultData, const RenderNode& node)
{
    const uint32_t usage = node.data.GetReflectionProbeUsage();
    if (usage == kReflectionProbesOff)
        return defaultData;
    return SelectAndBlendReflectionProbes(bounds, data, count, defaultData, node.probeSamplingBounds, node.anchorProbeIndex, node.anchorProbeValue, usage);
}

void BlendReflectionProbesForNodes(const RenderNode* nodes, size_t nodeCount, const AABB* bounds, const ReflectionProbeData* data, size_t count,
                                   const ReflectionProbeBlendData& defaultData, ReflectionProbeBlendData* out)
{
    if (nodeCount == 0)
        return;
    BlendJob job{ nodes, bounds, data, count, &defaultData, out, {} };
    // Zero without a job queue. The count is then still worked out as if for one worker, and the
    // ranges run in turn on this thread.
    const int workers = HasJobQueue() ? GetJobWorkerCount() : 0;
    // The cap matches the size of job.ranges, which a larger count would overrun.
    const int jobCount = std::min(CalculateJobCount(std::max(workers, 1), static_cast<int>(nodeCount), kMinNodesPerJob), kMaxBlendJobs);
    const int ranges = ConfigureBlockRanges(job.ranges, static_cast<int>(nodeCount), jobCount);
    if (workers == 0 || ranges == 1)
    {
        for (int j = 0; j < ranges; ++j)
            BlendJob::Run(&job, static_cast<unsigned>(j));
        return;
    }
    JobFence fence;
    ScheduleJobForEach(fence, &BlendJob::Run, &job, ranges, nullptr);
    // The job lives in this stack frame and the records must be ready on return, so the wait
    // cannot be dropped.
    CompleteJobFence(fence);
}
