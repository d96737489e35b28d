// MainThreadDispatcher: hands work from any thread to the main thread. Actions enqueued on any
// thread run on the main thread in the dispatcher's Update, all of them once per frame, in the
// order their Enqueue calls took the lock. One dispatcher for the run, found in the loaded scenes
// or created on an object of its own that survives scene loads (Instance, main thread only).
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <deque>
#include <functional>
#include <mutex>
#include <vector>

namespace Game
{
struct MainThreadDispatcher : PersistentSingleton<MainThreadDispatcher>
{
    using Action = std::function<void()>;

    // The live dispatcher, adopted from the loaded objects or created; main thread.
    static MainThreadDispatcher* Instance() { return GetInstance(); }

    // Any thread. The action is not checked: an empty one fails when its turn comes.
    void Enqueue(Action action);

    // Main thread, once per frame: takes over what was enqueued, then runs it front to back.
    // A failing action leaves Update with its failure; the actions behind it stay queued and run
    // first in the next frame. Actions enqueued meanwhile wait for the next frame.
    void Update();

    // Main thread: everything enqueued so far joins the end of the running list.
    void MovePending();

    // How many actions wait in either list (tests and the benchmark's check).
    size_t PendingCount();
    size_t RunningCount() const { return running.size(); }

private:
    // Re-entrant, so that an action running on the main thread may enqueue another. Held only
    // while moving, never while an action runs.
    std::recursive_mutex lockObject;
    std::vector<Action> pending;
    std::deque<Action> running;
};

void RegisterMainThreadDispatcherClass();
} // namespace Game
