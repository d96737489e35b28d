// BaseRaycaster, the common base of everything that turns a pointer position into hits (the
// canvas graphic raycaster, the physics raycasters), and RaycasterManager, the process-wide list
// of raycasters that are enabled, in the order they were enabled. Main thread.
#pragma once

#include "ScriptApi/Rendering/Camera.h"
#include "UI/EventSystem/RaycastResult.h"
#include "UI/EventSystem/UIBehaviour.h"

#include <climits>

namespace OrvexEngine::EventSystems
{
struct PointerEventData;
struct BaseRaycaster;

struct BaseRaycasterOps : UIBehaviourOps
{
    void (*Raycast)(BaseRaycaster* self, PointerEventData* eventData, RaycastResultList& resultAppendList);
    ScriptRef<Camera> (*eventCamera)(BaseRaycaster* self);
    int32_t (*sortOrderPriority)(BaseRaycaster* self);
    int32_t (*renderOrderPriority)(BaseRaycaster* self);

    template<class T>
    static void Fill(BaseRaycasterOps& ops)
    {
        UIBehaviourOps::Fill<T>(ops);
        ops.Raycast = [](BaseRaycaster* self, PointerEventData* eventData, RaycastResultList& list) {
            static_cast<T*>(self)->RaycastImpl(eventData, list);
        };
        ops.eventCamera = [](BaseRaycaster* self) { return static_cast<T*>(self)->get_eventCameraImpl(); };
        ops.sortOrderPriority = [](BaseRaycaster* self) { return static_cast<T*>(self)->get_sortOrderPriorityImpl(); };
        ops.renderOrderPriority = [](BaseRaycaster* self) { return static_cast<T*>(self)->get_renderOrderPriorityImpl(); };
    }
};

// Subclasses define RaycastImpl and get_eventCameraImpl, and may replace the two priorities.
struct BaseRaycaster : UIBehaviour
{
    using Ops = BaseRaycasterOps;

    // Appends this raycaster's hits for the pointer; never clears the list.
    void Raycast(PointerEventData* eventData, RaycastResultList& resultAppendList)
    {
        GetOpsAs<Ops>().Raycast(this, eventData, resultAppendList);
    }
    ScriptRef<Camera> get_eventCamera() { return GetOpsAs<Ops>().eventCamera(this); }
    // Deprecated: "Please use sortOrderPriority and renderOrderPriority".
    int32_t get_priority() { return 0; }
    int32_t get_sortOrderPriority() { return GetOpsAs<Ops>().sortOrderPriority(this); }
    int32_t get_renderOrderPriority() { return GetOpsAs<Ops>().renderOrderPriority(this); }

    int32_t get_sortOrderPriorityImpl() { return INT32_MIN; }
    int32_t get_renderOrderPriorityImpl() { return INT32_MIN; }

    // Registered while enabled.
    void OnEnable();
    void OnDisable();
    ScriptRef<ScriptString> ToString();
};

struct RaycasterManager
{
    // Appends the raycaster unless it is listed already.
    static void AddRaycaster(BaseRaycaster* baseRaycaster);
    static void RemoveRaycasters(BaseRaycaster* baseRaycaster);
    // The live list: callers walk it and never change it.
    static const std::vector<ScriptRef<BaseRaycaster>>& GetRaycasters();
};

void RegisterBaseRaycasterClass();
} // namespace OrvexEngine::EventSystems
