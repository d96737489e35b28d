// The modules that move or tag particles from fields and settings: the noise field and its
// module (validation, the error of an unknown dimension, the split into jobs, the remap), the
// wind zones' forces, and the custom data streams.
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Terrain/Terrain.h"
#include "Runtime/Terrain/WindZone.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <string>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTerrainClasses);

namespace fieldmodules_tests
{
// Holds the settings, state, modules and particles that a module's Update reads, wired into one
// job, so a test can call a module without a particle system. The job points into this same
// object, which is why copying is deleted: a copy's job would still refer to the first object's
// data.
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
        // Fills the padding too, because modules work in groups of four and also process the
        // entries after the last particle.
        for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
        {
            // Scattered positions, repeatable.
            storage.position[0][i] = std::sin(float(i) * 1.3f) * 7.0f;
            storage.position[1][i] = std::cos(float(i) * 0.7f) * 5.0f;
            storage.position[2][i] = float(i % 13) * 0.37f - 2.0f;
            // Velocities start at 0, so whatever a test finds there later was added by the module
            // it called.
            for (int a = 0; a < 3; ++a)
                storage.velocity[a][i] = storage.animatedVelocity[a][i] = 0.0f;
            storage.size[0][i] = 1.0f;
            // The odd multiplier gives different indices different seeds, so random values vary
            // between particles but are the same on each run.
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
    // Runs even when an ASSERT leaves a test early, between gathering the wind zones and releasing
    // them.
    ~FieldJob() { job.Free(); }
    FieldJob(const FieldJob&) = delete;
    FieldJob& operator=(const FieldJob&) = delete;
    void Noise(size_t from, size_t to, bool fullStep = true)
    {
        // The scroll offsets expected in the tests below are built on this step of 0.02 s.
        const float dt[4] = { 0.02f, 0.02f, 0.02f, 0.02f };
        modules.noise.Update(job, storage, from, to, dt, 0.0f, fullStep);
    }
};
} // namespace fieldmodules_tests

using namespace fieldmodules_tests;

TEST(NoiseModule, ValidationAndStoredForm)
{
    // Raw settings on the left, and on the right what Validate has to make of them.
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
    // The first case lies below the ranges, the second above them and the third inside, where
    // nothing may change. Together they pin frequency to 0.0001 to 100000, octaves and octave
    // scale to 1 to 4, and quality to 0 to 2.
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
    // A line from -1 at 0 to 1 at 1 gives 2 * 0.75 - 1 = 0.5 at 0.75.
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
    // Pass 0 reads the plain bytes and must use up exactly as many as were written. Pass 1 reads
    // the same bytes with the help of the type tree.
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
    // Validate would bring this down to 2. It is not called here, so Update meets the unknown
    // value itself.
    noise.quality = 3;
    noise.scrollSpeed.SetScalar(2.0f);
    LogCapture log;
    f.Noise(0, 8);
    f.Noise(0, 8);
    // One message for each of the two calls, not one per particle.
    EXPECT_EQ(log.Count("Unexpected number of dimensions passed to particle noise"), 2u);
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(f.storage.animatedVelocity[0][i], 0.0f);
    // Two full steps at speed 2 give 2 * 2 * 0.02 = 0.08, although no particle was moved.
    EXPECT_NEAR(noise.scrollOffset, 0.08f, 1e-6f);
    // A part step of new particles does not scroll; an empty range still does on a full step.
    noise.quality = 2;
    f.Noise(0, 4, false);
    EXPECT_NEAR(noise.scrollOffset, 0.08f, 1e-6f);
    f.Noise(4, 4);
    // One more full step adds 2 * 0.02 = 0.04, even with no particles in the range.
    EXPECT_NEAR(noise.scrollOffset, 0.12f, 1e-6f);
}

TEST(NoiseModule, CurlDoesNotDependOnTheJobSplitAndRemapKeepsTheNormalRange)
{
    struct Split
    {
        size_t n, jobs, step;
    };
    // A job takes at most about 500 particles, and the step is rounded up to a multiple of four so
    // that no group is split: 501 over 2 jobs is 251, rounded to 252; 1001 over 3 is 334, rounded
    // to 336. No particles means no jobs.
    for (const Split& s : { Split{ 0, 0, 0 }, Split{ 500, 1, 500 }, Split{ 501, 2, 252 }, Split{ 1000, 2, 500 }, Split{ 1001, 3, 336 } })
    {
        SCOPED_TRACE(s.n);
        // Starting from 99 shows up an output that SplitJobs leaves unset, above all in the case
        // that expects 0.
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
        // Two scalars make the strength depend on each particle's random value, so the comparison
        // covers that part as well.
        noise.strength.Reset(kMinMaxCurveTwoScalars, 2.0f);
        f.Noise(0, 1200);
        // Copied out, because the same buffer is cleared and filled again by the second run.
        std::vector<float> whole(f.storage.animatedVelocity[1].begin(), f.storage.animatedVelocity[1].begin() + 1200);
        f.ClearAnimated();
        // The finest split possible: each group of four is a call of its own.
        for (size_t from = 0; from < 1200; from += 4)
            f.Noise(from, from + 4);
        size_t moved = 0;
        for (size_t i = 0; i < 1200; ++i)
        {
            // Compared exactly, without a tolerance: where a job starts must not change even the
            // last bit of a result.
            ASSERT_EQ(f.storage.animatedVelocity[1][i], whole[i]) << i;
            moved += whole[i] != 0.0f ? 1 : 0;
        }
        // Two runs that both left everything at 0 would also agree, so most particles must really
        // have been moved.
        EXPECT_GT(moved, 1000u);
    }

    // One-dimensional noise: the x part of the curl follows y only.
    {
        FieldJob f(4);
        f.modules.noise.quality = 0;
        // The four lanes share y = 1.5 but differ in x and z, so equal results in c[0] show that
        // neither x nor z enters into it.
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
    // The bound is 1.6: a plain value of 2.0 is expected as 1.6, one of -0.5 stays -0.5.
    const float limit = 2.0f * 0.8f;
    for (int a = 0; a < 3; ++a)
        for (size_t i = 0; i < 400; ++i)
        {
            const float c = plain.storage.animatedVelocity[a][i];
            const float expected = c > limit ? limit : (c < -limit ? -limit : c);
            ASSERT_NEAR(remapped.storage.animatedVelocity[a][i], expected, 1e-4f) << a << " " << i;
        }
}

TEST(NoiseField, TheLatticeHoldsThePermutationTwiceThenTheOneDimensionalGradients)
{
    // 256 entries, each below 256 and none seen twice, prove that every value from 0 to 255 occurs
    // exactly once.
    bool seen[256] = {};
    for (int i = 0; i < 256; ++i)
    {
        ASSERT_LT(NoisePermutation[i], 256u);
        EXPECT_FALSE(seen[NoisePermutation[i]]) << i;
        seen[NoisePermutation[i]] = true;
        // The second copy lets an index such as P[a] + b, with b up to 255, be looked up without
        // wrapping it first.
        EXPECT_EQ(NoisePermutation[i + 256], NoisePermutation[i]) << i;
    }
    EXPECT_EQ(NoisePermutation[0], 151u);
    EXPECT_EQ(NoisePermutation[255], 180u);
    // From entry 512 on the table holds the bit patterns of floats, hence the bit_cast. An even
    // hash picks +1 and an odd one -1.
    EXPECT_EQ(std::bit_cast<float>(NoisePermutation[512]), 1.0f);
    EXPECT_EQ(std::bit_cast<float>(NoisePermutation[513]), -1.0f);
}

TEST(NoiseField, AtALatticePointAnOctaveGivesItsCornerGradientScaled)
{
    struct Case
    {
        const char* name;
        NoiseDerivativesFunction noise;
        float coordinate[3];
        float phi;
        float da, db;
    };
    // The expected values are gradient * phi * a factor for the dimension: 2 in 1-D (-1 * 0.5 * 2
    // = -1), the square root of 2 in 2-D (-1 * 3 * 1.414 = -4.243) and 1 in 3-D (1 * 2 = 2).
    const float root2 = 1.4142135f;
    // Corner hashes: 1-D P[0] = 151 (odd: -1), P[1] = 160 (even: +1); 2-D P[P[0]] = 17 (gradient
    // 1, (-1, 0)); 3-D P[P[P[0]]] = 36 (gradient 4, (1, 0, 1)), P[P[P[2] + 1] + 7] = 186
    // (gradient 10, (0, 1, -1)).
    for (const Case& c : { Case{ "1-D at 0", &GradientNoiseDerivatives1D, { 0.0f, 9.3f, 4.1f }, 0.5f, -1.0f, 0.0f },
                           Case{ "1-D at cell 1", &GradientNoiseDerivatives1D, { 2.0f, 0.0f, 0.0f }, 0.5f, 1.0f, 0.0f },
                           Case{ "2-D at 0", &GradientNoiseDerivatives2D, { 0.0f, 0.0f, 7.7f }, 3.0f, -root2 * 3.0f, 0.0f },
                           Case{ "3-D at 0", &GradientNoiseDerivatives3D, { 0.0f, 0.0f, 0.0f }, 2.0f, 2.0f, 0.0f },
                           Case{ "3-D at (2, 1, 7)", &GradientNoiseDerivatives3D, { 2.0f, 1.0f, 7.0f }, 1.0f, 0.0f, 1.0f } })
    {
        SCOPED_TRACE(c.name);
        float coordinate[3][4], da[4], db[4];
        // The four lanes get the same point, so they must all give the same result.
        for (int a = 0; a < 3; ++a)
            for (int k = 0; k < 4; ++k)
                coordinate[a][k] = c.coordinate[a];
        c.noise(coordinate, c.phi, da, db);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_FLOAT_EQ(da[k], c.da);
            EXPECT_FLOAT_EQ(db[k], c.db);
        }
    }
}

TEST(NoiseField, CellsTakeTheFloorAndRepeatEvery256Cells)
{
    // Lane 0 and lane 1 name the same lattice point: -0.25 lies in cell 255 at fraction 0.75, and
    // every coordinate repeats after 256 cells (256 / phi units).
    struct Case
    {
        const char* name;
        NoiseDerivativesFunction noise;
        float phi;
        float first[3], second[3];
    };
    // The sampled position is coordinate * phi, so at phi 0.5 the field repeats after 256 / 0.5 =
    // 512 units: 1.3 + 512 = 513.3, and 0.7 - 512 = -511.3.
    for (const Case& c : { Case{ "1-D floor", &GradientNoiseDerivatives1D, 1.0f, { -0.25f, 0, 0 }, { 255.75f, 0, 0 } },
                           Case{ "2-D floor", &GradientNoiseDerivatives2D, 1.0f, { -0.25f, -3.5f, 0 }, { 255.75f, 252.5f, 0 } },
                           Case{ "3-D period", &GradientNoiseDerivatives3D, 0.5f, { 1.3f, -2.6f, 0.7f }, { 513.3f, 509.4f, -511.3f } } })
    {
        SCOPED_TRACE(c.name);
        float coordinate[3][4], da[4], db[4];
        for (int a = 0; a < 3; ++a)
        {
            // Both forms of the point go through a single call, alternating by lane, so they are
            // compared under the same conditions.
            coordinate[a][0] = coordinate[a][2] = c.first[a];
            coordinate[a][1] = coordinate[a][3] = c.second[a];
        }
        c.noise(coordinate, c.phi, da, db);
        // A tolerance is needed here because a float near 513 keeps fewer digits of the fraction
        // than one near 1.
        EXPECT_NEAR(da[1], da[0], 1e-3f);
        EXPECT_NEAR(db[1], db[0], 1e-3f);
        // Guards against a result of zero in both lanes, which would pass the comparison without
        // proving anything.
        EXPECT_TRUE(da[0] != 0.0f || db[0] != 0.0f);
    }
}

TEST(NoiseField, OctavesAreTheWeightedMeanOfTheirLayers)
{
    float coordinate[3][4] = { { 0.3f, -4.2f, 17.5f, 2.25f }, { 1.1f, 0.4f, -9.9f, 3.5f }, { -0.7f, 6.2f, 2.0f, 8.8f } };
    float low[2][4], high[2][4];
    // The two layers on their own: the base frequency 0.8, and 0.8 * 3 for the second octave at an
    // octave scale of 3.
    GradientNoiseDerivatives3D(coordinate, 0.8f, low[0], low[1]);
    GradientNoiseDerivatives3D(coordinate, 0.8f * 3.0f, high[0], high[1]);
    struct Case
    {
        float multiplier;
        float lowWeight; // of the first octave; the second gets 1 - lowWeight
    };
    // The first layer weighs 1 and the second the multiplier, divided by their sum. A multiplier
    // of 0.5 gives 1 / 1.5 = 2/3 and 0.5 / 1.5 = 1/3; a multiplier of 0 leaves the first layer
    // alone.
    for (const Case& c : { Case{ 0.0f, 1.0f }, Case{ 1.0f, 0.5f }, Case{ 0.5f, 2.0f / 3.0f } })
    {
        SCOPED_TRACE(c.multiplier);
        const NoiseOctaves octaves{ &GradientNoiseDerivatives3D, 0.8f, 2, 3.0f, c.multiplier };
        float da[4], db[4];
        SampleNoiseOctaves(octaves, coordinate, da, db);
        for (int k = 0; k < 4; ++k)
        {
            EXPECT_NEAR(da[k], c.lowWeight * low[0][k] + (1.0f - c.lowWeight) * high[0][k], 1e-5f);
            EXPECT_NEAR(db[k], c.lowWeight * low[1][k] + (1.0f - c.lowWeight) * high[1][k], 1e-5f);
        }
    }
}

TEST(NoiseModule, DampingKeepsTheSpeedWhenTheFrequencyDoubles)
{
    // The mean speed the field adds over many scattered particles, at frequency 1 and 2.
    const auto meanSpeed = [](bool damping, float frequency) {
        // A new job for each call starts from zero velocity and the same scattered positions, so
        // only damping and frequency differ.
        FieldJob f(400);
        f.modules.noise.damping = damping;
        f.modules.noise.frequency = frequency;
        f.Noise(0, 400);
        double sum = 0.0;
        for (size_t i = 0; i < 400; ++i)
        {
            const float x = f.storage.animatedVelocity[0][i], y = f.storage.animatedVelocity[1][i], z = f.storage.animatedVelocity[2][i];
            sum += std::sqrt(x * x + y * y + z * z);
        }
        return sum / 400.0;
    };
    // The field is built from derivatives, which grow with the frequency. Undamped, twice the
    // frequency should therefore give about twice the speed; damping should hold the ratio near 1.
    // The limits are wide because this is a mean over only 400 particles.
    const double damped = meanSpeed(true, 2.0f) / meanSpeed(true, 1.0f);
    const double undamped = meanSpeed(false, 2.0f) / meanSpeed(false, 1.0f);
    EXPECT_GT(damped, 0.8);
    EXPECT_LT(damped, 1.25);
    EXPECT_GT(undamped, 1.6);
    EXPECT_LT(undamped, 2.5);
}

namespace fieldmodules_tests
{
// A directional wind zone of steady strength on a game object of its own.
WindZone* MakeSteadyDirectionalWind(GameObject*& go, float strength)
{
    // Handed back through go, because the caller has to destroy the object when it is done with
    // the wind.
    go = CreateGameObject("Wind", "Transform", nullptr);
    WindZone* zone = static_cast<WindZone*>(AddComponent(*go, WindZone::GetTypeStatic()));
    zone->SetMode(0);
    zone->SetWindMain(strength);
    // Takes the cosines out of the strength in MakeForceSource, so the push does not depend on the
    // time of the test.
    zone->SetWindPulseMagnitude(0.0f);
    return zone;
}
} // namespace fieldmodules_tests

TEST(ExternalForcesModule, DirectionalZonesScaleAndTheMultiplier)
{
    particletest::Systems scope;
    GameObject* go = nullptr;
    fieldmodules_tests::MakeSteadyDirectionalWind(go, 3.0f);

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
        // In world space the zone's values are used as they are, without the emitter's inverse
        // matrix.
        f.settings.moveWithTransform = kParticleSimulationWorld;
        ExternalForcesModule& forces = f.modules.externalForces;
        forces.enabled = true;
        forces.multiplier = c.multiplier;
        forces.GatherForceSources(f.job);
        // Exactly one zone must be listed: any other zone alive at this point would add its own
        // push to the expected sums.
        ASSERT_EQ(f.job.forceSourceCount, 1);
        const float dt[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
        forces.Update(f.job, f.storage, 0, 4, dt);
        EXPECT_NEAR(f.storage.velocity[2][0], c.expectedZ, 1e-5f);
        EXPECT_NEAR(f.storage.velocity[0][0], 0.0f, 1e-6f);
        forces.ReleaseForceSources(f.job);
        EXPECT_EQ(f.job.forceSources, nullptr);
        EXPECT_EQ(f.job.forceSourceCount, 0);
    }
    DestroyObjectHighLevel(go, true);

    // The pulse: magnitude 0 keeps the main strength; otherwise the three cosines.
    GameObject* pulsing = CreateGameObject("Pulse", "Transform", nullptr);
    WindZone* pulse = static_cast<WindZone*>(AddComponent(*pulsing, WindZone::GetTypeStatic()));
    pulse->SetWindMain(2.0f);
    pulse->SetWindPulseMagnitude(1.0f);
    pulse->SetWindPulseFrequency(1.0f);
    // Time 0 makes the angle 0 whatever the frequency is, so each cosine counts as exactly 1.
    EXPECT_NEAR(ExternalForcesModule::MakeForceSource(*pulse, 0.0f).strength, 2.0f * (1.0f + 0.333f * 3.0f), 1e-5f);
    DestroyObjectHighLevel(pulsing, true);
}

TEST(ExternalForcesModule, ASubEmitterFedByItsParentFeelsTheWindOnlyInItsOwnStep)
{
    // Jobs run as they are scheduled: the parent's job feeds and moves the child's new
    // particles before the child's own job starts. That catch-up pass was never prepared and
    // has no wind zones; the child's own step has this frame's.
    jobtest::JobQueueScope queue(0);
    particletest::ParticleClock clock;
    particletest::Systems scope;
    GameObject* go = nullptr;
    fieldmodules_tests::MakeSteadyDirectionalWind(go, 2.0f);

    ParticleSystem* parent = scope.Make("parent", true);
    ParticleSystem* child = scope.Make("child", true);
    SubModule& sub = parent->GetModules().sub;
    sub.enabled = true;
    // The child gives birth when a particle of the parent dies.
    sub.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(child), kSubEmitterDeath, 0 });
    ParticleModuleSet& m = child->GetModules();
    // A single burst with equal minimum and maximum, so the parent's death yields exactly one
    // particle to examine.
    m.emission.burstCount = 1;
    m.emission.bursts[0].minCount = m.emission.bursts[0].maxCount = 1;
    // Without start speed and gravity, the velocity found at the end can come only from the wind.
    m.initial.startSpeed.SetScalar(0.0f);
    m.initial.gravityModifier.SetScalar(0.0f);
    m.initial.startLifetime.SetScalar(10.0f);
    m.externalForces.enabled = true;
    // A parent's particle that dies at once: its child lives the whole frame.
    particletest::AddParticles(parent->GetStorage(), 1, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f, 99.999f);

    // The parent's particle is at 99.999 percent of a 10 s life, so it dies 0.0001 s into this
    // frame of 0.25 s.
    clock.Frame(0.25);
    GetParticleSystemUpdater()->BeginUpdate();
    GetParticleSystemUpdater()->EndUpdate();
    ASSERT_EQ(child->GetParticleCount(), 1u);
    const ParticleStorage& storage = child->GetStorage();
    // Older than the frame (10 s life): the parent's job simulated part of its age. Blown at 2
    // units per second squared along z over the child's own step of 0.25 s only.
    const float ageSeconds = storage.age[0] * 0.01f * 10.0f;
    // Age is stored as a percentage of the lifetime. The child's own step accounts for 0.25 s at
    // most, so more than 0.3 s proves that the parent's job also aged it.
    EXPECT_GT(ageSeconds, 0.3f);
    // Wind in the catch-up pass as well would bring this close to 1.0 instead of 0.5.
    EXPECT_NEAR(storage.velocity[2][0], 2.0f * 0.25f, 1e-4f);
    DestroyObjectHighLevel(go, true);
}

TEST(CustomDataModule, CountsComponentsAndColours)
{
    CustomDataModule loadedCounts;
    // One count below and one above the range: a vector stream has 1 to 4 components.
    loadedCounts.vectorComponentCount[0] = 0;
    loadedCounts.vectorComponentCount[1] = 7;
    loadedCounts.Validate();
    EXPECT_EQ(loadedCounts.vectorComponentCount[0], 1);
    EXPECT_EQ(loadedCounts.vectorComponentCount[1], 4);

    FieldJob f(8);
    // The storage has room for a custom stream only once it is switched on, so this comes before
    // the update.
    f.storage.SetCustomData(0, true);
    f.storage.SetCustomData(1, true);
    CustomDataModule& data = f.modules.customData;
    data.enabled = true;
    // Stream 0 takes its values from curves (mode 1) and stream 1 from a colour (mode 2), which is
    // left at its default.
    data.mode[0] = 1;
    data.vectorComponentCount[0] = 2;
    data.vector[0][0].Reset(kMinMaxCurveScalar, 3.0f);
    data.vector[0][1].Reset(kMinMaxCurveTwoScalars, 1.0f);
    // The range 0 to 1 leaves room for different values, which the comparison of particles 4 and 5
    // below relies on.
    data.vector[0][1].SetMinScalar(0.0f);
    // A third component is set although the count is 2. It must not reach the particles, but it
    // must survive storing.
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
    // Components beyond the count are stored too, so raising the count after a load brings the old
    // value back.
    EXPECT_EQ(loaded.vector[0][2].GetScalar(), 9.0f);
    // Looks for the name itself, because a read by name depends on it.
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
    // The every-n-th pattern matches a running sum of the ratio that marks a particle on reaching
    // 1 and then drops by 1. At 0.4 the sums are 0.4, 0.8, 1.2 (mark), 0.6, 1.0 (mark), 0.4, 0.8,
    // 1.2 (mark), 0.6, 1.0 (mark): four of ten. The random choice is tested only at ratios 0 and
    // 1, where chance cannot change the result.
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
        // Turned into text so that a failure prints the whole pattern instead of a single bit.
        std::string marks;
        for (size_t i = 0; i < 10; ++i)
            marks += f.storage.lightBits.Test(i) ? 'x' : '.';
        EXPECT_EQ(marks, c.expected);
    }

    LightsModule v;
    v.ratio = 3.0f;
    v.rangeCurve.SetScalar(-1.0f);
    v.maxLights = -5;
    // The ratio is cut to 1, while a negative range and a negative number of lights both become 0.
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
    // The ages belong to particle 1, the one marked as inside. They are percentages of the
    // lifetime: 100 means it was killed and 10 that it was left alone.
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
        // No shapes are set, so the collider count is 0 and no particle can test as inside. One
        // that was inside before therefore counts as leaving.
        trigger.PrepareUpdate(f.job);
        EXPECT_EQ(trigger.GetColliderCount(), 0);
        // Particle 1 was inside at the last test.
        f.storage.SetTriggerMaskEnabled(c.exit != TriggerModule::kIgnore);
        // With the exit action ignored, the trigger bits are switched off and there is none to
        // set.
        if (f.storage.HasTriggerBits())
            f.storage.triggerBits.Set(1, true);
        trigger.Update(f.job, f.storage, 0, 0.02f);
        EXPECT_EQ(f.storage.age[1], c.expectedAge1);
        // Particle 0 was not inside before, so it has nothing to leave, and no case may touch it.
        EXPECT_EQ(f.storage.age[0], 10.0f);
        EXPECT_EQ(f.storage.triggerLists[ParticleStorage::kTriggerExit].size(), c.expectedExits);
        if (f.storage.HasTriggerBits())
        {
            EXPECT_FALSE(f.storage.triggerBits.Test(1)) << "the bits are cleared";
        }
    }
}

namespace fieldmodules_tests
{
// The lists keep what the listed particles were at the test: the step's removal of the dead,
// which moves the last particle into each gap, comes between the test and the trigger message,
// so a list of positions in the buffer would name another particle, or none, by then.
TEST(TriggerModule, TheListsKeepTheListedParticlesThroughTheRemovalOfTheDead)
{
    FieldJob f(4);
    for (size_t i = 0; i < 4; ++i)
        f.storage.age[i] = 10.0f;
    f.storage.age[0] = 150.0f; // dead: the age test moves particle 3 into its slot
    TriggerModule& trigger = f.modules.trigger;
    trigger.enabled = true;
    trigger.inside = TriggerModule::kIgnore;
    trigger.exit = TriggerModule::kCallback;
    trigger.PrepareUpdate(f.job);
    f.storage.SetTriggerMaskEnabled(true);
    // Particle 1 keeps its slot through the removal while particle 3 is moved, so both situations
    // are covered.
    f.storage.triggerBits.Set(1, true);
    f.storage.triggerBits.Set(3, true);
    // Positions are copied now, because the removal overwrites slot 0 and shortens the buffer.
    const Vector3f second(f.storage.position[0][1], f.storage.position[1][1], f.storage.position[2][1]);
    const Vector3f last(f.storage.position[0][3], f.storage.position[1][3], f.storage.position[2][3]);
    // The trigger test has to come before the removal, since the point is what the lists hold once
    // the particles have been moved.
    trigger.Update(f.job, f.storage, 0, 0.02f);
    KillDeadParticles(f.job, f.storage, 0);
    ASSERT_EQ(3u, f.storage.GetCount());
    EXPECT_EQ(last.x, f.storage.position[0][0]) << "the last particle took the dead one's slot";

    const auto& exits = f.storage.triggerLists[ParticleStorage::kTriggerExit];
    // An ASSERT, because the lines below index both entries.
    ASSERT_EQ(2u, exits.size());
    EXPECT_EQ(second, exits[0].position);
    // Particle 3 now sits in slot 0 and slot 3 is gone, yet its entry still gives the position it
    // had at the test.
    EXPECT_EQ(last, exits[1].position);
}
} // namespace fieldmodules_tests
