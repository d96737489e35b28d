/*
 * Checks the built-in levels, the clamps, the choice of level at load, the values pushed when a
 * level is applied, and the reads of older data. Tests of loading and applying install recording
 * services that turn pushes into lines of text in a shared list, then compare that list or its
 * first entry. Tests of older data build a stored record, write it to bytes with a matching type
 * tree, and read it back by name. Most checks use inputs that differ from the defaults, so that a
 * value left untouched would show.
 */
#include "Runtime/Renderers/QualitySettings.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Renderers/Testing/QualitySettingsTestSupport.h"
#include "Runtime/Serialize/CacheReader.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

ORVEX_TEST_CLASS_REGISTRATION(RegisterCameraClasses);

namespace qualitysettingstests
{
// The services are plain function pointers, so their lambdas can capture nothing and the fakes
// keep their state in these globals.
std::vector<std::string> s_Pushed;
bool s_LODGroups = true;
bool s_Playing = true;
bool s_HasPreference = false;
// Not reset between cases; it is read only while s_HasPreference is true.
int32_t s_Preference = 0;

// Records what applying a level pushes; restores the services the process had.
struct RecordingServices
{
    // The copy is taken in the initialiser list, before the body installs the recorders. Taken any
    // later it would save the recorders themselves, and the destructor would leave them in place.
    RecordingServices() : saved(GetQualitySettingsServices())
    {
        s_Pushed.clear();
        s_LODGroups = true;
        s_Playing = true;
        s_HasPreference = false;
        QualitySettingsServices services;
        // Handing back the caller's default stands for an absent preference, which is how the
        // services describe this entry.
        services.readIntPreference = [](const char*, int32_t defaultValue) { return s_HasPreference ? s_Preference : defaultValue; };
        // A push becomes one line of text, so comparing the whole list checks values, order and
        // the absence of further pushes together.
        services.setAnisotropicFiltering = [](int32_t mode) { s_Pushed.push_back("aniso " + std::to_string(mode)); };
        services.setMasterTextureLimit = [](int32_t limit, bool reload) {
            s_Pushed.push_back("limit " + std::to_string(limit) + (reload ? " reload" : ""));
        };
        services.lodGroupManagerExists = [] { return s_LODGroups; };
        // std::to_string prints a float with six decimals, which is why the expected text for 1.5
        // reads 1.500000.
        services.setLODBias = [](float bias) { s_Pushed.push_back("bias " + std::to_string(bias)); };
        services.setMaximumLODLevel = [](int32_t level) { s_Pushed.push_back("maxlod " + std::to_string(level)); };
        services.isWorldPlaying = [] { return s_Playing; };
        SetQualitySettingsServices(services);
    }
    ~RecordingServices() { SetQualitySettingsServices(saved); }
    QualitySettingsServices saved;
};
} // namespace qualitysettingstests

using namespace qualitysettingstests;

TEST(QualitySettings, DefaultsAreTheSixBuiltInLevelsWithFantasticInForce)
{
    QualitySettings settings(kMemDefault);
    settings.ResetToDefaults();
    ASSERT_EQ(settings.m_QualitySettings.size(), 6u);
    const char* names[] = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
    for (size_t i = 0; i < 6; ++i)
        EXPECT_STREQ(settings.m_QualitySettings[i].name.c_str(), names[i]);
    EXPECT_EQ(settings.m_CurrentQuality, 5);
    // 4096 occurs in the last built-in row alone, so it shows that index 5 really leads to that
    // record.
    EXPECT_EQ(settings.GetCurrent().particleRaycastBudget, 4096);
    EXPECT_EQ(settings.m_QualitySettings[3].shadowCascades, 2);
    EXPECT_EQ(settings.m_QualitySettings[0].textureQuality, 1);
    // Exact comparison works here because the value is copied from the table and never computed.
    EXPECT_EQ(settings.m_QualitySettings[2].lodBias, 0.7f);
}

TEST(QualitySettings, ConsistencyClampsEveryLevelIntoItsRange)
{
    struct Case
    {
        int32_t cascades, antiAliasing;
        float lodBias;
        int32_t expectedCascades, expectedAntiAliasing;
        float expectedBias;
    };
    // Three cascades or samples become 2. Cascades of 0 rise to 1 while 6 samples drop to 4, and 7
    // and 16 stop at the upper limits 4 and 8. One sample counts as none. A bias of 0, -1 or NaN
    // becomes 0.01, while 0.02 is just large enough to stay.
    const Case cases[] = {
        { 3, 3, 0.0f, 2, 2, 0.01f },  { 0, 6, -1.0f, 1, 4, 0.01f }, { 7, 16, 0.02f, 4, 8, 0.02f },
        { 4, 1, NAN, 4, 0, 0.01f },    { 1, 8, 2.0f, 1, 8, 2.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.cascades << " " << c.antiAliasing << " " << c.lodBias);
        QualitySettings settings(kMemDefault);
        QualitySetting level;
        level.shadowCascades = c.cascades;
        level.antiAliasing = c.antiAliasing;
        level.lodBias = c.lodBias;
        // These inputs are the same in all cases, and the check has to change every one of them: 3
        // to 2, -4 to 0, 9 to 7 and 11 to 10.
        level.blendWeights = 3;
        level.shadowDistance = -4.0f;
        level.maximumLODLevel = 9;
        level.textureQuality = 11;
        settings.m_QualitySettings.push_back(level);
        // The list holds one level, so this index lies past its end.
        settings.m_CurrentQuality = 4;
        settings.CheckConsistency();
        const QualitySetting& checked = settings.m_QualitySettings[0];
        EXPECT_EQ(checked.shadowCascades, c.expectedCascades);
        EXPECT_EQ(checked.antiAliasing, c.expectedAntiAliasing);
        EXPECT_EQ(checked.lodBias, c.expectedBias);
        EXPECT_EQ(checked.blendWeights, 2);
        EXPECT_EQ(checked.shadowDistance, 0.0f);
        EXPECT_EQ(checked.maximumLODLevel, 7);
        EXPECT_EQ(checked.textureQuality, 10);
        EXPECT_EQ(settings.m_CurrentQuality, 0) << "the index stays inside the list";
    }
}

TEST(QualitySettings, AnEmptyLevelListGetsTheBuiltInGoodLevel)
{
    QualitySettings settings(kMemDefault);
    // The "Good" level is entry 3 of the built-in table but entry 0 of the repaired list, so an
    // index left at 3 would point past the end.
    settings.m_CurrentQuality = 3;
    settings.CheckConsistency();
    ASSERT_EQ(settings.m_QualitySettings.size(), 1u);
    EXPECT_STREQ(settings.m_QualitySettings[0].name.c_str(), "Good");
    EXPECT_EQ(settings.m_CurrentQuality, 0);
}

TEST(QualitySettings, TheStoredPreferenceChoosesTheLevelAtLoad)
{
    struct Case
    {
        bool hasPreference;
        int32_t preference;
        int32_t stored;
        int32_t expected;
    };
    // No preference (or one that is not an integer: the store answers the default) keeps the
    // stored index.
    const Case cases[] = { { true, 9, 2, 5 }, { true, -3, 2, 0 }, { true, 1, 4, 1 }, { false, 0, 2, 2 } };
    // Over six levels a preference of 9 stops at 5 and -3 rises to 0; 1 wins over the stored 4;
    // with no preference the stored 2 stays.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.hasPreference << " " << c.preference);
        // Has to come before the preference is set, because its constructor turns s_HasPreference
        // off. It also empties the list of pushes for this case.
        RecordingServices recording;
        s_HasPreference = c.hasPreference;
        s_Preference = c.preference;
        QualitySettings settings(kMemDefault);
        settings.ResetToDefaults();
        // Set after ResetToDefaults, which leaves the index at 5.
        settings.m_CurrentQuality = c.stored;
        settings.AwakeAfterLoad(0);
        EXPECT_EQ(settings.m_CurrentQuality, c.expected);
        ASSERT_FALSE(s_Pushed.empty()) << "the chosen level is applied";
        // Shows that the index is settled before the level is applied: in the first case the
        // stored level 2 would push "aniso 1", while the chosen level 5 pushes "aniso 2".
        EXPECT_EQ(s_Pushed[0], "aniso " + std::to_string(settings.GetCurrent().anisotropicTextures));
    }
}

// Applying a level pushes the textures' anisotropic mode and limit, then the LOD bias and
// maximum level, and nothing else: the upload buffer size is read from the level where it is
// used (slot 1 and a texture's forced finish).
TEST(QualitySettings, ApplyingPushesTheTextureAndLODValuesOfTheLevel)
{
    struct Case
    {
        bool lodGroups;
        bool playing;
        int32_t maximumLOD;
        int32_t stripped;
        std::vector<std::string> expected;
    };
    // The stripped maximum is 2 throughout. A level's 0 stays 0 outside play and rises to 2 in
    // play, while a level's 4 is already above it and stays.
    const Case cases[] = {
        { true, false, 0, 2, { "aniso 2", "limit 3 reload", "bias 1.500000", "maxlod 0" } },
        { true, true, 0, 2, { "aniso 2", "limit 3 reload", "bias 1.500000", "maxlod 2" } },
        { true, true, 4, 2, { "aniso 2", "limit 3 reload", "bias 1.500000", "maxlod 4" } },
        // Without LOD groups only the textures hear of the level.
        { false, true, 0, 2, { "aniso 2", "limit 3 reload" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.lodGroups << c.playing << c.maximumLOD);
        // Turns both flags on, so the case's own values are set after it.
        RecordingServices recording;
        s_LODGroups = c.lodGroups;
        s_Playing = c.playing;
        QualitySettings settings(kMemDefault);
        QualitySetting level;
        level.anisotropicTextures = 2;
        level.textureQuality = 3;
        // Differs from the default of 4, yet the expected lists have no entry for it.
        level.asyncUploadBufferSize = 6;
        level.lodBias = 1.5f;
        level.maximumLODLevel = c.maximumLOD;
        // The current index starts at 0, so this single level is in force without further setup.
        settings.m_QualitySettings.push_back(level);
        settings.m_StrippedMaximumLODLevel = c.stripped;
        settings.ApplySettings();
        EXPECT_EQ(s_Pushed, c.expected);
    }
}

TEST(QualitySettings, ShadowDistanceIsNeverNegative)
{
    QualitySettings settings(kMemDefault);
    settings.ResetToDefaults();
    settings.SetShadowDistance(-3.0f);
    EXPECT_EQ(settings.GetShadowDistance(), 0.0f);
    settings.SetShadowDistance(42.0f);
    EXPECT_EQ(settings.GetShadowDistance(), 42.0f);
    // Level 5 is in force after the reset, so the distance must have landed in that record of the
    // list.
    EXPECT_EQ(settings.m_QualitySettings[5].shadowDistance, 42.0f);
}

namespace qualitysettingstests
{
// Reads the stored form into a QualitySettings by name, as an old file is read.
using qualitysettingstest::StoredLevelV1;
using qualitysettingstest::StoredSettings;

// The caller owns the object and ends it with Object::DestroyAndFree. No consistency check is
// called here, so the tests look at the values as the read left them.
QualitySettings* ReadStored(StoredSettings& stored)
{
    TypeTree tree;
    // The tree describes the layout and the bytes below carry the values. Both come from the same
    // record, because a read by name needs them to agree.
    qualitysettingstest::MakeStoredTree(stored, tree);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    // Produce needs the class to be registered, so the object model is brought up first.
    EnsureObjectModel();
    QualitySettings* settings = Object::Produce<QualitySettings>();
    ReadObjectSafe(*settings, tree, reader, 0, data.size(), 0);
    return settings;
}
} // namespace qualitysettingstests

TEST(QualitySettings, OldDataReadsIntoTheCurrentForm)
{
    struct Case
    {
        const char* name;
        int16_t version;
        int32_t levelCount;
        bool syncToVBL;
        int32_t mobileDefault;
        bool otherDefaults; // the standalone (5), web-player (4) and editor (1) levels stored too
        int32_t expectedVSync;     // of level 0
        int32_t expectedProjection; // of level 0
        int32_t expectedCurrent;
        int32_t expectedPixelLights; // of level 0: the stored value read over the level
    };
    const Case cases[] = {
        { "version-1 levels, sync off", 4, 6, false, 0, false, 0, 1, 0, 7 },
        { "version-1 levels, sync on", 4, 6, true, 0, false, 1, 1, 0, 7 },
        { "the mobile default is in force", 4, 6, false, 1, false, 0, 1, 1, 7 },
        // The other platforms' defaults and the editor's level are read, and the mobile default
        // still decides; the levels and the stripped maximum after them read as before.
        { "every platform's default at version 4", 4, 6, true, 2, true, 1, 1, 2, 7 },
        { "every platform's default at version 3", 3, 6, false, 0, true, 0, 1, 0, 7 },
        // Not six levels: no names are given, the stored name stays.
        { "three levels at version 4", 4, 3, true, 2, false, 1, 1, 2, 7 },
        // Named fields over the built-in levels; version 2 also loses the shadow projection.
        { "named fields at version 3", 3, 6, true, 0, false, 1, 1, 0, 7 },
        { "named fields at version 2", 2, 6, true, 0, false, 1, 0, 0, 7 },
        { "two named fields at version 3", 3, 2, true, 4, false, 1, 1, 4, 7 },
    };
    const char* const names[] = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        StoredSettings stored;
        stored.version = c.version;
        stored.mobileDefault = c.mobileDefault;
        stored.otherDefaults = c.otherDefaults;
        // In the cases that use them, 5, 4 and 1 all differ from the mobile default (2 or 0), so
        // the wrong level winning would show in the current index.
        stored.standaloneDefault = 5;
        stored.webPlayerDefault = 4;
        stored.editorLevel = 1;
        // Differs from the member's initial 0, so a read that missed this field would be noticed.
        stored.stripped = 3;
        stored.levels.resize(static_cast<size_t>(c.levelCount));
        for (StoredLevelV1& level : stored.levels)
            level.syncToVBL = c.syncToVBL;
        QualitySettings* settings = ReadStored(stored);
        // Version 4 stores a list, which keeps its stored length. Versions 3 and 2 give six levels
        // however many were stored: two stored fields still make a list of six.
        const size_t count = c.version >= 4 ? static_cast<size_t>(c.levelCount) : 6u;
        ASSERT_EQ(settings->m_QualitySettings.size(), count);
        const QualitySetting& first = settings->m_QualitySettings[0];
        // The first built-in level and the default record both have 0 syncs, so a 1 comes from the
        // stored switch.
        EXPECT_EQ(first.vSyncCount, c.expectedVSync);
        // Level records start with projection 1, and the read of version 2 sets it to 0
        // afterwards.
        EXPECT_EQ(first.shadowProjection, c.expectedProjection);
        // The built-in levels have 0 to 4 pixel lights, so 7 can only have come from the stored
        // data.
        EXPECT_EQ(first.pixelLightCount, c.expectedPixelLights);
        EXPECT_EQ(settings->m_CurrentQuality, c.expectedCurrent);
        EXPECT_EQ(settings->m_StrippedMaximumLODLevel, 3) << "read last in every version";
        // Six levels are renamed by position, over the stored name; the list of three keeps
        // "Stored".
        for (size_t i = 0; i < count; ++i)
            EXPECT_STREQ(settings->m_QualitySettings[i].name.c_str(), count == 6 ? names[i] : "Stored");
        if (c.version < 4)
        {
            // This holds with all six levels stored too, as fields missing from the old form keep
            // the built-in value. A level started from the default record would show 4.
            EXPECT_EQ(settings->m_QualitySettings[5].particleRaycastBudget, 4096) << "a level not stored keeps its built-in values";
        }
        Object::DestroyAndFree(settings);
    }
}

TEST(QualitySettings, TheStoredTreeCarriesTheNodeFlags)
{
    EnsureObjectModel();
    QualitySettings* settings = Object::Produce<QualitySettings>();
    settings->ResetToDefaults();
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    // The path runs through the array to its element node, which describes a single level.
    const TypeTreeIterator level = tree.Root().FindByPath("m_QualitySettings.Array.data");
    ASSERT_FALSE(level.IsNull());
    // Version 2 keeps newly written levels out of the syncToVBL branch, which is taken for version
    // 1 and below.
    EXPECT_EQ(level.GetNode().m_Version, 2);
    // Masking tests this one bit and ignores other flags on the node.
    EXPECT_EQ(level.FindByPath("shadowCascade4Split").GetNode().m_MetaFlag & kTransferAsArrayEntryNameInMetaFiles, kTransferAsArrayEntryNameInMetaFiles);
    EXPECT_EQ(level.FindByPath("softVegetation").GetNode().m_MetaFlag & kHideInEditorMask, kHideInEditorMask);
    // The field just before softVegetation must not carry the flag, which shows that it is set for
    // that field and not for the level as a whole.
    EXPECT_EQ(level.FindByPath("softParticles").GetNode().m_MetaFlag & kHideInEditorMask, 0u);
    // Version 5 keeps newly written settings away from ReadOldLevels, which takes version 4 and
    // below.
    EXPECT_EQ(tree.Root().GetNode().m_Version, 5);
    Object::DestroyAndFree(settings);
}
