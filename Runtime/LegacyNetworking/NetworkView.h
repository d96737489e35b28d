// The network view component (class 148): which component's state it synchronises, how
// (off, reliable delta-compressed, unreliable), and the view ID that names it on every peer.
// Registered views sit in one of the network manager's lists while enabled. Main thread.
#pragma once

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

    explicit NetworkView(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault) : Behaviour(label, mode) {}

    void AddToManager() override {}
    void RemoveFromManager() override {}

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

    int32_t GetStateSynchronization() const { return m_StateSynchronization; }
    void SetStateSynchronization(int32_t mode) { m_StateSynchronization = mode; }
    int32_t GetObserved() const { return m_Observed; }
    void SetObserved(int32_t instanceID) { m_Observed = instanceID; }
    const NetworkViewID& GetViewID() const { return m_ViewID; }
    void SetViewID(const NetworkViewID& id) { m_ViewID = id; }

private:
    int32_t m_StateSynchronization = kNetworkSyncReliableDeltaCompressed;
    int32_t m_Observed = 0; // instance ID of the observed component
    NetworkViewID m_ViewID;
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
