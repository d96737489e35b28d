// The local game server's three-card table against the banker: a seat taken in one of its rooms
// (a room whose name starts with kRoomPrefix) plays one scripted round, answered in the JSON
// replies the table reads: the seat taken at the number asked for (kStack chips), the banker's
// stack, the round's start, the bet countdown, the user's bet of kBet, the placed bets, the
// user's three cards, the countdown, every hand shown with its score, the banker's payout of
// kPayout to the user's seat and the round's end. A seat outside the table or the banker's gets
// the table's notice. Other commands get no reply. The prefix is compared without regard to
// letter case. Plain C++, no state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
struct TableCScript
{
    static constexpr const char* kRoomPrefix = "Three Card";
    static constexpr int32_t kSeats = 6;
    static constexpr int32_t kBankerSeat = 4; // one-based, as the payloads number seats
    static constexpr double kStack = 5000.0;
    static constexpr double kBet = 500.0;
    static constexpr double kPayout = 900.0;
    // The user's three card codes (rank = code mod 13, suit = code div 13) and the banker's.
    static constexpr int32_t kOwnCards[3] = { 12, 25, 38 };
    static constexpr int32_t kBankerCards[3] = { 1, 15, 29 };

    // Whether a room of that name is one of the table's rooms.
    static bool IsTableRoom(const std::string& room);
    // The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
    static std::vector<std::string> Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params);
};
} // namespace gameserver
