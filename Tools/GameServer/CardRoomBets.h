// The older server's bets in the card rooms 1 and 2 (the kind-4 lobby's "Card room 1" and "Card
// room 2"): the rooms' bet limits, which the room's details carry when the lobby's row enters
// (settingA the minimum bet, settingB the maximum), each seated user's seat, and the bets the
// table holds. A bet of a seated user at his own seat, a whole number within the limits (the
// seat's bets of the round together at most the maximum) and covered by the user's balance
// leaves the balance for the table: BetPlaced with the seat's bet, and in room 1 the balance
// after it. Any other bet gets the room's ErrorMessage and changes nothing. The chips the table
// holds go back to the balance when the user stands up or leaves the room, so the ledger and the
// table together always hold what the users had. Runs on the server's event-loop thread only.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver
{
class Ledger;

class CardRoomBets
{
public:
    struct Limits
    {
        int64_t minimum;
        int64_t maximum;
    };
    // Both rooms' limits (money units: the rooms show them divided by a thousand).
    static constexpr Limits kLimits{ 1000, 20000 };

    // The rooms whose bets this table takes.
    enum class Room
    {
        First,
        Second,
    };
    static std::optional<Room> RoomNamed(const std::string& room);

    // A command in the user's room, after the room's own script answered it (answered: whether
    // that script sent anything): a sit-down taken notes the seat, a stand-up frees it and gives
    // the held bets back; a bet is checked and answered here. The replies to add, in order.
    std::vector<std::string> Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                     const std::map<std::string, std::string>& params, bool answered);
    // The user left the room (or the server): the seat goes, the held bets go back.
    void Leave(Ledger& ledger, const std::string& user);

    // The user's seat number in the room (0 when not seated) and the chips the table holds of him.
    int32_t SeatOf(const std::string& user) const;
    int64_t Held(const std::string& user) const;

private:
    struct Seat
    {
        std::string room;
        int32_t number = 0;
        int64_t held = 0;
    };
    std::map<std::string, Seat> m_Seats;
};
} // namespace gameserver
