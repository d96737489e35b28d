/*
 * Guards the parsing of JSON from outside the process: a single pass over the raw text enforces
 * the size, depth and element bounds before the parser runs, and a second check after it refuses
 * trailing bytes. ParseOutsideJson calls CheckOutsideJsonText, parses from the offset it returns,
 * then calls CheckOutsideJsonTail with the position where the parse stopped. Every refusal is
 * built by OutsideJsonFailure, so its message names the reader and an offset into the whole text,
 * byte-order mark included. No state is kept between calls.
 */
#include "Runtime/Core/OutsideJson.h"

#include "Runtime/Core/Logging.h"

#include <rapidjson/error/en.h>

// Builds "reader: what at offset N", for example "Reply: The document root must not be followed by
// other values at offset 3". Trimming the full stop shortens only the local view, and an empty
// what is left as it is.
OutsideJsonStatus OutsideJsonFailure(int code, size_t offset, const char* reader, std::string_view what)
{
    OutsideJsonStatus status;
    status.code = code;
    status.offset = offset;
    status.message = reader;
    status.message += ": ";
    // The library's messages end in a full stop; the offset follows them.
    if (!what.empty() && what.back() == '.')
        what.remove_suffix(1);
    status.message += what;
    status.message += " at offset ";
    status.message += std::to_string(offset);
    return status;
}

std::string OutsideJsonCodeText(int code)
{
    switch (code)
    {
    case kOutsideJsonTooLarge: return "text larger than " + std::to_string(kOutsideJsonSizeLimit) + " bytes";
    case kOutsideJsonTooDeep: return "nesting deeper than " + std::to_string(kOutsideJsonDepthLimit) + " levels";
    case kOutsideJsonPartialMark: return "a partial byte-order mark";
    case kOutsideJsonTooManyElements:
        return "more than " + std::to_string(kOutsideJsonElementLimit) + " elements and members";
    default: break;
    }
    // Codes outside the library's enumeration are answered here, before the cast below.
    if (code < 0 || code > rapidjson::kParseErrorTermination)
        return "Unknown error.";
    return rapidjson::GetParseError_En(static_cast<rapidjson::ParseErrorCode>(code));
}

OutsideJsonStatus CheckOutsideJsonText(std::string_view text, const char* reader, size_t& begin)
{
    begin = 0;
    if (text.size() > kOutsideJsonSizeLimit)
        return OutsideJsonFailure(kOutsideJsonTooLarge, kOutsideJsonSizeLimit, reader, OutsideJsonCodeText(kOutsideJsonTooLarge));
    // Reads past the end give 0, so a text shorter than three bytes needs no separate case:
    // "\xEF\xBB" alone falls through to the partial-mark refusal, and an empty text passes on to
    // the parser.
    const auto byte = [&](size_t i) { return i < text.size() ? static_cast<unsigned char>(text[i]) : 0u; };
    if (byte(0) == 0xEF && byte(1) == 0xBB && byte(2) == 0xBF)
        begin = 3;
    else if (byte(0) == 0xEF || byte(0) == 0xBB || byte(0) == 0xBF)
        return OutsideJsonFailure(kOutsideJsonPartialMark, 0, reader, OutsideJsonCodeText(kOutsideJsonPartialMark));

    // Brackets and commas inside strings count for nothing; the parse itself judges whether the
    // text is well formed.
    size_t depth = 0, elements = 0;
    // escaped covers exactly one character after a backslash. In \" the quote does not end the
    // string; in \\" the second backslash clears the flag and the quote does.
    bool inString = false, escaped = false;
    // A closing bracket at depth 0 is ignored, since the unsigned depth would wrap. The element
    // count never goes down, so it bounds the whole text and not one array.
    for (size_t i = begin; i < text.size(); ++i)
    {
        const char c = text[i];
        if (inString)
        {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
        {
            // 128 open brackets pass; the 129th is refused at its own offset. Depth is tested
            // before the element count, so it wins if one bracket breaks both bounds.
            if (++depth > kOutsideJsonDepthLimit)
                return OutsideJsonFailure(kOutsideJsonTooDeep, i, reader, OutsideJsonCodeText(kOutsideJsonTooDeep));
            // An opening bracket counts as one and each comma as one, so "[0,0]" counts 2 and "{}"
            // counts 1.
            if (++elements > kOutsideJsonElementLimit)
                return OutsideJsonFailure(kOutsideJsonTooManyElements, i, reader, OutsideJsonCodeText(kOutsideJsonTooManyElements));
        }
        else if (c == ',')
        {
            if (++elements > kOutsideJsonElementLimit)
                return OutsideJsonFailure(kOutsideJsonTooManyElements, i, reader, OutsideJsonCodeText(kOutsideJsonTooManyElements));
        }
        else if ((c == '}' || c == ']') && depth > 0)
            --depth;
    }
    return OutsideJsonStatus();
}

OutsideJsonStatus CheckOutsideJsonTail(std::string_view text, size_t end, const char* reader)
{
    for (size_t i = end; i < text.size(); ++i)
    {
        const char c = text[i];
        // These four are the only whitespace characters of JSON.
        if (c != ' ' && c != '\t' && c != '\n' && c != '\r')
            return OutsideJsonFailure(rapidjson::kParseErrorDocumentRootNotSingular, i, reader,
                                      OutsideJsonCodeText(rapidjson::kParseErrorDocumentRootNotSingular));
    }
    return OutsideJsonStatus();
}

void LogOutsideJsonRefusal(const OutsideJsonStatus& status)
{
    WarningString(status.message.c_str());
}
