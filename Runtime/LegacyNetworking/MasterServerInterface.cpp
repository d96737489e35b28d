#include "Runtime/LegacyNetworking/MasterServerInterface.h"

#include "Platform/NetKit/KitClock.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/InternalAddresses.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkMessages.h"

#include <algorithm>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(MasterServerInterface)

namespace masterserver_detail
{
// Columns of a host row in the master server's table; 0-3 are the master server's own.
enum HostColumn
{
    kColumnNat = 4,
    kColumnGameName = 5,
    kColumnConnectedPlayers = 6,
    kColumnPlayerLimit = 7,
    kColumnPasswordProtected = 8,
    kColumnAddresses = 9,
    kColumnPort = 10,
    kColumnComment = 11,
    kColumnHostText = 12,
    kHostColumnCount = 13,
};
constexpr uint8_t kUpdateRowMode = 1;
} // namespace masterserver_detail

MasterServerInterface::MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_QueryPeer(std::make_unique<netkit::Peer>())
{
    m_LastQueryTime = Now();
}

MasterServerInterface::~MasterServerInterface() = default;

void MasterServerInterface::CleanupBeforeDestroy()
{
    m_QueryClient.Detach();
    m_QueryPeer->Shutdown(0);
    GlobalGameManager::CleanupBeforeDestroy();
}

NetworkManager* MasterServerInterface::Manager() const { return m_Manager != nullptr ? m_Manager : GetNetworkManagerIfExists(); }

double MasterServerInterface::Now() const { return m_Clock ? m_Clock() : double(netkit::GetTimeMs()) / 1000.0; }

bool MasterServerInterface::ResolveAddress()
{
    if (m_MasterServerAddress.binaryAddress != 0xFFFFFFFFu)
        return true;
    netkit::SystemAddress resolved;
    if (!resolved.FromString(m_DefaultHost.c_str()))
    {
        ErrorString("Cannot resolve master server address, you must be connected to the internet before using it or set the address to "
                    "something accessible to you.");
        return false;
    }
    m_MasterServerAddress.binaryAddress = resolved.binaryAddress;
    return true;
}

uint16_t MasterServerInterface::GetNetworkPort()
{
    NetworkManager* manager = Manager();
    return manager != nullptr && manager->GetPeer().IsActive() ? manager->GetPeer().GetBoundPort() : 0;
}

bool MasterServerInterface::EnsureConnection()
{
    NetworkManager* manager = Manager();
    netkit::Peer& peer = manager->GetPeer();
    if (peer.IsActive() && peer.IsConnected(m_MasterServerAddress))
        return true;
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!peer.Connect(host.c_str(), m_MasterServerAddress.port, "", 12, 500))
    {
        ErrorString("Internal error while attempting to connect to master server\n");
        RaiseNetworkMessage(Messages::kFailedToConnectToMasterServer, -5);
        return false;
    }
    manager->NetworkInfo(nullptr, "Attempting to connect to master server at %s:%d", host.c_str(), int(m_MasterServerAddress.port));
    m_RegistrationWaiting = true;
    return false;
}

void MasterServerInterface::RegisterHost(const char* gameType, const char* gameName, const char* comment)
{
    if (m_RegistrationWaiting || (m_LastUpdateTime != 0.0 && Now() - m_LastUpdateTime < 2.0))
        return;
    if (gameType == nullptr || gameType[0] == '\0')
    {
        ErrorString("Empty game type given during host registration, aborting");
        RaiseNetworkMessage(Messages::kMasterServerEvent, 0);
        return;
    }
    if (gameName == nullptr || gameName[0] == '\0')
    {
        ErrorString("Empty game name given during host registration, aborting");
        RaiseNetworkMessage(Messages::kMasterServerEvent, 1);
        return;
    }
    if (GetNetworkPort() == 0)
    {
        ErrorString("It's not possible to register a host until it is running.");
        RaiseNetworkMessage(Messages::kMasterServerEvent, 2);
        return;
    }
    m_GameType = gameType;
    m_GameName = gameName;
    m_Comment = comment != nullptr ? comment : "";
    NetworkManager* manager = Manager();
    m_RegistrationClient.Attach(manager->GetPeer());
    if (!ResolveAddress() || !EnsureConnection())
        return;
    RefreshHostRow();
    m_LastUpdateTime = Now();
    SendRow(false);
    const int32_t players = int32_t(m_HostRow[2].number);
    const int32_t limit = int32_t(m_HostRow[3].number);
    manager->NetworkLog(nullptr,
                        "Sent host registration to master server, registering a %sNAT assisted game as\n \"%s\", %d, %d, %s, \"%s\"",
                        m_HostRow[0].number != 0.0 ? "" : "non-", m_GameName.c_str(), players, limit,
                        m_HostRow[4].number != 0.0 ? "password protected" : "not password protected", m_Comment.c_str());
    m_Registered = true;
}

void MasterServerInterface::SendRow(bool withRowID)
{
    m_RegistrationClient.Attach(Manager()->GetPeer());
    m_RegistrationClient.UpdateRow(m_GameType.c_str(), m_ProtocolVersion, "", masterserver_detail::kUpdateRowMode, withRowID, m_RowID, m_HostRow, m_MasterServerAddress);
}

void MasterServerInterface::SendHostUpdate()
{
    NetworkManager* manager = Manager();
    if (manager == nullptr)
        return;
    if (m_UpdateWaiting)
    {
        manager->NetworkInfo(nullptr, "Still waiting for a master server reponse to another host update, ignoring this update.");
        return;
    }
    if (!ResolveAddress() || !EnsureConnection())
        return;
    if (!RefreshHostRow())
        return;
    m_LastUpdateTime = Now();
    const bool withRowID = m_RowID != uint32_t(-1);
    SendRow(withRowID);
    if (withRowID)
        manager->NetworkInfo(nullptr, "Sent host update to master server with identifier %d", int(m_RowID));
    else
        manager->NetworkInfo(nullptr, "Sent new host update to master server");
    m_Registered = true;
}

void MasterServerInterface::QueryHostList(const char* gameType)
{
    m_LastQueryTime = Now();
    if (m_QueryWaiting)
        return;
    if (gameType == nullptr || gameType[0] == '\0')
    {
        ErrorString("Empty game type given in QueryHostList(), aborting query.");
        return;
    }
    m_GameType = gameType;
    if (!ResolveAddress())
        return;
    if (m_QueryPeer->IsActive() && m_QueryPeer->IsConnected(m_MasterServerAddress))
    {
        m_QueryClient.Attach(*m_QueryPeer);
        m_QueryClient.QueryTable(m_GameType.c_str(), m_ProtocolVersion, "", m_MasterServerAddress);
        return;
    }
    if (!m_QueryPeer->IsActive() && !m_QueryPeer->Startup(1, 0))
    {
        RaiseNetworkMessage(Messages::kFailedToConnectToMasterServer, -2);
        return;
    }
    m_QueryClient.Attach(*m_QueryPeer);
    const std::string host = m_MasterServerAddress.ToString(false);
    if (!m_QueryPeer->Connect(host.c_str(), m_MasterServerAddress.port, "", 12, 500))
    {
        if (m_QueryPeer->GetConnectionCount() < std::max<uint32_t>(1, m_QueryPeer->GetMaximumConnections()))
        {
            ErrorString("Internal error while attempting to connect to master server.");
            RaiseNetworkMessage(Messages::kFailedToConnectToMasterServer, -3);
        }
        else
            ErrorString("Internal error while connecting to master server. Too many connected peers.");
        return;
    }
    m_QueryWaiting = true;
}

void MasterServerInterface::UnregisterHost()
{
    NetworkManager* manager = Manager();
    if (manager != nullptr && manager->GetPeer().IsConnected(m_MasterServerAddress) && m_RowID != uint32_t(-1))
    {
        m_RegistrationClient.Attach(manager->GetPeer());
        m_RegistrationClient.RemoveRow(m_GameType.c_str(), m_ProtocolVersion, "", m_RowID, m_MasterServerAddress);
    }
    if (manager != nullptr && manager->GetPeerType() == kServer)
        m_RegistrationClient.Detach();
    m_RowID = uint32_t(-1);
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_Registered = false;
}

void MasterServerInterface::OnSessionDisconnect()
{
    UnregisterHost();
    m_QueryPeer->Shutdown(200);
    m_QueryClient.Detach();
    m_RegistrationClient.Detach();
}

bool MasterServerInterface::RefreshHostRow()
{
    using netkit::DatabaseCell;
    NetworkManager* manager = Manager();
    char block[kInternalAddressSlots][kInternalAddressSlotBytes];
    const int count = GetInternalIPv4Addresses(block);
    if (count <= 0)
        ErrorString("Could not retrieve internal IP address. Host registration failed.");
    const int extra = m_Dedicated ? 0 : 1;
    netkit::Peer& peer = manager->GetPeer();
    std::vector<DatabaseCell> row = {
        DatabaseCell::Numeric("NAT", manager->IsUsingNatPunchthrough() ? 1.0 : 0.0),
        DatabaseCell::Text("Game name", m_GameName),
        DatabaseCell::Numeric("Connected players", double(int32_t(manager->GetPlayers().size()) + extra)),
        DatabaseCell::Numeric("Player limit", double(manager->GetConnectionLimit() + extra)),
        DatabaseCell::Numeric("Password protected", peer.GetIncomingPassword().empty() ? 0.0 : 1.0),
        DatabaseCell::Binary("IP address", block, size_t(count > 0 ? count : 0) * kInternalAddressSlotBytes),
        DatabaseCell::Numeric("Port", double(GetNetworkPort())),
        DatabaseCell::Text("Comment", m_Comment),
    };
    if (row == m_HostRow)
        return false;
    m_HostRow = std::move(row);
    return true;
}

void MasterServerInterface::NetworkUpdate()
{
    if (!m_QueryPeer)
        return;
    const double now = Now();
    if (m_UpdateInterval >= 1 && m_Registered && now - m_LastUpdateTime > double(m_UpdateInterval) && m_GameName.size() >= 2 &&
        !m_RegistrationWaiting)
        SendHostUpdate();
    if (m_QueryPeer->IsActive() && !m_Registered && !m_QueryWaiting && !m_RegistrationWaiting && now - m_LastQueryTime > 20.0)
        m_QueryPeer->Shutdown(50);
    while (netkit::Packet* packet = m_QueryPeer->Receive())
    {
        HandleMasterServerMessage(*packet);
        m_QueryPeer->DeallocatePacket(packet);
    }
}

void MasterServerInterface::HandleMasterServerMessage(const netkit::Packet& packet)
{
    NetworkManager* manager = Manager();
    const uint8_t id = GetMessageIdentifier(packet.data, packet.length);
    const std::string from = packet.systemAddress.ToString();
    netkit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBits(8);
    auto info = [&](const char* text) {
        if (manager != nullptr)
            manager->NetworkInfo(nullptr, "%s", text);
    };
    switch (id)
    {
    case netkit::kKitConnectionAccepted:
        info(FormatString("Connected to master server at %s", from.c_str()).c_str());
        if (m_RegistrationWaiting)
        {
            m_RegistrationWaiting = false;
            const std::string type = m_GameType, name = m_GameName, comment = m_Comment;
            m_LastUpdateTime = 0.0;
            RegisterHost(type.c_str(), name.c_str(), comment.c_str());
        }
        if (m_QueryWaiting)
        {
            m_QueryWaiting = false;
            const std::string type = m_GameType;
            QueryHostList(type.c_str());
        }
        if (m_UpdateWaiting)
        {
            m_UpdateWaiting = false;
            SendHostUpdate();
        }
        return;
    case netkit::kKitConnectionAttemptFailed:
        ErrorString(FormatString("Failed to connect to master server at %s", from.c_str()).c_str());
        RaiseNetworkMessage(Messages::kFailedToConnectToMasterServer, id);
        m_RegistrationWaiting = m_UpdateWaiting = m_Registered = false;
        return;
    case netkit::kKitAlreadyConnected:
        ErrorString("Already connected to the master server, the server probably hasn't cleaned up because of an abrupt disconnection.");
        RaiseNetworkMessage(Messages::kFailedToConnectToMasterServer, id);
        m_QueryWaiting = false;
        return;
    case netkit::kKitDisconnected:
        info("Disconnected from master server");
        RaiseNetworkMessage(Messages::kDisconnectedFromMasterServer, id);
        m_QueryWaiting = false;
        return;
    case netkit::kKitConnectionLost:
        if (manager != nullptr && manager->GetPeerType() == kServer)
        {
            info("Lost connection to master server, reconnecting and resending host info");
            m_RegistrationWaiting = m_UpdateWaiting = m_Registered = false;
            SendHostUpdate();
            return;
        }
        ErrorString("Connection with master server lost");
        RaiseNetworkMessage(Messages::kDisconnectedFromMasterServer, id);
        m_QueryWaiting = false;
        return;
    case 22:
        ErrorString("Temporarily banned from the master server");
        RaiseNetworkMessage(Messages::kFailedToConnectToMasterServer, id);
        return;
    case netkit::kKitDatabaseQueryResult:
        info("Incoming host list query response from master server.");
        DecodeHostList(stream);
        return;
    case netkit::kKitDatabaseUnknownTable:
        ErrorString("Unkown game type");
        return;
    case netkit::kKitDatabaseIncorrectPassword:
        ErrorString("Incorrect master server password");
        return;
    case kIdMasterServerRowIdentifier:
    {
        uint32_t row = 0;
        if (!stream.ReadUInt32(row))
            break;
        info(FormatString("Received identifier %u from master server", row).c_str());
        RaiseNetworkMessage(Messages::kMasterServerEvent, 3);
        m_RowID = row;
        return;
    }
    case kIdMasterServerRedirect:
        Redirect(stream);
        return;
    case kIdMasterServerText:
    {
        uint32_t length = 0;
        stream.ReadUInt32(length);
        if (length < 1)
            return;
        // The length comes from the master server: a text longer than the message is
        // malformed and dropped.
        if (uint64_t(length) * 8 > stream.GetNumberOfUnreadBits())
        {
            ErrorString(FormatString("Malformed message from master server: a text of %u bytes in a message of %u", length, packet.length).c_str());
            return;
        }
        std::string text(length, '\0');
        stream.ReadBytes(text.data(), length);
        text.resize(std::strlen(text.c_str()));
        LogString(FormatString("Message from master server: %s", text.c_str()).c_str());
        return;
    }
    default:
        break;
    }
    ErrorString(FormatString("Unknown message from master server (%s) %d", from.c_str(), int(id)).c_str());
}

void MasterServerInterface::DecodeHostList(netkit::BitStream& stream)
{
    using namespace masterserver_detail;
    m_HostList.clear();
    netkit::DatabaseTable table;
    if (!netkit::ReadDatabaseTable(stream, table))
        ErrorString("Received malformed data in the host list from the master server\n");
    for (const netkit::DatabaseRow& row : table.rows)
    {
        const auto& c = row.cells;
        if (c.size() < kHostColumnCount || c[kColumnGameName].kind != netkit::kCellText || c[kColumnHostText].kind != netkit::kCellText ||
            c[kColumnAddresses].kind != netkit::kCellBinary || c[kColumnAddresses].binary.empty() || c[kColumnPort].kind != netkit::kCellNumeric ||
            c[kColumnPort].number == 0.0)
        {
            ErrorString("Received malformed data in the host list from the master server\n");
            continue;
        }
        HostData host;
        host.useNat = int32_t(c[kColumnNat].number);
        host.gameType = m_GameType;
        host.gameName = c[kColumnGameName].text;
        host.connectedPlayers = int32_t(c[kColumnConnectedPlayers].number);
        host.playerLimit = int32_t(c[kColumnPlayerLimit].number);
        host.passwordProtected = c[kColumnPasswordProtected].number != 0.0;
        host.port = int32_t(c[kColumnPort].number);
        host.comment = c[kColumnComment].kind == netkit::kCellText ? c[kColumnComment].text : std::string();
        host.guid = c[kColumnHostText].text;
        const std::vector<uint8_t>& block = c[kColumnAddresses].binary;
        if (block.size() % kInternalAddressSlotBytes != 0)
            ErrorString(FormatString("Malformed data inside IP information packet. Size was %f", double(block.size())).c_str());
        else
            for (size_t at = 0; at < block.size(); at += kInternalAddressSlotBytes)
            {
                // A slot is read within its 16 bytes: a full slot has no terminator.
                const char* slot = reinterpret_cast<const char*>(block.data() + at);
                const size_t length = strnlen(slot, kInternalAddressSlotBytes);
                if (length == 0)
                    break;
                host.ip.emplace_back(slot, length);
            }
        m_HostList.push_back(std::move(host));
    }
    RaiseNetworkMessage(Messages::kMasterServerEvent, 4);
}

void MasterServerInterface::Redirect(netkit::BitStream& stream)
{
    netkit::SystemAddress master, facilitator;
    if (!ReadAddressField(stream, master) || !ReadAddressField(stream, facilitator))
    {
        ErrorString("Received malformed data in the host list from the master server\n");
        return;
    }
    NetworkManager* manager = Manager();
    const netkit::SystemAddress old = m_MasterServerAddress;
    if (manager != nullptr)
    {
        manager->SetOldMasterServerAddress(old);
        manager->ChangeFacilitator(facilitator);
    }
    m_MasterServerAddress = master;
    m_RegistrationWaiting = m_UpdateWaiting = m_Registered = false;
    if (manager != nullptr && manager->GetPeerType() == kServer)
    {
        manager->GetPeer().CloseConnection(old, true, 0, netkit::kPriorityLow);
        manager->NetworkInfo(nullptr, "Redirecting master server host updates to %s", master.ToString().c_str());
        manager->NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
        SendHostUpdate();
        return;
    }
    if (manager != nullptr)
    {
        manager->NetworkInfo(nullptr, "Redirecting master server host list queries to %s", master.ToString().c_str());
        manager->NetworkInfo(nullptr, "Changing facilitator location to %s", facilitator.ToString().c_str());
    }
    m_QueryPeer->Shutdown(200);
    m_QueryClient.Detach();
    const std::string type = m_GameType;
    if (!type.empty())
        QueryHostList(type.c_str());
}

void MasterServerInterface::ShutdownOnQuit()
{
    m_QueryPeer->Shutdown(100);
    m_HostList.clear();
    m_MasterServerAddress = netkit::SystemAddress{ 0xFFFFFFFFu, kDefaultMasterServerPort };
    m_GameType.clear();
    m_GameName.clear();
    m_Comment.clear();
    m_RegistrationWaiting = m_QueryWaiting = m_UpdateWaiting = false;
    m_RowID = uint32_t(-1);
    m_Registered = false;
    m_UpdateInterval = 10;
    m_Dedicated = false;
}

MasterServerInterface* GetMasterServerInterfaceIfExists()
{
    return static_cast<MasterServerInterface*>(FindGameManager(kMasterServerInterfaceSlot));
}
