// The session's signed-in flag: set only once the room list asked for after the sign-in is in
// (the client joins no room before it), cleared by a refusal, a sign-out or a lost connection;
// and the values the program's start gives each session it makes.
#include "Game/Services/SessionManager.h"

#include "Content/Scripts/ContentScripts.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/SignIn/SignInConfiguration.h"
#include "Game/Testing/GameTestSupport.h"
#include "Runtime/Bindings/BindingsTestSupport.h"
#include "ServerClient/Legacy/LegacyRoom.h"
#include "ServerClient/Legacy/LegacyDataObject.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "ServerClient/Legacy/Testing/LegacyTestSupport.h"

#include <gtest/gtest.h>

#include <any>
#include <functional>

using namespace Game;
using namespace gametest;

TEST(SessionManager, SignedInOnceTheRoomListAfterTheSignInIsIn)
{
    GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    LegacyEventHandlers& handlers = session->GetClient().Handlers();
    const auto list = std::make_shared<LegacyRoomTable>();
    struct Case
    {
        const char* name;
        std::function<void()> events;
        bool loggedIn;
    } cases[] = {
        { "accepted, no list yet", [&] { handlers.SignInResult().Invoke(true, std::string(), std::string()); }, false },
        { "accepted, then the list", [&] {
              handlers.SignInResult().Invoke(true, std::string(), std::string());
              handlers.RoomList().Invoke(list);
          }, true },
        { "a list without a sign-in", [&] { handlers.RoomList().Invoke(list); }, false },
        { "refused, then a list", [&] {
              handlers.SignInResult().Invoke(false, std::string("no"), std::string());
              handlers.RoomList().Invoke(list);
          }, false },
        { "signed in, then signed out", [&] {
              handlers.SignInResult().Invoke(true, std::string(), std::string());
              handlers.RoomList().Invoke(list);
              handlers.SignedOut().Invoke();
          }, false },
        { "connection lost before the list", [&] {
              handlers.SignInResult().Invoke(true, std::string(), std::string());
              handlers.ConnectionLost().Invoke();
              handlers.RoomList().Invoke(list);
          }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        session->LoggedIn = false;
        session->signInAwaitingRoomList = false;
        c.events();
        EXPECT_EQ(session->LoggedIn, c.loggedIn);
    }
}

namespace sessionmanagersettingstests
{
using namespace Game;

// The server texts are numbered 1 to 8: a number outside them is refused, never another text
// read or written.
TEST(SessionManager, TheServerTextsAreReachedByTheirNumbersOneToEightOnly)
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    const auto saved = session->serverTexts;
    session->serverTexts = { "a", "b", "c", "d", "e", "f", "g", "h" };
    const struct
    {
        int32_t number;
        const char* text; // nullptr: refused
    } cases[] = { { 1, "a" }, { 8, "h" }, { 0, nullptr }, { 9, nullptr }, { -1, nullptr } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.number);
        if (c.text != nullptr)
        {
            EXPECT_EQ(session->GetSetting(c.number), c.text);
            session->SetSetting(c.number, "new");
            EXPECT_EQ(session->GetSetting(c.number), "new");
            continue;
        }
        EXPECT_EQ(bindingstest::Catch([&] { session->GetSetting(c.number); }).className, "System.ArgumentException");
        EXPECT_EQ(bindingstest::Catch([&] { session->SetSetting(c.number, "x"); }).className, "System.ArgumentException");
    }
    EXPECT_EQ(session->serverTexts[1], "b") << "no refused number wrote a text";
    session->serverTexts = saved;
}
} // namespace sessionmanagersettingstests

namespace sessionmanagerconnectiontests
{
using namespace Game;

// A refused connection is only told in the log, with the client's reason; an accepted one marks
// the session connected.
TEST(SessionManager, TheConnectionResultIsLoggedAndKeptInConnected)
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    const bool saved = session->Connected;
    for (bool success : { false, true })
    {
        SCOPED_TRACE(success);
        LogCapture log;
        session->Connected = false;
        session->GetClient().Handlers().ConnectionResult().Invoke(success, std::string(success ? "" : "connection refused"));
        EXPECT_EQ(session->Connected, success);
        EXPECT_EQ(log.Contains(std::string(GameLiterals::Services::kConnectFailedLine) + "connection refused"), !success);
        EXPECT_EQ(log.Contains(GameLiterals::Services::kConnectedLine), success);
    }
    session->Connected = saved;
}
} // namespace sessionmanagerconnectiontests

namespace sessionmanagerreplytests
{
using namespace Game;

// Extension replies the client delivers through the session's pump always find the session's
// own handler, so no reply is reported on the console as unheard while no screen listens.
TEST(SessionManager, DeliveredExtensionRepliesAreHeardBySession)
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    session->InitClient();
    LegacyConsoleCapture console;
    const auto reply = std::make_shared<LegacyDataObject>();
    reply->Put(LegacyKey(std::string(GameLiterals::Server::kReplyCommandKey)), LegacyValue(std::string("keepAlive")));
    const struct
    {
        const char* format;
        std::any data;
    } cases[] = { { LegacyLiterals::kXmlFormat, LegacyDataObjectPtr(reply) }, { "json", std::string("{}") }, { LegacyLiterals::kXmlFormat, std::any() } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.format);
        auto params = std::make_shared<LegacyParams>();
        (*params)[LegacyLiterals::Key::kData] = c.data;
        (*params)[LegacyLiterals::Key::kFormat] = std::string(c.format);
        session->GetClient().RaiseEvent(LegacyEvent(LegacyEventKind::ExtensionResponse, params));
        session->PumpEvents();
    }
    EXPECT_EQ(console.Count(true, "no subscriber for event extensionResponse"), 0u);
}

} // namespace sessionmanagerreplytests

namespace sessionmanagerkeepalivetests
{
using namespace Game;

// Starting the keep-alive stops every timed call of the session, the poll schedule too, and
// leaves the keep-alive cycle alone running.
TEST(SessionManager, StartingTheKeepAliveStopsThePollSchedule)
{
    gametest::GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    session->StartPolling("account", false);
    const ScriptRef<ScriptString> poll = ScriptStringNew("Poll");
    const ScriptRef<ScriptString> keepAlive = ScriptStringNew("SendKeepAlive");
    ASSERT_TRUE(session->IsInvoking(poll.Get()));
    session->StartKeepAlive();
    EXPECT_FALSE(session->IsInvoking(poll.Get()));
    EXPECT_TRUE(session->IsInvoking(keepAlive.Get()));
    session->CancelInvoke();
}
} // namespace sessionmanagerkeepalivetests

namespace sessionstarttests
{
// While it lives, the sessions the game makes take the given start values (none: nothing); at
// its end, however the test ended, they take the ones they took before.
struct StartValuesGiven
{
    explicit StartValuesGiven(SessionManager::StartValues give) : before(SessionManager::SetStartValues(give)) {}
    ~StartValuesGiven() { SessionManager::SetStartValues(before); }
    const SessionManager::StartValues before;
    StartValuesGiven(const StartValuesGiven&) = delete;
    StartValuesGiven& operator=(const StartValuesGiven&) = delete;
};

// A session manager made now, on an inactive object (its start hook does not run).
SessionManager* MadeSession(GameScope& scope)
{
    return scope.AddScript<SessionManager>(OrvexEngine::ScriptClassOf<SessionManager>(), false);
}

// Made without the program's start, a session has no configuration record, an empty zone and no
// host, and every value of the record is the null-reference failure (the game kind too).
TEST(SessionManagerStart, WithoutTheStartValuesEveryRecordValueFails)
{
    GameScope scope;
    const StartValuesGiven none(nullptr);
    SessionManager* session = MadeSession(scope);
    EXPECT_FALSE(session->config);
    EXPECT_EQ(session->Zone, "");
    EXPECT_EQ(session->GetHost(), "");
    const struct
    {
        const char* name;
        std::function<void()> read;
    } reads[] = {
        { "GetGameKind", [&] { (void)session->GetGameKind(); } },
        { "GetAppVersion", [&] { (void)session->GetAppVersion(); } },
        { "GetBuildNumber", [&] { (void)session->GetBuildNumber(); } },
        { "GetRequestPath", [&] { (void)session->GetRequestPath(); } },
        { "GetServerList", [&] { (void)session->GetServerList(); } },
        { "GetPingAddress", [&] { (void)session->GetPingAddress(); } },
    };
    for (const auto& read : reads)
        EXPECT_EQ(bindingstest::Catch(read.read).className, "System.NullReferenceException") << read.name;
}

// The program's start gives every session the record (the application's version and build, the
// request path, the web servers the program was started with, the first game's kind) and the
// local game server's zone and host.
TEST(SessionManagerStart, TheProgramsStartGivesTheRecordTheZoneAndTheHost)
{
    GameScope scope;
    const std::vector<std::string> savedServers = SignInRunConfiguration::WebServers();
    SignInRunConfiguration::WebServers() = { "http://127.0.0.1:8090" };
    SessionManager* session = MadeSession(scope);
    SignInRunConfiguration::WebServers() = savedServers;
    ASSERT_TRUE(session->config);
    EXPECT_EQ(session->GetGameKind(), 0);
    EXPECT_EQ(session->GetAppVersion(), kContentLoginAppVersion);
    EXPECT_EQ(session->GetBuildNumber(), kContentLoginBuildNumber);
    EXPECT_EQ(session->GetRequestPath(), GameLiterals::Services::kWebRequestPath);
    EXPECT_EQ(session->GetServerList(), std::vector<std::string>{ "http://127.0.0.1:8090" });
    EXPECT_EQ(session->Zone, GameLiterals::Network::kDefaultZone);
    EXPECT_EQ(session->GetHost(), GameLiterals::Network::kDefaultHost);
    // The session kept across the tests was made the same way.
    EXPECT_TRUE(SessionManager::GetInstance()->config);
}
} // namespace sessionstarttests
