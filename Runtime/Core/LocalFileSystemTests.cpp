/*
 * Checks the file system object returned by GetFileSystem() and its local handler against real
 * files, going through path entries, open-file accessors and direct handler calls. Tests that
 * touch files run in a fixture that makes a fresh temporary folder before each test and deletes it
 * afterwards, so they can reuse simple relative names without meeting each other's leftovers. The
 * file system object itself is shared between tests, so a test that mounts a handler or changes
 * the current directory puts the old state back before it ends. Many tests walk a table of cases,
 * with a trace that names the row that failed.
 */
#include "Runtime/Core/LocalFileSystem.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/PathUtilities.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace localfilesystem_test
{
// Gives each test its own root folder. gtest builds a new fixture object per test, so m_Root never
// carries over from one test to the next.
class LocalFileSystemTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the six X characters in place, so the pattern has to be a writable
        // array and not a pointer to a literal. After the call the same array holds the real
        // folder name, which is as long as the pattern.
        char pattern[] = "/tmp/orvex-local-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern), nullptr);
        m_Root = pattern;
    }
    // gtest calls this even when an ASSERT ended the test body early, so a failing test still
    // removes its folder.
    void TearDown() override { DeletePathRecursive(m_Root); }
    core::string Path(const char* relative) const { return JoinPath(m_Root, relative); }
    // An ASSERT in here returns from this helper only; the calling test goes on, with the failure
    // recorded. The length comes from strlen, so no terminating zero reaches the file and "" makes
    // an empty file.
    void Write(const char* relative, const char* text) const
    {
        ASSERT_TRUE(WriteBytesToFile(text, std::strlen(text), Path(relative)));
    }
    // Lists a folder as names relative to the root, with "/" added for a folder and "@" for a
    // symbolic link, so a link to a folder ends in "/@". A set makes the comparison independent of
    // the order in which the items are found. The success check is an EXPECT because ASSERT cannot
    // be used in a function that returns a value.
    std::set<std::string> List(const char* relative, bool recursive, uint32_t filter) const
    {
        dynamic_array<FileEntryInfo> items(kMemFile);
        const FileSystemEntry entry(Path(relative).c_str());
        EXPECT_TRUE(GetFileSystem().Enumerate(entry, items, recursive, filter));
        std::set<std::string> names;
        // Each item path begins with the root, so skipping m_Root.size() + 1 characters removes
        // the root and the slash after it: "<root>/t/sub" becomes "t/sub".
        for (const FileEntryInfo& item : items)
            names.insert(std::string(item.path + m_Root.size() + 1) + (item.isDirectory ? "/" : "") + (item.isSymLink ? "@" : ""));
        return names;
    }

    core::string m_Root;
};

// A handler that claims every path starting with its prefix.
class ClaimingHandler : public FileSystemHandler
{
public:
    // Keeps the pointer and copies nothing, so the prefix must outlive the handler; the string
    // literals passed in these tests do.
    explicit ClaimingHandler(const char* prefix) : m_Prefix(prefix) {}
    // The file operations answer with fixed values, because the mount test looks only at which
    // handler a path is routed to.
    bool Open(FileSystemEntry&, FileOpenMode, uint32_t) override { return false; }
    bool ReadAt(FileSystemEntry&, uint64_t, uint64_t, void*, uint64_t*) override { return false; }
    bool Read(FileSystemEntry&, uint64_t, void*, uint64_t*) override { return false; }
    bool WriteAt(FileSystemEntry&, uint64_t, uint64_t, const void*, uint64_t*) override { return false; }
    bool Write(FileSystemEntry&, uint64_t, const void*, uint64_t*) override { return false; }
    bool Close(FileSystemEntry&) override { return true; }
    bool Seek(FileSystemEntry&, int64_t, FileOrigin) override { return false; }
    uint64_t Position(const FileSystemEntry&) override { return 0; }
    bool SetFileLength(FileSystemEntry&, uint64_t) override { return false; }
    uint64_t Size(const FileSystemEntry&) override { return 0; }
    // Compares only the first strlen(m_Prefix) characters, so the prefix must stand at the very
    // start of the path. With "claim:", "claim:/a" is claimed and "/x/claim:/b" is not.
    bool HandlesPath(const char* path) override { return std::strncmp(path, m_Prefix, std::strlen(m_Prefix)) == 0; }
    core::string ToAbsolute(const char* path) override { return core::string(path); }
    bool IsAbsolute(const char* path) override { return HandlesPath(path); }
    // Puts this object in both handler roles of the entry, which lets the test compare
    // entry.Handler() with the address of the mounted handler.
    void AttachEntry(FileSystemEntry& entry) override { entry.SetHandlers(this, this); }
    void DetachEntry(FileSystemEntry&) override {}
    const char* GetName() const override { return "Claiming"; }
    bool IsDir(const FileSystemEntry&) override { return false; }
    bool CreateAsDir(const FileSystemEntry&) override { return false; }
    bool Delete(const FileSystemEntry&, bool) override { return false; }
    bool Enumerate(const FileSystemEntry&, dynamic_array<FileEntryInfo>&, bool, void*, uint32_t) override { return false; }
    bool Exists(const FileSystemEntry&) override { return false; }

private:
    const char* m_Prefix;
};
}
using namespace localfilesystem_test;

// Covers what an entry does with its path on construction, with no file on disk needed:
// backslashes become slashes, the file name is what follows the last slash, and a path too long to
// store makes the entry invalid.
TEST(FileSystemEntryTest, ResolvesSeparatorsNamesAndRefusesOverlongPaths)
{
    struct Case
    {
        const char* path;
        const char* resolved;
        const char* fileName;
    };
    // In the last row the trailing slash is kept in the path, so nothing follows it and the file
    // name is empty.
    const Case cases[] = {
        { "a\\b\\c", "a/b/c", "c" },
        { "/x/y.txt", "/x/y.txt", "y.txt" },
        { "plain", "plain", "plain" },
        { "dir/", "dir/", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const FileSystemEntry entry(c.path);
        EXPECT_STREQ(entry.Path(), c.resolved);
        EXPECT_STREQ(entry.GetFileName(), c.fileName);
        EXPECT_EQ(entry.Handler(), &GetFileSystem().LocalHandler());
    }

    // The longest path that fits is kept whole; one more character is refused, not cut.
    const std::string fits = "/" + std::string(kMaxPathBytes - 2, 'p');
    // One slash plus kMaxPathBytes - 2 letters makes kMaxPathBytes - 1 characters, which leaves
    // one byte for the terminating zero.
    EXPECT_STREQ(FileSystemEntry(fits.c_str()).Path(), fits.c_str());
    const std::string tooLong = fits + "q";
    const FileSystemEntry refused(tooLong.c_str());
    // A refused entry holds an empty path, not a shortened one. A shortened path could name a
    // different, existing file.
    EXPECT_FALSE(refused.IsValid());
    EXPECT_STREQ(refused.Path(), "");
    EXPECT_EQ(refused.LastError(), kFileSystemFailure);
    // The accessor has to pass the refusal on. The open is for writing, so a path that had been
    // cut would create a file under the wrong name.
    FileAccessor accessor;
    EXPECT_FALSE(accessor.Open(tooLong.c_str(), kFileWrite));
    EXPECT_EQ(accessor.LastError(), kFileSystemFailure);
}

// Routing looks at the mounted handlers from the newest to the oldest and falls back to the local
// one when none claims the path.
TEST(FileSystemTest, MountRoutesToTheLatestClaimingHandler)
{
    FileSystem& fs = GetFileSystem();
    // Both handlers live on the stack while the shared file system refers to them, so they must be
    // unmounted before the test returns. The checks here are EXPECTs, which never return early, so
    // the Unmount calls below are reached after a failed check too.
    ClaimingHandler first("claim:");
    ClaimingHandler second("claim:/b");
    EXPECT_FALSE(fs.Mount(nullptr));
    EXPECT_TRUE(fs.Mount(&first));
    EXPECT_FALSE(fs.Mount(&first)); // twice: refused
    EXPECT_TRUE(fs.Mount(&second));

    struct Case
    {
        const char* path;
        FileSystemHandler* expected;
    };
    const Case cases[] = {
        { "claim:/a", &first },
        { "claim:/b/c", &second },    // both claim it: the later-mounted wins
        { "/x/claim:/b", &fs.LocalHandler() }, // the prefix inside a path is no claim
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        // Asked in two ways, directly and through a new entry, since both must come to the same
        // handler.
        EXPECT_EQ(fs.FindHandler(c.path), c.expected);
        EXPECT_EQ(FileSystemEntry(c.path).Handler(), c.expected);
    }
    EXPECT_EQ(fs.ToAbsolute("claim:/a"), "claim:/a");

    EXPECT_TRUE(fs.Unmount(&second));
    EXPECT_FALSE(fs.Unmount(&second));
    // "claim:/b/c" also begins with "claim:", so once the newer handler is gone the older one gets
    // the path, not the local handler.
    EXPECT_EQ(fs.FindHandler("claim:/b/c"), &first);
    EXPECT_TRUE(fs.Unmount(&first));
    EXPECT_EQ(fs.FindHandler("claim:/a"), &fs.LocalHandler());
}

// Takes one file through the open modes in sequence; each step relies on the contents the previous
// one left.
TEST_F(LocalFileSystemTest, OpenModesCreateTruncateAndAppend)
{
    FileAccessor reader;
    EXPECT_FALSE(reader.Open(Path("missing").c_str(), kFileRead));
    EXPECT_EQ(reader.LastError(), kFileSystemNotFound);

    FileAccessor file;
    // Read-write mode creates the file when it is missing, whereas read mode above fails with not
    // found.
    ASSERT_TRUE(file.Open(Path("created").c_str(), kFileReadWrite));
    EXPECT_EQ(file.LastError(), kFileSystemNoError);
    // The count pointer may be null when the caller does not need the number of bytes written.
    EXPECT_TRUE(file.Write(5, "hello", nullptr));
    EXPECT_TRUE(file.Close());
    EXPECT_TRUE(IsFileCreated(Path("created")));

    // Append starts at the end of the existing text, so 5 bytes and 3 more read back as
    // "hello!!!".
    ASSERT_TRUE(file.Open(Path("created").c_str(), kFileAppend));
    EXPECT_TRUE(file.Write(3, "!!!", nullptr));
    EXPECT_TRUE(file.Close());
    core::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, Path("created")));
    EXPECT_EQ(text, "hello!!!");

    ASSERT_TRUE(file.Open(Path("created").c_str(), kFileWrite));
    // Nothing has been written since the open, so a size of 0 shows that write mode itself emptied
    // the 8-byte file.
    EXPECT_EQ(file.Size(), 0u);
    EXPECT_TRUE(file.Close());

    // A mode value of 4 is refused by the open instead of being treated like one of the modes used
    // above.
    EXPECT_FALSE(file.Open(Path("created").c_str(), static_cast<FileOpenMode>(4)));
    // Write mode creates a file but not its missing parent folder.
    EXPECT_FALSE(file.Open(Path("nodir/x").c_str(), kFileWrite));
    EXPECT_EQ(file.LastError(), kFileSystemNotFound);
}

// Fixes how the two kinds of read differ at the end of a file: Read reports false there and ReadAt
// reports true, both with a count of 0 and no error. A caller looping on either one depends on
// this difference.
TEST_F(LocalFileSystemTest, ReadAndReadAtAtTheEnd)
{
    Write("data", "abc");
    FileAccessor file;
    ASSERT_TRUE(file.Open(Path("data").c_str(), kFileRead));
    char buffer[8];
    // Starts at a value no read here can give, so a call that left the count alone would show up.
    uint64_t count = 99;
    EXPECT_TRUE(file.Read(8, buffer, &count));
    EXPECT_EQ(count, 3u);
    EXPECT_FALSE(file.Read(8, buffer, &count)); // at the end: false, yet no error
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(file.LastError(), kFileSystemNoError);

    EXPECT_TRUE(file.ReadAt(3, 8, buffer, &count)); // at the end: true with nothing read
    EXPECT_EQ(count, 0u);
    EXPECT_TRUE(file.ReadAt(1, 8, buffer, &count));
    // The reads add no terminating zero, so the string is built from the count: offset 1 of "abc"
    // gives 2 bytes, "bc".
    EXPECT_EQ(std::string(buffer, count), "bc");
    EXPECT_EQ(file.Position(), 3u);

    // A position the platform cannot seek to is a failure, not an empty read.
    EXPECT_FALSE(file.ReadAt(~uint64_t(0), 8, buffer, &count));
    // The position is the largest unsigned 64-bit value, which no signed 64-bit file offset can
    // hold. The count must still be set to 0 when the call fails.
    EXPECT_EQ(count, 0u);
    EXPECT_NE(file.LastError(), kFileSystemNoError);

    EXPECT_TRUE(file.Seek(0, kFileOriginEnd));
    EXPECT_EQ(file.Position(), 3u);
    // Moves relative to the current position: from 3 at the end, -2 leads to 1.
    EXPECT_TRUE(file.Seek(-2, kFileOriginCurrent));
    EXPECT_EQ(file.Position(), 1u);
    EXPECT_FALSE(file.Write(1, "x", &count)); // opened for reading
}

TEST_F(LocalFileSystemTest, AccessorAndEntryLifecycle)
{
    // Closing an accessor that never opened anything counts as success, so callers need not check
    // IsOpen() first.
    FileAccessor never;
    EXPECT_TRUE(never.Close());
    EXPECT_FALSE(never.IsOpen());

    Write("f", "x");
    FileAccessor open;
    ASSERT_TRUE(open.Open(Path("f").c_str(), kFileRead));
    EXPECT_TRUE(open.IsOpen());
    FileSystemEntry copy;
    // Copies the path but not the open stream, so two entries never end up owning, and closing,
    // the same one.
    copy.Assign(open.Entry());
    EXPECT_STREQ(copy.Path(), Path("f").c_str());
    EXPECT_EQ(copy.HandlerData(), nullptr); // an assigned entry is never open
    EXPECT_EQ(copy.LastError(), kFileSystemNoError);

    // A failed open still closes on destruction, and the close finds nothing open.
    FileAccessor failed;
    EXPECT_FALSE(failed.Open(Path("missing").c_str(), kFileRead));
    EXPECT_TRUE(failed.Close());

    // Opening again closes the first file instead of leaking it.
    ASSERT_TRUE(open.Open(Path("f").c_str(), kFileReadWrite));
    // The file holds the single byte "x", so a write of one byte at offset 3 leaves a gap at
    // offsets 1 and 2 and brings the size to 4.
    EXPECT_TRUE(open.WriteAt(3, 1, "y", nullptr));
    EXPECT_EQ(open.Size(), 4u);
    EXPECT_TRUE(open.SetFileLength(2));
    EXPECT_EQ(open.Size(), 2u);
}

// Runs the filter bits over one folder that mixes plain, hidden, temporary and version-control
// names, as files and as folders.
TEST_F(LocalFileSystemTest, EnumerateFiltersAndRecursion)
{
    // A folder x.tmp beside a file Y.TMP tells kind and letter case apart: the row with filter 64
    // drops the file although its ending is in capitals, and keeps the folder.
    ASSERT_TRUE(CreateDirectoryRecursive(Path("l/x.tmp")));
    ASSERT_TRUE(CreateDirectoryRecursive(Path("l/.hiddendir")));
    ASSERT_TRUE(CreateDirectoryRecursive(Path("l/CVS")));
    Write("l/Y.TMP", "");
    Write("l/.hidden", "");
    Write("l/keep.txt", "");
    Write("l/backup~", "");
    Write("l/x.tmp/inner", "");

    struct Case
    {
        uint32_t filter;
        bool recursive;
        std::set<std::string> expected;
    };
    // Rows combine bits, and an item is left out when one of them matches. In the first filtered
    // row, 2 | 4 removes both the hidden file and the hidden folder. In the last row x.tmp passes
    // the filter, so the recursion enters it and lists x.tmp/inner.
    const Case cases[] = {
        { 0, false, { "l/x.tmp/", "l/.hiddendir/", "l/CVS/", "l/Y.TMP", "l/.hidden", "l/keep.txt", "l/backup~" } },
        { 2 | 4, false, { "l/x.tmp/", "l/CVS/", "l/Y.TMP", "l/keep.txt", "l/backup~" } },
        { 64, false, { "l/x.tmp/", "l/.hiddendir/", "l/CVS/", "l/.hidden", "l/keep.txt", "l/backup~" } },
        { 32, false, { "l/x.tmp/", "l/Y.TMP", "l/keep.txt" } },
        { 8, false, { "l/x.tmp/", "l/.hiddendir/", "l/CVS/", "l/.hidden" } },
        { 16 | 4, true, { "l/Y.TMP", "l/.hidden", "l/keep.txt", "l/backup~" } }, // dropped folders are not entered
        { 32 | 64, true, { "l/x.tmp/", "l/x.tmp/inner", "l/keep.txt" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "filter " << c.filter << " recursive " << c.recursive);
        EXPECT_EQ(List("l", c.recursive, c.filter), c.expected);
    }
    dynamic_array<FileEntryInfo> items(kMemFile);
    // A missing folder is reported as a failure, which lets the caller tell it from an empty one.
    EXPECT_FALSE(GetFileSystem().Enumerate(FileSystemEntry(Path("missing").c_str()), items, true, 0));
}

// An item whose path does not fit a listing record (1039 characters) is left out of the listing,
// not cut to a path that would name some other item; its neighbours are listed as usual.
TEST_F(LocalFileSystemTest, AListingLeavesOutAnItemWhosePathDoesNotFit)
{
    std::string deep = m_Root.c_str();
    std::string relative;
    // The root has 23 characters and each pass adds 181, a slash and 180 letters. Five passes give
    // 928, which leaves room to build file paths of an exact length below it. The folders are made
    // one at a time because mkdir needs the parent to exist.
    while (deep.size() < 900)
    {
        const std::string segment(180, 'd');
        deep += "/" + segment;
        relative += (relative.empty() ? "" : "/") + segment;
        ASSERT_EQ(0, ::mkdir(deep.c_str(), 0700));
    }
    // With deep at 928 characters this gives 111 letters, and 928 + 1 + 111 is 1040.
    const std::string longName(kMaxPathBytes - 1 - deep.size(), 'n'); // 1040 characters with the '/': one too many
    const std::string longPath = deep + "/" + longName;
    ASSERT_EQ(kMaxPathBytes, longPath.size());
    // The engine's own calls refuse a path that long: the file is made with the system's.
    const int fd = ::open(longPath.c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    ::close(fd);
    ASSERT_TRUE(WriteBytesToFile("x", 1, core::string((deep + "/keep").c_str())));
    const std::string fitting = deep + "/" + std::string(kMaxPathBytes - 2 - deep.size(), 'f'); // exactly 1039
    ASSERT_TRUE(WriteBytesToFile("x", 1, core::string(fitting.c_str())));

    // The listing as a whole must still succeed, which List checks, and return both neighbours,
    // including the one at exactly the longest length.
    const std::set<std::string> listed = List(relative.c_str(), false, 0);
    EXPECT_EQ(listed, (std::set<std::string>{ relative + "/keep", fitting.substr(m_Root.size() + 1) }));
    ::unlink(longPath.c_str()); // the file system's own delete cannot name it
}

// A recursive walk or delete that followed links would leave the tree it was given, or never end
// when a link points back to a parent.
TEST_F(LocalFileSystemTest, LinksToFoldersAreListedButNotEnteredOrEmptied)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("t/sub")));
    Write("t/sub/file", "x");
    ASSERT_EQ(::symlink(Path("t").c_str(), Path("t/sub/loop").c_str()), 0); // a cycle
    // The link is reported as both a folder and a link. Entering it would lead to
    // t/sub/loop/sub/loop and so on without end.
    EXPECT_EQ(List("t", true, 0), (std::set<std::string>{ "t/sub/", "t/sub/file", "t/sub/loop/@" }));

    const FileSystemEntry link(Path("t/sub/loop").c_str());
    EXPECT_TRUE(link.IsDir());
    EXPECT_TRUE(link.Handler()->IsSymLink(link));
    // The link points at t, the folder that contains it. A recursive delete that followed it would
    // remove t/sub/file, which is checked next.
    EXPECT_TRUE(link.Delete(true)); // the link goes, not what it points at
    EXPECT_TRUE(IsFileCreated(Path("t/sub/file")));
    EXPECT_FALSE(IsPathCreated(Path("t/sub/loop")));
}

// Asking for no times may only leave out the times. Which items are listed, and whether each is a
// folder or a link, must stay the same.
TEST_F(LocalFileSystemTest, AListingWithoutTimesTellsTheSameKindsOfItems)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("k/sub")));
    ASSERT_TRUE(CreateDirectoryRecursive(Path("k/.hiddenSub")));
    Write("k/file", "x");
    Write("k/.hidden", "x");
    ASSERT_EQ(::symlink(Path("k/sub").c_str(), Path("k/linkToFolder").c_str()), 0);
    ASSERT_EQ(::symlink(Path("k/file").c_str(), Path("k/linkToFile").c_str()), 0);
    // The first filter keeps everything; the second must tell files from folders, so a wrong kind
    // would change which items remain.
    for (uint32_t filter : { 0u, uint32_t(kEnumerateDropFiles | kEnumerateDropHiddenFiles) })
    {
        SCOPED_TRACE(filter);
        EXPECT_EQ(List("k", true, filter | kEnumerateWithoutTimes), List("k", true, filter));
    }
    // A link is filtered by the kind of its target: linkToFile goes with the files and
    // linkToFolder stays. The hidden folder stays too, because only hidden files are dropped.
    EXPECT_EQ(List("k", false, kEnumerateDropFiles | kEnumerateDropHiddenFiles | kEnumerateWithoutTimes),
              (std::set<std::string>{ "k/.hiddenSub/", "k/sub/", "k/linkToFolder/@" }));

    dynamic_array<FileEntryInfo> items(kMemFile);
    ASSERT_TRUE(GetFileSystem().Enumerate(FileSystemEntry(Path("k").c_str()), items, false, 0));
    for (const FileEntryInfo& item : items)
        EXPECT_FALSE(item.lastModified.IsZero()) << item.path << ": a plain listing has its times";
}

// Delete tells the caller whether something was removed; DeleteTree answers whether the tree is
// gone, so calling it again is not an error.
TEST_F(LocalFileSystemTest, DeleteReportsWhatHappenedAndDeleteTreeAnswersTrue)
{
    ASSERT_TRUE(CreateDirectoryRecursive(Path("d/e")));
    Write("d/e/f", "x");
    const FileSystemEntry tree(Path("d").c_str());
    EXPECT_FALSE(tree.Delete(false)); // not empty
    EXPECT_TRUE(tree.Handler()->DeleteTree(tree));
    EXPECT_FALSE(tree.Exists());
    EXPECT_TRUE(tree.Handler()->DeleteTree(tree)); // nothing left to delete: the tree form answers true all the same
    EXPECT_FALSE(tree.Delete(true));               // while Delete reports it
}

TEST_F(LocalFileSystemTest, PathsParentsAndAbsoluteForms)
{
    // The cast is unchecked and holds only where the local file system is the POSIX one.
    LocalFileSystemPosix& local = static_cast<LocalFileSystemPosix&>(GetFileSystem().GetLocalFileSystem());
    const core::string home = local.GetHomeFolder();
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(local.ToAbsolute("~/x"), home + "/x");
    EXPECT_EQ(local.ToAbsolute("/abs"), "/abs");
    // Returns the folder that was current before. It is put back below because the file system
    // object is shared with the other tests.
    const core::string previous = GetFileSystem().SetCurrentDirectory("/data");
    EXPECT_EQ(local.ToAbsolute("x"), "/data/x");
    GetFileSystem().SetCurrentDirectory(previous.c_str());

    struct Case
    {
        const char* path;
        bool found;
        const char* parent;
    };
    // Trailing slashes do not count as a level, so "/a/b//" has the parent "/a". For "/a" a parent
    // is found but is empty, while "a" has no separator: the answer is false and the output string
    // keeps its old value.
    const Case cases[] = {
        { "/a/b//", true, "/a" },
        { "/a", true, "" },
        { "a\\b", true, "a" },
        { "a", false, "untouched" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        core::string parent("untouched");
        EXPECT_EQ(local.GetParentDirectory(c.path, parent), c.found);
        EXPECT_EQ(parent, c.parent);
    }
}

// Each part uses the files left by the one before: src is copied to dst, dst is moved to moved,
// and the locks are then taken on moved.
TEST_F(LocalFileSystemTest, CopyMoveLocksAndTimes)
{
    Write("src", "copied bytes");
    const FileSystemEntry src(Path("src").c_str());
    const FileSystemEntry dst(Path("dst").c_str());
    EXPECT_TRUE(src.Handler()->Copy(src, dst));
    core::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, Path("dst")));
    EXPECT_EQ(text, "copied bytes");
    EXPECT_FALSE(src.Handler()->GetLastModified(src).IsZero());
    // A missing file gives a zero time, so a caller can test for zero without checking first that
    // the file exists.
    EXPECT_TRUE(src.Handler()->GetLastModified(FileSystemEntry(Path("missing").c_str())).IsZero());

    const FileSystemEntry moved(Path("moved").c_str());
    EXPECT_TRUE(src.Handler()->Move(dst, moved));
    // A move records its result in the source entry, on success as well as on failure, so the
    // second move replaces this value with not found.
    EXPECT_EQ(dst.LastError(), kFileSystemNoError);
    EXPECT_FALSE(src.Handler()->Move(dst, moved)); // the source is gone now
    EXPECT_EQ(dst.LastError(), kFileSystemNotFound);

    FileSystemEntry holder(Path("moved").c_str());
    EXPECT_FALSE(holder.IsLocked());
    ASSERT_TRUE(holder.Lock(kFileLockExclusive));
    EXPECT_TRUE(holder.IsLocked());
    FileSystemEntry other(Path("moved").c_str());
    // The two entries conflict although they belong to the same process, so a lock belongs to the
    // entry that took it and not to the process.
    EXPECT_FALSE(other.Lock(kFileLockExclusive));
    EXPECT_EQ(other.HandlerData(), nullptr); // the refused lock leaves it closed
    EXPECT_TRUE(holder.Lock(kFileUnlock));
    EXPECT_TRUE(other.Lock(kFileLockShared));

    EXPECT_FALSE(src.Handler()->ExistsForMode(holder, 1));
    EXPECT_TRUE(src.Handler()->ExistsForMode(holder, 0));
    EXPECT_FALSE(src.Handler()->ReservedOperation(holder));
    EXPECT_EQ(holder.LastError(), kFileSystemNotSupported);
}

TEST_F(LocalFileSystemTest, ALockHandsItsStreamToAnAccessorThatNeverClosesIt)
{
    Write("f", "abc");
    Write("g", "other");
    const core::string path = Path("f");
    // Tells whether the file is locked by trying an exclusive lock through a new entry. If the
    // lock is granted, it ends with that entry when the lambda returns, so asking does not change
    // the state.
    auto lockedByAnother = [&path] {
        FileSystemEntry other(path.c_str());
        return !other.Lock(kFileLockExclusive);
    };

    // A refused lock leaves the accessor as it was.
    FileSystemEntry holder(path.c_str());
    {
        // Holds a shared lock for this block only, which is enough to refuse an exclusive one. Its
        // end frees the file for the holder's lock in the next block.
        FileSystemEntry first(path.c_str());
        ASSERT_TRUE(first.Lock(kFileLockShared));
        FileAccessor untouched;
        EXPECT_FALSE(holder.Lock(kFileLockExclusive, &untouched));
        EXPECT_STREQ(untouched.Entry().Path(), "");
        EXPECT_FALSE(untouched.IsOpen());
    }

    {
        FileAccessor fresh;
        // The accessor now works on the holder's stream. Reads and writes go through it, but the
        // holder stays the owner of both the stream and the lock.
        ASSERT_TRUE(holder.Lock(kFileLockExclusive, &fresh));
        EXPECT_STREQ(fresh.Entry().Path(), path.c_str());
        char text[4] = {};
        uint64_t count = 0;
        EXPECT_TRUE(fresh.ReadAt(0, 3, text, &count));
        EXPECT_EQ(count, 3u);
        EXPECT_STREQ(text, "abc");
        EXPECT_TRUE(fresh.WriteAt(3, 1, "d", &count));
        EXPECT_EQ(fresh.Size(), 4u);
        EXPECT_TRUE(lockedByAnother());
        EXPECT_TRUE(fresh.Close()); // never opened by the accessor: nothing of its own to close
        EXPECT_FALSE(fresh.Entry().Lock(kFileUnlock)); // the lock is changed through its holder
    }
    // The accessor's end left the holder's stream, and its lock, in place.
    EXPECT_TRUE(lockedByAnother());

    {
        // An accessor that had opened a file of its own closes that one and borrows the
        // locked stream; going away it leaves the stream to the holder.
        FileAccessor reused;
        ASSERT_TRUE(reused.Open(Path("g").c_str(), kFileRead));
        ASSERT_TRUE(holder.Lock(kFileLockExclusive, &reused));
        char text[5] = {};
        EXPECT_TRUE(reused.ReadAt(0, 4, text, nullptr));
        // The text comes from f, including the "d" written earlier; reading from g would give
        // "othe". The fifth byte of the buffer stays zero and ends the string.
        EXPECT_STREQ(text, "abcd");
        ASSERT_TRUE(reused.Open(Path("g").c_str(), kFileRead)); // lets the borrowed stream go
        EXPECT_TRUE(lockedByAnother());
        // The holder changes its own lock from exclusive to shared and lends the stream again.
        // This time the accessor is destroyed while still borrowing it.
        ASSERT_TRUE(holder.Lock(kFileLockShared, &reused));
    }
    EXPECT_TRUE(holder.Lock(kFileUnlock));
    EXPECT_FALSE(lockedByAnother());
    core::string text;
    ASSERT_TRUE(ReadStringFromFile(&text, path));
    EXPECT_EQ(text, "abcd");
}

// An entry or accessor holding a lock's stream that goes away or turns to another file
// closes the stream, so the lock does not outlive it.
TEST_F(LocalFileSystemTest, ALockEndsWhenItsHolderIsDestroyedOrRetargeted)
{
    Write("f", "x");
    Write("g", "y");
    // Pointers let a case destroy the entry or accessor in the middle of the loop body. Only one
    // of the two is set in each case.
    struct Holder
    {
        std::unique_ptr<FileSystemEntry> entry;
        std::unique_ptr<FileAccessor> accessor;
    };
    struct Case
    {
        const char* name;
        bool throughAccessor;
        // A plain function pointer is enough because the lambdas capture nothing; what they need
        // comes in as arguments.
        void (*release)(Holder& holder, const char* otherPath);
    };
    const Case cases[] = {
        { "entry destroyed", false, [](Holder& h, const char*) { h.entry.reset(); } },
        { "entry assigned another", false, [](Holder& h, const char* other) { h.entry->Assign(FileSystemEntry(other)); } },
        { "entry resolved again", false, [](Holder& h, const char* other) { h.entry->Resolve(other); } },
        { "accessor opened again", true, [](Holder& h, const char* other) { EXPECT_TRUE(h.accessor->Open(other, kFileRead)); } },
    };
    const core::string path = Path("f");
    const core::string otherPath = Path("g");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Holder holder;
        if (c.throughAccessor)
        {
            holder.accessor = std::make_unique<FileAccessor>();
            ASSERT_TRUE(holder.accessor->Open(path.c_str(), kFileRead));
            ASSERT_TRUE(holder.accessor->Entry().Lock(kFileLockExclusive));
        }
        else
        {
            holder.entry = std::make_unique<FileSystemEntry>(path.c_str());
            ASSERT_TRUE(holder.entry->Lock(kFileLockExclusive));
        }
        FileSystemEntry second(path.c_str());
        // Shows that the lock is really in force before the release. Without this, the success
        // afterwards would prove nothing.
        ASSERT_FALSE(second.Lock(kFileLockExclusive));
        c.release(holder, otherPath.c_str());
        EXPECT_TRUE(second.Lock(kFileLockExclusive));
        EXPECT_TRUE(second.Lock(kFileUnlock));
    }
}

TEST(LocalFileSystemFolders, DiskSpaceAndUserFolders)
{
    uint64_t bytes = 0;
    EXPECT_TRUE(GetFileSystem().GetAvailableDiskSpace("/tmp", bytes));
    {
        // Captures the console only for this block, to check that the failure is logged with its
        // errno and path; 2 is ENOENT, no such file or folder.
        ConsoleCapture console;
        EXPECT_FALSE(GetFileSystem().GetAvailableDiskSpace("/no/such/path", bytes));
        EXPECT_NE(console.Text().find("statvfs failed with errno=2; path was /no/such/path"), std::string::npos);
    }

    struct Case
    {
        const char* given;
        const char* xdgData;
        const char* xdgCache;
        const char* home;
        const char* library;
        const char* caches;
    };
    // A given folder wins over the environment, and null and "" both count as not given. Next come
    // the XDG folders, used only when absolute: "relative" is passed over in favour of
    // "/h/.local/share". With no home folder either, the results are empty.
    const Case cases[] = {
        { "/u", "/d", "/c", "/h", "/u/Library", "/u/Caches" },
        { nullptr, "/d", "/c", "/h", "/d/orvex3d", "/c/orvex3d" },
        { "", nullptr, nullptr, "/h", "/h/.local/share/orvex3d", "/h/.cache/orvex3d" },
        { nullptr, "relative", "", "/h", "/h/.local/share/orvex3d", "/h/.cache/orvex3d" },
        { nullptr, nullptr, nullptr, nullptr, "", "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.library);
        const UserFolders folders = ComputeUserFolders(c.given, c.xdgData, c.xdgCache, c.home);
        EXPECT_EQ(folders.library, c.library);
        EXPECT_EQ(folders.caches, c.caches);
    }

    LocalFileSystemHandler& local = GetFileSystem().GetLocalFileSystem();
    // The program's location differs between machines, so these checks compare the folders with
    // each other and not with fixed paths.
    EXPECT_EQ(local.GetApplicationContentsPath(), local.GetApplicationPath());
    EXPECT_EQ(local.GetDataFolder(), JoinPath(local.GetApplicationPath().view(), "Data"));
    EXPECT_EQ(local.GetManagedFolder(), JoinPath(local.GetDataFolder().view(), "Managed"));
}

TEST_F(LocalFileSystemTest, TheBackupMarkIsSetAndRemovedAndRemovingAMissingOneFails)
{
    Write("save.dat", "x");
    const core::string file = Path("save.dat");
    const unsigned char probe = 0;
    // Sets a harmless attribute first to find out whether the temporary folder's file system
    // supports them. If it does not, the test is skipped, as a failure would say nothing about the
    // code.
    if (::setxattr(file.c_str(), "user.orvex.probe", &probe, 1, 0) != 0)
        GTEST_SKIP() << "this file system keeps no extended attributes";
    // Reads the attribute directly, so the check does not depend on the function under test. The
    // mark counts only when it is exactly one byte with the value 1.
    auto marked = [&] {
        unsigned char v = 0;
        return ::getxattr(file.c_str(), "user.com.apple.MobileBackup", &v, 1) == 1 && v == 1;
    };
    struct Case
    {
        bool exclude;
        bool succeeds;
        bool markedAfter;
    };
    // The order matters, because each row starts from the state the previous one left: the third
    // removes the mark, so the fourth finds none and must fail.
    const Case cases[] = {
        { true, true, true },
        { true, true, true }, // marking twice keeps one mark
        { false, true, false },
        { false, false, false }, // no mark to remove
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.exclude << " " << c.succeeds);
        EXPECT_EQ(SetExcludedFromBackup(file.c_str(), c.exclude), c.succeeds);
        EXPECT_EQ(marked(), c.markedAfter);
    }
    EXPECT_FALSE(SetExcludedFromBackup(Path("missing").c_str(), true));
}
