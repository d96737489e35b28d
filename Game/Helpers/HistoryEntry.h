// A history entry of the wallet's history list: its text, status and type codes (either may be
// missing) and its amount as the web service wrote it.
#pragma once

#include <optional>
#include <string>

namespace Game
{
struct HistoryEntry
{
    std::string entryText;
    std::optional<std::string> statusCode;
    std::optional<std::string> typeCode;
    std::string amountText;
};
} // namespace Game
