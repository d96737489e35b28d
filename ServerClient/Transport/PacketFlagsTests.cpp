/*
 * Walks a table of header bytes through decoding and encoding, and compares flags and result with
 * the expected ones.
 */
#include "ServerClient/Transport/PacketFlags.h"

#include <gtest/gtest.h>

TEST(PacketFlagsTests, HeaderByteBitsDecodeAndEncode)
{
    struct Case
    {
        uint8_t byte;
        bool encrypted, compressed, tunnelled, bigSized;
        // Differs from byte where decoding drops information: 0x40 comes back as 0xC0 because
        // Encode adds the binary bit.
        uint8_t encoded;
    };
    const Case cases[] = {
        {0x80, false, false, false, false, 0x80},
        {0x00, false, false, false, false, 0x80}, // bit 7 clear reads as binary all the same
        {0x40, true, false, false, false, 0xC0},
        {0x20, false, true, false, false, 0xA0},
        {0x10, false, false, true, false, 0x90},
        {0x08, false, false, false, true, 0x88},
        {0xFF, true, true, true, true, 0xF8}, // bits 0..2 are not looked at and never written
        {0x87, false, false, false, false, 0x80},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.byte));
        PacketFlags flags = PacketFlags::Decode(c.byte);
        EXPECT_EQ(c.encrypted, flags.IsEncrypted);
        EXPECT_EQ(c.compressed, flags.IsCompressed);
        EXPECT_EQ(c.tunnelled, flags.IsTunnelled);
        EXPECT_EQ(c.bigSized, flags.IsBigSized);
        EXPECT_EQ(-1, flags.ExpectedLength);
        EXPECT_EQ(c.encoded, flags.Encode());
        // Builds the same flags through the constructor, whose parameters put encrypted before
        // compressed; swapped bools would compile, and the 0x40 and 0x20 rows would show it.
        EXPECT_EQ(c.encoded, PacketFlags(c.encrypted, c.compressed, c.tunnelled, c.bigSized).Encode());
    }
}
