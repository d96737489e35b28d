// The application facts: install modes from written provisioning profiles, the store that
// goes with them, the version's fallback, and the mode texts.
#include "Runtime/Connect/AppInfoProvider.h"

#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/StaticInitialize.h"

#include <gtest/gtest.h>

#include <string>

namespace appinfoprovidertest
{
// Static storage lets the source functions read the folder without capturing it; each test that
// uses it sets it first.
std::string s_AppBundle;
// Read by the version source at the moment of the call, so a test can change the short version
// after the sources are built.
const char* s_AppShortVersion = "";

std::string Profile(const std::string& body)
{
    // Binary signature bytes around the property list, as a real profile has.
    return std::string("\x30\x82\x01\x02junk") + "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict>" + body + "</dict></plist>" + "\x00\x01tail";
}
} // namespace appinfoprovidertest

using namespace appinfoprovidertest;

TEST(AppInfoProvider, TheProvisioningProfileDecidesTheInstallModeAndTheStore)
{
    cloudservicestest::ScratchDataFolder data;
    s_AppBundle = data.root;
    // One listed device is enough to get past the device check, so in the cases that use it the
    // other keys decide the mode.
    const std::string devices = "<key>ProvisionedDevices</key><array><string>a1</string></array>";
    struct Case
    {
        const char* name;
        bool withProfile;
        std::string body;
        int32_t mode;
    };
    // The "all devices" case also lists a device, which pins the order of the checks: enterprise
    // has to win. The two debuggable cases differ only in the get-task-allow value, 2 against 3.
    // An empty device list ends at the store mode before any entitlement is looked at.
    const Case cases[] = {
        { "no profile", false, "", AppInfoProvider::kInstallStore },
        { "all devices", true, "<key>ProvisionsAllDevices</key><true/>" + devices, AppInfoProvider::kInstallEnterprise },
        { "debuggable", true, devices + "<key>Entitlements</key><dict><key>get-task-allow</key><true/></dict>", AppInfoProvider::kInstallDevelopment },
        { "not debuggable", true, devices + "<key>Entitlements</key><dict><key>get-task-allow</key><false/></dict>", AppInfoProvider::kInstallAdHoc },
        { "empty device list", true, "<key>ProvisionedDevices</key><array/>", AppInfoProvider::kInstallStore },
    };
    const core::string path((s_AppBundle + "/embedded.mobileprovision").c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Clears what the case before wrote; otherwise a case without a profile would read its
        // neighbour's.
        DeleteIfExists(path, false);
        if (c.withProfile)
        {
            const std::string text = Profile(c.body);
            ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path));
        }
        // The identifier and version sources stay empty functions, as the getters called below
        // need only the path.
        AppInfoProvider::Sources sources;
        sources.bundlePath = [] { return core::string(s_AppBundle.c_str()); };
        // The mode is worked out once per provider and kept in the cache, so each case needs a new
        // pair. The cache is declared first because the provider points at it.
        AppInfoCache cache;
        AppInfoProvider provider(sources, cache);
        EXPECT_EQ(provider.GetInstallMode(), c.mode);
        EXPECT_STREQ(provider.GetInstallStore().c_str(), c.mode == AppInfoProvider::kInstallStore ? "Apple Store" : "");
        EXPECT_FALSE(provider.IsRooted());
    }
}

TEST(AppInfoProvider, TheVersionFallsBackToTheBundleVersionAndModesHaveTheirTexts)
{
    AppInfoProvider::Sources sources;
    sources.shortVersion = [] { return core::string(s_AppShortVersion); };
    sources.bundleVersion = [] { return core::string("42"); };
    // A version that is found stays in its cache. With a shared one, the second provider would
    // answer "42" without asking its sources.
    AppInfoCache first, second;
    AppInfoProvider withoutShort(sources, first);
    EXPECT_STREQ(withoutShort.GetAppVersion().c_str(), "42");
    // The provider copies the sources, but the copied function still reads this variable, so the
    // second provider sees the new text.
    s_AppShortVersion = "1.2.3";
    AppInfoProvider withShort(sources, second);
    EXPECT_STREQ(withShort.GetAppVersion().c_str(), "1.2.3");
    // Put back so that a repeated run in the same process starts from an empty short version
    // again.
    s_AppShortVersion = "";
    // The index is the mode: 1 to 5 are the named modes, while 0 and 6 lie just outside them and
    // give an empty text.
    const char* texts[] = { "", "store", "dev_release", "adhoc", "enterprise", "editor", "" };
    for (int32_t mode = 0; mode < 7; ++mode)
        EXPECT_STREQ(AppInfoProvider::InstallModeText(mode), texts[mode]);
}

// The process's provider keeps its facts in the process's holder: what the holder already has is
// the answer, and what a getter works out is stored there.
TEST(AppInfoProvider, TheProcessProviderKeepsItsFactsInTheProcessHolder)
{
    ExecuteStaticInitializers();
    ASSERT_NE(nullptr, GetAppInfoCache());
    AppInfoCache& cache = *GetAppInfoCache();
    // Worked out once per process: the mode the rest of the run sees stays in what is restored.
    GetAppInfoProvider().GetInstallMode();
    const AppInfoCache saved = cache;
    // A filled version is returned as it is, without a look at the main bundle.
    cache.m_AppVersion = "7.7.7";
    // The once-block has already run, so this value can only come back through the holder, which
    // GetInstallMode prefers to its own stored result.
    cache.m_InstallMode = AppInfoProvider::kInstallAdHoc;
    // An empty name makes GetInstallStore ask for the mode; it gets 3, not the store mode, and
    // leaves the name empty.
    cache.m_StoreName = "";
    cache.m_EnvironmentState = 0;
    EXPECT_STREQ(GetAppInfoProvider().GetAppVersion().c_str(), "7.7.7");
    EXPECT_EQ(GetAppInfoProvider().GetInstallMode(), AppInfoProvider::kInstallAdHoc);
    EXPECT_STREQ(GetAppInfoProvider().GetInstallStore().c_str(), "") << "no store name for an ad hoc install";
    EXPECT_FALSE(GetAppInfoProvider().IsRooted());
    EXPECT_EQ(cache.m_EnvironmentState, 2) << "the environment state is worked out once and kept";
    // The checks since the copy are all EXPECT, which do not leave the test on failure, so this
    // line is still reached and later tests find the holder as it was.
    cache = saved;
}

// The bundle's sources read its "Info.plist": the identifier, and the short version or, when the
// dictionary has none, the bundle version; the events' app name is that identifier.
TEST(AppInfoProvider, TheBundlesInfoDictionaryGivesTheIdentifierAndTheVersion)
{
    cloudservicestest::ScratchDataFolder data;
    s_AppBundle = data.root;
    struct Case
    {
        const char* name;
        const char* entries;
        const char* identifier;
        const char* version;
    };
    // The first case has both versions and the short one wins. The second lacks it, so 42 is used.
    // In the third the identifier is a number, not a text, and since a dictionary exists the
    // player settings do not stand in for the version.
    const Case cases[] = {
        { "both versions", "<key>CFBundleIdentifier</key><string>com.example.table</string>"
                           "<key>CFBundleShortVersionString</key><string>2.5</string><key>CFBundleVersion</key><string>250</string>",
          "com.example.table", "2.5" },
        { "bundle version only", "<key>CFBundleIdentifier</key><string>com.example.lobby</string><key>CFBundleVersion</key><string>42</string>",
          "com.example.lobby", "42" },
        { "no text under the keys", "<key>CFBundleIdentifier</key><integer>7</integer>", "", "" },
    };
    const core::string path((s_AppBundle + "/Info.plist").c_str());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const std::string text = std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>") + c.entries + "</dict>\n</plist>\n";
        ASSERT_TRUE(WriteBytesToFile(text.data(), text.size(), path));
        // A new cache per case, or the first case's identifier and version would answer for the
        // later ones.
        AppInfoCache cache;
        AppInfoProvider provider(AppInfoProvider::BundleSources([] { return core::string(s_AppBundle.c_str()); }), cache);
        EXPECT_STREQ(provider.GetBundleIdentifier().c_str(), c.identifier);
        EXPECT_STREQ(provider.GetAppVersion().c_str(), c.version);
        EXPECT_STREQ(cache.m_BundleIdentifier.c_str(), c.identifier) << "kept in the holder";
    }
    // From here on the bundle has no dictionary. The version is not checked, because it would then
    // depend on the process's player settings.
    DeleteIfExists(path, false);
    AppInfoCache cache;
    AppInfoProvider withoutInfo(AppInfoProvider::BundleSources([] { return core::string(s_AppBundle.c_str()); }), cache);
    EXPECT_STREQ(withoutInfo.GetBundleIdentifier().c_str(), "") << "a bundle without an info dictionary names no identifier";
    EXPECT_EQ(withoutInfo.GetInstallMode(), AppInfoProvider::kInstallStore);
}
