// The scene node filters: the small tests the camera and shadow-caster culls are built from,
// over the culling scene's flat node array and its parallel world bounds. Each filter either
// fills an empty index list with the passing indices of a node range, or compacts a list in
// place keeping its order; none allocates (the occlusion step's module query takes a scratch
// list of its own). Plain functions for culling jobs: they read the nodes, bounds and
// parameters and write only the list they are given (any thread).
#pragma once

#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Renderers/LODGroupManager.h"

#include <cstddef>
#include <cstdint>

struct SceneCullingParameters;

// A list of node indices; the filters that compact it lower count.
struct IndexList
{
    int32_t* indices = nullptr;
    int32_t count = 0;
};

// What the camera's scene cull reads: the planes, the layer mask, the per-layer cull distances
// with their mode (1 planar: distances along the normal, 2 spherical: from the centre), and the
// LOD selection of each LOD data set (indexed by a node's LOD data index).
struct NodeCullingParameters
{
    const Plane* planes = nullptr;
    int32_t planeCount = 0;
    uint32_t cullingMask = 0xFFFFFFFFu;
    const float* layerCullDistances = nullptr; // 32 values; null: no distance culling
    int32_t layerCullMode = 0;
    Vector3f layerCullNormal{ 0, 0, 1 };
    Vector3f layerCullCenter{ 0, 0, 0 };
    const LODCameraData* lodDataSets = nullptr;
    uint32_t lodDataSetCount = 0;
    // With baked occlusion data in use: the camera's occlusion set-up (its visibility), whose
    // buffer the occlusion step tests the listed boxes against; null: that step keeps the list.
    const SceneCullingParameters* occlusion = nullptr;
    // One byte per node; a non-zero byte sends a visible node's box on through the visible
    // cells' test as well (null: none does).
    const uint8_t* occlusionFlags = nullptr;
};

// What the shadow-caster cull of one light reads (filled by the caster cull).
struct ShadowCasterCullData
{
    const float* layerCullDistances = nullptr; // the camera's 32 values; null: none
    bool sphericalLayerCulling = false;
    Vector3f cameraPosition{ 0, 0, 0 };
    Vector3f farPlaneNormal{ 0, 0, 1 };
    float farPlaneOffset = 0.0f; // added to a layer's distance in the planar test
    uint32_t casterLayerMask = 0xFFFFFFFFu;
    // Non-zero: renderers with a baked lightmap cast no realtime shadows (CasterCullingMode).
    int32_t casterCullingMode = 0;
    // Spot lights: the light's view and projection, and the six world planes of its frustum.
    Matrix4x4f spotView;
    Matrix4x4f spotProjection;
    Plane spotPlanes[6];
    // Point lights: the light's sphere (position, range).
    Sphere sphere{ Vector3f(0, 0, 0), 0.0f };
};

// The camera's shadow range as the receiver and light tests read it: a sphere (with the squared
// radius below which a box centre is inside at once) or the one far plane.
struct ShadowCullData
{
    bool useSphere = false;
    Vector3f sphereCenter{ 0, 0, 0 };
    float innerSqRadius = 0.0f;
    float sphereRadius = 0.0f;
    Plane farPlane{ Vector3f(0, 0, 1), 0.0f };
};

bool IsNodeVisible(const SceneNode& node, const NodeCullingParameters& params);
// list (room for end - begin) = the indices in [begin, end) that are visible and not
// shadows-only, ascending.
void CollectVisibleNodes(const NodeCullingParameters& params, const SceneNode* nodes, int32_t begin, int32_t end, IndexList& list);
// list (room for end - begin) = the indices in [begin, end) whose bounds touch every plane.
void FrustumCullNodeRange(IndexList& list, const NodeCullingParameters& params, const AABB* bounds, int32_t begin, int32_t end);
void FrustumCullNodeList(const NodeCullingParameters& params, const AABB* bounds, IndexList& list);
// The occlusion module's node query over the list (it keeps what the camera's occlusion buffer
// shows, in order); without the module or the parameters' occlusion set-up the list stays.
void OcclusionCullNodeList(const NodeCullingParameters& params, const AABB* bounds, IndexList& list);
bool PassesLayerCullDistance(const SceneNode& node, const AABB& box, const NodeCullingParameters& params);
void LayerDistanceCullNodeList(const NodeCullingParameters& params, const SceneNode* nodes, const AABB* bounds, IndexList& list);
void VisibleAndLayerDistanceCullNodeList(const NodeCullingParameters& params, const SceneNode* nodes, const AABB* bounds, IndexList& list);
// The same without dropping the shadows-only nodes.
void VisibleAndLayerDistanceFilter(const NodeCullingParameters& params, const SceneNode* nodes, const AABB* bounds, IndexList& list);

bool IsShadowCaster(const ShadowCasterCullData& caster, const SceneNode& node, const AABB& box);
void ShadowCasterCullNodeList(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullData& caster);
void ShadowCasterSphereCullNodeList(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullData& caster);
void ShadowCasterSpotCullNodeList(IndexList& list, const SceneNode* nodes, const AABB* bounds, const ShadowCasterCullData& caster);

// The box around the listed bounds; an empty list gives the inverted infinite box.
MinMaxAABB CalculateNodeListBounds(const AABB* bounds, const IndexList& list);
bool IsWithinShadowRange(const ShadowCullData& shadow, const AABB& box);
