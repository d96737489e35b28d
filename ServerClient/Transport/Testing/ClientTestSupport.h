// Helpers shared by the client tests that run against the local game server: a server on
// 127.0.0.1 port 0, an event recorder and bounded waits that pump the facade's event queue
// on the test's thread (the game's main thread in these tests).
#pragma once

#include "ServerClient/Transport/ServerClientFacade.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/ProtocolLiterals.h"
#include "ServerClient/Transport/Requests.h"
#include "Tools/GameServer/GameServer.h"

#include <gtest/gtest.h>

#include <any>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace clienttest
{
constexpr std::chrono::milliseconds kWaitLimit{10000}; // bounds every wait of a test

struct RecordedEvent
{
    std::string type;
    ServerEventParams params;
    std::thread::id thread;
};

// A listener for tests: tag tells apart several listeners of one owner.
inline ServerEventListener MakeListener(const void* owner, int tag, ServerEventListener::Function function)
{
    return ServerEventListener(owner, reinterpret_cast<const void*>(uintptr_t(tag) + 1), std::move(function));
}

template <class T>
T ParamAs(const RecordedEvent& event, const char* key)
{
    auto it = event.params.find(key);
    if (it == event.params.end())
        return T();
    return std::any_cast<T>(it->second);
}

// Records every event of the given types in the order they are delivered.
class FacadeEventLog
{
public:
    FacadeEventLog(ServerClientFacade& facade, const std::vector<std::string>& types) : m_Facade(facade), m_Types(types)
    {
        for (const std::string& type : m_Types)
            m_Facade.AddEventListener(type, Listener());
    }
    ~FacadeEventLog()
    {
        for (const std::string& type : m_Types)
            m_Facade.RemoveEventListener(type, Listener());
    }
    const std::vector<RecordedEvent>& Events() const { return m_Events; }
    size_t Count(const std::string& type) const
    {
        size_t n = 0;
        for (const RecordedEvent& e : m_Events)
            n += e.type == type;
        return n;
    }
    const RecordedEvent* Last(const std::string& type) const
    {
        for (auto it = m_Events.rbegin(); it != m_Events.rend(); ++it)
            if (it->type == type)
                return &*it;
        return nullptr;
    }
    std::vector<std::string> Types() const
    {
        std::vector<std::string> out;
        for (const RecordedEvent& e : m_Events)
            out.push_back(e.type);
        return out;
    }

private:
    ServerEventListener Listener()
    {
        return ServerEventListener(this, nullptr, [this](ServerEvent& event) {
            m_Events.push_back(RecordedEvent{event.Type(), *event.GetParams(), std::this_thread::get_id()});
        });
    }
    ServerClientFacade& m_Facade;
    std::vector<std::string> m_Types;
    std::vector<RecordedEvent> m_Events;
};

// Pumps ProcessEvents until the condition holds or the limit passes; returns the condition.
inline bool PumpUntil(const std::vector<ServerClientFacade*>& facades, const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = kWaitLimit)
{
    const auto end = std::chrono::steady_clock::now() + limit;
    for (;;)
    {
        for (ServerClientFacade* facade : facades)
            facade->ProcessEvents();
        if (condition())
            return true;
        if (std::chrono::steady_clock::now() >= end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}
inline bool PumpUntil(ServerClientFacade& facade, const std::function<bool()>& condition,
                      std::chrono::milliseconds limit = kWaitLimit)
{
    return PumpUntil(std::vector<ServerClientFacade*>{&facade}, condition, limit);
}

// Every event type of the facade, for "no event was raised" checks.
inline const std::vector<std::string>& AllFacadeEventTypes()
{
    namespace Type = ProtocolLiterals::ClientEventType;
    static const std::vector<std::string> types = {
        Type::kConnection,
        Type::kReconnecting,
        Type::kConnectionResumed,
        Type::kPingPong,
        Type::kTransportIoError,
        Type::kConnectionLost,
        Type::kTunnelAttempt,
        Type::kHandshakeReply,
        Type::kSignIn,
        Type::kSignInError,
        Type::kSignOut,
        Type::kRoomAdded,
        Type::kRoomRemoved,
        Type::kRoomCreationError,
        Type::kRoomJoined,
        Type::kRoomJoinError,
        Type::kUserEnteredRoom,
        Type::kUserLeftRoom,
        Type::kUserCountChanged,
        Type::kRoomMessage,
        Type::kUserMessage,
        Type::kMessageType2,
        Type::kMessageType3,
        Type::kObjectMessage,
        Type::kExtensionResponse,
        Type::kRoomVariablesUpdate,
        Type::kUserVariablesUpdate,
        Type::kRoomGroupSubscribed,
        Type::kRoomGroupUnsubscribed,
        Type::kRoomGroupSubscribeError,
        Type::kRoomGroupUnsubscribeError,
        Type::kSpectatorToPlayer,
        Type::kPlayerToSpectator,
        Type::kSpectatorToPlayerError,
        Type::kPlayerToSpectatorError,
        Type::kRoomNameChanged,
        Type::kRoomNameChangeError,
        Type::kRoomPasswordStateChanged,
        Type::kRoomPasswordStateChangeError,
        Type::kRoomCapacityChanged,
        Type::kRoomCapacityChangeError,
        Type::kRoomFindResult,
        Type::kUserFindResult};
    return types;
}

// A server on 127.0.0.1 with the system's choice of port.
inline std::unique_ptr<gameserver::GameServer> StartServer(gameserver::GameServerOptions options = {})
{
    options.host = "127.0.0.1";
    options.port = 0;
    auto server = std::make_unique<gameserver::GameServer>(options);
    std::string error;
    if (!server->Start(&error))
    {
        ADD_FAILURE() << "game server did not start: " << error;
        return nullptr;
    }
    return server;
}

// Connects and waits for the session to open; signs in when a name is given and waits for
// the reply. Returns false (with the test failed) when a step does not complete.
inline bool ConnectAndSignIn(ServerClientFacade& facade, uint16_t port, const std::string& name,
                             const std::string& realm = "Poker")
{
    namespace Type = ProtocolLiterals::ClientEventType;
    FacadeEventLog events(facade, {Type::kConnection, Type::kSignIn, Type::kSignInError});
    facade.SetUseHttpTunnel(false);
    facade.Connect(std::string("127.0.0.1"), port);
    if (!PumpUntil(facade, [&] { return events.Count(Type::kConnection) > 0; }))
    {
        ADD_FAILURE() << "no connection event";
        return false;
    }
    if (!ParamAs<bool>(*events.Last(Type::kConnection), ProtocolLiterals::ClientEventKey::kSuccess))
    {
        ADD_FAILURE() << "connection failed";
        return false;
    }
    if (name.empty())
        return true;
    SignInRequest request(name, std::nullopt, realm);
    facade.Send(request);
    if (!PumpUntil(facade, [&] { return events.Count(Type::kSignIn) + events.Count(Type::kSignInError) > 0; }))
    {
        ADD_FAILURE() << "no sign-in reply";
        return false;
    }
    if (events.Count(Type::kSignIn) != 1)
    {
        ADD_FAILURE() << "sign-in refused";
        return false;
    }
    return true;
}

} // namespace clienttest
