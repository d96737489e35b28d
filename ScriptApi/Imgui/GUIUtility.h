// GUIUtility: the immediate-mode GUI's shared control state as its controls use it: the hot
// control (the control holding the pointer, kept by the engine's shared GUI state, which lets
// the events it owns reach it), the control IDs of the running pass, the state objects, one per
// control ID, that a control keeps between the events of a drag, the guard against GUI calls
// outside a GUI pass and the default skin. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIStyle.h"

#include <cstdint>

namespace OrvexEngine
{
struct GUISkin;

struct GUIUtility
{
    // The built-in skin GetDefaultSkin asks for.
    static int32_t s_SkinMode;

    static int32_t get_hotControl();
    static void set_hotControl(int32_t controlID);

    // The state object of that control, of the type: made with its fields zero on the first
    // request, and again when the control's object is of another type (the control changed).
    static ScriptRef<ScriptObject> GetStateObject(ScriptTypeObject* type, int32_t controlID);
    // The control's state object when one of the type exists, else null.
    static ScriptRef<ScriptObject> QueryStateObject(ScriptTypeObject* type, int32_t controlID);
    // The state object of the C++ state type T (registered with the runtime).
    template<class T>
    static ScriptRef<T> GetStateObjectOf(int32_t controlID)
    {
        ScriptRef<ScriptObject> object = GetStateObject(ScriptClassGetTypeObject(ScriptClassOf<T>()), controlID);
        return ScriptRef<T>(static_cast<T*>(object.Get()));
    }

    // The next control's ID in the running pass: the same controls asking in the same order get
    // the same IDs in every event of the pass; hint tells kinds of control apart.
    static int32_t GetControlID(int32_t hint, FocusType focus);
    // The position plays no part in the ID.
    static int32_t GetControlID(int32_t hint, FocusType focus, Rect position);

    // Raises ArgumentException unless a GUI pass is running.
    static void RequireOnGUI();
    static int32_t Internal_GetGUIDepth();
    static ScriptRef<GUISkin> GetDefaultSkin();
    static ScriptRef<GUISkin> Internal_GetDefaultSkin(int32_t skinMode);

    // The system clipboard's text (never null); null writes the empty string.
    static ScriptRef<ScriptString> get_systemCopyBuffer();
    static void set_systemCopyBuffer(ScriptString* value);
};

void RegisterGUIUtilityClass(ScriptImage* engineImage);
} // namespace OrvexEngine
