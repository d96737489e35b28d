// The network manager (game manager 13): the peer-to-peer session over the peer kit (a server
// and its clients, remote procedure calls with their relay and buffer, state synchronisation
// within scopes, network instantiation, the proxy, NAT punch-through, the connection tester),
// its per-frame update (player-loop slot 63, while the world plays), the disconnect and
// shutdown steps, and the ping queue that runs one ICMP ping job at a time in creation order.
// Main thread only; the ping job touches only its own record.
#pragma once

#include "Platform/NetKit/NatPunchthrough.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Settings/SettingsTransferHelpers.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <type_traits>
#include <vector>

class ConnectionTester;
class MasterServerInterface;
class NetworkView;
class PingRecord;
struct NetworkMessageInfo;

// One connected peer, in connection order.
struct PlayerRecord
{
    int32_t playerID = -1;
    int32_t scopeIndex = -1;
    netkit::SystemAddress address;
    uint32_t receiveGroupMask = 0xFFFFFFFFu;
    uint32_t sendGroupMask = 0xFFFFFFFFu;
    bool disconnected = false;
    bool relayedThroughProxy = false;
    core::string guid;
};

// Prefab GUIDs ordered word by word, data[0] first, each as an unsigned number.
struct GUIDLess
{
    bool operator()(const OrvexGUID& a, const OrvexGUID& b) const
    {
        for (int i = 0; i < 4; ++i)
            if (a.data[i] != b.data[i])
                return a.data[i] < b.data[i];
        return false;
    }
};
typedef std::map<OrvexGUID, PPtr<GameObject>, GUIDLess> AssetToPrefabMap;

// A call the server keeps for players that join later, in arrival order.
struct BufferedRPC
{
    core::string name;
    NetworkViewID viewID;
    int32_t playerID = -1;
    int32_t group = 0;
    netkit::BitStream parameters;
};

// The engine's session messages (first byte).
enum NetworkMessageID : uint8_t
{
    kIdStateUpdate = 127,
    kIdInitialState = 128,
    kIdServerInitialization = 129,
    kIdRemoveRPCs = 130,
    kIdClientInitialization = 131,
    kIdProxiedClientInitialization = 132,
    kIdProxyStateMarker = 133,
    kIdRelayThroughProxy = 134,
    kIdRelayedFromProxy = 135,
    kIdProxyServerInitialization = 136,
};

// An address in an engine message: the IPv4 address's four bytes as stored (network order)
// with every bit inverted, then the 16-bit port.
void WriteAddressField(netkit::BitStream& stream, const netkit::SystemAddress& address);
bool ReadAddressField(netkit::BitStream& stream, netkit::SystemAddress& address);

constexpr uint16_t kDefaultProxyPort = 10746;

// The calls the buffer holds before it refuses more; a setting.
constexpr size_t kDefaultRPCBufferLimit = 16384;

enum NetworkPeerType : int32_t
{
    kDisconnected = 0,
    kServer = 1,
    kClient = 2,
};

// The first byte of a message names it; a time-stamped message (27) carries its real
// identifier in byte 9 when it has at least 10 bytes.
constexpr uint8_t kIdTimestamp = 27;
uint8_t GetMessageIdentifier(const uint8_t* data, size_t length);

class NetworkManager : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkManager, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 149;

    explicit NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~NetworkManager() override;

    void CleanupBeforeDestroy() override;
    void ResetToDefaults() override;
    bool QueryClassTrait() const override { return true; }
    void AwakeAfterLoad(int32_t awakeMode) override;

    // Stored: m_DebugLevel, m_Sendrate, m_AssetToPrefab.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    const AssetToPrefabMap& GetAssetToPrefab() const { return m_AssetToPrefab; }
    AssetToPrefabMap& GetAssetToPrefab() { return m_AssetToPrefab; }
    // The asset GUID of a prefab instance ID (rebuilt after loading); null when unknown.
    const OrvexGUID* FindAssetOfPrefab(int32_t prefabInstanceID) const;
    // The update slot of the game-manager family: the per-frame network update.
    void ManagerUpdate() override { NetworkUpdate(); }
    void OnPlayerQuit() override { ShutdownOnQuit(); }

    void NetworkUpdate();
    void ShutdownOnQuit();
    void Disconnect(int32_t timeoutMs, bool resetPeer);

    // Takes a reference; runs the ping now when no ping job runs, else queues it.
    void StartPing(PingRecord* record);
    size_t GetQueuedPingCount() const { return m_PingQueue.size(); }
    bool IsPingRunning() const;
    // Waits for a running ping job.
    void CompletePing();

    int32_t GetPeerType() const { return m_PeerType; }
    void SetPeerType(int32_t type) { m_PeerType = type; }
    int32_t GetPlayerID() const { return m_PlayerID; }
    void SetPlayerID(int32_t id) { m_PlayerID = id; }
    int32_t GetDebugLevel() const { return m_DebugLevel; }
    void SetDebugLevel(int32_t level) { m_DebugLevel = level; }
    float GetSendRate() const { return m_Sendrate; }
    void SetSendRate(float rate) { m_Sendrate = rate; }
    const std::vector<PlayerRecord>& GetPlayers() const { return m_Players; }
    std::vector<PlayerRecord>& GetPlayers() { return m_Players; }
    // Calls buffered for players that join later.
    std::vector<BufferedRPC>& GetRPCBuffer() { return m_RPCBuffer; }
    size_t GetRPCBufferLimit() const { return m_RPCBufferLimit; }
    void SetRPCBufferLimit(size_t limit) { m_RPCBufferLimit = limit; }
    int32_t GetCurrentLevelPrefix() const { return m_CurrentLevelPrefix; }
    void SetCurrentLevelPrefix(int32_t prefix) { m_CurrentLevelPrefix = prefix; }
    bool IsReceiving() const { return m_Receiving; }
    void SetReceiving(bool receiving) { m_Receiving = receiving; }
    uint32_t GetSendGroupMask() const { return m_SendGroupMask; }
    void SetSendGroupMask(uint32_t mask) { m_SendGroupMask = mask; }

    int32_t FindPlayerIDByAddress(const netkit::SystemAddress& address) const;
    PlayerRecord* FindPlayerByAddress(const netkit::SystemAddress& address);
    const PlayerRecord* FindPlayerByID(int32_t playerID) const;
    // The lowest free scope index; every registered view takes the index into scope, without
    // the initial state a previous holder of the index had.
    int32_t AllocateScopeIndex();
    size_t GetScopeIndexCount() const { return m_UsedScopeIndices.Size(); }
    void RemovePlayerByAddress(const netkit::SystemAddress& address);

    // The session's peer; starting it as a server or a client is its owner's business.
    netkit::Peer& GetPeer() { return *m_Peer; }
    // After the peer started as a host: peer type server, player ID 0, every group sent.
    void BecomeServer();
    // Client connection to a started peer (through the proxy when it is on): 0; -2 when the
    // proxy cannot be reached, -3 when the kit refuses the attempt.
    int32_t Connect(const char* host, uint16_t port, const char* password);

    // ---- proxy relay ----
    bool IsUsingProxy() const { return m_UseProxy; }
    void SetUseProxy(bool use) { m_UseProxy = use; }
    const netkit::SystemAddress& GetProxyAddress() const { return m_ProxyAddress; }
    void SetProxyAddress(const netkit::SystemAddress& address) { m_ProxyAddress = address; }
    void SetProxyPassword(const char* password) { m_ProxyPassword = core::string(password); }
    // The host the proxy address is resolved from when it is unset; a setting.
    void SetDefaultProxyHost(const char* host) { m_DefaultProxyHost = core::string(host); }
    uint16_t GetRelayPort() const { return m_RelayPort; }

    // ---- NAT punch-through ----
    // Attaches the NAT plug-in: a connection to the facilitator then asks it for the target.
    void SetNatPunchthrough(bool attached);
    bool IsUsingNatPunchthrough() const { return m_NatAttached; }
    void SetNatTarget(const netkit::KitGUID& target) { m_NatTarget = target; }
    const netkit::SystemAddress& GetFacilitatorAddress() const { return m_FacilitatorAddress; }
    void SetFacilitatorAddress(const netkit::SystemAddress& address) { m_FacilitatorAddress = address; }
    // Closes the connection to the current facilitator and, when there was one, connects to
    // the new one.
    void ChangeFacilitator(const netkit::SystemAddress& address);
    // A connect through punch-through waits for its answer from now.
    void BeginNatConnect();
    bool IsNatConnectPending() const { return m_NatConnectPending; }
    // Wall-clock seconds for the NAT connect limit (none: the kit clock).
    void SetClock(std::function<double()> clock) { m_Clock = std::move(clock); }

    // ---- master server ----
    // The master server client whose messages this peer hands on (none: game manager 14).
    void SetMasterServer(MasterServerInterface* masterServer) { m_MasterServer = masterServer; }
    MasterServerInterface* GetMasterServer() const;
    void SetOldMasterServerAddress(const netkit::SystemAddress& address) { m_OldMasterServerAddress = address; }
    int32_t GetConnectionLimit() const { return m_ConnectionLimit; }
    void SetConnectionLimit(int32_t limit) { m_ConnectionLimit = limit; }

    // ---- connection tester ----
    // Starts a test against the tester service (kind 1: the NAT type); the clock gives
    // wall-clock seconds (none: the kit clock). The status follows each update.
    void StartConnectionTest(int32_t kind, std::function<double()> clock = nullptr);
    int32_t GetTesterStatus() const { return m_TesterStatus; }
    ConnectionTester* GetConnectionTester() { return m_ConnectionTester.get(); }
    void SetTesterAddress(const netkit::SystemAddress& address) { m_TesterAddress = address; }
    const netkit::SystemAddress& GetTesterAddress() const { return m_TesterAddress; }
    // One message the peer delivered (not from the master server).
    void HandleMessage(netkit::Packet& packet);
    const netkit::SystemAddress& GetServerAddress() const { return m_ServerAddress; }
    void SetServerAddress(const netkit::SystemAddress& address) { m_ServerAddress = address; }
    ViewIDAllocator& GetViewIDAllocator() { return m_ViewIDAllocator; }
    int32_t GetPendingBatchRequests() const { return m_PendingBatchRequests; }

    // Views: a synchronised or unsynchronised list by the view's mode when it is added, and
    // the list of all loaded views.
    void AddView(NetworkView& view);
    void AddToAllViews(NetworkView& view);
    std::vector<NetworkView*> GetSynchronisedViews() const { return CollectViews(m_SynchronisedViews); }
    std::vector<NetworkView*> GetUnsynchronisedViews() const { return CollectViews(m_UnsynchronisedViews); }
    std::vector<NetworkView*> GetAllViews() const { return CollectViews(m_AllViews); }
    // Synchronised views first, then the others; no match is logged as an error.
    NetworkView* FindViewByID(const NetworkViewID& id);
    // Whether the player at that address is sent views and calls of the group.
    bool IsGroupEnabledForAddress(const netkit::SystemAddress& address, int32_t group);

    // ---- state synchronisation ----
    // Sends one view's state to its recipients (target: the server for a client, the view's
    // owner for a server broadcast): the initial state to those without it, else an update
    // when anything changed.
    void SendViewState(NetworkView& view, const netkit::SystemAddress& target, bool broadcast);
    // A 127 or 128 from the sender, already in the message stream.
    void HandleStateUpdate(const netkit::SystemAddress& sender);
    void ApplyViewState(NetworkView& view, netkit::BitStream& stream, NetworkMessageInfo& info, uint8_t identifier);
    void SetScope(NetworkView& view, int32_t scopeIndex, bool inScope);
    void SetInitialStateSent(NetworkView& view, int32_t scopeIndex, bool sent);
    netkit::BitStream& GetMessageStream() { return m_MessageStream; }

    // ---- remote procedure calls ----
    // Registers a script method name with the peer as a call OnRPCReceived answers.
    void RegisterRPCName(const char* name);
    // Registers every name the script host reported before this manager existed.
    void RegisterKnownRPCNames();
    void OnRPCReceived(const char* name, const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender, uint64_t timestamp);
    void RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group, uint64_t timestamp,
                  const netkit::SystemAddress& sender, const netkit::BitStream& parameters);
    void SendRPCToPlayers(const char* name, const netkit::BitStream& parameters, int32_t priority, const netkit::SystemAddress& excluded,
                          uint64_t timestamp, int32_t group);
    void SendRPCToPlayer(const char* name, const netkit::BitStream& parameters, int32_t playerID);
    void AddToRPCBuffer(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group, const netkit::BitStream& parameters);
    void SendBufferedRPCs(const PlayerRecord& player);
    // A client asks its server; the server removes the matching calls (player -1: any; a
    // zero view ID: any view; the group mask's bits).
    void RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask);

    // ---- instantiation ----
    void NetworkInstantiateRPC(const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender, uint64_t timestamp);
    // The clone (none after a refusal).
    Object* InstantiateFromStream(netkit::BitStream& stream, const netkit::SystemAddress& sender, uint64_t timestamp);
    void NetworkDestroyRPC(const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender);

    // The state round of the update at real time now: sends the views this peer is due to
    // send when more than 1 / send rate passed since the last round and anyone is connected.
    void SendStateRound(float now);
    void SetPendingBatchRequests(int32_t count) { m_PendingBatchRequests = count; }

    // Log helpers: errors always, informational lines from debug level 1, full from 2.
    void NetworkError(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkInfo(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));
    void NetworkLog(const Object* context, const char* format, ...) const __attribute__((format(printf, 3, 4)));

private:
    static std::vector<NetworkView*> CollectViews(const BehaviourListNode& head);
    static void LinkView(BehaviourListNode& head, BehaviourListNode& node);
    static void UnlinkAll(BehaviourListNode& head);
    void ServicePingQueue();
    void RequestViewIDBatch(const netkit::SystemAddress& sender);
    bool SendToAddress(const netkit::BitStream& stream, const netkit::SystemAddress& address);
    void HandleConnectionAccepted(const netkit::Packet& packet);
    void HandleConnectionEnded(const netkit::Packet& packet, uint8_t id);
    void HandleServerInitialization(const netkit::Packet& packet);
    void RemovePlayer(const netkit::SystemAddress& address);
    void HandleRemoveRPCs(const netkit::Packet& packet);
    void ClearViewsInitialState();
    // Sends the bytes to a relayed player through the proxy, behind 134 and its address.
    bool SendThroughProxy(const netkit::SystemAddress& player, const uint8_t* data, size_t length, int32_t priority, int32_t reliability);
    bool SendNamedCallTo(const PlayerRecord& player, const char* name, const netkit::BitStream& parameters, int32_t priority, uint64_t timestamp);
    void HandleProxyConnectionAccepted();
    void HandleNatMessage(const netkit::Packet& packet, uint8_t id);
    double Now() const;
    void HandleRelayedFromProxy(const netkit::Packet& packet);
    void HandleProxyServerInitialization(const netkit::Packet& packet);
    void AcceptClient(const netkit::Packet& packet, netkit::BitStream& stream, const netkit::SystemAddress* proxiedAddress);
    void ReceiveViewIDBatch(const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender);

    bool m_Receiving = true;
    float m_Sendrate = 15.0f;
    float m_LastSendTime = -1.0f;
    int32_t m_PeerType = kDisconnected;
    int32_t m_PlayerID = -1;
    int32_t m_PlayerCounter = 0;
    int32_t m_MinimumAllocatableViewIDs = 100;
    int32_t m_CurrentLevelPrefix = 0;
    std::unique_ptr<netkit::Peer> m_Peer;
    netkit::Packet* m_Packet = nullptr; // the message being dispatched
    netkit::SystemAddress m_ServerAddress;
    core::string m_ServerPassword;
    std::vector<BufferedRPC> m_RPCBuffer;
    size_t m_RPCBufferLimit = kDefaultRPCBufferLimit;
    netkit::BitStream m_MessageStream;
    std::vector<PlayerRecord> m_Players;
    int32_t m_DebugLevel = 0;
    ViewIDAllocator m_ViewIDAllocator;
    int32_t m_PendingBatchRequests = 0;
    uint32_t m_SendGroupMask = 0;
    bool m_ConnectAttempted = false;
    bool m_NatConnectPending = false;
    double m_NatConnectStart = 0.0;
    bool m_NatAttached = false;
    netkit::NatPunchthroughClient m_NatPunchthrough;
    netkit::KitGUID m_NatTarget;
    netkit::SystemAddress m_FacilitatorAddress{ 0xFFFFFFFFu, 50005 };
    netkit::SystemAddress m_PreviousFacilitatorAddress;
    std::function<double()> m_Clock;
    DynamicBitSet m_UsedScopeIndices;
    int32_t m_ConnectionLimit = 0;
    std::deque<PingRecord*> m_PingQueue;
    JobFence m_PingFence;
    AssetToPrefabMap m_AssetToPrefab;
    std::map<int32_t, OrvexGUID> m_PrefabToAsset;
    // Circular lists of network views; each head links to itself when empty.
    BehaviourListNode m_SynchronisedViews;
    BehaviourListNode m_UnsynchronisedViews;
    BehaviourListNode m_AllViews;
    bool m_UseProxy = false;
    netkit::SystemAddress m_ProxyAddress{ 0xFFFFFFFFu, kDefaultProxyPort };
    core::string m_ProxyPassword;
    core::string m_DefaultProxyHost{ "127.0.0.1" };
    uint16_t m_RelayPort = 0;
    std::unique_ptr<ConnectionTester> m_ConnectionTester;
    MasterServerInterface* m_MasterServer = nullptr;
    netkit::SystemAddress m_OldMasterServerAddress;
    int32_t m_TesterStatus = -1;
    netkit::SystemAddress m_TesterAddress{ 0xFFFFFFFFu, 10737 };
};

namespace networkmanager_transfer
{
struct AssetToPrefabPair
{
    OrvexGUID first;
    PPtr<GameObject> second;
    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};
} // namespace networkmanager_transfer

template<class TransferFunction>
void NetworkManager::Transfer(TransferFunction& transfer)
{
    using networkmanager_transfer::AssetToPrefabPair;
    transfer.Transfer(m_DebugLevel, "m_DebugLevel");
    transfer.Transfer(m_Sendrate, "m_Sendrate");
    // Written in GUID order; read back with the first element of a GUID kept.
    dynamic_array<AssetToPrefabPair> pairs(kMemTempAlloc);
    for (const auto& entry : m_AssetToPrefab)
        pairs.push_back(AssetToPrefabPair{ entry.first, entry.second });
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        transfer.Transfer(pairs, "m_AssetToPrefab", 1);
    else
        transfer.TransferSTLStyleArray(pairs, "m_AssetToPrefab", "map", 1);
    if (!transfer.IsWriting())
    {
        m_AssetToPrefab.clear();
        for (const AssetToPrefabPair& pair : pairs)
            m_AssetToPrefab.emplace(pair.first, pair.second);
    }
}

// Game manager 13, or null.
NetworkManager* GetNetworkManagerIfExists();

// Registers NetworkManager with the class registry and installs the ping service that hands
// each new script ping to manager 13.
void RegisterLegacyNetworkingClasses();
void InstallNetworkPingService();
