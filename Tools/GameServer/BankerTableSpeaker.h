// The banker table's speaker: the banker dealer's events as the JSON replies the banker table
// reads (its command under "_cmd"; seats counted from 1 in the seat fields, lists by seat from
// seat 1). Every watcher of the room gets every reply but the deal's cards: a dealt seat's own
// two go to whoever sits there, the others see them face down until the showdown. Plain C++,
// no I/O.
#pragma once

#include "Tools/GameServer/Dealer/BankerTable.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace gameserver
{
struct BankerSpoken
{
    BankerSpoken(std::string reply, int to = -1, bool butTo = false) : text(std::move(reply)), seat(to), others(butTo) {}
    std::string text;
    int seat = -1;       // -1 every watcher; a seat: its own watcher only; kUndealt: every undealt one
    bool others = false; // with a seat: every watcher but the one sitting there
};
inline constexpr int kUndealt = -2;

class BankerTableSpeaker
{
public:
    // The replies of one event, in the order the table is to read them (the round's winners are
    // kept from its settlements to its end). Refusals are spoken to the refused user alone
    // (Refusal).
    std::vector<BankerSpoken> Speak(const BankerEvent& event, const BankerTable& table);
    // The refusal the protocol has for a request: a seat refused, or the server's message.
    static std::string Refusal(const BankerEvent& event);
    // A newcomer's view of the table: every taken seat, the round number and, in a round, the
    // bets on the table.
    static std::vector<std::string> State(const BankerTable& table, int64_t jackpot);
    static std::string SitDown(const BankerSeat& seat, int index);

private:
    // The seat seated again with its chips (to every watcher but its own player, who reads his
    // seat's from the balances) when they differ from what was last announced.
    void NameSeat(const BankerTable& table, int seat, int64_t stack, std::vector<BankerSpoken>& out);

    std::vector<BankerEvent> m_Won; // this round's winning settlements
    std::vector<int64_t> m_Shown = std::vector<int64_t>(BankerRules::kSeats, -1); // each seat's stack as last announced
    // The showdown's reveals and the settlements, held until the round's end has seated the
    // seats the result paid again with their chips (a seat seated again loses its cards, which
    // the reveals show again).
    std::vector<std::string> m_Result;
};
} // namespace gameserver
