// Actors, shapes and the scene: building the Bullet objects, the step and its reports.
#include "Platform/PhysicsKit/PhysicsKitInternal.h"

#include <BulletCollision/CollisionDispatch/btCompoundCollisionAlgorithm.h>
#include <BulletCollision/CollisionDispatch/btCompoundCompoundCollisionAlgorithm.h>

#include <algorithm>
#include <cmath>

namespace physx
{
namespace kit
{
namespace
{
// The record a Bullet collision object carries.
ObjectRecord* RecordOf(const btCollisionObject* object) { return static_cast<ObjectRecord*>(object->getUserPointer()); }

// The kit shape behind a Bullet shape wrapper: a mesh's triangle or a compound's child sits
// inside the wrapper of the shape that carries the kit shape.
const KitShape* ShapeOfWrapper(const btCollisionObjectWrapper* wrap)
{
    // Bullet makes the innermost wrapper's shape itself when it visits a mesh triangle, so that
    // shape has no user pointer and the loop climbs to the parent. The first wrapper with a user
    // pointer wins; null comes back when no level carries one.
    for (; wrap != nullptr; wrap = wrap->m_parent)
        if (const void* user = wrap->getCollisionShape()->getUserPointer())
            return static_cast<const KitShape*>(user);
    return nullptr;
}

// Bullet asks this for a pair of children while it collides compounds. A shape without a kit
// shape, or an actor outside a scene, leaves no filter to ask, so the pair is let through. Asking
// x's scene is enough, because two colliding objects share one world.
bool ChildPairAllowed(const btCollisionShape* a, const btCollisionShape* b)
{
    const KitShape* x = static_cast<const KitShape*>(a->getUserPointer());
    const KitShape* y = static_cast<const KitShape*>(b->getUserPointer());
    if (x == nullptr || y == nullptr || x->actor->scene == nullptr)
        return true;
    return x->actor->scene->FilterPair(x, y).allowed;
}

// Speed at which the two surfaces meet along the contact normal. An object that is not a rigid
// body counts as standing still. The sign is dropped: a body falling at 3 onto a static floor with
// an upright normal gives |-3 * 1| = 3.
float RelativeNormalSpeed(const btManifoldPoint& cp, const btCollisionObject* a, const btCollisionObject* b)
{
    btVector3 va(0, 0, 0), vb(0, 0, 0);
    // The lever arm runs from the centre of mass to the contact point, so spin adds to the speed
    // as well as travel.
    if (const btRigidBody* ra = btRigidBody::upcast(a))
        va = ra->getVelocityInLocalPoint(cp.getPositionWorldOnA() - ra->getCenterOfMassPosition());
    if (const btRigidBody* rb = btRigidBody::upcast(b))
        vb = rb->getVelocityInLocalPoint(cp.getPositionWorldOnB() - rb->getCenterOfMassPosition());
    return std::fabs((va - vb).dot(cp.m_normalWorldOnB));
}

// Materials of a new contact point: the combine modes of the two shapes' first materials, and no
// bounce below the scene's bounce threshold.
bool ContactAdded(btManifoldPoint& cp, const btCollisionObjectWrapper* wrap0, int, int, const btCollisionObjectWrapper* wrap1, int, int)
{
    const KitShape* s0 = ShapeOfWrapper(wrap0);
    const KitShape* s1 = ShapeOfWrapper(wrap1);
    // Without both kit shapes there is no material or scene to consult, so the values Bullet
    // combined stay in the point.
    if (s0 == nullptr || s1 == nullptr)
        return false;
    const KitMaterial* m0 = s0->FirstMaterial();
    const KitMaterial* m1 = s1->FirstMaterial();
    if (m0 != nullptr && m1 != nullptr)
    {
        // Bullet has one friction value per point, and the dynamic coefficient of both materials
        // is the one used for it.
        cp.m_combinedFriction = PxCombineMaterialValues(m0->dynamicFriction, m0->frictionMode, m1->dynamicFriction, m1->frictionMode);
        cp.m_combinedRestitution = PxCombineMaterialValues(m0->restitution, m0->restitutionMode, m1->restitution, m1->restitutionMode);
    }
    const KitScene* scene = s0->actor->scene;
    // With a threshold of 2, a contact meeting at 1.5 loses its restitution and one meeting at 2
    // keeps it. This runs after the materials are combined, as it overrides their result.
    if (scene != nullptr && RelativeNormalSpeed(cp, wrap0->getCollisionObject(), wrap1->getCollisionObject()) < scene->bounceThreshold)
        cp.m_combinedRestitution = 0.0f;
    return true;
}

// Broad-phase pairs: the world's group test, then the filter shader for two single shapes;
// pairs with a compound are decided per child pair.
class KitOverlapFilter final : public btOverlapFilterCallback
{
public:
    explicit KitOverlapFilter(KitScene& scene) : m_Scene(scene) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override
    {
        // Both sides must accept each other. Two objects in the static group fail, because the
        // static mask leaves that group out; a static and a dynamic pass in both directions.
        if ((p0->m_collisionFilterGroup & p1->m_collisionFilterMask) == 0 || (p1->m_collisionFilterGroup & p0->m_collisionFilterMask) == 0)
            return false;
        const ObjectRecord* r0 = RecordOf(static_cast<const btCollisionObject*>(p0->m_clientObject));
        const ObjectRecord* r1 = RecordOf(static_cast<const btCollisionObject*>(p1->m_clientObject));
        // Objects of one actor do not meet: a dynamic's body and the separate trigger objects it
        // carries would otherwise overlap all the time.
        if (r0 == nullptr || r1 == nullptr || r0->actor == r1->actor)
            return false;
        // A null shape in the record marks a body that collides as a compound. Such a pair passes
        // here and ChildPairAllowed decides it later, child by child.
        if (r0->shape != nullptr && r1->shape != nullptr)
            return m_Scene.FilterPair(r0->shape, r1->shape).allowed;
        return true;
    }

private:
    KitScene& m_Scene;
};

// A kit actor's rigid body, as opposed to a static's or a trigger's own object.
bool IsActorBody(const btCollisionObject* object) { return btRigidBody::upcast(object) != nullptr && RecordOf(object) != nullptr; }

// Bullet collides a compound against a static's or a trigger's object with the compound first; a
// body that is its one shape keeps that side, so its contact points come out in the same order and
// its reports name the body's shape first, as they do for a body with a compound.
void BodyFirstNearCallback(btBroadphasePair& pair, btCollisionDispatcher& dispatcher, const btDispatcherInfo& info)
{
    const btCollisionObject* o0 = static_cast<const btCollisionObject*>(pair.m_pProxy0->m_clientObject);
    const btCollisionObject* o1 = static_cast<const btCollisionObject*>(pair.m_pProxy1->m_clientObject);
    // The pair is turned round just when its second object is an actor body and its first is not.
    // Two bodies, or a body that is first already, keep Bullet's order.
    if (IsActorBody(o0) || !IsActorBody(o1))
    {
        btCollisionDispatcher::defaultNearCallback(pair, dispatcher, info);
        return;
    }
    // The swap is done on a copy, since Bullet's pair cache relies on the order of the proxies in
    // the stored pair.
    btBroadphasePair swapped(pair);
    std::swap(swapped.m_pProxy0, swapped.m_pProxy1);
    btCollisionDispatcher::defaultNearCallback(swapped, dispatcher, info);
    // The default callback creates the collision algorithm in the copy on first use. It must go
    // back into the cached pair, or the next step would create another and the first would have no
    // owner.
    pair.m_algorithm = swapped.m_algorithm;
}

// These hooks are global to Bullet rather than part of a world, so they serve every scene. That is
// why the callbacks find their scene through the shapes' actors.
struct GlobalCallbacks
{
    GlobalCallbacks()
    {
        gCompoundChildShapePairCallback = ChildPairAllowed;
        gCompoundCompoundChildShapePairCallback = ChildPairAllowed;
        gContactAddedCallback = ContactAdded;
    }
};

const int kStaticGroup = btBroadphaseProxy::StaticFilter;
// AllFilter has every bit set, so the exclusive-or takes out just the static bit. Kinematic bodies
// are added with this mask too and therefore do not pair with statics or with one another.
const int kStaticMask = btBroadphaseProxy::AllFilter ^ btBroadphaseProxy::StaticFilter;
const int kDynamicGroup = btBroadphaseProxy::DefaultFilter;
const int kDynamicMask = btBroadphaseProxy::AllFilter;
} // namespace

// ---- The step task ------------------------------------------------------------------------------
class StepTask final : public PxBaseTask
{
public:
    // The reference taken on the continuation is held until release(), so the continuation cannot
    // start before the step is finished.
    StepTask(KitScene& scene, PxBaseTask* continuation) : m_Scene(scene), m_Continuation(continuation)
    {
        mTm = scene.taskManager.get();
        if (m_Continuation != nullptr)
            m_Continuation->addReference();
    }
    void run() override { m_Scene.StepNow(); }
    const char* getName() const override { return "PhysicsKit.Step"; }
    void release() override
    {
        // Copied to a local first: once stepFinished is set, fetchResults on another thread may
        // delete this task, and the member could no longer be read.
        PxBaseTask* continuation = m_Continuation;
        {
            // The flag changes under the mutex that fetchResults holds while it tests it, so a
            // waiter cannot miss the change between its test and its sleep.
            std::lock_guard<std::mutex> lock(m_Scene.stepMutex);
            m_Scene.stepFinished = true;
        }
        m_Scene.stepDone.notify_all();
        // The scene may be fetched (and this task freed) as soon as the continuation runs.
        if (continuation != nullptr)
            continuation->removeReference();
    }

private:
    KitScene& m_Scene;
    PxBaseTask* m_Continuation;
};

// ---- Shapes -------------------------------------------------------------------------------------
KitShape::~KitShape()
{
    // Gives back the references that setMaterials took.
    for (KitMaterial* m : materials)
        m->DropRef();
}

PxRigidActor* KitShape::getActor() const { return actor != nullptr ? actor->AsRigidActor() : nullptr; }

// A dynamic's pose comes from its Bullet body, a static's from the stored pose. An unrotated actor
// at (10, 0, 0) with a shape at local (0, 1, 0) gives (10, 1, 0).
PxTransform KitShape::GlobalPose() const
{
    const PxTransform actorPose = actor->IsDynamic() ? actor->AsRigidActor()->getGlobalPose() : actor->pose;
    return actorPose * localPose;
}

// The flags decide which Bullet object the shape gets and whether the filter sees it as a trigger,
// so a change drops the cached verdicts and rebuilds the actor. Setting the same value costs
// nothing.
void KitShape::setFlags(PxU32 value)
{
    if (value == flags)
        return;
    flags = value;
    if (actor->scene != nullptr)
        actor->scene->ForgetShape(this, false);
    actor->Rebuild();
}

void KitShape::setSimulationFilterData(const PxFilterData& data)
{
    simData = data;
    // Verdicts are cached per pair and were made from the old data; FilterPair would go on
    // returning them. Passing false keeps the current touches, as the shape itself remains.
    if (actor->scene != nullptr)
        actor->scene->ForgetShape(this, false);
    // New broad-phase pairs ask the filter again.
    actor->Rebuild();
}

// The holder's type is compared before the cast, because the cast itself checks nothing. On a
// mismatch the output is left untouched.
template<class G>
static bool GetTyped(const PxGeometryHolder& holder, PxGeometryType::Enum type, G& out)
{
    if (holder.getType() != type)
        return false;
    out = static_cast<const G&>(holder.any());
    return true;
}
bool KitShape::getBoxGeometry(PxBoxGeometry& out) const { return GetTyped(geometry, PxGeometryType::eBOX, out); }
bool KitShape::getSphereGeometry(PxSphereGeometry& out) const { return GetTyped(geometry, PxGeometryType::eSPHERE, out); }
bool KitShape::getCapsuleGeometry(PxCapsuleGeometry& out) const { return GetTyped(geometry, PxGeometryType::eCAPSULE, out); }
bool KitShape::getConvexMeshGeometry(PxConvexMeshGeometry& out) const { return GetTyped(geometry, PxGeometryType::eCONVEXMESH, out); }
bool KitShape::getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const { return GetTyped(geometry, PxGeometryType::eTRIANGLEMESH, out); }

// Changes the dimensions or mesh but not the kind of geometry. The new Bullet shape is made in a
// local first, so a geometry that is refused leaves the kit shape as it was.
void KitShape::setGeometry(const PxGeometry& value)
{
    if (value.getType() != geometry.getType())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry: the geometry type cannot change");
        return;
    }
    BtGeometry made;
    if (!MakeBtGeometry(value, made))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "PxShape::setGeometry: the geometry is not valid");
        return;
    }
    geometry.storeAny(value);
    bt = std::move(made);
    // A new Bullet shape starts without a user pointer. The contact callbacks and the reports find
    // the kit shape through it, so it has to be set on each replacement.
    bt.shape->setUserPointer(this);
    actor->Rebuild();
}

// The pose is baked into the compound's child transform or the shape's own object, so a change
// needs a rebuild. An invalid pose is ignored without an error.
void KitShape::setLocalPose(const PxTransform& pose)
{
    if (!pose.isValid())
        return;
    localPose = pose;
    actor->Rebuild();
}

void KitShape::setMaterials(PxMaterial* const* list, uint16_t count)
{
    for (KitMaterial* m : materials)
        m->DropRef();
    materials.clear();
    // Null entries are left out, so the shape may end up holding fewer materials than count.
    for (uint16_t i = 0; i < count; ++i)
        if (KitMaterial* m = static_cast<KitMaterial*>(list[i]))
        {
            m->AddRef();
            materials.push_back(m);
        }
}

// Writes as many materials as fit and returns that number: 3 materials and a buffer of 2 give 2.
PxU32 KitShape::getMaterials(PxMaterial** buffer, PxU32 size) const
{
    PxU32 n = 0;
    for (; n < size && n < materials.size(); ++n)
        buffer[n] = materials[n];
    return n;
}

// ---- Actors -------------------------------------------------------------------------------------
KitActorBase::~KitActorBase()
{
    // Precondition: an actor with a physics pointer is in that object's list, as the found
    // position is erased without a test.
    if (physics != nullptr)
        physics->actors.erase(std::find(physics->actors.begin(), physics->actors.end(), this));
    // The actor owns its shapes, and each shape in turn drops its materials.
    for (KitShape* s : shapes)
        delete s;
}

// The dynamic pointer tells the two kinds of actor apart. KitRigidDynamic sets it in its
// constructor; the downcast to KitRigidStatic is valid only because a null there means a static.
PxActor* KitActorBase::AsActor()
{
    if (dynamic != nullptr)
        return dynamic;
    return static_cast<KitRigidStatic*>(this);
}
PxRigidActor* KitActorBase::AsRigidActor()
{
    if (dynamic != nullptr)
        return dynamic;
    return static_cast<KitRigidStatic*>(this);
}

// Refused input is reported and gives null, with the actor unchanged. On success the actor owns
// the new shape, and the returned pointer is good until the shape is detached or the actor
// deleted.
PxShape* KitActorBase::CreateShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t materialCount, PxU32 shapeFlags)
{
    if ((shapeFlags & PxShapeFlag::eSIMULATION_SHAPE) && (shapeFlags & PxShapeFlag::eTRIGGER_SHAPE))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createShape: a shape cannot both simulate and be a trigger");
        return nullptr;
    }
    // The limit covers shapes that simulate on a freely moving body. The same mesh is accepted as
    // a trigger, on a kinematic actor or on a static.
    if (dynamic != nullptr && !dynamic->IsKinematic() && (shapeFlags & PxShapeFlag::eSIMULATION_SHAPE) &&
        (geometry.getType() == PxGeometryType::eTRIANGLEMESH || geometry.getType() == PxGeometryType::eHEIGHTFIELD))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createShape: triangle meshes and height fields cannot simulate on a non-kinematic dynamic actor");
        return nullptr;
    }
    KitShape* shape = new KitShape();
    // The geometry is tried before the shape joins the actor, so a failure only has to delete the
    // half-made shape.
    if (!MakeBtGeometry(geometry, shape->bt))
    {
        delete shape;
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "createShape: the geometry is not valid");
        return nullptr;
    }
    shape->bt.shape->setUserPointer(shape);
    shape->actor = this;
    shape->flags = shapeFlags;
    shape->geometry.storeAny(geometry);
    shape->setMaterials(materials, materialCount);
    // The shape must be in the list before Rebuild, which gives Bullet objects just to the shapes
    // it finds there.
    shapes.push_back(shape);
    Rebuild();
    return shape;
}

// Removes and deletes one shape; a shape that is not in this actor's list is ignored. The caller's
// reference is dangling afterwards.
void KitActorBase::DetachShape(KitShape& shape)
{
    auto it = std::find(shapes.begin(), shapes.end(), &shape);
    if (it == shapes.end())
        return;
    // Done while the shape is still listed, as RemoveFromWorld walks the list. Erasing first would
    // leave the shape's object behind in the Bullet world.
    RemoveFromWorld();
    shapes.erase(it);
    // Must come before the delete: open touches of the shape become lost reports, marked so that
    // delivery does not read the shape.
    if (scene != nullptr)
        scene->ForgetShape(&shape, true);
    delete &shape;
    Rebuild();
}

// Takes the body and the shapes' own objects out of the Bullet world without destroying them. The
// inWorld test makes a repeated call do nothing.
void KitActorBase::RemoveFromWorld()
{
    if (!inWorld)
        return;
    btDiscreteDynamicsWorld& world = *scene->world;
    if (dynamic != nullptr)
        world.removeRigidBody(dynamic->body.get());
    // Shapes that are part of the body have no object of their own, and an object without a
    // broad-phase handle is not in the world.
    for (KitShape* s : shapes)
        if (s->object && s->object->getBroadphaseHandle() != nullptr)
            world.removeCollisionObject(s->object.get());
    inWorld = false;
}

// Counterpart of RemoveFromWorld; it does nothing without a scene or when the actor is in already.
// Bodies and own objects must have been built before.
void KitActorBase::AddToWorld()
{
    if (scene == nullptr || inWorld)
        return;
    btDiscreteDynamicsWorld& world = *scene->world;
    // A dynamic without simulating shapes keeps its body out of the world, as there is nothing to
    // collide. Its trigger objects are still added below.
    if (dynamic != nullptr && dynamic->compound->getNumChildShapes() > 0)
    {
        // A kinematic body goes into the static group: it moves only by its targets, so contacts
        // with statics would have no effect on it.
        const bool moving = !dynamic->IsKinematic();
        world.addRigidBody(dynamic->body.get(), moving ? kDynamicGroup : kStaticGroup, moving ? kDynamicMask : kStaticMask);
        // Adding a body gives it the world's gravity; a body without gravity keeps none.
        if (dynamic->actorFlags & PxActorFlag::eDISABLE_GRAVITY)
            dynamic->body->setGravity(btVector3(0, 0, 0));
    }
    for (KitShape* s : shapes)
        if (s->object)
        {
            const bool staticObject = dynamic == nullptr;
            // A dynamic's triggers use the dynamic group and mask, so they also detect static
            // shapes. A static's triggers do not.
            world.addCollisionObject(s->object.get(), staticObject ? kStaticGroup : kDynamicGroup, staticObject ? kStaticMask : kDynamicMask);
        }
    // Set even if no body was added: it records that the actor has been through this call, and
    // RemoveFromWorld undoes whatever was done.
    inWorld = true;
}

// Brings the Bullet side in line with the shapes after a change. The actor leaves the world first,
// since Bullet must not hold objects that are replaced, and returns at the end if it has a scene.
void KitActorBase::Rebuild()
{
    const bool wasInWorld = inWorld;
    RemoveFromWorld();
    compoundRecord.actor = this;
    if (dynamic != nullptr)
        dynamic->RebuildCompound();
    for (KitShape* s : shapes)
    {
        s->object.reset();
        // Triggers get an object on both kinds of actor, simulating shapes just on a static. On a
        // dynamic they are part of the body, and a shape with neither flag has no object at all.
        const bool ownObject = s->IsTrigger() || (dynamic == nullptr && s->Simulates());
        if (!ownObject)
            continue;
        s->object = std::make_unique<btCollisionObject>();
        s->object->setCollisionShape(s->bt.shape.get());
        s->object->setWorldTransform(s->BtGlobalPose());
        // Bullet calls ContactAdded just for objects with this flag; without it the kit's combine
        // modes and bounce threshold would not apply.
        int objectFlags = btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK;
        // Contacts are still found, so touches can be reported, but the solver does not push
        // anything apart.
        if (s->IsTrigger())
            objectFlags |= btCollisionObject::CF_NO_CONTACT_RESPONSE;
        if (dynamic == nullptr)
            objectFlags |= btCollisionObject::CF_STATIC_OBJECT;
        else
        {
            // The trigger follows its actor, moved by AfterStep, and is not driven by forces.
            // Deactivation is off so that Bullet keeps updating it.
            objectFlags |= btCollisionObject::CF_KINEMATIC_OBJECT;
            s->object->setActivationState(DISABLE_DEACTIVATION);
        }
        s->object->setCollisionFlags(objectFlags);
        if (const KitMaterial* m = s->FirstMaterial())
        {
            s->object->setFriction(m->dynamicFriction);
            s->object->setRestitution(m->restitution);
        }
        s->record = ObjectRecord{ s, this };
        // The record is a member of the shape, so the pointer holds as long as the shape lives.
        s->object->setUserPointer(&s->record);
    }
    if (wasInWorld || scene != nullptr)
        AddToWorld();
}

PxScene* KitRigidStatic::getScene() const { return scene; }

// The order matters: joints let go of the actor first, then the scene takes it out while its
// shapes still exist, and the delete comes last.
void KitRigidStatic::release()
{
    ForgetJointsOf(*this);
    if (scene != nullptr)
        scene->removeActor(*this);
    delete this;
}

// Moves the stored pose and each shape's object together. Objects outside the world are moved too,
// so a later AddToWorld finds them in place.
void KitRigidStatic::setGlobalPose(const PxTransform& value, bool)
{
    if (!value.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "setGlobalPose: the pose is not valid");
        return;
    }
    pose = value;
    for (KitShape* s : shapes)
        if (s->object)
            s->object->setWorldTransform(s->BtGlobalPose());
    // The broad phase keeps its own boxes and would go on testing the old place. An object has
    // such a box only while it is in the world.
    if (inWorld)
        for (KitShape* s : shapes)
            if (s->object)
                scene->world->updateSingleAabb(s->object.get());
}

void KitRigidStatic::detachShape(PxShape& shape, bool) { DetachShape(static_cast<KitShape&>(shape)); }

// Copies from index start until the buffer is full or the list ends. With 5 shapes, start 3 and
// size 4, it writes 2 and returns 2; a start past the end gives 0.
static PxU32 CopyShapes(const std::vector<KitShape*>& shapes, PxShape** buffer, PxU32 size, PxU32 start)
{
    PxU32 n = 0;
    for (size_t i = start; i < shapes.size() && n < size; ++i)
        buffer[n++] = shapes[i];
    return n;
}
PxU32 KitRigidStatic::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const { return CopyShapes(shapes, buffer, size, start); }

// ---- Dynamic actors -----------------------------------------------------------------------------
KitRigidDynamic::KitRigidDynamic()
{
    // From here on the base class treats this actor as a dynamic; the pointer is what its methods
    // branch on.
    dynamic = this;
    compound = std::make_unique<btCompoundShape>(false, 0);
    // No motion state is given, so poses go straight through the body's world transform.
    btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, compound.get(), ToBt(inertia));
    // Bullet's own damping stays at zero because BeforeStep applies the actor's damping; both
    // together would damp twice.
    info.m_linearDamping = 0.0f;
    info.m_angularDamping = 0.0f;
    info.m_friction = 0.5f;
    body = std::make_unique<btRigidBody>(info);
    // The body points at a record inside the actor. RebuildCompound changes the shape in that
    // record, and the pointer itself stays the same.
    body->setUserPointer(&compoundRecord);
    compoundRecord.actor = this;
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    setSleepThreshold(sleepThreshold);
}

KitRigidDynamic::~KitRigidDynamic() = default;

PxScene* KitRigidDynamic::getScene() const { return scene; }

void KitRigidDynamic::release()
{
    ForgetJointsOf(*this);
    if (scene != nullptr)
        scene->removeActor(*this);
    delete this;
}

// Bullet places the body at its centre of mass, so the stored transform is actor pose times cmass,
// and the inverse takes it back. With cmass at (0, 1, 0) and an unrotated body at (0, 5, 0), the
// actor is at (0, 4, 0).
PxTransform KitRigidDynamic::getGlobalPose() const { return ToPx(body->getWorldTransform()) * cmass.getInverse(); }

void KitRigidDynamic::setGlobalPose(const PxTransform& value, bool autowake)
{
    if (!value.isValid())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "setGlobalPose: the pose is not valid");
        return;
    }
    pose = value;
    const btTransform t = ToBt(value * cmass);
    body->setWorldTransform(t);
    // The interpolation transform is where Bullet measures a kinematic's movement from. Moving
    // both keeps a teleport from being read as a velocity.
    body->setInterpolationWorldTransform(t);
    // Refreshes the stored pose and carries the trigger objects along, without waiting for a step.
    AfterStep();
    if (inWorld)
    {
        // A body without simulating shapes was not added by AddToWorld and has no broad-phase box
        // to update.
        if (compound->getNumChildShapes() > 0)
            scene->world->updateSingleAabb(body.get());
        if (autowake && !IsKinematic())
            body->activate(true);
    }
}

void KitRigidDynamic::detachShape(PxShape& shape, bool) { DetachShape(static_cast<KitShape&>(shape)); }
PxU32 KitRigidDynamic::getShapes(PxShape** buffer, PxU32 size, PxU32 start) const { return CopyShapes(shapes, buffer, size, start); }

// Refills the compound from the simulating shapes and chooses what the body collides with. It runs
// whenever shapes, their poses or the centre of mass change.
void KitRigidDynamic::RebuildCompound()
{
    // Taking the last child each time means no other child has to change its index.
    while (compound->getNumChildShapes() > 0)
        compound->removeChildShapeByIndex(compound->getNumChildShapes() - 1);
    // Children are placed relative to the centre of mass. With cmass at (0, 1, 0) and a shape at
    // local (0, 3, 0), both unrotated and without an offset, the child sits at (0, 2, 0).
    const btTransform toBody = ToBt(cmass.getInverse());
    KitShape* last = nullptr;
    for (KitShape* s : shapes)
        if (s->Simulates())
        {
            compound->addChildShape(toBody * ToBt(s->localPose) * s->bt.offset, s->bt.shape.get());
            last = s;
        }
    // Adding a child only widens the compound's box; after removals it has to be computed again to
    // shrink.
    compound->recalculateLocalAabb();
    // One shape at the centre of mass is the body's shape itself: a compound would cost Bullet a
    // child pass per pair each step, and the filter shader a verdict per child pair.
    const bool single = compound->getNumChildShapes() == 1 && compound->getChildTransform(0) == btTransform::getIdentity();
    body->setCollisionShape(single ? last->bt.shape.get() : compound.get());
    // Must match the collision shape just set: the overlap filter and ShapeOfPoint read a null
    // here as a compound. The compound stays filled in both cases, as other code uses its child
    // count and box.
    compoundRecord.shape = single ? last : nullptr;
    if (compound->getNumChildShapes() > 0)
    {
        btVector3 lo, hi;
        compound->getAabb(btTransform::getIdentity(), lo, hi);
        // A quarter of the box's diagonal. A 2 by 2 by 2 box has a diagonal of about 3.46, which
        // gives 0.87 here and about 0.43 for both values below.
        const float radius = (hi - lo).length() * 0.25f;
        if (bodyFlags & PxRigidBodyFlag::eENABLE_CCD)
        {
            // Bullet sweeps a sphere of the radius below along the path when a step moves the body
            // further than this threshold. Both follow the size of the shapes, so they are set on
            // each rebuild.
            body->setCcdMotionThreshold(radius * 0.5f);
            body->setCcdSweptSphereRadius(radius * 0.5f);
        }
    }
}

// Bullet takes a mass of zero as immovable, which a kinematic has to be. The actor's own mass and
// inertia are kept, so they return when it becomes dynamic again.
void KitRigidDynamic::ApplyMassToBody()
{
    if (IsKinematic())
        body->setMassProps(0.0f, btVector3(0, 0, 0));
    else
        body->setMassProps(mass, ToBt(inertia));
    // The tensor in world space is derived from the local one, and setMassProps does not refresh
    // it.
    body->updateInertiaTensor();
}

// Carries the actor and body flags over to Bullet. It reads the scene's gravity, so a scene must
// be assigned before the call for that gravity to take effect.
void KitRigidDynamic::ApplyFlagsToBody()
{
    // The kinematic bit is cleared first and set again on demand, so one path serves both
    // directions of the change.
    int f = body->getCollisionFlags() & ~btCollisionObject::CF_KINEMATIC_OBJECT;
    if (IsKinematic())
    {
        f |= btCollisionObject::CF_KINEMATIC_OBJECT;
        // A kinematic must not fall asleep, or its next target would find it inactive. The other
        // branch undoes this state when the body is dynamic again.
        body->setActivationState(DISABLE_DEACTIVATION);
    }
    else if (body->getActivationState() == DISABLE_DEACTIVATION)
        body->forceActivationState(ACTIVE_TAG);
    body->setCollisionFlags(f);
    // With this flag Bullet's world leaves the body's gravity alone when gravity changes. The call
    // replaces the body's whole flag word.
    body->setFlags(actorFlags & PxActorFlag::eDISABLE_GRAVITY ? BT_DISABLE_WORLD_GRAVITY : 0);
    if (actorFlags & PxActorFlag::eDISABLE_GRAVITY)
        body->setGravity(btVector3(0, 0, 0));
    else if (scene != nullptr)
        body->setGravity(ToBt(scene->gravity));
    // Only the switching off happens here; RebuildCompound sets the values, since they depend on
    // the size of the shapes.
    if (!(bodyFlags & PxRigidBodyFlag::eENABLE_CCD))
    {
        body->setCcdMotionThreshold(0.0f);
        body->setCcdSweptSphereRadius(0.0f);
    }
    // Comes after the gravity calls: setMassProps turns the stored acceleration into a force with
    // the new mass.
    ApplyMassToBody();
}

void KitRigidDynamic::setMass(float value)
{
    // Written as a negated comparison so that NaN, which fails every comparison, is refused along
    // with negative values.
    if (!(value >= 0.0f) || !std::isfinite(value))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "setMass: the mass must be finite and not negative");
        return;
    }
    mass = value;
    ApplyMassToBody();
}

void KitRigidDynamic::setMassSpaceInertiaTensor(const PxVec3& value)
{
    // Zero is allowed on an axis: Bullet takes it as an infinite inertia, so torque does not turn
    // the body about that axis.
    if (!value.isFinite() || value.x < 0.0f || value.y < 0.0f || value.z < 0.0f)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "setMassSpaceInertiaTensor: the tensor must be finite and not negative");
        return;
    }
    inertia = value;
    ApplyMassToBody();
}

void KitRigidDynamic::setCMassLocalPose(const PxTransform& value)
{
    if (!value.isValid())
        return;
    // Read before cmass changes, because getGlobalPose uses it. The actor stays where it is and
    // the body moves: with an unrotated actor at the origin and a new cmass at (0, 1, 0), the body
    // goes to (0, 1, 0).
    const PxTransform actorPose = getGlobalPose();
    cmass = value;
    // The children are replaced below, so the body leaves the world first and is added again with
    // its new box.
    RemoveFromWorld();
    RebuildCompound();
    const btTransform t = ToBt(actorPose * cmass);
    body->setWorldTransform(t);
    body->setInterpolationWorldTransform(t);
    AddToWorld();
}

void KitRigidDynamic::setLinearVelocity(const PxVec3& v, bool autowake)
{
    if (IsKinematic() || !v.isFinite())
        return;
    body->setLinearVelocity(ToBt(v));
    // A zero velocity does not wake a sleeping body, so stopping one that rests already leaves it
    // asleep.
    if (autowake && v.magnitude() > 0.0f)
        body->activate(true);
}

void KitRigidDynamic::setAngularVelocity(const PxVec3& w, bool autowake)
{
    if (IsKinematic() || !w.isFinite())
        return;
    body->setAngularVelocity(ToBt(w));
    if (autowake && w.magnitude() > 0.0f)
        body->activate(true);
}

void KitRigidDynamic::addForce(const PxVec3& force, PxForceMode::Enum mode, bool autowake)
{
    if (IsKinematic() || !force.isFinite())
        return;
    const btVector3 f = ToBt(force);
    // A force acts over the coming step and an impulse at once, both divided by the mass. The
    // other two ignore mass: for a mass of 2 and an acceleration of 10, a force of 20 is applied,
    // which Bullet divides back to 10.
    switch (mode)
    {
    case PxForceMode::eFORCE: body->applyCentralForce(f); break;
    case PxForceMode::eIMPULSE: body->applyCentralImpulse(f); break;
    case PxForceMode::eVELOCITY_CHANGE: body->setLinearVelocity(body->getLinearVelocity() + f); break;
    case PxForceMode::eACCELERATION: body->applyCentralForce(f * mass); break;
    }
    if (autowake)
        body->activate(true);
}

void KitRigidDynamic::addTorque(const PxVec3& torque, PxForceMode::Enum mode, bool autowake)
{
    if (IsKinematic() || !torque.isFinite())
        return;
    const btVector3 t = ToBt(torque);
    // The world inertia tensor: the mass-space tensor turned into the world by the body's frame.
    const btMatrix3x3& basis = body->getWorldTransform().getBasis();
    // scaled() multiplies the columns of the basis, which makes the product R * I * transpose(R).
    // An inertia of (2, 2, 2) turns a requested angular acceleration of 3 into a torque of 6.
    const btMatrix3x3 worldInertia = basis.scaled(ToBt(inertia)) * basis.transpose();
    switch (mode)
    {
    case PxForceMode::eFORCE: body->applyTorque(t); break;
    case PxForceMode::eIMPULSE: body->applyTorqueImpulse(t); break;
    case PxForceMode::eVELOCITY_CHANGE: body->setAngularVelocity(body->getAngularVelocity() + t); break;
    case PxForceMode::eACCELERATION: body->applyTorque(worldInertia * t); break;
    }
    if (autowake)
        body->activate(true);
}

void KitRigidDynamic::setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value)
{
    const PxU32 before = bodyFlags;
    bodyFlags = value ? (bodyFlags | flag) : (bodyFlags & ~PxU32(flag));
    // Setting a flag to the value it has must not reach the kinematic branch, which would stop the
    // body and drop its target.
    if (before == bodyFlags)
        return;
    if (flag == PxRigidBodyFlag::eKINEMATIC)
    {
        // A target and a velocity belong to the old kind of body and would carry over as an
        // unwanted move.
        hasTarget = false;
        body->setLinearVelocity(btVector3(0, 0, 0));
        body->setAngularVelocity(btVector3(0, 0, 0));
        // The broad-phase group changes with the kind of body.
        RemoveFromWorld();
        ApplyFlagsToBody();
        Rebuild();
        return;
    }
    // First the flags, then the compound: the first call clears the continuous-collision values
    // when the flag is off, the second fills them in when it is on.
    ApplyFlagsToBody();
    RebuildCompound();
}

void KitRigidDynamic::setActorFlag(PxActorFlag::Enum flag, bool value)
{
    actorFlags = value ? (actorFlags | flag) : (actorFlags & ~PxU32(flag));
    ApplyFlagsToBody();
}

// A kinematic does not count as sleeping, and neither does a body that Bullet merely considers
// ready for sleep.
bool KitRigidDynamic::isSleeping() const { return !IsKinematic() && body->getActivationState() == ISLAND_SLEEPING; }
void KitRigidDynamic::wakeUp()
{
    if (!IsKinematic())
        body->activate(true);
}
void KitRigidDynamic::putToSleep()
{
    if (IsKinematic())
        return;
    // Motion and pending forces are cleared so that the body does not resume them when something
    // wakes it.
    body->setLinearVelocity(btVector3(0, 0, 0));
    body->setAngularVelocity(btVector3(0, 0, 0));
    body->clearForces();
    body->forceActivationState(ISLAND_SLEEPING);
}

// The threshold is kinetic energy per unit mass; Bullet compares speeds.
void KitRigidDynamic::setSleepThreshold(float value)
{
    sleepThreshold = std::max(0.0f, value);
    // From E = v * v / 2 follows v = sqrt(2 * E): a threshold of 0.005 becomes a speed of 0.1,
    // used for linear and angular speed alike.
    const float speed = std::sqrt(2.0f * sleepThreshold);
    body->setSleepingThresholds(speed, speed);
}

void KitRigidDynamic::setSolverIterationCounts(PxU32 position, PxU32 velocity)
{
    // StepNow takes the highest count among the scene's dynamics, since Bullet's solver has one
    // number for the whole world.
    positionIterations = std::clamp<PxU32>(position, 1, 255);
    velocityIterations = std::clamp<PxU32>(velocity, 1, 255);
}

// Only stores the target; BeforeStep applies it once and clears it. A second call before the step
// replaces the first.
void KitRigidDynamic::setKinematicTarget(const PxTransform& value)
{
    if (!IsKinematic())
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_OPERATION, "setKinematicTarget: the actor is not kinematic");
        return;
    }
    if (!value.isValid())
        return;
    target = value;
    hasTarget = true;
}

bool KitRigidDynamic::getKinematicTarget(PxTransform& out) const
{
    if (!hasTarget)
        return false;
    out = target;
    return true;
}

void KitRigidDynamic::BeforeStep(float dt)
{
    if (IsKinematic())
    {
        // Bullet turns the move from the last pose to the target into the body's velocity.
        body->setInterpolationWorldTransform(body->getWorldTransform());
        // Without a target both transforms are equal and the velocity becomes zero. With one 0.1
        // away and a step of 0.02, the velocity is 5, which pushes the bodies in its way.
        if (hasTarget)
        {
            body->setWorldTransform(ToBt(target * cmass));
            hasTarget = false;
        }
        return;
    }
    if (body->isActive())
    {
        // Dividing instead of subtracting keeps the factor positive for a long step or strong
        // damping. A step of 0.02 with damping 0.5 gives 1 / 1.01, about 0.99.
        const float linear = 1.0f / (1.0f + dt * linearDamping);
        const float angular = 1.0f / (1.0f + dt * angularDamping);
        body->setLinearVelocity(body->getLinearVelocity() * linear);
        body->setAngularVelocity(body->getAngularVelocity() * angular);
    }
}

// Brings the kit's state up to date with the body after a step; setGlobalPose uses it as well.
void KitRigidDynamic::AfterStep()
{
    if (!IsKinematic())
    {
        const btVector3 w = body->getAngularVelocity();
        const float speed = w.length();
        // Scales the spin down without turning its axis: with a limit of 7, a speed of 14 is
        // halved. The second test keeps a zero speed out of the division.
        if (speed > maxAngularVelocity && speed > 0.0f)
            body->setAngularVelocity(w * (maxAngularVelocity / speed));
    }
    pose = getGlobalPose();
    for (KitShape* s : shapes)
        if (s->object)
            s->object->setWorldTransform(s->BtGlobalPose());
}

// ---- The scene ----------------------------------------------------------------------------------
KitScene::KitScene(KitPhysics& owner, const PxSceneDesc& desc)
    : physics(owner), gravity(desc.gravity), bounceThreshold(desc.bounceThresholdVelocity), flags(desc.flags), filterShader(desc.filterShader),
      eventCallback(desc.simulationEventCallback), wakeCounterReset(desc.wakeCounterResetValue), frictionType(desc.frictionType),
      staticStructure(desc.staticStructure), dynamicStructure(desc.dynamicStructure), dynamicTreeRebuildRateHint(desc.dynamicTreeRebuildRateHint)
{
    // A local static is constructed once, when the first scene is made, so later scenes do not
    // install the hooks again.
    static GlobalCallbacks callbacks;
    (void)callbacks;
    taskManager = std::make_unique<PxTaskManager>(desc.cpuDispatcher);
    // The world is built last because it keeps plain pointers to the dispatcher, broad phase,
    // solver and configuration; they have to outlive it.
    configuration = std::make_unique<btDefaultCollisionConfiguration>();
    dispatcher = std::make_unique<btCollisionDispatcher>(configuration.get());
    dispatcher->setNearCallback(BodyFirstNearCallback);
    broadphase = std::make_unique<btDbvtBroadphase>();
    solver = std::make_unique<btSequentialImpulseConstraintSolver>();
    world = std::make_unique<btDiscreteDynamicsWorld>(dispatcher.get(), broadphase.get(), solver.get(), configuration.get());
    overlapFilter = std::make_unique<KitOverlapFilter>(*this);
    // In place before an actor can be added, so the first pairs go through the filter too.
    world->getPairCache()->setOverlapFilterCallback(overlapFilter.get());
    world->setGravity(ToBt(gravity));
    world->getSolverInfo().m_restitutionVelocityThreshold = bounceThreshold;
    world->getDispatchInfo().m_useContinuous = (flags & PxSceneFlag::eENABLE_CCD) != 0;
    gDeactivationTime = wakeCounterReset;
}

KitScene::~KitScene()
{
    // Constraints go first, while this world and the bodies they connect still exist. The joints
    // themselves belong to the physics object and remain.
    for (KitJointBase* joint : physics.joints)
        if (joint->constraintScene == this)
            joint->DropConstraint();
    // removeActor shortens the list, which ends the loop. Taking the last actor keeps the others
    // from shifting. The actors are detached here, not deleted.
    while (!actors.empty())
        removeActor(*actors.back()->AsActor());
    while (!cloths.empty())
        removeActor(*cloths.back());
}

void KitScene::release()
{
    // A step may still be running on another thread, so it is waited for before anything is
    // destroyed. Its reports are delivered too.
    if (stepStarted)
        fetchResults(true);
    physics.scenes.erase(std::find(physics.scenes.begin(), physics.scenes.end(), this));
    delete this;
}

void KitScene::addActor(PxActor& actor)
{
    // A cloth has no Bullet object: the scene lists it and steps it after the bodies.
    if (actor.getType() == PxActorType::eCLOTH)
    {
        KitClothBase* cloth = static_cast<KitClothBase*>(static_cast<PxCloth*>(&actor));
        if (cloth->scene != nullptr)
        {
            PXKIT_ERROR(PxErrorCode::eINVALID_OPERATION, "addActor: the actor is in a scene already");
            return;
        }
        cloth->scene = this;
        cloths.push_back(cloth);
        return;
    }
    // The kit base is not reachable from PxActor by a direct cast, so the type picks the concrete
    // class first and the pointer is converted from there.
    KitActorBase* a = actor.getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<KitActorBase*>(static_cast<KitRigidDynamic*>(&actor))
                                                                      : static_cast<KitActorBase*>(static_cast<KitRigidStatic*>(&actor));
    if (a->scene != nullptr)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_OPERATION, "addActor: the actor is in a scene already");
        return;
    }
    // The scene is set before the next calls: ApplyFlagsToBody reads its gravity, and Rebuild adds
    // the actor to the world only if it has a scene.
    a->scene = this;
    actors.push_back(a);
    if (a->dynamic != nullptr)
        a->dynamic->ApplyFlagsToBody();
    a->Rebuild();
}

void KitScene::removeActor(PxActor& actor, bool)
{
    if (actor.getType() == PxActorType::eCLOTH)
    {
        KitClothBase* cloth = static_cast<KitClothBase*>(static_cast<PxCloth*>(&actor));
        if (cloth->scene != this)
            return;
        cloths.erase(std::find(cloths.begin(), cloths.end(), cloth));
        cloth->scene = nullptr;
        return;
    }
    KitActorBase* a = actor.getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<KitActorBase*>(static_cast<KitRigidDynamic*>(&actor))
                                                                      : static_cast<KitActorBase*>(static_cast<KitRigidStatic*>(&actor));
    if (a->scene != this)
        return;
    // The scene pointer is still needed here and is cleared last. ForgetShape turns open touches
    // into lost reports, which go out with the next fetch.
    a->RemoveFromWorld();
    for (KitShape* s : a->shapes)
        ForgetShape(s, true);
    actors.erase(std::find(actors.begin(), actors.end(), a));
    a->scene = nullptr;
}

void KitScene::setGravity(const PxVec3& value)
{
    // Kept besides Bullet's copy, because ApplyFlagsToBody and the cloth step read it.
    gravity = value;
    world->setGravity(ToBt(value));
}

void KitScene::setBounceThresholdVelocity(float velocity)
{
    // Two users need the value: ContactAdded reads the scene's, the solver its own, so they are
    // changed together.
    bounceThreshold = velocity;
    world->getSolverInfo().m_restitutionVelocityThreshold = velocity;
}

PxU32 KitScene::getNbActors(PxU32 typeFlags) const
{
    PxU32 n = 0;
    for (const KitActorBase* a : actors)
        if (typeFlags & (a->dynamic != nullptr ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC))
            ++n;
    if (typeFlags & PxActorTypeFlag::eCLOTH)
        n += PxU32(cloths.size());
    return n;
}

PxU32 KitScene::getActors(PxU32 typeFlags, PxActor** buffer, PxU32 size, PxU32 start) const
{
    PxU32 seen = 0, written = 0;
    auto take = [&](PxActor* actor) {
        // start counts matching actors, not list positions, and runs on from rigid actors to
        // cloths. With 3 matches, start 1 and size 1, the second is written and 1 is returned.
        if (seen++ >= start && written < size)
            buffer[written++] = actor;
    };
    for (KitActorBase* a : actors)
        if (typeFlags & (a->dynamic != nullptr ? PxActorTypeFlag::eRIGID_DYNAMIC : PxActorTypeFlag::eRIGID_STATIC))
            take(a->AsActor());
    if (typeFlags & PxActorTypeFlag::eCLOTH)
        for (KitClothBase* c : cloths)
            take(c);
    return written;
}

void KitScene::getSimulationStatistics(PxSimulationStatistics& stats) const
{
    stats.nbDynamicBodies = getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC);
    stats.nbStaticBodies = getNbActors(PxActorTypeFlag::eRIGID_STATIC);
}

const PairFilter& KitScene::FilterPair(const KitShape* x, const KitShape* y)
{
    const ShapePairKey key = MakePairKey(x, y);
    // The shader runs once per pair and its verdict is kept until ForgetShape drops it, so changed
    // filter data has no effect until then.
    auto found = pairFilters.find(key);
    if (found != pairFilters.end())
        return found->second;
    PairFilter verdict;
    // Shapes of one actor and two triggers do not reach the shader; the default verdict is stored
    // for them.
    if (x->actor != y->actor && !(x->IsTrigger() && y->IsTrigger()))
    {
        const PxU32 a0 = key.a->IsTrigger() ? PxU32(kPxFilterObjectTrigger) : 0u;
        const PxU32 a1 = key.b->IsTrigger() ? PxU32(kPxFilterObjectTrigger) : 0u;
        // The flags start with a default for the kind of pair, and the shader may rewrite them.
        // They are therefore stored after the call.
        PxU32 pairFlags = (a0 | a1) ? PxU32(PxPairFlag::eTRIGGER_DEFAULT) : PxU32(PxPairFlag::eCONTACT_DEFAULT);
        const PxU32 result = filterShader(a0, key.a->simData, a1, key.b->simData, pairFlags);
        // Killing and suppressing a pair have the same effect here: both refuse it.
        verdict.allowed = (result & (PxFilterFlag::eKILL | PxFilterFlag::eSUPPRESS)) == 0;
        verdict.pairFlags = pairFlags;
    }
    return pairFilters.emplace(key, verdict).first->second;
}

// The flag that marks a pair's first or second shape as removed.
static uint16_t RemovedFlag(bool trigger, bool first)
{
    // In a trigger pair the first shape is the trigger, since DeliverReports puts it there.
    if (trigger)
        return first ? uint16_t(PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER) : uint16_t(PxTriggerPairFlag::eREMOVED_SHAPE_OTHER);
    return first ? uint16_t(PxContactPairFlag::eREMOVED_SHAPE_0) : uint16_t(PxContactPairFlag::eREMOVED_SHAPE_1);
}

void KitScene::resetFiltering(PxActor& actor)
{
    if (actor.getType() != PxActorType::eRIGID_DYNAMIC && actor.getType() != PxActorType::eRIGID_STATIC)
        return;
    KitActorBase* a = actor.getType() == PxActorType::eRIGID_DYNAMIC ? static_cast<KitActorBase*>(static_cast<KitRigidDynamic*>(&actor))
                                                                      : static_cast<KitActorBase*>(static_cast<KitRigidStatic*>(&actor));
    if (a->scene != this)
        return;
    for (KitShape* shape : a->shapes)
        ForgetShape(shape, false);
    // New broad-phase pairs ask the filter again.
    a->Rebuild();
}

// Drops the shape's cached verdicts. If the shape is going away, its touches also become lost
// reports for the next delivery; otherwise they stay, and that delivery sees whether they still
// hold.
void KitScene::ForgetShape(KitShape* shape, bool removed)
{
    for (auto it = pairFilters.begin(); it != pairFilters.end();)
        it = (it->first.a == shape || it->first.b == shape) ? pairFilters.erase(it) : std::next(it);
    if (!removed)
        return;
    for (auto it = touches.begin(); it != touches.end();)
    {
        if (it->first.a != shape && it->first.b != shape)
        {
            ++it;
            continue;
        }
        // Copied before the erase, which destroys the stored record.
        TouchRecord lost = it->second;
        lost.removedFlags |= RemovedFlag(lost.trigger, lost.shape0 == shape);
        pendingLost.push_back(lost);
        it = touches.erase(it);
    }
    // A pending report may name the shape too: mark it, it is a key only from now on.
    for (TouchRecord& lost : pendingLost)
    {
        // Marking a record that was added just above is harmless, as the bit is set already. The
        // loop matters when the first shape of a pair was removed earlier and now the second
        // follows: the report then carries both marks.
        if (lost.shape0 == shape)
            lost.removedFlags |= RemovedFlag(lost.trigger, true);
        if (lost.shape1 == shape)
            lost.removedFlags |= RemovedFlag(lost.trigger, false);
    }
}

// Starts one step; fetchResults has to collect it before the next. A refused call leaves the scene
// unchanged and does not touch the completion task.
void KitScene::simulate(float dt, PxBaseTask* completionTask)
{
    if (stepStarted)
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_OPERATION, "simulate: the last step was not fetched");
        return;
    }
    // The negated comparison also refuses NaN, besides zero and negative steps.
    if (!(dt > 0.0f) || !std::isfinite(dt))
    {
        PXKIT_ERROR(PxErrorCode::eINVALID_PARAMETER, "simulate: the time step must be positive");
        return;
    }
    // All of this is set before the task is submitted, as it may start on another thread at once.
    stepDt = dt;
    stepStarted = true;
    stepFinished = false;
    // The scene keeps the task until fetchResults deletes it.
    stepTask = new StepTask(*this, completionTask);
    if (PxCpuDispatcher* cpu = taskManager->getCpuDispatcher())
        cpu->submitTask(*stepTask);
    else
    {
        // Without a dispatcher the step runs on the caller's thread, followed by the release a
        // dispatcher would make. The step is then finished when simulate returns.
        stepTask->run();
        stepTask->release();
    }
}

void KitScene::StepNow()
{
    // Four is the lower bound. If two actors ask for 2 and 8, the whole world is solved with 8.
    PxU32 iterations = 4;
    for (KitActorBase* a : actors)
        if (a->dynamic != nullptr)
        {
            a->dynamic->BeforeStep(stepDt);
            iterations = std::max(iterations, a->dynamic->positionIterations);
        }
    world->getSolverInfo().m_numIterations = int(iterations);
    // The joint list belongs to the physics object and spans all scenes, so each joint is matched
    // to this one first.
    for (KitJointBase* joint : physics.joints)
        if (joint->SceneOf() == this)
            joint->BeforeStep(*this, stepDt);
        else if (joint->constraintScene == this)
            joint->DropConstraint(); // its actors left the scene

    // Zero substeps makes Bullet take one step of exactly stepDt, instead of splitting the time
    // into fixed steps and carrying a rest over.
    world->stepSimulation(stepDt, 0, stepDt);
    // Runs before the actors' AfterStep, so the poses they store already include any correction
    // made here.
    for (KitJointBase* joint : physics.joints)
        if (joint->constraintScene == this)
            joint->Project();
    for (KitActorBase* a : actors)
        if (a->dynamic != nullptr)
            a->dynamic->AfterStep();
    for (KitJointBase* joint : physics.joints)
        if (joint->SceneOf() == this)
            if (!joint->AfterStep(stepDt))
                brokenJoints.push_back(joint->AsJoint().userData);
    // Cloths come last, when the bodies have their final poses for this step.
    for (KitClothBase* cloth : cloths)
        cloth->Step(stepDt, gravity);
}

// Ends a step and delivers its reports on the calling thread. It returns false if no step was
// started, or if block is false and the step is still running.
bool KitScene::fetchResults(bool block)
{
    if (!stepStarted)
        return false;
    {
        std::unique_lock<std::mutex> lock(stepMutex);
        if (!stepFinished && !block)
            return false;
        // The predicate is tested before sleeping, so a step that finished earlier does not wait,
        // and a stray wake-up goes back to sleep.
        stepDone.wait(lock, [this] { return stepFinished; });
    }
    delete stepTask;
    stepTask = nullptr;
    // Cleared before the reports go out, so a simulate call made from a callback is not refused.
    stepStarted = false;
    DeliverReports();
    return true;
}

namespace
{
// The kit shape of one side of a manifold point: the object's own shape, or the compound's
// child the point's index names.
KitShape* ShapeOfPoint(const btCollisionObject* object, int index)
{
    ObjectRecord* record = RecordOf(object);
    if (record == nullptr)
        return nullptr;
    if (record->shape != nullptr)
        return record->shape;
    KitRigidDynamic* d = record->actor->dynamic;
    if (d == nullptr || d->compound->getNumChildShapes() == 0)
        return nullptr;
    // An index that names no child falls back to the first one, so a point on a compound still
    // resolves to a shape.
    if (index < 0 || index >= d->compound->getNumChildShapes())
        index = 0;
    return static_cast<KitShape*>(d->compound->getChildShape(index)->getUserPointer());
}
} // namespace

void KitScene::DeliverReports()
{
    // This step's touching pairs, from Bullet's persistent manifolds. The tables are the scene's,
    // taken for the step and handed back, so that a step does not build them anew; a fetch from
    // inside a callback finds none and makes its own.
    std::unordered_map<ShapePairKey, StepTouch, ShapePairHash> now;
    std::vector<std::pair<ShapePairKey, StepTouch*>> order; // reports follow Bullet's manifold order
    now.swap(stepTouches);
    order.swap(stepOrder);
    // Clearing keeps the memory the tables have already taken, which is the gain of handing them
    // back.
    now.clear();
    order.clear();
    // The points of one manifold mostly name the same shape pair: its verdict and entry are kept.
    const KitShape* lastPoint0 = nullptr;
    const KitShape* lastPoint1 = nullptr;
    const PairFilter* lastVerdict = nullptr;
    StepTouch* lastTouch = nullptr;
    const int manifolds = dispatcher->getNumManifolds();
    for (int m = 0; m < manifolds; ++m)
    {
        const btPersistentManifold* manifold = dispatcher->getManifoldByIndexInternal(m);
        for (int p = 0; p < manifold->getNumContacts(); ++p)
        {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            KitShape* s0 = ShapeOfPoint(manifold->getBody0(), point.m_index0);
            KitShape* s1 = ShapeOfPoint(manifold->getBody1(), point.m_index1);
            if (s0 == nullptr || s1 == nullptr || s0->actor == s1->actor)
                continue;
            // A positive distance is a gap, a negative one an overlap. With offsets of 0.02 each,
            // a gap of 0.05 is skipped, while 0.03 or -0.01 counts as touching.
            if (point.getDistance() > s0->contactOffset + s1->contactOffset)
                continue;
            const bool samePair = s0 == lastPoint0 && s1 == lastPoint1;
            if (!samePair)
            {
                lastPoint0 = s0;
                lastPoint1 = s1;
                // The pointer is replaced on every change of pair, so it does not outlast the next
                // FilterPair call that could add an entry.
                lastVerdict = &FilterPair(s0, s1);
                lastTouch = nullptr;
            }
            const PairFilter& verdict = *lastVerdict;
            if (!verdict.allowed)
                continue;
            const bool trigger = s0->IsTrigger() || s1->IsTrigger();
            // The swap comes after lastPoint0 and lastPoint1 are set. They keep the manifold's
            // order, so the next point still matches them.
            if (trigger && s0->IsTrigger() == false)
                std::swap(s0, s1); // triggers report the trigger shape first
            if (lastTouch == nullptr)
            {
                const ShapePairKey key = MakePairKey(s0, s1);
                auto [entry, isNew] = now.try_emplace(key);
                // A pair enters the order once, even if several manifolds name it. The pointer
                // stays good while the map grows, as unordered_map does not move its elements.
                if (isNew)
                    order.emplace_back(key, &entry->second);
                lastTouch = &entry->second;
            }
            StepTouch& touch = *lastTouch;
            touch.record = TouchRecord{ s0, s1, verdict.pairFlags, trigger, 0 };
            // Contact points are collected just for pairs whose flags ask for them; the touch
            // itself is recorded either way.
            if (trigger || !(verdict.pairFlags & PxPairFlag::eNOTIFY_CONTACT_POINTS))
                continue;
            const bool flipped = s0 != ShapeOfPoint(manifold->getBody0(), point.m_index0);
            PxContactPairPoint out;
            // The middle between the two surface points: heights of 0 and 0.02 are reported as
            // 0.01.
            out.position = ToPx((point.getPositionWorldOnA() + point.getPositionWorldOnB()) * 0.5f);
            out.separation = point.getDistance();
            const btVector3 normal = flipped ? -point.m_normalWorldOnB : point.m_normalWorldOnB;
            out.normal = ToPx(normal);
            // The impulse along the normal only; friction is not part of it.
            out.impulse = ToPx(normal * point.getAppliedImpulse());
            const bool mesh0 = s0->getGeometryType() == PxGeometryType::eTRIANGLEMESH || s0->getGeometryType() == PxGeometryType::eHEIGHTFIELD;
            const bool mesh1 = s1->getGeometryType() == PxGeometryType::eTRIANGLEMESH || s1->getGeometryType() == PxGeometryType::eHEIGHTFIELD;
            const int index0 = flipped ? point.m_index1 : point.m_index0;
            const int index1 = flipped ? point.m_index0 : point.m_index1;
            // The index names a triangle just for meshes and height fields. For other shapes all
            // bits are set, meaning no face.
            out.internalFaceIndex0 = mesh0 ? PxU32(index0) : 0xFFFFFFFFu;
            out.internalFaceIndex1 = mesh1 ? PxU32(index1) : 0xFFFFFFFFu;
            touch.points.push_back(out);
        }
    }

    std::vector<TouchRecord> lost;
    // Losses from removed shapes come first, followed by pairs that ended in this step. Removed
    // shapes have left touches already, so they are not added twice.
    lost.swap(pendingLost);
    for (auto it = touches.begin(); it != touches.end();)
    {
        if (now.count(it->first) == 0)
        {
            lost.push_back(it->second);
            it = touches.erase(it);
        }
        else
            ++it;
    }

    PxSimulationEventCallback* callback = eventCallback;
    auto reportContact = [&](const TouchRecord& record, PxU32 event, const std::vector<PxContactPairPoint>* points) {
        // The pair's own flags decide which events it reports, so a pair that did not ask for an
        // event stays silent.
        if (callback == nullptr || !(record.pairFlags & event))
            return;
        PxContactPairHeader header;
        // A removed shape may be deleted by now. Its pointer is passed on below as a key, but it
        // must not be followed, so its actor is reported as null.
        header.actors[0] = (record.removedFlags & PxContactPairFlag::eREMOVED_SHAPE_0) ? nullptr : record.shape0->getActor();
        header.actors[1] = (record.removedFlags & PxContactPairFlag::eREMOVED_SHAPE_1) ? nullptr : record.shape1->getActor();
        header.flags = uint16_t((header.actors[0] == nullptr ? uint16_t(PxContactPairHeaderFlag::eREMOVED_ACTOR_0) : uint16_t(0)) |
                                (header.actors[1] == nullptr ? uint16_t(PxContactPairHeaderFlag::eREMOVED_ACTOR_1) : uint16_t(0)));
        PxContactPair pair;
        pair.shapes[0] = record.shape0;
        pair.shapes[1] = record.shape1;
        pair.events = event;
        pair.flags = record.removedFlags;
        if (points != nullptr && !points->empty())
        {
            pair.points = points->data();
            // The count is 16 bits wide, so more than 65535 points are cut off there instead of
            // wrapping round.
            pair.contactCount = uint16_t(std::min<size_t>(points->size(), 0xFFFF));
            pair.flags |= PxContactPairFlag::eINTERNAL_HAS_IMPULSES;
        }
        callback->onContact(header, &pair, 1);
    };
    // Trigger events are gathered and sent in one call after the contacts, while contacts go out
    // one by one.
    std::vector<PxTriggerPair> triggerPairs;
    auto reportTrigger = [&](const TouchRecord& record, PxU32 status) {
        PxTriggerPair pair;
        pair.triggerShape = record.shape0;
        pair.otherShape = record.shape1;
        pair.status = status;
        pair.flags = uint8_t(record.removedFlags);
        triggerPairs.push_back(pair);
    };

    // Losses are reported before this step's touches.
    for (const TouchRecord& record : lost)
        if (record.trigger)
            reportTrigger(record, PxPairFlag::eNOTIFY_TOUCH_LOST);
        else
            reportContact(record, PxPairFlag::eNOTIFY_TOUCH_LOST, nullptr);
    for (const auto& [key, entry] : order)
    {
        const StepTouch& touch = *entry;
        // The insertion doubles as the test: a key that was not there is a new touch. A pair
        // touching in steps 1 to 3 and apart in step 4 reports found, persists, persists, lost.
        auto [held, found] = touches.try_emplace(key, touch.record);
        // A held pair takes over the new record, since its flags may have changed when the filter
        // was asked again.
        if (!found)
            held->second = touch.record;
        if (touch.record.trigger)
        {
            // A trigger reports entering and leaving, but not the steps between.
            if (found)
                reportTrigger(touch.record, PxPairFlag::eNOTIFY_TOUCH_FOUND);
        }
        else
            reportContact(touch.record, found ? PxPairFlag::eNOTIFY_TOUCH_FOUND : PxPairFlag::eNOTIFY_TOUCH_PERSISTS, &touch.points);
    }
    if (callback != nullptr && !triggerPairs.empty())
        callback->onTrigger(triggerPairs.data(), PxU32(triggerPairs.size()));
    if (!brokenJoints.empty())
    {
        std::vector<PxConstraintInfo> infos(brokenJoints.size());
        for (size_t i = 0; i < brokenJoints.size(); ++i)
            infos[i].externalReference = brokenJoints[i];
        // Emptied before the callback and also without one, so a break is not reported again by a
        // later fetch.
        brokenJoints.clear();
        if (callback != nullptr)
            callback->onConstraintBreak(infos.data(), PxU32(infos.size()));
    }
    // Hands the tables back for the next step. The entries in them are old by then, which is why
    // they are cleared at the start.
    stepTouches.swap(now);
    stepOrder.swap(order);
}

} // namespace kit
} // namespace physx
