/*
 * Hands out per-frame memory by bumping an offset through the current chunk. When the frame
 * changes or the chunk is full, NextChunk queues it and takes an idle chunk, a new one, or the
 * oldest with its buffer replaced. Chunks carry the frame they serve, and comparing it with the
 * completed frame number tells whether they can be reused. FrameStart measures demand, which sets
 * how far the queue grows before reuse, and trims idle chunks.
 */
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include "Runtime/Core/LaunchClock.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/MetalFrameState.h"

#include <algorithm>
#include <cstdio>

namespace metal
{
namespace scratchbuffer_detail
{
size_t NextPowerOfTwo(size_t v)
{
    size_t p = 1;
    while (p < v)
        p <<= 1;
    return p;
}

// The comparison is strict: a chunk stamped 7 is still busy when frame 7 is the newest completed
// one, and idle from 8 on.
bool IsIdle(const ScratchChunk* chunk) { return chunk->frame < CompletedFrameNumber().load(); }
} // namespace scratchbuffer_detail

// Takes ownership: Release later frees both the native buffer and the chunk.
void DeferredChunkQueue::Push(ScratchChunk* chunk)
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    m_Chunks.push_back(chunk);
}

void DeferredChunkQueue::Release(bool all)
{
    if (!all && FrameNumber().load() % 10 != 0)
        return;
    std::lock_guard<std::mutex> lock(m_Mutex);
    for (auto it = m_Chunks.begin(); it != m_Chunks.end();)
    {
        if (all || scratchbuffer_detail::IsIdle(*it))
        {
            mtl::SafeRelease((*it)->buffer);
            delete *it;
            it = m_Chunks.erase(it);
        }
        else
            ++it;
    }
}

size_t DeferredChunkQueue::Size() const
{
    std::lock_guard<std::mutex> lock(m_Mutex);
    return m_Chunks.size();
}

MetalScratchBuffer::MetalScratchBuffer(mtl::Device* device, int kind, size_t chunkSize, int maxChunks, int keepCount, DeferredChunkQueue* deferred)
    : m_Device(device), m_Deferred(deferred), m_Kind(kind), m_ChunkSize(chunkSize), m_MaxChunks(maxChunks), m_KeepCount(keepCount),
      m_SmallestIdle(maxChunks)
{
    m_WindowStart = GetElapsedSecondsSinceLaunch();
}

MetalScratchBuffer::~MetalScratchBuffer()
{
    // The GPU holds its own references to buffers it still reads, so queued chunks go at once.
    for (ScratchChunk* chunk : m_Queue)
        FreeChunk(chunk);
    m_Queue.clear();
    // The current chunk may still be in use, so it goes to the deferred queue if there is one.
    // That queue is not owned and must outlive this allocator.
    if (m_Current != nullptr)
    {
        if (scratchbuffer_detail::IsIdle(m_Current) || m_Deferred == nullptr)
            FreeChunk(m_Current);
        else
            m_Deferred->Push(m_Current);
        m_Current = nullptr;
    }
}

void MetalScratchBuffer::FreeChunk(ScratchChunk* chunk)
{
    mtl::SafeRelease(chunk->buffer);
    delete chunk;
}

// Overwrites chunk->buffer without releasing it, so the caller must release an old one first. With
// a chunk size of 262144, a request for 1000 bytes gets 262144 and one for 300000 gets 524288.
void MetalScratchBuffer::GiveNewBuffer(ScratchChunk* chunk, size_t size)
{
    const size_t length = std::max(m_ChunkSize, scratchbuffer_detail::NextPowerOfTwo(size));
    chunk->buffer = m_Device->NewBufferWithLength(length, 0);
    char label[64];
    std::snprintf(label, sizeof(label), "ScratchBuffer%d_%i", m_Kind, ++m_LabelCounter);
    chunk->buffer->SetLabel(label);
    chunk->length = length;
    chunk->contents = static_cast<unsigned char*>(chunk->buffer->Contents());
}

// Runs with m_Mutex held by Allocate.
void MetalScratchBuffer::NextChunk(size_t size)
{
    if (m_Current != nullptr)
    {
        m_Current->committed = m_Current->writeOffset;
        m_Queue.push_back(m_Current);
        m_Current = nullptr;
    }
    // Below the target the queue grows even if its front chunk is idle. A target of 0 means
    // nothing has been measured yet, and reuse is tried at once.
    if (m_UsageTarget == 0 || static_cast<int>(m_Queue.size()) >= m_UsageTarget)
    {
        if (!m_Queue.empty() && scratchbuffer_detail::IsIdle(m_Queue.front()))
        {
            ScratchChunk* taken = m_Queue.front();
            m_Queue.pop_front();
            taken->committed = 0;
            taken->writeOffset = 0;
            // An idle chunk too small for the request is freed, which makes room for a larger one
            // below.
            if (taken->length >= size)
                m_Current = taken;
            else
                FreeChunk(taken);
        }
    }
    if (m_Current == nullptr)
    {
        // The former current chunk was queued above, so the queue holds every chunk at this point
        // and m_MaxChunks limits their total.
        if (static_cast<int>(m_Queue.size()) < m_MaxChunks)
        {
            ScratchChunk* chunk = new ScratchChunk();
            chunk->kind = m_Kind;
            GiveNewBuffer(chunk, size);
            m_Current = chunk;
        }
        else
        {
            // Queue full: never block on the GPU. The oldest chunk gets a fresh native buffer;
            // command buffers that still read the old one keep it alive themselves.
            ScratchChunk* chunk = m_Queue.front();
            m_Queue.pop_front();
            mtl::SafeRelease(chunk->buffer);
            GiveNewBuffer(chunk, size);
            m_Current = chunk;
        }
    }
    m_Current->writeOffset = 0;
    m_Current->committed = 0;
    m_Current->frame = FrameNumber().load();
    ++m_ChunksThisFrame;
}

void* MetalScratchBuffer::Allocate(size_t size, ScratchAllocation* out, size_t alignment)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    // Uses division because the alignment may be a vertex stride and no power of two: offset 100
    // at alignment 48 becomes 144.
    auto aligned = [alignment](size_t offset) { return alignment > 1 ? (offset + alignment - 1) / alignment * alignment : offset; };
    size_t offset = aligned(m_Current != nullptr ? m_Current->writeOffset : 0);
    // The frame stamp covers a whole chunk, so a chunk never mixes allocations of two frames. A
    // stamp raised by KeepUntil also differs and forces a new chunk.
    if (m_Current == nullptr || m_Current->frame != FrameNumber().load() || offset + size > m_Current->length)
    {
        NextChunk(size);
        offset = aligned(m_Current->writeOffset);
        if (offset + size > m_Current->length)
            offset = 0; // a buffer of the request's own size: start it at zero
    }
    unsigned char* result = m_Current->contents + offset;
    if (out != nullptr)
        *out = { m_Current->buffer, m_Current->contents, offset, size, FrameNumber().load() };
    m_Current->writeOffset = offset + size;
    return result;
}

// Only notes the size; the chunk goes on serving allocations.
void MetalScratchBuffer::CloseCurrent()
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Current != nullptr)
        m_Current->committed = m_Current->writeOffset;
}

// A stamp is only ever raised, so an earlier frame cannot shorten a longer hold. A buffer found in
// no chunk is ignored.
void MetalScratchBuffer::KeepUntil(const mtl::Buffer* buffer, uint32_t frame)
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    if (m_Current != nullptr && m_Current->buffer == buffer)
        m_Current->frame = std::max(m_Current->frame, frame);
    for (ScratchChunk* chunk : m_Queue)
        if (chunk->buffer == buffer)
            chunk->frame = std::max(chunk->frame, frame);
}

void MetalScratchBuffer::FrameStart()
{
    // Geometry jobs allocate (and count chunks taken) under the mutex while the executing
    // thread starts a frame: the statistics are read and reset under it too.
    std::lock_guard<std::recursive_mutex> statsLock(m_Mutex);
    const uint32_t frame = FrameNumber().load();
    // A second call within the same frame must not count towards the statistics or the trim
    // interval.
    if (m_LastFrameStart == static_cast<int64_t>(frame))
        return;
    m_LastFrameStart = frame;
    const double now = GetElapsedSecondsSinceLaunch();
    // Restarts the counts so that old demand fades; the last average and target stay in force
    // until a frame that took chunks is measured.
    if (now - m_WindowStart >= 10.0)
    {
        m_WindowStart = now;
        m_FramesMeasured = 0;
        m_ChunksMeasured = 0;
    }
    if (m_ChunksThisFrame > 0)
    {
        ++m_FramesMeasured;
        m_ChunksMeasured += m_ChunksThisFrame;
        m_ChunksThisFrame = 0;
        m_Average = static_cast<double>(m_ChunksMeasured) / m_FramesMeasured;
        // Room for three average frames, rounded down: 5 chunks over 2 frames average 2.5 and give
        // a target of 7.
        m_UsageTarget = static_cast<int>(m_Average * 3.0);
    }
    if (++m_FrameStartsSinceTrim < 60)
        return;
    int idle = 0;
    for (const ScratchChunk* chunk : m_Queue)
        idle += scratchbuffer_detail::IsIdle(chunk) ? 1 : 0;
    const int m = std::min(idle, m_SmallestIdle);
    m_SmallestIdle = m;
    if (m > 1)
    {
        // Frees about a third of the idle chunks at a time: 8 idle give 2, and 2 idle give 1.
        int n = std::max(1, (m - 1) / 3);
        for (auto it = m_Queue.begin(); it != m_Queue.end() && n > 0;)
        {
            const int size = static_cast<int>(m_Queue.size());
            // Checked before each removal, so trimming stops at the larger of the keep count and
            // the usage target.
            if (size <= m_KeepCount || (m_UsageTarget != 0 && size <= m_UsageTarget))
                break;
            if (scratchbuffer_detail::IsIdle(*it))
            {
                FreeChunk(*it);
                it = m_Queue.erase(it);
                --n;
            }
            else
                ++it;
        }
    }
    m_SmallestIdle = m_MaxChunks;
    m_FrameStartsSinceTrim = 0;
}

size_t MetalScratchBuffer::QueueSize() const
{
    std::lock_guard<std::recursive_mutex> lock(m_Mutex);
    return m_Queue.size();
}
} // namespace metal
