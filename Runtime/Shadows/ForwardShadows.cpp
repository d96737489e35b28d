/*
 * Shadow map rendering and shadow shader state share one CameraShadowMapRecord per light, filed in
 * the camera's cache under the light's index in the cull's active lights. RenderForwardShadowMaps
 * must run first: it turns each usable light's receiver bounds into a caster job, lets
 * RenderLightShadowMap draw it and stores the record. SetupLightShadows later looks the record up
 * and loads its matrices, texture and keywords for the lit passes. Both halves ask
 * ScreenSpaceMaskFor whether a mask stands in for the map, so its answer has to stay the same
 * between them. Device targets and matrices are saved around the drawing, and shadow keywords are
 * cleared after it.
 */
#include "Runtime/Shadows/ForwardShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/RenderNodeQueue.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Shadows/ShadowMaps.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"

#include <algorithm>
#include <cmath>

namespace forwardshadows_detail
{
// Receiver bounds grow a little: a receiver flush with a caster's face still gets its shadow.
constexpr float kReceiverMargin = 0.01f;

// What the device must get back after the shadow passes drew into their own targets.
struct TargetState
{
    RenderTargetBinding binding;
    RectInt viewport;
    RectInt scissor;
    // The rectangle is saved even while the scissor is off; Restore then only disables the scissor
    // and leaves the rectangle unset.
    bool scissorOn = false;
    Matrix4x4f view;
    Matrix4x4f projection;

    void Save(GfxDevice& device)
    {
        // The call fills the colour array and the depth target and returns how many colours are
        // bound. Mip level, face and slice are read as well, so that a camera drawing into one
        // face or slice gets that same one back.
        binding.colorCount = device.GetActiveTargets(binding.color, &binding.depth);
        binding.mipLevel = device.GetActiveMipLevel();
        binding.cubemapFace = device.GetActiveCubemapFace();
        binding.depthSlice = device.GetActiveDepthSlice();
        viewport = device.GetViewport();
        scissor = device.GetScissorRect();
        scissorOn = device.IsScissorEnabled();
        view = device.GetViewMatrix();
        projection = device.GetProjectionMatrix();
    }
    void Restore(GfxDevice& device) const
    {
        // Works on a copy, so the saved state stays as it was taken: RenderLightShadowMap restores
        // from it twice when it resolves a mask.
        RenderTargetBinding again = binding;
        again.flags |= 0x10u;
        device.SetRenderTargets(again);
        device.SetViewport(viewport);
        if (scissorOn)
            device.SetScissorRect(scissor);
        else
            device.DisableScissor();
        device.SetViewMatrix(view);
        device.SetProjectionMatrix(projection);
    }
};

MinMaxAABB Grown(const MinMaxAABB& box)
{
    MinMaxAABB grown = box;
    // An empty box has min above max and stays as it is. Growing it could make it look filled: x
    // from 0.01 to 0 would become 0 to 0.01. A real box from 2 to 3 becomes 1.99 to 3.01.
    if (grown.m_Min.x <= grown.m_Max.x)
    {
        grown.m_Min -= Vector3f(kReceiverMargin, kReceiverMargin, kReceiverMargin);
        grown.m_Max += Vector3f(kReceiverMargin, kReceiverMargin, kReceiverMargin);
    }
    return grown;
}

// Needs a directional light, device support, cascades enabled in the current graphics tier and a
// camera depth texture, all at once. The depth texture therefore has to exist before the maps are
// drawn and still be there at set-up; otherwise the keywords chosen there would not match the kind
// of texture in the record.
bool ScreenSpaceMaskFor(const Camera& camera, const ActiveLight& record)
{
    if (record.type != kLightDirectional || !ScreenSpaceShadowsSupported())
        return false;
    const GraphicsSettings* graphics = GetGraphicsSettings();
    return graphics != nullptr && graphics->GetCurrentTierSettings().useCascadedShadowMaps && GetCameraDepthTexture(camera) != nullptr;
}

void SetShadowStateMatrix(GfxDevice& device, const char* name, const Matrix4x4f& m) { renderjob_detail::SetBuiltinMatrix(device, renderjob_detail::BuiltinMatrix(name), m); }
void SetShadowStateVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    renderjob_detail::SetBuiltinVector(device, renderjob_detail::BuiltinVector(name), x, y, z, w);
}

// Returns the vector it sets, so that SetupLightShadowsFromRecord can give the lightmap fade the
// very same values. The first component is one minus the strength: strength 0.75 gives 0.25.
Vector4f SetFadeConstants(GfxDevice& device, Camera& camera, const ShadowViewInfo& view, float strength)
{
    Vector4f center;
    float distance = 0.0f, radius = 0.0f;
    GetShadowFadeCenterAndRadius(view, center, distance, radius);
    const Vector4f data = ComputeLightShadowData(camera, strength, distance, radius);
    SetShadowStateVector(device, "_LightShadowData", data.x, data.y, data.z, data.w);
    SetShadowStateVector(device, "orvex_ShadowFadeCenterAndType", center.x, center.y, center.z, center.w);
    return data;
}

void SetRecordConstants(GfxDevice& device, const CameraShadowMapRecord& record, GlobalShaderContext& keywordState)
{
    SetShadowStateMatrix(device, "orvex_WorldToShadow0", record.worldToShadow[0]);
    // Four cascades have five borders. The record keeps the first four in a vector and the fifth
    // by itself, and they are joined again here in order.
    const float splits[5] = { record.splitDistances.x, record.splitDistances.y, record.splitDistances.z, record.splitDistances.w, record.lastSplitDistance };
    SetCascadeShaderConstants(record.worldToShadow, record.cascadeCount, splits, record.splitSpheres, keywordState);
}

// Null when no quality settings exist; the callers then use shadow projection 0 and hard shadows.
const QualitySetting* ForwardShadowQuality()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}

// Soft shadows of the current quality level: the casters draw their soft variant under the same
// rule the receivers sample by.
bool ForwardSoftShadows(const QualitySetting* quality) { return quality != nullptr && SoftShadowsAllowed(quality->shadows, quality->shadowDistance); }
} // namespace forwardshadows_detail

using namespace forwardshadows_detail;

// Looks only at the lights' own settings, not at receivers or shadow slots, so true does not
// promise that a map will be made.
bool AnyActiveLightCastsShadows(const CullResults& results)
{
    for (const ActiveLight& record : results.activeLights.records)
        if (record.castsShadows && record.lightData != nullptr && IntToBool(record.lightData->m_Shadows.m_Type))
            return true;
    return false;
}

void RenderForwardShadowMaps(Camera& camera, CullResults& results, const MinMaxAABB* receiverBounds, size_t lightCount, GlobalShaderContext& keywordState)
{
    if (!IsGfxDeviceCreated() || !results.shadowCulling.valid || results.shadowCulling.lights.empty() || receiverBounds == nullptr)
        return;
    CameraShadowMapCache& cache = camera.GetShadowMapCache();
    // Lights without a bounds entry are not visited: with 5 active lights and a count of 3,
    // indices 3 and 4 get no map.
    const size_t count = std::min(lightCount, results.activeLights.size());
    for (size_t i = 0; i < count; ++i)
    {
        const ActiveLight& record = results.activeLights[i];
        // The cache is keyed by light index, not by owner, so two lights with the same owner still
        // get a map each.
        if (record.shadowSlot < 0 || record.lightData == nullptr || cache.Find(static_cast<int32_t>(i)) != nullptr)
            continue;
        // A light that lights no receiver makes no map.
        const MinMaxAABB& bounds = receiverBounds[i];
        // Written as a negated comparison so that a NaN bound is skipped too, as every comparison
        // with NaN is false.
        if (!(bounds.m_Min.x <= bounds.m_Max.x))
            continue;
        ShadowMapJobHeader* job = BeginShadowMapJob(results, MakeShadowedLight(record), Grown(bounds));
        if (job == nullptr)
            continue;
        CameraShadowMapRecord entry;
        const bool made = RenderLightShadowMap(camera, results, static_cast<int32_t>(i), *job, keywordState, entry);
        // The job is released whether or not a map came out of it. The record holds its own copies
        // of the job's matrices and splits, so it stays usable afterwards.
        job->Release();
        // A record the cache does not take has no other owner, so its map goes back to the pool
        // here.
        if (made && !cache.Insert(static_cast<int32_t>(i), entry))
            GetTempRenderTextureManager().ReleaseTempBuffer(entry.shadowMap);
    }
    ClearShadowKeywords(keywordState);
}

bool RenderLightShadowMap(Camera& camera, CullResults& results, int32_t lightIndex, ShadowMapJobHeader& job, GlobalShaderContext& keywordState,
                          CameraShadowMapRecord& out)
{
    if (!IsGfxDeviceCreated() || lightIndex < 0 || static_cast<size_t>(lightIndex) >= results.activeLights.size())
        return false;
    const ActiveLight& record = results.activeLights[static_cast<size_t>(lightIndex)];
    if (record.lightData == nullptr)
        return false;
    GfxDevice& device = *GetMainGfxDevice();
    SharedLightData& light = *record.lightData;
    const QualitySetting* quality = ForwardShadowQuality();
    const int32_t projection = quality != nullptr ? quality->shadowProjection : 0;
    TargetState saved;
    // Has to come before the casters draw, since they change the targets and matrices. The early
    // returns above leave the device untouched and need no restore.
    saved.Save(device);
    // The casters' passes choose their variant by the light: a point light's cube keeps
    // distances (SHADOWS_CUBE), the other maps depth (SHADOWS_DEPTH); a soft-shadowed light's
    // casters draw with SHADOWS_SOFT when the quality level allows soft shadows.
    SetShadowKeywords(keywordState, record.type, light.m_Shadows.m_Type, projection, false, ForwardSoftShadows(quality));
    RenderTexture* map = RenderShadowMapFromJob(job, keywordState, 0);
    // Whatever the caller's record held is dropped here, and the matrices below are filled in even
    // when no map was made. Only the return value tells whether the record can be used.
    out = CameraShadowMapRecord();
    for (int c = 0; c < 4; ++c)
    {
        out.worldToShadow[c] = job.worldToShadow[c];
        out.splitSpheres[c] = job.splitSpheres[c];
    }
    out.splitDistances = Vector4f(job.splitDistances[0], job.splitDistances[1], job.splitDistances[2], job.splitDistances[3]);
    out.lastSplitDistance = job.splitDistances[4];
    out.cascadeCount = job.cascadeCount;
    out.shadowMap = map;
    if (map != nullptr && ScreenSpaceMaskFor(camera, record))
    {
        // The mask pass reads the camera's matrices and depth: the camera's target and view
        // come back first, then the mask takes the target over.
        saved.Restore(device);
        // The matrices of the running render loop come first; the camera's own are used when there
        // is no loop context.
        if (const RenderLoopContext* loop = camera.GetRenderLoopHolder().GetContext())
            camera.SetCameraShaderProps(keywordState, loop->GetRenderMatrices());
        else
            camera.SetCameraShaderProps(keywordState, camera.GetRenderMatrices());
        // The resolve is handed the map and the light but not the record, so the cascade matrices,
        // splits and fade must already be on the device when it runs.
        SetRecordConstants(device, out, keywordState);
        SetFadeConstants(device, camera, results.shadowCulling.viewInfo, light.m_Shadows.m_Strength);
        out.shadowMap = ResolveScreenSpaceShadows(camera, light, map, light.m_Shadows.m_Type, projection, keywordState, 0);
    }
    // Needed on both paths: without a mask this is the first restore after the casters, with one
    // it undoes the target change of the mask pass.
    saved.Restore(device);
    ClearShadowKeywords(keywordState);
    // Tests the record's texture rather than the drawn map, so a mask that could not be resolved
    // also counts as failure.
    return out.shadowMap != nullptr;
}

bool SetupLightShadows(Camera& camera, const CullResults& results, int32_t lightIndex, GlobalShaderContext& keywordState)
{
    return SetupLightShadowsFromRecord(camera, results, lightIndex, camera.GetShadowMapCache().Find(lightIndex), keywordState);
}

bool SetupLightShadowsFromRecord(Camera& camera, const CullResults& results, int32_t lightIndex, const CameraShadowMapRecord* entry,
                                 GlobalShaderContext& keywordState)
{
    static const FastPropertyName shadowMapTexture = FastPropertyName::IndexOf("_ShadowMapTexture");
    // Clearing the keywords matters here: those of a light set up earlier may still be on, and the
    // next draw would pick a shadowed variant without a map of its own.
    if (entry == nullptr || !IsGfxDeviceCreated() || lightIndex < 0 || static_cast<size_t>(lightIndex) >= results.activeLights.size())
    {
        ClearShadowKeywords(keywordState);
        return false;
    }
    GfxDevice& device = *GetMainGfxDevice();
    const ActiveLight& record = results.activeLights[static_cast<size_t>(lightIndex)];
    const SharedLightData& light = *record.lightData;
    // The map is sampled as its bind info describes it: the offsets below read the same size.
    TextureBindInfo shadowMap;
    FillTextureBindInfo(shadowMap, entry->shadowMap, true);
    BindTextureFromBindInfo(keywordState.properties, shadowMapTexture, shadowMap);
    SetRecordConstants(device, *entry, keywordState);
    // Baked lightmaps fade in where the realtime shadows fade out: the lit passes read the same
    // fade from both vectors.
    const Vector4f fade = SetFadeConstants(device, camera, results.shadowCulling.viewInfo, light.m_Shadows.m_Strength);
    SetShadowStateVector(device, "orvex_LightmapFade", fade.x, fade.y, fade.z, fade.w);
    // A point light's cube holds distances, so its receivers need the light's position and inverse
    // range to compare with them. Range 20 gives 0.05; range 0 gives 0 instead of a division by
    // zero.
    if (record.type == kLightPoint)
    {
        const Vector3f p = light.GetWorldPosition();
        SetShadowStateVector(device, "_LightPositionRange", p.x, p.y, p.z, light.m_Range != 0.0f ? 1.0f / light.m_Range : 0.0f);
    }
    // Soft shadows of local lights take four taps half a texel around the sample.
    const float w = shadowMap.textureID != 0 ? shadowMap.size[0] : 1.0f;
    const float h = shadowMap.textureID != 0 ? shadowMap.size[1] : 1.0f;
    // A 256 by 128 map gives 0.5 / 256 across and 0.5 / 128 down. The lower limit of 1 keeps the
    // division finite for a size of zero, and with no texture both offsets are 0.5.
    const float dx = 0.5f / std::max(w, 1.0f), dy = 0.5f / std::max(h, 1.0f);
    // The four vectors are the sign combinations of the two offsets, one for each corner around
    // the sample.
    SetShadowStateVector(device, "_ShadowOffsets0", -dx, -dy, 0, 0);
    SetShadowStateVector(device, "_ShadowOffsets1", dx, -dy, 0, 0);
    SetShadowStateVector(device, "_ShadowOffsets2", -dx, dy, 0, 0);
    SetShadowStateVector(device, "_ShadowOffsets3", dx, dy, 0, 0);
    const QualitySetting* quality = ForwardShadowQuality();
    // When the light was given a mask, the bound texture is that mask and not the light's map, so
    // the keywords must select the variant that reads it as such.
    const bool screenSpace = ScreenSpaceMaskFor(camera, record);
    const bool soft = ForwardSoftShadows(quality);
    SetShadowKeywords(keywordState, record.type, light.m_Shadows.m_Type, quality != nullptr ? quality->shadowProjection : 0, screenSpace, soft);
    return true;
}
