#include "Tools/GameServer/DealerScreens.h"

#include "Game/Literals/GameLiterals.h"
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
    else
        return false;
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
    }
}
} // namespace gameserver
