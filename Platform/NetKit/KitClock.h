// The peer kit's clock: 64-bit milliseconds since its first use (monotonic), and a sleep.
// Any thread.
#pragma once

#include <cstdint>

namespace netkit
{
uint64_t GetTimeMs();
void SleepMs(uint32_t milliseconds);
} // namespace netkit
