// The local game server's fifth-room table: a seat taken with the seat command (JSON) opens one
// scripted hand for the user, answered in the replies the table reads: the seat taken at the
// number asked for (with the amount the buy-in panel sent, or the user's chips), the bets opened with the user's turn, and the user's
// three cards (kOwnCards, hand values 7 and 4) with the call base and raise of the user's turn
// terms. A seat outside 1 to 6 gets no reply; other commands get none. Plain C++, no state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
struct FifthRoomScript
{
    static constexpr int32_t kSeats = 6;
    // The user's three card codes (the card enumeration's, 0 to 27; 28 is no card).
    static constexpr int32_t kOwnCards[3] = { 0, 14, 27 };
    static constexpr int32_t kOwnValues[2] = { 17, 4 };

    struct Terms
    {
        int64_t call = 0;
        int64_t raise = 200;
        int64_t chips = 5000;
    };
    // The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
    static std::vector<std::string> Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params,
                                            const Terms& terms);
};
} // namespace gameserver
