/*
 * Tests the memory file system through two routes at once: file accessors that reach it as a
 * mounted handler, and direct calls on the handler object for node, flag and listing checks. The
 * fixture mounts a handler before each test body and unmounts it afterwards, and its helpers turn
 * writes, reads and listings into values that are easy to compare. The last tests need no mount,
 * since entries over a caller's block or an IFile carry their own adapter. There the subject is
 * ownership: who frees the block or the file, and whose close result comes back.
 */
#include "Runtime/VirtualFileSystem/MemoryFileSystem.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

namespace memoryfilesystem_test
{
// A memory handler mounted for the test's lifetime.
class MemoryFileSystemTest : public testing::Test
{
protected:
    MemoryFileSystemTest() : m_Memory("mem:/") {}
    // Mounting is what lets a plain "mem:/..." path given to a FileAccessor find this object. It
    // must be undone in TearDown, because the handler is a member and dies with the fixture.
    void SetUp() override { ASSERT_TRUE(GetFileSystem().Mount(&m_Memory)); }
    void TearDown() override { GetFileSystem().Unmount(&m_Memory); }

    // The && chain stops at the first failing step, and a short write counts as failure because
    // count must equal the text size. Empty text still creates the file, with 0 bytes wanted and 0
    // written.
    bool WriteFile(const char* path, const std::string& text, FileOpenMode mode = kFileWrite)
    {
        FileAccessor file;
        uint64_t count = 0;
        return file.Open(path, mode) && file.Write(text.size(), text.data(), &count) && count == text.size() && file.Close();
    }
    std::string ReadFile(const char* path)
    {
        FileAccessor file;
        // The marker text keeps a failed open apart from an empty file, which gives "".
        if (!file.Open(path, kFileRead))
            return "<cannot open>";
        std::string text(static_cast<size_t>(file.Size()), '\0');
        uint64_t count = 0;
        file.Read(text.size(), text.data(), &count);
        // Cut to what was really read, so a short read shows up as shorter text and not as
        // trailing zero bytes.
        text.resize(static_cast<size_t>(count));
        return text;
    }
    // A set makes the comparison independent of listing order. Folders get a trailing "/" so that
    // an expected name also states the kind of node.
    std::set<std::string> List(const char* path, bool recursive, uint32_t filter = 0)
    {
        dynamic_array<FileEntryInfo> items(kMemFile);
        EXPECT_TRUE(m_Memory.Enumerate(FileSystemEntry(path), items, recursive, nullptr, filter));
        std::set<std::string> names;
        for (const FileEntryInfo& item : items)
            names.insert(std::string(item.path) + (item.isDirectory ? "/" : ""));
        return names;
    }

    // GoogleTest builds a new fixture object for each test, so no node carries over from one test
    // to the next.
    MemoryFileSystem m_Memory;
};
}
using namespace memoryfilesystem_test;

TEST_F(MemoryFileSystemTest, NamesIgnoreCaseAndMatchThePrefixOnlyAtTheStart)
{
    ASSERT_TRUE(WriteFile("mem:/A/B.txt", "bytes"));
    // Both spellings must give the same node pointer, not just equal contents; the read that
    // follows shows that the node really exists.
    EXPECT_EQ(m_Memory.FindNode("mem:/A/B.txt"), m_Memory.FindNode("mem:/a/b.txt"));
    EXPECT_EQ(ReadFile("mem:/a/b.TXT"), "bytes");
    EXPECT_EQ(List("mem:/", true), (std::set<std::string>{ "mem:/A/B.txt" })); // the form first used

    struct Case
    {
        const char* path;
        bool handled;
        const char* key;
    };
    // In the first case "mem:" is taken off, then the slash at each end, and the rest is
    // lower-cased: "dir/file". In the third the prefix is not at the start, so only the leading
    // slash goes.
    const Case cases[] = {
        { "mem:/Dir/File/", true, "dir/file" },
        { "mem:", true, "" },
        { "/tmp/mem:/x", false, "tmp/mem:/x" }, // contains the prefix, does not start with it
        { "memory/x", false, "memory/x" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(m_Memory.HandlesPath(c.path), c.handled);
        EXPECT_EQ(m_Memory.MakeKey(c.path), c.key);
    }
    // The entry picks its handler from the path when it is built, and a path the memory handler
    // declines falls to the local one.
    EXPECT_EQ(FileSystemEntry("/tmp/mem:/x").Handler(), &GetFileSystem().LocalHandler());
    EXPECT_EQ(GetFileSystem().ToAbsolute("mem:/x"), "mem:/x");
    EXPECT_EQ(m_Memory.ToAbsolute("x"), "mem:/x");

    // A local folder named "mem:" keeps its files on the disk while the memory handler is in use.
    char pattern[] = "/tmp/orvex-memfs-XXXXXX";
    // mkdtemp overwrites the X characters in place, so the pattern has to be a writable array, and
    // from here on it holds the real folder name.
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const core::string folder = JoinPath(pattern, "mem:");
    ASSERT_TRUE(CreateDirectoryRecursive(folder));
    const core::string local = JoinPath(folder.view(), "Save.txt");
    EXPECT_TRUE(WriteFile(local.c_str(), "on disk"));
    // Had the "mem:" in the middle of the path been matched, the write would have made a node with
    // the key "save.txt", which is the one looked up here.
    EXPECT_EQ(m_Memory.FindNode("mem:/save.txt"), nullptr);
    // A standard stream goes round the virtual file system, so it proves that the bytes are on the
    // disk.
    std::ifstream disk(local.c_str(), std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(disk), {}), "on disk");
    disk.close();
    DeletePathRecursive(core::string(pattern));
}

TEST_F(MemoryFileSystemTest, WritersExcludeEachOtherAndReadersSeeNewBytes)
{
    ASSERT_TRUE(WriteFile("mem:/f", "old"));
    FileAccessor writer;
    ASSERT_TRUE(writer.Open("mem:/f", kFileReadWrite));
    FileAccessor second;
    EXPECT_FALSE(second.Open("mem:/f", kFileWrite));
    // An open writer keeps readers out as well. The exclusion depends on order: a reader that is
    // already open does not stop a later writer, as shown further down.
    EXPECT_FALSE(second.Open("mem:/f", kFileRead));
    EXPECT_TRUE(m_Memory.IsLocked(FileSystemEntry("mem:/f")));
    EXPECT_TRUE(writer.Close());
    EXPECT_FALSE(m_Memory.IsLocked(FileSystemEntry("mem:/f")));

    FileAccessor reader;
    ASSERT_TRUE(reader.Open("mem:/f", kFileRead));
    ASSERT_TRUE(writer.Open("mem:/f", kFileAppend)); // readers do not keep a writer out
    EXPECT_TRUE(writer.Write(4, " new", nullptr));
    char text[16] = {};
    uint64_t count = 0;
    // The reader was opened when the file had 3 bytes, yet it gets 3 + 4 = 7. Asking for 16 is no
    // error; count tells how many arrived.
    EXPECT_TRUE(reader.Read(sizeof(text), text, &count));
    EXPECT_EQ(std::string(text, count), "old new");
    EXPECT_FALSE(reader.Write(1, "x", &count)); // opened for reading
    EXPECT_TRUE(reader.Read(4, text, &count));  // at the end: true, nothing read
    EXPECT_EQ(count, 0u);

    ASSERT_TRUE(WriteFile("mem:/g", "long text"));
    // Without the emptying, the one-byte write would leave "xong text".
    ASSERT_TRUE(WriteFile("mem:/g", "x")); // kFileWrite empties the file first
    EXPECT_EQ(ReadFile("mem:/g"), "x");

    FileAccessor missing;
    EXPECT_FALSE(missing.Open("mem:/nothing", kFileRead));
    // "mem:/g" exists, so the refusal comes from the mode value and not from a missing file.
    EXPECT_FALSE(missing.Open("mem:/g", static_cast<FileOpenMode>(7)));
}

TEST_F(MemoryFileSystemTest, CopiesShareDataUntilWritten)
{
    ASSERT_TRUE(WriteFile("mem:/src", "original"));
    EXPECT_TRUE(m_Memory.Copy(FileSystemEntry("mem:/src"), FileSystemEntry("mem:/dst")));
    EXPECT_EQ(m_Memory.FindNode("mem:/src")->data, m_Memory.FindNode("mem:/dst")->data);
    // The writer must leave the shared data before it empties the file, or the source would lose
    // its bytes too.
    ASSERT_TRUE(WriteFile("mem:/dst", "changed"));
    EXPECT_EQ(ReadFile("mem:/src"), "original");
    EXPECT_EQ(ReadFile("mem:/dst"), "changed");
    ASSERT_TRUE(WriteFile("mem:/src", "!", kFileAppend));
    EXPECT_EQ(ReadFile("mem:/src"), "original!");
    EXPECT_EQ(ReadFile("mem:/dst"), "changed");

    EXPECT_TRUE(m_Memory.CreateAsDir(FileSystemEntry("mem:/folder")));
    EXPECT_FALSE(m_Memory.Copy(FileSystemEntry("mem:/folder"), FileSystemEntry("mem:/x"))); // not a file
    EXPECT_FALSE(m_Memory.Copy(FileSystemEntry("mem:/src"), FileSystemEntry("mem:/folder")));
}

TEST_F(MemoryFileSystemTest, DeleteKnowsChildrenFromSiblings)
{
    // '-' sorts before '/', so in the ordered node map "a-b" lies between "a" and "a/child". A
    // child test must therefore look for "a/" and not just for names that start with "a".
    EXPECT_TRUE(m_Memory.CreateAsDir(FileSystemEntry("mem:/a")));
    EXPECT_TRUE(m_Memory.CreateAsFile(FileSystemEntry("mem:/a-b")));
    EXPECT_FALSE(m_Memory.CreateAsFile(FileSystemEntry("mem:/a-b"))); // exists
    EXPECT_TRUE(m_Memory.CreateAsFile(FileSystemEntry("mem:/no/parent/needed")));

    EXPECT_TRUE(m_Memory.Delete(FileSystemEntry("mem:/a"), false)); // empty; the sibling stays
    EXPECT_TRUE(m_Memory.Exists(FileSystemEntry("mem:/a-b")));

    ASSERT_TRUE(m_Memory.CreateAsDir(FileSystemEntry("mem:/a")));
    ASSERT_TRUE(WriteFile("mem:/a/child", "c"));
    EXPECT_FALSE(m_Memory.Delete(FileSystemEntry("mem:/a"), false));
    EXPECT_TRUE(m_Memory.Exists(FileSystemEntry("mem:/a/child")));

    // Held open across the recursive delete below: a reader does not block it, and the open file's
    // own reference keeps the data alive once the node is gone.
    FileAccessor open;
    ASSERT_TRUE(open.Open("mem:/a/child", kFileRead));
    const FileSystemEntry tree("mem:/a");
    EXPECT_FALSE(m_Memory.DeleteTree(tree)); // the tree form deletes nothing here
    EXPECT_TRUE(m_Memory.Exists(FileSystemEntry("mem:/a/child")));
    EXPECT_TRUE(m_Memory.Delete(tree, true));
    EXPECT_FALSE(m_Memory.Exists(FileSystemEntry("mem:/a/child")));
    EXPECT_FALSE(m_Memory.Delete(tree, true)); // gone: reported, not claimed
    char c = 0;
    uint64_t count = 0;
    EXPECT_TRUE(open.Read(1, &c, &count)); // an open file outlives its node
    EXPECT_EQ(c, 'c');
    // "mem:/" becomes the empty key, the start of every path, so deleting it recursively would
    // otherwise clear the whole system.
    EXPECT_FALSE(m_Memory.Delete(FileSystemEntry("mem:/"), true)); // the root stays
}

TEST_F(MemoryFileSystemTest, MoveCarriesTheSubtreeOrNothing)
{
    ASSERT_TRUE(m_Memory.CreateAsDir(FileSystemEntry("mem:/Old")));
    ASSERT_TRUE(WriteFile("mem:/Old/One.txt", "1"));
    ASSERT_TRUE(WriteFile("mem:/Old/sub/two", "22"));
    // Set before the move so that the later flag check shows that a node's flags travel with it.
    ASSERT_TRUE(m_Memory.SetFlags(FileSystemEntry("mem:/Old/One.txt"), 4, 4));

    {
        // The block ends the accessor's life, and with it the open for writing, before the moves
        // that follow. One writer deep in the tree is enough to refuse moving the whole folder.
        FileAccessor writing;
        ASSERT_TRUE(writing.Open("mem:/Old/sub/two", kFileAppend));
        EXPECT_FALSE(m_Memory.Move(FileSystemEntry("mem:/Old"), FileSystemEntry("mem:/New")));
        EXPECT_TRUE(m_Memory.Exists(FileSystemEntry("mem:/Old/One.txt"))); // nothing changed
    }
    // A folder cannot move below itself: the target would lie inside the subtree being renamed.
    EXPECT_FALSE(m_Memory.Move(FileSystemEntry("mem:/Old"), FileSystemEntry("mem:/Old/sub/in")));
    EXPECT_TRUE(m_Memory.Move(FileSystemEntry("mem:/Old"), FileSystemEntry("mem:/New")));
    // "sub" was never created as a folder, so it has no line of its own; it exists only as part of
    // the key of "two".
    EXPECT_EQ(List("mem:/", true), (std::set<std::string>{ "mem:/New/", "mem:/New/One.txt", "mem:/New/sub/two" }));
    EXPECT_EQ(ReadFile("mem:/new/sub/two"), "22");
    EXPECT_TRUE(m_Memory.IsFlag4Set(FileSystemEntry("mem:/New/One.txt")));
    EXPECT_FALSE(m_Memory.Move(FileSystemEntry("mem:/Old"), FileSystemEntry("mem:/Other"))); // missing
    EXPECT_FALSE(m_Memory.Move(FileSystemEntry("mem:/New/One.txt"), FileSystemEntry("mem:/New"))); // onto a folder
}

TEST_F(MemoryFileSystemTest, EnumerateListsOneLevelOrAllWithFilters)
{
    ASSERT_TRUE(m_Memory.CreateAsDir(FileSystemEntry("mem:/d")));
    ASSERT_TRUE(WriteFile("mem:/d/x.tmp", ""));
    ASSERT_TRUE(WriteFile("mem:/d/e/f", ""));
    ASSERT_TRUE(WriteFile("mem:/d-sibling", ""));
    struct Case
    {
        const char* path;
        bool recursive;
        uint32_t filter;
        std::set<std::string> expected;
    };
    // At the root without recursion, "d/e/f" is left out because it lies deeper than one level,
    // and "d-sibling" must not count as content of "d". Filter 64 drops "x.tmp" and keeps "f".
    const Case cases[] = {
        { "mem:/d", false, 0, { "mem:/d/x.tmp" } }, // "d/e" has no node of its own
        { "mem:/d", true, 0, { "mem:/d/x.tmp", "mem:/d/e/f" } },
        { "mem:/d", true, 64, { "mem:/d/e/f" } },
        { "mem:/", false, 0, { "mem:/d/", "mem:/d-sibling" } },
        { "d", false, 0, { "d/x.tmp" } }, // relative paths list relative names
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(List(c.path, c.recursive, c.filter), c.expected);
    }
    dynamic_array<FileEntryInfo> items(kMemFile);
    EXPECT_FALSE(m_Memory.Enumerate(FileSystemEntry("mem:/none"), items, false, nullptr, 0));
}

TEST(MemoryFileEntry, ReadsTheCallersBlockAndFreesItWhenOwned)
{
    const char text[] = "caller bytes";
    // The size leaves out the terminating zero, giving 12 bytes. The cast only satisfies the void*
    // parameter; the block is opened for reading and stays the test's own.
    FileSystemEntry borrowed = CreateMemoryFileEntry(kMemFile, kFileRead, const_cast<char*>(text), sizeof(text) - 1, false);
    EXPECT_EQ(borrowed.Handler(), nullptr);
    EXPECT_STREQ(borrowed.Path(), "");
    {
        FileAccessor file;
        ASSERT_TRUE(file.Open(borrowed, kFileRead));
        std::string all;
        char chunk[5];
        uint64_t count = 0;
        // A read at the end returns true, so count has to end the loop: 5, 5, 2, then 0 bytes.
        while (file.Read(sizeof(chunk), chunk, &count) && count > 0)
            all.append(chunk, count);
        EXPECT_EQ(all, "caller bytes");
        // The end itself, position 12, is a valid place to seek to; one byte further is refused.
        EXPECT_TRUE(file.Seek(0, kFileOriginEnd));
        EXPECT_EQ(file.Position(), all.size());
        EXPECT_FALSE(file.Seek(1, kFileOriginCurrent)); // past the end
        EXPECT_TRUE(file.Close());
    } // the destructor must not reach the adapter the close destroyed

    // Allocated under the same label that is passed to the entry, because the entry frees the
    // block under that label.
    char* owned = static_cast<char*>(ORVEX_MALLOC(kMemFile, 4));
    std::memcpy(owned, "abcd", 4);
    FileSystemEntry taken = CreateMemoryFileEntry(kMemFile, kFileReadWrite, owned, 4, true);
    FileAccessor file;
    ASSERT_TRUE(file.Open(taken, kFileReadWrite));
    // Writing 2 bytes at position 4, exactly the old end, gives size 6. The count pointer may be
    // null.
    EXPECT_TRUE(file.WriteAt(4, 2, "ef", nullptr)); // an owned block grows
    EXPECT_EQ(file.Size(), 6u);
    EXPECT_TRUE(file.Close()); // frees the caller's block (a leak or double free shows under the sanitizer)
}

// A file that closes with a failure, and says whether it was closed.
class FailingCloseFile : public IFile
{
public:
    explicit FailingCloseFile(bool* closed) : m_Closed(closed) {}
    bool IsValid() override { return true; }
    bool Close() override
    {
        *m_Closed = true;
        return false;
    }
    bool ReadAt(uint64_t, uint64_t, void*, uint64_t* count) override { return Nothing(count); }
    bool Read(uint64_t, void*, uint64_t* count) override { return Nothing(count); }
    bool WriteAt(uint64_t, uint64_t, const void*, uint64_t* count) override { return Nothing(count); }
    bool Write(uint64_t, const void*, uint64_t* count) override { return Nothing(count); }
    bool Seek(int64_t, FileOrigin) override { return true; }
    uint64_t Position() override { return 0; }
    bool SetFileLength(uint64_t) override { return true; }
    uint64_t Size() override { return 0; }
    bool IsSeekable() override { return true; }

private:
    static bool Nothing(uint64_t* count)
    {
        if (count != nullptr)
            *count = 0;
        return true;
    }
    // Points to a flag in the test, not in this object, because an owned file is already destroyed
    // when the flag is read.
    bool* m_Closed;
};

// Closing an entry over an owned file gives the file's own close result; a borrowed file is
// left open to its owner and the entry's close succeeds.
TEST(MemoryFileEntry, ClosingAnOwnedFileGivesItsCloseResult)
{
    struct Case
    {
        const char* name;
        bool owning;
        bool entryClosed; // the entry's close result
        bool fileClosed;  // whether the file itself was closed
    } cases[] = { { "owned", true, false, true }, { "borrowed", false, true, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        bool fileClosed = false;
        // Made with ORVEX_NEW under the entry's label so that, when owned, the adapter can destroy
        // it in the matching way.
        FailingCloseFile* raw = ORVEX_NEW(FailingCloseFile, kMemFile)(&fileClosed);
        FileSystemEntry entry = CreateIFileEntry(kMemFile, raw, c.owning);
        {
            FileAccessor file;
            ASSERT_TRUE(file.Open(entry, kFileRead));
            EXPECT_EQ(file.Close(), c.entryClosed);
        }
        EXPECT_EQ(fileClosed, c.fileClosed);
        // Only the borrowed file is still alive here; deleting the owned one would destroy it
        // twice.
        if (!c.owning)
            ORVEX_DELETE(raw, kMemFile);
    }
}
