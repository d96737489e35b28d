// The frame update on worker threads (run under ThreadSanitizer): many systems, a third of
// them in sub-emitter chains fed by their parents' dying particles, give the same particles
// with four workers as with one.
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"

#include "Runtime/ParticleSystem/Testing/ParticleTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterRendererClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterParticleSystemClasses);

using namespace particletest;

namespace particlejobs_tests
{
// What a run leaves of one system: its particles' seeds, positions and ages.
struct Snapshot
{
    std::vector<uint32_t> seeds;
    std::vector<float> values;
    bool operator==(const Snapshot& other) const { return seeds == other.seeds && values == other.values; }
};

struct SceneRun
{
    std::vector<Snapshot> systems;
    size_t fed = 0; // particles the chains' parents handed their children
};

SceneRun RunScene(int workers)
{
    jobtest::JobQueueScope queue(workers);
    ParticleClock clock;
    Systems scope;
    std::vector<ParticleSystem*> systems;
    const int kSystems = 200, kChains = 22; // 22 chains of three: 66 systems
    for (int i = 0; i < kSystems; ++i)
        systems.push_back(scope.Make("system", true));
    for (int chain = 0; chain < kChains; ++chain)
    {
        ParticleSystem* parent = systems[size_t(chain * 3)];
        for (int level = 1; level < 3; ++level)
        {
            ParticleSystem* child = systems[size_t(chain * 3 + level)];
            SubModule& sub = parent->GetModules().sub;
            sub.enabled = true;
            sub.subEmitters.push_back(SubEmitterData{ PPtr<ParticleSystem>(child), kSubEmitterDeath, kSubEmitterInheritColor });
            EmissionModule& emission = child->GetModules().emission;
            emission.burstCount = 1;
            emission.bursts[0].minCount = 1;
            emission.bursts[0].maxCount = 3;
            parent = child;
        }
    }
    for (int frame = 0; frame < 300; ++frame)
    {
        // Every second a new round of particles that die at different times.
        if (frame % 60 == 0)
            for (size_t i = 0; i < systems.size(); ++i)
            {
                systems[i]->SyncJob(false);
                for (int k = 0; k < 6; ++k)
                    AddParticles(systems[i]->GetStorage(), 2, Vector3f(float(i), 0, 0), Vector3f(0, float(k), 1), 0.2f + 0.15f * float((i + k) % 7));
            }
        clock.Frame(1.0 / 60.0);
        GetParticleSystemUpdater()->BeginUpdate();
        GetParticleSystemUpdater()->EndUpdate();
    }
    SceneRun out;
    for (ParticleSystem* system : systems)
    {
        system->SyncJob(false);
        const ParticleStorage& storage = system->GetStorage();
        Snapshot s;
        for (size_t i = 0; i < storage.GetCount(); ++i)
        {
            // Only a parent's particles come without a lifetime (the initial module gives none yet).
            if (storage.invStartLifetime[i] == 0.0f)
                ++out.fed;
            s.seeds.push_back(storage.randomSeed[i]);
            for (int axis = 0; axis < 3; ++axis)
                s.values.push_back(storage.position[axis][i]);
            s.values.push_back(storage.age[i]);
        }
        out.systems.push_back(s);
    }
    return out;
}
} // namespace particlejobs_tests

using namespace particlejobs_tests;

TEST(ParticleSystemJobs, WorkerThreadsGiveTheParticlesOfASingleWorker)
{
    const SceneRun single = RunScene(1);
    const SceneRun four = RunScene(4);
    ASSERT_EQ(single.systems.size(), four.systems.size());
    size_t particles = 0;
    for (size_t i = 0; i < single.systems.size(); ++i)
    {
        EXPECT_TRUE(single.systems[i] == four.systems[i]) << "system " << i;
        particles += single.systems[i].seeds.size();
    }
    EXPECT_GT(particles, 0u);
    EXPECT_GT(single.fed, 0u) << "the chains' children received particles from their parents";
    EXPECT_EQ(single.fed, four.fed);
}
