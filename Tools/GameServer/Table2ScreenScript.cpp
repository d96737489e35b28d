/*
 * Turns each request of a user into an ordered list of replies, keeping between calls only the
 * balance, seat and chips held per user in m_Players. Answer first takes the requests an unseated
 * user may send, then one seat check guards the branches below it. Chips move from balance to
 * stack on seating and buying, and back on standing up. The hand itself is not stored: an action
 * is settled in full within one call, so the same hand can be played again at once. Snapshot and
 * SeatTaken only read the records, and Snapshot needs the one Answer has just looked up.
 */
#include "Tools/GameServer/Table2ScreenScript.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "ServerClient/Data/TypedArray.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/Table2ScreenSpeaker.h"

#include <algorithm>

namespace gameserver
{
namespace table2screenscript_detail
{
namespace lit = GameLiterals::TableViews;
using ObjectPtr = std::shared_ptr<TypedObject>;

// The sit-down's refusals, as the table's codes read them: a taken seat, a second seat, a
// buy-in outside 1..balance.
constexpr int32_t kStatusSeatTaken = 4;
constexpr int32_t kStatusBadBuyIn = 501;
constexpr int32_t kStatusAlreadySeated = 502;
constexpr const char kScriptedName[] = "erin";
// The options' code for a call without a raise, and the shown hands' categories.
constexpr int32_t kOptionCallOnly = 3;
constexpr int32_t kRankTwoPair = 2;

// Takes the hole cards by value, so appending the board leaves the shared static vectors as they
// were. Two codes in give seven out, hole cards first.
std::vector<int32_t> WithBoard(std::vector<int32_t> hole)
{
    const std::vector<int32_t>& board = Table2ScreenScript::BoardCodes();
    hole.insert(hole.end(), board.begin(), board.end());
    return hole;
}

ObjectPtr PlayerEntry(const std::string& name, int32_t seat, double chips)
{
    ObjectPtr player = TypedObject::NewInstance();
    player->PutInt(lit::kKeySeat, seat);
    player->PutText(lit::kKeyPlayerName, name);
    player->PutText(lit::kKeyDisplayName, name);
    player->PutText(lit::kKeyAvatar, std::string());
    player->PutDouble(lit::kKeyChips, chips);
    return player;
}

TableScreenReply Reply(const char* command, ObjectPtr data)
{
    return { command, TableScreenScript::Envelope(0, {}, std::move(data)) };
}

// The command doubles as the message and no data is handed over, so a reader has to look at the
// status before the data.
TableScreenReply Refused(const char* command, int32_t status)
{
    return { command, TableScreenScript::Envelope(status, command) };
}

ObjectPtr SeatData(int32_t seat)
{
    ObjectPtr data = TypedObject::NewInstance();
    data->PutInt(lit::kKeySeat, seat);
    return data;
}
} // namespace table2screenscript_detail

namespace t2s = table2screenscript_detail;

// Has to stay in step with the branches of Answer: a command listed here without a branch there
// would, for a seated user, fall through to the jackpot reply at the end.
bool Table2ScreenScript::Handles(const std::string& command)
{
    namespace lit = t2s::lit;
    static const char* const requests[] = { lit::kCmdTableState, lit::kCmdKeepAlive, lit::kCmdSeatRequest, lit::kCmdSitDown,
                                            lit::kCmdStandUp,    lit::kCmdBuyChips,  lit::kCmdPlayerAction,  lit::kCmdJackpotChoice,
                                            lit::kCmdChat,       lit::kCmdAmountRequest, lit::kCmdSticker };
    for (const char* request : requests)
        if (command == request)
            return true;
    return false;
}

// Built on the first call and kept until the program ends, so the reference can be held. CardCode
// takes the suit, then the rank, with 14 for the ace.
const std::vector<int32_t>& Table2ScreenScript::HoleCodes()
{
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(1, 14), TableScreenScript::CardCode(2, 13) };
    return codes;
}

const std::vector<int32_t>& Table2ScreenScript::ScriptedHoleCodes()
{
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(3, 12), TableScreenScript::CardCode(4, 12) };
    return codes;
}

// These cards fix the result: the ace and king pair the user's own, while the scripted queens find
// no match and stay one pair. Answer does not work the winner or kRankTwoPair out from the cards,
// so a change here can make both untrue.
const std::vector<int32_t>& Table2ScreenScript::BoardCodes()
{
    static const std::vector<int32_t> codes = { TableScreenScript::CardCode(3, 14), TableScreenScript::CardCode(4, 13), TableScreenScript::CardCode(1, 7),
                                                TableScreenScript::CardCode(2, 4), TableScreenScript::CardCode(3, 2) };
    return codes;
}

// The scripted seat counts as taken for everyone, and a user's own record is passed over. Unseated
// users are held with seat 0, so callers must ask about seats from 1 up.
bool Table2ScreenScript::SeatTaken(const std::string& user, int32_t seat) const
{
    if (seat == kScriptedSeat)
        return true;
    for (const auto& [name, player] : m_Players)
        if (name != user && player.seat == seat)
            return true;
    return false;
}

std::shared_ptr<TypedObject> Table2ScreenScript::Snapshot(const std::string& user) const
{
    namespace lit = t2s::lit;
    auto data = TypedObject::NewInstance();
    // The table list's record of it: "Second table", blinds 10/20, buy-ins 1,000 to 5,000 (the
    // stake the big blind; the limits the blinds and the buy-ins, as the dealer rooms send them).
    data->PutText(lit::kKeyTableName, std::string("Second table"));
    data->PutInt(lit::kKeyTurnTime, 15);
    data->PutInt(lit::kKeySeatCount, kSeatCount);
    data->PutInt(lit::kKeyTableNumber, 1);
    data->PutBool(lit::kKeyTableFlag, false);
    data->PutDouble(lit::kKeyMinBuyIn, 1000.0);
    data->PutDouble(lit::kKeyMaxBuyIn, 5000.0);
    data->PutDouble(lit::kKeyStake, 20.0);
    data->PutInt(lit::kKeyDealerSeat, kDealerSeat);
    auto limits = TypedObject::NewInstance();
    limits->PutDouble(lit::kKeyLimitA, 10.0);
    limits->PutDouble(lit::kKeyLimitB, 20.0);
    limits->PutDouble(lit::kKeyLimitC, 1000.0);
    limits->PutDouble(lit::kKeyLimitD, 5000.0);
    data->PutObject(lit::kKeyLimits, limits);
    auto players = TypedArray::NewInstance();
    // at() throws for a user without a record instead of making one, so Answer's lookup has to
    // come first.
    const Player& self = m_Players.at(user);
    // The user goes first even when unseated, then with seat 0 and no chips.
    players->AddObject(t2s::PlayerEntry(user, self.seat, self.chips));
    // The 2200 is written again in the showdown's result after a fold, and the two have to agree.
    players->AddObject(t2s::PlayerEntry(t2s::kScriptedName, kScriptedSeat, 2200.0));
    for (const auto& [name, player] : m_Players)
        if (name != user && player.seat != 0)
            players->AddObject(t2s::PlayerEntry(name, player.seat, player.chips));
    data->PutArray(lit::kKeyPlayers, players);
    return data;
}

std::vector<TableScreenReply> Table2ScreenScript::Answer(const std::string& user, const std::string& command, const std::vector<RequestValue>& values)
{
    namespace lit = t2s::lit;
    // Makes the record on a user's first request, whatever the command, with 10000 in balance and
    // no seat. References into a std::map stay valid, so the branches below can change the player
    // through this one.
    Player& player = m_Players[user];
    if (command == lit::kCmdKeepAlive)
        return {};
    if (command == lit::kCmdTableState)
    {
        // The user comes to the table seated: the road's table shows the user's cards at once.
        if (player.seat == 0 && !SeatTaken(user, kUserSeat))
        {
            // 10000 becomes 8500 with 1500 on the table. A repeated state request finds the seat
            // set and skips this, so the buy-in is paid once per seating. When another user holds
            // seat 1, the user stays unseated and gets the state alone.
            player.seat = kUserSeat;
            player.chips = kStartChips;
            player.balance -= kStartChips;
        }
        std::vector<TableScreenReply> replies{ t2s::Reply(lit::kCmdTableState, Snapshot(user)) };
        if (player.seat != 0)
        {
            auto deal = t2s::SeatData(player.seat);
            deal->PutIntArray(lit::kKeyCards, HoleCodes());
            replies.push_back(t2s::Reply(lit::kCmdDeal, deal));
            // The user's turn: the scripted player's bet to call.
            auto turn = t2s::SeatData(player.seat);
            turn->PutText(lit::kKeyPlayerName, user);
            replies.push_back(t2s::Reply(lit::kCmdTurn, turn));
            auto options = TypedObject::NewInstance();
            options->PutInt(lit::kKeyOption, t2s::kOptionCallOnly);
            options->PutText(lit::kKeyNoteA, std::string());
            options->PutDouble(lit::kKeyActionAmount, kScriptedCall);
            // Both raise limits go out as 0, but the offer is not remembered: a raise that arrives
            // anyway is still settled below.
            options->PutDouble(lit::kKeyRaiseLimitA, 0.0);
            options->PutDouble(lit::kKeyRaiseLimitB, 0.0);
            replies.push_back(t2s::Reply(lit::kCmdYourOptions, options));
        }
        return replies;
    }
    if (command == lit::kCmdSeatRequest)
    {
        auto data = TypedObject::NewInstance();
        data->PutDouble(lit::kKeyBalance, player.balance);
        return { t2s::Reply(lit::kCmdSeatRequest, data) };
    }
    if (command == lit::kCmdSitDown)
    {
        const int64_t seat = ValueNumber(values, lit::kKeySeat);
        const int64_t chips = ValueNumber(values, lit::kKeyChips);
        // The order of the checks decides which refusal wins: a seated user asking for seat 3 gets
        // 502, not 4.
        if (player.seat != 0)
            return { t2s::Refused(lit::kCmdSitDown, t2s::kStatusAlreadySeated) };
        // The range is checked on the 64-bit value before the cast, so a huge number cannot wrap
        // round to a valid seat.
        if (seat < 1 || seat > kSeatCount || SeatTaken(user, int32_t(seat)))
            return { t2s::Refused(lit::kCmdSitDown, t2s::kStatusSeatTaken) };
        if (chips < 1 || double(chips) > player.balance)
            return { t2s::Refused(lit::kCmdSitDown, t2s::kStatusBadBuyIn) };
        player.seat = int32_t(seat);
        player.chips = double(chips);
        player.balance -= double(chips);
        return { t2s::Reply(lit::kCmdSitDown, t2s::PlayerEntry(user, player.seat, player.chips)) };
    }
    // From here on a branch may rely on the user holding a seat.
    if (player.seat == 0)
        return { t2s::Refused(lit::kCmdRequestRefused, 12) };
    if (command == lit::kCmdStandUp)
    {
        // Reads the seat before it is cleared below; built later, the reply would name seat 0.
        auto data = t2s::SeatData(player.seat);
        data->PutText(lit::kKeyUserName, user);
        // The whole stack goes back, winnings included: after 1500 bought and 50 won, 8500 + 1550
        // = 10050.
        player.balance += player.chips;
        player.seat = 0;
        player.chips = 0.0;
        return { t2s::Reply(lit::kCmdStandUp, data) };
    }
    if (command == lit::kCmdBuyChips)
    {
        const int64_t chips = ValueNumber(values, lit::kKeyChips);
        if (chips < 1 || double(chips) > player.balance)
            return { t2s::Refused(lit::kCmdBuyChips, t2s::kStatusBadBuyIn) };
        player.balance -= double(chips);
        player.chips += double(chips);
        auto offer = TypedObject::NewInstance();
        // The offer carries the chips just bought, the stack message the new total: 500 bought on
        // top of 1500 gives 500 and 2000.
        offer->PutInt(lit::kKeyOffer, int32_t(chips));
        auto stack = t2s::SeatData(player.seat);
        stack->PutText(lit::kKeyUserName, user);
        stack->PutDouble(lit::kKeyChips, player.chips);
        return { t2s::Reply(lit::kCmdBuyChips, offer), t2s::Reply(lit::kCmdStackChanged, stack) };
    }
    if (command == lit::kCmdPlayerAction)
    {
        // The action (a call puts in the scripted bet, a raise its amount, at most the stack),
        // the pot, then the showdown: the user's two pair over the scripted queens, or the pot to
        // the scripted player, unshown, when the user folds.
        const std::string action = ValueText(values, lit::kKeyAction);
        const bool folded = action == lit::kActionFold;
        const bool raised = action == lit::kActionRaise;
        // Whatever is neither a fold nor a raise counts as a call. The stack caps both: with 30
        // chips left a call puts in 30 and the pot is 80.
        const double amount = folded ? 0.0 : std::min(player.chips, raised ? double(ValueNumber(values, lit::kKeyActionAmount)) : kScriptedCall);
        auto data = t2s::SeatData(player.seat);
        data->PutInt(lit::kKeyAction, Table2ScreenSpeaker::ActionCode(folded ? ActionKind::Fold : raised ? ActionKind::Raise : ActionKind::Call));
        data->PutDouble(lit::kKeyAmount, amount);
        data->PutText(lit::kKeyNoteA, std::string());
        data->PutText(lit::kKeyNoteB, std::string());
        const double pot = kScriptedCall + amount;
        auto pots = TypedObject::NewInstance();
        pots->PutIntArray(lit::kKeyPots, std::vector<int32_t>{ int32_t(pot) });
        // The stake goes out and the pot comes in, so a shown hand wins the scripted 50 whatever
        // was put in: a call gives 1500 - 50 + 100, a raise of 400 gives 1500 - 400 + 450, both
        // 1550. After a fold both terms are 0. This has to run before the winner's result amount
        // reads player.chips.
        player.chips += (folded ? 0.0 : pot) - amount;
        auto winner = t2s::SeatData(folded ? kScriptedSeat : player.seat);
        winner->PutText(lit::kKeyUserName, folded ? std::string(t2s::kScriptedName) : user);
        winner->PutDouble(lit::kKeyWon, pot);
        // After a fold the scripted player just gets his own bet back: 2200 - 50 + 50 = 2200.
        winner->PutDouble(lit::kKeyResultAmount, folded ? 2200.0 - kScriptedCall + pot : player.chips);
        auto hands = TypedArray::NewInstance();
        if (!folded)
        {
            winner->PutInt(lit::kKeyHandRank, t2s::kRankTwoPair);
            winner->PutIntArray(lit::kKeyCards, t2s::WithBoard(HoleCodes()));
            auto shown = t2s::SeatData(kScriptedSeat);
            shown->PutText(lit::kKeyUserName, std::string(t2s::kScriptedName));
            shown->PutIntArray(lit::kKeyCards, t2s::WithBoard(ScriptedHoleCodes()));
            hands->AddObject(shown);
        }
        auto winners = TypedArray::NewInstance();
        winners->AddObject(winner);
        auto showdown = TypedObject::NewInstance();
        showdown->PutInt(lit::kKeyPotIndex, 1);
        showdown->PutDouble(lit::kKeyPotTaken, pot);
        showdown->PutDouble(lit::kKeyPotRest, 0.0);
        showdown->PutArray(lit::kKeyWinners, winners);
        showdown->PutArray(lit::kKeyHands, hands);
        // The plain acknowledgement (status 0) first: it hides the loading overlay the action
        // button showed, as the dealer rooms' answer does.
        return { { lit::kCmdRequestRefused, TableScreenScript::Envelope(0) }, t2s::Reply(lit::kCmdPlayerAction, data), t2s::Reply(lit::kCmdPots, pots),
                 t2s::Reply(lit::kCmdShowdown, showdown) };
    }
    if (command == lit::kCmdChat)
    {
        auto data = t2s::SeatData(player.seat);
        data->PutText(lit::kKeyPlayerName, user);
        data->PutText(lit::kKeyDisplayName, user);
        data->PutText(lit::kKeyChatText, ValueText(values, lit::kKeyChatText));
        return { t2s::Reply(lit::kCmdChat, data) };
    }
    if (command == lit::kCmdSticker)
    {
        auto data = t2s::SeatData(player.seat);
        data->PutText(lit::kKeySticker, ValueText(values, lit::kKeySticker));
        return { t2s::Reply(lit::kCmdSticker, data) };
    }
    if (command == lit::kCmdAmountRequest)
    {
        auto data = TypedObject::NewInstance();
        // The figure arrives under the chips key but goes back under the amount key, and in a
        // reply with another command name.
        data->PutDouble(lit::kKeyAmount, double(ValueNumber(values, lit::kKeyChips)));
        return { t2s::Reply(lit::kCmdLabelledAmount, data) };
    }
    // The jackpot choice: its reply is consumed without a word.
    return { t2s::Reply(lit::kCmdJackpotChoice, TypedObject::NewInstance()) };
}
} // namespace gameserver
