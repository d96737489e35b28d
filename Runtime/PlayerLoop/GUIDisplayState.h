// What the immediate-mode GUI keeps between the calls of script OnGUI code: one state per
// display (0 to 7) with its current event, colours, keyboard focus, tooltips, named controls and
// clip stack; one process-wide shared state (next control ID, hot control, hover and suspend
// switches); and one behaviour GUI state per GUI-drawing behaviour or window (its control-ID
// list and Tab bookkeeping). The display whose event is being processed is the top of the
// current-display stack. The GUI module (Runtime/IMGUI) drives these; the object model and the
// input code below the script host use them. Main thread only.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Core/UTF16String.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/PlayerLoop/GUIEvent.h"

#include <cstdint>

struct GUIWindowState;

// How a control takes part in keyboard focus when it asks for its ID: types 1 and above 2 take
// keyboard focus (and Tab traversal), 0 and 2 do not.
enum GUIFocusType : int32_t
{
    kGUIFocusNative = 0,
    kGUIFocusKeyboard = 1,
    kGUIFocusPassive = 2,
};
inline bool IsKeyboardFocusable(int32_t focusType) { return focusType == kGUIFocusKeyboard || focusType > kGUIFocusPassive; }

// One process-wide record, made on first use.
struct SharedGUIState
{
    int32_t nextControlID = 1; // never reset: IDs are never reused within a run
    int32_t hotControl = 0;    // the control that owns the mouse; 0 none
    bool hoverAllowed = true;  // cleared while the mouse is over another window
    bool suspended = false;    // no OnGUI runs while set
};
SharedGUIState& GetSharedGUIState();

// A control's record in its behaviour's ID list (28 bytes): the IDs are replayed across the
// events of a frame by hint.
struct GUIControlRecord
{
    int32_t hint;
    int32_t controlID;
    bool keyboard; // keyboard-focusable
    float x, y, width, height; // -1 until recorded
};
static_assert(sizeof(GUIControlRecord) == 28, "a control record is 28 bytes");

// The GUI state of one behaviour or window: made on first request, kept for its life.
struct BehaviourGUIState
{
    enum { kLookingForCurrent = 1, kFoundCurrent = 2, kFoundNext = 3 };
    int32_t tabState = kLookingForCurrent;
    int32_t firstKeyboardID = -1;
    int32_t lastKeyboardID = -1;
    int32_t previousKeyboardID = -1;
    int32_t nextKeyboardID = -1;
    bool foundCurrent = false; // the current keyboard control lies in this object
    dynamic_array<GUIControlRecord> idList = dynamic_array<GUIControlRecord>(kMemDynamicArray);
    int32_t idIndex = 0;
};

// One record of the clip stack (188 bytes, 47 floats).
struct GUIClipRecord
{
    Rectf visibleRect;          // after clipping by the parent, in absolute GUI coordinates
    Rectf screenRect;           // as pushed, relative to the parent
    Vector2f scrollOffset;      // reduced when the left or top edge was clipped
    Vector2f globalScrollOffset;
    Vector2f renderOffset;
    Matrix4x4f userMatrix;
    Matrix4x4f clipMatrix;      // multiplied into the clip-texture matrix
    float scale;
};
static_assert(sizeof(GUIClipRecord) == 188, "a clip record is 47 floats");

// On repaint events the top record loads the device: viewport, matrices and the clip-texture
// matrix. The device lies above this library; the GUI module installs the step (null: nothing).
typedef void (*GUIClipRepaintHook)(const GUIClipRecord& record, const Matrix4x4f& combinedMatrix, float pixelsPerPoint,
                                   const Rectf& localVisibleRect);
void SetGUIClipRepaintHook(GUIClipRepaintHook hook);

// The clip stack and the GUI matrix of one display. The top record defines the coordinates
// controls work in: the current event's mouse position and delta are rewritten into it, and the
// mouse-inside flag that filters events is computed from it.
class GUIClipStack
{
public:
    GUIClipStack();

    // Remembers the event's absolute mouse position, resets the matrices, empties the stack and
    // pushes the root record, under which local and absolute coordinates coincide.
    void BeginFrame(GUIEvent& event);
    // Checks the balance (not for ignored or used events), drops the root and restores the
    // event's absolute mouse position and delta.
    void EndFrame(GUIEvent& event);
    void Push(GUIEvent& event, const Rectf& screenRect, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset);
    void Pop(GUIEvent& event);
    // GUI.matrix: refused with an error when m has no inverse.
    void SetMatrix(GUIEvent& event, const Matrix4x4f& m);
    void ApplyClip(GUIEvent& event, const GUIClipRecord& record);
    // A point of absolute GUI coordinates in the top record's coordinates; (0, 0) without one.
    Vector2f Unclip(const Vector2f& point) const;
    // After a script exception: no balance check.
    void ClearStack() { m_Records.clear(); }

    size_t GetCount() const { return m_Records.size(); }
    const GUIClipRecord* GetTop() const { return m_Records.empty() ? nullptr : &m_Records.back(); }
    const Matrix4x4f& GetMatrix() const { return m_Matrix; }
    const Matrix4x4f& GetInverseMatrix() const { return m_InverseMatrix; }
    const Matrix4x4f& GetCombinedMatrix() const { return m_CombinedMatrix; }
    // The top record's visible area in its own coordinates.
    const Rectf& GetVisibleRect() const { return m_VisibleRect; }
    bool IsMouseInside() const { return m_MouseInside; }
    const Vector2f& GetAbsoluteMousePosition() const { return m_AbsoluteMousePosition; }
    // Scale of the top record (1 with an empty stack): text layouts are made at this scale.
    float GetTopScale() const { return m_Records.empty() ? 1.0f : m_Records.back().scale; }
    void SetPixelsPerPoint(float value) { m_PixelsPerPoint = value; }

private:
    dynamic_array<GUIClipRecord> m_Records;
    Matrix4x4f m_Matrix;
    Matrix4x4f m_InverseMatrix;
    Matrix4x4f m_CombinedMatrix;
    Matrix4x4f m_InverseCombinedMatrix;
    Vector2f m_AbsoluteMousePosition;
    Vector2f m_AbsolutePreviousMousePosition;
    Rectf m_VisibleRect;
    bool m_MouseInside;
    float m_PixelsPerPoint;
};

// A named control: name -> control ID and the window whose function was running (-1 none).
struct GUINamedControl
{
    core::string name;
    int32_t controlID;
    int32_t windowID;
};
typedef dynamic_array<GUINamedControl> GUINamedControls;

class GUIDisplayState
{
public:
    explicit GUIDisplayState(int32_t displayIndex = 0);
    ~GUIDisplayState();
    GUIDisplayState(const GUIDisplayState&) = delete;
    GUIDisplayState& operator=(const GUIDisplayState&) = delete;

    // Makes the object state current for one OnGUI: colours white, enabled, not changed, depth 1,
    // its ID list read from the start and its Tab bookkeeping reset; GUI depth + 1.
    void BeginObjectOnGUI(BehaviourGUIState& state);
    // Frees the next-control name and the tooltips, unbinds the object state, GUI depth - 1.
    void EndObjectOnGUI();

    // The next control's ID: replayed from the object state's list by hint (the same calls in
    // the same order get the same IDs in every event), fresh outside any OnGUI, -1 in a used
    // event. With a rectangle the record keeps it for keyboard-focusable controls.
    int32_t GetControlID(int32_t hint, int32_t focusType);
    int32_t GetControlID(int32_t hint, int32_t focusType, const Rectf& rect);

    // The event type as controls see it (disabled GUI, mouse outside the clip).
    int32_t GetEventTypeForState(const GUIEvent& event) const;
    // The event type as the control of that ID sees it (the hot and keyboard controls keep theirs).
    int32_t GetTypeForControl(const GUIEvent& event, int32_t controlID) const;

    // Names the control; an earlier name of the same ID goes.
    void SetNamedControl(const core::string& name, int32_t controlID);
    int32_t GetNamedControl(const core::string& name) const; // -1 when unknown
    // The tooltip under the mouse and the screen rectangle of what published it.
    void SetMouseTooltip(const char16_t* text, int32_t length, const Rectf& screenRect);
    void SetKeyboardTooltip(const char16_t* text, int32_t length);

    GUIEvent& GetCurrentEvent() { return *m_CurrentEvent; }
    const GUIEvent& GetCurrentEvent() const { return *m_CurrentEvent; }
    // Points the state at an event (not owned); null: its own event record again.
    void SetCurrentEvent(GUIEvent* event) { m_CurrentEvent = event != nullptr ? event : &m_OwnEvent; }
    GUIClipStack& GetClipStack() { return m_ClipStack; }
    const GUIClipStack& GetClipStack() const { return m_ClipStack; }
    BehaviourGUIState* GetCurrentBehaviourState() const { return m_ObjectGUIState; }
    void SetCurrentBehaviourState(BehaviourGUIState* state) { m_ObjectGUIState = state; }
    int32_t GetGUIDepth() const { return m_GUIDepth; }
    void SetGUIDepth(int32_t depth) { m_GUIDepth = depth; }
    float GetPixelsPerPoint() const { return m_PixelsPerPoint; }
    void SetPixelsPerPoint(float value)
    {
        m_PixelsPerPoint = value;
        m_ClipStack.SetPixelsPerPoint(value);
    }
    int32_t GetDisplayIndex() const { return m_DisplayIndex; }

    int32_t keyboardControl = 0;
    GUINamedControls* namedControls = nullptr; // borrowed from the GUI manager for an event, or owned here
    GUIWindowState* windows = nullptr;         // present only while an event is processed
    ColorRGBA color, backgroundColor, contentColor;
    int32_t enabled = 1;
    int32_t changed = 0;
    int32_t depth = 0;
    int32_t showKeyboardFocus = 1;
    core::string nextControlName; // empty: none
    UTF16String mouseTooltip;
    Rectf mouseTooltipRect;
    UTF16String keyboardTooltip;
    int32_t mouseUsed = 0;
    int32_t runningWindowID = -1; // the window whose function is running
    GUIEvent scratchEvent; // the repaint pass's copy; its display index is the state's

private:
    GUIEvent m_OwnEvent;
    GUIEvent* m_CurrentEvent;
    GUIClipStack m_ClipStack;
    BehaviourGUIState* m_ObjectGUIState = nullptr;
    int32_t m_GUIDepth = 0;
    float m_PixelsPerPoint = 1.0f;
    int32_t m_DisplayIndex;
};

enum { kGUIDisplayCount = 8, kGUIDisplayStackDepth = 128 };

// The display's state; an index outside 0..7 gives display 0's.
GUIDisplayState& GetGUIDisplayState(int32_t displayIndex);
// Destroys the eight states and the shared state (module shutdown); the next use makes new ones.
void ResetGUIDisplayStates();
// The state of the display whose event is being processed (the top of the current-display
// stack), display 0 when none is. Every GUI internal call starts here.
GUIDisplayState& GetActiveGUIDisplayState();
inline GUIDisplayState& GetGUIState() { return GetActiveGUIDisplayState(); }
// Around every event dispatch. A push beyond kGUIDisplayStackDepth logs an error and answers
// false: the caller skips that dispatch (and does not pop).
bool PushGUIDisplay(int32_t displayIndex);
void PopGUIDisplay();
int32_t GetGUIDisplayStackDepth();

// A control ID no other control has had in this process.
int32_t MakeUniqueGUIControlID();
// The hot control of the shared state.
inline int32_t GetGUIHotControl() { return GetSharedGUIState().hotControl; }
inline void SetGUIHotControl(int32_t controlID) { GetSharedGUIState().hotControl = controlID; }

// Tab traversal over the object states of one event (in call order): the control after (or
// before) the current keyboard control, wrapping across objects; 0 when none is focusable.
int32_t NextKeyboardControl(BehaviourGUIState* const* states, size_t count, bool forward);
