// Shadow maps: sections: light events; the job header; preparing a job (BeginShadowMapJob and
// its size and format rules); fitting the projections (the job body); drawing casters; rendering
// a map from its job.
#include "Runtime/Shadows/ShadowMaps.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/BillboardRenderer.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/BatchRenderer.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

using namespace renderjob_detail;

namespace shadowmaps_detail
{
// Counts split ranges, one per renderer with something to draw, and not the single material
// entries. The division rounds up, so 129 ranges ask for two jobs where 128 ask for one.
constexpr int kCastersPerRenderJob = 128;
// When the shadowed part of the camera's depth range is this small or smaller,
// FitDirectionalSplits leaves the split undrawn instead of building a projection with almost no
// extent.
constexpr float kMinSplitFraction = 1e-5f;

// Recognises only the infinite corners of a box that nothing has been added to; one such corner is
// enough. A box whose corners are finite but swapped is not reported as empty.
bool IsEmptyBox(const MinMaxAABB& box)
{
    const float inf = std::numeric_limits<float>::infinity();
    return (box.m_Min.x == inf && box.m_Min.y == inf && box.m_Min.z == inf) || (box.m_Max.x == -inf && box.m_Max.y == -inf && box.m_Max.z == -inf);
}

// Both boxes are axis-aligned, so taking in two opposite corners takes in the whole box.
void Grow(MinMaxAABB& box, const AABB& with)
{
    box.Encapsulate(with.GetMin());
    box.Encapsulate(with.GetMax());
}

// Clip space -1..1 into texture space 0..1.
Matrix4x4f TextureBiasMatrix()
{
    // The offsets sit in the w column, so the matrix also works before the perspective divide: x
    // becomes 0.5x + 0.5w, which divides to 0.5(x/w) + 0.5. An x/w of -1 gives 0 and an x/w of 1
    // gives 1.
    Matrix4x4f m;
    m.SetIdentity();
    m.Get(0, 0) = m.Get(1, 1) = m.Get(2, 2) = 0.5f;
    m.Get(0, 3) = m.Get(1, 3) = m.Get(2, 3) = 0.5f;
    return m;
}

// Mirrors clip depth for reversed-depth devices. After the texture bias a depth d comes out as 1 -
// d, so the near plane at -1 lands on 1 instead of 0. The matrix is taken by value and the
// caller's projection stays as it was.
Matrix4x4f NegateZRow(Matrix4x4f m)
{
    for (int c = 0; c < 4; ++c)
        m.Get(2, c) = -m.Get(2, c);
    return m;
}

// The view of a light-to-world matrix: its inverse with the z axis negated (cameras look down -z).
Matrix4x4f ViewFromLightToWorld(const Matrix4x4f& lightToWorld)
{
    Matrix4x4f inverse;
    Matrix4x4f::InvertAffine(lightToWorld, inverse);
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    return flip * inverse;
}

// Gives null while there are no quality settings, so callers need a fallback for each value they
// read through it.
const QualitySetting* ShadowMapQuality()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// All the conditions must hold; the directional pass then widens its normal bias. The shadow type
// on the header is filled in by FitShadowProjections, so the answer means something only after the
// job's fence has completed.
bool SoftShadowsInUse(const ShadowMapJobHeader& job)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    return job.shadowType == 2 && caps.shaderLevel >= 30 && job.cascadesAllowed && !caps.lowestAPIClass && job.qualityShadows == 2 &&
           job.qualityShadowDistance > 0.0f;
}

// The cube-face bases, one row per face in mask-bit order: the view rotation's rows.
const Vector3f kFaceAxes[6][3] = {
    { Vector3f(0, 0, -1), Vector3f(0, -1, 0), Vector3f(-1, 0, 0) }, { Vector3f(0, 0, 1), Vector3f(0, -1, 0), Vector3f(1, 0, 0) },
    { Vector3f(1, 0, 0), Vector3f(0, 0, 1), Vector3f(0, -1, 0) },   { Vector3f(1, 0, 0), Vector3f(0, 0, -1), Vector3f(0, 1, 0) },
    { Vector3f(1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, -1) },  { Vector3f(-1, 0, 0), Vector3f(0, -1, 0), Vector3f(0, 0, 1) },
};

// One percent of the range, at most 0.1, unless the light asks for a larger near plane. A range of
// 5 gives 0.05, a range of 50 gives 0.1, and a light setting of 0.2 wins over both.
float LocalNearPlane(const ShadowMapJobHeader& job) { return std::max(job.shadowNearPlane, std::min(0.01f * job.range, 0.1f)); }

// The sort moves these small records instead of the casters. The range field indexes the array
// handed to DrawShadowCasterList, while the entry field indexes the job's whole caster list.
struct SortEntry
{
    uint64_t key;
    uint32_t range;
    uint32_t entry;
};

void ShadowRenderJob(GfxDeviceAsyncCommandArgs* args, void* userData);
} // namespace shadowmaps_detail

using namespace shadowmaps_detail;

// ---- Light events ------------------------------------------------------------------------------
void ExecuteLightCommandBuffers(SharedLightData& light, LightEvent event, uint32_t mask, GlobalShaderContext& keywordState, RenderNodeQueue* queue)
{
    if (light.m_CommandBuffers.GetCount(event) == 0)
        return;
    // The old value is put back rather than cleared, so a caller that already had the flag set
    // finds it unchanged.
    const bool previous = keywordState.commandBufferInShadowPass;
    keywordState.commandBufferInShadowPass = true;
    light.m_CommandBuffers.ExecuteEvent(event, mask, keywordState, queue);
    keywordState.commandBufferInShadowPass = previous;
}

// Point faces use bits 0 to 5 and cascades start at bit 6, so the two kinds never share a bit.
// Face 5 gives 32 and cascade 2 gives 64 << 2 = 256.
uint32_t LightEventPassMask(int32_t lightType, int32_t split)
{
    if (lightType == kLightDirectional)
        return 64u << split;
    if (lightType == kLightPoint)
        return 1u << split;
    return kLightEventMaskSpot;
}

// ---- The job header ----------------------------------------------------------------------------
void ShadowMapSplit::Reset() { *this = ShadowMapSplit(); }

ShadowMapJobHeader::ShadowMapJobHeader(SharedLightData& l, const MinMaxAABB& receivers) : light(&l), receiverBounds(receivers)
{
    // The header keeps the light alive for the fit and for the later rendering; the destructor
    // gives this reference back.
    light->Retain();
    stableFitMatrices[0].SetIdentity();
    stableFitMatrices[1].SetIdentity();
    for (Matrix4x4f& m : worldToShadow)
        std::fill(m.GetPtr(), m.GetPtr() + 16, 0.0f);
    // The w of a sphere holds a squared radius, as FitDirectionalSplits writes it. Minus infinity
    // is below any squared distance, so a sphere that is never fitted contains no point.
    const float inf = std::numeric_limits<float>::infinity();
    for (Vector4f& sphere : splitSpheres)
        sphere = Vector4f(0, 0, 0, -inf);
}

ShadowMapJobHeader::~ShadowMapJobHeader()
{
    // The fit writes into this header and reads the light, so it must have finished before the
    // light is released and the members go away.
    CompleteJobFence(jobFence);
    light->Release();
}

// Allocated under the temporary job label. BeginShadowMapJob calls Release on the paths where it
// gives up; otherwise the job it returns is the caller's to release.
ShadowMapJobHeader* ShadowMapJobHeader::Create(SharedLightData& light, const MinMaxAABB& receivers)
{
    return ORVEX_NEW(ShadowMapJobHeader, kMemTempJobAlloc)(light, receivers);
}

// The result points at the record and its light data without copying them, so the record has to
// outlive it.
ShadowedLight MakeShadowedLight(const ActiveLight& record)
{
    ShadowedLight light;
    light.light = record.lightData;
    light.record = &record;
    light.cullingIndex = record.shadowSlot;
    // A directional light's map is sized from the whole view, so its screen rectangles are not
    // read and it leaves here.
    if (record.type == kLightDirectional)
        return light;
    light.screenSize[0] = record.screenRects[0].width;
    light.screenSize[1] = record.screenRects[0].height;
    if (record.stereo)
    {
        light.stereoScreenSize[0] = record.screenRects[1].width;
        light.stereoScreenSize[1] = record.screenRects[1].height;
    }
    return light;
}

// ---- Preparing a job ---------------------------------------------------------------------------
ShadowMapLayout LayoutShadowMap(int32_t size, int32_t lightType, int32_t cascadeCount)
{
    // The size is that of the whole map and not of one tile. With size 2048, two cascades give a
    // 2048 x 1024 map and four give 2048 x 2048; in both cases each tile is 1024 x 1024.
    ShadowMapLayout layout;
    layout.width = layout.height = size;
    if (lightType == kLightDirectional && cascadeCount == 2)
    {
        layout.height = size / 2; // the two cascades side by side
        layout.columns = 2;
    }
    else if (lightType == kLightDirectional && cascadeCount == 4)
        layout.columns = layout.rows = 2;
    return layout;
}

// The tile size set here feeds the texel sizes of the fit and the viewports of the rendering, so
// it must be in place before the fit is scheduled.
void ApplyShadowMapLayout(ShadowMapJobHeader& job, const ShadowMapLayout& layout)
{
    job.width = layout.width;
    job.height = layout.height;
    job.splitColumns = layout.columns;
    job.splitRows = layout.rows;
    job.splitWidth = layout.width / layout.columns;
    job.splitHeight = layout.height / layout.rows;
}

// Rounds up and leaves exact powers alone: 1000 gives 1024, and 1024 stays. Values of 1 or less,
// negative ones included, give 1. The loop stops at 1 << 30 because another shift would overflow.
int32_t NextPowerOfTwo(int32_t value)
{
    if (value <= 1)
        return 1;
    int32_t result = 1;
    while (result < value && result < (1 << 30))
        result <<= 1;
    return result;
}

int32_t ChooseShadowMapSize(const ShadowViewInfo& view, int32_t lightType, const float screenSize[2], int32_t resolutionShift, int32_t customResolution)
{
    // The size comes from the pixels the light covers, is rounded up to a power of two, halved
    // once per shift step and then held between the type's limits. A spot light covering a quarter
    // of a 1920 x 1080 view in each direction gets 2 * 480 = 960, hence 1024, or 512 with a shift
    // of 1.
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool bigMemory = caps.videoMemoryMB >= 480.0f;
    const float viewW = view.pixelWidth, viewH = view.pixelHeight;
    const int32_t shift = std::max(resolutionShift, 0);
    int32_t size = 0, upper = 0, lower = 0;
    switch (lightType)
    {
        case kLightDirectional:
            // For a view 1920 pixels wide this is 7296, rounded up to 8192. With plenty of memory,
            // shift 0 is then cut to 4096 and shift 1 to 2048, provided the device allows render
            // textures that large.
            size = NextPowerOfTwo(static_cast<int32_t>(static_cast<float>(static_cast<int32_t>(std::max(viewW, viewH))) * 3.8f)) >> shift;
            upper = bigMemory ? (shift == 0 ? 4096 : 2048) : (shift == 0 ? 2048 : 1024);
            upper = std::min(upper, caps.maxRenderTextureSize);
            lower = 32;
            break;
        case kLightSpot:
            size = NextPowerOfTwo(static_cast<int32_t>(2.0f * std::max(screenSize[0] * viewW, screenSize[1] * viewH))) >> shift;
            upper = std::min(bigMemory ? 2048 : 1024, caps.maxRenderTextureSize);
            lower = 16;
            break;
        case kLightPoint:
            size = NextPowerOfTwo(static_cast<int32_t>(std::max(screenSize[0] * viewW, screenSize[1] * viewH))) >> shift;
            upper = std::min(bigMemory ? 1024 : 512, caps.maxCubemapSize);
            lower = 16;
            break;
        default: return 128;
    }
    // A custom resolution replaces the computed size, shift included, but not the limits: 3000
    // becomes 4096 and a spot light still ends at 2048 or less. Light types outside the three
    // cases have already returned 128 and ignore it.
    if (customResolution > 0)
        size = NextPowerOfTwo(customResolution);
    // The lower limit is tested first, so a size below it returns the lower limit even if the
    // device's maximum is smaller still.
    if (size < lower)
        return lower;
    return std::min(size, upper);
}

// A point light takes the first supported format in the order of the list and gets -1 if none is
// supported, on which BeginShadowMapJob drops the job. Other types choose between the two depth
// formats without a support test here.
int32_t ChooseShadowMapFormat(int32_t lightType)
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    if (lightType == kLightPoint)
    {
        if (!caps.hasRenderTextures)
            return -1;
        if (caps.lowestAPIClass)
            return caps.renderTextureFormatSupported[0] ? 0 : -1;
        for (int32_t format : { 14, 12, 15 })
            if (caps.renderTextureFormatSupported[format])
                return format;
        return -1;
    }
    return caps.hasNativeShadowMap ? RenderTexture::kFormatShadowmap : RenderTexture::kFormatDepth;
}

// The list is created on the first call and shared by all later ones. Its hooks receive the
// casters of one light at a time, before the hooks of the single renderer types run.
CallbackList<BaseRenderer* const*, uint32_t>& GetPrepareShadowCastersCallbacks()
{
    static CallbackList<BaseRenderer* const*, uint32_t> s_List;
    return s_List;
}

// Collects casters, runs their hooks and copies settings on the calling thread, then leaves the
// matrix work to FitShadowProjections. A null result means there is no map to render for this
// light. The order matters: the hooks run before the renderers enter the queue, and the fit is
// scheduled only once the header's inputs are complete.
ShadowMapJobHeader* BeginShadowMapJob(CullResults& results, const ShadowedLight& visible, const MinMaxAABB& receiverBounds)
{
    if (visible.light == nullptr || IsEmptyBox(receiverBounds))
        return nullptr;
    ShadowCullingOutput& culling = results.shadowCulling;
    if (!culling.valid)
        return nullptr;
    // The caster cull of every light of this camera must be done before its lists are read.
    culling.Complete();
    // Renderers moved since the camera's cull (by its render callbacks, say) cast from where
    // they are now: their nodes below take their transform state.
    GetRendererKindUpdateTable().ProcessTransformChanges(GetRendererScene());
    SharedLightData& light = *visible.light;
    // A slot outside the list counts as a light without casters. The prepare hooks below still
    // run, with a count of 0, and the job is given up afterwards.
    const ShadowCasterCullResult* cull =
        visible.cullingIndex >= 0 && static_cast<size_t>(visible.cullingIndex) < culling.lights.size() ? culling.lights[visible.cullingIndex] : nullptr;

    // The casters as renderers, grouped by type for the type's preparation hooks.
    dynamic_array<BaseRenderer*> casters(kMemTempJobAlloc);
    if (cull != nullptr)
    {
        casters.reserve(static_cast<size_t>(cull->CasterCount()));
        for (int32_t l = 0; l < kSceneNodeListCount; ++l)
        {
            // Indices are relative to their own node list, so each must be looked up in the list
            // it was culled from.
            const SceneNode* nodes = culling.scene.NodesOf(l);
            for (int32_t k = 0; k < cull->counts[l]; ++k)
                if (BaseRenderer* renderer = nodes[cull->indices[l][k]].renderer)
                    casters.push_back(renderer);
        }
    }
    GetPrepareShadowCastersCallbacks().Invoke(casters.data(), static_cast<uint32_t>(casters.size()));
    GlobalCallbacks& callbacks = GetGlobalCallbacks();
    {
        dynamic_array<BaseRenderer*> byType(kMemTempJobAlloc);
        // The casters face the light as they do its shadow pass: its world-to-view matrix with
        // z negated (a spot light's view exactly; a directional light's cascades share its
        // rotation; a point light's six faces have no one view, so its own frame stands in).
        Matrix4x4f flip;
        flip.SetScale(Vector3f(1, 1, -1));
        const Matrix4x4f lightView = flip * light.m_WorldToLight;
        for (uint32_t type = 0; type < kRendererTypeCallbackCount; ++type)
        {
            if (callbacks.rendererTypeCallbacks[type].GetCount() == 0)
                continue;
            byType.clear();
            for (BaseRenderer* renderer : casters)
                if (renderer->GetRendererType() == type)
                    byType.push_back(renderer);
            if (!byType.empty())
                callbacks.rendererTypeCallbacks[type].Invoke(byType.data(), static_cast<uint32_t>(byType.size()), nullptr, lightView);
        }
    }

    // From here on a header exists and holds a reference to the light, so each early exit has to
    // release it first.
    ShadowMapJobHeader* job = ShadowMapJobHeader::Create(light, receiverBounds);
    const QualitySetting* quality = ShadowMapQuality();
    const GraphicsSettings* graphics = GetGraphicsSettings();
    const ShadowViewInfo& view = culling.viewInfo;
    job->view = view;
    // The light's own level wins unless it is negative; then the quality level applies, or 0
    // without quality settings.
    const int32_t level = light.m_Shadows.m_Resolution >= 0 ? light.m_Shadows.m_Resolution : (quality != nullptr ? quality->shadowResolution : 0);
    // Each level below 3 halves the map once: level 3 gives shift 0, level 1 gives shift 2 (a
    // quarter of the side) and level 0 gives shift 3 (an eighth).
    job->resolutionShift = 3 - std::clamp(level, 0, 3);
    job->customResolution = light.m_Shadows.m_CustomResolution;

    // Split distances.
    const float nearDistance = view.nearClip, farDistance = view.shadowDistance;
    job->cascadesAllowed = graphics != nullptr && graphics->GetCurrentTierSettings().useCascadedShadowMaps;
    // Only 1, 2 and 4 are let through because LayoutShadowMap has tiles for no other count.
    // Without quality settings the count stays 1, and the reads of the split values below rely on
    // that.
    int32_t cascades = 1;
    if (light.m_Type == kLightDirectional && !view.orthographic && job->cascadesAllowed && quality != nullptr)
        cascades = quality->shadowCascades == 2 || quality->shadowCascades == 4 ? quality->shadowCascades : 1;
    job->cascadeCount = cascades;
    job->splitDistances[0] = nearDistance;
    job->splitPercentages[0] = 0.0f;
    job->splitPercentages[cascades] = 1.0f;
    if (cascades == 2)
        job->splitPercentages[1] = quality->shadowCascade2Split;
    else if (cascades == 4)
    {
        job->splitPercentages[1] = quality->shadowCascade4Split.x;
        job->splitPercentages[2] = quality->shadowCascade4Split.y;
        job->splitPercentages[3] = quality->shadowCascade4Split.z;
    }
    // Percentages run over the distance from the near plane to the shadow distance and not from
    // the camera. With a near plane of 0.5, a shadow distance of 100.5 and a split at 0.25, the
    // boundary lies at 0.5 + 100 * 0.25 = 25.5.
    for (int32_t i = 1; i <= cascades; ++i)
        job->splitDistances[i] = nearDistance + (farDistance - nearDistance) * job->splitPercentages[i];
    // Past the last split the entries keep growing, so none equals the shadow distance.
    for (int32_t i = cascades + 1; i <= 4; ++i)
    {
        job->splitDistances[i] = job->splitDistances[i - 1] * 1.01f;
        job->splitPercentages[i] = job->splitPercentages[i - 1] * 1.01f;
    }

    job->shadowProjection = quality != nullptr ? quality->shadowProjection : 0;
    // The value 1 selects the sphere fit, which needs the camera's projection and its
    // camera-to-world matrix apart: spheres are measured in camera space and only then moved into
    // the world.
    if (job->shadowProjection == 1)
    {
        job->stableFitMatrices[0] = view.rangeProjection;
        job->stableFitMatrices[1] = view.cameraToWorld;
    }
    // These are copies on the header: the fit and the soft-shadow test read them from there and
    // not from the settings.
    job->reversedDepth = GetGraphicsCapabilities().usesReverseZ;
    job->qualityShadows = quality != nullptr ? quality->shadows : 0;
    job->qualityShadowDistance = quality != nullptr ? quality->shadowDistance : 0.0f;
    job->nearPlaneOffset = quality != nullptr ? quality->shadowNearPlaneOffset : 0.0f;

    if (casters.empty())
    {
        job->Release();
        return nullptr;
    }
    job->casterQueue.AddVisibleRenderers(casters.data(), nullptr, casters.size());

    // One map serves both eyes, so a stereo view sizes it for the eye in which the light covers
    // more.
    float screen[2] = { visible.screenSize[0], visible.screenSize[1] };
    if (view.stereo)
    {
        screen[0] = std::max(screen[0], visible.stereoScreenSize[0]);
        screen[1] = std::max(screen[1], visible.stereoScreenSize[1]);
    }
    const int32_t format = ChooseShadowMapFormat(light.m_Type);
    if (format < 0)
    {
        job->Release();
        return nullptr;
    }
    job->format = format;
    job->isCubemap = light.m_Type == kLightPoint;
    ApplyShadowMapLayout(*job, LayoutShadowMap(ChooseShadowMapSize(view, light.m_Type, screen, job->resolutionShift, job->customResolution),
                                               light.m_Type, cascades));

    if (job->casterQueue.GetNodeCount() == 0)
    {
        job->Release();
        return nullptr;
    }
    // Once scheduled, the header belongs to the job until its fence completes; reading the fitted
    // fields earlier would race with it. Without a job queue the fit runs here and is done on
    // return.
    if (HasJobQueue())
        ScheduleJob(job->jobFence, [](void* data) { FitShadowProjections(*static_cast<ShadowMapJobHeader*>(data)); }, job);
    else
        FitShadowProjections(*job);
    return job;
}

// ---- Fitting the projections -------------------------------------------------------------------
namespace shadowmaps_detail
{
// Flattens the queue into one list of entries, one per material with a usable caster pass, and
// gives each node a contiguous range of it. A node with three materials, the second without a
// caster pass, yields two entries and one range [first, first + 2).
void GatherCasters(ShadowMapJobHeader& job, MinMaxAABB& outside)
{
    const RenderNodeQueue& queue = job.casterQueue;
    const ReplacementShaderData replacement{ job.view.replacementShader, job.view.replacementTag };
    for (uint32_t n = 0; n < queue.GetNodeCount(); ++n)
    {
        const RenderNode& node = queue.GetNode(n);
        const size_t first = job.casters.size();
        for (int32_t i = 0; i < node.materialCount; ++i)
        {
            const SharedMaterialData* material = node.materials[i].shared;
            Shader* shader = material != nullptr ? material->shader : nullptr;
            if (shader == nullptr)
                continue;
            const int32_t subShader = FindReplacementSubShader(shader, replacement, material);
            if (subShader < 0)
                continue;
            // With a replacement shader the pass comes from that shader, while the entry keeps the
            // renderer's own material for its values.
            Shader* drawn = replacement.shader != nullptr ? replacement.shader : shader;
            int32_t passIndex = -1;
            if (drawn->GetShadowCasterPassToUse(subShader, &passIndex) == nullptr)
                continue;
            // In a static batch, surplus materials draw the last submesh again: first submesh 5
            // with a count of 2 gives materials 0, 1 and 2 the submeshes 5, 6 and 6. Outside a
            // batch the material index is simply added.
            const uint32_t batched = node.data.staticBatchSubMeshCount;
            ShadowCasterEntry entry;
            entry.subMeshIndex = node.data.staticBatchFirstSubMesh + (batched != 0 ? std::min<int32_t>(i, static_cast<int32_t>(batched) - 1) : i);
            entry.passIndex = passIndex;
            entry.shader = drawn;
            entry.material = material;
            entry.subShaderIndex = subShader;
            entry.materialSlot = i;
            job.casters.push_back(entry);
        }
        // A node that adds no entry gets no range and leaves the bounds alone, so casters that
        // cannot be drawn do not stretch the fit.
        if (job.casters.size() == first)
            continue;
        ShadowCasterSplitRange range;
        // This points at the box inside the queue's node, so the queue must keep its nodes in
        // place as long as the ranges are in use.
        range.bounds = &node.worldAABB;
        range.nodeIndex = static_cast<int32_t>(n);
        // Bit 0 is the one a spot light's render job tests. A directional light's masks are worked
        // out later, once its cascades are fitted.
        range.cascadeMask = 1;
        range.firstEntry = static_cast<int64_t>(first);
        range.endEntry = static_cast<int64_t>(job.casters.size());
        job.splitRanges.push_back(range);
        // Casters outside the camera's frustum can still throw shadows into it, so they keep their
        // ranges; only their bounds are collected apart.
        if (job.lightType == kLightDirectional && AABBInsidePlanes(node.worldAABB, job.view.fullFrustumPlanes, 6))
            Grow(job.casterBounds, node.worldAABB);
        else
            Grow(outside, node.worldAABB);
    }
    // With no directional caster inside the frustum, the outside ones provide the bounds. Point
    // and spot lights end up here as well, as their casters are all collected in the outside box.
    if (IsEmptyBox(job.casterBounds))
    {
        job.casterBounds.Encapsulate(outside.m_Min);
        job.casterBounds.Encapsulate(outside.m_Max);
    }
}

} // namespace shadowmaps_detail

// For each tile this cuts out the matching slice of the camera frustum, measures it along the
// light's axes and puts an orthographic projection around it. Once all slices are known it sorts
// the casters into cascades and builds the matrices that lead from the world into the tiles.
void FitDirectionalSplits(ShadowMapJobHeader& job)
{
    const int32_t columns = job.splitColumns;
    const int32_t rows = job.splitRows;
    job.splitCount = 0;
    const ShadowViewInfo& view = job.view;
    const bool stable = job.shadowProjection == 1;
    const Matrix4x4f bias = TextureBiasMatrix();
    // Normalised, so that a scale on the light's transform does not change the distances measured
    // along these axes.
    const Vector3f X = Normalize(job.light->m_LightToWorld.GetAxisX());
    const Vector3f Y = Normalize(job.light->m_LightToWorld.GetAxisY());
    const Vector3f Z = Normalize(job.light->m_LightToWorld.GetAxisZ());

    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
        {
            const int32_t s = job.splitCount;
            ShadowMapSplit& split = job.splits[s];
            // A split that drops out below keeps these plain matrices. They are still read:
            // RenderShadowMapFromJob first turns the billboards by split 0, whether or not that
            // split is drawn.
            split.Reset();
            split.view.SetIdentity();
            split.projection.SetOrtho(-1, 1, -1, 1, 0.1f, 10.0f);
            split.lightToWorld.SetIdentity();
            bool drawn = false;
            // The loop body runs once; it exists so that a break can leave the split undrawn while
            // the bookkeeping after it still happens.
            do
            {
                if (IsEmptyBox(job.casterBounds))
                    break;
                const float N = view.projectionNear, F = view.projectionFar, D = view.shadowDistance;
                float a = 1.0f;
                bool cameraSpace = false;
                Vector3f corners[8];
                if (stable)
                {
                    Matrix4x4f inverse;
                    Matrix4x4f::InvertFull(job.stableFitMatrices[0], inverse);
                    const float w = inverse.Get(3, 0) + inverse.Get(3, 1) + inverse.Get(3, 2) + inverse.Get(3, 3);
                    // With w near zero the corner cannot be divided out. The fit then leaves the
                    // sphere path and uses the world-space corners of the camera instead.
                    if (std::fabs(w) > 1e-7f)
                    {
                        const Vector3f c = inverse.MultiplyPoint3(Vector3f(1, 1, 1)) / w;
                        const float k = F != 0.0f ? Magnitude(c) / F : 1.0f;
                        const float fraction = 1.0f - view.fieldOfView / 180.0f;
                        // Places the sphere's centre along the view, as a share of the shadow
                        // distance: a 60 degree field of view gives 0.4 * (1 - 60/180) = 0.267,
                        // 180 degrees gives 0 and an orthographic camera 0.4.
                        const float t = view.orthographic ? 0.4f : (fraction < 0.0f ? 0.0f : 0.4f * std::min(fraction, 1.0f));
                        // Finds the depth a, in units of the shadow distance, at which the
                        // frustum's corners meet a sphere centred at depth t with radius 1 - t, so
                        // that the sphere reaches exactly the shadow distance. It is the larger
                        // root of k²a² - 2ta + t² = (1 - t)². With t = 0 and k = 1.25 this is 1.25
                        // / 1.5625 = 0.8.
                        if (k > 0.0f)
                            a = (t + std::sqrt(t * t + (1.0f - t) * (1.0f - t) * k * k - t * t * k * k)) / (k * k);
                        FrustumCornersFromInverseMatrix(inverse, corners);
                        cameraSpace = true;
                    }
                }
                // The share of the camera's depth range that receives shadows: planes at 0 and
                // 1000 with a shadow distance of 100 give 0.1. It is zero or negative when the
                // planes coincide or shadows end before the near plane, and the split is then
                // skipped.
                const float f = F != N ? (D * a - N) / (F - N) : 0.0f;
                if (f <= kMinSplitFraction)
                    break;
                if (!cameraSpace)
                    FrustumCornersFromInverseMatrix(view.clipToWorld, corners);
                // Cascade percentages are shares of the shadowed part, so they are scaled to the
                // whole frustum. With f = 0.1, a cascade from 0.25 to 0.5 covers 0.025 to 0.05,
                // which between planes at 0 and 1000 is the depth from 25 to 50.
                const float p0 = f * job.splitPercentages[s], p1 = f * job.splitPercentages[s + 1];
                Vector3f slice[8];
                SplitFrustumCorners(corners, p0, p1, slice);
                split.splitNear = N + (F - N) * p0;
                split.splitFar = N + (F - N) * p1;

                dynamic_array<Vector3f> clipped(kMemTempJobAlloc);
                if (!stable || !cameraSpace)
                {
                    // The close fit keeps only the part of the slice that matters to the
                    // receivers; if nothing is left, this cascade has nothing to shadow and stays
                    // undrawn. The stable fit without a usable sphere takes the whole slice.
                    if (!stable)
                    {
                        ClipFrustumToBoxAndExtrude(slice, Z, job.receiverBounds, clipped);
                        if (clipped.empty())
                            break;
                    }
                    else
                        clipped.assign(slice, slice + 8);
                }
                const Vector3f boundsCentre = job.casterBounds.GetCenter();
                const float halfDiagonal = Magnitude(job.casterBounds.m_Max - job.casterBounds.m_Min) * 0.5f;
                // P is only an origin for the light-space coordinates. It is subtracted before
                // measuring and added back when C is formed, so its exact place does not move the
                // result.
                const Vector3f P = boundsCentre - Z * (1.2f * halfDiagonal);
                Vector3f minimum, maximum;
                if (stable && cameraSpace)
                {
                    Vector3f centre;
                    float radius = 0.0f;
                    // Measured in camera space, the sphere does not depend on where the camera
                    // stands or looks. The projection therefore keeps its size while the camera
                    // turns, and with it the texel size used for snapping.
                    FrustumBoundingSphere(slice, centre, radius);
                    // The cascade ends where its sphere does, which is deeper than the slice: a
                    // centre at z = -40 with radius 30 gives 70, limited to the shadow distance.
                    // The absolute value is needed because the camera looks down -z.
                    split.splitFar = std::min(D, radius + std::fabs(centre.z));
                    const Vector3f world = job.stableFitMatrices[1].MultiplyPoint3(centre);
                    split.sphereCenter = world;
                    split.sphereRadius = radius;
                    const Vector3f local(Dot(world - P, X), Dot(world - P, Y), Dot(world - P, Z));
                    minimum = local - Vector3f(radius, radius, radius);
                    maximum = local + Vector3f(radius, radius, radius);
                }
                else
                {
                    const float inf = std::numeric_limits<float>::infinity();
                    minimum = Vector3f(inf, inf, inf);
                    maximum = Vector3f(-inf, -inf, -inf);
                    for (const Vector3f& p : clipped)
                    {
                        const Vector3f local(Dot(p - P, X), Dot(p - P, Y), Dot(p - P, Z));
                        minimum = Vector3f(std::min(minimum.x, local.x), std::min(minimum.y, local.y), std::min(minimum.z, local.z));
                        maximum = Vector3f(std::max(maximum.x, local.x), std::max(maximum.y, local.y), std::max(maximum.z, local.z));
                    }
                }
                float w = maximum.x - minimum.x, h = maximum.y - minimum.y;
                const float depth = maximum.z - minimum.z;
                // Ten texels in total, five at each side since the projection is centred: 100
                // units on a tile of 1000 texels become 101. The texel sizes must be taken after
                // this, or the snapping steps would not match the map.
                if (job.cascadeCount > 1)
                {
                    // Cascades are filtered across their tile's edge: room for the filter.
                    w += w / static_cast<float>(job.splitWidth) * 10.0f;
                    h += h / static_cast<float>(job.splitHeight) * 10.0f;
                }
                split.texelSizeX = w / static_cast<float>(job.splitWidth);
                split.texelSizeY = h / static_cast<float>(job.splitHeight);
                const Vector3f centre = (minimum + maximum) * 0.5f;
                const Vector3f C = P + X * centre.x + Y * centre.y + Z * centre.z;
                // Whole texel steps across the light: the map's texels stay put in the world while
                // the camera moves.
                const double sx = split.texelSizeX > 0.0f ? std::fmod(static_cast<double>(Dot(C, X)), static_cast<double>(split.texelSizeX)) : 0.0;
                // With a texel of 0.25, a coordinate of 10.37 leaves 0.12 and the position moves
                // to 10.25. The remainder keeps the sign, so -10.37 moves to -10.25, which is
                // again a whole number of texels.
                const double sy = split.texelSizeY > 0.0f ? std::fmod(static_cast<double>(Dot(C, Y)), static_cast<double>(split.texelSizeY)) : 0.0;
                // The eye sits 1.2t before the centre, so the measured volume lies between 0.2t
                // and 2.2t, and the planes at 0.1t and 2.3t leave a margin of 0.1t at each end. A
                // depth of 100 gives t = 50, a volume from 10 to 110 and planes at 5 and 115.
                const float t = depth * 0.5f;
                // The offset only ever pulls the near plane towards the light, to keep casters in
                // front of the volume. An offset of 3 turns the 5 of a depth of 100 into -25,
                // which an orthographic projection accepts.
                const float nearPlane = 0.1f * t - 10.0f * std::max(job.nearPlaneOffset, 0.0f);
                const float farPlane = 2.3f * t;
                const Vector3f position = C - X * static_cast<float>(sx) - Y * static_cast<float>(sy) - Z * (1.2f * t);
                split.lightToWorld.SetPositionAndOrthoNormalBasis(position, X, Y, Z);
                split.projection.SetOrtho(-w * 0.5f, w * 0.5f, -h * 0.5f, h * 0.5f, nearPlane, farPlane);
                split.projectionNear = nearPlane;
                split.projectionFar = farPlane;
                split.view = ViewFromLightToWorld(split.lightToWorld);
                // Only the combined matrix takes the flip. The projection stored on the split
                // stays unflipped, because that is the one later given to the device.
                split.worldToClip = (job.reversedDepth ? NegateZRow(split.projection) : split.projection) * split.view;
                split.shadowMatrix = bias * split.worldToClip;
                drawn = true;
            } while (false);
            split.hasCasters = drawn;
            // The radius goes in squared, so that comparing it with a squared distance needs no
            // square root.
            job.splitSpheres[s] = Vector4f(split.sphereCenter.x, split.sphereCenter.y, split.sphereCenter.z, split.sphereRadius * split.sphereRadius);
            ++job.splitCount;
        }

    // This waits until all the splits are fitted, because the masks are worked out against the
    // whole set of cascades. The bits are what ShadowRenderJob tests to decide whether a caster is
    // drawn into a split.
    ShadowCascadeInfo info[4];
    for (int32_t s = 0; s < job.splitCount; ++s)
    {
        info[s].hasCasters = job.splits[s].hasCasters;
        info[s].nearDistance = job.splits[s].splitNear;
        info[s].farDistance = job.splits[s].splitFar;
        info[s].sphereCenter = job.splits[s].sphereCenter;
        info[s].sphereRadius = job.splits[s].sphereRadius;
    }
    const Vector3f axes[2] = { X, Y };
    ComputeCasterCascadeMasks(job.splitRanges.data(), job.splitRanges.size(), info, job.splitCount, Z, axes, view, stable);

    for (int32_t row = 0; row < rows; ++row)
        for (int32_t column = 0; column < columns; ++column)
        {
            const int32_t s = row * columns + column;
            if (!job.splits[s].hasCasters)
                continue;
            // Squeezes the 0..1 range of one cascade into its tile. In a 2 x 2 layout, split 3 has
            // row 1 and column 1, so u and v become 0.5u + 0.5 and 0.5v + 0.5. This has to match
            // the viewport chosen when the tile is drawn. Undrawn splits keep their cleared
            // matrix.
            Matrix4x4f tile;
            tile.SetIdentity();
            tile.Get(0, 0) = 1.0f / static_cast<float>(columns);
            tile.Get(1, 1) = 1.0f / static_cast<float>(rows);
            tile.Get(0, 3) = static_cast<float>(column) / static_cast<float>(columns);
            tile.Get(1, 3) = static_cast<float>(row) / static_cast<float>(rows);
            job.worldToShadow[s] = tile * job.splits[s].shadowMatrix;
        }
}

// The job body. It first copies what it needs from the light, so that rendering can use the
// header's copies, then gathers the casters and fits by light type. The light's settings must not
// change while it runs.
void FitShadowProjections(ShadowMapJobHeader& job)
{
    const SharedLightData& light = *job.light;
    job.lightType = light.m_Type;
    job.range = light.m_Type == kLightArea ? light.m_AreaSize.x : light.m_Range;
    job.shadowType = light.m_Shadows.m_Type;
    job.shadowBias = light.m_Shadows.m_Bias;
    job.shadowNormalBias = light.m_Shadows.m_NormalBias;
    job.shadowNearPlane = light.m_Shadows.m_NearPlane;
    job.spotCotangent = light.m_SpotCotangent;
    job.position = light.GetWorldPosition();
    job.direction = light.GetForward();

    MinMaxAABB outside;
    GatherCasters(job, outside);
    // A cleared matrix sends each position to the same coordinate. Its depth is 0, or 1 with
    // reversed depth, which in both conventions is the end nearest the light.
    for (Matrix4x4f& m : job.worldToShadow)
    {
        std::fill(m.GetPtr(), m.GetPtr() + 16, 0.0f);
        if (job.reversedDepth)
            m.Get(2, 3) = 1.0f;
    }
    // Without anything to draw, the split count and views are left as they were and the shadow
    // matrices keep their cleared values.
    if (job.splitRanges.empty())
        return;

    if (job.lightType == kLightDirectional)
    {
        FitDirectionalSplits(job);
        return;
    }
    const float nearPlane = LocalNearPlane(job);
    if (job.lightType == kLightPoint)
    {
        Matrix4x4f translate;
        translate.SetTranslate(job.position * -1.0f);
        // Point lights get six views but no shadow matrix; worldToShadow stays cleared for them.
        for (int f = 0; f < 6; ++f)
        {
            Matrix4x4f rotation;
            // The three vectors become the rows of the rotation, and a view looks against its
            // third row. For face 0 that row is (-1, 0, 0), so the face looks along +x, which is
            // the direction stored below.
            rotation.SetBasisTransposed(kFaceAxes[f][0], kFaceAxes[f][1], kFaceAxes[f][2]);
            job.faceViews[f].view = rotation * translate;
            // Ninety degrees with a square aspect makes the six faces meet without gap or overlap.
            // The far plane lies one percent beyond the range, so geometry right at the range is
            // not cut off.
            job.faceViews[f].projection.SetPerspective(90.0f, 1.0f, nearPlane, 1.01f * job.range);
            job.faceViews[f].direction = kFaceAxes[f][2] * -1.0f;
        }
        job.splitCount = 6;
        return;
    }
    Matrix4x4f flip;
    flip.SetScale(Vector3f(1, 1, -1));
    job.spotView.view = flip * light.m_WorldToLight;
    job.spotView.projection.SetPerspectiveCotan(job.spotCotangent, nearPlane, job.range);
    job.spotView.nearPlane = nearPlane;
    job.spotView.farPlane = job.range;
    // As with the cascades, only the matrix for sampling is flipped, while spotView keeps the
    // plain projection that the device receives.
    const Matrix4x4f projection = job.reversedDepth ? NegateZRow(job.spotView.projection) : job.spotView.projection;
    job.worldToShadow[0] = TextureBiasMatrix() * projection * job.spotView.view;
    job.splitCount = 1;
}

// ---- Drawing casters ---------------------------------------------------------------------------
uint64_t MakeShadowCasterSortKey(const RenderNode& node, const ShadowCasterEntry& entry, const Matrix4x4f& lightViewProjection)
{
    // Bits 0 to 23 hold the order, 24 to 39 the static batch key, 40 to 62 the material state and
    // bit 63 the two-sided flag. Ascending order therefore groups by sidedness, then material,
    // then batch. DrawShadowCasterList shifts by 40 and 63 to read these fields, so the layout
    // must change in both places together.
    uint32_t order = 0;
    if (node.data.staticBatchSubMeshCount != 0)
        order = node.data.staticBatchFirstSubMesh;
    else
    {
        const Vector3f& c = node.worldAABB.m_Center;
        const float z = lightViewProjection.Get(2, 0) * c.x + lightViewProjection.Get(2, 1) * c.y + lightViewProjection.Get(2, 2) * c.z +
                        lightViewProjection.Get(2, 3);
        const float w = lightViewProjection.Get(3, 0) * c.x + lightViewProjection.Get(3, 1) * c.y + lightViewProjection.Get(3, 2) * c.z +
                        lightViewProjection.Get(3, 3);
        // Depth takes 14 bits, with the submesh's low byte from bit 16 above it, so equal
        // submeshes stay together and are ordered by depth within. Depth 0.5 in submesh 2 gives
        // 8191 + 131072 = 139263. A w of 0 counts as depth 0, and centres outside 0..1 are clamped
        // to the ends.
        const float depth = std::clamp(w != 0.0f ? z / w : 0.0f, 0.0f, 1.0f);
        const float scaled = depth * 16383.0f;
        order = scaled > 0.0f ? static_cast<uint32_t>(scaled) : 0u;
        order += (static_cast<uint32_t>(entry.subMeshIndex) & 0xFFu) * 65536u;
    }
    const uint64_t material = entry.material != nullptr ? (entry.material->stateKey & 0x7FFFFFu) : 0u;
    const uint64_t twoSided = node.data.GetShadowCastingMode() == 2 ? 1u : 0u;
    return (static_cast<uint64_t>(order) & 0xFFFFFFu) | (static_cast<uint64_t>(node.staticBatchKey & 0xFFFFu) << 24) | (material << 40) | (twoSided << 63);
}

// The kind is a four-bit field starting at bit 2 of the flags: 0x04 holds kind 1 and matches, 0x08
// holds kind 2 and does not.
bool IsNormalBiasFreeCaster(const RenderNode& node) { return ((node.data.flags >> 2) & 0xFu) == 1u; }

// Sorts the entries of the given ranges and draws them with as few state changes as the order
// allows. The caller must already have set the view, projection and bias vector on the device.
// With no entries it returns before touching the device.
void DrawShadowCasterList(GfxDevice& device, const ShadowMapJobHeader& job, const ShadowCasterSplitRange* const* ranges, size_t rangeCount,
                          const Matrix4x4f& lightViewProjection, GlobalShaderContext& keywordState, bool allowDynamicBatching)
{
    const RenderNode* nodes = job.casterQueue.GetNodes();
    dynamic_array<SortEntry> entries{ kMemTempJobAlloc };
    for (size_t r = 0; r < rangeCount; ++r)
    {
        const ShadowCasterSplitRange& range = *ranges[r];
        for (int64_t e = range.firstEntry; e < range.endEntry; ++e)
            entries.push_back(SortEntry{ MakeShadowCasterSortKey(nodes[range.nodeIndex], job.casters[static_cast<size_t>(e)], lightViewProjection),
                                         static_cast<uint32_t>(r), static_cast<uint32_t>(e) });
    }
    if (entries.empty())
        return;
    SortRenderPassData(entries.data(), entries.data() + entries.size(), static_cast<std::ptrdiff_t>(entries.size()),
                       [](const SortEntry& a, const SortEntry& b) { return a.key < b.key; });

    const Matrix4x4f savedWorld = device.GetWorldMatrix();
    const Matrix4x4f savedView = device.GetViewMatrix();
    BatchRenderer batch(device, nodes, allowDynamicBatching, true, keywordState.batchingOff, &keywordState);
    // Casters of the camera-facing kinds (particles, trails, lines) have no surface normal to
    // push along: they draw with the normal-bias part (z) of the bias vector at 0.
    static const int biasIndex = BuiltinVector("orvex_LightShadowBias");
    float bias[4] = { 0, 0, 0, 0 };
    // The vector is read back from the device, so its normal-bias part can be switched off for
    // some casters and restored without knowing how the light computed it.
    if (biasIndex >= 0)
        std::memcpy(bias, device.GetBuiltinParamValues().GetVector(biasIndex), sizeof(bias));
    const float fullNormalBias = bias[2];
    bool zeroNormalBias = false;
    bool open = false;
    uint64_t openKey = 0;
    bool openNegative = false;
    float openLodFade = 0.0f;
    for (const SortEntry& sorted : entries)
    {
        const ShadowCasterSplitRange& range = *ranges[sorted.range];
        const RenderNode& node = nodes[range.nodeIndex];
        const ShadowCasterEntry& entry = job.casters[sorted.entry];
        const bool negative = (node.transformType & 4u) != 0;
        const bool facing = IsNormalBiasFreeCaster(node);
        if (facing != zeroNormalBias && biasIndex >= 0)
        {
            // The open batch drew with the other value.
            batch.Flush();
            zeroNormalBias = facing;
            bias[2] = facing ? 0.0f : fullNormalBias;
            batch.SetBuiltinVector(biasIndex, bias);
            open = false;
        }
        // The fade value goes straight to the device, so a caster fading otherwise than the open
        // batch's draws starts a batch of its own.
        const bool newBatch = !open || (sorted.key >> 40) != (openKey >> 40) || negative != openNegative || node.lodFade != openLodFade ||
                              batch.NeedsNewBatch(node, node.drawFlags) != kBatchJoins;
        // Only the key's upper 24 bits, material and sidedness, have to agree within a batch; the
        // batch key and depth below them may vary. The batch renderer has the last word on whether
        // the node can join.
        if (newBatch)
        {
            // Draws already collected must go out under the old state, before the fade, culling
            // and pass below are changed.
            batch.Flush();
            // A fading caster's shadow fades (or dithers) as the caster does: the value and its
            // keywords are in place before the pass is applied and picks its variant.
            SetLodFadeDirect(device, keywordState, node.lodFade);
            openLodFade = node.lodFade;
            const bool twoSided = (sorted.key >> 63) != 0;
            // A two-sided caster turns culling off with 0; -1 hands the choice back to the pass.
            device.SetCullModeOverride(twoSided ? 0 : -1);
            device.SetOddNegativeScale(negative);
            int32_t passIndex = -1;
            ShaderLab::Pass* pass = entry.shader->GetShadowCasterPassToUse(entry.subShaderIndex, &passIndex);
            const int32_t handle = pass != nullptr && entry.material != nullptr
                                       ? batch.ApplyShaderPass(keywordState, *entry.material, entry.shader, *pass, node.drawFlags, false)
                                       : -1;
            // A pass that cannot be applied skips only this entry. Marking the batch as closed
            // makes the next entry set up its state afresh.
            if (handle < 0)
            {
                batch.ResetPass();
                open = false;
                continue;
            }
            open = true;
            openKey = sorted.key;
            openNegative = negative;
        }
        batch.Add(static_cast<uint32_t>(range.nodeIndex), static_cast<uint32_t>(entry.subMeshIndex));
    }
    // The last batch is still pending here and has to be drawn before the bias, matrices and
    // culling are put back.
    batch.Flush();
    // Needed only if the last casters drew without normal bias; otherwise the device already holds
    // the full value.
    if (zeroNormalBias)
    {
        bias[2] = fullNormalBias;
        SetBuiltinVector(device, biasIndex, bias[0], bias[1], bias[2], bias[3]);
    }
    device.SetWorldMatrix(savedWorld);
    device.SetViewMatrix(savedView);
    device.SetCullModeOverride(-1);
    device.SetOddNegativeScale(false);
    SetLodFadeDirect(device, keywordState, 0.0f);
    keywordState.keywords.Disable(kKeywordInstancingOn);
}

// ---- Rendering a map from its job --------------------------------------------------------------
namespace shadowmaps_detail
{
// One instance is shared by the jobs of a map, and they only read it. The slots of a split must be
// filled before that split's jobs start. The planes are filled for point lights alone.
struct RenderRun
{
    const ShadowMapJobHeader* job;
    Matrix4x4f viewProjection[6];
    Plane facePlanes[6][6];
};

void ShadowRenderJob(GfxDeviceAsyncCommandArgs* args, void* userData)
{
    // The device passes back the argument it was given, which is a scratch of this file. The
    // scratch brings the job its own device, keyword state and share of the ranges.
    ShadowMapJobHeaderScratch& scratch = *static_cast<ShadowMapJobHeaderScratch*>(args);
    const RenderRun& run = *static_cast<const RenderRun*>(userData);
    const ShadowMapJobHeader& job = *run.job;
    // The thread's state is kept and put back at the end, so whatever runs next on this thread
    // finds it as before.
    const uint8_t savedState = GetRenderJobThreadState();
    SetRenderJobThreadState(0);
    GfxDevice& device = *scratch.device;
    std::vector<const ShadowCasterSplitRange*> selected;
    selected.reserve(scratch.ranges.size());
    const int32_t split = scratch.splitIndex;
    for (const ShadowCasterSplitRange& range : scratch.ranges)
    {
        // A point light has no masks, so each face tests the bounds itself. Other lights test one
        // bit: split 2 asks for 1 << 2 = 4, which a mask of 5 contains and a mask of 3 does not. A
        // caster with several bits set is drawn into several cascades.
        if (job.lightType == kLightPoint)
        {
            // The four side planes of the face's frustum.
            if (!AABBInsidePlanes(*range.bounds, run.facePlanes[split], 4))
                continue;
        }
        else if ((range.cascadeMask & (1 << (job.lightType == kLightDirectional ? split : 0))) == 0)
            continue;
        selected.push_back(&range);
    }
    DrawShadowCasterList(device, job, selected.data(), selected.size(), run.viewProjection[split], scratch.keywordState, scratch.allowDynamicBatching);
    SetRenderJobThreadState(savedState);
}

// Must use the same memory label as the allocation in RenderShadowMapFromJob.
void ReleaseScratch(GfxDeviceAsyncCommandArgs* args) { ORVEX_DELETE(static_cast<ShadowMapJobHeaderScratch*>(args), kMemTempJobAlloc); }

void SetBuiltinLightVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    SetBuiltinVector(device, BuiltinVector(name), x, y, z, w);
}
} // namespace shadowmaps_detail

// Gets a temporary target, waits for the fit, publishes the light's values and then draws each
// split or face between its light events. Null means there is no device or no target could be
// made.
RenderTexture* RenderShadowMapFromJob(ShadowMapJobHeader& job, GlobalShaderContext& keywordState, uint32_t renderTargetFlags)
{
    if (!IsGfxDeviceCreated())
        return nullptr;
    GfxDevice& device = *GetMainGfxDevice();
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Read from the light and not from the header, because the header's own light type is written
    // by the fit, which may still be running here.
    const int32_t lightType = job.light->m_Type;
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    // Size and format were settled before the fit was scheduled, so the target can be requested
    // without waiting. If that fails the fence is left alone, and the header's destructor waits
    // for it.
    RenderTexture* map = pool.GetTempBuffer(job.width, job.height, 1, job.format, job.isCubemap ? 1u : 0u);
    if (map == nullptr)
        return nullptr;
    map->SetName("Shadowmap");
    const bool filtered = job.format == RenderTexture::kFormatShadowmap &&
                          (caps.alwaysFilterShadowMaps || job.cascadesAllowed || job.light->m_Shadows.m_Type == 2);
    map->SetFilterMode(filtered ? 1 : 0);
    map->ApplySettings();
    if (!map->Create())
    {
        pool.ReleaseTempBuffer(map);
        return nullptr;
    }
    // From here on the fitted matrices, ranges and copied light values may be read.
    CompleteJobFence(job.jobFence);

    // OpenGL clip depth spans -1 to 1, twice the length of a 0..1 range, so the same bias has to
    // be doubled: 0.05 becomes 0.1.
    const float clipDepthScale = caps.usesOpenGLClipSpace ? 2.0f : 1.0f;
    const float pointBias = job.shadowBias * clipDepthScale;
    if (lightType == kLightDirectional)
        SetBuiltinLightVector(device, "_WorldSpaceLightPos0", job.direction.x, job.direction.y, job.direction.z, 0.0f);
    else if (lightType == kLightPoint)
    {
        SetBuiltinLightVector(device, "_LightPositionRange", job.position.x, job.position.y, job.position.z, job.range != 0.0f ? 1.0f / job.range : 0.0f);
        SetBuiltinLightVector(device, "_WorldSpaceLightPos0", job.position.x, job.position.y, job.position.z, 1.0f);
        SetBuiltinLightVector(device, "orvex_LightShadowBias", pointBias, 0, 0, 0);
    }
    else
        SetBuiltinLightVector(device, "_WorldSpaceLightPos0", job.position.x, job.position.y, job.position.z, 1.0f);

    // Billboard casters turn towards the view the map is drawn from; the camera's values come
    // back when the map is done. The keyword is in place before the jobs copy the keyword state.
    const QualitySetting* quality = ShadowMapQuality();
    const bool billboardsFacePosition = quality != nullptr && quality->billboardsFaceCameraPosition;
    BillboardCameraParamsScope billboards(keywordState.keywords, device.GetBuiltinParamValues());
    auto faceBillboards = [&](const Matrix4x4f& view, const Vector3f& position) { billboards.Set(billboardsFacePosition, view, position); };
    if (lightType == kLightDirectional)
        faceBillboards(job.splits[0].view, job.splits[0].lightToWorld.GetPosition());
    else
        faceBillboards(lightType == kLightPoint ? job.faceViews[0].view : job.spotView.view, job.position);

    // The render jobs: at most one per 128 casters for each split, dealing the ranges in order.
    const int32_t rangeCount = static_cast<int32_t>(job.splitRanges.size());
    // With 300 ranges, (300 + 127) / 128 gives 3 jobs, or 2 if the device offers only two. The
    // outer maximum keeps one job even when there are no ranges.
    const int32_t perSplit = std::max(1, std::min(device.GetRenderJobCount(), (rangeCount + kCastersPerRenderJob - 1) / kCastersPerRenderJob));
    // Scratches exist only for fitted splits. The drawing loop covers all the tiles but skips
    // those without casters, so it does not index past this count.
    const int32_t splitsPerLight = lightType == kLightDirectional ? std::max(job.splitCount, 1) : lightType == kLightPoint ? 6 : 1;
    const int32_t jobCount = perSplit * splitsPerLight;
    std::vector<ShadowMapJobHeaderScratch*> scratches(static_cast<size_t>(jobCount));
    const BuildSettings* build = FindBuildSettings();
    const bool dynamicBatching = !keywordState.batchingOff && (build == nullptr || build->enableDynamicBatching);
    for (int32_t s = 0; s < splitsPerLight; ++s)
        for (int32_t j = 0; j < perSplit; ++j)
        {
            ShadowMapJobHeaderScratch* scratch = ORVEX_NEW(ShadowMapJobHeaderScratch, kMemTempJobAlloc)();
            scratch->release = &ReleaseScratch; // the device releases what it ran
            // Each job gets its own copy of the keyword state, since jobs enable and disable
            // keywords while they draw.
            keywordState.CopyTo(scratch->keywordState);
            scratch->keywordState.commandBufferInShadowPass = false;
            scratch->keywordState.keywords.Disable(ShaderKeywordRegistry::FindOrAdd("STEREO_INSTANCING_ON"));
            scratch->keywordState.keywords.Disable(ShaderKeywordRegistry::FindOrAdd("STEREO_MULTIVIEW_ON"));
            scratch->allowDynamicBatching = dynamicBatching;
            scratch->splitIndex = s;
            // The last job also takes the remainder: 301 ranges over 3 jobs become [0, 100), [100,
            // 200) and [200, 301).
            const int32_t share = rangeCount / perSplit;
            const int32_t first = j * share;
            const int32_t end = j == perSplit - 1 ? rangeCount : first + share;
            scratch->ranges.assign(job.splitRanges.begin() + first, job.splitRanges.begin() + end);
            scratches[static_cast<size_t>(s * perSplit + j)] = scratch;
        }

    RenderRun run;
    run.job = &job;
    DeviceStateSnapshot saved;
    device.SaveState(saved);
    // The face views are pure rotations, while the cascade and spot views include a z flip that
    // mirrors the scene. Triangles thus wind the other way on cube faces, and the culled side has
    // to be swapped.
    device.SetInvertCulling(lightType == kLightPoint);
    auto runSplitJobs = [&](int32_t split) {
        std::vector<GfxDeviceAsyncCommandArgs*> args;
        for (int32_t j = 0; j < perSplit; ++j)
        {
            // Handing a scratch to the device also hands over its ownership. Clearing the slot
            // keeps the final loop from deleting it a second time.
            ShadowMapJobHeaderScratch*& scratch = scratches[static_cast<size_t>(split * perSplit + j)];
            args.push_back(scratch);
            scratch = nullptr;
        }
        device.ExecuteAsync(static_cast<int>(args.size()), &ShadowRenderJob, args.data(), &run, JobFence());
    };
    static const float kClearWhite[4] = { 1, 1, 1, 1 };
    const uint32_t flags = renderTargetFlags | 0xcu;
    uint32_t eventMask = kLightEventMaskSpot;
    RenderNodeQueue* queue = &job.casterQueue;
    if (lightType == kLightDirectional)
    {
        eventMask = kLightEventMaskDirectional;
        RenderTexture::SetActive(map, 0, -1, 0, flags);
        // The whole map is cleared once, to the farthest depth, so tiles of skipped splits hold no
        // shadow.
        device.Clear(7, kClearWhite, 1.0f, 0);
        ExecuteLightCommandBuffers(*job.light, kLightEventBeforeShadowMap, eventMask, keywordState, queue);
        for (int32_t row = 0; row < job.splitRows; ++row)
            for (int32_t column = 0; column < job.splitColumns; ++column)
            {
                const int32_t s = row * job.splitColumns + column;
                const ShadowMapSplit& split = job.splits[s];
                if (!split.hasCasters)
                    continue;
                device.SetViewMatrix(split.view);
                device.SetProjectionMatrix(split.projection);
                // This is the depth change per world unit in the device's own projection, so it
                // can only be read after the projection is set. With a value of -1/110, a bias of
                // 0.05 becomes about 0.00045, and the sign follows the device's depth direction.
                const float p22 = device.GetDeviceProjectionMatrix().Get(2, 2);
                const float normalBias = job.shadowNormalBias * (SoftShadowsInUse(job) ? 2.5f : 1.0f);
                SetBuiltinLightVector(device, "orvex_LightShadowBias", -(job.shadowBias * p22), 1.0f, normalBias * std::max(split.texelSizeX, split.texelSizeY), 0.0f);
                const RectInt tile{ column * job.splitWidth, row * job.splitHeight, job.splitWidth, job.splitHeight };
                device.SetViewport(tile);
                // A single cascade leaves a ring of one texel at the cleared depth: a 2048 map is
                // drawn from 1 to 2046. With several cascades the whole tile is drawn.
                if (job.cascadeCount == 1)
                    device.SetScissorRect(RectInt{ tile.x + 1, tile.y + 1, tile.width - 2, tile.height - 2 });
                run.viewProjection[s] = split.worldToClip;
                faceBillboards(split.view, split.lightToWorld.GetPosition());
                ExecuteLightCommandBuffers(*job.light, kLightEventBeforeShadowMapPass, LightEventPassMask(lightType, s), keywordState, queue);
                runSplitJobs(s);
                ExecuteLightCommandBuffers(*job.light, kLightEventAfterShadowMapPass, LightEventPassMask(lightType, s), keywordState, queue);
                device.DisableScissor();
            }
    }
    else if (lightType == kLightPoint)
    {
        eventMask = kLightEventMaskPoint;
        for (int32_t f = 0; f < 6; ++f)
        {
            // Each face is a target of its own and has to be bound and cleared separately, unlike
            // the tiles of a directional map.
            RenderTexture::SetActive(map, 0, f, 0, flags);
            device.Clear(7, kClearWhite, 1.0f, 0);
            // The map-wide event runs once, when the first face is bound and cleared; the other
            // faces are not yet cleared at that point.
            if (f == 0)
                ExecuteLightCommandBuffers(*job.light, kLightEventBeforeShadowMap, eventMask, keywordState, queue);
            device.SetViewMatrix(job.faceViews[f].view);
            device.SetProjectionMatrix(job.faceViews[f].projection);
            run.viewProjection[f] = job.faceViews[f].projection * job.faceViews[f].view;
            faceBillboards(job.faceViews[f].view, job.position);
            // The jobs of this face cull against these planes, so they must be extracted before
            // the jobs start.
            ExtractProjectionPlanes(run.viewProjection[f], run.facePlanes[f]);
            ExecuteLightCommandBuffers(*job.light, kLightEventBeforeShadowMapPass, LightEventPassMask(lightType, f), keywordState, queue);
            runSplitJobs(f);
            ExecuteLightCommandBuffers(*job.light, kLightEventAfterShadowMapPass, LightEventPassMask(lightType, f), keywordState, queue);
        }
    }
    else
    {
        RenderTexture::SetActive(map, 0, -1, 0, flags);
        device.Clear(7, kClearWhite, 1.0f, 0);
        ExecuteLightCommandBuffers(*job.light, kLightEventBeforeShadowMap, eventMask, keywordState, queue);
        device.SetViewMatrix(job.spotView.view);
        device.SetProjectionMatrix(job.spotView.projection);
        // With reversed depth, moving away from the light lowers the depth value, so the bias
        // changes its sign.
        SetBuiltinLightVector(device, "orvex_LightShadowBias", job.reversedDepth ? -pointBias : pointBias, 0, 0, 0);
        run.viewProjection[0] = job.spotView.projection * job.spotView.view;
        ExecuteLightCommandBuffers(*job.light, kLightEventBeforeShadowMapPass, kLightEventMaskSpot, keywordState, queue);
        runSplitJobs(0);
        ExecuteLightCommandBuffers(*job.light, kLightEventAfterShadowMapPass, kLightEventMaskSpot, keywordState, queue);
    }
    // The winding is restored before the last event, so the light's own buffers run with the
    // caller's culling.
    device.SetInvertCulling(saved.invertCulling);
    ExecuteLightCommandBuffers(*job.light, kLightEventAfterShadowMap, eventMask, keywordState, queue);
    // The scratches of splits without casters never reached the device.
    for (ShadowMapJobHeaderScratch* scratch : scratches)
        ORVEX_DELETE(scratch, kMemTempJobAlloc);
    // The texture still comes from the temporary pool, so whoever receives it has to give it back
    // there.
    return map;
}
