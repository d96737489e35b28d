// Builds offset-pointer blobs: one memory block in which every internal reference is an
// OffsetPtr, the signed distance from the pointer's own position to its target, so the blob
// can be copied with one memory copy and needs no fix-up. Objects are pushed as contexts;
// plain fields are written in place; a pointer reserves its target at the blob's end.
// Pointers are 8 bytes for 64-bit targets (platform numbers 19, 24, 25, -2), else 4.
// One thread at a time; the output array belongs to the caller.
#pragma once

#include "Runtime/Core/DynamicArray.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>
#include <vector>

// What writing a pointer leaves for ReduceCopy: all three 0xFFFFF for a null pointer.
struct ReduceCopyRecord
{
    size_t pointerPosition;
    size_t targetStart;
    size_t lengthBefore;
};

class OffsetPtrBlobWriter
{
public:
    static constexpr size_t kNullRecord = 0xFFFFF;

    OffsetPtrBlobWriter(dynamic_array<uint8_t>& output, int transferFlags, int targetPlatform);

    // Starts an object of `size` bytes at the blob's end, aligned; its room is zeroed.
    void Push(size_t size, const void* source, size_t alignment);
    void Pop();
    // Writes the pointer at the current position of the top object; its target (when
    // non-null) starts at the blob's end aligned to `alignment`.
    void WriteOffsetPtr(bool nonNull, ReduceCopyRecord& record, size_t alignment);
    // With reduce-copy on: when the bytes just written for the pointer already occur earlier
    // in the blob (at a multiple of the alignment), points there and drops the copy.
    void ReduceCopy(const ReduceCopyRecord& record, size_t alignment);
    void WritePointerValue(size_t position, int64_t value);

    // A plain field of the top object (or, right after a non-null pointer, the pointer's
    // whole target): aligned to its own size, byte-reversed when swapping.
    template<class T>
    void WriteValue(const T& value)
    {
        static_assert(std::is_trivially_copyable_v<T>, "plain fields only");
        const bool pushed = m_CopyData;
        if (pushed)
            Push(sizeof(T), &value, alignof(T));
        WriteBytes(&value, sizeof(T), alignof(T), m_Swap && std::is_arithmetic_v<T>);
        if (pushed)
            Pop();
    }
    // Raw bytes at the current position of the top object, after aligning to `alignment`.
    void WriteBytes(const void* data, size_t size, size_t alignment, bool swap);

    void SetReduceCopy(bool reduce) { m_ReduceCopy = reduce; }
    bool Uses64BitOffsets() const { return m_64BitOffsets; }
    size_t GetPointerSize() const { return m_64BitOffsets ? 8 : 4; }
    // Whether an OffsetPtr pushed on its own needs the wider reservation; false in this build.
    static bool ReservesWideOffsetPtr() { return false; }
    static size_t OffsetPtrObjectSize() { return ReservesWideOffsetPtr() ? 16 : 8; }

private:
    struct Context
    {
        size_t base;
        size_t offset;
        const void* source;
        size_t size;
    };

    static size_t Align(size_t value, size_t alignment) { return alignment <= 1 ? value : (value + alignment - 1) / alignment * alignment; }

    int m_Flags;
    int m_Counter0 = 0;
    int m_Counter1 = 0;
    dynamic_array<uint8_t>& m_Output;
    int m_TargetPlatform;
    bool m_CopyData = true;
    bool m_ReduceCopy = false;
    bool m_64BitOffsets;
    bool m_Swap;
    std::vector<Context> m_Contexts;
};
