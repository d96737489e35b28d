// Helpers for the network session's tests: a server and clients in one process on 127.0.0.1
// over real peers, serviced in bounded rounds; a probe component recording the session's
// script messages; script behaviour classes with RPC methods written as game code would be.
#pragma once

#include "Platform/NetKit/KitClock.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkMessages.h"
#include "Runtime/LegacyNetworking/NetworkRPC.h"
#include "Runtime/LegacyNetworking/NetworkScriptClasses.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/StatePacker.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Mono/Testing/ScriptHostTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace networksessiontest
{
// ---- script messages ----
struct Heard
{
    std::string message;
    int32_t value;
};
inline std::vector<Heard>& HeardMessages()
{
    static std::vector<Heard> heard;
    return heard;
}

class NetworkSessionProbe : public Component
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkSessionProbe, Component)
public:
    explicit NetworkSessionProbe(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Component(label, mode) {}
    template<const MessageIdentifier* Message>
    static void On(void*, int32_t, MessageData& data)
    {
        HeardMessages().push_back(Heard{ Message->messageName, data.type != nullptr ? int32_t(data.data) : 0 });
    }
    static void InitializeClass();
};

inline size_t CountHeard(const std::string& message, int32_t value)
{
    size_t n = 0;
    for (const Heard& h : HeardMessages())
        n += h.message == message && h.value == value;
    return n;
}

// ---- script classes ----
// Every call a test behaviour receives, as "Class.Method:arguments".
inline std::vector<std::string>& Calls()
{
    static std::vector<std::string> calls;
    return calls;
}

struct NetScriptClasses
{
    ScriptClass* target;   // TakeInt(int, info), TakeAll(...), TakeColor(Color), TakeBytes(byte[]), TakeTexts(string[]), TakeWhere(bool, int, Vector3, info), Hit(int)
    ScriptClass* second;   // Hit(int)
    ScriptClass* thrower;  // Hit(int), throwing
    ScriptClass* selfDestroyer; // Hit(int): destroys its own game object at once, then throws
    ScriptClass* noAttr;   // Hit(int) without the attribute
    ScriptClass* serialize; // OnSerializeNetworkView: packs one int, the behaviour's value
    ScriptClass* spawned;  // OnNetworkInstantiate(info)
    ScriptClass* destroyer; // OnSerializeNetworkView destroys the game object DestroyTarget() names
};

// The instance ID of the game object a destroyer behaviour destroys while its state is packed.
inline int32_t& DestroyTarget()
{
    static int32_t target = 0;
    return target;
}

// The script state a serialize behaviour packs.
struct SerializeBehaviour : ScriptObject
{
    int32_t value;
};

const NetScriptClasses& NetClasses();

// ---- peers ----
inline netkit::SystemAddress Loopback(uint16_t port)
{
    netkit::SystemAddress a;
    a.FromString("127.0.0.1");
    a.port = port;
    return a;
}

// A server and its clients: every manager's update runs in each service round.
class Session
{
public:
    Session();
    ~Session();
    NetworkManager& Server() { return *m_Server; }
    NetworkManager& Client(size_t i) { return *m_Clients[i]; }
    size_t ClientCount() const { return m_Clients.size(); }
    // A new client that connected and got its player ID, null when it could not; prepare runs
    // before it connects.
    // prepare runs before the client connects, connecting right after its Connect call (before
    // the server answers).
    NetworkManager* Join(const std::function<void(NetworkManager&)>& prepare = nullptr,
                         const std::function<void(NetworkManager&)>& connecting = nullptr);
    // Service rounds until done() or 5 seconds of kit clock.
    template<class Done>
    bool Pump(Done done)
    {
        const uint64_t until = netkit::GetTimeMs() + 5000;
        while (!done() && netkit::GetTimeMs() < until)
            Round();
        return done();
    }
    // A few rounds for messages that should not arrive.
    void Settle(int rounds = 30)
    {
        for (int i = 0; i < rounds; ++i)
            Round();
    }
    void Round();
    // Runs in every service round after the managers (a fake service's loop).
    void AddService(std::function<void()> service) { m_Services.push_back(std::move(service)); }
    // The address the server knows a client by.
    netkit::SystemAddress AddressOf(NetworkManager& client) { return Loopback(client.GetPeer().GetBoundPort()); }
    netkit::SystemAddress ServerAddress() { return Loopback(m_Server->GetPeer().GetBoundPort()); }

    // A game object with a network view of the ID linked into the manager, and behaviours of
    // the classes in order.
    NetworkView& MakeView(NetworkManager& manager, const NetworkViewID& id, std::vector<ScriptClass*> behaviours = {}, int32_t group = 0,
                          int32_t mode = kNetworkSyncReliableDeltaCompressed);
    GameObject* MakeGameObject(const char* name);
    LogCapture& Log() { return m_Log; }
    // The script host's frames: the whole player loop over the test's clock.
    scripthosttest::ScriptHostScope& Host() { return *m_Host; }

private:
    std::unique_ptr<scripthosttest::ScriptHostScope> m_Host;
    LogCapture m_Log;
    std::unique_ptr<NetworkManager> m_Server;
    std::vector<std::unique_ptr<NetworkManager>> m_Clients;
    std::vector<int32_t> m_Objects;
    std::vector<std::function<void()>> m_Services;
};

// The parameter stream of a call to a view: view ID, mode, the target bit and player when
// given, then what the writer adds.
template<class Write>
netkit::BitStream CallParameters(const NetworkViewID& id, int32_t mode, Write write, int32_t target = -1)
{
    netkit::BitStream s;
    WriteViewIDCompact(id, s);
    s.WriteBits(uint64_t(mode), 3);
    if ((mode & 3) == kRPCSpecificPlayer)
    {
        s.WriteBit(target >= 0);
        if (target >= 0)
            s.WriteInt32(target);
    }
    write(s);
    return s;
}
} // namespace networksessiontest
