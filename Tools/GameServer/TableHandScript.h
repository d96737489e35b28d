// The scripted hand of the first table on the local game server: once a user sits down, a hand
// is dealt to the three seated players (the two scripted ones and the user): the button, the hand
// start, the user's hole cards, the table's blinds (the user's the big one) and the calls round to
// him, the user's turn and its options (nothing to call). The user's action ends the hand a moment
// later (kShowdownDelay, so the action shows first): the bets (the scripted players' and the
// user's blind and check or raise) go to the pot, the board is dealt out to five cards and the showdown pays
// the pot to the winner (the user, unless the user folded: then the first scripted player), the
// other hands shown. The replies follow the table's own answers, in the same envelope. Runs on
// the server's event-loop thread only.
#pragma once

#include "Tools/GameServer/TableScreenScript.h"

#include <chrono>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace gameserver
{
// A reply of the hand to push to its user.
struct TableHandPush
{
    std::string user;
    TableScreenReply reply;
};

class TableHandScript
{
public:
    using Clock = std::chrono::steady_clock;
    static constexpr std::chrono::milliseconds kShowdownDelay{ 500 };

    // The hand's replies that follow the table's answers to one request of the user at once
    // (the deal after a sit-down); the user's action in the hand queues the showdown instead.
    std::vector<TableScreenReply> Follow(const std::string& user, const std::string& command, const std::vector<TableScreenReply>& answers,
                                         Clock::time_point now = Clock::now());
    // The queued replies due by now, in queue order; they leave the queue.
    std::vector<TableHandPush> TakeDue(Clock::time_point now);
    // The user's chips once the hand the user's action just ended is paid (taken once): the
    // table keeps them, so a stand-up gives back what the result showed.
    std::optional<double> TakeSettled(const std::string& user);

    static constexpr int32_t kHandNumber = 43;
    // Each scripted player's chips in the hand: the big blind, one posted and one called (a
    // scripted "call of 5" under a 10/20 title agreed with no blind the table has).
    static constexpr double kScriptedBet = TableScreenScript::kBigBlind;
    // The hand's button and small blind for the user's seat: the user posts the big blind.
    struct BlindSeats
    {
        int32_t dealer;
        int32_t smallBlind;
    };
    static BlindSeats BlindsFor(int32_t userSeat);
    static constexpr double kScriptedChips[2] = { 3200.0, 3600.0 }; // before the hand, as the snapshot shows
    static constexpr double kRaiseMinimum = TableScreenScript::kBigBlind; // the smallest raise: the big blind
    // The user's two cards, the turn and river cards after the three the table shows, and the
    // two scripted players' cards.
    static const std::vector<int32_t>& HoleCodes();
    static const std::vector<int32_t>& FullBoardCodes();
    static const std::vector<int32_t>& ScriptedCodes(int32_t seat);
    // The user's best five with the full board (two pair, aces and kings, queen kicker) and
    // that hand's rank; the first scripted player's best five and rank.
    static const std::vector<int32_t>& UserBestCodes();
    static constexpr int32_t kUserHandRank = 2;
    static const std::vector<int32_t>& ScriptedBestCodes();
    static constexpr int32_t kScriptedHandRank = 1;

private:
    struct Hand
    {
        int32_t seat = 0;
        double chips = 0.0;
    };
    std::vector<TableScreenReply> Deal(const std::string& user, const TypedObject& seated);
    // The user's bet is the amount of the user's call or raise.
    std::vector<TableScreenReply> Showdown(const Hand& hand, bool userFolded, double userBet);

    struct Queued
    {
        Clock::time_point due;
        TableHandPush push;
    };

    std::map<std::string, Hand> m_Hands; // the users whose hand is on
    std::map<std::string, double> m_Settled; // the users' chips after the hand their action ended
    std::vector<Queued> m_Queue;
};
} // namespace gameserver
