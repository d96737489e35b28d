/*
 * Keeps one record per prefab instance, with a flag that says whether it is despawned; spawning
 * and despawning flip the flag, switch the game object on or off and broadcast a message. Delayed
 * and particle despawns are coroutines of the pool that end in the same Despawn. The registry's
 * state is one process-wide table: Create adds the component, registers it and then runs the
 * callbacks waiting for its name, and OnDestroy takes it out again. Objects can be destroyed
 * outside the pool, so references are tested with op_Implicit before use.
 */
#include "Platform/GameKits/Pool/SpawnPool.h"

#include "Content/Scripts/ContentScripts.h"
#include "Platform/GameKits/Common/KitScripts.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

#include <algorithm>
#include <map>

namespace GameKits
{
using OrvexEngine::Object;
using OrvexEngine::Quaternion;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
// State shared by all pools. A name has at most one registered pool but may have several waiting
// callbacks, hence the multimap.
struct PoolTables
{
    std::map<std::string, ScriptRef<SpawnPool>> pools;
    std::multimap<std::string, std::function<void(SpawnPool*)>> waiting;
    std::vector<PoolInstantiateHook> instantiateHooks;
    std::vector<PoolDestroyHook> destroyHooks;
};

PoolTables& Tables()
{
    static PoolTables* tables = new PoolTables(); // never released at exit: the runtime may be gone
    return *tables;
}

void Notify(Transform* instance, const char* message, SpawnPool* pool)
{
    ScriptRef<OrvexEngine::GameObject> go = instance->get_gameObject();
    go->BroadcastMessage(ScriptStringNew(message).Get(), pool, OrvexEngine::DontRequireReceiver);
}

void WarnNotHeld(SpawnPool* pool, Transform* instance)
{
    // op_Implicit is false for a destroyed object as well as for null, so both are logged as
    // "null" and no name is read from them.
    const std::string name = Object::op_Implicit(instance) ? ScriptStringToUtf8(instance->get_name().Get()) : std::string("null");
    OrvexEngine::Debug::LogWarning(ScriptStringNew(("SpawnPool " + pool->Name() + ": " + name + " is not an instance of this pool").c_str()).Get());
}
} // namespace

void SpawnPool::Construct()
{
    poolName = ScriptStringNew("");
}

void SpawnPool::OnDestroy()
{
    // Comes first, so that a destroy hook run below can no longer reach this pool through the
    // registry.
    PoolRegistry::Remove(this);
    // The pool's instances go with it, through the last global destroy hook when there is one.
    std::vector<Instance> held;
    // Empties the member before any hook runs: a hook that calls back into the pool cannot disturb
    // the walk over held.
    held.swap(instances);
    for (const Instance& instance : held)
    {
        if (!Object::op_Implicit(instance.transform.Get()))
            continue;
        ScriptRef<OrvexEngine::GameObject> go = instance.transform->get_gameObject();
        if (!PoolRegistry::GlobalDestroyHooks().empty())
            PoolRegistry::GlobalDestroyHooks().back()(go.Get());
        else
            Object::Destroy(go.Get());
    }
}

std::string SpawnPool::Name() const
{
    return poolName ? ScriptStringToUtf8(poolName.Get()) : std::string();
}

// Linear search by pointer identity. The result points into the instances vector, so it holds only
// until a record is added or erased, and Spawn can do both.
SpawnPool::Instance* SpawnPool::Find(const Transform* instance)
{
    for (Instance& held : instances)
        if (held.transform.Get() == instance)
            return &held;
    return nullptr;
}

const SpawnPool::Instance* SpawnPool::Find(const Transform* instance) const
{
    return const_cast<SpawnPool*>(this)->Find(instance);
}

ScriptRef<Transform> SpawnPool::Spawn(Transform* prefab, Vector3 position, Quaternion rotation, Transform* parent)
{
    if (!Object::op_Implicit(prefab))
        ScriptRaiseNullReference();
    // Instances destroyed behind the pool's back are forgotten.
    instances.erase(std::remove_if(instances.begin(), instances.end(), [](const Instance& held) { return !Object::op_Implicit(held.transform.Get()); }),
                    instances.end());
    ScriptRef<Transform> instance;
    // Takes the oldest despawned record of the same prefab. With A1 spawned, B1 despawned and A2
    // despawned, a spawn of A returns A2 and leaves B1 alone.
    for (Instance& held : instances)
        if (held.despawned && held.prefab.Get() == prefab)
        {
            held.despawned = false;
            instance = held.transform;
            break;
        }
    if (!instance)
    {
        if (!instantiateHooks.empty())
            instance = instantiateHooks.back()(prefab, position, rotation);
        else if (!PoolRegistry::GlobalInstantiateHooks().empty())
            instance = PoolRegistry::GlobalInstantiateHooks().back()(prefab, position, rotation);
        else
            instance = Object::Instantiate<Transform>(prefab, position, rotation);
        // A hook may return nothing. No record is added then, no message goes out, and the caller
        // gets a null reference.
        if (!Object::op_Implicit(instance.Get()))
            return ScriptRef<Transform>();
        instances.push_back(Instance{ instance, ScriptRef<Transform>(prefab), false });
    }
    Transform* under = Object::op_Implicit(parent) ? parent : get_transform().Get();
    // The parent is set first because position and rotation are world values. Under an unrotated,
    // unscaled parent at (5, 0, 0), a spawn at the origin ends with the local position (-5, 0, 0).
    instance->SetParent(under, false);
    instance->set_position(position);
    instance->set_rotation(rotation);
    instance->get_gameObject()->SetActive(true);
    // Sent last, so a receiver finds the object active, in its final place and already counted as
    // spawned.
    Notify(instance.Get(), kPoolSpawnedMessage, this);
    return instance;
}

ScriptRef<Transform> SpawnPool::Spawn(Transform* prefab, Transform* parent)
{
    return Spawn(prefab, Vector3(), Quaternion::get_identity(), parent);
}

bool SpawnPool::Reclaim(Transform* instance)
{
    // A null or foreign instance has no record and gives false. Parent, position and rotation stay
    // as they are, unlike in Spawn.
    Instance* held = Find(instance);
    if (held == nullptr || !held->despawned || !Object::op_Implicit(instance))
        return false;
    held->despawned = false;
    instance->get_gameObject()->SetActive(true);
    Notify(instance, kPoolSpawnedMessage, this);
    return true;
}

void SpawnPool::Despawn(Transform* instance)
{
    Instance* held = Find(instance);
    if (held == nullptr || !Object::op_Implicit(instance))
    {
        WarnNotHeld(this, instance);
        return;
    }
    // A repeated despawn is silent, so the despawned message goes out once per spawn.
    if (held->despawned)
        return;
    // Set before the message, so a receiver that despawns the same instance again returns at the
    // check above. The record is not touched after the message, because a receiver that spawns may
    // move the vector's elements.
    held->despawned = true;
    // Told while still active: messages do not reach inactive objects.
    Notify(instance, kPoolDespawnedMessage, this);
    instance->get_gameObject()->SetActive(false);
}

// The instance is taken by value as a ScriptRef, so the coroutine keeps its own reference across
// the wait. If it was despawned meanwhile, the final call does nothing.
ScriptCoroutine SpawnPool::DespawnLater(ScriptRef<Transform> instance, float seconds)
{
    co_yield NewWaitForSeconds(seconds);
    Despawn(instance.Get());
}

void SpawnPool::Despawn(Transform* instance, float seconds)
{
    if (seconds <= 0.0f)
    {
        Despawn(instance);
        return;
    }
    StartCoroutine(DespawnLater(ScriptRef<Transform>(instance), seconds));
}

// False for an instance this pool does not hold, as is IsSpawned, so one being false does not make
// the other true.
bool SpawnPool::IsDespawned(Transform* instance) const
{
    const Instance* held = Find(instance);
    return held != nullptr && held->despawned;
}

bool SpawnPool::IsSpawned(Transform* instance) const
{
    const Instance* held = Find(instance);
    return held != nullptr && !held->despawned;
}

size_t SpawnPool::SpawnedCount() const
{
    return size_t(std::count_if(instances.begin(), instances.end(), [](const Instance& held) { return !held.despawned; }));
}

size_t SpawnPool::DespawnedCount() const
{
    // A record is either spawned or despawned, so the two counts add up to the number of records.
    return instances.size() - SpawnedCount();
}

std::vector<ScriptRef<Transform>> SpawnPool::SpawnedSnapshot() const
{
    std::vector<ScriptRef<Transform>> spawned;
    for (const Instance& held : instances)
        if (!held.despawned && Object::op_Implicit(held.transform.Get()))
            spawned.push_back(held.transform);
    return spawned;
}

ScriptRef<OrvexEngine::ParticleSystem> SpawnPool::Spawn(OrvexEngine::ParticleSystem* prefab, Vector3 position, Quaternion rotation, Transform* parent)
{
    if (!Object::op_Implicit(prefab))
        ScriptRaiseNullReference();
    ScriptRef<Transform> spawned = Spawn(prefab->get_transform().Get(), position, rotation, parent);
    if (!Object::op_Implicit(spawned.Get()))
        return ScriptRef<OrvexEngine::ParticleSystem>();
    ScriptRef<OrvexEngine::ParticleSystem> system = spawned->GetComponent<OrvexEngine::ParticleSystem>();
    if (!Object::op_Implicit(system.Get()))
        return system;
    // A reused instance may have played to its end before, so the system is started anew on each
    // spawn.
    system->Play(true);
    StartCoroutine(DespawnWhenDead(system));
    return system;
}

ScriptCoroutine SpawnPool::DespawnWhenDead(ScriptRef<OrvexEngine::ParticleSystem> instance)
{
    // Keeps the pool's script object referenced while the coroutine is suspended between frames.
    ScriptRef<SpawnPool> self(this);
    // Checked from the frame after the spawn, so a system that has not emitted yet is not taken
    // for a finished one.
    for (;;)
    {
        co_yield ScriptRef<ScriptObject>();
        if (!Object::op_Implicit(instance.Get()))
            co_return;
        ScriptRef<Transform> transform = instance->get_transform();
        if (!self->IsSpawned(transform.Get()))
            co_return; // despawned by its holder meanwhile
        if (!instance->IsAlive(true))
        {
            self->Despawn(transform.Get());
            co_return;
        }
    }
}

std::string SpawnPool::ToText() const
{
    return "SpawnPool " + Name() + ": " + std::to_string(SpawnedCount()) + " spawned, " + std::to_string(DespawnedCount()) + " despawned";
}

SpawnPool* PoolRegistry::Create(OrvexEngine::GameObject* owner, const std::string& name)
{
    if (!Object::op_Implicit(owner))
        ScriptRaiseNullReference();
    RegisterPoolClasses();
    ScriptRef<SpawnPool> pool = owner->AddComponent<SpawnPool>();
    pool->poolName = ScriptStringNew(name.c_str());
    PoolTables& tables = Tables();
    // Replaces an earlier pool of this name in the table only; the earlier component itself is
    // left as it is.
    tables.pools[name] = pool;
    auto range = tables.waiting.equal_range(name);
    // The callbacks are copied out and their entries erased before the first one runs. A callback
    // may register others or create a pool, which would change the multimap during the walk, and
    // each one is meant to run once.
    std::vector<std::function<void(SpawnPool*)>> callbacks;
    for (auto it = range.first; it != range.second; ++it)
        callbacks.push_back(it->second);
    tables.waiting.erase(range.first, range.second);
    for (const auto& callback : callbacks)
        callback(pool.Get());
    return pool.Get();
}

SpawnPool* PoolRegistry::TryGet(const std::string& name)
{
    PoolTables& tables = Tables();
    const auto it = tables.pools.find(name);
    // An entry whose object is already destroyed counts as unknown, so Get raises for it and
    // Contains returns false.
    if (it == tables.pools.end() || !Object::op_Implicit(it->second.Get()))
        return nullptr;
    return it->second.Get();
}

SpawnPool* PoolRegistry::Get(const std::string& name)
{
    SpawnPool* pool = TryGet(name);
    if (pool == nullptr)
        RaiseKeyNotFound(name);
    return pool;
}

bool PoolRegistry::Contains(const std::string& name)
{
    return TryGet(name) != nullptr;
}

void PoolRegistry::OnPoolCreated(const std::string& name, std::function<void(SpawnPool*)> callback)
{
    if (SpawnPool* pool = TryGet(name))
    {
        callback(pool);
        return;
    }
    Tables().waiting.emplace(name, std::move(callback));
}

void PoolRegistry::Remove(SpawnPool* pool)
{
    PoolTables& tables = Tables();
    // Matches the pool, not its name, so destroying a pool whose name was taken over leaves the
    // newer entry in place.
    for (auto it = tables.pools.begin(); it != tables.pools.end();)
        it = it->second.Get() == pool ? tables.pools.erase(it) : std::next(it);
}

std::vector<PoolInstantiateHook>& PoolRegistry::GlobalInstantiateHooks()
{
    // Hands out the table's own vector: callers append and remove hooks in place, and a hook stays
    // in force until it is removed.
    return Tables().instantiateHooks;
}

std::vector<PoolDestroyHook>& PoolRegistry::GlobalDestroyHooks()
{
    return Tables().destroyHooks;
}

void RegisterPoolClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Create calls this each time, so an already registered class ends it here.
    if (ScriptClassFromName(image, "", "SpawnPool") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<SpawnPool>(image, "", "SpawnPool", OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<SpawnPool, &SpawnPool::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<SpawnPool, &SpawnPool::OnDestroy>(klass, "OnDestroy");
    ScriptAddField(klass, "poolName", ScriptTypeOf(ScriptGetCorlibClasses().string), kScriptFieldPublic, ScriptFieldOffset(&SpawnPool::poolName));
}
} // namespace GameKits
