// The runtime's number text: custom patterns (placeholders, groups, scaling, percent, literals,
// sections), standard formats through the same entry, composite items with a pattern, and the
// parsers by number styles.
#include "Platform/ScriptRuntime/ScriptNumbers.h"

#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace scriptnumberstests
{
TEST(ScriptNumbers, FormatsCustomPatterns)
{
    struct Case
    {
        double value;
        const char* pattern;
        const char* text;
    };
    const Case cases[] = {
        { 1234567.891, "#,##0", "1,234,568" },
        { 1234567.891, "#,##0.00", "1,234,567.89" },
        { 1234.5, "#,##0.##", "1,234.5" },
        { 0.5, "#.##", ".5" },          // no integer placeholder that must show
        { 0.0, "#", "" },
        { 42.0, "0000", "0042" },
        { 3.14159, "0.000", "3.142" },
        { 2.5, "0", "3" },               // half away from zero
        { -2.5, "0", "-3" },
        { -0.2, "0", "0" },               // rounds to zero: no sign
        { 1234567.0, "#,##0,", "1,235" }, // a comma before the end divides by 1000
        { 1234567.0, "0,,.0", "1.2" },
        { 0.256, "0%", "26%" },
        { 5.0, "'$'0' chips'", "$5 chips" },
        { 5.0, "\\#0", "#5" },
        { -5.0, "0;(0)", "(5)" },         // the negative section writes no sign of its own
        { 0.0, "0;(0);zero", "zero" },
        { 5.0, "0;(0);zero", "5" },
        { 99999.5, "#,##0", "100,000" },
        { -1234.5, "#,##0", "-1,235" }, // an exact half, either sign
        { 0.5, "#,##0", "1" },
        { 999.0, "#,##0", "999" },      // one to seven digits: the separators between groups only
        { 1000.0, "#,##0", "1,000" },
        { 123456.0, "#,##0", "123,456" },
        { 1234567.0, "#,##0", "1,234,567" },
        { -100000.0, "#,##0", "-100,000" },
        { 1e21, "#,##0", "1,000,000,000,000,000,000,000" },
        { std::numeric_limits<double>::quiet_NaN(), "#,##0", "NaN" },
        { -std::numeric_limits<double>::infinity(), "#,##0", "-Infinity" },
        // Standard formats keep their meaning.
        { 1234.5, "N1", "1,234.5" },
        { 0.1, nullptr, "0.1" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pattern ? c.pattern : "(none)");
        EXPECT_EQ(ScriptFormatDouble(c.value, c.pattern), c.text) << c.value;
    }
}

TEST(ScriptNumbers, ParsesByNumberStyles)
{
    struct Case
    {
        const char* text;
        uint32_t styles;
        bool ok;
        double value;
    };
    const uint32_t anyStyle = kScriptStyleFloat | kScriptStyleThousands | kScriptStyleParentheses | kScriptStyleTrailingSign | kScriptStyleCurrencySymbol;
    const Case cases[] = {
        { " 1,234.5 ", kScriptStyleFloat | kScriptStyleThousands, true, 1234.5 },
        { "1,234.5", kScriptStyleFloat, false, 0 }, // no group separators allowed
        { " 12", kScriptStyleFloat & ~uint32_t(kScriptStyleLeadingWhite), false, 0 },
        { "-1.5E+2", kScriptStyleFloat, true, -150.0 },
        { "1.5e2", kScriptStyleNumber, false, 0 }, // no exponent in Number
        { "(12)", anyStyle, true, -12.0 },
        { "(12", anyStyle, false, 0 },
        { "12-", anyStyle, true, -12.0 },
        { "12-", kScriptStyleFloat, false, 0 },
        { "\xC2\xA4" "5", anyStyle, true, 5.0 },
        { "-\xC2\xA4" "5", anyStyle, true, -5.0 },
        { ",5", kScriptStyleFloat | kScriptStyleThousands, false, 0 }, // a group separator needs a digit before it
        { "NaN", kScriptStyleFloat, true, std::numeric_limits<double>::quiet_NaN() },
        { "-Infinity", kScriptStyleFloat, true, -std::numeric_limits<double>::infinity() },
        { "1e999", kScriptStyleFloat, true, std::numeric_limits<double>::infinity() },
        { "1e-999", kScriptStyleFloat, true, 0.0 },
        { "", kScriptStyleFloat, false, 0 },
        { ".", kScriptStyleFloat, false, 0 },
        { "0x1A", kScriptStyleFloat, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        double value = 77.0;
        ASSERT_EQ(ScriptTryParseDouble(c.text, c.styles, value), c.ok);
        if (!c.ok)
            EXPECT_EQ(value, 77.0) << "untouched on failure";
        else if (std::isnan(c.value))
            EXPECT_TRUE(std::isnan(value));
        else
            EXPECT_EQ(value, c.value);
    }
}

TEST(ScriptNumbers, ParsesInt32DecimalAndHexadecimal)
{
    struct Case
    {
        const char* text;
        uint32_t styles;
        ScriptParseStatus status;
        int32_t value;
    };
    const Case cases[] = {
        { " ff ", kScriptStyleHexNumber, ScriptParseStatus::kOk, 255 },
        { "FFFFFFFF", kScriptStyleHexNumber, ScriptParseStatus::kOk, -1 },
        { "100000000", kScriptStyleHexNumber, ScriptParseStatus::kOverflow, 0 },
        { "1000000000g", kScriptStyleHexNumber, ScriptParseStatus::kFormat, 0 }, // not a number wins over too large
        { "-1", kScriptStyleHexNumber, ScriptParseStatus::kFormat, 0 },
        { "", kScriptStyleHexNumber, ScriptParseStatus::kFormat, 0 },
        { "-2147483648", kScriptStyleInteger, ScriptParseStatus::kOk, INT32_MIN },
        { "2147483648", kScriptStyleInteger, ScriptParseStatus::kOverflow, 0 },
        { "1.5", kScriptStyleInteger, ScriptParseStatus::kFormat, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        int32_t value = 0;
        ASSERT_EQ(ScriptParseInt32(c.text, c.styles, value), c.status);
        if (c.status == ScriptParseStatus::kOk)
        {
            EXPECT_EQ(value, c.value);
        }
    }
}
} // namespace scriptnumberstests
