/*
 * Turns the text answer to a room creation into a typed record and copies that record into the
 * room settings. The text is trimmed, split at '#', and its parts are split again at ':' or '/',
 * all as views into the caller's string; what the record keeps is copied out. The first part that
 * is missing or does not convert ends the parse with nothing, so a caller never sees a half-filled
 * answer.
 */
#include "Game/Home/RoomCreationAnswer.h"

#include "Game/Network/NetworkEvents.h"

#include <charconv>
#include <cmath>
#include <string_view>
#include <vector>

namespace Game
{
namespace
{
// A fixed set of six characters, so the result does not depend on the locale.
bool IsSpace(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

// The result points into the caller's text and must not outlive it. Text of white space alone
// gives an empty view.
std::string_view Trim(std::string_view text)
{
    while (!text.empty() && IsSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && IsSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// Empty parts are kept, so field positions stay fixed: "a##b" gives "a", "" and "b". Even an empty
// text gives one part.
std::vector<std::string_view> Split(std::string_view text, char separator)
{
    std::vector<std::string_view> parts;
    size_t begin = 0;
    for (;;)
    {
        const size_t at = text.find(separator, begin);
        if (at == std::string_view::npos)
        {
            parts.push_back(text.substr(begin));
            return parts;
        }
        parts.push_back(text.substr(begin, at - begin));
        begin = at + 1;
    }
}

// The number's text without white space and a leading '+' (from_chars takes only '-').
std::string_view NumberBody(std::string_view text)
{
    text = Trim(text);
    if (!text.empty() && text.front() == '+')
    {
        text.remove_prefix(1);
        // Without this check "+-5" would lose its '+' and then convert as -5. The empty result
        // makes both number parsers refuse it.
        if (!text.empty() && (text.front() == '-' || text.front() == '+'))
            return {};
    }
    return text;
}

// "10/20/5" gives 10 and 20. Each half may have white space around it, as ParseDecimalDouble trims
// it.
std::optional<std::pair<double, double>> ParsePair(std::string_view field)
{
    const std::vector<std::string_view> parts = Split(field, '/');
    if (parts.size() < 2)
        return std::nullopt;
    const auto low = ParseDecimalDouble(std::string(parts[0]));
    const auto high = ParseDecimalDouble(std::string(parts[1]));
    if (!low || !high)
        return std::nullopt;
    return std::make_pair(*low, *high);
}
} // namespace

std::optional<int32_t> ParseDecimalInt32(const std::string& text)
{
    const std::string_view body = NumberBody(text);
    if (body.empty())
        return std::nullopt;
    int32_t value = 0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value);
    // Both tests are needed: 2147483648 fails with a range error, while "12a" converts to 12 but
    // stops before the end of the text.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size())
        return std::nullopt;
    return value;
}

std::optional<double> ParseDecimalDouble(const std::string& text)
{
    const std::string_view body = NumberBody(text);
    if (body.empty())
        return std::nullopt;
    double value = 0.0;
    const auto result = std::from_chars(body.data(), body.data() + body.size(), value, std::chars_format::general);
    // from_chars also accepts "inf" and "nan" as numbers, so finiteness is tested separately.
    if (result.ec != std::errc() || result.ptr != body.data() + body.size() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

std::optional<RoomCreationAnswer> ParseRoomCreationAnswer(const std::string& text)
{
    // Only the ends of the whole text are trimmed; a room name with spaces inside its field keeps
    // them.
    const std::vector<std::string_view> fields = Split(Trim(text), '#');
    // Fields up to index 5 are read below, so six is the least that will do.
    if (fields.size() < 6)
        return std::nullopt;
    RoomCreationAnswer answer;
    // The order of conversion: the number, the name, host and port, then the two pairs.
    answer.numberText = std::string(fields[2]);
    const auto number = ParseDecimalInt32(answer.numberText);
    if (!number)
        return std::nullopt;
    answer.number = *number;
    answer.name = std::string(fields[1]);
    const std::vector<std::string_view> address = Split(fields[3], ':');
    if (address.size() < 2)
        return std::nullopt;
    answer.host = std::string(address[0]);
    answer.portText = std::string(address[1]);
    const auto port = ParseDecimalInt32(answer.portText);
    if (!port)
        return std::nullopt;
    answer.port = *port;
    const auto first = ParsePair(fields[4]);
    // The second pair is tried only after the first has converted.
    const auto second = first ? ParsePair(fields[5]) : std::nullopt;
    if (!first || !second)
        return std::nullopt;
    answer.firstLow = first->first;
    answer.firstHigh = first->second;
    answer.secondLow = second->first;
    answer.secondHigh = second->second;
    return answer;
}

void FillRoomSettings(RoomSettings& settings, const RoomCreationAnswer& answer)
{
    settings.Number = answer.number;
    settings.Name = answer.name;
    settings.Host = answer.host;
    settings.Port = answer.port;
    settings.FirstLow = answer.firstLow;
    settings.FirstHigh = answer.firstHigh;
    settings.SecondLow = answer.secondLow;
    settings.SecondHigh = answer.secondHigh;
}
} // namespace Game
