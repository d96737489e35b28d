/*
 * Checks what PlayerSettings keeps, corrects or leaves alone when it is streamed, reset, described
 * as a type tree or walked for references. The round-trip tests fill members directly, read the
 * data back into a second object and compare. Loading also changes the log's process-wide
 * stack-trace types, so the two tests built on StreamedCopy hold a guard that puts them back.
 * Objects are created and destroyed by hand, copies included.
 */
#include "Runtime/Settings/PlayerSettings.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace playersettings_tests
{
// Restores the log's stack-trace settings that a load pushes.
class StackTraceSettingsGuard
{
public:
    // The snapshot is taken here, so the guard must be declared before the first load or
    // SetStackTraceLogType call of a test; whatever is set earlier counts as the state to restore.
    StackTraceSettingsGuard()
    {
        for (int32_t i = 0; i < kStackTraceLogTypeCount; ++i)
            m_Saved[i] = GetStackTraceLogType(i);
    }
    // Runs on an early return from a failed ASSERT as well, so a failing test does not pass its
    // log settings on to the next one.
    ~StackTraceSettingsGuard()
    {
        for (int32_t i = 0; i < kStackTraceLogTypeCount; ++i)
            SetStackTraceLogType(i, m_Saved[i]);
    }

private:
    StackTraceLogType m_Saved[kStackTraceLogTypeCount];
};

std::vector<std::string> TopLevelFields(const TypeTree& tree)
{
    std::vector<std::string> names;
    for (TypeTreeIterator i = tree.Root().FirstChild(); !i.IsNull(); i = i.NextSibling())
        names.push_back(i.Name());
    return names;
}

TypeTreeIterator FindTopLevel(const TypeTree& tree, const char* name)
{
    for (TypeTreeIterator i = tree.Root().FirstChild(); !i.IsNull(); i = i.NextSibling())
        if (std::string(i.Name()) == name)
            return i;
    return TypeTreeIterator();
}
} // namespace playersettings_tests

using namespace playersettings_tests;

TEST(PlayerSettings, StoredValuesAreCheckedOnLoad)
{
    struct Case
    {
        int32_t colorSpace;
        int32_t expectedColorSpace;
        int32_t macFullscreenMode;
        int32_t expectedMacFullscreenMode;
    };
    // The color space is clamped to 0..1: 5 comes back as 1 and -3 as 0. For the fullscreen mode 0
    // is replaced by 1, while 1, 2 and 3 pass unchanged.
    const Case cases[] = {
        { 5, 1, 0, 1 },
        { -3, 0, 3, 3 },
        { 1, 1, 2, 2 },
        { 0, 0, 1, 1 },
    };
    StackTraceSettingsGuard guard;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.colorSpace);
        PlayerSettings* source = MakeSettingsObject<PlayerSettings>();
        source->m_ActiveColorSpace = c.colorSpace;
        source->macFullscreenMode = c.macFullscreenMode;
        PlayerSettings* copy = StreamedCopy(*source);
        ASSERT_NE(nullptr, copy);
        EXPECT_EQ(c.expectedColorSpace, copy->GetActiveColorSpace());
        EXPECT_EQ(c.expectedMacFullscreenMode, copy->macFullscreenMode);
        Object::DestroyAndFree(source);
        Object::DestroyAndFree(copy);
    }
}

TEST(PlayerSettings, MacFullscreenModeZeroIsNeverWritten)
{
    PlayerSettings* source = MakeSettingsObject<PlayerSettings>();
    source->macFullscreenMode = 0;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
    // The write corrects the object itself and not just the bytes: the member set to 0 above reads
    // 1 afterwards, although nothing was read into the source.
    EXPECT_EQ(1, source->macFullscreenMode);
    Object::DestroyAndFree(source);
}

TEST(PlayerSettings, StackTraceTypesAreCompletedAndPushedToTheLog)
{
    StackTraceSettingsGuard guard;
    PlayerSettings* source = MakeSettingsObject<PlayerSettings>();
    source->m_StackTraceTypes.clear();
    source->m_StackTraceTypes.push_back(kStackTraceLogFull);
    source->m_StackTraceTypes.push_back(kStackTraceLogNone);
    // The log types start at none, so the 2 and the 1s found in the log afterwards must come from
    // the copy being loaded. Without this, a type that already had the expected value would pass
    // unnoticed.
    SetStackTraceLogTypeForAll(kStackTraceLogNone);
    PlayerSettings* copy = StreamedCopy(*source);
    ASSERT_NE(nullptr, copy);
    // The two stored entries, full (2) and none (0), stay in front, and the absent ones are filled
    // with 1 up to the six the list must have.
    const std::vector<int32_t> expected = { 2, 0, 1, 1, 1, 1 };
    EXPECT_EQ(expected, std::vector<int32_t>(copy->m_StackTraceTypes.begin(), copy->m_StackTraceTypes.end()));
    for (int32_t i = 0; i < kStackTraceLogTypeCount; ++i)
        EXPECT_EQ(expected[static_cast<size_t>(i)], GetStackTraceLogType(i)) << "log type " << i;
    Object::DestroyAndFree(source);
    Object::DestroyAndFree(copy);
}

TEST(PlayerSettings, ResetKeepsExtraStackTraceEntriesAndIdentity)
{
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    // A completed list has six entries, so eight leaves two extra ones. Index 7 is one of them,
    // and the reset may neither cut the list nor overwrite it.
    settings->m_StackTraceTypes.resize_initialized(8, kStackTraceLogFull);
    settings->companyName = "Company";
    settings->defaultScreenWidth = 5;
    settings->m_ActiveColorSpace = 1;
    settings->ResetToDefaults();
    EXPECT_EQ(8u, settings->m_StackTraceTypes.size());
    EXPECT_EQ(kStackTraceLogFull, settings->m_StackTraceTypes[7]);
    EXPECT_EQ(core::string("Company"), settings->companyName);
    EXPECT_EQ(1024, settings->defaultScreenWidth);
    EXPECT_EQ(0, settings->GetActiveColorSpace());
    Object::DestroyAndFree(settings);
}

TEST(PlayerSettings, TypeTreeListsTheStoredFields)
{
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    const std::vector<std::string> fields = TopLevelFields(tree);
    ASSERT_EQ(118u, fields.size());
    EXPECT_EQ("productGUID", fields.front());
    EXPECT_EQ("enableNewInputSystem", fields.back());
    EXPECT_EQ(11, tree.Root().GetNode().m_Version);

    struct Case
    {
        const char* name;
        const char* type;
        bool alignAfter;
    };
    // The align flag belongs to the field and not to its type: m_MobileMTRendering and
    // enableNewInputSystem are both bool, but just the first is aligned after.
    const Case cases[] = {
        { "defaultCursor", "PPtr<Texture2D>", false },
        { "cursorHotspot", "Vector2f", false },
        { "m_SplashScreenLogos", "vector", false },
        { "m_SplashScreenBackgroundLandscapeUvs", "Rectf", false },
        { "m_StackTraceTypes", "vector", false },
        { "Prepare IOS For Recording", "bool", true },
        { "m_MobileMTRendering", "bool", true },
        { "xboxSpeechDB", "unsigned int", false },
        { "m_SupportedAspectRatios", "AspectRatios", false },
        { "preloadedAssets", "vector", false },
        { "vrSettings", "VRSettings", true },
        { "enableNewInputSystem", "bool", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const TypeTreeIterator node = FindTopLevel(tree, c.name);
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(c.type, node.Type());
        EXPECT_EQ(c.alignAfter, (node.GetNode().m_MetaFlag & kAlignAfter) != 0);
    }
    EXPECT_NE(0u, FindTopLevel(tree, "cursorHotspot").GetNode().m_MetaFlag & kTransferAsArrayEntryNameInMetaFiles);

    std::vector<std::string> vrChildren;
    for (TypeTreeIterator i = FindTopLevel(tree, "vrSettings").FirstChild(); !i.IsNull(); i = i.NextSibling())
        vrChildren.push_back(std::string(i.Name()) + ":" + i.Type());
    EXPECT_EQ((std::vector<std::string>{ "none:DeviceNone", "cardboard:Google", "daydream:Google", "hololens:HoloLens" }), vrChildren);
    Object::DestroyAndFree(settings);
}

TEST(PlayerSettings, SafeReadKeepsAbsentFieldsAndAcceptsOldNames)
{
    // The old names come from the class's own registration, made again here: the rename
    // registry is process-wide, and a test that ran earlier may have emptied it.
    PlayerSettings::InitializeClass();
    PlayerSettings* source = MakeSettingsObject<PlayerSettings>();
    source->bundleVersion = "2.5";
    source->useHDRDisplay = true;
    source->enableNewInputSystem = true;
    source->defaultScreenHeightWeb = 321;

    // A renamed field is still found under its old name.
    struct Case
    {
        const char* field;
        const char* oldName;
    };
    const Case cases[] = { { "bundleVersion", "iPhoneBundleVersion" }, { "defaultScreenHeightWeb", "defaultWebScreenHeight" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.oldName);
        PlayerSettings* copy = SafeCopyWithRenamedField(*source, c.field, c.oldName);
        // Both values are checked in both rounds, so a round that renames one field also shows
        // that the other still arrives under its current name.
        EXPECT_EQ(core::string("2.5"), copy->bundleVersion);
        EXPECT_EQ(321, copy->defaultScreenHeightWeb);
        EXPECT_TRUE(copy->enableNewInputSystem);
        Object::DestroyAndFree(copy);
    }

    // Older data without the two newest fields leaves those members as they were.
    PlayerSettings* older = SafeCopyWithRenamedField(*source, "useHDRDisplay", "someRemovedField");
    // The source holds true, so false is the value the copy had before the read: a name that is
    // not registered for the field is not matched, and the member is left alone. The version
    // string still arrives, so the unmatched name does not disturb the other fields.
    EXPECT_FALSE(older->useHDRDisplay);
    EXPECT_EQ(core::string("2.5"), older->bundleVersion);
    Object::DestroyAndFree(older);
    Object::DestroyAndFree(source);
}

TEST(PlayerSettings, AutorotationAndSplashQueries)
{
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    settings->allowedAutorotateToLandscapeRight = false;
    // Index 2 is the one the cleared landscape-right flag governs; the other three stay allowed by
    // default.
    const bool expected[4] = { true, true, false, true };
    for (int32_t i = 0; i < 4; ++i)
        EXPECT_EQ(expected[i], settings->IsAutorotationAllowed(i)) << i;
    {
        LogCapture capture;
        EXPECT_FALSE(settings->IsAutorotationAllowed(4));
        EXPECT_EQ(1u, capture.Count("orientation out of range"));
    }

    struct Case
    {
        float stored;
        float reported;
    };
    const Case cases[] = { { -0.5f, 0.0f }, { 0.3f, 0.3f }, { 1.0f, 1.0f } };
    for (const Case& c : cases)
    {
        // Stored directly, so the correction of -0.5 to 0 comes from GetOverlayOpacity.
        settings->GetSplashScreenSettings().m_SplashScreenOverlayOpacity = c.stored;
        EXPECT_FLOAT_EQ(c.reported, settings->GetSplashScreenSettings().GetOverlayOpacity());
    }
    const ColorRGBA background = settings->GetSplashScreenSettings().m_SplashScreenBackgroundColor;
    EXPECT_FLOAT_EQ(34.0f / 255.0f, background.r);
    EXPECT_FLOAT_EQ(54.0f / 255.0f, background.b);
    Object::DestroyAndFree(settings);
}

TEST(PlayerSettings, ReferenceRemappingVisitsEveryReference)
{
    // Records the IDs in visiting order and answers with the ID plus 1000, so a reference that was
    // written back can be told from an untouched one.
    class Collect : public GenerateIDFunctor
    {
    public:
        std::vector<int32_t> ids;
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            ids.push_back(id);
            return id + 1000;
        }
    };
    PlayerSettings* settings = MakeSettingsObject<PlayerSettings>();
    // IDs 1 to 7 are handed out in the order the references are expected to be visited, so the
    // collected list checks order and completeness at once.
    settings->defaultCursor = PPtr<Object>(1);
    SplashScreenLogo logo;
    logo.logo = PPtr<Object>(2);
    settings->GetSplashScreenSettings().m_SplashScreenLogos.push_back(logo);
    settings->GetSplashScreenSettings().m_SplashScreenBackgroundLandscape = PPtr<Object>(3);
    settings->GetSplashScreenSettings().m_SplashScreenBackgroundPortrait = PPtr<Object>(4);
    settings->GetSplashScreenSettings().m_VirtualRealitySplashScreen = PPtr<Object>(5);
    settings->m_HolographicTrackingLossScreen = PPtr<Object>(6);
    settings->preloadedAssets.push_back(PPtr<Object>(7));
    // Holds no reference: it shows that the correction from 0 to 1 also runs when the settings are
    // walked by the remapper.
    settings->macFullscreenMode = 0;

    Collect collect;
    transfer::RemapPPtr remap(0, false);
    remap.SetGenerateIDFunctor(&collect);
    settings->TransferRemapPPtr(remap);
    EXPECT_EQ((std::vector<int32_t>{ 1, 2, 3, 4, 5, 6, 7 }), collect.ids);
    EXPECT_EQ(1, settings->defaultCursor.GetInstanceID()); // not written back without the flag
    EXPECT_EQ(1, settings->macFullscreenMode);

    // The first walk changed no reference, so this one starts from 1 to 7 again and gives 1001 and
    // 1007, not 2001 and 2007.
    transfer::RemapPPtr writeBack(0, true);
    writeBack.SetGenerateIDFunctor(&collect);
    settings->TransferRemapPPtr(writeBack);
    EXPECT_EQ(1001, settings->defaultCursor.GetInstanceID());
    EXPECT_EQ(1007, settings->preloadedAssets[0].GetInstanceID());
    Object::DestroyAndFree(settings);
}
