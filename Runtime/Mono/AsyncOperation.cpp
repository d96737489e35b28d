/*
 * Keeps an operation's reference count and its single completion callback, whose target is stored
 * as an instance ID and looked up only when the callback runs.
 */
#include "Runtime/Mono/AsyncOperation.h"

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
    // Cleared before the calls, so a callback set from inside the callback survives.
    ClearCompletionCallback();
    if (Object* object = Object::IDToPointer(instanceID))
        callback(object, userData);
    // Runs even when the ID no longer resolves, since the user data still needs giving back.
    if (cleanup != nullptr)
        cleanup(userData);
}
