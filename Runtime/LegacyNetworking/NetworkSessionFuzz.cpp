// Fuzz target: the network session's handlers over messages of a fake peer. The first byte
// chooses the way in: a message to a server from a connected client, a message to a client
// from its server, an arriving call to a view, the arguments of a call unpacked for a method
// of each declared parameter type, or a message from the master server. Refusals are expected; they are counted, and only
// crashes, leaks and sanitizer reports are findings.
#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/MasterServerInterface.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkRPC.h"
#include "Runtime/LegacyNetworking/NetworkScriptClasses.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace networksessionfuzz_detail
{
bool Silence(const LogEntry&, void*) { return false; }

size_t s_Refusals = 0;

struct World
{
    NetworkManager* server;
    NetworkManager* client;
    MasterServerInterface* master;
    netkit::SystemAddress clientAddress;
    netkit::SystemAddress serverAddress;
    std::vector<ScriptMethod*> methods; // one per declared parameter type
};

NetworkView& MakeView(NetworkManager& manager, const NetworkViewID& id)
{
    GameObject* go = CreateGameObject("Fuzzed", "Transform", nullptr);
    NetworkView& view = *static_cast<NetworkView*>(AddComponentUnchecked(*go, NetworkView::GetTypeStatic()));
    view.AssignViewID(manager, id);
    manager.AddView(view);
    manager.AddToAllViews(view);
    return view;
}

// The session as a server with one client and that client see it.
void Reset(World& w)
{
    w.server->Disconnect(0, false);
    w.server->BecomeServer();
    PlayerRecord client;
    client.playerID = 1;
    client.scopeIndex = w.server->AllocateScopeIndex();
    client.address = w.clientAddress;
    w.server->GetPlayers().push_back(client);
    w.client->Disconnect(0, false);
    w.client->SetPeerType(kClient);
    w.client->SetPlayerID(1);
    w.client->SetServerAddress(w.serverAddress);
    PlayerRecord server;
    server.playerID = 0;
    server.scopeIndex = 0;
    server.address = w.serverAddress;
    w.client->GetPlayers().push_back(server);
}

World& GetWorld()
{
    static World world = [] {
        AddLogListener(&Silence, nullptr);
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
        AddClassRegistrationFunction(&RegisterLegacyNetworkingClasses);
        InitializeObjectModel();
        ScriptRuntimeStart("Fuzz");
        RegisterEngineScriptClasses();
        RegisterNetworkScriptClasses();
        BuildEngineScriptClassTable();
        World w{};
        w.server = new NetworkManager(kMemDefault);
        w.client = new NetworkManager(kMemDefault);
        w.clientAddress.FromString("127.0.0.1:4001");
        w.serverAddress.FromString("127.0.0.1:4000");
        w.master = new MasterServerInterface(kMemDefault);
        w.master->SetNetworkManager(w.client);
        Reset(w);
        MakeView(*w.server, NetworkViewID::Scene(0, 1));
        MakeView(*w.client, NetworkViewID::Scene(0, 1));
        MakeView(*w.server, NetworkViewID::Allocated(1));

        ScriptImage* engine = GetEngineScriptImage();
        const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
        ScriptImage* image = ScriptRegisterImage("FuzzScripts.dll");
        ScriptClass* holder = ScriptRegisterClass(image, "", "FuzzTarget", nullptr, int32_t(sizeof(ScriptObject)));
        std::vector<ScriptClass*> types = { c.boolean, c.int32, c.single, c.string, c.byte, c.int64 };
        for (const char* name : { "NetworkPlayer", "NetworkViewID", "Vector3", "Quaternion", "NetworkMessageInfo", "Color" })
            if (ScriptClass* k = ScriptClassFromName(engine, "OrvexEngine", name))
                types.push_back(k);
        const size_t plain = types.size();
        for (size_t i = 0; i < plain; ++i)
            types.push_back(ScriptArrayClassOf(types[i]));
        for (ScriptClass* k : types)
            w.methods.push_back(ScriptAddMethod(holder, "Take", { ScriptTypeOf(k), ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass), 0,
                                                [](void*, void**) { return ScriptRef<ScriptObject>(); }));
        return w;
    }();
    return world;
}
} // namespace networksessionfuzz_detail

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    using namespace networksessionfuzz_detail;
    World& w = GetWorld();
    if (size < 2)
        return 0;
    const uint8_t mode = data[0] % 5;
    const uint8_t choice = data[1];
    data += 2;
    size -= 2;
    if (choice == 0)
        Reset(w);
    std::vector<uint8_t> bytes(data, data + size);
    netkit::Packet packet;
    packet.data = bytes.data();
    packet.length = uint32_t(bytes.size());
    switch (mode)
    {
    case 0:
        if (bytes.empty())
            return 0;
        packet.systemAddress = w.clientAddress;
        w.server->HandleMessage(packet);
        break;
    case 1:
        if (bytes.empty())
            return 0;
        packet.systemAddress = w.serverAddress;
        w.client->HandleMessage(packet);
        break;
    case 2:
    {
        // The bit count may end inside the last byte.
        const uint32_t bits = bytes.empty() ? 0 : uint32_t(bytes.size() * 8 - (choice >> 5));
        const bool toServer = (choice & 1) != 0;
        (toServer ? w.server : w.client)->OnRPCReceived("Fuzz", bytes.data(), bits, toServer ? w.clientAddress : w.serverAddress, uint64_t(choice) * 1000);
        break;
    }
    case 4:
        if (bytes.empty())
            return 0;
        w.master->HandleMasterServerMessage(packet);
        break;
    default:
    {
        netkit::BitStream stream(bytes.data(), bytes.size(), false);
        RPCCall call{ w.server, "Take", &stream, w.clientAddress, NetworkViewID::Scene(0, 1), 1000, nullptr };
        RPCArguments arguments;
        if (!arguments.Unpack(*w.methods[choice % w.methods.size()], call))
            ++s_Refusals;
        break;
    }
    }
    // Whatever the messages did, the buffer and the player list stay bounded.
    if (w.server->GetPlayers().size() > 64 || w.server->GetRPCBuffer().size() > 64)
        Reset(w);
    return 0;
}
