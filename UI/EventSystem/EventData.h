// The event records: the base record of selection and navigation events, the axis record of
// move events, and the pointer record that follows one finger or mouse button from press to
// release (the input modules' per-pointer working state). Each is a script object; the game
// makes them for the current event system too. Main thread.
#pragma once

#include "UI/EventSystem/RaycastResult.h"

namespace OrvexEngine
{
struct Camera;
}

namespace OrvexEngine::EventSystems
{
struct EventSystem;
struct BaseInputModule;

struct AbstractEventData : ScriptObject
{
    bool m_Used;

    void Reset() { m_Used = false; }
    // A handler reports that it consumed the event.
    void Use() { m_Used = true; }
    bool get_used() const { return m_Used; }
};

struct BaseEventData : AbstractEventData
{
    ScriptRef<EventSystem> m_EventSystem;

    static ScriptRef<BaseEventData> New(EventSystem* eventSystem);
    ScriptRef<BaseInputModule> get_currentInputModule();
    ScriptRef<GameObject> get_selectedObject();
    // Selects through the event system, with this record as the event's data.
    void set_selectedObject(GameObject* value);
};

enum class MoveDirection : int32_t
{
    Left = 0,
    Up = 1,
    Right = 2,
    Down = 3,
    None = 4,
};

struct AxisEventData : BaseEventData
{
    Vector2 moveVector;
    MoveDirection moveDir;

    static ScriptRef<AxisEventData> New(EventSystem* eventSystem);
};

struct PointerEventData : BaseEventData
{
    enum class InputButton : int32_t
    {
        Left = 0,
        Right = 1,
        Middle = 2,
    };
    enum class FramePressState : int32_t
    {
        Pressed = 0,
        Released = 1,
        PressedAndReleased = 2,
        NotChanged = 3,
    };

    // The deepest hovered object.
    ScriptRef<GameObject> pointerEnter;
    ScriptRef<GameObject> m_PointerPress;
    // The previous pointerPress, which the click count compares with the next press.
    ScriptRef<GameObject> lastPress;
    // Under the pointer at the press, whether it handles anything or not.
    ScriptRef<GameObject> rawPointerPress;
    ScriptRef<GameObject> pointerDrag;
    RaycastResult pointerCurrentRaycast;
    RaycastResult pointerPressRaycast;
    // Every object that has had pointer-enter and not yet pointer-exit (a List`1 of GameObject).
    ScriptRef<ScriptList> hovered;
    bool eligibleForClick;
    // The finger id, or -1, -2, -3 for the left, right and middle mouse button.
    int32_t pointerId;
    Vector2 position;
    Vector2 delta;
    Vector2 pressPosition;
    // Deprecated: "Use either pointerCurrentRaycast.worldPosition or pointerPressRaycast.worldPosition".
    Vector3 worldPosition;
    // Deprecated: "Use either pointerCurrentRaycast.worldNormal or pointerPressRaycast.worldNormal".
    Vector3 worldNormal;
    float clickTime;
    int32_t clickCount;
    Vector2 scrollDelta;
    bool useDragThreshold;
    bool dragging;
    InputButton button;

    static ScriptRef<PointerEventData> New(EventSystem* eventSystem);

    GameObject* get_pointerPress() const { return m_PointerPress.Get(); }
    // A different object moves the old one to lastPress; the same one changes nothing.
    void set_pointerPress(GameObject* value);
    ScriptRef<Camera> get_enterEventCamera();
    ScriptRef<Camera> get_pressEventCamera();
    bool IsPointerMoving() const { return delta.SqrMagnitude() > 0.0f; }
    bool IsScrolling() const { return scrollDelta.SqrMagnitude() > 0.0f; }
    ScriptRef<ScriptString> ToString();
};

void RegisterEventDataClasses();
} // namespace OrvexEngine::EventSystems
