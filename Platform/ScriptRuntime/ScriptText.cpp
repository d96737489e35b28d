// Object.ToString and composite formatting (String.Format) with the standard numeric formats the
// script code uses (D, E, F, G, N, R, X), in the invariant culture.
#include "Platform/ScriptRuntime/ScriptRuntime.h"

#include <charconv>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

namespace scripttext_detail
{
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
    char buffer[64];
    const std::to_chars_result r = std::to_chars(buffer, buffer + sizeof(buffer), value);
    std::string text(buffer, r.ptr);
    const size_t e = text.find('e');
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

struct NumericFormat
{
    char kind = 'G';
    int precision = -1;
};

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
            if (*p < '0' || *p > '9' || precision > 99)
                RaiseFormat("Format specifier was invalid.");
            precision = precision * 10 + (*p - '0');
        }
        f.precision = precision;
    }
    return f;
}

std::string Fixed(double value, int precision)
{
    if (std::isnan(value))
        return "NaN";
    if (std::isinf(value))
        return value > 0 ? "Infinity" : "-Infinity";
    char buffer[400];
    std::snprintf(buffer, sizeof(buffer), "%.*f", precision, value);
    std::string text = buffer;
    // No negative zero in fixed notation.
    if (text[0] == '-' && text.find_first_not_of("-0.") == std::string::npos)
        text.erase(0, 1);
    return text;
}

std::string Grouped(const std::string& fixedText)
{
    const size_t start = fixedText[0] == '-' ? 1 : 0;
    size_t end = fixedText.find('.');
    if (end == std::string::npos)
        end = fixedText.size();
    std::string out = fixedText;
    for (size_t at = end; at > start + 3; at -= 3)
        out.insert(at - 3, ",");
    return out;
}

std::string FormatFloating(double value, bool isSingle, const NumericFormat& f)
{
    switch (f.kind)
    {
    case 'G': case 'g': case 'R': case 'r':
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
        if (e != std::string::npos && text.size() - e == 4)
            text.insert(e + 2, "0");
        return text;
    }
    default:
        RaiseFormat("Format specifier was invalid.");
    }
}

std::string FormatInteger(int64_t value, bool isUnsigned, const NumericFormat& f)
{
    const uint64_t magnitude = isUnsigned ? uint64_t(value) : (value < 0 ? uint64_t(0) - uint64_t(value) : uint64_t(value));
    const bool negative = !isUnsigned && value < 0;
    switch (f.kind)
    {
    case 'G': case 'g': case 'R': case 'r': case 'D': case 'd':
    {
        std::string digits = std::to_string(magnitude);
        if ((f.kind == 'D' || f.kind == 'd') && f.precision > int(digits.size()))
            digits.insert(0, size_t(f.precision) - digits.size(), '0');
        return negative ? "-" + digits : digits;
    }
    case 'X': case 'x':
    {
        char buffer[32];
        std::snprintf(buffer, sizeof(buffer), f.kind == 'X' ? "%" PRIX64 : "%" PRIx64, uint64_t(value));
        std::string digits = buffer;
        if (f.precision > int(digits.size()))
            digits.insert(0, size_t(f.precision) - digits.size(), '0');
        return digits;
    }
    case 'F': case 'f': case 'N': case 'n': case 'E': case 'e':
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
    const void* v = ScriptObjectUnbox(object);
    const NumericFormat f = ParseFormat(format);
    auto read = [v](auto sample) {
        decltype(sample) value;
        std::memcpy(&value, v, sizeof(value));
        return value;
    };
    if (k == c.boolean)
        out = read(uint8_t()) != 0 ? "True" : "False";
    else if (k == c.charClass)
    {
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
        out = FormatFloating(read(float()), true, f);
    else if (k == c.doubleClass)
        out = FormatFloating(read(double()), false, f);
    else
        return false;
    return true;
}
} // namespace scripttext_detail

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
    for (ScriptClass* k = object->m_Class; k != nullptr && k != c.object && k != c.valueType; k = k->parent)
        for (ScriptMethod* m : k->methods)
            if (m->name == "ToString" && m->params.empty() && (m->flags & kScriptMethodStatic) == 0 && m->invoker)
            {
                void* target = object->m_Class->isValueType ? ScriptObjectUnbox(object) : object;
                ScriptRef<ScriptException> exception;
                ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(m, target, nullptr, &exception);
                if (exception)
                    ScriptRaise(std::move(exception));
                return ScriptRef<ScriptString>(static_cast<ScriptString*>(result.Get()));
            }
    if (object->m_Class->isEnum)
    {
        // An enumeration without names of its own prints its value.
        int32_t value;
        std::memcpy(&value, ScriptObjectUnbox(object), sizeof(value));
        return ScriptStringNew(std::to_string(value).c_str());
    }
    return ScriptStringNew(ScriptClassGetFullName(object->m_Class).c_str());
}

ScriptRef<ScriptString> ScriptStringFormat(const ScriptString* format, ScriptObject* const* args, size_t count)
{
    using namespace scripttext_detail;
    if (format == nullptr)
        ScriptRaise(ScriptArgumentNullException("format"));
    const std::string text = ScriptStringToUtf8(format);
    std::string out;
    out.reserve(text.size() + 16 * count);
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char ch = text[i];
        if (ch == '}')
        {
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
        if (i + 1 < text.size() && text[i + 1] == '{')
        {
            out += '{';
            ++i;
            continue;
        }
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
            if (index > 1000000)
                RaiseFormat("Input string was not in a correct format.");
        }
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
            bool negative = at < item.size() && item[at] == '-';
            if (negative)
                ++at;
            bool digits = false;
            while (at < item.size() && item[at] >= '0' && item[at] <= '9')
            {
                alignment = alignment * 10 + (item[at++] - '0');
                digits = true;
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
            itemFormat = item.substr(at + 1);
        }
        if (index >= count)
            RaiseFormat("Index (zero based) must be greater than or equal to zero and less than the size of the argument list.");
        ScriptRef<ScriptString> value = ScriptObjectToString(args[index], itemFormat.empty() ? nullptr : itemFormat.c_str());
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
        i = close;
    }
    return ScriptStringNew(out.c_str());
}
