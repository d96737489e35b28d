/*
 * Turns a node's lightmap indices and a light's baking output into the keywords, textures and
 * vectors that a draw sees. The setup functions write keywords and vectors to the given pass state
 * and texture ids to the given device's table of builtin parameters. Each keyword a function
 * handles is switched on or off on every call, so a choice made for the previous node does not
 * linger; lightmap textures, in contrast, are left alone while their keyword is off. The other
 * functions decide on light probes and soft vegetation, or forward a world matrix to the main
 * device.
 */
#include "Runtime/Lighting/RenderLoopLighting.h"

#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Texture2D.h"

namespace renderlooplighting_detail
{
// The pass state's keyword set is addressed by these numbers. The tests keep their own copy, so a
// change here has to be made there as well.
enum : int32_t
{
    kKeywordLightmapOn = 11,
    kKeywordDirLightmapCombined = 12,
    kKeywordDynamicLightmapOn = 13,
    kKeywordLightmapShadowMixing = 14,
    kKeywordShadowsShadowMask = 15,
};

void SetKeyword(GlobalShaderContext& state, int32_t keyword, bool on)
{
    if (on)
        state.keywords.Enable(keyword);
    else
        state.keywords.Disable(keyword);
}

// A name that is not a builtin texture parameter is ignored without a message. Only the id and the
// dimension of the binding are replaced; the dimension is set to 2D whatever the entry held
// before.
void SetBuiltinTexture(GfxDevice& device, const char* name, TextureID id)
{
    int index = -1;
    if (!FindBuiltinTextureParam(name, &index))
        return;
    TextureBinding& entry = device.GetBuiltinParamValues().textures[index];
    entry.textureID = id;
    entry.dimension = kTexDim2D;
}

// A node's index can lie past the end of the table: index 5 in a table of two gives a record of
// zeros instead of a read out of bounds. Callers then bind id 0, or white in the case of a shadow
// mask.
LightmapTextureRecord RecordAt(const dynamic_array<LightmapTextureRecord>& table, uint32_t index)
{
    return index < table.size() ? table[index] : LightmapTextureRecord{ 0, 0, 0 };
}

TextureID WhiteTextureID()
{
    const Texture2D* white = GetWhiteTexture();
    return white != nullptr ? white->GetTextureID() : 0;
}

// A light that only lights in realtime: never an area light; a mask with the realtime bit, or
// one without the baked and mixed bits.
bool IsRealtimeOnly(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return false;
    // The realtime bit decides even beside the others: masks 1 and 3 give true, 2 and 4 give
    // false, and 0 gives true because neither bit of 6 is set.
    const int32_t mask = light.m_BakingOutput.lightmappingMask;
    return (mask & 1) != 0 || (mask & 6) == 0;
}
} // namespace renderlooplighting_detail

using namespace renderlooplighting_detail;

void SetupLightmapShaderState(GfxDevice& device, const SharedLightmapSettingsData& lightmaps, uint32_t staticIndex, uint32_t dynamicIndex,
                              GlobalShaderContext& passState)
{
    const bool hasStatic = IsRealLightmapIndex(staticIndex), hasDynamic = IsRealLightmapIndex(dynamicIndex);
    // Static and realtime lightmaps share this keyword, so either kind turns it on. A legacy word
    // of 2 keeps it off even when the mode is 1.
    SetKeyword(passState, kKeywordDirLightmapCombined, (hasStatic || hasDynamic) && lightmaps.legacyModeWord != 2 && lightmaps.m_LightmapsMode == 1);
    SetKeyword(passState, kKeywordLightmapOn, hasStatic);
    if (hasStatic)
    {
        const LightmapTextureRecord record = RecordAt(lightmaps.lightmapTextures, staticIndex);
        SetBuiltinTexture(device, "orvex_Lightmap", record.lightmap);
        SetBuiltinTexture(device, "orvex_LightmapInd", record.directional);
    }
    SetKeyword(passState, kKeywordDynamicLightmapOn, hasDynamic);
    if (hasDynamic)
    {
        const LightmapTextureRecord record = RecordAt(lightmaps.realtimeLightmapTextures, dynamicIndex);
        SetBuiltinTexture(device, "orvex_DynamicLightmap", record.lightmap);
        // In mode 0 the directionality binding keeps the id it had.
        if (lightmaps.m_LightmapsMode != 0)
            SetBuiltinTexture(device, "orvex_DynamicDirectionality", record.directional);
    }
}

// Sets up one light for one node. A light with mask bit 8 takes the node's baked mask and the
// light's own channel; any other light gets white and the first channel, so no selector or mask
// from an earlier light remains.
void SetupShadowMaskShaderState(GfxDevice& device, bool shadowMaskMode, const SharedLightData& light, const SharedLightmapSettingsData& lightmaps,
                                uint32_t staticIndex, GlobalShaderContext& passState)
{
    // Looked up on the first call and kept. Initialization of a local static is thread-safe in
    // C++, so render jobs may arrive here together.
    static const FastPropertyName selector = FastPropertyName::IndexOf("orvex_OcclusionMaskSelector");
    const int32_t channel = light.m_BakingOutput.occlusionMaskChannel;
    // The range check also protects the write into the four floats. Channel 2 gives (0, 0, 1, 0).
    if (channel >= 0 && channel < 4)
    {
        float unit[4] = { 0, 0, 0, 0 };
        unit[channel] = 1.0f;
        passState.properties.SetVector(selector, unit);
    }
    const bool usesMask = (light.m_BakingOutput.lightmappingMask & 8) != 0;
    if (usesMask)
    {
        SetKeyword(passState, kKeywordShadowsShadowMask, true);
        SetKeyword(passState, kKeywordLightmapShadowMixing, shadowMaskMode);
        const TextureID mask = IsRealLightmapIndex(staticIndex) ? RecordAt(lightmaps.lightmapTextures, staticIndex).shadowMask : 0;
        SetBuiltinTexture(device, "orvex_ShadowMask", mask != 0 ? mask : WhiteTextureID());
        return;
    }
    static const float kFirstChannel[4] = { 1, 0, 0, 0 };
    // Overrides the selector written above: a light baked without a mask ends with (1, 0, 0, 0)
    // even if its channel is 2.
    passState.properties.SetVector(selector, kFirstChannel);
    SetKeyword(passState, kKeywordShadowsShadowMask, false);
    // Mixing stays on for lights that take part in baking, and for area lights whatever their
    // mask, since those never count as realtime only.
    SetKeyword(passState, kKeywordLightmapShadowMixing, !IsRealtimeOnly(light));
    SetBuiltinTexture(device, "orvex_ShadowMask", WhiteTextureID());
}

void SetupGBufferShadowMaskShaderState(GfxDevice& device, bool on, const SharedLightmapSettingsData* lightmaps, uint32_t staticIndex,
                                       GlobalShaderContext& passState)
{
    SetKeyword(passState, kKeywordShadowsShadowMask, on);
    // The null check comes first, so a caller without lightmap settings gets white. With the
    // keyword off, white is still bound in place of the last node's mask.
    const TextureID mask = on && lightmaps != nullptr && IsRealLightmapIndex(staticIndex) ? RecordAt(lightmaps->lightmapTextures, staticIndex).shadowMask : 0;
    SetBuiltinTexture(device, "orvex_ShadowMask", mask != 0 ? mask : WhiteTextureID());
}

void SetLightmapDecodeProperties(const float lightmapDecode[4], const float dynamicLightmapDecode[4], GlobalShaderContext& passState)
{
    static const FastPropertyName lightmap = FastPropertyName::IndexOf("orvex_Lightmap_HDR");
    static const FastPropertyName dynamic = FastPropertyName::IndexOf("orvex_DynamicLightmap_HDR");
    passState.properties.SetVector(lightmap, lightmapDecode);
    passState.properties.SetVector(dynamic, dynamicLightmapDecode);
}

bool NodeSamplesLightProbes(const RenderNode& node, bool probesEnabled, bool ownSampleEnabled)
{
    // The two requests have separate switches: the one for probes does not enable a node's own
    // sample, nor the other way round. A real lightmap index of either kind then overrules both.
    const bool wants = (node.data.GetLightProbeUsage() != 0 && probesEnabled) || ((node.data.flags & kRendererOwnProbeSample) != 0 && ownSampleEnabled);
    return wants && !IsRealLightmapIndex(node.data.lightmapIndex) && !IsRealLightmapIndex(node.data.dynamicLightmapIndex);
}

// Without quality settings the answer is false, so passes marked for soft vegetation are left out.
bool GetSoftVegetation()
{
    const QualitySettings* quality = GetQualitySettingsIfExists();
    return quality != nullptr && quality->GetCurrent().softVegetation;
}

bool IsPassAllowedBySoftVegetation(int32_t passIndex, const SharedMaterialData& material)
{
    const ShaderLab::RuntimeShader* runtime = material.shader != nullptr ? material.shader->GetRuntimeShader() : nullptr;
    const ShaderLab::SubShader* sub = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // A pass that cannot be looked up counts as allowed, since there are no flags to forbid it.
    // The range check has to come before GetPass below.
    if (sub == nullptr || passIndex < 0 || passIndex >= sub->GetPassCount())
        return true;
    return PassFlagsAllowedBySoftVegetation(sub->GetPass(passIndex)->flags, GetSoftVegetation());
}

bool PassFlagsAllowedBySoftVegetation(uint32_t passFlags, bool softVegetation)
{
    return (passFlags & ShaderLab::kPassFlagSoftVegetation) == 0 || softVegetation;
}

void SetWorldMatrixAndTypeOnDevice(const Matrix4x4f& matrix, uint32_t transformType)
{
    if (IsGfxDeviceCreated())
        GetMainGfxDevice()->SetWorldMatrixAndType(matrix, transformType);
}
