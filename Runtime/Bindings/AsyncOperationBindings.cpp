// OrvexEngine.AsyncOperation: what a script reads and sets of an operation it holds (done,
// progress, priority, scene activation) and its release. A managed operation without its
// native operation raises NullReferenceException "GetRef".
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/Coroutine.h"
#include "Runtime/Serialize/AsyncOperation.h"

namespace asyncoperation_bindings
{
AsyncOperation& Self(const ScriptObject* self) { return *RequireNativePointer<AsyncOperation>(self); }

// One release, shared with the finalizer: a destroy followed by the finalizer (or a second
// destroy) releases nothing more.
void InternalDestroy(ScriptObject* self) { ReleaseScriptAsyncOperation(self); }
int32_t get_isDone(ScriptObject* self) { return ReturnBool(Self(self).IsDone()); }
float get_progress(ScriptObject* self) { return Self(self).GetProgress(); }
int32_t get_priority(ScriptObject* self) { return Self(self).GetPriority(); }
void set_priority(ScriptObject* self, int32_t priority) { SetAsyncOperationPriorityFromScript(Self(self), priority); }
int32_t get_allowSceneActivation(ScriptObject* self) { return ReturnBool(Self(self).GetAllowSceneActivation()); }
void set_allowSceneActivation(ScriptObject* self, int32_t allow) { Self(self).SetAllowSceneActivation(ArgBool(allow)); }
} // namespace asyncoperation_bindings

void RegisterAsyncOperationBindings()
{
    using namespace asyncoperation_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.AsyncOperation::InternalDestroy", InternalDestroy),
        BINDING("OrvexEngine.AsyncOperation::get_isDone", get_isDone),
        BINDING("OrvexEngine.AsyncOperation::get_progress", get_progress),
        BINDING("OrvexEngine.AsyncOperation::get_priority", get_priority),
        BINDING("OrvexEngine.AsyncOperation::set_priority", set_priority),
        BINDING("OrvexEngine.AsyncOperation::get_allowSceneActivation", get_allowSceneActivation),
        BINDING("OrvexEngine.AsyncOperation::set_allowSceneActivation", set_allowSceneActivation),
    };
    RegisterBindingTable(entries);
}
