/*
 * Appends objects to a caller-owned byte array and links them by relative distances. A stack of
 * contexts tracks the object being filled, and field positions are aligned relative to the blob's
 * start. Writing a non-null pointer fixes its target at the blob's current end, so the target has
 * to be written next, before anything else is appended. ReduceCopy may then follow, once the
 * target is complete, because it takes everything from the target to the blob's end as the copy.
 */
#include "Runtime/Serialize/BlobWrite.h"

#include "Runtime/Serialize/TransferFlags.h"

#include <algorithm>
#include <cassert>

namespace blobwrite_detail
{
bool Is64BitTarget(int platform)
{
    return platform == 19 || platform == 24 || platform == 25 || platform == -2;
}

void ReverseBytes(uint8_t* p, size_t size)
{
    std::reverse(p, p + size);
}
}

OffsetPtrBlobWriter::OffsetPtrBlobWriter(dynamic_array<uint8_t>& output, int transferFlags, int targetPlatform)
    : m_Flags(transferFlags), m_Output(output), m_TargetPlatform(targetPlatform), m_64BitOffsets(blobwrite_detail::Is64BitTarget(targetPlatform)),
      m_Swap((transferFlags & kByteSwapped) != 0)
{
}

void OffsetPtrBlobWriter::Push(size_t size, const void* source, size_t alignment)
{
    const size_t base = Align(m_Output.size(), alignment);
    m_Contexts.push_back(Context{ base, 0, source, size });
    const size_t old = m_Output.size();
    m_Output.resize_uninitialized(base + size);
    // Clears the alignment gap as well as the object, since the resize leaves new bytes undefined
    // and ReduceCopy compares padding too.
    std::memset(m_Output.data() + old, 0, base + size - old);
    // Fields that follow belong to this object, so WriteValue must not open a context of its own
    // for them.
    m_CopyData = false;
}

void OffsetPtrBlobWriter::Pop()
{
    assert(!m_Contexts.empty() && "Pop without Push");
    m_Contexts.pop_back();
}

void OffsetPtrBlobWriter::WriteBytes(const void* data, size_t size, size_t alignment, bool swap)
{
    assert(!m_Contexts.empty() && "fields are written into a pushed object");
    Context& top = m_Contexts.back();
    while ((top.base + top.offset) % std::max<size_t>(alignment, 1) != 0)
        ++top.offset;
    const size_t position = top.base + top.offset;
    if (m_Output.size() < position + size)
    {
        const size_t old = m_Output.size();
        m_Output.resize_uninitialized(position + size);
        std::memset(m_Output.data() + old, 0, position + size - old);
    }
    std::memcpy(m_Output.data() + position, data, size);
    // Reverses the whole range as a single value, so a swapped array has to be written element by
    // element.
    if (swap)
        blobwrite_detail::ReverseBytes(m_Output.data() + position, size);
    top.offset += size;
}

void OffsetPtrBlobWriter::WritePointerValue(size_t position, int64_t value)
{
    const size_t width = GetPointerSize();
    uint8_t bytes[8];
    if (width == 8)
        std::memcpy(bytes, &value, 8);
    else
    {
        // A 4-byte pointer keeps only the low 32 bits, so the distance must fit a signed 32-bit
        // value. Narrowing comes before the swap so that just the stored bytes are reversed.
        const int32_t low = static_cast<int32_t>(value);
        std::memcpy(bytes, &low, 4);
    }
    if (m_Swap)
        blobwrite_detail::ReverseBytes(bytes, width);
    if (m_Output.size() < position + width)
    {
        const size_t old = m_Output.size();
        m_Output.resize_uninitialized(position + width);
        std::memset(m_Output.data() + old, 0, position + width - old);
    }
    std::memcpy(m_Output.data() + position, bytes, width);
}

void OffsetPtrBlobWriter::WriteOffsetPtr(bool nonNull, ReduceCopyRecord& record, size_t alignment)
{
    assert(!m_Contexts.empty() && "pointers are written into a pushed object");
    Context& top = m_Contexts.back();
    const size_t width = GetPointerSize();
    while ((top.base + top.offset) % width != 0)
        ++top.offset;
    m_CopyData = nonNull;
    const size_t position = top.base + top.offset;
    // The pointer's own bytes must exist before the target is placed after them.
    if (m_Output.size() < position + width)
    {
        const size_t old = m_Output.size();
        m_Output.resize_uninitialized(position + width);
        std::memset(m_Output.data() + old, 0, position + width - old);
    }
    // The Push that follows computes its own start from the same blob end, so its alignment must
    // round that end to this same position.
    const size_t target = Align(m_Output.size(), alignment);
    WritePointerValue(position, nonNull ? static_cast<int64_t>(target) - static_cast<int64_t>(position) : 0);
    // The length is taken before the target's alignment, so dropping a copy later removes its
    // padding too.
    if (nonNull)
        record = ReduceCopyRecord{ position, target, m_Output.size() };
    else
        record = ReduceCopyRecord{ kNullRecord, kNullRecord, kNullRecord };
    top.offset += width;
}

void OffsetPtrBlobWriter::ReduceCopy(const ReduceCopyRecord& record, size_t alignment)
{
    if (!m_ReduceCopy || record.targetStart == kNullRecord || record.targetStart == 0)
        return;
    const size_t target = record.targetStart;
    if (target > m_Output.size())
        return;
    const size_t n = m_Output.size() - target;
    const size_t step = std::max<size_t>(alignment, 1);
    for (size_t candidate = 0; candidate < target; candidate += step)
    {
        // The match must survive the cut back to the length before the target: a candidate
        // running into the dropped bytes would leave the pointer aimed past the blob's end.
        if (candidate + n > record.lengthBefore)
            break;
        if (std::memcmp(m_Output.data() + candidate, m_Output.data() + target, n) == 0)
        {
            // With 8-byte pointers, a pointer at 16, a copy at 36..47 and an equal array at 24,
            // the pointer becomes 24 - 16 = 8 and the blob shrinks to 36 bytes.
            WritePointerValue(record.pointerPosition, static_cast<int64_t>(candidate) - static_cast<int64_t>(record.pointerPosition));
            m_Output.resize_uninitialized(record.lengthBefore);
            return;
        }
    }
}
