// The peer kit's peer over ENet: start as a host of connections, connect to another peer with
// a password proven by HMAC-SHA-256 of a server nonce (never sent in the clear), exchange
// messages whose first byte names them, and named calls (identifier 11, optionally behind a
// 27 time stamp). One service thread per started peer alone touches ENet; messages cross to
// and from the calling thread through the peer's queues. Call a peer from one thread.
//
// Done here: start, connect with attempts, shut down, send (one address or broadcast),
// receive, close, named calls, GUIDs, the incoming password, kit events 14-20, 23, 27, the
// occasional ping.
// Not done here: public keys (21), bans (22), tamper detection beyond ENet's (26), pongs (28),
// plug-ins.
#pragma once

#include "Platform/NetKit/BitStream.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>

namespace netkit
{
// Identifiers of the kit's own events, the first byte of what Receive hands out.
enum KitMessage : uint8_t
{
    kKitNamedCall = 11,
    kKitConnectionAccepted = 14,
    kKitConnectionAttemptFailed = 15,
    kKitAlreadyConnected = 16,
    kKitNewIncomingConnection = 17,
    kKitNoFreeIncomingConnections = 18,
    kKitDisconnected = 19,
    kKitConnectionLost = 20,
    kKitInvalidPassword = 23,
    kKitTimestamp = 27,
};

// How often the occasional ping pings each live connection, in kit-clock ms.
constexpr uint64_t kOccasionalPingMs = 5000;

// Message priorities and reliabilities as callers name them.
enum : int32_t
{
    kPriorityHigh = 1,
    kPriorityLow = 3,
    kUnreliable = 1,
    kReliable = 2,
    kReliableOrdered = 3,
};

// An IPv4 address (network byte order) and port; all ones is the unassigned address.
struct SystemAddress
{
    uint32_t binaryAddress = 0xFFFFFFFFu;
    uint16_t port = 0xFFFF;

    static SystemAddress Unassigned() { return SystemAddress{}; }
    bool IsUnassigned() const { return binaryAddress == 0xFFFFFFFFu && port == 0xFFFF; }
    bool operator==(const SystemAddress& o) const { return binaryAddress == o.binaryAddress && port == o.port; }
    bool operator!=(const SystemAddress& o) const { return !(*this == o); }
    bool operator<(const SystemAddress& o) const { return binaryAddress != o.binaryAddress ? binaryAddress < o.binaryAddress : port < o.port; }
    // "a.b.c.d" or "a.b.c.d:port".
    std::string ToString(bool withPort = true) const;
    // Parses "a.b.c.d" or "a.b.c.d:port" (a host name is resolved); false when it cannot.
    bool FromString(const char* text, uint16_t defaultPort = 0);
};

struct KitGUID
{
    uint64_t g = ~uint64_t(0);
    static KitGUID Unassigned() { return KitGUID{}; }
    bool operator==(const KitGUID& o) const { return g == o.g; }
    bool operator!=(const KitGUID& o) const { return g != o.g; }
    std::string ToString() const;
};

struct Packet
{
    SystemAddress systemAddress;
    KitGUID guid;
    uint32_t length = 0;
    uint32_t bitSize = 0;
    uint8_t* data = nullptr;
};

class Peer;

// A live connection's transport record: when it last received and sent (TransportTimeMs), the
// random value drawn when it was made, the message bytes each way, and the round-trip time in ms
// as the transport last measured it (0 unless the peer's occasional ping is on), and how many
// occasional pings the peer has sent the connection.
struct ConnectionTraffic
{
    uint32_t lastReceiveMs;
    uint32_t lastSendMs;
    uint32_t randomValue;
    uint64_t bytesSent;
    uint64_t bytesReceived;
    uint32_t roundTripMs;
    uint32_t pingsSent;
};
// A named call's handler: the parameter bytes and their bit count, the sender, the peer and
// the sender's time stamp in ms (0 without one).
typedef std::function<void(const uint8_t* parameters, uint32_t bitCount, const SystemAddress& sender, Peer& peer, uint64_t timestamp)>
    NamedCallHandler;

class Peer
{
public:
    Peer();
    ~Peer();
    Peer(const Peer&) = delete;
    Peer& operator=(const Peer&) = delete;

    // Binds to bindAddress (null: every address) and port (0: any) and starts the service
    // thread. maxConnections 0 makes a peer that only connects out (one connection).
    bool Startup(uint32_t maxConnections, uint16_t port, const char* bindAddress = nullptr);
    // Stops the thread after up to waitMs for disconnects to go out, and drops every
    // connection; queued messages are freed. Safe when not started. The channel and priority
    // are those of the goodbyes, taken as CloseConnection takes them: ENet's disconnect, which
    // carries the goodbye, has neither.
    void Shutdown(uint32_t waitMs, uint8_t channel = 0, int32_t priority = kPriorityLow);
    bool IsActive() const;
    // The occasional ping (off on a new peer): while on, every live connection is pinged at
    // least every kOccasionalPingMs and its round-trip time is published in its record. May be
    // set before or after Startup.
    void SetOccasionalPing(bool on);
    bool GetOccasionalPing() const { return m_OccasionalPing; }
    // From the first call on, the service worker schedules its occasional pings by a clock of
    // the test's own: the kit's clock at that first call, moved on only by these calls. So a
    // test reaches the next ping round without waiting for it, and no ping goes out that it did
    // not step to. Started peers only.
    void AdvancePingClockForTests(uint64_t milliseconds);
    // Starts a connection attempt; its outcome arrives as 14, 15, 16, 18 or 23.
    bool Connect(const char* host, uint16_t port, const char* password, uint32_t attempts = 12, uint32_t intervalMs = 500);
    bool IsConnected(const SystemAddress& address) const;
    // The record of the live connection to address; false when there is none.
    bool GetConnectionTraffic(const SystemAddress& address, ConnectionTraffic& out) const;
    // The transport clock at the service worker's latest wake-up; false before its first one.
    bool GetWorkerStartTime(uint32_t& out) const;
    uint32_t GetConnectionCount() const;
    uint32_t GetMaximumConnections() const { return m_MaximumConnections; }
    SystemAddress GetOwnAddress() const;
    uint16_t GetBoundPort() const { return m_BoundPort; }
    KitGUID GetGUID() const { return m_GUID; }
    // The password incoming connections must prove: a setting of the peer, kept from before its
    // start and across a shutdown until it is set again.
    void SetIncomingPassword(const char* password, size_t length);
    std::string GetIncomingPassword() const { return m_IncomingPassword; }

    // The next message, or null; every packet goes back through DeallocatePacket.
    Packet* Receive();
    void DeallocatePacket(Packet* packet);
    // Sends the stream's bytes to the address, or to everyone but it when broadcast.
    bool Send(const BitStream& stream, int32_t priority, int32_t reliability, uint8_t channel, const SystemAddress& address, bool broadcast);
    bool Send(const uint8_t* data, size_t length, int32_t priority, int32_t reliability, uint8_t channel, const SystemAddress& address, bool broadcast);
    void CloseConnection(const SystemAddress& address, bool notify, uint8_t channel = 0, int32_t priority = kPriorityLow);

    void RegisterNamedCall(const char* name, NamedCallHandler handler);
    void UnregisterNamedCall(const char* name);
    // Sends "name" with the parameters' bits; timestamp nonzero puts a 27 time stamp first.
    bool CallNamed(const char* name, const BitStream* parameters, int32_t priority, int32_t reliability, uint8_t channel,
                   const SystemAddress& address, bool broadcast, uint64_t timestamp);
    // Runs a received call message (11, or 27 then 11): null on success, else why it failed.
    const char* HandleNamedCall(const Packet& packet);

    // Drops the registered calls (the reset of a session).
    void ResetNamedCalls() { m_Calls.clear(); }

    struct State;

private:
    std::unique_ptr<State> m_State;
    std::map<std::string, NamedCallHandler> m_Calls;
    KitGUID m_GUID;
    std::string m_IncomingPassword; // the worker reads its copy in the state, under the lock
    uint32_t m_MaximumConnections = 0;
    uint16_t m_BoundPort = 0;
    bool m_OccasionalPing = false;
};

// The named call message: 11, the name as compressed text, a 32-bit bit count, the bits.
// Decodes one (after any time stamp); false for a malformed message.
bool DecodeNamedCall(const uint8_t* data, size_t length, std::string& name, uint64_t& timestamp, const uint8_t*& parameters,
                     uint32_t& bitCount);
void EncodeNamedCall(BitStream& out, const char* name, const BitStream* parameters, uint64_t timestamp);

// The handshake's proof: HMAC-SHA-256 of the nonce under the password.
void ComputePasswordProof(const std::string& password, const uint8_t (&nonce)[32], uint8_t (&proof)[32]);
// The kit's handshake messages (first byte 0xF0-0xF3 on channel 1; never handed out):
// decodes one; false when malformed.
bool DecodeHandshake(const uint8_t* data, size_t length, uint8_t& kind, uint64_t& guid, uint8_t (&payload)[32]);
} // namespace netkit
