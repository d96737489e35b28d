// Integer identifier allocators. HandleAllocator gives 32-bit handles of a 24-bit index and
// an 8-bit version, so a stale handle is told apart after its index is reused (handle 0 is
// never valid). ColumnSlotAllocator gives dense slot indices and keeps parallel per-slot
// columns, owned by their users, sized and initialised in step. Neither is synchronised.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Memory/MemoryManager.h"

#include <cstdint>

class HandleAllocator
{
public:
    static constexpr uint32_t kIndexMask = 0x00FFFFFF;

    explicit HandleAllocator(MemLabelIdentifier label);
    // False when the construction could not take its first entry (out of memory): the
    // allocator hands out nothing, and an owner that needs it gives up.
    bool IsReady() const { return !m_Entries.empty(); }

    // A fresh live handle; 0 when every index is live or the allocator was released.
    uint32_t Allocate();
    uint32_t AllocateIndex() { return Allocate() & kIndexMask; }
    // Freeing a handle that is not live (already freed, stale or never given out) is
    // ignored: taking it again would put the index on the free list twice.
    void Free(uint32_t handle);
    void FreeIndex(uint32_t index);
    bool IsValid(uint32_t handle) const;
    void FreeAllLive();
    void Release();

    uint32_t GetFreeHead() const { return m_FreeHead; }
    size_t GetEntryCount() const { return m_Entries.size(); }

private:
    dynamic_array<uint32_t> m_Entries;
    uint32_t m_FreeHead;
};

struct CountedBitColumn
{
    uint32_t* words = nullptr;
    uint32_t setCount = 0;
};

struct BitColumn
{
    uint32_t* words = nullptr;
};

class ColumnSlotAllocator
{
public:
    ColumnSlotAllocator();
    ~ColumnSlotAllocator();
    ColumnSlotAllocator(const ColumnSlotAllocator&) = delete;
    ColumnSlotAllocator& operator=(const ColumnSlotAllocator&) = delete;

    // Columns registered before the first slot; each starts with no storage.
    void RegisterBitColumn(CountedBitColumn& column, bool valueForNewSlots);
    void RegisterBitColumn(BitColumn& column, bool valueForNewSlots);
    // *data receives the column's storage; newValue and freedValue (elementSize bytes each)
    // must outlive the registration.
    void RegisterDataColumn(uint32_t elementSize, void** data, const void* newValue, const void* freedValue);
    // Finds the column by the address of its storage pointer, frees its storage and clears it.
    void UnregisterColumn(const void* pointerAddress);

    // A slot index: the last one freed, else a new one (the columns grow with the capacity).
    uint32_t Allocate();
    void Free(uint32_t slot);

    uint32_t GetCapacity() const { return m_Capacity; }
    uint32_t GetSlotCount() const { return m_SlotCount; }

    static void FillWithOnes(uint32_t* values, size_t count);

private:
    struct BitRegistration
    {
        uint32_t** words;
        uint32_t* counter;
        bool valueForNewSlots;
    };
    struct DataRegistration
    {
        uint32_t elementSize;
        void** data;
        const void* newValue;
        const void* freedValue;
    };

    void Grow();

    uint32_t m_Capacity = 0;
    uint32_t m_SlotCount = 0;
    uint32_t m_ScratchCount = 0;
    dynamic_array<uint32_t> m_FreeSlots;
    dynamic_array<BitRegistration> m_BitColumns;
    dynamic_array<DataRegistration> m_DataColumns;
};
