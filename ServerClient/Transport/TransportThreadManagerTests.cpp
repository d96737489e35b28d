#include "ServerClient/Transport/TransportThreadManager.h"

#include "ServerClient/Transport/ProtocolLiterals.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{
// Collects what the workers did and lets the test wait, bounded, for a number of entries.
class Recorder
{
public:
    void Add(std::string entry)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Entries.push_back(std::move(entry));
        m_Threads.push_back(std::this_thread::get_id());
        m_Changed.notify_all();
    }
    bool WaitFor(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(10), [&] { return m_Entries.size() >= count; });
    }
    std::vector<std::string> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Entries;
    }
    std::vector<std::thread::id> Threads()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Threads;
    }

private:
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::string> m_Entries;
    std::vector<std::thread::id> m_Threads;
};

WriteBinaryDataCallback RecordingWrite(Recorder& recorder)
{
    return WriteBinaryDataCallback([&recorder](const PacketFlags& header, const std::shared_ptr<WireBuffer>&, bool datagram) {
        recorder.Add("send " + std::to_string(header.ExpectedLength) + (datagram ? " datagram" : ""));
    });
}
} // namespace

TEST(TransportThreadManagerTests, SendsAreWrittenInQueueOrderOnOneThread)
{
    Recorder recorder;
    TransportThreadManager manager;
    // Queued while stopped: processed after the start, in order.
    for (int32_t i = 0; i < 3; ++i)
    {
        PacketFlags header;
        header.ExpectedLength = i;
        manager.EnqueueSend(RecordingWrite(recorder), header, nullptr, i == 2);
    }
    manager.Start();
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ((std::vector<std::string>{"send 0", "send 1", "send 2 datagram"}), recorder.Entries());
    auto threads = recorder.Threads();
    EXPECT_EQ(threads[0], threads[1]);
    EXPECT_EQ(threads[1], threads[2]);
    EXPECT_NE(std::this_thread::get_id(), threads[0]);
}

TEST(TransportThreadManagerTests, DataAndErrorReportsKeepTheirOrderOnTheInboundThread)
{
    Recorder recorder;
    TransportThreadManager manager;
    manager.Start();
    SocketDataCallback onData([&](const std::vector<uint8_t>& bytes) { recorder.Add("data " + std::to_string(bytes.size())); });
    TransportItemCallback onError([&](TransportItem& table) {
        recorder.Add("error " + std::any_cast<std::string>(table[ProtocolLiterals::ThreadItemKey::kErrorText]));
    });
    // Queued from another thread, as the socket reader does.
    std::thread producer([&] {
        manager.EnqueueDataCall(onData, std::vector<uint8_t>(7));
        TransportItem table;
        table[ProtocolLiterals::ThreadItemKey::kErrorText] = std::string("closed");
        manager.EnqueueCustomCall(onError, table);
        manager.EnqueueDataCall(onData, std::vector<uint8_t>(1));
    });
    producer.join();
    ASSERT_TRUE(recorder.WaitFor(3));
    EXPECT_EQ((std::vector<std::string>{"data 7", "error closed", "data 1"}), recorder.Entries());
}

TEST(TransportThreadManagerTests, SecondStartAddsNoThreadsAndRestartAfterStopDoes)
{
    TransportThreadManager manager;
    manager.Start();
    manager.Start();
    EXPECT_EQ(2, manager.ThreadsStarted());
    manager.StopThreads();
    EXPECT_FALSE(manager.IsRunning());
    manager.Start();
    EXPECT_EQ(4, manager.ThreadsStarted());
}

TEST(TransportThreadManagerTests, StopFromAWorkerReturnsAndLaterItemsWaitForTheNextStart)
{
    Recorder recorder;
    TransportThreadManager manager;
    manager.Start();
    SocketDataCallback stopHere([&](const std::vector<uint8_t>&) {
        manager.Stop(); // must not wait for this very thread
        recorder.Add("stopped");
    });
    manager.EnqueueDataCall(stopHere, {});
    ASSERT_TRUE(recorder.WaitFor(1));
    manager.StopThreads(); // the workers are gone once this returns
    SocketDataCallback later([&](const std::vector<uint8_t>&) { recorder.Add("later"); });
    manager.EnqueueDataCall(later, {});
    manager.Start();
    ASSERT_TRUE(recorder.WaitFor(2));
    EXPECT_EQ((std::vector<std::string>{"stopped", "later"}), recorder.Entries());
}

TEST(TransportThreadManagerTests, StopThreadsWaitsForACallStillRunningAfterAnEarlierStop)
{
    // An owner stops the workers (Stop returns at once), then, before freeing what the queued
    // calls use, waits with StopThreads: that wait must cover the call still running.
    std::mutex lock;
    std::condition_variable changed;
    bool entered = false;
    bool released = false;
    std::atomic<bool> finished{false};
    TransportThreadManager manager;
    manager.Start();
    SocketDataCallback blocking([&](const std::vector<uint8_t>&) {
        std::unique_lock<std::mutex> guard(lock);
        entered = true;
        changed.notify_all();
        changed.wait(guard, [&] { return released; });
        finished.store(true);
    });
    manager.EnqueueDataCall(blocking, {});
    {
        std::unique_lock<std::mutex> guard(lock);
        ASSERT_TRUE(changed.wait_for(guard, std::chrono::seconds(10), [&] { return entered; }));
    }
    manager.Stop();
    std::atomic<bool> stopReturned{false};
    std::thread stopper([&] {
        manager.StopThreads();
        stopReturned.store(true);
        std::lock_guard<std::mutex> guard(lock);
        changed.notify_all();
    });
    bool returnedWhileRunning = false;
    {
        // A wrong StopThreads returns while the call is still blocked; give it the chance.
        std::unique_lock<std::mutex> guard(lock);
        returnedWhileRunning = changed.wait_for(guard, std::chrono::milliseconds(200), [&] { return stopReturned.load(); });
        released = true;
        changed.notify_all();
    }
    stopper.join();
    EXPECT_FALSE(returnedWhileRunning);
    EXPECT_TRUE(finished.load());
}

TEST(TransportThreadManagerTests, StartRightAfterStopIsNotUndoneByTheLateStop)
{
    Recorder recorder;
    TransportThreadManager manager;
    manager.Start();
    manager.Stop();
    manager.Start();
    SocketDataCallback onData([&](const std::vector<uint8_t>&) { recorder.Add("data"); });
    manager.EnqueueDataCall(onData, {});
    ASSERT_TRUE(recorder.WaitFor(1));
    EXPECT_TRUE(manager.IsRunning());
}

TEST(TransportThreadManagerTests, AFailingCallbackIsReportedAndTheQueueGoesOn)
{
    Recorder recorder;
    TransportThreadManager manager;
    manager.SetFailureReporter([&](const std::string& text) { recorder.Add("failure: " + text); });
    SocketDataCallback fails([](const std::vector<uint8_t>&) { throw std::runtime_error("boom"); });
    SocketDataCallback works([&](const std::vector<uint8_t>&) { recorder.Add("next"); });
    manager.EnqueueDataCall(fails, {});
    TransportItem noCallback;
    manager.EnqueueCustomCall(TransportItemCallback(), noCallback); // empty callback: dropped
    manager.EnqueueDataCall(works, {});
    manager.Start();
    ASSERT_TRUE(recorder.WaitFor(2));
    auto entries = recorder.Entries();
    EXPECT_NE(std::string::npos, entries[0].find("boom"));
    EXPECT_EQ("next", entries[1]);
}
