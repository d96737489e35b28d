// The text helpers of the content builder's source formats: words of a line (a word in double
// quotes may hold blanks), numbers that must take the whole word, and the failure with a
// reason. Header only.
#pragma once

#include <cstdlib>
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

inline bool ParseFloat(const std::string& text, float& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    out = std::strtof(text.c_str(), &end);
    return end == text.c_str() + text.size();
}

inline bool ParseInt(const std::string& text, int32_t& out)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const long value = std::strtol(text.c_str(), &end, 10);
    out = static_cast<int32_t>(value);
    return end == text.c_str() + text.size();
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
