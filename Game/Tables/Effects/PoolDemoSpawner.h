// PoolDemoSpawner: a self-running demonstration of the object pool. It spawns a row of pooled
// objects one by one (x = 2, 3, ... along the pool's local axis), logs the pool, returns the row
// one by one in the order of a snapshot taken first, and starts over, for ever; with a particle
// pool named it also keeps a pooled particle effect playing: it watches one instance until its
// particles are gone, then spawns a second one that the pool takes back 2 s later, and after
// those 2 s a new watched one. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"

namespace OrvexEngine
{
struct ParticleSystem;
}

namespace Game
{
struct PoolDemoSpawner : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order (all stored) ----
    ScriptRef<ScriptString> poolName;
    ScriptRef<OrvexEngine::Transform> prefab;
    int32_t spawnAmount;   // 50 by default
    float spawnInterval;   // seconds; 0.25 by default
    ScriptRef<ScriptString> particlesPoolName; // empty: no particle loop
    ScriptRef<OrvexEngine::ParticleSystem> particlePrefab;

    void Construct();
    // The spawn sequence, then the particle loop when a particle pool is named.
    void Start();

    ScriptCoroutine SpawnSequence();
    ScriptCoroutine ReturnSequence();
    ScriptCoroutine ParticleLoop();
};

void RegisterPoolDemoSpawnerClass();
} // namespace Game
