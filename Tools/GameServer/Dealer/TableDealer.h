#pragma once
// One dealer table: seats players and bots, runs hands of hold'em or the three-card game and
// reports everything that happens as events. No I/O and no clock of its own: commands come
// in, Advance(now) runs the timers (turn time-outs, bot moves, the showdown pause, the pause
// between hands), and TakeEvents hands out what happened since the last call. Hole cards are
// in events that name their seat: whoever speaks for the table shows them only to their owner.
#include "Tools/GameServer/Dealer/BotPolicy.h"
#include "Tools/GameServer/Dealer/Deck.h"
#include "Tools/GameServer/Dealer/HoldemRules.h"
#include "Tools/GameServer/Dealer/PotBuilder.h"
#include "Tools/GameServer/Dealer/TableRules.h"

#include <cstdint>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

namespace gameserver
{
enum class Street : int
{
    None,
    Preflop,   // the three-card game's first round
    Flop,      // the three-card game's second round
    Turn,
    River,
    Showdown,
};

enum class DealerEventType : int
{
    Seated,         // seat, name, amount = stack
    StoodUp,        // seat, name, amount = the stack that goes back to the balance
    SatOut,         // seat (two time-outs in a row)
    SatBack,        // seat
    HandStarted,    // handNumber, seat = button
    HoleCards,      // seat, name, cards (the owner's only)
    TurnStarted,    // seat, name, deadline, options, amount = the stack
    ActionTaken,    // seat, action, amount put in, timedOut, bet and stack after it
    ActionRefused,  // seat, name
    PotsCollected,  // pots
    BoardDealt,     // cards = the whole board so far, street
    HandShown,      // seat, cards, category (hold'em 0-9, three-card 1-13), best
    BetReturned,    // seat, amount, stack after it, street (Showdown: returned with the payout)
    PotWon,         // pot, seat, amount, category, best
    HandEnded,      // handNumber, stacks (by seat, after the payouts)
    ToppedUp,       // seat, name, amount = the stack after the top-up
};

struct DealerEvent
{
    DealerEventType type = DealerEventType::HandEnded;
    int seat = -1;
    std::string name;
    int64_t amount = 0;
    int64_t bet = 0;    // ActionTaken: the seat's bet this round after the action
    int64_t stack = 0;  // ActionTaken: the seat's stack after the action
    ActionKind action = ActionKind::Fold;
    bool timedOut = false;
    std::vector<Card> cards;
    std::vector<Card> best;
    int category = -1;
    std::vector<int64_t> pots;
    std::vector<int64_t> stacks;
    int pot = -1;
    ActionOptions options;
    int64_t deadline = 0;
    int handNumber = 0;
    Street street = Street::None;
};

// What a table's speaker keeps of a hand until its end: the pots won and the returned bet, and
// the shown hands, each in order.
struct HandOutcome
{
    std::vector<DealerEvent> won;
    std::vector<DealerEvent> shown;
    // Keeps a HandShown, PotWon or BetReturned event.
    void Keep(const DealerEvent& e) { (e.type == DealerEventType::HandShown ? shown : won).push_back(e); }
    void Clear()
    {
        won.clear();
        shown.clear();
    }
    // The seat's stack after the hand, from its HandEnded event.
    static int64_t StackAfter(const DealerEvent& ended, int seat)
    {
        return size_t(seat) < ended.stacks.size() ? ended.stacks[size_t(seat)] : int64_t(0);
    }
};

// What a table's speaker keeps of a hand to know when nobody can bet any more: the seats still
// in it (dealt, not folded) and whether chips are left behind each (a blind may take a stack
// before the cards come). Once a betting round closes with two or more seats in and at most one
// of them with chips, the board is dealt to hands that nothing can change: they are turned up.
struct RunOutWatch
{
    std::set<int> in;
    std::map<int, bool> chipsLeft;
    bool turnedUp = false;
    // Reads a HoleCards, ActionTaken or BetReturned event; the others change nothing here.
    void Keep(const DealerEvent& e)
    {
        if (e.type == DealerEventType::HoleCards)
        {
            in.insert(e.seat);
            chipsLeft.emplace(e.seat, true);
        }
        else if (e.type == DealerEventType::ActionTaken || e.type == DealerEventType::BetReturned)
        {
            chipsLeft[e.seat] = e.stack > 0;
            if (e.type == DealerEventType::ActionTaken && e.action == ActionKind::Fold)
                in.erase(e.seat);
        }
    }
    // True once in a hand: at the first betting round's close (its pots collected) that leaves
    // nobody who can bet.
    bool TurnUpNow()
    {
        if (turnedUp || in.size() < 2)
            return false;
        size_t withChips = 0;
        for (int seat : in)
            withChips += chipsLeft[seat] ? 1 : 0;
        if (withChips > 1)
            return false;
        turnedUp = true;
        return true;
    }
    void Clear()
    {
        in.clear();
        chipsLeft.clear();
        turnedUp = false;
    }
};

struct HandAction
{
    int seat = -1;
    ActionKind action = ActionKind::Fold;
    int64_t amount = 0;
    bool timedOut = false;
    Street street = Street::None;
};

// Everything one hand did, for the records.
struct HandRecord
{
    int handNumber = 0;
    int button = -1;
    std::vector<Card> deck;
    std::vector<Card> board;
    std::vector<HandAction> actions;
    std::vector<int64_t> contributions;   // by seat
    std::vector<int64_t> pots;
    std::vector<PotPayout> payouts;
    int returnedSeat = -1;
    int64_t returned = 0;
    std::vector<int64_t> stacksAfter;     // by seat
};

struct DealerSeat
{
    bool occupied = false;
    std::string name;
    bool bot = false;
    int64_t stack = 0;
    bool sittingOut = false;
    bool leaving = false;
    int timeouts = 0;
    // This hand.
    bool inHand = false;
    bool folded = false;
    bool allIn = false;
    int64_t bet = 0;
    int64_t contributed = 0;
    std::vector<Card> hole;
    int actedAt = -1;        // the round's full-raise count at this seat's last action, -1 none
    bool needsAct = false;
};

class TableDealer
{
public:
    explicit TableDealer(const TableRules& rules);

    // The lowest free seat at `stack` chips (or the wanted one, 0-based, when free), or -1 when
    // refused (full or the wanted seat taken, the name already seated, a stack outside the
    // buy-ins). The chips come from the caller's ledger.
    int Sit(const std::string& name, int64_t stack, bool bot, int64_t now, int wanted = -1);
    // Leaves at once between hands; in a hand the seat folds at its turn and stands up, its
    // stack going back, once the pause after the hand is over (a sit back until then calls it
    // off). A dropped connection is the same.
    void Leave(const std::string& name, int64_t now);
    // false (and an ActionRefused event) unless it is this seat's turn and the request legal.
    bool Act(const std::string& name, const ActionRequest& request, int64_t now);
    void SitBack(const std::string& name);
    // Adds chips to a seat between hands (false in a hand or past the top buy-in).
    bool TopUp(const std::string& name, int64_t amount);
    void Advance(int64_t now);
    // The hand in play, if any, ends unplayed: every seat dealt in takes back what it put in
    // (folded seats too), nothing is won and no record is kept. For a table that closes in the
    // middle of a hand (the server's stop), whose chips would otherwise stay in a pot nobody wins.
    void CallOffHand();
    // A table whose rules deal no hands (TableRules::dealsHands false) deals the next `count`
    // hands, each when it is due (at the first tick at which two seats can play, and no sooner
    // than the pause after the last hand), then stays between hands again: whoever drives the
    // table (a test) decides which hands are played and when the next may start. Hands still
    // to deal add up; a table that deals hands anyway ignores it.
    void DealHands(int count) { handsToDeal += count > 0 ? count : 0; }
    // The next hand's deck in this order (then the rest): replays a recorded hand.
    void StackNextDeck(const std::vector<Card>& top) { stackedDeck = top; }

    std::vector<DealerEvent> TakeEvents();
    std::vector<HandRecord> TakeRecords();

    const TableRules& Rules() const { return rules; }
    const std::vector<DealerSeat>& Seats() const { return seats; }
    int SeatOf(const std::string& name) const;
    bool InHand() const { return street != Street::None; }
    Street CurrentStreet() const { return street; }
    int HandNumber() const { return handNumber; }
    int Button() const { return button; }
    int TurnSeat() const { return turn; }
    int64_t TurnDeadline() const { return deadline; }
    const std::vector<Card>& Board() const { return board; }
    // The pots as they stand (this round's bets not yet collected).
    std::vector<int64_t> CollectedPots() const;
    ActionOptions OptionsFor(int seat) const;
    // Stacks, bets and pots together: what the table holds.
    int64_t ChipsOnTable() const;

private:
    void StartHand(int64_t now);
    void PostForced(int seat, int64_t amount, ActionKind kind);
    void BeginRound(int64_t now, int first);
    void StartTurn(int64_t now);
    void Resolve(int seat, const ActionVerdict& verdict, bool timedOut, int64_t now);
    void AfterAction(int64_t now);
    void EndRound(int64_t now);
    void DealStreet();
    void Finish(int64_t now);
    void Payout(const PotResult& result, const std::vector<int64_t>& contributions, int64_t now);
    void ReturnBet(const PotResult& result);
    void StandUp(int seat);
    int NextSeat(int from, bool (*pick)(const DealerSeat&)) const;
    int NextToAct(int from) const;
    int LiveCount() const;
    int ActorCount() const;
    BettingState betting;
    TableRules rules;
    std::vector<DealerSeat> seats;
    Deck deck;
    std::mt19937_64 botGenerator;
    std::vector<DealerEvent> events;
    std::vector<HandRecord> records;
    HandRecord record;
    std::vector<Card> board;
    std::vector<int64_t> collected;
    Street street = Street::None;
    int handNumber = 0;
    int button = -1;
    int turn = -1;
    int64_t deadline = 0;
    int64_t botAt = 0;
    int64_t nextHandAt = 0;
    int handsToDeal = 0; // DealHands: hands left to deal while the rules deal none
    // A step held back by the showdown pause: the next street of an all-in hand, or the payout.
    enum class PendingStep : int
    {
        None,
        NextStreet,
        Payout,
    };
    PendingStep pendingStep = PendingStep::None;
    int64_t pendingAt = 0;
    PotResult shownResult;
    PotResult returnedThisHand; // the uncalled bet this hand returned, for its record
    std::vector<int64_t> shownContributions;
    std::vector<Card> stackedDeck;
};
} // namespace gameserver
