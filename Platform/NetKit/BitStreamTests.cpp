/*
 * Checks the bit stream by writing values, reading them back and comparing the raw bytes. One test
 * pins the exact wire bytes, one mixes field widths and probes reads past the end, and one covers
 * the compressed text codec with its size limits. Each test builds its own streams, so they share
 * no state and can run in any order.
 */
#include "Platform/NetKit/BitStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using netkit::BitStream;

TEST(NetKitBitStream, BitsRunFromTheMostSignificantBitAndValuesInNetworkOrder)
{
    // Each write is a lambda that captures nothing, so it converts to the plain function pointer
    // held here.
    struct Case
    {
        const char* name;
        void (*write)(BitStream&);
        std::vector<uint8_t> bytes;
        size_t bits;
    };
    // The bytes follow from laying the bits end to end: a set bit and then 0xFF give nine ones,
    // which is FF 80 with seven zero bits of padding. Two zero bits before 32 ones give 3F FF FF
    // FF C0, 34 bits in five bytes.
    const Case cases[] = {
        { "one bit", [](BitStream& s) { s.WriteBit(true); }, { 0x80 }, 1 },
        { "three bits right-aligned", [](BitStream& s) { s.WriteBits(0x5, 3); }, { 0xA0 }, 3 },
        { "a bit then a byte straddles", [](BitStream& s) { s.WriteBit(true); s.WriteUInt8(0xFF); }, { 0xFF, 0x80 }, 9 },
        { "16-bit", [](BitStream& s) { s.WriteUInt16(0x1234); }, { 0x12, 0x34 }, 16 },
        { "32-bit", [](BitStream& s) { s.WriteUInt32(0x01020304); }, { 1, 2, 3, 4 }, 32 },
        { "64-bit", [](BitStream& s) { s.WriteUInt64(0x0102030405060708ull); }, { 1, 2, 3, 4, 5, 6, 7, 8 }, 64 },
        { "32-bit after two bits", [](BitStream& s) { s.WriteBits(0, 2); s.WriteUInt32(0xFFFFFFFFu); }, { 0x3F, 0xFF, 0xFF, 0xFF, 0xC0 }, 34 },
        { "high bits beyond the count are dropped", [](BitStream& s) { s.WriteBits(0xFF, 4); }, { 0xF0 }, 4 },
        { "bytes after a bit", [](BitStream& s) { s.WriteBit(false); const uint8_t b[2] = { 0xFF, 0x01 }; s.WriteBytes(b, 2); }, { 0x7F, 0x80, 0x80 }, 17 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BitStream s;
        c.write(s);
        EXPECT_EQ(c.bits, s.GetNumberOfBitsUsed());
        // This one is an ASSERT because the memcmp below reads that many bytes from the stream.
        ASSERT_EQ(c.bytes.size(), s.GetNumberOfBytesUsed());
        EXPECT_EQ(0, std::memcmp(c.bytes.data(), s.GetData(), c.bytes.size()));
    }
}

TEST(NetKitBitStream, MixedFieldsReadBackAndReadsPastTheEndFailWithoutTouchingTheValue)
{
    // The fields add up to 1 + 14 + 32 + 32 + 64 = 143 bits, so those after the first start off a
    // byte boundary.
    BitStream s;
    s.WriteBit(true);
    s.WriteBits(0x2ABC, 14);
    s.WriteInt32(-5);
    s.WriteFloat(1.5f);
    s.WriteUInt64(0xDEADBEEFCAFEF00Dull);
    bool bit = false;
    uint64_t v14 = 0;
    int32_t i = 0;
    float f = 0;
    uint64_t v64 = 0;
    ASSERT_TRUE(s.ReadBit(bit));
    ASSERT_TRUE(s.ReadBits(v14, 14));
    ASSERT_TRUE(s.ReadInt32(i));
    ASSERT_TRUE(s.ReadFloat(f));
    ASSERT_TRUE(s.ReadUInt64(v64));
    EXPECT_TRUE(bit);
    EXPECT_EQ(0x2ABCu, v14);
    EXPECT_EQ(-5, i);
    EXPECT_EQ(1.5f, f);
    EXPECT_EQ(0xDEADBEEFCAFEF00Dull, v64);
    EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
    // 77 is a marker that shows whether the failed read wrote to its destination.
    uint32_t untouched = 77;
    EXPECT_FALSE(s.ReadUInt32(untouched));
    EXPECT_EQ(77u, untouched);

    // A stream over received bytes with 15 bits left cannot give 16.
    const uint8_t received[2] = { 0xAB, 0xCD };
    BitStream in(received, 2, false);
    ASSERT_TRUE(in.IgnoreBits(1));
    uint16_t half = 9;
    EXPECT_FALSE(in.ReadUInt16(half));
    EXPECT_EQ(9, half);
    EXPECT_EQ(15u, in.GetNumberOfUnreadBits());
    uint8_t bytes[2] = {};
    EXPECT_FALSE(in.ReadBytes(bytes, 2));
    in.ResetReadPointer();
    EXPECT_TRUE(in.ReadBytes(bytes, 2));
    EXPECT_EQ(0xCD, bytes[1]);
}

TEST(NetKitBitStream, CompressedTextRoundTripsAndRefusesWhatDoesNotFit)
{
    struct Case
    {
        std::string text;
    };
    // The cases cover no characters at all, plain ASCII, bytes above 0x7F, and 4095 characters,
    // which with the terminator fill the 4096-byte limit exactly.
    const Case cases[] = { { "" }, { "__RPCRequestViewIDBatch" }, { "caf\xC3\xA9 au lait" }, { std::string(4095, 'a') } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text.size());
        BitStream s;
        s.WriteBit(true); // texts need not start on a byte
        s.WriteCompressedText(c.text.c_str());
        bool lead;
        ASSERT_TRUE(s.ReadBit(lead));
        // The buffer is filled with 'z' so that a missing terminator would show up as a longer
        // text in the comparison.
        std::vector<char> buffer(netkit::kMaxCompressedTextBytes, 'z');
        ASSERT_TRUE(s.ReadCompressedText(buffer.data(), buffer.size()));
        EXPECT_EQ(c.text, std::string(buffer.data()));
        EXPECT_EQ(0u, s.GetNumberOfUnreadBits());
    }
    // A longer text is cut to 4095 bytes, so it still decodes into the largest buffer.
    BitStream cut;
    cut.WriteCompressedText(std::string(5000, 'b').c_str());
    std::vector<char> big(netkit::kMaxCompressedTextBytes);
    ASSERT_TRUE(cut.ReadCompressedText(big.data(), big.size()));
    EXPECT_EQ(4095u, std::strlen(big.data()));
    // A buffer smaller than the text, and a stream cut in the middle: refused, empty, and the
    // read position stays where it was.
    BitStream s;
    s.WriteCompressedText("hello");
    // "hello" needs six bytes with its terminator, one more than this buffer has.
    char small[5];
    EXPECT_FALSE(s.ReadCompressedText(small, sizeof(small)));
    EXPECT_STREQ("", small);
    EXPECT_EQ(0u, s.GetReadBitOffset());
    // The stream gets its own copy of the first three bytes, too few for the whole text.
    BitStream cutShort(s.GetData(), 3);
    char buffer[64];
    EXPECT_FALSE(cutShort.ReadCompressedText(buffer, sizeof(buffer)));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(0u, cutShort.GetReadBitOffset());
}
