// Drawing with an immediate-mode GUI style: the state a control shows (a state counts only when
// its background resolves; normal is the fallback), the background nine-sliced by the border and
// grown by the overflow, the content (text, image or both) laid out in the padded rectangle by the
// image position and alignment, optional content clipping, and the text field's cursor, selection
// and input-method composition underline. Every draw clips itself by a texture lookup: the GUI
// shaders multiply their alpha by the 16 x 16 clip texture sampled through the device's GUI clip
// matrix, which the clip stack (Runtime/PlayerLoop/GUIDisplayState.h) loads on repaint events.
// Main thread, in a repaint event.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Font;
class GUIDisplayState;
class Material;
class Texture;
class Texture2D;
class TextMeshCacheEntry;
struct GUIClipRecord;
struct GUIStyleStateValue;
struct GUIStyleValue;

// A style's image position.
enum GUIImagePosition : int32_t
{
    kGUIImageLeft = 0,
    kGUIImageAbove = 1,
    kGUIImageOnly = 2,
    kGUITextOnly = 3,
};

inline ColorRGBA MultiplyColors(const ColorRGBA& a, const ColorRGBA& b) { return ColorRGBA(a.r * b.r, a.g * b.g, a.b * b.b, a.a * b.a); }

// The native content a control shows: UTF-16 text and tooltip (none when the length is 0) and an
// image (may be null).
struct GUIContentView
{
    const uint16_t* text = nullptr;
    int32_t length = 0;
    const uint16_t* tooltip = nullptr;
    int32_t tooltipLength = 0;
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

// The state index (0 normal, 1 hover, 2 active, 3 focused; + 4 for the "on" forms) the flags
// select for the display's GUI (disabled: normal or "on" normal).
int32_t SelectGUIStyleState(const GUIStyleValue& style, const GUIDisplayState& state, const GUIStyleDrawFlags& flags);

// The font the style's text is drawn with: its own when it resolves, else the default set by
// SetDefaultGUIFont, else the built-in "Arial.ttf" (null without resources, logged).
Font* GetGUIStyleFont(const GUIStyleValue& style);
// The font of styles without one, by instance ID (null clears it).
void SetDefaultGUIFont(Font* font);
Font* GetDefaultGUIFontSetting();

// Draw: pixel-snapped, culled when wholly above or below the visible rectangle, the background,
// then the content. Nothing without a graphics device.
void DrawGUIStyle(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                  const GUIStyleDrawFlags& flags);
// A text field's draw: the background, then (with keyboard focus) the composition underline and
// the cursor or the selection from first to last, then the content.
void DrawGUIStyleWithTextSelection(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content,
                                   int32_t first, int32_t last, const ColorRGBA& cursorColor, const ColorRGBA& selectionColor,
                                   const GUIStyleDrawFlags& flags, bool drawSelectionAsComposition);
// A 1-wide cursor of one line's height at the character index.
void DrawGUIStyleCursor(const GUIStyleValue& style, GUIDisplayState& state, const Rectf& position, const GUIContentView& content, int32_t index,
                        const ColorRGBA& cursorColor);

// Where content lies inside a content rectangle (image and text rectangles, empty when a part
// has no width, and the block's total size).
struct GUIContentLayout
{
    Rectf imageRect, textRect;
    bool hasImage = false, hasText = false;
    Vector2f total = Vector2f(0.0f, 0.0f);
};
GUIContentLayout LayoutGUIContent(const Rectf& contentRect, Vector2f imageSize, Vector2f textSize, int32_t imagePosition, int32_t alignment,
                                  const Vector2f& offset);

// Draws a texture through the image material (the clip-aware GUI texture shader), colour clamped
// to 0..1 and rounded to bytes.
void DrawGUIStyleTexture(const Rectf& rect, Texture* texture, int32_t left, int32_t right, int32_t top, int32_t bottom, const ColorRGBA& colour);

// Loads the device's GUI clip matrix so that rect maps onto texels 1 to 15 of the clip texture
// (m is multiplied in); remembers rect as the last clip rectangle.
void SetClipTextureMatrix(const Rectf& rect, const Matrix4x4f& m);
// The last clip rectangle (0, 0, 1, 1 at first), for restoring clipping after temporary changes.
Rectf GetLastClipTextureRect();
// The matrix SetClipTextureMatrix builds for rect (before m): x and y scales 0.875 over the
// rectangle's size (infinite for a size of 0 or less), z scale 0, translation 0.0625 - rect
// origin times the scale, z 1.
Matrix4x4f MakeClipTextureMatrix(const Rectf& rect);

// The process-wide drawing resources, made on first use: the 16 x 16 alpha clip texture
// ("OrvexGUIClip", its border texels transparent) bound globally as "_GUIClipTexture", and the
// materials of "Hidden/Internal-GUITextureClip" (images) and "Hidden/Internal-GUITextureClipText"
// (text); a material is null while its shader cannot be found.
Texture2D* GetGUIClipTexture();
Material* GetGUIImageMaterial();
Material* GetGUITextMaterial();
// The clip stack's repaint step (installed by the GUI module): the viewport of the active render
// texture or the screen, the projection of the record, identity view, the clip-texture matrix.
void ApplyGUIClipToDevice(const GUIClipRecord& record, const Matrix4x4f& combinedMatrix, float pixelsPerPoint, const Rectf& localVisibleRect);
