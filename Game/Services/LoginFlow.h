// LoginFlow, the game's session over the newer game-server client: it holds the connection
// settings and the account's credentials, owns the client, connects and signs in as soon as the
// connection is up, drains the client's events every frame, sends the game's requests and table
// commands, and routes extension replies to the request that waits for them or to the reply type
// registered under the reply's command name. A scene singleton: one per scene, not kept across
// loads. Main thread (the client's reader thread only queues events).
#pragma once

#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/PendingCalls.h"
#include "Game/Network/TableCommand.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

class ServerEvent;

namespace Game
{
// An entry of the reply-type table: makes the reply from the number its constructor takes (the
// flow passes the type's hash code there; nothing in the game's replies reads it).
struct ReplyType
{
    int32_t typeHash = 0;
    std::function<std::unique_ptr<ResponseMessage>(int32_t)> make;

    template<class T>
    static ReplyType Of()
    {
        return ReplyType{ int32_t(typeid(T).hash_code()), [](int32_t number) { return std::unique_ptr<ResponseMessage>(new T(number)); } };
    }
};

struct LoginFlow : SceneSingleton<LoginFlow>
{
    // ---- Fields, in declaration order ----
    std::string host = GameLiterals::Services::kLoginDefaultHost;
    int32_t port = GameLiterals::Services::kLoginDefaultPort;
    std::string zone = GameLiterals::Services::kLoginDefaultZone;
    std::string userName;
    // Sent with the sign-in; never written to a log line.
    std::string password;
    // Filled by the web sign-in; every table command copies it when it is built.
    std::string roomKey;
    // The client the flow made (Connect) and owns.
    std::unique_ptr<ServerClientFacade> client;
    bool loggedIn = false;
    // Pending calls by the name of their request kind.
    std::map<std::string, std::shared_ptr<PendingCall>> pendingCalls;
    // Reply types run for extension replies no request waits for, by reply command name.
    std::map<std::string, ReplyType> replyTypes;
    // The facade the flow sends through: its own client once connected; a test or another owner
    // may set it to a client it keeps (not owned then).
    ServerClientFacade* facade = nullptr;

    // ---- Engine messages ----
    void Awake() { RegisterInstance(); }
    void Update();
    // Teardown: Reset, and the scene's instance is forgotten.
    void OnDestroy();

    // A new client with the flow's listeners, connecting with host, port and zone; the sign-in
    // follows the connection by itself. A client already there is replaced (and dropped).
    void Connect();
    // Takes a client another scene's flow signed in and handed over (ConnectionHandOver): its
    // previous owner's listeners go, the flow's own come on, and the flow plays on that session
    // and in its rooms (signed in when the client has its user). A null client changes nothing.
    void Adopt(std::unique_ptr<ServerClientFacade> adopted);
    // Sends the sign-in (user name, password, zone).
    void Login();
    // Empties the reply types, drops the client (its queued events are handled first, it is
    // disconnected and destroyed after the current frame's event drain) and clears loggedIn.
    void Reset();
    void Shutdown() { Reset(); }
    // Disconnects a connected client; a client still connecting has its connection aborted.
    void Disconnect();
    ServerClientFacade* GetClient() const { return facade; }
    std::map<std::string, std::shared_ptr<PendingCall>>& GetPendingRequests() { return pendingCalls; }
    std::map<std::string, ReplyType>& GetReplyTypes() { return replyTypes; }

    // Removes finished calls (no request, expired, answered or failed), without calling their
    // callbacks, then counts the frame's time on the others.
    void TickRequests(float seconds);

    // Stores the call under its request kind's name unless a call is already stored there.
    void RegisterPendingCall(const std::shared_ptr<PendingCall>& call);

    // Registers a pending call for the request (its callback hands the reply, made into T, to
    // onReply) and sends the request's command with its parameters to the room. Without a
    // connected client this raises the newer client's error before anything is registered; a
    // null request raises the argument-null error and neither registers nor sends.
    template<class T>
    void SendRequest(const std::shared_ptr<RequestDescriptor>& request, typename ReplyHandler<T>::Callback onReply, RoomPtr room,
                     int32_t timeoutSeconds)
    {
        auto handler = std::make_shared<ReplyHandler<T>>();
        handler->callback = std::move(onReply);
        if (facade == nullptr)
            throw ServerClientError(GameLiterals::Network::kSendNoFacade);
        if (!facade->IsConnected())
            throw ServerClientError(GameLiterals::Network::kSendNotConnected);
        PendingCall::DoneCallback done;
        if (handler->callback)
            done = [handler](const TypedObjectRef& reply, PendingCall& record) { handler->Invoke(reply, &record); };
        auto call = std::make_shared<PendingCall>(request, std::move(done), timeoutSeconds);
        RegisterPendingCall(call);
        ExtensionCommandRequest command(request->GetCommandName(), request->GetRequestParameters(), std::move(room));
        facade->Send(command);
    }

    // A table command under its command name with the payload's fields. Not connected: false and
    // nothing sent; no client at all: the null-reference error.
    bool SendCommand(TableCommand command, RequestMessage& payload, RoomPtr room);
    // As SendCommand under the given name, to the last joined room.
    bool SendNamedCommand(const std::string& name, RequestMessage& payload);

    // An extension reply: to the pending call of its command, else to the reply type registered
    // under it, else ignored. Failures are logged, never passed on.
    void Dispatch(const std::string& command, const TypedObjectRef& data);

    // The client's event handlers.
    void OnConnection(ServerEvent& event);
    void OnConnectionLost(ServerEvent& event);
    void OnLogin(ServerEvent& event);
    void OnLoginError(ServerEvent& event);
    void OnLogout(ServerEvent& event);
    void OnExtensionResponse(ServerEvent& event);
    static void OnRoomJoin(ServerEvent& event);
    static void OnRoomJoinError(ServerEvent& event);

private:
    bool SendPayload(const std::string& name, RequestMessage& payload, RoomPtr room);
    // Clients dropped while their own events were being handled: destroyed on the next frame.
    std::vector<std::unique_ptr<ServerClientFacade>> m_Dropped;
    bool m_Draining = false;
};

void RegisterLoginFlowClass();
} // namespace Game
