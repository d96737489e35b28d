// A query-string reader for the web services' answers: name=value pairs separated by '&' (a
// leading '?' is skipped), '+' read as a space and %XX escapes decoded as UTF-8 bytes. A pair
// without '=' has no name (its text is the value); an escape that is not two hexadecimal digits
// stays as written, and bytes that are not valid UTF-8 read as U+FFFD. Names are looked up
// without regard to ASCII letter case; a name given twice answers its values joined with ','.
#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace Game
{
class QueryValues
{
public:
    // The pairs in their order (a pair without '=' has no name).
    std::vector<std::pair<std::optional<std::string>, std::string>> pairs;

    // The value of the name, none when it is absent.
    std::optional<std::string> Get(const std::string& name) const;
};

QueryValues ParseQueryString(const std::string& text);
// The decoded form of one component ('+' as space, %XX as bytes, invalid UTF-8 as U+FFFD).
std::string DecodeQueryComponent(const std::string& text);
} // namespace Game
