/*
 * Drives the kit's PhysX-style interface through small scenes and checks what comes back:
 * start-up, filtering, contact and trigger reports, queries, cooked streams, forces, cloth and
 * joints. The fixture builds foundation, physics, extensions, cooking, a material and a scene in
 * that order, releases them in reverse, and then demands that the allocator has no block left out.
 * A typical test places bodies with Floor and Box, runs Step, and reads poses or the records that
 * the event and error callbacks gathered. Those records pile up for the whole test, so a test
 * clears them before a stage whose reports it counts afresh.
 */
#include "Platform/PhysicsKit/PhysicsKit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

using namespace physx;

namespace PhysicsKitTestsFile
{
// PhysX requires 16-byte aligned blocks from its allocator. The running count of blocks handed out
// is what lets the fixture's TearDown detect a leak.
class AlignedAllocator final : public PxAllocatorCallback
{
public:
    void* allocate(size_t size, const char*, const char*, int) override
    {
        ++live;
        // The size is rounded up because aligned_alloc wants a multiple of the alignment: 16 stays
        // 16, and 17 becomes (17 + 15) & ~15 = 32.
        return std::aligned_alloc(16, (size + 15) & ~size_t(15));
    }
    void deallocate(void* ptr) override
    {
        --live;
        std::free(ptr);
    }
    // Atomic because a scene with a dispatcher runs tasks on other threads, which may allocate at
    // the same time.
    std::atomic<int> live{ 0 };
};

// Keeps reports instead of printing them. The two vectors grow together, so messages[i] belongs to
// codes[i]; tests mostly count the codes to see that one refusal made exactly one report.
class RecordingErrors final : public PxErrorCallback
{
public:
    void reportError(PxErrorCode::Enum code, const char* message, const char*, int) override
    {
        codes.push_back(code);
        messages.push_back(message);
    }
    std::vector<PxErrorCode::Enum> codes;
    std::vector<std::string> messages;
};

// Runs each task on a thread of its own, as the engine's job workers would.
class ThreadDispatcher final : public PxCpuDispatcher
{
public:
    // Destroying a std::thread that is still joinable ends the program, so whatever was not joined
    // before is joined here.
    ~ThreadDispatcher() override { Join(); }
    // Waits for all tasks, including those submitted while it waits. It reads the size again under
    // the lock on each round, since a running task may submit another and grow the vector, and it
    // returns when the index passes the last thread.
    void Join()
    {
        for (size_t i = 0;; ++i)
        {
            std::thread t;
            {
                std::lock_guard<std::mutex> lock(mutex);
                if (i >= threads.size())
                    return;
                // The thread is moved out under the lock but joined after the lock is dropped. A
                // running task needs the same mutex to set ranOn or to submit more work, so
                // joining with it held would deadlock.
                t = std::move(threads[i]);
            }
            // Entries joined by an earlier call are left behind as empty threads. This check skips
            // them, so Join can be called again, as the destructor does after a test's own call.
            if (t.joinable())
                t.join();
        }
    }
    void submitTask(PxBaseTask& task) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The new thread first takes the mutex held here, so it cannot touch the dispatcher until
        // emplace_back has finished and submitTask lets go.
        threads.emplace_back([&task, this] {
            {
                std::lock_guard<std::mutex> inner(mutex);
                ranOn = std::this_thread::get_id();
            }
            task.run();
            // Release comes last: it passes control on to the task's continuation, and the task
            // may be gone or reused afterwards.
            task.release();
        });
    }
    // This is what the kit is told, not a cap: submitTask starts a new thread for every task.
    PxU32 getWorkerCount() const override { return 1; }
    std::mutex mutex;
    std::vector<std::thread> threads;
    // The thread of the task that most recently started. Read it after Join, when no task can
    // still be writing it.
    std::thread::id ranOn;
};

// Filter data word 0 bit 0 set on both shapes kills the pair; otherwise contacts report every
// touch event with points.
// Set by a test: every pair asked from then on is killed, whatever its data.
bool s_KillEveryPair = false;

// Gives the verdict for a pair. Both shapes must have bit 0 for a kill: words 1 and 3 kill the
// pair, words 1 and 2 let it collide. The kill is tested before the trigger case, so it silences
// triggers too, and it leaves pairFlags as they were.
PxU32 TestShader(PxU32 attributes0, PxFilterData data0, PxU32 attributes1, PxFilterData data1, PxU32& pairFlags)
{
    if (s_KillEveryPair || ((data0.word0 & 1) && (data1.word0 & 1)))
        return PxFilterFlag::eKILL;
    // The attributes are joined because either side may be the trigger.
    if ((attributes0 | attributes1) & kPxFilterObjectTrigger)
    {
        pairFlags = PxPairFlag::eTRIGGER_DEFAULT;
        return PxFilterFlag::eDEFAULT;
    }
    // Reports have to be asked for pair by pair: the notify flags are what bring found, persists
    // and lost to onContact, and the last flag makes the contact points available for
    // extractContacts.
    pairFlags = PxPairFlag::eCONTACT_DEFAULT | PxPairFlag::eNOTIFY_TOUCH_FOUND | PxPairFlag::eNOTIFY_TOUCH_PERSISTS | PxPairFlag::eNOTIFY_TOUCH_LOST |
                PxPairFlag::eNOTIFY_CONTACT_POINTS;
    return PxFilterFlag::eDEFAULT;
}

// One record for contacts and triggers alike. For a trigger, a is the trigger shape, b the other
// one, points is 0 and normal is zero. The shape pointers are for comparing, not for reading,
// since a reported shape may have been removed.
struct Event
{
    std::string kind; // "found", "persists", "lost", "trigger found", "trigger lost"
    const PxShape* a;
    const PxShape* b;
    PxU32 points;
    PxVec3 normal;
    uint16_t flags;
    // The thread the callback ran on, which the threaded test compares with the thread that
    // fetched.
    std::thread::id thread;
};

// Turns the simulation callbacks into plain records in the order they arrive. MakeScene hands the
// same object to any scene it makes, so reports from a replacement scene join the earlier ones.
class RecordingEvents final : public PxSimulationEventCallback
{
public:
    void onConstraintBreak(PxConstraintInfo* constraints, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            broken.push_back(constraints[i].externalReference);
    }
    // The externalReference of each broken constraint; for the breaking joint, the test expects
    // its userData pointer here.
    std::vector<void*> broken;
    void onWake(PxActor**, PxU32) override {}
    void onSleep(PxActor**, PxU32) override {}
    void onContact(const PxContactPairHeader&, const PxContactPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
        {
            const PxContactPair& p = pairs[i];
            // A pair may carry several event bits, and the first match wins: found before
            // persists, and anything else is recorded as lost.
            const char* kind = (p.events & PxPairFlag::eNOTIFY_TOUCH_FOUND)      ? "found"
                               : (p.events & PxPairFlag::eNOTIFY_TOUCH_PERSISTS) ? "persists"
                                                                                 : "lost";
            // Sized from the pair's own count. A pair without points leaves the vector empty,
            // which is why the normal below falls back to a zero vector instead of reading pts[0].
            std::vector<PxContactPairPoint> pts(p.contactCount);
            p.extractContacts(pts.data(), p.contactCount);
            events.push_back({ kind, p.shapes[0], p.shapes[1], p.contactCount, pts.empty() ? PxVec3() : pts[0].normal, p.flags, std::this_thread::get_id() });
        }
    }
    void onTrigger(PxTriggerPair* pairs, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            events.push_back({ pairs[i].status == PxPairFlag::eNOTIFY_TOUCH_FOUND ? "trigger found" : "trigger lost", pairs[i].triggerShape,
                               pairs[i].otherShape, 0, PxVec3(), pairs[i].flags, std::this_thread::get_id() });
    }
    size_t Count(const std::string& kind) const
    {
        size_t n = 0;
        for (const Event& e : events)
            n += e.kind == kind;
        return n;
    }
    std::vector<Event> events;
};

// Serves both halves of a cooking round trip: writes append at the end while reads move their own
// cursor, so a mesh can be cooked into it and then created from it without a rewind. Once read to
// the end, it yields 0 bytes until at is set back.
class BufferStream final : public PxInputStream, public PxOutputStream
{
public:
    PxU32 write(const void* src, PxU32 count) override
    {
        bytes.insert(bytes.end(), static_cast<const unsigned char*>(src), static_cast<const unsigned char*>(src) + count);
        return count;
    }
    PxU32 read(void* dest, PxU32 count) override
    {
        // Clamps to what is left: with 63 bytes and the cursor at 62, a request for 4 copies 1
        // byte and returns 1. The broken-stream test relies on such short reads.
        const PxU32 n = PxU32(std::min<size_t>(count, bytes.size() - at));
        std::memcpy(dest, bytes.data() + at, n);
        at += n;
        return n;
    }
    std::vector<unsigned char> bytes;
    size_t at = 0;
};

// Each test gets its own kit. googletest calls TearDown even when an assertion in SetUp failed, so
// the pointers start as null and TearDown tests them before releasing.
class PhysicsKitTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The foundation keeps using allocator and errors until it is released, so both are
        // fixture members that outlive it.
        foundation = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
        ASSERT_NE(foundation, nullptr);
        physics = PxCreatePhysics(PX_PHYSICS_VERSION, *foundation, PxTolerancesScale());
        ASSERT_NE(physics, nullptr);
        // The extensions need a live physics object, and must be closed before it is released.
        ASSERT_TRUE(PxInitExtensions(*physics));
        cooking = PxCreateCooking(PX_PHYSICS_VERSION, *foundation, PxCookingParams(PxTolerancesScale()));
        material = physics->createMaterial(0.6f, 0.6f, 0.0f);
        scene = MakeScene(nullptr);
    }
    // Releases in the reverse order of SetUp, because each object was made from the ones before
    // it.
    void TearDown() override
    {
        if (scene)
            scene->release();
        if (cooking)
            cooking->release();
        PxCloseExtensions();
        if (physics)
            physics->release();
        if (foundation)
            foundation->release();
        // Checked after the foundation is gone, as its own blocks count too. The material and many
        // test bodies are not released by hand, so this also demands that releasing the scene and
        // the physics frees them.
        EXPECT_EQ(allocator.live.load(), 0) << "every block the kit took was given back";
    }
    // Makes a scene with the tests' gravity, shader and event recorder. A test that wants a
    // different scene must release the current one and store the new one in scene, so that the
    // helpers and TearDown use it.
    PxScene* MakeScene(PxCpuDispatcher* dispatcher)
    {
        PxSceneDesc desc(physics->getTolerancesScale());
        desc.gravity = PxVec3(0.0f, -9.81f, 0.0f);
        desc.filterShader = TestShader;
        desc.cpuDispatcher = dispatcher;
        desc.simulationEventCallback = &events;
        return physics->createScene(desc);
    }
    PxRigidStatic* Floor()
    {
        // The centre is at -0.5 and the half height is 0.5, so the top face lies at y = 0 and a
        // box of half size 0.5 rests with its centre at 0.5.
        PxRigidStatic* floor = physics->createRigidStatic(PxTransform(PxVec3(0.0f, -0.5f, 0.0f)));
        floorShape = floor->createShape(PxBoxGeometry(PxVec3(20.0f, 0.5f, 20.0f)), &material, 1, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
        scene->addActor(*floor);
        return floor;
    }
    // Adds a cube that collides and can be queried. Its mass is 1 whatever its size, which keeps
    // expected forces simple: its weight is 9.81.
    PxRigidDynamic* Box(const PxVec3& at, float half = 0.5f)
    {
        PxRigidDynamic* box = physics->createRigidDynamic(PxTransform(at));
        box->createShape(PxBoxGeometry(PxVec3(half, half, half)), &material, 1, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE);
        // Inertia is worked out from the attached shapes, so this has to follow createShape.
        PxRigidBodyExt::setMassAndUpdateInertia(*box, 1.0f);
        scene->addActor(*box);
        return box;
    }
    // Advances the current scene in fixed steps, by default a sixtieth of a second, so Step(60) is
    // one second. A failed assertion in here ends this helper but not the test that called it.
    void Step(int steps = 1, float dt = 1.0f / 60.0f)
    {
        for (int i = 0; i < steps; ++i)
        {
            scene->simulate(dt);
            // Each simulate needs its fetch before the next one may start. Passing true waits for
            // the step to finish, and the event callbacks run inside this call.
            ASSERT_TRUE(scene->fetchResults(true));
        }
    }
    PxTriangleMesh* CookQuad(float size, bool withDegenerate)
    {
        // Two triangles of y = 0, front up (clockwise seen from above), with a degenerate one first
        // when asked, so the kit's triangles are the source's 1 and 2.
        const PxVec3 points[] = { PxVec3(-size, 0, -size), PxVec3(-size, 0, size), PxVec3(size, 0, size), PxVec3(size, 0, -size) };
        // For size 1 the first triangle's edges from point 0 are (0, 0, 2) and (2, 0, 2), whose
        // cross product (0, 4, 0) points up along +y, the side from which the ray test expects
        // hits.
        std::vector<uint16_t> indices = { 0, 1, 2, 0, 2, 3 };
        // The triangle 0, 0, 1 repeats a corner and has no area, so cooking drops it. Put first,
        // it shifts the numbers of the others, which makes the remap table worth checking.
        if (withDegenerate)
            indices.insert(indices.begin(), { 0, 0, 1 });
        PxTriangleMeshDesc desc;
        desc.points.data = points;
        desc.points.count = 4;
        desc.points.stride = sizeof(PxVec3);
        desc.triangles.data = indices.data();
        desc.triangles.count = PxU32(indices.size() / 3);
        // Three 16-bit indices take 6 bytes; the flag below has to agree, or the cooker would read
        // them as 32-bit.
        desc.triangles.stride = 6;
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        BufferStream stream;
        // An EXPECT, because googletest's ASSERT macros cannot be used in a function that returns
        // a value. Callers test the returned mesh for null instead.
        EXPECT_TRUE(cooking->cookTriangleMesh(desc, stream));
        return physics->createTriangleMesh(stream);
    }
    // Cooks the eight corners of a cube and one point inside it. Bits 0, 1 and 2 of i choose the
    // signs of x, y and z: i = 5 gives (half, -half, half).
    PxConvexMesh* CookCube(float half)
    {
        std::vector<PxVec3> points;
        for (int i = 0; i < 8; ++i)
            points.emplace_back(i & 1 ? half : -half, i & 2 ? half : -half, i & 4 ? half : -half);
        points.emplace_back(0.0f, 0.0f, 0.0f); // inside: the hull drops it
        PxConvexMeshDesc desc;
        desc.points.data = points.data();
        desc.points.count = PxU32(points.size());
        desc.points.stride = sizeof(PxVec3);
        desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
        BufferStream stream;
        EXPECT_TRUE(cooking->cookConvexMesh(desc, stream));
        return physics->createConvexMesh(stream);
    }

    // First, so it outlives the kit's objects: in a program whose earlier tests started the
    // engine, the engine's foundation waits aside while the test has its own.
    PxFoundationSetAside engineFoundation;
    AlignedAllocator allocator;
    RecordingErrors errors;
    RecordingEvents events;
    PxFoundation* foundation = nullptr;
    PxPhysics* physics = nullptr;
    PxCooking* cooking = nullptr;
    PxMaterial* material = nullptr;
    PxScene* scene = nullptr;
    // Null until Floor is called, and then the shape of the latest floor.
    PxShape* floorShape = nullptr;
};
} // namespace PhysicsKitTestsFile
using namespace PhysicsKitTestsFile;

// Two refusals are expected, one for the version and one for the second foundation, each with one
// error report; that makes the count of 2 at the end.
TEST(PhysicsKitStartUp, RefusesAWrongVersionAndASecondFoundation)
{
    PxFoundationSetAside engineFoundation;
    AlignedAllocator allocator;
    RecordingErrors errors;
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION + 1, allocator, errors), nullptr);
    PxFoundation* first = PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(PxCreateFoundation(PX_PHYSICS_VERSION, allocator, errors), nullptr);
    // The refused attempt must leave the first foundation in place.
    EXPECT_EQ(PxGetFoundation(), first);
    first->release();
    EXPECT_EQ(PxGetFoundation(), nullptr);
    EXPECT_EQ(errors.codes.size(), 2u);
}

// The kit brings a default material of its own at index 0, so the one from SetUp is second and the
// count is 2. With 0.2 and 0.8 the modes give: average 0.5, minimum 0.2, product 0.16, maximum
// 0.8.
TEST_F(PhysicsKitTest, MaterialsListTheDefaultFirstAndCombineByTheLargerMode)
{
    ASSERT_EQ(physics->getNbMaterials(), 2u);
    PxMaterial* list[2] = {};
    ASSERT_EQ(physics->getMaterials(list, 2), 2u);
    EXPECT_EQ(list[1], material);

    // PhysX orders the modes average, min, multiply, max, and the later one of the two is used for
    // the pair: min with average gives min, so 0.2.
    struct Case
    {
        PxCombineMode::Enum a, b;
        float expected;
    } cases[] = {
        { PxCombineMode::eAVERAGE, PxCombineMode::eAVERAGE, 0.5f },  { PxCombineMode::eMIN, PxCombineMode::eAVERAGE, 0.2f },
        { PxCombineMode::eAVERAGE, PxCombineMode::eMULTIPLY, 0.16f }, { PxCombineMode::eMIN, PxCombineMode::eMAX, 0.8f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.a) * 10 + int(c.b));
        EXPECT_NEAR(PxCombineMaterialValues(0.2f, c.a, 0.8f, c.b), c.expected, 1e-6f);
    }
    list[1]->release();
    EXPECT_EQ(physics->getNbMaterials(), 1u);
    // The fixture's material was just released, so the member is pointed at the default one to
    // keep it from dangling.
    material = list[0];
}

TEST_F(PhysicsKitTest, ABoxFallsRestsOnTheFloorAndSleeps)
{
    Floor();
    PxRigidDynamic* box = Box(PxVec3(0.0f, 3.0f, 0.0f));
    EXPECT_NEAR(box->getMass(), 1.0f, 1e-6f);
    // A solid cube of side 1 and mass 1 has inertia (1 + 1) / 12 = 1/6 about each axis.
    EXPECT_NEAR(box->getMassSpaceInertiaTensor().x, 1.0f / 6.0f, 1e-4f);
    // Half a second of free fall covers about 1.27 units, which takes the box from 3 to about
    // 1.73.
    Step(30);
    EXPECT_LT(box->getGlobalPose().p.y, 2.0f) << "it falls";
    // Five more seconds leave time to land, settle and stay slow long enough to fall asleep.
    Step(300);
    EXPECT_NEAR(box->getGlobalPose().p.y, 0.5f, 0.05f);
    EXPECT_LT(box->getLinearVelocity().magnitude(), 0.05f);
    EXPECT_TRUE(box->isSleeping());
    box->wakeUp();
    EXPECT_FALSE(box->isSleeping());
    PxSimulationStatistics stats;
    scene->getSimulationStatistics(stats);
    EXPECT_EQ(stats.nbDynamicBodies, 1u);
    EXPECT_EQ(scene->getNbActors(PxActorTypeFlag::eRIGID_STATIC), 1u);
}

// The box starts exactly on the floor, so the first report is found and later steps report
// persists. Lifting it far away must then give one lost report and nothing else.
TEST_F(PhysicsKitTest, TouchesAreFoundPersistAndAreLostAcrossSteps)
{
    Floor();
    PxRigidDynamic* box = Box(PxVec3(0.0f, 0.5f, 0.0f));
    Step(10);
    ASSERT_GE(events.events.size(), 2u);
    EXPECT_EQ(events.events[0].kind, "found");
    EXPECT_GT(events.events[0].points, 0u);
    // The normal points from the second shape towards the first.
    const bool boxFirst = events.events[0].a != floorShape;
    // The order of the two shapes in a report is not assumed: seen from the floor towards the box
    // the normal is +y, and it flips when the floor is listed first.
    EXPECT_NEAR(events.events[0].normal.y, boxFirst ? 1.0f : -1.0f, 1e-3f);
    EXPECT_EQ(events.Count("found"), 1u);
    EXPECT_GE(events.Count("persists"), 1u);
    events.events.clear();
    // Moving the body directly gives no report by itself; the next step notices that the touch has
    // ended.
    box->setGlobalPose(PxTransform(PxVec3(0.0f, 10.0f, 0.0f)));
    Step();
    ASSERT_EQ(events.events.size(), 1u);
    EXPECT_EQ(events.events[0].kind, "lost");
    // Both shapes still exist, so neither may be marked as removed.
    EXPECT_EQ(events.events[0].flags & (PxContactPairFlag::eREMOVED_SHAPE_0 | PxContactPairFlag::eREMOVED_SHAPE_1), 0);
}

// The extensions' filter shader: triggers report touches, other pairs collide unless the group
// table keeps their groups (bits 0-4 of word0) apart.
TEST(PhysicsKitExtensions, TheDefaultFilterShaderPairsByCollisionGroup)
{
    // The group table is shared by the whole process. It is set as (3, 5) and read as (5, 3) below
    // to show that the order of the groups does not matter.
    PxSetGroupCollisionFlag(3, 5, false);
    struct Case
    {
        const char* name;
        PxU32 attributes0, word0a, attributes1, word0b;
        PxU32 filterFlags, pairFlags;
    };
    // The fourth row uses 5 | 64 = 69, whose low five bits are still 5, so higher bits must not
    // change the group. The trigger row uses the same separated groups 3 and 5 and still expects a
    // touch report.
    const Case cases[] = {
        { "two shapes of group 0", 0, 0, 0, 0, PxFilterFlag::eDEFAULT, PxPairFlag::eCONTACT_DEFAULT },
        { "groups the table lets collide", 0, 3, 0, 4, PxFilterFlag::eDEFAULT, PxPairFlag::eCONTACT_DEFAULT },
        { "groups the table keeps apart", 0, 3, 0, 5, PxFilterFlag::eSUPPRESS, 0 },
        { "the same, the other way round and above bit 4", 0, 5 | 64, 0, 3, PxFilterFlag::eSUPPRESS, 0 },
        { "a trigger, whatever the groups", kPxFilterObjectTrigger, 3, 0, 5, PxFilterFlag::eDEFAULT, PxPairFlag::eTRIGGER_DEFAULT },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Starts at 0, the value a suppressed pair is expected to end with.
        PxU32 pairFlags = 0;
        EXPECT_EQ(c.filterFlags, PxDefaultSimulationFilterShader(c.attributes0, PxFilterData(c.word0a, 0, 0, 0), c.attributes1,
                                                                 PxFilterData(c.word0b, 0, 0, 0), pairFlags));
        EXPECT_EQ(c.pairFlags, pairFlags);
    }
    EXPECT_FALSE(PxGetGroupCollisionFlag(5, 3));
    // Puts the table back, or later tests that use this shader would find groups 3 and 5 apart.
    PxSetGroupCollisionFlag(3, 5, true);
    EXPECT_TRUE(PxGetGroupCollisionFlag(5, 3));
    // Five bits give the groups 0 to 31, so 32 is out of range and must read as not colliding.
    EXPECT_FALSE(PxGetGroupCollisionFlag(32, 0)) << "no such group";
}

TEST_F(PhysicsKitTest, TheFilterShaderDecidesEachShapePair)
{
    // Two shapes on one body, one below the other: the lower one's pair with the floor is killed,
    // so it sinks into the floor and the body rests on the upper one.
    Floor();
    // The floor's bit alone kills nothing: the kept shape has word 0, so its pair with the floor
    // still collides.
    floorShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* body = physics->createRigidDynamic(PxTransform(PxVec3(0.0f, 1.0f, 0.0f)));
    PxShape* killed = body->createShape(PxBoxGeometry(PxVec3(0.25f, 0.25f, 0.25f)), &material, 1, PxShapeFlag::eSIMULATION_SHAPE);
    // Places this shape's centre 0.5 below the body. When the body rests at 0.25, that centre is
    // at -0.25, sunk into the floor.
    killed->setLocalPose(PxTransform(PxVec3(0.0f, -0.5f, 0.0f)));
    killed->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxShape* kept = body->createShape(PxBoxGeometry(PxVec3(0.25f, 0.25f, 0.25f)), &material, 1, PxShapeFlag::eSIMULATION_SHAPE);
    // Called after both shapes are attached so that mass and inertia cover the pair of them.
    PxRigidBodyExt::setMassAndUpdateInertia(*body, 1.0f);
    scene->addActor(*body);
    Step(240);
    for (const Event& e : events.events)
        EXPECT_TRUE(e.a != killed && e.b != killed) << "a killed pair reports nothing";
    EXPECT_TRUE(std::any_of(events.events.begin(), events.events.end(), [&](const Event& e) { return e.kind == "found" && (e.a == kept || e.b == kept); }));
    // Resting on the killed shape would hold the body at 0.75; the kept one holds it at 0.25.
    EXPECT_NEAR(body->getGlobalPose().p.y, 0.25f, 0.05f);
}

TEST_F(PhysicsKitTest, ABodyOfOneShapeIsFilteredUpFrontAndAgainWhenItsDataChanges)
{
    // A body of one shape collides as that shape, so the filter decides its pairs up front: a
    // killed one falls through the floor unreported, and a resting one whose data changes to
    // killed loses its touch and falls through.
    Floor();
    floorShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* killed = Box(PxVec3(-3.0f, 0.5f, 0.0f));
    PxShape* killedShape = nullptr;
    killed->getShapes(&killedShape, 1);
    // Set after Box has added the body but before the first step, so no touch can be reported
    // under the old data.
    killedShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    PxRigidDynamic* resting = Box(PxVec3(3.0f, 0.5f, 0.0f));
    PxShape* restingShape = nullptr;
    resting->getShapes(&restingShape, 1);
    Step(30);
    for (const Event& e : events.events)
        EXPECT_TRUE(e.a != killedShape && e.b != killedShape) << "a killed pair reports nothing";
    // Half a second of free fall takes it from 0.5 to about -0.77, which contact with the floor
    // would have prevented.
    EXPECT_LT(killed->getGlobalPose().p.y, -0.5f);
    EXPECT_NEAR(resting->getGlobalPose().p.y, 0.5f, 0.05f);
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events[0].kind, "found");
    EXPECT_EQ(events.events[0].a, restingShape) << "the body's shape comes first against a static";
    EXPECT_NEAR(events.events[0].normal.y, 1.0f, 1e-3f);

    // Clears the found report, so the check below sees whether the changed data alone ends the
    // touch.
    events.events.clear();
    restingShape->setSimulationFilterData(PxFilterData(1, 0, 0, 0));
    // The box may have fallen asleep while resting, and a sleeping body would not start to fall.
    resting->wakeUp();
    Step(30);
    ASSERT_FALSE(events.events.empty());
    EXPECT_EQ(events.events[0].kind, "lost");
    EXPECT_EQ(events.Count("found"), 0u);
    EXPECT_LT(resting->getGlobalPose().p.y, -0.5f);
}

// The shader's verdicts are kept until a shape changes; re-filtering an actor asks again for
// each of its shapes' pairs.
TEST_F(PhysicsKitTest, ReFilteringAnActorAsksTheShaderAgain)
{
    Floor();
    PxRigidDynamic* resting = Box(PxVec3(0.0f, 0.5f, 0.0f));
    Step(30);
    ASSERT_EQ(events.Count("found"), 1u);
    // Changes what the shader would answer without changing any shape's data, so the kit has no
    // sign that its kept verdict is out of date.
    s_KillEveryPair = true;
    events.events.clear();
    resting->wakeUp();
    Step(10);
    EXPECT_NEAR(resting->getGlobalPose().p.y, 0.5f, 0.05f) << "the kept verdict still lets it rest";
    // Drops the kept verdicts. The next step asks the shader, gets a kill, reports the touch as
    // lost and lets the box fall.
    scene->resetFiltering(*resting);
    resting->wakeUp();
    Step(30);
    // Reset before the checks: the flag is global and would otherwise kill the pairs of later
    // tests.
    s_KillEveryPair = false;
    EXPECT_EQ(events.Count("lost"), 1u);
    EXPECT_LT(resting->getGlobalPose().p.y, -0.5f);
    // An actor of no scene is left alone.
    PxRigidStatic* loose = physics->createRigidStatic(PxTransform(PxVec3(0, 0, 0)));
    scene->resetFiltering(*loose);
    loose->release();
}

// Ends a trigger touch in two ways and expects the flags to tell them apart. Both cases share one
// scene, so each one clears the events first and releases its actors last.
TEST_F(PhysicsKitTest, TriggersReportFoundAndLostAndARemovedShapeIsMarked)
{
    struct Case
    {
        const char* name;
        bool removeTrigger; // otherwise the body leaves
    } cases[] = { { "body leaves", false }, { "trigger removed", true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        events.events.clear();
        PxRigidStatic* zone = physics->createRigidStatic(PxTransform(PxVec3(0.0f, 0.0f, 0.0f)));
        PxShape* trigger = zone->createShape(PxSphereGeometry(1.0f), &material, 1, PxShapeFlag::eTRIGGER_SHAPE);
        scene->addActor(*zone);
        // A ball of radius 0.2 centred 0.2 above the middle of a zone of radius 1 lies wholly
        // inside it, so the overlap exists from the first step.
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0.0f, 0.2f, 0.0f)));
        ball->createShape(PxSphereGeometry(0.2f), &material, 1, PxShapeFlag::eSIMULATION_SHAPE);
        // Without gravity, any movement of the ball would have to come from the trigger pushing
        // it, which the height check at the end rules out.
        ball->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        scene->addActor(*ball);
        Step(2);
        ASSERT_EQ(events.Count("trigger found"), 1u);
        EXPECT_EQ(events.events[0].a, trigger);
        EXPECT_EQ(events.Count("found"), 0u) << "a trigger makes no contact";
        if (c.removeTrigger)
            zone->detachShape(*trigger);
        else
            ball->setGlobalPose(PxTransform(PxVec3(10.0f, 0.0f, 0.0f)));
        Step();
        ASSERT_EQ(events.Count("trigger lost"), 1u);
        // A trigger that was taken away must be marked as removed; when the ball simply left, both
        // shapes remain and the flags are 0.
        EXPECT_EQ(events.events.back().flags, c.removeTrigger ? PxTriggerPairFlag::eREMOVED_SHAPE_TRIGGER : 0);
        EXPECT_NEAR(ball->getGlobalPose().p.y, c.removeTrigger ? 0.2f : 0.0f, 1e-3f) << "no gravity, no push";
        ball->release();
        zone->release();
    }
}

// Casts one ray at a time against a bare geometry with a pose, so no scene or filter takes part.
// Expected distances follow from the sizes set up before the table.
TEST_F(PhysicsKitTest, RaysHitEachGeometryAtTheirSurface)
{
    PxTriangleMesh* quad = CookQuad(2.0f, true);
    ASSERT_NE(quad, nullptr);
    ASSERT_EQ(quad->getNbTriangles(), 2u);
    EXPECT_EQ(quad->getTrianglesRemap()[0], 1u);
    EXPECT_EQ(quad->getTrianglesRemap()[1], 2u);
    PxConvexMesh* cube = CookCube(0.5f);
    ASSERT_NE(cube, nullptr);
    EXPECT_EQ(cube->getNbVertices(), 8u);
    // A 3 x 3 field, rows along x, one unit apart, every sample 0 but (1, 1) = 2 and (2, 2) = 2:
    // the cell (1..2, 1..2) is split along its (1, 1)-(2, 2) diagonal, so it is 2 high along it.
    const int16_t samples[9] = { 0, 0, 0, 0, 2, 0, 0, 0, 2 };
    // Samples are stored row by row, so index 4 is (1, 1) and index 8 is (2, 2).
    PxHeightFieldDesc fieldDesc;
    fieldDesc.nbRows = 3;
    fieldDesc.nbColumns = 3;
    fieldDesc.samples.data = samples;
    fieldDesc.samples.stride = sizeof(int16_t);
    PxHeightField* field = physics->createHeightField(fieldDesc);
    ASSERT_NE(field, nullptr);
    EXPECT_EQ(field->getSample(2, 2), 2);
    PxHeightFieldGeometry fieldGeometry;
    fieldGeometry.heightField = field;

    // The quad spans -2 to 2 at y = 0, split where x = z. The ray at (1, -0.5) meets the kit's
    // triangle 1 and the one at (-1, 0.5) its triangle 0; faces are numbered as the kit holds
    // them, not as in the source.
    PxTriangleMeshGeometry meshGeometry(quad, PxMeshScale());
    // The scale doubles the cube's half size from 0.5 to 1, so with its centre 10 away the ray
    // hits at 9.
    PxConvexMeshGeometry hullGeometry(cube, PxMeshScale(PxVec3(2.0f, 2.0f, 2.0f), PxQuat()));
    struct Case
    {
        const char* name;
        const PxGeometry* geometry;
        PxTransform pose;
        PxVec3 origin, dir;
        bool hit;
        float distance;
        PxVec3 normal;
        PxU32 face;
    };
    PxSphereGeometry sphere(1.0f);
    PxBoxGeometry box(PxVec3(1.0f, 2.0f, 3.0f));
    // Radius 0.5 and half height 1 along x, so the ends reach 1.5. From 5 away the end is hit at
    // 3.5; a ray at x = 0.9 still meets the straight side at 5 - 0.5 = 4.5, and one at x = 1.6
    // passes by.
    PxCapsuleGeometry capsule(0.5f, 1.0f);
    // Sine and cosine of 45 degrees, the half angle of a quarter turn about y. That turn brings
    // the box's z half size of 3 onto x, hence 10 - 3 = 7 in the turned row.
    const float s = std::sqrt(0.5f);
    // A ray that starts inside a solid hits at distance 0 with a normal against its direction. Off
    // the field's diagonal, at (1.75, 1.25), the corners weigh 0.25 x 2, 0.25 x 2 and 0.5 x 0, so
    // the height is 1 and the distance 9. The moved field is hit at its local (0.5, 0.5), height
    // 1, raised by 1, so the distance is 10 - 2 = 8.
    const Case cases[] = {
        { "sphere", &sphere, PxTransform(PxVec3(0, 0, 5)), PxVec3(0, 0, 0), PxVec3(0, 0, 1), true, 4.0f, PxVec3(0, 0, -1), 0xFFFFFFFFu },
        { "sphere missed", &sphere, PxTransform(PxVec3(0, 2, 5)), PxVec3(0, 0, 0), PxVec3(0, 0, 1), false, 0, PxVec3(), 0 },
        { "sphere behind", &sphere, PxTransform(PxVec3(0, 0, -5)), PxVec3(0, 0, 0), PxVec3(0, 0, 1), false, 0, PxVec3(), 0 },
        { "from inside a sphere", &sphere, PxTransform(PxVec3(0, 0, 0.5f)), PxVec3(0, 0, 0), PxVec3(0, 0, 1), true, 0.0f, PxVec3(0, 0, -1), 0xFFFFFFFFu },
        { "box face", &box, PxTransform(PxVec3(10, 0, 0)), PxVec3(0, 0, 0), PxVec3(1, 0, 0), true, 9.0f, PxVec3(-1, 0, 0), 0xFFFFFFFFu },
        { "turned box", &box, PxTransform(PxVec3(10, 0, 0), PxQuat(0, s, 0, s)), PxVec3(0, 0, 0), PxVec3(1, 0, 0), true, 7.0f, PxVec3(-1, 0, 0), 0xFFFFFFFFu },
        { "from inside a box", &box, PxTransform(PxVec3()), PxVec3(0.5f, 0, 0), PxVec3(1, 0, 0), true, 0.0f, PxVec3(-1, 0, 0), 0xFFFFFFFFu },
        { "capsule end along X", &capsule, PxTransform(PxVec3(5, 0, 0)), PxVec3(0, 0, 0), PxVec3(1, 0, 0), true, 3.5f, PxVec3(-1, 0, 0), 0xFFFFFFFFu },
        { "capsule side", &capsule, PxTransform(PxVec3(0.9f, 0, 5)), PxVec3(0.9f, 0, 0), PxVec3(0, 0, 1), true, 4.5f, PxVec3(0, 0, -1), 0xFFFFFFFFu },
        { "capsule past its end", &capsule, PxTransform(PxVec3(1.6f, 0, 5)), PxVec3(0, 0, 0), PxVec3(0, 0, 1), false, 0, PxVec3(), 0 },
        { "scaled hull", &hullGeometry, PxTransform(PxVec3(0, 10, 0)), PxVec3(0, 0, 0), PxVec3(0, 1, 0), true, 9.0f, PxVec3(0, -1, 0), 0xFFFFFFFFu },
        { "mesh front", &meshGeometry, PxTransform(PxVec3()), PxVec3(1.0f, 5, -0.5f), PxVec3(0, -1, 0), true, 5.0f, PxVec3(0, 1, 0), 1u },
        { "mesh other triangle", &meshGeometry, PxTransform(PxVec3()), PxVec3(-1.0f, 5, 0.5f), PxVec3(0, -1, 0), true, 5.0f, PxVec3(0, 1, 0), 0u },
        { "mesh back culled", &meshGeometry, PxTransform(PxVec3()), PxVec3(1.0f, -5, -0.5f), PxVec3(0, 1, 0), false, 0, PxVec3(), 0 },
        { "field on the diagonal", &fieldGeometry, PxTransform(PxVec3()), PxVec3(1.5f, 10, 1.5f), PxVec3(0, -1, 0), true, 8.0f, PxVec3(), 0 },
        { "field off the diagonal", &fieldGeometry, PxTransform(PxVec3()), PxVec3(1.75f, 10, 1.25f), PxVec3(0, -1, 0), true, 9.0f, PxVec3(), 0 },
        { "field moved", &fieldGeometry, PxTransform(PxVec3(5, 1, 5)), PxVec3(5.5f, 10, 5.5f), PxVec3(0, -1, 0), true, 8.0f, PxVec3(), 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRaycastHit hit;
        const PxU32 n = PxGeometryQuery::raycast(c.origin, c.dir, *c.geometry, c.pose, 100.0f, PxHitFlag::eDEFAULT, 1, &hit);
        ASSERT_EQ(n, c.hit ? 1u : 0u);
        // A miss has no hit to compare, so the other columns of its row are placeholders.
        if (!c.hit)
            continue;
        EXPECT_NEAR(hit.distance, c.distance, 1e-3f);
        EXPECT_NEAR((hit.position - (c.origin + c.dir * c.distance)).magnitude(), 0.0f, 1e-3f);
        // A zero normal in the table means that the row does not check it, as for the height field
        // rows.
        if (c.normal.magnitude() > 0.0f)
        {
            EXPECT_NEAR((hit.normal - c.normal).magnitude(), 0.0f, 1e-3f);
        }
        // The table's face column is a filler for height fields, so their index is not compared.
        // Shapes without triangles expect all bits set.
        if (c.geometry->getType() != PxGeometryType::eHEIGHTFIELD)
        {
            EXPECT_EQ(hit.faceIndex, c.face);
        }
    }
    field->release();
    cube->release();
    quad->release();
}

namespace PhysicsKitTestsFile
{
// Skips shapes whose query word 1 is 7, makes shapes whose word 1 is 5 touches, and turns hits
// closer than the post-filter's limit into nothing.
class TestQueryFilter final : public PxQueryFilterCallback
{
public:
    PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxU32&) override
    {
        // Counts each shape the query offers, including those that are then skipped.
        ++preCalls;
        const PxU32 word = shape->getQueryFilterData().word1;
        return word == 7 ? PxQueryHitType::eNONE : word == 5 ? PxQueryHitType::eTOUCH : PxQueryHitType::eBLOCK;
    }
    PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit& hit) override
    {
        // The cast holds for rays and sweeps, whose hits derive from PxLocationHit; an overlap's
        // hit has no distance to read.
        const PxLocationHit& located = static_cast<const PxLocationHit&>(hit);
        return located.distance < rejectCloserThan ? PxQueryHitType::eNONE : PxQueryHitType::eBLOCK;
    }
    int preCalls = 0;
    // At -1 nothing is closer, so all hits pass until a test raises it.
    float rejectCloserThan = -1.0f;
};

// Gathers touches through a buffer of two, smaller than the number of hits, so that a query has to
// deliver them in batches. Full batches arrive in processTouches and what is still in the buffer
// at the end is read in finalizeQuery.
struct CollectTouches final : PxRaycastCallback
{
    PxRaycastHit buffer[2];
    std::vector<float> distances;
    // The base class is built before buffer, which is fine because it is given only the address.
    CollectTouches() : PxRaycastCallback(buffer, 2) {}
    bool processTouches(const PxRaycastHit* hits, PxU32 count) override
    {
        for (PxU32 i = 0; i < count; ++i)
            distances.push_back(hits[i].distance);
        // True asks the query to go on; false would end it after the first batch.
        return true;
    }
    void finalizeQuery() override
    {
        // Without this, touches that did not fill another batch would be missed.
        for (PxU32 i = 0; i < nbTouches; ++i)
            distances.push_back(touches[i].distance);
    }
};
} // namespace PhysicsKitTestsFile

// The scene is not stepped in this test, so queries have to see actors as soon as they are added
// and filter data as soon as it is set.
TEST_F(PhysicsKitTest, SceneQueriesFilterAndReportBlocksAndTouches)
{
    // Five static boxes along +x at 2, 4, 6, 8, 10 and one dynamic box at 12.
    std::vector<PxShape*> shapes;
    // Box i has its centre at 2i and its near face at 2i - 0.5, so a ray from the origin meets
    // them at 1.5, 3.5, 5.5, 7.5 and 9.5, and the dynamic box at 11.5.
    for (int i = 1; i <= 5; ++i)
    {
        PxRigidStatic* a = physics->createRigidStatic(PxTransform(PxVec3(2.0f * float(i), 0, 0)));
        shapes.push_back(a->createShape(PxBoxGeometry(PxVec3(0.5f, 0.5f, 0.5f)), &material, 1, PxShapeFlag::eSIMULATION_SHAPE | PxShapeFlag::eSCENE_QUERY_SHAPE));
        scene->addActor(*a);
    }
    PxRigidDynamic* moving = Box(PxVec3(12, 0, 0));
    moving->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);

    PxRaycastBuffer closest;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100.0f, closest, PxHitFlag::eDEFAULT, PxQueryFilterData()));
    EXPECT_NEAR(closest.block.distance, 1.5f, 1e-4f);
    EXPECT_EQ(closest.block.shape, shapes[0]);

    PxRaycastBuffer onlyDynamic;
    // With static shapes left out, the five boxes in front are passed over.
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100.0f, onlyDynamic, PxHitFlag::eDEFAULT, PxQueryFilterData(PxQueryFlag::eDYNAMIC)));
    EXPECT_NEAR(onlyDynamic.block.distance, 11.5f, 1e-4f);

    PxRaycastBuffer tooShort;
    // The ray ends at 1, short of the first face at 1.5.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 1.0f, tooShort, PxHitFlag::eDEFAULT, PxQueryFilterData()));

    // Every hit a touch: all six, in batches of the two-hit buffer.
    CollectTouches all;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100.0f, all, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::eNO_BLOCK)));
    // Six hits through a buffer of two need three batches, and the distances must come in order,
    // from 1.5 to 11.5.
    ASSERT_EQ(all.distances.size(), 6u);
    for (size_t i = 0; i < 6; ++i)
        EXPECT_NEAR(all.distances[i], 1.5f + 2.0f * float(i), 1e-4f);

    // The pre-filter skips the first box and makes the second a touch; the block is the third,
    // and only touches in front of the block are kept.
    shapes[0]->setQueryFilterData(PxFilterData(0, 7, 0, 0));
    shapes[1]->setQueryFilterData(PxFilterData(0, 5, 0, 0));
    // This box would be a touch as well, but it lies at 7.5, behind the block at 5.5, and so must
    // be dropped.
    shapes[3]->setQueryFilterData(PxFilterData(0, 5, 0, 0));
    TestQueryFilter filter;
    CollectTouches filtered;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100.0f, filtered, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePREFILTER), &filter));
    // All six shapes are offered to the filter, even those behind the block.
    EXPECT_EQ(filter.preCalls, 6);
    ASSERT_TRUE(filtered.hasBlock);
    EXPECT_EQ(filtered.block.shape, shapes[2]);
    ASSERT_EQ(filtered.distances.size(), 1u);
    EXPECT_NEAR(filtered.distances[0], 3.5f, 1e-4f);

    // Post-filter: hits closer than 6 are dropped, the block is the fourth box; any-hit stops at the
    // first block found.
    filter.rejectCloserThan = 6.0f;
    PxRaycastBuffer post;
    ASSERT_TRUE(scene->raycast(PxVec3(0, 0, 0), PxVec3(1, 0, 0), 100.0f, post, PxHitFlag::eDEFAULT,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eDYNAMIC | PxQueryFlag::ePOSTFILTER), &filter));
    // Of 1.5, 3.5, 5.5 and 7.5, the last is the first that is not under 6. The word 1 values set
    // above play no part, since this query does not ask for the pre-filter.
    EXPECT_NEAR(post.block.distance, 7.5f, 1e-4f);

    // Sweeps: a sphere of radius 0.5 stops 1 short of the first box; one that starts inside it
    // hits at distance 0 against the sweep.
    PxSweepBuffer swept;
    // Clears the skip mark so that the box carries no leftover filter data into the sweeps.
    shapes[0]->setQueryFilterData(PxFilterData());
    // The sphere's front is 0.5 ahead of its centre, so it travels 1.5 - 0.5 = 1. The tolerance is
    // wider than for rays.
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.5f), PxTransform(PxVec3(0, 0, 0)), PxVec3(1, 0, 0), 100.0f, swept, PxHitFlag::eDEFAULT, PxQueryFilterData()));
    EXPECT_NEAR(swept.block.distance, 1.0f, 2e-2f);
    EXPECT_NEAR(swept.block.normal.x, -1.0f, 1e-2f);
    PxSweepBuffer inside;
    // The sphere starts at the centre of the first box and moves up, so the hit is at 0 and the
    // normal points down, against the motion.
    ASSERT_TRUE(scene->sweep(PxSphereGeometry(0.3f), PxTransform(PxVec3(2, 0, 0)), PxVec3(0, 1, 0), 5.0f, inside, PxHitFlag::eDEFAULT, PxQueryFilterData()));
    EXPECT_EQ(inside.block.distance, 0.0f);
    EXPECT_NEAR(inside.block.normal.y, -1.0f, 1e-6f);

    // Overlaps: a box over the second and third boxes touches both.
    PxOverlapHit overlapHits[4];
    // The caller's array is handed over as the touch buffer, so the results can be read from
    // overlapHits after the call.
    struct Overlaps final : PxOverlapCallback
    {
        explicit Overlaps(PxOverlapHit* b) : PxOverlapCallback(b, 4) {}
        // Ends the query if the buffer of four fills up; the two expected touches stay below that.
        bool processTouches(const PxOverlapHit*, PxU32) override { return false; }
    } overlaps(overlapHits);
    // The query box covers x from 3.8 to 6.2. The second box spans 3.5 to 4.5 and the third 5.5 to
    // 6.5, so both are met, while the first ends at 2.5 and the fourth begins at 7.5.
    EXPECT_TRUE(scene->overlap(PxBoxGeometry(PxVec3(1.2f, 0.2f, 0.2f)), PxTransform(PxVec3(5, 0, 0)), overlaps,
                               PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::eNO_BLOCK)));
    ASSERT_EQ(overlaps.nbTouches, 2u);
    EXPECT_EQ(overlapHits[0].shape, shapes[1]);
    EXPECT_EQ(overlapHits[1].shape, shapes[2]);
    // Its broad phase shows the pre-filter only the shapes whose bounds meet the box.
    struct SeenShapes final : PxQueryFilterCallback
    {
        PxQueryHitType::Enum preFilter(const PxFilterData&, const PxShape* shape, const PxRigidActor*, PxU32&) override
        {
            seen.push_back(shape);
            // Rejecting everything keeps hits out of it: the list shows purely which shapes the
            // query offered.
            return PxQueryHitType::eNONE;
        }
        PxQueryHitType::Enum postFilter(const PxFilterData&, const PxQueryHit&) override { return PxQueryHitType::eNONE; }
        std::vector<const PxShape*> seen;
    } seen;
    scene->overlap(PxBoxGeometry(PxVec3(1.2f, 0.2f, 0.2f)), PxTransform(PxVec3(5, 0, 0)), overlaps,
                   PxQueryFilterData(PxQueryFlag::eSTATIC | PxQueryFlag::ePREFILTER), &seen);
    EXPECT_EQ((std::vector<const PxShape*>{ shapes[1], shapes[2] }), seen.seen);

    // Bad rays are refused with an error.
    PxRaycastBuffer bad;
    errors.codes.clear();
    // A direction of length zero points nowhere, so the query must return false and report once.
    EXPECT_FALSE(scene->raycast(PxVec3(0, 0, 0), PxVec3(0, 0, 0), 10.0f, bad, PxHitFlag::eDEFAULT, PxQueryFilterData()));
    EXPECT_EQ(errors.codes.size(), 1u);
}

// Cooks one triangle, damages copies of its bytes in one place at a time, and expects each copy to
// be refused with a null mesh and a single error. The undamaged stream must still load afterwards.
TEST_F(PhysicsKitTest, CookedStreamsRoundTripAndBrokenOnesAreRefused)
{
    const PxVec3 points[] = { PxVec3(0, 0, 0), PxVec3(0, 0, 1), PxVec3(1, 0, 0) };
    const uint16_t indices[] = { 0, 1, 2 };
    PxTriangleMeshDesc desc;
    desc.points.data = points;
    desc.points.count = 3;
    desc.points.stride = sizeof(PxVec3);
    desc.triangles.data = indices;
    desc.triangles.count = 1;
    desc.triangles.stride = 6;
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    BufferStream good;
    ASSERT_TRUE(cooking->cookTriangleMesh(desc, good));
    // Header: magic, version, counts, flags (5 words), 3 vertices, 3 16-bit indices, the remap.
    ASSERT_EQ(good.bytes.size(), 20u + 36u + 6u + 4u);

    // The offsets follow the stream's layout: five 4-byte header words, vertices from 20, indices
    // from 56 and the remap from 62. A cut at 63 therefore leaves one byte of the remap, and
    // writing index 3 at 56 points past vertices 0 to 2.
    struct Case
    {
        const char* name;
        size_t offset; // byte to overwrite, or the length to cut to (cut)
        std::vector<unsigned char> with;
        bool cut;
    } cases[] = {
        { "wrong magic", 0, { 'X' }, false },
        { "newer version", 4, { 2 }, false },
        { "index past the vertices", 56, { 3, 0 }, false },
        { "vertex not finite", 20, { 0x00, 0x00, 0xC0, 0x7F }, false },
        { "huge vertex count", 8, { 0xFF, 0xFF, 0xFF, 0x7F }, false },
        { "unknown flags", 16, { 3 }, false },
        { "cut in the remap", 63, {}, true },
        { "cut in the header", 10, {}, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BufferStream broken;
        // Copies the bytes but not the read cursor, so good stays unread and can be loaded after
        // the loop.
        broken.bytes = good.bytes;
        if (c.cut)
            broken.bytes.resize(c.offset);
        else
            std::memcpy(broken.bytes.data() + c.offset, c.with.data(), c.with.size());
        errors.codes.clear();
        EXPECT_EQ(physics->createTriangleMesh(broken), nullptr);
        EXPECT_EQ(errors.codes.size(), 1u);
    }
    PxTriangleMesh* mesh = physics->createTriangleMesh(good);
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->getNbVertices(), 3u);
    mesh->release();

    // Cooking refuses what it cannot make.
    const uint16_t pastEnd[] = { 0, 1, 3 };
    // The rest of the description is still the valid triangle, so index 3 with three points is the
    // sole reason to refuse.
    desc.triangles.data = pastEnd;
    BufferStream refused;
    EXPECT_FALSE(cooking->cookTriangleMesh(desc, refused));
    // Four points in the plane y = 0 enclose no volume, so there is no hull to build.
    const PxVec3 flat[] = { PxVec3(0, 0, 0), PxVec3(1, 0, 0), PxVec3(0, 0, 1), PxVec3(1, 0, 1) };
    PxConvexMeshDesc hull;
    hull.points.data = flat;
    hull.points.count = 4;
    hull.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    EXPECT_FALSE(cooking->cookConvexMesh(hull, refused));
}

TEST_F(PhysicsKitTest, AHullOfManyPointsKeepsTheVertexLimit)
{
    std::vector<PxVec3> points;
    for (int i = 0; i < 2000; ++i)
    {
        // y steps evenly from 0.9995 down to -0.9995 and r is the radius of the unit sphere at
        // that height, so x, y and z always have length 1. As every point lies on the sphere, none
        // is inside the hull and the vertex limit really has to cut.
        const float a = float(i) * 2.399963f, y = 1.0f - 2.0f * (float(i) + 0.5f) / 2000.0f, r = std::sqrt(1.0f - y * y);
        points.emplace_back(std::cos(a) * r, y, std::sin(a) * r);
    }
    PxConvexMeshDesc desc;
    desc.points.data = points.data();
    desc.points.count = PxU32(points.size());
    desc.points.stride = sizeof(PxVec3);
    desc.flags = PxConvexFlag::eCOMPUTE_CONVEX;
    desc.vertexLimit = 64;
    BufferStream stream;
    ASSERT_TRUE(cooking->cookConvexMesh(desc, stream));
    PxConvexMesh* mesh = physics->createConvexMesh(stream);
    ASSERT_NE(mesh, nullptr);
    EXPECT_LE(mesh->getNbVertices(), 64u);
    // The lower bound makes sure that the limit is met by a reasonable hull, not by one stripped
    // to a few corners.
    EXPECT_GE(mesh->getNbVertices(), 32u);
    mesh->release();
}

TEST_F(PhysicsKitTest, ForcesKinematicTargetsAndLockedInertiaMoveBodiesAsAsked)
{
    // With mass 2 and a step of 0.1 s: force gives 1 / 2 x 0.1 = 0.05, impulse 1 / 2 = 0.5,
    // velocity change 1 whatever the mass, and acceleration 1 x 0.1 = 0.1.
    struct Case
    {
        PxForceMode::Enum mode;
        float expectedSpeed; // after one step of 0.1 s, a force of 1 on mass 2, no gravity
    } cases[] = {
        { PxForceMode::eFORCE, 0.05f }, { PxForceMode::eIMPULSE, 0.5f }, { PxForceMode::eVELOCITY_CHANGE, 1.0f }, { PxForceMode::eACCELERATION, 0.1f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(int(c.mode));
        PxRigidDynamic* body = Box(PxVec3(0, 50, 0));
        body->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
        // Box gives mass 1, where force and acceleration would look the same; 2 tells them apart.
        body->setMass(2.0f);
        body->addForce(PxVec3(1, 0, 0), c.mode);
        Step(1, 0.1f);
        EXPECT_NEAR(body->getLinearVelocity().x, c.expectedSpeed, 1e-4f);
        // The next case puts its body in the same place, and the two would collide if this one
        // stayed.
        body->release();
    }

    // A zero inertia component locks that axis: a torque about Y turns it not at all.
    PxRigidDynamic* locked = Box(PxVec3(0, 50, 0));
    locked->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    PxVec3 inertia = locked->getMassSpaceInertiaTensor();
    inertia.y = 0.0f;
    locked->setMassSpaceInertiaTensor(inertia);
    // The torque impulse acts on x and y alike. About x the inertia of 1/6 turns it into about 6
    // rad/s, while y has to stay at 0.
    locked->addTorque(PxVec3(1, 1, 0), PxForceMode::eIMPULSE);
    Step(1, 0.1f);
    EXPECT_NEAR(locked->getAngularVelocity().y, 0.0f, 1e-6f);
    EXPECT_GT(locked->getAngularVelocity().x, 0.1f);

    // A kinematic body reaches its target in one step and pushes a resting box away.
    Floor();
    PxRigidDynamic* pusher = Box(PxVec3(-3, 0.5f, 0));
    pusher->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    PxRigidDynamic* pushed = Box(PxVec3(0, 0.5f, 0));
    // Lets both boxes settle before the pushing starts.
    Step(10);
    for (int i = 1; i <= 60; ++i)
    {
        // The target is set anew before each step and moves 0.05 at a time. The pusher's front
        // face starts at -2.5 and reaches the other box's near face at -0.5 after 40 steps; the
        // remaining 20 push.
        pusher->setKinematicTarget(PxTransform(PxVec3(-3.0f + 0.05f * float(i), 0.5f, 0)));
        Step();
        ASSERT_NEAR(pusher->getGlobalPose().p.x, -3.0f + 0.05f * float(i), 1e-4f);
    }
    EXPECT_GT(pushed->getGlobalPose().p.x, 0.05f);
}

// The ball falls 1.75 and lands at about 5.9. With restitution 0.9 it climbs back about 0.81 x
// 1.75 = 1.4, well over the height of 1 checked below. A threshold of 50 is above the landing
// speed, so the bounce is suppressed.
TEST_F(PhysicsKitTest, BounceDependsOnRestitutionAndTheBounceThreshold)
{
    struct Case
    {
        float restitution, threshold;
        bool bounces;
    } cases[] = { { 0.0f, 0.2f, false }, { 0.9f, 0.2f, true }, { 0.9f, 50.0f, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.restitution * 100 + c.threshold);
        scene->release();
        // A new scene for each case, so the previous ball and floor are not in the way and the
        // threshold starts fresh.
        scene = MakeScene(nullptr);
        scene->setBounceThresholdVelocity(c.threshold);
        material->setRestitution(c.restitution);
        material->setRestitutionCombineMode(PxCombineMode::eMAX);
        Floor();
        PxRigidDynamic* ball = physics->createRigidDynamic(PxTransform(PxVec3(0, 2.0f, 0)));
        ball->createShape(PxSphereGeometry(0.25f), &material, 1, PxShapeFlag::eSIMULATION_SHAPE);
        PxRigidBodyExt::setMassAndUpdateInertia(*ball, 1.0f);
        scene->addActor(*ball);
        float highestAfterTouch = 0.0f;
        bool touched = false;
        for (int i = 0; i < 120; ++i)
        {
            Step();
            // At rest on the floor the centre is at 0.25, so below 0.3 counts as landed. Heights
            // from before that are ignored, as the ball starts at 2.
            touched = touched || ball->getGlobalPose().p.y < 0.3f;
            if (touched)
                highestAfterTouch = std::max(highestAfterTouch, ball->getGlobalPose().p.y);
        }
        ASSERT_TRUE(touched);
        EXPECT_EQ(highestAfterTouch > 1.0f, c.bounces) << highestAfterTouch;
    }
}

TEST_F(PhysicsKitTest, AThreadedStepDeliversItsReportsOnTheFetchingThread)
{
    // The fixture's scene has no dispatcher, so it is replaced by one that hands its work to
    // threads.
    scene->release();
    ThreadDispatcher workers;
    scene = MakeScene(&workers);
    Floor();
    Box(PxVec3(0, 0.5f, 0));
    struct Completion final : PxLightCpuTask
    {
        void run() override { done = true; }
        const char* getName() const override { return "test completion"; }
        // Written by a worker and polled by the test thread, hence atomic.
        std::atomic<bool> done{ false };
    };
    // The completion tasks outlive the threads that run and release them, as the engine's one does.
    Completion completions[5];
    // Each round uses a task of its own, because a worker may still be releasing the previous one
    // after its done flag is seen.
    for (Completion& completion : completions)
    {
        // Gives the task a first reference and no follower. It stays held back while simulate
        // takes its own reference.
        completion.setContinuation(*scene->getTaskManager(), nullptr);
        scene->simulate(1.0f / 60.0f, &completion);
        // Drops the test's reference. The task can now run once the step lets go of it; without
        // this line done would stay false and the loop below would not end.
        completion.removeReference();
        while (!completion.done)
            std::this_thread::yield();
        ASSERT_TRUE(scene->fetchResults(true));
        // The step was taken by the first fetch, so a second one must return false at once instead
        // of waiting.
        EXPECT_FALSE(scene->fetchResults(true)) << "nothing left to fetch";
    }
    // Called here because the completions are destroyed before workers is, and a thread may still
    // be inside release on one of them. It also makes ranOn readable without the lock.
    workers.Join();
    EXPECT_NE(workers.ranOn, std::this_thread::get_id());
    ASSERT_FALSE(events.events.empty());
    // The work ran elsewhere, yet callbacks must come on this thread, which is why RecordingEvents
    // needs no lock.
    for (const Event& e : events.events)
        EXPECT_EQ(e.thread, std::this_thread::get_id());
}

namespace PhysicsKitTestsFile
{
// A square grid of size x size particles one unit apart in the x-y plane, the top row fixed
// when asked.
struct ClothGrid
{
    // Fills the particles row by row, so particle (x, y) has index y * size + x, and rows go down
    // from y = 0. An inverse weight of 0 fixes a particle in place. Indices are 16-bit, which
    // allows a size of up to 256.
    ClothGrid(PxPhysics& physics, int size, bool fixTop, const PxVec3& gravity = PxVec3(0, -1, 0))
    {
        for (int y = 0; y < size; ++y)
            for (int x = 0; x < size; ++x)
                particles.emplace_back(PxVec3(float(x), float(-y), 0.0f), fixTop && y == 0 ? 0.0f : 1.0f);
        for (int y = 0; y + 1 < size; ++y)
            for (int x = 0; x + 1 < size; ++x)
            {
                // The corners of one cell. For size 3 at x = 0, y = 1 they are a = 3, b = 4, c = 6
                // and d = 7; the triangles 3, 4, 6 and 4, 7, 6 share the diagonal from b to c.
                const uint16_t a = uint16_t(y * size + x), b = uint16_t(a + 1), c = uint16_t(a + size), d = uint16_t(c + 1);
                for (uint16_t i : { a, b, c, b, d, c })
                    indices.push_back(i);
            }
        PxClothMeshDesc desc;
        // Positions and inverse masses are read straight out of the particle array, with a whole
        // particle as the stride, so particles must be complete before the fabric is cooked.
        desc.points = PxBoundedData{ &particles[0].pos, sizeof(PxClothParticle), PxU32(particles.size()) };
        desc.invMasses = PxBoundedData{ &particles[0].invWeight, sizeof(PxClothParticle), PxU32(particles.size()) };
        desc.triangles = PxBoundedData{ indices.data(), 6, PxU32(indices.size() / 3) };
        desc.flags = PxMeshFlag::e16_BIT_INDICES;
        fabric = PxClothFabricCreate(physics, desc, gravity, true);
    }
    std::vector<PxClothParticle> particles;
    std::vector<uint16_t> indices;
    // The grid has no destructor, so the test that makes it must release this, after any cloth
    // that uses it.
    PxClothFabric* fabric = nullptr;
};

// The largest amount by which two neighbours in a row are farther apart than their rest distance
// of 1. Columns are not measured, and squeezed pairs count as 0.
float MaxStretch(const PxClothParticle* p, int size)
{
    float worst = 0.0f;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x + 1 < size; ++x)
            worst = std::max(worst, (p[y * size + x + 1].pos - p[y * size + x].pos).magnitude() - 1.0f);
    return worst;
}
} // namespace PhysicsKitTestsFile

TEST_F(PhysicsKitTest, TheFabricCookerMakesStretchBendingAndTetherConstraints)
{
    // Four particles: 0 and 1 on the fixed top row, 2 and 3 free below. The five edges split into
    // two along gravity and three others, and the two triangles give one bend across their shared
    // edge.
    ClothGrid grid(*physics, 2, true);
    ASSERT_NE(nullptr, grid.fabric);
    ASSERT_EQ(3u, grid.fabric->getNbPhases());
    EXPECT_EQ(PxClothFabricPhaseType::eVERTICAL, grid.fabric->getPhaseType(0));
    EXPECT_EQ(2u, grid.fabric->getNbConstraints(0));                // the two sides along gravity
    EXPECT_EQ(3u, grid.fabric->getNbConstraints(1));                // top, bottom and the diagonal
    EXPECT_EQ(PxClothFabricPhaseType::eBENDING, grid.fabric->getPhaseType(2));
    EXPECT_EQ(1u, grid.fabric->getNbConstraints(2));                // across the shared diagonal
    EXPECT_EQ(2u, grid.fabric->getNbTethers());                     // the two free particles
    grid.fabric->release();

    // Index 9 does not exist among the four particles, so cooking must return null.
    std::vector<uint16_t> bad = { 0, 1, 9 };
    // Supplies valid points for the bad triangle; its own fabric has to be released as well.
    ClothGrid source(*physics, 2, false);
    PxClothMeshDesc desc;
    desc.points = PxBoundedData{ &source.particles[0].pos, sizeof(PxClothParticle), 4 };
    desc.triangles = PxBoundedData{ bad.data(), 6, 1 };
    desc.flags = PxMeshFlag::e16_BIT_INDICES;
    EXPECT_EQ(nullptr, PxClothFabricCreate(*physics, desc, PxVec3(0, -1, 0), true));
    source.fabric->release();
}

// The cloth starts hanging straight with its top row fixed, and two seconds of steps let it swing
// against a sphere. The checks then read the particles in the cloth's own space, where the top row
// is at y = 0 although the actor stands at 10.
TEST_F(PhysicsKitTest, AHangingClothFallsHeldByItsFabricAndStopsAtCollisionSpheres)
{
    constexpr int kSize = 8;
    ClothGrid grid(*physics, kSize, true, PxVec3(0, -1, 0));
    // createCloth is refused until this has been called on the physics object.
    ASSERT_TRUE(physics->registerCloth());
    PxCloth* cloth = physics->createCloth(PxTransform(PxVec3(0, 10, 0)), *grid.fabric, grid.particles.data(), 0);
    ASSERT_NE(nullptr, cloth);
    cloth->setSolverFrequency(240.0f);
    cloth->setTetherConfig(PxClothTetherConfig(1.0f, 1.0f));
    scene->addActor(*cloth);
    EXPECT_EQ(1u, scene->getNbActors(PxActorTypeFlag::eCLOTH));
    // A cloth must not be counted among the rigid actors.
    EXPECT_EQ(0u, scene->getNbActors(PxActorTypeFlag::eRIGID_STATIC | PxActorTypeFlag::eRIGID_DYNAMIC));
    PxActor* listed = nullptr;
    EXPECT_EQ(1u, scene->getActors(PxActorTypeFlag::eCLOTH, &listed, 1));
    EXPECT_EQ(cloth, listed);
    // A sphere in front of the lower half: the cloth swings down onto it and stays outside it.
    const PxClothCollisionSphere sphere{ PxVec3(3.5f, -5.0f, 1.2f), 1.0f };
    // Sphere positions are in the cloth's space, like the particles, so this one sits around y = 5
    // in the world.
    cloth->setCollisionSpheres(&sphere, 1);
    for (int i = 0; i < 120; ++i)
    {
        scene->simulate(1.0f / 60.0f);
        scene->fetchResults(true);
    }
    PxClothParticleData* data = cloth->lockParticleData();
    ASSERT_NE(nullptr, data);
    // While the data is locked, a second lock gets null; unlock below ends that.
    EXPECT_EQ(nullptr, cloth->lockParticleData());
    // Compared exactly, since an inverse weight of 0 means that the solver may not move these
    // particles at all.
    for (int x = 0; x < kSize; ++x)
        EXPECT_EQ(0.0f, data->particles[x].pos.y) << "the top row is fixed";
    EXPECT_LT(MaxStretch(data->particles, kSize), 0.1f);
    for (int i = 0; i < kSize * kSize; ++i)
        EXPECT_GE((data->particles[i].pos - sphere.pos).magnitude(), sphere.radius - 1e-3f);
    // The last particle is a bottom corner that began at y = -7, so the cloth must still hang to
    // nearly its full length.
    EXPECT_LT(data->particles[kSize * kSize - 1].pos.y, -6.0f);
    data->unlock();
    const PxBounds3 bounds = cloth->getWorldBounds(1.0f);
    // Bounds are in world space: the fixed row at local 0 plus the actor's height of 10. The
    // factor 1 adds no margin.
    EXPECT_NEAR(10.0f, bounds.maximum.y, 1e-4f);
    cloth->release();
    EXPECT_EQ(0u, scene->getNbActors(PxActorTypeFlag::eCLOTH));
    // The cloth was built on this fabric, so the cloth is released first.
    grid.fabric->release();
}

TEST_F(PhysicsKitTest, AClothIsRefusedUntilTheFeatureIsRegistered)
{
    ClothGrid grid(*physics, 3, false);
    // Makes the count below cover the refused call alone.
    errors.codes.clear();
    EXPECT_EQ(nullptr, physics->createCloth(PxTransform(), *grid.fabric, grid.particles.data(), 0));
    ASSERT_EQ(1u, errors.codes.size());
    EXPECT_EQ(PxErrorCode::eINVALID_OPERATION, errors.codes[0]);
    ASSERT_TRUE(physics->registerCloth());
    PxCloth* cloth = physics->createCloth(PxTransform(), *grid.fabric, grid.particles.data(), 0);
    ASSERT_NE(nullptr, cloth);
    cloth->release();
    grid.fabric->release();
}

TEST_F(PhysicsKitTest, ClothConstraintsAndSleep)
{
    constexpr int kSize = 3;
    ClothGrid grid(*physics, kSize, false);
    ASSERT_TRUE(physics->registerCloth());
    PxCloth* cloth = physics->createCloth(PxTransform(), *grid.fabric, grid.particles.data(), 0);
    scene->addActor(*cloth);
    // Motion constraints: particle 0 fixed at its place, the others within 0.1 of theirs.
    std::vector<PxClothParticleMotionConstraint> motion(kSize * kSize);
    // A radius of 0 pins particle 0 to its place; 0.1 gives the others a little room to move.
    for (int i = 0; i < kSize * kSize; ++i)
        motion[i] = PxClothParticleMotionConstraint{ grid.particles[i].pos, i == 0 ? 0.0f : 0.1f };
    cloth->setMotionConstraints(motion.data());
    // Separation: particle 4 kept 0.5 away from a point just behind it.
    std::vector<PxClothParticleSeparationConstraint> separation(kSize * kSize);
    // The centre is 0.45 away and the radius 0.5, so the particle starts 0.05 too close and has to
    // move. That fits within the 0.1 its motion constraint allows, so both rules can hold
    // together. The other entries have radius 0 and push nothing.
    separation[4] = PxClothParticleSeparationConstraint{ grid.particles[4].pos + PxVec3(0, 0, -0.45f), 0.5f };
    cloth->setSeparationConstraints(separation.data());
    for (int i = 0; i < 30; ++i)
    {
        scene->simulate(1.0f / 60.0f);
        scene->fetchResults(true);
    }
    PxClothParticleData* data = cloth->lockParticleData();
    EXPECT_EQ(grid.particles[0].pos.y, data->particles[0].pos.y);
    for (int i = 1; i < kSize * kSize; ++i)
        EXPECT_LE((data->particles[i].pos - grid.particles[i].pos).magnitude(), 0.1f + 1e-4f);
    EXPECT_GE((data->particles[4].pos - separation[4].pos).magnitude(), 0.5f - 1e-4f);
    data->unlock();

    // Without gravity and motion, the cloth falls asleep and stays put until woken.
    cloth->setMotionConstraints(nullptr);
    cloth->setSeparationConstraints(nullptr);
    EXPECT_EQ(0u, cloth->getNbMotionConstraints());
    cloth->setActorFlag(PxActorFlag::eDISABLE_GRAVITY, true);
    // Full damping on each axis takes the leftover speed out, so the cloth gets below the sleep
    // speed set next.
    cloth->setDampingCoefficient(PxVec3(1, 1, 1));
    cloth->setSleepLinearVelocity(0.1f);
    // Stops as soon as it sleeps and gives up after 12 steps, so a cloth that stays awake fails
    // the check instead of hanging the test.
    for (int i = 0; i < 12 && !cloth->isSleeping(); ++i)
    {
        scene->simulate(1.0f / 60.0f);
        scene->fetchResults(true);
    }
    EXPECT_TRUE(cloth->isSleeping());
    cloth->wakeUp();
    EXPECT_FALSE(cloth->isSleeping());
    cloth->release();
    grid.fabric->release();
}

TEST_F(PhysicsKitTest, AJointBreaksOnItsStepsImpulseAndReportsItsUserData)
{
    PxRigidDynamic* held = Box(PxVec3(0, 5, 0));
    PxRigidDynamic* weak = Box(PxVec3(4, 5, 0));
    // A null second actor means the world, so the last frame is a world position. It matches the
    // box's centre, and the joint starts without any error to correct.
    PxFixedJoint* strong = PxFixedJointCreate(*physics, held, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
    PxFixedJoint* breaking = PxFixedJointCreate(*physics, weak, PxTransform(), nullptr, PxTransform(PxVec3(4, 5, 0)));
    ASSERT_NE(nullptr, strong);
    ASSERT_NE(nullptr, breaking);
    int marker = 0;
    breaking->userData = &marker;
    // A box of mass 1 pulls with 9.81, far over the limit of 1, so this joint breaks in the first
    // step. The torque limit is the largest float and cannot be the cause.
    breaking->setBreakForce(1.0f, 3.4028235e38f);
    Step(1);
    ASSERT_EQ(1u, events.broken.size());
    EXPECT_EQ(&marker, events.broken[0]);
    EXPECT_NE(0u, breaking->getConstraintFlags() & PxConstraintFlag::eBROKEN);
    // The force is the step's impulse over the step: one unit of mass against gravity.
    PxVec3 force, torque;
    strong->getConstraint()->getForce(force, torque);
    EXPECT_NEAR(9.81f, force.magnitude(), 1.0f);
    Step(60);
    EXPECT_NEAR(5.0f, held->getGlobalPose().p.y, 0.05f);
    // Free since the first step, this box has fallen almost 5 units in the second that followed.
    EXPECT_LT(weak->getGlobalPose().p.y, 3.0f);
    // A break is reported once, not again on later steps.
    EXPECT_EQ(1u, events.broken.size());
    strong->release();
    breaking->release();
}

// A released actor leaves its joints: they hold nothing (not the world) until given actors.
TEST_F(PhysicsKitTest, AReleasedActorLeavesItsJointsInert)
{
    PxRigidDynamic* hanging = Box(PxVec3(0, 5, 0));
    PxRigidDynamic* anchor = Box(PxVec3(2, 5, 0));
    anchor->setRigidBodyFlag(PxRigidBodyFlag::eKINEMATIC, true);
    // The two frames meet at x = 1, halfway between the bodies. A D6 joint starts with all axes
    // locked, so the hanging box is held rigidly.
    PxD6Joint* joint = PxD6JointCreate(*physics, hanging, PxTransform(PxVec3(1, 0, 0)), anchor, PxTransform(PxVec3(-1, 0, 0)));
    Step(10);
    EXPECT_NEAR(5.0f, hanging->getGlobalPose().p.y, 0.05f);
    anchor->release();
    PxRigidActor* a0;
    PxRigidActor* a1;
    joint->getActors(a0, a1);
    EXPECT_EQ(hanging, a0);
    EXPECT_EQ(nullptr, a1);
    Step(30);
    // Half a second of free fall takes it to about 3.7. Had the empty side been read as the world,
    // the box would still be at 5.
    EXPECT_LT(hanging->getGlobalPose().p.y, 4.0f);
    joint->release();
}

// A limit with stiffness and damping is a spring past the limit: a unit mass hanging on a soft
// linear limit rests m g / k beyond it, on a hard one at the limit. (Stiffnesses stay within
// what a 1/60 s step carries for a unit mass: Bullet limits stiffer springs.)
TEST_F(PhysicsKitTest, ASoftLinearLimitRestsTheSpringsStretchPastTheLimit)
{
    struct Case
    {
        const char* name;
        float stiffness, damping;
        float expectedDrop;
    };
    // The drop is the 0.5 limit plus weight over stiffness: 9.81 / 100 is about 0.098, so the soft
    // case rests near 4.402, and 9.81 / 200 is about 0.049, near 4.451. The dampings are close to
    // critical, 2 x sqrt(k) for a unit mass, so the box settles without long swinging.
    const Case cases[] = {
        { "hard", 0.0f, 0.0f, 0.5f },
        { "soft", 100.0f, 20.0f, 0.5f + 9.81f / 100.0f },
        { "stiffer", 200.0f, 28.0f, 0.5f + 9.81f / 200.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
        PxD6Joint* joint = PxD6JointCreate(*physics, box, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
        ASSERT_NE(nullptr, joint);
        // Only y is loosened; the other axes stay locked, which the check on x confirms.
        joint->setMotion(PxD6Axis::eY, PxD6Motion::eLIMITED);
        PxJointLinearLimit limit(0.5f, 0.01f);
        // Stiffness and damping are filled in before the limit is handed to the joint. Both at 0
        // mean a hard limit.
        limit.stiffness = c.stiffness;
        limit.damping = c.damping;
        joint->setLinearLimit(limit);
        Step(240);
        EXPECT_NEAR(5.0f - c.expectedDrop, box->getGlobalPose().p.y, 0.01f);
        EXPECT_NEAR(0.0f, box->getGlobalPose().p.x, 0.01f);
        joint->release();
        box->release();
    }
}

// Projection puts a body that was moved off its joint back within the tolerances after the
// step's solve; without it the solver closes only part of the gap in one step.
TEST_F(PhysicsKitTest, ProjectionPutsADriftedBodyBackOntoItsJoint)
{
    struct Case
    {
        const char* name;
        bool projection;
        PxTransform moved;
    };
    // A quaternion holds the sine and cosine of half the angle.
    const float half = 0.5f; // half of the one-radian turn about y
    const Case cases[] = {
        { "moved, projected", true, PxTransform(PxVec3(1.0f, 5.0f, 0.0f)) },
        { "moved, not projected", false, PxTransform(PxVec3(1.0f, 5.0f, 0.0f)) },
        { "turned, projected", true, PxTransform(PxVec3(0.0f, 5.0f, 0.0f), PxQuat(0.0f, std::sin(half), 0.0f, std::cos(half))) },
        { "turned, not projected", false, PxTransform(PxVec3(0.0f, 5.0f, 0.0f), PxQuat(0.0f, std::sin(half), 0.0f, std::cos(half))) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
        PxD6Joint* joint = PxD6JointCreate(*physics, box, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
        ASSERT_NE(nullptr, joint);
        // Both tolerances lie well below the displacement of 1 unit or 1 radian, so projection has
        // to act in the projected cases.
        joint->setProjectionLinearTolerance(0.1f);
        joint->setProjectionAngularTolerance(0.1f);
        joint->setConstraintFlag(PxConstraintFlag::ePROJECTION, c.projection);
        // Lets the joint settle first, so the gap measured later comes from the move alone.
        Step(5);
        box->setGlobalPose(c.moved);
        Step(1);
        const PxTransform pose = box->getGlobalPose();
        const float gap = (pose.p - PxVec3(0, 5, 0)).magnitude();
        // The angle from a quaternion is 2 x acos(w): cos(0.5) gives 1 radian. The absolute value
        // is there because q and -q are the same rotation, and the cap at 1 because rounding above
        // it would make acos return NaN.
        const float turn = 2.0f * std::acos(std::min(1.0f, std::fabs(pose.q.w)));
        if (c.projection)
        {
            EXPECT_LT(gap, 0.02f);
            EXPECT_LT(turn, 0.02f);
        }
        else
            EXPECT_GT(std::max(gap, turn), 0.3f);
        joint->release();
        box->release();
    }
}

// A free-spinning revolute motor speeds the joint up to the drive velocity but never brakes one
// already turning faster that way; without free spin it holds the drive velocity both ways.
TEST_F(PhysicsKitTest, AFreeSpinningMotorOnlySpeedsTheJointUp)
{
    struct Case
    {
        const char* name;
        bool freeSpin;
        float startSpeed;
        float low, high; // the speed after a second
    };
    // The box turns about the joint's x axis against the world. Speeds stay below the kit's
    // default largest angular velocity (7).
    const Case cases[] = {
        { "braked to the drive", false, 6.0f, 1.9f, 2.1f },
        { "free spin keeps turning", true, 6.0f, 5.5f, 6.0f },
        { "free spin from rest", true, 0.0f, 1.9f, 2.1f },
        { "free spin the other way", true, -6.0f, 1.9f, 2.1f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
        PxRevoluteJoint* joint = PxRevoluteJointCreate(*physics, box, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
        ASSERT_NE(nullptr, joint);
        joint->setDriveVelocity(2.0f);
        joint->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_ENABLED, true);
        joint->setRevoluteJointFlag(PxRevoluteJointFlag::eDRIVE_FREESPIN, c.freeSpin);
        // Set after the drive flags, so the first step already sees both the speed and the chosen
        // mode.
        box->setAngularVelocity(PxVec3(c.startSpeed, 0.0f, 0.0f));
        Step(60);
        const float speed = box->getAngularVelocity().x;
        EXPECT_GE(speed, c.low);
        EXPECT_LE(speed, c.high);
        joint->release();
        box->release();
    }
}

// A hard limit acts only within its contact distance of either end: there it stops the joint on
// the limit; with no contact distance the joint runs past the limit by up to a step's turn
// before the limit pushes it back. Farther away the joint turns freely.
TEST_F(PhysicsKitTest, ALimitWithinItsContactDistanceStopsTheJointOnTheLimit)
{
    struct Case
    {
        const char* name;
        float contactDistance;
        bool overshoots;
    };
    // The joint starts 0.3 from the limit, outside the distance of 0.25, so the first step is
    // free. After it 0.185 remain, so the limit is active and stops the joint at 0.3. With no
    // distance, the steps reach 0.115, 0.23 and 0.345 before the limit acts.
    const Case cases[] = { { "contact distance", 0.25f, false }, { "none", 0.0f, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxRigidDynamic* box = Box(PxVec3(0, 5, 0));
        PxRevoluteJoint* joint = PxRevoluteJointCreate(*physics, box, PxTransform(), nullptr, PxTransform(PxVec3(0, 5, 0)));
        ASSERT_NE(nullptr, joint);
        PxJointAngularLimitPair limit(-0.3f, 0.3f, c.contactDistance);
        joint->setLimit(limit);
        joint->setRevoluteJointFlag(PxRevoluteJointFlag::eLIMIT_ENABLED, true);
        box->setAngularVelocity(PxVec3(6.9f, 0.0f, 0.0f)); // 0.115 rad a step
        float furthest = 0.0f;
        for (int i = 0; i < 20; ++i)
        {
            Step(1);
            const PxQuat q = box->getGlobalPose().q;
            // Recovers the turn about x from the quaternion's half-angle parts. The running
            // maximum catches an overshoot that the limit corrects in a later step.
            furthest = std::max(furthest, std::fabs(2.0f * std::atan2(q.x, q.w)));
            // Far from the limit the joint turns freely: the first step takes the whole turn.
            if (i == 0)
            {
                EXPECT_NEAR(0.115f, furthest, 0.005f);
            }
        }
        // The bounds sit on either side: an unchecked third step reaches about 0.345, over 0.33,
        // and a stopped joint stays within 0.01 of the limit.
        if (c.overshoots)
            EXPECT_GT(furthest, 0.33f);
        else
            EXPECT_LT(furthest, 0.31f);
        joint->release();
        box->release();
    }
}
