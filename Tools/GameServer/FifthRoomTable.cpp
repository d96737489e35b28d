/*
 * Plays betting rounds in each room between one user and two bots. Replies checks a command and
 * hands it to Act, which moves the chips; Proceed then reports the action and plays the bots until
 * the user must act or Finish pays the pots. StartRound takes the antes and deals, on sitting down
 * or when Tick finds a round due. Chips leave the ledger through BuyIn and go back through Stand,
 * and are held in the table's hands between the two. The methods append to one list of replies,
 * whose order the room depends on.
 */
#include "Tools/GameServer/FifthRoomTable.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Tools/GameServer/Dealer/FifthRoomRules.h"
#include "Tools/GameServer/Dealer/PotBuilder.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/RoundClock.h"
#include "Tools/GameServer/ServiceProgram.h"

#include <algorithm>

namespace gameserver
{
namespace fifthroomtable
{
namespace FR = GameLiterals::FifthRoom;
namespace X = GameLiterals::TableExits;
using Rules = FifthRoomRules;

constexpr int32_t kSeats = FifthRoomTable::kSeats;

// The room's reply commands, by their place in the room's list.
const char* Reply(int32_t index) { return FR::kReplyCommands[index]; }
const char* const kSeatTaken = Reply(0);
const char* const kSeatLeft = Reply(1);
const char* const kRoundNumber = Reply(3);
const char* const kBalanceChanged = Reply(4);
const char* const kRoundStarted = Reply(5);
const char* const kRoundReset = Reply(6);
const char* const kInitialDeal = Reply(9);
const char* const kFinalDeal = Reply(10);
const char* const kPotCollected = Reply(11);
const char* const kBetPlaced = Reply(13);
const char* const kCallPlaced = Reply(15);
const char* const kCheckPlaced = Reply(18);
const char* const kFoldPlaced = Reply(20);
const char* const kAllInPlaced = Reply(22);
const char* const kWinnerShown = Reply(23);
const char* const kShowdown = Reply(24);
const char* const kRoomNotice = Reply(25);

// A missing key and a text that fails the parse or the range both give nullopt, so callers have
// one refusal to test, and a valid 0 remains distinct from no value.
std::optional<long> Whole(const std::map<std::string, std::string>& params, const char* key, long low, long high)
{
    const auto found = params.find(key);
    long value = 0;
    if (found == params.end() || !ParseWholeNumber(found->second.c_str(), low, high, &value))
        return std::nullopt;
    return value;
}

// A stable mix of the room's name into the table's seed (FNV-1a).
uint64_t NameHash(const std::string& name)
{
    uint64_t hash = 1469598103934665603ull;
    // The unsigned char keeps bytes above 127 from being sign-extended into the hash, and the
    // unsigned product wraps by definition.
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

std::string Notice(const char* text) { return JsonReplyText(kRoomNotice).Text("text", text).Done(); }
// The user's balance in the ledger (what he holds off the table), as the room reads it: a number's
// text.
std::string Balance(Ledger& ledger, const std::string& user)
{
    return JsonReplyText(kBalanceChanged).Text("balance", std::to_string(ledger.Balance(user))).Done();
}

bool IsBotSeat(int32_t index)
{
    for (int32_t seat : FifthRoomTable::kBotSeats)
        if (seat - 1 == index)
            return true;
    return false;
}

// A hand's strength for the pots' award: back, then front, then the highest card, so that two
// hands are never equal.
uint32_t Strength(const std::vector<int32_t>& cards)
{
    // Back 7, front 4 and highest card 20 give 70000 + 400 + 21 = 70421. The card term stays below
    // 100, so it can't outweigh a point of the front value. An empty hand counts as highest card
    // 0, since max_element has nothing to point to.
    const int32_t high = cards.empty() ? 0 : *std::max_element(cards.begin(), cards.end());
    return uint32_t(Rules::Back(cards) * 10000 + Rules::Front(cards) * 100 + high + 1);
}
} // namespace fifthroomtable

bool FifthRoomTable::IsCommand(const std::string& command)
{
    namespace FR = GameLiterals::FifthRoom;
    namespace X = GameLiterals::TableExits;
    // Replies drops whatever isn't listed here before it looks at the table, so a new command has
    // to be added to this list as well as to its branch.
    for (const char* own : { FR::kSitCommand, FR::kCheckCommand, FR::kCallCommand, FR::kExtraActionCommand, FR::kFoldCommand,
                             FR::kSeatFormBetCommand, FR::kTokenFormBetCommand, FR::kAutoActionRequest, FR::kRoomNoticeRequest,
                             X::kStandUpCommand, X::kLeaveCommand })
        if (command == own)
            return true;
    return false;
}

// Moves chips from the account to the hand. The debit comes first and the chips are added only
// when it succeeds, so a failure changes neither the hand nor its chips. The hand's account must
// be set beforehand.
bool FifthRoomTable::BuyIn(Ledger& ledger, Hand& hand, int64_t amount)
{
    if (amount <= 0 || !ledger.Debit(hand.account, amount))
        return false;
    hand.chips += amount;
    return true;
}

// Finds the room's table, or creates it with both bots seated on the first request. The bots'
// buy-in is debited at that moment, so creating a table already changes the ledger.
FifthRoomTable::Table& FifthRoomTable::TableOf(Ledger& ledger, const std::string& room)
{
    auto found = m_Tables.find(room);
    if (found != m_Tables.end())
        return found->second;
    Table& table = m_Tables[room];
    table.room = room;
    // The product is taken before the exclusive or. The same m_Seed and room name give the same
    // seed again, so a table's shuffles can be repeated.
    const uint64_t seed = m_Seed * 1000003u ^ fifthroomtable::NameHash(room);
    table.deck = Deck(seed);
    // The bots draw from a generator of their own, so the number of decisions they make doesn't
    // shift the cards dealt.
    table.bots.seed(seed * 0x9E3779B97F4A7C15ull + 5);
    for (int32_t i = 0; i < 2; ++i)
    {
        Hand bot;
        bot.account = BotAccount(room, i + 1);
        bot.name = "Bot " + std::to_string(i + 1);
        bot.bot = true;
        // A bot with less than kBotBuyIn brings all it has. With a balance of 0 the buy-in is
        // refused and the bot sits without chips; StartRound then leaves it out of the hand.
        BuyIn(ledger, bot, std::min(kBotBuyIn, ledger.Balance(bot.account)));
        table.seats[size_t(kBotSeats[i] - 1)] = bot;
    }
    return table;
}

// What the seat must still add to stay in the betting round: with 300 to match and 100 already bet
// it is 200. An empty seat or index -1 owes nothing, so the user's seat can be passed without a
// check.
int64_t FifthRoomTable::OwedBy(const Table& table, int32_t seat) const
{
    if (seat < 0 || !table.seats[size_t(seat)])
        return 0;
    return std::max<int64_t>(0, table.toMatch - table.seats[size_t(seat)]->street);
}

// Counted as chips to put in, the call included: owing 200 after a last raise of 200, a raise
// takes at least 400.
int64_t FifthRoomTable::LeastRaise(const Table& table, int32_t seat) const { return OwedBy(table, seat) + table.lastRaise; }

// Gives the index of the next seat with a decision to make, or -1 when the betting round is
// closed. Folded seats and those sitting out are passed over, and so are hands without chips,
// which are already all in.
int32_t FifthRoomTable::NextToAct(const Table& table, int32_t after) const
{
    int32_t canBet = 0;
    for (const std::optional<Hand>& hand : table.seats)
        if (hand && hand->inHand && !hand->folded && hand->chips > 0)
            ++canBet;
    // The walk starts at the seat after the given one, wraps round, and reaches the given seat
    // last, since step runs up to kSeats itself.
    for (int32_t step = 1; step <= kSeats; ++step)
    {
        const int32_t i = (after + step) % kSeats;
        const std::optional<Hand>& hand = table.seats[size_t(i)];
        if (!hand || !hand->inHand || hand->folded || hand->chips == 0)
            continue;
        // A seat that owes must act even if it acted before, and even if it is the only one with
        // chips left. A seat that has matched gets a turn only while it hasn't acted.
        const bool owes = hand->street < table.toMatch;
        // The one seat that can still bet has nobody to bet against once it matched.
        if (owes || (!hand->acted && canBet > 1))
            return i;
    }
    return -1;
}

// The bets, debt and least raise are passed in, since Proceed may have cleared the betting round
// by now. The turn is read from table.toAct, which therefore has to be set before this call.
std::string FifthRoomTable::ActionReply(const Table& table, const char* command, int32_t actor, const std::vector<double>& bets, int64_t owed,
                                        int64_t least) const
{
    std::vector<double> stacks(kSeats, 0.0);
    for (int32_t i = 0; i < kSeats; ++i)
        if (table.seats[size_t(i)])
            stacks[size_t(i)] = double(table.seats[size_t(i)]->chips);
    // The terms are the player's (the only one the table answers): the room reads his call as
    // this base plus its minimum bet, and the least raise as the bet panel's lower end.
    return JsonReplyText(command)
        .Whole("next", table.toAct + 1)
        .Whole("actor", actor + 1)
        .Number("callBase", double(owed - kMinBet))
        .Number("raise", double(least))
        .Values("bets", bets)
        .Values("stacks", stacks)
        .Done();
}

// Chips are read as they stand at the call, so Finish uses this after it has paid the winnings.
std::string FifthRoomTable::Stacks(const Table& table, const char* command) const
{
    std::vector<double> stacks(kSeats, 0.0);
    std::vector<std::string> names(kSeats);
    for (int32_t i = 0; i < kSeats; ++i)
        if (table.seats[size_t(i)])
        {
            stacks[size_t(i)] = double(table.seats[size_t(i)]->chips);
            names[size_t(i)] = table.seats[size_t(i)]->name;
        }
    return JsonReplyText(command).Values("names", names).Values("stacks", stacks).Done();
}

// Opens a round, or leaves the table Idle when the user is gone, can't pay the ante, or has no
// opponent who can. On return either the user is to act or the whole round has been played.
void FifthRoomTable::StartRound(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = fifthroomtable;
    // Cleared before the early returns, so a refused start isn't due again. Finish alone sets a
    // new time, so an Idle table waits until the user stands up and sits down again.
    table.nextRoundAt = -1;
    Hand* own = table.userSeat >= 0 && table.seats[size_t(table.userSeat)] ? &*table.seats[size_t(table.userSeat)] : nullptr;
    if (own == nullptr)
    {
        table.phase = Phase::Idle;
        return;
    }
    if (own->chips < kAnte)
    {
        table.phase = Phase::Idle;
        replies.push_back(D::Notice(kRefusalText));
        return;
    }
    // A bot short of the ante buys in again from its balance.
    for (std::optional<Hand>& hand : table.seats)
        if (hand && hand->bot && hand->chips < kAnte)
            BuyIn(ledger, *hand, std::min(kBotBuyIn - hand->chips, ledger.Balance(hand->account)));
    // Counted after the bots' fresh buy-ins, so a bot that could refill its chips is in.
    int32_t playing = 0;
    for (std::optional<Hand>& hand : table.seats)
        if (hand)
        {
            // Taken before the ante, so that the round's record can show chipsBefore less put plus
            // won as chipsAfter.
            hand->before = hand->chips;
            hand->put = hand->street = 0;
            hand->folded = hand->acted = hand->raised = false;
            hand->cards.clear();
            // Hands that sit out are reset too, so no bets, cards or flags of the last round are
            // left on them.
            hand->inHand = hand->chips >= kAnte;
            playing += hand->inHand ? 1 : 0;
        }
    if (playing < 2)
    {
        table.phase = Phase::Idle;
        replies.push_back(D::Notice(kRefusalText));
        return;
    }
    // Reached only when the round really starts, so refused starts leave no gaps in the numbers.
    ++table.round;
    // The button moves to the next seat in the hand.
    for (int32_t step = 1; step <= kSeats; ++step)
    {
        const int32_t i = (table.button + step) % kSeats;
        if (table.seats[size_t(i)] && table.seats[size_t(i)]->inHand)
        {
            table.button = i;
            break;
        }
    }
    // The ante goes into put but not into street or toMatch. It counts for the pots, yet nobody
    // owes anything at first, so the first seat may check.
    table.toMatch = 0;
    table.lastRaise = kMinBet;
    table.phase = Phase::First;
    // Must come before the draws below, which take the cards of this round from the deck.
    table.deck.Shuffle();
    std::vector<double> antes(kSeats, 0.0), stacks(kSeats, 0.0);
    std::vector<std::string> names(kSeats);
    int64_t pot = 0;
    for (int32_t i = 0; i < kSeats; ++i)
    {
        std::optional<Hand>& hand = table.seats[size_t(i)];
        if (!hand)
            continue;
        names[size_t(i)] = hand->name;
        if (hand->inHand)
        {
            // A hand with exactly the ante is left with 0 chips: it stays in the hand but gets no
            // turn.
            hand->chips -= kAnte;
            hand->put = kAnte;
            antes[size_t(i)] = double(kAnte);
            pot += kAnte;
            for (int32_t k = 0; k < 3; ++k)
                hand->cards.push_back(FifthRoomRules::Draw(table.deck));
        }
        stacks[size_t(i)] = double(hand->chips);
    }
    // Found after the antes are paid, so that hands they emptied are passed over.
    table.toAct = NextToAct(table, table.button);
    // The room starts a turn a second after the round's start: only the player's is started
    // there, the bots' turns come with their actions.
    const int32_t next = table.toAct == table.userSeat ? table.toAct + 1 : 0;
    replies.push_back(JsonReplyText(D::kRoundStarted)
                          .Whole("next", next)
                          .Number("pot", double(pot))
                          .Values("bets", antes)
                          .Values("stacks", stacks)
                          .Values("names", names)
                          .Done());
    // The round's number after its start, which takes the last round's winner marks down: each
    // reply is written on its own and the room may handle them in different frames, and its
    // number only sets the round's caption, so a number first would show beside the last
    // round's result for a frame.
    replies.push_back(JsonReplyText(D::kRoundNumber).Whole("round", table.round).Done());
    // Each player sees his own cards only.
    std::vector<int32_t> first(kSeats, 0), second(kSeats, 0);
    first[size_t(table.userSeat)] = FifthRoomRules::FrontPoints(own->cards);
    second[size_t(table.userSeat)] = FifthRoomRules::BackPoints(own->cards);
    // The opening terms are sent for the user's seat even when a bot acts first; the replies to
    // the bots' actions then bring newer ones.
    JsonReplyText deal(D::kInitialDeal);
    deal.Number("callBase", double(OwedBy(table, table.userSeat) - kMinBet))
        .Number("raise", double(LeastRaise(table, table.userSeat)))
        .Values("firstValues", first)
        .Values("secondValues", second);
    for (int32_t k = 0; k < 3; ++k)
    {
        std::vector<int32_t> cards(kSeats, FifthRoomRules::kNoCard);
        cards[size_t(table.userSeat)] = own->cards[size_t(k)];
        deal.Values(("cards" + std::to_string(k + 1)).c_str(), cards);
    }
    replies.push_back(deal.Values("stacks", stacks).Values("bets", antes).Values("names", names).Done());
    // Three ways on: the user's turn waits for a command; with no seat able to bet, Proceed runs
    // with nothing to report and deals on to the showdown; otherwise the first bot acts. BotTurn
    // doesn't move toAct, so both arguments of the last call mean the same seat.
    if (table.toAct == table.userSeat)
        return;
    if (table.toAct < 0)
        Proceed(table, table.button, nullptr, replies);
    else
        Proceed(table, table.toAct, BotTurn(table, table.toAct), replies);
}

// Applies one action to an occupied seat and returns the reply command that reports it. A null
// result means the action was refused, and the refusals come before any change, so the table is as
// it was. The caller has to check whose turn it is.
const char* FifthRoomTable::Act(Table& table, int32_t seat, const std::string& kind, int64_t amount)
{
    namespace D = fifthroomtable;
    namespace FR = GameLiterals::FifthRoom;
    Hand& hand = *table.seats[size_t(seat)];
    const int64_t owed = OwedBy(table, seat);
    // Moves chips from the stack into both the round's total (put) and the betting round's
    // (street).
    auto put = [&](int64_t chips) {
        hand.chips -= chips;
        hand.put += chips;
        hand.street += chips;
        if (hand.street > table.toMatch)
        {
            // A raise of at least the last one sets the next least raise; the others act again.
            table.lastRaise = std::max(table.lastRaise, hand.street - table.toMatch);
            table.toMatch = hand.street;
            for (std::optional<Hand>& other : table.seats)
                if (other && &*other != &hand)
                    other->acted = false;
        }
    };
    const char* command = nullptr;
    if (kind == FR::kCheckCommand)
    {
        if (owed > 0)
            return nullptr;
        command = D::kCheckPlaced;
    }
    else if (kind == FR::kCallCommand)
    {
        // A call of nothing is a check (the room labels it so); one the chips cannot cover goes
        // all in.
        const int64_t paid = std::min(owed, hand.chips);
        // Paying at most what is owed can't lift street above toMatch, so a call reopens nothing
        // for the others.
        put(paid);
        // A call that takes the last chips is reported as all in, even when it covers the whole
        // debt.
        command = hand.chips == 0 && paid > 0 ? D::kAllInPlaced : D::kCallPlaced;
    }
    else if (kind == FR::kFoldCommand)
    {
        // Only the flag changes: what the hand has put in remains a contribution when Finish
        // builds the pots.
        hand.folded = true;
        command = D::kFoldPlaced;
    }
    else if (kind == FR::kExtraActionCommand)
    {
        if (hand.chips == 0)
            return nullptr;
        // May be less than the debt, more than it, or a full raise; the helper above changes the
        // match only when street exceeds it.
        put(hand.chips);
        command = D::kAllInPlaced;
    }
    else
    {
        // A bet or raise adds the amount: at least the call and the least raise, at most the
        // chips (all of them when they fall short of the least raise but cover the call).
        const bool allIn = amount == hand.chips && amount > owed;
        // Owing 200 with a least raise of 400 and 300 chips, a bet of 300 passes as all in, while
        // 250 is refused. With just 200 chips a bet of 200 is refused too, since it only covers
        // the call.
        if (amount <= 0 || amount > hand.chips || (amount < LeastRaise(table, seat) && !allIn))
            return nullptr;
        put(amount);
        hand.raised = true;
        command = hand.chips == 0 ? D::kAllInPlaced : D::kBetPlaced;
    }
    // Set after the chips have moved, and needed for the betting round to close: NextToAct would
    // otherwise offer a seat that has matched another turn.
    hand.acted = true;
    return command;
}

// Plays one decision for a bot and returns its reply command. The result isn't null: a fold is
// accepted at any time, a refused raise falls back to a check or call, and the choice between
// those two follows the debt.
const char* FifthRoomTable::BotTurn(Table& table, int32_t seat)
{
    namespace FR = GameLiterals::FifthRoom;
    Hand& bot = *table.seats[size_t(seat)];
    const int64_t owed = OwedBy(table, seat);
    const int64_t least = LeastRaise(table, seat);
    // One raise per betting round, as the flag is cleared only when a new one starts. This also
    // bounds the loop in Proceed, since bots can't raise each other without end.
    const bool canRaise = !bot.raised && bot.chips > least;
    switch (FifthRoomRules::BotChoice(bot.cards, owed, canRaise, table.bots))
    {
    case FifthRoomRules::Choice::Fold:
        return Act(table, seat, FR::kFoldCommand, 0);
    case FifthRoomRules::Choice::Raise:
    {
        // The least raise and up to two minimum bets more, within the chips.
        const int64_t amount = std::min(bot.chips, least + kMinBet * int64_t(DrawBelow(table.bots, 3)));
        // The amount may have been cut to the bot's chips; should the bet be refused, the turn
        // goes on as a check or call.
        if (const char* command = Act(table, seat, FR::kSeatFormBetCommand, amount))
            return command;
        break;
    }
    case FifthRoomRules::Choice::CheckOrCall:
        break;
    }
    // A check is accepted only when nothing is owed, so the debt picks the command.
    return Act(table, seat, owed > 0 ? FR::kCallCommand : FR::kCheckCommand, 0);
}

// Antes are not in these figures, as they are kept in put alone.
std::vector<double> FifthRoomTable::StreetBets(const Table& table)
{
    std::vector<double> bets(kSeats, 0.0);
    for (int32_t i = 0; i < kSeats; ++i)
        if (table.seats[size_t(i)])
            bets[size_t(i)] = double(table.seats[size_t(i)]->street);
    return bets;
}

// Carries the round on after an action by the actor, with command as the reply that reports it, or
// null when there is nothing to report. Each pass reports the last action, then plays one bot. It
// returns with the user to act or after Finish.
void FifthRoomTable::Proceed(Table& table, int32_t actor, const char* command, std::vector<std::string>& replies)
{
    while (true)
    {
        // Copied before the streets can be cleared below, so the closing action still shows the
        // bets it closed.
        const std::vector<double> bets = StreetBets(table);
        int32_t live = 0;
        for (const std::optional<Hand>& hand : table.seats)
            if (hand && hand->inHand && !hand->folded)
                ++live;
        // At most one hand hasn't folded, so the round ends at once and no cards are shown,
        // whichever betting round it is.
        if (live <= 1)
        {
            table.toAct = -1;
            if (command)
                replies.push_back(ActionReply(table, command, actor, bets, OwedBy(table, table.userSeat), LeastRaise(table, table.userSeat)));
            Finish(table, false, replies);
            return;
        }
        int32_t next = NextToAct(table, actor);
        if (next >= 0)
        {
            // Set before the reply is built, as the reply takes the next seat from it. The terms
            // sent are the user's, even if a bot is next.
            table.toAct = next;
            if (command)
                replies.push_back(ActionReply(table, command, actor, bets, OwedBy(table, table.userSeat), LeastRaise(table, table.userSeat)));
        }
        else if (table.phase == Phase::First)
        {
            // The first betting round is over: its bets join the pot, the fourth card is dealt
            // and the second round starts at the seat after the button.
            int64_t total = 0;
            for (std::optional<Hand>& hand : table.seats)
                if (hand)
                {
                    // Folded hands are included, since their bets also go to the pot. Only street
                    // is cleared; put keeps the whole round's total for Finish.
                    total += hand->street;
                    hand->street = 0;
                    hand->acted = hand->raised = false;
                }
            table.toMatch = 0;
            table.lastRaise = kMinBet;
            // Has to follow the resets above: with the old acted flags and matched bets, no seat
            // would be found.
            next = NextToAct(table, table.button);
            table.toAct = next;
            // The closing action shows the closed round's bets and the new round's terms.
            if (command)
                replies.push_back(ActionReply(table, command, actor, bets, 0, kMinBet));
            FinalDeal(table, total, replies);
            // No two hands can still bet against each other, so the second betting round is
            // skipped and the cards are shown.
            if (next < 0)
            {
                Finish(table, true, replies);
                return;
            }
        }
        else
        {
            // The second betting round is over with several hands left, which leads to a showdown.
            table.toAct = -1;
            if (command)
                replies.push_back(ActionReply(table, command, actor, bets, OwedBy(table, table.userSeat), LeastRaise(table, table.userSeat)));
            Finish(table, true, replies);
            return;
        }
        // Leaves toAct on the user, which Replies requires before it accepts an action. A user who
        // has folded isn't found by NextToAct, so after a fold the bots play on to the end.
        if (next == table.userSeat)
            return;
        command = BotTurn(table, next);
        actor = next;
    }
}

// Deals the fourth card to the hands still in and reports it. The amount collected is the first
// betting round's bets without the antes, which the round's start already showed as its pot.
void FifthRoomTable::FinalDeal(Table& table, int64_t collected, std::vector<std::string>& replies)
{
    namespace D = fifthroomtable;
    // Tells Proceed that the next closed betting round is the last one.
    table.phase = Phase::Second;
    std::vector<std::string> names(kSeats);
    std::vector<int32_t> first(kSeats, 0), second(kSeats, 0);
    std::vector<std::vector<int32_t>> cards(4, std::vector<int32_t>(kSeats, FifthRoomRules::kNoCard));
    for (int32_t i = 0; i < kSeats; ++i)
    {
        std::optional<Hand>& hand = table.seats[size_t(i)];
        if (!hand)
            continue;
        names[size_t(i)] = hand->name;
        // Bots draw as well, though only the user's cards go into the reply.
        if (hand->inHand && !hand->folded)
            hand->cards.push_back(FifthRoomRules::Draw(table.deck));
        if (i == table.userSeat && hand->inHand)
        {
            first[size_t(i)] = FifthRoomRules::FrontPoints(hand->cards);
            second[size_t(i)] = FifthRoomRules::BackPoints(hand->cards);
            // The lists go by card, then by seat. A user who folded has three cards, so the fourth
            // list keeps the no-card code at the user's seat.
            for (size_t k = 0; k < hand->cards.size() && k < 4; ++k)
                cards[k][size_t(i)] = hand->cards[k];
        }
    }
    JsonReplyText deal(D::kFinalDeal);
    deal.Number("pot", double(collected)).Values("firstValues", first).Values("secondValues", second);
    for (int32_t k = 0; k < 4; ++k)
        deal.Values(("cards" + std::to_string(k + 1)).c_str(), cards[size_t(k)]);
    replies.push_back(deal.Values("names", names).Done());
}

// Pays the pots, records the round and reports it, then schedules the next one. The payment comes
// before the stacks are read, and the record is filled before the hand's round values are cleared.
void FifthRoomTable::Finish(Table& table, bool shown, std::vector<std::string>& replies)
{
    namespace D = fifthroomtable;
    namespace FR = GameLiterals::FifthRoom;
    int64_t street = 0;
    std::vector<int64_t> contributions(kSeats, 0);
    // Empty seats and hands sitting out begin as out with no contribution. A folded hand is out
    // too, but its contribution still counts.
    std::vector<bool> out(kSeats, true);
    std::vector<uint32_t> strength(kSeats, 0);
    for (int32_t i = 0; i < kSeats; ++i)
        if (const std::optional<Hand>& hand = table.seats[size_t(i)]; hand && hand->inHand)
        {
            street += hand->street;
            contributions[size_t(i)] = hand->put;
            out[size_t(i)] = hand->folded;
            strength[size_t(i)] = D::Strength(hand->cards);
        }
    // Covers the current betting round only, as the bets of an earlier one were collected with the
    // fourth card.
    if (street > 0)
        replies.push_back(JsonReplyText(D::kPotCollected).Number("amount", double(street)).Done());
    // The pots as the seats' contributions cut them; an uncalled top bet goes back.
    const PotResult pots = PotBuilder::Build(contributions, out);
    std::vector<int64_t> won(kSeats, 0);
    if (pots.returnedSeat >= 0)
        won[size_t(pots.returnedSeat)] += pots.returned;
    // The pot shown leaves out the returned bet, while the record's pot includes it and so equals
    // what was paid in.
    int64_t pot = 0;
    for (const Pot& p : pots.pots)
        pot += p.amount;
    for (const PotPayout& payout : PotBuilder::Award(pots.pots, strength, table.button, kSeats))
        won[size_t(payout.seat)] += payout.amount;
    // The room shows one winner: the seat that takes the most.
    int32_t winner = 0;
    // The strict comparison keeps the lowest seat on equal amounts. A returned bet counts towards
    // a seat's amount.
    for (int32_t i = 0; i < kSeats; ++i)
        if (won[size_t(i)] > won[size_t(winner)])
            winner = i;

    RoundRecord record;
    record.round = table.round;
    // The record counts seats from 1; the showdown reply below sends the index from 0.
    record.winnerSeat = winner + 1;
    record.pot = pot + pots.returned;
    record.shown = shown;
    std::vector<std::string> names(kSeats), statuses(kSeats);
    std::vector<int32_t> first(kSeats, 0), second(kSeats, 0);
    std::vector<std::vector<int32_t>> cards(4, std::vector<int32_t>(kSeats, FifthRoomRules::kNoCard));
    std::vector<double> gains(kSeats, 0.0), stacks(kSeats, 0.0);
    for (int32_t i = 0; i < kSeats; ++i)
    {
        std::optional<Hand>& hand = table.seats[size_t(i)];
        if (!hand)
            continue;
        names[size_t(i)] = hand->name;
        // Keeps its name and stack in the replies but gets no entry in the record.
        if (!hand->inHand)
        {
            stacks[size_t(i)] = double(hand->chips);
            continue;
        }
        hand->chips += won[size_t(i)];
        stacks[size_t(i)] = double(hand->chips);
        // A folded hand gets a status and no cards. The others show theirs only at a showdown, so
        // a round won by folds doesn't reveal the winner's hand.
        if (hand->folded)
            statuses[size_t(i)] = FR::kFoldStatus;
        else if (shown)
        {
            first[size_t(i)] = FifthRoomRules::FrontPoints(hand->cards);
            second[size_t(i)] = FifthRoomRules::BackPoints(hand->cards);
            for (size_t k = 0; k < hand->cards.size() && k < 4; ++k)
                cards[k][size_t(i)] = hand->cards[k];
        }
        // Only a net gain is shown: 500 put in and 900 won give 400, while 200 won from the same
        // 500 gives 0.
        if (won[size_t(i)] > hand->put)
            gains[size_t(i)] = double(won[size_t(i)] - hand->put);
        SeatResult result;
        result.account = hand->account;
        result.seat = i + 1;
        result.chipsBefore = hand->before;
        result.put = hand->put;
        result.won = won[size_t(i)];
        result.chipsAfter = hand->chips;
        result.cards = hand->cards;
        result.folded = hand->folded;
        record.seats.push_back(std::move(result));
        // Cleared after the result is stored. The winnings are in the chips by now, so Held would
        // count the stake twice if put and inHand stayed set.
        hand->street = 0;
        hand->put = 0;
        hand->inHand = false;
    }
    JsonReplyText showdown(D::kShowdown);
    showdown.Whole("winner", winner)
        .Flag("noReveal", !shown)
        .Number("pot", double(pot))
        .Text("winAmount", std::to_string(won[size_t(winner)]))
        .Values("firstValues", first)
        .Values("secondValues", second);
    for (int32_t k = 0; k < 4; ++k)
        showdown.Values(("cards" + std::to_string(k + 1)).c_str(), cards[size_t(k)]);
    replies.push_back(showdown.Values("statuses", statuses).Values("names", names).Done());
    replies.push_back(JsonReplyText(D::kWinnerShown).Values("names", names).Values("amounts", gains).Done());
    replies.push_back(Stacks(table, D::kRoundReset));
    table.rounds.push_back(std::move(record));
    // Drops the oldest round, so the list holds kKeptRounds at most.
    if (table.rounds.size() > kKeptRounds)
        table.rounds.erase(table.rounds.begin());
    table.phase = Phase::Over;
    table.toAct = -1;
    // Counted from the time of the last Tick, as nothing else updates m_Now.
    table.nextRoundAt = m_Now + m_PauseMs;
}

// Handles one command for a room. A refusal returns the notice alone; an accepted action returns
// its own reply and those of everything played up to the user's next turn.
std::vector<std::string> FifthRoomTable::Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                                 const std::map<std::string, std::string>& params)
{
    namespace D = fifthroomtable;
    namespace FR = GameLiterals::FifthRoom;
    namespace X = GameLiterals::TableExits;
    std::vector<std::string> replies;
    // Checked before TableOf, so an unknown room or command doesn't create a table or buy bots in.
    if (!IsRoom(room) || !IsCommand(command))
        return replies;
    Table& table = TableOf(ledger, room);
    // The room asks for its notice as it opens: the bots' seats and the user's balance come with
    // it.
    if (command == FR::kRoomNoticeRequest)
    {
        replies.push_back(D::Notice(kNoticeText));
        for (int32_t i = 0; i < kSeats; ++i)
            if (const std::optional<Hand>& hand = table.seats[size_t(i)]; hand && hand->bot)
                replies.push_back(
                    JsonReplyText(D::kSeatTaken).Whole("seat", i + 1).Number("amount", double(hand->chips)).Text("name", hand->name).Text("avatar", "").Done());
        replies.push_back(D::Balance(ledger, user));
        return replies;
    }
    // The pre-selected action the room sends at each showdown: the room plays it itself when
    // the player's next turn comes.
    if (command == FR::kAutoActionRequest)
        return replies;
    if (command == FR::kSitCommand)
    {
        // The seat and the amount must both be present and in range; unlike the chips in other
        // requests, the buy-in has no default.
        const std::optional<long> seat = D::Whole(params, X::kKeySeat, 1, kSeats);
        const std::optional<long> amount = D::Whole(params, FR::kKeyBuyInAmount, long(kMinBuyIn), long(kMaxBuyIn));
        Hand own;
        own.account = own.name = user;
        // The buy-in stands last because it debits the ledger: the other checks have passed by
        // then, so a refusal takes no chips. A table holds one user, so a second sit command is
        // refused until the first user has left.
        if (!seat || !amount || !table.user.empty() || table.seats[size_t(*seat - 1)] || !BuyIn(ledger, own, int64_t(*amount)))
            return { D::Notice(kRefusalText) };
        const int32_t index = int32_t(*seat - 1);
        table.seats[size_t(index)] = own;
        table.user = user;
        table.userSeat = index;
        replies.push_back(JsonReplyText(D::kSeatTaken).Whole("seat", index + 1).Number("amount", double(own.chips)).Text("name", user).Text("avatar", "").Done());
        // After the seat (the room takes the buy-in off its own figure there): the ledger's
        // balance without the buy-in, which the header and the room's line show while she sits.
        replies.push_back(D::Balance(ledger, user));
        StartRound(ledger, table, replies);
        return replies;
    }
    // Everything else is the player's own seat's: a request that names a seat names his.
    if (table.user != user || table.userSeat < 0)
        return { D::Notice(kRefusalText) };
    // Leaving the seat out is allowed. A seat that can't be read gives nullopt, which differs from
    // the user's number and is refused as well.
    if (params.count(X::kKeySeat) != 0 && D::Whole(params, X::kKeySeat, 1, kSeats) != std::optional<long>(table.userSeat + 1))
        return { D::Notice(kRefusalText) };
    if (command == X::kStandUpCommand || command == X::kLeaveCommand)
    {
        // Kept for the reply, since Stand sets userSeat to -1.
        const int32_t seat = table.userSeat;
        Stand(ledger, table, replies);
        replies.push_back(JsonReplyText(D::kSeatLeft).Whole("seat", seat + 1).Done());
        // After the seat went (the room adds the chips it showed to its own figure): the ledger's
        // balance with the chips back.
        replies.push_back(D::Balance(ledger, user));
        return replies;
    }
    const bool running = table.phase == Phase::First || table.phase == Phase::Second;
    // Rejects actions between rounds and those sent out of turn before they reach Act, which
    // checks neither.
    if (!running || table.toAct != table.userSeat)
        return { D::Notice(kRefusalText) };
    // Stays 0 for a check, call, fold or all-in, for which Act ignores it.
    int64_t amount = 0;
    if (command == FR::kSeatFormBetCommand || command == FR::kTokenFormBetCommand)
    {
        const char* key = command == FR::kSeatFormBetCommand ? FR::kKeyAmountSeatForm : FR::kKeyAmountTokenForm;
        const std::optional<long> whole = D::Whole(params, key, 1, 1000000000L);
        if (!whole)
            return { D::Notice(kRefusalText) };
        amount = int64_t(*whole);
    }
    const char* reply = Act(table, table.userSeat, command, amount);
    // Act changed nothing, so it is still the user's turn and another action can follow.
    if (reply == nullptr)
        return { D::Notice(kRefusalText) };
    Proceed(table, table.userSeat, reply, replies);
    return replies;
}

// Takes the user off the table and puts the chips back in the ledger. It needs a seated user, and
// the replies of a round it plays out come before the seat is emptied.
void FifthRoomTable::Stand(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace FR = GameLiterals::FifthRoom;
    const int32_t seat = table.userSeat;
    Hand& own = *table.seats[size_t(seat)];
    // A hand in play folds and the round is played out; his chips in the pot stay there.
    const bool running = table.phase == Phase::First || table.phase == Phase::Second;
    if (running && own.inHand && !own.folded)
    {
        const char* reply = Act(table, seat, FR::kFoldCommand, 0);
        // When it was the user's turn, the fold is reported and play moves on from that seat;
        // otherwise play goes on from the seat whose turn it was, with no action to report.
        if (table.toAct == seat)
            Proceed(table, seat, reply, replies);
        else
            Proceed(table, table.toAct, nullptr, replies);
    }
    // Comes after the round is played out, because Finish may still add to these chips, and before
    // the reset, which ends the life of the hand that own refers to.
    ledger.Credit(own.account, own.chips);
    table.seats[size_t(seat)].reset();
    table.user.clear();
    table.userSeat = -1;
    // Cancels the round that Finish has just scheduled, as nobody is left to play it.
    table.nextRoundAt = -1;
    if (table.phase != Phase::First && table.phase != Phase::Second)
        table.phase = Phase::Idle;
}

std::vector<std::pair<std::string, std::string>> FifthRoomTable::Tick(Ledger& ledger, int64_t now)
{
    // Stored before the rounds open: one that plays to its end inside StartRound sets the next due
    // time from it.
    m_Now = now;
    return OpenDueRounds(m_Tables, now, [&](Table& table, std::vector<std::string>& replies) { StartRound(ledger, table, replies); });
}

// Stands the user up from every table where the user sits. The replies are collected only because
// Stand needs a list, and are then dropped.
void FifthRoomTable::Leave(Ledger& ledger, const std::string& user)
{
    for (auto& [room, table] : m_Tables)
        if (table.user == user && table.userSeat >= 0)
        {
            std::vector<std::string> unsent;
            Stand(ledger, table, unsent);
        }
}

// Returns a copy, oldest round first. Asking about an unknown room gives an empty list and creates
// no table.
std::vector<FifthRoomTable::RoundRecord> FifthRoomTable::Rounds(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? std::vector<RoundRecord>() : found->second.rounds;
}

// Sums what an account has at the tables, stakes of a running round included: 4500 chips with 500
// put in count as 5000. It works for bot accounts too, since it compares the account and not the
// user's seat.
int64_t FifthRoomTable::Held(const std::string& user) const
{
    int64_t held = 0;
    for (const auto& [room, table] : m_Tables)
        for (const std::optional<Hand>& hand : table.seats)
            if (hand && hand->account == user)
                held += hand->chips + (hand->inHand ? hand->put : 0);
    return held;
}
} // namespace gameserver
