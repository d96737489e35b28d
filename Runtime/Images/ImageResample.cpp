// The high-quality resampler behind blit mode 3, over stb_image_resize.
#include "Runtime/Images/Image.h"

#include "Runtime/Memory/MemoryManager.h"

#include <atomic>

// Both macros must be defined before the include, or stb falls back on malloc and free. Blocks are
// taken from and returned to the same label, kMemTempAlloc; the comma expression evaluates the
// context so that it counts as used.
#define STBIR_MALLOC(size, context) ((void)(context), AllocateMemory((size), 16, kMemTempAlloc, 0, __FILE__, __LINE__))
#define STBIR_FREE(block, context) ((void)(context), FreeMemory((block), kMemTempAlloc))
#define STB_IMAGE_RESIZE_IMPLEMENTATION
#define STB_IMAGE_RESIZE_STATIC
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"
#pragma GCC diagnostic ignored "-Wunused-function"
#pragma GCC diagnostic ignored "-Wsign-compare"
#pragma GCC diagnostic ignored "-Wmissing-field-initializers"
#pragma GCC diagnostic ignored "-Wshadow"
#include <stb/stb_image_resize.h>
#pragma GCC diagnostic pop

namespace imageresample_detail
{
// Relaxed ordering is enough because nothing else is published through this counter.
std::atomic<uint64_t> g_ResampleCalls{ 0 };

// Mitchell-Netravali with B = C = 1/3, raised by 2/27 and scaled by 27/35 inside |t| < 2: the
// same shape without negative lobes, so float images do not ring below zero when shrunk.
float RaisedMitchell(float x, float scale)
{
    // The lowest point of the Mitchell lobe is about -0.036, so adding 2/27 (about 0.074) keeps it
    // positive. The lift adds 4 x 2/27 to the unit area, giving 35/27, which the factor 27/35
    // brings back to 1.
    const float m = stbir__filter_mitchell(x, scale);
    const float t = x < 0 ? -x : x;
    return t < 2.0f ? (m + 2.0f / 27.0f) * (27.0f / 35.0f) : 0.0f;
}

// stb offers no hook for a kernel of one's own; its filter table is writable, and the
// Catmull-Rom slot is otherwise unused here, so the raised kernel takes that slot.
stbir_filter RaisedMitchellFilter()
{
    // A function-local static is initialised once even when threads race here. Only the kernel
    // pointer is replaced: the slot's support of two stays, which matches the |t| < 2 range of the
    // raised kernel.
    static const bool installed = [] {
        stbir__filter_info_table[STBIR_FILTER_CATMULLROM].kernel = RaisedMitchell;
        return true;
    }();
    (void)installed;
    return STBIR_FILTER_CATMULLROM;
}

// How a pixel is described to stb: interleaved channels of one type, and the index of alpha among
// them.
struct WorkingLayout
{
    int channels;
    bool isFloat;
    int alphaChannel; // STBIR_ALPHA_CHANNEL_NONE when none
};

bool LayoutOf(TextureFormat format, WorkingLayout& out)
{
    // The alpha index is 0 where alpha comes first in memory and 3 where it comes last. For a
    // format not listed, out stays unwritten, and ResampleImage returns before reading it.
    switch (format)
    {
    case 1: out = { 1, false, STBIR_ALPHA_CHANNEL_NONE }; return true;
    case 3: case 8: out = { 3, false, STBIR_ALPHA_CHANNEL_NONE }; return true;
    case 4: case 14: out = { 4, false, 3 }; return true;
    case 5: out = { 4, false, 0 }; return true;
    case 6: out = { 4, true, 0 }; return true;
    case 20: out = { 4, true, 3 }; return true;
    case 23: out = { 3, true, STBIR_ALPHA_CHANNEL_NONE }; return true;
    default: return false;
    }
}

// Chosen per axis: a float image going from 4 x 4 to 2 x 8 gets the raised kernel across and the
// cubic B-spline down. An axis that keeps its size counts as not shrinking.
stbir_filter FilterFor(int source, int destination, bool isFloat)
{
    if (destination < source)
        return isFloat ? RaisedMitchellFilter() : STBIR_FILTER_MITCHELL;
    return STBIR_FILTER_CUBICBSPLINE;
}
} // namespace imageresample_detail

bool ResampleImage(const ImageReference& source, ImageReference& destination)
{
    using namespace imageresample_detail;
    WorkingLayout layout;
    // One layout describes both images in the stb call, hence the demand for equal formats.
    if (!source.IsValidImage() || !destination.IsValidImage() || source.format != destination.format || !LayoutOf(source.format, layout))
        return false;
    g_ResampleCalls.fetch_add(1, std::memory_order_relaxed);
    const stbir_filter fx = FilterFor(source.width, destination.width, layout.isFloat);
    const stbir_filter fy = FilterFor(source.height, destination.height, layout.isFloat);
    // The premultiplied flag stops stb from weighting colour by alpha, so all channels are
    // filtered as stored.
    const int flags = layout.alphaChannel == STBIR_ALPHA_CHANNEL_NONE ? 0 : STBIR_FLAG_ALPHA_PREMULTIPLIED;
    const int ok = stbir_resize(source.pixels, source.width, source.height, source.rowBytes, destination.pixels, destination.width,
                                destination.height, destination.rowBytes, layout.isFloat ? STBIR_TYPE_FLOAT : STBIR_TYPE_UINT8,
                                layout.channels, layout.alphaChannel, flags, STBIR_EDGE_CLAMP, STBIR_EDGE_CLAMP, fx, fy,
                                STBIR_COLORSPACE_LINEAR, nullptr);
    return ok != 0;
}

uint64_t GetResampleCallCount() { return imageresample_detail::g_ResampleCalls.load(std::memory_order_relaxed); }

void BlitImageHighQuality(const ImageReference& source, ImageReference& destination)
{
    const TextureFormat work = ChooseResampleWorkingFormat(source.format, destination.format);
    if (work == 0 || !source.IsValidImage() || !destination.IsValidImage())
        return;
    // Equal sizes must leave before the resampler, whose cubic B-spline would soften the picture
    // even without a change of size.
    if (source.width == destination.width && source.height == destination.height)
    {
        destination.BlitImage(source, kBlitCopy);
        return;
    }
    // Conversions into and out of the working format are mode-0 blits around the resampler.
    if (work != source.format && work != destination.format)
    {
        // Neither end is in the working format, as with RGB565 to RGB565 through RGB24, so both
        // sides need a temporary.
        Image converted(source.width, source.height, work);
        Image resampled(destination.width, destination.height, work);
        converted.BlitImage(source, kBlitCopy);
        ResampleImage(converted, resampled);
        destination.BlitImage(resampled, kBlitCopy);
    }
    else if (work == source.format && work != destination.format)
    {
        Image resampled(destination.width, destination.height, work);
        ResampleImage(source, resampled);
        destination.BlitImage(resampled, kBlitCopy);
    }
    else if (work != source.format)
    {
        // The destination already has the working format, so the resampler writes straight into
        // it.
        Image converted(source.width, source.height, work);
        converted.BlitImage(source, kBlitCopy);
        ResampleImage(converted, destination);
    }
    else
        ResampleImage(source, destination);
}
