// The scratch allocator of the Metal back end: a queue of native buffers (chunks) handed out
// for per-frame data (constants, dynamic geometry, dynamic buffer contents). A chunk is reused
// once the GPU has finished the frame that last used it; the queue grows when demand rises
// and is trimmed when it falls. Allocation and trimming are guarded by a recursive mutex, so
// geometry jobs may allocate while the executing thread draws.
#pragma once

#include "Platform/Metal/Metal.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <mutex>
#include <vector>

namespace metal
{
struct ScratchChunk
{
    int kind = 0;
    mtl::Buffer* buffer = nullptr; // retained
    uint32_t frame = 0;            // FrameNumber of its last allocation
    size_t committed = 0;
    size_t writeOffset = 0;
    size_t length = 0;
    unsigned char* contents = nullptr;
};

struct ScratchAllocation
{
    mtl::Buffer* buffer = nullptr; // retained by the chunk, not by the allocation
    unsigned char* chunkContents = nullptr;
    size_t offset = 0;
    size_t size = 0;
    uint32_t frame = 0;
};

// Chunks that may still be in GPU use when their allocator went away; freed once their frame
// has completed.
class DeferredChunkQueue
{
public:
    ~DeferredChunkQueue() { Release(true); }
    void Push(ScratchChunk* chunk);
    // Frees the chunks whose frame is complete (every chunk with all); without all, only on
    // every tenth frame.
    void Release(bool all);
    size_t Size() const;

private:
    mutable std::mutex m_Mutex;
    std::deque<ScratchChunk*> m_Chunks;
};

class MetalScratchBuffer
{
public:
    MetalScratchBuffer(mtl::Device* device, int kind, size_t chunkSize, int maxChunks, int keepCount, DeferredChunkQueue* deferred = nullptr);
    virtual ~MetalScratchBuffer();
    MetalScratchBuffer(const MetalScratchBuffer&) = delete;
    MetalScratchBuffer& operator=(const MetalScratchBuffer&) = delete;

    // CPU pointer of size bytes at the given alignment (0 or 1: none) in the current chunk,
    // or in a fresh one; out (when given) tells the native buffer and offset.
    void* Allocate(size_t size, ScratchAllocation* out, size_t alignment);
    void FrameStart();
    // Records the current chunk's committed size (at every commit).
    void CloseCurrent();
    // Memory handed out in one frame and read by the GPU in later ones (a buffer's storage)
    // keeps the chunk over that native buffer busy until the given frame has completed.
    void KeepUntil(const mtl::Buffer* buffer, uint32_t frame);

    // Inspection (tests and statistics).
    size_t QueueSize() const;
    const ScratchChunk* Current() const { return m_Current; }
    int UsageTarget() const { return m_UsageTarget; }
    int LabelCounter() const { return m_LabelCounter; }
    int Kind() const { return m_Kind; }
    size_t ChunkSize() const { return m_ChunkSize; }
    int MaxChunks() const { return m_MaxChunks; }
    int KeepCount() const { return m_KeepCount; }

private:
    void NextChunk(size_t size);
    void GiveNewBuffer(ScratchChunk* chunk, size_t size);
    static void FreeChunk(ScratchChunk* chunk);

    mtl::Device* m_Device;
    DeferredChunkQueue* m_Deferred;
    int m_Kind;
    int m_LabelCounter = -1;
    int64_t m_LastFrameStart = -1;
    size_t m_ChunkSize;
    int m_MaxChunks;
    int m_KeepCount;
    int m_UsageTarget = 0;
    int m_FramesMeasured = 0;
    int m_ChunksMeasured = 0;
    int m_ChunksThisFrame = 0;
    double m_Average = 0.0;
    double m_WindowStart = 0.0;
    int m_SmallestIdle;
    int m_FrameStartsSinceTrim = 0;
    ScratchChunk* m_Current = nullptr;
    std::deque<ScratchChunk*> m_Queue;
    mutable std::recursive_mutex m_Mutex;
};
} // namespace metal
