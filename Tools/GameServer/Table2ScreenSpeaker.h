// The second table screen's speaker for a hold'em dealer room: the dealer's events as the
// pushes that screen reads, each in the tables' envelope (status, message, data), to every user
// watching the room. Seats count from 1 on the wire; cards are suit x 100000 + rank (the ace 14);
// the action and option codes are the screen's own (see docs/table-dealer-rules.md). Hole cards
// go to their owner only; a watcher dealt none gets a deal of no cards, which shows him the
// backs. The screen has no board of its own: a shown hand carries its two hole
// cards followed by the board, so that the hand the screen names is the one that played. At the
// hand's end each pot's winners, then every seat's stack as the hand left it. Runs on the
// server's event-loop thread only.
#pragma once

#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/TableScreenSpeaker.h"

#include <map>
#include <string>
#include <vector>

namespace gameserver
{
class Table2ScreenSpeaker
{
public:
    // Whether the command is one of the second table's requests.
    static bool Handles(const std::string& command);
    static int32_t ActionCode(ActionKind action);

    // The table's seats, those the screen keeps a record of (a deal may name only one of them).
    void SetSeats(int seats) { m_Seats = seats; }
    std::vector<SpokenReply> Speak(const DealerEvent& event, const std::vector<std::string>& watchers);
    // The state request's answer, mid-hand too: the table with its name, stakes and limits as the
    // room's rules give them, its players (the asker's own cards in his entry), then the pots.
    // Mid-hand the other seats still holding cards and a deal of no cards come first (their backs).
    static std::vector<SpokenReply> State(const TableDealer& dealer, const std::string& tableName, const std::string& user);

private:
    // Mid-hand, what comes before the state so that the asker sees a back for each card still
    // held at another seat: those seats, then a deal of no cards (none outside a hand).
    static std::vector<SpokenReply> MidHandBacks(const TableDealer& dealer, const std::string& user);

    HandOutcome m_Outcome;
    std::vector<Card> m_Board;
    std::vector<std::vector<Card>> m_Hole; // by seat, this hand's (known to the server only)
    std::vector<std::string> m_HoleOwners; // this hand's players dealt in
    bool m_HoleDealt = false;              // this hand's hole cards have started to go out
    bool m_WatchersDealt = false;          // the watchers without cards were sent their deal
    int m_Seats = 6;
    std::map<std::string, int> m_SeatOf; // each seated player's seat, as the events told it
};
} // namespace gameserver
