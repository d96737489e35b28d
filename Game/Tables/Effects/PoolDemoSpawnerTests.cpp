// The pool demonstration on the test's frame clock: the row's places and rhythm, the returns in
// snapshot order and the new row, an empty row, no particle loop without its pool's name, and the
// particle loop's watch (the particle systems' alive answer set by the test).
#include "Game/Tables/Effects/PoolDemoSpawner.h"

#include "Game/Components/Testing/GameComponentTestSupport.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

#include <gtest/gtest.h>

#include <set>

// The particle system's native class, registered for this program by the pooled effects' tests:
// the same function once more is a no-op, a second function registering it would be a conflict.
namespace pooledeffectstests
{
void RegisterNativeParticleClasses();
}

namespace pooldemospawnertests
{
namespace api = OrvexEngine;
using GameKits::PoolRegistry;
using GameKits::SpawnPool;

[[maybe_unused]] const bool s_ParticleClasses = (AddClassRegistrationFunction(&pooledeffectstests::RegisterNativeParticleClasses), true);

// A binary fraction, so 0.25 s is eight whole frames.
constexpr double kFrame = 0.03125;
constexpr const char kIsAliveCall[] = "OrvexEngine.ParticleSystem::Internal_IsAlive(OrvexEngine.ParticleSystem)";

constexpr const char kPlayCall[] = "OrvexEngine.ParticleSystem::Internal_Play(OrvexEngine.ParticleSystem)";

// The particle systems the test has finished (a play starts one again), and the plays seen.
struct Particles
{
    static inline std::set<ScriptObject*> finished;
    static inline int32_t plays = 0;
    static int32_t IsAlive(ScriptObject* system) { return finished.count(system) == 0 ? 1 : 0; }
    static int32_t Play(ScriptObject* system)
    {
        finished.erase(system);
        ++plays;
        return 1;
    }
};

// The two particle natives answered by Particles while alive, the real ones back afterwards.
struct ParticlesScope
{
    const void* realAlive = ScriptResolveInternalCall(kIsAliveCall);
    const void* realPlay = ScriptResolveInternalCall(kPlayCall);
    ParticlesScope()
    {
        Particles::finished.clear();
        Particles::plays = 0;
        scriptapitest::FakeNative(kIsAliveCall, &Particles::IsAlive);
        scriptapitest::FakeNative(kPlayCall, &Particles::Play);
    }
    ~ParticlesScope()
    {
        RegisterInternalCall(kIsAliveCall, realAlive);
        RegisterInternalCall(kPlayCall, realPlay);
        api::ForgetBoundInternalCalls();
        Particles::finished.clear();
    }
};

// A row pool and a particle pool on their own objects, the prefabs, and a spawner that is not
// started until Begin (its object inactive until then).
struct DemoFixture
{
    componenttest::ComponentScope scope;
    ParticlesScope particles;
    ScriptRef<api::GameObject> pools = scope.MakeObject("Pools");
    SpawnPool* rowPool = PoolRegistry::Create(pools.Get(), "demo-row");
    SpawnPool* particlePool = PoolRegistry::Create(pools.Get(), "demo-particles");
    ScriptRef<api::GameObject> item = scope.MakeObject("Row Item");
    ScriptRef<api::GameObject> host = scope.MakeObject("Demo");
    ScriptRef<Game::PoolDemoSpawner> demo;
    double now = 0.0; // since Begin's first frame

    DemoFixture()
    {
        scope.FakeFrameClock(float(kFrame));
        host->SetActive(false);
        demo = gamecomponenttest::Add<Game::PoolDemoSpawner>(host.Get(), "PoolDemoSpawner");
        demo->poolName = ScriptStringNew("demo-row");
        demo->prefab = item->get_transform();
    }
    ~DemoFixture()
    {
        api::Object::DestroyImmediate(host.Get());
        api::Object::DestroyImmediate(pools.Get());
    }
    void Begin()
    {
        host->SetActive(true);
        scope.Frame(kFrame); // Start: the first spawn
    }
    void RunTo(double time)
    {
        while (now + 1e-9 < time)
        {
            scope.Frame(kFrame);
            now += kFrame;
        }
    }
    std::vector<ScriptRef<api::Transform>> Made() const
    {
        std::vector<ScriptRef<api::Transform>> made;
        for (const SpawnPool::Instance& i : rowPool->instances)
            made.push_back(i.transform);
        return made;
    }
};

TEST(PoolDemoSpawner, SpawnsTheRowReturnsItInSnapshotOrderAndStartsAgain)
{
    DemoFixture f;
    LogCapture log;
    EXPECT_EQ(f.demo->spawnAmount, 50);
    EXPECT_EQ(f.demo->spawnInterval, 0.25f);
    f.Begin();
    // One more object every 0.25 s, each one place further along.
    for (int32_t k = 0; k < 50; ++k)
    {
        f.RunTo(k * 0.25 + 0.1);
        ASSERT_EQ(f.rowPool->SpawnedCount(), size_t(k + 1)) << "at " << f.now;
        const std::vector<ScriptRef<api::Transform>> made = f.Made();
        EXPECT_EQ(made.back()->get_localPosition(), api::Vector3(float(k + 2), 0, 0));
    }
    EXPECT_EQ(log.Count("SpawnPool demo-row"), 0u);
    const std::vector<ScriptRef<api::Transform>> snapshot = f.rowPool->SpawnedSnapshot();
    ASSERT_EQ(snapshot.size(), 50u);
    // 0.25 s after the last spawn the returns begin, in the snapshot's order.
    for (int32_t k = 0; k < 50; ++k)
    {
        f.RunTo(12.5 + k * 0.25 + 0.1);
        ASSERT_EQ(f.rowPool->DespawnedCount(), size_t(k + 1)) << "at " << f.now;
        for (int32_t j = 0; j < 50; ++j)
            ASSERT_EQ(f.rowPool->IsDespawned(snapshot[size_t(j)].Get()), j <= k) << "return " << k << ", object " << j;
    }
    EXPECT_EQ(log.Count("SpawnPool demo-row: 50 spawned, 0 despawned"), 1u);
    // Then the row starts again at x = 2, from the pool's returned objects.
    f.RunTo(25.0 + 0.1);
    EXPECT_EQ(f.rowPool->SpawnedCount(), 1u);
    EXPECT_EQ(f.rowPool->instances.size(), 50u) << "nothing new is made";
    const std::vector<ScriptRef<api::Transform>> again = f.rowPool->SpawnedSnapshot();
    ASSERT_EQ(again.size(), 1u);
    EXPECT_EQ(again[0]->get_localPosition(), api::Vector3(2, 0, 0));
    f.RunTo(25.25 + 0.1);
    EXPECT_EQ(f.rowPool->SpawnedCount(), 2u);
}

TEST(PoolDemoSpawner, AnEmptyRowAlternatesFrameByFrameAndNoParticlePoolMeansNoParticleLoop)
{
    DemoFixture f;
    LogCapture log;
    f.demo->spawnAmount = 0;
    f.demo->particlesPoolName = ScriptStringNew(""); // an unknown pool would fail the loop
    // Nothing spawned and nothing to return: the two sequences hand over a frame apart instead
    // of starting each other without end in one frame.
    f.Begin();
    EXPECT_EQ(log.Count("SpawnPool demo-row"), 0u);
    f.scope.Frame(kFrame);
    EXPECT_EQ(log.Count("SpawnPool demo-row: 0 spawned, 0 despawned"), 1u) << "the return sequence";
    for (int i = 0; i < 8; ++i)
        f.scope.Frame(kFrame);
    EXPECT_EQ(log.Count("SpawnPool demo-row: 0 spawned, 0 despawned"), 5u) << "one return every second frame";
    EXPECT_EQ(f.rowPool->instances.size(), 0u);
    EXPECT_EQ(f.particlePool->instances.size(), 0u);
    EXPECT_FALSE(log.Contains("KeyNotFound"));
}

TEST(PoolDemoSpawner, AnUnknownRowPoolStopsTheSpawnSequence)
{
    DemoFixture f;
    LogCapture log;
    f.demo->poolName = ScriptStringNew("no-such-pool");
    f.Begin();
    f.RunTo(1.0);
    EXPECT_EQ(f.rowPool->instances.size(), 0u);
    EXPECT_TRUE(log.Contains("no-such-pool"));
}

TEST(PoolDemoSpawner, TheParticleLoopWatchesOnceASecondThenReturnsASecondInstanceAfterTwoSeconds)
{
    DemoFixture f;
    f.demo->spawnAmount = 0;
    ScriptRef<api::GameObject> effect = f.scope.MakeObject("Effect");
    effect->get_transform()->set_position(api::Vector3(3, 4, 5));
    f.demo->particlePrefab = effect->AddComponent<api::ParticleSystem>();
    f.demo->particlesPoolName = ScriptStringNew("demo-particles");
    SpawnPool* pool = f.particlePool;
    f.Begin();
    ASSERT_EQ(pool->SpawnedCount(), 1u) << "the watched instance";
    ScriptRef<api::Transform> watched = pool->SpawnedSnapshot()[0];
    EXPECT_EQ(watched->get_position(), api::Vector3(3, 4, 5));
    EXPECT_EQ(Particles::plays, 1);
    f.RunTo(2.5);
    EXPECT_EQ(pool->SpawnedCount(), 1u) << "alive: still the one instance";
    EXPECT_EQ(Particles::plays, 1);
    // It finishes between two checks (at 2 s and 3 s): the pool takes it back by itself, and the
    // loop's check at 3 s spawns the second instance.
    Particles::finished.insert(watched->GetComponent<api::ParticleSystem>().Get());
    f.RunTo(2.7);
    EXPECT_TRUE(pool->IsDespawned(watched.Get())) << "the pool returns a finished effect itself";
    EXPECT_EQ(Particles::plays, 1) << "the loop checks once a second";
    f.RunTo(3.2);
    EXPECT_EQ(Particles::plays, 2) << "the second instance";
    EXPECT_EQ(pool->SpawnedCount(), 1u);
    EXPECT_EQ(pool->instances.size(), 1u) << "the returned one is reused";
    // Returned 2 s later; only then a new watched instance.
    f.RunTo(4.8);
    EXPECT_EQ(Particles::plays, 2);
    EXPECT_EQ(pool->SpawnedCount(), 1u);
    f.RunTo(5.3);
    EXPECT_EQ(Particles::plays, 3) << "a new watched instance";
    EXPECT_EQ(pool->SpawnedCount(), 1u) << "the second one went back";
}
} // namespace pooldemospawnertests
