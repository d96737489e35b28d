/*
 * Checks the shared baked-lighting decisions against tables of cases, where each case calls one
 * function and compares what it returned or wrote. A counting device receives the texture writes.
 * It lives through all cases of a test, so the texture ids are set to -7 before each call, which
 * tells a written id from an untouched one; the pass state is made anew each time. The last test
 * replaces the global quality settings and puts the previous ones back when it ends.
 */
#include "Runtime/Lighting/RenderLoopLighting.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <array>

namespace renderlooplightingtests
{
// A separate copy of the numbers used by the code under test, so that a change to one side alone
// makes these tests fail.
enum : int32_t
{
    kLightmapOn = 11,
    kDirLightmapCombined = 12,
    kDynamicLightmapOn = 13,
    kShadowMixing = 14,
    kShadowMask = 15,
};

// Lightmap tables of two static and two realtime entries with distinct texture ids.
struct Lightmaps
{
    // The ids tell where they came from: the first digit is the table (1 static, 2 realtime), the
    // second the entry, the last the field of the record. So 112 is the directional texture of
    // static entry 1. A shadow mask of 0 means the entry has none.
    Lightmaps()
    {
        data = SharedLightmapSettingsData::Create(kMemRenderer);
        data->lightmapTextures.push_back(LightmapTextureRecord{ 101, 102, 103 });
        data->lightmapTextures.push_back(LightmapTextureRecord{ 111, 112, 0 });
        data->realtimeLightmapTextures.push_back(LightmapTextureRecord{ 201, 202, 0 });
        data->realtimeLightmapTextures.push_back(LightmapTextureRecord{ 211, 212, 0 });
    }
    ~Lightmaps() { data->Release(); }
    SharedLightmapSettingsData* data;
};

// An unknown name fails the test and yields -1, which differs from both the -7 marker and the ids
// the cases expect.
int32_t BuiltinTexture(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinTextureParam(name, &index)) << name;
    return index >= 0 ? device.GetBuiltinParamValues().textures[index].textureID : -1;
}

void SetBuiltinTextureId(GfxDevice& device, const char* name, int32_t id)
{
    int index = -1;
    if (FindBuiltinTextureParam(name, &index))
        device.GetBuiltinParamValues().textures[index].textureID = id;
}

std::array<float, 4> Selector(const GlobalShaderContext& state)
{
    // The fill of -1 stays if the property was never set, and no case expects it, so a missing
    // write cannot pass as a valid selector.
    std::array<float, 4> v = { -1, -1, -1, -1 };
    const int index = state.properties.FindPropertyIndex(FastPropertyName::IndexOf("orvex_OcclusionMaskSelector"), kShaderPropVector);
    if (index >= 0)
        state.properties.GetVector(index, v.data());
    return v;
}
} // namespace renderlooplightingtests

using namespace renderlooplightingtests;

TEST(RenderLoopLighting, LightmapKeywordsAndTexturesFollowTheNodesIndices)
{
    struct Case
    {
        const char* name;
        uint32_t staticIndex, dynamicIndex;
        int32_t mode, legacyWord;
        bool lightmapOn, dynamicOn, directional;
        int32_t lightmap, lightmapInd, dynamic, dynamicDirectionality; // -7: left as it was
    };
    // In the last case index 5 lies past the two static entries. The keyword still goes on and id
    // 0 is written, which is not the same as the -7 of a texture that was left alone.
    const Case cases[] = {
        { "no lightmaps (0xFFFF)", 0xFFFF, 0xFFFF, 1, 1, false, false, false, -7, -7, -7, -7 },
        { "no lightmaps (0xFFFE)", 0xFFFE, 0xFFFE, 1, 1, false, false, false, -7, -7, -7, -7 },
        { "static second entry, directional", 1, 0xFFFF, 1, 1, true, false, true, 111, 112, -7, -7 },
        { "static, directional switched off by the legacy word", 0, 0xFFFF, 1, 2, true, false, false, 101, 102, -7, -7 },
        { "realtime only, directional", 0xFFFE, 1, 1, 1, false, true, true, -7, -7, 211, 212 },
        { "realtime, non-directional leaves its directionality alone", 0xFFFF, 0, 0, 1, false, true, false, -7, -7, 201, -7 },
        { "both, past the end of the static table", 5, 0, 1, 1, true, true, true, 0, 0, 201, 202 },
    };
    gfxtest::CountingGfxDevice device;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lightmaps lightmaps;
        lightmaps.data->m_LightmapsMode = c.mode;
        lightmaps.data->legacyModeWord = c.legacyWord;
        // The device still holds the ids of the previous case, so the marker has to be set again
        // before each call.
        for (const char* name : { "orvex_Lightmap", "orvex_LightmapInd", "orvex_DynamicLightmap", "orvex_DynamicDirectionality" })
            SetBuiltinTextureId(device, name, -7);
        GlobalShaderContext state;
        // Stale keywords of the previous node are switched off.
        for (int32_t k : { kLightmapOn, kDirLightmapCombined, kDynamicLightmapOn })
            state.keywords.Enable(k);
        SetupLightmapShaderState(device, *lightmaps.data, c.staticIndex, c.dynamicIndex, state);
        EXPECT_EQ(c.lightmapOn, state.keywords.IsEnabled(kLightmapOn));
        EXPECT_EQ(c.dynamicOn, state.keywords.IsEnabled(kDynamicLightmapOn));
        EXPECT_EQ(c.directional, state.keywords.IsEnabled(kDirLightmapCombined));
        EXPECT_EQ(c.lightmap, BuiltinTexture(device, "orvex_Lightmap"));
        EXPECT_EQ(c.lightmapInd, BuiltinTexture(device, "orvex_LightmapInd"));
        EXPECT_EQ(c.dynamic, BuiltinTexture(device, "orvex_DynamicLightmap"));
        EXPECT_EQ(c.dynamicDirectionality, BuiltinTexture(device, "orvex_DynamicDirectionality"));
    }
}

// Covers both paths of the shadow-mask setup: the cases with bit 8 in the mask follow the light's
// channel, the others must end with the first channel and a texture other than the node's mask.
TEST(RenderLoopLighting, ShadowMaskStateByTheLightsBakingOutput)
{
    struct Case
    {
        const char* name;
        int32_t type, lightmappingMask, channel;
        bool shadowMaskMode;
        uint32_t staticIndex;
        bool maskKeyword, mixing;
        std::array<float, 4> selector;
        int32_t maskTexture; // 0: the white texture's id
    };
    // 8 | 4 is a light that uses the mask. The case "baked, not by mask" names channel 2 and still
    // expects (1, 0, 0, 0), because the channel counts on the mask path alone. The two cases with
    // mask 1 differ just in the light's type: a spot light turns mixing off, an area light leaves
    // it on.
    const Case cases[] = {
        { "mask path, channel 2, node's own mask", kLightDirectional, 8 | 4, 2, true, 0, true, true, { 0, 0, 1, 0 }, 103 },
        { "mask path, distance mode", kLightDirectional, 8 | 4, 1, false, 0, true, false, { 0, 1, 0, 0 }, 103 },
        { "mask path, node without a mask texture", kLightPoint, 8 | 4, 0, true, 1, true, true, { 1, 0, 0, 0 }, 0 },
        { "mask path, node without a lightmap", kLightPoint, 8 | 4, 3, true, 0xFFFF, true, true, { 0, 0, 0, 1 }, 0 },
        { "realtime light", kLightSpot, 1, -1, true, 0, false, false, { 1, 0, 0, 0 }, 0 },
        { "never baked", kLightSpot, 0, -1, true, 0, false, false, { 1, 0, 0, 0 }, 0 },
        { "baked, not by mask", kLightSpot, 2, 2, true, 0, false, true, { 1, 0, 0, 0 }, 0 },
        { "area light, realtime bit", kLightArea, 1, -1, true, 0, false, true, { 1, 0, 0, 0 }, 0 },
    };
    gfxtest::CountingGfxDevice device;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Lightmaps lightmaps;
        SharedLightData& light = *ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        light.m_Type = c.type;
        light.m_BakingOutput.lightmappingMask = c.lightmappingMask;
        light.m_BakingOutput.occlusionMaskChannel = c.channel;
        GlobalShaderContext state;
        SetBuiltinTextureId(device, "orvex_ShadowMask", -7);
        SetupShadowMaskShaderState(device, c.shadowMaskMode, light, *lightmaps.data, c.staticIndex, state);
        EXPECT_EQ(c.maskKeyword, state.keywords.IsEnabled(kShadowMask));
        EXPECT_EQ(c.mixing, state.keywords.IsEnabled(kShadowMixing));
        EXPECT_EQ(c.selector, Selector(state));
        const int32_t mask = BuiltinTexture(device, "orvex_ShadowMask");
        // A shadow mask is bound on every path, so the marker must be gone in all cases. The id of
        // the white texture is not fixed in advance; cases marked 0 therefore check just that
        // static entry 0's mask, 103, was not bound.
        EXPECT_NE(-7, mask);
        if (c.maskTexture != 0)
            EXPECT_EQ(c.maskTexture, mask);
        else
            EXPECT_NE(103, mask);
        // The light is made by hand for each case and released here, at the end of its use.
        light.Release();
    }
}

TEST(RenderLoopLighting, ProbesAreSampledOnlyByNodesWithoutLightmaps)
{
    struct Case
    {
        const char* name;
        uint32_t usage;
        bool ownSample;
        uint16_t lightmap, dynamicLightmap;
        bool probesEnabled, ownEnabled;
        bool samples;
    };
    // The two "disabled" cases leave the other switch on, which shows that a switch does not serve
    // the wrong kind of request. The lightmapped cases have both switches on and still expect no
    // sampling.
    const Case cases[] = {
        { "blend probes, enabled", 1, false, 0xFFFF, 0xFFFF, true, false, true },
        { "blend probes, disabled", 1, false, 0xFFFF, 0xFFFF, false, true, false },
        { "own sample, enabled", 0, true, 0xFFFF, 0xFFFF, false, true, true },
        { "own sample, disabled", 0, true, 0xFFFF, 0xFFFE, true, false, false },
        { "probes but lightmapped", 1, true, 0, 0xFFFF, true, true, false },
        { "probes but realtime lightmapped", 2, false, 0xFFFE, 3, true, true, false },
        { "nothing asked", 0, false, 0xFFFF, 0xFFFF, true, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A zeroed node has lightmap index 0, which is a real index. Both indices are therefore
        // assigned for each case, with 0xFFFF or 0xFFFE for "none".
        RenderNode node{};
        node.data.SetLightProbeUsage(c.usage);
        if (c.ownSample)
            node.data.flags |= kRendererOwnProbeSample;
        node.data.lightmapIndex = c.lightmap;
        node.data.dynamicLightmapIndex = c.dynamicLightmap;
        EXPECT_EQ(c.samples, NodeSamplesLightProbes(node, c.probesEnabled, c.ownEnabled));
    }
}

TEST(RenderLoopLighting, SoftVegetationPassesDrawOnlyWithTheQualityLevelsSoftVegetation)
{
    shadertest::Objects objects;
    SerializedPass soft = shadertest::SimplePass("Soft");
    // The tag is what marks the second pass as one for soft vegetation. In the shader made below,
    // pass 0 is the plain one and pass 1 carries the tag.
    soft.m_State.m_Tags.tags[kShaderTagRequireOptions] = GetShaderTagID("SoftVegetation");
    Shader* shader = objects.MakeShader(shadertest::ShaderWith("Tests/Vegetation", { { shadertest::SimplePass("Plain"), soft } }));
    Material* material = objects.MakeMaterial(shader);
    const SharedMaterialData& shared = *material->GetSharedMaterialData();
    // The slot is global, so its present content is kept here and put back at the end for the
    // tests that follow.
    Object* previous = GetGameManager(kQualitySettingsSlot);
    QualitySettings* quality = Object::Produce<QualitySettings>();
    quality->ResetToDefaults();
    struct Case
    {
        const char* name;
        bool installed, softVegetation;
        int32_t pass;
        bool allowed;
    };
    // The subshader has passes 0 and 1, so 2 and -1 are outside it and count as allowed. In the
    // case without quality settings the levels have soft vegetation on, but they are not
    // installed, so the answer must still be no.
    const Case cases[] = {
        { "plain pass", true, false, 0, true },
        { "soft pass without soft vegetation", true, false, 1, false },
        { "soft pass with soft vegetation", true, true, 1, true },
        { "no quality settings", false, true, 1, false },
        { "pass index past the subshader", true, false, 2, true },
        { "negative pass index", true, false, -1, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // All levels get the same value, so the result does not depend on which level is the
        // current one.
        for (QualitySetting& level : quality->m_QualitySettings)
            level.softVegetation = c.softVegetation;
        SetGameManager(kQualitySettingsSlot, c.installed ? quality : nullptr);
        EXPECT_EQ(c.installed && c.softVegetation, GetSoftVegetation());
        EXPECT_EQ(c.allowed, IsPassAllowedBySoftVegetation(c.pass, shared));
    }
    // The previous settings go back before the temporary ones are destroyed, so the slot does not
    // point to a destroyed object.
    SetGameManager(kQualitySettingsSlot, previous);
    DestroyObjectHighLevel(quality, true);
}
