#include "Runtime/Lighting/ForwardLightSetup.h"

#include "Runtime/Camera/CullResults.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shadows/ForwardShadows.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace forwardlightsetuptests
{
// A camera's light set made by hand: one render-data record per light, placed along +x.
class ForwardLightSet
{
public:
    ~ForwardLightSet()
    {
        set.Clear();
        for (SharedLightData* d : m_Data)
            d->Release();
    }
    ActiveLight& Add(int32_t type, int32_t renderMode = kLightRenderModeAuto, float importance = 1.0f)
    {
        SharedLightData* d = ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        d->m_Type = type;
        d->m_LightToWorld.SetTranslate(Vector3f(static_cast<float>(m_Data.size()) + 2.0f, 0, 0));
        Matrix4x4f::InvertAffine(d->m_LightToWorld, d->m_WorldToLight);
        d->Precalc();
        m_Data.push_back(d);
        // Records move when the set grows: callers look them up again by index.
        ActiveLight& record = AddActiveLight(set);
        d->Retain();
        record.lightData = d;
        record.type = type;
        record.renderMode = renderMode;
        record.cullingMask = ~0u;
        record.importance = importance;
        return record;
    }
    // Every light of the set, ranked as given.
    std::vector<LightImportancePair> Ranked() const
    {
        std::vector<LightImportancePair> out;
        for (size_t i = 0; i < set.size(); ++i)
            out.push_back({ static_cast<int32_t>(i), set[i].importance });
        return out;
    }
    const ForwardLightsBlock& Build(const ForwardLightSettings& settings, const ForwardLightObject& object = ForwardLightObject())
    {
        const std::vector<LightImportancePair> ranked = Ranked();
        const size_t offset = BuildForwardLightsBlock(buffer, ranked.data(), static_cast<int32_t>(ranked.size()), set, object, false, settings, 0.0f);
        return *reinterpret_cast<const ForwardLightsBlock*>(buffer.data() + offset);
    }

    ActiveLights set;
    ForwardLightBuffer buffer{ kMemTempAlloc };

private:
    std::vector<SharedLightData*> m_Data;
};

float Builtin(const BuiltinShaderParamValues& values, const char* name, int component)
{
    int index = 0;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return values.GetVector(index)[component];
}

bool AllZero(const float* sh)
{
    for (int i = 0; i < 27; ++i)
        if (sh[i] != 0.0f)
            return false;
    return true;
}
} // namespace forwardlightsetuptests

using namespace forwardlightsetuptests;

TEST(ForwardLightBlock, AutomaticPixelLightPastTheBudgetFadesIntoTheVertexLights)
{
    ForwardLightSet lights;
    lights.Add(kLightPoint, kLightRenderModeAuto, 9);
    lights.Add(kLightPoint, kLightRenderModeAuto, 5);
    lights.Add(kLightPoint, kLightRenderModeAuto, 4);
    ForwardLightSettings settings;
    settings.maxPixelLights = 2;
    const ForwardLightsBlock& block = lights.Build(settings);
    EXPECT_EQ(nullptr, block.mainLight);
    EXPECT_EQ(2, block.additionalLightCount);
    ASSERT_EQ(2, block.vertexLightCount);
    EXPECT_FLOAT_EQ((5.0f - 4.0f) / (9.0f - 4.0f + 0.001f), block.lastAdditionalLightFade);
    EXPECT_EQ(&lights.set[1], block.GetLights()[2]);
    EXPECT_EQ(&lights.set[2], block.GetLights()[3]);
    EXPECT_EQ(1.0f, block.lastVertexLightFade);
}

TEST(ForwardLightBlock, LightSplitCases)
{
    struct Case
    {
        const char* name;
        int lights;
        int32_t renderMode;
        int32_t maxPixel;
        uint32_t flags;
        int32_t pixel, vertex;
        bool harmonicsFromLights;
    };
    const Case cases[] = {
        { "three important lights, one pixel light allowed", 3, kLightRenderModeImportant, 1, 0, 3, 0, false },
        { "a fifth light past four vertex lights", 5, kLightRenderModeAuto, 0, 0, 0, 4, true },
        { "lightmapped: past the pixel budget ignored", 5, kLightRenderModeAuto, 1, kForwardLightLightmapped, 1, 0, false },
        { "vertex-lit, ten lights", 10, kLightRenderModeAuto, 4, kForwardLightVertexLit, 0, 8, false },
        { "no additional pixel lights", 2, kLightRenderModeImportant, 4, kForwardLightNoAdditional, 0, 2, false },
        { "main light only", 3, kLightRenderModeAuto, 4, kForwardLightMainLightOnly, 0, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ForwardLightSet lights;
        for (int i = 0; i < c.lights; ++i)
            lights.Add(kLightPoint, c.renderMode, 10.0f - static_cast<float>(i));
        ForwardLightSettings settings;
        settings.maxPixelLights = c.maxPixel;
        settings.flags = c.flags;
        const ForwardLightsBlock& block = lights.Build(settings);
        EXPECT_EQ(c.pixel, block.additionalLightCount);
        EXPECT_EQ(c.vertex, block.vertexLightCount);
        EXPECT_EQ(1.0f, block.lastAdditionalLightFade);
        EXPECT_EQ(!c.harmonicsFromLights, AllZero(block.sh));
        for (int i = 0; i < block.additionalLightCount + block.vertexLightCount; ++i)
            EXPECT_EQ(1.0f, block.GetOcclusionFactors()[i]);
        if (c.flags & kForwardLightVertexLit)
        {
            for (int i = 0; i < 8; ++i)
                EXPECT_EQ(&lights.set[static_cast<size_t>(i)], block.GetLights()[i]);
        }
    }
}

TEST(ForwardLightBlock, MainLightAndAmbient)
{
    ForwardLightSet lights;
    lights.set.hasMainLight = true;
    lights.Add(kLightDirectional, kLightRenderModeAuto, 20);
    lights.Add(kLightDirectional, kLightRenderModeAuto, 10);
    const ActiveLight* sun = &lights.set[0];
    float ambient[27] = {};
    ambient[0] = 0.5f;
    ForwardLightSettings settings;
    settings.ambientSH = ambient;
    settings.maxPixelLights = 4;
    const ForwardLightsBlock& block = lights.Build(settings);
    EXPECT_EQ(sun, block.mainLight);
    EXPECT_EQ(1, block.additionalLightCount); // the second directional is a pixel light
    EXPECT_EQ(0.5f, block.sh[0]);

    // An object outside the main light's layers still takes the first directional of its list.
    ForwardLightObject other;
    other.layerMask = 0;
    lights.set[0].cullingMask = 1;
    const ForwardLightsBlock& masked = lights.Build(settings, other);
    EXPECT_EQ(sun, masked.mainLight);
    lights.set[0].hasCookie = true;
    const ForwardLightsBlock& cookie = lights.Build(settings);
    EXPECT_EQ(&lights.set[1], cookie.mainLight);
}

// A light's stored shadow type read as a switch: every type but 0 casts, and the shadow code's
// question whether any visible light casts answers the same.
TEST(ForwardLightSetupMath, AnyShadowTypeButZeroCasts)
{
    struct Case
    {
        int32_t shadowType;
        bool casts;
    };
    const Case cases[] = { { 0, false }, { 1, true }, { 2, true }, { -1, true }, { 7, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.shadowType);
        EXPECT_EQ(IntToBool(c.shadowType), c.casts);
        CullResults results;
        SharedLightData* light = ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
        light->m_Shadows.m_Type = c.shadowType;
        ActiveLight& record = AddActiveLight(results.activeLights);
        record.lightData = light; // the results release it
        record.type = kLightDirectional;
        record.castsShadows = true;
        EXPECT_EQ(AnyActiveLightCastsShadows(results), c.casts);
    }
}

TEST(ForwardLightSetupMath, AttenuationImportanceAndGammaColour)
{
    EXPECT_FLOAT_EQ(1.0f / 13.5f, LightAttenuationWithFade(0.5f));
    EXPECT_EQ(0.0f, LightAttenuationWithFade(1.0f));
    EXPECT_EQ(0.0f, LightAttenuationWithFade(3.0f));
    EXPECT_FLOAT_EQ(1.0f / (1.0f + 25.0f * 0.8f) * ((0.8f - 0.64000005f) / -0.35999995f + 1.0f), LightAttenuationWithFade(0.8f));
    EXPECT_EQ(1000.0f, GetLightImportanceBias(kLightRenderModeImportant));
    EXPECT_EQ(-1000.0f, GetLightImportanceBias(kLightRenderModeNotImportant));
    EXPECT_EQ(0.0f, GetLightImportanceBias(kLightRenderModeAuto));
    const float d[4] = { 0, 4, 16, 100 }, r[4] = { 100, 100, 100, 100 }; // range 10
    float a[4];
    LightAttenuation4(d, r, a);
    EXPECT_EQ(1.0f, a[0]);
    EXPECT_FLOAT_EQ(1.0f / 26.0f, a[3]);

    // No player settings: a gamma project, so the shader colour is brought back to gamma space.
    SharedLightData light(kMemRenderer);
    light.m_FinalColor = ColorRGBA(2.0f, 0.5f, 0.0f, 0.25f);
    PrepareLightShaderData(light);
    EXPECT_FLOAT_EQ(std::pow(2.0f, 0.45454547f), light.m_ShaderData.color.r);
    EXPECT_FLOAT_EQ(1.055f * std::pow(0.5f, 0.41666669f) - 0.055f, light.m_ShaderData.color.g);
    EXPECT_EQ(0.0f, light.m_ShaderData.color.b);
    EXPECT_EQ(0.25f, light.m_ShaderData.color.a);
    EXPECT_FLOAT_EQ(0.25f, light.m_ShaderData.attenuation); // 25 / 10²
    EXPECT_EQ(-1.0f, light.m_ShaderData.spotAngle);
}

TEST(ForwardLightSetupConstants, VertexLightsOfASpotLight)
{
    BuiltinShaderParamValues builtins;
    builtins.GetMatrix(kBuiltinMatrixView).SetIdentity();
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties(kMemTempAlloc);
    ForwardLightShaderState state{ builtins, keywords, properties };
    LightShaderData spot;
    spot.type = kLightSpot;
    spot.spotAngle = 90.0f;
    spot.range = 4.0f;
    spot.attenuation = 25.0f / 16.0f;
    spot.position = Vector4f(1, 2, 3, 1);
    spot.spotDirection = Vector4f(0, 0, 1, 0);
    spot.color = ColorRGBA(1, 1, 1, 1);
    SetupVertexLights(1, &spot, state);
    const float c45 = std::cos(0.7853982f);
    EXPECT_NEAR(c45, Builtin(builtins, "orvex_LightAtten0", 0), 1e-6f);
    EXPECT_NEAR(1.0f / (std::cos(0.3926991f) - c45), Builtin(builtins, "orvex_LightAtten0", 1), 1e-4f);
    EXPECT_EQ(25.0f / 16.0f, Builtin(builtins, "orvex_LightAtten0", 2));
    EXPECT_EQ(16.0f, Builtin(builtins, "orvex_LightAtten0", 3));
    EXPECT_EQ(-1.0f, Builtin(builtins, "orvex_SpotDirection0", 2));
    EXPECT_EQ(3.0f, Builtin(builtins, "orvex_LightPosition0", 2));
    EXPECT_EQ(1.0f, Builtin(builtins, "orvex_LightPosition1", 2)); // unused slots: (0, 0, 1, 0)
    EXPECT_EQ(1.0f, Builtin(builtins, "orvex_VertexLightParams", 0));
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordRegistry::FindOrAdd("SPOT")));
}

TEST(ForwardLightSetupConstants, BaseLightsWithoutVertexLightsLeaveTheFourLightConstants)
{
    BuiltinShaderParamValues builtins;
    ShaderKeywordSet keywords;
    ShaderPropertySheet properties(kMemTempAlloc);
    ForwardLightShaderState state{ builtins, keywords, properties };
    const int32_t vertexKeyword = ShaderKeywordRegistry::FindOrAdd("VERTEXLIGHT_ON");
    int index = 0;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_4LightPosX0", &index));
    builtins.GetVector(index)[0] = 7.0f;
    keywords.Enable(vertexKeyword);

    ForwardLightSet lights;
    lights.set.hasMainLight = true;
    lights.Add(kLightDirectional, kLightRenderModeAuto, 5);
    ForwardLightSettings settings;
    const ForwardLightsBlock& block = lights.Build(settings);
    SetupForwardBaseLights(block, state, nullptr, nullptr);
    EXPECT_EQ(7.0f, builtins.GetVector(index)[0]);
    EXPECT_FALSE(keywords.IsEnabled(vertexKeyword));
    EXPECT_TRUE(keywords.IsEnabled(ShaderKeywordRegistry::FindOrAdd("DIRECTIONAL")));
    // The main light shines along its forward axis (+z): the constant points back at it.
    EXPECT_EQ(-1.0f, Builtin(builtins, "_WorldSpaceLightPos0", 2));
    EXPECT_EQ(0.0f, Builtin(builtins, "_WorldSpaceLightPos0", 3));
    EXPECT_FLOAT_EQ(lights.set[0].lightData->m_ShaderData.color.r, Builtin(builtins, "_LightColor0", 0));

    // With vertex lights the first one takes the complement of the pixel fade.
    ForwardLightSet points;
    points.Add(kLightPoint, kLightRenderModeAuto, 9);
    points.Add(kLightPoint, kLightRenderModeAuto, 5);
    points.Add(kLightPoint, kLightRenderModeAuto, 4);
    settings.maxPixelLights = 2;
    const ForwardLightsBlock& faded = points.Build(settings);
    SetupForwardBaseLights(faded, state, nullptr, nullptr);
    EXPECT_TRUE(keywords.IsEnabled(vertexKeyword));
    EXPECT_FLOAT_EQ(1.0f - faded.lastAdditionalLightFade, Builtin(builtins, "orvex_LightColor0", 0) / points.set[1].lightData->m_ShaderData.color.r);
    EXPECT_EQ(3.0f, Builtin(builtins, "orvex_4LightPosX0", 0)); // the second light sits at x = 3
    EXPECT_EQ(1.0f, Builtin(builtins, "orvex_4LightAtten0", 2)); // unused
}
