/*
 * Answers the table screen's requests from a record per user and the ledger passed in, and returns
 * the replies as a list in send order. Answer fetches the user's record, then tries the command
 * against one branch after another; a branch that takes chips in debits the ledger before it
 * changes the record, so a refusal leaves both as they were. Requests open to users without a seat
 * come before one shared seat check, and the branches after it rely on it. Snapshot reads the same
 * records, so a seat taken or chips set by SetChips show in the next table state.
 */
#include "Tools/GameServer/TableScreenScript.h"

#include "Tools/GameServer/TableHandScript.h"

#include "Game/Literals/TableScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/Ledger.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/TablesFile.h"

#include <iterator>

namespace gameserver
{
namespace tablescreenscript_detail
{
namespace lit = GameLiterals::TableScreen;
using ObjectPtr = std::shared_ptr<TypedObject>;

// Seat status codes of the sit-down and stand-up replies the screen tells apart.
constexpr int32_t kStatusBadAmount = 4;
constexpr int32_t kStatusBadRequest = 400;
constexpr int32_t kStatusNotSeated = 500;
constexpr int32_t kStatusSeatTaken = 501;
constexpr int32_t kStatusAlreadySeated = 502;
// The player-action codes the screen maps to seat statuses (check, call, raise, fold).
constexpr int32_t kActionCheck = 4;
constexpr int32_t kActionCall = 5;
constexpr int32_t kActionRaise = 6;
constexpr int32_t kActionFold = 9;

// Shared by the stand-up and sit-back replies. The seat is passed in rather than read from the
// user's record, because a stand-up has already cleared the record when it builds its reply.
ObjectPtr SeatData(int32_t seat, const std::string& user)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, seat);
    data->PutText(lit::kKeyPlayerName, user);
    return data;
}

// Name and display name are separate because the scripted players differ in them ("cleo" and
// "Cleo"), while a user's entry carries the same text in both. The avatar and the cards are put in
// empty, so each entry has the same set of keys.
ObjectPtr PlayerEntry(const std::string& name, const std::string& displayName, int32_t seat, double chips, double bet)
{
    ObjectPtr player = TypedObject::NewInstance();
    player->PutText(lit::kKeyUserName, name);
    player->PutText(lit::kKeyDisplayName, displayName);
    player->PutText(lit::kKeyAvatar, std::string());
    player->PutInt(lit::kKeySeat, seat);
    player->PutDouble(lit::kKeyChips, chips);
    player->PutDouble(lit::kKeyBet, bet);
    player->PutIntArray(lit::kKeyCards, std::vector<int32_t>{});
    return player;
}
} // namespace tablescreenscript_detail

namespace tss = tablescreenscript_detail;

bool TableScreenScript::Handles(const std::string& command)
{
    namespace lit = tss::lit;
    // The requests the screen sends.
    static const char* const requests[] = { lit::kCmdTableState, lit::kCmdKeepAlive, lit::kCmdGetBalance, lit::kCmdSitDown,
                                            lit::kCmdStandUp,    lit::kCmdPlayerAction, lit::kCmdAutoRebuy, lit::kCmdRebuy,
                                            lit::kCmdChat,       lit::kCmdSitBack,    lit::kCmdSticker,    lit::kCmdTopUp };
    // The command is a std::string, so this compares text and not pointers. A request that gets a
    // branch in Answer needs an entry in this list too, or Handles reports it as none of the
    // screen's.
    for (const char* request : requests)
        if (command == request)
            return true;
    return false;
}

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid. The codes come to 100014, 300012 and 400007.
const std::vector<int32_t>& TableScreenScript::BoardCodes()
{
    // Ace of suit 1, queen of suit 3, seven of suit 4.
    static const std::vector<int32_t> codes = { CardCode(1, 14), CardCode(3, 12), CardCode(4, 7) };
    return codes;
}

std::shared_ptr<TypedObject> TableScreenScript::Envelope(int32_t status, const std::string& message, std::shared_ptr<TypedObject> data)
{
    auto envelope = TypedObject::NewInstance();
    envelope->PutInt(tss::lit::kKeyStatus, status);
    envelope->PutText(tss::lit::kKeyMessage, message);
    // A caller without data still gets an empty object under the data key, so a reader finds an
    // object there on refusals as well.
    envelope->PutObject(tss::lit::kKeyData, data ? std::move(data) : TypedObject::NewInstance());
    return envelope;
}

// Meant for seats from 1 to kSeatCount. Users without a seat keep a record with seat 0, so asking
// about seat 0 would match one of those; Answer checks the range first.
bool TableScreenScript::SeatTaken(int32_t seat) const
{
    for (int32_t scripted : kScriptedSeats)
        if (scripted == seat)
            return true;
    for (const auto& [name, player] : m_Players)
        if (player.seat == seat)
            return true;
    return false;
}

int32_t TableScreenScript::SeatedCount() const
{
    // The whole map is handed over, records with seat 0 included, so its size is not the number of
    // users seated.
    return ScriptedSeatsTaken(int32_t(std::size(kScriptedSeats)), m_Players);
}

// The result does not depend on who asks: each user is sent the same table. The scripted players
// come first, then the seated users in the map's name order.
std::shared_ptr<TypedObject> TableScreenScript::Snapshot() const
{
    namespace lit = tss::lit;
    auto data = TypedObject::NewInstance();
    data->PutText(lit::kKeyTableName, std::string(kTableName));
    data->PutInt(lit::kKeyTurnSeconds, 15);
    data->PutInt(lit::kKeySeatCount, kSeatCount);
    data->PutInt(lit::kKeyHandNumber, 42);
    data->PutDouble(lit::kKeyMinBuyIn, kMinBuyIn);
    data->PutDouble(lit::kKeyMaxBuyIn, kMaxBuyIn);
    data->PutDouble(lit::kKeyTitleValueA, kSmallBlind);
    data->PutDouble(lit::kKeyTitleValueB, kBigBlind);
    // The title's third value is the table's ante, which this table has none of: the scripted
    // players' first bets are no ante of the table's, and a "5" after the blinds told a player
    // nothing. The screen leaves a 0 out of the title.
    data->PutDouble(lit::kKeyTitleValueC, 0.0);
    data->PutInt(lit::kKeyDealerSeat, kScriptedSeats[0]);
    data->PutIntArray(lit::kKeyPots, std::vector<int32_t>{});
    auto players = TypedArray::NewInstance();
    players->AddObject(tss::PlayerEntry("cleo", "Cleo", kScriptedSeats[0], TableHandScript::kScriptedChips[0], 0.0));
    players->AddObject(tss::PlayerEntry("ben", "Ben", kScriptedSeats[1], TableHandScript::kScriptedChips[1], 0.0));
    for (const auto& [name, player] : m_Players)
        if (player.seat > 0)
            players->AddObject(tss::PlayerEntry(name, name, player.seat, player.chips, 0.0));
    data->PutArray(lit::kKeyPlayers, players);
    data->PutObject(lit::kKeyLimits, TypedObject::NewInstance());
    data->PutObject(lit::kKeyBlinds, TypedObject::NewInstance());
    return Envelope(0, {}, data);
}

// Keeps the balance request's command even when it follows a buy-in, a top-up or a stand-up. It
// reads the ledger at the time of the call, so build it after the debit or credit it should show.
TableScreenReply TableScreenScript::BalanceReply(const Ledger& ledger, const std::string& user)
{
    auto data = TypedObject::NewInstance();
    data->PutDouble(tss::lit::kKeyBalance, double(ledger.Balance(user)));
    return { tss::lit::kCmdGetBalance, Envelope(0, {}, data) };
}

TableScreenReply TableScreenScript::NoTableHere(const std::string& command)
{
    return { command, Envelope(tss::kStatusBadRequest, "no table in this room") };
}

void TableScreenScript::SetChips(const std::string& user, double chips)
{
    // Looks the user up with find and not with Of, which would add a record for an unknown name.
    // The figure replaces the old chips and is not added to them.
    auto player = m_Players.find(user);
    if (player != m_Players.end() && player->second.seat > 0)
        player->second.chips = chips;
}

std::vector<TableScreenReply> TableScreenScript::Answer(Ledger& ledger, const std::string& user, const std::string& command, const std::vector<RequestValue>& values)
{
    namespace lit = tss::lit;
    // Creates a record with seat 0 and no chips on a user's first request, whatever the command.
    // The reference is to the stored record, so changes to it below last beyond this call.
    Player& me = Of(user);
    if (command == lit::kCmdTableState)
    {
        auto board = TypedObject::NewInstance();
        board->PutIntArray(lit::kKeyBoardCards, BoardCodes());
        return { { lit::kCmdTableState, Snapshot() }, { lit::kCmdBoardCards, Envelope(0, {}, board) } };
    }
    if (command == lit::kCmdGetBalance)
        return { BalanceReply(ledger, user) };
    if (command == lit::kCmdSitDown)
    {
        const int64_t seat = ValueNumber(values, lit::kKeySeat);
        const int64_t chips = ValueNumber(values, lit::kKeyChips);
        // Comes before the seat and amount checks, so a seated user gets 502 whatever seat or
        // amount he asks for.
        if (me.seat > 0)
            return { { command, Envelope(tss::kStatusAlreadySeated, "already seated") } };
        // The range is tested on the 64-bit value before SeatTaken gets the narrowed one. Narrowed
        // first, 4294967299 could pass for seat 3.
        if (seat < 1 || seat > kSeatCount || SeatTaken(int32_t(seat)))
            return { { command, Envelope(tss::kStatusSeatTaken, "seat taken") } };
        // Debit has to stay last: it takes the chips, so it may run only once all other checks
        // have passed. A buy-in of 399 is refused before the ledger is touched, and a debit the
        // ledger refuses gives the same status.
        if (double(chips) < kMinBuyIn || double(chips) > kMaxBuyIn || !ledger.Debit(user, chips))
            return { { command, Envelope(tss::kStatusBadAmount, "amount out of range") } };
        me.seat = int32_t(seat);
        me.chips = double(chips);
        auto data = TypedObject::NewInstance();
        data->PutText(lit::kKeyUserName, user);
        data->PutText(lit::kKeyDisplayName, user);
        data->PutText(lit::kKeyAvatar, std::string());
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutDouble(lit::kKeyChips, me.chips);
        return { { command, Envelope(0, {}, data) }, BalanceReply(ledger, user) };
    }
    if (command == lit::kCmdStandUp)
    {
        if (me.seat == 0)
            return { { command, Envelope(tss::kStatusNotSeated, "not seated") } };
        // The reply names the seat being left, so it is saved before the record is cleared. The
        // credit likewise needs the chips before they are set to 0.
        const int32_t seat = me.seat;
        ledger.Credit(user, int64_t(me.chips));
        me.seat = 0;
        me.chips = 0.0;
        return { { command, Envelope(0, {}, tss::SeatData(seat, user)) }, BalanceReply(ledger, user) };
    }
    if (command == lit::kCmdPlayerAction)
    {
        const std::string action = ValueText(values, lit::kKeyAction);
        const int64_t amount = ValueNumber(values, lit::kKeyActionAmount);
        int32_t code = 0;
        if (action == lit::kActionFold)
            code = tss::kActionFold;
        else if (action == lit::kActionCall)
            code = amount == 0 ? tss::kActionCheck : tss::kActionCall;
        else if (action == lit::kActionRaise)
            code = tss::kActionRaise;
        // Code 0 stands for an action text none of the branches above knew. A call with amount 0
        // has become a check (4) and one with 40 a call (5). The reply reports the action; neither
        // the chips nor the ledger change here.
        if (code == 0 || me.seat == 0)
            return { { command, Envelope(tss::kStatusBadRequest, "no such action") } };
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeyAction, code);
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutDouble(lit::kKeyAmount, double(amount));
        return { { command, Envelope(0, {}, data) } };
    }
    if (command == lit::kCmdAutoRebuy)
    {
        const bool enabled = ValueText(values, lit::kKeyEnabled) == "true";
        auto state = TypedObject::NewInstance();
        state->PutDouble(lit::kKeyAmount, double(ValueNumber(values, lit::kKeyAmount)));
        // The first reply acknowledges the request, the second tells the state: status 0 with the
        // amount when on, status 1 with an empty data object when off. Only the exact text "true"
        // counts as on.
        return { { command, Envelope(0) }, { lit::kCmdAutoRebuyState, enabled ? Envelope(0, {}, state) : Envelope(1) } };
    }
    if (command == lit::kCmdRebuy)
        return { { command, Envelope(0) } };
    if (command == lit::kCmdChat)
    {
        auto data = TypedObject::NewInstance();
        // Chat is open to users without a seat, and their messages carry seat 0.
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutText(lit::kKeyChatText, ValueText(values, lit::kKeyChatText));
        return { { command, Envelope(0, {}, data) } };
    }
    // The replies below name the user's seat: nothing comes back while the user has none.
    if (me.seat == 0)
        return {};
    if (command == lit::kCmdSitBack)
        return { { command, Envelope(0, {}, tss::SeatData(me.seat, user)) } };
    if (command == lit::kCmdSticker)
    {
        auto data = TypedObject::NewInstance();
        data->PutText(lit::kKeySticker, ValueText(values, lit::kKeySticker));
        data->PutInt(lit::kKeySeat, me.seat);
        return { { command, Envelope(0, {}, data) } };
    }
    if (command == lit::kCmdTopUp)
    {
        const int64_t amount = ValueNumber(values, lit::kKeyChips);
        // The limit applies to the chips after the top-up: with 3000 at the table, 1000 more is
        // accepted and 1001 is refused. As with the buy-in, Debit comes last so that a refused
        // amount costs nothing. Both outcomes go out under the player-chips command, not the
        // request's own.
        if (amount <= 0 || me.chips + double(amount) > kMaxBuyIn || !ledger.Debit(user, amount))
            return { { lit::kCmdPlayerChips, Envelope(tss::kStatusBadAmount, "amount out of range") } };
        me.chips += double(amount);
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeySeat, me.seat);
        data->PutDouble(lit::kKeyChips, me.chips);
        return { { lit::kCmdPlayerChips, Envelope(0, {}, data) }, BalanceReply(ledger, user) };
    }
    return {}; // the keep-alive and commands the table does not answer
}
} // namespace gameserver
