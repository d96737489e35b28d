/*
 * Spawns particle effects and sounds from pools on timers, and logs what pools do. The spawners
 * launch coroutines from Start; two of them find their pool by name in the registry, the audio one
 * takes the pool on its own object. One logger waits for a named pool to be created, the other
 * answers the spawned and despawned messages. RegisterPooledEffectClasses makes these types known
 * to the script runtime, with the fields and method names it reaches them by.
 */
#include "Game/Components/PooledEffects.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"

namespace Game
{
namespace api = OrvexEngine;
namespace EffectLiterals = GameLiterals::Services;
using GameKits::PoolRegistry;
using GameKits::SpawnPool;

namespace
{
// A null text gives an empty name, so the registry lookup is handed a string in either case.
std::string PoolNameText(ScriptString* text) { return text != nullptr ? ScriptStringToUtf8(text) : std::string(); }

// Uses the engine's own object test instead of a bare pointer comparison and raises the script
// null reference error before anything is dereferenced.
template<class T>
T& RequiredRef(const ScriptRef<T>& ref)
{
    if (!api::Object::op_Implicit(ref.Get()))
        ScriptRaiseNullReference();
    return *ref.Get();
}

ScriptRef<api::Transform> ComponentTransform(api::Component& component) { return component.get_transform(); }

// Raises when either the instance or its audio source is missing. The sound stops, but the
// instance is not given back to the pool here.
void StopSpawnedSource(const ScriptRef<api::Transform>& instance) { RequiredRef(RequiredRef(instance).GetComponent<api::AudioSource>()).Stop(); }

// The format must hold both {0} and {1}, because replace throws when find has no match. "{0} by
// {1}" with object Spark and pool Fx gives "Spark by Fx"; a missing pool leaves its place empty.
void LogPoolEvent(const char* format, api::Component* self, SpawnPool* by)
{
    std::string line = format;
    const std::string object = ScriptStringToUtf8(self->get_gameObject()->get_name().Get());
    const std::string poolName = api::Object::op_Implicit(by) ? by->Name() : std::string();
    line.replace(line.find("{0}"), 3, object);
    line.replace(line.find("{1}"), 3, poolName);
    api::Debug::Log(ScriptStringNew(line.c_str()).Get());
}
} // namespace

void LoopingEffectSpawner::Construct()
{
    interval = 0.25f;
    poolName = ScriptStringNew("");
}

void LoopingEffectSpawner::Start() { StartCoroutine(Routine()); }

// Each round waits, spawns one effect and polls it until it has died, spawns a second for 2
// seconds, then a third. With interval 0.25 and an effect that lives 4 seconds, the first spawns
// at 0.25, is polled at 3.25 and 6.25, the second spawns at 6.25, the third at 8.25, and the next
// round starts spawning at 8.5.
ScriptCoroutine LoopingEffectSpawner::Routine()
{
    ScriptRef<LoopingEffectSpawner> self(this);
    // The pool, the prefab and its position and rotation are read once, so later changes to them
    // go unseen; the interval is read again each round. A null pool raises at the first spawn,
    // after the first wait.
    SpawnPool* found = PoolRegistry::Get(PoolNameText(self->poolName.Get()));
    ScriptRef<SpawnPool> spawnPool(found);
    ScriptRef<api::Transform> prefab = ComponentTransform(RequiredRef(self->effect));
    const api::Vector3 position = prefab->get_position();
    const api::Quaternion rotation = prefab->get_rotation();
    for (;;)
    {
        co_yield NewWaitForSeconds(self->interval);
        ScriptRef<api::Transform> spawned = RequiredRef(spawnPool).Spawn(prefab.Get(), position, rotation, nullptr);
        ScriptRef<api::ParticleSystem> first = RequiredRef(spawned).GetComponent<api::ParticleSystem>();
        // The argument counts child particle systems too. Polling every 3 seconds means the next
        // step can come up to 3 seconds after the effect has died.
        while (RequiredRef(first).IsAlive(true))
            co_yield NewWaitForSeconds(3.0f);
        ScriptRef<api::Transform> second = spawnPool->Spawn(prefab.Get(), position, rotation, nullptr);
        // The despawn is delayed by the same 2 seconds that the routine then waits.
        spawnPool->Despawn(second.Get(), 2.0f);
        co_yield NewWaitForSeconds(2.0f);
        // The result is not kept, so this routine never despawns the third effect.
        RequiredRef(spawnPool).Spawn(prefab.Get(), position, rotation, nullptr);
    }
}

void AudioSpawnSequence::Construct() { interval = 2.0f; }

void AudioSpawnSequence::Start()
{
    // Fetched before the routines start, since both spawn from it. The sequence sound is optional;
    // a missing repeated sound raises in its routine.
    pool = GetComponent<SpawnPool>();
    StartCoroutine(RepeatRoutine());
    if (api::Object::op_Implicit(sequenceSound.Get()))
        StartCoroutine(SequenceRoutine());
}

// Spawns first and waits afterwards, so the first sound has no delay. The component's place and
// the interval are read anew each round, and a moved object therefore sounds from where it now
// stands.
ScriptCoroutine AudioSpawnSequence::RepeatRoutine()
{
    ScriptRef<AudioSpawnSequence> self(this);
    for (;;)
    {
        ScriptRef<api::Transform> at = self->get_transform();
        ScriptRef<api::Transform> spawned =
            RequiredRef(self->pool).Spawn(ComponentTransform(RequiredRef(self->repeatedSound)).Get(), at->get_position(), at->get_rotation(), nullptr);
        // Set on the spawned instance after the spawn, so each one gets its own pitch between 0.7
        // and 1.4.
        RequiredRef(RequiredRef(spawned).GetComponent<api::AudioSource>()).set_pitch(api::Random::Range(0.7f, 1.4f));
        co_yield NewWaitForSeconds(self->interval);
    }
}

// Runs once, with no loop: spawn at 0 seconds, despawn at 2, spawn at 3, stop at 5, spawn at 6,
// stop at 8. The first instance goes back to the pool by Despawn; the other two only have their
// source stopped.
ScriptCoroutine AudioSpawnSequence::SequenceRoutine()
{
    ScriptRef<AudioSpawnSequence> self(this);
    ScriptRef<api::Transform> sound = ComponentTransform(RequiredRef(self->sequenceSound));
    ScriptRef<api::Transform> instance = RequiredRef(self->pool).Spawn(sound.Get());
    co_yield NewWaitForSeconds(2.0f);
    RequiredRef(self->pool).Despawn(instance.Get());
    co_yield NewWaitForSeconds(1.0f);
    instance = RequiredRef(self->pool).Spawn(sound.Get());
    co_yield NewWaitForSeconds(2.0f);
    StopSpawnedSource(instance);
    co_yield NewWaitForSeconds(1.0f);
    instance = RequiredRef(self->pool).Spawn(sound.Get());
    co_yield NewWaitForSeconds(2.0f);
    StopSpawnedSource(instance);
}

void PeriodicEffectSpawner::Construct()
{
    poolName = ScriptStringNew("");
    interval = 1.0f;
}

void PeriodicEffectSpawner::Start() { StartCoroutine(Routine()); }

// Spawns at once and then after each interval, at this component's own place. The pool name,
// prefab and interval are read anew each round, so changes to them take effect at the next spawn.
ScriptCoroutine PeriodicEffectSpawner::Routine()
{
    ScriptRef<PeriodicEffectSpawner> self(this);
    for (;;)
    {
        SpawnPool* spawnPool = PoolRegistry::Get(PoolNameText(self->poolName.Get()));
        ScriptRef<api::Transform> at = self->get_transform();
        spawnPool->Spawn(ComponentTransform(RequiredRef(self->prefab)).Get(), at->get_position(), at->get_rotation(), nullptr);
        co_yield NewWaitForSeconds(self->interval);
    }
}

void PoolCreatedLogger::Start()
{
    ScriptRef<PoolCreatedLogger> self(this);
    // The callback can come after the component has been destroyed. The captured reference keeps
    // the script object reachable, and the test then drops the call.
    PoolRegistry::OnPoolCreated(EffectLiterals::kWatchedPoolName, [self](SpawnPool* created) {
        if (api::Object::op_Implicit(self.Get()))
            self->OnPoolCreated(created);
    });
}

void PoolCreatedLogger::OnPoolCreated(SpawnPool* createdPool)
{
    const std::string line = std::string(EffectLiterals::kPoolCreatedLine) + (api::Object::op_Implicit(createdPool) ? createdPool->Name() : std::string());
    api::Debug::Log(ScriptStringNew(line.c_str()).Get());
}

// The pool is the sender; the object named in the line is the one this component sits on.
void PoolEventLogger::OnSpawned(SpawnPool* by) { LogPoolEvent(EffectLiterals::kPoolSpawnedFormat, this, by); }
void PoolEventLogger::OnDespawned(SpawnPool* by) { LogPoolEvent(EffectLiterals::kPoolDespawnedFormat, this, by); }

void RegisterPooledEffectClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // LoopingEffectSpawner is the first class registered below and stands for the whole set: once
    // it is found, a repeated call adds nothing.
    if (ScriptClassFromName(image, "", "LoopingEffectSpawner") != nullptr)
        return;
    // Must come before the audio class below, whose pool field is typed with the SpawnPool class.
    GameKits::RegisterPoolClasses();
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType single = ScriptTypeOf(c.single);
    const ScriptType text = ScriptTypeOf(c.string);
    const ScriptType particles = ScriptTypeOf(api::ScriptClassOf<api::ParticleSystem>());
    const ScriptType source = ScriptTypeOf(api::ScriptClassOf<api::AudioSource>());

    ScriptClass* looping = api::RegisterScriptClassOf<LoopingEffectSpawner>(image, "", "LoopingEffectSpawner", behaviour);
    ScriptAddField(looping, "interval", single, kScriptFieldPublic, ScriptFieldOffset(&LoopingEffectSpawner::interval));
    ScriptAddField(looping, "poolName", text, kScriptFieldPublic, ScriptFieldOffset(&LoopingEffectSpawner::poolName));
    ScriptAddField(looping, "effect", particles, kScriptFieldPublic, ScriptFieldOffset(&LoopingEffectSpawner::effect));
    ScriptAddVoidMethod<LoopingEffectSpawner, &LoopingEffectSpawner::Construct>(looping, ".ctor");
    ScriptAddVoidMethod<LoopingEffectSpawner, &LoopingEffectSpawner::Start>(looping, "Start");

    ScriptClass* sequence = api::RegisterScriptClassOf<AudioSpawnSequence>(image, "", "AudioSpawnSequence", behaviour);
    ScriptAddField(sequence, "repeatedSound", source, kScriptFieldPublic, ScriptFieldOffset(&AudioSpawnSequence::repeatedSound));
    ScriptAddField(sequence, "sequenceSound", source, kScriptFieldPublic, ScriptFieldOffset(&AudioSpawnSequence::sequenceSound));
    ScriptAddField(sequence, "interval", single, kScriptFieldPublic, ScriptFieldOffset(&AudioSpawnSequence::interval));
    // Registered without the public flag, unlike the fields around it, because Start fills it in.
    ScriptAddField(sequence, "pool", ScriptTypeOf(api::ScriptClassOf<SpawnPool>()), 0, ScriptFieldOffset(&AudioSpawnSequence::pool));
    ScriptAddVoidMethod<AudioSpawnSequence, &AudioSpawnSequence::Construct>(sequence, ".ctor");
    ScriptAddVoidMethod<AudioSpawnSequence, &AudioSpawnSequence::Start>(sequence, "Start");

    ScriptClass* periodic = api::RegisterScriptClassOf<PeriodicEffectSpawner>(image, "", "PeriodicEffectSpawner", behaviour);
    ScriptAddField(periodic, "poolName", text, kScriptFieldPublic, ScriptFieldOffset(&PeriodicEffectSpawner::poolName));
    ScriptAddField(periodic, "prefab", particles, kScriptFieldPublic, ScriptFieldOffset(&PeriodicEffectSpawner::prefab));
    ScriptAddField(periodic, "interval", single, kScriptFieldPublic, ScriptFieldOffset(&PeriodicEffectSpawner::interval));
    ScriptAddVoidMethod<PeriodicEffectSpawner, &PeriodicEffectSpawner::Construct>(periodic, ".ctor");
    ScriptAddVoidMethod<PeriodicEffectSpawner, &PeriodicEffectSpawner::Start>(periodic, "Start");

    ScriptClass* created = api::RegisterScriptClassOf<PoolCreatedLogger>(image, "", "PoolCreatedLogger", behaviour);
    ScriptAddVoidMethod<PoolCreatedLogger, &PoolCreatedLogger::Start>(created, "Start");
    api::AddScriptMethod<&PoolCreatedLogger::OnPoolCreated>(created, "OnPoolCreated");

    ScriptClass* events = api::RegisterScriptClassOf<PoolEventLogger>(image, "", "PoolEventLogger", behaviour);
    // Registered under the pool's message names and not the C++ method names, since those are the
    // names the messages are sent by.
    api::AddScriptMethod<&PoolEventLogger::OnSpawned>(events, GameKits::kPoolSpawnedMessage);
    api::AddScriptMethod<&PoolEventLogger::OnDespawned>(events, GameKits::kPoolDespawnedMessage);
}
} // namespace Game
