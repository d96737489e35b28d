// The game utility helpers: amount texts both ways, shortened names, occurrences, digests,
// colours as hexadecimal text, dates, the screen shape, hierarchy paths and child removal, the
// page head read, and the count-up and move tweens.
#include "Game/Helpers/GameUtility.h"

#include "Game/Helpers/GameUtilityLiterals.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Testing/LogCapture.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <map>
#include <string>

namespace gameutilitytests
{
using Game::GameUtility;
namespace api = OrvexEngine;
namespace lit = GameLiterals::GameUtility;

// Both formatters take the same double, so each row shows where they part: FormatNumber rounds to
// a whole number, FormatAmount keeps up to two decimals and drops those that are zero.
TEST(GameUtility, FormatsAmountsWithTheNumberAndAmountPatterns)
{
    struct Case
    {
        double value;
        const char* number;
        const char* amount;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // A group comma or a digit may appear only through rounding, so the rows sit on the edges.
    // 999.995 rounds to 1000 and gains a comma it did not have. -1500.5 becomes -1,501 as a
    // number, because a half moves away from zero on the negative side too, yet stays -1,500.5 as
    // an amount. 0.001 is below both patterns' last digit and shows as a bare 0. The three
    // non-finite values bypass the patterns and come out as words.
    const Case cases[] = {
        { 0.0, "0", "0" },
        { 999.0, "999", "999" },
        { 1000.0, "1,000", "1,000" },
        { 1234567.891, "1,234,568", "1,234,567.89" },
        { -1500.5, "-1,501", "-1,500.5" },
        { 0.5, "1", "0.5" },          // half away from zero
        { 2.5, "3", "2.5" },
        { -0.4, "0", "-0.4" },        // no negative zero
        { 1.005, "1", "1.01" },       // read at 15 digits, as the class library does
        { 999.995, "1,000", "1,000" }, // the carry runs into a new group
        { 0.001, "0", "0" },
        { 123456789.0, "123,456,789", "123,456,789" },
        { nan, "NaN", "NaN" },
        { inf, "Infinity", "Infinity" },
        { -inf, "-Infinity", "-Infinity" },
    };
    gametest::GameScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.number);
        EXPECT_EQ(GameUtility::FormatNumber(c.value), c.number);
        EXPECT_EQ(GameUtility::FormatAmount(c.value), c.amount);
    }
}

// The parser drops commas, blanks and dollar signs wherever they stand and then reads what is
// left, so " 2 500.25 " becomes 2500.25. It does not check that groups have three digits.
TEST(GameUtility, ParsesAmountTextsAndRaisesForTextThatIsNoNumber)
{
    struct Case
    {
        const char* text;
        double value;
    };
    // The last row fixes the overflow rule: a well-formed number too large for a double reads as
    // infinity and raises nothing, so a caller that needs a finite amount must test for it.
    const Case cases[] = {
        { "1,234,568", 1234568.0 }, { " 2 500.25 ", 2500.25 }, { "$1,250.5", 1250.5 }, { "-12", -12.0 },
        { "+7", 7.0 },              { "1.5e3", 1500.0 },       { ".5", 0.5 },          { "5.", 5.0 },
        { "1e400", std::numeric_limits<double>::infinity() },
    };
    gametest::GameScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GameUtility::ParseNumber(c.text), c.value);
    }
    // Text made only of dropped characters, such as "," or blanks, is as bad as empty text.
    // "0x10", "nan" and "inf" are here because C's strtod would accept them, so a reader built
    // directly on it would fail this list. "1,0a" shows that the whole remaining text must be a
    // number, not just its start.
    for (const char* bad : { "", "   ", "abc", "1,0a", "0x10", "nan", "inf", ",", "1e", "12-", "(5)", "--1", "1.2.3", "," })
    {
        SCOPED_TRACE(bad);
        EXPECT_EQ(scriptapitest::Catch([&] { GameUtility::ParseNumber(bad); }).className, "System.FormatException");
    }
    // What FormatNumber writes reads back.
    for (double v : { 0.0, 999.0, 1000.0, -1234567.0, 1e15 })
        EXPECT_EQ(GameUtility::ParseNumber(GameUtility::FormatNumber(v)), v);
}

// The limit passed is 8, but a name is cut only when it has more than 10 characters; a cut name
// then keeps exactly 8 and gets the suffix. Names of 9 and 10 characters therefore stay whole
// although they exceed the limit.
TEST(GameUtility, ShortensOnlyNamesLongerThanTenCharacters)
{
    struct Case
    {
        const char* name;
        const char* shown;
    };
    const std::string suffix = lit::kTruncateSuffix;
    // The accented rows guard against cutting by bytes. The first has 14 characters and keeps
    // eight, which take 11 bytes; a cut at byte 8 would show fewer letters. The last has 12 bytes
    // but 6 characters, so a byte count would shorten it wrongly.
    const Case cases[] = {
        { "", "" },
        { "Ann", "Ann" },
        { "Ninechars", "Ninechars" },     // longer than 8, still whole
        { "Tencharsxx", "Tencharsxx" },   // exactly 10
        { "Elevenchars", "Elevench" },    // 11: 8 and the suffix
        { "\xC3\xA9l\xC3\xA8ve-\xC3\xA9t\xC3\xA9-plus", "\xC3\xA9l\xC3\xA8ve-\xC3\xA9t" }, // characters, not bytes
        { "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", "\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9" }, // 12 bytes, 6 characters
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A row marks a cut by giving a shown text that differs from the name; the suffix is then
        // added here, so the table holds whatever the suffix literal is.
        const std::string expected = std::string(c.shown) == c.name ? std::string(c.name) : c.shown + suffix;
        EXPECT_EQ(GameUtility::TruncateText(c.name, 8), expected);
    }
}

// An occurrence that is not there answers -1, while an occurrence number below 1 is a caller's
// mistake and raises an error.
TEST(GameUtility, FindsTheNthOccurrenceAndRefusesAnOccurrenceBelowOne)
{
    struct Case
    {
        const char* text;
        const char* value;
        int n;
        int index;
    };
    // Occurrences may overlap: in "aaaa" the text "aa" starts at 0 and again at 1, so the second
    // is at 1. A search that went on from the end of each match would answer 2. The rows are plain
    // ASCII, so they do not settle whether the index counts bytes or characters.
    const Case cases[] = {
        { "a-b-c", "-", 2, 3 }, { "a-b-c", "-", 1, 1 }, { "a-b", "-", 3, -1 }, { "aaaa", "aa", 2, 1 }, // overlapping
        { "abc", "x", 1, -1 },  { "", "-", 1, -1 },
    };
    gametest::GameScope scope;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.text) + " " + std::to_string(c.n));
        EXPECT_EQ(GameUtility::IndexOfNth(c.text, c.value, c.n), c.index);
    }
    for (int n : { 0, -1 })
    {
        const auto raised = scriptapitest::Catch([&] { GameUtility::IndexOfNth("a-b-c", "-", n); });
        EXPECT_EQ(raised.className, "System.ArgumentException");
        EXPECT_EQ(raised.message, lit::kOccurrenceMessage);
    }
    // Empty text has no first character to raise, so CapitalizeFirst reports an error instead of
    // returning it unchanged.
    EXPECT_EQ(scriptapitest::Catch([] { GameUtility::CapitalizeFirst(""); }).message, lit::kEmptyTextMessage);
    // The first character, whatever its length in bytes; the rest as it was.
    const char* const capitals[][2] = {
        { "ann lee", "Ann lee" },
        { "Ann", "Ann" },
        { "1st room", "1st room" },
        { "\xC3\xA9lise \xC3\xA9t\xC3\xA9", "\xC3\x89lise \xC3\xA9t\xC3\xA9" }, // e acute: two bytes
        { "\xC4\x91\xC3\xB4ng", "\xC4\x90\xC3\xB4ng" },                 // d with stroke
        { "\xD0\xB8\xD0\xB3\xD1\x80\xD0\xB0", "\xD0\x98\xD0\xB3\xD1\x80\xD0\xB0" }, // Cyrillic
    };
    // Text that already starts with a capital or a digit must come back as it was. In the accented
    // rows only the first letter changes, so a lower-case accented letter later in the text stays
    // lower case.
    for (const auto& c : capitals)
        EXPECT_EQ(GameUtility::CapitalizeFirst(c[0]), c[1]) << c[0];
}

// Both helpers work on the bytes of the text as held. The last row proves it: the two bytes C3 A9
// give "w6k=", while a conversion to another encoding first would change both the digest and the
// Base64 text.
TEST(GameUtility, DigestsAndEncodesTheUtf8Bytes)
{
    struct Case
    {
        const char* text;
        const char* md5;
        const char* base64;
    };
    // Empty text is valid input: its digest is the MD5 of no bytes, a full 32 digits, while its
    // Base64 text is empty.
    const Case cases[] = {
        { "", "d41d8cd98f00b204e9800998ecf8427e", "" },
        { "a", "0cc175b9c0f1b6a831c399e269772661", "YQ==" },
        { "abc", "900150983cd24fb0d6963f7d28e17f72", "YWJj" },
        { "\xC3\xA9", "66ddcd97cfdeabb2f6fb8a999b4bc76f", "w6k=" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(GameUtility::GetMd5Hex(c.text), c.md5);
        EXPECT_EQ(GameUtility::ToBase64Text(c.text), c.base64);
    }
}

// Text, integer and colour are three forms of one value, so each row is taken through all the
// conversions and must agree with itself. Digits may be in either case, as "0a0B0c" shows.
TEST(GameUtility, ReadsColoursFromHexadecimalTextWithOrWithoutThePrefix)
{
    gametest::GameScope scope;
    const std::string prefix = lit::kHexColorPrefix;
    struct Case
    {
        const char* digits;
        int32_t integer;
    };
    const Case cases[] = { { "000000", 0 }, { "FF8000", 0xFF8000 }, { "0a0B0c", 0x0A0B0C }, { "FFFFFF", 0xFFFFFF } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.digits);
        const api::Color plain = GameUtility::HexToColor(c.digits);
        EXPECT_EQ(GameUtility::HexToColor(prefix + c.digits), plain);
        // Six digits carry no alpha, so the colour has to come out opaque.
        EXPECT_EQ(plain.a, 1.0f);
        EXPECT_EQ(GameUtility::HexToInt(prefix + c.digits), c.integer);
        EXPECT_EQ(GameUtility::IntToColor(c.integer), plain);
        // Packing cuts the scaled channel rather than rounding it: further down, 0.5 gives 127.5
        // and packs as 7F. This way back therefore needs a channel such as 128/255 to scale to no
        // less than 128, or FF8000 would return as FF7F00.
        EXPECT_EQ(GameUtility::ColorToInt(plain), c.integer);
    }
    EXPECT_EQ(GameUtility::HexToColor("FF8000"), api::Color(1.0f, 128.0f / 255.0f, 0.0f, 1.0f));
    api::Color32 packed;
    // The alpha of 7 is there to be ignored: the expected text has three channels. The green value
    // 8 must be written as 08, since without the leading zero the text would lose a digit and read
    // as another colour.
    packed.r = 255, packed.g = 8, packed.b = 0, packed.a = 7;
    EXPECT_EQ(GameUtility::PackedColorToHex(packed), prefix + "FF0800");
    // Channels outside 0..1 are clamped before packing.
    EXPECT_EQ(GameUtility::ColorToInt(api::Color(2.0f, -1.0f, 0.5f, 1.0f)), 0xFF007F);
    // HexToInt is looser than HexToColor: it takes fewer than six digits and blanks around them.
    // Here 1F is 16 + 15 = 31.
    EXPECT_EQ(GameUtility::HexToInt(" 1F "), 31);
    struct Bad
    {
        const char* text;
        const char* error;
    };
    // The channels are read pair by pair, and the first fault decides the error. "12" yields a red
    // channel and then has no second pair, which is a range error; "zz" fails on its first pair
    // before its length matters. "#12" also shows that the prefix is not taken off a text this
    // short, because "12" alone would give the range error.
    const Bad bad[] = {
        { "GG0000", "System.FormatException" }, { "12", "System.ArgumentOutOfRangeException" }, { "#12", "System.FormatException" }, // "#1" is read first
        { "zz", "System.FormatException" },
    };
    for (const Bad& b : bad)
    {
        SCOPED_TRACE(b.text);
        EXPECT_EQ(scriptapitest::Catch([&] { GameUtility::HexToColor(b.text); }).className, b.error);
    }
    // Nine digits need more than 32 bits, so the error is an overflow; text without hexadecimal
    // digits is a format error. Callers that catch one do not catch the other.
    EXPECT_EQ(scriptapitest::Catch([] { GameUtility::HexToInt("123456789"); }).className, "System.OverflowException");
    EXPECT_EQ(scriptapitest::Catch([] { GameUtility::HexToInt("xyz"); }).className, "System.FormatException");
}

// ToUnixSeconds gives whole seconds as a double, and ToUnixDay gives whole days of 86400 seconds
// as an integer.
TEST(GameUtility, ConvertsDatesToAndFromSecondsSince1970)
{
    gametest::GameScope scope;
    using api::DateTime;
    using api::DateTimeKind;
    struct Case
    {
        DateTime time;
        double seconds;
        int32_t day;
    };
    // The two roundings differ. One tick short of a second floors to 0 seconds. Noon on the last
    // day of 1969 is -43200 seconds, or -0.5 days, and the day is cut to 0, so that half day
    // shares its number with 1 January 1970. In the last row 20807 days are 1797724800 seconds,
    // and the remaining 41400 are 11:30.
    const Case cases[] = {
        { DateTime::FromCalendar(1970, 1, 1, 0, 0, 0, DateTimeKind::Utc), 0.0, 0 },
        { DateTime::FromCalendar(1970, 1, 2, 0, 0, 0, DateTimeKind::Utc), 86400.0, 1 },
        { DateTime::FromCalendar(1969, 12, 31, 12, 0, 0, DateTimeKind::Utc), -43200.0, 0 }, // toward zero
        { DateTime::FromTicks(DateTime::FromCalendar(1970, 1, 1, 0, 0, 1, DateTimeKind::Utc).get_Ticks() - 1, DateTimeKind::Utc), 0.0, 0 }, // floor
        { DateTime::FromCalendar(2026, 12, 20, 11, 30, 0, DateTimeKind::Utc), 1797766200.0, 20807 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.seconds);
        EXPECT_EQ(GameUtility::ToUnixSeconds(c.time), c.seconds);
        EXPECT_EQ(GameUtility::ToUnixDay(c.time), c.day);
    }
    const DateTime back = GameUtility::FromUnixSeconds(1797766200.0);
    // Ticks are compared because the kinds are a separate matter: the result holds the UTC
    // calendar time but is marked Unspecified, so nothing in the value itself says that it is UTC.
    EXPECT_EQ(back.get_Ticks(), DateTime::FromCalendar(2026, 12, 20, 11, 30, 0).get_Ticks());
    EXPECT_EQ(back.get_Kind(), DateTimeKind::Unspecified);
}

// ParseDate raises nothing for bad text: it logs one error and returns a fixed date. A caller
// cannot tell that date from a real 3 May 1990 except by the log.
TEST(GameUtility, ParsesDatesExactlyAndFallsBackWithOneErrorLine)
{
    gametest::GameScope scope;
    using api::DateTime;
    struct Case
    {
        const char* text;
        const char* format;
        DateTime expected;
    };
    const DateTime fallback = DateTime::FromCalendar(1990, 5, 3, 0, 0, 0);
    // The format is binding for order and for digit counts. "d/M/yyyy" reads 3/7/2021 as 3 July,
    // and its single letters accept one digit, while "MM" refuses the 1 in "2024-1-05".
    const Case cases[] = {
        { "2024-02-29 23:59:58", "yyyy-MM-dd HH:mm:ss", DateTime::FromCalendar(2024, 2, 29, 23, 59, 58) },
        { "3/7/2021", "d/M/yyyy", DateTime::FromCalendar(2021, 7, 3, 0, 0, 0) },
        { "2023-02-29", "yyyy-MM-dd", fallback },  // no such day
        { "2024-1-05", "yyyy-MM-dd", fallback },   // two digits asked
        { "2024-01-05x", "yyyy-MM-dd", fallback }, // text left over
        { "", "yyyy", fallback },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // A new capture for each row keeps one row's error line out of the next row's count.
        LogCapture logs;
        EXPECT_EQ(GameUtility::ParseDate(c.text, c.format).get_Ticks(), c.expected.get_Ticks());
        // Failure is inferred from the expected date, so a row whose text is validly 3 May 1990 at
        // midnight would wrongly be asked for a log line.
        const bool failed = c.expected.get_Ticks() == fallback.get_Ticks();
        // This one must stop the test, because the checks below read the first entry, which does
        // not exist when nothing was logged.
        ASSERT_EQ(logs.Entries().size(), failed ? 1u : 0u);
        if (failed)
        {
            EXPECT_EQ(logs.Entries()[0].type, kLogTypeError);
            // The error line must name the text and the format in that order; what comes after the
            // format is left open.
            EXPECT_NE(logs.Entries()[0].message.find(std::string(lit::kDateParseLog1) + c.text + lit::kNameStrip + c.format), std::string::npos);
        }
    }
}

// The comparison is by calendar date, not by elapsed time, and it logs whether or not the days
// match.
TEST(GameUtility, ComparesCalendarDaysAndLogsThreeLines)
{
    gametest::GameScope scope;
    using api::DateTime;
    struct Case
    {
        DateTime a, b;
        bool same;
    };
    // The first pair lies 86399 seconds apart and matches, the second a single second apart and
    // does not. The third has the same month and day in different years, so the year must take
    // part.
    const Case cases[] = {
        { DateTime::FromCalendar(2026, 12, 20, 0, 0, 0), DateTime::FromCalendar(2026, 12, 20, 23, 59, 59), true },
        { DateTime::FromCalendar(2026, 12, 20, 23, 59, 59), DateTime::FromCalendar(2026, 12, 21, 0, 0, 0), false },
        { DateTime::FromCalendar(2025, 12, 20, 8, 0, 0), DateTime::FromCalendar(2026, 12, 20, 8, 0, 0), false },
        { DateTime::FromCalendar(1969, 12, 31, 8, 0, 0), DateTime::FromCalendar(1969, 12, 31, 20, 0, 0), true },
    };
    for (const Case& c : cases)
    {
        LogCapture logs;
        EXPECT_EQ(GameUtility::IsSameDay(c.a, c.b), c.same);
        EXPECT_EQ(logs.Entries().size(), 3u);
    }
    LogCapture logs;
    // The second date has another month and day, so the check below can tell which of the two
    // dates the third line describes: the first argument.
    GameUtility::IsSameDay(DateTime::FromCalendar(2026, 12, 20, 0, 0, 0), DateTime::FromCalendar(2026, 1, 2, 0, 0, 0));
    ASSERT_EQ(logs.Entries().size(), 3u);
    // Searching backwards from position 0 can match only at the start, so this asks that the line
    // begin with the expected text and allows more after it.
    EXPECT_EQ(logs.Entries()[2].message.rfind(std::string(lit::kSameDayLog4) + "2026" + lit::kSameDayLog5 + "12" + lit::kSameDayLog6 + "20", 0), 0u);
}

// The shape follows from width divided by height, and the rows place the limits: 0.57 still gives
// 1, 0.571 already gives 0, and 0.74 already gives 2.
TEST(GameUtility, TellsTheScreenShapeByItsRatio)
{
    struct Case
    {
        int32_t width, height, shape;
    };
    // 640 by 1136 is about 0.563 and gives 1, 600 by 1000 is 0.6 and falls between the limits, 768
    // by 1024 is 0.75 and gives 2. The same screen turned on its side, 1136 by 640, is about 1.78
    // and also gives 2. The rows exactly on a limit are sensitive to mixing float and double,
    // since 0.57 differs slightly between them.
    const Case cases[] = {
        { 768, 1024, 2 }, { 640, 1136, 1 }, { 600, 1000, 0 }, { 1136, 640, 2 }, { 570, 1000, 1 }, { 740, 1000, 2 }, { 571, 1000, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height));
        EXPECT_EQ(GameUtility::ScreenShapeOf(c.width, c.height), c.shape);
    }
}

TEST(GameUtility, WritesHierarchyPathsAndRemovesChildren)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> root = scope.MakeObject("Root");
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    ScriptRef<api::GameObject> leaf = scope.MakeObject("Leaf");
    parent->get_transform()->SetParent(root->get_transform().Get(), false);
    leaf->get_transform()->SetParent(parent->get_transform().Get(), false);
    const std::string sep = lit::kPathSeparator;
    // The path runs from the root down to the object itself, and each name has a separator before
    // it, so even a root's path starts with one. No object at all gives an empty path.
    EXPECT_EQ(GameUtility::GetHierarchyPath(leaf->get_transform().Get()), sep + "Root" + sep + "Parent" + sep + "Leaf");
    EXPECT_EQ(GameUtility::GetHierarchyPath(root->get_transform().Get()), sep + "Root");
    EXPECT_EQ(GameUtility::GetHierarchyPath(nullptr), "");

    // Detached first: the children are roots at once and gone after the frame.
    ScriptRef<api::GameObject> a = scope.MakeObject("A");
    ScriptRef<api::GameObject> b = scope.MakeObject("B");
    a->get_transform()->SetParent(leaf->get_transform().Get(), false);
    b->get_transform()->SetParent(leaf->get_transform().Get(), false);
    // Destruction takes effect at the end of a frame, so without the detaching the parent would
    // still count its children here. Code that refills a container in the same frame relies on the
    // zero.
    GameUtility::DestroyChildrenDetached(leaf->get_transform().Get());
    EXPECT_EQ(leaf->get_transform()->get_childCount(), 0);
    EXPECT_FALSE(api::Object::op_Implicit(a->get_transform()->get_parent().Get()));
    scope.Frame(0.02);
    // The references are still held, so this asks whether the engine object behind them is alive,
    // not whether the pointer is null.
    EXPECT_FALSE(api::Object::op_Implicit(a.Get()));
    EXPECT_FALSE(api::Object::op_Implicit(b.Get()));

    // This variant takes the object rather than its transform, and it too must leave a child count
    // of zero before the frame has run.
    GameUtility::DestroyChildren(root.Get());
    EXPECT_EQ(root->get_transform()->get_childCount(), 0);
    scope.Frame(0.02);
    EXPECT_FALSE(api::Object::op_Implicit(parent.Get()));
    EXPECT_FALSE(api::Object::op_Implicit(leaf.Get())) << "a destroyed object takes its children";
    // The container itself must survive; only what is below it goes.
    EXPECT_TRUE(api::Object::op_Implicit(root.Get()));
}

// Success always gives 80 bytes and failure gives an empty string, so emptiness is the sign of
// failure and the length says nothing about how much the page sent.
TEST(GameUtility, ReadsThePageHeadOnlyForStatus200To298)
{
    testing_http::HttpFixture server;
    const std::string page(100, 'x');
    server.Handle("/long", [&](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.body = "ok marker " + page;
        return response;
    });
    server.Handle("/short", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.body = "tiny";
        return response;
    });
    server.Handle("/s298", [](const testing_http::HttpRequest&) {
        testing_http::HttpResponse response;
        response.status = 298;
        response.body = "near";
        return response;
    });
    // The body has 10 characters of marker text and 100 of filler, 110 in all, so the head has to
    // be cut at 80.
    const std::string head = GameUtility::ReadUrlHead(server.Url("/long"));
    ASSERT_EQ(head.size(), 80u);
    EXPECT_EQ(head, ("ok marker " + page).substr(0, 80));
    const std::string tiny = GameUtility::ReadUrlHead(server.Url("/short"));
    // A body shorter than 80 bytes is filled up with zero bytes: 4 of text and 76 of filling. A
    // caller must search the head for its marker, because comparing the whole string with "tiny"
    // would fail.
    EXPECT_EQ(tiny, "tiny" + std::string(76, '\0'));
    EXPECT_EQ(GameUtility::ReadUrlHead(server.Url("/s298")).substr(0, 4), "near");
    struct Case
    {
        std::string url;
    };
    // 199 and 299 lie just outside the accepted range; 299 is refused although it is a 2xx status.
    // The last three never get a reply to judge: an unsupported scheme, text that is no address,
    // and a port where no server is expected.
    const Case failures[] = { { server.Url("/status/299") }, { server.Url("/status/199") }, { server.Url("/status/404") },
                              { "ftp://127.0.0.1/x" }, { "not an address" }, { "http://127.0.0.1:1/" } };
    for (const Case& c : failures)
    {
        SCOPED_TRACE(c.url);
        // All causes end in the same empty text without an error being raised, so the caller
        // learns that the read failed but not why.
        EXPECT_EQ(GameUtility::ReadUrlHead(c.url), "");
    }
}

TEST(GameUtility, CountsWholeNumbersAndEndsOnTheExactAmount)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> object = scope.MakeObject("Amount");
    ScriptRef<api::UI::Text> text = object->AddComponent<api::UI::Text>();
    struct Case
    {
        double from, to;
    };
    // The rows share one text, and each count ends before the next begins. The second amount is
    // beyond what a float holds exactly: 123456789 would become 123456792. The third counts
    // downwards.
    const Case cases[] = { { 0.0, 10.0 }, { 0.0, 123456789.0 }, { 5000.0, 1000.0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.to);
        ASSERT_TRUE(GameUtility::TweenNumber(text.Get(), c.from, c.to));
        // Forty frames of 0.02 are 0.8 seconds, enough for the count to finish before its end is
        // checked.
        for (int i = 0; i < 40; ++i)
        {
            scope.Frame(0.02);
            const std::string shown = ScriptStringToUtf8(text->get_text().Get());
            // The small range is the one where fractions would show, since steps between 0 and 10
            // are often less than 1.
            if (c.to == 10.0)
            {
                EXPECT_EQ(shown.find('.'), std::string::npos) << shown;
            }
        }
        // The last write must use the target amount itself, not the final interpolated value, or
        // the large amount could end a few units off.
        EXPECT_EQ(ScriptStringToUtf8(text->get_text().Get()), GameUtility::FormatNumber(c.to));
    }
}

TEST(GameUtility, ACountPassesOverAHiddenTextAndResumesWhenItShowsAgain)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> object = scope.MakeObject("Amount");
    ScriptRef<api::UI::Text> text = object->AddComponent<api::UI::Text>();
    text->set_text(ScriptStringNew("before").Get());
    // Starting a count writes nothing yet. The text still reads "before" after the hidden frames,
    // so the first write comes with a frame in which the text is visible.
    GameUtility::TweenNumber(text.Get(), 0.0, 100.0);
    object->SetActive(false);
    for (int i = 0; i < 10; ++i)
        scope.Frame(0.02);
    EXPECT_EQ(ScriptStringToUtf8(text->get_text().Get()), "before");
    object->SetActive(true);
    // One frame is enough to resume: hiding the text suspends the writing but does not end the
    // count.
    scope.Frame(0.02);
    EXPECT_NE(ScriptStringToUtf8(text->get_text().Get()), "before");
    // The count must still reach its target. These checks do not say whether the time spent hidden
    // counts towards its length.
    for (int i = 0; i < 30; ++i)
        scope.Frame(0.02);
    EXPECT_EQ(ScriptStringToUtf8(text->get_text().Get()), "100");
}

// A count yields the text to a later write: a direct write while it runs stays, and a second
// count started over the first takes the text to its own end.
TEST(GameUtility, ACountYieldsTheTextToALaterWriteOrALaterCount)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> object = scope.MakeObject("Amount");
    ScriptRef<api::UI::Text> text = object->AddComponent<api::UI::Text>();
    text->set_text(ScriptStringNew("0").Get());
    GameUtility::TweenNumber(text.Get(), 0.0, 100.0);
    for (int i = 0; i < 5; ++i)
        scope.Frame(0.02);
    // After five frames the count has moved on, so writing "0" is a real change even though it
    // equals the starting text. The count must give way to it and not take it for its own
    // beginning.
    text->set_text(ScriptStringNew("0").Get());
    for (int i = 0; i < 40; ++i)
        scope.Frame(0.02);
    EXPECT_EQ(ScriptStringToUtf8(text->get_text().Get()), "0") << "the direct write stays";

    GameUtility::TweenNumber(text.Get(), 0.0, 100.0);
    for (int i = 0; i < 5; ++i)
        scope.Frame(0.02);
    // The new count starts from the number now on show, so the display does not jump. This works
    // because ParseNumber reads back the grouped text that FormatNumber writes.
    GameUtility::TweenNumber(text.Get(), GameUtility::ParseNumber(ScriptStringToUtf8(text->get_text().Get())), 500.0);
    for (int i = 0; i < 40; ++i)
        scope.Frame(0.02);
    EXPECT_EQ(ScriptStringToUtf8(text->get_text().Get()), "500") << "the later count ends the text";
}

TEST(GameUtility, MovesAnObjectBetweenTwoLocalPositionsInHalfASecond)
{
    gametest::GameScope scope;
    ScriptRef<api::GameObject> parent = scope.MakeObject("Parent");
    ScriptRef<api::GameObject> object = scope.MakeObject("Moved");
    // The parent stands away from the origin so that local and world positions differ; a tween
    // that wrote world positions would be 100 off in x.
    parent->get_transform()->set_position(api::Vector3(100.0f, 0.0f, 0.0f));
    object->get_transform()->SetParent(parent->get_transform().Get(), false);
    GameUtility::MoveLocalTween(object.Get(), 0.0f, 0.0f, 0.0f, 10.0f, 20.0f, 0.0f);
    // The start position is applied by the call itself, before any frame, so the object is not
    // drawn for a frame at its old place.
    EXPECT_EQ(object->get_transform()->get_localPosition(), api::Vector3(0.0f, 0.0f, 0.0f));
    for (int i = 0; i < 13; ++i) // 0.26 s: about half-way on the linear curve
        scope.Frame(0.02);
    const api::Vector3 middle = object->get_transform()->get_localPosition();
    // 0.26 of 0.5 seconds is 0.52 of the way, which gives 5.2 of 10 in x and 10.4 of 20 in y. One
    // frame moves x by 0.4 and y by 0.8, so the tolerances allow a difference of one frame.
    EXPECT_NEAR(middle.x, 5.2f, 0.5f);
    EXPECT_NEAR(middle.y, 10.4f, 1.0f);
    for (int i = 0; i < 20; ++i)
        scope.Frame(0.02);
    // The 33 frames make 0.66 seconds, past the end. The comparison is exact, so the move must
    // stop on the target without overshooting.
    EXPECT_EQ(object->get_transform()->get_localPosition(), api::Vector3(10.0f, 20.0f, 0.0f));
}
} // namespace gameutilitytests

// The module's two name tables: the first gives its two names the numbers 0 and 1, the second the
// same two and its third name 2; nothing else is in either.
TEST(GameUtility, TheTwoNameTablesGiveTheirNamesTheirNumbers)
{
    namespace lit = GameLiterals::GameUtility;
    const std::map<std::string, int32_t> a = { { lit::kChoiceName0, 0 }, { lit::kChoiceName1, 1 } };
    const std::map<std::string, int32_t> b = { { lit::kChoiceName0, 0 }, { lit::kChoiceName1, 1 }, { lit::kChoiceName2, 2 } };
    // Whole maps are compared, so an added name, a missing one or a changed number each fails.
    EXPECT_EQ(Game::GameUtility::ChoiceNamesA(), a);
    EXPECT_EQ(Game::GameUtility::ChoiceNamesB(), b);
    // Equal addresses mean that the table is handed out by reference and not built anew for each
    // call.
    EXPECT_EQ(&Game::GameUtility::ChoiceNamesA(), &Game::GameUtility::ChoiceNamesA()) << "set up once";
}
