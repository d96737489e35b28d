#include "Runtime/PlayerLoop/GUIDisplayState.h"

#include "Runtime/Core/Logging.h"

#include <limits>

namespace guidisplaystate_detail
{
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
}

void GUIDisplayState::EndBehaviourGUI()
{
    pendingControlName = core::string();
    mouseTooltip = core::string();
    keyboardTooltip = core::string();
    m_CurrentBehaviourState = nullptr;
    --m_GUIDepth;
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

int32_t GetGUIHotControl() { return guidisplaystate_detail::s_HotControl; }
void SetGUIHotControl(int32_t controlID) { guidisplaystate_detail::s_HotControl = controlID; }
