// TableNetView: the network side of the first table screen. At start it asks for the table
// state and keeps the session alive (a keep-alive at once and every 60 s); it listens to the
// manager's extension replies, connection loss and room leaves; it sends each player action as
// a request; and it turns every table reply into calls on the screen's controller (the reply
// dispatch is in TableReplies.cpp). Amounts become int32 only in the request, rounded half to
// even; an amount outside the int32 range raises the overflow error and nothing is sent.
// Main thread.
#pragma once

#include "Game/UIFramework/Core/ConnectedView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Game/UIFramework/CardsAndChips/Cards.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <optional>
#include <string>
#include <vector>

class TypedObject;

namespace Game
{
struct TablePresenter;
struct TableSeatModel;

struct TableNetView : ConnectedView<TableNetView>
{
    // ---- Fields, in declaration order (after the base's manager and connection kind) ----
    ScriptRef<MessageHub> context;
    float leaveDeadline = 0.0f; // fixed time at which the leave wait ends; 0 none

    void Construct();
    // The context's controller; another type raises the invalid-cast error, none the
    // null-reference error.
    TablePresenter& GetController();
    // The context's model, or null.
    TableSeatModel* GetModel();

    // ---- Lifecycle ----
    void Awake();
    void Start(); // StartView
    void StartView();
    void Shutdown(); // run as OnDestroy
    // The teardown's leave: a stand-up when seated and the room leave, once, while the
    // controller has not left yet; no leave wait, no overlay, no scene load.
    void LeaveOnTeardown();
    void LeaveViaController();
    [[noreturn]] void Unimplemented();

    // ---- Events ----
    void OnUserLeftRoom(int32_t user, const std::string& roomName, bool isMe);
    void OnConnectionLost(const std::string& reason);
    bool OnLostConfirmed();
    // The reply dispatch: the command's handler, or one plain log line for an unknown command.
    void OnExtensionReply(const std::string& command, const std::shared_ptr<TypedObject>& data);

    // ---- Requests ----
    void KeepAlive();
    void LeaveTable();
    void SetAutoRebuy(double amount);
    void ClearAutoRebuy();
    void StandUp();
    void ActCall(double amount);
    void ActRaise(double amount);
    void ActFold();
    void Rebuy(double amount);
    void RequestBalanceIfSitPending();
    void RequestBalance();
    void SitBack();
    void SendSticker(const std::string& name);
    void SitDown(int32_t seat, double amount);
    void SendChat(const std::string& message);
    void TopUp(double amount);

    // The leave wait: once the controller's leaving flag is still set past start + 15 s of fixed
    // time, the controller goes to the lobby.
    ScriptCoroutine TableLeaveTimeout();

    // ---- Reply helpers ----
    // Pot amounts a[0..n-1]: pots set from the last to the first, so pot k ends with a[k - 1].
    void ApplyPots(const std::vector<int32_t>& amounts);
    // suit x 100000 + rank; 0 no card; ranks 1 and 14 the ace; a bad rank or suit logs a
    // warning and gives no card. The card's rank is the card records' (CardRank: 1 the two ...
    // 13 the ace), so a card set shows its face.
    static ScriptRef<CardEntry> ParseCard(int32_t code);
    static std::vector<ScriptRef<CardEntry>> ParseCards(const std::vector<int32_t>& codes);
    // Player action 1-9 to seat status 6, 4, 5, 7, 8, 9, 10, 11, 12; else 0.
    static int32_t ActionToStatus(int32_t action);
    // Action option 2-5 to 9, 8, 10, 11; else 7.
    static int32_t OptionToStatus(int32_t option);

private:
    void SendPlayerAction(const char* action, std::optional<double> amount);
};

ScriptClass* TableNetViewClass();
void RegisterTableScreenClasses();
} // namespace Game
