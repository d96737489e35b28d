// Handles of the director's objects and the pools behind them: versioned slots that playables,
// graphs and outputs are reached through (a handle is valid while its slot's version equals
// its own), the three lock-free free lists that recycle the slots, and the pool of the port
// records every playable holds (five size classes, refilled once a frame). Any thread: the
// lists are lock-free; a validity test racing with a release may give either answer.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Threads/AtomicNode.h"

#include <atomic>
#include <cstdint>

class Playable;

// One live object's slot. Slots are recycled but never freed while the director runs, so a
// stale handle always finds a slot, whose version has moved on.
struct alignas(16) HandleSlot
{
    AtomicNode link; // the free-list node (its first word is the link)
    std::atomic<uint32_t> version{ 10 };
    void* target = nullptr;
};

enum HandleSlotKind : int32_t
{
    kPlayableSlots = 0,
    kGraphSlots = 1,
    kOutputSlots = 2,
    kHandleSlotKindCount = 3,
};

// Slots made on demand start at version 10, the ones the director preallocates at 11.
constexpr uint32_t kNewSlotVersion = 10;
constexpr uint32_t kPreallocatedSlotVersion = 11;

// The two members every handle kind has. The null source handle of an output without a
// source is (null, 10): never valid.
struct HandleValue
{
    HandleSlot* m_Slot = nullptr;
    uint32_t m_Version = 0;

    bool IsValid() const { return m_Slot != nullptr && m_Slot->version.load(std::memory_order_acquire) == m_Version; }
    void* GetTarget() const { return IsValid() ? m_Slot->target : nullptr; }
    bool operator==(const HandleValue& other) const { return m_Slot == other.m_Slot && m_Version == other.m_Version; }
};

struct PlayableHandle : HandleValue
{
    Playable* GetObject() const { return static_cast<Playable*>(GetTarget()); }
};
struct PlayableGraph : HandleValue
{
};
struct PlayableOutputHandle : HandleValue
{
};

inline PlayableHandle NullSourceHandle()
{
    PlayableHandle h;
    h.m_Version = kNewSlotVersion;
    return h;
}

// The object's slot (made or taken from the kind's free list when it has none), pointed at
// the object; the handle carries the slot's current version.
HandleValue GetHandle(HandleSlot*& slot, HandleSlotKind kind, void* object);
// target := null, version + 1, back to the kind's free list: every earlier handle fails.
void ReleaseSlot(HandleSlot* slot, HandleSlotKind kind);
// Preallocates count slots of the kind at version 11 (the director's start).
void PreallocateSlots(HandleSlotKind kind, int count);
// Frees every slot waiting in the three free lists (the director's teardown).
void DrainSlotFreeLists();

// ---- Ports -------------------------------------------------------------------------------------
struct InputPort
{
    float weight = 1.0f;
    Playable* source = nullptr;
};
// The destination may also be the reserved marker value 2.
struct OutputPort
{
    float weight = 0.0f; // written, never read
    Playable* destination = nullptr;
};
inline Playable* const kReservedOutputMarker = reinterpret_cast<Playable*>(uintptr_t(2));

struct alignas(16) PlayableConnections
{
    AtomicNode link;
    dynamic_array<InputPort> inputs;
    dynamic_array<OutputPort> outputs;
    int32_t sizeClass = 0;

    explicit PlayableConnections(int32_t cls);
};

// The pool of port records, one lock-free stack per size class (capacity 4 << class).
namespace ConnectionPool
{
constexpr int kSizeClassCount = 5;
PlayableConnections* Acquire(int32_t sizeClass);
// Called before an input is appended when size + 1 reaches the capacity: the record of the
// next class (ports copied, the old one released), or the same record grown in place at class 4.
PlayableConnections* Grow(PlayableConnections* record);
void Release(PlayableConnections* record);
// The frame start: a class that ran dry during the frame gets as many new records as it has made.
void Refill();
// Frees every pooled record (process exit, and tests that count).
void Empty();
int32_t GetCreatedCount(int32_t sizeClass);
int32_t GetInUseCount(int32_t sizeClass);
int32_t GetFreeCount(int32_t sizeClass);
} // namespace ConnectionPool
