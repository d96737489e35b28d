// The local game server's fourth-room answers over the older protocol's JSON commands, in the
// rooms whose name begins with the room's label: the join's announce is answered with the room's
// details (the lobby's way into the room); a sit-down at seat 1 to 8 with the seat taken (the
// user's chips, the name sent), the betting countdown with the dealer at seat 4 and the round's
// deal (the user's first option committed, his two tiles dealt face down); a bet option 1 to 3
// with the user's bet of that option's amount; a show-hand with the user's two tiles and their
// points; the info-text request with the room's line; a leave with the seat left. A seat outside
// 1 to 8, a choice outside 1 to 3 or another command gets no answer. Plain C++, no state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
struct FourthRoomScript
{
    static constexpr int32_t kSeats = 8;
    static constexpr int32_t kDealerSeatNumber = 4;
    static constexpr int32_t kCountdown = 10;
    // The user's two tiles (CardFace codes: 4-5 and 1-1) and their points (the pips' total).
    static constexpr int32_t kOwnTiles[2] = { 23, 7 };
    static constexpr int32_t kOwnPoints = 11;
    static constexpr double kOptionAmounts[3] = { 100.0, 500.0, 1000.0 };

    // Whether the room is one of the fourth room's (its name begins with the room's label).
    static bool IsRoom(const std::string& room);
    // The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
    static std::vector<std::string> Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params,
                                            double chips);
};
} // namespace gameserver
