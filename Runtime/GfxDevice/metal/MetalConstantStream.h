// The constant stream of the Metal back end: per-draw copies of the programs' constant
// buffers, bump-allocated in 256 KiB steps (64-byte aligned) from the device scratch
// allocator. A block holds one slot per (stage, buffer index); each draw binds the current
// block and the next block starts as a copy of it, so later parameter changes never reach
// a draw already encoded. Executing thread only.
#pragma once

#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include <cstddef>
#include <cstdint>

namespace metal
{
class MetalConstantStream
{
public:
    enum { kStages = 6, kSlots = 31 };
    static constexpr size_t kAllocationStep = 256 * 1024;

    explicit MetalConstantStream(MetalScratchBuffer* scratch) : m_Scratch(scratch) {}
    ~MetalConstantStream() { CloseChunk(); }
    MetalConstantStream(const MetalConstantStream&) = delete;
    MetalConstantStream& operator=(const MetalConstantStream&) = delete;

    void Reset();
    void Allocate(size_t length);
    void BeginBlock();
    void ReserveSlot(int stage, size_t size, int slot);
    void EnsureCapacity();
    void Write(const void* source, size_t length);
    void CopyForward();
    void Save();
    void Restore();
    void MarkBound();
    void CloseChunk();

    // Where a slot of the current block lies: CPU pointer, and native buffer with offset.
    unsigned char* SlotPointer(int stage, int slot) const;
    bool SlotBinding(int stage, int slot, mtl::Buffer** buffer, size_t* offset) const;

    bool HasStorage() const { return m_Buffer != nullptr; }
    mtl::Buffer* Storage() const { return m_Buffer; }
    size_t Position() const { return m_Position; }
    size_t Pending() const { return m_Pending; }
    size_t ChunkLength() const { return m_Length; }
    size_t BoundMark() const { return m_BoundMark; }

private:
    MetalScratchBuffer* m_Scratch;
    mtl::Buffer* m_Buffer = nullptr; // retained
    size_t m_ChunkOffset = 0;        // of the allocation in the native buffer
    unsigned char* m_Base = nullptr;
    size_t m_Length = 0;
    size_t m_Position = 0, m_Pending = 0, m_BoundMark = 0;
    uint32_t m_Offsets[kStages][kSlots] = {};

    bool m_Saved = false;
    unsigned char* m_SavedBase = nullptr;
    size_t m_SavedPosition = 0, m_SavedPending = 0;
    uint32_t m_SavedOffsets[kStages][kSlots] = {};
};
} // namespace metal
