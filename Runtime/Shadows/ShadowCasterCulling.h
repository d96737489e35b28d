// Shadow caster culling: once per camera the ShadowViewInfo (the camera data every shadowed
// light and shadow-map job shares), per shadowed light up to 10 culling planes built from the
// camera frustum and the light, and the caster cull itself as job-system jobs over the camera's
// five renderer lists; per directional-light cascade the mask of casters that reach it.
//
// Threads: the view info, the planes and the scheduling run on the main thread during the
// camera's cull; the cull blocks and each list's combine step run on job workers, each block
// writing only its own index range and bounds; the caller completes the output's fence before it
// reads the caster lists (BeginShadowMapJob does).
//
// When the camera culled with baked occlusion data, each light's casters are first asked of the
// occlusion module: only those that can throw a shadow onto a receiver the camera sees (a visible
// renderer of lists 1 to 4, or a baked one) go on to the plain tests.
#pragma once

#include "Runtime/Camera/CameraCullingParameters.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shading/ShaderTags.h"
#include "Runtime/Shadows/SceneNodeFilters.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdint>

class Camera;
class CullingScene;
class Shader;
class SharedLightData;
class ActiveLights;
struct SceneCullingParameters;

// The five renderer lists as the culls walk them (static nodes, dynamic nodes, the scene's and
// the camera's intermediate renderers, the terrains' trees). A list is the range [begin, end) of
// its own node and bounds arrays when it has them, else of the lists' shared arrays (the culling
// scene's, where the static and dynamic nodes lie one after the other). Indices written into
// cull outputs index the list's arrays.
enum { kSceneNodeListCount = 5 };
struct SceneNodeList
{
    int32_t begin = 0;
    int32_t end = 0;
    const SceneNode* nodes = nullptr; // null: the shared arrays
    const AABB* bounds = nullptr;
    int32_t Size() const { return end - begin; }
};
struct SceneNodeLists
{
    const SceneNode* nodes = nullptr;
    const AABB* bounds = nullptr;
    SceneNodeList lists[kSceneNodeListCount];
    const SceneNode* NodesOf(int32_t list) const { return lists[list].nodes != nullptr ? lists[list].nodes : nodes; }
    const AABB* BoundsOf(int32_t list) const { return lists[list].bounds != nullptr ? lists[list].bounds : bounds; }
};
// The culling scene's lists: its static and dynamic nodes; the other three, which the culling
// scene does not hold, empty.
SceneNodeLists GetSceneNodeLists(const CullingScene& scene);
// The number of the five lists that hold at least one node.
int CountNonEmptyNodeLists(const SceneNodeLists& lists);

struct ShadowCullSphere
{
    Vector3f center{ 0, 0, 0 };
    float radius = 1e15f;
    float sqRadius = 1e30f;
    bool useSphere = false;
};

struct ShadowViewInfo
{
    Matrix4x4f cameraToWorld;
    Matrix4x4f worldToClip;
    Matrix4x4f clipToWorld;
    Matrix4x4f cullMatrix;
    Matrix4x4f stereoCullMatrices[2];
    Matrix4x4f rangeProjection;
    Matrix4x4f cameraWorldToClip;
    uint32_t cullingMask = 0xFFFFFFFFu;
    Vector3f position{ 0, 0, 0 };
    Vector3f viewDirection{ 0, 0, 0 }; // the camera's backward axis
    Vector3f forward{ 0, 0, 1 };
    float pixelWidth = 0.0f;
    float pixelHeight = 0.0f;
    bool stereo = false;
    bool orthographic = false;
    float orthographicSize = 5.0f;
    int32_t viewportHeight = 0;
    // Left, right, bottom, top, near, far; the far plane at the shadow distance, or (full) at the
    // far clip plane.
    Plane frustumPlanes[6];
    Plane fullFrustumPlanes[6];
    ShadowCullSphere cullSphere;
    float shadowDistance = 0.0f;
    float projectionNear = 0.3f;
    float projectionFar = 1000.0f;
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float fieldOfView = 60.0f;
    float aspect = 1.0f;
    float shadowDistanceOverFar = 0.0f;
    float layerCullDistances[32] = {};
    bool layerCullSpherical = false;
    // The cull's replacement shader: shadow casters look their pass up in it.
    Shader* replacementShader = nullptr;
    ShaderTagID replacementTag = 0;
};

// useCullSphere: stable fit; shadowDistance: min(far clip, the quality level's distance).
void BuildShadowViewInfo(const Camera& camera, bool useCullSphere, float shadowDistance, ShadowViewInfo& out);
// The receiver-range data of a view: its cull sphere, else its far plane.
ShadowCullData GetShadowCullData(const ShadowViewInfo& view);

enum { kMaxLightCullingPlanes = 10 };
struct LightCullingPlanes
{
    Plane planes[kMaxLightCullingPlanes];
    int32_t count = 0;
};
static_assert(kMaxLightCullingPlanes <= CameraCullingParameters::kMaxCullingPlanes, "a light's planes fit the culling parameters");

// The general form: the planes of a frustum (0-5), which to leave out (bit i), the light vector
// (a directional light's forward axis, else its position), the frustum's corners taken from the
// inverse cull matrix and the end-point factors of its edges for a perspective camera.
void CalculateLightCullingPlanes(const Plane frustum[6], uint32_t excluded, bool directional, const Vector3f& light, const Matrix4x4f& inverseCull,
                                 const Vector3f& cameraPosition, bool perspective, float nearFactor, float farFactor, LightCullingPlanes& out);
void BuildLightCullingPlanes(const ShadowViewInfo& view, const SharedLightData& light, LightCullingPlanes& out);

// Realtime lights with the culling output's shadow-mask flag and a mask channel, and baked or
// mixed lights, leave lightmapped renderers out of their casters.
int32_t CasterCullingMode(const SharedLightData& light, bool shadowMaskFlag);

// One shadowed light's cull and its result: the caster indices of each node list and the bounds
// of what was kept (the receivers the deferred loops shadow).
struct ShadowCasterCullResult
{
    ShadowCasterCullResult();
    SharedLightData* light = nullptr; // one reference
    int32_t activeLightIndex = -1;
    LightCullingPlanes planes;
    // What the cull tests the light's casters against: its planes and the light's and the
    // camera's layers together, with the camera's per-layer distances.
    CameraCullingParameters cullingParameters;
    ShadowCasterCullData caster;
    dynamic_array<int32_t> indices[kSceneNodeListCount];
    int32_t counts[kSceneNodeListCount] = {};
    // Per list, the bounds of the casters it kept, grown only when the light wants them (empty
    // otherwise); ReceiverBounds is their union.
    bool wantsReceiverBounds = true;
    MinMaxAABB listReceiverBounds[kSceneNodeListCount];
    MinMaxAABB ReceiverBounds() const;
    // With occlusion: the module's shadow-caster block of this light (destroyed with the output).
    void* occlusionCasters = nullptr;
    int32_t CasterCount() const;
};

// The camera's occlusion cull as the caster culls read it: its culling parameters (the baked data,
// the camera's visibility and its five renderer lists) and per list the camera's visible indices
// into that list's nodes. The visible renderers of lists 1 to 4 are the receivers handed to the
// module (the module knows the baked static ones from the visibility).
struct ShadowOcclusionInput
{
    const SceneCullingParameters* parameters = nullptr;
    const int32_t* visibleIndices[kSceneNodeListCount] = {};
    int32_t visibleCounts[kSceneNodeListCount] = {};
};

// Where one gathered receiver box came from: its renderer list and its index in that list's nodes.
struct ShadowReceiverSource
{
    int32_t list = 0;
    int32_t index = 0;
};

// A last say over one block of a light's casters, on the occlusion path: the kept node indices
// of the block (after the module's and the plain node tests) into the arrays of renderer list
// `list`, which the callback may only narrow (rewrite in place, lower the count). It runs on job
// workers, several blocks at once.
typedef void (*ShadowCasterListCallback)(void* userData, const ShadowCasterCullResult& light, const SceneNodeLists& scene, int32_t list, IndexList& kept);

// A camera's shadow culling: its view info and one result per shadowed light (the active light
// records' shadowSlot index it). Two fences: the first covers the occlusion set-up of the
// casters (the receivers gathered, each light's caster block queried; done at once without
// occlusion), the second the cull blocks, which wait for the first; Complete waits for both.
class ShadowCullingOutput
{
public:
    ShadowCullingOutput();
    ~ShadowCullingOutput();
    ShadowCullingOutput(const ShadowCullingOutput&) = delete;
    ShadowCullingOutput& operator=(const ShadowCullingOutput&) = delete;

    void Clear();
    // Waits for the caster culls (a second call returns at once).
    void Complete();

    bool valid = false;
    ShadowViewInfo viewInfo;
    SceneNodeLists scene;
    dynamic_array<ShadowCasterCullResult*> lights;
    // Set by the camera's cull when it used occlusion culling (cleared with the output).
    ShadowOcclusionInput occlusion;
    // On the occlusion path, per receiver box handed to the module, in the order handed: the
    // renderer it is the box of. Filled by the receivers' gathering job; read after fences[0].
    dynamic_array<ShadowReceiverSource> receiverSources;
    // The two fences, the output's own unless its owner keeps them (a camera's culling results
    // hold them among their fences; UseFences points here before anything is scheduled).
    JobFence* fences = ownFences;
    void UseFences(JobFence* owned) { Complete(); fences = owned != nullptr ? owned : ownFences; }
    void* jobData = nullptr; // the scheduled blocks, freed by Complete
    // Whether the culls grow their lights' receiver bounds; set by the output's owner and kept
    // across its culls (Clear leaves it).
    bool receiverBoundsWanted = true;
    // Installed by the output's owner and kept across its culls (Clear leaves it).
    ShadowCasterListCallback casterCallback = nullptr;
    void* casterCallbackData = nullptr;

private:
    JobFence ownFences[2];
};

// The results for the active lights that cast shadows (their shadowSlot set), planes and caster
// data filled, and the caster cull of all of them scheduled over the scene's node lists.
void ScheduleShadowCasterCulling(ActiveLights& lights, const SceneNodeLists& scene, bool shadowMaskFlag, ShadowCullingOutput& output);
// The same over the output's occlusion input: a job gathers the receivers' boxes, a job per light
// fills its shadow-caster block through the occlusion module, and the cull blocks keep only the
// casters the block passes. Without the module, the data or the camera's visibility, the plain
// scheduling above.
void ScheduleShadowCasterCullingWithOcclusion(ActiveLights& lights, const SceneNodeLists& scene, bool shadowMaskFlag, ShadowCullingOutput& output);

// A caster range as the shadow-map job keeps it: the node's world bounds, its index in the
// caster queue, the cascades it reaches (bit per split), its entries in the caster entry list.
struct ShadowCasterSplitRange
{
    const AABB* bounds = nullptr;
    int32_t nodeIndex = 0;
    int32_t cascadeMask = 1;
    int64_t firstEntry = 0;
    int64_t endEntry = 0;
};

// What the cascade masks read of each split.
struct ShadowCascadeInfo
{
    bool hasCasters = false;
    float nearDistance = 0.0f;
    float farDistance = 0.0f;
    Vector3f sphereCenter{ 0, 0, 0 };
    float sphereRadius = 0.0f;
};

// lightAxes: the light's right and up axes (stable fit measures across them); stableFit picks the
// sphere test.
void ComputeCasterCascadeMasks(ShadowCasterSplitRange* ranges, size_t rangeCount, const ShadowCascadeInfo* splits, int32_t splitCount,
                               const Vector3f& lightDirection, const Vector3f lightAxes[2], const ShadowViewInfo& view, bool stableFit);
