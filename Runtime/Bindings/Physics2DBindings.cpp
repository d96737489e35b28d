// OrvexEngine.Physics2D: the 2D queries and look-ups as script code calls them, and the managed
// value layouts they fill (RaycastHit2D with its collider's managed object, ContactPoint2D and
// Collision2D for the collision messages).
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Mono/EngineScriptClasses.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Physics2D/Collider2D.h"
#include "Runtime/Physics2D/CollisionListener2D.h"
#include "Runtime/Physics2D/Physics2DQueries.h"
#include "Runtime/Physics2D/Physics2DScripting.h"
#include "Runtime/Physics2D/Physics2DSettings.h"
#include "Runtime/Physics2D/Rigidbody2D.h"

#include <cstring>

namespace physics2d_bindings
{
// The script side's hit: the native hit with the collider's managed object at +32.
struct ScriptRaycastHit2D
{
    // The three vectors take bytes 0 to 23 and the two floats 24 to 31, which puts the collider
    // reference at 32 and the end at 40 with 8-byte pointers.
    Vector2f centroid;
    Vector2f point;
    Vector2f normal;
    float distance;
    float fraction;
    ScriptObject* collider;
};
// The same 40 is written out where RegisterPhysics2DScriptClasses registers the type, so a change
// of layout has to be made there and in the field offsets too.
static_assert(sizeof(ScriptRaycastHit2D) == 40, "the script side's RaycastHit2D");

struct ScriptRay
{
    // Origin comes first and direction second, because GetRayIntersectionAll reads the script's
    // ray in place through a pointer to this struct.
    Vector3f origin;
    Vector3f direction;
};

// Writes a native hit into a managed one; the managed collider reference is the slot's own.
void StoreHit(ScriptRaycastHit2D& slot, const RaycastHit2D& hit)
{
    // The raw pointer is viewed as a ScriptRef so that the assignment at the end gives up the
    // object the slot held before. The slot must therefore hold null or a reference it owns, never
    // leftover bytes.
    ScriptRef<ScriptObject>& collider = *reinterpret_cast<ScriptRef<ScriptObject>*>(&slot.collider);
    slot.centroid = hit.centroid;
    slot.point = hit.point;
    slot.normal = hit.normal;
    slot.distance = hit.distance;
    slot.fraction = hit.fraction;
    // Adopt takes over the reference that ReturnObject hands back and adds none. A hit without a
    // collider stores null, which also clears the object of an earlier query.
    collider = ScriptRef<ScriptObject>::Adopt(hit.collider != nullptr ? ReturnObject(hit.collider) : nullptr);
}

int32_t get_queriesHitTriggers() { return ReturnBool(GetPhysics2DSettingsValues().queriesHitTriggers); }

int32_t Internal_Raycast(const Vector2f* origin, const Vector2f* direction, float distance, const ContactFilter2D* filter, ScriptRaycastHit2D* hit)
{
    RaycastHit2D found;
    const int32_t count = Physics2DRaycast(*origin, *direction, distance, *filter, nullptr, false, &found, 1);
    // The slot is written only on a hit, so after a miss it keeps what it held; a null slot leaves
    // just the count as the answer.
    if (count == 1 && hit != nullptr)
        StoreHit(*hit, found);
    return count;
}

int32_t Internal_RaycastNonAlloc(const Vector2f* origin, const Vector2f* direction, float distance, const ContactFilter2D* filter, ScriptArray* results)
{
    const size_t capacity = GetScriptingArrayLength(results);
    if (capacity == 0)
        return 0;
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // Left uninitialized because only the first count entries, those the query has filled, are
    // read back.
    hits.resize_uninitialized(capacity);
    const int32_t count = Physics2DRaycast(*origin, *direction, distance, *filter, nullptr, false, hits.data(), int32_t(capacity));
    // Elements from count onward are not touched, so a script has to go by the returned count and
    // not by the array's length. With room for 8 and 3 hits, elements 0 to 2 are written and 3 to
    // 7 keep their old contents.
    for (int32_t i = 0; i < count; ++i)
        StoreHit(*GetScriptingArrayElementPtr<ScriptRaycastHit2D>(results, size_t(i)), hits[size_t(i)]);
    return count;
}

ScriptArray* GetRayIntersectionAll(const ScriptRay* ray, float distance, int32_t layerMask)
{
    dynamic_array<RaycastHit2D> hits(kMemTempAlloc);
    // The query runs before the array is made, since the number of hits sets its length. A ray
    // that meets nothing gives an empty array; null is the answer when the hit class is missing.
    Physics2DGetRayIntersection(ray->origin, ray->direction, distance, layerMask, hits);
    ScriptClass* hitClass = GetPhysics2DScriptingClasses().raycastHit2D;
    if (hitClass == nullptr)
        return nullptr;
    ScriptRef<ScriptArray> array = NewScriptingArray(hitClass, hits.size());
    // The array is part of the loop's condition, so a failed allocation skips the filling.
    for (size_t i = 0; array && i < hits.size(); ++i)
        StoreHit(*GetScriptingArrayElementPtr<ScriptRaycastHit2D>(array.Get(), i), hits[i]);
    return static_cast<ScriptArray*>(ReturnRef(array));
}

// The object of the ID when it is of the class (loaded when needed), else null.
template<class T>
ScriptObject* ObjectOfClass(int32_t instanceID)
{
    if (instanceID == 0)
        return nullptr;
    // The cast also accepts derived classes: the ID of a BoxCollider2D passes as a Collider2D,
    // while the same ID asked for as a Rigidbody2D gives null.
    T* object = dynamic_pptr_cast<T>(DereferenceInstanceID(instanceID));
    return object != nullptr ? ReturnObject(object) : nullptr;
}

ScriptObject* GetRigidbodyFromInstanceID(int32_t instanceID) { return ObjectOfClass<Rigidbody2D>(instanceID); }
ScriptObject* GetColliderFromInstanceID(int32_t instanceID) { return ObjectOfClass<Collider2D>(instanceID); }

ScriptType Primitive(ScriptTypeCode code, ScriptClass* klass) { return ScriptType{ code, klass }; }
} // namespace physics2d_bindings

// Makes sure that the managed types exist with their fields where native code writes them. Each
// type is looked up by name and registered only when absent, and the field helper skips names
// already there, so existing definitions stay and a second call adds nothing. ContactPoint2D has
// to come before Collision2D, whose array field is built from its class.
void RegisterPhysics2DScriptClasses()
{
    using namespace physics2d_bindings;
    ScriptImage* image = GetEngineScriptImage();
    const ScriptCorlibClasses& corlib = ScriptGetCorlibClasses();
    const ScriptType f = Primitive(kScriptTypeR4, corlib.single);
    const ScriptType i = Primitive(kScriptTypeI4, corlib.int32);
    ScriptClass* vector2 = ScriptClassFromName(image, "OrvexEngine", "Vector2");
    // When the image has no Vector2, vector fields are declared as a float. Their offsets are
    // given outright, so the fields after them don't move.
    const ScriptType v = vector2 != nullptr ? ScriptType{ kScriptTypeValueType, vector2 } : f;
    auto field = [](ScriptClass* klass, const char* name, ScriptType type, int32_t offset) {
        if (ScriptClassGetField(klass, name) == nullptr)
            ScriptAddField(klass, name, type, kScriptFieldPrivate, offset);
    };
    // Value-type fields are at their value offsets (the boxed value starts at +16).
    ScriptClass* hit = ScriptClassFromName(image, "OrvexEngine", "RaycastHit2D");
    if (hit == nullptr)
        hit = ScriptRegisterValueType(image, "OrvexEngine", "RaycastHit2D", 40);
    ScriptClass* collider = ScriptClassFromName(image, "OrvexEngine", "Collider2D");
    // Each offset is the one in ScriptRaycastHit2D plus the 16 bytes of the boxed header: distance
    // goes from 24 to 40, the collider from 32 to 48.
    field(hit, "m_Centroid", v, 16);
    field(hit, "m_Point", v, 24);
    field(hit, "m_Normal", v, 32);
    field(hit, "m_Distance", f, 40);
    field(hit, "m_Fraction", f, 44);
    field(hit, "m_Collider", ScriptType{ kScriptTypeClass, collider != nullptr ? collider : corlib.object }, 48);

    ScriptClass* contact = ScriptClassFromName(image, "OrvexEngine", "ContactPoint2D");
    if (contact == nullptr)
        contact = ScriptRegisterValueType(image, "OrvexEngine", "ContactPoint2D", int32_t(sizeof(ContactPoint2DData)));
    field(contact, "m_Point", v, 16);
    field(contact, "m_Normal", v, 24);
    field(contact, "m_RelativeVelocity", v, 32);
    field(contact, "m_Separation", f, 40);
    field(contact, "m_NormalImpulse", f, 44);
    field(contact, "m_TangentImpulse", f, 48);
    // Colliders and bodies are kept as instance IDs, not references, so a contact keeps no managed
    // object alive; GetColliderFromInstanceID and GetRigidbodyFromInstanceID turn such IDs into
    // objects.
    field(contact, "m_Collider", i, 52);
    field(contact, "m_OtherCollider", i, 56);
    field(contact, "m_Rigidbody", i, 60);
    field(contact, "m_OtherRigidbody", i, 64);
    field(contact, "m_Enabled", i, 68);

    ScriptClass* filter = ScriptClassFromName(image, "OrvexEngine", "ContactFilter2D");
    // Registered by size alone, without fields: the ray casts take the filter by pointer and read
    // it as the native struct.
    if (filter == nullptr)
        ScriptRegisterValueType(image, "OrvexEngine", "ContactFilter2D", int32_t(sizeof(ContactFilter2D)));

    // A reference class: the instance IDs, the contact array, the relative velocity, the flag.
    ScriptClass* collision = ScriptClassFromName(image, "OrvexEngine", "Collision2D");
    if (collision == nullptr)
        collision = ScriptRegisterClass(image, "OrvexEngine", "Collision2D", corlib.object, 56);
    // Offsets in a class count from the start of the object, so the first field follows the header
    // at 16. Four IDs fill 16 to 31, the array reference 32 to 39, the velocity 40 to 47 and the
    // flag 48 to 51, within the 56 bytes registered.
    field(collision, "m_Collider", i, 16);
    field(collision, "m_OtherCollider", i, 20);
    field(collision, "m_Rigidbody", i, 24);
    field(collision, "m_OtherRigidbody", i, 28);
    field(collision, "m_Contacts", ScriptType{ kScriptTypeSzArray, ScriptArrayClassOf(contact) }, 32);
    field(collision, "m_RelativeVelocity", v, 40);
    field(collision, "m_Enabled", i, 48);
}

void RegisterPhysics2DBindings()
{
    using namespace physics2d_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Physics2D::get_queriesHitTriggers", get_queriesHitTriggers),
        BINDING("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast", Internal_Raycast),
        BINDING("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc", Internal_RaycastNonAlloc),
        BINDING("OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll", GetRayIntersectionAll),
        BINDING("OrvexEngine.Physics2D::GetRigidbodyFromInstanceID", GetRigidbodyFromInstanceID),
        BINDING("OrvexEngine.Physics2D::GetColliderFromInstanceID", GetColliderFromInstanceID),
    };
    RegisterBindingTable(entries);
}
