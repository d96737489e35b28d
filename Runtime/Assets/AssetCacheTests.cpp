/*
 * Runs the asset cache's functions against real folders on disk and checks both their results and
 * the files they leave behind. A fixture gives each test a fresh temporary library folder and sets
 * it as the process-wide caching library, so the relative names "Shared" and "Temp" resolve inside
 * it. Tests build entries as folders with a "data" file and an optional "__info" file, then open,
 * index, trim, move or clean them. Because the library folder is process-wide state, two of these
 * tests cannot run at once in one process.
 */
#include "Runtime/Assets/AssetCache.h"

#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Core/StringUtilities.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace assetcache_tests
{
class AssetCacheTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the X characters in place, so the name must be a writable array and
        // not a pointer to a literal.
        char name[] = "/tmp/orvex-assetcache-XXXXXX";
        ASSERT_NE(nullptr, mkdtemp(name));
        m_Library = name;
        SetCachingLibraryFolder(m_Library);
    }
    void TearDown() override
    {
        // The setting is process-wide and would otherwise still name the deleted folder when the
        // next test starts.
        SetCachingLibraryFolder(core::string());
        DeletePathRecursive(m_Library);
    }
    // Passing false yields the path without creating the folder. The move tests depend on this,
    // since a destination that exists makes a move fail.
    core::string CachePath(const char* relative) { return GetCachingPath(relative, false); }
    static bool WriteText(const core::string& path, const std::string& text) { return WriteBytesToFile(text.data(), text.size(), path); }
    // The result of the read is not checked here, so a failed read shows up as a text mismatch in
    // the caller's expectation.
    static std::string ReadText(const core::string& path)
    {
        core::string text;
        ReadStringFromFile(&text, path);
        return std::string(text.c_str(), text.size());
    }
    // An entry folder holding one file of `bytes` bytes and, with time >= 0, an entry info.
    core::string MakeEntry(const char* name, size_t bytes, int64_t time)
    {
        const core::string folder = GetCachingPath(JoinPath("Shared", name), true);
        WriteText(JoinPath(folder.view(), "data"), std::string(bytes, 'x'));
        // A negative time leaves the folder without "__info", which is how the indexing test gets
        // an entry with no recorded last use.
        if (time >= 0)
            WriteCacheEntryInfo(folder, { "data" }, time);
        return folder;
    }

    core::string m_Library;
};

// Whole seconds, the unit of the last-use and expiration values the tests compare it with.
int64_t Now()
{
    return static_cast<int64_t>(std::time(nullptr));
}
} // namespace assetcache_tests

using namespace assetcache_tests;

// Checks the cache's own "__info" in both directions: the exact text written for one entry, then
// what is taken from complete, short and empty texts.
TEST_F(AssetCacheTest, CacheInfoIsWrittenAndReadAs64BitDecimals)
{
    ASSERT_FALSE(GetCachingPath("Shared", true).empty());
    Cache cache;
    OpenCache(cache, "Shared", false);
    // 4102444800 is above 2147483647, the largest signed 32-bit value, so a narrowed time would
    // change the text expected below.
    AddCacheEntry(cache, MakeEntry("a", 4, 4102444800LL), 4); // a last use after 2038
    WriteCacheInfo(cache, false);
    // The expiration comes first and the entry's last use is the third line, each line ending in a
    // newline, the last one too.
    const std::string expected = std::to_string(cache.GetExpirationTime()) + "\n1\n4102444800\n";
    EXPECT_EQ(expected, ReadText(JoinPath(CachePath("Shared").view(), "__info")));

    struct Case
    {
        const char* text;
        int64_t expiration; // -1: the default (now + 150 days)
        bool counts;
    };
    // The returned flag and the expiration are checked separately: "5\n0\n0\n" returns false and
    // still sets the expiration to 5.
    const Case cases[] = {
        { "4102444800\n1\n4102444800\n", 4102444800LL, true },
        { "1700000000\n1\n0\n", 1700000000LL, true },
        { "4102444800\n1\n", 4102444800LL, false }, // two lines: expiration taken, not read
        { "5\n0\n0\n", 5, false },
        { "", -1, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteText(JoinPath(CachePath("Shared").view(), "__info"), c.text));
        // A new Cache for each case keeps an expiration taken from the previous text from passing
        // as this one's.
        Cache reread;
        // Taken before the cache is opened, so it is a lower bound for the default expiration even
        // if the clock ticks during the calls.
        const int64_t before = Now();
        OpenCache(reread, "Shared", false);
        EXPECT_EQ(c.counts, ReadCacheInfo(reread, CachePath("Shared")));
        if (c.expiration >= 0)
            EXPECT_EQ(c.expiration, reread.GetExpirationTime());
        else
            EXPECT_GE(reread.GetExpirationTime(), before + Cache::kExpirationDelay);
    }
}

// Checks an entry's "__info": the exact text written, the same values read back, and the handling
// of damaged texts.
TEST_F(AssetCacheTest, EntryInfoRoundTrip)
{
    const core::string folder = GetCachingPath("Shared/entry", true);
    ASSERT_TRUE(WriteCacheEntryInfo(folder, { "a", "b" }, 4102444801LL));
    // The lines are -1, the last use, the number of names and then one name per line. The first
    // case below shows that the count is compared with the names that follow.
    EXPECT_EQ("-1\n4102444801\n2\na\nb\n", ReadText(JoinPath(folder.view(), "__info")));
    int64_t time = 0;
    std::vector<core::string> names;
    ASSERT_TRUE(ReadCacheEntryInfo(folder, &time, &names));
    EXPECT_EQ(4102444801LL, time);
    EXPECT_EQ((std::vector<core::string>{ "a", "b" }), names);

    struct Case
    {
        const char* text;
        bool valid;
        int64_t time;
        size_t names;
    };
    // In the first case 3 names are announced and 2 follow: the read still succeeds with time 77
    // but gives no names. A wrong first line or a missing time makes the whole read fail.
    const Case cases[] = {
        { "-1\n77\n3\na\nb\n", true, 77, 0 }, // fewer names than announced: the listing is dropped
        { "1\n77\n0\n", false, 0, 0 },        // not an entry info
        { "-1\n", false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        ASSERT_TRUE(WriteText(JoinPath(folder.view(), "__info"), c.text));
        // Without this reset the 77 and any names from an earlier case could remain in the outputs
        // and hide what the failing reads do.
        time = 0;
        names.clear();
        EXPECT_EQ(c.valid, ReadCacheEntryInfo(folder, &time, &names));
        EXPECT_EQ(c.time, time);
        EXPECT_EQ(c.names, names.size());
    }
}

// Follows one cache through its life: indexing five folders, dropping the expired one, evicting
// around a lock, touching an entry and finally emptying the cache.
TEST_F(AssetCacheTest, IndexingDropsExpiredEntriesAndEvictsLeastRecentlyUsed)
{
    const int64_t now = Now();
    // Last used 100 seconds longer ago than the expiration delay allows, so indexing has to delete
    // the folder itself, not just leave it out of the list.
    const core::string expired = MakeEntry("expired", 10, now - Cache::kExpirationDelay - 100);
    // The number after the '@' in the folder name is expected back as atNumber 7.
    const core::string noInfo = MakeEntry("noinfo@7", 20, -1);
    const core::string older = MakeEntry("older", 30, now - 1000);
    const core::string recent = MakeEntry("recent", 40, now - 10);
    const core::string future = MakeEntry("future", 50, 4102444800LL);

    Cache cache;
    OpenCache(cache, "Shared", true);
    // The entries and the byte count are complete only once indexing has finished, so the wait
    // comes before every check.
    cache.WaitForIndex();
    EXPECT_TRUE(cache.IsReady());
    EXPECT_FALSE(IsDirectoryCreated(expired));
    const std::vector<CacheEntry> entries = cache.GetEntries();
    // Five folders less the expired one, ordered by last use: noinfo (0), older, recent, future.
    ASSERT_EQ(4u, entries.size());
    EXPECT_EQ(noInfo, entries[0].path); // no entry info: time 0, first to go
    EXPECT_EQ(0, entries[0].lastUsed);
    EXPECT_EQ(7, entries[0].atNumber);
    EXPECT_EQ(older, entries[1].path);
    EXPECT_EQ(4102444800LL, entries[3].lastUsed);
    // Sizes include the info files.
    EXPECT_EQ(GetDirectorySize(noInfo) + GetDirectorySize(older) + GetDirectorySize(recent) + GetDirectorySize(future), cache.GetBytesUsed());
    EXPECT_GT(GetDirectorySize(recent), 40u);

    // The least recently used entry is in use: the next one goes instead.
    LockCacheFolder(cache, noInfo);
    // With the maximum equal to the bytes in use there is no free space, so asking for a single
    // byte forces an eviction.
    cache.SetMaximumBytes(cache.GetBytesUsed());
    EXPECT_TRUE(MakeRoomInCache(cache, 1));
    EXPECT_TRUE(IsDirectoryCreated(noInfo));
    EXPECT_FALSE(IsDirectoryCreated(older));
    // The lock kept this entry from eviction. It must be gone before the last step, which expects
    // the cache to end up empty.
    UnlockCacheFolder(cache, noInfo);

    // Touching moves an entry to the most recent end.
    TouchCacheEntry(cache, noInfo, 4102444900LL);
    // 4102444900 is 100 seconds later than the future entry's time, so the touched entry passes
    // both remaining entries, from front to back.
    EXPECT_EQ(noInfo, cache.GetEntries().back().path);

    // Asking for more than everything evicts all and still fails.
    EXPECT_FALSE(MakeRoomInCache(cache, cache.GetMaximumBytes() + 1));
    EXPECT_TRUE(cache.GetEntries().empty());
}

// Checks the folder names derived from URLs, with and without a version hash.
TEST_F(AssetCacheTest, CachedFileNames)
{
    // Bytes 0 to 15 make a version that differs from the default Hash128, which the cases without
    // a version pass.
    Hash128 version;
    for (int i = 0; i < 16; ++i)
        version.SetByte(i, static_cast<uint8_t>(i));
    struct Case
    {
        const char* url;
        bool withVersion;
        const char* expected;
    };
    // The first three cases share one name: the directories before the last slash and everything
    // from the '?' on have no influence, even when the query is empty.
    const Case cases[] = {
        { "http://example.com/bundles/file.bundle?v=3&x=y", false, "9fa9c8bb809f7ab586ab8f7521e5e5031b402bc9" },
        { "http://example.com/bundles/file.bundle", false, "9fa9c8bb809f7ab586ab8f7521e5e5031b402bc9" },
        { "file.bundle?", false, "9fa9c8bb809f7ab586ab8f7521e5e5031b402bc9" },
        { "http://example.com/file.bundle?v=1", true, "c781265968d6770eae7050ebbda1569839a41e9b" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(core::string(c.expected), GetCachedFileName(c.url, c.withVersion ? version : Hash128()));
    }
}

// A move never merges or overwrites: with an existing destination it fails, logs one message and
// leaves both folders in place.
TEST_F(AssetCacheTest, MovingOntoAnExistingFolderFails)
{
    const core::string source = GetCachingPath("Temp/source", true);
    const core::string destination = GetCachingPath("Shared/destination", true);
    {
        // The inner block ends this capture before the later one starts, so each sees only its own
        // move's messages.
        LogCapture capture;
        EXPECT_FALSE(MoveCacheFolder(source, destination));
        EXPECT_EQ(1u, capture.Count(std::string("Unable to move cache folder '") + source.c_str() + "' to '" + destination.c_str() +
                                    "': destination exists"));
    }
    EXPECT_TRUE(IsDirectoryCreated(source));
    EXPECT_TRUE(IsDirectoryCreated(destination));

    const core::string moved = CachePath("Shared/moved");
    EXPECT_TRUE(MoveCacheFolder(source, moved));
    EXPECT_FALSE(IsDirectoryCreated(source));
    EXPECT_TRUE(IsDirectoryCreated(moved));

    // The earlier move already took the source away, so this one fails for a missing source and
    // logs an error code.
    LogCapture capture;
    EXPECT_FALSE(MoveCacheFolder(source, CachePath("Shared/again")));
    EXPECT_TRUE(capture.Contains("error code - "));
}

// A folder written through another handler (a memory file system here) still moves into the
// cache: the move copies across handlers and removes the source.
TEST_F(AssetCacheTest, AFolderMovesIntoTheCacheFromAnotherHandler)
{
    MemoryFileSystem memory("mem:/");
    ASSERT_TRUE(GetFileSystem().Mount(&memory));
    ASSERT_TRUE(FileSystemEntry("mem:/download").CreateAsDir());
    {
        FileAccessor file;
        uint64_t count = 0;
        ASSERT_TRUE(file.Open("mem:/download/data", kFileWrite) && file.Write(5, "bytes", &count) && file.Close());
    }
    // Creates the parent of the destination. The destination itself must not exist yet.
    GetCachingPath("Shared", true);
    const core::string moved = CachePath("Shared/fromMemory");
    EXPECT_TRUE(MoveCacheFolder("mem:/download", moved));
    EXPECT_EQ("bytes", ReadText(moved + "/data"));
    EXPECT_FALSE(FileSystemEntry("mem:/download").Exists());
    // The mount refers to a local object, so it has to end before that object goes out of scope.
    GetFileSystem().Unmount(&memory);
}

// A temporary folder belongs to whoever holds the lock on its "__lock" file, and cleaning deletes
// the folders nobody holds.
TEST_F(AssetCacheTest, TemporaryFoldersAndTheirLocks)
{
    const core::string first = GetCachingTempPath();
    const core::string second = GetCachingTempPath();
    ASSERT_FALSE(first.empty());
    EXPECT_NE(first, second);
    // The slash is part of the prefix, so a sibling whose name merely starts with "Temp" would not
    // pass.
    EXPECT_TRUE(StartsWith(first, (CachePath("Temp") + core::string("/")).c_str()));

    const core::string lockPath = JoinPath(first.view(), "__lock");
    File lock;
    ASSERT_TRUE(lock.Open(lockPath, kFileWrite));
    ASSERT_TRUE(lock.Lock(kFileLockExclusive));
    CleanCachingTempFolder();
    EXPECT_TRUE(IsDirectoryCreated(first)); // held by its user
    EXPECT_FALSE(IsDirectoryCreated(second));
    // Closing the file gives up the lock, so the next cleaning removes the folder it spared
    // before.
    lock.Close();
    CleanCachingTempFolder();
    EXPECT_FALSE(IsDirectoryCreated(first));

    // With no library folder there is nowhere to put a temporary folder: the result is empty and
    // the failure is logged.
    SetCachingLibraryFolder(core::string());
    LogCapture capture;
    EXPECT_TRUE(GetCachingTempPath().empty());
    EXPECT_TRUE(capture.Contains("Failed to get Caching Temp directory!"));
}

// Readiness is expected straight after InitCaching, before the wait for the shared cache's index.
TEST_F(AssetCacheTest, InitCachingOpensTheSharedCache)
{
    CachingManager manager;
    InitCaching(manager);
    ASSERT_NE(nullptr, manager.GetCurrentCache());
    EXPECT_TRUE(manager.IsReady());
    EXPECT_TRUE(manager.GetEntryFormatFlag());
    EXPECT_EQ(core::string("Shared"), manager.GetCurrentCache()->GetName());
    manager.GetCurrentCache()->WaitForIndex();
    // The default maximum is the largest signed 64-bit value, so in practice size alone evicts
    // nothing until a limit is set.
    EXPECT_EQ(static_cast<uint64_t>(INT64_MAX), manager.GetCurrentCache()->GetMaximumBytes());
}
