// ReflectionMethodsCache: the physics queries the UI's physics raycasters call, found once, by
// name and parameter types, on the engine's script classes Physics and Physics2D. The UI library
// links no physics: a player built without 3D or 2D physics has no such classes, the entries stay
// empty and the raycasters of that kind hit nothing. One instance per process, made on first use.
// Main thread.
#pragma once

#include "Platform/ScriptRuntime/ScriptRuntime.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>

namespace OrvexEngine
{
struct Component;
}

namespace OrvexEngine::UI
{
// The engine's hit records as the physics queries write them; field order and widths are the
// native side's.
struct PhysicsRaycastHit
{
    Vector3 point;
    Vector3 normal;
    int32_t faceIndex;
    float distance;
    Vector2 barycentric;
    Component* collider; // the Collider hit, null on a miss; not counted: its collider keeps it
};
static_assert(sizeof(PhysicsRaycastHit) == 48, "the engine's 3D hit record");
struct PhysicsRaycastHit2D
{
    Vector2 centroid;
    Vector2 point;
    Vector2 normal;
    float distance;
    float fraction;
    Component* collider; // the Collider2D hit
};
static_assert(sizeof(PhysicsRaycastHit2D) == 40, "the engine's 2D hit record");

class ReflectionMethodsCache
{
public:
    // Physics.Raycast (ray, out hit, distance, layer mask): hit is the address of a RaycastHit
    // record the query fills.
    using Raycast3DCallback = std::function<bool(const Ray& ray, void* hit, float maxDistance, int32_t layerMask)>;
    // Physics.RaycastAll (ray, distance, layer mask) -> RaycastHit[].
    using RaycastAllCallback = std::function<ScriptRef<ScriptArray>(const Ray& ray, float maxDistance, int32_t layerMask)>;
    // Physics2D.Raycast (origin, direction, distance, layer mask) -> the boxed RaycastHit2D.
    using Raycast2DCallback =
        std::function<ScriptRef<ScriptObject>(Vector2 origin, Vector2 direction, float maxDistance, int32_t layerMask)>;
    // Physics2D.GetRayIntersectionAll (ray, distance, layer mask) -> RaycastHit2D[].
    using GetRayIntersectionAllCallback = std::function<ScriptRef<ScriptArray>(const Ray& ray, float maxDistance, int32_t layerMask)>;

    Raycast3DCallback raycast3D;
    RaycastAllCallback raycast3DAll;
    Raycast2DCallback raycast2D;
    GetRayIntersectionAllCallback getRayIntersectionAll;

    // Looks the four queries up among the image's classes (the engine's image for the process's
    // instance; a test passes its own).
    explicit ReflectionMethodsCache(ScriptImage* image);

    static ReflectionMethodsCache& Singleton();
};
} // namespace OrvexEngine::UI
