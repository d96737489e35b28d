#include "Tools/GameServer/DealerScreens.h"

#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Literals/SharedScreensLiterals.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/RequestValues.h"

#include <algorithm>
#include <string_view>

namespace gameserver
{
namespace dealerscreens
{
namespace lit = GameLiterals::TableScreen;

// The refusals' statuses, as the screen reads them.
constexpr int32_t kStatusSitRefused = 500;
constexpr int32_t kStatusStandsUpAfterTheHand = 503;
constexpr int32_t kStatusActionRefused = 1;
constexpr int32_t kStatusRebuyRefused = 1;
// Table B's top-up result for a buy-in the table did not take.
constexpr int32_t kBuyInRefused = 1;

using gameserver::FindValue;
using gameserver::ValueAmount;

// The three-card screen's commands share the prefix of its state request ("threecard.").
bool ThreeCardCommand(const std::string& command)
{
    const std::string_view state = GameLiterals::ThreeCardTable::kCmdTableState;
    const std::string_view prefix = state.substr(0, state.find('.') + 1);
    return command.compare(0, prefix.size(), prefix) == 0;
}

namespace A2L = GameLiterals::TableA2;

std::optional<int64_t> Field(const std::map<std::string, std::string>& fields, const char* key)
{
    auto found = fields.find(key);
    return found == fields.end() ? std::nullopt : ParseAmount(found->second);
}

LegacyDataObject Notice(const char* text)
{
    LegacyDataObject reply = TableA2Speaker::Command(A2L::CmdNotice);
    reply.Put(std::string(A2L::Key2), std::string(text));
    return reply;
}
} // namespace dealerscreens

bool DealerScreens::Request(const std::string& user, const std::string& room, const std::string& command, const std::vector<RequestValue>& values,
                            std::vector<TableScreenReply>* replies, int64_t now)
{
    namespace ds = dealerscreens;
    namespace lit = ds::lit;
    const TableDealer* dealer = m_House.Dealer(room);
    if (dealer == nullptr)
        return false;
    if (ds::ThreeCardCommand(command))
        return ThreeCardRequest(user, room, command, values, replies, now);
    if (Table2ScreenSpeaker::Handles(command))
        return Table2Request(user, room, command, values, replies, now);
    std::vector<std::string>& watchers = m_Watchers[room];
    auto watch = [&] {
        if (std::find(watchers.begin(), watchers.end(), user) == watchers.end())
            watchers.push_back(user);
    };
    if (command == lit::kCmdTableState)
    {
        watch();
        for (SpokenReply& r : TableScreenSpeaker::State(*dealer, room, user))
            replies->push_back({ r.command, r.params });
    }
    else if (command == lit::kCmdGetBalance)
        replies->push_back(TableScreenScript::BalanceReply(m_Ledger, user));
    else if (command == lit::kCmdSitDown)
    {
        watch();
        const std::optional<int64_t> chips = ds::ValueAmount(values, lit::kKeyChips);
        // The seated reply goes to every watcher, this user included, as the dealer's event.
        if (!chips || m_House.Sit(room, user, *chips, now) < 0)
            replies->push_back({ command, TableScreenScript::Envelope(ds::kStatusSitRefused, "sit-down refused") });
        else
            // The buy-in left the balance: the screen's balance label and the header hear the new
            // one (they show only what a balance reply brings).
            replies->push_back(TableScreenScript::BalanceReply(m_Ledger, user));
    }
    else if (command == lit::kCmdStandUp)
    {
        const int seat = dealer->SeatOf(user);
        if (seat >= 0 && dealer->InHand() && dealer->Seats()[size_t(seat)].inHand)
        {
            auto data = TypedObject::NewInstance();
            data->PutInt(lit::kKeySeat, seat + 1);
            data->PutText(lit::kKeyPlayerName, user);
            replies->push_back({ command, TableScreenScript::Envelope(ds::kStatusStandsUpAfterTheHand, {}, data) });
        }
        m_House.Leave(room, user, now);
    }
    else if (command == lit::kCmdPlayerAction)
    {
        const RequestValue* action = ds::FindValue(values, lit::kKeyAction);
        ActionRequest request;
        if (action && action->text == lit::kActionCall)
            request.kind = RequestKind::Call;
        else if (action && action->text == lit::kActionRaise)
        {
            request.kind = RequestKind::Raise;
            request.amount = ds::ValueAmount(values, lit::kKeyActionAmount).value_or(0);
        }
        else if (action && action->text == lit::kActionFold)
            request.kind = RequestKind::Fold;
        if (!action || (action->text != lit::kActionCall && action->text != lit::kActionRaise && action->text != lit::kActionFold) ||
            !m_House.Act(room, user, request, now))
            replies->push_back({ command, TableScreenScript::Envelope(ds::kStatusActionRefused, "action refused") });
    }
    else if (command == lit::kCmdSitBack)
    {
        // The sit back reaches every watcher, this user included, as the dealer's event with the
        // seat and the name: a reply without them would read as a sit back at no seat.
        m_House.SitBack(room, user);
    }
    else if (command == lit::kCmdRebuy)
    {
        // 0 declines the offer; an amount the balance, the top buy-in or a running hand does
        // not allow is refused.
        const std::optional<int64_t> chips = ds::ValueAmount(values, lit::kKeyChips);
        const bool ok = chips && (*chips == 0 || m_House.TopUp(room, user, *chips));
        replies->push_back({ command, TableScreenScript::Envelope(ok ? 0 : ds::kStatusRebuyRefused, ok ? std::string() : "rebuy refused") });
        // The new chips left the balance as the buy-in's did.
        if (ok && *chips > 0)
            replies->push_back(TableScreenScript::BalanceReply(m_Ledger, user));
    }
    else if (command == lit::kCmdChat)
    {
        const RequestValue* text = ds::FindValue(values, lit::kKeyChatText);
        if (text == nullptr)
            return false;
        watch();
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeySeat, dealer->SeatOf(user) + 1);
        data->PutText(lit::kKeyChatText, text->text);
        const std::shared_ptr<TypedObject> envelope = TableScreenScript::Envelope(0, {}, data);
        for (const std::string& watcher : watchers)
            m_Push(watcher, command, envelope);
    }
    else
        return false;
    Speak();
    return true;
}

ThreeCardScreenSpeaker& DealerScreens::ThreeCardSpeaker(const std::string& room)
{
    auto found = m_ThreeCardSpeakers.find(room);
    if (found == m_ThreeCardSpeakers.end())
        found = m_ThreeCardSpeakers.emplace(room, ThreeCardScreenSpeaker(m_House.Dealer(room)->Rules())).first;
    return found->second;
}

bool DealerScreens::ThreeCardRequest(const std::string& user, const std::string& room, const std::string& command,
                                     const std::vector<RequestValue>& values, std::vector<TableScreenReply>* replies, int64_t now)
{
    namespace ds = dealerscreens;
    namespace lit = GameLiterals::ThreeCardTable;
    const TableDealer& dealer = *m_House.Dealer(room);
    // The state request, the sit-down, the chat and a sticker make the user a watcher.
    std::vector<std::string>& watchers = m_ThreeCardWatchers[room];
    if ((command == lit::kCmdTableState || command == lit::kCmdSitDown || command == lit::kCmdChat || command == lit::kCmdSticker) &&
        std::find(watchers.begin(), watchers.end(), user) == watchers.end())
        watchers.push_back(user);
    auto answer = [&](int32_t status, const char* refusal, std::shared_ptr<TypedObject> data = nullptr) {
        replies->push_back({ command, TableScreenScript::Envelope(status, status == 0 ? std::string() : refusal, std::move(data)) });
    };
    auto toWatchers = [&](std::shared_ptr<TypedObject> data) {
        const std::shared_ptr<TypedObject> envelope = TableScreenScript::Envelope(0, {}, std::move(data));
        for (const std::string& watcher : watchers)
            m_Push(watcher, command, envelope);
    };
    // The ledger's balance for the user, as the balance request's answer.
    auto balance = [&] {
        auto data = TypedObject::NewInstance();
        data->PutDouble(lit::kKeyBalance, double(m_Ledger.Balance(user)));
        replies->push_back({ lit::kCmdGetBalance, TableScreenScript::Envelope(0, {}, std::move(data)) });
    };
    if (command == lit::kCmdTableState)
        for (SpokenReply& r : ThreeCardScreenSpeaker::State(dealer, user))
            replies->push_back({ r.command, r.params });
    else if (command == lit::kCmdKeepAlive)
    {
    }
    else if (command == lit::kCmdGetBalance)
        balance();
    else if (command == lit::kCmdSitDown)
    {
        // The seated reply goes to every watcher as the dealer's event; the buy-in left the
        // balance, which the screen's balance line and the header hear.
        const std::optional<int64_t> chips = ds::ValueAmount(values, lit::kKeyChips);
        if (!chips || m_House.Sit(room, user, *chips, now) < 0)
            answer(ds::kStatusSitRefused, "sit-down refused");
        else
            balance();
    }
    else if (command == lit::kCmdStandUp)
    {
        const int seat = dealer.SeatOf(user);
        if (seat >= 0 && dealer.InHand() && dealer.Seats()[size_t(seat)].inHand)
        {
            auto data = TypedObject::NewInstance();
            data->PutInt(lit::kKeySeat, seat + 1);
            data->PutText(lit::kKeyUserName, user);
            answer(ds::kStatusStandsUpAfterTheHand, "stands up after the hand", data);
        }
        m_House.Leave(room, user, now);
    }
    else if (command == lit::kCmdPlayerAction)
    {
        const RequestValue* action = ds::FindValue(values, lit::kKeyAction);
        ActionRequest request;
        const bool known = action && (action->text == lit::kActionCall || action->text == lit::kActionRaise || action->text == lit::kActionFold);
        if (known && action->text == lit::kActionCall)
            request.kind = RequestKind::Call;
        else if (known && action->text == lit::kActionRaise)
        {
            request.kind = RequestKind::Raise;
            request.amount = ds::ValueAmount(values, lit::kKeyActionAmount).value_or(0);
        }
        if (!known || !m_House.Act(room, user, request, now))
            answer(ds::kStatusActionRefused, "action refused");
    }
    else if (command == lit::kCmdTopUp || command == lit::kCmdRebuy)
    {
        // The new chips reach every watcher as the dealer's event; only a refusal is answered.
        const std::optional<int64_t> chips = ds::ValueAmount(values, lit::kKeyChips);
        if (!chips || !m_House.TopUp(room, user, *chips))
            answer(ds::kStatusRebuyRefused, "top-up refused");
        else
            balance();
    }
    else if (command == lit::kCmdAutoRebuy)
    {
        const RequestValue* enabled = ds::FindValue(values, lit::kKeyEnabled);
        const std::optional<int64_t> amount = ds::ValueAmount(values, lit::kKeyAmount);
        m_House.ArmTopUp(room, user, enabled && enabled->text == "true" && amount ? *amount : 0);
        answer(0, "");
    }
    else if (command == lit::kCmdChat)
    {
        const RequestValue* text = ds::FindValue(values, lit::kKeyChatText);
        auto data = TypedObject::NewInstance();
        data->PutText(lit::kKeyUserName, user);
        data->PutText(lit::kKeyChatText, text ? text->text : std::string());
        toWatchers(data);
    }
    else if (command == lit::kCmdSticker)
    {
        const RequestValue* sticker = ds::FindValue(values, lit::kKeySticker);
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeySeat, dealer.SeatOf(user) + 1);
        data->PutText(lit::kKeySticker, sticker ? sticker->text : std::string());
        toWatchers(data);
    }
    else
        return false;
    Speak();
    return true;
}

TableA2Speaker& DealerScreens::A2Speaker(const std::string& room)
{
    auto found = m_A2Speakers.find(room);
    if (found == m_A2Speakers.end())
    {
        auto table = m_OlderTables.find(room);
        found = m_A2Speakers
                    .emplace(room, TableA2Speaker(m_House.Dealer(room)->Rules(), &m_Ledger, table == m_OlderTables.end() ? OlderTable::A2 : table->second))
                    .first;
        found->second.SetAccounts([this, room](const std::string& name) { return m_House.Account(room, name); });
    }
    return found->second;
}

bool DealerScreens::LegacyRequest(const std::string& user, const std::string& room, const std::string& command,
                                  const std::map<std::string, std::string>& fields, int64_t now)
{
    namespace ds = dealerscreens;
    namespace A2L = ds::A2L;
    namespace FR = GameLiterals::FifthRoom;
    // Table A2 is a hold'em table: a three-card room keeps the scripted answers for it.
    const TableDealer* dealer = m_House.Dealer(room);
    if (dealer == nullptr || dealer->Rules().kind != TableKind::Holdem)
        return false;
    std::vector<std::string>& watchers = m_LegacyWatchers[room];
    if (std::find(watchers.begin(), watchers.end(), user) == watchers.end())
        watchers.push_back(user);
    TableA2Speaker& speaker = A2Speaker(room);
    const OlderTableWords& words = speaker.Words();
    const bool tableB = words.table == OlderTable::B;
    std::vector<LegacyDataObject> answers;
    // What follows the dealer's events (table B's balance after the buy-in).
    std::vector<LegacyDataObject> after;
    std::vector<LegacyDataObject>* replies = &answers;
    auto act = [&](const ActionRequest& request) {
        if (!m_House.Act(room, user, request, now))
            replies->push_back(ds::Notice(words.actionRefused));
    };
    if (command == A2L::TC::CmdSitDown2)
    {
        // The balance first (table B: the buy-in value its panel opens with), then the seat at
        // the room's top buy-in (or what the balance covers). Table A2 offers a broke seat no
        // rebuy: its seat stands up as the hand that emptied it ends, the stand-up frees it on
        // the table and the free seats' buttons sit the player again from his balance. Table B's
        // buy-in panel tops a seat up, so its seat waits the rebuy window.
        LegacyDataObject balance = TableA2Speaker::Command(tableB ? A2L::TC::CmdBuyInInfo : A2L::CmdBalance);
        balance.Put(std::string(A2L::Key2), double(m_Ledger.Balance(user)));
        replies->push_back(std::move(balance));
        const int64_t amount = std::min(dealer->Rules().maxBuyIn, m_Ledger.Balance(user));
        if (amount < dealer->Rules().minBuyIn || m_House.Sit(room, user, amount, now, -1, tableB ? TableHouse::kBrokeSeatMs : 0) < 0)
        {
            LegacyDataObject refused = ds::Notice(words.seatRefused);
            if (!tableB) // table B's notice alone shows its text (a seat event's notice shows it twice)
                refused.Put(std::string(A2L::KeySeatEvent), std::string(A2L::CmdSitDownReply));
            replies->push_back(std::move(refused));
        }
        else if (tableB)
        {
            // Table B's balance label shows only what a balance reply brings.
            LegacyDataObject left = TableA2Speaker::Command(A2L::CmdBalance);
            left.Put(std::string(A2L::Key2), double(m_Ledger.Balance(user)));
            after.push_back(std::move(left));
        }
    }
    else if (command == A2L::KeyAction)
    {
        auto code = fields.find(A2L::KeyActionCode);
        if (code != fields.end() && code->second == A2L::ActionCall)
            act({ RequestKind::Call, 0 });
        else if (code != fields.end() && code->second == A2L::ActionFold)
            act({ RequestKind::Fold, 0 });
        else
            replies->push_back(ds::Notice(words.actionRefused));
    }
    else if (command == FR::kTokenFormBetCommand)
    {
        const std::optional<int64_t> amount = ds::Field(fields, FR::kKeyAmountTokenForm);
        if (amount && *amount > 0)
            act({ RequestKind::Raise, *amount });
        else
            replies->push_back(ds::Notice(words.actionRefused));
    }
    else if (command == A2L::CmdAutoAction || (tableB && command == A2L::TC::CmdAwayAction))
    {
        // Answered as a silent turn would be, without counting as one: a free check, else a fold.
        const int seat = dealer->SeatOf(user);
        const bool free = seat >= 0 && dealer->TurnSeat() == seat && dealer->OptionsFor(seat).canCheck;
        act({ free ? RequestKind::Check : RequestKind::Fold, 0 });
    }
    else if (command == A2L::TC::CmdAutoTopUp)
    {
        // Armed: between hands the stack is brought back up to the amount from the balance.
        const std::optional<int64_t> on = ds::Field(fields, A2L::TC::KeyTopUpOn);
        const std::optional<int64_t> amount = ds::Field(fields, A2L::TC::KeyTopUpAmount);
        const bool arm = on && *on == 1 && amount && *amount > 0 && dealer->SeatOf(user) >= 0;
        m_House.ArmTopUp(room, user, arm ? *amount : 0);
        if (arm)
            replies->push_back(TableA2Speaker::Command(words.topUpArmed));
        else
        {
            LegacyDataObject ack;
            ack.Put(std::string(A2L::KeyReplyTo), std::string(A2L::CmdReplyIgnoredB));
            replies->push_back(std::move(ack));
        }
    }
    else if (tableB && command == GameLiterals::SharedPanels::kBuyInCommand)
    {
        // The buy-in panel's amount is the stack to play with (the panel takes only amounts
        // above the stack): a seated player's stack is brought up to it from his balance (the
        // new stack reaches every watcher as the dealer's event); anyone else sits with it. A
        // refusal answers with the top-up result's error, which closes the panel.
        const std::optional<int64_t> amount = ds::Field(fields, GameLiterals::SharedPanels::kAmountKey);
        const int seat = dealer->SeatOf(user);
        if (seat >= 0)
        {
            const int64_t stack = dealer->Seats()[size_t(seat)].stack;
            if (!amount || *amount <= stack || !m_House.TopUp(room, user, *amount - stack))
            {
                namespace TCL = A2L::TC;
                LegacyDataObject refused;
                refused.Put(std::string(TCL::KeyCommand), std::string(TCL::CmdTopUpResult));
                refused.Put(std::string(TCL::KeySeatNumber), double(seat));
                refused.Put(std::string(TCL::KeyErrorCode), double(ds::kBuyInRefused));
                refused.Put(std::string(TCL::KeyChips), double(dealer->Seats()[size_t(seat)].stack));
                replies->push_back(std::move(refused));
            }
        }
        else if (!amount || *amount < dealer->Rules().minBuyIn || *amount > dealer->Rules().maxBuyIn || m_House.Sit(room, user, *amount, now) < 0)
            replies->push_back(ds::Notice(words.seatRefused));
    }
    else if (command == GameLiterals::TableExits::kTableCommand)
    {
        // The room dialog's command (its way back to the lobby and its stand-up): a seated
        // player stands up (after the hand when he plays in it; the dealer's event tells every
        // watcher); one who holds no seat hears his own stand-up at once, which is the table's
        // cue to take him back to the lobby.
        if (dealer->SeatOf(user) >= 0)
            m_House.Leave(room, user, now);
        else
            replies->push_back(speaker.StoodUp(user));
    }
    else if (tableB ? (command == A2L::TC::CmdTableSnapshot || command == A2L::TC::CmdJoinNotice) : command == A2L::CmdTableState)
    {
        // Table B asks on entry: its join notice (always) and its snapshot (with players known).
        for (LegacyDataObject& reply : speaker.State(*dealer))
            replies->push_back(std::move(reply));
        // Table B's balance label shows only what a balance reply brings: the join notice's
        // answer carries the account's balance, so that the label reads the ledger before the
        // seat too, not the label's empty 0.
        if (command == A2L::TC::CmdJoinNotice)
        {
            LegacyDataObject balance = TableA2Speaker::Command(A2L::CmdBalance);
            balance.Put(std::string(A2L::Key2), double(m_Ledger.Balance(user)));
            replies->push_back(std::move(balance));
        }
    }
    else
        return false;
    if (m_LegacyPush)
        for (const LegacyDataObject& answer : answers)
            m_LegacyPush(user, answer);
    Speak();
    if (m_LegacyPush)
        for (const LegacyDataObject& answer : after)
            m_LegacyPush(user, answer);
    return true;
}

void DealerScreens::SpeakOlderTable(const std::string& room, OlderTable table)
{
    m_OlderTables[room] = table;
    m_A2Speakers.erase(room);
}

void DealerScreens::Tick(int64_t now)
{
    m_House.Tick(now);
    Speak();
}

void DealerScreens::Gone(const std::string& user, int64_t now)
{
    for (auto& [room, watchers] : m_Watchers)
        std::erase(watchers, user);
    for (auto& [room, watchers] : m_LegacyWatchers)
        std::erase(watchers, user);
    for (auto& [room, watchers] : m_ThreeCardWatchers)
        std::erase(watchers, user);
    for (auto& [room, watchers] : m_Table2Watchers)
        std::erase(watchers, user);
    m_House.Drop(user, now);
    Speak();
}

void DealerScreens::Speak()
{
    for (const HouseEvent& e : m_House.TakeEvents())
    {
        const std::vector<std::string>& watchers = m_Watchers[e.room];
        for (const SpokenReply& r : m_Speakers[e.room].Speak(e.event, watchers))
            m_Push(r.user, r.command, r.params);
        // The three-card screen speaks for three-card tables, table A2 for hold'em ones; each
        // keeps its hand's figures whoever watches.
        if (m_House.Dealer(e.room)->Rules().kind == TableKind::ThreeCard)
            for (const SpokenReply& r : ThreeCardSpeaker(e.room).Speak(e.event, m_ThreeCardWatchers[e.room]))
                m_Push(r.user, r.command, r.params);
        else
        {
            for (const LegacySpokenReply& r : A2Speaker(e.room).Speak(e.event, m_LegacyWatchers[e.room]))
                if (m_LegacyPush)
                    m_LegacyPush(r.user, r.reply);
            Table2ScreenSpeaker& table2 = m_Table2Speakers[e.room];
            table2.SetSeats(m_House.Dealer(e.room)->Rules().seats);
            for (const SpokenReply& r : table2.Speak(e.event, m_Table2Watchers[e.room]))
                m_Push(r.user, r.command, r.params);
        }
    }
}
} // namespace gameserver
