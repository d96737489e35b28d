/*
 * Each change builds a new head from the one last read and installs it with a counted exchange; a
 * failed exchange refreshes `head`, so the loops retry without loading it again. Push is a chain
 * of one node, and PopAll detaches the whole chain without touching its links. Nodes belong to the
 * caller before a push and after a pop, and DestroyAtomicStack does not free those still on the
 * stack.
 */
#include "Runtime/Threads/AtomicStack.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/ProcessorYield.h"

#include <new>

void AtomicStack::Push(AtomicNode* node)
{
    PushAll(node, node);
}

void AtomicStack::PushAll(AtomicNode* first, AtomicNode* last)
{
    AtomicPair head = AtomicLoadPair(&m_Head);
    for (;;)
    {
        // Linked again on each attempt, since a failed exchange may have brought in a different
        // top.
        last->Link(static_cast<AtomicNode*>(head.first));
        if (AtomicCompareExchangePair(&m_Head, head, AtomicPair{ first, head.second + 1 }))
            return;
        ProcessorYield(); // a lost exchange means others hammer the same line: back off
    }
}

AtomicNode* AtomicStack::Pop()
{
    AtomicPair head = AtomicLoadPair(&m_Head);
    for (;;)
    {
        AtomicNode* top = static_cast<AtomicNode*>(head.first);
        if (top == nullptr)
            return nullptr;
        // A stale top may be in use elsewhere; its link is read atomically and the
        // exchange below fails if it moved.
        AtomicNode* next = top->Next();
        // The counter guards `next`: if the top A was popped and pushed back over another node,
        // the pointer matches again but the counter has moved on, so an outdated link is not
        // installed.
        if (AtomicCompareExchangePair(&m_Head, head, AtomicPair{ next, head.second + 1 }))
            return top;
        ProcessorYield();
    }
}

AtomicNode* AtomicStack::PopAll()
{
    AtomicPair head = AtomicLoadPair(&m_Head);
    for (;;)
    {
        if (head.first == nullptr)
            return nullptr;
        if (AtomicCompareExchangePair(&m_Head, head, AtomicPair{ nullptr, head.second + 1 }))
            return static_cast<AtomicNode*>(head.first);
    }
}

AtomicStack* CreateAtomicStack()
{
    void* memory = AllocateMemory(sizeof(AtomicStack), 16, kMemThread, 0, __FILE__, __LINE__);
    AtomicStack* stack = new (memory) AtomicStack();
    return stack;
}

void DestroyAtomicStack(AtomicStack* stack)
{
    if (stack == nullptr)
        return;
    stack->~AtomicStack();
    FreeMemory(stack, kMemThread);
}
