// The behaviour GUI pass: runs one behaviour's OnGUI for the current event of a display,
// bracketed by the script layer's GUIUtility.BeginGUI and EndGUI, recovering when the script
// throws, and tells whether the event was used (so the caller stops handing it on). This is
// the first operation of the immediate-mode GUI module; the module's other parts (controls,
// layout, styles) build on it. Main thread only.
#pragma once

#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>

struct BehaviourGUIState;
struct ScriptMethod;

// The three methods of "OrvexEngine.GUIUtility" the pass calls, looked up by name once per
// script domain (null when the engine assembly has no such method).
struct GUIScriptMethods
{
    ScriptMethod* beginGUI;             // (mode, instance ID, layout flag)
    ScriptMethod* endGUI;               // (layout flag)
    ScriptMethod* endGUIFromException;  // (exception) -> bool: true when the GUI accepted it
};
const GUIScriptMethods& GetGUIScriptMethods();

// True when the display's current event is used once the pass is over; false when not, and
// when OnGUI threw an exception that EndGUIFromException did not accept (it is then logged
// against the behaviour).
bool RunBehaviourGUI(int32_t displayIndex, BehaviourGUIState& state, int32_t layoutFlag, int32_t mode,
                     ScriptMethod* onGUIMethod, int32_t instanceID);

// The module object whose first operation is the pass; the immediate-mode GUI installs it with
// SetIMGUIModule at start-up (InstallBehaviourGUIPass does just that when nothing else has).
class BehaviourGUIModule : public IMGUIModule
{
public:
    bool RunBehaviourGUI(int32_t displayIndex, BehaviourGUIState& state, int32_t layoutFlag, int32_t mode,
                         ScriptMethod* onGUIMethod, int32_t instanceID) override
    {
        return ::RunBehaviourGUI(displayIndex, state, layoutFlag, mode, onGUIMethod, instanceID);
    }
};
void InstallBehaviourGUIPass();
