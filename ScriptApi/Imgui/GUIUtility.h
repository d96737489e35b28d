// GUIUtility: the immediate-mode GUI's shared control state as its controls use it: the hot
// control (the control holding the pointer, kept by the engine's shared GUI state, which lets
// the events it owns reach it) and the state objects, one per control ID, that a control keeps
// between the events of a drag. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"

#include <cstdint>

namespace OrvexEngine
{
struct GUIUtility
{
    static int32_t get_hotControl();
    static void set_hotControl(int32_t controlID);

    // The state object of that control, of the type: made with its fields zero on the first
    // request, and again when the control's object is of another type (the control changed).
    static ScriptRef<ScriptObject> GetStateObject(ScriptTypeObject* type, int32_t controlID);
    // The control's state object when one of the type exists, else null.
    static ScriptRef<ScriptObject> QueryStateObject(ScriptTypeObject* type, int32_t controlID);
};

void RegisterGUIUtilityClass(ScriptImage* engineImage);
} // namespace OrvexEngine
