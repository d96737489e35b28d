#include "ServerClient/Transport/TransportThreadManager.h"

#include "Runtime/Core/Logging.h"
#include "ServerClient/Transport/ProtocolLiterals.h"

#include <chrono>
#include <exception>


namespace transportthreads_detail
{
constexpr int32_t kPassSleepMs = 5;

void JoinOrDetach(std::thread& thread)
{
    if (!thread.joinable())
        return;
    if (thread.get_id() == std::this_thread::get_id())
        thread.detach(); // a worker that stops itself ends on its own after its batch
    else
        thread.join();
}
} // namespace transportthreads_detail

TransportThreadManager::TransportThreadManager() = default;

TransportThreadManager::~TransportThreadManager() { StopThreads(); }

void TransportThreadManager::Start()
{
    std::lock_guard<std::mutex> lock(m_LifecycleLock);
    ReapStoppers();
    if (m_Running.load())
        return;
    m_Running.store(true);
    const uint64_t generation = ++m_Generation;
    // Threads of an earlier generation were handed to their stopper, so both are missing here.
    if (!m_InboundThread.joinable())
    {
        m_InboundThread = std::thread([this, generation] { Loop(m_Inbound, true, generation); });
        ++m_ThreadsStarted;
    }
    if (!m_OutboundThread.joinable())
    {
        m_OutboundThread = std::thread([this, generation] { Loop(m_Outbound, false, generation); });
        ++m_ThreadsStarted;
    }
}

void TransportThreadManager::Stop()
{
    // Running is cleared at once (the workers end within one pass, after their batch), and the
    // waiting happens on a thread of its own. A start that comes before that thread is done
    // creates fresh workers instead of being undone by the late stop.
    std::lock_guard<std::mutex> lock(m_LifecycleLock);
    ReapStoppers();
    m_Running.store(false);
    if (!m_InboundThread.joinable() && !m_OutboundThread.joinable())
        return;
    auto done = std::make_shared<std::atomic<bool>>(false);
    const std::thread::id inboundId = m_InboundThread.get_id();
    const std::thread::id outboundId = m_OutboundThread.get_id();
    std::thread inbound = std::move(m_InboundThread);
    std::thread outbound = std::move(m_OutboundThread);
    std::thread stopper([inbound = std::move(inbound), outbound = std::move(outbound), done]() mutable {
        transportthreads_detail::JoinOrDetach(inbound);
        transportthreads_detail::JoinOrDetach(outbound);
        done->store(true);
    });
    m_Stoppers.push_back(Stopper{std::move(stopper), done, inboundId, outboundId});
}

void TransportThreadManager::StopThreads()
{
    std::thread inbound;
    std::thread outbound;
    std::vector<Stopper> stoppers;
    {
        std::lock_guard<std::mutex> lock(m_LifecycleLock);
        m_Running.store(false);
        inbound = std::move(m_InboundThread);
        outbound = std::move(m_OutboundThread);
        stoppers.swap(m_Stoppers);
    }
    transportthreads_detail::JoinOrDetach(inbound);
    transportthreads_detail::JoinOrDetach(outbound);
    // Workers of an earlier generation may still be finishing a queued call (a Stop returns at
    // once): the caller is about to free what those calls use, so wait for them as well. A
    // worker that stops its own manager cannot wait for the stopper that waits for it.
    const std::thread::id self = std::this_thread::get_id();
    for (Stopper& stopper : stoppers)
    {
        if (stopper.inbound == self || stopper.outbound == self)
            stopper.thread.detach(); // it touches nothing of the manager
        else if (stopper.thread.joinable())
            stopper.thread.join();
    }
}

void TransportThreadManager::ReapStoppers()
{
    std::erase_if(m_Stoppers, [](Stopper& stopper) {
        if (!stopper.done->load())
            return false;
        stopper.thread.join();
        return true;
    });
}

void TransportThreadManager::EnqueueSend(const WriteBinaryDataCallback& callback, const PacketFlags& header,
                                         const std::shared_ptr<WireBuffer>& body, bool datagram)
{
    TransportItem item;
    item[ProtocolLiterals::ThreadItemKey::kCallback] = callback;
    item[ProtocolLiterals::ThreadItemKey::kHeader] = header;
    item[ProtocolLiterals::ThreadItemKey::kData] = body;
    item[ProtocolLiterals::ThreadItemKey::kDatagram] = datagram;
    std::lock_guard<std::recursive_mutex> lock(m_Outbound.lock);
    m_Outbound.items.push_back(std::move(item));
    m_Outbound.flag.store(true);
}

void TransportThreadManager::EnqueueDataCall(const SocketDataCallback& callback, std::vector<uint8_t> bytes)
{
    TransportItem item;
    item[ProtocolLiterals::ThreadItemKey::kCallback] = callback;
    item[ProtocolLiterals::ThreadItemKey::kData] = std::move(bytes);
    std::lock_guard<std::recursive_mutex> lock(m_Inbound.lock);
    m_Inbound.items.push_back(std::move(item));
    m_Inbound.flag.store(true);
}

void TransportThreadManager::EnqueueCustomCall(const TransportItemCallback& callback, TransportItem table)
{
    table[ProtocolLiterals::ThreadItemKey::kCallback] = callback;
    std::lock_guard<std::recursive_mutex> lock(m_Inbound.lock);
    m_Inbound.items.push_back(std::move(table));
    m_Inbound.flag.store(true);
}

void TransportThreadManager::Sleep(int32_t milliseconds)
{
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

void TransportThreadManager::SetFailureReporter(std::function<void(const std::string&)> reporter)
{
    std::lock_guard<std::mutex> lock(m_ReporterLock);
    m_FailureReporter = std::move(reporter);
}

void TransportThreadManager::ReportFailure(const std::string& text)
{
    std::function<void(const std::string&)> reporter;
    {
        std::lock_guard<std::mutex> lock(m_ReporterLock);
        reporter = m_FailureReporter;
    }
    if (reporter)
        reporter(text);
    else
        ErrorString(text.c_str());
}

void TransportThreadManager::Loop(Queue& queue, bool inbound, uint64_t generation)
{
    while (m_Running.load() && m_Generation.load() == generation)
    {
        Sleep(transportthreads_detail::kPassSleepMs);
        if (!queue.flag.load())
            continue;
        Drain(queue, inbound);
    }
}

void TransportThreadManager::Drain(Queue& queue, bool inbound)
{
    std::lock_guard<std::recursive_mutex> lock(queue.lock);
    while (!queue.items.empty())
    {
        TransportItem item = std::move(queue.items.front());
        queue.items.pop_front();
        try
        {
            if (inbound)
                ProcessInboundItem(item);
            else
                ProcessOutboundItem(item);
        }
        catch (const std::exception& error)
        {
            ReportFailure(std::string("Transport worker: a queued call failed: ") + error.what());
        }
        catch (...)
        {
            ReportFailure("Transport worker: a queued call failed with an unknown error");
        }
    }
    queue.flag.store(false);
}

void TransportThreadManager::FlushOutbound()
{
    // The worker holds the same lock for a whole batch, so the two never write at once and
    // the queue's order is kept.
    Drain(m_Outbound, false);
}

void TransportThreadManager::ProcessInboundItem(TransportItem& item)
{
    auto found = item.find(ProtocolLiterals::ThreadItemKey::kCallback);
    if (found == item.end() || !found->second.has_value())
        return;
    if (const auto* data = std::any_cast<SocketDataCallback>(&found->second))
    {
        static const std::vector<uint8_t> kNoBytes;
        auto bytes = item.find(ProtocolLiterals::ThreadItemKey::kData);
        const auto* payload = bytes == item.end() ? nullptr : std::any_cast<std::vector<uint8_t>>(&bytes->second);
        (*data)(payload ? *payload : kNoBytes);
    }
    else if (const auto* custom = std::any_cast<TransportItemCallback>(&found->second))
    {
        TransportItemCallback callback = *custom; // the table may be changed by the call
        callback(item);
    }
}

void TransportThreadManager::ProcessOutboundItem(TransportItem& item)
{
    auto found = item.find(ProtocolLiterals::ThreadItemKey::kCallback);
    if (found == item.end())
        return;
    const auto* write = std::any_cast<WriteBinaryDataCallback>(&found->second);
    if (!write)
        return;
    PacketFlags header;
    auto headerEntry = item.find(ProtocolLiterals::ThreadItemKey::kHeader);
    if (headerEntry != item.end())
        if (const auto* flags = std::any_cast<PacketFlags>(&headerEntry->second))
            header = *flags;
    std::shared_ptr<WireBuffer> body;
    auto dataEntry = item.find(ProtocolLiterals::ThreadItemKey::kData);
    if (dataEntry != item.end())
        if (const auto* buffer = std::any_cast<std::shared_ptr<WireBuffer>>(&dataEntry->second))
            body = *buffer;
    bool datagram = false;
    auto datagramEntry = item.find(ProtocolLiterals::ThreadItemKey::kDatagram);
    if (datagramEntry != item.end())
        if (const auto* flag = std::any_cast<bool>(&datagramEntry->second))
            datagram = *flag;
    (*write)(header, body, datagram);
}
