// Table C's speaker: the three-card banker dealer's events as the JSON replies table C reads (its
// command under "_cmd"; seats counted from 1 in the seat fields, lists by seat from seat 1). Every
// watcher of the room gets every reply but the deal's cards: a dealt seat's own three go to
// whoever sits there alone, the others see backs until the showdown or until that player shows
// them. A seat's stack as the table shows it is its chips off the bets, as the ledger has them:
// named again as each bet leaves them and as the result pays them. Plain C++, no I/O; the room's
// table and its watchers are the caller's (BankerRooms).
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
    // The count-down's news on the table's clock: the seconds left of the betting time (or of the
    // wait from the deal to the showdown) each time a whole second has run out, to every watcher.
    // The table shows the number it is sent; sent only the first, the number stood still, and a
    // number the table ran down on its own frames' clock ran ahead of the betting time wherever
    // the frames come faster than the seconds (a headless Player), so that the bets came in after
    // it showed 0.
    std::vector<BankerSpoken> Clock(const BankerTable& table, int64_t now);
    // Every refusal is the table's notice (it also lifts the loading overlay a seat tap raised).
    static std::string Refusal(const BankerEvent& event);
    // A newcomer's view: every taken seat and the banker's stack.
    static std::vector<std::string> State(const BankerTable& table);
    // A seated player's own cards turned face up for the whole table.
    static std::string ShowCards(const BankerTable& table, int seat);
    static std::string SeatTaken(const std::string& name, int64_t stack, int index);

private:
    // The seats whose chips changed since they were last named (a stack below 0 is no news of
    // that seat), named again with them: the table reads a seat's stack from no other reply, and
    // takes its own seat named again as the stack's news, not a second buy-in.
    void NameChangedSeats(const std::vector<int64_t>& stacks, std::vector<BankerSpoken>& out);

    std::vector<int64_t> m_Shown = std::vector<int64_t>(BankerRules::kThreeSeats, -1); // each seat's stack as last announced
    std::vector<std::string> m_Names = std::vector<std::string>(BankerRules::kThreeSeats); // who sits there, as announced
    const char* m_Counting = nullptr; // the count-down under way (its command), or none
    int64_t m_Left = 0;                // its seconds as last spoken
    bool m_ResultShown = false; // a round's result is on the table, its round-over not yet sent
    // The showdown's hands and the settlements, held until the round's end names the winners'
    // new stacks first (their seats named again lose their cards, which the hands show again).
    std::vector<std::string> m_Result;
};
} // namespace gameserver
