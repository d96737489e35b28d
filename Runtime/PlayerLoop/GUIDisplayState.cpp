#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include "Runtime/Core/Logging.h"

#include <limits>

namespace guidisplaystate_detail
{
GUIDisplayState* s_Active = nullptr;
int32_t s_LastUniqueID = 0;

// The top-level clip covers everything: the GUI's own clips narrow it.
constexpr float kUnbounded = std::numeric_limits<float>::max() / 4.0f;
const Rectf kTopLevelClip(-kUnbounded, -kUnbounded, 2.0f * kUnbounded, 2.0f * kUnbounded);
} // namespace guidisplaystate_detail

GUIClipStack::GUIClipStack()
    : m_Clips(kMemDynamicArray), m_Matrices(kMemDynamicArray), m_MousePosition(0, 0), m_PreviousMousePosition(0, 0)
{
}

void GUIClipStack::BeginEventPass(const GUIEvent& event)
{
    m_MousePosition = event.mousePosition;
    m_PreviousMousePosition = event.mousePosition - event.delta;
    m_Clips.clear();
    m_Matrices.clear();
    Push(guidisplaystate_detail::kTopLevelClip);
}

void GUIClipStack::EndEventPass(GUIEvent& event)
{
    if (event.type != kGUIEventIgnore && event.type != kGUIEventUsed)
    {
        if (m_Clips.size() > 1)
            ErrorString("GUI Error: You are pushing more GUIClips than you are popping. Make sure they are balanced)");
        else if (m_Clips.empty())
        {
            ErrorString("GUI Error: You are popping more GUIClips than you are pushing. Make sure they are balanced)");
            return;
        }
    }
    if (!m_Clips.empty())
        Pop();
    event.mousePosition = m_MousePosition;
    event.delta = m_MousePosition - m_PreviousMousePosition;
}

void GUIClipStack::Reset()
{
    m_Clips.clear();
    m_Matrices.clear();
}

void GUIClipStack::Push(const Rectf& clip)
{
    m_Clips.push_back(clip);
}

void GUIClipStack::Pop()
{
    if (m_Clips.empty())
        return;
    m_Clips.pop_back();
}

GUIDisplayState::GUIDisplayState()
    : color(1, 1, 1, 1), backgroundColor(1, 1, 1, 1), contentColor(1, 1, 1, 1), m_CurrentEvent(&m_OwnEvent)
{
}

void GUIDisplayState::BeginBehaviourGUI(BehaviourGUIState& state)
{
    m_CurrentBehaviourState = &state;
    color = backgroundColor = contentColor = ColorRGBA(1, 1, 1, 1);
    enabled = 1;
    changed = 0;
    thirdSwitch = 1;
    state.passMode = 1;
    for (int32_t& id : state.controlIDs)
        id = -1;
    state.hasLayoutEntries = false;
    state.nextEntry = 0;
    ++m_GUIDepth;
    m_PreviousActive = guidisplaystate_detail::s_Active;
    guidisplaystate_detail::s_Active = this;
}

void GUIDisplayState::EndBehaviourGUI()
{
    pendingControlName = core::string();
    mouseTooltip = core::string();
    keyboardTooltip = core::string();
    m_CurrentBehaviourState = nullptr;
    --m_GUIDepth;
    if (guidisplaystate_detail::s_Active == this)
        guidisplaystate_detail::s_Active = m_PreviousActive;
    m_PreviousActive = nullptr;
}

int32_t GUIDisplayState::GetControlID(int32_t hint, GUIFocusType focusType)
{
    const bool keyboard = focusType != kGUIFocusPassive;
    BehaviourGUIState* state = m_CurrentBehaviourState;
    int32_t id = 0;
    if (state == nullptr || m_GUIDepth != 1)
        id = MakeUniqueGUIControlID();
    else
    {
        dynamic_array<GUIControlIDEntry>& list = state->controlIDList;
        size_t index = size_t(state->nextEntry);
        size_t found = index;
        while (found < list.size() && list[found].hint != hint)
            ++found;
        if (found < list.size())
        {
            // Entries skipped over belonged to controls that did not come this pass: they go,
            // so the list follows what the GUI draws now.
            list.erase(list.begin() + index, list.begin() + found);
            list[index].keyboard = keyboard;
            id = list[index].controlID;
        }
        else
        {
            id = MakeUniqueGUIControlID();
            list.insert(list.begin() + index, GUIControlIDEntry{ hint, id, keyboard });
        }
        state->nextEntry = int32_t(index + 1);
        if (keyboard)
        {
            if (state->controlIDs[0] == -1)
                state->controlIDs[0] = id;
            state->controlIDs[1] = id;
        }
    }
    return id;
}

GUIDisplayState& GetGUIDisplayState(int32_t displayIndex)
{
    static GUIDisplayState* states = [] {
        GUIDisplayState* made = new GUIDisplayState[kGUIDisplayCount];
        for (int32_t i = 0; i < kGUIDisplayCount; ++i)
            made[i].GetCurrentEvent().displayIndex = i;
        return made;
    }();
    if (displayIndex < 0 || displayIndex >= kGUIDisplayCount)
        displayIndex = 0;
    return states[displayIndex];
}

namespace guidisplaystate_detail
{
int32_t s_HotControl = 0;
}

GUIDisplayState& GetActiveGUIDisplayState()
{
    return guidisplaystate_detail::s_Active != nullptr ? *guidisplaystate_detail::s_Active : GetGUIDisplayState(0);
}

int32_t MakeUniqueGUIControlID()
{
    int32_t& last = guidisplaystate_detail::s_LastUniqueID;
    last = last >= 0x7FFFFFFF || last < 0 ? 1 : last + 1;
    return last;
}

int32_t GetGUIHotControl() { return guidisplaystate_detail::s_HotControl; }
void SetGUIHotControl(int32_t controlID) { guidisplaystate_detail::s_HotControl = controlID; }
