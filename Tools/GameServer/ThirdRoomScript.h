// The local game server's third-room table (the dealer at seat 4 against up to five players at
// seats 1, 5, 6, 7 and 8): in a room whose name begins with kRoomPrefix, each of the room's
// requests is answered with the replies its table reads. A seat taken brings kStake (or the whole
// balance when smaller) and opens the betting countdown; a bet is confirmed and deals the opening
// cards (the user's first card, the dealer's hidden one) with the user's turn; the turn action
// deals the user's second card; ending the turn passes it to the dealer; leaving frees the seat;
// the info request gets the room's text; the lobby's announce of the player gets the room's
// details (the lobby's entry reads them). A seat the table does not offer, an amount that is no
// whole number above 0 (or above the stake), or no balance gets no reply. The player is the
// session's user whatever name a request carries. Plain C++, no state.
#pragma once

#include "Game/Rooms/RoomController3Literals.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
struct ThirdRoomScript
{
    static constexpr const char* kRoomPrefix = Game::Room3Literals::kRoomNamePrefix;
    static constexpr int64_t kStake = 1000;
    static constexpr int32_t kCountdownSeconds = 10;
    // The user's two cards (rank = code mod 13, suit = code div 13) and their total.
    static constexpr int32_t kOwnCards[2] = { 9, 23 };
    static constexpr int32_t kOwnTotal = 20;
    static constexpr const char kInfoText[] = "Dealer stands on 17\nBets from 1 to 1,000";

    // Whether the room is one of the table's (its name begins with the prefix).
    static bool IsRoom(const std::string& room);
    // Whether the table offers the 1-based seat to players.
    static bool IsPlayerSeat(int32_t seatNumber);
    // The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
    static std::vector<std::string> Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params,
                                            int64_t balance);
};
} // namespace gameserver
