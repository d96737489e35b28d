// The network manager's message dispatch and the session messages: the kit's connection
// events, a server accepting clients with player IDs and view ID batches (131 → 129), a
// client taking its player ID from its server, and player removal. Main thread.
#include "Runtime/LegacyNetworking/NetworkManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/NetworkMessages.h"
#include "Runtime/LegacyNetworking/NetworkView.h"

namespace networksession_detail
{
constexpr int32_t kProtocolVersion = 1;

// 32-bit reads of a message body; a field that cannot be read stays 0.
int32_t ReadInt(netkit::BitStream& stream)
{
    int32_t value = 0;
    stream.ReadInt32(value);
    return value;
}
} // namespace networksession_detail

bool NetworkManager::SendToAddress(const netkit::BitStream& stream, const netkit::SystemAddress& address)
{
    return m_Peer->Send(stream, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, address, false);
}

// A case that returns has dealt with its message. A break leads to the unhandled-message error at
// the end, which is how a server-only message such as kIdClientInitialization is reported when a
// client receives it.
void NetworkManager::HandleMessage(netkit::Packet& packet)
{
    const uint8_t id = GetMessageIdentifier(packet.data, packet.length);
    const std::string from = packet.systemAddress.ToString();
    switch (id)
    {
    // Dropped silently; the default branch would log it as unhandled.
    case 1:
        return;
    case netkit::kKitNamedCall:
        if (const char* error = m_Peer->HandleNamedCall(packet))
            NetworkError(nullptr, "%s", error);
        return;
    case netkit::kKitConnectionAccepted:
        HandleConnectionAccepted(packet);
        return;
    case netkit::kKitConnectionAttemptFailed:
        NetworkError(nullptr, "The connection request to %s failed. Are you sure the server can be connected to?", from.c_str());
        // The kit's own identifier goes along as the argument, so a script can tell the reasons
        // for a failure apart: 15 for this one, 22 for a ban.
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case netkit::kKitAlreadyConnected:
        NetworkError(nullptr,
                     "Failed to connect to %s because this system is already connected. This can occur when the network connection is "
                     "disconnected too quickly for the remote system to receive the disconnect notification, for example when using "
                     "Network.Disconnect(0).",
                     from.c_str());
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case netkit::kKitNewIncomingConnection:
        // The tester is considered first: a connection back from its address is the answer to a
        // running test, not a player, and a server would otherwise log it as a new connection. A
        // real client gets no player record here either; AcceptClient makes it when the client's
        // initialization arrives.
        if (m_ConnectionTester && m_ConnectionTester->IsRunning() && packet.systemAddress == m_TesterAddress)
        {
            m_ConnectionTester->ReportIncomingConnection();
            m_TesterStatus = m_ConnectionTester->GetResult();
        }
        else if (m_PeerType == kServer)
            NetworkInfo(nullptr, "New connection established (%s)", from.c_str());
        else
        {
            m_Peer->CloseConnection(packet.systemAddress, true, 0, netkit::kPriorityLow);
            NetworkError(nullptr, "New incoming connection but not a server.");
        }
        return;
    case netkit::kKitNoFreeIncomingConnections:
        NetworkError(nullptr, "The system we attempted to connect to is not accepting new connections.");
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case netkit::kKitDisconnected:
    // The identifier is passed on because scripts receive it with the disconnect message and can
    // tell a lost connection from an orderly end.
    case netkit::kKitConnectionLost:
        HandleConnectionEnded(packet, id);
        return;
    case 21:
        NetworkError(nullptr, "We preset an RSA public key which does not match what the system we connected to is using.");
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case 22:
        NetworkError(nullptr, "We are banned from the system we attempted to connect to.");
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case netkit::kKitInvalidPassword:
        if (packet.systemAddress == m_ProxyAddress)
            NetworkError(nullptr, "The proxy server is using a password and has refused our connection because we did not set it correctly.");
        else
            NetworkError(nullptr, "The remote system is using a password and has refused our connection because we did not set the correct password.");
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case 26:
        NetworkError(nullptr, "A packet has been tampered with in transit.");
        return;
    case 28:
        LogString(FormatString("Received pong from %s", from.c_str()).c_str());
        if (m_NatConnectPending)
        {
            // Cleared before connecting, so a second pong does not start another attempt.
            m_NatConnectPending = false;
            const std::string host = packet.systemAddress.ToString(false);
            Connect(host.c_str(), packet.systemAddress.port, m_ServerPassword.c_str());
        }
        return;
    case netkit::kKitNatTargetNotConnected:
    case netkit::kKitNatTargetUnresponsive:
    case netkit::kKitNatPunchthroughFailed:
    case netkit::kKitNatPunchthroughSucceeded:
        HandleNatMessage(packet, id);
        return;
    case kIdStateUpdate:
    case kIdInitialState:
        m_MessageStream = netkit::BitStream(packet.data, packet.length, true);
        HandleStateUpdate(packet.systemAddress);
        return;
    case kIdServerInitialization:
        HandleServerInitialization(packet);
        return;
    case kIdRemoveRPCs:
        HandleRemoveRPCs(packet);
        return;
    case kIdClientInitialization:
        if (m_PeerType == kServer)
        {
            netkit::BitStream stream(packet.data, packet.length, false);
            // Skips the identifier byte, so AcceptClient starts reading at the protocol version.
            // The null address marks a client that is connected directly.
            stream.IgnoreBits(8);
            AcceptClient(packet, stream, nullptr);
            return;
        }
        break;
    case kIdRelayedFromProxy:
        if (m_PeerType == kServer)
        {
            HandleRelayedFromProxy(packet);
            return;
        }
        break;
    case kIdProxyServerInitialization:
        if (m_PeerType == kServer)
        {
            HandleProxyServerInitialization(packet);
            return;
        }
        break;
    default:
        break;
    }
    NetworkError(nullptr, "Unhandled message %d from %s", int(id), from.c_str());
}

void NetworkManager::HandleConnectionAccepted(const netkit::Packet& packet)
{
    // The facilitator is not the game server, so its acceptance must not run on into the client
    // initialization below. A client with the plug-in attached now asks for its target; a server
    // just logs the connection.
    if (packet.systemAddress == m_FacilitatorAddress)
    {
        NetworkInfo(nullptr, "Connected to facilitator at %s\n", packet.systemAddress.ToString().c_str());
        if (m_NatAttached && m_PeerType != kServer)
        {
            NetworkInfo(nullptr, "Doing NAT punch through to %s using %s\n", m_NatTarget.ToString().c_str(), packet.systemAddress.ToString().c_str());
            m_NatPunchthrough.OpenNAT(m_NatTarget, m_FacilitatorAddress);
        }
        return;
    }
    if (m_PeerType == kServer && packet.systemAddress == m_ProxyAddress)
    {
        HandleProxyConnectionAccepted();
        return;
    }
    netkit::BitStream init;
    bool sent = false;
    if (m_UseProxy)
    {
        // The proxy reads the password to log in to the server for the client: it travels
        // to the proxy as the server would check it.
        init.WriteUInt8(kIdProxiedClientInitialization);
        init.WriteInt32(1);
        WriteAddressField(init, m_ServerAddress);
        // One bit says whether a length and the characters follow, so an empty password takes a
        // single bit and no length.
        init.WriteBit(!m_ServerPassword.empty());
        if (!m_ServerPassword.empty())
        {
            init.WriteUInt64(m_ServerPassword.size());
            init.WriteBytes(m_ServerPassword.c_str(), m_ServerPassword.size());
        }
        init.WriteBit(m_NatAttached);
        init.WriteInt32(1);
        sent = SendToAddress(init, m_ProxyAddress);
        NetworkInfo(nullptr, "Sending init req. to %s, relayed through proxy", m_ServerAddress.ToString().c_str());
    }
    else
    {
        // Recorded before the request goes out, since HandleServerInitialization compares the
        // sender of the reply with this address.
        m_ServerAddress = packet.systemAddress;
        init.WriteUInt8(kIdClientInitialization);
        init.WriteInt32(networksession_detail::kProtocolVersion);
        sent = SendToAddress(init, m_ServerAddress);
    }
    if (!sent)
        NetworkError(nullptr, "Failed to send client init to server.");
    NetworkInfo(nullptr, "Connected to %s\n", packet.systemAddress.ToString().c_str());
}

void NetworkManager::HandleConnectionEnded(const netkit::Packet& packet, uint8_t id)
{
    // Losing the tester, or on a server an earlier master server or facilitator, ends no session.
    // Returning here also keeps these addresses away from RemovePlayer, which would log an error
    // about a client not in the list.
    if (packet.systemAddress == m_TesterAddress ||
        (m_PeerType == kServer && (packet.systemAddress == m_OldMasterServerAddress || packet.systemAddress == m_PreviousFacilitatorAddress)))
        return;
    // A server connects to its facilitator again at once, and its player list is left untouched.
    if (m_PeerType == kServer && packet.systemAddress == m_FacilitatorAddress)
    {
        const std::string host = m_FacilitatorAddress.ToString(false);
        if (m_Peer->Connect(host.c_str(), m_FacilitatorAddress.port, "", 12, 500))
            LogString("Connection lost to NAT facilitator, reconnecting.\n");
        else
            NetworkError(nullptr, "Failed to reconnect to NAT facilitator at %s\n", m_FacilitatorAddress.ToString().c_str());
        return;
    }
    // A proxied client reaches its server through the proxy, so for its scripts losing the proxy
    // counts as losing the server. A server logs the loss and keeps its player list.
    if (packet.systemAddress == m_ProxyAddress)
    {
        NetworkLog(nullptr, "Lost connection to proxy server at %s", packet.systemAddress.ToString().c_str());
        if (m_PeerType == kClient)
            RaiseNetworkMessage(Messages::kDisconnectedFromServer, id);
        return;
    }
    if (m_PeerType == kServer)
    {
        // The player ID is looked up for the log before RemovePlayer drops the record that holds
        // it.
        NetworkInfo(nullptr, "A client has disconnected from this server. Player ID %d, IP %s", FindPlayerIDByAddress(packet.systemAddress),
                    packet.systemAddress.ToString().c_str());
        RemovePlayer(packet.systemAddress);
        return;
    }
    LogString("The server has disconnected from the client. Most likely the server has shut down.");
    // The message goes out while this peer still counts as a client and holds its server's record;
    // both are reset afterwards.
    RaiseNetworkMessage(Messages::kDisconnectedFromServer, id);
    m_PeerType = kDisconnected;
    m_Players.clear();
}

void NetworkManager::HandleServerInitialization(const netkit::Packet& packet)
{
    // Only the server this client connected to (through the proxy: the proxy) hands out
    // player IDs and view IDs: from any other peer the message would take over the session.
    const netkit::SystemAddress& expected = m_UseProxy ? m_ProxyAddress : m_ServerAddress;
    // Refused are a server being told to become a client, a message that comes before an address
    // is set, and a sender other than the expected one. Nothing has been changed at this point, so
    // a refusal leaves the session as it was.
    if (m_PeerType == kServer || expected.IsUnassigned() || packet.systemAddress != expected)
    {
        NetworkError(nullptr, "Ignored a server initialization from %s, which is not the server connected to.",
                     packet.systemAddress.ToString().c_str());
        return;
    }
    using networksession_detail::ReadInt;
    netkit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBits(8);
    ReadInt(stream); // the message version, 1
    const int32_t serverID = ReadInt(stream);
    const int32_t ownID = ReadInt(stream);
    const int32_t batchSize = ReadInt(stream);
    const int32_t batchCount = ReadInt(stream);
    // Comes before the batches are added, because it starts the allocator afresh. With a batch
    // size of 50 and batches 0 and 1, a client owns the view IDs 0 to 99.
    m_ViewIDAllocator.Initialize(uint32_t(batchSize), uint32_t(m_MinimumAllocatableViewIDs), serverID, ownID);
    for (int32_t i = 0; i < batchCount; ++i)
    {
        uint32_t batch = 0;
        // The count comes from the message, so the loop also ends at the first batch that cannot
        // be read. A count larger than the data adds just what is there, and a negative one adds
        // nothing.
        if (!stream.ReadUInt32(batch))
            break;
        m_ViewIDAllocator.AddBatch(batch);
    }
    m_PlayerID = ownID;
    m_Players.clear();
    PlayerRecord server;
    server.playerID = serverID;
    // A client's list holds one record, its server's, so index 0 needs no allocation.
    server.scopeIndex = 0;
    server.address = packet.systemAddress;
    m_Players.push_back(server);
    m_PeerType = kClient;
    m_SendGroupMask = 0xFFFFFFFFu;
    // From here on the proxy stands in for the server, and what is sent to m_ServerAddress goes to
    // it. Until now the field held the real server's address, which the proxied request had to
    // name.
    if (m_UseProxy)
        m_ServerAddress = m_ProxyAddress;
    // Raised once the player ID, the server's record and the client type are in place, so a script
    // that reacts finds a complete session.
    RaiseNetworkMessage(Messages::kConnectedToServer);
    NetworkInfo(nullptr, "Set player ID to %d\n", ownID);
}

void NetworkManager::AcceptClient(const netkit::Packet& packet, netkit::BitStream& stream, const netkit::SystemAddress* proxiedAddress)
{
    using networksession_detail::ReadInt;
    // Counts up before use, and nothing here gives a number back when a player leaves. The first
    // client gets 1 and the next 2, while 0 is the server.
    const int32_t playerID = ++m_PlayerCounter;
    NetworkLog(nullptr, "Network protocol version %d connected", ReadInt(stream));

    PlayerRecord record;
    record.playerID = playerID;
    // A scope index is a bit position in a view's scope and initial-state bits. Unlike the player
    // ID, it is given out again after its player has left.
    record.scopeIndex = AllocateScopeIndex();
    record.address = packet.systemAddress;
    record.guid = core::string(packet.guid.ToString().c_str());
    netkit::BitStream reply;
    if (proxiedAddress != nullptr)
    {
        // The packet came from the proxy, so the client's own address replaces the sender's in the
        // record. The reply gains an outer header, identifier and client address, in front of the
        // ordinary initialization, and is still sent to packet.systemAddress, which is the proxy.
        record.address = *proxiedAddress;
        record.relayedThroughProxy = true;
        NetworkInfo(nullptr, "Registering new proxied client %s", proxiedAddress->ToString().c_str());
        reply.WriteUInt8(kIdRelayThroughProxy);
        WriteAddressField(reply, *proxiedAddress);
    }
    // The list takes a copy, so the local record stays usable for SendBufferedRPCs below whatever
    // happens to the list.
    m_Players.push_back(record);

    reply.WriteUInt8(kIdServerInitialization);
    // The fields follow the order in which HandleServerInitialization reads them: version, server
    // ID, own ID, batch size, batch count, batches. A change on one side needs the same change on
    // the other.
    reply.WriteInt32(1);
    reply.WriteInt32(m_PlayerID);
    reply.WriteInt32(playerID);
    reply.WriteInt32(int32_t(m_ViewIDAllocator.GetBatchSize()));
    const uint32_t batches = m_ViewIDAllocator.InitialBatchCount();
    reply.WriteInt32(int32_t(batches));
    for (uint32_t i = 0; i < batches; ++i)
        reply.WriteUInt32(m_ViewIDAllocator.AllocateBatch(playerID));
    NetworkLog(nullptr, "Allocated %d batches of size %d for player %d", int(batches), int(m_ViewIDAllocator.GetBatchSize()), playerID);
    if (SendToAddress(reply, packet.systemAddress))
        NetworkInfo(nullptr, "Sent initalization to player %d", playerID);
    else
        NetworkError(nullptr, "Failed to send initialization message to new client");

    // Comes after the initialization, so a late joiner is sent its IDs ahead of the calls it
    // missed.
    SendBufferedRPCs(record);
    RaiseNetworkMessage(Messages::kPlayerConnected, playerID);
}

void NetworkManager::RemovePlayer(const netkit::SystemAddress& address)
{
    PlayerRecord* player = FindPlayerByAddress(address);
    if (player == nullptr)
    {
        NetworkError(nullptr, "A client which was not in the connected player list disconnected. ???");
        return;
    }
    // Marked before the message goes out, so code reached from a handler can see that this player
    // is leaving while its record still exists.
    player->disconnected = true;
    // Copied out of the record, and the removal below searches by address again, because a handler
    // that changes the player list could leave the pointer dangling.
    const int32_t playerID = player->playerID;
    RaiseNetworkMessage(Messages::kPlayerDisconnected, playerID);
    RemovePlayerByAddress(address);
}

// ---- NAT punch-through --------------------------------------------------------------------------

void NetworkManager::HandleNatMessage(const netkit::Packet& packet, uint8_t id)
{
    netkit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBits(8);
    netkit::KitGUID guid;
    const std::string from = packet.systemAddress.ToString();
    switch (id)
    {
    case netkit::kKitNatTargetNotConnected:
        stream.ReadUInt64(guid.g);
        NetworkError(nullptr, "NAT target %s not connected to NAT facilitator %s\n", guid.ToString().c_str(), from.c_str());
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case netkit::kKitNatTargetUnresponsive:
        stream.ReadUInt64(guid.g);
        NetworkError(nullptr, "Connection to target %s lost\n", guid.ToString().c_str());
        RaiseNetworkMessage(Messages::kFailedToConnect, id);
        return;
    case netkit::kKitNatPunchthroughFailed:
    {
        bool initiated = false;
        // A missing bit counts as not initiated. The side that started the attempt tells its
        // scripts, the receiving side just logs. For the bytes 73, 0x80 the bit read is the top
        // one of the second byte, so OnFailedToConnect is raised with 73.
        if (stream.ReadBit(initiated) && initiated)
        {
            NetworkError(nullptr, "Initiating NAT punchthrough attempt to target %s failed\n", packet.guid.ToString().c_str());
            RaiseNetworkMessage(Messages::kFailedToConnect, id);
        }
        else
            NetworkError(nullptr, "Receiving NAT punchthrough attempt from target %s failed\n", packet.guid.ToString().c_str());
        return;
    }
    default:
        // HandleMessage passes four identifiers to this method, so what is left here is success.
        // The byte after the identifier is not 0 on the side that started the punch-through, and
        // that side connects while the other waits. The length is tested first, so a lone
        // identifier byte counts as the waiting side.
        if (packet.length > 1 && packet.data[1] != 0)
        {
            NetworkInfo(nullptr, "Successfully performed NAT punchthrough to %s\n", from.c_str());
            m_ServerAddress = packet.systemAddress;
            const std::string host = packet.systemAddress.ToString(false);
            if (!m_Peer->Connect(host.c_str(), packet.systemAddress.port, m_ServerPassword.c_str(), 12, 500))
                NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        }
        else
            NetworkInfo(nullptr, "Successfully accepted NAT punchthrough connection from %s\n", from.c_str());
        return;
    }
}
