// SessionManager, the persistent service that owns the older game-server client: the session's
// host, port, zone and extension name, the connection, sign-in and reconnection flags its event
// handling keeps, the stored session properties, and the once-a-frame drain of the client's
// events (every older-client event is raised from Update, on the main thread).
//
// Done here: what the network layer's join flows and room-event store use. Not done here: the
// rest of the application flow's session service, which its own work completes.
#pragma once

#include "Game/UIFramework/Core/Singletons.h"

#include <memory>
#include <string>
#include <vector>

class LegacyServerClient;

namespace Game
{
struct SessionManager : PersistentSingleton<SessionManager>
{
    // ---- Fields (initial values in Construct, the registered .ctor) ----
    std::unique_ptr<LegacyServerClient> client; // made in Construct, kept for the run
    std::string host;
    int32_t Port;
    std::string Zone;
    std::string ExtensionName;
    bool Connected;    // kept by the client's connection events
    bool Reconnecting; // set and cleared by the join flows
    bool LoggedIn;     // kept by the client's sign-in events (set once the room list after it is in)
    bool signInAwaitingRoomList;
    bool drainEvents;  // Update drains the client's events while set
    std::string loginCredential;
    std::string settingsValue; // the settings object's stored value (the host of the last switch)
    // The stored properties the join flows read (docs/game-session-properties.md).
    std::string gameVersion; // the tenth: the value of the first announce command
    std::string platformTag; // the twelfth: sent with every kind-0 command
    int32_t keepAliveStarts;
    int32_t gameKind; // the current session's game kind number (0 until the flow sets it)

    void Construct();
    void Update();
    void OnDestroy();

    const std::string& GetHost() const { return host; }
    int32_t GetGameKind() const { return gameKind; }
    void SetGameKind(int32_t value) { gameKind = value; }
    void SetHost(const std::string& value) { host = value; }
    LegacyServerClient& GetClient() { return *client; }
    // Connects the older client to the stored host and port.
    void ConnectClient();
    const std::string& GetLoginCredential() const { return loginCredential; }
    // The tenth and twelfth stored session properties.
    const std::string& GetGameVersion() const { return gameVersion; }
    const std::string& GetPlatformTag() const { return platformTag; }
    SessionManager* SetSettingsValue(const std::string& value)
    {
        settingsValue = value;
        return this;
    }
    // Cancels pending repeats, then sends the keep-alive at once and every 60 seconds.
    void StartKeepAlive();
    void SendKeepAlive();

private:
    void AttachClientHandlers();
};

void RegisterSessionManagerClass();
} // namespace Game
