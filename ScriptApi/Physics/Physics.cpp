/*
 * Forwards script-level physics calls to the engine through internal calls named by signature
 * strings, and makes these classes known to the script runtime. Queries pass vectors, rays,
 * filters and hit records by address, while bools cross as 32-bit integers and are converted back
 * with a comparison against zero. The legacy 2D ray cast first builds a normalised contact filter;
 * the 3D overloads funnel into shared calls. Collision records resolve their transform and game
 * object from the body or the collider, and 3D ones also enumerate their contacts.
 * RegisterPhysicsClasses ties it together, and its order matters: parent classes and the hit type
 * must exist before whatever refers to them.
 */
#include "ScriptApi/Physics/Physics.h"

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptBinding.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Core/Transform.h"

#include <cmath>
#include <utility>

namespace OrvexEngine
{
namespace physics_detail
{
// The largest finite float. It stands in for an unbounded depth, so a filter that has been through
// CheckConsistency holds no infinite depth.
constexpr float kFloatMax = 3.4028235e38f;

// Clamps rather than wraps: -10 gives 0, and 400 gives 359.9999. Infinities need no special case,
// since the comparisons send them to the matching end.
float ClampAngle(float angle, float nanValue)
{
    // NaN fails both comparisons below and would come out unchanged, so it is replaced first. The
    // caller picks the replacement because the lower and upper bounds fall back to different ends.
    if (std::isnan(angle))
        return nanValue;
    return angle < 0.0f ? 0.0f : (angle > ContactFilter2D::kNormalAngleUpperLimit ? ContactFilter2D::kNormalAngleUpperLimit : angle);
}

// Wraps the raw pointer an engine call returned through ScriptRef's Adopt. The static_cast checks
// nothing at run time, so T must match the type the named call really returns.
template<class T>
ScriptRef<T> Adopt(ScriptObject* object)
{
    return ScriptRef<T>::Adopt(static_cast<T*>(object));
}
} // namespace physics_detail

using namespace physics_detail;

// Works on the stored fields whether or not their use flags are set. SetDepth runs it; a caller
// that assigns depths or angles directly has to call it for the ranges to be normalised.
void ContactFilter2D::CheckConsistency()
{
    // Any non-finite value opens this end of the range, whatever its sign: NaN, -infinity and
    // +infinity all become -kFloatMax. The upper end below mirrors this.
    if (!std::isfinite(minDepth))
        minDepth = -kFloatMax;
    if (!std::isfinite(maxDepth))
        maxDepth = kFloatMax;
    // Comes after the replacements because a comparison with NaN is false and would skip the swap.
    // Depths of 5 and -3 end up as -3 and 5.
    if (maxDepth < minDepth)
        std::swap(minDepth, maxDepth);
    // A NaN minimum becomes 0 and a NaN maximum becomes 359.9999, so two NaN angles give the full
    // range instead of an empty one.
    minNormalAngle = ClampAngle(minNormalAngle, 0.0f);
    maxNormalAngle = ClampAngle(maxNormalAngle, kNormalAngleUpperLimit);
    // Reversed angles are reordered, not read as an arc through zero: 270 to 90 becomes 90 to 270.
    if (maxNormalAngle < minNormalAngle)
        std::swap(minNormalAngle, maxNormalAngle);
}

// Setting the mask also switches it on; assigning layerMask alone would leave useLayerMask as it
// was.
void ContactFilter2D::SetLayerMask(int32_t mask)
{
    layerMask = mask;
    useLayerMask = true;
}

// Switches depth filtering on and normalises at once, so the bounds may be given in either order
// or be infinite.
void ContactFilter2D::SetDepth(float min, float max)
{
    minDepth = min;
    maxDepth = max;
    useDepth = true;
    CheckConsistency();
}

ContactFilter2D ContactFilter2D::CreateLegacyFilter(int32_t mask, float minDepth, float maxDepth)
{
    // Value initialisation clears the remaining flags, so normal angles and the "outside" variants
    // stay off for legacy queries.
    ContactFilter2D filter{};
    filter.useTriggers = Physics2D::get_queriesHitTriggers();
    filter.SetLayerMask(mask);
    // With the default depths of -infinity and +infinity, the stored range becomes -3.4028235e38
    // to 3.4028235e38. Depth filtering is then on, but its range spans every finite depth.
    filter.SetDepth(minDepth, maxDepth);
    return filter;
}

Vector3 Physics::get_gravity()
{
    // The engine returns the vector through the pointer, not as a return value; the local starts
    // at zero and is filled by the call.
    Vector3 gravity{};
    ORVEX_ICALL("OrvexEngine.Physics::INTERNAL_get_gravity(OrvexEngine.Vector3&)", void(Vector3*))(&gravity);
    return gravity;
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return Internal_RaycastTest(origin, direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                      QueryTriggerInteraction queryTriggerInteraction)
{
    return Internal_Raycast(origin, direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

// The vectors are by-value parameters, so the addresses handed over point at this call's own
// copies and stay valid until it returns. The function type in the macro must agree with the
// signature string in order and width, with the enum passed as its int32 value.
bool Physics::Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return ORVEX_ICALL("OrvexEngine.Physics::INTERNAL_CALL_Internal_RaycastTest(OrvexEngine.Vector3&,OrvexEngine.Vector3&,System.Single,System.Int32,"
                       "OrvexEngine.QueryTriggerInteraction)",
                       int32_t(const Vector3*, const Vector3*, float, int32_t, int32_t))(&origin, &direction, maxDistance, layerMask,
                                                                                         int32_t(queryTriggerInteraction)) != 0;
}

// Same shape as the test above, except that hitInfo is the caller's own record: the engine writes
// straight into it, without a local copy in between.
bool Physics::Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                               QueryTriggerInteraction queryTriggerInteraction)
{
    return ORVEX_ICALL("OrvexEngine.Physics::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector3&,OrvexEngine.Vector3&,OrvexEngine.RaycastHit&,"
                       "System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)",
                       int32_t(const Vector3*, const Vector3*, RaycastHit*, float, int32_t, int32_t))(&origin, &direction, &hitInfo, maxDistance,
                                                                                                     layerMask, int32_t(queryTriggerInteraction)) != 0;
}

// The ray overloads only unpack origin and direction. They pass every argument on, so the defaults
// are applied once, at the outer call.
bool Physics::Raycast(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return Raycast(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return Raycast(ray.m_Origin, ray.m_Direction, hitInfo, maxDistance, layerMask, queryTriggerInteraction);
}

ScriptRef<ScriptArray> Physics::RaycastAll(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                           QueryTriggerInteraction queryTriggerInteraction)
{
    return Adopt<ScriptArray>(ORVEX_ICALL("OrvexEngine.Physics::INTERNAL_CALL_RaycastAll(OrvexEngine.Vector3&,OrvexEngine.Vector3&,System.Single,"
                                          "System.Int32,OrvexEngine.QueryTriggerInteraction)",
                                          ScriptArray*(const Vector3*, const Vector3*, float, int32_t, int32_t))(
        &origin, &direction, maxDistance, layerMask, int32_t(queryTriggerInteraction)));
}

ScriptRef<ScriptArray> Physics::RaycastAll(Ray ray, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    return RaycastAll(ray.m_Origin, ray.m_Direction, maxDistance, layerMask, queryTriggerInteraction);
}

bool Physics::SphereCast(Ray ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask, QueryTriggerInteraction queryTriggerInteraction)
{
    // Both capsule ends are the ray's origin, so the capsule has zero length and is a sphere of
    // the given radius. With origin (0, 1, 0) and radius 0.5, the engine sweeps a ball of radius
    // 0.5 centred on (0, 1, 0).
    Vector3 point1 = ray.m_Origin, point2 = ray.m_Origin, direction = ray.m_Direction;
    return ORVEX_ICALL("OrvexEngine.Physics::INTERNAL_CALL_Internal_CapsuleCast(OrvexEngine.Vector3&,OrvexEngine.Vector3&,System.Single,"
                       "OrvexEngine.Vector3&,OrvexEngine.RaycastHit&,System.Single,System.Int32,OrvexEngine.QueryTriggerInteraction)",
                       int32_t(const Vector3*, const Vector3*, float, const Vector3*, RaycastHit*, float, int32_t, int32_t))(
               &point1, &point2, radius, &direction, &hitInfo, maxDistance, layerMask, int32_t(queryTriggerInteraction)) != 0;
}

bool Physics2D::get_queriesHitTriggers()
{
    return ORVEX_ICALL("OrvexEngine.Physics2D::get_queriesHitTriggers()", int32_t())() != 0;
}

RaycastHit2D Physics2D::Raycast(Vector2 origin, Vector2 direction, float distance, int32_t layerMask, float minDepth, float maxDepth)
{
    ContactFilter2D filter = ContactFilter2D::CreateLegacyFilter(layerMask, minDepth, maxDepth);
    // Starts zeroed, so the collider reads as null unless the engine writes one. The call's
    // integer answer is dropped below, which leaves this record as the caller's only evidence of a
    // hit.
    RaycastHit2D hit{};
    ORVEX_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Vector2&,OrvexEngine.Vector2&,System.Single,"
                "OrvexEngine.ContactFilter2D&,OrvexEngine.RaycastHit2D&)",
                int32_t(const Vector2*, const Vector2*, float, const ContactFilter2D*, RaycastHit2D*))(&origin, &direction, distance, &filter, &hit);
    return hit;
}

int32_t Physics2D::Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, ScriptArray* results, float distance)
{
    // Answered here, before the engine is called, so a missing array counts as zero hits and does
    // not raise.
    if (results == nullptr)
        return 0;
    return ORVEX_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_Internal_RaycastNonAlloc(OrvexEngine.Vector2&,OrvexEngine.Vector2&,System.Single,"
                       "OrvexEngine.ContactFilter2D&,OrvexEngine.RaycastHit2D[])",
                       int32_t(const Vector2*, const Vector2*, float, const ContactFilter2D*, ScriptArray*))(&origin, &direction, distance,
                                                                                                          &contactFilter, results);
}

ScriptRef<ScriptArray> Physics2D::GetRayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    return Adopt<ScriptArray>(ORVEX_ICALL("OrvexEngine.Physics2D::INTERNAL_CALL_GetRayIntersectionAll(OrvexEngine.Ray&,System.Single,System.Int32)",
                                          ScriptArray*(const Ray*, float, int32_t))(&ray, distance, layerMask));
}

// Returns the untyped base object; the Collision2D accessors cast it to the class that goes with
// the ID they passed.
ScriptRef<ScriptObject> Physics2D::GetRigidbodyFromInstanceID(int32_t instanceID)
{
    return Adopt<ScriptObject>(ORVEX_ICALL("OrvexEngine.Physics2D::GetRigidbodyFromInstanceID(System.Int32)", ScriptObject*(int32_t))(instanceID));
}

ScriptRef<ScriptObject> Physics2D::GetColliderFromInstanceID(int32_t instanceID)
{
    return Adopt<ScriptObject>(ORVEX_ICALL("OrvexEngine.Physics2D::GetColliderFromInstanceID(System.Int32)", ScriptObject*(int32_t))(instanceID));
}

// ---- Collider and Rigidbody ----------------------------------------------------------------------------
ScriptRef<Rigidbody> Collider::get_attachedRigidbody()
{
    return AdoptResult<Rigidbody>(ORVEX_ICALL("OrvexEngine.Collider::get_attachedRigidbody()", ScriptObject*(ScriptObject*))(this));
}

// The signature writes its result through a reference, so GetByReference is given the value type
// to receive. SetByReference does the reverse for the velocity setter.
Bounds Collider::get_bounds() { return GetByReference<"OrvexEngine.Collider::INTERNAL_get_bounds(OrvexEngine.Bounds&)", Bounds>(this); }

bool Collider::Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance) { return Internal_Raycast(this, ray, hitInfo, maxDistance); }

// Static, with the collider as an explicit first argument to match the engine signature; the
// member Raycast passes itself as col.
bool Collider::Internal_Raycast(Collider* col, Ray ray, RaycastHit& hitInfo, float maxDistance)
{
    return ORVEX_ICALL("OrvexEngine.Collider::INTERNAL_CALL_Internal_Raycast(OrvexEngine.Collider,OrvexEngine.Ray&,OrvexEngine.RaycastHit&,System.Single)",
                       int32_t(ScriptObject*, const Ray*, RaycastHit*, float))(col, &ray, &hitInfo, maxDistance) != 0;
}

void Rigidbody::set_velocity(Vector3 value) { SetByReference<"OrvexEngine.Rigidbody::INTERNAL_set_velocity(OrvexEngine.Vector3&)", Vector3>(this, value); }
bool Rigidbody::get_useGravity() { return ORVEX_ICALL("OrvexEngine.Rigidbody::get_useGravity()", int32_t(ScriptObject*))(this) != 0; }
void Rigidbody::set_useGravity(bool value)
{
    // The flag is widened to an explicit 0 or 1 because the call is declared with a 32-bit
    // parameter, not a one-byte C++ bool.
    ORVEX_ICALL("OrvexEngine.Rigidbody::set_useGravity(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}
bool Rigidbody::get_isKinematic() { return ORVEX_ICALL("OrvexEngine.Rigidbody::get_isKinematic()", int32_t(ScriptObject*))(this) != 0; }
void Rigidbody::set_isKinematic(bool value)
{
    ORVEX_ICALL("OrvexEngine.Rigidbody::set_isKinematic(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}
void Rigidbody::set_freezeRotation(bool value)
{
    ORVEX_ICALL("OrvexEngine.Rigidbody::set_freezeRotation(System.Boolean)", void(ScriptObject*, int32_t))(this, value ? 1 : 0);
}
Vector3 Rigidbody::get_position() { return GetByReference<"OrvexEngine.Rigidbody::INTERNAL_get_position(OrvexEngine.Vector3&)", Vector3>(this); }
Quaternion Rigidbody::get_rotation() { return GetByReference<"OrvexEngine.Rigidbody::INTERNAL_get_rotation(OrvexEngine.Quaternion&)", Quaternion>(this); }
void Rigidbody::MovePosition(Vector3 position)
{
    ORVEX_ICALL("OrvexEngine.Rigidbody::INTERNAL_CALL_MovePosition(OrvexEngine.Rigidbody,OrvexEngine.Vector3&)", void(ScriptObject*, const Vector3*))(this, &position);
}
void Rigidbody::MoveRotation(Quaternion rotation)
{
    ORVEX_ICALL("OrvexEngine.Rigidbody::INTERNAL_CALL_MoveRotation(OrvexEngine.Rigidbody,OrvexEngine.Quaternion&)", void(ScriptObject*, const Quaternion*))(
        this, &rotation);
}

// ---- Collision records -----------------------------------------------------------------------------------
namespace physics_detail
{
// The rigid body while it is a live engine object, else the collider.
Component* BodyOrCollider(Rigidbody* body, Component* collider)
{
    // A null test alone would not do, since a wrapper can outlast its engine object. The collider
    // returned otherwise gets no such test and may be null, so callers that dereference the result
    // go through Required.
    if (Object::op_Implicit(body))
        return body;
    return collider;
}

// Turns a null component into a script exception before anything is called on it. It tests only
// the pointer, not whether the engine object is still live.
Component* Required(Component* component)
{
    if (component == nullptr)
        ScriptRaiseNullReference();
    return component;
}
} // namespace physics_detail

ScriptRef<Transform> Collision::get_transform() { return physics_detail::Required(physics_detail::BodyOrCollider(m_Rigidbody.Get(), m_Collider.Get()))->get_transform(); }

ScriptRef<GameObject> Collision::get_gameObject()
{
    return physics_detail::Required(physics_detail::BodyOrCollider(m_Rigidbody.Get(), m_Collider.Get()))->get_gameObject();
}

// Unlike the transform and game object getters, this hands back null without raising when there is
// neither a live body nor a collider.
Component* Collision::get_body() const { return physics_detail::BodyOrCollider(m_Rigidbody.Get(), m_Collider.Get()); }

ScriptRef<Collision::Enumerator> Collision::GetEnumerator()
{
    // Checked before the enumerator is created, so the exception comes from GetEnumerator and not
    // from the first MoveNext.
    if (!m_Contacts)
        ScriptRaiseNullReference();
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<Enumerator>());
    ScriptRef<Enumerator> enumerator(static_cast<Enumerator*>(object.Get()));
    // The enumerator holds its own reference to the contact array, so it does not depend on the
    // collision record staying alive.
    enumerator->m_Array = m_Contacts;
    // One before the first element, so a caller must use MoveNext before Current. Reset returns to
    // the same state.
    enumerator->m_Index = -1;
    return enumerator;
}

ScriptRef<ScriptObject> Collision::Enumerator::get_Current()
{
    const size_t length = ScriptArrayLength(m_Array.Get());
    // Both ends of the range raise the same exception class with different messages: -1 means not
    // started, and an index equal to the length means finished. The element access below relies on
    // ScriptRaise not returning.
    if (m_Index < 0 || size_t(m_Index) >= length)
        ScriptRaise(ScriptExceptionNew(ScriptGetCorlibClasses().invalidOperationException,
                                       m_Index < 0 ? "Enumeration has not started. Call MoveNext." : "Enumeration already finished.", nullptr));
    ScriptClass* element = m_Array->m_Class->elementClass;
    // Value-type elements lie inline in the array, so the address is the index times the element
    // size: index 2 with 40-byte elements starts at byte 80. The result is a box, so changing it
    // leaves the array alone. Reference elements are stored as pointers and are returned as they
    // are.
    if (element->isValueType)
        return ScriptValueBox(element, m_Array->Elements() + size_t(m_Index) * size_t(ScriptClassValueSize(element)));
    return ScriptRef<ScriptObject>(m_Array->At<ScriptObject*>(size_t(m_Index)));
}

bool Collision::Enumerator::MoveNext()
{
    // Kept signed on purpose. Against a size_t length, the starting index of -1 would convert to a
    // huge value, and the enumeration would end before its first element.
    const int32_t length = int32_t(ScriptArrayLength(m_Array.Get()));
    // The index stops at the length, so further calls keep answering false without overflowing.
    // With two contacts it goes -1, 0, 1, 2, answering true, true, false, and then stays at 2.
    if (m_Index < length)
        ++m_Index;
    return m_Index < length;
}

// An unchecked downcast, for lookups whose ID already fixes the type. The by-value parameter still
// holds its reference while the new one is built.
template<class T>
ScriptRef<T> CastPhysicsObject(ScriptRef<ScriptObject> object)
{
    return ScriptRef<T>(static_cast<T*>(object.Get()));
}

ScriptRef<Collider2D> Collision2D::get_collider() const { return CastPhysicsObject<Collider2D>(Physics2D::GetColliderFromInstanceID(m_Collider)); }
ScriptRef<Collider2D> Collision2D::get_otherCollider() const { return CastPhysicsObject<Collider2D>(Physics2D::GetColliderFromInstanceID(m_OtherCollider)); }
ScriptRef<Rigidbody2D> Collision2D::get_rigidbody() const { return CastPhysicsObject<Rigidbody2D>(Physics2D::GetRigidbodyFromInstanceID(m_Rigidbody)); }
ScriptRef<Rigidbody2D> Collision2D::get_otherRigidbody() const
{
    return CastPhysicsObject<Rigidbody2D>(Physics2D::GetRigidbodyFromInstanceID(m_OtherRigidbody));
}

ScriptRef<Transform> Collision2D::get_transform() const
{
    // The body is looked up here and again on the next line, because the first reference is a
    // temporary that ends with the condition. Without a body the ID is 0, and the lookup is still
    // made.
    if (Object::op_Implicit(get_rigidbody().Get()))
        return get_rigidbody()->get_transform();
    // The temporary reference from get_collider lasts until the whole return expression is done.
    // Splitting off the raw pointer into its own statement would leave it without that reference.
    return physics_detail::Required(get_collider().Get())->get_transform();
}

ScriptRef<GameObject> Collision2D::get_gameObject() const
{
    if (Object::op_Implicit(get_rigidbody().Get()))
        return get_rigidbody()->get_gameObject();
    return physics_detail::Required(get_collider().Get())->get_gameObject();
}

ScriptRef<Rigidbody> ControllerColliderHit::get_rigidbody() const
{
    // Required works on Component, so the result is cast back; this is valid because m_Collider is
    // declared as a Collider reference.
    return static_cast<Collider*>(physics_detail::Required(m_Collider.Get()))->get_attachedRigidbody();
}
ScriptRef<GameObject> ControllerColliderHit::get_gameObject() const { return physics_detail::Required(m_Collider.Get())->get_gameObject(); }
ScriptRef<Transform> ControllerColliderHit::get_transform() const { return physics_detail::Required(m_Collider.Get())->get_transform(); }

// Each call makes a new list of the object class and replaces the previous one.
void Physics2D::StaticConstructor() { s_List.ref = NewScriptList(ScriptGetCorlibClasses().object); }

namespace physics_detail
{
// The ray queries other libraries find on the physics classes by name and parameter types (the
// canvas UI's raycasters reach physics this way, so that they work without it).
ScriptRef<ScriptArray> RaycastAllAlongRay(Ray ray, float maxDistance, int32_t layerMask) { return Physics::RaycastAll(ray, maxDistance, layerMask); }
// Wrappers like these give registration one exact parameter list. A function pointer carries no
// default arguments, and an overloaded name would have to be disambiguated.
ScriptRef<ScriptArray> RayIntersectionAll(Ray ray, float distance, int32_t layerMask)
{
    return Physics2D::GetRayIntersectionAll(ray, distance, layerMask);
}
// Only four arguments are exposed; the depth bounds take their infinite defaults, so the query is
// not narrowed by depth.
RaycastHit2D Raycast2D(Vector2 origin, Vector2 direction, float distance, int32_t layerMask)
{
    return Physics2D::Raycast(origin, direction, distance, layerMask);
}

// Adds methods only where they are absent, so running registration again, or after another source
// has supplied them, does not create duplicates.
void RegisterRayQueries(ScriptClass* physics, ScriptClass* physics2D, ScriptClass* hit)
{
    const auto& corlib = ScriptGetCorlibClasses();
    const ScriptType single{ kScriptTypeR4, corlib.single };
    const ScriptType int32{ kScriptTypeI4, corlib.int32 };
    // Physics.Raycast (ray, out hit, distance, layer mask): the hit is written in place.
    bool haveHitRaycast = false;
    // Name and count are not enough: an overload taking origin, direction, distance and mask also
    // has four parameters. The by-reference second parameter is what marks the form with a hit.
    for (ScriptMethod* m : physics->methods)
        haveHitRaycast = haveHitRaycast || (m->name == "Raycast" && m->params.size() == 4 && m->params[1].code == kScriptTypeByRef);
    if (!haveHitRaycast)
        ScriptAddMethod(physics, "Raycast", { ScriptTypeFor<Ray>(), ScriptType{ kScriptTypeByRef, hit }, single, int32 },
                        ScriptType{ kScriptTypeBoolean, corlib.boolean }, kScriptMethodStatic, [](void*, void** args) {
                            // Each args entry is the address of a value. For the by-reference hit,
                            // that is the address of the caller's record itself, which is how the
                            // result gets back. The trigger setting is left at UseGlobal.
                            const bool found = Physics::Raycast(*static_cast<Ray*>(args[0]), *static_cast<RaycastHit*>(args[1]),
                                                                *static_cast<float*>(args[2]), *static_cast<int32_t*>(args[3]));
                            return ScriptValueBox(ScriptGetCorlibClasses().boolean, &found);
                        });
    // The last argument matches each wrapper's parameter count: 3 here, 4 for the 2D ray cast and
    // 3 for the ray intersections.
    EnsureScriptMethod<&RaycastAllAlongRay>(physics, "RaycastAll", 3);
    EnsureScriptMethod<&Raycast2D>(physics2D, "Raycast", 4);
    EnsureScriptMethod<&RayIntersectionAll>(physics2D, "GetRayIntersectionAll", 3);
}
} // namespace physics_detail

void RegisterPhysicsClasses(ScriptImage* image)
{
    // The engine's registration adds the classes' fields and the methods it calls by name.
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* physics = RegisterStaticScriptClassOf<Physics>(image, "OrvexEngine", "Physics");
    ScriptClass* physics2D = RegisterStaticScriptClassOf<Physics2D>(image, "OrvexEngine", "Physics2D");
    ScriptClass* hit = RegisterScriptValueTypeOf<RaycastHit>(image, "OrvexEngine", "RaycastHit");
    RegisterScriptValueTypeOf<RaycastHit2D>(image, "OrvexEngine", "RaycastHit2D");
    RegisterScriptValueTypeOf<ContactFilter2D>(image, "OrvexEngine", "ContactFilter2D");
    // Needs all three classes created above: two receive methods, and hit is the type behind the
    // by-reference parameter.
    physics_detail::RegisterRayQueries(physics, physics2D, hit);
    ScriptClass* component = ScriptClassOf<Component>();
    // The result is kept because CharacterController names it as its parent on the next line, so
    // Collider has to be registered first.
    ScriptClass* collider = RegisterScriptClassOf<Collider>(image, "OrvexEngine", "Collider", component);
    RegisterScriptClassOf<CharacterController>(image, "OrvexEngine", "CharacterController", collider);
    RegisterScriptClassOf<Rigidbody>(image, "OrvexEngine", "Rigidbody", component);
    RegisterScriptClassOf<Collider2D>(image, "OrvexEngine", "Collider2D", component);
    RegisterScriptClassOf<Rigidbody2D>(image, "OrvexEngine", "Rigidbody2D", component);
    ScriptClass* collision = RegisterScriptClassOf<Collision>(image, "OrvexEngine", "Collision", nullptr);
    // Filled only when empty, so a second registration does not list the interface twice. The
    // enumerator class below is treated the same way.
    if (collision->interfaces.empty())
        collision->interfaces.push_back(c.ienumerable);
    ScriptClass* contacts = RegisterScriptClassOf<Collision::Enumerator>(image, "OrvexEngine", "Enumerator", nullptr, collision);
    if (contacts->interfaces.empty())
        contacts->interfaces.push_back(c.ienumerator);
    // The offsets must follow the C++ layout of Collision::Enumerator: the array reference comes
    // directly after the 16-byte object header, and the index 8 bytes later, at 24. Reordering
    // those members means changing these numbers.
    EnsureScriptField(contacts, "m_Array", ScriptTypeOf(c.array), kScriptFieldPrivate, 16);
    EnsureScriptField(contacts, "m_Index", ScriptTypeOf(c.int32), kScriptFieldPrivate, 24);
    // These methods are what back the two interfaces added above; the names are the ones script
    // code looks up.
    EnsureScriptMethod<&Collision::GetEnumerator>(collision, "GetEnumerator", 0);
    EnsureScriptMethod<&Collision::Enumerator::MoveNext>(contacts, "MoveNext", 0);
    EnsureScriptMethod<&Collision::Enumerator::get_Current>(contacts, "get_Current", 0);
    EnsureScriptMethod<&Collision::Enumerator::Reset>(contacts, "Reset", 0);
    RegisterScriptClassOf<Collision2D>(image, "OrvexEngine", "Collision2D", nullptr);
    RegisterScriptClassOf<ControllerColliderHit>(image, "OrvexEngine", "ControllerColliderHit", nullptr);
    // Must precede the field registration below, which reads the class of the list to get the
    // field's type; before this call there is no list to ask.
    Physics2D::StaticConstructor();
    // The static field is bound to the address of s_List, not to the list, so it still refers to
    // the current one after StaticConstructor replaces it.
    if (ScriptClassGetField(physics2D, "s_List") == nullptr)
        ScriptAddStaticField(physics2D, "s_List", ScriptTypeOf(Physics2D::s_List.ref->m_Class), kScriptFieldPrivate, &Physics2D::s_List);
}
} // namespace OrvexEngine
