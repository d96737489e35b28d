#pragma once
// What a dealer room plays: the game, its seats, stakes, buy-ins, clocks, bots and seed. Light
// on purpose: the server's room settings carry it.
#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

namespace gameserver
{
enum class TableKind : int
{
    Holdem,
    ThreeCard,
    Banker, // every seat against the banker's: two cards, points mod 10 (BankerRules.h)
    BankerThree, // the same against the banker with three cards a seat and a full deck (BankerRules.h)
};

struct TableRules
{
    TableKind kind = TableKind::Holdem;
    int seats = 6;
    int64_t smallBlind = 5;
    int64_t bigBlind = 10;
    int64_t ante = 0;        // the three-card game's stake (its smallest bet too)
    int64_t minBuyIn = 200;
    int64_t maxBuyIn = 2000;
    int64_t turnMs = 30000;
    int bots = 0;
    // The seats the bots take, one bot a seat (0-based, in their names' order); empty: bots of
    // them sit in the lowest free seats. A road that judges a far seat's layout seats a bot there.
    std::vector<int> botSeats;
    int64_t botDelayMs = 1000;
    int64_t handPauseMs = 3000;
    // The banker game: the least pause after a round that paid a seat, for as long as the
    // table's client shows the winner's banner (0: the hand pause alone).
    int64_t winnerPauseMs = 0;
    // False: no hand starts, however long the table waits (the seats, buy-ins and top-ups still
    // work). The first hand is due as soon as two seats can play, so no pause keeps it away: a
    // table that must stay between hands says so here rather than racing the server's clock.
    // Such a table deals the hands (a banker table: opens the rounds) it is told to, each when it
    // is due (TableDealer::DealHands, BankerTable::DealRounds).
    bool dealsHands = true;
    // How long the pots of a hand shown down stay on the table before the payout, and how long
    // each street of a hand whose players are all in waits to be dealt (0: no wait).
    int64_t showdownPauseMs = 0;
    uint64_t seed = 1;
    // The banker game's bet limits per seat and round (0: the stakes' defaults, BankerRules).
    int64_t minBet = 0;
    int64_t maxBet = 0;

    // The amounts a seat is offered to buy in or top up with: the bottom, the middle and the top
    // of the room's range.
    std::array<int64_t, 3> BuyInChoices() const { return { minBuyIn, (minBuyIn + maxBuyIn) / 2, maxBuyIn }; }
    // The three amounts a seat of this stack may top up to: above the stack, the last the most it
    // can reach (the top buy-in, or the stack and the whole wallet when that is less), the others
    // a third and two thirds of the way there, down to a whole big blind where that keeps them
    // apart. None when no top-up can raise the stack (it holds the top buy-in, the wallet is
    // empty, or the room is too small for three amounts): an offer to top up to the stack or
    // below could never be made good.
    std::vector<int64_t> TopUpChoices(int64_t stack, int64_t wallet) const
    {
        const int64_t most = std::min(maxBuyIn, stack + std::max<int64_t>(0, wallet));
        const int64_t room = most - stack;
        if (room < 3)
            return {};
        std::vector<int64_t> exact = { stack + room / 3, stack + room * 2 / 3, most };
        std::vector<int64_t> rounded = exact;
        if (bigBlind > 0)
            for (size_t i = 0; i + 1 < rounded.size(); ++i)
                rounded[i] = rounded[i] / bigBlind * bigBlind;
        const bool apart = rounded[0] > stack && rounded[0] < rounded[1] && rounded[1] < rounded[2];
        return apart ? rounded : exact;
    }
};
} // namespace gameserver
