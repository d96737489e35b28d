/*
 * Drives script enumerators as coroutines that belong to a behaviour. CreateCoroutine links a new
 * record and runs its first step at once; Run calls MoveNext, then reads Current and turns the
 * yielded value into a way to resume: a delayed call, another coroutine, a web request or an
 * asynchronous operation. These come back through ContinueCoroutine or, for a waiting coroutine,
 * straight through Run. A pending wake-up holds a reference to the record, and a separate flag
 * keeps the memory for a script handle after the count reaches zero.
 */
#include "Runtime/Mono/Coroutine.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/AsyncOperation.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/PlayerLoop/DelayedCallManager.h"

#include <cmath>
#include <limits>

namespace coroutine_detail
{
// Raised in CreateCoroutine and lowered in Free, so a finished record that still has a script
// handle is counted.
size_t s_LiveRecords = 0;

enum : int32_t
{
    kModeNextFrameAfterUpdate = 10, // 2 | 8
    kModeFixedUpdate = 1,
    kModeEndOfFrame = 32,
};

Coroutine* FromNode(CoroutineListNode* node)
{
    return reinterpret_cast<Coroutine*>(node); // the list node is the record's first member
}

// The list is circular around its head. An empty head must point to itself, and then the same
// writes also handle the first insertion.
void LinkTail(CoroutineListNode& head, Coroutine* coroutine)
{
    CoroutineListNode& node = coroutine->listNode;
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

void Unlink(Coroutine* coroutine)
{
    CoroutineListNode& node = coroutine->listNode;
    // A null next means the record is in no list. StopCoroutineRecord unlinks early and the last
    // Release unlinks again, so the second call has to do nothing.
    if (node.next == nullptr)
        return;
    node.previous->next = node.next;
    node.next->previous = node.previous;
    node.previous = nullptr;
    node.next = nullptr;
}

void Free(Coroutine* coroutine)
{
    --s_LiveRecords;
    delete coroutine;
}

int32_t InstanceIDOf(const Coroutine* coroutine)
{
    return coroutine->behaviour ? coroutine->behaviour->GetInstanceID() : 0;
}

ScriptMethod* EnumeratorMethod(bool moveNext)
{
    const CommonScriptingClasses& common = GetCommonScriptingClasses();
    ScriptMethod* method = moveNext ? common.ienumeratorMoveNext : common.ienumeratorCurrent;
    // Without an entry in the common table the method is looked up by name; get_Current is the
    // getter behind the Current property.
    if (method == nullptr)
        method = ScriptClassGetMethod(ScriptGetCorlibClasses().ienumerator, moveNext ? "MoveNext" : "get_Current", 0);
    return method;
}

// Schedules the next step; the caller has taken the reference the wake-up holds.
void ScheduleTaken(Coroutine* coroutine, int32_t mode, float time)
{
    GetDelayedCallManager().CallDelayed(&Coroutine::ContinueCoroutine, InstanceIDOf(coroutine), coroutine, &Coroutine::Release, mode,
                                        time, 0.0f);
}

// The scheduled call keeps a raw pointer to the record, so a reference is taken first and Release
// is passed along as its clean-up.
void Schedule(Coroutine* coroutine, int32_t mode, float time)
{
    Coroutine::Retain(coroutine);
    ScheduleTaken(coroutine, mode, time);
}

bool InvokeMoveNext(Coroutine* coroutine, bool* threw)
{
    ScriptObject* enumerator = coroutine->GetEnumerator();
    const int32_t instanceID = InstanceIDOf(coroutine);
    uint8_t result = 0;
    ScriptMethod* setup = HasEngineScriptClassTable() ? GetEngineScriptClassTable().SetupCoroutine_InvokeMoveNext : nullptr;
    ScriptRef<ScriptException> exception;
    // The engine's helper is preferred when the class table has it. It reports through a raw
    // pointer to result, which starts at 0, so a helper that throws before writing leaves "no more
    // steps".
    if (setup != nullptr)
    {
        ScriptMethodCall call(setup);
        call.AddObject(enumerator);
        call.AddRawPointer(&result);
        call.SetInstanceID(instanceID);
        call.Invoke(&exception);
    }
    else
    {
        ScriptMethodCall call(coroutine->moveNext, enumerator);
        call.SetInstanceID(instanceID);
        result = call.InvokeBool(&exception) ? 1 : 0;
    }
    *threw = bool(exception);
    // An exception also answers false; the separate flag lets Run tell a failure from a normal
    // end.
    return !exception && result != 0;
}

// The engine's class of a row; null when there is no table (every test then answers false).
bool IsOfEngineClass(ScriptClass* klass, const EngineScriptClassTable* table, ScriptClass* EngineScriptClassTable::*row)
{
    if (table == nullptr)
        return false;
    ScriptClass* engine = table->*row;
    if (engine == nullptr)
        return false;
    // The yield instructions are sealed: every step tests several of them, and a sealed class
    // is only ever its own instance's class, so no walk of the yielded class's bases is needed.
    if (klass == engine || (engine->typeFlags & kScriptTypeAttrSealed) != 0)
        return klass == engine;
    return ScriptingClassIsSubclassOf(klass, engine);
}

// Picks the way to resume from the yielded object's class, first match wins, and anything
// unrecognised waits like a null value. A branch that arranges a wake-up takes one reference for
// it, and a branch that arranges none leaves the count as it was. An extra or missing reference
// here would leak the record or free it too early.
void HandleYieldedValue(Coroutine* coroutine, ScriptObject* yielded)
{
    ScriptClass* klass = yielded->m_Class;
    MonoBehaviour& behaviour = *coroutine->behaviour;
    // The table is read once for the step's several class tests.
    const EngineScriptClassTable* table = HasEngineScriptClassTable() ? &GetEngineScriptClassTable() : nullptr;
    if (IsOfEngineClass(klass, table, &EngineScriptClassTable::WaitForSeconds))
    {
        const float seconds = static_cast<ScriptWaitForSeconds*>(yielded)->m_Seconds;
        if (std::isnan(seconds))
        {
            ErrorString("float.NaN has been passed into WaitForSeconds which will result in an infinite wait time.");
            // A NaN due time would break the schedule's ordering and hold up every later call;
            // an infinite one sorts last and never comes due, which is the promised wait.
            Schedule(coroutine, kModeNextFrameAfterUpdate, std::numeric_limits<float>::infinity());
            return;
        }
        Schedule(coroutine, kModeNextFrameAfterUpdate, seconds);
        return;
    }
    if (IsOfEngineClass(klass, table, &EngineScriptClassTable::WaitForFixedUpdate))
    {
        Schedule(coroutine, kModeFixedUpdate, 0.0f);
        return;
    }
    if (IsOfEngineClass(klass, table, &EngineScriptClassTable::WaitForEndOfFrame))
    {
        Schedule(coroutine, kModeEndOfFrame, -1.0f);
        return;
    }
    if (ScriptingClassIsSubclassOf(klass, ScriptGetCorlibClasses().ienumerator))
    {
        // Taken before the nested coroutine is created, because creation runs its first step at
        // once and that script code may stop this coroutine.
        Coroutine::Retain(coroutine);
        Coroutine* nested = nullptr;
        if (!CreateCoroutine(behaviour, yielded, nullptr, &nested))
        {
            Coroutine::Release(coroutine);
            return;
        }
        // The nested coroutine left nothing pending after its first step, so there is nothing to
        // wait for. The reference already taken passes to the delayed call.
        if (nested == nullptr)
        {
            ScheduleTaken(coroutine, kModeNextFrameAfterUpdate, 0.0f);
            return;
        }
        nested->waiter = coroutine; // holds the reference taken above
        nested->paired = true;
        // The links run both ways: waiter lets the nested record resume this one when it ends, and
        // waitingFor lets this one detach itself when it is stopped.
        coroutine->waitingFor = nested;
        coroutine->paired = true;
        return;
    }
    if (IsOfEngineClass(klass, table, &EngineScriptClassTable::Coroutine))
    {
        Coroutine* awaited = static_cast<ScriptCoroutineHandle*>(yielded)->m_Ptr;
        if (awaited == nullptr)
        {
            Schedule(coroutine, kModeNextFrameAfterUpdate, 0.0f);
            return;
        }
        // An awaited coroutine that has ended will not resume anybody, so the next step runs right
        // here, nested in the current one, and needs no reference.
        if (awaited->done)
        {
            Coroutine::ContinueCoroutine(&behaviour, coroutine);
            return;
        }
        // There is a single waiter slot; overwriting it would lose the first waiter together with
        // the reference held for it.
        if (awaited->waiter != nullptr)
        {
            LogMessage("Another coroutine is already waiting for this coroutine!\nCurrently only one coroutine can wait for another coroutine!",
                       0, "", 0, kLogModeLog, behaviour.GetInstanceID());
            return;
        }
        Coroutine::Retain(coroutine);
        awaited->waiter = coroutine;
        coroutine->waitingFor = awaited;
        return;
    }
    if (IsOfEngineClass(klass, table, &EngineScriptClassTable::WWW))
    {
        const WebRequestModuleInterface* web = GetWebRequestServices();
        void* request = web && web->nativeRequestOfWWW ? web->nativeRequestOfWWW(yielded) : nullptr;
        if (request == nullptr || web->waitForRequestThenContinue == nullptr)
            return;
        Coroutine::Retain(coroutine);
        web->waitForRequestThenContinue(request, &Coroutine::ContinueCoroutine, behaviour, coroutine, &Coroutine::Release);
        return;
    }
    if (IsOfEngineClass(klass, table, &EngineScriptClassTable::AsyncOperation) && static_cast<ScriptAsyncOperation*>(yielded)->m_Ptr != nullptr)
    {
        AsyncOperation* operation = static_cast<ScriptAsyncOperation*>(yielded)->m_Ptr;
        Coroutine::Retain(coroutine);
        // No callback is set on a finished operation; a delayed call takes over the reference
        // instead.
        if (operation->IsDone())
        {
            ScheduleTaken(coroutine, kModeNextFrameAfterUpdate, 0.0f);
            return;
        }
        // The operation has room for one callback, and replacing it would strand the coroutine
        // that registered first. This one carries on through a delayed call instead of waiting.
        if (operation->HasCompletionCallback())
        {
            ErrorString("This asynchronous operation is already being yielded from another coroutine. An asynchronous operation can only be yielded once.");
            ScheduleTaken(coroutine, kModeNextFrameAfterUpdate, 0.0f);
            return;
        }
        operation->SetCompletionCallback(&Coroutine::ContinueCoroutine, &behaviour, coroutine, &Coroutine::Release);
        // The field can still hold the operation of an earlier yield, which is given back here.
        // The new one is retained so that stopping or releasing the record can still clear its
        // callback.
        if (coroutine->asyncOperation != nullptr)
            coroutine->asyncOperation->Release();
        coroutine->asyncOperation = operation;
        operation->Retain();
        return;
    }
    Schedule(coroutine, kModeNextFrameAfterUpdate, 0.0f);
}

void ProcessCoroutineCurrent(Coroutine* coroutine)
{
    ScriptMethodCall call(coroutine->current, coroutine->GetEnumerator());
    call.SetInstanceID(InstanceIDOf(coroutine));
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> value = call.Invoke(&exception);
    // Nothing is scheduled after a throw, so no later step follows from this one.
    if (exception)
        return;
    if (!value)
    {
        Schedule(coroutine, kModeNextFrameAfterUpdate, 0.0f);
        return;
    }
    HandleYieldedValue(coroutine, value.Get());
}

// Finalizer of the script handle: it ends the script's claim on the record, which frees the record
// if no reference is left.
void DestroyCoroutineHandle(ScriptObject* object)
{
    if (Coroutine* coroutine = static_cast<ScriptCoroutineHandle*>(object)->m_Ptr)
        Coroutine::ReleaseFromScript(coroutine);
}

// The managed operation owns one reference to its native operation (handed over by whoever
// made it); its finalizer gives it back.
void FinalizeAsyncOperation(ScriptObject* object)
{
    auto* managed = static_cast<ScriptAsyncOperation*>(object);
    if (AsyncOperation* operation = managed->m_Ptr)
    {
        // Cleared before the release, so when ReleaseScriptAsyncOperation has already run, the
        // finalizer finds null and does not release twice.
        managed->m_Ptr = nullptr;
        operation->Release();
    }
}
} // namespace coroutine_detail

ScriptObject* Coroutine::GetEnumerator() const
{
    return static_cast<ScriptObject*>(enumerator.object);
}

// Runs one step and returns 0 if the record lost its other references during it, 1 otherwise. When
// the enumerator has ended, the step of the coroutine waiting for it runs from here as well.
int32_t Coroutine::Run(Coroutine* coroutine, bool* threw)
{
    using namespace coroutine_detail;
    // Script code in MoveNext can drop the other references. Entered with a count of 1, this makes
    // 2; if the step gives one up, the count is 1 again and the Release below ends the record.
    Retain(coroutine);
    bool moveNextThrew = false;
    const bool more = InvokeMoveNext(coroutine, &moveNextThrew);
    if (coroutine->refCount == 1)
    {
        Release(coroutine); // stopped and released during the step: gone
        return 0;
    }
    // The count is above 1 here, so a plain decrement cannot reach zero and needs no teardown.
    --coroutine->refCount;
    // After a throw the waiter is not stepped. It stays linked until this record's own Release
    // gives back the reference held for it.
    if (moveNextThrew)
    {
        if (threw)
            *threw = true;
        return 1;
    }
    if (more)
    {
        // A null behaviour means the coroutine was stopped during MoveNext, so its value is not
        // read and no new wake-up is arranged.
        if (coroutine->behaviour != nullptr)
            ProcessCoroutineCurrent(coroutine);
        return 1;
    }
    if (Coroutine* waiter = coroutine->waiter)
    {
        // Both links are cut before the waiter runs, because its step may yield again and set new
        // ones. The reference the link held is given back after that step.
        waiter->waitingFor = nullptr;
        coroutine->waiter = nullptr;
        if (waiter->behaviour != nullptr)
        {
            // Set before the waiter's step, so if the waiter yields this coroutine's handle again
            // it continues at once.
            coroutine->done = true;
            bool waiterThrew = false;
            Run(waiter, &waiterThrew);
        }
        Release(waiter);
    }
    return 1;
}

// Takes a void pointer so that it can serve as the clean-up of delayed calls, web requests and
// operations. At zero the record is detached from everything and its enumerator handle released,
// but the memory stays while a script handle points to it. ReleaseFromScript frees it then, and
// done tells a later yield of that handle that the coroutine is over.
void Coroutine::Release(void* pointer)
{
    using namespace coroutine_detail;
    Coroutine* coroutine = static_cast<Coroutine*>(pointer);
    if (--coroutine->refCount > 0)
        return;
    coroutine->done = true;
    if (Coroutine* waiter = coroutine->waiter)
    {
        // The links are cut on both sides before the recursive Release, so the waiter's teardown
        // does not reach back into this record.
        coroutine->waiter = nullptr;
        waiter->waitingFor = nullptr;
        Release(waiter);
    }
    if (Coroutine* waitingFor = coroutine->waitingFor)
    {
        // waitingFor holds no reference to the awaited record, so only the back link is cleared.
        waitingFor->waiter = nullptr;
        coroutine->waitingFor = nullptr;
    }
    Unlink(coroutine);
    if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        coroutine->asyncOperation = nullptr;
        operation->ClearCompletionCallback();
        operation->Release();
    }
    ManagedHandle::Release(coroutine->enumerator);
    if (!coroutine->referencedByScript)
        Free(coroutine);
}

// With a count of zero the handle was all that kept the memory, so it is freed now. Otherwise only
// the flag is cleared and the last Release frees the record.
void Coroutine::ReleaseFromScript(Coroutine* coroutine)
{
    if (!coroutine->referencedByScript)
        return;
    if (coroutine->refCount == 0)
    {
        // Release has already unlinked a record whose count is zero. If one is still linked, it
        // must leave the list before it is freed, or its neighbours would point at dead memory.
        if (coroutine->IsInList())
        {
            ErrorString("coroutine->IsInList()");
            coroutine_detail::Unlink(coroutine);
        }
        coroutine_detail::Free(coroutine);
        return;
    }
    coroutine->referencedByScript = 0;
}

// Entry point for wake-ups. The given behaviour must be the one stored in the record; a stopped
// record stores null and therefore fails the test. The reference is not given back here, since
// that is the job of the clean-up registered with the wake-up.
int32_t Coroutine::ContinueCoroutine(Object* behaviour, void* pointer)
{
    Coroutine* coroutine = static_cast<Coroutine*>(pointer);
    if (coroutine->behaviour != behaviour || behaviour == nullptr)
    {
        ErrorString("Coroutine continue failure");
        return 1;
    }
    bool threw = false;
    return Run(coroutine, &threw);
}

// The result and the output say different things. True with a null output means the first step ran
// without throwing and left nothing pending; false means the coroutine could not be started, or
// its first step threw and left nothing pending.
bool CreateCoroutine(MonoBehaviour& behaviour, ScriptObject* enumerator, ScriptMethod* method, Coroutine** out)
{
    using namespace coroutine_detail;
    *out = nullptr;
    ScriptMethod* moveNext = ScriptObjectGetVirtualMethod(enumerator, EnumeratorMethod(true));
    ScriptMethod* current = ScriptObjectGetVirtualMethod(enumerator, EnumeratorMethod(false));
    if (enumerator == nullptr || moveNext == nullptr || current == nullptr || !moveNext->invoker || !current->invoker)
    {
        const core::string text = method ? FormatString("Coroutine '%s' couldn't be started!", method->name.c_str())
                                         : core::string("Coroutine couldn't be started!");
        LogMessage(text.c_str(), 0, "", 0, kLogModeLog, behaviour.GetInstanceID());
        return false;
    }
    Coroutine* coroutine = new Coroutine();
    ++s_LiveRecords;
    coroutine->listNode = { nullptr, nullptr };
    // The strong handle keeps the enumerator from being collected while only this native record
    // refers to it.
    ManagedHandle::AcquireStrong(coroutine->enumerator, enumerator);
    coroutine->method = method;
    coroutine->moveNext = moveNext;
    coroutine->current = current;
    coroutine->behaviour = &behaviour;
    coroutine->refCount = 1;
    coroutine->referencedByScript = 0;
    coroutine->done = false;
    coroutine->waiter = nullptr;
    coroutine->waitingFor = nullptr;
    coroutine->asyncOperation = nullptr;
    coroutine->paired = false;
    // Linked before the first step, so script code that stops the behaviour's coroutines during
    // that step can find this one.
    LinkTail(behaviour.GetActiveCoroutines(), coroutine);

    bool threw = false;
    Coroutine::Run(coroutine, &threw);
    // The count began at 1 for this function. A first step that arranged a wake-up makes it 2, and
    // dropping back to 1 leaves the wake-up as the holder, so the pointer handed out carries no
    // reference. A count of 1 means nothing is pending, and Release ends the record.
    if (coroutine->refCount > 1)
    {
        --coroutine->refCount;
        *out = coroutine;
        return true;
    }
    Coroutine::Release(coroutine);
    return !threw;
}

ScriptRef<ScriptObject> WrapCoroutine(Coroutine* coroutine)
{
    if (coroutine == nullptr || !HasEngineScriptClassTable())
        return nullptr;
    ScriptRef<ScriptObject> handle = NewScriptingObject(GetEngineScriptClassTable().Coroutine);
    if (!handle)
        return nullptr;
    // Set only once the handle exists; set earlier, a failed allocation would leave a record that
    // no finalizer could free.
    coroutine->referencedByScript = 1;
    static_cast<ScriptCoroutineHandle*>(handle.Get())->m_Ptr = coroutine;
    return handle;
}

Coroutine* StartCoroutineFromReturnValue(MonoBehaviour& behaviour, ScriptMethod* method, ScriptObject* value)
{
    if (!ScriptMethodReturnsEnumerator(method) || value == nullptr)
        return nullptr;
    Coroutine* coroutine = nullptr;
    // The result is ignored, so callers get null both for a coroutine that finished at once and
    // for one that failed to start.
    CreateCoroutine(behaviour, value, method, &coroutine);
    return coroutine;
}

// Cuts the record off from its behaviour and gives back the reference held by a waiter link or an
// operation's callback. A delayed call or web request keeps its reference, which this function
// does not touch.
void StopCoroutineRecord(Coroutine* coroutine)
{
    using namespace coroutine_detail;
    Unlink(coroutine);
    coroutine->behaviour = nullptr;
    if (Coroutine* waitingFor = coroutine->waitingFor)
    {
        // The awaited coroutine is not stopped; it just has nobody left to resume.
        waitingFor->waiter = nullptr;
        coroutine->waitingFor = nullptr;
        Coroutine::Release(coroutine);
    }
    else if (AsyncOperation* operation = coroutine->asyncOperation)
    {
        // The operation's completion would otherwise resume a stopped record and release it twice.
        if (operation->HasCompletionCallback())
        {
            // Clearing does not run the stored clean-up, so the reference it stood for is given
            // back by hand below. With no callback set, that reference is not this function's to
            // release.
            operation->ClearCompletionCallback();
            coroutine->asyncOperation = nullptr;
            operation->Release();
            Coroutine::Release(coroutine);
        }
    }
}

size_t GetLiveCoroutineRecordCount()
{
    return coroutine_detail::s_LiveRecords;
}

// Needed together with WrapCoroutine: once a record is flagged as referenced by script, its memory
// is freed only after this finalizer has run.
void InstallCoroutineHandleFinalizer(ScriptClass* coroutineClass)
{
    if (coroutineClass != nullptr)
        coroutineClass->finalizer = &coroutine_detail::DestroyCoroutineHandle;
}

// Gives the native reference back without waiting for the finalizer, and may be followed by it.
void ReleaseScriptAsyncOperation(ScriptObject* object)
{
    if (object != nullptr)
        coroutine_detail::FinalizeAsyncOperation(object);
}

void InstallAsyncOperationFinalizer(ScriptClass* asyncOperationClass)
{
    if (asyncOperationClass != nullptr)
        asyncOperationClass->finalizer = &coroutine_detail::FinalizeAsyncOperation;
}
