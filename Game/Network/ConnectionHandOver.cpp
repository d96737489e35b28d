#include "Game/Network/ConnectionHandOver.h"

#include "Game/Services/LoginFlow.h"
#include "ServerClient/Transport/ServerClientFacade.h"

namespace Game
{
namespace connectionhandover
{
// Never destroyed at exit: a client's threads must not be joined during static destruction.
std::unique_ptr<ServerClientFacade>& Slot()
{
    static auto* slot = new std::unique_ptr<ServerClientFacade>();
    return *slot;
}
} // namespace connectionhandover

bool ConnectionHandOver::TakeFromLoginFlow(LoginFlow& flow)
{
    if (!flow.client)
        return false;
    // The flow's listeners stay on the client until the next owner takes it: the events of the
    // flow's current drain still reach the flow, which lives until its scene goes.
    Keep(std::move(flow.client));
    flow.facade = nullptr;
    flow.loggedIn = false;
    return true;
}

void ConnectionHandOver::Keep(std::unique_ptr<ServerClientFacade> client)
{
    Drop();
    connectionhandover::Slot() = std::move(client);
}

std::unique_ptr<ServerClientFacade> ConnectionHandOver::Take()
{
    return std::move(connectionhandover::Slot());
}

ServerClientFacade* ConnectionHandOver::Waiting()
{
    return connectionhandover::Slot().get();
}

void ConnectionHandOver::Drop()
{
    std::unique_ptr<ServerClientFacade> client = Take();
    if (!client)
        return;
    client->RemoveAllEventListeners();
    if (client->IsConnected())
        client->Disconnect();
    else if (client->IsConnecting())
        client->AbortConnection();
}
} // namespace Game
