// Network instantiation and destruction: the two internal calls "__RPCNetworkInstantiate"
// (clone a prefab found by its asset GUID, hand its views the creator's view IDs, tell its
// scripts) and "__RPCNetworkDestroy"; the server relays both and buffers instantiations for
// late joiners. Main thread.
#include "Runtime/LegacyNetworking/NetworkManager.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/LegacyNetworking/NetworkRPC.h"
#include "Runtime/LegacyNetworking/NetworkView.h"
#include "Runtime/LegacyNetworking/StatePacker.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/MonoScriptCache.h"
#include "Runtime/Objects/CloneObject.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Transform/Transform.h"

#include <vector>

namespace networkinstantiate_detail
{
constexpr const char* kInstantiateName = "__RPCNetworkInstantiate";
constexpr const char* kDestroyName = "__RPCNetworkDestroy";
constexpr uint8_t kWholeGameObject = 255;

// Depth first, a game object's components before its children.
template<class Visit>
void VisitHierarchy(GameObject& go, Visit& visit)
{
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
        visit(go.GetComponentAtIndex(i));
    Transform* transform = go.QueryComponent<Transform>();
    if (transform == nullptr)
        return;
    for (size_t i = 0; i < transform->GetChildrenCount(); ++i)
        if (GameObject* child = transform->GetChild(i).GetGameObjectPtr())
            VisitHierarchy(*child, visit);
}
} // namespace networkinstantiate_detail

void NetworkManager::NetworkInstantiateRPC(const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender, uint64_t timestamp)
{
    using namespace networkinstantiate_detail;
    netkit::BitStream stream = CopyParameterBits(parameters, bitCount);
    int32_t group = 0;
    stream.ReadInt32(group);
    const PlayerRecord* player = FindPlayerByAddress(sender);
    if (player == nullptr || (player->receiveGroupMask & (1u << (uint32_t(group) % 32u))) == 0)
    {
        NetworkInfo(nullptr, "Network.Instantiate was ignored since the group of the network view is disabled.");
        return;
    }
    stream.ResetReadPointer();
    InstantiateFromStream(stream, sender, timestamp);
    stream.ResetReadPointer();
    RelayRPC(kInstantiateName, kRPCAll | kRPCBuffered, NetworkViewID(), group, timestamp, sender, stream);
}

Object* NetworkManager::InstantiateFromStream(netkit::BitStream& stream, const netkit::SystemAddress& sender, uint64_t timestamp)
{
    using namespace networkinstantiate_detail;
    StatePacker packer(stream, nullptr, 0, nullptr, true);
    int32_t group = 0;
    OrvexGUID guid{};
    uint8_t componentIndex = 0;
    Vector3f position(0.0f, 0.0f, 0.0f);
    Quaternionf rotation(0.0f, 0.0f, 0.0f, 1.0f);
    int32_t count = 0;
    packer.SerializeInt(group);
    for (int i = 0; i < 4; ++i)
    {
        int32_t word = 0;
        packer.SerializeInt(word);
        guid.data[i] = uint32_t(word);
    }
    packer.SerializeByte(componentIndex);
    packer.SerializeVector3(position, 0.0f);
    packer.SerializeQuaternion(rotation, 0.0f);
    packer.SerializeInt(count);
    std::vector<NetworkViewID> ids;
    // Every compact ID takes at least 16 bits: a count beyond that cannot be in the message.
    if (count > 0 && uint64_t(count) * 16 <= stream.GetNumberOfUnreadBits())
    {
        ids.resize(size_t(count));
        for (NetworkViewID& id : ids)
            packer.SerializeViewID(id);
    }
    const auto found = m_AssetToPrefab.find(guid);
    if (found == m_AssetToPrefab.end())
    {
        NetworkError(nullptr, "Network.Instantiate on the receiving client failed because the asset couldn't be found in the project");
        return nullptr;
    }
    GameObject* prefab = dynamic_pptr_cast<GameObject>(Object::IDToPointer(found->second.GetInstanceID()));
    if (prefab == nullptr)
    {
        NetworkError(nullptr, "Network.Instantiate sent component but found asset is not a prefab.");
        return nullptr;
    }
    Object* original = prefab;
    if (componentIndex != kWholeGameObject)
    {
        if (componentIndex >= prefab->GetComponentCount())
        {
            NetworkError(nullptr, "Network.Instantiate component index is out of bounds.");
            return nullptr;
        }
        original = prefab->GetComponentPtrAtIndex(componentIndex);
    }
    // The clone's views take the creator's IDs before anything of the clone wakes, so that
    // their own awake and every script's Awake see the IDs the other peers use.
    TempRemapTable cloned(kMemTempAlloc);
    Object* clone = CloneObjectUnawakened(*original, position, rotation, cloned);
    GameObject* root = dynamic_pptr_cast<GameObject>(clone);
    if (root == nullptr)
        if (Component* component = dynamic_pptr_cast<Component>(clone))
            root = component->GetGameObjectPtr();
    if (root == nullptr)
        return AwakeClones(clone, cloned);

    int32_t remaining = int32_t(ids.size());
    size_t next = 0;
    bool exhausted = false;
    auto assign = [&](Component& component) {
        NetworkView* view = dynamic_pptr_cast<NetworkView>(&component);
        if (view == nullptr || exhausted)
            return;
        if (remaining <= 0)
        {
            remaining = -1;
            exhausted = true;
            return;
        }
        view->AssignViewID(*this, ids[next++]);
        --remaining;
    };
    VisitHierarchy(*root, assign);
    if (remaining != 0)
        NetworkError(nullptr, "Network.Instantiate received non-matching number of view id's as contained in prefab");
    const int32_t rootID = root->GetInstanceID();
    clone = AwakeClones(clone, cloned);
    // An Awake may have destroyed what it woke.
    root = dynamic_pptr_cast<GameObject>(Object::IDToPointer(rootID));
    if (root == nullptr)
        return clone;

    // OnNetworkInstantiate of every script behaviour, with the creator and the time.
    std::vector<int32_t> behaviours;
    auto collect = [&](Component& component) {
        if (dynamic_pptr_cast<MonoBehaviour>(&component) != nullptr)
            behaviours.push_back(component.GetInstanceID());
    };
    VisitHierarchy(*root, collect);
    for (int32_t id : behaviours)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(id));
        if (behaviour == nullptr)
            continue;
        GameObject* go = behaviour->GetGameObjectPtr();
        if (behaviour->GetInstance() == nullptr)
        {
            NetworkError(go, "Network instantiated object, %s, has a missing script component attached", go != nullptr ? go->GetName() : "");
            continue;
        }
        MonoScriptCache* cache = behaviour->GetScriptCache();
        ScriptMethod* method = cache != nullptr ? cache->GetMethod(kSlotOnNetworkInstantiate) : nullptr;
        if (method == nullptr)
            continue;
        netkit::BitStream empty;
        NetworkView* view = go != nullptr ? go->QueryComponent<NetworkView>() : nullptr;
        RPCCall call{ this, method->name.c_str(), &empty, sender, view != nullptr ? view->GetViewID() : NetworkViewID(), timestamp, view };
        InvokeRPCMethod(*behaviour, *method, *method->klass, call);
    }
    return clone;
}

void NetworkManager::NetworkDestroyRPC(const uint8_t* parameters, uint32_t bitCount, const netkit::SystemAddress& sender)
{
    using namespace networkinstantiate_detail;
    netkit::BitStream stream = CopyParameterBits(parameters, bitCount);
    NetworkViewID id;
    ReadViewIDCompact(id, stream);
    char text[128];
    id.ToString(text);
    NetworkLog(nullptr, "Network destroying view ID '%s'", text);
    int32_t group = 0;
    if (NetworkView* view = FindViewByID(id))
    {
        group = view->GetGroup();
        DestroyObjectHighLevel(view->GetGameObjectPtr(), true);
    }
    else
        NetworkError(nullptr, "Couldn't perform remote Network.Destroy because the network view '%s' could not be located.", text);
    stream.ResetReadPointer();
    if (m_PeerType == kServer)
        SendRPCToPlayers(kDestroyName, stream, netkit::kPriorityHigh, sender, 0, group);
}
