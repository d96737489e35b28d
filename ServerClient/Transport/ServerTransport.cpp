#include "ServerClient/Transport/ServerTransport.h"

ControllerBase::ControllerBase(ServerTransport* transport) : m_Transport(transport)
{
    if (transport)
    {
        m_Logger = transport->Logger();
        m_Facade = transport->Facade();
    }
}

std::string ControllerBase::ToText() const { return "Controller { id: " + std::to_string(m_Id) + " }"; }
