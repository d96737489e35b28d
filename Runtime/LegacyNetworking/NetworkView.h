// The network view component (class 148): which component's state it synchronises, how
// (off, reliable delta-compressed, unreliable), and the view ID that names it on every peer.
// Registered views sit in one of the network manager's lists while enabled. Main thread.
#pragma once

#include "Platform/NetKit/Peer.h"
#include "Runtime/LegacyNetworking/NetworkViewID.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <cstdint>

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

private:
    NetworkViewID m_ViewID;
    int32_t m_Observed = 0; // instance ID of the observed component
    netkit::SystemAddress m_OwnerAddress{ 0, 0xFFFF }; // owned by nobody
    int32_t m_Group = 0;
    int32_t m_StateSynchronization = kNetworkSyncReliableDeltaCompressed;
    BehaviourListNode m_ModeNode;
    BehaviourListNode m_AllViewsNode;
};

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
