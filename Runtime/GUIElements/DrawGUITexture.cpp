/*
 * Turns a screen rectangle and a source rectangle into one quad or a nine-slice grid in the
 * device's dynamic vertex buffer, then draws that single chunk once for each chosen material pass.
 * The longest overload does the work; the two short ones forward to it with the whole texture as
 * source and a border scale of 1. The order of steps matters: the chunk is filled and released
 * first, then the texture is set on the material, and the passes are applied and drawn last.
 */
#include "Runtime/GUIElements/DrawGUITexture.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GUIElements/GUITexture.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Textures/Texture.h"

namespace drawguitexture_detail
{
// Shared by all draws. The declaration taken from it depends on the channels a pass reports, so it
// is looked up per pass.
StaticVertexFormat s_DrawFormat(kGUITextureChannels);
} // namespace drawguitexture_detail

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Rectf& sourceRect, int32_t leftBorder, int32_t rightBorder, int32_t topBorder,
                    int32_t bottomBorder, const Color32& colour, float borderScale, Material* material, int32_t pass)
{
    InitGUITextureMaterial();
    if (texture == nullptr)
    {
        ErrorString("DrawGUITexture: texture is null");
        return;
    }
    float texelX = 0.0f, texelY = 0.0f;
    texture->GetTexelSize(texelX, texelY);
    // The factor is 1 when a texel is exactly one over the data width: 1/64 * 64 leaves a source x
    // of 0.5 at 0.5.
    const float uvScaleX = texelX * static_cast<float>(texture->GetDataWidth());
    const float uvScaleY = texelY * static_cast<float>(texture->GetDataHeight());
    // The two edges are rounded, not the width, so rectangles that share an edge still meet after
    // snapping: x 10.5 with width 100 gives 11 and 111.
    const float xL = RoundGUICoordinate(screenRect.x), xR = RoundGUICoordinate(screenRect.x + screenRect.width);
    const float yTop = RoundGUICoordinate(screenRect.y), yBottom = RoundGUICoordinate(screenRect.y + screenRect.height);
    const float uLeft = uvScaleX * sourceRect.x, uRight = uvScaleX * (sourceRect.x + sourceRect.width);
    const float vBottom = uvScaleY * sourceRect.y, vTop = uvScaleY * (sourceRect.y + sourceRect.height);

    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    DynamicVBO* vbo = device != nullptr ? device->TryGetDynamicVBO() : nullptr;
    if (vbo == nullptr)
        return;
    const bool borders = leftBorder != 0 || rightBorder != 0 || topBorder != 0 || bottomBorder != 0;
    // Nine slices need a 4 x 4 grid of vertices and 9 cells * 2 triangles * 3 indices = 54. One
    // nonzero border is enough to choose the grid; a zero border then gives cells without area.
    const uint32_t vertexCount = borders ? 16 : 4, indexCount = borders ? 54 : 6;
    DynamicVBOChunkHandle chunk;
    if (!vbo->GetChunk(sizeof(GUITextureVertex), vertexCount, indexCount, kPrimitiveTriangles, &chunk) || chunk.vertexData == nullptr ||
        chunk.indexData == nullptr)
        return;
    GUITextureVertex* vertices = static_cast<GUITextureVertex*>(chunk.vertexData);
    uint16_t* indices = static_cast<uint16_t*>(chunk.indexData);
    if (!borders)
    {
        vertices[0] = GUITextureVertex{ xL, yBottom, 0.0f, colour, uLeft, vBottom };
        vertices[1] = GUITextureVertex{ xR, yBottom, 0.0f, colour, uRight, vBottom };
        vertices[2] = GUITextureVertex{ xL, yTop, 0.0f, colour, uLeft, vTop };
        vertices[3] = GUITextureVertex{ xR, yTop, 0.0f, colour, uRight, vTop };
        // The triangles share the diagonal from bottom right to top left and wind the same way.
        const uint16_t quad[6] = { 0, 2, 1, 1, 2, 3 };
        for (int i = 0; i < 6; ++i)
            indices[i] = quad[i];
    }
    else
    {
        // borderScale changes the texture side only: a border of 10 stays 10 units wide on screen,
        // but on a texture 100 texels wide it takes 0.1 of u at scale 1 and 0.2 at scale 2.
        const float sx = texelX * borderScale, sy = texelY * borderScale;
        const float xs[4] = { xL, xL + static_cast<float>(leftBorder), xR - static_cast<float>(rightBorder), xR };
        const float us[4] = { uLeft, uLeft + static_cast<float>(leftBorder) * sx, uRight - static_cast<float>(rightBorder) * sx, uRight };
        // Rows from the bottom of the picture (the larger y under the GUI's downward y).
        const float ys[4] = { yBottom, yBottom - static_cast<float>(bottomBorder), yTop + static_cast<float>(topBorder), yTop };
        const float vs[4] = { vBottom, vBottom + static_cast<float>(bottomBorder) * sy, vTop - static_cast<float>(topBorder) * sy, vTop };
        for (int row = 0; row < 4; ++row)
            for (int column = 0; column < 4; ++column)
                vertices[row * 4 + column] = GUITextureVertex{ xs[column], ys[row], 0.0f, colour, us[column], vs[row] };
        WriteNineSliceIndices(indices);
    }
    // The counts must match what was written above. The handle stays in use afterwards, since
    // DrawChunk finds the data through it.
    vbo->ReleaseChunk(&chunk, vertexCount, indexCount);

    Material* drawn = material != nullptr ? material : GetGUITextureMaterial();
    if (drawn == nullptr)
        return;
    // The material's own sheet takes the texture: a caller's material keeps it afterwards.
    SetGUITextureProperties(drawn->GetWritableProperties(), *texture, texture->GetDataWidth(), texture->GetDataHeight());
    const int32_t passCount = drawn->GetPassCount();
    // The error does not end the call; the loop's filter then matches no pass. With pass 1 and one
    // pass in the material, i is only ever 0 and is skipped.
    if (pass >= passCount)
        ErrorString(FormatString("Invalid pass number (%d) for Graphics.DrawTexture. Material=%s, npasses=%d", pass, drawn->GetName(), passCount).c_str());
    DynamicVBODrawRange range;
    range.stride = sizeof(GUITextureVertex);
    range.vertexCount = vertexCount;
    range.indexCount = indexCount;
    VertexFormat* format = drawguitexture_detail::s_DrawFormat.GetVertexFormat();
    for (int32_t i = 0; i < passCount; ++i)
    {
        if (pass >= 0 && pass != i)
            continue;
        // A negative result skips this pass but not the later ones; otherwise the value is the
        // channel mask that selects the declaration.
        const int32_t channels = drawn->SetPass(i, GetGlobalShaderContext(), 0);
        if (channels < 0)
            continue;
        VertexDeclaration* declaration = format != nullptr ? format->GetVertexDeclaration(*device, static_cast<uint32_t>(channels)) : nullptr;
        vbo->DrawChunk(chunk, static_cast<uint32_t>(channels), kGUITextureChannels, declaration, &range, 1);
    }
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, const Color32& colour, Material* material, int32_t pass)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), 0, 0, 0, 0, colour, 1.0f, material, pass);
}

void DrawGUITexture(const Rectf& screenRect, Texture* texture, int32_t leftBorder, int32_t rightBorder, int32_t topBorder, int32_t bottomBorder,
                    const Color32& colour, Material* material, int32_t pass)
{
    DrawGUITexture(screenRect, texture, Rectf(0, 0, 1, 1), leftBorder, rightBorder, topBorder, bottomBorder, colour, 1.0f, material, pass);
}
