// The fixed step of the 3D physics and the per-frame pose work around it: the body-depth and
// interpolation lists, the pending shape messages, the simulation with its write-back of poses
// (parents first), the restore of interpolated poses before the fixed steps and the
// interpolation or extrapolation after them.
#include "Runtime/Physics3D/PhysicsManager.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsKitGlue.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformHierarchy.h"

#include <algorithm>
#include <cmath>

using namespace physx;

namespace physicsstep_detail
{
// Removes the first match and does nothing when the value is absent, so callers need not check
// first. One removal is enough because the lists here are kept free of duplicates by their add
// functions.
template<class T>
void EraseValue(dynamic_array<T*>& list, const T* value)
{
    auto it = std::find(list.begin(), list.end(), value);
    if (it != list.end())
        list.erase(it);
}

// False for a body without an actor, so callers may go on to use the actor unchecked once this
// returned true.
bool IsAwakeDynamic(const Rigidbody& body)
{
    const PxRigidDynamic* actor = body.GetActor();
    return actor != nullptr && actor->getType() == PxActorType::eRIGID_DYNAMIC && !actor->isSleeping();
}

// Writes a pose without telling the physics, then reports the Transform changed (flags 3).
void WritePoseQuietly(Transform& transform, const PxTransform& pose)
{
    // The pose is in place before the change is announced, so whoever handles the message already
    // reads the new one.
    transform.SetPositionAndRotationSilently(FromKit(pose.p), FromKit(pose.q));
    transform.SetChangedAndDispatch(kTransformPositionChanged | kTransformRotationChanged);
}
} // namespace physicsstep_detail

// ---- Lists ---------------------------------------------------------------------------------------

void PhysicsManager::SetRigidbodyDepth(int32_t depth, Rigidbody& body)
{
    // The last list is shared by bodies at its depth and deeper, so the error already comes at
    // kDepthListCount - 1. With 64 lists, depth 62 is the deepest with a list of its own, and 63
    // and 100 both land in list 63. There, parents are no longer sure to precede children. Only
    // the upper end is clamped: depth must not be negative.
    if (depth >= kDepthListCount - 1)
    {
        LogMessage("Too deep hierarchy to perform rigidbody ordering. Nested rigidbodies might look strange", 0, __FILE__, __LINE__,
                   kLogModeError, body.GetInstanceID());
        depth = kDepthListCount - 1;
    }
    // Must come before the new index is stored, because the removal finds the old list through the
    // index the body still holds.
    RemoveRigidbodyFromDepthLists(body);
    m_DepthLists[depth].push_back(&body);
    body.SetDepthListIndex(depth);
}

void PhysicsManager::RemoveRigidbodyFromDepthLists(Rigidbody& body)
{
    const int32_t index = body.GetDepthListIndex();
    // An index of -1 means the body is in no list, which makes a second removal harmless.
    if (index < 0 || index >= kDepthListCount)
        return;
    physicsstep_detail::EraseValue(m_DepthLists[index], &body);
    body.SetDepthListIndex(-1);
}

void PhysicsManager::AddInterpolatedBody(Rigidbody& body)
{
    // A body listed twice would be handled twice in each pass over the list.
    if (std::find(m_Interpolated.begin(), m_Interpolated.end(), &body) == m_Interpolated.end())
        m_Interpolated.push_back(&body);
}

void PhysicsManager::RemoveInterpolatedBody(Rigidbody& body) { physicsstep_detail::EraseValue(m_Interpolated, &body); }

void PhysicsManager::PostShapeMessage(PendingShapeMessage& record)
{
    // The linked flag mirrors membership, so posting again costs no search and adds no second
    // entry. The list holds the record's address only: a record must be unposted before it is
    // destroyed.
    if (record.linked)
        return;
    // Put in front, so the message posted last is printed first.
    m_PendingMessages.insert(m_PendingMessages.begin(), &record);
    record.linked = true;
}

void PhysicsManager::UnpostShapeMessage(PendingShapeMessage& record)
{
    if (!record.linked)
        return;
    physicsstep_detail::EraseValue(m_PendingMessages, &record);
    record.linked = false;
}

// ---- The fixed step ----------------------------------------------------------------------------------

bool PhysicsManager::FixedUpdate(float deltaTime)
{
    using namespace physicsstep_detail;
    // Printed ahead of the early returns below, so that a scene with no bodies to simulate still
    // gets its messages out.
    for (PendingShapeMessage* record : m_PendingMessages)
    {
        const core::string description = record->collider != nullptr ? GetColliderDescription(*record->collider) : core::string();
        core::string text = record->message;
        // The space goes in only when there is text on both sides of it.
        if (!text.empty() && !description.empty())
            text += " ";
        text += description;
        LogMessageOnce(text, record->isWarning ? kLogModeScriptingWarning : 256u, record->collider != nullptr ? record->collider->GetInstanceID() : 0);
        // Cleared here because the list is emptied in one go afterwards; a record still marked as
        // linked could not be posted again.
        record->linked = false;
    }
    m_PendingMessages.clear();

    PxScene* scene = GetPhysicsScene();
    if (GetPhysicsObject() == nullptr || scene == nullptr)
        return false;

    // Stores the pose from before this step as the start of the blend in Interpolate. Clearing
    // skip lets a body whose record was skipped be moved again, extrapolated bodies included.
    for (Rigidbody* body : m_Interpolated)
        if (RigidbodyInterpolationRecord* record = body->GetInterpolationRecord())
        {
            record->skip = false;
            if (body->GetInterpolation() == kRigidbodyInterpolate && body->GetActor() != nullptr)
            {
                const PxTransform pose = body->GetActor()->getGlobalPose();
                record->previousPosition = FromKit(pose.p);
                record->previousRotation = FromKit(pose.q);
            }
        }

    PxSimulationStatistics statistics;
    scene->getSimulationStatistics(statistics);
    VehiclesModule* vehicles = GetVehiclesModule();
    // With nothing but static colliders, no vehicle work and no debugger, the step ends here: no
    // simulation, no write-back and no dispatch, and the caller gets false.
    if (statistics.nbDynamicBodies == 0 && (vehicles == nullptr || !vehicles->HasWork()) && GetPhysicsKitState().debugger == nullptr)
        return false;

    if (vehicles != nullptr)
        vehicles->Update(deltaTime);
    CompletionTask& completion = GetPhysicsCompletionTask();
    completion.Init(*scene);
    scene->simulate(deltaTime, &completion);
    // simulate takes its own reference on the task. Until the one held here is dropped too, the
    // task cannot run and the wait below would not end.
    completion.removeReference();
    completion.WaitHelping();
    // The contact, trigger and constraint-break callbacks run inside the fetch.
    scene->fetchResults(true);

    // These poses come from the kit, so the colliders need not pass them back to it.
    SetColliderTransformMessagesEnabled(false);
    // The index is the hierarchy depth, so parents are written before their children. Say a parent
    // and child both fall from 10 to 9.9. If the child were written first, the parent's move of
    // -0.1 would then carry it on to 9.8.
    for (dynamic_array<Rigidbody*>& list : m_DepthLists)
    {
        // A message below may take a body out of the list: walk a copy.
        dynamic_array<Rigidbody*> bodies(list);
        for (Rigidbody* body : bodies)
        {
            if (!IsAwakeDynamic(*body))
                continue;
            if (body->GetConstraints() != 0)
                body->ApplyConstraints();
            // Here the Transform drives the body; writing the kit's pose back would overwrite the
            // position it was given.
            if (body->IsKinematicTargetFromTransform())
                continue;
            Transform* transform = body->GetTransformPtr();
            const PxTransform pose = body->GetActor()->getGlobalPose();
            if (body->GetInterpolation() != kRigidbodyInterpolateNone)
                WritePoseQuietly(*transform, pose);
            else
                transform->SetPositionAndRotation(FromKit(pose.p), FromKit(pose.q));
            GameObject& go = body->GetGameObject();
            if (go.WillHandleMessage(Messages::kDidVelocityChange))
            {
                // The message carries the address of this local, so the velocity can be read only
                // while SendMessage runs.
                const Vector3f velocity = body->GetVelocity();
                MessageData data(&BuiltinTypes::Vector3f, reinterpret_cast<intptr_t>(&velocity));
                go.SendMessage(Messages::kDidVelocityChange, data);
            }
        }
    }
    SetColliderTransformMessagesEnabled(true);
    // Runs after the write-back, so handlers find the bodies of this step at their new poses, and
    // after the collider messages are back on, so moves made by handlers reach the physics.
    DispatchReports();
    return true;
}

// Undoes what Interpolate displayed: the Transforms return to the kit's poses, so that the fixed
// steps start from the simulated state and not from a blended one.
void PhysicsManager::RestoreInterpolatedPoses()
{
    for (Rigidbody* body : m_Interpolated)
    {
        const PxRigidDynamic* actor = body->GetActor();
        if (actor == nullptr || actor->isSleeping())
            continue;
        physicsstep_detail::WritePoseQuietly(*body->GetTransformPtr(), actor->getGlobalPose());
    }
}

void PhysicsManager::Interpolate(float elapsed, float fixedDeltaTime)
{
    SetColliderTransformMessagesEnabled(false);
    MessageHandler& handler = GetMessageHandler();
    // The pose shown is for display only. If the bodies heard of the change, it would be taken as
    // a move and disturb the simulation. Both switches are turned back on after the loop.
    handler.SetMessageEnabled(Rigidbody::GetTypeStatic(), Messages::kTransformChanged, false);
    // With fixed steps of 0.02, an elapsed 0.005 gives 0.25 and 0.03 is clamped to 1. A fixed step
    // of zero also gives 1, the current pose, and avoids the division.
    const float t = fixedDeltaTime > 0.0f ? std::clamp(elapsed / fixedDeltaTime, 0.0f, 1.0f) : 1.0f;
    for (Rigidbody* body : m_Interpolated)
    {
        RigidbodyInterpolationRecord* record = body->GetInterpolationRecord();
        const PxRigidDynamic* actor = body->GetActor();
        if (record == nullptr || record->skip || actor == nullptr || actor->isSleeping())
            continue;
        const PxTransform pose = actor->getGlobalPose();
        Vector3f position = FromKit(pose.p);
        Quaternionf rotation = FromKit(pose.q);
        if (body->GetInterpolation() == kRigidbodyInterpolate)
        {
            // At t = 0.25, a body that went from 10 to 9 is shown at 9.75, so the display trails
            // the simulation by up to one step.
            position = position * t + record->previousPosition * (1.0f - t);
            rotation = Slerp(record->previousRotation, rotation, t);
        }
        else
        {
            // Uses the elapsed time itself, not the clamped t: at a speed of 2, 0.01 seconds put
            // the body 0.02 ahead.
            position = position + FromKit(actor->getLinearVelocity()) * elapsed;
            const PxVec3 w = actor->getAngularVelocity();
            const float speed = w.magnitude();
            // Also guards the division by speed below.
            if (speed > 1e-5f)
            {
                const float half = 0.5f * speed * elapsed;
                // Dividing by speed here normalises w in the same go: w * s is the unit axis times
                // the sine of the half angle. At 2 radians a second over 0.01 seconds the half
                // angle is 0.01 and s is about 0.005.
                const float s = std::sin(half) / speed;
                const Quaternionf turn(w.x * s, w.y * s, w.z * s, std::cos(half));
                if (Magnitude(turn) >= 1e-5f)
                    rotation = turn * rotation;
            }
        }
        body->GetTransformPtr()->SetPositionAndRotation(position, rotation);
    }
    handler.SetMessageEnabled(Rigidbody::GetTypeStatic(), Messages::kTransformChanged, true);
    SetColliderTransformMessagesEnabled(true);
    SendVisualDebuggerCamera();
}
