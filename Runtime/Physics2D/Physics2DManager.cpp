/*
 * Runs the 2D physics world and carries its results to the transforms. Two player loop callbacks
 * drive it through the registered IPhysics2D pointer: the fixed one steps the world, writes body
 * poses, then runs effectors, joint breaks and contact dispatch, while the other places
 * interpolated bodies between two steps. The manager holds lists of bodies, effectors and joints,
 * and the world state holds the library world with its listener, filter and ground body. The two
 * are created and destroyed by separate calls, so the code that joins them checks for a missing
 * one. Poses saved by each step are the input of the interpolation that follows.
 */
#include "Runtime/Physics2D/Physics2DManager.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/ScriptHostModules.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Effector2D.h"
#include "Runtime/Physics2D/Joint2D.h"
#include "Runtime/Physics2D/Library/b2Body.h"
#include "Runtime/Physics2D/Library/b2Joint.h"
#include "Runtime/Physics2D/Library/b2World.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"
#include "Runtime/Physics2D/WorldContactFilter2D.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace physics2dmanager_detail
{
// The object this code allocated and must free. The interface pointer read by the callbacks is
// registered separately, so shut-down compares the two before clearing it.
Physics2DManager* s_Manager = nullptr;
Physics2DWorldState* s_WorldState = nullptr;

// Does nothing while the world is not playing or no manager is registered, so the callback may
// stay installed when the manager is gone.
void Physics2DFixedUpdate()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (IPhysics2D* physics = GetPhysics2DManager())
        physics->FixedUpdate();
}

void Physics2DInterpolate()
{
    if (!IsWorldPlayingThisFrame())
        return;
    if (IPhysics2D* physics = GetPhysics2DManager())
        physics->InterpolatePoses();
}

// A joint the world destroys on its own (with a body, or as a gear taken along) leaves the
// component that owned it without one, instead of holding freed memory.
struct JointComponentListener : b2JointDestructionListener
{
    // The user data names the component. The comparison with its present joint keeps a component
    // that already holds another joint from losing that one when the old joint goes.
    void JointDestroyed(b2Joint* joint) override
    {
        Joint2D* component = static_cast<Joint2D*>(joint->GetUserData());
        if (component != nullptr && component->GetLibraryJoint() == joint)
            component->ForgetLibraryJoint();
    }
};
JointComponentListener s_JointListener;

// The state's listener and filter must exist before this call, because the world is handed their
// pointers. They belong to the state, not the world, and serve again when the world is rebuilt.
void CreateWorld(Physics2DWorldState& state, const Vector2f& gravity)
{
    state.world = new b2World(b2Vec2(gravity.x, gravity.y));
    state.world->SetJointDestructionListener(&s_JointListener);
    state.world->SetContactListener(state.listener);
    state.world->SetContactFilter(state.filter);
    // The ground body is a static body without fixtures. It counts in GetBodyCount, which is why
    // an otherwise empty world reports one body.
    b2BodyDef ground;
    ground.type = b2_staticBody;
    ground.allowSleep = true;
    ground.awake = false;
    ground.active = true;
    ground.gravityScale = 1.0f;
    state.groundBody = state.world->CreateBody(&ground);
}

// Leaves the listener and filter alone. Both pointers are nulled, so a second call returns at once
// and CreateWorld can fill the state again.
void DestroyWorld(Physics2DWorldState& state)
{
    if (state.world == nullptr)
        return;
    state.world->DestroyBody(state.groundBody);
    delete state.world;
    state.world = nullptr;
    state.groundBody = nullptr;
}

// Counts ancestors: a null transform or a root gives 0, a grandchild of a root gives 2.
int32_t DepthOf(const Transform* transform)
{
    int32_t depth = 0;
    for (const Transform* t = transform != nullptr ? transform->GetParent() : nullptr; t != nullptr; t = t->GetParent())
        ++depth;
    return depth;
}

bool IsFinite(float value)
{
    return std::isfinite(value);
}

ScriptObject* CollisionToScriptObject(void* record)
{
    IPhysics2D* physics = GetPhysics2DManager();
    return physics != nullptr ? physics->CreateCollision2D(record) : nullptr;
}

// Has static lifetime because its address is what gets registered, and shut-down recognises its
// own registration by that address.
const PhysicsModuleInterface s_ScriptServices = [] {
    PhysicsModuleInterface services;
    services.collisionToScriptObject = &CollisionToScriptObject;
    return services;
}();
} // namespace physics2dmanager_detail

// Null before the world state is created and after it is destroyed; callers in this file test for
// that.
Physics2DWorldState* GetPhysics2DWorldState() { return physics2dmanager_detail::s_WorldState; }

// The pointer must not be kept across ResetPhysics2DWorldIfEmpty, which can delete this world and
// create another.
b2World* GetPhysics2DWorld()
{
    Physics2DWorldState* state = physics2dmanager_detail::s_WorldState;
    return state != nullptr ? state->world : nullptr;
}

Physics2DManager* GetPhysics2DManagerInstance() { return physics2dmanager_detail::s_Manager; }

// Gives the twist about z in radians. A quaternion and its negation are the same rotation, so w is
// made non-negative first, which keeps the result within -pi to pi. For a quarter turn z and w are
// both about 0.707, atan2 gives pi/4 and the result is pi/2; with both negative and no flip it
// would be -3pi/2.
float ZAngleOfRotation(const Quaternionf& rotation)
{
    Quaternionf q = rotation;
    if (q.w < 0.0f)
        q = -q;
    return 2.0f * std::atan2(q.z, q.w);
}

// Replaces the twist about z and keeps the tilt, by turning the rotation about the world z axis by
// the missing difference. With a present twist of 30 degrees and a wanted angle of 90, the
// difference is 60 and the half angle 30, so r is (0, 0, 0.5, 0.866). Multiplying from the left
// adds that half angle to atan2(z, w), 15 + 30 = 45, which is a twist of 90.
Quaternionf RotationWithZAngle(const Quaternionf& rotation, float angle)
{
    Quaternionf q = rotation;
    if (q.w < 0.0f)
        q = -q;
    const float t = 2.0f * std::atan2(q.z, q.w);
    const float half = 0.5f * (angle - t);
    const Quaternionf r(0.0f, 0.0f, std::sin(half), std::cos(half));
    return r * q;
}

// ---- Start-up and shut-down ----------------------------------------------------------------------

void CreatePhysics2DManager()
{
    using namespace physics2dmanager_detail;
    if (s_Manager != nullptr)
        return;
    // Allocation and construction are separate here, so DestroyPhysics2DManager must call the
    // destructor itself and free with the same memory label.
    void* memory = AllocateMemory(sizeof(Physics2DManager), 16, kMemPhysics2D, kAllocateOptionNone, __FILE__, __LINE__);
    s_Manager = new (memory) Physics2DManager();
    SetPhysics2DManager(s_Manager);
    SetPhysics2DServices(&s_ScriptServices);
}

void DestroyPhysics2DManager()
{
    using namespace physics2dmanager_detail;
    if (s_Manager == nullptr)
        return;
    // Unregisters before destruction, so the interface never leads to a destroyed object. A
    // manager or service table that someone else registered in the meantime is left in place.
    if (GetPhysics2DManager() == s_Manager)
        SetPhysics2DManager(nullptr);
    if (GetPhysics2DServices() == &s_ScriptServices)
        SetPhysics2DServices(nullptr);
    s_Manager->~Physics2DManager();
    FreeMemory(s_Manager, kMemPhysics2D);
    s_Manager = nullptr;
}

// The listener and filter come first because CreateWorld passes them on. The world starts with a
// fixed gravity; the settings value is read when ResetPhysics2DWorldIfEmpty rebuilds it.
void CreatePhysics2DWorldState()
{
    using namespace physics2dmanager_detail;
    if (s_WorldState != nullptr)
        return;
    void* memory = AllocateMemory(sizeof(Physics2DWorldState), 16, kMemPhysics2D, kAllocateOptionNone, __FILE__, __LINE__);
    s_WorldState = new (memory) Physics2DWorldState();
    s_WorldState->listener = new CollisionListener2D();
    s_WorldState->filter = new WorldContactFilter2D();
    CreateWorld(*s_WorldState, Vector2f(0.0f, -9.81f));
    InstallPhysics2DPlayerLoopSteps();
}

void InstallPhysics2DPlayerLoopSteps()
{
    using namespace physics2dmanager_detail;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    callbacks[kPlayerLoopPhysics2DFixedUpdate] = &Physics2DFixedUpdate;
    callbacks[kPlayerLoopPhysics2DUpdate] = &Physics2DInterpolate;
}

// Removes the player loop entries only where they still hold these callbacks. The world goes
// before the listener and filter, since it holds pointers to both.
void DestroyPhysics2DWorldState()
{
    using namespace physics2dmanager_detail;
    if (s_WorldState == nullptr)
        return;
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    if (callbacks[kPlayerLoopPhysics2DFixedUpdate] == &Physics2DFixedUpdate)
        callbacks[kPlayerLoopPhysics2DFixedUpdate] = nullptr;
    if (callbacks[kPlayerLoopPhysics2DUpdate] == &Physics2DInterpolate)
        callbacks[kPlayerLoopPhysics2DUpdate] = nullptr;
    DestroyWorld(*s_WorldState);
    delete s_WorldState->listener;
    delete s_WorldState->filter;
    s_WorldState->~Physics2DWorldState();
    FreeMemory(s_WorldState, kMemPhysics2D);
    s_WorldState = nullptr;
}

// Rebuilds the world only when nothing but the bare ground body is left. The body limit is 1
// because the ground counts; a joint, or a fixture on the ground, also stops the rebuild. World
// and ground pointers fetched earlier are invalid afterwards.
void ResetPhysics2DWorldIfEmpty()
{
    using namespace physics2dmanager_detail;
    Physics2DWorldState* state = s_WorldState;
    if (state == nullptr || state->world == nullptr)
        return;
    b2World& world = *state->world;
    if (world.GetBodyCount() > 1 || world.GetJointCount() != 0 || state->groundBody->GetFixtureCount() != 0 ||
        state->groundBody->GetJointList() != nullptr)
        return;
    DestroyWorld(*state);
    CreateWorld(*state, GetPhysics2DSettingsValues().gravity);
}

// ---- The manager ---------------------------------------------------------------------------------

Physics2DManager::Physics2DManager() : m_IgnoredPairs(kMemPhysics2D), m_ColliderTypes(kMemPhysics2D)
{
    // Collects the collider types once, so that SetTransformMessagesEnabled can switch each of
    // them without a registry search. The type information must be filled in before the manager is
    // built, otherwise the list stays empty.
    if (const RuntimeTypeInfo* base = Collider2D::GetTypeStatic(); base != nullptr && base->className != nullptr)
    {
        dynamic_array<const RuntimeTypeInfo*> derived(kMemTempAlloc);
        GetTypeRegistry().FindAllDerivedClasses(base, derived, false);
        m_ColliderTypes.assign(derived.begin(), derived.end());
    }
}

// The nodes live inside bodies, effectors and joints that may outlive the manager. Clearing
// unlinks them, so none keeps pointing at a list head in freed memory.
Physics2DManager::~Physics2DManager()
{
    for (Physics2DList<Rigidbody2D>& list : m_DepthLists)
        list.Clear();
    m_Effectors.Clear();
    m_BreakableJoints.Clear();
    m_Interpolated.Clear();
}

// Files the body under its number of ancestors, so WritePoses can go from parents to children. The
// last list takes every depth from kDepthListCount - 1 up, while m_Depth keeps the real value.
// PushFront first leaves the old list, so calling this again after a change of parent moves the
// body.
void Physics2DManager::AddBodyToDepthList(Rigidbody2D& body)
{
    using namespace physics2dmanager_detail;
    const int32_t depth = DepthOf(body.GetTransformPtr());
    body.m_Depth = depth;
    m_DepthLists[std::min(depth, kDepthListCount - 1)].PushFront(body.m_DepthNode);
    m_DepthListsDirty = true;
}

// Unlinking a node that is in no list does nothing, so this also suits a body that was never added
// or is not interpolated.
void Physics2DManager::RemoveBody(Rigidbody2D& body)
{
    body.m_DepthNode.Unlink();
    body.m_InterpolationNode.Unlink();
    m_DepthListsDirty = true;
}

void Physics2DManager::AddEffector(Effector2D& effector)
{
    m_Effectors.PushFront(effector.m_ManagerNode);
}

void Physics2DManager::RemoveEffector(Effector2D& effector)
{
    effector.m_ManagerNode.Unlink();
}

// Call again after the break limits change: the joint leaves the list first and returns only if it
// can still break.
void Physics2DManager::SetJointBreakable(Joint2D& joint)
{
    joint.m_BreakableNode.Unlink();
    if (joint.IsBreakable())
        m_BreakableJoints.PushFront(joint.m_BreakableNode);
}

bool Physics2DManager::GetIgnoreLayerCollision(int32_t layer1, int32_t layer2) const
{
    return GetIgnoreLayerCollision2D(layer1, layer2);
}

bool Physics2DManager::IsPairIgnored(Collider2D* a, Collider2D* b)
{
    if (a == b || a == nullptr || b == nullptr || m_IgnoredPairs.empty())
        return false;
    return m_IgnoredPairs.Find(MakeColliderPair(a, b)) != nullptr;
}

void Physics2DManager::AddIgnoredPair(Collider2D* a, Collider2D* b)
{
    if (a == b || a == nullptr || b == nullptr)
        return;
    m_IgnoredPairs.FindOrInsert(MakeColliderPair(a, b));
}

// A collider can be in many pairs and on either side of the key, so the whole set is walked
// instead of looking up one key.
void Physics2DManager::RemoveIgnoredPairs(Collider2D* collider)
{
    if (m_IgnoredPairs.empty())
        return;
    m_IgnoredPairs.ForEach([&](const ColliderPair& key, EmptyValue&) { return key.Contains(collider); });
}

// Passing a collider limits the dispatch to it; Step passes null instead.
void Physics2DManager::DispatchCollider(Collider2D& collider, bool send)
{
    if (Physics2DWorldState* state = GetPhysics2DWorldState())
        state->listener->Dispatch(&collider, send);
}

void Physics2DManager::ForgetCollider(Collider2D& collider)
{
    if (Physics2DWorldState* state = GetPhysics2DWorldState())
        state->listener->ForgetCollider(&collider);
}

void Physics2DManager::MarkColliderRemoved(Collider2D& collider)
{
    if (Physics2DWorldState* state = GetPhysics2DWorldState())
        state->listener->MarkColliderRemoved(&collider);
}

// Lets the manager write transforms without colliders reacting to each write as an outside change.
// Calls come in pairs, off then on, and both must pass the same includeRigidbodies, or the
// Rigidbody2D messages would stay off. The flag is stored even when the message handler is not
// ready.
void Physics2DManager::SetTransformMessagesEnabled(bool enabled, bool includeRigidbodies)
{
    m_MessagesEnabled = enabled;
    MessageHandler& handler = GetMessageHandler();
    if (!handler.IsInitialized())
        return;
    for (const RuntimeTypeInfo* type : m_ColliderTypes)
        handler.SetMessageEnabled(type, Messages::kTransformChanged, enabled);
    if (includeRigidbodies)
        handler.SetMessageEnabled(Rigidbody2D::GetTypeStatic(), Messages::kTransformChanged, enabled);
}

// ---- The fixed step ------------------------------------------------------------------------------

void Physics2DManager::FixedUpdate()
{
    TimeManager* time = GetTimeManagerIfExists();
    Step(time != nullptr ? time->GetFixedDeltaTime() : 0.02f);
}

void Physics2DManager::Step(float dt)
{
    Physics2DWorldState* state = GetPhysics2DWorldState();
    if (state == nullptr || state->world == nullptr)
        return;
    // Must run before the world step: the pose of the last step becomes the start of the
    // interpolation and WritePoses then stores the new end. A body going from x = 1.0 to 1.2 has
    // 1.0 as previous and 1.2 as current pose. A body that WritePoses skips keeps its current
    // pose, so both ends are equal.
    m_Interpolated.ForEach([](Rigidbody2D& body) {
        if (!body.m_Simulated)
            return;
        if (body.m_Interpolate != kInterpolateNone)
        {
            body.m_PreviousPose = body.m_CurrentPose;
            body.m_PreviousPoseValid = true;
        }
        else
            body.m_PreviousPoseValid = false;
    });

    const Physics2DSettingsValues& settings = GetPhysics2DSettingsValues();
    state->world->Step(dt, settings.velocityIterations, settings.positionIterations);

    // Poses are written first, so effectors and joint break handlers find transforms that match
    // the finished step.
    WritePoses();
    RunEffectors(dt);
    CheckJointBreaks(dt);
    state->listener->Dispatch(nullptr, true);
}

void Physics2DManager::WritePoses()
{
    using namespace physics2dmanager_detail;
    SetTransformMessagesEnabled(false, false);
    // The interpolation list is derived from the depth lists. It is emptied here and refilled
    // during the walk below only after a body was added or removed; otherwise it stays as it is.
    if (m_DepthListsDirty)
        m_Interpolated.Clear();
    // Goes from roots downward. Writing a parent's transform moves its children too, so a child's
    // own pose has to be written after it.
    for (int32_t depth = 0; depth < kDepthListCount; ++depth)
    {
        m_DepthLists[depth].ForEach([&](Rigidbody2D& body) {
            if (!body.m_Simulated)
                return;
            // Stands before the sleep test, so sleeping bodies get their saved velocities back
            // and, on a rebuild, their place in the interpolation list as well.
            body.RestoreLinearVelocity();
            body.RestoreAngularVelocity();
            if (m_DepthListsDirty && body.m_Interpolate != kInterpolateNone)
                m_Interpolated.PushFront(body.m_InterpolationNode);
            b2Body* library = body.m_Body;
            if (library == nullptr)
                return;
            const bool awake = library->IsAwake();
            // A sleeping body is skipped. A static body with a parent is the exception: the
            // parent's move may have carried its transform along, so it is put back at the library
            // pose.
            if (!awake && !(depth >= 1 && body.m_BodyType == kRigidbodyStatic))
                return;
            Transform* transform = body.GetTransformPtr();
            if (transform == nullptr)
                return;
            b2Vec2 position = library->GetPosition();
            float angle = library->GetAngle();
            if (!IsFinite(position.x) || !IsFinite(position.y) || !IsFinite(angle))
            {
                // A body that left the float range starts over at the origin.
                library->SetTransform(b2Vec2(0.0f, 0.0f), 0.0f);
                library->SetLinearVelocity(b2Vec2(0.0f, 0.0f));
                if (!library->IsFixedRotation())
                    library->SetAngularVelocity(0.0f);
                // The position and angle are read again after the reset, so the transform below
                // receives the new pose and not the values that were out of range.
                body.RecreateJoints();
                position = library->GetPosition();
                angle = library->GetAngle();
            }
            Vector3f worldPosition;
            Quaternionf worldRotation;
            // The library knows only x, y and one angle. The depth in z and the tilt about the
            // other axes are taken from the transform, so the write does not flatten them.
            transform->GetPositionAndRotation(worldPosition, worldRotation);
            Pose2D written;
            written.position = Vector3f(position.x, position.y, worldPosition.z);
            written.rotation = RotationWithZAngle(worldRotation, angle);
            // Rigidbody2D messages stay enabled during this pass, so the flag marks the write as
            // the manager's own and must be lowered straight after it.
            body.m_WritingTransform = true;
            transform->SetPositionAndRotation(written.position, written.rotation);
            body.m_CurrentPose = written;
            body.m_LastSyncedPose = written;
            body.m_WritingTransform = false;
        });
    }
    m_DepthListsDirty = false;
    SetTransformMessagesEnabled(true, false);
}

// Effectors that touch nothing are skipped. An update may unlink its own effector, but not the one
// that follows, whose link ForEach has already read.
void Physics2DManager::RunEffectors(float dt)
{
    m_Effectors.ForEach([&](Effector2D& effector) {
        if (!effector.GetTouching().empty())
            effector.EffectorFixedUpdate(dt);
    });
}

void Physics2DManager::CheckJointBreaks(float dt)
{
    if (m_BreakableJoints.IsEmpty())
        return;
    // By instance ID: a handler, or a break, may destroy other joints of the list.
    dynamic_array<int32_t> joints(kMemTempAlloc);
    m_BreakableJoints.ForEach([&](Joint2D& joint) { joints.push_back(joint.GetInstanceID()); });
    // The library turns the impulse of a step into a force by dividing by its length: an impulse
    // of 0.4 over 0.02 seconds, an inverse of 50, is a force of 20. Below 0.0001 seconds the
    // division is avoided, and force and torque stay 0.
    const float inverseDt = dt >= 0.0001f ? 1.0f / dt : 0.0f;
    for (int32_t id : joints)
    {
        Joint2D* joint = dynamic_pptr_cast<Joint2D>(Object::IDToPointer(id));
        // An unlinked node means that the joint has left the list since the IDs were gathered, for
        // example because an earlier handler made it unbreakable.
        if (joint == nullptr || !joint->m_BreakableNode.IsLinked())
            continue;
        float force = 0.0f;
        float torque = 0.0f;
        if (dt >= 0.0001f && joint->m_Joint != nullptr)
        {
            force = joint->m_Joint->ReactionForce(inverseDt).Length();
            torque = joint->m_Joint->ReactionTorque(inverseDt);
        }
        bool breaks = false;
        // A limit of kInfinity switches that test off. The comparison is strict: with a limit of
        // 20, a force of exactly 20 holds.
        if (joint->m_BreakForce != Joint2D::kInfinity && force > joint->m_BreakForce)
            breaks = true;
        else if (joint->m_BreakTorque != Joint2D::kInfinity && torque > joint->m_BreakTorque)
            breaks = true;
        if (!breaks)
            continue;
        if (GameObject* go = joint->GetGameObjectPtr())
        {
            // Immediate destruction is forbidden while handlers run, because the message carries a
            // raw pointer to the joint. The other bits are kept and the former value is put back,
            // so nested calls work.
            const uint32_t previous = SetImmediateDestroyForbidden(IsImmediateDestroyForbidden() | 1u);
            MessageData data(Joint2D::GetTypeStatic(), reinterpret_cast<intptr_t>(joint));
            go->SendMessage(Messages::kJointBreak2D, data);
            SetImmediateDestroyForbidden(previous);
        }
        // The handler may have destroyed the joint already.
        Joint2D* still = dynamic_pptr_cast<Joint2D>(Object::IDToPointer(id));
        if (still != nullptr && still->GetGameObjectPtr() != nullptr)
            DestroyObjectHighLevel(still);
    }
}

// ---- Interpolation -------------------------------------------------------------------------------

void Physics2DManager::InterpolatePoses()
{
    if (m_Interpolated.IsEmpty())
        return;
    TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    // Passes the time since the last fixed step: at time 1.03 with the last step at 1.02, elapsed
    // is 0.01, and a step of 0.02 gives a fraction of 0.5.
    InterpolatePosesAt(float(time->GetCurTime() - time->GetFixedTime()), time->GetFixedDeltaTime());
}

void Physics2DManager::InterpolatePosesAt(float elapsed, float dt)
{
    if (m_Interpolated.IsEmpty())
        return;
    SetTransformMessagesEnabled(false, true);
    // A step of zero length selects the current pose. The negated test below also turns a NaN into
    // 0, which a plain f < 0 would let through.
    float f = dt > 0.0f ? elapsed / dt : 1.0f;
    if (!(f > 0.0f))
        f = 0.0f;
    if (f > 1.0f)
        f = 1.0f;
    m_Interpolated.ForEach([&](Rigidbody2D& body) {
        // A body without a valid previous pose waits for the next Step, which records one. This
        // holds for extrapolated bodies too.
        if (!body.m_Simulated || body.m_Interpolate == kInterpolateNone || !body.m_PreviousPoseValid)
            return;
        b2Body* library = body.m_Body;
        if (library != nullptr && !library->IsAwake())
            return;
        Transform* transform = body.GetTransformPtr();
        if (transform == nullptr)
            return;
        Pose2D pose;
        if (body.m_Interpolate == kInterpolate)
        {
            // Blends the last two step poses, so the picture trails the simulation by up to one
            // step. With x from 1.0 to 1.2 and f = 0.25, the result is 0.25 * 1.2 + 0.75 * 1.0 =
            // 1.05.
            const Vector3f& a = body.m_PreviousPose.position;
            const Vector3f& b = body.m_CurrentPose.position;
            pose.position = Vector3f(f * b.x + (1.0f - f) * a.x, f * b.y + (1.0f - f) * a.y, f * b.z + (1.0f - f) * a.z);
            pose.rotation = Slerp(body.m_PreviousPose.rotation, body.m_CurrentPose.rotation, f);
        }
        else
        {
            // Extrapolation runs ahead from the current pose. A saved velocity still waiting to be
            // restored takes precedence over the library's; a static body, or one without a
            // library body, gets zero and stays put. It uses elapsed and not the clamped f: from x
            // = 2 at speed 3, 0.01 seconds give 2.03.
            Vector2f v(0.0f, 0.0f);
            if (body.m_LinearRestorePending)
                v = body.m_SavedLinearVelocity;
            else if (library != nullptr && body.m_BodyType != kRigidbodyStatic)
                v = Vector2f(library->GetLinearVelocity().x, library->GetLinearVelocity().y);
            const Vector3f& c = body.m_CurrentPose.position;
            pose.position = Vector3f(c.x + elapsed * v.x, c.y + elapsed * v.y, c.z);
            // The rotation of the last fixed step: extrapolating it would turn bodies past
            // where a contact stops them.
            pose.rotation = body.m_CurrentPose.rotation;
        }
        // Overrides the z computed above, so a change made to z between steps survives.
        pose.position.z = transform->GetPosition().z;
        body.m_WritingTransform = true;
        transform->SetPositionAndRotation(pose.position, pose.rotation);
        // Only the last synced pose is updated. The current pose must remain that of the fixed
        // step, since Step copies it as the next starting point.
        body.m_LastSyncedPose = pose;
        body.m_WritingTransform = false;
    });
    SetTransformMessagesEnabled(true, true);
}

// ---- Queries and look-ups ------------------------------------------------------------------------

bool Physics2DManager::RayHitsAny(const Vector3f& origin, const Vector3f& direction, float distance, int32_t layerMask, RaycastHit2D& hit)
{
    // The caller's hit is written only when something was hit; on false it keeps its old content.
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    if (Physics2DGetRayIntersection(origin, direction, distance, layerMask, hits) == 0)
        return false;
    hit = hits[0];
    return true;
}

GameObject* Physics2DManager::GetHitGameObject(const RaycastHit2D& hit)
{
    if (hit.collider == nullptr)
        return nullptr;
    // The body's object is preferred, so a hit on a child collider is reported for the object that
    // carries the rigidbody.
    if (Rigidbody2D* body = hit.collider->GetAttachedRigidbody(false))
        return body->GetGameObjectPtr();
    return hit.collider->GetGameObjectPtr();
}

void Physics2DManager::QueryParticleIntersections(const ParticleBlock2D* blocks, size_t blockCount, int32_t particleCount, int32_t layerMask,
                                                  int32_t candidateLimit, ParticleIntersectionList2D& records)
{
    IntersectParticles2D(blocks, blockCount, particleCount, layerMask, candidateLimit, records.records);
}

// Fills the output without gaps and returns how many entries are used, so positions do not match
// those of the IDs. With three IDs of which the second has no collider, slots 0 and 1 are filled
// and 2 is returned. The output needs room for count entries, and a repeated ID gives a repeated
// collider.
int32_t Physics2DManager::GetCollidersFromInstanceIDs(const int32_t* instanceIDs, int32_t count, Collider2D** colliders)
{
    int32_t found = 0;
    for (int32_t i = 0; i < count; ++i)
    {
        // Loaded objects only: nothing is read from disk here.
        Object* object = Object::IDToPointer(instanceIDs[i]);
        GameObject* go = dynamic_pptr_cast<GameObject>(object);
        // An ID may name a component instead of a game object; the search then starts from the
        // object that holds it.
        if (go == nullptr)
            if (Component* component = dynamic_pptr_cast<Component>(object))
                go = component->GetGameObjectPtr();
        if (go == nullptr)
            continue;
        if (Collider2D* collider = go->QueryComponent<Collider2D>())
            colliders[found++] = collider;
    }
    return found;
}

void Physics2DManager::TestParticleCollisions(ParticleSegments2D* groups, size_t groupCount, Collider2D* const* colliders, int32_t count)
{
    TestParticleCollisions2D(groups, groupCount, colliders, count);
}

Vector2f Physics2DManager::GetRigidbodyVelocity(const Rigidbody2D& body) { return body.GetVelocity(); }

bool Physics2DManager::IsRigidbodyKinematic(const Rigidbody2D& body) { return body.GetBodyType() == kRigidbodyKinematic; }
