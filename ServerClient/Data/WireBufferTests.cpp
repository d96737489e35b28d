/*
 * Exercises WireBuffer, a byte container with one read position, and the Utf8 check that belongs
 * to its text handling. Writes append at the end while reads consume from the position, so a test
 * can write and then read back in the same buffer without rewinding. Several tests walk a table of
 * cases, each run on a fresh buffer and named by SCOPED_TRACE when it fails. Failure tests look at
 * the kind of error and often also at what the buffer holds afterwards, since callers may go on
 * using it. Compression switches the buffer into a state where typed access is refused until it is
 * uncompressed or given new bytes.
 */
#include "ServerClient/Data/WireBuffer.h"

#include "ServerClient/Data/ServerErrors.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <limits>

namespace
{
// Takes ints so that byte literals and characters can be listed without a cast on each one; the
// cast below keeps the low eight bits.
std::vector<uint8_t> WireBytes(std::initializer_list<int> bytes)
{
    std::vector<uint8_t> out;
    for (int b : bytes)
        out.push_back(static_cast<uint8_t>(b));
    return out;
}
}

TEST(WireBuffer, WritesAppendBigEndianAndLeaveThePosition)
{
    WireBuffer buffer;
    // 258 is 0x0102: its two bytes differ, so a swapped byte order would show.
    buffer.WriteShort(258);
    buffer.WriteInt(1);
    EXPECT_EQ(WireBytes({ 0x01, 0x02, 0x00, 0x00, 0x00, 0x01 }), buffer.Bytes());
    // Six bytes have been written and the position is still 0, which is why the reads below start
    // at the first value.
    EXPECT_EQ(0, buffer.Position());
    EXPECT_EQ(258, buffer.ReadShort());
    EXPECT_EQ(1, buffer.ReadInt());
    EXPECT_EQ(6, buffer.Position());
}

TEST(WireBuffer, EveryNumberKindRoundTripsWithItsWidth)
{
    // The lambdas capture nothing, so they convert to plain function pointers. Each check holds
    // its own expectation because the value types differ from row to row.
    struct Case
    {
        const char* name;
        void (*write)(WireBuffer&);
        void (*check)(WireBuffer&);
        int width;
    };
    // For texts the width includes the length prefix: the accented text is 6 UTF-8 bytes plus 2,
    // the long text is 3 bytes plus a 4-byte prefix, and an empty text still costs 2. Floats are
    // compared exactly because their bits must come back unchanged.
    const Case cases[] = {
        { "bool true", [](WireBuffer& b) { b.WriteBool(true); }, [](WireBuffer& b) { EXPECT_TRUE(b.ReadBool()); }, 1 },
        { "bool false", [](WireBuffer& b) { b.WriteBool(false); }, [](WireBuffer& b) { EXPECT_FALSE(b.ReadBool()); }, 1 },
        { "byte", [](WireBuffer& b) { b.WriteByte(0xFE); }, [](WireBuffer& b) { EXPECT_EQ(0xFE, b.ReadByte()); }, 1 },
        { "short min", [](WireBuffer& b) { b.WriteShort(-32768); }, [](WireBuffer& b) { EXPECT_EQ(-32768, b.ReadShort()); }, 2 },
        { "ushort", [](WireBuffer& b) { b.WriteUShort(65535); }, [](WireBuffer& b) { EXPECT_EQ(65535, b.ReadUShort()); }, 2 },
        { "int min", [](WireBuffer& b) { b.WriteInt(std::numeric_limits<int32_t>::min()); },
          [](WireBuffer& b) { EXPECT_EQ(std::numeric_limits<int32_t>::min(), b.ReadInt()); }, 4 },
        { "long", [](WireBuffer& b) { b.WriteLong(-1234567890123456789LL); },
          [](WireBuffer& b) { EXPECT_EQ(-1234567890123456789LL, b.ReadLong()); }, 8 },
        { "float", [](WireBuffer& b) { b.WriteFloat(-1.5e-30f); }, [](WireBuffer& b) { EXPECT_EQ(-1.5e-30f, b.ReadFloat()); }, 4 },
        { "double", [](WireBuffer& b) { b.WriteDouble(6.02214076e23); },
          [](WireBuffer& b) { EXPECT_EQ(6.02214076e23, b.ReadDouble()); }, 8 },
        { "double infinity", [](WireBuffer& b) { b.WriteDouble(-INFINITY); },
          [](WireBuffer& b) { EXPECT_EQ(-INFINITY, b.ReadDouble()); }, 8 },
        { "text", [](WireBuffer& b) { b.WriteText("h\xC3\xA9llo"); },
          [](WireBuffer& b) { EXPECT_EQ("h\xC3\xA9llo", b.ReadText()); }, 8 },
        { "long text", [](WireBuffer& b) { b.WriteLongText("abc"); }, [](WireBuffer& b) { EXPECT_EQ("abc", b.ReadLongText()); }, 7 },
        { "empty text", [](WireBuffer& b) { b.WriteText(""); }, [](WireBuffer& b) { EXPECT_EQ("", b.ReadText()); }, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireBuffer buffer;
        c.write(buffer);
        // Length is checked before the read and position after it, so a reader that consumes more
        // or less than its writer produced is caught.
        EXPECT_EQ(c.width, buffer.Length());
        c.check(buffer);
        EXPECT_EQ(c.width, buffer.Position());
    }
}

// A round trip cannot notice a mistake that writer and reader share, so the bytes are spelled out
// here: 1.0f is 0x3F800000 and -2.0 is 0xC000000000000000, giving 4 + 8 + 8 = 20 bytes.
TEST(WireBuffer, KnownBytesOfFloatsAndLongs)
{
    WireBuffer buffer;
    buffer.WriteFloat(1.0f);
    buffer.WriteDouble(-2.0);
    buffer.WriteLong(0x0102030405060708LL);
    EXPECT_EQ(WireBytes({ 0x3F, 0x80, 0, 0, 0xC0, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8 }), buffer.Bytes());
}

TEST(WireBuffer, UnsignedShortReadsAsMinusOneWhenSigned)
{
    WireBuffer buffer;
    buffer.WriteUShort(65535);
    EXPECT_EQ(65535, buffer.ReadUShort());
    // The first read left the position at 2. Rewinding lets the same two bytes, 0xFF 0xFF, be read
    // as a signed value, which is -1 in two's complement.
    buffer.SetPosition(0);
    EXPECT_EQ(-1, buffer.ReadShort());
}

TEST(WireBuffer, ShortTextLimitIs32767Bytes)
{
    WireBuffer buffer;
    // 32767 is the largest value of a signed 16-bit number. The text and its 2-byte prefix make
    // 32769 bytes, and the prefix itself reads 0x7F 0xFF.
    buffer.WriteText(std::string(32767, 'x'));
    ASSERT_EQ(32769, buffer.Length());
    EXPECT_EQ(0x7F, buffer.Bytes()[0]);
    EXPECT_EQ(0xFF, buffer.Bytes()[1]);

    WireBuffer tooLong;
    // A try block instead of EXPECT_THROW, because the message must also name the limit.
    try
    {
        tooLong.WriteText(std::string(32768, 'x'));
        FAIL() << "no error";
    }
    catch (const FormatError& e)
    {
        EXPECT_NE(std::string::npos, std::string(e.what()).find("32767"));
    }
    // The length is refused before anything is appended, so not even the prefix is left behind.
    EXPECT_EQ(0, tooLong.Length());
    // Multi-byte characters count by their UTF-8 bytes: 16384 two-byte characters are too many.
    std::string wide;
    // 16384 characters of 2 bytes make 32768 bytes, one more than the limit, although the
    // character count is far below it.
    for (int i = 0; i < 16384; ++i)
        wide += "\xC3\xA9";
    EXPECT_THROW(tooLong.WriteText(wide), FormatError);
    // The long form accepts the same text, and the buffer still takes writes after two refusals.
    EXPECT_NO_THROW(tooLong.WriteLongText(wide));
}

// Three rules are fixed here: a failed one-byte read still advances by one, a failed wider read
// leaves the position alone, and a failed text read stays behind the length prefix it has already
// consumed.
TEST(WireBuffer, ReadsPastTheEndFailAndMoveThePositionAsSpecified)
{
    struct Case
    {
        const char* name;
        std::vector<uint8_t> bytes;
        void (*read)(WireBuffer&);
        int32_t positionAfter;
    };
    // In the text row the prefix 0, 5 promises five bytes but two follow, so the position ends at
    // 2. In the long text row 0, 0, 0, 9 promises nine, one follows, and it ends at 4.
    const Case cases[] = {
        { "byte advances", {}, [](WireBuffer& b) { b.ReadByte(); }, 1 },
        { "bool advances", {}, [](WireBuffer& b) { b.ReadBool(); }, 1 },
        { "short stays", { 1 }, [](WireBuffer& b) { b.ReadShort(); }, 0 },
        { "int stays", { 1, 2, 3 }, [](WireBuffer& b) { b.ReadInt(); }, 0 },
        { "long stays", { 1, 2, 3, 4, 5, 6, 7 }, [](WireBuffer& b) { b.ReadLong(); }, 0 },
        { "double stays", { 1 }, [](WireBuffer& b) { b.ReadDouble(); }, 0 },
        { "text keeps its length read", { 0, 5, 'a', 'b' }, [](WireBuffer& b) { b.ReadText(); }, 2 },
        { "long text keeps its length read", { 0, 0, 0, 9, 'a' }, [](WireBuffer& b) { b.ReadLongText(); }, 4 },
        { "bytes stay", { 1, 2 }, [](WireBuffer& b) { b.ReadBytes(3); }, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireBuffer buffer(c.bytes);
        EXPECT_THROW(c.read(buffer), OutOfRangeError);
        EXPECT_EQ(c.positionAfter, buffer.Position());
    }
}

TEST(WireBuffer, NegativeCountsAndPositionsAreRefused)
{
    WireBuffer buffer(WireBytes({ 1, 2, 3 }));
    EXPECT_THROW(buffer.ReadBytes(-1), OverflowError);
    // Setting a negative position is not itself the failure; the error comes from the next read.
    buffer.SetPosition(-2);
    EXPECT_THROW(buffer.ReadShort(), OutOfRangeError);
    // Four 0xFF bytes are a length of -1, which raises the same kind of error as ReadBytes(-1) and
    // not the one for running past the end.
    WireBuffer negativeLongText(WireBytes({ 0xFF, 0xFF, 0xFF, 0xFF }));
    EXPECT_THROW(negativeLongText.ReadLongText(), OverflowError);
    WireBuffer kinds;
    // A kind byte must lie in 0 to 255. The final comparison finds just the one 0xFF, so the two
    // refused values wrote nothing.
    EXPECT_THROW(kinds.WriteKindByte(256), OverflowError);
    EXPECT_THROW(kinds.WriteKindByte(-1), OverflowError);
    kinds.WriteKindByte(255);
    EXPECT_EQ(WireBytes({ 0xFF }), kinds.Bytes());
}

TEST(WireBuffer, WriteBytesTakesASliceAndChecksIt)
{
    WireBuffer buffer;
    std::vector<uint8_t> source = WireBytes({ 1, 2, 3, 4, 5 });
    // Offset 1 and count 3 select the values 2, 3 and 4.
    buffer.WriteBytes(source, 1, 3);
    EXPECT_EQ(WireBytes({ 2, 3, 4 }), buffer.Bytes());
    // Offset 3 plus count 3 is 6, past the 5 source bytes. A slice that is too long and a negative
    // offset raise different kinds of error, and neither changes the buffer.
    EXPECT_THROW(buffer.WriteBytes(source, 3, 3), ArgumentError);
    EXPECT_THROW(buffer.WriteBytes(source, -1, 1), OutOfRangeError);
    EXPECT_EQ(3, buffer.Length());
    EXPECT_EQ(WireBytes({ 2, 3 }), buffer.ReadBytes(2));
}

TEST(WireBuffer, CompressRoundTripsAndStartsWithTheLevel9Header)
{
    // The contents range from nothing and a single byte to one long run, which shrinks greatly,
    // and a varied pattern added below.
    std::vector<std::vector<uint8_t>> contents = { {}, WireBytes({ 7 }), std::vector<uint8_t>(100000, 0x41) };
    std::vector<uint8_t> mixed;
    for (int i = 0; i < 20000; ++i)
        mixed.push_back(static_cast<uint8_t>(i * 7919 % 251));
    contents.push_back(mixed);
    for (const auto& content : contents)
    {
        SCOPED_TRACE(content.size());
        WireBuffer buffer(content);
        // A position other than 0 is needed to show that Compress resets it. For the two shortest
        // contents it even lies beyond the end.
        buffer.SetPosition(3);
        buffer.Compress();
        EXPECT_TRUE(buffer.Compressed());
        EXPECT_EQ(0, buffer.Position());
        // An assertion that stops the test, because the next lines index the first two bytes.
        ASSERT_GE(buffer.Length(), 2);
        // 0x78 0xDA is the zlib header for deflate with a 32 KB window at the highest compression
        // level.
        EXPECT_EQ(0x78, buffer.Bytes()[0]);
        EXPECT_EQ(0xDA, buffer.Bytes()[1]);
        buffer.Uncompress();
        EXPECT_FALSE(buffer.Compressed());
        EXPECT_EQ(content, buffer.Bytes());
    }
}

// While compressed, the numbers and texts tried here are refused, and so is a second Compress.
// WriteByte and ReadBytes still work on the raw compressed bytes; ReadByte does not.
TEST(WireBuffer, CompressedBufferRefusesTypedReadsAndWrites)
{
    WireBuffer buffer;
    buffer.WriteInt(42);
    buffer.Compress();
    EXPECT_THROW(buffer.Compress(), ServerClientError);
    EXPECT_THROW(buffer.ReadInt(), ServerClientError);
    EXPECT_THROW(buffer.ReadByte(), ServerClientError);
    EXPECT_THROW(buffer.ReadText(), ServerClientError);
    EXPECT_THROW(buffer.WriteInt(1), ServerClientError);
    EXPECT_THROW(buffer.WriteText("a"), ServerClientError);
    EXPECT_THROW(buffer.WriteBool(true), ServerClientError);
    int32_t length = buffer.Length();
    buffer.WriteByte(9);
    EXPECT_EQ(length + 1, buffer.Length());
    EXPECT_EQ(2u, buffer.ReadBytes(2).size());

    // Replacing the content also ends the compressed state, so typed reads work again without
    // Uncompress.
    buffer.SetBytes(WireBytes({ 0, 0, 0, 5 }));
    EXPECT_FALSE(buffer.Compressed());
    // ReadBytes(2) has moved the position, so it is set explicitly before the new content is read.
    buffer.SetPosition(0);
    EXPECT_EQ(5, buffer.ReadInt());
}

TEST(WireBuffer, BadStreamsFailToInflateAndKeepTheBytes)
{
    WireBuffer good(WireBytes({ 1, 2, 3, 4, 5, 6, 7, 8 }));
    good.Compress();
    std::vector<uint8_t> compressed = good.Bytes();

    // A zlib stream ends with a 4-byte checksum. Cutting three bytes leaves the data whole but the
    // stream unfinished, which must still count as a failure.
    std::vector<uint8_t> truncated(compressed.begin(), compressed.end() - 3);
    std::vector<uint8_t> corrupt = compressed;
    // The low four bits of the first byte name the compression method. Here they become 2, while
    // deflate is 8, so the header is rejected.
    corrupt[0] = 0x12;
    const std::vector<uint8_t> cases[] = { WireBytes({ 1, 2, 3, 4 }), truncated, corrupt, {} };
    for (const auto& bytes : cases)
    {
        SCOPED_TRACE(bytes.size());
        WireBuffer buffer(bytes);
        EXPECT_THROW(buffer.Uncompress(), CompressionStreamError);
        // A failed Uncompress must leave the input untouched, so the caller still holds what it
        // started with.
        EXPECT_EQ(bytes, buffer.Bytes());
    }
}

TEST(WireBuffer, InflateBoundRefusesBombs)
{
    // A megabyte of zeros deflates to roughly a kilobyte, so the input is below 4096 bytes and
    // only the size of the output can trip the limit.
    WireBuffer buffer(std::vector<uint8_t>(1 << 20, 0));
    buffer.Compress();
    std::vector<uint8_t> compressed = buffer.Bytes();
    EXPECT_THROW(buffer.Uncompress(4096), CompressionStreamError);
    EXPECT_EQ(compressed, buffer.Bytes());
    // The limit is inclusive: exactly 1048576 bytes are allowed. It also shows that the refused
    // attempt did not spoil the buffer for another try.
    buffer.Uncompress(1 << 20);
    EXPECT_EQ(1 << 20, buffer.Length());
}

TEST(WireBuffer, MalformedUtf8IsReplacedWhenRead)
{
    struct Case
    {
        const char* name;
        std::string raw;
        std::string expected;
    };
    // The UTF-8 form of U+FFFD, the replacement character.
    const std::string R = "\xEF\xBF\xBD";
    // One replacement stands for each longest piece that could have begun a valid character. E2 82
    // is a proper start and gives one, while ED cannot be followed by A0, so all three surrogate
    // bytes count separately. The literal before the b is split because a hex escape would
    // otherwise swallow that letter.
    const Case cases[] = {
        { "valid mix", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80", "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80" },
        { "lone continuation", "a\x80" "b", "a" + R + "b" },
        { "overlong", "\xC0\x80", R + R },
        { "surrogate", "\xED\xA0\x80", R + R + R },
        { "truncated three-byte", "\xE2\x82", R },
        { "truncated before ascii", "\xE2\x82x", R + "x" },
        { "beyond U+10FFFF", "\xF4\x90\x80\x80", R + R + R + R },
        { "invalid lead", "\xFF", R },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        WireBuffer buffer;
        // The prefix and raw bytes are written separately because WriteText would repair the text
        // before it reached the buffer.
        buffer.WriteUShort(static_cast<uint16_t>(c.raw.size()));
        buffer.WriteBytes(reinterpret_cast<const uint8_t*>(c.raw.data()), c.raw.size());
        EXPECT_EQ(c.expected, buffer.ReadText());
        // The check must call a text valid exactly when reading left it unchanged.
        EXPECT_EQ(c.raw == c.expected, Utf8::IsValid(c.raw));
    }
}

TEST(WireBuffer, MalformedUtf8IsRepairedWhenWritten)
{
    WireBuffer buffer;
    buffer.WriteText("a\xFF");
    // The prefix is 4, not 2: it counts the bytes after repair, one for the letter and three for
    // the replacement.
    EXPECT_EQ(WireBytes({ 0, 4, 'a', 0xEF, 0xBF, 0xBD }), buffer.Bytes());
}

TEST(WireBuffer, ToBigEndianReversesOnThisHost)
{
    std::vector<uint8_t> bytes = WireBytes({ 1, 2, 3 });
    std::vector<uint8_t> converted = WireBuffer::ToBigEndian(bytes);
    // The whole array is reversed on a little-endian host and returned as it was on a big-endian
    // one.
    if constexpr (std::endian::native == std::endian::little)
        EXPECT_EQ(WireBytes({ 3, 2, 1 }), converted);
    else
        EXPECT_EQ(bytes, converted);
}

// Plain ASCII is checked a word at a time: a byte at or above 0x80 must be seen at every
// length and every place, and a good sequence there still passes.
TEST(WireBuffer, Utf8CheckSeesEveryByteOfEveryLength)
{
    // Lengths up to 33 cover four 8-byte words plus one byte left over, so the bad byte falls at
    // each place in a word and in tails of different lengths.
    for (size_t length = 1; length <= 33; ++length)
        for (size_t at = 0; at < length; ++at)
        {
            SCOPED_TRACE(testing::Message() << "length " << length << " at " << at);
            std::string text(length, 'a');
            text[at] = '\x80'; // a lone continuation byte
            EXPECT_FALSE(Utf8::IsValid(text));
            // 0x7F is the highest ASCII value, the direct neighbour of the 0x80 that was just
            // refused.
            text[at] = '\x7F';
            EXPECT_TRUE(Utf8::IsValid(text));
            // The two-byte character needs a following place, so the last index is left out.
            if (at + 1 < length)
            {
                text[at] = '\xC3'; // "é" as two bytes
                text[at + 1] = '\xA9';
                EXPECT_TRUE(Utf8::IsValid(text));
            }
        }
    EXPECT_TRUE(Utf8::IsValid(""));
}

// The vector runs ahead of the content while writing; what Bytes() shows is exactly what was
// written, also between writes and across growth.
TEST(WireBuffer, BytesAreTheContentBetweenAndAfterWrites)
{
    WireBuffer buffer;
    std::vector<uint8_t> expected;
    for (int round = 0; round < 200; ++round)
    {
        buffer.WriteInt(round);
        buffer.WriteText("key" + std::to_string(round));
        // The expected bytes are built by hand, high byte first. Rounds stay below 200, so the
        // upper two bytes are zero.
        const uint8_t number[4] = { 0, 0, static_cast<uint8_t>(round >> 8), static_cast<uint8_t>(round) };
        expected.insert(expected.end(), number, number + 4);
        const std::string key = "key" + std::to_string(round);
        // Keys are at most 6 bytes long, so the high byte of the length prefix is 0.
        expected.push_back(0);
        expected.push_back(static_cast<uint8_t>(key.size()));
        expected.insert(expected.end(), key.begin(), key.end());
        // Looking only at rounds 0, 17, 34 and so on leaves stretches of writes with no call to
        // Bytes() in between, so both patterns are covered.
        if (round % 17 == 0)
        {
            ASSERT_EQ(expected, buffer.Bytes());
            ASSERT_EQ(static_cast<int32_t>(expected.size()), buffer.Length());
        }
    }
    EXPECT_EQ(expected, buffer.Bytes());
    for (int round = 0; round < 200; ++round)
    {
        ASSERT_EQ(round, buffer.ReadInt());
        ASSERT_EQ("key" + std::to_string(round), buffer.ReadText());
    }
    // The reads have used up exactly what was written, so even a single byte more must fail.
    EXPECT_EQ(0, buffer.Remaining());
    EXPECT_THROW(buffer.ReadByte(), OutOfRangeError);
}
