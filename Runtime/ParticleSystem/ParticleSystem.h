// The particle system component as far as the script calls reach it today: the main settings
// (cycle length, speed, seed, looping, prewarm, play on awake, the start delay), the emission
// module's enabled flag, and playback control: play with its restart (seed, start delay, cycle),
// stop with its two behaviours, clear and the alive test, over the system's particle count.
// Emission, the simulation step, update scheduling, culling, modules, the stored form and the
// renderer come with the particle module, on this class; until then nothing emits, and a system
// holds only the particles a caller puts in (SetParticleCount). Main thread.
#pragma once

#include "Runtime/Objects/Component.h"
#include "Runtime/Math/Random.h"

#include <cstddef>
#include <cstdint>

enum ParticleSystemStopBehavior : int32_t
{
    kParticleStopAndClear = 0,
    kParticleStopEmitting = 1, // also what every other value means
};

enum ParticlePlayState : int32_t
{
    kParticleStopped = 0,
    kParticlePlaying = 1,
    kParticlePaused = 2,
};

// The start delay's curve as far as it is read here: its mode and two constants. `scalar` is the
// constant in mode 0 (a constant), the upper constant in mode 3 (random between two constants)
// and the multiplier in the curve modes 1 and 2.
struct ParticleStartDelay
{
    enum Mode : int16_t
    {
        kScalar = 0,
        kCurve = 1,
        kTwoCurves = 2,
        kTwoScalars = 3,
    };
    int16_t mode = kScalar;
    float scalar = 0.0f;
    float minScalar = 0.0f;

    // The delay at the start of a cycle for a draw r in [0, 1] (the curve modes have no curve
    // here yet: their multiplier stands for the curve at time 0).
    float Evaluate(float r) const { return mode == kTwoScalars ? minScalar + (scalar - minScalar) * r : scalar; }
};

struct ParticleSystemSettings
{
    float lengthInSec = 5.0f;
    float simulationSpeed = 1.0f;
    uint32_t randomSeed = 0;
    bool autoRandomSeed = true;
    bool looping = true;
    bool prewarm = false;
    bool playOnAwake = true;
    ParticleStartDelay startDelay;
};

struct ParticleSystemRuntimeState
{
    ParticlePlayState playState = kParticleStopped;
    bool needsRestart = true;
    bool stopEmitting = false;
    bool firstUpdate = false;
    bool needsFullSimulation = false;
    bool emissionEnabled = true; // the emission module's flag
    float startDelayLeft = 0.0f;
    double playbackTime = 0.0;
    int32_t loopCount = 0;
    double stopTime = 0.0;
    double cullTime = 0.0;
};

class ParticleSystem : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(ParticleSystem, Component)
public:
    static constexpr int32_t kClassID = 198;

    explicit ParticleSystem(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}

    // Defaults, then a seed from the process's generator.
    void ResetToDefaults() override;

    // Playback. Each first completes the system's pending update work (SyncJob).
    void Play(bool allowPrewarm);
    void Stop(ParticleSystemStopBehavior behavior);
    void Clear();
    // True while the system is not stopped or still has particles.
    bool IsAlive() const;
    // Completes the system's update job (and, when asked, the renderer jobs reading it). No
    // update or renderer job exists yet, so there is nothing to wait for.
    void SyncJob(bool waitForRenderJobs) { (void)waitForRenderJobs; }

    // The start delay's scalar (see ParticleStartDelay), not an evaluation.
    float GetStartDelayScalar() const { return m_Settings.startDelay.scalar; }
    void SetStartDelay(const ParticleStartDelay& delay);
    bool GetLooping() const { return m_Settings.looping; }
    void SetLooping(bool looping) { m_Settings.looping = looping; }
    float GetLengthInSec() const { return m_Settings.lengthInSec; }
    void SetLengthInSec(float seconds) { m_Settings.lengthInSec = seconds; }
    uint32_t GetRandomSeed() const { return m_Settings.randomSeed; }
    void SetRandomSeed(uint32_t seed) { m_Settings.randomSeed = seed; }
    void SetAutoRandomSeed(bool automatic) { m_Settings.autoRandomSeed = automatic; }
    void SetPrewarm(bool prewarm) { m_Settings.prewarm = prewarm; }

    // The emission module's flag; a change makes the next update read the modules again. It
    // neither starts nor stops the system.
    bool GetEmissionEnabled() const { return m_State.emissionEnabled; }
    void SetEmissionEnabled(bool enabled);

    const ParticleSystemRuntimeState& GetState() const { return m_State; }
    size_t GetParticleCount() const { return m_ParticleCount; }
    void SetParticleCount(size_t count) { m_ParticleCount = count; }

private:
    ParticleSystemSettings m_Settings;
    ParticleSystemRuntimeState m_State;
    size_t m_ParticleCount = 0;
};

// The particle systems' own generator of automatic seeds (seeded from the wall clock when first
// used), apart from the engine's process-wide one so that other draws do not move it.
Xorshift128& GetParticleSeedGenerator();

void RegisterParticleSystemClasses();
