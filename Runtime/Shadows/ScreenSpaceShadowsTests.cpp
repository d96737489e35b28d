/*
 * Checks the shadow mask code by what it leaves behind: keyword bits in a context, constants read
 * back from a test device, the passes that device applied, and the number of temporary textures
 * still taken. The keyword, cascade and fade tests feed hand-picked numbers to single functions.
 * The two mask tests build a scene with a sun, plug in a small shader whose pass names tell the
 * subshaders apart, and resolve a map taken from the pool. The mask material outlives a test, so
 * both forget it before they start.
 */
#include "Runtime/Shadows/ScreenSpaceShadows.h"

#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Shadows/Testing/ShadowSceneSupport.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace shadowtest;

namespace screenspaceshadowstests
{
// The mask shader: an untagged subshader, then one per filter tag, each pass's program named.
SerializedShader MaskShader()
{
    using renderlooptest::NamedPass;
    // The tags below are put on by index, so this order matters: subshader 0 stays untagged and is
    // the one expected for a hard light under the camera's own projection.
    SerializedShader parsed = shadertest::ShaderWith("Hidden/Mask", { { NamedPass("plain", nullptr) },
                                                                      { NamedPass("pcf", nullptr) },
                                                                      { NamedPass("pcf-force", nullptr) },
                                                                      { NamedPass("hard-force", nullptr) } });
    const ShaderTagID filter = GetShaderTagID("ShadowmapFilter");
    parsed.m_SubShaders[1].m_Tags.tags[filter] = GetShaderTagID("PCF_5x5");
    parsed.m_SubShaders[2].m_Tags.tags[filter] = GetShaderTagID("PCF_5x5_FORCE_INV_PROJECTION_IN_PS");
    parsed.m_SubShaders[3].m_Tags.tags[filter] = GetShaderTagID("HardShadow_FORCE_INV_PROJECTION_IN_PS");
    return parsed;
}

// Reads a constant back by its shader name after the code under test has set it. The result points
// at the components, so index 2 is z.
const float* BuiltinVectorValue(GfxDevice& device, const char* name)
{
    int index = -1;
    EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
    return device.GetBuiltinParamValues().GetVector(index);
}

// A shadow map from the pool, as the shadow render hands it over.
RenderTexture* TakeShadowMap() { return GetTempRenderTextureManager().GetTempBuffer(64, 64, 1, RenderTexture::kFormatARGB32); }
} // namespace screenspaceshadowstests

using namespace screenspaceshadowstests;

// Starting with every keyword on shows both kinds of mistake: a bit from 5 to 10 left on, and a
// bit outside that range switched off.
TEST(ShadowKeywords, ClearingTouchesExactlyTheSixShadowKeywords)
{
    GlobalShaderContext state;
    for (int32_t bit = 0; bit < kMaxShaderKeywords; ++bit)
        state.keywords.Enable(bit);
    ClearShadowKeywords(state);
    for (int32_t bit = 0; bit < kMaxShaderKeywords; ++bit)
        EXPECT_EQ(bit < 5 || bit > 10, state.keywords.IsEnabled(bit)) << bit;
}

TEST(ShadowKeywords, OneSamplingKeywordAndTheFilterKeywordsPerLight)
{
    struct Case
    {
        const char* name;
        int32_t type, shadowType, projection;
        bool screen, softAllowed;
        int32_t sampling;
        bool soft, spheres;
    };
    // Split spheres are expected only for a directional light with projection 1, so the spot with
    // projection 1 gets none. Soft needs both shadow type 2 and permission: the third sun is type
    // 2 but stays hard.
    const Case cases[] = {
        { "soft sun into the mask, stable fit", kLightDirectional, 2, 1, true, true, kKeywordShadowsScreen, true, true },
        { "hard sun, stable fit", kLightDirectional, 1, 1, false, true, kKeywordShadowsDepth, false, true },
        { "soft sun where soft is not allowed", kLightDirectional, 2, 0, true, false, kKeywordShadowsScreen, false, false },
        { "hard spot with soft allowed", kLightSpot, 1, 1, false, true, kKeywordShadowsDepth, false, false },
        { "soft point", kLightPoint, 2, 0, false, true, kKeywordShadowsCube, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GlobalShaderContext state;
        // All three sampling keywords start on, so a case passes only if the call also clears the
        // two that do not belong to its light.
        state.keywords.Enable(kKeywordShadowsDepth);
        state.keywords.Enable(kKeywordShadowsScreen);
        state.keywords.Enable(kKeywordShadowsCube);
        state.keywords.Enable(kKeywordShadowsSingleCascade);
        // Bit 3 lies outside the shadow range of 5 to 10 and stands for the keywords the call must
        // leave alone.
        state.keywords.Enable(3);
        SetShadowKeywords(state, c.type, c.shadowType, c.projection, c.screen, c.softAllowed);
        for (int32_t sampling : { kKeywordShadowsDepth, kKeywordShadowsScreen, kKeywordShadowsCube })
            EXPECT_EQ(sampling == c.sampling, state.keywords.IsEnabled(sampling)) << sampling;
        EXPECT_EQ(c.soft, state.keywords.IsEnabled(kKeywordShadowsSoft));
        EXPECT_EQ(c.spheres, state.keywords.IsEnabled(kKeywordShadowsSplitSpheres));
        EXPECT_TRUE(state.keywords.IsEnabled(kKeywordShadowsSingleCascade)); // not its business
        EXPECT_TRUE(state.keywords.IsEnabled(3));
    }
}

TEST(ShadowCascades, ConstantsDescribeTheCascadesAndASingleOneSaysSo)
{
    renderlooptest::RenderLoopDevice device;
    Matrix4x4f worldToShadow[4];
    for (int i = 0; i < 4; ++i)
    {
        worldToShadow[i].SetIdentity();
        // The x scales are 0.5, 0.25, 0.167 and 0.125. The first divided by each gives 1, 2, 3 and
        // 4, the cascade scales expected below.
        worldToShadow[i].Get(0, 0) = 0.5f / static_cast<float>(i + 1); // cascade k is (k + 1) times coarser
    }
    const float splits[5] = { 0.3f, 5, 15, 30, 50 };
    // The fourth component of each sphere is its squared radius, so these radii are 3, 6, 10 and
    // 20.
    const Vector4f spheres[4] = { Vector4f(0, 0, 3, 9), Vector4f(0, 0, 10, 36), Vector4f(0, 0, 20, 100), Vector4f(0, 0, 40, 400) };
    // The four-cascade call comes last on purpose: the constants checked after the loop are the
    // ones it left on the device.
    for (int32_t cascades : { 1, 2, 4 })
    {
        SCOPED_TRACE(cascades);
        GlobalShaderContext state;
        SetCascadeShaderConstants(worldToShadow, cascades, splits, spheres, state);
        EXPECT_EQ(cascades < 2, state.keywords.IsEnabled(kKeywordShadowsSingleCascade));
    }
    const float* nearSplits = BuiltinVectorValue(device, "_LightSplitsNear");
    const float* farSplits = BuiltinVectorValue(device, "_LightSplitsFar");
    const float* radii = BuiltinVectorValue(device, "orvex_ShadowSplitSqRadii");
    const float* scales = BuiltinVectorValue(device, "orvex_ShadowCascadeScales");
    const float* sphere2 = BuiltinVectorValue(device, "orvex_ShadowSplitSpheres2");
    for (int i = 0; i < 4; ++i)
    {
        EXPECT_FLOAT_EQ(splits[i], nearSplits[i]);
        EXPECT_FLOAT_EQ(splits[i + 1], farSplits[i]);
        EXPECT_FLOAT_EQ(spheres[i].w, radii[i]);
        EXPECT_NEAR(static_cast<float>(i + 1), scales[i], 1e-4f);
    }
    // Sphere 2 has its centre at z 20, which shows that the centre reaches the constant under the
    // right index.
    EXPECT_FLOAT_EQ(20.0f, sphere2[2]);
    int matrix = -1;
    ASSERT_TRUE(FindBuiltinMatrixParam("orvex_WorldToShadow3", &matrix));
    // The fourth cascade's x scale is 0.5 / 4 = 0.125, so the name ending in 3 must hold the
    // matrix at index 3.
    EXPECT_FLOAT_EQ(0.125f, device.GetBuiltinParamValues().GetMatrix(matrix).Get(0, 0));
}

TEST(ShadowFade, LightShadowDataFromTheFadeRadius)
{
    cameratest::ScopedScreen screen(64, 64);
    cameratest::CameraObjects cameras;
    Camera& camera = cameras.Make(0);
    camera.SetFar(200.0f);
    // A radius of 0 means no fade. Only the strength still counts: 1 - 0.75 = 0.25.
    const Vector4f none = ComputeLightShadowData(camera, 0.75f, 50.0f, 0.0f);
    EXPECT_FLOAT_EQ(0.25f, none.x);
    EXPECT_EQ(std::numeric_limits<float>::infinity(), none.y);
    EXPECT_EQ(0.0f, none.z);
    EXPECT_EQ(1.0f, none.w);
    // With far clip 200, distance 50 and radius 40 the values are 1 - 1 = 0, 200 / 50 = 4, 5 / 50
    // = 0.1 and 1 - 5 * 40 / 50 = -3.
    const Vector4f faded = ComputeLightShadowData(camera, 1.0f, 50.0f, 40.0f);
    EXPECT_FLOAT_EQ(0.0f, faded.x);
    EXPECT_FLOAT_EQ(4.0f, faded.y);
    EXPECT_FLOAT_EQ(0.1f, faded.z);
    EXPECT_FLOAT_EQ(-3.0f, faded.w);

    ShadowViewInfo view;
    for (bool sphere : { false, true })
    {
        SCOPED_TRACE(sphere);
        // The same view is built with and without the cull sphere. Without it the fade radius must
        // fall back to the shadow distance of 50.
        BuildShadowViewInfo(camera, sphere, 50.0f, view);
        Vector4f centre;
        float distance = 0.0f, radius = 0.0f;
        GetShadowFadeCenterAndRadius(view, centre, distance, radius);
        EXPECT_EQ(sphere ? 1.0f : 0.0f, centre.w);
        EXPECT_EQ(50.0f, distance);
        EXPECT_FLOAT_EQ(sphere ? view.cullSphere.radius : 50.0f, radius);
    }
}

TEST(ScreenSpaceShadows, SwitchedOffInTheSettingsEveryFrameGivesNoMaskAndOneMessage)
{
    renderlooptest::RenderLoopDevice device;
    ShadowScene scene;
    Light& sun = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0, -1, 0.2f));
    scene.graphics->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows).m_Shader = PPtr<Shader>(scene.shaders.MakeShader(MaskShader()));
    // Mode 0 switches the built-in shader off although a usable one is set, so the null result
    // below comes from the setting and not from an absent shader.
    scene.graphics->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows).m_Mode = 0;
    CleanupScreenSpaceShadowMaterial();
    LogOnceScope once;
    LogCapture log;
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    // Three frames are needed to show that the message is logged once and not once per frame.
    for (int frame = 0; frame < 3; ++frame)
    {
        SCOPED_TRACE(frame);
        // Counted before the map is taken, so an equal count after the resolve proves that the map
        // went back even though no mask was made.
        const int32_t taken = pool.GetTakenCount();
        RenderTexture* map = TakeShadowMap();
        ASSERT_NE(nullptr, map);
        EXPECT_EQ(nullptr, ResolveScreenSpaceShadows(*scene.camera, sun.GetLightDataForWrite(), map, 1, 0, GetGlobalShaderContext(), 0));
        EXPECT_EQ(taken, pool.GetTakenCount()) << "the map goes back to the pool";
    }
    EXPECT_EQ(1u, log.Count(kScreenSpaceShadowsDisabled));
}

TEST(ScreenSpaceShadows, TheFilterAndTheProjectionChooseTheSubShader)
{
    renderlooptest::RenderLoopDevice device;
    CapsScope scope;
    // A device made earlier in the process (an ES2 one) may have left the lowest class set.
    scope.caps.lowestAPIClass = false;
    ShadowScene scene;
    Light& sun = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0, -1, 0.2f));
    scene.graphics->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows).m_Shader = PPtr<Shader>(scene.shaders.MakeShader(MaskShader()));
    CleanupScreenSpaceShadowMaterial();
    // The camera is made current for the resolve and taken off again at the end, so that later
    // tests do not find a camera of this scene.
    GetCameraManager().SetCurrentCamera(scene.camera);
    Matrix4x4f perspective, orthographic;
    perspective.SetPerspective(50.0f, 1.0f, 0.3f, 100.0f);
    orthographic.SetOrtho(-5, 5, -5, 5, 0.3f, 100.0f);
    struct Case
    {
        const char* name;
        int32_t shadowType;
        int32_t shaderLevel;
        const Matrix4x4f* projection; // null: the camera's own
        const char* pass;
    };
    // An explicit perspective projection selects a forced variant, while an explicit orthographic
    // one does not. At shader level 20 the soft light gets the hard filter, so the last case ends
    // in the third tagged subshader.
    const Case cases[] = {
        { "soft, own projection", 2, 30, nullptr, "pcf" },
        { "soft, explicit perspective", 2, 30, &perspective, "pcf-force" },
        { "hard, explicit perspective", 1, 30, &perspective, "hard-force" },
        { "hard, own projection", 1, 30, nullptr, "plain" },
        { "soft, explicit orthographic", 2, 30, &orthographic, "pcf" },
        { "soft on a low shader level", 2, 20, &perspective, "hard-force" },
    };
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        scope.caps.shaderLevel = c.shaderLevel;
        if (c.projection != nullptr)
            scene.camera->SetProjectionMatrix(*c.projection);
        else
            scene.camera->ResetProjectionMatrix();
        GlobalShaderContext& state = GetGlobalShaderContext();
        // The cube keyword is left on as if by an earlier point light; the resolve has to clear
        // it.
        state.keywords.Enable(kKeywordShadowsCube);
        // Emptied for each case, so that exactly one recorded pass means the mask was drawn once
        // in this case.
        device.applied.clear();
        // This count precedes the map. Taking the map adds one, releasing it removes one and the
        // mask adds one, hence the expected taken + 1.
        const int32_t taken = pool.GetTakenCount();
        RenderTexture* mask = ResolveScreenSpaceShadows(*scene.camera, sun.GetLightDataForWrite(), TakeShadowMap(), c.shadowType, 1, state, 0);
        ASSERT_NE(nullptr, mask);
        ASSERT_EQ(1u, device.applied.size());
        EXPECT_EQ(c.pass, device.applied[0]);
        EXPECT_STREQ("Screenspace ShadowMap", mask->GetName());
        EXPECT_EQ(mask, RenderTexture::GetActive());
        EXPECT_EQ(taken + 1, pool.GetTakenCount()) << "the mask is out, the map is back";
        // The lit passes sample the mask.
        EXPECT_TRUE(state.keywords.IsEnabled(kKeywordShadowsScreen));
        EXPECT_FALSE(state.keywords.IsEnabled(kKeywordShadowsDepth));
        EXPECT_FALSE(state.keywords.IsEnabled(kKeywordShadowsCube));
        // The soft keyword follows the light and not the filter: it is expected at shader level 20
        // too, where the mask itself was drawn with the hard pass.
        EXPECT_EQ(c.shadowType == 2, state.keywords.IsEnabled(kKeywordShadowsSoft));
        EXPECT_TRUE(state.keywords.IsEnabled(kKeywordShadowsSplitSpheres));
        // The context is the global one, so the bits are cleared before the next case, and the
        // next test, can see them.
        ClearShadowKeywords(state);
        // The resolve leaves the mask active, so it is unbound before its texture goes back to the
        // pool.
        RenderTexture::SetActive(nullptr);
        pool.ReleaseTempBuffer(mask);
    }
    scene.camera->ResetProjectionMatrix();
    GetCameraManager().SetCurrentCamera(nullptr);
}
