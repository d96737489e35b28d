#include "Game/Helpers/Table/NumberText.h"

#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/GameLiterals.h"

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
} // namespace Game::NumberText
