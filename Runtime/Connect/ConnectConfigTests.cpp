// The connect client's lasting data: the "connect" section's reading rules, the section
// registry's order and limits, persistent values through the preference, the cloud user id,
// and the ads manager's empty settings data.
#include "Runtime/Connect/ConnectConfig.h"

#include "Platform/Foundation/UserDefaults.h"
#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Connect/OrvexAdsManager.h"
#include "Runtime/Connect/OrvexConnectSettings.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlatformLayer/iOS/PlayerPrefsStore.h"
#include "Runtime/Serialize/JsonReadTransfer.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterAdsManagerClass);

using namespace OrvexEngine::Connect;

namespace connectconfigtest
{
std::vector<int32_t> Values(const dynamic_array<int32_t>& list) { return std::vector<int32_t>(list.begin(), list.end()); }

// (The connect settings class is registered by the settings tests of this program.)

// The player preferences in a scratch folder for the test's length.
class ConnectStoredValues : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/orvex-connect-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        foundation::UserDefaults::Standard().SetFolder(m_Folder);
    }
    void TearDown() override
    {
        foundation::UserDefaults::Standard().SetFolder(m_Folder + "/unused");
        DeletePathRecursive(core::string(m_Folder.c_str()));
    }
    std::string m_Folder;
};

struct Call
{
    std::string key;
    int handler;
};
std::vector<Call> s_Calls;
void First(void* data, const core::string& key, JsonReadTransfer&) { s_Calls.push_back(Call{ key.c_str(), data != nullptr ? *static_cast<int*>(data) : 0 }); }
void Second(void* data, const core::string& key, JsonReadTransfer&) { s_Calls.push_back(Call{ key.c_str(), 100 + *static_cast<int*>(data) }); }
} // namespace connectconfigtest

using namespace connectconfigtest;

TEST(ConnectConfig, TheConnectSectionFollowsItsReadingRules)
{
    std::vector<int32_t> twentyFive;
    std::string longList;
    for (int i = 1; i <= 25; ++i)
    {
        twentyFive.push_back(i);
        longList += (i > 1 ? "," : "") + std::to_string(i);
    }
    const std::vector<int32_t> defaultRunning = { 60, 120, 120, 300, 600, 900 }, defaultRetry = { 1, 2, 30, 60, 120, 300 };
    struct Case
    {
        std::string json;
        std::function<void(const ConnectConfig&)> check;
    };
    const Case cases[] = {
        { R"({"connect":{"enabled":false}})",
          [&](const ConnectConfig& c) {
              EXPECT_FALSE(c.enabled);
              EXPECT_EQ(Values(c.appRunningTimeoutInSec), defaultRunning);
              EXPECT_EQ(c.protocolVersion, -1);
              EXPECT_STREQ(c.eventsEndPoint.c_str(), kDefaultEventsEndPoint);
              EXPECT_EQ(c.session.grouping.maxNumInQueue, 300);
          } },
        { R"({"connect":{"app_running_timeout_in_sec":[0,0]}})", [&](const ConnectConfig& c) { EXPECT_EQ(Values(c.appRunningTimeoutInSec), defaultRunning); } },
        { R"({"connect":{"app_running_timeout_in_sec":[]}})", [&](const ConnectConfig& c) { EXPECT_EQ(Values(c.appRunningTimeoutInSec), defaultRunning); } },
        { R"({"connect":{"app_running_timeout_in_sec":[30,0,45]}})", [](const ConnectConfig& c) { EXPECT_EQ(Values(c.appRunningTimeoutInSec), (std::vector<int32_t>{ 30, 45 })); } },
        { R"({"connect":{"app_running_timeout_in_sec":[)" + longList + "]}}",
          [&](const ConnectConfig& c) { EXPECT_EQ(Values(c.appRunningTimeoutInSec), std::vector<int32_t>(twentyFive.begin(), twentyFive.begin() + 20)); } },
        { R"({"connect":{"session":{"grouping":{"max_num_in_group":5}}}})",
          [&](const ConnectConfig& c) {
              EXPECT_EQ(c.session.grouping.maxNumInGroup, 5);
              EXPECT_EQ(c.session.grouping.maxNumInQueue, 300);
              EXPECT_EQ(c.session.grouping.archivedSessionExpiryInSec, 2592000);
              EXPECT_EQ(c.session.grouping.maxContinuousRequestTimeoutInSec, 60);
              EXPECT_EQ(Values(c.session.dispatchRetryInSec), defaultRetry);
              EXPECT_TRUE(c.enabled);
          } },
        { R"({"connect":{"session":{"resume_timeout_in_sec":0,"dispatch_retry_in_sec":[0,5]}}})",
          [](const ConnectConfig& c) {
              EXPECT_EQ(c.session.resumeTimeoutInSec, 1800);
              EXPECT_EQ(Values(c.session.dispatchRetryInSec), std::vector<int32_t>{ 5 });
          } },
        { R"({"connect":{"session":{"resume_timeout_in_sec":900},"protocol_version":2,"events_end_point":"https://127.0.0.1:9/e"}})",
          [](const ConnectConfig& c) {
              EXPECT_EQ(c.session.resumeTimeoutInSec, 900);
              EXPECT_EQ(c.protocolVersion, 2);
              EXPECT_STREQ(c.eventsEndPoint.c_str(), "https://127.0.0.1:9/e");
          } },
        // The configuration endpoint is never read; a section that is not an object changes nothing.
        { R"({"connect":{"config_end_point":"https://elsewhere","configEndPoint":"x"}})", [](const ConnectConfig& c) { EXPECT_STREQ(c.configEndPoint.c_str(), kDefaultConfigEndPoint); } },
        { R"({"connect":[1,2]})", [](const ConnectConfig& c) { EXPECT_TRUE(c.enabled); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.json);
        ConnectConfig config;
        ConfigHandlerRegistry* registry = new ConfigHandlerRegistry();
        bool registered = false;
        RegisterConnectConfig(*registry, config, registered);
        RegisterConnectConfig(*registry, config, registered); // once only
        EXPECT_EQ(registry->HandlerCount(core::string("connect")), 1);
        EXPECT_TRUE(registry->Dispatch(core::string(c.json.c_str())));
        c.check(config);
        UnregisterConnectConfig(*registry, config, registered);
        EXPECT_EQ(registry->HandlerCount(core::string("connect")), 0);
        registry->Release();
    }
}

TEST(ConnectConfig, TheRegistryCallsKeysInByteOrderAndHandlersInRegistrationOrder)
{
    ConfigHandlerRegistry* registry = new ConfigHandlerRegistry();
    int one = 1, two = 2, three = 3;
    registry->Register(core::string("prefs"), &First, &one);
    registry->Register(core::string("connect"), &Second, &two);
    registry->Register(core::string("analytics"), &First, &three);
    registry->Register(core::string("connect"), &First, &one);
    registry->Register(core::string("missing"), &First, &one);

    s_Calls.clear();
    EXPECT_TRUE(registry->Dispatch(core::string(R"({"prefs":{},"connect":{},"analytics":1,"other":{}})")));
    ASSERT_EQ(s_Calls.size(), 4u);
    const std::pair<const char*, int> expected[] = { { "analytics", 3 }, { "connect", 102 }, { "connect", 1 }, { "prefs", 1 } };
    for (size_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(s_Calls[i].key, expected[i].first) << i;
        EXPECT_EQ(s_Calls[i].handler, expected[i].second) << i;
    }

    // Bad text reaches nobody; unregistering removes only the first matching entry.
    s_Calls.clear();
    EXPECT_FALSE(registry->Dispatch(core::string("{\"connect\":")));
    EXPECT_TRUE(s_Calls.empty());
    registry->Register(core::string("connect"), &Second, &two);
    registry->Unregister(core::string("connect"), &Second, &two);
    registry->Dispatch(core::string(R"({"connect":{}})"));
    ASSERT_EQ(s_Calls.size(), 2u);
    EXPECT_EQ(s_Calls[0].handler, 1);
    EXPECT_EQ(s_Calls[1].handler, 102);

    registry->Retain();
    EXPECT_EQ(registry->GetRefCount(), 2);
    registry->Release();
    registry->Release();
}

TEST(ConnectConfig, AKeyHoldsAtMostSixtyFourHandlers)
{
    ConfigHandlerRegistry* registry = new ConfigHandlerRegistry();
    int data = 0;
    for (int i = 0; i < ConfigHandlerRegistry::kMaxCallback; ++i)
        ASSERT_TRUE(registry->Register(core::string("connect"), &First, &data));
    LogCapture log;
    EXPECT_FALSE(registry->Register(core::string("connect"), &First, &data));
    EXPECT_TRUE(log.Contains("Callback registration failed. Increase kMaxCallback."));
    EXPECT_EQ(registry->HandlerCount(core::string("connect")), ConfigHandlerRegistry::kMaxCallback);
    registry->Release();
}

TEST_F(ConnectStoredValues, PersistentValuesRoundTripThroughThePreference)
{
    PersistentValues written;
    written.configEtag = "\"etag-1\"";
    written.engineVersion = "5.6.6f2";
    written.appVersion = "1.2";
    written.appInfoHash = 0xDEADBEEFu;
    written.appInstalled = true;
    written.customEventTime = 1700000000123ull;
    written.customEventCount = 42;
    ASSERT_TRUE(SavePersistentValues(written, nullptr));

    PersistentValues read;
    ASSERT_TRUE(LoadPersistentValues(read, nullptr));
    EXPECT_STREQ(read.configEtag.c_str(), "\"etag-1\"");
    EXPECT_STREQ(read.engineVersion.c_str(), "5.6.6f2");
    EXPECT_STREQ(read.appVersion.c_str(), "1.2");
    EXPECT_EQ(read.appInfoHash, 0xDEADBEEFu);
    EXPECT_TRUE(read.appInstalled);
    EXPECT_EQ(read.customEventTime, 1700000000123ull);
    EXPECT_EQ(read.customEventCount, 42u);

    // A reset keeps the versions; text missing a member keeps it; bad text changes nothing.
    read.Reset();
    EXPECT_TRUE(read.configEtag.empty());
    EXPECT_FALSE(read.appInstalled);
    EXPECT_EQ(read.customEventCount, 0u);
    EXPECT_STREQ(read.appVersion.c_str(), "1.2");
    PlayerPrefsStore::SetString(core::string("orvex.analytics_values"), core::string(R"({"app_installed":true})"));
    BasePersistentValues partial;
    partial.appVersion = "kept";
    ASSERT_TRUE(LoadPersistentValues(partial, nullptr));
    EXPECT_TRUE(partial.appInstalled);
    EXPECT_STREQ(partial.appVersion.c_str(), "kept");
    PlayerPrefsStore::SetString(core::string("orvex.analytics_values"), core::string("not json"));
    EXPECT_FALSE(LoadPersistentValues(partial, nullptr));
    EXPECT_STREQ(partial.appVersion.c_str(), "kept");
}

TEST_F(ConnectStoredValues, ACloudUserIdOfZerosIsReplacedByANewOneThatIsStoredAndCached)
{
    cloudservicestest::ScratchDataFolder data; // no older analytics store there
    EnsureObjectModel();
    OrvexConnectSettings* settings = static_cast<OrvexConnectSettings*>(Object::Produce(OrvexConnectSettings::GetTypeStatic()));
    PlayerPrefsStore::SetString(core::string("orvex.cloud_userid"), core::string("00000000000000000000000000000000"));
    const core::string id = GetCloudUserId(*settings);
    EXPECT_EQ(id.size(), 32u);
    EXPECT_FALSE(id == "00000000000000000000000000000000");
    EXPECT_TRUE(PlayerPrefsStore::GetString(core::string("orvex.cloud_userid"), core::string()) == id);
    // Cached from now on, whatever the preference says.
    PlayerPrefsStore::SetString(core::string("orvex.cloud_userid"), core::string("0123456789abcdef0123456789abcdef"));
    EXPECT_TRUE(GetCloudUserId(*settings) == id);
    Object::DestroyAndFree(settings);

    // A stored id other than zeros is the answer.
    OrvexConnectSettings* fresh = static_cast<OrvexConnectSettings*>(Object::Produce(OrvexConnectSettings::GetTypeStatic()));
    EXPECT_TRUE(GetCloudUserId(*fresh) == "0123456789abcdef0123456789abcdef");
    Object::DestroyAndFree(fresh);
}

TEST(OrvexAdsManager, SettingsDataHoldingOnlyTheBaseReadsWithoutError)
{
    EnsureObjectModel();
    OrvexAdsManager* manager = static_cast<OrvexAdsManager*>(Object::Produce(OrvexAdsManager::GetTypeStatic()));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(manager->GetRuntimeType()->persistentTypeID, OrvexAdsManager::kClassID);
    TypeTree tree;
    tree.SetNodeString(tree.NodeAt(0).m_TypeStrOffset, "OrvexAdsManager");
    tree.SetNodeString(tree.NodeAt(0).m_NameStrOffset, "Base");
    dynamic_array<uint8_t> data(kMemTempAlloc);
    LogCapture log;
    SafeReadWithTree(*manager, tree, data);
    EXPECT_TRUE(log.Entries().empty());
    Object::DestroyAndFree(manager);
}
