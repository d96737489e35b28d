/*
 * Turns a pointer position into a ray from the event camera, asks the physics queries what it
 * hits, and appends a result for each hit to the caller's list. The 3D and 2D raycasters share the
 * camera choice, the layer mask and the ray computation. They differ in the query, in how distance
 * is found and in ordering: 3D hits are sorted by distance, while 2D hits keep the query's order
 * and carry the sorting values of a sprite renderer. Without a camera or the physics query,
 * nothing is appended.
 */
#include "UI/EventSystem/PhysicsRaycaster.h"

#include "Runtime/Mono/EngineScriptClasses.h"
#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/EventSystem/EventData.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/ReflectionMethodsCache.h"
#include "UI/EventSystem/UIClassRegistration.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace OrvexEngine::EventSystems
{
ScriptRef<Camera> PhysicsRaycaster::get_eventCameraImpl()
{
    // The camera on the same object is looked up again as long as none has been found, then kept
    // in the field.
    if (Object::CompareObjects(m_EventCamera.Get(), nullptr))
        m_EventCamera = GetComponent<Camera>();
    if (!Object::CompareObjects(m_EventCamera.Get(), nullptr))
        return m_EventCamera;
    // The main camera is returned without being stored, so a change of main camera, or a camera
    // added to this object later, takes effect at the next call.
    return Camera::get_main();
}

int32_t PhysicsRaycaster::get_depth()
{
    ScriptRef<Camera> camera = get_eventCamera();
    // Without a camera the depth is 16777215. Otherwise the camera's depth loses its fraction: 1.5
    // becomes 1.
    if (Object::CompareObjects(camera.Get(), nullptr))
        return 0xFFFFFF;
    return int32_t(camera->get_depth());
}

int32_t PhysicsRaycaster::get_finalEventMask()
{
    ScriptRef<Camera> camera = get_eventCamera();
    // -1 has all bits set, so no layer is filtered out. With a camera a layer must be in both
    // masks: 0b0111 and 0b0110 leave 0b0110.
    if (Object::CompareObjects(camera.Get(), nullptr))
        return -1;
    return camera->get_cullingMask() & m_EventMask;
}

// The camera is used without a check, so callers must first make sure that there is one, as both
// raycasts do.
void PhysicsRaycaster::ComputeRayAndDistance(PointerEventData* eventData, Ray& ray, float& distanceToClipPlane)
{
    ScriptRef<Camera> camera = get_eventCamera();
    ray = camera->ScreenPointToRay(Vector3(eventData->position.x, eventData->position.y, 0.0f));
    const float projectionDirection = ray.m_Direction.z;
    // The length is the clip range divided by the z part of the direction: near 1, far 101 and z
    // 0.5 give 200. The absolute value keeps it positive for a negative z, and a z of about zero
    // gives infinity instead of a division by zero.
    distanceToClipPlane = Mathf::Approximately(0.0f, projectionDirection)
                              ? std::numeric_limits<float>::infinity()
                              : std::fabs((camera->get_farClipPlane() - camera->get_nearClipPlane()) / projectionDirection);
}

void PhysicsRaycaster::RaycastImpl(PointerEventData* eventData, RaycastResultList& resultAppendList)
{
    if (Object::CompareObjects(get_eventCamera().Get(), nullptr))
        return;
    Ray ray{};
    float distanceToClipPlane = 0.0f;
    ComputeRayAndDistance(eventData, ray, distanceToClipPlane);
    const UI::ReflectionMethodsCache& physics = UI::ReflectionMethodsCache::Singleton();
    if (!physics.raycast3DAll)
        return;
    ScriptRef<ScriptArray> hits = physics.raycast3DAll(ray, distanceToClipPlane, get_finalEventMask());
    // A null array from the query counts as no hits.
    const size_t count = hits ? ScriptArrayLength(hits.Get()) : 0;
    std::vector<UI::PhysicsRaycastHit> sorted(count);
    for (size_t i = 0; i < count; ++i)
        sorted[i] = hits->At<UI::PhysicsRaycastHit>(i);
    // The stable sort leaves hits at equal distance in the order the query gave them. It works on
    // copies, so the query's array is not reordered.
    if (sorted.size() > 1)
        std::stable_sort(sorted.begin(), sorted.end(), [](const UI::PhysicsRaycastHit& r1, const UI::PhysicsRaycastHit& r2) {
            return eventsystem_detail::CompareFloat(r1.distance, r2.distance) < 0;
        });
    for (const UI::PhysicsRaycastHit& hit : sorted)
    {
        RaycastResult result;
        result.m_GameObject = hit.collider->get_gameObject();
        result.module = ScriptRef<BaseRaycaster>(this);
        result.distance = hit.distance;
        result.worldPosition = hit.point;
        result.worldNormal = hit.normal;
        result.screenPosition = eventData->position;
        // The index is the place in the shared list, not among these hits: with 3 results already
        // there, the first hit gets 3. It has to be read before the push.
        result.index = float(resultAppendList.size());
        result.sortingLayer = 0;
        result.sortingOrder = 0;
        resultAppendList.push_back(result);
    }
}

void Physics2DRaycaster::RaycastImpl(PointerEventData* eventData, RaycastResultList& resultAppendList)
{
    ScriptRef<Camera> camera = get_eventCamera();
    if (Object::CompareObjects(camera.Get(), nullptr))
        return;
    Ray ray{};
    float distanceToClipPlane = 0.0f;
    ComputeRayAndDistance(eventData, ray, distanceToClipPlane);
    const UI::ReflectionMethodsCache& physics = UI::ReflectionMethodsCache::Singleton();
    if (!physics.getRayIntersectionAll)
        return;
    ScriptRef<ScriptArray> hits = physics.getRayIntersectionAll(ray, distanceToClipPlane, get_finalEventMask());
    const size_t count = hits ? ScriptArrayLength(hits.Get()) : 0;
    // If the class is not found, the renderer lookup below is skipped and the sorting values stay
    // 0.
    ScriptClass* spriteRendererClass = ScriptClassFromName(GetEngineScriptImage(), "OrvexEngine", "SpriteRenderer");
    const Vector3 cameraPosition = camera->get_transform()->get_position();
    for (size_t i = 0; i < count; ++i)
    {
        const UI::PhysicsRaycastHit2D hit = hits->At<UI::PhysicsRaycastHit2D>(i);
        ScriptRef<GameObject> go = hit.collider->get_gameObject();
        Renderer* sr = nullptr;
        // Declared outside the block so that the reference lasts as long as the raw renderer
        // pointer taken from it, which is read further down.
        ScriptRef<Component> found;
        if (spriteRendererClass != nullptr)
        {
            found = go->GetComponent(ScriptClassGetTypeObject(spriteRendererClass));
            if (!Object::CompareObjects(found.Get(), nullptr))
                sr = static_cast<Renderer*>(found.Get());
        }
        RaycastResult result;
        result.m_GameObject = go;
        result.module = ScriptRef<BaseRaycaster>(this);
        const Vector3 point(hit.point.x, hit.point.y, 0.0f);
        // The distance is measured from the camera's position to the hit point at z 0: a camera at
        // (0, 0, -10) and a hit at (3, 4) give about 11.18.
        result.distance = (cameraPosition - point).get_magnitude();
        result.worldPosition = point;
        result.worldNormal = Vector3(hit.normal.x, hit.normal.y, 0.0f);
        result.screenPosition = eventData->position;
        result.index = float(resultAppendList.size());
        result.sortingLayer = sr != nullptr ? sr->get_sortingLayerID() : 0;
        result.sortingOrder = sr != nullptr ? sr->get_sortingOrder() : 0;
        resultAppendList.push_back(result);
    }
}

void RegisterPhysicsRaycasterClasses()
{
    ScriptClass* physics = RegisterUIClass<PhysicsRaycaster>("OrvexEngine.EventSystems", "PhysicsRaycaster", ScriptClassOf<BaseRaycaster>());
    AddUIField(physics, "m_EventCamera", &PhysicsRaycaster::m_EventCamera, FieldStorage::kNotSerialized, ScriptTypeOf(ScriptClassOf<Camera>()));
    AddUIField(physics, "m_EventMask", &PhysicsRaycaster::m_EventMask, FieldStorage::kSerialized);
    AddConstructor<PhysicsRaycaster, &PhysicsRaycaster::Construct>(physics);
    // The 3D class is the parent here, so it has to be registered first; the camera and mask
    // fields are declared on it alone.
    ScriptClass* physics2D = RegisterUIClass<Physics2DRaycaster>("OrvexEngine.EventSystems", "Physics2DRaycaster", physics);
    AddConstructor<Physics2DRaycaster, &Physics2DRaycaster::Construct>(physics2D);
}
} // namespace OrvexEngine::EventSystems
