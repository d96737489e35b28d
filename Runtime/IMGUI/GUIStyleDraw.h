// Drawing with an immediate-mode GUI style: the background of the style's state for the control
// (nine-sliced by the style's border, grown by its overflow) and the content's text laid out in
// the rectangle less the padding, by the style's font, size, alignment and wrapping. Which state
// a control shows follows from the pointer and the control's ID: active while it holds the
// pointer, hover while the pointer is over it and no other control holds it, the "on" forms
// for toggled controls. Drawn through the screen-space texture draw and the text mesh cache,
// under a pixel projection whose y grows downwards. Main thread, in a repaint pass.
#pragma once

#include "Runtime/Camera/RenderStateRoutines.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>
#include <optional>

class Font;
class Texture;
struct GUIStyleValue;

// The content a control shows: UTF-16 text (none when length is 0) and an image (may be null).
struct GUIContentView
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    Texture* image = nullptr;
};

// What the control is doing as the style draws it.
struct GUIStyleDrawFlags
{
    bool isHover = false;
    bool isActive = false;
    bool on = false;
    bool hasKeyboardFocus = false;
};

// The flags of a control drawn in the rectangle with the pointer at mouse: active when it is the
// hot control and the pointer is over it, hover when the pointer is over it and no other control
// is hot. A control ID of 0 or less is never active.
GUIStyleDrawFlags GetGUIStyleDrawFlags(const Rectf& position, const Vector2f& mouse, int32_t controlID, int32_t hotControl, bool on);
// The state (0 normal, 1 hover, 2 active, 3 focused; + 4 for the "on" forms) the flags select.
int32_t GetGUIStyleStateIndex(const GUIStyleValue& style, const GUIStyleDrawFlags& flags);

// The font the style's text is drawn with: its own, else the default set by
// SetDefaultGUIFont, else the built-in font (null without resources).
Font* GetGUIStyleFont(const GUIStyleValue& style);
// The font of styles without one (null: the built-in font again).
void SetDefaultGUIFont(Font* font);
Font* GetDefaultGUIFontSetting();

// Draws the style's background and the content in the rectangle. backgroundTint multiplies the
// background texture's colour, contentTint the text colour of the state. Nothing without a
// graphics device.
void DrawGUIStyle(const GUIStyleValue& style, const Rectf& position, const GUIContentView& content, const GUIStyleDrawFlags& flags,
                  const ColorRGBA& backgroundTint, const ColorRGBA& contentTint);

// The projection the GUI draws under while the scope lives: pixels of the current viewport (of
// the screen before a viewport is set), y downwards, origin at its top-left; the device's
// matrices come back after.
class GUIPixelProjectionScope
{
public:
    GUIPixelProjectionScope();
    ~GUIPixelProjectionScope();
    GUIPixelProjectionScope(const GUIPixelProjectionScope&) = delete;
    GUIPixelProjectionScope& operator=(const GUIPixelProjectionScope&) = delete;

private:
    std::optional<GfxDeviceMatrixScope> m_Matrices;
};
