#include "Runtime/LegacyNetworking/NetworkManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/ConnectionTester.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkMessages.h"
#include "Runtime/LegacyNetworking/NetworkRPC.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/Ping.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/JobSystem.h"
#include "Platform/NetKit/KitClock.h"

#include <cstdarg>

ORVEX_DEFINE_OBJECT_CLASS(NetworkManager)

uint8_t GetMessageIdentifier(const uint8_t* data, size_t length)
{
    if (data == nullptr || length == 0)
        return 0;
    if (data[0] == kIdTimestamp && length >= 10)
        return data[9];
    return data[0];
}

NetworkManager::NetworkManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Peer(std::make_unique<netkit::Peer>())
{
    using netkit::Peer;
    using netkit::SystemAddress;
    for (BehaviourListNode* head : { &m_SynchronisedViews, &m_UnsynchronisedViews, &m_AllViews })
        head->previous = head->next = head;
    m_Peer->RegisterNamedCall("__RPCNetworkInstantiate", [this](const uint8_t* p, uint32_t bits, const SystemAddress& sender, Peer&, uint64_t time) {
        NetworkInstantiateRPC(p, bits, sender, time);
    });
    m_Peer->RegisterNamedCall("__RPCReceiveViewIDBatch", [this](const uint8_t* p, uint32_t bits, const SystemAddress& sender, Peer&, uint64_t) {
        ReceiveViewIDBatch(p, bits, sender);
    });
    m_Peer->RegisterNamedCall("__RPCRequestViewIDBatch",
                              [this](const uint8_t*, uint32_t, const SystemAddress& sender, Peer&, uint64_t) { RequestViewIDBatch(sender); });
    m_Peer->RegisterNamedCall("__RPCNetworkDestroy", [this](const uint8_t* p, uint32_t bits, const SystemAddress& sender, Peer&, uint64_t) {
        NetworkDestroyRPC(p, bits, sender);
    });
    RegisterKnownRPCNames();
    // The connections' round-trip times stay measured for the session's whole life.
    m_Peer->SetOccasionalPing(true);
    Disconnect(0, true);
}

NetworkManager::~NetworkManager()
{
    // A manager destroyed without its clean-up still lets go of what it holds.
    CompletePing();
    for (PingRecord* record : m_PingQueue)
        record->Release();
    m_PingQueue.clear();
    UnlinkAll(m_SynchronisedViews);
    UnlinkAll(m_UnsynchronisedViews);
    UnlinkAll(m_AllViews);
}

void NetworkManager::ResetToDefaults()
{
    m_DebugLevel = 0;
    m_Sendrate = 15.0f;
    m_AssetToPrefab.clear();
}

void NetworkManager::AwakeAfterLoad(int32_t awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    m_PrefabToAsset.clear();
    for (const auto& entry : m_AssetToPrefab)
        m_PrefabToAsset.emplace(entry.second.GetInstanceID(), entry.first);
}

const OrvexGUID* NetworkManager::FindAssetOfPrefab(int32_t prefabInstanceID) const
{
    auto found = m_PrefabToAsset.find(prefabInstanceID);
    return found != m_PrefabToAsset.end() ? &found->second : nullptr;
}

void NetworkManager::CleanupBeforeDestroy()
{
    m_Peer->Shutdown(0);
    CompletePing();
    for (PingRecord* record : m_PingQueue)
        record->Release();
    m_PingQueue.clear();
    UnlinkAll(m_SynchronisedViews);
    UnlinkAll(m_UnsynchronisedViews);
    UnlinkAll(m_AllViews);
    GlobalGameManager::CleanupBeforeDestroy();
}

// ---- ping queue --------------------------------------------------------------------------------

bool NetworkManager::IsPingRunning() const { return !IsFenceDone(m_PingFence); }

void NetworkManager::CompletePing() { CompleteJobFence(m_PingFence); }

void NetworkManager::StartPing(PingRecord* record)
{
    record->Retain();
    if (IsFenceDone(m_PingFence))
        ScheduleJob(m_PingFence, &RunPingJob, record, 0);
    else
        m_PingQueue.push_back(record);
}

void NetworkManager::ServicePingQueue()
{
    if (m_PingQueue.empty() || !IsFenceDone(m_PingFence))
        return;
    PingRecord* record = m_PingQueue.front();
    m_PingQueue.pop_front();
    ScheduleJob(m_PingFence, &RunPingJob, record, 0);
}

// ---- update and session ------------------------------------------------------------------------

void NetworkManager::NetworkUpdate()
{
    if (m_Receiving)
        m_Packet = m_Peer->Receive();
    if (m_NatConnectPending && Now() - m_NatConnectStart > 5.0)
    {
        m_NatConnectPending = false;
        NetworkError(nullptr, "Unable to connect internally to NAT target(s), no response.");
        RaiseNetworkMessage(Messages::kFailedToConnect, -5);
    }
    if (m_ConnectionTester)
        m_TesterStatus = m_ConnectionTester->Update();
    ServicePingQueue();
    while (m_Packet != nullptr)
    {
        MasterServerInterface* masterServer = GetMasterServer();
        if (masterServer != nullptr && m_Packet->systemAddress == masterServer->GetMasterServerAddress())
            masterServer->HandleMasterServerMessage(*m_Packet);
        else
            HandleMessage(*m_Packet);
        m_Peer->DeallocatePacket(m_Packet);
        m_Packet = m_Receiving ? m_Peer->Receive() : nullptr;
    }
    if (!m_Peer->IsActive())
        return;
    if (TimeManager* time = GetTimeManagerIfExists())
        SendStateRound(static_cast<float>(time->GetRealtimeSinceStartup()));
    netkit::SleepMs(0);
}

void NetworkManager::SendStateRound(float now)
{
    if (!(now > m_LastSendTime + 1.0f / m_Sendrate) || m_Players.empty())
        return;
    const netkit::SystemAddress own = m_PeerType == kClient ? m_Peer->GetOwnAddress() : netkit::SystemAddress::Unassigned();
    // A send may add, remove or destroy views: the round goes over the members as they were,
    // by instance ID, and skips those that are gone or have left the manager's lists.
    std::vector<int32_t> members;
    for (NetworkView* view : CollectViews(m_SynchronisedViews))
        members.push_back(view->GetInstanceID());
    for (int32_t id : members)
    {
        NetworkView* view = dynamic_pptr_cast<NetworkView>(Object::IDToPointer(id));
        if (view == nullptr || !view->GetModeListNode().IsLinked())
            continue;
        if ((m_SendGroupMask & (1u << (uint32_t(view->GetGroup()) % 32u))) == 0)
            continue;
        if (m_PeerType == kClient)
        {
            // A client sends only the views it owns, and only to its server.
            if (view->GetOwnerAddress() == own)
                SendViewState(*view, m_ServerAddress, false);
        }
        else
            SendViewState(*view, view->GetOwnerAddress(), true);
    }
    m_LastSendTime = now;
}

// ---- views -------------------------------------------------------------------------------------

std::vector<NetworkView*> NetworkManager::CollectViews(const BehaviourListNode& head)
{
    std::vector<NetworkView*> views;
    for (const BehaviourListNode* node = head.next; node != &head; node = node->next)
        views.push_back(static_cast<NetworkView*>(node->owner));
    return views;
}

void NetworkManager::LinkView(BehaviourListNode& head, BehaviourListNode& node)
{
    node.Unlink();
    node.previous = head.previous;
    node.next = &head;
    head.previous->next = &node;
    head.previous = &node;
}

void NetworkManager::UnlinkAll(BehaviourListNode& head)
{
    while (head.next != &head)
        head.next->Unlink();
}

void NetworkManager::AddView(NetworkView& view)
{
    LinkView(view.GetStateSynchronization() == kNetworkSyncOff ? m_UnsynchronisedViews : m_SynchronisedViews, view.GetModeListNode());
}

void NetworkManager::AddToAllViews(NetworkView& view) { LinkView(m_AllViews, view.GetAllViewsNode()); }

NetworkView* NetworkManager::FindViewByID(const NetworkViewID& id)
{
    for (const BehaviourListNode* head : { &m_SynchronisedViews, &m_UnsynchronisedViews })
        for (const BehaviourListNode* node = head->next; node != head; node = node->next)
        {
            NetworkView* view = static_cast<NetworkView*>(node->owner);
            if (view->GetViewID() == id)
                return view;
        }
    char text[128];
    id.ToString(text);
    NetworkError(nullptr, "View ID %s not found during lookup. Strange behaviour may occur", text);
    return nullptr;
}

bool NetworkManager::IsGroupEnabledForAddress(const netkit::SystemAddress& address, int32_t group)
{
    const PlayerRecord* player = FindPlayerByAddress(address);
    if (player == nullptr)
    {
        NetworkInfo(nullptr, "NetworkPlayer instance not found for address %s, probably not connected", address.ToString().c_str());
        return false;
    }
    return (player->sendGroupMask & (1u << (uint32_t(group) % 32u))) != 0;
}

double NetworkManager::Now() const { return m_Clock ? m_Clock() : double(netkit::GetTimeMs()) / 1000.0; }

void NetworkManager::SetNatPunchthrough(bool attached)
{
    m_NatAttached = attached;
    if (attached)
        m_NatPunchthrough.Attach(*m_Peer);
    else
        m_NatPunchthrough.Detach();
}

void NetworkManager::BeginNatConnect()
{
    m_NatConnectPending = true;
    m_NatConnectStart = Now();
}

void NetworkManager::ChangeFacilitator(const netkit::SystemAddress& address)
{
    const bool wasConnected = !m_FacilitatorAddress.IsUnassigned() && m_Peer->IsConnected(m_FacilitatorAddress);
    m_Peer->CloseConnection(m_FacilitatorAddress, true, 0, netkit::kPriorityLow);
    m_PreviousFacilitatorAddress = m_FacilitatorAddress;
    m_FacilitatorAddress = address;
    if (!wasConnected)
        return;
    const std::string host = address.ToString(false);
    if (!m_Peer->Connect(host.c_str(), address.port, "", 12, 500))
        NetworkError(nullptr, "Internal problem connecting to new facilitator address");
}

int32_t NetworkManager::Connect(const char* host, uint16_t port, const char* password)
{
    m_ConnectAttempted = true;
    if (m_NatAttached)
        SetNatPunchthrough(false);
    if (m_UseProxy)
    {
        if (m_ProxyAddress.binaryAddress == 0xFFFFFFFFu)
        {
            netkit::SystemAddress resolved;
            if (resolved.FromString(m_DefaultProxyHost.c_str()))
                m_ProxyAddress.binaryAddress = resolved.binaryAddress;
            else
                NetworkError(nullptr, "Cannot resolve proxy address, make sure you are connected to the internet before connecting to a server.");
        }
        const std::string proxy = m_ProxyAddress.ToString(false);
        if (!m_Peer->Connect(proxy.c_str(), m_ProxyAddress.port, m_ProxyPassword.c_str(), 12, 500))
        {
            NetworkError(nullptr, "Failed to connect to proxy server at %s\n", m_ProxyAddress.ToString().c_str());
            return -2;
        }
        NetworkInfo(nullptr, "Sent connect request to proxy at %s\n", m_ProxyAddress.ToString().c_str());
        netkit::SystemAddress server;
        if (server.FromString(host))
            server.port = port;
        m_ServerAddress = server;
        if (password != nullptr && password[0] != '\0')
            m_ServerPassword = core::string(password);
        NetworkInfo(nullptr, "Running as client. No player ID set yet.");
        return 0;
    }
    if (!m_Peer->Connect(host, port, password, 12, 500))
    {
        NetworkError(nullptr, "Failed to connect. This is caused by an incorrect parameters, internal error or too many existing connections.");
        return -3;
    }
    NetworkInfo(nullptr, "Running as client. No player ID set yet.");
    return 0;
}

void NetworkManager::RequestViewIDBatch(const netkit::SystemAddress& sender)
{
    const int32_t player = FindPlayerIDByAddress(sender);
    if (player == -1)
    {
        NetworkError(nullptr, "Failed to send RPC batch to because he is not in the player list!");
        return;
    }
    const uint32_t batch = m_ViewIDAllocator.AllocateBatch(player);
    netkit::BitStream parameters;
    parameters.WriteUInt32(batch);
    if (m_Peer->CallNamed("__RPCReceiveViewIDBatch", &parameters, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, sender, false, 0))
        NetworkLog(nullptr, "Sent batch %d of size %d to %d\n", int(batch), int(m_ViewIDAllocator.GetBatchSize()), int(player));
    else
        NetworkError(nullptr, "Failed to send RPC batch to client!");
}

void NetworkManager::ReceiveViewIDBatch(const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender)
{
    netkit::BitStream stream(parameters, (size_t(bitCount) + 7) / 8, false);
    uint32_t batch = 0;
    if (bitCount >= 32 && stream.ReadUInt32(batch) && sender == m_ServerAddress)
    {
        m_ViewIDAllocator.AddBatch(batch);
        --m_PendingBatchRequests;
        return;
    }
    NetworkError(nullptr, "Failed receiving RPC batch index");
}

MasterServerInterface* NetworkManager::GetMasterServer() const
{
    return m_MasterServer != nullptr ? m_MasterServer : GetMasterServerInterfaceIfExists();
}

void NetworkManager::Disconnect(int32_t timeoutMs, bool resetPeer)
{
    if (MasterServerInterface* masterServer = GetMasterServer())
        masterServer->OnSessionDisconnect();
    m_Peer->Shutdown(uint32_t(timeoutMs > 0 ? timeoutMs : 0), 0, netkit::kPriorityLow);
    // Scripts told of the disconnect still see the session as it was: its password, players and
    // buffered calls go only after they have been told.
    if (m_PeerType == kServer || m_PeerType == kClient)
        RaiseNetworkMessage(Messages::kDisconnectedFromServer, 19);
    if (resetPeer)
        m_Peer->SetIncomingPassword("", 0);
    m_Players.clear();
    m_RPCBuffer.clear();
    m_PeerType = kDisconnected;
    m_ServerAddress = netkit::SystemAddress::Unassigned();
    m_Receiving = true;
    m_SendGroupMask = 0;
    m_ServerPassword.clear();
    m_PlayerID = -1;
    m_PlayerCounter = 0;
    m_LastSendTime = -1.0f;
    m_NatConnectPending = false;
    m_CurrentLevelPrefix = 0;
    m_UsedScopeIndices.Resize(0);
    for (NetworkView* view : CollectViews(m_AllViews))
    {
        view->GetInitialStateBits().Resize(0);
        netkit::SystemAddress owner = view->GetOwnerAddress();
        owner.binaryAddress = 0;
        view->SetOwnerAddress(owner);
    }
}

void NetworkManager::StartConnectionTest(int32_t kind, std::function<double()> clock)
{
    if (!clock)
        clock = [] { return double(netkit::GetTimeMs()) / 1000.0; };
    m_ConnectionTester.reset();
    m_ConnectionTester = std::make_unique<ConnectionTester>(*this, m_TesterAddress, kind, std::move(clock));
    m_TesterStatus = m_ConnectionTester->GetResult();
}

void NetworkManager::BecomeServer()
{
    m_PeerType = kServer;
    m_PlayerID = 0;
    m_SendGroupMask = 0xFFFFFFFFu;
    m_ViewIDAllocator.Initialize(m_ViewIDAllocator.GetBatchSize(), uint32_t(m_MinimumAllocatableViewIDs), 0, 0);
}

void NetworkManager::ShutdownOnQuit()
{
    InputManager* input = GetInputManagerIfExists();
    if (input == nullptr || !(input->GetTerminateRequested() || input->GetQuitRequested()))
        return;
    Disconnect(100, true);
    m_MinimumAllocatableViewIDs = 100;
    m_ConnectionLimit = 0;
    CompletePing();
    m_ProxyAddress = netkit::SystemAddress{ 0xFFFFFFFFu, kDefaultProxyPort };
    m_UseProxy = false;
    if (m_NatAttached)
        SetNatPunchthrough(false);
    m_FacilitatorAddress = netkit::SystemAddress{ 0xFFFFFFFFu, 50005 };
    m_ConnectionTester.reset();
    m_TesterStatus = -1;
    m_TesterAddress = netkit::SystemAddress{ 0xFFFFFFFFu, kDefaultTesterPort };
    m_ProxyPassword.clear();
}

// ---- players -----------------------------------------------------------------------------------

int32_t NetworkManager::FindPlayerIDByAddress(const netkit::SystemAddress& address) const
{
    for (const PlayerRecord& p : m_Players)
        if (p.address == address)
            return p.playerID;
    return -1;
}

PlayerRecord* NetworkManager::FindPlayerByAddress(const netkit::SystemAddress& address)
{
    for (PlayerRecord& p : m_Players)
        if (p.address == address)
            return &p;
    return nullptr;
}

const PlayerRecord* NetworkManager::FindPlayerByID(int32_t playerID) const
{
    for (const PlayerRecord& p : m_Players)
        if (p.playerID == playerID)
            return &p;
    return nullptr;
}

int32_t NetworkManager::AllocateScopeIndex()
{
    size_t index = 0;
    while (index < m_UsedScopeIndices.Size() && m_UsedScopeIndices.Test(index))
        ++index;
    const bool reused = index < m_UsedScopeIndices.Size();
    if (reused)
        m_UsedScopeIndices.Set(index);
    else
        m_UsedScopeIndices.Resize(index + 1, true);
    for (NetworkView* view : CollectViews(m_AllViews))
    {
        // A reused index must not inherit the initial state its previous player received.
        if (reused)
            SetInitialStateSent(*view, int32_t(index), false);
        SetScope(*view, int32_t(index), true);
    }
    return int32_t(index);
}

void NetworkManager::RemovePlayerByAddress(const netkit::SystemAddress& address)
{
    for (size_t i = 0; i < m_Players.size(); ++i)
        if (m_Players[i].address == address)
        {
            const int32_t scope = m_Players[i].scopeIndex;
            if (scope >= 0 && size_t(scope) < m_UsedScopeIndices.Size())
                m_UsedScopeIndices.Reset(size_t(scope));
            m_Players.erase(m_Players.begin() + std::ptrdiff_t(i));
            return;
        }
}

// ---- log helpers -------------------------------------------------------------------------------

namespace networkmanager_detail
{
void Emit(const Object* context, uint32_t mode, const char* format, va_list arguments)
{
    const core::string text = FormatStringV(format, arguments);
    LogMessage(text.c_str(), 0, "", 0, mode, context != nullptr ? context->GetInstanceID() : 0);
}
} // namespace networkmanager_detail

void NetworkManager::NetworkError(const Object* context, const char* format, ...) const
{
    va_list arguments;
    va_start(arguments, format);
    networkmanager_detail::Emit(context, kLogModeError, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkInfo(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 1)
        return;
    va_list arguments;
    va_start(arguments, format);
    networkmanager_detail::Emit(context, kLogModeLog, format, arguments);
    va_end(arguments);
}

void NetworkManager::NetworkLog(const Object* context, const char* format, ...) const
{
    if (m_DebugLevel < 2)
        return;
    va_list arguments;
    va_start(arguments, format);
    networkmanager_detail::Emit(context, kLogModeLog, format, arguments);
    va_end(arguments);
}

// ---- registration ------------------------------------------------------------------------------

NetworkManager* GetNetworkManagerIfExists() { return static_cast<NetworkManager*>(FindGameManager(kNetworkManagerSlot)); }

namespace networkmanager_detail
{
void StartPingOnManager(PingRecord* record)
{
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->StartPing(record);
}
} // namespace networkmanager_detail

namespace networkmanager_detail
{
// The script host registers every RPC method name it meets with the session's peer.
void InitializeNetworkViewClass()
{
    GetTypeRegistry().SetRuntimeClassFlag(NetworkView::kClassID);
    SetRPCMethodCallback(&RegisterRPCNameWithManager);
}
} // namespace networkmanager_detail

void RegisterLegacyNetworkingClasses()
{
    RegisterObjectClass<NetworkManager>("NetworkManager", NetworkManager::kClassID);
    RegisterObjectClass<MasterServerInterface>("MasterServerInterface", MasterServerInterface::kClassID);
    RegisterObjectClass<NetworkView>("NetworkView", NetworkView::kClassID,
                                     ObjectClassOptions{ .initializeClass = &networkmanager_detail::InitializeNetworkViewClass });
}

void InstallNetworkPingService() { SetPingService(&networkmanager_detail::StartPingOnManager); }
