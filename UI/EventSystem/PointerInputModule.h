// PointerInputModule: the base of the input modules that drive pointers. It keeps one pointer
// record per pointer id (finger ids for touches; -1, -2, -3 for the left, right and middle mouse
// button), builds each frame's touch and mouse records with a raycast, keeps the per-button press
// state of the mouse, and moves hover and drags along. Main thread, inside the event system's
// update.
#pragma once

#include "UI/EventSystem/BaseInputModule.h"

#include <utility>
#include <vector>

namespace OrvexEngine::EventSystems
{
struct PointerInputModule;

// One mouse button's record of this frame and how the button changed.
struct MouseButtonEventData : ScriptObject
{
    PointerEventData::FramePressState buttonState;
    ScriptRef<PointerEventData> buttonData;

    static ScriptRef<MouseButtonEventData> New();
    bool PressedThisFrame() const;
    bool ReleasedThisFrame() const;
};

struct ButtonState : ScriptObject
{
    PointerEventData::InputButton m_Button;
    ScriptRef<MouseButtonEventData> m_EventData;

    static ScriptRef<ButtonState> New();
    PointerEventData::InputButton get_button() const { return m_Button; }
    void set_button(PointerEventData::InputButton value) { m_Button = value; }
    ScriptRef<MouseButtonEventData> get_eventData() const { return m_EventData; }
    void set_eventData(MouseButtonEventData* value) { m_EventData = ScriptRef<MouseButtonEventData>(value); }
};

// The mouse buttons seen so far, each with its state; entries are made on first use and kept.
struct MouseState : ScriptObject
{
    // A List`1 of ButtonState.
    ScriptRef<ScriptList> m_TrackedButtons;

    static ScriptRef<MouseState> New();
    bool AnyPressesThisFrame();
    bool AnyReleasesThisFrame();
    ScriptRef<ButtonState> GetButtonState(PointerEventData::InputButton button);
    void SetButtonState(PointerEventData::InputButton button, PointerEventData::FramePressState stateForMouseButton,
                        PointerEventData* data);
};

struct PointerInputModuleOps : BaseInputModuleOps
{
    ScriptRef<MouseState> (*GetMousePointerEventData)(PointerInputModule* self, int32_t id);
    void (*ProcessMove)(PointerInputModule* self, PointerEventData* pointerEvent);
    void (*ProcessDrag)(PointerInputModule* self, PointerEventData* pointerEvent);

    template<class T>
    static void Fill(PointerInputModuleOps& ops)
    {
        BaseInputModuleOps::Fill<T>(ops);
        ops.GetMousePointerEventData = [](PointerInputModule* s, int32_t id) { return static_cast<T*>(s)->GetMousePointerEventDataImpl(id); };
        ops.ProcessMove = [](PointerInputModule* s, PointerEventData* p) { static_cast<T*>(s)->ProcessMoveImpl(p); };
        ops.ProcessDrag = [](PointerInputModule* s, PointerEventData* p) { static_cast<T*>(s)->ProcessDragImpl(p); };
    }
};

struct PointerInputModule : BaseInputModule
{
    using Ops = PointerInputModuleOps;

    static constexpr int32_t kMouseLeftId = -1;
    static constexpr int32_t kMouseRightId = -2;
    static constexpr int32_t kMouseMiddleId = -3;

    // Not stored: the pointer records by id, in the order the ids were first seen.
    std::vector<std::pair<int32_t, ScriptRef<PointerEventData>>> m_PointerData;
    ScriptRef<MouseState> m_MouseState;

    void Construct();

    // The record of the id; made for this module's event system when missing and create is set,
    // which is the only case that answers true.
    bool GetPointerData(int32_t id, ScriptRef<PointerEventData>& data, bool create);
    void RemovePointerData(PointerEventData* data);
    ScriptRef<PointerEventData> GetLastPointerEventData(int32_t id);
    ScriptRef<PointerEventData> GetTouchPointerEventData(const Touch& input, bool& pressed, bool& released);
    static void CopyFromTo(PointerEventData* from, PointerEventData* to);
    PointerEventData::FramePressState StateForMouseButton(int32_t buttonId);
    static bool ShouldStartDrag(Vector2 pressPos, Vector2 currentPos, float threshold, bool useDragThreshold);
    // Exits for every hover, no pointer records, and no selection.
    void ClearSelection();
    // A press whose select handler is not the selection clears the selection.
    void DeselectIfSelectionChanged(GameObject* currentOverGo, BaseEventData* pointerEvent);

    // The overridable operations.
    ScriptRef<MouseState> GetMousePointerEventData() { return GetMousePointerEventData(0); }
    ScriptRef<MouseState> GetMousePointerEventData(int32_t id) { return GetOpsAs<Ops>().GetMousePointerEventData(this, id); }
    void ProcessMove(PointerEventData* pointerEvent) { GetOpsAs<Ops>().ProcessMove(this, pointerEvent); }
    void ProcessDrag(PointerEventData* pointerEvent) { GetOpsAs<Ops>().ProcessDrag(this, pointerEvent); }

    ScriptRef<MouseState> GetMousePointerEventDataImpl(int32_t id);
    void ProcessMoveImpl(PointerEventData* pointerEvent);
    void ProcessDragImpl(PointerEventData* pointerEvent);
    bool IsPointerOverGameObjectImpl(int32_t pointerId);
    ScriptRef<ScriptString> ToStringImpl();

protected:
    // The raycast of step one of every record: the first hit into the record, the cache emptied.
    void RaycastInto(PointerEventData* data);
    static bool CursorLocked();
};

void RegisterPointerInputModuleClasses();
} // namespace OrvexEngine::EventSystems
