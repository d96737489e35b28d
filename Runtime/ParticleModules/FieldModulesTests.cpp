// The modules that move or tag particles from fields and settings: the noise field and its
// module (validation, the error of an unknown dimension, the split into jobs, the remap), the
// wind zones' forces, and the custom data streams.
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainClasses);

namespace fieldmodules_tests
{
struct FieldJob
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleModuleSet modules;
    ParticleUpdateJob job{};
    ParticleStorage storage{ nullptr };

    explicit FieldJob(size_t count)
    {
        job.settings = &settings;
        job.state = &state;
        job.modules = &modules;
        job.storage = &storage;
        storage.Reserve(count);
        storage.Resize(count);
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        {
            // Scattered positions, repeatable.
            storage.position[0][i] = std::sin(float(i) * 1.3f) * 7.0f;
            storage.position[1][i] = std::cos(float(i) * 0.7f) * 5.0f;
            storage.position[2][i] = float(i % 13) * 0.37f - 2.0f;
            for (int a = 0; a < 3; ++a)
                storage.velocity[a][i] = storage.animatedVelocity[a][i] = 0.0f;
            storage.size[0][i] = 1.0f;
            storage.randomSeed[i] = uint32_t(i * 2654435761u + 17u);
            storage.age[i] = float(i % 100);
            storage.invStartLifetime[i] = 0.5f;
        }
    }
    void ClearAnimated()
    {
        for (int a = 0; a < 3; ++a)
            for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
                storage.animatedVelocity[a][i] = 0.0f;
    }
    void Noise(size_t from, size_t to, bool fullStep = true)
    {
        const float dt[4] = { 0.02f, 0.02f, 0.02f, 0.02f };
        modules.noise.Update(job, storage, from, to, dt, 0.0f, fullStep);
    }
};
} // namespace fieldmodules_tests

using namespace fieldmodules_tests;

TEST(NoiseModule, ValidationAndStoredForm)
{
    struct Case
    {
        float frequency;
        int32_t octaves;
        float octaveScale;
        int32_t quality;
        float expectedFrequency;
        int32_t expectedOctaves;
        float expectedScale;
        int32_t expectedQuality;
    };
    for (const Case& c : { Case{ 0.0f, 0, 0.5f, -1, 0.0001f, 1, 1.0f, 0 }, Case{ 1e9f, 9, 9.0f, 5, 100000.0f, 4, 4.0f, 2 },
                           Case{ 2.0f, 3, 2.5f, 1, 2.0f, 3, 2.5f, 1 } })
    {
        SCOPED_TRACE(c.frequency);
        NoiseModule noise;
        noise.frequency = c.frequency;
        noise.octaves = c.octaves;
        noise.octaveScale = c.octaveScale;
        noise.quality = c.quality;
        noise.Validate();
        EXPECT_FLOAT_EQ(noise.frequency, c.expectedFrequency);
        EXPECT_EQ(noise.octaves, c.expectedOctaves);
        EXPECT_FLOAT_EQ(noise.octaveScale, c.expectedScale);
        EXPECT_EQ(noise.quality, c.expectedQuality);
    }

    // The default remap is the line from -1 to 1.
    NoiseModule defaults;
    EXPECT_NEAR(defaults.remap.Evaluate(0.0f, 1.0f), -1.0f, 1e-5f);
    EXPECT_NEAR(defaults.remap.Evaluate(0.75f, 1.0f), 0.5f, 1e-5f);

    // Stored and read back, in the streamed form and by name.
    NoiseModule source;
    source.enabled = true;
    source.frequency = 3.0f;
    source.octaves = 3;
    source.separateAxes = true;
    source.remapEnabled = true;
    source.strengthY.SetScalar(4.0f);
    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(source);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        NoiseModule loaded;
        if (pass == 0)
            EXPECT_EQ(transfertest::ReadStreamed<StreamedReadTransfer>(bytes, loaded), bytes.size());
        else
            transfertest::ReadSafe(tree, bytes, loaded);
        EXPECT_TRUE(loaded.enabled);
        EXPECT_EQ(loaded.frequency, 3.0f);
        EXPECT_EQ(loaded.octaves, 3);
        EXPECT_TRUE(loaded.separateAxes);
        EXPECT_TRUE(loaded.remapEnabled);
        EXPECT_EQ(loaded.strengthY.GetScalar(), 4.0f);
    }
}

TEST(NoiseModule, UnknownDimensionLogsEveryUpdateAndScrollStillAdvances)
{
    FieldJob f(8);
    NoiseModule& noise = f.modules.noise;
    noise.enabled = true;
    noise.quality = 3;
    noise.scrollSpeed.SetScalar(2.0f);
    LogCapture log;
    f.Noise(0, 8);
    f.Noise(0, 8);
    EXPECT_EQ(log.Count("Unexpected number of dimensions passed to particle noise"), 2u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(f.storage.animatedVelocity[0][i], 0.0f);
    EXPECT_NEAR(noise.scrollOffset, 0.08f, 1e-6f);
    // A part step of new particles does not scroll; an empty range still does on a full step.
    noise.quality = 2;
    f.Noise(0, 4, false);
    EXPECT_NEAR(noise.scrollOffset, 0.08f, 1e-6f);
    f.Noise(4, 4);
    EXPECT_NEAR(noise.scrollOffset, 0.12f, 1e-6f);
}

TEST(NoiseModule, CurlDoesNotDependOnTheJobSplitAndRemapKeepsTheNormalRange)
{
    struct Split
    {
        size_t n, jobs, step;
    };
    for (const Split& s : { Split{ 0, 0, 0 }, Split{ 500, 1, 500 }, Split{ 501, 2, 252 }, Split{ 1000, 2, 500 }, Split{ 1001, 3, 336 } })
    {
        SCOPED_TRACE(s.n);
        size_t jobs = 99, step = 99;
        NoiseModule::SplitJobs(s.n, jobs, step);
        EXPECT_EQ(jobs, s.jobs);
        EXPECT_EQ(step, s.step);
    }

    for (int quality = 0; quality < 3; ++quality)
    {
        SCOPED_TRACE(quality);
        FieldJob f(1200);
        NoiseModule& noise = f.modules.noise;
        noise.enabled = true;
        noise.quality = quality;
        noise.octaves = 2;
        noise.strength.Reset(kMinMaxCurveTwoScalars, 2.0f);
        f.Noise(0, 1200);
        std::vector<float> whole(f.storage.animatedVelocity[1].begin(), f.storage.animatedVelocity[1].begin() + 1200);
        f.ClearAnimated();
        for (size_t from = 0; from < 1200; from += 4)
            f.Noise(from, from + 4);
        size_t moved = 0;
        for (size_t i = 0; i < 1200; ++i)
        {
            ASSERT_EQ(f.storage.animatedVelocity[1][i], whole[i]) << i;
            moved += whole[i] != 0.0f ? 1 : 0;
        }
        EXPECT_GT(moved, 1000u);
    }

    // One-dimensional noise: the x part of the curl follows y only.
    {
        FieldJob f(4);
        f.modules.noise.quality = 0;
        float p[3][4] = { { 0.0f, 3.0f, -5.0f, 9.0f }, { 1.5f, 1.5f, 1.5f, 1.5f }, { 0.2f, 4.0f, -1.0f, 8.0f } };
        const float offsets[3] = { 0.3f, 0.6f, 0.9f };
        float c[3][4];
        f.modules.noise.Curl4(p, offsets, 1, c);
        for (int k = 1; k < 4; ++k)
            EXPECT_EQ(c[0][k], c[0][0]);
    }

    // The default remap leaves values within 2F as they are and clips beyond.
    FieldJob plain(400), remapped(400);
    for (FieldJob* f : { &plain, &remapped })
    {
        f->modules.noise.frequency = 0.8f;
        f->modules.noise.damping = false;
    }
    remapped.modules.noise.remapEnabled = true;
    plain.Noise(0, 400);
    remapped.Noise(0, 400);
    const float limit = 2.0f * 0.8f;
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < 400; ++i)
        {
            const float c = plain.storage.animatedVelocity[a][i];
            const float expected = c > limit ? limit : (c < -limit ? -limit : c);
            ASSERT_NEAR(remapped.storage.animatedVelocity[a][i], expected, 1e-4f) << a << " " << i;
        }
}

TEST(ExternalForcesModule, DirectionalZonesScaleAndTheMultiplier)
{
    particletest::Systems scope;
    GameObject* go = CreateGameObject("Wind", "Transform", nullptr);
    WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::GetTypeStatic()));
    zone->SetMode(0);
    zone->SetWindMain(3.0f);
    zone->SetWindPulseMagnitude(0.0f);

    struct Case
    {
        float scale;
        float multiplier;
        float expectedZ;
    };
    // Forward (0, 0, 1), strength 3, dt 0.5: 1.5 per unit of scale and multiplier.
    for (const Case& c : { Case{ 1.0f, 1.0f, 1.5f }, Case{ 2.0f, 1.0f, 3.0f }, Case{ 1.0f, 0.0f, 0.0f }, Case{ 1.0f, -1.0f, -1.5f } })
    {
        SCOPED_TRACE(c.scale);
        go->FindTransform()->SetLocalScale(Vector3f(c.scale, c.scale, c.scale));
        FieldJob f(4);
        f.settings.moveWithTransform = kParticleSimulationWorld;
        ExternalForcesModule& forces = f.modules.externalForces;
        forces.enabled = true;
        forces.multiplier = c.multiplier;
        forces.GatherForceSources(f.job);
        ASSERT_EQ(forces.GetForceSources().size(), 1u);
        const float dt[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        forces.Update(f.job, f.storage, 0, 4, dt);
        EXPECT_NEAR(f.storage.velocity[2][0], c.expectedZ, 1e-5f);
        EXPECT_NEAR(f.storage.velocity[0][0], 0.0f, 1e-6f);
        forces.ReleaseForceSources(f.job);
        EXPECT_TRUE(forces.GetForceSources().empty());
    }
    DestroyObjectHighLevel(go, true);

    // The pulse: magnitude 0 keeps the main strength; otherwise the three cosines.
    GameObject* pulsing = CreateGameObject("Pulse", "Transform", nullptr);
    WindZone* pulse = static_cast<WindZone*>(AddComponent(*pulsing, WindZone::GetTypeStatic()));
    pulse->SetWindMain(2.0f);
    pulse->SetWindPulseMagnitude(1.0f);
    pulse->SetWindPulseFrequency(1.0f);
    EXPECT_NEAR(ExternalForcesModule::MakeForceSource(*pulse, 0.0f).strength, 2.0f * (1.0f + 0.333f * 3.0f), 1e-5f);
    DestroyObjectHighLevel(pulsing, true);
}

TEST(CustomDataModule, CountsComponentsAndColours)
{
    CustomDataModule loadedCounts;
    loadedCounts.vectorComponentCount[0] = 0;
    loadedCounts.vectorComponentCount[1] = 7;
    loadedCounts.Validate();
    EXPECT_EQ(loadedCounts.vectorComponentCount[0], 1);
    EXPECT_EQ(loadedCounts.vectorComponentCount[1], 4);

    FieldJob f(8);
    f.storage.SetCustomData(0, true);
    f.storage.SetCustomData(1, true);
    CustomDataModule& data = f.modules.customData;
    data.enabled = true;
    data.mode[0] = 1;
    data.vectorComponentCount[0] = 2;
    data.vector[0][0].Reset(kMinMaxCurveScalar, 3.0f);
    data.vector[0][1].Reset(kMinMaxCurveTwoScalars, 1.0f);
    data.vector[0][1].SetMinScalar(0.0f);
    data.vector[0][2].Reset(kMinMaxCurveScalar, 9.0f);
    data.mode[1] = 2;
    const float dt[4] = { 0.02f, 0.02f, 0.02f, 0.02f };
    // A sub-range: vectors only there, colours everywhere.
    data.Update(f.job, f.storage, 4, 8, dt);
    for (size_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(f.storage.customData[0][0][i], i >= 4 ? 3.0f : 0.0f);
        EXPECT_EQ(f.storage.customData[0][2][i], 0.0f) << "beyond the component count";
        for (int k = 0; k < 4; ++k)
            EXPECT_EQ(f.storage.customData[1][k][i], 1.0f) << "the default colour is white";
    }
    EXPECT_NE(f.storage.customData[0][1][4], f.storage.customData[0][1][5]) << "each particle its own random value";

    // Stored under "mode0" .. "vector1_3" and read back by name.
    TypeTree tree;
    transfertest::GenerateTree(data, tree);
    CustomDataModule loaded;
    transfertest::ReadSafe(tree, transfertest::WriteStreamed(data), loaded);
    EXPECT_EQ(loaded.mode[0], 1);
    EXPECT_EQ(loaded.mode[1], 2);
    EXPECT_EQ(loaded.vectorComponentCount[0], 2);
    EXPECT_EQ(loaded.vector[0][2].GetScalar(), 9.0f);
    EXPECT_FALSE(tree.Root().FindByPath("vector1_3").IsNull());
}

TEST(LightsModule, ChoiceOfParticlesAtBirth)
{
    struct Case
    {
        const char* name;
        bool random;
        float ratio;
        const char* expected; // one mark per newborn
    };
    const Case cases[] = {
        { "every n-th, 0.4", false, 0.4f, "..x.x..x.x" },
        { "random, ratio 0", true, 0.0f, ".........." },
        { "random, ratio 1", true, 1.0f, "xxxxxxxxxx" },
        { "every n-th, 0", false, 0.0f, ".........." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldJob f(10);
        f.storage.SetLightBits(true);
        LightsModule& lights = f.modules.lights;
        lights.randomDistribution = c.random;
        lights.ratio = c.ratio;
        lights.Reseed(f.settings);
        // Two birth batches: the every-n-th choice carries across them.
        lights.SelectNewParticles(f.storage, 0, 10);
        std::string marks;
        for (size_t i = 0; i < 10; ++i)
            marks += f.storage.lightBits.Test(i) ? 'x' : '.';
        EXPECT_EQ(marks, c.expected);
    }

    LightsModule v;
    v.ratio = 3.0f;
    v.rangeCurve.SetScalar(-1.0f);
    v.maxLights = -5;
    v.Validate();
    EXPECT_EQ(v.ratio, 1.0f);
    EXPECT_EQ(v.rangeCurve.GetScalar(), 0.0f);
    EXPECT_EQ(v.maxLights, 0);

    LightsModule source;
    source.ratio = 0.5f;
    source.useParticleColor = false;
    source.maxLights = 7;
    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    EXPECT_FALSE(tree.Root().FindByPath("color").IsNull());
    LightsModule loaded;
    transfertest::ReadSafe(tree, transfertest::WriteStreamed(source), loaded);
    EXPECT_EQ(loaded.ratio, 0.5f);
    EXPECT_FALSE(loaded.useParticleColor);
    EXPECT_EQ(loaded.maxLights, 7);
}

TEST(TriggerModule, WithoutShapesOnlyThoseThatWereInsideLeave)
{
    struct Case
    {
        const char* name;
        int32_t inside, outside, exit;
        float expectedAge1;
        size_t expectedExits;
    };
    const Case cases[] = {
        { "defaults: nothing happens", TriggerModule::kKill, TriggerModule::kIgnore, TriggerModule::kIgnore, 10.0f, 0 },
        { "outside kill kills nothing", TriggerModule::kIgnore, TriggerModule::kKill, TriggerModule::kIgnore, 10.0f, 0 },
        { "exit kill: the one inside dies", TriggerModule::kIgnore, TriggerModule::kIgnore, TriggerModule::kKill, 100.0f, 0 },
        { "exit callback lists it", TriggerModule::kIgnore, TriggerModule::kIgnore, TriggerModule::kCallback, 10.0f, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FieldJob f(4);
        for (size_t i = 0; i < 4; ++i)
            f.storage.age[i] = 10.0f;
        TriggerModule& trigger = f.modules.trigger;
        trigger.enabled = true;
        trigger.inside = c.inside;
        trigger.outside = c.outside;
        trigger.exit = c.exit;
        trigger.PrepareUpdate(f.job);
        EXPECT_EQ(trigger.GetColliderCount(), 0);
        // Particle 1 was inside at the last test.
        f.storage.SetTriggerBits(c.exit != TriggerModule::kIgnore);
        if (f.storage.HasTriggerBits())
            f.storage.triggerBits.Set(1, true);
        trigger.Update(f.job, f.storage, 0, 0.02f);
        EXPECT_EQ(f.storage.age[1], c.expectedAge1);
        EXPECT_EQ(f.storage.age[0], 10.0f);
        EXPECT_EQ(f.storage.triggerLists[ParticleStorage::kTriggerExit].size(), c.expectedExits);
        if (f.storage.HasTriggerBits())
        {
            EXPECT_FALSE(f.storage.triggerBits.Test(1)) << "the bits are cleared";
        }
    }
}
