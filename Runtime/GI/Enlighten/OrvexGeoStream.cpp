/*
 * Serves reads and collects writes through one cached window, held in m_BufferStart and
 * m_BufferLength. Read aligns the window to a page; Write starts it wherever the position stands.
 * A request moves the position only when it succeeds in full, and a cleared good flag stays
 * cleared.
 */
#include "Runtime/GI/Enlighten/OrvexGeoStream.h"

#include "Runtime/Core/FileSystem.h"

#include <cstring>

namespace
{
// Element counts and sizes come from file data: a product that does not fit in 64 bits is no
// read anyone can satisfy.
bool ByteCount(uint64_t elementSize, uint64_t count, uint64_t& bytes)
{
    return !__builtin_mul_overflow(elementSize, count, &bytes);
}
bool RangeEnd(uint64_t position, uint64_t bytes, uint64_t& end) { return !__builtin_add_overflow(position, bytes, &end); }
} // namespace

uint64_t OrvexGeoStream::Read(void* destination, uint64_t elementSize, uint64_t count)
{
    uint64_t n = 0, end = 0;
    if (!ByteCount(elementSize, count, n) || !RangeEnd(m_Position, n, end))
    {
        m_Good = false;
        return 0;
    }
    // Past this point n is above zero, so an empty window cannot pass the range test below.
    if (n == 0)
        return 0;
    const bool cached = m_Position >= m_BufferStart && end <= m_BufferStart + m_BufferLength;
    if (!cached)
    {
        // Position 5000 gives page 4096: 8 bytes there load the page, while 4 bytes at 8190 end
        // past 8192 and leave the window alone.
        const uint64_t page = m_Position & ~(kPageSize - 1);
        if (end <= page + kPageSize)
        {
            uint64_t delivered = 0;
            if (!m_File->ReadAt(page, kPageSize, m_Cache, &delivered))
            {
                m_BufferLength = 0;
                m_Good = false;
                return 0;
            }
            m_BufferStart = page;
            // Can be short at the end of the file: with 10 bytes delivered, four 4-byte elements
            // from 0 miss the window, and the direct read returns 2.
            m_BufferLength = delivered;
        }
    }
    if (m_Position >= m_BufferStart && end <= m_BufferStart + m_BufferLength)
    {
        std::memcpy(destination, m_Cache + (m_Position - m_BufferStart), n);
        m_Position = end;
        return count;
    }
    // Across a page boundary or past the end of the file.
    uint64_t delivered = 0;
    if (!m_File->ReadAt(m_Position, n, destination, &delivered) || delivered < n)
    {
        m_Good = false;
        return elementSize != 0 ? delivered / elementSize : 0;
    }
    m_Position = end;
    return count;
}

bool OrvexGeoStream::GetLength(uint64_t& length) const
{
    length = m_File->Size();
    if (m_BufferLength != 0 && m_BufferStart + m_BufferLength > length)
        length = m_BufferStart + m_BufferLength;
    return true;
}

bool OrvexGeoStream::Flush()
{
    if (m_BufferLength == 0)
        return true;
    uint64_t written = 0;
    if (!m_File->WriteAt(m_BufferStart, m_BufferLength, m_Cache, &written) || written != m_BufferLength)
        return false;
    m_BufferLength = 0;
    return true;
}

uint64_t OrvexGeoStream::Write(const void* source, uint64_t elementSize, uint64_t count)
{
    uint64_t n = 0, end = 0;
    if (!ByteCount(elementSize, count, n) || !RangeEnd(m_Position, n, end))
    {
        m_Good = false;
        return 0;
    }
    const bool fits = m_Position >= m_BufferStart && end <= m_BufferStart + kPageSize;
    // A write past the pending end would leave a gap of stale bytes: with 10 pending from 0, a
    // write at 20 flushes and restarts the window there.
    if (!fits || m_Position > m_BufferStart + m_BufferLength)
    {
        if (!Flush())
        {
            m_Good = false;
            return 0;
        }
        m_BufferStart = m_Position;
    }
    if (end <= m_BufferStart + kPageSize && m_Position <= m_BufferStart + m_BufferLength)
    {
        std::memcpy(m_Cache + (m_Position - m_BufferStart), source, n);
        // Overwriting bytes 10 to 20 of 100 pending ones must not shorten the range.
        if (end - m_BufferStart > m_BufferLength)
            m_BufferLength = end - m_BufferStart;
        m_Position = end;
        return count;
    }
    // Larger than the cache.
    uint64_t written = 0;
    // The flush above has already run here, so older pending bytes cannot land on top of these
    // later.
    if (!m_File->WriteAt(m_Position, n, source, &written) || written != n)
    {
        m_Good = false;
        return 0;
    }
    m_Position = end;
    return count;
}
