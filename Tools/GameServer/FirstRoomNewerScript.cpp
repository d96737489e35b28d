/*
 * Turns one user's request into messages in send order and updates the room's table on the way.
 * Answer filters by room and command, then gives a sit to Sit, sends a chat line back to the room
 * and leaves the rest to Act; Joined and Left are the other ways in. They share one Table per
 * room, made by TableOf with the house already seated. The checks that can refuse a request come
 * before its first change, so a refusal leaves seats, chips, cards and turn alone. Whenever the
 * turn leaves a player, RevealAtDealersTurn must follow, or the dealer's card stays face down.
 */
#include "Tools/GameServer/FirstRoomNewerScript.h"

#include "Game/Literals/RoomsLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/RequestValues.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <optional>

namespace gameserver
{
namespace firstroomnewer_detail
{
namespace R1 = Game::Room1Literals;
namespace K = Game::Room1Literals::Keys;
namespace RK = Game::Room1Literals::RequestKinds;
using ObjectPtr = std::shared_ptr<TypedObject>;

// The message kinds the table sends, by their place in the room's list.
enum Kind : int32_t
{
    // Each value is an index into R1::kMessageKinds, so a number changed here sends a different
    // message name. The places 4, 11 and 13 are not sent by this table.
    kServerError = 1,
    kCardDealt = 2,
    kInsurance = 3,
    kPlayerSeated = 5,
    kHandSplit = 6,
    kActionAck = 7,
    kSeatCleared = 8,
    kRoomState = 9,
    kDealerCard = 10,
    kBetPlaced = 12,
    kInitialCards = 14,
    kDoubleDown = 15,
};

// Goes to the whole room unless told otherwise; the refusal and the snapshot pass false, since
// they concern the asking user alone.
FirstRoomMessage Message(Kind kind, ObjectPtr params, bool toRoom = true) { return { toRoom, R1::kMessageKinds[kind], std::move(params) }; }

// One answer for every request the table cannot take: the same general code whatever the reason,
// so the client cannot tell a taken seat from a bad buy-in.
FirstRoomMessage Refusal()
{
    ObjectPtr params = TypedObject::NewInstance();
    params->PutInt(K::kErrorCode, FirstRoomNewerScript::kGeneralError);
    return Message(kServerError, params, false);
}

TypedArrayRef Ints(const std::vector<int32_t>& values)
{
    TypedArrayRef array = TypedArray::NewInstance();
    for (int32_t value : values)
        array->AddInt(value);
    return array;
}

// The name at that kind must not be null, since it is compared with a std::string.
bool IsRequest(const std::string& command, int32_t kind) { return command == RK::kNames[kind]; }

// A card's points before aces count 11: an ace 1, a picture 10.
int32_t Points(int32_t card)
{
    // Cards run in suits of 13 with the ace first: card 20 has rank 7 and counts 8, card 24 has
    // rank 11 and counts 10. The face-down marker 52 would come out as an ace, so callers must
    // keep it out of any hand they value.
    const int32_t rank = card % 13;
    return rank == 0 ? 1 : std::min(rank + 1, 10);
}

// The buy-in as sent (a double): a whole number of chips from 1, or nothing.
std::optional<int32_t> BuyIn(const std::vector<RequestValue>& values)
{
    const std::string text = ValueText(values, K::kBuyIn);
    double amount = 0.0;
    // The whole text has to be a number: trailing characters leave end short of the text's end.
    // The parser accepts "nan" and "inf", hence the isfinite test. The upper bound of 1.0e9 keeps
    // the cast to int32_t below in range.
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), amount);
    if (text.empty() || error != std::errc() || end != text.data() + text.size() || !std::isfinite(amount) || amount < 1.0 || amount > 1.0e9)
        return std::nullopt;
    // Part chips are dropped: "2500.75" buys 2500.
    return int32_t(std::floor(amount));
}
} // namespace firstroomnewer_detail

namespace frn = firstroomnewer_detail;

bool FirstRoomNewerScript::Handles(const std::string& command)
{
    // The name list may have null places, which must be skipped before the comparison. The match
    // is exact, including case and spaces.
    for (const char* name : Game::Room1Literals::RequestKinds::kNames)
        if (name != nullptr && command == name)
            return true;
    return false;
}

bool FirstRoomNewerScript::PlaysIn(const std::string& room) { return room == GameLiterals::FirstRoomNewer::kRoomName; }

const std::vector<int32_t>& FirstRoomNewerScript::Shoe()
{
    // Two pairs first (a split is on offer), then cards that make the hands go on.
    static const std::vector<int32_t> shoe = { 7, 20, 9, 6, 2, 4, 0, 24, 11, 3, 16, 8, 25, 14, 5, 10 };
    return shoe;
}

// Aces are first added as 1, then one of them is raised by 10 if that fits. A second ace can never
// be raised as well, since two at 11 already make 22. Cards 0, 5 and 9 give 1 + 6 + 10 = 17, and
// 27 would be over, so 17 stays; cards 0 and 12 give 11, raised to 21. No cards give 0.
int32_t FirstRoomNewerScript::HandValue(const std::vector<int32_t>& cards)
{
    int32_t total = 0;
    bool ace = false;
    for (int32_t card : cards)
    {
        total += frn::Points(card);
        ace = ace || card % 13 == 0;
    }
    return ace && total + 10 <= 21 ? total + 10 : total;
}

FirstRoomNewerScript::Table& FirstRoomNewerScript::TableOf(const std::string& room)
{
    // A later call finds the existing table and leaves it untouched. The reference returned stays
    // good while other rooms are added, because map entries do not move.
    auto [it, added] = m_Tables.try_emplace(room);
    if (added)
    {
        // Naming the dealer's seat once, at creation, marks it as taken in every snapshot, even
        // before the first deal.
        Seat& dealer = it->second.seats[size_t(kDealerSeat - 1)];
        dealer.name = GameLiterals::FirstRoomNewer::kDealerName;
    }
    return it->second;
}

// Gives the server seat number from 1, or 0 when the user holds no seat. The dealer's seat is
// passed over, so a user who bears the house's name cannot play or clear it.
int32_t FirstRoomNewerScript::SeatOf(const Table& table, const std::string& user)
{
    for (int32_t i = 0; i < kSeats; ++i)
        if (i + 1 != kDealerSeat && table.seats[size_t(i)].name == user)
            return i + 1;
    return 0;
}

int32_t FirstRoomNewerScript::Draw(Table& table)
{
    // The counter only grows and the remainder wraps it: with 16 cards in the shoe, the 17th draw
    // gives the first card again.
    const int32_t card = Shoe()[table.nextCard % Shoe().size()];
    ++table.nextCard;
    return card;
}

// Looks only at higher seat numbers and does not wrap round to the lower ones. With hands at seats
// 3 and 5, the turn goes from 3 to 5, passing over the dealer's 4, and from 5 to the dealer.
int32_t FirstRoomNewerScript::NextTurn(const Table& table, int32_t after)
{
    for (int32_t number = after + 1; number <= kSeats; ++number)
        if (number != kDealerSeat && !table.seats[size_t(number - 1)].cards.empty())
            return number;
    return kDealerSeat;
}

void FirstRoomNewerScript::PassTurn(Table& table, int32_t seat, Messages& out)
{
    // The new turn is set first because both the acknowledgement and the reveal below read it. The
    // acknowledgement names the seat that is done and the seat that plays next.
    table.turn = NextTurn(table, seat);
    frn::ObjectPtr ack = TypedObject::NewInstance();
    ack->PutInt(frn::K::kSeat, seat);
    ack->PutInt(frn::K::kHandIndex, 0);
    ack->PutInt(frn::K::kTurnSeat, table.turn);
    out.push_back(frn::Message(frn::kActionAck, ack));
    RevealAtDealersTurn(table, out);
}

void FirstRoomNewerScript::RevealAtDealersTurn(Table& table, Messages& out)
{
    // Does nothing unless the turn is the dealer's and the second card is still the marker, so
    // callers may run it after any change of turn. The size is tested before the second card is
    // read.
    Seat& dealer = table.seats[size_t(kDealerSeat - 1)];
    if (table.turn != kDealerSeat || dealer.cards.size() != 2 || dealer.cards[1] != kFaceDown)
        return;
    // The dealer turns the face-down card over.
    dealer.cards[1] = kDealerHidden;
    // The marker has been replaced by now, so the value is that of both cards: 10 + 7 = 17.
    frn::ObjectPtr reveal = TypedObject::NewInstance();
    reveal->PutInt(frn::K::kCard, kDealerHidden);
    reveal->PutInt(frn::K::kHandValue, HandValue(dealer.cards));
    out.push_back(frn::Message(frn::kDealerCard, reveal));
}

std::shared_ptr<TypedObject> FirstRoomNewerScript::Snapshot(const Table& table) const
{
    namespace K = frn::K;
    frn::ObjectPtr state = TypedObject::NewInstance();
    // Lists are filled in seat order, one entry per seat including free ones, so that index i
    // stands for seat i + 1 in each of them.
    std::vector<int32_t> values, bets, chips, none(kSeats, 0);
    std::vector<std::vector<int32_t>> shown(kSeats);
    TypedArrayRef names = TypedArray::NewInstance();
    for (size_t i = 0; i < table.seats.size(); ++i)
    {
        const Seat& seat = table.seats[i];
        names->AddText(seat.name);
        // The dealer's face-down card stays off its list: the room lays a face-down card beside a
        // dealer's single card. The value counts the cards shown.
        for (int32_t card : seat.cards)
            if (card != kFaceDown)
                shown[i].push_back(card);
        values.push_back(HandValue(shown[i]));
        bets.push_back(seat.bet);
        chips.push_back(seat.chips);
    }
    // In the order the room reads them; the room's first amounts are the stakes on the table, its
    // second the seats' chips.
    state->PutArray(K::kHandValues, frn::Ints(values));
    state->PutArray(K::kListB, frn::Ints(none));
    state->PutArray(K::kSplitValues, frn::Ints(none));
    state->PutArray(K::kListA, frn::Ints(none));
    state->PutArray(K::kNames, names);
    state->PutArray(K::kChips, frn::Ints(bets));
    state->PutArray(K::kBet, frn::Ints(chips));
    // Inside the table 0 means that nobody has been dealt to yet; it leaves here as kNoTurn.
    state->PutInt(K::kTurnSeat, table.turn == 0 ? kNoTurn : table.turn);
    state->PutInt(K::kThirdLimit, kThirdLimit);
    state->PutInt(K::kBuyIn, kBuyIn);
    state->PutInt(K::kMinBet, kMinBet);
    state->PutInt(K::kMaxBet, kMaxBet);
    state->PutInt(K::kRound, table.round);
    // Every seat's numbered list, so that the lists' places are the seats'.
    for (int32_t i = 0; i < kSeats; ++i)
        state->PutArray(std::to_string(i + 1), frn::Ints(shown[size_t(i)]));
    return state;
}

std::vector<FirstRoomMessage> FirstRoomNewerScript::Joined(const std::string&, const std::string& room)
{
    if (!PlaysIn(room))
        return {};
    // Entering takes no seat and changes no hand; it only makes the table if the room has none
    // yet.
    return { frn::Message(frn::kRoomState, Snapshot(TableOf(room)), false) };
}

std::vector<FirstRoomMessage> FirstRoomNewerScript::Left(const std::string& user, const std::string& room)
{
    if (!PlaysIn(room))
        return {};
    Table& table = TableOf(room);
    const int32_t number = SeatOf(table, user);
    if (number == 0)
        return {};
    // The fresh Seat wipes name, chips, stake and both hands together. Cards left behind would
    // make NextTurn give the turn to an empty seat.
    table.seats[size_t(number - 1)] = Seat{};
    Messages out;
    frn::ObjectPtr cleared = TypedObject::NewInstance();
    cleared->PutText(frn::K::kPlayerName, user);
    cleared->PutInt(frn::K::kSeat, number);
    out.push_back(frn::Message(frn::kSeatCleared, cleared));
    // A turn held by the leaver goes on.
    if (table.turn == number)
        PassTurn(table, number, out);
    return out;
}

std::vector<FirstRoomMessage> FirstRoomNewerScript::Answer(const std::string& user, const std::string& room, const std::string& command,
                                                           const std::vector<RequestValue>& values)
{
    if (!PlaysIn(room) || !Handles(command))
        return {};
    // The table is made here if this is the room's first request. A chat line needs no seat.
    Table& table = TableOf(room);
    if (frn::IsRequest(command, frn::RK::kSitDown))
        return Sit(table, user, values);
    if (frn::IsRequest(command, frn::RK::kChat))
    {
        frn::ObjectPtr line = TypedObject::NewInstance();
        line->PutText(GameLiterals::Tables::kMessageKey, ValueText(values, frn::K::kChatText));
        line->PutText(GameLiterals::Tables::kSenderKey, user);
        return { { true, GameLiterals::Tables::kChatReplyName, line } };
    }
    return Act(table, user, command, values);
}

std::vector<FirstRoomMessage> FirstRoomNewerScript::Sit(Table& table, const std::string& user, const std::vector<RequestValue>& values)
{
    namespace K = frn::K;
    const int64_t number = ValueNumber(values, K::kSeat);
    const std::optional<int32_t> buyIn = frn::BuyIn(values);
    // The range test stands before the array access and stops a bad number from indexing outside
    // the six seats. The buy-in must cover the opening bet, which keeps the chips from going below
    // 0: a buy-in of 100 leaves exactly 0.
    if (number < 1 || number > kSeats || number == kDealerSeat || !table.seats[size_t(number - 1)].name.empty() || SeatOf(table, user) != 0 ||
        !buyIn || *buyIn < kOpeningBet)
        return { frn::Refusal() };
    Seat& seat = table.seats[size_t(number - 1)];
    seat.name = user;
    seat.chips = *buyIn;
    Messages out;
    frn::ObjectPtr seated = TypedObject::NewInstance();
    seated->PutText(K::kPlayerName, user);
    seated->PutInt(K::kSeat, int32_t(number));
    // Sent before the opening bet is taken, so this message carries the full buy-in, say 2000, and
    // the bet message after it carries 1900.
    seated->PutInt(K::kChips, seat.chips);
    seated->PutArray(K::kListA, TypedArray::NewInstance());
    out.push_back(frn::Message(frn::kPlayerSeated, seated));

    seat.bet = kOpeningBet;
    seat.chips -= kOpeningBet;
    frn::ObjectPtr bet = TypedObject::NewInstance();
    bet->PutInt(K::kSeat, int32_t(number));
    bet->PutInt(K::kBet, seat.bet);
    bet->PutInt(K::kChips, seat.chips);
    out.push_back(frn::Message(frn::kBetPlaced, bet));

    // The opening deal: the newcomer's two cards, the dealer's up card and face-down card on the
    // first deal; the room deals every seat's list again, so each seat's first two cards go out.
    seat.cards = { Draw(table), Draw(table) };
    Seat& dealer = table.seats[size_t(kDealerSeat - 1)];
    // Later sits leave the dealer's cards as they are, whether or not the second has been turned
    // over.
    if (dealer.cards.empty())
        dealer.cards = { kDealerUpCard, kFaceDown };
    // The newcomer gets the turn, even when another seat was holding it.
    table.turn = int32_t(number);
    frn::ObjectPtr deal = TypedObject::NewInstance();
    deal->PutInt(K::kTurnSeat, table.turn);
    std::vector<int32_t> hands;
    for (int32_t i = 0; i < kSeats; ++i)
    {
        const Seat& at = table.seats[size_t(i)];
        // A seat that has drawn more cards sends its first two here; a free seat sends an empty
        // list.
        std::vector<int32_t> opening(at.cards.begin(), at.cards.begin() + std::min<ptrdiff_t>(2, ptrdiff_t(at.cards.size())));
        // The dealer's value comes from the up card alone. Counting the marker 52 as well would
        // make it an ace and show 21 instead of 10.
        hands.push_back(i + 1 == kDealerSeat ? HandValue({ kDealerUpCard }) : HandValue(opening));
        deal->PutArray(std::to_string(i + 1), frn::Ints(opening));
    }
    deal->PutArray(K::kHandValues, frn::Ints(hands));
    out.push_back(frn::Message(frn::kInitialCards, deal));
    return out;
}

std::vector<FirstRoomMessage> FirstRoomNewerScript::Act(Table& table, const std::string& user, const std::string& command,
                                                        const std::vector<RequestValue>& values)
{
    namespace K = frn::K;
    namespace RK = frn::RK;
    const int32_t number = SeatOf(table, user);
    // Only the seat the user holds, while it holds the turn.
    if (number == 0 || ValueNumber(values, K::kSeat) != number || table.turn != number)
        return { frn::Refusal() };
    Seat& seat = table.seats[size_t(number - 1)];
    Messages out;
    // Draws the next card into the hand and reports it with the turn it is given, so the caller
    // decides which seat the message names.
    const auto dealOne = [&](int32_t turn) {
        const int32_t card = Draw(table);
        seat.cards.push_back(card);
        frn::ObjectPtr dealt = TypedObject::NewInstance();
        dealt->PutInt(K::kCard, card);
        dealt->PutInt(K::kHandValue, HandValue(seat.cards));
        dealt->PutInt(K::kSeat, number);
        dealt->PutInt(K::kHandIndex, 0);
        dealt->PutInt(K::kSplitCard, 0);
        dealt->PutInt(K::kSplitValue, 0);
        dealt->PutInt(K::kTurnSeat, turn);
        out.push_back(frn::Message(frn::kCardDealt, dealt));
    };
    if (frn::IsRequest(command, RK::kActionA))
    {
        // One more card; over 21 the turn goes on.
        const int32_t card = Shoe()[table.nextCard % Shoe().size()];
        std::vector<int32_t> after = seat.cards;
        after.push_back(card);
        table.turn = HandValue(after) > 21 ? NextTurn(table, number) : number;
        dealOne(table.turn);
        RevealAtDealersTurn(table, out);
        return out;
    }
    if (frn::IsRequest(command, RK::kActionB))
    {
        PassTurn(table, number, out);
        return out;
    }
    if (frn::IsRequest(command, RK::kActionC))
    {
        // Insurance costs half the bet.
        const int32_t amount = seat.bet / 2;
        if (amount < 1 || amount > seat.chips)
            return { frn::Refusal() };
        seat.chips -= amount;
        frn::ObjectPtr insurance = TypedObject::NewInstance();
        insurance->PutInt(K::kSeat, number);
        insurance->PutInt(K::kChips, seat.chips);
        insurance->PutInt(K::kInsurance, amount);
        out.push_back(frn::Message(frn::kInsurance, insurance));
        return out;
    }
    if (frn::IsRequest(command, RK::kActionD))
    {
        // A split of two cards of one value: the second card starts the second hand.
        if (seat.cards.size() != 2 || !seat.splitCards.empty() || frn::Points(seat.cards[0]) != frn::Points(seat.cards[1]))
            return { frn::Refusal() };
        // The second card has to be copied before it is removed from the hand.
        seat.splitCards = { seat.cards[1] };
        seat.cards.pop_back();
        frn::ObjectPtr split = TypedObject::NewInstance();
        split->PutInt(K::kSplitCard, seat.splitCards[0]);
        split->PutInt(K::kCard, seat.cards[0]);
        split->PutInt(K::kSeat, number);
        split->PutInt(K::kSplitValue, HandValue(seat.splitCards));
        split->PutInt(K::kHandValue, HandValue(seat.cards));
        out.push_back(frn::Message(frn::kHandSplit, split));
        return out;
    }
    if (frn::IsRequest(command, RK::kDoubleDown))
    {
        // The bet doubles, one card comes and the turn goes on.
        if (seat.bet > seat.chips)
            return { frn::Refusal() };
        // The chips pay the old stake before it is doubled: 1900 and 100 become 1800 and 200.
        // Chips and stake together stay the same.
        seat.chips -= seat.bet;
        seat.bet *= 2;
        frn::ObjectPtr bet = TypedObject::NewInstance();
        bet->PutInt(K::kSeat, number);
        bet->PutInt(K::kBet, seat.bet);
        bet->PutInt(K::kChips, seat.chips);
        out.push_back(frn::Message(frn::kBetPlaced, bet));
        // The card message still names this seat as the turn; the move to the next seat is told by
        // the double-down message after it.
        dealOne(number);
        table.turn = NextTurn(table, number);
        frn::ObjectPtr doubled = TypedObject::NewInstance();
        doubled->PutInt(K::kSeat, number);
        doubled->PutInt(K::kTurnSeat, table.turn);
        out.push_back(frn::Message(frn::kDoubleDown, doubled));
        RevealAtDealersTurn(table, out);
        return out;
    }
    // Action E is acknowledged; the turn stays.
    frn::ObjectPtr ack = TypedObject::NewInstance();
    ack->PutInt(K::kSeat, number);
    ack->PutInt(K::kHandIndex, 0);
    ack->PutInt(K::kTurnSeat, number);
    out.push_back(frn::Message(frn::kActionAck, ack));
    return out;
}
int32_t FirstRoomNewerScript::SeatedCount(const std::string& room) const
{
    // Uses find rather than TableOf, so that counting does not create a table.
    const auto table = m_Tables.find(room);
    if (table == m_Tables.end())
        return 0;
    int32_t seated = 0;
    for (const Seat& seat : table->second.seats)
        seated += seat.name.empty() ? 0 : 1;
    return seated;
}
} // namespace gameserver
