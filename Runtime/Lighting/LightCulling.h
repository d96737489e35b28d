// Per-camera light culling: which lights can affect a camera's view and how. Directional lights
// all count (the brightest first, as the main light); spot and point lights whose culling sphere
// reaches into the frustum are visible (with screen rectangles for scissoring); those just
// outside it contribute with a fade. The result, ActiveLights, holds one ActiveLight per light
// in a fixed order, each with a reference to the light's render data, so a frame renders from a
// snapshot while the lights keep changing.
//
// Threads: gathering, the directional records and the camera-render-pass callbacks run on the main
// thread; the culling blocks run as jobs over the job system, each writing only its block's
// ranges; the combine and the finishing step run after them. Jobs read render data only through
// the gathered pointers and references.
//
// Shadows: a light casts in this view when it reaches the camera's shadow range
// (ShadowCasterTest); once the records are final SetupShadowsForLights schedules the caster
// culls of the lights that cast (the camera built the shadow view info before the light cull,
// which reads its cull sphere).
//
// Occlusion: a camera that culled with baked occlusion data hands its culling parameters in;
// each culling block then lets the occlusion module drop the visible lights whose box the
// camera cannot see (shadow-casting lights first, the others after them).
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdint>

struct SceneNodeLists;

class Camera;
class ShadowCullingOutput;
struct SceneCullingParameters;

struct ActiveLight
{
    SharedLightData* lightData = nullptr; // one reference, released with the list
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    int32_t lightmappingMask = 0;
    int32_t shadowSlot = -1;
    bool castsShadows = false;
    bool visible = false;
    int32_t bakeType = 0;
    uint32_t cullingMask = 0;
    bool touchesNearPlane = false;
    bool touchesFarPlane = false;
    Vector3f boundsCenter{ 0, 0, 0 };
    Vector3f boundsExtent{ 0, 0, 0 };
    Rectf screenRects[2];
    bool stereo = false;
    bool hasCookie = false;
    TextureBindInfo cookieBindInfo;
    int32_t renderMode = 0;
    int32_t type = 0;
    Vector4f cullingSphere{ 0, 0, 0, 0 };
    Vector4f positionAndRange{ 0, 0, 0, 0 };
    float importance = 0;
    bool offScreen = false;
    float fade = 1.0f;
    // Read by the forward set-up: a mixed light is already in a lightmapped object's lightmap.
    bool IsBaked() const { return bakeType == 1; }
    float intensityMultiplier = 1.0f;
};

class ActiveLights
{
public:
    ActiveLights();
    ~ActiveLights();
    ActiveLights(const ActiveLights&) = delete;
    ActiveLights& operator=(const ActiveLights&) = delete;

    // Drops every record with its reference; the flags and counts become 0.
    void Clear();
    size_t size() const { return records.size(); }
    ActiveLight& operator[](size_t i) { return records[i]; }
    const ActiveLight& operator[](size_t i) const { return records[i]; }

    dynamic_array<ActiveLight> records;
    bool hasMainLight = false;
    int32_t directionalCount = 0;
    int32_t visibleSpotCount = 0;
    int32_t visiblePointCount = 0;
    int32_t offScreenSpotCount = 0;
    int32_t offScreenPointCount = 0;
    bool directionalShadows = false;
    bool directionalShadowMask = false;
    bool localShadowMask = false;
};

// What the light culling reads of the camera.
struct LightCullingCameraData
{
    Vector3f position{ 0, 0, 0 };
    Vector3f forward{ 0, 0, 1 };
    float projectionNear = 0.3f; // the near-plane distance of the projection
    float nearClip = 0.3f;
    float farClip = 1000.0f;
    float shadowDistance = 0.0f;
    bool hasShadowCullingSphere = false;
    Vector4f shadowCullingSphere{ 0, 0, 0, 0 };
    uint32_t cullingMask = 0xFFFFFFFFu;
    Plane frustumPlanes[6];
    int32_t planeCount = 6;
    Matrix4x4f viewProjection[2];
    bool stereo = false;
    // The camera's culling parameters when it culled with baked occlusion data, else null.
    const SceneCullingParameters* occlusion = nullptr;
    // The five renderer lists the shadowed lights' casters are culled over (null: the renderer
    // scene's, which holds only the static and dynamic ones).
    const SceneNodeLists* casterLists = nullptr;
};

struct LightCullingCameraParams
{
    Plane viewPlane;
    float farDistance = 0;
    bool shadows = false;
    uint32_t cullingMask = 0;
};

enum { kMaxLightCullingBlocks = 16 };

// The job data of one camera's light culling, sized for n gathered lights.
struct LightCullingData
{
    explicit LightCullingData(size_t lightCapacity);

    LightCullingCameraData camera;
    LightCullingCameraParams params;
    dynamic_array<SharedLightData*> lights;
    dynamic_array<Vector4f> cullingSpheres;
    dynamic_array<uint8_t> shadowFlags;
    dynamic_array<AABB> lightBounds; // the culling spheres' boxes, for the occlusion test
    dynamic_array<float> fadeValues; // per light
    dynamic_array<Rectf> screenRects; // two per light (the second used in stereo)
    dynamic_array<uint32_t> onScreenBits;
    dynamic_array<int32_t> visibleList;
    dynamic_array<int32_t> fadeList;
    int32_t visibleCount = 0;
    int32_t fadeCount = 0;
    ActiveLights extraRecords; // from the camera-render-pass callbacks
    int32_t extraSpotCount = 0;
    int32_t extraPointCount = 0;
    BlockRange blocks[kMaxLightCullingBlocks];
    int32_t blockVisibleCounts[kMaxLightCullingBlocks] = {};
    int32_t blockFadeCounts[kMaxLightCullingBlocks] = {};
    int32_t blockCount = 0;
    // The camera's caster culls; null: no shadows for this cull.
    ShadowCullingOutput* shadowOutput = nullptr;
};

// Realtime 0, mixed 1, baked 2 (an area light is baked).
int32_t GetLightBakeType(const SharedLightData& light);
bool IsLightVisible(const SharedLightData& light, uint32_t cullingMask);
// Fills directionals and the data's lights, spheres and shadow flags from the light list.
void GatherLights(dynamic_array<SharedLightData*>& directionals, LightCullingData& data);
void BuildDirectionalActiveLights(SharedLightData* const* directionals, size_t count, ActiveLights& out);
void SetupDirectionalActiveLight(SharedLightData& light, ActiveLight& record);
void SetupLocalActiveLight(const LightCullingCameraParams& params, const LightCullingCameraData& camera, SharedLightData& light,
                           const Vector4f& sphere, const Rectf* rects, bool stereo, bool visible, ActiveLight& record, float fade);
ActiveLight& AddActiveLight(ActiveLights& lights);
// Returns the on-screen bits (bit e for eye e) and writes one or two rectangles.
uint32_t ComputeLightScissorRects(const LightCullingCameraData& camera, const SharedLightData& light, Rectf* rects);
void FillLightCullingCameraParams(const LightCullingCameraData& camera, LightCullingCameraParams& params);
void InvokeLightCullingCallbacks(LightCullingData& data, Camera* camera);
// The culling blocks then the combine; nothing for no lights.
void ScheduleLightCullingJob(JobFence& fence, LightCullingData& data);
void FinalizeActiveLights(LightCullingData& data, ActiveLights& out);

// One block of the culling job and the combine, as the scheduled jobs run them. A block ends
// with the occlusion test of its visible lights (OcclusionCullLights) when the camera has
// occlusion data and the module is installed.
void CullLightsJob(LightCullingData& data, int32_t block);
// Keeps the visible lights from first on (count of them) whose box the occlusion module finds
// visible, shadow-casting ones first; returns how many remain.
int32_t OcclusionCullLights(LightCullingData& data, int32_t first, int32_t count);
void CombineLightCullingResults(LightCullingData& data);

// The shadow set-up of the finished records: the caster culls of the lights that cast, scheduled
// over the renderer scene into the data's shadow output (nothing without one).
void SetupShadowsForLights(LightCullingData& data, ActiveLights& lights);
// Whether a light's bounds reach the camera's shadow range: its shadow cull sphere, else the
// far plane at the shadow distance.
bool ShadowCasterTest(const LightCullingCameraData& camera, const Vector3f& boundsCenter, const Vector3f& boundsExtent);

// The whole driver for one camera: gathers, culls on the job system, finishes; the records are
// complete when it returns, and the caster culls (with a shadow output) are scheduled. A given
// beforeCasters fence is completed before the caster culls are set up. The output is a camera's
// new culling output: with no light and no camera-render-pass entry only its main-light and
// directional-shadow flags are cleared, and the rest is left as it came. A given lightCulling
// fence is the one the light cull and its finishing job are scheduled into (a camera's culling
// results keep it); it is completed before the records are read.
void CullLights(const LightCullingCameraData& camera, Camera* cameraObject, ActiveLights& out, ShadowCullingOutput* shadows = nullptr,
                JobFence* beforeCasters = nullptr, JobFence* lightCulling = nullptr);
