/*
 * Turns the scene's stored fog, ambient, halo and reflection values into the state that shaders,
 * lights and reflection probes read. Values enter through Transfer, which also upgrades older
 * stored versions, and CheckConsistency brings some of them into range. ApplySettings derives the
 * rendering probe, default reflection and indirect specular colour and uploads the fog.
 * SetupAmbient writes the ambient vectors, including that specular colour, so it relies on an
 * earlier apply for a current value. InitializeClass hooks this to scene changes and installs two
 * queries that look up the current settings at each call; CleanupClass removes them.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(RenderSettings)

namespace rendersettings_detail
{
// True just for the name-matching reader, so the version upgrades in Transfer are compiled into
// that instantiation and left out of the others.
template<class TF> inline constexpr bool kRenderSettingsSafeRead = std::is_same_v<TF, transfer::SafeRead>;

ColorRGBA ToLinear(const ColorRGBA& c) { return ColorRGBA(GammaToLinearSpace(c.r), GammaToLinearSpace(c.g), GammaToLinearSpace(c.b), c.a); }
// Shader colours are linear only in a linear project.
ColorRGBA ForShader(const ColorRGBA& c) { return GetColorSpace() == 1 ? ToLinear(c) : c; }
// Alpha is scaled too: opaque sky at 0.5 gives alpha 0.5, and callers rely on the whole vector
// shrinking together.
ColorRGBA Scaled(const ColorRGBA& c, float s) { return ColorRGBA(c.r * s, c.g * s, c.b * s, c.a * s); }

// By index: the fog and ambient vectors are written at every camera set-up and forward list, so
// they are written by their fixed indices rather than looked up by name each time.
void SetBuiltinVector(int index, const float value[4])
{
    // Without a main device, or with a negative index, the write is dropped, so settings can be
    // applied before a device exists.
    GfxDevice* device = GetMainGfxDevice();
    if (device != nullptr && index >= 0)
        std::copy(value, value + 4, device->GetBuiltinParamValues().GetVector(index));
}
void SetBuiltinVector(int index, const ColorRGBA& c)
{
    const float v[4] = { c.r, c.g, c.b, c.a };
    SetBuiltinVector(index, v);
}
void SetBuiltinVector(int index, float x, float y, float z, float w)
{
    const float v[4] = { x, y, z, w };
    SetBuiltinVector(index, v);
}

void SetGlobalVector(const char* name, float x, float y, float z, float w)
{
    const float v[4] = { x, y, z, w };
    GetGlobalShaderContext().properties.SetVector(FastPropertyName(name), v);
}

// Gives null for an unset reference, so callers can pick their fallback (a built-in texture, the
// main light, flat ambient) with one pointer test.
template<class T>
T* ResolveAs(const PPtr<T>& reference)
{
    return reference.IsNull() ? nullptr : static_cast<T*>(reference);
}

// The scene handles are ignored; the settings come from the manager slot, so the slot must already
// hold the new scene's settings when the callback runs.
void ApplyCurrent(SceneHandle, SceneHandle)
{
    if (RenderSettings* settings = GetRenderSettings())
        settings->ApplySettings();
}

// Fills all 27 floats, nine coefficients for each of three colour channels. With no current
// settings they become zero, so the caller does not read leftovers. The values date from the last
// ApplySettings.
void AmbientProbeForForwardLoop(float coefficients[27])
{
    const RenderSettings* settings = GetRenderSettings();
    for (int i = 0; i < 27; ++i)
        coefficients[i] = settings != nullptr ? settings->GetAmbientProbeForRendering()[i] : 0.0f;
}

// Lights pull the strengths from the current settings through this query. With none installed, the
// struct's own default values are returned.
LightHaloFlareSettings HaloFlareSettings()
{
    LightHaloFlareSettings out;
    if (const RenderSettings* settings = GetRenderSettings())
    {
        out.haloStrength = settings->m_HaloStrength;
        out.flareStrength = settings->m_FlareStrength;
        out.flareFadeSpeed = settings->m_FlareFadeSpeed;
    }
    return out;
}
} // namespace rendersettings_detail

using namespace rendersettings_detail;

RenderSettings* GetRenderSettings()
{
    Object* manager = GetGameManagerTable()[kRenderSettingsSlot];
    return manager != nullptr ? dynamic_pptr_cast<RenderSettings>(manager) : nullptr;
}

// The product is squared, so its sign does not matter. For a = 0.5 and b = 2 the product is 1 and
// out[0] is 1 − e^−1, about 0.632; a zero product gives 0.
void ComputeExpSquaredFogFactor(float a, float b, float out[2])
{
    const float ab = a * b;
    out[0] = 1.0f - std::exp(-(ab * ab));
    out[1] = 1.0f;
}

int32_t RoundReflectionResolution(int32_t value)
{
    int32_t result = 16;
    if (value > 0)
    {
        // 64-bit, because for a value above 2^30 the next power of two is 2^31, which does not fit
        // in int32_t.
        int64_t p = 1;
        while (p < value)
            p <<= 1;
        // p is now the smallest power of two not below value, and half is the one beneath it. For
        // 95 the distances are 31 and 33, so 64 wins; for 96 both are 32, and the strict
        // comparison sends the tie to 128.
        const int64_t half = p / 2;
        const int64_t chosen = (value - half < p - value) ? half : p;
        // Capped before the narrowing cast, so the cast cannot overflow. Small results such as 1
        // or 8 are raised to 16 by the final clamp, and zero or negative input keeps the starting
        // 16.
        result = static_cast<int32_t>(std::min<int64_t>(chosen, 2048));
    }
    return std::clamp(result, 16, 2048);
}

RenderSettings::RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode) : LevelGameManager(label, mode)
{
    m_AmbientProbe.SetZero();
    m_AmbientProbeForRendering.SetZero();
}

RenderSettings::~RenderSettings() = default;

// Restores the same values as the member initialisers, and also looks up the built-in spot cookie,
// which a freshly constructed object lacks. Nothing is uploaded here: the derived rendering probe
// and default reflection ID keep their old values until ApplySettings runs.
void RenderSettings::ResetToDefaults()
{
    const PPtr<Texture2D> none;
    m_Fog = false;
    m_FogColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    m_FogMode = 3;
    m_FogDensity = 0.01f;
    m_LinearFogStart = 0.0f;
    m_LinearFogEnd = 300.0f;
    m_AmbientSkyColor = ColorRGBA(0.212f, 0.227f, 0.259f, 1.0f);
    m_AmbientEquatorColor = ColorRGBA(0.114f, 0.125f, 0.133f, 1.0f);
    m_AmbientGroundColor = ColorRGBA(0.047f, 0.043f, 0.035f, 1.0f);
    m_AmbientIntensity = 1.0f;
    m_AmbientMode = 0;
    m_SubtractiveShadowColor = ColorRGBA(0.42f, 0.478f, 0.627f, 1.0f);
    m_SkyboxMaterial = PPtr<Material>();
    m_HaloStrength = 0.5f;
    m_FlareStrength = 1.0f;
    m_FlareFadeSpeed = 3.0f;
    m_HaloTexture = none;
    m_SpotCookie = PPtr<Texture2D>(GetBuiltinResources().FindInstanceID(Texture2D::GetTypeStatic(), "Soft.psd"));
    m_DefaultReflectionMode = 0;
    m_DefaultReflectionResolution = 128;
    m_ReflectionBounces = 1;
    m_ReflectionIntensity = 1.0f;
    m_CustomReflection = PPtr<Cubemap>();
    m_AmbientProbe.SetZero();
    m_GeneratedSkyboxReflection = PPtr<Cubemap>();
    m_Sun = PPtr<Light>();
    m_IndirectSpecularColor = ColorRGBA(0, 0, 0, 1);
}

void RenderSettings::CheckConsistency()
{
    m_FogDensity = std::clamp(m_FogDensity, 0.0f, 1.0f);
    m_HaloStrength = std::clamp(m_HaloStrength, 0.0f, 1.0f);
    m_DefaultReflectionResolution = RoundReflectionResolution(m_DefaultReflectionResolution);
    // Keeps the linear fog range positive, since UploadFog divides by end − start. A start and end
    // of 40 become 40 and 40.01. The start is kept and the end is moved.
    if (m_LinearFogEnd <= m_LinearFogStart)
        m_LinearFogEnd = m_LinearFogStart + 0.01f;
    m_ReflectionBounces = std::clamp(m_ReflectionBounces, 1, 5);
}

// The order of these calls is the binary layout, so a moved or inserted field changes the stored
// form and needs a new version with an upgrade step below. The steps run from oldest to newest and
// build on each other: version 1 data passes through every one of them.
template<class TransferFunction>
void RenderSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(8);
    transfer.Transfer(m_Fog, "m_Fog");
    // The bool takes a single byte; aligning restores the four-byte boundary for the colour that
    // follows.
    transfer.Align();
    transfer.Transfer(m_FogColor, "m_FogColor");
    transfer.Transfer(m_FogMode, "m_FogMode");
    transfer.Transfer(m_FogDensity, "m_FogDensity");
    transfer.Transfer(m_LinearFogStart, "m_LinearFogStart");
    transfer.Transfer(m_LinearFogEnd, "m_LinearFogEnd");
    transfer.Transfer(m_AmbientSkyColor, "m_AmbientSkyColor");
    transfer.Transfer(m_AmbientEquatorColor, "m_AmbientEquatorColor");
    transfer.Transfer(m_AmbientGroundColor, "m_AmbientGroundColor");
    transfer.Transfer(m_AmbientIntensity, "m_AmbientIntensity");
    transfer.Transfer(m_AmbientMode, "m_AmbientMode");
    transfer.Align();
    transfer.Transfer(m_SubtractiveShadowColor, "m_SubtractiveShadowColor");
    transfer.Transfer(m_SkyboxMaterial, "m_SkyboxMaterial");
    transfer.Transfer(m_HaloStrength, "m_HaloStrength");
    transfer.Transfer(m_FlareStrength, "m_FlareStrength");
    transfer.Transfer(m_FlareFadeSpeed, "m_FlareFadeSpeed");
    transfer.Transfer(m_HaloTexture, "m_HaloTexture");
    transfer.Transfer(m_SpotCookie, "m_SpotCookie");
    transfer.Transfer(m_DefaultReflectionMode, "m_DefaultReflectionMode");
    transfer.Transfer(m_DefaultReflectionResolution, "m_DefaultReflectionResolution");
    transfer.Transfer(m_ReflectionBounces, "m_ReflectionBounces");
    transfer.Transfer(m_ReflectionIntensity, "m_ReflectionIntensity");
    transfer.Transfer(m_CustomReflection, "m_CustomReflection");
    transfer.Transfer(m_AmbientProbe, "m_AmbientProbe");
    transfer.Transfer(m_GeneratedSkyboxReflection, "m_GeneratedSkyboxReflection");
    transfer.Transfer(m_Sun, "m_Sun");
    transfer.Transfer(m_IndirectSpecularColor, "m_IndirectSpecularColor");
    if constexpr (kRenderSettingsSafeRead<TransferFunction>)
    {
        // Version 1 has one ambient colour. It is copied to all three gradient fields and the mode
        // is forced to 3, the flat mode, whatever mode was read above.
        if (transfer.StoredVersionAtMost(1))
        {
            ColorRGBA ambient = m_AmbientSkyColor;
            transfer.Transfer(ambient, "m_AmbientLight");
            m_AmbientSkyColor = m_AmbientEquatorColor = m_AmbientGroundColor = ambient;
            m_AmbientMode = 3;
        }
        // In these versions the flat colour is taken from the equator field, while the flat path
        // of ComputeAmbientProbeForRendering reads the sky field.
        if (transfer.StoredVersionAtMost(4) && m_AmbientMode == 3)
            m_AmbientSkyColor = m_AmbientEquatorColor;
        if (transfer.StoredVersionAtMost(5))
        {
            // Rendering passes the intensity through GammaToLinearSpace, so in a linear project
            // the inverse is applied here to keep the effective strength: a stored 0.5 becomes
            // about 0.735 and is turned back into 0.5 when used. This must come before the scaling
            // step below, which uses the converted value.
            if (m_AmbientMode != 1 && GetColorSpace() == 1)
                m_AmbientIntensity = LinearToGammaSpace(m_AmbientIntensity);
            m_ReflectionIntensity = LinearToGammaSpace(m_ReflectionIntensity);
        }
        if (transfer.StoredVersionAtMost(6))
        {
            // Bakes the intensity into the colours, because the flat and gradient paths do not
            // multiply by it. A sky red of 0.2 at intensity 0.5 becomes 0.1. The intensity itself
            // is kept for the skybox path.
            m_AmbientSkyColor = Scaled(m_AmbientSkyColor, m_AmbientIntensity);
            m_AmbientEquatorColor = Scaled(m_AmbientEquatorColor, m_AmbientIntensity);
            m_AmbientGroundColor = Scaled(m_AmbientGroundColor, m_AmbientIntensity);
        }
        // Same member, read under the name these versions store it by.
        if (transfer.StoredVersionAtMost(7))
            transfer.Transfer(m_SubtractiveShadowColor, "m_MixedShadowColor");
    }
}
ORVEX_DEFINE_BINARY_TRANSFERS(RenderSettings)

void RenderSettings::AwakeAfterLoad(int32_t awakeMode)
{
    LevelGameManager::AwakeAfterLoad(awakeMode);
    // Settings of a scene that is not the active one must not overwrite the global state on load.
    // They are applied by ApplyCurrent once their scene becomes active.
    if (awakeMode == 0 && GetRenderSettings() == this)
        ApplySettings();
}

Texture* RenderSettings::GetSpotCookie() const { return ResolveAs(m_SpotCookie); }

// An assigned sun wins even when another directional light is brighter; the search is just the
// fallback.
Light* RenderSettings::GetSun() const
{
    if (Light* sun = ResolveAs(m_Sun))
        return sun;
    return FindMainDirectionalLight(false);
}

// Uploads the fog alone, at once. The ambient probe, halos and default reflection stay as the last
// apply left them.
void RenderSettings::SetUseFog(bool fog)
{
    m_Fog = fog;
    UploadFog();
}

// Rebuilds the probe from zero in one of three ways: the stored probe scaled by intensity (mode 0
// with a skybox), the stored probe unscaled (mode 4), or a probe made from the ambient colours.
// The colours are converted to linear whatever the project's colour space, unlike the vectors in
// SetupAmbient.
void RenderSettings::ComputeAmbientProbeForRendering()
{
    SphericalHarmonicsL2& probe = m_AmbientProbeForRendering;
    probe.SetZero();
    const bool hasSkybox = ResolveAs(m_SkyboxMaterial) != nullptr;
    if (m_AmbientMode == 0 && hasSkybox)
    {
        probe.AddWeighted(m_AmbientProbe, GammaToLinearSpace(m_AmbientIntensity));
        return;
    }
    if (m_AmbientMode == 4)
    {
        probe = m_AmbientProbe;
        return;
    }
    const ColorRGBA sky = ToLinear(m_AmbientSkyColor);
    // Flat ambient is the starting point: with all three equal, both directional terms below are
    // zero and just the constant term remains. Mode 0 without a skybox material ends up here as
    // well.
    ColorRGBA ambient = sky, up = sky, down = sky;
    if (m_AmbientMode != 0 && m_AmbientMode != 3)
    {
        ambient = ToLinear(m_AmbientEquatorColor);
        down = ToLinear(m_AmbientGroundColor);
    }
    probe.AddAmbient(ambient);
    // The equator colour is the constant part, so each pole contributes just its difference from
    // it. A ground darker than the equator gives negative values, which subtract light from below.
    probe.AddDirectionalLight(Vector3f(0, 1, 0), ColorRGBA(up.r - ambient.r, up.g - ambient.g, up.b - ambient.b, up.a - ambient.a));
    probe.AddDirectionalLight(Vector3f(0, -1, 0), ColorRGBA(down.r - ambient.r, down.g - ambient.g, down.b - ambient.b, down.a - ambient.a));
}

void RenderSettings::UploadFog() const
{
    // Fog that is switched off is handled as mode 0, which then selects the neutral values and
    // leaves the three keywords off.
    const int32_t mode = m_Fog ? m_FogMode : 0;
    if (mode != 0)
    {
        const float start = m_LinearFogStart, end = m_LinearFogEnd, density = m_FogDensity;
        SetBuiltinVector(kBuiltinVectorFogStart, start, start, start, start);
        SetBuiltinVector(kBuiltinVectorFogEnd, end, end, end, end);
        SetBuiltinVector(kBuiltinVectorFogDensity, density, density, density, density);
        const float range = mode == 1 ? end - start : 0.0f;
        // A range near zero would make the inverse explode, so it yields 0 and both linear terms
        // vanish. Other modes set the range to 0 and take the same route.
        const float inverse = std::fabs(range) > 0.0001f ? 1.0f / range : 0.0f;
        // The last two components form a line over distance d, −d / range + end / range. For start
        // 0 and end 300 they are −1/300 and 1, so the line runs from 1 at distance 0 down to 0 at
        // 300.
        SetBuiltinVector(kBuiltinVectorFogParams, density * 1.2011224f, density * 1.442695f, mode == 1 ? -inverse : 0.0f, mode == 1 ? end * inverse : 0.0f);
    }
    else
    {
        SetBuiltinVector(kBuiltinVectorFogStart, 10000.0f, 10000.0f, 10000.0f, 10000.0f);
        SetBuiltinVector(kBuiltinVectorFogEnd, 20000.0f, 20000.0f, 20000.0f, 20000.0f);
        SetBuiltinVector(kBuiltinVectorFogDensity, 0.0f, 0.0f, 0.0f, 0.0f);
        SetBuiltinVector(kBuiltinVectorFogParams, 0.0f, 0.0f, 0.0f, 0.0f);
    }
    SetBuiltinVector(kBuiltinVectorFogColor, ForShader(m_FogColor));
    ShaderKeywordSet& keywords = GetGlobalShaderContext().keywords;
    const int32_t linear = ShaderKeywordRegistry::FindOrAdd("FOG_LINEAR");
    const int32_t exp = ShaderKeywordRegistry::FindOrAdd("FOG_EXP");
    const int32_t exp2 = ShaderKeywordRegistry::FindOrAdd("FOG_EXP2");
    // All three are cleared before one is set, so a change of mode cannot leave the previous
    // keyword on beside the new one. A mode outside 1 to 3 leaves them all off.
    keywords.Disable(linear);
    keywords.Disable(exp);
    keywords.Disable(exp2);
    if (mode == 1)
        keywords.Enable(linear);
    else if (mode == 2)
        keywords.Enable(exp);
    else if (mode == 3)
        keywords.Enable(exp2);
}

// Built from the constant term of the stored probe, not the rendering one, so the ambient
// intensity has no effect here while the reflection intensity does. The result overwrites the
// loaded value at each apply.
void RenderSettings::ComputeIndirectSpecularColor()
{
    if (ResolveAs(m_SkyboxMaterial) == nullptr)
    {
        m_IndirectSpecularColor = ColorRGBA(0, 0, 0, 1);
        return;
    }
    const float s = m_ReflectionIntensity;
    ColorRGBA c(m_AmbientProbe.GetCoefficient(0, 0) * s, m_AmbientProbe.GetCoefficient(1, 0) * s, m_AmbientProbe.GetCoefficient(2, 0) * s, s);
    // The probe is linear, so a gamma project needs the conversion. It leaves the colour in the
    // project's own space, which is why SetupAmbient uploads it without ForShader.
    if (GetColorSpace() != 1)
        c = ColorRGBA(LinearToGammaSpace(c.r), LinearToGammaSpace(c.g), LinearToGammaSpace(c.b), c.a);
    m_IndirectSpecularColor = c;
}

void RenderSettings::ApplySettings()
{
    ShaderPropertySheet& globals = GetGlobalShaderContext().properties;
    // Neutral per-light values: white cookie and shadow map, black light, a default position and
    // direction. Shaders that read them with no light set up get these instead of values left from
    // earlier rendering.
    globals.SetTexture(FastPropertyName("_LightTextureB0"), GetAttenuationTexture());
    globals.SetTexture(FastPropertyName("_LightTexture0"), GetWhiteTexture());
    globals.SetTexture(FastPropertyName("_ShadowMapTexture"), GetWhiteTexture());
    globals.SetFloat(FastPropertyName("_LightAsQuad"), 0.0f);
    SetGlobalVector("_LightPos", 0, 0, 0, 1);
    SetGlobalVector("_LightDir", 0, 0, 1, 0);
    SetGlobalVector("_LightColor", 0, 0, 0, 0);
    SetGlobalVector("orvex_Lightmap_HDR", 0, 0, 0, 0);
    SetGlobalVector("orvex_DynamicLightmap_HDR", 0, 0, 0, 0);

    // The member itself is replaced, so the built-in cookie is also what GetSpotCookie returns and
    // what a later Transfer writes.
    if (ResolveAs(m_SpotCookie) == nullptr)
        m_SpotCookie = PPtr<Texture2D>(GetBuiltinResources().FindInstanceID(Texture2D::GetTypeStatic(), "Soft.psd"));

    ComputeAmbientProbeForRendering();
    UploadFog();
    Texture2D* halo = ResolveAs(m_HaloTexture);
    globals.SetTexture(FastPropertyName("_HaloFalloff"), halo != nullptr ? halo : GetHaloTexture());
    ForEachLight(
        [](Light& light)
        {
            light.UpdateHalo();
            light.UpdateFlare();
        });
    // Mode 0 takes the generated skybox cubemap, any other mode the custom one. The ID is recorded
    // here alone, so GetDefaultReflection shows a changed mode or cubemap after the next apply.
    m_DefaultReflection = m_DefaultReflectionMode == 0 ? m_GeneratedSkyboxReflection.GetInstanceID() : m_CustomReflection.GetInstanceID();
    if (ReflectionProbeManager* probes = GetReflectionProbeManager())
        probes->SetDefaultReflection(m_DefaultReflection, m_ReflectionIntensity);
    ComputeIndirectSpecularColor();
}

void RenderSettings::SetupFogAndAmbient() const
{
    UploadFog();
    SetupAmbient();
}
void RenderSettings::SetupAmbient() const
{
    const ColorRGBA sky = ForShader(m_AmbientSkyColor);
    // Half the sky colour, alpha included: an opaque grey of 0.5 is written as 0.25 with alpha 0.5
    // in a gamma project.
    SetBuiltinVector(kBuiltinVectorLightModelAmbient, Scaled(sky, 0.5f));
    SetBuiltinVector(kBuiltinVectorAmbientSky, sky);
    SetBuiltinVector(kBuiltinVectorAmbientEquator, ForShader(m_AmbientEquatorColor));
    SetBuiltinVector(kBuiltinVectorAmbientGround, ForShader(m_AmbientGroundColor));
    SetBuiltinVector(kBuiltinVectorIndirectSpecColor, m_IndirectSpecularColor);
    SetBuiltinVector(kBuiltinVectorShadowColor, ForShader(m_SubtractiveShadowColor));
}

void RenderSettings::InitializeClass()
{
    // Lets data stored under the older names reach Transfer, which asks for m_AmbientLight and
    // m_AmbientIntensity.
    RegisterFieldRename("RenderSettings", "m_Ambient", "m_AmbientLight");
    RegisterFieldRename("RenderSettings", "m_AmbientSkyboxAmount", "m_AmbientIntensity");
    GetLights();
    InitializeReflectionProbeManager();
    GetGlobalCallbacks().activeSceneChanged.Register(&ApplyCurrent);
    SetAmbientProbeQuery(&AmbientProbeForForwardLoop);
    SetLightHaloFlareSettingsQuery(&HaloFlareSettings);
}

void RenderSettings::OnCullingResults(const SceneCullingOutput&, const SceneNodeLists&, const CulledRendererLists&) {}

void RenderSettings::CleanupClass()
{
    // Undoes InitializeClass. The scene callback goes first, so no scene change can start an apply
    // while the probe manager is being torn down; null queries then stop calls into this class.
    GetGlobalCallbacks().activeSceneChanged.Unregister(&ApplyCurrent);
    CleanupReflectionProbeManager();
    SetAmbientProbeQuery(nullptr);
    SetLightHaloFlareSettingsQuery(nullptr);
}

void RegisterRenderSettingsClasses()
{
    RegisterObjectClass<RenderSettings>("RenderSettings", RenderSettings::kClassID,
                                        ObjectClassOptions{ .initializeClass = &RenderSettings::InitializeClass, .cleanupClass = &RenderSettings::CleanupClass });
    RegisterReflectionProbeClass();
    RegisterProjectorClass();
}
