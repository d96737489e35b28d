// The connect settings: defaults of every record, settings data holding only "m_Enabled",
// what a reset keeps, a streamed round trip, the legacy analytics user id, and the online
// services' module hooks.
#include "Runtime/Connect/OrvexConnectSettings.h"

#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Connect/OnlineServices.h"
#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/OutsideJson.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/TypeTree.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

ORVEX_TEST_CLASS_REGISTRATION(RegisterConnectSettingsClass);

namespace orvexconnectsettingstest
{
// The object model has to be set up before an object can be produced by its type. The caller owns
// the result and ends it with Object::DestroyAndFree.
OrvexConnectSettings* MakeConnectSettings()
{
    EnsureObjectModel();
    return static_cast<OrvexConnectSettings*>(Object::Produce(OrvexConnectSettings::GetTypeStatic()));
}

// Checks the top-level enabled flag against the argument and the other flags and numbers against
// their defaults. The strings are left out because a reset keeps some of them, which lets the same
// check serve fresh, partly read and reset settings.
void ExpectOnlyEnabledSet(const OrvexConnectSettings& settings, bool enabled)
{
    EXPECT_EQ(settings.m_Enabled, enabled);
    EXPECT_FALSE(settings.m_TestMode);
    EXPECT_EQ(settings.m_TestInitMode, 0);
    EXPECT_FALSE(settings.m_CrashReportingSettings.m_Enabled);
    EXPECT_FALSE(settings.m_OrvexPurchasingSettings.m_Enabled || settings.m_OrvexPurchasingSettings.m_TestMode);
    EXPECT_FALSE(settings.m_OrvexAnalyticsSettings.m_Enabled || settings.m_OrvexAnalyticsSettings.m_TestMode);
    EXPECT_TRUE(settings.m_OrvexAnalyticsSettings.m_InitializeOnStartup);
    EXPECT_FALSE(settings.m_OrvexAdsSettings.m_Enabled || settings.m_OrvexAdsSettings.m_TestMode);
    EXPECT_TRUE(settings.m_OrvexAdsSettings.m_InitializeOnStartup);
    EXPECT_EQ(settings.m_OrvexAdsSettings.m_EnabledPlatforms, 0xFFFFFFFFu);
    EXPECT_FALSE(settings.m_PerformanceReportingSettings.m_Enabled);
}
} // namespace orvexconnectsettingstest

using namespace orvexconnectsettingstest;

// A field missing from the stored data must keep the value the constructor gave it, inside the
// nested records too.
TEST(OrvexConnectSettings, DataHoldingOnlyEnabledLeavesEveryOtherDefault)
{
    OrvexConnectSettings* settings = MakeConnectSettings();
    ASSERT_NE(settings, nullptr);
    ExpectOnlyEnabledSet(*settings, false);
    // Each record has to point back to this manager, which shows that the constructor reached all
    // five.
    for (int32_t i = 0; i < OrvexConnectSettings::kRecordCount; ++i)
        EXPECT_EQ(settings->Record(i)->GetOwner(), settings);

    // The tree describes the layout of the stored data: a root of the settings' type with a single
    // bool below it. Reading against it looks fields up by name, so everything else counts as
    // absent.
    TypeTree tree;
    tree.SetNodeString(tree.NodeAt(0).m_TypeStrOffset, "OrvexConnectSettings");
    tree.SetNodeString(tree.NodeAt(0).m_NameStrOffset, "Base");
    const TypeTreeIterator field = tree.AddChildNode(tree.Root());
    TypeTreeNode& node = tree.NodeAt(field.GetPosition());
    tree.SetNodeString(node.m_TypeStrOffset, "bool");
    tree.SetNodeString(node.m_NameStrOffset, "m_Enabled");
    // Matches the one byte of data pushed below.
    node.m_ByteSize = 1;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.push_back(1);
    SafeReadWithTree(*settings, tree, data);
    // Only the manager's own flag may change. The records have fields named "m_Enabled" as well,
    // and those must stay false.
    ExpectOnlyEnabledSet(*settings, true);
    Object::DestroyAndFree(settings);
}

TEST(OrvexConnectSettings, AResetKeepsTheTestUrlsAndAStreamedCopyKeepsEverything)
{
    OrvexConnectSettings* settings = MakeConnectSettings();
    // The values set here differ from the defaults, such as 3 against 0 or 5 against 0xFFFFFFFF,
    // so a field lost on the way to the copy would show up as its default.
    settings->m_Enabled = settings->m_TestMode = true;
    settings->m_TestEventUrl = "https://127.0.0.1/events";
    settings->m_TestConfigUrl = "https://127.0.0.1/config";
    settings->m_TestInitMode = 3;
    settings->m_CrashReportingSettings.m_EventUrl = "https://127.0.0.1/crash";
    settings->m_CrashReportingSettings.m_Enabled = true;
    settings->m_OrvexAdsSettings.m_EnabledPlatforms = 5;
    settings->m_OrvexAdsSettings.m_IosGameId = "ios";
    settings->m_OrvexAnalyticsSettings.m_InitializeOnStartup = false;
    settings->m_OrvexAnalyticsSettings.m_TestEventUrl = "https://127.0.0.1/a";

    // The copy is made before the reset below, while the values are still in place.
    OrvexConnectSettings* copy = StreamedCopy(*settings);
    ASSERT_NE(copy, nullptr);
    EXPECT_TRUE(copy->m_Enabled && copy->m_TestMode);
    EXPECT_EQ(copy->m_TestInitMode, 3);
    EXPECT_STREQ(copy->m_TestConfigUrl.c_str(), "https://127.0.0.1/config");
    EXPECT_STREQ(copy->m_CrashReportingSettings.m_EventUrl.c_str(), "https://127.0.0.1/crash");
    EXPECT_EQ(copy->m_OrvexAdsSettings.m_EnabledPlatforms, 5u);
    EXPECT_STREQ(copy->m_OrvexAdsSettings.m_IosGameId.c_str(), "ios");
    // The default is true, so false can only have come through the stream.
    EXPECT_FALSE(copy->m_OrvexAnalyticsSettings.m_InitializeOnStartup);
    Object::DestroyAndFree(copy);

    settings->ResetToDefaults();
    // The reset also has to bring back what was moved away from a default that is not zero: the
    // platform value from 5 and the analytics start-up flag from false.
    ExpectOnlyEnabledSet(*settings, false);
    // URLs survive a reset at all three levels checked here: the manager, the crash reporting
    // record and the analytics record.
    EXPECT_STREQ(settings->m_TestEventUrl.c_str(), "https://127.0.0.1/events");
    EXPECT_STREQ(settings->m_CrashReportingSettings.m_EventUrl.c_str(), "https://127.0.0.1/crash");
    EXPECT_STREQ(settings->m_OrvexAnalyticsSettings.m_TestEventUrl.c_str(), "https://127.0.0.1/a");
    // The contrast to the URLs: the ads record clears its game ids.
    EXPECT_TRUE(settings->m_OrvexAdsSettings.m_IosGameId.empty());
    Object::DestroyAndFree(settings);
}

// The steps build on each other, because files written earlier stay in the folder and take part in
// the later lookups.
TEST(OrvexAnalyticsSettings, TheLegacyUserIdIsTheTextBetweenItsQuotesInTheFirstValuesFile)
{
    cloudservicestest::ScratchDataFolder data;
    const core::string root(data.root.c_str());
    // Makes the folder first, then writes the text as the file "values" in it, replacing an
    // earlier one.
    auto write = [&](const std::string& folder, const std::string& text) {
        CreateDirectoryRecursive(core::string((data.root + folder).c_str()));
        WriteBytesToFile(text.data(), text.size(), core::string((data.root + folder + "/values").c_str()));
    };
    // Nothing is written yet, so neither layout opens.
    EXPECT_TRUE(OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(root, core::string("p1")).empty());
    // Only the second layout exists, so the lookup has to pass over the first one.
    write("/Orvex/p1/Cloud/Analytics", "{\"userid\":\"second\"}");
    EXPECT_STREQ(OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(root, core::string("p1")).c_str(), "second");
    // Now both files exist and the first one wins: "abc", not "second". The key also stands behind
    // another field, so it is found by searching and not by its position.
    write("/Orvex/p1/Analytics", "{\"a\":1,\"userid\":\"abc\",\"b\":\"x\"}");
    EXPECT_STREQ(OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(root, core::string("p1")).c_str(), "abc");
    // The space after the colon hides the key. The other file still holds "second", so an empty
    // result shows that the lookup does not fall back to it.
    write("/Orvex/p1/Analytics", "{\"userid\": \"abc\"}");
    EXPECT_TRUE(OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(root, core::string("p1")).empty()) << "only the first file is read";
    // An id that would climb out of the data folder is not looked up.
    // "<root>/sub/Orvex/../Analytics" would name "<root>/sub/Analytics".
    write("/sub/Orvex", "");
    // A readable file with a valid key lies exactly where the climbing path would lead, so the
    // empty result comes from the check of the id and not from a missing file.
    write("/sub/Analytics", "{\"userid\":\"abc\"}");
    EXPECT_TRUE(OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(core::string((data.root + "/sub").c_str()), core::string("..")).empty());
}

// The values file is outside data: one at the outside-JSON size bound is read, one a byte over it
// is not read at all (the id inside it is not taken) and says why in one warning.
TEST(OrvexAnalyticsSettings, ALegacyValuesFileOverTheOutsideSizeBoundIsRefusedWithAWarning)
{
    cloudservicestest::ScratchDataFolder data;
    const core::string root(data.root.c_str());
    CreateDirectoryRecursive(core::string((data.root + "/Orvex/p1/Analytics").c_str()));
    const std::string path = data.root + "/Orvex/p1/Analytics/values";
    struct Case
    {
        const char* name;
        size_t size;
        const char* id;
    };
    // An empty expected id also marks the case that must warn.
    const Case cases[] = { { "at the bound", kOutsideJsonSizeLimit, "abc" }, { "a byte over", kOutsideJsonSizeLimit + 1, "" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string text = "{\"userid\":\"abc\",\"pad\":\"";
        // Fills up to the exact size, with 2 characters kept back for the closing quote and brace.
        // The text so far has 23 characters, so size - 25 are added and 23 + (size - 25) + 2 gives
        // size.
        text += std::string(c.size - text.size() - 2, 'x');
        text += "\"}";
        // Guards the arithmetic above: a text one byte off would test the wrong side of the bound.
        ASSERT_EQ(text.size(), c.size);
        WriteBytesToFile(text.data(), text.size(), core::string(path.c_str()));
        // A new capture for each case, started just before the lookup, so a warning from one case
        // is not counted in the other.
        LogCapture log;
        EXPECT_STREQ(OrvexAnalyticsSettings::GetLegacyAnalyticsUserId(root, core::string("p1")).c_str(), c.id);
        // Compared as a whole, so this has to follow the wording and the order of values in
        // GetLegacyAnalyticsUserId.
        const std::string warning = "Legacy analytics values: the file holds " + std::to_string(c.size) + " bytes, more than " +
                                    std::to_string(kOutsideJsonSizeLimit) + "; it is not read (" + path + ")";
        // The first character of an empty expected id is the terminating zero: that case needs
        // exactly one warning, the other none.
        EXPECT_EQ(log.Count(warning), *c.id == 0 ? 1u : 0u) << (log.Entries().empty() ? std::string() : log.Entries()[0].message);
    }
}

// The connect settings', ads, analytics, crash reporting and performance reporting modules each
// put one hook into the second initialise phase, the module-initialise list and the cleanup list:
// fifteen distinct functions without user data, one per list and module, which the engine's
// passes run without effect.
TEST(OnlineServicesModuleHooks, EachModulePutsOneHookIntoEachOfTheThreeLists)
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    CallbackListBase* const lists[] = { &callbacks.moduleTypeRegistration, &callbacks.initializeModules, &callbacks.cleanupModules };
    // The lists belong to the whole process and may already hold entries, so the counts are noted
    // before registering. With 2 entries before, the new ones are expected at 2 to 6.
    uint32_t before[3];
    for (int i = 0; i < 3; ++i)
        before[i] = lists[i]->GetCount();
    RegisterOnlineServicesModuleHooks();
    std::set<CallbackListBase::GenericFunction> hooks;
    for (int i = 0; i < 3; ++i)
    {
        // Stops the test on a wrong count, because the loop below reads entries up to that index.
        ASSERT_EQ(lists[i]->GetCount(), before[i] + 5) << "list " << i;
        for (uint32_t entry = before[i]; entry < before[i] + 5; ++entry)
        {
            EXPECT_FALSE(lists[i]->GetEntry(entry).takesUserData);
            EXPECT_EQ(lists[i]->GetEntry(entry).userData, nullptr);
            // The set drops duplicates, so 3 lists with 5 hooks each reach 15 only when no
            // function is used twice.
            hooks.insert(lists[i]->GetEntry(entry).function);
        }
    }
    EXPECT_EQ(hooks.size(), 15u);
    // Running the lists checks that the hooks can be called as registered, without user data.
    callbacks.moduleTypeRegistration.Invoke();
    callbacks.initializeModules.Invoke();
    callbacks.cleanupModules.Invoke();
    EXPECT_EQ(GetOrvexConnectSettings(), nullptr) << "the hooks make no manager";
    // The module's hooks stay registered; entries other tests left in these process-wide lists
    // may remove themselves when the lists run, so only this module's entries are counted.
    for (int i = 0; i < 3; ++i)
    {
        // The set holds the hooks of all three lists, so one that turned up in a further list
        // would push that list's count above 5.
        int found = 0;
        for (uint32_t entry = 0; entry < lists[i]->GetCount(); ++entry)
            found += hooks.count(lists[i]->GetEntry(entry).function) != 0 ? 1 : 0;
        EXPECT_EQ(found, 5) << "list " << i;
    }
}
