// The completion callback of asynchronous operations, as the coroutines waiting on them use it.
#include "Runtime/Serialize/AsyncOperation.h"

#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"

#include <gtest/gtest.h>

namespace asyncoperationcallback_tests
{
class FinishedOperation : public AsyncOperation
{
public:
    bool IsDone() const override { return true; }
};

struct CompletionCalls
{
    int callbacks = 0;
    int cleanups = 0;
    Object* object = nullptr;
};

int32_t Resume(Object* object, void* userData)
{
    CompletionCalls& calls = *static_cast<CompletionCalls*>(userData);
    ++calls.callbacks;
    calls.object = object;
    return 0;
}
void Cleanup(void* userData) { ++static_cast<CompletionCalls*>(userData)->cleanups; }

TEST(AsyncOperationCallback, RunsOnceAndOnlyTheCleanupWhenItsObjectIsGone)
{
    EnsureObjectModel();
    enum Owner { kAlive, kDestroyed, kNone };
    struct Case
    {
        const char* name;
        Owner owner;
        int callbacks;
    };
    const Case cases[] = {
        { "owner alive", kAlive, 1 },
        { "owner destroyed before completion", kDestroyed, 0 },
        { "no owner", kNone, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CompletionCalls calls;
        Object* owner = c.owner == kNone ? nullptr : CreateGameObject("Waiting", nullptr);
        FinishedOperation* operation = new FinishedOperation();
        operation->SetCompletionCallback(&Resume, owner, &calls, &Cleanup);
        if (c.owner == kDestroyed)
        {
            Object::DestroyAndFree(owner);
            owner = nullptr;
        }
        operation->InvokeCompletionCallback();
        operation->InvokeCompletionCallback(); // cleared after the first
        EXPECT_EQ(c.callbacks, calls.callbacks);
        EXPECT_EQ(c.callbacks == 1 ? owner : nullptr, calls.object);
        EXPECT_EQ(1, calls.cleanups);
        EXPECT_FALSE(operation->HasCompletionCallback());
        operation->Release();
        if (owner != nullptr)
            Object::DestroyAndFree(owner);
    }
}

// A once-callback runs its function with its user data once: the record is empty afterwards,
// and even a call back into the same record from inside the function finds it empty.
TEST(AsyncOperationCallback, AOnceCallbackRunsItsFunctionOnce)
{
    struct Reentrant
    {
        OnceCallback* record = nullptr;
        int calls = 0;
    };
    Reentrant state;
    OnceCallback record{ [](void* userData) {
                            Reentrant& r = *static_cast<Reentrant*>(userData);
                            ++r.calls;
                            InvokeOnceCallback(*r.record);
                        },
                         &state };
    state.record = &record;
    InvokeOnceCallback(record);
    InvokeOnceCallback(record);
    EXPECT_EQ(1, state.calls);
    EXPECT_EQ(nullptr, record.function);
    EXPECT_EQ(nullptr, record.userData);
    OnceCallback empty;
    InvokeOnceCallback(empty); // nothing stored: nothing runs
}
} // namespace asyncoperationcallback_tests
