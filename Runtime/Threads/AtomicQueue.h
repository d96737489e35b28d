// A lock-free FIFO of AtomicNodes for any number of producers and consumers. It always
// holds one dummy node; the items are the nodes after it. Dequeue hands back the former
// dummy carrying the front item's three data words, and the item's node becomes the new
// dummy, so the node a consumer receives is not the node the producer enqueued.
#pragma once

#include "Runtime/Threads/AtomicNode.h"
#include "Runtime/Threads/AtomicPair.h"

class alignas(64) AtomicQueue
{
public:
    explicit AtomicQueue(AtomicNode* dummy);
    AtomicQueue(const AtomicQueue&) = delete;
    AtomicQueue& operator=(const AtomicQueue&) = delete;

    void Enqueue(AtomicNode* node);
    // Appends the linked chain first..last (last's link is overwritten).
    void EnqueueAll(AtomicNode* first, AtomicNode* last);
    // The former dummy carrying the front item's data, or null when empty.
    AtomicNode* Dequeue();
    bool IsEmpty() const;
    // The node of the front item, or null. A hint only: another consumer may take the item at
    // once, and the node goes on to carry other items (nodes are never freed while the queue
    // is in use, so reading one is safe).
    AtomicNode* PeekFront() const;

    AtomicNode* GetTailNode() const { return __atomic_load_n(&m_Tail, __ATOMIC_ACQUIRE); }

private:
    // Consumers change the front, producers the tail: each on a line of its own, so that a
    // producer and a consumer do not take one line from each other on every item.
    AtomicPair m_Front; // {dummy, change counter}
    alignas(64) AtomicNode* m_Tail;
};

// Made with its dummy node, both under the label Thread.
AtomicQueue* CreateAtomicQueue();
// Frees the tail node (the dummy of an empty queue) and the queue.
void DestroyAtomicQueue(AtomicQueue* queue);
