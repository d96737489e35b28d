/*
 * Splits the text at its commas, then reads fields 4 and 5 through one template that trims, drops
 * a leading plus and accepts a number only when it fills the whole field. Both must read before a
 * line is returned.
 */
#include "Game/Home/BalanceLine.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace Game
{
namespace
{
std::string BalanceTrimmed(const std::string& text)
{
    const size_t begin = text.find_first_not_of(" \t\r\n");
    if (begin == std::string::npos)
        return std::string();
    return text.substr(begin, text.find_last_not_of(" \t\r\n") - begin + 1);
}

template<class T>
std::optional<T> BalanceNumber(const std::string& field)
{
    std::string text = BalanceTrimmed(field);
    // from_chars takes a minus sign but no plus, so "+0" is read as "0".
    if (!text.empty() && text[0] == '+')
        text.erase(0, 1);
    if (text.empty())
        return std::nullopt;
    T value{};
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    // from_chars reads "nan" and "inf" as doubles, so they are turned away here.
    if constexpr (std::is_floating_point_v<T>)
        if (!std::isfinite(value))
            return std::nullopt;
    return value;
}
} // namespace

std::optional<BalanceLine> ParseBalanceLine(const std::string& text, bool* malformed)
{
    if (malformed)
        *malformed = false;
    std::vector<std::string> fields;
    size_t start = 0;
    while (true)
    {
        const size_t comma = text.find(',', start);
        // Empty fields are kept: "a,b,c,d,7," has six and so is malformed, not too short.
        fields.push_back(text.substr(start, comma == std::string::npos ? std::string::npos : comma - start));
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    if (fields.size() <= 5)
        return std::nullopt;
    const std::optional<int32_t> number = BalanceNumber<int32_t>(fields[4]);
    const std::optional<double> amount = BalanceNumber<double>(fields[5]);
    if (!number || !amount)
    {
        if (malformed)
            *malformed = true;
        return std::nullopt;
    }
    return BalanceLine{ *number, *amount };
}
} // namespace Game
