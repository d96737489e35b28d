// The older hold'em tables' speaker for a dealer room (table A2, or table B through its own
// words, OlderTableWords): the dealer's events as the data objects the table reads (the table
// command under the zero-amount key, seat events under their own key), to every user watching
// the room. Seats count from 0 as the dealer's do; cards travel as the
// table's card names' rank and suit texts (state replies: their numbers). Bet figures are the
// seat's bet this round and its stack; the actor alone gets his bet limits, right after his
// turn. Hole cards go to their owner only. Runs on the server's event-loop thread only.
#pragma once

#include "ServerClient/Legacy/LegacyDataObject.h"
#include "Tools/GameServer/Dealer/TableDealer.h"
#include "Tools/GameServer/OlderTableWords.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace gameserver
{
class Ledger;

struct LegacySpokenReply
{
    std::string user;
    LegacyDataObject reply;
};

class TableA2Speaker
{
public:
    // The ledger gives the balance a seated reply shows (nullptr: 0).
    TableA2Speaker(const TableRules& rules, const Ledger* ledger, OlderTable table = OlderTable::A2)
        : m_Rules(rules), m_Ledger(ledger), m_Words(&OlderTableWords::For(table))
    {
    }
    const OlderTableWords& Words() const { return *m_Words; }
    // The ledger account of a seated name, whose balance the seated reply shows: a bot's is its
    // room's account of it (TableHouse::Account); the name itself until one is given.
    void SetAccounts(std::function<std::string(const std::string& name)> accountOf) { m_AccountOf = std::move(accountOf); }

    // Table A2's cards: "2" ... "10", "J", "Q", "K", "A"; "s", "h", "c", "d".
    static std::string RankName(Card card);
    static std::string SuitName(Card card);
    // 2 ... 14; 0 spades, 1 hearts, 2 clubs, 3 diamonds.
    static int32_t RankNumber(Card card);
    static int32_t SuitNumber(Card card);
    // The name the table gives a card's image (its best cards are found by it): rank then suit.
    static std::string CardObjectName(Card card);
    // A table command's reply: the command under the zero-amount key.
    static LegacyDataObject Command(const char* command);

    std::vector<LegacySpokenReply> Speak(const DealerEvent& event, const std::vector<std::string>& watchers);
    // The table-state request's answers, mid-hand too: every seated player, then the hand
    // (dealer seat and number), the board so far and the pots (table B: as its snapshot, with
    // each seat's bet of the round).
    std::vector<LegacyDataObject> State(const TableDealer& dealer) const;
    // The seated reply of one seat.
    LegacyDataObject Seated(const std::string& name, int64_t chips, int seat) const;
    // The stand-up reply of a player (the table reads it by his name alone).
    LegacyDataObject StoodUp(const std::string& name) const;

private:
    TableRules m_Rules;
    const Ledger* m_Ledger;
    const OlderTableWords* m_Words;
    std::function<std::string(const std::string& name)> m_AccountOf;
    // This hand's, until it ends: what each seat put in, the pots won and the returned bet, the
    // shown hands.
    std::map<int, int64_t> m_Put;
    HandOutcome m_Outcome;
    // This hand's seats still in it (dealt, not folded) with their cards, and when nobody can
    // bet any more.
    std::map<int, std::vector<Card>> m_Hole;
    RunOutWatch m_RunOut;
    void ClearHand();
    // Table A2's seats turn their hands up as soon as a betting round closes with two or more
    // of them in and at most one with chips left: nobody can bet again, so the board is dealt
    // to hands on show.
    void TurnUpWhenNoOneCanBet(std::vector<LegacySpokenReply>& out, const std::vector<std::string>& watchers);
};
} // namespace gameserver
