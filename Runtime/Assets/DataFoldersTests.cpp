/*
 * Installs its own folder queries and checks the paths built from their answers. The queries
 * return the text of global strings, so a test changes an answer by assigning a string, without
 * installing the queries again. The fixture provides a temporary root and removes the queries
 * afterwards.
 */
#include "Runtime/Assets/DataFolders.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace datafolders_tests
{
// The queries are plain function pointers without user data, so their answers have to live in
// globals, which also keep the returned characters alive after the call.
std::string s_Bundle;
std::string s_Documents;
std::string s_Caches;
const char* Bundle() { return s_Bundle.c_str(); }
const char* Documents() { return s_Documents.c_str(); }
const char* Caches() { return s_Caches.c_str(); }

class DataFoldersTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char name[] = "/tmp/orvex-datafolders-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Root = name;
        PlatformFolderQueries queries;
        queries.bundlePath = &Bundle;
        queries.documentsFolder = &Documents;
        queries.cachesFolder = &Caches;
        SetPlatformFolderQueries(queries);
    }
    void TearDown() override
    {
        // Default queries are all null, which brings back the machine's own folders for later
        // tests.
        SetPlatformFolderQueries(PlatformFolderQueries());
        DeletePathRecursive(core::string(m_Root.c_str()));
    }
    std::string m_Root;
};

TEST_F(DataFoldersTest, BundleFoldersAreJoinedFromTheBundlePath)
{
    // This path need not exist, as the data and streaming folders are only joined and never
    // created.
    s_Bundle = "/opt/game/Game.app";
    EXPECT_EQ(std::string("/opt/game/Game.app/Data"), GetDataFolder().c_str());
    EXPECT_EQ(std::string("/opt/game/Game.app/Data/Raw"), GetStreamingAssetsFolder().c_str());
    EXPECT_EQ(std::string("Shared"), GetSharedCacheName().c_str());
}

TEST_F(DataFoldersTest, PlatformFoldersAreCreatedOrEmpty)
{
    // A regular file where a parent folder should be: nothing can be created below it.
    const std::string blocker = m_Root + "/file";
    WriteBytesToFile("x", 1, core::string(blocker.c_str()));
    struct Case
    {
        std::string folder;
        std::string expected;
    };
    // One table serves both getters, since they share the rule of returning an existing or newly
    // created folder, or else an empty string.
    const Case cases[] = {
        { m_Root, m_Root },                                         // exists: as it is
        { m_Root + "/a/b/Documents", m_Root + "/a/b/Documents" }, // made with its parents
        { "", "" },                                                 // the platform has none
        { blocker + "/Documents", "" },                             // cannot be made
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.folder);
        s_Documents = c.folder;
        s_Caches = c.folder;
        // Keeps messages from the case that cannot be created out of the test output.
        LogCapture quiet;
        EXPECT_EQ(c.expected, GetPersistentDataFolder().c_str());
        EXPECT_EQ(c.expected, GetTemporaryCacheFolder().c_str());
        if (!c.expected.empty())
        {
            EXPECT_TRUE(IsDirectoryCreated(core::string(c.expected.c_str())));
        }
    }
}
} // namespace datafolders_tests
