// LoginFlow's request/reply side over the newer game-server client: the table of pending calls
// (one per request kind name) and SendRequest, which registers a pending call for a request and
// sends it as an extension command.
//
// Done here: the pending-call table and SendRequest, which the network layer's pending calls
// use. Not done here: the rest of the login flow (its screens, its per-frame drive of the table
// and the matching of replies), which its own work completes.
#pragma once

#include "Game/Literals/GameLiterals.h"
#include "Game/Network/PendingCalls.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/Requests.h"
#include "ServerClient/Transport/ServerClientFacade.h"

#include <map>
#include <memory>
#include <string>

namespace Game
{
class LoginFlow
{
public:
    // The newer client's facade the flow sends through; not owned. Null when not set up.
    ServerClientFacade* facade = nullptr;
    // Pending calls by the name of their request kind.
    std::map<std::string, std::shared_ptr<PendingCall>> pendingCalls;

    // Stores the call under its request kind's name unless a call is already stored there.
    void RegisterPendingCall(const std::shared_ptr<PendingCall>& call);

    // Registers a pending call for the request (its callback hands the reply, made into T, to
    // onReply) and sends the request's command with its parameters to the room. Without a
    // connected facade this raises the newer client's error before anything is registered; a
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
};
} // namespace Game
