/*
 * Actions pass through two lists: Enqueue appends to pending under the lock, and Update moves them
 * to running and calls them with the lock released. Only running is walked, so whatever arrives
 * during the walk stays in pending.
 */
#include "Game/Shared/MainThreadDispatcher.h"

#include "Content/Scripts/ContentScripts.h"

#include <iterator>

namespace Game
{
void MainThreadDispatcher::Enqueue(Action action)
{
    std::lock_guard<std::recursive_mutex> guard(lockObject);
    pending.push_back(std::move(action));
}

void MainThreadDispatcher::MovePending()
{
    // The guard releases the lock also when a move fails (out of memory).
    std::lock_guard<std::recursive_mutex> guard(lockObject);
    // Appended behind what a failing action left over: with 3 still in running and 4 in pending,
    // the order becomes 3, 4.
    running.insert(running.end(), std::make_move_iterator(pending.begin()), std::make_move_iterator(pending.end()));
    pending.clear();
}

void MainThreadDispatcher::Update()
{
    MovePending();
    while (!running.empty())
    {
        // Removed before it runs: a failing action is not run again next frame.
        Action action = std::move(running.front());
        running.pop_front();
        // Calling an empty std::function would throw std::bad_function_call; this raises the
        // script's null reference failure instead.
        if (!action)
            ScriptRaiseNullReference();
        action();
    }
}

size_t MainThreadDispatcher::PendingCount()
{
    std::lock_guard<std::recursive_mutex> guard(lockObject);
    return pending.size();
}

void RegisterMainThreadDispatcherClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call stops here, so the class and its messages are added once.
    if (ScriptClassFromName(image, "", "MainThreadDispatcher") != nullptr)
        return;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<MainThreadDispatcher>(image, "", "MainThreadDispatcher",
                                                                                  OrvexEngine::ScriptClassOf<OrvexEngine::MonoBehaviour>());
    ScriptAddVoidMethod<MainThreadDispatcher, &MainThreadDispatcher::Update>(klass, "Update");
    AddPersistentSingletonMessages<MainThreadDispatcher>(klass);
}
} // namespace Game
