// ConnectionManager: the scene behaviour through which the game's screens reach the game
// server. It owns one client adapter (always the newer client's), keeps the connection settings,
// drains the client's events once a frame in Update (every event of the network layer is raised
// from there), runs the connect-and-login coroutine with its fifteen-second waits and republishes
// the server's events through eighteen event lists. Main thread.
#pragma once

#include "Game/Network/ClientInterface.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"
#include "ScriptApi/Core/MonoBehaviour.h"

#include <any>
#include <memory>
#include <optional>
#include <string>

namespace Game
{
struct ConnectionManager;

// A derived manager class's own forms of the three overridable operations (script classes carry
// no C++ virtual functions: they are kept per class). A null entry keeps the nearest base's.
struct ConnectionManagerOverrides
{
    void (*createClient)(ConnectionManager& self) = nullptr;
    void (*switchConnectionKind)(ConnectionManager& self, int32_t newKind) = nullptr;
    void (*configure)(ConnectionManager& self, int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort,
                      std::optional<std::string> newZone) = nullptr;
};
// Registers the overrides of a class derived from ConnectionManager.
void SetConnectionManagerOverrides(const ScriptClass* derived, ConnectionManagerOverrides overrides);

struct ConnectionManager : OrvexEngine::MonoBehaviour
{
    // ---- Fields, in declaration order (initial values in Construct, the registered .ctor) ----
    int32_t kind;                  // ConnectionKind
    std::optional<std::string> host;
    int32_t port;
    std::optional<std::string> zone;
    bool busy;                     // a connect-and-login coroutine runs
    float deadline;                // fixed-step time at which the current wait times out
    bool debug;
    std::unique_ptr<ClientInterface> client;

    ClientCreatedEvent ClientCreated;
    LegacyObjectResponseEvent LegacyObjectResponse;
    LegacyJsonResponseEvent LegacyJsonResponse;
    LegacyTextResponseEvent LegacyTextResponse;
    ExtensionResponseEvent ExtensionResponse;
    ConnectionEvent Connection;
    ConnectionLostEvent ConnectionLost;
    LoginResultEvent LoginResult;
    LogoutEvent LoggedOut; // the Logout event (the name Logout is the operation)
    RoomJoinEvent RoomJoin;
    UserEnterRoomEvent UserEnterRoom;
    UserExitRoomEvent UserExitRoom;
    UserCountChangeEvent UserCountChange;
    RoleSwitchAEvent RoleSwitchA;
    RoleSwitchBEvent RoleSwitchB;
    PublicMessageEvent PublicMessage;
    PrivateMessageEvent PrivateMessage;
    SessionTokenEvent SessionToken; // the one list that starts empty

    // The registered constructor: default settings, the no-op handler in seventeen lists.
    void Construct();

    // ---- Settings ----
    bool IsDebug() const { return debug; }
    void SetDebug(bool value);
    int32_t GetConnectionKind() const { return kind; }
    void SetConnectionKind(int32_t value) { kind = value; } // no teardown (SwitchConnectionKind)
    bool IsBusy() const { return busy; }
    const std::optional<std::string>& GetHost() const { return host; }
    int32_t GetPort() const { return port; }
    const std::optional<std::string>& GetZone() const { return zone; }

    // Overridable: a class derived from the manager may replace each of the three with its own
    // (ConnectionManagerOverrides); the manager's own steps (Awake, a kind switch, a connect
    // that reconfigures) call through them. The Base forms are the manager's own.
    void CreateClient();
    void SwitchConnectionKind(int32_t newKind);
    void Configure(int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort, std::optional<std::string> newZone);
    void BaseCreateClient();
    void BaseSwitchConnectionKind(int32_t newKind);
    void BaseConfigure(int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort, std::optional<std::string> newZone);

    // The connect-and-login coroutine; the caller runs it (StartCoroutine, or yields it).
    ScriptCoroutine ConnectAndLogin(int32_t newKind, std::optional<std::string> newHost, std::optional<int32_t> newPort,
                                    std::optional<std::string> newZone, std::string userName, std::string password, std::any parameters);

    // ---- Forwarded to the client ----
    // Without a client these raise the null-reference error.
    void Send(const std::shared_ptr<ClientRequest>& request);
    void Connect();
    void Disconnect();
    void Login(const std::string& userName, const std::string& password);
    // A missing zone is the manager's zone.
    void LoginToZone(const std::string& userName, const std::string& password, std::optional<std::string> loginZone, const std::any& parameters);
    void Logout();
    void JoinRoom(const std::string& roomName);
    void JoinRoom(const std::string& roomName, const std::string& password);
    void JoinRoom(const std::string& roomName, const std::string& password, bool spectator);
    void JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second);
    void JoinRoom(const std::string& roomName, const std::string& password, bool spectator, bool second, int32_t roomToLeave);
    void LeaveRoom(int32_t roomId);
    int32_t GetRoomId();
    std::string GetRoomName();
    std::string GetUserName();
    // These answer false, the empty text or a fixed text without a client.
    bool IsInitialized();
    bool IsConnected();
    bool IsConnecting();
    bool IsJoiningRoom();
    bool IsLoggingIn();
    bool IsLoggedIn();
    std::string GetSessionToken();
    std::string GetClientVersion();

    // ---- Engine messages ----
    // Makes the client; a connection handed over by the previous scene becomes its connection
    // (docs/game-table-screens.md).
    void Awake();
    void Update();
    void Teardown(); // run as OnDestroy

private:
    // Clears busy when the run that set it ends or is stopped from outside (its frame destroyed).
    struct RunGuard
    {
        ScriptRef<ConnectionManager> manager;
        bool armed = false;
        ~RunGuard();
    };
    void ArmDeadline();
    bool DeadlinePassed() const;
    void TimeOut();
    void DebugLine(const std::string& text) const;
    ClientInterface& RequireClient();
};

// Registers the manager's script class in the game's assembly (idempotent; part of
// RegisterGameScriptClasses).
void RegisterConnectionManagerClass();
} // namespace Game
