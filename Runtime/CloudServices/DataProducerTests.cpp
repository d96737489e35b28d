// The event queue over a real worker: blocks closed after every event, one group per block,
// the save-now flag making a block's folder active, a block timer on the fake launch clock,
// and events dropped while four blocks are held.
#include "Runtime/CloudServices/DataProducer.h"

#include "Runtime/CloudServices/Testing/CloudServicesTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>
#include <string>
#include <vector>

using namespace OrvexEngine::CloudWebService;
using namespace cloudservicestest;

namespace dataproducertest
{
// Touched on the worker only; read once the worker has been stopped.
struct RecordingListener : IDataProducerListener
{
    void OnDataBlockSaved(EventDataBlock* block) override { saved.push_back(block->folderName.c_str()); }
    void OnDataBlockReady(EventDataBlock* block) override
    {
        std::vector<std::string> texts;
        for (const CloudEventRecord* record : block->events)
            texts.push_back(record->text.c_str());
        ready.push_back(texts);
        groups.push_back(block->groupKey.c_str());
        if (hold)
            block->heldByDispatcher = 1;
    }
    std::vector<std::string> saved;
    std::vector<std::vector<std::string>> ready;
    std::vector<std::string> groups;
    bool hold = false;
};

class DataProducerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_Archive = core::string((m_Data.root + "/ArchivedEvents").c_str());
        ASSERT_TRUE(CreateDirectoryRecursive(m_Archive));
        ASSERT_TRUE(m_Scheduler.Start());
        ASSERT_TRUE(m_Producer.Initialize(m_Archive, &m_Scheduler));
        m_Producer.SetListener(&m_Listener);
    }
    void TearDown() override { m_Scheduler.Stop(); }

    void Queue(const char* text, int32_t kind = 0, uint32_t flags = 0)
    {
        CloudEventRecord* record = CloudEventRecord::Create(text, std::strlen(text), flags, kind);
        EXPECT_TRUE(m_Producer.QueueEvent(record));
        record->Release();
    }
    // Waits for every queued job.
    void Drain()
    {
        m_Scheduler.Stop();
        m_Scheduler.Start();
    }

    ScratchDataFolder m_Data;
    FakeCloudClock m_Clock;
    core::string m_Archive;
    CloudJobScheduler m_Scheduler;
    DataProducer m_Producer;
    RecordingListener m_Listener;
};
} // namespace dataproducertest

using namespace dataproducertest;

TEST_F(DataProducerTest, EventsAreRefusedOutsideASessionAndAZeroLimitClosesEveryBlock)
{
    CloudEventRecord* record = CloudEventRecord::Create("{}", 2, 0, 0);
    EXPECT_FALSE(m_Producer.QueueEvent(record));
    EXPECT_EQ(record->refCount.load(), 1) << "a refused record stays the caller's";
    record->Release();
    ASSERT_TRUE(m_Producer.StartSession(core::string("{\"s\":1}"), 0, 30));
    Queue("{\"a\":1}");
    Queue("{\"b\":2}");
    Drain();
    ASSERT_EQ(m_Listener.ready.size(), 2u);
    EXPECT_EQ(m_Listener.ready[0], std::vector<std::string>{ "{\"a\":1}" });
    EXPECT_EQ(m_Listener.ready[1], std::vector<std::string>{ "{\"b\":2}" });
}

TEST_F(DataProducerTest, AChangeOfGroupClosesTheBlockSoEachBlockHoldsOneGroup)
{
    ASSERT_TRUE(m_Producer.StartSession(core::string("{\"s\":1}"), 10, 30));
    Queue("{\"k\":0}", 0);
    Queue("{\"k\":2}", 2);
    Queue("{\"k\":0}", 0);
    Drain();
    EXPECT_EQ(m_Listener.groups, (std::vector<std::string>{ "", "2" }));
    // Stop closes and saves the last block on the calling thread; the listener is not told.
    ASSERT_TRUE(m_Producer.Stop());
    EXPECT_EQ(m_Listener.groups.size(), 2u);
    std::set<core::string> folders;
    GetFolderContentsAtPath(m_Archive, folders, kFolderNamingRelativeToBase, m_Archive);
    EXPECT_EQ(folders.size(), 3u);
}

TEST_F(DataProducerTest, ASaveNowEventMakesItsFolderActiveAndTheBlockCloseOnlyWhenFull)
{
    ASSERT_TRUE(m_Producer.StartSession(core::string("{\"s\":1}"), 2, 30));
    Queue("{\"a\":1}", 0, kCloudEventSaveNow);
    Drain();
    ASSERT_EQ(m_Listener.saved.size(), 1u);
    EXPECT_FALSE(m_Listener.saved[0].empty());
    EXPECT_TRUE(IsDirectoryCreated(core::string((std::string(m_Archive.c_str()) + "/" + m_Listener.saved[0]).c_str())));
    EXPECT_TRUE(m_Listener.ready.empty());
    Queue("{\"b\":2}");
    Drain();
    ASSERT_EQ(m_Listener.ready.size(), 1u);
    EXPECT_EQ(m_Listener.ready[0].size(), 2u);
}

TEST_F(DataProducerTest, AnArmedBlockClosesOnceItsTimeHasPassedSinceTheFirstCheckSawIt)
{
    ASSERT_TRUE(m_Producer.StartSession(core::string("{\"s\":1}"), 100, 30));
    FakeLaunchSeconds() = 10;
    Queue("{\"a\":1}");
    Drain();
    m_Producer.Update(); // first seen at second 10
    for (uint32_t second : { 20u, 39u })
    {
        FakeLaunchSeconds() = second;
        m_Producer.Update();
    }
    Drain();
    EXPECT_TRUE(m_Listener.ready.empty());
    FakeLaunchSeconds() = 40;
    m_Producer.Update();
    Drain();
    EXPECT_EQ(m_Listener.ready.size(), 1u);
}

TEST_F(DataProducerTest, WithFourBlocksHeldAnEventThatNeedsANewBlockIsDropped)
{
    m_Listener.hold = true;
    ASSERT_TRUE(m_Producer.StartSession(core::string("{\"s\":1}"), 1, 30));
    for (const char* text : { "{\"1\":1}", "{\"2\":1}", "{\"3\":1}", "{\"4\":1}", "{\"5\":1}" })
        Queue(text);
    Drain();
    EXPECT_EQ(m_Listener.ready.size(), 4u);
    for (int32_t slot = 0; slot < DataProducer::kBlockCount; ++slot)
        EXPECT_TRUE(m_Producer.BlockAt(slot).inUse);
}
