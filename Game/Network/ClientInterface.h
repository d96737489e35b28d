// What the connection manager needs of a game-server client: ClientInterface, which the two
// client adapters implement, the request objects they accept, and the event lists through
// which they report back (one list type per event, so a handler of one cannot join another).
// Events are raised only from ProcessEvents, on the thread that calls it (the main thread).
#pragma once

#include <any>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class LegacyDataObject;
struct LegacyJsonObject;
class ServerRoom;
class TypedObject;

namespace Game
{
struct ConnectionManager;

// The connection kinds: listeners compare them to tell whether they belong to the connection.
enum ConnectionKind : int32_t
{
    kConnectionKindLegacyClient = 0,
    kConnectionKindServerClient = 1,
};

// A request object handed to ClientInterface::Send; each adapter accepts its own type only.
class ClientRequest
{
public:
    virtual ~ClientRequest() = default;
    virtual const char* TypeName() const = 0;
};

// An ordered list of handlers. Tag gives each event its own type. A handler is known by its
// target and method identity: Remove takes out the last handler equal to the one given.
template<class Tag, class... Args>
class EventList
{
public:
    struct Handler
    {
        const void* target = nullptr;
        const void* method = nullptr;
        std::function<void(Args...)> function;
        bool operator==(const Handler& other) const { return target == other.target && method == other.method; }
    };

    // A handler identified by its target and a method key (any address unique to the method).
    static Handler Make(const void* target, const void* method, std::function<void(Args...)> function)
    {
        return Handler{ target, method, std::move(function) };
    }

    void Add(Handler handler) { m_Handlers.push_back(std::move(handler)); }
    void Remove(const Handler& handler)
    {
        for (auto it = m_Handlers.rbegin(); it != m_Handlers.rend(); ++it)
            if (*it == handler)
            {
                m_Handlers.erase(std::next(it).base());
                return;
            }
    }
    size_t Count() const { return m_Handlers.size(); }
    void Clear() { m_Handlers.clear(); }

    // Calls the handlers in the order they were added; a handler may add or remove handlers
    // (the call goes to those present when raising began).
    void Raise(Args... args) const
    {
        const std::vector<Handler> handlers = m_Handlers;
        for (const Handler& h : handlers)
            if (h.function)
                h.function(args...);
    }

private:
    std::vector<Handler> m_Handlers;
};

using RoomRef = std::shared_ptr<ServerRoom>;
using ParametersRef = std::shared_ptr<TypedObject>;

// The eighteen event types, in the order of the manager's event fields.
using ClientCreatedEvent = EventList<struct ClientCreatedTag, ConnectionManager*>;
using LegacyObjectResponseEvent = EventList<struct LegacyObjectResponseTag, std::shared_ptr<LegacyDataObject>>;
using LegacyJsonResponseEvent = EventList<struct LegacyJsonResponseTag, std::shared_ptr<LegacyJsonObject>>;
using LegacyTextResponseEvent = EventList<struct LegacyTextResponseTag, std::string>;
// command, room, parameters, packet number (-1 when none)
using ExtensionResponseEvent = EventList<struct ExtensionResponseTag, std::string, RoomRef, ParametersRef, int64_t>;
// success, error
using ConnectionEvent = EventList<struct ConnectionTag, bool, std::string>;
using ConnectionLostEvent = EventList<struct ConnectionLostTag, std::string>;
// success, user name, data, error
using LoginResultEvent = EventList<struct LoginResultTag, bool, std::string, ParametersRef, std::string>;
using LogoutEvent = EventList<struct LogoutTag>;
// success, error, error code, room id
using RoomJoinEvent = EventList<struct RoomJoinTag, bool, std::string, int32_t, int32_t>;
// room id, user name, is-self
using UserEnterRoomEvent = EventList<struct UserEnterRoomTag, int32_t, std::string, bool>;
using UserExitRoomEvent = EventList<struct UserExitRoomTag, int32_t, std::string, bool>;
// room id, user count, spectator count
using UserCountChangeEvent = EventList<struct UserCountChangeTag, int32_t, int32_t, int32_t>;
// success, room id, error
using RoleSwitchAEvent = EventList<struct RoleSwitchATag, bool, int32_t, std::string>;
using RoleSwitchBEvent = EventList<struct RoleSwitchBTag, bool, int32_t, std::string>;
// message, sender name, room id, data
using PublicMessageEvent = EventList<struct PublicMessageTag, std::string, std::string, int32_t, std::any>;
// message, sender name, data
using PrivateMessageEvent = EventList<struct PrivateMessageTag, std::string, std::string, std::any>;
using SessionTokenEvent = EventList<struct SessionTokenTag, std::string>;

// The client operations the manager uses, in declaration order.
class ClientInterface
{
public:
    virtual ~ClientInterface() = default;

    virtual void Initialize() = 0;
    virtual void Shutdown() = 0;
    virtual void Connect() = 0;
    virtual void Disconnect() = 0;
    // Only the implementation's own request type: another object raises an argument error
    // naming both types; a missing request or parameter object an argument-null error.
    virtual void Send(const std::shared_ptr<ClientRequest>& request) = 0;
    virtual void ProcessEvents() = 0;
    virtual void SendPrivateMessage(const std::string& text, int32_t recipientId) = 0;
    virtual void SendPrivateMessage(const std::string& text, int32_t recipientId, int32_t roomId) = 0;
    virtual void SendPublicMessage(const std::string& text) = 0;
    virtual void SendPublicMessage(const std::string& text, int32_t roomId) = 0;
    virtual void Login(const std::string& userName, const std::string& password) = 0;
    virtual void LoginToZone(const std::string& userName, const std::string& password, const std::optional<std::string>& zone,
                             const std::any& parameters) = 0;
    virtual void Logout() = 0;
    virtual void JoinRoom(const std::string& roomName) = 0;
    virtual void JoinRoom(const std::string& roomName, const std::string& password) = 0;
    virtual void JoinRoom(const std::string& roomName, const std::string& password, bool spectator) = 0;
    virtual void JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second) = 0;
    virtual void JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave) = 0;
    virtual void LeaveRoom(int32_t roomId) = 0;
    virtual bool IsInitialized() = 0;
    virtual bool IsConnected() = 0;
    virtual bool IsConnecting() = 0;
    virtual bool IsJoiningRoom() = 0;
    virtual bool IsLoggingIn() = 0;
    virtual bool IsLoggedIn() = 0;
    virtual int32_t GetRoomId() = 0;
    virtual std::string GetRoomName() = 0;
    virtual std::string GetUserName() = 0;
    // Empty text for none (the older adapter may answer a missing token).
    virtual std::optional<std::string> GetSessionToken() = 0;
    virtual std::string GetVersion() = 0;
    virtual void SetDebug(bool value) = 0;
};
} // namespace Game
