// SessionManager, the persistent service that owns the older game-server client: the session's
// host, port, zone and extension name, the connection, sign-in and reconnection flags its event
// handling keeps, the stored session properties, and the once-a-frame drain of the client's
// events (every older-client event is raised from Update, on the main thread).
//
// Also the session values web requests carry, the web addresses built from the chosen server,
// the version check that picks that server (SessionVersion.cpp), the version answer, the
// configuration values and the account poll.
//
// Also the start hook (the screen kept awake, the ping display when asked for), the connection-
// loss dialogs, the reconnect routine, the older client's login routine and the update
// dialog's store page (SessionConnection.cpp).
#pragma once

#include "Game/Home/ServerList.h"
#include "Game/Services/SessionAnswers.h"
#include "Game/UIFramework/Core/Singletons.h"
#include "Platform/ScriptRuntime/ScriptEnumerator.h"

#include <any>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class LegacyServerClient;

namespace OrvexEngine
{
struct WWW;
}

namespace Game
{
// The session's configuration record, assigned to the manager by the scene (or start-up code).
struct SessionConfig
{
    std::string appVersion;
    std::string buildNumber;
    std::string requestPath; // appended to the chosen server's base address
    std::vector<std::string> servers; // the game web servers' base addresses; shuffled in place
    std::string pingAddress;
    // Which game this build is: it chooses the entry and game scenes, screen variants and the
    // version answer's handling.
    int32_t gameKind = 0;
};

// The name-value pairs of a web request's query, in order.
using WebQuery = std::vector<std::pair<std::string, std::string>>;
using WebHeaders = std::map<std::string, std::string>;
struct SessionManager : PersistentSingleton<SessionManager>
{
    // ---- Fields (initial values in Construct, the registered .ctor) ----
    std::unique_ptr<LegacyServerClient> client; // made by the start hook, kept for the run
    std::string host;
    int32_t Port;
    std::string Zone;
    std::string ExtensionName;
    bool Connected;    // kept by the client's connection events
    // Set by game code before it closes the connection itself (the join flows' reconnect) and
    // cleared once the new connection is under way: the loss that follows is no failure.
    bool Reconnecting;
    bool LoggedIn;     // kept by the client's sign-in events (set once the room list after it is in)
    bool signInAwaitingRoomList;
    // The older client raises its debug-message events (traffic, with passwords masked) while
    // set; a scene's value reaches the client at the start hook.
    bool debug;
    std::string loginCredential;
    // The settings object's stored value: the host of the last switch, which both ping displays
    // measure. The configuration record's ping address is the same value under its other name:
    // setting either sets both, so the session's own ping follows the host as the indicator does.
    std::string settingsValue;
    // The stored properties the join flows read (docs/game-session-properties.md).
    std::string gameVersion; // the tenth: the value of the first announce command
    std::string platformTag; // the twelfth: sent with every kind-0 command
    int32_t keepAliveStarts;
    bool showPing;    // a scene value: the start hook starts the ping display
    bool initialised; // the start hook ran once; the client's events are pumped from then on
    // ---- The web side of the session ----
    std::shared_ptr<SessionConfig> config;
    std::array<std::string, 8> serverTexts;
    std::string spareText;
    std::string sessionHeader; // the version answer's session header, sent back by web requests
    std::string sessionKey;    // that value without its two fragments, trimmed
    std::string serverToken;
    std::string accountId;
    std::string accountCode;
    std::string baseUrl; // the chosen web server (the version check sets it)
    bool versionCheckPending;
    int32_t webNumber;
    std::string webText;
    double webAmount;
    std::string pollText;
    bool pollFlag;
    // The home screen's sign-in flag (set by the server's sign-in reply), the game servers of
    // the last server list, and the one of them chosen once per run (none until chosen).
    bool commandFlag = false;
    // The account's value appended to the lobby's create-room and quick-join addresses, and the
    // account number the lobby's account refresh stores for the header.
    std::string accountParam;
    int32_t accountInfoNumber = 0;
    // The two profile texts of the last table-join answer's room entry (empty until one came;
    // the lobby's JSON command handlers write them too, nothing in the application flow reads them).
    std::string profileValue1;
    std::string profileValue2;
    ServerTable commandTable;
    std::shared_ptr<ServerEntry> commandValue;
    // The avatar image base (the version answer replaces it).
    static inline std::string avatarImageBase = "http://127.0.0.1/avatars/";

    void Construct();
    // What the program's start gives each session manager as it is made, where a scene would
    // set the values (the configuration record, the game server's zone and host): nothing until
    // the program sets it; none (null) gives nothing again. Answers the one it replaces.
    using StartValues = void (*)(SessionManager& session);
    static StartValues SetStartValues(StartValues give);
    // The start hook (registered as Awake): keeps the screen from dimming (every time), then
    // once: makes the client with the debug switch, its events queued for the pump, subscribes
    // the session's handlers, marks the manager started and, when showPing is set, starts the
    // ping display.
    void InitClient();
    // How the start hook makes the client (tests put in one that fails); none: the plain client.
    using ClientMaker = std::function<std::unique_ptr<LegacyServerClient>(bool debug)>;
    static void SetClientMaker(ClientMaker maker);
    // The per-frame hook (registered as Update): once started, delivers the events the older
    // client queued on its threads, here on the main thread.
    void PumpEvents();
    // The teardown hook (registered as OnDestroy): the session's handlers come off the client,
    // the network events let go of it, and the client disconnects (no handler of the session
    // hears that any more).
    void Shutdown();
    // The client's events the session handles.
    void OnConnection(bool success, const std::string& error);
    void OnTokenReceived(const std::string& token);

    const std::string& GetHost() const { return host; }
    // The configuration record's game kind (a missing record raises the null-reference error).
    int32_t GetGameKind() const { return Config().gameKind; }
    void SetHost(const std::string& value) { host = value; }
    // The client; before the start hook made it, the null-reference error.
    LegacyServerClient& GetClient();
    // Connects the older client to the stored host and port.
    void ConnectClient();
    const std::string& GetLoginCredential() const { return loginCredential; }
    // The tenth and twelfth stored session properties.
    const std::string& GetGameVersion() const { return gameVersion; }
    const std::string& GetPlatformTag() const { return platformTag; }
    SessionManager* SetSettingsValue(const std::string& value)
    {
        settingsValue = value;
        if (config)
            config->pingAddress = value;
        return this;
    }
    // Cancels pending repeats, then sends the keep-alive at once and every 60 seconds.
    void StartKeepAlive();
    void SendKeepAlive();

    // ---- Web addresses, the version check and the poll ----
    const SessionConfig& Config() const; // a missing record raises the null-reference error
    const std::string& GetAppVersion() const { return Config().appVersion; }
    const std::string& GetBuildNumber() const { return Config().buildNumber; }
    const std::string& GetRequestPath() const { return Config().requestPath; }
    const std::vector<std::string>& GetServerList() const { return Config().servers; }
    const std::string& GetPingAddress() const { return Config().pingAddress; }
    void SetPingAddress(const std::string& value);
    // The configured server texts by number, 1 to 8 (another number is the argument error), and
    // the spare text.
    const std::string& GetSetting(int32_t number) const;
    void SetSetting(int32_t number, const std::string& value);
    const std::string& GetSpareText() const { return spareText; }
    void SetSpareText(const std::string& value) { spareText = value; }
    // The built-in base address of the game's web services, until the version check picks a server.
    void InitBaseUrl();
    const std::string& GetSessionHeader() const { return sessionHeader; }
    const std::string& GetSessionKey() const { return sessionKey; }
    const std::string& GetServerToken() const { return serverToken; }
    void SetServerToken(const std::string& value) { serverToken = value; }
    void SetLoginCredential(const std::string& value) { loginCredential = value; }
    const std::string& GetAccountId() const { return accountId; }
    void SetAccountId(const std::string& value) { accountId = value; }
    const std::string& GetAccountCode() const { return accountCode; }
    void SetAccountCode(const std::string& value) { accountCode = value; }
    void SetBaseUrl(const std::string& value) { baseUrl = value; }
    // The base address followed by the request path (no separator is put between them).
    std::string GetUrl() const;
    // Every order of the server list equally likely, in place.
    void ShuffleServers();
    // Tries the servers one after another; the first that answers the version request wins and
    // stays the base address. Only the last server's failure is shown. The caller runs the
    // routine (the sign-in screen on itself, so that it ends with the screen).
    ScriptCoroutine CheckVersion();
    void CheckVersionJson(const std::string& address);
    // The version answer: the update or stop dialog, or the zone, the server texts and the
    // page text; the session header in every case the answer parses.
    void OnVersionJson(const std::string& text, const WebHeaders& headers);
    static void ApplyConfigValues(const std::vector<PollEntry>& entries);
    // The failure dialog of a web request's error text (poll: only the marker 1 case).
    static void ShowWebFailure(const std::string& error);
    static bool ReturnToEntryScene();
    static bool Quit();
    // The generic web request: the form's pairs are appended to the address as an escaped query;
    // with a body and headers it is a POST, else a GET. The callback gets the finished request,
    // whatever its outcome. No form, or no address: nothing happens.
    // logAddress false: no log line of the address at all (the account requests' addresses
    // carry the password or its digest).
    static ScriptCoroutine SendWebRequest(std::string address, std::shared_ptr<const WebQuery> form,
                                          std::shared_ptr<const std::string> body, std::shared_ptr<const WebHeaders> headers,
                                          std::function<void(OrvexEngine::WWW*)> callback, bool logAddress = true);
    // Stores the account text and flag, empties the entry list and polls at once and every 60 s.
    void StartPolling(const std::string& text, bool flag);
    void Poll();
    void OnPollAnswer(OrvexEngine::WWW* request);
    // The poll answer's text applied as the poll does (also used by the parser fuzz target).
    void ApplyPollAnswer(const std::string& text);

    // The account profile request's address: the profile path (the special account's when
    // asked) and the user name, escaped as a path part.
    std::string ProfileAddress(const std::string& userName, bool specialAccount) const;
    // The profile answer spread over the session, the registry and the switches; false (and
    // nothing stored) when it is not accepted.
    bool ApplyProfileAnswer(const std::string& text);

    // The local player's avatar address (empty before a local player is set); ticks: the current
    // UTC time in 100-nanosecond ticks since 0001-01-01.
    std::string GetAvatarUrl() const;
    const std::string& GetProfileValue1() const { return profileValue1; }
    void SetProfileValue1(const std::string& value) { profileValue1 = value; }
    const std::string& GetProfileValue2() const { return profileValue2; }
    void SetProfileValue2(const std::string& value) { profileValue2 = value; }
    static std::string AvatarUrlFor(const std::string& name, int64_t ticks);
    // Any player's avatar address at the current time (empty for an empty name).
    static std::string AvatarUrlNow(const std::string& name);

    // ---- The ping display and the older client's login ----
    // Pings the configured ping address, writes the time to the UI manager's ping label, waits a
    // second, and again, until the manager stops it.
    void ShowPing();
    // The login routine: the overlay, a web notice of the local player's sign-in, the connection,
    // the sign-in with the zone, the local player's name and the login credential, a pause, then
    // the lobby scene. It waits for the connection without a time-out of its own.
    void StartLogin();
    // The ping label's text for an address and a time.
    static std::string PingLine(const std::string& address, int32_t milliseconds);

    // ---- The update dialog's store page ----
    // The store address of the application identifier on the platform (empty on platforms
    // without a store page); the identifier is escaped as a path part on the phone.
    static std::string StoreAddress(int32_t platform, const std::string& appId);
    // Opens the store page of this platform through the application's address opener; true.
    static bool OpenStorePage(const std::string& appId);

    // ---- Connection losses ----
    // A loss the game did not ask for: recovery in the entry scene, else one of the sign-out
    // and no-network dialogs (a dialog already showing its text is not shown again).
    void OnConnectionLost();
    // An extension reply that reached the session: it changes nothing here.
    void OnExtensionResponse(const std::any& data, const std::string& format);
    void CheckNetwork();
    void RecoverConnection();
    bool RetryNetworkCheck();
    static bool Logout();
    static bool LogoutClearingMessage();

private:
    static inline ClientMaker s_ClientMaker;
    // The session's handlers on its client, in the order they are subscribed: the connection
    // result, the loss, the token and the extension reply, then the sign-in state's three.
    struct HandlerTokens
    {
        int32_t connection = 0, connectionLost = 0, token = 0, extensionResponse = 0;
        int32_t signIn = 0, roomList = 0, signedOut = 0;
    } handlerTokens;
    void SubscribeClientHandlers();
    void UnsubscribeClientHandlers();
    ScriptCoroutine VersionCheckRoutine();
    ScriptCoroutine JsonVersionRoutine(std::string address);
    ScriptCoroutine PollRoutine();
    ScriptCoroutine RecoverRoutine();
    ScriptCoroutine PingRoutine();
    ScriptCoroutine LoginRoutine();
};

void RegisterSessionManagerClass();
} // namespace Game
