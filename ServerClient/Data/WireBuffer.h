// WireBuffer: the newer client's byte buffer. Big-endian numbers and UTF-8 texts are appended
// at the end and read from a position; the whole content can be deflated into one zlib stream
// and inflated back. Not synchronised: a buffer belongs to one thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

class WireBuffer
{
public:
    WireBuffer() = default;
    // Takes the array over as the buffer's content (no copy when moved in).
    explicit WireBuffer(std::vector<uint8_t> bytes);

    int32_t Length() const { return static_cast<int32_t>(m_Bytes.size()); }
    // The content itself. A later write may reallocate it, so callers that keep the bytes
    // across writes keep a copy.
    const std::vector<uint8_t>& Bytes() const { return m_Bytes; }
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
    // and WriteBytes are refused on a compressed buffer.
    void WriteByte(uint8_t value);
    void WriteKindByte(int32_t kind); // 0..255, else OverflowError
    void WriteBool(bool value);
    void WriteShort(int16_t value);
    void WriteUShort(uint16_t value);
    void WriteInt(int32_t value);
    void WriteLong(int64_t value);
    void WriteFloat(float value);
    void WriteDouble(double value);
    // 16-bit byte count, then the UTF-8 bytes; 32768 bytes or more raise FormatError.
    void WriteText(std::string_view text);
    // 32-bit byte count, then the UTF-8 bytes.
    void WriteLongText(std::string_view text);
    void WriteBytes(const std::vector<uint8_t>& bytes);
    void WriteBytes(const std::vector<uint8_t>& bytes, int32_t offset, int32_t count);
    void WriteBytes(const uint8_t* data, size_t count);

    // Reads consume from the position; reading past the end raises OutOfRangeError. All but
    // ReadBytes are refused on a compressed buffer.
    uint8_t ReadByte();
    bool ReadBool();
    int16_t ReadShort();
    uint16_t ReadUShort();
    int32_t ReadInt();
    int64_t ReadLong();
    float ReadFloat();
    double ReadDouble();
    std::string ReadText();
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
    void CheckWritable() const;
    // Inline: every decoded value passes through these two.
    void CheckReadable() const
    {
        if (m_Compressed)
            ThrowCompressedRead();
    }
    // Checks and advances; never null.
    const uint8_t* Take(size_t count)
    {
        if (m_Position < 0 || static_cast<size_t>(m_Position) > m_Bytes.size() ||
            m_Bytes.size() - static_cast<size_t>(m_Position) < count)
            ThrowReadPastEnd(count);
        const uint8_t* p = m_Bytes.data() + m_Position;
        m_Position += static_cast<int32_t>(count);
        return p;
    }
    [[noreturn]] static void ThrowCompressedRead();
    [[noreturn]] void ThrowReadPastEnd(size_t count) const;
    void Append(const uint8_t* data, size_t count);
    template<class T>
    void AppendNumber(T value);

    std::vector<uint8_t> m_Bytes;
    int32_t m_Position = 0;
    bool m_Compressed = false;
};

// UTF-8 helpers shared by the wire buffer and the codec.
namespace Utf8
{
// Whether the bytes are well-formed UTF-8 (no surrogates, no overlong forms, at most U+10FFFF).
bool IsValid(std::string_view bytes);
// The bytes with every malformed sequence replaced by U+FFFD (one per maximal bad subpart).
std::string Sanitize(std::string_view bytes);
}
