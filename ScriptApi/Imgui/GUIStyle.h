// GUIContent and GUIStyle: what an immediate-mode GUI control shows (text, image, tooltip) and
// how it is drawn. A style owns one engine style value (its handle at +16, made by the
// constructor, freed when the object is finalized); its sizes and offsets read that value, and
// Draw draws it in a rectangle for a control of the running GUI pass. The offsets a style hands
// out refer to its own value and keep the style alive. Main thread.
#pragma once

#include "ScriptApi/Core/Object.h"
#include "ScriptApi/Math/Geometry.h"
#include "ScriptApi/Rendering/Texture.h"

#include <cstdint>

namespace OrvexEngine
{
struct Font;
struct RectOffset;

// How a control takes part in keyboard focus when it asks for its ID.
enum class FocusType : int32_t
{
    Native = 0,
    Keyboard = 1,
    Passive = 2,
};

struct GUIContent : ScriptObject
{
    ScriptRef<ScriptString> m_Text;
    ScriptRef<Texture> m_Image;
    ScriptRef<ScriptString> m_Tooltip;

    // Empty text (never null), no image, empty tooltip.
    static ScriptRef<GUIContent> New();
    static ScriptRef<GUIContent> New(ScriptString* text);
    // The shared empty content controls draw their backgrounds with.
    static ScriptRef<GUIContent> get_none();

    ScriptRef<ScriptString> get_text() { return m_Text; }
    void set_text(ScriptString* value);
    ScriptRef<Texture> get_image() { return m_Image; }
    void set_image(Texture* value) { m_Image = ScriptRef<Texture>(value); }
    ScriptRef<ScriptString> get_tooltip() { return m_Tooltip; }
    void set_tooltip(ScriptString* value);
};

struct GUIStyle : ScriptObject
{
    void* m_Ptr; // the engine's style value

    static ScriptRef<GUIStyle> New();
    void Init();
    void Cleanup();

    // Draws the content in the rectangle with the state the control is in (pressed while it holds
    // the pointer, hovered while the pointer is over it).
    void Draw(Rect position, GUIContent* content, int32_t controlID);
    void Draw(Rect position, GUIContent* content, int32_t controlID, bool on);

    float get_fixedWidth();
    void set_fixedWidth(float value);
    float get_fixedHeight();
    void set_fixedHeight(float value);
    // 0 upper left ... 8 lower right, row by row.
    int32_t get_alignment();
    void set_alignment(int32_t value);
    ScriptRef<Font> get_font();
    void set_font(Font* value);
    ScriptRef<RectOffset> get_border();
    ScriptRef<RectOffset> get_margin();
    ScriptRef<RectOffset> get_padding();
    ScriptRef<RectOffset> get_overflow();

    // The font of styles that have none (null: the built-in font).
    static void SetDefaultFont(Font* font);

    static void Internal_Draw2(void* style, Rect position, GUIContent* content, int32_t controlID, bool on);
};

void RegisterGUIStyleClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
