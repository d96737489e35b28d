// A callback's asynchronous invoke: BeginInvoke runs the callback with its arguments on a thread
// of its own (attached to the script runtime for the call) and answers at once with the call's
// AsyncResult (an IAsyncResult); the optional AsyncCallback hears that result on the same thread
// once the call has ended. EndInvoke waits for the end, gives the call's result (boxed for a value,
// null for none) and raises what the call raised. Value arguments travel boxed.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <condition_variable>
#include <mutex>
#include <vector>

namespace OrvexEngine
{
// System.Runtime.Remoting.Messaging.AsyncResult: the state of one asynchronous invoke.
struct AsyncResult : ScriptObject
{
    ScriptRef<ScriptObject> m_AsyncState;
    ScriptRef<ScriptDelegate> m_AsyncDelegate;
    ScriptRef<ScriptDelegate> m_AsyncCallback;
    ScriptRef<ScriptObject> m_ReturnValue;
    ScriptRef<ScriptException> m_Exception;
    std::mutex m_Lock;
    std::condition_variable m_Ended;
    bool m_Completed;
    bool m_EndInvokeCalled;

    static ScriptClass* GetScriptClass();
    bool get_IsCompleted();
    ScriptObject* get_AsyncState() const { return m_AsyncState.Get(); }
    ScriptObject* get_AsyncDelegate() const { return m_AsyncDelegate.Get(); }
};

// System.AsyncCallback (IAsyncResult) -> nothing.
struct AsyncCallback : ScriptDelegate
{
    static ScriptClass* GetScriptClass();
    static ScriptRef<AsyncCallback> Create(ScriptObject* target, ScriptMethod* method);
};

// Starts the callback with the arguments (each the object itself, or a value's box) on a thread
// of its own. A null callback raises NullReferenceException.
ScriptRef<AsyncResult> BeginInvokeDelegate(ScriptDelegate* callback, std::vector<ScriptRef<ScriptObject>> arguments,
                                           AsyncCallback* whenEnded, ScriptObject* state);
// Waits for the call's end: its result, or what it raised. A null result raises
// NullReferenceException; a second EndInvoke of the same result InvalidOperationException.
ScriptRef<ScriptObject> EndInvokeDelegate(AsyncResult* result);

// Blocks until every asynchronous invoke's thread has finished (its call, its AsyncCallback and
// its release of what it held); for the end of a run and for tests.
void WaitUntilNoAsyncInvokeRuns();

void RegisterAsyncInvokeClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
