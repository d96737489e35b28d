/*
 * Runs a TcpSocketLayer against real loopback sockets and checks which callbacks fire, in what
 * order and on which thread, and which bytes pass. SocketRig ties one layer to a started thread
 * manager and a recording log; the callbacks append to its lists under one lock and wake the test,
 * which waits for a count. Reaching a count cannot show that nothing more follows, so tests that
 * expect silence call Drain before they compare the whole event list. Two tests keep the workers
 * off, so that an error report is still queued when its connection is replaced or its layer
 * destroyed.
 */
#include "ServerClient/Transport/TcpSocketLayer.h"

#include "ServerClient/Data/ServerErrors.h"
#include "ServerClient/Transport/SocketErrorCodes.h"
#include "ServerClient/Transport/Testing/TestTcpPeer.h"
#include "ServerClient/Transport/Testing/TransportTestSupport.h"
#include "Runtime/Testing/ThreadNames.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>

using namespace transporttesting;

namespace
{
// A socket layer over a started worker pair; every callback is recorded in order with the
// thread it ran on.
struct SocketRig
{
    SocketRig()
    {
        threads.Start();
        layer.SetOnConnect(SocketConnectionCallback([this] { Add("connect"); }));
        layer.SetOnDisconnect(SocketConnectionCallback([this] { Add("disconnect"); }));
        // Only the code is kept, as decimal text, so a refused connect reads "error 10061" in the
        // event list.
        layer.SetOnError(SocketErrorCallback([this](const std::string&, SocketErrorCode code) { Add("error " + std::to_string(code)); }));
        // Data does not enter the event list, so the counts given to WaitForEvents cover connects,
        // disconnects and errors only. Each call adds one entry to pieces, which keeps the sizes
        // the layer delivered.
        layer.SetOnData(SocketDataCallback([this](const std::vector<uint8_t>& bytes) {
            std::lock_guard<std::mutex> lock(m_Lock);
            data.insert(data.end(), bytes.begin(), bytes.end());
            pieces.push_back(bytes.size());
            m_Changed.notify_all();
        }));
    }
    ~SocketRig()
    {
        // Closing with a reason raises no disconnect callback, so teardown adds no event.
        if (layer.IsConnected())
            layer.Disconnect("test over");
        // The recording callbacks use this rig's members: no worker may run them from here on.
        threads.StopThreads();
    }
    void Add(const std::string& what)
    {
        // Both lists grow under the same lock, so one index describes the same callback in events
        // and eventThreads.
        std::lock_guard<std::mutex> lock(m_Lock);
        events.push_back(what);
        eventThreads.push_back(std::this_thread::get_id());
        m_Changed.notify_all();
    }
    bool WaitForEvents(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        // True as soon as enough events are there, even if more have come; the tests catch extra
        // ones by comparing the full list. False after 20 seconds.
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return events.size() >= count; });
    }
    bool WaitForData(size_t count)
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, std::chrono::seconds(20), [&] { return data.size() >= count; });
    }
    std::vector<std::string> Events()
    {
        // Returns a copy made under the lock, so a comparison is not disturbed by a callback that
        // is still adding.
        std::lock_guard<std::mutex> lock(m_Lock);
        return events;
    }
    // Lets queued inbound work run: a marker queued now arrives after everything before it.
    void Drain()
    {
        std::mutex lock;
        std::condition_variable done;
        bool ran = false;
        TransportItem table;
        // Needs running workers, since one of them must execute the marker.
        threads.EnqueueCustomCall(TransportItemCallback([&](TransportItem&) {
                                      // The flag changes under the lock the waiter holds while it
                                      // tests it, so the wake-up cannot fall between that test and
                                      // the sleep.
                                      std::lock_guard<std::mutex> guard(lock);
                                      ran = true;
                                      done.notify_all();
                                  }),
                                  table);
        std::unique_lock<std::mutex> guard(lock);
        done.wait_for(guard, std::chrono::seconds(20), [&] { return ran; });
    }

    RecordingLog log;
    TransportThreadManager threads;
    // Declared after the log and the thread manager it is built on, so it is destroyed before
    // them.
    TcpSocketLayer layer{log.Logger().get(), threads};
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<std::string> events;
    std::vector<std::thread::id> eventThreads;
    std::vector<uint8_t> data;
    std::vector<size_t> pieces;
};

// Waits (bounded) until that many threads carry the name.
bool WaitForThreadsNamed(const std::string& name, size_t count)
{
    const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // Tests for the exact count, so the same helper can wait for a thread to appear or for one to
    // end.
    while (CountThreadsNamed(name) != count)
    {
        if (std::chrono::steady_clock::now() >= limit)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

} // namespace

TEST(TcpSocketLayerTests, ConnectsOnceAndASecondConnectOnlyWarns)
{
    TestTcpPeer peer;
    SocketRig rig;
    rig.layer.Connect("127.0.0.1", peer.Port());
    // Follows at once, so the first connect may be under way or already complete; either way the
    // result must be one warning and one accepted connection.
    rig.layer.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(rig.WaitForEvents(1));
    EXPECT_EQ(std::vector<std::string>{"connect"}, rig.Events());
    EXPECT_TRUE(rig.layer.IsConnected());
    EXPECT_EQ(1u, rig.log.Count("while a connection exists"));
    ASSERT_TRUE(peer.WaitForConnections(1));
    EXPECT_EQ(1u, peer.Accepted());
}

TEST(TcpSocketLayerTests, RefusedConnectReportsItsCodeAndNoDisconnect)
{
    RefusingPort refusing;
    SocketRig rig;
    rig.layer.Connect("127.0.0.1", refusing.Port());
    ASSERT_TRUE(rig.WaitForEvents(1));
    // A disconnect queued behind the error would run here and show up in the list.
    rig.Drain();
    EXPECT_EQ(std::vector<std::string>{"error 10061"}, rig.Events());
    EXPECT_EQ(SocketStateDisconnected, rig.layer.State());
}

TEST(TcpSocketLayerTests, AConnectStartedFromAFailedConnectsReportIsNotTakenForItsEnd)
{
    // A reconnection starts the next attempt from the failed one's error report: that attempt
    // must neither be reported as a drop nor be closed when the report returns.
    RefusingPort refusing;
    TestTcpPeer peer;
    SocketRig rig;
    std::atomic<bool> retried{false};
    rig.layer.SetOnError(SocketErrorCallback([&](const std::string&, SocketErrorCode code) {
        // Recorded before the retry starts, because the new attempt reports "connect" from another
        // thread and could otherwise come first in the list.
        rig.Add("error " + std::to_string(code));
        // Only the first error retries; a second failure would be recorded and end there instead
        // of looping.
        if (!retried.exchange(true))
            rig.layer.Connect("127.0.0.1", peer.Port());
    }));
    rig.layer.Connect("127.0.0.1", refusing.Port());
    ASSERT_TRUE(rig.WaitForEvents(2));
    ASSERT_TRUE(peer.WaitForConnections(1));
    rig.Drain();
    EXPECT_EQ((std::vector<std::string>{"error 10061", "connect"}), rig.Events());
    EXPECT_TRUE(rig.layer.IsConnected());
}

TEST(TcpSocketLayerTests, ADropReportThatWaitedWhileTheConnectionWasReplacedIsDropped)
{
    TestTcpPeer peer;
    SocketRig rig;
    const size_t readers = CountThreadsNamed("TcpReader"); // of other layers alive in this process
    rig.layer.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(rig.WaitForEvents(1));
    ASSERT_TRUE(peer.WaitForConnections(1));
    // The reader must be seen running first. Otherwise the later wait for the old count could
    // succeed before the reader had even started.
    ASSERT_TRUE(WaitForThreadsNamed("TcpReader", readers + 1));
    // With the workers off, the drop's report waits in the queue; the reader has queued it
    // once it has ended.
    rig.threads.StopThreads();
    peer.CloseConnections();
    ASSERT_TRUE(WaitForThreadsNamed("TcpReader", readers));
    // Clears the old connection without callbacks, so the next connect is not turned away with a
    // warning.
    rig.layer.Abort();
    rig.layer.Connect("127.0.0.1", peer.Port());
    // This arrives although the workers are stopped, because the connect callback runs on the
    // connect thread.
    ASSERT_TRUE(rig.WaitForEvents(2));
    ASSERT_TRUE(peer.WaitForConnections(2));
    // Only now does the old report run. The second connect has raised the connection id, so the
    // report is stale and adds neither an error nor a disconnect.
    rig.threads.Start();
    rig.Drain();
    EXPECT_EQ((std::vector<std::string>{"connect", "connect"}), rig.Events());
    EXPECT_TRUE(rig.layer.IsConnected());
}

TEST(TcpSocketLayerTests, AnErrorReportQueuedForALayerThatIsGoneIsDropped)
{
    // The workers are not running: the refused connect's report waits in the queue while its
    // layer is destroyed (the destructor waits for the connect thread, which queues it).
    RecordingLog log;
    TransportThreadManager threads;
    // Atomic because a report that did run would count on a worker thread.
    std::atomic<int> errors{0};
    RefusingPort refusing;
    {
        auto layer = std::make_unique<TcpSocketLayer>(log.Logger().get(), threads);
        layer->SetOnError(SocketErrorCallback([&](const std::string&, SocketErrorCode) { ++errors; }));
        layer->Connect("127.0.0.1", refusing.Port());
    }
    threads.Start();
    std::mutex lock;
    std::condition_variable done;
    bool ran = false;
    // Queued behind the report, so once the marker has run the report has had its turn, and a
    // count of zero means it was dropped.
    threads.EnqueueCustomCall(TransportItemCallback([&](TransportItem&) {
                                  std::lock_guard<std::mutex> guard(lock);
                                  ran = true;
                                  done.notify_all();
                              }),
                              TransportItem());
    std::unique_lock<std::mutex> guard(lock);
    ASSERT_TRUE(done.wait_for(guard, std::chrono::seconds(20), [&] { return ran; }));
    EXPECT_EQ(0, errors.load());
}

TEST(TcpSocketLayerTests, ConnectThatGetsNoAnswerTimesOut)
{
    // A listener that never accepts and whose queue is full: the handshake is not answered.
    int listener = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ASSERT_EQ(0, ::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)));
    ASSERT_EQ(0, ::listen(listener, 0));
    // The port was bound as 0, so the system chose one; reading the address back gives the port to
    // connect to.
    socklen_t length = sizeof(address);
    ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length);
    std::vector<int> fillers;
    for (int i = 0; i < 4; ++i) // fill the accept queue
    {
        // Non-blocking, so a filler whose handshake gets no answer does not hang the test.
        int filler = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
        ::connect(filler, reinterpret_cast<sockaddr*>(&address), sizeof(address));
        fillers.push_back(filler);
    }
    SocketRig rig;
    // Short enough to expire well within the 20 seconds WaitForEvents allows.
    rig.layer.SetConnectTimeoutMs(300);
    rig.layer.Connect("127.0.0.1", ntohs(address.sin_port));
    ASSERT_TRUE(rig.WaitForEvents(1));
    EXPECT_EQ(std::vector<std::string>{"error 10060"}, rig.Events());
    EXPECT_EQ(SocketStateDisconnected, rig.layer.State());
    for (int filler : fillers)
        ::close(filler);
    ::close(listener);
}

TEST(TcpSocketLayerTests, PeerCloseReportsErrorThenDisconnectOnTheInboundThread)
{
    TestTcpPeer peer;
    SocketRig rig;
    rig.layer.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(rig.WaitForEvents(1));
    ASSERT_TRUE(peer.WaitForConnections(1));
    peer.CloseConnections();
    ASSERT_TRUE(rig.WaitForEvents(3));
    EXPECT_EQ((std::vector<std::string>{"connect", "error 10038", "disconnect"}), rig.Events());
    // Entries 1 and 2 are the error and the disconnect.
    EXPECT_EQ(rig.eventThreads[1], rig.eventThreads[2]);
    EXPECT_NE(rig.eventThreads[0], rig.eventThreads[1]); // connect ran on the connect thread
    EXPECT_EQ(SocketStateDisconnected, rig.layer.State());
}

TEST(TcpSocketLayerTests, DisconnectOfAResetConnectionWarnsOnceAndCompletes)
{
    // The peer resets the connection; the layer's error report, still connected, disconnects.
    uint16_t port = 0;
    const int listener = transporttesting::ListenOnLoopback(port);
    ASSERT_GE(listener, 0);
    SocketRig rig;
    rig.layer.SetOnError(SocketErrorCallback([&rig](const std::string&, SocketErrorCode) {
        // The disconnect callback runs inside this call, which is why "disconnect" is listed
        // before "error handled". No second one may follow when the report returns.
        rig.layer.Disconnect();
        rig.Add("error handled");
    }));
    rig.layer.Connect("127.0.0.1", port);
    const int accepted = ::accept(listener, nullptr, nullptr);
    ASSERT_GE(accepted, 0);
    ASSERT_TRUE(rig.WaitForEvents(1));
    // Linger switched on with zero seconds makes close send a reset instead of an orderly end.
    linger reset{1, 0};
    ::setsockopt(accepted, SOL_SOCKET, SO_LINGER, &reset, sizeof reset);
    ::close(accepted);
    ASSERT_TRUE(rig.WaitForEvents(3));
    ::close(listener);
    EXPECT_EQ((std::vector<std::string>{"connect", "disconnect", "error handled"}), rig.Events());
    EXPECT_EQ(1u, rig.log.Count("Disconnect could not shut the connection down"));
    EXPECT_EQ(SocketStateDisconnected, rig.layer.State());
}

TEST(TcpSocketLayerTests, DisconnectNotifiesOnlyWithoutAReason)
{
    struct Case
    {
        const char* reason;
        std::vector<std::string> expected;
    };
    const Case cases[] = {{"manual", {"connect"}}, {"", {"connect", "disconnect"}}};
    // A new peer and rig for each case, so events and log counts start from zero.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.reason);
        TestTcpPeer peer;
        SocketRig rig;
        rig.layer.Connect("127.0.0.1", peer.Port());
        ASSERT_TRUE(rig.WaitForEvents(1));
        rig.layer.Disconnect(c.reason);
        rig.Drain();
        EXPECT_EQ(c.expected, rig.Events()); // the closing causes no error report either
        EXPECT_EQ(SocketStateDisconnected, rig.layer.State());
        rig.layer.Disconnect("again");
        // A count of one shows that the first Disconnect gave no such warning.
        EXPECT_EQ(1u, rig.log.Count("Disconnect called while not connected"));
    }
}

TEST(TcpSocketLayerTests, WritesArriveAndDataComesInPiecesOfAtMost4096InOrder)
{
    TestTcpPeer peer;
    SocketRig rig;
    rig.layer.Write({1, 2, 3}); // not connected: dropped with an error line
    EXPECT_EQ(1u, rig.log.Count("Write called while not connected"));
    rig.layer.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(rig.WaitForEvents(1));
    ASSERT_TRUE(peer.WaitForConnections(1));
    rig.layer.Write({9, 8, 7});
    ASSERT_TRUE(peer.WaitForBytes(3));
    EXPECT_EQ((std::vector<uint8_t>{9, 8, 7}), peer.Received());

    // More than two full read buffers: 10000 bytes need at least three pieces, for example 4096,
    // 4096 and 1808, and TCP may split them further.
    std::vector<uint8_t> burst(10000);
    // Neighbouring bytes differ, so a lost or doubled byte shifts the pattern: index 9 gives 279,
    // stored as 23.
    for (size_t i = 0; i < burst.size(); ++i)
        burst[i] = static_cast<uint8_t>(i * 31);
    ASSERT_TRUE(peer.Send(burst));
    ASSERT_TRUE(rig.WaitForData(burst.size()));
    EXPECT_EQ(burst, rig.data);
    for (size_t piece : rig.pieces)
        EXPECT_LE(piece, 4096u);
    // Text is refused with an exception, while setting a text callback is silently ignored and the
    // getter stays empty.
    EXPECT_THROW(rig.layer.WriteText("x"), NotImplementedError);
    rig.layer.SetOnTextData(SocketTextCallback([](const std::string&) {}));
    EXPECT_TRUE(rig.layer.GetOnTextData().Empty());
}

TEST(TcpSocketLayerTests, AbortDropsWithoutCallbacksAndTheLayerConnectsAgain)
{
    TestTcpPeer peer;
    SocketRig rig;
    rig.layer.Connect("127.0.0.1", peer.Port());
    ASSERT_TRUE(rig.WaitForEvents(1));
    rig.layer.Abort();
    rig.Drain();
    EXPECT_EQ(std::vector<std::string>{"connect"}, rig.Events());
    EXPECT_FALSE(rig.layer.IsConnected());
    rig.layer.Connect("127.0.0.1", peer.Port());
    // The count includes the first connect, so two events mean the layer connected again after the
    // abort.
    ASSERT_TRUE(rig.WaitForEvents(2));
    EXPECT_TRUE(peer.WaitForConnections(2));
}
