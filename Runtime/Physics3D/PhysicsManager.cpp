/*
 * Starts and stops the physics kit, keeps its one scene, and holds the project's physics settings.
 * The class start fills the shared kit state in order (foundation, physics, cooking, scene,
 * controllers) and then hooks the world's steps into the player loop; the class cleanup takes it
 * down again, ending with physics and foundation. A manager object carries the settings, loads and
 * saves them through its transfer, and pushes gravity, bounce threshold and default material to
 * the kit when it awakes. After scenes unload, an empty kit scene is replaced, which is when
 * scene-wide flags take effect. During simulation the kit calls the filter shader, which consults
 * the current manager's layer matrix for each pair.
 */
#include "Runtime/Physics3D/PhysicsManager.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/MessageHandler.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/CollisionMeshCooking.h"
#include "Runtime/Physics3D/MeshCollider.h"
#include "Runtime/Physics3D/Physics3DTransfer.h"
#include "Runtime/Physics3D/PhysicMaterial.h"
#include "Runtime/Physics3D/PhysicsKitGlue.h"
#include "Runtime/Physics3D/PhysicsQueries.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(PhysicsManager)

using namespace physx;

namespace physicsmanager_detail
{
// The one set of kit pointers for the process. Code here tests the pointer it needs instead of a
// general flag, and cleanup assigns a fresh state so that nothing keeps a released object. The
// initialized flag only decides whether an awake may put the loop slots back.
PhysicsKitState s_Kit;

// These defaults serve both the constructor and ResetToDefaults, so a new manager and a reset one
// agree. Gravity is also what a new kit scene starts with.
const Vector3f kDefaultGravity(0.0f, -9.81f, 0.0f);
constexpr float kDefaultSleepThreshold = 0.005f;
constexpr float kDefaultContactOffset = 0.01f;
constexpr float kDefaultBounceThreshold = 2.0f;
constexpr int32_t kDefaultSolverIterations = 6;
constexpr int32_t kDefaultSolverVelocityIterations = 1;

// The kit takes iteration counts from 1 to 255, so a stored 0 becomes 1 and 300 becomes 255.
int32_t ClampIterations(int32_t count) { return std::clamp(count, 1, 255); }

// Runs in the slot before the fixed steps. It acts only when a step is due, so a frame without one
// leaves the interpolated poses in place.
void PhysicsRestoreInterpolatedPoses()
{
    if (!IsWorldPlayingThisFrame())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (time != nullptr && manager != nullptr && time->IsFixedStepDue())
        manager->RestoreInterpolatedPoses();
}

// The step length is the fixed delta, not the frame's, so results do not depend on frame rate
// through it.
void PhysicsFixedUpdate()
{
    if (!IsWorldPlayingThisFrame())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    if (PhysicsManager* manager = GetPhysicsManagerPtr(); manager != nullptr && time != nullptr)
        manager->FixedUpdate(time->GetFixedDeltaTime());
}

void PhysicsInterpolate()
{
    if (!IsWorldPlayingThisFrame())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    PhysicsManager* manager = GetPhysicsManagerPtr();
    // Passes the time since the last fixed step along with the step length. At time 1.03 with the
    // last step at 1.02 and a delta of 0.02, that is 0.01 of 0.02: halfway.
    if (time != nullptr && manager != nullptr && manager->IsInterpolationEnabled())
        manager->Interpolate(float(time->GetCurTime() - time->GetFixedTime()), time->GetFixedDeltaTime());
}

void OnScenesUnloaded() { PhysicsManager::RecreateSceneIfEmpty(); }

// Every PhysicMaterial alive, for scene recreation.
void CollectMaterials(dynamic_array<Object*>& materials)
{
    Object::FindObjectsOfType(PhysicMaterial::GetTypeStatic(), materials);
}
} // namespace physicsmanager_detail

PhysicsKitState& GetPhysicsKitState() { return physicsmanager_detail::s_Kit; }

namespace physicsmanager_detail
{
// The world's steps in their player-loop slots. The class's start puts them there; a host that
// rebuilt the loop's table since (a table saved before and put back after) has emptied them, and
// the next physics manager's awake puts them back: the world would otherwise stop stepping.
// A slot another system holds is left to it.
void InstallPhysicsPlayerLoopSlots()
{
    // Each slot is tested by itself, so calling this again changes nothing and a partly emptied
    // table gets back just the missing entries.
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    if (callbacks[kPlayerLoopPhysicsPreFixedSteps] == nullptr)
        callbacks[kPlayerLoopPhysicsPreFixedSteps] = &PhysicsRestoreInterpolatedPoses;
    if (callbacks[kPlayerLoopPhysicsFixedUpdate] == nullptr)
        callbacks[kPlayerLoopPhysicsFixedUpdate] = &PhysicsFixedUpdate;
    if (callbacks[kPlayerLoopPhysicsUpdate] == nullptr)
        callbacks[kPlayerLoopPhysicsUpdate] = &PhysicsInterpolate;
}
} // namespace physicsmanager_detail

// Takes the first entry of the kit's material list as the default one: one material is asked for,
// from index 0. Null when there is no kit or the list is empty, so callers must check.
PxMaterial* GetKitDefaultMaterial()
{
    PxPhysics* physics = GetPhysicsObject();
    if (physics == nullptr)
        return nullptr;
    PxMaterial* material = nullptr;
    return physics->getMaterials(&material, 1, 0) == 1 ? material : nullptr;
}

// Callers must allow for null: the class start and the scene functions can run while no manager
// exists.
PhysicsManager* GetPhysicsManagerPtr() { return dynamic_pptr_cast<PhysicsManager>(FindGameManager(kPhysicsManagerSlot)); }

// ---- Class and scene life ------------------------------------------------------------------------

void PhysicsManager::InitializeClass()
{
    using namespace physicsmanager_detail;
    // Lets data stored under the old field names load into the current ones. Two old names lead to
    // the velocity iterations. The right-hand names must match those used in Transfer.
    RegisterFieldRename("PhysicsManager", "m_BounceTreshold", "m_BounceThreshold");
    RegisterFieldRename("PhysicsManager", "m_SolverIterationCount", "m_DefaultSolverIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterationCount", "m_DefaultSolverVelocityIterations");
    RegisterFieldRename("PhysicsManager", "m_SolverVelocityIterations", "m_DefaultSolverVelocityIterations");
    SetPhysXRaycast(&GetPhysics3DRaycast());

    // The allocator and error stream are handed over by reference and must outlive the foundation.
    // If this or the physics object fails, the start ends early, with no loop slots taken and
    // initialized not set; CleanupClass handles both of these partial states.
    s_Kit.foundation = PxCreateFoundation(PX_PHYSICS_VERSION, GetPhysicsAllocator(), GetPhysicsErrorStream());
    if (s_Kit.foundation == nullptr)
    {
        LogMessage("Couldn't load physics", 0, __FILE__, __LINE__, 0x8011);
        return;
    }
    // Everything is reported except debug and performance warnings, which the kit then drops
    // before they reach the error stream.
    s_Kit.foundation->setErrorLevel(PxU32(PxErrorCode::eMASK_ALL) & ~PxU32(PxErrorCode::eDEBUG_WARNING | PxErrorCode::ePERF_WARNING));
    s_Kit.physics = PxCreatePhysics(PX_PHYSICS_VERSION, *s_Kit.foundation, PxTolerancesScale(), false);
    if (s_Kit.physics == nullptr)
    {
        LogMessage("Couldn't load physics", 0, __FILE__, __LINE__, 0x8011);
        return;
    }
    s_Kit.physics->registerHeightFields();
    // Unlike the two failures above, this one is logged and the start goes on.
    if (!PxInitExtensions(*s_Kit.physics))
        LogMessage("PxInitExtensions failed!", 0, __FILE__, __LINE__, kLogModeError);
    // Uses the physics object's own tolerance scale, so that cooked meshes and the simulation
    // assume the same length and speed units.
    PxCookingParams params(s_Kit.physics->getTolerancesScale());
    params.meshSizePerformanceTradeOff = 0.55f;
    s_Kit.cooking = PxCreateCooking(PX_PHYSICS_VERSION, *s_Kit.foundation, params);
    // No manager's settings are consulted here, so the scene gets the default flags: no adaptive
    // force, PCM on. Loaded settings that differ wait for RecreateSceneIfEmpty.
    CreatePhysicsScene(false, true);
    CreateControllerManager();
    if (VehiclesModule* vehicles = GetVehiclesModule())
        vehicles->Initialize();
    if (ClothModule* cloth = GetClothModule())
        cloth->Initialize();

    // The hooks go in last, once the kit objects exist, so that neither a loop step nor an unload
    // callback meets a half-built kit.
    InstallPhysicsPlayerLoopSlots();
    GetGlobalCallbacks().didUnloadScenes.Register(&OnScenesUnloaded);
    s_Kit.initialized = true;
}

void PhysicsManager::CleanupClass()
{
    using namespace physicsmanager_detail;
    // Cleared first, so a manager that awakes from here on does not put the loop slots back.
    s_Kit.initialized = false;
    // This hook and the slots below are given up only if they still hold this class's function;
    // one taken over by another system is left alone.
    if (GetPhysXRaycast() == &GetPhysics3DRaycast())
        SetPhysXRaycast(nullptr);
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    if (callbacks[kPlayerLoopPhysicsPreFixedSteps] == &PhysicsRestoreInterpolatedPoses)
        callbacks[kPlayerLoopPhysicsPreFixedSteps] = nullptr;
    if (callbacks[kPlayerLoopPhysicsFixedUpdate] == &PhysicsFixedUpdate)
        callbacks[kPlayerLoopPhysicsFixedUpdate] = nullptr;
    if (callbacks[kPlayerLoopPhysicsUpdate] == &PhysicsInterpolate)
        callbacks[kPlayerLoopPhysicsUpdate] = nullptr;
    GetGlobalCallbacks().didUnloadScenes.Unregister(&OnScenesUnloaded);
    // The start failed early: at most the foundation exists, and there is no scene, cooking or
    // extension to take down.
    if (s_Kit.physics == nullptr)
    {
        if (s_Kit.foundation != nullptr)
            s_Kit.foundation->release();
        s_Kit = PhysicsKitState();
        return;
    }
    // From here objects go before what they were made from: controllers and materials, then the
    // scene, cooking and extensions, then physics, and the foundation last. The kit requires the
    // foundation to outlive the rest.
    ReleaseControllerManager();
    dynamic_array<Object*> materials(kMemTempAlloc);
    CollectMaterials(materials);
    // The engine's material objects stay alive; they only let go of their kit counterparts while
    // the physics object still exists.
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    // Detached so that the scene's release cannot report events to a manager.
    if (s_Kit.scene != nullptr)
        s_Kit.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    if (s_Kit.cooking != nullptr)
        s_Kit.cooking->release();
    PxCloseExtensions();
    if (VehiclesModule* vehicles = GetVehiclesModule())
        vehicles->Shutdown();
    s_Kit.physics->release();
    s_Kit.foundation->release();
    s_Kit = PhysicsKitState();
}

// Overwrites the scene pointer without releasing an earlier scene, so ReleasePhysicsScene must
// come first when there is one. Both parameters become creation flags of the scene. Does nothing
// without the physics object.
void PhysicsManager::CreatePhysicsScene(bool adaptiveForce, bool pcm)
{
    using namespace physicsmanager_detail;
    if (s_Kit.physics == nullptr)
        return;
    PxSceneDesc desc(s_Kit.physics->getTolerancesScale());
    desc.gravity = ToKit(kDefaultGravity);
    // The kit calls the shader for pairs whose bounds start to overlap, and spreads the step's
    // tasks over engine jobs through the dispatcher.
    desc.filterShader = &PhysicsFilterShader;
    desc.cpuDispatcher = &GetPhysicsJobDispatcher();
    // The CCD flag must be on for the whole scene, or the continuous detection the filter shader
    // asks for on single pairs would have no effect.
    desc.flags = PxSceneFlag::eENABLE_CCD | (adaptiveForce ? PxSceneFlag::eADAPTIVE_FORCE : 0u) | (pcm ? PxSceneFlag::eENABLE_PCM : 0u);
    desc.frictionType = PxFrictionType::ePATCH;
    desc.staticStructure = PxPruningStructureType::eDYNAMIC_AABB_TREE;
    desc.dynamicStructure = PxPruningStructureType::eDYNAMIC_AABB_TREE;
    desc.dynamicTreeRebuildRateHint = 100;
    desc.solverBatchSize = 32;
    desc.maxNbContactDataBlocks = 65536;
    desc.contactReportStreamBufferSize = 8192;
    desc.ccdMaxPasses = 1;
    desc.wakeCounterResetValue = 0.4f;
    s_Kit.scene = s_Kit.physics->createScene(desc);
    ConnectVisualDebugger();
    // Controllers of the old scene would name freed kit objects: they move to the new one.
    RecreateControllerManager();
    // Default gravity again, even if a manager has its own: that one arrives with the manager's
    // AwakeAfterLoad, which is why RecreateSceneIfEmpty calls it after the swap.
    if (s_Kit.scene != nullptr)
        s_Kit.scene->setGravity(ToKit(kDefaultGravity));
    if (VehiclesModule* vehicles = GetVehiclesModule())
        vehicles->CreateSceneResources();
    if (ClothModule* cloth = GetClothModule())
        cloth->ForgetScene();
}

void PhysicsManager::ReleasePhysicsScene()
{
    using namespace physicsmanager_detail;
    // The debugger connection and the modules' scene resources go while the scene still exists.
    // The pointer is set to null afterwards, so a second call does not release the scene twice.
    DisconnectVisualDebugger();
    if (VehiclesModule* vehicles = GetVehiclesModule())
        vehicles->ReleaseSceneResources();
    if (ClothModule* cloth = GetClothModule())
        cloth->ReleaseScene();
    if (s_Kit.scene != nullptr)
        s_Kit.scene->release();
    s_Kit.scene = nullptr;
}

void ConnectVisualDebugger()
{
    using namespace physicsmanager_detail;
    // An open connection is kept, so repeated calls are harmless. Runs that are not interactive
    // never connect.
    if (s_Kit.debugger != nullptr || s_Kit.physics == nullptr || !IsInteractiveRun())
        return;
    PxVisualDebuggerConnectionManager* manager = s_Kit.physics->getVisualDebuggerConnectionManager();
    // The kit gives no connection manager when it is built without debugger support.
    if (manager == nullptr)
        return;
    const core::string& target = s_Kit.debuggerTarget;
    // The prefix is five characters long, so "file:run.pxd2" records to run.pxd2. Other text is
    // taken as a host name, and an empty target means the local machine, with a wait of 10
    // milliseconds at most.
    if (std::strncmp(target.c_str(), "file:", 5) == 0)
        s_Kit.debugger = manager->connectFile(target.c_str() + 5, PxVisualDebuggerConnectionFlag::eDEBUG);
    else
        s_Kit.debugger = manager->connect(target.empty() ? "127.0.0.1" : target.c_str(), 5425, 10, PxVisualDebuggerConnectionFlag::eDEBUG);
    // A failed connection just leaves the pointer null, so the next scene creation tries again.
    if (s_Kit.debugger != nullptr)
        s_Kit.debugger->setVisualDebuggerFlags(PxVisualDebuggerFlag::eTRANSMIT_CONTACTS | PxVisualDebuggerFlag::eTRANSMIT_SCENEQUERIES |
                                               PxVisualDebuggerFlag::eTRANSMIT_CONSTRAINTS);
}

void DisconnectVisualDebugger()
{
    using namespace physicsmanager_detail;
    if (s_Kit.debugger != nullptr)
        s_Kit.debugger->release();
    // Null also lets ConnectVisualDebugger open a new connection later.
    s_Kit.debugger = nullptr;
}

void SendVisualDebuggerCamera()
{
    using namespace physicsmanager_detail;
    if (s_Kit.debugger == nullptr)
        return;
    const Camera* camera = GetCameraManager().GetCurrentCamera();
    if (camera == nullptr)
        return;
    const Transform* transform = camera->GetTransformPtr();
    if (transform == nullptr)
        return;
    const Vector3f origin = transform->GetPosition();
    // The last argument is a point to look at, not a direction: an unrotated camera at (0, 5, 0)
    // sends up (0, 1, 0) and target (0, 5, 1).
    s_Kit.debugger->updateCamera("Camera", ToKit(origin), ToKit(transform->TransformDirection(Vector3f(0, 1, 0))),
                                 ToKit(origin + transform->TransformDirection(Vector3f(0, 0, 1))));
}

// Runs after scenes unload. It replaces the kit scene only when no rigid actor is left in it, then
// puts back what the new scene does not inherit: event callback, kit materials, gravity and bounce
// threshold.
void PhysicsManager::RecreateSceneIfEmpty()
{
    using namespace physicsmanager_detail;
    if (s_Kit.physics == nullptr || s_Kit.scene == nullptr)
        return;
    // Trigger pairs are dropped even when the scene turns out to be in use and stays.
    PhysicsManager* manager = GetPhysicsManagerPtr();
    if (manager != nullptr)
        manager->ClearTriggerPairs();
    // Waits for a step still running, because a scene must not be released in the middle of one.
    s_Kit.scene->fetchResults(true);
    // One static or dynamic actor that survived the unload is enough to keep the old scene, and
    // its creation flags with it.
    if (s_Kit.scene->getNbActors(PxActorTypeFlag::eRIGID_DYNAMIC | PxActorTypeFlag::eRIGID_STATIC) != 0)
        return;
    dynamic_array<Object*> materials(kMemTempAlloc);
    CollectMaterials(materials);
    // The list is kept for the second pass below, where the same materials are awoken after the
    // new scene exists.
    for (Object* material : materials)
        static_cast<PhysicMaterial*>(material)->ReleaseKitMaterial();
    s_Kit.scene->setSimulationEventCallback(nullptr);
    ReleasePhysicsScene();
    // The only point at which changed adaptive-force and PCM settings reach the kit.
    CreatePhysicsScene(manager != nullptr && manager->m_EnableAdaptiveForce, manager == nullptr || manager->m_EnablePCM);
    // The scene description names no callback, so without this the manager would get no collision,
    // trigger or joint events from the new scene.
    if (s_Kit.scene != nullptr && manager != nullptr)
        s_Kit.scene->setSimulationEventCallback(manager);
    for (Object* material : materials)
        material->AwakeAfterLoad(0);
    if (manager != nullptr)
        manager->AwakeAfterLoad(0);
}

// ---- The manager ---------------------------------------------------------------------------------

PhysicsManager::PhysicsManager(MemLabelIdentifier label, ObjectCreationMode mode)
    : GlobalGameManager(label, mode), m_Gravity(physicsmanager_detail::kDefaultGravity),
      m_BounceThreshold(physicsmanager_detail::kDefaultBounceThreshold), m_SleepThreshold(physicsmanager_detail::kDefaultSleepThreshold),
      m_DefaultContactOffset(physicsmanager_detail::kDefaultContactOffset),
      m_DefaultSolverIterations(physicsmanager_detail::kDefaultSolverIterations),
      m_DefaultSolverVelocityIterations(physicsmanager_detail::kDefaultSolverVelocityIterations), m_QueriesHitBackfaces(false),
      m_QueriesHitTriggers(true), m_EnableAdaptiveForce(false), m_EnablePCM(true), m_ColliderClasses(label), m_Interpolated(label),
      m_PendingMessages(label), m_TriggerEvents(label), m_CollisionReports(label), m_BrokenJoints(label), m_RaycastHits(label),
      m_SweepHits(label), m_OverlapHits(label), m_QueryObjects(label), m_RaycastResults(label)
{
    // All bits set: each layer collides with each layer, itself included.
    std::fill(std::begin(m_LayerCollisionMatrix), std::end(m_LayerCollisionMatrix), 0xFFFFFFFFu);
    m_InterpolationEnabled = Rigidbody::GetTypeStatic() != nullptr;
    // Room for 128 entries up front, so that queries with fewer hits need not allocate.
    m_RaycastHits.reserve(128);
    m_SweepHits.reserve(128);
    m_OverlapHits.reserve(128);
    m_QueryObjects.reserve(128);
    m_RaycastResults.reserve(128);
    // Without the kit the collider class list stays empty, and switching transform messages then
    // touches no type.
    if (GetPhysicsObject() != nullptr)
    {
        SetupDefaultMaterial();
        if (PxScene* scene = GetPhysicsScene())
            scene->setSimulationEventCallback(this);
        CollectColliderClasses();
    }
}

PhysicsManager::~PhysicsManager()
{
    // Only the collision reports are owned and deleted here; bodies and pending records in the
    // other lists are merely unlinked by CleanupBeforeDestroy.
    for (CollisionReport* report : m_CollisionReports)
        ORVEX_DELETE(report, kMemPhysics);
}

void PhysicsManager::CollectColliderClasses()
{
    m_ColliderClasses.clear();
    GetTypeRegistry().FindAllDerivedClasses(Collider::GetTypeStatic(), m_ColliderClasses, false);
}

void PhysicsManager::ResetToDefaults()
{
    using namespace physicsmanager_detail;
    // Without the kit the current values are kept as they are. With it, gravity and bounce
    // threshold are only stored here and reach the scene at the next AwakeAfterLoad.
    if (GetPhysicsObject() == nullptr)
        return;
    m_Gravity = kDefaultGravity;
    m_BounceThreshold = kDefaultBounceThreshold;
    std::fill(std::begin(m_LayerCollisionMatrix), std::end(m_LayerCollisionMatrix), 0xFFFFFFFFu);
    m_DefaultSolverIterations = kDefaultSolverIterations;
    m_DefaultSolverVelocityIterations = kDefaultSolverVelocityIterations;
    m_SleepThreshold = kDefaultSleepThreshold;
    m_DefaultContactOffset = kDefaultContactOffset;
    m_QueriesHitTriggers = true;
    m_QueriesHitBackfaces = false;
    m_EnableAdaptiveForce = false;
    m_EnablePCM = true;
    m_DefaultMaterial = 0;
    // Must follow the clearing of the material reference, or the kit's default would keep the
    // earlier material's friction instead of the built-in values.
    SetupDefaultMaterial();
    ClearTriggerPairs();
}

void PhysicsManager::AwakeAfterLoad(int32_t awakeMode)
{
    GlobalGameManager::AwakeAfterLoad(awakeMode);
    // Only after a complete class start, so that a failed one never gets its steps into the loop.
    if (physicsmanager_detail::s_Kit.initialized)
        physicsmanager_detail::InstallPhysicsPlayerLoopSlots();
    if (PxScene* scene = GetPhysicsScene())
    {
        // Loading only fills the fields; this is where gravity and bounce threshold reach the kit.
        scene->setGravity(ToKit(m_Gravity));
        scene->setBounceThresholdVelocity(m_BounceThreshold);
    }
    // The kit's default material is shared by the whole process, so a manager that is not the
    // current one must not overwrite it.
    if (GetPhysicsManagerPtr() == this)
        SetupDefaultMaterial();
}

void PhysicsManager::CleanupBeforeDestroy()
{
    m_Interpolated.clear();
    for (auto& list : m_DepthLists)
    {
        // The bodies may outlive the manager, so each is told that it is in no depth list; a stale
        // index would point into a list that has been emptied.
        for (Rigidbody* body : list)
            body->SetDepthListIndex(-1);
        list.clear();
    }
    // The records belong to others: only their link mark is taken back, so that they do not count
    // as queued in a list that no longer holds them.
    for (PendingShapeMessage* record : m_PendingMessages)
        record->linked = false;
    m_PendingMessages.clear();
    // Another manager may have registered itself since, and its callback must stay.
    if (PxScene* scene = GetPhysicsScene(); scene != nullptr && scene->getSimulationEventCallback() == this)
        scene->setSimulationEventCallback(nullptr);
    GlobalGameManager::CleanupBeforeDestroy();
}

PhysicMaterial* PhysicsManager::GetResolvedDefaultMaterial() const { return PPtr<PhysicMaterial>::Dereference(m_DefaultMaterial); }

void PhysicsManager::SetupDefaultMaterial()
{
    PxMaterial* kitDefault = GetKitDefaultMaterial();
    if (kitDefault == nullptr)
        return;
    // The kit's default material is changed in place, never replaced, so shapes that already use
    // it follow along. With no material set, or one that no longer resolves, the built-in friction
    // of 0.6 and zero bounce apply.
    if (PhysicMaterial* material = GetResolvedDefaultMaterial())
    {
        material->ApplyTo(kitDefault);
        return;
    }
    kitDefault->setDynamicFriction(0.6f);
    kitDefault->setStaticFriction(0.6f);
    kitDefault->setRestitution(0.0f);
}

void PhysicsManager::SetGravity(const Vector3f& gravity)
{
    // Stored even with no scene; AwakeAfterLoad hands it over later.
    m_Gravity = gravity;
    if (PxScene* scene = GetPhysicsScene())
        scene->setGravity(ToKit(gravity));
}

void PhysicsManager::SetDefaultContactOffset(float offset)
{
    if (GetPhysicsObject() == nullptr)
        return;
    // Written as a negated comparison so that NaN is refused along with zero and negative values.
    // The earlier offset then stays.
    if (!(offset > 0.0f))
    {
        LogMessage("The default contact offset must be greater than zero", 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    m_DefaultContactOffset = offset;
}

// The checked form: a layer outside the range is logged and counts as not ignored.
bool PhysicsManager::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        const core::string message = FormatString("layer numbers must be between 0 and %d", kLayerCount - 1);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return false;
    }
    return IgnoresLayerPair(uint32_t(layer1), uint32_t(layer2));
}

// Does the same lookup without logging. The parameters are unsigned, so a negative number
// converted on the way in is large and fails the range check.
bool PhysicsManager::IgnoresLayerPair(uint32_t layer1, uint32_t layer2) const
{
    if (layer1 >= uint32_t(kLayerCount) || layer2 >= uint32_t(kLayerCount))
        return false;
    // A set bit means the pair collides, so the answer is true for a clear one. For layers 8 and
    // 10 it looks at bit 10 (0x400) of word 8.
    return (m_LayerCollisionMatrix[layer1] & (1u << layer2)) == 0;
}

void PhysicsManager::SetIgnoreLayerCollision(int32_t layer1, int32_t layer2, bool ignore)
{
    if (layer1 < 0 || layer1 >= kLayerCount || layer2 < 0 || layer2 >= kLayerCount)
    {
        const core::string message = FormatString("layer numbers must be between 0 and %d", kLayerCount - 1);
        LogMessage(message.c_str(), 0, __FILE__, __LINE__, kLogModeError, GetInstanceID());
        return;
    }
    // Both words, so the pair is ignored whichever way round the shader asks.
    if (ignore)
    {
        // Ignoring layers 8 and 10 clears 0x400 in word 8 and 0x100 in word 10. Pairs the kit has
        // already filtered keep their earlier result until it filters them again.
        m_LayerCollisionMatrix[layer1] &= ~(1u << uint32_t(layer2));
        m_LayerCollisionMatrix[layer2] &= ~(1u << uint32_t(layer1));
    }
    else
    {
        m_LayerCollisionMatrix[layer1] |= 1u << uint32_t(layer2);
        m_LayerCollisionMatrix[layer2] |= 1u << uint32_t(layer1);
    }
}

void PhysicsManager::SetColliderTransformMessagesEnabled(bool enabled)
{
    MessageHandler& handler = GetMessageHandler();
    // Messages are switched per type, so the change reaches the colliders of all types in the list
    // at once, not a single object.
    for (const RuntimeTypeInfo* type : m_ColliderClasses)
        handler.SetMessageEnabled(type, Messages::kTransformChanged, enabled);
    m_ColliderTransformMessagesEnabled = enabled;
}

// One body both reads and writes. The order of the calls is the layout of binary data, so moving,
// adding or removing a field changes what stored data means.
template<class TransferFunction>
void PhysicsManager::Transfer(TransferFunction& transfer)
{
    using namespace physics3d_transfer;
    transfer.SetVersion(3);
    const bool hasKit = GetPhysicsObject() != nullptr;
    transfer.Transfer(m_Gravity, "m_Gravity");
    // The field is a plain instance ID; the wrapper makes it travel as an object reference and
    // gives the ID back after a read.
    PPtr<PhysicMaterial> material(m_DefaultMaterial);
    transfer.Transfer(material, "m_DefaultMaterial");
    m_DefaultMaterial = material.GetInstanceID();
    transfer.Transfer(m_BounceThreshold, "m_BounceThreshold");

    // Read into locals: the solver settings and the contact offset apply only once the kit
    // exists, and (for data of another layout) only when the stored data holds them.
    float sleepThreshold = m_SleepThreshold;
    float contactOffset = m_DefaultContactOffset;
    int32_t iterations = m_DefaultSolverIterations;
    int32_t velocityIterations = m_DefaultSolverVelocityIterations;
    bool backfaces = m_QueriesHitBackfaces;
    transfer.Transfer(sleepThreshold, "m_SleepThreshold");
    // Speaks about the field transferred just before, so each of these calls must stay directly
    // behind its own field.
    const bool readSleep = ReadLastField(transfer);
    transfer.Transfer(contactOffset, "m_DefaultContactOffset");
    const bool readOffset = ReadLastField(transfer);
    transfer.Transfer(iterations, "m_DefaultSolverIterations");
    const bool readIterations = ReadLastField(transfer);
    transfer.Transfer(velocityIterations, "m_DefaultSolverVelocityIterations");
    const bool readVelocityIterations = ReadLastField(transfer);
    transfer.Transfer(backfaces, "m_QueriesHitBackfaces");
    const bool readBackfaces = ReadLastField(transfer);
    // Data of version 1 holds this setting under another name. The constexpr test keeps the
    // version query out of transfer types that do not offer it.
    if constexpr (kIsSafeRead<TransferFunction>)
    {
        if (transfer.StoredVersionIs(1))
            transfer.Transfer(m_QueriesHitTriggers, "m_RaycastsHitTriggers");
        else
            transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    }
    else
        transfer.Transfer(m_QueriesHitTriggers, "m_QueriesHitTriggers");
    transfer.Transfer(m_EnableAdaptiveForce, "m_EnableAdaptiveForce");
    transfer.Transfer(m_EnablePCM, "m_EnablePCM");
    // Pads after the run of one-byte flags, so that the matrix starts on an aligned position.
    transfer.Align();

    // The fixed array passes through a growable one, because stored data may hold another number
    // of words.
    dynamic_array<uint32_t> matrix(kMemTempAlloc);
    matrix.assign(std::begin(m_LayerCollisionMatrix), std::end(m_LayerCollisionMatrix));
    transfer.Transfer(matrix, "m_LayerCollisionMatrix");

    if (transfer.IsReading())
    {
        // A stored matrix shorter than 32 words leaves the missing layers colliding.
        for (int32_t i = 0; i < kLayerCount; ++i)
            m_LayerCollisionMatrix[i] = size_t(i) < matrix.size() ? matrix[size_t(i)] : 0xFFFFFFFFu;
        if (readBackfaces)
            m_QueriesHitBackfaces = backfaces;
        // With no kit, the values read for these four settings are dropped and the fields keep
        // what they had, while the fields transferred directly are changed regardless.
        if (hasKit)
        {
            if (readSleep)
                m_SleepThreshold = sleepThreshold;
            if (readIterations)
                m_DefaultSolverIterations = physicsmanager_detail::ClampIterations(iterations);
            if (readVelocityIterations)
                m_DefaultSolverVelocityIterations = physicsmanager_detail::ClampIterations(velocityIterations);
            // Goes through the setter so that a stored offset of zero or less is logged and
            // refused.
            if (readOffset)
                SetDefaultContactOffset(contactOffset);
        }
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(PhysicsManager)

// ---- Filter shader ---------------------------------------------------------------------------------

PxU32 PhysicsFilterShader(PxU32 attributes0, PxFilterData data0, PxU32 attributes1, PxFilterData data1, PxU32& pairFlags)
{
    // The low byte of word0 is the layer and the bits above it are pair flags; 0x408 is layer 8
    // with flag 0x4. The checks run from layers to ignored colliders to bit 0x10 of word2, and the
    // first that matches drops the pair.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    // A layer outside the matrix is reported (the settings' own check logs it) and never
    // suppresses the pair.
    if (manager != nullptr && manager->GetIgnoreLayerCollision(int32_t(data0.word0 & 0xFF), int32_t(data1.word0 & 0xFF)))
        return PxFilterFlag::eSUPPRESS;
    const Collider* collider0 = ColliderFromFilterData(data0);
    const Collider* collider1 = ColliderFromFilterData(data1);
    // Only the first collider is asked, so an ignored pair has to be known to whichever side the
    // kit passes first.
    if (collider0 != nullptr && collider1 != nullptr && collider0->IsIgnoring(collider1))
        return PxFilterFlag::eSUPPRESS;
    if (((data0.word2 | data1.word2) & 0x10) != 0)
        return PxFilterFlag::eSUPPRESS;

    // Flags wanted by either side are merged and the layer byte is shifted out: 0x108 and 0x20A
    // give 0x30A, then 0x3.
    pairFlags = (data0.word0 | data1.word0) >> 8;
    // One trigger is enough to make the pair report overlap instead of producing contacts.
    const bool trigger = ((attributes0 | attributes1) & kPxFilterObjectTrigger) != 0;
    pairFlags |= trigger ? PxU32(PxPairFlag::eTRIGGER_DEFAULT) : PxU32(PxPairFlag::eCONTACT_DEFAULT);
    // Continuous detection when one side asks for it (bits 2-3) against the kind (bits 0-1)
    // of the other.
    if ((((data0.word2 & (data1.word2 >> 2)) | (data1.word2 & (data0.word2 >> 2))) & 0x3FF3) != 0)
        pairFlags |= PxPairFlag::eSOLVE_CONTACT | PxPairFlag::eDETECT_CCD_CONTACT;
    // For the continuous test above: kind 0x1 on one side and request 0x4 on the other match,
    // since 0x4 shifted by two is 0x1. Request 0x8 becomes 0x2 and does not match that kind.
    return PxFilterFlag::eDEFAULT;
}

core::string GetColliderDescription(const Collider& collider)
{
    core::string description = GetHierarchyPathMessage(&collider);
    const MeshCollider* meshCollider = dynamic_pptr_cast<MeshCollider>(&collider);
    const Mesh* mesh = meshCollider != nullptr ? meshCollider->GetSharedMesh() : nullptr;
    if (mesh == nullptr)
        return description;
    // The separator goes in only behind a non-empty path, so a description never starts with a
    // comma. Colliders without a mesh have returned the path alone by now.
    if (!description.empty())
        description += ", ";
    return description + GetMeshAssetDescription(*mesh);
}
