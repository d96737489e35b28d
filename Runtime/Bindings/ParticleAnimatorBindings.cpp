// OrvexEngine.ParticleAnimator: the legacy animator's autodestruct switch.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/ParticleSystem/Legacy/LegacyParticles.h"

namespace particleanimator_bindings
{
// Passes a script's autodestruct switch on to the native particle animator; the flag arrives as a
// 32-bit integer, and any nonzero value, such as 2 or -1, turns the switch on.
void set_autodestruct(ScriptObject* self, int32_t on) { RequireNative<ParticleAnimator>(self)->SetAutodestruct(on != 0); }
} // namespace particleanimator_bindings

void RegisterParticleAnimatorBindings()
{
    using namespace particleanimator_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.ParticleAnimator::set_autodestruct", set_autodestruct),
    };
    RegisterBindingTable(entries);
}
