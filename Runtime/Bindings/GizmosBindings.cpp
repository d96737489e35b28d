// OrvexEngine.Gizmos: editor drawing aids, which a player never shows; every call does nothing.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"

namespace gizmos_bindings
{
void INTERNAL_CALL_DrawLine(const void*, const void*) {}
void INTERNAL_CALL_DrawWireSphere(const void*, float) {}
void INTERNAL_CALL_DrawSphere(const void*, float) {}
void INTERNAL_set_color(const void*) {}
} // namespace gizmos_bindings

void RegisterGizmosBindings()
{
    using namespace gizmos_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Gizmos::INTERNAL_CALL_DrawLine", INTERNAL_CALL_DrawLine),
        BINDING("OrvexEngine.Gizmos::INTERNAL_CALL_DrawWireSphere", INTERNAL_CALL_DrawWireSphere),
        BINDING("OrvexEngine.Gizmos::INTERNAL_CALL_DrawSphere", INTERNAL_CALL_DrawSphere),
        BINDING("OrvexEngine.Gizmos::INTERNAL_set_color", INTERNAL_set_color),
    };
    RegisterBindingTable(entries);
}
