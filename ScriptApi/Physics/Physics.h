// The script side of the 3D and 2D physics queries: Physics (ray tests, ray casts with their
// nearest hit, every hit, a sphere cast) and Physics2D (the legacy ray cast, the contact-filter
// casts, every hit along a ray), with the records the engine writes in place (RaycastHit,
// RaycastHit2D), the 2D contact filter, the collision records the engine hands to collision
// messages, and the collider and rigid-body wrappers. Every overload fills the defaults of the omitted
// arguments and hands its vectors by address to one engine call; the physics modules answer.
// Main thread.
#pragma once

#include "ScriptApi/Core/MarshalRefusal.h"
#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Math/Vector.h"

#include <cstdint>
#include <limits>

namespace OrvexEngine
{
// Every layer but layer 2, the ignore-raycast layer.
constexpr int32_t kDefaultRaycastLayers = -5;
constexpr float kInfinity = std::numeric_limits<float>::infinity();

enum class QueryTriggerInteraction : int32_t
{
    UseGlobal = 0,
    IgnoreTriggers = 1,
    HitTriggers = 2,
};

struct Rigidbody;
struct RaycastHit;

struct Collider : Component
{
    // The body the collider belongs to, or null.
    ScriptRef<Rigidbody> get_attachedRigidbody();
    // World-space bounds.
    Bounds get_bounds();
    // Casts against this collider only; the hit's collider is null on a miss.
    bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance);
    static bool Internal_Raycast(Collider* col, Ray ray, RaycastHit& hitInfo, float maxDistance);
};
struct Collider2D : Component
{
};

struct CharacterController : Collider
{
};

struct Rigidbody : Component
{
    void set_velocity(Vector3 value);
    bool get_useGravity();
    void set_useGravity(bool value);
    bool get_isKinematic();
    void set_isKinematic(bool value);
    void set_freezeRotation(bool value);
    Vector3 get_position();
    Quaternion get_rotation();
    // Moved or turned in the physics step (kinematic-friendly).
    void MovePosition(Vector3 position);
    void MoveRotation(Quaternion rotation);
};

struct Rigidbody2D : Component
{
};

// Written in place by the engine: its fields, order and widths are the engine's.
struct RaycastHit
{
    Vector3 m_Point;
    Vector3 m_Normal;
    uint32_t m_FaceID;
    float m_Distance;
    Vector2 m_UV;
    ScriptRef<Collider> m_Collider;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_Collider", "RaycastHit" };

    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    float get_distance() const { return m_Distance; }
    Collider* get_collider() const { return m_Collider.Get(); }
};
static_assert(sizeof(RaycastHit) == 48, "the engine writes 48 bytes");

struct RaycastHit2D
{
    Vector2 m_Centroid;
    Vector2 m_Point;
    Vector2 m_Normal;
    float m_Distance;
    float m_Fraction;
    ScriptRef<Collider2D> m_Collider;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_Collider", "RaycastHit2D" };

    Vector2 get_point() const { return m_Point; }
    Vector2 get_normal() const { return m_Normal; }
    float get_fraction() const { return m_Fraction; }
    Collider2D* get_collider() const { return m_Collider.Get(); }
};
static_assert(sizeof(RaycastHit2D) == 40, "the engine writes 40 bytes");

// What a 3D collision message receives; the engine fills one for each body of a pair.
struct Collision : ScriptObject
{
    Vector3 impulse;
    Vector3 relativeVelocity;
    ScriptRef<Rigidbody> m_Rigidbody;
    ScriptRef<Collider> m_Collider;
    ScriptRef<ScriptArray> m_Contacts; // of ContactPoint

    static constexpr MarshalRefusal kMarshalRefusal{ "m_Rigidbody", "Collision" };

    Vector3 get_relativeVelocity() const { return relativeVelocity; }
    Vector3 get_impulse() const { return impulse; }
    Rigidbody* get_rigidbody() const { return m_Rigidbody.Get(); }
    Collider* get_collider() const { return m_Collider.Get(); }
    ScriptArray* get_contacts() const { return m_Contacts.Get(); }
    // Of the rigid body while it is live, else of the collider.
    ScriptRef<Transform> get_transform();
    ScriptRef<GameObject> get_gameObject();
    [[deprecated("Use Collision.relativeVelocity instead.")]] Vector3 get_relativeVelocityLegacy() const { return relativeVelocity; }
    [[deprecated("Will always return zero.")]] Vector3 get_zeroVectorLegacy() const { return Vector3(0.0f, 0.0f, 0.0f); }
    [[deprecated("Please use Collision.rigidbody, Collision.transform or Collision.collider instead")]] Component* get_body() const;

    // The contact points one by one, each boxed; a collision without a contact array raises
    // NullReferenceException.
    struct Enumerator;
    ScriptRef<Enumerator> GetEnumerator();
};
static_assert(sizeof(Collision) == 64, "the engine's layout");

// The contacts of a collision by index: Current is a boxed copy of the element at the index.
struct Collision::Enumerator : ScriptObject
{
    ScriptRef<ScriptArray> m_Array;
    int32_t m_Index;

    ScriptRef<ScriptObject> get_Current();
    bool MoveNext();
    void Reset() { m_Index = -1; }
};

// What a 2D collision message receives: the objects as instance IDs, looked up on each access.
struct Collision2D : ScriptObject
{
    int32_t m_Collider;
    int32_t m_OtherCollider;
    int32_t m_Rigidbody;      // 0 without a body
    int32_t m_OtherRigidbody;
    ScriptRef<ScriptArray> m_Contacts; // of ContactPoint2D
    Vector2 m_RelativeVelocity;
    int32_t m_Enabled;

    static constexpr MarshalRefusal kMarshalRefusal{ "m_Contacts", "Collision2D", false };

    ScriptRef<Collider2D> get_collider() const;
    ScriptRef<Collider2D> get_otherCollider() const;
    ScriptRef<Rigidbody2D> get_rigidbody() const;
    ScriptRef<Rigidbody2D> get_otherRigidbody() const;
    // Of the rigid body while it is live, else of the collider.
    ScriptRef<Transform> get_transform() const;
    ScriptRef<GameObject> get_gameObject() const;
    ScriptArray* get_contacts() const { return m_Contacts.Get(); }
    Vector2 get_relativeVelocity() const { return m_RelativeVelocity; }
    bool get_enabled() const { return m_Enabled == 1; }
};
static_assert(sizeof(Collision2D) == 56, "the engine's layout");

// What a character controller's hit message receives.
struct ControllerColliderHit : ScriptObject
{
    static constexpr MarshalRefusal kMarshalRefusal{ "m_Controller", "ControllerColliderHit" };

    ScriptRef<CharacterController> m_Controller;
    ScriptRef<Collider> m_Collider;
    Vector3 m_Point;
    Vector3 m_Normal;
    Vector3 m_MoveDirection;
    float m_MoveLength;
    int32_t m_Push; // 0 when the engine makes the record

    CharacterController* get_controller() const { return m_Controller.Get(); }
    Collider* get_collider() const { return m_Collider.Get(); }
    Vector3 get_point() const { return m_Point; }
    Vector3 get_normal() const { return m_Normal; }
    Vector3 get_moveDirection() const { return m_MoveDirection; }
    float get_moveLength() const { return m_MoveLength; }
    bool get_push() const { return m_Push != 0; }
    void set_push(bool value) { m_Push = value ? 1 : 0; }
    // Of the collider; a null collider raises NullReferenceException.
    ScriptRef<Rigidbody> get_rigidbody() const;
    ScriptRef<GameObject> get_gameObject() const;
    ScriptRef<Transform> get_transform() const;
};
static_assert(sizeof(ControllerColliderHit) == 80, "the engine's layout");

struct ContactFilter2D
{
    bool useTriggers;
    bool useLayerMask;
    bool useDepth;
    bool useOutsideDepth;
    bool useNormalAngle;
    bool useOutsideNormalAngle;
    uint8_t m_Padding[2];
    int32_t layerMask;
    float minDepth;
    float maxDepth;
    float minNormalAngle;
    float maxNormalAngle;

    static constexpr float kNormalAngleUpperLimit = 359.9999f;

    // Infinite or NaN depths to the float range, ordered; angles into [0, 359.9999] (NaN: the
    // nearer end), ordered.
    void CheckConsistency();
    void SetLayerMask(int32_t mask);
    void SetDepth(float min, float max);
    // The legacy query's filter: triggers as the global setting says now, mask and depth used.
    static ContactFilter2D CreateLegacyFilter(int32_t mask, float minDepth, float maxDepth);

    // The record's marshalled form: each flag a 32-bit 0 or 1 (any value but 0 reads back as
    // true). The engine's calls take the record itself by address; this form is for a caller
    // that marshals it field by field.
    struct Marshaled
    {
        int32_t useTriggers;
        int32_t useLayerMask;
        int32_t useDepth;
        int32_t useOutsideDepth;
        int32_t useNormalAngle;
        int32_t useOutsideNormalAngle;
        int32_t layerMask;
        float minDepth;
        float maxDepth;
        float minNormalAngle;
        float maxNormalAngle;
    };
};
static_assert(sizeof(ContactFilter2D) == 28, "the engine reads 28 bytes");

inline void MarshalRecordToNative(const ContactFilter2D& filter, ContactFilter2D::Marshaled* native)
{
    *native = { filter.useTriggers ? 1 : 0, filter.useLayerMask ? 1 : 0, filter.useDepth ? 1 : 0, filter.useOutsideDepth ? 1 : 0,
                filter.useNormalAngle ? 1 : 0, filter.useOutsideNormalAngle ? 1 : 0, filter.layerMask, filter.minDepth, filter.maxDepth,
                filter.minNormalAngle, filter.maxNormalAngle };
}
inline void MarshalRecordFromNative(const ContactFilter2D::Marshaled* native, ContactFilter2D& filter)
{
    filter.useTriggers = native->useTriggers != 0;
    filter.useLayerMask = native->useLayerMask != 0;
    filter.useDepth = native->useDepth != 0;
    filter.useOutsideDepth = native->useOutsideDepth != 0;
    filter.useNormalAngle = native->useNormalAngle != 0;
    filter.useOutsideNormalAngle = native->useOutsideNormalAngle != 0;
    filter.layerMask = native->layerMask;
    filter.minDepth = native->minDepth;
    filter.maxDepth = native->maxDepth;
    filter.minNormalAngle = native->minNormalAngle;
    filter.maxNormalAngle = native->maxNormalAngle;
}

struct Physics
{
    static Vector3 get_gravity();
    static bool Raycast(Vector3 origin, Vector3 direction, float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    // The nearest hit; on a miss its collider stays null.
    static bool Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance = kInfinity,
                        int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Ray ray, float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    static bool Raycast(Ray ray, RaycastHit& hitInfo, float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                        QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    // Every hit (an empty array, never null, when nothing is hit).
    static ScriptRef<ScriptArray> RaycastAll(Vector3 origin, Vector3 direction, float maxDistance = kInfinity,
                                             int32_t layerMask = kDefaultRaycastLayers,
                                             QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    static ScriptRef<ScriptArray> RaycastAll(Ray ray, float maxDistance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                                             QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);
    // A capsule cast whose two ends are the ray's origin.
    static bool SphereCast(Ray ray, float radius, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                           QueryTriggerInteraction queryTriggerInteraction = QueryTriggerInteraction::UseGlobal);

private:
    // The by-value forms of the two ray calls, which the position overloads forward to.
    static bool Internal_RaycastTest(Vector3 origin, Vector3 direction, float maxDistance, int32_t layerMask,
                                     QueryTriggerInteraction queryTriggerInteraction);
    static bool Internal_Raycast(Vector3 origin, Vector3 direction, RaycastHit& hitInfo, float maxDistance, int32_t layerMask,
                                 QueryTriggerInteraction queryTriggerInteraction);
};

struct Physics2D
{
    static bool get_queriesHitTriggers();
    static RaycastHit2D Raycast(Vector2 origin, Vector2 direction, float distance = kInfinity, int32_t layerMask = kDefaultRaycastLayers,
                                float minDepth = -kInfinity, float maxDepth = kInfinity);
    // Fills the results (a RaycastHit2D[]) and answers how many were written; a null array: 0.
    static int32_t Raycast(Vector2 origin, Vector2 direction, ContactFilter2D contactFilter, ScriptArray* results, float distance = kInfinity);
    static ScriptRef<ScriptArray> GetRayIntersectionAll(Ray ray, float distance = kInfinity, int32_t layerMask = kDefaultRaycastLayers);
    static ScriptRef<ScriptObject> GetRigidbodyFromInstanceID(int32_t instanceID);
    static ScriptRef<ScriptObject> GetColliderFromInstanceID(int32_t instanceID);

    // The class's one static, "s_List": an empty list its static constructor makes (when the
    // class registers); nothing here reads it.
    static void StaticConstructor();
    static inline ScriptStatic<ScriptList> s_List;
};

void RegisterPhysicsClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
