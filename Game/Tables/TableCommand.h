// The newer client's table commands: their numbers and the command names that go on the wire.
#pragma once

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

// The member name of the command (its wire name); the number in decimal for any other value.
std::string TableCommandName(TableCommand command);
std::string TableCommandName(int32_t command);

// The newer client's reply kinds: the unsolicited replies registered with the login flow by
// their names (1 and 3 by the table rows, 2 and 3 by the web sign-in).
enum class ReplyKind : int32_t
{
    Chat = 1,
    WebSignIn = 2,
    Balance = 3,
};
std::string ReplyKindName(ReplyKind kind);
} // namespace Game
