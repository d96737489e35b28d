/*
 * Moves a character through the 3D scene with a kit capsule controller and carries the result back
 * to the Transform. One controller manager serves all components, and a list of live components
 * lets the kit controllers be dropped and rebuilt with it. Move runs the kit's sweep, during which
 * the filters choose what blocks and the hit report gathers records; afterwards it sends the
 * records as messages, updates flags and velocity and places the Transform. OnAnimatorMove adds
 * gravity and feeds the same path. m_Controller, m_Shape and the contact filter's ownShape are set
 * and cleared together, and a null m_Controller means that there is nothing to move.
 */
#include "Runtime/Physics3D/CharacterController.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/AnimatorMoveData.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/CollisionScripting.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <vector>

ORVEX_DEFINE_OBJECT_CLASS(CharacterController)

using namespace physx;

namespace charactercontroller_detail
{
// Null until CreateControllerManager finds a physics scene; while it is null,
// CharacterController::Create does nothing.
PxControllerManager* s_Manager = nullptr;

// Every controller component, so that a new manager can give them new kit controllers.
std::vector<CharacterController*>& Controllers()
{
    static std::vector<CharacterController*> s_Controllers;
    return s_Controllers;
}

// The hits of the move in progress (one move at a time, main thread).
std::vector<ControllerColliderHitRecord>& PendingHits()
{
    static std::vector<ControllerColliderHitRecord> s_Hits;
    return s_Hits;
}
// Set only while Move is sending a hit. It points into a local list of Move, so a receiver must
// not keep the pointer after its message returns.
const ControllerColliderHitRecord* s_Delivered = nullptr;

CharacterController* ComponentOf(const PxController* controller)
{
    // The kit's user data holds the component that Create stored in the descriptor.
    return controller != nullptr ? static_cast<CharacterController*>(controller->userData) : nullptr;
}

Vector3f FromExtended(const PxExtendedVec3& p) { return Vector3f(float(p.x), float(p.y), float(p.z)); }

// The kit calls this in the middle of its move, so hits are only recorded here; messages wait
// until Move has the controller back and receivers can change the scene.
class ControllerHitReport final : public PxUserControllerHitReport
{
public:
    void onShapeHit(const PxControllerShapeHit& hit) override { Record(hit, hit.shape != nullptr ? static_cast<Collider*>(hit.shape->userData) : nullptr); }
    void onControllerHit(const PxControllersHit& hit) override { Record(hit, ComponentOf(hit.other)); }
    void onObstacleHit(const PxControllerObstacleHit&) override {}

private:
    static void Record(const PxControllerHit& hit, Collider* collider)
    {
        CharacterController* moving = ComponentOf(hit.controller);
        // Nobody listens: no record, no script object later.
        if (moving == nullptr || moving->GetGameObjectPtr() == nullptr || !moving->GetGameObject().WillHandleMessage(Messages::kControllerColliderHit))
            return;
        ControllerColliderHitRecord record;
        record.controller = moving;
        record.collider = collider;
        record.point = FromExtended(hit.worldPos);
        record.normal = FromKit(hit.worldNormal);
        record.moveDirection = FromKit(hit.dir);
        record.moveLength = hit.length;
        PendingHits().push_back(record);
    }
};
ControllerHitReport s_HitReport;

// A missing component or GameObject counts as layer 0.
uint32_t LayerOf(const CharacterController* c) { return c != nullptr && c->GetGameObjectPtr() != nullptr ? c->GetGameObject().GetLayer() : 0u; }

// Decides whether two character controllers block each other: true lets them collide. Without a
// physics manager no layer pair is ignored, but the colliders' own ignore lists still count.
class ControllerFilterCallback final : public PxControllerFilterCallback
{
public:
    bool filter(const PxController& a, const PxController& b) override
    {
        CharacterController* ca = ComponentOf(&a);
        CharacterController* cb = ComponentOf(&b);
        const PhysicsManager* manager = GetPhysicsManagerPtr();
        if (manager != nullptr && manager->IgnoresLayerPair(LayerOf(ca), LayerOf(cb)))
            return false;
        if (ca != nullptr && cb != nullptr && ca->GetShape() != nullptr && cb->GetShape() != nullptr)
        {
            // The low byte of word0 holds the layer that Create wrote into the shape, which is
            // tested as well as the GameObject's present one.
            const uint32_t la = ca->GetShape()->getQueryFilterData().word0 & 0xFF, lb = cb->GetShape()->getQueryFilterData().word0 & 0xFF;
            if (manager != nullptr && manager->IgnoresLayerPair(la, lb))
                return false;
            if (ca->IsIgnoring(cb))
                return false;
        }
        return true;
    }
};
ControllerFilterCallback s_FilterCallback;

void OnAnimatorMoveHandler(void* receiver, int32_t, MessageData& data)
{
    if (AnimatorMoveData* move = data.GetPointer<AnimatorMoveData>())
        static_cast<CharacterController*>(receiver)->OnAnimatorMove(*move);
}
} // namespace charactercontroller_detail

// Decides for each shape that a move meets whether it blocks the controller. filterData is the
// controller's own query data, passed in by Move, so its low byte is the controller's layer and
// its other words lead back to the collider. A shape that passes all tests blocks, and so does a
// null shape.
PxQueryHitType::Enum ControllerContactFilter::preFilter(const PxFilterData& filterData, const PxShape* shape, const PxRigidActor*, PxU32&)
{
    if (shape == ownShape)
        return PxQueryHitType::eNONE;
    if (shape == nullptr)
        return PxQueryHitType::eBLOCK;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr && manager->IgnoresLayerPair(filterData.word0 & 0xFF, shape->getQueryFilterData().word0 & 0xFF))
        return PxQueryHitType::eNONE;
    const Collider* self = ColliderFromFilterData(filterData);
    const Collider* other = static_cast<const Collider*>(shape->userData);
    if (self != nullptr && other != nullptr && self->IsIgnoring(other))
        return PxQueryHitType::eNONE;
    // Colliders of the controller's own object and its children never block it.
    if (self != nullptr && other != nullptr && self->GetTransformPtr() != nullptr)
        for (const Transform* t = other->GetTransformPtr(); t != nullptr; t = t->GetParent())
            if (t == self->GetTransformPtr())
                return PxQueryHitType::eNONE;
    return PxQueryHitType::eBLOCK;
}

CharacterController::CharacterController(MemLabelIdentifier label, ObjectCreationMode mode) : Collider(label, mode)
{
    // Joining the list in the constructor means that components without a kit controller are in it
    // too, so code that walks it must expect a null m_Controller.
    charactercontroller_detail::Controllers().push_back(this);
}

CharacterController::~CharacterController()
{
    // Covers destruction without CleanupBeforeDestroy, which would leave a dangling pointer in the
    // list.
    if (!HasRunCleanupBeforeDestroy())
        LeaveControllerList();
}

void CharacterController::CleanupBeforeDestroy()
{
    LeaveControllerList();
    Collider::CleanupBeforeDestroy();
}

// The list of live controllers is walked by the main thread's physics steps.
void CharacterController::LeaveControllerList()
{
    auto& list = charactercontroller_detail::Controllers();
    // Finding nothing is fine, so leaving twice does no harm.
    if (auto it = std::find(list.begin(), list.end(), this); it != list.end())
        list.erase(it);
}

void CharacterController::InitializeClass()
{
    GetMessageHandler().RegisterMessageCallback(GetTypeStatic(), Messages::kAnimatorMoveBuiltin, &charactercontroller_detail::OnAnimatorMoveHandler,
                                                Messages::kAnimatorMoveBuiltin.parameterType);
}

const ControllerColliderHitRecord* CharacterController::GetDeliveredHit() { return charactercontroller_detail::s_Delivered; }

void CharacterController::AwakeAfterLoad(int32_t awakeMode)
{
    // Create replaces an existing kit controller, so a reload while active rebuilds it from the
    // loaded fields. An inactive object gets none here.
    if (GetGameObjectPtr() != nullptr && GetGameObject().IsActive())
        Create(nullptr);
    Collider::AwakeAfterLoad(awakeMode);
}

void CharacterController::ResetToDefaults()
{
    m_MinMoveDistance = 0.001f;
    m_SkinWidth = 0.08f;
    m_SlopeLimit = 45.0f;
    m_StepOffset = 0.3f;
    m_Height = 2.0f;
    m_Radius = 0.3f;
    m_Center = Vector3f(0, 0, 0);
}

void CharacterController::SetIsTrigger(bool trigger)
{
    if (trigger)
        ErrorStringObject("A Character Controller cannot be a trigger.", GetInstanceID());
    // The base is given false whatever was asked, so the collider stays solid.
    Collider::SetIsTrigger(false);
}

float CharacterController::KitRadius() const
{
    const Vector3f s = GetTransformPtr()->GetLossyScale();
    // The radius takes the larger of the X and Z scales: 0.3 at scale (1, 1, 2) becomes 0.6. The
    // floor keeps a zero scale from giving the kit an empty capsule.
    return std::max(m_Radius * std::max(std::fabs(s.x), std::fabs(s.z)), 1e-5f);
}

float CharacterController::KitHeight() const
{
    const Vector3f s = GetTransformPtr()->GetLossyScale();
    const float radius = m_Radius * std::max(std::fabs(s.x), std::fabs(s.z));
    const float height = std::max(std::fabs(m_Height * s.y), 1e-5f);
    // The kit's height is the cylinder alone, so both caps come off the total: height 2 with
    // radius 0.3 at scale 1 gives 1.4. A character shorter than its two caps gets the minimum and
    // is nearly a sphere.
    return std::max(height - 2.0f * radius, 1e-5f);
}

void CharacterController::ForgetKitController()
{
    // Clears the pointers without releasing anything. The caller must release the kit controller
    // itself or, as the manager does, release it along with the rest.
    m_Controller = nullptr;
    m_Shape = nullptr;
    m_ContactFilter.ownShape = nullptr;
}

// Builds the kit controller from the fields and the Transform, replacing an old one. The rigidbody
// argument is not used. If the descriptor is refused, the component is left with no controller,
// because the old one is released before the check.
void CharacterController::Create(const Rigidbody*)
{
    using namespace charactercontroller_detail;
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr || s_Manager == nullptr)
        return;
    const float radius = KitRadius(), height = KitHeight();
    const Vector3f centre = GetTransformPtr()->TransformPoint(m_Center);
    PxCapsuleControllerDesc desc;
    desc.position = PxExtendedVec3(centre.x, centre.y, centre.z);
    desc.upDirection = PxVec3(0, 1, 0);
    // The kit wants the cosine of the steepest slope: 45 degrees gives about 0.707. Angles between
    // 90 and 180 have a negative cosine and are held at 0.
    desc.slopeLimit = std::max(std::cos(m_SlopeLimit / 360.0f * 2.0f * 3.14159265f), 0.0f);
    desc.invisibleWallHeight = 0.0f;
    desc.maxJumpHeight = 0.0f;
    desc.contactOffset = m_SkinWidth;
    desc.stepOffset = m_StepOffset;
    desc.density = 10.0f;
    desc.scaleCoeff = 0.8f;
    desc.volumeGrowth = 1.5f;
    desc.reportCallback = &s_HitReport;
    desc.nonWalkableMode = PxControllerNonWalkableMode::ePREVENT_CLIMBING;
    desc.registerDeletionListener = true;
    desc.material = GetKitDefaultMaterial();
    desc.userData = this;
    desc.radius = radius;
    desc.height = height;
    desc.climbingMode = PxCapsuleClimbingMode::eCONSTRAINED;
    if (m_Controller != nullptr)
    {
        m_Controller->release();
        ForgetKitController();
    }
    // Works out which setting to report. Each assignment uses the comma operator to log and then
    // yield true, so several messages can appear and the general one only when no other did.
    if (!desc.isValid())
    {
        bool said = false;
        if (m_SlopeLimit > 90.0f)
            said = (ErrorStringObject("Slope Limit must be smaller than 90 degrees.", GetInstanceID()), true);
        if (m_SlopeLimit < 0.0f)
            said = (WarningStringObject("Slope Limit should be positive or zero, clamping to zero.", GetInstanceID()), true);
        if (m_SkinWidth <= 0.0f)
            said = (ErrorStringObject("Skin Width must be positive.", GetInstanceID()), true);
        if (m_StepOffset <= 0.0f)
            said = (ErrorStringObject("Step Offset must be positive.", GetInstanceID()), true);
        // The limit is the full capsule height, cylinder plus both caps: 1.4 + 0.3 * 2 = 2 for the
        // default sizes at scale 1.
        if (m_StepOffset > height + 2.0f * radius)
            said = (ErrorStringObject(FormatString("Step Offset must be less or equal to %g + %g * 2", height, radius).c_str(), GetInstanceID()), true);
        if (!said)
            ErrorStringObject("Uncaught error", GetInstanceID());
        return;
    }
    m_Controller = static_cast<PxCapsuleController*>(s_Manager->createController(desc));
    if (m_Controller == nullptr)
        return;
    PxShape* shape = nullptr;
    m_Controller->getActor()->getShapes(&shape, 1);
    m_Shape = shape;
    shape->userData = this;
    const PxFilterData simulation = shape->getSimulationFilterData();
    PxFilterData data = simulation;
    // Only the low byte is replaced by the layer; the other bits of word0 stay as the kit set
    // them.
    data.word0 = (simulation.word0 & ~0xFFu) | (GetGameObject().GetLayer() & 0xFFu);
    // The collider's address is split over two 32-bit words, low half in word1 and high half in
    // word3. It is converted to Collider* first because the address is read back as a Collider by
    // the filter.
    const uintptr_t self = reinterpret_cast<uintptr_t>(static_cast<Collider*>(this));
    data.word1 = uint32_t(self);
    data.word3 = uint32_t(uint64_t(self) >> 32);
    // Query data copies the simulation words except word2, which keeps the shape's own query
    // value.
    PxFilterData query = data;
    query.word2 = shape->getQueryFilterData().word2;
    shape->setSimulationFilterData(data);
    shape->setQueryFilterData(query);
    ApplyDetectCollisions(!m_CollisionsDetected);
    m_ContactFilter.ownShape = shape;
}

void CharacterController::ScaleChanged()
{
    if (m_Controller == nullptr)
        return;
    // Both are set each time because the cylinder height depends on the radius as well.
    m_Controller->setRadius(KitRadius());
    m_Controller->setHeight(KitHeight());
}

void CharacterController::ResetFromContext()
{
    Vector3f center, extents;
    if (GetRendererLocalBounds(center, extents))
    {
        // The centre is not changed, so the sizes are measured from the local origin to the far
        // side of the bounds: a bounds centre y of 0.5 with an extent of 1 gives a height of 3.
        SetRadius(std::max(center.x + extents.x, center.z + extents.z));
        SetHeight(2.0f * (center.y + extents.y));
    }
    else
    {
        SetRadius(0.5f);
        SetHeight(2.0f);
    }
}

void CharacterController::GetBounds(Vector3f& center, Vector3f& extents) const
{
    if (m_Controller == nullptr)
    {
        Collider::GetBounds(center, extents);
        return;
    }
    // Read from the kit, so the scale is already in them. Radius 0.3 and cylinder 1.4 give a half
    // height of 0.3 + 0.7 = 1.
    const float r = m_Controller->getRadius(), h = m_Controller->getHeight();
    center = GetTransformPtr()->TransformPoint(m_Center);
    extents = Vector3f(r, r + 0.5f * h, r);
}

void CharacterController::SetRadius(float radius)
{
    m_Radius = radius;
    ScaleChanged();
}

void CharacterController::SetHeight(float height)
{
    m_Height = height;
    ScaleChanged();
}

void CharacterController::Cleanup()
{
    // Without a kit controller there is nothing to release, which is also the state after the
    // manager has gone.
    if (m_Controller == nullptr)
        return;
    m_Controller->release();
    ForgetKitController();
}

void CharacterController::TransformChanged(uint32_t mask)
{
    if (m_Controller == nullptr)
        return;
    if (mask & kColliderScaleChanged)
        ScaleChanged();
    if (mask & kColliderPositionChanged)
    {
        // A position change from outside is a teleport: the kit controller is put at the new
        // centre without a sweep, and the fall speed built up so far is dropped. Rotation alone
        // changes nothing here.
        const Vector3f centre = GetTransformPtr()->TransformPoint(m_Center);
        m_Controller->setPosition(PxExtendedVec3(centre.x, centre.y, centre.z));
        m_VerticalSpeed = 0.0f;
    }
}

void CharacterController::PlaceTransformAt(const PxExtendedVec3& position)
{
    Transform& transform = *GetTransformPtr();
    // The kit tracks the capsule's centre, not the Transform's origin. With m_Center (0, 1, 0) and
    // no scale or rotation, a kit position of (3, 1, 0) puts the Transform at (3, 0, 0).
    const Vector3f offset = transform.TransformPoint(m_Center) - transform.GetPosition();
    // The write must not come back as a teleport of the controller.
    MessageHandler& handler = GetMessageHandler();
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    handler.SetMessageEnabled(GetTypeStatic(), Messages::kTransformChanged, false);
    transform.SetPosition(charactercontroller_detail::FromExtended(position) - offset);
    // Restored to the manager's setting rather than simply to true, so that messages switched off
    // for all colliders stay off.
    handler.SetMessageEnabled(GetTypeStatic(), Messages::kTransformChanged, manager == nullptr || manager->AreColliderTransformMessagesEnabled());
}

// Sweeps the controller by motion and returns the kit's collision flags, or 0 with no controller.
// Hit messages go out before flags, velocity and Transform are updated, so a receiver still sees
// the values of the previous move.
int32_t CharacterController::Move(const Vector3f& motion)
{
    using namespace charactercontroller_detail;
    if (m_Controller == nullptr)
        return 0;
    const PxExtendedVec3 before = m_Controller->getPosition();
    // Drops what the kit remembers of the surroundings from earlier moves, so that this one
    // queries the scene as it is now.
    m_Controller->invalidateCache();
    // The filters hold a pointer to this copy, so it has to live until the move is done.
    const PxFilterData queryData = m_Shape->getQueryFilterData();
    PxControllerFilters filters(&queryData, &m_ContactFilter, &s_FilterCallback);
    // Without the prefilter flag the kit would not call the contact filter, and ignored layers and
    // the character's own children would block it.
    filters.mFilterFlags = PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER;
    const TimeManager* time = GetTimeManagerIfExists();
    const double now = time != nullptr ? time->GetFixedTime() : 0.0;
    // The first move has no earlier time to compare with, so it passes 0 elapsed seconds.
    const float elapsed = m_LastMoveTime > 0.0 ? float(now - m_LastMoveTime) : 0.0f;
    m_LastMoveTime = now;
    const PxU32 flags = m_Controller->move(ToKit(motion), m_MinMoveDistance, elapsed, filters);

    // Receivers run arbitrary code, so immediate destruction is forbidden while this loop still
    // uses the objects. The old value is put back afterwards, which lets a move made inside a
    // receiver nest correctly.
    const uint32_t previous = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);
    std::vector<ControllerColliderHitRecord> hits;
    // Taking the list leaves the shared one empty, so a move started by a receiver gathers its own
    // hits without disturbing this loop.
    hits.swap(PendingHits());
    bool lostController = false;
    for (const ControllerColliderHitRecord& hit : hits)
    {
        // Scripts get the hit's script object; native receivers read the record.
        s_Delivered = &hit;
        const ScriptRef<ScriptObject> object = ConvertControllerHitToScript(hit);
        MessageData data(&BuiltinTypes::MonoObject, reinterpret_cast<intptr_t>(object.Get()));
        GetGameObject().SendMessage(Messages::kControllerColliderHit, data);
        s_Delivered = nullptr;
        // A receiver can cost the component its kit controller, for example through Cleanup. The
        // remaining hits are then dropped and the code below, which reads m_Controller, is
        // skipped.
        if (m_Controller == nullptr)
        {
            lostController = true;
            break;
        }
    }
    SetImmediateDestroyForbidden(previous);
    if (lostController)
        return int32_t(flags);

    m_CollisionFlags = int32_t(flags);
    // Touching ground ends a fall, or the speed would go on growing while the character stands. An
    // upward speed is kept.
    if ((flags & PxControllerCollisionFlag::eCOLLISION_DOWN) && m_VerticalSpeed < 0.0f)
        m_VerticalSpeed = 0.0f;
    const PxExtendedVec3 after = m_Controller->getPosition();
    const float delta = time != nullptr ? time->GetDeltaTime() : 0.0f;
    // Uses the distance really covered, not the motion asked for: 0.1 units in a 0.02 second frame
    // is 5 units per second, and a blocked character shows 0. A zero frame time gives zero
    // velocity.
    m_Velocity = (FromExtended(after) - FromExtended(before)) * (delta > 0.0f ? 1.0f / delta : 0.0f);
    PlaceTransformAt(after);
    return int32_t(flags);
}

void CharacterController::OnAnimatorMove(AnimatorMoveData& data)
{
    if (!GetEnabled())
        return;
    const TimeManager* time = GetTimeManagerIfExists();
    const float dt = time != nullptr ? time->GetDeltaTime() : 0.0f;
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // Speed builds up over calls until Move reports ground below or a teleport clears it. It does
    // so even at gravity weight 0, where it has no effect on the motion.
    m_VerticalSpeed += dt * (manager != nullptr ? manager->GetGravity().y : -9.81f);
    const float w = std::min(std::max(data.gravityWeight, 0.0f), 1.0f);
    Vector3f motion = data.deltaPosition;
    // Blends falling with the animation's own vertical motion. At weight 1, from rest, with
    // gravity -9.81 and a 0.02 second frame, the speed is -0.1962 and the step about -0.0039; at
    // weight 0 only the animation's y counts.
    motion.y = dt * m_VerticalSpeed * w + data.deltaPosition.y * (1.0f - w);
    Move(motion);
    GetTransformPtr()->SetRotation(data.rotation);
    // Tells the sender that the motion was applied here; a disabled controller returns above and
    // leaves the flag as it was.
    data.handled = true;
}

template<class TransferFunction>
void CharacterController::Transfer(TransferFunction& transfer)
{
    using namespace physics3d_transfer;
    transfer.SetVersion(2);
    Collider::Transfer(transfer);
    transfer.Transfer(m_Height, "m_Height");
    transfer.Transfer(m_Radius, "m_Radius");
    transfer.Transfer(m_SlopeLimit, "m_SlopeLimit");
    transfer.Transfer(m_StepOffset, "m_StepOffset");
    transfer.Transfer(m_SkinWidth, "m_SkinWidth");
    transfer.Transfer(m_MinMoveDistance, "m_MinMoveDistance");
    transfer.Transfer(m_Center, "m_Center");
    // Data of version 0 or 1 may hold a steeper limit than 45 degrees: 60 becomes 45, 30 stays.
    // The clamp must come after the field has been read.
    if constexpr (kIsSafeRead<TransferFunction>)
        if (transfer.StoredVersionIs(1) || transfer.StoredVersionIs(0))
            m_SlopeLimit = std::min(m_SlopeLimit, 45.0f);
}
ORVEX_DEFINE_BINARY_TRANSFERS(CharacterController)

void CreateControllerManager()
{
    using namespace charactercontroller_detail;
    // A second call keeps the existing manager, and without a physics scene none is made.
    if (s_Manager == nullptr && GetPhysicsScene() != nullptr)
        s_Manager = PxCreateControllerManager(*GetPhysicsScene());
}

void ReleaseControllerManager()
{
    using namespace charactercontroller_detail;
    if (s_Manager == nullptr)
        return;
    // The manager takes its kit controllers with it: no component may keep one.
    for (CharacterController* controller : Controllers())
        controller->ForgetKitController();
    s_Manager->release();
    s_Manager = nullptr;
}

void RecreateControllerManager()
{
    using namespace charactercontroller_detail;
    // Rebuilds only what existed: without a manager no controllers are made either.
    if (s_Manager == nullptr)
        return;
    ReleaseControllerManager();
    CreateControllerManager();
    // Walking a copy keeps the loop valid even if the list changes during a Create. Disabled or
    // inactive components are passed over and stay without a kit controller.
    std::vector<CharacterController*> controllers(Controllers());
    for (CharacterController* controller : controllers)
        if (controller->GetEnabled() && controller->GetGameObjectPtr() != nullptr && controller->GetGameObject().IsActive())
            controller->Create(nullptr);
}

PxControllerManager* GetControllerManager() { return charactercontroller_detail::s_Manager; }
