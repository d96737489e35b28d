// The kit's batched ray casts and no-drive vehicles (ours; Bullet's raycast vehicle has neither
// the per-wheel tire shader nor the batch). A vehicle's forces go into its actor's Bullet body
// before the step, which integrates them with everything else.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace physx
{
namespace
{
// Collects rays and casts them as one batch, and simulates wheels that hang on ray-cast
// suspensions. PxVehicleSuspensionRaycasts must run before PxVehicleUpdates: the first stores a
// ray and its hit in the wheels' dynamic data, the second turns those hits into spring and tire
// forces on the body and advances wheel spin. Fixed setup sits in the sim-data array and changing
// state in the dyn-data array, with one index naming the same wheel in both.
// PxVehicleComputeSprungMasses stands apart and splits a vehicle's mass over its wheels for the
// suspension setup.
class KitBatchQuery final : public PxBatchQuery
{
public:
    KitBatchQuery(PxScene& s, const PxBatchQueryDesc& d) : scene(s), desc(d) {}
    void release() override { delete this; }
    void raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, const PxFilterData& filterData) override
    {
        // The result array belongs to the caller and is sized for maxRaycasts, so a ray beyond
        // that count is reported and dropped rather than given a slot past the end.
        if (queued.size() >= desc.maxRaycasts)
        {
            PXKIT_ERROR(PxErrorCode::eINVALID_OPERATION, "PxBatchQuery::raycast: more rays than the batch holds");
            return;
        }
        queued.push_back(kit::KitScene::BatchRay{ origin, unitDir, distance, filterData });
    }
    void execute() override
    {
        // The cast relies on the scene being the kit's own KitScene. The order in which rays were
        // queued is the order in which callers read the results.
        static_cast<kit::KitScene&>(scene).RaycastBatch(queued.data(), queued.size(), desc.preFilterShader, desc.filterShaderData,
                                                        desc.filterShaderDataSize, desc.raycastResults);
        // Emptying the queue makes the next ray the first of a new batch, so the next execute
        // reuses the same result array; read the results before then.
        queued.clear();
    }
    PxU32 getNbQueued() const override { return PxU32(queued.size()); }

private:
    // Held by reference: the scene has to outlive the query.
    PxScene& scene;
    // A copy of the descriptor, but the result array it points to stays the caller's and must
    // remain valid until the last execute.
    PxBatchQueryDesc desc;
    std::vector<kit::KitScene::BatchRay> queued;
};

template<class T>
T* AllocateArray(PxU32 n)
{
    // A count of zero still allocates one element, so the pointer is never null; the owners free
    // it with delete[].
    T* items = new T[n == 0 ? 1 : n];
    return items;
}

// A world point and direction of the vehicle's frame: offsets are relative to the centre of
// mass, in the actor's axes.
struct VehicleFrame
{
    // The pose is read once, at construction. A frame built before the actor moves keeps giving
    // points for the old pose.
    PxTransform pose;
    PxVec3 centre;
    explicit VehicleFrame(const PxRigidDynamic& actor) : pose(actor.getGlobalPose()) { centre = pose.transform(actor.getCMassLocalPose().p); }
    PxVec3 Point(const PxVec3& offset) const { return centre + pose.q.rotate(offset); }
    PxVec3 Direction(const PxVec3& d) const { return pose.q.rotate(d); }
};

} // namespace

PxBatchQuery* PxCreateBatchQuery(PxScene& scene, const PxBatchQueryDesc& desc)
{
    // A missing result array is accepted only for a batch of zero rays, which never has a result
    // to write.
    if (desc.raycastResults == nullptr && desc.maxRaycasts > 0)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxCreateBatchQuery: no result array");
        return nullptr;
    }
    return new KitBatchQuery(scene, desc);
}

// ---- Wheel data ---------------------------------------------------------------------------------
PxVehicleWheelsSimData* PxVehicleWheelsSimData::allocate(PxU32 nbWheels)
{
    PxVehicleWheelsSimData* data = new PxVehicleWheelsSimData();
    data->mWheels = AllocateArray<Wheel>(nbWheels);
    data->mNbWheels = nbWheels;
    return data;
}
// Deletes the object itself, so it fits only sim data that came from allocate. The sim data inside
// a vehicle is a member, and PxVehicleNoDrive::free releases its array.
void PxVehicleWheelsSimData::free()
{
    delete[] mWheels;
    delete this;
}
// The per-wheel accessors below index the array without a check: i must be less than the wheel
// count given to allocate.
void PxVehicleWheelsSimData::setWheelData(PxU32 i, const PxVehicleWheelData& d) { mWheels[i].wheel = d; }
const PxVehicleWheelData& PxVehicleWheelsSimData::getWheelData(PxU32 i) const { return mWheels[i].wheel; }
void PxVehicleWheelsSimData::setSuspensionData(PxU32 i, const PxVehicleSuspensionData& d) { mWheels[i].suspension = d; }
const PxVehicleSuspensionData& PxVehicleWheelsSimData::getSuspensionData(PxU32 i) const { return mWheels[i].suspension; }
void PxVehicleWheelsSimData::setTireData(PxU32 i, const PxVehicleTireData& d) { mWheels[i].tire = d; }
const PxVehicleTireData& PxVehicleWheelsSimData::getTireData(PxU32 i) const { return mWheels[i].tire; }
// Should be a unit vector pointing the way the wheel droops. The ray direction is normalized
// later, but the ray start and the wheel pose multiply this vector by a distance as it stands.
void PxVehicleWheelsSimData::setSuspTravelDirection(PxU32 i, const PxVec3& d) { mWheels[i].travel = d; }
const PxVec3& PxVehicleWheelsSimData::getSuspTravelDirection(PxU32 i) const { return mWheels[i].travel; }
void PxVehicleWheelsSimData::setWheelCentreOffset(PxU32 i, const PxVec3& o) { mWheels[i].centre = o; }
const PxVec3& PxVehicleWheelsSimData::getWheelCentreOffset(PxU32 i) const { return mWheels[i].centre; }
void PxVehicleWheelsSimData::setSuspForceAppPointOffset(PxU32 i, const PxVec3& o) { mWheels[i].suspensionForcePoint = o; }
const PxVec3& PxVehicleWheelsSimData::getSuspForceAppPointOffset(PxU32 i) const { return mWheels[i].suspensionForcePoint; }
void PxVehicleWheelsSimData::setTireForceAppPointOffset(PxU32 i, const PxVec3& o) { mWheels[i].tireForcePoint = o; }
const PxVec3& PxVehicleWheelsSimData::getTireForceAppPointOffset(PxU32 i) const { return mWheels[i].tireForcePoint; }
void PxVehicleWheelsSimData::setSceneQueryFilterData(PxU32 i, const PxFilterData& d) { mWheels[i].queryFilter = d; }
const PxFilterData& PxVehicleWheelsSimData::getSceneQueryFilterData(PxU32 i) const { return mWheels[i].queryFilter; }
void PxVehicleWheelsSimData::setWheelShapeMapping(PxU32 i, int32_t shape) { mWheels[i].shapeMapping = shape; }
void PxVehicleWheelsSimData::enableWheel(PxU32 i) { mWheels[i].disabled = false; }
void PxVehicleWheelsSimData::disableWheel(PxU32 i) { mWheels[i].disabled = true; }
bool PxVehicleWheelsSimData::getIsWheelDisabled(PxU32 i) const { return mWheels[i].disabled; }
// Below the threshold, a forward speed in either direction uses the low count; at or above it, the
// high count.
void PxVehicleWheelsSimData::setSubStepCount(float threshold, PxU32 low, PxU32 high)
{
    mSubStepThreshold = threshold;
    // At least one step, because PxVehicleUpdates divides the time step and the summed tire forces
    // by this count.
    mLowSubSteps = std::max(low, 1u);
    mHighSubSteps = std::max(high, 1u);
}
void PxVehicleWheelsSimData::copy(const PxVehicleWheelsSimData& src, PxU32 srcWheel, PxU32 wheel)
{
    const Wheel& from = src.mWheels[srcWheel];
    Wheel& to = mWheels[wheel];
    to.wheel = from.wheel;
    to.suspension = from.suspension;
    to.tire = from.tire;
    to.travel = from.travel;
    to.centre = from.centre;
    to.suspensionForcePoint = from.suspensionForcePoint;
    to.tireForcePoint = from.tireForcePoint;
}

// Radians per second: the update multiplies it by the radius to compare it with ground speed. A
// positive speed rolls the vehicle towards its +Z axis.
void PxVehicleWheelsDynData::setWheelRotationSpeed(PxU32 i, float speed) { mWheels[i].speed = speed; }
float PxVehicleWheelsDynData::getWheelRotationSpeed(PxU32 i) const { return mWheels[i].speed; }
void PxVehicleWheelsDynData::setWheelRotationAngle(PxU32 i, float angle) { mWheels[i].angle = angle; }
float PxVehicleWheelsDynData::getWheelRotationAngle(PxU32 i) const { return mWheels[i].angle; }
// Only the pointer is kept, and it is handed to the tire shader in each sub-step, so the data must
// stay alive while the vehicle is updated.
void PxVehicleWheelsDynData::setTireForceShaderData(PxU32 i, const void* data) { mWheels[i].shaderData = data; }
const void* PxVehicleWheelsDynData::getTireForceShaderData(PxU32 i) const { return mWheels[i].shaderData; }
void PxVehicleWheelsDynData::setUserData(PxU32 i, void* data) { mWheels[i].userData = data; }
void* PxVehicleWheelsDynData::getUserData(PxU32 i) const { return mWheels[i].userData; }

// ---- The vehicle --------------------------------------------------------------------------------
PxVehicleNoDrive* PxVehicleNoDrive::allocate(PxU32 nbWheels)
{
    PxVehicleNoDrive* vehicle = new PxVehicleNoDrive();
    vehicle->mWheelsSimData.mWheels = AllocateArray<PxVehicleWheelsSimData::Wheel>(nbWheels);
    vehicle->mWheelsSimData.mNbWheels = nbWheels;
    vehicle->mWheelsDynData.mWheels = AllocateArray<PxVehicleWheelsDynData::Wheel>(nbWheels);
    vehicle->mWheelsDynData.mNbWheels = nbWheels;
    return vehicle;
}

// Frees the two arrays and the vehicle. The actor is not owned and stays as it is.
void PxVehicleNoDrive::free()
{
    delete[] mWheelsSimData.mWheels;
    delete[] mWheelsDynData.mWheels;
    delete this;
}

void PxVehicleNoDrive::setup(PxPhysics*, PxRigidDynamic* actor, const PxVehicleWheelsSimData& wheelsData)
{
    mActor = actor;
    // With differing wheel counts only the shared leading wheels are copied; further wheels of
    // this vehicle keep their present setup.
    const PxU32 n = std::min(wheelsData.mNbWheels, mWheelsSimData.mNbWheels);
    // Whole wheel records are copied, including the query filter and the disabled flag, but not
    // the array pointer. The caller may therefore free wheelsData after this call.
    for (PxU32 i = 0; i < n; ++i)
        mWheelsSimData.mWheels[i] = wheelsData.mWheels[i];
    mWheelsSimData.mSubStepThreshold = wheelsData.mSubStepThreshold;
    mWheelsSimData.mLowSubSteps = wheelsData.mLowSubSteps;
    mWheelsSimData.mHighSubSteps = wheelsData.mHighSubSteps;
    mWheelsSimData.mMinLongSlipDenominator = wheelsData.mMinLongSlipDenominator;
    mWheelsSimData.mTireLoadFilter = wheelsData.mTireLoadFilter;
}

// Clears the wheel motion and the torque inputs, then stops the body; the wheel setup, disabled
// flags included, is left alone.
void PxVehicleNoDrive::setToRestState()
{
    for (PxU32 i = 0; i < mWheelsDynData.mNbWheels; ++i)
    {
        PxVehicleWheelsDynData::Wheel& w = mWheelsDynData.mWheels[i];
        w.speed = w.angle = w.drive = w.brake = w.steer = 0.0f;
        // Forgetting the last jounce keeps the damper from seeing a jump between the old and the
        // new position on the next contact.
        w.hadJounce = false;
        // Without a hit the wheel counts as airborne until the next suspension ray cast.
        w.hit = false;
    }
    // Velocities are set only on a dynamic actor that is in a scene; a kinematic one follows its
    // targets instead. The false argument asks that a sleeping actor not be woken.
    if (mActor != nullptr && (mActor->getRigidBodyFlags() & PxRigidBodyFlag::eKINEMATIC) == 0 && mActor->getScene() != nullptr)
    {
        mActor->setLinearVelocity(PxVec3(), false);
        mActor->setAngularVelocity(PxVec3(), false);
    }
}

// A torque stays in force over later updates until it is set again or setToRestState clears it.
void PxVehicleNoDrive::setDriveTorque(PxU32 i, float torque) { mWheelsDynData.mWheels[i].drive = torque; }
void PxVehicleNoDrive::setBrakeTorque(PxU32 i, float torque) { mWheelsDynData.mWheels[i].brake = torque; }
void PxVehicleNoDrive::setSteerAngle(PxU32 i, float angle) { mWheelsDynData.mWheels[i].steer = angle; }
float PxVehicleNoDrive::getDriveTorque(PxU32 i) const { return mWheelsDynData.mWheels[i].drive; }
float PxVehicleNoDrive::getBrakeTorque(PxU32 i) const { return mWheelsDynData.mWheels[i].brake; }
float PxVehicleNoDrive::getSteerAngle(PxU32 i) const { return mWheelsDynData.mWheels[i].steer; }

PxVehicleDrivableSurfaceToTireFrictionPairs* PxVehicleDrivableSurfaceToTireFrictionPairs::allocate(PxU32 nbTireTypes, PxU32 nbSurfaceTypes)
{
    PxVehicleDrivableSurfaceToTireFrictionPairs* pairs = new PxVehicleDrivableSurfaceToTireFrictionPairs();
    pairs->mNbTireTypes = nbTireTypes;
    pairs->mNbSurfaceTypes = nbSurfaceTypes;
    return pairs;
}
void PxVehicleDrivableSurfaceToTireFrictionPairs::setup(PxU32 nbTireTypes, PxU32 nbSurfaceTypes, const PxMaterial**, const PxU32*)
{
    mNbTireTypes = nbTireTypes;
    mNbSurfaceTypes = nbSurfaceTypes;
}
void PxVehicleDrivableSurfaceToTireFrictionPairs::release() { delete this; }

bool PxInitVehicleSDK(PxPhysics&) { return true; }
void PxCloseVehicleSDK() {}

// The results argument must be the array that the batch itself writes to, and the batch must be
// empty on entry with room for the rays queued here, because results are matched to wheels by
// position alone.
void PxVehicleSuspensionRaycasts(PxBatchQuery* batchQuery, PxU32 nbVehicles, PxVehicleWheels** vehicles, PxU32 nbSceneQueryResults,
                                 PxRaycastQueryResult* results)
{
    if (batchQuery == nullptr)
        return;
    // Queue every enabled wheel's ray, run the batch, then hand each wheel its result.
    PxU32 queued = 0;
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels& vehicle = *vehicles[v];
        const PxRigidDynamic* actor = vehicle.getRigidDynamicActor();
        if (actor == nullptr)
            continue;
        const VehicleFrame frame(*actor);
        for (PxU32 i = 0; i < vehicle.getNbWheels(); ++i)
        {
            const PxVehicleWheelsSimData::Wheel& sim = vehicle.mWheelsSimData.mWheels[i];
            PxVehicleWheelsDynData::Wheel& dyn = vehicle.mWheelsDynData.mWheels[i];
            // Cleared before the skip test, so a disabled wheel or one beyond the result count
            // doesn't keep a hit from an earlier frame.
            dyn.hit = false;
            if (sim.disabled || queued >= nbSceneQueryResults)
                continue;
            // The ray starts at the wheel centre's highest position, full compression above rest,
            // so that a hit distance less the radius tells how far the wheel has moved down from
            // there.
            dyn.rayStart = frame.Point(sim.centre - sim.travel * sim.suspension.mMaxCompression);
            dyn.rayDir = kit::SafeNormal(frame.Direction(sim.travel));
            // Reaches the bottom of the tire at full droop. With compression 0.1, droop 0.2 and
            // radius 0.3 the ray is 0.6 long.
            dyn.rayLength = sim.suspension.mMaxCompression + sim.suspension.mMaxDroop + sim.wheel.mRadius;
            batchQuery->raycast(dyn.rayStart, dyn.rayDir, dyn.rayLength, sim.queryFilter);
            ++queued;
        }
    }
    batchQuery->execute();
    // This second pass has to skip the same vehicles and wheels as the first; one difference would
    // shift the results of the wheels that follow.
    PxU32 next = 0;
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels& vehicle = *vehicles[v];
        if (vehicle.getRigidDynamicActor() == nullptr)
            continue;
        // Stopping at the queued count leaves wheels that got no ray with the cleared hit from the
        // first pass.
        for (PxU32 i = 0; i < vehicle.getNbWheels() && next < queued; ++i)
        {
            if (vehicle.mWheelsSimData.mWheels[i].disabled)
                continue;
            PxVehicleWheelsDynData::Wheel& dyn = vehicle.mWheelsDynData.mWheels[i];
            const PxRaycastQueryResult& r = results[next++];
            dyn.hit = r.hasBlock;
            dyn.rayHit = r.block;
        }
    }
}

void PxVehicleUpdates(float dt, const PxVec3& gravity, const PxVehicleDrivableSurfaceToTireFrictionPairs& frictionPairs, PxU32 nbVehicles,
                      PxVehicleWheels** vehicles, PxVehicleWheelQueryResult* wheelQueryResults)
{
    // Written as a negation so that a NaN is rejected along with zero and negative steps; the
    // jounce speed below divides by dt.
    if (!(dt > 0.0f))
        return;
    const float g = gravity.magnitude();
    for (PxU32 v = 0; v < nbVehicles; ++v)
    {
        PxVehicleWheels& vehicle = *vehicles[v];
        PxRigidDynamic* actor = vehicle.getRigidDynamicActor();
        if (actor == nullptr)
            continue;
        kit::KitRigidDynamic& body = *static_cast<kit::KitRigidDynamic*>(actor);
        // Forces need a dynamic body that is in the world and has at least one shape. Without
        // that, the wheels still spin and report their contacts, but the body is not pushed.
        const bool moving = !body.IsKinematic() && body.inWorld && body.compound->getNumChildShapes() > 0;
        const VehicleFrame frame(*actor);
        // Indexed by vehicle, so the caller's array needs an entry for each vehicle, even one
        // without an actor. Entries of skipped vehicles and disabled wheels are left unwritten.
        PxWheelQueryResult* out = wheelQueryResults != nullptr ? wheelQueryResults[v].wheelQueryResults : nullptr;
        const PxU32 outCount = wheelQueryResults != nullptr ? wheelQueryResults[v].nbWheelQueryResults : 0;
        const PxVehicleComputeTireForce shader = vehicle.mWheelsDynData.mShader;
        for (PxU32 i = 0; i < vehicle.getNbWheels(); ++i)
        {
            const PxVehicleWheelsSimData::Wheel& sim = vehicle.mWheelsSimData.mWheels[i];
            PxVehicleWheelsDynData::Wheel& dyn = vehicle.mWheelsDynData.mWheels[i];
            if (sim.disabled)
                continue;
            PxWheelQueryResult result;
            result.suspLineStart = dyn.rayStart;
            result.suspLineDir = dyn.rayDir;
            result.suspLineLength = dyn.rayLength;
            const float radius = sim.wheel.mRadius;
            // The floor keeps the division by the moment of inertia finite when a wheel's is zero.
            const float moi = std::max(sim.wheel.mMOI, 1e-6f);
            const float maxTravel = sim.suspension.mMaxCompression + sim.suspension.mMaxDroop;
            const bool grounded = dyn.hit && dyn.rayHit.distance - radius <= maxTravel;
            if (grounded)
            {
                // Jounce is the compression from the rest position, positive upwards. With
                // compression 0.1 and radius 0.3, a hit at 0.45 gives 0.1 - 0.15 = -0.05: the
                // wheel hangs 0.05 below rest.
                float jounce = sim.suspension.mMaxCompression - (dyn.rayHit.distance - radius);
                // A hit nearer than the radius would give more than full compression, so the value
                // is held within the suspension's travel.
                jounce = std::min(std::max(jounce, -sim.suspension.mMaxDroop), sim.suspension.mMaxCompression);
                // The first update after a landing has no earlier jounce to compare with, so the
                // damper adds nothing then.
                const float jounceSpeed = dyn.hadJounce ? (jounce - dyn.jounce) / dt : 0.0f;
                dyn.jounce = jounce;
                dyn.hadJounce = true;
                // At zero jounce the spring carries just the sprung weight. With mass 400, g 10,
                // strength 30000 and jounce -0.05 it gives 4000 - 1500 = 2500 before damping. The
                // floor at zero means that a suspension can push the body up but not pull it down.
                const float spring = std::max(sim.suspension.mSprungMass * g + sim.suspension.mSpringStrength * jounce +
                                                  sim.suspension.mSpringDamperRate * jounceSpeed,
                                              0.0f);
                const PxVec3 n = dyn.rayHit.normal;
                // The vehicle's +Z axis with its part along the contact normal removed, so that
                // tire forces lie in the ground plane on a slope too.
                const PxVec3 forward = kit::SafeNormal(frame.Direction(PxVec3(0, 0, 1)) - n * frame.Direction(PxVec3(0, 0, 1)).dot(n));
                // For a normal of +Y and a forward of +Z this gives +X. Swapping the operands
                // would flip the sign of the lateral slip and force.
                const PxVec3 lateral = n.cross(forward);
                const PxVec3 tirePoint = frame.Point(sim.tireForcePoint);
                // Bullet takes the point as a world-axis offset from the centre of mass, not as a
                // world position; applyForce below takes the same.
                const btVector3 velocity = body.body->getVelocityInLocalPoint(kit::ToBt(tirePoint) - body.body->getCenterOfMassPosition());
                const float longSpeed = kit::ToPx(velocity).dot(forward), latSpeed = kit::ToPx(velocity).dot(lateral);
                // The absolute forward speed keeps the angle within a quarter turn either way when
                // reversing: -10 along and 10 across give about 0.785. Near standstill the angle
                // would be noise, so it is zero.
                const float latSlip = std::fabs(longSpeed) + std::fabs(latSpeed) < 1e-5f ? 0.0f : std::atan2(latSpeed, std::fabs(longSpeed));
                // The wheel spin is stiff against the tire at low speed: more sub-steps there.
                const PxU32 steps = std::fabs(longSpeed) < vehicle.mWheelsSimData.mSubStepThreshold ? vehicle.mWheelsSimData.mLowSubSteps
                                                                                                     : vehicle.mWheelsSimData.mHighSubSteps;
                // The sub-steps advance only the wheel's spin; the body's velocity and the spring
                // force stay fixed throughout them.
                const float h = dt / float(steps);
                float longForceSum = 0.0f, latForceSum = 0.0f, longSlip = 0.0f;
                for (PxU32 s = 0; s < steps; ++s)
                {
                    // Positive when the wheel outruns the ground, -1 when it is locked at speed. A
                    // spin of 40 with radius 0.3 over ground at 10 gives (12 - 10) / 10 = 0.2. The
                    // minimum denominator bounds the slip near standstill.
                    longSlip = (dyn.speed * radius - longSpeed) / std::max(std::fabs(longSpeed), vehicle.mWheelsSimData.mMinLongSlipDenominator);
                    float wheelTorque = 0.0f, longForce = 0.0f, latForce = 0.0f, align = 0.0f;
                    // Without a shader the torque and forces stay zero: the wheel answers only to
                    // drive, brake and damping, and the tire doesn't push the body.
                    if (shader != nullptr)
                        shader(dyn.shaderData, frictionPairs.getTypePairFriction(0, 0), longSlip, latSlip, 0.0f, dyn.speed, radius,
                               radius > 0.0f ? 1.0f / radius : 0.0f, sim.suspension.mSprungMass * g, 1.0f, spring, g, g > 0.0f ? 1.0f / g : 0.0f,
                               wheelTorque, longForce, latForce, align);
                    // The brake acts against the present spin and is zero for a wheel at rest, so
                    // it can't start one turning.
                    const float brake = dyn.speed > 0.0f ? -dyn.brake : (dyn.speed < 0.0f ? dyn.brake : 0.0f);
                    dyn.speed += h * (dyn.drive + brake + wheelTorque - sim.wheel.mDampingRate * dyn.speed) / moi;
                    longForceSum += longForce;
                    latForceSum += latForce;
                }
                if (moving)
                {
                    // A sleeping Bullet body does not integrate forces, so it is woken before any
                    // are applied.
                    body.body->activate(true);
                    // The spring pushes back along the travel direction, not along the contact
                    // normal.
                    const PxVec3 up = -kit::SafeNormal(frame.Direction(sim.travel));
                    const PxVec3 suspensionPoint = frame.Point(sim.suspensionForcePoint);
                    body.body->applyForce(kit::ToBt(up * spring), kit::ToBt(suspensionPoint) - body.body->getCenterOfMassPosition());
                    // The mean over the sub-steps, since the body feels this force for the whole
                    // of dt; the plain sum would grow with the sub-step count.
                    const PxVec3 tireForce = forward * (longForceSum / float(steps)) + lateral * (latForceSum / float(steps));
                    body.body->applyForce(kit::ToBt(tireForce), kit::ToBt(tirePoint) - body.body->getCenterOfMassPosition());
                }
                result.isInAir = false;
                result.tireContactActor = dyn.rayHit.actor;
                result.tireContactShape = dyn.rayHit.shape;
                result.tireSurfaceType = 0;
                result.tireContactPoint = dyn.rayHit.position;
                result.tireContactNormal = n;
                result.tireFriction = frictionPairs.getTypePairFriction(0, 0);
                result.suspJounce = jounce;
                result.suspSpringForce = spring;
                result.tireLongitudinalDir = forward;
                result.tireLateralDir = lateral;
                result.longitudinalSlip = longSlip;
                result.lateralSlip = latSlip;
            }
            else
            {
                // Ends the contact, so the next landing starts without a jounce speed; the wheel
                // is posed at full droop meanwhile.
                dyn.hadJounce = false;
                dyn.jounce = -sim.suspension.mMaxDroop;
                dyn.speed += dt * (dyn.drive - sim.wheel.mDampingRate * dyn.speed) / moi;
            }
            dyn.angle += dyn.speed * dt;
            // In the actor's own frame: offsets are relative to the centre of mass, so its local
            // position is added. Positive jounce moves the wheel against the travel direction.
            const PxVec3 centre = actor->getCMassLocalPose().p + sim.centre - sim.travel * dyn.jounce;
            const float half = dyn.angle * 0.5f;
            // A rotation about the X axle; a quaternion takes the sine and cosine of half the
            // angle.
            result.localPose = PxTransform(centre, PxQuat(std::sin(half), 0.0f, 0.0f, std::cos(half)));
            if (out != nullptr && i < outCount)
                out[i] = result;
        }
    }
}

void PxVehicleComputeSprungMasses(PxU32 n, const PxVec3* coordinates, const PxVec3& centreOfMass, float totalMass, PxU32 gravityDirection,
                                  float* masses)
{
    // With no wheels there is nothing to share out, and masses is not touched.
    if (n == 0)
        return;
    // The two axes across gravity.
    const int a = gravityDirection == 0 ? 1 : 0;
    const int b = gravityDirection == 2 ? 1 : 2;
    std::vector<double> x(n), z(n);
    for (PxU32 i = 0; i < n; ++i)
    {
        x[i] = double(coordinates[i][a] - centreOfMass[a]);
        z[i] = double(coordinates[i][b] - centreOfMass[b]);
    }
    // The least-norm masses with sum m = M, sum m x = 0, sum m z = 0: m = A^T (A A^T)^-1 (M, 0, 0),
    // falling back to fewer balance rows when the wheels do not span the plane.
    double s = 0, sx = 0, sz = 0, sxx = 0, szz = 0, sxz = 0;
    for (PxU32 i = 0; i < n; ++i)
    {
        s += 1;
        sx += x[i];
        sz += z[i];
        sxx += x[i] * x[i];
        szz += z[i] * z[i];
        sxz += x[i] * z[i];
    }
    const double M = totalMass;
    const double det3 = s * (sxx * szz - sxz * sxz) - sx * (sx * szz - sxz * sz) + sz * (sx * sxz - sxx * sz);
    // The tolerance follows the squared size of the layout, so the test for a degenerate layout
    // depends less on its units; the floor of 1 keeps it from vanishing for tiny ones.
    const double scale = std::max(1.0, sxx + szz);
    if (n >= 3 && std::fabs(det3) > 1e-9 * scale * scale)
    {
        // First column of the inverse of [[s, sx, sz], [sx, sxx, sxz], [sz, sxz, szz]] times M.
        const double c0 = (sxx * szz - sxz * sxz) / det3, c1 = -(sx * szz - sz * sxz) / det3, c2 = (sx * sxz - sz * sxx) / det3;
        for (PxU32 i = 0; i < n; ++i)
            masses[i] = float(M * (c0 + c1 * x[i] + c2 * z[i]));
        return;
    }
    // One balance row along the direction the wheels spread in.
    const bool alongX = sxx - sx * sx / s >= szz - sz * sz / s;
    const std::vector<double>& u = alongX ? x : z;
    const double su = alongX ? sx : sz, suu = alongX ? sxx : szz;
    const double det2 = s * suu - su * su;
    if (n >= 2 && std::fabs(det2) > 1e-9 * scale)
    {
        // Wheels at -1 and 2 give su = 1, suu = 5 and det2 = 9. A mass of 900 splits into 600 and
        // 300, and -1 * 600 + 2 * 300 = 0.
        const double c0 = suu / det2, c1 = -su / det2;
        for (PxU32 i = 0; i < n; ++i)
            masses[i] = float(M * (c0 + c1 * u[i]));
        return;
    }
    // A single wheel, or wheels that coincide across gravity, leave nothing to balance: equal
    // shares still add up to the total.
    for (PxU32 i = 0; i < n; ++i)
        masses[i] = float(M / double(n));
}
} // namespace physx
