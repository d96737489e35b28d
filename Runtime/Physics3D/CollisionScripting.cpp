/*
 * Turns native collision and controller-hit records into script objects by writing fields by name
 * at the offsets the script runtime reports. Classes() looks up the script classes and methods on
 * first use and registers Build and Clear with the scripting class tables, which can then refill
 * or drop the cache. Collisions first pass through BuildCollisionView, which arranges sides and
 * signs for the receiver. The conversions and getters check that the runtime is started before
 * they touch the cache.
 */
#include "Runtime/Physics3D/CollisionScripting.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Mono/ScriptSerializer.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/Physics3D/CharacterController.h"
#include "Runtime/Physics3D/Collider.h"
#include "Runtime/Physics3D/PhysicsManager.h"
#include "Runtime/Physics3D/Rigidbody.h"

#include <cstring>

namespace collisionscripting_detail
{
struct ScriptClasses
{
    // Kept apart from the pointers because a failed lookup leaves a null behind; testing a pointer
    // instead would repeat the search, and its error, on each use.
    bool built = false;
    ScriptClass* collision = nullptr;
    ScriptClass* contactPoint = nullptr;
    ScriptClass* controllerHit = nullptr;
    ScriptClass* raycastHit = nullptr;
    ScriptMethod* raycast = nullptr;
    ScriptMethod* raycastAll = nullptr;
};
ScriptClasses s_Classes;
// The host hands the message handlers a plain pointer: the object lives until the next one.
ScriptStatic<ScriptObject> s_LastCollision;

ScriptClass* FindRequiredClass(const char* name)
{
    // Logs a missing class but still returns null, so callers have to test the result.
    ScriptClass* klass = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", name);
    if (klass == nullptr)
        ErrorString(FormatString("Unable to find type [%s]%s.%s", "OrvexEngine.dll", "OrvexEngine", name).c_str());
    return klass;
}

void Build()
{
    s_Classes.collision = FindRequiredClass("Collision");
    // Looked up without an error when absent: a collision can be delivered without its contacts.
    s_Classes.contactPoint = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "ContactPoint");
    s_Classes.controllerHit = FindRequiredClass("ControllerColliderHit");
    s_Classes.raycast = FindRequiredScriptingMethod("OrvexEngine.dll", "OrvexEngine", "Physics", "Raycast");
    s_Classes.raycastAll = FindRequiredScriptingMethod("OrvexEngine.dll", "OrvexEngine", "Physics", "RaycastAll");
    s_Classes.raycastHit = FindScriptingClass("OrvexEngine.dll", "OrvexEngine", "RaycastHit");
    s_Classes.built = true;
}

void Clear()
{
    // Resets built as well, so the next use looks everything up again instead of using stale class
    // pointers.
    s_Classes = ScriptClasses();
    // The held collision belongs to the same script runtime as the classes, so its reference is
    // dropped together with them.
    s_LastCollision.ref.Reset();
}

const ScriptClasses& Classes()
{
    if (!s_Classes.built)
    {
        // Registered before the first Build; later rebuilds set built themselves and do not come
        // through here.
        RegisterScriptingClassCallbacks(&Build, &Clear);
        Build();
    }
    return s_Classes;
}

int32_t InstanceIDOf(const Object* object) { return object != nullptr ? object->GetInstanceID() : 0; }

// Copies raw bytes with no type check, so T must have the size and layout of the script field. A
// field the class lacks is skipped silently.
template<class T>
void WriteField(ScriptObject* object, ScriptClass* klass, const char* name, const T& value)
{
    if (ScriptField* field = ScriptClassGetField(klass, name))
        std::memcpy(reinterpret_cast<char*>(object) + field->offset, &value, sizeof(T));
}

void WriteObjectField(ScriptObject* object, ScriptClass* klass, const char* name, Object* native)
{
    ScriptField* field = ScriptClassGetField(klass, name);
    if (field == nullptr)
        return;
    // A reference field is assigned through ScriptRef, not copied as bytes like the plain values.
    // A null native object writes a null reference.
    ScriptRef<ScriptObject>& slot = *reinterpret_cast<ScriptRef<ScriptObject>*>(reinterpret_cast<char*>(object) + field->offset);
    slot = ScriptRef<ScriptObject>(native != nullptr ? GetOrCreateScriptingWrapper(native) : nullptr);
}
} // namespace collisionscripting_detail

void BuildCollisionView(const CollisionReport& report, CollisionView& view)
{
    using namespace collisionscripting_detail;
    // The receiver on side 1 (B) sees side A's objects and the contacts from B's side.
    const bool sideB = report.receiverSide == 1;
    view.impulse = report.impulse;
    // The stored velocity is already as B sees it, while the stored normals are as A sees them, so
    // exactly one of the two is negated per receiver. With a velocity of (0, -5, 0) and a normal
    // of (0, 1, 0), A gets (0, 5, 0) and (0, 1, 0); B gets (0, -5, 0) and (0, -1, 0). The impulse
    // is passed on unchanged to both.
    view.relativeVelocity = sideB ? report.relativeVelocity : -report.relativeVelocity;
    view.body = sideB ? report.bodyA : report.bodyB;
    view.collider = sideB ? report.colliderA : report.colliderB;
    view.contacts.resize_uninitialized(report.contacts.size());
    for (size_t i = 0; i < report.contacts.size(); ++i)
    {
        const ContactRecord& c = report.contacts[i];
        ScriptContactPoint& out = view.contacts[i];
        out.point = c.point;
        out.normal = sideB ? -c.normal : c.normal;
        // Colliders travel as instance IDs here, with 0 for a missing one, so the contact points
        // hold no object references and can be copied in bulk.
        out.thisCollider = InstanceIDOf(sideB ? c.colliderB : c.colliderA);
        out.otherCollider = InstanceIDOf(sideB ? c.colliderA : c.colliderB);
        out.separation = c.separation;
    }
}

ScriptObject* ConvertCollisionToScript(const CollisionReport& report)
{
    using namespace collisionscripting_detail;
    if (!ScriptRuntimeIsStarted())
        return nullptr;
    const ScriptClasses& classes = Classes();
    if (classes.collision == nullptr)
        return nullptr;
    CollisionView view;
    BuildCollisionView(report, view);
    ScriptRef<ScriptObject> object = ScriptObjectNew(classes.collision);
    if (!object)
        return nullptr;
    WriteField(object.Get(), classes.collision, "impulse", view.impulse);
    WriteField(object.Get(), classes.collision, "relativeVelocity", view.relativeVelocity);
    WriteObjectField(object.Get(), classes.collision, "m_Rigidbody", view.body);
    WriteObjectField(object.Get(), classes.collision, "m_Collider", view.collider);
    // The contacts are copied as one block, so the script struct must be as large as the native
    // one. If it is not, the collision is still delivered, with m_Contacts left as the new object
    // had it.
    if (classes.contactPoint != nullptr && ScriptClassElementSize(classes.contactPoint) == int32_t(sizeof(ScriptContactPoint)))
    {
        ScriptRef<ScriptArray> contacts = NewScriptingArray(classes.contactPoint, view.contacts.size());
        // Without contacts the script still gets an array, of length zero, and the copy is
        // skipped.
        if (contacts && !view.contacts.empty())
            std::memcpy(contacts->Elements(), view.contacts.data(), view.contacts.size() * sizeof(ScriptContactPoint));
        if (ScriptField* field = ScriptClassGetField(classes.collision, "m_Contacts"))
            *reinterpret_cast<ScriptRef<ScriptArray>*>(reinterpret_cast<char*>(object.Get()) + field->offset) = contacts;
    }
    // The local reference ends with this function, so this one keeps the returned pointer alive
    // until the next conversion or Clear. A caller that needs the object longer must hold its own
    // reference.
    s_LastCollision.ref = object;
    return object.Get();
}

// Returns an owning reference, so unlike a collision the result does not depend on
// s_LastCollision, and several hits can be alive at once. An empty reference means there was no
// runtime, class or object.
ScriptRef<ScriptObject> ConvertControllerHitToScript(const ControllerColliderHitRecord& hit)
{
    using namespace collisionscripting_detail;
    if (!ScriptRuntimeIsStarted())
        return ScriptRef<ScriptObject>();
    ScriptClass* klass = Classes().controllerHit;
    if (klass == nullptr)
        return ScriptRef<ScriptObject>();
    ScriptRef<ScriptObject> object = ScriptObjectNew(klass);
    if (!object)
        return object;
    WriteObjectField(object.Get(), klass, "m_Controller", hit.controller);
    WriteObjectField(object.Get(), klass, "m_Collider", hit.collider);
    WriteField(object.Get(), klass, "m_Point", hit.point);
    WriteField(object.Get(), klass, "m_Normal", hit.normal);
    WriteField(object.Get(), klass, "m_MoveDirection", hit.moveDirection);
    WriteField(object.Get(), klass, "m_MoveLength", hit.moveLength);
    // The controller never pushes what it hits.
    WriteField(object.Get(), klass, "m_Push", false);
    return object;
}

// May be null even while the runtime is started, since this class is looked up without logging an
// error.
ScriptClass* GetRaycastHitScriptClass() { return ScriptRuntimeIsStarted() ? collisionscripting_detail::Classes().raycastHit : nullptr; }
ScriptMethod* GetPhysicsRaycastScriptMethod() { return ScriptRuntimeIsStarted() ? collisionscripting_detail::Classes().raycast : nullptr; }
ScriptMethod* GetPhysicsRaycastAllScriptMethod()
{
    return ScriptRuntimeIsStarted() ? collisionscripting_detail::Classes().raycastAll : nullptr;
}
