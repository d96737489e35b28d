/*
 * Exercises BuildSettings through its public members: the scene and hash lookups, the path
 * helpers, the data layout and the version check. Some tests query an object built in memory,
 * others write one out, read it back and compare, and the last expects a child process to end. An
 * object that is to be read back needs an accepted version in it first, because the check runs in
 * the middle of every read. The objects are plain pointers, so a test destroys what it has made
 * before it returns.
 */
#include "Runtime/Settings/BuildSettings.h"

#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <string>
#include <unistd.h>

namespace buildsettings_tests
{
// The caller owns the result and ends it with Object::DestroyAndFree. The version is filled in so
// that the object's data can also be written and read back without stopping the process.
BuildSettings* MakeWithScenes(std::initializer_list<const char*> paths)
{
    BuildSettings* settings = MakeSettingsObject<BuildSettings>();
    settings->m_Version = "5.6.6f2";
    for (const char* path : paths)
        settings->scenes.push_back(core::string(path));
    // Comes after the scenes are in place, because the level names are made from the list, one per
    // scene.
    settings->AwakeAfterLoad(kDefaultAwakeFromLoad);
    return settings;
}
} // namespace buildsettings_tests

using namespace buildsettings_tests;

TEST(BuildSettings, LevelNamesFollowTheScenes)
{
    BuildSettings* settings = MakeWithScenes({ "Assets/A.orvex", "Assets/B.orvex", "Assets/C.orvex" });
    struct Case
    {
        int32_t index;
        const char* name;
    };
    // With three scenes, 3 is the first index past the end and -1 the value a failed scene search
    // returns. Both must give an empty string, so a failed search can be passed straight on.
    const Case cases[] = { { 0, "level0" }, { 1, "level1" }, { 2, "level2" }, { 3, "" }, { -1, "" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(core::string(c.name), settings->GetLevelNameByBuildIndex(c.index));
    }
    Object::DestroyAndFree(settings);
}

TEST(BuildSettings, FindSceneBuildIndexByNameOrPath)
{
    // The two scenes have different indices, so a hit on the first one (0) cannot be confused with
    // a miss (-1) or with a hit on the second.
    BuildSettings* settings = MakeWithScenes({ "Assets/Other/Intro.orvex", "Assets/Scenes/Main.orvex" });
    struct Case
    {
        const char* query;
        int32_t expected;
    };
    // A query without a slash is compared with the last component only, so "Mai" fails: part of a
    // name is not enough. "Scenes/Main" equals the second path once "Assets/" and ".orvex" are
    // taken off. "Scenes/Other" fails because both halves occur in the list, but not together as
    // one path.
    const Case cases[] = {
        { "Main", 1 },
        { "main", 1 },
        { "MAIN", 1 },
        { "Assets/Scenes/Main.orvex", 1 },
        { "assets/scenes/main.ORVEX", 1 },
        { "Scenes/Main", 1 },
        { "Scenes/Other", -1 },
        { "Mai", -1 },
        { "Intro", 0 },
        { "Other/Intro", 0 },
        { "", -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.query);
        EXPECT_EQ(c.expected, settings->FindSceneBuildIndex(c.query));
    }
    Object::DestroyAndFree(settings);
}

TEST(BuildSettings, FullScenePathsAndPathPrefixes)
{
    struct PathCase
    {
        const char* name;
        const char* expected;
    };
    // The prefix and the extension are tested separately. The second name has both in another case
    // and comes back with its spelling unchanged. "AssetsX/Main.orvex" starts with the letters of
    // "Assets" but not with "Assets/", so it gains the folder in front and keeps its single
    // extension.
    const PathCase paths[] = {
        { "Scenes/Main", "Assets/Scenes/Main.orvex" },
        { "assets/Scenes/Main.ORVEX", "assets/Scenes/Main.ORVEX" },
        { "Assets/Main", "Assets/Main.orvex" },
        { "AssetsX/Main.orvex", "Assets/AssetsX/Main.orvex" },
    };
    for (const PathCase& c : paths)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(core::string(c.expected), MakeFullScenePath(c.name));
    }

    struct PrefixCase
    {
        const char* path;
        const char* prefix;
        bool expected;
    };
    // "Assets" agrees with the first six characters of "AssetsX/a", but the next one is an X,
    // which is no boundary. A slash or the end of the path is one, as the fourth and fifth cases
    // show. A path shorter than the prefix fails, and an empty prefix fits.
    const PrefixCase prefixes[] = {
        { "assets/a", "Assets/", true },   { "AssetsX/a", "Assets/", false }, { "AssetsX/a", "Assets", false },
        { "Assets/a", "Assets", true },    { "Assets", "Assets", true },      { "anything", "", true },
        { "Ass", "Assets", false },
    };
    for (const PrefixCase& c : prefixes)
    {
        SCOPED_TRACE(std::string(c.path) + " / " + c.prefix);
        EXPECT_EQ(c.expected, HasPathPrefix(c.path, c.prefix));
    }
}

TEST(BuildSettings, StreamedRoundTripKeepsHashesSorted)
{
    EnsureSettingsClasses();
    BuildSettings* source = MakeWithScenes({ "Assets/A.orvex" });
    source->isDebugBuild = false;
    source->hasClusterRendering = true;
    source->m_AuthToken = "token";
    source->buildGUID.data[2] = 77;
    RuntimeClassHashPair transformHash{ Transform::GetTypeStatic(), Hash128(1, 2) };
    RuntimeClassHashPair gameObjectHash{ GameObject::GetTypeStatic(), Hash128(3, 4) };
    // No class is registered under this ID. The lookup further down asks the registry for the ID a
    // second time, so it succeeds only if the read and both requests arrive at the same type
    // record.
    RuntimeClassHashPair unknownHash{ GetTypeRegistry().GetUnregisteredType(987654), Hash128(5, 6) };
    // The order of pushing does not matter here, because reading sorts these pairs by type.
    source->runtimeClassHashes.push_back(transformHash);
    source->runtimeClassHashes.push_back(unknownHash);
    source->runtimeClassHashes.push_back(gameObjectHash);
    // Script hashes, unlike the class hashes, are not sorted by the read. They have to be pushed
    // in ascending key order, here (1, 0) before (2, 0).
    source->scriptHashes.push_back(ScriptHashPair{ Hash128(1, 0), Hash128(10, 10) });
    source->scriptHashes.push_back(ScriptHashPair{ Hash128(2, 0), Hash128(20, 20) });
    source->m_GraphicsAPIs.push_back(8);

    BuildSettings* copy = StreamedCopy(*source);
    ASSERT_NE(nullptr, copy);
    EXPECT_FALSE(copy->isDebugBuild);
    EXPECT_TRUE(copy->hasClusterRendering);
    EXPECT_EQ(core::string("token"), copy->m_AuthToken);
    EXPECT_EQ(77u, copy->buildGUID.data[2]);
    // The level names are not part of the transferred data, so this one must have been made again
    // from the single scene that was read.
    EXPECT_EQ(core::string("level0"), copy->GetLevelNameByBuildIndex(0));
    ASSERT_EQ(3u, copy->runtimeClassHashes.size());
    // The sort key is the address of the type record, which differs between runs. The test
    // therefore compares neighbours instead of expecting a fixed sequence of classes.
    EXPECT_TRUE(copy->runtimeClassHashes[0].first < copy->runtimeClassHashes[1].first);
    EXPECT_TRUE(copy->runtimeClassHashes[1].first < copy->runtimeClassHashes[2].first);
    EXPECT_EQ(Hash128(1, 2), copy->GetRuntimeClassHash(Transform::GetTypeStatic()));
    EXPECT_EQ(Hash128(3, 4), copy->GetRuntimeClassHash(GameObject::GetTypeStatic()));
    EXPECT_EQ(Hash128(5, 6), copy->GetRuntimeClassHash(GetTypeRegistry().GetUnregisteredType(987654)));
    // A type without an entry gives a default Hash128, not an error. The same holds for the script
    // key (3, 0) below, which lies beyond the last stored key.
    EXPECT_EQ(Hash128(), copy->GetRuntimeClassHash(Component::GetTypeStatic()));
    EXPECT_EQ(Hash128(20, 20), copy->GetScriptHash(Hash128(2, 0)));
    EXPECT_EQ(Hash128(), copy->GetScriptHash(Hash128(3, 0)));
    ASSERT_EQ(1u, copy->m_GraphicsAPIs.size());

    // The safe reader gives the same result through the type tree.
    TypeTree tree;
    // The tree and the bytes come from the same object with the same flags, so the tree describes
    // exactly the data that the safe reader walks through.
    GenerateTypeTree(*source, tree, 0);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
    BuildSettings* safe = MakeSettingsObject<BuildSettings>();
    SafeReadWithTree(*safe, tree, data);
    EXPECT_EQ(Hash128(1, 2), safe->GetRuntimeClassHash(Transform::GetTypeStatic()));
    EXPECT_EQ(Hash128(20, 20), safe->GetScriptHash(Hash128(2, 0)));
    EXPECT_EQ(core::string("token"), safe->m_AuthToken);
    EXPECT_TRUE(safe->hasClusterRendering);
    Object::DestroyAndFree(safe);
    Object::DestroyAndFree(source);
    Object::DestroyAndFree(copy);
}

TEST(BuildSettings, TypeTreeDescribesTheMaps)
{
    BuildSettings* settings = MakeSettingsObject<BuildSettings>();
    TypeTree tree;
    GenerateTypeTree(*settings, tree, 0);
    // This is kSerializeVersion as it appears on the root node; raising the constant means
    // changing the number here too.
    EXPECT_EQ(2, tree.Root().GetNode().m_Version);
    const TypeTreeIterator hashes = tree.Root().FindByPath("runtimeClassHashes");
    ASSERT_FALSE(hashes.IsNull());
    EXPECT_STREQ("map", hashes.Type());
    // Goes from the map to its first child, then past that node's first child to the second, which
    // describes one element.
    const TypeTreeIterator pair = hashes.FirstChild().FirstChild().NextSibling();
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ("pair", pair.Type());
    EXPECT_STREQ("Type*", pair.FirstChild().Type());
    // A type takes four bytes in the data whatever the size of a pointer in memory.
    EXPECT_EQ(4, pair.FirstChild().GetNode().m_ByteSize);
    EXPECT_STREQ("Hash128", pair.FirstChild().NextSibling().Type());
    Object::DestroyAndFree(settings);
}

TEST(BuildSettings, AcceptsTheOldestSupportedVersion)
{
    BuildSettings* source = MakeSettingsObject<BuildSettings>();
    // The lowest accepted version itself, which shows that the limit is inclusive. If it were
    // refused, the process would end inside the read and the expectations below would not be
    // reached.
    source->m_Version = "5.0.0a1";
    LogCapture capture;
    BuildSettings* copy = StreamedCopy(*source);
    ASSERT_NE(nullptr, copy);
    EXPECT_EQ(core::string("5.0.0a1"), copy->m_Version);
    EXPECT_FALSE(capture.Contains("Incompatible build settings."));
    Object::DestroyAndFree(source);
    Object::DestroyAndFree(copy);
}

TEST(BuildSettingsDeathTest, OlderDataStopsThePlayer)
{
    // In this style the child starts the test program afresh and runs this test again up to the
    // death statement, instead of going on from a fork of a process that may have several threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct Case
    {
        const char* version;
    };
    const Case cases[] = { { "4.7.2f1" }, { "1.6.0" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.version);
        BuildSettings* source = MakeSettingsObject<BuildSettings>();
        source->m_Version = c.version;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // Old data can be written without harm to the parent, because the version is checked only
        // while reading.
        ASSERT_TRUE(WriteObjectToVector(*source, data, 0));
        // The child should end inside the read, straight after the version and token, so its copy
        // is never freed and the hashes that follow are not reached.
        EXPECT_EXIT(
            {
                // The console writes to standard output; the death test reads standard error.
                dup2(2, 1);
                BuildSettings* copy = MakeSettingsObject<BuildSettings>();
                ReadObjectFromVector(*copy, data, 0);
            },
            testing::ExitedWithCode(1), "Incompatible build settings.");
        Object::DestroyAndFree(source);
    }
}
