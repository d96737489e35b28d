// The WebSocket endpoint of the binary protocol: each text frame is the JSON of one packet
// object, handed to the binary protocol service as an external link, and the service's
// packets go back as JSON text frames. The WebSocket server runs its own I/O thread; every
// packet is handled on the event loop's thread (posted there in arrival order).
#pragma once

#include "Platform/WebSocket/WebSocket.h"
#include "Tools/GameServer/ServerLoop.h"

#include <cstdint>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace gameserver
{
class BinaryProtocolService;

class BinaryWebSocketService
{
public:
    BinaryWebSocketService(ServerLoop& loop, BinaryProtocolService& service, size_t maxMessageBytes);
    ~BinaryWebSocketService();

    bool Start(const std::string& host, uint16_t port, std::string* error);
    uint16_t Port() const { return m_Server.Port(); }
    // Joins the WebSocket thread; nothing more is posted to the loop afterwards.
    void Stop();

    // Every text frame as received, the last 256 (any thread).
    std::vector<std::string> Texts() const;
    // Loop thread: the closing handshake with every link; one binary frame to every link.
    void CloseAll();
    void SendBinaryToAll(const std::vector<uint8_t>& bytes);

private:
    using LinkId = websocket::WebSocketServer::ConnectionId;

    ServerLoop& m_Loop;
    BinaryProtocolService& m_Service;
    websocket::WebSocketServer m_Server;
    std::map<LinkId, uint64_t> m_Links; // loop thread: WebSocket link -> service connection
    mutable std::mutex m_TextLock;
    std::deque<std::string> m_Texts;
};
} // namespace gameserver
