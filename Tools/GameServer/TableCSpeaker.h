// Table C's speaker: the three-card banker dealer's events as the JSON replies table C reads (its
// command under "_cmd"; seats counted from 1 in the seat fields, lists by seat from seat 1). Every
// watcher of the room gets every reply but the deal's cards: a dealt seat's own three go to
// whoever sits there alone, the others see backs until the showdown or until that player shows
// them. Plain C++, no I/O; the room's table and its watchers are the caller's (BankerRooms).
#pragma once

#include "Tools/GameServer/BankerTableSpeaker.h"
#include "Tools/GameServer/Dealer/BankerTable.h"

#include <cstdint>
#include <string>
#include <vector>

namespace gameserver
{
class TableCSpeaker
{
public:
    // The replies of one event, in the order the table is to read them.
    std::vector<BankerSpoken> Speak(const BankerEvent& event, const BankerTable& table);
    // Every refusal is the table's notice (it also lifts the loading overlay a seat tap raised).
    static std::string Refusal(const BankerEvent& event);
    // A newcomer's view: every taken seat and the banker's stack.
    static std::vector<std::string> State(const BankerTable& table);
    // A seated player's own cards turned face up for the whole table.
    static std::string ShowCards(const BankerTable& table, int seat);
    static std::string SeatTaken(const std::string& name, int64_t stack, int index);

private:
    std::vector<int64_t> m_Shown = std::vector<int64_t>(BankerRules::kThreeSeats, -1); // each seat's stack as last announced
    bool m_ResultShown = false; // a round's result is on the table, its round-over not yet sent
};
} // namespace gameserver
