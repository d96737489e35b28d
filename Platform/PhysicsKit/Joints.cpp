// The kit's joints over Bullet. Fixed, revolute and six-DoF joints are one
// btGeneric6DofSpring2Constraint each, configured from the joint's motions, limits and drives; the
// distance joint is a spring the kit applies before each step (Bullet has no distance limit).
// The constraint is made again at the next step after any setting changed, and its frames are
// refreshed every step, so a body's centre of mass may move under a live joint. What Bullet's
// constraint lacks the kit adds around each step: soft limits (a limit with stiffness or damping
// is a one-sided spring and damper past the limit), contact distances (a hard limit acts only
// that close to either end, and then stops the joint on the limit instead of past it), the
// revolute motor's free spin (no braking of a joint already faster than the drive), and
// projection (a body that drifted past the tolerances is put back onto the joint after the
// solver).
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletDynamics/ConstraintSolver/btGeneric6DofSpring2Constraint.h>

#include <algorithm>
#include <cmath>

namespace physx
{
namespace kit
{
namespace
{
KitActorBase* ActorOf(PxRigidActor* actor)
{
    if (actor == nullptr)
        return nullptr;
    if (actor->getType() == PxActorType::eRIGID_DYNAMIC)
        return static_cast<KitRigidDynamic*>(actor);
    return static_cast<KitRigidStatic*>(static_cast<PxRigidStatic*>(actor));
}

// A dynamic actor whose body simulates in the scene, else null.
KitRigidDynamic* MovingBody(const KitActorBase* actor)
{
    if (actor == nullptr || actor->dynamic == nullptr || !actor->inWorld || actor->dynamic->compound->getNumChildShapes() == 0)
        return nullptr;
    return actor->dynamic;
}

// The six motions, limits and drives of a joint that Bullet's six-DoF constraint carries.
struct SixDofSetup
{
    PxD6Motion::Enum motion[PxD6Axis::eCOUNT] = { PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED,
                                                  PxD6Motion::eLOCKED, PxD6Motion::eLOCKED, PxD6Motion::eLOCKED };
    PxJointLinearLimit linear;
    PxJointAngularLimitPair twist;
    PxJointLimitCone swing;
    PxD6JointDrive drives[PxD6Drive::eCOUNT];
    PxTransform drivePose;
    PxVec3 driveLinear, driveAngular;
    // The revolute joint's motor about the twist axis.
    bool motor = false;
    float motorVelocity = 0.0f, motorForceLimit = 3.4028235e38f;
};

bool IsSoftLimit(const PxJointLimitParameters& limit) { return limit.stiffness > 0.0f || limit.damping > 0.0f; }

// The angular speed of body a against body b about a world direction, as a motor on that axis
// drives it towards its target velocity.
float MotorAxisSpeed(const btTypedConstraint& c, const btVector3& axis)
{
    return (c.getRigidBodyA().getAngularVelocity() - c.getRigidBodyB().getAngularVelocity()).dot(axis);
}

// The limit parameters of each of the six axes (linear x, y, z, twist, swing 1, swing 2).
const PxJointLimitParameters& AxisLimit(const SixDofSetup& s, int index)
{
    if (index < 3)
        return s.linear;
    return index == 3 ? static_cast<const PxJointLimitParameters&>(s.twist) : s.swing;
}

// The range of a limited axis as Bullet measures it. Bullet measures frame b against frame a:
// a joint held the other way round sees its angles negated.
void AxisRange(const SixDofSetup& s, int index, bool swapped, float& lower, float& upper)
{
    switch (index)
    {
    case 0:
    case 1:
    case 2: lower = -s.linear.value, upper = s.linear.value; return;
    case 3: lower = s.twist.lower, upper = s.twist.upper; break;
    case 4: lower = -s.swing.yAngle, upper = s.swing.yAngle; break;
    default: lower = -s.swing.zAngle, upper = s.swing.zAngle; break;
    }
    if (swapped)
    {
        const float l = -upper;
        upper = -lower;
        lower = l;
    }
}

void ApplySixDof(btGeneric6DofSpring2Constraint& c, const SixDofSetup& s, bool swapped)
{
    const float sign = swapped ? -1.0f : 1.0f;
    for (int index = 0; index < 6; ++index)
    {
        const PxJointLimitParameters& limit = AxisLimit(s, index);
        switch (s.motion[index])
        {
        case PxD6Motion::eLOCKED: c.setLimit(index, 0.0f, 0.0f); break;
        case PxD6Motion::eLIMITED:
            if (IsSoftLimit(limit))
                c.setLimit(index, 1.0f, -1.0f); // the kit's one-sided spring holds it (RefreshSixDof)
            else
            {
                float lower, upper;
                AxisRange(s, index, swapped, lower, upper);
                c.setLimit(index, lower, upper);
            }
            break;
        default: c.setLimit(index, 1.0f, -1.0f); break; // lower above upper: free
        }
        c.setBounce(index, limit.restitution);
    }
    // Drives: a spring towards the drive pose on each driven axis, a motor towards the velocity.
    auto drive = [&](int index, const PxD6JointDrive& d, float target, float velocity) {
        if (d.stiffness > 0.0f)
        {
            c.enableSpring(index, true);
            c.setStiffness(index, d.stiffness);
            c.setDamping(index, d.damping);
            c.setEquilibriumPoint(index, target);
        }
        if (d.damping > 0.0f && velocity != 0.0f)
        {
            c.enableMotor(index, true);
            c.setTargetVelocity(index, velocity);
            c.setMaxMotorForce(index, std::min(d.forceLimit, 3.4028235e38f));
        }
    };
    for (int axis = 0; axis < 3; ++axis)
        drive(axis, s.drives[axis], s.drivePose.p[axis] * sign, s.driveLinear[axis] * sign);
    const btVector3 euler = [&] {
        btScalar x, y, z;
        btMatrix3x3(ToBt(s.drivePose.q)).getEulerZYX(z, y, x);
        return btVector3(x, y, z);
    }();
    const bool slerp = s.drives[PxD6Drive::eSLERP].stiffness > 0.0f || s.drives[PxD6Drive::eSLERP].damping > 0.0f;
    for (int axis = 0; axis < 3; ++axis)
    {
        const PxD6JointDrive& d = slerp ? s.drives[PxD6Drive::eSLERP] : s.drives[axis == 0 ? PxD6Drive::eTWIST : PxD6Drive::eSWING];
        drive(3 + axis, d, euler[axis] * sign, s.driveAngular[axis] * sign);
    }
    if (s.motor)
    {
        c.enableMotor(3, true);
        c.setTargetVelocity(3, s.motorVelocity * sign);
        c.setMaxMotorForce(3, s.motorForceLimit);
    }
}

// Whether the set-up's drive runs a spring on an axis (0-5).
bool DriveSpringsAxis(const SixDofSetup& s, int index)
{
    if (index < 3)
        return s.drives[index].stiffness > 0.0f;
    const bool slerp = s.drives[PxD6Drive::eSLERP].stiffness > 0.0f || s.drives[PxD6Drive::eSLERP].damping > 0.0f;
    return (slerp ? s.drives[PxD6Drive::eSLERP] : s.drives[index == 3 ? PxD6Drive::eTWIST : PxD6Drive::eSWING]).stiffness > 0.0f;
}

// The per-step part of a six-DoF set-up.
// - A soft limit is a spring k with a damper c that acts only past the limit: each step the
//   axis's spring is switched on, towards the limit it has passed, or off inside the range.
//   Axes whose drive runs a spring keep the drive.
// - A hard limit acts only within its contact distance of either end (or past it): elsewhere
//   the axis is free for the step. Within the distance Bullet's limit row holds the approach to
//   what ends the step on the limit (its stop ERP 1); past the limit it pushes back at the
//   default rate (0.2), as the limit row does on its own.
void RefreshSixDof(btGeneric6DofSpring2Constraint& c, const SixDofSetup& s, bool swapped)
{
    c.calculateTransforms();
    for (int index = 0; index < 6; ++index)
    {
        if (s.motion[index] != PxD6Motion::eLIMITED)
            continue;
        const PxJointLimitParameters& limit = AxisLimit(s, index);
        float lower, upper;
        AxisRange(s, index, swapped, lower, upper);
        const float position = index < 3 ? c.getRelativePivotPosition(index) : c.getAngle(index - 3);
        if (IsSoftLimit(limit))
        {
            if (DriveSpringsAxis(s, index))
                continue;
            const bool past = position > upper || position < lower;
            if (past)
            {
                c.setStiffness(index, limit.stiffness);
                c.setDamping(index, limit.damping);
                c.setEquilibriumPoint(index, position > upper ? upper : lower);
            }
            c.enableSpring(index, past);
            continue;
        }
        const float reach = std::max(limit.contactDistance, 0.0f);
        if (position < upper - reach && position > lower + reach)
        {
            c.setLimit(index, 1.0f, -1.0f);
            continue;
        }
        c.setLimit(index, lower, upper);
        const bool inside = position <= upper && position >= lower;
        c.setParam(BT_CONSTRAINT_STOP_ERP, inside ? 1.0f : 0.2f, index);
    }
}

std::unique_ptr<btTypedConstraint> MakeSixDof(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, const SixDofSetup& setup,
                                              bool swapped)
{
    auto c = std::make_unique<btGeneric6DofSpring2Constraint>(a, b, fa, fb, RO_XYZ);
    ApplySixDof(*c, setup, swapped);
    return c;
}

// The common PxJoint operations over the kit's joint record.
template<class Interface>
class KitJoint : public Interface, public KitJointBase
{
public:
    PxJoint& AsJoint() override { return *this; }
    void release() override { delete this; }
    void setActors(PxRigidActor* actor0, PxRigidActor* actor1) override
    {
        actors[0] = ActorOf(actor0);
        actors[1] = ActorOf(actor1);
        inert = false;
        Changed();
    }
    void getActors(PxRigidActor*& actor0, PxRigidActor*& actor1) const override
    {
        actor0 = actors[0] != nullptr ? actors[0]->AsRigidActor() : nullptr;
        actor1 = actors[1] != nullptr ? actors[1]->AsRigidActor() : nullptr;
    }
    void setLocalPose(PxJointActorIndex::Enum actor, const PxTransform& pose) override
    {
        if (!pose.isValid())
        {
            PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxJoint::setLocalPose: the pose is not valid");
            return;
        }
        local[actor] = pose;
    }
    PxTransform getLocalPose(PxJointActorIndex::Enum actor) const override { return local[actor]; }
    void setBreakForce(float f, float t) override
    {
        breakForce = f;
        breakTorque = t;
    }
    void getBreakForce(float& f, float& t) const override
    {
        f = breakForce;
        t = breakTorque;
    }
    void setConstraintFlag(PxConstraintFlag::Enum flag, bool value) override
    {
        const PxU32 before = constraintFlags;
        constraintFlags = value ? (constraintFlags | flag) : (constraintFlags & ~PxU32(flag));
        if ((before ^ constraintFlags) & PxConstraintFlag::eCOLLISION_ENABLED)
            Changed();
    }
    PxU32 getConstraintFlags() const override { return constraintFlags; }
    PxConstraint* getConstraint() const override { return const_cast<KitJoint*>(this); }
};

class KitFixedJoint final : public KitJoint<PxFixedJoint>
{
public:
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, bool s) override
    {
        return MakeSixDof(a, b, fa, fb, SixDofSetup(), s);
    }
};

class KitRevoluteJoint final : public KitJoint<PxRevoluteJoint>
{
public:
    void setLimit(const PxJointAngularLimitPair& value) override
    {
        limit = value;
        Changed();
    }
    PxJointAngularLimitPair getLimit() const override { return limit; }
    void setDriveVelocity(float value) override
    {
        velocity = value;
        Changed();
    }
    float getDriveVelocity() const override { return velocity; }
    void setDriveForceLimit(float value) override
    {
        forceLimit = value;
        Changed();
    }
    float getDriveForceLimit() const override { return forceLimit; }
    void setRevoluteJointFlag(PxRevoluteJointFlag::Enum flag, bool value) override
    {
        flags = value ? (flags | flag) : (flags & ~PxU32(flag));
        Changed();
    }
    PxU32 getRevoluteJointFlags() const override { return flags; }
    SixDofSetup Setup() const
    {
        SixDofSetup setup;
        setup.motion[PxD6Axis::eTWIST] = (flags & PxRevoluteJointFlag::eLIMIT_ENABLED) ? PxD6Motion::eLIMITED : PxD6Motion::eFREE;
        setup.twist = limit;
        setup.motor = (flags & PxRevoluteJointFlag::eDRIVE_ENABLED) != 0;
        setup.motorVelocity = velocity;
        setup.motorForceLimit = forceLimit;
        return setup;
    }
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, bool s) override
    {
        return MakeSixDof(a, b, fa, fb, Setup(), s);
    }
    void Refresh(btTypedConstraint& constraint, float /*dt*/) override
    {
        auto& c = static_cast<btGeneric6DofSpring2Constraint&>(constraint);
        RefreshSixDof(c, Setup(), swapped);
        if ((flags & PxRevoluteJointFlag::eDRIVE_ENABLED) == 0 || (flags & PxRevoluteJointFlag::eDRIVE_FREESPIN) == 0)
            return;
        // A free-spinning motor only speeds the joint up towards the drive velocity: a joint
        // already turning that way at least as fast (or any joint, for a zero velocity) is left
        // to spin.
        c.calculateTransforms();
        const float target = velocity * (swapped ? -1.0f : 1.0f);
        const float speed = MotorAxisSpeed(c, c.getAxis(0));
        const bool coasting = target == 0.0f || (speed * target > 0.0f && std::fabs(speed) >= std::fabs(target));
        c.enableMotor(3, !coasting);
    }

    PxJointAngularLimitPair limit;
    float velocity = 0.0f, forceLimit = 3.4028235e38f;
    PxU32 flags = 0;
};

class KitD6Joint final : public KitJoint<PxD6Joint>
{
public:
    void setMotion(PxD6Axis::Enum axis, PxD6Motion::Enum motion) override
    {
        setup.motion[axis] = motion;
        Changed();
    }
    PxD6Motion::Enum getMotion(PxD6Axis::Enum axis) const override { return setup.motion[axis]; }
    void setLinearLimit(const PxJointLinearLimit& value) override
    {
        setup.linear = value;
        Changed();
    }
    PxJointLinearLimit getLinearLimit() const override { return setup.linear; }
    void setTwistLimit(const PxJointAngularLimitPair& value) override
    {
        setup.twist = value;
        Changed();
    }
    PxJointAngularLimitPair getTwistLimit() const override { return setup.twist; }
    void setSwingLimit(const PxJointLimitCone& value) override
    {
        setup.swing = value;
        Changed();
    }
    PxJointLimitCone getSwingLimit() const override { return setup.swing; }
    void setDrive(PxD6Drive::Enum index, const PxD6JointDrive& drive) override
    {
        setup.drives[index] = drive;
        Changed();
    }
    PxD6JointDrive getDrive(PxD6Drive::Enum index) const override { return setup.drives[index]; }
    void setDrivePosition(const PxTransform& pose) override
    {
        setup.drivePose = pose;
        Changed();
    }
    PxTransform getDrivePosition() const override { return setup.drivePose; }
    void setDriveVelocity(const PxVec3& linear, const PxVec3& angular) override
    {
        setup.driveLinear = linear;
        setup.driveAngular = angular;
        Changed();
    }
    void getDriveVelocity(PxVec3& linear, PxVec3& angular) const override
    {
        linear = setup.driveLinear;
        angular = setup.driveAngular;
    }
    void setProjectionLinearTolerance(float value) override { projectionLinear = value; }
    float getProjectionLinearTolerance() const override { return projectionLinear; }
    void setProjectionAngularTolerance(float value) override { projectionAngular = value; }
    float getProjectionAngularTolerance() const override { return projectionAngular; }
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb, bool s) override
    {
        return MakeSixDof(a, b, fa, fb, setup, s);
    }
    void Refresh(btTypedConstraint& constraint, float /*dt*/) override
    {
        RefreshSixDof(static_cast<btGeneric6DofSpring2Constraint&>(constraint), setup, swapped);
    }
    // With projection on: when all three linear motions are locked and the frames' origins lie
    // farther apart than the linear tolerance, the projected body is moved to close the gap;
    // when all three angular motions are locked and the frames turn apart by more than the
    // angular tolerance, it is turned back about its frame's origin. The projected body is the
    // one in slot 1 when it moves, else the one in slot 0 (projection towards either actor).
    void Project() override
    {
        if ((constraintFlags & PxConstraintFlag::ePROJECTION) == 0 || (constraintFlags & PxConstraintFlag::eBROKEN) || !constraint)
            return;
        KitRigidDynamic* moving[2] = { MovingBody(actors[0]), MovingBody(actors[1]) };
        for (KitRigidDynamic*& m : moving)
            if (m != nullptr && m->IsKinematic())
                m = nullptr;
        const int slot = moving[1] != nullptr ? 1 : 0;
        if (moving[slot] == nullptr)
            return;
        const bool linearLocked = setup.motion[0] == PxD6Motion::eLOCKED && setup.motion[1] == PxD6Motion::eLOCKED && setup.motion[2] == PxD6Motion::eLOCKED;
        const bool angularLocked =
            setup.motion[3] == PxD6Motion::eLOCKED && setup.motion[4] == PxD6Motion::eLOCKED && setup.motion[5] == PxD6Motion::eLOCKED;
        if (!linearLocked && !angularLocked)
            return;
        const PxTransform own = WorldFrame(slot), other = WorldFrame(1 - slot);
        PxTransform wanted = own;
        bool move = false;
        if (angularLocked)
        {
            PxQuat turn = other.q * own.q.getConjugate();
            if (turn.w < 0.0f)
                turn = PxQuat(-turn.x, -turn.y, -turn.z, -turn.w);
            const float angle = 2.0f * std::acos(std::min(1.0f, turn.w));
            if (angle > projectionAngular)
            {
                wanted.q = other.q;
                move = true;
            }
        }
        if (linearLocked && (other.p - own.p).magnitude() > projectionLinear)
        {
            wanted.p = other.p;
            move = true;
        }
        if (!move)
            return;
        // The body's pose that puts its frame at the wanted pose.
        const PxTransform pose = wanted * local[slot].getInverse();
        btRigidBody& body = *moving[slot]->body;
        body.setWorldTransform(ToBt(pose * moving[slot]->cmass));
        body.setInterpolationWorldTransform(body.getWorldTransform());
        body.activate(true);
    }

    SixDofSetup setup;
    float projectionLinear = 1e10f, projectionAngular = 3.1415927f;
};

class KitDistanceJoint final : public KitJoint<PxDistanceJoint>
{
public:
    void setMinDistance(float value) override { minDistance = value; }
    float getMinDistance() const override { return minDistance; }
    void setMaxDistance(float value) override { maxDistance = value; }
    float getMaxDistance() const override { return maxDistance; }
    void setStiffness(float value) override { stiffness = value; }
    float getStiffness() const override { return stiffness; }
    void setDamping(float value) override { damping = value; }
    float getDamping() const override { return damping; }
    void setTolerance(float value) override { tolerance = value; }
    float getTolerance() const override { return tolerance; }
    void setDistanceJointFlags(PxU32 value) override { flags = value; }
    PxU32 getDistanceJointFlags() const override { return flags; }
    std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody&, btRigidBody&, const btTransform&, const btTransform&, bool) override
    {
        return nullptr;
    }
    // A spring between the anchors while their distance lies outside the limits (a stiff one
    // without the spring flag), pulling the two bodies at the anchors.
    void ApplyForces(float) override
    {
        force = PxVec3();
        const PxVec3 p0 = WorldFrame(0).p, p1 = WorldFrame(1).p;
        const PxVec3 d = p1 - p0;
        const float length = d.magnitude();
        if (!(length > 1e-6f))
            return;
        float excess = 0.0f;
        if ((flags & PxDistanceJointFlag::eMAX_DISTANCE_ENABLED) && length > maxDistance + tolerance)
            excess = length - maxDistance;
        else if ((flags & PxDistanceJointFlag::eMIN_DISTANCE_ENABLED) && length < minDistance - tolerance)
            excess = length - minDistance;
        if (excess == 0.0f)
            return;
        const btVector3 dir = ToBt(d) * (1.0f / length);
        KitRigidDynamic* bodies[2] = { MovingBody(actors[0]), MovingBody(actors[1]) };
        auto velocityAt = [](KitRigidDynamic* b, const btVector3& p) {
            return b != nullptr ? b->body->getVelocityInLocalPoint(p - b->body->getCenterOfMassPosition()) : btVector3(0, 0, 0);
        };
        const float closing = (velocityAt(bodies[1], ToBt(p1)) - velocityAt(bodies[0], ToBt(p0))).dot(dir);
        const float k = (flags & PxDistanceJointFlag::eSPRING_ENABLED) ? stiffness : 1e6f;
        const btVector3 f = dir * (k * excess + damping * closing);
        if (bodies[0] != nullptr && !bodies[0]->IsKinematic())
        {
            bodies[0]->body->activate(true);
            bodies[0]->body->applyForce(f, ToBt(p0) - bodies[0]->body->getCenterOfMassPosition());
        }
        if (bodies[1] != nullptr && !bodies[1]->IsKinematic())
        {
            bodies[1]->body->activate(true);
            bodies[1]->body->applyForce(-f, ToBt(p1) - bodies[1]->body->getCenterOfMassPosition());
        }
        force = ToPx(f);
    }

    float minDistance = 0.0f, maxDistance = 0.0f, stiffness = 0.0f, damping = 0.0f, tolerance = 0.025f;
    PxU32 flags = PxDistanceJointFlag::eMAX_DISTANCE_ENABLED;
};

template<class Joint>
Joint* CreateJoint(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    if (actor0 == nullptr && actor1 == nullptr)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxJointCreate: at least one actor must be non-null");
        return nullptr;
    }
    KitPhysics& kitPhysics = static_cast<KitPhysics&>(physics);
    for (PxRigidActor* a : { actor0, actor1 })
        if (a != nullptr && ActorOf(a)->physics != &kitPhysics)
        {
            PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxJointCreate: the actor belongs to another physics object");
            return nullptr;
        }
    Joint* joint = new Joint();
    joint->physics = &kitPhysics;
    joint->actors[0] = ActorOf(actor0);
    joint->actors[1] = ActorOf(actor1);
    joint->local[0] = frame0;
    joint->local[1] = frame1;
    kitPhysics.joints.push_back(joint);
    return joint;
}
} // namespace

KitJointBase::~KitJointBase()
{
    DropConstraint();
    if (physics != nullptr)
        physics->joints.erase(std::find(physics->joints.begin(), physics->joints.end(), this));
}

KitScene* KitJointBase::SceneOf() const
{
    KitScene* scene = nullptr;
    for (const KitActorBase* a : actors)
        if (a != nullptr)
        {
            if (a->scene == nullptr || (scene != nullptr && scene != a->scene))
                return nullptr;
            scene = a->scene;
        }
    return scene;
}

void KitJointBase::DropConstraint()
{
    if (constraint && constraintScene != nullptr)
        constraintScene->world->removeConstraint(constraint.get());
    constraint.reset();
    constraintScene = nullptr;
    madeFor[0] = madeFor[1] = nullptr;
}

void KitJointBase::ForgetActor(const KitActorBase* actor)
{
    for (KitActorBase*& a : actors)
        if (a == actor)
        {
            a = nullptr;
            DropConstraint();
            dirty = true;
            inert = true;
        }
}

PxTransform KitJointBase::WorldFrame(int slot) const
{
    const KitActorBase* a = actors[slot];
    if (a == nullptr)
        return local[slot];
    return (a->dynamic != nullptr ? a->dynamic->getGlobalPose() : a->pose) * local[slot];
}

void KitJointBase::BeforeStep(KitScene& scene, float dt)
{
    force = torque = PxVec3();
    if ((constraintFlags & PxConstraintFlag::eBROKEN) || inert)
    {
        DropConstraint();
        return;
    }
    KitRigidDynamic* moving[2] = { MovingBody(actors[0]), MovingBody(actors[1]) };
    // A dynamic actor out of the simulation leaves the joint inert until it is back.
    for (int i = 0; i < 2; ++i)
        if (actors[i] != nullptr && actors[i]->dynamic != nullptr && moving[i] == nullptr)
            moving[0] = moving[1] = nullptr;
    if (moving[0] == nullptr && moving[1] == nullptr)
    {
        DropConstraint();
        return;
    }
    ApplyForces(dt);
    const bool swap = moving[0] == nullptr;
    const int first = swap ? 1 : 0, second = 1 - first;
    btRigidBody& a = *moving[first]->body;
    btRigidBody& b = moving[second] != nullptr ? *moving[second]->body : scene.FixedBody();
    const btTransform fa = ToBt(moving[first]->cmass.getInverse() * local[first]);
    const btTransform fb = moving[second] != nullptr ? ToBt(moving[second]->cmass.getInverse() * local[second]) : ToBt(WorldFrame(second));
    if (dirty || constraintScene != &scene || madeFor[0] != &a || madeFor[1] != &b || swapped != swap)
    {
        DropConstraint();
        dirty = false;
        swapped = swap;
        constraint = MakeConstraint(a, b, fa, fb, swap);
        if (!constraint)
            return;
        scene.world->addConstraint(constraint.get(), (constraintFlags & PxConstraintFlag::eCOLLISION_ENABLED) == 0);
        constraint->setJointFeedback(&feedback);
        constraint->enableFeedback(true);
        constraintScene = &scene;
        madeFor[0] = &a;
        madeFor[1] = &b;
    }
    else if (auto* sixDof = dynamic_cast<btGeneric6DofSpring2Constraint*>(constraint.get()))
        sixDof->setFrames(fa, fb);
    Refresh(*constraint, dt);
    feedback.m_appliedForceBodyA = feedback.m_appliedForceBodyB = btVector3(0, 0, 0);
    feedback.m_appliedTorqueBodyA = feedback.m_appliedTorqueBodyB = btVector3(0, 0, 0);
}

bool KitJointBase::AfterStep(float dt)
{
    if (constraintFlags & PxConstraintFlag::eBROKEN)
        return true;
    if (constraint)
    {
        // Bullet's feedback is the step's impulse over the step, on its body a.
        const float sign = swapped ? -1.0f : 1.0f;
        force = ToPx(feedback.m_appliedForceBodyA) * sign;
        torque = ToPx(feedback.m_appliedTorqueBodyA) * sign;
    }
    const bool overForce = force.magnitude() * dt > breakForce * dt;
    const bool overTorque = torque.magnitude() * dt > breakTorque * dt;
    if (!overForce && !overTorque)
        return true;
    constraintFlags |= PxConstraintFlag::eBROKEN;
    DropConstraint();
    return false;
}

btRigidBody& KitScene::FixedBody()
{
    if (!fixedBody)
    {
        fixedBody = std::make_unique<btRigidBody>(0.0f, nullptr, nullptr);
        fixedBody->setMassProps(0.0f, btVector3(0, 0, 0));
    }
    return *fixedBody;
}

void ForgetJointsOf(KitActorBase& actor)
{
    if (actor.physics == nullptr)
        return;
    for (KitJointBase* joint : actor.physics->joints)
        joint->ForgetActor(&actor);
}

} // namespace kit

PxFixedJoint* PxFixedJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    return kit::CreateJoint<kit::KitFixedJoint>(physics, actor0, frame0, actor1, frame1);
}
PxRevoluteJoint* PxRevoluteJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                       const PxTransform& frame1)
{
    return kit::CreateJoint<kit::KitRevoluteJoint>(physics, actor0, frame0, actor1, frame1);
}
PxDistanceJoint* PxDistanceJointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1,
                                       const PxTransform& frame1)
{
    return kit::CreateJoint<kit::KitDistanceJoint>(physics, actor0, frame0, actor1, frame1);
}
PxD6Joint* PxD6JointCreate(PxPhysics& physics, PxRigidActor* actor0, const PxTransform& frame0, PxRigidActor* actor1, const PxTransform& frame1)
{
    return kit::CreateJoint<kit::KitD6Joint>(physics, actor0, frame0, actor1, frame1);
}

} // namespace physx
