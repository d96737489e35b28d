// Rich-text markup: the tags of a UTF-16 text ("b", "i", "color", "size", "material" spans and
// "quad" images) turned into the format changes the text layout applies. Tags stay in the text;
// markup that does not nest properly is dropped as a whole, and the layout then shows its tags as
// text. Any thread; no state.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

enum TextFormatFlags : int32_t
{
    kFormatBold = 0x1,
    kFormatItalic = 0x2,
    kFormatColor = 0x4,
    kFormatSize = 0x8,
    kFormatMaterial = 0x10,
    kFormatImage = 0x20,
    kFormatClosing = 0x8000,
};

// One tag: its characters [start, start + length) are skipped by the layout.
struct TextFormatChange
{
    int32_t start = 0;
    int32_t length = 0;
    Color32 color = Color32(255, 255, 255, 255);
    int32_t size = 0;
    int32_t material = 0;
    Rectf imageRect = Rectf(0.0f, 0.0f, 1.0f, 1.0f);
    int32_t flags = kFormatClosing;
};

// Clears the list and fills it; empties it again when the tags do not nest properly.
void ParseRichText(const uint16_t* text, int32_t length, dynamic_array<TextFormatChange>& changes);
// The kind (0 "b" ... 9 "height") of the tag starting at position, or -1; on success position
// moves to the character after the tag name.
int32_t ParseTag(const uint16_t* text, int32_t length, int32_t& position, bool& closing);
// The value after the "=" at position (empty without one), as 8-bit text; position stops at
// the ">", the space (when asked) or the end.
core::string ParseTagValue(const uint16_t* text, int32_t length, int32_t& position, bool stopAtSpace);
void ParseQuadAttributes(const uint16_t* text, int32_t length, int32_t& position, TextFormatChange& change);
bool ValidateTagNesting(const dynamic_array<TextFormatChange>& changes);
