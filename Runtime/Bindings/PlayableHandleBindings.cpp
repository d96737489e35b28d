// OrvexEngine.Experimental.Director.PlayableHandle: the validity test of a handle.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"

namespace playablehandle_bindings
{
// Answers 1 or 0 for a handle passed by pointer, testing the pointer before dereferencing it so
// that null counts as invalid; the function below enters it in the binding table under its script
// name.
int32_t IsValidInternal(const ScriptPlayableHandle* handle)
{
    return ReturnBool(handle != nullptr && IsPlayableHandleValid(*handle));
}
} // namespace playablehandle_bindings

void RegisterPlayableHandleBindings()
{
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Experimental.Director.PlayableHandle::INTERNAL_CALL_IsValidInternal", playablehandle_bindings::IsValidInternal),
    };
    RegisterBindingTable(entries);
}
