// The HTTP tunnel endpoint of the binary protocol. Each tunnel session is bridged to the
// server's own binary listener over a loopback TCP link, so the binary side serves tunnel
// users exactly as socket users. Requests that are not tunnel requests go to an optional
// second handler (the older protocol's HTTP tunnel may share the port). Loop thread only.
#pragma once

#include "Tools/GameServer/ServerLoop.h"

#include <chrono>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace gameserver
{
class BinaryTunnelService : public ConnectionHandler
{
public:
    BinaryTunnelService(ServerLoop& loop, std::string host, ConnectionHandler* other);
    ~BinaryTunnelService() override;

    // Where the sessions' links go: the binary listener's port, known once it listens.
    void SetBinaryPort(uint16_t port) { m_BinaryPort = port; }
    size_t SessionCount() const { return m_Sessions.size(); }
    // Every request body as received (unescaped), the last 256.
    const std::vector<std::string>& Bodies() const { return m_Bodies; }
    // Ends every session: the next poll of each is answered with the disconnect command.
    void DropAll();

    void OnOpen(ConnectionId id) override;
    ptrdiff_t OnData(ConnectionId id, const uint8_t* data, size_t size) override;
    void OnClose(ConnectionId id) override;
    void OnTick(std::chrono::steady_clock::time_point now) override;

private:
    struct Session
    {
        int fd = -1;
        std::vector<uint8_t> pending; // bytes for the binary side not yet written
        std::chrono::steady_clock::time_point lastSeen;
    };

    std::string Answer(const std::string& body);
    void Flush(Session& session);
    void EndSession(const std::string& id);

    ServerLoop& m_Loop;
    std::string m_Host;
    ConnectionHandler* m_Other;
    uint16_t m_BinaryPort = 0;
    std::map<std::string, Session> m_Sessions;
    std::unordered_map<ConnectionId, bool> m_ToOther; // connection -> handed to the other handler
    std::vector<std::string> m_Bodies;
    uint64_t m_NextSession = 1;
};
} // namespace gameserver
