#include "Runtime/Core/PercentEncoding.h"

#include <cstring>

std::string PercentEncode(const std::string& text, const char* keep)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (const unsigned char c : text)
    {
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
