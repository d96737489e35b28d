// The local game server's hold'em table: a sit-down request of the hold'em table (the table's
// reference among its parameters) starts one scripted hand, answered in the data objects the
// table reads: the user seated at seat 0 with 2000 chips, a second player at seat 3, the new hand
// (dealer at seat 3, round 1), the user's two hole cards and the flop. The request names no seat:
// the script seats the user at the table's first seat. Other commands get no reply. Plain C++, no
// state.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <map>
#include <string>
#include <vector>

namespace gameserver
{
// The seat, chips, cards and the second player the script deals (tests read them).
struct HoldemScriptHand
{
    static constexpr int32_t kUserSeat = 0;
    static constexpr double kUserChips = 2000.0;
    static constexpr int32_t kOtherSeat = 3;
    static constexpr const char* kOtherName = "dealer-bot";
    // The hand's number, which the table's round line shows.
    static constexpr int32_t kHandNumber = 1;
    // Rank (2 to 14) and suit (0 to 3) of the user's two cards, then of the three flop cards.
    static constexpr int32_t kHoleCards[2][2] = { { 14, 2 }, { 13, 2 } };
    static constexpr int32_t kFlop[3][2] = { { 10, 0 }, { 11, 1 }, { 12, 3 } };
};

// The replies, in the order sent.
std::vector<LegacyDataObject> HoldemTableReplies(const std::string& user, int64_t balance, const std::string& command,
                                                 const std::map<std::string, std::string>& params);
} // namespace gameserver
