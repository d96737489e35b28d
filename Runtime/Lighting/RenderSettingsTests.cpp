/*
 * Checks the render settings by writing their public fields, running an apply, a setter or a scene
 * change, and reading back the built-in vectors, keywords and derived values. The fixture installs
 * fresh default settings in the manager slot for one test and restores the previous occupant
 * afterwards. Separate tests cover the pure numeric helpers and the upgrade of version 1 data.
 * Several expected colours hold for a gamma project, where stored colours reach shaders
 * unconverted.
 */
#include "Runtime/Lighting/RenderSettings.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRenderSettingsClasses);

namespace rendersettingstests
{
// Current render settings on a recording main device, for one test.
class RenderSettingsScene : public ::testing::Test
{
protected:
    // The defaults are set explicitly because tests rely on them, for example the 0.5 fog colour
    // and the missing skybox material. The slot's occupant is remembered before it is replaced.
    void SetUp() override
    {
        lighttest::LightScene model;
        settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::GetTypeStatic()));
        settings->ResetToDefaults();
        m_Previous = GetGameManagerTable()[kRenderSettingsSlot];
        SetGameManager(kRenderSettingsSlot, settings);
    }
    // The slot is restored before the object is destroyed, so it does not point at freed settings.
    void TearDown() override
    {
        SetGameManager(kRenderSettingsSlot, m_Previous);
        Object::DestroyAndFree(settings);
    }
    float Vector(const char* name, int component) const
    {
        int index = 0;
        // An unknown name fails the test but does not stop it: the read goes on with index 0, so a
        // second mismatch after this message can be ignored.
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        return device.device.GetBuiltinParamValues().GetVector(index)[component];
    }
    static bool Keyword(const char* name) { return GetGlobalShaderContext().keywords.IsEnabled(ShaderKeywordRegistry::FindOrAdd(name)); }

    texturetest::TextureDeviceScope device;
    RenderSettings* settings = nullptr;

private:
    Object* m_Previous = nullptr;
};

struct StoredRenderSettings
{
    int16_t version;
    ColorRGBA ambientLight{ 0.2f, 0.4f, 0.6f, 1.0f };
    float intensity = 0.5f;
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        t.Transfer(ambientLight, "m_AmbientLight");
        t.Transfer(intensity, "m_AmbientIntensity");
        // Differs from the expected 3 on purpose, so the test passes just when the version 1 step
        // overrides the stored mode.
        int32_t mode = 1;
        t.Transfer(mode, "m_AmbientMode");
    }
};
} // namespace rendersettingstests

using namespace rendersettingstests;

TEST(RenderSettingsValues, ReflectionResolutionAndFogFactor)
{
    struct Case
    {
        int32_t value, expected;
    };
    // 96 lies midway between 64 and 128 and goes up, while 95 goes down. 5000 is nearest to 4096
    // and is then capped at 2048; zero and negative values take the minimum.
    const Case cases[] = { { 100, 128 }, { 96, 128 }, { 95, 64 }, { 5000, 2048 }, { 0, 16 }, { -3, 16 }, { 16, 16 }, { 2048, 2048 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(c.expected, RoundReflectionResolution(c.value));
    }
    float factor[2];
    ComputeExpSquaredFogFactor(0.5f, 2.0f, factor);
    EXPECT_FLOAT_EQ(1.0f - std::exp(-1.0f), factor[0]);
    EXPECT_EQ(1.0f, factor[1]);
}

// The inputs break the limits on both sides: density above 1, halo strength below 0, too many
// bounces, and an empty fog range, which is widened by 0.01 from its start.
TEST_F(RenderSettingsScene, ConsistencyClampsTheStoredValues)
{
    settings->m_LinearFogStart = 40.0f;
    settings->m_LinearFogEnd = 40.0f;
    settings->m_FogDensity = 3.0f;
    settings->m_HaloStrength = -1.0f;
    settings->m_ReflectionBounces = 9;
    settings->m_DefaultReflectionResolution = 100;
    settings->CheckConsistency();
    EXPECT_FLOAT_EQ(40.01f, settings->m_LinearFogEnd);
    EXPECT_EQ(1.0f, settings->m_FogDensity);
    EXPECT_EQ(0.0f, settings->m_HaloStrength);
    EXPECT_EQ(5, settings->m_ReflectionBounces);
    EXPECT_EQ(128, settings->m_DefaultReflectionResolution);
}

TEST_F(RenderSettingsScene, FogReachesTheBuiltInsAndKeywords)
{
    settings->m_Fog = true;
    settings->m_FogMode = 1;
    settings->m_FogDensity = 0.25f;
    settings->m_LinearFogStart = 0.0f;
    settings->m_LinearFogEnd = 300.0f;
    settings->ApplySettings();
    // The first two components depend on density alone; the last two come from the 0 to 300 range,
    // as −1/300 and 300/300.
    EXPECT_FLOAT_EQ(0.25f * 1.2011224f, Vector("orvex_FogParams", 0));
    EXPECT_FLOAT_EQ(0.25f * 1.442695f, Vector("orvex_FogParams", 1));
    EXPECT_FLOAT_EQ(-1.0f / 300.0f, Vector("orvex_FogParams", 2));
    EXPECT_FLOAT_EQ(1.0f, Vector("orvex_FogParams", 3));
    EXPECT_EQ(300.0f, Vector("orvex_FogEnd", 2));
    EXPECT_TRUE(Keyword("FOG_LINEAR"));

    settings->m_FogMode = 3;
    // Fog is already on; the call is used to upload again after the mode change. FOG_LINEAR must
    // go off and the linear slope must return to 0, which shows that nothing of mode 1 lingers.
    settings->SetUseFog(true);
    EXPECT_FALSE(Keyword("FOG_LINEAR"));
    EXPECT_TRUE(Keyword("FOG_EXP2"));
    EXPECT_EQ(0.0f, Vector("orvex_FogParams", 2));

    settings->SetUseFog(false);
    EXPECT_EQ(10000.0f, Vector("orvex_FogStart", 0));
    EXPECT_EQ(20000.0f, Vector("orvex_FogEnd", 3));
    EXPECT_EQ(0.0f, Vector("orvex_FogDensity", 0));
    EXPECT_FALSE(Keyword("FOG_EXP2"));
    EXPECT_FALSE(Keyword("FOG_LINEAR"));
    // The gamma project keeps the stored fog colour.
    EXPECT_EQ(0.5f, Vector("orvex_FogColor", 0));
}

TEST_F(RenderSettingsScene, AmbientProbeForRenderingByMode)
{
    const ColorRGBA grey(0.5f, 0.5f, 0.5f, 1.0f);
    settings->m_AmbientMode = 1;
    settings->m_AmbientSkyColor = settings->m_AmbientEquatorColor = settings->m_AmbientGroundColor = grey;
    settings->ApplySettings();
    const float* probe = settings->GetAmbientProbeForRendering();
    // The constant term is the linear value of the grey although the project is gamma, since the
    // rendering probe is built in linear space.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), probe[0]);
    for (int i = 1; i < 9; ++i)
        EXPECT_EQ(0.0f, probe[i]) << i; // equal colours: only the constant term

    settings->m_AmbientSkyColor = ColorRGBA(1, 1, 1, 1);
    settings->ApplySettings();
    // A sky brighter than the equator adds light from above, which shows up in the first-order
    // terms. Summing the three avoids depending on which index belongs to the vertical axis.
    EXPECT_NE(0.0f, settings->GetAmbientProbeForRendering()[1] + settings->GetAmbientProbeForRendering()[2] +
                        settings->GetAmbientProbeForRendering()[3]);

    settings->m_AmbientMode = 4;
    settings->m_AmbientProbe.SetZero();
    settings->m_AmbientProbe.sh[5] = 0.75f;
    // An intensity of 3 would turn 0.75 into a much larger value if mode 4 applied it; the
    // coefficient must come through unchanged.
    settings->m_AmbientIntensity = 3.0f;
    settings->ApplySettings();
    EXPECT_EQ(0.75f, settings->GetAmbientProbeForRendering()[5]);
    // Without a skybox material there is no indirect specular colour.
    EXPECT_EQ(ColorRGBA(0, 0, 0, 1), settings->GetIndirectSpecularColor());

    // Skybox mode without a material: flat ambient from the sky colour.
    settings->m_AmbientMode = 0;
    // The sky was left white above, so it is set to grey again. The zero in coefficient 5 shows
    // that the 0.75 of the previous apply was cleared, and the intensity, still 3, does not affect
    // the flat result.
    settings->m_AmbientSkyColor = grey;
    settings->ApplySettings();
    EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f), settings->GetAmbientProbeForRendering()[0]);
    EXPECT_EQ(0.0f, settings->GetAmbientProbeForRendering()[5]);

    settings->SetupAmbient();
    EXPECT_FLOAT_EQ(0.25f, Vector("glstate_lightmodel_ambient", 0));
    EXPECT_FLOAT_EQ(0.5f, Vector("glstate_lightmodel_ambient", 3));
    EXPECT_FLOAT_EQ(0.42f, Vector("orvex_ShadowColor", 0));
}

TEST_F(RenderSettingsScene, ActiveSceneChangeAppliesTheCurrentSettings)
{
    settings->m_Fog = true;
    settings->m_FogMode = 2;
    // The handles are arbitrary, as the callback ignores them. No apply is called directly, so the
    // keyword can change just through the function registered by InitializeClass.
    GetGlobalCallbacks().activeSceneChanged.Invoke(1, 2);
    EXPECT_TRUE(Keyword("FOG_EXP"));
    settings->m_Fog = false;
    GetGlobalCallbacks().activeSceneChanged.Invoke(2, 1);
    EXPECT_FALSE(Keyword("FOG_EXP"));
    EXPECT_EQ(settings, GetRenderSettings());
}

TEST_F(RenderSettingsScene, SunFallsBackToTheMainDirectionalLight)
{
    lighttest::LightScene lights;
    Light* dim = lights.AddLight(kLightDirectional, 0.5f);
    Light* bright = lights.AddLight(kLightDirectional, 2.0f);
    EXPECT_EQ(bright, settings->GetSun());
    // The dimmer light is chosen so that the explicit reference must beat the search, which would
    // return the brighter one.
    settings->m_Sun = PPtr<Light>(dim);
    EXPECT_EQ(dim, settings->GetSun());
    // Cleared before the local light scene goes away, since the fixture's settings outlive it
    // until TearDown.
    settings->m_Sun = PPtr<Light>();
}

// Follows one colour through the upgrade chain: blue 0.6 is copied to sky, equator and ground,
// then multiplied by intensity 0.5 to give 0.3, and alpha 1 becomes 0.5. In a gamma project the
// version 5 step leaves the ambient intensity at 0.5, which these numbers depend on.
TEST(RenderSettingsStoredForm, VersionOneAmbientLightBecomesFlatAmbient)
{
    lighttest::LightScene model;
    StoredRenderSettings stored{ 1 };
    RenderSettings* settings = static_cast<RenderSettings*>(transfertest::ReadStoredObject("RenderSettings", stored));
    ASSERT_NE(nullptr, settings);
    EXPECT_EQ(3, settings->m_AmbientMode);
    // The colour of version 1, then scaled by the intensity of the version-6 rule.
    const ColorRGBA expected(0.1f, 0.2f, 0.3f, 0.5f);
    for (const ColorRGBA* c : { &settings->m_AmbientSkyColor, &settings->m_AmbientEquatorColor, &settings->m_AmbientGroundColor })
    {
        EXPECT_FLOAT_EQ(expected.r, c->r);
        EXPECT_FLOAT_EQ(expected.b, c->b);
        EXPECT_FLOAT_EQ(expected.a, c->a);
    }
    Object::DestroyAndFree(settings);
}
