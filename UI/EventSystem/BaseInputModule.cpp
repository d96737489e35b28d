/*
 * Holds what input modules share: joining the event system, choosing the input component, reusing
 * event records and moving hover between objects. OnEnable looks up the event system, which the
 * event records are then created with, so it has to run before they are first requested. Hover
 * state lives in the pointer record, in pointerEnter and hovered, and not in the module, so
 * pointers with separate records are tracked independently.
 */
#include "UI/EventSystem/BaseInputModule.h"

#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/Transform.h"
#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/ExecuteEvents.h"
#include "UI/EventSystem/UIText.h"

#include <cmath>

namespace OrvexEngine::EventSystems
{
ScriptRef<BaseInput> BaseInputModule::get_input()
{
    // CompareObjects against null also matches a destroyed object, so an override that has been
    // destroyed falls through to the default input.
    if (!Object::CompareObjects(m_InputOverride.Get(), nullptr))
        return m_InputOverride;
    // The search runs only while there is no live default; later calls return the cached
    // component.
    if (Object::CompareObjects(m_DefaultInput.Get(), nullptr))
    {
        ScriptRef<GameObject> go = get_gameObject();
        PooledList inputs(ListPool<BaseInput>::s_ListPool());
        go->GetComponents<BaseInput>(inputs.Get());
        for (size_t i = 0; i < inputs.Count(); ++i)
        {
            ScriptObject* candidate = inputs.At(i);
            // An exact BaseInput: a subclass on the same object is someone's override.
            if (candidate != nullptr && !Object::CompareObjects(static_cast<BaseInput*>(candidate), nullptr) &&
                candidate->m_Class == ScriptClassOf<BaseInput>())
            {
                m_DefaultInput = ScriptRef<BaseInput>(static_cast<BaseInput*>(candidate));
                break;
            }
        }
        // A game object that carries only a subclass of BaseInput still gets a plain one added.
        // The subclass is used only when it is set as the override.
        if (Object::CompareObjects(m_DefaultInput.Get(), nullptr))
            m_DefaultInput = go->AddComponent<BaseInput>();
    }
    return m_DefaultInput;
}

ScriptRef<EventSystem> BaseInputModule::get_eventSystem() { return m_EventSystem; }

ScriptRef<AxisEventData> BaseInputModule::GetAxisEventDataImpl(float x, float y, float moveDeadZone)
{
    // One record serves every call, so a caller that keeps the result sees it change with the next
    // request. It is reset before the new values go in; resetting afterwards could wipe them.
    if (!m_AxisEventData)
        m_AxisEventData = AxisEventData::New(m_EventSystem.Get());
    m_AxisEventData->Reset();
    m_AxisEventData->moveVector = Vector2(x, y);
    m_AxisEventData->moveDir = DetermineMoveDirection(x, y, moveDeadZone);
    return m_AxisEventData;
}

ScriptRef<BaseEventData> BaseInputModule::GetBaseEventDataImpl()
{
    if (!m_BaseEventData)
        m_BaseEventData = BaseEventData::New(m_EventSystem.Get());
    // The record is shared in the same way, so it is reset on each request to keep one event's
    // state out of the next.
    m_BaseEventData->Reset();
    return m_BaseEventData;
}

bool BaseInputModule::ShouldActivateModuleImpl() { return get_enabled() && get_gameObject()->get_activeInHierarchy(); }

ScriptRef<ScriptString> BaseInputModule::ToStringImpl() { return ToScriptString(ScriptClassGetFullName(m_Class)); }

void BaseInputModule::OnEnable()
{
    UIBehaviour::OnEnable();
    m_EventSystem = get_gameObject()->GetComponent<EventSystem>();
    if (Object::CompareObjects(m_EventSystem.Get(), nullptr))
    {
        // A module registers with the event system of its own game object: there is none.
        const std::string message = "The input module on " + TextOf(get_gameObject().Get()) +
                                    " needs an event system on the same game object and stays unregistered.";
        Debug::LogWarning(ToScriptString(message).Get(), this);
        return;
    }
    m_EventSystem->UpdateModules();
}

void BaseInputModule::OnDisable()
{
    // The test covers a module that found no event system when enabled, and one whose event system
    // was destroyed first.
    if (!Object::CompareObjects(m_EventSystem.Get(), nullptr))
        m_EventSystem->UpdateModules();
    UIBehaviour::OnDisable();
}

RaycastResult BaseInputModule::FindFirstRaycast(const RaycastResultList& candidates)
{
    // Takes the first live entry and compares nothing else, so the order of the list decides the
    // result and the caller must have it sorted already.
    for (const RaycastResult& candidate : candidates)
        if (!Object::CompareObjects(candidate.m_GameObject.Get(), nullptr))
            return candidate;
    return RaycastResult();
}

MoveDirection BaseInputModule::DetermineMoveDirection(float x, float y, float deadZone)
{
    // Squares are compared, which saves a square root. With a dead zone of 0.6 the limit is 0.36:
    // (0.5, 0.3) gives 0.34 and counts as no move, while (0.5, 0.4) gives 0.41 and becomes Right.
    if (Vector2(x, y).SqrMagnitude() < deadZone * deadZone)
        return MoveDirection::None;
    // The larger component wins. An exact diagonal counts as vertical, so (0.7, 0.7) is Up.
    if (std::fabs(x) > std::fabs(y))
        return x > 0.0f ? MoveDirection::Right : MoveDirection::Left;
    return y > 0.0f ? MoveDirection::Up : MoveDirection::Down;
}

ScriptRef<GameObject> BaseInputModule::FindCommonRoot(GameObject* g1, GameObject* g2)
{
    if (Object::CompareObjects(g1, nullptr) || Object::CompareObjects(g2, nullptr))
        return nullptr;
    // The outer walk starts at g1 itself, so the first match is the deepest shared ancestor. For
    // Canvas/Panel/A and Canvas/Panel/B that is Panel; if one object is an ancestor of the other,
    // it is that ancestor. Objects in separate hierarchies give null.
    for (ScriptRef<Transform> t1 = g1->get_transform(); !Object::CompareObjects(t1.Get(), nullptr); t1 = t1->get_parent())
        for (ScriptRef<Transform> t2 = g2->get_transform(); !Object::CompareObjects(t2.Get(), nullptr); t2 = t2->get_parent())
            if (t1.Get() == t2.Get())
                return t1->get_gameObject();
    return nullptr;
}

void BaseInputModule::HandlePointerExitAndEnter(PointerEventData* currentPointerData, GameObject* newEnterTarget)
{
    ScriptList* hovered = currentPointerData->hovered.Get();
    // Either the pointer is over nothing now, or there is no live previous target to walk up from.
    // In both cases the hovered list is the only record of who still needs an exit.
    if (Object::CompareObjects(newEnterTarget, nullptr) || Object::CompareObjects(currentPointerData->pointerEnter.Get(), nullptr))
    {
        // Exits for everything hovered; the list may change under the calls, so it is read by index.
        for (size_t i = 0; i < ListCount(hovered); ++i)
        {
            // This reference keeps the object alive during the call, even if a handler takes it
            // out of the list.
            ScriptRef<GameObject> exited(static_cast<GameObject*>(ListAt(hovered, i)));
            ExecuteEvents::Execute<IPointerExitHandler>(exited.Get(), currentPointerData, ExecuteEvents::get_pointerExitHandler());
        }
        ListClear(hovered);
        if (Object::CompareObjects(newEnterTarget, nullptr))
        {
            currentPointerData->pointerEnter.Reset();
            return;
        }
    }
    // A pointer resting on the same object stops here, so enter is not sent again on every update.
    if (!Object::CompareObjects(currentPointerData->pointerEnter.Get(), nullptr) &&
        Object::CompareObjects(currentPointerData->pointerEnter.Get(), newEnterTarget))
        return;

    // Going from Canvas/Panel/A to Canvas/Panel/B, the common root is Panel: A gets an exit, B
    // gets an enter, and Panel and Canvas stay hovered without any event. It is null when there
    // was no previous target, and then the whole new chain is entered.
    ScriptRef<GameObject> commonRoot = FindCommonRoot(currentPointerData->pointerEnter.Get(), newEnterTarget);
    ScriptRef<Transform> commonTransform;
    if (!Object::CompareObjects(commonRoot.Get(), nullptr))
        commonTransform = commonRoot->get_transform();

    if (!Object::CompareObjects(currentPointerData->pointerEnter.Get(), nullptr))
    {
        for (ScriptRef<Transform> t = currentPointerData->pointerEnter->get_transform(); !Object::CompareObjects(t.Get(), nullptr);
             t = t->get_parent())
        {
            // Stops below the shared part. Without a common root the walk goes on to the top of
            // the old hierarchy.
            if (commonTransform && t.Get() == commonTransform.Get())
                break;
            ScriptRef<GameObject> exited = t->get_gameObject();
            ExecuteEvents::Execute<IPointerExitHandler>(exited.Get(), currentPointerData, ExecuteEvents::get_pointerExitHandler());
            for (size_t i = 0; i < ListCount(hovered); ++i)
                if (ListAt(hovered, i) == exited.Get())
                {
                    // Removal shifts the later entries, so the scan ends here instead of
                    // continuing with a stale index.
                    ListRemoveAt(hovered, i);
                    break;
                }
        }
    }

    // Set before the enter calls, so their handlers already see the new target in the record.
    currentPointerData->pointerEnter = ScriptRef<GameObject>(newEnterTarget);
    for (ScriptRef<Transform> t = newEnterTarget->get_transform(); !Object::CompareObjects(t.Get(), nullptr); t = t->get_parent())
    {
        ScriptRef<GameObject> entered = t->get_gameObject();
        // When the pointer moves from a child to its parent, the parent is the common root and the
        // loop ends at once, with no second enter. The null test matters because without a common
        // root a destroyed object would compare equal to it and end the walk early.
        if (Object::CompareObjects(entered.Get(), commonRoot.Get()) && !Object::CompareObjects(commonRoot.Get(), nullptr))
            break;
        ExecuteEvents::Execute<IPointerEnterHandler>(entered.Get(), currentPointerData, ExecuteEvents::get_pointerEnterHandler());
        // Added whether or not a handler took the event, because the list records what is hovered.
        // After the move from A to B above it reads Panel, Canvas, B.
        ListAdd(hovered, entered.Get());
    }
}

void RegisterBaseInputModuleClass()
{
    // These references are working state and are not serialized, so an input override has to be
    // set again after loading.
    const FieldStorage state = FieldStorage::kNotSerialized;
    ScriptClass* klass = RegisterAbstractUIClass<BaseInputModule>("OrvexEngine.EventSystems", "BaseInputModule", ScriptClassOf<UIBehaviour>());
    AddUIField(klass, "m_AxisEventData", &BaseInputModule::m_AxisEventData, state, ScriptTypeOf(ScriptClassOf<AxisEventData>()));
    AddUIField(klass, "m_EventSystem", &BaseInputModule::m_EventSystem, state, ScriptTypeOf(ScriptClassOf<EventSystem>()));
    AddUIField(klass, "m_BaseEventData", &BaseInputModule::m_BaseEventData, state, ScriptTypeOf(ScriptClassOf<BaseEventData>()));
    AddUIField(klass, "m_InputOverride", &BaseInputModule::m_InputOverride, state, ScriptTypeOf(ScriptClassOf<BaseInput>()));
    AddUIField(klass, "m_DefaultInput", &BaseInputModule::m_DefaultInput, state, ScriptTypeOf(ScriptClassOf<BaseInput>()));
    AddMessage<BaseInputModule, &BaseInputModule::OnEnable>(klass, "OnEnable");
    AddMessage<BaseInputModule, &BaseInputModule::OnDisable>(klass, "OnDisable");
    EnsureScriptMethod<&BaseInputModule::ToString>(klass, "ToString", 0);
}
} // namespace OrvexEngine::EventSystems
