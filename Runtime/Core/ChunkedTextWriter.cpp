/*
 * Text is copied into the last chunk until it is full, then a new one is allocated, so earlier
 * text stays where it is. Numbers are formatted first and take the same path, and CopyTo joins the
 * chunks in order.
 */
#include "Runtime/Core/ChunkedTextWriter.h"

#include "Runtime/Core/FormatString.h"

ChunkedTextWriter::~ChunkedTextWriter()
{
    for (Chunk& chunk : m_Chunks)
        FreeMemory(chunk.data, m_Label);
}

ChunkedTextWriter& ChunkedTextWriter::Append(const char* bytes, size_t length)
{
    while (length > 0)
    {
        if (m_Chunks.empty() || m_Chunks.back().used == m_Chunks.back().capacity)
        {
            // The full chunk joins the total before it stops being the last, which keeps Size()
            // right.
            if (!m_Chunks.empty())
                m_Total += m_Chunks.back().used;
            char* data = static_cast<char*>(AllocateMemory(kChunkSize, 16, m_Label, kAllocateOptionNone, __FILE__, __LINE__));
            m_Chunks.push_back(Chunk{ data, 0, kChunkSize });
        }
        Chunk& chunk = m_Chunks.back();
        // With 1 byte used in the last chunk, 1300 bytes go in as 511, 512 and 277.
        const size_t piece = length < chunk.capacity - chunk.used ? length : chunk.capacity - chunk.used;
        std::memcpy(chunk.data + chunk.used, bytes, piece);
        chunk.used += piece;
        bytes += piece;
        length -= piece;
    }
    return *this;
}

ChunkedTextWriter& ChunkedTextWriter::Append(int32_t value)
{
    const core::string text = FormatInt(value);
    return Append(text.c_str(), text.size());
}

ChunkedTextWriter& ChunkedTextWriter::Append(uint32_t value)
{
    const core::string text = FormatUInt(value);
    return Append(text.c_str(), text.size());
}

core::string ChunkedTextWriter::ToString() const
{
    core::string out(m_Label);
    CopyTo(out);
    return out;
}

void ChunkedTextWriter::CopyTo(core::string& out) const
{
    // Sized once up front, so the pointer stays valid through the copies.
    out.resize(Size());
    char* to = out.data();
    for (const Chunk& chunk : m_Chunks)
    {
        std::memcpy(to, chunk.data, chunk.used);
        to += chunk.used;
    }
}
