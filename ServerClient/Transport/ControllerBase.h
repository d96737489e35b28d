// ControllerBase: the base of the two controllers that receive decoded messages (system and
// extension). A controller is registered with the transport client under its routing key and
// is called on the thread that delivers decoded messages.
#pragma once

#include "ServerClient/Transport/ServerTransport.h"

#include <cstdint>
#include <memory>
#include <string>

class ControllerBase
{
public:
    // Takes the facade and the logger from the transport when there is one.
    explicit ControllerBase(ServerTransport* transport);
    virtual ~ControllerBase() = default;

    // Handles one decoded message routed to this controller; failures go to the caller.
    virtual void HandleMessage(const ServerMessage& message) = 0;
    virtual std::string ToText() const;

    int32_t Id() const { return m_Id; }
    void SetId(int32_t id) { m_Id = id; }

protected:
    int32_t m_Id = -1; // routing uses the registration key, not this
    ServerClientFacade* m_Facade = nullptr;
    ServerTransport* m_Transport = nullptr;
    std::shared_ptr<ServerLogger> m_Logger;
};
