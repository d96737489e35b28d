/*
 * Runs a peer on top of ENet with one service thread for each started peer. Connect, Send and
 * CloseConnection queue a Command under State::lock; Run takes the queue, drives the ENet host and
 * pushes messages and events to the incoming queue that Receive empties. A link goes live after a
 * challenge, a proof and a verdict on the handshake channel, and messages that arrive earlier are
 * dropped. The connected and traffic maps are copies published for queries, so callers do not
 * touch the connection records. Shutdown joins the thread before the host is destroyed.
 */
#include "Platform/NetKit/Peer.h"

#include "Platform/NetKit/KitClock.h"
#include "Platform/NetKit/TransportClock.h"

#include <arpa/inet.h>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <deque>
#include <enet/enet.h>
#include <mutex>
#include <netdb.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <thread>
#include <vector>

namespace netkit
{
namespace peer_detail
{
// Channel 0 carries messages, channel 1 the kit's handshake.
constexpr uint8_t kMessageChannel = 0;
constexpr uint8_t kHandshakeChannel = 1;
constexpr size_t kChannelCount = 2;
// ENet's disconnect data: a peer that says goodbye, as opposed to a lost one.
constexpr uint32_t kGoodbye = 1;

// The accepting side sends the challenge, the connecting side answers with the proof, and the
// accepting side replies with accepted or refused. The values must stay contiguous, because
// DecodeHandshake checks the range from kChallenge to kRefused.
enum Handshake : uint8_t
{
    kChallenge = 0xF0, // server GUID, nonce
    kProof = 0xF1,     // client GUID, HMAC of the nonce
    kAccepted = 0xF2,
    kRefused = 0xF3, // reason: 18 or 23
};
// Kind, GUID and payload make 41 bytes. Messages with a smaller payload are padded with zeros to
// this size, since the decoder refuses other lengths.
constexpr size_t kHandshakeSize = 1 + 8 + 32;

// ENet is initialised once for the process, however many peers start; later callers find the
// stored result.
std::once_flag s_EnetOnce;
bool s_EnetReady = false;

// The service thread's record of one link, from the first attempt to the end. State::connections
// holds it, ENet's peer->data points back to it, and Forget undoes both and deletes it.
struct Connection
{
    ENetPeer* peer = nullptr;
    SystemAddress address;
    KitGUID guid;
    bool outgoing = false;
    bool authenticated = false;
    bool refused = false;
    bool closing = false; // closed from this side: no event here
    uint8_t nonce[32] = {};
    std::string password;
    uint32_t attemptsLeft = 0;
    uint32_t intervalMs = 500;
    // The transport layer's record of the connection: stamped when the connection is reset (made),
    // then again when it goes live; the counters count message bytes each way.
    uint32_t lastReceiveMs = 0;
    uint32_t lastSendMs = 0;
    uint32_t randomValue = 0;
    TrafficCounters traffic{};
    uint64_t lastPingAt = 0; // kit clock of the occasional ping's last round
    uint32_t pingsSent = 0;

    // A new connection counts as heard from 1.5 s ago, so that a time-out measured from its
    // last receive starts at once rather than at the first packet.
    void Reset()
    {
        // The subtraction may wrap when the clock is below 1500: at 1000 it gives 4294966796, and
        // an unsigned difference from the clock still comes out as 1500.
        lastReceiveMs = lastSendMs = TransportTimeMs() - 1500u;
        randomValue = TransportRandom();
        ResetTrafficCounters(traffic);
    }
    // The published record; the round-trip time only while the occasional ping keeps it measured.
    ConnectionTraffic Snapshot(bool occasionalPing) const
    {
        // Zero stands for not measured, so a published zero must not be read as a very fast link.
        const uint32_t roundTrip = occasionalPing && peer != nullptr ? peer->roundTripTime : 0;
        return ConnectionTraffic{ lastReceiveMs, lastSendMs, randomValue, traffic.Get(0), traffic.Get(1), roundTrip, pingsSent };
    }
};

// A request from a calling thread to the service thread. It owns copies of its bytes and password,
// so the caller's buffers can go as soon as the call returns. Which fields count depends on the
// kind.
struct Command
{
    enum Kind
    {
        kConnect,
        kSend,
        kClose,
    } kind = kSend;
    SystemAddress address;
    std::vector<uint8_t> data;
    uint32_t flags = 0;
    uint8_t channel = 0;
    bool broadcast = false;
    bool notify = true;
    std::string password;
    uint32_t attempts = 1;
    uint32_t intervalMs = 500;
};

// A connection attempt waiting for its time on the kit clock. It holds copies because the record
// of the failed attempt is deleted before the next one starts.
struct Retry
{
    uint64_t at;
    SystemAddress address;
    std::string password;
    uint32_t attemptsLeft;
    uint32_t intervalMs;
};

// ENet, like SystemAddress, keeps the IPv4 address in network byte order and the port in host
// order, so neither is swapped.
SystemAddress FromEnet(const ENetAddress& a) { return SystemAddress{ a.host, a.port }; }
ENetAddress ToEnet(const SystemAddress& a)
{
    ENetAddress e;
    e.host = a.binaryAddress;
    e.port = a.port;
    return e;
}

// Writes the most significant byte first whatever the machine's byte order: 0x0102 becomes six
// zero bytes, then 01 and 02.
void PutU64(uint8_t* out, uint64_t v)
{
    for (int i = 7; i >= 0; --i, v >>= 8)
        out[i] = uint8_t(v);
}
uint64_t GetU64(const uint8_t* in)
{
    uint64_t v = 0;
    for (int i = 0; i < 8; ++i)
        v = (v << 8) | in[i];
    return v;
}
// A packet handed out by Receive, or one never taken: its bytes and itself.
void FreePacket(Packet* packet)
{
    if (packet == nullptr)
        return;
    delete[] packet->data;
    delete packet;
}
} // namespace peer_detail

using namespace peer_detail;

// What the service thread and the calling threads share. The atomics can be read without the lock,
// the fields below the lock need it, and the connection and retry lists belong to the thread until
// it has been joined.
struct Peer::State
{
    ENetHost* host = nullptr;
    std::thread thread;
    std::atomic<bool> quit{ false };
    // The transport clock at the worker's latest wake-up; set once it has woken.
    std::atomic<uint32_t> workerStartMs{ 0 };
    // Stored after workerStartMs, so a caller that sees true also finds a time there; a time of 0
    // is thus not confused with no time yet.
    std::atomic<bool> workerWoke{ false };
    std::atomic<bool> occasionalPing{ false };
    // Tests only (see AdvancePingClockForTests): once set, the ping schedule's clock.
    std::atomic<bool> testPingClock{ false };
    std::atomic<uint64_t> testPingClockMs{ 0 };
    uint32_t shutdownWaitMs = 0;
    KitGUID guid;
    uint32_t maxConnections = 0;
    SystemAddress own;

    mutable std::mutex lock; // guards everything below
    std::deque<Command> commands;
    std::deque<Packet*> incoming;
    std::map<SystemAddress, KitGUID> connected;
    std::map<SystemAddress, ConnectionTraffic> traffic; // the live connections' records, as last published
    std::string incomingPassword;

    // Service thread only.
    std::vector<Connection*> connections;
    std::vector<Retry> retries;

    // Queues an event for Receive as a packet made of the identifier byte and an optional body.
    // The caller of Receive gets ownership and must hand it to DeallocatePacket.
    void Post(uint8_t id, const Connection& c, const uint8_t* body = nullptr, size_t bodyLength = 0)
    {
        Packet* packet = new Packet;
        packet->systemAddress = c.address;
        packet->guid = c.guid;
        packet->length = uint32_t(1 + bodyLength);
        packet->bitSize = packet->length * 8;
        packet->data = new uint8_t[packet->length];
        packet->data[0] = id;
        if (bodyLength != 0)
            std::memcpy(packet->data + 1, body, bodyLength);
        std::lock_guard<std::mutex> guard(lock);
        incoming.push_back(packet);
    }
    void PostData(Connection& c, const uint8_t* data, size_t length)
    {
        // An empty message has no identifier byte to dispatch on, so it is dropped without being
        // counted.
        if (length == 0)
            return;
        c.lastReceiveMs = TransportTimeMs();
        c.traffic.Add(1, length);
        Packet* packet = new Packet;
        packet->systemAddress = c.address;
        packet->guid = c.guid;
        packet->length = uint32_t(length);
        packet->bitSize = uint32_t(length * 8);
        packet->data = new uint8_t[length];
        std::memcpy(packet->data, data, length);
        // The message and the new counters are published under one lock, so whoever takes the
        // message finds its bytes already counted.
        std::lock_guard<std::mutex> guard(lock);
        incoming.push_back(packet);
        traffic[c.address] = c.Snapshot(occasionalPing.load());
    }
    void PostFailure(uint8_t id, const SystemAddress& address)
    {
        // No record exists for this failure, so a temporary one supplies the address and a default
        // GUID.
        Connection c;
        c.address = address;
        Post(id, c);
    }
    static void SendRaw(ENetPeer* peer, uint8_t channel, const void* data, size_t length, uint32_t flags)
    {
        ENetPacket* packet = enet_packet_create(data, length, flags);
        // ENet takes over the packet when the send succeeds; when it fails the packet is still
        // ours and has to be destroyed here.
        if (enet_peer_send(peer, channel, packet) != 0)
            enet_packet_destroy(packet);
    }
    // Puts the kind in byte 0, the GUID in bytes 1 to 8 and the payload in bytes 9 to 40. A null
    // payload leaves those bytes zero. The payload must have 32 readable bytes.
    void SendHandshake(Connection& c, uint8_t kind, uint64_t guidValue, const uint8_t* payload)
    {
        uint8_t message[kHandshakeSize] = {};
        message[0] = kind;
        PutU64(message + 1, guidValue);
        if (payload != nullptr)
            std::memcpy(message + 9, payload, 32);
        SendRaw(c.peer, kHandshakeChannel, message, sizeof(message), ENET_PACKET_FLAG_RELIABLE);
    }
    Connection* Find(const SystemAddress& address)
    {
        for (Connection* c : connections)
            if (c->address == address)
                return c;
        return nullptr;
    }
    // Takes the connection out of what the peer's queries answer (the connected list and the
    // traffic records).
    void Unpublish(const Connection& c)
    {
        std::lock_guard<std::mutex> guard(lock);
        connected.erase(c.address);
        traffic.erase(c.address);
    }
    // Deletes the record, so the caller must not use c afterwards. It does not end the ENet link:
    // callers reset it first or have already seen it disconnect.
    void Forget(Connection* c)
    {
        Unpublish(*c);
        for (size_t i = 0; i < connections.size(); ++i)
            if (connections[i] == c)
            {
                connections.erase(connections.begin() + std::ptrdiff_t(i));
                break;
            }
        // ENet reuses its peer slots. A pointer left here would make OnConnect take a later
        // incoming link for one of our own attempts.
        if (c->peer != nullptr)
            c->peer->data = nullptr;
        delete c;
    }
    // The occasional ping: every live connection is pinged at least every kOccasionalPingMs, so
    // its round-trip time stays measured while no messages flow, and the measurement is
    // published with the connection's record.
    void PingLiveConnections(uint64_t now)
    {
        for (Connection* c : connections)
        {
            if (!c->authenticated || c->peer == nullptr || now - c->lastPingAt < kOccasionalPingMs)
                continue;
            c->lastPingAt = now;
            enet_peer_ping(c->peer);
            ++c->pingsSent;
            std::lock_guard<std::mutex> guard(lock);
            traffic[c->address] = c->Snapshot(true);
        }
    }
    // The clock the occasional ping is scheduled by: the kit's, or the test's once it has one.
    uint64_t PingClockMs() const { return testPingClock.load() ? testPingClockMs.load() : GetTimeMs(); }
    // Both sides call this before they post the connection event, so whoever reads the event
    // already finds the address in IsConnected.
    void Authenticated(Connection& c)
    {
        c.authenticated = true;
        // Its first occasional ping is one interval after it goes live.
        c.lastPingAt = PingClockMs();
        enet_peer_timeout(c.peer, 0, 0, 0); // the default time-outs for a live connection
        // Replaces the backdated stamps from Reset with the moment the link went live.
        c.lastReceiveMs = c.lastSendMs = TransportTimeMs();
        std::lock_guard<std::mutex> guard(lock);
        connected[c.address] = c.guid;
        traffic[c.address] = c.Snapshot(occasionalPing.load());
    }
    size_t IncomingCount() const
    {
        size_t n = 0;
        for (const Connection* c : connections)
            if (!c->outgoing)
                ++n;
        return n;
    }

    // Starts one ENet connection attempt. The result arrives later through OnConnect, OnHandshake
    // or OnDisconnect, except when ENet has no free peer slot, which is reported at once and not
    // retried.
    void StartAttempt(const SystemAddress& address, const std::string& password, uint32_t attemptsLeft, uint32_t intervalMs)
    {
        ENetAddress target = ToEnet(address);
        ENetPeer* peer = enet_host_connect(host, &target, kChannelCount, 0);
        if (peer == nullptr)
        {
            PostFailure(kKitConnectionAttemptFailed, address);
            return;
        }
        // The minimum and maximum time-outs are both the interval, so an unanswered attempt ends
        // after roughly that long instead of ENet's much longer default. Authenticated restores
        // the defaults.
        enet_peer_timeout(peer, 0, intervalMs, intervalMs);
        Connection* c = new Connection;
        c->peer = peer;
        c->address = address;
        c->outgoing = true;
        c->password = password;
        c->attemptsLeft = attemptsLeft;
        c->intervalMs = intervalMs;
        c->Reset();
        // Set before the host is serviced again, because OnConnect knows our own attempts by this
        // pointer.
        peer->data = c;
        connections.push_back(c);
    }

    void RunCommand(Command& command)
    {
        switch (command.kind)
        {
        case Command::kConnect:
            // Find also returns links that are still connecting, so a second connect to the same
            // address during an attempt is reported as already connected.
            if (Find(command.address) != nullptr)
            {
                PostFailure(kKitAlreadyConnected, command.address);
                return;
            }
            StartAttempt(command.address, command.password, command.attempts > 0 ? command.attempts - 1 : 0, command.intervalMs);
            return;
        case Command::kSend:
            for (Connection* c : connections)
            {
                if (!c->authenticated)
                    continue;
                const bool match = c->address == command.address;
                // For a broadcast the address names the one to leave out: with A, B and C live and
                // address A, the message goes to B and C. Otherwise it goes to the matching
                // address alone.
                if (command.broadcast ? match : !match)
                    continue;
                SendRaw(c->peer, kMessageChannel, command.data.data(), command.data.size(), command.flags);
                c->lastSendMs = TransportTimeMs();
                c->traffic.Add(0, command.data.size());
                std::lock_guard<std::mutex> guard(lock);
                traffic[c->address] = c->Snapshot(occasionalPing.load());
            }
            return;
        case Command::kClose:
            if (Connection* c = Find(command.address))
            {
                c->closing = true;
                // ENet sends what is already queued before it disconnects. The record stays until
                // the disconnect event arrives, and the closing flag then keeps OnDisconnect from
                // posting a notice.
                if (command.notify)
                    enet_peer_disconnect_later(c->peer, kGoodbye);
                else
                {
                    // A reset tells the other side nothing and raises no event here, so the record
                    // has to be forgotten at once.
                    enet_peer_reset(c->peer);
                    Forget(c);
                }
            }
            return;
        }
    }

    void OnConnect(ENetEvent& e)
    {
        if (e.peer->data != nullptr)
            return; // our own attempt reached the server: its challenge follows
        Connection* c = new Connection;
        c->peer = e.peer;
        c->address = FromEnet(e.peer->address);
        c->Reset();
        e.peer->data = c;
        connections.push_back(c);
        // The new link is already in the list, so with a limit of 2 the third incoming link gives
        // 3 > 2 and is refused. Outgoing links do not count towards the limit.
        if (IncomingCount() > maxConnections)
        {
            uint8_t reason[32] = { kKitNoFreeIncomingConnections };
            SendHandshake(*c, kRefused, guid.g, reason);
            // The delayed disconnect lets the refusal with its reason go out first; the record is
            // removed when the disconnect event comes.
            enet_peer_disconnect_later(e.peer, 0);
            c->refused = true;
            return;
        }
        if (!GenerateSecureRandom(c->nonce, sizeof(c->nonce)))
        {
            // Without a random nonce no challenge is sent. This disconnect raises no local event,
            // so the record is forgotten here.
            enet_peer_disconnect_now(e.peer, 0);
            Forget(c);
            return;
        }
        SendHandshake(*c, kChallenge, guid.g, c->nonce);
    }

    // Takes one handshake step. The connecting side answers a challenge and reacts to the verdict;
    // the accepting side checks the proof. Messages that do not fit the link's direction or state
    // are ignored.
    void OnHandshake(Connection& c, const uint8_t* data, size_t length)
    {
        uint8_t kind;
        uint64_t remote;
        uint8_t payload[32];
        if (!DecodeHandshake(data, length, kind, remote, payload))
            return;
        if (c.outgoing)
        {
            if (kind == kChallenge && !c.authenticated)
            {
                c.guid.g = remote;
                uint8_t proof[32];
                // The proof is an HMAC of the server's nonce keyed with the password, so the
                // password itself is not sent and a proof made for one nonce does not match
                // another.
                ComputePasswordProof(c.password, payload, proof);
                SendHandshake(c, kProof, guid.g, proof);
            }
            else if (kind == kAccepted && !c.authenticated)
            {
                Authenticated(c);
                Post(kKitConnectionAccepted, c);
            }
            else if (kind == kRefused)
            {
                // Tells OnDisconnect that the outcome has been reported, so it neither retries nor
                // posts a second failure.
                c.refused = true;
                Post(payload[0] == kKitNoFreeIncomingConnections ? kKitNoFreeIncomingConnections : kKitInvalidPassword, c);
            }
            return;
        }
        if (kind != kProof || c.authenticated || c.refused)
            return;
        // Copied under the lock because SetIncomingPassword may change it from another thread. A
        // change affects proofs checked later, not links that are already live.
        std::string password;
        {
            std::lock_guard<std::mutex> guard(lock);
            password = incomingPassword;
        }
        uint8_t expected[32];
        ComputePasswordProof(password, c.nonce, expected);
        // The comparison takes the same time wherever the first difference lies, so its duration
        // does not tell how much of the proof matched.
        if (CRYPTO_memcmp(expected, payload, 32) != 0)
        {
            uint8_t reason[32] = { kKitInvalidPassword };
            SendHandshake(c, kRefused, guid.g, reason);
            enet_peer_disconnect_later(c.peer, 0);
            c.refused = true;
            return;
        }
        c.guid.g = remote;
        SendHandshake(c, kAccepted, guid.g, nullptr);
        Authenticated(c);
        Post(kKitNewIncomingConnection, c);
    }

    // Ends a link that ENet reports as gone. A live link gives a notice, an unanswered attempt
    // gives a retry or a failure, and links that were closed here, refused, or incoming but not
    // yet live end silently.
    void OnDisconnect(ENetEvent& e)
    {
        Connection* c = static_cast<Connection*>(e.peer->data);
        if (c == nullptr)
            return;
        if (c->closing)
        {
            Forget(c);
            return;
        }
        if (c->authenticated)
        {
            // Gone from the queries before the notice is queued: whoever reads the notice finds
            // the connection count without it.
            Unpublish(*c);
            Post(e.data == kGoodbye ? kKitDisconnected : kKitConnectionLost, *c);
        }
        else if (c->outgoing && !c->refused)
        {
            // With 3 attempts and a 500 ms interval the first attempt has 2 left. Its failure
            // queues another 125 ms later with 1 left, then one with 0 left, and the failure of
            // that one is posted.
            if (c->attemptsLeft > 0)
                retries.push_back(Retry{ GetTimeMs() + c->intervalMs / 4, c->address, c->password, c->attemptsLeft - 1, c->intervalMs });
            else
                Post(kKitConnectionAttemptFailed, *c);
        }
        Forget(c);
    }

    // The service thread's loop. A round takes queued commands, starts due retries, pings if asked
    // to and then handles network events; once quit is set it says goodbye and returns.
    void Run()
    {
        while (!quit.load())
        {
            workerStartMs.store(TransportTimeMs());
            workerWoke.store(true);
            std::deque<Command> pending;
            {
                // The whole queue is swapped out, so commands run without the lock and in the
                // order they were posted. RunCommand takes the lock itself, and the mutex is not
                // recursive.
                std::lock_guard<std::mutex> guard(lock);
                pending.swap(commands);
            }
            for (Command& command : pending)
                RunCommand(command);
            const uint64_t now = GetTimeMs();
            for (size_t i = 0; i < retries.size();)
                if (retries[i].at <= now)
                {
                    // Copied before the erase, which destroys the entry. The index stays put
                    // because the next entry moves into this place.
                    const Retry r = retries[i];
                    retries.erase(retries.begin() + std::ptrdiff_t(i));
                    StartAttempt(r.address, r.password, r.attemptsLeft, r.intervalMs);
                }
                else
                    ++i;
            if (occasionalPing.load())
                PingLiveConnections(PingClockMs());
            ENetEvent e;
            // Waits up to 2 ms for traffic, which also limits how long a newly queued command
            // waits while the network is quiet.
            int got = enet_host_service(host, &e, 2);
            while (got > 0)
            {
                switch (e.type)
                {
                case ENET_EVENT_TYPE_CONNECT:
                    OnConnect(e);
                    break;
                case ENET_EVENT_TYPE_RECEIVE:
                    if (Connection* c = static_cast<Connection*>(e.peer->data))
                    {
                        if (e.channelID == kHandshakeChannel)
                            OnHandshake(*c, e.packet->data, e.packet->dataLength);
                        else if (c->authenticated)
                            PostData(*c, e.packet->data, e.packet->dataLength);
                    }
                    // A received packet belongs to us. PostData has copied its bytes, so it can be
                    // destroyed whether or not it was used.
                    enet_packet_destroy(e.packet);
                    break;
                case ENET_EVENT_TYPE_DISCONNECT:
                    OnDisconnect(e);
                    break;
                default:
                    break;
                }
                // Drains the events ENet has already queued without waiting again.
                got = enet_host_check_events(host, &e);
            }
        }
        // Goodbyes to everyone, served for up to the wait, then the host goes.
        for (Connection* c : connections)
            if (c->authenticated)
                enet_peer_disconnect(c->peer, kGoodbye);
        // With a wait of 0 the loop below does not run, and the goodbyes go out through the flush
        // alone, with no time for lost ones to be sent again.
        const uint64_t until = GetTimeMs() + shutdownWaitMs;
        ENetEvent e;
        while (!connections.empty() && GetTimeMs() < until)
        {
            if (enet_host_service(host, &e, 2) <= 0)
                continue;
            if (e.type == ENET_EVENT_TYPE_RECEIVE)
                enet_packet_destroy(e.packet);
            else if (e.type == ENET_EVENT_TYPE_DISCONNECT)
                if (Connection* c = static_cast<Connection*>(e.peer->data))
                    Forget(c);
        }
        enet_host_flush(host);
    }
    // The host taken apart, once its worker has stopped (the calling thread alone touches it
    // then), in this order: the messages received and not taken are freed; the connection
    // records are destroyed, each ENet peer reset first and its record forgotten, then the
    // connection attempts still waiting; the command queue, then the incoming queue; last the
    // ENet host, whose peer array and per-peer channels go with it. Every release has one
    // owner: ENet's own queues and reference counts are emptied by the reset and the host's
    // destroy alone, never freed here a second time.
    void DestroyHost()
    {
        for (Packet* packet : incoming)
            FreePacket(packet);
        DestroyConnectionTable();
        commands.clear();
        incoming.clear();
        if (host != nullptr)
            enet_host_destroy(host);
        host = nullptr;
    }
    void DestroyConnectionTable()
    {
        while (!connections.empty())
        {
            // Forget removes the entry from the list, so the loop takes the last one until none is
            // left. The ENet peer is reset first, while the record still holds its pointer.
            Connection* c = connections.back();
            if (c->peer != nullptr)
                enet_peer_reset(c->peer);
            Forget(c);
        }
        retries.clear();
    }
};

// ---- addresses -----------------------------------------------------------------------------

std::string SystemAddress::ToString(bool withPort) const
{
    // 32 bytes are ample, as the longest IPv4 text has 15 characters and a terminator.
    char text[32];
    in_addr a;
    a.s_addr = binaryAddress;
    inet_ntop(AF_INET, &a, text, sizeof(text));
    if (!withPort)
        return text;
    return std::string(text) + ":" + std::to_string(port);
}

bool SystemAddress::FromString(const char* text, uint16_t defaultPort)
{
    if (text == nullptr || *text == '\0')
        return false;
    std::string host(text);
    uint16_t p = defaultPort;
    const size_t colon = host.rfind(':');
    if (colon != std::string::npos)
    {
        const long value = std::strtol(host.c_str() + colon + 1, nullptr, 10);
        if (value < 0 || value > 65535)
            return false;
        p = uint16_t(value);
        host.resize(colon);
    }
    addrinfo hints{};
    hints.ai_family = AF_INET;
    addrinfo* result = nullptr;
    if (getaddrinfo(host.c_str(), nullptr, &hints, &result) != 0 || result == nullptr)
        return false;
    binaryAddress = reinterpret_cast<const sockaddr_in*>(result->ai_addr)->sin_addr.s_addr;
    port = p;
    freeaddrinfo(result);
    return true;
}

std::string KitGUID::ToString() const { return std::to_string(g); }

// ---- handshake and named calls ---------------------------------------------------------------

void ComputePasswordProof(const std::string& password, const uint8_t (&nonce)[32], uint8_t (&proof)[32])
{
    unsigned int length = 0;
    // HMAC with SHA-256 yields 32 bytes, exactly the size of proof.
    HMAC(EVP_sha256(), password.data(), int(password.size()), nonce, sizeof(nonce), proof, &length);
}

bool DecodeHandshake(const uint8_t* data, size_t length, uint8_t& kind, uint64_t& guid, uint8_t (&payload)[32])
{
    // The exact length check comes before the fixed offsets below are read. On failure the outputs
    // are not written.
    if (data == nullptr || length != kHandshakeSize || data[0] < kChallenge || data[0] > kRefused)
        return false;
    kind = data[0];
    guid = GetU64(data + 1);
    std::memcpy(payload, data + 9, 32);
    return true;
}

// Writes an optional time stamp, the identifier, the name, the parameter bit count and then the
// parameters from a byte boundary. A time stamp of 0 means none and is left out. The stream should
// be empty at the start, since the decoder looks for the identifier in the first byte.
void EncodeNamedCall(BitStream& out, const char* name, const BitStream* parameters, uint64_t timestamp)
{
    if (timestamp != 0)
    {
        out.WriteUInt8(kKitTimestamp);
        out.WriteUInt64(timestamp);
    }
    out.WriteUInt8(kKitNamedCall);
    out.WriteCompressedText(name);
    const uint32_t bits = parameters != nullptr ? uint32_t(parameters->GetNumberOfBitsUsed()) : 0;
    out.WriteUInt32(bits);
    // The compressed name may end inside a byte. If 3 bits of the last byte are used, 5 zero bits
    // fill it, so the receiver can point straight at the parameters.
    if (out.GetNumberOfBitsUsed() % 8 != 0)
        out.WriteBits(0, int(8 - out.GetNumberOfBitsUsed() % 8));
    if (parameters != nullptr)
        out.WriteBytes(parameters->GetData(), parameters->GetNumberOfBytesUsed());
}

// Copies nothing but the name: parameters points into data and is valid as long as that buffer. On
// failure name, parameters and bitCount are left alone, though timestamp may have changed.
bool DecodeNamedCall(const uint8_t* data, size_t length, std::string& name, uint64_t& timestamp, const uint8_t*& parameters,
                     uint32_t& bitCount)
{
    timestamp = 0;
    if (data == nullptr || length == 0)
        return false;
    size_t at = 0;
    if (data[0] == kKitTimestamp)
    {
        // The stamp's identifier and value take 9 bytes, and the tenth must be there for the call
        // identifier read below.
        if (length < 10)
            return false;
        timestamp = GetU64(data + 1);
        at = 9;
    }
    if (data[at] != kKitNamedCall)
        return false;
    BitStream stream(data + at, length - at, false);
    stream.IgnoreBits(8);
    char text[256];
    uint32_t bits = 0;
    if (!stream.ReadCompressedText(text, sizeof(text)) || !stream.ReadUInt32(bits))
        return false;
    // Rounding up skips the sender's padding: a read position of 83 bits gives byte 11. It counts
    // from at, hence the sum below.
    const size_t start = (stream.GetReadBitOffset() + 7) / 8;
    const size_t available = length - at - start;
    // The claimed bit count comes from the sender and must fit in the bytes that follow; 13 bits
    // need 2 bytes.
    if (size_t(bits) > available * 8)
        return false;
    name = text;
    parameters = data + at + start;
    bitCount = bits;
    return true;
}

// ---- the peer -----------------------------------------------------------------------------

Peer::Peer()
{
    // If the secure generator fails or happens to give the reserved unassigned value, two 32-bit
    // values from the transport's generator are joined instead.
    if (!GenerateSecureRandom(&m_GUID.g, sizeof(m_GUID.g)) || m_GUID == KitGUID::Unassigned())
        m_GUID.g = (uint64_t(TransportRandom()) << 32) | TransportRandom();
}

Peer::~Peer() { Shutdown(0); }

bool Peer::Startup(uint32_t maxConnections, uint16_t port, const char* bindAddress)
{
    if (m_State != nullptr)
        return false;
    std::call_once(s_EnetOnce, [] { s_EnetReady = enet_initialize() == 0; });
    if (!s_EnetReady)
        return false;
    ENetAddress address;
    address.host = ENET_HOST_ANY;
    address.port = port;
    if (bindAddress != nullptr && enet_address_set_host_ip(&address, bindAddress) != 0)
        return false;
    auto state = std::make_unique<State>();
    const size_t slots = size_t(maxConnections) + 1; // one more, to refuse with a reason
    state->host = enet_host_create(&address, slots, kChannelCount, 0, 0);
    if (state->host == nullptr)
        return false;
    ENetAddress bound{};
    // Reads the port back from the socket, because port 0 lets the system choose one.
    enet_socket_get_address(state->host->socket, &bound);
    m_BoundPort = bound.port;
    // A host bound to all interfaces has no single address, so it reports loopback with the bound
    // port.
    state->own = SystemAddress{ address.host == ENET_HOST_ANY ? htonl(INADDR_LOOPBACK) : address.host, m_BoundPort };
    state->guid = m_GUID;
    state->maxConnections = maxConnections;
    state->occasionalPing.store(m_OccasionalPing);
    state->incomingPassword = m_IncomingPassword;
    m_MaximumConnections = maxConnections;
    // The thread keeps a plain pointer to the state. It stays valid when the unique_ptr is moved,
    // because the object itself does not move, and Shutdown joins the thread before freeing it.
    State* raw = state.get();
    state->thread = std::thread([raw] { raw->Run(); });
    m_State = std::move(state);
    return true;
}

void Peer::Shutdown(uint32_t waitMs, uint8_t /*channel*/, int32_t /*priority*/)
{
    if (m_State == nullptr)
        return;
    // The wait is a plain field, so it is written before quit is stored; the thread reads it after
    // seeing quit. Joining comes before DestroyHost, which touches lists the thread uses without a
    // lock.
    m_State->shutdownWaitMs = waitMs;
    m_State->quit.store(true);
    m_State->thread.join();
    m_State->DestroyHost();
    m_State.reset();
}

bool Peer::IsActive() const { return m_State != nullptr; }

void Peer::SetOccasionalPing(bool on)
{
    m_OccasionalPing = on;
    if (m_State != nullptr)
        m_State->occasionalPing.store(on);
}

void Peer::AdvancePingClockForTests(uint64_t milliseconds)
{
    if (m_State == nullptr)
        return;
    if (!m_State->testPingClock.load())
    {
        // The time is stored before the switch, so the service thread does not see a clock of 0
        // and the schedule continues from the current time.
        m_State->testPingClockMs.store(GetTimeMs());
        m_State->testPingClock.store(true);
    }
    m_State->testPingClockMs.fetch_add(milliseconds);
}

// True means the attempt was queued, not that it succeeded; the outcome arrives through Receive.
// The host name is looked up on the calling thread.
bool Peer::Connect(const char* host, uint16_t port, const char* password, uint32_t attempts, uint32_t intervalMs)
{
    if (m_State == nullptr)
        return false;
    SystemAddress address;
    if (!address.FromString(host, port))
        return false;
    // The port argument replaces a port given in the host text.
    address.port = port;
    Command command;
    command.kind = Command::kConnect;
    command.address = address;
    command.password = password != nullptr ? password : "";
    command.attempts = attempts == 0 ? 1 : attempts;
    command.intervalMs = intervalMs == 0 ? 500 : intervalMs;
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->commands.push_back(std::move(command));
    return true;
}

bool Peer::GetConnectionTraffic(const SystemAddress& address, ConnectionTraffic& out) const
{
    if (m_State == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_State->lock);
    const auto found = m_State->traffic.find(address);
    if (found == m_State->traffic.end())
        return false;
    out = found->second;
    return true;
}

bool Peer::IsConnected(const SystemAddress& address) const
{
    if (m_State == nullptr)
        return false;
    std::lock_guard<std::mutex> guard(m_State->lock);
    return m_State->connected.count(address) != 0;
}

bool Peer::GetWorkerStartTime(uint32_t& out) const
{
    if (m_State == nullptr || !m_State->workerWoke.load())
        return false;
    out = m_State->workerStartMs.load();
    return true;
}

uint32_t Peer::GetConnectionCount() const
{
    if (m_State == nullptr)
        return 0;
    std::lock_guard<std::mutex> guard(m_State->lock);
    return uint32_t(m_State->connected.size());
}

SystemAddress Peer::GetOwnAddress() const { return m_State != nullptr ? m_State->own : SystemAddress::Unassigned(); }

void Peer::SetIncomingPassword(const char* password, size_t length)
{
    // Kept in the peer as well, so a password set before Startup is used when it starts. The
    // length is explicit, so the password may contain zero bytes.
    m_IncomingPassword = password != nullptr ? std::string(password, length) : std::string();
    if (m_State == nullptr)
        return;
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->incomingPassword = m_IncomingPassword;
}

// Returns the oldest message or event without waiting, or null if there is none. The caller owns
// the packet and gives it back through DeallocatePacket.
Packet* Peer::Receive()
{
    if (m_State == nullptr)
        return nullptr;
    std::lock_guard<std::mutex> guard(m_State->lock);
    if (m_State->incoming.empty())
        return nullptr;
    Packet* packet = m_State->incoming.front();
    m_State->incoming.pop_front();
    return packet;
}

void Peer::DeallocatePacket(Packet* packet) { FreePacket(packet); }

bool Peer::Send(const BitStream& stream, int32_t priority, int32_t reliability, uint8_t channel, const SystemAddress& address, bool broadcast)
{
    // The stream goes out in whole bytes: 9 bits are sent as 2 bytes, and the receiver sees a
    // length of 16 bits.
    return Send(stream.GetData(), stream.GetNumberOfBytesUsed(), priority, reliability, channel, address, broadcast);
}

bool Peer::Send(const uint8_t* data, size_t length, int32_t /*priority*/, int32_t reliability, uint8_t /*channel*/, const SystemAddress& address,
                bool broadcast)
{
    if (m_State == nullptr || data == nullptr || length == 0)
        return false;
    // IsConnected takes the lock itself, so it must run before the lock is taken below. The link
    // may still end before the command runs, and the message then goes nowhere although true was
    // returned.
    if (!broadcast && !IsConnected(address))
        return false;
    Command command;
    command.kind = Command::kSend;
    command.address = address;
    command.data.assign(data, data + length);
    // Kinds other than kUnreliable are sent as ENet reliable packets.
    command.flags = reliability == kUnreliable ? 0 : ENET_PACKET_FLAG_RELIABLE;
    command.broadcast = broadcast;
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->commands.push_back(std::move(command));
    return true;
}

void Peer::CloseConnection(const SystemAddress& address, bool notify, uint8_t /*channel*/, int32_t /*priority*/)
{
    if (m_State == nullptr)
        return;
    Command command;
    command.kind = Command::kClose;
    command.address = address;
    command.notify = notify;
    std::lock_guard<std::mutex> guard(m_State->lock);
    m_State->commands.push_back(std::move(command));
}

// Registering a name again replaces its handler. The table has no lock of its own, so changes must
// not overlap with HandleNamedCall on another thread.
void Peer::RegisterNamedCall(const char* name, NamedCallHandler handler) { m_Calls[name] = std::move(handler); }
void Peer::UnregisterNamedCall(const char* name) { m_Calls.erase(name); }

bool Peer::CallNamed(const char* name, const BitStream* parameters, int32_t priority, int32_t reliability, uint8_t channel,
                     const SystemAddress& address, bool broadcast, uint64_t timestamp)
{
    BitStream out;
    EncodeNamedCall(out, name, parameters, timestamp);
    return Send(out, priority, reliability, channel, address, broadcast);
}

// Returns null once the handler has run, or a fixed text that says why it did not. The handler's
// parameters point into the packet, so it must copy what it wants to keep after the packet is
// freed.
const char* Peer::HandleNamedCall(const Packet& packet)
{
    std::string name;
    uint64_t timestamp = 0;
    const uint8_t* parameters = nullptr;
    uint32_t bits = 0;
    if (!DecodeNamedCall(packet.data, packet.length, name, timestamp, parameters, bits))
        return "Malformed named call";
    auto found = m_Calls.find(name);
    if (found == m_Calls.end())
        return "Unknown named call";
    found->second(parameters, bits, packet.systemAddress, *this, timestamp);
    return nullptr;
}
} // namespace netkit
