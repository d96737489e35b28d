// The script runtime's number text: Double.ToString with standard and custom numeric patterns,
// and the class library's number parsers by number styles, in the invariant culture. Pure
// functions; any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

// Double.ToString(format) in the invariant culture. A format of one letter and an optional
// precision is a standard one (as in ScriptObjectToString); anything else is a custom pattern of
// digit placeholders ("0" always written, "#" only when significant), a decimal point ".", a group
// separator "," between integer placeholders (one or more just before the point or the end divide
// by 1000 each), "%" (times 100), quoted or backslash-escaped literal text, and up to three
// sections split by ";" (positive; negative, written without its sign; zero). The value is taken
// at 15 significant digits and rounded half away from zero at the pattern's last decimal
// placeholder; a result that rounds to zero carries no sign. NaN and the infinities give "NaN",
// "Infinity" and "-Infinity". A malformed standard format raises System.FormatException.
std::string ScriptFormatDouble(double value, const char* format);
// The number styles of the class library's parsers (bit flags, the same values).
enum ScriptNumberStyles : uint32_t
{
    kScriptStyleLeadingWhite = 0x1,
    kScriptStyleTrailingWhite = 0x2,
    kScriptStyleLeadingSign = 0x4,
    kScriptStyleTrailingSign = 0x8,
    kScriptStyleParentheses = 0x10,
    kScriptStyleDecimalPoint = 0x20,
    kScriptStyleThousands = 0x40,
    kScriptStyleExponent = 0x80,
    kScriptStyleCurrencySymbol = 0x100,
    kScriptStyleHexSpecifier = 0x200,
    kScriptStyleInteger = 0x7,
    kScriptStyleHexNumber = 0x203,
    kScriptStyleNumber = 0x6F,
    kScriptStyleFloat = 0xA7,
};
enum class ScriptParseStatus
{
    kOk,
    kFormat,   // the text is not a number of these styles
    kOverflow, // a number, outside the type's range
};
// Double.TryParse(text, styles, invariant culture): the allowed white space (tab to carriage
// return and space), a sign, parentheses, the currency sign "\u00A4", group separators "," in the
// integer part, a decimal point ".", an exponent; "NaN", "Infinity" and "-Infinity" as the whole
// text. Too large a number reads as an infinity. On failure the value is untouched.
bool ScriptTryParseDouble(std::string_view text, uint32_t styles, double& value);
// Int32.Parse(text, styles): with the hex specifier up to eight hexadecimal digits (two's
// complement, "FFFFFFFF" is -1) and only the white-space styles beside it; else decimal.
ScriptParseStatus ScriptParseInt32(std::string_view text, uint32_t styles, int32_t& value);
