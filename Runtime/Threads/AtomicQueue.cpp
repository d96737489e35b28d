/*
 * Producers work on the tail and consumers on the front, and the two sides meet only through the
 * node links. EnqueueAll swaps in a new tail and then links the old one to the chain, while
 * Dequeue advances the front with a counted exchange and tries again when another consumer got
 * there first. The queue must be drained before DestroyAtomicQueue, which frees a single node.
 */
#include "Runtime/Threads/AtomicQueue.h"

#include "Runtime/Memory/MemoryManager.h"

#include <new>

AtomicQueue::AtomicQueue(AtomicNode* dummy)
{
    dummy->Link(nullptr);
    m_Front = AtomicPair{ dummy, 0 };
    m_Tail = dummy;
}

void AtomicQueue::Enqueue(AtomicNode* node)
{
    EnqueueAll(node, node);
}

void AtomicQueue::EnqueueAll(AtomicNode* first, AtomicNode* last)
{
    // The end must be null before the exchange publishes it: from then on another producer may
    // link its own chain to `last`, and a later null store would cut that chain off.
    last->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, last, __ATOMIC_ACQ_REL);
    // Until this store consumers see the queue end at `previous`; nothing is lost, the
    // chain just becomes visible a moment later.
    previous->Link(first);
}

AtomicNode* AtomicQueue::Dequeue()
{
    AtomicPair front = AtomicLoadPair(&m_Front);
    for (;;)
    {
        AtomicNode* dummy = static_cast<AtomicNode*>(front.first);
        AtomicNode* next = dummy->Next();
        if (next == nullptr)
            return nullptr;
        // Copied before the exchange, because once `next` is the dummy another consumer may
        // dequeue it and overwrite its words. If the exchange fails, the copies are dropped and
        // read again.
        void* d0 = next->GetData(0);
        void* d1 = next->GetData(1);
        void* d2 = next->GetData(2);
        if (AtomicCompareExchangePair(&m_Front, front, AtomicPair{ next, front.second + 1 }))
        {
            dummy->SetData(0, d0);
            dummy->SetData(1, d1);
            dummy->SetData(2, d2);
            return dummy;
        }
    }
}

bool AtomicQueue::IsEmpty() const
{
    return PeekFront() == nullptr;
}

AtomicNode* AtomicQueue::PeekFront() const
{
    const AtomicPair front = AtomicLoadPair(&m_Front);
    return static_cast<AtomicNode*>(front.first)->Next();
}

AtomicQueue* CreateAtomicQueue()
{
    void* nodeMemory = AllocateMemory(sizeof(AtomicNode), 16, kMemThread, 0, __FILE__, __LINE__);
    AtomicNode* dummy = new (nodeMemory) AtomicNode{ nullptr, { nullptr, nullptr, nullptr } };
    void* memory = AllocateMemory(sizeof(AtomicQueue), alignof(AtomicQueue), kMemThread, 0, __FILE__, __LINE__);
    return new (memory) AtomicQueue(dummy);
}

void DestroyAtomicQueue(AtomicQueue* queue)
{
    if (queue == nullptr)
        return;
    FreeMemory(queue->GetTailNode(), kMemThread);
    queue->~AtomicQueue();
    FreeMemory(queue, kMemThread);
}
