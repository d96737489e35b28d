// Decoded video on its way to the screen: the built-in material "Hidden/VideoDecode" with its
// named passes, which convert plane textures (planar or semi-planar YCbCr, RGBA, with or without
// split alpha) into a target texture on the GPU; the composite pass that draws a frame as a quad
// inside a camera's rendering; and the CPU conversion from YCbCr planes to RGBA pixels (the VP8
// media's, when the GPU may not convert).
// Main thread, except ConvertYCbCrToRGBA (any thread; it shares nothing).
#pragma once

#include "Runtime/Images/Image.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Material;
class Texture;

namespace video
{
enum VideoDecodePassIndex : int32_t
{
    kDecodeYCbCrToRGB1 = 0,
    kDecodeYCbCrAToRGBAFull = 1,
    kDecodeYCbCrAToRGBA = 2,
    kDecodeFlipRGBAToRGBA = 3,
    kDecodeFlipRGBASplitToRGBA = 4,
    kDecodeFlipSemiPlanarYCbCrToRGB1 = 5,
    kDecodeFlipSemiPlanarYCbCrAToRGBA = 6,
    kVideoDecodeNamedPassCount = 7,
    kVideoDecodePassCount = 11, // entries 7 to 10 stay empty
};

// One entry of the pass table: the pass's index in the decode shader's first subshader (-1:
// none) and the decode material.
struct VideoDecodePass
{
    int32_t pass = -1;
    Material* material = nullptr;
};

extern const char* const kVideoDecodeShaderName;         // "Hidden/VideoDecode"
extern const char* const kVideoDecodePassNames[kVideoDecodeNamedPassCount];
extern const char* const kVideoCompositePassName;        // "Composite_RGBA_TO_RGBA"

// Binds the pass table and the composite pass and registers, once, the device hook.
void InitializeVideoDecodeResources();
// Destroys the decode material, empties every entry and unbinds the table (the next lookup binds
// it again).
void ReleaseVideoDecodeResources();
// Binds the table on first use. Missing shader, material or pass: the error is logged once per
// binding and the entry stays empty.
const VideoDecodePass& GetVideoDecodePass(int32_t index);
// Entry 0 has a material.
bool IsVideoDecodeAvailable();

// Draws source into target (a render texture) through the entry's pass with "_AlphaParam" 1;
// false when the entry is empty or the target is no render texture.
bool BlitWithVideoDecodePass(int32_t index, Texture* source, Texture* target, const Vector2f& scale, const Vector2f& offset);
// The pass for a frame's layout (media type from the attributes).
int32_t ChooseVideoConversionPass(bool planar, bool splitAlpha, int32_t mediaType);
bool ConvertFrameToTexture(bool planar, bool splitAlpha, int32_t mediaType, Texture* firstPlane, Texture* secondPlane, Texture* thirdPlane, Texture* target);
// Draws the texture as a quad with the composite pass into the active target; true.
bool CompositeVideoFrame(Texture* texture, float xMin, float yMin, float xMax, float yMax, float depth, float uMin, float vMin, float uMax, float vMax,
                         float alpha);

// The planes ConvertYCbCrToRGBA reads. alphaMode: low byte set, the picture has alpha; high byte
// set, the alpha is its own plane (otherwise it sits right of the colour in the luma rows).
struct YCbCrConverter
{
    const uint8_t* y = nullptr;
    int32_t yStride = 0;
    const uint8_t* cb = nullptr;
    int32_t cbStride = 0;
    const uint8_t* cr = nullptr;
    int32_t crStride = 0;
    const uint8_t* alpha = nullptr;
    int32_t alphaStride = 0;
    uint16_t alphaMode = 0;
    // Copied from the destination image on each call.
    uint8_t* destination = nullptr;
    int32_t width = 0, height = 0, rowBytes = 0;
};
enum : uint16_t
{
    kYCbCrAlphaPresent = 0x0001,
    kYCbCrAlphaOwnPlane = 0x0100,
};
// BT.601 limited range in fixed point, R, G, B, A byte order; one chroma sample serves 2 x 2
// luma samples.
void ConvertYCbCrToRGBA(YCbCrConverter& converter, ImageReference& destination);

// The device hook's work: entries 7 and 8 emptied (for tests).
void ClearVideoDecodeSpareEntries();
} // namespace video
