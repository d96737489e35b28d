// The local game server's hold'em table: a sit request starts one scripted hand, answered in the
// data objects the table reads. The sit is answered with the buy-in value (the user's balance),
// the scripted player and the user seated (the user at kUserSeat with kStack chips, the buy-in
// taken from the balance), the hand's start with the dealer at the scripted player's seat, the
// pot, the user's two cards, and the user's turn followed by the street's action limits (the
// turn waits for them). Each call or check of the user is
// answered with both players' checks and the next street (flop, turn card, river card) and the
// user's turn again; the check after the river ends the hand won by the user, and a fold ends it
// won by the scripted player. A second sit while seated gets the seat notice. Runs on the
// server's event-loop thread only.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
class TableBScript
{
public:
    // The replies to one data-object command of the user (none for the table's other requests).
    std::vector<LegacyDataObject> Answer(const std::string& user, int64_t balance, const std::string& command,
                                         const std::map<std::string, std::string>& params);

    static constexpr int32_t kUserSeat = 0;
    static constexpr int32_t kBotSeat = 5;
    static constexpr double kStack = 1000.0;
    static constexpr double kPot = 40.0;
    // The user's cards and the five board cards, as rank and suit numbers in the table's
    // numbering (ranks 1 Two ... 13 Ace, suits 1 Clubs ... 4 Spades).
    struct Card
    {
        int32_t rank;
        int32_t suit;
    };
    static constexpr Card kOwnCards[2] = { { 13, 4 }, { 12, 3 } };
    static constexpr Card kBoard[5] = { { 1, 1 }, { 6, 2 }, { 11, 4 }, { 8, 3 }, { 4, 1 } };
    static constexpr const char* kBotName = "robin";

private:
    // The street the user's hand is on: -1 not seated, 0 before the flop ... 3 after the river,
    // kHandOver once the hand is won (the user stays seated).
    static constexpr int32_t kHandOver = 4;
    std::map<std::string, int32_t> m_Streets;
};
} // namespace gameserver
