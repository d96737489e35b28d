/*
 * Gives controllers the logger and facade of their transport, and keeps a transport's controllers
 * in a map by routing id.
 */
#include "ServerClient/Transport/ServerTransport.h"

#include "ServerClient/Data/ServerErrors.h"

ControllerBase::ControllerBase(ServerTransport* transport) : m_Transport(transport)
{
    // Without a transport both members stay null, so a derived class can't count on them.
    if (transport)
    {
        m_Logger = transport->Logger();
        m_Facade = transport->Facade();
    }
}

std::string ControllerBase::ToText() const { return "Controller { id: " + std::to_string(m_Id) + " }"; }

void ControllerTable::Add(int32_t id, const std::shared_ptr<ControllerBase>& controller)
{
    if (!controller)
        throw ArgumentError("Controller is null, it can't be added.");
    // Looked up first so that the error can describe the holder; emplace alone would silently keep
    // the old entry.
    auto found = m_Controllers.find(id);
    if (found != m_Controllers.end())
        throw ArgumentError("A controller with id: " + std::to_string(id) + " already exists! Controller can't be added: " +
                            found->second->ToText());
    m_Controllers.emplace(id, controller);
}

std::shared_ptr<ControllerBase> ControllerTable::Find(int32_t id) const
{
    // An unknown id gives null, not an error, so the caller has to check.
    auto found = m_Controllers.find(id);
    return found == m_Controllers.end() ? nullptr : found->second;
}
