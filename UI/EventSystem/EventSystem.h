// EventSystem: the component that owns the flow from input to UI events. One event system is
// current for the whole process; once a frame it ticks the input modules on its game object,
// picks the active one and lets it process the frame's input. It merges the hits of every
// registered raycaster into one sorted list, so that the first hit is what the user sees on top,
// and holds the selection (the object receiving keys and navigation), changed under a guard
// against re-entry. Main thread, inside the engine's behaviour updates.
#pragma once

#include "UI/EventSystem/BaseInputModule.h"

namespace OrvexEngine::EventSystems
{
namespace eventsystem_detail
{
// The standard float comparison the raycast orders use: NaN before every number and equal to
// itself, so that a sort by it is a strict weak order whatever the distances hold.
int32_t CompareFloat(float a, float b);
} // namespace eventsystem_detail

struct EventSystem : UIBehaviour
{
    // The usable input modules on this game object, in component order (a List`1).
    ScriptRef<ScriptList> m_SystemInputModules;
    ScriptRef<BaseInputModule> m_CurrentInputModule;
    // Stored; selected when a module activates with nothing selected (older data: "m_Selected").
    ScriptRef<GameObject> m_FirstSelected;
    bool m_sendNavigationEvents;
    int32_t m_DragThreshold;
    ScriptRef<GameObject> m_CurrentSelected;
    // The application does not have focus.
    bool m_Paused;
    bool m_SelectionGuard;
    ScriptRef<BaseEventData> m_DummyData;

    // (lhs, rhs): negative when lhs comes first, positive when rhs does, 0 for a tie.
    using RaycastComparison = int32_t (*)(const RaycastResult& lhs, const RaycastResult& rhs);
    static const RaycastComparison s_RaycastComparer;

    static ScriptRef<EventSystem> get_current();
    static void set_current(EventSystem* value);
    bool get_sendNavigationEvents() const { return m_sendNavigationEvents; }
    void set_sendNavigationEvents(bool value) { m_sendNavigationEvents = value; }
    int32_t get_pixelDragThreshold() const { return m_DragThreshold; }
    void set_pixelDragThreshold(int32_t value) { m_DragThreshold = value; }
    ScriptRef<BaseInputModule> get_currentInputModule() const { return m_CurrentInputModule; }
    ScriptRef<GameObject> get_firstSelectedGameObject() const { return m_FirstSelected; }
    void set_firstSelectedGameObject(GameObject* value) { m_FirstSelected = ScriptRef<GameObject>(value); }
    ScriptRef<GameObject> get_currentSelectedGameObject() const { return m_CurrentSelected; }
    // Deprecated: "lastSelectedGameObject is no longer supported".
    ScriptRef<GameObject> get_lastSelectedGameObject() const { return nullptr; }
    bool get_isPaused() const { return m_Paused; }
    bool get_alreadySelecting() const { return m_SelectionGuard; }
    // Made for this event system at first read and reused unchanged.
    ScriptRef<BaseEventData> get_baseEventDataCache();

    void Construct();
    // Every input module on this game object that is there and active, in component order.
    void UpdateModules();
    // A change made while another is running is refused with a logged error.
    void SetSelectedGameObject(GameObject* selected, BaseEventData* pointer);
    void SetSelectedGameObject(GameObject* selected);
    // Clears the list, appends the hits of every active raycaster and sorts them.
    void RaycastAll(PointerEventData* eventData, RaycastResultList& raycastResults);
    bool IsPointerOverGameObject() { return IsPointerOverGameObject(-1); }
    bool IsPointerOverGameObject(int32_t pointerId);

    void OnEnable();
    void OnDisable();
    void Update();
    void OnApplicationFocus(bool hasFocus);
    ScriptRef<ScriptString> ToString();

    static int32_t RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs);

private:
    void ChangeEventModule(BaseInputModule* module);
};

// Sorts with the comparison, unstably in principle (a stable merge here). An inconsistent
// comparison can misorder the list but never reads outside it: the camera, priority and record
// keys of hits from different raycasters need not form a consistent order.
void SortRaycastResults(RaycastResultList& results, EventSystem::RaycastComparison comparison);

void RegisterEventSystemClass();
} // namespace OrvexEngine::EventSystems
