// The particle tests' fixtures: a time manager whose frames last what the test says, game
// objects with particle systems destroyed with the scope, and direct ways to put particles in
// a storage (the modules that would emit them change nothing yet).
#pragma once

#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRenderer.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemSettings.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdater.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Testing/LogCapture.h"

#include <vector>

namespace particletest
{
// The time manager of the test: each Frame lasts the given seconds (no clamp below 100 s).
class ParticleClock
{
public:
    explicit ParticleClock(float maximumParticleStep = 0.03f)
    {
        s_Seconds = 1.0;
        m_Previous = FindGameManager(kTimeManagerSlot);
        SetElapsedSecondsFunction(&Seconds);
        m_Time.ResetToDefaults();
        m_Time.SetMaximumDeltaTime(100.0f);
        m_Time.SetMaximumParticleDeltaTime(maximumParticleStep);
        m_Time.ResetTime(true);
        SetGameManager(kTimeManagerSlot, &m_Time);
        // The first frame keeps the reset times and the next lasts the nominal frame; from
        // then on a frame lasts what the clock moved.
        m_Time.Update();
        s_Seconds += 0.02;
        m_Time.Update();
    }
    ~ParticleClock()
    {
        SetGameManager(kTimeManagerSlot, m_Previous);
        SetElapsedSecondsFunction(nullptr);
    }
    ParticleClock(const ParticleClock&) = delete;
    ParticleClock& operator=(const ParticleClock&) = delete;

    // One frame of the given length (0: a frame in which no time passes).
    void Frame(double seconds)
    {
        s_Seconds += seconds;
        m_Time.Update();
    }
    TimeManager& Time() { return m_Time; }

private:
    static double Seconds() { return s_Seconds; }
    static inline double s_Seconds = 1.0;
    TimeManager m_Time{ kMemDefault };
    Object* m_Previous = nullptr;
};

// Game objects with a particle system each, destroyed with the scope.
class Systems
{
public:
    Systems() { EnsureObjectModel(); }
    ~Systems()
    {
        for (auto it = m_Made.rbegin(); it != m_Made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    Systems(const Systems&) = delete;
    Systems& operator=(const Systems&) = delete;

    // A system as added from code (it plays on awake), then stopped and cleared unless playing
    // is asked for; emission off unless asked for, so that only what the test puts in moves.
    ParticleSystem* Make(const char* name, bool playing = false, GameObject* parent = nullptr)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_Made.push_back(go->GetInstanceID());
        if (parent != nullptr)
            go->FindTransform()->SetParent(parent->FindTransform(), kSetParentLocalValues);
        ParticleSystem* system = static_cast<ParticleSystem*>(AddComponent(*go, ParticleSystem::GetTypeStatic()));
        // The play on awake drew its own seed: a restart with the fixed one.
        system->GetSettings().autoRandomSeed = false;
        system->SetRandomSeed(7);
        system->Stop(kParticleStopAndClear);
        if (playing)
            system->Play(true);
        return system;
    }

private:
    std::vector<int32_t> m_Made;
};

// Puts count particles at the end of the storage: at the position, moving at the velocity,
// with lifetime seconds to live and the given age (percent).
inline void AddParticles(ParticleStorage& storage, size_t count, const Vector3f& position, const Vector3f& velocity, float lifetime, float age = 0.0f)
{
    const size_t first = storage.GetCount();
    storage.Reserve(first + count);
    storage.Resize(first + count);
    for (size_t i = first; i < first + count; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = position[axis];
            storage.velocity[axis][i] = velocity[axis];
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        storage.size[0][i] = 1.0f;
        storage.color[i] = Color32(255, 255, 255, 255);
        storage.randomSeed[i] = uint32_t(i);
        storage.age[i] = age;
        storage.invStartLifetime[i] = 1.0f / lifetime;
    }
}
} // namespace particletest
