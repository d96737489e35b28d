// The per-display state of the immediate-mode GUI that the behaviour GUI pass drives: for each
// display (0 to 7) its current event, its clip stack, the behaviour GUI state bound for the
// pass and the GUI depth. The immediate-mode GUI itself (controls, layout, styles) builds on
// these; the eight states exist from first use. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/PlayerLoop/GUIEvent.h"

#include <cstdint>

// What a control asked for, and got, the last time its behaviour's GUI ran: the same calls in
// the same order get the same IDs in every event pass.
struct GUIControlIDEntry
{
    int32_t hint;
    int32_t controlID;
    bool keyboard; // the control takes keyboard focus
};

// How a control takes part in keyboard focus when it asks for its ID.
enum GUIFocusType : int32_t
{
    kGUIFocusNative = 0,   // keyboard focus where the platform gives it (here: as Keyboard)
    kGUIFocusKeyboard = 1,
    kGUIFocusPassive = 2,  // never takes keyboard focus
};

// Kept by each GUI behaviour for its life and bound to a display state for one pass. The first
// six fields are reset at the start of every pass; the ID list and its position carry the
// behaviour's control IDs from pass to pass.
struct BehaviourGUIState
{
    int32_t passMode = 1;
    int32_t controlIDs[4] = { -1, -1, -1, -1 }; // 0, 1: the pass's first and last keyboard control
    bool hasLayoutEntries = false;
    dynamic_array<GUIControlIDEntry> controlIDList = dynamic_array<GUIControlIDEntry>(kMemDynamicArray);
    int32_t nextEntry = 0;
};

// The clips of one event pass. The pass starts with one top-level clip; the GUI pushes and pops
// clips inside it, and the pass checks the balance at its end.
class GUIClipStack
{
public:
    GUIClipStack();

    // Remembers the event's pointer position (and where the pointer was before its delta),
    // clears the clips and pushes the top-level clip.
    void BeginEventPass(const GUIEvent& event);
    // Checks that only the top-level clip is left (not for ignored or used events), pops it and
    // puts the event's pointer position and delta back as the pass began with.
    void EndEventPass(GUIEvent& event);
    // After a script exception: drops every clip without checking.
    void Reset();

    void Push(const Rectf& clip);
    void Pop();
    size_t GetCount() const { return m_Clips.size(); }

private:
    dynamic_array<Rectf> m_Clips;
    dynamic_array<Matrix4x4f> m_Matrices; // the GUI's matrix stack, emptied with the clips
    Vector2f m_MousePosition;
    Vector2f m_PreviousMousePosition;
};

class GUIDisplayState
{
public:
    GUIDisplayState();
    GUIDisplayState(const GUIDisplayState&) = delete;
    GUIDisplayState& operator=(const GUIDisplayState&) = delete;

    // Binds the behaviour's state for one pass: the colours white, the per-pass switches
    // (enabled, changed, the third) to 1, 0, 1, the state's first six fields reset, depth + 1.
    void BeginBehaviourGUI(BehaviourGUIState& state);
    // Drops the pending control name and the tooltips, unbinds the state, depth - 1.
    void EndBehaviourGUI();

    // The ID of the next control of the running pass. In a behaviour's own pass (depth 1) a
    // request whose hint matches the next entry of the behaviour's list, or a later one, gets that
    // entry's ID, so a control keeps its ID across the layout, input and repaint passes even when
    // controls before it come and go; a request matching none gets a new ID, inserted at the
    // list's position. Nested or outside a behaviour's pass every request gets a new ID.
    int32_t GetControlID(int32_t hint, GUIFocusType focusType);

    GUIEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    // Makes the event current (null: the display's own event again). Not owned.
    void SetCurrentEvent(GUIEvent* event) { m_CurrentEvent = event != nullptr ? event : &m_OwnEvent; }
    GUIClipStack& GetClipStack() { return m_ClipStack; }
    BehaviourGUIState* GetCurrentBehaviourState() const { return m_CurrentBehaviourState; }
    int32_t GetGUIDepth() const { return m_GUIDepth; }

    ColorRGBA color, backgroundColor, contentColor;
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t thirdSwitch = 1;
    core::string pendingControlName;
    core::string mouseTooltip;
    core::string keyboardTooltip;

private:
    GUIEvent m_OwnEvent;
    GUIEvent* m_CurrentEvent;
    GUIClipStack m_ClipStack;
    BehaviourGUIState* m_CurrentBehaviourState = nullptr;
    int32_t m_GUIDepth = 0;
    GUIDisplayState* m_PreviousActive = nullptr; // the active display before this pass began
};

enum { kGUIDisplayCount = 8 };

// The display's state; an index outside 0..7 gives display 0's.
GUIDisplayState& GetGUIDisplayState(int32_t displayIndex);
// The display whose behaviour GUI pass is running (the innermost one), display 0 outside any.
GUIDisplayState& GetActiveGUIDisplayState();
// A control ID no other control has had in this process (never 0 or -1).
int32_t MakeUniqueGUIControlID();

// The hot control, shared by every display: the control that holds the pointer (a press that
// began on it, until it lets go); 0 none.
int32_t GetGUIHotControl();
void SetGUIHotControl(int32_t controlID);
