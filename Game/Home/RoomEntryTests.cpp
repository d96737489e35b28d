// Room entry: the create answer's reader, the room creation form against the game's web
// service, and the server switch (from the form and from the password prompt) against two local
// game servers on 127.0.0.1, the session starting on the first.
#include "Game/Home/RoomCreationAnswer.h"
#include "Game/Home/RoomCreationForm.h"
#include "Game/Home/RoomPasswordPrompt.h"
#include "Game/Home/ServerSwitch.h"

#include "Classes/OrvexAppController.h"
#include "Game/Literals/HomeLiterals.h"
#include "Game/Literals/NetworkLiterals.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Lobby/LobbyReplies.h"
#include "Game/Network/NetworkEvents.h"
#include "Game/Network/RoomJoinFlow0.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SessionManager.h"
#include "Game/Services/TablePasswordPanel.h"
#include "Game/Services/UIManager.h"
#include "Game/Testing/NetworkFrames.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "ScriptApi/Core/GameObject.h"
#include "ServerClient/Legacy/LegacyProtocolLiterals.h"
#include "ServerClient/Legacy/LegacyServerClient.h"
#include "Tools/GameWebService/GameWebService.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/Controls/InputField.h"
#include "UI/Graphics/Image.h"
#include "UI/Graphics/Text.h"

#include <gtest/gtest.h>

#include <cmath>

namespace roomentrytests
{
using namespace Game;
using namespace gametest;
namespace H = GameLiterals::Home;
namespace gws = gamewebservice;

// The answer splits at '#', and three of its fields split again: "x#N#12#H:9339#1/2#3/4" gives N,
// 12, then H and 9339 at the ':', then 1 and 2, 3 and 4 at the '/'. The four part values differ,
// so a swapped low and high part or a swapped pair shows up.
TEST(RoomCreationAnswer, ReadsTheSixFields)
{
    const auto answer = ParseRoomCreationAnswer("x#N#12#H:9339#1/2#3/4");
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->name, "N");
    EXPECT_EQ(answer->number, 12);
    // The number is kept as typed text beside the integer; the server switch takes its room number
    // as text.
    EXPECT_EQ(answer->numberText, "12");
    EXPECT_EQ(answer->host, "H");
    EXPECT_EQ(answer->port, 9339);
    EXPECT_EQ(answer->firstLow, 1.0);
    EXPECT_EQ(answer->firstHigh, 2.0);
    EXPECT_EQ(answer->secondLow, 3.0);
    EXPECT_EQ(answer->secondHigh, 4.0);

    RoomSettings settings;
    // The answer has no field for Count, so a value other than zero is put in first: a fill that
    // reset the whole struct would lose the 7.
    settings.Count = 7;
    FillRoomSettings(settings, *answer);
    EXPECT_EQ(settings.Name, "N");
    EXPECT_EQ(settings.Number, 12);
    EXPECT_EQ(settings.Host, "H");
    EXPECT_EQ(settings.Port, 9339);
    EXPECT_EQ(settings.FirstLow, 1.0);
    EXPECT_EQ(settings.FirstHigh, 2.0);
    EXPECT_EQ(settings.SecondLow, 3.0);
    EXPECT_EQ(settings.SecondHigh, 4.0);
    EXPECT_EQ(settings.Count, 7) << "the count keeps its value";
}

// Six fields are the minimum: fields after the sixth, a second ':' in the host field and a third
// '/' part are dropped. Numbers may have spaces around them and one sign, and the pairs take
// decimals and exponents (1e1 reads as 10.0). The room number must be a plain 32-bit integer, so
// 12.0 fails, and so does 2147483648, one above the largest.
TEST(RoomCreationAnswer, TableOfAnswers)
{
    struct Case
    {
        // Rows that must be refused give just the text and false; the defaults below fill the rest
        // and are not compared, since the loop moves on when there is no answer.
        const char* text;
        bool parses;
        int32_t number = 0;
        int32_t port = 0;
        double firstLow = 0.0;
    } cases[] = {
        { "  whatever#N#12#H:9339#1/2#3/4\r\n", true, 12, 9339, 1.0 }, // trimmed; field 0 not read
        { "#N# 12 #H: 9339 #0.5/2/9#3/4#later#fields", true, 12, 9339, 0.5 },
        { "x#N#+12#H:9339:77#1e1/2#3/4", true, 12, 9339, 10.0 },       // a second ':' ends the port
        { "x#N#-3#H:1#-1.5/2#3/4", true, -3, 1, -1.5 },
        { "x#N#12#H:9339#1/2", false },          // five fields
        { "", false },                           // a failed request's empty text
        { "x#N#twelve#H:9339#1/2#3/4", false },
        { "x#N#12.0#H:9339#1/2#3/4", false },
        { "x#N#2147483648#H:9339#1/2#3/4", false }, // over 32 bits
        { "x#N#12#H#1/2#3/4", false },           // no port
        { "x#N#12#H:#1/2#3/4", false },
        { "x#N#12#H:9339#1#3/4", false },        // a pair without its high part
        { "x#N#12#H:9339#1/2#3/x", false },
        { "x#N#12#H:9339#inf/2#3/4", false },
        { "x#N#12#H:9339#1/2#nan/4", false },
        { "x#N#++12#H:9339#1/2#3/4", false },
        { "x#N#+-12#H:9339#1/2#3/4", false },
    };
    for (const Case& c : cases)
    {
        // The rows share the same checks, so the trace adds the row's text to a failure message.
        SCOPED_TRACE(c.text);
        const auto answer = ParseRoomCreationAnswer(c.text);
        // A wrong verdict ends the whole test here, leaving the later rows unchecked; past this
        // line the answer is present exactly when the row says it parses.
        ASSERT_EQ(answer.has_value(), c.parses);
        if (!answer)
            continue;
        EXPECT_EQ(answer->number, c.number);
        EXPECT_EQ(answer->port, c.port);
        EXPECT_EQ(answer->firstLow, c.firstLow);
    }
}

// Flattens records to "kind detail", for example "join Lobby", so that a whole conversation
// compares as one ordered list. The parameters are left out; tests that need them read the records
// themselves.
std::vector<std::string> Steps(const std::vector<gameserver::GameCommandRecord>& records)
{
    std::vector<std::string> steps;
    for (const auto& r : records)
        steps.push_back(r.kind + " " + r.detail);
    return steps;
}

// Port 0 is not the port in use: callers read the real one back with LegacyPort(), which lets two
// of these servers run side by side.
std::unique_ptr<gameserver::GameServer> StartLegacyServer()
{
    gameserver::GameServerOptions options;
    options.legacyPort = 0;
    return clienttest::StartServer(options);
}

// A game host with the engine's web requests over real connections, the game's web service, two
// older-protocol game servers and the session signed in as "alice" on the first (127.0.0.1).
struct RoomEntryFixture
{
    // Members are built in this order and destroyed in reverse, so the scope outlives the servers
    // and the web service, and the singleton pointers further down are fetched with the scope
    // already in place.
    GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    // Taken while the members are built, before the constructor's body installs the test's
    // services, so the destructor can put this value back.
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    std::unique_ptr<gameserver::GameServer> first = StartLegacyServer();
    std::unique_ptr<gameserver::GameServer> second = StartLegacyServer();
    std::unique_ptr<gws::GameWebService> web;
    SessionManager* session = SessionManager::GetInstance();
    NetworkEvents* events = NetworkEvents::GetInstance();
    LocalPlayerInfo* player = PlayerRegistry::GetInstance()->GetLocalPlayer();

    static const WebRequestModuleInterface* WebServices() { return webrequesttest::ModuleServices(); }

    // The web service's rooms live on roomHost at the second server's port.
    explicit RoomEntryFixture(const char* roomHost = "localhost")
    {
        SetWebRequestServices(WebServices());
        InstallWebConnectionCalls();
        gws::GameWebServiceOptions options;
        options.roomHost = roomHost;
        // The second server is a member and already started when the body runs, so its port is
        // known here.
        options.roomPort = second->LegacyPort();
        // The first room created becomes number 12, which is the number the tests look for in the
        // join's parameters and in SelectedId.
        options.nextRoomNumber = 12;
        web = std::make_unique<gws::GameWebService>(options);
        std::string error;
        // A constructor cannot hold a fatal gtest assertion, so a failed start is recorded as a
        // failure and the set-up carries on.
        EXPECT_TRUE(web->Start(&error)) << error;
        session->config = std::make_shared<SessionConfig>();
        session->config->requestPath = GameLiterals::Services::kWebRequestPath;
        session->SetBaseUrl(web->BaseUrl());
        session->sessionHeader = "session-value";
        session->SetServerToken("token-1");
        session->webText = "w1";
        // The player, the session and the event state are shared singletons, so what an earlier
        // test left in them is overwritten here. The empty amount text matters later: a balance
        // text seen in a join must then have come from elsewhere.
        player->Name = "alice";
        player->amountUpdateText.clear();
        events->Settings.reset();
        // -1 stands for no table chosen; tests that expect no join check that it is still there.
        events->SelectedId = -1;
        events->ReplyFlag = false;

        session->SetHost("127.0.0.1");
        session->Port = first->LegacyPort();
        session->Reconnecting = false;
        session->ConnectClient();
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->Connected; }));
        // The login goes out once the connection is up, and the constructor returns after the
        // sign-in, so each test starts with exactly one record, "signIn alice", on the first
        // server.
        session->GetClient().SendLogin(session->Zone, "alice", "");
        EXPECT_TRUE(FramesUntil(scope, [&] { return session->LoggedIn; }));
        events->Attach();
    }
    // The session disconnects while both servers still run, because members are destroyed after
    // this body. The saved web services go back before the module scope that supplied the test's
    // own is torn down.
    ~RoomEntryFixture()
    {
        LobbyReplies::GetInstance()->Detach();
        session->GetClient().Disconnect();
        // Cleared again after the disconnect, so a test that stopped in the middle of a switch
        // does not pass the flag on to the next one.
        session->Reconnecting = false;
        events->Reset();
        web->Stop();
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }

    // Frames with the web requests' callbacks in between, until done holds (bounded).
    template<class Done>
    bool RunUntil(Done done) { return gametest::WebFramesUntil(scope, done); }

    // The four option rows stay unset: Create works from the defaults that Construct gave the
    // options, so the request carries kOption1Default without a button having been pressed.
    RoomCreationForm* MakeForm(const char* entry, const char* password)
    {
        auto* form = scope.AddScript<RoomCreationForm>(GameClass("RoomCreationForm"));
        form->entryText = GameScope::Label(entry);
        form->passwordText = GameScope::Label(password);
        return form;
    }

    // At least, not exactly: several records may arrive between two polls. Passing this check also
    // makes the indexes below count valid for a list read afterwards.
    bool SecondHas(size_t count)
    {
        return second->GameRecords("alice").size() >= count;
    }
};

// Follows a creation from end to end: Create sends the web request, the answer names room 12 on
// "localhost", and the switch then leaves the first server, signs in on the second, enters the
// lobby and sends its three commands in a fixed order, the table-join last.
TEST(RoomCreationForm, ACreatedRoomOnAnotherServerIsEnteredThroughTheSwitch)
{
    RoomEntryFixture f;
    // Declared after the fixture, so it records what the form and the switch log, and not the
    // fixture's own set-up.
    LogCapture logs;
    // The session's extension (the carousel's choice), not its first value, carries the commands.
    f.session->ExtensionName = "chosenGame";
    struct ExtensionBack
    {
        // Runs on an early return from a failed ASSERT too. The session is a singleton, so the
        // changed extension name would otherwise reach later tests.
        ~ExtensionBack() { SessionManager::GetInstance()->ExtensionName = GameLiterals::Network::kLegacyExtensionName; }
    } extensionBack;
    // The space, '&' and '=' have a meaning in a web address. Unescaped, "My room & co=1" would
    // end at the '&', and the service would read " co" as a parameter of its own.
    RoomCreationForm* form = f.MakeForm("My room & co=1", "pa ss");
    form->Create();
    const std::vector<std::string> expected = {
        "signIn alice", "join Lobby", std::string("command ") + H::kBalanceRequestCommand, std::string("command ") + H::kTableReadyCommand,
        std::string("command ") + H::kTableJoinCommand,
    };
    // Waits for the number of records first; the exact order is compared below. As the wait is
    // fatal on failure, records[2] and records[4] exist.
    ASSERT_TRUE(f.RunUntil([&] { return f.SecondHas(expected.size()); }));
    const auto records = f.second->GameRecords("alice");
    EXPECT_EQ(Steps(records), expected);
    EXPECT_EQ(records[2].params.at(H::kKeyCommand), H::kBalanceRequestCommand);
    EXPECT_EQ(records[2].params.at(H::kBalanceExtraKey), H::kBalanceExtraValue);
    EXPECT_EQ(records[2].params.at(H::kKeyToken), f.session->GetServerToken());
    EXPECT_EQ(records[4].params.at(H::kKeyRoom), "12");
    EXPECT_EQ(records[4].params.at(H::kKeyPassword), "pa ss");
    // The fixture emptied the player's amount text and asked the first server for no balance, so
    // this value comes from the second server's reply: the join has to wait for that reply.
    EXPECT_EQ(records[4].params.at(H::kKeyBalanceText), std::to_string(gameserver::GameExtension::kDefaultLegacyBalance));
    // The extension is looked up in the raw messages: a message counts when it holds one of the
    // three commands together with the quoted extension key, and it must then also name
    // "chosenGame". The final count guards against a loop that matched nothing.
    size_t underChosen = 0;
    for (const std::string& message : f.second->LegacyRecord().messages)
        for (const char* command : { H::kBalanceRequestCommand, H::kTableReadyCommand, H::kTableJoinCommand })
            if (message.find(command) != std::string::npos &&
                message.find(std::string("'") + LegacyLiterals::Request::kExtension + "'") != std::string::npos)
            {
                EXPECT_NE(message.find("chosenGame"), std::string::npos) << message;
                ++underChosen;
            }
    EXPECT_EQ(underChosen, 3u) << "the three commands of the switch, each under the session's extension";
    EXPECT_EQ(f.second->KeepAlives("alice").size(), 2u) << "the keep-alive pair, between the sign-in and the join";
    EXPECT_FALSE(f.session->Reconnecting) << "the switch has finished";
    EXPECT_EQ(f.session->GetHost(), "localhost");
    EXPECT_EQ(f.session->Port, f.second->LegacyPort());
    EXPECT_EQ(f.events->SelectedId, 12);
    EXPECT_TRUE(UIManager::GetInstance()->IsLoadingShown()) << "the form's switch leaves the overlay up";
    ASSERT_TRUE(f.events->Settings);
    EXPECT_EQ(f.events->Settings->Name, "My room & co=1") << "typed '&' and '=' reach the service inside the value";
    EXPECT_EQ(f.events->Settings->Number, 12);
    EXPECT_EQ(f.events->Settings->FirstLow, 1.0);
    EXPECT_EQ(f.events->Settings->SecondHigh, 200.0);

    // The request: a POST of one zero byte with the session header; the password is escaped
    // in the address and never logged.
    const auto requests = f.web->RequestsFor(std::string(GameLiterals::Services::kWebRequestPath) + H::kCreateRoomPath);
    // Exactly one request; fatal, because the checks below index the first element.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // Built with an explicit length: a string made from the literal "\0" would stop at the zero
    // byte and be empty.
    EXPECT_EQ(requests[0].body, std::string(1, '\0'));
    EXPECT_EQ(requests[0].Header(GameLiterals::Services::kSessionHeaderName), "session-value");
    EXPECT_EQ(requests[0].Value("password"), "pa ss");
    EXPECT_EQ(requests[0].Value("kind"), H::kOption1Default);
    EXPECT_EQ(requests[0].Value("web"), "w1");
    // Two forms are searched for, because a logged field would show "pa ss" while a logged address
    // would show the space as %20.
    EXPECT_FALSE(logs.Contains("pa ss"));
    EXPECT_FALSE(logs.Contains("pa%20ss"));
}

// The room's host equals the session's host text, but its port is the second server's. The join
// still goes out over the existing connection to the first server, so here the host decides and
// the port does not.
TEST(RoomCreationForm, ARoomOnTheCurrentServerIsJoinedAtOnce)
{
    RoomEntryFixture f("127.0.0.1");
    // The direct join sends the player's amount text as it stands, comma included; there is no
    // balance request on this path.
    f.player->amountUpdateText = "5,000";
    RoomCreationForm* form = f.MakeForm("", "");
    form->Create();
    ASSERT_TRUE(f.RunUntil([&] { return f.events->SelectedId == 12; }));
    // SelectedId changes on the client, while the command still has to travel, so a second wait
    // looks at the server's side. The empty check comes first because back() needs an element.
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return !f.first->GameRecords("alice").empty() && f.first->GameRecords("alice").back().kind == "command"; }));
    const auto records = f.first->GameRecords("alice");
    EXPECT_EQ(Steps(records), (std::vector<std::string>{ "signIn alice", std::string("command ") + H::kTableJoinCommand }))
        << "no reconnection";
    EXPECT_EQ(records[1].params.at(H::kKeyRoom), "12");
    EXPECT_EQ(records[1].params.at(H::kKeyPassword), "");
    EXPECT_EQ(records[1].params.at(H::kKeyBalanceText), "5,000");
    EXPECT_FALSE(f.session->Reconnecting);
    EXPECT_TRUE(f.second->GameRecords("alice").empty());
}

TEST(RoomCreationForm, AnAnswerWithoutItsSixFieldsChangesNothing)
{
    RoomEntryFixture f;
    const std::string path = std::string(GameLiterals::Services::kWebRequestPath) + H::kCreateRoomPath;
    // Two bad answers are queued for the same path: one with five fields, where the second pair is
    // missing, and one failed request, whose text is empty.
    f.web->ScriptNext(path, gws::WebAnswer::Text("x#N#12#H:9339#1/2"));
    f.web->ScriptNextError(path);
    RoomCreationForm* form = f.MakeForm("room", "pw");
    // The second Create does not wait for the first: two requests go out, one for each scripted
    // answer.
    form->Create();
    form->Create();
    ASSERT_TRUE(f.RunUntil([&] { return f.web->RequestCount(path) == 2; }));
    // The request count reaches 2 when the service has received the requests, which can be before
    // the form has handled the answers. The extra frames give a wrong reaction time to show.
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    EXPECT_FALSE(f.events->Settings);
    EXPECT_FALSE(f.session->Reconnecting);
    EXPECT_TRUE(f.session->Connected);
    EXPECT_EQ(f.events->SelectedId, -1);
    EXPECT_EQ(Steps(f.first->GameRecords("alice")), std::vector<std::string>{ "signIn alice" });
}

TEST(RoomCreationForm, DeactivatingTheFormDuringItsSwitchClearsTheManualDisconnectFlag)
{
    RoomEntryFixture f;
    ::GameObject* object = nullptr;
    // Set up by hand instead of through MakeForm, which does not pass out the form's object.
    auto* form = f.scope.AddScript<RoomCreationForm>(GameClass("RoomCreationForm"), true, &object);
    form->entryText = GameScope::Label("room");
    form->passwordText = GameScope::Label("pw");
    form->Create();
    // The flag shows that the switch has begun, so the form is switched off while its coroutine is
    // still at work.
    ASSERT_TRUE(f.RunUntil([&] { return f.session->Reconnecting; }));
    // Deactivation has to give the flag back within this call: the next line checks it before
    // another frame runs.
    form->get_gameObject()->SetActive(false);
    EXPECT_FALSE(f.session->Reconnecting);
    // Twenty frames of 0.02 s give a switch that was still alive 0.4 s of game time to go on
    // towards its table-join.
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.02);
    for (const auto& step : Steps(f.second->GameRecords("alice")))
        EXPECT_NE(step, std::string("command ") + H::kTableJoinCommand);
}

// A second room's answer while the first one's switch runs abandons that switch: only the second
// room is joined, and the manual-disconnect flag ends cleared.
TEST(RoomCreationForm, ASecondAnswerAbandonsTheFirstSwitch)
{
    RoomEntryFixture f;
    RoomCreationForm* form = f.MakeForm("room", "pw");
    const std::string port = std::to_string(f.second->LegacyPort());
    // The answer is handed straight to the form, so no web request is involved. The switch starts
    // inside this call, which is why the flag can be checked without a frame in between.
    form->OnCreateAnswer("x#First#12#localhost:" + port + "#1/2#3/4");
    ASSERT_TRUE(f.session->Reconnecting);
    // The second answer comes once the first switch is connected to the new host but has not yet
    // sent its join, so there is real work to abandon.
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return f.session->Connected && f.session->GetHost() == "localhost"; }));
    form->OnCreateAnswer("x#Second#13#localhost:" + port + "#1/2#3/4");
    // Lists the room number of each table-join the second server has recorded; it is read anew at
    // each call, so it serves both the wait and the final check.
    auto joins = [&] {
        std::vector<std::string> rooms;
        for (const auto& record : f.second->GameRecords("alice"))
            if (record.detail == H::kTableJoinCommand)
                rooms.push_back(record.params.at(H::kKeyRoom));
        return rooms;
    };
    ASSERT_TRUE(f.RunUntil([&] { return !joins().empty() && !f.session->Reconnecting; }));
    // The wait above ends with the first join seen; these frames would let a late join for room 12
    // arrive and fail the comparison.
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(joins(), std::vector<std::string>{ "13" }) << "the first room (12) is never joined";
    EXPECT_EQ(f.events->SelectedId, 13);
    ASSERT_TRUE(f.events->Settings);
    EXPECT_EQ(f.events->Settings->Name, "Second");
}

TEST(RoomCreationForm, TheFourthRowSwapsItsTwoObjects)
{
    GameScope scope;
    auto* form = scope.AddScript<RoomCreationForm>(GameClass("RoomCreationForm"));
    ScriptRef<OrvexEngine::GameObject> a = OrvexEngine::GameObject::New(ScriptStringNew("A").Get());
    ScriptRef<OrvexEngine::GameObject> b = OrvexEngine::GameObject::New(ScriptStringNew("B").Get());
    form->option4ObjectA = a;
    // This field holds a component, not an object, so b's transform is used; showing or hiding it
    // has to act on the object the component belongs to.
    form->option4ObjectB = ScriptRef<OrvexEngine::Component>(b->get_transform().Get());
    // Row 4's two buttons: an image each, with a text on a first child.
    ScriptRef<OrvexEngine::GameObject> row = OrvexEngine::GameObject::New(ScriptStringNew("Row4").Get());
    // The names matter: a button is found by the value it is named after, and its text is reached
    // as child 0, so the label is the button's one child.
    for (const char* name : { H::kOption4Default, H::kOption4Alternative })
    {
        ScriptRef<OrvexEngine::GameObject> button = OrvexEngine::GameObject::New(ScriptStringNew(name).Get());
        button->AddComponent<OrvexEngine::UI::Image>();
        ScriptRef<OrvexEngine::GameObject> label = OrvexEngine::GameObject::New(ScriptStringNew("Text").Get());
        label->AddComponent<OrvexEngine::UI::Text>();
        label->get_transform()->SetParent(button->get_transform().Get());
        button->get_transform()->SetParent(row->get_transform().Get());
    }
    form->optionRow4 = row;
    form->selectedSprite2 = OrvexEngine::NewScriptObject<OrvexEngine::Sprite>();
    // Puts the scene in the state of the default value, A shown and B hidden, so that choosing the
    // alternative has to change both objects.
    b->SetActive(false);
    form->SelectOption4(ScriptStringNew(H::kOption4Alternative).Get());
    EXPECT_FALSE(a->get_activeSelf());
    EXPECT_TRUE(b->get_activeSelf());
    // The chosen button shows the selected look of row 4: its sprite and a white text.
    ScriptRef<OrvexEngine::Transform> chosen = row->get_transform()->Find(ScriptStringNew(H::kOption4Alternative).Get());
    EXPECT_EQ(chosen->GetComponent<OrvexEngine::UI::Image>()->get_sprite().Get(), form->selectedSprite2.Get());
    EXPECT_EQ(chosen->GetChild(0)->GetComponent<OrvexEngine::UI::Text>()->get_color(), OrvexEngine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    // The button that was not chosen is painted as well: its text has the row's normal colour,
    // about (0.77, 0.49, 0.95).
    EXPECT_EQ(row->get_transform()->Find(ScriptStringNew(H::kOption4Default).Get())->GetChild(0)->GetComponent<OrvexEngine::UI::Text>()->get_color(),
              OrvexEngine::Color(197.0f / 255.0f, 126.0f / 255.0f, 242.0f / 255.0f, 1.0f));
    // The same value again changes nothing, even after the scene moved the objects.
    a->SetActive(true);
    // The value equals the one already chosen, so the selection ends before ApplyOption4; had it
    // been applied again, A would be hidden.
    form->SelectOption4(ScriptStringNew(H::kOption4Alternative).Get());
    EXPECT_TRUE(a->get_activeSelf());
    // Calling ApplyOption4 directly bypasses the comparison with the chosen value, so the unknown
    // text and the null pointer really reach it.
    form->ApplyOption4(ScriptStringNew("other").Get());
    form->ApplyOption4(nullptr);
    EXPECT_TRUE(a->get_activeSelf());
    EXPECT_TRUE(b->get_activeSelf());
    form->SelectOption4(ScriptStringNew(H::kOption4Default).Get());
    EXPECT_TRUE(a->get_activeSelf());
    EXPECT_FALSE(b->get_activeSelf());
}

// The password prompt over a kind-0 row of table 12 on the second server.
struct PromptFixture : RoomEntryFixture
{
    RoomPasswordPrompt* prompt = nullptr;
    RoomJoinFlow0* row = nullptr;
    ::GameObject* promptObject = nullptr;

    explicit PromptFixture(const char* roomHost = "localhost", const char* table = "12")
    {
        // The row supplies the room: host and port for the connection and the label's text as the
        // room number. Being text, the label can also hold something that is no number, which one
        // test uses.
        row = scope.AddScript<RoomJoinFlow0>(GameClass("RoomJoinFlow0"));
        row->TableLabel = GameScope::Label(table);
        row->Host = ScriptStringNew(roomHost);
        row->Port = second->LegacyPort();
        prompt = scope.AddScript<RoomPasswordPrompt>(GameClass("RoomPasswordPrompt"), true, &promptObject);
        ScriptRef<OrvexEngine::GameObject> field = OrvexEngine::GameObject::New(ScriptStringNew("Password").Get());
        prompt->passwordInput = field->AddComponent<OrvexEngine::UI::InputField>();
        // GetInstance() is valid here because the prompt was created active; a prompt created
        // inactive registers when it is activated.
        RoomPasswordPrompt::GetInstance()->SetRoom(row);
    }

    void Type(const char* text) { prompt->passwordInput->set_text(ScriptStringNew(text).Get()); }
};

// The switch cannot start over (its reset is the runtime's not-supported failure), and disposed
// by its scheduler while it waits it ends: its record reads finished and the manual-disconnect
// flag it took is given back, so a later loss is reported.
TEST(ServerSwitch, ADisposedSwitchEndsItsRecordAndGivesTheManualDisconnectFlagBack)
{
    RoomEntryFixture f;
    auto state = std::make_shared<ServerSwitchState>();
    ServerSwitchInputs inputs;
    // The inputs are functions, not values, and the port's one captures the fixture by reference,
    // so the fixture has to outlive the routine.
    inputs.host = [] { return std::string("localhost"); };
    inputs.port = [&] { return int32_t(f.second->LegacyPort()); };
    inputs.roomNumberText = [] { return std::string("12"); };
    inputs.password = [] { return std::string(); };
    ScriptRef<ScriptEnumerator> routine = RunServerSwitch(nullptr, inputs, state).ToEnumerator();
    // The test drives the routine by hand: one MoveNext runs it to its first wait, and true means
    // it is suspended there. The flag is taken within this first step.
    ASSERT_TRUE(ScriptEnumeratorMoveNext(routine.Get())) << "waiting for a connection step";
    EXPECT_TRUE(f.session->Reconnecting);
    EXPECT_GE(state->step, 0);

    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptRef<ScriptException> refused;
    // Reset is looked up through the enumerator interface and invoked by the runtime, which hands
    // the thrown exception back in refused instead of letting it leave the call.
    ScriptRuntimeInvoke(ScriptObjectGetVirtualMethod(routine.Get(), ScriptClassGetMethod(c.ienumerator, "Reset", 0)), routine.Get(), nullptr, &refused);
    ASSERT_TRUE(refused);
    EXPECT_EQ(refused->m_Class, ScriptClassFromName(ScriptGetCorlib(), "System", "NotSupportedException"));
    EXPECT_TRUE(state->Running()) << "a refused reset leaves the switch where it was";

    // Disposing runs the switch's ending at once: step goes to -1, the value of a finished switch,
    // and a further MoveNext returns false.
    ScriptEnumeratorDispose(routine.Get());
    EXPECT_EQ(state->step, -1);
    EXPECT_FALSE(f.session->Reconnecting);
    EXPECT_FALSE(ScriptEnumeratorMoveNext(routine.Get()));
}

TEST(RoomPasswordPrompt, OkAlwaysSwitchesEvenOnTheCurrentServer)
{
    // The room's server is the one the session is on (same host and port): a full switch still.
    PromptFixture f("127.0.0.1");
    // The port changes after the fixture has handed the row to the prompt, and the switch still
    // reaches the first server, so the row's values are read at OK or later, not when the row is
    // set.
    f.row->Port = f.first->LegacyPort();
    f.Type("secret");
    f.prompt->Confirm();
    EXPECT_TRUE(f.session->Reconnecting);
    // Six records: the fixture's own sign-in, then the switch's five (sign-in, lobby and three
    // commands). That makes index 5 the table-join.
    ASSERT_TRUE(f.RunUntil([&] { return f.first->GameRecords("alice").size() >= 6; }));
    const auto records = f.first->GameRecords("alice");
    EXPECT_EQ(Steps(records), (std::vector<std::string>{ "signIn alice", "signIn alice", "join Lobby",
                                                         std::string("command ") + H::kBalanceRequestCommand,
                                                         std::string("command ") + H::kTableReadyCommand,
                                                         std::string("command ") + H::kTableJoinCommand }));
    EXPECT_EQ(records[5].params.at(H::kKeyRoom), "12");
    EXPECT_EQ(records[5].params.at(H::kKeyPassword), "secret");
    EXPECT_FALSE(f.session->Reconnecting);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown()) << "the prompt's switch hides the overlay it showed";
}

TEST(RoomPasswordPrompt, ALockedRowOpensThePromptAndItsOkSwitchesToTheRowsServer)
{
    RoomEntryFixture f;
    f.scope.AddScript<TablePasswordPanel>(GameClass("TablePasswordPanel"));
    ::GameObject* promptObject = nullptr;
    // Created inactive, with text already in its field, so that the row's Join has to do the
    // opening.
    auto* prompt = f.scope.AddScript<RoomPasswordPrompt>(GameClass("RoomPasswordPrompt"), false, &promptObject);
    ScriptRef<OrvexEngine::GameObject> field = OrvexEngine::GameObject::New(ScriptStringNew("Password").Get());
    prompt->passwordInput = field->AddComponent<OrvexEngine::UI::InputField>();
    prompt->passwordInput->set_text(ScriptStringNew("left over").Get());
    auto* row = f.scope.AddScript<RoomJoinFlow0>(GameClass("RoomJoinFlow0"));
    row->TableLabel = GameScope::Label("31");
    row->Host = ScriptStringNew("localhost");
    row->Port = f.second->LegacyPort();
    row->Locked = true;
    row->PasswordPanel = prompt->get_gameObject();
    // On a locked row Join activates the password panel's object instead of joining. Opening
    // empties the field, so a password must be entered after this call.
    row->Join();
    ASSERT_EQ(RoomPasswordPrompt::GetInstance(), prompt) << "activating the prompt registers it";
    EXPECT_EQ(Utf8(prompt->passwordInput->get_text().Get()), "") << "reopening empties the field";
    prompt->passwordInput->set_text(ScriptStringNew("s3cret").Get());
    prompt->Confirm();
    ASSERT_TRUE(f.RunUntil([&] { return f.SecondHas(5); }));
    const auto records = f.second->GameRecords("alice");
    EXPECT_EQ(records[4].detail, H::kTableJoinCommand);
    EXPECT_EQ(records[4].params.at(H::kKeyRoom), "31");
    EXPECT_EQ(records[4].params.at(H::kKeyPassword), "s3cret");
    EXPECT_EQ(f.events->SelectedId, 31);
}

// A prompt opened without being handed its room takes the row the password panel keeps; with no
// such row either, its OK ends the switch at its first step, before any disconnect.
TEST(RoomPasswordPrompt, WithoutAHandedRoomOkTakesThePasswordPanelsPendingRowOrDisconnectsNothing)
{
    // The fixture is built inside the loop, so each case gets fresh servers and a new sign-in. The
    // row exists in both cases; what differs is whether the panel was given it.
    for (const bool pending : { true, false })
    {
        SCOPED_TRACE(pending ? "the panel keeps the row" : "no row anywhere");
        RoomEntryFixture f;
        auto* panel = f.scope.AddScript<TablePasswordPanel>(GameClass("TablePasswordPanel"));
        ::GameObject* promptObject = nullptr;
        auto* prompt = f.scope.AddScript<RoomPasswordPrompt>(GameClass("RoomPasswordPrompt"), true, &promptObject);
        ScriptRef<OrvexEngine::GameObject> field = OrvexEngine::GameObject::New(ScriptStringNew("Password").Get());
        prompt->passwordInput = field->AddComponent<OrvexEngine::UI::InputField>();
        auto* row = f.scope.AddScript<RoomJoinFlow0>(GameClass("RoomJoinFlow0"));
        row->TableLabel = GameScope::Label("44");
        row->Host = ScriptStringNew("localhost");
        row->Port = f.second->LegacyPort();
        if (pending)
            panel->SetPendingRow(row);
        prompt->passwordInput->set_text(ScriptStringNew("pw44").Get());
        LogCapture quiet; // without a room the switch's first step is the null-reference error
        prompt->Confirm();
        if (pending)
        {
            ASSERT_TRUE(f.RunUntil([&] { return f.SecondHas(5); }));
            const auto records = f.second->GameRecords("alice");
            EXPECT_EQ(records[4].params.at(H::kKeyRoom), "44");
            EXPECT_EQ(records[4].params.at(H::kKeyPassword), "pw44");
            continue;
        }
        // There is no event to wait for when nothing should happen, so a few frames pass before
        // the connection is checked.
        for (int i = 0; i < 5; ++i)
            f.scope.Frame(0.02);
        EXPECT_TRUE(f.session->Connected) << "no disconnect";
        EXPECT_FALSE(f.session->Reconnecting);
        EXPECT_TRUE(f.second->GameRecords("alice").empty());
    }
}

TEST(RoomPasswordPrompt, AnEmptyPasswordShowsTheMessageAndDoesNotSwitch)
{
    PromptFixture f;
    // The message list belongs to a shared manager; emptied first, its size of 1 counts the
    // message of this OK alone.
    UIManager::GetInstance()->messages.clear();
    f.prompt->Confirm();
    EXPECT_EQ(UIManager::GetInstance()->messages.size(), 1u);
    EXPECT_FALSE(UIManager::GetInstance()->IsLoadingShown());
    EXPECT_FALSE(f.session->Reconnecting);
    EXPECT_TRUE(f.session->Connected);
}

// A switch that ends early does not leave the manual-disconnect flag set: the next loss of the
// connection would otherwise show nothing and keep the stale room state.
TEST(RoomPasswordPrompt, ASwitchEndedEarlyClearsTheManualDisconnectFlag)
{
    {
        SCOPED_TRACE("cancel while switching");
        PromptFixture f;
        f.Type("secret");
        f.prompt->Confirm();
        ASSERT_TRUE(f.session->Reconnecting);
        // Connected to the new host with the table-join still to come: Cancel now interrupts a
        // switch that has already left the old server.
        ASSERT_TRUE(FramesUntil(f.scope, [&] { return f.session->Connected && f.session->GetHost() == "localhost"; }));
        f.prompt->Cancel();
        EXPECT_FALSE(f.session->Reconnecting);
        EXPECT_EQ(f.prompt->switchState->step, -1);
        for (int i = 0; i < 20; ++i)
            f.scope.Frame(0.02);
        for (const auto& step : Steps(f.second->GameRecords("alice")))
            EXPECT_NE(step, std::string("command ") + H::kTableJoinCommand);
    }
    {
        SCOPED_TRACE("a room number that is no integer");
        // "12a" starts with digits but is refused as a whole; it is not read as 12. The switch
        // still connects, signs in and sends its first two commands, because the number is read at
        // the table-join step.
        PromptFixture f("localhost", "12a");
        LogCapture logs;
        f.Type("secret");
        f.prompt->Confirm();
        ASSERT_TRUE(f.RunUntil([&] { return f.prompt->switchState->step == -1; }));
        EXPECT_FALSE(f.session->Reconnecting);
        EXPECT_TRUE(logs.Contains(std::string(H::kSwitchTableJoinLog) + "12a")) << "the table-join's line comes before the number is read";
        EXPECT_TRUE(logs.Contains(std::string(H::kSwitchBadRoomLog) + "12a"));
        EXPECT_EQ(f.events->SelectedId, -1);
        const auto steps = Steps(f.second->GameRecords("alice"));
        // Fatal, because back() on the next line needs at least one step.
        ASSERT_FALSE(steps.empty());
        EXPECT_EQ(steps.back(), std::string("command ") + H::kTableReadyCommand) << "no table-join is sent";
    }
}
// A second OK while the first switch runs abandons the first: one table-join goes out, with the
// password of the second OK, and the manual-disconnect flag ends cleared.
TEST(RoomPasswordPrompt, ASecondOkAbandonsTheFirstSwitch)
{
    PromptFixture f;
    f.Type("first");
    f.prompt->Confirm();
    ASSERT_TRUE(FramesUntil(f.scope, [&] { return f.session->Connected && f.session->GetHost() == "localhost"; }));
    // The field changes while the first switch is still running; the one join that arrives must
    // carry this text and not "first".
    f.Type("second");
    f.prompt->Confirm();
    const std::string join = std::string("command ") + H::kTableJoinCommand;
    auto joins = [&] {
        std::vector<std::string> passwords;
        for (const auto& record : f.second->GameRecords("alice"))
            if (record.detail == H::kTableJoinCommand)
                passwords.push_back(record.params.at(H::kKeyPassword));
        return passwords;
    };
    // Waits for both the join and the end of the switch, since the flag is checked below and is
    // given back when the switch ends.
    ASSERT_TRUE(f.RunUntil([&] { return !joins().empty() && f.prompt->switchState->step == -1; }));
    for (int i = 0; i < 20; ++i)
        f.scope.Frame(0.02);
    EXPECT_EQ(joins(), std::vector<std::string>{ "second" });
    EXPECT_FALSE(f.session->Reconnecting);
}
} // namespace roomentrytests
