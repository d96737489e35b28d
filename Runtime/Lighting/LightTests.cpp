/*
 * Checks lights from their stored form to the values used for rendering: limits and cookie rules,
 * conversion of older versions, derived colours and matrices, and sharing of the light record.
 * Tests of limits work on a bare SharedLightData: Reset, change some fields, run CheckConsistency,
 * compare. Tests of whole lights use the LightScene fixture and its AddLight, and follow a change
 * through the component to its record, the light list, the halo or an animation binding. A light
 * writes into its record in place only while nobody else holds it, so several tests retain a
 * record to see whether a copy is made. The graphics settings slot and the animation module are
 * global, so the tests that set them also reset them at the end.
 */
#include "Runtime/Lighting/Light.h"

#include "Runtime/Assets/GenericPropertyBinding.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Lighting/Testing/LightTestSupport.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Testing/TextureTestSupport.h"
#include "Runtime/Textures/Textures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTextureClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterLightClasses);

using namespace lighttest;

namespace lighttests
{
// Within one float step of the expected value.
void ExpectOneStep(float expected, float actual)
{
    // The tolerance is the distance to the next float away from zero, about 2.4e-7 for 3.73. The
    // expected value must be positive: for zero the tolerance is 0, and for a negative value it
    // becomes negative, so nothing passes.
    EXPECT_LE(std::fabs(actual - expected), std::nextafter(expected, 2.0f * expected) - expected) << actual << " vs " << expected;
}
} // namespace lighttests

using namespace lighttests;

TEST(SharedLightData, DefaultsGiveTheDerivedValuesOfTheDefaultLight)
{
    SharedLightData data(kMemRenderer);
    data.Reset();
    // The stored defaults, before anything is derived: the cotangent and secant of 15 degrees.
    EXPECT_EQ(3.7320508f, data.m_SpotCotangent);
    EXPECT_EQ(1.0352762f, data.m_SpotSecant);
    EXPECT_EQ(7.053368f, data.m_AreaLightRange);
    data.Precalc();
    // Precalc computes these again from the spot angle, so they may differ from the stored
    // constants in the last bit.
    ExpectOneStep(3.7320508f, data.m_SpotCotangent);
    ExpectOneStep(1.0352762f, data.m_SpotSecant);
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), data.m_FinalColor);
    EXPECT_NEAR(7.053368f, data.m_AreaLightRange, 1e-5f);
    EXPECT_EQ(0x10001, GetLightmappingMask(data));
    // The mask follows the type at the moment of the call: changing only the type moves it from
    // 0x10001 to 0x20002 with no Precalc in between.
    data.m_Type = kLightArea;
    EXPECT_EQ(0x20002, GetLightmappingMask(data));
    // The half angle is 89.5 degrees, with a cotangent near 0.0087 and a secant near 114.6. At 180
    // degrees the secant would have no finite value; CheckConsistency stops the angle at 179.
    data.m_SpotAngle = 179.0f;
    data.Precalc();
    EXPECT_NEAR(0.0087f, data.m_SpotCotangent, 1e-4f);
    EXPECT_NEAR(114.6f, data.m_SpotSecant, 0.1f);
}

TEST(SharedLightData, ConsistencyLimits)
{
    struct Case
    {
        const char* name;
        std::function<void(SharedLightData&)> set;
        std::function<void(const SharedLightData&)> check;
    };
    // The lowest near plane is one hundredth of the range but at most 0.1: range 5 gives 0.05,
    // while range 50 would give 0.5 and is held at 0.1. The upper limit is 10 whatever the range.
    // An area light ends up with bake mode 2 even when it asks for 4, which other types may keep.
    const std::vector<Case> cases = {
        { "spot angle 200", [](SharedLightData& d) { d.m_SpotAngle = 200; }, [](const SharedLightData& d) { EXPECT_EQ(179.0f, d.m_SpotAngle); } },
        { "spot angle 0.5", [](SharedLightData& d) { d.m_SpotAngle = 0.5f; }, [](const SharedLightData& d) { EXPECT_EQ(1.0f, d.m_SpotAngle); } },
        { "bake mode 3", [](SharedLightData& d) { d.m_Lightmapping = 3; }, [](const SharedLightData& d) { EXPECT_EQ(4, d.m_Lightmapping); } },
        { "area light bake mode", [](SharedLightData& d) { d.m_Type = kLightArea; d.m_Lightmapping = 4; },
          [](const SharedLightData& d) { EXPECT_EQ(2, d.m_Lightmapping); } },
        { "type 7", [](SharedLightData& d) { d.m_Type = 7; }, [](const SharedLightData& d) { EXPECT_EQ(kLightArea, d.m_Type); } },
        { "near plane 0.001, range 5", [](SharedLightData& d) { d.m_Range = 5; d.m_Shadows.m_NearPlane = 0.001f; },
          [](const SharedLightData& d) { EXPECT_FLOAT_EQ(0.05f, d.m_Shadows.m_NearPlane); } },
        { "near plane 0.001, range 50", [](SharedLightData& d) { d.m_Range = 50; d.m_Shadows.m_NearPlane = 0.001f; },
          [](const SharedLightData& d) { EXPECT_FLOAT_EQ(0.1f, d.m_Shadows.m_NearPlane); } },
        { "near plane 25", [](SharedLightData& d) { d.m_Shadows.m_NearPlane = 25; }, [](const SharedLightData& d) { EXPECT_EQ(10.0f, d.m_Shadows.m_NearPlane); } },
        { "negatives", [](SharedLightData& d) { d.m_Range = d.m_Intensity = d.m_CookieSize = d.m_BounceIntensity = -1; d.m_AreaSize = Vector2f(-1, 2); },
          [](const SharedLightData& d) {
              EXPECT_EQ(0.0f, d.m_Range);
              EXPECT_EQ(0.0f, d.m_Intensity);
              EXPECT_EQ(0.0f, d.m_CookieSize);
              EXPECT_EQ(0.0f, d.m_BounceIntensity);
              // The two sides are limited separately: x rises from -1 to 0 while y keeps its 2.
              EXPECT_EQ(0.0f, d.m_AreaSize.x);
              EXPECT_EQ(2.0f, d.m_AreaSize.y);
          } },
        { "shadow values", [](SharedLightData& d) { d.m_Shadows.m_Strength = 2; d.m_Shadows.m_Bias = 11; d.m_Shadows.m_NormalBias = -1; },
          [](const SharedLightData& d) {
              // Each value lands on the limit it crossed: strength 2 on 1, bias 11 on 10, normal
              // bias -1 on 0.
              EXPECT_EQ(1.0f, d.m_Shadows.m_Strength);
              EXPECT_EQ(10.0f, d.m_Shadows.m_Bias);
              EXPECT_EQ(0.0f, d.m_Shadows.m_NormalBias);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SharedLightData data(kMemRenderer);
        // Every case starts from the defaults, so only the fields named by its setter differ.
        data.Reset();
        c.set(data);
        data.CheckConsistency();
        c.check(data);
    }
}

TEST(SharedLightData, CookieRulesFollowTheLightType)
{
    LightScene scene;
    texturetest::TextureScopeOf<Texture2D> wide, square;
    texturetest::TextureScopeOf<Cubemap> cube;
    ASSERT_TRUE(wide->InitTexture(256, 128, 4, 0));
    ASSERT_TRUE(square->InitTexture(64, 64, 4, 0));
    ASSERT_TRUE(cube->InitTexture(32, 32, 4, 0));
    struct Case
    {
        const char* name;
        int32_t type;
        Texture* cookie;
        bool kept;
        bool logged;
    };
    // A texture of the wrong kind, a cubemap on a spot or directional light or a 2D texture on a
    // point light, is dropped without a message. Only the right kind with the wrong shape, 256 x
    // 128 on a spot light, is dropped and logged. The directional light keeps that same texture,
    // so the square rule is for spot lights alone.
    const Case cases[] = {
        { "spot, 256 x 128", kLightSpot, wide.texture, false, true },
        { "spot, square", kLightSpot, square.texture, true, false },
        { "spot, cubemap", kLightSpot, cube.texture, false, false },
        { "directional, cubemap", kLightDirectional, cube.texture, false, false },
        { "directional, 2D", kLightDirectional, wide.texture, true, false },
        { "point, 2D", kLightPoint, square.texture, false, false },
        { "point, cubemap", kLightPoint, cube.texture, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SharedLightData data(kMemRenderer);
        data.Reset();
        // The bare record belongs to no light, so an arbitrary owner ID is set to see that the
        // message carries it.
        data.m_OwnerInstanceID = 42;
        data.m_Type = c.type;
        data.m_Cookie = PPtr<Texture>(c.cookie);
        data.CheckConsistency();
        // A dropped cookie leaves an empty reference, whose instance ID is 0.
        EXPECT_EQ(c.kept ? c.cookie->GetInstanceID() : 0, data.m_Cookie.GetInstanceID());
        EXPECT_EQ(c.logged ? 1u : 0u, log.Count("Spotlight cookies must be square (width and height must be equal)"));
        if (c.logged)
        {
            EXPECT_EQ(42, log.Entries().back().instanceID);
        }
    }
}

TEST(SharedLightData, CopyHasItsOwnCountAndTheCommandBuffers)
{
    SharedLightData source(kMemRenderer);
    // Raises the source's count to 2, so the copy's count of 1 below cannot have been copied along
    // with the other fields.
    source.Retain();
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("light buffer");
    source.m_CommandBuffers.AddCommandBuffer(2, buffer);
    source.m_Color = ColorRGBA(0.25f, 0.5f, 0.75f, 1);
    SharedLightData* copy = ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer, source);
    EXPECT_EQ(1, copy->GetRefCount());
    EXPECT_EQ(source.m_Color, copy->m_Color);
    EXPECT_EQ(buffer, copy->m_CommandBuffers.GetBuffer(2, 0));
    // Each record lets go of its command buffers separately; the test's own reference from Create
    // is released last.
    copy->ReleaseCommandBuffers();
    EXPECT_EQ(0u, copy->m_CommandBuffers.TotalCount());
    copy->Release();
    source.ReleaseCommandBuffers();
    buffer->Release();
}

TEST(SharedLightData, FillTextureBindInfoWithoutTextureWritesOnlyTheID)
{
    TextureBindInfo info;
    // Values the call would not produce by itself, so the check can tell a field that was written
    // (the ID, now 0) from one left alone (the dimension, still 5).
    info.textureID = 7;
    info.dimension = 5;
    FillTextureBindInfo(info, nullptr, true);
    EXPECT_EQ(0, info.textureID);
    EXPECT_EQ(5, info.dimension);
}

TEST_F(LightScene, LoadingSettingsThatSwitchLinearIntensityRecolorsEveryLight)
{
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    settings->ResetToDefaults();
    // Kept so that the slot can be restored at the end; it is shared with the other tests.
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    SetGameManager(kGraphicsSettingsSlot, settings);
    Light* lit = AddLight(kLightPoint, 2.0f);
    Light* off = AddLight(kLightSpot, 2.0f);
    for (Light* light : { lit, off })
    {
        // Writing to the record directly does not recompute the final colour, so Precalc has to
        // follow.
        light->GetLightDataForWrite().m_Color = ColorRGBA(0.5f, 0.25f, 1.0f, 1.0f);
        light->Precalc();
    }
    // A disabled light is not in the light list, so recolouring only the listed lights would miss
    // this one.
    off->SetEnabled(false);
    // Gamma intensity: the colour times the intensity, then to linear space.
    EXPECT_FLOAT_EQ(GammaToLinearSpace(1.0f), lit->GetLightData().m_FinalColor.r);

    // The flag is written to the bytes as true and then cleared in memory, so it is the read that
    // switches it. No light is touched afterwards, which means the load itself must bring the
    // colours up to date.
    settings->m_LightsUseLinearIntensity = true;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*settings, data, 0));
    settings->m_LightsUseLinearIntensity = false;
    ASSERT_TRUE(ReadObjectFromVector(*settings, data, 0));
    // Linear intensity: the colour to linear space, then times the intensity.
    for (Light* light : { lit, off })
    {
        const ColorRGBA color = light->GetLightData().m_FinalColor;
        // Red is now about 0.214 x 2 = 0.43, where the gamma rule gave 1, so a light that was not
        // recomputed is easy to tell apart.
        EXPECT_FLOAT_EQ(GammaToLinearSpace(0.5f) * 2.0f, color.r);
        EXPECT_FLOAT_EQ(GammaToLinearSpace(0.25f) * 2.0f, color.g);
        EXPECT_FLOAT_EQ(2.0f, color.b);
    }
    // The slot is restored before the settings are destroyed, so it never refers to a destroyed
    // object.
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
    DestroyObjectHighLevel(settings, true);
}

TEST_F(LightScene, ChangingAHeldLightMakesANewRecord)
{
    Light* light = AddLight(kLightPoint);
    SharedLightData* held = light->GetSharedLightData();
    // Plays the part of another user of the record. With a second reference on it, SetColor must
    // leave the record alone and give the light a new one.
    held->Retain();
    light->SetColor(ColorRGBA(1, 0, 0, 1));
    EXPECT_NE(held, light->GetSharedLightData());
    // The holder still sees the white it took.
    EXPECT_EQ(ColorRGBA(1, 1, 1, 1), held->m_Color);
    EXPECT_EQ(ColorRGBA(1, 0, 0, 1), light->GetColor());
    held->Release();
    // Nobody else holds it now: written in place.
    SharedLightData* own = light->GetSharedLightData();
    light->SetIntensity(-2);
    EXPECT_EQ(own, light->GetSharedLightData());
    // The setter also limits the value: -2 is stored as 0.
    EXPECT_EQ(0.0f, light->GetIntensity());
}

namespace lighttests
{
// Answers each reference it is shown, remapped through its table (others unchanged).
struct RecordingRemap : GenerateIDFunctor
{
    std::vector<std::pair<int32_t, int32_t>> table;
    std::vector<int32_t> seen;
    int32_t GenerateInstanceID(int32_t id, uint32_t) override
    {
        // Recorded before the table is searched, so IDs without an entry show up as well, in the
        // order the pass visits them.
        seen.push_back(id);
        for (const auto& [from, to] : table)
            if (from == id)
                return to;
        return id;
    }
};
} // namespace lighttests

// A remapping pass that only collects the references leaves the render data an active record
// holds shared; one that writes the new IDs back writes them into a copy of its own.
TEST_F(LightScene, ARemappingPassCopiesHeldRenderDataOnlyWhenItWritesBack)
{
    for (const bool writeBack : { false, true })
    {
        SCOPED_TRACE(writeBack ? "writes back" : "collects");
        Light* light = AddLight(kLightSpot);
        // Only IDs are compared in this test, so no texture or flare needs to exist under these
        // numbers.
        light->GetLightDataForWrite().m_Cookie = PPtr<Texture>(91001);
        light->SetFlare(91002);
        // Taken after the writes above: once the record is retained, GetLightDataForWrite would
        // move the light on to another one.
        SharedLightData* held = light->GetSharedLightData();
        held->Retain();
        RecordingRemap remap;
        remap.table = { { 91001, 91011 }, { 91002, 91012 } };
        transfer::RemapPPtr pass(0, writeBack);
        pass.SetGenerateIDFunctor(&remap);
        light->TransferRemapPPtr(pass);
        // The cookie, then the flare, after the component's own reference.
        ASSERT_EQ(remap.seen.size(), 3u);
        EXPECT_EQ(remap.seen[1], 91001);
        EXPECT_EQ(remap.seen[2], 91002);
        // The same record is expected exactly when nothing is written back; copying on a pass that
        // only collects would separate the light from its holders for no change.
        EXPECT_EQ(held == light->GetSharedLightData(), !writeBack);
        EXPECT_EQ(held->m_Cookie.GetInstanceID(), 91001) << "the held record keeps what it took";
        // The cookie lives in the shared record, so its new ID may appear only in the light's own
        // copy.
        EXPECT_EQ(light->GetLightData().m_Cookie.GetInstanceID(), writeBack ? 91011 : 91001);
        EXPECT_EQ(light->GetFlare(), writeBack ? 91012 : 91002);
        held->Release();
    }
}

TEST_F(LightScene, LightListKeepsEnablingOrder)
{
    Light* a = AddLight(kLightPoint);
    Light* b = AddLight(kLightPoint);
    std::vector<Light*> order;
    ForEachLight([&](Light& l) { order.push_back(&l); });
    EXPECT_EQ((std::vector<Light*>{ a, b }), order);
    // Disabling takes the light out of the list and enabling appends it at the end, so a, b
    // becomes b, a.
    a->SetEnabled(false);
    EXPECT_FALSE(a->IsInLightList());
    a->SetEnabled(true);
    order.clear();
    ForEachLight([&](Light& l) { order.push_back(&l); });
    EXPECT_EQ((std::vector<Light*>{ b, a }), order);
    // Deactivating the game object takes the light out just as disabling the component does, which
    // leaves only b.
    a->GetGameObject().SetActive(false);
    EXPECT_EQ(1u, CountLights());
}

TEST_F(LightScene, MainDirectionalLightRule)
{
    Light* bright = AddLight(kLightDirectional, 1.5f);
    Light* shadowed = AddLight(kLightDirectional, 0.1f);
    // Shadows outweigh brightness: with them, the light of intensity 0.1 wins over the one of 1.5.
    shadowed->GetLightDataForWrite().m_Shadows.m_Type = 1;
    EXPECT_EQ(shadowed, FindMainDirectionalLight(false));
    shadowed->GetLightDataForWrite().m_Shadows.m_Type = 0;
    shadowed->SetIntensity(1.5f);
    EXPECT_EQ(bright, FindMainDirectionalLight(false)); // equal scores: the first enabled
    // Lights marked not important are never chosen, so with both marked there is no main light at
    // all.
    bright->GetLightDataForWrite().m_RenderMode = kLightRenderModeNotImportant;
    shadowed->GetLightDataForWrite().m_RenderMode = kLightRenderModeNotImportant;
    EXPECT_EQ(nullptr, FindMainDirectionalLight(false));
}

TEST_F(LightScene, HaloRecordOnlyWhileLit)
{
    FakeHaloManager halos;
    Light* light = AddLight(kLightPoint);
    // Deactivated before the halo is switched on, so UpdateHalo runs on an unlit light and must
    // not create a record.
    light->GetGameObject().SetActive(false);
    light->GetLightDataForWrite().m_DrawHalo = true;
    light->UpdateHalo();
    EXPECT_EQ(0, light->GetHaloHandle());
    // Activation alone must create the record; the test does not call UpdateHalo again.
    light->GetGameObject().SetActive(true);
    EXPECT_NE(0, light->GetHaloHandle());
    EXPECT_EQ(1u, halos.live.size());
    // Strength 0.5 (no render settings): size 0.5 × range.
    EXPECT_FLOAT_EQ(5.0f, halos.lastSize);
    // Switching off the component must remove the record too, from the light's handle as well as
    // from the manager.
    light->SetEnabled(false);
    EXPECT_EQ(0, light->GetHaloHandle());
    EXPECT_TRUE(halos.live.empty());
}

namespace lighttests
{
// A stored light of any version: the fields in order.
struct StoredLight
{
    int16_t version;
    float spotAngle = 30.0f;
    float intensity = 1.0f;
    int32_t actuallyLightmapped = -1; // -1: not stored
    // When false, the field is missing from the stored data, and the reader has to work the size
    // out.
    bool storeCookieSize = true;

    template<class TF>
    void Transfer(TF& t)
    {
        // Set before any field, so that the version is stored with the type and the reader can
        // choose its conversions.
        t.SetVersion(version);
        t.Transfer(spotAngle, "m_SpotAngle");
        t.Transfer(intensity, "m_Intensity");
        if (storeCookieSize)
        {
            float size = 3.0f;
            t.Transfer(size, "m_CookieSize");
        }
        if (actuallyLightmapped >= 0)
        {
            bool flag = actuallyLightmapped != 0;
            t.Transfer(flag, "m_ActuallyLightmapped");
            // The bool takes one byte; the padding puts the float after it back on a four-byte
            // boundary.
            t.Align();
        }
        float bounce = 0.25f;
        // The older name of the bounce intensity: the value has to arrive in m_BounceIntensity.
        t.Transfer(bounce, "m_IndirectIntensity");
    }
};

void ReadStoredLight(StoredLight& stored, const std::function<void(const SharedLightData&)>& check)
{
    Object* object = transfertest::ReadStoredObject("Light", stored);
    // On failure this leaves only the helper, so the remaining cases still run.
    ASSERT_NE(nullptr, object);
    // Run before the checks, so they see values that have been both converted and validated.
    object->CheckConsistency();
    check(static_cast<Light*>(object)->GetLightData());
    DestroyObjectHighLevel(object, true);
}
} // namespace lighttests

TEST(LightStoredForm, OlderDataIsConverted)
{
    LightScene scene;
    struct Case
    {
        const char* name;
        StoredLight stored;
        std::function<void(const SharedLightData&)> check;
    };
    // The initializers give version, spot angle, intensity, lightmapped flag (-1 when not stored)
    // and whether a cookie size is stored. Version 2 without a cookie size gets twice its spot
    // angle, 2 x 40 = 80. Version 5 has its intensity doubled from 0.5 to 1, while version 8 keeps
    // the same 0.5.
    const std::vector<Case> cases = {
        { "version 2: cookie size from the spot angle", { 2, 40.0f, 1.0f, -1, false },
          [](const SharedLightData& d) { EXPECT_EQ(80.0f, d.m_CookieSize); } },
        { "version 5: intensity doubled", { 5, 30.0f, 0.5f }, [](const SharedLightData& d) { EXPECT_EQ(1.0f, d.m_Intensity); } },
        { "version 6: lightmapped flag", { 6, 30.0f, 1.0f, 1 },
          [](const SharedLightData& d) {
              EXPECT_EQ(0x20002, d.m_BakingOutput.lightmappingMask);
              EXPECT_EQ(-1, d.m_BakingOutput.probeOcclusionLightIndex);
              EXPECT_EQ(-1, d.m_BakingOutput.occlusionMaskChannel);
          } },
        { "version 7: colour temperature reset, old bounce name", { 7, 30.0f, 1.0f },
          [](const SharedLightData& d) {
              EXPECT_EQ(6570.0f, d.m_ColorTemperature);
              EXPECT_FALSE(d.m_UseColorTemperature);
              EXPECT_EQ(0.25f, d.m_BounceIntensity);
          } },
        { "version 8 keeps what it stores", { 8, 30.0f, 0.5f }, [](const SharedLightData& d) {
              EXPECT_EQ(0.5f, d.m_Intensity);
              EXPECT_EQ(3.0f, d.m_CookieSize);
          } },
    };
    // Copied, not taken by const reference, because the stored light is passed on as non-const:
    // its Transfer is not a const method.
    for (Case c : cases)
    {
        SCOPED_TRACE(c.name);
        ReadStoredLight(c.stored, c.check);
    }
}

TEST_F(LightScene, StreamedRoundTripKeepsTheSettings)
{
    Light* light = AddLight(kLightSpot, 2.0f);
    SharedLightData& d = light->GetLightDataForWrite();
    // These values lie within the validation limits, so a difference after the read comes from the
    // transfer and not from clamping.
    d.m_SpotAngle = 45.0f;
    d.m_CullingMask = 0x00F0F0F0u;
    d.m_AreaSize = Vector2f(2, 3);
    d.m_Shadows.m_Bias = 0.5f;
    d.m_BakingOutput.occlusionMaskChannel = 2;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*light, bytes, 0));
    // Starts as another light type with default settings, so matching values can only have come
    // from the bytes.
    Light* copy = AddLight(kLightPoint);
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    const SharedLightData& r = copy->GetLightData();
    EXPECT_EQ(kLightSpot, r.m_Type);
    EXPECT_EQ(2.0f, r.m_Intensity);
    EXPECT_EQ(45.0f, r.m_SpotAngle);
    EXPECT_EQ(0x00F0F0F0u, r.m_CullingMask);
    EXPECT_EQ(3.0f, r.m_AreaSize.y);
    EXPECT_EQ(0.5f, r.m_Shadows.m_Bias);
    EXPECT_EQ(2, r.m_BakingOutput.occlusionMaskChannel);
}

namespace lighttests
{
// Stands in for the animation module and keeps the last binding registered, so the test can call
// it directly.
struct BindingRecorder : VudaravAnimation
{
    IAnimationBinding* binding = nullptr;
    int32_t type = 0;
    void RegisterCustomBinding(const RuntimeTypeInfo*, int32_t bindingType, IAnimationBinding* b) override
    {
        type = bindingType;
        binding = b;
    }
    void UnregisterCustomBinding(int32_t) override { binding = nullptr; }
};
} // namespace lighttests

TEST_F(LightScene, AnimatedPropertiesClampAndRecompute)
{
    BindingRecorder animation;
    // Installed before the registrations run, since they reach the binding only through the
    // current module.
    SetVudaravAnimation(&animation);
    RunAnimationBindingRegistrations();
    InitializeLightAnimationBindings();
    ASSERT_NE(nullptr, animation.binding);
    EXPECT_EQ(25, animation.type);
    Light* light = AddLight(kLightSpot);
    // Takes the whole route of an animated value: the path is parsed into a binding, bound to the
    // light, then written as a float. The target object is filled in here, before the write. An
    // ASSERT that fails leaves only this lambda.
    auto set = [&](const char* path, float value) {
        GenericBinding parsed;
        ASSERT_TRUE(animation.binding->GenerateBinding(path, false, parsed)) << path;
        BoundCurve bound;
        ASSERT_NE(nullptr, animation.binding->BindValue(*light, parsed, bound)) << path;
        bound.targetObject = light;
        animation.binding->SetFloatValue(bound, value);
    };
    set("m_Range", -3.0f);
    EXPECT_EQ(0.0f, light->GetLightData().m_Range);
    set("m_Intensity", -1.0f);
    EXPECT_EQ(0.0f, light->GetIntensity());
    set("m_DrawHalo", 0.0005f);
    // A bool is driven by how far the float is from zero, not by its sign: 0.0005 counts as false
    // and -0.5 as true.
    EXPECT_FALSE(light->GetLightData().m_DrawHalo);
    set("m_DrawHalo", -0.5f);
    EXPECT_TRUE(light->GetLightData().m_DrawHalo);
    set("m_SpotAngle", 200.0f);
    EXPECT_EQ(179.0f, light->GetLightData().m_SpotAngle);
    EXPECT_NEAR(0.0087f, light->GetLightData().m_SpotCotangent, 1e-4f); // recomputed
    set("m_Color.g", 0.25f);
    // Only the green channel changes; the other three keep their 1.
    EXPECT_EQ(ColorRGBA(1, 0.25f, 1, 1), light->GetColor());
    set("m_Shadows.m_Strength", 5.0f); // stored as it comes
    // CheckConsistency would bring this down to 1; an animated write does not pass through that
    // limit.
    EXPECT_EQ(5.0f, light->GetShadowStrength());
    GenericBinding cookie;
    // The cookie is an object reference, not a number, so this binding refuses the path.
    EXPECT_FALSE(animation.binding->GenerateBinding("m_Cookie", false, cookie));
    // Must run while the module is still installed, because the binding is unregistered through
    // it.
    CleanupLightAnimationBindings();
    EXPECT_EQ(nullptr, animation.binding);
    SetVudaravAnimation(nullptr);
}

// The stored values a light may come with from its file, and what validation makes of them.
TEST(SharedLightData, StoredValuesAreValidatedIntoUsableSettings)
{
    LightScene scene;
    texturetest::TextureScopeOf<Texture2D> oblong;
    ASSERT_TRUE(oblong->InitTexture(128, 64, 4, 0));
    struct Case
    {
        const char* name;
        int32_t type;
        bool cookie;
        float range;
        float nearPlane;
        int32_t lightmapping;
        // 0 means that nothing was baked, and the flags are then worked out from the light's
        // settings.
        int32_t bakedMask;
        // Expected.
        bool keepsCookie;
        bool logsSquareCookie;
        float validNearPlane;
        int32_t validLightmapping;
        int32_t bakingFlags;
    };
    // At range 5 the near plane may go from 0.05 to 10. NaN must end at the lower limit, and since
    // every comparison with NaN is false, the order of the operands in the clamp decides whether
    // it does. A baked mask of 0x2 is returned unchanged for the spot light, but the area light's
    // 0x4 gives way to 0x20002.
    const Case cases[] = {
        { "spot with a 128 x 64 cookie", kLightSpot, true, 10, 0.2f, 4, 0, false, true, 0.2f, 4, 0x10001 },
        { "directional keeps a 128 x 64 cookie", kLightDirectional, true, 10, 0.2f, 4, 0, true, false, 0.2f, 4, 0x10001 },
        { "near plane 0.01 at range 5", kLightPoint, false, 5, 0.01f, 4, 0, false, false, 0.05f, 4, 0x10001 },
        { "near plane 20 at range 5", kLightPoint, false, 5, 20.0f, 4, 0, false, false, 10.0f, 4, 0x10001 },
        { "near plane NaN at range 5", kLightPoint, false, 5, std::nanf(""), 4, 0, false, false, 0.05f, 4, 0x10001 },
        { "area light stored as realtime", kLightArea, false, 10, 0.2f, 4, 0, false, false, 0.2f, 2, 0x20002 },
        { "area light with a baked mask", kLightArea, false, 10, 0.2f, 1, 0x4, false, false, 0.2f, 2, 0x20002 },
        { "baked mask kept", kLightSpot, false, 10, 0.2f, 2, 0x2, false, false, 0.2f, 2, 0x2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        SharedLightData data(kMemRenderer);
        data.Reset();
        data.m_Type = c.type;
        data.m_Cookie = c.cookie ? PPtr<Texture>(oblong.texture) : PPtr<Texture>();
        data.m_Range = c.range;
        data.m_Shadows.m_NearPlane = c.nearPlane;
        data.m_Lightmapping = c.lightmapping;
        data.m_BakingOutput.lightmappingMask = c.bakedMask;
        data.CheckConsistency();
        EXPECT_EQ(c.keepsCookie ? oblong->GetInstanceID() : 0, data.m_Cookie.GetInstanceID());
        EXPECT_EQ(c.logsSquareCookie ? 1u : 0u, log.Count("Spotlight cookies must be square (width and height must be equal)"));
        EXPECT_FLOAT_EQ(c.validNearPlane, data.m_Shadows.m_NearPlane);
        EXPECT_EQ(c.validLightmapping, data.m_Lightmapping);
        // Asked for after validation, so the flags reflect the corrected settings.
        EXPECT_EQ(c.bakingFlags, GetLightmappingMask(data));
    }
}

// A light's matrices are its transform's rotation and position alone: neither the scale's size
// nor its sign reaches them, so a mirrored light still shines along its transform's forward axis.
TEST_F(LightScene, TheLightsMatricesLeaveOutTheScaleAndItsSigns)
{
    const struct
    {
        const char* name;
        Vector3f scale;
    } cases[] = {
        { "unit", Vector3f(1, 1, 1) },
        { "stretched", Vector3f(2, 3, 4) },
        { "mirrored in x", Vector3f(-1, 1, 1) },
        { "mirrored in y and z", Vector3f(1, -2, -3) },
        { "mirrored in all three", Vector3f(-0.5f, -0.5f, -0.5f) },
    };
    // Turns about all three axes at once, so an exchanged axis or sign cannot cancel out.
    const Quaternionf rotation = EulerToQuaternion(Vector3f(0.3f, 1.1f, -0.4f));
    const Vector3f position(1, -2, 5);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Light* light = AddLight(kLightSpot, 1.0f, position, rotation);
        Transform& transform = light->GetGameObject().GetTransform();
        // Set after the light was added, so the light has to take its matrices from the transform
        // once more.
        transform.SetLocalScale(c.scale);
        // Enabling again takes the transform as it is now.
        light->SetEnabled(false);
        light->SetEnabled(true);
        const SharedLightData& data = *light->GetSharedLightData();
        Matrix4x4f expected;
        // Built from position and rotation alone, so the same matrix is expected for every scale
        // in the table.
        expected.SetTranslationRotation(position, rotation);
        EXPECT_TRUE(CompareApproximately(expected, data.m_LightToWorld, 1e-5f));
        const Vector3f forward = expected.MultiplyVector3(Vector3f(0, 0, 1));
        // If the scale reached the matrix, the case (1, -2, -3) would turn this direction round
        // and make it three times as long.
        const Vector3f shines = data.m_LightToWorld.MultiplyVector3(Vector3f(0, 0, 1));
        EXPECT_NEAR(forward.x, shines.x, 1e-5f);
        EXPECT_NEAR(forward.y, shines.y, 1e-5f);
        EXPECT_NEAR(forward.z, shines.z, 1e-5f);
        Matrix4x4f product;
        // Both matrices must be free of scale: the product is the identity only when one is the
        // exact inverse of the other.
        MultiplyMatrices4x4(&data.m_WorldToLight, &data.m_LightToWorld, &product);
        EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, product, 1e-5f));
    }
}

TEST(SharedLightData, NewRecordHasNoBakingOutputAndIdentityTransforms)
{
    // No Reset here: these are the constructor's own values. The count starts at 1, so whoever
    // creates a record already holds a reference.
    SharedLightData data(kMemRenderer);
    EXPECT_EQ(1, data.GetRefCount());
    EXPECT_EQ(0, data.m_OwnerInstanceID);
    // For the two indices -1 means none, while the mask uses 0 for that.
    EXPECT_EQ(-1, data.m_BakingOutput.probeOcclusionLightIndex);
    EXPECT_EQ(-1, data.m_BakingOutput.occlusionMaskChannel);
    EXPECT_EQ(0, data.m_BakingOutput.lightmappingMask);
    EXPECT_EQ(0, data.m_Shadows.m_Type);
    EXPECT_EQ(-1, data.m_Shadows.m_Resolution);
    EXPECT_EQ(-1, data.m_Shadows.m_CustomResolution);
    // With a tolerance of 0 the matrix must be exactly the identity.
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, data.m_LightToWorld, 0.0f));
    EXPECT_TRUE(CompareApproximately(Matrix4x4f::identity, data.m_WorldToLight, 0.0f));
    for (int32_t event = 0; event < kLightEventCount; ++event)
        EXPECT_EQ(0u, data.m_CommandBuffers.GetCount(event));
}
