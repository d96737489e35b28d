/*
 * Runs a script delegate on a detached thread and carries its outcome back through an AsyncResult
 * shared by the starter and that thread. BeginInvokeDelegate fills the result and counts the
 * thread in; Run makes the call, publishes value or exception under the result's lock, then
 * invokes the AsyncCallback. EndInvokeDelegate sleeps until that publication, so it can return
 * while the AsyncCallback is still running. The separate running count covers the whole thread,
 * and WaitUntilNoAsyncInvokeRuns waits for it to reach zero. The classes must be registered before
 * either GetScriptClass gives anything but null.
 */
#include "ScriptApi/Core/AsyncInvoke.h"

#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"

#include <thread>
#include <utility>

namespace OrvexEngine
{
namespace asyncinvoke_detail
{
ScriptClass* s_ResultClass = nullptr;
ScriptClass* s_CallbackClass = nullptr;

// The threads still running, so that the end of a run can wait for them.
std::mutex s_RunningLock;
std::condition_variable s_NoneRunning;
size_t s_Running = 0;

void Run(ScriptRef<AsyncResult> result, std::vector<ScriptRef<ScriptObject>> arguments)
{
    ScriptDomain* domain = ScriptDomainGet();
    // Attaches only a thread the runtime does not know yet, and remembers having done so, because
    // the detach at the end must undo this attach and no other.
    ScriptThread* attached = ScriptThreadCurrent() == nullptr && domain != nullptr ? ScriptThreadAttach(domain) : nullptr;
    std::vector<void*> pointers;
    pointers.reserve(arguments.size());
    // A boxed value is passed as a pointer to its payload, a reference as the object itself, and a
    // null argument stays a null pointer. The pointers borrow from the arguments, which therefore
    // have to outlive the call.
    for (const ScriptRef<ScriptObject>& argument : arguments)
        pointers.push_back(argument && argument->m_Class->isValueType ? ScriptObjectUnbox(argument.Get()) : argument.Get());
    ScriptRef<ScriptObject> value;
    ScriptRef<ScriptException> raised;
    try
    {
        value = ScriptDelegateInvoke(result->m_AsyncDelegate.Get(), pointers.data());
    }
    catch (const ScriptExceptionError& error)
    {
        raised = error.GetException();
    }
    {
        // Value, exception and flag change under one lock, so a waiter that sees m_Completed also
        // sees the outcome that belongs to it.
        std::lock_guard<std::mutex> lock(result->m_Lock);
        result->m_ReturnValue = std::move(value);
        result->m_Exception = std::move(raised);
        result->m_Completed = true;
    }
    result->m_Ended.notify_all();
    // The callback may end the invoke itself: the call's end is already published.
    if (ScriptRef<ScriptDelegate> whenEnded = result->m_AsyncCallback)
    {
        // An exception from the AsyncCallback has no EndInvoke to carry it, and leaving the thread
        // function would terminate the process, so it is logged here.
        try
        {
            void* args[] = { result.Get() };
            ScriptDelegateInvoke(whenEnded.Get(), args);
        }
        catch (const ScriptExceptionError& error)
        {
            Debug::LogException(error.GetException().Get());
        }
    }
    // References go while the thread is still attached, and the count drops last: a waiter woken
    // by zero must find nothing left to release.
    result = nullptr;
    arguments.clear();
    if (attached != nullptr)
        ScriptThreadDetach(attached);
    {
        std::lock_guard<std::mutex> lock(s_RunningLock);
        --s_Running;
    }
    s_NoneRunning.notify_all();
}
} // namespace asyncinvoke_detail

using namespace asyncinvoke_detail;

ScriptClass* AsyncResult::GetScriptClass() { return s_ResultClass; }

bool AsyncResult::get_IsCompleted()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    return m_Completed;
}

ScriptClass* AsyncCallback::GetScriptClass() { return s_CallbackClass; }

ScriptRef<AsyncCallback> AsyncCallback::Create(ScriptObject* target, ScriptMethod* method)
{
    ScriptRef<ScriptDelegate> created = ScriptDelegateCreate(GetScriptClass(), target, method);
    return ScriptRef<AsyncCallback>(static_cast<AsyncCallback*>(created.Get()));
}

ScriptRef<AsyncResult> BeginInvokeDelegate(ScriptDelegate* callback, std::vector<ScriptRef<ScriptObject>> arguments, AsyncCallback* whenEnded,
                                           ScriptObject* state)
{
    if (callback == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<AsyncResult> result = NewScriptObject<AsyncResult>();
    result->m_AsyncDelegate = ScriptRef<ScriptDelegate>(callback);
    result->m_AsyncCallback = ScriptRef<ScriptDelegate>(whenEnded);
    result->m_AsyncState = ScriptRef<ScriptObject>(state);
    {
        // Counted before the thread exists; if Run did the counting, a wait started right after
        // BeginInvoke could see zero and return too early.
        std::lock_guard<std::mutex> lock(s_RunningLock);
        ++s_Running;
    }
    std::thread(&Run, result, std::move(arguments)).detach();
    return result;
}

ScriptRef<ScriptObject> EndInvokeDelegate(AsyncResult* result)
{
    if (result == nullptr)
        ScriptRaiseNullReference();
    ScriptRef<ScriptObject> value;
    ScriptRef<ScriptException> raised;
    {
        std::unique_lock<std::mutex> lock(result->m_Lock);
        if (result->m_EndInvokeCalled)
        {
            lock.unlock();
            ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException,
                                           "EndInvoke can only be called once for each asynchronous operation.", nullptr));
        }
        // Set before waiting, so a second caller is refused even while the first still sleeps. The
        // predicate also covers a call that ended before anyone waited.
        result->m_EndInvokeCalled = true;
        result->m_Ended.wait(lock, [result] { return result->m_Completed; });
        value = result->m_ReturnValue;
        raised = result->m_Exception;
    }
    if (raised)
        ScriptRaise(raised);
    return value;
}

void WaitUntilNoAsyncInvokeRuns()
{
    std::unique_lock<std::mutex> lock(s_RunningLock);
    s_NoneRunning.wait(lock, [] { return s_Running == 0; });
}

void RegisterAsyncInvokeClasses(ScriptImage* image)
{
    (void)image;
    ScriptImage* corlib = ScriptGetCorlib();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* contract = ScriptClassFromName(corlib, "System", "IAsyncResult");
    if (contract == nullptr)
    {
        contract = ScriptRegisterClass(corlib, "System", "IAsyncResult", nullptr, int32_t(sizeof(ScriptObject)));
        contract->typeFlags |= kScriptTypeAttrInterface | kScriptTypeAttrAbstract;
    }
    s_ResultClass = RegisterScriptClassOf<AsyncResult>(corlib, "System.Runtime.Remoting.Messaging", "AsyncResult", c.object);
    // The contract is added only to an empty list, so registering again does not list it twice.
    if (s_ResultClass->interfaces.empty())
        s_ResultClass->interfaces.push_back(contract);
    EnsureScriptMethod<&AsyncResult::get_IsCompleted>(s_ResultClass, "get_IsCompleted", 0);
    EnsureScriptMethod<&AsyncResult::get_AsyncState>(s_ResultClass, "get_AsyncState", 0);
    s_CallbackClass = ScriptRegisterDelegateType(corlib, "System", "AsyncCallback", { ScriptTypeOf(contract) }, ScriptTypeOf(c.voidClass));
    ScriptClassSlot<AsyncCallback>::klass = s_CallbackClass;
}
} // namespace OrvexEngine
