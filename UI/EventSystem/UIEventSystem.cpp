#include "UI/EventSystem/UIEventSystem.h"

#include "UI/EventSystem/PhysicsRaycaster.h"

namespace OrvexEngine::EventSystems
{
void RegisterUIEventSystemClasses()
{
    RegisterUIBehaviourClass(ScriptClassOf<MonoBehaviour>());
    RegisterBaseRaycasterClass();
    RegisterRaycastResultClass();
    // The records and the event system name each other's classes in their fields: the event
    // system's class exists (without its fields yet) before the records are registered.
    RegisterScriptClassOf<EventSystem>(GetUIScriptImage(), "OrvexEngine.EventSystems", "EventSystem", ScriptClassOf<UIBehaviour>());
    RegisterEventDataClasses();
    RegisterEventInterfaceClasses();
    RegisterExecuteEventsClass();
    RegisterBaseInputClass();
    RegisterBaseInputModuleClass();
    RegisterEventSystemClass();
    RegisterPointerInputModuleClasses();
    RegisterStandaloneInputModuleClass();
    RegisterTouchInputModuleClass();
    RegisterEventTriggerClasses();
    RegisterPhysicsRaycasterClasses();
}
} // namespace OrvexEngine::EventSystems
