// The older-client tables' fuzz targets' reply reader: the lines "key=value" as a data object
// ('#' before a value makes it a number, '=' followed by '{' opens a nested object under the
// key, a line "}" closes it; at most 200 lines an object and four levels), and the split of an
// input into one reply by its first byte.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdlib>
#include <memory>
#include <cstdint>
#include <string>

namespace fuzzreplies
{
inline LegacyDataObjectPtr ObjectFromLines(const std::string& text, size_t& at, int32_t depth)
{
    auto object = std::make_shared<LegacyDataObject>();
    for (size_t lines = 0; at < text.size() && lines < 200; ++lines)
    {
        size_t end = text.find('\n', at);
        if (end == std::string::npos)
            end = text.size();
        const std::string line = text.substr(at, end - at);
        at = end + 1;
        if (line == "}")
            break;
        const size_t eq = line.find('=');
        if (eq == std::string::npos)
            continue;
        const std::string key = line.substr(0, eq);
        const std::string value = line.substr(eq + 1);
        if (value == "{" && depth < 4)
            object->Put(key, LegacyValue(ObjectFromLines(text, at, depth + 1)));
        else if (!value.empty() && value[0] == '#')
            object->Put(key, LegacyValue(std::strtod(value.c_str() + 1, nullptr)));
        else
            object->Put(key, LegacyValue(value));
    }
    return object;
}

// One input as one reply: an even first byte hands the data object read from the lines after it
// to onObject, an odd one hands the text after it to onText. The runtime's errors on bad replies
// are expected (each reply ends where its failure arises). False for an empty input, which feeds
// nothing.
template <typename OnObject, typename OnText>
bool FeedReply(const uint8_t* data, size_t size, OnObject&& onObject, OnText&& onText)
{
    if (size == 0)
        return false;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    try
    {
        if (data[0] % 2 == 0)
        {
            size_t at = 0;
            onObject(ObjectFromLines(text, at, 0));
        }
        else
            onText(text);
    }
    catch (...)
    {
        // The runtime's errors on bad replies are expected.
    }
    return true;
}
} // namespace fuzzreplies
