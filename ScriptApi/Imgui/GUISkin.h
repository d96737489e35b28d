// GUISkin and GUISettings: the asset that bundles a font, twenty built-in style slots, any number
// of custom styles and the text-editing settings, and the style table that finds every style by
// name (ordinal, ignoring case). The current skin is the one whose font is the styles' default; the
// error style stands in for a style that cannot be found. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIStyle.h"
#include "ScriptApi/Math/Geometry.h"

#include <cstdint>

namespace OrvexEngine
{
struct Font;

struct GUISettings : ScriptObject
{
    bool m_DoubleClickSelectsWord;
    bool m_TripleClickSelectsLine;
    Color m_CursorColor;
    float m_CursorFlashSpeed; // negative: the platform's
    Color m_SelectionColor;

    static ScriptRef<GUISettings> New();
    void Construct();
    bool get_doubleClickSelectsWord() { return m_DoubleClickSelectsWord; }
    void set_doubleClickSelectsWord(bool value) { m_DoubleClickSelectsWord = value; }
    bool get_tripleClickSelectsLine() { return m_TripleClickSelectsLine; }
    void set_tripleClickSelectsLine(bool value) { m_TripleClickSelectsLine = value; }
    Color get_cursorColor() { return m_CursorColor; }
    void set_cursorColor(Color value) { m_CursorColor = value; }
    Color get_selectionColor() { return m_SelectionColor; }
    void set_selectionColor(Color value) { m_SelectionColor = value; }
    // The stored speed when it is 0 or more, else the platform's.
    float get_cursorFlashSpeed();
    void set_cursorFlashSpeed(float value) { m_CursorFlashSpeed = value; }
    static float Internal_GetCursorFlashSpeed();
};

// The twenty built-in slots, in declaration order (1 to 20 in the tables of the GUI's docs).
enum class GUISkinSlot : int32_t
{
    Box = 0,
    Button,
    Toggle,
    Label,
    TextField,
    TextArea,
    Window,
    HorizontalSlider,
    HorizontalSliderThumb,
    VerticalSlider,
    VerticalSliderThumb,
    HorizontalScrollbar,
    HorizontalScrollbarThumb,
    HorizontalScrollbarLeftButton,
    HorizontalScrollbarRightButton,
    VerticalScrollbar,
    VerticalScrollbarThumb,
    VerticalScrollbarUpButton,
    VerticalScrollbarDownButton,
    ScrollView,
};
inline constexpr int32_t kGUISkinSlotCount = 20;
// The fixed name of each slot's style ("box", "button", ...) and its serialized field name.
const char* GetGUISkinSlotStyleName(GUISkinSlot slot);
const char* GetGUISkinSlotFieldName(GUISkinSlot slot);

struct GUISkin : ScriptableObject
{
    // Invoked after a skin became current.
    struct SkinChangedDelegate : ScriptDelegate
    {
        static ScriptClass* GetScriptClass();
        void Invoke() { ScriptDelegateInvoke(this, nullptr); }
    };
    struct StyleTable;

    ScriptRef<Font> m_Font;
    ScriptRef<GUIStyle> m_Styles[kGUISkinSlotCount];
    ScriptRef<ScriptArray> m_CustomStyles; // GUIStyle[]
    ScriptRef<GUISettings> m_Settings;
    StyleTable* m_StyleTable; // absent until built; owned

    ~GUISkin();
    // Settings made, no table, custom styles an array of one null entry.
    void Construct();
    void OnEnable() { Apply(); }
    // Rebuilds the style table (an informational line when the custom styles are absent).
    void Apply();

    ScriptRef<Font> get_font();
    void set_font(Font* value);
    ScriptRef<GUIStyle> GetSlot(GUISkinSlot slot) { return m_Styles[int32_t(slot)]; }
    // Stores the style, then Apply (which renames it to the slot's name).
    void SetSlot(GUISkinSlot slot, GUIStyle* style);
    ScriptRef<GUIStyle> get_box() { return GetSlot(GUISkinSlot::Box); }
    ScriptRef<GUIStyle> get_button() { return GetSlot(GUISkinSlot::Button); }
    ScriptRef<GUIStyle> get_label() { return GetSlot(GUISkinSlot::Label); }
    ScriptRef<GUIStyle> get_textField() { return GetSlot(GUISkinSlot::TextField); }
    ScriptRef<GUIStyle> get_window() { return GetSlot(GUISkinSlot::Window); }
    ScriptRef<GUIStyle> get_horizontalScrollbar() { return GetSlot(GUISkinSlot::HorizontalScrollbar); }
    ScriptRef<GUIStyle> get_verticalScrollbar() { return GetSlot(GUISkinSlot::VerticalScrollbar); }
    ScriptRef<GUIStyle> get_scrollView() { return GetSlot(GUISkinSlot::ScrollView); }
    ScriptRef<ScriptArray> get_customStyles() { return m_CustomStyles; }
    void set_customStyles(ScriptArray* styles);
    ScriptRef<GUISettings> get_settings() { return m_Settings; }

    // The table: empty slots get new styles; the built-in styles, renamed to their slots' names,
    // then the custom styles (nulls skipped) by their own names; a name already in the table
    // raises ArgumentException (the styles added so far stay). Configures the error style.
    void BuildStyleCache();
    // Null when absent; a destroyed skin logs an error and answers null.
    ScriptRef<GUIStyle> FindStyle(ScriptString* name);
    // As FindStyle; a missing name warns and answers the error style.
    ScriptRef<GUIStyle> GetStyle(ScriptString* name);
    ScriptRef<GUIStyle> GetStyle(const char* name);
    // Every style of the table, in table order.
    ScriptRef<ScriptArray> GetStyles();

    // Makes this the current skin: its font becomes the styles' default, then skinChanged runs.
    void Activate();
    static ScriptRef<GUISkin> get_current();
    // The current skin and the error style become none.
    static void ResetCurrent();
    static ScriptRef<GUIStyle> get_error();
    static void add_skinChanged(SkinChangedDelegate* callback);
    static void remove_skinChanged(SkinChangedDelegate* callback);
};

void RegisterGUISkinClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
