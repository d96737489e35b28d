// AltTableNetView: the network side of the three-card table screen. At start it asks for the
// table state and keeps the session alive (a keep-alive at once and every 60 s); it listens to
// the manager's extension replies, connection loss and room leaves; its request senders turn the
// controller's decisions into requests; and its reply dispatch (AltTableReplies.cpp) reads each
// reply's envelope and calls the controller operation that names it. Amounts become int32 only
// in the request, rounded half to even; an amount outside the int32 range raises the overflow
// error and nothing is sent. Main thread.
#pragma once

#include "Game/UIFramework/Core/ConnectedView.h"
#include "Game/UIFramework/Core/Messaging.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <memory>
#include <optional>
#include <string>

class TypedObject;

namespace Game
{
struct AltTableController;

struct AltTableNetView : ConnectedView<AltTableNetView>
{
    // ---- Fields, in declaration order (after the base's manager and connection kind) ----
    ScriptRef<MessageHub> context;
    float leaveDeadline = 0.0f; // fixed time at which the leave wait ends; 0 none

    void Construct();
    // The context's controller: none raises the null-reference error, another type the
    // invalid-cast error.
    AltTableController& GetController();

    // ---- Lifecycle ----
    void Awake();
    void Start();
    void Shutdown(); // run as OnDestroy
    void OnUserLeftRoom(int32_t user, const std::string& roomName, bool isMe);
    void OnConnectionLost(const std::string& reason);
    // The reply dispatch: the command's handler, or one plain log line for an unknown command.
    void OnExtensionReply(const std::string& command, const std::shared_ptr<TypedObject>& data);
    // The leave wait: while the controller's leave-requested flag stays set past start + 15 s of
    // fixed time, the controller goes to the lobby.
    ScriptCoroutine AltTableLeaveTimeout();

    // ---- Requests ----
    void KeepAlive();
    void StandUp();
    void ActCall(double amount);
    void ActRaise(double amount);
    void ActFold();
    void SetAutoRebuy(double amount);
    void ClearAutoRebuy();
    // A null text goes out as a null text under its key.
    void SendChat(const std::optional<std::string>& text);
    void TopUp(double amount);
    void SendSticker(const std::optional<std::string>& text);
    void SitDown(int32_t seat, double amount);
    void Rebuy(double amount);
    void RequestBalanceIfSitPending();
    void RequestBalance();
    void LeaveRoom();

private:
    void SendPlayerAction(const char* action, std::optional<double> amount);
};

ScriptClass* AltTableNetViewClass();
void RegisterThreeCardScreenClasses();
} // namespace Game
