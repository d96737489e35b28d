// A lock-free stack of AtomicNodes for any number of threads. Operations allocate nothing;
// callers keep spare nodes in other stacks. The head {top, change counter} is changed only
// as a whole, so a node popped and pushed again in between makes a stale exchange fail.
#pragma once

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicPair.h"

class alignas(16) AtomicStack
{
public:
    constexpr AtomicStack() : m_Head{ nullptr, 0 } {}
    AtomicStack(const AtomicStack&) = delete;
    AtomicStack& operator=(const AtomicStack&) = delete;

    void Push(AtomicNode* node);
    // Puts the chain first..last on top in one step (last's link is overwritten).
    void PushAll(AtomicNode* first, AtomicNode* last);
    AtomicNode* Pop();
    // The whole chain, top first, or null; the stack is empty afterwards.
    AtomicNode* PopAll();
    bool IsEmpty() const { return AtomicLoadPair(&m_Head).first == nullptr; }

private:
    AtomicPair m_Head;
};

// Allocated under the label Thread, 16-byte aligned.
AtomicStack* CreateAtomicStack();
void DestroyAtomicStack(AtomicStack* stack);
