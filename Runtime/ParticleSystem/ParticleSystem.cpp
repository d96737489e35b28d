#include "Runtime/ParticleSystem/ParticleSystem.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <algorithm>
#include <ctime>

ORVEX_DEFINE_OBJECT_CLASS(ParticleSystem)

namespace
{
double ParticleNow()
{
    const TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? time->GetCurTime() : 0.0;
}

// The first draw of a generator seeded with the system's seed: a start delay is evaluated once
// per play from it.
float FirstDrawOf(uint32_t seed)
{
    Xorshift128 random;
    random.Seed(seed);
    return random.NextFloat();
}
} // namespace

Xorshift128& GetParticleSeedGenerator()
{
    static Xorshift128 generator = [] {
        Xorshift128 seeded;
        seeded.Seed(static_cast<uint32_t>(std::time(nullptr)));
        return seeded;
    }();
    return generator;
}

void ParticleSystem::ResetToDefaults()
{
    Component::ResetToDefaults();
    m_Settings = ParticleSystemSettings();
    m_Settings.randomSeed = GetParticleSeedGenerator().NextUInt32();
}

void ParticleSystem::SetStartDelay(const ParticleStartDelay& delay)
{
    m_Settings.startDelay = delay;
    m_Settings.startDelay.scalar = std::max(m_Settings.startDelay.scalar, 0.0f);
}

void ParticleSystem::SetEmissionEnabled(bool enabled)
{
    SyncJob(true);
    m_State.emissionEnabled = enabled;
    m_State.needsFullSimulation = true;
}

void ParticleSystem::Play(bool allowPrewarm)
{
    SyncJob(true);
    const GameObject* owner = GetGameObjectPtr();
    if (owner == nullptr || !owner->IsActive())
        return;
    if (m_State.needsRestart)
    {
        if (m_Settings.autoRandomSeed)
            m_Settings.randomSeed = GetParticleSeedGenerator().NextUInt32();
        // A prewarmed system is simulated ahead instead; the simulation comes with the module,
        // so here it starts without a delay.
        const bool prewarmed = m_Settings.prewarm && allowPrewarm;
        m_State.startDelayLeft = prewarmed ? 0.0f : m_Settings.startDelay.Evaluate(FirstDrawOf(m_Settings.randomSeed));
        m_State.playbackTime = 0.0;
        m_State.loopCount = 0;
        m_State.needsFullSimulation = false;
        m_State.needsRestart = false;
    }
    m_State.playState = kParticlePlaying;
    m_State.stopEmitting = false;
    m_State.firstUpdate = true;
}

void ParticleSystem::Stop(ParticleSystemStopBehavior behavior)
{
    SyncJob(true);
    m_State.needsRestart = true;
    m_State.stopEmitting = true;
    m_State.stopTime = ParticleNow();
    if (behavior == kParticleStopAndClear || m_ParticleCount == 0)
        Clear();
}

void ParticleSystem::Clear()
{
    SyncJob(true);
    m_ParticleCount = 0;
    m_State.cullTime = 0.0;
    m_State.stopTime = 0.0;
    if (m_State.stopEmitting)
        m_State.playState = kParticleStopped;
}

bool ParticleSystem::IsAlive() const
{
    return m_State.playState != kParticleStopped || m_ParticleCount != 0;
}

void RegisterParticleSystemClasses()
{
    RegisterObjectClass<ParticleSystem>("ParticleSystem", ParticleSystem::kClassID);
}
