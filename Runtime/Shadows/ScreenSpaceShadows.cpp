// Screen-space shadows: sections: keywords; cascade constants; capability and fade rules; the
// mask pass.
#include "Runtime/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Shadows/ShadowMaps.h"

#include <cmath>
#include <limits>

// Logged by ResolveScreenSpaceShadows when it gives up before drawing: no settings, the shader
// switched off there, no material, or no graphics device.
const char* const kScreenSpaceShadowsDisabled = "Screenspace cascaded shadow map support is disabled in graphics settings";

namespace screenspaceshadows_detail
{
// ClearShadowKeywords applies this to the first keyword word only, so a shadow keyword given an
// index outside bits 5 to 10 would survive the clear.
constexpr uint32_t kShadowKeywordMask = 0x7e0u; // bits 5-10

// Passed to CreateMaterial on each resolve. Forgetting it only empties this handle; nothing here
// destroys the material.
PPtr<Material> s_MaskMaterial;

void ForgetMaskMaterial(void*) { s_MaskMaterial = PPtr<Material>(); }
// The registration takes a pair of callbacks, and the handle already starts empty, so there is
// nothing to set up.
void NoInitialize(void*) {}
StaticInitCleanupRegistration s_MaskMaterialCleanup(&NoInitialize, &ForgetMaskMaterial, 0);

void SetMaskVector(GfxDevice& device, const char* name, float x, float y, float z, float w)
{
    renderjob_detail::SetBuiltinVector(device, renderjob_detail::BuiltinVector(name), x, y, z, w);
}

// Projection 1 with any shadow type but 0. The light type is not looked at here; SetShadowKeywords
// adds the directional condition itself.
bool SplitSpheresWanted(int32_t shadowProjection, int32_t shadowType) { return shadowProjection == 1 && IntToBool(shadowType); }

// The first subshader whose "ShadowmapFilter" tag has that value; -1 when none has.
int32_t FindFilterSubShader(const ShaderLab::RuntimeShader& runtime, const char* value)
{
    const ShaderTagID tag = GetShaderTagID("ShadowmapFilter");
    const ShaderTagID wanted = GetShaderTagID(value);
    for (int32_t i = 0; i < runtime.GetSubShaderCount(); ++i)
    {
        const ShaderTagMap& tags = runtime.GetSubShader(i)->tags;
        // A subshader without the tag is passed over, so it can only be chosen through the index 0
        // fallback in ChooseMaskSubShader.
        const auto found = tags.find(tag);
        if (found != tags.end() && found->second == wanted)
            return i;
    }
    return -1;
}

// An explicit projection whose last row is not (0, 0, 0, 1): a perspective the camera did not
// build itself, so the shader reconstructs positions through the inverse projection.
bool ForcesInverseProjection(const Camera& camera)
{
    // A projection the camera built itself never needs the inverse, whether perspective or
    // orthographic.
    if (camera.IsImplicitProjection())
        return false;
    const Matrix4x4f& p = camera.GetProjectionMatrix();
    // An orthographic matrix ends in exactly (0, 0, 0, 1), while a usual perspective one ends in
    // (0, 0, -1, 0). The comparison is exact, so any other last row counts as forcing.
    return !(p.Get(3, 0) == 0.0f && p.Get(3, 1) == 0.0f && p.Get(3, 2) == 0.0f && p.Get(3, 3) == 1.0f);
}

// Picks by tag and falls back step by step. Soft with a forced inverse tries its own variant, then
// plain PCF_5x5, then subshader 0; hard with a forced inverse goes straight to 0 when its variant
// is absent, and plain hard is 0 without a search. The result is a valid index only if the shader
// has at least one subshader, which the caller checks first.
int32_t ChooseMaskSubShader(const ShaderLab::RuntimeShader& runtime, bool soft, bool force)
{
    int32_t index = -1;
    if (soft && force)
    {
        index = FindFilterSubShader(runtime, "PCF_5x5_FORCE_INV_PROJECTION_IN_PS");
        if (index < 0)
            index = FindFilterSubShader(runtime, "PCF_5x5");
    }
    else if (soft)
        index = FindFilterSubShader(runtime, "PCF_5x5");
    else if (force)
        index = FindFilterSubShader(runtime, "HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return index < 0 ? 0 : index;
}

// Null before the quality settings exist; the mask pass then takes the hard filter.
const QualitySetting* CurrentQualityLevel()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr ? &quality->GetCurrent() : nullptr;
}
} // namespace screenspaceshadows_detail

using namespace screenspaceshadows_detail;

// ---- Keywords ----------------------------------------------------------------------------------
void SetShadowKeywords(GlobalShaderContext& keywordState, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace, bool softAllowed)
{
    ShaderKeywordSet& k = keywordState.keywords;
    // Type 2 is soft. When soft shadows are not allowed the light still gets its shadows, only
    // with the hard keyword set.
    if (shadowType == 2 && softAllowed)
        k.Enable(kKeywordShadowsSoft);
    else
        k.Disable(kKeywordShadowsSoft);
    if (SplitSpheresWanted(shadowProjection, shadowType) && lightType == kLightDirectional)
        k.Enable(kKeywordShadowsSplitSpheres);
    else
        k.Disable(kKeywordShadowsSplitSpheres);
    // The three map keywords exclude one another, so they are cleared before one is set. Screen
    // space wins over the light type: with it a directional light gets Screen; without it a point
    // light gets Cube and a spot light Depth.
    k.Disable(kKeywordShadowsDepth);
    k.Disable(kKeywordShadowsScreen);
    k.Disable(kKeywordShadowsCube);
    k.Enable(screenSpace ? kKeywordShadowsScreen : lightType == kLightPoint ? kKeywordShadowsCube : kKeywordShadowsDepth);
}

// Leaves the keywords outside the mask as they were, so it can run between lights without
// disturbing other state.
void ClearShadowKeywords(GlobalShaderContext& keywordState) { keywordState.keywords.words[0] &= ~static_cast<uint64_t>(kShadowKeywordMask); }

// ---- Cascade constants -------------------------------------------------------------------------
void SetCascadeShaderConstants(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5], const Vector4f splitSpheres[4],
                               GlobalShaderContext& keywordState)
{
    // Without a device the constants are skipped, but the single-cascade keyword below is still
    // brought up to date.
    if (IsGfxDeviceCreated())
    {
        GfxDevice& device = *GetMainGfxDevice();
        static const char* const kMatrices[3] = { "orvex_WorldToShadow1", "orvex_WorldToShadow2", "orvex_WorldToShadow3" };
        // Uploads matrices 1 to 3 only. Matrix 0 is read here just for the scales, so setting it
        // for the shader is up to other code.
        for (int i = 0; i < 3; ++i)
            renderjob_detail::SetBuiltinMatrix(device, renderjob_detail::BuiltinMatrix(kMatrices[i]), worldToShadow[i + 1]);
        // Five distances bound four cascades: cascade i runs from splitDistances[i] to
        // splitDistances[i + 1], which is why the far vector is the near one shifted by an entry.
        SetMaskVector(device, "_LightSplitsNear", splitDistances[0], splitDistances[1], splitDistances[2], splitDistances[3]);
        SetMaskVector(device, "_LightSplitsFar", splitDistances[1], splitDistances[2], splitDistances[3], splitDistances[4]);
        static const char* const kSpheres[4] = { "orvex_ShadowSplitSpheres0", "orvex_ShadowSplitSpheres1", "orvex_ShadowSplitSpheres2",
                                                 "orvex_ShadowSplitSpheres3" };
        for (int i = 0; i < 4; ++i)
            SetMaskVector(device, kSpheres[i], splitSpheres[i].x, splitSpheres[i].y, splitSpheres[i].z, splitSpheres[i].w);
        // The same w values as in the sphere vectors, gathered into one. They are passed on as
        // they come, so the caller has to supply them already squared.
        SetMaskVector(device, "orvex_ShadowSplitSqRadii", splitSpheres[0].w, splitSpheres[1].w, splitSpheres[2].w, splitSpheres[3].w);
        float scale[4];
        for (int i = 0; i < 4; ++i)
        {
            const Matrix4x4f& m = worldToShadow[i];
            // The length of the matrix's first column: how far shadow coordinates move per world
            // unit along x. The small constant keeps the divisions below finite when an unused
            // cascade has a zero matrix.
            scale[i] = 1e-6f + std::sqrt(m.Get(0, 0) * m.Get(0, 0) + m.Get(1, 0) * m.Get(1, 0) + m.Get(2, 0) * m.Get(2, 0));
        }
        // Relative to the first cascade: with column lengths 0.1 and 0.025 the second entry is
        // about 4, as the second cascade covers four times the width.
        SetMaskVector(device, "orvex_ShadowCascadeScales", 1.0f, scale[0] / scale[1], scale[0] / scale[2], scale[0] / scale[3]);
    }
    if (cascadeCount < 2)
        keywordState.keywords.Enable(kKeywordShadowsSingleCascade);
    else
        keywordState.keywords.Disable(kKeywordShadowsSingleCascade);
}

// ---- Capability and fade rules -----------------------------------------------------------------
bool SoftShadowsAllowed(int32_t qualityShadows, float qualityShadowDistance)
{
    // The quality level has to be above 1 and the shadow distance positive; the mask pass applies
    // stricter limits of its own.
    return !GetGraphicsCapabilities().lowestAPIClass && qualityShadows > 1 && qualityShadowDistance > 0.0f;
}

bool ScreenSpaceShadowsSupported()
{
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    return caps.hasNativeShadowMap && caps.hasRenderTextures && caps.npotRenderTextureSupport >= 1;
}

void GetShadowFadeCenterAndRadius(const ShadowViewInfo& view, Vector4f& center, float& distance, float& radius)
{
    // The sphere flag travels in the centre's w. Without a sphere the radius is the shadow
    // distance, so both outputs are then equal.
    const bool sphere = view.cullSphere.useSphere;
    center = Vector4f(view.cullSphere.center.x, view.cullSphere.center.y, view.cullSphere.center.z, sphere ? 1.0f : 0.0f);
    distance = view.shadowDistance;
    radius = sphere ? view.cullSphere.radius : view.shadowDistance;
}

Vector4f ComputeLightShadowData(const Camera& camera, float strength, float distance, float radius)
{
    // z and w form a ramp, depth * z + w, that reaches 1 at the radius and starts a fifth of the
    // distance before it. With distance and radius 100, z is 0.05 and w is -4: 0 at depth 80, 1 at
    // 100. Only the radius is checked, so a positive radius needs a non-zero distance with it.
    if (radius > 0.0f)
        return Vector4f(1.0f - strength, camera.GetFar() / distance, 5.0f / distance, 1.0f - 5.0f * radius / distance);
    // No range: the ramp is 1 at any depth, and the divisions by the distance are avoided.
    return Vector4f(1.0f - strength, std::numeric_limits<float>::infinity(), 0.0f, 1.0f);
}

bool CameraRendersIntoEyeTextures(const Camera& camera)
{
    if (!camera.GetStereoEnabled())
        return false;
    // There is no current stack outside a stack's rendering, and the answer is then no even for a
    // stereo camera.
    const CameraStackRenderingState* stack = GetCameraManager().GetCurrentStack();
    return stack != nullptr && stack->targetMode == kCameraTargetStereoEyeTextures;
}

void CleanupScreenSpaceShadowMaterial() { ForgetMaskMaterial(nullptr); }

// ---- The mask pass -----------------------------------------------------------------------------
RenderTexture* ResolveScreenSpaceShadows(Camera& camera, SharedLightData& light, RenderTexture* shadowMap, int32_t shadowType, int32_t shadowProjection,
                                         GlobalShaderContext& keywordState, uint32_t renderTargetFlags)
{
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    const bool eyeTextures = CameraRendersIntoEyeTextures(camera);
    // Called on every way out, so outside eye-texture rendering this function consumes the shadow
    // map and the caller must not use it afterwards. With eye textures the map is left alone.
    auto releaseMap = [&]() {
        if (!eyeTextures)
            pool.ReleaseTempBuffer(shadowMap);
    };
    const GraphicsSettings* graphics = GetGraphicsSettings();
    Material* material = nullptr;
    if (graphics != nullptr)
    {
        const BuiltinShaderSettings& setting = graphics->GetBuiltinShaderSettings(kBuiltinShaderScreenSpaceShadows);
        // Mode 0 means the shader is switched off; the material then stays null and the function
        // takes the warning path below.
        if (setting.m_Mode != 0)
            material = setting.CreateMaterial(s_MaskMaterial, 1);
    }
    if (material == nullptr || !IsGfxDeviceCreated())
    {
        LogMessageOnce(kScreenSpaceShadowsDisabled, kLogModeScriptingWarning, 0);
        releaseMap();
        return nullptr;
    }
    GfxDevice& device = *GetMainGfxDevice();

    ShaderKeywordSet& keywords = keywordState.keywords;
    // Relies on the keywords from Depth to SplitSpheres having consecutive indices; a new keyword
    // placed between them is cleared here too.
    for (int32_t bit = kKeywordShadowsDepth; bit <= kKeywordShadowsSplitSpheres; ++bit)
        keywords.Disable(bit);
    if (SplitSpheresWanted(shadowProjection, shadowType))
        keywords.Enable(kKeywordShadowsSplitSpheres);
    // This pass samples the shadow map itself, so it runs with Depth set. Screen is for the
    // lighting that reads the finished mask and is set at the end.
    keywords.Enable(kKeywordShadowsDepth);

    // The target: the camera's size, or the eye textures' share the camera renders into.
    RenderTextureDesc desc;
    desc.width = desc.height = -1;
    desc.colorFormat = RenderTexture::kFormatARGB32;
    desc.depthFormat = 0;
    desc.flags = RenderTexture::kFlagRenderUpsideDown | RenderTexture::kFlagGenerateMips | RenderTexture::kFlagSRGB;
    if (eyeTextures)
    {
        const VREyeTextureDesc eye = GetVREyeTextureDesc();
        const Rectf& viewport = camera.GetNormalizedViewportRect();
        // Rounded, not truncated, so a product that lands just under a whole number does not lose
        // a pixel: an eye 2000 wide with a viewport width of 0.5 gives 1000.
        desc.width = static_cast<int32_t>(std::round(static_cast<float>(eye.width) * viewport.width));
        desc.height = static_cast<int32_t>(std::round(static_cast<float>(eye.height) * viewport.height));
        if (eye.dimension == kTexDim2DArray)
        {
            desc.dimension = kTexDim2DArray;
            // One slice per eye, matching eye textures that are themselves an array.
            desc.volumeDepth = 2;
        }
    }
    RenderTexture* mask = pool.GetTempBuffer(desc);
    if (mask == nullptr)
    {
        releaseMap();
        return nullptr;
    }
    mask->SetName("Screenspace ShadowMap");
    RenderTexture::SetActive(mask, 0, -1, desc.dimension == kTexDim2DArray ? -1 : 0, renderTargetFlags);
    // This is also the result when no pass can be applied below: the mask is still returned and
    // then holds just this colour.
    static const float kMaskClear[4] = { 1.0f, 0.0f, 1.0f, 0.0f };
    device.Clear(1, kMaskClear, 1.0f, 0);
    LoadOrthoMatrices(device, -1.0f, 100.0f);

    // Has to come before the properties are built and the hashes refreshed, so that the pass
    // applied below sees this map and not one from an earlier resolve.
    material->SetTexture(FastPropertyName::IndexOf("_ShadowMapTexture"), shadowMap);
    ExecuteLightCommandBuffers(light, kLightEventBeforeScreenspaceMask, kLightEventMaskAll, keywordState, nullptr);

    material->EnsurePropertiesBuilt();
    // ApplyMaterialPass reads the shared data directly, so stale hashes are brought up to date
    // first.
    if (material->GetSharedMaterialData()->flags & SharedMaterialData::kHashesOutOfDate)
        material->UpdateHashes();
    Shader* shader = material->GetShader();
    ShaderLab::RuntimeShader* runtime = shader != nullptr ? shader->GetRuntimeShader() : nullptr;
    const QualitySetting* quality = CurrentQualityLevel();
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Decides the filter only. A soft light on a lower quality level, or with a shader level under
    // 30, gets a hard subshader here although the Soft keyword is still set after the pass.
    const bool soft = shadowType == 2 && quality != nullptr && quality->shadowDistance > 0.0f && !caps.lowestAPIClass && quality->shadows == 2 &&
                      caps.shaderLevel >= 30;
    // Makes the fallback index 0 valid before a subshader is fetched.
    if (runtime != nullptr && runtime->GetSubShaderCount() > 0)
    {
        ShaderLab::SubShader* sub = runtime->GetSubShader(ChooseMaskSubShader(*runtime, soft, ForcesInverseProjection(camera)));
        const SharedMaterialData& shared = *material->GetSharedMaterialData();
        // Negative when there is no pass or it could not be applied, in which case the quad is
        // skipped. Otherwise it holds the vertex channels the pass wants, which ImmBegin needs.
        const int32_t channels = sub->GetPassCount() > 0 ? renderjob_detail::ApplyMaterialPass(*sub->GetPass(0), shared, shader, keywordState) : -1;
        if (channels >= 0)
        {
            const Matrix4x4f& worldToCamera = camera.GetWorldToCameraMatrix();
            const float far = camera.GetProjectionFar();
            // Used three times per corner: as viewport position, texture coordinate and vertex
            // position. The corners go round the edge, as a quad requires.
            const float corners[4][2] = { { 0, 0 }, { 1, 0 }, { 1, 1 }, { 0, 1 } };
            // Instanced and multiview stereo draw both eyes at once: the eye index rides along.
            const bool stereoTexcoord = device.GetStereoSinglePass() == 2 || device.GetStereoSinglePass() == 3;
            device.ImmBegin(kPrimitiveQuads, static_cast<uint32_t>(channels));
            for (const auto& corner : corners)
            {
                // Takes the corner on the far plane into camera space. Interpolated over the quad,
                // this gives each pixel its own far-plane point, from which a position can be
                // scaled by depth.
                const Vector3f world = camera.ViewportToWorldPoint(Vector3f(corner[0], corner[1], far));
                Vector3f ray = worldToCamera.MultiplyPoint3(world);
                // Camera space looks down -z; flipped, the ray's z is a positive depth, for
                // example 100 instead of -100 for a far distance of 100.
                ray.z = -ray.z;
                device.ImmTexCoord(0, corner[0], corner[1], 0.0f);
                device.ImmTexCoord(1, ray.x, ray.y, ray.z);
                if (stereoTexcoord)
                    device.ImmTexCoord(2, 0.0f, 0.0f, 0.0f);
                // Has to follow the texture coordinates, because the vertex call emits the corner
                // with the values set so far.
                device.ImmVertex(corner[0], corner[1], 0.1f);
            }
            device.ImmEnd();
        }
    }
    // Not before the quad is drawn, since the material samples the map; once released, the pool
    // may hand the texture to someone else.
    releaseMap();

    // From here on the keywords describe the lighting that reads the mask. Soft follows the shadow
    // type alone, not the filter chosen for the pass.
    if (shadowType == 2)
        keywords.Enable(kKeywordShadowsSoft);
    else
        keywords.Disable(kKeywordShadowsSoft);
    if (SplitSpheresWanted(shadowProjection, shadowType))
        keywords.Enable(kKeywordShadowsSplitSpheres);
    else
        keywords.Disable(kKeywordShadowsSplitSpheres);
    keywords.Disable(kKeywordShadowsDepth);
    keywords.Disable(kKeywordShadowsCube);
    keywords.Enable(kKeywordShadowsScreen);
    // Runs after the keyword switch, so these command buffers see Screen rather than Depth. The
    // mask came from the temporary pool and is not released here, so that falls to whoever
    // receives it.
    ExecuteLightCommandBuffers(light, kLightEventAfterScreenspaceMask, kLightEventMaskAll, keywordState, nullptr);
    return mask;
}
