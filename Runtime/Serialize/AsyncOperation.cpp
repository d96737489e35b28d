#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/Object.h"

AsyncOperation::~AsyncOperation() = default;

void AsyncOperation::Release()
{
    if (m_RefCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
        delete this;
}

void AsyncOperation::SetCompletionCallback(Callback callback, Object* object, void* userData, Cleanup cleanup)
{
    m_Callback = callback;
    m_InstanceID = object ? object->GetInstanceID() : 0;
    m_UserData = userData;
    m_Cleanup = cleanup;
}

void AsyncOperation::ClearCompletionCallback()
{
    m_Callback = nullptr;
    m_InstanceID = 0;
    m_UserData = nullptr;
    m_Cleanup = nullptr;
}

void AsyncOperation::InvokeCompletionCallback()
{
    Callback callback = m_Callback;
    if (callback == nullptr)
        return;
    const int32_t instanceID = m_InstanceID;
    void* userData = m_UserData;
    Cleanup cleanup = m_Cleanup;
    ClearCompletionCallback();
    // A coroutine whose behaviour is gone is not resumed, but its clean-up still runs.
    if (Object* object = Object::IDToPointer(instanceID))
        callback(object, userData);
    if (cleanup != nullptr)
        cleanup(userData);
}

void AsyncOperation::CleanupCompletionCallback()
{
    if (m_Callback == nullptr)
        return;
    Cleanup cleanup = m_Cleanup;
    void* userData = m_UserData;
    ClearCompletionCallback();
    if (cleanup != nullptr)
        cleanup(userData);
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
