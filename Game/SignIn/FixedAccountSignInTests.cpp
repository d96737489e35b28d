// The fixed-account sign-in: its run-time configuration, the table-join answer's player list,
// its reply handling, and the whole flow against the game's web service and a local game server
// on 127.0.0.1.
#include "Game/SignIn/FixedAccountSignIn.h"

#include "Classes/OrvexAppController.h"
#include "Game/Home/TableJoinAnswer.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Literals/SignInLiterals.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/Testing/NextFrameScenes.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>

namespace fixedaccounttests
{
using namespace Game;
using namespace gametest;
namespace F = GameLiterals::FixedAccount;
namespace gws = gamewebservice;

TEST(FixedAccountSettings, ReadFromTheirText)
{
    const auto lines = FixedAccountSettings::Parse("user=fixed\nwebPassword=w%26p\r\nserverPassword=s p\ncode=123456\nport=5000\n");
    ASSERT_TRUE(lines);
    EXPECT_EQ(lines->user, "fixed");
    EXPECT_EQ(lines->webPassword, "w&p");
    EXPECT_EQ(lines->serverPassword, "s p");
    EXPECT_EQ(lines->code, "123456");
    EXPECT_EQ(lines->port, 5000);
    EXPECT_EQ(lines->host, F::kDefaultHost);
    EXPECT_EQ(lines->room, F::kDefaultRoom);
    EXPECT_EQ(lines->scene, F::kDefaultScene);
    const auto pairs = FixedAccountSettings::Parse("user=a&port=x&host=h&room=r&scene=s");
    ASSERT_TRUE(pairs);
    EXPECT_EQ(pairs->port, F::kDefaultPort) << "a port that is no number keeps the default";
    EXPECT_EQ(pairs->host, "h");
    EXPECT_FALSE(FixedAccountSettings::Parse("webPassword=x\ncode=1"));
    EXPECT_FALSE(FixedAccountSettings::Parse(""));
}

// A flat player list of the given length; record k is named "p<k>" unless unnamed; the entries
// at the replaced keys hold the values given there.
LegacyDataObject PlayerList(int32_t entries, std::initializer_list<int32_t> unnamed = {}, const std::map<int32_t, LegacyValue>& replaced = {})
{
    LegacyDataObject list;
    for (int32_t i = 0; i < entries; ++i)
    {
        const int32_t record = i / kTablePlayerEntries, position = i % kTablePlayerEntries;
        LegacyValue value(std::string("x"));
        if (position == 3)
            value = std::find(unnamed.begin(), unnamed.end(), record) != unnamed.end() ? LegacyValue(nullptr)
                                                                                       : LegacyValue("p" + std::to_string(record));
        else if (position == 2)
            value = LegacyValue(std::to_string(record + 1));
        else if (position == 4)
            value = LegacyValue(double(100 * (record + 1)));
        else if (position == 7)
            value = LegacyValue(std::to_string(10 * (record + 1)));
        if (auto found = replaced.find(i); found != replaced.end())
            value = found->second;
        list.Put(LegacyKey(std::to_string(i)), value);
    }
    return list;
}

TEST(TableJoinAnswer, ReadsWholeRecordsOfTheirNamedPlayers)
{
    struct Case
    {
        const char* name;
        int32_t entries;
        std::initializer_list<int32_t> unnamed;
        std::vector<std::string> players;
    } cases[] = {
        { "one record", 23, {}, { "p0" } },
        { "45 entries: still one", 45, {}, { "p0" } },
        { "22 entries: none", 22, {}, {} },
        { "an unnamed record is skipped", 69, { 1 }, { "p0", "p2" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameScope scope;
        PlayerRegistry* registry = PlayerRegistry::GetInstance();
        registry->SetLocalPlayer("me", "");
        ReadTablePlayers(PlayerList(c.entries, c.unnamed));
        std::vector<std::string> names;
        for (const auto& [name, player] : registry->GetPlayers())
            if (name != "me")
                names.push_back(name);
        EXPECT_EQ(names, c.players);
    }
    GameScope scope;
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    registry->SetLocalPlayer("me", "");
    ReadTablePlayers(PlayerList(46));
    PlayerInfo* second = registry->FindPlayerByName("p1");
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->GetNumber(), 2);
    EXPECT_EQ(second->GetAmount2(), 200.0);
    EXPECT_EQ(second->GetAmount(), 20.0) << "parsed from its text";
    EXPECT_EQ(second->GetText1(), "x");
    // A name already present keeps its record.
    second->SetAmount(1.0);
    ReadTablePlayers(PlayerList(46));
    EXPECT_EQ(registry->FindPlayerByName("p1")->GetAmount(), 1.0);
}

// A value of the wrong kind stops the reading with the script runtime's error at its record: the
// records before it stay registered. An absent text and a name that is no text (the record is
// skipped) do not stop it.
TEST(TableJoinAnswer, AValueOfTheWrongKindStopsTheReadingAtItsRecord)
{
    struct Case
    {
        const char* name;
        int32_t position; // in the second record
        LegacyValue value;
        std::string raised;
        std::vector<std::string> players;
    } cases[] = {
        { "a number where the text is read", 5, LegacyValue(5.0), "System.InvalidCastException", { "p0" } },
        { "no text where the text is read: read on", 5, LegacyValue(nullptr), "", { "p0", "p1" } },
        { "a player number above 32 bits", 2, LegacyValue(std::string("3000000000")), "System.OverflowException", { "p0" } },
        { "a player number below 32 bits", 2, LegacyValue(-3000000000.0), "System.OverflowException", { "p0" } },
        { "the largest player number", 2, LegacyValue(std::string("2147483647")), "", { "p0", "p1" } },
        { "a name that is no text: the record is skipped", 3, LegacyValue(5.0), "", { "p0" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GameScope scope;
        PlayerRegistry* registry = PlayerRegistry::GetInstance();
        registry->SetLocalPlayer("me", "");
        const LegacyDataObject list = PlayerList(46, {}, { { kTablePlayerEntries + c.position, c.value } });
        std::string raised;
        try
        {
            ReadTablePlayers(list);
        }
        catch (const ScriptExceptionError& error)
        {
            raised = ScriptExceptionTypeName(error.GetException().Get());
        }
        EXPECT_EQ(raised, c.raised);
        std::vector<std::string> names;
        for (const auto& [name, player] : registry->GetPlayers())
            if (name != "me")
                names.push_back(name);
        EXPECT_EQ(names, c.players);
        if (c.raised.empty() && c.position == 2)
        {
            EXPECT_EQ(registry->FindPlayerByName("p1")->GetNumber(), 2147483647);
        }
    }
}

std::shared_ptr<LegacyDataObject> Reply(std::initializer_list<std::pair<const char*, const char*>> entries)
{
    auto data = std::make_shared<LegacyDataObject>();
    for (const auto& [key, value] : entries)
        data->Put(LegacyKey(std::string(key)), LegacyValue(std::string(value)));
    return data;
}

TEST(FixedAccountReplies, ErrorsShowTheirMessageAndTheSignInStillCounts)
{
    GameScope scope;
    SessionManager* session = SessionManager::GetInstance();
    UIManager* ui = UIManager::GetInstance();
    ui->messages.clear();
    session->commandFlag = false;
    // An error that names neither fragment: its message, then the command still runs.
    FixedAccountSignIn::OnReply(std::any(LegacyDataObjectPtr(Reply({ { GameLiterals::Server::kReplyCommandKey, GameLiterals::Server::kSignInSuccessCommand },
                                                                      { F::kStatusKey, F::kStatusError },
                                                                      { F::kMessageKey, "slow" } }))),
                                LegacyLiterals::kXmlFormat);
    EXPECT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(session->commandFlag);
    // The first fragment: its own message, and the command stops.
    session->commandFlag = false;
    FixedAccountSignIn::OnReply(std::any(LegacyDataObjectPtr(Reply({ { GameLiterals::Server::kReplyCommandKey, GameLiterals::Server::kSignInSuccessCommand },
                                                                      { F::kStatusKey, F::kStatusError },
                                                                      { F::kMessageKey, "user already in" } }))),
                                LegacyLiterals::kXmlFormat);
    EXPECT_EQ(ui->messages.size(), 2u);
    EXPECT_FALSE(session->commandFlag);
    // A table-join without its success status leaves the settings alone.
    NetworkEvents::GetInstance()->Settings.reset();
    FixedAccountSignIn::OnReply(std::any(LegacyDataObjectPtr(Reply({ { GameLiterals::Server::kReplyCommandKey, GameLiterals::Home::kTableJoinedReplyCommand } }))),
                                LegacyLiterals::kXmlFormat);
    EXPECT_FALSE(NetworkEvents::GetInstance()->Settings);
    FixedAccountSignIn::OnReply(std::any(LegacyDataObjectPtr(Reply({ { GameLiterals::Server::kReplyCommandKey, GameLiterals::Home::kTableJoinedReplyCommand },
                                                                      { F::kStatusKey, F::kStatusSuccess } }))),
                                LegacyLiterals::kXmlFormat);
    ASSERT_TRUE(NetworkEvents::GetInstance()->Settings);
    EXPECT_EQ(NetworkEvents::GetInstance()->Settings->Number, 92);
    EXPECT_EQ(NetworkEvents::GetInstance()->Settings->SecondHigh, 100000.0);
    EXPECT_EQ(NetworkEvents::GetInstance()->Settings->Port, 9339);
    NetworkEvents::GetInstance()->Settings.reset();
}

// The web service with the account "fixed" (web password "w-secret", code "482913"), a game
// server with the room "Fixed", and the settings pointing at both.
struct FlowFixture
{
    GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    std::unique_ptr<gameserver::GameServer> server;
    std::unique_ptr<gws::GameWebService> web;
    SessionManager* session = SessionManager::GetInstance();
    std::string savedLobbyRoom = NetworkEvents::LobbyRoomName;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()

    static const WebRequestModuleInterface* WebServices() { return webrequesttest::ModuleServices(); }

    // passwords: the game server's known users (GameServerOptions::passwords); confirmationError:
    // the error the extension answers an accepted sign-in with (none: it confirms it);
    // holdRoomLists: the server sends no room list until ReleaseRoomLists.
    explicit FlowFixture(std::map<std::string, std::string> passwords = {}, std::string confirmationError = {}, bool holdRoomLists = false)
    {
        SetWebRequestServices(WebServices());
        InstallWebConnectionCalls();
        gameserver::GameServerOptions options;
        options.legacyPort = 0;
        options.passwords = std::move(passwords);
        options.signInConfirmationError = std::move(confirmationError);
        options.holdRoomLists = holdRoomLists;
        options.rooms.push_back({ "Fixed", "tables", 9, "" });
        server = clienttest::StartServer(options);
        gws::GameWebServiceOptions webOptions;
        webOptions.fixedAccountCode = "482913";
        web = std::make_unique<gws::GameWebService>(webOptions);
        std::string error;
        EXPECT_TRUE(web->Start(&error)) << error;
        web->AddAccount({ "fixed", "w-secret", 0, 0.0, {} });
        session->config = std::make_shared<SessionConfig>();
        session->config->requestPath = GameLiterals::Services::kWebRequestPath;
        session->SetBaseUrl(web->BaseUrl());
        FixedAccountSettings settings;
        settings.user = "fixed";
        settings.webPassword = "w-secret";
        settings.serverPassword = "s-secret";
        settings.code = "482913";
        settings.host = "127.0.0.1";
        settings.port = server->LegacyPort();
        settings.room = "Fixed";
        settings.scene = "FixedTable";
        FixedAccountSettings::Override() = settings;
    }
    ~FlowFixture()
    {
        FixedAccountSettings::Override().reset();
        session->GetClient().Disconnect();
        NetworkEvents::LobbyRoomName = savedLobbyRoom;
        NetworkEvents::GetInstance()->Reset();
        web->Stop();
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }

    template<class Done>
    bool RunUntil(Done done) { return gametest::WebFramesUntil(scope, done); }

    // The messages of the older protocol the game server received or sent that hold the text.
    size_t ServerMessages(const std::string& text) const
    {
        size_t n = 0;
        for (const std::string& message : server->LegacyRecord().messages)
            if (message.find(text) != std::string::npos)
                ++n;
        return n;
    }
    static std::string Action(const char* action) { return std::string("action='") + action + "'"; }
    // What the game server did for the account (sign-in, joins), in order.
    std::vector<std::string> Steps() const
    {
        std::vector<std::string> steps;
        for (const auto& record : server->GameRecords("fixed"))
            if (record.kind != "command")
                steps.push_back(record.kind + " " + record.detail);
        return steps;
    }
    static std::string WebPath() { return std::string(GameLiterals::Services::kWebRequestPath) + F::kWebPath; }
};

TEST(FixedAccountSignIn, SignsInAtTheWebServiceAndTheGameServerAndLoadsItsScene)
{
    FlowFixture f;
    LogCapture logs;
    const std::string path = std::string(GameLiterals::Services::kWebRequestPath) + F::kWebPath;
    f.web->ScriptNext(path, gws::WebAnswer::Text("answer-body-1"));
    f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
    ASSERT_TRUE(f.RunUntil([&] { return !RequestedScenes().empty(); }));
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ "FixedTable" });
    const auto posts = f.web->RequestsFor(path);
    ASSERT_EQ(posts.size(), 2u);
    EXPECT_EQ(posts[0].method, "POST");
    EXPECT_EQ(posts[0].FormValues().at(F::kFieldUser), "fixed");
    EXPECT_EQ(posts[0].FormValues().at(F::kFieldPassword), "w-secret");
    EXPECT_EQ(posts[1].FormValues().at(F::kFieldCode), "482913");
    const auto records = f.server->GameRecords("fixed");
    ASSERT_GE(records.size(), 2u);
    EXPECT_EQ(records[0].kind + " " + records[0].detail, "signIn fixed");
    EXPECT_EQ(records[1].kind + " " + records[1].detail, "join Fixed");
    EXPECT_EQ(PlayerRegistry::GetInstance()->GetLocalPlayer()->GetName(), "fixed");
    EXPECT_EQ(f.session->ExtensionName, F::kExtensionName);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    // The web answers are logged (they carry no credential); no configured secret is.
    EXPECT_TRUE(logs.Contains("answer-body-1"));
    for (const char* secret : { "w-secret", "s-secret", "482913" })
        EXPECT_FALSE(logs.Contains(secret)) << secret;
}

// The configured scene the sign-in ends with replaces the loaded scenes and is the active scene
// once the next frame has run.
TEST(FixedAccountSignIn, ItsSceneIsActiveOnTheNextFrame)
{
    FlowFixture f;
    gametest::NextFrameScenes scenes({ "FixedTable" });
    f.web->ScriptNext(std::string(GameLiterals::Services::kWebRequestPath) + F::kWebPath, gws::WebAnswer::Text("answer-body-1"));
    f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
    ASSERT_TRUE(f.RunUntil(&gametest::NextFrameScenes::LoadAsked));
    EXPECT_EQ(scenes.AfterNextFrame(), "FixedTable");
}

// The login clears the session's sign-in flag and starts the keep-alive as it goes: a flag an
// earlier screen's confirmation left set does not count, so a refused sign-in asks for no room
// and loads no scene, while the session keeps its connection alive.
TEST(FixedAccountSignIn, ARefusedSignInAsksForNoRoomWhileTheKeepAliveRuns)
{
    FlowFixture f(std::map<std::string, std::string>{ { "fixed", "another-secret" } });
    f.session->commandFlag = true;
    f.session->LoggedIn = true;
    f.web->ScriptNext(std::string(GameLiterals::Services::kWebRequestPath) + F::kWebPath, gws::WebAnswer::Text("answer-body-1"));
    f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
    // The session's own sign-in state falls with the server's refusal.
    const std::string login = FlowFixture::Action(LegacyLiterals::Request::kLogin);
    ASSERT_TRUE(f.RunUntil([&] { return f.ServerMessages(login) > 0 && !f.session->LoggedIn; }));
    webrequesttest::FramesSettled(20, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.ServerMessages(login), 1u);
    EXPECT_EQ(f.ServerMessages(FlowFixture::Action(LegacyLiterals::Request::kJoin)), 0u) << "no room without the server's confirmation";
    EXPECT_FALSE(f.session->commandFlag);
    EXPECT_TRUE(f.session->IsInvoking(ScriptStringNew("SendKeepAlive").Get())) << "the keep-alive runs from the login on";
    EXPECT_TRUE(RequestedScenes().empty());
    f.session->CancelInvoke();
}

// The wait needs the extension's confirmation: a sign-in the protocol accepts (the session is
// signed in, its room list in) but whose confirmation the extension answers with an error that
// stops the handler asks for no room and loads no scene; the pop-up shows the error.
TEST(FixedAccountSignIn, AnAcceptedSignInWhoseConfirmationIsAnErrorAsksForNoRoom)
{
    FlowFixture f({}, std::string("user ") + F::kErrorFragment1 + " in");
    f.session->commandFlag = true;
    f.web->ScriptNext(std::string(GameLiterals::Services::kWebRequestPath) + F::kWebPath, gws::WebAnswer::Text("answer-body-1"));
    UIManager* ui = UIManager::GetInstance();
    ui->messages.clear();
    f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
    ASSERT_TRUE(f.RunUntil([&] { return f.session->LoggedIn && !ui->messages.empty(); }));
    webrequesttest::FramesSettled(20, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.ServerMessages(FlowFixture::Action(LegacyLiterals::Request::kJoin)), 0u) << "no room without the extension's confirmation";
    EXPECT_FALSE(f.session->commandFlag);
    EXPECT_EQ(ui->messages.size(), 1u);
    EXPECT_TRUE(RequestedScenes().empty());
    f.session->CancelInvoke();
    ui->messages.clear();
}

// The connect-and-join gives the session its ping address through the session's own setter,
// which needs the session's configuration record: without one the routine stops there with the
// null-reference error, before it connects.
TEST(FixedAccountSignIn, WithoutTheSessionsConfigurationTheConnectAndJoinStopsBeforeConnecting)
{
    FlowFixture f;
    const std::string path = std::string(GameLiterals::Services::kWebRequestPath) + F::kWebPath;
    f.web->ScriptNext(path, gws::WebAnswer::Text("answer-body-1"));
    LogCapture logs;
    f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
    // The web sign-in read its address while the record was there; the record goes before the
    // second answer is in.
    ASSERT_TRUE(f.RunUntil([&] { return f.web->RequestCount(path) >= 1; }));
    f.session->config.reset();
    ASSERT_TRUE(f.RunUntil([&] { return logs.Contains("NullReferenceException"); }));
    EXPECT_EQ(f.web->RequestCount(path), 2u);
    EXPECT_FALSE(f.session->Connected);
    EXPECT_EQ(f.ServerMessages(FlowFixture::Action(LegacyLiterals::Request::kLogin)), 0u);
    EXPECT_TRUE(f.server->GameRecords("fixed").empty());
    EXPECT_TRUE(RequestedScenes().empty());
}

// A post the engine's web request reports as failed ends the web sign-in, before the second post
// and before the game server: no answer at all, and an answer of an HTTP error status (which the
// engine's request reports as its unknown error, the answer's body unread). The error is logged
// with the request's own text.
TEST(FixedAccountSignIn, AFailedPostEndsTheSignInWithTheRequestsErrorText)
{
    const struct
    {
        const char* name;
        gws::WebAnswer first;
        const char* error;
    } cases[] = {
        { "an answer of status 500", gws::WebAnswer::Status(500, "busy-body"), "Unknown Error" },
        { "no answer", gws::WebAnswer::Drop(), "Unknown Error" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        FlowFixture f;
        LogCapture logs;
        f.web->ScriptNext(FlowFixture::WebPath(), c.first);
        f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
        ASSERT_TRUE(f.RunUntil([&] { return logs.Contains(F::kWebFailedLog); }));
        webrequesttest::FramesSettled(20, [&] { f.scope.Frame(0.02); });
        EXPECT_TRUE(logs.Contains(std::string(F::kWebFailedLog) + c.error));
        EXPECT_FALSE(logs.Contains("busy-body"));
        EXPECT_EQ(f.web->RequestCount(FlowFixture::WebPath()), 1u) << "no second post";
        EXPECT_FALSE(f.session->Connected);
        EXPECT_TRUE(f.Steps().empty());
        EXPECT_TRUE(RequestedScenes().empty());
    }
}

// The sign-in's confirmation comes before the room list, and the older client joins no room
// before it has the list: the fixed account asks for its room once the list is in, however late
// it comes, and the server hears the join.
TEST(FixedAccountSignIn, JoinsItsRoomOnlyOnceTheRoomListIsIn)
{
    FlowFixture f({}, {}, true);
    f.web->ScriptNext(FlowFixture::WebPath(), gws::WebAnswer::Text("answer-body-1"));
    f.scope.AddScript<FixedAccountSignIn>(GameClass("FixedAccountSignIn"));
    // The session outlives the test, and an earlier one can leave its flag up: the confirmation
    // is the flag raised once the server has heard this sign-in (the flag is lowered before it).
    ASSERT_TRUE(f.RunUntil([&] { return !f.Steps().empty() && f.session->commandFlag; }))
        << "the sign-in is confirmed while the list is held";
    webrequesttest::FramesSettled(20, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(f.Steps(), (std::vector<std::string>{ "signIn fixed" })) << "no join before the list";
    EXPECT_TRUE(RequestedScenes().empty());
    f.server->ReleaseRoomLists();
    ASSERT_TRUE(f.RunUntil([&] { return f.Steps().size() >= 2; })) << "a join asked for before the list is lost";
    EXPECT_EQ(f.Steps(), (std::vector<std::string>{ "signIn fixed", "join Fixed" }));
    ASSERT_TRUE(f.RunUntil([&] { return !RequestedScenes().empty(); }));
    EXPECT_EQ(RequestedScenes(), std::vector<std::string>{ "FixedTable" });
}
} // namespace fixedaccounttests
