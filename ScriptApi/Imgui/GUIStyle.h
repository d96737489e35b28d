// GUIStyle and GUIStyleState: the script-side handles of a native GUI style (the look of a
// control: name, eight visual states, four rectangle offsets, font, text layout settings, fixed
// sizes, stretching) and of one state inside it. A style owns its native style (made by the
// constructor, copied by the copy constructor, freed when the object is finalized); the state
// and offset views it hands out point into its native record and keep the style alive (the
// style remembers them weakly, so a view asked for twice while held is the same object). The
// drawing and measuring operations build the argument records of the native side; the cursor
// blinks by the current skin's settings. Main thread (the after-load hook on a loading thread).
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Imgui/GUIContent.h"
#include "ScriptApi/Input/RectTransform.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>

namespace OrvexEngine
{
struct Font;
struct GUIStyle;
struct RectOffset;

// How a control takes part in keyboard focus when it asks for its ID: Keyboard (and values
// above Passive) take keyboard focus and Tab traversal, Native and Passive do not.
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

struct GUIStyleState : ScriptObject
{
    void* m_Ptr;                        // the native state record
    ScriptRef<GUIStyle> m_SourceStyle;  // the style holding the record, null when this owns it
    ScriptRef<Texture2D> m_Background;

    // A state owning a record of its own: no background, text colour (0, 0, 0, 1).
    static ScriptRef<GUIStyleState> New();
    void Construct();
    // A view of a style's record: allocates nothing.
    static ScriptRef<GUIStyleState> NewView(GUIStyle* style, void* source);

    ScriptRef<Texture2D> get_background() { return m_Background; }
    void set_background(Texture2D* value);
    Color get_textColor();
    void set_textColor(Color value);

    void Init();
    void Cleanup();
    ScriptRef<Texture2D> GetBackgroundInternal();
    ScriptRef<Texture2D> GetBackgroundInternalFromDeserialization();
};

struct GUIStyle : ScriptObject
{
    void* m_Ptr;                 // the native style
    uint32_t m_StateViews[8];    // weak handles of the state views (0: none)
    uint32_t m_OffsetViews[4];   // border, margin, padding, overflow
    ScriptRef<Font> m_FontInternal;

    static ScriptRef<GUIStyle> New();
    // A copy of the other's native style (its views are made afresh on demand).
    static ScriptRef<GUIStyle> NewCopy(GUIStyle* other);
    void Construct();
    void Init();
    void InitCopy(GUIStyle* other);
    void Cleanup();
    // Run by the serializer after a style was read (perhaps on a loading thread): the font and
    // all eight state views are read back from the native record.
    void InternalOnAfterDeserialize();

    // The shared empty style, made on first use until it is reset.
    static ScriptRef<GUIStyle> get_none();
    static void ResetNone();
    // The style of that name in the current skin; without a current skin an error is logged
    // and the skin's error style answers.
    static ScriptRef<GUIStyle> FromName(ScriptString* name);
    ScriptRef<ScriptString> ToString();

    // States: 0 normal, 1 hover, 2 active, 3 focused, 4-7 their "on" forms. Setting copies the
    // given state's record into this style's; a null value raises NullReferenceException.
    ScriptRef<GUIStyleState> GetState(int32_t index);
    void SetState(int32_t index, GUIStyleState* value);
    ScriptRef<GUIStyleState> get_normal() { return GetState(0); }
    void set_normal(GUIStyleState* value) { SetState(0, value); }
    ScriptRef<GUIStyleState> get_hover() { return GetState(1); }
    void set_hover(GUIStyleState* value) { SetState(1, value); }
    ScriptRef<GUIStyleState> get_active() { return GetState(2); }
    void set_active(GUIStyleState* value) { SetState(2, value); }
    ScriptRef<GUIStyleState> get_focused() { return GetState(3); }
    void set_focused(GUIStyleState* value) { SetState(3, value); }
    ScriptRef<GUIStyleState> get_onNormal() { return GetState(4); }
    void set_onNormal(GUIStyleState* value) { SetState(4, value); }
    ScriptRef<GUIStyleState> get_onHover() { return GetState(5); }
    void set_onHover(GUIStyleState* value) { SetState(5, value); }
    ScriptRef<GUIStyleState> get_onActive() { return GetState(6); }
    void set_onActive(GUIStyleState* value) { SetState(6, value); }
    ScriptRef<GUIStyleState> get_onFocused() { return GetState(7); }
    void set_onFocused(GUIStyleState* value) { SetState(7, value); }

    // Offsets: 0 border, 1 margin, 2 padding, 3 overflow.
    ScriptRef<RectOffset> GetOffset(int32_t index);
    void SetOffset(int32_t index, RectOffset* value);
    ScriptRef<RectOffset> get_border() { return GetOffset(0); }
    void set_border(RectOffset* value) { SetOffset(0, value); }
    ScriptRef<RectOffset> get_margin() { return GetOffset(1); }
    void set_margin(RectOffset* value) { SetOffset(1, value); }
    ScriptRef<RectOffset> get_padding() { return GetOffset(2); }
    void set_padding(RectOffset* value) { SetOffset(2, value); }
    ScriptRef<RectOffset> get_overflow() { return GetOffset(3); }
    void set_overflow(RectOffset* value) { SetOffset(3, value); }

    ScriptRef<Font> get_font();
    void set_font(Font* value);
    // The native line height rounded to the nearest integer, halves to even.
    float get_lineHeight();

    ScriptRef<ScriptString> get_name();
    void set_name(ScriptString* value);
    int32_t get_imagePosition();
    void set_imagePosition(int32_t value);
    // 0 upper left ... 8 lower right, row by row.
    int32_t get_alignment();
    void set_alignment(int32_t value);
    bool get_wordWrap();
    void set_wordWrap(bool value);
    int32_t get_clipping();
    void set_clipping(int32_t value);
    Vector2 get_contentOffset();
    void set_contentOffset(Vector2 value);
    Vector2 get_clipOffset();
    void set_clipOffset(Vector2 value);
    // The clip offset's second name: the same value through the same internal call.
    Vector2 get_Internal_clipOffset() { return get_clipOffset(); }
    void set_Internal_clipOffset(Vector2 value) { set_clipOffset(value); }
    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    bool get_stretchWidth();
    void set_stretchWidth(bool value);
    bool get_stretchHeight();
    void set_stretchHeight(bool value);
    int32_t get_fontSize();
    void set_fontSize(int32_t value);
    int32_t get_fontStyle();
    void set_fontStyle(int32_t value);
    bool get_richText();
    void set_richText(bool value);
    // fixedHeight is 0, word wrap on and not image-only: the height follows the width.
    bool get_isHeightDependantOnWidth();

    // The font of styles that have none (null: the built-in font).
    static void SetDefaultFont(Font* font);
    // Read by the text-selection draw (true from the class initialisation).
    static bool s_ShowKeyboardFocus;

    // ---- Drawing
    void Draw(Rect position, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, ScriptString* text, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, Texture* image, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    void Draw(Rect position, GUIContent* content, bool isHover, bool isActive, bool on, bool hasKeyboardFocus);
    // For a control: looks by the hot and keyboard controls; a null content logs an error and
    // draws nothing.
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);
    void DrawPrefixLabel(Rect position, GUIContent* content, int32_t controlID, bool on = false);
    static void SetMouseTooltip(ScriptString* tooltip, Rect screenRect);
    // Only in a repaint event; the transparent colour in the cursor's invisible half.
    void DrawCursor(Rect position, GUIContent* content, int32_t controlID, int32_t character);
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter, int32_t lastSelectedCharacter)
    {
        DrawWithTextSelection(position, content, controlID, firstSelectedCharacter, lastSelectedCharacter, false);
    }
    void DrawWithTextSelection(Rect position, GUIContent* content, int32_t controlID, int32_t firstSelectedCharacter, int32_t lastSelectedCharacter,
                               bool drawSelectionAsComposition);
    // The cursor colour now: the skin's while it blinks on, transparent in the off half.
    static Color CursorColorNow();

    // ---- Measuring
    Vector2 GetCursorPixelPosition(Rect position, GUIContent* content, int32_t cursorStringIndex);
    int32_t GetCursorStringIndex(Rect position, GUIContent* content, Vector2 cursorPixelPosition);
    int32_t GetNumCharactersThatFitWithinWidth(ScriptString* text, float width);
    Vector2 CalcSize(GUIContent* content);
    Vector2 CalcSizeWithConstraints(GUIContent* content, Vector2 constraints);
    // The size of content of a given size with this style's padding, or its fixed sizes.
    Vector2 CalcScreenSize(Vector2 contentSize);
    float CalcHeight(GUIContent* content, float width);
    void CalcMinMaxWidth(GUIContent* content, float& minWidth, float& maxWidth);

    static void Internal_Draw2(void* style, Rect position, GUIContent* content, int32_t controlID, bool on);
};

void RegisterGUIStyleClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
