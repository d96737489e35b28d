/*
 * Checks the physics manager's settings, layer matrix, filter shader and visual-debugger output
 * against a live PhysicsTestScene, and defines the helpers declared for that scene. The class
 * registration hands the recorder component to the registry, whose class initialiser hooks it to
 * the physics messages; delivered messages then collect in the recorder's list or in the transform
 * log for a test to read. The tests share the process-wide kit state, so one that swaps the
 * physics pointer or the scene puts a usable one back before it ends. A separate generator writes
 * seed files for a fuzz target and is skipped unless its environment variable is set.
 */
#include "Runtime/Physics3D/PhysicsManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/Threads/CurrentThread.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

namespace physicstestscene
{
ORVEX_DEFINE_OBJECT_CLASS(PhysicsMessageRecorder)

std::vector<int32_t>*& TransformChangeLog()
{
    // Null until a test stores the address of its own vector through the returned reference. The
    // vector is neither allocated nor freed here, so the test must reset the pointer before its
    // vector goes.
    static std::vector<int32_t>* s_Log = nullptr;
    return s_Log;
}

namespace
{
// The name is a template argument, so each message gets its own plain function to register and the
// recorder can tell afterwards which message arrived.
template<const char* Name>
void Record(void* receiver, int32_t, MessageData& data)
{
    // The cast from void* holds because these callbacks are registered for the recorder's own type
    // only.
    PhysicsMessageRecorder& self = *static_cast<PhysicsMessageRecorder*>(receiver);
    PhysicsMessageRecorder::Received r{ Name, data.GetPointer<void>(), 0, 0, 0, CurrentThreadIsMainThread() };
    // Only a payload typed as Collision may be read as a CollisionReport. Any other message keeps
    // 0 for events, side and contact count. The numbers are copied during the call, so a test need
    // not go back through the stored pointer for them.
    if (data.type == &BuiltinTypes::Collision)
    {
        const CollisionReport& report = *data.GetPointer<CollisionReport>();
        r.events = report.events;
        r.side = report.receiverSide;
        r.contactCount = report.contacts.size();
    }
    self.received.push_back(r);
}

// Named arrays, because a string literal cannot be a template argument. Their static storage also
// keeps the text valid for as long as a record refers to it.
constexpr char kEnter[] = "OnCollisionEnter", kStay[] = "OnCollisionStay", kExit[] = "OnCollisionExit";
constexpr char kTriggerEnter[] = "OnTriggerEnter", kTriggerStay[] = "OnTriggerStay", kTriggerExit[] = "OnTriggerExit";
constexpr char kJointBreak[] = "OnJointBreak";

// Appends the game object's instance ID once per call, so repeats and their order stay visible to
// the test. While no log is set the message is dropped.
void OnTransformChanged(void* receiver, int32_t, MessageData&)
{
    if (std::vector<int32_t>* log = TransformChangeLog())
        log->push_back(static_cast<Component*>(receiver)->GetGameObjectPtr()->GetInstanceID());
}
} // namespace

// Runs as the class's initialise hook. Each callback is registered with the message's own
// parameter type, which is what lets Record compare the type of the data it receives. The
// transform message goes to the shared log instead of the recorder's list.
void PhysicsMessageRecorder::InitializeClass()
{
    MessageHandler& h = GetMessageHandler();
    const RuntimeTypeInfo* type = GetTypeStatic();
    h.RegisterMessageCallback(type, Messages::kCollisionEnter, &Record<kEnter>, Messages::kCollisionEnter.parameterType);
    h.RegisterMessageCallback(type, Messages::kCollisionStay, &Record<kStay>, Messages::kCollisionStay.parameterType);
    h.RegisterMessageCallback(type, Messages::kCollisionExit, &Record<kExit>, Messages::kCollisionExit.parameterType);
    h.RegisterMessageCallback(type, Messages::kTriggerEnter, &Record<kTriggerEnter>, Messages::kTriggerEnter.parameterType);
    h.RegisterMessageCallback(type, Messages::kTriggerStay, &Record<kTriggerStay>, Messages::kTriggerStay.parameterType);
    h.RegisterMessageCallback(type, Messages::kTriggerExit, &Record<kTriggerExit>, Messages::kTriggerExit.parameterType);
    h.RegisterMessageCallback(type, Messages::kJointBreak, &Record<kJointBreak>, Messages::kJointBreak.parameterType);
    h.RegisterMessageCallback(type, Messages::kTransformChanged, &OnTransformChanged, Messages::kTransformChanged.parameterType);
}

void RegisterPhysicsTestClasses()
{
    // Handed in, not called: other test files name them too, and each must register once.
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterPhysics3DClasses);
    AddClassRegistrationFunction(&RegisterMeshClasses);
    // The initialise hook must be in the options before the class is registered, or the recorder
    // would exist without a single callback.
    ObjectClassOptions options;
    options.initializeClass = &PhysicsMessageRecorder::InitializeClass;
    RegisterObjectClass<PhysicsMessageRecorder>("PhysicsMessageRecorder", 99350, options);
}
ORVEX_TEST_CLASS_REGISTRATION(RegisterPhysicsTestClasses);
} // namespace physicstestscene

namespace physicsmanagertests
{
using namespace physicstestscene;
using namespace physx;

// Each case streams a small set of fields under a given version into a fresh manager and checks
// what the load made of them. Iteration counts are brought into 1 to 255: 0 loads as 1 and 300 as
// 255.
TEST(PhysicsManager, StoredSettingsLoadUnderTheirOldNamesAndWithinTheirRanges)
{
    PhysicsTestScene scene;
    struct Case
    {
        const char* name;
        StoredFields stored;
        // Makes the load run as if the kit had not started.
        bool withoutKit;
        std::function<void(const PhysicsManager&)> check;
    };
    // Builds a writer for one named field. The value's type is the stored type, hence the explicit
    // int32_t and float arguments; the inner lambda is mutable so that Transfer gets a non-const
    // value.
    auto field = [](const char* name, auto value) { return [name, value](auto& t) mutable { t.Transfer(value, name); }; };
    // Stores false, the opposite of what the version 3 case expects, so the result shows whether
    // the old name was read. The alignment follows the flag as part of the stored layout.
    auto oldTriggers = [](auto& t) {
        bool hit = false;
        t.Transfer(hit, "m_RaycastsHitTriggers");
        t.Align();
    };
    const Case cases[] = {
        { "old bounce threshold name", Stored(3, field("m_BounceTreshold", 3.0f)), false,
          [](const PhysicsManager& m) { EXPECT_FLOAT_EQ(3.0f, m.GetBounceThreshold()); } },
        { "no iterations", Stored(3, field("m_SolverIterationCount", int32_t(0))), false,
          [](const PhysicsManager& m) { EXPECT_EQ(1, m.GetDefaultSolverIterations()); } },
        { "too many iterations", Stored(3, field("m_SolverIterationCount", int32_t(300))), false,
          [](const PhysicsManager& m) { EXPECT_EQ(255, m.GetDefaultSolverIterations()); } },
        { "old velocity iteration name", Stored(3, field("m_SolverVelocityIterationCount", int32_t(7))), false,
          [](const PhysicsManager& m) { EXPECT_EQ(7, m.GetDefaultSolverVelocityIterations()); } },
        { "iterations and sleep threshold before the kit exists",
          Stored(3,
                 [](auto& t) {
                     int32_t iterations = 0;
                     float sleep = 0.5f;
                     t.Transfer(sleep, "m_SleepThreshold");
                     t.Transfer(iterations, "m_SolverIterationCount");
                 }),
          true,
          [](const PhysicsManager& m) {
              // With the kit present a stored 0 would load as 1, as the case above shows. Getting
              // 6 here, and 0.005 rather than the stored 0.5, shows that neither stored value was
              // taken.
              EXPECT_EQ(6, m.GetDefaultSolverIterations());
              EXPECT_FLOAT_EQ(0.005f, m.GetSleepThreshold());
          } },
        { "version 1 trigger flag", Stored(1, oldTriggers), false, [](const PhysicsManager& m) { EXPECT_FALSE(m.GetQueriesHitTriggers()); } },
        { "version 3 ignores the old trigger flag", Stored(3, oldTriggers), false,
          [](const PhysicsManager& m) { EXPECT_TRUE(m.GetQueriesHitTriggers()); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PhysicsKitState& kit = GetPhysicsKitState();
        PxPhysics* physics = kit.physics;
        // The pointer is null for the read alone. It is restored before the check and the
        // destruction, so later cases and the scene's teardown find the real physics object.
        if (c.withoutKit)
            kit.physics = nullptr;
        Object* manager = ReadStored("PhysicsManager", c.stored);
        kit.physics = physics;
        c.check(static_cast<PhysicsManager&>(*manager));
        Object::DestroyAndFree(manager);
    }
}

// Writes the scene's manager to bytes and reads them into a second one, which the test owns and
// must destroy.
TEST(PhysicsManager, SettingsRoundTripThroughTheStreamedForm)
{
    PhysicsTestScene scene;
    PhysicsManager& source = *scene.manager;
    source.SetGravity(Vector3f(1, -2, 3));
    source.SetDefaultContactOffset(0.25f);
    source.SetIgnoreLayerCollision(4, 9, true);
    source.SetQueriesHitBackfaces(true);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    ASSERT_TRUE(WriteObjectToVector(source, bytes, 0));
    PhysicsManager* copy = Object::Produce<PhysicsManager>();
    ASSERT_TRUE(ReadObjectFromVector(*copy, bytes, 0));
    EXPECT_EQ(Vector3f(1, -2, 3), copy->GetGravity());
    EXPECT_FLOAT_EQ(0.25f, copy->GetDefaultContactOffset());
    // The pair was set as (4, 9) and is asked for as (9, 4), so this also proves that both halves
    // of the matrix were stored. The neighbouring pair (9, 5) must stay unaffected.
    EXPECT_TRUE(copy->IgnoresLayerPair(9, 4));
    EXPECT_FALSE(copy->IgnoresLayerPair(9, 5));
    EXPECT_TRUE(copy->GetQueriesHitBackfaces());
    Object::DestroyAndFree(copy);
}

TEST(PhysicsManager, RefusedContactOffsetsAndLayerNumbersAreReported)
{
    PhysicsTestScene scene;
    {
        LogCapture log;
        scene.manager->SetDefaultContactOffset(0.0f);
        scene.manager->SetDefaultContactOffset(-1.0f);
        // Zero is refused just like a negative offset, and each refused call logs once. The offset
        // stays at 0.01.
        EXPECT_EQ(2u, log.Count("The default contact offset must be greater than zero"));
        EXPECT_FLOAT_EQ(0.01f, scene.manager->GetDefaultContactOffset());
    }
    struct Case
    {
        int32_t a, b;
        bool error;
    };
    // The edges of the range: 31 is the last valid layer, while 32 and -1 are refused, whichever
    // argument carries them.
    const Case cases[] = { { 32, 0, true }, { 0, -1, true }, { 0, 31, false }, { 31, 31, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.a << ", " << c.b);
        LogCapture log;
        // The answer is false both for a refused layer and for a valid pair that collides, so only
        // the log tells the two apart.
        EXPECT_FALSE(scene.manager->GetIgnoreLayerCollision(c.a, c.b));
        EXPECT_EQ(c.error ? 1u : 0u, log.Count("layer numbers must be between 0 and 31"));
    }
    scene.manager->SetIgnoreLayerCollision(3, 5, true);
    EXPECT_TRUE(scene.manager->GetIgnoreLayerCollision(5, 3));
}

// Calls the shader directly with hand-made filter data, so no shapes or simulation step are
// involved.
TEST(PhysicsManager, FilterShaderDecidesPairsFromLayersTriggersAndDetectionModes)
{
    PhysicsTestScene scene;
    scene.manager->SetIgnoreLayerCollision(2, 6, true);
    struct Case
    {
        const char* name;
        PxU32 attributes0;
        PxFilterData data0;
        PxU32 attributes1;
        PxFilterData data1;
        PxU32 filter;
        PxU32 pairFlags; // when not suppressed
        bool layerError;
    };
    const PxU32 contact = PxPairFlag::eCONTACT_DEFAULT, trigger = PxPairFlag::eTRIGGER_DEFAULT;
    const PxU32 ccd = PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    // The first word holds the layer in its low bits and the report requests eight bits above
    // their pair flags: 0x21C00 shifted down by 8 is 0x21C, and the other side's 0x21400 gives
    // 0x214, which adds nothing new. In the third word 1 marks a static and 2 a dynamic shape, 0x4
    // asks for continuous detection, 0x8 extends it to dynamic partners and 0x10 turns collisions
    // off. So 2 | 0x4 gets the continuous flags against 1 but not against 2, while 2 | 0xC gets
    // them against 2 as well.
    const Case cases[] = {
        { "plain pair", 0, PxFilterData(0, 0, 2, 0), 0, PxFilterData(0, 0, 1, 0), PxFilterFlag::eDEFAULT, contact, false },
        { "report requests", 0, PxFilterData(0x21C00, 0, 2, 0), 0, PxFilterData(0x21400, 0, 1, 0), PxFilterFlag::eDEFAULT, contact | 0x21C, false },
        { "one trigger", kPxFilterObjectTrigger, PxFilterData(0, 0, 1, 0), 0, PxFilterData(0, 0, 2, 0), PxFilterFlag::eDEFAULT, trigger, false },
        { "continuous against static", 0, PxFilterData(0, 0, 2 | 0x4, 0), 0, PxFilterData(0, 0, 1, 0), PxFilterFlag::eDEFAULT, contact | ccd, false },
        { "continuous against dynamic", 0, PxFilterData(0, 0, 2 | 0x4, 0), 0, PxFilterData(0, 0, 2, 0), PxFilterFlag::eDEFAULT, contact, false },
        { "continuous dynamic against dynamic", 0, PxFilterData(0, 0, 2 | 0xC, 0), 0, PxFilterData(0, 0, 2, 0), PxFilterFlag::eDEFAULT, contact | ccd, false },
        { "ignored layers", 0, PxFilterData(6, 0, 2, 0), 0, PxFilterData(2, 0, 1, 0), PxFilterFlag::eSUPPRESS, 0, false },
        { "layers outside the matrix", 0, PxFilterData(40, 0, 2, 0), 0, PxFilterData(2, 0, 1, 0), PxFilterFlag::eDEFAULT, contact, true },
        { "collisions off", 0, PxFilterData(0, 0, 2 | 0x10, 0), 0, PxFilterData(0, 0, 1, 0), PxFilterFlag::eSUPPRESS, 0, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PxU32 flags = 0;
        LogCapture log;
        EXPECT_EQ(c.filter, PhysicsFilterShader(c.attributes0, c.data0, c.attributes1, c.data1, flags));
        // A layer outside the matrix logs one message but does not suppress the pair: layer 40
        // against 2 still collides with the contact defaults.
        EXPECT_EQ(c.layerError ? 1u : 0u, log.Count("layer numbers must be between 0 and 31"));
        // The flags are compared only for pairs that are kept; for a suppressed pair the test
        // expects nothing of them.
        if (c.filter == PxFilterFlag::eDEFAULT)
        {
            EXPECT_EQ(c.pairFlags, flags);
        }
    }
}

// The ignore is set on one collider only, and twice, to show that repeats are not counted.
TEST(PhysicsManager, IgnoredCollidersSuppressTheirPairsUntilUnignored)
{
    PhysicsTestScene scene;
    BoxCollider* a = scene.StaticBox("A", Vector3f(0, 0, 0), Vector3f(1, 1, 1));
    BoxCollider* b = scene.StaticBox("B", Vector3f(5, 0, 0), Vector3f(1, 1, 1));
    a->IgnoreCollisionWith(*b, true);
    a->IgnoreCollisionWith(*b, true);
    PxU32 flags = 0;
    // Both copies are taken once and used before and after the un-ignore. Since the same words
    // give a different answer, the shader must look up the ignore state through the collider at
    // the time of the call.
    const PxFilterData dataA = a->GetShape()->getSimulationFilterData(), dataB = b->GetShape()->getSimulationFilterData();
    EXPECT_EQ(a, ColliderFromFilterData(dataA));
    EXPECT_EQ(PxU32(PxFilterFlag::eSUPPRESS), PhysicsFilterShader(0, dataA, 0, dataB, flags));
    // One un-ignore undoes any number of ignores.
    a->IgnoreCollisionWith(*b, false);
    EXPECT_EQ(PxU32(PxFilterFlag::eDEFAULT), PhysicsFilterShader(0, dataA, 0, dataB, flags));
    EXPECT_FALSE(a->IsIgnoring(b));
}
} // namespace physicsmanagertests

namespace physicsmanagertests
{
// Writes the component fuzz target's seeds: each class's default object, streamed and
// name-checked (run with ORVEX_PHYSICS3D_CORPUS_DIR=Runtime/Physics3D/Testing).
TEST(PhysicsManager, SeedCorpusGenerator)
{
    const char* dir = std::getenv("ORVEX_PHYSICS3D_CORPUS_DIR");
    // Ordinary test runs stop here and write nothing.
    if (dir == nullptr)
        GTEST_SKIP() << "ORVEX_PHYSICS3D_CORPUS_DIR not set";
    PhysicsTestScene scene;
    // The fuzz target's class list, in its order.
    const char* const classes[] = { "PhysicsManager", "PhysicMaterial", "Rigidbody", "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider", "FixedJoint", "HingeJoint", "SpringJoint", "CharacterJoint", "ConfigurableJoint", "ConstantForce", "CharacterController", "WheelCollider", "Cloth" };
    for (size_t index = 0; index < sizeof(classes) / sizeof(classes[0]); ++index)
    {
        Object* object = Object::Produce(GetTypeRegistry().FindTypeByName(classes[index]));
        object->ResetToDefaults();
        dynamic_array<uint8_t> data(kMemTempAlloc);
        ASSERT_TRUE(WriteObjectToVector(*object, data, 0));
        Object::DestroyAndFree(object);
        // The same bytes go into two files per class that differ only in the reader byte, 0 for
        // the streamed reader and 2 for the name-checked one.
        for (uint8_t reader : { uint8_t(0), uint8_t(2) })
        {
            const std::string path = std::string(dir) + "/Physics3DComponentCorpus/" + classes[index] + (reader == 0 ? "-streamed" : "-safe");
            FILE* f = std::fopen(path.c_str(), "wb");
            // Opening a file does not create directories, so Physics3DComponentCorpus must already
            // exist under the given one.
            ASSERT_NE(nullptr, f) << path;
            // The first byte is the class's position in the list above, so a seed stands for
            // another class as soon as the order changes. BoxCollider's name-checked seed, for
            // example, starts with 3, 2.
            const uint8_t header[2] = { uint8_t(index), reader };
            std::fwrite(header, 1, 2, f);
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
    }
}
} // namespace physicsmanagertests

// The visual debugger: a "file:" target is a file that the new scene's connection opens, with
// contacts, scene queries and constraints switched on; each interpolation sends the current
// camera under "Camera"; releasing the scene drops the connection. With a debugger attached a
// scene with no dynamic body still steps.
TEST(PhysicsVisualDebugger, AFileTargetTakesTheCurrentCameraAfterEachInterpolation)
{
    using namespace physicstestscene;
    PhysicsTestScene scene;
    PhysicsKitState& kit = GetPhysicsKitState();
    // The connection is opened only in an interactive run, so without this the later checks could
    // not hold.
    ASSERT_TRUE(IsInteractiveRun()) << "the test program runs without the batch-mode switches";
    // The process ID keeps parallel runs of the test program out of each other's file, and the
    // removal clears a leftover from an earlier process with the same ID.
    const std::string path = testing::TempDir() + "physics-debugger-" + std::to_string(::getpid()) + ".txt";
    std::remove(path.c_str());
    // The target has to be set before the scene is made again, because that is when the connection
    // opens.
    kit.debuggerTarget = core::string(("file:" + path).c_str());
    PhysicsManager::ReleasePhysicsScene();
    PhysicsManager::CreatePhysicsScene(false, true);
    // The callback belongs to the kit scene that was just released, so the new one has to be given
    // the manager again.
    GetPhysicsScene()->setSimulationEventCallback(scene.manager);
    ASSERT_NE(nullptr, kit.debugger);
    EXPECT_EQ(PxU32(PxVisualDebuggerFlag::eTRANSMIT_CONTACTS | PxVisualDebuggerFlag::eTRANSMIT_SCENEQUERIES | PxVisualDebuggerFlag::eTRANSMIT_CONSTRAINTS),
              kit.debugger->getVisualDebuggerFlags());
    EXPECT_TRUE(scene.manager->FixedUpdate(0.02f)) << "a debugger sees every step";

    GameObject* eye = scene.Make("Eye", Vector3f(1, 2, 3));
    Camera* camera = scene.Add<Camera>(eye);
    // The debugger is sent the camera manager's current camera, so merely creating one would write
    // nothing.
    GetCameraManager().SetCurrentCamera(camera);
    scene.manager->Interpolate(0.0f, 0.02f);
    GetCameraManager().SetCurrentCamera(nullptr);
    scene.manager->Interpolate(0.0f, 0.02f); // no current camera: nothing is sent

    // Releasing the scene closes the connection, so the file is complete before it is read below.
    PhysicsManager::ReleasePhysicsScene();
    EXPECT_EQ(nullptr, kit.debugger);
    kit.debuggerTarget = core::string();
    // Leaves a live kit scene that reports to the manager, since the test scene object outlives
    // the release above.
    PhysicsManager::CreatePhysicsScene(false, true);
    GetPhysicsScene()->setSimulationEventCallback(scene.manager);

    std::FILE* file = std::fopen(path.c_str(), "rb");
    ASSERT_NE(nullptr, file);
    char text[256] = {};
    const size_t n = std::fread(text, 1, sizeof(text) - 1, file);
    std::fclose(file);
    std::remove(path.c_str());
    // Position 1 2 3, up direction 0 1 0, then the target 1 2 4, one unit ahead of the unrotated
    // camera along z. Comparing all n bytes also proves that the second interpolation added no
    // line.
    EXPECT_EQ(std::string("camera Camera 1 2 3 0 1 0 1 2 4\n"), std::string(text, n));
}
