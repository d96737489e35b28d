// Draws a texture, or a part of it, into a screen rectangle at once: a vertex colour, optional
// nine-slice borders, the shared GUI-texture material or a caller's material and pass. The caller
// sets up the pixel projection; the row at the rectangle's y shows the top of the source
// rectangle, which is upright under a projection whose y grows downwards (the immediate-mode
// GUI's). Main thread.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/Rect.h"

#include <cstdint>

class Material;
class Texture;

// sourceRect: normalized texture coordinates, (0, 0, 1, 1) the whole texture. borderScale: the
// texel size of one border pixel. material null: the shared GUI-texture material. pass < 0: all
// passes.
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                    int32_t bottomBorder, const Color32& colour, float borderScale, Material* material, int32_t pass);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Color32& colour, Material* material = nullptr, int32_t pass = -1);
void DrawGUITexture(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder, int32_t bottomBorder,
                    const Color32& colour, Material* material = nullptr, int32_t pass = -1);
