// GUI and GUISkin: the process-wide state the immediate-mode GUI's controls share between calls
// (scroll stepping, the hot text field, the controls' ID hash seeds, the scroll-view states, the
// slider's paging side and next step time), the skin of the running GUI pass, and the simplest
// controls, label and box. Reading or setting the skin and drawing a control are refused outside
// a GUI pass. Main thread, inside the GUI pass.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Platform/Notifications.h"
#include "ScriptApi/Rendering/TextGenerator.h"

#include <cstdint>

namespace OrvexEngine
{
struct Font;
struct GUIContent;
struct GUIStyle;

struct GUISkin : ScriptableObject
{
    // Invoked after a skin became current.
    struct SkinChangedDelegate : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke() { ScriptDelegateInvoke(this, nullptr); }
    };

    ScriptRef<Font> m_Font;

    ScriptRef<Font> get_font() { return m_Font; }
    void set_font(Font* value);
    // Makes this the current skin: its font becomes the styles' default, then skinChanged runs.
    void Activate();

    static ScriptRef<GUISkin> get_current();
    static void add_skinChanged(SkinChangedDelegate* callback);
    static void remove_skinChanged(SkinChangedDelegate* callback);
};

// The control kinds whose names seed their controls' ID requests, in the order of GUI's seeds.
enum class GUIControlKind : int32_t
{
    Box = 0,
    Button,
    RepeatButton,
    Toggle,
    ButtonGrid,
    Slider,
    Window,
};
inline constexpr int32_t kGUIControlKindCount = 7;

struct GUI
{
    // The class's static constructor: the values GUI starts with (run when the class is
    // registered): scroll step 10, no hot text field, the seeds, an empty scroll-view stack and the
    // next scroll step time now.
    static void StaticConstructor();

    static float get_scrollStepSize();
    static int32_t get_hotTextField();
    static void set_hotTextField(int32_t value);
    // The ID hash seed of a control kind: the string hash of the kind's name.
    static int32_t GetControlKindHash(GUIControlKind kind);
    // The stack of the nested scroll views' states (a List of objects used from its end).
    static ScriptRef<ScriptList> get_scrollViewStates();

    static int32_t get_scrollTroughSide();
    static void set_scrollTroughSide(int32_t value);
    static DateTime get_nextScrollStepTime();
    static void set_nextScrollStepTime(DateTime value);

    static ScriptRef<GUISkin> get_skin();
    static void set_skin(GUISkin* value);
    // A null or destroyed skin is the default one; the skin becomes current.
    static void ApplySkin(GUISkin* skin);

    static void Label(Rect position, GUIContent* content, GUIStyle* style);
    static void Box(Rect position, GUIContent* content, GUIStyle* style);
    static void DoLabel(Rect position, GUIContent* content, void* style);

    static bool get_changed();
    static void set_changed(bool value);
    static bool get_usePageScrollbars();
    static void InternalRepaintEditorWindow();

    // A slider or scrollbar for the current event: the new value. A control ID of 0 takes one of
    // the slider kind's (passive focus) first.
    static float Slider(Rect position, float value, float size, float start, float end, GUIStyle* slider, GUIStyle* thumb, bool horiz, int32_t id);

    // The device's local time as the GUI reads it; tests give their own clock (null: the device's).
    static DateTime GetNow();
    using NowSource = DateTime (*)();
    static void SetNowSource(NowSource source);
};

void RegisterGUIClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
