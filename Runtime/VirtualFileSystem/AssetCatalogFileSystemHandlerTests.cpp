/*
 * Tests the asset catalog handler against real files in a temporary folder that stands in for the
 * catalog. The fixture creates the assets, points the platform layer at the folder and mounts a
 * handler for "res:". Some tests go through the mounted file system, others call the handler
 * directly to see its results and positions. The last one runs operations on fresh threads and
 * counts the autoreleased objects they leave behind.
 */
#include "Runtime/VirtualFileSystem/AssetCatalogFileSystemHandler.h"

#include "Platform/Foundation/AutoreleasePool.h"
#include "Platform/Foundation/DataAsset.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>

namespace assetcatalog_test
{
class AssetCatalogTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/asset-catalog-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Folder = pattern;
        ::mkdir((m_Folder + "/a").c_str(), 0700);
        Write("a/b", "catalog bytes");
        Write("empty", "");
        // The directory setting outlives a single test, so the old value is kept for TearDown to
        // put back.
        m_Previous = foundation::GetDataAssetDirectory();
        foundation::SetDataAssetDirectory(m_Folder);
        ASSERT_TRUE(GetFileSystem().Mount(&m_Handler));
    }
    void TearDown() override
    {
        // The file system was given a pointer to a member of this fixture, so it has to be
        // unmounted before the fixture is destroyed.
        GetFileSystem().Unmount(&m_Handler);
        foundation::SetDataAssetDirectory(m_Previous);
        // Undone here for every test, because one of them switches the class off and later tests
        // would find no assets.
        foundation::SetDataAssetClassAvailable(true);
        std::system(("rm -rf '" + m_Folder + "'").c_str());
    }
    void Write(const char* name, const std::string& text)
    {
        FILE* f = std::fopen((m_Folder + "/" + name).c_str(), "wb");
        ASSERT_NE(f, nullptr);
        std::fwrite(text.data(), 1, text.size(), f);
        std::fclose(f);
    }
    // Returns the content or a marker text for the step that failed, so that a table can compare
    // successes and failures as plain strings.
    std::string ReadAll(const char* path)
    {
        FileAccessor file;
        if (!file.Open(path, kFileRead))
            return "<cannot open>";
        // Larger than the 13 bytes of the longest asset, so one read gets everything; count then
        // trims the text to its real length.
        std::string text(64, '\0');
        uint64_t count = 0;
        if (!file.Read(text.size(), text.data(), &count))
            return "<read failed>";
        text.resize(static_cast<size_t>(count));
        return text;
    }

    AssetCatalogFileSystemHandler m_Handler{ "res:" };
    std::string m_Folder;
    std::string m_Previous;
};
}
using namespace assetcatalog_test;

TEST_F(AssetCatalogTest, PathsNameAssetsAfterThePrefix)
{
    struct Case
    {
        const char* path;
        std::string expected;
        uint64_t size;
    };
    const Case cases[] = {
        { "res:/a/b", "catalog bytes", 13 },
        { "res:a/b", "catalog bytes", 13 },
        { "res:///a/b", "catalog bytes", 13 },
        { "res:empty", "", 0 },
        { "res:missing", "<cannot open>", 0 },
        { "res:a", "<cannot open>", 0 },          // a folder is no asset
        { "res:../escape", "<cannot open>", 0 },  // names stay inside the catalog
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadAll(c.path), c.expected);
        // Built from the path alone, so the handler check below proves that the mounted file
        // system picked this handler, even for names without an asset.
        const FileSystemEntry entry(c.path);
        EXPECT_EQ(entry.Handler(), &m_Handler);
        EXPECT_EQ(entry.Size(), c.size);
        // Ties existence to the open result: the marker text stands for the rows whose asset must
        // not be found, while the empty asset does exist.
        EXPECT_EQ(entry.Exists(), c.expected != "<cannot open>");
    }
    EXPECT_EQ(m_Handler.GetAssetName("res:/Textures/Logo"), "Textures/Logo");
}

TEST_F(AssetCatalogTest, OpenFilesReadSeekAndClose)
{
    FileSystemEntry entry("res:a/b");
    EXPECT_FALSE(m_Handler.Close(entry)); // never opened
    EXPECT_FALSE(m_Handler.Open(entry, kFileWrite, 0));
    ASSERT_TRUE(m_Handler.Open(entry, kFileRead, 0));
    char buffer[32] = {};
    uint64_t count = 0;
    // "bytes" begins at index 8 of the 13 bytes, so only 5 of the 100 requested are delivered.
    EXPECT_TRUE(m_Handler.ReadAt(entry, 8, 100, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "bytes");
    EXPECT_TRUE(m_Handler.ReadAt(entry, 14, 1, buffer, &count)); // past the end: nothing, still true
    EXPECT_EQ(count, 0u);
    struct Case
    {
        int64_t offset;
        int origin;
        bool ok;
        uint64_t position;
    };
    // The rows build on each other and must keep their order: 3, then 3 + 2 = 5, then 13 - 5 = 8,
    // then 13. One more step forward is refused and stays at 13. The last row uses an origin that
    // is none of the three named ones, so its offset 4 is ignored and the position becomes 0.
    const Case cases[] = {
        { 3, kFileOriginBegin, true, 3 }, { 2, kFileOriginCurrent, true, 5 }, { 5, kFileOriginEnd, true, 8 },
        { 0, kFileOriginEnd, true, 13 },   { 1, kFileOriginCurrent, false, 13 }, { 4, 0, true, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset * 10 + c.origin);
        EXPECT_EQ(m_Handler.Seek(entry, c.offset, static_cast<FileOrigin>(c.origin)), c.ok);
        EXPECT_EQ(m_Handler.Position(entry), c.position);
    }
    // Starts at 0, where the last row left the position.
    EXPECT_TRUE(m_Handler.Read(entry, 7, buffer, &count));
    EXPECT_EQ(std::string(buffer, count), "catalog");
    EXPECT_TRUE(m_Handler.Close(entry));
    EXPECT_FALSE(m_Handler.Close(entry));
}

TEST_F(AssetCatalogTest, WithoutTheDataAssetClassEveryLookupFails)
{
    foundation::SetDataAssetClassAvailable(false);
    ConsoleCapture console;
    const FileSystemEntry entry("res:a/b");
    EXPECT_FALSE(entry.Exists());
    // Repeated on purpose for the count below: the message has to come again for a lookup that
    // already failed.
    EXPECT_FALSE(entry.Exists());
    EXPECT_EQ(entry.Size(), 0u);
    size_t lines = 0;
    for (const ConsoleCapture::Line& line : console.Lines())
        lines += line.text.find("Asset catalog file system is since iOS9 (path: \"a/b\")") != std::string::npos;
    // Two Exists calls and one Size call make three lookups with one line each.
    EXPECT_EQ(lines, 3u);
}

// Each operation that calls the platform drains what the platform autoreleased before it
// returns, so a worker thread without a pool of its own does not gather temporary objects.
TEST_F(AssetCatalogTest, PlatformCallsLeaveNothingAutoreleasedOnTheCallersThread)
{
    // The platform hands the asset name's string out autoreleased.
    size_t leftByPlatform = 0;
    // Measures the platform call without any pool on a new thread. The count of 1 shows that the
    // counter notices leftovers, which gives the zeros expected below their meaning.
    std::thread([&] {
        foundation::DataAsset::CreateWithName("a/b")->Release();
        leftByPlatform = foundation::GetAutoreleasedCount();
    }).join();
    EXPECT_EQ(1u, leftByPlatform);

    struct Case
    {
        const char* name;
        // A plain function pointer accepts only lambdas without captures, so the handler is passed
        // in as an argument.
        void (*run)(AssetCatalogFileSystemHandler& handler);
    };
    const Case cases[] = {
        { "open, read, close",
          [](AssetCatalogFileSystemHandler& handler) {
              FileSystemEntry entry("res:a/b");
              char buffer[8];
              uint64_t count = 0;
              EXPECT_TRUE(handler.Open(entry, kFileRead, 0));
              EXPECT_TRUE(handler.ReadAt(entry, 0, sizeof(buffer), buffer, &count));
              EXPECT_EQ(8u, count);
              EXPECT_TRUE(handler.Close(entry));
          } },
        { "open of a missing asset",
          [](AssetCatalogFileSystemHandler& handler) {
              FileSystemEntry entry("res:missing");
              EXPECT_FALSE(handler.Open(entry, kFileRead, 0));
          } },
        { "size of a closed file",
          [](AssetCatalogFileSystemHandler& handler) { EXPECT_EQ(13u, handler.Size(FileSystemEntry("res:a/b"))); } },
        { "exists", [](AssetCatalogFileSystemHandler& handler) { EXPECT_TRUE(handler.Exists(FileSystemEntry("res:a/b"))); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A value the thread must overwrite, so a zero cannot come from the initialisation.
        size_t left = 1000;
        // A new thread for each case keeps objects left by one case, or by the test's own thread,
        // out of the next count.
        std::thread([&] {
            c.run(m_Handler);
            left = foundation::GetAutoreleasedCount();
        }).join();
        EXPECT_EQ(0u, left);
    }
}
