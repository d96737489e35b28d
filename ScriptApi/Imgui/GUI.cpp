/*
 * Draws immediate-mode controls and feeds them input: a control runs again for each event, takes
 * an ID from GUIUtility, and then acts on the type of the current Event. Little is kept between
 * events: the GUIStatics fields, the hot and keyboard control IDs, and per-ID state objects such
 * as TextFieldEditor and ScrollViewState. Because IDs come from call order and hints, a control
 * has to request the same IDs for each event, even for parts it does not draw. BeginGroup and
 * BeginScrollView push a clip that EndGroup and EndScrollView pop, so the calls must be paired and
 * nested. RegisterGUIClasses has to run first, since it registers the classes and fills the
 * statics.
 */
#include "ScriptApi/Imgui/GUI.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/ScriptCollections.h"
#include "ScriptApi/Imgui/Event.h"
#include "ScriptApi/Imgui/GUILayout.h"
#include "ScriptApi/Imgui/GUILayoutUtility.h"
#include "ScriptApi/Imgui/GUIUtility.h"
#include "ScriptApi/Imgui/SliderHandler.h"
#include "ScriptApi/Imgui/TextFieldEditor.h"
#include "ScriptApi/Input/Input.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Input/TouchScreenKeyboard.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/TextGenerator.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace OrvexEngine
{
namespace gui_detail
{
// The names whose hashes seed each control kind's ID requests.
const char* const kControlKindNames[kGUIControlKindCount] = { "Box", "repeatButton", "Toggle", "ButtonGrid", "Slider", "BeginGroup", "scrollView" };
constexpr int64_t kGUITicksPerMillisecond = 10000;

// GUI's static fields. Never released: nothing is freed while the process exits.
struct GUIStatics
{
    // Distance one scrollbar button step moves the value. It stays 0 until StaticConstructor sets
    // 10.
    float scrollStepSize = 0.0f;
    // ID of the scrollbar whose step button is being held, or 0 when none is. ScrollbarStepButton
    // compares against it to tell a new press from a continued one.
    int32_t scrollControlID = 0;
    // ID of the text field that last opened a touch keyboard, or -1 for none. Zero is not the
    // empty value here, so StaticConstructor has to set it.
    int32_t hotTextField = 0;
    // Indexed by GUIControlKind, so the order of kControlKindNames must follow that enum.
    int32_t controlHashes[kGUIControlKindCount] = {};
    int32_t scrollTroughSide = 0;
    // Earliest time at which a held step button may step again.
    DateTime nextScrollStepTime{ 0 };
    // Null until a skin is applied and again after ClearSkin. Read it through get_skin, which
    // fills in the default, unless null is acceptable.
    ScriptStatic<GUISkin> currentSkin;
    // Used as a stack: BeginScrollView appends a state and EndScrollView removes the last one, so
    // the last entry is the innermost open view.
    ScriptStatic<ScriptList> scrollViewStates;
};
GUIStatics& GetGUIStatics()
{
    static GUIStatics* statics = new GUIStatics();
    return *statics;
}

// Null until RegisterGUIClasses registers the delegate type.
ScriptClass* s_WindowFunctionClass = nullptr;

// The string hash the hints are made with: over the name's UTF-16 units, so the same names give
// the same hints on every platform and run.
int32_t HintHash(const char* name)
{
    // This is 32-bit FNV-1a, xor before multiply, except that each step takes a whole 16-bit unit
    // instead of a byte. The arithmetic is unsigned because it is meant to wrap, which would be
    // undefined for a signed type.
    uint32_t hash = 2166136261u;
    for (const char* p = name; *p != '\0'; ++p)
    {
        // Going through uint8_t stops a negative char from being sign-extended into the upper
        // byte. Widening a byte gives the right UTF-16 unit for ASCII names, which the control
        // names are.
        hash ^= uint32_t(uint16_t(uint8_t(*p)));
        hash *= 16777619u;
    }
    return int32_t(hash);
}

// Works in ticks and keeps the kind of the given time. For example, 250 milliseconds adds 250 *
// 10000 = 2500000 ticks.
DateTime GUILater(DateTime time, int64_t milliseconds) { return DateTime::FromTicks(time.get_Ticks() + milliseconds * kGUITicksPerMillisecond, time.get_Kind()); }

// Raises a null reference when there is no current event, so callers use the result without
// testing it.
ScriptRef<Event> CurrentGUIEvent()
{
    ScriptRef<Event> current = Event::get_current();
    if (!current)
        ScriptRaiseNullReference();
    return current;
}

// Hands the same pointer back, so the check can sit inside the expression that uses the style.
GUIStyle* RequireStyle(GUIStyle* style)
{
    if (style == nullptr)
        ScriptRaiseNullReference();
    return style;
}

// Compares identity with the shared none object, not contents. A separately created style that
// happens to be empty is therefore not none and is still drawn.
bool IsNoneArgument(GUIStyle* style) { return style == GUIStyle::get_none().Get(); }
bool IsNoneArgument(GUIContent* content) { return content == GUIContent::get_none().Get(); }

// Null content and null text both give an empty string, so callers need not tell them apart.
std::u16string ContentText(const GUIContent* content)
{
    if (content == nullptr || !content->m_Text)
        return std::u16string();
    return std::u16string(content->m_Text->Chars(), size_t(content->m_Text->m_Length));
}

// Puts a new string into the content instead of editing the old one, so the string the caller
// passed in keeps its characters.
void SetContentText(GUIContent* content, const std::u16string& text) { content->m_Text = ScriptStringNewUtf16(text.data(), text.size()); }

// value clamped to low..high, the minimum tested first.
float ClampScrollbarValue(float value, float low, float high) { return value < low ? low : (value > high ? high : value); }
// A value below 0 gives 0, otherwise it is capped at the bound (a bound below 0 is kept).
float ClampScrollPosition(float value, float bound) { return value < 0.0f ? 0.0f : std::min(value, bound); }

// Finds a companion style by name in the current skin: a scrollbar style named "bar" with the
// suffix "thumb" looks up "barthumb". A custom scrollbar style therefore needs matching part
// styles in the skin that is current when it is drawn.
ScriptRef<GUIStyle> ScrollbarPartStyle(GUIStyle* style, const char* suffix)
{
    const std::string name = ScriptStringToUtf8(RequireStyle(style)->get_name().Get()) + suffix;
    return GUI::get_skin()->GetStyle(name.c_str());
}
} // namespace gui_detail

using namespace gui_detail;

// ---- GUIClip ---------------------------------------------------------------------------------------

void GUIClip::Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset)
{
    // The structs cross the internal call by address and the bool as a 32-bit integer. The
    // pointers refer to the by-value parameters, which live until the call returns.
    ORVEX_ICALL("OrvexEngine.GUIClip::INTERNAL_CALL_Internal_Push(OrvexEngine.Rect&,OrvexEngine.Vector2&,OrvexEngine.Vector2&,System.Boolean)",
                void(Rect*, Vector2*, Vector2*, int32_t))(&screenRect, &scrollOffset, &renderOffset, resetOffset ? 1 : 0);
}

void GUIClip::Pop() { ORVEX_ICALL("OrvexEngine.GUIClip::Internal_Pop()", void())(); }

// ---- Statics ---------------------------------------------------------------------------------------

ScriptClass* GUI::WindowFunction::GetScriptClass() { return s_WindowFunctionClass; }

void GUI::WindowFunction::Invoke(int32_t id)
{
    // Arguments are passed as an array of addresses, one per parameter, so this holds a pointer to
    // id and not its value.
    void* args[] = { &id };
    ScriptDelegateInvoke(this, args);
}

ScriptRef<GUI::WindowFunction> GUI::WindowFunction::Combine(WindowFunction* a, WindowFunction* b)
{
    // Both inputs are WindowFunction delegates, which is what makes the downcast of the combined
    // delegate valid.
    ScriptRef<ScriptDelegate> combined = ScriptDelegateCombine(a, b);
    return ScriptRef<WindowFunction>(static_cast<WindowFunction*>(combined.Get()));
}

// Sets the starting values that differ from zero and computes the ID hints. Until it has run,
// every control kind has the hint 0 and scrollbar steps move nothing.
void GUI::StaticConstructor()
{
    GUIStatics& s = GetGUIStatics();
    s.scrollStepSize = 10.0f;
    s.hotTextField = -1;
    for (int32_t i = 0; i < kGUIControlKindCount; ++i)
        s.controlHashes[i] = HintHash(kControlKindNames[i]);
    s.scrollViewStates.ref = NewScriptList(ScriptGetCorlibClasses().object);
    s.nextScrollStepTime = GetNow();
    s.scrollTroughSide = 0;
}

float GUI::get_scrollStepSize() { return GetGUIStatics().scrollStepSize; }
int32_t GUI::get_scrollControlID() { return GetGUIStatics().scrollControlID; }
void GUI::set_scrollControlID(int32_t value) { GetGUIStatics().scrollControlID = value; }
int32_t GUI::get_hotTextField() { return GetGUIStatics().hotTextField; }
void GUI::set_hotTextField(int32_t value) { GetGUIStatics().hotTextField = value; }
int32_t GUI::GetControlKindHash(GUIControlKind kind) { return GetGUIStatics().controlHashes[int32_t(kind)]; }
ScriptRef<ScriptList> GUI::get_scrollViewStates()
{
    GUIStatics& s = GetGUIStatics();
    // Creates the list on demand, so callers get a usable stack even when StaticConstructor has
    // not made one yet.
    if (!s.scrollViewStates.ref)
        s.scrollViewStates.ref = NewScriptList(ScriptGetCorlibClasses().object);
    return s.scrollViewStates.ref;
}
int32_t GUI::get_scrollTroughSide() { return GetGUIStatics().scrollTroughSide; }
void GUI::set_scrollTroughSide(int32_t value) { GetGUIStatics().scrollTroughSide = value; }
DateTime GUI::get_nextScrollStepTime() { return GetGUIStatics().nextScrollStepTime; }
void GUI::set_nextScrollStepTime(DateTime value) { GetGUIStatics().nextScrollStepTime = value; }

// Reading the skin can change state: with no usable current skin it applies the default one, which
// also activates it.
ScriptRef<GUISkin> GUI::get_skin()
{
    GUIUtility::CheckOnGUI();
    if (!Object::op_Implicit(GetGUIStatics().currentSkin.ref.Get()))
        ApplySkin(nullptr);
    return GetGUIStatics().currentSkin.ref;
}

void GUI::set_skin(GUISkin* value)
{
    GUIUtility::CheckOnGUI();
    ApplySkin(value);
}

// Makes the skin current, falling back to the default when none is given. It does not call
// CheckOnGUI itself; get_skin and set_skin do that before coming here, while CallWindowDelegate
// calls it directly.
void GUI::ApplySkin(GUISkin* skin)
{
    ScriptRef<GUISkin> applied(skin);
    if (!Object::op_Implicit(skin))
        applied = GUIUtility::GetDefaultSkin();
    // Stored before the null check, so when there is no default skin either, the old skin is
    // already dropped by the time the exception is raised.
    GetGUIStatics().currentSkin.ref = applied;
    if (!applied)
        ScriptRaiseNullReference(); // no skin at all: nothing to make current
    applied->Activate();
}

// Activates nothing; the next get_skin finds no skin and applies the default.
void GUI::ClearSkin() { GetGUIStatics().currentSkin.ref = nullptr; }

bool GUI::get_changed() { return ORVEX_ICALL("OrvexEngine.GUI::get_changed()", int32_t())() != 0; }
void GUI::set_changed(bool value) { ORVEX_ICALL("OrvexEngine.GUI::set_changed(System.Boolean)", void(int32_t))(value ? 1 : 0); }
void GUI::set_contentColor(Color value) { ORVEX_ICALL("OrvexEngine.GUI::INTERNAL_set_contentColor(OrvexEngine.Color&)", void(Color*))(&value); }
bool GUI::get_usePageScrollbars() { return ORVEX_ICALL("OrvexEngine.GUI::get_usePageScrollbars()", int32_t())() != 0; }
void GUI::InternalRepaintEditorWindow() { ORVEX_ICALL("OrvexEngine.GUI::InternalRepaintEditorWindow()", void())(); }

DateTime GUI::GetNow() { return DateTime::get_Now(); }

// ---- Labels, boxes and buttons ---------------------------------------------------------------------

void GUI::Label(Rect position, ScriptString* text)
{
    GUIUtility::CheckOnGUI();
    Label(position, GUIContent::Temp(text), get_skin()->get_label().Get());
}

void GUI::Label(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The native side takes the style's raw pointer, so a null style has to be caught here, before
    // m_Ptr is read.
    DoLabel(position, content, RequireStyle(style)->m_Ptr);
}

void GUI::DoLabel(Rect position, GUIContent* content, void* style)
{
    ORVEX_ICALL("OrvexEngine.GUI::INTERNAL_CALL_DoLabel(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)", void(Rect*, ScriptObject*, void*))(
        &position, content, style);
}

void GUI::Box(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The ID is taken for every event although only Repaint uses it. Taking it inside the test
    // below would shift the IDs of the controls that follow between one event and the next.
    const int32_t id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::Box), FocusType::Passive);
    if (CurrentGUIEvent()->get_type() == EventType::Repaint)
        RequireStyle(style)->Draw(position, content, id);
}

bool GUI::Button(Rect position, ScriptString* text)
{
    GUIUtility::CheckOnGUI();
    return Button(position, GUIContent::Temp(text), get_skin()->get_button().Get());
}

bool GUI::Button(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    return DoButton(position, content, RequireStyle(style)->m_Ptr);
}

bool GUI::DoButton(Rect position, GUIContent* content, void* style)
{
    return ORVEX_ICALL("OrvexEngine.GUI::INTERNAL_CALL_DoButton(OrvexEngine.Rect&,OrvexEngine.GUIContent,System.IntPtr)",
                       int32_t(Rect*, ScriptObject*, void*))(&position, content, style) != 0;
}

// Reports being held rather than being clicked: it returns true at each Repaint while the button
// is hot and the pointer is over it, and once more on a release inside. A press itself returns
// false, so the caller sees the first true at the following Repaint.
bool GUI::RepeatButton(Rect position, GUIContent* content, GUIStyle* style, FocusType focus)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::RepeatButton), focus, position);
    ScriptRef<Event> current = CurrentGUIEvent();
    const bool inside = position.Contains(current->get_mousePosition());
    switch (current->GetTypeForControl(id))
    {
        case EventType::MouseDown:
            if (inside)
            {
                // Becoming the hot control is what lets the later MouseUp and Repaint events
                // recognize that this button was the one pressed.
                GUIUtility::set_hotControl(id);
                current->Use();
            }
            return false;
        case EventType::MouseUp:
            // The release is consumed even when the pointer has left the button, so the hot
            // control is cleared. Only a release inside counts as pressed.
            if (GUIUtility::get_hotControl() == id)
            {
                GUIUtility::set_hotControl(0);
                current->Use();
                return inside;
            }
            return false;
        case EventType::Repaint:
            RequireStyle(style)->Draw(position, content, id, false);
            return id == GUIUtility::get_hotControl() && inside;
        default: return false;
    }
}

// ---- Sliders and scrollbars ------------------------------------------------------------------------

float GUI::Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz, int32_t id)
{
    GUIUtility::CheckOnGUI();
    // An ID of 0 means the caller has none. Scrollbar passes its own, so the slider does not take
    // a second ID and the scrollbar's sequence stays at three.
    if (id == 0)
        id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::Slider), FocusType::Passive, position);
    SliderHandler handler(position, value, size, start, end, slider, thumb, horiz, id);
    return handler.Handle();
}

// The three part styles are looked up again on each call, so a change of skin takes effect at
// once.
float GUI::HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style)
{
    return Scrollbar(position, value, size, leftValue, rightValue, style, ScrollbarPartStyle(style, "thumb").Get(), ScrollbarPartStyle(style, "leftbutton").Get(),
                     ScrollbarPartStyle(style, "rightbutton").Get(), true);
}

float GUI::VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style)
{
    return Scrollbar(position, value, size, topValue, bottomValue, style, ScrollbarPartStyle(style, "thumb").Get(), ScrollbarPartStyle(style, "upbutton").Get(),
                     ScrollbarPartStyle(style, "downbutton").Get(), false);
}

// Lays out a slider between two step buttons and returns the new value. It takes three IDs, one
// with the slider hint and then two with the repeat button hint; takeBarIDs in BeginScrollView
// copies that sequence, so the two must be changed together.
float GUI::Scrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb, GUIStyle* leftButton,
                     GUIStyle* rightButton, bool horiz)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::Slider), FocusType::Passive, position);
    RequireStyle(leftButton);
    RequireStyle(rightButton);
    Rect track, first, second;
    if (horiz)
    {
        const float a = leftButton->get_fixedWidth(), b = rightButton->get_fixedWidth();
        // The buttons take their fixed size off each end. With x 0, width 100 and buttons 15 wide,
        // the track runs from 15 to 85, the first button from 0 to 15 and the second from 85 to
        // 100.
        track = Rect(position.m_XMin + a, position.m_YMin, position.m_Width - a - b, position.m_Height);
        first = Rect(position.m_XMin, position.m_YMin, a, position.m_Height);
        second = Rect(position.m_XMin + position.m_Width - b, position.m_YMin, b, position.m_Height);
    }
    else
    {
        const float a = leftButton->get_fixedHeight(), b = rightButton->get_fixedHeight();
        track = Rect(position.m_XMin, position.m_YMin + a, position.m_Width, position.m_Height - a - b);
        first = Rect(position.m_XMin, position.m_YMin, position.m_Width, a);
        second = Rect(position.m_XMin, position.m_YMin + position.m_Height - b, position.m_Width, b);
    }
    value = Slider(track, value, size, leftValue, rightValue, slider, thumb, horiz, id);
    ScriptRef<Event> current = CurrentGUIEvent();
    // Read after the slider has run and before the buttons do. Together with the Used test below,
    // it detects a release that one of the step buttons consumed; one consumed by the slider no
    // longer reads as MouseUp here.
    const bool wasMouseUp = current->get_type() == EventType::MouseUp;
    // Handles reversed ranges. From 0 to 100 the first button subtracts 10; from 100 to 0 it adds
    // 10, so it still moves toward leftValue.
    const float direction = leftValue < rightValue ? 1.0f : -1.0f;
    if (ScrollbarStepButton(id, first, leftButton))
        value -= get_scrollStepSize() * direction;
    if (ScrollbarStepButton(id, second, rightButton))
        value += get_scrollStepSize() * direction;
    // Forgets the held scrollbar, so the next press steps at once instead of waiting for the
    // repeat time. This has to follow both buttons, because a release also counts as pressed and
    // may set the ID again.
    if (wasMouseUp && current->get_type() == EventType::Used)
        set_scrollControlID(0);
    // The value marks the start of the visible part, so the upper limit is reduced by its size.
    // For a range of 0 to 300 and size 100 the limit is 200, and a step from 195 to 205 ends at
    // 200.
    const float low = std::min(leftValue, rightValue), high = std::max(leftValue, rightValue) - size;
    return ClampScrollbarValue(value, low, high);
}

// Turns a held button into timed steps: one at once, the next after 250 ms, then one at most every
// 30 ms. Both buttons of a scrollbar share its ID and therefore the same timer.
bool GUI::ScrollbarStepButton(int32_t scrollbarControlID, Rect position, GUIStyle* style)
{
    const bool pressed = RepeatButton(position, GUIContent::get_none().Get(), style, FocusType::Passive);
    // RepeatButton reports a hold during Repaint, so another repaint is requested each time.
    // Without it, holding the mouse still might produce no further steps.
    if (CurrentGUIEvent()->get_type() == EventType::Repaint)
        InternalRepaintEditorWindow();
    if (!pressed)
        return false;
    const DateTime now = GetNow();
    // A different ID means a new press, which steps without looking at the timer.
    if (get_scrollControlID() != scrollbarControlID)
    {
        set_scrollControlID(scrollbarControlID);
        set_nextScrollStepTime(GUILater(now, 250));
        return true;
    }
    if (now.get_Ticks() >= get_nextScrollStepTime().get_Ticks())
    {
        // Counted from now and not from the previous due time, so a late repaint gives a single
        // step instead of a burst that catches up.
        set_nextScrollStepTime(GUILater(now, 30));
        return true;
    }
    return false;
}

// ---- Text fields -----------------------------------------------------------------------------------

ScriptRef<ScriptString> GUI::TextField(Rect position, ScriptString* text, int32_t maxLength, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    // The hint is 0, so text fields share no control kind hash; call order and position are what
    // tell them apart.
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, position);
    GUIContent* content = GUIContent::Temp(text);
    TextFieldCore(position, id, content, false, maxLength, style);
    // TextFieldCore edits the content in place. The result can differ from the input even without
    // typing, because text over maxLength is cut.
    return content->m_Text;
}

// The content holds mask characters during some events and the real password during others, so the
// field must learn whether its text was really edited before it returns the content.
ScriptRef<ScriptString> GUI::PasswordField(Rect position, ScriptString* password, char16_t maskChar, int32_t maxLength, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(0, FocusType::Keyboard, position);
    ScriptRef<ScriptString> shown = PasswordMask(password, maskChar);
    GUIContent* content = GUIContent::Temp(shown.Get());
    // The changed flag is shared by the controls, so it is saved and cleared here to isolate this
    // field's own change, then merged back below. Leaving it set would make an earlier control's
    // change look like an edit of the password.
    const bool wasChanged = get_changed();
    set_changed(false);
    // A non-null secure text is what marks the field as a password field, so a null password is
    // passed as an empty string.
    TextFieldCore(position, id, content, false, maxLength, style, password != nullptr ? password : ScriptStringNew("").Get(), maskChar);
    // Without an edit the original object is returned. Returning the content instead would replace
    // the password with its mask on Repaint and MouseDown.
    ScriptRef<ScriptString> result = get_changed() ? content->m_Text : ScriptRef<ScriptString>(password);
    set_changed(wasChanged || get_changed());
    return result;
}

// Masks for Repaint, where the text is shown, and for MouseDown, where the cursor is placed
// against the shown glyphs. Other events get the real text, so key edits apply to the password:
// "abc" with '*' becomes "***" on Repaint but stays "abc" on KeyDown.
ScriptRef<ScriptString> GUI::PasswordMask(ScriptString* password, char16_t maskChar)
{
    const EventType type = CurrentGUIEvent()->get_type();
    if (type != EventType::Repaint && type != EventType::MouseDown)
        return ScriptRef<ScriptString>(password);
    // One mask character per UTF-16 unit keeps cursor indexes the same in masked and real text.
    // Null counts as length 0.
    const std::u16string mask(password != nullptr ? size_t(password->m_Length) : 0u, maskChar);
    return ScriptStringNewUtf16(mask.data(), mask.size());
}

// Shared by plain and password fields. It loads the field's stored editor with the current text
// and settings, passes the event to the touch or desktop handler, and leaves the resulting text in
// content.
void GUI::TextFieldCore(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style, ScriptString* secureText,
                        char16_t maskChar)
{
    GUIUtility::CheckOnGUI();
    if (content == nullptr)
        ScriptRaiseNullReference();
    // A negative maxLength means no limit, while 0 allows no text at all. With a limit of 5,
    // "abcdefg" becomes "abcde".
    if (maxLength >= 0 && content->m_Text && content->m_Text->m_Length > maxLength)
        SetContentText(content, ContentText(content).substr(0, size_t(maxLength)));
    // The editor is looked up by ID, which is how cursor and selection survive from one event to
    // the next. If the ID shifted, the field would pick up another editor's state.
    ScriptRef<TextFieldEditor> editor = GUIStateObjects::GetStateObjectOf<TextFieldEditor>(id);
    // The caller owns the text, so the editor is reloaded from it for each event and anything the
    // caller did not keep is lost.
    editor->set_text(content->m_Text.Get());
    editor->SaveBackup();
    editor->set_position(position);
    editor->style = ScriptRef<GUIStyle>(RequireStyle(style));
    editor->multiline = multiline;
    editor->controlID = id;
    editor->isPasswordField = secureText != nullptr;
    editor->DetectFocusChange();
    if (TouchScreenKeyboard::get_isSupported())
        TouchTextFieldEvents(position, id, content, multiline, maxLength, style, secureText, maskChar, editor.Get());
    else
        DesktopTextFieldEvents(position, id, content, multiline, maxLength, style, editor.Get());
    // Runs after the event was handled, so the scroll offset follows the cursor's new place. The
    // early returns in the desktop handler still come back here.
    editor->UpdateScrollOffsetIfNeeded(CurrentGUIEvent().Get());
}

// The system keyboard does the editing here. A press inside the field opens it, and each Repaint
// copies its text into content until it reports done.
void GUI::TouchTextFieldEvents(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                               ScriptString* secureText, char16_t maskChar, TextFieldEditor* editor)
{
    ScriptRef<Event> current = CurrentGUIEvent();
    switch (current->get_type())
    {
        case EventType::Repaint:
        {
            if (editor->touchKeyboard)
            {
                std::u16string text;
                if (ScriptRef<ScriptString> typed = editor->touchKeyboard->get_text())
                    text.assign(typed->Chars(), size_t(typed->m_Length));
                if (maxLength >= 0 && int32_t(text.size()) > maxLength)
                    text.resize(size_t(maxLength));
                SetContentText(content, text);
                // The changed flag is raised once, when the keyboard is done. Until then the typed
                // text shows in content without being reported as a change, so PasswordField goes
                // on returning the old password.
                if (editor->touchKeyboard->get_done())
                {
                    editor->touchKeyboard = nullptr;
                    set_changed(true);
                }
            }
            // The mask is swapped in just for drawing, then the kept text is restored so the
            // caller does not receive mask characters for what was typed.
            ScriptRef<ScriptString> kept = content->m_Text;
            if (secureText != nullptr)
                content->m_Text = PasswordMask(content->m_Text.Get(), maskChar);
            RequireStyle(style)->Draw(position, content, id, false);
            content->m_Text = kept;
            break;
        }
        case EventType::MouseDown:
            if (position.Contains(current->get_mousePosition()))
            {
                GUIUtility::set_hotControl(id);
                const int32_t hot = get_hotTextField();
                // Another field may still hold the keyboard it opened; dropping that reference
                // stops it from copying the keyboard's text into its own content.
                if (hot != -1 && hot != id)
                    if (ScriptRef<ScriptObject> other = GUIStateObjects::QueryStateObject(ScriptClassGetTypeObject(ScriptClassOf<TextFieldEditor>()), hot))
                        static_cast<TextFieldEditor*>(other.Get())->touchKeyboard = nullptr;
                set_hotTextField(id);
                if (GUIUtility::get_keyboardControl() != id)
                    GUIUtility::set_keyboardControl(id);
                // For a password the content is masked during MouseDown, so the keyboard is opened
                // with the secure text instead; otherwise the user would be editing the mask.
                editor->touchKeyboard = TouchScreenKeyboard::Open(secureText != nullptr ? secureText : content->m_Text.Get(),
                                                                  TouchScreenKeyboardType::Default, true, multiline, secureText != nullptr);
                current->Use();
            }
            break;
        default: break;
    }
}

// Translates mouse and key events into editor calls. Edits set the local changed flag, and the
// code after the switch copies the editor's text back; the returns inside KeyDown skip that part.
void GUI::DesktopTextFieldEvents(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                 TextFieldEditor* editor)
{
    ScriptRef<Event> current = CurrentGUIEvent();
    bool changed = false;
    switch (current->get_type())
    {
        case EventType::MouseDown:
            if (position.Contains(current->get_mousePosition()))
            {
                GUIUtility::set_hotControl(id);
                GUIUtility::set_keyboardControl(id);
                editor->hasFocus = true;
                // The cursor is placed first, because the word and paragraph selections below
                // start from it.
                editor->MoveCursorToPosition(current->get_mousePosition());
                ScriptRef<GUISettings> settings = get_skin()->get_settings();
                const int32_t clicks = current->get_clickCount();
                if (clicks == 2 && settings->get_doubleClickSelectsWord())
                {
                    editor->SelectCurrentWord();
                    editor->SetDragSnap(DragSnap::Word);
                    editor->SetDragSelectsWholeUnits(true);
                }
                if (clicks == 3 && settings->get_tripleClickSelectsLine())
                {
                    editor->SelectCurrentParagraph();
                    editor->SetDragSelectsWholeUnits(true);
                    editor->SetDragSnap(DragSnap::Paragraph);
                }
                current->Use();
            }
            break;
        case EventType::MouseDrag:
            // Tests the hot control and not the pointer position, so a selection keeps growing
            // when the drag leaves the field.
            if (GUIUtility::get_hotControl() == id)
            {
                if (current->get_shift())
                    editor->MoveCursorToPosition(current->get_mousePosition());
                else
                    editor->SelectToPosition(current->get_mousePosition());
                current->Use();
            }
            break;
        case EventType::MouseUp:
            if (GUIUtility::get_hotControl() == id)
            {
                editor->SetDragSelectsWholeUnits(false);
                GUIUtility::set_hotControl(0);
                current->Use();
            }
            break;
        case EventType::KeyDown:
        {
            // Keys belong to the field with keyboard focus; the others leave the event untouched
            // for it.
            if (GUIUtility::get_keyboardControl() != id)
                return;
            // The editor gets the key before it is treated as a character. A key it handles is
            // reported as a change, whatever it did to the text.
            if (editor->HandleKeyEvent(current.Get()))
            {
                current->Use();
                changed = true;
                content->m_Text = editor->get_text();
                break;
            }
            const char16_t c = current->get_character();
            // Tab is neither inserted nor consumed, so it stays available to other code.
            if (current->get_keyCode() == 9 || c == u'\t')
                return;
            // In a single-line field a newline is left unused for the caller to act on, unless Alt
            // is held, in which case it is inserted.
            if (c == u'\n' && !multiline && !current->get_alt())
                return;
            ScriptRef<Font> font = RequireStyle(style)->get_font();
            if (!Object::op_Implicit(font.Get()))
                font = get_skin()->get_font();
            // Characters the font lacks are not inserted. Newline is exempt because it needs no
            // glyph.
            if ((Object::op_Implicit(font.Get()) && font->HasCharacter(c)) || c == u'\n')
            {
                editor->Insert(c);
                changed = true;
                break;
            }
            // Key events without a character are consumed. If an input method is composing, the
            // selected text is removed first, since the composition replaces it.
            if (c == 0)
            {
                ScriptRef<ScriptString> composition = Input::get_compositionString();
                if (composition && composition->m_Length > 0)
                {
                    editor->ReplaceSelection(std::u16string());
                    changed = true;
                }
                current->Use();
            }
            break;
        }
        case EventType::Repaint:
            // A focused field is drawn by its editor, which adds the cursor; any other field is
            // drawn as plain styled text.
            if (GUIUtility::get_keyboardControl() != id)
                RequireStyle(style)->Draw(position, content, id, false);
            else
                editor->DrawWithCursor(content->m_Text.Get());
            break;
        default: break;
    }
    if (GUIUtility::get_keyboardControl() == id)
        GUIUtility::set_textFieldInput(true);
    if (changed)
    {
        set_changed(true);
        content->m_Text = editor->get_text();
        // The limit is applied again because the edit may have gone past it. Only content is cut;
        // the editor is brought back in line when TextFieldCore reloads it at the next event.
        if (maxLength >= 0 && content->m_Text && content->m_Text->m_Length > maxLength)
            SetContentText(content, ContentText(content).substr(0, size_t(maxLength)));
        current->Use();
    }
}

// ---- Groups, scroll views and windows --------------------------------------------------------------

void GUI::BeginGroup(Rect position, GUIContent* content, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::BeginGroup), FocusType::Passive);
    // When both arguments are none, the group merely clips: nothing is drawn and the mouse is not
    // claimed. Otherwise a pointer over the group marks the mouse as used.
    if (!IsNoneArgument(content) || !IsNoneArgument(style))
    {
        ScriptRef<Event> current = CurrentGUIEvent();
        if (current->get_type() == EventType::Repaint)
            RequireStyle(style)->Draw(position, content, id, false);
        else if (position.Contains(current->get_mousePosition()))
            GUIUtility::set_mouseUsed(true);
    }
    // Pushed for every event type, with or without a background, because EndGroup pops without
    // checking.
    GUIClip::Push(position, Vector2(0.0f, 0.0f), Vector2(0.0f, 0.0f), false);
}

void GUI::EndGroup()
{
    GUIUtility::CheckOnGUI();
    GUIClip::Pop();
}

// Opens a clipped, scrolled area and returns the scroll position, which the caller must pass in
// again next time. It decides which bars are needed, draws them, and leaves a ScrollViewState on
// the stack for EndScrollView.
Vector2 GUI::BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                             GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background)
{
    GUIUtility::CheckOnGUI();
    const int32_t id = GUIUtility::GetControlID(GetControlKindHash(GUIControlKind::ScrollView), FocusType::Passive);
    ScriptRef<ScrollViewState> state = GUIStateObjects::GetStateObjectOf<ScrollViewState>(id);
    // EndScrollView handles the wheel after this method has returned its position, so it stores
    // the new one in the state. It is picked up here once, at the next event, in place of the
    // caller's value.
    if (state->apply)
    {
        scrollPosition = state->scrollPosition;
        state->apply = false;
    }
    state->position = position;
    state->scrollPosition = scrollPosition;
    state->viewRect = viewRect;
    // Starts at the full size and is narrowed below for each bar shown. EndScrollView uses it to
    // limit wheel scrolling.
    state->visibleRect = Rect(viewRect.m_XMin, viewRect.m_YMin, position.m_Width, position.m_Height);
    ListAdd(get_scrollViewStates().Get(), state.Get());
    Rect clip = position;
    ScriptRef<Event> current = CurrentGUIEvent();
    const EventType type = current->get_type();
    const int32_t sliderHint = GetControlKindHash(GUIControlKind::Slider);
    const int32_t repeatHint = GetControlKindHash(GUIControlKind::RepeatButton);
    // Takes the three IDs a Scrollbar call would take, in the same order, for a bar that is not
    // drawn.
    auto takeBarIDs = [&] {
        GUIUtility::GetControlID(sliderHint, FocusType::Passive);
        GUIUtility::GetControlID(repeatHint, FocusType::Passive);
        GUIUtility::GetControlID(repeatHint, FocusType::Passive);
    };
    if (type == EventType::Layout)
    {
        // The bars' IDs, so that every event takes the same sequence.
        takeBarIDs();
        takeBarIDs();
    }
    else if (type != EventType::Used)
    {
        bool needsH = alwaysShowHorizontal, needsV = alwaysShowVertical;
        RequireStyle(horizontalScrollbar);
        RequireStyle(verticalScrollbar);
        // Space a bar takes from the view: its thickness plus the margin on the side facing the
        // content.
        const float barH = horizontalScrollbar->get_fixedHeight() + float(horizontalScrollbar->get_margin()->get_top());
        const float barV = verticalScrollbar->get_fixedWidth() + float(verticalScrollbar->get_margin()->get_left());
        auto addHorizontal = [&] {
            clip.m_Height -= barH;
            state->visibleRect.m_Height = clip.m_Height;
            needsH = true;
        };
        if (needsH || viewRect.m_Width > clip.m_Width)
            addHorizontal();
        // Tested after the horizontal bar has taken its height. In a 200 by 100 view with 15 unit
        // bars, 300 by 90 content needs the horizontal bar, which leaves 85, so the vertical one
        // is needed too.
        if (needsV || viewRect.m_Height > clip.m_Height)
        {
            clip.m_Width -= barV;
            state->visibleRect.m_Width = clip.m_Width;
            needsV = true;
            // The vertical bar can in turn make the width too small. Content 195 wide fits in 200,
            // but not in the 185 left beside a 15 unit bar.
            if (!needsH && viewRect.m_Width > clip.m_Width)
                addHorizontal();
        }
        if (type == EventType::Repaint && !IsNoneArgument(background))
            RequireStyle(background)->Draw(position, position.Contains(current->get_mousePosition()), false, needsH && needsV, false);
        if (needsH && !IsNoneArgument(horizontalScrollbar))
        {
            const float h = horizontalScrollbar->get_fixedHeight();
            // The visible size is capped at the content size, so content smaller than a forced
            // bar's view gives an upper limit of 0 and not a negative one.
            scrollPosition.x = HorizontalScrollbar(Rect(position.m_XMin, position.m_YMin + position.m_Height - h, clip.m_Width, h), scrollPosition.x,
                                                   std::min(clip.m_Width, viewRect.m_Width), 0.0f, viewRect.m_Width, horizontalScrollbar);
        }
        else
        {
            takeBarIDs();
            // With a real style but no bar needed, the content fits and the position returns to 0.
            // With the none style the view can still scroll without a visible bar, so the position
            // is kept within the content.
            scrollPosition.x = !IsNoneArgument(horizontalScrollbar) ? 0.0f : ClampScrollPosition(scrollPosition.x, std::max(viewRect.m_Width - position.m_Width, 0.0f));
        }
        if (needsV && !IsNoneArgument(verticalScrollbar))
        {
            const float w = verticalScrollbar->get_fixedWidth();
            scrollPosition.y = VerticalScrollbar(Rect(clip.m_XMin + clip.m_Width + float(verticalScrollbar->get_margin()->get_left()), clip.m_YMin, w, clip.m_Height),
                                                 scrollPosition.y, std::min(clip.m_Height, viewRect.m_Height), 0.0f, viewRect.m_Height, verticalScrollbar);
        }
        else
        {
            takeBarIDs();
            scrollPosition.y =
                !IsNoneArgument(verticalScrollbar) ? 0.0f : ClampScrollPosition(scrollPosition.y, std::max(viewRect.m_Height - position.m_Height, 0.0f));
        }
    }
    // The offset is rounded to whole units to keep content on even positions, while the returned
    // position keeps its fraction. A position of 40.4 with a view starting at 0 gives an offset of
    // -40.
    GUIClip::Push(clip, Vector2(std::nearbyint(-scrollPosition.x - viewRect.m_XMin), std::nearbyint(-scrollPosition.y - viewRect.m_YMin)),
                  Vector2(0.0f, 0.0f), false);
    return scrollPosition;
}

void GUI::EndScrollView(bool handleScrollWheel)
{
    GUIUtility::CheckOnGUI();
    ScriptRef<ScriptList> states = get_scrollViewStates();
    const size_t count = ListCount(states.Get());
    // Checked before the clip is popped, so an unmatched call raises without disturbing the clip
    // stack. It also keeps count - 1 from wrapping around.
    if (count == 0)
        RaiseScriptException(ScriptGetCorlibClasses().invalidOperationException, "Stack empty.");
    ScriptRef<ScriptObject> top(ListAt(states.Get(), count - 1));
    // The list holds plain objects, so the class is verified before the static cast. The match is
    // exact; a derived class would be refused.
    if (!top || top->m_Class != ScriptClassOf<ScrollViewState>())
        RaiseScriptException(ScriptGetCorlibClasses().invalidCastException, "Specified cast is not valid.");
    ScrollViewState* state = static_cast<ScrollViewState*>(top.Get());
    GUIClip::Pop();
    ListRemoveAt(states.Get(), count - 1);
    ScriptRef<Event> current = CurrentGUIEvent();
    // Runs after the content's own controls. An inner view that took the wheel has already
    // consumed the event, so the outer view does not scroll as well.
    if (handleScrollWheel && current->get_type() == EventType::ScrollWheel && state->position.Contains(current->get_mousePosition()))
    {
        const Vector2 delta = current->get_delta();
        // One unit of wheel delta moves 20 units. With content 300 wide, 200 visible and position
        // 90, a delta of 3 asks for 150 and is held at 100.
        state->scrollPosition.x = ClampScrollPosition(state->scrollPosition.x + delta.x * 20.0f, state->viewRect.m_Width - state->visibleRect.m_Width);
        state->scrollPosition.y = ClampScrollPosition(state->scrollPosition.y + delta.y * 20.0f, state->viewRect.m_Height - state->visibleRect.m_Height);
        state->apply = true;
        current->Use();
    }
}

Rect GUI::Window(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style)
{
    GUIUtility::CheckOnGUI();
    return DoWindow(id, clientRect, function, title, style, get_skin().Get(), true);
}

// The client rectangle goes in by address and the resulting one comes back through the last
// pointer.
Rect GUI::DoWindow(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style, GUISkin* skin, bool forceRect)
{
    Rect result;
    ORVEX_ICALL("OrvexEngine.GUI::INTERNAL_CALL_Internal_DoWindow(System.Int32,System.Int32,OrvexEngine.Rect&,OrvexEngine.GUI/WindowFunction,"
                "OrvexEngine.GUIContent,OrvexEngine.GUIStyle,OrvexEngine.GUISkin,System.Boolean,OrvexEngine.Rect&)",
                void(int32_t, int32_t, Rect*, ScriptObject*, ScriptObject*, ScriptObject*, ScriptObject*, int32_t, Rect*))(
        id, GUIUtility::s_OriginalID, &clientRect, function, title, style, skin, forceRect ? 1 : 0, &result);
    return result;
}

// Runs a window's function inside its own layout group and skin. It is registered as a script
// method, so its name and parameter list must match the registration in RegisterGUIClasses.
void GUI::CallWindowDelegate(WindowFunction* function, int32_t id, int32_t /*instanceID*/, GUISkin* skin, int32_t forceRect, float width, float height,
                             GUIStyle* style)
{
    GUILayoutUtility::SelectCache(id, true);
    // Read directly from the static, as get_skin would apply a default skin when none is set.
    ScriptRef<GUISkin> saved = GetGUIStatics().currentSkin.ref;
    if (CurrentGUIEvent()->get_type() == EventType::Layout)
    {
        // A forced rectangle pins the window's layout to the given width and height; otherwise the
        // layout chooses the size. This matters during Layout, so other events begin the window
        // without options.
        if (forceRect != 0)
        {
            GUILayoutOptions options;
            options.push_back(GUILayout::Width(width));
            options.push_back(GUILayout::Height(height));
            GUILayoutUtility::BeginWindow(id, style, &options);
        }
        else
            GUILayoutUtility::BeginWindow(id, style, nullptr);
    }
    else
        GUILayoutUtility::BeginWindow(id, GUIStyle::get_none().Get(), nullptr);
    ApplySkin(skin);
    if (function != nullptr)
        function->Invoke(id);
    // Layout is computed after the function has run, because its calls are what add the entries to
    // be laid out.
    if (CurrentGUIEvent()->get_type() == EventType::Layout)
        GUILayoutUtility::Layout();
    // Restores the skin that was current before the window. If there was none, this applies the
    // default one.
    ApplySkin(saved.Get());
}

// The GUI class comes before the delegate type, which is nested in it, and StaticConstructor runs
// last, after the classes are registered.
void RegisterGUIClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    RegisterGUISkinClasses(image);

    ScriptClass* gui = RegisterStaticScriptClassOf<GUI>(image, "OrvexEngine", "GUI");
    EnsureScriptMethod<&GUI::InternalRepaintEditorWindow>(gui, "InternalRepaintEditorWindow", 0);
    // The count of 8 includes the unused instanceID, so that parameter cannot be dropped on its
    // own.
    EnsureScriptMethod<&GUI::CallWindowDelegate>(gui, "CallWindowDelegate", 8);
    s_WindowFunctionClass = ScriptRegisterDelegateType(image, "OrvexEngine", "WindowFunction", { ScriptTypeOf(c.int32) }, ScriptTypeOf(c.voidClass), gui);
    ScriptClassSlot<GUI::WindowFunction>::klass = s_WindowFunctionClass;

    ScriptClass* scrollView = RegisterScriptClassOf<ScrollViewState>(image, "OrvexEngine", "ScrollViewState", nullptr);
    (void)scrollView;
    RegisterTextFieldEditorClass(image);
    GUI::StaticConstructor();
}
} // namespace OrvexEngine
