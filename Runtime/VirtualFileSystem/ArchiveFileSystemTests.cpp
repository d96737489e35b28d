/*
 * Checks the archive file systems against small archives built in memory, or written to a
 * temporary folder for mounting by path. MakeBundle supplies one four-node layout, ReaderFixture
 * parses its bytes, and the handler or file under test works from that reader. Contents are
 * compared with slices of the built data, so a wrong offset shows up as wrong text. An archive has
 * to be mounted or added before its paths resolve, and removing it takes those paths away again.
 */
#include "Runtime/VirtualFileSystem/ArchiveFileSystem.h"

#include "Runtime/VirtualFileSystem/Testing/ArchiveReaderFixture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <unistd.h>

using namespace archivetest;

namespace archivefilesystem_test
{
// The two block sizes, 3000 and 1000, add up to 4000, where the last node ends (3500 + 500). The
// second node runs from 2000 to 3500 and so crosses the block boundary at 3000.
BuiltArchive MakeBundle(uint32_t seed = 1)
{
    return BuildArchive({ { 2, false, 3000 }, { 0, false, 1000 } },
                        { { "CAB-1234", 0, 2000, 4 }, { "CAB-1234.resS", 2000, 1500, 0 }, { "sub", 0, 0, 1 }, { "sub/inner.txt", 3500, 500, 0 } }, 0,
                        false, true, 6, seed);
}

// Failures come back as marker strings, so a table of cases can expect a refused open in the same
// way as real content. The text is cut to the count actually read, so a short read fails the
// comparison.
std::string ReadAll(const char* path)
{
    FileAccessor file;
    if (!file.Open(path, kFileRead))
        return "<cannot open>";
    std::string text(static_cast<size_t>(file.Size()), '\0');
    uint64_t count = 0;
    if (!file.Read(text.size(), text.data(), &count))
        return "<read failed>";
    text.resize(static_cast<size_t>(count));
    return text;
}

// offset + size must stay within built.data; nothing checks it here.
std::string Expected(const BuiltArchive& built, size_t offset, size_t size)
{
    return std::string(built.data.begin() + offset, built.data.begin() + offset + size);
}

// Directories get a trailing slash so that the sets tell them from files. A set makes the
// comparison independent of enumeration order, but an entry listed twice would go unnoticed.
std::set<std::string> List(FileSystemHandler& handler, const char* path, bool recursive)
{
    dynamic_array<FileEntryInfo> items(kMemFile);
    FileSystemEntry entry;
    entry.SetPath(path);
    EXPECT_TRUE(handler.Enumerate(entry, items, recursive, nullptr, 0));
    std::set<std::string> names;
    for (const FileEntryInfo& item : items)
        names.insert(std::string(item.path) + (item.isDirectory ? "/" : ""));
    return names;
}
}
using namespace archivefilesystem_test;

TEST(ArchiveFileSystem, BundleNodesOpenUnderTheArchivePrefix)
{
    const BuiltArchive built = MakeBundle();
    ReaderFixture reader(built.archive);
    ASSERT_EQ(reader.Result(), 0);
    // The prefix is set before mounting and the expected paths carry it: prefix CAB-1234/ plus
    // node CAB-1234 gives archive:/CAB-1234/CAB-1234.
    reader->SetMountPrefix("CAB-1234/");
    AssetBundleFileSystem& bundles = GetAssetBundleFileSystem();
    ASSERT_TRUE(bundles.MountBundle(reader.Get()));
    EXPECT_TRUE(bundles.IsRegistered());
    EXPECT_EQ(GetFileSystem().FindHandler("archive:/CAB-1234/CAB-1234"), &bundles);

    struct Case
    {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        { "archive:/CAB-1234/CAB-1234", Expected(built, 0, 2000) },
        { "archive:/CAB-1234/CAB-1234.resS", Expected(built, 2000, 1500) },
        { "archive:/CAB-1234/sub/inner.txt", Expected(built, 3500, 500) },
        { "archive:/CAB-1234", "<cannot open>" }, // without the prefix
        { "archive:/CAB-1234/missing", "<cannot open>" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(ReadAll(c.path), c.expected);
    }
    const FileSystemEntry entry("archive:/CAB-1234/sub");
    EXPECT_TRUE(entry.Exists());
    EXPECT_TRUE(entry.IsDir());
    FileAccessor writer;
    EXPECT_FALSE(writer.Open("archive:/CAB-1234/CAB-1234", kFileWrite));

    // The handler comes from a global accessor, so the test takes its bundle out again. With no
    // bundle left, the handler must also stop answering for the path.
    bundles.UnmountBundle(reader.Get());
    EXPECT_FALSE(bundles.IsRegistered());
    EXPECT_NE(GetFileSystem().FindHandler("archive:/CAB-1234/CAB-1234"), &bundles);
}

TEST(ArchiveFileSystem, OpenFilesReadAndSeekWithinTheirNode)
{
    const BuiltArchive built = MakeBundle();
    ReaderFixture reader(built.archive);
    ArchiveReadFile file(reader.Get(), reader->GetNodes()[1]); // 1500 bytes at 2000
    std::vector<uint8_t> buffer(2000);
    // A nonzero start value proves that the read at the end writes 0 to count.
    uint64_t count = 7;
    EXPECT_TRUE(file.ReadAt(1500, 10, buffer.data(), &count));
    EXPECT_EQ(count, 0u);
    EXPECT_FALSE(file.ReadAt(1501, 10, buffer.data(), &count));
    // Only 100 bytes lie between 1400 and 1500, so the request is cut to 100. ReadAt also moves
    // the position, here to the node's end.
    EXPECT_TRUE(file.ReadAt(1400, 1000, buffer.data(), &count));
    EXPECT_EQ(count, 100u);
    EXPECT_EQ(file.Position(), 1500u);

    struct Case
    {
        int64_t offset;
        FileOrigin origin;
        bool ok;
        uint64_t position;
    };
    // The cases run in order on one file, each starting where the one before left it: 1499 - 9 =
    // 1490, then 1490 + 10 = 1500 is refused and the position stays. Offsets from the end count
    // backwards.
    const Case cases[] = {
        { 0, kFileOriginEnd, false, 1500 },   // the end itself is refused
        { 1, kFileOriginEnd, true, 1499 },    // the last byte
        { -9, kFileOriginCurrent, true, 1490 },
        { 10, kFileOriginCurrent, false, 1490 },
        { 0, kFileOriginBegin, true, 0 },
        { 1500, kFileOriginBegin, false, 0 },
    };
    file.Seek(0, kFileOriginBegin);
    file.ReadAt(1500, 1, buffer.data(), &count); // position 1500
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.offset);
        EXPECT_EQ(file.Seek(c.offset, c.origin), c.ok);
        EXPECT_EQ(file.Position(), c.position);
    }
    ASSERT_TRUE(file.Seek(1, kFileOriginEnd));
    EXPECT_TRUE(file.Read(10, buffer.data(), &count));
    ASSERT_EQ(count, 1u);
    // Byte 1499 of the node is byte 2000 + 1499 = 3499 of the data.
    EXPECT_EQ(buffer[0], built.data[3499]);
}

TEST(ArchiveFileSystem, LaterArchivesWinAKeyAndRemovingOneErasesIt)
{
    // Both archives have the same keys and differ in the seed alone, so the content read tells
    // which one answered.
    const BuiltArchive first = MakeBundle(1);
    const BuiltArchive second = MakeBundle(2);
    ReaderFixture a(first.archive), b(second.archive);
    ArchiveFileSystem archives("bundles/");
    EXPECT_EQ(archives.GetMountPath(), "bundles");
    ASSERT_TRUE(archives.AddArchive(a.Get()));
    ASSERT_TRUE(archives.AddArchive(b.Get()));
    FileSystemEntry entry;
    entry.SetPath("bundles/CAB-1234");
    archives.AttachEntry(entry);
    FileAccessor file;
    ASSERT_TRUE(file.Open(entry, kFileRead));
    std::string text(2000, '\0');
    uint64_t count = 0;
    ASSERT_TRUE(file.Read(text.size(), text.data(), &count));
    EXPECT_EQ(text, Expected(second, 0, 2000));
    file.Close();

    // Removing the second archive erases the shared key and does not bring back the first one's
    // entry, though the first is still added.
    archives.RemoveArchive(b.Get());
    EXPECT_FALSE(archives.Exists(entry));
    EXPECT_TRUE(archives.HasArchives());
    archives.RemoveArchive(a.Get());
    EXPECT_FALSE(archives.HasArchives());
}

TEST(ArchiveFileSystem, EnumerationListsOneLevelOrAll)
{
    const BuiltArchive built = MakeBundle();
    ReaderFixture reader(built.archive);
    ArchiveFileSystem archives("data");
    archives.AddArchive(reader.Get());
    // An added archive has no folder: every path counts as absolute and is listed as "/" + key.
    EXPECT_EQ(List(archives, "data", false), (std::set<std::string>{ "/CAB-1234", "/CAB-1234.resS", "/sub/" }));
    // The trailing slash on the folder makes no difference; recursion adds the file below sub.
    EXPECT_EQ(List(archives, "data/", true), (std::set<std::string>{ "/CAB-1234", "/CAB-1234.resS", "/sub/", "/sub/inner.txt" }));
    EXPECT_EQ(List(archives, "data/sub", false), (std::set<std::string>{ "/sub/inner.txt" }));
    archives.RemoveArchive(reader.Get());
}

TEST(ArchiveFileSystem, MountingByPathOnceOnly)
{
    // mkdtemp replaces the X characters in place, so this must be a writable array and not a
    // pointer to a literal.
    char folder[] = "/tmp/archive-fs-XXXXXX";
    ASSERT_NE(::mkdtemp(folder), nullptr);
    const std::string path = std::string(folder) + "/data.orvex3d";
    const BuiltArchive built = MakeBundle();
    FILE* f = std::fopen(path.c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::fwrite(built.archive.data(), 1, built.archive.size(), f);
    std::fclose(f);
    {
        // The inner scope destroys the file system before the archive file and its folder are
        // deleted.
        ArchiveFileSystem archives(folder);
        ASSERT_TRUE(archives.MountArchive(path.c_str(), nullptr));
        EXPECT_FALSE(archives.MountArchive(path.c_str(), nullptr));
        const std::string node = std::string(folder) + "/CAB-1234.resS";
        EXPECT_TRUE(archives.HandlesPath(node.c_str()));
        EXPECT_FALSE(archives.HandlesPath("/elsewhere/CAB-1234.resS"));
        FileSystemEntry entry;
        entry.SetPath(node.c_str());
        archives.AttachEntry(entry);
        EXPECT_EQ(archives.Size(entry), 1500u);
        FileAccessor file;
        ASSERT_TRUE(file.Open(entry, kFileRead));
        std::string text(1500, '\0');
        uint64_t count = 0;
        ASSERT_TRUE(file.Read(text.size(), text.data(), &count));
        EXPECT_EQ(text, Expected(built, 2000, 1500));
        // Unlike an added archive, one mounted by path lists its nodes under its folder.
        EXPECT_EQ(List(archives, folder, false), (std::set<std::string>{ std::string(folder) + "/CAB-1234", node, std::string(folder) + "/sub/" }));
    }
    ::unlink(path.c_str());
    ::rmdir(folder);
}
