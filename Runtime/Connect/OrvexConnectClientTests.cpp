// The connect client and the services on it: the state machine's decisions, the common header,
// and whole runs of the player's online services against the HTTP fixture on 127.0.0.1 (first
// run and relaunch, the scene report, the performance events, pause, resume and quit, the
// app-running intervals, events kept on disk while the service is down, a session's exception
// reports), plus the custom events and the performance section on their own.
#include "Runtime/Connect/OrvexConnectClient.h"

#include "Classes/Orvex/WWWConnection.h"
#include "Classes/OrvexAppController.h"
#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CloudServices/CloudWebServicesManager.h"
#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Connect/OrvexAnalytics.h"
#include "Runtime/Connect/OrvexConnectService.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Connect/PerformanceReporting.h"
#include "Runtime/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/LaunchClock.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/SceneManager/SceneLoading.h"
#include "Runtime/SceneManager/SceneManager.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Testing/LabelWatch.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Testing/SavedCallbackList.h"
#include "Runtime/Testing/HttpFixture.h"
#include "Runtime/Threads/BackgroundWorker.h"
#include "Runtime/WebRequest/Testing/WebRequestTestSupport.h"
#include "Runtime/WebRequest/TransportiPhone.h"
#include "Runtime/WebRequest/CrashReportManager.h"
#include "Runtime/WebRequest/WWW.h"

#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"

#include <gtest/gtest.h>

#include <rapidjson/document.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterAnalyticsManagerClass);
ORVEX_TEST_CLASS_REGISTRATION(RegisterPerformanceReportingClass);

using namespace OrvexEngine;
using namespace OrvexEngine::Connect;
using namespace OrvexEngine::CloudWebService;
using namespace cloudservicestest;
using testing_http::HttpFixture;
using testing_http::HttpRequest;
using testing_http::HttpResponse;

namespace connectclienttest
{
// A client whose steps only record themselves, to show which step a request leads to.
class StepClient : public BaseOrvexConnectClient
{
public:
    CloudServiceHandler* CreateServiceHandler() override { return nullptr; }
    void SendAppRunningEvent() override {}
    void OnStart() override { Step(kConnectStateStarted); }
    void OnFetchConfig() override { Step(kConnectStateFetchingConfig); }
    void OnRun() override { Step(kConnectStateRunning); }
    void OnPause() override { Step(kConnectStatePaused); }
    void OnStop() override { Step(kConnectStateStopped); }

    void Prepare(int32_t state, bool configEnabled, bool configApplied, bool sessionChanged)
    {
        StoreState(state);
        m_ConfigEnabled = configEnabled;
        m_ConfigApplied = configApplied;
        m_SessionChanged = sessionChanged;
    }
    bool Start() { return Initialize(); }
    std::vector<int32_t> steps;

private:
    void Step(int32_t state)
    {
        steps.push_back(state);
        StoreState(state);
    }
};

template<class T>
T* Produce()
{
    EnsureObjectModel();
    T* object = static_cast<T*>(Object::Produce(T::GetTypeStatic()));
    return object;
}

// The position of the first record of that type in the text, npos when there is none.
size_t Find(const std::string& text, const std::string& type) { return text.find("\"type\":\"" + type + "\""); }

// The player's online services for one run: the handlers' manager, the connect settings in test
// mode against the fixture, the analytics and performance managers and the player session, as
// the player's managers hold them. The client is the process's, made by the settings.
class ServicesRun
{
public:
    ServicesRun(const std::string& configUrl, const std::string& eventsUrl)
    {
        EnsureObjectModel();
        m_Cloud.reset(new CloudWebServicesManager(kMemDefault));
        m_Cloud->SetRuntimeTypeIndex(m_Cloud->GetRuntimeType()->runtimeTypeIndex);
        SetGameManager(kCloudWebServicesManagerSlot, m_Cloud.get());
        m_Settings = Produce<OrvexConnectSettings>();
        m_Settings->m_Enabled = true;
        m_Settings->m_TestMode = true;
        m_Settings->m_TestConfigUrl = configUrl.c_str();
        m_Settings->m_TestEventUrl = eventsUrl.c_str();
        m_Settings->m_OrvexAnalyticsSettings.m_Enabled = true;
        SetGameManager(kConnectSettingsSlot, m_Settings);
        m_Analytics = Produce<OrvexAnalyticsManager>();
        SetGameManager(kAnalyticsManagerSlot, m_Analytics);
        m_Performance = Produce<PerformanceReportingManager>();
        SetGameManager(kPerformanceReportingManagerSlot, m_Performance);
        m_Session.reset(new OrvexConnectService());
    }
    ~ServicesRun()
    {
        Quit();
        m_Session.reset();
        DestroyConnectClient();
        SetGameManager(kPerformanceReportingManagerSlot, nullptr);
        Object::DestroyAndFree(m_Performance);
        SetGameManager(kAnalyticsManagerSlot, nullptr);
        Object::DestroyAndFree(m_Analytics);
        SetGameManager(kConnectSettingsSlot, nullptr);
        Object::DestroyAndFree(m_Settings);
        m_Cloud->CleanupBeforeDestroy();
        SetGameManager(kCloudWebServicesManagerSlot, nullptr);
        m_Cloud.reset();
    }

    // One frame of the player loop's parts these services use.
    void Frame()
    {
        if (HasBackgroundWorker())
            GetBackgroundWorker().RunMainThreadCallbacks();
        ConnectClientUpdate();
        CloudWebServicesUpdate();
    }
    bool FrameUntil(const std::function<bool()>& done) { return WaitUntil(done, [this] { Frame(); }); }

    // The player's first scene, with its integration, awake and timing reports.
    void LoadFirstScene(const char* path, int32_t buildIndex)
    {
        OrvexScene* scene = GetRuntimeSceneManager().CreateSceneForLoading(path, "", SceneGUID(), buildIndex);
        AwakeFromLoadQueue queue(kMemTempAlloc);
        GetGlobalCallbacks().willLoadFirstScene.Invoke();
        GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(scene->GetHandle(), queue, kSceneLoadFirstScene);
        GetGlobalCallbacks().afterLoadedObjectsAwake.Invoke(scene->GetHandle(), queue, kSceneLoadFirstScene);
        const SceneLoadTimings timings{ scene->GetHandle(), 12.5f, 3.25f, 0.0015f, 20.0f };
        GetSceneLoadTimingCallbacks().Invoke(&timings, &scene->GetName());
        GetRuntimeSceneManager().UnloadScene(scene);
    }
    void Pause() { GetGlobalCallbacks().pauseStateChanged.Invoke(true); }
    void Resume() { GetGlobalCallbacks().pauseStateChanged.Invoke(false); }
    void Quit()
    {
        if (m_Quit)
            return;
        m_Quit = true;
        GetGlobalCallbacks().willQuit.Invoke();
        // The stop files its last events; the handler's worker writes them out.
        if (CloudServiceHandler* handler = GetConnectClient()->GetServiceHandler())
            FrameUntil([handler] { return handler->GetDispatcher().IsIdle(); });
    }
    bool IsRunning() { return GetConnectClient()->GetState() == kConnectStateRunning; }
    // The run ends with no frame after its last work, as a caller that never steps the loop again
    // leaves it: whatever its client queued for the main thread is still queued.
    void EndWithoutAnotherFrame() { m_Quit = true; }

private:
    connecttest::ProcessSessionServiceSilenced m_ProcessService;
    std::unique_ptr<CloudWebServicesManager> m_Cloud;
    OrvexConnectSettings* m_Settings = nullptr;
    OrvexAnalyticsManager* m_Analytics = nullptr;
    PerformanceReportingManager* m_Performance = nullptr;
    std::unique_ptr<OrvexConnectService> m_Session;
    bool m_Quit = false;
};

// Scratch persistent data and preferences, the fixture serving the configuration and taking the
// events, and the shell's connection.
class OnlineServices : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Data.root.empty());
        foundation::UserDefaults::Standard().SetFolder(m_Data.root + "/prefs");
        DestroyConnectClient();
        InstallWebConnectionCalls();
        m_Server.Handle("/config", [this](const HttpRequest&) {
            HttpResponse response;
            response.headers = "ETag: \"c1\"\r\n";
            response.body = m_Config;
            return response;
        });
        m_Server.Handle("/events", [](const HttpRequest&) {
            HttpResponse response;
            response.body = "{}";
            return response;
        });
    }
    void TearDown() override
    {
        DestroyConnectClient();
        WaitUntil([] { return GetLiveWWWCount() == 0; });
        SetWebConnectionFunctions(WebConnectionFunctions());
        SetWWWTransportCallbacks(WWWTransportCallbacks());
        foundation::UserDefaults::Standard().SetFolder(m_Data.root + "/unused");
    }

    std::unique_ptr<ServicesRun> StartRun(const std::string& eventsUrl = "")
    {
        return std::unique_ptr<ServicesRun>(new ServicesRun(m_Server.Url("/config"), eventsUrl.empty() ? m_Server.Url("/events") : eventsUrl));
    }
    // Every event body the fixture received, in arrival order.
    std::string Posted()
    {
        std::string all;
        for (const HttpRequest& request : m_Server.Requests())
            if (request.path == "/events")
                all += request.body + "\n";
        return all;
    }
    size_t Requests(const std::string& path)
    {
        size_t count = 0;
        for (const HttpRequest& request : m_Server.Requests())
            count += request.path == path;
        return count;
    }

    ScratchDataFolder m_Data;
    FakeCloudClock m_Clock;
    HttpFixture m_Server;
    webrequesttest::WebRequestModuleScope m_Module;
    std::string m_Config = "{\"connect\":{\"enabled\":true}}";
};
} // namespace connectclienttest

using namespace connectclienttest;

TEST(ConnectClientState, EachRequestLeadsToItsStepOrIsRefused)
{
    struct Case
    {
        int32_t from, requested;
        bool configEnabled, configApplied, sessionChanged;
        int32_t step; // 0: refused
    };
    const Case cases[] = {
        { kConnectStateNone, kConnectStateStarted, true, false, false, kConnectStateStarted },
        { kConnectStateNone, kConnectStateRunning, true, false, false, 0 },
        { kConnectStateStopped, kConnectStateStarted, true, false, false, kConnectStateStarted },
        { kConnectStateStopped, kConnectStatePaused, true, false, false, 0 },
        { kConnectStateStarted, kConnectStatePaused, true, false, false, 0 },
        { kConnectStateStarted, kConnectStateRunning, true, false, false, kConnectStateFetchingConfig },
        { kConnectStateFetchingConfig, kConnectStateRunning, true, true, false, kConnectStateRunning },
        { kConnectStateFetchingConfig, kConnectStateRunning, true, false, false, 0 }, // still fetching
        { kConnectStateFetchingConfig, kConnectStateRunning, false, false, false, 0 },
        { kConnectStateFetchingConfig, kConnectStateRunning, false, true, false, kConnectStatePaused },
        { kConnectStatePaused, kConnectStateRunning, true, true, false, kConnectStateRunning },
        { kConnectStatePaused, kConnectStateRunning, true, false, false, kConnectStateFetchingConfig },
        { kConnectStatePaused, kConnectStateRunning, true, true, true, kConnectStateFetchingConfig },
        { kConnectStateRunning, kConnectStateRunning, true, true, false, 0 },
        { kConnectStateRunning, kConnectStatePaused, true, true, false, kConnectStatePaused },
        { kConnectStateRunning, kConnectStateStopped, true, true, false, kConnectStateStopped },
    };
    for (const Case& c : cases)
    {
        StepClient client;
        client.Prepare(c.from, c.configEnabled, c.configApplied, c.sessionChanged);
        const bool accepted = client.RequestState(c.requested);
        SCOPED_TRACE(testing::Message() << "from " << c.from << " to " << c.requested);
        EXPECT_EQ(accepted, c.step != 0);
        EXPECT_EQ(client.steps, c.step != 0 ? std::vector<int32_t>{ c.step } : std::vector<int32_t>{});
    }
}

// The configuration's answers reach the main thread through the background worker's queue,
// the program's one main-thread queue: without it the client stays unstarted instead of posting
// into a queue that is not there; with it, the same settings start it.
TEST(ConnectClientState, WithoutTheMainThreadQueueTheClientStaysUnstarted)
{
    if (HasBackgroundWorker())
        GTEST_SKIP() << "the background worker an earlier test started is still running";
    OrvexConnectSettings* settings = Produce<OrvexConnectSettings>();
    settings->m_Enabled = true;
    settings->m_TestMode = true;
    SetGameManager(kConnectSettingsSlot, settings);
    {
        StepClient client;
        EXPECT_FALSE(client.Start());
        EXPECT_TRUE(client.steps.empty());
        EXPECT_EQ(client.GetState(), kConnectStateNone);
        CreateBackgroundWorker();
        EXPECT_TRUE(client.Start());
        EXPECT_EQ(client.steps, std::vector<int32_t>{ kConnectStateStarted });
    }
    DestroyBackgroundWorker();
    DestroyConnectClient();
    SetGameManager(kConnectSettingsSlot, nullptr);
    Object::DestroyAndFree(settings);
}

// The process's client is one block under CloudService from its first request until its
// destruction gives the block back.
TEST(ConnectClientState, TheProcessClientLivesUnderTheCloudServiceLabel)
{
    DestroyConnectClient();
    testsupport::LabelWatch watch(kMemCloudService);
    const OrvexConnectClient* client = GetConnectClient();
    EXPECT_GE(watch.LiveSizeAt(client), sizeof(OrvexConnectClient));
    DestroyConnectClient();
    EXPECT_EQ(0u, watch.LiveSizeAt(client));
}

TEST(ConnectCommonHeader, WritesItsMembersInOrderAndLeavesEmptyTextsOut)
{
    ConnectCommonHeader header;
    header.appId = "local.0123";
    header.userId = "u1";
    header.sessionId = 42;
    header.platformName = "iPhonePlayer";
    header.platformId = 8;
    header.sdkVersion = "u5.6.6f2";
    header.debugDevice = true;
    header.cloudProjectId = "p1";
    header.deviceId = "d1";
    EXPECT_STREQ(header.ToJson().c_str(), "{\"appid\":\"local.0123\",\"userid\":\"u1\",\"sessionid\":42,\"platform\":\"iPhonePlayer\",\"platformid\":8,"
                                          "\"sdk_ver\":\"u5.6.6f2\",\"debug_device\":true,\"cloudprojectid\":\"p1\",\"deviceid\":\"d1\"}");
}

TEST_F(OnlineServices, AFirstRunReportsItselfAndAnUnchangedRelaunchOnlyStarts)
{
    {
        std::unique_ptr<ServicesRun> run = StartRun();
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning(); }));
        EXPECT_EQ(Requests("/config"), 1u);
        ASSERT_TRUE(run->FrameUntil([&] { return Find(Posted(), "analytics.deviceInfo.v1") != std::string::npos; }));
        run->Pause();
        run->Resume();
        // The pause sends what waited (the scene's timings) and the running time: a loaded
        // machine may take longer for that than for the resume.
        ASSERT_TRUE(run->FrameUntil([&] {
            const std::string posted = Posted();
            return run->IsRunning() && Find(posted, "perf.sceneLoadingTime.v1") != std::string::npos &&
                   Find(posted, "analytics.appRunning.v1") != std::string::npos;
        })) << Posted();
        run->Quit();
    }
    const std::string first = Posted();
    const size_t start = Find(first, "analytics.appStart.v1"), install = Find(first, "analytics.appInstall.v1"),
                 device = Find(first, "analytics.deviceInfo.v1");
    ASSERT_NE(start, std::string::npos);
    ASSERT_NE(install, std::string::npos);
    ASSERT_NE(device, std::string::npos);
    EXPECT_LT(start, install);
    EXPECT_LT(install, device);
    EXPECT_NE(first.find("\"orvex_ver\":\"5.6.6f2\"", install), std::string::npos);
    // The first scene as a custom event, its parameters in the order they were added. (This
    // test program cannot hold the real build settings, so the build counts no scenes.)
    EXPECT_NE(first.find("\"name\":\"orvex.sceneLoad\",\"custom_params\":{\"level_name\":\"Lobby\",\"level_num\":2,\"total_levels\":0}"),
              std::string::npos)
        << first;
    // The load's timings and the start-up milestones, 0.0015 ms truncated to 1 microsecond.
    const size_t scene = Find(first, "perf.sceneLoadingTime.v1");
    ASSERT_NE(scene, std::string::npos);
    EXPECT_NE(first.find("\"scene_name\":\"Lobby\",\"scene_index\":2,\"background_time\":12500,\"integrate_time\":3250,\"ts_integrate_time\":1,"
                         "\"total_time\":20000",
                         scene),
              std::string::npos);
    const size_t startup = Find(first, "perf.startupTime.v1");
    ASSERT_NE(startup, std::string::npos);
    EXPECT_EQ(first.find("\"gfx_done\"", startup), std::string::npos) << "no graphics came up in this run";
    EXPECT_NE(Find(first, "analytics.appRunning.v1"), std::string::npos) << "the pause reports the running time";
    // The stop is filed as the run ends; the dispatcher, which runs on its own worker until the
    // stop pauses it, may still send it in that moment (a loaded machine often does), and
    // otherwise the next run sends it: once, either way.
    const bool stopSentAsTheRunEnded = Find(first, "analytics.appStop.v1") != std::string::npos;

    const size_t before = Posted().size();
    std::string secondBeforeItsStop;
    {
        std::unique_ptr<ServicesRun> run = StartRun();
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        ASSERT_TRUE(run->FrameUntil([&] {
            const std::string posted = Posted().substr(before);
            return Find(posted, "analytics.appStart.v1") != std::string::npos &&
                   (stopSentAsTheRunEnded || Find(posted, "analytics.appStop.v1") != std::string::npos);
        })) << Posted().substr(before);
        secondBeforeItsStop = Posted().substr(before);
        run->Quit();
    }
    const std::string second = Posted().substr(before);
    if (stopSentAsTheRunEnded)
        EXPECT_EQ(Find(secondBeforeItsStop, "analytics.appStop.v1"), std::string::npos) << "the first run's stop went out once, as it ended";
    else
        EXPECT_NE(Find(second, "analytics.appStop.v1"), std::string::npos) << "the first run's stop goes out in the next";
    EXPECT_EQ(Find(second, "analytics.appInstall.v1"), std::string::npos);
    EXPECT_EQ(Find(second, "analytics.appUpdate.v1"), std::string::npos);
    EXPECT_EQ(Find(second, "analytics.deviceInfo.v1"), std::string::npos);
    EXPECT_EQ(Find(second, "perf.startupTime.v1"), std::string::npos) << "once per run, and this run's manager is new";
}

// A first launch paused while its first configuration is still on the way: the resume carries
// the session's own id, and still the session's first run reports its start, the install and
// the device, once each and in that order, whether the configuration came during the pause or
// after the resume.
TEST_F(OnlineServices, APauseBeforeTheFirstConfigurationKeepsTheSessionsStartAndInstall)
{
    struct Case
    {
        const char* name;
        bool configurationDuringThePause;
    };
    const Case cases[] = {
        { "resumed before the configuration arrived", false },
        { "the configuration arrived during the pause", true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Fresh persistent data: nothing is installed yet.
        ScratchDataFolder data;
        ASSERT_FALSE(data.root.empty());
        const size_t before = Posted().size();
        {
            std::unique_ptr<ServicesRun> run = StartRun();
            run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
            // No frame has run since the session started, so its configuration is still coming.
            ASSERT_FALSE(GetConnectClient()->IsConfigurationApplied());
            const uint64_t session = GetConnectClient()->GetCommonHeader().sessionId;
            // A session that has lasted a while resumes as itself (one that lasted nothing
            // starts anew).
            FakeWallSeconds() += 1;
            run->Pause();
            if (c.configurationDuringThePause)
            {
                ASSERT_TRUE(run->FrameUntil([] { return GetConnectClient()->IsConfigurationApplied(); }));
            }
            run->Resume();
            ASSERT_EQ(GetConnectClient()->GetCommonHeader().sessionId, session) << "the same session goes on";
            ASSERT_TRUE(run->FrameUntil([&] { return Find(Posted().substr(before), "analytics.deviceInfo.v1") != std::string::npos; }))
                << Posted().substr(before);
            run->Quit();
        }
        const std::string posted = Posted().substr(before);
        const size_t start = Find(posted, "analytics.appStart.v1"), install = Find(posted, "analytics.appInstall.v1"),
                     device = Find(posted, "analytics.deviceInfo.v1");
        ASSERT_NE(start, std::string::npos) << posted;
        ASSERT_NE(install, std::string::npos) << posted;
        EXPECT_LT(start, install);
        EXPECT_LT(install, device);
        for (const char* type : { "analytics.appStart.v1", "analytics.appInstall.v1", "analytics.deviceInfo.v1" })
            EXPECT_EQ(Find(posted.substr(Find(posted, type) + 1), type), std::string::npos) << type << " once\n" << posted;
    }
}

// With ads enabled in an interactive run, the starting session asks the advertising-identifier
// holder; what the shell fills in goes out as a device-information record.
TEST_F(OnlineServices, TheAdvertisingIdentifierTheShellFillsInGoesOut)
{
    // The identifier's holder is made by the static initialise step, as at start-up.
    ExecuteStaticInitializers();
    const bool batchmode = IsBatchmode();
    SetBatchmode(false);
    SetAdsIdRequestPlatform(
        [](AdsIdRequest& request) {
            request.m_AdsId = "ads-7";
            request.m_TrackingEnabled = true;
            return true;
        },
        nullptr);
    {
        std::unique_ptr<ServicesRun> run = StartRun();
        GetOrvexAdsSettings()->m_Enabled = true;
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        EXPECT_TRUE(run->FrameUntil([&] { return Posted().find("\"adsid\":\"ads-7\"") != std::string::npos; })) << Posted();
        EXPECT_NE(Posted().find("\"adsid\":\"ads-7\",\"ads_tracking\":true"), std::string::npos) << Posted();
        run->Quit();
    }
    ASSERT_NE(nullptr, GetAdsIdRequest());
    EXPECT_EQ(0u, GetAdsIdRequest()->GetListenerCount());
    SetAdsIdRequestPlatform(nullptr, nullptr);
    SetBatchmode(batchmode);
}

// After the static cleanup there is no identifier holder: a client asked for the identifier and
// one destroyed then (taking itself off the listeners) find none and go on. In a child: the
// clean-up pass ends the process's engine state.
TEST(ConnectClientDeathTest, AClientAfterTheStaticCleanupFindsNoIdentifierHolder)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExecuteStaticInitializers();
            struct AskingClient : OrvexConnectClient
            {
                using OrvexConnectClient::RequestAdsId;
            };
            AskingClient* client = new AskingClient();
            ExecuteStaticCleanups();
            const bool none = GetAdsIdRequest() == nullptr;
            client->RequestAdsId();
            delete client;
            std::fprintf(stderr, "[no holder %d, client gone]", int(none));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[no holder 1, client gone\\]");
}

// A configuration answer that cannot be read leaves the one cached by the last good answer, so
// the next launch still starts from it.
TEST_F(OnlineServices, ADownloadedConfigurationThatCannotBeReadKeepsTheCachedOne)
{
    const std::string good = m_Config;
    struct Case
    {
        const char* name;
        std::string served;
    };
    const Case cases[] = {
        { "a truncated answer", "{\"connect\":{\"enabled\":" },
        { "nesting 1,000,000 deep", "{\"connect\":" + std::string(1000000, '[') + std::string(1000000, ']') + "}" },
        { "an answer, a NUL and garbage", good + std::string("\0garbage", 8) },
    };
    // The service's files lie in a folder of its own under the data folder.
    // The service's threads may still write and rename files beside the one looked for: a walk
    // that meets an entry going while the folder is read is made again.
    auto fileNamed = [this](const char* name) {
        namespace fs = std::filesystem;
        for (int walk = 0; walk < 10; ++walk)
        {
            std::error_code error;
            for (fs::recursive_directory_iterator it(m_Data.root, error), end; !error && it != end; it.increment(error))
            {
                std::error_code fileError;
                if (it->is_regular_file(fileError) && it->path().filename() == name)
                {
                    std::ifstream in(it->path(), std::ios::binary);
                    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
                }
            }
            if (!error)
                break;
        }
        return std::string();
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_Config = good;
        {
            std::unique_ptr<ServicesRun> run = StartRun();
            run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 0);
            ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning() && fileNamed("config") == good; }));
            run->Quit();
        }
        m_Config = c.served;
        {
            std::unique_ptr<ServicesRun> run = StartRun();
            run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 0);
            ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning() && fileNamed("config.download") == c.served; }));
            run->Quit();
        }
        EXPECT_EQ(good, fileNamed("config"));
    }
}

// Work a client queued for the main thread and never saw run belongs to that client: it does not
// apply a configuration to the next one.
TEST_F(OnlineServices, AClientsQueuedWorkDoesNotReachTheNextClient)
{
    {
        std::unique_ptr<ServicesRun> run = StartRun();
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning(); }));
        // A second read of the configuration queues its application on the main thread.
        GetConnectClient()->OnFileRead(core::string("config.download"), core::string(m_Config.c_str()), true);
        run->EndWithoutAnotherFrame();
    }
    // The next client, made before the main thread's queue runs again.
    OrvexConnectClient& next = *GetConnectClient();
    ASSERT_FALSE(next.IsConfigurationApplied());
    GetBackgroundWorker().RunMainThreadCallbacks();
    EXPECT_FALSE(next.IsConfigurationApplied()) << "the destroyed client's configuration reached the next client";
}

TEST_F(OnlineServices, TheAppRunningTimerWalksTheConfiguredIntervalsSkippingZeros)
{
    m_Config = "{\"connect\":{\"app_running_timeout_in_sec\":[30,0,45]}}";
    std::unique_ptr<ServicesRun> run = StartRun();
    run->LoadFirstScene("Assets/Scenes/Menu.orvex", 1);
    ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning() && GetConnectClient()->IsConfigurationApplied(); }));
    OrvexConnectClient& client = *GetConnectClient();
    EXPECT_TRUE(client.IsAppRunningTimerEnabled()) << "the analytics service turns it on";
    std::vector<uint32_t> intervals{ client.GetAppRunningInterval() };
    run->Frame();
    for (uint32_t step : { 30u, 45u })
    {
        FakeLaunchSeconds() += step;
        run->Frame();
        intervals.push_back(client.GetAppRunningInterval());
    }
    EXPECT_EQ(intervals, (std::vector<uint32_t>{ 30, 45, 45 }));
}

TEST_F(OnlineServices, WithTheServiceDownEventsWaitOnDiskForTheNextRun)
{
    const std::string down = "http://127.0.0.1:" + std::to_string(testing_http::ClosedPort()) + "/events";
    std::string archive;
    {
        std::unique_ptr<ServicesRun> run = StartRun(down);
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning(); }));
        archive = GetConnectClient()->GetServiceHandler()->GetArchiveFolder().c_str();
        run->Quit();
    }
    std::set<core::string> blocks;
    GetFolderContentsAtPath(core::string(archive.c_str()), blocks, kFolderNamingRelativeToBase, core::string(archive.c_str()));
    EXPECT_FALSE(blocks.empty()) << "the run's events are archived";
    EXPECT_TRUE(Posted().empty());
    {
        std::unique_ptr<ServicesRun> run = StartRun();
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        ASSERT_TRUE(run->FrameUntil([&] { return Find(Posted(), "analytics.appInstall.v1") != std::string::npos; }));
        run->Quit();
    }
    for (const HttpRequest& request : m_Server.Requests())
        EXPECT_EQ(request.head.find("Host: 127.0.0.1"), request.head.find("Host:")) << "every request stays on this machine";
}

// A script exception in a running session reaches the crash service on the fixture: its first
// occurrence at once, its repeats counted and sent by the quit's flush, each report carrying the
// session, the connect client's device and the graphics device the device-info event names.
TEST_F(OnlineServices, AnExceptionInASessionIsReportedAtOnceAndItsRepeatsAtTheQuit)
{
    m_Server.Handle("/crash/proj", [](const HttpRequest&) { return HttpResponse(); });
    const CrashReportServices saved = GetCrashReportServices();
    InstallConnectCrashReportServices();
    // This program holds no real player settings, so the project comes from the services' hook.
    CrashReportServices services = GetCrashReportServices();
    services.cloudProjectId = [] { return core::string("proj"); };
    SetCrashReportServices(services);
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const auto renderer = caps.rendererString;
    caps.rendererString = "Test GPU";
    CrashReportManager* crash = Produce<CrashReportManager>();
    SetGameManager(kCrashReportManagerSlot, crash);

    uint64_t session = 0;
    std::string device;
    {
        std::unique_ptr<ServicesRun> run = StartRun();
        CrashReportingSettings& settings = GetOrvexConnectSettings()->m_CrashReportingSettings;
        settings.m_Enabled = true;
        settings.m_EventUrl = m_Server.Url("/crash").c_str();
        run->LoadFirstScene("Assets/Scenes/Lobby.orvex", 2);
        ASSERT_TRUE(run->FrameUntil([&] { return run->IsRunning(); }));
        ASSERT_NE(crash->GetReporter(), nullptr) << "the session's start makes the reporter";
        {
            LogCapture quiet;
            for (int i = 0; i < 3; ++i)
                LogMessage("NullReferenceException: Object reference not set", 0, "", 0, kLogModeException | kLogModeNoStackTrace, 0, 0, nullptr);
            LogMessage("Not an exception", 0, "", 0, kLogModeError | kLogModeNoStackTrace, 0, 0, nullptr);
        }
        ASSERT_TRUE(run->FrameUntil([&] { return Requests("/crash/proj") == 1; }));
        session = GetConnectClient()->GetCommonHeader().sessionId;
        device = GetConnectClient()->GetCommonHeader().deviceId.c_str();
        EXPECT_EQ(GetCrashReportContext().deviceIdentifier, device.empty() ? "unknown" : device);
        run->Quit();
        ASSERT_TRUE(run->FrameUntil([&] { return Requests("/crash/proj") == 2; }));
    }
    std::vector<rapidjson::Document> reports;
    for (const HttpRequest& request : m_Server.Requests())
    {
        if (request.path != "/crash/proj")
            continue;
        EXPECT_EQ(request.method, "POST");
        EXPECT_EQ(request.Header("Content-Type"), "application/json");
        reports.emplace_back();
        reports.back().Parse(request.body.c_str(), request.body.size());
        ASSERT_TRUE(reports.back().IsObject()) << request.body;
    }
    ASSERT_EQ(reports.size(), 2u);
    EXPECT_NE(session, 0u);
    EXPECT_FALSE(device.empty());
    for (size_t i = 0; i < reports.size(); ++i)
    {
        SCOPED_TRACE(i);
        const rapidjson::Document& report = reports[i];
        EXPECT_STREQ(report["project_id"].GetString(), "proj");
        EXPECT_EQ(report["deviceid"].GetString(), device);
        EXPECT_EQ(report["sessionid"].GetUint64(), session);
        EXPECT_STREQ(report["message"].GetString(), "NullReferenceException: Object reference not set");
        EXPECT_STREQ(report["gfx"].GetString(), "Test GPU");
        EXPECT_EQ(report["counter"].GetUint(), i == 0 ? 1u : 2u);
    }

    SetGameManager(kCrashReportManagerSlot, nullptr);
    Object::DestroyAndFree(crash);
    caps.rendererString = renderer;
    SetCrashReportServices(saved);
}

TEST(UserCustomEvent, KeepsTheFirstValueOfAKeyAndWritesParametersInTheOrderAdded)
{
    Analytics::UserCustomEvent event(core::string("orvex.sceneLoad"));
    EXPECT_TRUE(event.AddString("level_name", "Lobby"));
    EXPECT_TRUE(event.AddInt("level_num", -2));
    EXPECT_FALSE(event.AddInt("level_num", 7));
    EXPECT_TRUE(event.AddUint("a_total", 4000000000u));
    EXPECT_EQ(event.GetParameterCount(), 3u);
    EXPECT_EQ(event.GetTotalSize(), (10u + 5u) + (9u + 4u) + (7u + 4u));
    event.SetTimeStamp(5);
    core::string text;
    SerializeEvent(event, text, 1, "analytics");
    EXPECT_STREQ(text.c_str(), "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":5,\"name\":\"orvex.sceneLoad\","
                               "\"custom_params\":{\"level_name\":\"Lobby\",\"level_num\":-2,\"a_total\":4000000000}}}");

    Analytics::UserCustomEvent bare(core::string("plain"));
    bare.SetTimeStamp(5);
    SerializeEvent(bare, text, 1, "analytics");
    EXPECT_STREQ(text.c_str(), "{\"type\":\"analytics.custom.v1\",\"msg\":{\"ts\":5,\"name\":\"plain\"}}");
}

TEST(ServiceSections, AnalyticsAndPerformanceSectionsKeepWhatTheyDoNotName)
{
    struct Case
    {
        const char* text;
        bool analyticsEnabled;
        int32_t maxItems;
        bool performanceEnabled;
    };
    const Case cases[] = {
        { "{}", true, 10, true },
        { "{\"analytics\":{\"enabled\":false,\"events\":{\"custom_event\":{\"max_num_of_items\":3}}}}", false, 3, true },
        { "{\"performance\":{\"enabled\":false}}", true, 10, false },
        { "{\"performance\":true,\"analytics\":[1]}", true, 10, true },
        { "{\"performance\":{}}", true, 10, true },
    };
    for (const Case& c : cases)
    {
        ConfigHandlerRegistry* registry = new ConfigHandlerRegistry();
        Analytics::AnalyticsConfig analytics;
        std::atomic<bool> performance{ true };
        registry->Register("analytics", &Analytics::ReadAnalyticsConfig, &analytics);
        registry->Register("performance", &Analytics::ReadPerformanceConfig, &performance);
        registry->Dispatch(core::string(c.text));
        SCOPED_TRACE(c.text);
        EXPECT_EQ(analytics.enabled, c.analyticsEnabled);
        EXPECT_EQ(analytics.customEvent.maxNumOfItems, c.maxItems);
        EXPECT_EQ(analytics.customEvent.maxNameSize, 100);
        EXPECT_EQ(performance.load(), c.performanceEnabled);
        registry->Release();
    }
}

// The graphics milestone is the player's graphics start-up, not the engine's own graphics set-up
// that runs inside it.
TEST(PerformanceReporting, TheGraphicsMilestoneIsTakenWhenThePlayersGraphicsHaveStarted)
{
    // What other units hang on the two graphics lists stays out of this test.
    const testsupport::SavedCallbackList engine(GetGlobalCallbacks().didInitializeEngineGraphics), player(GetGlobalCallbacks().didInitializePlayerGraphics);
    PerformanceReportingManager* manager = Produce<PerformanceReportingManager>();
    // The launch clock reads 0 at its first reading, which a test run alone may leave to the
    // milestone: a mark that no reading can give shows whether the milestone was taken.
    manager->m_GfxDoneTime = -1.0;
    const double before = GetElapsedSecondsSinceLaunch();
    GetGlobalCallbacks().didInitializeEngineGraphics.Invoke();
    EXPECT_EQ(manager->m_GfxDoneTime, -1.0) << "the engine's graphics alone are not the milestone";
    GetGlobalCallbacks().didInitializePlayerGraphics.Invoke();
    EXPECT_GE(manager->m_GfxDoneTime, before);
    Object::DestroyAndFree(manager);
}

TEST(PerformanceReporting, ReportsOnlyWhileASettingIsOnAndTheConfigurationAllowsIt)
{
    DestroyConnectClient();
    OrvexConnectSettings* settings = Produce<OrvexConnectSettings>();
    SetGameManager(kConnectSettingsSlot, settings);
    PerformanceReportingManager* manager = Produce<PerformanceReportingManager>();
    OrvexConnectClient& client = *GetConnectClient();
    ConfigHandlerRegistry& registry = *client.GetConfigHandlerRegistry();
    const core::string key("performance");

    manager->OnSessionStateChanged(1);
    EXPECT_FALSE(manager->IsStarted()) << "analytics and performance reporting are both off";
    settings->m_PerformanceReportingSettings.m_Enabled = true;
    manager->OnSessionStateChanged(1);
    ASSERT_TRUE(manager->IsStarted());
    EXPECT_EQ(registry.HandlerCount(key), 1);

    const size_t before = client.GetPendingEventCount();
    registry.Dispatch(core::string("{\"performance\":{\"enabled\":false}}"));
    manager->OnSceneLoadTimes(2, 1.0, 1.0, 1.0, 3.0, core::string("Lobby"));
    manager->SendStartupEvent();
    EXPECT_EQ(client.GetPendingEventCount(), before) << "switched off remotely";
    registry.Dispatch(core::string("{\"performance\":{\"enabled\":true}}"));
    manager->OnSceneLoadTimes(-1, 1.0, 1.0, 1.0, 3.0, core::string("Unlisted"));
    EXPECT_EQ(client.GetPendingEventCount(), before) << "a scene without a build index";
    manager->OnSceneLoadTimes(2, 1.0, 1.0, 1.0, 3.0, core::string("Lobby"));
    manager->SendStartupEvent();
    manager->SendStartupEvent();
    manager->OnSceneLoadTimes(3, 1.0, 1.0, 1.0, 3.0, core::string("Table"));
    EXPECT_EQ(client.GetPendingEventCount(), before + 3) << "two scene events and one start-up event";

    manager->OnSessionStateChanged(0);
    EXPECT_FALSE(manager->IsStarted());
    EXPECT_EQ(registry.HandlerCount(key), 0);
    Object::DestroyAndFree(manager);
    SetGameManager(kConnectSettingsSlot, nullptr);
    Object::DestroyAndFree(settings);
    DestroyConnectClient();
}
