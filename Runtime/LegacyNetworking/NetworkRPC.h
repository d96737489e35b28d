// Remote procedure calls on script behaviours: the names of script methods with the RPC
// attribute are registered with the session's peer; an arriving call runs on the first script
// behaviour of the addressed view's game object whose method of that name takes the
// arguments. The argument forms are shared with network instantiation. Main thread, inside the
// network manager's update.
#pragma once

#include "Platform/NetKit/BitStream.h"
#include "Platform/NetKit/Peer.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

struct ScriptObject;
template<class T>
class ScriptRef;

class GameObject;
class MonoBehaviour;
class NetworkManager;
class NetworkView;
struct ScriptClass;
struct ScriptMethod;

// Low two bits of an RPC mode: the target; bit value 4: buffered.
enum RPCMode : int32_t
{
    kRPCServer = 0,
    kRPCOthers = 1,
    kRPCAll = 2,
    kRPCSpecificPlayer = 3,
    kRPCBuffered = 4,
};

// A stream of exactly the bits given (a byte-wise copy would round the count up).
netkit::BitStream CopyParameterBits(const uint8_t* data, size_t bitCount);

// The script host's RPC-name hook: registers the name with game manager 13's peer, and keeps
// it for every network manager constructed later (RegisterKnownRPCNames).
void RegisterRPCNameWithManager(const char* name, ScriptMethod* method);

// What one call hands each behaviour it tries.
struct RPCCall
{
    NetworkManager* manager;
    const char* name;
    netkit::BitStream* stream;
    netkit::SystemAddress sender;
    NetworkViewID viewID;
    uint64_t timestamp;
    NetworkView* view; // null: no view context
};

// False when delivered or after a refusal; true when some behaviour had the method but no
// invocation succeeded.
bool InvokeRPCOnGameObject(GameObject& gameObject, RPCCall& call);
// 1 with the method and its class, 0 when the behaviour's script has none, -1 after an error.
int32_t FindRPCMethod(MonoBehaviour& behaviour, RPCCall& call, ScriptMethod*& method, ScriptClass*& klass);
// The arguments of one invocation, read by the method's declared parameters: one slot per
// parameter (a value's address, or the object for a reference parameter).
// The slots and the values live in blocks of temporary memory (TempAlloc, at least 1024 bytes
// each, values aligned to at least 4 bytes), all freed with the arguments when the invocation
// ends; the objects (texts, arrays) are held until then.
class RPCArguments
{
public:
    RPCArguments() = default;
    ~RPCArguments();
    RPCArguments(const RPCArguments&) = delete;
    RPCArguments& operator=(const RPCArguments&) = delete;

    // False on a mismatch: a declared type outside the argument forms, an array count the
    // stream cannot hold, or a stream that runs short. Nothing is logged.
    bool Unpack(const ScriptMethod& method, RPCCall& call);
    void** Slots() { return m_Slots; }

private:
    // size zeroed bytes at the given alignment (4 at least), from the current block or a new one.
    void* Take(size_t size, size_t alignment);
    void Release();

    struct Block
    {
        uint8_t* data;
        size_t size;
        size_t used;
    };
    std::vector<Block> m_Blocks;
    std::vector<ScriptRef<ScriptObject>> m_Objects;
    void** m_Slots = nullptr;
};

// Unpacks the arguments by the declared parameters and runs the method: true when they matched
// and it ran without throwing.
bool InvokeRPCMethod(MonoBehaviour& behaviour, ScriptMethod& method, ScriptClass& klass, RPCCall& call);
