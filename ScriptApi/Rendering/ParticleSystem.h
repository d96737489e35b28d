// Particle systems from the script side: play, stop, clear and the alive test of a system,
// optionally applied to the systems below it (the walk descends only through children that carry
// a particle system and stops at the first system an operation reports true for), the emission
// module, old properties kept for old code, and the legacy emitter and animator components. Every
// operation forwards to the particle system's internal calls. Main thread.
#pragma once

#include "ScriptApi/Core/AsyncInvoke.h"
#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Core/Component.h"

#include <cstdint>

namespace OrvexEngine
{
enum class ParticleSystemStopBehavior : int32_t
{
    StopAndClear = 0, // stop emitting and remove the live particles
    StopEmitting = 1, // stop emitting; live particles finish their lives
};

struct ParticleSystem;

// The emission part of a system's settings.
struct EmissionModule
{
    ParticleSystem* m_ParticleSystem;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_ParticleSystem", "EmissionModule" };

    void set_enabled(bool value);
};

struct ParticleSystem : Component
{
    // The walk's callback: an operation applied to one system, answering true to end the walk.
    struct SystemVisitor : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        bool Invoke(ParticleSystem* system);
        ScriptRef<AsyncResult> BeginInvoke(ParticleSystem* system, AsyncCallback* callback, ScriptObject* object);
        // The visitor's answer, unboxed.
        bool EndInvoke(AsyncResult* result);
    };
    // Applies the visitor to the system and, with children, to the systems below it: the walk
    // descends only through children that carry a live system and ends at the first one the
    // visitor answers true for (the system's own answer does not end it). A null system raises
    // NullReferenceException before the visitor runs.
    static bool IterateParticleSystems(ParticleSystem* system, bool withChildren, SystemVisitor* visitor);

    void Play() { Play(true); }
    void Play(bool withChildren);
    void Stop() { Stop(true); }
    void Stop(bool withChildren) { Stop(withChildren, ParticleSystemStopBehavior::StopEmitting); }
    void Stop(bool withChildren, ParticleSystemStopBehavior stopBehavior);
    void Clear() { Clear(true); }
    void Clear(bool withChildren);
    // True when this system, or with children one below it, is alive.
    bool IsAlive() { return IsAlive(true); }
    bool IsAlive(bool withChildren);

    EmissionModule get_emission() { return EmissionModule{ this }; }

    // Old properties: use the main and emission modules instead.
    [[deprecated("startDelay property is deprecated. Use main.startDelay or main.startDelayMultiplier instead.")]] float get_startDelay();
    [[deprecated("loop property is deprecated. Use main.loop instead.")]] bool get_loop();
    [[deprecated("enableEmission property is deprecated. Use emission.enabled instead.")]] void set_enableEmission(bool value);

    // The natives; each takes the system first.
    static bool Internal_Play(ParticleSystem* self);
    static bool Internal_Stop(ParticleSystem* self, ParticleSystemStopBehavior stopBehavior);
    static bool Internal_Clear(ParticleSystem* self);
    static bool Internal_IsAlive(ParticleSystem* self);
};

// The legacy particle components.
struct [[deprecated("This component is part of the legacy particle system, which is deprecated and will be removed in a future release. Use the ParticleSystem component instead.")]] ParticleEmitter
    : Component
{
    void set_emit(bool value);
    int32_t get_particleCount();
};

struct [[deprecated("This component is part of the legacy particle system, which is deprecated and will be removed in a future release. Use the ParticleSystem component instead.")]] ParticleAnimator
    : Component
{
    void set_autodestruct(bool value);
};

void RegisterParticleSystemClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
