/*
 * Drives an object pool through an endless cycle built from coroutines. Start launches
 * SpawnSequence, which ends by starting ReturnSequence, which in turn starts SpawnSequence again,
 * so one of the two is at work at a time. They pass nothing to each other directly: the pool
 * itself holds the row between them. ParticleLoop runs beside them on its own pool and never ends
 * by itself.
 */
#include "Game/Tables/Effects/PoolDemoSpawner.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Network/GameErrors.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Rendering/ParticleSystem.h"

#include <string>
#include <vector>

namespace Game
{
namespace pooldemospawner
{
namespace api = OrvexEngine;
using GameKits::PoolRegistry;
using GameKits::SpawnPool;

std::string Text(const ScriptRef<ScriptString>& text) { return text ? ScriptStringToUtf8(text.Get()) : std::string(); }

// Each sequence looks its pool up afresh, so a changed poolName takes effect at the next handover,
// not in the middle of a row.
ScriptRef<SpawnPool> NamedPool(const ScriptRef<ScriptString>& name) { return ScriptRef<SpawnPool>(PoolRegistry::Get(Text(name))); }

// Used again after waits, because a pool or instance may have been destroyed while the coroutine
// was suspended.
template<class T>
T& Required(const ScriptRef<T>& ref)
{
    if (!IsAlive(ref.Get()))
        RaiseNullReferenceError();
    return *ref.Get();
}
} // namespace pooldemospawner

void PoolDemoSpawner::Construct()
{
    poolName = ScriptStringNew("");
    particlesPoolName = ScriptStringNew("");
    spawnAmount = 50;
    spawnInterval = 0.25f;
}

void PoolDemoSpawner::Start()
{
    // The first step runs inside this call, so the first object appears in the same frame as
    // Start.
    StartCoroutine(SpawnSequence());
    if (particlesPoolName && particlesPoolName->m_Length > 0)
        StartCoroutine(ParticleLoop());
}

ScriptCoroutine PoolDemoSpawner::SpawnSequence()
{
    namespace d = pooldemospawner;
    ScriptRef<PoolDemoSpawner> self(this);
    int32_t remaining = self->spawnAmount;
    ScriptRef<d::SpawnPool> pool = d::NamedPool(self->poolName);
    while (remaining > 0)
    {
        ScriptRef<OrvexEngine::Transform> spawned = d::Required(pool).Spawn(self->prefab.Get());
        // With an amount of 50, the first object has remaining = 50 and lands at x = 2; the last
        // has remaining = 1 and lands at x = 51.
        d::Required(spawned).set_localPosition(OrvexEngine::Vector3(float(self->spawnAmount - remaining + 2), 0.0f, 0.0f));
        remaining -= 1;
        // The wait also follows the last spawn, so 50 objects at 0.25 s take 12.5 s before the
        // returns begin.
        co_yield NewWaitForSeconds(self->spawnInterval);
    }
    // Each sequence's first step runs inside the other's start: with nothing spawned (and then
    // nothing to return) the two would start each other for ever within one frame. A frame
    // passes first.
    if (self->spawnAmount <= 0)
        co_yield ScriptRef<ScriptObject>();
    self->StartCoroutine(self->ReturnSequence());
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine PoolDemoSpawner::ReturnSequence()
{
    namespace d = pooldemospawner;
    ScriptRef<PoolDemoSpawner> self(this);
    ScriptRef<d::SpawnPool> pool = d::NamedPool(self->poolName);
    // A snapshot: the walk despawns from the pool it reads.
    const std::vector<ScriptRef<OrvexEngine::Transform>> snapshot = d::Required(pool).SpawnedSnapshot();
    // Logged before the first despawn, so the text still shows the full row as spawned.
    OrvexEngine::Debug::Log(ScriptStringNew(pool->ToText().c_str()).Get());
    for (const ScriptRef<OrvexEngine::Transform>& instance : snapshot)
    {
        d::Required(pool).Despawn(instance.Get());
        co_yield NewWaitForSeconds(self->spawnInterval);
    }
    if (snapshot.empty())
        co_yield ScriptRef<ScriptObject>(); // as above
    self->StartCoroutine(self->SpawnSequence());
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine PoolDemoSpawner::ParticleLoop()
{
    namespace d = pooldemospawner;
    ScriptRef<PoolDemoSpawner> self(this);
    ScriptRef<d::SpawnPool> pool = d::NamedPool(self->particlesPoolName);
    ScriptRef<OrvexEngine::Transform> at = d::Required(self->particlePrefab).get_transform();
    // Position and rotation are read once, so moving the prefab later does not move the effects
    // spawned after that.
    const OrvexEngine::Vector3 position = at->get_position();
    const OrvexEngine::Quaternion rotation = at->get_rotation();
    for (;;)
    {
        ScriptRef<OrvexEngine::ParticleSystem> watched = d::Required(pool).Spawn(self->particlePrefab.Get(), position, rotation);
        // The check comes once a second, so an effect that ends at 2.5 s is noticed at 3 s. The
        // loop does not despawn this instance itself; the pool takes a finished effect back.
        while (d::Required(watched).IsAlive(true))
            co_yield NewWaitForSeconds(1.0f);
        ScriptRef<OrvexEngine::ParticleSystem> second = d::Required(pool).Spawn(self->particlePrefab.Get(), position, rotation);
        // The delayed return and the wait below are both 2 s and must stay matched, or the second
        // instance would overlap the next watched one or leave a gap.
        pool->Despawn(d::Required(second).get_transform().Get(), 2.0f);
        co_yield NewWaitForSeconds(2.0f);
    }
}

void RegisterPoolDemoSpawnerClass()
{
    namespace api = OrvexEngine;
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "PoolDemoSpawner") != nullptr)
        return;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const uint32_t pub = kScriptFieldPublic;
    ScriptClass* klass = api::RegisterScriptClassOf<PoolDemoSpawner>(image, "", "PoolDemoSpawner", api::ScriptClassOf<api::MonoBehaviour>());
    // Offsets come from the member pointers, so reordering the struct needs no change here, but
    // each type given must match its member.
    ScriptAddField(klass, "poolName", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&PoolDemoSpawner::poolName));
    ScriptAddField(klass, "prefab", ScriptTypeOf(api::ScriptClassOf<api::Transform>()), pub, ScriptFieldOffset(&PoolDemoSpawner::prefab));
    ScriptAddField(klass, "spawnAmount", ScriptTypeOf(c.int32), pub, ScriptFieldOffset(&PoolDemoSpawner::spawnAmount));
    ScriptAddField(klass, "spawnInterval", ScriptTypeOf(c.single), pub, ScriptFieldOffset(&PoolDemoSpawner::spawnInterval));
    ScriptAddField(klass, "particlesPoolName", ScriptTypeOf(c.string), pub, ScriptFieldOffset(&PoolDemoSpawner::particlesPoolName));
    ScriptAddField(klass, "particlePrefab", ScriptTypeOf(api::ScriptClassOf<api::ParticleSystem>()), pub,
                   ScriptFieldOffset(&PoolDemoSpawner::particlePrefab));
    // The coroutines are not registered because they are started directly from C++; the runtime
    // needs only the constructor and Start by name.
    ScriptAddVoidMethod<PoolDemoSpawner, &PoolDemoSpawner::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<PoolDemoSpawner, &PoolDemoSpawner::Start>(klass, "Start");
}
} // namespace Game
