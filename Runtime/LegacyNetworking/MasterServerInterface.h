// The master server client (game manager 14): a server registers itself as one row of the
// master server's table named by its game type and keeps the row up to date; any peer asks
// for the hosts of a game type over a query peer of its own. Both speak the kit's lightweight
// database plug-in; the master server answers also with 200 (row identifier), 201 (redirect)
// and 202 (text). Outcomes reach scripts as "OnMasterServerEvent",
// "OnFailedToConnectToMasterServer" and "OnDisconnectedFromMasterServer". Main thread.
#pragma once

#include "Platform/NetKit/LightweightDatabase.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class NetworkManager;

constexpr uint16_t kDefaultMasterServerPort = 23466;

// One entry of the host list.
struct HostData
{
    int32_t useNat = 0;
    std::string gameType;
    std::string gameName;
    int32_t connectedPlayers = 0;
    int32_t playerLimit = 0;
    std::vector<std::string> ip;
    int32_t port = 0;
    bool passwordProtected = false;
    std::string comment;
    std::string guid; // the master server's own text for the host
};

enum MasterServerMessageID : uint8_t
{
    kIdMasterServerRowIdentifier = 200,
    kIdMasterServerRedirect = 201,
    kIdMasterServerText = 202,
};

class MasterServerInterface : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(MasterServerInterface, GlobalGameManager)
public:
    // Not fixed by the stored data of any other class: this build's choice.
    static constexpr int32_t kClassID = 155;

    explicit MasterServerInterface(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~MasterServerInterface() override;

    void CleanupBeforeDestroy() override;
    void ManagerUpdate() override { NetworkUpdate(); }
    void OnPlayerQuit() override { ShutdownOnQuit(); }

    void RegisterHost(const char* gameType, const char* gameName, const char* comment);
    void SendHostUpdate();
    void QueryHostList(const char* gameType);
    void UnregisterHost();
    // The session's disconnect: the host is unregistered, the query peer shut down and the
    // database clients detached.
    void OnSessionDisconnect();
    bool RefreshHostRow();
    uint16_t GetNetworkPort();
    void HandleMasterServerMessage(const netkit::Packet& packet);
    void NetworkUpdate();
    void ShutdownOnQuit();

    // The session it registers (none: game manager 13), and the wall clock in seconds (none:
    // the kit clock); tests hand both in.
    void SetNetworkManager(NetworkManager* manager) { m_Manager = manager; }
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }
    const netkit::SystemAddress& GetMasterServerAddress() const { return m_MasterServerAddress; }
    void SetMasterServerAddress(const netkit::SystemAddress& address) { m_MasterServerAddress = address; }
    // The host an unset address is resolved from; a setting.
    void SetDefaultMasterServerHost(const char* host) { m_DefaultHost = host; }
    const std::vector<HostData>& GetHostList() const { return m_HostList; }
    uint32_t GetRowIdentifier() const { return m_RowID; }
    bool IsRegistered() const { return m_Registered; }
    void SetUpdateInterval(int32_t seconds) { m_UpdateInterval = seconds; }
    void SetDedicatedServer(bool dedicated) { m_Dedicated = dedicated; }
    netkit::Peer& GetQueryPeer() { return *m_QueryPeer; }
    const std::vector<netkit::DatabaseCell>& GetHostRow() const { return m_HostRow; }

private:
    NetworkManager* Manager() const;
    double Now() const;
    bool ResolveAddress();
    // True when the manager's peer is connected to the master server; else starts the
    // connection and returns false.
    bool EnsureConnection();
    void DecodeHostList(netkit::BitStream& stream);
    void Redirect(netkit::BitStream& stream);
    void SendRow(bool withRowID);

    NetworkManager* m_Manager = nullptr;
    std::function<double()> m_Clock;
    std::unique_ptr<netkit::Peer> m_QueryPeer;
    netkit::LightweightDatabaseClient m_QueryClient;
    netkit::LightweightDatabaseClient m_RegistrationClient;
    bool m_RegistrationWaiting = false;
    bool m_QueryWaiting = false;
    bool m_UpdateWaiting = false;
    std::string m_GameType;
    std::string m_GameName;
    std::string m_Comment;
    std::vector<HostData> m_HostList;
    uint32_t m_RowID = uint32_t(-1);
    bool m_Registered = false;
    double m_LastUpdateTime = 0.0;
    netkit::SystemAddress m_MasterServerAddress{ 0xFFFFFFFFu, kDefaultMasterServerPort };
    const netkit::DatabaseVersion m_ProtocolVersion{ 2, 0, 0 };
    std::string m_DefaultHost = "127.0.0.1";
    int32_t m_UpdateInterval = 10;
    std::vector<netkit::DatabaseCell> m_HostRow;
    bool m_Dedicated = false;
    double m_LastQueryTime = 0.0;
};

// Game manager 14, or null.
MasterServerInterface* GetMasterServerInterfaceIfExists();
