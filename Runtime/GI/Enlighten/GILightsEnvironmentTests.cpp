// What lights the solver from outside the surfaces: the environment cube and its change hash,
// the lights collected for realtime GI with their hashes, the records sent for them, and the
// per-frame comparison that removes and re-sends a changed light.
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/GI/Enlighten/GILights.h"

#include "Runtime/GI/Enlighten/EnlightenRuntimeManager.h"
#include "Runtime/GI/Enlighten/Testing/GITestSupport.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <cmath>
#include <vector>

// Exercises the environment capture, the hashes, the light collection and the solver records,
// first through direct calls and then through the manager's per-frame updates. Scene fixtures
// supply the render settings, lights and manager, and each test changes one input and looks at
// what follows. The manager tests call RebuildUpdateManager first, then compare the issued command
// count before and after an update to tell a re-send from a quiet frame. This line hands over the
// light class registration during static initialisation, before any test runs.
static const bool s_GILightsTestClasses = (AddClassRegistrationFunction(&RegisterLightClasses), true);

namespace gilights_tests
{
std::vector<float> Capture(int32_t n)
{
    // Filled with -1, a value no expected channel has, so a texel the capture leaves unwritten
    // fails the comparisons. For n = 8 this is 6 x 64 x 4 = 1536 floats.
    std::vector<float> cube(static_cast<size_t>(6 * n * n * 4), -1.0f);
    EXPECT_TRUE(RenderEnvironmentCubemap(n, cube.data()));
    return cube;
}
} // namespace gilights_tests

using namespace gilights_tests;

TEST(GIEnvironment, AFlatSkyFillsEveryTexelWithItsLinearColour)
{
    // No ambient value is set, so the test relies on the fixture's default sky. 0.21404 is what
    // the sRGB curve gives for 0.5.
    gitest::GIScene scene;
    const std::vector<float> cube = Capture(8);
    for (size_t i = 0; i < cube.size(); i += 4)
    {
        ASSERT_NEAR(cube[i + 0], 0.21404f, 5e-6f) << i;
        ASSERT_NEAR(cube[i + 1], 0.21404f, 5e-6f) << i;
        ASSERT_NEAR(cube[i + 2], 0.21404f, 5e-6f) << i;
        ASSERT_EQ(cube[i + 3], 1.0f) << i;
    }
    EXPECT_FALSE(RenderEnvironmentCubemap(8, nullptr));
}

TEST(GIEnvironment, ThreeColoursGiveTheSkyAboveTheGroundBelowAndTheEquatorAround)
{
    gitest::GIScene scene;
    scene.render->m_AmbientMode = 1;
    scene.render->m_AmbientSkyColor = ColorRGBA(1, 0, 0, 1);
    scene.render->m_AmbientGroundColor = ColorRGBA(0, 1, 0, 1);
    scene.render->m_AmbientEquatorColor = ColorRGBA(0, 0, 1, 1);
    const int32_t n = 2;
    const std::vector<float> cube = Capture(n);
    // +X, -X, +Y, -Y, +Z, -Z
    const int dominant[6] = { 2, 2, 0, 1, 2, 2 };
    for (int face = 0; face < 6; ++face)
        for (int t = 0; t < n * n; ++t)
        {
            // Texels are stored face by face with four floats each: face 2, texel 1 at n = 2
            // starts at float (2 x 4 + 1) x 4 = 36.
            const float* texel = &cube[static_cast<size_t>((face * n * n + t) * 4)];
            for (int c = 0; c < 3; ++c)
                EXPECT_EQ(texel[c], c == dominant[face] ? 1.0f : 0.0f) << "face " << face << " channel " << c;
            EXPECT_EQ(texel[3], 1.0f);
        }
}

TEST(GIEnvironment, TheHashFollowsWhatTheSolverSees)
{
    gitest::GIScene scene;
    scene.render->m_AmbientSkyColor = ColorRGBA(0, 0, 0, 1);
    const Hash128 black = ComputeEnvironmentHash();
    // A black sky's hash holds only the mode and the constant.
    Hash128 expected;
    // The mode is hashed as a float, so its four bytes are those of 3.0f and not of the integer 3.
    // The order of the two calls matters too, as each continues from the hash the last one left.
    const float mode = 3.0f;
    const uint32_t constant = 0x0C02D526u;
    SpookyHash128(&mode, 4, expected);
    SpookyHash128(&constant, 4, expected);
    EXPECT_EQ(black, expected);
    scene.render->m_AmbientSkyColor = ColorRGBA(0, 0, 0, 0.5f);
    EXPECT_EQ(ComputeEnvironmentHash(), black) << "a black sky's alpha changes nothing";
    scene.render->m_AmbientSkyColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1);
    const Hash128 grey = ComputeEnvironmentHash();
    EXPECT_NE(grey, black);
    // The sky colour stays grey here, so the mode is the only setting that differs from the
    // previous hash.
    scene.render->m_AmbientMode = 1;
    EXPECT_NE(ComputeEnvironmentHash(), grey);
}

TEST(GIEnvironment, AMaterialWithoutPropertiesStillHashesItsEmptyPropertyList)
{
    gitest::GIScene scene;
    shadertest::Objects objects;
    Material* material = objects.MakeMaterial(nullptr);
    ASSERT_NE(material, nullptr);
    material->SetLightmapFlags(2);
    // The empty list is hashed as a message of no bytes, which moves the state off zero, so a
    // material with no properties does not hash like one whose list is skipped.
    Hash128 expected;
    SpookyHash128("", 0, expected);
    const uint32_t flags = 2;
    SpookyHash128(&flags, 4, expected);
    SpookyHash128("", 0, expected);
    // Colour space and albedo boost are read from the current settings instead of being written as
    // literals, so the expectation holds whatever the test run uses. It also pins both as inputs
    // of the material hash: changing either gives a new hash.
    const int32_t colorSpace = GetColorSpace();
    SpookyHash128(&colorSpace, 4, expected);
    const float boost = GetGISettings().m_AlbedoBoost;
    SpookyHash128(&boost, 4, expected);
    EXPECT_EQ(ComputeMaterialHash(material), expected);
    EXPECT_EQ(ComputeMaterialHash(nullptr), Hash128());
}

namespace gilights_tests
{
// The draw callbacks are plain function pointers with no context argument, so they record into
// this shared list; each case has to clear it before capturing.
std::vector<int32_t> s_SkyDraws; // face passes drawn; -1 for a whole-sphere draw
void RecordFace(Material&, int32_t pass) { s_SkyDraws.push_back(pass); }
void RecordSphere(Material&) { s_SkyDraws.push_back(-1); }
} // namespace gilights_tests

// The capture draws a sky as the cameras do: a six-pass sky face by face, pass [2, 3, 4, 5, 0, 1]
// into faces +X to -Z; a six-pass sky marked as a sphere mesh, and any other, on the sphere.
TEST(GIEnvironment, ASixPassSkyIsCapturedFaceByFaceUnlessItIsASphereSky)
{
    gitest::GIScene scene;
    shadertest::Objects objects;
    // The draws are global state. They are put back both on the early skip and at the end,
    // otherwise later tests would capture with these recorders.
    const GISkyboxDraws saved = GetGISkyboxDraws();
    GISkyboxDraws draws;
    draws.drawFace = &RecordFace;
    draws.drawSphere = &RecordSphere;
    SetGISkyboxDraws(draws);
    struct Case
    {
        const char* name;
        int passes;
        bool sphereTag;
        std::vector<int32_t> drawn;
    };
    const Case cases[] = {
        { "six passes", 6, false, { 2, 3, 4, 5, 0, 1 } },
        { "six passes on a sphere mesh", 6, true, { -1, -1, -1, -1, -1, -1 } },
        { "one pass", 1, false, { -1, -1, -1, -1, -1, -1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<SerializedPass> passes;
        for (int i = 0; i < c.passes; ++i)
            passes.push_back(shadertest::SimplePass(""));
        SerializedShader form = shadertest::ShaderWith("Tests/Sky", { passes });
        // The tag goes on the first subshader, and it alone separates the second case from the
        // first: both have six passes, but this one must be drawn on the sphere.
        if (c.sphereTag)
            form.m_SubShaders[0].m_Tags.tags[GetShaderTagID("SkyboxMesh")] = GetShaderTagID("Sphere");
        Material* sky = objects.MakeMaterial(objects.MakeShader(form));
        scene.render->m_AmbientMode = 0;
        scene.render->m_SkyboxMaterial = PPtr<Material>(sky);
        s_SkyDraws.clear();
        std::vector<float> cube(6 * 2 * 2 * 4, 0.0f);
        // A false return here means the device cannot capture, as the destination is not null, so
        // the test is skipped and not failed.
        if (!RenderEnvironmentCubemap(2, cube.data()))
        {
            SetGISkyboxDraws(saved);
            GTEST_SKIP() << "the test device gives the capture no render target";
        }
        // The sphere cases expect six entries of -1 because the whole sphere is drawn once for
        // each cube face.
        EXPECT_EQ(s_SkyDraws, c.drawn);
    }
    SetGISkyboxDraws(saved);
}

TEST(GIEnvironment, TheEnvironmentIsSentOnceUntilItChanges)
{
    gitest::GIScene scene;
    EnlightenRuntimeManager& manager = *scene.manager;
    // Creates the update manager whose command count is read below; without it there would be
    // nothing to send to.
    manager.RebuildUpdateManager();
    manager.UpdateEnvironment();
    // The size is in bytes: 6 faces x 8 x 8 texels x 16 bytes per float4 = 6144.
    EXPECT_EQ(manager.m_EnvironmentBufferSize, 6144);
    EXPECT_EQ(manager.m_EnvironmentHash, ComputeEnvironmentHash());
    EXPECT_NEAR(manager.m_EnvironmentBuffer[0], 0.21404f, 5e-6f);
    // Taken after the first send, so the later checks count only what the following updates issue.
    const uint64_t issued = manager.m_UpdateManager->GetIssuedCommandCount();
    manager.UpdateEnvironment();
    EXPECT_EQ(manager.m_UpdateManager->GetIssuedCommandCount(), issued) << "the same hash sends nothing";
    scene.render->m_AmbientSkyColor = ColorRGBA(1, 1, 1, 1);
    manager.UpdateEnvironment();
    EXPECT_EQ(manager.m_UpdateManager->GetIssuedCommandCount(), issued + 2) << "the environment and its change";
    // White stays exactly 1 in linear space, which shows that the buffer was captured again and
    // not just the hash replaced.
    EXPECT_EQ(manager.m_EnvironmentBuffer[0], 1.0f);
}

// One light is reused with only its type changed. The builders do not check m_Type: each writes
// its own type code, 0 for spot, 1 for point and 2 for directional. GetSpotInnerAngle is the one
// that looks at the type.
TEST(GILights, SpotPointAndDirectionalRecords)
{
    SharedLightData light(kMemRenderer);
    light.Reset();
    light.m_SpotAngle = 90.0f;
    light.m_Range = 7.0f;
    light.m_Color = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
    light.Precalc();
    const Geo::GeoGuid guid(5, 6);
    Enlighten::LightFalloffTable falloff;

    light.m_Type = kLightSpot;
    const Enlighten::Spotlight spot = MakeSpotlightRecord(guid, light, &falloff);
    EXPECT_EQ(spot.m_Type, 0);
    EXPECT_FLOAT_EQ(spot.m_OuterAngle, 3.14159265f / 2.0f);
    // Half of 90 degrees has a tangent of 1, so the formula reduces to 2 atan(0.71875).
    EXPECT_FLOAT_EQ(spot.m_InnerAngle, static_cast<float>(2.0 * std::atan(0.71875)));
    EXPECT_EQ(spot.m_Radius, 7.0f);
    EXPECT_EQ(spot.m_Position[3], 1.0f);
    EXPECT_EQ(spot.m_Direction[3], 0.0f);
    EXPECT_EQ(spot.m_Falloff, &falloff);
    EXPECT_EQ(spot.m_Guid, guid);

    light.m_Type = kLightPoint;
    const Enlighten::PointLight point = MakePointLightRecord(guid, light, &falloff);
    EXPECT_EQ(point.m_Type, 1);
    EXPECT_EQ(point.m_Reserved, 0);
    EXPECT_EQ(point.m_Flags[0], 0);
    EXPECT_EQ(point.m_Flags[1], 1);
    // The spot angle is still 90 here; the zero comes from the type alone.
    EXPECT_EQ(GetSpotInnerAngle(light), 0.0f) << "not a spot light";

    light.m_Type = kLightDirectional;
    const Enlighten::DirectionalLight directional = MakeDirectionalLightRecord(guid, light);
    EXPECT_EQ(directional.m_Type, 2);
    EXPECT_EQ(directional.m_Reserved, -1);
    EXPECT_EQ(directional.m_Flags[0], 1);
    EXPECT_EQ(directional.m_Direction[3], 0.0f);
    // Gamma intensity: each channel times intensity and bounce, then to linear.
    EXPECT_FLOAT_EQ(directional.m_Colour[0], GammaToLinear(0.5f));
    EXPECT_FLOAT_EQ(directional.m_Colour[1], GammaToLinear(0.25f));
    EXPECT_FLOAT_EQ(directional.m_Colour[2], 1.0f);
}

TEST(GILights, TheBouncedColourConvertsProductsAboveOne)
{
    // The rows cover both parts of the curve: a product of 2 uses the power and gives about 4.59,
    // while 0.5 x 0.5 = 0.25 uses the sRGB part and gives about 0.051. A bounce of 0 makes the
    // colour black whatever the intensity.
    const struct
    {
        float intensity, bounce, expected;
    } cases[] = {
        { 1.0f, 1.0f, 1.0f },
        { 2.0f, 1.0f, std::pow(2.0f, 2.2f) },
        { 0.5f, 0.5f, GammaToLinear(0.25f) },
        { 1.0f, 0.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SharedLightData light(kMemRenderer);
        light.Reset();
        light.m_Intensity = c.intensity;
        light.m_BounceIntensity = c.bounce;
        const ColorRGBA colour = GetLightGIColor(light);
        EXPECT_FLOAT_EQ(colour.r, c.expected) << c.intensity << " x " << c.bounce;
        EXPECT_FLOAT_EQ(colour.a, c.intensity * c.bounce) << "alpha is not converted";
    }
}

TEST(GILights, TheFalloffTableIsTheEngineAttenuationAtFixedDistances)
{
    gitest::GIScene scene;
    const Enlighten::LightFalloffTable& table = *scene.manager->GetFalloffTable();
    EXPECT_EQ(table.m_Values[0], 0.0f);
    EXPECT_EQ(table.m_Values[1], 0.0f);
    // Slot 8 holds the seventh distance, as the first two slots are fixed zeros: 1 / (1 + 25 x
    // 0.0625) is about 0.390.
    EXPECT_NEAR(table.m_Values[8], 1.0f / (1.0f + 25.0f * 0.0625f), 1e-6f) << "d = 0.25";
    EXPECT_EQ(table.m_Values[15], 1.0f) << "the kit's default";
    // Compares addresses, so a table rebuilt with equal values would still fail.
    EXPECT_EQ(scene.manager->GetFalloffTable(), &table) << "made once";
}

TEST(GILights, CollectionFollowsIntensityActivityAndModeMask)
{
    lighttest::LightScene lights;
    Light* point = lights.AddLight(kLightPoint, 0.5f);
    Light* area = lights.AddLight(kLightArea, 1.0f);
    dynamic_array<Light*> found(kMemTempAlloc);
    EXPECT_EQ(CollectRealtimeGILights(found, 0), 0u);
    EXPECT_TRUE(found.empty());
    // A light is taken when its mode word shares a bit with the mask: 0x10001 & 0x10000 is not
    // zero, but 0x20002 & 0x10000 is.
    EXPECT_EQ(CollectRealtimeGILights(found, 0x10000), 1u) << "the point light's empty mask reads 0x10001; the area light is 0x20002";
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0], point);
    // Collection appends, so without clearing the point light would still be at index 0 and the
    // next check would read it.
    found.clear();
    EXPECT_EQ(CollectRealtimeGILights(found, 0x20000), 1u);
    EXPECT_EQ(found[0], area);
    found.clear();
    point->SetIntensity(0.0f);
    EXPECT_EQ(CollectRealtimeGILights(found, 0x10000), 0u) << "an intensity of 0 leaves the list";
    // Intensity is restored before disabling, so the last check depends on the enabled state
    // alone.
    point->SetIntensity(1.0f);
    point->SetEnabled(false);
    EXPECT_EQ(CollectRealtimeGILights(found, 0x10000), 0u);
}

// A directional light's record holds a direction but no position, so a pure move has nothing to
// re-send; a point light's record holds its position.
TEST(GILights, MovingADirectionalLightKeepsItsHashMovingAPointLightChangesIt)
{
    lighttest::LightScene lights;
    for (const int32_t type : { kLightDirectional, kLightPoint })
    {
        SCOPED_TRACE(type);
        Light* light = lights.AddLight(type);
        const Hash128 before = ComputeLightHash(*light);
        light->GetGameObject().GetTransform().SetPosition(Vector3f(3, 0, 0));
        // Tells the light that its transform moved before it is hashed again.
        light->OnTransformChanged();
        // One comparison covers both types: the hashes must be equal for the directional light and
        // must differ for the point light.
        EXPECT_EQ(ComputeLightHash(*light) == before, type == kLightDirectional);
    }
}

// However many lights leave in one frame (a few, or more than the positions a frame keeps on the
// stack), exactly the ones still lit stay known, each under its own instance ID.
TEST(GILights, LightsLeavingInOneFrameLeaveExactlyTheRemainingOnes)
{
    // 3 removals fit in the 499 stack positions of UpdateLights, while 510 exceed them and take
    // the temporary block.
    for (const size_t leaving : { size_t(3), size_t(510) })
    {
        SCOPED_TRACE(leaving);
        gitest::GIScene scene;
        lighttest::LightScene lights;
        std::vector<Light*> all;
        // Each light gets its own x position, which sets apart the hashes of otherwise identical
        // lights. For 510 leaving there are 1021 lights.
        for (size_t i = 0; i < 2 * leaving + 1; ++i)
            all.push_back(lights.AddLight(kLightPoint, 1.0f, Vector3f(static_cast<float>(i), 0, 0)));
        EnlightenRuntimeManager& manager = *scene.manager;
        manager.RebuildUpdateManager();
        manager.UpdateLights();
        ASSERT_EQ(manager.m_Lights.size(), all.size());
        // Every other light leaves, the last one stays.
        std::vector<uint32_t> staying;
        // For 3 leaving out of 7, indices 0, 2 and 4 are disabled and 1, 3, 5 and 6 stay, so
        // removed and kept entries alternate and erasing has to move kept ones.
        for (size_t i = 0; i < 2 * leaving; i += 2)
            all[i]->SetEnabled(false);
        size_t left = 0;
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i]->GetEnabled())
                staying.push_back(static_cast<uint32_t>(all[i]->GetInstanceID()));
            else
                ++left;
        ASSERT_EQ(left, leaving);
        manager.UpdateLights();
        std::vector<uint32_t> known;
        for (const Hash128Pair<uint64_t>& entry : manager.m_Lights)
            known.push_back(static_cast<uint32_t>(entry.value));
        // Erasing by swapping does not keep the order of m_Lights, so both lists are sorted and
        // only their contents compared.
        std::sort(known.begin(), known.end());
        std::sort(staying.begin(), staying.end());
        EXPECT_EQ(known, staying);
    }
}

TEST(GILights, AChangedColourIsOneRemovalAndOneUpdateUnchangedLightsNoCall)
{
    gitest::GIScene scene;
    lighttest::LightScene lights;
    Light* light = lights.AddLight(kLightPoint);
    EnlightenRuntimeManager& manager = *scene.manager;
    manager.RebuildUpdateManager();
    manager.UpdateLights();
    ASSERT_EQ(manager.m_Lights.size(), 1u);
    const Hash128 first = manager.m_Lights[0].key;
    EXPECT_EQ(manager.m_Lights[0].value, static_cast<uint32_t>(light->GetInstanceID())) << "the instance ID in the low 32 bits";
    // Updates only queue commands; the flush comes before the solver's own light count is read.
    manager.FlushSolver();
    EXPECT_EQ(manager.m_UpdateManager->GetSolverLightCount(), 1);

    const uint64_t issued = manager.m_UpdateManager->GetIssuedCommandCount();
    manager.UpdateLights();
    EXPECT_EQ(manager.m_UpdateManager->GetIssuedCommandCount(), issued) << "unchanged: no solver call";

    light->SetColor(ColorRGBA(1, 0, 0, 1));
    manager.UpdateLights();
    EXPECT_EQ(manager.m_UpdateManager->GetIssuedCommandCount(), issued + 2) << "the old hash removed, the new one sent";
    ASSERT_EQ(manager.m_Lights.size(), 1u);
    EXPECT_NE(manager.m_Lights[0].key, first);
    manager.FlushSolver();
    // Still one light after the change: the new record took the place of the old one instead of
    // joining it.
    EXPECT_EQ(manager.m_UpdateManager->GetSolverLightCount(), 1);

    // A bounce intensity of 0 is recorded but never sent.
    light->GetLightDataForWrite().m_BounceIntensity = 0.0f;
    const uint64_t beforeZero = manager.m_UpdateManager->GetIssuedCommandCount();
    manager.UpdateLights();
    // The changed bounce gives the light a new key, so the old one is removed, but
    // IssueLightUpdate returns before queueing anything for the new one.
    EXPECT_EQ(manager.m_UpdateManager->GetIssuedCommandCount(), beforeZero + 1) << "only the removal";
    EXPECT_EQ(manager.m_Lights.size(), 1u);
}
