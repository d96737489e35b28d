// Table B's own turn and the player's controls: the turn prompt, the away answer, seat taps, the
// quick buttons and the raise panel, the chat line and panel, the sound switch, the hand history,
// the buy-in and top-up controls, the way back to the lobby, the raise check, and the timed steps
// they start (the muck flight, the next-frame answers, the hand snapshot).
#include "Game/Tables/OlderClient/TableControllerB.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/OlderTablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Rooms/Room5/RoomController5.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/GameKits/Pool/SpawnPool.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Controls/Selectable.h"

#include <cmath>

namespace Game
{
namespace tablecontrollerbturn
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace TCL = GameLiterals::TableControllers;
using tablebsteps::Need;
using tablebsteps::SetText;
using tablebsteps::Show;
using tablebsteps::TextOf;

// Sound numbers for SoundController, followed by the panel numbers that UIManager opens and
// closes.
constexpr int32_t kClickSound = 1;
constexpr int32_t kTurnSound = 9;
constexpr int32_t kSnapshotsPanel = 12;
constexpr int32_t kTopUpPanel = 13;
constexpr int32_t kBuyInPanel = GameLiterals::TableControllers::kSeatBuyInPanel;
constexpr size_t kHistoryLength = 5;
constexpr float kChatPanelSeconds = 0.3f;
constexpr float kMuckFlightSeconds = 0.4f;
constexpr float kMuckCardGap = 0.1f;
constexpr float kDelayedResetSeconds = 5.0f;
// Colour channels are fractions from 0 to 1, written as byte values over 255: 115 / 255 is about
// 0.45.
constexpr api::Color kLabelColour{ 115.0f / 255.0f, 101.0f / 255.0f, 173.0f / 255.0f, 1.0f };
constexpr api::Color kChosenLabelColour{ 181.0f / 255.0f, 231.0f / 255.0f, 247.0f / 255.0f, 1.0f };

void PlaySound(int32_t sound) { SoundController::GetInstance()->PlaySound(sound, false, 0.0f); }

// Callers use the result without a check, so missing room settings raise the null-reference error
// here and never return null.
RoomSettings* Room()
{
    RoomSettings* room = NetworkEvents::GetInstance()->Settings.get();
    if (room == nullptr)
        RaiseNullReferenceError();
    return room;
}

std::string Upper(const char* key) { return UpperCaseRoot(Localization::Get(key)); }

// The remote control's focus on the control of the object.
void Focus(api::GameObject* object)
{
    if (!IsAlive(object))
        RaiseNullReferenceError();
    ScriptRef<ui::Selectable> control = object->GetComponent<ui::Selectable>();
    Need(control)->Select();
}

// Appends without looking for an existing key, so the parameters keep the order of the calls and a
// repeated key would appear twice.
void Put(LegacyTable& params, const char* key, LegacyValue value) { params.emplace_back(LegacyKey(std::string(key)), std::move(value)); }

// The stack is parsed from the text on the seat's amount label, not taken from the player's
// record, so it is as current as that label and depends on its text staying a readable number.
double StackOf(SeatView* seat) { return GameUtility::ParseNumber(TextOf(Need(seat)->amountLabel.Get())); }

// Declared here because the button handlers use it, and defined further down beside them under its
// qualified name.
bool QuickButtonTakesLock(TableControllerB& table);
} // namespace tablecontrollerbturn

// The whole amount with its thousands grouped: cut to whole thousands ("2K" for 2,500) the prompt
// told the player a call cost less than it did.
std::string TableControllerB::CallPromptAmount(double amount) { return GameUtility::FormatNumber(std::trunc(amount)); }

// Starts the local player's turn. A set away toggle answers at once and skips everything else;
// otherwise the countdown starts, the action buttons replace the pre-action panel and the prompt
// is written.
void TableControllerB::OnTurn(int32_t seatIndex, float seconds)
{
    namespace T = tablecontrollerbturn;
    if (T::Need(awayToggle)->get_isOn())
    {
        SendAwayAction();
        // Switched off after one answer, so the next turn is left to the player unless the toggle
        // is set again.
        awayToggle->set_isOn(false);
        return;
    }
    T::Need(SeatAt(seats, seatIndex))->StartCountdown(seconds);
    T::Show(actionPanel.Get(), true);
    // OpenRaisePanel hides these buttons, so each turn has to bring them back.
    ShowTurnButtons();
    T::Show(preActionPanel.Get(), false);
    // Releases the lock that QuickButtonTakesLock takes. A count left over from the previous turn
    // would make the fold and call buttons ignore their presses.
    UIManager::GetInstance()->screenCounter = 0;

    if (firstBetPending)
        T::Need(raisePanel)->SetMode(ScriptStringNew(T::TCL::PanelModeTurn).Get());
    T::SetText(turnPromptText.Get(), TurnPrompt());
    if (promptOption)
        T::api::Handheld::Vibrate();
    T::PlaySound(T::kTurnSound);
}

// Chooses between all in, call with its amount, and check. With Amount2 at 2000, a callAmount of
// 2500 reads as all in, a callAmount of 500 as a call for 500, and a callAmount of 0 as a check
// when no bet level is set.
std::string TableControllerB::TurnPrompt()
{
    namespace T = tablecontrollerbturn;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const double stack = T::StackOf(SeatAt(seats, mySeat));
    // The player is all in when the set bet level equals the stack on the seat label exactly, or
    // when the call takes all of Amount2 or more.
    const bool allIn = (betLevelSet && betLevel == stack) || callAmount >= local->Amount2;
    auto evaluate = [&]() -> std::string {
        if (allIn)
            return T::Upper(T::TCL::LocAllIn);
        if (callAmount > 0.0)
            return T::Upper(T::TCL::LocCall) + T::TCL::TextSeparator + CallPromptAmount(callAmount);
        return T::Upper(T::TCL::LocCheck);
    };
    if (firstBetPending)
    {
        // While the first bet is pending, a player who has committed less than FirstHigh, or for
        // whom a bet level is set, gets the full evaluation.
        if (local->committed < T::Room()->FirstHigh || betLevelSet)
            return evaluate();
        return callAmount <= 0.0 ? T::Upper(T::TCL::LocCheck) : evaluate();
    }
    // With nothing to call and no level set, the answer is check without asking evaluate. An empty
    // stack would otherwise read as all in there, because a callAmount of 0 is not below an
    // Amount2 of 0.
    return callAmount > 0.0 || betLevelSet ? evaluate() : T::Upper(T::TCL::LocCheck);
}

void TableControllerB::SendAwayAction()
{
    namespace T = tablecontrollerbturn;
    UIManager::GetInstance()->ShowLoading(false, true);
    // Starts from the shared table reference and appends the player's key, so the server can tell
    // both the table and the player.
    LegacyTable params = tablebsteps::TableRef();
    T::Put(params, T::TCL::KeyPlayerId, LegacyValue(PlayerRegistry::GetInstance()->GetLocalPlayer()->SessionKey));
    tablebsteps::Send(SessionManager::GetInstance()->ExtensionName, T::TCL::CmdAwayAction, params);
}

// Two marks on the seat decide the tap. Sit button on and occupied marker off asks for the seat;
// the reverse opens the player's details; both on or both off does nothing beyond the click sound.
void TableControllerB::OnSeatTapped(int32_t seatIndex)
{
    namespace T = tablecontrollerbturn;
    T::PlaySound(T::kClickSound);
    SeatView* seat = T::Need(SeatAt(seats, seatIndex));
    const bool free = T::Need(seat->sitButton)->get_activeSelf();
    const bool taken = T::Need(seat->occupiedMarker)->get_activeSelf();
    if (free && !taken)
    {
        // Stored before the server has answered; sitPending records that the request is still
        // open. Code that reads mySeat in between sees the seat asked for, not one already
        // granted.
        mySeat = seatIndex;
        LegacyTable params;
        // The command has to come first in the list, so the table reference is appended entry by
        // entry behind it instead of serving as the starting list.
        T::Put(params, T::TCL::KeyCommand, LegacyValue(T::TCL::CmdSitDown2));
        for (auto& entry : tablebsteps::TableRef())
            params.push_back(entry);
        tablebsteps::Send(SessionManager::GetInstance()->ExtensionName, T::TCL::CmdSitDown2, params);
        sitPending = true;
        return;
    }
    if (!taken || free)
        return;
    // An occupied seat whose number has no registered player opens no popup, but the focus step
    // below still runs.
    if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByNumber(seatIndex))
    {
        TableViewB* popup = T::Need(seat->infoView);
        ScriptRef<T::api::Texture> texture = T::Need(seat->avatar)->get_texture();
        // The popup is filled before it is made active, so it does not appear with the details of
        // the seat tapped before.
        popup->SetSeatInfo(player->Name, GameUtility::FormatNumber(player->Amount), texture.Get());
        popup->get_gameObject()->SetActive(true);
    }
    if (GlobalSettings::inputFlag)
        T::Focus(T::api::GameObject::Find(ScriptStringNew(T::TCL::ChildFocusTargetA).Get()).Get());
}

void TableControllerB::OpenRaisePanel()
{
    namespace T = tablecontrollerbturn;
    T::PlaySound(T::kClickSound);
    BetPanel* panel = T::Need(raisePanel);
    // The limits are set before the panel is shown. They come from the current turn's fields, so
    // the panel has to be opened after those are up to date.
    panel->Configure(PlayerRegistry::GetInstance()->GetLocalPlayer()->Amount2, T::Room()->FirstHigh, potTotal, minRaise, maxRaise);
    panel->get_gameObject()->SetActive(true);
    // The panel lies in the buttons' place: under it they showed through its window, a ghost
    // "Fold" under its presets, and stood beside its own "Raise".
    for (const ScriptRef<T::api::GameObject>& button : turnButtons)
        T::Show(button.Get(), false);
}

void TableControllerB::ShowTurnButtons()
{
    for (const ScriptRef<OrvexEngine::GameObject>& button : turnButtons)
        tablecontrollerbturn::Show(button.Get(), true);
}

// The quick buttons' press: the click, then nothing while the raise panel is open or an answer
// is pending (the shared lock test, which holds a pending count at one); else the lock is taken.
bool tablecontrollerbturn::QuickButtonTakesLock(TableControllerB& table)
{
    PlaySound(kClickSound);
    // The panel is tested first, so while it is open the counter test does not run at all. That
    // matters because the counter test can change the count.
    if (Need(table.raisePanel)->get_gameObject()->get_activeSelf() || GameUtility::IsUiCounterSet())
        return false;
    // From here on a second press finds the count set and is refused, until OnTurn puts it back to
    // zero.
    ++UIManager::GetInstance()->screenCounter;
    return true;
}

// The answer is sent by a coroutine one frame later; the lock is already held during that frame,
// so a fold and a call pressed together cannot both go out.
void TableControllerB::OnFoldButton()
{
    if (tablecontrollerbturn::QuickButtonTakesLock(*this))
        StartCoroutine(FoldNextFrameSequence());
}

void TableControllerB::OnCallButton()
{
    if (tablecontrollerbturn::QuickButtonTakesLock(*this))
        StartCoroutine(CallNextFrameSequence());
}

ScriptCoroutine TableControllerB::FoldNextFrameSequence()
{
    // Taken before the wait, because the table may be destroyed while the coroutine is suspended.
    // After resuming, the code goes through this reference and checks it first.
    ScriptRef<TableControllerB> self(this);
    co_yield nullptr;
    if (IsAlive(self.Get()))
        self->SendFold();
}

ScriptCoroutine TableControllerB::CallNextFrameSequence()
{
    ScriptRef<TableControllerB> self(this);
    co_yield nullptr;
    // A table destroyed during the frame sends nothing.
    if (IsAlive(self.Get()))
        self->SendCall();
}

void TableControllerB::ToggleChatPanel()
{
    namespace T = tablecontrollerbturn;
    T::api::Debug::Log(ScriptStringNew(T::TCL::LogChatPanelToggle).Get());
    T::PlaySound(T::kClickSound);
    const bool wasOpen = chatPanelOpen;
    // The flag flips at once, not when the animation ends, so a second tap during the 0.3 seconds
    // turns the panel back the other way.
    chatPanelOpen = !chatPanelOpen;
    // The panel is opened and closed by scale alone, 1 for open and 0 for closed; its object stays
    // active.
    GameKits::TweenScale(T::Need(chatPanel)->get_transform().Get(), wasOpen ? 0.0f : 1.0f, T::kChatPanelSeconds);
}

void TableControllerB::SendChatFromInput()
{
    namespace T = tablecontrollerbturn;
    T::ui::InputField* input = T::Need(chatInput);
    ScriptRef<ScriptString> value = input->get_text();
    const std::string text = value ? ScriptStringToUtf8(value.Get()) : std::string();
    // Empty text and platform 2 leave before anything is sent, and the field then keeps what was
    // typed.
    if (text.empty() || RunningPlatform() == 2)
        return;
    SendChatText(text);
    input->set_text(ScriptStringNew("").Get());
}

void TableControllerB::SendChatText(const std::string& text)
{
    // Repeated here because SubmitChatLine passes its text straight in without a check of its own.
    if (text.empty() || RunningPlatform() == 2)
        return;
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    client.SendRoomMessage(text, client.GetActiveRoomId());
}

void TableControllerB::SubmitChatLine()
{
    // An edit can also end without a submit, for example when the field loses focus, and such a
    // line must not be sent.
    if (!tablebsteps::EditEndedBySubmit())
        return;
    ScriptRef<ScriptString> value = tablecontrollerbturn::Need(chatInput)->get_text();
    SendChatText(value ? ScriptStringToUtf8(value.Get()) : std::string());
}

// True only in the frame in which one of the two enter keys goes down, so it has to be asked while
// the end of the edit is being handled.
bool tablebsteps::EditEndedBySubmit()
{
    constexpr int32_t kKeyReturn = 13, kKeyKeypadEnter = 271;
    return OrvexEngine::Input::GetKeyDown(kKeyReturn) || OrvexEngine::Input::GetKeyDown(kKeyKeypadEnter);
}

// One flag drives effects and music together, and both stored preferences get the same value, so
// the two cannot drift apart through this switch.
void TableControllerB::ToggleSound()
{
    namespace T = tablecontrollerbturn;
    effectsOn = !effectsOn;
    T::Show(soundOnIcon.Get(), effectsOn);
    T::Show(soundOffIcon.Get(), !effectsOn);
    SoundController* sound = SoundController::GetInstance();
    sound->SetEffectsMuted(!effectsOn);
    sound->SetMusicMuted(!effectsOn);
    // The preferences hold the words "True" and "False" with a capital, so code that reads them
    // must compare with this spelling.
    const std::string value = effectsOn ? "True" : "False";
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::MusicOn, value);
    CredentialStore::GetInstance()->SaveValue(PreferenceSlot::EffectsOn, value);
}

void TableControllerB::OpenSnapshots()
{
    namespace T = tablecontrollerbturn;
    // Hands over the address of handHistory, the list that HandSnapshotSequence fills with the
    // newest picture first.
    UIManager::GetInstance()->OpenPanel(T::kSnapshotsPanel, CaptureListArgument::New(&handHistory).Get());
}

void TableControllerB::UpdateTopUpLabels()
{
    namespace T = tablecontrollerbturn;
    // All three toggles are resolved before any label is recoloured, so a missing one does not
    // leave the labels half updated.
    T::ui::Toggle* toggles[3] = { T::Need(topUpToggle1), T::Need(topUpToggle2), T::Need(topUpToggle3) };
    auto label = [](T::ui::Toggle* toggle) {
        ScriptRef<T::api::Transform> child = toggle->get_transform()->Find(ScriptStringNew(T::TCL::ChildLabel).Get());
        if (!IsAlive(child.Get()))
            RaiseNullReferenceError();
        return T::Need(child->get_gameObject()->GetComponent<T::ui::Text>().Get());
    };
    // Every label goes back to the plain colour first; otherwise the label chosen before would
    // stay highlighted beside the new one.
    for (T::ui::Toggle* toggle : toggles)
        label(toggle)->set_color(T::kLabelColour);
    for (T::ui::Toggle* toggle : toggles)
        if (toggle->get_isOn())
        {
            label(toggle)->set_color(T::kChosenLabelColour);
            // Stops at the first toggle that is on, so at most one label is highlighted.
            break;
        }
}

void TableControllerB::OpenBuyIn()
{
    namespace T = tablecontrollerbturn;
    LocalPlayerInfo* local = PlayerRegistry::GetInstance()->GetLocalPlayer();
    const RoomSettings* room = T::Room();
    // The limits are multiples of the room's FirstHigh: at 100 the two computed arguments are 2000
    // and 1000.
    ScriptRef<BuyInLimitsArgs> args =
        BuyInLimitsArgs::New(local->Amount, local->Amount2, 20.0 * room->FirstHigh, room->SecondLow, 10.0 * room->FirstHigh, mySeat);
    UIManager::GetInstance()->OpenPanel(T::kTopUpPanel, args.Get());
}

bool TableControllerB::ClearTopUpToggles()
{
    namespace T = tablecontrollerbturn;
    // Walks over the addresses of the three fields, from the last toggle to the first, and leaves
    // none of them on.
    for (const ScriptRef<T::ui::Toggle>* toggle : { &topUpToggle3, &topUpToggle2, &topUpToggle1 })
        T::Need(*toggle)->set_isOn(false);
    T::Show(T::Need(chargeText)->get_gameObject().Get(), false);
    return true;
}

bool TableControllerB::CloseBuyInPanel()
{
    namespace T = tablecontrollerbturn;
    UIManager::GetInstance()->ClosePanel(T::kBuyInPanel, nullptr);
    // With inputFlag set the focus has to land on a live control once the panel is closed, so it
    // moves to the named child of the menu.
    if (GlobalSettings::inputFlag)
    {
        ScriptRef<T::api::Transform> target = T::Need(menuRoot)->get_transform()->Find(ScriptStringNew(T::TCL::ChildFocusTargetB).Get());
        if (!IsAlive(target.Get()))
            RaiseNullReferenceError();
        T::Focus(target->get_gameObject().Get());
    }
    return true;
}

// Runs when a download ends. No result, or a texture that is no longer alive, leaves the seat's
// present picture alone.
void TableControllerB::OnAvatarLoaded(const AvatarDownload* result)
{
    if (result == nullptr || !IsAlive(result->texture.Get()))
        return;
    UIManager::ApplyAvatarTexture(tablecontrollerbturn::Need(SeatAt(seats, result->seat))->avatar.Get(), result->texture.Get());
}

void TableControllerB::LeaveToLobby() { LoadSceneAsync(tablecontrollerbturn::TCL::SceneTransit); }

// Decides by elimination whether a raise makes sense: an opponent must be able to go beyond the
// call, the betting must not be closed by an all in, a raise limit must be above zero, and an
// opponent with money left must be in the round.
bool TableControllerB::CanRaise()
{
    namespace T = tablecontrollerbturn;
    T::api::Debug::LogWarning(ScriptStringNew((PlainNumberText(minRaise) + T::TCL::TextLogSep1 + PlainNumberText(maxRaise) + T::TCL::TextLogSep2 +
                                               PlainNumberText(callAmount)).c_str())
                                  .Get());
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // Runs a test over the opponents and stops at the first match. Empty entries, flagged players,
    // the local player and those with Option1 set are passed over.
    auto others = [&](auto&& test) {
        for (auto& [name, player] : registry->GetPlayers())
        {
            if (!player || player->GetFlag() || player.get() == registry->GetLocalPlayer() || player->Option1)
                continue;
            if (test(*player))
                return true;
        }
        return false;
    };
    // With a callAmount of 500, an opponent whose label shows exactly 500 does not count, since
    // nothing would be left to answer a raise with.
    const bool someoneCovers = others([&](PlayerInfo& player) {
        SeatView* seat = T::Need(SeatAt(seats, player.Number));
        return T::StackOf(seat) > callAmount && !seat->joinedMidRound;
    });
    if (!someoneCovers)
        return false;
    const bool allInSeen = others([&](PlayerInfo& player) { return T::Need(SeatAt(seats, player.Number))->allInMark; });
    // Once somebody is all in, a call that reaches both limits leaves no room above it: a
    // callAmount of 500 with limits of 400 and 500 ends the betting.
    if (allInSeen && callAmount >= minRaise && callAmount >= maxRaise)
    {
        T::api::Debug::Log(ScriptStringNew(T::TCL::LogRoundComplete).Get());
        return false;
    }
    if (minRaise <= 0.0 && maxRaise <= 0.0)
        return false;
    // This pass does not go through the filter above, so players with Option1 set count here, and
    // the money is read from Amount2 instead of the seat label.
    for (auto& [name, player] : registry->GetPlayers())
    {
        if (!player || player->GetFlag() || player.get() == registry->GetLocalPlayer())
            continue;
        if (player->Amount2 > 0.0 && !T::Need(SeatAt(seats, player->Number))->joinedMidRound)
            return true;
    }
    return false;
}

// The method is found by its name, so the literal has to match the name under which the reset is
// registered.
void TableControllerB::ScheduleDelayedReset() { Invoke(ScriptStringNew(tablecontrollerbturn::TCL::MethodDelayedReset).Get(), tablecontrollerbturn::kDelayedResetSeconds); }

void TableControllerB::HistoryAfterHand(float delay) { StartCoroutine(HandSnapshotSequence(delay)); }

ScriptCoroutine TableControllerB::HandSnapshotSequence(float delay)
{
    namespace T = tablecontrollerbturn;
    ScriptRef<TableControllerB> self(this);
    // Panels are closed before the wait, so that they do not cover the table in the picture.
    UIManager::GetInstance()->CloseAllPanels();
    co_yield NewWaitForSeconds(delay);
    if (!IsAlive(self.Get()))
        co_return;
    // The callback holds its own reference and tests both the picture and the table again, since
    // either may be gone by the time the capture is delivered.
    UIManager::GetInstance()->CaptureScreen([self](T::api::Texture2D* texture) {
        if (!IsAlive(texture) || !IsAlive(self.Get()))
            return;
        std::vector<ScriptRef<T::api::Texture2D>>& history = self->handHistory;
        // New pictures go to the front, so the one dropped from the back is the oldest: a sixth
        // picture pushes out the first and five remain.
        history.insert(history.begin(), ScriptRef<T::api::Texture2D>(texture));
        if (history.size() > T::kHistoryLength)
            history.pop_back();
    });
}

void TableControllerB::FlyCardAndDespawn(OrvexEngine::GameObject* card, OrvexEngine::Vector3 target)
{
    namespace T = tablecontrollerbturn;
    ScriptRef<T::api::GameObject> held(T::Need(card));
    // The completion runs 0.4 seconds later, after this method has returned, so the lambda keeps a
    // reference to the card and checks that it still exists.
    GameKits::TweenMove(card->get_transform().Get(), target, T::kMuckFlightSeconds)->OnComplete([held] {
        if (!IsAlive(held.Get()))
            return;
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(T::TCL::PoolTableCards);
        // The card was parented to the seat for its flight; it moves back under the pool before it
        // is despawned, so that it no longer depends on the seat's object.
        held->get_transform()->SetParent(pool->get_transform().Get(), true);
        pool->Despawn(held->get_transform().Get());
    });
}

void TableControllerB::FoldCardsAway(int32_t seatIndex) { StartCoroutine(MuckCardsSequence(seatIndex)); }

ScriptCoroutine TableControllerB::MuckCardsSequence(int32_t seatIndex)
{
    namespace T = tablecontrollerbturn;
    ScriptRef<TableControllerB> self(this);
    // The second card starts 0.1 seconds after the first while each flight lasts 0.4, so both are
    // in the air together for about 0.3 seconds.
    for (int32_t card = 0; card < 2; ++card)
    {
        // Tested on each pass, because the table can disappear during the gap between the cards.
        if (!IsAlive(self.Get()))
            co_return;
        SeatView* seat = T::Need(SeatAt(self->seats, seatIndex));
        const T::api::Vector3 target = T::Need(self->muckPoint)->get_position();
        GameKits::SpawnPool* pool = GameKits::PoolRegistry::Get(T::TCL::PoolTableCards);
        ScriptRef<T::api::Transform> flying = pool->Spawn(T::Need(self->cardBackPrefab)->get_transform().Get());
        // The parent is set first, since the scale and position that follow are local and relate
        // to it.
        flying->SetParent(T::Need(seat->occupiedMarker)->get_transform().Get(), true);
        flying->set_localScale(T::api::Vector3(1.0f, 1.0f, 1.0f));
        flying->set_localPosition(T::Need(seat->cardBacks)->get_transform()->get_localPosition());
        const T::api::Vector3 at = flying->get_localPosition();
        // The difference is taken in whichever order keeps its x from being positive. The angle to
        // the upward axis carries no sign, so one direction of rotation then fits every card: a d
        // of (-1, 0, 0) gives 90 degrees.
        const T::api::Vector3 d = at.x > target.x ? target - at : at - target;
        const float angle = T::api::Vector3::Angle(T::api::Vector3(0.0f, 1.0f, 0.0f), d);
        flying->set_rotation(T::api::Quaternion::Euler(0.0f, 0.0f, angle));
        FlyCardAndDespawn(flying->get_gameObject().Get(), target);
        co_yield NewWaitForSeconds(T::kMuckCardGap);
    }
    co_yield nullptr;
}
} // namespace Game
