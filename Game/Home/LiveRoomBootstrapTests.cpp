// The live-room viewer against a local game server on 127.0.0.1: the sign-in with the configured
// account, the viewer's room, then the media player on a clip written by the test; the waits that
// hold it back; its settings; and the message logger.
#include "Game/Home/LiveRoomBootstrap.h"
#include "Game/Lobby/LobbyReplies.h"

#include "Game/Helpers/MessageRelay.h"
#include "Game/Helpers/RuntimeSettings.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ViewerLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/SessionManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "Platform/AVFoundation/Testing/TestMovie.h"
#include "Runtime/Testing/LogCapture.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Tools/GameServer/GameServer.h"
#include "Game/UIFramework/Core/Messaging.h"

#include <gtest/gtest.h>

namespace liveroomtests
{
using namespace Game;
using namespace gametest;
namespace V = GameLiterals::Viewer;

TEST(ViewerSettings, ReadFromTheirTextWithDefaults)
{
    const auto settings = ViewerSettings::FromValues(ParseSettingsText("user=viewer\npassword=p%26w\nmedia=/tmp/a.mp4\n"));
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->password, "p&w");
    EXPECT_EQ(settings->port, V::kDefaultPort);
    EXPECT_EQ(settings->room, V::kDefaultRoom);
    EXPECT_EQ(settings->extension, GameLiterals::Network::kLegacyExtensionName);
    EXPECT_EQ(settings->media, "/tmp/a.mp4");
    EXPECT_FALSE(ViewerSettings::FromValues(ParseSettingsText("password=x")));
    struct Case
    {
        const char* text;
        int32_t port;
    } ports[] = { { "9400", 9400 }, { "0", V::kDefaultPort }, { "70000", V::kDefaultPort }, { "x", V::kDefaultPort }, { "-5", V::kDefaultPort } };
    for (const Case& c : ports)
        EXPECT_EQ(SettingsPort(ParseSettingsText(std::string("port=") + c.text), "port", V::kDefaultPort), c.port) << c.text;
}

// A game server with the viewer's room "Live" and the viewer account "viewer" (password
// "v-secret"); the settings point at it and at a clip of eight 16 x 8 frames.
struct ViewerFixture
{
    GameScope scope;
    std::shared_ptr<avf::ManualMediaClock> clock = std::make_shared<avf::ManualMediaClock>();
    testmovie::ScratchFolder folder;
    std::unique_ptr<gameserver::GameServer> server;
    SessionManager* session = SessionManager::GetInstance();
    std::string savedLobbyRoom = NetworkEvents::LobbyRoomName;
    ViewerSettings settings;

    explicit ViewerFixture(bool holdRoomLists = false)
    {
        // The session manager and the room events outlive every test: a room an earlier test
        // joined, its sign-in flag, or the lobby's reply reader an earlier server switch left on
        // the session's client (it raises the sign-in flag), must not answer this one's waits.
        LobbyReplies::GetInstance()->Detach();
        NetworkEvents::GetInstance()->Reset();
        NetworkEvents::GetInstance()->JoinedRoom = nullptr;
        session->commandFlag = false;
        avf::SetMediaClock(clock);
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        options.rooms.push_back({ "Live", "tables", 50, "" });
        options.passwords["viewer"] = "v-secret";
        options.holdRoomLists = holdRoomLists;
        server = clienttest::StartServer(options);
        settings.user = "viewer";
        settings.password = "v-secret";
        settings.host = "127.0.0.1";
        settings.port = server->LegacyPort();
        settings.zone = V::kDefaultZone;
        settings.extension = GameLiterals::Network::kLegacyExtensionName;
        settings.room = "Live";
        settings.media = folder.File("live.mp4");
        settings.returnScene = "Lobby";
        EXPECT_TRUE(testmovie::WriteTestMovie(settings.media, 8, 10, 16, 8));
    }
    ~ViewerFixture()
    {
        ViewerSettings::Override().reset();
        session->GetClient().Disconnect();
        NetworkEvents::LobbyRoomName = savedLobbyRoom;
        NetworkEvents::GetInstance()->Reset();
        avf::Tick();
        avf::SetMediaClock(nullptr);
    }

    LiveRoomBootstrap* Start(::GameObject** object = nullptr)
    {
        ViewerSettings::Override() = settings;
        return scope.AddScript<LiveRoomBootstrap>(GameClass("LiveRoomBootstrap"), true, object);
    }
    template<class Done>
    bool RunUntil(Done done)
    {
        return FramesUntil(scope, [&] {
            clock->Advance(0.02);
            return done();
        });
    }
    // A few more frames with time for the server to answer.
    void RunFor(int frames)
    {
        for (int i = 0; i < frames; ++i)
        {
            scope.Frame(0.02);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
    }
    std::vector<std::string> Steps(const std::string& user) const
    {
        std::vector<std::string> steps;
        for (const auto& record : server->GameRecords(user))
            if (record.kind != "command")
                steps.push_back(record.kind + " " + record.detail);
        return steps;
    }
};

TEST(LiveRoomBootstrap, SignsInJoinsItsRoomAndThenPlaysTheClip)
{
    ViewerFixture f;
    LogCapture logs;
    // The configured ping address is another server's until the viewer connects.
    struct ConfigRestore
    {
        SessionManager* session;
        std::shared_ptr<SessionConfig> saved = session->config;
        ~ConfigRestore() { session->config = saved; }
    } restore{ f.session };
    f.session->config = std::make_shared<SessionConfig>();
    f.session->config->pingAddress = "10.0.0.9";
    f.session->LoggedIn = true; // left from an earlier session: cleared before the sign-in
    f.session->commandFlag = false;
    LiveRoomBootstrap* viewer = f.Start();
    ASSERT_TRUE(f.RunUntil([&] { return IsAlive(viewer->mediaPlayer.Get()) && viewer->mediaPlayer->FrameCount() > 0; }));
    EXPECT_EQ(f.Steps("viewer"), (std::vector<std::string>{ "signIn viewer", "join Live" }));
    // The local server confirms the sign-in in both forms: the reply handler read the data-object
    // one and raised the sign-in flag the join waits for.
    EXPECT_TRUE(f.session->commandFlag);
    EXPECT_EQ(f.session->Zone, V::kDefaultZone);
    EXPECT_EQ(f.session->GetHost(), "127.0.0.1");
    EXPECT_EQ(f.session->settingsValue, "127.0.0.1");
    EXPECT_EQ(f.session->GetPingAddress(), "127.0.0.1"); // the session's own ping measures the host too
    EXPECT_EQ(NetworkEvents::LobbyRoomName, "Live");
    EXPECT_EQ(ScriptStringToUtf8(viewer->mediaPlayer->Address.Get()), f.settings.media);
    EXPECT_EQ(viewer->mediaPlayer->GetFrameWidth(), 16);
    EXPECT_EQ(viewer->mediaPlayer->FrameBytes().size(), 16u * 8u * 4u);
    EXPECT_TRUE(logs.Contains(std::string(V::kVideoSizeLog) + "16x8"));
    EXPECT_FALSE(logs.Contains("v-secret"));
}

TEST(LiveRoomBootstrap, WaitsForTheSignInConfirmationAndNeverPlaysWithoutIt)
{
    struct Case
    {
        const char* name;
        bool destroyWhileWaiting;
    } cases[] = { { "a refused sign-in keeps it waiting", false }, { "destroyed while waiting: nothing more is sent", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ViewerFixture f;
        f.settings.password = "wrong";
        f.session->commandFlag = true; // left from an earlier session: must not count
        ::GameObject* object = nullptr;
        LiveRoomBootstrap* viewer = f.Start(&object);
        ASSERT_TRUE(f.RunUntil([&] { return !f.Steps("viewer").empty() || f.session->Connected; }));
        f.RunFor(30);
        // The session's own sign-in state is no confirmation: only the reply handler's flag is.
        f.session->LoggedIn = true;
        f.RunFor(10);
        if (c.destroyWhileWaiting)
        {
            DestroyObjectHighLevel(object, true);
            f.session->commandFlag = true; // a confirmation now finds no routine
            f.RunFor(20);
        }
        else
        {
            EXPECT_FALSE(f.session->commandFlag) << "the earlier flag was cleared before the sign-in";
            (void)viewer;
        }
        for (const auto& step : f.Steps("viewer"))
            EXPECT_NE(step.rfind("join", 0), 0u) << step;
        ScriptTypeObject* type = ScriptClassGetTypeObject(mediaplayer::MediaPlayerClass());
        EXPECT_FALSE(IsAlive(OrvexEngine::Object::FindObjectOfType(type).Get())) << "no player was started";
    }
}

// The sign-in's confirmation comes before the room list the client asks for after it, and the
// older client joins no room before it has the list: the viewer asks to join once the list is
// in, however late it comes.
TEST(LiveRoomBootstrap, JoinsItsRoomOnlyOnceTheRoomListIsIn)
{
    ViewerFixture f(true);
    LiveRoomBootstrap* viewer = f.Start();
    ASSERT_TRUE(f.RunUntil([&] { return f.session->commandFlag; })) << "the sign-in is confirmed while the list is held";
    f.RunFor(20);
    EXPECT_EQ(f.Steps("viewer"), (std::vector<std::string>{ "signIn viewer" })) << "no join before the list";
    f.server->ReleaseRoomLists();
    ASSERT_TRUE(f.RunUntil([&] { return IsAlive(viewer->mediaPlayer.Get()) && viewer->mediaPlayer->FrameCount() > 0; }));
    EXPECT_EQ(f.Steps("viewer"), (std::vector<std::string>{ "signIn viewer", "join Live" }));
}

TEST(LiveRoomBootstrap, ARestartedViewerReadsEachReplyOnce)
{
    ViewerFixture f;
    auto& replies = f.session->GetClient().Handlers().ExtensionResponse();
    const size_t before = replies.Count();
    for (int start = 0; start < 3; ++start)
    {
        ::GameObject* object = nullptr;
        f.Start(&object);
        f.scope.Frame(0.02);
        EXPECT_EQ(replies.Count(), before + 1);
        DestroyObjectHighLevel(object, true);
        f.scope.Frame(0.02);
        EXPECT_EQ(replies.Count(), before) << "the handler goes with the viewer";
    }
}

// The component's own account signs in in place of the settings file's: the server hears the
// component's user, and the password it was given lets it in (the file's would not).
TEST(LiveRoomBootstrap, TheComponentsAccountSignsInInPlaceOfTheFilesAccount)
{
    ViewerFixture f;
    LogCapture logs;
    f.settings.user = "nobody";
    f.settings.password = "wrong";
    ViewerSettings::Override() = f.settings;
    ::GameObject* object = nullptr;
    auto* viewer = f.scope.AddScript<LiveRoomBootstrap>(GameClass("LiveRoomBootstrap"), false, &object);
    viewer->userName = ScriptStringNew("viewer");
    viewer->password = ScriptStringNew("v-secret");
    object->SetActive(true);
    ASSERT_TRUE(f.RunUntil([&] { return NetworkEvents::GetInstance()->JoinedRoom != nullptr && f.Steps("viewer").size() >= 2; }));
    EXPECT_EQ(f.Steps("viewer"), (std::vector<std::string>{ "signIn viewer", "join Live" }));
    EXPECT_EQ(NetworkEvents::GetInstance()->JoinedRoom->GetName(), "Live");
    EXPECT_TRUE(f.Steps("nobody").empty());
    EXPECT_FALSE(logs.Contains("v-secret"));
}

TEST(LiveRoomBootstrap, WithoutSettingsSaysSoAndConnectsNothing)
{
    GameScope scope;
    LogCapture logs;
    ViewerSettings::Override().reset();
    // The session manager outlives scenes: one an earlier test connected starts this one clear.
    SessionManager::GetInstance()->Connected = false;
    scope.AddScript<LiveRoomBootstrap>(GameClass("LiveRoomBootstrap"));
    scope.Frame(0.02);
    EXPECT_TRUE(logs.Contains(V::kNotConfiguredLog));
    EXPECT_FALSE(SessionManager::GetInstance()->Connected);
}

TEST(MessageLogger, LogsEveryMessageOfItsRelay)
{
    GameScope scope;
    LogCapture logs;
    MessageRelay* relay = scope.AddScript<MessageRelay>(GameClass("MessageRelay"));
    MessageLogger* logger = scope.AddScript<MessageLogger>(GameClass("MessageLogger"), false);
    logger->relay = ScriptRef<MessageRelay>(relay);
    logger->Start();
    relay->Relay("first");
    relay->Relay("second");
    EXPECT_EQ(logs.Count(std::string(V::kMessageLogPrefix) + "first"), 1u);
    EXPECT_EQ(logs.Count(std::string(V::kMessageLogPrefix) + "second"), 1u);
    MessageLogger* orphan = scope.AddScript<MessageLogger>(GameClass("MessageLogger"), false);
    EXPECT_EQ(bindingstest::Catch([&] { orphan->Start(); }).className, "System.NullReferenceException") << "a logger without a relay fails at start";

    // A relay of a password input: its texts reach the handlers but never the log.
    relay->inputKind = MessageRelay::kPasswordInputKind;
    std::vector<std::string> relayed;
    relay->AddMessageHandler([&](const std::string& message) { relayed.push_back(message); });
    relay->Relay("v-secret");
    EXPECT_EQ(relayed, std::vector<std::string>{ "v-secret" });
    EXPECT_FALSE(logs.Contains("v-secret"));
}
} // namespace liveroomtests
