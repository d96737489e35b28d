/*
 * Reads run-time settings by turning line breaks into '&' and leaving the rest to the query-string
 * parser, so its rules for '+', escapes and repeated names hold here too.
 */
#include "Game/Helpers/RuntimeSettings.h"

#include "Game/Home/RoomCreationAnswer.h"

#include <cstdlib>
#include <fstream>
#include <sstream>

namespace Game
{
QueryValues ParseSettingsText(const std::string& text)
{
    std::string joined = text;
    // A "\r\n" becomes "&&"; the empty nameless pair between them is harmless, since lookups pass
    // over pairs without a name.
    for (char& c : joined)
        if (c == '\n' || c == '\r')
            c = '&';
    return ParseQueryString(joined);
}

std::optional<QueryValues> LoadSettingsFile(const char* variable)
{
    const char* path = std::getenv(variable);
    if (path == nullptr || path[0] == '\0')
        return std::nullopt;
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return std::nullopt;
    std::ostringstream text;
    text << file.rdbuf();
    // An empty file gives a result without pairs, which callers can tell from nullopt.
    return ParseSettingsText(text.str());
}

std::string SettingsValue(const QueryValues& values, const char* name, const std::string& fallback)
{
    const std::optional<std::string> value = values.Get(name);
    return value && !value->empty() ? *value : fallback;
}

int32_t SettingsPort(const QueryValues& values, const char* name, int32_t fallback)
{
    const std::optional<int32_t> port = ParseDecimalInt32(SettingsValue(values, name, ""));
    return port && *port > 0 && *port <= 65535 ? *port : fallback;
}
} // namespace Game
