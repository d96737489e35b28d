/*
 * Escapes and unescapes text in a single pass, building a new string each way; decoding relies on
 * the digit reader's -1 to tell a real escape from a stray percent sign.
 */
#include "Runtime/Core/PercentEncoding.h"

#include <cstring>

std::string PercentEncode(const std::string& text, const char* keep)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    // Unsigned, because a negative char would make the shift below index outside kDigits: byte
    // 0xE9 splits into 14 and 9 and gives "%E9".
    for (const unsigned char c : text)
    {
        // strchr also finds the NUL that ends keep, so byte 0 is ruled out first and comes out as
        // "%00".
        const bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' ||
                           c == '~' || (c != 0 && std::strchr(keep, c) != nullptr);
        if (plain)
            out += static_cast<char>(c);
        else
        {
            out += '%';
            out += kDigits[c >> 4];
            out += kDigits[c & 15];
        }
    }
    return out;
}

int PercentHexDigit(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

std::string PercentDecode(const std::string& text, bool plusIsSpace)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '%' && i + 2 < text.size())
        {
            const int high = PercentHexDigit(text[i + 1]), low = PercentHexDigit(text[i + 2]);
            if (high >= 0 && low >= 0)
            {
                // The result is appended without another look at it: "%2B" stays a plus even when
                // plusIsSpace is set, and "%2541" gives "%41", not "A".
                out += static_cast<char>(high * 16 + low);
                i += 2;
                continue;
            }
        }
        out += (plusIsSpace && c == '+') ? ' ' : c;
    }
    return out;
}
