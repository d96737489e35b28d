/*
 * Checks the life of the global file system: counted mounting of the memory handler, archive
 * installation over a folder, path lookup during an install, and use of the disk after shutdown. A
 * memory file system created by hook functions plays the archive, and s_Archive gives the tests
 * direct access to it. The fixture creates the handlers and a temporary folder for each test and
 * undoes both afterwards. As the file system and the hook state are global, these tests cannot run
 * side by side in one process.
 */
#include "Runtime/VirtualFileSystem/VirtualFileSystem.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <set>
#include <string>
#include <thread>

namespace virtualfilesystem_test
{
// Stands in for the archive library: a memory handler rooted at the data folder, holding
// the files "the archive" contains.
MemoryFileSystem* s_Archive = nullptr;
bool s_MountSucceeds = true;

// The handler is also kept in s_Archive, so a test can add files to it and can tell whether the
// hook ran at all.
FileSystemHandler* CreateArchive(const char* folder)
{
    s_Archive = ORVEX_NEW(MemoryFileSystem, kMemFile)(folder);
    return s_Archive;
}
bool MountArchive(FileSystemHandler*, const char*) { return s_MountSucceeds; }
// Deleted through the type it was created as. Clearing s_Archive lets a test see that shutdown
// disposed of the archive.
void DestroyArchive(FileSystemHandler* handler)
{
    MemoryFileSystem* archive = static_cast<MemoryFileSystem*>(handler);
    ORVEX_DELETE(archive, kMemFile);
    s_Archive = nullptr;
}
const PlayerDataArchiveHooks kHooks = { &CreateArchive, &MountArchive, &DestroyArchive };

// An archive library whose handler creation starts a path resolution on another thread:
// that resolution must not see the file system between the archive's creation and the
// chain becoming the default handler.
std::thread s_Resolver;
// Atomic because the resolver thread writes them while the installing thread polls or later reads.
std::atomic<FileSystemHandler*> s_ResolvedDuringInstall{ nullptr };
std::atomic<bool> s_ResolverDone{ false };
core::string s_ResolverPath;

FileSystemHandler* CreateArchiveWhileResolving(const char* folder)
{
    // Reset before the thread starts; a value left from an earlier run would end the wait below at
    // once.
    s_ResolverDone = false;
    // The thread is left running for the test to join after the install. Joining it here would
    // deadlock: this hook runs under the lock the resolution waits for.
    s_Resolver = std::thread([] {
        s_ResolvedDuringInstall = GetFileSystem().FindHandler(s_ResolverPath.c_str());
        s_ResolverDone = true;
    });
    // Either the resolution has finished, or the install holds the handler list and the
    // resolution is bound to wait for it.
    while (!s_ResolverDone && !GetFileSystem().IsChangingHandlers())
        std::this_thread::yield();
    return CreateArchive(folder);
}
const PlayerDataArchiveHooks kResolvingHooks = { &CreateArchiveWhileResolving, &MountArchive, &DestroyArchive };

class VirtualFileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char pattern[] = "/tmp/orvex-vfs-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
        CreateFileSystem();
        s_MountSucceeds = true;
    }
    void TearDown() override
    {
        // The hooks stay set until DestroyFileSystem has run, because it frees the archive handler
        // through them.
        DestroyFileSystem();
        SetPlayerDataArchiveHooks(nullptr);
        DeletePathRecursive(m_Root);
    }
    core::string m_Root;
};
}
using namespace virtualfilesystem_test;

// Before the first acquire, "mem:/x" is an ordinary relative path to the local handler, so it
// resolves below the local base folder.
TEST_F(VirtualFileSystemTest, MemoryHandlerIsMountedWhileAcquired)
{
    FileSystem& fs = GetFileSystem();
    MemoryFileSystem* memory = GetMemoryFileSystem();
    ASSERT_NE(memory, nullptr);
    EXPECT_EQ(fs.FindHandler("mem:/x"), &fs.LocalHandler());
    EXPECT_EQ(fs.ToAbsolute("mem:/x"), JoinPath(fs.GetLocalFileSystem().ToAbsolute("").view(), "mem:/x"));

    // Two acquires share one mount and the count goes 2, 1, 0: the first release leaves it mounted
    // and the second unmounts it.
    EXPECT_EQ(fs.AcquireMemoryFileSystem(), memory);
    EXPECT_EQ(fs.AcquireMemoryFileSystem(), memory);
    fs.ReleaseMemoryFileSystem();
    EXPECT_TRUE(fs.IsMounted(memory)); // one user is left
    EXPECT_EQ(fs.FindHandler("mem:/x"), memory);
    EXPECT_EQ(fs.ToAbsolute("mem:/x"), "mem:/x");
    fs.ReleaseMemoryFileSystem();
    EXPECT_FALSE(fs.IsMounted(memory));
    fs.ReleaseMemoryFileSystem(); // unbalanced: no effect
    EXPECT_EQ(fs.MemoryFileSystemUseCount(), 0);
    EXPECT_EQ(fs.AcquireMemoryFileSystem(), memory);
    EXPECT_TRUE(fs.IsMounted(memory));
    fs.ReleaseMemoryFileSystem();
}

// Hooks are set here, so the missing file is the sole reason for the failure.
TEST_F(VirtualFileSystemTest, MissingArchiveKeepsTheLocalDisk)
{
    SetPlayerDataArchiveHooks(&kHooks);
    const core::string archive = JoinPath(m_Root.view(), "data.orvex3d");
    ConsoleCapture console;
    EXPECT_FALSE(InstallPlayerDataArchive(m_Root.c_str(), archive.c_str()));
    EXPECT_EQ(console.Text(), "Player data archive not found at `" + std::string(archive.c_str()) + "`, using local filesystem\n");
    EXPECT_EQ(GetFileSystem().GetDefaultHandler(), &GetFileSystem().LocalHandler());
    // Still null, so the existence check came before any handler was created.
    EXPECT_EQ(s_Archive, nullptr);
}

TEST_F(VirtualFileSystemTest, InstalledArchiveAndDiskServeOneFolder)
{
    const core::string archive = JoinPath(m_Root.view(), "data.orvex3d");
    // The content does not matter: the file just has to exist, since MountArchive never opens it.
    ASSERT_TRUE(WriteBytesToFile("x", 1, archive));
    ASSERT_TRUE(WriteBytesToFile("disk", 4, JoinPath(m_Root.view(), "ondisk")));
    {
        ConsoleCapture console; // without an archive library the install fails, said so
        EXPECT_FALSE(InstallPlayerDataArchive(m_Root.c_str(), archive.c_str()));
        EXPECT_EQ(console.Text(), "Failed to install Player data archive: " + std::string(archive.c_str()) + "!\n");
        EXPECT_EQ(GetFileSystem().GetDefaultHandler(), &GetFileSystem().LocalHandler());
    }

    // The failed attempt above had no hooks and so installed nothing, which lets this one start
    // from the local handler.
    SetPlayerDataArchiveHooks(&kHooks);
    ASSERT_TRUE(InstallPlayerDataArchive(m_Root.c_str(), archive.c_str()));
    ASSERT_NE(s_Archive, nullptr);
    FileSystemHandler* chain = GetFileSystem().GetDefaultHandler();
    EXPECT_STREQ(chain->GetName(), "Chain");
    {
        FileAccessor put;
        const core::string inside = JoinPath(m_Root.view(), "inarchive");
        FileSystemEntry entry;
        ASSERT_TRUE(entry.SetPath(inside.c_str()));
        // The path resolved to the chain; attaching the entry to s_Archive sends the write
        // straight into the archive, so the file is not created on disk.
        s_Archive->AttachEntry(entry);
        ASSERT_TRUE(put.Open(entry, kFileWrite));
        ASSERT_TRUE(put.Write(7, "archive", nullptr));
    }

    struct Case
    {
        const char* name;
        const char* servedBy;
        const char* text;
    };
    // Both entries resolve to the chain, whichever handler has the file. The opened file's entry
    // names the handler that really served it.
    const Case cases[] = {
        { "inarchive", "Memory", "archive" },
        { "ondisk", "Local", "disk" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const FileSystemEntry entry(JoinPath(m_Root.view(), c.name).c_str());
        EXPECT_EQ(entry.Handler(), chain);
        EXPECT_TRUE(entry.Exists());
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, kFileRead));
        EXPECT_STREQ(file.Entry().Handler()->GetName(), c.servedBy);
        // The buffer is larger than either text, so the read comes up short, still succeeds, and
        // count gives the real length.
        char text[16] = {};
        uint64_t count = 0;
        EXPECT_TRUE(file.Read(sizeof(text), text, &count));
        EXPECT_EQ(std::string(text, count), c.text);
    }
    FileAccessor none;
    EXPECT_FALSE(none.Open(JoinPath(m_Root.view(), "neither").c_str(), kFileRead));

    // One listing holds both handlers' entries, the archive's first.
    dynamic_array<FileEntryInfo> items(kMemFile);
    EXPECT_TRUE(GetFileSystem().Enumerate(FileSystemEntry(m_Root.c_str()), items, false, 0));
    // At least three: "inarchive" from the archive, and "data.orvex3d" and "ondisk" from the disk.
    ASSERT_GE(items.size(), 3u);
    EXPECT_EQ(std::string(items[0].path), std::string(m_Root.c_str()) + "/inarchive");

    const FileSystemEntry deleted(JoinPath(m_Root.view(), "ondisk").c_str());
    EXPECT_TRUE(chain->DeleteTree(deleted));
    EXPECT_FALSE(chain->DeleteTree(deleted)); // nothing left: the chain says so
}

TEST_F(VirtualFileSystemTest, AResolutionDuringTheArchiveInstallWaitsAndIsServedByTheChain)
{
    const core::string archive = JoinPath(m_Root.view(), "data.orvex3d");
    ASSERT_TRUE(WriteBytesToFile("x", 1, archive));
    // This path need not exist, as the test asks which handler is responsible and opens nothing.
    s_ResolverPath = JoinPath(m_Root.view(), "level0");
    SetPlayerDataArchiveHooks(&kResolvingHooks);
    const bool installed = InstallPlayerDataArchive(m_Root.c_str(), archive.c_str());
    // Join before the assertion: a failed ASSERT leaves the test at once, and a std::thread still
    // joinable at its destruction ends the process.
    s_Resolver.join();
    ASSERT_TRUE(installed);
    FileSystemHandler* chain = GetFileSystem().GetDefaultHandler();
    EXPECT_STREQ(chain->GetName(), "Chain");
    // Getting the local handler here would mean that the lookup slipped in before the chain was in
    // place.
    EXPECT_EQ(s_ResolvedDuringInstall.load(), chain);
}

TEST_F(VirtualFileSystemTest, AfterShutdownTheLocalDiskStillServesPaths)
{
    // Code that runs after shutdown (late log writes, static destructors) still reaches
    // files: the file system and its local handler outlive DestroyFileSystem.
    const core::string archive = JoinPath(m_Root.view(), "data.orvex3d");
    ASSERT_TRUE(WriteBytesToFile("x", 1, archive));
    const core::string late = JoinPath(m_Root.view(), "late.log");
    SetPlayerDataArchiveHooks(&kHooks);
    ASSERT_TRUE(InstallPlayerDataArchive(m_Root.c_str(), archive.c_str()));
    ASSERT_NE(GetFileSystem().GetDefaultHandler(), &GetFileSystem().LocalHandler());

    // Shut down in mid-test with the hooks still set, so the archive handler is disposed of as at
    // a real exit. TearDown calls it again later.
    DestroyFileSystem();
    EXPECT_EQ(s_Archive, nullptr);
    EXPECT_EQ(GetMemoryFileSystem(), nullptr);
    EXPECT_EQ(GetPlayerDataArchiveHandler(), nullptr);
    FileSystem& fs = GetFileSystem();
    EXPECT_EQ(fs.GetDefaultHandler(), &fs.LocalHandler());
    // With no memory handler registered there is nothing to acquire, and "mem:/x" falls back to
    // the local handler.
    EXPECT_EQ(fs.AcquireMemoryFileSystem(), nullptr); // "mem:/" is gone with its handler
    EXPECT_EQ(fs.FindHandler("mem:/x"), &fs.LocalHandler());
    // Written and read back after shutdown, which shows that the local handler does real file work
    // and is not merely registered.
    ASSERT_TRUE(WriteBytesToFile("late", 4, late));
    FileAccessor file;
    ASSERT_TRUE(file.Open(late.c_str(), kFileRead));
    EXPECT_STREQ(file.Entry().Handler()->GetName(), "Local");
    char text[8] = {};
    uint64_t count = 0;
    EXPECT_TRUE(file.Read(sizeof(text), text, &count));
    EXPECT_EQ(std::string(text, count), "late");
    file.Close();

    // TearDown destroys this second handler.
    CreateFileSystem(); // a later start gets a fresh memory handler
    EXPECT_NE(GetMemoryFileSystem(), nullptr);
}
