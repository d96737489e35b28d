// The peer kit's bit stream: bits run from the most significant bit of each byte; 16-, 32- and
// 64-bit values travel in network byte order (a value written as n bits is its n low bits,
// most significant first). A stream writes at its end and reads from its read position; reads
// past the end fail and leave the destination alone. One thread at a time.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace netkit
{
// The compressed text codec holds at most this many bytes, the terminator included.
constexpr size_t kMaxCompressedTextBytes = 4096;

class BitStream
{
public:
    BitStream() = default;
    // Over a copy of the bytes (copy false reads them in place: they must outlive the stream
    // and the stream must not be written).
    BitStream(const void* data, size_t byteCount, bool copy = true);

    // ---- writing ----
    void WriteBit(bool bit);
    // The count low bits of value, most significant first (count 0..64).
    void WriteBits(uint64_t value, int count);
    void WriteBytes(const void* data, size_t byteCount);
    void WriteUInt8(uint8_t v) { WriteBits(v, 8); }
    void WriteUInt16(uint16_t v) { WriteBits(v, 16); }
    void WriteUInt32(uint32_t v) { WriteBits(v, 32); }
    void WriteUInt64(uint64_t v) { WriteBits(v, 64); }
    void WriteInt32(int32_t v) { WriteBits(static_cast<uint32_t>(v), 32); }
    void WriteFloat(float v);
    // The kit's own text form (see docs/net-kit-wire.md); longer texts are cut to 4095 bytes.
    void WriteCompressedText(const char* text);

    // ---- reading ----
    bool ReadBit(bool& bit);
    bool ReadBits(uint64_t& value, int count);
    bool ReadBytes(void* data, size_t byteCount);
    bool ReadUInt8(uint8_t& v);
    bool ReadUInt16(uint16_t& v);
    bool ReadUInt32(uint32_t& v);
    bool ReadUInt64(uint64_t& v);
    bool ReadInt32(int32_t& v);
    bool ReadFloat(float& v);
    // Decodes into buffer (capacity at most 4096 bytes, terminator included); false for a cut
    // or malformed text or one that does not fit, with buffer holding an empty text.
    bool ReadCompressedText(char* buffer, size_t capacity);

    bool IgnoreBits(size_t count);
    void ResetReadPointer() { m_ReadBit = 0; }
    void SetReadBitOffset(size_t bit) { m_ReadBit = bit <= m_BitCount ? bit : m_BitCount; }
    void Reset();

    size_t GetNumberOfBitsUsed() const { return m_BitCount; }
    size_t GetNumberOfBytesUsed() const { return (m_BitCount + 7) / 8; }
    size_t GetNumberOfUnreadBits() const { return m_BitCount - m_ReadBit; }
    size_t GetReadBitOffset() const { return m_ReadBit; }
    const uint8_t* GetData() const { return m_External != nullptr ? m_External : m_Bytes.data(); }

private:
    size_t ReadableBytes() const { return m_External != nullptr ? m_ExternalSize : m_Bytes.size(); }

    std::vector<uint8_t> m_Bytes; // 8 zero bytes past the written ones, for whole-word writes
    const uint8_t* m_External = nullptr;
    size_t m_ExternalSize = 0;
    size_t m_BitCount = 0;
    size_t m_ReadBit = 0;
};
} // namespace netkit
