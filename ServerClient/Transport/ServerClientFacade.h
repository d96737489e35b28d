// ServerClientFacade: the object through which the game uses the game-server client. It owns
// the transport client and its packet handler, the event dispatcher, the user, room and buddy
// managers and the library logger. Public operations are for the game's main thread; the
// controller operations (DispatchEvent, HandleHandshake, ...) run on the transport's threads.
// Events raised on those threads wait in a locked queue until ProcessEvents.
#pragma once

#include "Runtime/Threads/Mutex.h"
#include "ServerClient/Data/ServerLogger.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

class BuddyManager;
class ClientSettings;
class GlobalUserManager;
class PacketIoHandler;
class RoomManager;
class ServerEvent;
class ServerEventDispatcher;
class ServerRequest;
class ServerRoom;
class ServerUser;
class TransportClient;
class ServerEventListener;
class ServerTransport;
class WebSocketIoHandler;
class WebSocketTransportClient;

class ServerClientFacade
{
public:
    ServerClientFacade();
    // webSocketOption set: the WebSocket transport, the value being its secure flag; empty:
    // the TCP transport. Nothing in the game sets it.
    explicit ServerClientFacade(std::optional<bool> webSocketOption);
    ~ServerClientFacade();
    ServerClientFacade(const ServerClientFacade&) = delete;
    ServerClientFacade& operator=(const ServerClientFacade&) = delete;

    // --- Game operations (main thread) ---
    void Connect(const std::optional<std::string>& host = std::nullopt, int32_t port = -1);
    void Connect(const std::shared_ptr<ClientSettings>& settings);
    void Disconnect();
    void Send(ServerRequest& request);
    void ProcessEvents();
    void AddEventListener(const std::string& type, const ServerEventListener& listener);
    void RemoveEventListener(const std::string& type, const ServerEventListener& listener);
    void RemoveAllEventListeners();

    bool IsConnected() const;
    bool IsConnecting() const { return m_Connecting.load(); }
    bool IsJoiningRoom() const { return m_JoiningRoom.load(); }
    std::shared_ptr<ServerRoom> GetLastJoinedRoom() const;
    std::shared_ptr<ServerUser> GetMySelf() const;
    std::shared_ptr<ServerRoom> GetRoomById(int32_t id) const;
    std::vector<std::shared_ptr<ServerRoom>> GetJoinedRooms() const;
    void SetUseHttpTunnel(bool value) { m_UseHttpTunnel = value; }
    bool GetUseHttpTunnel() const { return m_UseHttpTunnel.load(); }
    bool IsDebug() const { return m_Debug.load(); }
    void SetDebug(bool value) { m_Debug = value; }
    std::string GetVersionText() const;
    std::optional<std::string> GetSessionToken() const;
    void AbortConnection();

    // --- Controller and transport operations (any thread) ---
    void DispatchEvent(const std::shared_ptr<ServerEvent>& event);
    void EnqueueEvent(const std::shared_ptr<ServerEvent>& event);
    void HandleHandshake(const std::shared_ptr<ServerEvent>& event);
    void HandleSignIn(const std::shared_ptr<ServerEvent>& event);
    void HandleSignOut();
    void HandleClientDisconnection(const std::optional<std::string>& reason);
    void CancelReconnection();
    void SetReconnectionSeconds(int32_t seconds);
    int32_t GetReconnectionSeconds() const;
    void SetMySelf(std::shared_ptr<ServerUser> user);
    void SetLastJoinedRoom(std::shared_ptr<ServerRoom> room);
    void SetJoiningRoom(bool value) { m_JoiningRoom = value; }

    std::shared_ptr<GlobalUserManager> GetUserManager() const;
    std::shared_ptr<RoomManager> GetRoomManager() const;
    std::shared_ptr<BuddyManager> GetBuddyManager() const;
    std::shared_ptr<ServerLogger> GetLogger() const { return m_Logger; }
    // What the data layer (managers, logger) holds of the facade.
    ServerFacadeLink* Link() { return &m_Link; }
    std::shared_ptr<ClientSettings> GetSettings() const;
    ServerEventDispatcher& GetDispatcher() { return *m_Dispatcher; }
    // The TCP transport; only for a facade made without the WebSocket option.
    TransportClient& GetTransport();
    ServerTransport& GetServerTransport() { return *m_Transport; }
    // The WebSocket transport, or null for the TCP one.
    WebSocketTransportClient* GetWebSocketTransport() const { return m_WebSocketTransport.get(); }
    std::optional<bool> GetWebSocketOption() const { return m_WebSocketOption; }

    static constexpr int32_t kMajorVersion = 1;
    static constexpr int32_t kMinorVersion = 7;
    static constexpr int32_t kBuildVersion = 1;

private:
    // The data layer's view of the facade: its logger, and log lines raised as events.
    class DataLink : public ServerFacadeLink
    {
    public:
        explicit DataLink(ServerClientFacade& facade) : m_Owner(facade) {}
        ServerLogger& GetLogger() override { return *m_Owner.m_Logger; }
        void DispatchLogEvent(int32_t level, const std::string& message) override;

    private:
        ServerClientFacade& m_Owner;
    };

    void Initialise(bool debug);
    void Reset();
    void CheckSettings(const std::shared_ptr<ClientSettings>& settings);
    void SendSessionOpen(bool reconnection);
    // mayTunnel false: the failure ends the attempt without falling back to the tunnel.
    void HandleConnectionFailure(const std::shared_ptr<ServerEvent>& trigger, bool mayTunnel = true);

    void OnTransportConnect(ServerEvent& event);
    void OnTransportClose(ServerEvent& event);
    void OnTransportReconnecting(ServerEvent& event);
    void OnTransportIoError(ServerEvent& event);
    void OnTransportOtherError(ServerEvent& event);
    void OnTransportDataError(ServerEvent& event);

    DataLink m_Link{*this};
    std::shared_ptr<ServerTransport> m_Transport;     // the one in use, either of the two below
    std::shared_ptr<TransportClient> m_TcpTransport;
    std::shared_ptr<WebSocketTransportClient> m_WebSocketTransport;
    std::shared_ptr<PacketIoHandler> m_IoHandler;
    std::shared_ptr<WebSocketIoHandler> m_WebSocketIoHandler;
    const std::optional<bool> m_WebSocketOption;
    std::string m_ClientDescription;
    std::atomic<bool> m_UseHttpTunnel{true};
    std::atomic<bool> m_JoiningRoom{false};
    std::atomic<bool> m_Initialised{false};
    std::atomic<bool> m_Debug{false};
    bool m_EventsToMainThread = true;
    std::atomic<bool> m_Connecting{false};
    std::shared_ptr<ServerLogger> m_Logger;
    std::unique_ptr<ServerEventDispatcher> m_Dispatcher;

    // Guards the references below: the reader thread replaces them while the game reads.
    mutable std::mutex m_StateLock;
    std::shared_ptr<ServerUser> m_MySelf;
    std::optional<std::string> m_SessionToken;
    std::shared_ptr<ServerRoom> m_LastJoinedRoom;
    std::shared_ptr<GlobalUserManager> m_UserManager;
    std::shared_ptr<RoomManager> m_RoomManager;
    std::shared_ptr<BuddyManager> m_BuddyManager;
    std::shared_ptr<ClientSettings> m_Settings;
    std::optional<std::string> m_Realm;
    std::optional<std::string> m_LastHost;

    Mutex m_QueueLock;
    std::deque<std::shared_ptr<ServerEvent>> m_EventQueue;
};
