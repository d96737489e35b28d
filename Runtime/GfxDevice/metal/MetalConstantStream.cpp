/*
 * Packs constants into 64-byte aligned slots of a block and lays the blocks one after another in a
 * scratch allocation. m_Position is the current block's start and m_Pending its size; slot offsets
 * count from that start, so a block can move without changing them. A new layout goes through
 * BeginBlock, ReserveSlot for its slots, then EnsureCapacity before the slots are filled.
 * CopyForward and Restore use Write to put a copy of a block behind the current one.
 */
#include "Runtime/GfxDevice/metal/MetalConstantStream.h"

#include <cstring>

namespace metal
{
namespace constantstream_detail
{
size_t AlignUp(size_t value, size_t alignment) { return (value + alignment - 1) / alignment * alignment; }
} // namespace constantstream_detail

// Rounds up to whole steps: 300000 bytes take 524288, and a length of 0 still takes one step. Old
// contents are not copied, and m_Pending is kept, so the current block now starts at position 0 of
// the new storage.
void MetalConstantStream::Allocate(size_t length)
{
    using constantstream_detail::AlignUp;
    const size_t size = AlignUp(length > 0 ? length : 1, kAllocationStep);
    ScratchAllocation allocation;
    unsigned char* cpu = static_cast<unsigned char*>(m_Scratch->Allocate(size, &allocation, 64));
    mtl::Buffer* previous = m_Buffer;
    // Retained before the old one is released, because both allocations may lie in the same native
    // buffer.
    m_Buffer = mtl::Retained(allocation.buffer);
    mtl::SafeRelease(previous);
    m_ChunkOffset = allocation.offset;
    m_Base = cpu;
    m_Length = size;
    m_Position = 0;
    m_BoundMark = 0;
}

void MetalConstantStream::Reset()
{
    Allocate(512);
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_Pending = 0;
}

void MetalConstantStream::BeginBlock()
{
    m_Position += m_Pending;
    std::memset(m_Offsets, 0, sizeof(m_Offsets));
    m_Pending = 0;
}

void MetalConstantStream::ReserveSlot(int stage, size_t size, int slot)
{
    if (stage < 0 || stage >= kStages || slot < 0 || slot >= kSlots)
        return;
    // Sizes 100 and then 16 get offsets 0 and 128 and leave m_Pending at 192.
    m_Offsets[stage][slot] = static_cast<uint32_t>(m_Pending);
    m_Pending = constantstream_detail::AlignUp(m_Pending + size, 64);
}

// A block that does not fit moves to new storage without its contents, so this must run before the
// slots are filled.
void MetalConstantStream::EnsureCapacity()
{
    m_Pending = constantstream_detail::AlignUp(m_Pending, 64);
    if (m_Buffer == nullptr || m_Position + m_Pending > m_Length)
        Allocate(m_Pending);
}

// Steps over the current block first, but leaves m_Pending as it was: the new block is taken to
// have the same size unless the caller sets another, as Restore does.
void MetalConstantStream::Write(const void* source, size_t length)
{
    m_Position += m_Pending;
    mtl::Buffer* keep = nullptr;
    if (m_Buffer == nullptr || m_Position + length > m_Length)
    {
        // The source may lie in the old storage: keep it until the copy is done.
        keep = mtl::Retained(m_Buffer);
        Allocate(length);
    }
    if (length > 0 && source != m_Base + m_Position)
        std::memmove(m_Base + m_Position, source, length);
    mtl::SafeRelease(keep);
}

void MetalConstantStream::CopyForward()
{
    if (m_Pending > 0)
        Write(m_Base + m_Position, m_Pending);
}

void MetalConstantStream::Save()
{
    m_Saved = true;
    m_SavedBase = m_Base;
    m_SavedPosition = m_Position;
    m_SavedPending = m_Pending;
    std::memcpy(m_SavedOffsets, m_Offsets, sizeof(m_Offsets));
}

void MetalConstantStream::Restore()
{
    if (!m_Saved)
        return;
    // Write still needs the live block's m_Pending to step over it, so the saved size and offsets
    // are put back only afterwards.
    if (m_SavedPending > 0)
        Write(m_SavedBase + m_SavedPosition, m_SavedPending);
    m_Pending = m_SavedPending;
    std::memcpy(m_Offsets, m_SavedOffsets, sizeof(m_Offsets));
    m_Saved = false;
}

void MetalConstantStream::MarkBound()
{
    if (m_Buffer != nullptr && m_Position + m_Pending != m_BoundMark)
        m_BoundMark = m_Position + m_Pending;
}

void MetalConstantStream::CloseChunk()
{
    mtl::SafeRelease(m_Buffer);
    m_Buffer = nullptr;
    m_Base = nullptr;
    m_Length = 0;
    m_Position = 0;
    m_Pending = 0;
    m_BoundMark = 0;
}

unsigned char* MetalConstantStream::SlotPointer(int stage, int slot) const
{
    if (m_Base == nullptr || stage < 0 || stage >= kStages || slot < 0 || slot >= kSlots)
        return nullptr;
    return m_Base + m_Position + m_Offsets[stage][slot];
}

// The offset counts from the start of the native buffer, hence m_ChunkOffset, which SlotPointer
// does not need because m_Base already includes it.
bool MetalConstantStream::SlotBinding(int stage, int slot, mtl::Buffer** buffer, size_t* offset) const
{
    if (m_Buffer == nullptr || stage < 0 || stage >= kStages || slot < 0 || slot >= kSlots)
        return false;
    *buffer = m_Buffer;
    *offset = m_ChunkOffset + m_Position + m_Offsets[stage][slot];
    return true;
}
} // namespace metal
