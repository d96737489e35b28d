// The JSON replies of the older game server that the home screen reads: the command a reply
// names, and the amount-levels record (the player's amount as a grouped amount text and the
// three amount levels of the bet options). Any thread.
#pragma once

#include <optional>
#include <string>

namespace Game
{
// The text under the reply's command member; "" when the text is no JSON object or names none.
std::string ReplyCommandOf(const std::string& json);

struct AmountLevels
{
    double amount = 0.0;
    double levels[3] = { 0.0, 0.0, 0.0 };
};

// None when the text is no JSON object or its amount is no amount text (grouping and blanks
// allowed); a level that is absent or no number reads as 0, as the JSON reader leaves a field.
std::optional<AmountLevels> ParseAmountLevelsReply(const std::string& json);
} // namespace Game
