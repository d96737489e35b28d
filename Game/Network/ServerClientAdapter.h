// ServerClientAdapter: ClientInterface over the newer game-server client (ServerClientFacade).
// It turns the manager's calls into the facade's requests and the facade's queued events,
// handed out in ProcessEvents on the main thread, into the manager's events. Every Connect,
// Disconnect and Shutdown replaces the facade by a fresh one with all its listeners. Main thread.
#pragma once

#include "Game/Network/ClientInterface.h"

#include <memory>

class ServerClientFacade;
class ServerEvent;

namespace Game
{
class ServerClientAdapter : public ClientInterface
{
public:
    // A missing manager raises the argument-null error.
    explicit ServerClientAdapter(ConnectionManager* manager);
    ~ServerClientAdapter() override;

    void Initialize() override;
    void Shutdown() override;
    void Connect() override;
    void Disconnect() override;
    void Send(const std::shared_ptr<ClientRequest>& request) override;
    void ProcessEvents() override;
    void SendPrivateMessage(const std::string& text, int32_t recipientId) override;
    void SendPrivateMessage(const std::string& text, int32_t recipientId, int32_t roomId) override;
    void SendPublicMessage(const std::string& text) override;
    void SendPublicMessage(const std::string& text, int32_t roomId) override;
    void Login(const std::string& userName, const std::string& password) override;
    void LoginToZone(const std::string& userName, const std::string& password, const std::optional<std::string>& zone,
                     const std::any& parameters) override;
    void Logout() override;
    void JoinRoom(const std::string& roomName) override;
    void JoinRoom(const std::string& roomName, const std::string& password) override;
    void JoinRoom(const std::string& roomName, const std::string& password, bool spectator) override;
    void JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second) override;
    void JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave) override;
    void LeaveRoom(int32_t roomId) override;
    bool IsInitialized() override;
    bool IsConnected() override;
    bool IsConnecting() override;
    bool IsJoiningRoom() override;
    bool IsLoggingIn() override;
    bool IsLoggedIn() override;
    int32_t GetRoomId() override;
    std::string GetRoomName() override;
    std::string GetUserName() override;
    std::optional<std::string> GetSessionToken() override;
    std::string GetVersion() override;
    void SetDebug(bool value) override;

    // Takes a client another owner connected and signed in (the adapter's listeners replace
    // that owner's); the facade in use is dropped. A null client raises the argument-null error.
    void Adopt(std::unique_ptr<ServerClientFacade> client);

    // The facade in use (tests), or null.
    ServerClientFacade* GetFacade() const { return m_Facade.get(); }

private:
    // A fresh facade, or the adopted one, with the adapter's listeners.
    void CreateClient(std::unique_ptr<ServerClientFacade> adopted = nullptr);
    void Reset();
    void Join(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave);

    void OnConnection(ServerEvent& event);
    void OnConnectionLost(ServerEvent& event);
    void OnSignIn(ServerEvent& event);
    void OnSignInError(ServerEvent& event);
    void OnSignOut(ServerEvent& event);
    void OnExtensionResponse(ServerEvent& event);
    void OnRoomJoined(ServerEvent& event);
    void OnRoomJoinError(ServerEvent& event);
    void OnSpectatorToPlayer(ServerEvent& event);
    void OnSpectatorToPlayerError(ServerEvent& event);
    void OnPlayerToSpectator(ServerEvent& event);
    void OnPlayerToSpectatorError(ServerEvent& event);
    void OnUserCountChange(ServerEvent& event);
    void OnUserEnterRoom(ServerEvent& event);
    void OnUserExitRoom(ServerEvent& event);
    void OnPublicMessage(ServerEvent& event);
    void OnPrivateMessage(ServerEvent& event);

    ConnectionManager* m_Manager; // owns this adapter
    std::unique_ptr<ServerClientFacade> m_Facade;
    bool m_LoggingIn = false;
};
} // namespace Game
