// The newer client's events: ServerEvent (a type text and a parameter table), listeners bound
// to an object and an operation, and ServerEventDispatcher, which runs the listeners of a type
// at once on the dispatching thread. Also the two families raised by the transport layer,
// TransportEvent and TunnelEvent. Neither events nor dispatchers lock: listeners are
// registered before traffic starts.
#pragma once

#include "ServerClient/Transport/ProtocolLiterals.h"

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

// Values are whatever the raiser stores: bool, int32_t, int64_t, std::string, shared pointers
// to data objects, buffers, rooms and users, lists.
using ServerEventParams = std::unordered_map<std::string, std::any>;

class ServerEvent
{
public:
    explicit ServerEvent(std::string type, std::shared_ptr<ServerEventParams> params = nullptr);
    virtual ~ServerEvent() = default;

    const std::string& Type() const { return m_Type; }
    const void* Target() const { return m_Target; }
    void SetTarget(const void* target, std::string targetText);

    // Never null; the table object itself, shared with copies of the event.
    const std::shared_ptr<ServerEventParams>& GetParams() const { return m_Params; }
    ServerEventParams& Params() { return *m_Params; }
    const ServerEventParams& Params() const { return *m_Params; }
    // A value that is not a parameter table stores none (an empty table).
    void SetParams(const std::any& value);

    // The value under key when it holds a T; null when the key is missing or holds another type.
    template <class T>
    const T* Param(const std::string& key) const
    {
        auto found = m_Params->find(key);
        return found == m_Params->end() ? nullptr : std::any_cast<T>(&found->second);
    }
    bool HasParam(const std::string& key) const { return m_Params->count(key) != 0; }

    virtual std::string ToText() const;

private:
    std::shared_ptr<ServerEventParams> m_Params;
    std::string m_Type;
    const void* m_Target = nullptr;
    std::string m_TargetText;
};

// A callback bound to one receiving object and one of its operations. Two listeners are equal
// when they name the same operation of the same object, so a listener is removed by passing a
// newly made one for the same pair.
class ServerEventListener
{
public:
    using Function = std::function<void(ServerEvent&)>;

    ServerEventListener(const void* receiver, const void* operation, Function function)
        : m_Receiver(receiver), m_Operation(operation), m_Function(std::move(function)) {}

    // Binds a member function: ServerEventListener::Of<&Facade::OnTransportConnect>(this).
    template <auto Method, class Receiver>
    static ServerEventListener Of(Receiver* receiver)
    {
        return ServerEventListener(receiver, OperationKey<Method>(),
                                   [receiver](ServerEvent& event) { (receiver->*Method)(event); });
    }

    void Invoke(ServerEvent& event) const { m_Function(event); }
    bool operator==(const ServerEventListener& other) const
    {
        return m_Receiver == other.m_Receiver && m_Operation == other.m_Operation;
    }

private:
    // One distinct address per bound operation.
    template <auto Method>
    static const void* OperationKey()
    {
        static const char key = 0;
        return &key;
    }

    const void* m_Receiver;
    const void* m_Operation;
    Function m_Function;
};

class ServerEventDispatcher
{
public:
    // target: the owner set as every dispatched event's target; targetText its text form.
    ServerEventDispatcher(const void* target, std::string targetText);

    void AddEventListener(const std::string& type, const ServerEventListener& listener);
    // Removes the most recently added registration equal to listener; the (possibly empty)
    // chain stays in the table.
    void RemoveEventListener(const std::string& type, const ServerEventListener& listener);
    void RemoveAllEventListeners();
    // Runs the type's chain in order. A failing listener stops the chain; the caller receives
    // a ServerClientError naming the type and the failure, with the failure nested in it.
    void DispatchEvent(ServerEvent& event);

    size_t ListenerCount(const std::string& type) const;

private:
    const void* m_Target;
    std::string m_TargetText;
    std::unordered_map<std::string, std::vector<ServerEventListener>> m_Listeners;
};

// Connection events of the transport client; only the facade listens to them.
class TransportEvent : public ServerEvent
{
public:
    static constexpr const char* Connect = ProtocolLiterals::TransportEventType::kConnect;
    static constexpr const char* ConnectionLost = ProtocolLiterals::TransportEventType::kConnectionLost;
    static constexpr const char* Reconnecting = ProtocolLiterals::TransportEventType::kReconnecting;
    static constexpr const char* IoError = ProtocolLiterals::TransportEventType::kIoError;
    static constexpr const char* OtherError = ProtocolLiterals::TransportEventType::kOtherError;
    static constexpr const char* DataError = ProtocolLiterals::TransportEventType::kDataError;
    static constexpr const char* Types[] = {Connect, ConnectionLost, Reconnecting, IoError, OtherError, DataError};

    using ServerEvent::ServerEvent;
};

// Events of the HTTP tunnel; only the transport client listens to them.
class TunnelEvent : public ServerEvent
{
public:
    static constexpr const char* Connect = ProtocolLiterals::TunnelEventType::kConnect;
    static constexpr const char* Disconnect = ProtocolLiterals::TunnelEventType::kDisconnect;
    static constexpr const char* Data = ProtocolLiterals::TunnelEventType::kData;
    static constexpr const char* IoError = ProtocolLiterals::TunnelEventType::kIoError;
    static constexpr const char* OtherError = ProtocolLiterals::TunnelEventType::kOtherError;
    static constexpr const char* Types[] = {Connect, Disconnect, Data, IoError, OtherError};

    using ServerEvent::ServerEvent;
};

// A line of the library's log raised as an event (the logger hands it to the facade): the type
// names the level, the parameter table holds the line under the shared message key, and the
// level itself travels with the event so a listener of several levels can tell them apart.
class ServerLogEvent : public ServerEvent
{
public:
    ServerLogEvent(int32_t level, std::shared_ptr<ServerEventParams> params);

    // The fixed prefix followed by the level's name (the logger's naming of levels).
    static std::string TypeForLevel(int32_t level);

    int32_t Level() const { return m_Level; }
    // A new event of the same level over the same parameter table object (not a copy).
    std::shared_ptr<ServerLogEvent> Clone() const;
    std::string ToText() const override;

private:
    int32_t m_Level;
};

// Events about the own user's buddies, raised by the system controller's buddy replies and
// delivered through the facade like every other event.
class BuddyEvent : public ServerEvent
{
public:
    static constexpr const char* ListInit = ProtocolLiterals::BuddyEventType::kListInit;
    static constexpr const char* Added = ProtocolLiterals::BuddyEventType::kAdded;
    static constexpr const char* Removed = ProtocolLiterals::BuddyEventType::kRemoved;
    static constexpr const char* BlockChanged = ProtocolLiterals::BuddyEventType::kBlockChanged;
    static constexpr const char* Error = ProtocolLiterals::BuddyEventType::kError;
    static constexpr const char* OnlineStateChanged = ProtocolLiterals::BuddyEventType::kOnlineStateChanged;
    static constexpr const char* VariablesUpdate = ProtocolLiterals::BuddyEventType::kVariablesUpdate;
    static constexpr const char* Message = ProtocolLiterals::BuddyEventType::kMessage;
    static constexpr const char* Types[] = {ListInit, Added, Removed, BlockChanged, Error, OnlineStateChanged,
                                            VariablesUpdate, Message};

    using ServerEvent::ServerEvent;
};
