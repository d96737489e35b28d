// Measuring with an immediate-mode GUI style: the line height, the size content wants (with and
// without a maximum), its height for a width, its minimum and maximum width, and the mapping
// between character indices and pixel positions inside the style's content rectangle (the given
// rectangle inset by the padding). Text is laid out by the text-rendering module, which caches the
// layouts; without the module or a font, sizes fall back to the image and padding and cursor
// queries answer zero. Main thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class GUIDisplayState;
class TextMeshCacheEntry;
struct GUIContentView;
struct GUIStyleValue;

float GetGUIStyleLineHeight(const GUIStyleValue& style);
// (mw, mh) limit the size; 0 means no limit.
Vector2f CalcGUIStyleSize(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float maxWidth = 0.0f,
                          float maxHeight = 0.0f);
float CalcGUIStyleHeight(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float width);
// Leaves min and max as they are without a text-rendering module.
void CalcGUIStyleMinMaxWidth(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content, float& minWidth,
                             float& maxWidth);
Vector2f GetGUIStyleCursorPixelPosition(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position,
                                        const GUIContentView& content, int32_t index);
int32_t GetGUIStyleCursorStringIndex(const GUIStyleValue& style, const GUIDisplayState& state, const Rectf& position,
                                     const GUIContentView& content, const Vector2f& point);
int32_t GetGUIStyleCharactersThatFit(const GUIStyleValue& style, const uint16_t* text, int32_t length, float width);

// The layout the style's text gets in a content rectangle of that width (0: no wrapping), in the
// colour, at the display's scale; null without text, font or module.
TextMeshCacheEntry* GetGUIStyleTextLayout(const GUIStyleValue& style, const GUIDisplayState& state, const GUIContentView& content,
                                          float wrapWidth, const ColorRGBA& colour, bool pixelsPerPointOnly = false);
// The colour measuring lays text out in: GUI colour x content colour x the normal state's text
// colour, alpha halved with the GUI disabled.
ColorRGBA GetGUIStyleMeasureColour(const GUIStyleValue& style, const GUIDisplayState& state);
// The style's padding taken off a rectangle.
Rectf GetGUIStyleContentRect(const GUIStyleValue& style, const Rectf& position);
