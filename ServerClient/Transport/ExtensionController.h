// ExtensionController: receives every decoded message for controller 1 (the replies and pushes
// of the server's extensions) and turns each into one extension-response event carrying the
// command, its parameters and, when named, the room. Runs on the thread that delivers decoded
// messages; changes no state.
#pragma once

#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/ServerTransport.h"

class ExtensionController : public ControllerBase
{
public:
    explicit ExtensionController(ServerTransport* transport);
    void HandleMessage(const std::shared_ptr<ServerMessage>& message) override;
};
