/*
 * Creates the event records, answers their questions about the event system and the cameras, and
 * declares their classes to scripts. Each New function starts from NewRecord, which binds the
 * record to an event system, and then sets its own starting values. The selection accessors hold
 * no copy of the selection: they forward to that event system. The pointer record also keeps two
 * raycast results, one current and one from the press, from which its cameras are derived.
 */
#include "UI/EventSystem/EventData.h"

#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Rendering/Camera.h"
#include "UI/EventSystem/BaseRaycaster.h"
#include "UI/EventSystem/EventSystem.h"
#include "UI/EventSystem/UIText.h"

namespace OrvexEngine::EventSystems
{
namespace eventdata_detail
{
// Shared first step of the three New functions. The accessors of BaseEventData dereference
// m_EventSystem without a check, so a record that will use them needs a non-null event system
// here.
template<class T>
ScriptRef<T> NewRecord(EventSystem* eventSystem)
{
    ScriptRef<T> record = NewScriptObject<T>();
    record->m_EventSystem = ScriptRef<EventSystem>(eventSystem);
    return record;
}

// The camera is asked of the raycaster that made the hit. A result without a module, such as one
// that no raycaster has filled, yields null, so callers must be ready for that.
ScriptRef<Camera> CameraOf(const RaycastResult& hit)
{
    if (Object::CompareObjects(hit.module.Get(), nullptr))
        return nullptr;
    return hit.module->get_eventCamera();
}
} // namespace eventdata_detail

using namespace eventdata_detail;

ScriptRef<BaseEventData> BaseEventData::New(EventSystem* eventSystem) { return NewRecord<BaseEventData>(eventSystem); }

// Read from the event system at the time of the call, so a record that outlives a change of module
// reports the new one.
ScriptRef<BaseInputModule> BaseEventData::get_currentInputModule() { return m_EventSystem->get_currentInputModule(); }
ScriptRef<GameObject> BaseEventData::get_selectedObject() { return m_EventSystem->get_currentSelectedGameObject(); }
// Passing this record on means the deselect and select handlers receive this same object as their
// event data.
void BaseEventData::set_selectedObject(GameObject* value) { m_EventSystem->SetSelectedGameObject(value, this); }

ScriptRef<AxisEventData> AxisEventData::New(EventSystem* eventSystem)
{
    ScriptRef<AxisEventData> record = NewRecord<AxisEventData>(eventSystem);
    record->moveVector = Vector2(0.0f, 0.0f);
    // Has to be set explicitly: None is 4, while a zero would read as Left.
    record->moveDir = MoveDirection::None;
    return record;
}

ScriptRef<PointerEventData> PointerEventData::New(EventSystem* eventSystem)
{
    ScriptRef<PointerEventData> record = NewRecord<PointerEventData>(eventSystem);
    // Each record gets a list of its own, so the hover state of one pointer never mixes with that
    // of another.
    record->hovered = NewScriptList(ScriptClassOf<GameObject>());
    record->eligibleForClick = false;
    // -1 is the id of the left mouse button, matching the button set below; a record for a finger
    // needs its id written afterwards.
    record->pointerId = -1;
    record->clickTime = 0.0f;
    record->clickCount = 0;
    record->useDragThreshold = true;
    record->dragging = false;
    record->button = InputButton::Left;
    return record;
}

void PointerEventData::set_pointerPress(GameObject* value)
{
    // Without this return, setting the same object again would copy it into lastPress and lose the
    // real previous press.
    if (Object::CompareObjects(m_PointerPress.Get(), value))
        return;
    // The old value moves out before the new one is stored. With A pressed, setting null gives
    // lastPress A and no press; setting A again then gives lastPress null. Code that compares with
    // the previous press must therefore read lastPress before it calls this.
    lastPress = std::move(m_PointerPress);
    m_PointerPress = ScriptRef<GameObject>(value);
}

// Follows the hit currently under the pointer, while the press camera stays with the hit recorded
// at the press. The two can differ once a drag reaches something from another raycaster.
ScriptRef<Camera> PointerEventData::get_enterEventCamera() { return CameraOf(pointerCurrentRaycast); }
ScriptRef<Camera> PointerEventData::get_pressEventCamera() { return CameraOf(pointerPressRaycast); }

ScriptRef<ScriptString> PointerEventData::ToString()
{
    std::string text = "position: " + TextOf(position) + "\n";
    text += "delta: " + TextOf(delta) + "\n";
    text += "eligibleForClick: " + TextOf(eligibleForClick) + "\n";
    text += "pointerEnter: " + TextOf(pointerEnter.Get()) + "\n";
    text += "pointerPress: " + TextOf(m_PointerPress.Get()) + "\n";
    text += "lastPress: " + TextOf(lastPress.Get()) + "\n";
    text += "pointerDrag: " + TextOf(pointerDrag.Get()) + "\n";
    text += "useDragThreshold: " + TextOf(useDragThreshold) + "\n";
    text += "current raycast:\n";
    text += ScriptStringToUtf8(pointerCurrentRaycast.ToString().Get()) + "\n";
    text += "press raycast:\n";
    text += ScriptStringToUtf8(pointerPressRaycast.ToString().Get());
    return ToScriptString(text);
}

void RegisterEventDataClasses()
{
    const char* ns = "OrvexEngine.EventSystems";
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Every field below is declared as runtime state that is not serialized.
    const FieldStorage state = FieldStorage::kNotSerialized;
    // Parents come before children, since each registration takes the parent's class pointer:
    // abstract data, base data, then the axis and pointer records.
    ScriptClass* abstractData = RegisterScriptClassOf<AbstractEventData>(GetUIScriptImage(), ns, "AbstractEventData", nullptr);
    abstractData->typeFlags |= kScriptTypeAttrAbstract;
    AddUIField(abstractData, "m_Used", &AbstractEventData::m_Used, state);
    ScriptClass* baseData = RegisterScriptClassOf<BaseEventData>(GetUIScriptImage(), ns, "BaseEventData", abstractData);
    // The event system's class is registered before the records.
    AddUIField(baseData, "m_EventSystem", &BaseEventData::m_EventSystem, state, ScriptTypeOf(ScriptClassOf<EventSystem>()));
    ScriptClass* axisData = RegisterScriptClassOf<AxisEventData>(GetUIScriptImage(), ns, "AxisEventData", baseData);
    AddUIField(axisData, "moveVector", &AxisEventData::moveVector, state);
    // MoveDirection is stored as an int32_t, so scripts see the field as a plain int32;
    // InputButton is handled the same way below.
    AddUIField(axisData, "moveDir", &AxisEventData::moveDir, state, ScriptTypeOf(c.int32));

    ScriptClass* pointer = RegisterScriptClassOf<PointerEventData>(GetUIScriptImage(), ns, "PointerEventData", baseData);
    const ScriptType gameObject = ScriptTypeOf(ScriptClassOf<GameObject>());
    const ScriptType raycast = ScriptTypeOf(ScriptClassOf<RaycastResult>());
    AddUIField(pointer, "pointerEnter", &PointerEventData::pointerEnter, state, gameObject);
    AddUIField(pointer, "m_PointerPress", &PointerEventData::m_PointerPress, state, gameObject);
    AddUIField(pointer, "lastPress", &PointerEventData::lastPress, state, gameObject);
    AddUIField(pointer, "rawPointerPress", &PointerEventData::rawPointerPress, state, gameObject);
    AddUIField(pointer, "pointerDrag", &PointerEventData::pointerDrag, state, gameObject);
    AddUIField(pointer, "pointerCurrentRaycast", &PointerEventData::pointerCurrentRaycast, state, raycast);
    AddUIField(pointer, "pointerPressRaycast", &PointerEventData::pointerPressRaycast, state, raycast);
    // The element type must agree with the list that PointerEventData::New creates.
    AddUIField(pointer, "hovered", &PointerEventData::hovered, state, ListTypeOf(ScriptClassOf<GameObject>()));
    AddUIField(pointer, "eligibleForClick", &PointerEventData::eligibleForClick, state);
    AddUIField(pointer, "pointerId", &PointerEventData::pointerId, state);
    AddUIField(pointer, "position", &PointerEventData::position, state);
    AddUIField(pointer, "delta", &PointerEventData::delta, state);
    AddUIField(pointer, "pressPosition", &PointerEventData::pressPosition, state);
    AddUIField(pointer, "worldPosition", &PointerEventData::worldPosition, state);
    AddUIField(pointer, "worldNormal", &PointerEventData::worldNormal, state);
    AddUIField(pointer, "clickTime", &PointerEventData::clickTime, state);
    AddUIField(pointer, "clickCount", &PointerEventData::clickCount, state);
    AddUIField(pointer, "scrollDelta", &PointerEventData::scrollDelta, state);
    AddUIField(pointer, "useDragThreshold", &PointerEventData::useDragThreshold, state);
    AddUIField(pointer, "dragging", &PointerEventData::dragging, state);
    AddUIField(pointer, "button", &PointerEventData::button, state, ScriptTypeOf(c.int32));
    EnsureScriptMethod<&PointerEventData::ToString>(pointer, "ToString", 0);
}
} // namespace OrvexEngine::EventSystems
