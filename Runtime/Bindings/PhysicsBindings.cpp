// OrvexEngine.Physics: the 3D queries as script code calls them (rays, capsule casts, the any-
// hit ray, gravity), and the managed classes the 3D physics hands to scripts: RaycastHit with
// its collider's managed object, ContactPoint and Collision for the collision messages, the
// Rigidbody and collider component classes.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Bindings/PhysicsBindingsCommon.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/CollisionScripting.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/PhysicsQueries.h"

#include <cmath>

namespace physics_bindings
{
// A direction of length 1e-5 or less finds nothing; longer ones are made unit length.
bool UnitDirection(const Vector3f& direction, Vector3f& unit)
{
    const float length = Magnitude(direction);
    // Written as a negation so that a NaN length, which fails every ordering comparison, is
    // refused as well. The output is left unwritten in that case, so callers may read it only
    // after a true answer.
    if (!(length > 1e-5f))
        return false;
    // A direction of (0, 3, 4) has length 5 and becomes (0, 0.6, 0.8), so the maximum distance
    // given beside it doesn't scale with the length of the script's vector.
    unit = direction / length;
    return true;
}

void INTERNAL_get_gravity(Vector3f* out)
{
    // Without a physics manager a script reads zero gravity and gets no exception.
    const PhysicsManager* manager = GetPhysicsManagerPtr();
    *out = manager != nullptr ? manager->GetGravity() : Vector3f(0, 0, 0);
}

ScriptArray* RaycastAll(const Vector3f* origin, const Vector3f* direction, float maxDistance, int32_t layerMask, int32_t triggerInteraction)
{
    // The class is needed to make the array, so its absence ends the call with null before a query
    // is spent.
    ScriptClass* hitClass = GetRaycastHitScriptClass();
    if (hitClass == nullptr)
        return nullptr;
    dynamic_array<RaycastHit> hits(kMemTempAlloc);
    Vector3f unit;
    // A direction that is too short skips the query and leaves the list empty, so the script gets
    // an empty array, just as for a ray that hits nothing. The cast of the layer mask keeps its
    // bits: -1 becomes a mask with all 32 set.
    if (UnitDirection(*direction, unit))
        GetPhysics3DRaycast().RaycastAll(*origin, unit, maxDistance, uint32_t(layerMask), triggerInteraction, hits);
    ScriptRef<ScriptArray> array = NewScriptingArray(hitClass, hits.size());
    // The array is tested along with the index, so a failed allocation is never written to and the
    // empty reference is returned.
    for (size_t i = 0; array && i < hits.size(); ++i)
        StoreScriptRaycastHit(*GetScriptingArrayElementPtr<ScriptRaycastHit>(array.Get(), i), hits[i]);
    return static_cast<ScriptArray*>(ReturnRef(array));
}

int32_t Internal_Raycast(const Vector3f* origin, const Vector3f* direction, ScriptRaycastHit* hit, float maxDistance, int32_t layerMask,
                         int32_t triggerInteraction)
{
    // Cleared before anything can fail, so that a miss doesn't leave the collider of an earlier
    // cast in the script's struct. Only the collider is reset; the other fields keep their old
    // values on a miss.
    ClearScriptRaycastHitCollider(hit);
    Vector3f unit;
    RaycastHit found{};
    // The order of the two tests matters: the cast reads the unit vector, which is filled only
    // when UnitDirection has answered true.
    if (!UnitDirection(*direction, unit) || !GetPhysics3DRaycast().Raycast(*origin, unit, maxDistance, uint32_t(layerMask), triggerInteraction, found))
        return ReturnBool(false);
    if (hit != nullptr)
        StoreScriptRaycastHit(*hit, found);
    return ReturnBool(true);
}

int32_t Internal_CapsuleCast(const Vector3f* point1, const Vector3f* point2, float radius, const Vector3f* direction, ScriptRaycastHit* hit,
                             float maxDistance, int32_t layerMask, int32_t triggerInteraction)
{
    // The same sequence as in Internal_Raycast: clear the collider, refuse a short direction,
    // cast, and store on a hit. Only the direction is normalised; the two points and the radius go
    // on as the script gave them.
    ClearScriptRaycastHitCollider(hit);
    Vector3f unit;
    RaycastHit found{};
    if (!UnitDirection(*direction, unit) || !CapsuleCast(*point1, *point2, radius, unit, maxDistance, found, uint32_t(layerMask), triggerInteraction))
        return ReturnBool(false);
    if (hit != nullptr)
        StoreScriptRaycastHit(*hit, found);
    return ReturnBool(true);
}

int32_t Internal_RaycastTest(const Vector3f* origin, const Vector3f* direction, float maxDistance, int32_t layerMask, int32_t triggerInteraction)
{
    Vector3f unit;
    // Needs no hit slot, as only the yes or no is wanted. The Raycast method registered below
    // calls this function too, so a change here alters both routes.
    return ReturnBool(UnitDirection(*direction, unit) && RaycastTest(*origin, unit, maxDistance, uint32_t(layerMask), triggerInteraction));
}
} // namespace physics_bindings

void StoreScriptRaycastHit(ScriptRaycastHit& slot, const RaycastHit& hit)
{
    // Viewing the pointer as a ScriptRef makes the last assignment release the object stored there
    // before. The slot has to hold null or an owned reference when this is called.
    ScriptRef<ScriptObject>& collider = *reinterpret_cast<ScriptRef<ScriptObject>*>(&slot.collider);
    slot.point = hit.point;
    slot.normal = hit.normal;
    slot.faceID = hit.faceID;
    slot.distance = hit.distance;
    slot.u = hit.u;
    slot.v = hit.v;
    // The reference from ReturnObject passes to the slot without a second one being added; a hit
    // with no collider stores null.
    collider = ScriptRef<ScriptObject>::Adopt(hit.collider != nullptr ? ReturnObject(hit.collider) : nullptr);
}

void ClearScriptRaycastHitCollider(ScriptRaycastHit* slot)
{
    // Null is accepted, so the casts can hand over their optional slot without testing it first.
    if (slot != nullptr)
        reinterpret_cast<ScriptRef<ScriptObject>*>(&slot->collider)->Reset();
}

// Adds the classes, fields and methods that the image lacks and leaves existing ones alone, so it
// can run again without making duplicates. The order follows what each step needs: parents before
// derived classes, Collider before the types with a collider field, ContactPoint before the
// contact array of Collision, and RaycastHit before the return type of RaycastAll.
void RegisterPhysicsScriptClasses()
{
    ScriptImage* image = GetEngineScriptImage();
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    const char* ns = "OrvexEngine";
    // Parent and size count only when the class is missing; one that is found is returned as it
    // is.
    auto ensure = [&](const char* name, ScriptClass* parent, int32_t size) {
        ScriptClass* klass = ScriptClassFromName(image, ns, name);
        return klass != nullptr ? klass : ScriptRegisterClass(image, ns, name, parent, size);
    };
    auto field = [](ScriptClass* klass, const char* name, ScriptType type, int32_t offset) {
        if (ScriptClassGetField(klass, name) == nullptr)
            ScriptAddField(klass, name, type, kScriptFieldPrivate, offset);
    };
    // The component classes, so their managed objects are of their own class.
    ScriptClass* component = ScriptClassFromName(image, ns, "Component");
    ensure("Rigidbody", component, 24);
    // Kept in a variable because the shapes below take it as their parent and the hit and
    // collision types use it as a field type.
    ScriptClass* collider = ensure("Collider", component, 24);
    for (const char* name : { "BoxCollider", "SphereCollider", "CapsuleCollider", "MeshCollider" })
        ensure(name, collider, 24);

    const ScriptType f = ScriptType{ kScriptTypeR4, corlib.single };
    const ScriptType i = ScriptType{ kScriptTypeI4, corlib.int32 };
    ScriptClass* vector3 = ScriptClassFromName(image, ns, "Vector3");
    // Without Vector3 in the image the vector fields are typed as a float; the explicit offsets
    // still leave room for all three components.
    const ScriptType v = vector3 != nullptr ? ScriptType{ kScriptTypeValueType, vector3 } : f;
    // Value-type fields are at their value offsets (the boxed value starts at +16).
    ScriptClass* hit = ScriptClassFromName(image, ns, "RaycastHit");
    if (hit == nullptr)
        hit = ScriptRegisterValueType(image, ns, "RaycastHit", int32_t(sizeof(ScriptRaycastHit)));
    ScriptClass* vector2 = ScriptClassFromName(image, ns, "Vector2");
    // A three-float vector takes 12 bytes, so point fills 16 to 27, normal 28 to 39, and the face
    // index starts at 40. Less the 16-byte header, these are positions 0, 12 and 24 in the value
    // itself.
    field(hit, "point", v, 16);
    field(hit, "normal", v, 28);
    field(hit, "faceIndex", i, 40);
    field(hit, "distance", f, 44);
    // Two floats fill 48 to 55, so the collider reference after them starts at 56, a multiple of
    // its 8-byte size.
    field(hit, "barycentric", vector2 != nullptr ? ScriptType{ kScriptTypeValueType, vector2 } : f, 48);
    field(hit, "m_Collider", ScriptType{ kScriptTypeClass, collider }, 56);

    ScriptClass* contact = ScriptClassFromName(image, ns, "ContactPoint");
    if (contact == nullptr)
        contact = ScriptRegisterValueType(image, ns, "ContactPoint", int32_t(sizeof(ScriptContactPoint)));
    field(contact, "point", v, 16);
    field(contact, "normal", v, 28);
    // The two colliders are named by instance ID, so a contact, unlike RaycastHit, holds no
    // managed reference.
    field(contact, "thisColliderInstanceID", i, 40);
    field(contact, "otherColliderInstanceID", i, 44);
    field(contact, "separation", f, 48);

    // A reference class: impulse, relative velocity, body, collider, contacts.
    ScriptClass* collision = ScriptClassFromName(image, ns, "Collision");
    if (collision == nullptr)
        collision = ScriptRegisterClass(image, ns, "Collision", corlib.object, 64);
    // Two vectors fill 16 to 39 and three 8-byte references follow at 40, 48 and 56, ending
    // exactly at the registered size of 64.
    field(collision, "impulse", v, 16);
    field(collision, "relativeVelocity", v, 28);
    // Looked up by name again; the call that ensures Rigidbody must have run before this point.
    field(collision, "m_Rigidbody", ScriptType{ kScriptTypeClass, ScriptClassFromName(image, ns, "Rigidbody") }, 40);
    field(collision, "m_Collider", ScriptType{ kScriptTypeClass, collider }, 48);
    field(collision, "m_Contacts", ScriptType{ kScriptTypeSzArray, ScriptArrayClassOf(contact) }, 56);

    // A reference class: the moving controller, the hit collider, point, normal, move
    // direction, move length and push.
    ScriptClass* controller = ensure("CharacterController", collider, 24);
    ScriptClass* controllerHit = ensure("ControllerColliderHit", corlib.object, 80);
    // Two references, three vectors and a float bring the layout to 72, where the one-byte flag
    // sits; the rest up to 80 is padding that keeps the size a multiple of 8.
    field(controllerHit, "m_Controller", ScriptType{ kScriptTypeClass, controller }, 16);
    field(controllerHit, "m_Collider", ScriptType{ kScriptTypeClass, collider }, 24);
    field(controllerHit, "m_Point", v, 32);
    field(controllerHit, "m_Normal", v, 44);
    field(controllerHit, "m_MoveDirection", v, 56);
    field(controllerHit, "m_MoveLength", f, 68);
    field(controllerHit, "m_Push", ScriptType{ kScriptTypeBoolean, corlib.boolean }, 72);

    // The static class with the two ray casts other systems call through the script runtime:
    // Raycast (origin, direction, max distance, layer mask, trigger interaction) answers whether
    // anything is hit, RaycastAll returns every hit.
    ScriptClass* physics = ScriptClassFromName(image, ns, "Physics");
    if (physics == nullptr)
    {
        physics = ScriptRegisterClass(image, ns, "Physics", nullptr, int32_t(sizeof(ScriptObject)));
        // Abstract and sealed together are how .NET metadata marks a static class: it can be
        // neither instantiated nor derived from.
        physics->typeFlags |= kScriptTypeAttrAbstract | kScriptTypeAttrSealed;
    }
    // One parameter list serves both methods. Its length is the 5 in the two look-ups, and its
    // order is the one in which the lambdas read their arguments, so all of these have to change
    // together.
    const std::vector<ScriptType> rayParameters = { v, v, f, i, i };
    if (FindScriptingMethodInClass(physics, "Raycast", 5, 0) == nullptr)
        ScriptAddMethod(physics, "Raycast", rayParameters, ScriptType{ kScriptTypeBoolean, corlib.boolean }, kScriptMethodStatic,
                        [](void*, void** args) {
                            // Each entry of args points at a value: the vectors are passed on as
                            // pointers, while the float and the two integers are read out. The
                            // first lambda parameter goes unused, as a static method has no
                            // receiver.
                            const int32_t hit = physics_bindings::Internal_RaycastTest(
                                static_cast<const Vector3f*>(args[0]), static_cast<const Vector3f*>(args[1]), *static_cast<float*>(args[2]),
                                *static_cast<int32_t*>(args[3]), *static_cast<int32_t*>(args[4]));
                            // The 32-bit answer is reduced to a bool first, because boxing reads
                            // the value through the given address and a managed Boolean is one
                            // byte wide.
                            const bool value = hit != 0;
                            return ScriptValueBox(ScriptGetCorlibClasses().boolean, &value);
                        });
    if (FindScriptingMethodInClass(physics, "RaycastAll", 5, 0) == nullptr)
        ScriptAddMethod(physics, "RaycastAll", rayParameters, ScriptType{ kScriptTypeSzArray, ScriptArrayClassOf(hit) }, kScriptMethodStatic,
                        [](void*, void** args) {
                            // RaycastAll hands back a reference for its caller to own; Adopt takes
                            // it over as it is, and a null array becomes an empty reference.
                            return ScriptRef<ScriptObject>::Adopt(physics_bindings::RaycastAll(
                                static_cast<const Vector3f*>(args[0]), static_cast<const Vector3f*>(args[1]), *static_cast<float*>(args[2]),
                                *static_cast<int32_t*>(args[3]), *static_cast<int32_t*>(args[4])));
                        });
}

void RegisterPhysicsBindings()
{
    using namespace physics_bindings;
    // The INTERNAL_CALL entries receive vectors by pointer and scalars by value, and
    // INTERNAL_get_gravity writes its vector through a pointer, so the script declarations have to
    // pass vectors by reference.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Physics::INTERNAL_get_gravity", INTERNAL_get_gravity),
        BINDING("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll", RaycastAll),
        BINDING("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast", Internal_Raycast),
        BINDING("OrvexEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast", Internal_CapsuleCast),
        BINDING("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest", Internal_RaycastTest),
    };
    RegisterBindingTable(entries);
}
