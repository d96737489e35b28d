/*
 * Runs UI input through one current event system per process. On each Update the current one
 * updates its input modules, chooses the active module and lets it process input. RaycastAll
 * gathers the hits of the listed raycasters and sorts them so that the frontmost comes first.
 * Selection changes go through SetSelectedGameObject, which notifies the old and the new object
 * and refuses nested changes. The first event system to be enabled becomes current, and it gives
 * up that role when disabled.
 */
#include "UI/EventSystem/EventSystem.h"

#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Texture.h"
#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/BoundedSort.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIText.h"

#include <algorithm>
#include <cmath>

namespace OrvexEngine::EventSystems
{
namespace eventsystem_detail
{
// Never released: nothing is freed while the process exits.
ScriptStatic<EventSystem> s_Current;

// The order of the standard float comparison: NaN before every number and equal to itself.
int32_t CompareFloat(float a, float b)
{
    if (a < b)
        return -1;
    if (a > b)
        return 1;
    if (a == b)
        return 0;
    // Reached only when at least one side is NaN, since all three comparisons above are then
    // false. CompareFloat(NaN, 2) gives -1 and CompareFloat(2, NaN) gives 1.
    const bool aNaN = std::isnan(a);
    const bool bNaN = std::isnan(b);
    if (aNaN && bNaN)
        return 0;
    return aNaN ? -1 : 1;
}

// Compares instead of subtracting, because the priorities default to INT32_MIN and a difference
// with that could overflow.
int32_t CompareInt(int32_t a, int32_t b) { return a < b ? -1 : (a > b ? 1 : 0); }

BaseInputModule* ModuleAt(ScriptList* modules, size_t index) { return static_cast<BaseInputModule*>(ListAt(modules, index)); }

// A raycaster that appended a record without a module is treated as the lowest of priorities.
ScriptRef<Camera> EventCameraOf(BaseRaycaster* module) { return module != nullptr ? module->get_eventCamera() : nullptr; }
int32_t SortOrderOf(BaseRaycaster* module) { return module != nullptr ? module->get_sortOrderPriority() : INT32_MIN; }
int32_t RenderOrderOf(BaseRaycaster* module) { return module != nullptr ? module->get_renderOrderPriority() : INT32_MIN; }

// Clears the selection guard however the change ends.
struct SelectionGuard
{
    // Guards must not nest: an inner one would clear the flag while the outer still relies on it.
    // SetSelectedGameObject therefore tests the flag before it makes one.
    explicit SelectionGuard(bool& flag) : guard(flag) { guard = true; }
    ~SelectionGuard() { guard = false; }
    bool& guard;
};

} // namespace eventsystem_detail

using namespace eventsystem_detail;

const EventSystem::RaycastComparison EventSystem::s_RaycastComparer = &EventSystem::RaycastComparer;

// The sort is stable, so hits that compare equal stay in the order in which they were appended.
void SortRaycastResults(RaycastResultList& results, EventSystem::RaycastComparison comparison) { BoundedSort(results, comparison); }

// Negative puts lhs first. Camera depth, priorities, layer, sorting order and hit depth sort from
// high to low, which is why the arguments to CompareInt are swapped; distance and index sort from
// low to high.
int32_t EventSystem::RaycastComparer(const RaycastResult& lhs, const RaycastResult& rhs)
{
    // Cameras and priorities matter only between different raycasters. Two hits of one raycaster
    // go straight to the keys stored in the results.
    if (!Object::CompareObjects(lhs.module.Get(), rhs.module.Get()))
    {
        ScriptRef<Camera> lhsCamera = EventCameraOf(lhs.module.Get());
        ScriptRef<Camera> rhsCamera = EventCameraOf(rhs.module.Get());
        // Depth decides only if both sides have a camera; otherwise the priorities do. With depths
        // 0 and 1 the result is 1, so the hit of the camera with depth 1 comes first.
        if (!Object::CompareObjects(lhsCamera.Get(), nullptr) && !Object::CompareObjects(rhsCamera.Get(), nullptr))
        {
            const float lhsDepth = lhsCamera->get_depth();
            const float rhsDepth = rhsCamera->get_depth();
            if (lhsDepth != rhsDepth)
                return lhsDepth < rhsDepth ? 1 : (lhsDepth == rhsDepth ? 0 : -1);
        }
        const int32_t lhsSortOrder = SortOrderOf(lhs.module.Get());
        const int32_t rhsSortOrder = SortOrderOf(rhs.module.Get());
        // For orders 5 and INT32_MIN this calls CompareInt(INT32_MIN, 5), which is -1, so the hit
        // with order 5 leads.
        if (lhsSortOrder != rhsSortOrder)
            return CompareInt(rhsSortOrder, lhsSortOrder);
        const int32_t lhsRenderOrder = RenderOrderOf(lhs.module.Get());
        const int32_t rhsRenderOrder = RenderOrderOf(rhs.module.Get());
        if (lhsRenderOrder != rhsRenderOrder)
            return CompareInt(rhsRenderOrder, lhsRenderOrder);
    }
    // The ids only tell whether the layers differ; the order comes from the layer values looked up
    // for them.
    if (lhs.sortingLayer != rhs.sortingLayer)
        return CompareInt(SortingLayer::GetLayerValueFromID(rhs.sortingLayer), SortingLayer::GetLayerValueFromID(lhs.sortingLayer));
    if (lhs.sortingOrder != rhs.sortingOrder)
        return CompareInt(rhs.sortingOrder, lhs.sortingOrder);
    if (lhs.depth != rhs.depth)
        return CompareInt(rhs.depth, lhs.depth);
    if (const int32_t byDistance = CompareFloat(lhs.distance, rhs.distance); byDistance != 0)
        return byDistance;
    return CompareFloat(lhs.index, rhs.index);
}

ScriptRef<EventSystem> EventSystem::get_current() { return s_Current.ref; }
void EventSystem::set_current(EventSystem* value) { s_Current.ref = ScriptRef<EventSystem>(value); }

// Created on first use and then handed out again on each call without being reset, so callers
// share one record.
ScriptRef<BaseEventData> EventSystem::get_baseEventDataCache()
{
    if (!m_DummyData)
        m_DummyData = BaseEventData::New(this);
    return m_DummyData;
}

void EventSystem::Construct()
{
    m_SystemInputModules = NewScriptList(ScriptClassOf<BaseInputModule>());
    m_sendNavigationEvents = true;
    m_DragThreshold = 5;
}

// Rebuilds the list from the input modules on this GameObject, keeping the order that
// GetComponents gives. That order is the priority Update uses when it picks a module.
void EventSystem::UpdateModules()
{
    if (!m_SystemInputModules)
        m_SystemInputModules = NewScriptList(ScriptClassOf<BaseInputModule>());
    ScriptList* modules = m_SystemInputModules.Get();
    ListClear(modules);
    get_gameObject()->GetComponents<BaseInputModule>(modules);
    // Walks backwards so that a removal shifts only entries that have been visited already.
    for (size_t i = ListCount(modules); i-- > 0;)
    {
        BaseInputModule* module = ModuleAt(modules, i);
        if (Object::CompareObjects(module, nullptr) || !module->IsActive())
            ListRemoveAt(modules, i);
    }
}

void EventSystem::SetSelectedGameObject(GameObject* selected, BaseEventData* pointer)
{
    // A select or deselect handler that tries to change the selection lands here. The request is
    // logged and dropped, not queued.
    if (m_SelectionGuard)
    {
        const std::string message = "Attempting to select " + TextOf(selected) + " while already selecting an object.";
        Debug::LogError(ToScriptString(message).Get(), this);
        return;
    }
    SelectionGuard guard(m_SelectionGuard);
    // Selecting the object that is already selected sends no events.
    if (Object::CompareObjects(selected, m_CurrentSelected.Get()))
        return;
    // Going from A to B, the deselect handlers run while m_CurrentSelected is still A, and the
    // select handlers run once it is B. The local references hold each object while its handlers
    // run.
    ScriptRef<GameObject> previous = m_CurrentSelected;
    ExecuteEvents::Execute<IDeselectHandler>(previous.Get(), pointer, ExecuteEvents::get_deselectHandler());
    m_CurrentSelected = ScriptRef<GameObject>(selected);
    ScriptRef<GameObject> next = m_CurrentSelected;
    ExecuteEvents::Execute<ISelectHandler>(next.Get(), pointer, ExecuteEvents::get_selectHandler());
}

void EventSystem::SetSelectedGameObject(GameObject* selected) { SetSelectedGameObject(selected, get_baseEventDataCache().Get()); }

void EventSystem::RaycastAll(PointerEventData* eventData, RaycastResultList& raycastResults)
{
    // Raycasters only append, so hits left from an earlier call would otherwise remain.
    raycastResults.clear();
    const std::vector<ScriptRef<BaseRaycaster>>& raycasters = RaycasterManager::GetRaycasters();
    // A raycaster may enable another while it casts: the list is read by index, and each entry
    // is held while it runs.
    for (size_t i = 0; i < raycasters.size(); ++i)
    {
        ScriptRef<BaseRaycaster> raycaster = raycasters[i];
        if (Object::CompareObjects(raycaster.Get(), nullptr) || !raycaster->IsActive())
            continue;
        raycaster->Raycast(eventData, raycastResults);
    }
    // Sorted once after all raycasters have run, because hits of different raycasters have to be
    // ranked against each other.
    SortRaycastResults(raycastResults, s_RaycastComparer);
}

bool EventSystem::IsPointerOverGameObject(int32_t pointerId)
{
    if (Object::CompareObjects(m_CurrentInputModule.Get(), nullptr))
        return false;
    return m_CurrentInputModule->IsPointerOverGameObject(pointerId);
}

void EventSystem::OnEnable()
{
    UIBehaviour::OnEnable();
    // An event system enabled later leaves the current one in place.
    if (Object::CompareObjects(s_Current.ref.Get(), nullptr))
        set_current(this);
}

void EventSystem::OnDisable()
{
    if (!Object::CompareObjects(m_CurrentInputModule.Get(), nullptr))
    {
        // Moved out of the field first, so anything that DeactivateModule calls back into already
        // finds no current module, while the local reference holds the module until the call
        // returns.
        ScriptRef<BaseInputModule> module = std::move(m_CurrentInputModule);
        module->DeactivateModule();
    }
    m_CurrentInputModule.Reset();
    // Disabling an event system that is not current leaves the current one alone. No successor is
    // chosen here; another takes over through its own OnEnable or set_current.
    if (s_Current.ref.Get() == this)
        s_Current.ref.Reset();
    UIBehaviour::OnDisable();
}

// Deactivates the old module, activates the new one and only then stores it, so
// m_CurrentInputModule still names the old module during both calls. A null module just leaves
// none active.
void EventSystem::ChangeEventModule(BaseInputModule* module)
{
    if (Object::CompareObjects(m_CurrentInputModule.Get(), module))
        return;
    if (!Object::CompareObjects(m_CurrentInputModule.Get(), nullptr))
        m_CurrentInputModule->DeactivateModule();
    if (!Object::CompareObjects(module, nullptr))
        module->ActivateModule();
    m_CurrentInputModule = ScriptRef<BaseInputModule>(module);
}

void EventSystem::Update()
{
    // Only the current event system handles input; others that are enabled stay idle.
    if (!Object::CompareObjects(s_Current.ref.Get(), this))
        return;
    if (!m_SystemInputModules)
        return;
    ScriptList* modules = m_SystemInputModules.Get();
    // The count is read again at every step and each module is held while it runs, because a
    // module may change this list from inside its own update.
    for (size_t i = 0; i < ListCount(modules); ++i)
    {
        ScriptRef<BaseInputModule> module(ModuleAt(modules, i));
        if (!Object::CompareObjects(module.Get(), nullptr))
            module->UpdateModule();
    }

    // The first module in the list that is supported and wants to be active wins. With modules A
    // and B and B current, A takes over as soon as it asks to; if A is current and still asks, the
    // loop stops there and B gets no turn.
    bool changedModule = false;
    for (size_t i = 0; i < ListCount(modules); ++i)
    {
        ScriptRef<BaseInputModule> module(ModuleAt(modules, i));
        if (Object::CompareObjects(module.Get(), nullptr))
            continue;
        if (module->IsModuleSupported() && module->ShouldActivateModule())
        {
            if (!Object::CompareObjects(m_CurrentInputModule.Get(), module.Get()))
            {
                ChangeEventModule(module.Get());
                changedModule = true;
            }
            break;
        }
    }

    // Nothing is active and no module asked to be, so the first supported one is activated as a
    // fallback. It starts to process input at the next Update.
    if (Object::CompareObjects(m_CurrentInputModule.Get(), nullptr))
    {
        for (size_t i = 0; i < ListCount(modules); ++i)
        {
            ScriptRef<BaseInputModule> module(ModuleAt(modules, i));
            if (!Object::CompareObjects(module.Get(), nullptr) && module->IsModuleSupported())
            {
                ChangeEventModule(module.Get());
                break;
            }
        }
        return;
    }

    // A frame in which the active module changes processes no input.
    if (!changedModule)
    {
        // Keeps the module referenced until Process returns, even if its handlers disable this
        // event system and so clear the field.
        ScriptRef<BaseInputModule> current = m_CurrentInputModule;
        current->Process();
    }
}

void EventSystem::OnApplicationFocus(bool hasFocus) { m_Paused = !hasFocus; }

ScriptRef<ScriptString> EventSystem::ToString()
{
    std::string text = "Selected: " + TextOf(m_CurrentSelected.Get()) + "\n\n\n";
    if (!Object::CompareObjects(m_CurrentInputModule.Get(), nullptr))
    {
        ScriptRef<ScriptString> module = m_CurrentInputModule->ToString();
        // A module whose ToString returns null adds nothing to the text.
        text += module ? ScriptStringToUtf8(module.Get()) : std::string();
    }
    else
        text += "No module";
    return ToScriptString(text);
}

void RegisterEventSystemClass()
{
    // Only the first selection, the navigation flag and the drag threshold are serialized; the
    // module list, current selection, pause flag, guard and cached record are runtime state.
    const FieldStorage state = FieldStorage::kNotSerialized;
    const FieldStorage stored = FieldStorage::kSerialized;
    ScriptClass* klass = RegisterUIClass<EventSystem>("OrvexEngine.EventSystems", "EventSystem", ScriptClassOf<UIBehaviour>());
    AddComponentMenu(klass, "Event/Event System");
    const ScriptType gameObject = ScriptTypeOf(ScriptClassOf<GameObject>());
    AddUIField(klass, "m_SystemInputModules", &EventSystem::m_SystemInputModules, state, ListTypeOf(ScriptClassOf<BaseInputModule>()));
    AddUIField(klass, "m_CurrentInputModule", &EventSystem::m_CurrentInputModule, state, ScriptTypeOf(ScriptClassOf<BaseInputModule>()));
    AddUIField(klass, "m_FirstSelected", &EventSystem::m_FirstSelected, stored, gameObject);
    AddUIField(klass, "m_sendNavigationEvents", &EventSystem::m_sendNavigationEvents, stored);
    AddUIField(klass, "m_DragThreshold", &EventSystem::m_DragThreshold, stored);
    AddUIField(klass, "m_CurrentSelected", &EventSystem::m_CurrentSelected, state, gameObject);
    AddUIField(klass, "m_Paused", &EventSystem::m_Paused, state);
    AddUIField(klass, "m_SelectionGuard", &EventSystem::m_SelectionGuard, state);
    AddUIField(klass, "m_DummyData", &EventSystem::m_DummyData, state, ScriptTypeOf(ScriptClassOf<BaseEventData>()));
    RegisterFormerFieldName(klass, "m_Selected", "m_FirstSelected");
    AddConstructor<EventSystem, &EventSystem::Construct>(klass);
    AddMessage<EventSystem, &EventSystem::OnEnable>(klass, "OnEnable");
    AddMessage<EventSystem, &EventSystem::OnDisable>(klass, "OnDisable");
    AddMessage<EventSystem, &EventSystem::Update>(klass, "Update");
    EnsureScriptMethod<&EventSystem::OnApplicationFocus>(klass, "OnApplicationFocus", 1);
    EnsureScriptMethod<&EventSystem::ToString>(klass, "ToString", 0);
}
} // namespace OrvexEngine::EventSystems
