/*
 * Runs a server and its clients as real managers in one process, joined over loopback, and checks
 * what session messages, calls, state updates and service protocols do. A Session owns the
 * managers and objects; NetClasses supplies script classes whose methods append a line to Calls(),
 * and a probe component records raised messages in HeardMessages(). A test sends something, pumps
 * rounds until a condition holds, or settles to show that nothing more comes, and then compares
 * the records. Both records are shared by the process, so counts cover the server and the clients
 * together.
 */
#include "Runtime/LegacyNetworking/Testing/NetworkSessionTestSupport.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"

#include "Runtime/LegacyNetworking/Testing/FakeConnectionTester.h"
#include "Runtime/LegacyNetworking/Testing/FakeMasterServer.h"
#include "Runtime/LegacyNetworking/Testing/FakeProxy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <vector>

using namespace networksessiontest;

// ---- support ----------------------------------------------------------------------------------

namespace networksessiontest
{
ORVEX_DEFINE_OBJECT_CLASS(NetworkSessionProbe)

void NetworkSessionProbe::InitializeClass()
{
    MessageHandler& handler = GetMessageHandler();
    // The last argument is the type of the message's parameter. kConnectedToServer is registered
    // with null because HandleServerInitialization raises it without one, and the joining test
    // counts it under the value 0.
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPlayerConnected, &On<&Messages::kPlayerConnected>, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kConnectedToServer, &On<&Messages::kConnectedToServer>, nullptr);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kPlayerDisconnected, &On<&Messages::kPlayerDisconnected>, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kDisconnectedFromServer, &On<&Messages::kDisconnectedFromServer>, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kFailedToConnect, &On<&Messages::kFailedToConnect>, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kServerInitialized, &On<&Messages::kServerInitialized>, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kMasterServerEvent, &On<&Messages::kMasterServerEvent>, &BuiltinTypes::Int);
    handler.RegisterMessageCallback(GetTypeStatic(), Messages::kFailedToConnectToMasterServer, &On<&Messages::kFailedToConnectToMasterServer>,
                                    &BuiltinTypes::Int);
}

void RegisterNetworkSessionTestClasses()
{
    RegisterObjectClass<NetworkSessionProbe>("NetworkSessionProbe", 92602,
                                             ObjectClassOptions{ .initializeClass = &NetworkSessionProbe::InitializeClass });
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterNetworkSessionTestClasses);

namespace detail
{
std::string ViewText(const NetworkViewID& id)
{
    char text[128];
    // Results look like AllocatedID: 5 or SceneID: 60 Level Prefix: 0, and expected call records
    // are compared with them letter for letter. The text has to fit the 128 characters.
    id.ToString(text);
    return text;
}

// Adds a method that records each run in Calls() as class, dot, method, colon and whatever
// describe makes of the arguments, for example NetRpcTarget.Hit:1. With rpc false the method lacks
// the RPC attribute, and with raises true it throws after recording.
ScriptMethod* AddRecorded(ScriptClass* klass, const char* name, std::vector<ScriptType> params, bool rpc,
                          std::function<std::string(void*, void**)> describe, bool raises = false)
{
    // Built now and captured by value, because the lambda runs long after this function has
    // returned and name may no longer be valid.
    const std::string label = klass->name + "." + name;
    ScriptMethod* method = ScriptAddMethod(klass, name, std::move(params), ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0,
                                           [label, describe, raises](void* self, void** args) {
                                               Calls().push_back(label + ":" + describe(self, args));
                                               // The record is written first, so a throwing method
                                               // still proves that it ran.
                                               if (raises)
                                                   ScriptRaise(ScriptArgumentNullException("thrown"));
                                               return ScriptRef<ScriptObject>();
                                           });
    if (rpc)
        method->attributes.push_back(ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "RPC"));
    return method;
}

// A value argument arrives as a pointer to the value, so the slot is dereferenced. Strings and
// arrays differ: there the slot is the object pointer itself, as TakeAll and TakeBytes show.
std::string Int(void** a, size_t i) { return std::to_string(*static_cast<int32_t*>(a[i])); }
} // namespace detail

const NetScriptClasses& NetClasses()
{
    // Built at the first call and reused by later sessions in the process. The script host must
    // therefore be up by the first call, and the Session constructor sees to that.
    static const NetScriptClasses classes = [] {
        using namespace detail;
        const scripthosttest::TestClasses& host = scripthosttest::Classes();
        // Has to come before the lookups below, which find BitStream, NetworkMessageInfo and the
        // other networking types by name.
        RegisterNetworkScriptClasses();
        ScriptImage* engine = GetEngineScriptImage();
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        auto Engine = [engine](const char* name) { return ScriptClassFromName(engine, "OrvexEngine", name); };
        ScriptClass* info = Engine("NetworkMessageInfo");
        ScriptClass* player = Engine("NetworkPlayer");
        ScriptClass* viewID = Engine("NetworkViewID");
        ScriptClass* vector3 = Engine("Vector3");
        ScriptClass* quaternion = Engine("Quaternion");
        ScriptClass* color = Engine("Color");
        NetScriptClasses x{};
        x.target = scripthosttest::RegisterBehaviourClass(host, "NetRpcTarget");
        AddRecorded(x.target, "TakeInt", { ScriptTypeOf(c.int32), ScriptTypeOf(info) }, true, [](void*, void** a) {
            // The second slot is the message info that accompanies a call. It is declared as a
            // parameter like any other, but the sender writes nothing for it.
            const NetworkMessageInfo& i = *static_cast<NetworkMessageInfo*>(a[1]);
            char text[96];
            // Value, time in seconds, sender and raw view ID. A stamp of 12345 arrives as 12.345,
            // so three decimals show it exactly.
            std::snprintf(text, sizeof(text), "%d,%.3f,%d,%u", *static_cast<int32_t*>(a[0]), i.timestamp, i.sender, i.viewID.m_ID);
            return std::string(text);
        });
        // One parameter of each kind that a call can carry as a single value, in the order in
        // which the unpacking test writes them. A value read with the wrong size would spoil the
        // ones after it and show in the record.
        AddRecorded(x.target, "TakeAll",
                    { ScriptTypeOf(c.boolean), ScriptTypeOf(c.int32), ScriptTypeOf(c.single), ScriptTypeOf(c.string), ScriptTypeOf(player),
                      ScriptTypeOf(viewID), ScriptTypeOf(vector3), ScriptTypeOf(quaternion) },
                    true, [](void*, void** a) {
                        // The slots follow the declared parameters, so 6 is the vector and 7 the
                        // rotation.
                        const Vector3f& v = *static_cast<Vector3f*>(a[6]);
                        const Quaternionf& q = *static_cast<Quaternionf*>(a[7]);
                        char text[256];
                        std::snprintf(text, sizeof(text), "%d,%d,%g,%s,%d,%s,%g %g %g,%g %g %g %g", int(*static_cast<bool*>(a[0])),
                                      *static_cast<int32_t*>(a[1]), double(*static_cast<float*>(a[2])),
                                      a[3] != nullptr ? ScriptStringToUtf8(static_cast<ScriptString*>(a[3])).c_str() : "null",
                                      *static_cast<int32_t*>(a[4]), ViewText(*static_cast<NetworkViewID*>(a[5])).c_str(), double(v.x),
                                      double(v.y), double(v.z), double(q.x), double(q.y), double(q.z), double(q.w));
                        return std::string(text);
                    });
        // Here to be refused: the unpacking test expects a Color parameter to be turned down, so
        // this empty description belongs to no expected record.
        AddRecorded(x.target, "TakeColor", { ScriptTypeOf(color) }, true, [](void*, void**) { return std::string(); });
        // Where the values are while the method runs: temporary memory, 4-aligned at least.
        AddRecorded(x.target, "TakeWhere", { ScriptTypeOf(c.boolean), ScriptTypeOf(c.int32), ScriptTypeOf(vector3), ScriptTypeOf(info) }, true,
                    [](void*, void** a) {
                        // The four slots are looked up by the allocator that owns their address,
                        // and a note is added where an address is not a multiple of 4. The
                        // expected text is temp four times and then the integer.
                        BaseAllocator* temp = GetMemoryManager().GetAllocator(kMemTempAlloc);
                        std::string text;
                        for (int i = 0; i < 4; ++i)
                            text += std::string(GetMemoryManager().GetAllocatorContainingPtr(a[i]) == temp ? "temp" : "other") +
                                    (reinterpret_cast<uintptr_t>(a[i]) % 4 == 0 ? "" : "-unaligned") + " ";
                        return text + std::to_string(*static_cast<int32_t*>(a[1]));
                    });
        AddRecorded(x.target, "TakeBytes", { ScriptTypeOf(ScriptArrayClassOf(c.byte)) }, true, [](void*, void** a) {
            ScriptArray* array = static_cast<ScriptArray*>(a[0]);
            std::string text = std::to_string(ScriptArrayLength(array)) + ":";
            // An element is taken through uint8_t, so a byte above 127 does not print as a
            // negative number.
            for (size_t i = 0; i < ScriptArrayLength(array); ++i)
                text += std::to_string(int(uint8_t(array->Elements()[i]))) + " ";
            return text;
        });
        AddRecorded(x.target, "TakeTexts", { ScriptTypeOf(ScriptArrayClassOf(c.string)) }, true, [](void*, void**) { return std::string(); });
        // Hit exists under the same name on several classes, so the class part of a record tells
        // which behaviour a call has reached.
        AddRecorded(x.target, "Hit", { ScriptTypeOf(c.int32) }, true, [](void*, void** a) { return Int(a, 0); });
        x.second = scripthosttest::RegisterBehaviourClass(host, "NetRpcSecond");
        AddRecorded(x.second, "Hit", { ScriptTypeOf(c.int32) }, true, [](void*, void** a) { return Int(a, 0); });
        x.thrower = scripthosttest::RegisterBehaviourClass(host, "NetRpcThrower");
        // The final true makes it throw after recording, which lets a test watch what happens to
        // the behaviours behind it.
        AddRecorded(x.thrower, "Hit", { ScriptTypeOf(c.int32) }, true, [](void*, void** a) { return Int(a, 0); }, true);
        x.selfDestroyer = scripthosttest::RegisterBehaviourClass(host, "NetRpcSelfDestroyer");
        ScriptAddMethod(x.selfDestroyer, "Hit", { ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass), 0, [](void* self, void** a) {
            // Recorded before anything else, because the rest of the method removes the object it
            // runs on.
            Calls().push_back("NetRpcSelfDestroyer.Hit:" + Int(a, 0));
            // Leads from the script object to the native behaviour through the cached pointer. The
            // result may be null, and then there is no game object to destroy.
            const MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(static_cast<ScriptingEngineObject*>(self)->m_CachedPtr);
            if (GameObject* go = behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr)
                DestroyObjectHighLevel(go, true);
            // A throwing behaviour makes the caller go on to the next one. Here the game object
            // that holds the next one has just been destroyed, so the caller has to notice that
            // before it reads on.
            ScriptRaise(ScriptArgumentNullException("thrown"));
            return ScriptRef<ScriptObject>();
        })->attributes.push_back(Engine("RPC"));
        x.noAttr = scripthosttest::RegisterBehaviourClass(host, "NetRpcNoAttribute");
        // The false leaves out the RPC attribute, so a call finds the method by name and must
        // still not run it.
        AddRecorded(x.noAttr, "Hit", { ScriptTypeOf(c.int32) }, false, [](void*, void** a) { return Int(a, 0); });

        // Registered with its own instance size, because SerializeBehaviour carries a value field
        // that the method below packs.
        x.serialize = ScriptRegisterClass(host.image, "", "NetSerialize", host.monoBehaviour, int32_t(sizeof(SerializeBehaviour)));
        ScriptAddMethod(x.serialize, "OnSerializeNetworkView", { ScriptTypeOf(Engine("BitStream")), ScriptTypeOf(info) },
                        ScriptTypeOf(c.voidClass), 0, [](void* self, void** a) {
                            // The script side holds a BitStream object; the native packer is the
                            // field behind its header, where SetScriptBitStreamPacker puts it.
                            StatePacker* packer = static_cast<ScriptBitStream*>(a[0])->m_Packer;
                            const NetworkMessageInfo& i = *static_cast<NetworkMessageInfo*>(a[1]);
                            // A view that packs its own state gives -1 as the sender, and one test
                            // expects exactly that text.
                            Calls().push_back("NetSerialize.OnSerializeNetworkView:" + std::to_string(i.sender));
                            packer->SerializeInt(static_cast<SerializeBehaviour*>(self)->value);
                            return ScriptRef<ScriptObject>();
                        });
        x.spawned = scripthosttest::RegisterBehaviourClass(host, "NetSpawned");
        // What its Awake sees: its game object's name and that object's view ID.
        AddRecorded(x.spawned, "Awake", {}, false, [](void* self, void**) {
            // Goes from the script object to its game object and then to the view, allowing for
            // null at both steps, so an Awake outside a network clone records empty parts instead
            // of failing.
            const MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(static_cast<ScriptingEngineObject*>(self)->m_CachedPtr);
            GameObject* go = behaviour != nullptr ? behaviour->GetGameObjectPtr() : nullptr;
            const NetworkView* view = go != nullptr ? go->QueryComponent<NetworkView>() : nullptr;
            // The instantiation test reads this record to show that a clone holds its view ID
            // before its scripts wake.
            return std::string(go != nullptr ? go->GetName() : "") + "," + (view != nullptr ? ViewText(view->GetViewID()) : "");
        });
        AddRecorded(x.spawned, "OnNetworkInstantiate", { ScriptTypeOf(info) }, false, [](void*, void** a) {
            const NetworkMessageInfo& i = *static_cast<NetworkMessageInfo*>(a[0]);
            // Records the sender first: for a clone this is the player who asked for it, not the
            // manager that made it.
            return std::to_string(i.sender) + "," + ViewText(i.viewID);
        });
        x.destroyer = scripthosttest::RegisterBehaviourClass(host, "NetDestroyer");
        ScriptAddMethod(x.destroyer, "OnSerializeNetworkView", { ScriptTypeOf(Engine("BitStream")), ScriptTypeOf(info) },
                        ScriptTypeOf(c.voidClass), 0, [](void*, void** a) {
                            StatePacker* packer = static_cast<ScriptBitStream*>(a[0])->m_Packer;
                            // Something is packed first, so state is already under way when the
                            // target disappears.
                            int32_t value = 1;
                            packer->SerializeInt(value);
                            if (Object* target = Object::IDToPointer(DestroyTarget()))
                                DestroyObjectHighLevel(target, true);
                            // Back to 0 as a sign for the test that the method has run.
                            DestroyTarget() = 0;
                            return ScriptRef<ScriptObject>();
                        });
        // The table and the method slots are looked up again with the classes in place.
        BuildEngineScriptClassTable();
        return x;
    }();
    return classes;
}

Session::Session()
{
    // The order counts: the script host must be up before NetClasses registers its classes, and
    // the shared records are cleared before anything of this session can add to them.
    m_Host = std::make_unique<scripthosttest::ScriptHostScope>();
    NetClasses();
    HeardMessages().clear();
    Calls().clear();
    m_Server = std::make_unique<NetworkManager>(kMemDefault);
    // Port 0 lets the system pick a free port, which Join asks for through GetBoundPort. A fixed
    // port could collide with another test program running at the same time.
    EXPECT_TRUE(m_Server->GetPeer().Startup(8, 0, "127.0.0.1"));
    m_Server->BecomeServer();
    // One probe on one object hears the messages of the server and of the clients, because they
    // share this process.
    GameObject* probe = MakeGameObject("probe");
    AddComponentUnchecked(*probe, NetworkSessionProbe::GetTypeStatic());
}

Session::~Session()
{
    // The peers stop first, so nothing more arrives while objects go away. The objects follow
    // while the managers their views were added to still exist, then the managers, and the script
    // host last.
    for (auto& client : m_Clients)
        client->GetPeer().Shutdown(0);
    m_Server->GetPeer().Shutdown(0);
    // The list holds instance IDs, not pointers: a test may have destroyed an object already, and
    // then the lookup gives null and the entry is skipped. It is walked backwards, so the newest
    // object goes first.
    for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
        if (Object* o = Object::IDToPointer(*it))
            DestroyObjectHighLevel(o, true);
    m_Clients.clear();
    m_Server.reset();
    HeardMessages().clear();
    m_Host.reset();
}

void Session::Round()
{
    // One step of the whole world: the server, the clients in joining order, then added services
    // such as a fake proxy. A message and its answer may need several rounds, which is why tests
    // pump on a condition instead of counting rounds.
    m_Server->NetworkUpdate();
    for (auto& client : m_Clients)
        client->NetworkUpdate();
    for (auto& service : m_Services)
        service();
    // Gives the sockets a moment to deliver before the next round.
    netkit::SleepMs(1);
}

NetworkManager* Session::Join(const std::function<void(NetworkManager&)>& prepare, const std::function<void(NetworkManager&)>& connecting)
{
    // Held by unique_ptr, so pointers and references handed out earlier stay good when the vector
    // grows with later clients.
    m_Clients.push_back(std::make_unique<NetworkManager>(kMemDefault));
    NetworkManager& client = *m_Clients.back();
    // For what must be in place before the connection begins, such as proxy settings, call names,
    // or the views that replayed calls will look for.
    if (prepare)
        prepare(client);
    // Connect reports success as 0. A client that fails here stays in m_Clients and is taken down
    // with the session.
    if (!client.GetPeer().Startup(1, 0, "127.0.0.1") || client.Connect("127.0.0.1", m_Server->GetPeer().GetBoundPort(), "") != 0)
        return nullptr;
    // Runs after Connect has returned and before a round is pumped, so a setting that Connect
    // resets can still be made in time for the handling of the acceptance.
    if (connecting)
        connecting(client);
    // Counted before pumping. When one client is already there, the list has to go from 1 to 2
    // while the new client's type turns to kClient. Waiting for one end alone could return while
    // the other was still in the middle of the handshake.
    const size_t players = m_Server->GetPlayers().size();
    if (!Pump([&] { return client.GetPeerType() == kClient && m_Server->GetPlayers().size() == players + 1; }))
        return nullptr;
    return &client;
}

GameObject* Session::MakeGameObject(const char* name)
{
    GameObject* go = CreateGameObject(name, "Transform", nullptr);
    m_Objects.push_back(go->GetInstanceID());
    return go;
}

// Makes a view for one manager. For a view that exists on both ends a test calls this once per
// manager with the same ID, which gives separate game objects whose transforms can be compared to
// see what has travelled.
NetworkView& Session::MakeView(NetworkManager& manager, const NetworkViewID& id, std::vector<ScriptClass*> behaviours, int32_t group, int32_t mode)
{
    GameObject* go = MakeGameObject("Viewed");
    NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(*go, NetworkView::GetTypeStatic()));
    // Added in the given order, which is the order in which an arriving call tries them. Transform
    // and NetworkView come first, so the first behaviour is component 2.
    for (ScriptClass* klass : behaviours)
        static_cast<MonoBehaviour*>(AddComponent(*go, MonoBehaviour::GetTypeStatic()))->SetScriptClass(klass);
    view.SetStateSynchronization(mode);
    view.SetGroup(group);
    view.AssignViewID(manager, id);
    manager.AddView(view);
    manager.AddToAllViews(view);
    return view;
}
} // namespace networksessiontest

namespace
{
// Compares whole records, so the time stamp and the sender have to match too, where the record has
// them.
size_t CountCalls(const std::string& call)
{
    size_t n = 0;
    for (const std::string& c : Calls())
        n += c == call;
    return n;
}

// For records whose time stamp cannot be foretold, such as that of a replayed call.
bool HasCallStartingWith(const std::string& prefix)
{
    for (const std::string& c : Calls())
        if (c.compare(0, prefix.size(), prefix) == 0)
            return true;
    return false;
}

void WriteInt(netkit::BitStream& s, int32_t v) { s.WriteInt32(v); }

bool SendCall(NetworkManager& from, const char* name, const netkit::BitStream& parameters, const netkit::SystemAddress& to, uint64_t timestamp = 1)
{
    // Goes to the peer directly and past the manager's own sending, so the test decides the
    // parameter bits, the target and the time stamp. The default stamp of 1 shows up in a TakeInt
    // record as 0.001.
    return from.GetPeer().CallNamed(name, &parameters, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, to, false, timestamp);
}

void RegisterNames(Session& session, std::initializer_list<const char*> names)
{
    // Reaches the clients that have joined so far. A client that joins later registers its names
    // in the prepare step of Join.
    for (const char* name : names)
    {
        session.Server().RegisterRPCName(name);
        for (size_t i = 0; i < session.ClientCount(); ++i)
            session.Client(i).RegisterRPCName(name);
    }
}
} // namespace

// ---- joining -----------------------------------------------------------------------------------

TEST(NetworkSession, ClientsJoinWithPlayerIDsAndViewIDBatchesAndLeave)
{
    Session session;
    NetworkManager& server = session.Server();
    // Joined one after the other, each to the end, which makes it certain who gets player ID 1 and
    // who gets 2.
    NetworkManager* first = session.Join();
    ASSERT_NE(nullptr, first);
    NetworkManager* second = session.Join();
    ASSERT_NE(nullptr, second);

    // Each row lists what the join must have given one client. The clients differ in these numbers
    // alone; the checks on the server's record and the group mask are the same for both.
    struct Case
    {
        NetworkManager* client;
        int32_t playerID;
        std::vector<uint32_t> batches;
        uint32_t firstID;
    };
    // Batch size 50, minimum 100: two batches each, the first ID at 50 x the first index.
    for (const Case& c : { Case{ first, 1, { 0, 1 }, 0 }, Case{ second, 2, { 2, 3 }, 100 } })
    {
        SCOPED_TRACE(c.playerID);
        EXPECT_EQ(c.playerID, c.client->GetPlayerID());
        EXPECT_EQ(c.batches, c.client->GetViewIDAllocator().GetOwnBatches());
        NetworkViewID id;
        // Takes the first free ID of the client's first batch. The second client's first batch is
        // 2, so its ID is 2 x 50 = 100.
        ASSERT_TRUE(c.client->GetViewIDAllocator().AllocateViewID(id));
        EXPECT_EQ(c.firstID, id.m_ID);
        EXPECT_EQ(0xFFFFFFFFu, c.client->GetSendGroupMask());
        ASSERT_EQ(1u, c.client->GetPlayers().size()) << "a client keeps one record, the server's";
        EXPECT_EQ(0, c.client->GetPlayers()[0].playerID);
        EXPECT_EQ(session.ServerAddress(), c.client->GetPlayers()[0].address);
        // Raised on the server with the new player's ID, once per joining client.
        EXPECT_EQ(1u, CountHeard("OnPlayerConnected", c.playerID));
    }
    // Both clients live in this process and the message has no parameter, so their two messages
    // are counted together under 0.
    EXPECT_EQ(2u, CountHeard("OnConnectedToServer", 0));
    ASSERT_EQ(2u, server.GetPlayers().size());
    EXPECT_EQ(0, server.GetPlayers()[0].scopeIndex);
    EXPECT_EQ(1, server.GetPlayers()[1].scopeIndex);

    // A further batch on request comes from the server's next free index.
    first->SetPendingBatchRequests(1);
    ASSERT_TRUE(first->GetPeer().CallNamed("__RPCRequestViewIDBatch", nullptr, netkit::kPriorityHigh, netkit::kReliableOrdered, 0,
                                           session.ServerAddress(), false, 0));
    // The third batch turning up in the client's allocator is the sign that the request was
    // received and answered.
    ASSERT_TRUE(session.Pump([&] { return first->GetViewIDAllocator().GetOwnBatches().size() == 3; }));
    // The two joins used up batches 0 to 3, so the next free index is 4.
    EXPECT_EQ(4u, first->GetViewIDAllocator().GetOwnBatches()[2]);

    // An unknown client's disconnect changes nothing.
    netkit::Packet unknown;
    // A packet made by hand: the identifier alone, from an address that no player has.
    uint8_t disconnect[1] = { netkit::kKitDisconnected };
    unknown.systemAddress = networksessiontest::Loopback(9);
    unknown.data = disconnect;
    unknown.length = 1;
    server.HandleMessage(unknown);
    EXPECT_TRUE(session.Log().Contains("A client which was not in the connected player list disconnected. ???"));
    EXPECT_EQ(2u, server.GetPlayers().size());
    EXPECT_EQ(0u, CountHeard("OnPlayerDisconnected", 0));

    // The first client leaves.
    first->Disconnect(200, true);
    ASSERT_TRUE(session.Pump([&] { return server.GetPlayers().size() == 1; }));
    EXPECT_EQ(1u, CountHeard("OnPlayerDisconnected", 1));
    // The remaining record is the second client's, with its ID unchanged: leaving renumbers
    // nobody.
    EXPECT_EQ(2, server.GetPlayers()[0].playerID);
    // Its scope index is the next one given out.
    EXPECT_EQ(0, server.AllocateScopeIndex());
}

TEST(NetworkSession, AClientTakesItsInitializationFromTheServerItConnectedToOnly)
{
    Session session;
    NetworkManager* client = session.Join();
    ASSERT_NE(nullptr, client);
    netkit::BitStream forged;
    forged.WriteUInt8(kIdServerInitialization);
    // In reading order: version 1, server ID 7, own ID 40, batch size 50, one batch, and its index
    // 9. The IDs and the batch differ from what the join gave, so a message that was wrongly taken
    // would show.
    for (int32_t v : { 1, 7, 40, 50, 1, 9 })
        forged.WriteInt32(v);
    netkit::Packet packet;
    // The packet borrows the stream's bytes, so forged has to live until the last HandleMessage
    // below.
    packet.data = const_cast<uint8_t*>(forged.GetData());
    packet.length = uint32_t(forged.GetNumberOfBytesUsed());
    packet.systemAddress = networksessiontest::Loopback(4444);
    client->HandleMessage(packet);
    EXPECT_EQ(1, client->GetPlayerID()) << "another peer's initialization is ignored";
    EXPECT_EQ((std::vector<uint32_t>{ 0, 1 }), client->GetViewIDAllocator().GetOwnBatches());
    ASSERT_EQ(1u, client->GetPlayers().size());
    EXPECT_EQ(session.ServerAddress(), client->GetPlayers()[0].address);

    // From the server it is taken.
    packet.systemAddress = session.ServerAddress();
    // The same bytes again; the sender's address is the one thing that has changed.
    client->HandleMessage(packet);
    EXPECT_EQ(40, client->GetPlayerID());
    // Batch 9 alone is left, because taking an initialization starts the allocator afresh and does
    // not add to the batches of the join.
    EXPECT_EQ(std::vector<uint32_t>{ 9 }, client->GetViewIDAllocator().GetOwnBatches());
}

// ---- relay and buffer --------------------------------------------------------------------------

TEST(NetworkSession, BufferedCallsAreRelayedAndReplayedToLateJoiners)
{
    Session session;
    NetworkManager& server = session.Server();
    session.Server().SetDebugLevel(1);
    ASSERT_NE(nullptr, session.Join());
    ASSERT_NE(nullptr, session.Join());
    NetworkManager& one = session.Client(0);
    NetworkManager& two = session.Client(1);
    const NetScriptClasses& k = NetClasses();
    const NetworkViewID id = NetworkViewID::Scene(0, 7);
    const NetworkViewID grouped = NetworkViewID::Scene(0, 8);
    // The same two view IDs exist on the server and on both clients, so a call can run in three
    // places and the number of records shows in how many it did.
    for (NetworkManager* m : { &server, &one, &two })
    {
        session.MakeView(*m, id, { k.target });
        session.MakeView(*m, grouped, { k.target }, 3);
    }
    RegisterNames(session, { "TakeInt", "Hit" });
    // Client one is not sent group 3.
    server.GetPlayers()[0].sendGroupMask = ~(1u << 3);

    // Client two is the sender, so the server knows it as player 2. kRPCBuffered asks the server
    // to keep the call for later joiners besides relaying it.
    ASSERT_TRUE(SendCall(two, "TakeInt", CallParameters(id, kRPCAll | kRPCBuffered, [](netkit::BitStream& s) { WriteInt(s, 5); }),
                         session.ServerAddress()));
    ASSERT_TRUE(SendCall(two, "Hit", CallParameters(grouped, kRPCAll | kRPCBuffered, [](netkit::BitStream& s) { WriteInt(s, 6); }),
                         session.ServerAddress()));
    // The server runs both; client one gets the first only; the sender gets nothing back.
    const std::string fromTwo = "NetRpcTarget.TakeInt:5,0.001,2,7";
    // The server names player 2 as the sender. Client one got the call from the server and reports
    // sender 0, which keeps the two records apart.
    const std::string relayed = "NetRpcTarget.TakeInt:5,0.001,0,7";
    ASSERT_TRUE(session.Pump([&] { return CountCalls(fromTwo) == 1 && CountCalls(relayed) == 1 && CountCalls("NetRpcTarget.Hit:6") == 1; }));
    session.Settle();
    // Two runs of TakeInt and one of Hit. A second Hit would mean that the group mask was ignored,
    // a third TakeInt that the sender got its own call back.
    EXPECT_EQ(3u, Calls().size());
    ASSERT_EQ(2u, server.GetRPCBuffer().size()) << "a call not relayed to a player is still buffered";
    EXPECT_EQ(2, server.GetRPCBuffer()[0].playerID);
    EXPECT_EQ(3, server.GetRPCBuffer()[1].group);

    // A late joiner gets both, in order, the first with a fresh time stamp.
    Calls().clear();
    // Names and views are set up before connecting, because the replay follows the initialization
    // closely and the calls need both to run.
    NetworkManager* late = session.Join([&](NetworkManager& m) {
        m.RegisterRPCName("TakeInt");
        m.RegisterRPCName("Hit");
        session.MakeView(m, id, { k.target });
        session.MakeView(m, grouped, { k.target }, 3);
    });
    ASSERT_NE(nullptr, late);
    // Join returns when the initialization is done at both ends; the replayed calls may still be
    // on their way.
    ASSERT_TRUE(session.Pump([&] { return Calls().size() == 2; }));
    EXPECT_TRUE(HasCallStartingWith("NetRpcTarget.TakeInt:5,"));
    // The live relay carried 0.001, so an equal record here would mean that the old stamp had been
    // sent again.
    EXPECT_EQ(0u, CountCalls(relayed)) << "replayed with the time of the replay";
    EXPECT_EQ("NetRpcTarget.Hit:6", Calls()[1]);
    EXPECT_EQ(1u, CountHeard("OnPlayerConnected", 3));

    // The client's remove request (message 130) empties the buffer on the server.
    one.RemoveRPCs(-1, NetworkViewID(), 0xFFFFFFFFu);
    // Player -1, an unset view ID and a full mask match whatever is buffered, so both calls go and
    // the log counts 2.
    ASSERT_TRUE(session.Pump([&] { return server.GetRPCBuffer().empty(); }));
    EXPECT_TRUE(session.Log().Contains("2 RPC function were removed with RemoveRPC"));
}

TEST(NetworkSession, RemoveRPCsMatchesPlayerViewAndGroup)
{
    Session session;
    NetworkManager& server = session.Server();
    server.SetDebugLevel(1);
    struct Entry
    {
        int32_t player;
        NetworkViewID view;
        int32_t group;
    };
    // The first two entries share a view, the last two a player, and the first and last a group. A
    // filter on a single field therefore removes a different pair or entry each time.
    const Entry entries[] = { { 1, NetworkViewID::Allocated(3), 0 }, { 2, NetworkViewID::Allocated(3), 1 }, { 2, NetworkViewID::Allocated(4), 0 } };
    struct Case
    {
        int32_t player;
        NetworkViewID view;
        uint32_t mask;
        size_t left;
    };
    // An entry goes when player, view and group fit together, with -1 and an unset view standing
    // for any. Player 2 takes the last two entries and leaves 1. View 3 takes the first two and
    // leaves 1. The mask 1 << 1 means group 1, takes the second alone and leaves 2. Player 1 with
    // view 4 fits no entry, so 3 stay.
    const Case cases[] = {
        { -1, NetworkViewID(), 0xFFFFFFFFu, 0 },
        { 2, NetworkViewID(), 0xFFFFFFFFu, 1 },
        { -1, NetworkViewID::Allocated(3), 0xFFFFFFFFu, 1 },
        { -1, NetworkViewID(), 1u << 1, 2 },
        { 1, NetworkViewID::Allocated(4), 0xFFFFFFFFu, 3 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.left);
        // Filled afresh for each case, because the one before has removed part of it.
        server.GetRPCBuffer().clear();
        for (const Entry& e : entries)
            server.AddToRPCBuffer("Hit", e.player, e.view, e.group, netkit::BitStream());
        server.RemoveRPCs(c.player, c.view, c.mask);
        EXPECT_EQ(c.left, server.GetRPCBuffer().size());
    }
}

TEST(NetworkSession, TheRPCBufferKeepsItsLimitAndStillRelays)
{
    Session session;
    NetworkManager& server = session.Server();
    ASSERT_NE(nullptr, session.Join());
    ASSERT_NE(nullptr, session.Join());
    const NetScriptClasses& k = NetClasses();
    const NetworkViewID id = NetworkViewID::Scene(0, 7);
    for (NetworkManager* m : { &server, &session.Client(0), &session.Client(1) })
        session.MakeView(*m, id, { k.target });
    RegisterNames(session, { "Hit" });
    // Room for one call, so the first of the two fills the buffer and the second is turned away
    // from it.
    server.SetRPCBufferLimit(1);
    for (int32_t v : { 1, 2 })
        ASSERT_TRUE(SendCall(session.Client(1), "Hit", CallParameters(id, kRPCOthers | kRPCBuffered, [v](netkit::BitStream& s) { WriteInt(s, v); }),
                             session.ServerAddress()));
    // The sender does not run its own call, so the two records with value 2 are the server's and
    // the other client's. A full buffer does not hold up the relay.
    ASSERT_TRUE(session.Pump([&] { return CountCalls("NetRpcTarget.Hit:2") == 2; }));
    EXPECT_EQ(1u, server.GetRPCBuffer().size());
    EXPECT_TRUE(session.Log().Contains("RPC 'Hit' was not added to the buffer, which holds its limit of 1 calls."));
}

// ---- invocation --------------------------------------------------------------------------------

TEST(NetworkSession, ArrivingCallsRunOnTheFirstMatchingBehaviour)
{
    Session session;
    NetworkManager& server = session.Server();
    ASSERT_NE(nullptr, session.Join());
    NetworkManager& client = session.Client(0);
    const NetScriptClasses& k = NetClasses();
    const netkit::SystemAddress to = session.ServerAddress();
    // Makes a function that writes the integer v, the single argument of Hit.
    auto hit = [](int32_t v) { return [v](netkit::BitStream& s) { WriteInt(s, v); }; };

    struct Case
    {
        const char* name;
        std::vector<ScriptClass*> behaviours;
        std::vector<std::string> calls;
        const char* logged;
    };
    // An exception in one behaviour lets the search go on to the next, while a normal return or a
    // method without the attribute ends it. The expected calls are therefore none, one or two
    // records, in the order of the behaviours.
    const Case cases[] = {
        { "the first of two runs", { k.target, k.second }, { "NetRpcTarget.Hit:1" }, nullptr },
        { "a throwing first lets the second run", { k.thrower, k.second }, { "NetRpcThrower.Hit:1", "NetRpcSecond.Hit:1" }, nullptr },
        // Its object is gone: nothing is left to try, and the walk stops rather than read it.
        { "a first that destroys its object and throws ends the walk", { k.selfDestroyer, k.second }, { "NetRpcSelfDestroyer.Hit:1" }, nullptr },
        { "a method without the attribute stops the search",
          { k.noAttr, k.second },
          {},
          "RPC call failed because the function 'Hit' in 'NetRpcNoAttribute' does not have the RPC attribute. You need to add the RPC "
          "attribute in front of the function declaration" },
        { "no behaviour has it", { k.serialize }, {}, "RPC call failed because the function 'Hit' does not exist in any script attached to'Viewed'" },
    };
    RegisterNames(session, { "Hit" });
    // A new view ID for each case, from 20 up, because the views of earlier cases stay until the
    // session ends and would otherwise share the ID.
    uint32_t next = 20;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Calls().clear();
        session.Log().Clear();
        const NetworkViewID id = NetworkViewID::Scene(0, next++);
        session.MakeView(server, id, c.behaviours);
        ASSERT_TRUE(SendCall(client, "Hit", CallParameters(id, kRPCServer, hit(1)), to));
        // Waits for the expected number of calls and, where one is given, for the log text. With
        // neither the condition would hold at once and prove nothing, so a new row should name at
        // least one of them.
        ASSERT_TRUE(session.Pump([&] { return Calls().size() >= c.calls.size() && (c.logged == nullptr || session.Log().Contains(c.logged)); }));
        // Extra rounds, so a call that should not happen has time to appear before the lists are
        // compared.
        session.Settle(5);
        EXPECT_EQ(c.calls, Calls());
    }
}

TEST(NetworkSession, ArgumentsAreUnpackedByTheDeclaredParameters)
{
    Session session;
    NetworkManager& server = session.Server();
    ASSERT_NE(nullptr, session.Join());
    NetworkManager& client = session.Client(0);
    const NetScriptClasses& k = NetClasses();
    const NetworkViewID id = NetworkViewID::Scene(0, 30);
    session.MakeView(server, id, { k.target });
    RegisterNames(session, { "TakeInt", "TakeAll", "TakeColor", "TakeBytes", "TakeTexts", "TakeWhere" });
    const netkit::SystemAddress to = session.ServerAddress();
    // The common start of the refusal; the method and class named after it are checked case by
    // case.
    const char* mismatch = "Failed to invoke arriving RPC method because the parameters didn't match the function declaration.";

    struct Case
    {
        const char* name;
        std::function<void(netkit::BitStream&)> write;
        uint64_t timestamp;
        const char* call;   // expected record, or null for a refusal
        const char* logged; // expected log, or null
    };
    // The writers put down bare values with no type marks, so the declared parameters decide how
    // the bits are read. In the first row 42,12.345,1,30 is the integer, the stamp 12345 in
    // seconds, player 1 as the sender and the scene view 30.
    const Case cases[] = {
        { "TakeInt", [](netkit::BitStream& s) { s.WriteInt32(42); }, 12345, "NetRpcTarget.TakeInt:42,12.345,1,30", nullptr },
        { "TakeAll",
          [](netkit::BitStream& s) {
              // Written in the order in which TakeAll declares its parameters; a value out of
              // place would shift the ones after it.
              s.WriteBit(true);
              s.WriteInt32(-7);
              s.WriteFloat(2.5f);
              s.WriteCompressedText("hello");
              s.WriteInt32(3);
              WriteViewIDCompact(NetworkViewID::Allocated(77), s);
              // Three floats for the vector, then four for the rotation in the order x, y, z, w.
              for (float f : { 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f })
                  s.WriteFloat(f);
          },
          1, "NetRpcTarget.TakeAll:1,-7,2.5,hello,3,AllocatedID: 77,1 2 3,0 0 0 1", nullptr },
        { "TakeColor", [](netkit::BitStream& s) { s.WriteInt32(0); }, 1, nullptr, "'TakeColor' of 'NetRpcTarget'." },
        { "TakeBytes",
          [](netkit::BitStream& s) {
              // An array travels as a 32-bit count followed by its elements.
              s.WriteInt32(3);
              for (uint8_t b : { 9, 8, 7 })
                  s.WriteUInt8(b);
          },
          1, "NetRpcTarget.TakeBytes:3:9 8 7 ", nullptr },
        // A count beyond the bits that are left is refused before any array is made.
        { "TakeBytes",
          [](netkit::BitStream& s) {
              // The largest positive count with a single byte behind it. Making the array before
              // checking would ask for about 2 GB.
              s.WriteInt32(0x7FFFFFFF);
              s.WriteUInt8(1);
          },
          1, nullptr, "'TakeBytes' of 'NetRpcTarget'." },
        { "TakeBytes", [](netkit::BitStream& s) { s.WriteInt32(-1); }, 1, nullptr, "'TakeBytes' of 'NetRpcTarget'." },
        // Texts are never filled from raw bytes.
        { "TakeTexts",
          [](netkit::BitStream& s) {
              // One element with eight bytes behind it. Copied in as raw memory, they would turn
              // message data into the string pointer of the array's first element.
              s.WriteInt32(1);
              s.WriteUInt64(0x1122334455667788ull);
          },
          1, nullptr, "'TakeTexts' of 'NetRpcTarget'." },
        // A stream that runs short.
        { "TakeInt", [](netkit::BitStream& s) { s.WriteUInt8(1); }, 1, nullptr, "'TakeInt' of 'NetRpcTarget'." },
        // The values are held in temporary memory for the call.
        { "TakeWhere",
          [](netkit::BitStream& s) {
              // These fill the declared bool, integer and vector. The fourth parameter, the
              // message info, is made from the call itself, yet it has to lie in temporary memory
              // like the rest.
              s.WriteBit(true);
              s.WriteInt32(6);
              for (float f : { 1.0f, 2.0f, 3.0f })
                  s.WriteFloat(f);
          },
          1, "NetRpcTarget.TakeWhere:temp temp temp temp 6", nullptr },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.call != nullptr ? c.call : c.logged);
        Calls().clear();
        session.Log().Clear();
        ASSERT_TRUE(SendCall(client, c.name, CallParameters(id, kRPCServer, c.write), to, c.timestamp));
        // Ends at whichever comes first, a run or a refusal, so a wrong outcome fails in the
        // checks below without running out the pump.
        ASSERT_TRUE(session.Pump([&] { return !Calls().empty() || session.Log().Contains(mismatch); }));
        if (c.call != nullptr)
        {
            ASSERT_EQ(1u, Calls().size());
            EXPECT_EQ(c.call, Calls()[0]);
        }
        else
        {
            EXPECT_TRUE(Calls().empty());
            // Refusal and target are compared as one text, which ties the message to this very
            // method.
            EXPECT_TRUE(session.Log().Contains(std::string(mismatch) + " " + c.logged));
        }
    }
}

TEST(NetworkSession, CallsToOnePlayerAndToDisabledGroups)
{
    Session session;
    NetworkManager& server = session.Server();
    server.SetDebugLevel(1);
    ASSERT_NE(nullptr, session.Join());
    ASSERT_NE(nullptr, session.Join());
    const NetScriptClasses& k = NetClasses();
    const NetworkViewID id = NetworkViewID::Scene(0, 40);
    for (NetworkManager* m : { &server, &session.Client(0), &session.Client(1) })
        session.MakeView(*m, id, { k.target });
    RegisterNames(session, { "Hit" });

    // What client two receives, before its manager takes the call as usual.
    NetworkManager& two = session.Client(1);
    uint32_t relayedBits = 0;
    std::vector<uint8_t> relayedBytes;
    // Takes the place of the handler registered under this name, keeps a copy of the raw
    // parameters and then passes the call to the manager, so it still runs.
    two.GetPeer().RegisterNamedCall("Hit", [&](const uint8_t* parameters, uint32_t bits, const netkit::SystemAddress& from, netkit::Peer&,
                                               uint64_t timestamp) {
        relayedBits = bits;
        // Rounded up to whole bytes: 56 bits give (56 + 7) / 8 = 7 in integer division.
        relayedBytes.assign(parameters, parameters + (bits + 7) / 8);
        two.OnRPCReceived("Hit", parameters, bits, from, timestamp);
    });

    // Client one calls client two (player 2) through the server, which does not run it.
    const auto hit11 = [](netkit::BitStream& s) { WriteInt(s, 11); };
    // The last argument names the target, player 2, and adds 32 bits to the parameters.
    const netkit::BitStream sent = CallParameters(id, kRPCSpecificPlayer, hit11, 2);
    // 84 bits fill ten and a half bytes, so 11 bytes, or 88 bits, travel. Without the 32 bits of
    // the target 52 remain, and the integer argument takes 32 of those.
    ASSERT_EQ(84u, sent.GetNumberOfBitsUsed());
    ASSERT_TRUE(SendCall(session.Client(0), "Hit", sent, session.ServerAddress()));
    ASSERT_TRUE(session.Pump([&] { return CountCalls("NetRpcTarget.Hit:11") == 1; }));
    session.Settle();
    // One record in the whole process: had the server or the sender run the call as well, there
    // would be more.
    EXPECT_EQ(1u, CountCalls("NetRpcTarget.Hit:11"));
    EXPECT_TRUE(server.GetRPCBuffer().empty());
    // The server reads the call's whole bytes (88 bits) and forwards every bit after the
    // target player: the view ID, the mode, a 0 target bit, the argument and the 4 pad bits.
    const netkit::BitStream forwarded = CallParameters(id, kRPCSpecificPlayer, hit11);
    EXPECT_EQ(88u - 32u, relayedBits);
    // The expected bytes come from the same call built without a target. Its 52 bits take 7 bytes,
    // and the padding in the last one must agree as well.
    EXPECT_EQ(std::vector<uint8_t>(forwarded.GetData(), forwarded.GetData() + 7), relayedBytes);

    // A group the sender's record does not receive: neither relayed nor run.
    Calls().clear();
    // Clears bit 0, which is group 0, in the first client's record alone; the other client's mask
    // stays as it was.
    server.GetPlayers()[0].receiveGroupMask = ~1u;
    ASSERT_TRUE(SendCall(session.Client(0), "Hit", CallParameters(id, kRPCAll | kRPCBuffered, [](netkit::BitStream& s) { WriteInt(s, 12); }),
                         session.ServerAddress()));
    // The server logs the refusal, which shows that the call arrived and was turned down, not lost
    // on the way.
    ASSERT_TRUE(session.Pump([&] { return session.Log().Contains("RPC Hit is ignored since the group of the network view is disabled."); }));
    session.Settle();
    EXPECT_TRUE(Calls().empty());
    EXPECT_TRUE(server.GetRPCBuffer().empty());
}

// ---- views and state ---------------------------------------------------------------------------

namespace
{
struct FakeAnimationProvider : AnimationStateNetworkProvider
{
    // Serves both directions: handed out when a view packs its state, replaced when a state is
    // applied.
    std::vector<AnimationStateNetworkRecord> states;
    int32_t GetNetworkStateCount(Component&) override { return int32_t(states.size()); }
    void GetNetworkStates(Component&, AnimationStateNetworkRecord* records, int32_t count) override
    {
        // Copies count entries from the start, so count must not be larger than what
        // GetNetworkStateCount returned.
        std::copy(states.begin(), states.begin() + count, records);
    }
    void SetNetworkStates(Component&, const AnimationStateNetworkRecord* records, int32_t count) override
    {
        states.assign(records, records + count);
    }
};

class NetworkTestAnimation : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkTestAnimation, Behaviour)
public:
    explicit NetworkTestAnimation(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}
    void AddToManager() override {}
    void RemoveFromManager() override {}
};
ORVEX_DEFINE_OBJECT_CLASS(NetworkTestAnimation)

// The animation module registers "Animation"; the stand-in takes the name when it is free.
void RegisterNetworkTestAnimation()
{
    // Checked first so that the name is not registered twice. The tests can then run both in a
    // program with the animation module and in one without it.
    if (GetTypeRegistry().FindTypeByName("Animation") == nullptr)
        RegisterObjectClass<NetworkTestAnimation>("Animation", 92603);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterNetworkTestAnimation);

// Skips the header of a state message: 27, the time, the identifier and the view ID.
void SkipStateHeader(netkit::BitStream& s)
{
    s.ResetReadPointer();
    // These 80 bits have a fixed layout. The view ID behind them is in compact form, so it is read
    // with its own function and not skipped by a count.
    s.IgnoreBits(8 + 64 + 8);
    NetworkViewID id;
    ReadViewIDCompact(id, s);
}
} // namespace

TEST(NetworkSessionViews, ObservedKindsPackTheirState)
{
    Session session;
    NetworkManager& server = session.Server();
    NetworkView& view = session.MakeView(server, NetworkViewID::Scene(0, 50));
    Transform& transform = view.GetGameObject().GetTransform();
    EXPECT_EQ(transform.GetInstanceID(), view.GetObserved()) << "a view without an observed component observes the transform";

    // Moves within 0.00001 (position, scale) and 0.0001 (rotation) send no update.
    netkit::BitStream stream;
    std::vector<uint8_t> image;
    transform.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    // The initial state also fills image, the baseline that the cases below are compared with.
    ASSERT_TRUE(view.WriteStateMessage(server, stream, &image, nullptr, 0, kIdInitialState));
    struct Case
    {
        const char* name;
        Vector3f position;
        Quaternionf rotation;
        Vector3f scale;
        bool changed;
    };
    // The first row moves position and scale by 0.000009 and the rotation by 0.00009, just inside
    // the limits, and must send nothing. Each other row moves one part alone past its limit, by
    // 0.0001, or 0.0002 for the rotation, and must send.
    const Case cases[] = {
        { "within", Vector3f(1.000009f, 2.0f, 3.0f), Quaternionf(0.00009f, 0.0f, 0.0f, 1.0f), Vector3f(1.000009f, 1.0f, 1.0f), false },
        { "position beyond", Vector3f(1.0001f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), true },
        { "rotation beyond", Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0002f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0f), true },
        { "scale beyond", Vector3f(1.0f, 2.0f, 3.0f), Quaternionf(0.0f, 0.0f, 0.0f, 1.0f), Vector3f(1.0f, 1.0f, 1.0001f), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        transform.SetLocalPositionRotationScale(c.position, c.rotation, c.scale);
        // A separate buffer, so image stays the baseline and the moves are not measured from one
        // row to the next.
        std::vector<uint8_t> next;
        EXPECT_EQ(c.changed, view.WriteStateMessage(server, stream, &next, image.data(), int32_t(image.size()), kIdStateUpdate));
    }

    // Three animation states pack three (bool, float, float) records in the provider's order.
    FakeAnimationProvider provider;
    provider.states = { { true, 0.5f, 1.0f }, { false, 0.25f, 2.0f }, { true, 1.0f, 3.0f } };
    // Kept because the provider is global: it is put back below, before the fake goes out of
    // scope.
    AnimationStateNetworkProvider* previous = GetAnimationStateNetworkProvider();
    SetAnimationStateNetworkProvider(&provider);
    const RuntimeTypeInfo* animationType = GetTypeRegistry().FindTypeByName("Animation");
    ASSERT_NE(nullptr, animationType);
    GameObject* animated = session.MakeGameObject("animated");
    Component* animation = AddComponentUnchecked(*animated, animationType);
    ASSERT_NE(nullptr, animation);
    view.SetObserved(animation->GetInstanceID());
    ASSERT_TRUE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdStateUpdate));
    SkipStateHeader(stream);
    // Reads from the stream that the view has just written; the final true makes this packer a
    // reader.
    StatePacker reader(stream, nullptr, 0, nullptr, true);
    for (const AnimationStateNetworkRecord& expected : provider.states)
    {
        AnimationStateNetworkRecord r{};
        reader.SerializeBool(r.enabled);
        reader.SerializeFloat(r.value);
        reader.SerializeFloat(r.time);
        EXPECT_EQ(expected.enabled, r.enabled);
        EXPECT_EQ(expected.value, r.value);
        EXPECT_EQ(expected.time, r.time);
    }
    // Nothing is left over, so the message ends with the third record.
    EXPECT_EQ(0u, stream.GetNumberOfUnreadBits());
    SetAnimationStateNetworkProvider(previous);
    EXPECT_FALSE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdStateUpdate)) << "no provider, no state";

    // Any other component is reported at every pack and sends nothing.
    Component* probe = AddComponentUnchecked(*animated, NetworkSessionProbe::GetTypeStatic());
    view.SetObserved(probe->GetInstanceID());
    // Two attempts and two log lines, so the report is not held back after the first.
    for (int i = 0; i < 2; ++i)
        EXPECT_FALSE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdStateUpdate));
    EXPECT_EQ(2u, session.Log().Count("Network View synchronization of  NetworkSessionProbe is not supported. Pack the state manually from a script."));

    // A script on an inactive game object adds no state.
    GameObject* scripted = session.MakeGameObject("scripted");
    // The behaviour sits on a game object of its own, apart from the view's, so it can be made
    // inactive without touching the view.
    MonoBehaviour* behaviour = static_cast<MonoBehaviour*>(AddComponent(*scripted, MonoBehaviour::GetTypeStatic()));
    behaviour->SetScriptClass(NetClasses().serialize);
    view.SetObserved(behaviour->GetInstanceID());
    Calls().clear();
    EXPECT_TRUE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdStateUpdate));
    EXPECT_EQ(std::vector<std::string>{ "NetSerialize.OnSerializeNetworkView:-1" }, Calls());
    scripted->SetActive(false);
    EXPECT_FALSE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdStateUpdate));
}

namespace
{
struct FakePhysicsModule : PhysicsModule
{
    // The numbers differ between position and the two velocities, so fields swapped on the way
    // would not compare equal.
    RigidbodyState reported{ Vector3f(1, 2, 3), Quaternionf(0, 0, 0, 1), Vector3f(4, 5, 6), Vector3f(7, 8, 9) };
    RigidbodyState set{};
    int sets = 0;
    void GetRigidbodyState(const Rigidbody&, RigidbodyState& state) override { state = reported; }
    void SetRigidbodyState(Rigidbody&, const RigidbodyState& state) override
    {
        set = state;
        // Counts the writes, so the test can tell one application of the state from none or
        // several.
        ++sets;
    }
};
} // namespace

TEST(NetworkSessionViews, ARigidBodyTravelsThroughThePhysicsModule)
{
    Session session;
    NetworkManager& server = session.Server();
    const RuntimeTypeInfo* rigidbodyType = GetTypeRegistry().FindTypeByName("Rigidbody");
    if (rigidbodyType == nullptr)
        GTEST_SKIP() << "this program has no Rigidbody class";
    NetworkView& view = session.MakeView(server, NetworkViewID::Scene(0, 110));
    // Made without a game object and not noted by the session, so the test has to free it itself
    // at the end.
    Object* body = Object::Produce(rigidbodyType);
    ASSERT_NE(nullptr, body);
    view.SetObserved(body->GetInstanceID());
    FakePhysicsModule physics;
    PhysicsModule* previous = GetPhysicsModule();
    SetPhysicsModule(&physics);
    netkit::BitStream stream;
    EXPECT_TRUE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdInitialState));
    // Read back into the module: position, rotation, velocity, angular velocity.
    SkipStateHeader(stream);
    NetworkMessageInfo info{ -1.0, 0, view.GetViewID() };
    StatePacker reader(stream, nullptr, 0, nullptr, true);
    Component& component = *static_cast<Component*>(body);
    ASSERT_EQ(kObservedRigidbody, GetObservedKind(&component));
    // The same function packs and applies a state. With a reading packer it ends in
    // SetRigidbodyState, where the fake keeps what it was given.
    SerializeObservedState(component, kObservedRigidbody, reader, info);
    EXPECT_EQ(1, physics.sets);
    EXPECT_EQ(physics.reported.position, physics.set.position);
    EXPECT_EQ(physics.reported.velocity, physics.set.velocity);
    EXPECT_EQ(physics.reported.angularVelocity, physics.set.angularVelocity);
    SetPhysicsModule(previous);
    // Without a module there is no state to send. The second half of the condition lets the check
    // pass in a program that had a physics module of its own to go back to.
    EXPECT_FALSE(view.WriteStateMessage(server, stream, nullptr, nullptr, 0, kIdInitialState) && previous == nullptr) << "no module, no state";
    // Unhooked before the body is freed, so the view is not left observing an object that is gone.
    view.SetObserved(0);
    Object::DestroyAndFree(body);
}

TEST(NetworkSessionViews, StateReachesThePlayersInScope)
{
    Session session;
    NetworkManager& server = session.Server();
    NetworkManager* joined = session.Join();
    ASSERT_NE(nullptr, joined);
    NetworkManager& client = *joined;
    client.SetDebugLevel(2);
    const NetworkViewID id = NetworkViewID::Scene(0, 60);
    NetworkView& served = session.MakeView(server, id);
    NetworkView& mirrored = session.MakeView(client, id);
    EXPECT_EQ(server.GetPeer().GetOwnAddress(), served.GetOwnerAddress()) << "scene views belong to the server";
    // On a client the owner of a scene view stays unset, which reads as binary address 0.
    EXPECT_EQ(0u, mirrored.GetOwnerAddress().binaryAddress);
    Transform& source = served.GetGameObject().GetTransform();
    Transform& copy = mirrored.GetGameObject().GetTransform();
    // The client logs this when a state arrives, so counting it counts messages and does not
    // depend on what they did to the transform.
    const char* received = "Received state update for view ID SceneID: 60 Level Prefix: 0";
    float now = 1000.0f;
    auto round = [&] {
        // 0.1 s is longer than the send interval of 1/15 s, about 0.067 s, so these rounds are
        // free to send.
        now += 0.1f;
        server.SendStateRound(now);
    };

    source.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    round();
    ASSERT_TRUE(session.Pump([&] { return session.Log().Count(received) == 1; }));
    EXPECT_TRUE(mirrored.HasReceivedInitialState());
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), copy.GetLocalPosition());
    // One player has joined, so there is one bit, and it is set: scope index 0 has been sent its
    // initial state.
    ASSERT_EQ(1u, served.GetInitialStateBits().Size());
    EXPECT_TRUE(served.GetInitialStateBits().Test(0));

    // Unchanged: no update at all.
    round();
    // Settling gives an update that was sent by mistake the time to arrive; the count has to stay
    // at 1.
    session.Settle();
    EXPECT_EQ(1u, session.Log().Count(received));

    // Changed: an update.
    source.SetLocalPosition(Vector3f(4.0f, 2.0f, 3.0f));
    round();
    ASSERT_TRUE(session.Pump([&] { return session.Log().Count(received) == 2; }));
    EXPECT_EQ(Vector3f(4.0f, 2.0f, 3.0f), copy.GetLocalPosition());

    // Out of scope: nothing; back in: an update again, not a second initial state.
    server.SetScope(served, 0, false);
    source.SetLocalPosition(Vector3f(5.0f, 2.0f, 3.0f));
    round();
    session.Settle();
    EXPECT_EQ(2u, session.Log().Count(received));
    server.SetScope(served, 0, true);
    // Cleared on the client alone, to tell two messages apart that look the same once applied: an
    // initial state would be taken now, while an update is refused with a log line. The server's
    // own bit is still set, so it sends an update.
    mirrored.SetReceivedInitialState(false);
    round();
    ASSERT_TRUE(session.Pump([&] { return session.Log().Contains("no initial state has ever been sent"); }))
        << "the resumed state is an update, which a view without its initial state refuses";
    EXPECT_EQ(Vector3f(4.0f, 2.0f, 3.0f), copy.GetLocalPosition());

    // The send rate: a round exactly 1 / 15 s after the last sends nothing.
    mirrored.SetReceivedInitialState(true);
    source.SetLocalPosition(Vector3f(6.0f, 2.0f, 3.0f));
    // now itself is not moved forward here, so the next round comes at now + 0.1, which is past
    // the interval, and delivers the change held back in this one.
    server.SendStateRound(now + 1.0f / 15.0f);
    session.Settle();
    EXPECT_EQ(Vector3f(4.0f, 2.0f, 3.0f), copy.GetLocalPosition());
    round();
    ASSERT_TRUE(session.Pump([&] { return copy.GetLocalPosition() == Vector3f(6.0f, 2.0f, 3.0f); }));
}

// The state round of the network manager's frame update (game manager 13, player-loop slot
// 63): a server's views reach its client only in frames in which the world plays.
TEST(NetworkSessionViews, TheFrameSendsStateOnlyWhileTheWorldPlays)
{
    Session session;
    NetworkManager* joined = session.Join();
    ASSERT_NE(nullptr, joined);
    NetworkManager& server = session.Server();
    Object* const savedManager = FindGameManager(kNetworkManagerSlot);
    // The frame update works on the manager in this slot, so the session's server is put there and
    // the former one goes back at the end.
    SetGameManager(kNetworkManagerSlot, &server);
    // Static, because the lambda handed over below has no captures and still has to reach the
    // flag.
    static bool s_Playing = false;
    SetWorldPlayingFunction([] { return s_Playing; });
    const NetworkViewID id = NetworkViewID::Scene(0, 61);
    Transform& source = session.MakeView(server, id).GetGameObject().GetTransform();
    Transform& copy = session.MakeView(*joined, id).GetGameObject().GetTransform();
    source.SetLocalPosition(Vector3f(1.0f, 2.0f, 3.0f));
    auto frame = [&] {
        // Runs the player loop, which updates the server through its slot. The client is in no
        // slot and is updated by hand.
        session.Host().Frame(0.1);
        joined->NetworkUpdate();
        netkit::SleepMs(1);
    };

    s_Playing = false;
    // 20 frames of 0.1 s, each longer than the send interval, would have delivered the position
    // many times over if the flag were ignored.
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_EQ(Vector3f(0.0f, 0.0f, 0.0f), copy.GetLocalPosition()) << "a frame in which the world does not play sends no state";
    s_Playing = true;
    // A deadline of 5 s on the real clock, so a failure ends in the check below and not in an
    // endless loop.
    const uint64_t until = netkit::GetTimeMs() + 5000;
    while (copy.GetLocalPosition() != Vector3f(1.0f, 2.0f, 3.0f) && netkit::GetTimeMs() < until)
        frame();
    EXPECT_EQ(Vector3f(1.0f, 2.0f, 3.0f), copy.GetLocalPosition());

    // Both settings are global. Without this the slot would go on pointing at a server that the
    // session is about to destroy.
    SetWorldPlayingFunction(nullptr);
    SetGameManager(kNetworkManagerSlot, savedManager);
}

TEST(NetworkSessionViews, StateThatMayNotBeAppliedIsRefused)
{
    Session session;
    NetworkManager& server = session.Server();
    NetworkManager* joined = session.Join();
    ASSERT_NE(nullptr, joined);
    NetworkManager& client = *joined;
    const NetworkViewID reliable = NetworkViewID::Scene(0, 70);
    const NetworkViewID unreliable = NetworkViewID::Scene(0, 71);
    NetworkView& servedReliable = session.MakeView(server, reliable);
    // The empty list means no behaviours and 0 is the group; the synchronization mode is what sets
    // this pair apart from the reliable one.
    NetworkView& servedUnreliable = session.MakeView(server, unreliable, {}, 0, kNetworkSyncUnreliable);
    NetworkView& mirroredReliable = session.MakeView(client, reliable);
    NetworkView& mirroredUnreliable = session.MakeView(client, unreliable, {}, 0, kNetworkSyncUnreliable);
    const Vector3f moved(7.0f, 8.0f, 9.0f);

    // An update before any initial state: refused in reliable delta mode, applied otherwise.
    struct Case
    {
        NetworkView* served;
        NetworkView* mirrored;
        bool applied;
    };
    for (const Case& c : { Case{ &servedReliable, &mirroredReliable, false }, Case{ &servedUnreliable, &mirroredUnreliable, true } })
    {
        SCOPED_TRACE(c.applied);
        c.served->GetGameObject().GetTransform().SetLocalPosition(moved);
        netkit::BitStream message;
        // Written and sent by hand with the update identifier, because a state round would begin
        // with an initial state for a new player.
        ASSERT_TRUE(c.served->WriteStateMessage(server, message, nullptr, nullptr, 0, kIdStateUpdate));
        ASSERT_TRUE(server.GetPeer().Send(message, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, session.AddressOf(client), false));
        // The receiving view's position is noted so that the refusal can be shown to leave it
        // where it was.
        const Vector3f before = c.mirrored->GetGameObject().GetTransform().GetLocalPosition();
        if (c.applied)
            ASSERT_TRUE(session.Pump([&] { return c.mirrored->GetGameObject().GetTransform().GetLocalPosition() == moved; }));
        else
        {
            // The refusal leaves no trace in the view, so its log line is what tells the test that
            // the message has arrived.
            ASSERT_TRUE(session.Pump([&] {
                return session.Log().Contains("Received state update for view ID SceneID: 70 Level Prefix: 0 but no initial state has ever "
                                              "been sent. Ignoring message.");
            }));
            EXPECT_EQ(before, c.mirrored->GetGameObject().GetTransform().GetLocalPosition());
        }
    }

    // A client's state for a view it does not own is dropped by the server.
    mirroredReliable.GetGameObject().GetTransform().SetLocalPosition(Vector3f(-1.0f, -1.0f, -1.0f));
    netkit::BitStream forged;
    // Sent as an initial state, so it cannot be turned down for lack of one; ownership is what has
    // to stop it.
    ASSERT_TRUE(mirroredReliable.WriteStateMessage(client, forged, nullptr, nullptr, 0, kIdInitialState));
    ASSERT_TRUE(client.GetPeer().Send(forged, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, session.ServerAddress(), false));
    ASSERT_TRUE(session.Pump([&] { return session.Log().Contains("which does not own it. Packet was ignored."); }));
    EXPECT_EQ(moved, servedReliable.GetGameObject().GetTransform().GetLocalPosition());
    EXPECT_FALSE(servedReliable.HasReceivedInitialState());

    // The owner's state is applied: a view in the client's batch.
    NetworkViewID owned;
    // The ID comes from a batch that the server gave to this client, and the batch is how the
    // server knows the owner of a view nobody told it about.
    ASSERT_TRUE(client.GetViewIDAllocator().AllocateViewID(owned));
    NetworkView& ownedOnClient = session.MakeView(client, owned);
    NetworkView& ownedOnServer = session.MakeView(server, owned);
    EXPECT_EQ(session.AddressOf(client), ownedOnServer.GetOwnerAddress());
    ownedOnClient.GetGameObject().GetTransform().SetLocalPosition(Vector3f(3.0f, 3.0f, 3.0f));
    // The client's player list holds the server's record, so its state round goes to the server.
    client.SendStateRound(2000.0f);
    ASSERT_TRUE(session.Pump([&] { return ownedOnServer.GetGameObject().GetTransform().GetLocalPosition() == Vector3f(3.0f, 3.0f, 3.0f); }));

    // Nobody connected: no round.
    server.GetPlayers().clear();
    // The server's player list has just been emptied by hand while the connection itself is still
    // up, so a message sent by mistake would get through and move the client's view from its old
    // position.
    servedUnreliable.GetGameObject().GetTransform().SetLocalPosition(Vector3f(0.0f, 0.0f, 0.0f));
    server.SendStateRound(3000.0f);
    session.Settle();
    EXPECT_EQ(moved, mirroredUnreliable.GetGameObject().GetTransform().GetLocalPosition());
}

TEST(NetworkSessionViews, AViewDestroyedWhileStateIsPackedIsSkipped)
{
    Session session;
    NetworkManager& server = session.Server();
    ASSERT_NE(nullptr, session.Join());
    const NetScriptClasses& k = NetClasses();
    struct Case
    {
        const char* name;
        bool destroysItself;
    };
    uint32_t next = 90;
    for (const Case& c : { Case{ "a later view of the round", false }, Case{ "the view being packed", true } })
    {
        SCOPED_TRACE(c.name);
        NetworkView& packing = session.MakeView(server, NetworkViewID::Scene(0, next++), { k.destroyer });
        // Component 2 is the behaviour, behind Transform and NetworkView. Observing it makes the
        // state round run its OnSerializeNetworkView, which destroys the target.
        packing.SetObserved(packing.GetGameObject().GetComponentPtrAtIndex(2)->GetInstanceID());
        NetworkView& later = session.MakeView(server, NetworkViewID::Scene(0, next++));
        // Instance IDs are taken now, because one of the two view references is dead after the
        // round.
        const int32_t packingObject = packing.GetGameObject().GetInstanceID();
        const int32_t laterObject = later.GetGameObject().GetInstanceID();
        DestroyTarget() = c.destroysItself ? packingObject : laterObject;
        // next grows by two per case, so the rounds run at 920 and 940 and the send interval has
        // passed in both.
        server.SendStateRound(float(next) * 10.0f);
        EXPECT_EQ(nullptr, Object::IDToPointer(c.destroysItself ? packingObject : laterObject));
        EXPECT_EQ(0, DestroyTarget());
        session.Settle(5);
        // Whichever object survived is removed, so its view takes no part in the next case.
        if (Object* o = Object::IDToPointer(packingObject))
            DestroyObjectHighLevel(o, true);
        if (Object* o = Object::IDToPointer(laterObject))
            DestroyObjectHighLevel(o, true);
    }
}

TEST(NetworkSessionViews, AScopeIndexGivenOutAgainStartsWithoutTheInitialState)
{
    Session session;
    NetworkManager& server = session.Server();
    NetworkView& view = session.MakeView(server, NetworkViewID::Scene(0, 80));
    // Taken without a connection; the record pushed below makes index 0 belong to a player that
    // can then be removed.
    EXPECT_EQ(0, server.AllocateScopeIndex());
    // Both bits are set to the opposite of what a new player should find, so the checks can tell a
    // reset from bits that were never touched.
    server.SetInitialStateSent(view, 0, true);
    server.SetScope(view, 0, false);
    PlayerRecord leaving;
    leaving.scopeIndex = 0;
    leaving.address = networksessiontest::Loopback(5000);
    server.GetPlayers().push_back(leaving);
    server.RemovePlayerByAddress(leaving.address);
    // Removing the player has freed the index. Its next holder must not inherit the bits: a
    // leftover initial-state bit would keep the first full state from that player, and a leftover
    // scope bit would hide the view.
    EXPECT_EQ(0, server.AllocateScopeIndex());
    EXPECT_FALSE(view.GetInitialStateBits().Test(0));
    EXPECT_TRUE(view.GetScopeBits().Test(0));
    // An index beyond the scope bits is in scope and stays so.
    EXPECT_TRUE(view.IsPlayerInScope(server, 5));
    // Asking about index 5 has made the bits grow to cover 0 to 5, which is 6 of them.
    EXPECT_EQ(6u, view.GetScopeBits().Size());
    EXPECT_TRUE(view.GetScopeBits().Test(5));
    // A disconnect frees the initial-state bits and forgets the owner.
    view.SetOwnerAddress(networksessiontest::Loopback(5001));
    server.Disconnect(0, false);
    EXPECT_EQ(0u, view.GetInitialStateBits().Size());
    EXPECT_EQ(0u, view.GetOwnerAddress().binaryAddress);
}

// ---- instantiation -----------------------------------------------------------------------------

namespace
{
// Builds the parameters of __RPCNetworkInstantiate in wire order: group, prefab GUID, component
// index, position, rotation, a count, and that many view IDs. The tests pass 255 as the index to
// clone the prefab's root, and a small number to go by one of its components.
netkit::BitStream InstantiateParameters(int32_t group, const OrvexGUID& guid, uint8_t component, const std::vector<NetworkViewID>& ids)
{
    netkit::BitStream s;
    s.WriteInt32(group);
    for (uint32_t word : guid.data)
        s.WriteUInt32(word);
    s.WriteUInt8(component);
    for (float f : { 1.0f, 2.0f, 3.0f, 0.0f, 0.0f, 0.0f, 1.0f })
        s.WriteFloat(f);
    s.WriteInt32(int32_t(ids.size()));
    for (const NetworkViewID& id : ids)
        WriteViewIDCompact(id, s);
    return s;
}

GameObject* FindGameObjectNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    // Searches the whole process, so it cannot tell which manager made a clone. The tests allow
    // for that by giving the prefab a name of its own.
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    for (Object* o : objects)
        if (std::strcmp(static_cast<GameObject*>(o)->GetName(), name) == 0)
            return static_cast<GameObject*>(o);
    return nullptr;
}

size_t CountObjectsNamed(const char* name)
{
    dynamic_array<Object*> objects(kMemTempAlloc);
    Object::FindObjectsOfType(GameObject::GetTypeStatic(), objects);
    size_t n = 0;
    for (Object* o : objects)
        n += std::strcmp(static_cast<GameObject*>(o)->GetName(), name) == 0;
    return n;
}
} // namespace

TEST(NetworkSessionInstantiate, PrefabsAreClonedWithTheCreatorsViewIDs)
{
    Session session;
    NetworkManager& server = session.Server();
    ASSERT_NE(nullptr, session.Join());
    NetworkManager& client = session.Client(0);
    // The prefab: three views, the second on a child.
    GameObject* prefab = session.MakeGameObject("Crate");
    AddComponentUnchecked(*prefab, NetworkView::GetTypeStatic());
    GameObject* child = session.MakeGameObject("Lid");
    child->GetTransform().SetParent(&prefab->GetTransform());
    AddComponentUnchecked(*child, NetworkView::GetTypeStatic());
    // The root's second view is added after the child's view, so the order of creation differs
    // from the order of the hierarchy and the IDs show which of the two is followed.
    AddComponentUnchecked(*prefab, NetworkView::GetTypeStatic());
    OrvexGUID guid{};
    guid.data[0] = 0xC0FFEEu;
    // Both managers point at the same prefab object, because they share a process. The GUID is
    // what travels, and each side looks it up in its own table.
    for (NetworkManager* m : { &server, &client })
        m->GetAssetToPrefab().emplace(guid, PPtr<GameObject>(prefab->GetInstanceID()));
    const NetworkViewID a = NetworkViewID::Allocated(5);
    const NetworkViewID b = NetworkViewID::Allocated(6);

    // Two IDs for three views: the first two in hierarchy order take them.
    ASSERT_TRUE(SendCall(client, "__RPCNetworkInstantiate", InstantiateParameters(0, guid, 255, { a, b }), session.ServerAddress()));
    // One clone, the server's: the client that sent the call is not sent it back.
    ASSERT_TRUE(session.Pump([&] { return CountObjectsNamed("Crate(Clone)") == 1; }));
    EXPECT_TRUE(session.Log().Contains("Network.Instantiate received non-matching number of view id's as contained in prefab"));
    ASSERT_EQ(1u, server.GetRPCBuffer().size()) << "the server buffers instantiations";
    EXPECT_EQ("__RPCNetworkInstantiate", std::string(server.GetRPCBuffer()[0].name.c_str()));
    // Depth first, a game object's components before its children: the root's two views
    // take the IDs, the child's gets none.
    GameObject* clone = FindGameObjectNamed("Crate(Clone)");
    ASSERT_NE(nullptr, clone);
    std::vector<NetworkViewID> rootIDs;
    // Collects the views in component order, to be compared with the order in which the IDs were
    // sent.
    for (size_t i = 0; i < clone->GetComponentCount(); ++i)
        if (NetworkView* v = dynamic_pptr_cast<NetworkView>(clone->GetComponentPtrAtIndex(i)))
            rootIDs.push_back(v->GetViewID());
    EXPECT_EQ((std::vector<NetworkViewID>{ a, b }), rootIDs);
    ASSERT_EQ(1u, clone->GetTransform().GetChildrenCount());
    NetworkView* childView = clone->GetTransform().GetChild(0).GetGameObject().QueryComponent<NetworkView>();
    ASSERT_NE(nullptr, childView);
    EXPECT_EQ(NetworkViewID(), childView->GetViewID());

    // Component index 0 clones the game object of the first component.
    ASSERT_TRUE(SendCall(client, "__RPCNetworkInstantiate", InstantiateParameters(0, guid, 0, {}), session.ServerAddress()));
    // Component 0 is the Transform of the root, so the same object is cloned and the count goes to
    // 2. The call after this one names index 9, which lies past the root's three components.
    ASSERT_TRUE(session.Pump([&] { return CountObjectsNamed("Crate(Clone)") == 2; }));
    ASSERT_TRUE(SendCall(client, "__RPCNetworkInstantiate", InstantiateParameters(0, guid, 9, {}), session.ServerAddress()));
    ASSERT_TRUE(session.Pump([&] { return session.Log().Contains("Network.Instantiate component index is out of bounds."); }));

    // A disabled group creates nothing and is neither relayed nor buffered.
    const size_t buffered = server.GetRPCBuffer().size();
    // Clears bit 2 for the sending client, and the call below names group 2.
    server.GetPlayers()[0].receiveGroupMask = ~(1u << 2);
    server.SetDebugLevel(1);
    ASSERT_TRUE(SendCall(client, "__RPCNetworkInstantiate", InstantiateParameters(2, guid, 255, {}), session.ServerAddress()));
    ASSERT_TRUE(session.Pump([&] { return session.Log().Contains("Network.Instantiate was ignored since the group of the network view is disabled."); }));
    // Still the two clones from before.
    EXPECT_EQ(2u, CountObjectsNamed("Crate(Clone)"));
    EXPECT_EQ(buffered, server.GetRPCBuffer().size());
    // Clones are not on the session's list, so the test removes them itself, one search at a time
    // until none is found.
    while (GameObject* clone = FindGameObjectNamed("Crate(Clone)"))
        DestroyObjectHighLevel(clone, true);
}

// The clone's views hold the creator's IDs before anything of the clone wakes, and its scripts
// hear OnNetworkInstantiate after their Awake, with the creator as the sender.
TEST(NetworkSessionInstantiate, ClonesWakeWithTheirViewIDsAndHearWhoCreatedThem)
{
    Session session;
    ASSERT_NE(nullptr, session.Join());
    NetworkManager& server = session.Server();
    GameObject* prefab = session.MakeGameObject("Spawn");
    AddComponentUnchecked(*prefab, NetworkView::GetTypeStatic());
    // This script records what it sees in Awake and in OnNetworkInstantiate, and the order of the
    // two records is part of the check.
    static_cast<MonoBehaviour*>(AddComponent(*prefab, MonoBehaviour::GetTypeStatic()))->SetScriptClass(NetClasses().spawned);
    OrvexGUID guid{};
    guid.data[0] = 0x5EEDu;
    // The server is the one that makes the clone here, so the client needs no entry in its own
    // table.
    server.GetAssetToPrefab().emplace(guid, PPtr<GameObject>(prefab->GetInstanceID()));
    Calls().clear();

    ASSERT_TRUE(SendCall(session.Client(0), "__RPCNetworkInstantiate", InstantiateParameters(0, guid, 255, { NetworkViewID::Allocated(5) }),
                         session.ServerAddress(), 4000));
    ASSERT_TRUE(session.Pump([&] { return CountObjectsNamed("Spawn(Clone)") == 1; }));
    // Both records name view 5. The first shows that the ID was there at Awake, the second adds
    // the creator, player 1, although the server did the cloning.
    EXPECT_EQ((std::vector<std::string>{ "NetSpawned.Awake:Spawn(Clone),AllocatedID: 5", "NetSpawned.OnNetworkInstantiate:1,AllocatedID: 5" }),
              Calls());
    while (GameObject* clone = FindGameObjectNamed("Spawn(Clone)"))
        DestroyObjectHighLevel(clone, true);
}

TEST(NetworkSessionInstantiate, DestroyingAGoneViewIsStillForwarded)
{
    Session session;
    NetworkManager& server = session.Server();
    ASSERT_NE(nullptr, session.Join());
    ASSERT_NE(nullptr, session.Join());
    NetworkManager& other = session.Client(1);
    other.SetDebugLevel(2);
    netkit::BitStream parameters;
    WriteViewIDCompact(NetworkViewID::Allocated(99), parameters);
    ASSERT_TRUE(SendCall(session.Client(0), "__RPCNetworkDestroy", parameters, session.ServerAddress()));
    // Logged once by the server and once by the second client: failing to find the view does not
    // stop the server from passing the call on.
    ASSERT_TRUE(session.Pump([&] { return session.Log().Count("Couldn't perform remote Network.Destroy because the network view 'AllocatedID: 99' could not be located.") == 2; }))
        << "the server forwards it to the other client";

    // A view that exists is destroyed with its game object.
    NetworkView& view = session.MakeView(other, NetworkViewID::Allocated(98));
    // Kept as an ID because the view dies with its object; the lookup then has to give null.
    const int32_t go = view.GetGameObject().GetInstanceID();
    netkit::BitStream destroy;
    WriteViewIDCompact(NetworkViewID::Allocated(98), destroy);
    // Sent by the first client while the view exists on the second alone, so the call has to pass
    // through a server that has no such view.
    ASSERT_TRUE(SendCall(session.Client(0), "__RPCNetworkDestroy", destroy, session.ServerAddress()));
    ASSERT_TRUE(session.Pump([&] { return Object::IDToPointer(go) == nullptr; }));
    (void)server;
}

// ---- kit events --------------------------------------------------------------------------------

TEST(NetworkSession, FailedConnectionsAreReportedToScripts)
{
    Session session;
    // Neither connected nor made a server, so the messages meet a manager in its starting state.
    NetworkManager manager(kMemDefault);
    struct Case
    {
        uint8_t id;
        const char* logged;
    };
    // The identifier, then the text that must be logged. The password refusal, 23, gets the
    // wording for a remote system because the packet does not come from the proxy's address.
    const Case cases[] = {
        { 15, "The connection request to 127.0.0.1:4100 failed. Are you sure the server can be connected to?" },
        { 16, "Failed to connect to 127.0.0.1:4100 because this system is already connected." },
        { 18, "The system we attempted to connect to is not accepting new connections." },
        { 21, "We preset an RSA public key which does not match what the system we connected to is using." },
        { 22, "We are banned from the system we attempted to connect to." },
        { 23, "The remote system is using a password and has refused our connection because we did not set the correct password." },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.id));
        // Cleared for each case, so a count of 1 belongs to this identifier.
        HeardMessages().clear();
        uint8_t byte = c.id;
        netkit::Packet packet;
        packet.data = &byte;
        packet.length = 1;
        packet.systemAddress = networksessiontest::Loopback(4100);
        manager.HandleMessage(packet);
        EXPECT_TRUE(session.Log().Contains(c.logged));
        // The message's argument is the kit identifier itself, which is how a script learns the
        // reason.
        EXPECT_EQ(1u, CountHeard("OnFailedToConnect", c.id));
    }
    // A client takes no incoming connection.
    uint8_t incoming = netkit::kKitNewIncomingConnection;
    netkit::Packet packet;
    packet.data = &incoming;
    packet.length = 1;
    packet.systemAddress = networksessiontest::Loopback(4100);
    manager.HandleMessage(packet);
    EXPECT_TRUE(session.Log().Contains("New incoming connection but not a server."));
}

TEST(NetworkSession, AClientWhoseServerLeavesEndsItsSession)
{
    Session session;
    NetworkManager* client = session.Join();
    ASSERT_NE(nullptr, client);
    // The join has left messages behind; what the disconnect raises is to be counted alone.
    HeardMessages().clear();
    session.Server().Disconnect(200, true);
    // HandleConnectionEnded raises its message before it resets the type, so once the type has
    // changed the client's message can be counted.
    ASSERT_TRUE(session.Pump([&] { return client->GetPeerType() == kDisconnected; }));
    EXPECT_TRUE(client->GetPlayers().empty());
    EXPECT_TRUE(session.Log().Contains("The server has disconnected from the client. Most likely the server has shut down."));
    // The server's own disconnect raises it too, in this one process.
    EXPECT_EQ(2u, CountHeard("OnDisconnectedFromServer", netkit::kKitDisconnected));
}

// ---- proxy relay -------------------------------------------------------------------------------

// The client's initialisation through the proxy carries whether NAT punch-through is attached
// when the connection is accepted.
TEST(NetworkSessionProxy, TheProxiedInitialisationSaysWhetherNatPunchthroughIsInUse)
{
    // A session and a proxy of their own for each value, so the second pass cannot read what the
    // first one left in the proxy.
    for (const bool nat : { false, true })
    {
        SCOPED_TRACE(nat ? "NAT punch-through attached" : "no NAT punch-through");
        Session session;
        FakeProxy proxy;
        ASSERT_TRUE(proxy.IsStarted());
        // The proxy answers when a round runs this service, so it advances together with the
        // managers.
        session.AddService([&] { proxy.Service(); });
        NetworkManager& server = session.Server();
        server.SetProxyAddress(proxy.Address());
        server.SetUseProxy(true);
        ASSERT_TRUE(server.GetPeer().Connect("127.0.0.1", proxy.Address().port, ""));
        // The relay port arrives with the proxy's answer to the server. Waiting for it makes sure
        // the server is ready to be reached before the client asks for it.
        ASSERT_TRUE(session.Pump([&] { return server.GetRelayPort() == FakeProxy::kRelayPort; }));
        // Connecting detaches the plug-in; it is attached again while the connection is made.
        NetworkManager* client = session.Join(
            [&](NetworkManager& m) {
                m.SetUseProxy(true);
                m.SetProxyAddress(proxy.Address());
            },
            [&](NetworkManager& m) { m.SetNatPunchthrough(nat); });
        ASSERT_NE(nullptr, client);
        // 1 and 0 are what the proxy read from the NAT bit in the client's request.
        EXPECT_EQ(nat ? 1 : 0, proxy.LastInitUsedNat());
    }
}

TEST(NetworkSessionProxy, ProxiedClientsJoinAndAreReachedThroughTheProxy)
{
    Session session;
    FakeProxy proxy;
    ASSERT_TRUE(proxy.IsStarted());
    session.AddService([&] { proxy.Service(); });
    NetworkManager& server = session.Server();
    server.SetDebugLevel(2);
    server.SetProxyAddress(proxy.Address());
    server.SetUseProxy(true);
    ASSERT_TRUE(server.GetPeer().Connect("127.0.0.1", proxy.Address().port, ""));
    ASSERT_TRUE(session.Pump([&] { return server.GetRelayPort() == FakeProxy::kRelayPort; }));
    EXPECT_EQ(1u, CountHeard("OnServerInitialized", -2));

    // The call name is registered before connecting, while the view is made after the join: no
    // call is buffered yet, so nothing looks for the view earlier.
    NetworkManager* client = session.Join([&](NetworkManager& m) {
        m.SetUseProxy(true);
        m.SetProxyAddress(proxy.Address());
        m.RegisterRPCName("Hit");
    });
    ASSERT_NE(nullptr, client);
    EXPECT_EQ(1u, proxy.CountReceived(kIdProxiedClientInitialization));
    // The server knows the client by its own address, as relayed.
    ASSERT_EQ(1u, server.GetPlayers().size());
    // The packet came from the proxy, yet the record holds the client's own address, which
    // AcceptClient took from the relayed message.
    EXPECT_EQ(session.AddressOf(*client), server.GetPlayers()[0].address);
    EXPECT_TRUE(server.GetPlayers()[0].relayedThroughProxy);
    EXPECT_EQ(proxy.Address(), client->GetServerAddress()) << "the client talks to the proxy";
    EXPECT_EQ(1, client->GetPlayerID());

    // Calls to the client go to the proxy wrapped in 134; the client's calls come back in 135.
    const NetScriptClasses& k = NetClasses();
    const NetworkViewID id = NetworkViewID::Scene(0, 100);
    session.MakeView(server, id, { k.target });
    session.MakeView(*client, id, { k.target });
    server.RegisterRPCName("Hit");
    // The join has already sent wrapped messages, so the call is measured as one more than this
    // count.
    const size_t wrapped = proxy.CountReceived(kIdRelayThroughProxy);
    server.SendRPCToPlayers("Hit", CallParameters(id, kRPCOthers, [](netkit::BitStream& s) { WriteInt(s, 31); }), netkit::kPriorityHigh,
                            netkit::SystemAddress::Unassigned(), 1, 0);
    ASSERT_TRUE(session.Pump([&] { return CountCalls("NetRpcTarget.Hit:31") == 1; }));
    EXPECT_EQ(wrapped + 1, proxy.CountReceived(kIdRelayThroughProxy));
    // GetServerAddress is the proxy's address here, so the client sends just as it would to a
    // server it is connected to directly.
    ASSERT_TRUE(SendCall(*client, "Hit", CallParameters(id, kRPCServer, [](netkit::BitStream& s) { WriteInt(s, 32); }), client->GetServerAddress()));
    ASSERT_TRUE(session.Pump([&] { return CountCalls("NetRpcTarget.Hit:32") == 1; }));

    // State both ways through the proxy.
    NetworkView& served = session.MakeView(server, NetworkViewID::Scene(0, 101));
    NetworkView& mirrored = session.MakeView(*client, NetworkViewID::Scene(0, 101));
    served.GetGameObject().GetTransform().SetLocalPosition(Vector3f(2.0f, 4.0f, 8.0f));
    server.SendStateRound(5000.0f);
    ASSERT_TRUE(session.Pump([&] { return mirrored.GetGameObject().GetTransform().GetLocalPosition() == Vector3f(2.0f, 4.0f, 8.0f); }));
    NetworkViewID owned;
    ASSERT_TRUE(client->GetViewIDAllocator().AllocateViewID(owned));
    NetworkView& ownedOnClient = session.MakeView(*client, owned);
    NetworkView& ownedOnServer = session.MakeView(server, owned);
    ownedOnClient.GetGameObject().GetTransform().SetLocalPosition(Vector3f(1.0f, 1.0f, 2.0f));
    // The other direction: the ID comes from the client's own batch, so the server accepts the
    // state even though the proxy delivered it.
    client->SendStateRound(5000.0f);
    ASSERT_TRUE(session.Pump([&] { return ownedOnServer.GetGameObject().GetTransform().GetLocalPosition() == Vector3f(1.0f, 1.0f, 2.0f); }));
    EXPECT_TRUE(session.Log().Contains("State update from client 127.0.0.1:"));
}

TEST(NetworkSessionProxy, OnlyTheProxyInUseSpeaksForClients)
{
    Session session;
    FakeProxy proxy;
    ASSERT_TRUE(proxy.IsStarted());
    session.AddService([&] { proxy.Service(); });
    NetworkManager& server = session.Server();

    // Proxy support off: the proxy's acceptance is an error and nothing is sent to it.
    server.SetProxyAddress(proxy.Address());
    ASSERT_TRUE(server.GetPeer().Connect("127.0.0.1", proxy.Address().port, ""));
    ASSERT_TRUE(session.Pump([&] { return session.Log().Contains("Connected to proxy server but proxy support not enabled."); }));
    session.Settle();
    EXPECT_TRUE(proxy.Received().empty());

    // A relayed client initialisation: from the proxy in use only.
    netkit::BitStream relayed;
    // A client initialization wrapped in the form the proxy passes on: identifier, the client's
    // address, then the inner message with its own identifier.
    relayed.WriteUInt8(kIdRelayedFromProxy);
    WriteAddressField(relayed, networksessiontest::Loopback(6000));
    relayed.WriteUInt8(kIdClientInitialization);
    relayed.WriteInt32(2);
    relayed.WriteInt32(1);
    netkit::Packet packet;
    packet.data = const_cast<uint8_t*>(relayed.GetData());
    packet.length = uint32_t(relayed.GetNumberOfBytesUsed());
    struct Case
    {
        bool useProxy;
        netkit::SystemAddress from;
        bool accepted;
    };
    // The refusals come first, so the player list is still empty when they are checked. The last
    // row has proxy support switched on and the proxy as the sender; the first two show that
    // either of these alone is not enough.
    for (const Case& c : { Case{ false, proxy.Address(), false }, Case{ true, networksessiontest::Loopback(6001), false },
                           Case{ true, proxy.Address(), true } })
    {
        SCOPED_TRACE(c.accepted);
        server.SetUseProxy(c.useProxy);
        packet.systemAddress = c.from;
        server.HandleMessage(packet);
        EXPECT_EQ(c.accepted ? 1u : 0u, server.GetPlayers().size());
    }
    ASSERT_EQ(1u, server.GetPlayers().size());
    EXPECT_EQ(networksessiontest::Loopback(6000), server.GetPlayers()[0].address);
    EXPECT_TRUE(server.GetPlayers()[0].relayedThroughProxy);
}

// ---- connection tester -------------------------------------------------------------------------

TEST(NetworkSessionTester, TheTesterReportsWhatTheServiceAnswers)
{
    Session session;
    struct Case
    {
        const char* name;
        FakeConnectionTester::Answer answer;
        int32_t kind;
        int natType;
        int32_t status;
    };
    // Each row gives the kind of test, the NAT type the service answers with, and the status to be
    // reported. For kind 1 the NAT types 0 to 4 become 2, 7, 8, 5 and 6, and a type outside that
    // range gives -2.
    const Case cases[] = {
        { "answer 254", FakeConnectionTester::kAnswerMessage, 2, 0, 3 },
        { "reachable from outside", FakeConnectionTester::kConnectBack, 2, 0, 2 },
        { "NAT type 0", FakeConnectionTester::kAnswerMessage, 1, 0, 2 },
        { "NAT type 1", FakeConnectionTester::kAnswerMessage, 1, 1, 7 },
        { "NAT type 2", FakeConnectionTester::kAnswerMessage, 1, 2, 8 },
        { "NAT type 3", FakeConnectionTester::kAnswerMessage, 1, 3, 5 },
        { "NAT type 4", FakeConnectionTester::kAnswerMessage, 1, 4, 6 },
        { "an unknown NAT type", FakeConnectionTester::kAnswerMessage, 1, 9, -2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FakeConnectionTester service(c.answer, c.natType);
        ASSERT_TRUE(service.IsStarted());
        NetworkManager manager(kMemDefault);
        ASSERT_TRUE(manager.GetPeer().Startup(4, 0, "127.0.0.1"));
        manager.SetTesterAddress(service.Address());
        // Stands still for the whole test, so the timeout cannot supply the result; the loop below
        // has its own limit on the real clock.
        double clock = 100.0;
        manager.StartConnectionTest(c.kind, [&] { return clock; });
        // -1 means that there is no result yet, and the loop runs until it changes.
        EXPECT_EQ(-1, manager.GetTesterStatus());
        const uint64_t until = netkit::GetTimeMs() + 5000;
        while (manager.GetTesterStatus() == -1 && netkit::GetTimeMs() < until)
        {
            manager.NetworkUpdate();
            service.Service();
            netkit::SleepMs(1);
        }
        EXPECT_EQ(c.status, manager.GetTesterStatus());
        EXPECT_FALSE(manager.GetConnectionTester()->IsRunning());
        if (c.status == -2)
        {
            EXPECT_TRUE(session.Log().Contains("Connection Tester returned invalid NAT type."));
        }
        // This manager does not belong to the session, so its peer is shut down here before the
        // next case makes a new one.
        manager.GetPeer().Shutdown(0);
    }
}

TEST(NetworkSessionTester, AServiceThatNeverAnswersTimesOutOnce)
{
    Session session;
    FakeConnectionTester service(FakeConnectionTester::kNothing, 0);
    ASSERT_TRUE(service.IsStarted());
    NetworkManager manager(kMemDefault);
    ASSERT_TRUE(manager.GetPeer().Startup(4, 0, "127.0.0.1"));
    manager.SetTesterAddress(service.Address());
    double clock = 100.0;
    manager.StartConnectionTest(2, [&] { return clock; });
    // Checked 20 s and exactly 60 s after the start at 100. The limit has to be exceeded, so 160.0
    // still waits and 160.001 gives up.
    for (double t : { 120.0, 160.0 })
    {
        clock = t;
        for (int i = 0; i < 20; ++i)
        {
            manager.NetworkUpdate();
            service.Service();
            netkit::SleepMs(1);
        }
        EXPECT_EQ(-1, manager.GetTesterStatus()) << "60 s have not passed";
    }
    clock = 160.001;
    manager.NetworkUpdate();
    EXPECT_EQ(-2, manager.GetTesterStatus());
    clock = 200.0;
    manager.NetworkUpdate();
    EXPECT_EQ(-2, manager.GetTesterStatus());
    // The update at 200 found the test already over, so the timeout stands in the log a single
    // time.
    EXPECT_EQ(1u, session.Log().Count("Timeout during connection test"));
    manager.GetPeer().Shutdown(0);
}

// ---- master server -----------------------------------------------------------------------------

namespace
{
// A master server with two interfaces on one clock: registration speaks for the session's server,
// and query plays another program looking for hosts. It must be declared after the Session it
// uses, so that it is destroyed first.
struct MasterServerSetUp
{
    explicit MasterServerSetUp(Session& s) : session(s), registration(kMemDefault), query(kMemDefault)
    {
        EXPECT_TRUE(master.IsStarted());
        // The lambda holds a pointer to this object and stays in the session's list, so no round
        // may run once this object is gone.
        session.AddService([this] {
            master.Service();
            registration.NetworkUpdate();
            query.NetworkUpdate();
        });
        for (MasterServerInterface* m : { &registration, &query })
        {
            m->SetMasterServerAddress(master.Address());
            // Both interfaces read the clock member, so a test moves time for the two of them by
            // changing one number.
            m->SetClock([this] { return clock; });
        }
        registration.SetNetworkManager(&session.Server());
        session.Server().SetMasterServer(&registration);
    }
    ~MasterServerSetUp()
    {
        // The session's server lives longer than registration, so its pointer is taken back before
        // anything here is torn down.
        session.Server().SetMasterServer(nullptr);
        registration.CleanupBeforeDestroy();
        query.CleanupBeforeDestroy();
    }
    Session& session;
    FakeMasterServer master;
    MasterServerInterface registration;
    MasterServerInterface query;
    double clock = 100.0;
};

netkit::Packet MessagePacket(const netkit::BitStream& message)
{
    netkit::Packet packet;
    // The packet points into the message and copies nothing, so the message has to outlive it. The
    // cast is needed because Packet holds a pointer to writable bytes.
    packet.data = const_cast<uint8_t*>(message.GetData());
    packet.length = uint32_t(message.GetNumberOfBytesUsed());
    return packet;
}

// A host list of one row whose address block is the given bytes.
netkit::BitStream HostListWithAddresses(const std::vector<uint8_t>& addresses)
{
    // The cells follow the table's columns. Other tests pick them by number, counting from 0: 4 is
    // NAT and 6 the connected players.
    std::vector<netkit::DatabaseCell> cells = {
        netkit::DatabaseCell::Binary("System address", "\0\0\0\0\0\0", 6), netkit::DatabaseCell::Text("GUID", "g"),
        netkit::DatabaseCell::Numeric("Row ID", 1), netkit::DatabaseCell::Numeric("Updates", 1),
        netkit::DatabaseCell::Numeric("NAT", 0), netkit::DatabaseCell::Text("Game name", "Game"),
        netkit::DatabaseCell::Numeric("Connected players", 1), netkit::DatabaseCell::Numeric("Player limit", 5),
        netkit::DatabaseCell::Numeric("Password protected", 0), netkit::DatabaseCell::Binary("IP address", addresses.data(), addresses.size()),
        netkit::DatabaseCell::Numeric("Port", 4000), netkit::DatabaseCell::Text("Comment", "c"), netkit::DatabaseCell::Text("Host text", "h"),
    };
    netkit::BitStream m;
    m.WriteUInt8(netkit::kKitDatabaseQueryResult);
    netkit::WriteDatabaseTable(m, netkit::DatabaseTable{ FakeMasterServer::Columns(), { netkit::DatabaseRow{ 1, cells } } });
    return m;
}
} // namespace

TEST(NetworkSessionMasterServer, AServerRegistersAndKeepsItsRowUpToDate)
{
    Session session;
    MasterServerSetUp set(session);
    NetworkManager& server = session.Server();
    server.SetDebugLevel(1);

    // Before the peer runs: event 2 and nothing sent.
    NetworkManager idle(kMemDefault);
    MasterServerInterface early(kMemDefault);
    early.SetNetworkManager(&idle);
    early.SetMasterServerAddress(set.master.Address());
    early.RegisterHost("race", "Game", "hi");
    EXPECT_EQ(1u, CountHeard("OnMasterServerEvent", 2));
    EXPECT_TRUE(session.Log().Contains("It's not possible to register a host until it is running."));
    early.CleanupBeforeDestroy();

    set.registration.RegisterHost("race", "Game", "hi");
    // The row identifier is given out by the master server, so 1 shows that the answer has come
    // back, not just that the request went out.
    ASSERT_TRUE(session.Pump([&] { return set.registration.GetRowIdentifier() == 1; }));
    EXPECT_EQ(1u, CountHeard("OnMasterServerEvent", 3));
    EXPECT_EQ(1u, set.master.UpdateCount());
    EXPECT_TRUE(set.registration.IsRegistered());

    // A second registration within 2 s is ignored silently.
    set.clock += 1.0;
    // Emptied so that the check below can demand complete silence.
    session.Log().Clear();
    set.registration.RegisterHost("race", "Game", "hi");
    session.Settle();
    EXPECT_EQ(1u, set.master.UpdateCount());
    EXPECT_TRUE(session.Log().Entries().empty());

    // The periodic update sends an unchanged row never, a changed one with its identifier.
    set.clock += 11.0;
    session.Settle();
    // 11 s later the periodic update has been due, but the row equals the one already sent, so the
    // count stays at 1.
    EXPECT_EQ(1u, set.master.UpdateCount());
    PlayerRecord joined;
    joined.playerID = 1;
    joined.address = networksessiontest::Loopback(7000);
    // A record without a real connection is enough, because the row takes its number of players
    // from the list.
    server.GetPlayers().push_back(joined);
    set.clock += 11.0;
    ASSERT_TRUE(session.Pump([&] { return set.master.UpdateCount() == 2; }));
    ASSERT_EQ(1u, set.master.Rows("race").size()) << "the update went to the registered row";
    // Cell 6 counts the server itself and the one new player, which makes 2.
    EXPECT_EQ(2.0, set.master.Rows("race")[0].cells[6].number);
    EXPECT_EQ(0.0, set.master.Rows("race")[0].cells[4].number) << "no NAT punch-through yet";

    // A server that takes up NAT punch-through says so in its row at the next update.
    server.SetNatPunchthrough(true);
    set.clock += 11.0;
    ASSERT_TRUE(session.Pump([&] { return set.master.UpdateCount() == 3; }));
    EXPECT_EQ(1.0, set.master.Rows("race")[0].cells[4].number);

    // Another peer's query lists the host and ends with event 4.
    set.query.QueryHostList("race");
    // Event 4 marks the end of a host list, so the list is complete once the event has been
    // counted.
    ASSERT_TRUE(session.Pump([&] { return CountHeard("OnMasterServerEvent", 4) == 1; }));
    ASSERT_EQ(1u, set.query.GetHostList().size());
    const HostData& host = set.query.GetHostList()[0];
    EXPECT_EQ("Game", host.gameName);
    EXPECT_EQ("race", host.gameType);
    EXPECT_EQ(1, host.useNat);
    EXPECT_EQ(int32_t(server.GetPeer().GetBoundPort()), host.port);
    EXPECT_EQ(2, host.connectedPlayers);
    EXPECT_EQ("hi", host.comment);
    EXPECT_EQ("host-1", host.guid);

    // Unregistering removes the row.
    set.registration.UnregisterHost();
    EXPECT_FALSE(set.registration.IsRegistered());
    // The row's absence is seen at the master server itself. The query after it then shows that
    // other programs no longer find the host either.
    ASSERT_TRUE(session.Pump([&] { return set.master.Rows("race").empty(); }));
    set.query.QueryHostList("race");
    ASSERT_TRUE(session.Pump([&] { return CountHeard("OnMasterServerEvent", 4) == 2; }));
    EXPECT_TRUE(set.query.GetHostList().empty());

    // A second unregistration knows no row any more: it asks the master server for nothing (a
    // query sent after it on the same connection is answered, so a removal would have come first).
    set.registration.UnregisterHost();
    set.registration.QueryHostList("race");
    ASSERT_TRUE(session.Pump([&] { return CountHeard("OnMasterServerEvent", 4) == 3; }));
    size_t removals = 0;
    for (const networksessiontest::FakeMasterServer::Request& request : set.master.Requests())
        removals += request.identifier == netkit::kKitDatabaseRemoveRow ? 1 : 0;
    EXPECT_EQ(1u, removals);

    // Every request, of each of the three kinds, carried the client's version.
    std::set<uint8_t> kinds;
    for (const networksessiontest::FakeMasterServer::Request& request : set.master.Requests())
    {
        kinds.insert(request.identifier);
        EXPECT_EQ((netkit::DatabaseVersion{ 2, 0, 0 }), request.version) << "request " << int(request.identifier);
    }
    // Makes sure that the version check above has met all three kinds of request and did not pass
    // because one of them was missing.
    EXPECT_EQ((std::set<uint8_t>{ netkit::kKitDatabaseUpdateRow, netkit::kKitDatabaseQuery, netkit::kKitDatabaseRemoveRow }), kinds);
}

TEST(NetworkSessionMasterServer, HostListsAndTextsAreReadWithinTheirMessage)
{
    Session session;
    MasterServerSetUp set(session);
    MasterServerInterface& query = set.query;
    query.QueryHostList("race");
    session.Settle(3);
    auto slot = [](const char* text) {
        // A slot is 16 bytes, filled up with zeros. A text of 16 characters takes it completely
        // and leaves no terminator, so a reader has to stop at the slot's end.
        std::vector<uint8_t> s(16, 0);
        std::memcpy(s.data(), text, std::strlen(text) < 16 ? std::strlen(text) : 16);
        return s;
    };
    auto join = [](std::vector<std::vector<uint8_t>> slots, size_t extra) {
        std::vector<uint8_t> all;
        for (auto& s : slots)
            all.insert(all.end(), s.begin(), s.end());
        // extra appends bytes that do not make up a whole slot.
        all.resize(all.size() + extra, 0);
        return all;
    };
    struct Case
    {
        const char* name;
        std::vector<uint8_t> block;
        std::vector<std::string> addresses;
        bool malformed;
    };
    // Two slots of 16 bytes make a good block of 32. With 8 bytes more, at 40, the whole block is
    // refused and even its good slots are not used. In the last row the third slot is filled but
    // stands behind an empty one, so it is not read.
    const Case cases[] = {
        { "two slots", join({ slot("10.0.0.1"), slot("192.168.1.20") }, 0), { "10.0.0.1", "192.168.1.20" }, false },
        { "40 bytes", join({ slot("10.0.0.1"), slot("10.0.0.2") }, 8), {}, true },
        { "a full slot has no terminator", join({ slot("1234567890123456"), slot("10.0.0.3") }, 0), { "1234567890123456", "10.0.0.3" }, false },
        { "an empty slot ends the list", join({ slot("10.0.0.4"), slot(""), slot("10.0.0.5") }, 0), { "10.0.0.4" }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        session.Log().Clear();
        const netkit::BitStream message = HostListWithAddresses(c.block);
        query.HandleMasterServerMessage(MessagePacket(message));
        // One host in each case: a new list replaces the one before it, and a bad address block
        // costs the host its addresses but not its place in the list.
        ASSERT_EQ(1u, query.GetHostList().size());
        EXPECT_EQ(c.addresses, query.GetHostList()[0].ip);
        EXPECT_EQ(c.malformed, session.Log().Contains("Malformed data inside IP information packet. Size was 40.000000"));
    }

    // A text message: logged when it fits, dropped when its length runs past the message.
    netkit::BitStream text;
    text.WriteUInt8(kIdMasterServerText);
    text.WriteUInt32(5);
    text.WriteBytes("hello", 5);
    query.HandleMasterServerMessage(MessagePacket(text));
    EXPECT_TRUE(session.Log().Contains("Message from master server: hello"));
    netkit::BitStream longText;
    longText.WriteUInt8(kIdMasterServerText);
    // Claims 1000 bytes while 5 follow, so the length has to be checked against the message before
    // the text is read.
    longText.WriteUInt32(1000);
    longText.WriteBytes("hello", 5);
    session.Log().Clear();
    query.HandleMasterServerMessage(MessagePacket(longText));
    EXPECT_FALSE(session.Log().Contains("Message from master server:"));
    EXPECT_TRUE(session.Log().Contains("Malformed message from master server: a text of 1000 bytes"));
}

// ---- NAT punch-through --------------------------------------------------------------------------

TEST(NetworkSessionNat, TheFacilitatorIsAskedForTheTargetAndItsAnswersReachScripts)
{
    Session session;
    netkit::Peer facilitator;
    ASSERT_TRUE(facilitator.Startup(4, 0, "127.0.0.1"));
    const netkit::SystemAddress facilitatorAddress = networksessiontest::Loopback(facilitator.GetBoundPort());
    NetworkManager client(kMemDefault);
    ASSERT_TRUE(client.GetPeer().Startup(2, 0, "127.0.0.1"));
    client.SetFacilitatorAddress(facilitatorAddress);
    client.SetNatPunchthrough(true);
    // The same 64-bit number is sent back in the answer below, and its bytes are looked for in the
    // recorded request.
    client.SetNatTarget(netkit::KitGUID{ 0x1122334455667788ull });
    std::vector<uint8_t> request;
    session.AddService([&] {
        client.NetworkUpdate();
        while (netkit::Packet* p = facilitator.Receive())
        {
            // Connection events come through the same loop, so the length and the identifier are
            // checked before the bytes are kept.
            if (p->length > 0 && p->data[0] == netkit::kKitNatPunchthroughRequest)
            {
                request.assign(p->data, p->data + p->length);
                // The target is not connected to this facilitator.
                netkit::BitStream answer;
                answer.WriteUInt8(netkit::kKitNatTargetNotConnected);
                answer.WriteUInt64(0x1122334455667788ull);
                facilitator.Send(answer, netkit::kPriorityHigh, netkit::kReliableOrdered, 0, p->systemAddress, false);
            }
            // Received packets belong to the peer and have to be given back, whether or not they
            // were the request.
            facilitator.DeallocatePacket(p);
        }
    });
    ASSERT_TRUE(client.GetPeer().Connect("127.0.0.1", facilitatorAddress.port, ""));
    // One pump covers the whole exchange: the client connects, asks for its target because the
    // plug-in is attached, is told that the target is unknown, and raises the answer's identifier
    // to scripts.
    ASSERT_TRUE(session.Pump([&] { return CountHeard("OnFailedToConnect", netkit::kKitNatTargetNotConnected) == 1; }));
    // One identifier byte and the 8 bytes of the target, most significant first, so byte 1 is 0x11
    // and byte 8 is 0x88.
    ASSERT_EQ(9u, request.size());
    EXPECT_EQ(0x11, request[1]);
    EXPECT_EQ(0x88, request[8]);
    EXPECT_TRUE(session.Log().Contains("not connected to NAT facilitator"));

    // A redirect of the facilitator while connected to one connects to the new one.
    netkit::Peer second;
    ASSERT_TRUE(second.Startup(4, 0, "127.0.0.1"));
    client.ChangeFacilitator(networksessiontest::Loopback(second.GetBoundPort()));
    EXPECT_EQ(networksessiontest::Loopback(second.GetBoundPort()), client.GetFacilitatorAddress());
    // Waits for a connection at the new facilitator itself, which proves more than the changed
    // address does.
    ASSERT_TRUE(session.Pump([&] { return second.GetConnectionCount() == 1; }));
    second.Shutdown(0);
    facilitator.Shutdown(0);
    client.GetPeer().Shutdown(0);
}

TEST(NetworkSessionNat, PunchThroughOutcomes)
{
    Session session;
    NetworkManager client(kMemDefault);
    ASSERT_TRUE(client.GetPeer().Startup(2, 0, "127.0.0.1"));
    // This manager is made outside the session, so it takes part in the rounds as a service.
    session.AddService([&] { client.NetworkUpdate(); });

    // A redirect while connected to no facilitator changes the address and connects nothing.
    client.ChangeFacilitator(networksessiontest::Loopback(5999));
    EXPECT_EQ(networksessiontest::Loopback(5999), client.GetFacilitatorAddress());
    session.Settle(5);
    EXPECT_EQ(0u, client.GetPeer().GetConnectionCount());

    // Failures: 69 and 71 carry the target, 73 whether this peer initiated.
    struct Case
    {
        std::vector<uint8_t> bytes;
        const char* logged;
        bool raised;
    };
    // The target is a 64-bit number with its highest byte first, so seven zeros and a 5 are target
    // 5. After 73 the top bit of the next byte says who started: with 0x80 it was this peer and
    // scripts are told, with 0x00 it was the other side and the failure is just logged.
    const Case cases[] = {
        { { 69, 0, 0, 0, 0, 0, 0, 0, 5 }, "NAT target 5 not connected to NAT facilitator", true },
        { { 71, 0, 0, 0, 0, 0, 0, 0, 6 }, "Connection to target 6 lost", true },
        { { 73, 0x80 }, "Initiating NAT punchthrough attempt to target", true },
        { { 73, 0x00 }, "Receiving NAT punchthrough attempt from target", false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.logged);
        HeardMessages().clear();
        // Copied, because the cases are const and a packet wants writable bytes.
        std::vector<uint8_t> bytes = c.bytes;
        netkit::Packet packet;
        packet.data = bytes.data();
        packet.length = uint32_t(bytes.size());
        packet.systemAddress = networksessiontest::Loopback(5999);
        client.HandleMessage(packet);
        EXPECT_TRUE(session.Log().Contains(c.logged));
        EXPECT_EQ(c.raised ? 1u : 0u, CountHeard("OnFailedToConnect", c.bytes[0]));
    }

    // A pending NAT connect gives up after 5 seconds of its clock.
    double clock = 10.0;
    client.SetClock([&] { return clock; });
    client.BeginNatConnect();
    clock = 15.0;
    // Exactly 5 s after the start at 10, so the attempt is still pending; 15.01 is past the limit.
    client.NetworkUpdate();
    EXPECT_TRUE(client.IsNatConnectPending());
    clock = 15.01;
    HeardMessages().clear();
    client.NetworkUpdate();
    EXPECT_FALSE(client.IsNatConnectPending());
    // -5 comes from the manager's own time limit. It cannot be mistaken for a kit identifier,
    // which is an unsigned byte.
    EXPECT_EQ(1u, CountHeard("OnFailedToConnect", -5));
    EXPECT_TRUE(session.Log().Contains("Unable to connect internally to NAT target(s), no response."));

    // The path is open (74 with this peer as initiator): the client connects to the sender and
    // joins.
    uint8_t opened[2] = { netkit::kKitNatPunchthroughSucceeded, 1 };
    netkit::Packet packet;
    packet.data = opened;
    packet.length = 2;
    packet.systemAddress = session.ServerAddress();
    client.HandleMessage(packet);
    // From here the usual way of joining runs: the client connects with the stored password, asks
    // for its initialization and becomes a client when the server's reply is taken.
    ASSERT_TRUE(session.Pump([&] { return client.GetPeerType() == kClient; }));
    EXPECT_EQ(session.ServerAddress(), client.GetServerAddress());
    client.GetPeer().Shutdown(0);
}

TEST(NetworkSessionMasterServer, ARedirectMovesTheMasterServerAndTheFacilitator)
{
    Session session;
    MasterServerSetUp set(session);
    NetworkManager& server = session.Server();
    netkit::BitStream redirect;
    redirect.WriteUInt8(kIdMasterServerRedirect);
    // The master server's address comes first and the facilitator's second; the two differ by one
    // in the port, so a mix-up would show.
    WriteAddressField(redirect, networksessiontest::Loopback(6100));
    WriteAddressField(redirect, networksessiontest::Loopback(6101));
    set.registration.HandleMasterServerMessage(MessagePacket(redirect));
    EXPECT_EQ(networksessiontest::Loopback(6100), set.registration.GetMasterServerAddress());
    // Connected to no facilitator: the address changes and nothing connects.
    EXPECT_EQ(networksessiontest::Loopback(6101), server.GetFacilitatorAddress());
    EXPECT_FALSE(set.registration.IsRegistered());
}

TEST(NetworkSessionMasterServer, AnIdleQueryPeerIsShutDownAndStartedAgain)
{
    Session session;
    MasterServerSetUp set(session);
    set.registration.RegisterHost("race", "Game", "");
    ASSERT_TRUE(session.Pump([&] { return set.master.UpdateCount() == 1; }));
    set.query.QueryHostList("race");
    ASSERT_TRUE(session.Pump([&] { return CountHeard("OnMasterServerEvent", 4) == 1; }));
    EXPECT_TRUE(set.query.GetQueryPeer().IsActive());
    // The clock has stood still since the query, so the peer has now been idle for exactly 20 s.
    set.clock += 20.0;
    session.Settle(3);
    EXPECT_TRUE(set.query.GetQueryPeer().IsActive()) << "20 s are not more than 20 s";
    // 20.5 s idle, which is past the limit.
    set.clock += 0.5;
    session.Settle(3);
    EXPECT_FALSE(set.query.GetQueryPeer().IsActive());
    // Asking for another list is enough to bring the peer back; nothing else is called to start
    // it.
    set.query.QueryHostList("race");
    ASSERT_TRUE(session.Pump([&] { return CountHeard("OnMasterServerEvent", 4) == 2; }));
    // The master server has seen both queries, so the second event 4 did not come from a list kept
    // in memory.
    EXPECT_EQ(2u, set.master.QueryCount());
}
