#include "Runtime/Core/UnicodeConversion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

TEST(UnicodeConversion, UTF8ToUTF16)
{
    struct Case
    {
        std::string bytes;
        bool ok;
        std::vector<uint16_t> units;
    };
    const Case cases[] = {
        { "a\xC3\xA9", true, { 'a', 0x00E9 } },
        { "\xF0\x9F\x98\x80", true, { 0xFFFD } }, // beyond the plane: one replacement unit
        { "\xC0\x80", false, {} },                // overlong
        { "x\xED\xA0\x80", false, {} },           // an encoded surrogate is ill-formed
        { "\xE0\x9F\x80", false, {} },            // E0 needs at least A0
        { "\xF4\x90\x80\x80", false, {} },        // above U+10FFFF
        { "\xF8\x88\x80\x80\x80", false, {} },    // five bytes are never well formed
        { "\x80", false, {} },                    // a lone continuation byte
        { "ab\xC3", true, { 'a', 'b' } },         // the incomplete tail is dropped
        { "\xEF\xBF\xBF", true, { 0xFFFF } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        std::vector<uint16_t> out(c.bytes.size() + 1, 0xAAAA);
        size_t count = 99;
        EXPECT_EQ(c.ok, Unicode::ConvertUTF8ToUTF16(c.bytes.data(), c.bytes.size(), out.data(), count));
        out.resize(count);
        EXPECT_EQ(c.units, out);
    }
}

TEST(UnicodeConversion, UTF16ToUTF8)
{
    struct Case
    {
        std::vector<uint16_t> units;
        std::string bytes;
    };
    const Case cases[] = {
        { { 0x00E9 }, "\xC3\xA9" },
        { { 'a', 0x07FF, 0x0800 }, "a\xDF\xBF\xE0\xA0\x80" },
        { { 0xD83D, 0xDE00 }, "\xF0\x9F\x98\x80" }, // a pair combines
        { { 0xD800 }, "\xED\xA0\x80" },             // a lone high surrogate is kept
        { { 0xDC00, 'z' }, "\xED\xB0\x80z" },       // so is a lone low one
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes);
        std::vector<char> out(4 * c.units.size() + 1, 0);
        size_t count = 99;
        EXPECT_TRUE(Unicode::ConvertUTF16ToUTF8(c.units.data(), c.units.size(), out.data(), count));
        EXPECT_EQ(c.bytes, std::string(out.data(), count));
    }
}

TEST(UnicodeConversion, AFullDestinationStopsAtAWholeCharacter)
{
    const uint16_t units[] = { 'a', 0x20AC };
    uint8_t out[3] = { 0, 0, 0 };
    const uint16_t* s = units;
    uint8_t* t = out;
    EXPECT_EQ(Unicode::kTargetExhausted, Unicode::ConvertUTF16toUTF8Step(&s, units + 2, &t, out + 3));
    EXPECT_EQ(1, t - out);
    EXPECT_EQ(units + 1, s);
}
