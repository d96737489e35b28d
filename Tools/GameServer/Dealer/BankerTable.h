#pragma once
// One banker table: the house's banker at its seat and up to seven players and bots round it.
// Rounds run while a player (not a bot) sits with a bet's worth of chips. A round: the betting time (each seat bets within the limits while the bank covers every bet;
// a seat may add to its bet; an armed automatic bet goes down when the time opens), two cards to
// the banker and to every seat that bet, the cards shown, each bet settled against the banker,
// and after a pause the next round. No I/O and no clock of its own, as TableDealer: requests
// come in, Advance(now) runs the clocks, TakeEvents hands out what happened. The chips stay on
// the seats' stacks; the caller's ledger moves them on and off the table.
#include "Tools/GameServer/Dealer/BankerRules.h"
#include "Tools/GameServer/Dealer/Deck.h"
#include "Tools/GameServer/Dealer/TableRules.h"

#include <array>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace gameserver
{
enum class BankerEventType : int
{
    Seated,        // seat, name, amount = stack
    StoodUp,       // seat, name, amount = the stack that goes back to the balance
    BettingOpened, // round, amount = the betting seconds
    BetPlaced,     // seat, name, amount = the seat's bet so far, stack after it, fixed (the fixed stake)
    BettingClosed, // round
    Dealt,         // round, cards1 / cards2 (/ cards3) / values by seat (the no-card number where none)
    Shown,         // round, the same
    Settled,       // seat, name, amount = what the bet earned (+ won, - lost), bet, stack after it
    RoundEnded,    // round, stacks by seat
    Refused,       // seat, name, reason
};

enum class BankerRefusal : int
{
    None,
    SeatTaken,  // the seat is taken, the banker's, outside the table, or the name already seated
    NoChips,    // the buy-in is outside the limits or not covered
    NotSeated,
    NotBetting, // outside the betting time, or the seat is the banker's
    Limits,     // the bet outside the limits, past the stack, or past what the bank covers
};

struct BankerEvent
{
    BankerEventType type = BankerEventType::RoundEnded;
    int seat = -1;
    std::string name;
    int64_t amount = 0;
    int64_t bet = 0;
    int64_t stack = 0;
    bool fixed = false;
    int round = 0;
    BankerRefusal reason = BankerRefusal::None;
    std::vector<int32_t> cards1, cards2, cards3, values;
    std::vector<int64_t> stacks;
};

struct BankerSeat
{
    bool occupied = false;
    std::string name;
    bool bot = false;
    int64_t stack = 0;
    int64_t bet = 0;
    int32_t card1 = BankerRules::kNoCard;
    int32_t card2 = BankerRules::kNoCard;
    int32_t card3 = BankerRules::kNoCard; // the three-card variant's third card
    int autoOption = 0; // 0 none, 1-3 the automatic bet's option
    bool leaving = false;
    int64_t botAt = -1; // a bot's bet time this round, -1 none
};

// One finished round, for the records: the cards, the bets and what each earned.
struct BankerRound
{
    int round = 0;
    std::array<int32_t, BankerRules::kSeats> cards1{}, cards2{}, cards3{};
    std::array<int64_t, BankerRules::kSeats> bets{}, earned{}, stacksAfter{};
};

class BankerTable
{
public:
    explicit BankerTable(const TableRules& rules);

    // The banker's seat for the house's name; false when it is taken or the stack is not positive.
    bool SeatBanker(const std::string& name, int64_t stack);
    // The seat asked for (0-based), or the lowest free one when seat is -1; -1 and a Refused
    // event when refused.
    int Sit(const std::string& name, int seat, int64_t stack, bool bot);
    // Between rounds at once; in a round after it ends (the bet stays in play).
    void Leave(const std::string& name);
    // Adds amount to the seat's bet; false (and a Refused event) when refused.
    bool Bet(const std::string& name, int64_t amount, bool fixed = false);
    // Arms (1-3) or disarms (0) the seat's automatic bet; false for another option or no seat.
    bool SetAutoOption(const std::string& name, int option);
    // Chips onto a seat between rounds (a bot's or the bank's rebuy); false in a round.
    bool TopUp(int seat, int64_t amount);
    void Advance(int64_t now);
    // A table whose rules deal no rounds (TableRules::dealsHands false) opens the next `count`
    // rounds, each when it is due (a seat can bet, the pause after the last round over), then
    // stays between rounds again; rounds still to open add up. A table that deals anyway ignores
    // it.
    void DealRounds(int count) { roundsToDeal += count > 0 ? count : 0; }
    // The betting of the round under way ends now: the bots that were still to bet this round
    // bet first, as they would have before its time ran out, then it closes and the cards are
    // dealt. false between rounds. Whoever drives the table (a test, with a betting time longer
    // than it takes) decides when the bets are in.
    bool CloseBetting(int64_t now);
    // The next round's cards in this order (table card numbers: banker first, then each betting
    // seat in seat order, two each); the rest are dealt from the shuffled deck.
    void StackNextCards(const std::vector<int32_t>& cards) { stacked = cards; }

    std::vector<BankerEvent> TakeEvents();
    std::vector<BankerRound> TakeRecords();

    const TableRules& Rules() const { return rules; }
    // The variant's no-card number (BankerRules::NoCardOf), for the seats' cards.
    int32_t NoCard() const { return noCard; }
    const std::vector<BankerSeat>& Seats() const { return seats; }
    int SeatOf(const std::string& name) const;
    bool InRound() const { return phase != Phase::Idle; }
    bool Betting() const { return phase == Phase::Betting; }
    // When the betting time, or the wait from the deal to the showdown, runs out (the clock's
    // milliseconds); meaningless between rounds.
    int64_t PhaseEnds() const { return phaseEnds; }
    int Round() const { return round; }
    // The automatic bet of an option: the smallest bet, five of them, ten (within the limits).
    int64_t AutoAmount(int option) const;
    // Stacks and bets: what the table holds.
    int64_t ChipsOnTable() const;
    int64_t BetsInPlay() const;

private:
    enum class Phase
    {
        Idle,
        Betting,
        Dealt,
        Shown,
    };
    void Open(int64_t now);
    void Close(int64_t now);
    void Deal();
    void Settle();
    void Finish(int64_t now);
    bool CanPlay() const;
    bool Refuse(int seat, const std::string& name, BankerRefusal reason);
    BankerEvent Cards(BankerEventType type) const;
    int32_t NextCard();
    void BotBet(int seat);

    TableRules rules;
    int32_t noCard = BankerRules::kNoCard;
    std::vector<BankerSeat> seats;
    Deck deck;
    std::mt19937_64 botGenerator;
    std::vector<BankerEvent> events;
    std::vector<BankerRound> records;
    std::vector<int32_t> stacked;
    Phase phase = Phase::Idle;
    int round = 0;
    int64_t phaseEnds = 0;
    int64_t nextRoundAt = 0;
    int roundsToDeal = 0; // DealRounds: rounds left to open while the rules deal none
    bool paidWinner = false; // the round under way paid a seat (its pause is the winner's)
};
} // namespace gameserver
