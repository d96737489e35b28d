/*
 * Connects the table screen to the server: player choices become named requests with a small data
 * object, and leaving or losing the connection ends in the controller's exit to the lobby. Awake
 * finds the connection manager and the screen's context and leaves the view enabled only for the
 * matching connection kind; Start then begins the keep-alive and asks for the table's state. An
 * ordinary leave is guarded by a timeout coroutine, and the controller's leaving flag tells that
 * coroutine, the room event and the teardown whether a leave is still open.
 */
#include "Game/Tables/FirstScreen/TableNetView.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Tables/FirstScreen/HandStrengthMeter.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/TableListenerHooks.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/FirstScreen/AmountChoicePanel.h"
#include "Game/Tables/FirstScreen/CardDealer.h"
#include "Game/Tables/FirstScreen/CardRowView.h"
#include "Game/Tables/FirstScreen/ExpandMenuPanel.h"
#include "Game/Tables/FirstScreen/PlayerSeatView.h"
#include "Game/Tables/FirstScreen/RaiseSliderPanel.h"
#include "Game/Tables/FirstScreen/SitInDialog.h"
#include "Game/Tables/FirstScreen/TableBanners.h"
#include "Game/Tables/FirstScreen/TableScreenScene.h"
#include "Game/Tables/FirstScreen/TableView.h"
#include "Game/UIFramework/Components/FadePanel.h"
#include "Game/UIFramework/Components/NamedToggleItem.h"
#include "Game/Tables/FirstScreen/TableSeatModel.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/TypedObject.h"

namespace Game
{
namespace tablenetview
{
namespace lit = GameLiterals::TableScreen;
namespace api = OrvexEngine;

void Warn(const std::string& text)
{
    api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

// The caller's holder owns the new object while the parameter helpers fill it through a plain
// pointer, so the holder must live until the request has been created.
TypedObject& NewData(TypedObjectRef& holder)
{
    holder = TypedObject::NewInstance();
    return *holder;
}
} // namespace tablenetview

void TableNetView::Construct()
{
    ConnectedBehaviour::Construct();
}

// For paths that cannot go on without a controller. Teardown and the lost-connection path look it
// up themselves, because there it may already be gone.
TablePresenter& TableNetView::GetController()
{
    ScriptRef<TablePresenter> controller = ContextController<TablePresenter>(context.Get());
    if (!controller)
        RaiseNullReferenceError();
    return *controller.Get();
}

// May return null; callers have to check.
TableSeatModel* TableNetView::GetModel()
{
    return ContextModel<TableSeatModel>(context.Get()).Get();
}

void TableNetView::Awake()
{
    namespace tv = tablenetview;
    ExpectedKind = kConnectionKindServerClient;
    ScriptRef<OrvexEngine::Object> manager = OrvexEngine::Object::FindObjectOfType(ScriptClassGetTypeObject(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager")));
    SetManager(static_cast<ConnectionManager*>(manager.Get()));
    if (!ManagerAlive())
    {
        tv::Warn(FormatComposite(tv::lit::kMissingObjectFormat, { "TableNetView", "ConnectionManager" }));
        set_enabled(false);
        return;
    }
    // A context set in the scene is kept; the search is only the fallback.
    if (!IsAlive(context.Get()))
        context = OrvexEngine::Object::FindObjectOfType<MessageHub>();
    if (!IsAlive(context.Get()))
    {
        tv::Warn(FormatComposite(tv::lit::kMissingObjectFormat, { "TableNetView", "UiContext" }));
        set_enabled(false);
        return;
    }
    // On a connection of another kind the view stays in the scene but disabled.
    set_enabled(IsCurrentConnection());
}

void TableNetView::Start()
{
    StartView();
}

void TableNetView::StartView()
{
    namespace lit = GameLiterals::TableScreen;
    // A first delay of 0 makes the first keep-alive due at once. It is called by name, so the
    // literal must match the registration in TableNetViewClass.
    InvokeRepeating(ScriptStringNew(lit::kInvokeKeepAlive).Get(), 0.0f, lit::kKeepAliveSeconds);
    Send(GameRequest::Create(std::string(lit::kCmdTableState)));
}

// Registered as OnDestroy in place of the base's, so it has to run the base's teardown itself.
void TableNetView::Shutdown()
{
    ConnectedBehaviour::OnDestroy();
    LeaveOnTeardown();
    CancelInvoke(ScriptStringNew(GameLiterals::TableScreen::kInvokeKeepAlive).Get());
    StopAllCoroutines();
}

void TableNetView::LeaveOnTeardown()
{
    // The screen is going away (another scene loads, or the application ends): the server
    // still learns that the player left, but nothing here may outlive the teardown. The
    // controller's own leave would start the leave wait on this dying view, show the loading
    // overlay over the next scene, or load the lobby in place of the scene being loaded.
    if (!IsAlive(context.Get()))
        return;
    ScriptRef<TablePresenter> controller = ContextController<TablePresenter>(context.Get());
    // A leave already under way has been handled by the controller; a second one is not sent.
    if (!IsAlive(controller.Get()) || controller->leaving)
        return;
    // Raised before the connection check, so the flag stands even when nothing can be sent.
    controller->leaving = true;
    if (!IsCurrentConnection())
        return;
    TableSeatModel* model = GetModel();
    // Standing up is sent while the player is still in the room, and only when one of the seats is
    // the local player's.
    if (IsAlive(model) && model->AnySeatIsLocal())
        StandUp();
    Manager->LeaveRoom(Manager->GetRoomId());
}

// The full leave, decided by the controller; LeaveTable below is only the network part with its
// timeout.
void TableNetView::LeaveViaController()
{
    GetController().LeaveTable();
}

void TableNetView::Unimplemented()
{
    RaiseNotImplementedError("The method or operation is not implemented.");
}

// The server's confirmation of a leave. The leaving flag is cleared before the exit, so the
// timeout coroutine cannot exit to the lobby a second time; other players' departures are ignored.
void TableNetView::OnUserLeftRoom(int32_t, const std::string&, bool isMe)
{
    if (!isMe)
        return;
    TablePresenter& controller = GetController();
    controller.SetLeaving(false);
    controller.ExitToLobby();
    StopAllCoroutines();
}

void TableNetView::OnConnectionLost(const std::string&)
{
    // The message can outlive the view, so its callback holds a reference and still answers true
    // when the view is dead.
    ScriptRef<TableNetView> self(this);
    UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(GameLiterals::TableScreen::kLocConnectionLost), [self] {
        return IsAlive(self.Get()) ? self->OnLostConfirmed() : true;
    });
}

// A missing controller is accepted here: the coroutines are stopped and the message is answered
// all the same.
bool TableNetView::OnLostConfirmed()
{
    ScriptRef<TablePresenter> controller = ContextController<TablePresenter>(context.Get());
    if (IsAlive(controller.Get()))
        controller->ExitToLobby();
    StopAllCoroutines();
    return true;
}

void TableNetView::KeepAlive()
{
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    Manager->Send(GameRequest::Create(std::string(GameLiterals::TableScreen::kCmdKeepAlive), TypedObject::NewInstance()));
}

// The controller's leaving flag must be up before this call: the timeout ends at the first check
// that finds it down, and then nothing covers a server that does not reply.
void TableNetView::LeaveTable()
{
    StartCoroutine(TableLeaveTimeout());
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    Manager->LeaveRoom(Manager->GetRoomId());
}

// Waits for the leaving flag to fall, checking once per frame, and exits to the lobby by itself
// when the deadline passes first. Were the timeout 5 s and the start at 100, the exit would come
// on the first check after 105.
ScriptCoroutine TableNetView::TableLeaveTimeout()
{
    leaveDeadline = OrvexEngine::Time::get_fixedTime() + GameLiterals::TableScreen::kLeaveTimeoutSeconds;
    while (true)
    {
        // Fetched anew on each round, so no reference to the controller is carried across a wait.
        TablePresenter& controller = GetController();
        if (!controller.IsLeaving())
        {
            co_yield NewWaitForEndOfFrame();
            co_return;
        }
        if (OrvexEngine::Time::get_fixedTime() > leaveDeadline)
        {
            leaveDeadline = 0.0f;
            // Cleared before the exit, as in OnUserLeftRoom, so the leave counts as finished even
            // though no confirmation came.
            controller.SetLeaving(false);
            controller.ExitToLobby();
            co_return;
        }
        co_yield NewWaitForEndOfFrame();
    }
}

void TableNetView::SetAutoRebuy(double amount)
{
    namespace lit = GameLiterals::TableScreen;
    // Converted before any data is built, so a failing conversion leaves nothing half sent; the
    // other chip requests do the same.
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    // Reads from the inside out: new object, then the enabled flag, then the amount.
    RequestParameters::WithInt(&RequestParameters::WithBool(&tablenetview::NewData(data), lit::kKeyEnabled, true), lit::kKeyAmount, chips);
    Send(GameRequest::Create(std::string(lit::kCmdAutoRebuy), data));
}

// Switching off sends the same command with the same two keys, false and 0, rather than leaving
// the amount out.
void TableNetView::ClearAutoRebuy()
{
    namespace lit = GameLiterals::TableScreen;
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithBool(&tablenetview::NewData(data), lit::kKeyEnabled, false), lit::kKeyAmount, 0);
    Send(GameRequest::Create(std::string(lit::kCmdAutoRebuy), data));
}

void TableNetView::StandUp()
{
    Send(GameRequest::Create(std::string(GameLiterals::TableScreen::kCmdStandUp)));
}

// Common path of call, raise and fold.
void TableNetView::SendPlayerAction(const char* action, std::optional<double> amount)
{
    namespace lit = GameLiterals::TableScreen;
    // Converted first: an amount out of range sends nothing.
    const int32_t chips = amount ? RequestParameters::ConvertDoubleToInt32(*amount) : 0;
    TypedObjectRef data;
    TypedObject& object = RequestParameters::WithText(&tablenetview::NewData(data), lit::kKeyAction, std::string(action));
    // The key depends on an amount being given, not on its value: a call of 0 still sends 0, while
    // a fold sends no amount key at all.
    if (amount)
        RequestParameters::WithInt(&object, lit::kKeyActionAmount, chips);
    Send(GameRequest::Create(std::string(lit::kCmdPlayerAction), data));
}

void TableNetView::ActCall(double amount)
{
    SendPlayerAction(GameLiterals::TableScreen::kActionCall, amount);
}

void TableNetView::ActRaise(double amount)
{
    SendPlayerAction(GameLiterals::TableScreen::kActionRaise, amount);
}

void TableNetView::ActFold()
{
    SendPlayerAction(GameLiterals::TableScreen::kActionFold, std::nullopt);
}

// Has the same data as TopUp, one chips key; only the command tells the server which is meant.
void TableNetView::Rebuy(double amount)
{
    namespace lit = GameLiterals::TableScreen;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&tablenetview::NewData(data), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdRebuy), data));
}

// Asks only while the controller has a sit-down pending; otherwise nothing is sent.
void TableNetView::RequestBalanceIfSitPending()
{
    if (GetController().IsSitPending())
        RequestBalance();
}

void TableNetView::RequestBalance()
{
    Send(GameRequest::Create(std::string(GameLiterals::TableScreen::kCmdGetBalance), TypedObject::NewInstance()));
}

void TableNetView::SitBack()
{
    Send(GameRequest::Create(std::string(GameLiterals::TableScreen::kCmdSitBack)));
}

void TableNetView::SendSticker(const std::string& name)
{
    namespace lit = GameLiterals::TableScreen;
    TypedObjectRef data;
    RequestParameters::WithText(&tablenetview::NewData(data), lit::kKeySticker, name);
    Send(GameRequest::Create(std::string(lit::kCmdSticker), data));
}

void TableNetView::SitDown(int32_t seat, double amount)
{
    namespace lit = GameLiterals::TableScreen;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithInt(&tablenetview::NewData(data), lit::kKeySeat, seat), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdSitDown), data));
}

void TableNetView::SendChat(const std::string& message)
{
    namespace lit = GameLiterals::TableScreen;
    TypedObjectRef data;
    RequestParameters::WithText(&tablenetview::NewData(data), lit::kKeyChatText, message);
    Send(GameRequest::Create(std::string(lit::kCmdChat), data));
}

void TableNetView::TopUp(double amount)
{
    namespace lit = GameLiterals::TableScreen;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&tablenetview::NewData(data), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdTopUp), data));
}

// Registers once and returns the existing class on later calls.
ScriptClass* TableNetViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    if (ScriptClass* existing = ScriptClassFromName(image, "", "TableNetView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TableNetView>(image, "", "TableNetView", ConnectedBehaviourClass());
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&TableNetView::context));
    // Run-time state of the leave wait, kept out of the scene's data.
    ScriptAddField(klass, "leaveDeadline", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&TableNetView::leaveDeadline));
    ScriptAddVoidMethod<TableNetView, &TableNetView::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<TableNetView, &TableNetView::Awake>(klass, "Awake");
    ScriptAddVoidMethod<TableNetView, &TableNetView::Start>(klass, "Start");
    // Registered before the base's messages: the view's tear-down runs the base's.
    ScriptAddVoidMethod<TableNetView, &TableNetView::Shutdown>(klass, "OnDestroy");
    // The name used here is the one StartView repeats and Shutdown cancels; all three must stay
    // the same literal.
    ScriptAddVoidMethod<TableNetView, &TableNetView::KeepAlive>(klass, GameLiterals::TableScreen::kInvokeKeepAlive);
    ScriptAddCoroutineMethod<TableNetView, &TableNetView::TableLeaveTimeout>(klass, "TableLeaveTimeout");
    // Hands the base the view's own handlers for replies, a lost connection and users leaving the
    // room.
    AddConnectedBehaviourMembers(klass, TableListenerHooks<TableNetView, &TableNetView::OnExtensionReply, &TableNetView::OnConnectionLost, &TableNetView::OnUserLeftRoom>());
    return klass;
}

// Makes the screen's script classes known by name. Repeating the call is harmless for the classes
// whose functions look for an existing registration first, and those functions request their base
// class themselves, so they do not depend on the order here.
void RegisterTableScreenClasses()
{
    TableSeatModelClass();
    TablePresenterClass();
    TableNetViewClass();
    PlayerSeatViewClass();
    NamedToggleItemClass();
    FadePanelClass();
    RaiseSliderPanelClass();
    SitInDialogClass();
    TickerTextClass();
    WinBannerClass();
    AmountChoicePanelClass();
    TableViewClass();
    CardDealerClass();
    CardRowViewClass();
    EmptySeatButtonClass();
    ExpandMenuPanelClass();
    RegisterTableScreenSceneClass();
    HandStrengthMeterClass();
}
} // namespace Game
