/*
 * Holds the completion callback of a counted operation and spends it at most once, either by
 * running it or by dropping it with its clean-up. Both ways copy the fields to locals and empty
 * the record before they call out, so a call that comes back in finds nothing left to run.
 */
#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/Object.h"

void InvokeOnceCallback(OnceCallback& record)
{
    const OnceCallback once = record;
    record = OnceCallback();
    if (once.function != nullptr)
        once.function(once.userData);
}

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Release()
{
    // fetch_sub returns the count before the subtraction, so 1 means that this was the last
    // reference.
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(Callback callback, Object* object, void* userData, Cleanup cleanup)
{
    m_Callback = callback;
    // The id is kept instead of the pointer, so that completion can look the object up again and
    // skip the callback when it is gone.
    m_InstanceID = object ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = OnceCallback{ cleanup, userData };
}

void AsyncOperation::ClearCompletionCallback()
{
    m_Callback = nullptr;
    m_InstanceID = 0;
    m_UserData = nullptr;
    m_Cleanup = OnceCallback();
}

void AsyncOperation::InvokeCompletionCallback()
{
    Callback callback = m_Callback;
    if (callback == nullptr)
        return;
    const int32_t instanceID = m_InstanceID;
    void* userData = m_UserData;
    OnceCallback cleanup = m_Cleanup;
    ClearCompletionCallback();
    // A coroutine whose behaviour is gone is not resumed, but its clean-up still runs.
    if (Object* object = Object::IDToPointer(instanceID))
        callback(object, userData);
    InvokeOnceCallback(cleanup);
}

void AsyncOperation::CleanupCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    OnceCallback cleanup = m_Cleanup;
    ClearCompletionCallback();
    InvokeOnceCallback(cleanup);
}

void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int32_t priority)
{
    if (priority < 0)
    {
        ErrorString("Priority can't be set to negative value");
        priority = 0;
    }
    operation.SetPriority(priority);
}
