// Frame bookkeeping shared by the Metal back end: the frame counter every GPU use of a buffer
// is stamped with, the newest frame the GPU has finished (written by the command-buffer
// completion handler on the GPU thread), and the counting semaphore that keeps at most the
// maximum number of buffered frames in flight.
#pragma once

#include <atomic>
#include <cstdint>
#include <semaphore>

namespace metal
{
// Incremented by one at every present, only on the executing thread.
std::atomic<uint32_t>& FrameNumber();
// The FrameNumber of the newest completed command buffer; a resource stamped with frame F may
// be overwritten once F < CompletedFrameNumber.
std::atomic<uint32_t>& CompletedFrameNumber();

// A counting semaphore with a ceiling: signals beyond the maximum are dropped, so a stray
// extra signal can never let more frames into flight than the maximum.
class FrameSemaphore
{
public:
    FrameSemaphore(int32_t count, uint32_t maximum) : m_Count(count), m_Maximum(maximum) {}
    void Signal(int32_t n = 1);
    void Wait();
    int32_t Count() const { return m_Count.load(); }

private:
    std::atomic<int32_t> m_Count;
    uint32_t m_Maximum;
    std::counting_semaphore<1 << 20> m_Waiters{ 0 };
};
} // namespace metal
