// Room controller 4's table restore, the player's actions and chat, the seat refreshes, its
// timed steps (the round's end, the delayed capture, the winner fade, the avatars), its tables of
// places and the classes' registration.
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room4/RoomController4.h"
#include "Game/Rooms/Room4/RoomController4Literals.h"
#include "Game/Rooms/Room4/RoomController4Parts.h"
#include "Game/Rooms/Room4/RoomController4Scene.h"
#include "Game/Rooms/Shared/RoomSteps.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/SeatMarkerOffsets.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Lobby/LobbyController.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SessionManager.h"
#include "Game/Tables/OlderClient/TableControllerA.h"
#include "Game/Tables/Shared/BetPanel.h"
#include "Game/Tables/Shared/SeatOffsetTables.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Components/BuyInPanel.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Graphic.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"

#include <charconv>
#include <map>

namespace Game
{
namespace room4actions
{
namespace C = roomcontroller1;
namespace R4 = Room4Literals;
namespace es = OrvexEngine::EventSystems;

using roomsteps::kDesktopPlatform;
using roomsteps::OnDesktop;
using roomsteps::Focus;
using roomsteps::SendRoomChat;

std::string FieldText(const ScriptRef<OrvexEngine::UI::InputField>& field) { return roomsteps::FieldText(field.Get()); }

// The text the stack shows, "0" for none.
double ShownAmount(OrvexEngine::UI::Text* text)
{
    // The "0" is written into the label as well as parsed, so a count that starts from this value
    // also starts from a figure the player sees.
    if (C::LabelText(text).empty())
        C::SetText(text, R4::kZeroAmountText);
    return GameUtility::ParseNumber(C::LabelText(text));
}

// A loading indicator on the avatar (the image's animator) stops and the image stands straight.
void ShowAvatar(OrvexEngine::UI::RawImage* image, OrvexEngine::Texture* texture) { UIManager::ApplyAvatarTexture(image, texture); }
} // namespace room4actions

namespace room4parts
{
// Gives the container's pooled chips back to the pool. Children the pool did not spawn stay where
// they are, and without the pool nothing changes.
void DespawnChips(OrvexEngine::GameObject* container)
{
    namespace C = roomcontroller1;
    ScriptRef<OrvexEngine::Transform> at = C::Need(ScriptRef<OrvexEngine::GameObject>(container))->get_transform();
    GameKits::SpawnPool* pool = GameKits::PoolRegistry::TryGet(Room4Literals::kChipPoolName);
    if (pool == nullptr)
        return;
    // A despawned chip can leave the container, which moves the later children down by one. Going
    // from the last index to the first keeps the unvisited ones in place: three children are
    // handled as 2, 1, 0.
    for (int32_t i = at->get_childCount() - 1; i >= 0; --i)
        if (ScriptRef<OrvexEngine::Transform> chip = at->GetChild(i); pool->IsSpawned(chip.Get()))
            pool->Despawn(chip.Get());
}

// Reads a label without touching it, unlike ShownAmount: an empty one counts as 0 and stays empty.
double ShownNumber(OrvexEngine::UI::Text* label)
{
    const std::string text = roomcontroller1::LabelText(label);
    return text.empty() ? 0.0 : GameUtility::ParseNumber(text);
}

// Can be called whatever the panel's state: one that was not created or is not open is left alone.
void HidePanel(int32_t panelId)
{
    UIManager& ui = roomcontroller1::Ui();
    if (ui.FindPanel(panelId) != nullptr && ui.IsPanelOpen(panelId))
        ui.ClosePanel(panelId, nullptr);
}

OrvexEngine::UI::Text* ToggleLabel(OrvexEngine::UI::Toggle* toggle)
{
    namespace C = roomcontroller1;
    // Transform's Find matches a direct child by its exact name, so the toggle's caption object
    // has to keep the name in kToggleLabelName.
    ScriptRef<OrvexEngine::Transform> child =
        C::Need(ScriptRef<OrvexEngine::UI::Toggle>(toggle))->get_transform()->Find(C::Text(Room4Literals::kToggleLabelName).Get());
    return C::Need(C::Need(child)->get_gameObject()->GetComponent<OrvexEngine::UI::Text>());
}
} // namespace room4parts

// ---- Tables of places and faces --------------------------------------------------------------

std::string Room4FaceName(int32_t code)
{
    // Both ends are included, so kNoCard itself still goes to CardFaceName. A code outside the
    // range becomes its own digits, for example -1 gives "-1".
    if (code < 0 || code > GameLiterals::TableA::kNoCard)
        return std::to_string(code);
    return CardFaceName(code);
}

OrvexEngine::Vector3 SeatMarkerPosition(int32_t seatIndex)
{
    // A negative seat wraps to a number past the table, which leaves the marker at the origin.
    return SeatMarkerOffsets8::ForSeat(uint32_t(seatIndex));
}

OrvexEngine::Vector3 BetChipSpotB(int32_t seatIndex)
{
    // The sign is tested before the cast, because -1 as uint32_t would be 4294967295. A negative
    // seat gets the origin instead.
    return seatIndex < 0 ? OrvexEngine::Vector3(0.0f, 0.0f, 0.0f) : SeatOffsetTableG::GetOffset(uint32_t(seatIndex));
}

// ---- Table restore ---------------------------------------------------------------------------

void RoomController4::RestoreTable()
{
    namespace C = roomcontroller1;
    namespace R4 = Room4Literals;
    // The list is rebuilt from the scene on each call, so a second restore adds no duplicates.
    // betRows[i] is the container's child i, and a child without the component leaves an empty
    // entry that RoundOverStep skips.
    betRows.clear();
    ScriptRef<OrvexEngine::Transform> rows = C::Need(betRowContainer)->get_transform();
    for (int32_t i = 0; i < rows->get_childCount(); ++i)
        betRows.push_back(rows->GetChild(i)->get_gameObject()->GetComponent<Room4BetRowView>());
    NetworkEvents* network = NetworkEvents::GetInstance();
    // Until the room state is there, the rules and the room label keep what they show.
    if (network->RoomInfo)
    {
        std::string rules;
        // The separator goes in front of a line only when some text is already there, so four
        // filled lines get three breaks and none at the start.
        for (const char* key : { R4::kRulesLine1Key, R4::kRulesLine2Key, R4::kRulesLine3Key, R4::kRulesLine4Key })
            rules += (rules.empty() ? std::string() : std::string(R4::kRulesSeparator)) + Localization::Get(key);
        C::SetText(C::Need(rulesText), rules);
        C::SetText(C::Need(roomLabelText), R4::kRoomLabelText);
    }
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
    {
        if (!player)
            continue;
        // A flagged player takes no seat here. Seat indexes start at 0, so the number -1 matches
        // none of them.
        if (player->GetFlag())
        {
            player->SetNumber(-1);
            continue;
        }
        // A seat pruned from a six-place table, or a number past the seats, has no view.
        if (!room4parts::Present(seats, player->GetNumber()))
            continue;
        SeatView& seat = SeatAtIndex(player->GetNumber());
        C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(player->GetName(), R4::kNameLength));
        C::SetText(C::Need(seat.amountLabel), GameUtility::FormatNumber(player->GetAmount2()));
        C::Show(seat.occupiedMarker.Get(), true);
        C::Show(seat.sitButton.Get(), false);
        // The label holds a name cut to kNameLength, so the full one is kept here.
        // RefreshSeatNames and RoundOverStep rebuild the label from it.
        seat.storedName = player->GetName();
        ScriptRef<RoomController4> self(this);
        // The download ends later. The seat's number travels with the request and comes back as
        // delivered.index, so the picture goes to the seat the player had when it was asked for,
        // and it is dropped if the controller has been destroyed by then.
        StartCoroutine(GameUtility::DownloadIndexedTexture(SessionManager::avatarImageBase + player->GetText1(), player->GetNumber(),
                                                           [self](const IndexedTexture& delivered) {
                                                               if (IsAlive(self.Get()))
                                                                   self->ApplySeatAvatar(delivered.index, delivered.texture.Get());
                                                           }));
    }
    // The pot shows nothing until the table tells its first total: the figure kept from before
    // the room opened is the lobby's jackpot, which read as this table's pot before any deal.
    C::SetText(C::Need(potText), std::string());
    C::SetText(C::Need(roomInfoText), network->RoomCaption);
    LocalPlayerInfo* local = C::Local();
    C::SetText(C::Need(balanceText), GameUtility::FormatNumber(local->GetAmount()));
    C::SetText(C::Need(playerNameText), local->GetName());
    RequestInfoText();
}

// ---- Actions ---------------------------------------------------------------------------------

void RoomController4::SendRoomAction(const char* command, const LegacyTable& parameters)
{
    // The common way out for the room's requests: they go to the session's extension for the room
    // the client is active in. Nothing on the table changes here.
    SessionManager& session = roomcontroller1::Service<SessionManager>();
    LegacyServerClient& client = session.GetClient();
    client.SendExtensionMessage(session.ExtensionName, command, parameters, LegacyLiterals::kJsonFormat, client.GetActiveRoomId());
}

// The seat's own objects decide what a click means. Sit button on and occupied marker off asks for
// the seat; marker on and button off shows the player's information; both on or both off does
// nothing beyond the click sound.
void RoomController4::SeatClicked(int32_t seatIndex)
{
    namespace C = roomcontroller1;
    namespace L = RoomLiterals;
    namespace R4 = Room4Literals;
    C::PlaySound(R4::kClickSound);
    SeatView& seat = SeatAtIndex(seatIndex);
    LocalPlayerInfo* local = C::Local();
    const bool free = C::Need(seat.sitButton)->get_activeSelf();
    const bool taken = C::Need(seat.occupiedMarker)->get_activeSelf();
    if (free && !taken)
    {
        // Mode 2 asks for the seat at once, behind the loading display. Mode 3 first opens the
        // buy-in panel and sends nothing from here. In another mode a free seat does not react.
        if (LobbyController::RoomMode == 2)
        {
            C::Ui().ShowLoading(false, true);
            LegacyTable parameters;
            parameters.emplace_back(LegacyKey(std::string(L::kParamPlayerName)), LegacyValue(local->GetName()));
            // Seats count from 0 here and from 1 in the requests, so seat index 0 is sent as 1.
            // The acting seat in the other requests is shifted the same way.
            parameters.emplace_back(LegacyKey(std::string(L::kParamSeatNumber)), LegacyValue(int32_t(seatIndex + 1)));
            SendRoomAction(R4::kRoomActSitDown, parameters);
        }
        else if (LobbyController::RoomMode == 3)
        {
            // The buy-in panel's record: the own amount, the room state's three limits in their
            // order (the buy-in's lower and upper end, the minimum bet), the own amount again,
            // and the seat's number, which the panel sends with the buy-in.
            const std::shared_ptr<RoomInfo> limits = NetworkEvents::GetInstance()->RoomInfo;
            // The limits are read right below, so a missing room state is raised as the script's
            // null reference error before the pointer is used.
            if (!limits)
                RaiseNullReferenceError();
            C::Ui().OpenPanel(R4::kBuyInPanel, BuyInInfo::New(seatIndex + 1, local->GetAmount(), limits->minBuyIn, limits->maxBuyIn, limits->minBet,
                                                              local->GetAmount()).Get());
        }
        return;
    }
    if (!taken || free)
        return;
    C::LogPlain(R4::kSeatInfoLog);
    PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex);
    // The marker can be on while the registry has no player under this number; the information
    // view is then left as it was.
    if (player == nullptr)
        return;
    TableViewB* info = C::Need(seat.infoView);
    // The view is filled before it is switched on, so it does not appear with the previous seat's
    // data. A seat without a live avatar image passes no texture.
    info->SetSeatInfo(player->GetName(), GameUtility::FormatNumber(player->GetAmount()),
                      IsAlive(seat.avatar.Get()) ? seat.avatar->get_texture().Get() : nullptr);
    info->get_gameObject()->SetActive(true);
    // With this setting on, the selection moves to the avatar button, so a following
    // RunSelectedButton reaches its case 3. GameObject's Find sees active objects only, hence the
    // check on the result.
    if (GlobalSettings::inputFlag)
    {
        ScriptRef<OrvexEngine::GameObject> button = OrvexEngine::GameObject::Find(C::Text(R4::kRoomButtonAvatar).Get());
        if (IsAlive(button.Get()))
            if (ScriptRef<OrvexEngine::UI::Selectable> control = button->GetComponent<OrvexEngine::UI::Selectable>(); IsAlive(control.Get()))
                control->Select();
    }
}

// Sends the chosen option as 1 to 3, or 0 for none. With the second toggle on, its label at 50 and
// the own seat showing 30, the toggles are switched off and 0 is sent, while the log still names
// the value 50. ownSeat must be a real seat when an option is on, which ConfirmBetOption checks
// first.
void RoomController4::SendBetOption()
{
    namespace C = roomcontroller1;
    namespace R4 = Room4Literals;
    OrvexEngine::UI::Toggle* toggles[3] = { C::Need(optionToggle1), C::Need(optionToggle2), C::Need(optionToggle3) };
    optionChosen = (toggles[0]->get_isOn() || toggles[1]->get_isOn() || toggles[2]->get_isOn()) ? 1 : 0;
    int32_t choice = 0;
    double value = 0.0;
    if (optionChosen == 1)
    {
        // The loop needs no bound, because optionChosen is 1 only when one of the three toggles is
        // on. If several are on, the first one wins.
        while (!toggles[choice]->get_isOn())
            ++choice;
        value = room4parts::ShownNumber(room4parts::ToggleLabel(toggles[choice]));
        // Moves the index 0 to 2 up to the number 1 to 3, which keeps 0 free to mean no option.
        ++choice;
        // An option the own seat cannot cover is not taken.
        if (value > room4parts::ShownNumber(SeatAtIndex(ownSeat).amountLabel.Get()))
        {
            for (int32_t i = 2; i >= 0; --i)
                toggles[i]->set_isOn(false);
            choice = 0;
        }
    }
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(R4::kParamOptionChoice)), LegacyValue(int32_t(choice)));
    parameters.emplace_back(LegacyKey(std::string(R4::kParamActingSeat)), LegacyValue(int32_t(ownSeat + 1)));
    parameters.emplace_back(LegacyKey(std::string(R4::kParamSessionProperty)), LegacyValue(C::Service<SessionManager>().GetSetting(R4::kSessionSetting)));
    SendRoomAction(R4::kRoomActBetOption, parameters);
    OrvexEngine::Debug::LogWarning(C::Text(std::string(R4::kOptionLogPrefix) + std::to_string(choice) + R4::kOptionLogMiddle + PlainNumberText(value)).Get());
}

void RoomController4::ConfirmBetOption()
{
    // An ownSeat of -1 means no seat. SendBetOption uses the value as an index and sends it plus
    // one, so it must not get through.
    if (roomcontroller1::LocalSeated() && ownSeat != -1)
        SendBetOption();
}

// This only asks: no card on the table is turned by this method.
void RoomController4::ShowHand()
{
    namespace C = roomcontroller1;
    namespace R4 = Room4Literals;
    C::PlaySound(R4::kClickSound);
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(R4::kParamActingSeat)), LegacyValue(int32_t(ownSeat + 1)));
    parameters.emplace_back(LegacyKey(std::string(R4::kParamShowName)), LegacyValue(C::Local()->GetName()));
    SendRoomAction(R4::kRoomCmdRevealSeatCards, parameters);
}

void RoomController4::FlipOwnCard()
{
    namespace C = roomcontroller1;
    C::PlaySound(Room4Literals::kClickSound);
    // The peek animation plays even when the cards are not known yet; the picture changes only
    // once both sprites are there.
    C::Need(handAnimator)->SetTrigger(C::Text(Room4Literals::kCardPeekTrigger).Get());
    if (!IsAlive(ownCardSprite1.Get()) || !IsAlive(ownCardSprite2.Get()))
        return;
    // The flag tells which card is on show, so the image takes the other one and the flag follows.
    // Two calls bring back the first card.
    C::Need(ownCardImage)->set_sprite((showingFirstCard ? ownCardSprite2 : ownCardSprite1).Get());
    showingFirstCard = !showingFirstCard;
}

void RoomController4::OpenCaptures()
{
    roomcontroller1::Ui().OpenPanel(Room4Literals::kCapturePanel, CaptureListArgument::New(&captures).Get());
}

// Runs the button that currently has the UI's selection, found by its object name. A name from the
// fixed table is handled by its position there; any other is tried as a seat button, and one that
// is neither is ignored.
void RoomController4::RunSelectedButton()
{
    namespace C = roomcontroller1;
    namespace R4 = Room4Literals;
    ScriptRef<OrvexEngine::EventSystems::EventSystem> events = OrvexEngine::EventSystems::EventSystem::get_current();
    if (!IsAlive(events.Get()))
        return;
    ScriptRef<OrvexEngine::GameObject> selected = events->get_currentSelectedGameObject();
    if (!IsAlive(selected.Get()))
        return;
    const std::string name = C::TextOf(selected->get_name());
    C::LogPlain(R4::kSelectedLog + name);
    // Built once, on the first call. The values are positions in kButtonNames, so the case numbers
    // below depend on that array's order, and the loop's count has to match its length.
    static const std::map<std::string, int32_t> buttonActions = [] {
        std::map<std::string, int32_t> actions;
        for (int32_t i = 0; i < 11; ++i)
            actions.emplace(R4::kButtonNames[i], i);
        return actions;
    }();
    if (const auto found = buttonActions.find(name); found != buttonActions.end())
    {
        switch (found->second)
        {
        case 0: C::Need(roomDialog)->Open(); return;
        case 1: ToggleSound(); return;
        // This button is known but has no action here. Returning keeps its name from being tried
        // as a seat button.
        case 2: return;
        case 3:
        {
            ScriptRef<OrvexEngine::GameObject> profile = OrvexEngine::GameObject::Find(C::Text(R4::kProfileObject).Get());
            C::Need(C::Need(profile)->GetComponent<TableViewB>())->ShowPlayerAvatar();
            return;
        }
        case 4: C::Need(roomDialog)->Close(); return;
        case 5: C::Need(roomDialog)->SendAndReturn(); return;
        case 6: C::Need(roomDialog)->SendCommand(); return;
        case 7: C::Need(roomCommandButton)->SendRoomCommand(); return;
        default:
        {
            // Positions 8, 9 and 10 are the option toggles 1, 2 and 3. The toggle is only flipped;
            // the choice is sent later, when SendBetOption reads the toggles.
            OrvexEngine::UI::Toggle* toggle = C::Need(found->second == 8 ? optionToggle1 : found->second == 9 ? optionToggle2 : optionToggle3);
            toggle->set_isOn(!toggle->get_isOn());
            return;
        }
        }
    }
    const std::string marker = R4::kSeatButtonPrefix;
    if (name.find(marker) == std::string::npos)
        return;
    std::string rest = name;
    // Removes the marker wherever it stands in the name, searching again from the start after each
    // removal, so that just the seat's index should remain.
    for (size_t at = rest.find(marker); at != std::string::npos; at = rest.find(marker))
        rest.erase(at, marker.size());
    int32_t index = -1;
    const char* end = rest.data() + rest.size();
    // The whole remainder must be one number that fits an int32_t. "4" gives seat 4, while an
    // empty text, "4a" or a number too large is ignored.
    if (const auto [at, error] = std::from_chars(rest.data(), end, index); rest.empty() || error != std::errc() || at != end)
        return;
    if (index != -1)
        SeatClicked(index);
}

void RoomController4::ToggleMenu()
{
    namespace C = roomcontroller1;
    C::PlaySound(Room4Literals::kClickSound);
    const bool wasOpen = menuOpen;
    // The flag changes at once and does not wait for the animation, so a quick second click plays
    // the opposite trigger.
    menuOpen = !menuOpen;
    OrvexEngine::Animator* menu = C::Need(menuAnimator);
    if (wasOpen)
        menu->SetTrigger(C::Text(Room4Literals::kMenuCloseTrigger).Get());
    else
    {
        // The object is switched on before its trigger is set, because an animator on an inactive
        // object does not play. Closing leaves the object active, so the closing animation can
        // run.
        menu->get_gameObject()->SetActive(true);
        menu->SetTrigger(C::Text(Room4Literals::kMenuOpenTrigger).Get());
    }
}

void RoomController4::ToggleSound()
{
    namespace C = roomcontroller1;
    effectsOn = !effectsOn;
    C::Show(soundOnIcon.Get(), effectsOn);
    C::Show(soundOffIcon.Get(), !effectsOn);
    // The sound service takes a mute flag, the opposite of effectsOn. The stored setting below
    // keeps effectsOn itself, as the text "True" or "False".
    C::Service<SoundController>().SetEffectsMuted(!effectsOn);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, effectsOn ? "True" : "False");
}

void RoomController4::SendQuickChat()
{
    namespace A = room4actions;
    const std::string text = A::FieldText(quickChatInput);
    // This line is for platforms other than desktop, where SendChatFromInput serves the other
    // field. Unsent text stays in the field, since it is cleared only after sending.
    if (text.empty() || RunningPlatform() == A::kDesktopPlatform)
        return;
    A::SendRoomChat(text);
    quickChatInput->set_text(roomcontroller1::Text(std::string()).Get());
}

void RoomController4::SendChatFromInput()
{
    namespace A = room4actions;
    if (!A::OnDesktop())
        return;
    const std::string text = A::FieldText(chatInput);
    if (text.empty())
        return;
    A::SendRoomChat(text);
    chatInput->set_text(roomcontroller1::Text(std::string()).Get());
    // The focus goes back to the field so that the player can write the next message without
    // clicking it again.
    A::Focus(chatInput.Get());
}

// Takes its text from the caller instead of a field, so there is nothing to clear. It is bound by
// name at registration and follows the same platform rule as SendQuickChat.
void RoomController4::SendChatText(const std::string& text)
{
    if (!text.empty() && RunningPlatform() != room4actions::kDesktopPlatform)
        room4actions::SendRoomChat(text);
}

void RoomController4::ToggleChatInput()
{
    namespace C = roomcontroller1;
    if (!room4actions::OnDesktop())
        return;
    OrvexEngine::UI::InputField* field = C::Need(chatInput);
    if (field->get_gameObject()->get_activeSelf())
    {
        // Hiding the field throws away unsent text, so it comes back empty the next time.
        field->set_text(C::Text(std::string()).Get());
        field->get_gameObject()->SetActive(false);
        return;
    }
    // The field must be active before it is given the focus, as an inactive input field cannot
    // take it.
    field->get_gameObject()->SetActive(true);
    room4actions::Focus(field);
}

void RoomController4::ToggleQuickChatLine()
{
    // The field's parent is switched, not the field, so whatever else sits on that line appears
    // and disappears with it.
    ScriptRef<OrvexEngine::GameObject> line = roomcontroller1::Need(quickChatInput)->get_transform()->get_parent()->get_gameObject();
    line->SetActive(!line->get_activeSelf());
}

void RoomController4::LeaveSeat()
{
    namespace C = roomcontroller1;
    namespace R4 = Room4Literals;
    LocalPlayerInfo* local = C::Local();
    // Without a seat there is nothing to leave. The number comes from the local player's record
    // and not from ownSeat, and neither is reset here: this only sends the request.
    if (!local->seated || local->GetNumber() == -1)
        return;
    LegacyTable parameters;
    parameters.emplace_back(LegacyKey(std::string(R4::kParamActingSeat)), LegacyValue(int32_t(local->GetNumber() + 1)));
    parameters.emplace_back(LegacyKey(std::string(R4::kParamSessionProperty)), LegacyValue(C::Service<SessionManager>().GetSetting(R4::kSessionSetting)));
    SendRoomAction(R4::kRoomActLeaveSeat, parameters);
}

// Puts the stored names back on the labels. A seat whose player has Option1 set keeps what its
// label shows; RoundOverStep later rewrites the label and clears that option.
void RoomController4::RefreshSeatNames()
{
    namespace C = roomcontroller1;
    LocalPlayerInfo* local = C::Local();
    for (const auto& [name, player] : PlayerRegistry::GetInstance()->GetPlayers())
        if (player && !player->GetFlag() && !player->GetOption1())
        {
            SeatView& seat = SeatAtIndex(player->GetNumber());
            C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(seat.storedName, Room4Literals::kNameLength));
        }
    if (local->seated && !local->GetOption1())
    {
        SeatView& seat = SeatAtIndex(local->GetNumber());
        C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(seat.storedName, Room4Literals::kNameLength));
    }
}

// The request has no parameters of its own; RestoreTable sends it as its last step.
void RoomController4::RequestInfoText() { SendRoomAction(RoomLiterals::kRoomCmdInfoText, LegacyTable()); }

// Brings a seat's bet and remaining amount to new totals, not by differences: with 20 on the bet
// label and a stack of 50, the label counts from 20 to 50. A stack of exactly 0 means no bet,
// which hides the label and returns the chips.
void RoomController4::UpdateSeatBets(int32_t seatIndex, double stack, double amount)
{
    namespace C = roomcontroller1;
    namespace A = room4actions;
    SeatView& seat = SeatAtIndex(seatIndex);
    OrvexEngine::UI::Text* stackText = C::LabelOn(seat.betLabel.Get());
    // Read before the label changes, as the count has to start from the figure now on show.
    const double from = A::ShownAmount(stackText);
    if (stack != 0.0)
    {
        C::Show(seat.betLabel.Get(), true);
        GameUtility::TweenNumber(stackText, from, stack);
    }
    else
    {
        // The hidden label is left at "0" so that the next bet counts up from there and not from
        // the old figure.
        C::SetText(stackText, Room4Literals::kZeroAmountText);
        C::Show(seat.betLabel.Get(), false);
        room4parts::DespawnChips(seat.chipStack.Get());
    }
    OrvexEngine::UI::Text* amountText = C::Need(seat.amountLabel);
    GameUtility::TweenNumber(amountText, A::ShownAmount(amountText), amount);
    // The registry gets the final amount at once, while the label is still counting, so a
    // RestoreTable in between shows the right figure.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex))
        player->SetAmount2(amount);
}

// ---- Timed steps and callbacks ---------------------------------------------------------------

void RoomController4::StartRoundOver() { StartCoroutine(RoundOverStep()); }

void RoomController4::StartDelayedCapture(float delay) { StartCoroutine(DelayedCapture(delay)); }

// Clears the round from the seats, the players and the bet rows. The single yield comes last, so
// the reset is not spread over several frames and no half-cleared table is drawn.
ScriptCoroutine RoomController4::RoundOverStep()
{
    namespace C = roomcontroller1;
    namespace A = room4actions;
    namespace R4 = Room4Literals;
    roundActive = false;
    revealDone = false;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
    {
        // A missing seat leaves a gap and does not shift the others, so i stays the seat's number
        // for the player lookup below.
        if (!IsAlive(seats[size_t(i)].Get()))
            continue;
        SeatView& seat = *seats[size_t(i)];
        C::SetText(C::Need(seat.nameLabel), GameUtility::TruncateText(seat.storedName, R4::kNameLength));
        for (int32_t image = 0; image < 2; ++image)
        {
            OrvexEngine::GameObject* card = C::Need(seat.cards[size_t(image)]);
            // The card objects get back their fixed names and full size, whatever the round did to
            // them, and stay hidden until they are used again.
            card->set_name(C::Text(image == 0 ? R4::kCardImage1Name : R4::kCardImage2Name).Get());
            card->get_transform()->set_localScale(OrvexEngine::Vector3(1.0f, 1.0f, 1.0f));
            card->SetActive(false);
        }
        C::SetText(C::LabelOn(seat.labelledMarkers[0].Get()), std::string());
        C::Show(seat.labelledMarkers[0].Get(), false);
        seat.ResetTimer();
        // The badge and the second extra node are optional on a seat, so they are checked here,
        // while the parts fetched through Need are required.
        if (IsAlive(seat.extraBadge.Get()))
            seat.extraBadge->SetActive(false);
        C::Show(seat.resultObject.Get(), false);
        if (IsAlive(seat.extraNode2.Get()))
            seat.extraNode2->SetActive(false);
        C::SetText(C::LabelOn(seat.betLabel.Get()), std::string());
        C::Show(seat.betLabel.Get(), false);
        seat.allInMark = false;
        seat.joinedMidRound = false;
        seat.statusShown = false;
        // The stack's container returns to its place at the seat, so chips added in the next round
        // appear there even if it was moved during this one.
        C::Need(seat.chipStack)->get_transform()->set_localPosition(OrvexEngine::Vector3(0.0f, 0.0f, 0.0f));
        room4parts::DespawnChips(seat.chipStack.Get());
        if (registry->FindPlayerByNumber(i) == nullptr)
        {
            // An empty seat is fully reset. A seated local player is not offered another place, so
            // the sit button is hidden after ResetSeat, whose outcome this overrides.
            seat.ResetSeat();
            if (C::LocalSeated())
                C::Show(seat.sitButton.Get(), false);
        }
    }
    for (const auto& [name, player] : registry->GetPlayers())
        if (player)
            player->SetOption1(false);
    // Rows are emptied and hidden but stay in betRows, so they can be used again without another
    // RestoreTable.
    for (const ScriptRef<Room4BetRowView>& row : betRows)
    {
        if (!IsAlive(row.Get()))
            continue;
        row->index = -1;
        C::SetText(C::Need(row->amountText), R4::kZeroAmountText);
        room4parts::DespawnChips(row->chipContainer.Get());
        row->get_gameObject()->SetActive(false);
    }
    C::Show(C::Need(resultText)->get_gameObject().Get(), false);
    cardCache.clear();
    C::Show(C::Need(handDealView)->get_gameObject().Get(), false);
    C::LogPlain(R4::kRoundOverLog);
    // The work is done by now; this one empty yield is what makes the function a coroutine.
    co_yield ScriptRef<ScriptObject>();
}

ScriptCoroutine RoomController4::DelayedCapture(float delay)
{
    namespace C = roomcontroller1;
    OrvexEngine::Debug::LogError(C::Text(Room4Literals::kCaptureLogLine).Get());
    // The panels close before the wait, so they have the delay to disappear and the picture shows
    // the table.
    C::Ui().CloseAllPanels();
    co_yield NewWaitForSeconds(delay);
    ScriptRef<RoomController4> self(this);
    // The picture arrives through a callback, perhaps after the room has gone, so the controller
    // is checked before its history is touched.
    C::Ui().CaptureScreen([self](OrvexEngine::Texture2D* texture) {
        if (IsAlive(self.Get()))
            self->OnCaptured(texture);
    });
}

void RoomController4::OnCaptured(OrvexEngine::Texture2D* texture)
{
    if (!IsAlive(texture))
        return;
    // The newest capture goes to the front, so the oldest is at the back. With kCaptureKeep at 5,
    // a sixth makes the size 6 and the last one is destroyed. Each call adds one, so removing one
    // is enough.
    captures.insert(captures.begin(), ScriptRef<OrvexEngine::Texture2D>(texture));
    if (captures.size() <= size_t(Room4Literals::kCaptureKeep))
        return;
    // Nothing else holds a capture the history drops: a full-screen texture left behind each
    // hand would pile up for as long as the room runs.
    OrvexEngine::Object::Destroy(captures.back().Get());
    captures.pop_back();
}

void RoomController4::ApplySeatAvatar(int32_t seatIndex, OrvexEngine::Texture* texture)
{
    // Called when a download ends, so the texture may be missing and the seat may no longer have a
    // view; either way the present avatar stays.
    if (!IsAlive(texture) || !room4parts::Present(seats, seatIndex))
        return;
    room4actions::ShowAvatar(roomcontroller1::Need(seats[size_t(seatIndex)]->avatar), texture);
}

// ---- Registration ----------------------------------------------------------------------------

void RegisterRoomController4Classes(ScriptImage* image, ScriptClass* behaviour)
{
    namespace api = OrvexEngine;
    RegisterRoom4PayloadClasses();
    api::RegisterScriptClassOf<Room4BetRowView>(image, "", "Room4BetRowView", behaviour);
    ScriptClass* room = api::RegisterScriptClassOf<RoomController4>(image, "", "RoomController4", behaviour);
    AddPersistentSingletonMessages<RoomController4>(room);
    // The texts are the names by which the engine and the screen's buttons find these methods at
    // run time. Renaming a C++ method must leave its text alone, and the compiler does not notice
    // a mismatch.
    ScriptAddVoidMethod<RoomController4, &RoomController4::Start>(room, "Start");
    ScriptAddVoidMethod<RoomController4, &RoomController4::OnDestroy>(room, "OnDestroy");
    // The screen's buttons.
    ScriptAddVoidMethod<RoomController4, &RoomController4::RestoreTable>(room, "RestoreTable");
    ScriptAddVoidMethod<RoomController4, &RoomController4::ConfirmBetOption>(room, "ConfirmBetOption");
    ScriptAddVoidMethod<RoomController4, &RoomController4::ShowHand>(room, "ShowHand");
    ScriptAddVoidMethod<RoomController4, &RoomController4::FlipOwnCard>(room, "FlipOwnCard");
    ScriptAddVoidMethod<RoomController4, &RoomController4::OpenCaptures>(room, "OpenCaptures");
    ScriptAddVoidMethod<RoomController4, &RoomController4::RunSelectedButton>(room, "RunSelectedButton");
    ScriptAddVoidMethod<RoomController4, &RoomController4::ToggleMenu>(room, "ToggleMenu");
    ScriptAddVoidMethod<RoomController4, &RoomController4::ToggleSound>(room, "ToggleSound");
    ScriptAddVoidMethod<RoomController4, &RoomController4::SendQuickChat>(room, "SendQuickChat");
    ScriptAddVoidMethod<RoomController4, &RoomController4::SendChatFromInput>(room, "SendChatFromInput");
    ScriptAddVoidMethod<RoomController4, &RoomController4::ToggleChatInput>(room, "ToggleChatInput");
    ScriptAddVoidMethod<RoomController4, &RoomController4::ToggleQuickChatLine>(room, "ToggleQuickChatLine");
    ScriptAddVoidMethod<RoomController4, &RoomController4::LeaveSeat>(room, "LeaveSeat");
    ScriptAddVoidMethod<RoomController4, &RoomController4::RefreshSeatNames>(room, "RefreshSeatNames");
    api::AddScriptMethod<&RoomController4::SeatClicked>(room, "SeatClicked");
    // The screen's events reach the seat refresh and the chat field's text by name.
    api::AddScriptMethod<&RoomController4::UpdateSeatBets>(room, "UpdateSeatBets");
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Registered by hand because the script side passes its own string object, which has to become
    // a std::string first. The empty reference returned stands for void.
    ScriptAddMethod(room, "SendChatText", { ScriptTypeOf(c.string) }, ScriptTypeOf(c.voidClass), 0, [](void* target, void** args) {
        static_cast<RoomController4*>(target)->SendChatText(roomcontroller1::TextOf(static_cast<const ScriptString*>(args[0])));
        return ScriptRef<ScriptObject>();
    });
    RegisterRoom4SceneClass();
}
} // namespace Game
