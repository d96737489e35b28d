// The network view component (class 148): which component's state it synchronises, how
// (off, reliable delta-compressed, unreliable), the view ID that names it on every peer, and
// the per-player scope and initial-state bits; it packs one state message of its observed
// component (rigid body, transform, animation or script). Registered views sit in one of the
// network manager's lists while enabled. Main thread.
#pragma once

#include "Platform/NetKit/Peer.h"
#include "Runtime/Core/DynamicBitSet.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class MonoBehaviour;
class NetworkManager;
class StatePacker;
class Transform;

// What a receiver knows of one call or state message; the script class "NetworkMessageInfo"
// has this layout.
struct NetworkMessageInfo
{
    double timestamp; // seconds
    int32_t sender;   // player ID
    NetworkViewID viewID;
};
static_assert(sizeof(NetworkMessageInfo) == 24 && offsetof(NetworkMessageInfo, sender) == 8 && offsetof(NetworkMessageInfo, viewID) == 12,
              "the script value's layout");

// The stored view ID: m_ID and m_Type (the level prefix is not stored).
struct StoredNetworkViewID
{
    uint32_t m_ID = 0;
    uint32_t m_Type = 0;
    static const char* GetTypeString() { return "NetworkViewID"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_ID, "m_ID");
        transfer.Transfer(m_Type, "m_Type");
    }
};

enum NetworkStateSynchronization : int32_t
{
    kNetworkSyncOff = 0,
    kNetworkSyncReliableDeltaCompressed = 1,
    kNetworkSyncUnreliable = 2,
};

class NetworkView : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(NetworkView, Behaviour)
public:
    static constexpr int32_t kClassID = 148;
    // The view ID node's meta flag.
    static constexpr uint32_t kViewIDMetaFlags = 16;

    explicit NetworkView(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    // Enabled and active: joins the manager's synchronised or unsynchronised list by the mode
    // it has now; a later change of mode takes effect at the next add.
    void AddToManager() override;
    void RemoveFromManager() override;
    // Joins the manager's list of all views; a scene view loaded with a level takes the
    // manager's current level prefix.
    void AwakeAfterLoad(int32_t awakeMode) override;
    void CleanupBeforeDestroy() override;
    // A view without an observed component observes its game object's transform.
    void ResetToDefaults() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode) { m_StateSynchronization = mode; }
    int32_t GetObserved() const { return m_Observed; }
    void SetObserved(int32_t instanceID) { m_Observed = instanceID; }
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id) { m_ViewID = id; }
    // Bit index (modulo 32) into the players' group masks.
    int32_t GetGroup() const { return m_Group; }
    void SetGroup(int32_t group) { m_Group = group; }
    // On a client the address part is non-zero exactly for the views this client owns.
    const netkit::SystemAddress& GetOwnerAddress() const { return m_OwnerAddress; }
    void SetOwnerAddress(const netkit::SystemAddress& address) { m_OwnerAddress = address; }

    BehaviourListNode& GetModeListNode() { return m_ModeNode; }
    BehaviourListNode& GetAllViewsNode() { return m_AllViewsNode; }

    // Clears the stream and writes one state message (identifier 127 or 128) of the observed
    // component: in delta mode (next given) against the previous image, building the next.
    // False when nothing was packed or nothing changed.
    bool WriteStateMessage(NetworkManager& manager, netkit::BitStream& stream, std::vector<uint8_t>* next, const uint8_t* previous,
                           int32_t previousSize, uint8_t identifier);
    // An index beyond the scope bits first comes into scope.
    bool IsPlayerInScope(NetworkManager& manager, int32_t scopeIndex);
    // Takes the ID and the owner the allocator records for it.
    void AssignViewID(NetworkManager& manager, const NetworkViewID& id);

    // Indexed by the players' scope indices.
    DynamicBitSet& GetScopeBits() { return m_ScopeBits; }
    DynamicBitSet& GetInitialStateBits() { return m_InitialStateBits; }
    std::vector<uint8_t>& GetLastSentState() { return m_LastSentState; }
    std::vector<uint8_t>& GetLastReceivedState() { return m_LastReceivedState; }
    bool HasReceivedInitialState() const { return m_InitialStateReceived; }
    void SetReceivedInitialState(bool received) { m_InitialStateReceived = received; }
    // The observed component, or null.
    Component* GetObservedComponent() const;

private:
    NetworkViewID m_ViewID;
    int32_t m_Observed = 0; // instance ID of the observed component
    netkit::SystemAddress m_OwnerAddress{ 0, 0xFFFF }; // owned by nobody
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kNetworkSyncReliableDeltaCompressed;
    std::vector<uint8_t> m_LastSentState;
    std::vector<uint8_t> m_LastReceivedState;
    DynamicBitSet m_InitialStateBits{ kMemDefault };
    DynamicBitSet m_ScopeBits{ kMemDefault };
    BehaviourListNode m_ModeNode;
    BehaviourListNode m_AllViewsNode;
    bool m_InitialStateReceived = false;
};

// The state of each observed kind, both directions (the packer says which); each returns the
// packer's changed flag. A rigid body goes through the physics module, an animation through
// the animation module's network provider; without them nothing is packed.
bool SerializeRigidbodyState(Component& body, StatePacker& packer);
bool WriteTransformState(Transform& transform, StatePacker& packer);
void ReadTransformState(Transform& transform, StatePacker& packer);
bool SerializeAnimationStates(Component& animation, StatePacker& packer);
// The script's OnSerializeNetworkView, handed the packer through a script BitStream.
bool SerializeScriptState(MonoBehaviour& behaviour, StatePacker& packer, NetworkMessageInfo& info);

// The observed component's kind, tested in this order (a class or one derived from it).
enum ObservedKind
{
    kObservedNone,
    kObservedRigidbody,
    kObservedTransform,
    kObservedAnimation,
    kObservedScript,
    kObservedUnsupported,
};
ObservedKind GetObservedKind(const Component* observed);
// Packs or unpacks the observed component's state by its kind; false for none or unsupported.
bool SerializeObservedState(Component& observed, ObservedKind kind, StatePacker& packer, NetworkMessageInfo& info);

template<class TransferFunction>
void NetworkView::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_StateSynchronization, "m_StateSynchronization");
    PPtr<Component> observed;
    observed.SetInstanceID(m_Observed);
    transfer.Transfer(observed, "m_Observed");
    m_Observed = observed.GetInstanceID();
    // A read that finds no stored view ID leaves the one the view had.
    StoredNetworkViewID stored{ m_ViewID.m_ID, uint32_t(m_ViewID.m_Type) };
    transfer.Transfer(stored, "m_ViewID", kViewIDMetaFlags);
    m_ViewID.m_ID = stored.m_ID;
    m_ViewID.m_Type = int32_t(stored.m_Type);
}
