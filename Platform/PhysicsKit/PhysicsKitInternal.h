// The kit's own classes behind PhysicsKit.h: the foundation, the physics object, materials,
// meshes, actors, shapes and the scene over Bullet. Only the kit's .cpp files include this.
//
// How the kit maps onto Bullet: a static actor gives each of its simulation shapes a collision
// object of its own; a dynamic actor is one btRigidBody (in its centre-of-mass frame) whose
// compound holds its simulation shapes, or which is its one simulation shape when that shape sits
// at the centre of mass. A trigger shape is a collision object of its own without
// contact response, moved with its actor. Queries do not use Bullet's world: they walk the
// scene's query shapes and test each one (sphere, box and capsule rays analytically).
#pragma once

#include "Platform/PhysicsKit/PhysicsKit.h"

#include <btBulletCollisionCommon.h>
#include <btBulletDynamicsCommon.h>

#include <memory>
#include <mutex>
#include <condition_variable>
#include <unordered_map>
#include <vector>

namespace physx
{
namespace kit
{
// Reports through the foundation's error callback when its error level lets the code through.
void Report(PxErrorCode::Enum code, const char* file, int line, const char* format, ...) __attribute__((format(printf, 4, 5)));
#define PXKIT_ERROR(code, ...) ::physx::kit::Report(code, __FILE__, __LINE__, __VA_ARGS__)

inline btVector3 ToBt(const PxVec3& v) { return btVector3(v.x, v.y, v.z); }
inline btQuaternion ToBt(const PxQuat& q) { return btQuaternion(q.x, q.y, q.z, q.w); }
inline btTransform ToBt(const PxTransform& t) { return btTransform(ToBt(t.q), ToBt(t.p)); }
inline PxVec3 ToPx(const btVector3& v) { return PxVec3(v.x(), v.y(), v.z()); }
inline PxQuat ToPx(const btQuaternion& q) { return PxQuat(q.x(), q.y(), q.z(), q.w()); }
inline PxTransform ToPx(const btTransform& t) { return PxTransform(ToPx(t.getOrigin()), ToPx(t.getRotation())); }
// The unit vector along v; zero for a vector too short to have a direction.
inline PxVec3 SafeNormal(const PxVec3& v)
{
    const float m = v.magnitude();
    return m > 1e-9f ? v * (1.0f / m) : PxVec3();
}

// Objects shapes hold: released by their owner's release() and by the last shape using them.
class RefCounted
{
public:
    void AddRef() { ++m_Refs; }
    void DropRef()
    {
        if (--m_Refs == 0)
            delete this;
    }
    virtual ~RefCounted() = default;

private:
    int m_Refs = 1;
};

class KitMaterial final : public PxMaterial, public RefCounted
{
public:
    void release() override;
    void setDynamicFriction(float value) override { dynamicFriction = value; }
    void setStaticFriction(float value) override { staticFriction = value; }
    void setRestitution(float value) override { restitution = value; }
    void setFrictionCombineMode(PxCombineMode::Enum mode) override { frictionMode = mode; }
    void setRestitutionCombineMode(PxCombineMode::Enum mode) override { restitutionMode = mode; }
    float getDynamicFriction() const override { return dynamicFriction; }
    float getStaticFriction() const override { return staticFriction; }
    float getRestitution() const override { return restitution; }
    PxCombineMode::Enum getFrictionCombineMode() const override { return frictionMode; }
    PxCombineMode::Enum getRestitutionCombineMode() const override { return restitutionMode; }

    class KitPhysics* owner = nullptr;
    bool listed = true;
    float staticFriction = 0.5f, dynamicFriction = 0.5f, restitution = 0.0f;
    PxCombineMode::Enum frictionMode = PxCombineMode::eAVERAGE, restitutionMode = PxCombineMode::eAVERAGE;
};

class KitConvexMesh final : public PxConvexMesh, public RefCounted
{
public:
    void release() override { DropRef(); }
    PxU32 getNbVertices() const override { return PxU32(vertices.size()); }
    const PxVec3* getVertices() const override { return vertices.data(); }
    std::vector<PxVec3> vertices;
};

class KitTriangleMesh final : public PxTriangleMesh, public RefCounted
{
public:
    ~KitTriangleMesh() override;
    void release() override { DropRef(); }
    PxU32 getNbVertices() const override { return PxU32(vertices.size()); }
    PxU32 getNbTriangles() const override { return PxU32(remap.size()); }
    const PxU32* getTrianglesRemap() const override { return remap.data(); }
    void Build(); // the Bullet mesh over vertices and indices

    std::vector<PxVec3> vertices;
    std::vector<int> indices; // three per triangle, wound for Bullet (front counter-clockwise)
    std::vector<PxU32> remap;
    std::unique_ptr<btTriangleIndexVertexArray> array;
    std::unique_ptr<btBvhTriangleMeshShape> shape;
};

class KitHeightField final : public PxHeightField, public RefCounted
{
public:
    void release() override { DropRef(); }
    PxU32 getNbRows() const override { return rows; }
    PxU32 getNbColumns() const override { return columns; }
    int16_t getSample(PxU32 row, PxU32 column) const override { return row < rows && column < columns ? samples[size_t(column) * rows + row] : 0; }
    PxU32 rows = 0, columns = 0;
    std::vector<int16_t> samples; // Bullet's order: column (z) major, row (x) minor
    int16_t minimum = 0, maximum = 0;
};

// A Bullet shape made for one kit geometry, with what it keeps alive.
struct BtGeometry
{
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionShape> inner; // the scaled mesh's unscaled child, when owned
    btTransform offset = btTransform::getIdentity(); // Bullet's shape frame within the kit's
    RefCounted* keep = nullptr;
    BtGeometry() = default;
    BtGeometry(BtGeometry&&) = default;
    BtGeometry& operator=(BtGeometry&&) = default;
    ~BtGeometry();
};
// False when the geometry cannot be built (a non-positive size, no mesh).
bool MakeBtGeometry(const PxGeometry& geometry, BtGeometry& out);
bool IsValidGeometry(const PxGeometry& geometry);

class KitActorBase;
class KitScene;

class KitShape;
// What a Bullet collision object stands for: one shape (a dynamic actor's body that is its one
// shape too), or a dynamic actor's compound.
struct ObjectRecord
{
    KitShape* shape = nullptr;
    KitActorBase* actor = nullptr;
};

class KitShape final : public PxShape
{
public:
    ~KitShape() override;
    PxRigidActor* getActor() const override;
    PxU32 getFlags() const override { return flags; }
    void setFlags(PxU32 value) override;
    PxFilterData getSimulationFilterData() const override { return simData; }
    void setSimulationFilterData(const PxFilterData& data) override;
    PxFilterData getQueryFilterData() const override { return queryData; }
    void setQueryFilterData(const PxFilterData& data) override { queryData = data; }
    PxGeometryType::Enum getGeometryType() const override { return geometry.getType(); }
    PxGeometryHolder getGeometry() const override { return geometry; }
    bool getBoxGeometry(PxBoxGeometry& out) const override;
    bool getSphereGeometry(PxSphereGeometry& out) const override;
    bool getCapsuleGeometry(PxCapsuleGeometry& out) const override;
    bool getConvexMeshGeometry(PxConvexMeshGeometry& out) const override;
    bool getTriangleMeshGeometry(PxTriangleMeshGeometry& out) const override;
    void setGeometry(const PxGeometry& value) override;
    PxTransform getLocalPose() const override { return localPose; }
    void setLocalPose(const PxTransform& pose) override;
    void setMaterials(PxMaterial* const* materials, uint16_t count) override;
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size) const override;
    void setContactOffset(float offset) override { contactOffset = offset; }
    float getContactOffset() const override { return contactOffset; }
    void setRestOffset(float offset) override { restOffset = offset; }
    float getRestOffset() const override { return restOffset; }

    bool Simulates() const { return (flags & PxShapeFlag::eSIMULATION_SHAPE) != 0 && (flags & PxShapeFlag::eTRIGGER_SHAPE) == 0; }
    bool IsTrigger() const { return (flags & PxShapeFlag::eTRIGGER_SHAPE) != 0; }
    PxTransform GlobalPose() const;
    btTransform BtGlobalPose() const { return ToBt(GlobalPose()) * bt.offset; }
    const KitMaterial* FirstMaterial() const { return materials.empty() ? nullptr : materials[0]; }

    KitActorBase* actor = nullptr;
    PxU32 flags = 0;
    PxFilterData simData, queryData;
    PxGeometryHolder geometry;
    PxTransform localPose;
    std::vector<KitMaterial*> materials;
    float contactOffset = 0.02f, restOffset = 0.0f;
    BtGeometry bt;
    std::unique_ptr<btCollisionObject> object; // a static's shape or a trigger: its own object
    ObjectRecord record;                      // what the object's user pointer names
};


class KitActorBase
{
public:
    virtual ~KitActorBase();
    PxActor* AsActor();
    PxRigidActor* AsRigidActor();
    bool IsDynamic() const { return dynamic != nullptr; }

    PxShape* CreateShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t materialCount, PxU32 shapeFlags);
    void DetachShape(KitShape& shape);
    // Rebuilds the Bullet objects after a change of shapes, flags or geometry.
    void Rebuild();
    void RemoveFromWorld();
    void AddToWorld();

    PxTransform pose;
    std::vector<KitShape*> shapes;
    KitScene* scene = nullptr;
    class KitRigidDynamic* dynamic = nullptr;
    ObjectRecord compoundRecord;
    bool inWorld = false;
    class KitPhysics* physics = nullptr;
};

class KitRigidStatic final : public PxRigidStatic, public KitActorBase
{
public:
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_STATIC; }
    PxScene* getScene() const override;
    void release() override;
    PxTransform getGlobalPose() const override { return pose; }
    void setGlobalPose(const PxTransform& value, bool autowake = true) override;
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t materialCount, PxU32 shapeFlags) override
    {
        return CreateShape(geometry, materials, materialCount, shapeFlags);
    }
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true) override;
    PxU32 getNbShapes() const override { return PxU32(shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const override;
};

class KitRigidDynamic final : public PxRigidDynamic, public KitActorBase
{
public:
    KitRigidDynamic();
    ~KitRigidDynamic() override;
    PxActorType::Enum getType() const override { return PxActorType::eRIGID_DYNAMIC; }
    PxScene* getScene() const override;
    void release() override;
    PxTransform getGlobalPose() const override;
    void setGlobalPose(const PxTransform& value, bool autowake = true) override;
    PxShape* createShape(const PxGeometry& geometry, PxMaterial* const* materials, uint16_t materialCount, PxU32 shapeFlags) override
    {
        return CreateShape(geometry, materials, materialCount, shapeFlags);
    }
    void detachShape(PxShape& shape, bool wakeOnLostTouch = true) override;
    PxU32 getNbShapes() const override { return PxU32(shapes.size()); }
    PxU32 getShapes(PxShape** buffer, PxU32 size, PxU32 start = 0) const override;

    void setMass(float value) override;
    float getMass() const override { return mass; }
    void setMassSpaceInertiaTensor(const PxVec3& value) override;
    PxVec3 getMassSpaceInertiaTensor() const override { return inertia; }
    void setCMassLocalPose(const PxTransform& value) override;
    PxTransform getCMassLocalPose() const override { return cmass; }
    PxVec3 getLinearVelocity() const override { return ToPx(body->getLinearVelocity()); }
    void setLinearVelocity(const PxVec3& v, bool autowake = true) override;
    PxVec3 getAngularVelocity() const override { return ToPx(body->getAngularVelocity()); }
    void setAngularVelocity(const PxVec3& w, bool autowake = true) override;
    void setLinearDamping(float value) override { linearDamping = value; }
    float getLinearDamping() const override { return linearDamping; }
    void setAngularDamping(float value) override { angularDamping = value; }
    float getAngularDamping() const override { return angularDamping; }
    void setMaxAngularVelocity(float value) override { maxAngularVelocity = value; }
    float getMaxAngularVelocity() const override { return maxAngularVelocity; }
    void setMaxDepenetrationVelocity(float value) override { maxDepenetrationVelocity = value; }
    float getMaxDepenetrationVelocity() const override { return maxDepenetrationVelocity; }
    void addForce(const PxVec3& force, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) override;
    void addTorque(const PxVec3& torque, PxForceMode::Enum mode = PxForceMode::eFORCE, bool autowake = true) override;
    void setRigidBodyFlag(PxRigidBodyFlag::Enum flag, bool value) override;
    PxU32 getRigidBodyFlags() const override { return bodyFlags; }
    void setActorFlag(PxActorFlag::Enum flag, bool value) override;
    PxU32 getActorFlags() const override { return actorFlags; }

    bool isSleeping() const override;
    void wakeUp() override;
    void putToSleep() override;
    void setSleepThreshold(float value) override;
    float getSleepThreshold() const override { return sleepThreshold; }
    void setSolverIterationCounts(PxU32 position, PxU32 velocity = 1) override;
    void getSolverIterationCounts(PxU32& position, PxU32& velocity) const override
    {
        position = positionIterations;
        velocity = velocityIterations;
    }
    void setKinematicTarget(const PxTransform& target) override;
    bool getKinematicTarget(PxTransform& target) const override;

    bool IsKinematic() const { return (bodyFlags & PxRigidBodyFlag::eKINEMATIC) != 0; }
    void ApplyMassToBody(); // mass and inertia (none while kinematic) into the Bullet body
    void ApplyFlagsToBody();
    void RebuildCompound();
    void BeforeStep(float dt);
    void AfterStep();

    std::unique_ptr<btRigidBody> body;
    std::unique_ptr<btCompoundShape> compound;
    float mass = 1.0f;
    PxVec3 inertia{ 1.0f, 1.0f, 1.0f };
    PxTransform cmass;
    float linearDamping = 0.0f, angularDamping = 0.05f, maxAngularVelocity = 7.0f, maxDepenetrationVelocity = 1e32f;
    float sleepThreshold = 0.005f;
    PxU32 positionIterations = 4, velocityIterations = 1;
    PxU32 bodyFlags = 0, actorFlags = 0;
    bool hasTarget = false;
    PxTransform target;
};

// What every kit joint keeps, and its Bullet constraint. The scene brings the constraint in
// step with the joint before each step (made again when the joint or its bodies changed) and
// measures it after the step for the break test.
class KitJointBase : public PxConstraint
{
public:
    virtual ~KitJointBase();
    virtual PxJoint& AsJoint() = 0;
    // The Bullet constraint for bodies a (frame fa) and b (frame fb); a is never the fixed body.
    virtual std::unique_ptr<btTypedConstraint> MakeConstraint(btRigidBody& a, btRigidBody& b, const btTransform& fa, const btTransform& fb,
                                                              bool swapped) = 0;
    // Work of the joint's own before the solver (the distance joint's spring).
    virtual void ApplyForces(float) {}
    // Per-step settings of the live constraint, after it was made or its frames refreshed: what
    // depends on the step length or on the joint's present motion (soft limits, limits met
    // within their contact distance, a free-spinning motor).
    virtual void Refresh(btTypedConstraint&, float) {}
    // After the solver, before the poses are read back: puts a body that drifted from the
    // joint past its tolerances back onto it.
    virtual void Project() {}
    void getForce(PxVec3& linear, PxVec3& angular) const override
    {
        linear = force;
        angular = torque;
    }
    PxU32 getFlags() const override { return constraintFlags; }
    void setMinResponseThreshold(float threshold) override { minResponse = threshold; }
    float getMinResponseThreshold() const override { return minResponse; }

    KitScene* SceneOf() const;
    void Changed() { dirty = true; }
    void DropConstraint();
    void BeforeStep(KitScene& scene, float dt);
    // False when the step broke the joint.
    bool AfterStep(float dt);
    void ForgetActor(const KitActorBase* actor);
    // The world pose of a local frame of one slot (the world for a null actor).
    PxTransform WorldFrame(int slot) const;

    class KitPhysics* physics = nullptr;
    KitActorBase* actors[2] = { nullptr, nullptr };
    PxTransform local[2];
    float breakForce = 3.4028235e38f, breakTorque = 3.4028235e38f;
    PxU32 constraintFlags = 0;
    float minResponse = 0.0f;
    PxVec3 force, torque;
    bool dirty = true;
    bool inert = false; // an actor was released: nothing simulates until setActors
    // The constraint in the world and what it was made for.
    std::unique_ptr<btTypedConstraint> constraint;
    KitScene* constraintScene = nullptr;
    btRigidBody* madeFor[2] = { nullptr, nullptr };
    bool swapped = false;
    btJointFeedback feedback;
};

// A cloth actor as the scene steps it (Cloth.cpp).
class KitClothBase : public PxCloth
{
public:
    virtual void Step(float dt, const PxVec3& gravity) = 0;
    KitScene* scene = nullptr;
    class KitPhysics* physics = nullptr;
};

// A shape pair, the lower address first.
struct ShapePairKey
{
    const KitShape* a;
    const KitShape* b;
    bool operator==(const ShapePairKey& o) const { return a == o.a && b == o.b; }
};
struct ShapePairHash
{
    size_t operator()(const ShapePairKey& k) const
    {
        return std::hash<const void*>()(k.a) * 31u ^ std::hash<const void*>()(k.b);
    }
};
inline ShapePairKey MakePairKey(const KitShape* x, const KitShape* y) { return x < y ? ShapePairKey{ x, y } : ShapePairKey{ y, x }; }

struct PairFilter
{
    bool allowed = false;
    PxU32 pairFlags = 0;
};

// A pair touching at the end of the last step (or a trigger pair overlapping).
struct TouchRecord
{
    KitShape* shape0; // in the order the report gives them
    KitShape* shape1;
    PxU32 pairFlags;
    bool trigger;
    uint16_t removedFlags = 0; // removed shapes, for lost reports after a removal
};

// A pair touching in the step being reported, with its points.
struct StepTouch
{
    TouchRecord record;
    std::vector<PxContactPairPoint> points;
};

class KitScene final : public PxScene
{
public:
    KitScene(class KitPhysics& physics, const PxSceneDesc& desc);
    ~KitScene() override;
    void release() override;
    void addActor(PxActor& actor) override;
    void removeActor(PxActor& actor, bool wakeOnLostTouch = true) override;
    void setGravity(const PxVec3& value) override;
    PxVec3 getGravity() const override { return gravity; }
    void setBounceThresholdVelocity(float velocity) override;
    float getBounceThresholdVelocity() const override { return bounceThreshold; }
    void setSimulationEventCallback(PxSimulationEventCallback* callback) override { eventCallback = callback; }
    PxSimulationEventCallback* getSimulationEventCallback() const override { return eventCallback; }
    PxU32 getNbActors(PxU32 typeFlags) const override;
    PxU32 getActors(PxU32 typeFlags, PxActor** buffer, PxU32 size, PxU32 start = 0) const override;
    void getSimulationStatistics(PxSimulationStatistics& stats) const override;
    PxU32 getFlags() const override { return flags; }
    PxFrictionType::Enum getFrictionType() const override { return frictionType; }
    PxPruningStructureType::Enum getStaticStructure() const override { return staticStructure; }
    PxPruningStructureType::Enum getDynamicStructure() const override { return dynamicStructure; }
    PxU32 getDynamicTreeRebuildRateHint() const override { return dynamicTreeRebuildRateHint; }
    PxSimulationFilterShader getFilterShader() const override { return filterShader; }
    void simulate(float dt, PxBaseTask* completionTask = nullptr) override;
    bool fetchResults(bool block = false) override;
    PxTaskManager* getTaskManager() const override { return taskManager.get(); }
    bool raycast(const PxVec3& origin, const PxVec3& unitDir, float distance, PxRaycastCallback& hitCall, PxU32 hitFlags,
                 const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall = nullptr) const override;
    bool sweep(const PxGeometry& geometry, const PxTransform& pose, const PxVec3& unitDir, float distance, PxSweepCallback& hitCall, PxU32 hitFlags,
               const PxQueryFilterData& filterData, PxQueryFilterCallback* filterCall = nullptr, float inflation = 0.0f) const override;
    bool overlap(const PxGeometry& geometry, const PxTransform& pose, PxOverlapCallback& hitCall, const PxQueryFilterData& filterData,
                 PxQueryFilterCallback* filterCall = nullptr) const override;
    void resetFiltering(PxActor& actor) override;

    // Rays against the scene's query shapes, whose poses and boxes are taken once for all the
    // rays; the shader decides each ray's candidates. Closest blocking hit per ray.
    struct BatchRay
    {
        PxVec3 origin, dir;
        float distance;
        PxFilterData filterData;
    };
    void RaycastBatch(const BatchRay* rays, size_t count, PxBatchQueryPreFilterShader shader, const void* shaderData, PxU32 shaderDataSize,
                      PxRaycastQueryResult* results) const;
    // The filter shader's verdict on a shape pair, asked once until a shape changes.
    const PairFilter& FilterPair(const KitShape* x, const KitShape* y);
    // Forgets the shape's pair verdicts; a removed shape's touches become lost reports.
    void ForgetShape(KitShape* shape, bool removed);
    void StepNow();
    void DeliverReports();

    KitPhysics& physics;
    PxVec3 gravity;
    float bounceThreshold;
    PxU32 flags;
    PxSimulationFilterShader filterShader;
    PxSimulationEventCallback* eventCallback;
    float wakeCounterReset;
    PxFrictionType::Enum frictionType;
    PxPruningStructureType::Enum staticStructure;
    PxPruningStructureType::Enum dynamicStructure;
    PxU32 dynamicTreeRebuildRateHint;
    std::unique_ptr<PxTaskManager> taskManager;
    std::unique_ptr<btDefaultCollisionConfiguration> configuration;
    std::unique_ptr<btCollisionDispatcher> dispatcher;
    std::unique_ptr<btBroadphaseInterface> broadphase;
    std::unique_ptr<btSequentialImpulseConstraintSolver> solver;
    std::unique_ptr<btDiscreteDynamicsWorld> world;
    std::unique_ptr<btOverlapFilterCallback> overlapFilter;
    std::vector<KitActorBase*> actors;
    std::unordered_map<ShapePairKey, PairFilter, ShapePairHash> pairFilters;
    std::unordered_map<ShapePairKey, TouchRecord, ShapePairHash> touches;
    std::vector<TouchRecord> pendingLost; // touches of removed shapes, reported at the next fetch
    std::unordered_map<ShapePairKey, StepTouch, ShapePairHash> stepTouches; // the report's pairs, kept for their storage
    std::vector<std::pair<ShapePairKey, StepTouch*>> stepOrder;
    std::vector<void*> brokenJoints; // user data of the joints the last step broke
    std::vector<KitClothBase*> cloths;
    // The world side of the joints tied to no moving body. The scene's own (not Bullet's shared
    // one), so that its blocks go with the scene while the allocator lives.
    btRigidBody& FixedBody();
    std::unique_ptr<btRigidBody> fixedBody;

    // The step in flight.
    class StepTask* stepTask = nullptr;
    float stepDt = 0.0f;
    bool stepStarted = false;
    std::mutex stepMutex;
    std::condition_variable stepDone;
    bool stepFinished = false;
};

class KitPhysics final : public PxPhysics
{
public:
    explicit KitPhysics(const PxTolerancesScale& scale);
    ~KitPhysics() override;
    void release() override;
    PxScene* createScene(const PxSceneDesc& desc) override;
    PxRigidStatic* createRigidStatic(const PxTransform& pose) override;
    PxRigidDynamic* createRigidDynamic(const PxTransform& pose) override;
    PxMaterial* createMaterial(float staticFriction, float dynamicFriction, float restitution) override;
    PxU32 getNbMaterials() const override { return PxU32(materials.size()); }
    PxU32 getMaterials(PxMaterial** buffer, PxU32 size, PxU32 start = 0) const override;
    PxTriangleMesh* createTriangleMesh(PxInputStream& stream) override;
    PxConvexMesh* createConvexMesh(PxInputStream& stream) override;
    PxHeightField* createHeightField(const PxHeightFieldDesc& desc) override;
    const PxTolerancesScale& getTolerancesScale() const override { return scale; }
    bool registerHeightFields() override { return true; }
    bool registerCloth() override
    {
        clothRegistered = true;
        return true;
    }
    PxCloth* createCloth(const PxTransform& pose, PxClothFabric& fabric, const PxClothParticle* particles, PxU32 flags) override;
    PxVisualDebuggerConnectionManager* getVisualDebuggerConnectionManager() override;

    void Unlist(KitMaterial* material);

    PxTolerancesScale scale;
    bool clothRegistered = false;
    std::vector<KitMaterial*> materials;
    // Actors not released yet: released with the physics object.
    std::vector<KitActorBase*> actors;
    std::vector<KitScene*> scenes;
    std::vector<KitJointBase*> joints;
    std::vector<KitClothBase*> cloths; // not released yet
};

// Takes a released actor out of its joints' slots.
void ForgetJointsOf(KitActorBase& actor);

// Mesh streams: our own versioned format (docs/physics-kit.md).
bool WriteTriangleMeshStream(const KitTriangleMesh& mesh, PxOutputStream& stream);
KitTriangleMesh* ReadTriangleMeshStream(PxInputStream& stream);
bool WriteConvexMeshStream(const std::vector<PxVec3>& vertices, PxOutputStream& stream);
KitConvexMesh* ReadConvexMeshStream(PxInputStream& stream);

} // namespace kit
} // namespace physx
