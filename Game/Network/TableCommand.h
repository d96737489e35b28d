// The newer client's table commands: their numbers and the command names that go on the wire.
#pragma once

#include "Game/Literals/TablesLiterals.h"

#include <cstdint>
#include <string>

namespace Game
{
enum class TableCommand : int32_t
{
    SitDown = 0,   // seat, then the buy-in amount
    StandUp = 1,   // seat
    LeaveTable = 2,
    Chat = 3,
    Bet = 4,       // amount, then seat
    Fold = 5,      // seat
    Check = 6,     // seat
    Call = 7,      // seat
    AllIn = 8,     // seat
    Ready = 9,     // seat
};

// The newer client's reply kinds: the unsolicited replies registered with the login flow by
// their names (1 and 3 by the table rows, 2 and 3 by the web sign-in).
enum class ReplyKind : int32_t
{
    Chat = 1,
    WebSignIn = 2,
    Balance = 3,
};

// The member name of the command (its wire name); the number in decimal for any other value.
// Inline: the local game server answers these commands without the game's library.
inline std::string TableCommandName(TableCommand command)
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

inline std::string TableCommandName(int32_t command) { return TableCommandName(TableCommand(command)); }

inline std::string ReplyKindName(ReplyKind kind)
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
