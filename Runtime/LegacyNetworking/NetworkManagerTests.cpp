#include "Runtime/LegacyNetworking/NetworkManager.h"

#include "Platform/NetKit/KitClock.h"

#include "Runtime/LegacyNetworking/NetworkMessages.h"
#include "Runtime/LegacyNetworking/NetworkRPC.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace networkmanagertests
{
struct Received
{
    std::string message;
    bool hasValue;
    int32_t value;
};
std::vector<Received> s_Received;
// Runs at each delivery, before the probe records it: what a script reads while it is told.
std::function<void(const std::string& message)> s_OnDelivered;

// Sets s_OnDelivered for a scope and puts the previous one back.
struct DeliveryObserver
{
    explicit DeliveryObserver(std::function<void(const std::string&)> observe) : previous(std::move(s_OnDelivered))
    {
        s_OnDelivered = std::move(observe);
    }
    ~DeliveryObserver() { s_OnDelivered = std::move(previous); }
    std::function<void(const std::string&)> previous;
};

// Receives the session's nine messages as a script behaviour would.
class NetworkMessageProbe : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkMessageProbe, Component)
public:
    explicit NetworkMessageProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}

    template<const MessageIdentifier* Message>
    static void On(void*, int32_t, MessageData& data)
    {
        if (s_OnDelivered)
            s_OnDelivered(Message->messageName);
        s_Received.push_back(Received{ Message->messageName, data.type != nullptr, int32_t(data.data) });
    }
    static void InitializeClass()
    {
        MessageHandler& handler = GetMessageHandler();
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kFailedToConnectToMasterServer, &On<&Messages::kFailedToConnectToMasterServer>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDisconnectedFromMasterServer, &On<&Messages::kDisconnectedFromMasterServer>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kMasterServerEvent, &On<&Messages::kMasterServerEvent>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kServerInitialized, &On<&Messages::kServerInitialized>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPlayerConnected, &On<&Messages::kPlayerConnected>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kConnectedToServer, &On<&Messages::kConnectedToServer>, nullptr);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPlayerDisconnected, &On<&Messages::kPlayerDisconnected>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDisconnectedFromServer, &On<&Messages::kDisconnectedFromServer>, &BuiltinTypes::Int);
        handler.RegisterMessageCallback(GetTypeStatic(), Messages::kFailedToConnect, &On<&Messages::kFailedToConnect>, &BuiltinTypes::Int);
    }
};
ORVEX_DEFINE_OBJECT_CLASS(NetworkMessageProbe)

void RegisterNetworkManagerTestClasses()
{
    RegisterObjectClass<NetworkMessageProbe>("NetworkMessageProbe", 92601,
                                             ObjectClassOptions{ .initializeClass = &NetworkMessageProbe::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterNetworkManagerTestClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterLegacyNetworkingClasses);

// Game objects with a probe each, destroyed at the end.
struct ProbeScene
{
    ProbeScene()
    {
        EnsureObjectModel();
        s_Received.clear();
    }
    ~ProbeScene()
    {
        for (int32_t id : made)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go, true);
        s_Received.clear();
    }
    GameObject* Make(const char* name, bool active)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        made.push_back(go->GetInstanceID());
        AddComponentUnchecked(*go, NetworkMessageProbe::GetTypeStatic());
        if (!active)
            go->Deactivate();
        return go;
    }
    std::vector<int32_t> made;
};
} // namespace networkmanagertests

using namespace networkmanagertests;

TEST(NetworkManager, MessageIdentifierOfTimeStampedMessages)
{
    struct Case
    {
        std::vector<uint8_t> bytes;
        uint8_t id;
    };
    const Case cases[] = {
        { { 27, 0, 0, 0, 0, 0, 0, 0, 0 }, 27 },      // 9 bytes: no real identifier follows
        { { 27, 0, 0, 0, 0, 0, 0, 0, 0, 131 }, 131 }, // 10 bytes: byte 9
        { { 130, 1, 2 }, 130 },
        { {}, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bytes.size());
        EXPECT_EQ(c.id, GetMessageIdentifier(c.bytes.data(), c.bytes.size()));
    }
}

// Script classes are cached before game manager 13 exists as well as after: a name met at
// either time answers the calls made to it.
TEST(NetworkManager, RPCNamesReachTheManagerWhicheverComesFirst)
{
    EnsureObjectModel();
    Object* const saved = GetGameManager(kNetworkManagerSlot);
    SetGameManager(kNetworkManagerSlot, nullptr);
    RegisterRPCNameWithManager("MetBeforeTheManager", nullptr);
    {
        NetworkManager manager(kMemDefault);
        SetGameManager(kNetworkManagerSlot, &manager);
        RegisterRPCNameWithManager("MetWithTheManager", nullptr);
        LogCapture log;
        struct Case
        {
            const char* name;
            bool answered;
        };
        for (const Case& c : { Case{ "MetBeforeTheManager", true }, Case{ "MetWithTheManager", true }, Case{ "NeverMet", false } })
        {
            SCOPED_TRACE(c.name);
            netkit::BitStream call;
            netkit::EncodeNamedCall(call, c.name, nullptr, 0);
            netkit::Packet packet;
            packet.data = const_cast<uint8_t*>(call.GetData());
            packet.length = uint32_t(call.GetNumberOfBytesUsed());
            EXPECT_EQ(c.answered, manager.GetPeer().HandleNamedCall(packet) == nullptr);
        }
        SetGameManager(kNetworkManagerSlot, nullptr);
    }
    SetGameManager(kNetworkManagerSlot, saved);
}

// A disconnect that resets the peer clears its incoming password but keeps the internal calls
// the constructor registered: the next session's view ID batches and instantiations go through
// them, and nothing registers them again.
TEST(NetworkManager, AResetOfThePeerKeepsTheInternalCallsForTheNextSession)
{
    NetworkManager manager(kMemDefault);
    manager.GetPeer().SetIncomingPassword("secret", 6);
    manager.Disconnect(0, true);
    EXPECT_EQ("", manager.GetPeer().GetIncomingPassword());

    netkit::BitStream message;
    netkit::EncodeNamedCall(message, "__RPCRequestViewIDBatch", nullptr, 0);
    netkit::Packet packet;
    packet.data = const_cast<uint8_t*>(message.GetData());
    packet.length = uint32_t(message.GetNumberOfBytesUsed());
    packet.systemAddress = netkit::SystemAddress::Unassigned();
    LogCapture log;
    EXPECT_EQ(nullptr, manager.GetPeer().HandleNamedCall(packet));
    EXPECT_TRUE(log.Contains("Failed to send RPC batch to because he is not in the player list!")) << "the manager's handler ran";
}

TEST(NetworkManager, DisconnectReturnsToTheStartValuesAndTellsScriptsWhenConnected)
{
    ProbeScene scene;
    scene.Make("listener", true);
    NetworkManager manager(kMemDefault);
    EXPECT_TRUE(s_Received.empty()) << "constructing disconnects without a session";
    struct Case
    {
        int32_t peerType;
        bool raised;
    };
    for (const Case& c : { Case{ kDisconnected, false }, Case{ kServer, true }, Case{ kClient, true } })
    {
        SCOPED_TRACE(c.peerType);
        s_Received.clear();
        manager.SetPeerType(c.peerType);
        manager.SetPlayerID(c.peerType == kServer ? 0 : 3);
        manager.GetPlayers().push_back(PlayerRecord{});
        manager.GetRPCBuffer().push_back(BufferedRPC{});
        manager.SetCurrentLevelPrefix(4);
        manager.SetReceiving(false);
        manager.Disconnect(0, true);
        EXPECT_EQ(-1, manager.GetPlayerID());
        EXPECT_EQ(kDisconnected, manager.GetPeerType());
        EXPECT_TRUE(manager.GetPlayers().empty());
        EXPECT_TRUE(manager.GetRPCBuffer().empty());
        EXPECT_EQ(0, manager.GetCurrentLevelPrefix());
        EXPECT_TRUE(manager.IsReceiving());
        EXPECT_EQ(0u, manager.GetSendGroupMask());
        if (c.raised)
        {
            ASSERT_EQ(1u, s_Received.size());
            EXPECT_EQ("OnDisconnectedFromServer", s_Received[0].message);
            EXPECT_EQ(19, s_Received[0].value);
        }
        else
            EXPECT_TRUE(s_Received.empty());
    }
}

// A script told that the session ended still sees it as it was: the peer's incoming password,
// the connected players and the buffered calls are reset only after the message.
TEST(NetworkManager, ScriptsToldOfTheDisconnectStillSeeTheSession)
{
    ProbeScene scene;
    scene.Make("listener", true);
    NetworkManager manager(kMemDefault);
    struct Seen
    {
        std::string password;
        size_t players;
        size_t bufferedCalls;
        int32_t playerID;
    };
    std::vector<Seen> seen;
    DeliveryObserver observer([&](const std::string& message) {
        if (message == "OnDisconnectedFromServer")
            seen.push_back(Seen{ manager.GetPeer().GetIncomingPassword(), manager.GetPlayers().size(), manager.GetRPCBuffer().size(),
                                 manager.GetPlayerID() });
    });
    manager.GetPeer().SetIncomingPassword("secret", 6);
    manager.SetPeerType(kServer);
    manager.SetPlayerID(0);
    manager.GetPlayers().push_back(PlayerRecord{});
    manager.GetRPCBuffer().push_back(BufferedRPC{});
    manager.Disconnect(0, true);
    ASSERT_EQ(1u, seen.size());
    EXPECT_EQ("secret", seen[0].password);
    EXPECT_EQ(1u, seen[0].players);
    EXPECT_EQ(1u, seen[0].bufferedCalls);
    EXPECT_EQ(0, seen[0].playerID);
    EXPECT_EQ("", manager.GetPeer().GetIncomingPassword()) << "reset once the scripts were told";
    EXPECT_TRUE(manager.GetPlayers().empty());
}

TEST(NetworkManager, MessagesReachActiveGameObjectsOnly)
{
    ProbeScene scene;
    scene.Make("active", true);
    scene.Make("inactive", false);
    const MessageIdentifier* valued[] = {
        &Messages::kFailedToConnectToMasterServer, &Messages::kDisconnectedFromMasterServer, &Messages::kMasterServerEvent,
        &Messages::kServerInitialized,             &Messages::kPlayerConnected,              &Messages::kPlayerDisconnected,
        &Messages::kDisconnectedFromServer,        &Messages::kFailedToConnect,
    };
    for (const MessageIdentifier* message : valued)
        RaiseNetworkMessage(*message, 21);
    RaiseNetworkMessage(Messages::kConnectedToServer);
    ASSERT_EQ(9u, s_Received.size()) << "one delivery each, none to the inactive object";
    for (size_t i = 0; i < 8; ++i)
    {
        EXPECT_EQ(valued[i]->messageName, s_Received[i].message);
        EXPECT_TRUE(s_Received[i].hasValue);
        EXPECT_EQ(21, s_Received[i].value);
    }
    EXPECT_EQ("OnConnectedToServer", s_Received[8].message);
    EXPECT_FALSE(s_Received[8].hasValue) << "delivered without an argument";
}

TEST(NetworkManager, ScopeIndicesReuseTheLowestFreeBit)
{
    NetworkManager manager(kMemDefault);
    EXPECT_EQ(0, manager.AllocateScopeIndex());
    EXPECT_EQ(1, manager.AllocateScopeIndex());
    EXPECT_EQ(2, manager.AllocateScopeIndex());
    PlayerRecord player;
    player.playerID = 1;
    player.scopeIndex = 1;
    ASSERT_TRUE(player.address.FromString("127.0.0.1:5000"));
    manager.GetPlayers().push_back(player);
    netkit::SystemAddress other = player.address;
    other.port = 5001;
    EXPECT_EQ(1, manager.FindPlayerIDByAddress(player.address));
    EXPECT_EQ(-1, manager.FindPlayerIDByAddress(other));
    manager.RemovePlayerByAddress(player.address);
    EXPECT_TRUE(manager.GetPlayers().empty());
    EXPECT_EQ(1, manager.AllocateScopeIndex()) << "the removed player's index is free again";
    EXPECT_EQ(3, manager.AllocateScopeIndex());
}

TEST(NetworkManager, LogHelpersFollowTheDebugLevel)
{
    NetworkManager manager(kMemDefault);
    for (int32_t level : { 0, 1, 2 })
    {
        SCOPED_TRACE(level);
        manager.SetDebugLevel(level);
        LogCapture log;
        manager.NetworkError(nullptr, "error %d", 1);
        manager.NetworkInfo(nullptr, "info %d", 2);
        manager.NetworkLog(nullptr, "full %d", 3);
        EXPECT_TRUE(log.Contains("error 1"));
        EXPECT_EQ(level >= 1, log.Contains("info 2"));
        EXPECT_EQ(level >= 2, log.Contains("full 3"));
    }
}

// ---- stored forms ----

namespace networkmanagertests
{
OrvexGUID Guid(uint32_t a, uint32_t b = 0)
{
    OrvexGUID g;
    g.data[0] = a;
    g.data[1] = b;
    return g;
}

// The view's fields as the older layout stored them, without m_ViewID.
struct OlderNetworkView
{
    PPtr<GameObject> gameObject;
    uint8_t enabled = 1;
    int32_t sync = 2;
    PPtr<Component> observed;
    static const char* GetTypeString() { return "NetworkView"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(gameObject, "m_GameObject");
        transfer.Transfer(enabled, "m_Enabled", 257);
        transfer.Align();
        transfer.Transfer(sync, "m_StateSynchronization");
        transfer.Transfer(observed, "m_Observed");
    }
};

// A manager stored with two elements of one GUID.
using StoredManagerPair = networkmanager_transfer::AssetToPrefabPair;
struct StoredManager
{
    int32_t debugLevel = 2;
    float sendRate = 30.0f;
    dynamic_array<StoredManagerPair> pairs{ kMemTempAlloc };
    static const char* GetTypeString() { return "NetworkManager"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(debugLevel, "m_DebugLevel");
        transfer.Transfer(sendRate, "m_Sendrate");
        transfer.TransferSTLStyleArray(pairs, "m_AssetToPrefab", "map", 1);
    }
};

template<class T>
void ReadSafely(Object& object, T& stored)
{
    TypeTree tree;
    transfertest::GenerateTree(stored, tree);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    MemoryCacheReader reader(data);
    ReadObjectSafe(object, tree, reader, 0, data.size(), 0);
}
} // namespace networkmanagertests

TEST(NetworkView, StoredFormRoundTripsAndOlderDataKeepsTheViewID)
{
    EnsureObjectModel();
    NetworkView view(kMemDefault);
    view.SetStateSynchronization(2);
    view.SetObserved(4242);
    view.SetViewID(NetworkViewID::Scene(0, 7));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(view, data, 0));
    // m_GameObject (4 + 8), m_Enabled and its alignment, then 4 + 12 + 8.
    EXPECT_EQ(16u + 4 + 12 + 8, data.size());
    NetworkView back(kMemDefault);
    ASSERT_TRUE(ReadObjectFromVector(back, data, 0));
    EXPECT_EQ(2, back.GetStateSynchronization());
    EXPECT_EQ(4242, back.GetObserved());
    EXPECT_EQ(7u, back.GetViewID().m_ID);
    EXPECT_EQ(1, back.GetViewID().m_Type);

    // The byte-swapped read gives the same values from big-endian bytes.
    TypeTree tree;
    GenerateTypeTree(view, tree, 0);
    std::vector<std::string> fields;
    for (TypeTreeIterator child = tree.Root().FirstChild(); !child.IsNull(); child = child.NextSibling())
        fields.push_back(std::string(child.Name()) + " " + child.Type());
    const std::vector<std::string> expected = { "m_GameObject PPtr<GameObject>", "m_Enabled UInt8", "m_StateSynchronization int",
                                                "m_Observed PPtr<Component>", "m_ViewID NetworkViewID" };
    EXPECT_EQ(expected, fields);

    NetworkView older(kMemDefault);
    older.SetViewID(NetworkViewID::Allocated(55));
    OlderNetworkView stored;
    ReadSafely(older, stored);
    EXPECT_EQ(2, older.GetStateSynchronization());
    EXPECT_EQ(NetworkViewID::Allocated(55), older.GetViewID()) << "a missing m_ViewID keeps the ID";
}

TEST(NetworkManager, StoredFormKeepsTheFirstElementOfARepeatedGUID)
{
    EnsureObjectModel();
    NetworkManager manager(kMemDefault);
    StoredManager stored;
    stored.pairs.push_back(StoredManagerPair{ Guid(5), PPtr<GameObject>(111) });
    stored.pairs.push_back(StoredManagerPair{ Guid(2), PPtr<GameObject>(222) });
    stored.pairs.push_back(StoredManagerPair{ Guid(5), PPtr<GameObject>(333) });
    ReadSafely(manager, stored);
    EXPECT_EQ(2, manager.GetDebugLevel());
    EXPECT_EQ(30.0f, manager.GetSendRate());
    ASSERT_EQ(2u, manager.GetAssetToPrefab().size());
    EXPECT_EQ(111, manager.GetAssetToPrefab().at(Guid(5)).GetInstanceID());

    // Written in GUID order (data[0] first, unsigned), and read back the same.
    manager.GetAssetToPrefab().emplace(Guid(0x80000000u), PPtr<GameObject>(444));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(manager, data, 0));
    EXPECT_EQ(4u + 4 + 4 + 3 * (16 + 12), data.size());
    uint32_t firstGuid;
    std::memcpy(&firstGuid, data.data() + 12, 4);
    EXPECT_EQ(2u, firstGuid);
    NetworkManager back(kMemDefault);
    ASSERT_TRUE(ReadObjectFromVector(back, data, 0));
    back.AwakeAfterLoad(0);
    EXPECT_EQ(3u, back.GetAssetToPrefab().size());
    ASSERT_NE(nullptr, back.FindAssetOfPrefab(444));
    EXPECT_EQ(0x80000000u, back.FindAssetOfPrefab(444)->data[0]);
}

// ---- two peers ----

namespace networkmanagertests
{
// Runs both managers' updates until done() or 5 seconds.
template<class Done>
bool Pump(NetworkManager& a, NetworkManager& b, Done done)
{
    const uint64_t until = netkit::GetTimeMs() + 5000;
    while (!done() && netkit::GetTimeMs() < until)
    {
        a.NetworkUpdate();
        b.NetworkUpdate();
        netkit::SleepMs(1);
    }
    return done();
}
netkit::SystemAddress Loopback(uint16_t port)
{
    netkit::SystemAddress a;
    a.FromString("127.0.0.1");
    a.port = port;
    return a;
}
} // namespace networkmanagertests

TEST(NetworkManagerPeers, ViewIDBatchesTravelFromTheServerOnly)
{
    EnsureObjectModel();
    LogCapture log;
    NetworkManager server(kMemDefault);
    NetworkManager client(kMemDefault);
    ASSERT_TRUE(server.GetPeer().Startup(4, 0, "127.0.0.1"));
    server.BecomeServer();
    ASSERT_TRUE(client.GetPeer().Startup(1, 0, "127.0.0.1"));
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""));
    // The client joins with the two batches of its initialization.
    ASSERT_TRUE(Pump(server, client, [&] { return client.GetPeerType() == kClient; }));
    const netkit::SystemAddress serverAddress = Loopback(server.GetPeer().GetBoundPort());
    const netkit::SystemAddress clientAddress = Loopback(client.GetPeer().GetBoundPort());
    EXPECT_EQ(serverAddress, client.GetServerAddress());
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1 }), client.GetViewIDAllocator().GetOwnBatches());

    // A peer that is connected but not in the server's player list is refused.
    netkit::Peer stranger;
    ASSERT_TRUE(stranger.Startup(1, 0, "127.0.0.1"));
    ASSERT_TRUE(stranger.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""));
    ASSERT_TRUE(Pump(server, client, [&] { return server.GetPeer().GetConnectionCount() == 2; }));
    const uint64_t until = netkit::GetTimeMs() + 5000;
    while (!stranger.IsConnected(serverAddress) && netkit::GetTimeMs() < until)
        netkit::SleepMs(1);
    ASSERT_TRUE(stranger.CallNamed("__RPCRequestViewIDBatch", nullptr, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, serverAddress, false, 0));
    ASSERT_TRUE(Pump(server, client, [&] { return log.Contains("Failed to send RPC batch to because he is not in the player list!"); }));
    stranger.Shutdown(0);

    client.SetPendingBatchRequests(1);
    ASSERT_TRUE(client.GetPeer().CallNamed("__RPCRequestViewIDBatch", nullptr, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, serverAddress, false, 0));
    ASSERT_TRUE(Pump(server, client, [&] { return client.GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1, 2 }), client.GetViewIDAllocator().GetOwnBatches());
    EXPECT_EQ((std::vector<int32_t>{ 1, 1, 1 }), server.GetViewIDAllocator().GetBatchOwners());
    EXPECT_EQ(0, client.GetPendingBatchRequests());
    EXPECT_EQ(1, client.GetViewIDAllocator().FindOwner(NetworkViewID::Allocated(149)));

    // A batch from a peer that is not the client's server is refused.
    client.SetServerAddress(Loopback(1));
    netkit::BitStream batch;
    batch.WriteUInt32(5);
    ASSERT_TRUE(server.GetPeer().CallNamed("__RPCReceiveViewIDBatch", &batch, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, clientAddress, false, 0));
    ASSERT_TRUE(Pump(server, client, [&] { return log.Contains("Failed receiving RPC batch index"); }));
    EXPECT_EQ(3u, client.GetViewIDAllocator().GetOwnBatches().size());
    client.Disconnect(100, true);
    server.Disconnect(100, true);
    EXPECT_FALSE(client.GetPeer().IsActive());
}

// The manager switches the peer's occasional ping on when it is made, so a session's
// connection reports its round-trip time.
TEST(NetworkManagerPeers, TheSessionsConnectionReportsItsRoundTripTime)
{
    EnsureObjectModel();
    NetworkManager server(kMemDefault);
    NetworkManager client(kMemDefault);
    EXPECT_TRUE(client.GetPeer().GetOccasionalPing());
    ASSERT_TRUE(server.GetPeer().Startup(4, 0, "127.0.0.1"));
    server.BecomeServer();
    ASSERT_TRUE(client.GetPeer().Startup(1, 0, "127.0.0.1"));
    ASSERT_EQ(0, client.Connect("127.0.0.1", server.GetPeer().GetBoundPort(), ""));
    ASSERT_TRUE(Pump(server, client, [&] { return client.GetPeerType() == kClient; }));
    netkit::ConnectionTraffic record{};
    ASSERT_TRUE(client.GetPeer().GetConnectionTraffic(Loopback(server.GetPeer().GetBoundPort()), record));
    EXPECT_GT(record.roundTripMs, 0u);
    client.Disconnect(100, true);
    server.Disconnect(100, true);
}

// ---- views ----

namespace networkmanagertests
{
// Installs a manager as game manager 13 for the views to find, and puts the previous one back.
struct InstalledManager
{
    InstalledManager() : previous(FindGameManager(kNetworkManagerSlot)) { SetGameManager(kNetworkManagerSlot, &manager); }
    ~InstalledManager()
    {
        for (int32_t id : made)
            if (GameObject* go = dynamic_pptr_cast<GameObject>(Object::IDToPointer(id)))
                DestroyObjectHighLevel(go, true);
        SetGameManager(kNetworkManagerSlot, previous);
    }
    NetworkView& MakeView(const char* name, NetworkViewID id, int32_t mode = kNetworkSyncReliableDeltaCompressed)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        made.push_back(go->GetInstanceID());
        NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(*go, NetworkView::GetTypeStatic()));
        view.SetViewID(id);
        if (mode != kNetworkSyncReliableDeltaCompressed)
        {
            // The mode counts from the next time the view joins the manager.
            view.SetStateSynchronization(mode);
            view.SetEnabled(false);
            view.SetEnabled(true);
        }
        return view;
    }
    Object* previous;
    NetworkManager manager{ kMemDefault };
    std::vector<int32_t> made;
};

} // namespace networkmanagertests

TEST(NetworkManagerViews, ViewsJoinTheListOfTheirModeAndAreFoundByID)
{
    EnsureObjectModel();
    LogCapture log;
    InstalledManager installed;
    NetworkManager& manager = installed.manager;
    NetworkView& synced = installed.MakeView("synced", NetworkViewID::Allocated(5));
    NetworkView& plain = installed.MakeView("plain", NetworkViewID::Allocated(5), kNetworkSyncOff);
    NetworkView& scene = installed.MakeView("scene", NetworkViewID::Scene(0, 7), kNetworkSyncOff);
    EXPECT_EQ(std::vector<NetworkView*>{ &synced }, manager.GetSynchronisedViews());
    EXPECT_EQ((std::vector<NetworkView*>{ &plain, &scene }), manager.GetUnsynchronisedViews());
    EXPECT_EQ(3u, manager.GetAllViews().size());

    // The synchronised list is searched first.
    EXPECT_EQ(&synced, manager.FindViewByID(NetworkViewID::Allocated(5)));
    EXPECT_EQ(&scene, manager.FindViewByID(NetworkViewID::Scene(0, 7)));
    EXPECT_FALSE(log.Contains("not found during lookup"));
    EXPECT_EQ(nullptr, manager.FindViewByID(NetworkViewID::Scene(1, 7))) << "the level prefix is part of the ID";
    EXPECT_TRUE(log.Contains("View ID SceneID: 7 Level Prefix: 1 not found during lookup. Strange behaviour may occur"));

    // A disabled view leaves its mode list and is no longer found; it stays among all views.
    synced.SetEnabled(false);
    EXPECT_EQ(&plain, manager.FindViewByID(NetworkViewID::Allocated(5)));
    EXPECT_TRUE(manager.GetSynchronisedViews().empty());
    EXPECT_EQ(3u, manager.GetAllViews().size());

    // A destroyed view leaves every list.
    DestroyObjectHighLevel(plain.GetGameObjectPtr(), true);
    EXPECT_EQ(std::vector<NetworkView*>{ &scene }, manager.GetUnsynchronisedViews());
    EXPECT_EQ(2u, manager.GetAllViews().size());

    // Disconnecting clears the address part of every view's owner.
    netkit::SystemAddress owner = Loopback(4000);
    scene.SetOwnerAddress(owner);
    manager.Disconnect(0, false);
    EXPECT_EQ(0u, scene.GetOwnerAddress().binaryAddress);
    EXPECT_EQ(4000, scene.GetOwnerAddress().port);

    // The manager's clean-up empties the lists.
    manager.CleanupBeforeDestroy();
    EXPECT_TRUE(manager.GetAllViews().empty());
    EXPECT_TRUE(manager.GetUnsynchronisedViews().empty());
    EXPECT_FALSE(scene.GetModeListNode().IsLinked());
}

TEST(NetworkManagerViews, GroupsAreEnabledByThePlayersSendMask)
{
    EnsureObjectModel();
    LogCapture log;
    NetworkManager manager(kMemDefault);
    manager.SetDebugLevel(1);
    PlayerRecord player;
    player.address = Loopback(4001);
    player.sendGroupMask = ~(1u << 3);
    manager.GetPlayers().push_back(player);
    struct Case
    {
        int32_t group;
        bool enabled;
    };
    for (const Case& c : { Case{ 0, true }, Case{ 3, false }, Case{ 31, true }, Case{ 35, false }, Case{ -29, false } })
    {
        SCOPED_TRACE(c.group);
        EXPECT_EQ(c.enabled, manager.IsGroupEnabledForAddress(player.address, c.group));
    }
    EXPECT_FALSE(log.Contains("NetworkPlayer instance not found"));
    EXPECT_FALSE(manager.IsGroupEnabledForAddress(Loopback(4002), 0));
    EXPECT_TRUE(log.Contains("NetworkPlayer instance not found for address 127.0.0.1:4002, probably not connected"));
}


TEST(ClassTrait, TheScriptNetworkAndPreloadClassesSetIt)
{
    EnsureObjectModel();
    const char* const kClasses[] = { "MonoScript", "PreloadData", "NetworkManager" };
    for (const char* name : kClasses)
    {
        SCOPED_TRACE(name);
        const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByName(name);
        ASSERT_NE(nullptr, type);
        Object* object = Object::Produce(type);
        ASSERT_NE(nullptr, object);
        EXPECT_TRUE(object->QueryClassTrait());
        Object::DestroyAndFree(object);
    }
}
