/*
 * Hands out versioned handles to the director's objects, recycles the slots behind them, and pools
 * port records by size class. An object gets its slot at its first GetHandle; ReleaseSlot moves
 * the version on and passes the slot to the next object of the same kind. Port records circulate
 * in a similar way through Acquire and Release, with Grow moving a record's ports up one class. An
 * Acquire that finds its stack empty allocates a record and raises a flag, which a later Refill
 * reads to restock the classes that ran out.
 */
#include "Runtime/Animation/Director/PlayableHandle.h"

#include "Runtime/Core/StoreIfChanged.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/AtomicStack.h"

#include <new>

namespace playablehandle_detail
{
// The stacks are constant-initialised so that handles work before and after the director
// (a playable made by a test without one still gets a slot).
AtomicStack s_SlotFreeLists[kHandleSlotKindCount];

HandleSlot* NewSlot(uint32_t version)
{
    void* memory = AllocateMemory(sizeof(HandleSlot), alignof(HandleSlot), kMemDirector, 0, __FILE__, __LINE__);
    HandleSlot* slot = new (memory) HandleSlot();
    slot->version.store(version, std::memory_order_relaxed);
    return slot;
}

// The port-record pool's shared state. Only created feeds back into behaviour, as the base for the
// size of a refill; inUse and free are just reported. The counters change separately from the
// stacks, so another thread can briefly see them out of step.
struct Pool
{
    std::atomic<int32_t> refillNeeded{ 0 };
    std::atomic<int32_t> created[ConnectionPool::kSizeClassCount] = {};
    std::atomic<int32_t> inUse[ConnectionPool::kSizeClassCount] = {};
    std::atomic<int32_t> free[ConnectionPool::kSizeClassCount] = {};
    AtomicStack stacks[ConnectionPool::kSizeClassCount];
    float refillFactor = 1.0f;
};
Pool s_Pool;

PlayableConnections* NewRecord(int32_t sizeClass)
{
    void* memory = AllocateMemory(sizeof(PlayableConnections), alignof(PlayableConnections), kMemDirector, 0, __FILE__, __LINE__);
    return new (memory) PlayableConnections(sizeClass);
}

void PushFree(PlayableConnections* record)
{
    // The count goes up before the record can be popped, so that the decrement in Acquire follows
    // it.
    s_Pool.free[record->sizeClass].fetch_add(1, std::memory_order_relaxed);
    s_Pool.stacks[record->sizeClass].Push(&record->link);
}
} // namespace playablehandle_detail

using namespace playablehandle_detail;

HandleValue GetHandle(HandleSlot*& slot, HandleSlotKind kind, void* object)
{
    if (slot == nullptr)
    {
        // The link is the slot's first member, so the node's address is also the slot's. A
        // recycled slot keeps the version ReleaseSlot left it with; resetting it would make the
        // former owner's handles valid again.
        AtomicNode* node = s_SlotFreeLists[kind].Pop();
        slot = node != nullptr ? reinterpret_cast<HandleSlot*>(node) : NewSlot(kNewSlotVersion);
    }
    // The slots of many nodes share cache lines, and the nodes' handles are taken every frame
    // on whichever thread runs them.
    StoreIfChanged(slot->target, object);
    HandleValue handle;
    handle.m_Slot = slot;
    handle.m_Version = slot->version.load(std::memory_order_acquire);
    return handle;
}

void ReleaseSlot(HandleSlot* slot, HandleSlotKind kind)
{
    if (slot == nullptr)
        return;
    // The push must come last: once listed, the slot may belong to another thread, and a later
    // write here would erase its target. A handle taken at version 10 fails once the slot is at
    // 11, and the next owner's handles carry 11. The caller's own slot pointer is not cleared
    // here.
    slot->target = nullptr;
    slot->version.fetch_add(1, std::memory_order_acq_rel);
    s_SlotFreeLists[kind].Push(&slot->link);
}

void PreallocateSlots(HandleSlotKind kind, int count)
{
    for (int i = 0; i < count; ++i)
        s_SlotFreeLists[kind].Push(&NewSlot(kPreallocatedSlotVersion)->link);
}

void DrainSlotFreeLists()
{
    // Slots still held by live objects are not on the lists and stay allocated. A handle to a
    // freed slot must not be tested afterwards, because IsValid reads the version from the slot
    // itself.
    for (AtomicStack& list : s_SlotFreeLists)
        while (AtomicNode* node = list.Pop())
        {
            HandleSlot* slot = reinterpret_cast<HandleSlot*>(node);
            slot->~HandleSlot();
            FreeMemory(slot, kMemDirector);
        }
}

PlayableConnections::PlayableConnections(int32_t cls) : link(), inputs(kMemDirector), outputs(kMemDirector), sizeClass(cls)
{
    // Class 0 reserves 4 ports each way and class 4 reserves 64.
    inputs.reserve(size_t(4) << cls);
    outputs.reserve(size_t(4) << cls);
}

namespace ConnectionPool
{
PlayableConnections* Acquire(int32_t sizeClass)
{
    PlayableConnections* record = nullptr;
    if (AtomicNode* node = s_Pool.stacks[sizeClass].Pop())
    {
        record = reinterpret_cast<PlayableConnections*>(node);
        s_Pool.free[sizeClass].fetch_sub(1, std::memory_order_relaxed);
    }
    else
    {
        record = NewRecord(sizeClass);
        s_Pool.created[sizeClass].fetch_add(1, std::memory_order_relaxed);
        // A failed exchange means that the flag is already up, which serves this class too.
        int32_t expected = 0;
        s_Pool.refillNeeded.compare_exchange_strong(expected, 1);
    }
    s_Pool.inUse[sizeClass].fetch_add(1, std::memory_order_relaxed);
    // Release leaves the last owner's ports in the record, so they are dropped here.
    record->inputs.resize_uninitialized(0);
    record->outputs.resize_uninitialized(0);
    return record;
}

PlayableConnections* Grow(PlayableConnections* record)
{
    // The top class has no larger one to move to, so its arrays are enlarged in place. In the
    // other classes the record passed in is back in the pool on return and may already have a new
    // owner: callers must switch to the returned pointer.
    if (record->sizeClass >= kSizeClassCount - 1)
    {
        record->inputs.reserve(record->inputs.capacity() * 2);
        record->outputs.reserve(record->outputs.capacity() * 2);
        return record;
    }
    PlayableConnections* grown = Acquire(record->sizeClass + 1);
    grown->inputs.assign(record->inputs.begin(), record->inputs.end());
    grown->outputs.assign(record->outputs.begin(), record->outputs.end());
    Release(record);
    return grown;
}

void Release(PlayableConnections* record)
{
    if (record == nullptr)
        return;
    s_Pool.inUse[record->sizeClass].fetch_sub(1, std::memory_order_relaxed);
    PushFree(record);
}

void Refill()
{
    if (s_Pool.refillNeeded.load(std::memory_order_acquire) == 0)
        return;
    for (int32_t c = 0; c < kSizeClassCount; ++c)
    {
        const int32_t created = s_Pool.created[c].load(std::memory_order_relaxed);
        // One flag covers all classes, so each is checked here. A class that has made no records,
        // or still has one pooled, is left alone. With 6 created and a factor of 1, six more are
        // made and created becomes 12.
        if (created <= 0 || !s_Pool.stacks[c].IsEmpty())
            continue;
        const int32_t count = int32_t(float(created) * s_Pool.refillFactor);
        // Each new record is counted as an allocation counts it (created and in use) and then
        // released onto the stack, which takes it out of use again.
        for (int32_t i = 0; i < count; ++i)
        {
            s_Pool.created[c].fetch_add(1, std::memory_order_relaxed);
            s_Pool.inUse[c].fetch_add(1, std::memory_order_relaxed);
            Release(NewRecord(c));
        }
    }
    int32_t expected = 1;
    s_Pool.refillNeeded.compare_exchange_strong(expected, 0);
}

void Empty()
{
    for (int32_t c = 0; c < kSizeClassCount; ++c)
    {
        // Records that playables still hold are not on the stacks, so they survive this and remain
        // in the created count.
        while (AtomicNode* node = s_Pool.stacks[c].Pop())
        {
            PlayableConnections* record = reinterpret_cast<PlayableConnections*>(node);
            record->~PlayableConnections();
            FreeMemory(record, kMemDirector);
            s_Pool.created[c].fetch_sub(1, std::memory_order_relaxed);
            s_Pool.free[c].fetch_sub(1, std::memory_order_relaxed);
        }
    }
}

int32_t GetCreatedCount(int32_t sizeClass) { return s_Pool.created[sizeClass].load(std::memory_order_relaxed); }
int32_t GetInUseCount(int32_t sizeClass) { return s_Pool.inUse[sizeClass].load(std::memory_order_relaxed); }
int32_t GetFreeCount(int32_t sizeClass) { return s_Pool.free[sizeClass].load(std::memory_order_relaxed); }
} // namespace ConnectionPool
