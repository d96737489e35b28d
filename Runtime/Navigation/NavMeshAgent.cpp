/*
 * Ties a scene object to an agent simulated in the crowd: settings flow from the component into
 * the crowd, and the simulated position and heading flow back to the Transform. A nonzero
 * m_CrowdHandle means the component has a crowd agent, and the methods that talk to the crowd
 * check it together with the crowd pointer. Serialized settings are clamped by CheckConsistency,
 * then scaled by the Transform in MakeCrowdParams before the crowd receives them. Outside moves of
 * the Transform arrive through OnTransformChanged, while UpdateTransformFromCrowd writes the
 * simulation result the other way. Registration with the manager is separate from crowd
 * membership, so a component can be registered without having an agent.
 */
#include "Runtime/Navigation/NavMeshAgent.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Navigation/CrowdManager.h"
#include "Runtime/Navigation/NavMeshGeometry.h"
#include "Runtime/Navigation/NavMeshManager.h"
#include "Runtime/Navigation/NavMeshProjectSettings.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Objects/RendererBounds.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(NavMeshAgent)

namespace navmeshagent_detail
{
void OnAgentTransformChanged(void* receiver, int32_t, MessageData& data)
{
    static_cast<NavMeshAgent*>(receiver)->OnTransformChanged(int32_t(data.data));
}

// The crowd is looked up on each call and not cached. Null means there is no manager or it has no
// crowd, so callers must test the result.
CrowdManager* Crowd()
{
    NavMeshManager* manager = GetNavMeshManager();
    return manager != nullptr ? manager->GetCrowd() : nullptr;
}

// The shortest rotation taking unit vector a onto unit vector b.
Quaternionf FromTo(const Vector3f& a, const Vector3f& b)
{
    // The cross product with 1 + dot as w, once normalized, is the half-angle quaternion. For
    // vectors at 90 degrees the cross has length 1 and w is 1, giving 0.707 and 0.707, the sine
    // and cosine of 45 degrees.
    const Vector3f c = Cross(a, b);
    const float w = 1.0f + Dot(a, b);
    if (w < 1e-6f)
    {
        // Opposite: half a turn about any axis perpendicular to a.
        const Vector3f axis = std::fabs(a.x) < 0.9f ? Normalize(Cross(a, Vector3f(1, 0, 0))) : Normalize(Cross(a, Vector3f(0, 1, 0)));
        return Quaternionf(axis.x, axis.y, axis.z, 0.0f);
    }
    return Normalize(Quaternionf(c.x, c.y, c.z, w));
}
}

using namespace navmeshagent_detail;

NavMeshAgent::NavMeshAgent(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    ResetToDefaults();
}

void NavMeshAgent::ResetToDefaults()
{
    m_AgentTypeID = 0;
    m_Radius = 0.5f;
    m_Height = 2.0f;
    m_BaseOffset = 0.0f;
    m_Speed = 3.5f;
    m_AngularSpeed = 120.0f;
    m_Acceleration = 8.0f;
    m_StoppingDistance = 0.0f;
    m_ObstacleAvoidanceType = 4;
    m_WalkableMask = 0xFFFFFFFFu;
    m_AvoidancePriority = 50;
    m_AutoTraverseOffMeshLink = true;
    m_AutoBraking = true;
    m_AutoRepath = true;
}

// The measured bounds set the base offset and choose an agent type; m_Radius and m_Height keep
// their values.
void NavMeshAgent::ResetFromContext()
{
    Vector3f c(0, 0, 0), e(0, 0, 0);
    float radius = 0.5f, height = 2.0f, offset = 0.0f;
    if (GetGameObjectPtr() != nullptr && GetLocalRendererBounds(GetGameObject(), c, e))
    {
        offset = c.y + e.y;
        radius = std::max(c.x + e.x, c.z + e.z);
        height = 2.0f * (c.y + e.y);
    }
    SetBaseOffset(offset);
    Vector3f s(1, 1, 1);
    if (GetGameObjectPtr() != nullptr)
        s = GetGameObject().GetTransform().GetLossyScale();
    const float hs = std::max(std::fabs(s.x), std::fabs(s.z)), vs = std::fabs(s.y);
    m_AgentTypeID = 0;
    const NavMeshProjectSettings* project = GetNavMeshProjectSettings();
    float best = 0.0f;
    for (int i = 0; project != nullptr && i < project->GetSettingsCount(); ++i)
    {
        const NavMeshBuildSettings& type = *project->GetSettingsByIndex(i);
        const float dr = type.agentRadius - radius * hs;
        // The lowest score wins: squared radius difference plus absolute height difference. For a
        // scaled size of radius 0.5 and height 2, a type of 0.5 and 1 scores 1.0, while a type of
        // 1 and 2 scores 0.25 and is chosen. A tie keeps the earlier type, and with no types the
        // ID stays 0.
        const float score = dr * dr + std::fabs(type.agentHeight - height * vs);
        if (i == 0 || score < best)
        {
            best = score;
            m_AgentTypeID = type.agentTypeID;
        }
    }
}

void NavMeshAgent::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kTransformChanged, &OnAgentTransformChanged,
                                                Messages::kTransformChanged.parameterType);
    if (ExecutionOrderEntry* order = GetExecutionOrderEntry(GetTypeStatic()))
    {
        order->loadOrderClass = 15;
        order->executionOrder = -100;
    }
}

// One field list serves both reading and writing, so the order and the name strings are part of
// the stored format. The Align after the bools pads the stream before the next four-byte value.
template<class TransferFunction>
void NavMeshAgent::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Align();
    transfer.Transfer(m_AgentTypeID, "m_AgentTypeID");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_Acceleration, "m_Acceleration");
    transfer.Transfer(m_AvoidancePriority, "avoidancePriority");
    transfer.Transfer(m_AngularSpeed, "m_AngularSpeed");
    transfer.Transfer(m_StoppingDistance, "m_StoppingDistance");
    transfer.Transfer(m_AutoTraverseOffMeshLink, "m_AutoTraverseOffMeshLink");
    transfer.Transfer(m_AutoBraking, "m_AutoBraking");
    transfer.Transfer(m_AutoRepath, "m_AutoRepath");
    transfer.Align();
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_BaseOffset, "m_BaseOffset");
    transfer.Transfer(m_WalkableMask, "m_WalkableMask");
    transfer.Transfer(m_ObstacleAvoidanceType, "m_ObstacleAvoidanceType");
}

void NavMeshAgent::TransferStreamedWrite(transfer::StreamedWrite& t) { Transfer(t); }
void NavMeshAgent::TransferStreamedRead(transfer::StreamedRead& t) { Transfer(t); }
// The settings this class adds are plain numbers and flags with no object references, so just the
// component fields are visited.
void NavMeshAgent::TransferRemapPPtr(transfer::RemapPPtr& t) { gameobjecttransfer_detail::TransferComponentFields(*this, t); }
void NavMeshAgent::TransferTypeTree(transfer::TypeTree& t) { Transfer(t); }
void NavMeshAgent::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) { Transfer(t); }
void NavMeshAgent::TransferSafeRead(transfer::SafeRead& t) { Transfer(t); }

void NavMeshAgent::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    UpdateCrowdParams();
}

// Runs on every UpdateCrowdParams, even without a crowd agent. Radius and height get a small
// positive floor instead of zero, and avoidance priority stays within 0 to 99.
void NavMeshAgent::CheckConsistency()
{
    Behaviour::CheckConsistency();
    m_AvoidancePriority = std::clamp(m_AvoidancePriority, 0, 99);
    // Written so that NaN from a file lands on the safe side as well.
    m_Speed = m_Speed >= 0.0f ? std::min(m_Speed, 1e15f) : 0.0f;
    if (!(m_StoppingDistance > 0.0f))
        m_StoppingDistance = 0.0f;
    if (!(m_Acceleration > 0.0f))
        m_Acceleration = 0.0f;
    if (!(m_AngularSpeed > 0.0f))
        m_AngularSpeed = 0.0f;
    if (!(m_Height >= 0.00001f))
        m_Height = 0.00001f;
    if (!(m_Radius >= 0.00001f))
        m_Radius = 0.00001f;
}

CrowdAgentParams NavMeshAgent::MakeCrowdParams() const
{
    Vector3f s(1, 1, 1);
    if (GetGameObjectPtr() != nullptr)
        s = GetGameObject().GetTransform().GetLossyScale();
    // Absolute values keep mirrored objects from getting a negative size. Scale (2, 1, -3) turns
    // radius 0.5 into 1.5, from the larger horizontal axis, and leaves height 2 as it is.
    const float hs = std::max(std::fabs(s.x), std::fabs(s.z)), vs = std::fabs(s.y);
    CrowdAgentParams p;
    // The floor is applied again because a zero scale would cancel the one from CheckConsistency.
    p.radius = std::max(m_Radius * hs, 0.00001f);
    p.height = std::max(m_Height * vs, 0.00001f);
    p.maxAcceleration = m_Acceleration;
    p.maxSpeed = m_Speed;
    p.stoppingDistance = m_StoppingDistance;
    // The crowd's scale runs the other way: 0 here becomes 99 there, and the default 50 becomes
    // 49.
    p.priority = uint8_t(99 - std::clamp(m_AvoidancePriority, 0, 99));
    p.updateFlags = uint8_t((m_ObstacleAvoidanceType != 0 ? kCrowdObstacleAvoidance : 0) | (m_AutoTraverseOffMeshLink ? kCrowdAutoTraverseOffMeshLink : 0) |
        (m_AutoBraking ? kCrowdAutoBraking : 0) | (m_AutoRepath ? kCrowdAutoRepath : 0));
    p.avoidanceType = uint8_t(std::clamp(m_ObstacleAvoidanceType, 0, 4));
    return p;
}

// Expects m_CrowdHandle to be 0, since the result overwrites it without removing an earlier agent.
// A failed join leaves it at 0, so AddToCrowdIfMissing can try again later.
void NavMeshAgent::AddToCrowd()
{
    if (!IsWorldPlaying() || GetGameObjectPtr() == nullptr || !GetGameObject().IsActive() || !GetEnabled())
        return;
    NavMeshManager* manager = GetNavMeshManager();
    CrowdManager* crowd = Crowd();
    if (manager == nullptr || manager->GetNavMesh() == nullptr || crowd == nullptr)
    {
        WarningString("Failed to create agent because there is no valid NavMesh");
        return;
    }
    // The agent sits at the base point, m_BaseOffset below the pivot in local space, so scale and
    // rotation count. An unrotated pivot at height 10 with offset 1 and vertical scale 2 gives
    // height 8.
    const Vector3f position = GetGameObject().GetTransform().TransformPoint(Vector3f(0, -m_BaseOffset, 0));
    m_CrowdHandle = crowd->AddAgent(position, m_WalkableMask, m_AgentTypeID, MakeCrowdParams());
    if (m_CrowdHandle == 0)
    {
        WarningStringObject("Failed to create agent because it is not close enough to the NavMesh", GetInstanceID());
        return;
    }
    if (const NavMeshProjectSettings* project = GetNavMeshProjectSettings())
    {
        float costs[NavMeshProjectSettings::kAreaCount];
        for (int i = 0; i < NavMeshProjectSettings::kAreaCount; ++i)
            costs[i] = project->GetAreaCost(unsigned(i));
        crowd->SetAgentAreaCosts(m_CrowdHandle, costs, NavMeshProjectSettings::kAreaCount);
    }
}

void NavMeshAgent::AddToCrowdIfMissing()
{
    if (m_CrowdHandle == 0)
        AddToCrowd();
}

// The handle is cleared even when the crowd is already gone, so repeated calls do no harm.
void NavMeshAgent::RemoveFromCrowd()
{
    if (m_CrowdHandle != 0)
        if (CrowdManager* crowd = Crowd())
            crowd->RemoveAgent(m_CrowdHandle);
    m_CrowdHandle = 0;
}

void NavMeshAgent::UpdateCrowdParams()
{
    CheckConsistency();
    CrowdManager* crowd = Crowd();
    if (m_CrowdHandle == 0 || crowd == nullptr)
        return;
    // Size, speeds and flags go in one call; the area mask and agent type need the filter call as
    // well.
    crowd->SetAgentParams(m_CrowdHandle, MakeCrowdParams());
    crowd->SetAgentFilter(m_CrowdHandle, m_WalkableMask, m_AgentTypeID);
}

void NavMeshAgent::SetBaseOffset(float value)
{
    m_BaseOffset = value;
    CrowdManager* crowd = Crowd();
    if (m_CrowdHandle == 0 || crowd == nullptr || !(m_UpdateFlags & kUpdatePosition))
        return;
    // The agent stays put and the object shifts, so that its new base point lands on the agent's
    // position.
    if (const CrowdAgent* agent = crowd->GetAgent(m_CrowdHandle))
        GetGameObject().GetTransform().SetPositionForLocalPoint(agent->position, Vector3f(0, -value, 0));
}

PolygonRef NavMeshAgent::GetCurrentOffMeshLinkHandle() const
{
    CrowdManager* crowd = Crowd();
    if (m_CrowdHandle == 0 || crowd == nullptr)
        return 0;
    const CrowdAgent* agent = crowd->GetAgent(m_CrowdHandle);
    AgentLinkState* link = crowd->GetAgentLinkState(m_CrowdHandle);
    return agent != nullptr && link != nullptr && agent->OnLink() ? link->reference : 0;
}

void NavMeshAgent::SetCurrentOffMeshLinkHandle(PolygonRef reference)
{
    if (CrowdManager* crowd = Crowd(); crowd != nullptr && m_CrowdHandle != 0)
        crowd->SetAgentLinkReference(m_CrowdHandle, reference);
}

void NavMeshAgent::OnTransformChanged(int32_t mask)
{
    CrowdManager* crowd = Crowd();
    if (m_CrowdHandle != 0 && crowd != nullptr && (mask & kTransformPositionChanged) && (m_UpdateFlags & kUpdatePosition))
        crowd->MoveAgent(m_CrowdHandle, GetGameObject().GetTransform().TransformPoint(Vector3f(0, -m_BaseOffset, 0)));
    // Crowd radius and height are derived from the scale, so they must be sent again when it
    // changes.
    if (mask & kTransformScaleChanged)
        UpdateCrowdParams();
}

// Position and rotation go through the Silently setters, and the changed bits are returned to the
// caller. An early exit leaves written null and returns 0.
uint32_t NavMeshAgent::UpdateTransformFromCrowd(float deltaTime, Transform*& written)
{
    written = nullptr;
    CrowdManager* crowd = Crowd();
    if (m_CrowdHandle == 0 || crowd == nullptr)
        return 0;
    const CrowdAgent* agent = crowd->GetAgent(m_CrowdHandle);
    if (agent == nullptr)
        return 0;
    Transform& transform = GetGameObject().GetTransform();
    written = &transform;
    uint32_t changed = 0;
    const Vector3f up = crowd->GetAgentUpAxis(m_CrowdHandle);
    if (m_UpdateFlags & kUpdatePosition)
    {
        transform.SetPositionSilently(agent->position + up * (m_BaseOffset * transform.GetLossyScale().y));
        changed |= kTransformPositionChanged;
    }
    // The tilt comes before the turn because the yaw below is measured in the object's local
    // frame. The correction multiplies from the left, as a world-space rotation.
    if (m_UpdateFlags & kUpdateUpAxis)
    {
        const Vector3f current = Normalize(transform.TransformDirection(Vector3f(0, 1, 0)));
        transform.SetRotationSilently(Normalize(FromTo(current, up) * transform.GetRotation()));
        changed |= kTransformRotationChanged;
    }
    if (m_UpdateFlags & kUpdateRotation)
    {
        const Vector3f v = transform.InverseTransformDirection(agent->velocity);
        const float planar = v.x * v.x + v.z * v.z;
        // Below about 0.03 units per second the direction of the velocity is too weak to give a
        // heading, so the object keeps its facing.
        if (planar > 0.001f)
        {
            const float yaw = std::atan2(v.x, v.z);
            // The turn rate is the smaller of the angular speed in radians and a rate that falls
            // with the remaining angle, which eases the end of a turn. With 120 degrees per
            // second, yaw 1.57 and speed 3, the candidates are 2.09 and 6.28, so a 0.02 second
            // step turns 0.042 radians.
            const float limit = std::min(m_AngularSpeed / 360.0f * 2.0f * 3.14159265f, std::fabs(yaw) * (std::sqrt(planar) + 1.0f)) * deltaTime;
            // Capping at the remaining yaw prevents overshoot on a long time step.
            const float turn = (yaw < 0.0f ? -1.0f : 1.0f) * std::min(limit, std::fabs(yaw));
            const Quaternionf spin(0.0f, std::sin(turn * 0.5f), 0.0f, std::cos(turn * 0.5f));
            // Multiplying from the right turns about the object's own up axis, which keeps the
            // tilt set above.
            transform.SetRotationSilently(Normalize(transform.GetRotation() * spin));
        }
        changed |= kTransformRotationChanged;
    }
    return changed;
}

void NavMeshAgent::AddToManager()
{
    if (NavMeshManager* manager = GetNavMeshManager())
        manager->RegisterAgent(*this, m_ManagerIndex);
    AddToCrowd();
}

// Leaves the crowd first, then gives up the manager slot. Index -1 marks an unregistered
// component, so a second call skips the manager.
void NavMeshAgent::RemoveFromManager()
{
    RemoveFromCrowd();
    if (NavMeshManager* manager = GetNavMeshManager(); manager != nullptr && m_ManagerIndex != -1)
        manager->UnregisterAgent(m_ManagerIndex);
    m_ManagerIndex = -1;
}
