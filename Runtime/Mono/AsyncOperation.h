// AsyncOperation: a counted native operation (loading, unloading, web request) that script
// code may yield from a coroutine. Its completion runs the callback set on it when the object
// the callback names still exists, then the clean-up, once. The count is atomic: operations are
// shared with loading threads; the callback runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

class Object;

class AsyncOperation
{
public:
    typedef int32_t (*Callback)(Object* object, void* userData);
    typedef void (*Cleanup)(void* userData);

    AsyncOperation() : m_RefCount(1) {}
    virtual ~AsyncOperation();
    virtual bool IsDone() const = 0;
    virtual void Release();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void SetCompletionCallback(Callback callback, Object* object, void* userData, Cleanup cleanup);
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    void ClearCompletionCallback();
    // Called by the operation when it completes (main thread).
    void InvokeCompletionCallback();

private:
    std::atomic<int32_t> m_RefCount;
    Callback m_Callback = nullptr;
    int32_t m_InstanceID = 0;
    void* m_UserData = nullptr;
    Cleanup m_Cleanup = nullptr;
};
