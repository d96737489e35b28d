// OrvexEngine.Behaviour: enabling and disabling a behaviour, and whether it is enabled on an
// active game object (which is when its managers hold it).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/PlayerLoop/Behaviour.h"

namespace behaviour_bindings
{
Behaviour& Self(const ScriptObject* self) { return *RequireNative<Behaviour>(self); }

int32_t get_enabled(ScriptObject* self) { return ReturnBool(Self(self).GetEnabled()); }
void set_enabled(ScriptObject* self, int32_t enabled) { Self(self).SetEnabled(ArgBool(enabled)); }
int32_t get_isActiveAndEnabled(ScriptObject* self) { return ReturnBool(Self(self).IsAddedToManager()); }
} // namespace behaviour_bindings

void RegisterBehaviourBindings()
{
    using namespace behaviour_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Behaviour::get_enabled", get_enabled),
        BINDING("OrvexEngine.Behaviour::set_enabled", set_enabled),
        BINDING("OrvexEngine.Behaviour::get_isActiveAndEnabled", get_isActiveAndEnabled),
    };
    RegisterBindingTable(entries);
}
