/*
 * Finds, for each shadowed light, the scene nodes whose shadows can fall into the camera's view.
 * BuildShadowViewInfo first takes a snapshot of the camera; the schedule functions then make one
 * result per light, with culling planes that enclose the view and the space between it and the
 * light, and cut the node lists into blocks. Block jobs write surviving indices into their own
 * part of a shared array, and the last block of a list closes the gaps. With occlusion culling,
 * two earlier steps gather the visible receivers and query the casters for each light. Results may
 * be read only after Complete.
 */
#include "Runtime/Shadows/ShadowCasterCulling.h"

#include "Platform/OcclusionKit/OcclusionKit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iterator>

namespace shadowcasterculling_detail
{
// Renderer lists are cut into blocks of at least this many nodes (at most 16 blocks).
constexpr int kMinNodesPerCullBlock = 4096;

// Vectors shorter than 1e-5 become zero, so a degenerate edge or axis does not cause a division by
// zero.
Vector3f SafeNormalize(const Vector3f& v)
{
    const float length = Magnitude(v);
    return length < 1e-5f ? Vector3f(0, 0, 0) : v / length;
}

// The corners of the two frustum planes' common edge: the near corner then the far one, for the
// side-plane pairs; for near/far with a side plane, the two corners on that near or far face.
// Corner order is that of FrustumCornersFromInverseMatrix (near 0-3, far 4-7).
bool SideEdgeCorners(int a, int b, int& nearCorner, int& farCorner)
{
    // 0 left (x -1), 1 right (x +1), 2 bottom (y -1), 3 top (y +1).
    const int lo = std::min(a, b), hi = std::max(a, b);
    // Sorting the pair first makes the order of the arguments irrelevant. Left with right and
    // bottom with top share no edge and give false.
    if (lo == 0 && hi == 2)
        nearCorner = 0;
    else if (lo == 1 && hi == 2)
        nearCorner = 1;
    else if (lo == 1 && hi == 3)
        nearCorner = 2;
    else if (lo == 0 && hi == 3)
        nearCorner = 3;
    else
        return false;
    // Far corners sit four places after the near ones, so right (1) and top (3) give corners 2 and
    // 6.
    farCorner = nearCorner + 4;
    return true;
}

void FaceEdgeCorners(int face, int side, int& first, int& second)
{
    // The corner pair of a side plane on the near face (face 4), shifted by 4 on the far face.
    static const int kPairs[4][2] = { { 0, 3 }, { 1, 2 }, { 0, 1 }, { 3, 2 } };
    // Example: the far face (5) with the right side (1) takes the pair 1, 2 and shifts it to
    // corners 5 and 6.
    const int shift = face == 5 ? 4 : 0;
    first = kPairs[side][0] + shift;
    second = kPairs[side][1] + shift;
}

// The part of one list that one job handles. Blocks of a list have separate output ranges, so
// their jobs write to the same index array without a lock.
struct CullBlock
{
    int32_t begin; // index of the block's first node in its list's arrays
    int32_t start; // offset in the list's output
    int32_t count;
    int32_t kept;
    MinMaxAABB bounds; // empty until the block keeps a caster (and the light wants the bounds)
};

// One light's cull of one renderer list: its blocks and, once the last of them is done, its
// combine step, which frees it.
struct ListCullJobData
{
    // Borrowed: the result belongs to the output and outlives this record, which CombineListJob
    // deletes.
    ShadowCasterCullResult* result;
    int32_t list;
    int32_t blockCount;
    std::atomic<int32_t> remaining; // blocks not yet done
    MinMaxAABB* boundsOut; // the list's receiver bounds; null when the light does not want them
    CullBlock blocks[16];
};

// A job index of the cull: the list cull and its block.
struct CullBlockRef
{
    ListCullJobData* cull;
    int32_t block;
};

// Shared by all jobs of one scheduled cull. It is handed to the output as jobData and freed by
// ShadowCullingOutput::Complete, after the fences.
struct CasterCullJobData
{
    const SceneNodeLists* scene;
    ShadowCullingOutput* output;
    // One entry for each light, list and block; the index a block job receives is a position in
    // this array.
    dynamic_array<CullBlockRef> blocks{ kMemTempJobAlloc };
    // With occlusion: the module and the receivers' (minimum, maximum) corners.
    UmbraModule* module = nullptr;
    dynamic_array<Vector3f> receivers{ kMemTempJobAlloc };
};

// The receivers: the world boxes of the camera's visible renderers of lists 1 to 4 (the baked
// static ones the module knows from the camera's visibility), each with the renderer it came from.
void GatherReceiversJob(void* userData)
{
    CasterCullJobData& data = *static_cast<CasterCullJobData*>(userData);
    const ShadowOcclusionInput& occlusion = data.output->occlusion;
    dynamic_array<ShadowReceiverSource>& sources = data.output->receiverSources;
    // The counts are summed first so that both arrays get their final size at once. A negative
    // count adds nothing here and runs no iteration below.
    size_t total = 0;
    for (int32_t l = 1; l < kSceneNodeListCount; ++l)
        total += static_cast<size_t>(std::max(occlusion.visibleCounts[l], 0));
    data.receivers.resize_uninitialized(2 * total);
    sources.resize_uninitialized(total);
    size_t out = 0;
    for (int32_t l = 1; l < kSceneNodeListCount; ++l)
    {
        const AABB* bounds = occlusion.parameters->renderers[l].bounds;
        for (int32_t k = 0; k < occlusion.visibleCounts[l]; ++k, ++out)
        {
            const int32_t index = occlusion.visibleIndices[l][k];
            const AABB& box = bounds[index];
            data.receivers[2 * out] = box.m_Center - box.m_Extent;
            data.receivers[2 * out + 1] = box.m_Center + box.m_Extent;
            // Entry k describes the corner pair at 2k and 2k + 1, so a receiver's number leads
            // back to its list and renderer.
            sources[out] = ShadowReceiverSource{ l, index };
        }
    }
}

// Runs once per light after the receivers are gathered. Jobs share the receivers for reading, and
// each passes its own light's visibility object, which CullBlockJob later uses.
void QueryCastersJob(void* userData, unsigned index)
{
    CasterCullJobData& data = *static_cast<CasterCullJobData*>(userData);
    const ShadowCasterCullResult& result = *data.output->lights[index];
    const SharedLightData& light = *result.light;
    OcclusionKit::ShadowLight kitLight{};
    const bool directional = light.m_Type == kLightDirectional;
    kitLight.kind = directional ? 0 : 1;
    const Vector3f position = light.GetWorldPosition(), forward = light.GetForward();
    for (int axis = 0; axis < 3; ++axis)
    {
        kitLight.position[axis] = position[axis];
        kitLight.direction[axis] = forward[axis];
    }
    // A directional light's shadow is followed as far as the camera sees.
    const ShadowViewInfo& view = data.output->viewInfo;
    // With far clip 1000 and shadow distance 50 a directional light gets range 1000; the other
    // types use their own range.
    kitLight.range = directional ? std::max(view.farClip, view.shadowDistance) : light.m_Range;
    const SceneCullingParameters& parameters = *data.output->occlusion.parameters;
    data.module->QueryShadowCasters(result.occlusionCasters, parameters.umbraVisibility, parameters, kitLight, data.receivers.data(),
                                    static_cast<int32_t>(data.receivers.size() / 2));
}

void CombineListJob(ListCullJobData* cull);

// Narrows one block in steps: occlusion if there is any, the light's planes, the test for the
// light's type, then the optional callback. It then stores the count and bounds and signs off the
// block, which may delete the list's record.
void CullBlockJob(void* userData, unsigned index)
{
    CasterCullJobData& data = *static_cast<CasterCullJobData*>(userData);
    ListCullJobData* cull = data.blocks[index].cull;
    CullBlock& block = cull->blocks[data.blocks[index].block];
    ShadowCasterCullResult& result = *cull->result;
    const int32_t listIndex = cull->list;
    const SceneNode* nodes = data.scene->NodesOf(listIndex);
    const AABB* bounds = data.scene->BoundsOf(listIndex);
    IndexList list;
    // The list writes straight into this block's part of the light's index array, which has room
    // for the block's full count.
    list.indices = result.indices[listIndex].data() + block.start;
    NodeCullingParameters planes;
    planes.planes = result.cullingParameters.cullingPlanes;
    planes.planeCount = result.cullingParameters.cullingPlaneCount;
    if (result.occlusionCasters != nullptr)
    {
        // The module first keeps the casters that can darken a receiver the camera sees.
        for (int32_t i = 0; i < block.count; ++i)
            list.indices[i] = block.begin + i;
        OcclusionKit::IndexList kept{ list.indices, block.count, block.count };
        data.module->CullIndexList(bounds, result.occlusionCasters, kept);
        list.count = kept.count;
        // This call thins the list the module left, while the other branch builds its list from
        // the block's node range.
        FrustumCullNodeList(planes, bounds, list);
    }
    else
        FrustumCullNodeRange(list, planes, bounds, block.begin, block.begin + block.count);
    const int32_t type = result.light->m_Type;
    if (type == kLightSpot)
        ShadowCasterSpotCullNodeList(list, nodes, bounds, result.caster);
    else if (type == kLightPoint)
        ShadowCasterSphereCullNodeList(list, nodes, bounds, result.caster);
    else
        ShadowCasterCullNodeList(list, nodes, bounds, result.caster);
    if (result.occlusionCasters != nullptr && data.output->casterCallback != nullptr)
    {
        data.output->casterCallback(data.output->casterCallbackData, result, *data.scene, listIndex, list);
        // The count is held to the block's size after the callback. A larger one would make the
        // combine step copy indices that belong to the next block.
        list.count = std::clamp(list.count, 0, block.count);
    }
    block.kept = list.count;
    // Without a kept caster the bounds stay empty, and the combine step skips them by testing
    // kept.
    if (cull->boundsOut != nullptr && list.count > 0)
        block.bounds = CalculateNodeListBounds(bounds, list);
    // The block that finishes its list last combines it: a list waits only for its own blocks.
    if (cull->remaining.fetch_sub(1, std::memory_order_acq_rel) == 1)
        CombineListJob(cull);
}

// Runs inside the job of the list's last block, so no other job uses this list any more. Other
// lists may be combining at the same time, which is why counts and bounds are kept per list.
void CombineListJob(ListCullJobData* cull)
{
    ShadowCasterCullResult& result = *cull->result;
    int32_t* indices = result.indices[cull->list].data();
    int32_t count = 0;
    // Going upwards keeps unread indices intact, since a block never keeps more than its size. If
    // blocks starting at 0 and 4096 keep 100 and 50, the second moves from 4096 to 100 and the
    // total is 150.
    for (int32_t b = 0; b < cull->blockCount; ++b)
    {
        const CullBlock& block = cull->blocks[b];
        if (cull->boundsOut != nullptr && block.kept > 0)
        {
            cull->boundsOut->Encapsulate(block.bounds.m_Min);
            cull->boundsOut->Encapsulate(block.bounds.m_Max);
        }
        // Blocks come in order: each moves its kept indices down behind the last.
        std::copy(indices + block.start, indices + block.start + block.kept, indices + count);
        count += block.kept;
    }
    result.counts[cull->list] = count;
    ORVEX_DELETE(cull, kMemTempJobAlloc);
}
} // namespace shadowcasterculling_detail

using namespace shadowcasterculling_detail;

SceneNodeLists GetSceneNodeLists(const CullingScene& scene)
{
    SceneNodeLists lists;
    lists.nodes = scene.GetNodes();
    lists.bounds = scene.GetBounds();
    // Static nodes come first in the arrays. With 300 static nodes out of 1000, list 0 covers 0 to
    // 299 and list 1 covers 300 to 999.
    const int32_t statics = scene.GetStaticNodeCount();
    lists.lists[0] = SceneNodeList{ 0, statics };
    lists.lists[1] = SceneNodeList{ statics, static_cast<int32_t>(scene.GetNodeCount()) };
    // The remaining lists are empty ranges at the end of the nodes, so no blocks are made for
    // them.
    for (int l = 2; l < kSceneNodeListCount; ++l)
        lists.lists[l] = SceneNodeList{ lists.lists[1].end, lists.lists[1].end };
    return lists;
}

int CountNonEmptyNodeLists(const SceneNodeLists& lists)
{
    int count = 0;
    for (const SceneNodeList& list : lists.lists)
        count += list.Size() > 0 ? 1 : 0;
    return count;
}

// Copies what the cull needs from the camera, so the jobs read this snapshot and not the camera.
// The order counts: the inverse matrix feeds the corner test, that test picks the cull matrix, and
// the planes are taken from the cull matrix.
void BuildShadowViewInfo(const Camera& camera, bool useCullSphere, float shadowDistance, ShadowViewInfo& out)
{
    out.cameraToWorld = camera.GetCameraToWorldMatrix();
    out.worldToClip = camera.GetWorldToClipMatrix();
    out.cameraWorldToClip = out.worldToClip;
    Matrix4x4f::InvertFull(out.worldToClip, out.clipToWorld);
    out.cullingMask = camera.GetCullingMask();
    const Transform* transform = camera.GetTransformPtr();
    out.position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    // Camera space looks down -z: the matrix's third axis is the backward one.
    out.viewDirection = SafeNormalize(out.cameraToWorld.GetAxisZ());
    out.forward = out.viewDirection * -1.0f;
    const Rectf pixels = camera.GetPixelRect();
    out.pixelWidth = pixels.width;
    out.pixelHeight = pixels.height;
    out.viewportHeight = static_cast<int32_t>(pixels.height);
    out.stereo = camera.GetStereoEnabled();
    out.orthographic = camera.GetOrthographic();
    out.orthographicSize = camera.GetOrthographicSize();
    out.shadowDistance = shadowDistance;
    out.projectionNear = camera.GetProjectionNear();
    out.projectionFar = camera.GetProjectionFar();
    out.nearClip = camera.GetNear();
    out.farClip = camera.GetFar();
    out.fieldOfView = camera.GetFieldOfView();
    out.aspect = camera.GetAspect();
    // The factor that pulls far corners in to the shadow distance: 50 / 1000 = 0.05. A far
    // distance of 0 gives 0 instead of a division by zero.
    out.shadowDistanceOverFar = out.projectionFar != 0.0f ? shadowDistance / out.projectionFar : 0.0f;
    out.rangeProjection = camera.CalculateProjection(out.projectionNear, out.projectionFar);
    for (int32_t layer = 0; layer < 32; ++layer)
        out.layerCullDistances[layer] = camera.GetLayerCullDistance(layer);
    out.layerCullSpherical = camera.GetLayerCullSpherical();

    // An oblique or custom projection does not bound what casts into the view: each near corner
    // pushed out to the far distance must land within a tenth of its edge of the far corner.
    Vector3f corners[8];
    FrustumCornersFromInverseMatrix(out.clipToWorld, corners);
    // With near 0.3 and far 30 the push is 100, which carries a near corner of a plain perspective
    // view onto its far corner. A near distance of 0 or less cannot be scaled this way and counts
    // as irregular.
    bool regular = out.projectionNear > 0.0f;
    const float push = regular ? out.projectionFar / out.projectionNear : 0.0f;
    for (int i = 0; i < 4 && regular; ++i)
    {
        const Vector3f pushed = out.position + (corners[i] - out.position) * push;
        // The lengths are squared, so 0.01 stands for a tenth. An orthographic view with half size
        // 5, near 0.3 and far 100 fails: its corner lands about 1667 off the axis instead of 5,
        // and the projection is rebuilt below.
        regular = SqrMagnitude(pushed - corners[i + 4]) <= 0.01f * SqrMagnitude(corners[i + 4] - corners[i]);
    }
    out.cullMatrix = regular ? out.worldToClip : camera.CalculateProjection(out.nearClip, out.farClip) * camera.GetWorldToCameraMatrix();
    // Both eyes get the mono matrix first, so the pair is filled in for a camera without stereo
    // too.
    out.stereoCullMatrices[0] = out.stereoCullMatrices[1] = out.cullMatrix;
    if (out.stereo)
        for (int eye = 0; eye < 2; ++eye)
            out.stereoCullMatrices[eye] = camera.GetStereoWorldToClipMatrix(eye);

    ExtractProjectionPlanes(out.cullMatrix, out.frustumPlanes);
    const float along = Dot(out.forward, out.position);
    // The near and far planes are replaced by ones square to the view direction. Normals point
    // inwards: with the camera at the origin, near 0.3 and shadow distance 50, a point 20 ahead is
    // 19.7 inside the near plane and 30 inside the far one.
    out.frustumPlanes[4] = Plane(out.forward, -(along + out.nearClip));
    out.frustumPlanes[5] = Plane(out.forward * -1.0f, along + shadowDistance);
    std::copy(out.frustumPlanes, out.frustumPlanes + 6, out.fullFrustumPlanes);
    // The full set differs only here: it ends at the far clip, while frustumPlanes ends at the
    // shadow distance.
    out.fullFrustumPlanes[5] = Plane(out.forward * -1.0f, along + out.farClip);

    // Reset first, so a reused view info does not keep the sphere of an earlier call.
    out.cullSphere = ShadowCullSphere();
    if (useCullSphere)
    {
        // The sphere's far end always lies at the shadow distance, as h + (1 - h) = 1. With a 60
        // degree field of view and distance 50, h is 0.267: the centre is 13.3 ahead and the
        // radius 36.7. A wider view moves the centre back to the camera and enlarges the sphere.
        const float h = out.orthographic ? 0.4f : 0.4f * std::clamp(1.0f - out.fieldOfView / 180.0f, 0.0f, 1.0f);
        out.cullSphere.center = out.position + out.forward * (h * shadowDistance);
        out.cullSphere.radius = (1.0f - h) * shadowDistance;
        out.cullSphere.sqRadius = out.cullSphere.radius * out.cullSphere.radius;
        out.cullSphere.useSphere = true;
    }
}

ShadowCullData GetShadowCullData(const ShadowViewInfo& view)
{
    ShadowCullData data;
    data.useSphere = view.cullSphere.useSphere;
    data.sphereCenter = view.cullSphere.center;
    data.sphereRadius = view.cullSphere.radius;
    // A box whose centre lies inside the sphere meets it: no further test needed.
    data.innerSqRadius = view.cullSphere.sqRadius;
    // This is the plane at the shadow distance, not the one at the far clip.
    data.farPlane = view.frustumPlanes[5];
    return data;
}

// Builds the planes of the view volume extended towards the light. A view plane stays if moving
// towards the light does not leave it; where a kept plane meets a dropped one, a new plane through
// their edge and the light closes the volume. For a directional light, the vector is the direction
// the light travels.
void CalculateLightCullingPlanes(const Plane frustum[6], uint32_t excluded, bool directional, const Vector3f& light, const Matrix4x4f& inverseCull,
                                 const Vector3f& cameraPosition, bool perspective, float nearFactor, float farFactor, LightCullingPlanes& out)
{
    out.count = 0;
    bool facing[6], usable[6];
    for (int i = 0; i < 6; ++i)
    {
        Plane plane = frustum[i];
        if (directional)
        {
            // Normals point inwards. For light going straight down, the bottom plane (normal up)
            // gives -1 and stays, while the top plane gives +1 and is dropped, so casters above
            // the view are kept.
            facing[i] = Dot(plane.normal, light) < 0.0f;
            usable[i] = true;
        }
        else
        {
            const float s = plane.GetDistanceToPoint(light);
            // A local light clearly outside a plane drops it, because casters may stand between
            // the light and the view on that side.
            if (s <= -0.01f)
            {
                facing[i] = false;
                usable[i] = true;
            }
            else
            {
                facing[i] = true;
                // Within 0.01 of the plane the light is too close for a stable edge plane, so the
                // plane is kept but its edges are skipped.
                usable[i] = s >= 0.01f;
                // At s = -0.005 the plane moves outwards by 0.005, so that the light lies on it
                // and not outside.
                if (s < 0.0f)
                    plane.distance -= s; // the light lies on the plane
            }
        }
        if (facing[i] && (excluded & (1u << i)) == 0 && out.count < kMaxLightCullingPlanes)
            out.planes[out.count++] = plane;
    }

    Vector3f corners[8];
    FrustumCornersFromInverseMatrix(inverseCull, corners);
    // Corners slide along their rays from the camera to the wanted depths. A far factor of 0.5
    // brings corners at depth 100 to depth 50, matching the far plane passed in.
    if (perspective)
        for (int i = 0; i < 8; ++i)
            corners[i] = cameraPosition + (corners[i] - cameraPosition) * (i < 4 ? nearFactor : farFactor);

    // An edge counts only if exactly one of its planes faces the light. Only plane a is checked
    // against the excluded set: the face loop passes the near or far plane as a, so a cascade that
    // excludes its sides still gets the edges of its own faces.
    auto addEdge = [&](int a, int b, const Vector3f& p0, const Vector3f& p1) {
        if (facing[a] == facing[b] || !usable[a] || !usable[b] || (excluded & (1u << a)) != 0 || out.count >= kMaxLightCullingPlanes)
            return;
        Vector3f normal;
        if (directional)
        {
            normal = Cross(SafeNormalize(p1 - p0), light);
            // An edge parallel to the light spans no plane with it, so there is nothing to add.
            if (Magnitude(normal) < 0.001f)
                return;
        }
        else
        {
            normal = Cross(p1 - p0, light - p0);
            if (Magnitude(normal) < 1e-6f)
                return; // the light lies on the edge's line
        }
        normal = SafeNormalize(normal);
        Plane plane(normal, -Dot(normal, p0));
        // Inside is where the two planes' interiors lie.
        if (Dot(normal, frustum[a].normal + frustum[b].normal) < 0.0f)
            plane = Plane(normal * -1.0f, -plane.distance);
        out.planes[out.count++] = plane;
    };
    static const int kSideCycle[4] = { 0, 2, 1, 3 }; // left, bottom, right, top
    // Neighbours in this cycle always share an edge, so opposite sides are never paired. These
    // four edges and the eight of the two faces below make up the twelve edges of the frustum.
    for (int k = 0; k < 4; ++k)
    {
        const int a = kSideCycle[k], b = kSideCycle[(k + 1) & 3];
        int nearCorner = 0, farCorner = 0;
        if (SideEdgeCorners(a, b, nearCorner, farCorner))
            addEdge(a, b, corners[nearCorner], corners[farCorner]);
    }
    for (int face = 4; face < 6; ++face)
        for (int side = 0; side < 4; ++side)
        {
            int first = 0, second = 0;
            FaceEdgeCorners(face, side, first, second);
            addEdge(face, side, corners[first], corners[second]);
        }
}

// The planes for the whole view: nothing is excluded, near corners stay where they are, and far
// corners of a perspective view come in to the shadow distance.
void BuildLightCullingPlanes(const ShadowViewInfo& view, const SharedLightData& light, LightCullingPlanes& out)
{
    const bool directional = light.m_Type == kLightDirectional;
    const Vector3f vector = directional ? light.GetForward() : light.GetWorldPosition();
    Matrix4x4f inverse;
    Matrix4x4f::InvertFull(view.cullMatrix, inverse);
    CalculateLightCullingPlanes(view.frustumPlanes, 0u, directional, vector, inverse, view.position, !view.orthographic, 1.0f,
                                view.shadowDistanceOverFar, out);
}

// Gives 1 for a light with any non-zero bake type, and also for one with an occlusion mask channel
// while the flag is set. Channel -1 means the bake type alone decides.
int32_t CasterCullingMode(const SharedLightData& light, bool shadowMaskFlag)
{
    if (shadowMaskFlag && light.m_BakingOutput.occlusionMaskChannel != -1)
        return 1;
    return GetLightBakeType(light) != 0 ? 1 : 0;
}

ShadowCasterCullResult::ShadowCasterCullResult()
    : indices{ dynamic_array<int32_t>(kMemTempJobAlloc), dynamic_array<int32_t>(kMemTempJobAlloc), dynamic_array<int32_t>(kMemTempJobAlloc),
               dynamic_array<int32_t>(kMemTempJobAlloc), dynamic_array<int32_t>(kMemTempJobAlloc) }
{
}

// Each list has its own box because lists finish on different threads; they are merged here on
// request. An empty box has its minimum above its maximum and is skipped, so a light without
// casters returns an empty box.
MinMaxAABB ShadowCasterCullResult::ReceiverBounds() const
{
    MinMaxAABB bounds;
    for (const MinMaxAABB& list : listReceiverBounds)
        if (list.m_Min.x <= list.m_Max.x)
        {
            bounds.Encapsulate(list.m_Min);
            bounds.Encapsulate(list.m_Max);
        }
    return bounds;
}

// Counts are written by the combine steps, so the sum is final only after
// ShadowCullingOutput::Complete.
int32_t ShadowCasterCullResult::CasterCount() const
{
    int32_t total = 0;
    for (int32_t c : counts)
        total += c;
    return total;
}

ShadowCullingOutput::ShadowCullingOutput() : lights(kMemTempJobAlloc), receiverSources(kMemTempJobAlloc) {}
ShadowCullingOutput::~ShadowCullingOutput() { Clear(); }

// Waits for the light queries and the block culls, then frees the data they shared. Calling it
// again is harmless, because jobData is null by then.
void ShadowCullingOutput::Complete()
{
    CompleteJobFence(fences[0]);
    CompleteJobFence(fences[1]);
    if (jobData != nullptr)
    {
        ORVEX_DELETE(static_cast<CasterCullJobData*>(jobData), kMemTempJobAlloc);
        jobData = nullptr;
    }
}

void ShadowCullingOutput::Clear()
{
    // Running jobs still use the results and lights released below, so they have to finish first.
    Complete();
    for (ShadowCasterCullResult* result : lights)
    {
        // Gives back the reference PrepareCasterCulls took with Retain.
        if (result->light != nullptr)
            result->light->Release();
        if (result->occlusionCasters != nullptr)
            if (UmbraModule* module = GetUmbraModule())
                module->DestroyShadowCasterVisibility(result->occlusionCasters);
        ORVEX_DELETE(result, kMemTempJobAlloc);
    }
    lights.clear();
    occlusion = ShadowOcclusionInput();
    receiverSources.clear();
    valid = false;
}

namespace shadowcasterculling_detail
{
// The results of the shadowed lights and the blocks of their culls; null when nothing is culled.
CasterCullJobData* PrepareCasterCulls(ActiveLights& lights, const SceneNodeLists& scene, bool shadowMaskFlag, ShadowCullingOutput& output)
{
    // The view info must be filled in before this point. Complete ends an earlier cull but keeps
    // its lights; Clear is what empties them, and new results are appended.
    output.Complete();
    output.scene = scene;
    const ShadowViewInfo& view = output.viewInfo;
    for (size_t i = 0; i < lights.size(); ++i)
    {
        ActiveLight& record = lights[i];
        SharedLightData* light = record.lightData;
        if (!record.castsShadows || light == nullptr || !IntToBool(light->m_Shadows.m_Type))
            continue;
        ShadowCasterCullResult* result = ORVEX_NEW(ShadowCasterCullResult, kMemTempJobAlloc)();
        // The reference keeps the light data alive while jobs read it, until Clear releases it.
        light->Retain();
        result->light = light;
        result->activeLightIndex = static_cast<int32_t>(i);
        result->wantsReceiverBounds = output.receiverBoundsWanted;
        BuildLightCullingPlanes(view, *light, result->planes);
        // The light's culling parameters start as any non-camera cull's, with no per-layer
        // distances; the camera's distances are then put on them, so a caster beyond its layer's
        // distance casts no shadow into the view, as it is not drawn in it.
        CameraCullingParameters& parameters = result->cullingParameters;
        // Only layers in both masks can cast: camera mask 0110 and light mask 0011 leave 0010.
        parameters.InitFromPlanes(view.position, result->planes.planes, result->planes.count, view.cullingMask & light->m_CullingMask);
        // The rest is the camera's: its world-to-clip for what tests the view's matrix, and its
        // projection for the LOD choice, so a caster casts at the LOD the camera draws it with.
        parameters.cullingMatrix = view.cameraWorldToClip;
        parameters.lodParameters.fieldOfView = view.fieldOfView;
        parameters.lodParameters.isOrthographic = view.orthographic;
        parameters.lodParameters.orthoSize = view.orthographicSize;
        std::copy(std::begin(view.layerCullDistances), std::end(view.layerCullDistances), parameters.layerCullDistances);
        parameters.layerCullMode = view.layerCullSpherical ? kLayerCullSpherical : kLayerCullPlanar;
        ShadowCasterCullData& caster = result->caster;
        // Points into this same result, which stays at one address on the heap, so the pointer is
        // good for as long as the result exists.
        caster.layerCullDistances = parameters.layerCullDistances;
        caster.sphericalLayerCulling = parameters.layerCullMode == kLayerCullSpherical;
        caster.cameraPosition = view.position;
        // The plane passes through the camera and faces backwards: a point 20 ahead evaluates to
        // -20.
        caster.farPlaneNormal = view.forward * -1.0f;
        caster.farPlaneOffset = Dot(view.forward, view.position);
        caster.casterLayerMask = parameters.cullingMask;
        caster.casterCullingMode = CasterCullingMode(*light, shadowMaskFlag);
        if (light->m_Type == kLightSpot)
        {
            // The light's view looks along +z while the projection expects -z, so z is mirrored
            // before the spot planes are extracted.
            Matrix4x4f flip;
            flip.SetScale(Vector3f(1, 1, -1));
            caster.spotView = flip * light->m_WorldToLight;
            caster.spotProjection.SetPerspectiveCotan(light->m_SpotCotangent, 0.0001f, light->m_Range);
            ExtractProjectionPlanes(caster.spotProjection * caster.spotView, caster.spotPlanes);
        }
        caster.sphere = Sphere(light->GetWorldPosition(), light->m_Range);
        // Taken before push_back, so the slot is the index the result is about to get. Skipped
        // lights do not reach this line.
        record.shadowSlot = static_cast<int32_t>(output.lights.size());
        output.lights.push_back(result);
    }
    output.valid = true;
    // Lights over a scene without nodes cast nothing: their results keep their zero counts.
    if (output.lights.empty() || CountNonEmptyNodeLists(scene) == 0)
        return nullptr;

    CasterCullJobData* data = ORVEX_NEW(CasterCullJobData, kMemTempJobAlloc)();
    data->scene = &output.scene;
    data->output = &output;
    for (ShadowCasterCullResult* result : output.lights)
        for (int32_t l = 0; l < kSceneNodeListCount; ++l)
        {
            const SceneNodeList& list = scene.lists[l];
            if (list.Size() <= 0)
                continue;
            // Sized for the case that every node is kept. The content stays unset, as only indices
            // written by a block are read.
            result->indices[l].resize_uninitialized(static_cast<size_t>(list.Size()));
            BlockRange ranges[16];
            const int blocks = ConfigureJobBlockRanges(ranges, list.Size(), kMinNodesPerCullBlock);
            if (blocks <= 0)
                continue;
            ListCullJobData* cull = ORVEX_NEW(ListCullJobData, kMemTempJobAlloc)();
            cull->result = result;
            cull->list = l;
            cull->blockCount = blocks;
            // Relaxed order is enough here, since no job has been scheduled yet that could read
            // the counter.
            cull->remaining.store(blocks, std::memory_order_relaxed);
            cull->boundsOut = result->wantsReceiverBounds ? &result->listReceiverBounds[l] : nullptr;
            for (int b = 0; b < blocks; ++b)
            {
                // begin counts in the scene's arrays and start in the list's output: in a list
                // beginning at node 300, a block starting at 4096 has begin 4396 and start 4096.
                cull->blocks[b] = CullBlock{ list.begin + static_cast<int32_t>(ranges[b].startIndex), static_cast<int32_t>(ranges[b].startIndex),
                                             static_cast<int32_t>(ranges[b].rangeSize), 0, MinMaxAABB() };
                data->blocks.push_back(CullBlockRef{ cull, b });
            }
        }
    output.jobData = data;
    return data;
}

// Without a job queue the blocks run here in order and the results are ready on return. The
// dependency can then be ignored, because the earlier steps have also run on this thread.
void ScheduleCullBlocks(CasterCullJobData& data, const JobFence& dependency)
{
    if (HasJobQueue())
        ScheduleJobForEachDepends(data.output->fences[1], &CullBlockJob, &data, static_cast<int>(data.blocks.size()), dependency, nullptr);
    else
        for (unsigned b = 0; b < data.blocks.size(); ++b)
            CullBlockJob(&data, b);
}
} // namespace shadowcasterculling_detail

void ScheduleShadowCasterCulling(ActiveLights& lights, const SceneNodeLists& scene, bool shadowMaskFlag, ShadowCullingOutput& output)
{
    if (CasterCullJobData* data = PrepareCasterCulls(lights, scene, shadowMaskFlag, output))
        ScheduleCullBlocks(*data, JobFence());
}

void ScheduleShadowCasterCullingWithOcclusion(ActiveLights& lights, const SceneNodeLists& scene, bool shadowMaskFlag, ShadowCullingOutput& output)
{
    UmbraModule* module = GetUmbraModule();
    const SceneCullingParameters* parameters = output.occlusion.parameters;
    // Any absent piece of the occlusion setup leads to the plain cull, so a caller need not check
    // first.
    if (module == nullptr || parameters == nullptr || !parameters->useOcclusionCulling || parameters->umbraTome == nullptr ||
        parameters->umbraVisibility == nullptr)
    {
        ScheduleShadowCasterCulling(lights, scene, shadowMaskFlag, output);
        return;
    }
    CasterCullJobData* data = PrepareCasterCulls(lights, scene, shadowMaskFlag, output);
    if (data == nullptr)
        return;
    data->module = module;
    // Made before any job is scheduled, because CullBlockJob chooses its path by this pointer.
    for (ShadowCasterCullResult* result : output.lights)
        result->occlusionCasters = module->CreateShadowCasterVisibility();
    if (HasJobQueue())
    {
        // Gathering must end before the queries, and the queries before the blocks. The local
        // fence is not kept: fences[0] depends on it, so waiting for that one covers both.
        JobFence gathered;
        ScheduleJob(gathered, &GatherReceiversJob, data);
        ScheduleJobForEachDepends(output.fences[0], &QueryCastersJob, data, static_cast<int>(output.lights.size()), gathered, nullptr);
        ScheduleCullBlocks(*data, output.fences[0]);
        return;
    }
    GatherReceiversJob(data);
    for (unsigned l = 0; l < output.lights.size(); ++l)
        QueryCastersJob(data, l);
    ScheduleCullBlocks(*data, JobFence());
}

// Works out for each caster which cascades it has to be drawn into, as one bit per cascade. With a
// single cascade and no stable fit it returns at once and leaves the masks as they were.
void ComputeCasterCascadeMasks(ShadowCasterSplitRange* ranges, size_t rangeCount, const ShadowCascadeInfo* splits, int32_t splitCount,
                               const Vector3f& lightDirection, const Vector3f lightAxes[2], const ShadowViewInfo& view, bool stableFit)
{
    if (splitCount <= 1 && !stableFit)
        return;
    LightCullingPlanes planes[4];
    if (splitCount > 1)
    {
        Matrix4x4f inverse;
        Matrix4x4f::InvertFull(view.cullMatrix, inverse);
        for (int32_t s = 0; s < splitCount && s < 4; ++s)
        {
            if (!splits[s].hasCasters)
                continue;
            Plane frustum[6];
            std::copy(view.frustumPlanes, view.frustumPlanes + 6, frustum);
            // Moves the view's near and far planes to the cascade's ends. With near clip 0.3,
            // shadow distance 50 and a cascade from 5 to 15, the near plane moves 4.7 forwards and
            // the far plane 35 back.
            frustum[4].distance -= splits[s].nearDistance - view.nearClip;
            frustum[5].distance += splits[s].farDistance - view.shadowDistance;
            // The sides and the outermost ends belong to the whole view, whose planes the light's
            // own cull tests. What remains are the planes between neighbouring cascades.
            uint32_t excluded = 0xFu;
            if (s == 0)
                excluded |= 1u << 4;
            if (s == splitCount - 1)
                excluded |= 1u << 5;
            // For a cascade from 5 to 15 with projection near 0.5 and far 100, the factors are 10
            // and 0.15.
            const float nearFactor = view.projectionNear != 0.0f ? splits[s].nearDistance / view.projectionNear : 1.0f;
            const float farFactor = view.projectionFar != 0.0f ? splits[s].farDistance / view.projectionFar : 1.0f;
            CalculateLightCullingPlanes(frustum, excluded, true, lightDirection, inverse, view.position, !view.orthographic, nearFactor, farFactor,
                                        planes[s]);
        }
    }
    // Four cascades give binary 1111. The count is capped at four, like the loops over the splits.
    const uint32_t all = (1u << std::min(splitCount, 4)) - 1u;
    for (size_t r = 0; r < rangeCount; ++r)
    {
        ShadowCasterSplitRange& range = ranges[r];
        uint32_t mask = all;
        const AABB& box = *range.bounds;
        for (int32_t s = 0; s < splitCount && s < 4; ++s)
        {
            if (stableFit)
            {
                // The distance is measured across the light's direction only, so a caster far up
                // towards the light is kept. The box counts as a sphere: with cascade radius 10
                // and extent (3, 4, 0), it is dropped beyond 15.
                const Vector3f d = box.m_Center - splits[s].sphereCenter;
                const float x = Dot(d, lightAxes[0]), y = Dot(d, lightAxes[1]);
                if (std::sqrt(x * x + y * y) > splits[s].sphereRadius + Magnitude(box.m_Extent))
                    mask &= ~(1u << s);
            }
            // Planes were built only for cascades with casters, hence the same test here before
            // they are used.
            if (splitCount > 1 && splits[s].hasCasters && !AABBInsidePlanes(box, planes[s].planes, planes[s].count))
                mask &= ~(1u << s);
        }
        range.cascadeMask = static_cast<int32_t>(mask);
    }
}
