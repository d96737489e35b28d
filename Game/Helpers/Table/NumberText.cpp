#include "Game/Helpers/Table/NumberText.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"

#include <cmath>
#include <cstdlib>

namespace Game::NumberText
{
std::string Abbreviate(double value, const std::string& thousandsFormat, const std::string& millionsFormat, const std::string&)
{
    if (!(value >= 1000.0))
        return PlainNumberText(value);
    if (value < 1000000.0)
        return FormatComposite(thousandsFormat, { PlainNumberText(value / 1000.0) });
    return FormatComposite(millionsFormat, { PlainNumberText(value / 1000000.0) });
}

std::string Abbreviate(double value)
{
    namespace lit = GameLiterals::TableScreen;
    return Abbreviate(value, std::string("{0}") + lit::kUnitThousand, std::string("{0}") + lit::kUnitMillion, std::string("{0}") + lit::kUnitMilliard);
}

std::string FormatAmountText(double value)
{
    return FormatNumber(value);
}

bool TryParseAmount(const std::string& text, double& value)
{
    std::string plain;
    for (char c : TrimBlanks(text))
        if (c != ',')
            plain += c;
    if (plain.empty())
        return false;
    // Only decimal text: no hexadecimal, no "inf" or "nan" words.
    for (char c : plain)
        if (!((c >= '0' && c <= '9') || c == '.' || c == '-' || c == '+' || c == 'e' || c == 'E'))
            return false;
    char* end = nullptr;
    const double parsed = std::strtod(plain.c_str(), &end);
    if (end != plain.c_str() + plain.size() || !std::isfinite(parsed))
        return false;
    value = parsed;
    return true;
}
} // namespace Game::NumberText
