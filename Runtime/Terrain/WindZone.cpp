/*
 * Keeps the enabled wind zones in one circular list and turns them into wind at a bounding box.
 * AddToManager and RemoveFromManager link and unlink the node embedded in each zone, so joining
 * allocates nothing once the head exists. ComputeSpeedTreeZoneWind and ComputeWindZoneForce walk
 * from the head's prev and add up what each zone's ComputeSpeedTreeWind or ComputeWindForce
 * returns. Those two share GetPlacement for the zone's position and axis, and the namespace
 * helpers for reach and direction.
 */
#include "Runtime/Terrain/WindZone.h"

#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(WindZone)

namespace windzone_detail
{
// The list's head: made by the static initialisation pass (or by the first use before it, as
// in code that runs without the engine started) and freed by the static clean-up pass, which
// unlinks every zone still in the list so none keeps a pointer to the freed head.
WindZoneListNode* s_Head = nullptr;

void CreateWindZoneList(void*)
{
    // GetWindZoneList calls this on each use, so an existing head must be kept: a second one would
    // strand the linked zones.
    if (s_Head != nullptr)
        return;
    s_Head = ORVEX_NEW(WindZoneListNode, kMemTerrain)();
    s_Head->next = s_Head;
    s_Head->prev = s_Head;
}

void DestroyWindZoneList(void*)
{
    if (s_Head == nullptr)
        return;
    for (WindZoneListNode* n = s_Head->next; n != s_Head;)
    {
        // The link is read before it is cleared, or the walk would lose the rest of the list.
        WindZoneListNode* following = n->next;
        n->next = n->prev = nullptr;
        n = following;
    }
    ORVEX_DELETE(s_Head, kMemTerrain);
    s_Head = nullptr;
}

// Before the tree wind manager (order 1), which reads the list.
const StaticInitCleanupRegistration s_WindZoneListRegistration(&CreateWindZoneList, &DestroyWindZoneList, 0);

void Unlink(WindZoneListNode& n)
{
    // The node must be linked, as both neighbours are written through; the nulls left behind are
    // what IsLinked tests.
    n.prev->next = n.next;
    n.next->prev = n.prev;
    n.next = n.prev = nullptr;
}

Vector3f DirectionOf(const Vector3f& v)
{
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    return length > 0.0f ? v * (1.0f / length) : Vector3f(0, 0, 0);
}

// Between the box's centre and its top.
Vector3f SamplePoint(const AABB& bounds) { return Vector3f(bounds.m_Center.x, bounds.m_Center.y + 0.5f * bounds.m_Extent.y, bounds.m_Center.z); }

// The spherical zone's reach at the bounds: positive inside.
float Reach(const Vector3f& position, const AABB& bounds, float radius)
{
    // With radius 20 and a box 10 away this is 1 - 100/400 = 0.75; it falls to 0 at a distance of
    // 20 and is 1 inside the box.
    return 1.0f - PointToAABBSqrDistance(position, bounds) / (radius * radius);
}
} // namespace windzone_detail

WindZoneListNode& GetWindZoneList()
{
    windzone_detail::CreateWindZoneList(nullptr);
    return *windzone_detail::s_Head;
}

WindZone::WindZone(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode)
{
    m_Node.zone = this;
    ResetToDefaults();
}

WindZone::~WindZone()
{
    if (m_Node.IsLinked())
        windzone_detail::Unlink(m_Node);
}

void WindZone::ResetToDefaults()
{
    m_Mode = 0;
    m_Radius = 20.0f;
    m_WindMain = 1.0f;
    m_WindTurbulence = 1.0f;
    m_WindPulseMagnitude = 0.5f;
    m_WindPulseFrequency = 0.01f;
}

template<class TransferFunction>
void WindZone::Transfer(TransferFunction& transfer)
{
    gameobjecttransfer_detail::TransferComponentFields(*this, transfer);
    Behaviour::Transfer(transfer);
    transfer.Transfer(m_Mode, "m_Mode");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_WindMain, "m_WindMain");
    transfer.Transfer(m_WindTurbulence, "m_WindTurbulence");
    transfer.Transfer(m_WindPulseMagnitude, "m_WindPulseMagnitude");
    transfer.Transfer(m_WindPulseFrequency, "m_WindPulseFrequency");
}
ORVEX_DEFINE_BINARY_TRANSFERS(WindZone)

void WindZone::AddToManager()
{
    WindZoneListNode& head = GetWindZoneList();
    if (m_Node.IsLinked())
        windzone_detail::Unlink(m_Node);
    m_Node.prev = &head;
    m_Node.next = head.next;
    // Must precede the write to head.next, which still names the previous newest zone; in an empty
    // list that is the head itself, so its prev becomes this node.
    head.next->prev = &m_Node;
    head.next = &m_Node;
}

void WindZone::RemoveFromManager()
{
    if (m_Node.IsLinked())
        windzone_detail::Unlink(m_Node);
}

void WindZone::GetPlacement(Vector3f& position, Vector3f& forward) const
{
    // Without a game object or Transform the zone sits at the origin and faces +z.
    const Transform* transform = GetGameObjectPtr() != nullptr ? GetGameObjectPtr()->QueryComponent<Transform>() : nullptr;
    position = transform != nullptr ? transform->GetPosition() : Vector3f(0, 0, 0);
    forward = windzone_detail::DirectionOf(transform != nullptr ? transform->TransformDirection(Vector3f(0, 0, 1)) : Vector3f(0, 0, 1));
}

WindZone::SpeedTreeWind WindZone::ComputeSpeedTreeWind(const AABB& bounds) const
{
    using namespace windzone_detail;
    Vector3f p, f;
    GetPlacement(p, f);
    if (m_Mode == 0)
        return SpeedTreeWind{ true, f, m_WindMain };
    // A negated test, so that a NaN, as from radius 0 with the zone inside the box (0/0), also
    // counts as out of reach.
    if (!(Reach(p, bounds, m_Radius) > 0.0f))
        return SpeedTreeWind{ false, Vector3f(0, 0, 0), 0.0f };
    // A zone at the sample point itself has no direction there and adds nothing.
    return SpeedTreeWind{ true, DirectionOf(SamplePoint(bounds) - p), m_WindMain };
}

Vector4f WindZone::ComputeWindForce(const AABB& bounds, float time) const
{
    using namespace windzone_detail;
    Vector3f p, f;
    GetPlacement(p, f);
    // The centre's x and z shift the phase, so trees at different places can pulse out of step. At
    // the origin with frequency 0.01, time 100 gives theta = 3.14159.
    const float theta = time * 3.1415927f * m_WindPulseFrequency + 0.1f * bounds.m_Center.x + 0.1f * bounds.m_Center.z;
    // Stays within 1 ± 0.999 times the magnitude. For theta = 3.14159 and magnitude 0.5 the
    // cosines are -1, 0.383 and 0.988, giving about 1.062.
    float pulse = 1.0f + m_WindPulseMagnitude * (std::cos(theta) + std::cos(0.375f * theta) + std::cos(0.05f * theta)) * 0.333f;
    Vector3f direction = f;
    if (m_Mode != 0)
    {
        const float reach = Reach(p, bounds, m_Radius);
        if (!(reach > 0.0f))
            return Vector4f(0, 0, 0, 0);
        pulse *= reach;
        direction = DirectionOf(SamplePoint(bounds) - p);
    }
    const Vector3f force = direction * (pulse * m_WindMain);
    return Vector4f(force.x, force.y, force.z, pulse * m_WindTurbulence);
}

Vector3f ComputeSpeedTreeZoneWind(const AABB& bounds, int32_t mode)
{
    Vector3f sum(0, 0, 0);
    const WindZoneListNode& head = GetWindZoneList();
    for (const WindZoneListNode* n = head.prev; n != &head; n = n->prev)
    {
        // An exact match: mode 2 acts as spherical in ComputeWindForce but is in neither the mode
        // 0 nor the mode 1 sum.
        if (n->zone->GetMode() != mode)
            continue;
        const WindZone::SpeedTreeWind wind = n->zone->ComputeSpeedTreeWind(bounds);
        if (wind.applies)
            sum = sum + wind.direction * wind.strength;
    }
    return sum;
}

Vector4f ComputeWindZoneForce(const WindZoneListNode& head, const AABB& bounds)
{
    const TimeManager* time = GetTimeManagerIfExists();
    const float t = time != nullptr ? float(time->GetTimeSinceLevelLoad()) : 0.0f;
    Vector4f sum(0, 0, 0, 0);
    // Stops before the head, whose zone is null.
    for (const WindZoneListNode* n = head.prev; n != &head; n = n->prev)
    {
        const Vector4f force = n->zone->ComputeWindForce(bounds, t);
        sum = Vector4f(sum.x + force.x, sum.y + force.y, sum.z + force.z, sum.w + force.w);
    }
    return sum;
}
