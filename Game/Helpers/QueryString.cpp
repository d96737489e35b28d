/*
 * Turns the text of a query string into ordered pairs and finds values in them by name. The raw
 * text is cut at '&' and at the first '=' before anything is decoded, so an escaped separator such
 * as %3D stays part of its name or value. Decoding first gathers plain bytes and then checks them
 * as UTF-8, because one character may be spread over several escapes. A lookup scans the pairs
 * anew on each call.
 */
#include "Game/Helpers/QueryString.h"

#include "Runtime/Core/StringUtilities.h"

#include <cctype>

namespace Game
{
namespace
{
constexpr char kReplacement[] = "\xEF\xBF\xBD";

// The length of the valid UTF-8 sequence at i, 0 when there is none.
size_t Utf8SequenceLength(const std::string& bytes, size_t i)
{
    const unsigned char lead = static_cast<unsigned char>(bytes[i]);
    size_t length = 0;
    uint32_t minimum = 0;
    uint32_t code = 0;
    if (lead < 0x80)
        return 1;
    // 0xC0 and 0xC1 are left out because they could only begin overlong forms of ASCII characters.
    // Example: C3 BC starts with code 3, then (3 << 6) | 0x3C gives 0xFC.
    if (lead >= 0xC2 && lead <= 0xDF)
        length = 2, minimum = 0x80, code = lead & 0x1F;
    else if (lead >= 0xE0 && lead <= 0xEF)
        length = 3, minimum = 0x800, code = lead & 0x0F;
    else if (lead >= 0xF0 && lead <= 0xF4)
        length = 4, minimum = 0x10000, code = lead & 0x07;
    else
        return 0;
    if (i + length > bytes.size())
        return 0;
    for (size_t k = 1; k < length; ++k)
    {
        const unsigned char next = static_cast<unsigned char>(bytes[i + k]);
        if ((next & 0xC0) != 0x80)
            return 0;
        code = (code << 6) | (next & 0x3F);
    }
    // The lead byte alone does not rule these out: E0 80 80 gives 0, below the minimum 0x800; ED
    // A0 80 gives the surrogate 0xD800; F4 90 80 80 gives 0x110000.
    if (code < minimum || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return 0;
    return length;
}

std::string ValidUtf8(const std::string& bytes)
{
    std::string out;
    out.reserve(bytes.size());
    for (size_t i = 0; i < bytes.size();)
    {
        const size_t length = Utf8SequenceLength(bytes, i);
        if (length == 0)
        {
            out += kReplacement;
            // Only one byte is skipped, so reading resumes at the very next byte and a broken
            // sequence can give several replacements: ED A0 80 gives three.
            ++i;
            continue;
        }
        out.append(bytes, i, length);
        i += length;
    }
    return out;
}

bool SameName(const std::string& a, const std::string& b)
{
    if (a.size() != b.size())
        return false;
    // The casts matter: std::tolower is undefined for negative values other than EOF, which a
    // plain char above 0x7F may become.
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}
} // namespace

std::string DecodeQueryComponent(const std::string& text)
{
    std::string bytes;
    bytes.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '+')
        {
            bytes += ' ';
            continue;
        }
        // Both digits must lie inside the text; a '%' with fewer than two characters after it
        // falls through and is copied as it is.
        if (c == '%' && i + 2 < text.size())
        {
            const int high = HexDigitOrNone(static_cast<unsigned char>(text[i + 1]));
            const int low = HexDigitOrNone(static_cast<unsigned char>(text[i + 2]));
            if (high >= 0 && low >= 0)
            {
                bytes += char((high << 4) | low);
                i += 2;
                continue;
            }
        }
        bytes += c;
    }
    return ValidUtf8(bytes);
}

QueryValues ParseQueryString(const std::string& text)
{
    QueryValues values;
    size_t at = !text.empty() && text[0] == '?' ? 1 : 0;
    // The bound is inclusive so that a trailing '&' still yields a last, empty pair: "a=1&" gives
    // a=1 and a nameless "".
    while (at <= text.size())
    {
        size_t end = text.find('&', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string pair = text.substr(at, end - at);
        const size_t equals = pair.find('=');
        if (equals == std::string::npos)
            values.pairs.emplace_back(std::nullopt, DecodeQueryComponent(pair));
        else
            values.pairs.emplace_back(DecodeQueryComponent(pair.substr(0, equals)), DecodeQueryComponent(pair.substr(equals + 1)));
        if (end == text.size())
            break;
        at = end + 1;
    }
    // "" alone (or "?") is no pair at all.
    if (values.pairs.size() == 1 && !values.pairs[0].first && values.pairs[0].second.empty())
        values.pairs.clear();
    return values;
}

std::optional<std::string> QueryValues::Get(const std::string& name) const
{
    std::optional<std::string> found;
    for (const auto& [key, value] : pairs)
    {
        if (!key || !SameName(*key, name))
            continue;
        // An empty value still counts as found, so "a=" answers "" and not none.
        found = found ? *found + "," + value : value;
    }
    return found;
}
} // namespace Game
