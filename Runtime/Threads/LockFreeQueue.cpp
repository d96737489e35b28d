#include "Runtime/Threads/LockFreeQueue.h"

#include "Runtime/Memory/MemoryManager.h"

#include <new>

void LockFreeQueue::Push(AtomicNode* node)
{
    node->Link(nullptr);
    AtomicNode* previous = __atomic_exchange_n(&m_Tail, node, __ATOMIC_ACQ_REL);
    previous->Link(node);
}

AtomicNode* LockFreeQueue::Pop()
{
    AtomicNode* dummy = m_Head;
    AtomicNode* front = dummy->Next();
    if (front == nullptr)
        return nullptr;
    for (int i = 0; i < 3; ++i)
        dummy->SetData(i, front->GetData(i));
    m_Head = front;
    return dummy;
}

AtomicNode* NewLockFreeQueueNode(void* item)
{
    void* memory = AllocateMemory(sizeof(AtomicNode), alignof(AtomicNode), kMemThread, 0, __FILE__, __LINE__);
    return new (memory) AtomicNode{ nullptr, { item, nullptr, nullptr } };
}

void FreeLockFreeQueueNode(AtomicNode* node)
{
    if (node != nullptr)
        FreeMemory(node, kMemThread);
}

LockFreeQueue* CreateLockFreeQueue()
{
    AtomicNode* dummy = NewLockFreeQueueNode(nullptr);
    void* memory = AllocateMemory(sizeof(LockFreeQueue), alignof(LockFreeQueue), kMemThread, 0, __FILE__, __LINE__);
    return new (memory) LockFreeQueue(dummy);
}

void DestroyLockFreeQueue(LockFreeQueue* queue)
{
    if (queue == nullptr)
        return;
    FreeLockFreeQueueNode(queue->GetHeadNode());
    queue->~LockFreeQueue();
    FreeMemory(queue, kMemThread);
}
