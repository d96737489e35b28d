// Object.ToString and composite formatting (String.Format) with the standard numeric formats the
// script code uses (D, E, F, G, N, R, X) and custom patterns ("#,##0.##"), and number parsing by
// number styles, in the invariant culture.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Platform/ScriptRuntime/ScriptNumbers.h"

#include <algorithm>
#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>
#include <vector>

namespace scripttext_detail
{
// Marked noreturn, so the non-void functions below can end a switch default in it without
// returning a value.
[[noreturn]] void RaiseFormat(const char* message)
{
    ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().formatException, message, nullptr));
}

// The shortest text that reads back as the same value, with the exponent written as "E+07".
template<class T>
std::string Shortest(T value)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // Plain to_chars picks the shorter of fixed and scientific notation, so a finite double needs
    // far less than 64 characters.
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, r.ptr);
    const size_t e = text.find('e');
    // Without an "e" the text is already in its final fixed form. Otherwise it is taken apart and
    // rebuilt: 10000000 arrives as "1e+07" and leaves as "1E+07".
    if (e == std::string::npos)
        return text;
    std::string mantissa = text.substr(0, e);
    std::string exponent = text.substr(e + 1);
    char sign = '+';
    if (!exponent.empty() && (exponent[0] == '+' || exponent[0] == '-'))
    {
        sign = exponent[0];
        exponent.erase(0, 1);
    }
    while (exponent.size() < 2)
        exponent.insert(exponent.begin(), '0');
    return mantissa + "E" + sign + exponent;
}

// A standard numeric format: a letter and an optional precision; anything else is a custom pattern.
bool IsStandardFormat(const char* format)
{
    // Null and empty count as standard, and ParseFormat answers them with the default 'G'. Callers
    // that get false here therefore know the pattern is a real, non-empty string.
    if (format == nullptr || format[0] == 0)
        return true;
    const char c = format[0];
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z')))
        return false;
    // One character other than a digit after the letter makes the text a custom pattern: "F2" is
    // standard, "0.00" and "Fx" are not.
    for (const char* p = format + 1; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}

// A parsed standard format. The defaults are what a null or empty format means.
struct NumericFormat
{
    char kind = 'G';
    // -1 means that no precision was written. The formatters then choose their own default: 2 for
    // F and N, 6 for E, no padding for D and X.
    int precision = -1;
};

// Splits "F2" into kind 'F' and precision 2. The letter is not checked here; FormatFloating and
// FormatInteger raise for one they don't know.
NumericFormat ParseFormat(const char* format)
{
    NumericFormat f;
    if (format == nullptr || *format == 0)
        return f;
    f.kind = format[0];
    if (format[1] != 0)
    {
        int precision = 0;
        for (const char* p = format + 1; *p; ++p)
        {
            // The limit is tested before the next digit is added, so three significant digits
            // still pass and a fourth raises. This also keeps the int from overflowing on a long
            // run of digits.
            if (*p < '0' || *p > '9' || precision > 99)
                RaiseFormat("Format specifier was invalid.");
            precision = precision * 10 + (*p - '0');
        }
        f.precision = precision;
    }
    return f;
}

// Fixed notation, also the base for the N format. A small negative value that rounds to nothing
// loses its sign: -0.001 with precision 2 prints as "-0.00" and is returned as "0.00".
std::string Fixed(double value, int precision)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // The largest double has 309 digits before the point, so with a sign, a point and the default
    // two decimals it fits.
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), "%.*f", precision, value);
    std::string text = buffer;
    // No negative zero in fixed notation.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

// Puts a comma between groups of three integer digits. It expects the fixed notation that Fixed
// writes, with an optional leading minus and an optional fraction.
std::string Grouped(const std::string& fixedText)
{
    const size_t start = fixedText[0] == '-' ? 1 : 0;
    size_t end = fixedText.find('.');
    if (end == std::string::npos)
        end = fixedText.size();
    std::string out = fixedText;
    // Works from the point to the left, so an insertion never shifts a position still to be used.
    // "-1234567.89" becomes "-1234,567.89", then "-1,234,567.89"; the start offset prevents a
    // comma right after the minus.
    for (size_t at = end; at > start + 3; at -= 3)
        out.insert(at - 3, ",");
    return out;
}

// Formats a float or double whose value has been widened to double. FormatInteger also comes here
// for F, N and E. The integer-only kinds D and X end in the format exception.
std::string FormatFloating(double value, bool isSingle, const NumericFormat& f)
{
    switch (f.kind)
    {
    case 'G': case 'g': case 'R': case 'r':
        // A float is narrowed back before the shortest text is sought. Otherwise 0.1f would show
        // the digits of its widened value, 0.10000000149011612, instead of "0.1". A precision has
        // no effect on G and R.
        return isSingle ? Shortest(float(value)) : Shortest(value);
    case 'F': case 'f':
        return Fixed(value, f.precision < 0 ? 2 : f.precision);
    case 'N': case 'n':
        return Grouped(Fixed(value, f.precision < 0 ? 2 : f.precision));
    case 'E': case 'e':
    {
        char buffer[64];
        std::snprintf(buffer, sizeof(buffer), f.kind == 'E' ? "%.*E" : "%.*e", f.precision < 0 ? 6 : f.precision, value);
        // Three exponent digits, as the standard format writes them.
        std::string text = buffer;
        const size_t e = text.find_first_of("Ee");
        // Four characters from the "E" on means a sign and two digits, as in "1.500000E+03". The
        // zero goes in after the sign and gives "E+003"; an exponent that already has three digits
        // is left alone.
        if (e != std::string::npos && text.size() - e == 4)
            text.insert(e + 2, "0");
        return text;
    }
    default:
        RaiseFormat("Format specifier was invalid.");
    }
}

// Takes all integer widths in one int64_t. For unsigned types the caller passes the same bits and
// sets isUnsigned, which decides how they are read back.
std::string FormatInteger(int64_t value, bool isUnsigned, const NumericFormat& f)
{
    // The negation is done in unsigned arithmetic because the smallest int64_t has no positive
    // counterpart. Its magnitude comes out as 9223372036854775808 without signed overflow.
    const uint64_t magnitude = isUnsigned ? uint64_t(value) : (value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value));
    const bool negative = !isUnsigned && value < 0;
    switch (f.kind)
    {
    case 'G': case 'g': case 'R': case 'r': case 'D': case 'd':
    {
        std::string digits = std::to_string(magnitude);
        // Precision is a minimum count of digits, and the minus is added afterwards and not
        // counted: -5 in D3 gives "-005". G and R ignore it.
        if ((f.kind == 'D' || f.kind == 'd') && f.precision > int(digits.size()))
            digits.insert(0, size_t(f.precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    }
    case 'X': case 'x':
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), f.kind == 'X' ? "%" PRIX64 : "%" PRIx64, uint64_t(value));
        std::string digits = buffer;
        // Here too the precision is only a minimum width: 255 in X4 gives "00FF", and a longer
        // number is never cut.
        if (f.precision > int(digits.size()))
            digits.insert(0, size_t(f.precision) - digits.size(), '0');
        return digits;
    }
    case 'F': case 'f': case 'N': case 'n': case 'E': case 'e':
        // These kinds share the floating code. The unsigned case must convert through uint64_t, or
        // a value with the top bit set would turn negative.
        return FormatFloating(isUnsigned ? double(uint64_t(value)) : double(value), false, f);
    default:
        RaiseFormat("Format specifier was invalid.");
    }
}

// The text of a boxed primitive, or false when the object is none.
bool FormatPrimitive(ScriptObject* object, const char* format, std::string& out)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptClass* k = object->m_Class;
    // The raw bytes of the boxed value. They are read only in a branch whose class has matched,
    // with the type that belongs to that class.
    const void* v = ScriptObjectUnbox(object);
    // A custom pattern applies to the floating types; the integer types keep the standard ones.
    const bool custom = !IsStandardFormat(format) && (k == c.single || k == c.doubleClass);
    // ParseFormat would raise on a custom pattern, so it is bypassed for one. The default f is
    // then unused, because the floating branches hand the pattern itself to ScriptFormatDouble.
    const NumericFormat f = custom ? NumericFormat() : ParseFormat(format);
    // The argument serves only to name the type to read, as in read(int16_t()). Copying with
    // memcpy makes no demand on the alignment of the boxed bytes.
    auto read = [v](auto sample) {
        decltype(sample) value;
        std::memcpy(&value, v, sizeof(value));
        return value;
    };
    if (k == c.boolean)
        out = read(uint8_t()) != 0 ? "True" : "False";
    else if (k == c.charClass)
    {
        // A char is one UTF-16 unit, so it goes through a one-unit script string to reach UTF-8 by
        // the same conversion as other text.
        const char16_t ch = read(char16_t());
        ScriptRef<ScriptString> s = ScriptStringNewUtf16(&ch, 1);
        out = ScriptStringToUtf8(s.Get());
    }
    else if (k == c.sbyte)
        out = FormatInteger(read(int8_t()), false, f);
    else if (k == c.byte)
        out = FormatInteger(read(uint8_t()), true, f);
    else if (k == c.int16)
        out = FormatInteger(read(int16_t()), false, f);
    else if (k == c.uint16)
        out = FormatInteger(read(uint16_t()), true, f);
    else if (k == c.int32)
        out = FormatInteger(read(int32_t()), false, f);
    else if (k == c.uint32)
        out = FormatInteger(read(uint32_t()), true, f);
    else if (k == c.int64 || k == c.intPtr)
        out = FormatInteger(read(int64_t()), false, f);
    else if (k == c.uint64 || k == c.uintPtr)
        out = FormatInteger(int64_t(read(uint64_t())), true, f);
    else if (k == c.single)
        out = custom ? ScriptFormatDouble(read(float()), format) : FormatFloating(read(float()), true, f);
    else if (k == c.doubleClass)
        out = custom ? ScriptFormatDouble(read(double()), format) : FormatFloating(read(double()), false, f);
    else
        return false;
    return true;
}
} // namespace scripttext_detail

// Tries the cheapest and most specific answer first: null stays null, a string is returned as
// itself, primitives are formatted natively, then a script ToString is looked for, and last come
// the enumeration value and the class name. The format matters only to the primitives; a script
// ToString does not receive it.
ScriptRef<ScriptString> ScriptObjectToString(ScriptObject* object, const char* format)
{
    using namespace scripttext_detail;
    if (object == nullptr)
        return nullptr;
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    if (object->m_Class == c.string)
        return ScriptRef<ScriptString>(static_cast<ScriptString*>(object));
    std::string text;
    if (FormatPrimitive(object, format, text))
        return ScriptStringNew(text.c_str());
    // Walks from the object's own class towards the base, so the most derived ToString wins. The
    // walk stops before object and valueType, which leaves classes without a ToString of their own
    // to the fallbacks below.
    for (ScriptClass* k = object->m_Class; k != nullptr && k != c.object && k != c.valueType; k = k->parent)
        for (ScriptMethod* m : k->methods)
            if (m->name == "ToString" && m->params.empty() && (m->flags & kScriptMethodStatic) == 0 && m->invoker)
            {
                // An instance method of a value type works on the bare value and not on its box,
                // so the target differs between the two kinds of class.
                void* target = object->m_Class->isValueType ? ScriptObjectUnbox(object) : object;
                ScriptRef<ScriptException> exception;
                ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(m, target, nullptr, &exception);
                // An exception thrown by the script method is raised again here, so it reaches the
                // caller of this function as if it had been thrown directly.
                if (exception)
                    ScriptRaise(std::move(exception));
                // The lookup goes by name and empty parameter list, so this cast relies on
                // ToString returning a string. A null result is passed on as null, and
                // ScriptStringFormat treats it as empty text.
                return ScriptRef<ScriptString>(static_cast<ScriptString*>(result.Get()));
            }
    if (object->m_Class->isEnum)
    {
        // An enumeration without names of its own prints its value.
        int32_t value;
        std::memcpy(&value, ScriptObjectUnbox(object), sizeof(value));
        return ScriptStringNew(std::to_string(value).c_str());
    }
    // The last resort for objects that are neither primitives nor enumerations and found no
    // ToString on the way up.
    return ScriptStringNew(ScriptClassGetFullName(object->m_Class).c_str());
}

// Expands items of the form {index,alignment:format}. The scan runs over UTF-8 bytes; the syntax
// characters are all ASCII and cannot occur inside a multi-byte character, so other text is copied
// byte by byte. For 3.14159, "{0,-8:F2}" yields "3.14" followed by four spaces.
ScriptRef<ScriptString> ScriptStringFormat(const ScriptString* format, ScriptObject* const* args, size_t count)
{
    using namespace scripttext_detail;
    if (format == nullptr)
        ScriptRaise(ScriptArgumentNullException("format"));
    const std::string text = ScriptStringToUtf8(format);
    std::string out;
    // A guess of 16 bytes per argument to avoid most regrowth; longer results still grow as
    // needed.
    out.reserve(text.size() + 16 * count);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char ch = text[i];
        if (ch == '}')
        {
            // A doubled brace stands for one literal brace. A single "}" outside an item has
            // nothing to close and raises.
            if (i + 1 < text.size() && text[i + 1] == '}')
            {
                out += '}';
                ++i;
                continue;
            }
            RaiseFormat("Input string was not in a correct format.");
        }
        if (ch != '{')
        {
            out += ch;
            continue;
        }
        // Must be tested before the item is read, or "{{" would be taken for the start of an item.
        if (i + 1 < text.size() && text[i + 1] == '{')
        {
            out += '{';
            ++i;
            continue;
        }
        // The item ends at the first "}", so an item's format cannot itself contain that
        // character.
        const size_t close = text.find('}', i);
        if (close == std::string::npos)
            RaiseFormat("Input string was not in a correct format.");
        const std::string item = text.substr(i + 1, close - i - 1);
        size_t at = 0;
        size_t index = 0;
        bool anyDigit = false;
        while (at < item.size() && item[at] >= '0' && item[at] <= '9')
        {
            index = index * 10 + size_t(item[at++] - '0');
            anyDigit = true;
            // Checked after each digit, so the index is refused long before it could overflow,
            // however many digits follow.
            if (index > 1000000)
                RaiseFormat("Input string was not in a correct format.");
        }
        // The index is mandatory: "{}" and "{:F2}" both raise.
        if (!anyDigit)
            RaiseFormat("Input string was not in a correct format.");
        while (at < item.size() && item[at] == ' ')
            ++at;
        int alignment = 0;
        if (at < item.size() && item[at] == ',')
        {
            ++at;
            while (at < item.size() && item[at] == ' ')
                ++at;
            // A minus asks for left alignment, with the spaces after the text; a positive width
            // puts them in front.
            bool negative = at < item.size() && item[at] == '-';
            if (negative)
                ++at;
            bool digits = false;
            while (at < item.size() && item[at] >= '0' && item[at] <= '9')
            {
                alignment = alignment * 10 + (item[at++] - '0');
                digits = true;
                // Bounds the padding an item can ask for as well as the arithmetic, and makes the
                // later negation harmless.
                if (alignment > 100000)
                    RaiseFormat("Input string was not in a correct format.");
            }
            if (!digits)
                RaiseFormat("Input string was not in a correct format.");
            if (negative)
                alignment = -alignment;
        }
        while (at < item.size() && item[at] == ' ')
            ++at;
        std::string itemFormat;
        if (at < item.size())
        {
            if (item[at] != ':')
                RaiseFormat("Input string was not in a correct format.");
            // Everything after the colon is the format, spaces included. "{0:}" leaves it empty
            // and counts as no format.
            itemFormat = item.substr(at + 1);
        }
        // Tested only once the whole item has been read, so a malformed item is reported as such
        // even when its index is out of range too.
        if (index >= count)
            RaiseFormat("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        ScriptRef<ScriptString> value = ScriptObjectToString(args[index], itemFormat.empty() ? nullptr : itemFormat.c_str());
        // A null argument, or a ToString that returned null, becomes empty text and is still
        // padded to the width.
        std::string piece = value ? ScriptStringToUtf8(value.Get()) : std::string();
        const size_t width = size_t(alignment < 0 ? -alignment : alignment);
        if (piece.size() < width)
        {
            if (alignment > 0)
                piece.insert(0, width - piece.size(), ' ');
            else
                piece.append(width - piece.size(), ' ');
        }
        out += piece;
        // Continues at the closing brace; the loop's own increment steps over it.
        i = close;
    }
    return ScriptStringNew(out.c_str());
}

// ---- Custom numeric patterns and number parsing ----------------------------------------------------
namespace scriptnumbers_detail
{
// The sections of a custom pattern, split at ";" outside quotes and escapes.
std::vector<std::string> Sections(const std::string& pattern)
{
    // There is at least one section, even for an empty pattern, and FormatCustom relies on that
    // when it takes the first without a check.
    std::vector<std::string> sections(1);
    char quote = 0;
    for (size_t i = 0; i < pattern.size(); ++i)
    {
        const char c = pattern[i];
        // The backslash and the character after it are copied as a pair, so an escaped quote
        // doesn't open a quotation and an escaped ";" doesn't split. Quotes and backslashes stay
        // in the section, because ReadShape interprets them later.
        if (quote == 0 && c == '\\' && i + 1 < pattern.size())
        {
            sections.back() += c;
            sections.back() += pattern[++i];
            continue;
        }
        if (quote == 0 && (c == '\'' || c == '"'))
            quote = c;
        else if (quote != 0 && c == quote)
            quote = 0;
        if (quote == 0 && c == ';')
        {
            sections.emplace_back();
            continue;
        }
        sections.back() += c;
    }
    return sections;
}

// What one section asks for, independent of the value. "#,##0.##" reads as four integer
// placeholders, at least one integer digit, zero to two decimals and grouping.
struct PatternShape
{
    int integerPlaceholders = 0;
    int minIntegerDigits = 0; // placeholders from the first "0" to the point
    int maxDecimals = 0;
    // Decimals up to and including the last "0": "0.0#0" demands three, "0.0##" only one.
    int minDecimals = 0;
    bool grouping = false;
    // How many times the value is divided by 1000, one for each comma right before the point or at
    // the end of the integer placeholders.
    int scaleThousands = 0;
    // Number of "%" signs outside quotes and escapes; each multiplies the value by 100.
    int percent = 0;
    std::string prefix, suffix; // literal text before the first and after the first placeholder
};

// Reads a section from left to right in one pass. A comma's meaning depends on what follows it, so
// commas are only counted at first and settled at the next placeholder, at the point or at the
// end.
PatternShape ReadShape(const std::string& section)
{
    PatternShape shape;
    bool seenPlaceholder = false, inDecimals = false, firstZeroSeen = false;
    int pendingCommas = 0; // commas right after integer placeholders, not yet known to group
    char quote = 0;
    for (size_t i = 0; i < section.size(); ++i)
    {
        const char c = section[i];
        std::string& literal = seenPlaceholder ? shape.suffix : shape.prefix;
        if (quote != 0)
        {
            if (c == quote)
                quote = 0;
            else
                literal += c;
            continue;
        }
        if (c == '\'' || c == '"')
        {
            quote = c;
            continue;
        }
        if (c == '\\')
        {
            if (i + 1 < section.size())
                literal += section[++i];
            continue;
        }
        if (c == '0' || c == '#')
        {
            if (inDecimals)
            {
                ++shape.maxDecimals;
                if (c == '0')
                    shape.minDecimals = shape.maxDecimals;
            }
            else
            {
                // A placeholder after the comma proves that it groups. In "#,##0" the second "#"
                // settles it; in "0,," none follows and both commas scale.
                if (pendingCommas > 0 && shape.integerPlaceholders > 0)
                    shape.grouping = true;
                pendingCommas = 0;
                ++shape.integerPlaceholders;
                if (c == '0')
                    firstZeroSeen = true;
                // Once a "0" has been seen, later "#" placeholders count as well: "#0#" demands
                // two digits.
                if (firstZeroSeen)
                    ++shape.minIntegerDigits;
            }
            seenPlaceholder = true;
            continue;
        }
        if (c == ',' && !inDecimals && seenPlaceholder)
        {
            ++pendingCommas;
            continue;
        }
        if (c == '.' && !inDecimals)
        {
            // Commas directly before the point scale the value: "0,,.0" shows 1234567 as "1.2".
            shape.scaleThousands += pendingCommas;
            pendingCommas = 0;
            inDecimals = true;
            // The point counts as a placeholder for the literals, so text after it goes to the
            // suffix even in a pattern that starts with ".".
            seenPlaceholder = true;
            continue;
        }
        // The sign both scales and is printed, so there is no continue here: 0.256 in "0%" gives
        // "26%".
        if (c == '%')
            ++shape.percent;
        literal += c;
    }
    if (!inDecimals)
        shape.scaleThousands += pendingCommas;
    return shape;
}

// |value| at 15 significant digits, rounded half away from zero to `decimals` places: the integer
// digits (no leading zeros, "" for zero) and exactly `decimals` fraction digits.
void RoundedDigits(double magnitude, int decimals, std::string& integer, std::string& fraction)
{
    integer.clear();
    // Set up front, so the early returns below already leave a complete zero result.
    fraction.assign(size_t(decimals), '0');
    if (magnitude == 0.0)
        return;
    // Whole amounts below 10^9: at 15 significant digits at least six decimals are kept, so
    // only a fraction within 10^-6 of one half can round differently from the binary value;
    // every other one takes the short way, without the digit string.
    if (decimals == 0 && magnitude < 1e9)
    {
        const double whole = std::floor(magnitude);
        const double fractionPart = magnitude - whole;
        // An exact half rounds away from zero, as the digit string would.
        if (std::fabs(fractionPart - 0.5) > 1e-6 || fractionPart == 0.5)
        {
            const uint64_t rounded = uint64_t(whole) + (fractionPart >= 0.5 ? 1 : 0);
            // A zero leaves the integer text empty, as promised; the caller decides whether the
            // pattern wants a "0" there.
            if (rounded != 0)
            {
                char text[24];
                const std::to_chars_result r = std::to_chars(text, text + sizeof(text), rounded);
                integer.assign(text, r.ptr);
            }
            return;
        }
    }
    char buffer[48];
    // Fourteen digits after the point make 15 significant ones, which hides binary noise: 1.005 is
    // stored slightly below its name, yet arrives as 1.00500000000000 and rounds to 1.01 at two
    // decimals. One byte of the buffer is held back for the terminator that the loop and atoi
    // need.
    const std::to_chars_result written = std::to_chars(buffer, buffer + sizeof(buffer) - 1, magnitude, std::chars_format::scientific, 14);
    *written.ptr = 0;
    // Reused between calls: formatting amounts allocates nothing but its result.
    thread_local std::string digits;
    digits.clear();
    const char* p = buffer;
    for (; *p && *p != 'e'; ++p)
        if (*p >= '0' && *p <= '9')
            digits += *p;
    const int exponent = std::atoi(p + 1);
    // digits[0] has weight 10^exponent; keep the digits down to 10^-decimals.
    const int keep = exponent + 1 + decimals;
    // The first digit lies more than one place beyond the last kept one, so nothing can round up:
    // 0.0004 at two decimals has exponent -4 and keep -1. With keep 0 the first digit still
    // decides, and 0.006 becomes 0.01.
    if (keep < 0)
        return;
    bool roundUp = keep < int(digits.size()) && digits[size_t(keep)] >= '5';
    if (keep < int(digits.size()))
        digits.resize(size_t(keep));
    else
        digits.append(size_t(keep) - digits.size(), '0');
    int point = exponent + 1; // digits before the point
    if (roundUp)
    {
        // Carries through trailing nines. For 9.996 at two decimals the kept "999" turns to "000",
        // a "1" goes in front and the point moves right, which gives "10" and "00".
        int at = int(digits.size()) - 1;
        while (at >= 0 && digits[size_t(at)] == '9')
            digits[size_t(at--)] = '0';
        if (at >= 0)
            ++digits[size_t(at)];
        else
        {
            digits.insert(digits.begin(), '1');
            ++point;
        }
    }
    // The value starts some places after the point, so the zeros in between are written out: 0.006
    // rounded up holds "1" with point -1 and becomes the fraction "01".
    if (point < 0)
    {
        digits.insert(0, size_t(-point), '0');
        point = 0;
    }
    integer.assign(digits, 0, size_t(point));
    fraction.assign(digits, size_t(point), std::string::npos);
    // With no digit other than zeros the search returns npos, and the min turns that into erasing
    // the whole text.
    integer.erase(0, std::min(integer.find_first_not_of('0'), integer.size()));
}

// Picks the section by sign, scales the magnitude, rounds it, and only then decides about zero,
// sign, padding and separators. Whole amounts take a short path that must stay in step with the
// general one after it.
std::string FormatCustom(double value, std::string_view pattern)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    // The screens format with one or two patterns over and over: the last pattern's reading is
    // kept (per thread, as the formatter may run on any).
    struct ReadPattern
    {
        std::string pattern;
        std::vector<std::string> sections;
        std::vector<PatternShape> shapes;
    };
    thread_local ReadPattern last;
    // The test for empty shapes marks the first call on a thread. Without it an empty pattern
    // would match the equally empty initial text, and there would be no shape to use.
    if (last.shapes.empty() || last.pattern != pattern)
    {
        last.pattern.assign(pattern);
        last.sections = Sections(last.pattern);
        last.shapes.clear();
        for (const std::string& section : last.sections)
            last.shapes.push_back(ReadShape(section));
    }
    const std::vector<std::string>& sections = last.sections;
    size_t sectionIndex = 0;
    bool writeSign = value < 0;
    // A second section draws negative values in its own way, so no minus is added: -5 in "0;(0)"
    // gives "(5)". An empty second section falls back to the first, with the minus.
    if (value < 0 && sections.size() >= 2 && !sections[1].empty())
    {
        sectionIndex = 1;
        writeSign = false;
    }
    const PatternShape* shape = &last.shapes[sectionIndex];
    // Scaling comes before rounding and before the test for zero, so both judge the number that
    // will be shown.
    double magnitude = std::fabs(value);
    for (int i = 0; i < shape->percent; ++i)
        magnitude *= 100.0;
    for (int i = 0; i < shape->scaleThousands; ++i)
        magnitude /= 1000.0;
    // A whole amount below 10^9 that is no near-half (the screens' usual case) goes out from its
    // digits in one pass; RoundedDigits gives the same digits the long way.
    if (shape->maxDecimals == 0 && magnitude < 1e9)
        if (const double whole = std::floor(magnitude), part = magnitude - whole; std::fabs(part - 0.5) > 1e-6 || part == 0.5)
        {
            const uint64_t rounded = uint64_t(whole) + (part >= 0.5 ? 1 : 0);
            // A result that rounds to zero while a third section exists is left to the general
            // path, which switches sections.
            if (rounded != 0 || sections.size() < 3 || sections[2].empty())
            {
                char digits[24];
                size_t count = 0;
                // For zero no digit is written at all, so "#" shows nothing and "0" gets its digit
                // from the padding below.
                if (rounded != 0)
                    count = size_t(std::to_chars(digits, digits + sizeof(digits), rounded).ptr - digits);
                const size_t width = std::max(count, size_t(std::max(shape->minIntegerDigits, 0)));
                const size_t groups = shape->grouping && width > 0 ? (width - 1) / 3 : 0;
                // The sign depends on the rounded value: -0.3 in "0" prints as "0", not "-0".
                const bool sign = writeSign && rounded != 0;
                std::string out(size_t(sign) + shape->prefix.size() + width + groups + shape->suffix.size(), '\0');
                char* at = out.data();
                if (sign)
                    *at++ = '-';
                at = std::copy(shape->prefix.begin(), shape->prefix.end(), at);
                for (size_t i = 0; i < width; ++i)
                {
                    // A comma goes in wherever a multiple of three digits is still to come.
                    // Padding zeros count as digits, so 12 in "0,000" gives "0,012".
                    if (groups > 0 && i > 0 && (width - i) % 3 == 0)
                        *at++ = ',';
                    *at++ = i < width - count ? '0' : digits[i - (width - count)];
                }
                std::copy(shape->suffix.begin(), shape->suffix.end(), at);
                return out;
            }
        }
    thread_local std::string integer, fraction;
    RoundedDigits(magnitude, shape->maxDecimals, integer, fraction);
    // Judged after rounding, so 0.001 in a pattern with two decimals already selects the third
    // section.
    const bool zero = integer.empty() && fraction.find_first_not_of('0') == std::string::npos;
    if (zero && sections.size() >= 3 && !sections[2].empty())
    {
        shape = &last.shapes[2];
        // Run again because the zero section may have another number of decimals, and the fraction
        // must have its length.
        RoundedDigits(0.0, shape->maxDecimals, integer, fraction);
    }
    if (int(integer.size()) < shape->minIntegerDigits)
        integer.insert(0, size_t(shape->minIntegerDigits) - integer.size(), '0');
    // Optional decimals go only while they are trailing zeros: 1.5 in "0.00##" starts as "5000"
    // and stops at "50".
    while (int(fraction.size()) > shape->minDecimals && !fraction.empty() && fraction.back() == '0')
        fraction.pop_back();
    // The digits go out in one pass, the group separators between them (no insertions).
    const size_t groups = shape->grouping && !integer.empty() ? (integer.size() - 1) / 3 : 0;
    std::string out;
    out.reserve(shape->prefix.size() + integer.size() + groups + fraction.size() + shape->suffix.size() + 2);
    if (writeSign && !zero)
        out += '-';
    out += shape->prefix;
    if (groups == 0)
        out += integer;
    else
    {
        // The first group takes the one to three digits left over: 1234567 has two separators and
        // a lead of one, giving "1,234,567".
        size_t lead = integer.size() - groups * 3;
        out.append(integer, 0, lead);
        for (; lead < integer.size(); lead += 3)
        {
            out += ',';
            out.append(integer, lead, 3);
        }
    }
    if (!fraction.empty())
    {
        out += '.';
        out += fraction;
    }
    out += shape->suffix;
    return out;
}

// A fixed ASCII set, the space and the codes from tab to carriage return, so the result doesn't
// depend on the C locale.
bool IsWhite(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The invariant currency sign, U+00A4, in UTF-8.
constexpr std::string_view kCurrencySign = "\xC2\xA4";

// A read position for the number parser. It must not pass the end of the text, since
// string_view::substr throws beyond it.
struct Cursor
{
    std::string_view text;
    size_t at = 0;
    bool Done() const { return at >= text.size(); }
    // Gives 0 at the end, which matches no character the parser looks for, so callers can compare
    // without testing Done first.
    char Peek() const { return at < text.size() ? text[at] : 0; }
    // Moves forward only on a full match, so a failed attempt leaves the position for the next
    // alternative.
    bool Take(std::string_view piece)
    {
        if (text.substr(at, piece.size()) != piece)
            return false;
        at += piece.size();
        return true;
    }
};

// Trims the allowed white space; false when the text holds white space that is not allowed.
std::string_view TrimWhite(std::string_view text, uint32_t styles)
{
    // White space the styles don't allow is simply left in place. The parsers accept none inside a
    // number, so they fail on it later.
    if (styles & kScriptStyleLeadingWhite)
        while (!text.empty() && IsWhite(text.front()))
            text.remove_prefix(1);
    if (styles & kScriptStyleTrailingWhite)
        while (!text.empty() && IsWhite(text.back()))
            text.remove_suffix(1);
    return text;
}
} // namespace scriptnumbers_detail

std::string ScriptFormatDouble(double value, const char* format)
{
    using namespace scripttext_detail;
    // Null is handled on this side, so the pattern passed to FormatCustom is never null.
    if (IsStandardFormat(format))
        return FormatFloating(value, false, ParseFormat(format));
    return scriptnumbers_detail::FormatCustom(value, format);
}

// Checks the text against the styles while copying it into a plain form that from_chars
// understands. The order accepted is parenthesis, currency, sign, currency, digits, point,
// exponent, currency, trailing sign, currency, closing parenthesis. The output is written only on
// success, which ScriptParseInt32 relies on.
bool ScriptTryParseDouble(std::string_view text, uint32_t styles, double& value)
{
    using namespace scriptnumbers_detail;
    text = TrimWhite(text, styles);
    // The named values are matched exactly, case included, after trimming.
    if (text == "NaN")
    {
        value = std::numeric_limits<double>::quiet_NaN();
        return true;
    }
    if (text == "Infinity" || ((styles & kScriptStyleLeadingSign) && text == "+Infinity"))
    {
        value = std::numeric_limits<double>::infinity();
        return true;
    }
    if ((styles & kScriptStyleLeadingSign) && text == "-Infinity")
    {
        value = -std::numeric_limits<double>::infinity();
        return true;
    }
    Cursor c{ text };
    bool negative = false, signSeen = false, parentheses = false, currency = false;
    // Tried at four places, since the sign and the symbol may come in either order at both ends;
    // the flag lets it succeed only once per number.
    auto takeCurrency = [&] {
        if (!currency && (styles & kScriptStyleCurrencySymbol) && c.Take(kCurrencySign))
            currency = true;
    };
    // Parentheses mean a negative number and count as its sign, so "(-5)" and "(5-)" are refused.
    if ((styles & kScriptStyleParentheses) && c.Take("("))
        parentheses = negative = signSeen = true;
    takeCurrency();
    if (!signSeen && (styles & kScriptStyleLeadingSign) && (c.Peek() == '+' || c.Peek() == '-'))
    {
        negative = c.Peek() == '-';
        signSeen = true;
        ++c.at;
    }
    takeCurrency();
    std::string canonical;
    canonical.reserve(text.size() + 4);
    bool anyDigit = false;
    // Collects the integer digits. Commas are dropped once a digit has been seen, without regard
    // to group size, so "1,234" and "12,34" both read as 1234.
    for (; !c.Done(); ++c.at)
    {
        const char ch = c.Peek();
        if (ch >= '0' && ch <= '9')
        {
            canonical += ch;
            anyDigit = true;
        }
        else if (!(ch == ',' && anyDigit && (styles & kScriptStyleThousands)))
            break;
    }
    if ((styles & kScriptStyleDecimalPoint) && c.Peek() == '.')
    {
        canonical += '.';
        for (++c.at; !c.Done() && c.Peek() >= '0' && c.Peek() <= '9'; ++c.at)
        {
            canonical += c.Peek();
            anyDigit = true;
        }
    }
    // A digit on either side of the point is enough; a lone sign, symbol or "." is no number.
    if (!anyDigit)
        return false;
    if ((styles & kScriptStyleExponent) && (c.Peek() == 'e' || c.Peek() == 'E'))
    {
        // The exponent is gathered apart from the number and the position of its letter kept, so
        // an incomplete one can be undone.
        const size_t mark = c.at++;
        std::string exponent = "e";
        if (c.Peek() == '+' || c.Peek() == '-')
            exponent += text[c.at++];
        bool digits = false;
        for (; !c.Done() && c.Peek() >= '0' && c.Peek() <= '9'; ++c.at)
        {
            exponent += c.Peek();
            digits = true;
        }
        if (digits)
            canonical += exponent;
        else
            c.at = mark; // "1e" is not a number: the "e" is left over and fails below
    }
    takeCurrency();
    // Accepted only when no sign came earlier: "5-" is -5, while "-5-" leaves its last character
    // over and fails.
    if (!signSeen && (styles & kScriptStyleTrailingSign) && (c.Peek() == '+' || c.Peek() == '-'))
    {
        negative = c.Peek() == '-';
        ++c.at;
    }
    takeCurrency();
    if (parentheses && !c.Take(")"))
        return false;
    // Whatever the steps above did not consume makes the whole text invalid.
    if (!c.Done())
        return false;
    // "5." and ".5" are numbers here; the converter below wants a digit on both sides of the point.
    const size_t point = canonical.find('.');
    // The zero after the point goes in first, because one in front would shift the index. "5.e3"
    // becomes "5.0e3" and ".5" becomes "0.5".
    if (point != std::string::npos)
    {
        if (point + 1 == canonical.size() || canonical[point + 1] == 'e')
            canonical.insert(point + 1, "0");
        if (point == 0)
            canonical.insert(0, "0");
    }
    double parsed = 0.0;
    const std::from_chars_result r = std::from_chars(canonical.data(), canonical.data() + canonical.size(), parsed);
    if (r.ec == std::errc::result_out_of_range)
    {
        // Too large or too small for a double: the class library reads an infinity or zero, as
        // the C converter does (the text holds only digits, "." and the exponent by now).
        parsed = std::strtod(canonical.c_str(), nullptr);
    }
    else if (r.ec != std::errc() || r.ptr != canonical.data() + canonical.size())
        return false;
    // The sign was kept out of the converted text, so it is applied here, to an infinity or a zero
    // as well.
    value = negative ? -parsed : parsed;
    return true;
}

// Tells malformed text from a number out of range, and writes the value only with kOk.
ScriptParseStatus ScriptParseInt32(std::string_view text, uint32_t styles, int32_t& value)
{
    using namespace scriptnumbers_detail;
    text = TrimWhite(text, styles);
    if (styles & kScriptStyleHexSpecifier)
    {
        if (text.empty())
            return ScriptParseStatus::kFormat;
        // Held in 64 bits so that a ninth significant digit shows up as a value above 0xFFFFFFFF
        // instead of wrapping.
        uint64_t number = 0;
        for (char ch : text)
        {
            int digit;
            if (ch >= '0' && ch <= '9')
                digit = ch - '0';
            else if (ch >= 'a' && ch <= 'f')
                digit = ch - 'a' + 10;
            else if (ch >= 'A' && ch <= 'F')
                digit = ch - 'A' + 10;
            else
                return ScriptParseStatus::kFormat;
            number = number * 16 + uint64_t(digit);
            if (number > 0xFFFFFFFFull)
            {
                // Still check the rest is hexadecimal: a format error wins over the overflow.
                for (char rest : text)
                    if (!std::isxdigit(static_cast<unsigned char>(rest)))
                        return ScriptParseStatus::kFormat;
                return ScriptParseStatus::kOverflow;
            }
        }
        // The digits are a bit pattern, not a magnitude: "FFFFFFFF" gives -1.
        value = int32_t(uint32_t(number));
        return ScriptParseStatus::kOk;
    }
    double parsed = 0.0;
    // With the point and exponent styles removed, only whole numbers get through. A failed parse
    // leaves the 0.0 from above, hence kFormat, whereas a digit run too long for a double reads as
    // infinity and reports kOverflow.
    if (!ScriptTryParseDouble(text, styles & ~uint32_t(kScriptStyleDecimalPoint | kScriptStyleExponent), parsed) || !std::isfinite(parsed))
        return std::isinf(parsed) ? ScriptParseStatus::kOverflow : ScriptParseStatus::kFormat;
    // A double holds every 32-bit integer exactly, so these limits are exact: 2147483647 passes
    // and 2147483648 overflows. The test must come before the cast, which is undefined for values
    // out of range.
    if (parsed < -2147483648.0 || parsed > 2147483647.0)
        return ScriptParseStatus::kOverflow;
    value = int32_t(parsed);
    return ScriptParseStatus::kOk;
}
