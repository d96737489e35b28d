/*
 * Runs the packer over in-memory bit streams to pin down what each value costs in bits, when the
 * changed flag is set and what image is left for the next exchange. A writer fills a stream and a
 * next vector; that vector then serves as the previous image of a later packer or is compared with
 * the one a reader built. The order of Serialize calls is the format, so both ends have to make
 * the same calls. A previous image must outlive its packer, which holds a raw pointer into it.
 */
#include "Runtime/LegacyNetworking/StatePacker.h"

#include "Runtime/Memory/BaseAllocator.h"
#include "Runtime/Memory/MemoryManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

using netkit::BitStream;

// A changed value costs a flag bit plus its payload: 1 + 32 bits for int 5, 1 + 16 for the view
// ID. A bool has no separate flag, so it costs one bit either way and only HasChanged() tells the
// two bool cases apart.
TEST(StatePacker, DeltaWritesCostOneBitWhenUnchanged)
{
    struct Case
    {
        const char* name;
        void (*write)(StatePacker&);
        size_t bits;
        bool changed;
    };
    // Every case writes against an empty previous state: the first exchange compares with zeros.
    const Case cases[] = {
        { "int 0", [](StatePacker& p) { int32_t v = 0; p.SerializeInt(v); }, 1, false },
        { "int 5", [](StatePacker& p) { int32_t v = 5; p.SerializeInt(v); }, 33, true },
        { "byte 0", [](StatePacker& p) { uint8_t v = 0; p.SerializeByte(v); }, 1, false },
        { "float within maxDelta of 0", [](StatePacker& p) { float v = 0.04f; p.SerializeFloat(v, 0.05f); }, 1, false },
        { "negative maxDelta: always changed", [](StatePacker& p) { float v = 0.0f; p.SerializeFloat(v, -1.0f); }, 33, true },
        { "view ID zero", [](StatePacker& p) { NetworkViewID v; p.SerializeViewID(v); }, 1, false },
        { "view ID", [](StatePacker& p) { NetworkViewID v = NetworkViewID::Allocated(7); p.SerializeViewID(v); }, 17, true },
        { "bool is its own bit", [](StatePacker& p) { bool v = true; p.SerializeBool(v); }, 1, true },
        { "unchanged bool", [](StatePacker& p) { bool v = false; p.SerializeBool(v); }, 1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream s;
        std::vector<uint8_t> next;
        StatePacker p(s, nullptr, 0, &next, false);
        c.write(p);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed());
        EXPECT_EQ(c.changed, p.HasChanged());
    }
}

// An unchanged float puts the previous value, not the current one, into the next image. If the
// image followed the drift, 1.06 would be compared with 1.04, differ by 0.02 and not be sent, and
// the peer could fall further and further behind.
TEST(StatePacker, SmallFloatDriftKeepsTheFirstValueUntilItExceedsMaxDelta)
{
    std::vector<uint8_t> image;
    {
        BitStream s;
        StatePacker p(s, nullptr, 0, &image, false);
        float v = 1.0f;
        p.SerializeFloat(v, 0.05f);
        // The empty previous state reads as 0, so 1.0 is far outside 0.05 and gets stored. The
        // steps below measure from that 1.0, hence the ASSERT.
        ASSERT_TRUE(p.HasChanged());
    }
    // 1.01 to 1.04 stay within 0.05 of 1.0; 1.06 does not (1.05 would sit on the limit).
    const float moves[] = { 1.01f, 1.02f, 1.03f, 1.04f, 1.06f };
    for (float value : moves)
    {
        SCOPED_TRACE(value);
        const bool within = value < 1.05f;
        BitStream s;
        std::vector<uint8_t> next;
        StatePacker p(s, image.data(), int32_t(image.size()), &next, false);
        float v = value;
        p.SerializeFloat(v, 0.05f);
        float kept;
        std::memcpy(&kept, next.data(), 4);
        if (within)
        {
            EXPECT_EQ(1u, s.GetNumberOfBitsUsed());
            EXPECT_FALSE(p.HasChanged());
            EXPECT_EQ(1.0f, kept) << "the image keeps the first value";
        }
        else
        {
            EXPECT_EQ(33u, s.GetNumberOfBitsUsed());
            EXPECT_TRUE(p.HasChanged());
            EXPECT_EQ(value, kept);
        }
        image.swap(next);
    }
}

namespace statepackertests
{
// One Serialize serves both directions, so writer and reader cannot differ in order or in string
// length. The defaults all differ from the values the round trip sends, which tells a received
// field from an untouched one.
struct State
{
    bool flag = false;
    uint8_t byte = 0;
    int32_t count = 0;
    Vector3f position{ 0, 0, 0 };
    Quaternionf rotation{ 0, 0, 0, 1 };
    NetworkViewID id;
    char name[6] = {};

    void Serialize(StatePacker& p)
    {
        p.SerializeBool(flag);
        p.SerializeByte(byte);
        p.SerializeInt(count);
        // A maxDelta of 0 still counts equal components as unchanged; with the default of -1 the
        // repeated exchange in the round trip test would send every float in full.
        p.SerializeVector3(position, 0.0f);
        p.SerializeQuaternion(rotation, 0.0f);
        p.SerializeViewID(id);
        p.SerializeString(name, 6);
    }
};
} // namespace statepackertests

using statepackertests::State;

TEST(StatePacker, WriterAndReaderAgreeWithAndWithoutDelta)
{
    State sent;
    sent.flag = true;
    sent.byte = 200;
    sent.count = -123456;
    sent.position = Vector3f(1, 2, 3);
    sent.rotation = Quaternionf(0.5f, 0.5f, 0.5f, 0.5f);
    sent.id = NetworkViewID::Scene(2, 9);
    std::memcpy(sent.name, "table", 6);
    for (bool delta : { false, true })
    {
        SCOPED_TRACE(delta ? "delta" : "plain");
        BitStream s;
        std::vector<uint8_t> writerImage, readerImage;
        StatePacker writer(s, nullptr, 0, delta ? &writerImage : nullptr, false);
        sent.Serialize(writer);
        EXPECT_TRUE(writer.HasChanged());
        State received;
        StatePacker reader(s, nullptr, 0, delta ? &readerImage : nullptr, true);
        received.Serialize(reader);
        EXPECT_TRUE(reader.IsOk());
        // Both packers use the same stream, so no unread bits means the reader took exactly as
        // many bits as the writer put in.
        EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
        EXPECT_EQ(sent.flag, received.flag);
        EXPECT_EQ(sent.byte, received.byte);
        EXPECT_EQ(sent.count, received.count);
        EXPECT_EQ(3.0f, received.position.z);
        EXPECT_EQ(0.5f, received.rotation.w);
        EXPECT_EQ(sent.id, received.id);
        EXPECT_STREQ("table", received.name);
        if (delta)
        {
            // A 0 bit in the next exchange refers to the previous image, so the reader has to
            // rebuild from the stream the same bytes the writer stored.
            EXPECT_EQ(writerImage, readerImage) << "both ends hold the same image";
            // 1 + 1 + 4 + 12 + 16 + 12 + (4 + 6) bytes.
            EXPECT_EQ(56u, writerImage.size());
            // The next exchange of the same state: one bit per value but the bool's own bit.
            BitStream again;
            std::vector<uint8_t> next;
            StatePacker second(again, writerImage.data(), int32_t(writerImage.size()), &next, false);
            State same = sent;
            same.Serialize(second);
            EXPECT_FALSE(second.HasChanged());
            // 12 bits for a 56-byte image; the vector takes three and the quaternion four because
            // each float has its own flag bit. The bool's bit is a 1 here, its value, although
            // nothing changed.
            EXPECT_EQ(1u + 1 + 1 + 3 + 4 + 1 + 1, again.GetNumberOfBitsUsed());
        }
    }
}

TEST(StatePacker, StreamCutInTheMiddleKeepsEarlierValuesAndFallsBackToPrevious)
{
    // Previous state: count 10, byte 20, int 30; the new state changes all three.
    std::vector<uint8_t> previous;
    {
        BitStream s;
        StatePacker p(s, nullptr, 0, &previous, false);
        int32_t a = 10, c = 30;
        uint8_t b = 20;
        p.SerializeInt(a);
        p.SerializeByte(b);
        p.SerializeInt(c);
    }
    // With a flag bit per value this stream gets 33 + 9 + 33 = 75 bits. Its first 5 bytes are 40
    // bits: the whole first int, then the byte's flag and 6 of its 8 value bits, so the reader
    // learns that the byte changed but cannot complete it.
    BitStream full;
    {
        std::vector<uint8_t> next;
        StatePacker p(full, previous.data(), int32_t(previous.size()), &next, false);
        int32_t a = 11, c = 33;
        uint8_t b = 22;
        p.SerializeInt(a);
        p.SerializeByte(b);
        p.SerializeInt(c);
    }
    // Keep the first value and half of the second.
    BitStream cut(full.GetData(), 5);
    std::vector<uint8_t> next;
    StatePacker reader(cut, previous.data(), int32_t(previous.size()), &next, true);
    int32_t a = -1, c = -1;
    uint8_t b = 0;
    reader.SerializeInt(a);
    reader.SerializeByte(b);
    reader.SerializeInt(c);
    EXPECT_FALSE(reader.IsOk());
    EXPECT_EQ(11, a) << "earlier values are intact";
    EXPECT_EQ(20, b) << "the cut value holds its previous value";
    EXPECT_EQ(30, c);

    // Without delta a failed read leaves the caller's value as it was.
    BitStream empty;
    StatePacker plain(empty, nullptr, 0, nullptr, true);
    int32_t untouched = 42;
    plain.SerializeInt(untouched);
    EXPECT_FALSE(plain.IsOk());
    EXPECT_EQ(42, untouched);
}

TEST(StatePacker, PreviousStateShorterThanTheValuesReadsZeros)
{
    // An image of one int: the second value compares against zero.
    std::vector<uint8_t> previous(4, 0);
    previous[0] = 7;
    BitStream s;
    std::vector<uint8_t> next;
    StatePacker p(s, previous.data(), int32_t(previous.size()), &next, false);
    int32_t first = 7, second = 0;
    p.SerializeInt(first);
    p.SerializeInt(second);
    EXPECT_EQ(2u, s.GetNumberOfBitsUsed());
    EXPECT_FALSE(p.HasChanged());
    // Both ints go into the next image, 4 bytes each, although the previous one held only the
    // first.
    EXPECT_EQ(8u, next.size());
}

// The image stores a text as a 4-byte length and then its bytes. Here only 3 bytes follow the
// length, so the read has to be bounded by the image's size. Both directions run because both
// consult the previous image.
TEST(StatePacker, AStoredTextLengthPastThePreviousStateReadsOnlyWhatItHolds)
{
    // A previous image claiming a 2 GB text followed by three bytes "abc".
    std::vector<uint8_t> previous = { 0xFF, 0xFF, 0xFF, 0x7F, 'a', 'b', 'c' };
    // The packer's scratch copy of the previous text comes from this heap: a copy sized by the
    // stored length would lift its peak by the 2 GB.
    const BaseAllocator* heap = GetMemoryManager().GetAllocator(kMemNetwork);
    ASSERT_NE(nullptr, heap);
    for (bool reading : { false, true })
    {
        SCOPED_TRACE(reading ? "reading" : "writing");
        BitStream s;
        if (reading)
            s.WriteBit(false); // unchanged: the text comes from the previous image
        BitStream in(s.GetData(), s.GetNumberOfBytesUsed());
        std::vector<uint8_t> next;
        // A peak does not fall when memory is freed, so the ceiling starts from the peak already
        // reached and adds 1 MiB of slack for small allocations.
        const size_t ceiling = std::max(heap->GetPeakAllocatedMemorySize(), heap->GetAllocatedMemorySize()) + (size_t(1) << 20);
        StatePacker p(reading ? in : s, previous.data(), int32_t(previous.size()), &next, reading);
        char text[4] = { 'a', 'b', 'c', 0 };
        p.SerializeString(text, 4);
        EXPECT_LE(heap->GetPeakAllocatedMemorySize(), ceiling) << "the packer asked for what the stored length claims";
        EXPECT_STREQ("abc", text);
        EXPECT_LT(next.size(), 16u);
    }
}
