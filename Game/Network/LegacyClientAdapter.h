// LegacyClientAdapter: ClientInterface over the older game-server client (LegacyServerClient).
// It keeps the session state the client does not expose (token, user name, three in-progress
// flags), puts the session token into every extension message, and republishes the client's
// events, queued and drained in ProcessEvents on the main thread, as the manager's events.
// LegacyRequest is the request it accepts. Nothing in the network layer creates it. Main thread.
#pragma once

#include "Game/Network/ClientInterface.h"
#include "ServerClient/Legacy/LegacyDataObject.h"

#include <memory>
#include <optional>
#include <string>

class LegacyServerClient;

namespace Game
{
class LegacyRequest : public ClientRequest
{
public:
    using Table = std::shared_ptr<LegacyTable>;
    // A request in the data-object (XML), JSON or text format; no table means the shared
    // default table, which nothing may change.
    static std::shared_ptr<LegacyRequest> Xml(std::string extension, std::string command, Table parameters = nullptr);
    static std::shared_ptr<LegacyRequest> Json(std::string extension, std::string command, Table parameters = nullptr);
    static std::shared_ptr<LegacyRequest> Text(std::string extension, std::string command, Table parameters = nullptr);
    static const Table& SharedDefaultParameters();

    LegacyRequest& InRoom(int32_t id)
    {
        roomId = id;
        return *this;
    }
    const char* TypeName() const override { return "LegacyRequest"; }

    std::string extension;
    std::string command;
    std::optional<int32_t> roomId;
    std::string format;
    Table parameters;
};

class LegacyClientAdapter : public ClientInterface
{
public:
    // A missing (or destroyed) manager raises the argument-null error.
    explicit LegacyClientAdapter(ConnectionManager* manager);
    ~LegacyClientAdapter() override;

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

    void SubscribeEvents();
    void UnsubscribeEvents();
    LegacyServerClient* GetClient() const { return m_Client.get(); }

    // The handlers (public for the tests that raise the client's events).
    void OnConnectionResult(bool success, const std::string& error);
    void OnConnectionLost();
    void OnSignInResult(bool success, const std::string& name, const std::string& error);
    void OnSignedOut();
    void OnToken(const std::string& token);
    void OnExtensionResponse(const std::any& object, const std::string& format);

private:
    void CreateClient();
    void Reset();
    void AttachHandlers();
    void DetachHandlers();
    LegacyServerClient& RequireClient();
    void DebugLine(const std::string& text) const;

    ConnectionManager* m_Manager;
    std::unique_ptr<LegacyServerClient> m_Client;
    std::string m_Token;
    bool m_Connecting = false;
    bool m_JoiningRoom = false;
    bool m_LoggingIn = false;
    std::string m_UserName;
    bool m_Subscribed = false;
    std::vector<std::pair<int32_t, int32_t>> m_Tokens; // (event kind, handler token)
};
} // namespace Game
