// OrvexEngine.Coroutine: the script handle's release of its coroutine record (its finalizer's
// call).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/Coroutine.h"

namespace coroutine_bindings
{
// The handle forgets the record as it lets go of it, so the finalizer after an explicit
// release finds nothing.
void ReleaseCoroutine(ScriptObject* self)
{
    if (self == nullptr)
        return;
    auto* handle = static_cast<ScriptCoroutineHandle*>(self);
    Coroutine* coroutine = handle->m_Ptr;
    if (coroutine == nullptr)
        return;
    handle->m_Ptr = nullptr;
    Coroutine::ReleaseFromScript(coroutine);
}
} // namespace coroutine_bindings

void RegisterCoroutineBindings()
{
    using namespace coroutine_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Coroutine::ReleaseCoroutine", ReleaseCoroutine),
    };
    RegisterBindingTable(entries);
}
