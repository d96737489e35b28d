#include "Tools/GameServer/DealerScreens.h"

#include "Game/Literals/GameLiterals.h"
#include "Game/Tables/RoomController5Literals.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"

#include <algorithm>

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

const RequestValue* Find(const std::vector<RequestValue>& values, const char* key)
{
    for (const RequestValue& v : values)
        if (v.key == key)
            return &v;
    return nullptr;
}

std::optional<int64_t> Amount(const std::vector<RequestValue>& values, const char* key)
{
    const RequestValue* v = Find(values, key);
    return v ? ParseAmount(v->text) : std::nullopt;
}

namespace A2L = GameLiterals::TableA2;
// The notice table A2 shows (as its localised text) for an action the dealer refused.
constexpr const char kTextActionRefused[] = "action_refused";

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
    {
        auto data = TypedObject::NewInstance();
        data->PutDouble(lit::kKeyBalance, double(m_Ledger.Balance(user)));
        replies->push_back({ command, TableScreenScript::Envelope(0, {}, data) });
    }
    else if (command == lit::kCmdSitDown)
    {
        watch();
        const std::optional<int64_t> chips = ds::Amount(values, lit::kKeyChips);
        // The seated reply goes to every watcher, this user included, as the dealer's event.
        if (!chips || m_House.Sit(room, user, *chips, now) < 0)
            replies->push_back({ command, TableScreenScript::Envelope(ds::kStatusSitRefused, "sit-down refused") });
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
        const RequestValue* action = ds::Find(values, lit::kKeyAction);
        ActionRequest request;
        if (action && action->text == lit::kActionCall)
            request.kind = RequestKind::Call;
        else if (action && action->text == lit::kActionRaise)
        {
            request.kind = RequestKind::Raise;
            request.amount = ds::Amount(values, lit::kKeyActionAmount).value_or(0);
        }
        else if (action && action->text == lit::kActionFold)
            request.kind = RequestKind::Fold;
        if (!action || (action->text != lit::kActionCall && action->text != lit::kActionRaise && action->text != lit::kActionFold) ||
            !m_House.Act(room, user, request, now))
            replies->push_back({ command, TableScreenScript::Envelope(ds::kStatusActionRefused, "action refused") });
    }
    else if (command == lit::kCmdSitBack)
    {
        m_House.SitBack(room, user);
        replies->push_back({ command, TableScreenScript::Envelope(0) });
    }
    else if (command == lit::kCmdRebuy)
    {
        // 0 declines the offer; an amount the balance, the top buy-in or a running hand does
        // not allow is refused.
        const std::optional<int64_t> chips = ds::Amount(values, lit::kKeyChips);
        const bool ok = chips && (*chips == 0 || m_House.TopUp(room, user, *chips));
        replies->push_back({ command, TableScreenScript::Envelope(ok ? 0 : ds::kStatusRebuyRefused, ok ? std::string() : "rebuy refused") });
    }
    else if (command == lit::kCmdChat)
    {
        const RequestValue* text = ds::Find(values, lit::kKeyChatText);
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

TableA2Speaker& DealerScreens::A2Speaker(const std::string& room)
{
    auto found = m_A2Speakers.find(room);
    if (found == m_A2Speakers.end())
        found = m_A2Speakers.emplace(room, TableA2Speaker(m_House.Dealer(room)->Rules(), &m_Ledger)).first;
    return found->second;
}

bool DealerScreens::LegacyRequest(const std::string& user, const std::string& room, const std::string& command,
                                  const std::map<std::string, std::string>& fields, int64_t now)
{
    namespace ds = dealerscreens;
    namespace A2L = ds::A2L;
    namespace FR = GameLiterals::FifthRoom;
    const TableDealer* dealer = m_House.Dealer(room);
    if (dealer == nullptr)
        return false;
    std::vector<std::string>& watchers = m_LegacyWatchers[room];
    if (std::find(watchers.begin(), watchers.end(), user) == watchers.end())
        watchers.push_back(user);
    std::vector<LegacyDataObject> answers;
    std::vector<LegacyDataObject>* replies = &answers;
    auto act = [&](const ActionRequest& request) {
        if (!m_House.Act(room, user, request, now))
            replies->push_back(ds::Notice(ds::kTextActionRefused));
    };
    if (command == A2L::TC::CmdSitDown2)
    {
        // The balance first, then the seat at the room's top buy-in (or what the balance covers).
        LegacyDataObject balance = TableA2Speaker::Command(A2L::CmdBalance);
        balance.Put(std::string(A2L::Key2), double(m_Ledger.Balance(user)));
        replies->push_back(std::move(balance));
        const int64_t amount = std::min(dealer->Rules().maxBuyIn, m_Ledger.Balance(user));
        if (amount < dealer->Rules().minBuyIn || m_House.Sit(room, user, amount, now) < 0)
        {
            LegacyDataObject refused = ds::Notice(A2L::TextSitRefused);
            refused.Put(std::string(A2L::KeySeatEvent), std::string(A2L::CmdSitDownReply));
            replies->push_back(std::move(refused));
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
            replies->push_back(ds::Notice(ds::kTextActionRefused));
    }
    else if (command == FR::kTokenFormBetCommand)
    {
        const std::optional<int64_t> amount = ds::Field(fields, FR::kKeyAmountTokenForm);
        if (amount && *amount > 0)
            act({ RequestKind::Raise, *amount });
        else
            replies->push_back(ds::Notice(ds::kTextActionRefused));
    }
    else if (command == A2L::CmdAutoAction)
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
            replies->push_back(TableA2Speaker::Command(A2L::CmdTopUpArmed));
        else
        {
            LegacyDataObject ack;
            ack.Put(std::string(A2L::KeyReplyTo), std::string(A2L::CmdReplyIgnoredB));
            replies->push_back(std::move(ack));
        }
    }
    else if (command == A2L::CmdTableState)
    {
        for (LegacyDataObject& reply : A2Speaker(room).State(*dealer))
            replies->push_back(std::move(reply));
    }
    else
        return false;
    if (m_LegacyPush)
        for (const LegacyDataObject& answer : answers)
            m_LegacyPush(user, answer);
    Speak();
    return true;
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
        // Table A2's speaker keeps its hand's figures whoever watches.
        for (const LegacySpokenReply& r : A2Speaker(e.room).Speak(e.event, m_LegacyWatchers[e.room]))
            if (m_LegacyPush)
                m_LegacyPush(r.user, r.reply);
    }
}
} // namespace gameserver
