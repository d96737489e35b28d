// OrvexEngine.ParticleEmitter: the legacy emitter's emission switch and particle count.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"

namespace particleemitter_bindings
{
// Lets scripts switch a legacy emitter on or off and read how many particles it has; both calls
// turn the managed receiver into a native reference through one helper.
ParticleEmitter& Self(const ScriptObject* self) { return *RequireNative<ParticleEmitter>(self); }

void set_emit(ScriptObject* self, int32_t emit) { Self(self).SetEmit(ArgBool(emit)); }
// The native count is converted to the signed 32-bit integer that the script signature returns.
int32_t get_particleCount(ScriptObject* self) { return static_cast<int32_t>(Self(self).GetParticleCount()); }
} // namespace particleemitter_bindings

void RegisterParticleEmitterBindings()
{
    using namespace particleemitter_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.ParticleEmitter::set_emit", set_emit),
        BINDING("OrvexEngine.ParticleEmitter::get_particleCount", get_particleCount),
    };
    RegisterBindingTable(entries);
}
