// The fifth room's controller: its fields' start values, start-up and the older server's table
// commands.
#include "Game/Rooms/Room5/RoomController5.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Services/CredentialStore.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/OlderClient/TableBSteps.h"
#include "Game/Rooms/Room5/RoomController5Scene.h"
#include "Game/Rooms/Room5/RoomController5BuyInPanel.h"
#include "Game/Rooms/Room5/RoomController5Literals.h"
#include "Game/Tables/Shared/TableExits.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Application.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ServerClient/Legacy/LegacyJson.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "UI/EventSystem/EventSystem.h"

#include <any>

namespace Game
{
namespace api = OrvexEngine;
namespace ui = OrvexEngine::UI;
namespace FR = GameLiterals::FifthRoom;

namespace rc5main
{
// A negative value means no override is set. It is shared by the whole process, so a test that
// sets it has to put -1 back.
int32_t s_PlatformOverride = -1;
} // namespace rc5main
using namespace rc5main;

// The test is for 0 or above because 0 counts as a platform id of its own and can be forced like
// the others.
int32_t RunningPlatform() { return s_PlatformOverride >= 0 ? s_PlatformOverride : api::Application::get_platform(); }
void SetRunningPlatformForTests(int32_t platform) { s_PlatformOverride = platform; }

// Registers the classes first, since the object is created from its script class; a request can
// thus be made before any controller exists. The registration returns at once when it has been
// done before.
ScriptRef<BuyInRequest> BuyInRequest::New(int32_t seat, double balance, double first, double second, double third)
{
    RegisterRoomController5Classes();
    ScriptRef<BuyInRequest> request = api::NewScriptObject<BuyInRequest>(api::ScriptClassOf<BuyInRequest>());
    request->balance = balance;
    request->first = first;
    request->second = second;
    request->third = third;
    request->seat = seat;
    return request;
}

// The five amounts are all doubles, so a swapped pair still compiles. The order is balance, stack,
// upper, roomValue, lower, with the seat last, whereas BuyInRequest::New takes the seat first.
ScriptRef<BuyInLimitsArgs> BuyInLimitsArgs::New(double balance, double stack, double upper, double roomValue, double lower, int32_t seat)
{
    RegisterRoomController5Classes();
    ScriptRef<BuyInLimitsArgs> args = api::NewScriptObject<BuyInLimitsArgs>(api::ScriptClassOf<BuyInLimitsArgs>());
    args->balance = balance;
    args->stack = stack;
    args->upper = upper;
    args->roomValue = roomValue;
    args->lower = lower;
    args->seat = seat;
    return args;
}

void RoomController5::Start()
{
    // Game kinds 14 and 17 switch the object on. For other kinds, or without a session, it keeps
    // the state the scene gave it.
    if (SessionManager::HasInstance())
        if (const int32_t kind = SessionManager::GetInstance()->GetGameKind(); kind == 14 || kind == 17)
            if (IsAlive(gameKindObject.Get()))
                gameKindObject->get_gameObject()->SetActive(true);
    // The shared header's room layout: its first and fourth parts go, the second shows.
    UIManager* manager = UIManager::GetInstance();
    manager->HideSecondaryObject(true);
    // Each header part is paired with the state it should have; a part that is missing or
    // destroyed is passed over.
    for (const auto& [part, shown] : { std::pair{ manager->headerObject1, false }, std::pair{ manager->headerObject4, false },
                                       std::pair{ manager->headerObject2, true } })
        if (IsAlive(part.Get()))
            part->SetActive(shown);
    // The handlers are added once, however often Start runs. A second pair would handle each reply
    // twice, and the first pair's tokens would be overwritten, leaving nothing to remove them by.
    if (!m_Listening)
    {
        // The handlers are held by the session's client, which can outlive this controller, so
        // each call first checks that the controller is still alive.
        ScriptRef<RoomController5> self(this);
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        m_ReplyToken = handlers.ExtensionResponse().Add([self](const std::any& object, const std::string& format) {
            if (IsAlive(self.Get()))
                self->HandleExtensionResponse(object, format);
        });
        // A message without a sender is dropped, because the seat is looked up by the sender's
        // name.
        m_ChatToken = handlers.RoomMessage().Add([self](const std::string& text, const LegacyUserPtr& sender, int32_t roomId) {
            if (IsAlive(self.Get()) && sender)
                self->OnRoomMessage(text, sender->GetName(), roomId);
        });
        m_Listening = true;
    }
    if (IsAlive(manager->headerObject3.Get()))
        manager->headerObject3->SetActive(false);
    CredentialStore* store = CredentialStore::GetInstance();
    soundEnabled = store->ReadBool(PreferenceSlot::EffectsOn);
    musicEnabled = store->ReadBool(PreferenceSlot::MusicOn);
    SoundController* sound = SoundController::GetInstance();
    // The preferences store "on" while the sound controller takes "muted", hence the negation:
    // effects stored as on give SetEffectsMuted(false).
    sound->SetEffectsMuted(!soundEnabled);
    sound->SetMusicMuted(!musicEnabled);
    if (IsAlive(soundOnIcon.Get()))
        soundOnIcon->SetActive(soundEnabled);
    // The two icons always get opposite states, so with both in the scene exactly one of them
    // shows.
    if (IsAlive(soundOffIcon.Get()))
        soundOffIcon->SetActive(!soundEnabled);
    vibrationEnabled = store->ReadBool(PreferenceSlot::Option4);
    // Seats beyond the room's limit go before RestoreTable at the end of Start, so that players
    // and pictures are placed only on seats that remain.
    TrimSeats();
    // A scene without the event system's object logs the failure and still opens the table.
    if (!GlobalSettings::inputFlag)
        tablebsteps::RunLoggingFailure([this] { tablebsteps::KeepKeysOffNavigation(this); });
    RestoreTable();
}

// Takes back the two handlers Start added, using the tokens it kept. Without a session there is no
// client to remove them from, so the tokens are simply given up. Clearing m_Listening makes a
// second call do nothing and lets a later Start listen again.
void RoomController5::OnDestroy()
{
    if (m_Listening && SessionManager::HasInstance())
    {
        LegacyEventHandlers& handlers = SessionManager::GetInstance()->GetClient().Handlers();
        handlers.ExtensionResponse().Remove(m_ReplyToken);
        handlers.RoomMessage().Remove(m_ChatToken);
    }
    m_Listening = false;
}

// The panel is hidden in every case. The rest matters only in navigation mode, where a selection
// left on a hidden button would strand the player, so it moves to a seat.
void RoomController5::HideActionPanel()
{
    if (IsAlive(actionPanel.Get()))
        actionPanel->SetActive(false);
    if (!GlobalSettings::inputFlag)
        return;
    ScriptRef<api::EventSystems::EventSystem> events = api::EventSystems::EventSystem::get_current();
    if (!IsAlive(events.Get()))
        return;
    ScriptRef<api::GameObject> selected = events->get_currentSelectedGameObject();
    if (!IsAlive(selected.Get()))
        return;
    // The selected object is compared with the fold, raise and check/call buttons by name, not by
    // identity, so those names must not be shared with other selectable objects. A selection
    // elsewhere is left alone.
    const std::string selectedName = ScriptStringToUtf8(selected->get_name().Get());
    bool onAction = false;
    for (ui::Selectable* button : { foldSelectable.Get(), raiseSelectable.Get(), checkCallSelectable.Get() })
        if (IsAlive(button) && ScriptStringToUtf8(button->get_gameObject()->get_name().Get()) == selectedName)
            onAction = true;
    if (!onAction)
        return;
    // The first occupied seat in list order takes the selection: with players on seats 2 and 5 it
    // is seat 2. The search ends at that seat even if it has no selectable control, and with no
    // seat occupied the selection stays where it was.
    for (ScriptRef<SeatView>& seat : seats)
        if (IsAlive(seat.Get()) && IsAlive(seat->occupiedMarker.Get()) && seat->occupiedMarker->get_activeSelf())
        {
            ScriptRef<ui::Selectable> control = seat->get_gameObject()->GetComponent<ui::Selectable>();
            if (IsAlive(control.Get()))
                control->Select();
            return;
        }
}

// Can be called any number of times: the controller's class is registered last of this function's
// own, and finding it by name means the work is done. The seat, scene, panel and gallery classes
// are registered before it.
void RegisterRoomController5Classes()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClassFromName(image, "", "RoomController5") != nullptr)
        return;
    RegisterSeatViewClasses();
    RegisterRoom5SceneClass();
    RegisterRoom5BuyInPanelClass();
    RegisterGalleryViewClasses();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // The argument classes have no script base class. Each field is tied to the C++ member's
    // offset, so script and C++ code share the same memory. A member added to the struct must be
    // added here too, with a matching type (double with doubleClass, int32_t with int32), or
    // scripts will not see it.
    ScriptClass* request = api::RegisterScriptClassOf<BuyInRequest>(image, "", "BuyInRequest", nullptr);
    ScriptAddField(request, "balance", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInRequest::balance));
    ScriptAddField(request, "first", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInRequest::first));
    ScriptAddField(request, "second", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInRequest::second));
    ScriptAddField(request, "third", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInRequest::third));
    ScriptAddField(request, "seat", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&BuyInRequest::seat));
    ScriptClass* limits = api::RegisterScriptClassOf<BuyInLimitsArgs>(image, "", "BuyInLimitsArgs", nullptr);
    ScriptAddField(limits, "balance", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInLimitsArgs::balance));
    ScriptAddField(limits, "stack", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInLimitsArgs::stack));
    ScriptAddField(limits, "upper", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInLimitsArgs::upper));
    ScriptAddField(limits, "roomValue", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInLimitsArgs::roomValue));
    ScriptAddField(limits, "lower", ScriptTypeOf(c.doubleClass), kScriptFieldPublic, ScriptFieldOffset(&BuyInLimitsArgs::lower));
    ScriptAddField(limits, "seat", ScriptTypeOf(c.int32), kScriptFieldPublic, ScriptFieldOffset(&BuyInLimitsArgs::seat));
    // Unlike the two argument classes, the controller derives from MonoBehaviour, which is what
    // lets it sit on a scene object and receive messages such as Start.
    ScriptClass* controller = api::RegisterScriptClassOf<RoomController5>(image, "", "RoomController5", api::ScriptClassOf<api::MonoBehaviour>());
    AddPersistentSingletonMessages<RoomController5>(controller);
    // Each method is registered under the text given here, and callers on the script side use that
    // text. Renaming the C++ method does not change it, and a new button handler needs a line of
    // its own.
    ScriptAddVoidMethod<RoomController5, &RoomController5::Start>(controller, "Start");
    ScriptAddVoidMethod<RoomController5, &RoomController5::OnDestroy>(controller, "OnDestroy");
    ScriptAddVoidMethod<RoomController5, &RoomController5::SendCheck>(controller, "SendCheck");
    ScriptAddVoidMethod<RoomController5, &RoomController5::SendCall>(controller, "SendCall");
    ScriptAddVoidMethod<RoomController5, &RoomController5::SendExtraAction>(controller, "SendExtraAction");
    ScriptAddVoidMethod<RoomController5, &RoomController5::SendFold>(controller, "SendFold");
    ScriptAddVoidMethod<RoomController5, &RoomController5::OnRaiseClicked>(controller, "OnRaiseClicked");
    ScriptAddVoidMethod<RoomController5, &RoomController5::OnFoldClicked>(controller, "OnFoldClicked");
    ScriptAddVoidMethod<RoomController5, &RoomController5::OnCheckCallClicked>(controller, "OnCheckCallClicked");
    ScriptAddVoidMethod<RoomController5, &RoomController5::OnSeatOptionClicked>(controller, "OnSeatOptionClicked");
    ScriptAddVoidMethod<RoomController5, &RoomController5::ToggleMenu>(controller, "ToggleMenu");
    ScriptAddVoidMethod<RoomController5, &RoomController5::SendChat>(controller, "SendChat");
    ScriptAddVoidMethod<RoomController5, &RoomController5::SubmitChat>(controller, "SubmitChat");
    ScriptAddVoidMethod<RoomController5, &RoomController5::ToggleSound>(controller, "ToggleSound");
    ScriptAddVoidMethod<RoomController5, &RoomController5::OpenCaptures>(controller, "OpenCaptures");
    // This handler takes the seat number as an argument, so it goes through AddScriptMethod; the
    // ones above take none.
    api::AddScriptMethod<&RoomController5::OnSeatClicked>(controller, "OnSeatClicked");
}
} // namespace Game
