/*
 * Checks who hears an answer, who does not, when a result expires and how long the holders live.
 * The fill function and clock are process-wide, so a test that installs its own puts the defaults
 * back at its end. Some tests work on the process-wide holder after running the static
 * initialisers, others on a local one whose lifetime they control.
 */
#include "Runtime/Serialize/ConnectRequestHolders.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Testing/LabelWatch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace
{
// Flattens each answer into one string of identifier, flag and error text, so that one vector
// comparison checks content and number of calls together. Identifier id-2 with tracking on and no
// error gives "id-2|on|".
struct RecordingListener : IAdsIdListener
{
    std::vector<std::string> results;
    void OnAdsIdResult(const core::string& adsId, bool tracking, const core::string& error) override
    {
        results.push_back(std::string(adsId.c_str()) + (tracking ? "|on|" : "|off|") + error.c_str());
    }
};

// The fill function is a plain function pointer and carries no state, so its answer is passed
// through these two variables.
const char* s_Identifier = "";
bool s_Tracking = false;
// Does not set m_HasResult, so every request made with it fills again instead of reusing the
// previous answer.
bool FillFromTest(AdsIdRequest& request)
{
    request.m_AdsId = s_Identifier;
    request.m_TrackingEnabled = s_Tracking;
    return true;
}

TEST(ConnectRequestHolders, EachRequestNotifiesOnlyItsOwnListener)
{
    SetAdsIdRequestPlatform(&FillFromTest, nullptr);
    struct Case
    {
        const char* identifier;
        bool tracking;
        const char* expected;
    };
    // The rows differ in identifier and flag, so an answer carried over from the first round would
    // fail the second comparison.
    const Case cases[] = {
        { "6D92078A-8246-4BA4-AE5B-76104861E7DC", true, "6D92078A-8246-4BA4-AE5B-76104861E7DC|on|" },
        { "", false, "|off|" },
    };
    ExecuteStaticInitializers();
    // Stops the test here if there is no holder, before the reference below is formed from the
    // pointer.
    ASSERT_NE(nullptr, GetAdsIdRequest());
    AdsIdRequest& request = *GetAdsIdRequest();
    RecordingListener first;
    RecordingListener second;
    RecordingListener* listeners[2] = { &first, &second };
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(cases[i].expected);
        s_Identifier = cases[i].identifier;
        s_Tracking = cases[i].tracking;
        EXPECT_TRUE(request.RequestAdsId(listeners[i]));
        EXPECT_EQ(0u, request.GetListenerCount()) << "notified listeners leave the list";
    }
    // Comparing with a one-element vector also proves that each listener was called exactly once,
    // the first one not again in the second round.
    EXPECT_EQ(std::vector<std::string>{ cases[0].expected }, first.results);
    EXPECT_EQ(std::vector<std::string>{ cases[1].expected }, second.results);
    SetAdsIdRequestPlatform(nullptr, nullptr);
}

// A fill that is not ready leaves its listener queued; one that goes away is taken out, so the
// next answer reaches only those still there.
TEST(ConnectRequestHolders, AListenerThatGoesAwayHearsNoLaterAnswer)
{
    // A lambda without captures converts to the plain function pointer. It answers not ready, so
    // the requests below only queue their listeners.
    SetAdsIdRequestPlatform([](AdsIdRequest&) { return false; }, nullptr);
    ExecuteStaticInitializers();
    ASSERT_NE(nullptr, GetAdsIdRequest());
    AdsIdRequest& request = *GetAdsIdRequest();
    RecordingListener gone;
    RecordingListener staying;
    request.RequestAdsId(&gone);
    request.RequestAdsId(&staying);
    EXPECT_EQ(2u, request.GetListenerCount());
    request.RemoveListener(&gone);
    EXPECT_EQ(1u, request.GetListenerCount());
    s_Identifier = "id-2";
    s_Tracking = true;
    // From here the fill is ready, so the request for the last listener also answers the one still
    // queued from before.
    SetAdsIdRequestPlatform(&FillFromTest, nullptr);
    RecordingListener last;
    request.RequestAdsId(&last);
    EXPECT_TRUE(gone.results.empty());
    EXPECT_EQ(std::vector<std::string>{ "id-2|on|" }, staying.results);
    EXPECT_EQ(std::vector<std::string>{ "id-2|on|" }, last.results);
    EXPECT_EQ(0u, request.GetListenerCount());
    SetAdsIdRequestPlatform(nullptr, nullptr);
}

// A holder that goes away with listeners still queued calls none of them and gives back every
// node it held under Default.
TEST(ConnectRequestHolders, AHolderThatGoesAwayFreesItsQueuedListenersUnheard)
{
    SetAdsIdRequestPlatform([](AdsIdRequest&) { return false; }, nullptr);
    RecordingListener waiting[2];
    // Declared outside the inner scope because the blocks are looked up again after the holder is
    // gone.
    std::map<const void*, size_t> nodes;
    testsupport::LabelWatch watch(kMemDefault);
    {
        // A local holder, so that the end of the scope runs its destructor while both listeners
        // are still queued.
        AdsIdRequest request;
        // Taken after the holder is built, so that anything its constructor allocated is not
        // counted as a node.
        const std::map<const void*, size_t> before = watch.Live();
        for (RecordingListener& listener : waiting)
            request.RequestAdsId(&listener);
        ASSERT_EQ(2u, request.GetListenerCount());
        // The node type is private, so its blocks are recognised as new ones of its size: three
        // pointers, for the two links and the listener.
        for (const auto& [block, size] : watch.Live())
            if (before.count(block) == 0 && size == 3 * sizeof(void*))
                nodes[block] = size;
        ASSERT_EQ(2u, nodes.size()) << "one node under Default for each waiting listener";
    }
    // The holder is destroyed by now, so a live size of zero at each address shows that its node
    // was given back.
    for (const auto& [block, size] : nodes)
        EXPECT_EQ(0u, watch.LiveSizeAt(block));
    for (const RecordingListener& listener : waiting)
        EXPECT_TRUE(listener.results.empty());
    SetAdsIdRequestPlatform(nullptr, nullptr);
}

double s_Now = 0.0;
double TestClock() { return s_Now; }

TEST(ConnectRequestHolders, AHeldResultExpiresAfterTwoMinutes)
{
    SetAdsIdRequestPlatform(nullptr, &TestClock);
    AdsIdRequest request;
    EXPECT_TRUE(request.NeedsRefresh()) << "no result yet";
    request.m_HasResult = true;
    request.m_ResultTime = 10.0f;
    s_Now = 130.0;
    EXPECT_FALSE(request.NeedsRefresh());
    s_Now = 130.5;
    EXPECT_TRUE(request.NeedsRefresh());
    EXPECT_FALSE(request.m_HasResult);
    SetAdsIdRequestPlatform(nullptr, nullptr);
}

TEST(ConnectRequestHolders, AppInfoStartsEmpty)
{
    ExecuteStaticInitializers();
    ASSERT_NE(nullptr, GetAppInfoCache());
    AppInfoCache& cache = *GetAppInfoCache();
    EXPECT_EQ(&cache, GetAppInfoCache());
    // The values are checked on a new cache, since the process-wide one may hold whatever earlier
    // code stored in it.
    AppInfoCache fresh;
    EXPECT_TRUE(fresh.m_BundleIdentifier.empty());
    EXPECT_TRUE(fresh.m_StoreName.empty());
    EXPECT_EQ(0, fresh.m_InstallMode);
    EXPECT_EQ(0, fresh.m_EnvironmentState);
}
// Only the static initialise and cleanup steps make and destroy the holders: after the cleanup
// the getters answer null and make nothing. In a child: the clean-up pass ends the process's
// engine state.
TEST(ConnectRequestHoldersDeathTest, TheStaticStepsAloneMakeAndDestroyTheHolders)
{
    // This style runs the test binary afresh for the child instead of continuing from a bare fork,
    // which matters once other threads exist.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child prints its three findings to stderr, where the pattern is matched, and leaves
    // through _Exit, so no static destructors run after the cleanup pass.
    EXPECT_EXIT(
        {
            ExecuteStaticInitializers();
            const bool made = GetAdsIdRequest() != nullptr && GetAppInfoCache() != nullptr;
            ExecuteStaticCleanups();
            const bool gone = GetAdsIdRequest() == nullptr && GetAppInfoCache() == nullptr;
            const bool stillGone = GetAdsIdRequest() == nullptr && GetAppInfoCache() == nullptr;
            std::fprintf(stderr, "[made %d gone %d still gone %d]", int(made), int(gone), int(stillGone));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[made 1 gone 1 still gone 1\\]");
}
} // namespace
