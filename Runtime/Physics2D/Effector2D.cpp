/*
 * Turns Box2D contacts on colliders marked for effector use into forces, velocity changes or
 * altered contacts. The contact callbacks find the collider's effector, build a record seen from
 * its side and, if it tracks contacts, keep the record in its touch list until the contact ends.
 * The fixed-step updates walk that list: area and point effectors sort it and treat each body
 * once, buoyancy and surface act per touch. The platform effector decides when a contact begins.
 * Separately, a constant force is added to a Rigidbody2D each fixed step.
 */
#include "Runtime/Physics2D/Effector2D.h"

#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Contact.h"
#include "Runtime/Physics2D/Library/b2Shape.h"
#include "Runtime/Physics2D/Library/b2Tuning.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DManager.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Physics2DTransfer.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Serialize/SerializedValueTypes.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

ORVEX_DEFINE_OBJECT_CLASS(Effector2D)
ORVEX_DEFINE_OBJECT_CLASS(AreaEffector2D)
ORVEX_DEFINE_OBJECT_CLASS(PointEffector2D)
ORVEX_DEFINE_OBJECT_CLASS(BuoyancyEffector2D)
ORVEX_DEFINE_OBJECT_CLASS(PlatformEffector2D)
ORVEX_DEFINE_OBJECT_CLASS(SurfaceEffector2D)
ORVEX_DEFINE_OBJECT_CLASS(PhysicsUpdateBehaviour2D)
ORVEX_DEFINE_OBJECT_CLASS(ConstantForce2D)

namespace effector2d_detail
{
// Shared threshold for "as good as zero": lengths, areas and the one-way arc are compared with it
// before a division or a direction is taken from them.
constexpr float kEpsilon = 1.1920929e-7f;
constexpr float kPi = 3.14159265f;
constexpr float kMaxValue = 1000000.0f;
// Just under a full turn, so a clamped angle keeps its sign and stays strictly inside -360 to 360
// degrees.
constexpr float kMaxAngle = 359.9999f;

float Clamp(float v, float lo, float hi) { return std::clamp(v, lo, hi); }

// Static bodies are put to sleep rather than woken, as they have no motion to simulate. For the
// others the sleep timer restarts too, so a body that was about to doze off gets its full waking
// time again.
void WakeBody(b2Body& body)
{
    if (body.GetType() == b2_staticBody)
    {
        body.SetAwake(false);
        return;
    }
    body.SetAwake(true);
    body.SetSleepTime(0.0f);
}

// The effector cached on the collider wins; the component query is the fallback for a collider
// that has none cached. The result may be null and may be a disabled effector, so callers test
// both.
Effector2D* EffectorOf(const Collider2D& collider)
{
    GameObject* go = collider.GetGameObjectPtr();
    if (go == nullptr)
        return nullptr;
    if (Effector2D* cached = collider.GetEffector())
        return cached;
    return go->QueryComponent<Effector2D>();
}

// Reorders the contact's A and B sides into effector side and other side, since Box2D may put the
// effector's collider on either. The fixture user data holds the owning Collider2D, which is how
// the side is recognised. The record holds raw pointers into the contact, so it is valid no longer
// than the contact is.
EffectorTouch2D MakeTouch(const Collider2D& collider, b2Contact& contact)
{
    EffectorTouch2D t;
    t.effectorIsFixtureA = static_cast<Collider2D*>(contact.GetFixtureA()->GetUserData()) == &collider;
    b2Fixture* own = t.effectorIsFixtureA ? contact.GetFixtureA() : contact.GetFixtureB();
    b2Fixture* other = t.effectorIsFixtureA ? contact.GetFixtureB() : contact.GetFixtureA();
    t.effectorBody = own->GetBody();
    t.effectorCollider = const_cast<Collider2D*>(&collider);
    t.effectorFixture = own;
    t.effectorChild = t.effectorIsFixtureA ? contact.GetChildIndexA() : contact.GetChildIndexB();
    t.otherBody = other->GetBody();
    t.otherCollider = static_cast<Collider2D*>(other->GetUserData());
    t.otherFixture = other;
    t.otherChild = t.effectorIsFixtureA ? contact.GetChildIndexB() : contact.GetChildIndexA();
    t.contact = &contact;
    return t;
}

// Radians of the Z twist of the effector transform's world rotation.
float TransformTwist(const Component& component)
{
    const Transform* transform = component.GetTransformPtr();
    return transform != nullptr ? ZAngleOfRotation(transform->GetRotation()) : 0.0f;
}

// Centre of the world box around one child of a fixture, at the body's present transform. For a
// lopsided shape this differs from the centroid.
Vector2f AABBCentre(const b2Fixture& fixture, int32_t child)
{
    b2AABB box;
    fixture.GetShape()->ComputeAABB(&box, fixture.GetBody()->GetTransform(), child, true);
    return Vector2f(0.5f * (box.lowerBound.x + box.upperBound.x), 0.5f * (box.lowerBound.y + box.upperBound.y));
}

// The contact's world normal pointing from the effector's collider to the other one.
b2Vec2 NormalFromEffector(const EffectorTouch2D& touch)
{
    // The manifold is cleared first because Box2D writes nothing into it when the contact has no
    // points; the normal is then zero instead of indeterminate.
    b2WorldManifold world;
    world.normal.SetZero();
    world.points[0].SetZero();
    world.points[1].SetZero();
    world.separations[0] = world.separations[1] = 0.0f;
    touch.contact->GetWorldManifold(&world);
    return touch.effectorIsFixtureA ? world.normal : -world.normal;
}

// Sets the kept-disabled flag and clears the enabled flag in one write. The first is the lasting
// mark: the platform effector looks for it on a body's other contacts to decide whether a new one
// should pass as well.
void DisableForLife(b2Contact& contact)
{
    contact.SetFlags((contact.GetFlags() | b2Contact::e_keptDisabledFlag) & ~uint32_t(b2Contact::e_enabledFlag));
}

// Area and centroid of the convex polygon (world points) below y = surface.
bool SubmergedPolygon(const b2Vec2* points, int32_t count, float surface, float& area, Vector2f& centroid)
{
    // Each edge adds at most two points, its start and one crossing, so twice the vertex limit is
    // enough room.
    b2Vec2 clipped[2 * b2::kMaxPolygonVertices + 2];
    int32_t n = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        const b2Vec2& a = points[i];
        const b2Vec2& b = points[(i + 1) % count];
        const bool aIn = a.y <= surface, bIn = b.y <= surface;
        if (aIn)
            clipped[n++] = a;
        if (aIn != bIn)
        {
            // The ends lie on different sides of the surface, so their heights differ and the
            // division is by a non-zero number. With a.y = 0, b.y = 4 and surface = 1, t is 0.25.
            const float t = (surface - a.y) / (b.y - a.y);
            clipped[n++] = b2Vec2(a.x + t * (b.x - a.x), surface);
        }
    }
    // Fewer than three points means the polygon is above the surface or touches it only at a
    // corner.
    if (n < 3)
        return false;
    // Splits the clipped polygon into a fan of triangles from its first point. Each triangle adds
    // its signed area and its centroid weighted by that area.
    const b2Vec2 origin = clipped[0];
    float total = 0.0f;
    b2Vec2 sum(0.0f, 0.0f);
    for (int32_t i = 1; i + 1 < n; ++i)
    {
        const b2Vec2 e1 = clipped[i] - origin, e2 = clipped[i + 1] - origin;
        const float a = 0.5f * b2Cross(e1, e2);
        total += a;
        sum += (a / 3.0f) * (origin + clipped[i] + clipped[i + 1]);
    }
    if (std::fabs(total) < kEpsilon)
        return false;
    area = std::fabs(total);
    // Divides by the signed total, not by the area returned: for clockwise points both sum and
    // total are negative, and the signs cancel.
    centroid = Vector2f(sum.x / total, sum.y / total);
    return true;
}

// Groups the records of one body next to each other. The order between bodies follows their
// addresses, so it carries no meaning and can differ from run to run.
bool LessByBody(const EffectorTouch2D& a, const EffectorTouch2D& b)
{
    if (a.otherBody != b.otherBody)
        return a.otherBody < b.otherBody;
    return a.otherFixture < b.otherFixture;
}
} // namespace effector2d_detail

// One step of a 128-bit xorshift generator. The low 23 bits of the new word are scaled by about 2
// to the power -23, giving a value from 0 to about 1. A variation is therefore added in its own
// sign's direction, not spread around the base value.
float EffectorRandom2D::Next()
{
    const uint32_t t = x ^ (x << 11);
    x = y;
    y = z;
    z = w;
    w = w ^ (w >> 19) ^ t ^ (t >> 8);
    return float(w & 0x7FFFFFu) * 1.192093e-7f;
}

// ---- Effector2D ----------------------------------------------------------------------------------

Effector2D::Effector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Behaviour(label, mode), m_UseColliderMask(true), m_ColliderMask(0xFFFFFFFFu), m_Touching(kMemPhysics2D), m_ManagerNode(this)
{
}

Effector2D::~Effector2D() = default;

void Effector2D::ResetToDefaults()
{
    m_UseColliderMask = true;
    m_ColliderMask = 0xFFFFFFFFu;
}

// The fields shared by the effectors; each effector's own Transfer calls this first, so these come
// ahead of its own fields. The order of the calls is the order in streamed data.
template<class TransferFunction>
void Effector2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    TransferBehaviourFields(transfer, *this);
    transfer.Transfer(m_UseColliderMask, "m_UseColliderMask");
    transfer.Align();
    // The mask goes through a BitField so that it is stored as that type. Copying it back
    // afterwards is what makes a read take effect; on a write it changes nothing.
    BitField mask;
    mask.m_Bits = m_ColliderMask;
    transfer.Transfer(mask, "m_ColliderMask");
    m_ColliderMask = mask.m_Bits;
}
// The template body lives in this source file, so each archive type that other sources may use has
// to be instantiated here.
template void Effector2D::Transfer(transfer::StreamedWrite&);
template void Effector2D::Transfer(transfer::StreamedRead&);
template void Effector2D::Transfer(transfer::StreamedReadSwapped&);
template void Effector2D::Transfer(transfer::RemapPPtr&);
template void Effector2D::Transfer(transfer::TypeTree&);
template void Effector2D::Transfer(transfer::SafeRead&);

void Effector2D::AwakeAfterLoad(int32_t awakeMode)
{
    Behaviour::AwakeAfterLoad(awakeMode);
    // Refreshes for mode 0 or when either tested bit is set. In other modes the fixtures keep
    // their present filtering.
    if (awakeMode == 0 || (awakeMode & (4 | 16)) != 0)
        RefreshColliders();
}

// Effectors that do not track contacts have no touch list to process each step, so they are not
// registered.
void Effector2D::AddToManager()
{
    if (TracksContacts())
        if (Physics2DManager* manager = GetPhysics2DManagerInstance())
            manager->AddEffector(*this);
}

// Runs for untracked effectors as well. If the manager is already gone, as can happen at shutdown,
// the node is unlinked directly so that no list keeps pointing at this object.
void Effector2D::RemoveFromManager()
{
    if (Physics2DManager* manager = GetPhysics2DManagerInstance())
        manager->RemoveEffector(*this);
    else
        m_ManagerNode.Unlink();
}

// Bit n of the mask stands for layer n; a mask of 5 accepts layers 0 and 2. The layer is reduced
// to 0 to 31 because a shift by 32 or more is undefined.
bool Effector2D::AcceptsLayer(uint32_t layer) const { return (m_ColliderMask & (1u << (layer & 31u))) != 0; }

void Effector2D::SetUseColliderMask(bool use)
{
    m_UseColliderMask = use;
    RefreshColliders();
}

void Effector2D::SetColliderMask(uint32_t mask)
{
    m_ColliderMask = mask;
    RefreshColliders();
}

// Needed after a setting changes: Box2D does not update contacts between sleeping bodies, so a
// resting body would not notice the change.
void Effector2D::WakeTouchingBodies()
{
    for (EffectorTouch2D& touch : m_Touching)
        effector2d_detail::WakeBody(*touch.otherBody);
}

// Makes the collision filter of this object's colliders be evaluated again after the mask or its
// switch has changed. A disabled effector, or one without a game object, does nothing here.
void Effector2D::RefreshColliders()
{
    if (!GetEnabled() || GetGameObjectPtr() == nullptr)
        return;
    GameObject& go = GetGameObject();
    for (size_t i = 0; i < go.GetComponentCount(); ++i)
    {
        Collider2D* collider = dynamic_pptr_cast<Collider2D>(go.GetComponentPtrAtIndex(i));
        // Colliders without fixtures are passed over, as there is nothing to refilter.
        if (collider != nullptr && collider->GetUsedByEffector() && collider->GetEnabled() && !collider->GetFixtures().empty())
            collider->RefilterFixtures();
    }
    WakeTouchingBodies();
}

// Must run before any loop that expects a body's records to be adjacent. It is repeated each step
// because new contacts are appended at the end and removals move the last record into the gap.
void Effector2D::SortTouchingByBody() { std::sort(m_Touching.begin(), m_Touching.end(), &effector2d_detail::LessByBody); }

// Entry point for a new contact, called for one collider of the pair. The record is stored even
// while the effector is disabled, so the list is already complete if it is enabled while bodies
// are touching.
void EffectorContactBegin(Collider2D& collider, b2Contact& contact)
{
    using namespace effector2d_detail;
    if (!collider.GetUsedByEffector())
        return;
    Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr)
        return;
    EffectorTouch2D touch = MakeTouch(collider, contact);
    if (effector->TracksContacts())
        effector->m_Touching.push_back(touch);
    if (effector->GetEnabled())
        effector->OnContactBegin(touch);
}

// Builds a temporary record for the callback and leaves the touch list alone. Unlike the begin
// case, a disabled effector is skipped before any work is done.
void EffectorContactPreSolve(Collider2D& collider, b2Contact& contact)
{
    using namespace effector2d_detail;
    if (!collider.GetUsedByEffector())
        return;
    Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr || !effector->GetEnabled())
        return;
    EffectorTouch2D touch = MakeTouch(collider, contact);
    effector->OnContactPreSolve(touch);
}

void EffectorContactEnd(Collider2D& collider, b2Contact& contact)
{
    using namespace effector2d_detail;
    // Whatever the collider's switch says now: a record must not outlive its contact.
    Effector2D* effector = EffectorOf(collider);
    if (effector == nullptr)
        return;
    dynamic_array<EffectorTouch2D>& touching = effector->m_Touching;
    // Matching the contact alone is not enough: when both colliders of a contact share an
    // effector, it has two records, one per side, and this call must remove the one for its own
    // side.
    for (size_t i = 0; i < touching.size(); ++i)
        if (touching[i].contact == &contact && touching[i].effectorCollider == &collider)
        {
            // Copied before the erase, which overwrites this slot with the last record. The
            // callback then sees a list that no longer contains the ended contact.
            EffectorTouch2D ended = touching[i];
            touching.erase_swap_back(touching.begin() + i);
            if (effector->GetEnabled())
                effector->OnContactEnd(ended);
            break;
        }
}

// Adds to the force and torque already gathered on the body, so several effectors combine within
// one step. The torque is the lever arm from the centre of mass crossed with the force: (0, 10)
// applied 2 to the right of the centre adds a torque of 20. Bodies that are not dynamic are
// ignored.
void ApplyForceAtPoint2D(b2Body& body, const Vector2f& force, const Vector2f& point)
{
    if (body.GetType() != b2_dynamicBody)
        return;
    body.SetAwake(true);
    const b2Vec2 f(force.x, force.y);
    body.SetForce(body.GetForce() + f);
    body.SetTorque(body.GetTorque() + b2Cross(b2Vec2(point.x, point.y) - body.GetWorldCenter(), f));
}

// Changes velocity directly, without going through forces. Dividing by 1 + drag * dt keeps the
// result stable for large drag: it approaches zero but does not change sign. With drag 5 and dt
// 0.02 the speed is divided by 1.1. The callers pass dynamic bodies; the type is not checked here.
void ApplyEffectorDrag2D(b2Body& body, float drag, float angularDrag, float dt)
{
    if (drag > 0.0f)
    {
        const b2Vec2 v = (1.0f / (1.0f + drag * dt)) * body.GetLinearVelocity();
        body.SetLinearVelocity(v);
        // A body left without velocity is not woken, so drag alone does not keep a resting body
        // awake.
        if (v.x != 0.0f || v.y != 0.0f)
            body.SetAwake(true);
    }
    if (angularDrag > 0.0f && !body.IsFixedRotation())
    {
        const float w = body.GetAngularVelocity() / (1.0f + angularDrag * dt);
        body.SetAngularVelocity(w);
        if (w != 0.0f)
            body.SetAwake(true);
    }
}

// ---- AreaEffector2D ------------------------------------------------------------------------------

AreaEffector2D::AreaEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_UseGlobalAngle(false), m_ForceAngle(0.0f), m_ForceMagnitude(10.0f), m_ForceVariation(0.0f), m_ForceTarget(0),
      m_Drag(0.0f), m_AngularDrag(0.0f)
{
}

void AreaEffector2D::ResetToDefaults()
{
    Effector2D::ResetToDefaults();
    m_UseGlobalAngle = false;
    m_ForceAngle = 0.0f;
    m_ForceMagnitude = 10.0f;
    m_ForceVariation = 0.0f;
    m_ForceTarget = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

// Brings loaded or edited values into the range the update expects. Magnitude and variation may be
// negative, which reverses the push, while drag may not.
void AreaEffector2D::CheckConsistency()
{
    using namespace effector2d_detail;
    Effector2D::CheckConsistency();
    m_ForceAngle = Clamp(m_ForceAngle, -kMaxAngle, kMaxAngle);
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -kMaxValue, kMaxValue);
    m_ForceVariation = Clamp(m_ForceVariation, -kMaxValue, kMaxValue);
    // The cast to unsigned turns negative values into large ones, so one comparison catches both
    // ends of the range.
    if (uint32_t(m_ForceTarget) >= 2u)
        m_ForceTarget = 0;
    m_Drag = Clamp(m_Drag, 0.0f, kMaxValue);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kMaxValue);
}

template<class TransferFunction>
void AreaEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    // Version 2 goes with the meaning of the angle switch; the step at the end adapts data stored
    // under version 1.
    transfer.SetVersion(2);
    transfer.Transfer(m_UseGlobalAngle, "m_UseGlobalAngle");
    transfer.Align();
    transfer.Transfer(m_ForceAngle, "m_ForceAngle");
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    // Data of version 1 was meant with a world-space angle, so the switch is turned on whatever
    // was read. This has to follow the field's transfer, which would otherwise overwrite it. The
    // check is compiled for the safe read alone.
    if constexpr (physics2d_transfer::kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionAtMost(1))
            m_UseGlobalAngle = true;
}

ORVEX_DEFINE_BINARY_TRANSFERS(AreaEffector2D)

void AreaEffector2D::EffectorFixedUpdate(float dt)
{
    using namespace effector2d_detail;
    // Drawn once per step and shared by all the bodies in the area. A magnitude of 10 with
    // variation 5 and a draw of 0.4 gives 12.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Next();
    float angle = m_ForceAngle * kDegreesToRadians2D;
    // A local angle turns with the effector's transform: 30 degrees on an object rotated by 60
    // pushes straight up.
    if (!m_UseGlobalAngle)
        angle += TransformTwist(*this);
    const Vector2f force(magnitude * std::cos(angle), magnitude * std::sin(angle));
    SortTouchingByBody();
    const dynamic_array<EffectorTouch2D>& touching = GetTouching();
    for (size_t i = 0; i < touching.size();)
    {
        // The records from i up to end belong to one body; this relies on the sort above.
        size_t end = i + 1;
        while (end < touching.size() && touching[end].otherBody == touching[i].otherBody)
            ++end;
        b2Body& body = *touching[i].otherBody;
        if (body.GetType() == b2_dynamicBody)
        {
            // Default point of application: at the centre of mass the force moves the body without
            // spinning it.
            Vector2f point(body.GetWorldCenter().x, body.GetWorldCenter().y);
            if (m_ForceTarget == 1)
            {
                // Target 1 uses the centre of the box around the body's touching fixtures, and the
                // offset from the centre of mass can then produce torque. Fixtures spanning x 0 to
                // 1 and 3 to 5 give x = 2.5. Fixtures of the body that do not touch have no
                // influence.
                b2AABB all;
                touching[i].otherFixture->GetShape()->ComputeAABB(&all, body.GetTransform(), touching[i].otherChild, true);
                for (size_t k = i + 1; k < end; ++k)
                {
                    b2AABB box;
                    touching[k].otherFixture->GetShape()->ComputeAABB(&box, body.GetTransform(), touching[k].otherChild, true);
                    all.lowerBound = b2Vec2(std::min(all.lowerBound.x, box.lowerBound.x), std::min(all.lowerBound.y, box.lowerBound.y));
                    all.upperBound = b2Vec2(std::max(all.upperBound.x, box.upperBound.x), std::max(all.upperBound.y, box.upperBound.y));
                }
                point = Vector2f(0.5f * (all.lowerBound.x + all.upperBound.x), 0.5f * (all.lowerBound.y + all.upperBound.y));
            }
            // Once per body, however many of its fixtures touch.
            ApplyForceAtPoint2D(body, force, point);
            ApplyEffectorDrag2D(body, m_Drag, m_AngularDrag, dt);
        }
        i = end;
    }
}

// ---- PointEffector2D -----------------------------------------------------------------------------

PointEffector2D::PointEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_ForceMagnitude(-10.0f), m_ForceVariation(0.0f), m_DistanceScale(1.0f), m_ForceSource(0), m_ForceTarget(0),
      m_ForceMode(0), m_Drag(0.0f), m_AngularDrag(0.0f)
{
}

void PointEffector2D::ResetToDefaults()
{
    Effector2D::ResetToDefaults();
    m_ForceMagnitude = -10.0f;
    m_ForceVariation = 0.0f;
    m_DistanceScale = 1.0f;
    m_ForceSource = 0;
    m_ForceTarget = 0;
    m_ForceMode = 0;
    m_Drag = 0.0f;
    m_AngularDrag = 0.0f;
}

// The distance scale has a small positive floor, so distance keeps some effect in the modes that
// use it. The three selectors are brought back to values the update handles.
void PointEffector2D::CheckConsistency()
{
    using namespace effector2d_detail;
    Effector2D::CheckConsistency();
    m_ForceMagnitude = Clamp(m_ForceMagnitude, -kMaxValue, kMaxValue);
    m_ForceVariation = Clamp(m_ForceVariation, -kMaxValue, kMaxValue);
    m_DistanceScale = Clamp(m_DistanceScale, 0.0001f, kMaxValue);
    if (uint32_t(m_ForceSource) >= 2u)
        m_ForceSource = 0;
    if (uint32_t(m_ForceTarget) >= 2u)
        m_ForceTarget = 0;
    if (uint32_t(m_ForceMode) >= 3u)
        m_ForceMode = 2;
    m_Drag = Clamp(m_Drag, 0.0f, kMaxValue);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kMaxValue);
}

template<class TransferFunction>
void PointEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_ForceMagnitude, "m_ForceMagnitude");
    transfer.Transfer(m_ForceVariation, "m_ForceVariation");
    transfer.Transfer(m_DistanceScale, "m_DistanceScale");
    transfer.Transfer(m_ForceSource, "m_ForceSource");
    transfer.Transfer(m_ForceTarget, "m_ForceTarget");
    transfer.Transfer(m_ForceMode, "m_ForceMode");
    transfer.Transfer(m_Drag, "m_Drag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
}

ORVEX_DEFINE_BINARY_TRANSFERS(PointEffector2D)

void PointEffector2D::EffectorFixedUpdate(float dt)
{
    using namespace effector2d_detail;
    // One draw per step, so the bodies share the same strength. A negative magnitude, such as the
    // default -10, pulls towards the source, because the direction below runs from source to
    // target.
    const float magnitude = m_ForceMagnitude + m_ForceVariation * m_Random.Next();
    SortTouchingByBody();
    const dynamic_array<EffectorTouch2D>& touching = GetTouching();
    for (size_t i = 0; i < touching.size();)
    {
        size_t end = i + 1;
        while (end < touching.size() && touching[end].otherBody == touching[i].otherBody)
            ++end;
        b2Body& body = *touching[i].otherBody;
        if (body.GetType() == b2_dynamicBody)
        {
            Vector2f total(0, 0), targets(0, 0);
            // Works out a force for each touching pair of fixtures and applies the mean once, so a
            // body made of many fixtures is not pushed harder than one with a single fixture.
            for (size_t k = i; k < end; ++k)
            {
                const EffectorTouch2D& touch = touching[k];
                Vector2f source;
                if (m_ForceSource == 0)
                {
                    // The user data of a body is its Rigidbody2D. Where there is none, the body's
                    // position says nothing about this collider, and the position of the
                    // collider's own transform is used.
                    if (touch.effectorBody->GetUserData() != nullptr)
                        source = Vector2f(touch.effectorBody->GetPosition().x, touch.effectorBody->GetPosition().y);
                    else
                    {
                        const Transform* t = touch.effectorCollider->GetTransformPtr();
                        const Vector3f p = t != nullptr ? t->GetPosition() : Vector3f(0, 0, 0);
                        source = Vector2f(p.x, p.y);
                    }
                }
                else
                    source = AABBCentre(*touch.effectorFixture, touch.effectorChild);
                const Vector2f target = m_ForceTarget == 0 ? Vector2f(body.GetWorldCenter().x, body.GetWorldCenter().y)
                                                           : AABBCentre(*touch.otherFixture, touch.otherChild);
                Vector2f d(target.x - source.x, target.y - source.y);
                float length = std::sqrt(d.x * d.x + d.y * d.y);
                // With source and target at the same place there is no direction to normalise. The
                // tiny offset is left as it is, so the force is practically zero rather than a
                // division by zero.
                if (length < kEpsilon)
                    length = 0.0f;
                else
                    d = Vector2f(d.x / length, d.y / length);
                // Scaled distance, held at 1 or more so that the force does not grow without limit
                // near the source. At distance 4 and scale 0.5, s is 2: a magnitude of -10 stays
                // -10 in mode 0, becomes -5 in mode 1 and -2.5 in mode 2.
                const float s = std::max(length * m_DistanceScale, 1.0f);
                const float scale = m_ForceMode == 0 ? magnitude : m_ForceMode == 1 ? magnitude / s : magnitude / (s * s);
                total = Vector2f(total.x + scale * d.x, total.y + scale * d.y);
                targets = Vector2f(targets.x + target.x, targets.y + target.y);
            }
            // At least 1, since each group holds its first record. The point of application is the
            // mean of the targets, matching the mean force.
            const float n = float(end - i);
            ApplyForceAtPoint2D(body, Vector2f(total.x / n, total.y / n), Vector2f(targets.x / n, targets.y / n));
            ApplyEffectorDrag2D(body, m_Drag, m_AngularDrag, dt);
        }
        i = end;
    }
}

// ---- BuoyancyEffector2D --------------------------------------------------------------------------

BuoyancyEffector2D::BuoyancyEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_SurfaceLevel(0.0f), m_Density(2.0f), m_LinearDrag(5.0f), m_AngularDrag(5.0f), m_FlowAngle(0.0f),
      m_FlowMagnitude(0.0f), m_FlowVariation(0.0f)
{
}

void BuoyancyEffector2D::ResetToDefaults()
{
    Effector2D::ResetToDefaults();
    m_SurfaceLevel = 0.0f;
    m_Density = 2.0f;
    m_LinearDrag = 5.0f;
    m_AngularDrag = 5.0f;
    m_FlowAngle = 0.0f;
    m_FlowMagnitude = 0.0f;
    m_FlowVariation = 0.0f;
}

// Density and both drags are kept from going negative: negative density would push bodies down and
// negative drag would speed them up. Surface level, flow angle and flow strength may have either
// sign.
void BuoyancyEffector2D::CheckConsistency()
{
    using namespace effector2d_detail;
    Effector2D::CheckConsistency();
    m_SurfaceLevel = Clamp(m_SurfaceLevel, -kMaxValue, kMaxValue);
    m_Density = Clamp(m_Density, 0.0f, kMaxValue);
    m_LinearDrag = Clamp(m_LinearDrag, 0.0f, kMaxValue);
    m_AngularDrag = Clamp(m_AngularDrag, 0.0f, kMaxValue);
    m_FlowAngle = Clamp(m_FlowAngle, -kMaxAngle, kMaxAngle);
    m_FlowMagnitude = Clamp(m_FlowMagnitude, -kMaxValue, kMaxValue);
    m_FlowVariation = Clamp(m_FlowVariation, -kMaxValue, kMaxValue);
}

template<class TransferFunction>
void BuoyancyEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_SurfaceLevel, "m_SurfaceLevel");
    transfer.Transfer(m_Density, "m_Density");
    transfer.Transfer(m_LinearDrag, "m_LinearDrag");
    transfer.Transfer(m_AngularDrag, "m_AngularDrag");
    transfer.Transfer(m_FlowAngle, "m_FlowAngle");
    transfer.Transfer(m_FlowMagnitude, "m_FlowMagnitude");
    transfer.Transfer(m_FlowVariation, "m_FlowVariation");
}

ORVEX_DEFINE_BINARY_TRANSFERS(BuoyancyEffector2D)

bool ComputeSubmergedArea2D(const b2Fixture& fixture, float surface, float& area, Vector2f& centroid)
{
    using namespace effector2d_detail;
    // Measures in world space against a horizontal surface line. On false the area may still be
    // zero and the centroid unset by any shape, so callers must test the result first.
    const b2Shape* shape = fixture.GetShape();
    const b2Transform& xf = fixture.GetBody()->GetTransform();
    area = 0.0f;
    centroid = Vector2f(0, 0);
    switch (shape->GetType())
    {
    case b2Shape::e_circle:
    {
        const b2CircleShape* circle = static_cast<const b2CircleShape*>(shape);
        const b2Vec2 c = b2Mul(xf, circle->m_p);
        const float r = circle->m_radius;
        // Height of the surface above the circle's centre: below -r the circle is dry, above r it
        // is wholly under.
        const float depth = surface - c.y;
        if (depth < -r)
            return false;
        if (depth > r)
        {
            area = kPi * r * r;
            centroid = Vector2f(c.x, c.y);
            return true;
        }
        const float h2 = r * r - (c.y - surface) * (c.y - surface);
        // Area of the circle segment under the line. For r = 1 with the surface through the
        // centre, h2 is 1 and the area is pi / 2, half the disc. The max guards against a slightly
        // negative h2 from rounding when the surface is near the rim.
        area = r * r * (std::asin(depth / r) + 0.5f * kPi) + depth * std::sqrt(std::max(h2, 0.0f));
        if (area <= 0.0f)
            return false;
        // The centroid sits below the centre by two thirds of the half-chord cubed, divided by the
        // area. In the half-disc example that is about 0.424. As the circle goes fully under, h2
        // reaches 0 and the centroid meets the centre.
        centroid = Vector2f(c.x, c.y - (2.0f / 3.0f) * std::pow(std::max(h2, 0.0f), 1.5f) / area);
        return true;
    }
    case b2Shape::e_polygon:
    {
        const b2PolygonShape* polygon = static_cast<const b2PolygonShape*>(shape);
        b2Vec2 points[b2::kMaxPolygonVertices];
        for (int32_t i = 0; i < polygon->m_count; ++i)
            points[i] = b2Mul(xf, polygon->m_vertices[i]);
        return SubmergedPolygon(points, polygon->m_count, surface, area, centroid);
    }
    case b2Shape::e_capsule:
    {
        const b2CapsuleShape* capsule = static_cast<const b2CapsuleShape*>(shape);
        const b2Vec2 a = b2Mul(xf, capsule->m_vertex1), b = b2Mul(xf, capsule->m_vertex2);
        b2Vec2 axis = b - a;
        const float length = axis.Length();
        // When both end points coincide any axis will do, and the box becomes a square of side 2r.
        axis = length > kEpsilon ? (1.0f / length) * axis : b2Vec2(1.0f, 0.0f);
        const b2Vec2 side(-axis.y * capsule->m_radius, axis.x * capsule->m_radius);
        const b2Vec2 along = capsule->m_radius * axis;
        // The capsule is measured as the rectangle around it, with the rounded ends counted as
        // square. Radius 0.5 and end points 1 apart give a 2 by 1 box. The corners run in order
        // around the outline, as the clipping expects.
        const b2Vec2 box[4] = { a - along - side, b + along - side, b + along + side, a - along + side };
        return SubmergedPolygon(box, 4, surface, area, centroid);
    }
    // Other shapes, such as edges and chains, enclose no area and do not float.
    default: return false;
    }
}

// Applies lift, flow and drag separately for each touching fixture, at the centroid of its
// submerged part, so a partly sunk body also turns. Forces add up on the body, which is why the
// list needs no sorting here.
void BuoyancyEffector2D::EffectorFixedUpdate(float dt)
{
    using namespace effector2d_detail;
    const float flow = m_FlowMagnitude + m_FlowVariation * m_Random.Next();
    const float flowAngle = m_FlowAngle * kDegreesToRadians2D;
    // The flow angle is in world space; the effector's own rotation does not turn it.
    const Vector2f flowDirection(std::cos(flowAngle), std::sin(flowAngle));
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    // The level is a local offset scaled with the object: position 2, scale 3 and level 0.5 put
    // the surface at 3.5. Rotation is not considered, so the surface stays level.
    const float surface = transform->GetPosition().y + transform->GetLossyScale().y * m_SurfaceLevel;
    const Vector2f& g = GetPhysics2DSettingsValues().gravity;
    const b2TuningParameters& tuning = b2GetTuningParameters();
    for (const EffectorTouch2D& touch : GetTouching())
    {
        b2Body& body = *touch.otherBody;
        const b2Fixture& fixture = *touch.otherFixture;
        if (body.GetType() != b2_dynamicBody || fixture.IsSensor() || fixture.GetMassData().area == 0.0f)
            continue;
        const Rigidbody2D* rigidbody = body.GetUserData() != nullptr ? static_cast<const Rigidbody2D*>(body.GetUserData()) : nullptr;
        // With automatic mass a fixture of zero density contributes no mass to the body, so it is
        // given no lift either.
        if (rigidbody != nullptr && rigidbody->GetUseAutoMass() && rigidbody->GetBodyType() == kRigidbodyDynamic && fixture.GetDensity() == 0.0f)
            continue;
        float area = 0.0f;
        Vector2f c;
        if (!ComputeSubmergedArea2D(fixture, surface, area, c) || area < kEpsilon)
            continue;
        const float displaced = area * m_Density;
        // The cap of mass / dt is the value at which this drag would cancel the whole relative
        // velocity of a body in one step; more would throw it back. For mass 1 and dt 0.02 the cap
        // is 50, while area 0.5 with drag 5 gives 2.5.
        const float k = std::min(body.GetMass() / dt, area * m_LinearDrag);
        const b2Vec2 point(c.x, c.y);
        // Velocity of the body at the centroid, spin included. The effector's velocity at the same
        // point is subtracted, so drag works relative to a moving fluid.
        const b2Vec2 vOther = body.GetLinearVelocity() + b2Cross(body.GetAngularVelocity(), point - body.GetWorldCenter());
        const b2Body& own = *touch.effectorBody;
        const b2Vec2 vOwn = own.GetLinearVelocity() + b2Cross(own.GetAngularVelocity(), point - own.GetWorldCenter());
        const b2Vec2 u = vOther - vOwn;
        const float gravityScale = rigidbody != nullptr ? rigidbody->GetGravityScale() : body.GetGravityScale();
        // Lift is the opposite of gravity times the displaced mass. Gravity of -9.81, area 0.5 and
        // density 2 give 9.81 upwards. The body's gravity scale is applied to the lift as well, so
        // both change together.
        const Vector2f force(flow * area * flowDirection.x - g.x * displaced * gravityScale - k * u.x,
                             flow * area * flowDirection.y - g.y * displaced * gravityScale - k * u.y);
        // Applying a force wakes the body, so negligible ones are dropped to let floating bodies
        // come to rest.
        if (std::sqrt(force.x * force.x + force.y * force.y) > tuning.linearSleepTolerance)
            ApplyForceAtPoint2D(body, force, c);
        // The same cap for spin, with inertia in place of mass. This one uses the body's own
        // angular velocity, not one relative to the effector.
        const float ka = std::min(body.GetInertia() / dt, area * m_AngularDrag);
        const float w = body.GetAngularVelocity();
        if (std::fabs(w * ka) > tuning.angularSleepTolerance)
        {
            body.SetAwake(true);
            body.SetTorque(body.GetTorque() - w * ka);
        }
    }
}

// ---- PlatformEffector2D --------------------------------------------------------------------------

PlatformEffector2D::PlatformEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_UseOneWay(true), m_UseOneWayGrouping(false), m_UseSideFriction(false), m_UseSideBounce(false),
      m_SurfaceArc(180.0f), m_SideArc(1.0f), m_RotationalOffset(0.0f)
{
}

void PlatformEffector2D::ResetToDefaults()
{
    Effector2D::ResetToDefaults();
    m_UseOneWay = true;
    m_UseOneWayGrouping = false;
    m_UseSideFriction = false;
    m_UseSideBounce = false;
    m_SurfaceArc = 180.0f;
    m_SideArc = 1.0f;
    m_RotationalOffset = 0.0f;
}

// Non-finite values become 0 before they can reach the trigonometry, where they would make the
// comparisons meaningless. Arcs are held between nothing and their full size: a surface arc of -10
// becomes 0 and 400 becomes 360.
void PlatformEffector2D::CheckConsistency()
{
    using namespace effector2d_detail;
    Effector2D::CheckConsistency();
    m_RotationalOffset = std::isfinite(m_RotationalOffset) ? Clamp(m_RotationalOffset, -kMaxAngle, kMaxAngle) : 0.0f;
    m_SurfaceArc = !std::isfinite(m_SurfaceArc) || m_SurfaceArc < 0.0f ? 0.0f : std::min(m_SurfaceArc, 360.0f);
    m_SideArc = !std::isfinite(m_SideArc) || m_SideArc < 0.0f ? 0.0f : std::min(m_SideArc, 180.0f);
}

template<class TransferFunction>
void PlatformEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_RotationalOffset, "m_RotationalOffset");
    transfer.Transfer(m_UseOneWay, "m_UseOneWay");
    transfer.Transfer(m_UseOneWayGrouping, "m_UseOneWayGrouping");
    transfer.Align();
    transfer.Transfer(m_SurfaceArc, "m_SurfaceArc");
    transfer.Transfer(m_UseSideFriction, "m_UseSideFriction");
    transfer.Transfer(m_UseSideBounce, "m_UseSideBounce");
    transfer.Align();
    transfer.Transfer(m_SideArc, "m_SideArc");
}

ORVEX_DEFINE_BINARY_TRANSFERS(PlatformEffector2D)

void PlatformEffector2D::OnContactBegin(EffectorTouch2D& touch)
{
    using namespace effector2d_detail;
    // With one-way off and both side effects left on, there is nothing to change on the contact.
    if (!m_UseOneWay && m_UseSideFriction && m_UseSideBounce)
        return;
    b2Contact& contact = *touch.contact;
    if (m_UseOneWayGrouping)
    {
        // Another already disabled contact of the same body with this effector's colliders
        // disables this one too, so a body made of several fixtures passes as one.
        for (b2ContactEdge* edge = touch.otherBody->GetContactList(); edge != nullptr; edge = edge->next)
        {
            b2Contact* other = edge->contact;
            if (other == &contact || (other->GetFlags() & b2Contact::e_keptDisabledFlag) == 0)
                continue;
            const Collider2D* a = static_cast<const Collider2D*>(other->GetFixtureA()->GetUserData());
            const Collider2D* b = static_cast<const Collider2D*>(other->GetFixtureB()->GetUserData());
            if ((a != nullptr && a->GetEffector() == this) || (b != nullptr && b->GetEffector() == this))
            {
                DisableForLife(contact);
                break;
            }
        }
    }
    if ((contact.GetFlags() & b2Contact::e_keptDisabledFlag) != 0)
        return;
    // An empty arc lets no direction collide, so the normal need not be examined.
    if (m_UseOneWay && m_SurfaceArc < kEpsilon)
    {
        DisableForLife(contact);
        return;
    }
    const Transform* transform = GetTransformPtr();
    if (transform == nullptr)
        return;
    const float o = m_RotationalOffset * kDegreesToRadians2D;
    // The transform's local up, turned counter-clockwise by the offset, then flattened into the XY
    // plane. If the object is tilted so that nothing is left in that plane, there is no usable up
    // direction and the contact stays as it is.
    const Vector3f up3 = transform->TransformDirection(Vector3f(-std::sin(o), std::cos(o), 0.0f));
    float length = std::sqrt(up3.x * up3.x + up3.y * up3.y);
    if (length < kEpsilon)
        return;
    const b2Vec2 up(up3.x / length, up3.y / length);
    const b2Vec2 n = NormalFromEffector(touch);
    // Cosine of the angle between up and the contact normal: 1 for a body on top, 0 at the side,
    // -1 from below.
    const float t = b2Dot(up, n);
    // Keeps the contact if its normal lies within half the arc of up. An arc of 180 gives a limit
    // of cos 90, or 0; an arc of 90 gives about 0.707. The small margin keeps normals exactly on
    // the limit from being dropped through rounding.
    if (m_UseOneWay && t < std::cos(0.5f * m_SurfaceArc * kDegreesToRadians2D) - 0.000001f)
    {
        DisableForLife(contact);
        return;
    }
    if (m_UseSideFriction && m_UseSideBounce)
        return;
    // Sine of the same angle, near 1 in size when the normal points sideways. The side arc is
    // centred on that direction on both sides: an arc of 1 degree accepts normals within half a
    // degree of it.
    const float s = b2Cross(up, n);
    if (std::fabs(s) > std::cos(0.5f * m_SideArc * kDegreesToRadians2D))
    {
        if (!m_UseSideFriction)
            contact.SetFriction(0.0f);
        if (!m_UseSideBounce)
            contact.SetRestitution(0.0f);
    }
    else
    {
        // Not a side contact: friction and restitution are set to the usual mix of the two
        // fixtures' values.
        contact.SetFriction(b2MixFriction(contact.GetFixtureA()->GetFriction(), contact.GetFixtureB()->GetFriction()));
        contact.SetRestitution(b2MixRestitution(contact.GetFixtureA()->GetRestitution(), contact.GetFixtureB()->GetRestitution()));
    }
}

void PlatformEffector2D::RefreshColliders()
{
    if (!GetEnabled())
        return;
    // Done first, because destroying the contacts empties their records from the list this walks.
    WakeTouchingBodies();
    // Each contact is made again and meets the current settings; destroying one ends it, which
    // takes its record out of the list.
    dynamic_array<b2Contact*> contacts(kMemTempAlloc);
    for (const EffectorTouch2D& touch : GetTouching())
        contacts.push_back(touch.contact);
    // A contact can have two records if both of its colliders use this effector. Sorting brings
    // equal pointers together for unique, so no contact is destroyed twice.
    std::sort(contacts.begin(), contacts.end());
    contacts.erase(std::unique(contacts.begin(), contacts.end()), contacts.end());
    // Box2D does not allow contacts to be destroyed while the world is stepping; in that case the
    // existing ones stay as they were decided.
    if (b2World* world = GetPhysics2DWorld())
        if (!world->IsLocked())
            for (b2Contact* contact : contacts)
                world->GetContactManager().Destroy(contact);
    Effector2D::RefreshColliders();
}

// ---- SurfaceEffector2D ---------------------------------------------------------------------------

SurfaceEffector2D::SurfaceEffector2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : Effector2D(label, mode), m_Speed(1.0f), m_SpeedVariation(0.0f), m_ForceScale(0.1f), m_UseContactForce(false), m_UseFriction(true),
      m_UseBounce(true)
{
}

void SurfaceEffector2D::ResetToDefaults()
{
    Effector2D::ResetToDefaults();
    m_Speed = 1.0f;
    m_SpeedVariation = 0.0f;
    m_ForceScale = 0.1f;
    m_UseContactForce = false;
    m_UseFriction = true;
    m_UseBounce = true;
}

// The force scale is the share of the speed difference made up per update, so it is held from 0,
// no drive, to 1, full correction at once.
void SurfaceEffector2D::CheckConsistency()
{
    using namespace effector2d_detail;
    Effector2D::CheckConsistency();
    m_Speed = Clamp(m_Speed, -kMaxValue, kMaxValue);
    m_SpeedVariation = Clamp(m_SpeedVariation, -kMaxValue, kMaxValue);
    m_ForceScale = Clamp(m_ForceScale, 0.0f, 1.0f);
}

template<class TransferFunction>
void SurfaceEffector2D::Transfer(TransferFunction& transfer)
{
    Effector2D::Transfer(transfer);
    transfer.Transfer(m_Speed, "m_Speed");
    transfer.Transfer(m_SpeedVariation, "m_SpeedVariation");
    transfer.Transfer(m_ForceScale, "m_ForceScale");
    transfer.Transfer(m_UseContactForce, "m_UseContactForce");
    transfer.Transfer(m_UseFriction, "m_UseFriction");
    transfer.Transfer(m_UseBounce, "m_UseBounce");
    transfer.Align();
}

ORVEX_DEFINE_BINARY_TRANSFERS(SurfaceEffector2D)

void SurfaceEffector2D::OnContactBegin(EffectorTouch2D& touch)
{
    // The change is made on the contact, not on the fixtures, so the collider's other uses keep
    // their material values.
    if (!m_UseFriction)
        touch.contact->SetFriction(0.0f);
    if (!m_UseBounce)
        touch.contact->SetRestitution(0.0f);
}

// Drives touching bodies along the surface like a conveyor belt, by changing velocity directly. It
// runs once per touch, so a body with several touching fixtures is corrected several times, each
// time from the velocity the previous touch left.
void SurfaceEffector2D::EffectorFixedUpdate(float)
{
    for (const EffectorTouch2D& touch : GetTouching())
    {
        b2WorldManifold world;
        world.normal.SetZero();
        world.points[0].SetZero();
        world.points[1].SetZero();
        world.separations[0] = world.separations[1] = 0.0f;
        touch.contact->GetWorldManifold(&world);
        // Drawn ahead of the body type check, so each record uses up one number, and the speed
        // variation differs from touch to touch.
        const float rho = m_Random.Next();
        b2Vec2 n = world.normal;
        if (!touch.effectorIsFixtureA)
            n = -n;
        b2Body& body = *touch.otherBody;
        if (body.GetType() != b2_dynamicBody)
            continue;
        if (!body.IsAwake())
        {
            body.SetAwake(true);
            body.SetSleepTime(0.0f);
        }
        const b2Vec2 centre = body.GetWorldCenter();
        const b2Vec2 p = m_UseContactForce ? world.points[0] : centre;
        // The normal from the effector turned clockwise by a quarter: for a body on top, (0, 1)
        // gives (1, 0), so positive speed moves it to the right.
        const b2Vec2 tangent(n.y, -n.x);
        const b2Vec2 v = body.GetLinearVelocity();
        // The body's present speed along that tangent.
        const float s = v.x * n.y - v.y * n.x;
        // Impulse that closes part of the gap to the target speed. With mass 2, scale 0.1, speed 1
        // and a body at rest it is 0.2, which changes the velocity by 0.1. The mass cancels out,
        // so heavy and light bodies pick up speed alike.
        const float h = body.GetMass() * m_ForceScale * (m_Speed + m_SpeedVariation * rho - s);
        const b2Vec2 j = h * tangent;
        body.SetLinearVelocity(v + body.GetInverseMass() * j);
        // Without contact force the point is the centre itself, so r is zero and no spin is added.
        const b2Vec2 r = p - centre;
        body.SetAngularVelocity(body.GetAngularVelocity() + body.GetInverseInertia() * (r.x * j.y - r.y * j.x));
    }
}

// ---- PhysicsUpdateBehaviour2D and ConstantForce2D -----------------------------------------------

PhysicsUpdateBehaviour2D::PhysicsUpdateBehaviour2D(MemLabelIdentifier label, ObjectCreationMode mode) : Behaviour(label, mode), m_FixedNode(this) {}

// Registers with the fixed-step manager; the same node is handed back on removal.
void PhysicsUpdateBehaviour2D::AddToManager()
{
    if (BaseBehaviourManager* manager = GetFixedBehaviourManager())
        manager->AddBehaviour(m_FixedNode, -1);
}

void PhysicsUpdateBehaviour2D::RemoveFromManager()
{
    if (BaseBehaviourManager* manager = GetFixedBehaviourManager())
        manager->RemoveBehaviour(m_FixedNode);
}

ConstantForce2D::ConstantForce2D(MemLabelIdentifier label, ObjectCreationMode mode)
    : PhysicsUpdateBehaviour2D(label, mode), m_Force(0, 0), m_RelativeForce(0, 0), m_Torque(0.0f)
{
}

void ConstantForce2D::ResetToDefaults()
{
    m_Force = Vector2f(0, 0);
    m_RelativeForce = Vector2f(0, 0);
    m_Torque = 0.0f;
}

// One bad component clears the whole vector, so a force does not survive with a changed direction.
void ConstantForce2D::CheckConsistency()
{
    PhysicsUpdateBehaviour2D::CheckConsistency();
    if (!std::isfinite(m_Force.x) || !std::isfinite(m_Force.y))
        m_Force = Vector2f(0, 0);
    if (!std::isfinite(m_RelativeForce.x) || !std::isfinite(m_RelativeForce.y))
        m_RelativeForce = Vector2f(0, 0);
    if (!std::isfinite(m_Torque))
        m_Torque = 0.0f;
}

template<class TransferFunction>
void ConstantForce2D::Transfer(TransferFunction& transfer)
{
    using namespace physics2d_transfer;
    TransferBehaviourFields(transfer, *this);
    TransferVector2(transfer, m_Force, "m_Force");
    TransferVector2(transfer, m_RelativeForce, "m_RelativeForce");
    transfer.Transfer(m_Torque, "m_Torque");
}

ORVEX_DEFINE_BINARY_TRANSFERS(ConstantForce2D)

void ConstantForce2D::FixedUpdate()
{
    // Looked up each step, so a body added or removed later is noticed. Without one the behaviour
    // does nothing.
    Rigidbody2D* body = GetGameObjectPtr() != nullptr ? GetGameObject().QueryComponent<Rigidbody2D>() : nullptr;
    if (body == nullptr)
        return;
    body->AddForce(m_Force, kForceModeForce);
    body->AddRelativeForce(m_RelativeForce, kForceModeForce);
    // The field is in degrees and the body takes radians: 180 becomes about 3.14.
    body->AddTorque(m_Torque * 3.14159265f / 180.0f, kForceModeForce);
}
