// OrvexEngine.Collider: the body a collider sits on, its world bounds and a ray against the
// collider alone. A null or destroyed receiver raises NullReferenceException.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PhysicsBindingsCommon.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/Rigidbody.h"

namespace collider_bindings
{
// Script calls arrive with a collider object, which Self turns into the native one, and results
// leave as a script object or through out pointers. ScriptRay and ScriptBounds are read and
// written through raw pointers, so their field order and types are a layout shared with the
// caller.
struct ScriptRay
{
    Vector3f origin;
    Vector3f direction;
};
struct ScriptBounds
{
    Vector3f center;
    Vector3f extents;
};

Collider& Self(const ScriptObject* self) { return *RequireNative<Collider>(self); }

ScriptObject* get_attachedRigidbody(ScriptObject* self)
{
    Rigidbody* body = Self(self).GetAttachedRigidbody();
    // A collider without a body is an ordinary case and gives the script null.
    return body != nullptr ? ReturnObject(body) : nullptr;
}

void INTERNAL_get_bounds(ScriptObject* self, ScriptBounds* out) { Self(self).GetBounds(out->center, out->extents); }

int32_t Internal_Raycast(ScriptObject* self, const ScriptRay* ray, ScriptRaycastHit* hit, float maxDistance)
{
    Collider& collider = Self(self);
    ClearScriptRaycastHitCollider(hit);
    const float length = Magnitude(ray->direction);
    RaycastHit found{};
    // Written as !(length > 1e-5f) so that a NaN length is rejected along with a near-zero one,
    // before the division. A direction of (0, 0, 5) has length 5 and is cast as (0, 0, 1).
    if (!(length > 1e-5f) || !collider.Raycast(ray->origin, ray->direction / length, found, maxDistance))
        return ReturnBool(false);
    if (hit != nullptr)
        StoreScriptRaycastHit(*hit, found);
    return ReturnBool(true);
}
} // namespace collider_bindings

void RegisterColliderBindings()
{
    using namespace collider_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Collider::get_attachedRigidbody", get_attachedRigidbody),
        BINDING("OrvexEngine.Collider::INTERNAL_get_bounds", INTERNAL_get_bounds),
        BINDING("OrvexEngine.Collider::INTERNAL_CALL_Internal_Raycast", Internal_Raycast),
    };
    RegisterBindingTable(entries);
}
