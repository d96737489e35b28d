/*
 * Connects the second table variant's view to the server: player moves go out as named requests,
 * and server messages come in by name and reach one handler each. Awake finds the manager and the
 * hub, Start asks for the table state and begins the keep-alive, and OnDisable ends both the table
 * visit and the repeat. The dispatch and CommandIndex share one numbering, the row order of a
 * single array. A leave is coordinated through the view's leavePending flag, which must be set
 * before LeaveRoom runs; LeaveWatch polls it and OnUserExitRoom clears it.
 */
#include "Game/Tables/PokerScreen/TableNetController.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/GameScripts.h"
#include "Game/Helpers/TextHelpers.h"
#include "Game/Literals/TablePokerScreenLiterals.h"
#include "Game/Network/ConnectionManager.h"
#include "Game/Network/GameErrors.h"
#include "Game/Network/GameRequest.h"
#include "Game/Network/TableListenerHooks.h"
#include "Game/Services/Localization.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/PokerScreen/AnnouncementBanner.h"
#include "Game/Tables/PokerScreen/CardRowView.h"
#include "Game/Tables/PokerScreen/IndexedPressElement.h"
#include "Game/Tables/PokerScreen/RaiseSliderPanel.h"
#include "Game/Tables/PokerScreen/SlidingMenu.h"
#include "Game/Tables/PokerScreen/TickerText.h"
#include "Game/Tables/PokerScreen/TableRecordPanels.h"
#include "Game/Tables/PokerScreen/TopUpPanel.h"
#include "Game/Tables/PokerScreen/PlayerSeatView.h"
#include "Game/Tables/PokerScreen/PokerCardDealer.h"
#include "Game/Tables/PokerScreen/PokerTableModel.h"
#include "Game/Tables/PokerScreen/PokerTableScreen.h"
#include "Game/Tables/PokerScreen/TableViewsScene.h"
#include "Game/Tables/PokerScreen/PokerTableView.h"
#include "Game/UIFramework/Core/UiContext.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Input/Time.h"
#include "ServerClient/Data/TypedObject.h"

#include <cmath>
#include <unordered_map>

namespace Game::TableViews
{
namespace tablenetcontroller_detail
{
namespace lit = GameLiterals::TableViews;
namespace api = OrvexEngine;

void Warn(const std::string& text)
{
    api::Debug::LogWarning(ScriptStringNew(text.c_str()).Get());
}

// Puts a new object into the caller's holder and returns it by reference, so that the With calls
// can be nested round it. The reference is good only while the holder keeps that object.
TypedObject& NewData(TypedObjectRef& holder)
{
    holder = TypedObject::NewInstance();
    return *holder;
}

using Handler = void (TableNetController::*)(const std::shared_ptr<TypedObject>&);

// One row of the dispatch. Its position in the array is the index that CommandIndex returns and
// OnCommand uses.
struct Command
{
    const char* name;
    Handler handler;
};

// The table protocol's commands by index; the order is the protocol's.
const Command kCommands[24] = {
    { lit::kCmdTableState, &TableNetController::OnTableState },
    { lit::kCmdSeatRequest, &TableNetController::OnSeatRequestReply },
    { lit::kCmdSitDown, &TableNetController::OnSitDownResult },
    { lit::kCmdStandUp, &TableNetController::OnSeatVacated },
    { lit::kCmdStackChanged, &TableNetController::OnStackChanged },
    { lit::kCmdBuyChips, &TableNetController::OnBuyChipsReply },
    { lit::kCmdRequestRefused, &TableNetController::OnRequestRefused },
    { lit::kCmdNewHand, &TableNetController::OnNewHand },
    { lit::kCmdTableNumber, &TableNetController::OnTableNumber },
    { lit::kCmdDeal, &TableNetController::OnDeal },
    { lit::kCmdPlayerAction, &TableNetController::OnPlayerAction },
    { lit::kCmdTurn, &TableNetController::OnTurn },
    { lit::kCmdPots, &TableNetController::OnPots },
    { lit::kCmdCardsShown, &TableNetController::OnCardsShown },
    { lit::kCmdYourOptions, &TableNetController::OnYourOptions },
    { lit::kCmdShowdown, &TableNetController::OnShowdown },
    { lit::kCmdJackpotChoice, &TableNetController::OnIgnoredCommand },
    { lit::kCmdLabelledAmount, &TableNetController::OnLabelledAmount },
    { lit::kCmdAnnouncement, &TableNetController::OnAnnouncement },
    { lit::kCmdCounterAmount, &TableNetController::OnCounterAmount },
    { lit::kCmdChat, &TableNetController::OnChatMessage },
    { lit::kCmdTableNotice, &TableNetController::OnTableNotice },
    { lit::kCmdDealerMoved, &TableNetController::OnDealerMoved },
    { lit::kCmdSticker, &TableNetController::OnSticker },
};

// Built once on first use and kept for the run.
const std::unordered_map<std::string, int32_t>& CommandTable()
{
    static const std::unordered_map<std::string, int32_t> table = [] {
        std::unordered_map<std::string, int32_t> made(24);
        // The bound has to follow the array's size: a row past it would compile but never be found
        // by name. Of two rows with the same name the first would win, since emplace does not
        // replace.
        for (int32_t i = 0; i < 24; ++i)
            made.emplace(kCommands[i].name, i);
        return made;
    }();
    return table;
}
} // namespace tablenetcontroller_detail

void TableNetController::Construct()
{
    ConnectedBehaviour::Construct();
}

// Looks the view up through the hub on each call instead of keeping a pointer, so a caller gets
// the hub's present view or an exception, not a null.
PokerTableView& TableNetController::GetView()
{
    ScriptRef<PokerTableView> view = ContextController<PokerTableView>(context.Get());
    if (!view)
        RaiseNullReferenceError();
    return *view.Get();
}

// Unlike GetView, this passes a missing model on as null, so the caller has to check.
PokerTableModel* TableNetController::GetModel()
{
    return ContextModel<PokerTableModel>(context.Get()).Get();
}

void TableNetController::Awake()
{
    namespace d = tablenetcontroller_detail;
    ExpectedKind = kConnectionKindServerClient;
    SetManager(OrvexEngine::Object::FindObjectOfType<ConnectionManager>().Get());
    if (!ManagerAlive())
    {
        d::Warn(FormatComposite(d::lit::kMissingComponentFormat, { "Table2NetController", "ConnectionManager" }));
        set_enabled(false);
        return;
    }
    // A live hub already assigned to the field is kept; the scene is searched only without one.
    // The search can come back empty too, hence the second check.
    if (!IsAlive(context.Get()))
        context = OrvexEngine::Object::FindObjectOfType<MessageHub>();
    if (!IsAlive(context.Get()))
    {
        d::Warn(FormatComposite(d::lit::kMissingComponentFormat, { "Table2NetController", "MessageHub" }));
        set_enabled(false);
        return;
    }
    // Finding both parts is not enough to run: IsCurrentConnection has the last word on the
    // enabled state.
    set_enabled(IsCurrentConnection());
}

void TableNetController::Start()
{
    namespace lit = GameLiterals::TableViews;
    // The repeat is started by method name and with no delay, so the first keep-alive does not
    // wait for the interval to pass.
    InvokeRepeating(ScriptStringNew(lit::kInvokeKeepAlive).Get(), 0.0f, lit::kKeepAliveSeconds);
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    Manager->Send(GameRequest::Create(std::string(lit::kCmdTableState)));
}

void TableNetController::OnDisable()
{
    ConnectedBehaviour::OnDisable();
    GetView().LeaveTable();
    CancelInvoke(ScriptStringNew(GameLiterals::TableViews::kInvokeKeepAlive).Get());
    // Comes last so that it also ends a leave watch that the view's leave above may have started.
    StopAllCoroutines();
}

void TableNetController::OnCommand(const std::optional<std::string>& command, const std::shared_ptr<TypedObject>& data)
{
    namespace d = tablenetcontroller_detail;
    if (command)
    {
        // For example, kCmdDeal is found at index 9, whose row holds OnDeal. An index of -1 has no
        // row and falls through to the log line.
        const int32_t index = CommandIndex(*command);
        if (index >= 0)
        {
            (this->*d::kCommands[index].handler)(data);
            return;
        }
    }
    // Data may be null, here and in the handlers, which receive it unchecked.
    const std::string dump = data ? data->GetDump(true) : std::string("null");
    OrvexEngine::Debug::Log(ScriptStringNew(FormatComposite(d::lit::kUnknownCommandFormat, { command.value_or("null"), dump }).c_str()).Get());
}

void TableNetController::OnConnectionLost(const std::string&)
{
    // The message can outlive the controller, so the callback holds a reference and tests that the
    // object is still alive when it runs. It answers true either way; with the controller gone it
    // does nothing else.
    ScriptRef<TableNetController> self(this);
    UIManager::GetInstance()->ShowMessageWithCallback(Localization::Get(GameLiterals::TableViews::kLocConnectionLost), [self] {
        return IsAlive(self.Get()) ? self->ExitToLobby() : true;
    });
}

void TableNetController::OnUserExitRoom(int32_t, const std::string&, bool isLocalUser)
{
    // Other players' leaves arrive through the same event and must not move this player.
    if (!isLocalUser)
        return;
    PokerTableView& view = GetView();
    // Clearing the flag here and stopping the coroutines below keep a waiting LeaveWatch from
    // sending the player to the lobby a second time at its deadline.
    view.leavePending = false;
    view.ReturnToLobby();
    StopAllCoroutines();
}

void TableNetController::LeaveTable()
{
    GetView().LeaveTable();
}

void TableNetController::LeaveRoom()
{
    // The watch starts before the request, so the deadline already stands when the leave goes out.
    // It takes a clear leavePending for a finished leave and would then end without guarding
    // anything.
    StartCoroutine(LeaveWatch());
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    Manager->LeaveRoom(Manager->GetRoomId());
}

bool TableNetController::ExitToLobby()
{
    // Does not use GetView, which raises when there is no view: here a missing or destroyed view
    // only skips the lobby step, and the coroutines are still stopped.
    ScriptRef<PokerTableView> view = ContextController<PokerTableView>(context.Get());
    if (IsAlive(view.Get()))
        view->ReturnToLobby();
    StopAllCoroutines();
    return true;
}

void TableNetController::NotImplemented()
{
    RaiseNotImplementedError("The method or operation is not implemented.");
}

ScriptCoroutine TableNetController::LeaveWatch()
{
    // Started at fixed time 100 with a limit of 15 s, the deadline is 115. The comparison below is
    // strict, so at exactly 115 the watch still waits.
    leaveDeadline = OrvexEngine::Time::get_fixedTime() + GameLiterals::TableViews::kLeaveTimeoutSeconds;
    while (true)
    {
        PokerTableView& view = GetView();
        // Tested before the deadline, so a leave confirmed in the frame of the timeout counts as
        // confirmed.
        if (!view.leavePending)
        {
            co_yield NewWaitForEndOfFrame();
            co_return;
        }
        if (OrvexEngine::Time::get_fixedTime() > leaveDeadline)
        {
            leaveDeadline = 0.0f;
            // Marks the leave as over although no confirmation came, so nothing goes on waiting
            // for it.
            view.leavePending = false;
            view.ReturnToLobby();
            co_return;
        }
        co_yield NewWaitForEndOfFrame();
    }
}

// ---- Requests ---------------------------------------------------------------------------------

void TableNetController::SendKeepAlive()
{
    if (Manager.Get() == nullptr)
        RaiseNullReferenceError();
    // A fresh empty object each time: the session's keep-alives are distinct requests.
    Manager->Send(GameRequest::Create(std::string(GameLiterals::TableViews::kCmdKeepAlive), TypedObject::NewInstance()));
}

// Carries an empty object of its own, unlike SendStandUp, which passes none and gets the shared
// one.
void TableNetController::SendSeatRequest()
{
    Send(GameRequest::Create(std::string(GameLiterals::TableViews::kCmdSeatRequest), TypedObject::NewInstance()));
}

void TableNetController::RequestSeat()
{
    if (GetView().seatRequestPending)
        SendSeatRequest();
}

void TableNetController::SendSitDown(int32_t seat, double buyIn)
{
    namespace lit = GameLiterals::TableViews;
    // Converted before anything is built, so an overflow leaves by exception with no request made.
    // Ties go to the even neighbour: 1250.5 gives 1250 and 1251.5 gives 1252.
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(buyIn);
    TypedObjectRef data;
    // Nested calls run from the inside out: the object is created, the seat is put, then the
    // chips. The entries keep that order.
    RequestParameters::WithInt(&RequestParameters::WithInt(&tablenetcontroller_detail::NewData(data), lit::kKeySeat, seat), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdSitDown), data));
}

void TableNetController::SendStandUp()
{
    Send(GameRequest::Create(std::string(GameLiterals::TableViews::kCmdStandUp)));
}

void TableNetController::SendBuyChips(double amount)
{
    namespace lit = GameLiterals::TableViews;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&tablenetcontroller_detail::NewData(data), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdBuyChips), data));
}

// The amount is an int32 already, so nothing is rounded. A call of 0 still carries its amount key.
void TableNetController::SendCall(int32_t amount)
{
    namespace lit = GameLiterals::TableViews;
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithText(&tablenetcontroller_detail::NewData(data), lit::kKeyAction, std::string(lit::kActionCall)),
                               lit::kKeyActionAmount, amount);
    Send(GameRequest::Create(std::string(lit::kCmdPlayerAction), data));
}

// Call, raise and fold share one command and differ by the action text. Here 40.5 goes out as 40.
void TableNetController::SendRaise(double amount)
{
    namespace lit = GameLiterals::TableViews;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithText(&tablenetcontroller_detail::NewData(data), lit::kKeyAction, std::string(lit::kActionRaise)),
                               lit::kKeyActionAmount, chips);
    Send(GameRequest::Create(std::string(lit::kCmdPlayerAction), data));
}

// Puts no amount key at all, not even a zero.
void TableNetController::SendFold()
{
    namespace lit = GameLiterals::TableViews;
    TypedObjectRef data;
    RequestParameters::WithText(&tablenetcontroller_detail::NewData(data), lit::kKeyAction, std::string(lit::kActionFold));
    Send(GameRequest::Create(std::string(lit::kCmdPlayerAction), data));
}

void TableNetController::SendJackpotChoice(bool enabled, double amount)
{
    namespace lit = GameLiterals::TableViews;
    // With the choice off the amount is not looked at, so a value such as 3e12 cannot raise the
    // overflow error and 0 is sent.
    const int32_t chips = enabled ? RequestParameters::ConvertDoubleToInt32(amount) : 0;
    TypedObjectRef data;
    RequestParameters::WithInt(&RequestParameters::WithBool(&tablenetcontroller_detail::NewData(data), lit::kKeyJackpotFlag, enabled), lit::kKeyAmount, chips);
    Send(GameRequest::Create(std::string(lit::kCmdJackpotChoice), data));
}

void TableNetController::SendChat(const std::string& text)
{
    namespace lit = GameLiterals::TableViews;
    TypedObjectRef data;
    RequestParameters::WithText(&tablenetcontroller_detail::NewData(data), lit::kKeyChatText, text);
    Send(GameRequest::Create(std::string(lit::kCmdChat), data));
}

// Uses the same chips key as SendBuyChips, under another command. A negative amount passes
// through: -2.5 rounds to -2.
void TableNetController::SendAmountRequest(double amount)
{
    namespace lit = GameLiterals::TableViews;
    const int32_t chips = RequestParameters::ConvertDoubleToInt32(amount);
    TypedObjectRef data;
    RequestParameters::WithInt(&tablenetcontroller_detail::NewData(data), lit::kKeyChips, chips);
    Send(GameRequest::Create(std::string(lit::kCmdAmountRequest), data));
}

void TableNetController::SendSticker(const std::string& name)
{
    namespace lit = GameLiterals::TableViews;
    TypedObjectRef data;
    RequestParameters::WithText(&tablenetcontroller_detail::NewData(data), lit::kKeySticker, name);
    Send(GameRequest::Create(std::string(lit::kCmdSticker), data));
}

// ---- Handlers ---------------------------------------------------------------------------------

void TableNetController::OnRequestRefused(const std::shared_ptr<TypedObject>& data)
{
    const ReplyFields reply = ReadReply(data);
    UIManager* ui = UIManager::GetInstance();
    // Done before the code is looked at, so that a quiet refusal also takes the loading overlay
    // away.
    ui->HideLoading(true);
    // These three codes show no text. Null data reads as code 0 and is therefore quiet as well.
    if (reply.code == 0 || reply.code == 9 || reply.code == 10)
        return;
    ui->ShowMessage(Localization::Get(GameLiterals::TableViews::kLocRequestRefused));
}

// Gives kCmdJackpotChoice a row in the table; without one its replies would be logged as unknown
// commands.
void TableNetController::OnIgnoredCommand(const std::shared_ptr<TypedObject>&)
{
}

// ---- Codes ------------------------------------------------------------------------------------

OptionalCard TableNetController::DecodeCard(int32_t code)
{
    namespace lit = GameLiterals::TableViews;
    if (code == 0)
        return std::nullopt;
    // Through a float and rounded down, as the protocol's other side computes it.
    const int32_t suit = int32_t(std::floor(float(code / lit::kCardSuitFactor)));
    // For 300012 the division gives suit 3 and the remainder rank 12. Both truncate toward zero,
    // so -100003 gives suit -1 and rank -3.
    int32_t rank = code % lit::kCardSuitFactor;
    if (rank == 14)
        rank = 1;
    const bool rankValid = rank >= 1 && rank <= 13;
    // Only warns and does not return yet, so a code with both parts bad logs both warnings.
    if (!rankValid)
        tablenetcontroller_detail::Warn(FormatComposite(lit::kInvalidRankFormat, { std::to_string(rank), std::to_string(code) }));
    if (suit < 1 || suit > 4)
    {
        tablenetcontroller_detail::Warn(FormatComposite(lit::kInvalidSuitFormat, { std::to_string(suit), std::to_string(code) }));
        return std::nullopt;
    }
    if (!rankValid)
        return std::nullopt;
    return PlayingCard{ uint8_t(suit), rank };
}

// Gives one entry per code, in order. A code without a card keeps its place as an empty entry, so
// positions still match the input.
CardList TableNetController::DecodeCards(const std::vector<int32_t>& codes)
{
    CardList cards;
    cards.reserve(codes.size());
    for (int32_t code : codes)
        cards.push_back(DecodeCard(code));
    return cards;
}

int32_t TableNetController::ActionKindFromCode(int32_t code)
{
    static constexpr int32_t kKinds[] = { 6, 4, 5, 7, 8, 9, 10, 11, 12 };
    // The range check guards the array index: code 1 reads entry 0 and gives 6, code 9 reads entry
    // 8 and gives 12.
    return code >= 1 && code <= 9 ? kKinds[code - 1] : 0;
}

int32_t TableNetController::OptionKindFromCode(int32_t code)
{
    static constexpr int32_t kKinds[] = { 9, 8, 10, 11 };
    // The array starts at code 2, so code 4 reads entry 2 and gives 10. The fallback is 7, not the
    // 0 of ActionKindFromCode.
    return code >= 2 && code <= 5 ? kKinds[code - 2] : 7;
}

ReplyFields TableNetController::ReadReply(const std::shared_ptr<TypedObject>& data)
{
    namespace lit = GameLiterals::TableViews;
    ReplyFields reply;
    // The defaults carry code 0, so by the code alone a null object looks like a success.
    if (!data)
        return reply;
    // Read as a number and then converted, so a result code obeys the same int32 range rule as the
    // amounts.
    reply.code = RequestParameters::ConvertDoubleToInt32(RequestParameters::ReadNumber(data.get(), lit::kKeyResultCode));
    reply.message = data->GetText(lit::kKeyMessage);
    reply.data = data->GetObject(lit::kKeyReplyData);
    return reply;
}

int32_t TableNetController::CommandIndex(const std::string& command)
{
    const auto& table = tablenetcontroller_detail::CommandTable();
    const auto found = table.find(command);
    return found != table.end() ? found->second : -1;
}

ScriptClass* TableNetControllerClass()
{
    ScriptImage* image = ScriptRegisterImage(kContentAssemblyName);
    // A repeated call finds the class by name and returns it, so its fields and methods are added
    // once. The lookup and the registration must use the same script name, which is not the C++
    // one.
    if (ScriptClass* existing = ScriptClassFromName(image, "", "Table2NetController"))
        return existing;
    ScriptClass* klass = OrvexEngine::RegisterScriptClassOf<TableNetController>(image, "", "Table2NetController", ConnectedBehaviourClass());
    ScriptAddField(klass, "context", ScriptTypeOf(MessageHubClass()), kScriptFieldPublic, ScriptFieldOffset(&TableNetController::context));
    ScriptAddField(klass, "leaveDeadline", ScriptTypeOf(ScriptGetCorlibClasses().single), kScriptFieldPrivate | kScriptFieldNotSerialized,
                   ScriptFieldOffset(&TableNetController::leaveDeadline));
    ScriptAddVoidMethod<TableNetController, &TableNetController::Construct>(klass, ".ctor");
    ScriptAddVoidMethod<TableNetController, &TableNetController::Awake>(klass, "Awake");
    ScriptAddVoidMethod<TableNetController, &TableNetController::Start>(klass, "Start");
    // Registered before the base's messages: the controller's own disable step runs the base's.
    ScriptAddVoidMethod<TableNetController, &TableNetController::OnDisable>(klass, "OnDisable");
    // InvokeRepeating and CancelInvoke ask for the method by this literal; registered under
    // another name, the repeat would not find it.
    ScriptAddVoidMethod<TableNetController, &TableNetController::SendKeepAlive>(klass, GameLiterals::TableViews::kInvokeKeepAlive);
    ScriptAddCoroutineMethod<TableNetController, &TableNetController::LeaveWatch>(klass, "LeaveWatch");
    AddConnectedBehaviourMembers(klass, TableListenerHooks<TableNetController, &TableNetController::OnCommand, &TableNetController::OnConnectionLost, &TableNetController::OnUserExitRoom>());
    return klass;
}

// The calls are made for the registration they do, and the returned classes are dropped.
void RegisterTableViewsClasses()
{
    SeatModelClass();
    PokerTableModelClass();
    PokerTableViewClass();
    TableNetControllerClass();
    IndexedPressElementClass();
    TopUpPanelClass();
    TickerTextClass();
    SlidingMenuClass();
    AnnouncementBannerClass();
    RaiseSliderPanelClass();
    CardRowViewClass();
    PlayerSeatViewClass();
    StickerPickerClass();
    PokerTableScreenClass();
    PokerCardDealerClass();
    RegisterSecondTableSceneClass();
    TableDetailPanelClass();
    TableRecordPanelClass();
}
} // namespace Game::TableViews
