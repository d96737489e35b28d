/*
 * Drives the immediate-mode GUI from engine hooks: queued input events and per-display repaints
 * both go through GUIManager::DoGUIEvent, while IMGUIModule::DoOnGUI runs one script method
 * between the script side's begin and end calls. A dispatch moves the display's stored slot into
 * its GUIDisplayState, runs a layout pass to learn the depth of the behaviours, delivers the event
 * in depth order with the windows in between, and moves the state back. Behaviours are remembered
 * with their instance IDs and looked up again, because script code may destroy them midway.
 * InitializeIMGUIModule has to run first; without a manager the hook functions do nothing.
 */
#include "Runtime/IMGUI/IMGUIModule.h"

#include "Runtime/Core/EngineCallbacks.h"
#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/IMGUI/GUIStyleDraw.h"
#include "Runtime/IMGUI/GUIWindows.h"
#include "Runtime/IMGUI/IMGUIScriptCalls.h"
#include "Runtime/Memory/PoolAllocator.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Mono/ScriptingClassTables.h"
#include "Runtime/PlayerLoop/InputEvents.h"
#include "Runtime/PlayerLoop/InputManager.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Settings/BuiltinResources.h"
#include "Runtime/TextRendering/ScriptLookupTables.h"

#include <algorithm>

namespace imguimodule_detail
{
const char kGameSkinName[] = "GameSkin/GameSkin.guiskin";

// Set by InitializeIMGUIModule and null again after CleanupIMGUIModule, as is s_Manager, so users
// of either have to test for null.
IMGUIModule* s_Module = nullptr;
GUIManager* s_Manager = nullptr;
// An instance ID instead of a pointer, so that a destroyed skin shows up as a failed lookup; 0
// while none has been found.
int32_t s_DefaultSkin = 0;

float RealTime()
{
    // Without a time manager the clock reads 0, and a cursor-flash time taken then is 0 too.
    TimeManager* time = GetTimeManagerIfExists();
    return time != nullptr ? float(time->GetRealtimeSinceStartup()) : 0.0f;
}

// The GUI pauses while the engine shuts down its scripts and resumes with a new script domain.
void SuspendGUI() { GetSharedGUIState().suspended = true; }
void ResumeGUI() { GetSharedGUIState().suspended = false; }

void ReportMouseUsed()
{
    // Guards the table fetch below; with no table or no such method the report is dropped
    // silently.
    if (!HasEngineScriptClassTable())
        return;
    ScriptMethod* report = GetEngineScriptClassTable().SendMouseEvents_SetMouseMoved;
    if (report == nullptr)
        return;
    ScriptMethodCall call(report);
    call.SetLogException(true);
    call.Invoke();
}

// Tells the script side which display's event is current. It is skipped when the script class
// lacks the method, and an exception thrown there is logged.
void MakeMasterEventCurrent(int32_t display)
{
    ScriptMethod* method = GetGUIScriptClasses().eventMakeMasterEventCurrent;
    if (method == nullptr)
        return;
    ScriptMethodCall call(method);
    call.AddInt(display);
    call.SetLogException(true);
    call.Invoke();
}

void NothingToRegister() {}
} // namespace imguimodule_detail

using namespace imguimodule_detail;

// ---- The module object -----------------------------------------------------------------------------

bool IMGUIModule::DoOnGUI(int32_t display, BehaviourGUIState& objectState, int32_t layoutFlag, int32_t mode, ScriptMethod* method, void*,
                          int32_t instanceID)
{
    // False means "event not used", so a suspended GUI lets input pass on to others.
    if (GetSharedGUIState().suspended)
        return false;
    MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(instanceID));
    ScriptObject* instance = behaviour != nullptr ? behaviour->GetInstance() : nullptr;
    if (instance == nullptr || method == nullptr)
        return false; // a stale ID must not reach script code
    GUIDisplayState& state = GetGUIDisplayState(display);
    GUIEvent& event = state.GetCurrentEvent();
    // The clip stack has to be started for this event before script code can push clips; it is
    // closed by EndFrame on the normal path and by ClearStack after an exception.
    state.GetClipStack().BeginFrame(event);
    state.BeginObjectOnGUI(objectState);
    const GUIScriptClasses& methods = GetGUIScriptClasses();
    if (methods.beginGUI != nullptr)
    {
        // The arguments are positional: mode, instance ID, layout flag.
        ScriptMethodCall begin(methods.beginGUI);
        begin.AddInt(mode);
        begin.AddInt(instanceID);
        begin.AddInt(layoutFlag);
        begin.SetInstanceID(instanceID);
        begin.Invoke();
    }
    ScriptRef<ScriptException> exception;
    {
        ScriptMethodCall onGUI(method, instance);
        onGUI.SetInstanceID(instanceID);
        // Logging is off because the exception may be a deliberate early exit from the GUI;
        // EndGUIFromException decides that first, and only a refused one is logged.
        onGUI.SetLogException(false);
        onGUI.Invoke(&exception);
    }
    if (exception)
    {
        const bool accepted = EndGUIFromException(exception.Get());
        // The exception may have skipped the pops that match earlier clip pushes, so the stack is
        // emptied instead of being closed with EndFrame.
        state.GetClipStack().ClearStack();
        state.EndObjectOnGUI();
        if (!accepted)
        {
            LogScriptException(exception.Get(), instanceID);
            return false;
        }
        // An accepted exception counts as a normal end, so a control that used the event before
        // leaving is still reported.
        return state.GetCurrentEvent().type == kGUIEventUsed;
    }
    // Reached only when the method returned normally; after an exception the script's end call is
    // left out.
    if (methods.endGUI != nullptr)
    {
        ScriptMethodCall end(methods.endGUI);
        end.AddInt(layoutFlag);
        end.SetInstanceID(instanceID);
        end.Invoke();
    }
    state.EndObjectOnGUI();
    state.GetClipStack().EndFrame(state.GetCurrentEvent());
    return state.GetCurrentEvent().type == kGUIEventUsed;
}

void IMGUIModule::AddBehaviour(BehaviourListNode& node)
{
    // With no manager the node stays unlisted, and nothing is queued for a later start.
    if (s_Manager != nullptr)
        s_Manager->AddBehaviour(node);
}

ScriptClass* IMGUIModule::GetGUIStyleClass() { return GetGUIScriptClasses().guiStyle; }

// Asks the script side for the target displays declared on the class's OnGUI method. A null class,
// a missing script method or an exception gives 1, which has only bit 0 set: the first display in
// the form DoGUIEvent tests.
int32_t IMGUIModule::GetGUITargetDisplayMask(ScriptClass* scriptClass)
{
    ScriptMethod* method = scriptClass != nullptr ? GetGUIScriptClasses().getGUITargetAttrValue : nullptr;
    if (method == nullptr)
        return 1;
    ScriptMethodCall call(method);
    call.AddObject(ScriptClassGetTypeObject(scriptClass));
    call.AddString("OnGUI");
    ScriptRef<ScriptException> exception;
    const int32_t mask = call.InvokeInt(&exception);
    return exception ? 1 : mask;
}

// ---- The manager -----------------------------------------------------------------------------------

GUIManager::GUIManager() : m_CallList(kMemManager), m_Walk(kMemManager), m_LayoutList(kMemManager)
{
    // An empty circular list is a head linked to itself; HasBehaviours and the insertion in
    // AddBehaviour rely on this, so neither needs a null check.
    m_Behaviours.previous = m_Behaviours.next = &m_Behaviours;
    m_CallNodePool = ORVEX_NEW(PoolAllocator, kMemPoolAlloc)(kMemPoolAlloc, false, "mempoolalloc", uint32_t(sizeof(GUICallNode)), 32 * 1024, 16);
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        m_LastEvent[d].displayIndex = d;
}

GUIManager::~GUIManager()
{
    // Behaviours still listed keep their nodes: they forget the list instead of pointing at it.
    while (m_Behaviours.next != &m_Behaviours)
        m_Behaviours.next->Unlink();
    m_Behaviours.previous = m_Behaviours.next = nullptr;
    // Nodes go back to the pool before the pool itself is deleted on the next line.
    ClearCallList();
    ORVEX_DELETE(m_CallNodePool, kMemPoolAlloc);
    for (GUIDisplaySlot& slot : m_PerDisplay)
    {
        if (slot.windows != nullptr)
            ORVEX_DELETE(slot.windows, kMemManager);
        if (slot.namedControls != nullptr)
            ORVEX_DELETE(slot.namedControls, kMemManager);
    }
}

// Inserts at the tail, so behaviours are walked in the order they were added. Unlinking first
// makes a repeated add move the node to the end instead of corrupting the ring, and the head
// itself is refused.
void GUIManager::AddBehaviour(BehaviourListNode& node)
{
    if (&node == &m_Behaviours)
        return;
    node.Unlink();
    node.previous = m_Behaviours.previous;
    node.next = &m_Behaviours;
    m_Behaviours.previous->next = &node;
    m_Behaviours.previous = &node;
}

// The node lives in pool memory and is built in place. It has no destructor work, so ClearCallList
// can hand the memory straight back.
GUICallNode* GUIManager::NewCallNode(int32_t depth, MonoBehaviour* behaviour, int32_t instanceID)
{
    void* memory = m_CallNodePool->Allocate();
    return new (memory) GUICallNode{ depth, behaviour, instanceID };
}

void GUIManager::ClearCallList()
{
    for (GUICallNode* node : m_CallList)
        m_CallNodePool->Deallocate(node);
    m_CallList.clear();
}

// Hands ownership of the windows and named controls from the slot to the state for one dispatch.
// The slot's pointers are cleared so that there is one owner at a time; MoveStateIntoSlot must
// follow before the dispatch ends.
void GUIManager::MoveSlotIntoState(int32_t display, GUIDisplayState& state)
{
    GUIDisplaySlot& slot = m_PerDisplay[display];
    state.keyboardControl = slot.keyboardControl;
    state.showKeyboardFocus = slot.showKeyboardFocus;
    // A leftover table in the state would leak when overwritten; the comparison keeps the slot's
    // own table from being deleted just before it is handed over.
    if (state.namedControls != nullptr && state.namedControls != slot.namedControls)
        ORVEX_DELETE(state.namedControls, kMemManager);
    state.namedControls = slot.namedControls;
    state.windows = slot.windows;
    slot.namedControls = nullptr;
    slot.windows = nullptr;
}

void GUIManager::MoveStateIntoSlot(int32_t display, GUIDisplayState& state)
{
    GUIDisplaySlot& slot = m_PerDisplay[display];
    slot.keyboardControl = state.keyboardControl;
    slot.showKeyboardFocus = state.showKeyboardFocus;
    slot.namedControls = state.namedControls;
    slot.windows = state.windows;
    state.namedControls = nullptr;
    state.windows = nullptr;
}

// The node's pointer may dangle, so it is compared with what the ID resolves to now and followed
// only when the two match.
bool GUIManager::CallBehaviour(const GUICallNode& node, int32_t layoutFlag, int32_t display)
{
    // A behaviour destroyed during the event is skipped.
    if (Object::IDToPointer(node.instanceID) != node.behaviour)
        return false;
    return node.behaviour->RunOnGUI(layoutFlag, 0, display) != 0;
}

// Serves the layout pass and the repaint alike: the type the current event has at the time of the
// call tells them apart.
void GUIManager::PaintWindows(GUIDisplayState& state)
{
    GUIEvent& event = state.GetCurrentEvent();
    state.GetClipStack().BeginFrame(event);
    LayoutOrRepaintWindows(state);
    state.GetClipStack().EndFrame(event);
}

void GUIManager::DoGUIEvent(GUIEvent& event, bool isInputEvent)
{
    // An index outside the range is served as display 0.
    const int32_t d = ClampDisplay(event.displayIndex);
    GUIDisplayState& state = GetGUIDisplayState(d);
    // After a successful push each way out has to call PopGUIDisplay, the early return for an
    // empty list included.
    if (!PushGUIDisplay(d))
        return; // nested too deeply: this dispatch is skipped
    MakeMasterEventCurrent(d);
    // Script code works on the state's copy. The caller's event gets only the resulting type,
    // written back at the very end.
    state.GetCurrentEvent() = event;
    GUIEvent& e = state.GetCurrentEvent();
    e.displayIndex = d;
    MoveSlotIntoState(d, state);
    state.SetPixelsPerPoint(1.0f);

    if (!HasBehaviours())
    {
        // The windows must be back in the slot before ReleaseWindowHandles, which is given the
        // slot's pointer.
        MoveStateIntoSlot(d, state);
        ReleaseWindowHandles(m_PerDisplay[d].windows);
        m_MouseUsedLast = false;
        PopGUIDisplay();
        return;
    }

    int32_t tab = 0;
    // Bit 0 of the modifiers turns the direction round: tab is 1 for forward, -1 for backward and
    // 0 when focus is not to move.
    if (e.type == kGUIEventKeyDown && (e.character == 9 || e.character == 25))
        tab = (e.modifiers & 1) != 0 ? -1 : 1;
    const int64_t originalType = e.type;

    // The list may change under the walk (behaviours enable, disable or destroy others): the
    // members are taken first and each is looked up again when its turn comes.
    m_Walk.clear();
    for (BehaviourListNode* node = m_Behaviours.next; node != &m_Behaviours; node = node->next)
        if (node->owner != nullptr)
            m_Walk.push_back(node->owner->GetInstanceID());
    m_LayoutList.clear();
    m_LayoutList.reserve(m_Walk.size());
    bool used = false;
    for (int32_t instanceID : m_Walk)
    {
        MonoBehaviour* behaviour = dynamic_pptr_cast<MonoBehaviour>(Object::IDToPointer(instanceID));
        // Skips behaviours that were destroyed or unlisted since the walk began and those not
        // meant for this display; for d = 2 the tested bit is 4.
        if (behaviour == nullptr || !behaviour->GetGUINode().IsLinked() || (behaviour->GetGUITargetDisplays() & (1 << d)) == 0)
            continue;
        if (!behaviour->GetUseGUILayout())
        {
            // Behaviours without automatic layout get the event at once, in list order and ahead
            // of the windows and the depth sorting; once one has used it, the rest of them are
            // passed over.
            if (!used)
                used = behaviour->RunOnGUI(0, 0, d) != 0;
        }
        else
            m_LayoutList.push_back(GUICallNode{ 0, behaviour, instanceID });
    }

    // The nodes of the previous event are freed here, not at the end of that event, so the list is
    // valid from here until the next dispatch.
    ClearCallList();
    if (!m_LayoutList.empty())
    {
        // Taken after the direct behaviours ran, so a "used" mark they left survives the layout
        // pass; whatever layout does to the type is overwritten below.
        const int64_t type = e.type;
        e.type = kGUIEventLayout;
        DoWindowsForEvent(state, true);
        for (const GUICallNode& entry : m_LayoutList)
        {
            if (Object::IDToPointer(entry.instanceID) != entry.behaviour)
                continue;
            entry.behaviour->RunOnGUI(1, 0, d);
            // The depth is read right after the behaviour's own layout call, which may have
            // changed it. The 0 stored in m_LayoutList is just a filler.
            m_CallList.push_back(NewCallNode(state.depth, entry.behaviour, entry.instanceID));
        }
        PaintWindows(state);
        // Lowest depth, the front, comes first, and equal depths keep their list order: 2, 0, 1
        // becomes 0, 1, 2.
        std::stable_sort(m_CallList.begin(), m_CallList.end(), [](const GUICallNode* a, const GUICallNode* b) { return a->depth < b->depth; });
        e.type = type;
    }

    if (!isInputEvent)
    {
        // A repaint ends the stretch over which mouse use is remembered, so later input starts
        // afresh.
        state.mouseUsed = 0;
        m_MouseUsedLast = false;
        DoWindowsForEvent(state, true);
        bool windowsPainted = false;
        // Walks from the highest depth down, so the front is painted last. With depths 0, 1, 2 the
        // calls are 2, 1, windows, 0; when no depth is below 1, the windows come after the last
        // call.
        for (size_t i = m_CallList.size(); i-- > 0;)
        {
            CallBehaviour(*m_CallList[i], 1, d);
            // Behaviours of depth 0 and less paint over the windows, the others under them.
            if (!windowsPainted && (i == 0 || m_CallList[i - 1]->depth < 1))
            {
                PaintWindows(state);
                windowsPainted = true;
            }
        }
    }
    else
    {
        // Carries the mark over from earlier events since the last repaint, so a mouse-up does not
        // erase what the mouse-down before it recorded.
        state.mouseUsed = m_MouseUsedLast ? 1 : 0;
        if (!used)
        {
            bool windowsDone = false;
            for (size_t i = 0; i < m_CallList.size(); ++i)
            {
                bool afterWindows = false;
                // Windows get their turn just before the first behaviour of depth 1 or more, or
                // before the last one if there is none. With depths 0, 1, 2 the order is 0,
                // windows, 1, 2, and a behaviour at 0 that uses the event keeps it from the
                // windows.
                if (!windowsDone && (m_CallList[i]->depth >= 1 || i + 1 == m_CallList.size()))
                {
                    DoWindowsForEvent(state, true);
                    windowsDone = afterWindows = true;
                }
                CallBehaviour(*m_CallList[i], 1, d);
                if (afterWindows)
                    LayoutOrRepaintWindows(state);
                if (e.type == kGUIEventUsed)
                    break;
            }
            used = e.type == kGUIEventUsed;
        }
        // A click that nothing used takes the keyboard focus away from the control that had it.
        if (originalType == kGUIEventMouseDown && !used)
            state.keyboardControl = 0;
        // The condition groups as (already marked or used) ? 1 : 0, so a press can set the mark
        // but not clear it. Other event types leave it as it was.
        if (originalType == kGUIEventMouseDown || originalType == kGUIEventMouseUp)
            state.mouseUsed = state.mouseUsed != 0 || used ? 1 : 0;
    }

    // Focus moves only if no control used the key itself, such as a text field taking the
    // character.
    if (tab != 0 && e.type != kGUIEventUsed && !m_CallList.empty())
    {
        dynamic_array<BehaviourGUIState*> candidates(kMemTempAlloc);
        GUIWindow* focused = state.windows != nullptr ? FindGUIWindow(state.windows, state.windows->focusedWindow) : nullptr;
        // A focused window keeps the cycling inside itself; otherwise the states of the live
        // behaviours are offered in depth order.
        if (focused != nullptr)
            candidates.push_back(&focused->objectState);
        else
            for (GUICallNode* node : m_CallList)
                if (Object::IDToPointer(node->instanceID) == node->behaviour)
                    candidates.push_back(static_cast<BehaviourGUIState*>(node->behaviour->GetOrCreateGUIState()));
        state.keyboardControl = NextKeyboardControl(candidates.data(), candidates.size(), tab > 0);
    }

    // The slot takes ownership back first, since the next line reads the windows from it.
    MoveStateIntoSlot(d, state);
    ReleaseWindowHandles(m_PerDisplay[d].windows);
    m_MouseUsedLast = state.mouseUsed != 0;
    if (state.mouseUsed != 0)
        ReportMouseUsed();
    // This is how ProcessInputEvents learns that the event was used.
    event.type = e.type;
    PopGUIDisplay();
}

void GUIManager::ProcessInputEvents()
{
    GUIEventQueue& queue = GetGUIEventQueue();
    // Recorded before dispatching, because used events are erased below. A display without events
    // keeps its older one for Repaint.
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        if (const GUIEvent* last = queue.FindLastOfDisplay(d))
            m_LastEvent[d] = *last;
    dynamic_array<int32_t> usedPositions(kMemTempAlloc);
    for (int32_t i = 0; i < queue.Count(); ++i)
    {
        GUIEvent copy(queue.Get(i));
        if (copy.type == kGUIEventMouseMove)
            continue; // the GUI never sees mouse moves
        if (copy.type == kGUIEventMouseDown || copy.type == kGUIEventMouseUp || copy.type == kGUIEventKeyDown)
            m_CursorFlashTime[ClampDisplay(copy.displayIndex)] = RealTime();
        DoGUIEvent(copy, true);
        if (copy.type == kGUIEventUsed)
            usedPositions.push_back(i);
    }
    // Erased from the back so that earlier positions stay right: with 1 and 3 used, removing 1
    // first would shift the event at 3 to 2.
    for (size_t i = usedPositions.size(); i-- > 0;)
        queue.Erase(usedPositions[i]);
}

void GUIManager::Repaint(int32_t display)
{
    const int32_t d = ClampDisplay(display);
    // Cleared before the pass, so the flag is on afterwards only if something sets it again during
    // this repaint.
    if (InputManager* input = GetInputManagerIfExists())
        input->SetTextFieldInput(false);
    // The repaint borrows the other fields of the display's last event; working on a copy leaves
    // the stored one unchanged.
    GUIEvent copy(m_LastEvent[d]);
    copy.type = kGUIEventRepaint;
    copy.displayIndex = d;
    DoGUIEvent(copy, false);
}

// ---- Module life -----------------------------------------------------------------------------------

void RegisterIMGUIModule()
{
    EngineCallbacks& callbacks = GetEngineCallbacks();
    callbacks.moduleTypeRegistration.Register(&NothingToRegister);
    callbacks.initializeModules.Register(&InitializeIMGUIModule);
    callbacks.cleanupModules.Register(&CleanupIMGUIModule);
}

void InitializeIMGUIModule()
{
    // A second call does nothing, which also keeps the hooks from being registered twice.
    if (s_Module != nullptr)
        return;
    s_Module = ORVEX_NEW(IMGUIModule, kMemManager)();
    SetIMGUIModule(s_Module);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    loop[kPlayerLoopIMGUIBeginFrame] = &ProcessGUIInputEvents;
    loop.StoreIndexedHook(kPlayerLoopIMGUIDisplayRenderHook, &RepaintDisplay);
    s_Manager = ORVEX_NEW(GUIManager, kMemManager)();
    ResetGUIDisplayStates();
    for (int32_t d = 0; d < kGUIDisplayCount; ++d)
        GetGUIDisplayState(d);
    GetSharedGUIState();
    SetGUIClipRepaintHook(&ApplyGUIClipToDevice);
    // The GUI's suspend and resume stand in the two spare lists kept for them; nothing in the
    // Player raises either.
    GetGlobalCallbacks().spareHook18.Register(&SuspendGUI);
    GetGlobalCallbacks().spareHook23.Register(&ResumeGUI);
}

void CleanupIMGUIModule()
{
    if (s_Module == nullptr)
        return;
    // Hooks are withdrawn before the manager and module they lead to are deleted.
    GetGlobalCallbacks().spareHook23.Unregister(&ResumeGUI);
    GetGlobalCallbacks().spareHook18.Unregister(&SuspendGUI);
    SetGUIClipRepaintHook(nullptr);
    PlayerLoopCallbacks& loop = GetPlayerLoopCallbacks();
    // The slot is cleared only while it still holds this module's function, so a hook installed by
    // someone else stays in place; the same goes for the render hook and the module pointer below.
    if (loop[kPlayerLoopIMGUIBeginFrame] == &ProcessGUIInputEvents)
        loop[kPlayerLoopIMGUIBeginFrame] = nullptr;
    if (loop[kPlayerLoopIMGUIDisplayRenderHook] == reinterpret_cast<PlayerLoopFunction>(&RepaintDisplay))
        loop[kPlayerLoopIMGUIDisplayRenderHook] = nullptr;
    ResetGUIDisplayStates();
    ORVEX_DELETE(s_Manager, kMemManager);
    s_Manager = nullptr;
    if (GetIMGUIModule() == s_Module)
        SetIMGUIModule(nullptr);
    ORVEX_DELETE(s_Module, kMemManager);
    s_Module = nullptr;
}

GUIManager* GetGUIManager() { return s_Manager; }

void ProcessGUIInputEvents()
{
    if (s_Manager != nullptr)
        s_Manager->ProcessInputEvents();
}

void RepaintDisplay(int32_t display)
{
    if (s_Manager != nullptr)
        s_Manager->Repaint(display);
}

Object* GetDefaultGUISkinObject()
{
    // A skin that has been destroyed no longer resolves, which leads to a fresh search. A failed
    // search stores 0 again, so the next call retries.
    if (Object* kept = Object::IDToPointer(s_DefaultSkin))
        return kept;
    Object* found = FindBuiltinResource(GetBuiltinResources(), MonoBehaviour::GetTypeStatic(), core::string(kGameSkinName));
    s_DefaultSkin = found != nullptr ? found->GetInstanceID() : 0;
    return found;
}

float GetCursorFlashOffset()
{
    if (s_Manager == nullptr)
        return 0.0f;
    return s_Manager->GetCursorFlashTime(GetActiveGUIDisplayState().GetDisplayIndex());
}
