#include "Game/Helpers/TextHelpers.h"

#include "Game/Network/GameErrors.h"

#include <unicode/locid.h>
#include <unicode/unistr.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace Game
{
std::string CapitalizeFirst(const std::string& text)
{
    if (text.empty())
        RaiseArgumentError("The text is empty.");
    std::string result = text;
    result[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(result[0])));
    return result;
}

std::string FormatNumber(double value)
{
    if (!std::isfinite(value))
        return std::isnan(value) ? "NaN" : (value > 0 ? "Infinity" : "-Infinity");
    const double rounded = std::round(value);
    char buffer[64];
    std::snprintf(buffer, sizeof(buffer), "%.0f", std::fabs(rounded));
    const std::string digits = buffer;
    std::string grouped;
    for (size_t i = 0; i < digits.size(); ++i)
    {
        if (i > 0 && (digits.size() - i) % 3 == 0)
            grouped += ',';
        grouped += digits[i];
    }
    return (rounded < 0 ? "-" : "") + grouped;
}

double ParseNumber(const std::string& text)
{
    std::string plain;
    for (char c : text)
        if (c != ',' && !std::isspace(static_cast<unsigned char>(c)))
            plain += c;
    // Decimal numbers only: the C parser would also take hexadecimal and "inf"/"nan" spellings.
    const bool decimal = !plain.empty() && plain.find_first_not_of("0123456789.+-eE") == std::string::npos;
    char* stop = nullptr;
    const double value = decimal ? std::strtod(plain.c_str(), &stop) : 0.0;
    if (!decimal || stop == plain.c_str() || *stop != '\0')
        RaiseFormatError("Input string was not in a correct format.");
    return value;
}

std::string PlainNumberText(double value)
{
    char number[64];
    const auto result = std::to_chars(number, number + sizeof(number), value);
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
} // namespace Game
