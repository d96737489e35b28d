// The second table screen's requests in a hold'em dealer room, answered by the room's dealer.
// The state request makes the user a watcher of the room's pushes; a seat request answers the
// ledger's balance; a sit-down takes the tapped seat with a buy-in from the balance; actions go
// to the dealer; a chip purchase tops the stack up between hands; chat lines and stickers go to
// every watcher. A request the table may not take now gets the screen's own refusal and leaves
// the dealer and the ledger as they were; a seated player's taken request is answered with the
// refusal command's status 0, the screen's plain acknowledgement, which hides its loading overlay.
#include "Tools/GameServer/DealerScreens.h"

#include "Game/Literals/TablePokerScreenLiterals.h"
#include "ServerClient/Data/TypedObject.h"
#include "Tools/GameServer/GameExtension.h"
#include "Tools/GameServer/RequestValues.h"
#include "Tools/GameServer/Table2ScreenScript.h"

#include <algorithm>

namespace gameserver
{
namespace dealerscreenstable2
{
namespace lit = GameLiterals::TableViews;

// The sit-down's refusals, as the screen's texts read them: a taken seat, a balance below the
// buy-in, no seat now (a malformed request), a buy-in outside the table's, a second seat.
constexpr int32_t kStatusSeatTaken = 4;
constexpr int32_t kStatusBalanceTooLow = 400;
constexpr int32_t kStatusNoSeat = 500;
constexpr int32_t kStatusBadBuyIn = 501;
constexpr int32_t kStatusAlreadySeated = 502;
// Any other request the table may not take now: the screen's "refused" text.
constexpr int32_t kStatusRefused = 1;

using gameserver::FindValue;
using gameserver::ValueAmount;
} // namespace dealerscreenstable2

bool DealerScreens::Table2Request(const std::string& user, const std::string& room, const std::string& command,
                                  const std::vector<RequestValue>& values, std::vector<TableScreenReply>* replies, int64_t now)
{
    namespace d = dealerscreenstable2;
    namespace lit = d::lit;
    const TableDealer& dealer = *m_House.Dealer(room);
    // The second table plays hold'em: a three-card room keeps the scripted answers for it. A
    // command the table does not have is not answered here either.
    if (dealer.Rules().kind != TableKind::Holdem || !Table2ScreenScript::Handles(command))
        return false;
    std::vector<std::string>& watchers = m_Table2Watchers[room];
    auto watch = [&] {
        if (std::find(watchers.begin(), watchers.end(), user) == watchers.end())
            watchers.push_back(user);
    };
    auto reply = [&](const char* name, int32_t status, const char* message, std::shared_ptr<TypedObject> data = nullptr) {
        replies->push_back({ name, TableScreenScript::Envelope(status, status == 0 ? std::string() : message, std::move(data)) });
    };
    auto toWatchers = [&](std::shared_ptr<TypedObject> data) {
        const std::shared_ptr<TypedObject> envelope = TableScreenScript::Envelope(0, {}, std::move(data));
        for (const std::string& watcher : watchers)
            m_Push(watcher, command, envelope);
    };
    // The seat request's answer carries the ledger's balance: the screen's line and the header
    // show only what it brings, so a buy-in and a chip purchase are followed by it too (the buy-in
    // dialog opens on it only while a seat request waits).
    auto balance = [&] {
        auto data = TypedObject::NewInstance();
        data->PutDouble(lit::kKeyBalance, double(m_Ledger.Balance(user)));
        reply(lit::kCmdSeatRequest, 0, "", data);
    };
    const int seat = dealer.SeatOf(user);
    if (command == lit::kCmdTableState)
    {
        watch();
        for (SpokenReply& r : Table2ScreenSpeaker::State(dealer, room, user))
            replies->push_back({ r.command, r.params });
    }
    else if (command == lit::kCmdKeepAlive)
    {
    }
    else if (command == lit::kCmdSeatRequest)
        balance();
    else if (command == lit::kCmdSitDown)
    {
        watch();
        const std::optional<int64_t> wanted = d::ValueAmount(values, lit::kKeySeat);
        const std::optional<int64_t> chips = d::ValueAmount(values, lit::kKeyChips);
        const TableRules& rules = dealer.Rules();
        int32_t status = 0;
        if (seat >= 0)
            status = d::kStatusAlreadySeated;
        else if (!wanted || !chips)
            status = d::kStatusNoSeat;
        else if (*wanted < 1 || *wanted > rules.seats || dealer.Seats()[size_t(*wanted - 1)].occupied)
            status = d::kStatusSeatTaken;
        else if (*chips < rules.minBuyIn || *chips > rules.maxBuyIn)
            status = d::kStatusBadBuyIn;
        else if (*chips > m_Ledger.Balance(user))
            status = d::kStatusBalanceTooLow;
        else if (m_House.Sit(room, user, *chips, now, int(*wanted - 1)) < 0)
            status = d::kStatusNoSeat;
        // The seated reply goes to every watcher, this user included, as the dealer's event.
        if (status != 0)
            reply(lit::kCmdSitDown, status, "sit-down refused");
        else
            balance();
    }
    else if (command == lit::kCmdJackpotChoice)
        reply(lit::kCmdJackpotChoice, 0, "", TypedObject::NewInstance());
    else if (command == lit::kCmdAmountRequest)
    {
        auto data = TypedObject::NewInstance();
        data->PutDouble(lit::kKeyAmount, double(d::ValueAmount(values, lit::kKeyChips).value_or(0)));
        reply(lit::kCmdLabelledAmount, 0, "", data);
    }
    else if (seat < 0)
        // The rest are a seated player's.
        reply(lit::kCmdRequestRefused, d::kStatusRefused, "not seated");
    else if (command == lit::kCmdStandUp)
    {
        // Between hands the seat stands up at once; in a hand it folds and stands up at its end.
        m_House.Leave(room, user, now);
        reply(lit::kCmdRequestRefused, 0, "");
    }
    else if (command == lit::kCmdBuyChips)
    {
        // The new stack reaches every watcher as the dealer's event.
        const std::optional<int64_t> chips = d::ValueAmount(values, lit::kKeyChips);
        const bool ok = chips && m_House.TopUp(room, user, *chips);
        reply(lit::kCmdRequestRefused, ok ? 0 : d::kStatusRefused, "chips refused");
        if (ok)
            balance();
    }
    else if (command == lit::kCmdPlayerAction)
    {
        const RequestValue* action = d::FindValue(values, lit::kKeyAction);
        ActionRequest request;
        const bool known = action && (action->text == lit::kActionCall || action->text == lit::kActionRaise || action->text == lit::kActionFold);
        if (known && action->text == lit::kActionCall)
            request.kind = RequestKind::Call;
        else if (known && action->text == lit::kActionRaise)
        {
            request.kind = RequestKind::Raise;
            request.amount = d::ValueAmount(values, lit::kKeyActionAmount).value_or(0);
        }
        // A refused action: the message with empty data, which the screen shows. A taken one is
        // acknowledged with the plain answer (status 0), which takes the screen's loading
        // overlay away: the action itself reaches every watcher as the dealer's event.
        if (!known || !m_House.Act(room, user, request, now))
            reply(lit::kCmdPlayerAction, d::kStatusRefused, "action refused", TypedObject::NewInstance());
        else
            reply(lit::kCmdRequestRefused, 0, "");
    }
    else if (command == lit::kCmdChat)
    {
        const RequestValue* text = d::FindValue(values, lit::kKeyChatText);
        auto data = TypedObject::NewInstance();
        data->PutInt(lit::kKeySeat, seat + 1);
        data->PutText(lit::kKeyPlayerName, user);
        data->PutText(lit::kKeyDisplayName, user);
        data->PutText(lit::kKeyChatText, text ? text->text : std::string());
        toWatchers(data);
    }
    else if (command == lit::kCmdSticker)
    {
        // The sticker's text is "set_name": one without its set is refused, not passed on.
        const RequestValue* sticker = d::FindValue(values, lit::kKeySticker);
        if (sticker == nullptr || sticker->text.find(lit::kStickerSeparator) == std::string::npos)
            reply(lit::kCmdRequestRefused, d::kStatusRefused, "sticker refused");
        else
        {
            auto data = TypedObject::NewInstance();
            data->PutInt(lit::kKeySeat, seat + 1);
            data->PutText(lit::kKeySticker, sticker->text);
            toWatchers(data);
        }
    }
    else
        return false;
    Speak();
    return true;
}
} // namespace gameserver
