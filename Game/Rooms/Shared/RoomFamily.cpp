/*
 * Runs the behaviour shared by the older-client rooms on parts the calling room passes in, so the
 * only state kept here is the listeners' tokens. Replies and chat arrive through the handlers
 * added to the session's client; a reply's command and JSON then go to HandleClosingCommand, which
 * reads the payload and changes the room's parts. Sound settings, registered players, the leaving
 * flag and the return scene come from or go to game-wide singletons and settings. Payload classes
 * must be registered before a payload is read.
 */
#include "Game/Rooms/Shared/RoomFamily.h"

#include "Game/Helpers/GameUtility.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Room1/RoomController1Parts.h"
#include "Game/Rooms/Room3/RoomController3Literals.h"
#include "Game/Rooms/Room3/RoomController3Payloads.h"
#include "Game/Rooms/Shared/RoomSteps.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/Localization.h"
#include "Game/Services/SceneLoading.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/Services/SessionManager.h"
#include "Platform/GameKits/Tween/TableTween.h"
#include "ServerClient/Data/ServerUser.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/Core/Button.h"
#include "UI/Core/Graphic.h"

namespace Game::roomfamily
{
namespace C = roomcontroller1;

void RoomListeners::Start(std::function<void(const std::any&, const std::string&)> onReply,
                          std::function<void(const std::string&, const std::shared_ptr<LegacyUser>&, int32_t)> onChat)
{
    // A second start would add the handlers twice and lose the first tokens. Without a session the
    // flag stays false, so a later start can still add them.
    if (listening || !SessionManager::HasInstance())
        return;
    LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
    replyToken = handlers.ExtensionResponse().Add(std::move(onReply));
    chatToken = handlers.RoomMessage().Add(std::move(onChat));
    listening = true;
}

void RoomListeners::Stop()
{
    // The tokens belong to the session's client; when the session is gone there is nothing to
    // remove them from, but the flag is still cleared so that Start works again.
    if (listening && SessionManager::HasInstance())
    {
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        handlers.ExtensionResponse().Remove(replyToken);
        handlers.RoomMessage().Remove(chatToken);
    }
    listening = false;
}

SeatView& SeatAt(const std::vector<ScriptRef<SeatView>>& seats, int32_t seat)
{
    // With nine seats the valid indices are 0 to 8; 9 raises the index error, and so does -1, the
    // value for no seat.
    if (seat < 0 || size_t(seat) >= seats.size())
        RaiseIndexError();
    return *C::Need(seats[size_t(seat)]);
}

void LoadSoundSettings(bool& effectsOn, bool& musicOn, OrvexEngine::GameObject* onIcon, OrvexEngine::GameObject* offIcon)
{
    CredentialStore* store = CredentialStore::GetInstance();
    effectsOn = store->ReadBool(PreferenceSlot::EffectsOn);
    musicOn = store->ReadBool(PreferenceSlot::MusicOn);
    SoundController& sound = C::Service<SoundController>();
    // The stored values say "on" while the controller takes "muted", hence the negation. The icons
    // follow the effects alone, not the music.
    sound.SetEffectsMuted(!effectsOn);
    sound.SetMusicMuted(!musicOn);
    C::Show(onIcon, effectsOn);
    C::Show(offIcon, !effectsOn);
}

void ShowRoomMessage(const std::string& text, const std::shared_ptr<LegacyUser>& sender, int32_t roomId, const std::function<SeatView&(int32_t)>& seatAt)
{
    if (!sender)
        return;
    // The try covers both look-ups, so a bad seat number does not throw into the client's event
    // that delivered the message. A failure in the first look-up also skips the second.
    try
    {
        C::LogPlain(text + " / " + sender->GetName() + " / " + std::to_string(roomId));
        LocalPlayerInfo* local = C::Local();
        if (sender->GetName() == local->GetName() && local->seated)
            seatAt(local->GetNumber()).ShowAndTweenNode(text);
        // A registered player with number -1 has no seat, and looking that up would raise the
        // index error.
        if (PlayerInfo* player = PlayerRegistry::GetInstance()->FindPlayerByName(sender->GetName()); player != nullptr && player->GetNumber() != -1)
            seatAt(player->GetNumber()).ShowAndTweenNode(text);
    }
    catch (...)
    {
        LogCurrentFailure();
    }
}

void ClearOtherSeatsOf(const std::vector<ScriptRef<SeatView>>& seats, int32_t seat, const std::string& name)
{
    // With the name stored on seats 2 and 5 and a call for seat 5, only seat 2 is cleared. The
    // button is hidden after the reset, so the hide has the last word.
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
        if (i != seat && IsAlive(seats[size_t(i)].Get()) && seats[size_t(i)]->storedName == name)
        {
            seats[size_t(i)]->ResetSeat();
            C::Show(seats[size_t(i)]->sitButton.Get(), false);
        }
}

void ResetSeatsNobodyElseHolds(const std::vector<ScriptRef<SeatView>>& seats)
{
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    for (int32_t i = 0; i < int32_t(seats.size()); ++i)
    {
        if (!IsAlive(seats[size_t(i)].Get()))
            continue;
        PlayerInfo* other = registry->FindPlayerByNumber(i);
        // A seat is kept only if the registry has a player at its number whose flag is false.
        // Seats without a player, or with a flagged one, fall through to the reset.
        if (other != nullptr && !other->GetFlag())
            continue;
        seats[size_t(i)]->ResetSeat();
    }
}

void SelectDialogButton(OrvexEngine::Component* dialog, const char* buttonName)
{
    ScriptRef<OrvexEngine::Transform> button = C::Need(ScriptRef<OrvexEngine::Component>(dialog))->get_transform()->Find(C::Text(buttonName).Get());
    ScriptRef<OrvexEngine::UI::Button> control = C::Need(button)->get_gameObject()->GetComponent<OrvexEngine::UI::Button>();
    C::Need(control)->Select();
}

std::string OnOneLine(std::string text, const std::string& lineBreak)
{
    // The search resumes behind the inserted text, so a line break text that itself holds a
    // newline cannot loop forever. "a", newline, "b" with " / " becomes "a / b", and the search
    // goes on from index 4.
    for (size_t at = text.find('\n'); at != std::string::npos; at = text.find('\n', at + lineBreak.size()))
        text.replace(at, 1, lineBreak);
    return text;
}

bool HandleClosingCommand(const std::string& command, const std::string& json, const ClosingParts& parts)
{
    namespace L = RoomLiterals;
    namespace R3 = Room3Literals;
    // Done on every call, ahead of the branches, because ReadPayload relies on the classes being
    // registered.
    RegisterRoom3PayloadClasses();
    if (command == L::kRoomCmdLeaveRoom)
    {
        // When the player is not leaving, nothing happens, yet the command still counts as handled
        // and the result is true.
        if (NetworkEvents::GetInstance()->Leaving)
        {
            GlobalSettings::returnScene = R3::kLobbySceneName;
            LoadSceneAsync(R3::kRoomExitSceneName);
        }
    }
    else if (command == L::kRoomCmdRoundNumber)
        C::SetText(C::Need(ScriptRef<OrvexEngine::UI::Text>(parts.roundText)), R3::kRoundTextPrefix + std::to_string(ReadPayload<Room3ValuePayload>(json)->value));
    else if (command == L::kRoomCmdPotTotal)
    {
        const double v = GameUtility::ParseNumber(C::TextOf(ReadPayload<Room3TextPayload>(json)->amountText));
        // The new total is stored at once, while the label takes time to get there: showing 500
        // with a new total of 800, it counts from 500 to 800.
        GlobalSettings::jackpot = v;
        OrvexEngine::UI::Text* pot = C::Need(ScriptRef<OrvexEngine::UI::Text>(parts.potText));
        // A pot that shows nothing yet (no total told since the room opened) counts up from 0.
        GameUtility::TweenNumber(pot, GameUtility::TryParseNumber(C::LabelText(pot)).value_or(0.0), v);
    }
    else if (command == L::kRoomCmdRoundOver)
    {
        // The result is not used, but the read still raises the error for a malformed reply before
        // the round's end is started.
        ReadPayload<Room3EntriesPayload>(json);
        parts.startRoundOver();
    }
    else if (command == L::kRoomCmdWinner)
    {
        auto p = ReadPayload<Room3NamedAmountsPayload>(json);
        ShowWinner(parts.winnerPanel, R3::kWinnerTextChild, R3::kWinnerSeparator, p->playerNames, p->amounts, R3::kWinnerDelay, R3::kWinnerTime,
                   parts.owner);
    }
    else if (command == L::kRoomCmdNotice)
    {
        // The overlay shown when the command was sent is lifted before the message appears.
        C::Ui().HideLoading(true);
        C::Ui().ShowMessage(Localization::Get(parts.noticeKey));
    }
    else if (command == L::kRoomCmdRoomClosed)
    {
        // The seat index is dropped only when the local player is no longer seated; otherwise it
        // keeps its value.
        if (!C::LocalSeated())
            *parts.ownSeat = -1;
        C::Ui().HideLoading(true);
        C::Ui().ShowMessageWithCallback(Localization::Get(parts.roomClosedKey), [] { return true; });
    }
    else if (command == L::kRoomCmdInfoText)
    {
        const std::string text = C::TextOf(ReadPayload<Room3TextPayload>(json)->text);
        // An empty text leaves the bubble as it is, and the bubble is then not required to exist.
        if (!text.empty())
            C::Need(ScriptRef<BubbleView>(parts.infoBubble))->SetText(C::Text(OnOneLine(text, R3::kInfoLineBreak)).Get());
    }
    else
        return false;
    return true;
}

bool ShowWinner(OrvexEngine::GameObject* panel, const char* childName, const char* separator, const ScriptRef<ScriptArray>& names,
                const ScriptRef<ScriptArray>& amounts, float delay, float time, ScriptRef<OrvexEngine::MonoBehaviour> owner)
{
    // Checked before the panel is touched, so a round without a winner leaves it unchanged.
    if (!C::FirstWinner(names, amounts))
        return false;
    ScriptRef<OrvexEngine::GameObject> shown(panel);
    // The fade runs after the delay, when the room or the panel may already be destroyed, so both
    // are checked at that moment and not only at the start.
    roomsteps::ShowWinner(panel, childName, names, amounts, separator, [owner, shown](OrvexEngine::UI::Text* text, float x) {
        if (IsAlive(owner.Get()) && IsAlive(shown.Get()))
            roomsteps::FadeBanner(shown.Get(), text, x);
    }, delay, time);
    return true;
}
} // namespace Game::roomfamily
