/*
 * Runs the twenty-one tables of the rooms PlaysIn accepts, turning player requests and the passing
 * of time into ordered lists of messages. A table goes from Idle to Betting when someone sits, to
 * Playing when the cards are dealt, to Over when the round is settled, and then back to Betting,
 * or to Idle if no player is left. Requests come in through Answer and time through Tick; both end
 * the bets with Deal followed by Advance, which plays bots and absent players until a player must
 * act or Settle closes the round. Money leaves the ledger at the buy-in and lives in the seat as
 * chips and bets until FreeSeat returns it.
 */
#include "Tools/GameServer/FirstRoomNewerTable.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/TableCommand.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/Dealer/TwentyOneRules.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/ThirdRoomTable.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <iterator>
#include <optional>

namespace gameserver
{
namespace firstroomnewertable
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace RK = Game::Room1Literals::RequestKinds;
namespace B = Game::BetViewLiterals;
using ObjectPtr = std::shared_ptr<TypedObject>;

// The message kinds the table sends, by their place in the room's list.
enum Kind : int32_t
{
    // The numbers are indexes into R1::kMessageKinds, which Message() reads without a check, so
    // each must stay equal to its kind's place in that list. Place 4 has no name here, which is
    // why the values are written out and not left to count up.
    kServerError = 1,
    kCardDealt = 2,
    kInsurance = 3,
    kPlayerSeated = 5,
    kHandSplit = 6,
    kActionAck = 7,
    kSeatCleared = 8,
    kRoomState = 9,
    kDealerCard = 10,
    kBetTimerStop = 11,
    kBetPlaced = 12,
    kRoundStart = 13,
    kInitialCards = 14,
    kDoubleDown = 15,
    kBetTimerStart = 16,
    kSettledA = 17,
    kSettledB = 18,
};

// With toRoom true the message is meant for everybody in the room, with false only for the user
// whose request is being answered. The params are shared, not copied, so an object must not be
// changed for a second message after it was passed in here.
FirstRoomMessage Message(Kind kind, ObjectPtr params, bool toRoom = true) { return { toRoom, R1::kMessageKinds[kind], std::move(params) }; }

// The answer to any request the table turns down, sent to the asker alone. Callers return it
// before they touch a seat, a hand or the deck, so a refused request leaves the table as it was.
FirstRoomNewerTable::Messages Refusal()
{
    ObjectPtr params = TypedObject::NewInstance();
    params->PutInt(K::kErrorCode, FirstRoomNewerTable::kGeneralError);
    return { Message(kServerError, params, false) };
}

TypedArrayRef Ints(const std::vector<int32_t>& values)
{
    TypedArrayRef array = TypedArray::NewInstance();
    for (int32_t value : values)
        array->AddInt(value);
    return array;
}

// Compares with the name at that index, so kind has to be one of the RK constants and the list has
// to keep its order.
bool IsRequest(const std::string& command, int32_t kind) { return command == RK::kNames[kind]; }

int32_t Code(Card card) { return ThirdRoomTable::WireCode(card); }
int32_t Value(const std::vector<Card>& cards) { return TwentyOneRules::Count(cards).value; }

// An amount sent as a number (the room sends doubles): a whole number of chips from 1, or nothing.
std::optional<int64_t> WholeAmount(const std::vector<RequestValue>& values, const char* key)
{
    // The whole text must be a number: "250" and "250.0" both give 250, while "12x" stops before
    // the end and gives nothing, as do "2.5", "0" and an empty text. from_chars also reads "inf"
    // and "nan", which is why isfinite is asked before the range.
    const std::string text = ValueText(values, key);
    double amount = 0.0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(amount) || amount < 1.0 || amount > 1.0e9 ||
        std::floor(amount) != amount)
        return std::nullopt;
    // The cast is exact: the value is whole and at most 1.0e9 here, which also lets the amount fit
    // the int32 fields of the messages.
    return int64_t(amount);
}

// The seat a request names: a whole number the table has, or 0.
int32_t SeatNumber(const std::vector<RequestValue>& values)
{
    // 0 works as "no seat" because seats count from 1. Sit tests for it directly, while Bet and
    // Act compare the result with the seat the user holds, so a missing or wild number fails there
    // too.
    const std::optional<int64_t> seat = ValueAmount(values, K::kSeat);
    return seat && *seat >= 1 && *seat <= FirstRoomNewerTable::kSeats ? int32_t(*seat) : 0;
}

uint64_t NameHash(const std::string& name)
{
    // A plain xor-and-multiply hash over the bytes. It gives the same number for the same name in
    // every run, which std::hash does not promise, and TableOf needs that to derive repeatable
    // seeds. The unsigned char keeps bytes above 127 from being sign-extended.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : name)
        hash = (hash ^ c) * 1099511628211ull;
    return hash;
}
} // namespace firstroomnewertable

namespace frt = firstroomnewertable;

// Answer drops whatever this rejects, so a command given a branch there must be accepted here as
// well.
bool FirstRoomNewerTable::Handles(const std::string& command)
{
    // The tables' stand-up over the newer client is table command 2, the room key alone.
    return FirstRoomNewerScript::Handles(command) || command == frt::B::kNewerBetCommand || command == Game::TableCommandName(Game::TableCommand::LeaveTable);
}

bool FirstRoomNewerTable::PlaysIn(const std::string& room)
{
    // Accepts the plain name and the name followed by a space, as in the name plus " 2". The space
    // matters: without it another room whose longer name merely starts the same way would be taken
    // for one of these tables.
    const std::string name = GameLiterals::FirstRoomNewer::kRoomName;
    return room == name || room.rfind(name + " ", 0) == 0;
}

std::string FirstRoomNewerTable::BotAccount(const std::string& room, int32_t bot) { return HouseSeatAccount(room, "bot" + std::to_string(bot)); }

// Takes a seat number, not the bot index BotAccount takes: the first entry of kBotSeats is "Bot 1"
// and any other number gives "Bot 2".
std::string FirstRoomNewerTable::BotName(int32_t number) { return "Bot " + std::to_string(number == kBotSeats[0] ? 1 : 2); }

// Finds the room's table or sets one up with its seeds, its house bank and its two bots. Callers
// check PlaysIn first, since any name passed in here gets a table.
FirstRoomNewerTable::Table& FirstRoomNewerTable::TableOf(Ledger& ledger, const std::string& room)
{
    auto found = m_Tables.find(room);
    if (found != m_Tables.end())
        return found->second;
    Table& table = m_Tables[room];
    table.room = room;
    // Mixing the room's name into the one seed gives each room its own sequence, and the same
    // m_Seed and name give the same seeds again. The bots draw from a separate generator with a
    // seed derived further, so their choices do not use up numbers of the deck.
    const uint64_t seed = m_Seed * 1000003u ^ frt::NameHash(room);
    table.deck = Deck(seed);
    table.bots.seed(seed * 0x9E3779B97F4A7C15ull + 11);
    // A balance equal to the ledger's default is taken as an account not yet used and is set to
    // the house bank. Any other figure is kept, so what the house won or lost before is not wiped
    // when the table is set up.
    if (ledger.Balance(HouseAccount(room)) == Ledger::kDefaultBalance)
        ledger.SetBalance(HouseAccount(room), FirstRoomTable::kHouseBank);
    for (int32_t i = 0; i < 2; ++i)
    {
        Seat& bot = At(table, kBotSeats[i]);
        bot.account = BotAccount(room, i + 1);
        bot.bot = true;
        // The bot buys in from its own account like a player.
        const int64_t buyIn = std::min<int64_t>(kBuyIn, ledger.Balance(bot.account));
        if (buyIn > 0 && ledger.Debit(bot.account, buyIn))
            bot.chips = buyIn;
    }
    return table;
}

// Bots and seats marked gone do not count as held, so a player who left in the middle of a round
// gets 0 here although his old seat still carries his account until the round is settled. The
// result is a seat number from 1; the index into seats is one less.
int32_t FirstRoomNewerTable::SeatOf(const Table& table, const std::string& user)
{
    for (int32_t number = 1; number <= kSeats; ++number)
        if (const Seat& seat = table.seats[size_t(number - 1)]; !seat.bot && !seat.gone && seat.account == user)
            return number;
    return 0;
}

// Tells whether a round is worth opening: bots alone do not keep a table running, nor do players
// who have left.
bool FirstRoomNewerTable::AnyPlayer(const Table& table)
{
    for (const Seat& seat : table.seats)
        if (!seat.account.empty() && !seat.bot && !seat.gone)
            return true;
    return false;
}

// What the seat has on the table, already taken out of its chips. Chips plus this sum is all the
// seat owns: 400 chips with a bet of 100 and an insurance of 50 make 550.
int64_t FirstRoomNewerTable::Staked(const Seat& seat)
{
    int64_t staked = seat.insurance;
    for (const Hand& hand : seat.hands)
        staked += hand.bet;
    return staked;
}

// Describes the whole table to someone who just came in. Every seat adds exactly one entry to each
// list, the house and empty seats included, because the reader finds a seat by its place: entry 0
// belongs to seat 1.
std::shared_ptr<TypedObject> FirstRoomNewerTable::Snapshot(Ledger& ledger, const Table& table) const
{
    namespace K = frt::K;
    frt::ObjectPtr state = TypedObject::NewInstance();
    std::vector<int32_t> values, bets, chips, none(kSeats, 0);
    std::vector<std::vector<int32_t>> shown(kSeats);
    TypedArrayRef names = TypedArray::NewInstance();
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        const Seat& seat = table.seats[size_t(number - 1)];
        const size_t i = size_t(number - 1);
        std::vector<Card> cards;
        if (number == kDealerSeat)
        {
            names->AddText(GameLiterals::FirstRoomNewer::kDealerName);
            // The face-down card stays off the list while the round is played: the room lays a
            // face-down card beside a dealer's single card.
            const bool hidden = table.phase == Phase::Playing;
            for (size_t c = 0; c < table.house.size(); ++c)
                if (!hidden || c != 1)
                    cards.push_back(table.house[c]);
            bets.push_back(0);
            // The bank is an int64 and the message field an int32, so a larger bank is shown as
            // INT32_MAX instead of wrapping to a negative number.
            chips.push_back(int32_t(std::min<int64_t>(ledger.Balance(HouseAccount(table.room)), INT32_MAX)));
        }
        else
        {
            // A bot shows under its seat's name, as at the older protocol's table.
            std::string name = seat.gone ? std::string() : seat.account;
            if (seat.bot)
                name = BotName(number);
            names->AddText(name);
            if (!seat.hands.empty())
                cards = seat.hands[0].cards;
            bets.push_back(int32_t(Staked(seat)));
            chips.push_back(int32_t(seat.chips));
        }
        for (Card card : cards)
            shown[i].push_back(frt::Code(card));
        // Counted over the listed cards only. With the face-down card left out above, the house's
        // value is that of its open card and does not give the other one away.
        values.push_back(frt::Value(cards));
    }
    // In the order the room reads them; the room's first amounts are the stakes on the table, its
    // second the seats' chips (the house's bank at its seat).
    state->PutArray(K::kHandValues, frt::Ints(values));
    state->PutArray(K::kListB, frt::Ints(none));
    state->PutArray(K::kSplitValues, frt::Ints(none));
    state->PutArray(K::kListA, frt::Ints(none));
    state->PutArray(K::kNames, names);
    state->PutArray(K::kChips, frt::Ints(bets));
    state->PutArray(K::kBet, frt::Ints(chips));
    // table.turn is only meaningful during play: it is 0 in the bets and after a round, and the
    // room is told kNoTurn instead.
    state->PutInt(K::kTurnSeat, table.phase == Phase::Playing ? table.turn : FirstRoomNewerScript::kNoTurn);
    state->PutInt(K::kThirdLimit, kBuyInLimit);
    state->PutInt(K::kBuyIn, kBuyIn);
    state->PutInt(K::kMinBet, int32_t(kLimits.minimum));
    state->PutInt(K::kMaxBet, int32_t(kLimits.maximum));
    // The counter is 0 until the first OpenBets, so a table nobody has played at reports round 1.
    state->PutInt(K::kRound, std::max(table.round, 1));
    for (int32_t i = 0; i < kSeats; ++i)
        state->PutArray(std::to_string(i + 1), frt::Ints(shown[size_t(i)]));
    return state;
}

FirstRoomNewerTable::Messages FirstRoomNewerTable::Joined(Ledger& ledger, const std::string&, const std::string& room)
{
    if (!PlaysIn(room))
        return {};
    // Looking in is enough to create the table with its bots. It stays Idle, though, since no
    // countdown runs until somebody sits down.
    return { frt::Message(frt::kRoomState, Snapshot(ledger, TableOf(ledger, room)), false) };
}

// Starts a new round: clears the last one from the seats and the house, sets the deadline Tick
// watches and tells the room. Sit calls it for an idle table and Tick once the result has been
// shown.
void FirstRoomNewerTable::OpenBets(Ledger& ledger, Table& table, int64_t now, Messages& out)
{
    ++table.round;
    table.phase = Phase::Betting;
    table.turn = 0;
    table.house.clear();
    table.deadline = now + int64_t(kCountdownSeconds) * 1000;
    std::vector<int32_t> boughtIn;
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        Seat& seat = At(table, number);
        // Bets must be settled or returned by now, since dropping the hands drops the stakes in
        // them. Settle has emptied them, and chips stay as they are from round to round.
        seat.hands.clear();
        seat.active = 0;
        seat.insurance = 0;
        seat.chose = false;
        // A bot that cannot make the minimum is bought in again from the house's account.
        if (seat.bot && seat.chips < kLimits.minimum && ledger.Debit(HouseAccount(table.room), kBuyIn))
        {
            seat.chips += kBuyIn;
            boughtIn.push_back(number);
        }
    }
    frt::ObjectPtr round = TypedObject::NewInstance();
    round->PutInt(frt::K::kRound, table.round);
    out.push_back(frt::Message(frt::kRoundStart, round));
    frt::ObjectPtr timer = TypedObject::NewInstance();
    timer->PutInt(frt::K::kSeconds, kCountdownSeconds);
    out.push_back(frt::Message(frt::kBetTimerStart, timer));
    // No seat is to play in the bets: the turn passes to none (the house's ring, lit since its
    // play, stayed on into the new round).
    frt::ObjectPtr none = TypedObject::NewInstance();
    none->PutInt(frt::K::kSeat, kDealerSeat);
    none->PutInt(frt::K::kHandIndex, 0);
    none->PutInt(frt::K::kTurnSeat, FirstRoomNewerScript::kNoTurn);
    out.push_back(frt::Message(frt::kActionAck, none));
    // A buy-in is a seating: the room hears the bot leave and sit again with its new chips (the
    // seat message is the one the room reads a seat's chips from), or its plate would keep the
    // chips it lost while it bets again.
    for (int32_t number : boughtIn)
    {
        const std::string name = BotName(number);
        frt::ObjectPtr cleared = TypedObject::NewInstance();
        cleared->PutText(frt::K::kPlayerName, name);
        cleared->PutInt(frt::K::kSeat, number);
        out.push_back(frt::Message(frt::kSeatCleared, cleared));
        frt::ObjectPtr seated = TypedObject::NewInstance();
        seated->PutText(frt::K::kPlayerName, name);
        seated->PutInt(frt::K::kSeat, number);
        seated->PutInt(frt::K::kChips, int32_t(At(table, number).chips));
        seated->PutArray(frt::K::kListA, TypedArray::NewInstance());
        out.push_back(frt::Message(frt::kPlayerSeated, seated));
    }
}

// Tells the room of one card. The card must already be in its hand, because the value is counted
// from there, and table.turn must already name the seat to act next. For the house, hand is 0 and
// the cards come from table.house.
void FirstRoomNewerTable::CardDealt(const Table& table, int32_t number, size_t hand, Card card, Messages& out) const
{
    namespace K = frt::K;
    frt::ObjectPtr dealt = TypedObject::NewInstance();
    const std::vector<Card>& cards =
        number == kDealerSeat ? table.house : table.seats[size_t(number - 1)].hands[hand].cards;
    // A second hand's card travels as the split card with its hand's value.
    dealt->PutInt(K::kCard, hand == 0 ? frt::Code(card) : 0);
    dealt->PutInt(K::kHandValue, hand == 0 ? frt::Value(cards) : 0);
    dealt->PutInt(K::kSeat, number);
    dealt->PutInt(K::kHandIndex, int32_t(hand));
    dealt->PutInt(K::kSplitCard, hand == 1 ? frt::Code(card) : 0);
    dealt->PutInt(K::kSplitValue, hand == 1 ? frt::Value(cards) : 0);
    dealt->PutInt(K::kTurnSeat, table.turn);
    out.push_back(frt::Message(frt::kCardDealt, dealt));
}

// The lowest seat that still has an unfinished hand, or the house's seat when there is none, which
// Advance takes as the sign to settle. Seats without a bet have no hands and are passed over, so
// nobody has to be marked as sitting out.
int32_t FirstRoomNewerTable::NextTurn(const Table& table)
{
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        if (number == kDealerSeat)
            continue;
        const Seat& seat = table.seats[size_t(number - 1)];
        for (const Hand& hand : seat.hands)
            if (!hand.done)
                return number;
    }
    return kDealerSeat;
}

// Closes the bets, lets the bots bet and deals. It only works out whose turn comes first; the
// caller must run Advance next, or the table would stand still on a bot's turn or when every hand
// is already done.
void FirstRoomNewerTable::Deal(Table& table, Messages& out)
{
    namespace K = frt::K;
    frt::ObjectPtr stop = TypedObject::NewInstance();
    stop->PutInt(K::kSeconds, 0);
    out.push_back(frt::Message(frt::kBetTimerStop, stop));
    for (Seat& seat : table.seats)
        seat.before = seat.chips + Staked(seat);
    // A bot bets a drawn number of minimum bets up to five, within its chips.
    for (int32_t number : kBotSeats)
    {
        Seat& bot = At(table, number);
        const int64_t drawn = kLimits.minimum * int64_t(1 + DrawBelow(table.bots, 5));
        // The division rounds the chips down to whole minimum bets. With a minimum of 10, a bot
        // that draws 50 but owns 37 bets 37 / 10 * 10 = 30; one that owns 7 gets 0 and sits this
        // round out without a hand.
        const int64_t bet = std::min(drawn, bot.chips / kLimits.minimum * kLimits.minimum);
        if (bet < kLimits.minimum)
            continue;
        bot.chips -= bet;
        bot.hands.assign(1, Hand{ {}, bet, false });
        frt::ObjectPtr placed = TypedObject::NewInstance();
        placed->PutInt(K::kSeat, number);
        placed->PutInt(K::kBet, int32_t(bet));
        placed->PutInt(K::kChips, int32_t(bot.chips));
        out.push_back(frt::Message(frt::kBetPlaced, placed));
    }
    // Two rounds of cards to every seat with a bet in server order, the house's last: its first
    // card up, the second face down.
    table.deck.Shuffle();
    for (int32_t pass = 0; pass < 2; ++pass)
    {
        for (int32_t number = 1; number <= kSeats; ++number)
            if (Seat& seat = At(table, number); number != kDealerSeat && !seat.hands.empty())
                seat.hands[0].cards.push_back(table.deck.Next());
        // The order in table.house carries meaning: index 0 is the open card that insurance and
        // the bots look at, index 1 the hidden one that Snapshot leaves out and Settle turns over.
        table.house.push_back(table.deck.Next());
    }
    table.phase = Phase::Playing;
    // A hand of 21 is done at once.
    for (Seat& seat : table.seats)
        for (Hand& hand : seat.hands)
            hand.done = frt::Value(hand.cards) >= TwentyOneRules::kTarget;
    table.turn = NextTurn(table);
    frt::ObjectPtr deal = TypedObject::NewInstance();
    deal->PutInt(K::kTurnSeat, table.turn);
    std::vector<int32_t> values;
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        std::vector<int32_t> opening;
        if (number == kDealerSeat)
        {
            // The second card goes out as kFaceDown and the value counts the first alone, so the
            // message does not reveal what the house holds.
            opening = { frt::Code(table.house[0]), kFaceDown };
            values.push_back(frt::Value({ table.house[0] }));
        }
        else if (const Seat& seat = At(table, number); !seat.hands.empty())
        {
            for (Card card : seat.hands[0].cards)
                opening.push_back(frt::Code(card));
            values.push_back(frt::Value(seat.hands[0].cards));
        }
        else
            values.push_back(0);
        deal->PutArray(std::to_string(number), frt::Ints(opening));
    }
    deal->PutArray(K::kHandValues, frt::Ints(values));
    out.push_back(frt::Message(frt::kInitialCards, deal));
}

// Plays the bot's hand to its end, announcing each card. One hand is enough because only Act
// splits, and Act serves players. The bot's decision rests on its own cards, the open house card
// and a drawn number from 0 up to 0.999.
void FirstRoomNewerTable::PlayBot(Table& table, int32_t number, Messages& out)
{
    Seat& bot = At(table, number);
    Hand& hand = bot.hands[0];
    while (frt::Value(hand.cards) < TwentyOneRules::kTarget)
    {
        const double roll = double(DrawBelow(table.bots, 1000)) / 1000.0;
        if (!TwentyOneRules::BotDraws(hand.cards, table.house[0], roll))
            break;
        const Card card = table.deck.Next();
        hand.cards.push_back(card);
        CardDealt(table, number, 0, card, out);
    }
    // Must be set however the loop ended: Advance asks NextTurn again afterwards and would come
    // back to this bot for ever if its hand stayed open.
    hand.done = true;
}

// Carries the round on as far as it goes without a player. Each pass either returns or finishes
// all hands of one seat, so the loop ends. When the turn reaches the house this settles the round
// and clears the hands, so callers must have read what they need from a hand before calling.
void FirstRoomNewerTable::Advance(Ledger& ledger, Table& table, int64_t now, Messages& out)
{
    while (table.phase == Phase::Playing)
    {
        const int32_t number = NextTurn(table);
        table.turn = number;
        if (number == kDealerSeat)
        {
            Settle(ledger, table, now, out);
            return;
        }
        Seat& seat = At(table, number);
        if (seat.bot)
        {
            PlayBot(table, number, out);
            // Moved on before the acknowledgement is built, because that message tells the room
            // which seat is to act next and not which one just finished.
            table.turn = NextTurn(table);
            frt::ObjectPtr ack = TypedObject::NewInstance();
            ack->PutInt(frt::K::kSeat, number);
            ack->PutInt(frt::K::kHandIndex, 0);
            ack->PutInt(frt::K::kTurnSeat, table.turn);
            out.push_back(frt::Message(frt::kActionAck, ack));
            continue;
        }
        if (seat.gone)
        {
            for (Hand& hand : seat.hands)
                hand.done = true;
            continue;
        }
        return; // a player's turn: the table waits for him
    }
}

// Closes the seat's active hand and steps to its next open one. After a split the turn can
// therefore stay with the same seat: closing hand 0 moves to hand 1, unless hand 1 was already
// finished with 21, in which case active becomes 2 and the turn goes to another seat.
void FirstRoomNewerTable::EndHand(Table& table, int32_t number)
{
    Seat& seat = At(table, number);
    if (seat.active < seat.hands.size())
        seat.hands[seat.active].done = true;
    while (seat.active < seat.hands.size() && seat.hands[seat.active].done)
        ++seat.active;
    table.turn = NextTurn(table);
}

// Ends the round: the house plays, each seat is paid, the round is recorded and players who left
// get their money. Every hand must be finished before this runs, which Advance ensures by calling
// it only when NextTurn finds none open.
void FirstRoomNewerTable::Settle(Ledger& ledger, Table& table, int64_t now, Messages& out)
{
    namespace K = frt::K;
    table.turn = kDealerSeat;
    bool standing = false;
    for (int32_t number = 1; number <= kSeats; ++number)
        for (const Hand& hand : At(table, number).hands)
            standing = standing || !TwentyOneRules::IsBust(hand.cards);
    // The house turns its card over and, while a hand still stands, draws to 17.
    frt::ObjectPtr reveal = TypedObject::NewInstance();
    reveal->PutInt(K::kCard, frt::Code(table.house[1]));
    reveal->PutInt(K::kHandValue, frt::Value(table.house));
    out.push_back(frt::Message(frt::kDealerCard, reveal));
    while (standing && TwentyOneRules::HouseDraws(table.house))
    {
        const Card card = table.deck.Next();
        table.house.push_back(card);
        CardDealt(table, kDealerSeat, 0, card, out);
    }

    // Every stake goes to the house, what a seat wins comes from it back into the seat's chips.
    const std::string house = HouseAccount(table.room);
    RoundRecord record;
    record.round = table.round;
    // Read before the first stake is booked, so that houseBefore and houseAfter enclose all the
    // bookings of this round.
    record.houseBefore = ledger.Balance(house);
    for (Card c : table.house)
        record.houseCards.push_back(frt::Code(c));
    for (int32_t number = 1; number <= kSeats; ++number)
    {
        Seat& seat = At(table, number);
        if (number == kDealerSeat || seat.hands.empty())
            continue;
        FirstRoomTable::SeatResult result;
        result.account = seat.account;
        result.seat = number;
        result.insurance = seat.insurance;
        result.balanceBefore = seat.before;
        std::vector<std::vector<Card>> hands;
        std::vector<int64_t> bets;
        for (const Hand& hand : seat.hands)
        {
            hands.push_back(hand.cards);
            bets.push_back(hand.bet);
            std::vector<int32_t> codes;
            for (Card c : hand.cards)
                codes.push_back(frt::Code(c));
            result.hands.push_back(codes);
        }
        // Taken before the hands and the insurance are cleared below, since afterwards Staked
        // would give 0.
        const int64_t staked = Staked(seat);
        int64_t paid = FirstRoomTable::SeatPayout(table.house, hands, bets, seat.insurance);
        // The stake is booked in before the payout is booked out, so the house can pay with it.
        // For a stake of 100 and a payout of 200 the house gains 100, then gives 200, and ends 100
        // lower. If the ledger refuses the payout, it counts as 0 in the chips, the message and
        // the record alike.
        ledger.Credit(house, staked);
        if (paid > 0 && !ledger.Debit(house, paid))
            paid = 0;
        seat.chips += paid;
        // The stake now belongs to the house, so it must disappear from the seat: FreeSeat and
        // Held add Staked to the chips and would otherwise count it a second time.
        seat.hands.clear();
        seat.insurance = 0;
        frt::ObjectPtr settled = TypedObject::NewInstance();
        // Something back: the chips go from the house to the seat, which shows what it won over
        // its stake. Nothing back: the seat's stake goes to the house, which shows it.
        settled->PutInt(K::kSeat, paid > 0 ? number : kDealerSeat);
        settled->PutInt(K::kTurnSeat, number);
        settled->PutInt(K::kChips, int32_t(seat.chips));
        settled->PutInt(K::kDealerAmount, int32_t(std::min<int64_t>(ledger.Balance(house), INT32_MAX)));
        // With something paid, win is the whole payout and result the stake within it: 200 and 100
        // for a stake of 100 paid double, 100 and 100 when the stake just comes back. With nothing
        // paid, win is the lost stake and result 0.
        settled->PutInt(K::kWin, int32_t(paid > 0 ? paid : staked));
        settled->PutDouble(K::kResult, paid > 0 ? double(staked) : 0.0);
        out.push_back(frt::Message(paid > 0 ? frt::kSettledA : frt::kSettledB, settled));
        result.staked = staked;
        result.paid = paid;
        result.balanceAfter = seat.chips;
        record.seats.push_back(std::move(result));
    }
    record.houseAfter = ledger.Balance(house);
    table.rounds.push_back(std::move(record));
    // One record is added per round, so dropping the oldest one is enough to keep the list at
    // kKeptRounds.
    if (table.rounds.size() > kKeptRounds)
        table.rounds.erase(table.rounds.begin());
    // The seats of players who left go back to their balances.
    for (int32_t number = 1; number <= kSeats; ++number)
        if (At(table, number).gone)
            FreeSeat(ledger, table, number);
    table.phase = Phase::Over;
    table.turn = 0;
    table.deadline = now + kResultMs;
}

// Gives the seat's money back to its account and empties the seat. An open bet is returned with
// the chips, so leaving during the bets with 400 chips and 100 placed credits 500. After Settle
// the stake is 0 and only the chips go back.
void FirstRoomNewerTable::FreeSeat(Ledger& ledger, Table& table, int32_t number)
{
    Seat& seat = At(table, number);
    const int64_t back = seat.chips + Staked(seat);
    if (back > 0)
        ledger.Credit(seat.account, back);
    // The fresh seat has an empty account, which is what marks it free for Sit. The credit has to
    // come first, as it needs the old account.
    seat = Seat{};
}

// Sends a request to its handler. What is not a seating, a bet, a stand-up or a chat line is taken
// as a move in the round and goes to Act, which checks the turn. A command that is not the table's
// gets an empty list, not a refusal.
FirstRoomNewerTable::Messages FirstRoomNewerTable::Answer(Ledger& ledger, const std::string& user, const std::string& room,
                                                          const std::string& command, const std::vector<RequestValue>& values, int64_t now)
{
    if (!PlaysIn(room) || !Handles(command))
        return {};
    Table& table = TableOf(ledger, room);
    if (frt::IsRequest(command, frt::RK::kSitDown))
        return Sit(ledger, table, user, values, now);
    if (command == frt::B::kNewerBetCommand)
        return Bet(ledger, table, user, values, now);
    // Standing up gives the seat back as leaving the room does (a hand in play stands first).
    if (command == Game::TableCommandName(Game::TableCommand::LeaveTable))
        return Left(ledger, user, room, now);
    if (frt::IsRequest(command, frt::RK::kChat))
    {
        frt::ObjectPtr line = TypedObject::NewInstance();
        line->PutText(GameLiterals::Tables::kMessageKey, ValueText(values, frt::K::kChatText));
        // The sender is the user the request came from and not a value in it. Chatting needs no
        // seat.
        line->PutText(GameLiterals::Tables::kSenderKey, user);
        return { { true, GameLiterals::Tables::kChatReplyName, line } };
    }
    return Act(ledger, table, user, command, values, now);
}

// Moves the buy-in from the player's account into a seat's chips. One seat per user and table; a
// bot's seat is occupied like any other, and so is that of a player who left until his round is
// settled.
FirstRoomNewerTable::Messages FirstRoomNewerTable::Sit(Ledger& ledger, Table& table, const std::string& user,
                                                       const std::vector<RequestValue>& values, int64_t now)
{
    namespace K = frt::K;
    const int32_t number = frt::SeatNumber(values);
    const std::optional<int64_t> buyIn = frt::WholeAmount(values, K::kBuyIn);
    // The order of the tests matters: the seat number is checked before At uses it, the amount
    // before it is read, and the debit stands last so that money moves only when everything else
    // holds.
    if (number == 0 || number == kDealerSeat || !At(table, number).account.empty() || SeatOf(table, user) != 0 || !buyIn ||
        *buyIn < kLimits.minimum || *buyIn > kBuyInLimit || *buyIn > ledger.Balance(user) || !ledger.Debit(user, *buyIn))
        return frt::Refusal();
    Seat& seat = At(table, number);
    seat.account = user;
    seat.chips = *buyIn;
    Messages out;
    frt::ObjectPtr seated = TypedObject::NewInstance();
    seated->PutText(K::kPlayerName, user);
    seated->PutInt(K::kSeat, number);
    seated->PutInt(K::kChips, int32_t(seat.chips));
    seated->PutArray(K::kListA, TypedArray::NewInstance());
    out.push_back(frt::Message(frt::kPlayerSeated, seated));
    // The seated player hears what the buy-in left in his account: the room's balance line and
    // the header show the ledger's figure, not the one from before the buy-in.
    frt::ObjectPtr balance = TypedObject::NewInstance();
    balance->PutText(GameLiterals::Tables::kBalanceAmountKey, std::to_string(ledger.Balance(user)));
    balance->PutText(GameLiterals::Tables::kBalanceNoticeKey, GameLiterals::Tables::kServerBalanceNotice);
    out.push_back({ false, Game::ReplyKindName(Game::ReplyKind::Balance), balance });
    // Only an idle table needs starting. During play or while a result is shown the newcomer has
    // no hand, so the round runs on without him and he can bet once OpenBets comes round again.
    if (table.phase == Phase::Idle)
        OpenBets(ledger, table, now, out);
    else if (table.phase == Phase::Betting)
    {
        // The newcomer joins the running countdown.
        frt::ObjectPtr timer = TypedObject::NewInstance();
        // Rounds up to full seconds and shows at least 1: 2001 ms left give (2001 + 999) / 1000 =
        // 3, and a deadline already reached but not yet ticked gives 1 instead of 0.
        timer->PutInt(K::kSeconds, int32_t(std::max<int64_t>(1, (table.deadline - now + 999) / 1000)));
        out.push_back(frt::Message(frt::kBetTimerStart, timer, false));
    }
    return out;
}

// Places a player's one bet of the round. The seat named in the request must be the one he holds,
// and a seat that already has a hand is refused, so a bet can be neither repeated nor raised here.
FirstRoomNewerTable::Messages FirstRoomNewerTable::Bet(Ledger& ledger, Table& table, const std::string& user,
                                                       const std::vector<RequestValue>& values, int64_t now)
{
    namespace K = frt::K;
    const int32_t number = SeatOf(table, user);
    const std::optional<int64_t> amount = frt::WholeAmount(values, frt::B::kNewerBetAmountKey);
    if (number == 0 || frt::SeatNumber(values) != number || table.phase != Phase::Betting || !At(table, number).hands.empty() || !amount ||
        *amount < kLimits.minimum || *amount > kLimits.maximum || *amount > At(table, number).chips)
        return frt::Refusal();
    Seat& seat = At(table, number);
    seat.chips -= *amount;
    // The bet is a hand without cards until Deal fills it. Having a hand is what marks the seat as
    // in the round.
    seat.hands.assign(1, Hand{ {}, *amount, false });
    Messages out;
    frt::ObjectPtr placed = TypedObject::NewInstance();
    placed->PutInt(K::kSeat, number);
    placed->PutInt(K::kBet, int32_t(*amount));
    placed->PutInt(K::kChips, int32_t(seat.chips));
    out.push_back(frt::Message(frt::kBetPlaced, placed));
    // Every seated player has bet: no need to wait for the countdown.
    bool all = true;
    for (const Seat& other : table.seats)
        all = all && (other.account.empty() || other.bot || other.gone || !other.hands.empty());
    if (all)
    {
        Deal(table, out);
        Advance(ledger, table, now, out);
    }
    return out;
}

// Carries out one move of the player whose turn it is. Each move changes the cards, chips and turn
// first, then adds its messages, and calls Advance last, because that may settle the round and
// empty the hands the messages are built from.
FirstRoomNewerTable::Messages FirstRoomNewerTable::Act(Ledger& ledger, Table& table, const std::string& user, const std::string& command,
                                                       const std::vector<RequestValue>& values, int64_t now)
{
    namespace K = frt::K;
    namespace RK = frt::RK;
    const int32_t number = SeatOf(table, user);
    // Only the seat the user holds, while it holds the turn of a running round.
    if (number == 0 || frt::SeatNumber(values) != number || table.phase != Phase::Playing || table.turn != number)
        return frt::Refusal();
    Seat& seat = At(table, number);
    if (seat.active >= seat.hands.size())
        return frt::Refusal();
    Hand& hand = seat.hands[seat.active];
    // Kept aside because EndHand moves seat.active on, while the messages must still name the hand
    // that was played.
    const size_t active = seat.active;
    Messages out;
    if (frt::IsRequest(command, RK::kActionA))
    {
        const Card card = table.deck.Next();
        hand.cards.push_back(card);
        seat.chose = true;
        // Reaching 21 or going over ends the hand without a further request. This comes before
        // CardDealt so that the card's message already carries the next turn; below 21 the turn
        // stays here and Advance returns at once.
        if (frt::Value(hand.cards) >= TwentyOneRules::kTarget)
            EndHand(table, number);
        CardDealt(table, number, active, card, out);
        Advance(ledger, table, now, out);
        return out;
    }
    if (frt::IsRequest(command, RK::kActionB))
    {
        // After a split table.turn may still be this seat, now for its second hand, and the
        // acknowledgement says so.
        EndHand(table, number);
        frt::ObjectPtr ack = TypedObject::NewInstance();
        ack->PutInt(K::kSeat, number);
        ack->PutInt(K::kHandIndex, int32_t(active));
        ack->PutInt(K::kTurnSeat, table.turn);
        out.push_back(frt::Message(frt::kActionAck, ack));
        Advance(ledger, table, now, out);
        return out;
    }
    if (frt::IsRequest(command, RK::kActionC))
    {
        const int64_t stake = TwentyOneRules::InsuranceStake(hand.bet);
        // Insurance is open only as the first thing a player does with his two dealt cards, once,
        // and when the house's open card allows it. Drawing, splitting or doubling sets chose and
        // closes it.
        if (seat.chose || seat.insurance > 0 || seat.hands.size() != 1 || hand.cards.size() != 2 || !TwentyOneRules::OffersInsurance(table.house[0]) ||
            stake <= 0 || stake > seat.chips)
            return frt::Refusal();
        seat.chips -= stake;
        // Kept apart from the bet, so that SeatPayout can judge it separately. chose is left unset
        // and the turn stays, so the player can still draw, stand, split or double.
        seat.insurance = stake;
        frt::ObjectPtr insurance = TypedObject::NewInstance();
        insurance->PutInt(K::kSeat, number);
        insurance->PutInt(K::kChips, int32_t(seat.chips));
        insurance->PutInt(K::kInsurance, int32_t(stake));
        out.push_back(frt::Message(frt::kInsurance, insurance));
        return out;
    }
    if (frt::IsRequest(command, RK::kActionD))
    {
        // Requiring a single hand means a seat can split once in a round and holds two hands at
        // most. The second hand needs a bet equal to the first, hence the test against the chips.
        if (seat.hands.size() != 1 || !TwentyOneRules::CanSplit(hand.cards) || hand.bet > seat.chips)
            return frt::Refusal();
        seat.chose = true;
        seat.chips -= hand.bet;
        Hand second{ { hand.cards[1] }, hand.bet, false };
        hand.cards.pop_back();
        // Growing the vector can move its elements, so the reference hand is no longer valid from
        // here on and the hands are reached through seat.hands.
        seat.hands.push_back(second);
        frt::ObjectPtr placed = TypedObject::NewInstance();
        placed->PutInt(K::kSeat, number);
        placed->PutInt(K::kBet, int32_t(seat.hands[0].bet + seat.hands[1].bet));
        placed->PutInt(K::kChips, int32_t(seat.chips));
        out.push_back(frt::Message(frt::kBetPlaced, placed));
        frt::ObjectPtr split = TypedObject::NewInstance();
        // Built while each hand still holds one card, so the two values are those of the single
        // cards. The cards that complete the hands follow in messages of their own.
        split->PutInt(K::kSplitCard, frt::Code(seat.hands[1].cards[0]));
        split->PutInt(K::kCard, frt::Code(seat.hands[0].cards[0]));
        split->PutInt(K::kSeat, number);
        split->PutInt(K::kSplitValue, frt::Value(seat.hands[1].cards));
        split->PutInt(K::kHandValue, frt::Value(seat.hands[0].cards));
        out.push_back(frt::Message(frt::kHandSplit, split));
        // Each hand takes its second card; a hand at 21 is done.
        const Card forSecond = table.deck.Next();
        seat.hands[1].cards.push_back(forSecond);
        const Card forFirst = table.deck.Next();
        seat.hands[0].cards.push_back(forFirst);
        for (Hand& each : seat.hands)
            each.done = frt::Value(each.cards) >= TwentyOneRules::kTarget;
        // Starts at the first hand that is still open. If the first has 21 play begins with the
        // second; if both have, active is 2 and the turn passes on. All of this is set before the
        // two card messages, which carry the turn.
        seat.active = 0;
        while (seat.active < seat.hands.size() && seat.hands[seat.active].done)
            ++seat.active;
        table.turn = NextTurn(table);
        CardDealt(table, number, 1, forSecond, out);
        CardDealt(table, number, 0, forFirst, out);
        Advance(ledger, table, now, out);
        return out;
    }
    if (frt::IsRequest(command, RK::kDoubleDown))
    {
        // Only for a seat that has not split, which is why the card below can be announced for
        // hand 0.
        if (seat.hands.size() != 1 || !TwentyOneRules::CanDouble(hand.cards) || hand.bet > seat.chips)
            return frt::Refusal();
        seat.chose = true;
        seat.chips -= hand.bet;
        // The same amount leaves the chips as is added to the bet: 400 chips and a bet of 100
        // become 300 and 200. The seat's total is unchanged and Settle needs no special case for a
        // doubled hand.
        hand.bet *= 2;
        frt::ObjectPtr placed = TypedObject::NewInstance();
        placed->PutInt(K::kSeat, number);
        placed->PutInt(K::kBet, int32_t(hand.bet));
        placed->PutInt(K::kChips, int32_t(seat.chips));
        out.push_back(frt::Message(frt::kBetPlaced, placed));
        const Card card = table.deck.Next();
        hand.cards.push_back(card);
        // Doubling buys exactly one card, so the hand is closed whatever its value.
        EndHand(table, number);
        CardDealt(table, number, 0, card, out);
        frt::ObjectPtr doubled = TypedObject::NewInstance();
        doubled->PutInt(K::kSeat, number);
        doubled->PutInt(K::kTurnSeat, table.turn);
        out.push_back(frt::Message(frt::kDoubleDown, doubled));
        Advance(ledger, table, now, out);
        return out;
    }
    // Action E is acknowledged; the turn stays.
    frt::ObjectPtr ack = TypedObject::NewInstance();
    ack->PutInt(K::kSeat, number);
    ack->PutInt(K::kHandIndex, int32_t(active));
    ack->PutInt(K::kTurnSeat, number);
    out.push_back(frt::Message(frt::kActionAck, ack));
    return out;
}

// Takes a user out of his seat, whether he stood up or left the room. Without a table or a seat
// there is nothing to do and the list is empty, so a second call for the same user does no harm.
// Unlike Answer it does not create a table.
FirstRoomNewerTable::Messages FirstRoomNewerTable::Left(Ledger& ledger, const std::string& user, const std::string& room, int64_t now)
{
    if (!PlaysIn(room))
        return {};
    auto found = m_Tables.find(room);
    if (found == m_Tables.end())
        return {};
    Table& table = found->second;
    const int32_t number = SeatOf(table, user);
    if (number == 0)
        return {};
    Messages out;
    frt::ObjectPtr cleared = TypedObject::NewInstance();
    cleared->PutText(frt::K::kPlayerName, user);
    cleared->PutInt(frt::K::kSeat, number);
    out.push_back(frt::Message(frt::kSeatCleared, cleared));
    Seat& seat = At(table, number);
    if (table.phase == Phase::Playing && !seat.hands.empty())
    {
        // His hands stand and are settled with the round; then his chips go back.
        seat.gone = true;
        for (Hand& hand : seat.hands)
            hand.done = true;
        // If it was his turn nobody else would move the round on, so it is done here. Otherwise
        // his finished hands are simply skipped when the turn gets that far.
        if (table.turn == number)
            Advance(ledger, table, now, out);
    }
    else
        FreeSeat(ledger, table, number);
    // Stops the countdown when the last player leaves during the bets. Tick ignores an idle table,
    // and the next Sit opens a new round with a new deadline.
    if (!AnyPlayer(table) && table.phase == Phase::Betting)
        table.phase = Phase::Idle;
    return out;
}

// Moves on every table whose deadline has passed and returns the messages by room. It has to be
// called regularly, as the end of the countdown and of the result display are noticed only here.
std::vector<std::pair<std::string, FirstRoomNewerTable::Messages>> FirstRoomNewerTable::Tick(Ledger& ledger, int64_t now)
{
    std::vector<std::pair<std::string, Messages>> due;
    for (auto& [room, table] : m_Tables)
    {
        // Only the bets and the result display run on time. An idle table waits for someone to
        // sit, and a round in play moves with the players' requests.
        if ((table.phase != Phase::Betting && table.phase != Phase::Over) || now < table.deadline)
            continue;
        Messages out;
        if (table.phase == Phase::Over)
        {
            if (AnyPlayer(table))
                OpenBets(ledger, table, now, out);
            else
                table.phase = Phase::Idle;
        }
        else
        {
            bool bet = false;
            // Bots are left out since they have not bet yet. One player's bet is enough to deal;
            // the others sit the round out.
            for (const Seat& seat : table.seats)
                bet = bet || (!seat.bot && !seat.hands.empty());
            if (bet)
            {
                Deal(table, out);
                Advance(ledger, table, now, out);
            }
            else
            {
                // Nobody bet: the countdown starts again.
                table.deadline = now + int64_t(kCountdownSeconds) * 1000;
                frt::ObjectPtr timer = TypedObject::NewInstance();
                timer->PutInt(frt::K::kSeconds, kCountdownSeconds);
                out.push_back(frt::Message(frt::kBetTimerStart, timer));
            }
        }
        // A table that just went idle has nothing to say and is left out of the result.
        if (!out.empty())
            due.emplace_back(room, std::move(out));
    }
    return due;
}

// Returns a copy of the kept rounds, oldest first, or an empty list for a room without a table.
std::vector<FirstRoomNewerTable::RoundRecord> FirstRoomNewerTable::Rounds(const std::string& room) const
{
    auto found = m_Tables.find(room);
    return found == m_Tables.end() ? std::vector<RoundRecord>() : found->second.rounds;
}

// What an account has at the tables and therefore not in the ledger, stakes in play included. It
// counts bots as well, and seats of players who left but whose round is still running.
int64_t FirstRoomNewerTable::Held(const std::string& account) const
{
    int64_t held = 0;
    for (const auto& [room, table] : m_Tables)
        for (const Seat& seat : table.seats)
            if (!seat.account.empty() && seat.account == account)
                held += seat.chips + Staked(seat);
    return held;
}
int32_t FirstRoomNewerTable::SeatedCount(const std::string& room) const
{
    const auto table = m_Tables.find(room);
    if (table == m_Tables.end())
        return int32_t(std::size(kBotSeats));
    int32_t seated = 0;
    for (const Seat& seat : table->second.seats)
        seated += seat.account.empty() || seat.gone ? 0 : 1;
    return seated;
}
} // namespace gameserver
