// A lock-free FIFO of AtomicNodes for any number of producers and one consumer. A push clears
// the node's link and takes the tail with one atomic exchange, then links the former tail to
// it, so producers never wait for each other or for the consumer. It always holds one dummy
// node; Pop hands back the former dummy carrying the front item's data words, and the item's
// node becomes the new dummy. Push from any thread; IsEmpty and Pop from the consumer only.
#pragma once

#include "Runtime/Threads/AtomicNode.h"

class alignas(64) LockFreeQueue
{
public:
    explicit LockFreeQueue(AtomicNode* dummy) : m_Head(dummy), m_Tail(dummy) {}
    LockFreeQueue(const LockFreeQueue&) = delete;
    LockFreeQueue& operator=(const LockFreeQueue&) = delete;

    void Push(AtomicNode* node);
    // True when no push has linked a node yet. A push under way (tail taken, link not yet
    // stored) still counts as empty; its producer publishes it by whatever it does next.
    bool IsEmpty() const { return m_Head->Next() == nullptr; }
    // The former dummy carrying the oldest item's data, or null when empty.
    AtomicNode* Pop();

    AtomicNode* GetHeadNode() const { return m_Head; }

private:
    // The consumer's end and the producers' end, each on a line of its own.
    AtomicNode* m_Head;
    alignas(64) AtomicNode* m_Tail;
};

// Made with its dummy node, both under the label Thread.
LockFreeQueue* CreateLockFreeQueue();
// Frees the dummy node and the queue; nodes still queued belong to their pushers.
void DestroyLockFreeQueue(LockFreeQueue* queue);
// A node under the label Thread whose first data word is the item; FreeLockFreeQueueNode
// frees one that Pop returned.
AtomicNode* NewLockFreeQueueNode(void* item);
void FreeLockFreeQueueNode(AtomicNode* node);
