// Helpers for the immediate-mode GUI's script tests: a behaviour GUI pass on display 0 whose
// current event is the script master event, and the style draws the GUI asked for.
#pragma once

#include "Runtime/PlayerLoop/GUIDisplayState.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Testing/ScriptApiTestSupport.h"

#include <vector>

namespace guitest
{
namespace api = OrvexEngine;

// One behaviour's GUI pass for one event: the state is the behaviour's, kept across passes so
// its controls keep their IDs. The pointer is at mouse.
class GUIPass
{
public:
    GUIPass(BehaviourGUIState& state, api::EventType type, api::Vector2 mouse = api::Vector2(0.0f, 0.0f)) : m_Display(GetGUIDisplayState(0))
    {
        api::Event::Internal_MakeMasterEventCurrent(0);
        Record().type = int64_t(type);
        Record().mousePosition = Vector2f(mouse.x, mouse.y);
        m_Display.GetClipStack().BeginFrame(Record());
        m_Display.BeginObjectOnGUI(state);
    }
    ~GUIPass()
    {
        m_Display.EndObjectOnGUI();
        m_Display.GetClipStack().ClearStack();
        m_Display.SetCurrentEvent(nullptr);
    }
    GUIPass(const GUIPass&) = delete;
    GUIPass& operator=(const GUIPass&) = delete;

    static GUIEvent& Record() { return *static_cast<GUIEvent*>(api::Event::get_current()->m_Ptr); }

private:
    GUIDisplayState& m_Display;
};

// A style draw the GUI asked for.
struct Drawn
{
    void* style;
    api::Rect position;
    int32_t controlID;
};
inline std::vector<Drawn>& DrawnStyles()
{
    static std::vector<Drawn> drawn;
    return drawn;
}
inline void RecordDraw(void* style, const api::Rect* position, ScriptObject*, int32_t controlID, int32_t)
{
    DrawnStyles().push_back(Drawn{ style, *position, controlID });
}
// Style draws go to DrawnStyles for the scope's life (the runtime must already run).
struct RecordStyleDraws
{
    RecordStyleDraws()
    {
        DrawnStyles().clear();
        scriptapitest::FakeNative("OrvexEngine.GUIStyle::INTERNAL_CALL_Internal_Draw2", &RecordDraw);
    }
};
} // namespace guitest
