/*
 * Turns controls without rectangles into two steps: ask GUILayoutUtility for a rectangle, then
 * pass it to the matching GUI control. The same calls run in the layout event, where groups are
 * configured, and again in later events, where the computed rectangles are used, so both must
 * issue them in the same order. Begin calls open a group that receives the controls after them and
 * End calls close it, so they must nest. Windows go through a delegate on an AutoLayoutWindow
 * record, which prepares the window's group before running the user's callback.
 */
#include "ScriptApi/Imgui/GUILayout.h"

#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUILayoutUtility.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Input/Input.h"

#include <string>

namespace OrvexEngine
{
namespace guilayout_detail
{
EventType AutoLayoutEventType()
{
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        ScriptRaiseNullReference();
    return current->get_type();
}

bool IsNoneLayoutArgument(GUIStyle* style) { return style == GUIStyle::get_none().Get(); }
bool IsNoneLayoutArgument(GUIContent* content) { return content == GUIContent::get_none().Get(); }

bool TopLevelIsVertical()
{
    const std::shared_ptr<GUILayoutGroup>& top = GUILayoutUtility::Current().topLevel;
    return !top || top->isVertical;
}

// Filled by RegisterGUILayoutClasses, which must run before the first Window call because the
// delegate's method is looked up on this class.
ScriptClass* s_AutoLayoutWindowClass = nullptr;
} // namespace guilayout_detail

using namespace guilayout_detail;

// ---- Windows -------------------------------------------------------------------------------------

AutoLayoutWindow::~AutoLayoutWindow() { delete options; }

// Copies the options, since the caller's list need only live for the call while DoWindow reads
// them when the body is invoked. The record owns the copy and deletes it in its destructor.
ScriptRef<AutoLayoutWindow> AutoLayoutWindow::New(GUI::WindowFunction* callback, Rect screenRect, GUIContent*, const GUILayoutOptions* options,
                                                  GUIStyle* style)
{
    ScriptRef<AutoLayoutWindow> window = NewScriptObject<AutoLayoutWindow>();
    window->callback = ScriptRef<GUI::WindowFunction>(callback);
    window->screenRect = screenRect;
    window->options = options != nullptr ? new GUILayoutOptions(*options) : nullptr;
    window->style = ScriptRef<GUIStyle>(style);
    return window;
}

void AutoLayoutWindow::DoWindow(int32_t windowID)
{
    GUILayoutGroup& g = *GUILayoutUtility::Current().topLevel;
    // In the layout event the group is configured before the callback adds entries to it. In other
    // events the cursor is reset first, so that the callback's controls meet those entries from
    // the start again.
    if (AutoLayoutEventType() == EventType::Layout)
    {
        g.resetCoords = true;
        g.rect = screenRect;
        if (options != nullptr)
            g.ApplyOptions(options);
        g.isWindow = true;
        g.windowID = windowID;
        g.set_style(style.Get());
    }
    else
        g.ResetCursor();
    if (callback)
        callback->Invoke(windowID);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, GUI::WindowFunction* callback, ScriptString* text, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    return Window(id, screenRect, callback, GUIContent::Temp(text), GUI::get_skin()->get_window().Get(), options);
}

Rect GUILayout::Window(int32_t id, Rect screenRect, GUI::WindowFunction* callback, GUIContent* content, GUIStyle* style, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    // The record stands between GUI::Window and the user: the delegate targets it, and its
    // DoWindow calls the user's callback with the same ID.
    ScriptRef<AutoLayoutWindow> record = AutoLayoutWindow::New(callback, screenRect, content, options, style);
    ScriptRef<ScriptDelegate> body =
        ScriptDelegateCreate(GUI::WindowFunction::GetScriptClass(), record.Get(), FindOwnMethod(s_AutoLayoutWindowClass, "DoWindow", 1));
    return GUI::Window(id, screenRect, static_cast<GUI::WindowFunction*>(body.Get()), content, style);
}

// ---- Controls ------------------------------------------------------------------------------------

void GUILayout::Label(ScriptString* text, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    GUIContent* content = GUIContent::Temp(text);
    ScriptRef<GUIStyle> style = GUI::get_skin()->get_label();
    GUI::Label(GUILayoutUtility::GetRect(content, style.Get(), options), content, style.Get());
}

bool GUILayout::Button(ScriptString* text, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    GUIContent* content = GUIContent::Temp(text);
    ScriptRef<GUIStyle> style = GUI::get_skin()->get_button();
    return GUI::Button(GUILayoutUtility::GetRect(content, style.Get(), options), content, style.Get());
}

ScriptRef<ScriptString> GUILayout::TextField(ScriptString* text, int32_t maxLength, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    // The ID is requested in every event, focused or not, so that the field keeps its place in the
    // ID sequence.
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard);
    GUIContent* content = GUIContent::Temp(text);
    const bool focused = GUIUtility::get_keyboardControl() == id;
    if (focused)
    {
        // The measured size includes the text being composed; the value does not.
        ScriptRef<ScriptString> composition = Input::get_compositionString();
        // With the value "ab" and "c" being composed, the field is measured for "abc". A null
        // value counts as empty here.
        const std::string composed = (text != nullptr ? ScriptStringToUtf8(text) : std::string()) + ScriptStringToUtf8(composition.Get());
        ScriptRef<ScriptString> shown = ScriptStringNew(composed.c_str());
        content = GUIContent::Temp(shown.Get());
    }
    ScriptRef<GUIStyle> style = GUI::get_skin()->get_textField();
    const Rect rect = GUILayoutUtility::GetRect(content, style.Get(), options);
    // Measuring refilled the shared text temporary with the composed string. The plain value goes
    // back in before the field edits it; otherwise the composition would be returned as part of
    // the value.
    if (focused)
        content = GUIContent::Temp(text);
    GUI::TextFieldCore(rect, id, content, false, maxLength, style.Get());
    return content->m_Text;
}

void GUILayout::Space(float pixels)
{
    GUIUtility::CheckOnGUI();
    ScriptRef<GUIStyle> space = GUILayoutUtility::get_spaceStyle();
    // The space has its size along the group's direction and zero across it. Space(8) in a
    // vertical group asks for 0 by 8, with a Height option of 8 that pins both height limits and
    // turns stretching off.
    if (TopLevelIsVertical())
    {
        const GUILayoutOptions options{ Height(pixels) };
        GUILayoutUtility::GetRect(0.0f, pixels, space.Get(), &options);
    }
    else
    {
        const GUILayoutOptions options{ Width(pixels) };
        GUILayoutUtility::GetRect(pixels, 0.0f, space.Get(), &options);
    }
}

void GUILayout::FlexibleSpace()
{
    GUIUtility::CheckOnGUI();
    // ExpandHeight or ExpandWidth picks the option type for the group's direction; its weight of 1
    // is replaced below.
    GUILayoutOption option = TopLevelIsVertical() ? ExpandHeight(true) : ExpandWidth(true);
    // Flexible spaces take almost all of the free room shared by stretch weights.
    option.intValue = 10000;
    const GUILayoutOptions options{ option };
    GUILayoutUtility::GetRect(0.0f, 0.0f, GUILayoutUtility::get_spaceStyle().Get(), &options);
}

void GUILayout::BeginHorizontal(const GUILayoutOptions* options) { BeginHorizontal(GUIContent::get_none().Get(), GUIStyle::get_none().Get(), options); }

void GUILayout::BeginHorizontal(GUIContent* content, GUIStyle* style, const GUILayoutOptions* options)
{
    GUILayoutGroup* g = GUILayoutUtility::BeginLayoutGroup(style, options, GUILayoutGroupType::Group);
    g->isVertical = false;
    // One argument differing from none is enough for a box. It is issued before the children, so
    // they draw over it.
    if (!IsNoneLayoutArgument(style) || !IsNoneLayoutArgument(content))
        GUI::Box(g->rect, content, style);
}

// EndLayoutGroup is told no direction, so call order alone decides which group is closed.
void GUILayout::EndHorizontal() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginVertical(const GUILayoutOptions* options) { BeginVertical(GUIContent::get_none().Get(), GUIStyle::get_none().Get(), options); }

void GUILayout::BeginVertical(GUIContent* content, GUIStyle* style, const GUILayoutOptions* options)
{
    GUILayoutGroup* g = GUILayoutUtility::BeginLayoutGroup(style, options, GUILayoutGroupType::Group);
    g->isVertical = true;
    if (!IsNoneLayoutArgument(style) || !IsNoneLayoutArgument(content))
        GUI::Box(g->rect, content, style);
}

void GUILayout::EndVertical() { GUILayoutUtility::EndLayoutGroup(); }

void GUILayout::BeginArea(Rect screenRect) { BeginArea(screenRect, GUIContent::get_none().Get(), GUIStyle::get_none().Get()); }

void GUILayout::BeginArea(Rect screenRect, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    GUILayoutGroup* g = GUILayoutUtility::BeginLayoutArea(style, GUILayoutGroupType::Group);
    if (AutoLayoutEventType() == EventType::Layout)
    {
        g->resetCoords = true;
        // Equal minimum and maximum pin the area to the requested size, whatever its contents
        // need.
        g->minWidth = g->maxWidth = screenRect.m_Width;
        g->minHeight = g->maxHeight = screenRect.m_Height;
        // Moves the left and top edges while the right and bottom edges stay. A group at (0, 0)
        // sized 100 by 50, given a screen rectangle starting at (10, 20), becomes (10, 20) sized
        // 90 by 30. The requested size is carried by the limits above, not by this rectangle.
        const float right = g->rect.m_XMin + g->rect.m_Width, bottom = g->rect.m_YMin + g->rect.m_Height;
        g->rect = Rect(screenRect.m_XMin, screenRect.m_YMin, right - screenRect.m_XMin, bottom - screenRect.m_YMin);
    }
    GUI::BeginGroup(g->rect, content, style);
}

void GUILayout::EndArea()
{
    GUIUtility::CheckOnGUI();
    // A used event leaves both the layout stack and the GUI group as they are.
    if (AutoLayoutEventType() == EventType::Used)
        return;
    LayoutCache& current = GUILayoutUtility::Current();
    if (current.layoutGroups->empty())
        RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "Stack empty.");
    // A group must remain beneath the area's own to become the top level, so a stack holding a
    // single group raises too, after that group has been popped.
    current.layoutGroups->pop_back();
    if (current.layoutGroups->empty())
        RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "Stack empty.");
    current.topLevel = current.layoutGroups->back();
    GUI::EndGroup();
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, const GUILayoutOptions* options)
{
    ScriptRef<GUISkin> skin = GUI::get_skin();
    return BeginScrollView(scrollPosition, false, false, skin->get_horizontalScrollbar().Get(), skin->get_verticalScrollbar().Get(),
                           skin->get_scrollView().Get(), options);
}

Vector2 GUILayout::BeginScrollView(Vector2 scrollPosition, bool alwaysShowHorizontal, bool alwaysShowVertical, GUIStyle* horizontalScrollbar,
                                   GUIStyle* verticalScrollbar, GUIStyle* background, const GUILayoutOptions* options)
{
    GUIUtility::CheckOnGUI();
    // The options are held back here and applied below, after the stretch defaults, so that the
    // caller's choice wins: Width(200) sets both width limits to 200 and turns the default
    // stretchWidth of 1 into 0.
    GUILayoutGroup* group = GUILayoutUtility::BeginLayoutGroup(background, nullptr, GUILayoutGroupType::ScrollGroup);
    GUILayoutScrollGroup* g = dynamic_cast<GUILayoutScrollGroup*>(group);
    if (g == nullptr)
        RaiseScriptException(ScriptGetCorlibClasses().invalidCastException, "Specified cast is not valid.");
    if (AutoLayoutEventType() == EventType::Layout)
    {
        g->resetCoords = true;
        g->isVertical = true;
        g->stretchWidth = 1;
        g->stretchHeight = 1;
        g->horizontalScrollbar = ScriptRef<GUIStyle>(horizontalScrollbar);
        g->verticalScrollbar = ScriptRef<GUIStyle>(verticalScrollbar);
        g->needsVerticalScrollbar = alwaysShowVertical;
        g->needsHorizontalScrollbar = alwaysShowHorizontal;
        g->ApplyOptions(options);
    }
    // The content's coordinates start at zero and span the group's client size. The caller has to
    // keep the returned position and pass it in again, since the group does not store it here.
    return GUI::BeginScrollView(g->rect, scrollPosition, Rect(0.0f, 0.0f, g->clientWidth, g->clientHeight), alwaysShowHorizontal, alwaysShowVertical,
                                horizontalScrollbar, verticalScrollbar, background);
}

void GUILayout::EndScrollView(bool handleScrollWheel)
{
    // Closes both halves opened by BeginScrollView; ending just one would leave later controls in
    // the wrong group or the wrong clip.
    GUILayoutUtility::EndLayoutGroup();
    GUI::EndScrollView(handleScrollWheel);
}

void RegisterGUILayoutClasses(ScriptImage* image)
{
    ScriptClass* gui = ScriptClassFromName(image, "OrvexEngine", "GUILayout");
    if (gui == nullptr)
        gui = RegisterStaticScriptClassOf<GUILayout>(image, "OrvexEngine", "GUILayout");
    s_AutoLayoutWindowClass = RegisterScriptClassOf<AutoLayoutWindow>(image, "OrvexEngine", "LayoutedWindow", nullptr, gui);
    // Window finds this method by its name and argument count, so both places must change
    // together.
    EnsureScriptMethod<&AutoLayoutWindow::DoWindow>(s_AutoLayoutWindowClass, "DoWindow", 1);
}
} // namespace OrvexEngine
