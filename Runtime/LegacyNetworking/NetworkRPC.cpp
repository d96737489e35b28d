// Sections: the call's arrival (OnRPCReceived) · relay and the RPC buffer · invocation on
// script behaviours.
#include "Runtime/LegacyNetworking/NetworkRPC.h"

#include "Platform/NetKit/KitClock.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkManager.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/StatePacker.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

// Whole bytes first, then the remaining bits from the high end of the next byte. For 13 bits that
// is one byte and then data[1] >> 3 written as 5 bits. With no remainder the byte after the last
// whole one is not touched.
netkit::BitStream CopyParameterBits(const uint8_t* data, size_t bitCount)
{
    netkit::BitStream out;
    out.WriteBytes(data, bitCount / 8);
    if (const size_t rest = bitCount % 8)
        out.WriteBits(uint64_t(data[bitCount / 8] >> (8 - rest)), int(rest));
    return out;
}

namespace networkrpc_detail
{
// Appends the stream's unread bits.
void AppendUnreadBits(netkit::BitStream& from, netkit::BitStream& to)
{
    uint64_t value = 0;
    // Works in 64-bit steps because the unread part may start in the middle of a byte, where a
    // byte copy would shift it. 150 unread bits go over as 64, 64 and 22.
    while (from.GetNumberOfUnreadBits() >= 64 && from.ReadBits(value, 64))
        to.WriteBits(value, 64);
    const int rest = int(from.GetNumberOfUnreadBits());
    if (rest > 0 && from.ReadBits(value, rest))
        to.WriteBits(value, rest);
}

// Three bits hold the whole mode: the target in the low two and the buffered flag above them. A 6
// is kRPCAll with kRPCBuffered. On a short stream mode keeps the caller's value.
bool ReadMode(netkit::BitStream& stream, int32_t& mode)
{
    uint64_t bits = 0;
    if (!stream.ReadBits(bits, 3))
        return false;
    mode = int32_t(bits);
    return true;
}
} // namespace networkrpc_detail

// ---- arrival -----------------------------------------------------------------------------------

namespace networkrpc_detail
{
// Every name the script host reported, in the order met: script classes are often cached
// before game manager 13 is loaded, and a name that reached no peer would leave its calls
// unanswerable. Main thread only, like the hook.
std::vector<std::string>& KnownRPCNames()
{
    // Built on the first call, so the hook can report names however early it runs.
    static std::vector<std::string> names;
    return names;
}
} // namespace networkrpc_detail

// Works with or without a manager. The list takes a name once, while an existing manager is told
// on each report; a manager that comes later catches up through RegisterKnownRPCNames.
void RegisterRPCNameWithManager(const char* name, ScriptMethod*)
{
    std::vector<std::string>& names = networkrpc_detail::KnownRPCNames();
    if (std::find(names.begin(), names.end(), name) == names.end())
        names.emplace_back(name);
    if (NetworkManager* manager = GetNetworkManagerIfExists())
        manager->RegisterRPCName(name);
}

void NetworkManager::RegisterKnownRPCNames()
{
    for (const std::string& name : networkrpc_detail::KnownRPCNames())
        RegisterRPCName(name.c_str());
}

void NetworkManager::RegisterRPCName(const char* name)
{
    // The callback owns its copy of the name, since the caller's pointer need not outlive this
    // call. It also captures this manager, so the registration must not be used after the manager
    // is gone.
    const std::string key = name;
    m_Peer->RegisterNamedCall(name, [this, key](const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender,
                                                netkit::Peer&, uint64_t timestamp) {
        OnRPCReceived(key.c_str(), parameters, bitCount, sender, timestamp);
    });
}

// Takes the call's header off the stream: view ID, 3-bit mode and, for kRPCSpecificPlayer only, a
// target flag with a 32-bit player ID behind it when set. A call with a target is passed on and
// ends here; any other is relayed as its mode asks and then run on the view's game object.
void NetworkManager::OnRPCReceived(const char* name, const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender,
                                   uint64_t timestamp)
{
    using namespace networkrpc_detail;
    // Read in place, the bit count rounded up to whole bytes; the relays and the invocation
    // read this one stream, so a relayed call carries the sender's pad bits on. Whatever keeps
    // the call past this handler (the RPC buffer) takes its own copy.
    netkit::BitStream stream(parameters, (size_t(bitCount) + 7) / 8, false);
    NetworkViewID viewID;
    int32_t mode = 0;
    ReadViewIDCompact(viewID, stream);
    ReadMode(stream, mode);
    NetworkLog(nullptr, "Received RPC '%s'- mode %d - sender %s", name, mode & 3, sender.ToString().c_str());

    bool hasTarget = false;
    if ((mode & 3) == kRPCSpecificPlayer)
        stream.ReadBit(hasTarget);
    // The view is not looked up on this path, so a call can be passed on for a view that this peer
    // does not have.
    if (hasTarget)
    {
        int32_t target = 0;
        stream.ReadInt32(target);
        NetworkLog(nullptr, "Relay RPC to specifc target - player ID %s", std::to_string(target).c_str());
        netkit::BitStream relayed;
        WriteViewIDCompact(viewID, relayed);
        relayed.WriteBits(uint64_t(mode), 3);
        // The flag goes out cleared and the player ID is dropped, so the receiver runs the call
        // instead of passing it on again. The view ID and mode must be written just as they are
        // read above.
        relayed.WriteBit(false);
        AppendUnreadBits(stream, relayed);
        SendRPCToPlayer(name, relayed, target);
        return;
    }

    NetworkView* view = FindViewByID(viewID);
    if (view == nullptr)
    {
        char text[128];
        viewID.ToString(text);
        NetworkError(nullptr, "Could't invoke RPC function '%s' because the networkView '%s' doesn't exist", name, text);
        return;
    }
    const PlayerRecord* player = FindPlayerByAddress(sender);
    // Groups share 32 mask bits: group 33 uses bit 1, like group 1. The unsigned cast keeps the
    // shift within 0 to 31 for a negative group too. A sender with no player record is turned away
    // here as well, with the same message.
    if (player == nullptr || (player->receiveGroupMask & (1u << (uint32_t(view->GetGroup()) % 32u))) == 0)
    {
        NetworkInfo(nullptr, "RPC %s is ignored since the group of the network view is disabled.", name);
        return;
    }
    const int32_t instanceID = view->GetInstanceID();
    // Relayed before the local run, so a script method that throws or destroys objects here does
    // not keep the call from the other players. The stream is passed as const, which leaves its
    // read position at the first argument for the invocation below.
    RelayRPC(name, mode, viewID, view->GetGroup(), timestamp, sender, stream);
    // A relayed send cannot reach back into this peer's objects, but stay safe should it.
    view = dynamic_pptr_cast<NetworkView>(Object::IDToPointer(instanceID));
    if (view == nullptr || view->GetGameObjectPtr() == nullptr)
        return;
    // Points at the local stream and at the caller's name, so it must not be kept beyond this
    // call.
    RPCCall call{ this, name, &stream, sender, view->GetViewID(), timestamp, view };
    InvokeRPCOnGameObject(view->GetGameObject(), call);
}

// ---- relay and buffer --------------------------------------------------------------------------

void NetworkManager::RelayRPC(const char* name, int32_t mode, const NetworkViewID& viewID, int32_t group, uint64_t timestamp,
                              const netkit::SystemAddress& sender, const netkit::BitStream& parameters)
{
    NetworkLog(nullptr, "Relay RPC - name: %s - mode %d - sender %s", name, mode & 3, sender.ToString().c_str());
    if (m_PeerType != kServer)
        return;
    // kRPCServer and kRPCSpecificPlayer are not sent on here. The sender is passed as the excluded
    // address, so it does not get its own call back.
    if ((mode & 3) == kRPCOthers || (mode & 3) == kRPCAll)
        SendRPCToPlayers(name, parameters, netkit::kPriorityHigh, sender, timestamp, group);
    // Tested apart from the target: mode 5 is both relayed to the others and buffered. The entry
    // is stored under the sender's player ID, which RemoveRPCs can later select by.
    if ((mode & kRPCBuffered) != 0)
        AddToRPCBuffer(name, FindPlayerIDByAddress(sender), viewID, group, parameters);
}

void NetworkManager::SendRPCToPlayers(const char* name, const netkit::BitStream& parameters, int32_t priority,
                                      const netkit::SystemAddress& excluded, uint64_t timestamp, int32_t group)
{
    const uint32_t bit = 1u << (uint32_t(group) % 32u);
    // A copy: a failed send must not change the walk.
    const std::vector<PlayerRecord> players = m_Players;
    for (const PlayerRecord& player : players)
    {
        // This is the send mask; arriving calls are checked against the receive mask in
        // OnRPCReceived. A failed send is logged for that player and the walk goes on to the next.
        if (player.address == excluded || (player.sendGroupMask & bit) == 0 || player.disconnected)
            continue;
        if (!SendNamedCallTo(player, name, parameters, priority, timestamp))
            NetworkError(nullptr, player.relayedThroughProxy ? "Couldn't send RPC function '%s' through proxy\n" : "Couldn't send RPC function '%s'\n",
                         name);
    }
}

void NetworkManager::SendRPCToPlayer(const char* name, const netkit::BitStream& parameters, int32_t playerID)
{
    const PlayerRecord* player = FindPlayerByID(playerID);
    if (player == nullptr)
    {
        NetworkError(nullptr, "Couldn't relay RPC call '%s' because the player %d is not connected", name, playerID);
        return;
    }
    if (player->relayedThroughProxy)
        NetworkLog(nullptr, "Server sending proxied relay specific target RPC '%s' to %s", name, player->address.ToString().c_str());
    // Stamped with the time of passing on; the time that the original sender gave is not handed to
    // this method.
    if (!SendNamedCallTo(*player, name, parameters, netkit::kPriorityHigh, netkit::GetTimeMs()))
        NetworkError(nullptr, "Couldn't relay RPC call '%s'", name);
}

void NetworkManager::AddToRPCBuffer(const char* name, int32_t playerID, const NetworkViewID& viewID, int32_t group,
                                    const netkit::BitStream& parameters)
{
    // Any client can ask for buffering, so the buffer is capped; past the cap the call has
    // still been relayed to the players connected now.
    if (m_RPCBuffer.size() >= m_RPCBufferLimit)
    {
        NetworkError(nullptr, "RPC '%s' was not added to the buffer, which holds its limit of %d calls.", name, int(m_RPCBufferLimit));
        return;
    }
    BufferedRPC entry;
    entry.name = core::string(name);
    entry.viewID = viewID;
    entry.playerID = playerID;
    entry.group = group;
    // An owned copy of exactly these bits: the stream may read the arriving packet in place.
    entry.parameters = CopyParameterBits(parameters.GetData(), parameters.GetNumberOfBitsUsed());
    m_RPCBuffer.push_back(std::move(entry));
    NetworkInfo(nullptr, "Added RPC '%s' to buffer.", name);
}

// Replays the calls in the order they were buffered, so later ones can build on earlier ones. Each
// entry still starts with its view ID and mode, and so is read on arrival like a live call. All
// carry the same current time, and a failed send does not stop the rest.
void NetworkManager::SendBufferedRPCs(const PlayerRecord& player)
{
    const uint64_t now = netkit::GetTimeMs();
    for (const BufferedRPC& call : m_RPCBuffer)
        if (!SendNamedCallTo(player, call.name.c_str(), call.parameters, netkit::kPriorityHigh, now))
            NetworkError(nullptr, player.relayedThroughProxy ? "Couldn't send buffered RPCs to proxied client" : "Couldn't send buffered RPCs to client");
}

// A client only sends the request to its server and leaves its own buffer alone; any other peer
// type filters the buffer here. A call goes when all three filters match: player 3, a default view
// ID and mask 0x2 remove player 3's calls of group 1 (and of 33, 65 and so on) for every view.
void NetworkManager::RemoveRPCs(int32_t playerID, const NetworkViewID& viewID, uint32_t groupMask)
{
    if (m_PeerType == kClient)
    {
        netkit::BitStream message;
        message.WriteUInt8(kIdRemoveRPCs);
        message.WriteInt32(playerID);
        WriteViewIDCompact(viewID, message);
        message.WriteUInt32(groupMask);
        if (SendToAddress(message, m_ServerAddress))
            NetworkInfo(nullptr, "Sent remove RPCs player command to server");
        else
            NetworkError(nullptr, "Failed to send remove RPCs command to network");
        return;
    }
    // A default view ID stands for every view, as -1 does for every player. The group mask has no
    // such value; it needs all its bits set to cover every group.
    const NetworkViewID any;
    int removed = 0;
    // The index moves only past entries that stay: after an erase the next entry has slid into
    // position i and must be tested there.
    for (size_t i = 0; i < m_RPCBuffer.size();)
    {
        const BufferedRPC& call = m_RPCBuffer[i];
        const bool match = (groupMask & (1u << (uint32_t(call.group) % 32u))) != 0 && (playerID == -1 || playerID == call.playerID) &&
                           (viewID == any || viewID == call.viewID);
        if (!match)
        {
            ++i;
            continue;
        }
        char text[128];
        call.viewID.ToString(text);
        NetworkInfo(nullptr, "RPC %s with %s, player ID %d and group %d, removed from RPC buffer.", call.name.c_str(), text, call.playerID,
                    call.group);
        // Comes after the log line, because call is a reference into this vector and no longer
        // names the removed entry once the erase is done.
        m_RPCBuffer.erase(m_RPCBuffer.begin() + std::ptrdiff_t(i));
        ++removed;
    }
    NetworkInfo(nullptr, "%d RPC function were removed with RemoveRPC", removed);
}

void NetworkManager::HandleRemoveRPCs(const netkit::Packet& packet)
{
    if (m_PeerType != kServer)
    {
        NetworkError(nullptr, "Unhandled message %d from %s", int(kIdRemoveRPCs), packet.systemAddress.ToString().c_str());
        return;
    }
    // Reads the fields in the order in which RemoveRPCs writes them on a client: player ID,
    // compact view ID, group mask. As this peer is the server, the call below filters its own
    // buffer and sends nothing.
    netkit::BitStream stream(packet.data, packet.length, false);
    stream.IgnoreBits(8);
    int32_t playerID = 0;
    NetworkViewID viewID;
    uint32_t groupMask = 0;
    stream.ReadInt32(playerID);
    ReadViewIDCompact(viewID, stream);
    stream.ReadUInt32(groupMask);
    RemoveRPCs(playerID, viewID, groupMask);
}

// ---- invocation --------------------------------------------------------------------------------

bool InvokeRPCOnGameObject(GameObject& gameObject, RPCCall& call)
{
    // The position of the first argument, behind the header. It is kept because several behaviours
    // may each have to read the arguments from the start.
    const size_t start = call.stream->GetReadBitOffset();
    const int32_t gameObjectID = gameObject.GetInstanceID();
    bool found = false;
    // The count is asked for again on each pass, since a script method that ran may have added or
    // removed components.
    for (size_t i = 0; i < gameObject.GetComponentCount(); ++i)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(gameObject.GetComponentPtrAtIndex(i));
        if (behaviour == nullptr)
            continue;
        ScriptMethod* method = nullptr;
        ScriptClass* klass = nullptr;
        const int32_t result = FindRPCMethod(*behaviour, call, method, klass);
        // An error ends the whole search, even if a later component could take the call; a script
        // that just lacks the method is passed over.
        if (result < 0)
            return false;
        if (result == 0)
            continue;
        // A failed attempt may have read part of the arguments. Without the rewind the next
        // behaviour would start where that one stopped.
        call.stream->SetReadBitOffset(start);
        // The first successful run ends the search, so a call runs to completion on one behaviour
        // at most. After mismatched arguments or an exception the next behaviour gets its try.
        if (InvokeRPCMethod(*behaviour, *method, *klass, call))
            return false;
        found = true;
        // The method may have destroyed the game object.
        if (Object::IDToPointer(gameObjectID) == nullptr)
            return true;
    }
    // The method existed but no attempt succeeded, so the message below, that no script has it,
    // would be untrue.
    if (found)
        return true;
    const int32_t context = call.view != nullptr ? call.view->GetInstanceID() : 0;
    ErrorStringObject(FormatString("RPC call failed because the function '%s' does not exist in any script attached to'%s'", call.name,
                                   gameObject.GetName())
                          .c_str(),
                      context);
    return false;
}

// Looks the method up by name alone; its parameters are compared later, in RPCArguments::Unpack. A
// result of -1 has already been logged with the view as context, so the caller adds no message.
int32_t FindRPCMethod(MonoBehaviour& behaviour, RPCCall& call, ScriptMethod*& method, ScriptClass*& klass)
{
    const int32_t context = call.view != nullptr ? call.view->GetInstanceID() : 0;
    ScriptClass* scriptClass = behaviour.GetInstance() != nullptr ? behaviour.GetClass() : nullptr;
    if (scriptClass == nullptr)
    {
        ErrorStringObject(FormatString("RPC call failed because the script couldn't be loaded. The function was '%s'.", call.name).c_str(),
                          context);
        return -1;
    }
    method = FindScriptMethodCached(scriptClass, call.name);
    if (method == nullptr)
        return 0;
    // The class that declares the method, which can be a base of the script's class; it is what
    // the error messages name.
    klass = method->klass != nullptr ? method->klass : scriptClass;
    ScriptClass* attribute = GetEngineScriptClassTable().RPC;
    // Only marked methods may be started from the network; otherwise a peer could run any script
    // method whose name it knows. If the class table has no RPC class, no method passes.
    for (ScriptClass* a : method->attributes)
        if (attribute != nullptr && a == attribute)
            return 1;
    ErrorStringObject(FormatString("RPC call failed because the function '%s' in '%s' does not have the RPC attribute. You need to add the "
                                   "RPC attribute in front of the function declaration",
                                   call.name, klass->name.c_str())
                          .c_str(),
                      context);
    return -1;
}

namespace networkrpc_detail
{
// The element classes an array argument may have, with the bytes of one element.
size_t ArrayElementSize(ScriptClass* element)
{
    // Array contents are copied in as raw bytes, so these sizes must equal the size of an element
    // in the script array. The result 0 means that the class is not allowed, and Unpack turns it
    // into a mismatch.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    const EngineScriptClassTable& e = GetEngineScriptClassTable();
    if (element == nullptr)
        return 0;
    if (element == c.boolean || element == c.byte)
        return 1;
    if (element == c.int32 || element == c.single || element == e.NetworkPlayer)
        return 4;
    if (element == e.NetworkViewID || element == e.Vector3)
        return 12;
    if (element == e.Quaternion)
        return 16;
    return 0;
}

} // namespace networkrpc_detail

namespace networkrpc_detail
{
constexpr size_t kArgumentBlockBytes = 1024;
} // namespace networkrpc_detail

RPCArguments::~RPCArguments() { Release(); }

// Also runs at the start of Unpack, so the same object can be unpacked again. The slots lie inside
// a block, which is why the pointer is cleared along with the blocks.
void RPCArguments::Release()
{
    m_Objects.clear();
    // Newest first: temporary memory is a stack.
    for (size_t i = m_Blocks.size(); i-- > 0;)
        FreeMemory(m_Blocks[i].data, kMemTempAlloc);
    m_Blocks.clear();
    m_Slots = nullptr;
}

void* RPCArguments::Take(size_t size, size_t alignment)
{
    alignment = std::max<size_t>(alignment, 4);
    if (!m_Blocks.empty())
    {
        Block& block = m_Blocks.back();
        // Rounds up to the next multiple of the alignment, which must be a power of two: with 5
        // bytes used and alignment 8 the value starts at 8. Only the newest block is tried; space
        // left in older ones stays unused.
        const size_t at = (block.used + alignment - 1) & ~(alignment - 1);
        if (at + size <= block.size)
        {
            block.used = at + size;
            std::memset(block.data + at, 0, size);
            return block.data + at;
        }
    }
    // A large request gets a block of its own size: 2000 bytes at alignment 4 take 2004. Existing
    // blocks are never moved or grown, so pointers handed out earlier stay valid while later
    // parameters are read.
    const size_t bytes = std::max(networkrpc_detail::kArgumentBlockBytes, size + alignment);
    uint8_t* data = static_cast<uint8_t*>(AllocateMemory(bytes, 16, kMemTempAlloc, 0, __FILE__, __LINE__));
    m_Blocks.push_back(Block{ data, bytes, size });
    std::memset(data, 0, size);
    return data;
}

bool RPCArguments::Unpack(const ScriptMethod& method, RPCCall& call)
{
    using namespace networkrpc_detail;
    const EngineScriptClassTable& e = GetEngineScriptClassTable();
    const size_t n = method.params.size();
    Release();
    // A method without parameters leaves the slots null, and that is what the invocation is then
    // given.
    if (n != 0)
        m_Slots = static_cast<void**>(Take(n * sizeof(void*), alignof(void*)));
    // Reads from the call's own stream, which the texts and the array check also use directly, so
    // all of them move through one sequence of arguments.
    StatePacker packer(*call.stream, nullptr, 0, nullptr, true);
    bool mismatch = false;
    // The value of a parameter of type V, in the blocks.
    auto value = [this](size_t i, size_t size, size_t alignment) { return m_Slots[i] = Take(size, alignment); };
    // A parameter that receives an object: the slot is the object (or null).
    auto object = [this](size_t i, ScriptObject* o) {
        // Holds the object until the arguments are released; the slot is a bare pointer in
        // temporary memory and does not hold it.
        if (o != nullptr)
            m_Objects.push_back(ScriptRef<ScriptObject>(o));
        m_Slots[i] = o;
    };
    for (size_t i = 0; i < n; ++i)
    {
        // The declared type alone decides how the next bits are read, so sender and receiver must
        // agree on the order and types of the parameters.
        const ScriptType& type = method.params[i];
        ScriptClass* k = type.klass;
        if (type.code == kScriptTypeBoolean)
            packer.SerializeBool(*static_cast<bool*>(value(i, sizeof(bool), alignof(bool))));
        else if (type.code == kScriptTypeI4)
            packer.SerializeInt(*static_cast<int32_t*>(value(i, sizeof(int32_t), alignof(int32_t))));
        else if (type.code == kScriptTypeR4)
            packer.SerializeFloat(*static_cast<float*>(value(i, sizeof(float), alignof(float))), 0.0f);
        else if (type.code == kScriptTypeString)
        {
            char* text = static_cast<char*>(Take(netkit::kMaxCompressedTextBytes, 1));
            object(i, call.stream->ReadCompressedText(text, netkit::kMaxCompressedTextBytes) ? ScriptStringNew(text).Get() : nullptr);
        }
        else if (k != nullptr && k == e.NetworkPlayer)
            packer.SerializeInt(*static_cast<int32_t*>(value(i, sizeof(int32_t), alignof(int32_t))));
        else if (k != nullptr && k == e.NetworkViewID)
            packer.SerializeViewID(*static_cast<NetworkViewID*>(value(i, sizeof(NetworkViewID), alignof(NetworkViewID))));
        else if (k != nullptr && k == e.Vector3)
            packer.SerializeVector3(*static_cast<Vector3f*>(value(i, sizeof(Vector3f), alignof(Vector3f))), 0.0f);
        else if (k != nullptr && k == e.Quaternion)
            packer.SerializeQuaternion(*static_cast<Quaternionf*>(value(i, sizeof(Quaternionf), alignof(Quaternionf))), 0.0f);
        else if (k != nullptr && k == e.NetworkMessageInfo)
        {
            // Filled from the call itself and takes no bits from the stream, so the sender passes
            // nothing for it. The time changes from milliseconds to seconds: 12500 becomes 12.5.
            const NetworkMessageInfo info{ double(call.timestamp) / 1000.0, call.manager->FindPlayerIDByAddress(call.sender), call.viewID };
            std::memcpy(value(i, sizeof(info), alignof(NetworkMessageInfo)), &info, sizeof(info));
        }
        else if (type.code == kScriptTypeSzArray && k != nullptr)
        {
            // The count comes from the sender: it must fit in the bits that are left before an
            // array is made for it. Arrays of texts or objects are never filled from bytes.
            const size_t elementSize = ArrayElementSize(k->elementClass);
            int32_t count = 0;
            packer.SerializeInt(count);
            // Ten Vector3 elements need 10 * 12 * 8 = 960 bits, so with 900 left the call is a
            // mismatch and no array is made. The 64-bit product cannot overflow for any 32-bit
            // count, and a negative count is refused before it is cast.
            if (elementSize == 0 || !packer.IsOk() || count < 0 ||
                uint64_t(count) * elementSize * 8 > call.stream->GetNumberOfUnreadBits())
            {
                mismatch = true;
                continue;
            }
            ScriptRef<ScriptArray> array = ScriptArrayNew(k->elementClass, size_t(count));
            if (!array)
            {
                mismatch = true;
                continue;
            }
            // An empty array is a valid argument: it is passed as an array of length 0, not as
            // null.
            if (count > 0)
                packer.SerializeString(array->Elements(), int32_t(size_t(count) * elementSize));
            object(i, array.Get());
        }
        else
            mismatch = true;
    }
    // A mismatch does not end the loop early; the verdict falls here, together with any read that
    // failed in the packer.
    return !mismatch && packer.IsOk();
}

bool InvokeRPCMethod(MonoBehaviour& behaviour, ScriptMethod& method, ScriptClass& klass, RPCCall& call)
{
    // Lives to the end of this method, so the slots, values and objects stay valid while the
    // script runs and are released on every return path.
    RPCArguments arguments;
    const bool matched = arguments.Unpack(method, call);
    const int32_t context = call.view != nullptr ? call.view->GetInstanceID() : 0;
    if (!matched)
    {
        ErrorStringObject(FormatString("Failed to invoke arriving RPC method because the parameters didn't match the function declaration. "
                                       "'%s' of '%s'.",
                                       method.name.c_str(), klass.name.c_str())
                              .c_str(),
                          context);
        // The caller takes false as a reason to try the next behaviour, which may declare the same
        // name with parameters that fit.
        return false;
    }
    ScriptObject* instance = behaviour.GetInstance();
    if (instance == nullptr)
        return false;
    // The method may destroy the behaviour (with its game object): read its ID first, and start
    // no coroutine on a behaviour that is gone.
    const int32_t behaviourID = behaviour.GetInstanceID();
    ScriptRef<ScriptException> exception;
    ScriptRef<ScriptObject> result = ScriptRuntimeInvoke(&method, instance, arguments.Slots(), &exception);
    if (exception)
    {
        // Uses the ID read before the invocation, because the behaviour itself may be gone by now.
        LogScriptException(exception.Get(), behaviourID);
        return false;
    }
    // The method has already run up to handing back its enumerator; the coroutine carries on from
    // there. The lookup by ID has to come before behaviour is used again, and if the behaviour is
    // gone the call still counts as delivered.
    if (result && ScriptMethodReturnsEnumerator(&method) && Object::IDToPointer(behaviourID) != nullptr)
        behaviour.StartCoroutineFromEnumerator(result.Get());
    return true;
}
