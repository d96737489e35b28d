// The object pool kit: a SpawnPool is a behaviour that keeps instances of prefabs (transforms)
// to spawn and despawn instead of creating and destroying them. Pools are registered by name in
// PoolRegistry (an unknown name raises key-not-found); callbacks may wait for the pool of a
// name to be created. Spawning takes a despawned instance of the prefab or makes a new one
// (through the pool's instantiate hook, else the last global instantiate hook, else the engine's
// instantiation), places it under the parent at the position and rotation, activates it and
// sends it "OnSpawned" with the pool; despawning (now or after a delay) deactivates it where it
// is and sends "OnDespawned" with the pool (no receiver needed for either). An instance the pool
// does not hold is reported with one warning line and otherwise ignored. A particle system's
// object spawned through the pool plays and comes back by itself once its particles are gone.
// The spawned instances can be listed as a snapshot. Main thread.
#pragma once

#include "ScriptApi/Core/MonoBehaviour.h"
#include "ScriptApi/Core/Transform.h"

namespace OrvexEngine
{
struct ParticleSystem;
}

#include <functional>
#include <string>
#include <vector>

namespace GameKits
{
inline constexpr const char* kPoolSpawnedMessage = "OnSpawned";
inline constexpr const char* kPoolDespawnedMessage = "OnDespawned";

// Makes an instance of the prefab at the position and rotation.
using PoolInstantiateHook =
    std::function<ScriptRef<OrvexEngine::Transform>(OrvexEngine::Transform* prefab, OrvexEngine::Vector3 position, OrvexEngine::Quaternion rotation)>;
// Destroys an instance the pool lets go.
using PoolDestroyHook = std::function<void(OrvexEngine::GameObject* instance)>;

struct SpawnPool : OrvexEngine::MonoBehaviour
{
    ScriptRef<ScriptString> poolName;

    void Construct();
    // Unregisters the pool when its object goes (engine message).
    void OnDestroy();

    std::string Name() const;
    // Spawns the prefab's instance under parent (null: the pool's own transform).
    ScriptRef<OrvexEngine::Transform> Spawn(OrvexEngine::Transform* prefab, OrvexEngine::Vector3 position, OrvexEngine::Quaternion rotation,
                                            OrvexEngine::Transform* parent);
    // At the origin with no rotation.
    ScriptRef<OrvexEngine::Transform> Spawn(OrvexEngine::Transform* prefab, OrvexEngine::Transform* parent = nullptr);
    void Despawn(OrvexEngine::Transform* instance);
    // A despawned instance of this pool taken back where it is (activated, told it spawned), so
    // the pool does not hand it out again while its holder uses it; false for any other.
    bool Reclaim(OrvexEngine::Transform* instance);
    // After seconds of scaled time (a coroutine of the pool); at once for 0 or less.
    void Despawn(OrvexEngine::Transform* instance, float seconds);
    // True for an instance of this pool that is despawned.
    bool IsDespawned(OrvexEngine::Transform* instance) const;
    // True for an instance of this pool that is spawned.
    bool IsSpawned(OrvexEngine::Transform* instance) const;
    size_t SpawnedCount() const;
    size_t DespawnedCount() const;
    // The spawned instances (live ones only), in the order the pool first made them: a copy, so
    // a caller may despawn while it walks it.
    std::vector<ScriptRef<OrvexEngine::Transform>> SpawnedSnapshot() const;
    // Spawns the particle system's object at the position and rotation and plays it; the pool
    // despawns the instance itself on the first frame it finds it no longer alive (children
    // included), unless it was despawned before. Null when nothing was spawned.
    ScriptRef<OrvexEngine::ParticleSystem> Spawn(OrvexEngine::ParticleSystem* prefab, OrvexEngine::Vector3 position, OrvexEngine::Quaternion rotation,
                                                 OrvexEngine::Transform* parent = nullptr);
    // "SpawnPool <name>: <spawned> spawned, <despawned> despawned".
    std::string ToText() const;

    // The pool's own instantiate hooks: the last one appended is called instead of the global.
    std::vector<PoolInstantiateHook> instantiateHooks;

    struct Instance
    {
        ScriptRef<OrvexEngine::Transform> transform;
        ScriptRef<OrvexEngine::Transform> prefab;
        bool despawned = false;
    };
    std::vector<Instance> instances;

private:
    Instance* Find(const OrvexEngine::Transform* instance);
    const Instance* Find(const OrvexEngine::Transform* instance) const;
    ScriptCoroutine DespawnLater(ScriptRef<OrvexEngine::Transform> instance, float seconds);
    ScriptCoroutine DespawnWhenDead(ScriptRef<OrvexEngine::ParticleSystem> instance);
};

class PoolRegistry
{
public:
    // A new pool component on the object, registered under name (a second pool of that name
    // replaces the first in the registry). Runs the callbacks waiting for the name.
    static SpawnPool* Create(OrvexEngine::GameObject* owner, const std::string& name);
    // Raises key-not-found for an unknown name.
    static SpawnPool* Get(const std::string& name);
    static SpawnPool* TryGet(const std::string& name);
    static bool Contains(const std::string& name);
    // The callback runs when the pool of that name is created (at once when it exists).
    static void OnPoolCreated(const std::string& name, std::function<void(SpawnPool*)> callback);
    static void Remove(SpawnPool* pool);

    // The global hooks: the last one appended instantiates, the last one appended destroys.
    static std::vector<PoolInstantiateHook>& GlobalInstantiateHooks();
    static std::vector<PoolDestroyHook>& GlobalDestroyHooks();
};

// Registers SpawnPool in the game's assembly. Idempotent.
void RegisterPoolClasses();
} // namespace GameKits
