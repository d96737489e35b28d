/*
 * Implements the parts of the byte buffer that are not inline: storage growth, text and byte-block
 * transfer, zlib compression and UTF-8 repair. Writes obtain space from Grow, which falls back to
 * GrowStorage when the vector has no spare room, and reads go through Take, which checks bounds
 * before it moves the position. Both text directions pass through the Utf8 helpers, so malformed
 * input is repaired rather than rejected. Compress and Uncompress swap the whole content and
 * rewind the position, and the compressed flag then decides whether typed access is allowed.
 */
#include "ServerClient/Data/WireBuffer.h"

#include "ServerClient/Data/ServerErrors.h"

#include <zlib.h>

#include <algorithm>
#include <bit>
#include <cstring>
#include <limits>

namespace wirebuffer_detail
{
constexpr size_t kWorkBufferSize = 4096;
constexpr size_t kMaxShortTextBytes = 32767;

}

using namespace wirebuffer_detail;

// m_Bytes is declared before m_Length and so is initialised first; the length has to come from the
// member, as the parameter has been moved from by then.
WireBuffer::WireBuffer(std::vector<uint8_t> bytes) : m_Bytes(std::move(bytes)), m_Length(m_Bytes.size())
{
}

void WireBuffer::SetBytes(std::vector<uint8_t> bytes)
{
    m_Bytes = std::move(bytes);
    m_Length = m_Bytes.size();
    m_Compressed = false;
}

// The sign is tested before the cast, since SetPosition accepts any value and a negative one would
// become huge as size_t. Length 10 at position 4 gives 6; at position 10 or beyond it gives 0.
int32_t WireBuffer::Remaining() const
{
    if (m_Position < 0 || static_cast<size_t>(m_Position) >= m_Length)
        return 0;
    return static_cast<int32_t>(m_Length - static_cast<size_t>(m_Position));
}

void WireBuffer::ThrowCompressedWrite()
{
    throw ServerClientError("Cannot write typed data to a compressed wire buffer");
}

// Called by Grow when the spare room is too small; it changes the vector's size but not m_Length,
// which Grow advances itself.
void WireBuffer::GrowStorage(size_t count)
{
    // The length is a signed 32-bit number on the wire and in Length().
    constexpr size_t kMaxLength = static_cast<size_t>(std::numeric_limits<int32_t>::max());
    // Compared by subtraction, so that a very large count cannot wrap the sum.
    if (count > kMaxLength - m_Length)
        throw OverflowError("Wire buffer would grow beyond 2147483647 bytes");
    // Geometric growth into what the vector already holds, zeroed once.
    const size_t wanted = std::max({ m_Length + count, m_Bytes.capacity(), std::min(kMaxLength, 2 * m_Bytes.size()) });
    m_Bytes.resize(wanted);
}

void WireBuffer::ThrowCompressedRead()
{
    throw ServerClientError("Cannot read typed data from a compressed wire buffer");
}

// The source must not lie in this buffer's own storage, because Grow may reallocate before the
// copy. The zero test keeps memcpy away from the null pointer an empty vector may give.
void WireBuffer::Append(const uint8_t* data, size_t count)
{
    if (count != 0)
        std::memcpy(Grow(count), data, count);
}

void WireBuffer::ThrowReadPastEnd(size_t count) const
{
    throw OutOfRangeError("Read of " + std::to_string(count) + " bytes at position " + std::to_string(m_Position) +
                          " runs past the end of a wire buffer of " + std::to_string(m_Length) + " bytes");
}

// Takes the position as an argument because ReadByte has already advanced m_Position when it
// fails.
void WireBuffer::ThrowByteReadPastEnd(int32_t at) const
{
    throw OutOfRangeError("Read of 1 byte at position " + std::to_string(at) + " runs past the end of a wire buffer of " +
                          std::to_string(m_Length) + " bytes");
}

void WireBuffer::WriteKindByte(int32_t kind)
{
    if (kind < 0 || kind > 255)
        throw OverflowError("Kind " + std::to_string(kind) + " does not fit in one byte");
    *Grow(1) = static_cast<uint8_t>(kind);
}

void WireBuffer::WriteText(std::string_view text)
{
    CheckWritable();
    // Declared outside the branch because text becomes a view into it and is used until the end of
    // the method.
    std::string repaired;
    if (!Utf8::IsValid(text))
    {
        repaired = Utf8::Sanitize(text);
        text = repaired;
    }
    // Measured after the repair, which can lengthen the text: 20000 stray 0xFF bytes become 60000
    // bytes and are refused. Nothing has been written by then, so the buffer is unchanged.
    if (text.size() > kMaxShortTextBytes)
        throw FormatError("Text of " + std::to_string(text.size()) +
                          " UTF-8 bytes is longer than the short-text limit of 32767 bytes");
    // Prefix and text share one Grow call, so no reallocation can invalidate p between the two
    // stores.
    uint8_t* p = Grow(2 + text.size());
    StoreBigEndian(p, static_cast<uint16_t>(text.size()));
    std::memcpy(p + 2, text.data(), text.size());
}

void WireBuffer::WriteLongText(std::string_view text)
{
    CheckWritable();
    std::string repaired;
    if (!Utf8::IsValid(text))
    {
        repaired = Utf8::Sanitize(text);
        text = repaired;
    }
    if (text.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max()))
        throw OverflowError("Text is longer than 2147483647 bytes");
    uint8_t* p = Grow(4 + text.size());
    StoreBigEndian(p, static_cast<int32_t>(text.size()));
    std::memcpy(p + 4, text.data(), text.size());
}

void WireBuffer::WriteBytes(const std::vector<uint8_t>& bytes)
{
    WriteBytes(bytes.data(), bytes.size());
}

void WireBuffer::WriteBytes(const std::vector<uint8_t>& bytes, int32_t offset, int32_t count)
{
    if (offset < 0 || count < 0)
        throw OutOfRangeError("Negative offset or count for WriteBytes");
    // The offset is checked first so that the subtraction cannot wrap. In an array of 10, offset 8
    // with count 3 fails because 2 < 3, while offset 10 with count 0 passes and writes nothing.
    if (static_cast<size_t>(offset) > bytes.size() || bytes.size() - static_cast<size_t>(offset) < static_cast<size_t>(count))
        throw ArgumentError("Offset " + std::to_string(offset) + " and count " + std::to_string(count) +
                            " lie outside an array of " + std::to_string(bytes.size()) + " bytes");
    WriteBytes(bytes.data() + offset, static_cast<size_t>(count));
}

void WireBuffer::WriteBytes(const uint8_t* data, size_t count)
{
    if (count == 0)
        return;
    Append(data, count);
}

// Copies out of the view into an owned string, which stays valid when the buffer changes. The
// position moves by the stored byte count, even if the repaired text has another length.
std::string WireBuffer::ReadText()
{
    const std::string_view raw = ReadTextBytes();
    return Utf8::IsValid(raw) ? std::string(raw) : Utf8::Sanitize(raw);
}

std::string WireBuffer::ReadLongText()
{
    int32_t length = ReadInt();
    // A negative length has to stop here, as the cast to size_t would turn it into an enormous
    // one.
    if (length < 0)
        throw OverflowError("Negative long-text length " + std::to_string(length));
    // Take checks the length against the bytes present before any string is allocated, so an
    // oversized length throws without claiming memory for it.
    const char* p = reinterpret_cast<const char*>(Take(static_cast<size_t>(length)));
    std::string_view raw(p, static_cast<size_t>(length));
    return Utf8::IsValid(raw) ? std::string(raw) : Utf8::Sanitize(raw);
}

std::vector<uint8_t> WireBuffer::ReadBytes(int32_t count)
{
    if (count < 0)
        throw OverflowError("Negative byte count " + std::to_string(count));
    const uint8_t* p = Take(static_cast<size_t>(count));
    return std::vector<uint8_t>(p, p + count);
}

// The result is collected in a separate vector and swapped in at the end, so a zlib error leaves
// the content as it was.
void WireBuffer::Compress()
{
    if (m_Compressed)
        throw ServerClientError("The wire buffer is already compressed");
    z_stream stream{};
    if (deflateInit2(&stream, 9, Z_DEFLATED, 15, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw CompressionStreamError("zlib could not start a deflate stream");
    std::vector<uint8_t> out;
    uint8_t work[kWorkBufferSize];
    stream.next_in = m_Length == 0 ? nullptr : m_Bytes.data();
    // Uses m_Length, not the vector's size, which may include zeroed spare room past the content.
    stream.avail_in = static_cast<uInt>(m_Length);
    int result;
    do
    {
        stream.next_out = work;
        stream.avail_out = sizeof(work);
        // All input is supplied up front, so Z_FINISH is right from the first call; the loop
        // repeats only to empty the 4096-byte work buffer until zlib reports the end.
        result = deflate(&stream, Z_FINISH);
        if (result == Z_STREAM_ERROR)
        {
            deflateEnd(&stream);
            throw CompressionStreamError("zlib deflate failed");
        }
        out.insert(out.end(), work, work + (sizeof(work) - stream.avail_out));
    } while (result != Z_STREAM_END);
    deflateEnd(&stream);
    m_Bytes = std::move(out);
    m_Length = m_Bytes.size();
    m_Position = 0;
    m_Compressed = true;
}

// Does not consult the compressed flag, so bytes just handed in through SetBytes can be inflated
// directly. As in Compress, the old content survives until inflation has succeeded.
void WireBuffer::Uncompress(size_t maxOutput)
{
    z_stream stream{};
    if (inflateInit2(&stream, 15) != Z_OK)
        throw CompressionStreamError("zlib could not start an inflate stream");
    std::vector<uint8_t> out;
    uint8_t work[kWorkBufferSize];
    stream.next_in = m_Length == 0 ? nullptr : m_Bytes.data();
    stream.avail_in = static_cast<uInt>(m_Length);
    int result;
    for (;;)
    {
        stream.next_out = work;
        stream.avail_out = sizeof(work);
        result = inflate(&stream, Z_NO_FLUSH);
        size_t produced = sizeof(work) - stream.avail_out;
        if (result != Z_OK && result != Z_STREAM_END)
        {
            std::string message = stream.msg ? stream.msg : "incomplete or corrupt zlib stream";
            inflateEnd(&stream);
            throw CompressionStreamError("zlib inflate failed: " + message);
        }
        // Tested before the append, so out never exceeds the limit. With a limit of 5000, a first
        // round of 4096 bytes passes and a second full one throws at 8192; reaching the limit
        // exactly is accepted.
        if (maxOutput != 0 && out.size() + produced > maxOutput)
        {
            inflateEnd(&stream);
            throw CompressionStreamError("Inflated data exceeds the limit of " + std::to_string(maxOutput) + " bytes");
        }
        out.insert(out.end(), work, work + produced);
        // Ends at the stream's own end marker; input bytes after it are dropped.
        if (result == Z_STREAM_END)
            break;
        // No progress possible: the input ended before the stream did.
        if (stream.avail_in == 0 && produced == 0)
        {
            inflateEnd(&stream);
            throw CompressionStreamError("zlib inflate failed: the stream is truncated");
        }
    }
    inflateEnd(&stream);
    m_Bytes = std::move(out);
    m_Length = m_Bytes.size();
    m_Position = 0;
    m_Compressed = false;
}

// Meant for the bytes of a single number: on a little-endian host 01 00 00 00 becomes 00 00 00 01.
// Several numbers in one array would also swap places.
std::vector<uint8_t> WireBuffer::ToBigEndian(std::vector<uint8_t> bytes)
{
    if constexpr (std::endian::native == std::endian::little)
        std::reverse(bytes.begin(), bytes.end());
    return bytes;
}

namespace Utf8
{
namespace utf8_detail
{
// Length of the well-formed sequence at p (1..4), or 0 when malformed; bad receives the
// length of the maximal ill-formed subpart to replace by one U+FFFD.
size_t Decode(const unsigned char* p, size_t left, size_t& bad)
{
    unsigned char c = p[0];
    if (c < 0x80)
        return 1;
    size_t need;
    // Bounds for the second byte only; later ones use 80..BF. E0 and F0 raise the lower bound to
    // exclude overlong forms, ED lowers the upper one to exclude surrogates, and F4 does so to
    // stay within U+10FFFF.
    unsigned char lo = 0x80, hi = 0xBF;
    if (c >= 0xC2 && c <= 0xDF)
        need = 1;
    else if (c >= 0xE0 && c <= 0xEF)
    {
        need = 2;
        if (c == 0xE0)
            lo = 0xA0;
        else if (c == 0xED)
            hi = 0x9F;
    }
    else if (c >= 0xF0 && c <= 0xF4)
    {
        need = 3;
        if (c == 0xF0)
            lo = 0x90;
        else if (c == 0xF4)
            hi = 0x8F;
    }
    else
    {
        // Stray continuation bytes, C0, C1 and F5 upwards cannot start a sequence, so one byte is
        // skipped.
        bad = 1;
        return 0;
    }
    size_t i = 1;
    for (; i <= need; ++i)
    {
        if (i >= left)
            break;
        unsigned char b = p[i];
        unsigned char l = i == 1 ? lo : 0x80;
        unsigned char h = i == 1 ? hi : 0xBF;
        if (b < l || b > h)
            break;
    }
    if (i == need + 1)
        return need + 1;
    // i counts the bytes that still fitted, at least 1 and at most left, so the caller always
    // advances and stays in range. E2 82 41 gives 2, leaving 41 to be decoded on its own; ED A0
    // gives 1, because A0 is above the bound 9F.
    bad = i;
    return 0;
}
}

// Rescans from the start, since the word tests in IsValid only tell that some byte has its high
// bit set, not where.
bool IsValidFrom(std::string_view bytes)
{
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n)
    {
        if (p[i] < 0x80)
        {
            ++i;
            continue;
        }
        size_t bad = 0;
        size_t len = utf8_detail::Decode(p + i, n - i, bad);
        if (len == 0)
            return false;
        i += len;
    }
    return true;
}

std::string Sanitize(std::string_view bytes)
{
    std::string out;
    // Only an estimate: a replacement takes 3 bytes where a single bad byte stood, so the string
    // may still grow.
    out.reserve(bytes.size() + 8);
    const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
    size_t n = bytes.size(), i = 0;
    while (i < n)
    {
        size_t bad = 0;
        size_t len = utf8_detail::Decode(p + i, n - i, bad);
        if (len == 0)
        {
            out += "\xEF\xBF\xBD";
            i += bad;
        }
        else
        {
            out.append(bytes.data() + i, len);
            i += len;
        }
    }
    return out;
}
}
