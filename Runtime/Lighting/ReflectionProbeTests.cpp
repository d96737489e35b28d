// The reflection probe component and the manager's registry: the texture a probe shows, its
// repairs, its stored form, the probe data entries cube probes get, the default reflection,
// the anchor binding and the visible-probes query; and the seeds of the fuzz target.
#include "Runtime/Lighting/ReflectionProbe.h"

#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/ReflectionProbeBlending.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Lighting/Testing/ReflectionProbeTestSupport.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"

#include "Runtime/Camera/SharedRendererScene.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

// Registers the classes these tests produce and read back by name.
ORVEX_TEST_CLASS_REGISTRATION(RegisterRenderSettingsClasses);

using namespace probetest;

namespace reflectionprobetests
{
// Makes a cubemap with RGBA32 faces of size by size texels and hands it to the objects holder. A
// failed InitTexture is reported without stopping, so the caller still gets the pointer.
Cubemap* MakeCube(shadertest::Objects& objects, int size = 8)
{
    Cubemap* cube = objects.Keep(Object::Produce<Cubemap>());
    EXPECT_TRUE(cube->InitTexture(size, size, kTexFormatRGBA32, 0));
    return cube;
}

// The fields of a probe's older stored form that the conversion reads.
struct StoredProbe
{
    // The test expects a form marked version 1 to have its intensity converted on reading; the
    // current form stores the multiplier unchanged.
    int16_t version = 1;
    int32_t mode = ReflectionProbe::kModeCustom;
    float intensity = 0.25f;
    template<class TF>
    void Transfer(TF& t)
    {
        t.SetVersion(version);
        // The stored names are the strings, not the short member names here. They have to match
        // the names the probe's reader asks for, or the probe would not receive these values.
        t.Transfer(mode, "m_Mode");
        t.Transfer(intensity, "m_IntensityMultiplier");
    }
};
} // namespace reflectionprobetests

using namespace reflectionprobetests;

// The baked and the custom cubemap are two different objects, so the returned instance id tells
// which of the two fields the mode picked.
TEST_F(ProbeScene, TheTextureAProbeShowsFollowsItsMode)
{
    Cubemap* baked = MakeCube(objects);
    Cubemap* custom = MakeCube(objects);
    ReflectionProbe* probe = AddProbe("probe");
    probe->m_BakedTexture = PPtr<Texture>(baked);
    probe->m_CustomBakedTexture = PPtr<Texture>(custom);
    struct Case
    {
        int32_t mode;
        int32_t expected;
    };
    // A realtime probe that never refreshed shows its baked cubemap.
    for (const Case& c : { Case{ ReflectionProbe::kModeBaked, baked->GetInstanceID() }, Case{ ReflectionProbe::kModeCustom, custom->GetInstanceID() },
                           Case{ ReflectionProbe::kModeRealtime, baked->GetInstanceID() } })
    {
        SCOPED_TRACE(c.mode);
        probe->m_Mode = c.mode;
        // A fresh capture for each mode, so that the empty log speaks for this mode alone and not
        // for an earlier one.
        LogCapture log;
        EXPECT_EQ(probe->GetCurrentTexture(), c.expected);
        EXPECT_TRUE(log.Entries().empty());
    }
    // 7 is none of the three modes above. Such a value must give instance id 0 and exactly one
    // message that quotes the number, rather than fall back to one of the cubemaps.
    probe->m_Mode = 7;
    LogCapture log;
    EXPECT_EQ(probe->GetCurrentTexture(), 0);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_TRUE(log.Contains("Unknown probe mode: 7"));
}

// Each case starts from a probe with default values, spoils some fields, runs CheckConsistency and
// looks at what the repair made of them. Fields that a case leaves alone keep their defaults, so a
// repair that depends on two fields, such as far against near, starts from known values.
TEST(ReflectionProbeValues, ConsistencyRepairs)
{
    cameratest::EnsureCameraObjectModel();
    struct Case
    {
        const char* name;
        std::function<void(ReflectionProbe&)> set;
        std::function<void(const ReflectionProbe&)> check;
    };
    // Values out of range move to a limit: resolution 1 becomes 2 and near 0.001 becomes 0.01. A
    // far plane of 2 with near at 5 ends just beyond near, at 5.00001. Floats around 5 lie about
    // 0.0000005 apart and EXPECT_FLOAT_EQ allows four such steps, so a far plane of exactly 5
    // would fail the check.
    const std::vector<Case> cases = {
        { "resolution 1", [](ReflectionProbe& p) { p.m_Resolution = 1; }, [](const ReflectionProbe& p) { EXPECT_EQ(p.m_Resolution, 2); } },
        { "update frequency -4", [](ReflectionProbe& p) { p.m_UpdateFrequency = -4; }, [](const ReflectionProbe& p) { EXPECT_EQ(p.m_UpdateFrequency, 0); } },
        { "near 0.001", [](ReflectionProbe& p) { p.m_NearClip = 0.001f; }, [](const ReflectionProbe& p) { EXPECT_FLOAT_EQ(p.m_NearClip, 0.01f); } },
        { "far below near", [](ReflectionProbe& p) { p.m_NearClip = 5; p.m_FarClip = 2; },
          [](const ReflectionProbe& p) { EXPECT_FLOAT_EQ(p.m_FarClip, 5.00001f); } },
        { "NaN near and shadow distance", [](ReflectionProbe& p) { p.m_NearClip = p.m_ShadowDistance = std::nanf(""); },
          [](const ReflectionProbe& p) {
              // Every ordered comparison with NaN is false, so a repair written as a plain "less
              // than the minimum" test would let it through. The near plane has to land on its
              // minimum and the shadow distance on zero.
              EXPECT_FLOAT_EQ(p.m_NearClip, 0.01f);
              EXPECT_EQ(p.m_ShadowDistance, 0.0f);
          } },
        { "negatives", [](ReflectionProbe& p) { p.m_IntensityMultiplier = p.m_BlendDistance = -1; p.m_Importance = -3; p.m_ShadowDistance = -2; },
          [](const ReflectionProbe& p) {
              EXPECT_EQ(p.m_IntensityMultiplier, 0.0f);
              EXPECT_EQ(p.m_BlendDistance, 0.0f);
              EXPECT_EQ(p.m_Importance, 0);
              EXPECT_EQ(p.m_ShadowDistance, 0.0f);
          } },
        { "values in range stay", [](ReflectionProbe& p) { p.m_Resolution = 256; p.m_NearClip = 0.5f; p.m_FarClip = 50; },
          [](const ReflectionProbe& p) {
              // The last case guards the other direction: a repair must not round or move values
              // that are already valid, hence the exact comparisons.
              EXPECT_EQ(p.m_Resolution, 256);
              EXPECT_EQ(p.m_NearClip, 0.5f);
              EXPECT_EQ(p.m_FarClip, 50.0f);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new probe for each case keeps the spoiled values of one case out of the next.
        ReflectionProbe* probe = Object::Produce<ReflectionProbe>();
        probe->ResetToDefaults();
        c.set(*probe);
        probe->CheckConsistency();
        c.check(*probe);
        Object::DestroyAndFree(probe);
    }
}

// The first half writes a probe in the current form and reads it into a second one. The second
// half reads the older form that StoredProbe describes and checks the conversion of the intensity.
TEST(ReflectionProbeStoredForm, RoundTripAndOlderIntensity)
{
    cameratest::EnsureCameraObjectModel();
    ReflectionProbe* probe = Object::Produce<ReflectionProbe>();
    probe->ResetToDefaults();
    probe->m_Type = ReflectionProbe::kTypeCard;
    probe->m_TimeSlicingMode = ReflectionProbe::kIndividualFaces;
    probe->m_BoxSize = Vector3f(1, 2, 3);
    probe->m_CullingMask = 0x00F0F0F0u;
    probe->m_IntensityMultiplier = 0.6f;
    probe->m_Importance = 7;
    probe->m_BoxProjection = true;
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*probe, bytes, 0));
    ReflectionProbe* copy = Object::Produce<ReflectionProbe>();
    // The copy starts from the defaults and takes nothing directly from the first probe, so its
    // settings can reach the copy only through the bytes.
    copy->ResetToDefaults();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(copy->m_Type, ReflectionProbe::kTypeCard);
    EXPECT_EQ(copy->m_TimeSlicingMode, ReflectionProbe::kIndividualFaces);
    EXPECT_EQ(copy->m_BoxSize, Vector3f(1, 2, 3));
    EXPECT_EQ(copy->m_CullingMask, 0x00F0F0F0u);
    // The comparison is exact on purpose: 0.6 has to come back bit for bit. If the conversion for
    // version 1 also ran on the current form, the value would change with each save and load.
    EXPECT_EQ(copy->m_IntensityMultiplier, 0.6f) << "the current version stores the multiplier as it is";
    EXPECT_EQ(copy->m_Importance, 7);
    EXPECT_TRUE(copy->m_BoxProjection);
    Object::DestroyAndFree(copy);
    Object::DestroyAndFree(probe);

    // The older form holds just the version, the mode and the intensity, which is enough to drive
    // the conversion.
    StoredProbe stored;
    Object* old = transfertest::ReadStoredObject("ReflectionProbe", stored);
    ASSERT_NE(old, nullptr);
    EXPECT_FLOAT_EQ(static_cast<ReflectionProbe*>(old)->m_IntensityMultiplier, LinearToGammaSpace(0.25f)) << "version 1 stored it in linear terms";
    // The mode shows that the fields beside the converted intensity arrive as they were stored.
    EXPECT_EQ(static_cast<ReflectionProbe*>(old)->m_Mode, ReflectionProbe::kModeCustom);
    Object::DestroyAndFree(old);
}

// The card probe is added between two cube probes, so that positions in the probe list and in the
// data table differ. This shows that the two are counted separately and that both close their gap
// when a probe leaves.
TEST_F(ProbeScene, CubeProbesGetDataEntriesAndTheLastTakesTheRemovedOnesPlace)
{
    Cubemap* cube = MakeCube(objects);
    ReflectionProbe* a = AddProbe("a", Vector3f(1, 2, 3), [&](ReflectionProbe& p) {
        p.m_BakedTexture = PPtr<Texture>(cube);
        p.m_BoxSize = Vector3f(-4, 2, 2); // a negative size is a size
        p.m_BoxOffset = Vector3f(0, 1, 0);
        p.m_Importance = 3;
    });
    ReflectionProbe* card = AddProbe("card", Vector3f(0, 0, 0), [](ReflectionProbe& p) { p.m_Type = ReflectionProbe::kTypeCard; });
    ReflectionProbe* c = AddProbe("c", Vector3f(-5, 0, 0));
    // The rebuild fills the table that the checks below read. The data index counts cube probes
    // alone: "c" is the third probe added but gets index 1, because the card probe before it takes
    // no entry.
    manager->RebuildProbeData();
    ASSERT_EQ(manager->GetProbeData().size(), 2u) << "card probes have no entry";
    EXPECT_EQ(a->GetDataIndex(), 0);
    EXPECT_EQ(c->GetDataIndex(), 1);
    // The centre is the position plus the box offset: (1, 2, 3) + (0, 1, 0) = (1, 3, 3). The
    // extents are half the size without its sign: (-4, 2, 2) gives (2, 1, 1).
    EXPECT_EQ(manager->GetProbeBounds()[0].m_Center, Vector3f(1, 3, 3));
    EXPECT_EQ(manager->GetProbeBounds()[0].m_Extent, Vector3f(2, 1, 1));
    // This is a reference into the manager's table, so it is read here, before disabling the probe
    // below changes the table.
    const ReflectionProbeData& entry = manager->GetProbeData()[0];
    EXPECT_EQ(entry.textureID, cube->GetTextureID());
    EXPECT_EQ(entry.importance, 3);
    // The matrix carries the probe's own position without the box offset, unlike the centre of the
    // bounds.
    EXPECT_EQ(entry.localMatrix.GetPosition(), Vector3f(1, 2, 3));
    EXPECT_EQ(manager->GetProbeData()[1].textureID, GetBlackCubeTextureID()) << "no texture shows the black cube";

    // There is no rebuild after this call, so the checks below see what the removal itself does.
    // The probe list goes from a, card, c to c, card, and the data table from a, c to just c.
    a->SetEnabled(false);
    EXPECT_EQ(a->GetDataIndex(), -1);
    ASSERT_EQ(manager->GetProbeData().size(), 1u) << "a probe that leaves takes its data entry with it at once";
    EXPECT_EQ(manager->GetProbeData()[0].probeInstanceID, c->GetInstanceID());
    ASSERT_EQ(manager->GetProbes().size(), 2u);
    EXPECT_EQ(manager->GetProbes()[0], c) << "the last probe takes the removed one's place";
    EXPECT_EQ(manager->GetProbes()[1], card);
    // The moved probe has to learn its new place. Had it kept index 1, it would point past the end
    // of a table with one entry.
    EXPECT_EQ(c->GetDataIndex(), 0);
}

// A node the scene holds no blended record for (queued after the blend) reflects the default
// probe, never no probe at all.
TEST_F(ProbeScene, ANodeWithoutABlendedRecordReflectsTheDefaultProbe)
{
    // The manager outlives the test: its default reflection goes back to what it was, so that
    // no later test reads the cube this test destroys.
    struct Restore
    {
        // The old values are captured when this object is made, before the test sets its own. The
        // destructor puts them back on every way out of the test body, including the early return
        // of a failed ASSERT.
        decltype(manager) probes;
        int32_t cubemap;
        float intensity;
        ~Restore() { probes->SetDefaultReflection(cubemap, intensity); }
    } restore{ manager, manager->GetDefaultReflection(), manager->GetDefaultReflectionIntensity() };
    Cubemap* sky = MakeCube(objects);
    manager->SetDefaultReflection(sky->GetInstanceID(), 0.5f);
    // Fetched after SetDefaultReflection, so it describes the sky cube with an intensity of 0.5.
    const ReflectionProbeBlendData& expected = manager->GetDefaultBlendData();
    const ReflectionProbeBlendData none{};
    // Without this check the comparisons below could pass for the wrong reason: if the default
    // record were all zero, a scene that returned an empty record would match it too.
    ASSERT_NE(std::memcmp(&expected, &none, sizeof none), 0);
    SharedRendererScene* scene = SharedRendererScene::Create(nullptr, nullptr, 0);
    ASSERT_NE(scene, nullptr);
    // No blend was run for this scene, so neither the first node number nor a later one has a
    // record.
    for (size_t node : { size_t(0), size_t(7) })
    {
        const ReflectionProbeBlendData& blend = scene->GetReflectionProbeBlend(node);
        EXPECT_EQ(std::memcmp(&blend, &expected, sizeof expected), 0) << node;
    }
    scene->Release();
}

// A camera's shared scene keeps the probes as they were when it was made: a probe that leaves
// before the render jobs blend changes nothing the scene holds.
TEST_F(ProbeScene, TheSharedSceneKeepsTheProbesAsTheyWereWhenItWasMade)
{
    ReflectionProbe* a = AddProbe("a", Vector3f(1, 2, 3), [](ReflectionProbe& p) { p.m_Importance = 2; });
    AddProbe("b", Vector3f(-5, 0, 0));
    manager->RebuildProbeData();
    ASSERT_EQ(manager->GetProbeData().size(), 2u);
    SharedRendererScene* scene = SharedRendererScene::Create(nullptr, nullptr, 0);
    ASSERT_NE(scene, nullptr);
    // The probe leaves the manager after the scene was made. From here on the two must differ.
    a->SetEnabled(false);
    // This makes sure the manager really dropped the entry; otherwise the two entries in the scene
    // would prove nothing.
    ASSERT_EQ(manager->GetProbeData().size(), 1u);
    ASSERT_EQ(scene->GetProbeData().size(), 2u);
    ASSERT_EQ(scene->GetProbeBounds().size(), 2u);
    // Entry 0 of the scene is still probe "a". In the manager that place now belongs to "b", so a
    // scene that read the live table would show the centre (-5, 0, 0) instead of (1, 2, 3).
    EXPECT_EQ(scene->GetProbeData()[0].importance, 2);
    EXPECT_EQ(scene->GetProbeBounds()[0].m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(scene->GetDefaultProbeBlendData().blendFactor, manager->GetDefaultBlendData().blendFactor);
    EXPECT_EQ(scene->GetDefaultProbeBlendData().slots[0].textureID, manager->GetDefaultBlendData().slots[0].textureID);
    scene->Release();
}

TEST_F(ProbeScene, TheRenderSettingsHandTheirDefaultReflectionOver)
{
    Cubemap* cube = MakeCube(objects);
    // With mode 1 the settings hand over the custom reflection, and ApplySettings is the step that
    // carries the fields to the manager.
    settings->m_DefaultReflectionMode = 1;
    settings->m_CustomReflection = PPtr<Cubemap>(cube);
    settings->m_ReflectionIntensity = 0.5f;
    settings->ApplySettings();
    EXPECT_EQ(manager->GetDefaultReflection(), cube->GetInstanceID());
    EXPECT_EQ(manager->GetDefaultReflectionIntensity(), 0.5f);
    const ReflectionProbeBlendData& defaults = manager->GetDefaultBlendData();
    // The manager's getter names the cubemap by instance id, while the blend slots hold its
    // texture id, so the two checks compare different numbers. All slots show the same cube, which
    // goes with the blend factor of 0.
    for (const ReflectionProbeBlendSlot& slot : defaults.slots)
    {
        EXPECT_EQ(slot.textureID, cube->GetTextureID());
        EXPECT_TRUE(std::isinf(slot.boxExtents.x)) << "the default reflection reaches everywhere";
    }
    EXPECT_EQ(defaults.blendFactor, 0.0f);
    // A renderer that overlaps no probe takes it.
    const AABB renderer(Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    // Bounds and data are parallel arrays that share one count. This test adds no probe of its
    // own, so the defaults passed in are what should come out.
    const ReflectionProbeBlendData out = SelectAndBlendReflectionProbes(manager->GetProbeBounds().data(), manager->GetProbeData().data(),
                                                                        manager->GetProbeData().size(), defaults, renderer, -1, -1, kReflectionProbesBlend);
    EXPECT_EQ(out.slots[0].textureID, cube->GetTextureID());
}

// Covers three kinds of anchor: none, a cube probe, and an object whose probe is a card. A cube
// probe binds the renderer and leaves its bounds alone; the card's transform acts as a plain
// position that the bounds move to.
TEST_F(ProbeScene, AnAnchorOnACubeProbeBindsTheRendererToIt)
{
    ReflectionProbe* probe = AddProbe("anchor", Vector3f(10, 0, 0), [](ReflectionProbe& p) { p.m_Importance = 4; });
    ReflectionProbe* card = AddProbe("card anchor", Vector3f(-10, 0, 0), [](ReflectionProbe& p) { p.m_Type = ReflectionProbe::kTypeCard; });
    // The binding is expressed as the probe's place in the data table, so the table is rebuilt
    // before an anchor is computed.
    manager->RebuildProbeData();
    // The box lies away from both anchors, so bounds that stayed and bounds that moved cannot be
    // mistaken for each other.
    const AABB renderer(Vector3f(1, 1, 1), Vector3f(0.5f, 0.5f, 0.5f));

    // Without an anchor the bounds pass through and -1 stands for "no forced probe".
    const ReflectionProbeAnchorResult none = ComputeReflectionProbeAnchor(nullptr, renderer);
    EXPECT_EQ(none.bounds.m_Center, renderer.m_Center);
    EXPECT_EQ(none.forcedIndex, -1);

    const ReflectionProbeAnchorResult bound = ComputeReflectionProbeAnchor(probe->GetTransformPtr(), renderer);
    EXPECT_EQ(bound.forcedIndex, probe->GetDataIndex());
    EXPECT_EQ(bound.forcedImportance, 4);
    EXPECT_EQ(bound.probe, probe);
    EXPECT_EQ(bound.bounds.m_Center, renderer.m_Center) << "a bound renderer keeps its bounds";

    const ReflectionProbeAnchorResult moved = ComputeReflectionProbeAnchor(card->GetTransformPtr(), renderer);
    EXPECT_EQ(moved.forcedIndex, -1) << "a card probe binds nothing";
    EXPECT_EQ(moved.bounds.m_Center, Vector3f(-10, 0, 0)) << "the bounds move to the anchor";
    // Moving replaces the centre alone; the half size of 0.5 comes from the renderer and not from
    // the probe's box.
    EXPECT_EQ(moved.bounds.m_Extent, renderer.m_Extent);
}

TEST_F(ProbeScene, VisibleProbesAreThoseWhoseBoxMeetsThePlanes)
{
    // Along x the boxes cover -25 to -15, -5 to 5 and 15 to 25, so the outer two stay clear of the
    // slab by 7 units.
    AddProbe("left", Vector3f(-20, 0, 0));
    AddProbe("middle", Vector3f(0, 0, 0));
    AddProbe("right", Vector3f(20, 0, 0));
    manager->RebuildProbeData();
    // The slab -8 < x < 8: only the middle probe's box (10 wide) meets it.
    const Plane planes[2] = { Plane(Vector3f(1, 0, 0), 8), Plane(Vector3f(-1, 0, 0), 8) };
    dynamic_array<int32_t> visible(kMemTempAlloc);
    manager->GetVisibleProbes(planes, 2, visible);
    ASSERT_EQ(visible.size(), 1u);
    // The results are indices into the manager's probe list, not instance ids, and have to be
    // resolved through GetProbes while the list is unchanged.
    EXPECT_EQ(manager->GetProbes()[static_cast<size_t>(visible[0])]->GetName(), core::string("middle"));
}

// These limits act when the realtime texture is made. They are separate from CheckConsistency,
// which lifts a resolution of 1 to just 2.
TEST_F(ProbeScene, RealtimeCubemapResolutionIsClampedWithAWarning)
{
    struct Case
    {
        int32_t resolution, expected;
        const char* message;
    };
    // 8 is raised to 16 and 4096 lowered to 2048, each with a message that quotes the probe's
    // name. 64 lies between the limits and must pass without a word.
    for (const Case& c : { Case{ 8, 16, "The minimum cubemap resolution is 16. The reflection probe 'small' will use this resolution instead" },
                           Case{ 4096, 2048, "The maximum cubemap resolution is 2048. The reflection probe 'small' will use this resolution instead" },
                           Case{ 64, 64, nullptr } })
    {
        SCOPED_TRACE(c.resolution);
        ReflectionProbe* probe = AddProbe("small");
        probe->m_Resolution = c.resolution;
        // The capture starts after the probe was set up, so the empty log expected for 64 covers
        // the creation of the texture and nothing before it.
        LogCapture log;
        RenderTexture* texture = probe->CreateRealtimeCubemap(false);
        ASSERT_NE(texture, nullptr);
        EXPECT_EQ(texture->GetDataWidth(), c.expected);
        EXPECT_EQ(texture->GetDimension(), kTexDimCube);
        if (c.message != nullptr)
            EXPECT_TRUE(log.Contains(c.message));
        else
            EXPECT_TRUE(log.Entries().empty());
        // The test disposes of each texture itself before the next case makes another.
        DestroyObjectHighLevel(texture, true);
    }
}

// Writes the seed corpus of the probe and projector fuzz target (Runtime/Lighting/Testing) into
// the directory the variable names; skipped without it.
TEST(ReflectionProbeStoredForm, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_PROBE_FUZZ_CORPUS_DIR");
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_PROBE_FUZZ_CORPUS_DIR not set";
    cameratest::EnsureCameraObjectModel();
    // A seed is one selector byte followed by the object's stored bytes. The ASSERTs return from
    // this lambda alone, so a seed that fails is reported and the remaining ones are still
    // attempted.
    auto save = [dir](Object& object, const std::string& name, uint8_t selector) {
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(object, bytes, 0));
        // Binary mode keeps the bytes as they are on platforms that translate line ends, and a
        // seed of the same name is replaced.
        FILE* f = std::fopen((std::string(dir) + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fputc(selector, f);
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
    };
    ReflectionProbe* probe = Object::Produce<ReflectionProbe>();
    probe->ResetToDefaults();
    save(*probe, "probe-streamed", 0);
    // The second seed builds on the same probe. Its resolution of 4096 is above the realtime limit
    // and its box has a negative width; CheckConsistency is not called here before the write.
    probe->m_Mode = ReflectionProbe::kModeRealtime;
    probe->m_TimeSlicingMode = ReflectionProbe::kIndividualFaces;
    probe->m_Resolution = 4096;
    probe->m_BoxSize = Vector3f(-2, 3, 4);
    save(*probe, "realtime-probe-named", 2);
    Object::DestroyAndFree(probe);
    Projector* projector = Object::Produce<Projector>();
    projector->ResetToDefaults();
    save(*projector, "projector-streamed", 4);
    // The far plane is set slightly below the near plane, 4.995 against 5, so that the seed starts
    // close to the edge where the two planes cross.
    projector->m_Orthographic = true;
    projector->m_NearClipPlane = 5.0f;
    projector->m_FarClipPlane = 4.995f;
    projector->m_IgnoreLayers = 0xF0u;
    save(*projector, "orthographic-projector-named", 6);
    Object::DestroyAndFree(projector);
}
