/*
 * Answers the requests of the three-card table's screen from a fixed script: two scripted players,
 * one fixed hand, and a balance and a seat for each user. Handles tells which commands belong
 * here, and Answer takes one request, changes the user's entry in m_Players and returns the
 * replies in the order they are to go out. Chips move between that entry's balance and its stack
 * at the table, and a balance reply follows the requests meant to move them. A sit-down deals the
 * first two cards, and the first action after it brings the third. Refusals carry a status in the
 * envelope and leave the entry's chips and seat alone.
 */
#include "Tools/GameServer/ThreeCardScreenScript.h"

#include "Game/Literals/ThreeCardTableLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/TablesFile.h"

#include <iterator>

namespace gameserver
{
namespace threecardscreenscript_detail
{
namespace lit = GameLiterals::ThreeCardTable;
using ObjectPtr = std::shared_ptr<TypedObject>;

// The statuses of a refused request (as the first table's): no seat, a taken seat or one off
// the table, a second seat, an amount outside 1..balance.
constexpr int32_t kStatusNotSeated = 500;
constexpr int32_t kStatusSeatTaken = 501;
constexpr int32_t kStatusAlreadySeated = 502;
constexpr int32_t kStatusBadAmount = 4;
// The seat states of the replies: a check, call, raise and fold (the screen's action types).
constexpr int32_t kTypeCheck = 7;
constexpr int32_t kTypeCall = 8;
constexpr int32_t kTypeRaise = 9;
constexpr int32_t kTypeFold = 12;

// One shape serves the players listed in the snapshot and the sit-down's own reply, so a seat
// reads the same from either.
ObjectPtr PlayerEntry(const std::string& name, int32_t seat, double chips)
{
    ObjectPtr player = TypedObject::NewInstance();
    player->PutInt(lit::kKeySeat, seat);
    player->PutText(lit::kKeyUserName, name);
    player->PutText(lit::kKeyDisplayName, name);
    player->PutText(lit::kKeyAvatar, std::string());
    player->PutInt(lit::kKeyState, 2);
    player->PutDouble(lit::kKeyChips, chips);
    player->PutDouble(lit::kKeyBet, 0.0);
    return player;
}

// Status 0 marks an answered request; the data is moved into the envelope.
TableScreenReply Reply(const char* command, ObjectPtr data)
{
    return { command, TableScreenScript::Envelope(0, {}, std::move(data)) };
}

// Goes out under the command that was refused and carries a status without data.
TableScreenReply Refused(const char* command, int32_t status)
{
    return { command, TableScreenScript::Envelope(status, command) };
}

// The balance request's answer. It also follows every change of the balance (a buy-in, a
// stand-up, a top-up): the screen's balance line and the header show only what it brings.
TableScreenReply BalanceReply(double balance)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutDouble(lit::kKeyBalance, balance);
    return Reply(lit::kCmdGetBalance, data);
}

ObjectPtr SeatCards(int32_t seat, std::vector<int32_t> codes)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, seat);
    data->PutIntArray(lit::kKeyCards, std::move(codes));
    return data;
}
} // namespace threecardscreenscript_detail

namespace tcs = threecardscreenscript_detail;

// The match is exact. A command listed here needs its branch in Answer as well: without one it
// would be refused for a user with no seat and get no reply for a seated one.
bool ThreeCardScreenScript::Handles(const std::string& command)
{
    namespace lit = tcs::lit;
    static const char* const requests[] = { lit::kCmdTableState, lit::kCmdKeepAlive, lit::kCmdGetBalance, lit::kCmdSitDown, lit::kCmdStandUp,
                                            lit::kCmdPlayerAction, lit::kCmdAutoRebuy, lit::kCmdRebuy, lit::kCmdChat, lit::kCmdSticker,
                                            lit::kCmdTopUp };
    for (const char* request : requests)
        if (command == request)
            return true;
    return false;
}

const std::vector<int32_t>& ThreeCardScreenScript::HandCodes()
{
    // The order matters: the sit-down shows the first two codes, and the third card's reply sends
    // all three. The list is built once, so the reference stays good.
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(4, 13), TableScreenScript::CardCode(3, 12), TableScreenScript::CardCode(2, 11) };
    return codes;
}

// Seats 1 to kSeatCount are meant. Users without a seat keep an entry with seat 0, so asking for 0
// would find one of them; the sit-down checks the range first.
bool ThreeCardScreenScript::SeatTaken(int32_t seat) const
{
    for (int32_t scripted : kScriptedSeats)
        if (scripted == seat)
            return true;
    for (const auto& [name, player] : m_Players)
        if (player.seat == seat)
            return true;
    return false;
}

int32_t ThreeCardScreenScript::SeatedCount() const
{
    return ScriptedSeatsTaken(int32_t(std::size(kScriptedSeats)), m_Players);
}

std::shared_ptr<TypedObject> ThreeCardScreenScript::Snapshot() const
{
    namespace lit = tcs::lit;
    auto data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeatCount, kSeatCount);
    data->PutDouble(lit::kKeyMinBuyIn, kMinBuyIn);
    data->PutDouble(lit::kKeyMaxBuyIn, kMaxBuyIn);
    data->PutDouble(lit::kKeyStepBase, kAnte);
    data->PutInt(lit::kKeyTurnSeconds, 15);
    data->PutIntArray(lit::kKeyAutoRebuyAmounts, std::vector<int32_t>{ 500, 1000, 2000 });
    // The first scripted seat deals, here and in the start of the hand, so the two replies agree.
    data->PutInt(lit::kKeyDealerSeat, kScriptedSeats[0]);
    auto players = TypedArray::NewInstance();
    // No scripted name is a player's account in another case: the road's "ANN" sat beside an
    // "ann", two seats of one name to the player.
    players->AddObject(tcs::PlayerEntry("cleo", kScriptedSeats[0], 1500.0));
    players->AddObject(tcs::PlayerEntry("ben", kScriptedSeats[1], 1200.0));
    // Users who only asked for something, or who stood up, have an entry too. Their seat is 0 and
    // they are left out of the list.
    for (const auto& [name, player] : m_Players)
        if (player.seat > 0)
            players->AddObject(tcs::PlayerEntry(name, player.seat, player.chips));
    data->PutArray(lit::kKeyPlayers, players);
    return data;
}

std::vector<TableScreenReply> ThreeCardScreenScript::Answer(const std::string& user, const std::string& command, const std::vector<RequestValue>& values)
{
    namespace lit = tcs::lit;
    // The first request of a user makes his entry, so the branches below can use it without a
    // check.
    Player& me = m_Players[user];
    if (command == lit::kCmdTableState)
        return { tcs::Reply(lit::kCmdTableState, Snapshot()) };
    if (command == lit::kCmdGetBalance)
        return { tcs::BalanceReply(me.balance) };
    if (command == lit::kCmdSitDown)
    {
        const int64_t seat = ValueNumber(values, lit::kKeySeat);
        const int64_t chips = ValueNumber(values, lit::kKeyChips);
        if (me.seat > 0)
            return { tcs::Refused(lit::kCmdSitDown, tcs::kStatusAlreadySeated) };
        // The range is checked on the 64-bit number before it is narrowed: 4294967297 would become
        // 1 in 32 bits and pass for a seat.
        if (seat < 1 || seat > kSeatCount || SeatTaken(int32_t(seat)))
            return { tcs::Refused(lit::kCmdSitDown, tcs::kStatusSeatTaken) };
        if (chips < 1 || double(chips) > me.balance)
            return { tcs::Refused(lit::kCmdSitDown, tcs::kStatusBadAmount) };
        me.seat = int32_t(seat);
        me.chips = double(chips);
        // Set back at each sit-down, so that the first action after it brings the third card
        // again.
        me.thirdCardDealt = false;
        // The same amount leaves the balance as came to the seat: of 3000, a buy-in of 1000 leaves
        // 2000 and puts 1000 on the table.
        me.balance -= double(chips);
        // The hand the sit-down deals: its start, the two hidden cards, the third card, the turn.
        auto start = TypedObject::NewInstance();
        start->PutInt(lit::kKeyDealerSeat, kScriptedSeats[0]);
        start->PutInt(lit::kKeyHandNumber, kHandNumber);
        const std::vector<int32_t>& hand = HandCodes();
        auto options = TypedObject::NewInstance();
        options->PutInt(lit::kKeyType, 9);
        options->PutDouble(lit::kKeyStack, me.chips);
        options->PutDouble(lit::kKeyToCall, 0.0);
        options->PutDouble(lit::kKeyRaiseMin, 20.0);
        options->PutDouble(lit::kKeyRaiseMax, me.chips);
        auto turn = TypedObject::NewInstance();
        turn->PutInt(lit::kKeySeat, me.seat);
        turn->PutInt(lit::kKeySeconds, 15);
        // The seat and the balance come first, then the hand with its two cards, and the turn with
        // its options last. The third card waits for the player's first action.
        return { tcs::Reply(lit::kCmdSitDown, tcs::PlayerEntry(user, me.seat, me.chips)),
                 tcs::BalanceReply(me.balance),
                 tcs::Reply(lit::kCmdHandStart, start),
                 tcs::Reply(lit::kCmdMyCards, tcs::SeatCards(me.seat, { hand[0], hand[1] })),
                 tcs::Reply(lit::kCmdTurnStart, turn),
                 tcs::Reply(lit::kCmdActionOptions, options) };
    }
    if (command == lit::kCmdStandUp)
    {
        if (me.seat == 0)
            return { tcs::Refused(lit::kCmdStandUp, tcs::kStatusNotSeated) };
        auto data = TypedObject::NewInstance();
        // The seat is read into the reply before it is cleared, and the stack is added to the
        // balance before it is set to zero; the other way round both would be lost.
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutText(lit::kKeyUserName, user);
        me.balance += me.chips;
        me.seat = 0;
        me.chips = 0.0;
        return { tcs::Reply(lit::kCmdStandUp, data), tcs::BalanceReply(me.balance) };
    }
    if (command == lit::kCmdPlayerAction)
    {
        if (me.seat == 0)
            return { tcs::Refused(lit::kCmdPlayerAction, tcs::kStatusNotSeated) };
        const std::string action = ValueText(values, lit::kKeyAction);
        // An action can cost no more than the stack: a raise of 400 with 150 chips left pays 150.
        const double amount = std::min(double(ValueNumber(values, lit::kKeyActionAmount)), me.chips);
        // Fold is the starting value, so any action text other than call or raise counts as one. A
        // call with nothing to pay is told as a check.
        int32_t type = tcs::kTypeFold;
        if (action == lit::kActionCall)
            type = amount > 0.0 ? tcs::kTypeCall : tcs::kTypeCheck;
        else if (action == lit::kActionRaise)
            type = tcs::kTypeRaise;
        // A fold pays nothing whatever amount came with it, and an amount below zero is taken as
        // zero, so an action cannot add chips.
        const double paid = type == tcs::kTypeFold ? 0.0 : std::max(0.0, amount);
        me.chips -= paid;
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeyType, type);
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutDouble(lit::kKeyAmount, paid);
        // After the first action the script has no more cards to deal, and later actions are only
        // told back.
        if (me.thirdCardDealt)
            return { tcs::Reply(lit::kCmdPlayerAction, data) };
        // The first betting round is over: the third card.
        me.thirdCardDealt = true;
        return { tcs::Reply(lit::kCmdPlayerAction, data), tcs::Reply(lit::kCmdThirdCard, tcs::SeatCards(me.seat, HandCodes())) };
    }
    if (command == lit::kCmdAutoRebuy)
        return { tcs::Reply(lit::kCmdAutoRebuy, TypedObject::NewInstance()) };
    if (command == lit::kCmdChat)
    {
        auto data = TypedObject::NewInstance();
        data->PutText(lit::kKeyUserName, user);
        data->PutText(lit::kKeyChatText, ValueText(values, lit::kKeyChatText));
        return { tcs::Reply(lit::kCmdChat, data) };
    }
    // The requests above this line either checked the seat themselves or need none. Of those left,
    // the keep-alive may come without a seat and gets no reply; the others are refused under their
    // own name.
    if (me.seat == 0)
        return command == lit::kCmdKeepAlive ? std::vector<TableScreenReply>{} : std::vector<TableScreenReply>{ tcs::Refused(command.c_str(), tcs::kStatusNotSeated) };
    if (command == lit::kCmdSticker)
    {
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutText(lit::kKeySticker, ValueText(values, lit::kKeySticker));
        return { tcs::Reply(lit::kCmdSticker, data) };
    }
    if (command == lit::kCmdTopUp || command == lit::kCmdRebuy)
    {
        const double chips = double(ValueNumber(values, lit::kKeyChips));
        // An amount outside 1 to the balance moves nothing. The reply goes out all the same, with
        // the stack and the balance as they were.
        if (chips >= 1.0 && chips <= me.balance)
        {
            me.balance -= chips;
            me.chips += chips;
        }
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutDouble(lit::kKeyChips, me.chips);
        // Both requests do the same work, and the answer goes under the name of the one that was
        // sent.
        return { tcs::Reply(command == lit::kCmdTopUp ? lit::kCmdTopUp : lit::kCmdRebuy, data), tcs::BalanceReply(me.balance) };
    }
    return {}; // the keep-alive
}
} // namespace gameserver
