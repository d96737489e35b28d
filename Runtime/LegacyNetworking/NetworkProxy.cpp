// Proxy relay: a client reaches its server through the proxy (132 on the proxy's acceptance),
// a server registers with the proxy (136) and gets its proxied clients' messages wrapped in
// 135; whatever the server sends a relayed player goes to the proxy behind 134 and the
// player's address. Main thread.
#include "Runtime/LegacyNetworking/NetworkManager.h"

#include "Runtime/LegacyNetworking/NetworkMessages.h"

#include <cstring>

// Six bytes on the wire: the four address bytes in memory order, each inverted, then the 16-bit
// port. Bytes 7F 00 00 01 go out as 80 FF FF FE. ReadAddressField must undo exactly this.
void WriteAddressField(netkit::BitStream& stream, const netkit::SystemAddress& address)
{
    uint8_t bytes[4];
    std::memcpy(bytes, &address.binaryAddress, 4);
    for (uint8_t b : bytes)
        stream.WriteUInt8(uint8_t(~b));
    stream.WriteUInt16(address.port);
}

// Fills address only when all six bytes could be read; on a short stream it returns false and the
// caller's address keeps the value it had.
bool ReadAddressField(netkit::BitStream& stream, netkit::SystemAddress& address)
{
    uint8_t bytes[4];
    uint16_t port = 0;
    for (uint8_t& b : bytes)
    {
        if (!stream.ReadUInt8(b))
            return false;
        b = uint8_t(~b);
    }
    if (!stream.ReadUInt16(port))
        return false;
    std::memcpy(&address.binaryAddress, bytes, 4);
    address.port = port;
    return true;
}

// Builds ID byte, player address, then the whole message unchanged from byte 7 on. The packet
// itself is addressed to the proxy; the player is named only inside it.
bool NetworkManager::SendThroughProxy(const netkit::SystemAddress& player, const uint8_t* data, size_t length, int32_t priority,
                                      int32_t reliability)
{
    netkit::BitStream wrapped;
    wrapped.WriteUInt8(kIdRelayThroughProxy);
    WriteAddressField(wrapped, player);
    wrapped.WriteBytes(data, length);
    return m_Peer->Send(wrapped, priority, reliability, 0, m_ProxyAddress, false);
}

// Both ways send the same named call, reliable and ordered on channel 0. A direct player gets it
// from the peer's own call; for a relayed one the call is first encoded into a stream, because the
// proxy wrapper takes finished message bytes.
bool NetworkManager::SendNamedCallTo(const PlayerRecord& player, const char* name, const netkit::BitStream& parameters, int32_t priority,
                                     uint64_t timestamp)
{
    if (!player.relayedThroughProxy)
        return m_Peer->CallNamed(name, &parameters, priority, netkit::kReliableOrdered, 0, player.address, false, timestamp);
    netkit::BitStream call;
    netkit::EncodeNamedCall(call, name, &parameters, timestamp);
    return SendThroughProxy(player.address, call.GetData(), call.GetNumberOfBytesUsed(), priority, netkit::kReliableOrdered);
}

void NetworkManager::HandleProxyConnectionAccepted()
{
    if (!m_UseProxy)
    {
        NetworkError(nullptr, "Connected to proxy server but proxy support not enabled.");
        return;
    }
    // The ID byte, then version 1 as 32 bits. The proxy's answer is read in
    // HandleProxyServerInitialization, which raises the server-initialised message.
    netkit::BitStream init;
    init.WriteUInt8(kIdProxyServerInitialization);
    init.WriteInt32(1);
    if (!SendToAddress(init, m_ProxyAddress))
        NetworkError(nullptr, "Failed to send server init to proxy server.");
    NetworkInfo(nullptr, "Sending init req. to proxy server at %s", m_ProxyAddress.ToString().c_str());
}

void NetworkManager::HandleRelayedFromProxy(const netkit::Packet& packet)
{
    // Only the proxy this server uses may speak for clients: from anyone else a 135 would let
    // its sender act as any client it names.
    if (!m_UseProxy || packet.systemAddress != m_ProxyAddress)
    {
        NetworkError(nullptr, "Ignored a relayed message from %s, which is not the proxy server in use.", packet.systemAddress.ToString().c_str());
        return;
    }
    netkit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBits(8);
    netkit::SystemAddress client;
    ReadAddressField(stream, client);
    // The wrapper before the client's own message: 1 ID byte, 4 address bytes and 2 port bytes.
    const size_t innerStart = 7;
    const uint8_t inner = packet.length > innerStart ? GetMessageIdentifier(packet.data + innerStart, packet.length - innerStart) : 0;
    // The inner message as if the client had sent it directly: its address as the sender, and data
    // pointing into the outer packet's bytes, so it is valid only as long as that packet. A
    // 20-byte packet leaves 13 inner bytes; one of 7 bytes or fewer leaves length 0.
    netkit::Packet relayed = packet;
    relayed.systemAddress = client;
    relayed.data = packet.data + (packet.length > innerStart ? innerStart : packet.length);
    relayed.length = packet.length > innerStart ? packet.length - uint32_t(innerStart) : 0;
    switch (inner)
    {
    case netkit::kKitNamedCall:
        if (const char* error = m_Peer->HandleNamedCall(relayed))
            NetworkError(nullptr, "Error receiving proxy RPC: %s", error);
        return;
    case netkit::kKitDisconnected:
        NetworkInfo(nullptr, "A proxied client has disconnected from this server. Player ID %d, IP %s", FindPlayerIDByAddress(client),
                    client.ToString().c_str());
        RemovePlayer(client);
        return;
    case kIdStateUpdate:
    case kIdInitialState:
        NetworkLog(nullptr, "State update from client %s, through proxy", client.ToString().c_str());
        // HandleStateUpdate is given only the client's address, so the message has to be in
        // m_MessageStream before the call.
        m_MessageStream = netkit::BitStream(relayed.data, relayed.length, true);
        HandleStateUpdate(client);
        return;
    case kIdClientInitialization:
    {
        // This stream runs over the outer packet and stands behind the address, at bit 56.
        // Skipping the inner ID brings it to the version at bit 64, and AcceptClient continues
        // from bit 96.
        stream.IgnoreBits(8);
        int32_t version = 0;
        stream.ReadInt32(version);
        NetworkLog(nullptr, "Proxy version %d", version);
        AcceptClient(packet, stream, &client);
        return;
    }
    default:
        NetworkError(nullptr, "Unhandled relayed message %d from %s", int(inner), client.ToString().c_str());
        return;
    }
}

// The proxy's answer to the init request: a version, then the port it relays on, where 0 means
// that it had none to give. Both outcomes raise kServerInitialized, with -2 for a relay port and
// -1 without one.
void NetworkManager::HandleProxyServerInitialization(const netkit::Packet& packet)
{
    netkit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBits(8);
    int32_t version = 0;
    uint16_t port = 0;
    stream.ReadInt32(version);
    stream.ReadUInt16(port);
    NetworkLog(nullptr, "Proxy version %d", version);
    if (port != 0)
    {
        // Stored before the message is raised, so that whoever handles the message already finds
        // the port. Without a port the member keeps its earlier value.
        m_RelayPort = port;
        NetworkLog(nullptr, "Successfully initialized relay service from proxy server. Using port %u.", unsigned(port));
        RaiseNetworkMessage(Messages::kServerInitialized, -2);
        return;
    }
    NetworkLog(nullptr, "Failed to initialize relay service from proxy server. No available ports reported.");
    RaiseNetworkMessage(Messages::kServerInitialized, -1);
}
