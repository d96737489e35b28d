// AsyncOperation: a counted operation (loading, unloading, web request) that script code
// holds and may yield from a coroutine: done, progress, priority, scene activation, and the
// completion callback that resumes the waiting coroutine. Its completion runs the callback
// when the object the callback names still exists, then the clean-up, once. Lives below the
// script host and the scene manager, which both use it. The count is atomic: operations are
// shared with loading threads; the callback runs on the main thread.
#pragma once

#include <atomic>
#include <cstdint>

class Object;

// A function stored with its user data that is to run at most once.
struct OnceCallback
{
    void (*function)(void* userData) = nullptr;
    void* userData = nullptr;
};
// Calls the stored function with its user data and clears the record first, so that it never
// runs twice (not even from inside the call); an empty record does nothing.
void InvokeOnceCallback(OnceCallback& record);

class AsyncOperation
{
public:
    typedef int32_t (*Callback)(Object* object, void* userData);
    typedef void (*Cleanup)(void* userData);

    AsyncOperation() : m_RefCount(1) {}
    virtual ~AsyncOperation();
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    virtual bool IsDone() const = 0;
    virtual float GetProgress() const { return IsDone() ? 1.0f : 0.0f; }
    virtual int32_t GetPriority() const { return 0; }
    virtual void SetPriority(int32_t) {}
    virtual bool GetAllowSceneActivation() const { return true; }
    virtual void SetAllowSceneActivation(bool) {}
    // Drops one reference; the last one deletes the operation (made with new).
    virtual void Release();
    void Retain() { m_RefCount.fetch_add(1, std::memory_order_relaxed); }
    int32_t GetRefCount() const { return m_RefCount.load(std::memory_order_acquire); }

    void SetCompletionCallback(Callback callback, Object* object, void* userData, Cleanup cleanup);
    bool HasCompletionCallback() const { return m_Callback != nullptr; }
    void ClearCompletionCallback();
    // Called by the operation when it completes (main thread).
    void InvokeCompletionCallback();
    // An operation dropped before it completed: the clean-up alone, then cleared.
    void CleanupCompletionCallback();

private:
    std::atomic<int32_t> m_RefCount;
    Callback m_Callback = nullptr;
    int32_t m_InstanceID = 0;
    void* m_UserData = nullptr;
    OnceCallback m_Cleanup; // the clean-up with the same user data
};

// Script's set_priority: a negative value is logged and replaced by 0.
void SetAsyncOperationPriorityFromScript(AsyncOperation& operation, int32_t priority);
