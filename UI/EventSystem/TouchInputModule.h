// TouchInputModule: the older touch-only input module. Where the device has no touch support it
// fakes one touch from the left mouse button (hover and drag only while the button is held).
// Deprecated: "TouchInputModule is no longer required as Touch input is now handled in
// StandaloneInputModule." Main thread, inside the event system's update.
#pragma once

#include "UI/EventSystem/PointerInputModule.h"

namespace OrvexEngine::EventSystems
{
struct TouchInputModule : PointerInputModule
{
    using Ops = PointerInputModuleOps;

    Vector2 m_LastMousePosition;
    Vector2 m_MousePosition;
    // Stored (older data: m_AllowActivationOnStandalone).
    bool m_ForceModuleActive;

    bool get_forceModuleActive() const { return m_ForceModuleActive; }
    void set_forceModuleActive(bool value) { m_ForceModuleActive = value; }
    // The older name of forceModuleActive.
    [[deprecated("allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (OrvexUpgradable) -> forceModuleActive")]]
    bool get_allowActivationOnStandalone() const { return m_ForceModuleActive; }
    [[deprecated("allowActivationOnStandalone has been deprecated. Use forceModuleActive instead (OrvexUpgradable) -> forceModuleActive")]]
    void set_allowActivationOnStandalone(bool value) { m_ForceModuleActive = value; }

    void UpdateModuleImpl();
    bool IsModuleSupportedImpl();
    bool ShouldActivateModuleImpl();
    void DeactivateModuleImpl();
    void ProcessImpl();
    ScriptRef<ScriptString> ToStringImpl();

    // No touch support: the mouse stands in.
    bool UseFakeInput();
    void FakeTouches();
    void ProcessTouchEvents();
    void ProcessTouchPress(PointerEventData* pointerEvent, bool pressed, bool released);
};

void RegisterTouchInputModuleClass();
} // namespace OrvexEngine::EventSystems
