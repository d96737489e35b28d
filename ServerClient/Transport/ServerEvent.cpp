#include "ServerClient/Transport/ServerEvent.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Data/ServerLogger.h"

#include <exception>

ServerEvent::ServerEvent(std::string type, std::shared_ptr<ServerEventParams> params)
    : m_Params(params ? std::move(params) : std::make_shared<ServerEventParams>()), m_Type(std::move(type))
{
}

void ServerEvent::SetTarget(const void* target, std::string targetText)
{
    m_Target = target;
    m_TargetText = std::move(targetText);
}

void ServerEvent::SetParams(const std::any& value)
{
    if (const auto* table = std::any_cast<std::shared_ptr<ServerEventParams>>(&value); table && *table)
        m_Params = *table;
    else if (const auto* plain = std::any_cast<ServerEventParams>(&value))
        m_Params = std::make_shared<ServerEventParams>(*plain);
    else
        m_Params = std::make_shared<ServerEventParams>(); // stays a table so lookups never fail
}

std::string ServerEvent::ToText() const
{
    return m_Type + " [ target: " + (m_Target ? m_TargetText : std::string(ProtocolLiterals::kNullMarker)) + " ]";
}

ServerEventDispatcher::ServerEventDispatcher(const void* target, std::string targetText)
    : m_Target(target), m_TargetText(std::move(targetText))
{
}

void ServerEventDispatcher::AddEventListener(const std::string& type, const ServerEventListener& listener)
{
    m_Listeners[type].push_back(listener);
}

void ServerEventDispatcher::RemoveEventListener(const std::string& type, const ServerEventListener& listener)
{
    auto found = m_Listeners.find(type);
    if (found == m_Listeners.end())
        return;
    std::vector<ServerEventListener>& chain = found->second;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        if (*it == listener)
        {
            chain.erase(std::next(it).base());
            return;
        }
    }
}

void ServerEventDispatcher::RemoveAllEventListeners() { m_Listeners.clear(); }

size_t ServerEventDispatcher::ListenerCount(const std::string& type) const
{
    auto found = m_Listeners.find(type);
    return found == m_Listeners.end() ? 0 : found->second.size();
}

void ServerEventDispatcher::DispatchEvent(ServerEvent& event)
{
    auto found = m_Listeners.find(event.Type());
    if (found == m_Listeners.end() || found->second.empty())
        return;
    event.SetTarget(m_Target, m_TargetText);
    // A copy: a listener may add or remove listeners of this type while the chain runs.
    const std::vector<ServerEventListener> chain = found->second;
    for (const ServerEventListener& listener : chain)
    {
        try
        {
            listener.Invoke(event);
        }
        catch (const std::exception& failure)
        {
            // No stack text is kept for C++ exceptions; the nested failure carries the detail.
            std::throw_with_nested(ServerClientError("Error dispatching event " + event.Type() + ": " +
                                                     failure.what() + " | "));
        }
    }
}

ServerLogEvent::ServerLogEvent(int32_t level, std::shared_ptr<ServerEventParams> params)
    : ServerEvent(TypeForLevel(level), std::move(params)), m_Level(level)
{
}

std::string ServerLogEvent::TypeForLevel(int32_t level)
{
    return ServerLogger::EventTypeForLevel(level);
}

std::shared_ptr<ServerLogEvent> ServerLogEvent::Clone() const
{
    return std::make_shared<ServerLogEvent>(m_Level, GetParams());
}

std::string ServerLogEvent::ToText() const
{
    return std::string(ProtocolLiterals::kLogEventText) + Type();
}
