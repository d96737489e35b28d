// One system's update step: sub-steps, the start delay, emission into the storage and its
// spreading across the step, killing, and the bounds.
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"

#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);

using namespace particletest;

namespace particleupdate_tests
{
// One update of the system now, as its job would run it.
int Update(ParticleSystem& system, float dt, uint32_t flags = 0)
{
    // The job is built afresh for each call from the system's present settings and state, so a
    // test may change either between two updates. The ray count is passed as 0, so no test here
    // depends on collision rays, and the result is the number of sub-steps taken.
    ParticleUpdateJob job;
    job.Init(system, system.GetSettings(), system.GetState());
    return UpdateParticleSystemStep(job, flags, 0, dt);
}
} // namespace particleupdate_tests

using namespace particleupdate_tests;

TEST(ParticleStep, AFrameIsSplitIntoEqualStepsNoLongerThanTheMaximum)
{
    struct Case
    {
        const char* name;
        float frame, maximum;
        uint32_t flags;
        // The expected length of one sub-step; `steps` is how many of them the update must report.
        float step;
        int steps;
    };
    // 0.1 s over a maximum of 0.03 is 3.33, rounded up to 4 equal steps of 0.025 s. A maximum of 0
    // switches the splitting off. Under the fixed-step flag the frame is not divided evenly: a
    // step of 0.02 s is taken as often as it fits, 5 times here.
    const Case cases[] = {
        { "0.1 s with a maximum of 0.03", 0.1f, 0.03f, 0, 0.025f, 4 },
        { "a frame below the maximum", 0.02f, 0.03f, 0, 0.02f, 1 },
        { "no maximum", 0.1f, 0.0f, 0, 0.1f, 1 },
        { "fixed steps", 0.1f, 0.03f, kParticleUpdateFixedStep, 0.02f, 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ParticleClock clock(c.maximum);
        Systems scope;
        ParticleSystem* system = scope.Make("steps", true);
        // The helper knows only the frame and the maximum and would give 0.025 for the fixed case
        // as well, so that case is left out here.
        if (c.flags == 0)
        {
            EXPECT_FLOAT_EQ(ParticleSubStepLength(c.frame, c.maximum), c.step);
        }
        AddParticles(system->GetStorage(), 3, Vector3f(0, 0, 0), Vector3f(2, 0, 0), 1.0f);
        // Fixed steps leave what is not a whole step for the next update.
        EXPECT_EQ(Update(*system, c.frame, c.flags), c.steps);
        // Every case but the second covers 0.1 s in all: at 2 units/s that is 0.2 units, and age,
        // a percentage of the 1 s lifetime, reaches 10. The sums hold however the frame was split,
        // which is what splitting must not change.
        EXPECT_NEAR(system->GetStorage().position[0][0], 2.0f * c.step * float(c.steps), 1e-5f);
        EXPECT_NEAR(system->GetStorage().age[2], 100.0f * c.step * float(c.steps), 1e-3f);
        EXPECT_NEAR(system->GetState().playbackTime, c.step * float(c.steps), 1e-5f);
    }
}

TEST(ParticleStep, TheStartDelayHoldsTheCycleBack)
{
    ParticleClock clock(1.0f);
    Systems scope;
    ParticleSystem* system = scope.Make("delayed");
    // The delay has to be set before Play, which copies it into startDelayLeft; the check below
    // reads it there before any update has run.
    system->GetSettings().startDelay.Reset(kMinMaxCurveScalar, 1.0f);
    system->Play(true);
    EXPECT_FLOAT_EQ(system->GetState().startDelayLeft, 1.0f);
    // The four updates cover 1.2 s, so the delay of 1 s runs out inside the fourth. The 0.2 s left
    // over is not given to the cycle: playback time is still 0 after it, and the fifth update is
    // the first to move it.
    for (int step = 1; step <= 4; ++step)
    {
        Update(*system, 0.3f);
        EXPECT_EQ(system->GetState().playbackTime, 0.0f) << "step " << step;
    }
    EXPECT_EQ(system->GetState().startDelayLeft, 0.0f);
    Update(*system, 0.3f);
    EXPECT_NEAR(system->GetState().playbackTime, 0.3f, 1e-6f);
}

TEST(ParticleStep, ANonLoopingCycleStopsEmittingAtItsEndAndItsParticlesLiveOn)
{
    ParticleClock clock(1.0f);
    Systems scope;
    ParticleSystem* system = scope.Make("once", true);
    system->SetLooping(false);
    system->SetLengthInSec(1.0f);
    // A lifetime of 10 s puts both particles at 12 percent after the two updates, so neither can
    // die of age during the test.
    AddParticles(system->GetStorage(), 2, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 10.0f);
    Update(*system, 0.6f);
    EXPECT_FALSE(system->GetState().stopEmitting);
    // This brings the total to 1.2 s in a cycle of 1 s. Without looping the playback time is held
    // at the length instead of wrapping round to 0.2.
    Update(*system, 0.6f);
    EXPECT_TRUE(system->GetState().stopEmitting);
    EXPECT_FLOAT_EQ(system->GetState().playbackTime, 1.0f);
    EXPECT_EQ(system->GetParticleCount(), 2u);
    // The end of emission alone does not stop a system. The updater's EndUpdate does that, once
    // emission has stopped and no particle is left.
    EXPECT_EQ(system->GetState().playState, kParticlePlaying);
}

TEST(ParticleStep, EmissionStopsAtTheBudgetAndSpreadsOnlyRateDrivenParticles)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("emitter", true);
    ParticleStorage& storage = system->GetStorage();
    ParticleUpdateJob job;
    job.Init(*system, system->GetSettings(), system->GetState());

    // 10 into 5 with room for 12: 7 join, contiguous after the first 5.
    system->GetModules().initial.maxNumParticles = 12;
    AddParticles(storage, 5, Vector3f(9, 9, 9), Vector3f(0, 0, 0), 1.0f);
    EXPECT_EQ(EmitParticleBatch(job, storage, 10, 10, 0.0f, 0.1f, 0.0f), 7u);
    EXPECT_EQ(storage.GetCount(), 12u);
    EXPECT_EQ(storage.position[0][4], 9.0f);
    EXPECT_EQ(storage.position[0][5], 0.0f) << "the new particles fill the block gap";
    // With the storage full at 12, a further birth is refused and reported as 0 rather than
    // replacing a living particle.
    EXPECT_EQ(EmitParticleBatch(job, storage, 1, 1, 0.0f, 0.1f, 0.0f), 0u);

    // The emitter moved at 1 unit/s along x during the 0.1 s step: a particle born at the
    // fraction u of the step sits u * 0.1 behind the emitter's end position.
    struct Case
    {
        const char* name;
        // How many of the batch's 20 births come from the emission rate; the rest are burst
        // births, which share one birth time.
        uint64_t rateCount;
    };
    for (const Case& c : { Case{ "a burst of 20", 0 }, Case{ "20 from the rate", 20 } })
    {
        SCOPED_TRACE(c.name);
        storage.Clear();
        // Raised well above 20 so that the budget checked above plays no part in the spreading.
        system->GetModules().initial.maxNumParticles = 1000;
        ParticleSystemRuntimeState& state = system->GetState();
        state.emitterVelocity = Vector3f(1, 0, 0);
        // The interval is a fraction of the step: 1/20 of 0.1 s places the births 0.005 s apart,
        // and exactly 20 of them fill the step. With the accumulator at 0 the first one is born at
        // the step's end.
        state.emission.interval = 1.0f / 20.0f;
        state.emission.accumulator = 0.0f;
        EXPECT_EQ(EmitParticleBatch(job, storage, c.rateCount, 20, 0.5f, 0.1f, 0.0f), 20u);
        // A set drops equal positions, so its size is the number of different birth places: 1 for
        // the burst, 20 for the rate.
        std::set<float> positions;
        for (size_t i = 0; i < storage.GetCount(); ++i)
            positions.insert(storage.position[0][i]);
        if (c.rateCount == 0)
        {
            ASSERT_EQ(positions.size(), 1u) << "one birth time";
            EXPECT_EQ(*positions.begin(), 0.0f);
        }
        else
        {
            ASSERT_EQ(positions.size(), 20u) << "spread over the step";
            // Particle k was born k/20 of the step earlier, so particle 10 lies 0.05 units behind
            // the emitter. The storage keeps the births in that order, the youngest first.
            for (size_t k = 0; k < 20; ++k)
                EXPECT_NEAR(storage.position[0][k], -0.1f * float(k) / 20.0f, 1e-6f);
        }
    }
}

TEST(ParticleStep, KillingMovesTheLastParticleIntoEachDeadOnesPlace)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("dying", true);
    ParticleStorage& storage = system->GetStorage();
    // The seeds serve as names: these particles carry 0 to 7 in the order they were added, so a
    // particle can be recognised after it has been moved to another slot.
    AddParticles(storage, 8, Vector3f(0, 0, 0), Vector3f(0, 0, 0), 1.0f);
    for (size_t dead : { 1u, 2u, 5u })
        storage.age[dead] = 100.5f;
    storage.age[7] = 100.0f; // at 100 exactly a particle is still alive
    ParticleUpdateJob job;
    job.Init(*system, system->GetSettings(), system->GetState());
    KillDeadParticles(job, storage, 0);
    ASSERT_EQ(storage.GetCount(), 5u);
    // A multiset, so that a particle copied twice by a move would show up, while the order in
    // which the survivors are left does not matter.
    std::multiset<uint32_t> seeds(storage.randomSeed.begin(), storage.randomSeed.begin() + 5);
    EXPECT_EQ(seeds, (std::multiset<uint32_t>{ 0, 3, 4, 6, 7 }));
    for (size_t i = 0; i < 5; ++i)
        EXPECT_LE(storage.age[i], 100.0f);
    EXPECT_EQ(storage.randomSeed[1], 6u) << "the last particle took the dead one's place";

    // Integration ages them by their lifetime and moves them by their velocities.
    storage.Clear();
    AddParticles(storage, 6, Vector3f(0, 0, 0), Vector3f(0, 3, 0), 0.5f);
    // The velocity stage rewrites the animated velocity: the velocity module gives it.
    VelocityModule& velocity = system->GetModules().velocity;
    velocity.enabled = true;
    velocity.y.Reset(kMinMaxCurveScalar, 1.0f);
    storage.age[5] = 95.0f;
    // In 0.1 s the particles move at 3 from their own velocity plus 1 from the module, so 0.4
    // units. With a lifetime of 0.5 s they age by 20 percent, which takes the one at 95 to 115,
    // beyond the limit of 100.
    SimulateParticles(job, storage, 0, 0.1f);
    EXPECT_EQ(storage.GetCount(), 5u) << "the one at 95 percent lived past its end";
    EXPECT_NEAR(storage.position[1][0], 0.4f, 1e-6f);
    EXPECT_NEAR(storage.age[1], 20.0f, 1e-4f);
}

// A batch rebuild: each particle's time since emission comes from its place in its own batch
// (the rate-driven ones spaced from the batch's accumulator, the burst ones at the batch's age).
TEST(ParticleStep, RebuiltParticlesAreAgedByTheirPlaceInTheirBatch)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("rebuilt", true);
    ParticleSystemRuntimeState& state = system->GetState();
    // Three births, two of them from the rate. The rate-driven ones start at the batch's age plus
    // the accumulator's share of its step, 1.0 + 0.5 * 0.1 = 1.05 s, and the next comes one step
    // later at 1.15 s. The third is a burst birth and takes the age itself, 1.0 s.
    state.deferredEmissions.push_back(DeferredEmissionBatch{ 1.0f, 1.0f, 0.5f, 0.1f, 3, 2 });
    // Both births are rate-driven, with an empty accumulator and a step of 0.2 s, so they are 0.5
    // s and 0.7 s old.
    state.deferredEmissions.push_back(DeferredEmissionBatch{ 2.0f, 0.5f, 0.0f, 0.2f, 2, 2 });
    ParticleStorage& storage = system->GetStorage();
    // The velocity is only a unit direction here; the rebuild must turn it into the start speed of
    // 5 along the same axis.
    AddParticles(storage, 5, Vector3f(0, 0, 0), Vector3f(0, 0, 1), 10.0f);
    ParticleUpdateJob job;
    job.Init(*system, system->GetSettings(), state);
    // Each entry is the index just past its batch's last particle: slots 0 to 2 belong to the
    // first batch, 3 and 4 to the second.
    const size_t ends[2] = { 3, 5 };
    MoveDeferredParticles(job, storage, ends);
    const float times[5] = { 1.05f, 1.15f, 1.0f, 0.5f, 0.7f }; // start speed 5 along z
    for (size_t i = 0; i < 5; ++i)
    {
        EXPECT_NEAR(storage.position[2][i], 5.0f * times[i], 1e-5f) << "particle " << i;
        EXPECT_FLOAT_EQ(storage.velocity[2][i], 5.0f);
    }
}

TEST(ParticleStep, BoundsCoverTheParticlesOrCollapseToTheEmitterWidenedByTheSize)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("bounds", true);
    system->GetTransformPtr()->SetPosition(Vector3f(2, 0, 0));
    ParticleSystemRuntimeState& state = system->GetState();
    ParticleStorage& storage = system->GetStorage();
    // With full simulation the box has to come from the particles in the storage, not from the
    // range they could reach.
    state.needsFullSimulation = true;
    struct Case
    {
        const char* name;
        int32_t space;
        bool particles;
        Vector3f min, max;
    };
    const float m = 0.71f; // start size 1
    // Without particles the box shrinks to the emitter's point: x = 2 in world space, the origin
    // in the system's own space. With particles at x = -1 and x = 3 it spans both, and the
    // emitter's position does not enter.
    const Case cases[] = {
        { "world space without particles", kParticleSimulationWorld, false, Vector3f(2 - m, -m, -m), Vector3f(2 + m, m, m) },
        { "local space without particles", kParticleSimulationLocal, false, Vector3f(-m, -m, -m), Vector3f(m, m, m) },
        { "local space with particles", kParticleSimulationLocal, true, Vector3f(-1 - m, -m, -m), Vector3f(3 + m, m, m) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        system->GetSettings().moveWithTransform = c.space;
        storage.Clear();
        if (c.particles)
        {
            AddParticles(storage, 2, Vector3f(-1, 0, 0), Vector3f(0, 0, 0), 1.0f);
            AddParticles(storage, 1, Vector3f(3, 0, 0), Vector3f(0, 0, 0), 1.0f);
        }
        // The emitter's position and matrices in the state are refreshed here. ComputeBounds works
        // from that state, so this has to follow the change of space.
        system->PrepareUpdateMainThread();
        ComputeBounds(*system, storage, state, GetRendererSettings(*system));
        for (int axis = 0; axis < 3; ++axis)
        {
            EXPECT_NEAR(state.boundsMin[axis], c.min[axis], 1e-5f);
            EXPECT_NEAR(state.boundsMax[axis], c.max[axis], 1e-5f);
        }
    }
    // A procedural system's box is where particles can go: start speed 5 for 5 s along z.
    state.needsFullSimulation = false;
    state.supportsProcedural = true;
    // The three particles of the last case are still stored but do not count now. At 5 units/s for
    // 5 s a particle gets 25 units along z, and since none goes backwards the lower side is only
    // widened by the size.
    ComputeBounds(*system, storage, state, GetRendererSettings(*system));
    EXPECT_NEAR(state.boundsMin.z, -m, 1e-5f);
    EXPECT_NEAR(state.boundsMax.z, 25.0f + m, 1e-4f);
    // The renderer's pivot widens every side.
    system->GetRenderer()->m_Pivot = Vector3f(0, -2, 0);
    // The pivot points along y, yet its length of 2 is also added along x.
    ComputeBounds(*system, storage, state, GetRendererSettings(*system));
    EXPECT_NEAR(state.boundsMax.x, m + 2.0f, 1e-5f);
}

TEST(ParticleStep, RebuiltParticlesTakeTheirAxisOfRotationFromTheShape)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("rebuilt axes", true);
    system->GetModules().shape.enabled = true; // the default cone
    ParticleSystemRuntimeState& state = system->GetState();
    state.deferredEmissions.push_back(DeferredEmissionBatch{ 1.0f, 0.5f, 0.0f, 0.1f, 4, 4 });
    ParticleStorage& storage = system->GetStorage();
    storage.SetAxisOfRotation(true);
    ParticleUpdateJob job;
    job.Init(*system, system->GetSettings(), state);
    // Unlike MoveDeferredParticles, which places particles that are already stored, this call adds
    // the batch's births itself, so the storage starts out empty.
    DeferredEmission(job, storage);
    ASSERT_EQ(storage.GetCount(), 4u);
    // The cone's tilted directions give each particle a unit axis across its direction.
    for (size_t i = 0; i < storage.GetCount(); ++i)
    {
        // An axis at right angles to both z and the particle's direction lies in the xy plane, so
        // z must be 0 and x and y alone must make up the unit length.
        const float x = storage.axisOfRotation[0][i], y = storage.axisOfRotation[1][i];
        EXPECT_FLOAT_EQ(storage.axisOfRotation[2][i], 0.0f) << "particle " << i;
        EXPECT_NEAR(x * x + y * y, 1.0f, 1e-5f) << "particle " << i;
    }
}

TEST(ParticleStep, SubEmitterBirthsKeepAnInheritedAxisOfRotation)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* parent = scope.Make("parent", true);
    ParticleSystem* child = scope.Make("child", true);
    child->GetModules().shape.enabled = true; // the default cone
    child->GetStorage().SetAxisOfRotation(true);
    ParticleUpdateJob job;
    // The job is the parent's although the births go into the child's storage, just as when a
    // parent's update feeds its sub-emitter.
    job.Init(*parent, parent->GetSettings(), parent->GetState());
    struct Case
    {
        Vector3f inherited;
        bool fromShape;
    };
    // An inherited axis other than zero is kept as it is, even with its length of 2. A zero axis
    // means that there is nothing to inherit, so the child's shape supplies a unit axis instead.
    for (const Case& c : { Case{ Vector3f(0.0f, 0.0f, 2.0f), false }, Case{ Vector3f(0.0f, 0.0f, 0.0f), true } })
    {
        SCOPED_TRACE(c.fromShape);
        ParticleStorage& storage = child->GetStorage();
        // The child is shared by both cases; emptying its storage puts the four births into slots
        // 0 to 3 each time.
        storage.Resize(0);
        SubEmitterEmitParams params = {};
        params.emission = &child->GetState().emission;
        params.color = Color32(255, 255, 255, 255);
        params.size = Vector3f(1.0f, 1.0f, 1.0f);
        params.axisOfRotation = c.inherited;
        params.count = params.rateCount = 4;
        params.child = child;
        EmitWithParams(job, *child, params);
        ASSERT_EQ(storage.GetCount(), 4u);
        for (size_t i = 0; i < 4; ++i)
        {
            const Vector3f axis(storage.axisOfRotation[0][i], storage.axisOfRotation[1][i], storage.axisOfRotation[2][i]);
            if (c.fromShape)
            {
                EXPECT_FLOAT_EQ(axis.z, 0.0f) << "particle " << i;
                EXPECT_NEAR(SqrMagnitude(axis), 1.0f, 1e-5f) << "particle " << i;
            }
            else
                EXPECT_EQ(axis, c.inherited) << "particle " << i;
        }
    }
}

// A batch rebuild hands the shape each batch as its own batch of births: an even spread round a
// disc's rim starts again at the rim's first point for every batch.
TEST(ParticleStep, RebuiltBatchesAreEachSpreadEvenlyByTheShape)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("rebuilt rims", true);
    ShapeModule& shape = system->GetModules().shape;
    shape.enabled = true;
    shape.type = ShapeModule::kDiscRim;
    shape.arc.mode = ShapeModule::kModeEven;
    shape.arc.value = 360.0f;
    ParticleSystemRuntimeState& state = system->GetState();
    // The two batches have different ages, so their particles have travelled different distances
    // from the rim. Only their angles can be compared.
    state.deferredEmissions.push_back(DeferredEmissionBatch{ 1.0f, 0.5f, 0.0f, 0.1f, 4, 0 });
    state.deferredEmissions.push_back(DeferredEmissionBatch{ 1.0f, 0.25f, 0.0f, 0.1f, 4, 0 });
    ParticleStorage& storage = system->GetStorage();
    ParticleUpdateJob job;
    job.Init(*system, system->GetSettings(), state);
    DeferredEmission(job, storage);
    ASSERT_EQ(storage.GetCount(), 8u);
    const float quarter = 1.5707964f;
    for (size_t i = 0; i < 8; ++i)
    {
        const float x = storage.position[0][i], y = storage.position[1][i];
        const float length = std::sqrt(x * x + y * y);
        // This also keeps the divisions below away from a length near zero.
        ASSERT_GT(length, 0.5f) << "particle " << i;
        // Particle 5 is the second of its batch and is expected at 90 degrees, like particle 1.
        // Had the shape seen all eight as one batch, they would lie 45 degrees apart.
        const float expected = float(i % 4) * quarter;
        EXPECT_NEAR(x / length, std::cos(expected), 1e-4f) << "particle " << i;
        EXPECT_NEAR(y / length, std::sin(expected), 1e-4f) << "particle " << i;
    }
}

// The birth velocities are kept only while the inherit velocity module reads them over the life:
// enabled, at birth, with a curve multiplier; they go again when the setting changes.
TEST(ParticleStep, BirthVelocitiesAreKeptOnlyForACurveMultiplierAtBirth)
{
    ParticleClock clock;
    Systems scope;
    ParticleSystem* system = scope.Make("inherits", true);
    InheritVelocityModule& inherit = system->GetModules().inheritVelocity;
    struct Case
    {
        const char* name;
        bool enabled;
        int32_t mode;
        MinMaxCurveMode multiplier;
        bool kept;
    };
    const Case cases[] = {
        { "a curve at birth", true, 0, kMinMaxCurveCurve, true },
        { "a constant at birth", true, 0, kMinMaxCurveScalar, false },
        { "two curves at birth", true, 0, kMinMaxCurveTwoCurves, true },
        { "two constants at birth", true, 0, kMinMaxCurveTwoScalars, false },
        { "a curve all along", true, 1, kMinMaxCurveCurve, false },
        { "a curve at birth, disabled", false, 0, kMinMaxCurveCurve, false },
    };
    // One system goes through all the cases, so a case that expects false after one that expected
    // true also shows that the array is dropped again.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        inherit.enabled = c.enabled;
        inherit.m_Mode = c.mode;
        inherit.m_Curve.Reset(c.multiplier, 0.5f);
        // The setting takes effect here: this call asks the module whether it needs the birth
        // velocities and switches the storage's array on or off to match.
        system->PrepareUpdateMainThread();
        EXPECT_EQ(system->GetStorage().HasEmitterVelocity(), c.kept);
    }
}
