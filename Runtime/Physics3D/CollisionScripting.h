// The script side of the 3D collision messages: a collision report as the receiving side sees
// it (the other body and collider, the contacts from its own side), the script "Collision"
// object made of it with its ContactPoint array, and the "ControllerColliderHit" object of a
// character controller's hit. The script classes the physics makes objects
// of, and the script methods other systems call to cast rays (Physics.Raycast, RaycastAll), are
// looked up by name once per script domain, a missing required one logged then. Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Collider;
class Rigidbody;
struct CollisionReport;
struct ControllerColliderHitRecord;

// The script side's contact: 36 bytes.
struct ScriptContactPoint
{
    Vector3f point;
    Vector3f normal;
    int32_t thisCollider;  // instance ID, 0 when missing
    int32_t otherCollider; // instance ID, 0 when missing
    float separation;
};
static_assert(sizeof(ScriptContactPoint) == 36, "ContactPoint is shared with script code");

// What the receiver on the report's receiver side is told.
struct CollisionView
{
    Vector3f impulse;
    Vector3f relativeVelocity;
    Rigidbody* body;     // the other side's
    Collider* collider;  // the other side's
    dynamic_array<ScriptContactPoint> contacts{ kMemTempAlloc };
};
void BuildCollisionView(const CollisionReport& report, CollisionView& view);

// The script Collision object of the report (kept alive until the next one is made), or null
// without a script runtime or a "Collision" class (which logs once per domain).
ScriptObject* ConvertCollisionToScript(const CollisionReport& report);

// The script "ControllerColliderHit" object of one controller hit (the controller and the hit
// collider as their script objects, point, normal, move direction and length, push false), or
// null without a script runtime or the class (which logs once per domain).
ScriptRef<ScriptObject> ConvertControllerHitToScript(const ControllerColliderHitRecord& hit);

// The cached "RaycastHit" class (null without one) and the methods "Raycast" and "RaycastAll"
// of the script class "Physics" (null when missing).
ScriptClass* GetRaycastHitScriptClass();
ScriptMethod* GetPhysicsRaycastScriptMethod();
ScriptMethod* GetPhysicsRaycastAllScriptMethod();
