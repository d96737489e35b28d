// StandaloneInputModule: the input module for touches, the mouse (three buttons and the wheel)
// and keyboard or gamepad navigation together. Each frame it sends update-selected, then move
// (with a repeat delay and rate for a held direction), submit and cancel to the selection, then
// processes the touches or, when there are none, the mouse: press, release, click counting,
// hover, drag and scroll. On desktop systems it stands still while the application has no
// focus. Main thread, inside the event system's update.
#pragma once

#include "UI/EventSystem/PointerInputModule.h"

namespace OrvexEngine::EventSystems
{
struct StandaloneInputModule : PointerInputModule
{
    using Ops = PointerInputModuleOps;

    // Presses on the same object closer together than this count as one click sequence.
    static constexpr float kDoubleClickTime = 0.3f;

    float m_PrevActionTime;
    Vector2 m_LastMoveVector;
    int32_t m_ConsecutiveMoveCount;
    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    ScriptRef<GameObject> m_CurrentFocusedGameObject;
    // Stored: the input manager's axis and button names, the repeat of a held direction, and
    // whether the module activates without any input (older data: m_AllowActivationOnMobileDevice).
    ScriptRef<ScriptString> m_HorizontalAxis;
    ScriptRef<ScriptString> m_VerticalAxis;
    ScriptRef<ScriptString> m_SubmitButton;
    ScriptRef<ScriptString> m_CancelButton;
    float m_InputActionsPerSecond;
    float m_RepeatDelay;
    bool m_ForceModuleActive;

    void Construct();

    // Deprecated: "Mode is no longer needed on input module as it handles both mouse and keyboard simultaneously."
    int32_t get_inputMode() const { return 0; }
    // Deprecated: "allowActivationOnMobileDevice has been deprecated. Use forceModuleActive instead (OrvexUpgradable) -> forceModuleActive".
    bool get_allowActivationOnMobileDevice() const { return m_ForceModuleActive; }
    void set_allowActivationOnMobileDevice(bool value) { m_ForceModuleActive = value; }
    bool get_forceModuleActive() const { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    float get_inputActionsPerSecond() const { return m_InputActionsPerSecond; }
    void set_inputActionsPerSecond(float value) { m_InputActionsPerSecond = value; }
    float get_repeatDelay() const { return m_RepeatDelay; }
    void set_repeatDelay(float value) { m_RepeatDelay = value; }
    ScriptRef<ScriptString> get_horizontalAxis() const { return m_HorizontalAxis; }
    void set_horizontalAxis(ScriptString* value) { m_HorizontalAxis = ScriptRef<ScriptString>(value); }
    ScriptRef<ScriptString> get_verticalAxis() const { return m_VerticalAxis; }
    void set_verticalAxis(ScriptString* value) { m_VerticalAxis = ScriptRef<ScriptString>(value); }
    ScriptRef<ScriptString> get_submitButton() const { return m_SubmitButton; }
    void set_submitButton(ScriptString* value) { m_SubmitButton = ScriptRef<ScriptString>(value); }
    ScriptRef<ScriptString> get_cancelButton() const { return m_CancelButton; }
    void set_cancelButton(ScriptString* value) { m_CancelButton = ScriptRef<ScriptString>(value); }
    ScriptRef<GameObject> GetCurrentFocusedGameObject() const { return m_CurrentFocusedGameObject; }

    void UpdateModuleImpl();
    bool IsModuleSupportedImpl();
    bool ShouldActivateModuleImpl();
    void ActivateModuleImpl();
    void DeactivateModuleImpl();
    void ProcessImpl();

    bool SendUpdateEventToSelectedObject();
    bool SendMoveEventToSelectedObject();
    bool SendSubmitEventToSelectedObject();
    Vector2 GetRawMoveVector();
    // True when there were touches this frame (they suppress the mouse).
    bool ProcessTouchEvents();
    void ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released);
    void ProcessMouseEvent() { ProcessMouseEvent(0); }
    void ProcessMouseEvent(int32_t id);
    void ProcessMousePress(MouseButtonEventData* data);

private:
    // The application has no focus on a desktop system: the module does nothing.
    bool ShouldIgnoreEventsOnNoFocus();
};

void RegisterStandaloneInputModuleClass();

// The press steps a touch and a mouse button share; hover is the caller's (a touch sets it here,
// the mouse leaves it to its move step).
namespace pointerpress_detail
{
void PressPointer(PointerInputModule& module, PointerEventData* pointerEvent, GameObject* current, bool enterHover);
// The release steps up to and including the end of the drag.
void ReleasePointer(PointerEventData* pointerEvent, GameObject* current);
// A finger's press and release: the press with its hover, the release with the exit of the
// entered object.
void PressAndReleaseTouch(PointerInputModule& module, PointerEventData* pointerEvent, bool pressed, bool released);
// Every direct touch of the frame, pressed, released, moved and dragged; true when any touched.
bool ProcessTouches(PointerInputModule& module);
} // namespace pointerpress_detail
} // namespace OrvexEngine::EventSystems
