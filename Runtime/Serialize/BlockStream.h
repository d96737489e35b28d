// A byte stream with a current position over the block interfaces of CacheReader.h. Every
// binary transfer back end moves its scalars through one of these. The reader guards every
// block change against its byte range and the source's length: a corrupt source gives one
// error message and zero-filled reads, never a read outside a block. One thread at a time.
#pragma once

#include "Runtime/Serialize/CacheReader.h"

#include <cstring>

class ResourceFileImage;

class BlockStreamReader
{
public:
    BlockStreamReader()
        : m_Current(nullptr), m_Begin(nullptr), m_End(nullptr), m_Cache(nullptr), m_BlockIndex(-1), m_BlockSize(1),
          m_RangeStart(0), m_RangeEnd(0), m_OutOfBounds(false), m_ResourceImages(nullptr) {}

    void Init(CacheReaderBase& cache, size_t position, size_t size);
    void SetPosition(size_t position);
    size_t GetPosition() const { return static_cast<size_t>(m_Current - m_Begin) + static_cast<size_t>(m_BlockIndex) * m_BlockSize; }
    void Read(void* destination, size_t size);
    void ReadAcrossBlock(void* destination, size_t size);
    void Skip(size_t count);
    // To the next multiple of 4 from the block start (blocks start at multiples of 4); a
    // cursor past the block end is handled by the next read's slow path.
    void Align()
    {
        const uint32_t offset = static_cast<uint32_t>(m_Current - m_Begin);
        m_Current = m_Begin + ((offset + 3u) & ~3u);
    }
    size_t End();
    void CheckBounds(size_t position, size_t size);

    void ReadByteAt(uint8_t* destination, size_t position) { ReadAt(destination, position, 1); }
    void ReadUInt16At(uint16_t* destination, size_t position) { ReadAt(destination, position, 2); }
    void ReadUInt32At(uint32_t* destination, size_t position) { ReadAt(destination, position, 4); }
    void ReadUInt64At(uint64_t* destination, size_t position) { ReadAt(destination, position, 8); }
    void ReadAt(void* destination, size_t position, size_t size);

    // The inline fast path of every small read (forced inline: field lists make many calls).
    [[gnu::always_inline]] inline void ReadSmall(void* destination, size_t size)
    {
        if (__builtin_expect(HeldBlockHas(size), 1))
        {
            std::memcpy(destination, m_Current, size);
            m_Current += size;
        }
        else
            ReadAcrossBlock(destination, size);
    }
    void ReadByte(uint8_t* destination) { ReadSmall(destination, 1); }
    // ReadSmall of one value, answered in a register: only the slow path goes through memory.
    template<class T>
    [[gnu::always_inline]] inline T ReadValue()
    {
        if (__builtin_expect(HeldBlockHas(sizeof(T)), 1))
        {
            T value;
            std::memcpy(&value, m_Current, sizeof(T));
            m_Current += sizeof(T);
            return value;
        }
        return ReadValueAcrossBlock<T>();
    }

    // The next size bytes when they lie in the held block (the cursor moves past them), else
    // null (the cursor stays).
    [[gnu::always_inline]] inline const uint8_t* TakeInBlock(size_t size)
    {
        if (__builtin_expect(HeldBlockHas(size), 1))
        {
            const uint8_t* bytes = m_Current;
            m_Current += size;
            return bytes;
        }
        return nullptr;
    }
    // Whether the next size bytes lie in the held block, or inside the range and the source:
    // there one read of them returns what any split of it into smaller reads would.
    bool Holds(size_t size) const
    {
        if (m_Current >= m_Begin && m_Current <= m_End && size <= static_cast<size_t>(m_End - m_Current))
            return true;
        if (m_OutOfBounds || m_Cache == nullptr)
            return false;
        const size_t position = GetPosition();
        return position >= m_RangeStart && position <= m_RangeEnd && size <= m_RangeEnd - position &&
               position + size <= m_Cache->GetDataLength();
    }

    bool IsOutOfBounds() const { return m_OutOfBounds; }
    size_t GetRangeStart() const { return m_RangeStart; }
    size_t GetRangeEnd() const { return m_RangeEnd; }
    // Bytes left before the range end (0 past it); bounds container counts read from data.
    size_t BytesLeft() const
    {
        const size_t position = GetPosition();
        return position >= m_RangeEnd ? 0 : m_RangeEnd - position;
    }
    CacheReaderBase* GetCache() const { return m_Cache; }
    void SetResourceImages(ResourceFileImage** images) { m_ResourceImages = images; }
    ResourceFileImage** GetResourceImages() const { return m_ResourceImages; }

private:
    // Whether the held block has size more bytes at the cursor: one unsigned comparison of
    // byte counts from the block start (as integers: an empty stream's cursor is null). A
    // cursor outside the block fails it either way: one that alignment or a bulk read moved past
    // the block end, and one a refused positioned read left at its field below the block start.
    // size is a small read's size, far below the block's length range.
    [[gnu::always_inline]] inline bool HeldBlockHas(size_t size) const
    {
        const uintptr_t offset = reinterpret_cast<uintptr_t>(m_Current) - reinterpret_cast<uintptr_t>(m_Begin);
        const uintptr_t length = reinterpret_cast<uintptr_t>(m_End) - reinterpret_cast<uintptr_t>(m_Begin);
        return offset <= length && size <= length - offset;
    }
    template<class T>
    [[gnu::noinline]] T ReadValueAcrossBlock()
    {
        T value;
        ReadAcrossBlock(&value, sizeof(T));
        return value;
    }
    void ChangeBlock(size_t index);
    // SetPosition without the bounds check, for positions inside a range already checked.
    void MoveTo(size_t position);

    uint8_t* m_Current;
    uint8_t* m_Begin;
    uint8_t* m_End;
    CacheReaderBase* m_Cache;
    int64_t m_BlockIndex;
    size_t m_BlockSize;
    size_t m_RangeStart;
    size_t m_RangeEnd;
    bool m_OutOfBounds;
    ResourceFileImage** m_ResourceImages;
};

class BlockStreamWriter
{
public:
    BlockStreamWriter() : m_Current(nullptr), m_Begin(nullptr), m_End(nullptr), m_BlockIndex(0), m_Cache(nullptr) {}

    void Init(CacheWriterBase& cache);
    void Write(const void* source, size_t size)
    {
        if (size == 0)
            return; // an empty array has no storage to copy from
        if (source == nullptr)
        {
            // Bytes asked for with nothing to copy from (a reader's helper run by a writer):
            // zeros keep the stream in step where a copy from null would crash.
            static const uint8_t kZeros[256] = {};
            while (size > 0)
            {
                const size_t n = size < sizeof kZeros ? size : sizeof kZeros;
                Write(kZeros, n);
                size -= n;
            }
            return;
        }
        if (m_Current + size < m_End)
        {
            std::memcpy(m_Current, source, size);
            m_Current += size;
        }
        else
            WriteSlow(source, size);
    }
    void WriteByte(uint8_t value)
    {
        if (m_Current + 1 < m_End)
            *m_Current++ = value;
        else
            WriteAcrossBlock(&value, 1);
    }
    void WriteAcrossBlock(const void* source, size_t size);
    void Align();
    size_t GetPosition() const { return static_cast<size_t>(m_Current - m_Begin) + m_BlockIndex * m_Cache->GetBlockSize(); }
    void SetPosition(size_t position);
    bool End();

private:
    void WriteSlow(const void* source, size_t size);

    uint8_t* m_Current;
    uint8_t* m_Begin;
    uint8_t* m_End;
    size_t m_BlockIndex;
    CacheWriterBase* m_Cache;
};
