// Table B's start-up (set-up, seat fitting, entry) and the requests it sends itself.
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/AvatarAddresses.h"
#include "Game/Rooms/Room5/FifthRoomCommands.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "ScriptApi/Core/Transform.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Selectable.h"
#include "UI/EventSystem/StandaloneInputModule.h"

namespace Game
{
namespace tablecontrollerbstartup
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

// Brings the table up in two stages, SetUp for the scene and EnterTable for the players and room,
// and builds the requests the table sends. Seats are trimmed to the room before registered players
// are placed on them, and listeners are added before the first request goes out. A request gathers
// its fields in a LegacyTable, adds the table reference and goes through tablebsteps::Send. The
// senders do not wait for an answer; call and fold update the seat at once and show the loading
// display.
constexpr int32_t kSmallTextLanguage = 5;
constexpr int32_t kSmallSitTextSize = 24;
constexpr int32_t kSmallTitleSize = 40;
constexpr int32_t kFoldSound = 8;

// Skips a null or destroyed object, so SetUp can hide whichever header objects exist.
void ShowIfThere(api::GameObject* object, bool shown)
{
    if (IsAlive(object))
        object->SetActive(shown);
}

using tablebsteps::Send;
using tablebsteps::TableRef;

// The action request (call or fold) with its amount, code and the player's key.
void SendAction(const LegacyValue& amount, const char* code)
{
    // The command name travels twice, as a field here and as the message's command in Send. The
    // table reference is appended after the action's own fields.
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(TCL::KeyCommand)), LegacyValue(TCL::KeyAction));
    params.emplace_back(LegacyKey(std::string(TCL::KeyBetAmount)), amount);
    params.emplace_back(LegacyKey(std::string(TCL::KeyActionCode)), LegacyValue(code));
    params.emplace_back(LegacyKey(std::string(TCL::KeyPlayerId)), LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey));
    for (auto& entry : TableRef())
        params.push_back(entry);
    Send(SessionManager::GetInstance()->ExtensionName, TCL::KeyAction, params);
}

ui::Toggle* ToggleAt(TableControllerB& table, int32_t i)
{
    // The index must be 0, 1 or 2, as it is not checked. The array holds addresses of the table's
    // own references, so the toggle in use at the time of the call is returned.
    const ScriptRef<ui::Toggle>* toggles[] = { &table.topUpToggle1, &table.topUpToggle2, &table.topUpToggle3 };
    return Need(*toggles[i]);
}

// The amount a top-up toggle offers: the text of its child ChildLabel.
double ToggleAmount(ui::Toggle* toggle)
{
    // The amount is parsed back from the label, the same text that OnSeatEvent writes from the
    // server's levels; a toggle without that child raises an error.
    ScriptRef<api::Transform> label = toggle->get_transform()->Find(ScriptStringNew(TCL::ChildLabel).Get());
    if (!IsAlive(label.Get()))
        RaiseNullReferenceError();
    return GameUtility::ParseNumber(TextOf(label->get_gameObject()->GetComponent<ui::Text>().Get()));
}

// May return null, which FitSeatsToRoom raises on and EnterTable tolerates. NetworkEvents keeps
// ownership, so the pointer should not be stored.
RoomSettings* CurrentRoom() { return NetworkEvents::GetInstance()->Settings.get(); }

// The room's name: its record's, or, where the record has none (a quick join into a room the
// lobby's list did not hold under that key), the name of the room the server joined.
std::string RoomNameOf(const RoomSettings* room)
{
    if (room != nullptr && !room->Name.empty())
        return room->Name;
    const LegacyRoomPtr& joined = NetworkEvents::GetInstance()->Room();
    // With neither a named record nor a joined room, the name is empty.
    return joined ? joined->GetName() : std::string();
}
} // namespace tablecontrollerbstartup

namespace tablebsteps
{
// The token is read from the session on each call, so a request carries the current one.
LegacyTable TableRef()
{
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(tablecontrollerbstartup::TCL::KeyTableRef)), LegacyValue(SessionManager::GetInstance()->GetServerToken()));
    return params;
}

void Send(const std::string& extension, const char* command, const LegacyTable& params)
{
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    // The room id is taken at the moment of sending, so the message goes to whichever room is
    // active then.
    client.SendExtensionMessage(extension, command, params, tablecontrollerbstartup::TCL::ExtMessageFormat, client.GetActiveRoomId());
}
} // namespace tablebsteps

// The order matters: EnterTable places players on seats that SetUp has already trimmed, and its
// snapshot request needs the listeners that SetUp adds.
void TableControllerB::Start()
{
    SetUp();
    EnterTable();
}

void TableControllerB::SetUp()
{
    namespace S = tablecontrollerbstartup;
    SessionManager* session = SessionManager::GetInstance();
    const int32_t kind = session->GetGameKind();
    // Only these two kinds show the object; for other kinds it keeps the state the scene gave it.
    if (kind == 14 || kind == 17)
        S::Show(variantObject.Get(), true);
    UIManager* manager = UIManager::GetInstance();
    manager->HideSecondaryObject(false);
    manager->screenCounter = 0;
    S::ShowIfThere(manager->headerObject1.Get(), false);
    S::ShowIfThere(manager->headerObject2.Get(), false);
    S::ShowIfThere(manager->headerObject3.Get(), false);
    AddServerListeners();
    S::ShowIfThere(manager->headerObject4.Get(), false);

    CredentialStore* store = CredentialStore::GetInstance();
    effectsOn = store->ReadBool(PreferenceSlot::EffectsOn);
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    SoundController* sound = SoundController::GetInstance();
    // Stored preferences only ever mute here: a preference that is on leaves the sound controller
    // as it is.
    if (!effectsOn)
        sound->SetEffectsMuted(true);
    if (!musicOn)
        sound->SetMusicMuted(true);
    // The two icons get opposite states, so exactly one is shown. They follow the effects
    // preference, not the music one.
    S::Show(soundOnIcon.Get(), effectsOn);
    S::Show(soundOffIcon.Get(), !effectsOn);
    promptOption = store->ReadBool(PreferenceSlot::Option4);
    FitSeatsToRoom();

    if (!GlobalSettings::inputFlag)
        tablebsteps::KeepKeysOffNavigation(this);
}

// Turns off keyboard navigation on the controls beneath the owner, so that key presses do not move
// the selection between them. It takes any component as owner, and a scene without the event
// system object raises an error.
void tablebsteps::KeepKeysOffNavigation(OrvexEngine::Component* owner)
{
    namespace S = tablecontrollerbstartup;
    ScriptRef<S::api::GameObject> holder = S::api::GameObject::Find(ScriptStringNew(S::TCL::ChildEventSystem).Get());
    if (!IsAlive(holder.Get()))
        RaiseNullReferenceError();
    ScriptRef<S::api::EventSystems::StandaloneInputModule> module = holder->GetComponent<S::api::EventSystems::StandaloneInputModule>();
    S::Need(module)->set_forceModuleActive(false);
    ScriptRef<ScriptArray> selectables = owner->GetComponentsInChildren<S::ui::Selectable>(false);
    // A null result counts as no controls, so the loop below is simply skipped.
    const size_t count = selectables ? ScriptArrayLength(selectables.Get()) : 0;
    S::ui::Navigation none{};
    none.m_Mode = S::ui::Navigation::Mode::None;
    for (size_t i = 0; i < count; ++i)
        if (auto* selectable = selectables->At<S::ui::Selectable*>(i); selectable != nullptr)
            selectable->set_navigation(none);
}

void TableControllerB::FitSeatsToRoom()
{
    namespace S = tablecontrollerbstartup;
    if (NetworkEvents::GetInstance()->fitSeats)
    {
        RoomSettings* room = S::CurrentRoom();
        if (room == nullptr)
            RaiseNullReferenceError();
        // Goes from the last seat down, so that erasing one does not shift those still to be
        // visited. With 9 seats and a Count of 6, indices 8, 7 and 6 go and 0 to 5 stay. The
        // signed index lets an empty list start at -1 and end at once.
        for (int64_t i = int64_t(seats.size()) - 1; i >= int64_t(room->Count) && i >= 0; --i)
        {
            // The object is destroyed before the entry is erased, because the entry is the
            // reference used to reach it.
            if (IsAlive(seats[size_t(i)].Get()))
                S::api::Object::Destroy(seats[size_t(i)]->get_gameObject().Get());
            seats.erase(seats.begin() + i);
        }
    }
    // Only this one language gets the smaller text sizes; for others the sizes set in the scene
    // stand.
    if (Localization::GetLanguage() != S::kSmallTextLanguage)
        return;
    for (const ScriptRef<SeatView>& seat : seats)
    {
        ScriptRef<S::ui::Text> label = FirstChildText(S::Need(seat)->sitButton.Get());
        S::Need(label)->set_fontSize(S::kSmallSitTextSize);
    }
    S::Need(titleText)->set_fontSize(S::kSmallTitleSize);
}

// Fills the table from what the registry already knows, then asks the server for the rest. Seats
// come first, then pot views and room texts, then the requests.
void TableControllerB::EnterTable()
{
    namespace S = tablecontrollerbstartup;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    LocalPlayerInfo* local = registry->GetLocalPlayer();
    for (auto& [name, player] : registry->GetPlayers())
    {
        if (!player)
            continue;
        if (player.get() == local || player->GetFlag())
        {
            // The local player and flagged records enter without a seat; -1 is the value that
            // OnPlayerLeft and SendFold test for.
            player->Number = -1;
            continue;
        }
        SeatView* seat = S::Need(SeatAt(seats, player->Number));
        S::SetText(seat->nameLabel.Get(), GameUtility::TruncateText(player->Name, S::TCL::kSeatNameLength));
        S::SetText(seat->amountLabel.Get(), GameUtility::FormatNumber(player->Amount2));
        S::Show(seat->occupiedMarker.Get(), true);
        S::Show(seat->sitButton.Get(), false);
        // The full name is kept beside the shortened label, since OnSeatEvent compares it to find
        // a player who has changed seats.
        seat->storedName = player->Name;
        // Only a web address is fetched: a server-given file or other address never is.
        if (IsFetchableAvatarAddress(player->Text1))
        {
            // The seat may be destroyed while the picture is loading, so the callback tests the
            // reference first.
            ScriptRef<SeatView> target(seat);
            StartCoroutine(UIManager::DownloadTexture(player->Text1, [target](S::api::Texture2D* texture) {
                if (IsAlive(target.Get()))
                    UIManager::ApplyAvatarTexture(target->avatar.Get(), texture);
            }));
        }
    }

    // potViews is filled before the snapshot is requested, since the answer may bring pots that
    // need a view.
    CollectPotViews(S::Need(potViewsParent), S::TCL::ChildPotAmount, S::TCL::ChildPotChips, potViews);

    RoomSettings* room = S::CurrentRoom();
    const std::string roomName = S::RoomNameOf(room);
    if (room != nullptr)
    {
        S::SetText(tableNameText.Get(), roomName);
        // The text starts with a separator and the title, then adds one separated entry for each
        // of the four hands, in the order of the list.
        std::string info = std::string(S::TCL::TextLineSep) + Localization::Get(S::TCL::LocBestHandsTitle);
        for (const char* key : { S::TCL::LocHand9, S::TCL::LocHand8, S::TCL::LocHand7, S::TCL::LocHand6 })
            info += std::string(S::TCL::TextLineSep) + Localization::Get(key);
        S::SetText(tableInfoText.Get(), info);
    }
    S::SetText(balanceText.Get(), GameUtility::FormatNumber(GlobalSettings::lastWinAmount));
    // The snapshot is requested only with three or more registered records, the local player's
    // included if it is registered.
    if (registry->GetPlayers().size() > 2)
        S::Send(SessionManager::GetInstance()->ExtensionName, S::TCL::CmdTableSnapshot, S::TableRef());
    // Without a room record the stakes stay unset and no join notice is sent, though the snapshot
    // request above may already have gone out.
    if (room == nullptr)
        return;
    // The scene captions the figures with an element of its own beside them.
    S::SetText(stakesText.Get(), roomName + S::TCL::TextLineSep + GameUtility::FormatNumber(room->FirstLow) + S::TCL::TextStakeSep + GameUtility::FormatNumber(room->FirstHigh));
    SendJoinNotice();
}

// Goes to an extension of its own, ExtJoinNotice, and not to the session's ExtensionName that the
// other requests use.
void TableControllerB::SendJoinNotice()
{
    namespace S = tablecontrollerbstartup;
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(S::TCL::KeyCommand)), LegacyValue(S::TCL::CmdJoinNotice));
    for (auto& entry : S::TableRef())
        params.push_back(entry);
    S::Send(S::TCL::ExtJoinNotice, S::TCL::CmdJoinNotice, params);
}

// Sends the callAmount held at this moment, so it has to be current before the call. The local
// player must hold a seat, because the timer is looked up through local->Number.
void TableControllerB::SendCall()
{
    namespace S = tablecontrollerbstartup;
    S::SendAction(LegacyValue(callAmount), S::TCL::ActionCall);
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The timer is hidden as soon as the request is sent, without waiting for the server's answer.
    S::Show(S::Need(SeatAt(seats, local->Number))->timerNode.Get(), false);
    UIManager::GetInstance()->ShowLoading(false, true);
}

void TableControllerB::SendFold()
{
    namespace S = tablecontrollerbstartup;
    S::SendAction(LegacyValue(int32_t(0)), S::TCL::ActionFold);
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    // The fold request has already been sent; this test only guards the seat's display, as a
    // player with number -1 has no view to mark.
    if (local->Number != -1)
    {
        SeatView* seat = S::Need(SeatAt(seats, local->Number));
        S::SetText(seat->nameLabel.Get(), std::string(S::TCL::LabelStyleFold) + UpperCaseRoot(Localization::Get(S::TCL::LocFold)) + S::TCL::LabelStyleEnd);
        S::Show(seat->timerNode.Get(), false);
        S::Show(seat->foldMarker.Get(), true);
        // OnPlayerLeft reads this flag, so a seat already shown as folded is not marked again when
        // the player leaves.
        local->Option1 = true;
        SoundController::GetInstance()->PlaySound(S::kFoldSound, false, 0.0f);
    }
    UIManager::GetInstance()->ShowLoading(false, true);
}

// Sends the state of the three top-up toggles. With all of them off it still sends, with 0 for
// both the switch and the amount, which tells the server that no level is chosen.
void TableControllerB::SendAutoTopUp()
{
    namespace S = tablecontrollerbstartup;
    S::ui::Toggle* toggles[3] = { S::ToggleAt(*this, 0), S::ToggleAt(*this, 1), S::ToggleAt(*this, 2) };
    autoTopUpOn = (toggles[0]->get_isOn() || toggles[1]->get_isOn() || toggles[2]->get_isOn()) ? 1 : 0;
    S::ui::Toggle* selected = nullptr;
    // The first toggle that is on wins: with the second and third both on, the second one's amount
    // is used.
    for (S::ui::Toggle* toggle : toggles)
        if (selected == nullptr && toggle->get_isOn())
            selected = toggle;
    double amount = 0.0;
    if (selected != nullptr)
    {
        amount = S::ToggleAmount(selected);
        const double stack = GameUtility::ParseNumber(S::TextOf(S::Need(SeatAt(seats, mySeat))->amountLabel.Get()));
        // An amount above the stack shown on the local seat is not sent: choosing 500 with a stack
        // of 300 turns the toggles off and returns. An amount equal to the stack goes through.
        if (amount > stack)
        {
            for (S::ui::Toggle* toggle : toggles)
                toggle->set_isOn(false);
            return;
        }
    }
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(S::TCL::KeyCommand)), LegacyValue(S::TCL::CmdAutoTopUp));
    params.emplace_back(LegacyKey(std::string(S::TCL::KeyActionCode)), LegacyValue(S::TCL::ActionAutoTopUp));
    params.emplace_back(LegacyKey(std::string(S::TCL::KeyTopUpOn)), LegacyValue(autoTopUpOn));
    params.emplace_back(LegacyKey(std::string(S::TCL::KeyTopUpAmount)), LegacyValue(amount));
    for (auto& entry : S::TableRef())
        params.push_back(entry);
    S::Send(SessionManager::GetInstance()->ExtensionName, S::TCL::CmdAutoTopUp, params);
}
} // namespace Game
