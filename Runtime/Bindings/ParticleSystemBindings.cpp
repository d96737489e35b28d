// OrvexEngine.ParticleSystem: play, stop, clear and the alive test, the looping flag and the
// start delay's scalar, and the emission module's switch. Each call first completes the
// system's pending update work. A null or destroyed receiver raises NullReferenceException; a
// module value that no system handed out has no system and raises it with its own text.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"

namespace particlesystem_bindings
{
ParticleSystem& Synced(const ScriptObject* self)
{
    ParticleSystem& system = *RequireNative<ParticleSystem>(self);
    system.SyncJob(true);
    return system;
}

// Play, clear and stop answer false: the script side's walk over child systems reads the answer
// only of the alive test.
int32_t Internal_Clear(ScriptObject* self)
{
    Synced(self).Clear();
    return ReturnBool(false);
}
int32_t Internal_IsAlive(ScriptObject* self) { return ReturnBool(Synced(self).IsAlive()); }
int32_t Internal_Play(ScriptObject* self)
{
    Synced(self).Play(true);
    return ReturnBool(false);
}
// Behaviours other than 0 and 1 stop emitting.
int32_t Internal_Stop(ScriptObject* self, int32_t behavior)
{
    Synced(self).Stop(behavior == kParticleStopAndClear ? kParticleStopAndClear : kParticleStopEmitting);
    return ReturnBool(false);
}
int32_t get_loop(ScriptObject* self) { return ReturnBool(Synced(self).GetLooping()); }
float get_startDelay(ScriptObject* self) { return Synced(self).GetStartDelayScalar(); }

void EmissionSetEnabled(ScriptObject* system, int32_t enabled)
{
    ParticleSystem* native = OptionalNative<ParticleSystem>(system);
    if (native == nullptr)
        RaiseNullReferenceException("Do not create your own module instances, get them from a ParticleSystem instance");
    native->SyncJob(true);
    native->SetEmissionEnabled(ArgBool(enabled));
}
} // namespace particlesystem_bindings

void RegisterParticleSystemBindings()
{
    using namespace particlesystem_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.ParticleSystem::Internal_Clear", Internal_Clear),
        BINDING("OrvexEngine.ParticleSystem::Internal_IsAlive", Internal_IsAlive),
        BINDING("OrvexEngine.ParticleSystem::Internal_Play", Internal_Play),
        BINDING("OrvexEngine.ParticleSystem::Internal_Stop", Internal_Stop),
        BINDING("OrvexEngine.ParticleSystem::get_loop", get_loop),
        BINDING("OrvexEngine.ParticleSystem::get_startDelay", get_startDelay),
        BINDING("OrvexEngine.ParticleSystem/EmissionModule::SetEnabled", EmissionSetEnabled),
    };
    RegisterBindingTable(entries);
}
