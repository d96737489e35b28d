// The event archive on a fake clock: block folder names, the files of a saved block, records
// with flags, long lines read back in small chunks, overlong lines skipped, files rewritten
// shorter, folder deletion, and the records' storage.
#include "Runtime/CloudServices/EventDataBlock.h"

#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Geometry/Hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

using namespace OrvexEngine::CloudWebService;
using namespace cloudservicestest;

namespace eventdatablocktest
{
class EventArchive : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(m_Data.root.empty());
        m_Archive = m_Data.root + "/ArchivedEvents";
        ASSERT_TRUE(CreateDirectoryRecursive(core::string(m_Archive.c_str())));
        m_Block.archiveFolder = m_Archive.c_str();
    }

    void Add(EventDataBlock& block, const std::string& text, uint32_t flags)
    {
        block.AppendRecord(CloudEventRecord::Create(text.c_str(), text.size(), flags, 0));
        block.dirty = 1;
    }

    std::string Read(const std::string& path)
    {
        core::string text;
        ReadStringFromFile(&text, core::string(path.c_str()));
        return std::string(text.c_str(), text.size());
    }

    ScratchDataFolder m_Data;
    FakeCloudClock m_Clock{ 1700000000 };
    std::string m_Archive;
    EventDataBlock m_Block;
};

// Reads the events text fed in pieces of the given size.
std::vector<std::pair<uint32_t, std::string>> ReadLines(const std::string& text, size_t piece, size_t* skipped = nullptr)
{
    EventDataBlock block;
    EventsFileReader reader(block);
    for (size_t at = 0; at < text.size(); at += piece)
        reader.Feed(text.data() + at, std::min(piece, text.size() - at));
    std::vector<std::pair<uint32_t, std::string>> lines;
    for (const CloudEventRecord* record : block.events)
        lines.emplace_back(record->flags, std::string(record->text.c_str(), record->text.size()));
    if (skipped != nullptr)
        *skipped = reader.SkippedLines();
    return lines;
}
} // namespace eventdatablocktest

using namespace eventdatablocktest;

TEST_F(EventArchive, ASavedBlockIsAFolderOfItsIdAndHeaderHashWithItsFiles)
{
    m_Block.sessionHeader = "{\"sessionid\":7}";
    m_Block.headerDirty = 1;
    Add(m_Block, "{\"a\":1}", 0);
    Add(m_Block, "{\"b\":2}", 3);
    m_Block.AssignBlockId();
    EXPECT_EQ(m_Block.creationTime, 1700000000u);
    EXPECT_EQ(m_Block.blockId, 1700000000ull * 100000 + m_Block.counter);
    ASSERT_TRUE(SaveBlock(m_Block));
    const uint32_t hash = XxHash32(m_Block.sessionHeader.c_str(), m_Block.sessionHeader.size(), 0x8F37154B);
    const core::string expected = FormatString("%llu.%08x", static_cast<unsigned long long>(m_Block.blockId), hash);
    EXPECT_STREQ(expected.c_str(), m_Block.folderName.c_str());
    const std::string folder = m_Archive + "/" + m_Block.folderName.c_str();
    EXPECT_EQ(Read(folder + "/s"), "{\"sessionid\":7}");
    EXPECT_EQ(Read(folder + "/e"), "{\"a\":1}\n(3){\"b\":2}\n");
    EXPECT_FALSE(IsFileCreated(core::string((folder + "/g").c_str()))) << "no group key, no g";
    EXPECT_FALSE(m_Block.dirty || m_Block.headerDirty);

    // A group key is saved beside them; the block reads back with its flags.
    EventDataBlock grouped;
    grouped.archiveFolder = m_Archive.c_str();
    grouped.groupKey = "2";
    grouped.headerDirty = 1;
    Add(grouped, "{\"c\":3}", 0);
    ASSERT_TRUE(SaveBlock(grouped));
    EXPECT_EQ(Read(m_Archive + "/" + grouped.folderName.c_str() + "/g"), "2");

    EventDataBlock loaded;
    loaded.archiveFolder = m_Archive.c_str();
    char buffer[2048];
    ASSERT_TRUE(LoadBlock(loaded, m_Block.folderName, buffer, sizeof(buffer)));
    EXPECT_EQ(loaded.blockId, m_Block.blockId);
    EXPECT_EQ(loaded.creationTime, 1700000000u);
    ASSERT_EQ(loaded.events.size(), 2u);
    EXPECT_EQ(loaded.events[1]->flags, 3u);
    EXPECT_STREQ(loaded.events[1]->text.c_str(), "{\"b\":2}");
    EXPECT_EQ(loaded.flaggedCount, 1u);
    EXPECT_STREQ(loaded.sessionHeader.c_str(), "{\"sessionid\":7}");
    EXPECT_TRUE(loaded.groupKey.empty());
}

// The block counter starts again in every run, so a run's first blocks can get the ids of an
// earlier run's blocks still waiting on disk (made within the same second, for the same session):
// a new block never takes a folder that is there already, and both blocks' events stay.
TEST_F(EventArchive, ANewBlockWhoseIdAnEarlierRunsWaitingBlockHoldsTakesAFolderOfItsOwn)
{
    const core::string header("{\"sessionid\":7}");
    EventDataBlock earlier;
    earlier.archiveFolder = m_Archive.c_str();
    earlier.sessionHeader = header;
    earlier.headerDirty = 1;
    Add(earlier, "{\"install\":1}", 1);
    earlier.AssignBlockId();
    ASSERT_TRUE(SaveBlock(earlier));

    m_Block.sessionHeader = header;
    m_Block.headerDirty = 1;
    Add(m_Block, "{\"start\":2}", 1);
    // What the next run's counter gives: the same id, in the same second.
    m_Block.blockId = earlier.blockId;
    m_Block.creationTime = earlier.creationTime;
    m_Block.counter = earlier.counter;
    ASSERT_TRUE(SaveBlock(m_Block));
    EXPECT_STRNE(m_Block.folderName.c_str(), earlier.folderName.c_str());
    const uint32_t hash = XxHash32(header.c_str(), header.size(), 0x8F37154B);
    EXPECT_STREQ(m_Block.folderName.c_str(), FormatString("%llu.%08x", static_cast<unsigned long long>(m_Block.blockId), hash).c_str())
        << "the folder is still named after the block's id and header";
    EXPECT_EQ(m_Block.creationTime, earlier.creationTime);
    EXPECT_EQ(Read(m_Archive + "/" + earlier.folderName.c_str() + "/e"), "(1){\"install\":1}\n");
    EXPECT_EQ(Read(m_Archive + "/" + m_Block.folderName.c_str() + "/e"), "(1){\"start\":2}\n");
    // Saved again, the block keeps the folder it took.
    const core::string taken = m_Block.folderName;
    Add(m_Block, "{\"more\":3}", 0);
    ASSERT_TRUE(SaveBlock(m_Block));
    EXPECT_STREQ(m_Block.folderName.c_str(), taken.c_str());
    EXPECT_EQ(Read(m_Archive + "/" + earlier.folderName.c_str() + "/e"), "(1){\"install\":1}\n");
}

TEST_F(EventArchive, LinesLongerThanTheReadBufferComeBackWhole)
{
    const std::string longLine = "{\"x\":\"" + std::string(5000 - 8, 'q') + "\"}";
    ASSERT_EQ(longLine.size(), 5000u);
    Add(m_Block, "{\"first\":1}", 0);
    Add(m_Block, longLine, 1);
    Add(m_Block, "{\"last\":1}", 0);
    ASSERT_TRUE(SaveBlock(m_Block));
    EventDataBlock loaded;
    loaded.archiveFolder = m_Archive.c_str();
    char buffer[2048];
    ASSERT_TRUE(LoadBlock(loaded, m_Block.folderName, buffer, sizeof(buffer)));
    ASSERT_EQ(loaded.events.size(), 3u);
    EXPECT_EQ(std::string(loaded.events[1]->text.c_str(), loaded.events[1]->text.size()), longLine);
    EXPECT_EQ(loaded.events[1]->flags, 1u);
    EXPECT_STREQ(loaded.events[2]->text.c_str(), "{\"last\":1}");
}

TEST_F(EventArchive, ARewrittenFileHoldsOnlyWhatWasWrittenLast)
{
    // Files are rewritten in place: what a shorter text leaves of the longer one before it
    // would come back as events (or as a header) on the next load.
    m_Block.sessionHeader = "{\"sessionid\":\"a long session header\"}";
    m_Block.headerDirty = 1;
    Add(m_Block, "{\"a\":1}", 0);
    Add(m_Block, "{\"b\":2}", 0);
    Add(m_Block, "{\"c\":3}", 0);
    ASSERT_TRUE(SaveBlock(m_Block));
    const std::string folder = m_Archive + "/" + m_Block.folderName.c_str();

    RemoveFirstEvents(m_Block, 2);
    ASSERT_TRUE(SaveBlockEvents(m_Block));
    EXPECT_EQ(Read(folder + "/e"), "{\"c\":3}\n");

    m_Block.sessionHeader = "{\"sessionid\":1}";
    m_Block.headerDirty = 1;
    m_Block.dirty = 1;
    ASSERT_TRUE(SaveBlock(m_Block));
    EXPECT_EQ(Read(folder + "/s"), "{\"sessionid\":1}");

    RemoveFirstEvents(m_Block, 1);
    ASSERT_TRUE(SaveBlockEvents(m_Block));
    EXPECT_EQ(Read(folder + "/e"), "");
    EventDataBlock loaded;
    loaded.archiveFolder = m_Archive.c_str();
    char buffer[2048];
    ASSERT_TRUE(LoadBlock(loaded, m_Block.folderName, buffer, sizeof(buffer))); // the header reads
    EXPECT_TRUE(loaded.events.empty());
    EXPECT_STREQ(loaded.sessionHeader.c_str(), "{\"sessionid\":1}");
}

TEST(EventsFileReader, LinesSplitAtLineFeedsWhateverThePieceSize)
{
    const std::string overlong(kMaxEventLineLength + 1, 'z');
    struct Case
    {
        std::string text;
        std::vector<std::pair<uint32_t, std::string>> expected;
        size_t skipped;
    };
    const Case cases[] = {
        { "{a}\n\n(2){b}\n", { { 0, "{a}" }, { 2, "{b}" } }, 0 },
        { "(7)\n(x){c}\n()d\n(4\n", { { 7, "" }, { 0, "(x){c}" }, { 0, "()d" }, { 0, "(4" } }, 0 },
        { "{a}\n{partial", { { 0, "{a}" } }, 0 },                          // bytes after the last line feed
        { "{a}\n" + overlong + "\n{b}\n", { { 0, "{a}" }, { 0, "{b}" } }, 1 }, // over the limit: skipped whole
    };
    for (const Case& c : cases)
        for (size_t piece : { size_t(1), size_t(3), size_t(2048), c.text.size() })
        {
            SCOPED_TRACE(testing::Message() << c.text.substr(0, 20) << " in pieces of " << piece);
            size_t skipped = 0;
            EXPECT_EQ(ReadLines(c.text, piece, &skipped), c.expected);
            EXPECT_EQ(skipped, c.skipped);
        }
}

TEST_F(EventArchive, DeletingAFolderRemovesItAndLoadingAMissingOneFails)
{
    Add(m_Block, "{\"a\":1}", 0);
    m_Block.headerDirty = 1;
    ASSERT_TRUE(SaveBlock(m_Block));
    const core::string name = m_Block.folderName;
    EXPECT_TRUE(DeleteBlockFolder(m_Block, name));
    EXPECT_FALSE(IsPathCreated(core::string((m_Archive + "/" + name.c_str()).c_str())));
    EXPECT_EQ(m_Block.folderLocked + m_Block.eventsLocked + m_Block.headerLocked, 0);
    EventDataBlock loaded;
    loaded.archiveFolder = m_Archive.c_str();
    char buffer[64];
    EXPECT_FALSE(LoadBlock(loaded, name, buffer, sizeof(buffer)));

    RemoveFirstEvents(m_Block, 5);
    EXPECT_TRUE(m_Block.events.empty());
    // A block that was never saved names no folder: the archive stays.
    EXPECT_TRUE(DeleteBlockFolder(m_Block, core::string()));
    EXPECT_TRUE(IsDirectoryCreated(core::string(m_Archive.c_str())));
}

namespace eventdatablocktest
{
// Texts of every length around the largest that fits a pooled record slot.
std::vector<std::string> TextsAroundTheSlot(char fill)
{
    const size_t largestPooled = kCloudEventRecordSlotSize - sizeof(CloudEventRecord) - 1;
    std::vector<std::string> texts;
    for (size_t length : { size_t(0), size_t(1), size_t(15), size_t(16), largestPooled - 1, largestPooled, largestPooled + 1, size_t(5000) })
        texts.push_back(std::string(length, fill));
    return texts;
}
} // namespace eventdatablocktest

TEST(CloudEventRecord, KeepsItsTextWhateverItsLengthAndAReusedRecordShowsNothingOfTheLastOne)
{
    for (int round = 0; round < 2; ++round)
    {
        // The second round gets the slots the first released.
        for (const std::string& text : TextsAroundTheSlot(round == 0 ? 'a' : 'b'))
        {
            SCOPED_TRACE(testing::Message() << "length " << text.size() << ", round " << round);
            CloudEventRecord* record = CloudEventRecord::Create(text.c_str(), text.size(), 3, 2);
            EXPECT_EQ(std::string(record->text.c_str(), record->text.size()), text);
            EXPECT_EQ(record->text.c_str()[text.size()], '\0');
            EXPECT_EQ(record->flags, 3u);
            EXPECT_EQ(record->kind, 2);
            EXPECT_EQ(record->refCount.load(), 1);
            EXPECT_EQ(record->owner, nullptr);
            // A text set afterwards takes storage of its own and is freed with the record.
            if (text.size() == 16)
                record->text = "{\"replaced\":true}";
            record->Release();
        }
    }
    EXPECT_LE(GetPooledCloudEventRecordCount(), kMaxPooledCloudEventRecords + 64);
}

// Records made on one thread and released on another, both threads also making and releasing
// their own (as the main thread queues events and the handler's worker reads archived ones).
TEST(CloudEventRecordThreads, RecordsMadeOnOneThreadAndReleasedOnAnotherKeepTheirTexts)
{
    constexpr int kRecords = 20000;
    std::vector<CloudEventRecord*> handed(kRecords, nullptr);
    std::atomic<int> made{ 0 };
    std::atomic<int> wrong{ 0 };
    std::thread maker([&] {
        for (int i = 0; i < kRecords; ++i)
        {
            const std::string text = "{\"n\":" + std::to_string(i) + "}" + std::string(static_cast<size_t>(i % 300), ' ');
            handed[static_cast<size_t>(i)] = CloudEventRecord::Create(text.c_str(), text.size(), 0, 0);
            made.store(i + 1, std::memory_order_release);
            CloudEventRecord* own = CloudEventRecord::Create("{}", 2, 0, 0);
            own->Release();
        }
    });
    std::thread releaser([&] {
        for (int i = 0; i < kRecords; ++i)
        {
            while (made.load(std::memory_order_acquire) <= i)
                std::this_thread::yield();
            CloudEventRecord* record = handed[static_cast<size_t>(i)];
            const std::string expected = "{\"n\":" + std::to_string(i) + "}";
            if (std::string(record->text.c_str(), expected.size()) != expected || record->text.size() != expected.size() + static_cast<size_t>(i % 300))
                wrong.fetch_add(1);
            record->Release();
            CloudEventRecord* own = CloudEventRecord::Create("{\"own\":1}", 9, 0, 0);
            if (std::string(own->text.c_str()) != "{\"own\":1}")
                wrong.fetch_add(1);
            own->Release();
        }
    });
    maker.join();
    releaser.join();
    EXPECT_EQ(wrong.load(), 0);
}
