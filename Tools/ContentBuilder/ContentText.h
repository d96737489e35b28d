// The text helpers of the content builder's source formats: words of a line (a word in double
// quotes may hold blanks), numbers that must take the whole word, and the failure with a
// reason. Header only.
#pragma once

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace contenttext
{
// Sets the reason (when asked for) and answers false.
inline bool Fail(std::string* error, const std::string& why)
{
    if (error != nullptr)
        *error = why;
    return false;
}

// Splits a line into words; false with the reason when a quote is not closed.
inline bool SplitWords(const std::string& line, std::vector<std::string>& words, std::string& why)
{
    size_t i = 0;
    while (i < line.size())
    {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t'))
            ++i;
        if (i >= line.size())
            break;
        std::string word;
        if (line[i] == '"')
        {
            const size_t end = line.find('"', i + 1);
            if (end == std::string::npos)
            {
                why = "unterminated quoted name";
                return false;
            }
            word = line.substr(i + 1, end - i - 1);
            i = end + 1;
        }
        else
        {
            const size_t end = line.find_first_of(" \t", i);
            word = line.substr(i, end == std::string::npos ? std::string::npos : end - i);
            i = end == std::string::npos ? line.size() : end;
        }
        words.push_back(word);
    }
    return true;
}

// A finite number that takes the whole word; one too large for a float (or "inf", "nan") is
// refused rather than read as infinity, and the output is left alone on a refusal.
inline bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const float value = std::strtof(text.c_str(), &end); // an overflow comes back infinite
    if (end != text.c_str() + text.size() || !std::isfinite(value))
        return false;
    out = value;
    return true;
}

// A whole-word integer within the 32-bit range; a larger one is refused, not wrapped, and the
// output is left alone on a refusal.
inline bool ParseInt(const std::string& text, int32_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    errno = 0;
    const long long value = std::strtoll(text.c_str(), &end, 10);
    if (end != text.c_str() + text.size() || errno == ERANGE || value < INT32_MIN || value > INT32_MAX)
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

// Exactly `count` comma-separated numbers, each read as ParseFloat reads a word.
inline bool ParseNumberList(const std::string& text, float* out, size_t count)
{
    size_t from = 0;
    for (size_t i = 0; i < count; ++i)
    {
        const size_t comma = text.find(',', from);
        if ((comma == std::string::npos) != (i + 1 == count))
            return false;
        if (!ParseFloat(text.substr(from, comma == std::string::npos ? std::string::npos : comma - from), out[i]))
            return false;
        from = comma + 1;
    }
    return true;
}

// A file's bytes; false when it cannot be read.
inline bool ReadWholeFile(const std::string& path, std::string& out)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        return false;
    out.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    return true;
}

// A line without its comment ('#' to the end) and its carriage return; empty when blank.
inline std::string ContentLine(std::string line)
{
    if (!line.empty() && line.back() == '\r')
        line.pop_back();
    const size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == '#')
        return std::string();
    return line;
}
} // namespace contenttext
