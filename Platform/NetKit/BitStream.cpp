/*
 * Packs values of any width from 0 to 64 bits into a byte buffer, most significant bit first, and
 * unpacks them again. Writes append at m_BitCount while reads advance m_ReadBit towards it, so the
 * read position never passes the written end. A read that does not fit returns false and leaves
 * the position where it was. No types or widths are stored, so reads must repeat the order and
 * widths of the writes.
 */
#include "Platform/NetKit/BitStream.h"

#include <cassert>
#include <cstring>

namespace netkit
{
// Without copy the stream only points at the caller's bytes, which must outlive it, and it cannot
// be written to. With copy it owns them, and later writes append after them.
BitStream::BitStream(const void* data, size_t byteCount, bool copy)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    if (copy)
    {
        m_Bytes.assign(bytes, bytes + byteCount);
        // The 8 spare zero bytes let an 8-byte window start at any position up to the end.
        m_Bytes.resize(byteCount + 8, 0);
    }
    else
    {
        m_External = bytes;
        m_ExternalSize = byteCount;
    }
    m_BitCount = byteCount * 8;
}

void BitStream::Reset()
{
    // Clearing, not just rewinding, matters: later resizes fill with zeros again, and stale bits
    // would otherwise be ORed into new values.
    m_Bytes.clear();
    m_External = nullptr;
    m_ExternalSize = 0;
    m_BitCount = 0;
    m_ReadBit = 0;
}

void BitStream::WriteBit(bool bit) { WriteBits(bit ? 1u : 0u, 1); }

namespace bitstream_detail
{
inline uint64_t LoadBigEndian(const uint8_t* p)
{
    uint64_t v;
    std::memcpy(&v, p, 8);
    // The swap puts the first byte in the top bits on a little-endian CPU. memcpy is used because
    // p may be unaligned.
    return __builtin_bswap64(v);
}
inline void StoreBigEndian(uint8_t* p, uint64_t v)
{
    v = __builtin_bswap64(v);
    std::memcpy(p, &v, 8);
}
} // namespace bitstream_detail

// Bytes past the written bits are always zero, so a write ORs its bits into an 8-byte window
// that starts at the byte holding the next bit; 8 spare bytes stay allocated past the end.
void BitStream::WriteBits(uint64_t value, int count)
{
    assert(m_External == nullptr && "a stream over borrowed bytes is read-only");
    assert(count >= 0 && count <= 64);
    // Up to 7 bits of the first byte may be taken, leaving 57 in the window. Wider values are
    // split, high part first: 60 bits go as 28 and 32.
    if (count > 56)
    {
        WriteBits(value >> 32, count - 32);
        WriteBits(value & 0xFFFFFFFFu, 32);
        return;
    }
    if (count == 0)
        return;
    // Stray bits above count would be ORed over bits already written.
    value &= (uint64_t(1) << count) - 1;
    const size_t byte = m_BitCount >> 3;
    // Growth at least doubles, so appends stay cheap: an empty buffer gets 64 bytes, and a write
    // at byte 57 takes it to 128.
    if (m_Bytes.size() < byte + 8)
        m_Bytes.resize(byte + 8 < 2 * m_Bytes.size() ? 2 * m_Bytes.size() : byte + 64, 0);
    const int used = int(m_BitCount & 7);
    uint8_t* at = m_Bytes.data() + byte;
    // With 3 bits used and count 5 the shift is 56, which fills the low five bits of the first
    // byte.
    bitstream_detail::StoreBigEndian(at, bitstream_detail::LoadBigEndian(at) | (value << (64 - used - count)));
    m_BitCount += size_t(count);
}

void BitStream::WriteBytes(const void* data, size_t byteCount)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    // On a byte boundary the block is copied whole; otherwise each byte straddles two and goes
    // through WriteBits.
    if ((m_BitCount & 7) == 0)
    {
        assert(m_External == nullptr && "a stream over borrowed bytes is read-only");
        const size_t at = m_BitCount / 8;
        if (m_Bytes.size() < at + byteCount + 8)
            m_Bytes.resize(at + byteCount + 8, 0);
        if (byteCount != 0)
            std::memcpy(m_Bytes.data() + at, bytes, byteCount);
        m_BitCount += byteCount * 8;
        return;
    }
    for (size_t i = 0; i < byteCount; ++i)
        WriteBits(bytes[i], 8);
}

void BitStream::WriteFloat(float v)
{
    uint32_t bits;
    // The bit pattern is sent unchanged, so every float, NaN included, keeps its exact bits.
    std::memcpy(&bits, &v, 4);
    WriteBits(bits, 32);
}

bool BitStream::ReadBit(bool& bit)
{
    if (m_ReadBit >= m_BitCount)
        return false;
    const uint8_t* data = GetData();
    bit = ((data[m_ReadBit >> 3] >> (7 - (m_ReadBit & 7))) & 1) != 0;
    ++m_ReadBit;
    return true;
}

bool BitStream::ReadBits(uint64_t& value, int count)
{
    assert(count >= 0 && count <= 64);
    // Subtracting cannot wrap, because m_ReadBit never exceeds m_BitCount.
    if (size_t(count) > m_BitCount - m_ReadBit)
        return false;
    if (count > 56)
    {
        uint64_t high = 0, low = 0;
        // The results can be ignored: the check above already covered both halves.
        ReadBits(high, count - 32);
        ReadBits(low, 32);
        value = (high << 32) | low;
        return true;
    }
    if (count == 0)
    {
        value = 0;
        return true;
    }
    const uint8_t* data = GetData();
    const size_t byte = m_ReadBit >> 3;
    const int used = int(m_ReadBit & 7);
    uint64_t window;
    if (byte + 8 <= ReadableBytes())
        window = bitstream_detail::LoadBigEndian(data + byte);
    else
    {
        // Near the end of borrowed bytes: gather what is there.
        uint8_t tail[8] = {};
        std::memcpy(tail, data + byte, ReadableBytes() - byte);
        window = bitstream_detail::LoadBigEndian(tail);
    }
    // With 3 bits used and count 5, the left shift drops the 3 read bits and the right shift by 59
    // leaves the five wanted. A count of 0 returned earlier, since shifting by 64 is undefined.
    value = (window << used) >> (64 - count);
    m_ReadBit += size_t(count);
    return true;
}

bool BitStream::ReadBytes(void* data, size_t byteCount)
{
    // Dividing avoids overflow in byteCount * 8. Leftover bits do not count: 15 remaining bits
    // hold one byte.
    if (byteCount > (m_BitCount - m_ReadBit) / 8)
        return false;
    uint8_t* out = static_cast<uint8_t*>(data);
    if ((m_ReadBit & 7) == 0)
    {
        if (byteCount != 0)
            std::memcpy(out, GetData() + m_ReadBit / 8, byteCount);
        m_ReadBit += byteCount * 8;
        return true;
    }
    for (size_t i = 0; i < byteCount; ++i)
    {
        uint64_t v = 0;
        ReadBits(v, 8);
        out[i] = uint8_t(v);
    }
    return true;
}

namespace
{
// On failure out keeps its old value. The callers pass the width of T, so the cast loses nothing.
template<class T>
bool ReadAs(BitStream& stream, T& out, int bits)
{
    uint64_t v;
    if (!stream.ReadBits(v, bits))
        return false;
    out = static_cast<T>(v);
    return true;
}
} // namespace

bool BitStream::ReadUInt8(uint8_t& v) { return ReadAs(*this, v, 8); }
bool BitStream::ReadUInt16(uint16_t& v) { return ReadAs(*this, v, 16); }
bool BitStream::ReadUInt32(uint32_t& v) { return ReadAs(*this, v, 32); }
bool BitStream::ReadUInt64(uint64_t& v) { return ReadAs(*this, v, 64); }
bool BitStream::ReadInt32(int32_t& v)
{
    uint32_t u;
    if (!ReadUInt32(u))
        return false;
    v = static_cast<int32_t>(u);
    return true;
}
bool BitStream::ReadFloat(float& v)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    std::memcpy(&v, &bits, 4);
    return true;
}

bool BitStream::IgnoreBits(size_t count)
{
    if (count > m_BitCount - m_ReadBit)
        return false;
    m_ReadBit += count;
    return true;
}

// The compressed text: a 12-bit byte count (0..4095), then each byte as a 0 bit and its 7 low
// bits when it is below 0x80, or a 1 bit and all 8 bits. Plain text costs 8 bits a character.
void BitStream::WriteCompressedText(const char* text)
{
    // Null is written as an empty text, and text that is too long is cut without notice.
    size_t length = text != nullptr ? std::strlen(text) : 0;
    if (length > kMaxCompressedTextBytes - 1)
        length = kMaxCompressedTextBytes - 1;
    WriteBits(length, 12);
    for (size_t i = 0; i < length; ++i)
    {
        // Must be unsigned: where char is signed, bytes from 0x80 up would be negative and pass
        // the test below.
        const uint8_t c = uint8_t(text[i]);
        if (c < 0x80)
            WriteBits(c, 8); // a 0 flag bit and 7 value bits
        else
            WriteBits(0x100u | c, 9);
    }
}

bool BitStream::ReadCompressedText(char* buffer, size_t capacity)
{
    if (capacity > kMaxCompressedTextBytes)
        capacity = kMaxCompressedTextBytes;
    if (buffer == nullptr || capacity == 0)
        return false;
    buffer[0] = '\0';
    const size_t start = m_ReadBit;
    uint64_t length = 0;
    // The extra 1 is the terminator: a text of 10 bytes needs a capacity of 11.
    if (!ReadBits(length, 12) || length + 1 > capacity)
    {
        m_ReadBit = start;
        return false;
    }
    for (size_t i = 0; i < length; ++i)
    {
        bool wide = false;
        uint64_t c = 0;
        // A zero byte is refused because it would end the string early; the writer never produces
        // one, as it stops at strlen. Any failure empties the buffer and rewinds to the length
        // field.
        if (!ReadBit(wide) || !ReadBits(c, wide ? 8 : 7) || c == 0)
        {
            buffer[0] = '\0';
            m_ReadBit = start;
            return false;
        }
        buffer[i] = char(c);
    }
    buffer[length] = '\0';
    return true;
}
} // namespace netkit
