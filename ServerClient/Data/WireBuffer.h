// WireBuffer: the newer client's byte buffer. Big-endian numbers and UTF-8 texts are appended
// at the end and read from a position; the whole content can be deflated into one zlib stream
// and inflated back. Not synchronised: a buffer belongs to one thread at a time.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace wirebuffer_detail
{
template<class T>
using SameSizeUnsigned = std::conditional_t<sizeof(T) == 2, uint16_t, std::conditional_t<sizeof(T) == 4, uint32_t, uint64_t>>;

template<class T>
inline T LoadBigEndian(const uint8_t* p)
{
    SameSizeUnsigned<T> value;
    std::memcpy(&value, p, sizeof(value));
    if constexpr (std::endian::native == std::endian::little)
        value = static_cast<SameSizeUnsigned<T>>(__builtin_bswap64(value) >> (64 - 8 * sizeof(T)));
    return std::bit_cast<T>(value);
}

template<class T>
inline void StoreBigEndian(uint8_t* p, T v)
{
    SameSizeUnsigned<T> value = std::bit_cast<SameSizeUnsigned<T>>(v);
    if constexpr (std::endian::native == std::endian::little)
        value = static_cast<SameSizeUnsigned<T>>(__builtin_bswap64(value) >> (64 - 8 * sizeof(T)));
    std::memcpy(p, &value, sizeof(value));
}
}

class WireBuffer
{
public:
    WireBuffer() = default;
    // Takes the array over as the buffer's content (no copy when moved in).
    explicit WireBuffer(std::vector<uint8_t> bytes);

    int32_t Length() const { return static_cast<int32_t>(m_Length); }
    // The content itself. A later write may reallocate it, so callers that keep the bytes
    // across writes keep a copy.
    const std::vector<uint8_t>& Bytes() const
    {
        // While writing, the vector runs ahead of the content (see m_Length).
        if (m_Bytes.size() != m_Length)
            m_Bytes.resize(m_Length);
        return m_Bytes;
    }
    // Replaces the content and marks the buffer plain; the position stays.
    void SetBytes(std::vector<uint8_t> bytes);
    int32_t Position() const { return m_Position; }
    void SetPosition(int32_t position) { m_Position = position; }
    bool Compressed() const { return m_Compressed; }
    void SetCompressed(bool compressed) { m_Compressed = compressed; }
    // Makes room for a total of count bytes ahead of writes.
    void Reserve(size_t count) { m_Bytes.reserve(count); }
    // Bytes left between the position and the end (0 when the position is past it).
    int32_t Remaining() const;

    // Writes append at the end; the position does not move. All but WriteByte, WriteKindByte
    // and WriteBytes are refused on a compressed buffer. The fixed-size ones are inline: the
    // codec writes every value through them.
    void WriteByte(uint8_t value) { *Grow(1) = value; }
    void WriteKindByte(int32_t kind); // 0..255, else OverflowError
    void WriteBool(bool value)
    {
        CheckWritable();
        *Grow(1) = value ? 1 : 0;
    }
    void WriteShort(int16_t value) { WriteNumber(value); }
    void WriteUShort(uint16_t value) { WriteNumber(value); }
    void WriteInt(int32_t value) { WriteNumber(value); }
    void WriteLong(int64_t value) { WriteNumber(value); }
    void WriteFloat(float value) { WriteNumber(value); }
    void WriteDouble(double value) { WriteNumber(value); }
    // 16-bit byte count, then the UTF-8 bytes; 32768 bytes or more raise FormatError.
    void WriteText(std::string_view text);
    // 32-bit byte count, then the UTF-8 bytes.
    void WriteLongText(std::string_view text);
    void WriteBytes(const std::vector<uint8_t>& bytes);
    void WriteBytes(const std::vector<uint8_t>& bytes, int32_t offset, int32_t count);
    void WriteBytes(const uint8_t* data, size_t count);

    // Reads consume from the position; reading past the end raises OutOfRangeError. All but
    // ReadBytes are refused on a compressed buffer.
    uint8_t ReadByte()
    {
        CheckReadable();
        // One byte reads advance even when they fail.
        const int32_t at = m_Position++;
        if (at < 0 || static_cast<size_t>(at) >= m_Length)
            ThrowByteReadPastEnd(at);
        return m_Bytes[static_cast<size_t>(at)];
    }
    bool ReadBool() { return ReadByte() == 1; }
    int16_t ReadShort() { return ReadNumber<int16_t>(); }
    uint16_t ReadUShort() { return ReadNumber<uint16_t>(); }
    int32_t ReadInt() { return ReadNumber<int32_t>(); }
    int64_t ReadLong() { return ReadNumber<int64_t>(); }
    float ReadFloat() { return ReadNumber<float>(); }
    double ReadDouble() { return ReadNumber<double>(); }
    std::string ReadText();
    // A short text's bytes as they lie in the buffer (not checked for UTF-8); valid until the
    // buffer changes.
    std::string_view ReadTextBytes()
    {
        const uint16_t length = ReadUShort();
        return std::string_view(reinterpret_cast<const char*>(Take(length)), length);
    }
    std::string ReadLongText();
    std::vector<uint8_t> ReadBytes(int32_t count);

    // Deflates the whole content (level 9, 15-bit window, memory level 8) into one zlib stream.
    void Compress();
    // Inflates the whole content as one zlib stream. maxOutput bounds the inflated size (a
    // stream that would grow beyond it is refused like bad data); 0 means no bound.
    void Uncompress(size_t maxOutput = 0);

    // A copy of the bytes in big-endian order (reversed on a little-endian host).
    static std::vector<uint8_t> ToBigEndian(std::vector<uint8_t> bytes);

private:
    void CheckWritable() const
    {
        if (m_Compressed)
            ThrowCompressedWrite();
    }
    // Inline: every decoded value passes through these two.
    void CheckReadable() const
    {
        if (m_Compressed)
            ThrowCompressedRead();
    }
    // Checks and advances; never null.
    const uint8_t* Take(size_t count)
    {
        if (m_Position < 0 || static_cast<size_t>(m_Position) > m_Length || m_Length - static_cast<size_t>(m_Position) < count)
            ThrowReadPastEnd(count);
        const uint8_t* p = m_Bytes.data() + m_Position;
        m_Position += static_cast<int32_t>(count);
        return p;
    }
    // Room for count more bytes at the end; the content grows by count.
    uint8_t* Grow(size_t count)
    {
        if (count > m_Bytes.size() - m_Length)
            GrowStorage(count);
        uint8_t* p = m_Bytes.data() + m_Length;
        m_Length += count;
        return p;
    }
    template<class T>
    void WriteNumber(T value)
    {
        CheckWritable();
        wirebuffer_detail::StoreBigEndian(Grow(sizeof(T)), value);
    }
    template<class T>
    T ReadNumber()
    {
        CheckReadable();
        return wirebuffer_detail::LoadBigEndian<T>(Take(sizeof(T)));
    }
    void GrowStorage(size_t count);
    [[noreturn]] static void ThrowCompressedRead();
    [[noreturn]] static void ThrowCompressedWrite();
    [[noreturn]] void ThrowReadPastEnd(size_t count) const;
    [[noreturn]] void ThrowByteReadPastEnd(int32_t at) const;
    void Append(const uint8_t* data, size_t count);

    // The vector is sized ahead of the content while writing (the part past m_Length is
    // zeros), so that a write is a bounds test and a store; Bytes() cuts it to the content.
    mutable std::vector<uint8_t> m_Bytes;
    size_t m_Length = 0;
    int32_t m_Position = 0;
    bool m_Compressed = false;
};

// UTF-8 helpers shared by the wire buffer and the codec.
namespace Utf8
{
// IsValid beyond plain ASCII.
bool IsValidFrom(std::string_view bytes);
// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
// Inline for plain ASCII, the usual text (keys and most values): a few word tests.
inline bool IsValid(std::string_view bytes)
{
    const char* p = bytes.data();
    const size_t n = bytes.size();
    uint64_t bits = 0;
    if (n >= 8)
    {
        for (size_t i = 0; i + 8 <= n; i += 8)
        {
            uint64_t word;
            std::memcpy(&word, p + i, 8);
            bits |= word;
        }
        uint64_t last; // the last 8 bytes, overlapping what the loop saw
        std::memcpy(&last, p + n - 8, 8);
        bits |= last;
    }
    else if (n >= 4)
    {
        uint32_t head, tail;
        std::memcpy(&head, p, 4);
        std::memcpy(&tail, p + n - 4, 4);
        bits = head | tail;
    }
    else if (n >= 2)
    {
        uint16_t head, tail;
        std::memcpy(&head, p, 2);
        std::memcpy(&tail, p + n - 2, 2);
        bits = static_cast<uint16_t>(head | tail);
    }
    else if (n == 1)
        bits = static_cast<unsigned char>(p[0]);
    return (bits & 0x8080808080808080ull) == 0 || IsValidFrom(bytes);
}
// The bytes with every malformed sequence replaced by U+FFFD (one per maximal bad subpart).
std::string Sanitize(std::string_view bytes);
}
