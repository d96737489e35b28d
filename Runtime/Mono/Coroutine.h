// Coroutines: a script enumerator that a behaviour steps from native code. Each step calls the
// enumerator's MoveNext, reads Current and decides when the next step happens (through the
// delayed-call manager) or ends the coroutine; waits on another coroutine, an asynchronous
// operation or a web request resume it when they finish. Records are counted: by the step in
// progress and by every pending wake-up. Main thread only.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Objects/ScriptObjectInterface.h"

class AsyncOperation;
class Object;

struct Coroutine
{
    CoroutineListNode listNode; // in the behaviour's list; both null when unlinked
    ManagedObjectHandle enumerator;
    ScriptMethod* method;
    ScriptMethod* moveNext;
    ScriptMethod* current;
    MonoBehaviour* behaviour;
    int32_t refCount;
    int32_t referencedByScript;
    bool done;
    Coroutine* waiter;
    Coroutine* waitingFor;
    AsyncOperation* asyncOperation;
    bool paired;

    ScriptObject* GetEnumerator() const;
    bool IsInList() const { return listNode.next != nullptr; }

    // One step; returns 0 when the record is gone after it.
    static int32_t Run(Coroutine* coroutine, bool* threw);
    static void Retain(Coroutine* coroutine) { ++coroutine->refCount; }
    static void Release(void* coroutine); // the clean-up of every wake-up
    static void ReleaseFromScript(Coroutine* coroutine);
    static int32_t ContinueCoroutine(Object* behaviour, void* coroutine);
};

// The script-side handle (OrvexEngine.Coroutine): the record pointer in its first field.
struct ScriptCoroutineHandle : ScriptObject
{
    Coroutine* m_Ptr;
};
// OrvexEngine.WaitForSeconds: the seconds in its first field.
struct ScriptWaitForSeconds : ScriptObject
{
    float m_Seconds;
};
// OrvexEngine.AsyncOperation: the native operation in its first field.
struct ScriptAsyncOperation : ScriptObject
{
    AsyncOperation* m_Ptr;
};

bool CreateCoroutine(MonoBehaviour& behaviour, ScriptObject* enumerator, ScriptMethod* method, Coroutine** out);
ScriptRef<ScriptObject> WrapCoroutine(Coroutine* coroutine);
Coroutine* StartCoroutineFromReturnValue(MonoBehaviour& behaviour, ScriptMethod* method, ScriptObject* value);
void StopCoroutineRecord(Coroutine* coroutine);
size_t GetLiveCoroutineRecordCount(); // for tests: records not yet freed

// The handle class's finalizer hook and the record count of a handle.
void InstallCoroutineHandleFinalizer(ScriptClass* coroutineClass);
// AsyncOperation's finalizer (inherited by its subclasses): releases the native operation.
void InstallAsyncOperationFinalizer(ScriptClass* asyncOperationClass);
// What that finalizer does, for the script side's explicit destroy: the managed operation gives
// back its reference once and forgets the native operation, so the finalizer that follows finds
// nothing to release.
void ReleaseScriptAsyncOperation(ScriptObject* object);
