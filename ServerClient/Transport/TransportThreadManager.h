// TransportThreadManager: the TCP transport's two worker threads, each serving a FIFO queue.
// The outbound worker performs the queued packet writes, so senders never wait for
// compression, encryption or the socket; the inbound worker delivers received bytes and socket
// error reports, so the packet reader and the controllers see them on one thread, in order.
// Any thread may queue, start or stop.
#pragma once

#include "ServerClient/Transport/CallbackChain.h"
#include "ServerClient/Transport/PacketFlags.h"

#include <any>
#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

class WireBuffer;

// A queued item: a small table from key text to value.
using TransportItem = std::unordered_map<std::string, std::any>;

using WriteBinaryDataCallback = CallbackChain<const PacketFlags&, const std::shared_ptr<WireBuffer>&, bool>;
using SocketDataCallback = CallbackChain<const std::vector<uint8_t>&>;
using TransportItemCallback = CallbackChain<TransportItem&>;

class TransportThreadManager
{
public:
    TransportThreadManager();
    ~TransportThreadManager(); // stops and waits for every thread it started
    TransportThreadManager(const TransportThreadManager&) = delete;
    TransportThreadManager& operator=(const TransportThreadManager&) = delete;

    void Start();
    // Stops the workers from a fresh thread and returns at once, so a worker may call it.
    void Stop();
    // Clears running and waits for every worker, those an earlier Stop handed to their stopper
    // included: once it returns no queued call is running or will run until the next start.
    // Queued items stay for the next start.
    void StopThreads();

    void EnqueueSend(const WriteBinaryDataCallback& callback, const PacketFlags& header,
                     const std::shared_ptr<WireBuffer>& body, bool datagram);
    void EnqueueDataCall(const SocketDataCallback& callback, std::vector<uint8_t> bytes);
    void EnqueueCustomCall(const TransportItemCallback& callback, TransportItem table);

    static void Sleep(int32_t milliseconds);

    // Performs every write still queued, in order, on the calling thread, after the batch the
    // outbound worker may have in progress. For an owner about to close the link, so that
    // what it sent last still leaves.
    void FlushOutbound();

    bool IsRunning() const { return m_Running.load(); }
    // How a callback's failure is reported; the worker goes on with the next item either way.
    // The default writes an error line through the engine's log.
    void SetFailureReporter(std::function<void(const std::string&)> reporter);
    // Workers started in total (for checks that a second start does not add threads).
    int32_t ThreadsStarted() const { return m_ThreadsStarted.load(); }

private:
    struct Queue
    {
        std::recursive_mutex lock; // a callback may queue onto the queue it is served from
        std::atomic<bool> flag{false};
        std::deque<TransportItem> items;
    };

    void Loop(Queue& queue, bool inbound, uint64_t generation);
    void ProcessInboundItem(TransportItem& item);
    void ProcessOutboundItem(TransportItem& item);
    // Takes the queue's lock and processes every item in it, in order.
    void Drain(Queue& queue, bool inbound);
    void ReportFailure(const std::string& text);
    void ReapStoppers();

    std::atomic<bool> m_Running{false};
    // Raised by every start: a worker of an older generation ends at its next pass even when a
    // new start set running again before it saw the stop.
    std::atomic<uint64_t> m_Generation{0};
    std::thread m_InboundThread;
    Queue m_Inbound;
    std::thread m_OutboundThread;
    Queue m_Outbound;

    struct Stopper
    {
        std::thread thread;
        std::shared_ptr<std::atomic<bool>> done;
        std::thread::id inbound;  // the workers it waits for
        std::thread::id outbound;
    };
    std::mutex m_LifecycleLock; // guards the thread objects and the stopper list
    std::vector<Stopper> m_Stoppers;
    std::atomic<int32_t> m_ThreadsStarted{0};

    std::mutex m_ReporterLock;
    std::function<void(const std::string&)> m_FailureReporter;
};
