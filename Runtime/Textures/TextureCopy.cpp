/*
 * Copies textures whole, by element, by single mip or by region, first in the CPU pixels and then
 * on the device. Each entry point checks its arguments, logs the first problem and returns false
 * before it writes anything; the element overload runs mip by mip through the single-mip overload.
 * The CPU step needs pixels on both sides and is skipped otherwise, while the device step runs
 * whenever there is a device. Checks of size use the GL sides, whereas CPU offsets come from the
 * data sides, and the two can differ.
 */
#include "Runtime/Textures/TextureCopy.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Textures/Texture2DArray.h"
#include "Runtime/Textures/Texture3D.h"

#include <algorithm>
#include <cstring>

namespace texturecopy_detail
{
// Which CPU-data family a texture belongs to: only textures of one family copy their CPU pixels
// as a whole.
enum Family
{
    // Any other kind of texture: its copies happen on the device alone.
    kNoCPUData,
    kFamily2D, // Texture2D and its subclasses (Cubemap)
    kFamilyArray,
    kFamily3D,
};

// The static_casts in this file rely on this answer, so a new family needs a branch here and in
// the functions that switch on it.
Family CopyFamilyOf(Texture& texture)
{
    if (texture.Is<Texture2D>())
        return kFamily2D;
    if (texture.Is<Texture2DArray>())
        return kFamilyArray;
    if (texture.Is<Texture3D>())
        return kFamily3D;
    return kNoCPUData;
}

// Cube faces, array layers or volume slices. A layered texture's depth is its element count
// already (a cube-map array's is six faces per cube), so it is not multiplied again; a volume's
// elements are its depth slices, so two volumes of different depth do not pass as one size.
int32_t CopyElementCount(const Texture& texture)
{
    // A volume of depth 16 answers 16, a cube map 6 and a plain 2D texture 1. Valid element
    // indices run from 0 to one less than this.
    switch (texture.GetDimension())
    {
    case kTexDimCube: return 6;
    case kTexDim3D:
    case kTexDim2DArray:
    case kTexDimCubeArray: return texture.GetImageDepth();
    default: return 1;
    }
}

// An int32_t shifted by 32 or more is undefined, and any positive size is already 0 at 31, hence
// the early 1. A side of 48 gives 1 at mip 5, and at mip 6 the shift gives 0, which max raises to
// 1.
int32_t CopyMipSide(int32_t size, int32_t mip) { return mip >= 31 ? 1 : std::max(1, size >> mip); }

// The whole CPU pixel data of a texture (every image, or the whole block); null when it keeps none.
uint8_t* WholeCPUData(Texture& texture, Family family, uint64_t& size)
{
    // Set first, so that a null result comes with size 0.
    size = 0;
    if (family == kFamily2D)
    {
        Texture2D& t = static_cast<Texture2D&>(texture);
        if (!t.HasPixelData())
            return nullptr;
        // Has to precede the pointer: pixels shared with the device must not be written, and
        // unsharing can move them to other memory. It applies to the source as well, since both
        // sides come through here.
        t.UnshareTextureData();
        // Relies on the images lying back to back from image 0: six 4x4 RGBA32 faces of 64 bytes
        // make 384.
        size = uint64_t(t.GetImageDataSize()) * uint64_t(t.GetImageCount());
        return t.GetRawImageData(0);
    }
    if (family == kFamilyArray || family == kFamily3D)
    {
        PixelBlockTexture& t = static_cast<PixelBlockTexture&>(texture);
        // An array or volume that is not readable loses its CPU copy at upload. That is no error,
        // just nothing to copy on this side.
        if (t.GetPixelData() == nullptr)
            return nullptr;
        size = t.GetDataSize();
        return t.GetWritablePixelData();
    }
    return nullptr;
}

// Has to run before the other checks, which dereference both pointers. Without an object to blame,
// the message carries instance ID 0.
bool CheckCopyTextures(Texture* source, Texture* destination)
{
    if (source == nullptr)
    {
        ErrorStringObject("Graphics.CopyTexture called with null source texture", 0);
        return false;
    }
    if (destination == nullptr)
    {
        ErrorStringObject("Graphics.CopyTexture called with null destination texture", 0);
        return false;
    }
    return true;
}

// Shared by the whole-texture and element copies, which pair equal mip indices. The single-mip and
// region copies leave it out because they can pair different levels.
bool CheckCopyMipCounts(Texture& source, Texture& destination)
{
    if (source.CountMipmaps() == destination.CountMipmaps())
        return true;
    ErrorStringObject(
        FormatString("Graphics.CopyTexture called with mismatching mip counts (src %i dst %i)", source.CountMipmaps(), destination.CountMipmaps()).c_str(),
        source.GetInstanceID());
    return false;
}

// Where one mip of one element starts in the CPU pixels, and its bytes.
struct CopyMipData
{
    // Null means there are no CPU pixels for this mip and element; callers test it before they
    // copy.
    uint8_t* pixels = nullptr;
    TextureFormat format = -1;
    uint64_t size = 0;
    int32_t width = 0, height = 0;
};

// The element and mip must have passed ValidateCopyTextureElementAndMip, since the offsets are
// computed from them as given. The returned size covers one layer, face or slice of the mip, never
// a volume's whole level.
CopyMipData CopyElementMip(Texture& texture, int32_t element, int32_t mip)
{
    CopyMipData out;
    uint8_t* data = GetTextureElementData(texture, element, out.format);
    if (data == nullptr)
        return out;
    const int32_t w = texture.GetDataWidth(), h = texture.GetDataHeight();
    out.size = CalculateMipLevelSize(w, h, out.format, mip);
    if (CopyFamilyOf(texture) == kFamily3D)
    {
        // A volume's element is one depth slice: its mips lie one after another, each with all
        // its slices (a mip's depth halves with the width and height).
        const int32_t depth = texture.GetImageDepth();
        // The validation counts the slices of level 0, but deeper mips have fewer. In a volume of
        // depth 4, mip 1 keeps slices 0 and 1, so element 3 passes the validation and finds no
        // pixels here.
        if (element >= std::max(1, depth >> mip))
            return CopyMipData();
        // Skips the full levels before this one, then the slices before the element. For slice 1
        // of mip 1 in an 8x8x4 RGBA32 volume that is 8 * 8 * 4 * 4 = 1024 bytes plus one 4x4 slice
        // of 64, so byte 1088.
        uint64_t offset = 0;
        for (int32_t level = 0; level < mip; ++level)
            offset += CalculateMipLevelSize(w, h, out.format, level) * uint64_t(std::max(1, depth >> level));
        out.pixels = data + offset + uint64_t(element) * out.size;
    }
    else
        out.pixels = data + CalculateImageMipMapSize(w, h, out.format, mip);
    // Sides of the CPU data, which may be smaller than the GL sides that the callers compare.
    out.width = CopyMipSide(w, mip);
    out.height = CopyMipSide(h, mip);
    return out;
}
} // namespace texturecopy_detail

using namespace texturecopy_detail;

// Returns where the mip chain of an element starts, or null with format -1 when there are no CPU
// pixels. For a volume it returns the block start whatever the element, because slices of one
// index are spread over the levels.
uint8_t* GetTextureElementData(Texture& texture, int32_t element, TextureFormat& format)
{
    format = -1;
    switch (CopyFamilyOf(texture))
    {
    case kFamily2D:
    {
        Texture2D& t = static_cast<Texture2D&>(texture);
        // A cube map loaded with fewer than its six images has no pixels for the others.
        if (!t.HasPixelData() || element < 0 || element >= t.GetImageCount())
            return nullptr;
        // Unsharing comes before the pointer is taken, as callers may write through it and the
        // device may still hold the shared pixels.
        t.UnshareTextureData();
        format = t.GetTextureFormat();
        // Each image holds its full mip chain, so the step is the image size: face 2 of a 4x4
        // RGBA32 cube map without mips starts at byte 128.
        return t.GetRawImageData(0) + size_t(element) * t.GetImageDataSize();
    }
    case kFamilyArray:
    {
        Texture2DArray& t = static_cast<Texture2DArray&>(texture);
        if (t.GetPixelData() == nullptr)
            return nullptr;
        format = t.GetFormat();
        // The layer index is not checked here, so the caller must pass one below the layer count.
        // Layer 2 of a mipped 8x4 RGBA32 array starts at 2 * 172 = 344.
        return t.GetWritablePixelData() + size_t(element) * t.GetSliceSize();
    }
    case kFamily3D:
    {
        // The whole block: the mip and slice are found by the caller.
        Texture3D& t = static_cast<Texture3D&>(texture);
        if (t.GetPixelData() == nullptr)
            return nullptr;
        format = t.GetFormat();
        return t.GetWritablePixelData();
    }
    default: return nullptr;
    }
}

// Copies every element and mip at once. The checks go from the kind of texture to sizes, mip
// counts and identity, so the message names the broadest mismatch.
bool CopyTexture(Texture* source, Texture* destination)
{
    if (!CheckCopyTextures(source, destination))
        return false;
    const int32_t sourceID = source->GetInstanceID();
    if (source->GetDimension() != destination->GetDimension())
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with mismatching texture types (src=%i dst=%i)", int(source->GetDimension()),
                                       int(destination->GetDimension()))
                              .c_str(),
                          sourceID);
        return false;
    }
    // GL sides are compared here, not the sides of the CPU data; a difference there shows up later
    // as unequal byte sizes.
    const int32_t sw = source->GetGLWidth(), sh = source->GetGLHeight(), se = CopyElementCount(*source);
    const int32_t dw = destination->GetGLWidth(), dh = destination->GetGLHeight(), de = CopyElementCount(*destination);
    if (sw != dw || sh != dh || se != de)
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with mismatching texture sizes (src %ix%ix%i dst %ix%ix%i)", sw, sh, se, dw, dh, de).c_str(),
                          sourceID);
        return false;
    }
    if (!CheckCopyMipCounts(*source, *destination))
        return false;
    // A texture copied onto itself passes all the checks above, so it has to be caught here. Past
    // this point the IDs differ, and the memcpy below needs buffers that do not overlap.
    if (source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject("Graphics.CopyTexture(Texture, Texture) called with identical source and destination texture.", sourceID);
        return false;
    }

    // Formats are not compared: equal byte sizes of different formats copy.
    const Family family = CopyFamilyOf(*source);
    // Textures of different families lay out their pixels differently, so a block copy between
    // them would scramble elements and mips. Such a pair goes to the device only.
    if (family != kNoCPUData && family == CopyFamilyOf(*destination))
    {
        uint64_t sourceSize = 0, destinationSize = 0;
        const uint8_t* from = WholeCPUData(*source, family, sourceSize);
        // The destination is looked up only when the source has pixels, which spares it a needless
        // unshare.
        uint8_t* to = from != nullptr ? WholeCPUData(*destination, family, destinationSize) : nullptr;
        if (from != nullptr && to != nullptr)
        {
            // A 4x4 RGBA32 source has 64 bytes and a 4x4 Alpha8 destination 16, so copying would
            // write past its end. The return comes before the device call too, so neither side
            // changes.
            if (sourceSize != destinationSize)
            {
                ErrorStringObject(FormatString("Graphics.CopyTexture called with mismatching texture data sizes, perhaps formats are incompatible? "
                                               "(srcsize=%i dstsize=%i)",
                                               int(sourceSize), int(destinationSize))
                                      .c_str(),
                                  sourceID);
                return false;
            }
            std::memcpy(to, from, size_t(sourceSize));
        }
    }
    // Without a device the CPU copy alone counts as success.
    if (GfxDevice* device = GetMainGfxDevice())
        device->CopyTexture(source->GetTextureID(), destination->GetTextureID());
    return true;
}

// Common gate of the element, mip and region copies. It leaves sizes to the callers, because they
// compare different things.
bool ValidateCopyTextureElementAndMip(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement,
                                      int32_t destinationMip)
{
    if (!CheckCopyTextures(source, destination))
        return false;
    // One row for each index to check. The rows call methods on both textures while the table is
    // built, so the null check above has to come first.
    struct Range
    {
        Texture* texture;
        int32_t value, count;
        const char* format;
    };
    // Mips first: an invalid mip is reported before anything about elements or sizes.
    const Range ranges[] = {
        { source, sourceMip, source->CountMipmaps(), "Graphics.CopyTexture called with invalid source mip level (got %i, have %i mips)" },
        { destination, destinationMip, destination->CountMipmaps(), "Graphics.CopyTexture called with invalid destination mip level (got %i, have %i mips)" },
        { source, sourceElement, CopyElementCount(*source), "Graphics.CopyTexture called with invalid source element index (got %i, have %i elements/layers)" },
        { destination, destinationElement, CopyElementCount(*destination),
          "Graphics.CopyTexture called with invalid destination element index (got %i, have %i elements/layers)" },
    };
    // The first bad row decides the message, and its ID points to the texture with the wrong
    // index. With 4 mips, 0 to 3 pass and 4 is refused.
    for (const Range& r : ranges)
        if (r.value < 0 || r.value >= r.count)
        {
            ErrorStringObject(FormatString(r.format, r.value, r.count).c_str(), r.texture->GetInstanceID());
            return false;
        }
    // Copying inside one texture is allowed as long as the mip or the element differs, for
    // instance from layer 0 to layer 1.
    if (sourceMip == destinationMip && sourceElement == destinationElement && source->GetTextureID() == destination->GetTextureID())
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with identical source and destination element (srcElement %i, srcMip %i, dstElement %i, "
                                       "dstMip %i).",
                                       sourceElement, sourceMip, destinationElement, destinationMip)
                              .c_str(),
                          source->GetInstanceID());
        return false;
    }
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, Texture* destination, int32_t destinationElement)
{
    // Mip 0 stands in for the mips here; the loop below validates each real pair again. The mip
    // counts are compared second because that check dereferences both textures.
    if (!ValidateCopyTextureElementAndMip(source, sourceElement, 0, destination, destinationElement, 0) || !CheckCopyMipCounts(*source, *destination))
        return false;
    // A failed mip leaves the earlier ones copied.
    for (int32_t mip = 0; mip < source->CountMipmaps(); ++mip)
        if (!CopyTexture(source, sourceElement, mip, destination, destinationElement, mip))
            return false;
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, Texture* destination, int32_t destinationElement, int32_t destinationMip)
{
    if (!ValidateCopyTextureElementAndMip(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    // Compares the sides at the chosen levels, so mip 1 of a 64x64 texture can fill mip 0 of a
    // 32x32 one.
    const int32_t sw = CopyMipSide(source->GetGLWidth(), sourceMip), sh = CopyMipSide(source->GetGLHeight(), sourceMip);
    const int32_t dw = CopyMipSide(destination->GetGLWidth(), destinationMip), dh = CopyMipSide(destination->GetGLHeight(), destinationMip);
    if (sw != dw || sh != dh)
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with mismatching sizes (src %ix%i dst %ix%i)", sw, sh, dw, dh).c_str(), source->GetInstanceID());
        return false;
    }
    const CopyMipData from = CopyElementMip(*source, sourceElement, sourceMip);
    // A default CopyMipData has null pixels, so a source without CPU data skips the CPU step
    // without touching the destination.
    const CopyMipData to = from.pixels != nullptr ? CopyElementMip(*destination, destinationElement, destinationMip) : CopyMipData();
    if (from.pixels != nullptr && to.pixels != nullptr)
    {
        // Equal GL sides do not ensure equal bytes, as the format or the size of the CPU data may
        // differ. Returning here leaves both the CPU pixels and the device texture unchanged.
        if (from.size != to.size)
        {
            ErrorStringObject(FormatString("Graphics.CopyTexture called with mismatching mip data sizes, perhaps formats are incompatible? (srcsize=%i dstsize=%i)",
                                           int(from.size), int(to.size))
                                  .c_str(),
                              source->GetInstanceID());
            return false;
        }
        // memmove, since both ranges can belong to the same texture, where only the mip or the
        // element has to differ.
        std::memmove(to.pixels, from.pixels, size_t(from.size));
    }
    // Reached without CPU pixels as well, so textures that are not readable are still copied on
    // the device.
    if (GfxDevice* device = GetMainGfxDevice())
        device->CopyTextureElement(source->GetTextureID(), sourceElement, sourceMip, destination->GetTextureID(), destinationElement, destinationMip);
    return true;
}

bool CopyTexture(Texture* source, int32_t sourceElement, int32_t sourceMip, int32_t sourceX, int32_t sourceY, int32_t width, int32_t height,
                 Texture* destination, int32_t destinationElement, int32_t destinationMip, int32_t destinationX, int32_t destinationY)
{
    if (!ValidateCopyTextureElementAndMip(source, sourceElement, sourceMip, destination, destinationElement, destinationMip))
        return false;
    // A width or height of 0 is let through and describes an empty region.
    if (sourceX < 0 || sourceY < 0 || width < 0 || height < 0 || destinationX < 0 || destinationY < 0)
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with negative region coordinate or size (srcX %i, srcY %i, srcWidth %i, srcHeight %i, "
                                       "dstX %i, dstY %i)",
                                       sourceX, sourceY, width, height, destinationX, destinationY)
                              .c_str(),
                          source->GetInstanceID());
        return false;
    }
    // 64-bit sums: a huge width must not wrap round into a fit.
    auto fits = [&](Texture& t, int32_t mip, int32_t x, int32_t y) {
        // GL sides at the given mip. With a side of 32, x 16 and width 16 fit exactly, while x 17
        // does not; x 16 with a width of 2147483647 would turn negative in 32 bits.
        const int64_t w = CopyMipSide(t.GetGLWidth(), mip), h = CopyMipSide(t.GetGLHeight(), mip);
        return int64_t(x) + width <= w && int64_t(y) + height <= h && x <= w && y <= h;
    };
    if (!fits(*source, sourceMip, sourceX, sourceY))
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with region not fitting in source element (srcX %i, srcY %i, srcWidth %i, srcHeight %i, "
                                       "srcMip %i)",
                                       sourceX, sourceY, width, height, sourceMip)
                              .c_str(),
                          source->GetInstanceID());
        return false;
    }
    if (!fits(*destination, destinationMip, destinationX, destinationY))
    {
        ErrorStringObject(FormatString("Graphics.CopyTexture called with region not fitting in destination element (dstX %i, dstY %i, srcWidth %i, "
                                       "srcHeight %i, dstMip %i)",
                                       destinationX, destinationY, width, height, destinationMip)
                              .c_str(),
                          source->GetInstanceID());
        return false;
    }

    TextureFormat sourceFormat = -1, destinationFormat = -1;
    // These calls only find out whether pixels exist and in which format. The pointers are not
    // kept, because CopyElementMip looks them up again with the mip offset added.
    const bool sourceHasData = GetTextureElementData(*source, sourceElement, sourceFormat) != nullptr;
    const bool destinationHasData = sourceHasData && GetTextureElementData(*destination, destinationElement, destinationFormat) != nullptr;
    // A compressed format stores blocks instead of single pixels, so a free rectangle cannot be
    // cut out of it. That case only warns: the CPU pixels stay as they were and the function can
    // still return true.
    if (sourceHasData && destinationHasData)
    {
        // The GPU copy below still happens when the CPU pixels cannot be copied.
        if (IsCompressedTextureFormat(sourceFormat))
            WarningStringObject(
                FormatString("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (source texture format %i)", sourceFormat)
                    .c_str(),
                source->GetInstanceID());
        else if (IsCompressedTextureFormat(destinationFormat))
            WarningStringObject(FormatString("Graphics.CopyTexture with a region will not copy readable texture data for compressed formats (destination "
                                             "texture format %i)",
                                             destinationFormat)
                                    .c_str(),
                                destination->GetInstanceID());
        else
        {
            const CopyMipData from = CopyElementMip(*source, sourceElement, sourceMip);
            const CopyMipData to = CopyElementMip(*destination, destinationElement, destinationMip);
            // The CPU pixels may be smaller than the GPU sides (a scaled-up texture): the clips keep
            // the copy inside them.
            ImageReference sourceImage(from.width, from.height, int32_t(GetTextureRowSize(from.width, from.format)), from.format, from.pixels);
            // Row sizes follow the width of this mip, not of level 0, because the rows of each
            // level are packed on their own.
            ImageReference destinationImage(to.width, to.height, int32_t(GetTextureRowSize(to.width, to.format)), to.format, to.pixels);
            // Wraps the destination memory, so the blit below writes straight into the texture's
            // pixels.
            ImageReference part = destinationImage.ClipImage(destinationX, destinationY, width, height);
            part.BlitImage(sourceImage.ClipImage(sourceX, sourceY, width, height), kBlitCopy);
        }
    }
    // The device gets the region as the caller gave it, not clipped to the CPU data, since it was
    // checked against the GL sides.
    if (GfxDevice* device = GetMainGfxDevice())
        device->CopyTextureRegion(source->GetTextureID(), sourceElement, sourceMip, sourceX, sourceY, width, height, destination->GetTextureID(),
                                          destinationElement, destinationMip, destinationX, destinationY);
    return true;
}
