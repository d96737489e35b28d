/*
 * Checks the path helpers and File against a real directory tree, and against a fake mounted
 * handler where failures have to be forced. The fixture gives its tests a fresh temporary root,
 * and they build their files beneath it with the same functions they check. Tests that change the
 * current directory put the previous one back, and the one that mounts a handler unmounts it,
 * because that state belongs to the shared file system and outlasts a test. Many checks run over
 * tables of cases, with SCOPED_TRACE naming the case that failed.
 */
#include "Runtime/Core/FileUtilities.h"

#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace fileutilities_test
{
class FileUtilitiesTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/orvex-files-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    void TearDown() override
    {
        DeletePathRecursive(m_Root);
    }
    core::string Path(const char* relative) const { return JoinPath(m_Root, relative); }

    core::string m_Root;
};

// Writes the characters without the terminating zero, so the file length equals the text length.
bool WriteText(const core::string& path, const char* text)
{
    return WriteBytesToFile(text, std::strlen(text), path);
}

// A handler for paths starting with "fake://": counts opens and fails them, or opens and
// fails the close.
class FakeHandler : public FileSystemHandler
{
public:
    // Counts attempts including failed ones, which is how the retry test sees how often File::Open
    // tried.
    int opens = 0;
    bool openSucceeds = false;

    bool Open(FileSystemEntry& entry, FileOpenMode, uint32_t) override
    {
        ++opens;
        if (!openSucceeds)
            return false;
        // Non-null handler data is the mark of an open entry, and Close below tests and clears it.
        // The entry's handlers are set as well, so later calls on it come back to this object.
        entry.SetHandlerData(this);
        entry.SetHandlers(this, this);
        return true;
    }
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry& entry) override
    {
        // The first close after a successful open returns false, which is the failure under test.
        // Since the mark is cleared, a second close of the same entry succeeds and cannot add
        // another error.
        const bool wasOpen = entry.HandlerData() != nullptr;
        entry.SetHandlerData(nullptr);
        return !wasOpen;
    }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(const FileSystemEntry&) override { return 0; }
    bool SetFileLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(const FileSystemEntry&) override { return 3; }
    bool HandlesPath(const char* path) override { return std::strncmp(path, "fake://", 7) == 0; }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Fake"; }
    bool IsDir(const FileSystemEntry&) override { return false; }
    bool CreateAsDir(const FileSystemEntry&) override { return false; }
    bool Delete(const FileSystemEntry&, bool) override { return false; }
    bool Enumerate(const FileSystemEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    // Follows openSucceeds, so the fake file is missing while opens fail and present once they
    // succeed.
    bool Exists(const FileSystemEntry&) override { return openSucceeds; }
};
}
using namespace fileutilities_test;

TEST_F(FileUtilitiesTest, CreatesInspectsAndDeletesEntries)
{
    const core::string dir = Path("dir");
    const core::string file = Path("file.txt");
    EXPECT_FALSE(IsPathCreated(""));
    EXPECT_FALSE(IsPathCreated(dir));

    EXPECT_TRUE(CreateDirectory(dir));
    // Creating a directory twice is a success, since the call promises that the directory is
    // there, not that it is new.
    EXPECT_TRUE(CreateDirectory(dir)); // exists as a directory
    EXPECT_TRUE(CreateFileIfMissing(file));
    EXPECT_TRUE(CreateFileIfMissing(file));
    EXPECT_FALSE(CreateFileIfMissing(dir)); // exists, but as a directory
    EXPECT_FALSE(CreateDirectory(file));    // exists, but as a file
    EXPECT_FALSE(EnsureDirectory(file, true));
    EXPECT_TRUE(EnsureDirectory(dir, false));

    struct Case
    {
        core::string path;
        bool created, directory, file;
    };
    // The existence, directory and file queries are checked together for one path, so a path that
    // counted as both a directory and a file would be noticed.
    const Case cases[] = {
        { dir, true, true, false },
        { file, true, false, true },
        { Path("missing"), false, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path.c_str());
        EXPECT_EQ(IsPathCreated(c.path), c.created);
        EXPECT_EQ(IsDirectoryCreated(c.path), c.directory);
        EXPECT_EQ(IsFileCreated(c.path), c.file);
    }
    // An empty file has length 0 and a missing one the special value; a caller must be able to
    // tell them apart.
    EXPECT_EQ(GetFileLength(file), 0u);
    EXPECT_EQ(GetFileLength(Path("missing")), kUnknownFileSize);

    EXPECT_FALSE(DeleteIfExists(Path("missing"), false));
    EXPECT_TRUE(DeleteIfExists(file, false));
    EXPECT_FALSE(IsPathCreated(file));
    EXPECT_TRUE(CreateFileIfMissing(JoinPath(dir, "inner")));
    // Without the recursive flag a directory with content is refused and left as it was, which the
    // next call needs in order to delete it.
    EXPECT_FALSE(DeleteIfExists(dir, false)); // not empty
    EXPECT_TRUE(DeleteIfExists(dir, true));
    EXPECT_FALSE(IsPathCreated(dir));
}

TEST_F(FileUtilitiesTest, CreateDirectoryRecursive)
{
    // A regular file placed where a directory would be needed, for the two cases that must fail.
    ASSERT_TRUE(WriteText(Path("blocker"), "x"));
    struct Case
    {
        const char* relative;
        bool expected;
    };
    // The cases run in order on one tree: the second relies on the first having made "a/b/c/d",
    // and the next two only add a last level below the existing "a".
    const Case cases[] = {
        { "a/b/c/d", true },
        { "a/b/c/d", true },  // already there
        { "a/b2/", true },    // trailing '/'
        { "a//b3", true },    // doubled separator
        { "blocker/sub", false },
        { "blocker", false }, // a file of that name
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.relative);
        const core::string path = Path(c.relative);
        EXPECT_EQ(CreateDirectoryRecursive(path), c.expected);
        // The same expected value serves both checks: success has to leave a directory behind, and
        // failure must not leave one.
        EXPECT_EQ(IsDirectoryCreated(path), c.expected);
    }
    EXPECT_TRUE(EnsureDirectory(Path("x/y/z"), true));
    // "p" does not exist, and the non-recursive form does not create it on the way to "q".
    EXPECT_FALSE(EnsureDirectory(Path("p/q"), false)); // one level only
}

TEST_F(FileUtilitiesTest, ReadsAndWritesWholeFilesAndRanges)
{
    const core::string file = Path("data.bin");
    const char text[] = "0123456789abcdef";
    // The array has 17 bytes with its terminating zero; only the 16 visible characters are
    // written.
    ASSERT_TRUE(WriteBytesToFile(text, 16, file));
    EXPECT_EQ(GetFileLength(file), 16u);

    // Starts with other text to show that a read replaces the string rather than appending to it.
    core::string content("previous");
    ASSERT_TRUE(ReadStringFromFile(&content, file));
    EXPECT_EQ(content, "0123456789abcdef");

    char range[8] = {};
    // Reading from offset 10 of 16 leaves 16 - 10 = 6 bytes, so a request for 8 returns 6 and is
    // no error.
    EXPECT_EQ(ReadFromFile(file, range, 10, 8), 6u); // only 6 bytes left
    EXPECT_EQ(std::string(range, 6), "abcdef");
    EXPECT_EQ(ReadFromFile(Path("missing"), range, 0, 8), 0u);

    // Writing zero bytes still creates the file. Reading it returns true with an empty string, so
    // only the return value separates an empty file from a failed read.
    ASSERT_TRUE(WriteBytesToFile("", 0, Path("empty")));
    EXPECT_TRUE(ReadStringFromFile(&content, Path("empty")));
    EXPECT_TRUE(content.empty());

    // Failures leave an empty string with its storage released.
    for (const core::string& bad : { Path("missing"), m_Root })
    {
        SCOPED_TRACE(bad.c_str());
        // The text has to be too long for the string's inline storage; otherwise the is_inline
        // check below would hold even if nothing had been released.
        content = "some text that does not fit inline";
        EXPECT_FALSE(ReadStringFromFile(&content, bad));
        EXPECT_TRUE(content.empty());
        EXPECT_TRUE(content.is_inline());
    }
    // Writing creates the file itself but not the missing directories above it.
    EXPECT_FALSE(WriteBytesToFile(text, 16, Path("no/such/dir/file")));
}

TEST_F(FileUtilitiesTest, FileKeepsPositionAcrossReadsAndWrites)
{
    const core::string path = Path("file.dat");
    File file;
    EXPECT_FALSE(file.IsOpen());
    ASSERT_TRUE(file.Open(path, kFileWrite));
    EXPECT_TRUE(file.IsOpen());
    EXPECT_TRUE(file.Write("hello ", 6));
    EXPECT_TRUE(file.Write("world", 5));
    // Two writes of 6 and 5 bytes add up to 11. Closing then puts the position back to 0.
    EXPECT_EQ(file.GetPosition(), 11u);
    EXPECT_TRUE(file.Close());
    EXPECT_FALSE(file.IsOpen());
    EXPECT_EQ(file.GetPosition(), 0u);

    ASSERT_TRUE(file.Open(path, kFileRead));
    EXPECT_EQ(file.GetLength(), 11u);
    char buffer[16] = {};
    EXPECT_EQ(file.Read(buffer, 5), 5u);
    EXPECT_EQ(std::string(buffer, 5), "hello");
    EXPECT_EQ(file.GetPosition(), 5u);
    // Asks for 16 bytes at offset 6 of an 11-byte file and gets 5. The position becomes 6 + 5 =
    // 11, although the read before had left it at 5.
    EXPECT_EQ(file.ReadAt(6, buffer, 16), 5u);
    EXPECT_EQ(std::string(buffer, 5), "world");
    EXPECT_EQ(file.GetPosition(), 11u);
    // Continues from where ReadAt ended, so there is nothing left to read.
    EXPECT_EQ(file.Read(buffer, 4), 0u); // at the end
    EXPECT_FALSE(file.Write("x", 1));    // opened for reading

    // Opening again closes the first file.
    ASSERT_TRUE(file.Open(path, kFileReadWrite));
    EXPECT_EQ(file.GetPosition(), 0u);
    // Read-write mode keeps the existing content: one byte at offset 0 turns "hello world" into
    // "Jello world" without shortening it.
    EXPECT_TRUE(file.Write("J", 1));
    EXPECT_TRUE(file.Close());
    core::string content;
    ASSERT_TRUE(ReadStringFromFile(&content, path));
    EXPECT_EQ(content, "Jello world");

    EXPECT_FALSE(file.Open(Path("missing"), kFileRead));
    EXPECT_FALSE(file.IsOpen());
    EXPECT_FALSE(file.Open(m_Root, kFileRead)); // a directory is not a file
    // After the failed opens the File holds no accessor, so the read returns 0 and leaves the
    // buffer alone.
    EXPECT_EQ(file.Read(buffer, 4), 0u);
}

TEST_F(FileUtilitiesTest, LocksAreAdvisoryAndNeverWait)
{
    const core::string dir = Path("locked");
    ASSERT_TRUE(CreateDirectory(dir));
    const core::string path = JoinPath(dir, "f");
    ASSERT_TRUE(WriteText(path, "x"));
    EXPECT_FALSE(IsFileLocked(path));
    EXPECT_FALSE(IsFileLocked(dir));
    // A missing file is reported as not locked, unlike a path that gives no valid entry.
    EXPECT_FALSE(IsFileLocked(Path("missing"))); // nothing there to hold a lock

    File holder;
    ASSERT_TRUE(holder.Open(path, kFileRead));
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(IsFileLocked(path));
    // Asking about a directory also looks at the files in it, so a lock on "f" shows on its
    // parent.
    EXPECT_TRUE(IsFileLocked(dir)); // a directory with a locked file

    // A second File on the same path in the same process still conflicts with the first, so the
    // lock belongs to the open file and not to the process.
    File other;
    ASSERT_TRUE(other.Open(path, kFileRead));
    EXPECT_FALSE(other.Lock(kFileLockShared)); // fails at once instead of waiting
    // Unlocking without holding a lock is a failure, and it must not release the lock of the other
    // File.
    EXPECT_FALSE(other.Lock(kFileUnlock));     // holds nothing

    EXPECT_TRUE(holder.Lock(kFileUnlock));
    EXPECT_FALSE(IsFileLocked(path));
    // Possible only now that the exclusive lock is gone. The holder then takes a shared lock next
    // to it.
    EXPECT_TRUE(other.Lock(kFileLockShared));
    EXPECT_TRUE(holder.Lock(kFileLockShared)); // shared locks coexist
    holder.Close();                            // closing releases the lock
    other.Close();
    // Neither File unlocked explicitly after taking its shared lock, so this shows that closing is
    // enough.
    EXPECT_FALSE(IsFileLocked(path));
}

TEST_F(FileUtilitiesTest, BackupFlagsAreAcceptedAndStoreNothing)
{
    // This machine's file systems keep no backup mark: every mask and value is accepted.
    const core::string path = Path("flagged");
    ASSERT_TRUE(WriteText(path, "x"));
    // Pairs of mask and value. { 1, 0 } marks nothing and returns before the file is looked at;
    // the other four reach the entry's SetFlags.
    const uint32_t masks[][2] = { { 10, 10 }, { 1, 0 }, { 8, 0 }, { 3, 3 }, { 11, 3 } };
    for (const auto& m : masks)
    {
        SCOPED_TRACE(testing::Message() << "mask " << m[0] << " value " << m[1]);
        EXPECT_TRUE(SetFileFlags(path, m[0], m[1]));
    }
    // A file that is not there cannot be marked; a request that marks nothing is done by doing
    // nothing, there or not.
    struct Missing
    {
        uint32_t mask, value;
        bool expected;
    };
    // { 1, 1 } sets a backup bit, so the missing file makes it false. { 1, 0 } sets none, and the
    // masks 2, 4 and 0 name neither backup bit whatever the value, so those succeed without a
    // file.
    const Missing missing[] = { { 10, 10, false }, { 8, 0, false }, { 1, 1, false }, { 11, 3, false },
                                { 1, 0, true },    { 2, 2, true },  { 4, 1, true },  { 0, 9, true } };
    for (const Missing& m : missing)
    {
        SCOPED_TRACE(testing::Message() << "missing file, mask " << m.mask << " value " << m.value);
        EXPECT_EQ(SetFileFlags(Path("not-there"), m.mask, m.value), m.expected);
    }
    // None of the requests above may have created the file as a side effect.
    EXPECT_FALSE(IsPathCreated(Path("not-there")));
    char names[256];
    // listxattr returns the size of the name list: 0 when there are no attributes and -1 when the
    // call fails, for example where attributes are unsupported. Both mean that no mark was stored.
    EXPECT_LE(::listxattr(path.c_str(), names, sizeof(names)), 0);
}

TEST_F(FileUtilitiesTest, RecursiveDeleteDoesNotFollowLinks)
{
    const core::string outside = Path("outside");
    ASSERT_TRUE(CreateDirectory(outside));
    ASSERT_TRUE(WriteText(JoinPath(outside, "keep"), "x"));
    const core::string tree = Path("tree");
    ASSERT_TRUE(CreateDirectoryRecursive(JoinPath(tree, "a/b")));
    ASSERT_TRUE(WriteText(JoinPath(tree, "a/b/f"), "x"));
    // Places a link to the outside directory within the tree, so a deletion that followed links
    // would also remove "keep".
    ASSERT_EQ(::symlink(outside.c_str(), JoinPath(tree, "a/link").c_str()), 0);

    EXPECT_TRUE(DeletePathRecursive(tree));
    EXPECT_FALSE(IsPathCreated(tree));
    EXPECT_TRUE(IsFileCreated(JoinPath(outside, "keep")));
    // Nothing is left at this path, so a second deletion reports failure, in contrast to a
    // creation that finds its directory in place.
    EXPECT_FALSE(DeletePathRecursive(tree));
}

TEST_F(FileUtilitiesTest, FolderContentsByNamingMode)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("list/sub")));
    ASSERT_TRUE(WriteText(Path("list/a.txt"), "x"));
    const core::string list = Path("list");

    std::set<core::string> names;
    EXPECT_TRUE(GetFolderContentsAtPath(list, names, kFolderNamingAbsolute, ""));
    // A set is compared, so the order in which the file system lists the two items does not
    // matter.
    EXPECT_EQ(names, (std::set<core::string>{ JoinPath(list, "a.txt"), JoinPath(list, "sub") }));

    names.clear();
    EXPECT_TRUE(GetFolderContentsAtPath(list, names, kFolderNamingRelativeToBase, list));
    EXPECT_EQ(names, (std::set<core::string>{ "a.txt", "sub" }));

    names.clear();
    // The base is the parent of the listed folder, so the folder's own name stays at the front of
    // the results.
    EXPECT_TRUE(GetFolderContentsAtPath(list, names, kFolderNamingRelativeToBase, JoinPath(m_Root, "")));
    EXPECT_EQ(names, (std::set<core::string>{ "list/a.txt", "list/sub" }));

    // A prefix that stops inside a component is not stripped.
    names.clear();
    // The base ends in "li" while the listed paths continue with "st", so the characters match but
    // the component does not. The paths then come back whole, not as "st/a.txt".
    EXPECT_TRUE(GetFolderContentsAtPath(list, names, kFolderNamingRelativeToBase, Path("li")));
    EXPECT_EQ(names, (std::set<core::string>{ JoinPath(list, "a.txt"), JoinPath(list, "sub") }));

    // The setter of the file system returns the former directory, kept here for the restore below.
    const core::string previous = GetFileSystem().SetCurrentDirectory(m_Root.c_str());
    names.clear();
    EXPECT_TRUE(GetFolderContentsAtPath("list", names, kFolderNamingRelativeToCurrentDirectory, ""));
    EXPECT_EQ(names, (std::set<core::string>{ "list/a.txt", "list/sub" }));
    // The checks in between are EXPECT and not ASSERT, so a failure there still reaches this line
    // and later tests do not run in a deleted directory.
    GetFileSystem().SetCurrentDirectory(previous.c_str());

    // A folder that cannot be listed is reported, not taken for an empty one.
    struct Case
    {
        const char* name;
    };
    // One path that does not exist and one that is a file: both must give false and leave the set
    // empty.
    const Case unlistable[] = { { "missing" }, { "list/a.txt" } };
    for (const Case& c : unlistable)
    {
        SCOPED_TRACE(c.name);
        names.clear();
        EXPECT_FALSE(GetFolderContentsAtPath(Path(c.name), names, kFolderNamingAbsolute, ""));
        EXPECT_TRUE(names.empty());
    }
    ASSERT_TRUE(CreateDirectoryRecursive(Path("empty")));
    // The counterpart of the cases above: an existing folder without items is a success.
    EXPECT_TRUE(GetFolderContentsAtPath(Path("empty"), names, kFolderNamingAbsolute, ""));
}

TEST_F(FileUtilitiesTest, TemporaryCacheDirectories)
{
    const core::string base = Path("cache-");
    // With no attempts allowed the result is empty, and the listing of the root shows that nothing
    // was created.
    EXPECT_EQ(CreateTemporaryCacheDirectory(base, 0), "");
    std::set<core::string> names;
    GetFolderContentsAtPath(m_Root, names, kFolderNamingAbsolute, "");
    EXPECT_TRUE(names.empty());

    const core::string made = CreateTemporaryCacheDirectory(base, 1);
    // The name is the base followed directly by 32 digits, with no separator between them.
    ASSERT_EQ(made.size(), base.size() + 32);
    EXPECT_TRUE(made.starts_with(base.view()));
    EXPECT_EQ(made.view().substr(base.size()).find_first_not_of("0123456789abcdef"), std::string_view::npos);
    EXPECT_TRUE(IsDirectoryCreated(made));
    // The same base gives another directory on the next call, because the digits come from a new
    // UUID.
    EXPECT_NE(CreateTemporaryCacheDirectory(base, 1), made);

    LogCapture capture;
    // The parent is missing and only one level is created, so all three attempts fail. Each logs
    // its own warning, which makes the count 3.
    EXPECT_EQ(CreateTemporaryCacheDirectory(Path("no/such/parent-"), 3), "");
    EXPECT_EQ(capture.Count("Failed to create temporary cache directory '"), 3u);
    EXPECT_EQ(capture.Entries()[0].type, kLogTypeWarning);
}

TEST_F(FileUtilitiesTest, RelativePathsResolveAgainstTheCurrentDirectory)
{
    const core::string previous = GetFileSystem().SetCurrentDirectory(m_Root.c_str());
    // A relative path is joined to the current directory, while an absolute one passes through
    // unchanged.
    EXPECT_EQ(ToAbsolutePath("x/y"), JoinPath(m_Root, "x/y"));
    EXPECT_EQ(ToAbsolutePath("/abs"), "/abs");
    EXPECT_TRUE(IsAbsolutePath("/abs"));
    EXPECT_FALSE(IsAbsolutePath("rel"));
    EXPECT_TRUE(CreateFileIfMissing("relative.txt"));
    EXPECT_TRUE(IsFileCreated(Path("relative.txt")));

    // A directory text that cannot be held whole is refused, not cut.
    const std::string tooLong(kMaxPathBytes + 10, 'd');
    // The setter returns the value that was in force before the call, here still the root. The
    // next check shows that the refused text did not replace it.
    EXPECT_EQ(GetFileSystem().SetCurrentDirectory(tooLong.c_str()), m_Root);
    EXPECT_EQ(GetFileSystem().CurrentDirectory(), m_Root);
    // Restores the directory for later tests, and its return value confirms once more that the
    // long text was never stored.
    EXPECT_EQ(GetFileSystem().SetCurrentDirectory(previous.c_str()), m_Root);

    // A path too long for an entry makes the entry invalid, and further calls on it fail rather
    // than act on a shortened path.
    const FileSystemEntry longEntry(("/" + tooLong).c_str());
    EXPECT_FALSE(longEntry.IsValid());
    EXPECT_FALSE(longEntry.Exists());
    EXPECT_FALSE(longEntry.CreateAsDirectory());

    const core::string application = GetApplicationFolder();
    EXPECT_TRUE(IsAbsolutePath(application));
    EXPECT_TRUE(IsDirectoryCreated(application));
}

// Uses no fixture, since the fake handler answers for its paths without touching the disk.
TEST(FileTest, OpenRetriesOnlyWhenAsked)
{
    FakeHandler fake;
    // The file system refers to this local object from here on, so it has to be unmounted before
    // the test returns.
    GetFileSystem().Mount(&fake);
    EXPECT_EQ(ToAbsolutePath("fake://x"), "fake://x"); // a mounted handler's path is left as it is
    EXPECT_TRUE(IsAbsolutePath("fake://x"));

    File file;
    EXPECT_FALSE(file.Open("fake://x", kFileRead));
    EXPECT_EQ(fake.opens, 1);
    EXPECT_FALSE(file.IsOpen());

    // The counter is reset so that the next check counts the retrying open alone.
    fake.opens = 0;
    EXPECT_FALSE(file.Open("fake://x", kFileRead, kFileOpenRetry));
    // One first attempt and four retries. With 0.2 seconds before each retry, this open takes
    // about 0.8 seconds.
    EXPECT_EQ(fake.opens, 5);

    // A close the handler reports as failed is logged with the path.
    fake.openSucceeds = true;
    ASSERT_TRUE(file.Open("fake://y", kFileRead));
    {
        // The capture starts after the open, so the single entry expected below can only come from
        // the close.
        LogCapture capture;
        // The fake handler reports the failure, and File turns it into a false result and one
        // error entry that ends in the path.
        EXPECT_FALSE(file.Close());
        ASSERT_EQ(capture.Entries().size(), 1u);
        EXPECT_EQ(capture.Entries()[0].message, "Closing file fake://y");
        EXPECT_EQ(capture.Entries()[0].type, kLogTypeError);
    }
    // A failed close still releases the File's objects, so it counts as closed and can be opened
    // again.
    EXPECT_FALSE(file.IsOpen());
    GetFileSystem().Unmount(&fake);
    // With the fake unmounted, its prefix has no special meaning any more and the path falls to
    // the local handler.
    EXPECT_EQ(GetFileSystem().FindHandler("fake://x"), &GetFileSystem().LocalHandler());
}
