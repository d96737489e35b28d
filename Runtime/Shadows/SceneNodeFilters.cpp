/*
 * Narrows lists of scene node indices for camera and shadow culling. A list starts out filled from
 * a range of nodes, by visibility or by frustum, and the other filters then shrink it in place,
 * keeping its order in the passes written here. An index addresses both the node array and the
 * bounds array, so the two must stay parallel. The per-node predicates hold the rules, and the
 * list functions apply them through one shared compaction loop. Storage for the indices comes from
 * the caller; nothing here grows it.
 */
#include "Runtime/Shadows/SceneNodeFilters.h"

#include "Runtime/Camera/BaseRenderer.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/RenderLoops/UmbraModule.h"

#include <algorithm>
#include <cmath>

namespace scenenodefilters_detail
{
// The plane groups one filter call tests with: made once per call, at most 10 planes (the light
// culling planes are the most), on the stack.
struct PackedPlaneSet
{
    // Three groups of four hold 12 planes, which is why the constructor clamps the count to 12.
    PackedPlanes4 groups[3];
    // Zero means there are no planes to test, and then Touches accepts any box.
    int rounded = 0;

    PackedPlaneSet(const Plane* planes, int count) { rounded = count > 0 ? PackPlanes(planes, count > 12 ? 12 : count, groups) : 0; }
    bool Touches(const AABB& box) const { return rounded == 0 || AABBInsidePackedPlanes(box, groups, rounded); }
};

// True only when the whole box lies on the negative side. The absolute normal times the extents is
// the box's reach towards the plane: with normal (1,0,0), distance -5 and extent 1, a centre at x
// = 3 gives 3 - 5 + 1 = -1, outside, while x = 4 gives 0 and counts as touching.
bool BoxOutsidePlane(const AABB& box, const Vector3f& normal, float distance)
{
    const Vector3f& c = box.m_Center;
    const Vector3f& e = box.m_Extent;
    return Dot(normal, c) + distance + std::fabs(normal.x) * e.x + std::fabs(normal.y) * e.y + std::fabs(normal.z) * e.z < 0.0f;
}

// Conservative: a box near a corner of the volume can miss it and still pass, because no single
// plane has it fully outside.
bool BoxTouchesPlanes(const AABB& box, const Plane* planes, int count)
{
    for (int i = 0; i < count; ++i)
        if (BoxOutsidePlane(box, planes[i].normal, planes[i].distance))
            return false;
    return true;
}

// The shift leaves the cast mode only while no other flag sits above it. Mode 0 casts no shadow;
// mode 3 is kept out of the camera lists but still passes IsShadowCaster.
uint32_t CastMode(const SceneNode& node) { return node.flags >> kSceneNodeCastShadowsShift; }

// Filters in place and keeps the order. The write position never passes the read position, so no
// unread index is overwritten: keeping the 1st and 3rd of {4, 7, 9} writes 4 and 9 to the front
// and sets the count to 2.
template<class Keep>
void Compact(IndexList& list, Keep keep)
{
    int32_t kept = 0;
    for (int32_t i = 0; i < list.count; ++i)
    {
        const int32_t index = list.indices[i];
        if (keep(index))
            list.indices[kept++] = index;
    }
    list.count = kept;
}
} // namespace scenenodefilters_detail

using namespace scenenodefilters_detail;

bool IsNodeVisible(const SceneNode& node, const NodeCullingParameters& params)
{
    // Masking the layer with 31 keeps the shift within the 32 bits of the mask.
    if ((params.cullingMask & (1u << (node.layer & 31))) == 0 || node.renderer == nullptr || (node.flags & kSceneNodePendingRemoval) != 0)
        return false;
    // Group 0 stands for no LOD group, so such nodes skip the LOD selection altogether.
    const uint32_t group = node.flags & kSceneNodeLODGroupMask;
    if (group == 0)
        return true;
    if (params.lodDataSets == nullptr || node.lodDataIndex >= params.lodDataSetCount)
        return true; // no selection for its data set: drawn as if outside any group
    const LODCameraData& set = params.lodDataSets[node.lodDataIndex];
    if (set.masks == nullptr || group >= set.count)
        return true;
    // The node is drawn if it belongs to at least one level selected for its group: a selection of
    // 0b0110 accepts a lodMask of 0b0100 and rejects 0b0001.
    return (set.masks[group] & node.lodMask) != 0;
}

// Overwrites whatever the list held. The index storage needs room for end - begin entries, since
// every node may pass.
void CollectVisibleNodes(const NodeCullingParameters& params, const SceneNode* nodes, int32_t begin, int32_t end, IndexList& list)
{
    int32_t n = 0;
    for (int32_t i = begin; i < end; ++i)
        if (IsNodeVisible(nodes[i], params) && CastMode(nodes[i]) != 3)
            list.indices[n++] = i;
    list.count = n;
}

void FrustumCullNodeRange(IndexList& list, const NodeCullingParameters& params, const AABB* bounds, int32_t begin, int32_t end)
{
    const PackedPlaneSet planes(params.planes, params.planeCount);
    int32_t n = 0;
    if (planes.rounded == 0)
    {
        for (int32_t i = begin; i < end; ++i)
            list.indices[n++] = i;
        list.count = n;
        return;
    }
    // The range's boxes go through the packed test several at a time (the camera's whole scene
    // passes here each frame), a block of verdicts on the stack, then the kept ones are listed.
    constexpr int32_t kBlock = 256;
    uint8_t visible[kBlock];
    for (int32_t first = begin; first < end; first += kBlock)
    {
        const int32_t count = std::min(kBlock, end - first);
        CullAABBsWithPackedPlanes(bounds + first, size_t(count), planes.groups, planes.rounded, visible);
        for (int32_t k = 0; k < count; ++k)
        {
            // Written without a branch: the index is always stored, but n advances only for a
            // verdict of 1, so a rejected index is overwritten by the next. This relies on
            // verdicts being exactly 0 or 1, and on storage for the full range even when few boxes
            // pass.
            list.indices[n] = first + k;
            n += visible[k];
        }
    }
    list.count = n;
}

void FrustumCullNodeList(const NodeCullingParameters& params, const AABB* bounds, IndexList& list)
{
    const PackedPlaneSet planes(params.planes, params.planeCount);
    Compact(list, [&](int32_t i) { return planes.Touches(bounds[i]); });
}

void OcclusionCullNodeList(const NodeCullingParameters& params, const AABB* bounds, IndexList& list)
{
    UmbraModule* module = GetUmbraModule();
    // Without occlusion data or a module the list stays as it is, so nodes count as unoccluded.
    if (params.occlusion == nullptr || module == nullptr || list.count <= 0)
        return;
    OcclusionCullingContext context;
    context.parameters = params.occlusion;
    context.indices = list.indices;
    context.bounds = bounds;
    context.flags = params.occlusionFlags;
    OcclusionCullingRange range{ 0, list.count };
    module->CullRenderersWithOcclusion(context, range);
    // The module works on the list's own index array and reports through the range, so the
    // surviving indices are the first range.count entries.
    list.count = range.count;
}

bool PassesLayerCullDistance(const SceneNode& node, const AABB& box, const NodeCullingParameters& params)
{
    if (params.layerCullDistances == nullptr)
        return true;
    const float distance = params.layerCullDistances[node.layer & 31];
    // Mode 2 measures from the centre of the box and ignores its extents: with a distance of 10, a
    // centre exactly 10 away gives 100 <= 100 and stays. Zero means no limit for the layer.
    if (params.layerCullMode == 2)
    {
        if (distance == 0.0f)
            return true;
        return SqrMagnitude(box.m_Center - params.layerCullCenter) <= distance * distance;
    }
    // Here the layer's value is the constant of a plane along layerCullNormal, so zero is an
    // ordinary plane position and the box extents do count.
    if (params.layerCullMode == 1)
        return !BoxOutsidePlane(box, params.layerCullNormal, distance);
    return true;
}

void LayerDistanceCullNodeList(const NodeCullingParameters& params, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    Compact(list, [&](int32_t i) { return PassesLayerCullDistance(nodes[i], bounds[i], params); });
}

void VisibleAndLayerDistanceCullNodeList(const NodeCullingParameters& params, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    Compact(list, [&](int32_t i) {
        return IsNodeVisible(nodes[i], params) && PassesLayerCullDistance(nodes[i], bounds[i], params) && CastMode(nodes[i]) != 3;
    });
}

// Differs from VisibleAndLayerDistanceCullNodeList only in keeping nodes with cast mode 3.
void VisibleAndLayerDistanceFilter(const NodeCullingParameters& params, const SceneNode* nodes, const AABB* bounds, IndexList& list)
{
    Compact(list, [&](int32_t i) { return IsNodeVisible(nodes[i], params) && PassesLayerCullDistance(nodes[i], bounds[i], params); });
}

bool IsShadowCaster(const ShadowCasterCullData& caster, const SceneNode& node, const AABB& box)
{
    // Nodes waiting for removal may name renderers already destroyed.
    if (CastMode(node) == 0 || node.renderer == nullptr || (node.flags & kSceneNodePendingRemoval) != 0)
        return false;
    // Reads through the renderer, so it must follow the null and pending removal checks above.
    // With a non-zero culling mode, lightmapped renderers cast nothing.
    if (caster.casterCullingMode != 0 && node.renderer->GetRendererData().node.lightmapIndex != kNoLightmap)
        return false;
    if ((caster.casterLayerMask & (1u << (node.layer & 31))) == 0)
        return false;
    if (caster.layerCullDistances == nullptr)
        return true;
    const float distance = caster.layerCullDistances[node.layer & 31];
    if (distance == 0.0f)
        return true;
    if (caster.sphericalLayerCulling)
        return SqrMagnitude(box.m_Center - caster.cameraPosition) <= distance * distance;
    // The layer distance shifts the far plane's constant, giving each layer its own far limit
    // along the same normal.
    return !BoxOutsidePlane(box, caster.farPlaneNormal, distance + caster.farPlaneOffset);
}

void ShadowCasterCullNodeList(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullData& caster)
{
    Compact(list, [&](int32_t i) { return IsShadowCaster(caster, nodes[i], bounds[i]); });
}

void ShadowCasterSphereCullNodeList(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullData& caster)
{
    Compact(list, [&](int32_t i) { return IsShadowCaster(caster, nodes[i], bounds[i]) && SphereIntersectsAABB(bounds[i], caster.sphere); });
}

// Tests run from cheap to costly: node rules, then the world box, then a matrix product and plane
// extraction for the nodes left. IsShadowCaster must come first, as it guarantees the renderer
// that is dereferenced below.
void ShadowCasterSpotCullNodeList(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullData& caster)
{
    const PackedPlaneSet world(caster.spotPlanes, 6);
    const Matrix4x4f lightClip = caster.spotProjection * caster.spotView;
    Compact(list, [&](int32_t i) {
        if (!IsShadowCaster(caster, nodes[i], bounds[i]) || !world.Touches(bounds[i]))
            return false;
        // The world box of a rotated renderer is loose: its own box in its own space decides.
        const RendererData& data = nodes[i].renderer->GetRendererData();
        Plane local[6];
        // Planes taken from clip times world matrix come out in the renderer's local space, so
        // localAABB can be tested without transforming it.
        ExtractProjectionPlanes(lightClip * data.worldMatrix, local);
        return BoxTouchesPlanes(data.localAABB, local, 6);
    });
}

// For an empty list the result is the MinMaxAABB as constructed, with no box added.
MinMaxAABB CalculateNodeListBounds(const AABB* bounds, const IndexList& list)
{
    MinMaxAABB result;
    for (int32_t i = 0; i < list.count; ++i)
    {
        const AABB& box = bounds[list.indices[i]];
        result.Encapsulate(box.GetMin());
        result.Encapsulate(box.GetMax());
    }
    return result;
}

bool IsWithinShadowRange(const ShadowCullData& shadow, const AABB& box)
{
    if (shadow.useSphere)
    {
        // A centre inside the inner radius settles it without the sphere test. innerSqRadius is
        // already squared, while sphereRadius is a plain length.
        if (SqrMagnitude(box.m_Center - shadow.sphereCenter) < shadow.innerSqRadius)
            return true;
        return SphereIntersectsAABB(box, Sphere(shadow.sphereCenter, shadow.sphereRadius));
    }
    return !BoxOutsidePlane(box, shadow.farPlane.normal, shadow.farPlane.distance);
}
