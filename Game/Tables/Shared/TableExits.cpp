/*
 * Turns the table exit buttons into server commands and keeps the dialogs' and the panel's buttons
 * and focus in step with the local player's seat. A press goes from a component method through the
 * shared command helpers, which read the player and session singletons and send to the client's
 * active room. Giving up the seat is sent before leaving the room, so the Leave methods send
 * stand-up first when the player is seated. The dialogs share their opening, hiding and hint code
 * through one base. The registration at the end publishes the components, with their fields and
 * callable methods, to the script runtime.
 */
#include "Game/Tables/Shared/TableExits.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Literals/TablesLiterals.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Rooms/Shared/RoomControllers.h"
#include "Game/Services/Localization.h"
#include "Game/Services/LoginFlow.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/SoundController.h"
#include "Game/Services/UIManager.h"
#include "Game/Network/TablePayloads.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Platform/GameKits/Tween/SequenceKit.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Platform/PlayerPrefs.h"
#include "ScriptApi/Rendering/Canvas.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Transport/Requests.h"
#include "UI/Core/Button.h"
#include "UI/Graphics/Text.h"

#include <type_traits>

namespace Game
{
namespace
{
namespace X = GameLiterals::TableExits;
namespace api = OrvexEngine;

// Returns a reference so callers need no check of their own: a missing local player ends the
// calling step here with the null-reference failure.
LocalPlayerInfo& LocalPlayer()
{
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();
    if (player == nullptr)
        RaiseNullReferenceError();
    return *player;
}

// The room id is read from the client at the moment of sending, so the command goes to whichever
// room is active then. The format is the caller's choice: JSON for seat and leave commands, XML
// for the table command.
void SendSessionExtension(const char* command, const LegacyTable& params, const char* format)
{
    SessionManager* session = SessionManager::GetInstance();
    LegacyServerClient& client = session->GetClient();
    client.SendExtensionMessage(session->ExtensionName, command, params, format, client.GetActiveRoomId());
}

// The three buttons' keyboard order: the middle one between top and bottom while it is shown.
void LinkButtons(api::UI::Button* top, api::UI::Button* middle, api::UI::Button* bottom, bool seated)
{
    // The middle button may be null here for a player who is not seated, since neither link uses
    // it then.
    if (top == nullptr || bottom == nullptr || (seated && middle == nullptr))
        RaiseNullReferenceError();
    // The navigation is edited in a local copy and takes effect only when it is set back. Just the
    // top's down link and the bottom's up link change; the middle button's own links stay as the
    // scene has them.
    api::UI::Navigation down = top->get_navigation();
    down.set_selectOnDown(seated ? static_cast<api::UI::Selectable*>(middle) : bottom);
    top->set_navigation(down);
    api::UI::Navigation up = bottom->get_navigation();
    up.set_selectOnUp(seated ? static_cast<api::UI::Selectable*>(middle) : top);
    bottom->set_navigation(up);
}

// The button must exist even when it is about to be hidden; a null one fails for seated and
// unseated players alike.
void ShowMiddle(api::UI::Button* middle, bool seated)
{
    if (middle == nullptr)
        RaiseNullReferenceError();
    middle->get_gameObject()->SetActive(seated);
}

// Fails both for a missing object and for one without a Selectable, so a focus name that finds
// nothing ends the caller here, with its earlier steps already done.
void SelectControlOf(api::GameObject* object)
{
    if (object == nullptr)
        RaiseNullReferenceError();
    ScriptRef<api::UI::Selectable> control = object->GetComponent<api::UI::Selectable>();
    if (!control)
        RaiseNullReferenceError();
    control->Select();
}

// Gives the log text for an orientation value: 3 becomes "LandscapeLeft", while 0 or anything
// above 5 becomes "Unknown".
const char* OrientationName(int32_t orientation)
{
    switch (orientation)
    {
    case 1: return "Portrait";
    case 2: return "PortraitUpsideDown";
    case 3: return "LandscapeLeft";
    case 4: return "LandscapeRight";
    case 5: return "AutoRotation";
    default: return "Unknown";
    }
}

// The newer client's stand-up: table command 2 with the room key, to no room in particular.
void SendNewerStandUp()
{
    // A missing login flow is a failure here, whereas the leave below returns quietly in that
    // case.
    LoginFlow* flow = LoginFlow::GetInstance();
    if (flow == nullptr)
        RaiseNullReferenceError();
    RoomOnlyCommand command;
    flow->SendCommand(command.GetCommand(), command, nullptr);
}

// The newer client's leave: the room it joined last, when there is one.
void SendNewerLeave()
{
    // Logged before the checks, so the line appears even when no request follows.
    api::Debug::Log(ScriptStringNew((X::kNewerLeaveLog + std::to_string(NetworkEvents::GetInstance()->SelectedId)).c_str()).Get());
    LoginFlow* flow = LoginFlow::FindInstance();
    if (flow == nullptr || flow->GetClient() == nullptr)
        return;
    // Without a joined room there is nothing to leave, and no request is sent.
    RoomPtr room = flow->GetClient()->GetLastJoinedRoom();
    if (!room)
        return;
    RoomLeaveRequest request(room);
    flow->GetClient()->Send(request);
}
} // namespace

namespace TableExitCommands
{
bool LocalPlayerSeated()
{
    // Both parts count: a set flag with number -1 gives false, so a leave then sends no stand-up.
    // A missing player fails rather than reading as not seated.
    const LocalPlayerInfo& player = LocalPlayer();
    return player.seated && player.GetNumber() != -1;
}

LegacyTable SeatParameters(int32_t seat)
{
    LegacyTable params;
    // The seat travels one higher than the player's number: number 4 is sent as 5, and -1 as 0.
    params.emplace_back(LegacyKey(std::string(X::kKeySeat)), LegacyValue(int32_t(seat + 1)));
    params.emplace_back(LegacyKey(std::string(X::kKeySessionKey)), LegacyValue(SessionManager::GetInstance()->GetSessionKey()));
    return params;
}

void SendSeatCommand(const char* command, int32_t seat)
{
    SendSessionExtension(command, SeatParameters(seat), LegacyLiterals::kJsonFormat);
}

// Sends whatever number the player has, without testing the seat. The Leave methods test it before
// calling this; the StandUp methods do not.
void SendStandUp()
{
    SendSeatCommand(X::kStandUpCommand, LocalPlayer().GetNumber());
}

void Leave()
{
    NetworkEvents* events = NetworkEvents::GetInstance();
    // Both values are set before the command goes out, so code that reacts to the leave already
    // finds them in place.
    events->Leaving = true;
    events->SelectedId = -1;
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(X::kKeyName)), LegacyValue(LocalPlayer().GetName()));
    SendSessionExtension(X::kLeaveCommand, params, LegacyLiterals::kJsonFormat);
}

// Over the newer client (the first room's) the dialog's command is the tables' stand-up there:
// the older client it would go through is not connected.
void SendTableCommand()
{
    if (RoomController1::UseNewerClient)
    {
        SendNewerStandUp();
        return;
    }
    LegacyTable params;
    params.emplace_back(LegacyKey(std::string(X::kKeyToken)), LegacyValue(SessionManager::GetInstance()->GetServerToken()));
    // The amount goes out as the player's text, unparsed: "1,500" keeps its comma.
    params.emplace_back(LegacyKey(std::string(X::kKeyAmountText)), LegacyValue(LocalPlayer().amountUpdateText));
    SendSessionExtension(X::kTableCommand, params, LegacyLiterals::kXmlFormat);
}

void ClickSound()
{
    SoundController::GetInstance()->PlaySound(1, false, 0.0f);
}

void ShowLoading()
{
    UIManager::GetInstance()->ShowLoading(false, true);
}
} // namespace TableExitCommands

using namespace TableExitCommands;

// ---- TableExitButtons ----

void TableExitButtons::Leave()
{
    // The overlay goes up before the seat is looked at, so it shows for an unseated player too.
    // The dialog and the panel raise it on leaving only together with a stand-up.
    ClickSound();
    ShowLoading();
    const bool newer = RoomController1::UseNewerClient;
    if (LocalPlayerSeated())
    {
        ShowLoading();
        if (newer)
            SendNewerStandUp();
        else
            SendStandUp();
    }
    // The namespace must be spelled out for the older client's leave, as a plain Leave() would
    // find this member and call itself. The newer branch bypasses that function, so the leaving
    // flag and the selected id keep their values.
    if (RoomController1::UseNewerClient)
        SendNewerLeave();
    else
        TableExitCommands::Leave();
}

void TableExitButtons::StandUp()
{
    // The seat is not tested, so the command goes out for an unseated player as well.
    ClickSound();
    ShowLoading();
    if (RoomController1::UseNewerClient)
        SendNewerStandUp();
    else
        SendStandUp();
}

// ---- The dialogs ----

void ExitDialogBase::Start()
{
    // The hint is offered only while the stored preference reads 0 and the dialog has not been
    // opened yet.
    if (api::PlayerPrefs::GetInt(ScriptStringNew(X::kHintPreferenceKey).Get()) == 0 && !shown)
        ShowHint();
}

void ExitDialogBase::ShowHint()
{
    // The handle is kept so that Open can stop a hint that is still waiting or showing.
    hintRoutine = StartCoroutine(HintRoutine());
}

ScriptCoroutine ExitDialogBase::HintRoutine()
{
    // The reference lives in the coroutine's frame across the waits. The hint is read through it
    // after the first wait, so a hint assigned or cleared during that second is what the routine
    // sees.
    ScriptRef<ExitDialogBase> self(this);
    co_yield NewWaitForSeconds(1.0f);
    // The orientation is taken when the wait ends, not when the routine starts, so turning the
    // device in between counts. Only value 1 ends the routine here.
    if (api::Screen::get_orientation() == 1)
        co_return;
    if (!self->hint)
        RaiseNullReferenceError();
    self->hint->SetActive(true);
    ScriptRef<api::Transform> transform = self->hint->get_transform();
    // The hint fades through its canvas group: a hint without one is shown and the routine ends
    // there with the null-reference failure.
    ScriptRef<api::CanvasGroup> group = self->hint->GetComponent<api::CanvasGroup>();
    if (!IsAlive(group.Get()))
        RaiseNullReferenceError();
    GameKits::TweenAlpha(group.Get(), 1.0f, 0.5f);
    GameKits::TweenScaleAxis(transform.Get(), 1, 1.0f, 0.5f);
    // The tweens are started, not awaited, so this wait overlaps the fade-in. Counted from the
    // routine's start, the hint appears at 1 s, is full at 1.5 s, begins to fade at 6 s and is
    // gone at 6.5 s. The object itself stays active afterwards with alpha and scale at 0; Open is
    // what deactivates it.
    co_yield NewWaitForSeconds(5.0f);
    GameKits::TweenScaleAxis(transform.Get(), 1, 0.0f, 0.5f);
    GameKits::TweenAlpha(group.Get(), 0.0f, 0.5f);
}

void ExitDialogBase::Open(bool largeFonts)
{
    ClickSound();
    // The handle is not cleared when the routine ends, so each later opening also deactivates the
    // hint. If no routine was ever started, the hint object is not needed at all.
    if (hintRoutine)
    {
        StopCoroutine(hintRoutine.Get());
        if (!hint)
            RaiseNullReferenceError();
        hint->SetActive(false);
    }
    // Only the flag decides what is shown; the number is not considered here, unlike in
    // LocalPlayerSeated.
    const bool seated = LocalPlayer().seated;
    ShowMiddle(middleButton.Get(), seated);
    LinkButtons(topButton.Get(), middleButton.Get(), bottomButton.Get(), seated);
    // Runs at every opening, also while the dialog is already shown, and leaves the bottom
    // button's text alone. The steps above have already failed on a null top or middle button, so
    // both can be used directly.
    if (largeFonts && Localization::GetLanguage() == X::kLargeFontLanguage)
        for (api::UI::Button* button : { topButton.Get(), middleButton.Get() })
        {
            ScriptRef<api::Transform> child = button->get_transform()->Find(ScriptStringNew(X::kButtonTextName).Get());
            // A missing child and a child without a Text both end as an empty reference, so the
            // one check below covers the two cases.
            ScriptRef<api::UI::Text> text = IsAlive(child.Get()) ? child->GetComponent<api::UI::Text>() : ScriptRef<api::UI::Text>();
            if (!IsAlive(text.Get()))
                RaiseNullReferenceError();
            text->set_fontSize(X::kLargeFontSize);
        }
    // Opening again while shown refreshes the middle button, the links and the fonts above but
    // does not restart the animation. Because this comes after them, a failure there leaves the
    // dialog closed.
    if (!shown)
    {
        if (!dialog)
            RaiseNullReferenceError();
        dialog->SetActive(true);
        GameKits::TweenScale(dialog->get_transform().Get(), 1.0f, 0.3f);
        shown = true;
        // Hide switches this button off, so each showing has to switch it on again. LinkButtons
        // has already failed on a null one.
        bottomButton->get_gameObject()->SetActive(true);
    }
    if (GlobalSettings::inputFlag)
        SelectControlOf(api::GameObject::Find(ScriptStringNew(X::kFocusName).Get()).Get());
}

void ExitDialogBase::Hide()
{
    // Makes a second hide harmless and lets a dialog that was never opened go through Leave or
    // StandUp without being touched.
    if (!shown)
        return;
    shown = false;
    if (!dialog || !bottomButton)
        RaiseNullReferenceError();
    // The dialog object is scaled down to nothing but stays active; only the bottom button is
    // deactivated.
    GameKits::TweenScale(dialog->get_transform().Get(), 0.0f, 0.3f);
    bottomButton->get_gameObject()->SetActive(false);
}

void ExitDialogBase::SelectFocus(bool)
{
    if (!GlobalSettings::inputFlag)
        return;
    if (!dialog)
        RaiseNullReferenceError();
    // Searched under the dialog, unlike the opening's focus object, which is looked up by name in
    // the scene. A missing child is passed on as null and fails in SelectControlOf.
    ScriptRef<api::Transform> child = dialog->get_transform()->Find(ScriptStringNew(X::kCloseFocusName).Get());
    SelectControlOf(child ? child->get_gameObject().Get() : nullptr);
}

void TableExitDialog::Close()
{
    ClickSound();
    Hide();
    SelectFocus(true);
}

void TableExitDialog::Leave()
{
    ClickSound();
    Hide();
    // The lobby flag and the overlay go only with a stand-up. Seated with number 4 sends stand-up
    // then leave; an unseated player sends the leave alone and sees no overlay.
    if (LocalPlayerSeated())
    {
        RoomController2::ReturnToLobby = true;
        ShowLoading();
        SendStandUp();
    }
    TableExitCommands::Leave();
}

void TableExitDialog::StandUp()
{
    // No click: the dialog's stand-up is the overlay, the command and the hide alone.
    ShowLoading();
    SendStandUp();
    Hide();
}

// Scripts know this method as "Start", so it takes the place of the base's Start for this dialog
// and has to call it, or the hint would not be scheduled.
void RoomDialog::StartRoom()
{
    api::Debug::Log(ScriptStringNew(OrientationName(api::Screen::get_orientation())).Get());
    ExitDialogBase::Start();
}

void RoomDialog::Close()
{
    ClickSound();
    SelectFocus(true);
    Hide();
}

void RoomDialog::SendAndReturn()
{
    ClickSound();
    // Set before the command is sent, so it already holds when an answer arrives. This flag and
    // the asset unload at the end are what set this method apart from SendCommand.
    CardTables::ReturnToLobby = true;
    ShowLoading();
    SendTableCommand();
    Hide();
    api::Resources::UnloadUnusedAssets();
}

void RoomDialog::SendCommand()
{
    ClickSound();
    ShowLoading();
    SendTableCommand();
    Hide();
}

void RoomDialog::ToggleDetails()
{
    ClickSound();
    if (!details)
        RaiseNullReferenceError();
    details->SetActive(!details->get_activeSelf());
}

// ---- TableExitPanel ----

void TableExitPanel::Open()
{
    ClickSound();
    // The panel keeps no shown flag: each opening sets the buttons again and activates the panel,
    // which changes nothing if it is already active.
    const bool seated = LocalPlayer().seated;
    ShowMiddle(middleButton.Get(), seated);
    LinkButtons(topButton.Get(), middleButton.Get(), bottomButton.Get(), seated);
    if (!panel)
        RaiseNullReferenceError();
    panel->SetActive(true);
    if (GlobalSettings::inputFlag)
        SelectControlOf(api::GameObject::Find(ScriptStringNew(X::kFocusName).Get()).Get());
}

void TableExitPanel::Close()
{
    ClickSound();
    if (!panel)
        RaiseNullReferenceError();
    panel->SetActive(false);
    if (GlobalSettings::inputFlag)
    {
        ScriptRef<api::Transform> child = panel->get_transform()->Find(ScriptStringNew(X::kCloseFocusName).Get());
        SelectControlOf(child ? child->get_gameObject().Get() : nullptr);
    }
}

void TableExitPanel::Leave()
{
    ClickSound();
    // Both commands are on their way before the panel is put away below.
    if (LocalPlayerSeated())
    {
        ShowLoading();
        SendStandUp();
    }
    TableExitCommands::Leave();
    if (!panel)
        RaiseNullReferenceError();
    panel->SetActive(false);
}

void TableExitPanel::StandUp()
{
    ShowLoading();
    SendStandUp();
    if (!panel)
        RaiseNullReferenceError();
    panel->SetActive(false);
}

void RegisterTableExitClasses()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // TableExitButtons is registered first and stands for the whole set: if it is found, all the
    // classes are taken as registered and a repeated call adds nothing.
    if (ScriptClassFromName(image, "", "TableExitButtons") != nullptr)
        return;
    ScriptClass* behaviour = api::ScriptClassOf<api::MonoBehaviour>();
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const ScriptType objectType = ScriptTypeOf(api::ScriptClassOf<api::GameObject>());
    const ScriptType buttonType = ScriptTypeOf(api::ScriptClassOf<api::UI::Button>());

    ScriptClass* buttons = api::RegisterScriptClassOf<TableExitButtons>(image, "", "TableExitButtons", behaviour);
    ScriptAddVoidMethod<TableExitButtons, &TableExitButtons::Leave>(buttons, "Leave");
    ScriptAddVoidMethod<TableExitButtons, &TableExitButtons::StandUp>(buttons, "StandUp");

    // The room dialog's details object stands between its dialog and its hint.
    auto dialogFields = [&](ScriptClass* klass, auto* tag) {
        using T = std::remove_pointer_t<decltype(tag)>;
        // Offsets are taken through the concrete type, so the inherited members are published on
        // each dialog class itself. The order of these calls is the order in which scripts list
        // the fields.
        ScriptAddField(klass, "dialog", objectType, kScriptFieldPublic, ScriptFieldOffset(&T::dialog));
        if constexpr (std::is_same_v<T, RoomDialog>)
            ScriptAddField(klass, "details", objectType, kScriptFieldPublic, ScriptFieldOffset(&RoomDialog::details));
        ScriptAddField(klass, "hint", objectType, kScriptFieldPublic, ScriptFieldOffset(&T::hint));
        ScriptAddField(klass, "middleButton", buttonType, kScriptFieldPublic, ScriptFieldOffset(&T::middleButton));
        ScriptAddField(klass, "bottomButton", buttonType, kScriptFieldPublic, ScriptFieldOffset(&T::bottomButton));
        ScriptAddField(klass, "topButton", buttonType, kScriptFieldPublic, ScriptFieldOffset(&T::topButton));
        ScriptAddField(klass, "shown", ScriptTypeOf(c.boolean), kScriptFieldPrivate, ScriptFieldOffset(&T::shown));
        ScriptAddVoidMethod<ExitDialogBase, &ExitDialogBase::Hide>(klass, "Hide");
        ScriptAddVoidMethod<ExitDialogBase, &ExitDialogBase::ShowHint>(klass, "ShowHint");
        // Open and Close come from the concrete class: its Open takes no argument and hides the
        // base's, which needs the font choice.
        ScriptAddVoidMethod<T, &T::Open>(klass, "Open");
        ScriptAddVoidMethod<T, &T::Close>(klass, "Close");
    };
    ScriptClass* exitDialog = api::RegisterScriptClassOf<TableExitDialog>(image, "", "TableExitDialog", behaviour);
    // The null pointer only carries the type into the lambda and is not dereferenced.
    dialogFields(exitDialog, static_cast<TableExitDialog*>(nullptr));
    ScriptAddVoidMethod<ExitDialogBase, &ExitDialogBase::Start>(exitDialog, "Start");
    ScriptAddVoidMethod<TableExitDialog, &TableExitDialog::Leave>(exitDialog, "Leave");
    ScriptAddVoidMethod<TableExitDialog, &TableExitDialog::StandUp>(exitDialog, "StandUp");

    ScriptClass* roomDialog = api::RegisterScriptClassOf<RoomDialog>(image, "", "RoomDialog", behaviour);
    dialogFields(roomDialog, static_cast<RoomDialog*>(nullptr));
    ScriptAddVoidMethod<RoomDialog, &RoomDialog::StartRoom>(roomDialog, "Start");
    ScriptAddVoidMethod<RoomDialog, &RoomDialog::SendAndReturn>(roomDialog, "SendAndReturn");
    ScriptAddVoidMethod<RoomDialog, &RoomDialog::SendCommand>(roomDialog, "SendCommand");
    ScriptAddVoidMethod<RoomDialog, &RoomDialog::ToggleDetails>(roomDialog, "ToggleDetails");

    ScriptClass* exitPanel = api::RegisterScriptClassOf<TableExitPanel>(image, "", "TableExitPanel", behaviour);
    ScriptAddField(exitPanel, "panel", objectType, kScriptFieldPublic, ScriptFieldOffset(&TableExitPanel::panel));
    ScriptAddField(exitPanel, "middleButton", buttonType, kScriptFieldPublic, ScriptFieldOffset(&TableExitPanel::middleButton));
    ScriptAddField(exitPanel, "bottomButton", buttonType, kScriptFieldPublic, ScriptFieldOffset(&TableExitPanel::bottomButton));
    ScriptAddField(exitPanel, "topButton", buttonType, kScriptFieldPublic, ScriptFieldOffset(&TableExitPanel::topButton));
    ScriptAddVoidMethod<TableExitPanel, &TableExitPanel::Open>(exitPanel, "Open");
    ScriptAddVoidMethod<TableExitPanel, &TableExitPanel::Close>(exitPanel, "Close");
    ScriptAddVoidMethod<TableExitPanel, &TableExitPanel::Leave>(exitPanel, "Leave");
    ScriptAddVoidMethod<TableExitPanel, &TableExitPanel::StandUp>(exitPanel, "StandUp");
}
} // namespace Game
