/*
 * Runs one behaviour's OnGUI against a display's current event. The clip stack's event pass opens
 * first and the behaviour's state is bound next; then the script's BeginGUI, OnGUI and EndGUI run,
 * and the state is unbound before the clip pass closes. When OnGUI throws, EndGUIFromException
 * takes the place of EndGUI and the clip stack is reset instead. The script methods come from a
 * cached table that registered callbacks rebuild or clear.
 */
#include "Runtime/Mono/BehaviourGUIPass.h"

#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include <cstring>

namespace behaviourguipass_detail
{
// Null until the first request and again after ClearMethods; GetGUIScriptMethods builds the table
// whenever it finds null.
GUIScriptMethods* s_Methods = nullptr;

void BuildMethods()
{
    void* memory = AllocateMemory(sizeof(GUIScriptMethods), 16, kMemScriptManager, 0, __FILE__, __LINE__);
    GUIScriptMethods* methods = static_cast<GUIScriptMethods*>(memory);
    methods->beginGUI = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "GUIUtility", "BeginGUI");
    methods->endGUI = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "GUIUtility", "EndGUI");
    methods->endGUIFromException = FindScriptingMethod(kEngineAssemblyName, "OrvexEngine", "GUIUtility", "EndGUIFromException");
    // The old table goes only after the new one is filled. A reference obtained from
    // GetGUIScriptMethods before a rebuild is dangling afterwards, so it should not be kept across
    // one.
    if (s_Methods != nullptr)
        FreeMemory(s_Methods, kMemScriptManager);
    s_Methods = methods;
}

void ClearMethods()
{
    if (s_Methods != nullptr)
        FreeMemory(s_Methods, kMemScriptManager);
    s_Methods = nullptr;
}

// Calls GUIUtility.EndGUIFromException; true only when it returned true without throwing.
bool AcceptedByGUI(ScriptMethod* method, ScriptException* exception)
{
    if (method == nullptr)
        return false;
    ScriptMethodCall call(method);
    call.AddObject(exception);
    ScriptRef<ScriptException> thrown;
    const bool accepted = call.InvokeBool(&thrown);
    // A throw inside the handler counts as a refusal, so the original exception still gets logged
    // by RunBehaviourGUI.
    return accepted && !thrown;
}
bool IsMouseEvent(int64_t type)
{
    return type == kGUIEventMouseDown || type == kGUIEventMouseUp || type == kGUIEventMouseMove || type == kGUIEventMouseDrag;
}

// A GUI control took the pointer's event: the objects under the pointer get no mouse messages
// for it this frame.
void ReportMouseUsed()
{
    if (!HasEngineScriptClassTable())
        return;
    ScriptMethod* report = GetEngineScriptClassTable().SendMouseEvents_SetMouseMoved;
    if (report == nullptr)
        return;
    ScriptMethodCall call(report);
    call.SetLogException(true);
    call.Invoke();
}

// The pass's result: whether the event is used, reported to the mouse messages when it was a
// pointer event.
bool Finish(GUIEvent& event, bool wasMouseEvent)
{
    const bool used = event.IsUsed();
    if (used && wasMouseEvent)
        ReportMouseUsed();
    return used;
}
} // namespace behaviourguipass_detail

const GUIScriptMethods& GetGUIScriptMethods()
{
    using namespace behaviourguipass_detail;
    if (s_Methods == nullptr)
    {
        BuildMethods();
        RegisterScriptingClassCallbacks(&BuildMethods, &ClearMethods);
    }
    return *s_Methods;
}

bool RunBehaviourGUI(int32_t displayIndex, BehaviourGUIState& state, int32_t layoutFlag, int32_t mode,
                     ScriptMethod* onGUIMethod, int32_t instanceID)
{
    using namespace behaviourguipass_detail;
    MonoBehaviour* behaviour = PPtr<MonoBehaviour>::Dereference(instanceID);
    ScriptObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr || onGUIMethod == nullptr)
        return false; // the caller checks both; a stale ID must not reach script code
    instanceID = behaviour->GetInstanceID();
    const GUIScriptMethods& methods = GetGUIScriptMethods();

    GUIDisplayState& display = GetGUIDisplayState(displayIndex);
    GUIClipStack& clips = display.GetClipStack();
    clips.BeginEventPass(display.GetCurrentEvent());
    // Taken before any script code runs, because OnGUI can alter the event and Finish needs the
    // type the pass began with.
    const bool wasMouseEvent = IsMouseEvent(display.GetCurrentEvent().type);
    display.BeginBehaviourGUI(state);

    if (methods.beginGUI != nullptr)
    {
        ScriptMethodCall begin(methods.beginGUI);
        begin.AddInt(mode);
        begin.AddInt(instanceID);
        begin.AddInt(layoutFlag);
        begin.SetInstanceID(instanceID);
        begin.Invoke();
    }

    ScriptRef<ScriptException> exception;
    {
        ScriptMethodCall onGUI(onGUIMethod, instance);
        onGUI.SetInstanceID(instanceID);
        // Logging is left to the exception branch below: an accepted exception stays silent and a
        // refused one is logged there.
        onGUI.SetLogException(false);
        onGUI.Invoke(&exception);
    }

    if (exception)
    {
        const bool accepted = AcceptedByGUI(methods.endGUIFromException, exception.Get());
        // The throw may have come between a push and its pop, so the clips are reset rather than
        // checked for balance.
        clips.Reset();
        display.EndBehaviourGUI();
        if (!accepted)
        {
            LogScriptException(exception.Get(), instanceID);
            // A refusal gives false even if OnGUI used the event before throwing, and no mouse
            // report is sent.
            return false;
        }
        return Finish(display.GetCurrentEvent(), wasMouseEvent);
    }

    if (methods.endGUI != nullptr)
    {
        ScriptMethodCall end(methods.endGUI);
        end.AddInt(layoutFlag);
        end.SetInstanceID(instanceID);
        end.Invoke();
    }
    display.EndBehaviourGUI();
    clips.EndEventPass(display.GetCurrentEvent());
    return Finish(display.GetCurrentEvent(), wasMouseEvent);
}

void InstallBehaviourGUIPass()
{
    // A local static, so the pointer given to SetIMGUIModule stays valid after this function
    // returns. A module installed earlier is kept.
    static BehaviourGUIModule module;
    if (GetIMGUIModule() == nullptr)
        SetIMGUIModule(&module);
}
