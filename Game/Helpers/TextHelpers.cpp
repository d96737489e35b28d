#include "Game/Helpers/TextHelpers.h"

#include "Game/Network/GameErrors.h"

#include <cctype>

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
} // namespace Game
