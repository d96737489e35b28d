// The player session on a fake clock: ids kept across a pause and a restart, a new session
// after thirty minutes away or without stored foreground time, events ignored before a start,
// the scene loads that start a session, and the session id's generator.
#include "Runtime/Connect/OrvexConnectService.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Connect/Testing/ConnectTestSupport.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Mono/ScriptingManager.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"
#include "Runtime/Serialize/AwakeFromLoadQueue.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

using namespace cloudservicestest;

namespace orvexconnectservicetest
{
typedef std::tuple<int32_t, uint64_t, uint64_t> Announcement;
std::vector<Announcement> s_Announced;
void Record(int32_t state, uint64_t id, uint64_t elapsed)
{
    s_Announced.emplace_back(state, id, elapsed);
}

class PlayerSession : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvex-session-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        foundation::UserDefaults::Standard().SetFolder(m_Folder);
        s_Announced.clear();
        GetGlobalCallbacks().sessionStateChanged.Register(&Record);
    }
    void TearDown() override
    {
        GetGlobalCallbacks().sessionStateChanged.Unregister(&Record);
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/unused");
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    void Advance(uint64_t seconds) { FakeWallSeconds() += seconds; }

    std::string m_Folder;
    FakeCloudClock m_Clock{ 1700000000 };
    connecttest::ProcessSessionServiceSilenced m_ProcessService;
};
} // namespace orvexconnectservicetest

using namespace orvexconnectservicetest;

TEST_F(PlayerSession, APauseAndAResumeTenMinutesLaterKeepTheSession)
{
    OrvexConnectService service;
    GetGlobalCallbacks().pauseStateChanged.Invoke(true); // before any start: ignored
    EXPECT_TRUE(s_Announced.empty());
    service.SetSessionState(OrvexConnectService::kSessionStarted);
    const uint64_t id = service.GetSessionId();
    EXPECT_NE(id, 0u);
    EXPECT_LT(id, uint64_t(1) << 63);
    Advance(5);
    EXPECT_EQ(service.CurrentElapsed(), 5000u);
    GetGlobalCallbacks().pauseStateChanged.Invoke(true);
    GetGlobalCallbacks().pauseStateChanged.Invoke(true); // a second pause changes nothing
    Advance(600);
    GetGlobalCallbacks().pauseStateChanged.Invoke(false);
    const std::vector<Announcement> expected = { { 1, id, 0 }, { 2, id, 5000 }, { 3, id, 5000 } };
    EXPECT_EQ(s_Announced, expected);
}

TEST_F(PlayerSession, ThirtyMinutesAwayOrNoStoredTimeBeginANewSession)
{
    struct Case
    {
        uint64_t away; // seconds between the pause (or quit) and the next resume (or start)
        bool restart;  // quit and start a new service instead of resuming
        bool kept;
    };
    // The clock has whole seconds here: 1800 s is exactly thirty minutes and keeps the session.
    const Case cases[] = { { 1800, false, true }, { 1801, false, false }, { 120, true, true }, { 1801, true, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.away << (c.restart ? " restart" : " resume"));
        uint64_t id = 0;
        {
            OrvexConnectService service;
            service.SetSessionState(OrvexConnectService::kSessionStarted);
            Advance(3);
            id = service.GetSessionId();
            service.SetSessionState(c.restart ? OrvexConnectService::kSessionStopped : OrvexConnectService::kSessionPaused);
            Advance(c.away);
            if (!c.restart)
            {
                service.SetSessionState(OrvexConnectService::kSessionResumed);
                EXPECT_EQ(service.GetSessionId() == id, c.kept);
                EXPECT_EQ(service.GetElapsed(), c.kept ? 3000u : 0u);
                service.SetSessionState(OrvexConnectService::kSessionStopped);
                continue;
            }
        }
        OrvexConnectService next;
        next.SetSessionState(OrvexConnectService::kSessionStarted);
        EXPECT_EQ(next.GetSessionId() == id, c.kept);
        EXPECT_EQ(next.GetElapsed(), c.kept ? 3000u : 0u);
        next.SetSessionState(OrvexConnectService::kSessionStopped);
        Advance(7200);
    }
    // Killed before any pause: the stored foreground time is 0 and the next start begins anew.
    uint64_t killed = 0;
    {
        OrvexConnectService service;
        service.SetSessionState(OrvexConnectService::kSessionStarted);
        killed = service.GetSessionId();
        service.UnregisterCallbacks();
    }
    OrvexConnectService after;
    after.SetSessionState(OrvexConnectService::kSessionStarted);
    EXPECT_NE(after.GetSessionId(), killed);
}

// Stored values are read as whole decimal numbers: a value with anything else in it, a sign, a
// space or more than 64 bits reads as 0, and a start over it begins a new session.
TEST_F(PlayerSession, AStartKeepsTheStoredSessionOnlyWhenEachValueIsAWholeDecimalNumber)
{
    const std::string now = std::to_string(FakeWallSeconds() * 1000 - 60000); // a minute ago
    struct Case
    {
        const char* id;
        const char* elapsed;
        std::string background;
        bool kept;
    };
    const Case cases[] = {
        { "12345", "3000", now, true },
        { "12x", "3000", now, false },
        { "-5", "3000", now, false },
        { " 12", "3000", now, false },
        { "+12", "3000", now, false },
        { "18446744073709551616", "3000", now, false }, // one past 64 bits
        { "", "3000", now, false },
        { "12345", "3000x", now, false },
        { "12345", "3000", now + "x", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << '"' << c.id << "\" \"" << c.elapsed << "\" \"" << c.background << '"');
        PlayerPrefsStore::SetString(core::string("orvex.player_sessionid"), core::string(c.id));
        PlayerPrefsStore::SetString(core::string("orvex.player_session_elapsed_time"), core::string(c.elapsed));
        PlayerPrefsStore::SetString(core::string("orvex.player_session_background_time"), core::string(c.background.c_str()));
        OrvexConnectService service;
        service.SetSessionState(OrvexConnectService::kSessionStarted);
        EXPECT_EQ(service.GetElapsed(), c.kept ? 3000u : 0u);
        if (c.kept)
            EXPECT_EQ(service.GetSessionId(), 12345u);
        else
            EXPECT_NE(service.GetSessionId(), 12345u);
        service.UnregisterCallbacks();
    }
}

TEST_F(PlayerSession, OnlyThePlayersStartUpLoadsStartASessionAndQuittingStopsIt)
{
    OrvexConnectService service;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    for (int32_t mode : { 0, 1, 3 })
        GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(1, queue, mode);
    EXPECT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStopped);
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(1, queue, 2);
    EXPECT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStarted);
    GetGlobalCallbacks().willQuit.Invoke();
    EXPECT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStopped);
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(1, queue, 4);
    EXPECT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStarted);
    GetGlobalCallbacks().spareHook34.Invoke();
    EXPECT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStopped);
}

TEST_F(PlayerSession, RestartingTheScriptDomainKeepsTheSessionRunning)
{
    scripthosttest::ScriptHostScope host;
    OrvexConnectService service;
    AwakeFromLoadQueue queue(kMemTempAlloc);
    GetGlobalCallbacks().beforeLoadedObjectsAwake.Invoke(1, queue, 2);
    ASSERT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStarted);
    StopScriptRuntime();
    ASSERT_TRUE(StartScriptRuntime("Managed", "Managed", 0, nullptr));
    EXPECT_EQ(service.GetSessionState(), OrvexConnectService::kSessionStarted);
}

TEST(PlayerSessionId, TheGeneratorKeepsTheTopBitClearAndRepeatsItsDrawInTheLowWord)
{
    struct Case
    {
        uint32_t seed;
        uint64_t id;
    };
    const Case cases[] = { { 0, 8163553974743123222ull }, { 12345, 2975504878950620652ull }, { 0xFFFFFFFFu, 474470637936945288ull } };
    for (const Case& c : cases)
    {
        const uint64_t id = OrvexConnectService::MakeSessionId(c.seed);
        EXPECT_EQ(id, c.id);
        EXPECT_EQ(id >> 32, (id & 0xFFFFFFFFu) & 0x7FFFFFFFu);
    }
}

// The platform's save/restore hook, registered by the session service, keeps the four session
// values of the process: a restore reads them from the preferences (empty and 0 when absent), a
// save writes back what is not empty or 0. Without a service the hook is not run.
TEST_F(PlayerSession, TheSaveRestoreHookKeepsTheFourSessionValuesThroughThePreferences)
{
    SessionValueCache& cache = GetSessionValueCache();
    const SessionValueCache saved = cache;
    PlayerPrefsStore::SetString(core::string("orvex.cloud_userid"), core::string("user-7"));
    PlayerPrefsStore::SetString(core::string("orvex.player_sessionid"), core::string("42"));
    PlayerPrefsStore::SetString(core::string("orvex.player_session_elapsed_time"), core::string("9000"));
    {
        OrvexConnectService service;
        PlayerPrefsStore::RunSaveRestoreHooks(0);
        EXPECT_EQ(std::string(cache.cloudUserId.c_str()), "user-7");
        EXPECT_EQ(cache.sessionId, 42u);
        EXPECT_EQ(cache.elapsed, 9000u);
        EXPECT_EQ(cache.backgroundTime, 0u) << "absent: 0";

        // A store emptied since: the save writes back what is not empty or 0.
        std::filesystem::create_directories(m_Folder + "/second");
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/second");
        PlayerPrefsStore::RunSaveRestoreHooks(PlayerPrefsStore::kSaveRestoreSave);
        EXPECT_EQ(std::string(PlayerPrefsStore::GetString(core::string("orvex.cloud_userid"), core::string()).c_str()), "user-7");
        EXPECT_EQ(std::string(PlayerPrefsStore::GetString(core::string("orvex.player_sessionid"), core::string()).c_str()), "42");
        EXPECT_EQ(std::string(PlayerPrefsStore::GetString(core::string("orvex.player_session_elapsed_time"), core::string()).c_str()), "9000");
        EXPECT_FALSE(PlayerPrefsStore::HasKey(core::string("orvex.player_session_background_time")));
    }
    cache.sessionId = 5;
    PlayerPrefsStore::RunSaveRestoreHooks(0);
    EXPECT_EQ(cache.sessionId, 5u) << "the service's end took its hook away";
    cache = saved;
}
