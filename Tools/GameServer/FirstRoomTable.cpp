/*
 * Plays the first room's rounds, with one table per room name holding at most one user, two bots
 * and the house. Replies checks a request against the seat and the phase: a sit opens the bets, a
 * bet deals, and the play actions lead to FinishRound, which settles and leaves the round over
 * until Tick, or the user's next hit or stand, opens another. Stakes leave the ledger when they
 * are placed and reach the house's account at the settling. In between they exist just in the
 * seat's hands and insurance, which is what Held adds up.
 */
#include "Tools/GameServer/FirstRoomTable.h"

#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/JsonReplyText.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/RoundClock.h"
#include "Tools/GameServer/ThirdRoomTable.h"

#include <algorithm>

namespace gameserver
{
namespace firstroomtable
{
namespace R1 = Game::Room1Literals;
namespace BetLit = Game::RoomLiterals;

// Fills the unused places of a hand's card list and also stands for the house's face-down card in
// the opening deal. It is distinct from kNoDeal, which marks a whole seat without cards.
constexpr int32_t kNoCard = 52;
// The seats with no cards in the opening deal.
constexpr int32_t kNoDeal = -1;
// A hand's card list in a dealt card message: seven places.
constexpr size_t kHandPlaces = 7;
constexpr const char kHouseName[] = "Dealer";

// The 1-based seat a request names: a whole number from 1 to the seats.
std::optional<int32_t> SeatParam(const std::map<std::string, std::string>& params, const char* key)
{
    const auto found = params.find(key);
    if (found == params.end())
        return std::nullopt;
    // The range is checked on the 64-bit number before it is narrowed: 4294967297 cut to 32 bits
    // would be 1, a valid seat.
    const std::optional<int64_t> seat = ParseAmount(found->second);
    if (!seat || *seat < 1 || *seat > FirstRoomTable::kSeats)
        return std::nullopt;
    return int32_t(*seat);
}

// Mixes each byte in by xor and multiply, so the result depends on nothing but the name. std::hash
// may give other values under another library, and the table's seeds would change with it.
// Overflow wraps, as unsigned arithmetic does.
uint64_t NameHash(const std::string& name)
{
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}

// An amount as the room shows it: thousands grouped with ",".
std::string Grouped(int64_t value)
{
    // The sign is taken off first and put back at the end, so that the grouping counts digits
    // alone: otherwise -123456 would come out as "-,123,456".
    std::string digits = std::to_string(value < 0 ? -value : value);
    // Works from the right, so earlier commas don't shift the places still to come. 1234567 gets
    // one at 4 ("1234,567"), then at 1 ("1,234,567"), and stops at -2. With 123456 the second
    // place is 0, which ends the loop before a leading comma. The index is signed because short
    // numbers start below zero.
    for (int64_t at = int64_t(digits.size()) - 3; at > 0; at -= 3)
        digits.insert(size_t(at), ",");
    return value < 0 ? "-" + digits : digits;
}

// Sent alone in place of other replies when a request is one of this table's but can't be taken
// now.
std::string Refusal() { return JsonReplyText(R1::kCommands[26]).Done(); }

// Gives exactly the asked number of places: three cards in seven places are three codes and four
// of kNoCard, and cards beyond the last place are left out. FinishRound passes the hand's own size
// to get a list without filling.
std::vector<int32_t> Codes(const std::vector<Card>& cards, size_t places)
{
    std::vector<int32_t> codes(places, kNoCard);
    for (size_t i = 0; i < cards.size() && i < places; ++i)
        codes[i] = ThirdRoomTable::WireCode(cards[i]);
    return codes;
}

} // namespace firstroomtable

// Takes the first card room's name itself, or that name followed by a space and anything more. The
// space matters: a longer name that merely starts with the same letters is another room.
bool FirstRoomTable::IsRoom(const std::string& room)
{
    const std::string name = GameLiterals::CardRooms::kRooms[0].name;
    return room == name || room.rfind(name + " ", 0) == 0;
}

// Adds up all that comes back to a seat, stakes included, so FinishRound has to subtract the
// stakes to find a gain or loss. The insurance is worked out from the house's cards and its own
// stake, apart from the hands. More than one hand means a split, which has its own payout rule.
// Hands and bets are matched by index.
int64_t FirstRoomTable::SeatPayout(const std::vector<Card>& house, const std::vector<std::vector<Card>>& hands, const std::vector<int64_t>& bets,
                                   int64_t insurance)
{
    int64_t paid = TwentyOneRules::InsurancePayout(house, insurance);
    const bool split = hands.size() > 1;
    for (size_t i = 0; i < hands.size() && i < bets.size(); ++i)
        paid += split ? TwentyOneRules::SplitHandPayout(hands[i], house, bets[i]) : TwentyOneRules::Payout(hands[i], house, bets[i]);
    return paid;
}

std::string FirstRoomTable::BotAccount(const std::string& room, int32_t bot) { return HouseSeatAccount(room, "bot" + std::to_string(bot)); }

std::string FirstRoomTable::HouseAccount(const std::string& room) { return "house@" + room; }

std::string FirstRoomTable::Balance(Ledger& ledger, const std::string& user)
{
    return JsonReplyText(firstroomtable::R1::kCommands[23]).Text("balance", std::to_string(ledger.Balance(user))).Done();
}

// Finds the room's table, or sets it up on the first request that needs it: deck, bot draws, house
// bank and both bots. Callers can therefore rely on the bot seats being filled.
FirstRoomTable::Table& FirstRoomTable::TableOf(Ledger& ledger, const std::string& room)
{
    auto found = m_Tables.find(room);
    if (found != m_Tables.end())
        return found->second;
    Table& table = m_Tables[room];
    table.room = room;
    // Mixing in the room's name gives the rooms different seeds from one m_Seed, whatever order
    // their tables are made in. The bots' draws get a seed derived from it, so they don't use up
    // the deck's numbers.
    const uint64_t seed = m_Seed * 1000003u ^ firstroomtable::NameHash(room);
    table.deck = Deck(seed);
    table.bots.seed(seed * 0x9E3779B97F4A7C15ull + 7);
    // A balance still at the ledger's default is taken for an account not yet set up. A house with
    // any other balance keeps it, so making the table anew doesn't refill the bank.
    if (ledger.Balance(HouseAccount(room)) == Ledger::kDefaultBalance)
        ledger.SetBalance(HouseAccount(room), kHouseBank);
    for (int32_t i = 0; i < 2; ++i)
    {
        Seat bot;
        bot.account = BotAccount(room, i + 1);
        bot.name = "Bot " + std::to_string(i + 1);
        bot.bot = true;
        table.seats[size_t(kBotSeats[i] - 1)] = bot;
    }
    return table;
}

// Starts a round: clears what the last one left at each seat and sends the names with balances,
// the round's number and the countdown. No chips are staked yet, and the user's seat must already
// be filled in to be listed.
void FirstRoomTable::OpenBets(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    ++table.round;
    table.phase = Phase::Betting;
    // Drops the opening time that FinishRound set, since the round it was meant for opens here,
    // whether the clock or the user asked for it.
    table.nextRoundAt = -1;
    table.house.clear();
    // A bot that cannot make the minimum bet is bought back in out of the house's account, up to
    // the chips it started with, so that it goes on playing and no chip is made.
    for (int32_t number : kBotSeats)
        if (std::optional<Seat>& bot = table.seats[size_t(number - 1)]; bot && ledger.Balance(bot->account) < kLimits.minimum)
        {
            // With a starting stake of 1000 and 30 chips left, 970 are moved. The credit depends
            // on the debit, so a house that can't pay leaves the bot as it is, and PlaceBets then
            // passes over it.
            const int64_t amount = kBotStake - ledger.Balance(bot->account);
            if (ledger.Debit(HouseAccount(table.room), amount))
                ledger.Credit(bot->account, amount);
        }
    // Both lists have a place per seat; a free seat keeps its empty texts.
    std::vector<std::string> names(kSeats), amounts(kSeats);
    for (int32_t i = 0; i < kSeats; ++i)
        if (std::optional<Seat>& seat = table.seats[size_t(i)])
        {
            seat->hands.clear();
            seat->active = 0;
            seat->insurance = 0;
            seat->chose = false;
            names[size_t(i)] = seat->name;
            amounts[size_t(i)] = D::Grouped(ledger.Balance(seat->account));
        }
    // The house's seat shows its bank (the room counts the house's takings from it).
    names[size_t(kHouseSeat - 1)] = D::kHouseName;
    amounts[size_t(kHouseSeat - 1)] = D::Grouped(ledger.Balance(HouseAccount(table.room)));
    replies.push_back(JsonReplyText(D::R1::kCommands[3]).Values("names", names).Values("amountTexts", amounts).Done());
    replies.push_back(JsonReplyText(D::R1::kCommands[22]).Whole("round", table.round).Done());
    replies.push_back(JsonReplyText(D::R1::kCommands[4]).Whole("seconds", kCountdownSeconds).Done());
}

// Describes the seat's hands in full after a card, not just the new card, so it must be called
// once the card is in the hand and before the hands are cleared. "hand" is the one that took the
// card and "turn" the seat to act next. The house has no Seat entry, so its cards come from the
// table.
std::string FirstRoomTable::CardDealt(const Table& table, int32_t seatNumber, size_t hand, int32_t turn) const
{
    namespace D = firstroomtable;
    std::vector<Card> first, second;
    if (seatNumber == kHouseSeat)
        first = table.house;
    else if (const std::optional<Seat>& seat = table.seats[size_t(seatNumber - 1)])
    {
        if (!seat->hands.empty())
            first = seat->hands[0].cards;
        if (seat->hands.size() > 1)
            second = seat->hands[1].cards;
    }
    const int32_t firstValue = TwentyOneRules::Count(first).value, secondValue = TwentyOneRules::Count(second).value;
    // The flags mean over the target, not at it: a hand of exactly 21 is finished by its callers
    // but isn't flagged.
    return JsonReplyText(D::R1::kCommands[15])
        .Flag("firstFlag", firstValue > TwentyOneRules::kTarget)
        .Flag("secondFlag", secondValue > TwentyOneRules::kTarget)
        .Whole("turn", turn)
        .Whole("seat", seatNumber)
        .Whole("hand", int32_t(hand))
        .Whole("firstValue", firstValue)
        .Whole("secondValue", secondValue)
        .Values("firstCards", D::Codes(first, D::kHandPlaces))
        .Values("secondCards", D::Codes(second, D::kHandPlaces))
        .Done();
}

// Takes the stakes, deals and hands the turn to the user. The caller must have checked that bets
// are open, that the user is seated and that the balance covers the amount, since the result of
// the first debit isn't looked at here.
void FirstRoomTable::PlaceBets(Ledger& ledger, Table& table, int64_t amount, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    std::vector<double> bets(kSeats, 0.0);
    // Noted before any stake is taken, so that the round's record can show each balance as it was
    // before the bet.
    for (int32_t i = 0; i < kSeats; ++i)
        if (std::optional<Seat>& seat = table.seats[size_t(i)])
            seat->before = ledger.Balance(seat->account);
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    ledger.Debit(own.account, amount);
    own.hands.assign(1, Hand{ {}, amount, false });
    // The list is shared by the bet messages of this round: the user's shows one bet, and each
    // bot's shows its own on top of those before it.
    bets[size_t(table.userSeat - 1)] = double(amount);
    replies.push_back(JsonReplyText(D::R1::kCommands[12]).Whole("seat", table.userSeat).Values("amounts", bets).Done());
    replies.push_back(Balance(ledger, own.account));
    // A bot bets a drawn number of minimum bets up to five, within its balance; without the
    // minimum it sits the round out.
    for (int32_t number : kBotSeats)
    {
        Seat& bot = *table.seats[size_t(number - 1)];
        const int64_t drawn = kLimits.minimum * int64_t(1 + DrawBelow(table.bots, 5));
        // Dividing and multiplying back rounds the balance down to whole minimum bets. With a
        // minimum of 10, a draw of 40 and a balance of 37, the bot bets 30. Below the minimum it
        // comes to 0 and the bot gets no hand, which is how later steps know it sits out.
        const int64_t bet = std::min(drawn, ledger.Balance(bot.account) / kLimits.minimum * kLimits.minimum);
        if (bet < kLimits.minimum || !ledger.Debit(bot.account, bet))
            continue;
        bot.hands.assign(1, Hand{ {}, bet, false });
        bets[size_t(number - 1)] = double(bet);
        replies.push_back(JsonReplyText(D::R1::kCommands[12]).Whole("seat", number).Values("amounts", bets).Done());
    }
    replies.push_back(JsonReplyText(D::R1::kCommands[5]).Whole("seconds", 0).Done());

    // Two rounds of cards to every seat with a bet in seat order, the house's last. The house's
    // up card (its first drawn) goes out as its second card and its face-down one as the first
    // (52): the room takes the dealer's second card as the one it shows.
    table.deck.Shuffle();
    // With the user and both bots betting, each pass deals three cards and then the house's, eight
    // in all. A seat with no hand takes no card.
    for (int32_t round = 0; round < 2; ++round)
    {
        for (std::optional<Seat>& seat : table.seats)
            if (seat && !seat->hands.empty())
                seat->hands[0].cards.push_back(table.deck.Next());
        table.house.push_back(table.deck.Next());
    }
    std::vector<int32_t> first(kSeats, D::kNoDeal), second(kSeats, D::kNoDeal), values(kSeats, 0);
    for (int32_t i = 0; i < kSeats; ++i)
        if (const std::optional<Seat>& seat = table.seats[size_t(i)]; seat && !seat->hands.empty())
        {
            first[size_t(i)] = ThirdRoomTable::WireCode(seat->hands[0].cards[0]);
            second[size_t(i)] = ThirdRoomTable::WireCode(seat->hands[0].cards[1]);
            values[size_t(i)] = TwentyOneRules::Count(seat->hands[0].cards).value;
        }
    first[size_t(kHouseSeat - 1)] = D::kNoCard;
    second[size_t(kHouseSeat - 1)] = ThirdRoomTable::WireCode(table.house[0]);
    // Counts the up card alone; the value of both house cards would give away the one lying face
    // down.
    const int32_t upValue = TwentyOneRules::Count({ table.house[0] }).value;
    // Set before the check for a natural, because FinishRound leaves the phase at Over and setting
    // it later would undo that.
    table.phase = Phase::Playing;
    replies.push_back(JsonReplyText(D::R1::kCommands[6])
                          .Whole("dealerValue", upValue)
                          .Whole("turn", table.userSeat)
                          .Values("values", values)
                          .Values("first", first)
                          .Values("second", second)
                          .Done());
    // A natural has nothing to choose: the turn passes at once.
    if (TwentyOneRules::IsNatural(own.hands[0].cards))
    {
        own.hands[0].done = true;
        FinishRound(ledger, table, replies);
    }
}

// Deals one card to the active hand. While the phase is Playing, "active" points at an unfinished
// hand, which NextHand and Split see to, so it can be used as an index here.
bool FirstRoomTable::Hit(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    Hand& hand = own.hands[own.active];
    own.chose = true;
    hand.cards.push_back(table.deck.Next());
    // Reaching the target ends the hand as going over it does: 15 and a 6 make 21 and finish it,
    // while 15 and a 5 make 20 and leave the choice open.
    const bool over = TwentyOneRules::Count(hand.cards).value >= TwentyOneRules::kTarget;
    if (over)
        hand.done = true;
    const bool lastHand = own.active + 1 >= own.hands.size();
    // Built before NextHand, which may finish the round and clear the hands this message reads.
    // The turn goes to the house once the last hand is done; after the first of two split hands it
    // stays with the user.
    replies.push_back(CardDealt(table, table.userSeat, own.active, over && lastHand ? kHouseSeat : table.userSeat));
    if (over)
        NextHand(ledger, table, replies);
    else
        replies.push_back(JsonReplyText(D::R1::kCommands[14]).Whole("seat", table.userSeat).Done());
    return true;
}

bool FirstRoomTable::Stand(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    own.chose = true;
    own.hands[own.active].done = true;
    NextHand(ledger, table, replies);
    return true;
}

// Moves on from a finished hand, to the next open one or to the settling. The caller has to mark
// the hand done first, or the same hand would stay active.
void FirstRoomTable::NextHand(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    // Loops because the second hand may be finished already, having made 21 when it was split.
    // "active" then goes from 0 to 2, the number of hands, and the round ends.
    while (own.active < own.hands.size() && own.hands[own.active].done)
        ++own.active;
    if (own.active < own.hands.size())
    {
        // The second hand's turn: the wait the request showed ends at the same seat.
        replies.push_back(JsonReplyText(D::R1::kCommands[17]).Whole("seat", table.userSeat).Done());
        return;
    }
    FinishRound(ledger, table, replies);
}

// Doubles the stake for exactly one more card, after which the house's turn comes whatever the
// hand is worth. All that can fail is tried before anything changes, so a false result leaves the
// table and the ledger as they were.
bool FirstRoomTable::Double(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    if (own.hands.size() != 1 || !TwentyOneRules::CanDouble(own.hands[0].cards))
        return false;
    Hand& hand = own.hands[0];
    if (!ledger.Debit(own.account, hand.bet))
        return false;
    own.chose = true;
    // Keeps the hand's bet equal to what the ledger has taken: a bet of 100 is debited a second
    // time and becomes 200, the amount the payout and Held then work from.
    hand.bet *= 2;
    std::vector<double> bets(kSeats, 0.0);
    bets[size_t(table.userSeat - 1)] = double(hand.bet);
    replies.push_back(JsonReplyText(D::R1::kCommands[12]).Whole("seat", table.userSeat).Values("amounts", bets).Done());
    replies.push_back(Balance(ledger, own.account));
    hand.cards.push_back(table.deck.Next());
    hand.done = true;
    replies.push_back(CardDealt(table, table.userSeat, 0, kHouseSeat));
    replies.push_back(JsonReplyText(D::R1::kCommands[19]).Whole("turn", kHouseSeat).Whole("seat", table.userSeat).Done());
    FinishRound(ledger, table, replies);
    return true;
}

// Makes two hands of a pair, each with a stake equal to the first bet. Needing exactly one hand
// allows one split a round. The debit is the last check, so a refused split changes nothing.
bool FirstRoomTable::Split(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    if (own.hands.size() != 1 || !TwentyOneRules::CanSplit(own.hands[0].cards))
        return false;
    const int64_t bet = own.hands[0].bet;
    if (!ledger.Debit(own.account, bet))
        return false;
    own.chose = true;
    // The second card is copied before pop_back takes it from the first hand.
    Hand second{ { own.hands[0].cards[1] }, bet, false };
    own.hands[0].cards.pop_back();
    own.hands.push_back(second);
    std::vector<double> bets(kSeats, 0.0);
    // The seat's total goes out: a bet of 100 shows as 200, though each hand keeps its own 100.
    bets[size_t(table.userSeat - 1)] = double(bet * 2);
    replies.push_back(JsonReplyText(D::R1::kCommands[12]).Whole("seat", table.userSeat).Values("amounts", bets).Done());
    replies.push_back(Balance(ledger, own.account));
    // The room lays the two hands from the second hand's message, then each takes its second card.
    own.hands[1].cards.push_back(table.deck.Next());
    replies.push_back(CardDealt(table, table.userSeat, 1, table.userSeat));
    own.hands[0].cards.push_back(table.deck.Next());
    replies.push_back(CardDealt(table, table.userSeat, 0, table.userSeat));
    // Judged after both hands have their second card, since two cards can already make 21.
    for (Hand& hand : own.hands)
        hand.done = TwentyOneRules::Count(hand.cards).value >= TwentyOneRules::kTarget;
    own.active = 0;
    // Play starts at the first hand still open. If both made 21 there is nothing to choose and the
    // round is settled at once.
    while (own.active < own.hands.size() && own.hands[own.active].done)
        ++own.active;
    if (own.active >= own.hands.size())
        FinishRound(ledger, table, replies);
    else
        replies.push_back(JsonReplyText(D::R1::kCommands[14]).Whole("seat", table.userSeat).Done());
    return true;
}

bool FirstRoomTable::Insure(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    Seat& own = *table.seats[size_t(table.userSeat - 1)];
    // Insurance is open once a round, before any other choice, on an unsplit two-card hand, and
    // when the house's up card allows it. Taking it doesn't set "chose"; the stake above zero is
    // what stops a second one.
    if (own.chose || own.insurance > 0 || own.hands.size() != 1 || own.hands[0].cards.size() != 2 || !TwentyOneRules::OffersInsurance(table.house[0]))
        return false;
    const int64_t stake = TwentyOneRules::InsuranceStake(own.hands[0].bet);
    // The stake worked out from a very small bet can be zero, which is refused rather than
    // recorded as insurance.
    if (stake <= 0 || !ledger.Debit(own.account, stake))
        return false;
    own.insurance = stake;
    std::vector<double> amounts(kSeats, 0.0);
    amounts[size_t(table.userSeat - 1)] = double(stake);
    replies.push_back(JsonReplyText(D::R1::kCommands[20]).Whole("seat", table.userSeat).Values("amounts", amounts).Done());
    replies.push_back(Balance(ledger, own.account));
    return true;
}

// Ends the round in a fixed order: the bots play, the house plays, then each seat is settled
// against the finished house hand. The user's hands are taken as they stand, so callers come here
// when no choice is left or the seat is given up.
void FirstRoomTable::FinishRound(Ledger& ledger, Table& table, std::vector<std::string>& replies)
{
    namespace D = firstroomtable;
    // The bots play their hands in seat order.
    bool standing = false;
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        std::optional<Seat>& seat = table.seats[size_t(number - 1)];
        if (!seat || seat->hands.empty())
            continue;
        if (seat->bot)
        {
            replies.push_back(JsonReplyText(D::R1::kCommands[14]).Whole("seat", number).Done());
            Hand& hand = seat->hands[0];
            // Each draw is decided from the bot's cards, the house's up card and a roll from 0 up
            // to 0.999; the face-down card isn't passed in. At 21 or more the bot isn't asked
            // again.
            while (TwentyOneRules::Count(hand.cards).value < TwentyOneRules::kTarget)
            {
                const double roll = double(DrawBelow(table.bots, 1000)) / 1000.0;
                if (!TwentyOneRules::BotDraws(hand.cards, table.house[0], roll))
                    break;
                hand.cards.push_back(table.deck.Next());
                replies.push_back(CardDealt(table, number, 0, number));
            }
            if (!TwentyOneRules::IsBust(hand.cards))
                replies.push_back(JsonReplyText(D::R1::kCommands[16]).Whole("seat", number).Done());
        }
        for (const Hand& hand : seat->hands)
            standing = standing || !TwentyOneRules::IsBust(hand.cards);
    }
    // The house turns its card over and, while a hand still stands, draws to 17.
    replies.push_back(JsonReplyText(D::R1::kCommands[14]).Whole("seat", kHouseSeat).Done());
    replies.push_back(JsonReplyText(D::R1::kCommands[7])
                          .Whole("card", ThirdRoomTable::WireCode(table.house[1]))
                          .Whole("value", TwentyOneRules::Count(table.house).value)
                          .Done());
    // When every hand is bust, the house shows its two cards and draws nothing.
    while (standing && TwentyOneRules::HouseDraws(table.house))
    {
        table.house.push_back(table.deck.Next());
        replies.push_back(CardDealt(table, kHouseSeat, 0, kHouseSeat));
    }

    // The settling: every stake goes to the house, what a seat wins comes from it.
    const std::string house = HouseAccount(table.room);
    RoundRecord record;
    record.round = table.round;
    // Read before any stake comes in, so the difference from houseAfter is the house's result for
    // the round.
    record.houseBefore = ledger.Balance(house);
    for (Card c : table.house)
        record.houseCards.push_back(ThirdRoomTable::WireCode(c));
    // The banner announces the first named result: the player's own leads, a loss as well as a
    // win (his lost round was never announced), then the other seats' wins.
    std::vector<std::string> winners(kSeats + 1);
    // One place more than the seats: index 0 is kept for the user's result, so the others are
    // stored at their seat number without taking one off.
    std::vector<double> wins(kSeats + 1, 0.0);
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        std::optional<Seat>& seat = table.seats[size_t(number - 1)];
        if (!seat || seat->hands.empty())
            continue;
        SeatResult result;
        result.account = seat->account;
        result.seat = number;
        result.insurance = seat->insurance;
        result.balanceBefore = seat->before;
        // Starts from the insurance, so the payout is weighed against all the seat has put in: a
        // bet of 100 with 50 insurance counts as 150.
        int64_t staked = seat->insurance;
        std::vector<std::vector<Card>> hands;
        std::vector<int64_t> handBets;
        for (const Hand& hand : seat->hands)
        {
            staked += hand.bet;
            hands.push_back(hand.cards);
            handBets.push_back(hand.bet);
            result.hands.push_back(D::Codes(hand.cards, hand.cards.size()));
        }
        int64_t paid = SeatPayout(table.house, hands, handBets, seat->insurance);
        // The stake reaches the house before the payout leaves it, so it can help to cover that
        // payout. If 100 was staked and 200 is due, the house gains 100 and pays 200, and the seat
        // is 100 up on its balance before the bet.
        ledger.Credit(house, staked);
        if (paid > 0 && ledger.Debit(house, paid))
        {
            ledger.Credit(seat->account, paid);
            replies.push_back(JsonReplyText(D::R1::kCommands[9]).Whole("seat", number).Number("amount", double(paid)).Done());
        }
        else
        {
            paid = 0;
            replies.push_back(JsonReplyText(D::R1::kCommands[10]).Whole("seat", number).Text("amount", std::to_string(staked)).Done());
        }
        // An equal payout is a draw and names nobody. For the user a loss goes in as a negative
        // amount: 0 paid on 100 gives -100. Another seat is named just when it gains.
        if (number == table.userSeat && paid != staked)
        {
            winners[0] = seat->name;
            wins[0] = double(paid - staked);
        }
        else if (paid > staked)
        {
            winners[size_t(number)] = seat->name;
            wins[size_t(number)] = double(paid - staked);
        }
        result.staked = staked;
        result.paid = paid;
        // Read after the credit, so that it includes the payout.
        result.balanceAfter = ledger.Balance(seat->account);
        record.seats.push_back(std::move(result));
        // The stakes are in the ledger again by now; hands left here would make Held count them a
        // second time.
        seat->hands.clear();
        seat->insurance = 0;
    }
    record.houseAfter = ledger.Balance(house);
    replies.push_back(JsonReplyText(D::R1::kCommands[25]).Values("names", winners).Values("amounts", wins).Done());
    if (!table.user.empty())
        replies.push_back(Balance(ledger, table.user));
    table.rounds.push_back(std::move(record));
    // Drops the oldest record once there are more than kKeptRounds, so the history stays bounded
    // and in playing order.
    if (table.rounds.size() > kKeptRounds)
        table.rounds.erase(table.rounds.begin());
    table.phase = Phase::Over;
    // Nobody's turn: the player's choices go with it (they stayed offered over the settled
    // round), and the request that finished the round stops waiting. The result stands until
    // the clock opens the next round.
    table.nextRoundAt = m_Now + m_PauseMs;
    if (table.userSeat != 0)
        replies.push_back(JsonReplyText(D::R1::kCommands[14]).Whole("seat", 0).Done());
}

std::vector<std::pair<std::string, std::string>> FirstRoomTable::Tick(Ledger& ledger, int64_t now)
{
    // Stored for FinishRound, which counts the pause from it. The pause therefore runs from the
    // latest tick, not from the moment of the request that ended the round.
    m_Now = now;
    return OpenDueRounds(m_Tables, now, [&](Table& table, std::vector<std::string>& replies) { OpenBets(ledger, table, replies); });
}

// Sorts a request in three steps: is the command one of the table's, is it from the user at this
// seat, and does the phase allow it. An empty result means the command isn't handled here, while a
// refusal means that it is but can't be taken.
std::vector<std::string> FirstRoomTable::Replies(Ledger& ledger, const std::string& room, const std::string& user, const std::string& command,
                                                 const std::map<std::string, std::string>& params)
{
    namespace D = firstroomtable;
    const bool sit = command == D::R1::Requests::kSitDown, bet = command == D::BetLit::kRoomActPlaceBet;
    const bool hit = command == D::R1::kCommands[14], stand = command == D::R1::kCommands[17];
    const bool doubleDown = command == D::R1::kCommands[19], split = command == D::R1::Requests::kActionD;
    const bool insure = command == D::R1::Requests::kActionC, other = command == D::R1::Requests::kActionE;
    // The tables' stand-up (the seat command of the exit buttons): the seat number plus one.
    const bool standUp = command == GameLiterals::TableExits::kStandUpCommand;
    // Checked before TableOf, so that a command meant for something else doesn't set up a table.
    if (!sit && !bet && !hit && !stand && !doubleDown && !split && !insure && !other && !standUp)
        return {};
    Table& table = TableOf(ledger, room);
    std::vector<std::string> replies;
    // The sit names its seat under another key than the rest of the commands.
    const std::optional<int32_t> seat = D::SeatParam(params, sit ? D::R1::Requests::kKeySeatNumber : D::BetLit::kParamSeatNumber);
    if (sit)
    {
        // One user to a table, at a free seat other than the house's, with at least the minimum
        // bet in hand. The bots' seats are refused as taken.
        if (!seat || *seat == kHouseSeat || !table.user.empty() || table.seats[size_t(*seat - 1)] || ledger.Balance(user) < kLimits.minimum)
            return { D::Refusal() };
        Seat own;
        own.account = own.name = user;
        table.seats[size_t(*seat - 1)] = own;
        table.user = user;
        table.userSeat = *seat;
        replies.push_back(JsonReplyText(D::R1::kCommands[0])
                              .Whole("seat", *seat)
                              .Number("amount", double(ledger.Balance(user)))
                              .Text("name", user)
                              .Text("avatar", "")
                              .Done());
        for (int32_t number : kBotSeats)
        {
            // Reading the bot without a check works because TableOf fills both bot seats, and the
            // only seat emptied later is the user's.
            const Seat& bot = *table.seats[size_t(number - 1)];
            replies.push_back(JsonReplyText(D::R1::kCommands[0])
                                  .Whole("seat", number)
                                  .Number("amount", double(ledger.Balance(bot.account)))
                                  .Text("name", bot.name)
                                  .Text("avatar", "")
                                  .Done());
        }
        replies.push_back(Balance(ledger, user));
        OpenBets(ledger, table, replies);
        return replies;
    }
    // Everything else is the player's own seat's.
    if (table.user != user || !seat || *seat != table.userSeat)
        return { D::Refusal() };
    if (standUp)
    {
        // A hand in play is played out as it stands; the seat goes back with the chips.
        const int32_t left = table.userSeat;
        // The seat number was copied first because FreeSeat sets it to 0, and the reply still has
        // to name it.
        FreeSeat(ledger, table);
        replies.push_back(JsonReplyText(D::R1::kCommands[1]).Whole("seat", left).Done());
        replies.push_back(Balance(ledger, user));
        return replies;
    }
    if (bet)
    {
        const auto found = params.find(D::BetLit::kParamBetAmount);
        const std::optional<int64_t> amount = found == params.end() ? std::nullopt : ParseAmount(found->second);
        // The check against the balance is the one PlaceBets relies on when it takes the user's
        // stake.
        if (table.phase != Phase::Betting || !amount || *amount < kLimits.minimum || *amount > kLimits.maximum || *amount > ledger.Balance(user))
            return { D::Refusal() };
        PlaceBets(ledger, table, *amount, replies);
        return replies;
    }
    // After a settled round, a hit or a stand means going on: the next bets open now instead of
    // when the pause runs out.
    if (table.phase == Phase::Over && (hit || stand))
    {
        // Nobody's turn (seat 0) ends the wait the request showed; the next round's bets open.
        replies.push_back(JsonReplyText(D::R1::kCommands[17]).Whole("seat", 0).Done());
        OpenBets(ledger, table, replies);
        return replies;
    }
    if (table.phase != Phase::Playing)
        return { D::Refusal() };
    bool taken = false;
    if (hit)
        taken = Hit(ledger, table, replies);
    else if (stand)
        taken = Stand(ledger, table, replies);
    else if (doubleDown)
        taken = Double(ledger, table, replies);
    else if (split)
        taken = Split(ledger, table, replies);
    else if (insure)
        taken = Insure(ledger, table, replies);
    // An action that returns false has moved no chips and added no replies, so the refusal can
    // stand alone.
    if (!taken)
        return { D::Refusal() };
    return replies;
}

// Gives up the seat for a user whose request names none: the number comes from the table and goes
// through the normal stand-up, so a hand in play is settled the same way. Without a seat in that
// room, one message of its own is sent back.
std::vector<std::string> FirstRoomTable::GiveUpSeat(Ledger& ledger, const std::string& room, const std::string& user)
{
    namespace D = firstroomtable;
    auto found = m_Tables.find(room);
    if (found == m_Tables.end() || found->second.user != user || found->second.userSeat == 0)
        return { JsonReplyText(D::R1::kCommands[27]).Done() };
    const std::map<std::string, std::string> params{ { D::BetLit::kParamSeatNumber, std::to_string(found->second.userSeat) } };
    return Replies(ledger, room, user, GameLiterals::TableExits::kStandUpCommand, params);
}

// Frees the user's seat at each table that has one, without replies. A round in play is settled in
// the ledger first.
void FirstRoomTable::Leave(Ledger& ledger, const std::string& user)
{
    for (auto& [room, table] : m_Tables)
        if (table.user == user && table.userSeat != 0)
            FreeSeat(ledger, table);
}

// Empties the user's seat and leaves the table idle, with its bots still seated. The caller must
// know that the seat is taken, as userSeat is used as an index here.
void FirstRoomTable::FreeSeat(Ledger& ledger, Table& table)
{
    // Stakes in play have already left the balance, so the round is settled before the seat goes;
    // otherwise they would reach neither the house nor the user. The replies are collected just
    // because FinishRound needs a list, and are dropped.
    if (table.phase == Phase::Playing)
    {
        std::vector<std::string> replies;
        for (Hand& hand : table.seats[size_t(table.userSeat - 1)]->hands)
            hand.done = true;
        FinishRound(ledger, table, replies);
    }
    // Has to come before userSeat is set to 0, which would give an index outside the seats.
    table.seats[size_t(table.userSeat - 1)].reset();
    table.user.clear();
    table.userSeat = 0;
    table.phase = Phase::Idle;
}

// Returns a copy with the oldest round first, or an empty list for a room that has no table yet.
std::vector<FirstRoomTable::RoundRecord> FirstRoomTable::Rounds(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? std::vector<RoundRecord>() : found->second.rounds;
}

// Adds up the user's chips now on the tables, in all rooms: 100 bet and doubled with 50 insurance
// gives 250. Together with the ledger's balance this is what the user owns in mid-round. After the
// settling it is 0, as the hands and the insurance are cleared.
int64_t FirstRoomTable::Held(const std::string& user) const
{
    int64_t held = 0;
    for (const auto& [room, table] : m_Tables)
        for (const std::optional<Seat>& seat : table.seats)
            if (seat && seat->account == user)
            {
                held += seat->insurance;
                for (const Hand& hand : seat->hands)
                    held += hand.bet;
            }
    return held;
}
} // namespace gameserver
