/*
 * Turns absolute mouse positions into the coordinates of the innermost clip, hands out control IDs
 * that repeat from event to event, and tracks which display is active. Within an event, BeginFrame
 * lays down a root clip; Push, Pop and SetMatrix then all end in ApplyClip, which rewrites the
 * event for the record on top, and EndFrame puts the absolute values back. Between
 * BeginObjectOnGUI and EndObjectOnGUI, GetControlID walks the bound object's ID list and notes the
 * neighbours of the focused control, which NextKeyboardControl later reads across objects. The
 * display states and the shared state are statics made on first use and live until
 * ResetGUIDisplayStates.
 */
#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/PlayerLoop/GUIEventFilter.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace guidisplaystate_detail
{
SharedGUIState* s_Shared = nullptr;
GUIClipRepaintHook s_RepaintHook = nullptr;
// Holds the indices as they were pushed, without a range check; GetGUIDisplayState maps bad ones
// to display 0 on lookup.
int32_t s_DisplayStack[kGUIDisplayStackDepth];
int32_t s_DisplayStackDepth = 0;

// (x, y, 0, 1) through m with the projective divide; (0, 0) when w is (almost) zero.
Vector2f TransformPoint(const Matrix4x4f& m, const Vector2f& p)
{
    const float x = m.Get(0, 0) * p.x + m.Get(0, 1) * p.y + m.Get(0, 3);
    const float y = m.Get(1, 0) * p.x + m.Get(1, 1) * p.y + m.Get(1, 3);
    const float w = m.Get(3, 0) * p.x + m.Get(3, 1) * p.y + m.Get(3, 3);
    if (std::fabs(w) > 0.0000001f)
        return Vector2f(x / w, y / w);
    return Vector2f(0.0f, 0.0f);
}

// A neutral record: no offsets, identity matrices, scale 1. The caller still has to fill in
// visibleRect and screenRect.
GUIClipRecord MakeRecord()
{
    GUIClipRecord record;
    record.scrollOffset = record.globalScrollOffset = record.renderOffset = Vector2f(0.0f, 0.0f);
    record.userMatrix.SetIdentity();
    record.clipMatrix.SetIdentity();
    record.scale = 1.0f;
    return record;
}

// One raw block of kGUIDisplayCount states built by placement new, so it must be taken down by
// explicit destructor calls and FreeMemory, not by a delete.
GUIDisplayState* s_States = nullptr;
} // namespace guidisplaystate_detail

using namespace guidisplaystate_detail;

SharedGUIState& GetSharedGUIState()
{
    if (s_Shared == nullptr)
        s_Shared = ORVEX_NEW(SharedGUIState, kMemManager)();
    return *s_Shared;
}

void SetGUIClipRepaintHook(GUIClipRepaintHook hook) { s_RepaintHook = hook; }

// ---- Clip stack ---------------------------------------------------------------------------------

GUIClipStack::GUIClipStack()
    : m_Records(kMemDynamicArray), m_AbsoluteMousePosition(0.0f, 0.0f), m_AbsolutePreviousMousePosition(0.0f, 0.0f),
      m_VisibleRect(0.0f, 0.0f, 0.0f, 0.0f), m_MouseInside(false), m_PixelsPerPoint(1.0f)
{
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_CombinedMatrix.SetIdentity();
    m_InverseCombinedMatrix.SetIdentity();
}

void GUIClipStack::BeginFrame(GUIEvent& event)
{
    m_AbsoluteMousePosition = event.mousePosition;
    // Both absolute positions have to be taken before ApplyClip below, which overwrites the
    // event's position and delta with local ones.
    m_AbsolutePreviousMousePosition = event.mousePosition - event.delta;
    m_Matrix.SetIdentity();
    m_InverseMatrix.SetIdentity();
    m_CombinedMatrix.SetIdentity();
    m_InverseCombinedMatrix.SetIdentity();
    // Also discards records that an unbalanced earlier frame left behind.
    m_Records.clear();
    GUIClipRecord root = MakeRecord();
    root.visibleRect = root.screenRect = Rectf(-10000.0f, -10000.0f, 40000.0f, 40000.0f);
    // Cancels the rectangle's origin: Unclip subtracts -10000 + 10000 = 0, so points pass through
    // unchanged. globalScrollOffset stays 0, so nested records do not inherit the 10000.
    root.scrollOffset = Vector2f(10000.0f, 10000.0f);
    m_Records.push_back(root);
    ApplyClip(event, m_Records.back());
}

void GUIClipStack::EndFrame(GUIEvent& event)
{
    const bool checked = event.type != kGUIEventIgnore && event.type != kGUIEventUsed;
    if (checked && m_Records.size() != 1)
    {
        if (m_Records.size() < 2)
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            // Leaves before the restore below, so the event keeps the position and delta it has
            // now.
            return;
        }
        ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
    }
    // Removes a single record even when several are left; BeginFrame clears the rest.
    if (!m_Records.empty())
        m_Records.pop_back();
    event.mousePosition = m_AbsoluteMousePosition;
    // Gives back the delta BeginFrame saw, since the previous position was computed as position
    // minus delta. This holds for a scroll amount too.
    event.delta = m_AbsoluteMousePosition - m_AbsolutePreviousMousePosition;
}

// Converts r from the parent's local coordinates to absolute ones, cuts it to the parent's visible
// area and makes the result the top record. With resetOffset the GUI matrix determines the
// rectangle and offsets instead of the parent's scrolling alone.
void GUIClipStack::Push(GUIEvent& event, const Rectf& r, const Vector2f& scrollOffset, const Vector2f& renderOffset, bool resetOffset)
{
    if (m_Records.empty())
    {
        ErrorString("GUIClip pushing empty stack not allowed.");
        return;
    }
    const GUIClipRecord parent = m_Records.back();
    const Rectf& pv = parent.visibleRect;
    Vector2f s = scrollOffset;
    // A record pushed partly outside its parent keeps its children where they were: what is cut
    // off its left or top edge moves into its scroll offset.
    float x = r.x + pv.x + parent.scrollOffset.x;
    // Example: the parent is visible from x = 100 with scroll 0 and r.x is -30. Then x is 70, s.x
    // drops by 30 and x becomes 100; local 0 still lies at 100 - 30 = 70.
    if (x < pv.x)
    {
        s.x += x - pv.x;
        x = pv.x;
    }
    float y = r.y + pv.y + parent.scrollOffset.y;
    if (y < pv.y)
    {
        s.y += y - pv.y;
        y = pv.y;
    }
    const float right = std::min(parent.scrollOffset.x + pv.x + r.x + r.width, pv.x + pv.width);
    // The max keeps the width from going negative. In a parent spanning 100 to 300, a rectangle
    // placed at 350 has right = 300 and gets width 350 - 350 = 0.
    const float width = std::max(right, x) - x;
    const float bottom = std::min(parent.scrollOffset.y + pv.y + r.y + r.height, pv.y + pv.height);
    const float height = std::max(bottom, y) - y;

    // Matrices and scale start neutral here; they are not taken over from the parent.
    GUIClipRecord record = MakeRecord();
    record.screenRect = r;
    if (!resetOffset)
    {
        record.visibleRect = Rectf(x, y, width, height);
        record.scrollOffset = s;
        record.globalScrollOffset = parent.globalScrollOffset + s;
        record.renderOffset = parent.renderOffset + renderOffset;
    }
    else
    {
        // The record undoes the GUI matrix's scale and translation.
        const float sx = 1.0f / (m_Matrix.Get(0, 0) + 0.000001f);
        // The small addend keeps the quotient finite when the matrix scale is 0.
        const float sy = 1.0f / (m_Matrix.Get(1, 1) + 0.000001f);
        // Replaces the caller's scroll offset and the edge correction made above.
        s = Vector2f(m_Matrix.Get(0, 3) * sx, m_Matrix.Get(1, 3) * sy);
        // Scales the rectangle about its centre. With a matrix scale of 2, x = 10 and width = 100
        // become x = 35 and width = 50, and the centre stays at 60.
        record.visibleRect = Rectf(x + width * (1.0f - sx) * 0.5f, y + height * (1.0f - sy) * 0.5f, width * sx, height * sy);
        record.scrollOffset = s;
        record.globalScrollOffset = s + parent.globalScrollOffset;
        record.renderOffset = renderOffset + s + Vector2f(record.visibleRect.x, record.visibleRect.y);
    }
    m_Records.push_back(record);
    ApplyClip(event, m_Records.back());
}

// Refuses to remove the root, so a surplus pop cannot leave controls without coordinates.
// ApplyClip then recomputes the mouse position, delta and visible area for the parent.
void GUIClipStack::Pop(GUIEvent& event)
{
    if (m_Records.size() < 2)
    {
        ErrorString("Invalid GUIClip stack popping");
        return;
    }
    m_Records.pop_back();
    ApplyClip(event, m_Records.back());
}

void GUIClipStack::SetMatrix(GUIEvent& event, const Matrix4x4f& m)
{
    // Inverts into a local first, so a refused matrix leaves both m_Matrix and its inverse as they
    // were.
    Matrix4x4f inverse;
    if (!Matrix4x4f::InvertFull(m, inverse))
    {
        ErrorString("Ignoring invalid matrix assinged to GUI.matrix - the matrix needs to be invertible. Did you scale by 0 on Z-axis?");
        return;
    }
    m_Matrix = m;
    m_InverseMatrix = inverse;
    if (!m_Records.empty())
        ApplyClip(event, m_Records.back());
}

// Refreshes everything derived from the top record. The record passed in must be the top one,
// because Unclip reads m_Records.back() and not this argument.
void GUIClipStack::ApplyClip(GUIEvent& event, const GUIClipRecord& record)
{
    // Points are multiplied as columns, so userMatrix acts first and the GUI matrix second. The
    // inverse has to be ready before the mouse is transformed below.
    m_CombinedMatrix = m_Matrix * record.userMatrix;
    if (!Matrix4x4f::InvertFull(m_CombinedMatrix, m_InverseCombinedMatrix))
        m_InverseCombinedMatrix.SetIdentity();
    const Vector2f mouse = TransformPoint(m_InverseCombinedMatrix, m_AbsoluteMousePosition);
    // Tested without the scroll offset, since visibleRect is stored in coordinates that do not
    // include it.
    m_MouseInside = record.visibleRect.Contains(mouse.x, mouse.y);
    event.mousePosition = Unclip(m_AbsoluteMousePosition);
    // A scroll wheel's delta is the scroll amount, not a movement.
    if (event.type != kGUIEventScrollWheel)
        event.delta = event.mousePosition - Unclip(m_AbsolutePreviousMousePosition);
    // With a scroll of -30 and a visible width of 50, the record shows local x from 30 to 80.
    m_VisibleRect = Rectf(-record.scrollOffset.x, -record.scrollOffset.y, record.visibleRect.width, record.visibleRect.height);
    if (event.type == kGUIEventRepaint && s_RepaintHook != nullptr)
        s_RepaintHook(record, m_CombinedMatrix, m_PixelsPerPoint, m_VisibleRect);
}

Vector2f GUIClipStack::Unclip(const Vector2f& point) const
{
    if (m_Records.empty())
        return Vector2f(0.0f, 0.0f);
    const GUIClipRecord& top = m_Records.back();
    const Vector2f p = TransformPoint(m_InverseCombinedMatrix, point);
    // With the clip visible from x = 100 and a scroll of -30, a transformed x of 120 becomes 120 -
    // 70 = 50.
    return Vector2f(p.x - (top.visibleRect.x + top.scrollOffset.x), p.y - (top.visibleRect.y + top.scrollOffset.y));
}

// ---- Display state ------------------------------------------------------------------------------

GUIDisplayState::GUIDisplayState(int32_t displayIndex)
    : color(1, 1, 1, 1), backgroundColor(1, 1, 1, 1), contentColor(1, 1, 1, 1), scratchEvent(displayIndex), m_OwnEvent(displayIndex),
      m_CurrentEvent(&m_OwnEvent), m_DisplayIndex(displayIndex)
{
}

// Deletes whatever list the pointer holds, so a borrowed one must be detached before the state is
// destroyed.
GUIDisplayState::~GUIDisplayState()
{
    if (namedControls != nullptr)
        ORVEX_DELETE(namedControls, kMemManager);
}

void GUIDisplayState::BeginObjectOnGUI(BehaviourGUIState& state)
{
    m_ObjectGUIState = &state;
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    depth = 1;
    // Rewinds the list without clearing it; the records kept from earlier events are what makes
    // the IDs repeat.
    state.idIndex = 0;
    state.firstKeyboardID = state.lastKeyboardID = state.previousKeyboardID = state.nextKeyboardID = -1;
    state.foundCurrent = false;
    state.tabState = BehaviourGUIState::kLookingForCurrent;
    ++m_GUIDepth;
}

void GUIDisplayState::EndObjectOnGUI()
{
    // A name that no control has taken must not pass to the first control of the next object.
    nextControlName.clear();
    mouseTooltip.Clear();
    mouseTooltipRect = Rectf();
    keyboardTooltip.Clear();
    m_ObjectGUIState = nullptr;
    --m_GUIDepth;
}

// The width of -1 tells the overload that there is no rectangle to record.
int32_t GUIDisplayState::GetControlID(int32_t hint, int32_t focusType) { return GetControlID(hint, focusType, Rectf(-1.0f, -1.0f, -1.0f, -1.0f)); }

int32_t GUIDisplayState::GetControlID(int32_t hint, int32_t focusType, const Rectf& rect)
{
    BehaviourGUIState* state = m_ObjectGUIState;
    if (state == nullptr)
        return MakeUniqueGUIControlID();
    const int64_t type = GetCurrentEvent().type;
    // Returns before touching idIndex or the pending name, so a used event disturbs neither.
    if (type == kGUIEventUsed)
        return -1;
    const bool keyboard = IsKeyboardFocusable(focusType);
    dynamic_array<GUIControlRecord>& list = state->idList;
    int32_t id = 0;
    // Searches only forward from the last match. With hints A, B, C stored, asking for A and then
    // C skips B; asking for B after that finds nothing and appends a new record. Equal hints are
    // told apart by their order of calls.
    for (size_t i = size_t(std::max(state->idIndex, 0)); i < list.size(); ++i)
        if (list[i].hint == hint)
        {
            state->idIndex = int32_t(i + 1);
            id = list[i].controlID;
            break;
        }
    // Zero can mean "not found" because MakeUniqueGUIControlID gives out values from 1 up.
    if (id == 0)
    {
        id = MakeUniqueGUIControlID();
        list.push_back(GUIControlRecord{ hint, id, keyboard, -1.0f, -1.0f, -1.0f, -1.0f });
        // Moves past the new record at the end, so later requests in this pass find no older
        // records and get new IDs as well.
        state->idIndex = int32_t(list.size());
    }
    // Collects the neighbours of the focused control in call order. With controls 1, 2, 3 and
    // focus on 2, first and previous become 1, next becomes 3 and last becomes 3.
    if (type == kGUIEventKeyDown && enabled != 0 && keyboard)
    {
        if (state->tabState == BehaviourGUIState::kLookingForCurrent)
        {
            if (state->firstKeyboardID == -1)
                state->firstKeyboardID = id;
            if (id == keyboardControl)
            {
                state->tabState = BehaviourGUIState::kFoundCurrent;
                state->foundCurrent = true;
            }
            else
                state->previousKeyboardID = id;
        }
        else if (state->tabState == BehaviourGUIState::kFoundCurrent)
        {
            state->nextKeyboardID = id;
            state->tabState = BehaviourGUIState::kFoundNext;
        }
        state->lastKeyboardID = id;
    }
    if (rect.width != -1.0f && type != kGUIEventLayout && keyboard && state->idIndex > 0)
    {
        // Both the replay and the append leave idIndex one past this control's record, so the
        // entry before it is the right one.
        GUIControlRecord& record = list[size_t(state->idIndex - 1)];
        record.x = rect.x;
        record.y = rect.y;
        record.width = rect.width;
        record.height = rect.height;
    }
    // A passive control leaves the name pending, so it goes to the next control that is not
    // passive.
    if (focusType != kGUIFocusPassive && !nextControlName.empty())
    {
        SetNamedControl(nextControlName, id);
        nextControlName.clear();
    }
    return id;
}

int32_t GUIDisplayState::GetEventTypeForState(const GUIEvent& event) const
{
    GUIEventFilterState filter;
    filter.enabled = enabled != 0;
    filter.mouseInsideClip = m_ClipStack.IsMouseInside();
    return FilterGUIEventType(filter, int32_t(event.type));
}

int32_t GUIDisplayState::GetTypeForControl(const GUIEvent& event, int32_t controlID) const
{
    GUIEventFilterState filter;
    filter.enabled = enabled != 0;
    filter.mouseInsideClip = m_ClipStack.IsMouseInside();
    // The hot control is shared by all displays, while the keyboard control belongs to this one.
    filter.hotControl = GetGUIHotControl();
    filter.keyboardControl = keyboardControl;
    return FilterGUIEventTypeForControl(filter, int32_t(event.type), controlID);
}

void GUIDisplayState::SetNamedControl(const core::string& name, int32_t controlID)
{
    if (namedControls == nullptr)
        namedControls = ORVEX_NEW(GUINamedControls, kMemManager)(kMemManager);
    GUINamedControls& named = *namedControls;
    // Goes backwards so that an erase does not shift unvisited entries. Both the ID and the name
    // stay unique: setting b for ID 1 in a list of a = 1 and b = 2 removes both and leaves b = 1.
    for (size_t i = named.size(); i-- > 0;)
        if (named[i].controlID == controlID || named[i].name == name)
            named.erase(named.begin() + i);
    named.push_back(GUINamedControl{ name, controlID, runningWindowID });
}

int32_t GUIDisplayState::GetNamedControl(const core::string& name) const
{
    if (namedControls != nullptr)
        for (const GUINamedControl& entry : *namedControls)
            if (entry.name == name)
                return entry.controlID;
    return -1;
}

void GUIDisplayState::SetMouseTooltip(const char16_t* text, int32_t length, const Rectf& screenRect)
{
    mouseTooltip.Assign(text, length);
    mouseTooltipRect = screenRect;
}
void GUIDisplayState::SetKeyboardTooltip(const char16_t* text, int32_t length) { keyboardTooltip.Assign(text, length); }

GUIDisplayState& GetGUIDisplayState(int32_t displayIndex)
{
    if (s_States == nullptr)
    {
        // Raw memory, because each state needs its own index at construction and cannot be copied.
        // All are built together, so references stay valid until the reset.
        void* memory = AllocateMemory(sizeof(GUIDisplayState) * kGUIDisplayCount, alignof(GUIDisplayState), kMemManager, 0, __FILE__, __LINE__);
        s_States = static_cast<GUIDisplayState*>(memory);
        for (int32_t i = 0; i < kGUIDisplayCount; ++i)
            new (&s_States[i]) GUIDisplayState(i);
    }
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        displayIndex = 0;
    return s_States[displayIndex];
}

// References obtained earlier dangle after this call. The repaint hook stays installed.
void ResetGUIDisplayStates()
{
    if (s_States != nullptr)
    {
        for (int32_t i = 0; i < kGUIDisplayCount; ++i)
            s_States[i].~GUIDisplayState();
        FreeMemory(s_States, kMemManager);
        s_States = nullptr;
    }
    if (s_Shared != nullptr)
    {
        ORVEX_DELETE(s_Shared, kMemManager);
        s_Shared = nullptr;
    }
    s_DisplayStackDepth = 0;
}

GUIDisplayState& GetActiveGUIDisplayState()
{
    return GetGUIDisplayState(s_DisplayStackDepth > 0 ? s_DisplayStack[s_DisplayStackDepth - 1] : 0);
}

bool PushGUIDisplay(int32_t displayIndex)
{
    if (s_DisplayStackDepth >= kGUIDisplayStackDepth)
    {
        ErrorString("GUI Error: the GUI events are nested too deeply; this event is not processed.");
        // Nothing was pushed, so a pop after this would remove the entry of the enclosing
        // dispatch.
        return false;
    }
    s_DisplayStack[s_DisplayStackDepth++] = displayIndex;
    return true;
}

void PopGUIDisplay()
{
    if (s_DisplayStackDepth > 0)
        --s_DisplayStackDepth;
}

int32_t GetGUIDisplayStackDepth() { return s_DisplayStackDepth; }

int32_t MakeUniqueGUIControlID()
{
    int32_t& next = GetSharedGUIState().nextControlID;
    // Restarting at 1 avoids signed overflow and keeps IDs positive, clear of the 0 and -1 used as
    // "none".
    if (next <= 0 || next == std::numeric_limits<int32_t>::max())
        next = 1;
    return next++;
}

// Reads the fields GetControlID fills during a key-down event, so call it after the objects have
// run for that event and before BeginObjectOnGUI resets them.
int32_t NextKeyboardControl(BehaviourGUIState* const* states, size_t count, bool forward)
{
    if (count == 0)
        return 0;
    size_t owner = count;
    for (size_t i = 0; i < count; ++i)
        if (states[i]->foundCurrent)
        {
            owner = i;
            break;
        }
    if (forward)
    {
        if (owner < count && states[owner]->nextKeyboardID != -1)
            return states[owner]->nextKeyboardID;
        // Starts behind the owner and comes to it last. With three objects and owner 0 the order
        // is 1, 2, 0, so Tab on the last control of a lone object wraps to its first.
        const size_t start = owner < count ? owner + 1 : 0;
        for (size_t step = 0; step < count; ++step)
        {
            const BehaviourGUIState* s = states[(start + step) % count];
            if (s->firstKeyboardID != -1)
                return s->firstKeyboardID;
        }
        return 0;
    }
    if (owner < count && states[owner]->previousKeyboardID != -1)
        return states[owner]->previousKeyboardID;
    // From the object before the owner (the last one when there is none) backwards; the owner
    // itself comes last.
    const size_t start = owner < count ? (owner + count - 1) % count : count - 1;
    // Adding count before subtracting step keeps the unsigned index from wrapping below zero. With
    // three objects and owner 0, start is 2 and the order is 2, 1, 0.
    for (size_t step = 0; step < count; ++step)
    {
        const BehaviourGUIState* s = states[(start + count - step) % count];
        if (s->lastKeyboardID != -1)
            return s->lastKeyboardID;
    }
    return 0;
}
