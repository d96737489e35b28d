// The pooled effect spawners on the frame clock. Their sounds play on the real audio source calls
// and the audio engine, its kit headless and stepped with every frame: a sound's pitch and
// whether it plays are read back from the native source.
#include "Game/Components/PooledEffects.h"

#include "Game/Literals/ServicesLiterals.h"
#include "Game/UIFramework/Components/Testing/ComponentTestSupport.h"
#include "Runtime/Audio/Testing/AudioTestScene.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace pooledeffectstests
{
using namespace Game;
namespace api = OrvexEngine;
using GameKits::PoolRegistry;
using GameKits::SpawnPool;

// The particle system's native class, for the effect prefabs.
void RegisterNativeParticleClasses() { ::RegisterParticleSystemClasses(); }
ORVEX_TEST_CLASS_REGISTRATION(RegisterNativeParticleClasses);

// Whether the spawned particle systems count as alive.
inline bool s_ParticlesAlive = true;

constexpr const char* kIsAliveCall = "OrvexEngine.ParticleSystem::Internal_IsAlive(OrvexEngine.ParticleSystem)";

// The particle systems' alive answer taken from the test while the scope lives, the real call
// back afterwards.
struct ParticlesAliveScope
{
    const void* real = ScriptResolveInternalCall(kIsAliveCall);
    ParticlesAliveScope()
    {
        s_ParticlesAlive = true;
        scriptapitest::FakeNative(kIsAliveCall, +[](ScriptObject*) { return int32_t(s_ParticlesAlive); });
    }
    ~ParticlesAliveScope()
    {
        RegisterInternalCall(kIsAliveCall, real);
        OrvexEngine::ForgetBoundInternalCalls();
    }
};

// A pool named after the test on its own object, the frame clock at 0.01 s, the audio engine
// stepped with each frame and the particle systems' alive answer set by the test.
struct PoolFixture
{
    componenttest::ComponentScope scope;
    audiotestscene::AudioTestScene audio;
    ParticlesAliveScope alive;
    ScriptRef<api::GameObject> pools = scope.MakeObject("Pools");
    SpawnPool* pool;
    std::vector<ScriptRef<api::GameObject>> sounds;

    explicit PoolFixture(const char* name)
        : pool(PoolRegistry::Create(pools.Get(), name))
    {
        scope.FakeFrameClock(0.01f);
    }
    // The sounds and their pool's instances go before the audio engine they play on.
    ~PoolFixture()
    {
        std::vector<ScriptRef<api::GameObject>> made;
        if (api::Object::op_Implicit(pool))
            for (const SpawnPool::Instance& i : pool->instances)
                if (api::Object::op_Implicit(i.transform.Get()))
                    made.push_back(i.transform->get_gameObject());
        made.insert(made.end(), sounds.begin(), sounds.end());
        for (const ScriptRef<api::GameObject>& go : made)
            if (api::Object::op_Implicit(go.Get()))
                api::Object::DestroyImmediate(go.Get());
    }

    ScriptRef<api::ParticleSystem> ParticlePrefab(const char* name, api::Vector3 at)
    {
        ScriptRef<api::GameObject> go = scope.MakeObject(name);
        go->get_transform()->set_position(at);
        return go->AddComponent<api::ParticleSystem>();
    }
    // A source playing on awake; with a clip, one that loops until it is stopped.
    ScriptRef<api::AudioSource> SoundPrefab(const char* name, bool withClip)
    {
        ScriptRef<api::GameObject> go = scope.MakeObject(name);
        sounds.push_back(go);
        ScriptRef<api::AudioSource> source = go->AddComponent<api::AudioSource>();
        if (withClip)
        {
            source->set_loop(true);
            source->set_clip(static_cast<api::AudioClip*>(GetOrCreateScriptingWrapper(audio.MakeClip(name, 4410))));
        }
        return source;
    }
    static ::AudioSource& NativeOf(api::Transform* instance)
    {
        return *static_cast<::AudioSource*>(static_cast<::Object*>(instance->GetComponent<api::AudioSource>()->get_nativeObject()));
    }
    // Runs the clock up to the time (seconds since the fixture's first frame), the audio engine
    // with it while `stepAudio`.
    double now = 0.0;
    bool stepAudio = true;
    void RunTo(double time)
    {
        while (now + 1e-9 < time)
        {
            scope.Frame(0.01);
            if (stepAudio)
                audio.Frame();
            now += 0.01;
        }
    }
};

TEST(AudioSpawnSequence, RepeatsAtItsPlaceWithPitchInRangeAndRunsTheSequenceOnce)
{
    PoolFixture f("sounds-seq");
    ScriptRef<api::AudioSource> repeated = f.SoundPrefab("Repeated", false);
    ScriptRef<api::AudioSource> sequence = f.SoundPrefab("Sequence", true);
    f.pools->get_transform()->set_position(api::Vector3(4.0f, 5.0f, 6.0f));
    ScriptRef<AudioSpawnSequence> spawner = componenttest::ComponentScope::AddGameComponent<AudioSpawnSequence>(f.pools.Get(), "AudioSpawnSequence");
    EXPECT_EQ(spawner->interval, 2.0f);
    spawner->repeatedSound = repeated;
    spawner->sequenceSound = sequence;
    spawner->interval = 100.0f; // one repeated spawn at the start: the sequence alone below

    std::vector<ScriptRef<api::Transform>> sequenceInstances;
    auto sequenceSpawned = [&] {
        size_t n = 0;
        for (const SpawnPool::Instance& i : f.pool->instances)
            n += i.prefab.Get() == sequence->get_transform().Get() && !i.despawned;
        return n;
    };
    const struct
    {
        double at;
        size_t spawned; // sequence instances out
        size_t stopped; // of those, the ones stopped (each plays its looping clip from its spawn on)
    } steps[] = { { 1.0, 1, 0 }, { 2.5, 0, 0 }, { 3.5, 1, 0 }, { 5.5, 1, 1 }, { 6.5, 2, 1 }, { 8.5, 2, 2 }, { 20.0, 2, 2 } };
    for (const auto& s : steps)
    {
        f.RunTo(s.at);
        EXPECT_EQ(sequenceSpawned(), s.spawned) << "at " << s.at;
        size_t stopped = 0;
        for (const SpawnPool::Instance& i : f.pool->instances)
            if (i.prefab.Get() == sequence->get_transform().Get() && !i.despawned)
                stopped += !PoolFixture::NativeOf(i.transform.Get()).IsPlaying();
        EXPECT_EQ(stopped, s.stopped) << "at " << s.at;
    }

    // The repeated sound: at the component's place, a new pitch for every spawn.
    spawner->interval = 0.05f;
    f.stepAudio = false; // only the pitches are read from here on
    f.RunTo(125.0);
    size_t repeats = 0;
    for (const SpawnPool::Instance& i : f.pool->instances)
    {
        if (i.prefab.Get() != repeated->get_transform().Get())
            continue;
        ++repeats;
        const float pitch = PoolFixture::NativeOf(i.transform.Get()).GetPitch();
        EXPECT_GE(pitch, 0.7f);
        EXPECT_LE(pitch, 1.4f);
        EXPECT_EQ(i.transform->get_position().x, 4.0f);
    }
    EXPECT_GT(repeats, 50u);
}

TEST(PeriodicEffectSpawner, SpawnsEveryIntervalAndAnUnknownPoolEndsTheRoutine)
{
    PoolFixture f("sparks-periodic");
    ScriptRef<api::ParticleSystem> prefab = f.ParticlePrefab("Spark", api::Vector3(0.0f, 0.0f, 0.0f));
    ScriptRef<api::GameObject> at = f.scope.MakeObject("Emitter");
    at->get_transform()->set_position(api::Vector3(1.0f, 2.0f, 3.0f));
    ScriptRef<PeriodicEffectSpawner> spawner = componenttest::ComponentScope::AddGameComponent<PeriodicEffectSpawner>(at.Get(), "PeriodicEffectSpawner");
    EXPECT_EQ(spawner->interval, 1.0f);
    spawner->poolName = ScriptStringNew("sparks-periodic");
    spawner->prefab = prefab;
    spawner->interval = 0.5f;
    f.RunTo(1.25);
    EXPECT_EQ(f.pool->SpawnedCount(), 3u) << "at 0, 0.5 and 1.0 s";
    EXPECT_EQ(f.pool->instances.front().transform->get_position().y, 2.0f);

    ScriptRef<api::GameObject> lost = f.scope.MakeObject("Lost");
    ScriptRef<PeriodicEffectSpawner> orphan = componenttest::ComponentScope::AddGameComponent<PeriodicEffectSpawner>(lost.Get(), "PeriodicEffectSpawner");
    orphan->poolName = ScriptStringNew("no-such-pool");
    orphan->prefab = prefab;
    LogCapture log;
    f.RunTo(1.3);
    const size_t afterStart = log.Entries().size();
    EXPECT_GE(afterStart, 1u) << "the key-not-found error";
    f.RunTo(4.0);
    EXPECT_EQ(log.Entries().size(), afterStart) << "the routine ended at its first look-up";
}

TEST(LoopingEffectSpawner, WaitsWhileTheFirstEffectLivesThenSpawnsTwoMore)
{
    PoolFixture f("sparks-looping");
    ScriptRef<api::ParticleSystem> prefab = f.ParticlePrefab("Burst", api::Vector3(7.0f, 8.0f, 9.0f));
    ScriptRef<api::GameObject> host = f.scope.MakeObject("Looper");
    ScriptRef<LoopingEffectSpawner> spawner = componenttest::ComponentScope::AddGameComponent<LoopingEffectSpawner>(host.Get(), "LoopingEffectSpawner");
    EXPECT_EQ(spawner->interval, 0.25f);
    spawner->poolName = ScriptStringNew("sparks-looping");
    spawner->effect = prefab;
    // Spawned at 0.25 s and alive; checked again every 3 s (3.25, 6.25, ...).
    const struct
    {
        double at;
        bool alive; // from then on
        size_t spawned;
    } steps[] = {
        { 0.2, true, 0 }, { 0.3, true, 1 }, { 5.0, false, 1 }, { 6.2, false, 1 },
        { 7.0, false, 2 }, // the second one, given back at 8.25
        { 8.4, false, 2 }, // the second one back, the third out
    };
    for (const auto& s : steps)
    {
        f.RunTo(s.at);
        EXPECT_EQ(f.pool->SpawnedCount(), s.spawned) << "at " << s.at;
        s_ParticlesAlive = s.alive;
    }
    EXPECT_EQ(f.pool->instances.front().transform->get_position().z, 9.0f) << "where the prefab stands";
}

TEST(PoolLoggers, LineForTheWatchedPoolAndForEachSpawnAndDespawn)
{
    PoolFixture f("loggers");
    ScriptRef<api::GameObject> watcher = f.scope.MakeObject("Watcher");
    componenttest::ComponentScope::AddGameComponent<PoolCreatedLogger>(watcher.Get(), "PoolCreatedLogger");
    ScriptRef<api::GameObject> prefab = f.scope.MakeObject("Chip");
    componenttest::ComponentScope::AddGameComponent<PoolEventLogger>(prefab.Get(), "PoolEventLogger");
    f.RunTo(0.05);
    LogCapture log;
    ScriptRef<api::GameObject> other = f.scope.MakeObject("Other");
    PoolRegistry::Create(other.Get(), "not-watched");
    EXPECT_EQ(log.Count(GameLiterals::Services::kPoolCreatedLine), 0u);
    ScriptRef<api::GameObject> watched = f.scope.MakeObject("Watched");
    PoolRegistry::Create(watched.Get(), GameLiterals::Services::kWatchedPoolName);
    EXPECT_EQ(log.Count(std::string(GameLiterals::Services::kPoolCreatedLine) + GameLiterals::Services::kWatchedPoolName), 1u);

    ScriptRef<api::Transform> chip = f.pool->Spawn(prefab->get_transform().Get());
    f.pool->Despawn(chip.Get());
    const std::string name = ScriptStringToUtf8(chip->get_name().Get());
    EXPECT_EQ(log.Count(name + " spawned by pool loggers"), 1u);
    EXPECT_EQ(log.Count(name + " despawned by pool loggers"), 1u);
}
} // namespace pooledeffectstests
