#include "Runtime/Serialize/BlockStream.h"

#include "Runtime/Core/Logging.h"

#include <algorithm>

void BlockStreamReader::Init(CacheReaderBase& cache, size_t position, size_t size)
{
    m_Cache = &cache;
    m_BlockSize = cache.GetBlockSize();
    m_RangeStart = position;
    m_RangeEnd = position + size;
    m_OutOfBounds = false;
    m_BlockIndex = static_cast<int64_t>(position / m_BlockSize);
    cache.AcquireBlock(static_cast<size_t>(m_BlockIndex), &m_Begin, &m_End);
    // Only the first block is clipped to the range; later block changes are checked.
    const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
    if (m_Begin + (m_RangeEnd - blockStart) < m_End)
        m_End = m_Begin + (m_RangeEnd - blockStart);
    m_Current = m_Begin;
    SetPosition(position);
}

void BlockStreamReader::CheckBounds(size_t position, size_t size)
{
    if (m_OutOfBounds)
        return;
    if (position >= m_RangeStart && position + size <= m_RangeEnd && position + size <= m_Cache->GetDataLength())
        return;
    const bool failures[3] = {position + size > m_Cache->GetDataLength(), position + size > m_RangeEnd, position < m_RangeStart};
    for (bool failed : failures)
    {
        if (!failed)
            continue;
        core::string message("The file '");
        message += m_Cache->GetSourceName();
        message += "' is corrupted! Remove it and launch orvex again!\n[Position out of bounds!]";
        ErrorString(message.c_str());
        m_OutOfBounds = true;
    }
}

void BlockStreamReader::ChangeBlock(size_t index)
{
    m_Cache->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
    m_BlockIndex = static_cast<int64_t>(index);
    m_Cache->AcquireBlock(index, &m_Begin, &m_End);
}

void BlockStreamReader::SetPosition(size_t position)
{
    CheckBounds(position, 0);
    if (m_OutOfBounds)
        return;
    MoveTo(position);
}

void BlockStreamReader::MoveTo(size_t position)
{
    // Most moves stay in the held block or go to the next one: a division only for a jump.
    const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
    const size_t offset = position - blockStart;
    if (m_BlockIndex < 0 || position < blockStart || offset >= 2 * m_BlockSize)
        ChangeBlock(position / m_BlockSize);
    else if (offset >= m_BlockSize)
        ChangeBlock(static_cast<size_t>(m_BlockIndex) + 1);
    m_Current = m_Begin + (position - static_cast<size_t>(m_BlockIndex) * m_BlockSize);
}

void BlockStreamReader::ReadAcrossBlock(void* destination, size_t size)
{
    const size_t position = GetPosition();
    CheckBounds(position, size);
    if (m_OutOfBounds)
    {
        std::memset(destination, 0, size);
        return;
    }
    // [position, position + size] passed the bounds test: moves inside it need no other.
    MoveTo(position);
    uint8_t* out = static_cast<uint8_t*>(destination);
    // The sources and block ranges passed the bounds test, but a short block (a failed read)
    // must still not be read past: copy only valid bytes and zero the rest.
    const size_t inFirst = m_Current >= m_End ? 0 : std::min(size, static_cast<size_t>(m_End - m_Current));
    std::memcpy(out, m_Current, inFirst);
    if (inFirst == size)
    {
        m_Current += size;
        return;
    }
    std::memset(out + inFirst, 0, size - inFirst);
    MoveTo(position + size);
    // The bytes of [position, position + size) that lie in the new block.
    const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
    if (blockStart > position)
    {
        const size_t offset = blockStart - position;
        if (offset < size)
        {
            const size_t count = std::min(size - offset, static_cast<size_t>(m_End - m_Begin));
            std::memcpy(out + offset, m_Begin, count);
        }
    }
}

void BlockStreamReader::Read(void* destination, size_t size)
{
    if (size == 0)
        return; // an empty array has no storage to fill
    if (m_Current + size <= m_End && m_Current >= m_Begin)
    {
        std::memcpy(destination, m_Current, size);
        m_Current += size;
        return;
    }
    size_t position = GetPosition();
    CheckBounds(position, size);
    if (m_OutOfBounds)
    {
        std::memset(destination, 0, size);
        return;
    }
    uint8_t* out = static_cast<uint8_t*>(destination);
    size_t done = 0;
    // Every move below stays inside the checked range.
    if (position % m_BlockSize != 0)
    {
        MoveTo(position);
        const size_t rest = std::min(m_BlockSize - position % m_BlockSize, size);
        const size_t valid = m_Current >= m_End ? 0 : std::min(rest, static_cast<size_t>(m_End - m_Current));
        std::memcpy(out, m_Current, valid);
        std::memset(out + valid, 0, rest - valid);
        m_Current += valid;
        done = rest;
        position += rest;
        if (valid < rest)
            MoveTo(position);
    }
    const size_t wholeEnd = std::min(m_Cache->GetDataLength(), position + (size - done));
    const size_t blocks = wholeEnd > position ? (wholeEnd - position) / m_BlockSize : 0;
    if (blocks > 0)
    {
        m_Cache->ReadBytes(out + done, position, blocks * m_BlockSize);
        done += blocks * m_BlockSize;
        position += blocks * m_BlockSize;
        // The cursor only advances: the next block is fetched by the read that needs it.
        m_Current += blocks * m_BlockSize;
    }
    while (done < size && !m_OutOfBounds)
    {
        const size_t piece = std::min(m_BlockSize, size - done);
        ReadAcrossBlock(out + done, piece);
        done += piece;
    }
    if (done < size)
        std::memset(out + done, 0, size - done);
}

void BlockStreamReader::Skip(size_t count)
{
    if (m_Current + count <= m_End && m_Current >= m_Begin)
        m_Current += count;
    else
        SetPosition(GetPosition() + count);
}

size_t BlockStreamReader::End()
{
    const size_t position = GetPosition();
    CheckBounds(position, 0);
    if (m_BlockIndex >= 0)
        m_Cache->ReleaseBlock(static_cast<size_t>(m_BlockIndex));
    m_BlockIndex = -1;
    m_Current = m_Begin = m_End = nullptr;
    return position;
}

void BlockStreamReader::ReadAt(void* destination, size_t position, size_t size)
{
    if (m_BlockIndex < 0)
    {
        std::memset(destination, 0, size);
        return;
    }
    // The cursor goes to the field's position first, even outside the held block: a read that
    // fails its bounds test leaves it there, so `End` reports where the failing field began.
    // Every fast path checks the cursor against both ends of the block before copying.
    const size_t blockStart = static_cast<size_t>(m_BlockIndex) * m_BlockSize;
    m_Current = m_Begin + static_cast<std::ptrdiff_t>(position - blockStart);
    if (m_Current < m_Begin || m_Current > m_End || size > static_cast<size_t>(m_End - m_Current))
    {
        // A field spans at most two blocks; a longer range (a string or an array) walks its blocks.
        if (size <= m_BlockSize)
            ReadAcrossBlock(destination, size);
        else
            Read(destination, size);
        return;
    }
    std::memcpy(destination, m_Current, size);
    m_Current += size;
}

// --- Writer ---------------------------------------------------------------------------

void BlockStreamWriter::Init(CacheWriterBase& cache)
{
    m_Cache = &cache;
    m_BlockIndex = 0;
    cache.AcquireBlock(0, &m_Begin, &m_End);
    m_Current = m_Begin;
}

void BlockStreamWriter::WriteSlow(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t blockSize = m_Cache->GetBlockSize();
    while (size > 0)
    {
        const size_t piece = std::min(blockSize, size);
        WriteAcrossBlock(in, piece);
        in += piece;
        size -= piece;
    }
}

void BlockStreamWriter::WriteAcrossBlock(const void* source, size_t size)
{
    const uint8_t* in = static_cast<const uint8_t*>(source);
    const size_t position = GetPosition();
    const size_t first = std::min(size, static_cast<size_t>(m_End - m_Current));
    std::memcpy(m_Current, in, first);
    SetPosition(position + size);
    if (first < size)
    {
        const size_t blockStart = m_BlockIndex * m_Cache->GetBlockSize();
        const size_t offset = blockStart - position;
        std::memcpy(m_Begin, in + offset, size - offset);
    }
}

void BlockStreamWriter::SetPosition(size_t position)
{
    const size_t blockSize = m_Cache->GetBlockSize();
    if (position / blockSize != m_BlockIndex)
    {
        m_Cache->ReleaseBlock(m_BlockIndex);
        m_BlockIndex = position / blockSize;
        m_Cache->AcquireBlock(m_BlockIndex, &m_Begin, &m_End);
    }
    m_Current = m_Begin + (position - m_BlockIndex * blockSize);
}

void BlockStreamWriter::Align()
{
    const uint32_t offset = static_cast<uint32_t>(m_Current - m_Begin);
    const uint32_t padding = ((offset + 3u) & ~3u) - offset;
    for (uint32_t i = 0; i < padding; ++i)
        WriteByte(0);
}

bool BlockStreamWriter::End()
{
    const size_t position = GetPosition();
    m_Cache->ReleaseBlock(m_BlockIndex);
    return m_Cache->FinishWriting(position);
}
