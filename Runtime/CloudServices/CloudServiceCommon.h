// What every part of the cloud services shares: the memory label of their objects and the two
// clocks they read (wall-clock seconds since 1970 for block ids and expiry, seconds since
// launch for retry waits and block timers), which tests may replace. Any thread.
#pragma once

#include "Runtime/Memory/MemoryManager.h"

#include <cstddef>
#include <cstdint>
#include <new>

namespace OrvexEngine
{
namespace CloudWebService
{
struct CloudServiceAllocated
{
    static void* operator new(size_t size) { return AllocateMemory(size, 16, kMemCloudService, 0, __FILE__, __LINE__); }
    static void operator delete(void* block) { FreeMemory(block, kMemCloudService); }
    // Objects that keep a counter on a cache line of its own.
    static void* operator new(size_t size, std::align_val_t alignment)
    {
        return AllocateMemory(size, static_cast<size_t>(alignment), kMemCloudService, 0, __FILE__, __LINE__);
    }
    static void operator delete(void* block, std::align_val_t) { FreeMemory(block, kMemCloudService); }
};

struct CloudServiceClock
{
    uint64_t (*wallSeconds)() = nullptr;   // null: the system's clock
    uint32_t (*launchSeconds)() = nullptr; // null: whole seconds since launch
};
// Tests install a fake clock; the default table restores the real one.
void SetCloudServiceClock(const CloudServiceClock& clock);
uint64_t GetWallClockSeconds();
uint64_t GetWallClockMilliseconds();
uint32_t GetSecondsSinceLaunch();
} // namespace CloudWebService
} // namespace OrvexEngine
