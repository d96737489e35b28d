// The allocator of TempJobAlloc ("ALLOC_TEMP_JOB"): temporary data handed between threads
// for up to four frames. Lock-free bump allocation from a few large blocks; a block is reused
// only once every allocation in it is freed. Requests that do not fit go to TempOverflow.
// Any thread may allocate and free, in any order; frame maintenance runs on the main thread.
#pragma once

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Threads/Mutex.h"

#include <atomic>

class ThreadsafeLinearAllocator : public BaseAllocator
{
public:
    ThreadsafeLinearAllocator(int blockSize, int maxBlockCount, const char* name);
    ~ThreadsafeLinearAllocator() override;

    void* Allocate(size_t size, size_t alignment) override;
    void* Reallocate(void* block, size_t size, size_t alignment) override;
    void Deallocate(void* block) override;
    bool TryDeallocate(void* block) override
    {
        Deallocate(block);
        return true;
    }
    bool Contains(const void* block) const override;
    size_t GetPtrSize(const void* block) const override;
    size_t GetAllocatedMemorySize() const override;
    size_t GetReservedMemorySize() const override;
    void FrameMaintenance(bool cleanup) override;

    int GetBlockCount() const { return m_BlocksCreated.load(); }
    int GetOverflowCount() const { return m_OverflowAllocations.load(); }

private:
    // One 64-bit word holds the live allocation count (high half) and the used bytes (low
    // half): a bump raises both at once, and a block is recycled by a compare-and-swap that
    // succeeds only while the count is 0, so no allocation can slip in between the test
    // and the reset.
    struct LinearBlock
    {
        char* memory;
        std::atomic<uint64_t> state;
    };
    static constexpr uint64_t kCountOne = uint64_t(1) << 32;
    static uint32_t Used(uint64_t state) { return static_cast<uint32_t>(state); }
    static uint32_t Live(uint64_t state) { return static_cast<uint32_t>(state >> 32); }

    bool AcquireBlock();
    bool TryRecycle(int index);

    LinearBlock* m_Blocks;
    std::atomic<int32_t> m_CurrentBlock{ -1 };
    std::atomic<int32_t> m_BlocksCreated{ 0 };
    std::atomic<int32_t> m_OverflowAllocations{ 0 };
    int32_t m_BlockSize;
    int32_t m_MaxBlockCount;
    Mutex m_Mutex;
    std::atomic<int32_t> m_FrameSlot{ 0 };
    std::atomic<int32_t> m_FrameAllocations[4] = {};
};
