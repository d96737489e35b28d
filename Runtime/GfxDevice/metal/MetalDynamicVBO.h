// The Metal device's dynamic vertex buffer: the base runs the reserve / release / draw
// sequence; this buffer carves each chunk's vertex and 16-bit index memory from the device
// scratch allocator and draws it through wrappers that own no storage. Records of a frame live
// in the list of the frame's parity (the render thread's own chunks in a third), by chunk number, and are released when that frame ends
// (the scratch allocator keeps the memory until the GPU has finished the frame).
#pragma once

#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"
#include "Runtime/Threads/Semaphore.h"

#include "Runtime/Core/DynamicArray.h"

#include <atomic>

class GfxDeviceMetal;

// The process-wide lock of the Metal dynamic vertex buffer's frame handling and record lookup
// against geometry jobs, taken only when the executing device asks for graphics-jobs locking. A
// counter with a semaphore: an uncontended acquire or release is one atomic step; a thread that
// finds the lock held sleeps on the semaphore until the holder's release signals it.
class DynamicVBOLock
{
public:
    static DynamicVBOLock& Get();
    void Acquire()
    {
        if (m_Count.fetch_add(1, std::memory_order_acquire) > 0)
            m_Semaphore.WaitForSignal();
    }
    void Release()
    {
        if (m_Count.fetch_sub(1, std::memory_order_release) > 1)
            m_Semaphore.Signal();
    }
    // The holder plus the threads waiting for it (for tests).
    int32_t Count() const { return m_Count.load(std::memory_order_acquire); }

private:
    std::atomic<int32_t> m_Count{ 0 };
    Semaphore m_Semaphore;
};

class MetalDynamicVBO : public DynamicVBO
{
public:
    MetalDynamicVBO(GfxDeviceMetal& device, metal::MetalScratchBuffer& scratch);
    ~MetalDynamicVBO() override;

    // The base record of the chunk and where its memory came from.
    struct ChunkRecord : DynamicVBOChunk
    {
        int32_t recordIndex = -1;               // the chunk number; -1 in a record never reserved
        metal::ScratchAllocation vertex, index; // native buffers retained by the record
    };

    void NewFrame(uint32_t frame) override;
    DynamicVBOChunk* GetChunkRecord(const DynamicVBOChunkHandle& handle, bool create) override;
    void* AllocateVertexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void* AllocateIndexMemory(uint32_t bytes, const DynamicVBOChunkHandle& handle) override;
    void DrawChunkImpl(const DynamicVBOChunkHandle& handle, uint32_t channelsUsed, uint32_t channelsSupplied, VertexDeclaration* declaration,
                       DrawRange* draws, int drawCount, uint32_t stride) override;
    // Scratch memory is written in place: nothing to end.
    void CommitChunk(const DynamicVBOChunkHandle& handle, uint32_t vertices, uint32_t indices) override;

    size_t RecordCount(int parity) const { return m_Lists[parity & 1].size(); }

private:
    static void ReleaseAllocation(metal::ScratchAllocation& allocation);
    void* Allocate(uint32_t bytes, const DynamicVBOChunkHandle& handle, bool index);

    GfxDeviceMetal& m_MetalDevice;
    metal::MetalScratchBuffer& m_Scratch;
    // Main-thread handles by their frame's parity, then the render thread's own: both kinds
    // number their chunks from 0 each frame, so a worker replaying the main thread's chunks
    // keeps its own in a list apart.
    // Under the renderer's memory label.
    dynamic_array<ChunkRecord> m_Lists[3] = { dynamic_array<ChunkRecord>(kMemRenderer), dynamic_array<ChunkRecord>(kMemRenderer),
                                              dynamic_array<ChunkRecord>(kMemRenderer) };
    dynamic_array<ChunkRecord>& ListOf(const DynamicVBOChunkHandle& handle)
    {
        return m_Lists[(handle.chunkFrame & kRenderThreadChunkFrame) != 0 ? 2 : (handle.chunkFrame & 1)];
    }
};
