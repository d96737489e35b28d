/*
 * Drives the ping measurement and the network manager's ping queue through a scripted socket
 * table, so nearly all outcomes can be checked without a network. A test puts a FakeSockets in
 * place, chooses its replies and failures, then either calls RunPing on its own thread or hands
 * records to a NetworkManager whose jobs do so. The table's functions are plain function pointers
 * and reach the current fake through one global pointer, so one fake is live at a time. Afterwards
 * the tests compare the record's time, done flag and reference count with what the fake recorded.
 * One case goes to real loopback sockets instead.
 */
#include "Runtime/LegacyNetworking/Ping.h"

#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkSockets.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <netdb.h>
#include <netinet/in.h>
#include <string>
#include <thread>
#include <vector>

namespace pingtests
{
// A scripted socket layer: numeric addresses only (the resolver never asks DNS), every call
// counted, sends recorded, replies and failures chosen per test.
struct FakeSockets
{
    enum class Reply
    {
        Echo,       // a 64-byte datagram
        Timeout,    // -1, EAGAIN
        Empty,      // 0 bytes
        RawStream,  // raw IPv4: the request itself, a stranger's reply, then ours
        Gate,       // blocks until Open(), then a 64-byte datagram
    };
    // The script fields from here to shortSend are set before a ping starts and stay unchanged
    // while it runs.
    Reply reply = Reply::Echo;
    int dgramErrno = 0; // nonzero: the datagram kind fails with it
    // With dgramErrno at EACCES or EPERM, a zero here lets the raw fallback open; a nonzero value
    // makes that fail too.
    int rawErrno = 0;
    bool failTimeout = false;
    bool failConnect = false;
    bool shortSend = false;

    // Guards the counters and lists below, since in the queue tests a job thread fills them while
    // the test thread waits on them.
    std::mutex lock;
    std::condition_variable changed;
    int nextFd = 100;
    std::map<int, int> closes; // fd -> times closed
    // Only descriptors that were really handed out are listed, so a refused open leaves no entry
    // and expects no close.
    std::vector<int> opened;
    std::vector<int> openedTypes;
    int resolved = 0;
    int freed = 0;
    std::vector<std::vector<uint8_t>> sent;
    std::vector<std::string> connectedTo;
    int rawReads = 0;
    int gatesOpen = 0;
    int running = 0;
    int maxRunning = 0;

    void Open()
    {
        std::lock_guard<std::mutex> guard(lock);
        // Counts up instead of setting a flag: each call lets one more ping through, and a call
        // made before the ping reaches the gate is not lost.
        ++gatesOpen;
        changed.notify_all();
    }
    int Closes(int fd)
    {
        std::lock_guard<std::mutex> guard(lock);
        // The map's operator[] yields 0 for a descriptor that was never closed, so a leak shows up
        // as 0 and a double close as 2.
        return closes[fd];
    }
};
FakeSockets* s_Fake = nullptr;

int Resolve(const char* host, const addrinfo* hints, addrinfo** result)
{
    addrinfo numeric = *hints;
    // With AI_NUMERICHOST a host name such as "not-an-address" fails at once instead of starting a
    // lookup.
    numeric.ai_flags |= AI_NUMERICHOST;
    const int rc = getaddrinfo(host, nullptr, &numeric, result);
    // Only a successful call hands out a list that must be freed, so only those count towards the
    // balance with freed.
    if (rc == 0)
    {
        std::lock_guard<std::mutex> guard(s_Fake->lock);
        ++s_Fake->resolved;
    }
    return rc;
}
void FreeResolved(addrinfo* result)
{
    {
        std::lock_guard<std::mutex> guard(s_Fake->lock);
        ++s_Fake->freed;
    }
    freeaddrinfo(result);
}
int OpenSocket(int, int type, int)
{
    std::lock_guard<std::mutex> guard(s_Fake->lock);
    // The ping asks for SOCK_DGRAM first and for SOCK_RAW only after a permission error, so the
    // two errno fields script the two attempts separately.
    const int failure = type == SOCK_DGRAM ? s_Fake->dgramErrno : s_Fake->rawErrno;
    if (failure != 0)
    {
        errno = failure;
        return -1;
    }
    const int fd = s_Fake->nextFd++;
    s_Fake->opened.push_back(fd);
    s_Fake->openedTypes.push_back(type);
    return fd;
}
int SetOption(int, int, int name, const void*, socklen_t)
{
    // Only the receive time-out can be made to fail. The ping ignores the result for the receive
    // buffer size, so refusing that one would change nothing.
    if (name == SO_RCVTIMEO && s_Fake->failTimeout)
    {
        errno = EINVAL;
        return -1;
    }
    return 0;
}
int Connect(int, const sockaddr* address, socklen_t)
{
    char text[INET6_ADDRSTRLEN] = {};
    if (address->sa_family == AF_INET)
        inet_ntop(AF_INET, &reinterpret_cast<const sockaddr_in*>(address)->sin_addr, text, sizeof(text));
    else
        inet_ntop(AF_INET6, &reinterpret_cast<const sockaddr_in6*>(address)->sin6_addr, text, sizeof(text));
    std::lock_guard<std::mutex> guard(s_Fake->lock);
    // Recorded before the scripted failure, so the list shows each attempt in order; the queue
    // test reads the start order of the pings from it.
    s_Fake->connectedTo.push_back(text);
    if (s_Fake->failConnect)
    {
        errno = ECONNREFUSED;
        return -1;
    }
    return 0;
}
ssize_t Send(int, const void* data, size_t length, int)
{
    std::lock_guard<std::mutex> guard(s_Fake->lock);
    const uint8_t* bytes = static_cast<const uint8_t*>(data);
    s_Fake->sent.emplace_back(bytes, bytes + length);
    if (s_Fake->shortSend)
    {
        errno = ENOBUFS;
        // One byte short, 63 of 64, which the ping must treat as a failed send although the result
        // is not negative.
        return ssize_t(length) - 1;
    }
    return ssize_t(length);
}
ssize_t Receive(int, void* data, size_t length, int)
{
    FakeSockets& f = *s_Fake;
    std::unique_lock<std::mutex> guard(f.lock);
    switch (f.reply)
    {
    case FakeSockets::Reply::Echo:
        // The content does not matter on the datagram path: the ping looks only at the byte count,
        // so zeros do as a reply.
        std::memset(data, 0, length);
        return 64;
    case FakeSockets::Reply::Timeout:
        errno = EAGAIN;
        return -1;
    case FakeSockets::Reply::Empty:
        return 0;
    case FakeSockets::Reply::Gate:
    {
        // A ping sends before it receives, and the queue runs one at a time, so the number of
        // sends so far is this ping's own number, counted from 1. The second ping therefore waits
        // for the second Open().
        const int mine = int(f.sent.size());
        f.maxRunning = std::max(f.maxRunning, ++f.running);
        // Wakes WaitForReceivers, which waits on the same condition variable for running to rise.
        f.changed.notify_all();
        // The wait gives up the lock while it blocks; otherwise Open() could not take it to raise
        // gatesOpen.
        f.changed.wait(guard, [&] { return f.gatesOpen >= mine; });
        --f.running;
        return 64;
    }
    case FakeSockets::Reply::RawStream:
    {
        // An IPv4 header of 20 bytes (IHL 5), then an ICMP message of 64 bytes.
        uint8_t* out = static_cast<uint8_t*>(data);
        std::memset(out, 0, length);
        // Version 4 and a header length of 5 words: the ping computes 5 * 4 = 20 and looks for the
        // ICMP message there.
        out[0] = 0x45;
        const std::vector<uint8_t>& request = f.sent.back();
        // Copied afresh on each read, so the identifier changed for the second packet is whole
        // again in the third. Bytes 20 to 83 hold the message, which makes the 84 returned.
        std::memcpy(out + 20, request.data(), 64);
        const int read = f.rawReads++;
        if (read == 0)
            return 84; // our own request (type 8) comes back first on loopback
        out[20] = 0;   // an echo reply ...
        // Byte 24 is the first identifier byte (20 + 4). Flipping all its bits makes it differ
        // whatever random identifier the raw request drew.
        if (read == 1)
            out[24] ^= 0xFF; // ... of somebody else's identifier
        return 84;
    }
    }
    return -1;
}
int Close(int fd)
{
    std::lock_guard<std::mutex> guard(s_Fake->lock);
    ++s_Fake->closes[fd];
    return 0;
}

// The entries are matched by position, so their order must follow the table's declaration. The
// measurement uses the eight functions given here and neither of the two null entries.
const NetworkSocketTable kFakeTable = { &Resolve, &FreeResolved, &OpenSocket, &SetOption, &Connect, &Send, &Receive, &Close,
                                        nullptr, nullptr };

struct ScopedFakeSockets
{
    ScopedFakeSockets()
    {
        // The pointer is set before the table goes in and cleared after the table is taken out, so
        // no fake function runs with a null s_Fake. In a test this object is declared before the
        // manager and is thus destroyed after it.
        s_Fake = &fake;
        SetNetworkSocketTable(&kFakeTable);
    }
    ~ScopedFakeSockets()
    {
        SetNetworkSocketTable(nullptr);
        s_Fake = nullptr;
    }
    FakeSockets fake;
};

// Runs one measurement on this thread; the record's own reference stays with the caller.
PingRecord* Measure(const char* address)
{
    PingRecord* record = new PingRecord(core::string(address));
    record->Retain(); // the job's reference, which RunPing releases
    RunPing(record);
    return record;
}
} // namespace pingtests

using namespace pingtests;

// The complement of a sum of 0 is 0xFFFF, and a lone byte 0x01 is added as 1, whose complement is
// 0xFFFE.
TEST(InternetChecksum, FoldsWordsAndAnOddLastByte)
{
    const uint8_t zeros[64] = {};
    const uint8_t one[1] = { 0x01 };
    EXPECT_EQ(0xFFFF, InternetChecksum(zeros, sizeof(zeros)));
    EXPECT_EQ(0xFFFE, InternetChecksum(one, sizeof(one)));
    // A carry out of the first fold is added back: 0xFFFF + 0xFFFF + 0x0002.
    const uint8_t carries[6] = { 0xFF, 0xFF, 0xFF, 0xFF, 0x02, 0x00 };
    const uint16_t sum = InternetChecksum(carries, sizeof(carries));
    uint8_t wire[2];
    std::memcpy(wire, &sum, 2);
    uint8_t check[8];
    std::memcpy(check, carries, 6);
    std::memcpy(check + 6, wire, 2);
    // On a little-endian machine the three words add up to 0x20000, which folds to 2 and gives
    // 0xFFFD. With that appended the sum is 0x2FFFD, which folds to 0xFFFF, and its complement is
    // 0.
    EXPECT_EQ(0, InternetChecksum(check, sizeof(check))) << "a message with its checksum sums to zero";
}

TEST(InternetChecksum, EchoRequestCarriesAValidIPv4ChecksumAndAZeroIPv6One)
{
    uint8_t v4[kPingPacketSize];
    BuildEchoRequest(v4, false, 0, 0);
    EXPECT_EQ(8, v4[0]);
    EXPECT_EQ(0, v4[1]);
    EXPECT_EQ(0, InternetChecksum(v4, sizeof(v4)));
    EXPECT_EQ('X', v4[8]);
    EXPECT_EQ('X', v4[62]);
    EXPECT_EQ(0, v4[63]);
    uint8_t v6[kPingPacketSize];
    // An identifier with two different bytes shows the byte order: 0x1234 must lie in the packet
    // as 0x12, 0x34 on any machine.
    BuildEchoRequest(v6, true, 0x1234, 0);
    EXPECT_EQ(128, v6[0]);
    EXPECT_EQ(0, v6[2]);
    EXPECT_EQ(0, v6[3]);
    EXPECT_EQ(0x12, v6[4]);
    EXPECT_EQ(0x34, v6[5]);
}

// Runs one measurement per row with a fresh fake and checks the record, the engine log and the
// clean-up together. A row with an error line expects it in the log; failures reported through
// SystemError go to stderr, so those rows expect no line.
TEST(Ping, OutcomesThroughTheSocketLayer)
{
    struct Case
    {
        const char* name;
        const char* address;
        FakeSockets::Reply reply;
        int dgramErrno, rawErrno;
        bool failTimeout, failConnect, shortSend;
        const char* logged; // an error line, or null for none
        bool done;
        bool answered; // time >= 0 (else -1)
        int sockets;   // sockets opened (each must be closed once)
    };
    // Rows are filled by position. Note how done and answered differ: a receive time-out ends done
    // with time -1, while an empty reply or any failure before the receive leaves the record not
    // done.
    const Case cases[] = {
        { "empty address", "", FakeSockets::Reply::Echo, 0, 0, false, false, false, "No IP present in PingTime structure.", false, false, 0 },
        { "mapped address", "::ffff:10.0.0.1", FakeSockets::Reply::Echo, 0, 0, false, false, false,
          "Ping address is IPv4 mapped to IPv6, but we do not handle mapped addresses.", false, false, 0 },
        { "resolver refuses", "not-an-address", FakeSockets::Reply::Echo, 0, 0, false, false, false, "Incorrectly formatted IP address.", false, false, 0 },
        { "reply", "10.0.0.1", FakeSockets::Reply::Echo, 0, 0, false, false, false, nullptr, true, true, 1 },
        { "IPv6 reply", "::1", FakeSockets::Reply::Echo, 0, 0, false, false, false, nullptr, true, true, 1 },
        { "receive time-out", "10.0.0.1", FakeSockets::Reply::Timeout, 0, 0, false, false, false, nullptr, true, false, 1 },
        { "empty reply", "10.0.0.1", FakeSockets::Reply::Empty, 0, 0, false, false, false, nullptr, false, false, 1 },
        { "both kinds refused", "10.0.0.1", FakeSockets::Reply::Echo, EACCES, EPERM, false, false, false, "Cannot open socket", false, false, 0 },
        { "other socket error: no raw attempt", "10.0.0.1", FakeSockets::Reply::Echo, EAFNOSUPPORT, 0, false, false, false, "Cannot open socket", false, false, 0 },
        { "time-out option refused", "10.0.0.1", FakeSockets::Reply::Echo, 0, 0, true, false, false, "Ping: Error setting socket options", false, false, 1 },
        { "connect fails", "10.0.0.1", FakeSockets::Reply::Echo, 0, 0, false, true, false, nullptr, false, false, 1 },
        { "short send", "10.0.0.1", FakeSockets::Reply::Echo, 0, 0, false, false, true, nullptr, false, false, 1 },
        { "raw fallback counts only our reply", "10.0.0.1", FakeSockets::Reply::RawStream, EACCES, 0, false, false, false, nullptr, true, true, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ScopedFakeSockets sockets;
        FakeSockets& f = sockets.fake;
        f.reply = c.reply;
        f.dgramErrno = c.dgramErrno;
        f.rawErrno = c.rawErrno;
        f.failTimeout = c.failTimeout;
        f.failConnect = c.failConnect;
        f.shortSend = c.shortSend;
        LogCapture log;
        PingRecord* record = Measure(c.address);
        // Read after the measurement and before the final Release, so 1 means that the caller's
        // reference alone is left, on failure paths as well.
        EXPECT_EQ(1, record->GetReferenceCount()) << "the job's reference is released";
        EXPECT_EQ(c.done, record->IsDone());
        if (c.answered)
            EXPECT_GE(record->GetTime(), 0);
        else
            EXPECT_EQ(-1, record->GetTime());
        if (c.logged != nullptr)
            EXPECT_TRUE(log.Contains(c.logged));
        else
            EXPECT_FALSE(log.Contains("Ping")) << "nothing in the engine log";
        EXPECT_EQ(size_t(c.sockets), f.opened.size());
        for (int fd : f.opened)
            EXPECT_EQ(1, f.Closes(fd)) << "socket " << fd;
        EXPECT_EQ(f.resolved, f.freed) << "every resolver result is freed";
        if (c.reply == FakeSockets::Reply::RawStream)
        {
            ASSERT_EQ(1u, f.openedTypes.size());
            EXPECT_EQ(SOCK_RAW, f.openedTypes[0]);
            // Three reads: the request coming back and the stranger's reply are both passed over,
            // and the third packet matches.
            EXPECT_EQ(3, f.rawReads);
        }
        // Rows that fail at the time-out option or at connect open a socket but send nothing, so
        // there is no packet to look at.
        if (c.sockets == 1 && !f.sent.empty())
        {
            const std::vector<uint8_t>& packet = f.sent[0];
            ASSERT_EQ(64u, packet.size());
            if (std::string(c.address) == "::1")
            {
                EXPECT_EQ(128, packet[0]);
                EXPECT_EQ(0, packet[2]);
                EXPECT_EQ(0, packet[3]);
            }
            else
            {
                EXPECT_EQ(8, packet[0]);
                EXPECT_EQ(0, InternetChecksum(packet.data(), packet.size()));
            }
        }
        record->Release();
    }
}

// The round trip is the kit's millisecond clock at the reply less its reading at the request,
// whatever the machine took in between.
std::atomic<int> s_ClockReads{ 0 };
// The first read gives 5000 and each later one 5042, so the expected time is exactly 42 however
// long the test really takes.
uint64_t SteppingClock() { return s_ClockReads.fetch_add(1) == 0 ? 5000u : 5042u; }

TEST(Ping, TheTimeIsTheKitClocksDifferenceAcrossTheEcho)
{
    ScopedFakeSockets sockets;
    sockets.fake.reply = FakeSockets::Reply::Echo;
    s_ClockReads = 0;
    SetPingClock(&SteppingClock);
    PingRecord* record = Measure("10.0.0.1");
    // Puts the kit's clock back before the checks, so that a failing one cannot leave the stepping
    // clock to later tests.
    SetPingClock(nullptr);
    EXPECT_TRUE(record->IsDone());
    EXPECT_EQ(42, record->GetTime());
    EXPECT_EQ(2, s_ClockReads.load()) << "read at the request and at the reply";
    record->Release();
}

// No fake is installed here, so the result depends on what the system allows this process to open.
TEST(Ping, RealEchoToLoopbackFinishesWithATime)
{
    LogCapture log;
    PingRecord* record = Measure("127.0.0.1");
    if (log.Contains("Cannot open socket"))
    {
        // GTEST_SKIP returns from the test, so the record has to be released before it.
        record->Release();
        GTEST_SKIP() << "this process may open neither ICMP datagram sockets (net.ipv4.ping_group_range) nor raw ones "
                        "(CAP_NET_RAW)";
    }
    EXPECT_TRUE(record->IsDone());
    EXPECT_GE(record->GetTime(), 0);
    record->Release();
}

namespace pingtests
{
struct PingQueueTest : ::testing::Test
{
    void SetUp() override { CreateJobQueue("Ping Test Jobs", "Worker Thread", 2); }
    void TearDown() override { DestroyJobQueue(); }

    // Waits (bounded) until the fake's receive has been entered count times in all.
    static bool WaitForReceivers(FakeSockets& f, int entered)
    {
        std::unique_lock<std::mutex> guard(f.lock);
        // Both conditions are needed: the send count alone is already reached before the ping
        // enters its receive, and running alone does not tell which ping is waiting.
        return f.changed.wait_for(guard, std::chrono::seconds(10), [&] { return int(f.sent.size()) >= entered && f.running > 0; });
    }
    static bool WaitUntilFinished(NetworkManager& manager, PingRecord* record)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        // Done is stored before RunPing releases the job's reference, so the loop also waits for
        // the manager to report no running ping. The time limit turns a hang into a failed
        // assertion.
        while ((!record->IsDone() || manager.IsPingRunning()) && std::chrono::steady_clock::now() < until)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return record->IsDone() && !manager.IsPingRunning();
    }
};
} // namespace pingtests

// Follows the queue length through three pings: 2 after the starts, still 2 while the first runs
// and after it ends, 1 after the next update, then 0. The gate holds each ping in its receive so
// that the counts can be read at a fixed point.
TEST_F(PingQueueTest, OnePingAtATimeInCreationOrderOneStartPerUpdate)
{
    ScopedFakeSockets sockets;
    FakeSockets& f = sockets.fake;
    f.reply = FakeSockets::Reply::Gate;
    NetworkManager manager(kMemDefault);
    PingRecord* pings[3] = { new PingRecord("10.0.0.1"), new PingRecord("10.0.0.2"), new PingRecord("10.0.0.3") };
    for (PingRecord* p : pings)
        manager.StartPing(p);
    ASSERT_TRUE(WaitForReceivers(f, 1));
    EXPECT_EQ(2u, manager.GetQueuedPingCount()) << "the first starts at once";
    manager.NetworkUpdate();
    EXPECT_EQ(2u, manager.GetQueuedPingCount()) << "nothing starts while a ping runs";

    f.Open();
    ASSERT_TRUE(WaitUntilFinished(manager, pings[0]));
    EXPECT_EQ(2u, manager.GetQueuedPingCount()) << "a finished job starts nothing by itself";
    manager.NetworkUpdate();
    EXPECT_EQ(1u, manager.GetQueuedPingCount()) << "the second starts in the first update after";
    ASSERT_TRUE(WaitForReceivers(f, 2));
    manager.NetworkUpdate();
    EXPECT_EQ(1u, manager.GetQueuedPingCount());

    f.Open();
    ASSERT_TRUE(WaitUntilFinished(manager, pings[1]));
    manager.NetworkUpdate();
    EXPECT_EQ(0u, manager.GetQueuedPingCount()) << "the third one update after the second finished";
    f.Open();
    ASSERT_TRUE(WaitUntilFinished(manager, pings[2]));

    // The fake keeps the highest number of receives in progress at once, so even a brief overlap
    // would show.
    EXPECT_EQ(1, f.maxRunning) << "never two jobs at once";
    ASSERT_EQ(3u, f.connectedTo.size());
    EXPECT_EQ("10.0.0.1", f.connectedTo[0]);
    EXPECT_EQ("10.0.0.2", f.connectedTo[1]);
    EXPECT_EQ("10.0.0.3", f.connectedTo[2]);
    for (PingRecord* p : pings)
    {
        EXPECT_EQ(1, p->GetReferenceCount());
        p->Release();
    }
}

TEST_F(PingQueueTest, RecordOutlivesWhicheverHolderLetsGoLast)
{
    ScopedFakeSockets sockets;
    FakeSockets& f = sockets.fake;
    f.reply = FakeSockets::Reply::Gate;
    NetworkManager manager(kMemDefault);
    // The script destroys its Ping while the job runs: the job frees the record.
    PingRecord* running = new PingRecord("10.0.0.1");
    manager.StartPing(running);
    ASSERT_TRUE(WaitForReceivers(f, 1));
    EXPECT_EQ(2, running->GetReferenceCount());
    // From here the job holds the last reference and may delete the record at any moment, so the
    // test does not touch the pointer again.
    running->Release();
    // Two more wait in the queue; the manager's clean-up releases each once.
    PingRecord* queued[2] = { new PingRecord("10.0.0.2"), new PingRecord("10.0.0.3") };
    for (PingRecord* p : queued)
        manager.StartPing(p);
    EXPECT_EQ(2u, manager.GetQueuedPingCount());
    // Must come before the clean-up, which waits for the job: with the gate still shut the job
    // could not finish.
    f.Open();
    manager.CleanupBeforeDestroy(); // waits for the running job first
    EXPECT_EQ(0u, manager.GetQueuedPingCount());
    for (PingRecord* p : queued)
    {
        // StartPing took a reference for the queue and the clean-up gave it back, so the test's
        // own is left to release.
        EXPECT_EQ(1, p->GetReferenceCount());
        EXPECT_FALSE(p->IsDone()) << "a queued ping never ran";
        p->Release();
    }
    EXPECT_EQ(1u, f.connectedTo.size());
}
