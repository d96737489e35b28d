// A script event's callback chain (a combined delegate) that any thread may change while the
// main thread runs it. Each add or remove builds the new chain from the current one and swaps it
// in only if no other change came first, else builds again from the chain that did: no lock is
// taken, so a change never waits for another thread's. Read gives the chain to invoke, on any
// thread; an invocation keeps the chain it started with. Stands on the script runtime's delegates.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <atomic>
#include <cstdint>

namespace OrvexEngine
{
class DelegateChain
{
public:
    // The step that makes the new chain from the current one (null when there is none).
    using Combine = ScriptRef<ScriptDelegate> (*)(ScriptDelegate* chain, ScriptDelegate* callback);

    void Add(ScriptDelegate* callback) { Change(callback, &ScriptDelegateCombine); }
    void Remove(ScriptDelegate* callback) { Change(callback, &ScriptDelegateRemove); }
    void Change(ScriptDelegate* callback, Combine combine);
    ScriptRef<ScriptDelegate> Read();

    DelegateChain() = default;
    DelegateChain(const DelegateChain&) = delete;
    DelegateChain& operator=(const DelegateChain&) = delete;
    // Only when no thread uses the chain any more.
    ~DelegateChain();

private:
    // A chain swapped out by a change, kept until no operation that could have read it runs.
    struct Retired
    {
        ScriptDelegate* chain;
        Retired* next;
    };
    class Operation;
    void Retire(ScriptDelegate* chain);
    void PushRetired(Retired* first, Retired* last);
    static void ReleaseRetired(Retired* list);

    // Holds one strong reference to the current chain.
    std::atomic<ScriptDelegate*> m_Chain{ nullptr };
    // Operations (changes and reads) running now.
    std::atomic<int32_t> m_Running{ 0 };
    std::atomic<Retired*> m_Retired{ nullptr };
};
} // namespace OrvexEngine
