/*
 * Builds the text of debug dumps in two separate ways. The container dumps are assembled as one
 * line, with AppendKindLabel and AppendDumpValue adding pieces to a caller's string and nested
 * containers calling back through their own AppendDump; PrettyPrint then turns that line into an
 * indented layout. HexDump works on raw bytes instead and lays them out as rows of hex and
 * characters. No state is kept between calls.
 */
#include "ServerClient/Data/DumpFormatter.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/TypedValue.h"
#include "ServerClient/Data/WireBuffer.h"

#include <cctype>
#include <cstdio>

namespace DumpFormatter
{
std::string Repeat(char character, int32_t count)
{
    return count <= 0 ? std::string() : std::string(static_cast<size_t>(count), character);
}

std::string Indentation(int32_t count)
{
    return Repeat(kTab, count);
}

// Tracks the nesting depth while copying: "{ab;cd}" becomes newline, tab, "ab", newline, tab,
// "cd", newline. There is no escaping, so a structure character inside a value's text counts as
// structure too, and callers must be ready for ServerClientError.
std::string PrettyPrint(const std::string& text)
{
    std::string out;
    out.reserve(text.size() + text.size() / 4);
    int32_t depth = 0;
    for (char c : text)
    {
        if (c == kIndentOpen)
        {
            ++depth;
            out += kNewLine;
            out += Indentation(depth);
        }
        else if (c == kIndentClose)
        {
            --depth;
            // Tested at each close, because "}{" ends at depth 0 and would pass the final check.
            if (depth < 0)
                throw ServerClientError("Dump text closes a level it never opened");
            out += kNewLine;
            out += Indentation(depth);
        }
        else if (c == kDivider)
        {
            out += kNewLine;
            out += Indentation(depth);
        }
        else
            out += c;
    }
    if (depth != 0)
        throw ServerClientError("Dump text leaves levels open");
    return out;
}

std::string HexDump(const WireBuffer& buffer)
{
    return HexDump(buffer, HexBytesPerLine);
}

std::string HexDump(const WireBuffer& buffer, int32_t bytesPerLine)
{
    const std::vector<uint8_t>& bytes = buffer.Bytes();
    std::string result = "Binary size: " + std::to_string(bytes.size());
    result += kNewLine;
    // Exactly 1024 bytes are still dumped; from 1025 on only the size and this notice appear.
    if (bytes.size() > static_cast<size_t>(MaxHexDumpLength))
    {
        result += "<< Data size is more than " + std::to_string(MaxHexDumpLength) + " bytes: not shown >>";
        return result;
    }
    // With zero or less the row counter would never match, and all bytes would land on one row.
    if (bytesPerLine <= 0)
        bytesPerLine = HexBytesPerLine;
    std::string hex, chars;
    int32_t onLine = 0;
    auto flush = [&]() {
        result += hex;
        result += kTab;
        result += chars;
        result += kNewLine;
        hex.clear();
        chars.clear();
        onLine = 0;
    };
    for (uint8_t b : bytes)
    {
        char cell[4];
        std::snprintf(cell, sizeof(cell), "%X", b);
        // "%X" gives one digit below 16, so byte 10 prints as "A" and needs the leading zero to
        // fill its two-digit cell.
        if (cell[1] == '\0')
            hex += '0';
        hex += cell;
        hex += kSeparator;
        // Space (32) is shown as a dot too, which keeps it apart from the blanks that pad a short
        // last row.
        if (b <= 32 || b > 126)
            chars += kDot;
        else
            chars += static_cast<char>(b);
        if (++onLine == bytesPerLine)
            flush();
    }
    if (onLine > 0)
    {
        for (int32_t i = onLine; i < bytesPerLine; ++i)
        {
            // Three blanks replace two digits and the separator, so the character column stays
            // aligned: a last row of one byte gets 15 such cells.
            hex += "   ";
            chars += kSeparator;
        }
        flush();
    }
    return result;
}

// Leaves the parenthesis open, since objects and arrays close it with different literals.
void AppendKindLabel(std::string& out, int32_t kind)
{
    out += kKindOpen;
    for (const char* p = TypedValueKindName(kind); *p; ++p)
        out += static_cast<char>(std::tolower(static_cast<unsigned char>(*p)));
}

void AppendDumpValue(std::string& out, const TypedValue& value, int depth)
{
    const AnyValue& v = value.Value();
    // A null container reference fails the second test and falls through to the text form below.
    if (const auto* array = std::get_if<TypedArrayRef>(&v); array && *array)
    {
        (*array)->AppendDump(out, depth + 1);
        return;
    }
    if (const auto* object = std::get_if<TypedObjectRef>(&v); object && *object)
    {
        (*object)->AppendDump(out, depth + 1);
        return;
    }
    int32_t kind = value.Kind();
    if (kind >= static_cast<int32_t>(TypedValueKind::BoolArray) && kind <= static_cast<int32_t>(TypedValueKind::TextArray))
    {
        // Plain arrays and buffers bring their own brackets in their text form.
        bool bracketed = v.index() >= 9 && v.index() <= 16;
        if (!bracketed)
            out += kArrayValueOpen;
        out += ValueToText(v);
        if (!bracketed)
            out += kArrayValueClose;
        return;
    }
    out += ValueToText(v);
}
}
