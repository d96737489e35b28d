// OrvexEngine.CullingGroup: the native culling group hangs off the script object's first field.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Shadows/CullingGroup.h"

namespace cullinggroup_bindings
{
// A second Dispose finds the field cleared and only clears it again.
void Dispose(ScriptObject* self)
{
    CheckNullReference(self);
    if (auto* group = static_cast<CullingGroup*>(GetNativePointerField(self)))
    {
        CullingGroup::Destroy(group);
        FreeMemory(group, kMemCulling);
    }
    SetNativePointerField(self, nullptr);
}

// The finaliser's call when Dispose never came. It may run on any thread, where destroying a
// group the main thread's cull jobs and registry use would race with them: the group goes
// quiet now and is destroyed on the main thread.
void FinalizerFailure(ScriptObject* self)
{
    ErrorString("Culling group was not disposed. You have to call Dispose explicitly from the main thread. This will likely result in a crash.");
    if (self == nullptr)
        return;
    CullingGroup::DestroyAndFreeWhenSafe(static_cast<CullingGroup*>(GetNativePointerField(self)));
    SetNativePointerField(self, nullptr);
}
} // namespace cullinggroup_bindings

void RegisterCullingGroupBindings()
{
    using namespace cullinggroup_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.CullingGroup::Dispose", Dispose),
        BINDING("OrvexEngine.CullingGroup::FinalizerFailure", FinalizerFailure),
    };
    RegisterBindingTable(entries);
}
