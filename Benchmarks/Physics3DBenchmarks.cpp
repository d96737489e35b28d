// 3D physics: 120 fixed steps of 1,000 Rigidbody unit boxes settling on a static floor through
// the physics manager's FixedUpdate (the kit's step, the write-back of poses, the reports),
// against the same boxes stepped by Bullet directly; and RaycastAll through 500 box colliders
// through the raycast interface, against Bullet's own ray test collecting every hit; and the
// 80 suspension rays of 20 four-wheeled vehicles through the kit's batch, against the same 80
// rays cast one by one through the kit scene with the same filter; and one frame of a hanging
// 32 x 32 cloth (1,024 particles) through the kit's cloth scene, against a plain loop doing the
// same integration and constraint passes over the same arrays.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObjectTransfer.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/Physics3D/Physics3D.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTransfer.h"

#include <btBulletDynamicsCommon.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <map>
#include <memory>
#include <vector>

namespace physics3dbenchmarks_detail
{
constexpr int kBoxCount = 1000;
constexpr int kPerSide = 10; // 10 x 10 boxes a layer, 10 layers
// A run covers two simulated seconds, 120 steps of 1/60 s, so both sides pass through the same
// span of falling, landing and coming to rest.
constexpr int kStepsPerRun = 120;
constexpr float kFixedStep = 1.0f / 60.0f;
constexpr int kRayColliders = 500;

// Set once by SetUpObjectModel. AwakeBodies and the settling benchmark dereference it without a
// check, so that setup has to run before either of them.
PhysicsManager* s_Manager = nullptr;

// Passed to the benchmark program as its beforeRun step in main. The class registration functions
// are added before the object model is initialized, and the manager gets its defaults and its slot
// before it is awakened. Keep that order when adding a step.
void SetUpObjectModel()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterPhysics3DClasses);
    InitializeObjectModel();
    InstallTransformTransfers();
    InstallGameObjectTransfers();
    s_Manager = Object::Produce<PhysicsManager>();
    s_Manager->ResetToDefaults();
    SetGameManager(kPhysicsManagerSlot, s_Manager);
    s_Manager->AwakeAfterLoad(0);
}

// Where box i starts: layers 1.5 apart, 1.2 apart within a layer, every other layer shifted
// by a quarter box so the stacks do not stand square.
Vector3f BoxStart(int i)
{
    // For box 123 the layer is 1 and the place within it 23, so the column is 3 and the row 2.
    // That gives x = (3 - 5) * 1.2 + 0.25 = -2.15, y = 2.5 and z = (2 - 5) * 1.2 + 0.25 = -3.35.
    // The lowest layer is centred at y = 1, which leaves its boxes half a unit above the floor's
    // top at y = 0. BulletWorld's boxes start from the same function, so a change here moves both
    // sides together.
    const int layer = i / (kPerSide * kPerSide);
    const int inLayer = i % (kPerSide * kPerSide);
    const float shift = layer % 2 != 0 ? 0.25f : 0.0f;
    return Vector3f(float(inLayer % kPerSide - kPerSide / 2) * 1.2f + shift, 1.0f + float(layer) * 1.5f,
                    float(inLayer / kPerSide - kPerSide / 2) * 1.2f + shift);
}

// The component side of the settling test. The constructor builds the floor and the boxes and the
// destructor destroys them, so the block a scene is declared in decides when both happen relative
// to the timer.
struct ComponentScene
{
    ComponentScene()
    {
        GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
        floor->GetTransform().SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        // One unit thick and centred at y = -0.5, so its top face lies at y = 0. The peer
        // benchmark's floor has half extents 40, 0.5, 40 and must be changed along with this size.
        static_cast<BoxCollider*>(AddComponent(*floor, BoxCollider::GetTypeStatic()))->SetSize(Vector3f(80.0f, 1.0f, 80.0f));
        objects.push_back(floor);
        for (int i = 0; i < kBoxCount; ++i)
        {
            GameObject* go = CreateGameObject("Box", "Transform", nullptr);
            // The object is put in its start place before the body and the collider are added, so
            // neither is added at the origin and moved afterwards.
            go->GetTransform().SetPosition(BoxStart(i));
            AddComponent(*go, Rigidbody::GetTypeStatic());
            AddComponent(*go, BoxCollider::GetTypeStatic());
            objects.push_back(go);
        }
    }
    ~ComponentScene()
    {
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
    }
    // A copy would hold the same raw pointers, and its destructor would destroy every object a
    // second time.
    ComponentScene(const ComponentScene&) = delete;
    ComponentScene& operator=(const ComponentScene&) = delete;
    std::vector<GameObject*> objects;
};

// Bullet's own world with the settings the kit gives the components' bodies: mass 1, angular
// damping 0.05, friction 0.6, no restitution, the solver's 6 iterations, sleeping at the
// manager's threshold.
struct BulletWorld
{
    // The world keeps pointers to the four members named here. Members are constructed in
    // declaration order, so configuration, dispatcher, broadphase and solver must stay declared
    // above world.
    BulletWorld() : dispatcher(&configuration), world(&dispatcher, &broadphase, &solver, &configuration)
    {
        world.setGravity(btVector3(0.0f, -9.81f, 0.0f));
        // Bullet's own default is 10 iterations, which would give the peer more solver work per
        // step than the setting it is meant to match.
        world.getSolverInfo().m_numIterations = 6;
        // This is a Bullet global and not a member of this world, so the value stays in force for
        // every Bullet world in the process. At 1/60 s a step, 0.4 s is 24 steps of slow motion
        // before a body may go to sleep.
        gDeactivationTime = 0.4f; // the scene's wake-counter reset value
    }
    // The vectors are declared after world and so are destroyed before it. Taking each object out
    // first keeps the world's own destructor from walking pointers to freed bodies.
    ~BulletWorld()
    {
        for (auto& body : bodies)
            world.removeRigidBody(body.get());
        for (auto& object : statics)
            world.removeCollisionObject(object.get());
    }
    // The shape is stored before the object that points at it, and both are held through
    // unique_ptr, so growth of the vectors moves the owners but leaves the addresses Bullet holds
    // unchanged. The size is given as half extents: a unit box is 0.5 on each axis.
    void AddStaticBox(const btVector3& center, const btVector3& halfExtents)
    {
        shapes.push_back(std::make_unique<btBoxShape>(halfExtents));
        // A plain btCollisionObject is static by default, so it needs neither a mass nor an
        // inertia.
        statics.push_back(std::make_unique<btCollisionObject>());
        btCollisionObject& object = *statics.back();
        object.setCollisionShape(shapes.back().get());
        object.setWorldTransform(btTransform(btQuaternion::getIdentity(), center));
        object.setFriction(0.6f);
        world.addCollisionObject(&object);
    }
    void AddBody(const btVector3& center)
    {
        // One shape serves every body. It is a function static and not an entry in shapes, so it
        // outlives each BulletWorld that uses it.
        static btBoxShape s_Unit(btVector3(0.5f, 0.5f, 0.5f));
        btVector3 inertia;
        // For mass 1 and sides of 1 the inertia is (1 + 1) / 12, about 0.167, on each axis. Left
        // at zero, the bodies would not rotate on contact.
        s_Unit.calculateLocalInertia(1.0f, inertia);
        btRigidBody::btRigidBodyConstructionInfo info(1.0f, nullptr, &s_Unit, inertia);
        // With a null motion state Bullet takes the start pose from this field, and the steps have
        // no pose to write back to anything outside the body.
        info.m_startWorldTransform = btTransform(btQuaternion::getIdentity(), center);
        info.m_angularDamping = 0.05f;
        info.m_friction = 0.6f;
        // Bullet compares speeds, so the energy per unit mass is turned into one: v * v / 2 =
        // 0.005 gives v = sqrt(0.01) = 0.1, used for both linear and angular speed.
        const float threshold = std::sqrt(2.0f * 0.005f);
        info.m_linearSleepingThreshold = threshold;
        info.m_angularSleepingThreshold = threshold;
        bodies.push_back(std::make_unique<btRigidBody>(info));
        world.addRigidBody(bodies.back().get());
    }
    btDefaultCollisionConfiguration configuration;
    btCollisionDispatcher dispatcher;
    btDbvtBroadphase broadphase;
    btSequentialImpulseConstraintSolver solver;
    btDiscreteDynamicsWorld world;
    // The order of these three matters on destruction: bodies and statics go first, and the shapes
    // they point at go after them.
    std::vector<std::unique_ptr<btCollisionShape>> shapes;
    std::vector<std::unique_ptr<btCollisionObject>> statics;
    std::vector<std::unique_ptr<btRigidBody>> bodies;
};

// Bodies are spread over the manager's depth lists, so the count is summed over all of them. Call
// it while the scene still exists and outside the timed section.
int AwakeBodies()
{
    int awake = 0;
    for (int depth = 0; depth < PhysicsManager::kDepthListCount; ++depth)
        for (Rigidbody* body : s_Manager->GetDepthList(depth))
            awake += body->IsSleeping() ? 0 : 1;
    return awake;
}
} // namespace physics3dbenchmarks_detail

static void BM_SettleBoxesOurs(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    int awake = 0;
    for (auto _ : state)
    {
        // Building and tearing down 1,000 objects must not be measured. The inner block makes the
        // scene's destructor run at its closing brace, while the timer is still paused; without
        // the block it would run after ResumeTiming.
        state.PauseTiming();
        {
            ComponentScene scene;
            state.ResumeTiming();
            for (int i = 0; i < kStepsPerRun; ++i)
                s_Manager->FixedUpdate(kFixedStep);
            state.PauseTiming();
            // Read before the block ends, since the bodies are gone after it. Each iteration
            // overwrites the value, so the counter reports the last run.
            awake = AwakeBodies();
        }
        state.ResumeTiming();
    }
    state.counters["awake"] = awake;
    state.counters["steps"] = kStepsPerRun;
}
// The fixed iteration count becomes part of the reported name, as "SettleBoxes/ours/iterations:3".
// PrintRatios looks the result up under that full name, so the two must change together.
BENCHMARK(BM_SettleBoxesOurs)->Name("SettleBoxes/ours")->Unit(benchmark::kMillisecond)->Iterations(3);

static void BM_SettleBoxesPeer(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    int awake = 0;
    for (auto _ : state)
    {
        state.PauseTiming();
        {
            BulletWorld bullet;
            bullet.AddStaticBox(btVector3(0.0f, -0.5f, 0.0f), btVector3(40.0f, 0.5f, 40.0f));
            for (int i = 0; i < kBoxCount; ++i)
            {
                const Vector3f p = BoxStart(i);
                bullet.AddBody(btVector3(p.x, p.y, p.z));
            }
            state.ResumeTiming();
            // With zero as the maximum number of substeps, Bullet takes the given time as one
            // single step. It neither accumulates left-over time nor splits the step, so one call
            // here matches one FixedUpdate.
            for (int i = 0; i < kStepsPerRun; ++i)
                bullet.world.stepSimulation(kFixedStep, 0, kFixedStep);
            state.PauseTiming();
            // Reset for each run so that the counts do not add up over the iterations. The floor
            // is held in statics and is not counted.
            awake = 0;
            for (auto& body : bullet.bodies)
                awake += body->isActive() ? 1 : 0;
        }
        state.ResumeTiming();
    }
    state.counters["awake"] = awake;
    state.counters["steps"] = kStepsPerRun;
}
BENCHMARK(BM_SettleBoxesPeer)->Name("SettleBoxes/peer")->Unit(benchmark::kMillisecond)->Iterations(3);

namespace physics3dbenchmarks_detail
{
// 500 unit boxes along +x, 2 apart, each one a little off the ray's line so the boxes differ.
Vector3f RayBox(int i) { return Vector3f(2.0f * float(i + 1), 0.1f * float(i % 5 - 2), 0.1f * float(i % 3 - 1)); }
} // namespace physics3dbenchmarks_detail

static void BM_RaycastAllOurs(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    std::vector<GameObject*> objects;
    for (int i = 0; i < kRayColliders; ++i)
    {
        GameObject* go = CreateGameObject("Box", "Transform", nullptr);
        go->GetTransform().SetPosition(RayBox(i));
        AddComponent(*go, BoxCollider::GetTypeStatic());
        objects.push_back(go);
    }
    // Declared outside the loop so that one array serves every query and the last result can still
    // be counted afterwards.
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    PhysicsRaycast* raycast = GetPhysXRaycast();
    for (auto _ : state)
    {
        raycast->RaycastAll(Vector3f(0, 0, 0), Vector3f(1, 0, 0), std::numeric_limits<float>::infinity(), 0xFFFFFFFFu, 0, hits);
        benchmark::DoNotOptimize(hits.data());
    }
    state.counters["hits"] = double(hits.size());
    // The library may call this function several times while it settles on an iteration count.
    // Boxes left behind would add to the next call's scene and to later benchmarks.
    for (GameObject* go : objects)
        DestroyObjectHighLevel(go, true);
}
BENCHMARK(BM_RaycastAllOurs)->Name("RaycastAll/ours")->Unit(benchmark::kMicrosecond);

static void BM_RaycastAllPeer(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    BulletWorld bullet;
    for (int i = 0; i < kRayColliders; ++i)
    {
        const Vector3f p = RayBox(i);
        bullet.AddStaticBox(btVector3(p.x, p.y, p.z), btVector3(0.5f, 0.5f, 0.5f));
    }
    // No step is run in this benchmark, so the broad-phase boxes are brought up to date by hand
    // before the first ray.
    bullet.world.updateAabbs();
    // Bullet casts between two points and so needs a finite end. The last box is centred at x =
    // 1000 and ends at 1000.5, well inside the 1e6 used here.
    const btVector3 from(0, 0, 0), to(1e6f, 0, 0);
    size_t count = 0;
    for (auto _ : state)
    {
        // The callback appends each hit to its arrays, so a new one is made per query; a reused
        // one would carry the earlier hits along.
        btCollisionWorld::AllHitsRayResultCallback result(from, to);
        bullet.world.rayTest(from, to, result);
        count = size_t(result.m_collisionObjects.size());
        benchmark::DoNotOptimize(result.m_hitPointWorld.size());
    }
    state.counters["hits"] = double(count);
}
BENCHMARK(BM_RaycastAllPeer)->Name("RaycastAll/peer")->Unit(benchmark::kMicrosecond);


namespace physics3dbenchmarks_detail
{
constexpr int kVehicles = 20;

// 20 bodies on four wheel colliders each over a floor and a row of kerbs, the vehicles module
// installed for the scene's life.
struct VehicleScene
{
    VehicleScene()
    {
        // The vehicles module and its scene resources are in place before the first wheel collider
        // is added. The destructor takes them down in the opposite sense, after the objects are
        // gone.
        SetVehiclesModule(&GetVehicles3D());
        GetVehicles3D().CreateSceneResources();
        GameObject* floor = CreateGameObject("Floor", "Transform", nullptr);
        floor->GetTransform().SetPosition(Vector3f(0.0f, -0.5f, 0.0f));
        static_cast<BoxCollider*>(AddComponent(*floor, BoxCollider::GetTypeStatic()))->SetSize(Vector3f(200.0f, 1.0f, 200.0f));
        objects.push_back(floor);
        for (int v = 0; v < kVehicles; ++v)
        {
            GameObject* car = CreateGameObject("Car", "Transform", nullptr);
            // Five cars to a row, 6 units apart both ways: car 7 stands at x = 2 * 6 = 12 and z =
            // 1 * 6 = 6.
            car->GetTransform().SetPosition(Vector3f(float(v % 5) * 6.0f, 0.8f, float(v / 5) * 6.0f));
            bodies.push_back(static_cast<Rigidbody*>(AddComponent(*car, Rigidbody::GetTypeStatic())));
            objects.push_back(car);
            for (float x : { -0.8f, 0.8f })
                for (float z : { -1.2f, 1.2f })
                {
                    GameObject* wheel = CreateGameObject("Wheel", "Transform", nullptr);
                    // The parent is set before the local position, so the offset is measured from
                    // the car, and the WheelCollider is added last, under a car that already has
                    // its Rigidbody. Wheels are not recorded in objects, which lists just the
                    // floor and the cars.
                    wheel->GetTransform().SetParent(&car->GetTransform());
                    wheel->GetTransform().SetLocalPosition(Vector3f(x, 0.0f, z));
                    AddComponent(*wheel, WheelCollider::GetTypeStatic());
                }
        }
        // Read in a second loop, once every car has all four wheels. The pointers are copied out,
        // so a vehicle replaced later would leave this list stale.
        for (Rigidbody* body : bodies)
            vehicles.push_back(body->GetVehicleState().vehicle);
        // Sized to 80 entries before data() is handed to the batch below. The batch writes
        // straight into this storage, so the vector must not be resized while the batch is alive.
        results.assign(kVehicles * 4, physx::PxRaycastQueryResult());
        physx::PxBatchQueryDesc desc;
        desc.maxRaycasts = physx::PxU32(results.size());
        desc.raycastResults = results.data();
        desc.preFilterShader = &WheelRaycastFilter;
        batch = physx::PxCreateBatchQuery(*GetPhysicsScene(), desc);
        GetVehicles3D().Update(kFixedStep); // the shape tags
    }
    // The batch goes first because it refers to the scene and to the results vector. The objects
    // are destroyed while the module is still installed.
    ~VehicleScene()
    {
        batch->release();
        for (GameObject* go : objects)
            DestroyObjectHighLevel(go, true);
        GetVehicles3D().ReleaseSceneResources();
        SetVehiclesModule(nullptr);
    }
    VehicleScene(const VehicleScene&) = delete;
    VehicleScene& operator=(const VehicleScene&) = delete;
    std::vector<GameObject*> objects;
    std::vector<Rigidbody*> bodies;
    std::vector<physx::PxVehicleWheels*> vehicles;
    std::vector<physx::PxRaycastQueryResult> results;
    physx::PxBatchQuery* batch = nullptr;
};

// The batch's shader as a scene query filter, for the one-by-one rays.
struct ShaderAsFilter final : physx::PxQueryFilterCallback
{
    // The filter data the scene passes in is ignored; the shader gets the wheel's own data from
    // the ray member instead. The shader's constant block is passed as null with size 0.
    physx::PxQueryHitType::Enum preFilter(const physx::PxFilterData&, const physx::PxShape* shape, const physx::PxRigidActor*,
                                          physx::PxU32& flags) override
    {
        return WheelRaycastFilter(ray, shape->getQueryFilterData(), nullptr, 0, flags);
    }
    // Required by the interface, but the query in this benchmark asks for pre-filtering alone.
    physx::PxQueryHitType::Enum postFilter(const physx::PxFilterData&, const physx::PxQueryHit&) override { return physx::PxQueryHitType::eBLOCK; }
    // Has to be set to the wheel's filter data before each cast, since the callback has no other
    // way to learn which ray it serves.
    physx::PxFilterData ray;
};
} // namespace physics3dbenchmarks_detail

static void BM_SuspensionRaysBatch(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    VehicleScene scene;
    for (auto _ : state)
    {
        physx::PxVehicleSuspensionRaycasts(scene.batch, physx::PxU32(scene.vehicles.size()), scene.vehicles.data(), physx::PxU32(scene.results.size()),
                                           scene.results.data());
        benchmark::DoNotOptimize(scene.results.data());
    }
    // Every iteration overwrites the results, so counting after the loop gives the hits of the
    // last batch and keeps the count out of the timing.
    int hits = 0;
    for (const physx::PxRaycastQueryResult& r : scene.results)
        hits += r.hasBlock ? 1 : 0;
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SuspensionRaysBatch)->Name("SuspensionRays/ours")->Unit(benchmark::kMicrosecond);

static void BM_SuspensionRaysSingle(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    VehicleScene scene;
    // The rays the batch casts: from each wheel at full compression along its travel.
    physx::PxVehicleSuspensionRaycasts(scene.batch, physx::PxU32(scene.vehicles.size()), scene.vehicles.data(), physx::PxU32(scene.results.size()),
                                       scene.results.data());
    struct Ray
    {
        physx::PxVec3 start, dir;
        float length;
        physx::PxFilterData data;
    };
    std::vector<Ray> rays;
    for (physx::PxVehicleWheels* vehicle : scene.vehicles)
        for (physx::PxU32 k = 0; k < vehicle->getNbWheels(); ++k)
        {
            // The untimed batch call above leaves the ray it cast in each wheel's dynamic data.
            // Copying start, direction, length and filter data into a flat list means the timed
            // loop does nothing but cast.
            const auto& dyn = vehicle->mWheelsDynData.mWheels[k];
            rays.push_back(Ray{ dyn.rayStart, dyn.rayDir, dyn.rayLength, vehicle->mWheelsSimData.getSceneQueryFilterData(k) });
        }
    physx::PxScene& kitScene = *GetPhysicsScene();
    ShaderAsFilter filter;
    // Without ePREFILTER the scene would not call preFilter, and the rays would no longer be
    // filtered as the batch's are.
    const physx::PxQueryFilterData data(physx::PxFilterData(), physx::PxQueryFlag::eSTATIC | physx::PxQueryFlag::eDYNAMIC | physx::PxQueryFlag::ePREFILTER);
    int hits = 0;
    for (auto _ : state)
    {
        // Cleared for each pass, so the counter shows the hits of one set of 80 rays, comparable
        // with the batch's count.
        hits = 0;
        for (const Ray& ray : rays)
        {
            filter.ray = ray.data;
            // A buffer without room for touches holds just the closest blocking hit, which is what
            // hasBlock reports.
            physx::PxRaycastBuffer hit;
            kitScene.raycast(ray.start, ray.dir, ray.length, hit, physx::PxHitFlag::eDEFAULT, data, &filter);
            hits += hit.hasBlock ? 1 : 0;
        }
        benchmark::DoNotOptimize(hits);
    }
    state.counters["hits"] = hits;
}
BENCHMARK(BM_SuspensionRaysSingle)->Name("SuspensionRays/peer")->Unit(benchmark::kMicrosecond);

namespace physics3dbenchmarks_detail
{
constexpr int kClothSide = 32;
// Solver steps per second: at a frame of 1/60 s this makes two steps a frame, for the kit's cloth
// and for the plain loop alike.
constexpr float kClothFrequency = 120.0f;

// A scene description needs a filter shader to be valid. This one ignores its inputs and gives
// each pair the default contact handling.
physx::PxU32 ClothSceneShader(physx::PxU32, physx::PxFilterData, physx::PxU32, physx::PxFilterData, physx::PxU32& pairFlags)
{
    pairFlags = physx::PxPairFlag::eCONTACT_DEFAULT;
    return physx::PxFilterFlag::eDEFAULT;
}

// The grid's particles (top row fixed) and its triangles.
struct ClothGridData
{
    // Particle (x, y) has index y * 32 + x, with rows going down in steps of 0.1. An inverse
    // weight of 0 marks a particle that cannot be moved; the others have 1.
    ClothGridData()
    {
        for (int y = 0; y < kClothSide; ++y)
            for (int x = 0; x < kClothSide; ++x)
                particles.emplace_back(physx::PxVec3(float(x) * 0.1f, float(-y) * 0.1f, 0.0f), y == 0 ? 0.0f : 1.0f);
        for (int y = 0; y + 1 < kClothSide; ++y)
            for (int x = 0; x + 1 < kClothSide; ++x)
            {
                // For x = 2, y = 1 the corners are 34, 35, 66 and 67, giving triangles 34, 35, 66
                // and 35, 67, 66, which share the diagonal 35-66. The largest index is 1023, so 16
                // bits are enough.
                const uint16_t a = uint16_t(y * kClothSide + x), b = uint16_t(a + 1), c = uint16_t(a + kClothSide), d = uint16_t(c + 1);
                for (uint16_t i : { a, b, c, b, d, c })
                    indices.push_back(i);
            }
    }
    std::vector<physx::PxClothParticle> particles;
    std::vector<uint16_t> indices;
};
} // namespace physics3dbenchmarks_detail

static void BM_ClothFrameOurs(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    physx::PxPhysics& physics = *GetPhysicsObject();
    physx::PxSceneDesc sceneDesc(physics.getTolerancesScale());
    sceneDesc.gravity = physx::PxVec3(0, -9.81f, 0);
    sceneDesc.filterShader = &ClothSceneShader;
    physx::PxScene* clothScene = physics.createScene(sceneDesc);
    ClothGridData grid;
    physx::PxClothMeshDesc desc;
    // Positions and inverse masses are two views into the same particle array, each stepping by
    // the size of a whole particle, so grid must stay alive and unchanged while the fabric is
    // made.
    desc.points = physx::PxBoundedData{ &grid.particles[0].pos, sizeof(physx::PxClothParticle), physx::PxU32(grid.particles.size()) };
    desc.invMasses = physx::PxBoundedData{ &grid.particles[0].invWeight, sizeof(physx::PxClothParticle), physx::PxU32(grid.particles.size()) };
    // The stride of 6 bytes is one triangle of three 16-bit indices; it has to agree with the
    // index flag set below.
    desc.triangles = physx::PxBoundedData{ grid.indices.data(), 6, physx::PxU32(grid.indices.size() / 3) };
    desc.flags = physx::PxMeshFlag::e16_BIT_INDICES;
    physx::PxClothFabric* fabric = physx::PxClothFabricCreate(physics, desc, physx::PxVec3(0, -1, 0), true);
    physx::PxCloth* cloth = physics.createCloth(physx::PxTransform(), *fabric, grid.particles.data(), 0);
    cloth->setSolverFrequency(kClothFrequency);
    cloth->setTetherConfig(physx::PxClothTetherConfig(1.0f, 1.0f));
    clothScene->addActor(*cloth);
    for (auto _ : state)
    {
        // fetchResults(true) waits until the step is done, so the whole frame is timed, and it
        // must come before the next simulate. The cloth is not reset between iterations: each
        // frame goes on from the one before, as in the peer.
        clothScene->simulate(1.0f / 60.0f);
        clothScene->fetchResults(true);
    }
    cloth->release();
    fabric->release();
    clothScene->release();
}
BENCHMARK(BM_ClothFrameOurs)->Name("ClothFrame/ours")->Unit(benchmark::kMicrosecond);

static void BM_ClothFramePeer(benchmark::State& state)
{
    using namespace physics3dbenchmarks_detail;
    ClothGridData grid;
    // The same constraints as the fabric: every triangle edge once, the bending pairs across
    // shared edges, a tether from each free particle to its nearest fixed one.
    struct Edge
    {
        uint32_t a, b;
        float rest;
    };
    std::vector<Edge> edges, bends, tethers;
    // Maps each edge, smaller index first, to the corners facing it, so that both triangles on an
    // edge meet in one entry whichever way they run along it. Edge 35-66 collects corners 34 and
    // 67, which become a bending pair; an edge on the border has one corner and gives none.
    std::map<std::pair<uint32_t, uint32_t>, std::vector<uint32_t>> opposite;
    for (size_t t = 0; t < grid.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k)
        {
            const uint32_t a = grid.indices[t + size_t(k)], b = grid.indices[t + size_t((k + 1) % 3)], o = grid.indices[t + size_t((k + 2) % 3)];
            opposite[{ std::min(a, b), std::max(a, b) }].push_back(o);
        }
    auto rest = [&](uint32_t a, uint32_t b) { return (grid.particles[b].pos - grid.particles[a].pos).magnitude(); };
    for (const auto& [edge, corners] : opposite)
    {
        edges.push_back(Edge{ edge.first, edge.second, rest(edge.first, edge.second) });
        if (corners.size() == 2)
            bends.push_back(Edge{ corners[0], corners[1], rest(corners[0], corners[1]) });
    }
    // Indices 0 to 31 are the fixed top row, so the free particles start at kClothSide. The
    // nearest fixed particle is the one straight above: particle 100 (x = 4, y = 3) is tied to
    // particle 4 with a rest length of 0.3.
    for (uint32_t i = kClothSide; i < uint32_t(grid.particles.size()); ++i)
    {
        uint32_t best = 0;
        for (uint32_t f = 0; f < uint32_t(kClothSide); ++f)
            if (rest(i, f) < rest(i, best))
                best = f;
        tethers.push_back(Edge{ i, best, rest(i, best) });
    }
    std::vector<physx::PxClothParticle> current = grid.particles, previous = grid.particles;
    // 120 / 60 is 2 steps. The small subtraction keeps a rounding error just above a whole number
    // from being rounded up to an extra step.
    const int steps = int(std::ceil(kClothFrequency / 60.0f - 1e-4f));
    const float h = 1.0f / 60.0f / float(steps);
    const physx::PxVec3 push = physx::PxVec3(0, -9.81f, 0) * (h * h);
    // Moves both ends of each edge towards its rest length, shared by inverse weight. With rest
    // 0.1, length 0.12 and two free ends, each moves 0.01; if one end is fixed, the other moves
    // the full 0.02. Corrections are applied at once, so later edges in the list see them and the
    // list order affects the result.
    auto solve = [&](const std::vector<Edge>& list) {
        for (const Edge& e : list)
        {
            physx::PxClothParticle& a = current[e.a];
            physx::PxClothParticle& b = current[e.b];
            const float w = a.invWeight + b.invWeight;
            // Two fixed ends, as along the top row, have a weight sum of 0, which the division
            // below could not take.
            if (w <= 0.0f)
                continue;
            const physx::PxVec3 d = b.pos - a.pos;
            const float length = std::sqrt(d.dot(d));
            if (length < 1e-9f)
                continue;
            const physx::PxVec3 c = d * ((length - e.rest) / (length * w));
            a.pos = a.pos + c * a.invWeight;
            b.pos = b.pos - c * b.invWeight;
        }
    };
    for (auto _ : state)
    {
        for (int s = 0; s < steps; ++s)
        {
            for (size_t i = 0; i < current.size(); ++i)
            {
                if (current[i].invWeight <= 0.0f)
                    continue;
                const physx::PxVec3 p = current[i].pos;
                // Velocity is not stored: it is the difference between the current and previous
                // positions. The passes below change current alone, so their corrections carry
                // into the next step's velocity. Both arrays start equal, so the cloth starts at
                // rest.
                current[i].pos = p + (p - previous[i].pos) + push;
                previous[i].pos = p;
            }
            solve(edges);
            solve(bends);
            // Tethers act one way: they pull in a particle that is too far out and leave a closer
            // one alone. Only t.a moves, because t.b is a fixed particle.
            for (const Edge& t : tethers)
            {
                const physx::PxVec3 d = current[t.a].pos - current[t.b].pos;
                const float length = d.magnitude();
                if (length > t.rest)
                    current[t.a].pos = current[t.a].pos - d * ((length - t.rest) / length);
            }
        }
        benchmark::DoNotOptimize(current.data());
    }
}
BENCHMARK(BM_ClothFramePeer)->Name("ClothFrame/peer")->Unit(benchmark::kMicrosecond);

namespace physics3dbenchmarks_detail
{
// The names must match the registered ones exactly. A ratio is printed when both times are
// positive, which also keeps the divisor from being zero. Each is our time over the peer's, so a
// value below 1 means ours was faster.
void PrintRatios(const RatioReporter& reporter)
{
    const double settleOurs = reporter.Time("SettleBoxes/ours/iterations:3");
    const double settlePeer = reporter.Time("SettleBoxes/peer/iterations:3");
    if (settleOurs > 0 && settlePeer > 0)
        std::printf("\n1,000 boxes settling, FixedUpdate time / Bullet step time (target at most 1.3): %.2f\n", settleOurs / settlePeer);
    const double rayOurs = reporter.Time("RaycastAll/ours");
    const double rayPeer = reporter.Time("RaycastAll/peer");
    if (rayOurs > 0 && rayPeer > 0)
        std::printf("RaycastAll through 500 colliders / Bullet's ray test (target at most 1.5): %.2f\n", rayOurs / rayPeer);
    const double suspensionOurs = reporter.Time("SuspensionRays/ours");
    const double suspensionPeer = reporter.Time("SuspensionRays/peer");
    if (suspensionOurs > 0 && suspensionPeer > 0)
        std::printf("80 suspension rays, the batch / single kit raycasts (target at most 1.0): %.2f\n", suspensionOurs / suspensionPeer);
    const double clothOurs = reporter.Time("ClothFrame/ours");
    const double clothPeer = reporter.Time("ClothFrame/peer");
    if (clothOurs > 0 && clothPeer > 0)
        std::printf("A 1,024-particle cloth frame, the kit / a plain loop (target at most 1.5): %.2f\n", clothOurs / clothPeer);
}
} // namespace physics3dbenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    // The setup is handed over as a function to be run before the benchmarks, which rely on the
    // object model and s_Manager being ready.
    options.beforeRun = &physics3dbenchmarks_detail::SetUpObjectModel;
    return RunBenchmarkProgram(argc, argv, physics3dbenchmarks_detail::PrintRatios, options);
}
