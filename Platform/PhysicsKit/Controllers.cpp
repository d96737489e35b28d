// The kit's character controllers: our own sweep and slide over the scene's capsule sweep
// (Bullet's kinematic controller has no step offset, slope limit or hit report of this kind).
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace physx
{
namespace
{
// The kit capsule lies along x; a controller stands along its up direction (y).
const PxQuat kUpright(0.0f, 0.0f, 0.70710677f, 0.70710677f);
// Caps the sideways sweeps of one move: the first plus at most three slides. Motion left after the
// last one is dropped, so a tight corner cannot loop for long.
constexpr int kSlideIterations = 4;

class KitControllerManager;

// The position member is the master copy and the kinematic actor follows it through Place().
// Sweeps start from position, so during a move the actor's pose lags behind until the end.
class KitCapsuleController final : public PxCapsuleController
{
public:
    KitCapsuleController(KitControllerManager& owner, const PxCapsuleControllerDesc& desc, PxRigidDynamic& body, PxShape& capsule);
    void release() override;
    PxControllerShapeType::Enum getType() const override { return PxControllerShapeType::eCAPSULE; }
    PxU32 move(const PxVec3& disp, float minDist, float elapsedTime, const PxControllerFilters& filters, const PxObstacleContext*) override;
    // Teleports: nothing is swept, so no hits are reported and overlaps at the target are not
    // resolved.
    bool setPosition(const PxExtendedVec3& value) override
    {
        position = value;
        Place();
        return true;
    }
    const PxExtendedVec3& getPosition() const override { return position; }
    PxRigidDynamic* getActor() const override { return actor; }
    void setStepOffset(float offset) override { stepOffset = offset; }
    float getStepOffset() const override { return stepOffset; }
    float getContactOffset() const override { return contactOffset; }
    float getSlopeLimit() const override { return slopeLimit; }
    // Nothing is kept between moves; each pass queries the scene afresh.
    void invalidateCache() override {}
    float getRadius() const override { return radius; }
    // The centre stays where it is, so the feet move. With height 1, going from radius 0.5 to 0.3
    // lifts the lowest point from 1.0 to 0.8 below the centre.
    bool setRadius(float value) override
    {
        radius = value;
        ApplyGeometry();
        return true;
    }
    float getHeight() const override { return height; }
    bool setHeight(float value) override
    {
        height = value;
        ApplyGeometry();
        return true;
    }


private:
    // The pass decides which collision flag a hit raises, whether the motion may slide, and
    // whether minDist applies.
    enum Pass
    {
        kPassUp,
        kPassSide,
        kPassDown,
    };
    PxVec3 Centre() const { return PxVec3(float(position.x), float(position.y), float(position.z)); }
    void Place();
    void ApplyGeometry();
    // Moves the capsule along the motion, sliding along what it hits (one pass); returns the
    // distance travelled and adds the pass's collision flag on a hit.
    float SweepPass(PxVec3 motion, Pass pass, float minDist, const PxControllerFilters& filters, PxU32& flags);
    // slopeLimit is compared as a cosine, not an angle: with unit vectors a flat floor gives 1, a
    // wall 0, and a limit of 0.707 accepts slopes up to about 45 degrees.
    bool Walkable(const PxVec3& normal) const { return normal.dot(upDirection) >= slopeLimit; }

    KitControllerManager& manager;
    PxRigidDynamic* actor;
    PxShape* shape;
    PxExtendedVec3 position;
    PxVec3 upDirection;
    float slopeLimit, contactOffset, stepOffset, radius, height;
    PxUserControllerHitReport* report;
};

class KitControllerManager final : public PxControllerManager
{
public:
    explicit KitControllerManager(PxScene& s) : scene(s) {}
    void release() override
    {
        // Each controller's release() erases it from this list, which is what ends the loop; a
        // plain iteration would be invalidated by those erasures.
        while (!controllers.empty())
            controllers.back()->release();
        delete this;
    }
    PxScene& getScene() const override { return scene; }
    PxU32 getNbControllers() const override { return PxU32(controllers.size()); }
    PxController* getController(PxU32 index) override { return index < controllers.size() ? controllers[index] : nullptr; }
    PxController* createController(const PxControllerDesc& desc) override;
    // Linear search that also serves as the test for whether an actor belongs to a controller;
    // null means an ordinary actor.
    KitCapsuleController* ControllerOf(const PxRigidActor* actor) const
    {
        for (KitCapsuleController* c : controllers)
            if (c->getActor() == actor)
                return c;
        return nullptr;
    }

    PxScene& scene;
    std::vector<KitCapsuleController*> controllers;
};

// What a controller's sweeps may hit: never its own capsule; another controller only when the
// controller filter lets the pair meet; then the caller's filter.
class MoveFilter final : public PxQueryFilterCallback
{
public:
    // Keeps references only, so it must not outlive the call that supplied the filters. SweepPass
    // builds one on the stack for each pass.
    MoveFilter(const KitControllerManager& m, const PxController& c, const PxControllerFilters& f) : manager(m), self(c), filters(f) {}
    PxQueryHitType::Enum preFilter(const PxFilterData& data, const PxShape* shape, const PxRigidActor* actor, PxU32& queryFlags) override
    {
        // The controller's own capsule is a query shape in the same scene, so without this test a
        // sweep starting inside it would be blocked at once.
        if (actor == self.getActor())
            return PxQueryHitType::eNONE;
        if (const KitCapsuleController* other = manager.ControllerOf(actor))
            if (filters.mCCTFilterCallback != nullptr && !filters.mCCTFilterCallback->filter(self, *other))
                return PxQueryHitType::eNONE;
        // SweepPass always turns on the pre-filter and post-filter flags for this class's own use,
        // so the caller's original flags are checked here before its callback is run.
        if (filters.mFilterCallback != nullptr && (filters.mFilterFlags & PxQueryFlag::ePREFILTER))
            return filters.mFilterCallback->preFilter(data, shape, actor, queryFlags);
        return PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData& data, const PxQueryHit& hit) override
    {
        if (filters.mFilterCallback != nullptr && (filters.mFilterFlags & PxQueryFlag::ePOSTFILTER))
            return filters.mFilterCallback->postFilter(data, hit);
        return PxQueryHitType::eBLOCK;
    }

private:
    const KitControllerManager& manager;
    const PxController& self;
    const PxControllerFilters& filters;
};

// Only stores the values; the actor is not posed until createController calls setPosition.
// reportCallback wins over the older callback when both are set.
KitCapsuleController::KitCapsuleController(KitControllerManager& owner, const PxCapsuleControllerDesc& desc, PxRigidDynamic& body, PxShape& capsule)
    : manager(owner), actor(&body), shape(&capsule), position(desc.position), upDirection(desc.upDirection), slopeLimit(desc.slopeLimit),
      contactOffset(desc.contactOffset), stepOffset(desc.stepOffset), radius(desc.radius), height(desc.height),
      report(desc.reportCallback != nullptr ? desc.reportCallback : desc.callback)
{
    userData = desc.userData;
}

void KitCapsuleController::release()
{
    auto& list = manager.controllers;
    // The controller must still be in the list, because erasing the end iterator is undefined.
    // createController adds it, and this is the one place that removes it.
    list.erase(std::find(list.begin(), list.end(), this));
    actor->release();
    delete this;
}

// Sets the pose outright instead of giving a kinematic target; the false argument avoids waking
// the actor.
void KitCapsuleController::Place() { actor->setGlobalPose(PxTransform(Centre(), kUpright), false); }

// PxCapsuleGeometry takes half the cylinder's length, without the caps: radius 0.5 and height 1
// make a capsule 2 units tall.
void KitCapsuleController::ApplyGeometry() { shape->setGeometry(PxCapsuleGeometry(radius, height * 0.5f)); }

float KitCapsuleController::SweepPass(PxVec3 motion, Pass pass, float minDist, const PxControllerFilters& filters, PxU32& flags)
{
    const PxCapsuleGeometry capsule(radius, height * 0.5f);
    MoveFilter filter(manager, *this, filters);
    // Of the caller's flags only the static and dynamic choices are passed on. The pre-filter flag
    // is needed for MoveFilter to exclude the controller's own capsule.
    const PxQueryFilterData queryData(filters.mFilterData != nullptr ? *filters.mFilterData : PxFilterData(),
                                      (filters.mFilterFlags & (PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC)) | PxQueryFlag::ePREFILTER |
                                          PxQueryFlag::ePOSTFILTER);
    float travelled = 0.0f;
    // Vertical passes get a single sweep and no slide, so landing on a slope does not turn the
    // fall into sideways motion.
    const int iterations = pass == kPassSide ? kSlideIterations : 1;
    for (int i = 0; i < iterations; ++i)
    {
        const float length = motion.magnitude();
        // Written as a negated comparison so that a NaN length also stops here, before the
        // division below.
        if (!(length > 1e-6f) || (pass == kPassSide && length < minDist))
            break;
        const PxVec3 dir = motion * (1.0f / length);
        PxSweepBuffer hit;
        // The sweep reaches contactOffset beyond the motion, to notice obstacles that would end up
        // inside the skin. With length 0.10 and offset 0.05, a hit at 0.12 lets the capsule
        // advance 0.07; a hit at 0.03 gives 0, never a step backwards.
        const bool blocked =
            manager.scene.sweep(capsule, PxTransform(Centre(), kUpright), dir, length + contactOffset, hit, PxHitFlag::eDEFAULT, queryData, &filter) &&
            hit.hasBlock;
        if (!blocked)
        {
            const PxVec3 c = Centre() + motion;
            position = PxExtendedVec3(c.x, c.y, c.z);
            travelled += length;
            break;
        }
        // Stop the skin's width short of the obstacle.
        const float advance = std::min(std::max(hit.block.distance - contactOffset, 0.0f), length);
        const PxVec3 c = Centre() + dir * advance;
        position = PxExtendedVec3(c.x, c.y, c.z);
        travelled += advance;
        flags |= pass == kPassUp ? PxControllerCollisionFlag::eCOLLISION_UP
                                 : (pass == kPassDown ? PxControllerCollisionFlag::eCOLLISION_DOWN : PxControllerCollisionFlag::eCOLLISION_SIDES);
        // The callback runs in mid-move: position is already updated but the actor is not. It must
        // not release this controller, since the loop goes on using its members.
        if (report != nullptr)
        {
            const PxExtendedVec3 at(hit.block.position.x, hit.block.position.y, hit.block.position.z);
            if (KitCapsuleController* other = manager.ControllerOf(hit.block.actor))
            {
                PxControllersHit h;
                h.controller = this;
                h.other = other;
                h.worldPos = at;
                h.worldNormal = hit.block.normal;
                h.dir = dir;
                // The distance actually advanced before the hit, not the distance asked for.
                h.length = advance;
                report->onControllerHit(h);
            }
            else
            {
                PxControllerShapeHit h;
                h.controller = this;
                h.shape = hit.block.shape;
                h.actor = hit.block.actor;
                h.worldPos = at;
                h.worldNormal = hit.block.normal;
                h.dir = dir;
                h.length = advance;
                h.triangleIndex = hit.block.faceIndex;
                report->onShapeHit(h);
            }
        }
        if (pass != kPassSide)
            break;
        // Slide along the obstacle with what is left; a slope too steep is never climbed.
        const PxVec3& n = hit.block.normal;
        PxVec3 rest = dir * (length - advance);
        // Removes the part of the motion along the normal. With (0.3, 0, 0.4) left and a wall
        // normal of (-1, 0, 0), the dot product is -0.3 and (0, 0, 0.4) remains.
        rest = rest - n * rest.dot(n);
        if (!Walkable(n))
        {
            // Only upward motion is taken away, so the capsule can still slide down a steep slope.
            const float rise = rest.dot(upDirection);
            if (rise > 0.0f)
                rest = rest - upDirection * rise;
        }
        motion = rest;
    }
    return travelled;
}

// Runs up, side and down in that order: the capsule is lifted by the step offset, moved across,
// then lowered again, which carries it over low ledges.
PxU32 KitCapsuleController::move(const PxVec3& disp, float minDist, float, const PxControllerFilters& filters, const PxObstacleContext*)
{
    if (!disp.isFinite() || disp.magnitude() < minDist)
        return 0;
    PxU32 flags = 0;
    const float vertical = disp.dot(upDirection);
    const PxVec3 side = disp - upDirection * vertical;
    // The second test matters when minDist is 0: a purely vertical move would otherwise pass and
    // trigger the step lift.
    const bool sideways = side.magnitude() >= minDist && side.magnitude() > 0.0f;
    const float stepUp = sideways ? stepOffset : 0.0f;

    float stepped = 0.0f;
    const float rise = std::max(vertical, 0.0f) + stepUp;
    if (rise > 0.0f)
    {
        const float moved = SweepPass(upDirection * rise, kPassUp, 0.0f, filters, flags);
        // Records how much of the lift must be undone. With vertical 0.2 and stepUp 0.3, a ceiling
        // that allows 0.4 gives stepped 0.3, a net climb of 0.1; one that allows 0.1 gives stepped
        // 0.1 and no climb.
        stepped = std::min(stepUp, moved);
    }
    if (sideways)
        SweepPass(side, kPassSide, minDist, filters, flags);
    // The lift is taken back along with any requested fall: vertical -0.1 after a 0.3 lift sweeps
    // down 0.4, stopping early on whatever ledge is now below.
    const float fall = std::max(-vertical, 0.0f) + stepped;
    if (fall > 0.0f)
    {
        PxU32 downFlags = 0;
        SweepPass(upDirection * -fall, kPassDown, 0.0f, filters, downFlags);
        flags |= downFlags;
    }
    Place();
    return flags;
}

PxController* KitControllerManager::createController(const PxControllerDesc& desc)
{
    // The type check must come before the downcast to the capsule descriptor further down.
    if (!desc.isValid() || desc.getType() != PxControllerShapeType::eCAPSULE)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxControllerManager::createController: the descriptor is not valid");
        return nullptr;
    }
    // Only a warning; creation continues and the constructor falls back to the old callback.
    if (desc.callback != nullptr && desc.reportCallback == nullptr)
        PXKIT_ERROR(PxErrorCode::eDEBUG_WARNING, "PxControllerDesc::callback is deprecated, please use PxControllerDesc::reportCallback instead.");
    const PxCapsuleControllerDesc& capsuleDesc = static_cast<const PxCapsuleControllerDesc&>(desc);
    kit::KitScene& kitScene = static_cast<kit::KitScene&>(scene);
    PxRigidDynamic* body = kitScene.physics.createRigidDynamic(PxTransform());
    if (body == nullptr)
        return nullptr;
    // Kinematic, so gravity and contacts do not move the body; its pose comes from Place() alone.
    body->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxMaterial* material = desc.material;
    PxShape* capsule = body->createShape(PxCapsuleGeometry(capsuleDesc.radius, capsuleDesc.height * 0.5f), &material, 1,
                                         PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
    if (capsule == nullptr)
    {
        // Nothing else holds the body yet, so it has to be released here.
        body->release();
        return nullptr;
    }
    capsule->setContactOffset(desc.contactOffset);
    scene.addActor(*body);
    KitCapsuleController* controller = new KitCapsuleController(*this, capsuleDesc, *body, *capsule);
    controllers.push_back(controller);
    controller->setPosition(desc.position);
    return controller;
}
} // namespace

bool PxControllerDesc::isValid() const
{
    // Comparisons with NaN are false, so NaN values in these fields are rejected too.
    return mType <= PxControllerShapeType::eCAPSULE && scaleCoeff >= 0.0f && volumeGrowth >= 1.0f && density >= 0.0f && slopeLimit >= 0.0f &&
           stepOffset >= 0.0f && contactOffset > 0.0f && material != nullptr;
}

bool PxCapsuleControllerDesc::isValid() const
{
    // The step may not exceed the capsule's full height, caps included: radius 0.5 and height 1
    // allow at most 2.
    return PxControllerDesc::isValid() && radius > 0.0f && height > 0.0f && stepOffset <= 2.0f * radius + height;
}

// The caller owns the manager and ends it with release(), which also releases the remaining
// controllers.
PxControllerManager* PxCreateControllerManager(PxScene& scene) { return new KitControllerManager(scene); }
} // namespace physx
