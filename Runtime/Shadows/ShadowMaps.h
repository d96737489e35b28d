// Shadow maps: for one shadowed light of one camera, BeginShadowMapJob copies what the later
// steps need into a ShadowMapJobHeader (light settings, quality settings, the camera's shadow
// view, the caster render nodes), sizes the map and picks its format, and schedules
// FitShadowProjections, which fits the light's views (cascades of a directional light, six cube
// faces of a point light, one spot view) on a job worker. RenderShadowMapFromJob then waits for
// it and draws the casters into a temporary render texture, split by split, through the
// device's render jobs (one ShadowMapJobHeaderScratch each).
//
// Threads: BeginShadowMapJob and RenderShadowMapFromJob on the main thread; the fitting job
// writes only its header; render jobs each own one scratch and only read the header.
//
// Casters of the camera-facing kinds (particles, trails, lines) draw without normal bias; each
// caster draws with its own LOD fade. Parallel render jobs run one after another when the device
// runs them so.
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class CullResults;
class RenderTexture;
class Shader;
class SharedLightData;
class SharedMaterialData;
struct ActiveLight;

// The events of a light's command buffers around its shadows, with the pass masks they run with
// (bits 0-5 the point light's cube faces, 6-9 the directional cascades, 10 a spot light).
enum LightEvent : int32_t
{
    kLightEventBeforeShadowMap = 0,
    kLightEventAfterShadowMap = 1,
    kLightEventBeforeScreenspaceMask = 2,
    kLightEventAfterScreenspaceMask = 3,
    kLightEventBeforeShadowMapPass = 4,
    kLightEventAfterShadowMapPass = 5,
};
enum : uint32_t
{
    kLightEventMaskPoint = 63,
    kLightEventMaskDirectional = 960,
    kLightEventMaskSpot = 1024,
    kLightEventMaskAll = 0xFFFFFFFFu,
};
// Replays the light's buffers of the event whose masks share a bit with mask, with the keyword
// state's command-buffer-in-shadow-pass flag set meanwhile.
void ExecuteLightCommandBuffers(SharedLightData& light, LightEvent event, uint32_t mask, GlobalShaderContext& keywordState, RenderNodeQueue* queue);
// The light whose shadows are taken for its event bits of a split: 64 << cascade, 1 << face, 1024.
uint32_t LightEventPassMask(int32_t lightType, int32_t split);

// One drawable sub-mesh of a caster.
struct ShadowCasterEntry
{
    int32_t subMeshIndex = 0;
    int32_t passIndex = -1;
    Shader* shader = nullptr; // the replacement shader when one is set, else the material's
    const SharedMaterialData* material = nullptr;
    int32_t subShaderIndex = 0;
    int32_t materialSlot = 0;
};

struct ShadowMapSplit
{
    bool hasCasters = false;
    Matrix4x4f lightToWorld;
    Matrix4x4f view;
    Matrix4x4f projection;
    Matrix4x4f worldToClip;
    Matrix4x4f shadowMatrix;
    Vector3f sphereCenter{ 0, 0, 0 };
    float sphereRadius = -1e9f;
    float texelSizeX = 0.0f;
    float texelSizeY = 0.0f;
    float splitNear = 0.0f;
    float splitFar = 0.0f;
    float projectionNear = 0.0f;
    float projectionFar = 0.0f;
    void Reset();
};

struct ShadowFaceView
{
    Matrix4x4f view;
    Matrix4x4f projection;
    Vector3f direction{ 0, 0, 1 };
};

struct ShadowSpotView
{
    Matrix4x4f view;
    Matrix4x4f projection;
    float nearPlane = 0.0f;
    float farPlane = 0.0f;
};

class ShadowMapJobHeader : public ThreadSharedObject
{
public:
    // Reference count 1, the light retained, under the temporary job label.
    static ShadowMapJobHeader* Create(SharedLightData& light, const MinMaxAABB& receivers);
    void Release() { ThreadSharedObject::Release(kMemTempJobAlloc); }

    SharedLightData* light;
    // The receivers' bounds the caller passed (copied, so the fitting job never reads the caller's).
    MinMaxAABB receiverBounds;
    int32_t shadowProjection = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool isCubemap = false;
    int32_t resolutionShift = 0;
    int32_t customResolution = -1;
    float nearPlaneOffset = 0.0f;
    int32_t format = 3;
    Matrix4x4f stableFitMatrices[2];
    MinMaxAABB casterBounds;
    ShadowViewInfo view;
    dynamic_array<ShadowCasterSplitRange> splitRanges{ kMemTempJobAlloc };
    dynamic_array<ShadowCasterEntry> casters{ kMemTempJobAlloc };
    // The light copy the fitting job makes.
    int32_t lightType = 0;
    float range = 0.0f;
    int32_t shadowType = 0;
    float shadowBias = 0.0f;
    float shadowNormalBias = 0.0f;
    float shadowNearPlane = 0.2f;
    float spotCotangent = 1.0f;
    Vector3f position{ 0, 0, 0 };
    Vector3f direction{ 0, 0, 1 };
    RenderNodeQueue casterQueue{ kMemTempJobAlloc };
    Matrix4x4f worldToShadow[4];
    JobFence jobFence;
    ShadowMapSplit splits[4];
    Vector4f splitSpheres[4];
    float splitDistances[5] = {};
    float splitPercentages[5] = {};
    int32_t splitColumns = 1;
    int32_t splitRows = 1;
    int32_t splitWidth = 0;
    int32_t splitHeight = 0;
    int32_t splitCount = 0;
    int32_t cascadeCount = 1;
    ShadowFaceView faceViews[6];
    ShadowSpotView spotView;
    bool cascadesAllowed = false;
    bool reversedDepth = false;
    int32_t qualityShadows = 0;
    float qualityShadowDistance = 0.0f;

private:
    ShadowMapJobHeader(SharedLightData& light, const MinMaxAABB& receivers);
    ~ShadowMapJobHeader() override;
    friend struct OrvexLabelledNew<ShadowMapJobHeader>;
};

// One render job's share of a shadow map: its copy of the keyword state, its caster ranges and
// the split (cascade or face) it draws. The device sets the device pointer when the job runs.
struct ShadowMapJobHeaderScratch : GfxDeviceAsyncCommandArgs
{
    GlobalShaderContext keywordState;
    dynamic_array<ShadowCasterSplitRange> ranges{ kMemTempJobAlloc };
    bool allowDynamicBatching = false;
    int32_t splitIndex = 0;
};

// The light as the render loop sees it: its record in the camera's light list (shadow slot,
// screen rectangles) and its shared data.
struct ShadowedLight
{
    SharedLightData* light = nullptr;
    const ActiveLight* record = nullptr; // null: no caster culling output
    int32_t cullingIndex = -1;
    float screenSize[2] = { 1.0f, 1.0f };
    float stereoScreenSize[2] = { 0.0f, 0.0f };
};
ShadowedLight MakeShadowedLight(const ActiveLight& record);

// How a map is cut: 2 directional cascades side by side in a map half as high as wide, 4 in a
// square cut 2 x 2; every other map is one square split.
struct ShadowMapLayout
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t columns = 1;
    int32_t rows = 1;
};
ShadowMapLayout LayoutShadowMap(int32_t size, int32_t lightType, int32_t cascadeCount);
void ApplyShadowMapLayout(ShadowMapJobHeader& job, const ShadowMapLayout& layout);

// The shadow pass's prepare-shadow-casters list (main thread): BeginShadowMapJob invokes it with
// the light's shadow casters and their count once their caster cull is complete, before the
// renderer types' preparation hooks. With an entry here a camera's cull finishes its post-cull
// split before it sets up any caster. The shadow code owns it: the engine's 55 global lists
// have none for that moment.
class BaseRenderer;
CallbackList<BaseRenderer* const*, uint32_t>& GetPrepareShadowCastersCallbacks();

// Null when the receivers are empty, there is nothing to cast, or no usable format exists.
ShadowMapJobHeader* BeginShadowMapJob(CullResults& results, const ShadowedLight& light, const MinMaxAABB& receiverBounds);
// The job body (any thread): the caster entries, the bounds and every split's matrices.
void FitShadowProjections(ShadowMapJobHeader& job);
// Its directional part over the gathered caster ranges and bounds: each cascade's light view
// (close fit to the receivers, or stable fit to the split's sphere, snapped to whole texels),
// the cascade masks and the world-to-shadow matrices into the cascades' tiles.
void FitDirectionalSplits(ShadowMapJobHeader& job);
// The map in a temporary render texture (null when none can be had); renderTargetFlags are
// ORed with 0xc when the map is made current.
RenderTexture* RenderShadowMapFromJob(ShadowMapJobHeader& job, GlobalShaderContext& keywordState, uint32_t renderTargetFlags);

// NextPow2 of a screen-derived size per light type, or of a custom resolution, clamped.
int32_t ChooseShadowMapSize(const ShadowViewInfo& view, int32_t lightType, const float screenSize[2], int32_t resolutionShift, int32_t customResolution);
int32_t NextPowerOfTwo(int32_t value);
// The map's format: -1 for none (a point light without a usable cube format).
int32_t ChooseShadowMapFormat(int32_t lightType);

// The split sort key of one caster entry (bits 0-23 order, 24-39 batch key, 40-62 material, 63
// two-sided).
uint64_t MakeShadowCasterSortKey(const RenderNode& node, const ShadowCasterEntry& entry, const Matrix4x4f& lightViewProjection);
// The casters whose kind code (bits 2-5 of the node's flag word) is 1 (legacy particles, trails,
// lines and particle systems) draw without normal bias.
bool IsNormalBiasFreeCaster(const RenderNode& node);
// Draws the selected ranges' entries sorted by their keys; lightViewProjection orders them.
void DrawShadowCasterList(GfxDevice& device, const ShadowMapJobHeader& job, const ShadowCasterSplitRange* const* ranges, size_t rangeCount,
                          const Matrix4x4f& lightViewProjection, GlobalShaderContext& keywordState, bool allowDynamicBatching);
