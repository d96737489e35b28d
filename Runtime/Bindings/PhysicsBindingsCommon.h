// The script side's RaycastHit, shared by the Physics and Collider calls: the engine's hit with
// the collider's managed object in place of the native pointer.
#pragma once

#include "Runtime/Math/Vector.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>

struct ScriptObject;

struct ScriptRaycastHit
{
    Vector3f point;
    Vector3f normal;
    uint32_t faceID;
    float distance;
    float u, v;
    ScriptObject* collider;
};
static_assert(sizeof(ScriptRaycastHit) == sizeof(RaycastHit), "the script side's RaycastHit");

// Writes a native hit into a managed one; the managed collider reference is the slot's own.
void StoreScriptRaycastHit(ScriptRaycastHit& slot, const RaycastHit& hit);
// Drops the slot's collider reference (out hits start without one).
void ClearScriptRaycastHitCollider(ScriptRaycastHit* slot);
