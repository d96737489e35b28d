// The immediate-mode GUI module: the driver that turns every queued input event (player-loop slot
// 50) and one repaint per display per frame (the frame renderer's per-display GUI hook, after the
// display's cameras) into OnGUI calls of the script behaviours listed with the GUI manager: a
// layout pass first (behaviours using automatic layout, then windows), then the event itself,
// input front to back until a control uses it, repaint back to front, windows at their depth.
// It also cycles keyboard focus with Tab, removes used events from the engine's input queue,
// keeps the cursor-flash clock and finds the default skin. Stands on the script host (behaviours,
// script calls), the per-display GUI state and the style drawing. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"

#include <cstdint>

class MonoBehaviour;
class Object;
class PoolAllocator;

class IMGUIModule : public IIMGUI
{
public:
    bool DoOnGUI(int32_t displayIndex, BehaviourGUIState& objectState, int32_t layoutFlag, int32_t mode, ScriptMethod* method, void* methodData,
                 int32_t instanceID) override;
    void AddBehaviour(BehaviourListNode& node) override;
    ScriptClass* GetGUIStyleClass() override;
    int32_t GetGUITargetDisplayMask(ScriptClass* scriptClass) override;
};

// One behaviour taking part in an event's layout and its later passes.
struct GUICallNode
{
    int32_t depth;
    MonoBehaviour* behaviour;
    int32_t instanceID;
};

// What survives between events for one display.
struct GUIDisplaySlot
{
    int32_t keyboardControl = 0;
    int32_t showKeyboardFocus = 1;
    GUIWindowState* windows = nullptr;          // owned
    GUINamedControls* namedControls = nullptr;  // owned
};

class GUIManager
{
public:
    GUIManager();
    ~GUIManager();
    GUIManager(const GUIManager&) = delete;
    GUIManager& operator=(const GUIManager&) = delete;

    void AddBehaviour(BehaviourListNode& node);
    bool HasBehaviours() const { return m_Behaviours.next != &m_Behaviours; }
    GUIDisplaySlot& GetSlot(int32_t display) { return m_PerDisplay[ClampDisplay(display)]; }
    float GetCursorFlashTime(int32_t display) const { return m_CursorFlashTime[ClampDisplay(display)]; }
    const GUIEvent& GetLastEvent(int32_t display) const { return m_LastEvent[ClampDisplay(display)]; }

    void ProcessInputEvents();
    void Repaint(int32_t display);
    void DoGUIEvent(GUIEvent& event, bool isInputEvent);

    static int32_t ClampDisplay(int32_t display) { return display >= 0 && display < kGUIDisplayCount ? display : 0; }

private:
    GUICallNode* NewCallNode(int32_t depth, MonoBehaviour* behaviour, int32_t instanceID);
    void ClearCallList();
    void MoveSlotIntoState(int32_t display, GUIDisplayState& state);
    void MoveStateIntoSlot(int32_t display, GUIDisplayState& state);
    bool CallBehaviour(const GUICallNode& node, int32_t layoutFlag, int32_t display);
    void PaintWindows(GUIDisplayState& state);

    BehaviourListNode m_Behaviours; // the list head: circular, owner null
    bool m_MouseUsedLast = false;
    PoolAllocator* m_CallNodePool;
    dynamic_array<GUICallNode*> m_CallList;
    dynamic_array<int32_t> m_Walk;           // the behaviours' instance IDs at the start of an event
    dynamic_array<GUICallNode> m_LayoutList;
    float m_CursorFlashTime[kGUIDisplayCount] = {};
    GUIEvent m_LastEvent[kGUIDisplayCount];
    GUIDisplaySlot m_PerDisplay[kGUIDisplayCount];
};

// Module life: the engine-module registration adds three hooks (start, an empty one, shutdown)
// to the engine's module lists; tests start and stop the module directly.
void RegisterIMGUIModule();
void InitializeIMGUIModule();
void CleanupIMGUIModule();
// The manager, null outside module start and shutdown.
GUIManager* GetGUIManager();

// Player-loop slot 50: every queued input event of the frame except mouse moves.
void ProcessGUIInputEvents();
// The frame renderer's per-display GUI hook.
void RepaintDisplay(int32_t display);
// The built-in skin "GameSkin/GameSkin.guiskin" (a script object behind a MonoBehaviour), found
// once and kept by instance ID; null when the resources hold none.
Object* GetDefaultGUISkinObject();
// The real time of the current display's last mouse down, mouse up or key down.
float GetCursorFlashOffset();
