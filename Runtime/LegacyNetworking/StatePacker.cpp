/*
 * Writes or reads a sequence of values on a bit stream, with the same Serialize calls for both
 * directions. Without a next image each value travels in full. With one, each value is compared
 * with its entry in the previous image, unchanged ones cost a single bit, and the resulting value
 * is appended to the next image. Entries carry no tags, so both sides must make the same calls in
 * the same order. A failed read clears m_Ok and the sequence goes on.
 */
#include "Runtime/LegacyNetworking/StatePacker.h"

#include "Runtime/Core/DynamicArray.h"

#include <algorithm>
#include <cmath>
#include <cstring>

// A null previous image counts as size 0, so the first delta is taken against zeros. The next
// image is emptied here, so previous must not point into it.
StatePacker::StatePacker(netkit::BitStream& stream, const uint8_t* previous, int32_t previousSize, std::vector<uint8_t>* next, bool reading)
    : m_Stream(stream), m_Previous(previous), m_PreviousSize(previous != nullptr ? previousSize : 0), m_Next(next), m_Reading(reading)
{
    if (m_Next != nullptr)
        m_Next->clear();
}

void StatePacker::ReadPrevious(void* out, size_t size)
{
    std::memset(out, 0, size);
    const int64_t end = int64_t(m_PreviousOffset) + int64_t(size);
    // An entry that does not fit whole reads as zeros, never in part: with 6 bytes held, a 4-byte
    // entry at offset 4 ends at 8 and gives 0. The offset moves on all the same.
    if (m_PreviousOffset >= 0 && end <= m_PreviousSize)
        std::memcpy(out, m_Previous + m_PreviousOffset, size);
    m_PreviousOffset = int32_t(end);
}

void StatePacker::AppendNext(const void* data, size_t size)
{
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    m_Next->insert(m_Next->end(), bytes, bytes + size);
    m_NextOffset += int32_t(size);
}

// T goes into the images as its raw bytes, while the stream gets whatever form write produces; the
// two sizes need not match.
template<class T, class Equal, class WriteValue, class ReadValue>
void StatePacker::SerializeDelta(T& value, Equal equal, WriteValue write, ReadValue read)
{
    if (m_Next == nullptr)
    {
        if (m_Reading)
        {
            if (!read(value))
                m_Ok = false;
        }
        else
        {
            write(value);
            m_Changed = true;
        }
        return;
    }
    T previous;
    ReadPrevious(&previous, sizeof(T));
    if (!m_Reading)
    {
        // With a limit of 0.5 and 1.0 in the image, 1.4 counts as unchanged and the image keeps
        // 1.0, so a later 1.6 is measured from 1.0 and is sent.
        if (equal(value, previous))
        {
            m_Stream.WriteBit(false);
            AppendNext(&previous, sizeof(T)); // drift never accumulates past the limit
        }
        else
        {
            m_Stream.WriteBit(true);
            write(value);
            AppendNext(&value, sizeof(T));
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    if (!m_Stream.ReadBit(changed))
    {
        m_Ok = false;
        value = previous;
    }
    else if (changed)
    {
        // Read into a copy, so that a read that fails half way cannot leave its remains in value.
        T incoming = value;
        if (read(incoming))
            value = incoming;
        else
        {
            m_Ok = false;
            value = previous;
        }
    }
    else
        value = previous;
    // Appended after a failure too, which keeps the offsets of all later entries in step.
    AppendNext(&value, sizeof(T));
}

void StatePacker::SerializeBool(bool& value)
{
    if (m_Next == nullptr)
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBit(value))
                m_Ok = false;
        }
        else
        {
            m_Stream.WriteBit(value);
            m_Changed = true;
        }
        return;
    }
    // A bool gets no change bit, since that would cost as much as the value. When reading, the old
    // entry is fetched just to move the offset past it.
    uint8_t previous;
    ReadPrevious(&previous, 1);
    if (!m_Reading)
    {
        m_Stream.WriteBit(value);
        const uint8_t now = value ? 1 : 0;
        if (now != previous)
            m_Changed = true;
        AppendNext(&now, 1);
        return;
    }
    if (!m_Stream.ReadBit(value))
        m_Ok = false;
    const uint8_t now = value ? 1 : 0;
    AppendNext(&now, 1);
}

void StatePacker::SerializeByte(uint8_t& value)
{
    SerializeDelta(
        value, [](uint8_t a, uint8_t b) { return a == b; }, [&](uint8_t v) { m_Stream.WriteUInt8(v); },
        [&](uint8_t& v) { return m_Stream.ReadUInt8(v); });
}

void StatePacker::SerializeInt(int32_t& value)
{
    SerializeDelta(
        value, [](int32_t a, int32_t b) { return a == b; }, [&](int32_t v) { m_Stream.WriteInt32(v); },
        [&](int32_t& v) { return m_Stream.ReadInt32(v); });
}

void StatePacker::SerializeFloat(float& value, float maxDelta)
{
    SerializeDelta(
        value, [maxDelta](float a, float b) { return std::fabs(a - b) <= maxDelta; }, [&](float v) { m_Stream.WriteFloat(v); },
        [&](float& v) { return m_Stream.ReadFloat(v); });
}

// Each component has its own change bit, so a move along x alone costs three bits and one float.
void StatePacker::SerializeVector3(Vector3f& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
}

void StatePacker::SerializeQuaternion(Quaternionf& value, float maxDelta)
{
    SerializeFloat(value.x, maxDelta);
    SerializeFloat(value.y, maxDelta);
    SerializeFloat(value.z, maxDelta);
    SerializeFloat(value.w, maxDelta);
}

void StatePacker::SerializeViewID(NetworkViewID& value)
{
    SerializeDelta(
        value, [](const NetworkViewID& a, const NetworkViewID& b) { return a == b; },
        [&](const NetworkViewID& v) { WriteViewIDCompact(v, m_Stream); }, [&](NetworkViewID& v) { return ReadViewIDCompact(v, m_Stream); });
}

// Texts in delta mode: the image entry is a 32-bit length and the bytes; the text counts as
// unchanged when the previous entry has the same length and bytes.
void StatePacker::SerializeString(char* buffer, int32_t length)
{
    // The length itself is never sent: both sides must pass the same one.
    if (length < 0)
        length = 0;
    const size_t n = size_t(length);
    if (m_Next == nullptr)
    {
        if (m_Reading)
        {
            if (!m_Stream.ReadBytes(buffer, n))
                m_Ok = false;
        }
        else
        {
            m_Stream.WriteBytes(buffer, n);
            m_Changed = true;
        }
        return;
    }
    int32_t previousLength = 0;
    ReadPrevious(&previousLength, 4);
    // The stored length cannot pass what the previous state still holds.
    const int64_t held = m_PreviousOffset >= 0 ? std::max<int64_t>(0, int64_t(m_PreviousSize) - m_PreviousOffset) : 0;
    // A stored length of 100 with 10 bytes left gives 10; a zero or negative one gives an empty
    // text.
    dynamic_array<char> previous(previousLength > 0 ? size_t(std::min<int64_t>(previousLength, held)) : 0, kMemNetwork);
    if (!previous.empty())
        ReadPrevious(previous.data(), previous.size());
    const bool same = previous.size() == n && (n == 0 || std::memcmp(previous.data(), buffer, n) == 0);
    auto append = [&](const char* bytes, int32_t count) {
        AppendNext(&count, 4);
        AppendNext(bytes, size_t(count));
    };
    if (!m_Reading)
    {
        m_Stream.WriteBit(!same);
        if (same)
            append(previous.data(), int32_t(previous.size()));
        else
        {
            m_Stream.WriteBytes(buffer, n);
            append(buffer, length);
            m_Changed = true;
        }
        return;
    }
    bool changed = false;
    const bool gotBit = m_Stream.ReadBit(changed);
    if (gotBit && changed && m_Stream.ReadBytes(buffer, n))
    {
        append(buffer, length);
        return;
    }
    // Reached with the bit missing, with the bytes missing, or with an unchanged text; only the
    // last is no error.
    if (!gotBit || changed)
        m_Ok = false;
    // The previous text, cut or zero-padded to the agreed length.
    std::memset(buffer, 0, n);
    // For a length of 4, "abcdef" becomes "abcd", and "ab" is followed by two zero bytes.
    if (!previous.empty())
        std::memcpy(buffer, previous.data(), previous.size() < n ? previous.size() : n);
    append(buffer, length);
}
