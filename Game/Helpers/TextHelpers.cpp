/*
 * Text helpers whose results do not depend on the player's language: numbers go through to_chars,
 * case mapping through ICU's root locale, and splitting, trimming and placeholder filling work on
 * the bytes.
 */
#include "Game/Helpers/TextHelpers.h"


#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Game
{
std::string PlainNumberText(double value)
{
    char number[64];
    const auto result = std::to_chars(number, number + sizeof(number), value);
    // to_chars writes no closing zero, so the length comes from result.ptr. The longest
    // shortest-form double takes 24 characters and fits in the array.
    return std::string(number, result.ptr);
}

std::string PlainNumberText(float value)
{
    char number[48];
    const auto result = std::to_chars(number, number + sizeof(number), value);
    return std::string(number, result.ptr);
}

std::vector<std::string> SplitFields(const std::string& text, char separator)
{
    std::vector<std::string> fields;
    size_t start = 0;
    for (size_t at = text.find(separator); at != std::string::npos; at = text.find(separator, start))
    {
        fields.push_back(text.substr(start, at - start));
        start = at + 1;
    }
    // The piece after the last separator, or the whole text if there was none; "a,b," ends with an
    // empty field here.
    fields.push_back(text.substr(start));
    return fields;
}
} // namespace Game

namespace Game
{
std::string TrimBlanks(const std::string& text)
{
    const char* blanks = " \t\r\n\v\f";
    const size_t first = text.find_first_not_of(blanks);
    if (first == std::string::npos)
        return std::string();
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::string UpperCaseRoot(const std::string& text)
{
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    value.toUpper(icu::Locale::getRoot());
    std::string out;
    value.toUTF8String(out);
    return out;
}
std::string LowerCaseRoot(const std::string& text)
{
    icu::UnicodeString value = icu::UnicodeString::fromUTF8(text);
    value.toLower(icu::Locale::getRoot());
    std::string out;
    value.toUTF8String(out);
    return out;
}
std::string FormatComposite(const std::string& format, const std::vector<std::string>& values)
{
    std::string out;
    for (size_t at = 0; at < format.size();)
    {
        const size_t close = format[at] == '{' ? format.find('}', at) : std::string::npos;
        if (close != std::string::npos && close > at + 1)
        {
            const std::string number = format.substr(at + 1, close - at - 1);
            // At most three digits, so stoul cannot run out of range; "{}", "{x}" and "{0:N}" are
            // copied as plain characters.
            if (number.find_first_not_of("0123456789") == std::string::npos && number.size() < 4)
            {
                const size_t index = std::stoul(number);
                if (index < values.size())
                {
                    // The scan moves on in the format, not in the inserted value, so a value that
                    // itself holds "{1}" is left alone. With the values "a" and "b", "{1}/{0}/{5}"
                    // gives "b/a/{5}".
                    out += values[index];
                    at = close + 1;
                    continue;
                }
            }
        }
        out += format[at++];
    }
    return out;
}
} // namespace Game
