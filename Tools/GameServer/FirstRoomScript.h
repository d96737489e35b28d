// The local game server's first room (hands against the dealer seat) over the older protocol: the
// sit command (JSON, the seat's 1-based number and the player's name) is answered with the seat
// taken at that number with the user's chips, then the opening deal: the user's two cards and hand
// value at the seat's index, the dealer seat's hidden card first and its up card second, the turn
// at the user's seat. A seat outside 1 to kSeats, or one that is no whole number, gets no reply;
// other commands get none. Plain C++, no state.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
struct FirstRoomScript
{
    static constexpr int32_t kSeats = 8;
    static constexpr int32_t kDealerSeatIndex = 3;
    // The user's two card codes (rank = code mod 13, suit = code div 13) and their hand value; the
    // dealer's up card and its value; the code of a card dealt face down; a seat's "no card".
    static constexpr int32_t kOwnCards[2] = { 9, 6 };
    static constexpr int32_t kOwnValue = 17;
    static constexpr int32_t kDealerCard = 12;
    static constexpr int32_t kDealerValue = 10;
    static constexpr int32_t kHiddenCard = 52;
    static constexpr int32_t kNoCard = -1;

    // The replies' JSON texts (each an object with its command under "_cmd"), in the order sent.
    static std::vector<std::string> Replies(const std::string& user, const std::string& command, const std::map<std::string, std::string>& params,
                                            int64_t chips);
};

// Whether the room is one of the card rooms the kind-4 lobby lists (rooms 1, 5 and 2): their
// join's announce is answered with the room's details, which take the lobby to the room's scene.
bool IsCardRoom(const std::string& room);
} // namespace gameserver
