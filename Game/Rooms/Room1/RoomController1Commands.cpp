// The first room's command objects over the newer client: each reads its values under the
// protocol's keys and calls one table operation of the room with the server's seat numbers
// turned into the room's (RoomController1::ToLocalSeat).
#include "Game/Rooms/Room1/RoomController1Commands.h"

#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room1/RoomController1Literals.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "ScriptApi/Core/Logging.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"

#include <cmath>

namespace Game
{
namespace room1commands
{
namespace K = Room1Literals::Keys;

// Shared by the commands and by ReadInitialCards. Parse stores seats as the server sent them and
// the translation waits until Execute, so a field such as seat or turn must go through here before
// it reaches the room.
int32_t L(int32_t serverSeat) { return RoomController1::ToLocalSeat(serverSeat); }
// The scene's room, or none (the lookup logs the missing instance).
RoomController1* Room() { return RoomController1::HasInstance() ? RoomController1::GetInstance() : nullptr; }
int32_t Int(const TypedObject& data, const char* key) { return data.GetInt(key); }

struct DealCardLogged : Room1Command
{
    using Room1Command::Room1Command;
    // Parse fills these in the server's numbering; until it has run, every one of them is 0.
    int32_t seat = 0, card = 0, value = 0, hand = 0, turn = 0;
    void Parse(const TypedObject& d) override
    {
        seat = Int(d, K::kSeat);
        card = Int(d, K::kCard);
        value = Int(d, K::kHandValue);
        hand = Int(d, K::kHandIndex);
        turn = Int(d, K::kTurnSeat);
    }
    void Execute() override
    {
        // The translated seats are locals, so the fields keep the server's numbers and running
        // Execute again would not translate them twice.
        const int32_t s = L(seat), t = L(turn);
        if (RoomController1* room = Room())
            room->DealCardLogged(s, card, value, t);
    }
};

struct ServerError : Room1Command
{
    using Room1Command::Room1Command;
    int32_t code = 0;
    void Parse(const TypedObject& d) override { code = Int(d, K::kErrorCode); }
    void Execute() override
    {
        // The room serves only as an existence test here: the call goes through the class, not the
        // instance, and with no room the error code is dropped.
        if (Room())
            RoomController1::ShowServerError(code);
    }
};

// Carries one dealt card together with the split hand's card and value, all passed on in a single
// call so that the room gets both hands of the seat at once.
struct DealtCard : Room1Command
{
    using Room1Command::Room1Command;
    int32_t card = 0, value = 0, seat = 0, hand = 0, splitCard = 0, splitValue = 0, turn = 0;
    void Parse(const TypedObject& d) override
    {
        card = Int(d, K::kCard);
        value = Int(d, K::kHandValue);
        seat = Int(d, K::kSeat);
        hand = Int(d, K::kHandIndex);
        splitCard = Int(d, K::kSplitCard);
        splitValue = Int(d, K::kSplitValue);
        // Without a turn seat the turn stays with the seat that received the card.
        turn = d.ContainsKey(K::kTurnSeat) ? Int(d, K::kTurnSeat) : seat;
    }
    void Execute() override
    {
        // Both numbers are still the server's, including a turn that Parse copied from seat, so
        // both are translated. If seat is 3 and no turn was sent, turn is 3 as well and s equals
        // t.
        const int32_t s = L(seat), t = L(turn);
        if (RoomController1* room = Room())
            room->ShowDealtCard(s, card, value, splitCard, splitValue, hand, t);
    }
};

struct Insurance : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seat = 0, chips = 0, amount = 0;
    void Parse(const TypedObject& d) override
    {
        seat = Int(d, K::kSeat);
        chips = Int(d, K::kChips);
        amount = Int(d, K::kInsurance);
    }
    void Execute() override
    {
        const int32_t s = L(seat);
        if (RoomController1* room = Room())
            room->ShowInsurance(s, amount);
    }
};

// Gives a message with no effect on the room a command of its own, so it can still be parsed and
// executed like the others. TypeOf also falls back to it for any kind it has no case for.
struct IgnoredList : Room1Command
{
    using Room1Command::Room1Command;
    TypedArrayRef list;
    void Parse(const TypedObject& d) override { list = d.GetArray(K::kListA); }
    void Execute() override {}
};

struct SeatPlayer : Room1Command
{
    using Room1Command::Room1Command;
    std::string name;
    int32_t seat = 0, chips = 0;
    TypedArrayRef list;
    void Parse(const TypedObject& d) override
    {
        // A message without a player name yields an empty string, so the room gets an empty name
        // rather than the command failing on a missing value.
        name = d.GetText(K::kPlayerName).value_or(std::string());
        seat = Int(d, K::kSeat);
        chips = Int(d, K::kChips);
        list = d.GetArray(K::kListA);
    }
    void Execute() override
    {
        // Chips arrive as a 32-bit integer and widen to double in the call below, which is exact
        // for every int32_t value.
        const int32_t s = L(seat);
        if (RoomController1* room = Room())
            room->SeatPlayer(name, s, double(chips));
    }
};

struct SplitHand : Room1Command
{
    using Room1Command::Room1Command;
    int32_t splitCard = 0, card = 0, seat = 0, splitValue = 0, value = 0;
    void Parse(const TypedObject& d) override
    {
        splitCard = Int(d, K::kSplitCard);
        card = Int(d, K::kCard);
        seat = Int(d, K::kSeat);
        splitValue = Int(d, K::kSplitValue);
        value = Int(d, K::kHandValue);
    }
    void Execute() override
    {
        const int32_t s = L(seat);
        // Four of the five arguments are card or value integers, so the compiler cannot catch a
        // swap: split card, new card, seat, split value, hand value.
        if (RoomController1* room = Room())
            room->SplitHand(splitCard, card, s, splitValue, value);
    }
};

struct AcknowledgeAction : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seat = 0, hand = 0, turn = 0;
    void Parse(const TypedObject& d) override
    {
        seat = Int(d, K::kSeat);
        hand = Int(d, K::kHandIndex);
        turn = Int(d, K::kTurnSeat);
    }
    void Execute() override
    {
        const int32_t t = L(turn);
        if (RoomController1* room = Room())
            room->AcknowledgeAction(t);
    }
};

struct ClearSeat : Room1Command
{
    using Room1Command::Room1Command;
    std::string name;
    int32_t seat = 0;
    void Parse(const TypedObject& d) override
    {
        name = d.GetText(K::kPlayerName).value_or(std::string());
        seat = Int(d, K::kSeat);
    }
    void Execute() override
    {
        const int32_t s = L(seat);
        if (RoomController1* room = Room())
            room->ClearSeatOfPlayer(s);
    }
};

// Kept by the network store until the room has built itself from it (or is destroyed).
struct RoomSnapshot : Room1Command
{
    using Room1Command::Room1Command;
    // Filled field by field in Parse and copied out in Execute. Unlike the other commands, nothing
    // here passes through L, so turnSeat and the order of the lists remain in the server's
    // numbering for whoever reads the snapshot.
    Room1Snapshot snapshot;
    void Parse(const TypedObject& d) override
    {
        namespace M = Room1Messages;
        // Ints turns a null array into an empty vector, so a list that did not arrive leaves its
        // field empty, and readers must check sizes before indexing.
        snapshot.handValues = M::Ints(d.GetArray(K::kHandValues));
        snapshot.listB = M::Ints(d.GetArray(K::kListB));
        snapshot.splitValues = M::Ints(d.GetArray(K::kSplitValues));
        snapshot.listA = M::Ints(d.GetArray(K::kListA));
        // An entry without text is stored as an empty string instead of being skipped; otherwise
        // every later name would move down one index and no longer match its position in the
        // message.
        if (TypedArrayRef names = d.GetArray(K::kNames))
            for (int32_t i = 0; i < names->Size(); ++i)
                snapshot.names.push_back(names->GetText(i).value_or(std::string()));
        snapshot.chips = M::Ints(d.GetArray(K::kChips));
        snapshot.bets = M::Ints(d.GetArray(K::kBet));
        snapshot.turnSeat = Int(d, K::kTurnSeat);
        snapshot.thirdLimit = Int(d, K::kThirdLimit);
        snapshot.buyIn = Int(d, K::kBuyIn);
        snapshot.minBet = Int(d, K::kMinBet);
        snapshot.maxBet = Int(d, K::kMaxBet);
        snapshot.round = Int(d, K::kRound);
        // One inner vector is added per numbered list found, in ascending key order; a null list
        // still adds an empty vector and so keeps its place.
        for (const TypedArrayRef& list : M::NumberedLists(d))
            snapshot.cards.push_back(M::Ints(list));
    }
    // Does not ask for the room, so a snapshot can be stored before the scene has one. Each run
    // stores a fresh copy in place of any earlier pending snapshot, and that copy shares nothing
    // with this command.
    void Execute() override { NetworkEvents::GetInstance()->PendingSnapshot = std::make_shared<Room1Snapshot>(snapshot); }
};

struct RevealDealerCard : Room1Command
{
    using Room1Command::Room1Command;
    int32_t card = 0, value = 0;
    void Parse(const TypedObject& d) override
    {
        card = Int(d, K::kCard);
        value = Int(d, K::kHandValue);
    }
    void Execute() override
    {
        if (RoomController1* room = Room())
            room->RevealDealerCard(card, value);
    }
};

struct StopBetTimer : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seconds = 0;
    void Parse(const TypedObject& d) override { seconds = Int(d, K::kSeconds); }
    void Execute() override
    {
        if (RoomController1* room = Room())
            room->StopBetTimer(seconds);
    }
};

struct StartBetTimer : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seconds = 0;
    void Parse(const TypedObject& d) override { seconds = Int(d, K::kSeconds); }
    void Execute() override
    {
        if (RoomController1* room = Room())
            room->StartBetTimer(seconds);
    }
};

struct PlaceBet : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seat = 0, bet = 0, chips = 0;
    void Parse(const TypedObject& d) override
    {
        seat = Int(d, K::kSeat);
        bet = Int(d, K::kBet);
        chips = Int(d, K::kChips);
    }
    void Execute() override
    {
        const int32_t s = L(seat);
        if (RoomController1* room = Room())
            room->PlaceBet(s, bet);
    }
};

struct StartNewRound : Room1Command
{
    using Room1Command::Room1Command;
    int32_t round = 0;
    void Parse(const TypedObject& d) override { round = Int(d, K::kRound); }
    void Execute() override
    {
        if (RoomController1* room = Room())
            room->StartNewRound(round);
    }
};

// Parse only gathers the raw lists; the translation into seats and slots happens in Execute
// through ReadInitialCards.
struct DealInitialCards : Room1Command
{
    using Room1Command::Room1Command;
    int32_t turn = 0;
    TypedArrayRef values;
    TypedArrayRef lists;
    void Parse(const TypedObject& d) override
    {
        turn = Int(d, K::kTurnSeat);
        values = d.GetArray(K::kHandValues);
        // Starts from a new array on each parse, so lists from an earlier message cannot pile up.
        // The order of adding matters, because ReadInitialCards takes a list's position as its
        // seat: index 0 is server seat 1.
        lists = std::make_shared<TypedArray>();
        for (const TypedArrayRef& list : Room1Messages::NumberedLists(d))
            lists->AddArray(list);
    }
    void Execute() override
    {
        // Logged before the room is looked up, so the deal appears in the log even when there is
        // no room to show it. The null test covers a command whose Parse has not run.
        LogLine(std::string(Room1Literals::kInitialDealLog) + (lists ? lists->GetDump(false) : std::string()));
        RoomController1* room = Room();
        if (room == nullptr)
            return;
        // Comes after the room check because reading can raise an index error; without a room the
        // lists are not interpreted at all.
        const Room1Messages::InitialCards deal = Room1Messages::ReadInitialCards(lists, values, turn);
        room->DealInitialCards(deal.dealerCard, deal.turn, deal.first, deal.second, deal.values);
    }
    // The temporary made by ScriptStringNew lives until the full expression ends, so the pointer
    // from Get stays usable throughout the Log call. Storing that pointer for later use would lose
    // this guarantee.
    static void LogLine(const std::string& line) { OrvexEngine::Debug::Log(ScriptStringNew(line.c_str()).Get()); }
};

struct DoubleDown : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seat = 0, turn = 0;
    void Parse(const TypedObject& d) override
    {
        seat = Int(d, K::kSeat);
        turn = Int(d, K::kTurnSeat);
    }
    void Execute() override
    {
        const int32_t s = L(seat), t = L(turn);
        if (RoomController1* room = Room())
            room->ShowDoubleDown(s, t);
    }
};

// Both settle messages read and act alike.
struct SettleSeat : Room1Command
{
    using Room1Command::Room1Command;
    int32_t seat = 0, turn = 0, chips = 0, dealerAmount = 0, win = 0;
    // Read as a double, unlike the other amounts, and cut to a whole number only when Execute
    // hands it to the room.
    double result = 0.0;
    void Parse(const TypedObject& d) override
    {
        seat = Int(d, K::kSeat);
        turn = Int(d, K::kTurnSeat);
        chips = Int(d, K::kChips);
        dealerAmount = Int(d, K::kDealerAmount);
        win = Int(d, K::kWin);
        result = d.GetDouble(K::kResult);
    }
    void Execute() override
    {
        const int32_t s = L(seat), t = L(turn);
        // Truncation goes toward zero, so a result of 2.9 becomes 2 and -2.9 becomes -2; rounding
        // would change both.
        if (RoomController1* room = Room())
            room->SettleSeat(s, t, win, int32_t(std::trunc(result)), dealerAmount, double(chips));
    }
};
// Adds no behaviour; it exists so that kind 17 has a type distinct from kind 18 to give to
// ReplyType::Of, while both share one Parse and Execute.
struct SettleSeatA : SettleSeat
{
    using SettleSeat::SettleSeat;
};
struct SettleSeatB : SettleSeat
{
    using SettleSeat::SettleSeat;
};
} // namespace room1commands

namespace Room1Messages
{
// Holds each kind from 0 to 20 exactly once, using the same numbers as the cases in TypeOf. If
// kKindCount grows without a new entry here, the language fills the gap with 0 and kind 0 appears
// twice.
const int32_t kRegisterOrder[kKindCount] = { 1, 12, 3, 0, 2, 5, 6, 11, 13, 4, 20, 8, 17, 7, 16, 9, 10, 19, 15, 18, 14 };

// Maps a kind number to its command type. An unlisted number does not fail but gets IgnoredList,
// so a new kind does nothing until it has a case here.
ReplyType TypeOf(int32_t kind)
{
    namespace C = room1commands;
    switch (kind)
    {
    case 0: return ReplyType::Of<C::DealCardLogged>();
    case 1: return ReplyType::Of<C::ServerError>();
    case 2: return ReplyType::Of<C::DealtCard>();
    case 3: return ReplyType::Of<C::Insurance>();
    case 5: return ReplyType::Of<C::SeatPlayer>();
    case 6: return ReplyType::Of<C::SplitHand>();
    case 7: return ReplyType::Of<C::AcknowledgeAction>();
    case 8: return ReplyType::Of<C::ClearSeat>();
    case 9: return ReplyType::Of<C::RoomSnapshot>();
    case 10: return ReplyType::Of<C::RevealDealerCard>();
    case 11: return ReplyType::Of<C::StopBetTimer>();
    case 12: return ReplyType::Of<C::PlaceBet>();
    case 13: return ReplyType::Of<C::StartNewRound>();
    case 14: return ReplyType::Of<C::DealInitialCards>();
    case 15: return ReplyType::Of<C::DoubleDown>();
    case 16: return ReplyType::Of<C::StartBetTimer>();
    case 17: return ReplyType::Of<C::SettleSeatA>();
    case 18: return ReplyType::Of<C::SettleSeatB>();
    default: return ReplyType::Of<C::IgnoredList>(); // 4, 19, 20
    }
}

// Collects the arrays stored under the keys "1" to "9". Absent keys leave no placeholder: with
// only "1" and "3" present, the result has two entries and the list of "3" is at index 1.
std::vector<TypedArrayRef> NumberedLists(const TypedObject& data)
{
    std::vector<TypedArrayRef> lists;
    // Counting upward fixes the order of the result whatever order the object keeps its keys in,
    // and callers rely on that order.
    for (int32_t k = 1; k <= 9; ++k)
        if (const std::string key = std::to_string(k); data.ContainsKey(key))
            lists.push_back(data.GetArray(key));
    return lists;
}

// Turns the server's lists into per-slot cards and values. Nothing here resizes the vectors of
// InitialCards, so they must already have their full length when deal is constructed.
InitialCards ReadInitialCards(const TypedArrayRef& lists, const TypedArrayRef& values, int32_t turnSeat)
{
    // Checks an index against the given list and raises the index error for a negative or too
    // large one. With a list of 6 entries, 0 to 5 pass and 6 raises.
    const auto at = [](const std::vector<int32_t>& list, int32_t index) {
        if (index < 0 || size_t(index) >= list.size())
            RaiseIndexError();
        return size_t(index);
    };
    InitialCards deal;
    for (int32_t i = 0; lists && i < lists->Size(); ++i)
    {
        // Position i belongs to server seat i + 1, and the translated seat counts from 1, so 1 is
        // taken off to get the slot: a local seat of 4 is slot 3. The check is made against first
        // only, so second must be at least as long.
        const size_t s = at(deal.first, room1commands::L(i + 1) - 1);
        TypedArrayRef entry = lists->GetArray(i);
        // A null entry counts as no cards, so it takes the same branch as an empty list and entry
        // is not dereferenced below.
        const int32_t n = entry ? entry->Size() : 0;
        // Three cards or more leave the seat as it was.
        if (n == 0)
            deal.first[s] = deal.second[s] = 52;
        else if (n == 1)
        {
            // With a single card, 52 marks the second slot as having none, just as it does for
            // both slots of an empty list. A list holding only 7 gives first 7 and second 52.
            deal.first[s] = entry->GetInt(0);
            deal.second[s] = 52;
        }
        else if (n == 2)
        {
            deal.first[s] = entry->GetInt(0);
            deal.second[s] = entry->GetInt(1);
        }
    }
    // Values follow the same seat-to-slot rule as the cards but are checked against their own
    // vector. A null array skips the loop and leaves the values as they were constructed.
    for (int32_t j = 0; values && j < values->Size(); ++j)
        deal.values[at(deal.values, room1commands::L(j + 1) - 1)] = values->GetInt(j);
    // Kept as a local seat number, not reduced to a slot index as in the loops above.
    deal.turn = room1commands::L(turnSeat);
    // Must follow the card loop, since it reads what that loop stored. DealerSeat is used as a
    // slot index directly, with nothing taken off.
    deal.dealerCard = deal.first[at(deal.first, RoomController1::DealerSeat)];
    return deal;
}

// Copies the array in order, one integer per entry, so indexes carry over unchanged; null gives an
// empty vector, which spares callers their own test.
std::vector<int32_t> Ints(const TypedArrayRef& array)
{
    std::vector<int32_t> values;
    if (array)
        for (int32_t i = 0; i < array->Size(); ++i)
            values.push_back(array->GetInt(i));
    return values;
}
} // namespace Room1Messages
} // namespace Game
