/*
 * Streams built archives through a real converter into the destination, against a small cache on
 * the local disk. The fixture gives each test its own temporary root, Stream feeds the archive in
 * pieces, and ReadData unpacks what was written so it can be compared with the source data. The
 * tests cover a commit to the cache, the fallback to memory and the replacement of an existing
 * entry.
 */
#include "Runtime/AssetBundles/AssetBundleStreamDestination.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/ArchiveStorageReader.h"
#include "Runtime/VirtualFileSystem/Testing/ArchiveTestBuilder.h"
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <dirent.h>
#include <set>
#include <string>
#include <sys/stat.h>

using namespace archivetest;

namespace assetbundlestreamdestination_test
{
// A folder that does not exist gives an empty set, which the memory test relies on when the cache
// root was never made.
std::set<std::string> ListDisk(const std::string& folder)
{
    std::set<std::string> names;
    if (DIR* dir = ::opendir(folder.c_str()))
    {
        while (dirent* item = ::readdir(dir))
        {
            if (std::string(item->d_name) != "." && std::string(item->d_name) != "..")
                names.insert(item->d_name);
        }
        ::closedir(dir);
    }
    return names;
}

// A bundle cache on the local disk: "<root>/<cache path>" folders, temporary folders under
// "<root>/Temp", a free-space figure the test sets and nothing to evict.
class DiskCache : public IBundleCache
{
public:
    explicit DiskCache(std::string root) : m_Root(std::move(root)) {}
    bool GetCompressionEnabled() override { return compression; }
    // An empty path means the root itself, and "bundle-hash" gives "<root>/bundle-hash". Just the
    // root is ever created here, never the entry folder.
    core::string GetCacheFolderPath(const core::string& cachePath, bool createRoot) override
    {
        if (createRoot)
            ::mkdir(m_Root.c_str(), 0700);
        return cachePath.empty() ? core::string(m_Root.c_str()) : core::string((m_Root + "/" + cachePath.c_str()).c_str());
    }
    uint64_t GetFreeSpace() override { return freeSpace; }
    // Always refuses, so setting freeSpace below the need leads straight to the memory fallback.
    bool MakeSpace(uint64_t) override { return false; }
    // Creates the parents and returns a fixed name; the destination creates the folder itself.
    core::string CreateTempFolder() override
    {
        ::mkdir(m_Root.c_str(), 0700);
        ::mkdir((m_Root + "/Temp").c_str(), 0700);
        return (m_Root + "/Temp/0123456789abcdef0123456789abcdef").c_str();
    }
    uint64_t WriteCacheInfo(const core::string& folder, const std::vector<core::string>& files) override { return WriteCacheInfoFile(folder, files); }
    bool MoveCacheFolder(const core::string& from, const core::string& to) override
    {
        // Refuses a target that exists, so replacing an entry works only if the destination has
        // deleted the old one beforehand.
        struct stat info;
        return ::stat(to.c_str(), &info) != 0 && std::rename(from.c_str(), to.c_str()) == 0;
    }
    // inUse and entries record what the destination reports, for the tests to inspect.
    void MarkInUse(const core::string& folder) override { inUse.insert(folder.c_str()); }
    void ReleaseCacheFolder(const core::string& folder) override { inUse.erase(folder.c_str()); }
    void AddCacheEntry(const core::string& folder, uint64_t bytes) override { entries[folder.c_str()] = bytes; }

    bool compression = false;
    // 1 GiB, far more than the archives built here need.
    uint64_t freeSpace = 1u << 30;
    std::set<std::string> inUse;
    std::map<std::string, uint64_t> entries;

private:
    std::string m_Root;
};

class StreamDestinationTest : public testing::Test
{
protected:
    void SetUp() override
    {
        CreateFileSystem();
        // A writable array, because mkdtemp fills in the placeholder characters in place.
        char pattern[] = "/tmp/bundle-cache-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    // Runs after the locals of the test body are gone, so the destination has already closed its
    // lock file.
    void TearDown() override { std::system(("rm -rf '" + m_Root + "'").c_str()); }

    // Streams the archive through a converter into the destination; true when it finished.
    bool Stream(AssetBundleStreamDestination& destination, const Bytes& archive)
    {
        // The converter ends with this function. The destination keeps the pointer, but
        // CommitToCache and Abandon, which the tests call afterwards, do not use it.
        ArchiveStorageConverter converter(&destination, false);
        destination.SetConverter(&converter);
        // Small pieces make the header and blocks arrive over several calls. An archive of 10000
        // bytes would be fed as 4096, 4096 and 1808.
        for (size_t at = 0; at < archive.size(); at += 4096)
        {
            if (converter.Feed(archive.data() + at, std::min<size_t>(4096, archive.size() - at)) < 0)
                return false;
        }
        return converter.Finish(nullptr);
    }
    // Returns the unpacked contents of "__data", or nothing when the archive cannot be opened, so
    // a failure shows up as a mismatch in the caller.
    static Bytes ReadData(const core::string& folder)
    {
        ArchiveStorageReader* reader = ORVEX_NEW(ArchiveStorageReader, kMemFile)();
        Bytes out;
        if (reader->InitializeFromPath(JoinPath(folder.c_str(), "__data").c_str(), 0) == 0)
        {
            out.resize(reader->GetTotalUncompressedSize());
            uint64_t count = 0;
            reader->Read(0, out.size(), out.data(), &count);
            // Cut to the bytes really read, so a short read cannot pass as zero-filled data.
            out.resize(count);
            reader->CloseFile();
        }
        reader->Release();
        return out;
    }

    std::string m_Root;
};
}
using namespace assetbundlestreamdestination_test;

TEST_F(StreamDestinationTest, CommittedBundlesLandInTheCacheWithTheirHeader)
{
    // Two blocks of 40000 and 30000 bytes hold one node of 70000, so the node spans a block
    // boundary.
    const BuiltArchive built = BuildArchive({ { 1, false, 40000 }, { 1, false, 30000 } }, { { "CAB-1234", 0, 70000, 4 } });
    for (bool compression : { false, true })
    {
        SCOPED_TRACE(compression);
        DiskCache cache(m_Root + "/cache");
        cache.compression = compression;
        AssetBundleStreamDestination destination(&cache, "bundle-hash", "bundle");
        // The header contains the time of writing. The clock is read before and after, and any
        // second in between is accepted.
        const int64_t before = std::time(nullptr);
        ASSERT_TRUE(Stream(destination, built.archive));
        EXPECT_TRUE(destination.IsPathInCache());
        // Before the commit the archive is still in the temporary folder, with its lock and
        // without a header.
        EXPECT_EQ(ListDisk(destination.GetPath().c_str()), (std::set<std::string>{ "__data", "__lock" }));
        ASSERT_TRUE(destination.CommitToCache());
        const std::string folder = m_Root + "/cache/bundle-hash";
        EXPECT_EQ(destination.GetPath(), folder.c_str());
        // The commit has swapped the lock file for the header.
        EXPECT_EQ(ListDisk(folder), (std::set<std::string>{ "__data", "__info" }));
        core::string info;
        ASSERT_TRUE(ReadStringFromFile(&info, JoinPath(folder.c_str(), "__info")));
        const int64_t after = std::time(nullptr);
        bool matches = false;
        for (int64_t t = before; t <= after; ++t)
            matches = matches || info == FormatCacheInfo(t, { core::string("__data") });
        EXPECT_TRUE(matches) << info.c_str();
        EXPECT_EQ(std::string(info.c_str()).substr(0, 3), "-1\n");
        EXPECT_EQ(ReadData(destination.GetPath()), built.data);
        EXPECT_EQ(cache.inUse.count(folder), 1u);
        // The recorded size is the archive as stored on disk plus the header, not the unpacked
        // data.
        EXPECT_EQ(cache.entries[folder], GetFileLength(JoinPath(folder.c_str(), "__data")) + info.size());
        // Without this the destructor would report the folder to the cache as no longer used.
        destination.ReleaseOwnership();
        // Both passes use the same entry path, so the second starts without an old entry.
        std::system(("rm -rf '" + folder + "'").c_str());
    }
}

TEST_F(StreamDestinationTest, WithoutCachingTheArchiveStaysInMemory)
{
    const BuiltArchive bundle = BuildArchive({ { 2, false, 20000 } }, { { "CAB-1234", 0, 20000, 4 } });
    // With this archive form the directory is not available when the header is ready, which brings
    // out the fixed folder name.
    const BuiltArchive web = BuildLegacyStreamArchive(true, { { "CAB-77", MakeData(5000, 2) } });
    struct Case
    {
        const char* name;
        const Bytes* archive;
        const char* cachePath;
        uint64_t freeSpace;
        const char* prefix;
        const char* warning;
    };
    // In the second row 100 free bytes are too few and MakeSpace refuses, so a load that asked for
    // caching ends up in memory with a warning. A null warning is not checked.
    const Case cases[] = {
        { "no cache path", &bundle.archive, "", 1u << 30, "mem:/CAB-1234", nullptr },
        { "no room", &bundle.archive, "bundle-hash", 100, "mem:/CAB-1234", "Not enough space in cache to write file." },
        { "directory not known yet", &web.archive, "", 1u << 30, "mem:/OrvexAssetBundle", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DiskCache cache(m_Root + "/cache");
        cache.freeSpace = c.freeSpace;
        LogCapture capture;
        // Compared as a difference, so uses held elsewhere do not matter.
        const int usesBefore = GetFileSystem().MemoryFileSystemUseCount();
        {
            AssetBundleStreamDestination destination(&cache, c.cachePath, "bundle");
            ASSERT_TRUE(Stream(destination, *c.archive));
            EXPECT_FALSE(destination.IsPathInCache());
            const std::string path = destination.GetPath().c_str();
            // Searching backwards from position 0 can match only at the start, so this is a prefix
            // test.
            EXPECT_EQ(path.rfind(c.prefix, 0), 0u) << path;
            // The generated part of the folder name is 32 characters long.
            EXPECT_EQ(path.size(), std::strlen(c.prefix) + 32);
            EXPECT_EQ(GetFileSystem().MemoryFileSystemUseCount(), usesBefore + 1);
            EXPECT_TRUE(destination.CommitToCache()); // nothing to commit
            // Holds for the row without room as well: its path "bundle-hash" was cleared by the
            // fallback.
            EXPECT_TRUE(destination.GetCachePath().empty());
            if (c.archive == &bundle.archive)
            {
                EXPECT_EQ(ReadData(destination.GetPath()), bundle.data);
            }
            if (c.warning != nullptr)
            {
                EXPECT_TRUE(capture.Contains(c.warning));
            }
            EXPECT_TRUE(FileSystemEntry(path.c_str()).Exists());
            // Nothing reached the disk.
            EXPECT_TRUE(ListDisk(m_Root + "/cache").empty() || ListDisk(m_Root + "/cache/Temp").empty());
            // Called explicitly so the use count can be checked here. The destructor calls it
            // again, and that call must not return a second use.
            destination.Abandon();
            EXPECT_EQ(GetFileSystem().MemoryFileSystemUseCount(), usesBefore);
        }
    }
}

TEST_F(StreamDestinationTest, AnExistingEntryIsReplaced)
{
    const BuiltArchive built = BuildArchive({ { 0, false, 1000 } }, { { "CAB-9", 0, 1000, 4 } });
    DiskCache cache(m_Root + "/cache");
    ::mkdir((m_Root + "/cache").c_str(), 0700);
    ::mkdir((m_Root + "/cache/bundle-hash").c_str(), 0700);
    // The old entry is three bytes that form no archive, so reading back the built data proves it
    // was replaced and not kept.
    WriteBytesToFile("old", 3, (m_Root + "/cache/bundle-hash/__data").c_str());
    AssetBundleStreamDestination destination(&cache, "bundle-hash", "bundle");
    ASSERT_TRUE(Stream(destination, built.archive));
    ASSERT_TRUE(destination.CommitToCache());
    EXPECT_EQ(ReadData(destination.GetPath()), built.data);
    // The committed folder stays where it is, and TearDown removes it with the root.
    destination.ReleaseOwnership();
}
