// TableNetController: the second table variant's link to the game server. Beside the table view
// on the table scene, it listens to the connection manager's extension replies, connection loss
// and room leaves, turns each reply or pushed event into one of the table protocol's 24 command
// handlers (by name, one dispatch for both), sends the player's table requests, keeps the
// session alive every 60 s and watches a leave (back to the lobby 15 s of fixed time after it
// started at the latest). Amounts travel as int32 rounded half to even; an amount outside the
// int32 range raises the overflow error and nothing is sent. Main thread.
#pragma once

#include "Game/Tables/PokerScreen/PlayingCard.h"
#include "Game/UIFramework/Core/ConnectedView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

class TypedObject;

namespace Game::TableViews
{
struct PokerTableView;
struct PokerTableModel;

// The three common fields every reply but the new-hand push opens with.
struct ReplyFields
{
    int32_t code = 0; // 0 success
    std::optional<std::string> message;
    std::shared_ptr<TypedObject> data; // may be null
};

struct TableNetController : ConnectedView<TableNetController>
{
    // ---- Fields, in declaration order (after the base's manager and connection kind) ----
    ScriptRef<MessageHub> context;
    float leaveDeadline = 0.0f; // fixed time at which the leave watch gives up; 0 none

    void Construct();
    // The context's view part; none raises the null-reference error.
    PokerTableView& GetView();
    PokerTableModel* GetModel();

    // ---- Engine messages ----
    void Awake();
    void Start();
    void OnDisable();

    // ---- Events ----
    // The dispatch: the named command's handler, or one plain log line with the command and the
    // data's dump for a null or unknown one.
    void OnCommand(const std::optional<std::string>& command, const std::shared_ptr<TypedObject>& data);
    void OnConnectionLost(const std::string& reason);
    void OnUserExitRoom(int32_t roomId, const std::string& userName, bool isLocalUser);

    // ---- Flows ----
    void LeaveTable();
    void LeaveRoom();
    bool ExitToLobby();
    [[noreturn]] void NotImplemented();
    ScriptCoroutine LeaveWatch();

    // ---- Requests ----
    void SendKeepAlive();
    void SendSeatRequest();
    void RequestSeat(); // only while the view's seat request is pending
    void SendSitDown(int32_t seat, double buyIn);
    void SendStandUp();
    void SendBuyChips(double amount);
    void SendCall(int32_t amount);
    void SendRaise(double amount);
    void SendFold();
    void SendJackpotChoice(bool enabled, double amount);
    void SendChat(const std::string& text);
    void SendAmountRequest(double amount);
    void SendSticker(const std::string& name);

    // ---- Handlers (by their index in the command table) ----
    void OnTableState(const std::shared_ptr<TypedObject>& data); // 0
    void OnSeatRequestReply(const std::shared_ptr<TypedObject>& data); // 1
    void OnSitDownResult(const std::shared_ptr<TypedObject>& data); // 2
    void OnSeatVacated(const std::shared_ptr<TypedObject>& data); // 3
    void OnStackChanged(const std::shared_ptr<TypedObject>& data); // 4
    void OnBuyChipsReply(const std::shared_ptr<TypedObject>& data); // 5
    void OnRequestRefused(const std::shared_ptr<TypedObject>& data); // 6
    void OnNewHand(const std::shared_ptr<TypedObject>& data); // 7
    void OnTableNumber(const std::shared_ptr<TypedObject>& data); // 8
    void OnDeal(const std::shared_ptr<TypedObject>& data); // 9
    void OnPlayerAction(const std::shared_ptr<TypedObject>& data); // 10
    void OnTurn(const std::shared_ptr<TypedObject>& data); // 11
    void OnPots(const std::shared_ptr<TypedObject>& data); // 12
    void OnCardsShown(const std::shared_ptr<TypedObject>& data); // 13
    void OnYourOptions(const std::shared_ptr<TypedObject>& data); // 14
    void OnShowdown(const std::shared_ptr<TypedObject>& data); // 15
    void OnIgnoredCommand(const std::shared_ptr<TypedObject>& data); // 16
    void OnLabelledAmount(const std::shared_ptr<TypedObject>& data); // 17
    void OnAnnouncement(const std::shared_ptr<TypedObject>& data); // 18
    void OnCounterAmount(const std::shared_ptr<TypedObject>& data); // 19
    void OnChatMessage(const std::shared_ptr<TypedObject>& data); // 20
    void OnTableNotice(const std::shared_ptr<TypedObject>& data); // 21
    void OnDealerMoved(const std::shared_ptr<TypedObject>& data); // 22
    void OnSticker(const std::shared_ptr<TypedObject>& data); // 23

    // ---- Codes of the protocol ----
    // suit x 100000 + rank (rank 14 the ace, as 1); 0 no card, without a line; a bad rank or
    // suit logs a warning and gives no card.
    static OptionalCard DecodeCard(int32_t code);
    static CardList DecodeCards(const std::vector<int32_t>& codes);
    // Action codes 1-9 to the view's action kinds 6, 4, 5, 7, 8, 9, 10, 11, 12; else 0.
    static int32_t ActionKindFromCode(int32_t code);
    // Option codes 2-5 to 9, 8, 10, 11; else 7.
    static int32_t OptionKindFromCode(int32_t code);
    // The common fields of a reply (a null data object reads as empty).
    static ReplyFields ReadReply(const std::shared_ptr<TypedObject>& data);
    // The command's index in the handler table, -1 for none.
    static int32_t CommandIndex(const std::string& command);
};

ScriptClass* TableNetControllerClass();
void RegisterTableViewsClasses();
} // namespace Game::TableViews
