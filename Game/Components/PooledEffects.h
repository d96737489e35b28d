// The game's small pooled effect behaviours, each placed in a scene or prefab with its values set
// there: three spawners that repeat a pooled particle effect or pooled sounds at fixed intervals
// (their routines start when they start and end with the object, or at the first missing pool or
// reference), and two loggers of pool events. Waits are in scaled seconds. Main thread.
#pragma once

#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Audio/Audio.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

namespace Game
{
// Spawns the effect where its prefab stands, waits while that instance (or any system below it)
// is alive, then a second one the pool takes back after 2 s, then a third kept by no one; over.
struct LoopingEffectSpawner : OrvexEngine::MonoBehaviour
{
    float interval;
    ScriptRef<ScriptString> poolName;
    ScriptRef<OrvexEngine::ParticleSystem> effect;

    void Construct();
    void Start();
    ScriptCoroutine Routine();
};

// The repeated sound at the component's place every interval, its pitch drawn from [0.7, 1.4];
// the optional sequence sound spawned, returned and stopped once in a fixed order.
struct AudioSpawnSequence : OrvexEngine::MonoBehaviour
{
    ScriptRef<OrvexEngine::AudioSource> repeatedSound;
    ScriptRef<OrvexEngine::AudioSource> sequenceSound;
    float interval;
    ScriptRef<GameKits::SpawnPool> pool;

    void Construct();
    void Start();
    ScriptCoroutine RepeatRoutine();
    ScriptCoroutine SequenceRoutine();
};

// The prefab at the component's place every interval, the pool looked up by name each time.
struct PeriodicEffectSpawner : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> poolName;
    ScriptRef<OrvexEngine::ParticleSystem> prefab;
    float interval;

    void Construct();
    void Start();
    ScriptCoroutine Routine();
};

// One line when the watched pool is created.
struct PoolCreatedLogger : OrvexEngine::MonoBehaviour
{
    void Start();
    void OnPoolCreated(GameKits::SpawnPool* createdPool);
};

// One line for each spawn and despawn of its object.
struct PoolEventLogger : OrvexEngine::MonoBehaviour
{
    void OnSpawned(GameKits::SpawnPool* by);
    void OnDespawned(GameKits::SpawnPool* by);
};

void RegisterPooledEffectClasses();
} // namespace Game
