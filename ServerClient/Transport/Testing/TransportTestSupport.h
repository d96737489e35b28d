// Helpers shared by the transport tests: a controller that records what it is handed, an event
// recorder with bounded waits, and builders of packet bodies and framed packets.
#pragma once

#include "ServerClient/Data/ServerLogger.h"
#include "ServerClient/Data/TypedObject.h"
#include "ServerClient/Data/WireBuffer.h"
#include "ServerClient/Transport/ServerTransport.h"
#include "ServerClient/Transport/PacketIoHandler.h"
#include "ServerClient/Transport/ServerEvent.h"
#include "ServerClient/Transport/ServerMessage.h"
#include "ServerClient/Transport/TransportClient.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <string>
#include <vector>

namespace transporttesting
{
// One message as a controller saw it. Tests compare whole lists of these, so order, routing and
// content are checked together.
struct RoutedMessage
{
    int32_t controller;
    int32_t id;
    int32_t marker; // content's "n" entry, -1 when absent
    bool datagram;
    // Compares the four fields, so a message that took the wrong channel differs even when its ids
    // and marker match.
    bool operator==(const RoutedMessage&) const = default;
};

// Stands in for a real controller: it turns each message it handles into a RoutedMessage. Several
// instances may share one sink, and the key tells them apart. The sink is held by reference and
// must outlive the controller.
class RecordingController : public ControllerBase
{
public:
    RecordingController(int32_t key, std::vector<RoutedMessage>& sink) : ControllerBase(nullptr), m_Key(key), m_Sink(sink) {}
    void HandleMessage(const std::shared_ptr<ServerMessage>& pointer) override
    {
        const ServerMessage& message = *pointer;
        // This action throws before anything is recorded, so neither the sink nor the handled
        // count changes for it.
        if (message.Id() == kFailingAction)
            throw std::runtime_error("handler failed");
        int32_t marker = -1;
        if (message.Content() && message.Content()->ContainsKey("n"))
            marker = message.Content()->GetInt("n");
        m_Sink.push_back({m_Key, message.Id(), marker, message.IsDatagram()});
        // Counted after the push, so a test that has seen the count rise finds the entry already
        // in the sink.
        ++handled;
    }
    std::atomic<size_t> handled{0}; // for tests that wait on another thread's routing
    // Action id that a test puts in a packet to make the handler throw.
    static constexpr int32_t kFailingAction = 999;

private:
    int32_t m_Key;
    std::vector<RoutedMessage>& m_Sink;
};

// The encoded packet object of one message: controller, action and {"n": marker} as parameters.
inline std::vector<uint8_t> PacketBody(int32_t controller, int32_t action, int32_t marker, const std::string& padding = {})
{
    auto content = TypedObject::NewInstance();
    content->PutInt("n", marker);
    // Padding only makes the body longer, for tests that need a certain size; without it the "pad"
    // entry is absent.
    if (!padding.empty())
        content->PutLongText("pad", padding);
    auto packet = TypedObject::NewInstance();
    // The ids are narrowed to their wire widths: a controller of 257 would be written as 1.
    packet->PutByte(ProtocolLiterals::Packet::kControllerIdKey, static_cast<uint8_t>(controller));
    packet->PutShort(ProtocolLiterals::Packet::kActionIdKey, static_cast<int16_t>(action));
    packet->PutObject(ProtocolLiterals::Packet::kParametersKey, content);
    return packet->ToBinary().Bytes();
}

// Header byte and length field, the width chosen by the caller (a 32-bit length may frame a
// short body too).
inline std::vector<uint8_t> FramePacket(uint8_t header, const std::vector<uint8_t>& body, bool bigLength)
{
    // Bit 0x08 of the header announces the 32-bit length. With header 0x80 and a 300-byte body,
    // the short form starts 80 01 2C and the long form 88 00 00 01 2C.
    std::vector<uint8_t> packet{static_cast<uint8_t>(header | (bigLength ? 0x08 : 0))};
    const uint32_t length = static_cast<uint32_t>(body.size());
    if (bigLength)
    {
        packet.push_back(static_cast<uint8_t>(length >> 24));
        packet.push_back(static_cast<uint8_t>(length >> 16));
    }
    // The short form holds only the low 16 bits, so a body over 65535 bytes needs bigLength: 65536
    // would be written as 00 00.
    packet.push_back(static_cast<uint8_t>(length >> 8));
    packet.push_back(static_cast<uint8_t>(length));
    packet.insert(packet.end(), body.begin(), body.end());
    return packet;
}

inline std::shared_ptr<WireBuffer> Buffer(const std::vector<uint8_t>& bytes) { return std::make_shared<WireBuffer>(bytes); }

// Records the events of a dispatcher; waits are bounded.
class EventRecorder
{
public:
    struct Entry
    {
        std::string type;
        ServerEventParams params;
    };

    // The dispatcher is given a pointer to this recorder, so the recorder must stay alive while
    // events can still arrive. A type listed twice is registered twice.
    void Listen(ServerEventDispatcher& dispatcher, std::initializer_list<const char*> types)
    {
        for (const char* type : types)
            dispatcher.AddEventListener(type, ServerEventListener::Of<&EventRecorder::OnEvent>(this));
    }
    // May run on whichever thread dispatches. Type and parameters are stored under the lock, and
    // then waiters are woken to count again.
    void OnEvent(ServerEvent& event)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        m_Entries.push_back({event.Type(), event.Params()});
        m_Changed.notify_all();
    }
    // Counts from the first recorded event, not from this call, so events that came earlier
    // satisfy it at once. False means the limit passed first.
    bool WaitFor(const std::string& type, size_t count = 1, std::chrono::milliseconds limit = std::chrono::seconds(20))
    {
        std::unique_lock<std::mutex> lock(m_Lock);
        return m_Changed.wait_for(lock, limit, [&] { return CountLocked(type) >= count; });
    }
    size_t Count(const std::string& type)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return CountLocked(type);
    }
    std::vector<Entry> Entries()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Entries;
    }
    // Takes no lock itself: Entries() does, and m_Lock is not recursive, so holding it here would
    // deadlock.
    std::vector<std::string> Types()
    {
        std::vector<std::string> types;
        for (const Entry& entry : Entries())
            types.push_back(entry.type);
        return types;
    }

private:
    // The caller must hold m_Lock; WaitFor relies on this, since its predicate runs with the lock
    // taken.
    size_t CountLocked(const std::string& type) const
    {
        size_t count = 0;
        for (const Entry& entry : m_Entries)
            count += entry.type == type;
        return count;
    }
    std::mutex m_Lock;
    std::condition_variable m_Changed;
    std::vector<Entry> m_Entries;
};
// A logger whose lines are also kept, through the log-event path a facade would take.
class RecordingLog : public ServerFacadeLink
{
public:
    // The logger gets a pointer to this object and reports back through DispatchLogEvent, so
    // whoever shares the logger must not log after this object is gone.
    RecordingLog() : m_Logger(std::make_shared<ServerLogger>(this)) {}
    ServerLogger& GetLogger() override { return *m_Logger; }
    void DispatchLogEvent(int32_t level, const std::string& message) override
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        // Level and text form one string: level 3 with "lost" is kept as "3 lost", so a search can
        // match either part.
        m_Lines.push_back(std::to_string(level) + " " + message);
    }
    const std::shared_ptr<ServerLogger>& Logger() const { return m_Logger; }
    // Counts lines that contain the text, not occurrences: a line holding it twice adds one.
    size_t Count(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        size_t count = 0;
        for (const std::string& line : m_Lines)
            count += line.find(text) != std::string::npos;
        return count;
    }
    std::vector<std::string> Lines()
    {
        std::lock_guard<std::mutex> lock(m_Lock);
        return m_Lines;
    }

private:
    std::shared_ptr<ServerLogger> m_Logger;
    std::mutex m_Lock;
    std::vector<std::string> m_Lines;
};
} // namespace transporttesting
