// The session manager's web side against the game's web service on 127.0.0.1: the version check
// over three servers, the version answer, the configuration values, the web request routine and
// the poll answer.
#include "Game/Services/SessionManager.h"

#include "Classes/OrvexAppController.h"
#include "Game/Literals/ServicesLiterals.h"
#include "Game/Services/Localization.h"
#include "Game/Services/PlayerRegistry.h"
#include "Game/Services/SceneLoading.h"
#include "Game/Services/UIManager.h"
#include "Game/Tables/Shared/TablePresenter.h"
#include "Game/Testing/GameTestSupport.h"
#include "Game/Testing/NetworkFrames.h"
#include "Game/UIFramework/Core/GlobalSettings.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/WebRequest/WebRequestModule.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Web/WWW.h"
#include "Tools/GameWebService/GameWebService.h"

#include <gtest/gtest.h>
#include <rapidjson/document.h>

#include <array>
#include <memory>
#include <string>
#include <vector>

namespace sessionversiontests
{
using namespace Game;
namespace L = GameLiterals::Services;
namespace gws = gamewebservice;

// The fake is registered under this name, and the slot type below repeats the same text as its
// template argument. If the two differed, the shuffle would not reach the fake.
constexpr const char kRandomRange[] = "OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)";
using RandomRangeSlot = OrvexEngine::InternalCallSlot<"OrvexEngine.Random::RandomRangeInt(System.Int32,System.Int32)", int32_t(int32_t, int32_t)>;

// The texts the dialogs show, one per key, so the tests can tell them apart.
const char kTable[] = "web_request_failed,failed A\n"
                      "web_request_timed_out,timed out B\n"
                      "web_server_unreachable,unreachable C\n"
                      "version_stopped,stopped\n"
                      "version_update,update\n";

// The fake draw's answer: the lower bound, or the highest value below the upper bound.
bool s_DrawHighest = false;

// The session values the tests change, put back afterwards: the session manager outlives the
// test (later tests sign in to the zone it holds).
struct SessionStateGuard
{
    // Must be declared first, since the initialisers after it read through it and members are
    // initialised in declaration order.
    SessionManager* session = SessionManager::GetInstance();
    std::string zone = session->Zone, baseUrl = session->baseUrl, header = session->sessionHeader, key = session->sessionKey;
    std::string webText = session->webText, imageBase = SessionManager::avatarImageBase;
    std::string streamBase = TablePresenter::streamBase;
    // Saves the pointer, not the contents. A test must therefore assign a new SessionConfig, as
    // the fixtures do, because edits to the existing object would not be undone.
    std::shared_ptr<SessionConfig> config = session->config;
    bool pending = session->versionCheckPending;
    ~SessionStateGuard()
    {
        // Stops a poll timer that a test left running before the values go back, so it cannot fire
        // into later tests.
        session->CancelInvoke();
        session->Zone = zone;
        session->baseUrl = baseUrl;
        session->sessionHeader = header;
        session->sessionKey = key;
        session->webText = webText;
        SessionManager::avatarImageBase = imageBase;
        TablePresenter::streamBase = streamBase;
        session->config = config;
        session->versionCheckPending = pending;
        GlobalSettings::entryList.reset();
        // The dialog state is cleared, not restored: a leftover callback would otherwise run when
        // a later test closes a message.
        UIManager::GetInstance()->messages.clear();
        UIManager::GetInstance()->messageCallback = nullptr;
        UIManager::GetInstance()->popupOpen = false;
    }
};

// A game host with the engine's web requests over real connections, the session manager with a
// configuration of the given servers, and a localisation table of the dialog texts. The random
// draws of the shuffle answer the lower bound, so the server list keeps its order.
struct WebSessionFixture
{
    gametest::GameScope scope;
    webrequesttest::WebRequestModuleScope module;
    // Resolved while members are initialised, before the constructor body registers the fake, so
    // this is the real function that the destructor puts back.
    const void* realRandom = ScriptResolveInternalCall(kRandomRange);
    const WebRequestModuleInterface* savedWebServices = GetWebRequestServices();
    // Also saved before the constructor body replaces the configuration. As a member it is
    // destroyed after the fixture's own destructor body, so the session values return once the
    // random and web functions are restored.
    SessionStateGuard saved;
    SessionManager* session = nullptr;
    gametest::SceneLoadsRecorded sceneLoads; // the scenes asked for, read back as gametest::RequestedScenes()
    gametest::LoadedTexts texts{ kTable };

    // The web module's coroutine services (a request yielded by a coroutine resumes it once
    // done), kept only while the fixture lives.
    static const WebRequestModuleInterface* WebServices() { return webrequesttest::ModuleServices(); }

    WebSessionFixture()
    {
        SetWebRequestServices(WebServices());
        InstallWebConnectionCalls();
        s_DrawHighest = false;
        // The leading plus turns the captureless lambda into a plain function pointer. Having no
        // captures, it reads its choice from the global s_DrawHighest.
        scriptapitest::FakeNative(kRandomRange, +[](int32_t min, int32_t max) { return s_DrawHighest ? max - 1 : min; });
        RandomRangeSlot::s_Function.store(nullptr); // resolved again, as the fake
        session = SessionManager::GetInstance();
        session->config = std::make_shared<SessionConfig>();
        // This is the client version the answers are compared with: one naming "1.0.0" goes on to
        // the stop flag, and any other brings the update dialog.
        session->config->appVersion = "1.0.0";
        session->config->requestPath = L::kWebRequestPath;
        GlobalSettings::entryList.reset();
        UIManager::GetInstance()->messages.clear();
        // Set so that a test can wait for it to turn false, which OnVersionJson does only for an
        // accepted answer.
        session->versionCheckPending = true;
        session->config->gameKind = 3; // a kind whose zone the version answer sets
    }
    ~WebSessionFixture()
    {
        RegisterInternalCall(kRandomRange, realRandom);
        // The slot holds on to the function it resolved, so registering the real one is not
        // enough: the cached pointer has to be emptied for the next draw to look it up again.
        RandomRangeSlot::s_Function.store(nullptr);
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWebRequestServices(savedWebServices);
    }

    std::vector<std::string>& Messages() { return UIManager::GetInstance()->messages; }

    // Frames until done() holds (at most five seconds), the web requests' callbacks in between.
    bool RunUntil(const std::function<bool()>& done) { return gametest::WebFramesUntil(scope, done); }
};

std::unique_ptr<gws::GameWebService> StartService(gws::GameWebServiceOptions options = {})
{
    auto service = std::make_unique<gws::GameWebService>(std::move(options));
    std::string error;
    // EXPECT, not ASSERT, because the function returns a value. A failed start is recorded with
    // its reason, and the service is still returned.
    EXPECT_TRUE(service->Start(&error)) << error;
    return service;
}

// The base address of a port nothing listens on (a service started and stopped again).
std::string DeadBase()
{
    // Starting a service first yields a port that was free a moment ago. With nothing listening
    // there, the connection is refused quickly and the tests need not wait for a time-out.
    auto service = StartService();
    const std::string base = service->BaseUrl();
    service->Stop();
    return base;
}

// The path as the service sees it, joined the same way as the check does it: base address, request
// path, version path. Request counts and scripted errors are looked up by it.
const std::string kVersionPath = std::string(L::kWebRequestPath) + L::kVersionPath;

TEST(SessionVersionCheck, TheFirstServerThatAnswersWinsAndLaterFailuresAreSilent)
{
    WebSessionFixture f;
    gws::GameWebServiceOptions options;
    options.version = "1.0.0";
    options.zone = "Holdem";
    options.sessionValue = std::string(L::kSessionFragment1) + "  tok42 " + L::kSessionFragment2;
    auto first = StartService(options), second = StartService(options), third = StartService(options);
    // Only the first server's next answer fails. The draws return the lower bound, so the order
    // stays first, second, third and the check has to move on exactly once.
    first->ScriptNextError(kVersionPath, 500);
    f.session->config->servers = {first->BaseUrl(), second->BaseUrl(), third->BaseUrl()};
    f.session->Zone = "before";
    f.session->versionCheckPending = true;
    f.session->StartCoroutine(f.session->CheckVersion());
    ASSERT_TRUE(f.RunUntil([&] { return !f.session->versionCheckPending; }));
    // A few more frames after the accepted answer give a wrongly sent third request time to show
    // up in the counts.
    webrequesttest::FramesSettled(3, [&] { f.scope.Frame(0.02); });
    // Two requests in total: the scripted error from the first server and the good answer from the
    // second.
    EXPECT_EQ(first->RequestCount(kVersionPath) + second->RequestCount(kVersionPath) + third->RequestCount(kVersionPath), 2u);
    EXPECT_EQ(third->RequestCount(kVersionPath), 0u);
    EXPECT_TRUE(f.Messages().empty()) << "an earlier server's failure is not shown";
    EXPECT_EQ(f.session->baseUrl, second->BaseUrl());
    EXPECT_EQ(f.session->GetUrl(), second->BaseUrl() + L::kWebRequestPath) << "later addresses use the server that answered";
    EXPECT_EQ(f.session->Zone, "Holdem");
    // The header is kept whole, fragments and blanks included, while the key is only the text
    // between the fragments.
    EXPECT_EQ(f.session->sessionHeader, options.sessionValue);
    EXPECT_EQ(f.session->sessionKey, "tok42");
}

TEST(SessionVersionCheck, WhenEveryServerFailsOneMessageFollowsTheLastTry)
{
    WebSessionFixture f;
    // Each base comes from its own short-lived service, so all three tries end in a refused
    // connection.
    f.session->config->servers = {DeadBase(), DeadBase(), DeadBase()};
    LogCapture logs;
    f.session->StartCoroutine(f.session->CheckVersion());
    ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty(); }));
    // Waiting on after the first message would reveal a second one if earlier failures were shown
    // too.
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    EXPECT_EQ(logs.Count(L::kVersionCheckLine), 3u) << "each server tried once";
    ASSERT_EQ(f.Messages().size(), 1u);
    EXPECT_EQ(f.Messages()[0], "unreachable C") << "the error names a server that cannot be reached";
    // Its button returns to the entry scene.
    EXPECT_TRUE(UIManager::GetInstance()->CloseMessage());
    EXPECT_EQ(gametest::RequestedScenes(), std::vector<std::string>{L::kEntryScene});
}

TEST(SessionVersionCheck, ShuffleSwapsEachPlaceWithADrawFromItToTheEnd)
{
    WebSessionFixture f;
    // Every draw answers the highest position: a, b, c becomes c, a, b.
    s_DrawHighest = true;
    f.session->config->servers = {"a", "b", "c"};
    // Traced: place 0 swaps with 2 and gives c, b, a; place 1 swaps with 2 and gives c, a, b;
    // place 2 can only draw itself.
    f.session->ShuffleServers();
    EXPECT_EQ(f.session->config->servers, (std::vector<std::string>{"c", "a", "b"}));
    f.session->config->servers = {"only"};
    // One entry makes the single draw run from 0 to below 1, so it swaps with itself.
    f.session->ShuffleServers();
    EXPECT_EQ(f.session->config->servers, std::vector<std::string>{"only"});
}

TEST(SessionVersionCheck, AnEmptyServerListEndsAtOnce)
{
    WebSessionFixture f;
    // The fixture's new configuration has no servers, so the loop is skipped: no failure dialog
    // appears, and the check still counts as pending.
    f.session->StartCoroutine(f.session->CheckVersion());
    webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_TRUE(f.session->versionCheckPending);
}

TEST(SessionVersionAnswer, DialogsAndWhatAnAcceptedAnswerWrites)
{
    struct Case
    {
        const char* name;
        const char* version;
        int32_t stopFlag;
        int32_t gameKind;
        const char* message; // null: accepted
        const char* zone;
    };
    // The last row sets the stop flag as well, which proves that the version is tested first. The
    // second row is accepted like the first but uses kind 12, so only the zone differs.
    const Case cases[] = {
        {"accepted", "1.0.0", 0, 3, nullptr, "Omaha"},
        {"accepted, a kind that keeps its zone", "1.0.0", 0, 12, nullptr, "before"},
        {"stop flag with the client's version", "1.0.0", 1, 3, "stopped", "before"},
        {"another version", "2.0.0", 1, 3, "update (2.0.0)", "before"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Built afresh for each row, so its guard undoes the zone, header and messages of the row
        // before.
        WebSessionFixture f;
        gws::GameWebServiceOptions options;
        options.version = c.version;
        options.stopFlag = c.stopFlag;
        options.zone = "Omaha";
        options.sharedValueJson = R"({"level":2,"room":{"name":"East"}})";
        auto service = StartService(options);
        f.session->config->servers = {service->BaseUrl()};
        f.session->Zone = "before";
        f.session->config->gameKind = c.gameKind;
        f.session->versionCheckPending = true;
        f.Messages().clear();
        f.session->StartCoroutine(f.session->CheckVersion());
        // Either outcome ends the wait: a rejected answer shows a message and an accepted one
        // clears the pending flag. Waiting for just one of them would time out on half of the
        // rows.
        ASSERT_TRUE(f.RunUntil([&] { return !f.Messages().empty() || !f.session->versionCheckPending; }));
        if (c.message)
        {
            ASSERT_EQ(f.Messages().size(), 1u);
            EXPECT_EQ(f.Messages()[0], c.message);
            // A dialog leaves the check pending, so a rejected client does not count as checked.
            EXPECT_TRUE(f.session->versionCheckPending);
        }
        else
        {
            EXPECT_TRUE(f.Messages().empty());
        }
        EXPECT_EQ(f.session->Zone, c.zone);
        // The header is stored before the version and the stop flag are looked at, which is why
        // even the rejected rows have one.
        EXPECT_FALSE(f.session->sessionHeader.empty()) << "the session header is kept in every case";
        // The shared value is the answer's object itself, whatever the answer decides.
        const std::shared_ptr<const rapidjson::Document> shared = GlobalSettings::versionValue;
        ASSERT_TRUE(shared && shared->IsObject());
        EXPECT_EQ((*shared)["level"].GetInt(), 2);
        EXPECT_STREQ((*shared)["room"]["name"].GetString(), "East");
    }
}

TEST(SessionVersionAnswer, UnreadableAnswersChangeNothingAndTheImageBaseIsWrapped)
{
    gametest::GameScope scope;
    SessionStateGuard saved;
    SessionManager* session = SessionManager::GetInstance();
    session->config = std::make_shared<SessionConfig>();
    session->config->appVersion = "1.0.0";
    session->sessionHeader = "kept";
    session->versionCheckPending = true;
    // Empty text, plain words, an array in place of an object, and an object cut short. Each comes
    // with a new session header, so a header stored before parsing would be noticed.
    for (const char* text : {"", "not json", "[1,2]", "{\"version\":"})
        session->OnVersionJson(text, {{L::kSessionHeaderName, "new"}});
    EXPECT_EQ(session->sessionHeader, "kept");
    EXPECT_TRUE(session->versionCheckPending);
    struct Case
    {
        const char* imageBase;
        std::string stored;
    };
    // "xhttp" shows that the prefix counts only at the very start: the text contains it one place
    // in and is wrapped all the same.
    const Case cases[] = {{"http://cdn/a/", "http://cdn/a/"}, {"cdn/a", std::string(L::kImageBaseHead) + "cdn/a" + L::kImageBaseTail}, {"xhttp", std::string(L::kImageBaseHead) + "xhttp" + L::kImageBaseTail}};
    for (const Case& c : cases)
    {
        // The answer holds just these two members, so the run also shows that the others may be
        // missing from an accepted answer.
        session->OnVersionJson(std::string("{\"version\":\"1.0.0\",\"imageBase\":\"") + c.imageBase + "\"}", {});
        EXPECT_EQ(SessionManager::avatarImageBase, c.stored) << c.imageBase;
    }
    EXPECT_EQ(session->sessionHeader, "kept") << "no headers: the session header stays";
    EXPECT_FALSE(session->versionCheckPending);
}

// An accepted answer gives the tables the chosen web server's live stream folder, which the first
// table's stream opens under, one folder a language.
TEST(SessionVersionAnswer, AnAcceptedAnswerSetsTheTablesStreamBaseUnderTheChosenServer)
{
    gametest::GameScope scope;
    SessionStateGuard saved;
    SessionManager* session = SessionManager::GetInstance();
    session->config = std::make_shared<SessionConfig>();
    session->config->appVersion = "1.0.0";
    // Emptied first, so that a value left by an earlier test cannot satisfy the comparison.
    TablePresenter::streamBase.clear();
    // With and without a final slash the result must be the same, with a single slash before
    // "stream".
    for (const char* server : {"http://127.0.0.1:8090", "http://127.0.0.1:8090/"})
    {
        session->baseUrl = server;
        session->OnVersionJson("{\"version\":\"1.0.0\",\"imageBase\":\"http://cdn/a/\"}", {});
        EXPECT_EQ(TablePresenter::streamBase, "http://127.0.0.1:8090/stream/") << server;
    }
}

TEST(SessionConfigValues, EntriesSetTheirSwitchesLastOneWinning)
{
    gametest::GameScope scope;
    // SessionStateGuard does not cover the switches, so both stores are copied here and put back
    // by hand at the end.
    const auto saved = GlobalSettings::featureSwitches;
    const auto savedOff = GlobalSettings::offSwitches;
    LogCapture logs;
    SessionManager::ApplyConfigValues({
        {L::kConfigKeys[0], "7", "0"},   // configuration value 3
        {L::kConfigKeys[8], "11", "1"},  // value 1
        {L::kConfigKeys[7], "x", "2"},   // value 5: not a number stores 0
        {L::kConfigKeys[11], "1", "3"},  // value 11
        {L::kConfigKeys[10], "9", "4"},  // retired: a warning only
        {"unknown", "5", "5"},
        {L::kConfigKeys[8], " 12 ", "6"}, // the later entry wins
        {L::kConfigKeys[1], "99999999999", "7"}, // out of range: 0
    });
    EXPECT_EQ(GlobalSettings::ConfigSwitch(3), 7);
    // Key 8 appears twice, first with 11 and then with " 12 ". The second wins, and the blanks
    // around the number do not spoil it.
    EXPECT_EQ(GlobalSettings::ConfigSwitch(1), 12);
    EXPECT_EQ(GlobalSettings::ConfigSwitch(5), 0);
    EXPECT_EQ(GlobalSettings::ConfigSwitch(11), 1);
    // Value 4 belongs to key 1, whose 99999999999 does not fit in 32 bits, so 0 is stored.
    EXPECT_EQ(GlobalSettings::ConfigSwitch(4), 0);
    // Value 2 sits at index 1 of the saved switches. No entry uses its key, so it must still equal
    // the copy taken before the call.
    EXPECT_EQ(GlobalSettings::ConfigSwitch(2), saved[1]) << "no entry: unchanged";
    EXPECT_EQ(logs.Count(L::kConfigKeys[10]), 1u);
    GlobalSettings::featureSwitches = saved;
    GlobalSettings::offSwitches = savedOff;
}

TEST(SessionPoll, AnswerMembersGoWhereTheyBelongAndTheEntryListGainsOne)
{
    gametest::GameScope scope;
    SessionStateGuard saved;
    SessionManager* session = SessionManager::GetInstance();
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // The player's amount is outside the guard as well, so it is kept here and set back on the
    // last line.
    const double amount = registry->GetLocalPlayer()->GetAmount();
    GlobalSettings::entryList.reset();
    // The registry texts stand in the order 1, 4, 2, 3, each with its own word, so a swap between
    // any two destinations would show.
    session->ApplyPollAnswer(R"({"data":{"accountText":"acct","accountInteger":250,"accountNumber":9,"balance":1234.5,
        "registryText1":"one","registryText4":"four","registryText2":"two","sharedText":"shared","registryText3":"three",
        "entries":[{"key":"a","value":"1","position":"0"},{"key":"b","value":"2","position":"1"},{"key":"c","value":"3","position":"2"}]}})");
    EXPECT_EQ(session->webText, "acct");
    EXPECT_EQ(session->webAmount, 250.0);
    EXPECT_EQ(session->webNumber, 9);
    EXPECT_EQ(registry->GetLocalPlayer()->GetAmount(), 1234.5);
    EXPECT_EQ(registry->startupText1, "one");
    EXPECT_EQ(registry->startupText2, "two");
    EXPECT_EQ(registry->startupText3, "three");
    EXPECT_EQ(registry->startupText4, "four");
    EXPECT_EQ(GlobalSettings::answerText, "shared");
    ASSERT_TRUE(GlobalSettings::entryList.has_value());
    ASSERT_EQ(GlobalSettings::entryList->size(), 4u);
    EXPECT_EQ(GlobalSettings::entryList->back().code, L::kPollAppendedEntryKey);
    EXPECT_EQ(GlobalSettings::entryList->back().status, "four");
    // Three entries take the positions 0 to 2, so the appended one gets "3".
    EXPECT_EQ(GlobalSettings::entryList->back().order, "3");

    // No data record, or no answer at all: nothing changes.
    for (const char* text : {"", "{}", "{\"data\":5}", "garbage"})
        session->ApplyPollAnswer(text);
    EXPECT_EQ(session->webText, "acct");
    // A list cleared by an unreadable answer would fail here: the four entries of the good answer
    // have to survive.
    EXPECT_EQ(GlobalSettings::entryList->size(), 4u);
    registry->GetLocalPlayer()->SetAmount(amount);
}

TEST(SessionWebRequest, TheFormBecomesAnEscapedQueryAndTheCallbackSeesTheOutcome)
{
    WebSessionFixture f;
    auto service = StartService();
    service->AddPath("/q", [](const gws::WebRequest&, gws::ServiceState&) { return gws::WebAnswer::Text("ok"); });
    struct Case
    {
        const char* name;
        std::shared_ptr<const WebQuery> form;
        const char* query; // null: no request at all
    };
    // In the query a blank becomes "+", while "&" and "#" become %26 and %23; left raw, they would
    // start a new pair or cut the address short. An empty form still sends a request, but a null
    // one does not.
    const Case cases[] = {
        {"two pairs", std::make_shared<WebQuery>(WebQuery{{"name", "a b"}, {"pw", "x&y#1"}}), "name=a+b&pw=x%26y%231"},
        {"empty form", std::make_shared<WebQuery>(), ""},
        {"no form", nullptr, nullptr},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The service is shared by all rows, so its record is emptied to let each row count its
        // own requests.
        service->ClearRequests();
        int calls = 0;
        std::string text;
        LogCapture logs;
        // The address already ends in "?" because the routine appends only the pairs. The callback
        // writes to locals of this pass by reference, so the pass must not end while a request is
        // still open.
        f.session->StartCoroutine(SessionManager::SendWebRequest(service->BaseUrl() + "/q?", c.form, nullptr, nullptr, [&](OrvexEngine::WWW* request) {
            ++calls;
            text = ScriptStringToUtf8(request->get_text().Get());
        }));
        if (!c.query)
        {
            // With a null form there is no callback to wait for, so the test lets some frames pass
            // and then checks that nothing happened.
            webrequesttest::FramesSettled(5, [&] { f.scope.Frame(0.02); });
            EXPECT_EQ(calls, 0);
            EXPECT_EQ(service->Requests().size(), 0u);
            continue;
        }
        ASSERT_TRUE(f.RunUntil([&] { return calls > 0; }));
        EXPECT_EQ(calls, 1);
        EXPECT_EQ(text, "ok");
        ASSERT_EQ(service->Requests().size(), 1u);
        EXPECT_EQ(service->Requests()[0].query, c.query);
        if (*c.query)
        {
            EXPECT_FALSE(logs.Contains("x%26y")) << "the logged address leaves the query out";
        }
    }
}

TEST(SessionPoll, PostsTheAccountWithTheSessionHeaderAndOtherFailuresShowNothing)
{
    WebSessionFixture f;
    auto service = StartService();
    const std::string member = std::string(L::kWebRequestPath) + "poll/member.json";
    const std::string guest = std::string(L::kWebRequestPath) + "poll/guest.json";
    service->AddPath(member, [](const gws::WebRequest&, gws::ServiceState&) {
        return gws::WebAnswer::Json(R"({"data":{"accountText":"polled","entries":[]}})");
    });
    f.session->baseUrl = service->BaseUrl();
    f.session->sessionHeader = "session=abc; Path=/";
    f.session->webText = "before";
    // The blank and the "&" in the account would break the query if they were sent raw. The flag
    // true selects the member path, and false below selects the guest path.
    f.session->StartPolling("ann & co", true);
    ASSERT_TRUE(f.RunUntil([&] { return f.session->webText == "polled"; }));
    const auto requests = service->RequestsFor(member);
    // The first poll runs at once and the next is a minute away, so exactly one request is
    // expected.
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    // The body is one zero byte. It has to be compared with its length, since as a C string it
    // would look empty.
    EXPECT_EQ(requests[0].body, std::string(1, '\0'));
    EXPECT_EQ(requests[0].Header(L::kSessionHeaderName), "session=abc; Path=/");
    EXPECT_EQ(requests[0].QueryValues().at(L::kPollAccountParameter), "ann & co");
    ASSERT_TRUE(GlobalSettings::entryList.has_value());
    EXPECT_EQ(GlobalSettings::entryList->size(), 1u) << "an empty list still gains the appended entry";
    // Ends the member timer before the second half, so that a late poll cannot mix into the guest
    // requests.
    f.session->CancelInvoke();

    // A failure that is not a time-out shows nothing and changes nothing.
    f.Messages().clear();
    service->ClearRequests();
    // The connection is dropped without an answer, which gives an error that is not a time-out.
    // Only a time-out opens a dialog from the poll.
    service->ScriptNextDrop(guest);
    f.session->webText = "unchanged";
    f.session->StartPolling("ann", false);
    ASSERT_TRUE(f.RunUntil([&] { return service->RequestCount(guest) == 1; }));
    // The request is counted when it reaches the service, before the client has seen the drop. The
    // extra frames let the error get to OnPollAnswer before the checks.
    webrequesttest::FramesSettled(10, [&] { f.scope.Frame(0.02); });
    f.session->CancelInvoke();
    EXPECT_TRUE(f.Messages().empty());
    EXPECT_EQ(f.session->webText, "unchanged");
}

TEST(SessionWebFailure, TheErrorTextChoosesTheMessage)
{
    WebSessionFixture f;
    struct Case
    {
        const char* error;
        const char* message;
    };
    // The last row holds both markers. Its result depends on the second test overwriting the
    // first, so changing their order in ShowWebFailure would fail here.
    const Case cases[] = {
        {"Received no data in response", "failed A"},
        {"The request timed out.", "timed out B"},
        {"Could not connect to the server.", "unreachable C"},
        {"timed out, could not connect to it", "unreachable C"}, // both markers: C wins
    };
    for (const Case& c : cases)
    {
        // Messages pile up in the list, so it is emptied to make the count of one apply to this
        // row alone.
        f.Messages().clear();
        SessionManager::ShowWebFailure(c.error);
        ASSERT_EQ(f.Messages().size(), 1u) << c.error;
        EXPECT_EQ(f.Messages()[0], c.message) << c.error;
    }
}

// The profile answer: a fixture that sets every destination to a known "before" value.
struct ProfileFixture
{
    gametest::GameScope scope;
    SessionStateGuard saved;
    SessionManager* session = SessionManager::GetInstance();
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // Read while members are initialised, before the constructor body writes -1 to the player; the
    // same holds for the switches on the next line.
    const double amount = registry->GetLocalPlayer()->GetAmount();
    const std::array<int32_t, 10> switches = GlobalSettings::featureSwitches;

    ProfileFixture()
    {
        SessionManager::avatarImageBase = "before";
        session->webText = "before";
        // The -1 values mark "not written". Changed compares with them, so an answer used in that
        // check must not itself carry -1.
        session->webAmount = -1;
        session->webNumber = -1;
        registry->GetLocalPlayer()->SetAmount(-1);
        registry->startupText1 = registry->startupText2 = registry->startupText3 = registry->startupText4 = "before";
        // The guard puts the session's own record back.
        session->config = std::make_shared<SessionConfig>();
        // Kind 3 lets the profile answer set the image base; the kind that keeps it has its own
        // test.
        session->config->gameKind = 3;
    }
    ~ProfileFixture()
    {
        registry->GetLocalPlayer()->SetAmount(amount);
        GlobalSettings::featureSwitches = switches;
        // The registry texts are emptied, not put back to what they were before the fixture.
        registry->startupText1 = registry->startupText2 = registry->startupText3 = registry->startupText4 = "";
    }
    // Which destinations changed, in field order: image base, text, rate, number, amount, then the
    // registry texts 1, 4, 2 and 3.
    std::string Changed() const
    {
        // One character per destination, a letter if it changed and "-" if not. "itr------"
        // therefore means that image base, text and rate were written and the other six left
        // alone.
        std::string out;
        out += SessionManager::avatarImageBase != "before" ? "i" : "-";
        out += session->webText != "before" ? "t" : "-";
        out += session->webAmount != -1 ? "r" : "-";
        out += session->webNumber != -1 ? "n" : "-";
        out += registry->GetLocalPlayer()->GetAmount() != -1 ? "a" : "-";
        for (const std::string* text : {&registry->startupText1, &registry->startupText4, &registry->startupText2, &registry->startupText3})
            out += *text != "before" ? "x" : "-";
        return out;
    }
};

TEST(SessionProfile, EachFieldCountSetsItsDestinationsOnly)
{
    struct Case
    {
        const char* answer;
        bool accepted;
        const char* changed;
    };
    // The rows grow by field. A trailing comma adds just an empty fourth field, and the number is
    // taken only along with its amount. The last four rows are refused, one for too few fields and
    // three for a value that does not parse, and none of them may leave a partial change.
    const Case cases[] = {
        {"img,EUR,1.5", true, "itr------"},
        {"img,EUR,1.5,", true, "itr------"},
        {"img,EUR,1.5,,7", true, "itr------"}, // five fields: field 5 waits for its amount
        {"img,EUR,1.5,,7,250.5", true, "itrna----"},
        {"img,EUR,1.5,,7,250.5,one,four,two,ten", true, "itrnaxxx-"}, // ten: not the fourth text
        {"img,EUR,1.5,,7,250.5,one,four,two,ten,three", true, "itrnaxxxx"},
        {"img,EUR", false, "---------"},
        {"img,EUR,lots", false, "---------"},
        {"img,EUR,1.5,,seven,250.5", false, "---------"},
        {"img,EUR,1.5,,7,", false, "---------"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.answer);
        // A new fixture for each row sets all nine destinations back to their "before" values.
        ProfileFixture f;
        EXPECT_EQ(f.session->ApplyProfileAnswer(c.answer), c.accepted);
        EXPECT_EQ(f.Changed(), c.changed);
    }
    ProfileFixture f;
    // Blanks around fields, a negative number and an exponent are all accepted: 1e3 is stored as
    // 1000.
    ASSERT_TRUE(f.session->ApplyProfileAnswer(" cdn/a ,EUR, 2.25 ,,-12,1e3,one,four,two,ten,three"));
    EXPECT_EQ(SessionManager::avatarImageBase, "cdn/a /") << "the separator goes on before the blanks are trimmed";
    EXPECT_EQ(f.session->webAmount, 2.25);
    EXPECT_EQ(f.session->webNumber, -12);
    EXPECT_EQ(f.registry->GetLocalPlayer()->GetAmount(), 1000.0);
    EXPECT_EQ(f.registry->startupText1, "one");
    EXPECT_EQ(f.registry->startupText4, "four");
    EXPECT_EQ(f.registry->startupText2, "two");
    EXPECT_EQ(f.registry->startupText3, "three");
}

TEST(SessionProfile, GameKind15KeepsTheImageBase)
{
    ProfileFixture f;
    f.session->config->gameKind = L::kProfileKeepsImageBaseKind;
    ASSERT_TRUE(f.session->ApplyProfileAnswer("img,EUR,1.5"));
    EXPECT_EQ(SessionManager::avatarImageBase, "before");
    // Only the image base is held back for this kind; the rest of the answer is still applied.
    EXPECT_EQ(f.session->webText, "EUR");
}

TEST(SessionProfile, SettingsItemsFindTheirKeyAndDigit)
{
    ProfileFixture f;
    const std::string a = L::kConfigKeys[0], b = L::kConfigKeys[1], j = L::kConfigKeys[9], k = L::kConfigKeys[10];
    // All switches start at 1, so a skipped item can be told apart from one that stored a value.
    GlobalSettings::featureSwitches = {1, 1, 1, 1, 1, 1, 1, 1, 1, 1};
    // a: value 3 to 7; an empty item; b and a in one item: a comes first in key order; j: value
    // 2 to 4; no digit after ':'; the retired eleventh key is not among the ten.
    ASSERT_TRUE(f.session->ApplyProfileAnswer("img,EUR,1.5," + a + ":7--" + b + a + ":5-" + j + ":4-" + b + ":x-" + k + ":9-other:3"));
    // The first item stores 7. The later one names both keys, is credited to the first in key
    // order and stores 5 over it.
    EXPECT_EQ(GlobalSettings::ConfigSwitch(3), 5) << "the later item naming " << a << " wins";
    EXPECT_EQ(GlobalSettings::ConfigSwitch(2), 4);
    EXPECT_EQ(GlobalSettings::ConfigSwitch(4), 1) << b << " without a digit is skipped";
}

TEST(SessionProfile, TheUserNameIsEscapedInTheAddress)
{
    ProfileFixture f;
    f.session->config = std::make_shared<SessionConfig>();
    f.session->config->requestPath = L::kWebRequestPath;
    f.session->baseUrl = "http://127.0.0.1:1";
    // Holds the characters that would break a path: a blank, "?" and "#", which end it, "/", which
    // splits it, and "&".
    const std::string name = "ann smith?x#1/2&";
    const std::string address = f.session->ProfileAddress(name, false);
    const std::string head = "http://127.0.0.1:1" + std::string(L::kWebRequestPath) + L::kProfilePath;
    ASSERT_EQ(address.rfind(head, 0), 0u) << address;
    const std::string tail = address.substr(head.size());
    // None of them may remain raw after the fixed head. Decoding on the next line then proves that
    // escaping lost nothing.
    EXPECT_EQ(tail.find_first_of(" ?#/&"), std::string::npos) << tail;
    EXPECT_EQ(gws::PercentDecode(tail, false), name);
    EXPECT_NE(f.session->ProfileAddress(name, true).find(L::kSpecialProfilePath), std::string::npos);
}

TEST(SessionAvatar, TheAddressNamesThePlayerAndDefeatsCaches)
{
    gametest::GameScope scope;
    SessionStateGuard saved;
    SessionManager::avatarImageBase = "http://cdn/av/";
    EXPECT_EQ(SessionManager::AvatarUrlFor("bob", 42), std::string("http://cdn/av/b") + L::kAvatarSeparator + "bob" + L::kAvatarSuffix + "42");
    EXPECT_EQ(SessionManager::AvatarUrlFor("", 42), "") << "no local player name";
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    // The registry's player is not covered by the guard, so the pointer and the flag are kept here
    // and put back at the end.
    const auto local = registry->localPlayer;
    const bool had = registry->hasLocalPlayer;
    registry->hasLocalPlayer = false;
    EXPECT_EQ(SessionManager::GetInstance()->GetAvatarUrl(), "") << "no local player yet";
    registry->localPlayer = std::make_shared<LocalPlayerInfo>("zoe", "");
    registry->hasLocalPlayer = true;
    // The time part differs from run to run, so only the fixed front is compared exactly, and the
    // ticks just have to exceed a lower bound.
    const std::string first = SessionManager::GetInstance()->GetAvatarUrl();
    EXPECT_EQ(first.rfind(std::string("http://cdn/av/z") + L::kAvatarSeparator + "zoe" + L::kAvatarSuffix, 0), 0u) << first;
    // Today's ticks are past 6.3e17 (the year 2020).
    EXPECT_GT(std::stoll(first.substr(first.rfind('=') + 1)), 637134336000000000LL);
    registry->localPlayer = local;
    registry->hasLocalPlayer = had;
}

TEST(SessionAvatar, ThePlayersNameIsEscapedAndItsFirstCharacterKeptWhole)
{
    gametest::GameScope scope;
    SessionStateGuard saved;
    SessionManager::avatarImageBase = "http://cdn/av/";
    // In a path a blank becomes %20, not the "+" of the query, and "/" becomes %2f, so "a/../b"
    // stays one part. The two- and three-byte first characters must come out whole: taking one
    // byte would give %c3 where %c3%a9 is expected.
    const struct
    {
        const char* name;
        const char* parts; // first character, separator, name
    } cases[] = {
        {"bob", "b/bob"},
        {"ann smith", "a/ann%20smith"},
        {"a/../b?c#d", "a/a%2f..%2fb%3fc%23d"},
        {"\xc3\xa9mile", "%c3%a9/%c3%a9mile"},
        {"\xe2\x82\xacuro", "%e2%82%ac/%e2%82%acuro"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(SessionManager::AvatarUrlFor(c.name, 7), std::string("http://cdn/av/") + c.parts + L::kAvatarSuffix + "7");
    }
}

TEST(SessionProfile, TheProfileRequestToTheServiceFillsTheSession)
{
    WebSessionFixture f;
    auto service = StartService();
    // The profile has ten fields, one short of the field that feeds startupText3, so that text
    // must keep the "before" set below.
    service->AddAccount({"ann smith", "pw", 0, 0, {{"profile", "cdn/img,EUR,1.5,,7,250.5,one,four,two,ten"}}});
    f.session->baseUrl = service->BaseUrl();
    f.session->sessionHeader = "session=abc; Path=/";
    PlayerRegistry* registry = PlayerRegistry::GetInstance();
    const double amount = registry->GetLocalPlayer()->GetAmount();
    registry->startupText3 = "before";
    bool accepted = false;
    auto headers = std::make_shared<WebHeaders>(WebHeaders{{L::kSessionHeaderName, f.session->GetSessionHeader()}});
    // The form is empty, so the profile address is used unchanged. The zero-byte body and the
    // headers together make the request a POST, which is checked further down.
    f.session->StartCoroutine(SessionManager::SendWebRequest(f.session->ProfileAddress("ann smith", false), std::make_shared<WebQuery>(),
                                                             std::make_shared<std::string>(1, '\0'), headers, [&](OrvexEngine::WWW* request) {
                                                                 accepted = f.session->ApplyProfileAnswer(ScriptStringToUtf8(request->get_text().Get()));
                                                             }));
    // The flag turns true only when the answer was parsed and applied, so an unreadable profile
    // would end in the time limit here.
    ASSERT_TRUE(f.RunUntil([&] { return accepted; }));
    const auto requests = service->Requests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].method, "POST");
    EXPECT_EQ(requests[0].Header(L::kSessionHeaderName), "session=abc; Path=/");
    // The profile names "cdn/img"; parsing adds the final slash.
    EXPECT_EQ(SessionManager::avatarImageBase, "cdn/img/");
    EXPECT_EQ(f.session->webText, "EUR");
    EXPECT_EQ(f.session->webNumber, 7);
    EXPECT_EQ(registry->GetLocalPlayer()->GetAmount(), 250.5);
    EXPECT_EQ(registry->startupText1, "one");
    EXPECT_EQ(registry->startupText4, "four");
    EXPECT_EQ(registry->startupText2, "two");
    EXPECT_EQ(registry->startupText3, "before") << "ten fields: the fourth text is field 11";
    registry->GetLocalPlayer()->SetAmount(amount);
    registry->startupText1 = registry->startupText2 = registry->startupText3 = "";
    registry->startupText4 = "-";
}
} // namespace sessionversiontests
