/*
 * Checks the copy and move functions through what is left on both sides: contents, absent sources,
 * leftover names and log messages. Each test gets a fresh fixture with its own memory handler on
 * "mem:/" and its own temporary folder, so no test sees another's files. A path's prefix decides
 * which handler serves it, so a "mem:/" source with a Disk() destination forces the
 * copy-then-delete path, while two Disk() paths stay within one handler. Several tests run a table
 * of cases through one loop, with SCOPED_TRACE naming the case that failed.
 */
#include "Runtime/VirtualFileSystem/CopyAndMove.h"

#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

namespace copyandmove_test
{
// A memory handler on "mem:/" and a folder on the local disk, for moves between handlers.
class CopyAndMoveTest : public testing::Test
{
protected:
    // Mounting comes first, because a "mem:/" path reaches m_Memory only while it is mounted.
    void SetUp() override
    {
        ASSERT_TRUE(GetFileSystem().Mount(&m_Memory));
        // mkdtemp writes the folder's final name over the six X characters, so this must be a
        // writable array and not a pointer to a literal.
        char pattern[] = "/tmp/copy-move-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Disk = pattern;
    }
    void TearDown() override
    {
        // m_Memory is destroyed with the fixture, after TearDown, so the file system must let go
        // of it here.
        GetFileSystem().Unmount(&m_Memory);
        std::system(("rm -rf '" + m_Disk + "'").c_str());
    }
    std::string Disk(const char* name) const { return m_Disk + "/" + name; }

    // An empty text skips Write but still opens and closes, which is enough to create an empty
    // file. The result of Close counts too.
    static bool WriteFile(const std::string& path, const std::string& text)
    {
        FileAccessor file;
        uint64_t count = 0;
        return file.Open(path.c_str(), kFileWrite) && (text.empty() || file.Write(text.size(), text.data(), &count)) && file.Close();
    }
    // A file that cannot be opened gives "<missing>", so an expectation can tell an absent file
    // from an empty one.
    static std::string ReadFile(const std::string& path)
    {
        FileAccessor file;
        if (!file.Open(path.c_str(), kFileRead))
            return "<missing>";
        std::string text(static_cast<size_t>(file.Size()), '\0');
        uint64_t count = 0;
        if (!text.empty())
            file.Read(text.size(), text.data(), &count);
        return text;
    }
    static bool Exists(const std::string& path) { return FileSystemEntry(path.c_str()).Exists(); }

    MemoryFileSystem m_Memory{ "mem:/" };
    std::string m_Disk;
};

// A memory handler on "shaky:/" whose every close reports a failure (after closing).
class FailingCloseFileSystem : public MemoryFileSystem
{
public:
    // The prefix differs from "mem:/" so that this handler can be mounted beside the fixture's
    // own.
    FailingCloseFileSystem() : MemoryFileSystem("shaky:/") {}
    bool Close(FileSystemEntry& entry) override
    {
        // The real close still runs, so the file is stored and its handle released; only the
        // answer tells the caller that something failed.
        MemoryFileSystem::Close(entry);
        return false;
    }
};
}
using namespace copyandmove_test;

TEST_F(CopyAndMoveTest, MovesAcrossHandlersCopyThenDelete)
{
    ASSERT_TRUE(WriteFile("mem:/file.txt", "file data"));
    ASSERT_TRUE(WriteFile("mem:/empty.txt", ""));
    ASSERT_TRUE(FileSystemEntry("mem:/tree").CreateAsDir());
    ASSERT_TRUE(FileSystemEntry("mem:/tree/sub").CreateAsDir());
    ASSERT_TRUE(WriteFile("mem:/tree/a.txt", "a"));
    ASSERT_TRUE(WriteFile("mem:/tree/sub/b.txt", "bb"));
    struct Case
    {
        const char* from;
        const char* to;
        std::vector<std::pair<const char*, const char*>> expected; // disk path, contents
    };
    // One file with bytes, one without, and a directory holding a file and a subdirectory, so that
    // the copy has to recurse before the source is deleted.
    const Case cases[] = {
        { "mem:/file.txt", "moved.txt", { { "moved.txt", "file data" } } },
        { "mem:/empty.txt", "empty.txt", { { "empty.txt", "" } } },
        { "mem:/tree", "tree", { { "tree/a.txt", "a" }, { "tree/sub/b.txt", "bb" } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.from);
        const FileSystemEntry from(c.from);
        const FileSystemEntry to(Disk(c.to).c_str());
        ASSERT_TRUE(MoveFileOrDirectory(from, to, 0));
        EXPECT_FALSE(Exists(c.from));
        // Neither the source nor a ".tmp" name beside it may be left over.
        EXPECT_FALSE(Exists(std::string(c.from) + ".tmp"));
        for (const auto& [path, text] : c.expected)
            EXPECT_EQ(ReadFile(Disk(path)), text);
    }
}

TEST_F(CopyAndMoveTest, MovesWithinOneDiskAreRenames)
{
    ASSERT_TRUE(WriteFile(Disk("a.txt"), "rename me"));
    ::mkdir(Disk("folder").c_str(), 0700);
    // The folder is made beforehand because a rename does not create missing parents. The file
    // changes both its folder and its name in one move.
    ASSERT_TRUE(MoveFileOrDirectory(FileSystemEntry(Disk("a.txt").c_str()), FileSystemEntry(Disk("folder/b.txt").c_str()), 0));
    EXPECT_EQ(ReadFile(Disk("folder/b.txt")), "rename me");
    EXPECT_FALSE(Exists(Disk("a.txt")));
}

TEST_F(CopyAndMoveTest, ReplacingKeepsABackupUntilTheMoveSucceeds)
{
    struct Case
    {
        const char* name;
        bool sourcePresent;
        std::string expected;
    };
    // In the first case the backup is dropped after the copy. In the second the source does not
    // exist: "old data" goes to dest.txt.bak, the copy fails, and the backup is renamed back.
    const Case cases[] = {
        { "copy succeeds", true, "new data" },
        { "copy fails", false, "old data" }, // restored under its own name, no message
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Nothing has to remove new.txt for the failing case, since the successful move before it
        // already took the source away.
        if (c.sourcePresent)
        {
            ASSERT_TRUE(WriteFile("mem:/new.txt", "new data"));
        }
        const std::string destination = Disk("dest.txt");
        // Written again for each case, because the case before leaves "new data" here.
        ASSERT_TRUE(WriteFile(destination, "old data"));
        // Created for each case just before the move, so the emptiness check below covers the
        // messages of that one move.
        LogCapture capture;
        EXPECT_EQ(MoveFileOrDirectory(FileSystemEntry("mem:/new.txt"), FileSystemEntry(destination.c_str()), kMoveReplaceWithBackup), c.sourcePresent);
        EXPECT_EQ(ReadFile(destination), c.expected);
        EXPECT_FALSE(Exists(destination + ".bak"));
        EXPECT_TRUE(capture.Entries().empty());
    }
}

TEST_F(CopyAndMoveTest, CopyOptions)
{
    ASSERT_TRUE(WriteFile("mem:/src.txt", "source"));
    const std::string existing = Disk("existing.txt");
    ASSERT_TRUE(WriteFile(existing, "kept"));
    // Skipping an existing file counts as success: the call answers true although no byte was
    // copied.
    EXPECT_TRUE(CopyFileOrDirectory(FileSystemEntry("mem:/src.txt"), FileSystemEntry(existing.c_str()), kCopySkipExistingFile));
    EXPECT_EQ(ReadFile(existing), "kept");
    // A copy leaves its source in place, so the same source serves again, now with flags 0, which
    // overwrite.
    EXPECT_TRUE(CopyFileOrDirectory(FileSystemEntry("mem:/src.txt"), FileSystemEntry(existing.c_str()), 0));
    EXPECT_EQ(ReadFile(existing), "source");

    // A directory copied onto an existing one with flags 0 overwrites same-named files and keeps others.
    ASSERT_TRUE(FileSystemEntry("mem:/dir").CreateAsDir());
    ASSERT_TRUE(WriteFile("mem:/dir/same.txt", "new"));
    ::mkdir(Disk("dir").c_str(), 0700);
    ASSERT_TRUE(WriteFile(Disk("dir/same.txt"), "old"));
    ASSERT_TRUE(WriteFile(Disk("dir/other.txt"), "other"));
    // The destination is spelled with a trailing slash, which must not change where the files
    // land. Two handlers are involved, so the directory is merged file by file instead of being
    // renamed.
    EXPECT_TRUE(MoveFileOrDirectory(FileSystemEntry("mem:/dir"), FileSystemEntry((Disk("dir") + "/").c_str()), 0));
    EXPECT_EQ(ReadFile(Disk("dir/same.txt")), "new");
    EXPECT_EQ(ReadFile(Disk("dir/other.txt")), "other");
}

// A move whose copy made nothing at the destination has nothing to clean up there: it fails
// without the clean-up message, and the destination stays absent.
TEST_F(CopyAndMoveTest, AFailedCopyThatMadeNothingReportsNoCleanup)
{
    FileSystemEntry source("mem:/never-written.txt");
    FileSystemEntry destination(Disk("never-made.txt").c_str());
    LogCapture log;
    EXPECT_FALSE(MoveFileOrDirectory(source, destination, 0));
    // Looks for this one message only; other messages about the missing source would not fail the
    // test.
    EXPECT_FALSE(log.Contains("Unable to cleanup copied data"));
    EXPECT_FALSE(Exists(Disk("never-made.txt")));
}

// Copying bytes between handlers: a destination whose close fails fails the copy of a file
// with bytes (they may not have reached it), while an empty file is copied once the
// destination is open.
TEST_F(CopyAndMoveTest, AFailedCloseFailsOnlyACopyWithBytes)
{
    FailingCloseFileSystem shaky;
    ASSERT_TRUE(GetFileSystem().Mount(&shaky));
    struct Case
    {
        const char* name;
        std::string text;
        bool expected;
    };
    const Case cases[] = { { "empty.txt", "", true }, { "full.txt", "some bytes", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The source lies on the local disk, so the failing close can only be the destination's.
        ASSERT_TRUE(WriteFile(Disk(c.name), c.text));
        const std::string target = std::string("shaky:/") + c.name;
        EXPECT_EQ(CopyFileOrDirectory(FileSystemEntry(Disk(c.name).c_str()), FileSystemEntry(target.c_str()), 0), c.expected);
        // Holds for both cases: a copy that fails at the close leaves the file it wrote, as
        // CopyFileOrDirectory does not remove it.
        EXPECT_TRUE(Exists(target));
    }
    // shaky is a local object, so it must be unmounted before it goes out of scope.
    GetFileSystem().Unmount(&shaky);
}
