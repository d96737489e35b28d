/*
 * Keeps one connection in the navigation mesh matching a component's two end transforms and
 * settings. UpdateLink is the centre: it drops the old connection, adds a new one and records
 * where the ends were. Loading calls it directly, UpdateIfMoved calls it when an update is pending
 * or the ends have drifted, and AddIfMissing calls it when no connection exists. Registration with
 * the manager is tracked apart from the connection, so a link can be registered while connecting
 * nothing.
 */
#include "Runtime/Navigation/OffMeshLink.h"

#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <limits>
#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(OffMeshLink)

OffMeshLink::OffMeshLink(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    // Infinite last positions make HasMoved true for any finite ends, so a link that has never
    // recorded its ends counts as moved.
    const float inf = std::numeric_limits<float>::infinity();
    m_LastEnd = Vector3f(inf, inf, inf);
    m_LastStart = Vector3f(inf, inf, inf);
    ResetToDefaults();
}

// Covers only the serialized settings. The connection, manager index and pending flag are runtime
// state and keep their values.
void OffMeshLink::ResetToDefaults()
{
    m_Start = PPtr<Transform>();
    m_End = PPtr<Transform>();
    m_CostOverride = -1.0f;
    m_AreaIndex = 0;
    m_AgentTypeID = 0;
    m_AutoUpdatePositions = false;
    m_BiDirectional = true;
    m_Activated = true;
}

template<class TransferFunction>
void OffMeshLink::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.SetVersion(3);
    transfer.Transfer(m_AreaIndex, "m_AreaIndex");
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
    {
        if (transfer.StoredVersionIs(2))
        {
            // Version 2 data has no field under the new name, so the value is read under the old
            // one. Starting from the current area and assigning only after a successful read keeps
            // that area when the old field is absent too.
            uint32_t layer = m_AreaIndex;
            transfer.Transfer(layer, "m_NavMeshLayer");
            if (transfer.DidReadLastProperty())
                m_AreaIndex = layer;
        }
    }
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID");
    transfer.Transfer(m_Start, "m_Start");
    transfer.Transfer(m_End, "m_End");
    transfer.Transfer(m_CostOverride, "m_CostOverride");
    transfer.Align();
    transfer.Transfer(m_BiDirectional, "m_BiDirectional");
    transfer.Transfer(m_Activated, "m_Activated");
    transfer.Transfer(m_AutoUpdatePositions, "m_AutoUpdatePositions");
}

void OffMeshLink::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void OffMeshLink::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
void OffMeshLink::TransferRemapPPtr(transfer::RemapPPtr& t) { Transfer(t); }
void OffMeshLink::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void OffMeshLink::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void OffMeshLink::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

void OffMeshLink::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    UpdateLink();
}

void OffMeshLink::AddToManager()
{
    // An index other than -1 means already registered, so a repeated call does not register the
    // link twice.
    if (m_ManagerIndex != -1)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterOffMeshLink(*this, m_ManagerIndex);
    // The connection is not made here; the next UpdateIfMoved sees the flag and builds it, even
    // with automatic updates off.
    m_NeedsUpdate = true;
}

void OffMeshLink::RemoveFromManager()
{
    // The connection goes first, because unregistering deals only with the link's index and would
    // leave the connection in the mesh.
    RemoveLink();
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterOffMeshLink(m_ManagerIndex);
    m_ManagerIndex = -1;
}

void OffMeshLink::UpdateLink()
{
    // Returning before the flag is cleared leaves a pending update pending until the link is
    // active and enabled.
    if (GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled())
        return;
    RemoveLink();
    NavMeshManager* manager = GetNavMeshManager();
    const Transform* start = m_Start;
    const Transform* end = m_End;
    // Area 1 is the project's not-walkable area: such a link never connects anything.
    if (manager != nullptr && start != nullptr && end != nullptr && m_AreaIndex != 1)
    {
        const Vector3f a = start->GetPosition(), b = end->GetPosition();
        m_Connection = manager->AddOffMeshConnection(a, b, GetInstanceID(), m_BiDirectional ? 1 : 0, m_AreaIndex, m_AgentTypeID);
        if (m_Connection != 0)
        {
            manager->SetOffMeshConnectionCostModifier(m_Connection, m_CostOverride);
            manager->SetOffMeshConnectionActivated(m_Connection, m_Activated);
            // The ends are read back from the manager, so later moves are measured from the
            // connection's own end points.
            manager->GetOffMeshConnectionEndPoints(m_Connection, m_LastStart, m_LastEnd);
            const Vector3f extents = manager->GetQueryExtents(m_AgentTypeID);
            // The smaller extent decides: extents of 0.5 and 0.4 give a threshold of 0.4.
            m_MoveThreshold = std::min(extents.x, extents.y);
        }
        else
        {
            // Recording the ends after a failed add stops automatic updates from retrying at every
            // call; they try again once an end moves past the threshold.
            m_LastStart = a;
            m_LastEnd = b;
        }
    }
    m_NeedsUpdate = false;
}

void OffMeshLink::AddIfMissing()
{
    if (m_Connection == 0)
        UpdateLink();
}

void OffMeshLink::RemoveLink()
{
    if (m_Connection == 0)
        return;
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RemoveOffMeshConnection(m_Connection);
    // Cleared even when the manager is already gone, so a stale reference is never used again.
    m_Connection = 0;
}

bool OffMeshLink::HasMoved() const
{
    const Transform* start = m_Start;
    const Transform* end = m_End;
    if (start == nullptr || end == nullptr)
        return false;
    // Comparing squares avoids a square root: the initial threshold of 0.5 gives 0.25, and a move
    // of exactly 0.5 does not count.
    const float t2 = m_MoveThreshold * m_MoveThreshold;
    return SqrMagnitude(start->GetPosition() - m_LastStart) > t2 || SqrMagnitude(end->GetPosition() - m_LastEnd) > t2;
}

void OffMeshLink::UpdateIfMoved()
{
    if (m_NeedsUpdate || (m_AutoUpdatePositions && HasMoved()))
        UpdateLink();
}
