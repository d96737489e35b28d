// The modules' own behaviour: seeding, the cycle time, start values and gravity, emission
// counts and old emission data, motion (velocity, force, limits, inherited velocity) with the
// closed forms of batch rebuilds, and the render-data modules.
#include "Runtime/ParticleModules/ModuleKernels.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleModules/ParticleSystemPropertyBinding.h"
#include "Runtime/ParticleSystem/ParticleRandom.h"
#include "Runtime/ParticleSystem/ParticleRenderData.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);

namespace particlemodules_tests
{
using particletest::ParticleClock;
using particletest::Systems;

// A job over loose records (no system): what the module operations read of it.
struct LooseJob
{
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    ParticleModuleSet modules;
    ParticleUpdateJob job{};

    LooseJob()
    {
        job.settings = &settings;
        job.state = &state;
        job.modules = &modules;
    }
};

// count particles at the origin moving along (0, 0, 1), living lifetime seconds at age percent.
void Fill(ParticleStorage& storage, size_t count, float lifetime = 2.0f, float age = 0.0f)
{
    storage.Reserve(count);
    storage.Resize(count);
    for (size_t i = 0; i < storage.GetPaddedCount(); ++i)
    {
        for (int a = 0; a < 3; ++a)
            storage.position[a][i] = storage.velocity[a][i] = storage.animatedVelocity[a][i] = 0.0f;
        storage.velocity[2][i] = 1.0f;
        storage.size[0][i] = 1.0f;
        storage.color[i] = Color32(255, 255, 255, 255);
        storage.randomSeed[i] = uint32_t(i * 7919u + 1u);
        storage.age[i] = age;
        storage.invStartLifetime[i] = 1.0f / lifetime;
    }
}

// An emission module stored by an older version: the fields its safe read converts.
struct OldEmission
{
    static const char* GetTypeString() { return "EmissionModule"; }
    bool enabled = true;
    uint32_t cnt0 = 5;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(enabled, "enabled");
        transfer.Align();
        transfer.Transfer(cnt0, "cnt0");
    }
};

// A module stored without its "enabled".
struct NoEnabled
{
    static const char* GetTypeString() { return "VelocityModule"; }
    float unused = 0.0f;
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(unused, "unused");
    }
};

// The lanes of a four-lane generator as their scalar generators.
bool LanesAre(const Xorshift128x4& random, const uint32_t seeds[4])
{
    for (int k = 0; k < 4; ++k)
    {
        Xorshift128 expected;
        expected.Seed(seeds[k]);
        const Xorshift128 lane = random.Lane(k);
        if (lane.x != expected.x || lane.y != expected.y || lane.z != expected.z || lane.w != expected.w)
            return false;
    }
    return true;
}

// Removes the physics module for the scope (the gravity then is the default).
class NoPhysics
{
public:
    NoPhysics() : m_Previous(GetPhysicsModule()) { SetPhysicsModule(nullptr); }
    ~NoPhysics() { SetPhysicsModule(m_Previous); }

private:
    PhysicsModule* m_Previous;
};
} // namespace particlemodules_tests

using namespace particlemodules_tests;

TEST(ParticleModuleFramework, SeedingLanesCycleTimeAndMissingEnabled)
{
    // A reseeded module's lanes are s + 367 i; a module never reseeded has four equal lanes.
    InitialModule initial;
    const uint32_t zeros[4] = { 0, 0, 0, 0 };
    EXPECT_TRUE(LanesAre(initial.random, zeros));
    ParticleSystemSettings settings;
    settings.randomSeed = 1000;
    initial.Reseed(settings);
    const uint32_t seeded[4] = { 1000, 1367, 1734, 2101 };
    EXPECT_TRUE(LanesAre(initial.random, seeded));
    ShapeModule shape;
    EXPECT_TRUE(LanesAre(shape.random, zeros));
    shape.Reseed(settings);
    EXPECT_TRUE(LanesAre(shape.random, seeded));

    // The cycle time: a looping cycle wraps once and counts the loop, a single one stops.
    struct Case
    {
        bool looping;
        float expected;
        int32_t loops;
    };
    for (const Case& c : { Case{ true, 0.5f, 1 }, Case{ false, 5.0f, 0 } })
    {
        SCOPED_TRACE(c.looping);
        ParticleSystemSettings s;
        s.lengthInSec = 5.0f;
        s.looping = c.looping;
        ParticleSystemRuntimeState state;
        state.playbackTime = 4.5f;
        state.UpdateTime(s, 1.0f);
        EXPECT_NEAR(state.playbackTime, c.expected, 1e-6f);
        EXPECT_EQ(state.loopCount, c.loops);
    }

    // Stored data without "enabled" keeps the flag.
    NoEnabled stored;
    TypeTree tree;
    transfertest::GenerateTree(stored, tree);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    for (bool flag : { true, false })
    {
        VelocityModule velocity;
        velocity.enabled = flag;
        transfertest::ReadSafe(tree, bytes, velocity);
        EXPECT_EQ(velocity.enabled, flag);
    }
}

TEST(ParticleModuleFramework, OlderSettingsKeepAnExplicitSeed)
{
    Systems scope;
    ParticleSystem* source = scope.Make("old");
    source->GetSettings().randomSeed = 42;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    tree.Nodes()[0].m_Version = 3;
    ParticleSystem* target = scope.Make("target");
    target->GetSettings().autoRandomSeed = true;
    MemoryCacheReader cache(data);
    ReadObjectSafe(*target, tree, cache, 0, data.size(), kSkipOwnerReference);
    EXPECT_EQ(target->GetSettings().randomSeed, 42u);
    EXPECT_FALSE(target->GetSettings().autoRandomSeed) << "a stored seed of version 3 turns automatic seeding off";
}

// A version-1 system whose initial module stored "inheritVelocity" 0.5 (here a float field of
// the written data renamed so) loads with the inherit velocity module on at a constant 0.5.
TEST(ParticleModuleFramework, ALegacyInheritedVelocityEnablesItsModule)
{
    Systems scope;
    ParticleSystem* source = scope.Make("legacy");
    source->GetModules().initial.randomizeRotationDirection = 0.5f;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
    TypeTree tree;
    GenerateTypeTree(*source, tree, 0);
    tree.Nodes()[0].m_Version = 1;
    bool inInitial = false, renamed = false;
    for (TypeTreeNode& node : tree.Nodes())
    {
        const std::string name = tree.GetString(node.m_NameStrOffset);
        if (node.m_Level == 1)
        {
            inInitial = name == "InitialModule";
            if (inInitial)
                node.m_Version = 1;
        }
        else if (inInitial && node.m_Level == 2 && name == "randomizeRotationDirection")
        {
            tree.SetNodeString(node.m_NameStrOffset, "inheritVelocity");
            renamed = true;
        }
    }
    ASSERT_TRUE(renamed);
    ParticleSystem* target = scope.Make("target");
    MemoryCacheReader cache(data);
    ReadObjectSafe(*target, tree, cache, 0, data.size(), kSkipOwnerReference);
    const InheritVelocityModule& inherit = target->GetModules().inheritVelocity;
    EXPECT_TRUE(inherit.enabled);
    EXPECT_EQ(inherit.m_Curve.GetMode(), kMinMaxCurveScalar);
    EXPECT_FLOAT_EQ(inherit.m_Curve.GetScalar(), 0.5f);
}

// A NaN rate (loaded data is validated only into ranges a NaN passes) reserves nothing on play.
TEST(EmissionModule, ANaNRateReservesNoParticles)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("nan");
    system->GetModules().emission.rateOverTime.Reset(kMinMaxCurveScalar, std::numeric_limits<float>::quiet_NaN());
    const size_t before = system->GetStorage().GetCapacity();
    system->Play(true);
    EXPECT_EQ(system->GetStorage().GetCapacity(), before);
}

TEST(InitialModule, StartValuesLifetimeFloorAndInheritedColour)
{
    InitialModule initial;
    ParticleSystemSettings settings;
    ParticleStorage storage(nullptr);
    Fill(storage, 6);
    initial.startLifetime.Reset(kMinMaxCurveTwoScalars, -1.0f); // both ends at or below 0 (unvalidated)
    initial.startSpeed.Reset(kMinMaxCurveScalar, 3.0f);
    initial.startSize.Reset(kMinMaxCurveScalar, 0.5f);
    initial.startColor.Reset(kMinMaxGradientSingleColor);
    initial.startColor.maxColor = ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f);
    initial.SetInheritedParameters(Color32(128, 128, 128, 255), Vector3f(2.0f, 1.0f, 1.0f), Vector3f(0.0f, 0.0f, 0.0f), Vector3f(0.0f, 0.0f, 0.0f));
    Matrix4x4f emitter;
    emitter.SetTranslate(Vector3f(1.0f, 2.0f, 3.0f));
    initial.StartEmitted(settings, storage, emitter, 2, 0.0f);
    initial.ClearInheritedParameters();
    for (size_t i = 2; i < 6; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(storage.invStartLifetime[i], 100000.0f) << "a start lifetime of 0 or below lives 0.00001 s";
        EXPECT_EQ(storage.color[i], Color32(128, 128, 128, 255));
        EXPECT_FLOAT_EQ(storage.size[0][i], 1.0f) << "the inherited size scale times the start size";
        EXPECT_EQ(storage.position[0][i], 1.0f);
        EXPECT_EQ(storage.position[2][i], 3.0f);
        EXPECT_EQ(storage.velocity[2][i], 1.0f) << "the emitter's forward axis; the system applies the speed";
        EXPECT_EQ(storage.age[i], 0.0f);
    }
    EXPECT_EQ(storage.invStartLifetime[0], 0.5f) << "particles before the first index are untouched";
    EXPECT_EQ(storage.randomSeed[2], storage.randomSeed[3]) << "a module never reseeded draws four equal lanes";
}

TEST(InitialModule, GravityWithoutPhysicsLogsOnceAndUsesItsDefault)
{
    NoPhysics scope;
    LogCapture log;
    const char* const kMessage = "The ParticleSystem uses a gravityModifier, but the Physics Module is stripped, so using a default value  of 9.81m/sec/sec "
                                 "for gravity. Disable stripping in Player Settings to fix this.";
    ParticleSystemSettings settings;
    ParticleSystemRuntimeState state;
    InitialModule initial;
    EXPECT_EQ(initial.GetGravity(settings, state), Vector3f(0.0f, 0.0f, 0.0f));
    EXPECT_EQ(log.Count("gravityModifier"), 0u) << "a modifier of constant 0 asks for no gravity";
    initial.gravityModifier.Reset(kMinMaxCurveScalar, 1.0f);
    EXPECT_EQ(initial.GetGravity(settings, state), Vector3f(0.0f, -9.81f, 0.0f));
    EXPECT_EQ(initial.GetGravity(settings, state), Vector3f(0.0f, -9.81f, 0.0f));
    ASSERT_EQ(log.Count("gravityModifier"), 1u);
    EXPECT_EQ(log.Entries()[0].message, kMessage);

    // The step's gravity in world space: velocity += g * m * dt, the animated velocity cleared.
    LooseJob loose;
    loose.settings.moveWithTransform = kParticleSimulationWorld;
    loose.modules.initial.gravityModifier.Reset(kMinMaxCurveScalar, 2.0f);
    ParticleStorage storage(nullptr);
    Fill(storage, 4);
    storage.animatedVelocity[0][1] = 7.0f;
    const float dt[4] = { 0.5f, 0.5f, 0.5f, 0.5f };
    loose.modules.initial.Update(loose.job, storage, 0, 4, dt, false);
    EXPECT_NEAR(storage.velocity[1][0], -9.81f, 1e-5f);
    EXPECT_EQ(storage.animatedVelocity[0][1], 0.0f);
}

TEST(EmissionModule, RatesBurstsAndOldData)
{
    EmissionModule emission;
    EmissionState state;
    state.Reset(3);
    // Rate 10 over 1.0 .. 1.05 with 0.9 carried: 1 particle, 0.4 carried, interval 2.
    state.accumulator = 0.9f;
    uint64_t rateCount = 0;
    EXPECT_EQ(emission.CountOverTime(state, rateCount, 1.0f, 1.05f, 5.0f), 1u);
    EXPECT_EQ(rateCount, 1u);
    EXPECT_NEAR(state.accumulator, 0.4f, 1e-5f);
    EXPECT_NEAR(state.interval, 2.0f, 1e-4f);

    // A burst of three firings a second apart fires at 0, 1 and 2, not at 3.
    emission.rateOverTime.SetScalar(0.0f);
    emission.SetBurstCount(1);
    emission.bursts[0] = EmissionModule::Burst{ 0.0f, 4u, 4u, 3u, 1.0f };
    struct Case
    {
        float from;
        int expected;
    };
    for (const Case& c : { Case{ 0.0f, 4 }, Case{ 0.95f, 4 }, Case{ 1.95f, 4 }, Case{ 2.95f, 0 }, Case{ 1.2f, 0 } })
    {
        SCOPED_TRACE(c.from);
        EXPECT_EQ(emission.CountBursts(state, true, c.from, c.from + 0.1f), c.expected);
    }
    // Counts written past validation (negative as signed) still count without dividing by 0.
    emission.bursts[0] = EmissionModule::Burst{ 0.0f, 0x80000000u, 0x7FFFFFFFu, 1u, 0.01f };
    emission.CountBursts(state, true, 0.0f, 0.1f);
    // A non-looping cycle never fires a burst at its very end.
    emission.bursts[0] = EmissionModule::Burst{ 5.0f, 4u, 4u, 1u, 0.01f };
    EXPECT_EQ(emission.CountOverTime(state, rateCount, 4.9f, 5.0f, 5.0f), 0u);

    // A stored burst count beyond the eight slots loads as 8.
    EmissionModule source;
    source.SetBurstCount(8);
    TypeTree tree;
    transfertest::GenerateTree(source, tree);
    std::vector<uint8_t> bytes = transfertest::WriteStreamed(source);
    const int32_t twelve = 12;
    std::memcpy(&bytes[bytes.size() - 4 - 8 * 20 - 4], &twelve, 4); // "m_BurstCount", before the array's count
    EmissionModule loaded;
    transfertest::ReadStreamed<StreamedReadTransfer>(bytes, loaded);
    EXPECT_EQ(loaded.burstCount, 8);
    EmissionModule safe;
    transfertest::ReadSafe(tree, bytes, safe);
    EXPECT_EQ(safe.burstCount, 8);
    EmissionModule direct;
    direct.SetBurstCount(12);
    EXPECT_EQ(direct.burstCount, 8);
    direct.SetBurstCount(-3);
    EXPECT_EQ(direct.burstCount, 0);

    // Version 1: "cnt0" without "cntmax0" gives the slot 5 to 5.
    OldEmission old;
    TypeTree oldTree;
    transfertest::GenerateTree(old, oldTree);
    oldTree.Nodes()[0].m_Version = 1;
    EmissionModule converted;
    transfertest::ReadSafe(oldTree, transfertest::WriteStreamed(old), converted);
    EXPECT_EQ(converted.bursts[0].minCount, 5u);
    EXPECT_EQ(converted.bursts[0].maxCount, 5u);
}

TEST(EmissionModule, RateOverDistanceFollowsTheEmitterThroughFrames)
{
    // A world-space emitter that travels 0.5 units each 0.1 s frame at 10 particles a unit
    // emits 5 a frame; standing still, or simulating in its own space, it emits none.
    ParticleClock clock(0.2f);
    Systems scope;
    struct Case
    {
        ParticleSimulationSpace space;
        float stride;
        size_t expected;
    };
    for (const Case& c : { Case{ kParticleSimulationWorld, 0.5f, 5u }, Case{ kParticleSimulationWorld, 0.0f, 0u }, Case{ kParticleSimulationLocal, 0.5f, 0u } })
    {
        SCOPED_TRACE(testing::Message() << int(c.space) << " " << c.stride);
        ParticleSystem* system = scope.Make("trail of sparks");
        system->GetSettings().moveWithTransform = c.space;
        EmissionModule& emission = system->GetModules().emission;
        emission.enabled = true;
        emission.rateOverTime.SetScalar(0.0f);
        emission.rateOverDistance.SetScalar(10.0f);
        system->GetModules().initial.startLifetime.SetScalar(100.0f);
        system->GetModules().initial.startSpeed.SetScalar(0.0f);
        system->Play(true);
        float x = 0.0f;
        for (int frame = 1; frame <= 4; ++frame)
        {
            x += c.stride;
            system->GetTransformPtr()->SetPosition(Vector3f(x, 0, 0));
            clock.Frame(0.1);
            GetParticleSystemUpdater()->BeginUpdate();
            GetParticleSystemUpdater()->EndUpdate();
            // The first frame only learns where the emitter stands.
            if (frame > 1)
            {
                EXPECT_EQ(system->GetParticleCount(), c.expected * size_t(frame - 1)) << "frame " << frame;
            }
        }
        system->Stop(kParticleStopAndClear);
    }
}

TEST(MotionModules, ClosedFormsLimitsAndInheritedVelocity)
{
    // A rebuilt particle 1 s into a life of 2 s: c * age, and c * age^2 / 2 for a force.
    LooseJob loose;
    ParticleStorage storage(nullptr);
    Fill(storage, 4, 2.0f, 50.0f);
    VelocityModule& velocity = loose.modules.velocity;
    velocity.x.Reset(kMinMaxCurveScalar, 3.0f);
    velocity.UpdateClosedForm(loose.job, storage);
    EXPECT_FLOAT_EQ(storage.position[0][0], 3.0f);
    EXPECT_FLOAT_EQ(storage.animatedVelocity[0][0], 3.0f);
    ForceModule& force = loose.modules.force;
    force.y.Reset(kMinMaxCurveScalar, 4.0f);
    force.UpdateClosedForm(loose.job, storage);
    EXPECT_FLOAT_EQ(storage.velocity[1][1], 4.0f);
    EXPECT_FLOAT_EQ(storage.position[1][1], 2.0f);

    // The x curve's mode says how y and z are read: constant modes take each axis' own
    // constants whatever its mode, curve modes each axis' own curves, and an axis holding no
    // curve under an x curve gives its own constant.
    float ry = 0.0f, unused = 0.0f;
    particlekernels::SeededRandom3(1u, 0xE0FBD834u, unused, ry, unused);
    struct AxisCase
    {
        const char* name;
        MinMaxCurveMode xMode, yMode;
        float expectedY, expectedZ;
    };
    for (const AxisCase& c : { AxisCase{ "x curve, y constant", kMinMaxCurveCurve, kMinMaxCurveScalar, 2.0f, 1.5f },
                               AxisCase{ "x constant, y curve", kMinMaxCurveScalar, kMinMaxCurveCurve, 2.0f, 3.0f },
                               AxisCase{ "x two constants, y curve", kMinMaxCurveTwoScalars, kMinMaxCurveCurve, 2.0f * ry, 3.0f },
                               AxisCase{ "both curves", kMinMaxCurveCurve, kMinMaxCurveCurve, 1.0f, 1.5f } })
    {
        SCOPED_TRACE(c.name);
        VelocityModule mixed;
        mixed.x.Reset(c.xMode, 1.0f);
        mixed.y.Reset(c.yMode, 2.0f); // the curve mode's default ramp: 2 * t, 1 at age 50
        mixed.y.SetMinScalar(0.0f);
        mixed.z.Reset(kMinMaxCurveTwoCurves, 3.0f); // both ramps: 1.5 at age 50
        Fill(storage, 4, 2.0f, 50.0f);
        mixed.Update(loose.job, storage, 0, 4, nullptr);
        EXPECT_FLOAT_EQ(storage.animatedVelocity[1][0], c.expectedY);
        EXPECT_FLOAT_EQ(storage.animatedVelocity[2][0], c.expectedZ);
        Fill(storage, 4, 2.0f, 50.0f);
        mixed.UpdateClosedForm(loose.job, storage);
        EXPECT_FLOAT_EQ(storage.animatedVelocity[1][0], c.expectedY);
        EXPECT_FLOAT_EQ(storage.animatedVelocity[2][0], c.expectedZ);
    }

    // The speed limit keeps a speed at or below it exactly and cuts one above it.
    ClampVelocityModule& clamp = loose.modules.clampVelocity;
    clamp.magnitude.Reset(kMinMaxCurveScalar, 5.0f);
    Fill(storage, 4);
    storage.velocity[0][0] = 3.0f;
    storage.velocity[2][0] = 0.3f;
    storage.animatedVelocity[1][0] = 1.0f;
    storage.velocity[2][1] = 10.0f;
    const float dt[4] = { 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f };
    // A "dampen" written past its range between transfers acts as 1.
    clamp.dampen = 1.5f;
    clamp.Update(loose.job, storage, 0, 4, dt);
    EXPECT_EQ(storage.velocity[0][0], 3.0f);
    EXPECT_EQ(storage.velocity[2][0], 0.3f);
    EXPECT_NEAR(storage.velocity[2][1], 5.0f, 1e-5f) << "the whole excess removed at once";

    // Inherited at birth in world space, once: mode 0, constant 0.5, emitter at (10, 0, 0).
    Systems scope;
    ParticleClock clock;
    for (const bool world : { true, false })
    {
        SCOPED_TRACE(world);
        ParticleSystem* system = scope.Make("inherits", true);
        system->GetSettings().moveWithTransform = world ? kParticleSimulationWorld : kParticleSimulationLocal;
        ParticleModuleSet& m = system->GetModules();
        m.initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
        m.inheritVelocity.enabled = true;
        m.inheritVelocity.m_Curve.Reset(kMinMaxCurveScalar, 0.5f);
        system->GetState().emitterVelocity = Vector3f(10.0f, 0.0f, 0.0f);
        ParticleUpdateJob job;
        job.Init(*system, system->GetSettings(), system->GetState());
        ParticleStorage& particles = system->GetStorage();
        ASSERT_EQ(EmitParticleBatch(job, particles, 0, 4, 0.0f, 0.0f, 0.0f), 4u);
        EXPECT_FLOAT_EQ(particles.velocity[0][0], world ? 5.0f : 0.0f);
        const float step[4] = { 0.1f, 0.1f, 0.1f, 0.1f };
        m.inheritVelocity.Update(job, particles, 0, 4, step);
        EXPECT_EQ(particles.animatedVelocity[0][0], 0.0f) << "nothing after the birth";
    }
}

TEST(RenderModules, ColourProductsGradientsRangesAndSizes)
{
    struct Product
    {
        uint8_t a, b, expected;
    };
    for (const Product& p : { Product{ 255, 255, 255 }, Product{ 128, 128, 64 }, Product{ 7, 7, 0 } })
        EXPECT_EQ(particlekernels::MultiplyBytes(p.a, p.b), p.expected) << int(p.a) << " x " << int(p.b);

    ParticleStorage storage(nullptr);
    Fill(storage, 4);
    ParticleRenderData render;
    storage.color[0] = Color32(200, 100, 50, 255);
    render.CopyFrom(storage, false);
    ColorModule color;
    color.gradient.Reset(kMinMaxGradientSingleColor);
    color.gradient.maxColor = ColorRGBA(0.5f, 0.5f, 0.5f, 1.0f);
    color.Update(storage, render);
    EXPECT_EQ(render.colors[0], Color32(100, 50, 25, 255));
    ParticleSnapshot single{};
    single.startLifetime = 1.0f;
    Color32 one(200, 100, 50, 255);
    color.UpdateSingle(single, one);
    EXPECT_EQ(one, Color32(100, 50, 25, 255));

    // A stepped gradient of keys at 0.25 (A) and 1.0 (B): A before 0.25, B at 0.25 and after.
    color.gradient.Reset(kMinMaxGradientSingleGradient);
    Gradient& stepped = color.gradient.GetOrCreateMaxGradient();
    stepped.SetMode(kGradientModeFixed);
    const GradientColorKey keys[2] = { { ColorRGBA(1.0f, 0.0f, 0.0f, 1.0f), 0.25f }, { ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), 1.0f } };
    stepped.SetColorKeys(keys, 2);
    const float ages[4] = { 10.0f, 25.0f, 100.0f, 60.0f };
    for (int k = 0; k < 4; ++k)
        storage.age[k] = ages[k];
    storage.color[0] = Color32(255, 255, 255, 255);
    render.CopyFrom(storage, false);
    color.Update(storage, render);
    EXPECT_EQ(render.colors[0], Color32(255, 0, 0, 255));
    EXPECT_EQ(render.colors[1], Color32(0, 0, 255, 255));
    EXPECT_EQ(render.colors[2], Color32(0, 0, 255, 255));

    // A blended form from black to white: t 0.5 gives 127, 0.25 gives 63.
    Gradient& blended = color.gradient.GetOrCreateMaxGradient();
    blended.SetMode(kGradientModeBlend);
    const GradientColorKey ramp[2] = { { ColorRGBA(0.0f, 0.0f, 0.0f, 1.0f), 0.0f }, { ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f), 1.0f } };
    blended.SetColorKeys(ramp, 2);
    storage.age[0] = 50.0f;
    storage.age[1] = 25.0f;
    render.CopyFrom(storage, false);
    color.Update(storage, render);
    EXPECT_EQ(render.colors[0].r, 127);
    EXPECT_EQ(render.colors[1].r, 63);

    // By-speed ranges keep y - x at least 0.001 (colour and size lower x, rotation raises y).
    ColorBySpeedModule colorBySpeed;
    colorBySpeed.range = Vector2f(5.0f, 5.0f);
    colorBySpeed.Validate();
    EXPECT_FLOAT_EQ(colorBySpeed.range.x, 4.999f);
    SizeBySpeedModule sizeBySpeed;
    sizeBySpeed.range = Vector2f(2.0f, 2.0f);
    sizeBySpeed.Validate();
    EXPECT_FLOAT_EQ(sizeBySpeed.range.x, 1.999f);
    RotationBySpeedModule rotationBySpeed;
    rotationBySpeed.range = Vector2f(3.0f, 3.0f);
    rotationBySpeed.Validate();
    EXPECT_FLOAT_EQ(rotationBySpeed.range.y, 3.001f);

    // A negative size-by-speed value leaves the size 0, never mirrored.
    sizeBySpeed.curve.Reset(kMinMaxCurveScalar, -2.0f);
    render.CopyFrom(storage, false);
    sizeBySpeed.Update(storage, render);
    EXPECT_EQ(render.sizes[0][0], 0.0f);
    // The multiplier is what is kept at 0 or above: a stored negative size stays negative.
    sizeBySpeed.curve.Reset(kMinMaxCurveScalar, 2.0f);
    SizeModule size;
    size.enabled = true;
    size.curve.Reset(kMinMaxCurveScalar, 3.0f);
    storage.size[0][0] = -0.5f;
    render.CopyFrom(storage, false);
    sizeBySpeed.Update(storage, render);
    size.Update(storage, render);
    EXPECT_EQ(render.sizes[0][0], -3.0f);
    float sizes[3] = { -0.5f, 0.0f, 0.0f };
    sizeBySpeed.UpdateSingle(ParticleSnapshot{}, false, sizes);
    EXPECT_EQ(sizes[0], -1.0f);
}

// The batch path takes each speed from the refined reciprocal square root of its squared length:
// within a few units in the last place of the exact speed, as the single-particle path has it;
// zero and vanishing speeds map to time 0, never to a number that is not one.
TEST(SizeBySpeedModule, BatchSpeedsFollowTheExactLengthAndZeroStaysZero)
{
    struct Case
    {
        Vector3f velocity;
        float size; // the ramp over the range (0, 10) at the speed
    };
    const Case cases[] = {
        { Vector3f(0, 0, 0), 0.0f },       { Vector3f(3, 4, 0), 0.5f },     { Vector3f(1e-20f, 0, 0), 0.0f }, { Vector3f(0, 7.5f, 0), 0.75f },
        { Vector3f(0.1f, 0.2f, 0.3f), std::sqrt(0.14f) / 10.0f },          { Vector3f(-6, 0, 8), 1.0f },    { Vector3f(20, 0, 0), 1.0f },
        { Vector3f(1e-3f, 0, 0), 1e-4f },
    };
    const size_t count = sizeof cases / sizeof cases[0];
    ParticleStorage storage(nullptr);
    Fill(storage, count);
    for (size_t i = 0; i < count; ++i)
        for (int a = 0; a < 3; ++a)
        {
            storage.velocity[a][i] = cases[i].velocity[a];
            storage.animatedVelocity[a][i] = 0.0f;
        }
    SizeBySpeedModule module;
    module.enabled = true;
    module.range = Vector2f(0.0f, 10.0f);
    ParticleRenderData render;
    render.CopyFrom(storage, false);
    module.Update(storage, render);
    for (size_t i = 0; i < count; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_NEAR(render.sizes[0][i], cases[i].size, 4e-7f * std::max(cases[i].size, 1e-3f));
        ParticleSnapshot particle{};
        particle.velocity = cases[i].velocity;
        particle.randomSeed = storage.randomSeed[i];
        float single[3] = { 1.0f, 1.0f, 1.0f };
        module.UpdateSingle(particle, false, single);
        EXPECT_NEAR(render.sizes[0][i], single[0], 4e-7f * std::max(single[0], 1e-3f));
    }
}

TEST(SizeBySpeedModule, ResetRestoresDefaultsButKeepsEnabled)
{
    // The force module's Reset keeps its enabled flag too.
    ForceModule force;
    EXPECT_FALSE(force.enabled);
    force.enabled = true;
    force.randomizePerFrame = true;
    force.x.Reset(kMinMaxCurveScalar, 5.0f);
    force.Reset();
    EXPECT_TRUE(force.enabled);
    EXPECT_FALSE(force.randomizePerFrame);
    EXPECT_EQ(force.x.GetScalar(), 0.0f);

    SizeBySpeedModule module;
    EXPECT_FALSE(module.enabled);
    module.enabled = true;
    module.range = Vector2f(3.0f, 7.0f);
    module.separateAxes = true;
    module.curve.Reset(kMinMaxCurveScalar, 4.0f);
    module.Reset();
    EXPECT_TRUE(module.enabled);
    EXPECT_EQ(module.range.x, 0.0f);
    EXPECT_EQ(module.range.y, 1.0f);
    EXPECT_FALSE(module.separateAxes);
    EXPECT_EQ(module.curve.GetMode(), kMinMaxCurveCurve);
    EXPECT_EQ(module.curve.GetScalar(), 1.0f);
}

TEST(RotationAndSheetModules, DefaultTurnAndSheetLimits)
{
    for (const float direction : { 0.0f, 1.0f })
    {
        SCOPED_TRACE(direction);
        LooseJob loose;
        loose.modules.initial.randomizeRotationDirection = direction;
        ParticleStorage storage(nullptr);
        Fill(storage, 4);
        storage.SetAngularVelocity(true);
        const float dt[4] = { 0.1f, 0.1f, 0.1f, 0.1f };
        loose.modules.rotation.Update(loose.job, storage, 0, 4, dt);
        for (int k = 0; k < 4; ++k)
            EXPECT_FLOAT_EQ(storage.angularVelocity[2][k], direction == 0.0f ? 0.7853982f : -0.7853982f);
    }
    UVModule sheet;
    sheet.cycles = 2.7f;
    sheet.tilesY = 4;
    sheet.rowIndex = 7;
    sheet.Validate();
    EXPECT_EQ(sheet.cycles, 2.0f);
    EXPECT_EQ(sheet.rowIndex, 3);
}

// The estimated box of a local system lies in its own space: a velocity or force given in world
// space is taken back into that space before it widens the box.
TEST(MotionModules, WorldSpaceVelocityAndForceWidenTheLocalBoxAlongTheirLocalAxes)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("turned", true);
    // A quarter turn about z: local x points along world y, so world x is local -y.
    system->GetTransformPtr()->SetRotation(Quaternionf(0.0f, 0.0f, 0.70710678f, 0.70710678f));
    system->GetSettings().moveWithTransform = kParticleSimulationLocal;
    ParticleModuleSet& m = system->GetModules();
    m.initial.startSpeed.Reset(kMinMaxCurveScalar, 0.0f);
    ParticleSystemRuntimeState& state = system->GetState();
    struct Case
    {
        const char* name;
        bool force;
        float reach; // along world x over the start lifetime of 5 s
    };
    const Case cases[] = {
        { "velocity 2 along world x", false, 2.0f * 5.0f },
        { "force 2 along world x", true, 2.0f * 5.0f * 5.0f * 0.5f },
    };
    const float margin = 0.71f; // start size 1
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m.velocity.Reset();
        m.force.Reset();
        m.velocity.enabled = !c.force;
        m.force.enabled = c.force;
        m.velocity.inWorldSpace = m.force.inWorldSpace = true;
        (c.force ? m.force.x : m.velocity.x).Reset(kMinMaxCurveScalar, 2.0f);
        system->PrepareUpdateMainThread();
        // The estimate from the settings alone, as for a system simulated lazily.
        state.needsFullSimulation = false;
        state.supportsProcedural = true;
        ComputeBounds(*system, system->GetStorage(), state, GetRendererSettings(*system));
        EXPECT_NEAR(state.boundsMin.y, -c.reach - margin, 1e-3f);
        EXPECT_NEAR(state.boundsMax.y, margin, 1e-3f);
        EXPECT_NEAR(state.boundsMax.x, margin, 1e-3f);
        const AABB world = system->GetWorldBounds();
        EXPECT_NEAR(world.m_Center.x + world.m_Extent.x, c.reach + margin, 1e-3f) << "the world box reaches along world x";
    }
}

// A rebuilt particle turns through the angle of its whole age; both rotation modules add to one
// step's angular velocity; the sheet position follows the start frame, the cycles and the row.
TEST(RotationAndSheetModules, ClosedFormTurnSummedSpinAndSheetPositions)
{
    LooseJob loose;
    ParticleStorage storage(nullptr);
    struct TurnCase
    {
        const char* name;
        MinMaxCurveMode mode;
        float value;
        float expected; // a particle 0.5 s into a life of 2 s
    };
    for (const TurnCase& c : { TurnCase{ "constant", kMinMaxCurveScalar, 0.7853982f, 0.5f * 0.7853982f },
                               TurnCase{ "the ramp t", kMinMaxCurveCurve, 1.0f, 2.0f * 0.25f * 0.25f * 0.5f } })
    {
        SCOPED_TRACE(c.name);
        Fill(storage, 4, 2.0f, 25.0f);
        storage.rotation[2][0] = 1.0f;
        RotationModule& rotation = loose.modules.rotation;
        rotation.curve.Reset(c.mode, c.value);
        rotation.UpdateClosedForm(loose.job, storage);
        EXPECT_NEAR(storage.rotation[2][0], 1.0f + c.expected, 1e-5f);
    }

    Fill(storage, 4);
    storage.SetAngularVelocity(true);
    for (int k = 0; k < 4; ++k)
        storage.angularVelocity[2][k] = 0.0f;
    loose.modules.rotation.curve.Reset(kMinMaxCurveScalar, 1.0f);
    loose.modules.rotationBySpeed.curve.Reset(kMinMaxCurveScalar, 2.0f);
    const float dt[4] = { 0.1f, 0.1f, 0.1f, 0.1f };
    loose.modules.rotation.Update(loose.job, storage, 0, 4, dt);
    loose.modules.rotationBySpeed.Update(loose.job, storage, 0, 4, dt);
    EXPECT_FLOAT_EQ(storage.angularVelocity[2][0], 3.0f);

    struct SheetCase
    {
        const char* name;
        float cycles;
        int32_t tilesY, rowIndex, animationType;
        float startFrame, frameOverTime; // constants; a negative frame over time keeps the default ramp
        float age, expected;
    };
    const SheetCase sheets[] = {
        { "defaults at 0", 1.0f, 1, 0, 0, 0.0f, -1.0f, 0.0f, 0.0f },
        { "defaults at 50", 1.0f, 1, 0, 0, 0.0f, -1.0f, 50.0f, 0.49995f },
        { "two cycles at 50", 2.0f, 1, 0, 0, 0.0f, -1.0f, 50.0f, 0.9999f },
        { "two cycles at 75", 2.0f, 1, 0, 0, 0.0f, -1.0f, 75.0f, 0.49985f },
        { "constants", 1.0f, 1, 0, 0, 0.25f, 0.5f, 30.0f, 0.75f },
        { "row 2 of 4 at 50", 1.0f, 4, 2, 1, 0.0f, -1.0f, 50.0f, 0.5f + 0.49995f * 0.25f },
    };
    for (const SheetCase& c : sheets)
    {
        SCOPED_TRACE(c.name);
        UVModule sheet;
        sheet.cycles = c.cycles;
        sheet.tilesY = c.tilesY;
        sheet.rowIndex = c.rowIndex;
        sheet.animationType = c.animationType;
        sheet.randomRow = false;
        sheet.startFrame.Reset(kMinMaxCurveScalar, c.startFrame);
        if (c.frameOverTime >= 0.0f)
            sheet.frameOverTime.Reset(kMinMaxCurveScalar, c.frameOverTime);
        Fill(storage, 4, 2.0f, c.age);
        float positions[4] = {};
        sheet.Update(storage, positions);
        EXPECT_NEAR(positions[0], c.expected, 1e-5f);
    }
}

// Animation writes the three main settings while the system's update job runs: they are stored
// at once, while a module setting first completes the job.
TEST(InitialModule, AnimatedMainSettingsAreStoredWithoutWaitingForTheUpdateJob)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("animated", true);
    const ParticleSystemPropertyBinding binding;
    struct Case
    {
        const char* name;
        float value;
        bool completesJob;
    };
    const Case cases[] = {
        { "looping", 0.0f, false },
        { "simulationSpeed", 2.5f, false },
        { "startDelay", 1.5f, false },
        { "InitialModule.startSpeed.scalar", 3.0f, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        clock.Frame(0.1);
        GetParticleSystemUpdater()->BeginUpdate();
        ASSERT_TRUE(system->IsUpdateJobScheduled());
        GenericBinding generic;
        ASSERT_TRUE(binding.GenerateBinding(core::string(c.name), false, generic));
        BoundCurve bound;
        ASSERT_NE(binding.BindValue(*system, generic, bound), nullptr);
        binding.SetFloatValue(bound, c.value);
        EXPECT_EQ(system->IsUpdateJobScheduled(), !c.completesJob);
        EXPECT_EQ(binding.GetFloatValue(bound), c.value);
        GetParticleSystemUpdater()->SyncAllParticleSystems();
        GetParticleSystemUpdater()->EndUpdate();
    }
    EXPECT_FALSE(system->GetSettings().looping);
    EXPECT_EQ(system->GetSettings().simulationSpeed, 2.5f);
    EXPECT_EQ(system->GetSettings().startDelay.GetScalar(), 1.5f);
    EXPECT_FALSE(system->GetSettings().startDelay.IsFastFormBuilt()) << "a constant has no fast form";
}
