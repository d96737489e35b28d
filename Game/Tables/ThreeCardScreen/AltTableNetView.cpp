/*
 * Links the three-card table's controller to the server connection. Awake finds the manager and
 * the message hub, and Start begins the keep-alive and asks for the table state. The request
 * methods pack their arguments into a TypedObject and return nothing; what the server answers
 * comes back later through OnExtensionReply. Leaving has two ways out, the room-left event or a
 * deadline, and both go through the controller's leave-requested flag. The registration functions
 * at the end bind the names under which the script runtime finds these methods.
 */
#include "Game/Tables/ThreeCardScreen/AltTableNetView.h"
#include "Game/Tables/ThreeCardScreen/ThreeCardScreenScene.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TableScreenLiterals.h"
#include "Game/Literals/ThreeCardTableLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/TableListenerHooks.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/ThreeCardScreen/AltChipFlyer.h"
#include "Game/Tables/ThreeCardScreen/AltTableController.h"
#include "Game/Tables/ThreeCardScreen/AltTableSeatModel.h"
#include "Game/Tables/ThreeCardScreen/AltTableView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/TypedObject.h"

namespace Game
{
namespace alttablenetview
{
namespace lit = GameLiterals::ThreeCardTable;

// Puts a fresh object in the caller's holder and returns a reference into it, so the parameter
// helpers can be nested around the call. The reference lasts only as long as the holder keeps the
// object.
TypedObject& NewData(TypedObjectRef& holder)
{
    holder = TypedObject::NewInstance();
    return *holder;
}
} // namespace alttablenetview

void AltTableNetView::Construct()
{
    ConnectedBehaviour::Construct();
}

AltTableController& AltTableNetView::GetController()
{
    // Looked up again on each call instead of being cached, so a long-running caller such as the
    // leave wait does not hold on to an old controller.
    ScriptRef<AltTableController> controller = ContextController<AltTableController>(context.Get());
    if (!controller)
        RaiseNullReferenceError();
    return *controller.Get();
}

void AltTableNetView::Awake()
{
    ExpectedKind = kConnectionKindServerClient;
    ScriptRef<OrvexEngine::Object> manager = OrvexEngine::Object::FindObjectOfType(
        ScriptClassGetTypeObject(ScriptClassFromName(ScriptRegisterImage(kContentAssemblyName), "", "ConnectionManager")));
    SetManager(static_cast<ConnectionManager*>(manager.Get()));
    // A context that is already set and alive is kept; the scene is searched only without one.
    if (!IsAlive(context.Get()))
        context = OrvexEngine::Object::FindObjectOfType<MessageHub>();
    if (!ManagerAlive() || !IsAlive(context.Get()))
    {
        // Names one missing object: the manager if it is gone, even when the context is missing
        // too, otherwise the context.
        OrvexEngine::Debug::LogWarning(ScriptStringNew(FormatComposite(GameLiterals::TableScreen::kMissingObjectFormat,
                                                                       { "AltTableNetView", ManagerAlive() ? "UiContext" : "ConnectionManager" })
                                                           .c_str())
                                           .Get());
        set_enabled(false);
        return;
    }
    set_enabled(IsCurrentConnection());
}

void AltTableNetView::Start()
{
    namespace lit = GameLiterals::ThreeCardTable;
    // Invoked by name, so the literal must match the one AltTableNetViewClass registers for
    // KeepAlive. With no initial delay and the 60 s period, the calls fall at about 0, 60 and 120
    // s.
    InvokeRepeating(ScriptStringNew(lit::kInvokeKeepAlive).Get(), 0.0f, lit::kKeepAliveSeconds);
    Send(GameRequest::Create(std::string(lit::kCmdTableState)));
}

void AltTableNetView::Shutdown()
{
    ConnectedBehaviour::OnDestroy();
    CancelInvoke(ScriptStringNew(GameLiterals::ThreeCardTable::kInvokeKeepAlive).Get());
    StopAllCoroutines();
}

void AltTableNetView::OnUserLeftRoom(int32_t, const std::string&, bool isMe)
{
    // Other players leaving the room change nothing here; only the local player's own exit leads
    // to the lobby.
    if (!isMe)
        return;
    AltTableController& controller = GetController();
    // The flag is cleared and the coroutines are stopped so that the leave wait cannot reach its
    // deadline and exit to the lobby a second time.
    controller.SetLeaveRequested(false);
    AltTableController::ExitToLobby();
    StopAllCoroutines();
}

void AltTableNetView::OnConnectionLost(const std::string&)
{
    // The exit waits for the message's callback. The lambda captures nothing, as ExitToLobby is
    // static, so it does not depend on this view still existing.
    UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(GameLiterals::TableScreen::kLocConnectionLost), [] {
        AltTableController::ExitToLobby();
        return true;
    });
}

ScriptCoroutine AltTableNetView::AltTableLeaveTimeout()
{
    // With the 15 s limit, a wait begun at fixed time 100 gets the deadline 115. The comparison
    // below is strict, so exactly 115 still waits and the first frame past it exits.
    leaveDeadline = OrvexEngine::Time::get_fixedTime() + GameLiterals::ThreeCardTable::kLeaveTimeoutSeconds;
    while (true)
    {
        AltTableController& controller = GetController();
        // Checked before the deadline on every pass: once the flag is cleared, the wait ends
        // without touching the lobby.
        if (!controller.LeaveRequested())
            co_return;
        if (OrvexEngine::Time::get_fixedTime() > leaveDeadline)
        {
            leaveDeadline = 0.0f;
            controller.SetLeaveRequested(false);
            AltTableController::ExitToLobby();
            co_return;
        }
        co_yield NewWaitForEndOfFrame();
    }
}

// ---- Requests ---------------------------------------------------------------------------------

void AltTableNetView::KeepAlive()
{
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    Manager->Send(GameRequest::Create(std::string(GameLiterals::ThreeCardTable::kCmdKeepAlive), TypedObject::NewInstance()));
}

void AltTableNetView::StandUp()
{
    Send(GameRequest::Create(std::string(GameLiterals::ThreeCardTable::kCmdStandUp)));
}

void AltTableNetView::SendPlayerAction(const char* action, std::optional<double> amount)
{
    namespace lit = GameLiterals::ThreeCardTable;
    // Converted first: an amount out of range sends nothing.
    const int32_t chips = amount ? RequestParameters::ConvertDoubleToInt32(*amount) : 0;
    TypedObjectRef data;
    TypedObject& object = RequestParameters::WithText(&alttablenetview::NewData(data), lit::kKeyAction, std::string(action));
    // A fold passes no amount, so its request has no amount key at all, which differs from sending
    // 0.
    if (amount)
        RequestParameters::WithInt(&object, lit::kKeyActionAmount, chips);
    Send(GameRequest::Create(std::string(lit::kCmdPlayerAction), data));
}

void AltTableNetView::ActCall(double amount)
{
    SendPlayerAction(GameLiterals::ThreeCardTable::kActionCall, amount);
}

void AltTableNetView::ActRaise(double amount)
{
    SendPlayerAction(GameLiterals::ThreeCardTable::kActionRaise, amount);
}

void AltTableNetView::ActFold()
{
    SendPlayerAction(GameLiterals::ThreeCardTable::kActionFold, std::nullopt);
}

void AltTableNetView::SetAutoRebuy(double amount)
{
    namespace lit = GameLiterals::ThreeCardTable;
    // Converted before the request is built, rounding half to even: 2.5 becomes 2 and 3.5 becomes
    // 4.
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithBool(&alttablenetview::NewData(data), lit::kKeyEnabled, true), lit::kKeyAmount, chips);
    Send(GameRequest::Create(std::string(lit::kCmdAutoRebuy), data));
}

// Uses the same command as SetAutoRebuy and still sends both keys, with enabled false and the
// amount 0.
void AltTableNetView::ClearAutoRebuy()
{
    namespace lit = GameLiterals::ThreeCardTable;
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithBool(&alttablenetview::NewData(data), lit::kKeyEnabled, false), lit::kKeyAmount, 0);
    Send(GameRequest::Create(std::string(lit::kCmdAutoRebuy), data));
}

void AltTableNetView::SendChat(const std::optional<std::string>& text)
{
    namespace lit = GameLiterals::ThreeCardTable;
    TypedObjectRef data;
    RequestParameters::WithText(&alttablenetview::NewData(data), lit::kKeyChatText, text);
    Send(GameRequest::Create(std::string(lit::kCmdChat), data));
}

// Carries the same single chips key as Rebuy; only the command tells the two apart, and both
// replies go to the handler that sets the seat's chips.
void AltTableNetView::TopUp(double amount)
{
    namespace lit = GameLiterals::ThreeCardTable;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&alttablenetview::NewData(data), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdTopUp), data));
}

void AltTableNetView::SendSticker(const std::optional<std::string>& text)
{
    namespace lit = GameLiterals::ThreeCardTable;
    TypedObjectRef data;
    RequestParameters::WithText(&alttablenetview::NewData(data), lit::kKeySticker, text);
    Send(GameRequest::Create(std::string(lit::kCmdSticker), data));
}

void AltTableNetView::SitDown(int32_t seat, double amount)
{
    namespace lit = GameLiterals::ThreeCardTable;
    // An amount that fails to convert raises before anything is sent, so no reply comes to end the
    // pending seat choice.
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithInt(&alttablenetview::NewData(data), lit::kKeySeat, seat), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdSitDown), data));
}

void AltTableNetView::Rebuy(double amount)
{
    namespace lit = GameLiterals::ThreeCardTable;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&alttablenetview::NewData(data), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdRebuy), data));
}

void AltTableNetView::RequestBalanceIfSitPending()
{
    // The reply handler tests SitPending again before it offers the seat, because the choice may
    // have ended while the request was under way.
    if (GetController().SitPending())
        RequestBalance();
}

void AltTableNetView::RequestBalance()
{
    Send(GameRequest::Create(std::string(GameLiterals::ThreeCardTable::kCmdGetBalance), TypedObject::NewInstance()));
}

void AltTableNetView::LeaveRoom()
{
    // The caller must have set the controller's leave-requested flag by now: the wait returns on
    // its first pass when the flag is clear, leaving no timeout behind the request.
    StartCoroutine(AltTableLeaveTimeout());
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    Manager->LeaveRoom(Manager->GetRoomId());
}

ScriptClass* AltTableNetViewClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // Repeated calls return the class already registered, so its members are added only once.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "AltTableNetView"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<AltTableNetView>(image, "", "AltTableNetView", ConnectedBehaviourClass());
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&AltTableNetView::context));
    ScriptAddVoidMethod<AltTableNetView, &AltTableNetView::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<AltTableNetView, &AltTableNetView::Awake>(klass, "Awake");
    ScriptAddVoidMethod<AltTableNetView, &AltTableNetView::Start>(klass, "Start");
    // Registered before the base's messages: the view's tear-down runs the base's.
    ScriptAddVoidMethod<AltTableNetView, &AltTableNetView::Shutdown>(klass, "OnDestroy");
    // Registered under the literal that Start and Shutdown use to schedule and cancel it.
    ScriptAddVoidMethod<AltTableNetView, &AltTableNetView::KeepAlive>(klass, GameLiterals::ThreeCardTable::kInvokeKeepAlive);
    ScriptAddCoroutineMethod<AltTableNetView, &AltTableNetView::AltTableLeaveTimeout>(klass, "AltTableLeaveTimeout");
    AddConnectedBehaviourMembers(
        klass, TableListenerHooks<AltTableNetView, &AltTableNetView::OnExtensionReply, &AltTableNetView::OnConnectionLost, &AltTableNetView::OnUserLeftRoom>());
    return klass;
}

void RegisterThreeCardScreenClasses()
{
    AltTableSeatModelClass();
    AltTableViewClass();
    AltTableControllerClass();
    AltTableNetViewClass();
    AltSeatViewClass();
    AltChipFlyerClass();
    AltEmptySeatButtonClass();
    HandStrengthMeterClass();
    RegisterThreeCardScreenSceneClass();
}
} // namespace Game
