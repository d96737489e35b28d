// The fifth room's lifecycle requests: the seats the joined room allows, the room notice, the
// pre-selected action sent at the showdown, and players' room messages on their seats.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/TableScreenElements.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyServerClient.h"

namespace Game
{
namespace rc5lifecycle
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

// A toggle that is not alive counts as off; the short circuit keeps get_isOn from being called on
// it.
bool IsOn(const ScriptRef<ui::Toggle>& toggle) { return IsAlive(toggle.Get()) && toggle->get_isOn(); }

// The amount a toggle shows on its named child's text (0 without one).
double ToggleAmount(ui::Toggle* toggle)
{
    ScriptRef<api::Transform> child = toggle->get_transform()->Find(ScriptStringNew(FR::kAutoActionAmountChild).Get());
    if (!IsAlive(child.Get()))
        return 0.0;
    ScriptRef<ui::Text> text = child->get_gameObject()->GetComponent<ui::Text>();
    const std::string shown = IsAlive(text.Get()) ? ScriptStringToUtf8(text->get_text().Get()) : std::string();
    // A missing child, a missing text and an empty text all give 0, so the parser is not handed an
    // empty string and SendAutoAction finds nothing to compare with the stack.
    return shown.empty() ? 0.0 : GameUtility::ParseNumber(shown);
}
void Put(ui::Text* label, const std::string& text)
{
    if (IsAlive(label))
        label->set_text(ScriptStringNew(text.c_str()).Get());
}
void Show(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

// The action label's key of a player's status text (none for a status without a label; the
// fold label is the seat's own).
const char* StatusLabelKey(const std::string& status)
{
    // The comparison is by exact text, case included: "allIn" gives the all-in key, while "allin"
    // falls through to nullptr. "fold" also ends at nullptr, so RestoreTable tests for it before
    // it asks here.
    if (status == FR::kBetStatus)
        return FR::kBetLabelKey;
    if (status == FR::kAllInStatus)
        return FR::kAllInActionKey;
    if (status == FR::kCallStatus)
        return FR::kCallLabelKey;
    if (status == FR::kCheckStatus)
        return FR::kCheckLabelKey;
    return nullptr;
}
} // namespace rc5lifecycle

// Cuts the seat list from its back, so the seats that stay keep their indexes, which players'
// numbers and server lists refer to. With six seats and a maximum of four, indexes 5 and 4 go and
// 0 to 3 stay.
void RoomController5::TrimSeats()
{
    LegacyRoomPtr room = NetworkEvents::GetInstance()->JoinedRoom;
    // A maximum of zero or less leaves the seats alone. Zero would empty the list, and a negative
    // one would turn into a huge size_t in the loop's condition.
    if (!room || room->GetMaxUsers() <= 0)
        return;
    while (seats.size() > size_t(room->GetMaxUsers()))
    {
        // The object is destroyed before the pop, because afterwards back() names the next seat.
        if (IsAlive(seats.back().Get()))
            OrvexEngine::Object::Destroy(seats.back()->get_gameObject().Get());
        seats.pop_back();
    }
}

// The turn's length comes from the room info; without one the default of 14 seconds stands in. The
// local shared pointer keeps the info alive while it is read.
float RoomController5::TurnSeconds() const
{
    const std::shared_ptr<RoomInfo> room = NetworkEvents::GetInstance()->RoomInfo;
    return room ? room->turnSeconds : rc5lifecycle::FR::kDefaultTurnSeconds;
}

// Brings the table to the state of a room already in play: the pots and limits from the room info,
// then the seats from the player registry, then the balance, the caption and the notice request.
// The pot views are gathered first because the collections below index into them.
void RoomController5::RestoreTable()
{
    namespace L = rc5lifecycle;
    if (IsAlive(potContainer.Get()))
    {
        // Cleared first, so a second call does not list a pot twice. The children's order gives
        // the pot indexes that HandleReply uses: 0 at a round's start, 1 at the final deal, 2 when
        // a pot is collected.
        potViews.clear();
        L::api::Transform* parent = potContainer->get_transform().Get();
        for (int32_t i = 0; i < parent->get_childCount(); ++i)
            if (ScriptRef<PotView> pot = parent->GetChild(i)->get_gameObject()->GetComponent<PotView>(); IsAlive(pot.Get()))
                potViews.push_back(pot);
    }
    const std::shared_ptr<RoomInfo> room = NetworkEvents::GetInstance()->RoomInfo;
    // Only the first pot decides this; it later tells whether the seats show card backs.
    const bool potOnTable = room && room->pots[0] > 0.0;
    if (room)
    {
        // Each of the first three pots that holds chips, whether or not the main one does.
        for (size_t k = 0; k < 3 && k < potViews.size(); ++k)
            if (room->pots[k] > 0.0)
                StartCollectIntoPot(potViews[k].Get(), room->pots[k], 0.0f);
        // The replies add this to the server's call base to get the call amount, so it has to be
        // set before they arrive.
        minimumBet = room->minBet;
        // The raise's top: the most a player can have brought to this table.
        maxRaise = room->maxBuyIn;
        std::string legend;
        // The separator goes before each legend text but the first, so none is left at the end.
        for (size_t k = 0; k < 4; ++k)
            legend += (k == 0 ? std::string() : std::string(L::FR::kLegendSeparator)) + Localization::Get(L::FR::kLegendKeys[k]);
        L::Put(legendText.Get(), legend);
        L::Put(captionText.Get(), L::FR::kCaptionLines);
    }
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // The entering player is not seated until the server seats them.
    registry->GetLocalPlayer()->SetNumber(-1);
    for (const auto& [name, player] : registry->GetPlayers())
    {
        if (!player || player->GetFlag())
            continue;
        const int32_t index = player->GetNumber();
        // Numbers here are zero-based seat indexes. The local player, just set to -1, is passed
        // over by the first test.
        if (index < 0 || size_t(index) >= seats.size() || !IsAlive(seats[size_t(index)].Get()))
            continue;
        SeatView& seat = *seats[size_t(index)];
        L::Put(seat.nameLabel.Get(), GameUtility::TruncateText(player->GetName(), 8));
        L::Put(seat.amountLabel.Get(), GameUtility::FormatNumber(player->GetAmount2()));
        L::Show(seat.occupiedMarker.Get(), true);
        L::Show(seat.sitButton.Get(), false);
        // The full name is kept although the label shows a cut one: the SeatTaken reply compares
        // it to find a player's earlier seat.
        seat.storedName = player->GetName();
        const std::string& status = player->GetText2();
        const bool folded = status == L::FR::kFoldStatus;
        // An action label replaces the name just written, as both use the same label; a status
        // without a key leaves the name. Only a bet gets the "+ " prefix.
        if (folded)
            seat.ShowFolded(FR::kFoldLabelKey);
        else if (const char* key = L::StatusLabelKey(status))
            L::Put(seat.nameLabel.Get(), Room5ActionLabel(status == L::FR::kBetStatus ? L::FR::kBetLabelPrefix : L::FR::kActionLabelPrefix, key));
        // Card backs appear for players still in the hand, and only with chips in the first pot.
        // The parent is switched on along with its first two children, since a child stays hidden
        // under an inactive parent.
        if (potOnTable && !folded && IsAlive(seat.cardBacks.Get()))
        {
            seat.cardBacks->SetActive(true);
            L::api::Transform* backs = seat.cardBacks->get_transform().Get();
            for (int32_t k = 0; k < 2 && k < backs->get_childCount(); ++k)
                backs->GetChild(k)->get_gameObject()->SetActive(true);
        }
        DownloadSeatAvatar(index, SessionManager::avatarImageBase + player->GetText1(), TaggedAvatarArrival(index));
    }
    tableparts::SetBalanceFigure(balanceText.Get(), GameUtility::FormatNumber(GlobalSettings::lastWinAmount));
    L::Put(roomCaptionText.Get(), NetworkEvents::GetInstance()->RoomCaption);
    RequestRoomNotice();
}

// The request carries no parameters. Its answer comes back as the RoomNotice reply, which
// HandleReply writes into the message bubble.
void RoomController5::RequestRoomNotice()
{
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, rc5lifecycle::FR::kRoomNoticeRequest, LegacyTable(), LegacyLiterals::kJsonFormat,
                                client.GetActiveRoomId());
}

// Sends the number of the chosen pre-action together with the seat's parameters. The message goes
// out even when no toggle is on, with kind 0. The Showdown reply calls it for a seated local
// player.
void RoomController5::SendAutoAction()
{
    namespace L = rc5lifecycle;
    ui::Toggle* toggles[3] = { checkOrFoldToggle.Get(), checkToggle.Get(), callToggle.Get() };
    int32_t kind = 0;
    // The first toggle found on wins and ends the loop. Array index plus one gives the kind: 1 for
    // check or fold, 2 for check, 3 for call.
    for (int32_t k = 0; k < 3 && kind == 0; ++k)
        if (L::IsOn(ScriptRef<ui::Toggle>(toggles[k])))
            kind = k + 1;
    autoActionSet = kind != 0;
    if (kind != 0)
    {
        const std::string stack = chosenSeat >= 0 && size_t(chosenSeat) < seats.size() && IsAlive(seats[size_t(chosenSeat)].Get()) &&
                                          IsAlive(seats[size_t(chosenSeat)]->amountLabel.Get())
                                      ? ScriptStringToUtf8(seats[size_t(chosenSeat)]->amountLabel->get_text().Get())
                                      : std::string();
        // A toggle's amount above the stack cancels the choice: 200 against a stack of 150 turns
        // the toggles off and sends kind 0, while exactly 150 is still sent. An unreadable or
        // empty stack label counts as 0.
        if (L::ToggleAmount(toggles[kind - 1]) > GameUtility::ParseNumber(stack.empty() ? std::string(L::FR::kZeroAmount) : stack))
        {
            for (int32_t k = 2; k >= 0; --k)
                if (IsAlive(toggles[k]))
                    toggles[k]->set_isOn(false);
            kind = 0;
        }
    }
    LegacyTable params;
    // The key is built in place as its type's second alternative, picked by index, so no
    // conversion from a character array has to choose one.
    params.emplace_back(std::piecewise_construct, std::forward_as_tuple(std::in_place_index<1>, L::FR::kKeyAutoAction), std::forward_as_tuple(kind));
    for (auto& entry : TableExitCommands::SeatParameters(chosenSeat))
        params.push_back(std::move(entry));
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, L::FR::kAutoActionRequest, params, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
}

void RoomController5::OnRoomMessage(const std::string& message, const std::string& senderName, int32_t roomId)
{
    namespace L = rc5lifecycle;
    L::api::Debug::Log(
        ScriptStringNew((message + L::FR::kRoomMessageLogFrom + senderName + L::FR::kRoomMessageLogRoom + std::to_string(roomId)).c_str()).Get());
    // An index outside the table or a seat that is not alive shows nothing, so a message from a
    // player without a seat only reaches the log.
    auto showOn = [this, &message](int32_t index) {
        if (index >= 0 && size_t(index) < seats.size() && IsAlive(seats[size_t(index)].Get()))
            seats[size_t(index)]->ShowAndTweenNode(message);
    };
    // A seat without its bubble ends the message with the logged failure, as a reply would.
    try
    {
        LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
        // The local player is matched by name and must be seated; the registry lookup below
        // handles the sender as a registered player.
        if (senderName == local->GetName() && local->seated)
            showOn(local->GetNumber());
        if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(senderName))
            showOn(player->GetNumber());
    }
    catch (...)
    {
        LogCurrentFailure();
    }
}
} // namespace Game
