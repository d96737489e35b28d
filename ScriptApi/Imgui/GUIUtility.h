// GUIUtility: the script-side hub of the immediate-mode GUI: control IDs, the hot control (the
// control holding the pointer, shared by every display) and the keyboard control, the process
// copy buffer, the guard against GUI calls outside OnGUI, the default skin, and the entry points
// the native dispatch calls by name around every OnGUI: BeginGUI, EndGUI (which runs the
// automatic layout), EndGUIFromException and EndContainerGUIFromException (the GUI's own exit
// exception is accepted quietly) and ProcessEvent. GUIStateObjects keeps the per-control state
// objects (one script object per control ID, kept between events). Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIStyle.h"

#include <cstdint>

namespace OrvexEngine
{
struct GUISkin;

// Thrown by GUIUtility.ExitGUI to leave the GUI code of the current event; accepted quietly.
struct ExitGUIException : ScriptException
{
    static ScriptRef<ScriptException> New();
};

// One script object per control ID, so that controls without widget objects keep their state
// between events; nothing removes them.
struct GUIStateObjects
{
    // The state object of that control, of the type: made with its parameterless constructor on
    // the first request, and again when the control's object is of another type.
    static ScriptRef<ScriptObject> GetStateObject(ScriptTypeObject* type, int32_t controlID);
    // The control's state object when one of the type exists, else null.
    static ScriptRef<ScriptObject> QueryStateObject(ScriptTypeObject* type, int32_t controlID);
    template<class T>
    static ScriptRef<T> GetStateObjectOf(int32_t controlID)
    {
        ScriptRef<ScriptObject> object = GetStateObject(ScriptClassGetTypeObject(ScriptClassOf<T>()), controlID);
        return ScriptRef<T>(static_cast<T*>(object.Get()));
    }
};

struct GUIUtility
{
    // Class-wide values.
    static int32_t s_SkinMode;
    static int32_t s_OriginalID; // the behaviour whose OnGUI runs
    static bool s_Exiting;
    static Vector2 s_ScreenPointOffset;

    static int32_t get_hotControl();
    static void set_hotControl(int32_t controlID);
    static int32_t get_keyboardControl();
    static void set_keyboardControl(int32_t controlID);

    // The next control's ID: the same controls asking in the same order get the same IDs in
    // every event of a frame; hint tells kinds of control apart.
    static int32_t GetControlID(int32_t hint, FocusType focus);
    static int32_t GetControlID(int32_t hint, FocusType focus, Rect position);

    // Raises ArgumentException unless GUI code is running (GUI depth above 0).
    static void CheckOnGUI();
    static int32_t Internal_GetGUIDepth();
    static float get_pixelsPerPoint();
    static ScriptRef<GUISkin> GetDefaultSkin();
    static ScriptRef<GUISkin> Internal_GetDefaultSkin(int32_t skinMode);

    // The process-wide copy buffer (never null); null stores the empty text.
    static ScriptRef<ScriptString> get_systemCopyBuffer();
    static void set_systemCopyBuffer(ScriptString* value);

    static void set_mouseUsed(bool value);
    static void set_textFieldInput(bool value);
    // Leaves the GUI code of the current event (raises ExitGUIException).
    [[noreturn]] static void ExitGUI();
    static void Internal_ExitGUI();

    // The native dispatch's entry points.
    static void BeginGUI(int32_t skinMode, int32_t instanceID, int32_t useGUILayout);
    static void EndGUI(int32_t layoutType);
    static bool EndGUIFromException(ScriptException* exception);
    static bool EndContainerGUIFromException(ScriptException* exception);
    static bool ProcessEvent(int32_t instanceID, void* nativeEventPtr);
    // After unwrapping reflection-invocation wrappers: exactly the GUI's exit exception.
    static bool ShouldRethrowException(ScriptException* exception);
};

void RegisterGUIUtilityClass(ScriptImage* engineImage);
} // namespace OrvexEngine
