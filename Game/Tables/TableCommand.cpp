/*
 * Turns table command and reply kind numbers into text; neither switch has a default, so a value
 * without a case drops to the return below it and comes back as its decimal number.
 */
#include "Game/Tables/TableCommand.h"

#include "Game/Literals/GameLiterals.h"

namespace Game
{
std::string TableCommandName(TableCommand command)
{
    switch (command)
    {
    case TableCommand::SitDown: return "SitDown";
    case TableCommand::StandUp: return "StandUp";
    case TableCommand::LeaveTable: return "LeaveTable";
    case TableCommand::Chat: return "Chat";
    case TableCommand::Bet: return "Bet";
    case TableCommand::Fold: return "Fold";
    case TableCommand::Check: return "Check";
    case TableCommand::Call: return "Call";
    case TableCommand::AllIn: return "AllIn";
    case TableCommand::Ready: return "Ready";
    }
    return std::to_string(int32_t(command));
}

// The enum's underlying type is int32_t, so the cast is valid for any number: 4 gives "Bet", while
// 12 matches no case and gives "12".
std::string TableCommandName(int32_t command) { return TableCommandName(TableCommand(command)); }

std::string ReplyKindName(ReplyKind kind)
{
    switch (kind)
    {
    case ReplyKind::Chat: return GameLiterals::Tables::kChatReplyName;
    case ReplyKind::WebSignIn: return GameLiterals::Tables::kSignInReplyName;
    case ReplyKind::Balance: return GameLiterals::Tables::kBalanceReplyName;
    }
    return std::to_string(int32_t(kind));
}
} // namespace Game
