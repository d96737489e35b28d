// The physics raycasters: placed on a camera, they cast the pointer's screen position as a ray
// through it into the 3D (PhysicsRaycaster) or 2D (Physics2DRaycaster) physics scene and append
// one result per collider hit, so that pointer events reach scene objects. The queries come from
// the process's ReflectionMethodsCache; without the physics module a raycaster hits nothing.
// Main thread.
#pragma once

#include "ScriptApi/Rendering/Camera.h"
#include "UI/EventSystem/BaseRaycaster.h"

namespace OrvexEngine::EventSystems
{
struct PhysicsRaycaster : BaseRaycaster
{
    using Ops = BaseRaycasterOps;

    // The camera of this object, found at first use.
    ScriptRef<Camera> m_EventCamera;
    // Stored: the layers this raycaster may hit.
    int32_t m_EventMask;

    void Construct() { m_EventMask = -1; }

    // The camera on this object, else the main camera.
    ScriptRef<Camera> get_eventCameraImpl();
    // The camera's depth truncated, 0xFFFFFF without a camera.
    int32_t get_depth();
    // The camera's culling mask and the event mask; -1 without a camera.
    int32_t get_finalEventMask();
    int32_t get_eventMask() const { return m_EventMask; }
    void set_eventMask(int32_t value) { m_EventMask = value; }
    // The ray through the pointer, and how far it may reach (infinite for a ray parallel to the
    // view plane).
    void ComputeRayAndDistance(PointerEventData* eventData, Ray& ray, float& distanceToClipPlane);
    // Every collider along the ray, nearest first.
    void RaycastImpl(PointerEventData* eventData, RaycastResultList& resultAppendList);
};

struct Physics2DRaycaster : PhysicsRaycaster
{
    void Construct() { PhysicsRaycaster::Construct(); }
    // Every 2D collider the ray meets, in the order the query reports them, with the sorting
    // layer and order of a sprite renderer on the hit object.
    void RaycastImpl(PointerEventData* eventData, RaycastResultList& resultAppendList);
};

void RegisterPhysicsRaycasterClasses();
} // namespace OrvexEngine::EventSystems
