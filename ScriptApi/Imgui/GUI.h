// GUI: the fixed-rectangle immediate-mode controls and the state they share between calls: the
// current skin, scroll stepping, the hot text field, the controls' ID hints, the scroll-view
// state stack and the slider's paging. Labels, boxes and buttons; repeat buttons, sliders and
// scrollbars with their step buttons; text and password fields (their events through the
// per-control text editor); groups, scroll views and windows (with the entry point the native
// window pass calls). GUIClip wraps the native clip stack. Every control refuses to run outside
// OnGUI. Main thread, inside the GUI pass.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Imgui/GUISkin.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Platform/Notifications.h"

#include <cstdint>

namespace OrvexEngine
{
struct TextFieldEditor;

// The control kinds whose names seed their controls' ID requests, in the order of GUI's hints.
enum class GUIControlKind : int32_t
{
    Box = 0,
    RepeatButton,
    Toggle,
    ButtonGrid,
    Slider,
    BeginGroup,
    ScrollView,
};
inline constexpr int32_t kGUIControlKindCount = 7;

// One scroll view's state between events (kept per control ID).
struct ScrollViewState : ScriptObject
{
    Rect position;
    Rect visibleRect;
    Rect viewRect;
    Vector2 scrollPosition;
    bool apply;
};

struct GUIClip
{
    static void Push(Rect screenRect, Vector2 scrollOffset, Vector2 renderOffset, bool resetOffset);
    static void Pop();
};

struct GUI
{
    // A window's body: called with the window's ID.
    struct WindowFunction : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke(int32_t id);
        static ScriptRef<WindowFunction> Combine(WindowFunction* a, WindowFunction* b);
    };

    // The class's static constructor: scroll step 10, no hot text field, the hints, an empty
    // scroll-view stack and the next scroll step time now.
    static void StaticConstructor();

    static float get_scrollStepSize();
    static int32_t get_scrollControlID();
    static void set_scrollControlID(int32_t value);
    static int32_t get_hotTextField();
    static void set_hotTextField(int32_t value);
    static int32_t GetControlKindHash(GUIControlKind kind);
    static ScriptRef<ScriptList> get_scrollViewStates();
    static int32_t get_scrollTroughSide();
    static void set_scrollTroughSide(int32_t value);
    static DateTime get_nextScrollStepTime();
    static void set_nextScrollStepTime(DateTime value);

    // Inside OnGUI only. A null or destroyed skin is the default one; the skin becomes current.
    static ScriptRef<GUISkin> get_skin();
    static void set_skin(GUISkin* value);
    static void ApplySkin(GUISkin* skin);
    // BeginGUI's step: the next skin access takes the default skin.
    static void ClearSkin();

    static bool get_changed();
    static void set_changed(bool value);
    static void set_contentColor(Color value);
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();

    static void Label(Rect position, ScriptString* text);
    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void LabelText(Rect position, ScriptString* text) { Label(position, text); }
    static void DoLabel(Rect position, GUIContent* content, void* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static bool Button(Rect position, ScriptString* text);
    static bool Button(Rect position, GUIContent* content, GUIStyle* style);
    static bool DoButton(Rect position, GUIContent* content, void* style);
    // True on every repaint while held over it and once more on release over it.
    static bool RepeatButton(Rect position, GUIContent* content, GUIStyle* style, FocusType focus);

    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz, int32_t id);
    static float HorizontalScrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* style);
    static float VerticalScrollbar(Rect position, float value, float size, float topValue, float bottomValue, GUIStyle* style);
    static float Scrollbar(Rect position, float value, float size, float leftValue, float rightValue, GUIStyle* slider, GUIStyle* thumb,
                           GUIStyle* leftButton, GUIStyle* rightButton, bool horiz);
    static bool ScrollbarStepButton(int32_t scrollbarControlID, Rect position, GUIStyle* style);

    // Text fields: the text as the field left it; maxLength < 0 is unlimited.
    static ScriptRef<ScriptString> TextField(Rect position, ScriptString* text, int32_t maxLength, GUIStyle* style);
    static ScriptRef<ScriptString> PasswordField(Rect position, ScriptString* password, char16_t maskChar, int32_t maxLength, GUIStyle* style);
    static void TextFieldCore(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style)
    {
        TextFieldCore(position, id, content, multiline, maxLength, style, nullptr, 0);
    }
    static void TextFieldCore(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                              ScriptString* secureText, char16_t maskChar);
    // The mask for a repaint or mouse-down event, the password itself for every other.
    static ScriptRef<ScriptString> PasswordMask(ScriptString* password, char16_t maskChar);
    static void TouchTextFieldEvents(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                     ScriptString* secureText, char16_t maskChar, TextFieldEditor* editor);
    static void DesktopTextFieldEvents(Rect position, int32_t id, GUIContent* content, bool multiline, int32_t maxLength, GUIStyle* style,
                                       TextFieldEditor* editor);

    static void BeginGroup(Rect position, GUIContent* content, GUIStyle* style);
    static void EndGroup();
    static Vector2 BeginScrollView(Rect position, Vector2 scrollPosition, Rect viewRect, bool alwaysShowHorizontal, bool alwaysShowVertical,
                                   GUIStyle* horizontalScrollbar, GUIStyle* verticalScrollbar, GUIStyle* background);
    static void EndScrollView(bool handleScrollWheel);

    static Rect Window(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style);
    static Rect DoWindow(int32_t id, Rect clientRect, WindowFunction* function, GUIContent* title, GUIStyle* style, GUISkin* skin, bool forceRect);
    // Called by the native window pass by this name.
    static void CallWindowDelegate(WindowFunction* function, int32_t id, int32_t instanceID, GUISkin* skin, int32_t forceRect, float width,
                                   float height, GUIStyle* style);

    // The device's local time as the GUI reads it (DateTime::get_Now: tests give their own clock
    // through its now source).
    static DateTime GetNow();
};

void RegisterGUIClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
