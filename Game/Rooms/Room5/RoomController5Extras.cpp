// The fifth room's table conveniences: the menu, the chat to the room, the sound button and the
// history of screen captures taken after a hand.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Game/Services/CredentialStore.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace es = OrvexEngine::EventSystems;
namespace FR = GameLiterals::FifthRoom;

namespace rc5extras
{
// The desktop Windows player and the desktop editor.
constexpr int32_t kWindowsPlayer = 2;
constexpr int32_t kEditor = 0;

// A missing field and an empty one both give an empty string, which the senders below take as
// nothing to send.
std::string TextOf(ui::InputField* field)
{
    if (!IsAlive(field))
        return std::string();
    ScriptRef<ScriptString> text = field->get_text();
    return text ? ScriptStringToUtf8(text.Get()) : std::string();
}

// The room is looked up at the moment of sending, so the text goes to the room the client is in
// then.
void SendToRoom(const std::string& text)
{
    LegacyServerClient& client = SessionManager::GetInstance()->GetClient();
    client.SendRoomMessage(text, client.GetActiveRoomId());
}

// Does not test the field itself: callers get here only after TextOf returned a text, which it
// does for a live field alone.
void Clear(ui::InputField* field) { field->set_text(ScriptStringNew("").Get()); }
} // namespace rc5extras
using namespace rc5extras;

// menuOpen flips even without an animator, so the flag follows the clicks and not the animation.
void RoomController5::ToggleMenu()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
    const bool wasOpen = menuOpen;
    menuOpen = !menuOpen;
    if (!IsAlive(menuAnimator.Get()))
        return;
    if (wasOpen)
        menuAnimator->SetTrigger(ScriptStringNew(FR::kMenuCloseTrigger).Get());
    else
    {
        // The object has to be active before the trigger, as an animator on an inactive object
        // does not run. Closing only sets its trigger and leaves the object active here.
        menuAnimator->get_gameObject()->SetActive(true);
        menuAnimator->SetTrigger(ScriptStringNew(FR::kMenuOpenTrigger).Get());
    }
}

// Serves each platform except the Windows player, where SubmitChat and its own field take over; in
// the editor both ways work.
void RoomController5::SendChat()
{
    const std::string text = TextOf(chatInput.Get());
    if (text.empty() || RunningPlatform() == kWindowsPlayer)
        return;
    SendToRoom(text);
    Clear(chatInput.Get());
}

void RoomController5::SubmitChat()
{
    const int32_t platform = RunningPlatform();
    if (platform != kWindowsPlayer && platform != kEditor)
        return;
    const std::string text = TextOf(desktopChatInput.Get());
    if (text.empty())
        return;
    SendToRoom(text);
    Clear(desktopChatInput.Get());
    // Typing goes on at once: the field takes a click and the selection.
    ScriptRef<es::EventSystem> events = es::EventSystem::get_current();
    if (!IsAlive(events.Get()))
        return;
    desktopChatInput->OnPointerClick(es::PointerEventData::New(events.Get()).Get());
    events->SetSelectedGameObject(desktopChatInput->get_gameObject().Get(), es::BaseEventData::New(events.Get()).Get());
}

// Sends a text handed in by the caller under the same platform rule as SendChat, but leaves the
// chat field untouched.
void RoomController5::SendChatText(const std::string& text)
{
    if (text.empty() || RunningPlatform() == kWindowsPlayer)
        return;
    SendToRoom(text);
}

// One flag drives effects and music together. The mute calls take its opposite, while the stored
// "True" or "False" means enabled, so the two must not be mixed up.
void RoomController5::ToggleSound()
{
    soundEnabled = !soundEnabled;
    if (IsAlive(soundOnIcon.Get()))
        soundOnIcon->SetActive(soundEnabled);
    if (IsAlive(soundOffIcon.Get()))
        soundOffIcon->SetActive(!soundEnabled);
    SoundController* sound = SoundController::GetInstance();
    sound->SetEffectsMuted(!soundEnabled);
    sound->SetMusicMuted(!soundEnabled);
    const std::string value = soundEnabled ? "True" : "False";
    CredentialStore* store = CredentialStore::GetInstance();
    store->SaveValue(PreferenceSlot::EffectsOn, value);
    store->SaveValue(PreferenceSlot::MusicOn, value);
}

// The panel's argument gets the address of the controller's own list.
void RoomController5::OpenCaptures()
{
    UIManager::GetInstance()->OpenPanel(FR::kCapturesPanel, CaptureListArgument::New(&captures).Get());
}

// Panels are closed before the wait so that they are off the screen when the picture is taken.
ScriptCoroutine RoomController5::CaptureAfterDelay(float delay)
{
    ScriptRef<RoomController5> self(this);
    api::Debug::LogError(ScriptStringNew(FR::kCaptureLog).Get());
    UIManager::GetInstance()->CloseAllPanels();
    co_yield NewWaitForSeconds(delay);
    // The table may have been destroyed during the wait; the reference taken at the start makes
    // that test possible.
    if (!IsAlive(self.Get()))
        co_return;
    // The whole screen, read by the UI manager once the frame is drawn.
    UIManager::GetInstance()->CaptureScreen([self](api::Texture2D* texture) {
        // The picture arrives later still, so the controller is tested again. If it is gone,
        // nobody else would free the texture, so the callback does.
        if (IsAlive(self.Get()))
            self->StoreCapture(texture);
        else if (IsAlive(texture))
            api::Object::Destroy(texture);
    });
}

// Takes over the texture: from here the history decides when it is destroyed. The newest is at the
// front, so the oldest is the one dropped from the back.
void RoomController5::StoreCapture(api::Texture2D* texture)
{
    if (!IsAlive(texture))
        return;
    captures.insert(captures.begin(), ScriptRef<api::Texture2D>(texture));
    // The history keeps the newest five; a capture pushed out is freed, not left to pile up.
    while (captures.size() > size_t(FR::kCaptureHistory))
    {
        // The reference is copied before pop_back removes the entry, so the texture can still be
        // destroyed afterwards.
        ScriptRef<api::Texture2D> dropped = captures.back();
        captures.pop_back();
        if (IsAlive(dropped.Get()))
            api::Object::Destroy(dropped.Get());
    }
}
} // namespace Game
