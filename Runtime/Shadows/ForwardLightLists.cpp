/*
 * Finds for each render node the lights that touch it and stores them in one packed array of
 * entries, most important light first, with an offset per node. ScheduleForwardLightLists packs
 * the local lights into groups of four and splits the nodes into ranges; BuildListsJob fills a
 * private list per range, and MergeListsJob joins the lists in range order and frees the shared
 * JobData. The jobs read the caller's nodes and light records through plain pointers, so both must
 * stay alive and unchanged until the fence completes. GetEntries does not wait, so Complete has to
 * come before the first read.
 */
#include "Runtime/Shadows/ForwardLightLists.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cmath>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace forwardlightlists_detail
{
constexpr int kMaxJobs = 16;
constexpr int kPairsPerJob = 500;
constexpr size_t kReservedLightsPerRenderer = 5;

// Four local lights of one run side by side, for the first test of a renderer against them: a
// point light's culling sphere (centre, squared radius in a), a spot light's box (centre,
// extents in a, b, c). Padding lanes sit far away and never pass.
struct alignas(16) LightLanes
{
    float x[4], y[4], z[4], a[4], b[4], c[4];
};
constexpr float kFarAway = 3.0e38f;

// The lanes' bits (1 << lane) that may touch the box, with the arithmetic of the exact tests they
// stand in front of (SphereIntersectsAABB, AABBsOverlap), so no light they would accept is missed.
uint32_t PointLanesNearBox(const LightLanes& l, const AABB& box)
{
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 zero = _mm_setzero_ps();
    __m128 dx = _mm_sub_ps(_mm_and_ps(_mm_sub_ps(_mm_load_ps(l.x), _mm_set1_ps(box.m_Center.x)), absMask), _mm_set1_ps(box.m_Extent.x));
    __m128 dy = _mm_sub_ps(_mm_and_ps(_mm_sub_ps(_mm_load_ps(l.y), _mm_set1_ps(box.m_Center.y)), absMask), _mm_set1_ps(box.m_Extent.y));
    __m128 dz = _mm_sub_ps(_mm_and_ps(_mm_sub_ps(_mm_load_ps(l.z), _mm_set1_ps(box.m_Center.z)), absMask), _mm_set1_ps(box.m_Extent.z));
    // A centre within the box's span on an axis gives a negative value there, which must count as
    // zero instead of being squared. With half extent 1, a light 3 away on x is 2 from the box; a
    // radius of 2 gives 4 < 4, so mere contact is refused.
    dx = _mm_max_ps(dx, zero);
    dy = _mm_max_ps(dy, zero);
    dz = _mm_max_ps(dz, zero);
    const __m128 sum = _mm_add_ps(_mm_add_ps(_mm_mul_ps(dx, dx), _mm_mul_ps(dy, dy)), _mm_mul_ps(dz, dz));
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(sum, _mm_load_ps(l.a))));
#else
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
    {
        const float d[3] = { std::fabs(l.x[k] - box.m_Center.x) - box.m_Extent.x, std::fabs(l.y[k] - box.m_Center.y) - box.m_Extent.y,
                             std::fabs(l.z[k] - box.m_Center.z) - box.m_Extent.z };
        float sum = 0.0f;
        for (float v : d)
            sum += v > 0.0f ? v * v : 0.0f;
        if (sum < l.a[k])
            bits |= 1u << k;
    }
    return bits;
#endif
}

// Two boxes overlap when on all three axes the centres are closer than the half extents added
// together. With half extents 3 and 1 and centres 5 apart on x, 5 < 4 fails and the lane is
// dropped whatever y and z say.
uint32_t SpotLanesNearBox(const LightLanes& l, const AABB& box)
{
#if defined(__SSE2__)
    const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 ox = _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(_mm_load_ps(l.x), _mm_set1_ps(box.m_Center.x)), absMask), _mm_add_ps(_mm_load_ps(l.a), _mm_set1_ps(box.m_Extent.x)));
    const __m128 oy = _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(_mm_load_ps(l.y), _mm_set1_ps(box.m_Center.y)), absMask), _mm_add_ps(_mm_load_ps(l.b), _mm_set1_ps(box.m_Extent.y)));
    const __m128 oz = _mm_cmplt_ps(_mm_and_ps(_mm_sub_ps(_mm_load_ps(l.z), _mm_set1_ps(box.m_Center.z)), absMask), _mm_add_ps(_mm_load_ps(l.c), _mm_set1_ps(box.m_Extent.z)));
    return static_cast<uint32_t>(_mm_movemask_ps(_mm_and_ps(_mm_and_ps(ox, oy), oz)));
#else
    uint32_t bits = 0;
    for (int k = 0; k < 4; ++k)
        if (std::fabs(l.x[k] - box.m_Center.x) < l.a[k] + box.m_Extent.x && std::fabs(l.y[k] - box.m_Center.y) < l.b[k] + box.m_Extent.y &&
            std::fabs(l.z[k] - box.m_Center.z) < l.c[k] + box.m_Extent.z)
            bits |= 1u << k;
    return bits;
#endif
}

// Everything the jobs read and write, freed by the merge.
struct JobData
{
    // The need bits start set, so a path that does not filter nodes gets lists for all of them.
    // The offsets may start uninitialised because BuildListsJob writes one for each node of its
    // range, skipped nodes included.
    explicit JobData(size_t count) : need(count, true, kMemTempJobAlloc), offsets(kMemTempJobAlloc), lanes(kMemTempJobAlloc)
    {
        for (dynamic_array<LightEntry>& list : lists)
            list = dynamic_array<LightEntry>(kMemTempJobAlloc);
        offsets.resize_uninitialized(count);
    }

    const RenderNode* nodes = nullptr;
    size_t count = 0;
    const ActiveLight* lights = nullptr;
    // End of each of the five runs: directional, visible spots, visible points, off-screen
    // spots, off-screen points.
    int32_t runEnd[5] = {};
    DynamicBitSet need;
    BlockRange ranges[kMaxJobs];
    int32_t jobCount = 0;
    dynamic_array<LightEntry> lists[kMaxJobs];
    dynamic_array<uint32_t> offsets; // per node, its first entry in its job's own list
    // The local runs' lights four at a time; run r (1-4) has the groups from laneStart[r - 1] on.
    dynamic_array<LightLanes, alignof(LightLanes)> lanes;
    int32_t laneStart[5] = {};
    ForwardLightLists* output = nullptr;
};

// Each run starts a new group, so a group never mixes spot boxes with point spheres, and a run of
// 5 lights takes two groups, the second with three padding lanes. Lane order follows light order,
// which lets BuildListsJob work a light's index back from group and lane.
void PackLightLanes(JobData& data)
{
    int32_t first = data.runEnd[0];
    for (int run = 1; run < 5; ++run)
    {
        const bool spot = run == 1 || run == 3;
        data.laneStart[run - 1] = static_cast<int32_t>(data.lanes.size());
        for (int32_t i = first; i < data.runEnd[run]; i += 4)
        {
            LightLanes group;
            for (int k = 0; k < 4; ++k)
            {
                group.x[k] = group.y[k] = group.z[k] = kFarAway;
                group.a[k] = group.b[k] = group.c[k] = 0.0f;
                if (i + k >= data.runEnd[run])
                    continue;
                const ActiveLight& light = data.lights[i + k];
                const Vector3f centre = spot ? light.boundsCenter : Vector3f(light.cullingSphere.x, light.cullingSphere.y, light.cullingSphere.z);
                group.x[k] = centre.x;
                group.y[k] = centre.y;
                group.z[k] = centre.z;
                if (spot)
                {
                    group.a[k] = light.boundsExtent.x;
                    group.b[k] = light.boundsExtent.y;
                    group.c[k] = light.boundsExtent.z;
                }
                else
                    group.a[k] = light.cullingSphere.w * light.cullingSphere.w;
            }
            data.lanes.push_back(group);
        }
        first = data.runEnd[run];
    }
    data.laneStart[4] = static_cast<int32_t>(data.lanes.size());
}

// The layer and baking checks cost least and go first. The world box of a turned renderer can be
// larger than the renderer's own box, so a sphere may touch it in an empty corner; the second
// test, against the local box under its matrix, settles that.
bool PointLightTouchesRenderer(const ActiveLight& light, uint32_t mask, bool lightmapped, const RenderNode& node)
{
    if ((lightmapped && light.bakeType != 0) || (light.cullingMask & mask) == 0)
        return false;
    const Sphere sphere(Vector3f(light.cullingSphere.x, light.cullingSphere.y, light.cullingSphere.z), light.cullingSphere.w);
    return SphereIntersectsAABB(node.worldAABB, sphere) &&
           SphereIntersectsTransformedAABB(node.localAABB, node.worldMatrix, static_cast<int>(node.transformType), sphere);
}

inline void AddLight(dynamic_array<LightEntry>& list, const ActiveLight& light, int32_t index, const Vector3f& center)
{
    list.push_back(LightEntry{ index, ComputeForwardLightImportance(light, center) });
}

void BuildListsJob(void* userData, unsigned job)
{
    JobData& data = *static_cast<JobData*>(userData);
    dynamic_array<LightEntry>& list = data.lists[job];
    const BlockRange& range = data.ranges[job];
    const ActiveLight* lights = data.lights;
    const size_t first = static_cast<size_t>(range.startIndex);
    const size_t end = first + static_cast<size_t>(range.rangeSize);
    for (size_t r = first; r < end; ++r)
    {
        // A skipped node still needs an offset: the node before it ends there, and the node after
        // it starts at the same place, which makes the skipped count 0.
        if (!data.need.Test(r))
        {
            data.offsets[r] = static_cast<uint32_t>(list.size());
            continue;
        }
        const RenderNode& node = data.nodes[r];
        const size_t start = list.size();
        // Masking keeps the shift below 32; at 32 or more it would be undefined.
        const uint32_t mask = 1u << (node.layer & 31u);
        const bool lightmapped = node.data.lightmapIndex < 0xFFFE;
        const Vector3f& center = node.worldAABB.m_Center;
        int32_t i = 0;
        // Each run tests its lights one way: the directional lights only by layer and baking.
        for (; i < data.runEnd[0]; ++i)
        {
            const ActiveLight& light = lights[i];
            if ((lightmapped && light.bakeType != 0) || (light.cullingMask & mask) == 0)
                continue;
            AddLight(list, light, i, center);
        }
        size_t afterVisible = 0;
        for (int run = 1; run < 5; ++run)
        {
            // Four lights at a time through the first test; the exact test for those it keeps.
            const bool spot = run == 1 || run == 3;
            const int32_t runFirst = i;
            for (int32_t g = data.laneStart[run - 1]; g < data.laneStart[run]; ++g)
            {
                uint32_t near = spot ? SpotLanesNearBox(data.lanes[static_cast<size_t>(g)], node.worldAABB)
                                     : PointLanesNearBox(data.lanes[static_cast<size_t>(g)], node.worldAABB);
                while (near != 0)
                {
                    // With the run starting at light 3, lane 2 of its second group is light 3 + 4
                    // + 2 = 9. Padding lanes set no bit, so the index stays inside the run.
                    const int32_t index = runFirst + (g - data.laneStart[run - 1]) * 4 + __builtin_ctz(near);
                    near &= near - 1;
                    const ActiveLight& light = lights[index];
                    const bool touches = spot ? SpotLightTouchesRenderer(light, mask, lightmapped, node.worldAABB, node.localAABB, node.worldMatrix)
                                              : PointLightTouchesRenderer(light, mask, lightmapped, node);
                    if (touches)
                        AddLight(list, light, index, center);
                }
            }
            i = data.runEnd[run];
            // Runs 3 and 4 hold the off-screen lights, so a list longer than this at the end has
            // at least one of them. The length has to be noted here, because sorting mixes the
            // runs.
            if (run == 2)
                afterVisible = list.size();
        }
        std::sort(list.begin() + start, list.end(), [](const LightEntry& a, const LightEntry& b) { return a.importance > b.importance; });
        data.offsets[r] = static_cast<uint32_t>(start) | (list.size() != afterVisible ? kForwardLightListOffScreen : 0u);
    }
}

// Runs once the list jobs are done. Offsets in a job's list start from 0, so those of a later job
// move up by the entries merged before it: after 12 entries, a local offset of 3 becomes 15.
void MergeListsJob(void* userData)
{
    JobData* data = static_cast<JobData*>(userData);
    ForwardLightLists& output = *data->output;
    size_t total = 0;
    for (int32_t j = 0; j < data->jobCount; ++j)
        total += data->lists[j].size();
    output.entries.clear();
    output.entries.reserve(total);
    output.offsets.resize_uninitialized(data->count + 1);
    for (int32_t j = 0; j < data->jobCount; ++j)
    {
        const uint32_t base = static_cast<uint32_t>(output.entries.size());
        const size_t first = static_cast<size_t>(data->ranges[j].startIndex);
        const size_t end = first + static_cast<size_t>(data->ranges[j].rangeSize);
        for (size_t r = first; r < end; ++r)
        {
            const uint32_t local = data->offsets[r];
            // The flag is taken off for the addition and put back, so that the base is added to
            // the index alone.
            output.offsets[r] = ((local & kForwardLightListIndexMask) + base) | (local & kForwardLightListOffScreen);
        }
        const dynamic_array<LightEntry>& list = data->lists[j];
        output.entries.insert(output.entries.end(), list.begin(), list.end());
    }
    output.offsets[data->count] = static_cast<uint32_t>(output.entries.size());
    ORVEX_DELETE(data, kMemTempJobAlloc);
}

int32_t ShaderQueueOf(const Shader* shader)
{
    const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    return runtime != nullptr ? runtime->queue : 2000;
}

// On the deferred paths the deferred pass lights a node unless something only forward drawing
// handles is asked of it.
bool DeferredNodeNeedsLights(const RenderNode& node, int32_t renderingPath, const ActiveLights& lights, bool fewTargets)
{
    const uint16_t lightmap = node.data.lightmapIndex;
    if (fewTargets && lightmap != 0xFFFF)
        return true;
    if (lights.hasMainLight && lights.size() > 0 && lights[0].bakeType == 1 && lightmap < 0xFFFE)
        return true;
    if (node.data.GetLightProbeUsage() != 0)
        return true;
    const int slot = renderingPath == kRenderPathLegacyDeferred ? 3 : 4;
    for (int32_t m = 0; m < node.materialCount; ++m)
    {
        const RenderNodeMaterial& material = node.materials[m];
        const Shader* shader = material.shared != nullptr ? material.shared->shader : nullptr;
        // A negative custom queue means the material uses its shader's own. One material that
        // meets either condition below is enough to give the whole node a list.
        const int32_t queue = material.customRenderQueue >= 0 ? material.customRenderQueue : ShaderQueueOf(shader);
        if (queue > 2500)
            return true;
        const ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
        if (runtime == nullptr || runtime->pathSubShaders[slot] < 0)
            return true;
    }
    return false;
}

// The six planes of a clip matrix, as rows 3 ± 0, 1, 2 (not normalised: the box test does not
// need it).
void ExtractClipPlanes(const Matrix4x4f& m, Plane planes[6])
{
    // A point is inside when -w <= x <= w, and likewise for y and z. That is w + x >= 0 and w - x
    // >= 0, so the sum and the difference with the w row give the two planes of an axis.
    for (int i = 0; i < 3; ++i)
    {
        planes[i * 2] = Plane(Vector3f(m.Get(3, 0) + m.Get(i, 0), m.Get(3, 1) + m.Get(i, 1), m.Get(3, 2) + m.Get(i, 2)), m.Get(3, 3) + m.Get(i, 3));
        planes[i * 2 + 1] = Plane(Vector3f(m.Get(3, 0) - m.Get(i, 0), m.Get(3, 1) - m.Get(i, 1), m.Get(3, 2) - m.Get(i, 2)), m.Get(3, 3) - m.Get(i, 3));
    }
}
} // namespace forwardlightlists_detail

using namespace forwardlightlists_detail;

ForwardLightLists::ForwardLightLists() : entries(kMemTempJobAlloc), offsets(kMemTempJobAlloc) {}

ForwardLightLists::~ForwardLightLists() { Complete(); }

void ForwardLightLists::Complete() { CompleteJobFence(fence); }

void ForwardLightLists::Clear()
{
    Complete();
    entries.clear();
    offsets.clear();
}

// A node's count is the next offset minus its own, with the flag masked off both. Offsets 0, 3
// with the flag and 7 give node 0 three entries and node 1 four, at least one of them off-screen.
// Empty lists and nodes out of range give null and 0.
const LightEntry* ForwardLightLists::GetEntries(size_t node, int32_t& count, bool& offScreen) const
{
    if (node + 1 >= offsets.size())
    {
        count = 0;
        offScreen = false;
        return nullptr;
    }
    const uint32_t first = offsets[node] & kForwardLightListIndexMask;
    const uint32_t end = offsets[node + 1] & kForwardLightListIndexMask;
    count = static_cast<int32_t>(end - first);
    offScreen = (offsets[node] & kForwardLightListOffScreen) != 0;
    return entries.data() + first;
}

float ComputeForwardLightImportance(const ActiveLight& light, const Vector3f& rendererCenter)
{
    float importance = light.importance;
    const SharedLightData& data = *light.lightData;
    if (light.type == kLightDirectional)
    {
        // A shadowed main light should stay the main light where it competes with others.
        if (IntToBool(data.m_Shadows.m_Type))
            importance *= 16.0f;
    }
    else
    {
        // The factor falls with distance relative to the light's range: 1 at the light, 1 / 7.25
        // or about 0.14 at half the range, 1 / 26 at its end.
        const float range = data.GetCullingRange();
        const float distanceSquared = SqrMagnitude(rendererCenter - data.GetWorldPosition());
        importance *= 1.0f / (1.0f + 25.0f * distanceSquared / (range * range));
    }
    return importance + GetLightImportanceBias(light.renderMode);
}

// Tests the renderer's local box against the spot's pyramid. The matrix built here leads from the
// renderer's local space to clip space, so its planes come out in local space and the box needs no
// transforming. The world box test before it saves building the matrix for lights that are clearly
// apart.
bool SpotLightTouchesRenderer(const ActiveLight& light, uint32_t layerMask, bool lightmapped, const AABB& worldBounds, const AABB& localBounds,
                              const Matrix4x4f& localToWorld)
{
    if ((lightmapped && light.bakeType != 0) || (light.cullingMask & layerMask) == 0)
        return false;
    if (!AABBsOverlap(AABB(light.boundsCenter, light.boundsExtent), worldBounds))
        return false;
    const SharedLightData& data = *light.lightData;
    const float range = data.GetCullingRange();
    const float zNear = std::max(range * 1e-5f, 1e-4f);
    // Keeps the far plane beyond the near one even for a tiny range, as zNear - zFar is a divisor
    // below.
    const float zFar = zNear + 1e-4f < range ? range : zNear + 1e-4f;
    Matrix4x4f projection;
    for (int i = 0; i < 16; ++i)
        projection[i] = 0.0f;
    projection.Get(0, 0) = projection.Get(1, 1) = data.m_SpotCotangent;
    projection.Get(2, 2) = (zNear + zFar) / (zNear - zFar);
    projection.Get(2, 3) = 2.0f * zNear * zFar / (zNear - zFar);
    projection.Get(3, 2) = -1.0f;
    // The projection looks down negative z, since its w is -z, while the light shines along
    // positive z.
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    const Matrix4x4f clip = projection * (flip * data.m_WorldToLight * localToWorld);
    Plane planes[6];
    ExtractClipPlanes(clip, planes);
    return AABBInsidePlanes(localBounds, planes, 6);
}

void ScheduleForwardLightLists(int32_t renderingPath, const RenderNode* nodes, size_t count, const ActiveLights& lights, ForwardLightLists& output)
{
    // Waits for an earlier schedule into the same output. With no nodes or no lights the offsets
    // then stay empty, and GetEntries answers null for every node.
    output.Clear();
    if (count == 0 || lights.size() == 0)
        return;
    JobData* data = ORVEX_NEW(JobData, kMemTempJobAlloc)(count);
    data->nodes = nodes;
    data->count = count;
    data->lights = lights.records.data();
    data->output = &output;
    const int32_t runs[5] = { lights.directionalCount, lights.visibleSpotCount, lights.visiblePointCount, lights.offScreenSpotCount,
                              lights.offScreenPointCount };
    int32_t end = 0;
    for (int run = 0; run < 5; ++run)
    {
        // Running ends, held to the number of records: counts of 1, 2, 3, 0 and 4 give 1, 3, 6, 6
        // and 10. A run without lights ends where it starts.
        end = std::min(end + std::max(runs[run], 0), static_cast<int32_t>(lights.size()));
        data->runEnd[run] = end;
    }

    PackLightLanes(*data);

    // One job per 500 renderer-light pairs wanted; the job system caps how many run.
    const uint64_t pairs = static_cast<uint64_t>(count) * lights.size();
    // 300 nodes and 20 lights make 6000 pairs, so 12 jobs of 25 nodes are wanted. Above 500 lights
    // a single node has more than one job's worth of pairs and the division gives 0, which the
    // maximum turns into one node per job.
    const uint64_t wanted = (pairs + kPairsPerJob - 1) / kPairsPerJob;
    const int perJob = static_cast<int>(std::max<uint64_t>(1, count / wanted));
    data->jobCount = ConfigureJobBlockRanges(data->ranges, static_cast<int>(count), perJob);
    if (data->jobCount <= 0)
    {
        ORVEX_DELETE(data, kMemTempJobAlloc);
        return;
    }
    for (int32_t j = 0; j < data->jobCount; ++j)
        data->lists[j].reserve(static_cast<size_t>(data->ranges[j].rangeSize) * kReservedLightsPerRenderer);

    if (renderingPath == kRenderPathLegacyDeferred || renderingPath == kRenderPathDeferred)
    {
        const bool fewTargets = GetGraphicsCapabilities().maxMRTs <= 4;
        for (size_t r = 0; r < count; ++r)
            data->need.Set(r, DeferredNodeNeedsLights(nodes[r], renderingPath, lights, fewTargets));
    }
    // From here the data belongs to the jobs: MergeListsJob frees it, so it must not be touched
    // after this call.
    ScheduleJobForEach(output.fence, &BuildListsJob, data, data->jobCount, &MergeListsJob);
}
