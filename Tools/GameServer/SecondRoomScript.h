// The local game server's one-deal answer to the second room's requests outside the rooms its
// dealer plays (SecondRoomTable.h; the served room test needs this fixed hand): a seat request
// (JSON, seats 1 to 4) seats the user and deals one scripted hand, answered in the replies the
// room reads: the seat taken with kBuyIn, the round number naming the user at his
// seat index, and the deal of kOwnCards at that index (52, no card, at the others). The user's
// arranged hand is answered with his arranged status, the cards shown and the reveal of his three
// rows (kRowCodes) with a win of kWin; a stand-up frees his seat; the notice request gets
// kNotice. Requests without a seat of the room (or its name-less sit) get no reply. Plain C++,
// no state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
struct SecondRoomScript
{
    static constexpr int32_t kSeats = 4;
    static constexpr double kBuyIn = 1000.0;
    static constexpr double kWin = 240.0;
    // The user's thirteen card codes in dealt order (rank = code mod 13, suit = code div 13).
    static constexpr int32_t kOwnCards[13] = { 0, 13, 26, 39, 1, 14, 27, 40, 2, 15, 28, 41, 12 };
    static constexpr const char* kNotice = "Welcome to the table.\nGood luck.";

    // The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
    static std::vector<std::string> Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params);
};
} // namespace gameserver
