/*
 * Brings the pixels of a 2D texture from code or from a file to the device and keeps them in a
 * reference-counted SharedTextureData meanwhile. InitTexture or TransferPixels sets the shape and
 * makes the storage; UploadTexture has PrepareUploadData choose or convert the images, sends one
 * to m_TexID and, where the GL size differs, usually a second one to m_UnscaledTextureID. Streamed
 * pixels go another way: FillAsyncUploadInstruction describes them on the loading thread and
 * AwaitAsyncUpload finishes the work on awake. Storage may be shared, so code that changes pixels
 * calls UnshareTextureData first. An upload drops the CPU copy of a texture that is not readable,
 * and a later reload has to go back to the file.
 */
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Core/FileSystem.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/TextureTransferSupport.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <limits>

ORVEX_DEFINE_OBJECT_CLASS(Texture2D)

namespace texture2d_detail
{

// Returns the smallest power of two not below v: 100 gives 128, 64 stays 64, and zero or less
// gives 1. The bound of 1 << 30 stops the shift before it overflows.
int32_t NextPowerOfTwo(int32_t v)
{
    int32_t p = 1;
    while (p < v && p < (1 << 30))
        p <<= 1;
    return p;
}

// True only for blocks with a side of 4. For these formats a side that is not a multiple of 4
// cannot be uploaded as it is.
bool IsBlockAligned(TextureFormat format)
{
    return GetTextureBlockSize(format) == 4;
}


// Pixels of a texture under the cache label are counted there too; any other label leads to
// kMemTexture.
MemLabelIdentifier PixelLabel(const Object& texture)
{
    return texture.GetMemoryLabel() == kMemTextureCache ? kMemTextureCache : kMemTexture;
}

// A 16-bit or 32-bit word swap of stored pixels read from the other byte order.
void SwapPixelBytes(uint8_t* data, size_t size, TextureFormat format)
{
    // The loop bounds leave an incomplete last word alone instead of reading past the end. Formats
    // not named in either branch pass unchanged.
    if (format == kTexFormatARGB4444 || format == kTexFormatRGB565 || format == kTexFormatRGBA4444)
        for (size_t i = 0; i + 1 < size; i += 2)
            std::swap(data[i], data[i + 1]);
    else if (format == kTexFormatARGBFloat)
        for (size_t i = 0; i + 3 < size; i += 4)
        {
            // Bytes 1 2 3 4 become 4 3 2 1, one float channel at a time.
            std::swap(data[i], data[i + 3]);
            std::swap(data[i + 1], data[i + 2]);
        }
}

} // namespace texture2d_detail

using namespace texture2d_detail;

// ---- Construction ---------------------------------------------------------------------------------------

Texture2D::Texture2D(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode)
{
    GfxDevice* device = Device();
    // A second ID besides the base class's, taken even if no unscaled copy is ever made, so it is
    // ready when the loading thread fills a request.
    m_UnscaledTextureID = device != nullptr ? device->CreateTextureID() : CreateTextureIDGlobal();
}

Texture2D::~Texture2D()
{
    // Comes before the early return, because CleanupBeforeDestroy frees the device side but does
    // not release the pixel storage.
    ReleaseTextureData();
    if (HasRunCleanupBeforeDestroy())
        return;
    Unload();
    UnregisterTextureID(m_UnscaledTextureID);
}

Texture2D* CreateTexture2DObject(int32_t awakeMode, MemLabelIdentifier label)
{
    Texture2D* texture = Object::Produce<Texture2D>(0, label);
    if (texture == nullptr)
        return nullptr;
    texture->ResetToDefaults();
    // A new object has no storage yet, so this awake uploads no pixels from memory; they follow
    // through InitTexture and Apply.
    texture->AwakeAfterLoad(awakeMode);
    return texture;
}

void Texture2D::CleanupBeforeDestroy()
{
    // Has to come first: it deletes the device textures by their IDs, which are freed and set to 0
    // further down and in the base class.
    Unload();
    UnregisterTextureID(m_UnscaledTextureID);
    if (m_UnscaledTextureID != 0)
        if (GfxDevice* device = Device())
            device->FreeTextureID(m_UnscaledTextureID);
    // A global property bound to the sampled copy lets it go too.
    if (ShaderPropertySheet* global = FindGlobalPropertySheet())
        global->RemoveTextureReferences(m_UnscaledTextureID);
    m_UnscaledTextureID = 0;
    Texture::CleanupBeforeDestroy();
}

void Texture2D::AwakeAfterLoad(int32_t awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    // With this bit set only the base part of the awake runs, and nothing is uploaded or waited
    // for.
    if (awakeMode & 0x20)
        return;
    // A streamed texture is finished by AwaitAsyncUpload; only when that answers false are the
    // pixels in memory uploaded. The null test avoids the error UploadTexture logs when there is
    // no storage.
    if (!AwaitAsyncUpload() && m_TexData != nullptr)
        UploadTexture();
}

void Texture2D::AwakeOnLoadingThread()
{
    // The first argument, being non-zero, makes FillAsyncUploadInstruction leave out the levels
    // above the master texture limit.
    CreateAsyncUploadInstruction(1, 0);
}

void Texture2D::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_ColorSpace = 0;
    m_TextureSettings.Reset();
}

void Texture2D::ReleaseTextureData()
{
    // Gives up this texture's reference only; other holders keep the pixels. The null below makes
    // a second call harmless.
    if (m_TexData != nullptr)
        m_TexData->Release();
    m_TexData = nullptr;
}

int32_t Texture2D::GetTextureFormat() const
{
    if (m_TexData != nullptr)
        return m_TexData->GetFormat();
    // The storage's own format comes first. Without storage m_Format answers, where -1 means none
    // is set and reads as ARGB32.
    return m_Format == -1 ? kTexFormatARGB32 : m_Format;
}

uint8_t* Texture2D::GetRawImageData(int32_t image)
{
    return m_TexData != nullptr ? m_TexData->GetImageData(image) : nullptr;
}

namespace
{
// The most bytes, over all images together, that TransferPixels accepts from a stored texture; it
// starts at 2147483647. Relaxed access is enough, as no other data is published through this
// number.
std::atomic<uint64_t> s_LargestStoredPixelBytes{ 0x7FFFFFFFull };
}

uint64_t Texture2D::GetLargestStoredPixelBytes()
{
    return s_LargestStoredPixelBytes.load(std::memory_order_relaxed);
}

void Texture2D::SetLargestStoredPixelBytes(uint64_t bytes)
{
    s_LargestStoredPixelBytes.store(bytes, std::memory_order_relaxed);
}

const uint8_t* Texture2D::GetRawImageData(int32_t image) const
{
    return m_TexData != nullptr ? m_TexData->GetImageData(image) : nullptr;
}

void Texture2D::GetTexelSize(float& x, float& y) const
{
    // With an unscaled copy the texel size follows the source: a width of 100 gives 0.01, where
    // the stored value, made from a GL width of 128, is 0.0078125.
    if (m_UnscaledUploaded)
    {
        x = m_Width > 0 ? 1.0f / float(m_Width) : 1.0f;
        y = m_Height > 0 ? 1.0f / float(m_Height) : 1.0f;
        return;
    }
    Texture::GetTexelSize(x, y);
}

// ---- Sizes and initialisation ----------------------------------------------------------------------------

int32_t Texture2D::GetGLSize(int32_t size, bool hasMipMap, TextureFormat format)
{
    // Rounds up to whole blocks of 4: 5 becomes 8 and 8 stays 8.
    if (IsBlockAligned(format))
        size = (size + 3) & ~3;
    const int32_t npot = GetNPOTSupport();
    if (IsCompressedTextureFormat(format) && npot <= 1 && GetGraphicsCapabilities().compressedTexturesNeedPOT)
        size = NextPowerOfTwo(size);
    // Restricted support (1) is enough only without mipmaps: at that level an uncompressed side of
    // 100 becomes 128 with mipmaps and stays 100 without.
    if (hasMipMap ? npot < 2 : npot < 1)
        size = NextPowerOfTwo(size);
    return size;
}

bool Texture2D::SupportsNPOTUpload() const
{
    // Follows the rules of GetGLSize, apart from block rounding: true means an odd size can go to
    // the device as it is. A change to one needs the same change in the other.
    const int32_t npot = GetNPOTSupport();
    if (npot == 0)
        return false;
    if (npot == 1 && GetGraphicsCapabilities().compressedTexturesNeedPOT && IsCompressedTextureFormat(GetTextureFormat()))
        return false;
    return HasMipMap() ? npot == 2 : npot >= 1;
}

int32_t Texture2D::GetMipmapCountForPixels() const
{
    // Counts the full chain of the source size, whatever number of levels m_MipCount holds.
    return HasMipMap() ? CalculateMipMapCount3D(m_Width, m_Height, 1) : 1;
}

// Makes all its checks before it changes anything, so a call that returns false leaves the former
// pixels and device textures in place.
bool Texture2D::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t imageCount, int32_t mipCount,
                            intptr_t nativeTexture)
{
    if (width <= 0 || height <= 0 || width > kMaxTextureSize || height > kMaxTextureSize)
    {
        ErrorStringObject("Texture has out of range width / height", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject("TextureFormat is invalid!", GetInstanceID());
        return false;
    }
    // Uncompressed formats 15-22 need the device; compressed ones are decoded at upload when it
    // lacks them. Without a device (tools) every valid format is accepted.
    if (format >= kTexFormatRHalf && format <= kTexFormatRGB9e5Float && Device() != nullptr &&
        !GetGraphicsCapabilities().textureFormatSupported[format])
    {
        ErrorStringObject(FormatString("TextureFormat %d is not supported on this platform", format).c_str(), GetInstanceID());
        return false;
    }
    const bool mips = (flags & kInitMipmaps) != 0;
    // The chain is counted from the GL size, not the given one: where 100 is rounded up to 128,
    // the chain down to 1 has 8 levels.
    const int32_t fullChain = CalculateMipMapCount3D(GetGLSize(width, mips, format), GetGLSize(height, mips, format), 1);
    int32_t levels = 1;
    // -1 asks for the full chain. A count outside 1 to fullChain falls back to a single level: 12
    // with a chain of 8 gives 1.
    if (mips)
        levels = mipCount == -1 ? fullChain : (mipCount >= 1 && mipCount <= fullChain ? mipCount : 1);
    const uint64_t imageSize = CalculateImageMipMapSize(width, height, format, levels);
    // Worked out in 64 bits, so that the comparison below sees the true size and not a wrapped
    // one. An image count below 1 counts as one image.
    const uint64_t total = imageSize * uint64_t(std::max(imageCount, 1));
    if (imageSize == 0 || total > 0xFFFFFFFFull || total + GetTexturePaddingBytes(format) > 0xFFFFFFFFull)
        return false;
    if (nativeTexture != 0)
    {
        // The native texture is put under m_TexID, so users of that ID need not know the
        // difference.
        if (GfxDevice* device = Device())
            device->AdoptNativeTexture(m_TexID, reinterpret_cast<void*>(nativeTexture), kTexDim2D);
        // Makes InitTextureInternal skip the CPU storage, and a later Unload release the native
        // texture.
        flags |= kInitNativeTexture;
    }
    return InitTextureInternal(width, height, format, size_t(imageSize), std::max(imageCount, 1), levels, flags);
}

bool Texture2D::InitTextureInternal(int32_t width, int32_t height, int32_t format, size_t imageSize, int32_t imageCount, int32_t mipCount,
                                    uint32_t flags)
{
    ReleaseTextureData();
    // Must run before m_InitFlags is overwritten: Unload reads the old flags to learn whether a
    // native texture has to be released.
    if ((flags & kInitKeepDeviceTexture) == 0)
        Unload();
    const bool mips = (flags & kInitMipmaps) != 0;
    m_InitFlags = flags;
    m_TextureDimension = kTexDim2D;
    m_Width = width;
    m_Height = height;
    m_Format = format;
    m_CompleteImageSize = static_cast<int32_t>(imageSize);
    m_ImageCount = imageCount;
    m_GLWidth = GetGLSize(width, mips, format);
    m_GLHeight = GetGLSize(height, mips, format);
    m_MipCount = mipCount;
    // A native texture gets no CPU storage, so m_TexData stays null and ExtractImage and
    // GetWriteImageReference fail.
    if ((flags & kInitNativeTexture) == 0)
    {
        // With kInitDontFill the storage is not filled, and the caller has to write the pixels
        // before they are read or uploaded.
        const uint16_t options = (flags & kInitDontFill) ? SharedTextureData::kAllocate : SharedTextureData::kAllocateAndFill;
        const MemLabelIdentifier label = PixelLabel(*this);
        m_TexData = ORVEX_NEW(SharedTextureData, label)(label, width, height, format, imageSize, imageCount, mipCount, options);
    }
    SetTexelSize(m_GLWidth, m_GLHeight);
    // Taken from the source size and not the GL size, because it decides whether an upload needs
    // conversion.
    m_IsPowerOfTwo = IsPowerOfTwoOrZero(width) && IsPowerOfTwoOrZero(height);
    return true;
}

void Texture2D::UnshareTextureData()
{
    // Copy on write: a sole owner keeps its storage, and the pixels are copied only while someone
    // else holds them too.
    if (m_TexData == nullptr || m_TexData->GetRefCount() <= 1)
        return;
    const MemLabelIdentifier label = m_TexData->GetLabel();
    SharedTextureData* copy = ORVEX_NEW(SharedTextureData, label)(*m_TexData);
    // Released only after the copy is made, since the copy reads from it.
    m_TexData->Release();
    m_TexData = copy;
}

bool Texture2D::GetWriteImageReference(ImageReference& out, int32_t imageIndex, int32_t mipLevel)
{
    if (m_TexData == nullptr)
        return false;
    // The caller will write through the view, so the storage must be this texture's alone.
    // m_TexData may be another object after this call, and pointers taken earlier may be stale.
    UnshareTextureData();
    return m_TexData->GetImageReference(out, imageIndex, mipLevel);
}

void Texture2D::MakeNoLongerReadable()
{
    // Only sets the marks: the CPU pixels go at the end of the next UploadTexture. After that the
    // device copy is the only one, so m_IsUnreloadable keeps an unforced unload from deleting it.
    m_IsReadable = false;
    m_IsUnreloadable = true;
}

// ---- Uploads ---------------------------------------------------------------------------------------------

void BuildConvertedUploadImages(const SharedTextureData& source, SharedTextureData* scaled, SharedTextureData& padded)
{
    const TextureFormat format = source.GetFormat();
    const int32_t width = padded.GetWidth(), height = padded.GetHeight();
    // Fills each level of both targets straight from the source, not from the level above it. The
    // padded image sets the number of levels; PrepareUploadData gives both targets the same count.
    for (int32_t image = 0; image < source.GetImageCount(); ++image)
        for (int32_t level = 0; level < padded.GetMipCount(); ++level)
        {
            ImageReference target;
            // The scaled image is stretched with bilinear filtering to fill the whole target. It
            // is null for a texture that is only padded.
            if (scaled != nullptr && scaled->GetImageReference(target, image, level))
                source.ExtractImage(target, kBlitBilinear, true, image);
            // Compressed data has no single pixels to blit, so whole blocks are copied without
            // decoding.
            if (IsCompressedTextureFormat(format))
            {
                uint8_t* data = padded.GetImageData(image);
                // The size of the first `level` levels together is the offset at which this level
                // starts.
                if (data != nullptr)
                    source.CopyBlocksPadded(data + CalculateImageMipMapSize(width, height, format, level), GetMipLevelSide(width, level),
                                            GetMipLevelSide(height, level), image);
            }
            else if (padded.GetImageReference(target, image, level))
                source.ExtractImage(target, kBlitCopy, true, image);
        }
}

// Hands out two references, one for main and one for unscaled, which UploadTexture has to give
// back even when both are the same storage.
void Texture2D::PrepareUploadData(SharedTextureData*& main, SharedTextureData*& unscaled)
{
    if (m_TextureDimension == kTexDimAny)
        m_TextureDimension = kTexDim2D;
    SharedTextureData& storage = *m_TexData;
    const TextureFormat format = storage.GetFormat();
    // Blocks of 4 need both sides to be multiples of 4: 8x12 passes and 6x8 does not.
    const bool aligned = !IsBlockAligned(format) || (m_Width % 4 == 0 && m_Height % 4 == 0);
    if (aligned && (m_IsPowerOfTwo || SupportsNPOTUpload()))
    {
        // One reference for each of the two results, so that they can be released separately
        // later.
        storage.Retain();
        storage.Retain();
        main = unscaled = &storage;
        SetTexelSize(m_Width, m_Height);
        return;
    }
    const bool mips = HasMipMap();
    // Converted images get the full chain of the GL size, which may be longer than m_MipCount.
    const int32_t levels = mips ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
    const MemLabelIdentifier label = PixelLabel(*this);
    const int32_t images = storage.GetImageCount();
    const auto make = [&](TextureFormat f) {
        return ORVEX_NEW(SharedTextureData, label)(label, m_GLWidth, m_GLHeight, f, size_t(CalculateImageMipMapSize(m_GLWidth, m_GLHeight, f, levels)),
                                                   images, levels, SharedTextureData::kAllocateAndFill);
    };
    const bool alwaysPadded = m_LightmapFormat == kUsageAlwaysPadded;
    // Stretched pixels of a compressed format are kept decoded as RGBA32, while the padded image
    // stays in the source format.
    SharedTextureData* scaled = alwaysPadded ? nullptr : make(IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format);
    SharedTextureData* padded = make(format);
    BuildConvertedUploadImages(storage, scaled, *padded);
    if (alwaysPadded)
    {
        // The padded image is the one sampled here. The source stands in as unscaled, with a
        // reference of its own, and UploadTexture just releases it.
        main = padded;
        storage.Retain();
        unscaled = &storage;
    }
    else
    {
        main = scaled;
        unscaled = padded;
    }
}

void Texture2D::UploadLevels(TextureID texture, SharedTextureData& source, int32_t mipCount, uint32_t uploadFlags)
{
    GfxDevice* device = Device();
    const uint8_t* data = source.GetImageData(0);
    if (device == nullptr || data == nullptr)
        return;
    const TextureFormat format = source.GetFormat();
    int32_t width = source.GetWidth(), height = source.GetHeight();
    uint64_t remaining = source.GetImageSize();
    // mipCount - 1 keeps at least one level, however high the master limit is.
    int32_t skip = std::min(GetMasterTextureLimit(), mipCount - 1);
    // Backs off until both sides are at least 8: a 64x64 texture with 7 levels and a limit of 4
    // would drop to 4x4, so only 3 levels go and 8x8 is sent. A texture smaller than that loses
    // none.
    while (skip > 0 && (GetMipLevelSide(width, skip) < 8 || GetMipLevelSide(height, skip) < 8))
        --skip;
    int32_t skipped = 0;
    const auto dropLevel = [&] {
        // Must be computed before the sides are halved: it is the size of the level being dropped,
        // and data moves on by it to the next one.
        const uint64_t bytes = CalculateImageSize(width, height, format);
        data += bytes;
        remaining -= std::min(remaining, bytes);
        width = std::max(width / 2, 1);
        height = std::max(height / 2, 1);
        ++skipped;
    };
    for (int32_t i = 0; i < skip; ++i)
        dropLevel();
    const int32_t maxSize = GetGraphicsCapabilities().maxTextureSize;
    // Whatever the master limit left, levels too large for the device go as well, down to the
    // last: a width of 8192 with a maximum of 4096 drops one.
    while (mipCount - skipped > 1 && (width > maxSize || height > maxSize))
        dropLevel();
    if (width > maxSize || height > maxSize)
    {
        // Even the smallest level is too large: one placeholder pixel, copied by the device.
        static const uint8_t kPlaceholder[4] = { 0xFF, 0x80, 0x80, 0xFF };
        device->UploadTexture2D(texture, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1, uploadFlags & ~1u,
                                m_LightmapFormat, static_cast<TextureColorSpace>(GetActiveColorSpace()));
        return;
    }
    device->UploadTexture2D(texture, kTexDim2D, data, size_t(remaining), width, height, format, mipCount - skipped, uploadFlags, m_LightmapFormat,
                            static_cast<TextureColorSpace>(GetActiveColorSpace()));
}

void Texture2D::UploadTexture()
{
    if (m_TexData == nullptr)
    {
        ErrorStringObject("No texture data available to upload", GetInstanceID());
        return;
    }
    // An empty record, such as TransferPixels makes with kNoMemory, is no error: it has a shape
    // but no pixels to send.
    if (m_TexData->GetWidth() == 0 || m_TexData->GetHeight() == 0 || !m_TexData->HasData())
        return;
    GfxDevice* device = Device();
    if (device == nullptr)
        return; // no device (tools): the CPU copy stays
    SharedTextureData* main = nullptr;
    SharedTextureData* unscaled = nullptr;
    PrepareUploadData(main, unscaled);
    // The GL size follows the image really sent, which is the padded one, and the texel size has
    // to follow with it.
    if (m_LightmapFormat == kUsageAlwaysPadded)
    {
        m_GLWidth = main->GetWidth();
        m_GLHeight = main->GetHeight();
        SetTexelSize(m_GLWidth, m_GLHeight);
    }
    int32_t mips = m_MipCount;
    const RendererKind renderer = device->GetRenderer();
    // GL without texture storage is given the full chain of the GL size in place of m_MipCount.
    // levelsOf cuts this down again when the source holds fewer levels.
    if ((renderer == kRendererOpenGLES20 || renderer == kRendererOpenGLES3x || renderer == kRendererOpenGLCore) &&
        !GetGraphicsCapabilities().gl.hasTextureStorage)
        mips = HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
    // Never more levels than the source holds.
    const auto levelsOf = [](int32_t wanted, const SharedTextureData& s) { return std::max(1, std::min(wanted, s.GetMipCount())); };
    UploadLevels(m_TexID, *main, levelsOf(mips, *main), m_IsReadable ? 3u : 1u);
    // Entered only after the upload, so a lookup by ID leads to a texture that has been sent.
    RegisterTextureID(m_TexID);
    m_Uploaded = true;
    // A texture made from code reaches its first upload without ApplySettings: a filter the
    // device cannot run on its format would leave it unsampleable.
    ApplyFilterFallback();
    // Judged by the image sent and not by the source: a 100x100 texture stretched to 128x128
    // counts as a power of two and keeps its repeat wrap.
    ApplySettingsTo(m_TexID, !(IsPowerOfTwoOrZero(main->GetWidth()) && IsPowerOfTwoOrZero(main->GetHeight())), main->GetMipCount() > 1);
    device->ReleaseTextureDataRef(main);
    // When the storage already has the GL size, a second device texture would show the same
    // pixels. Then, and for a texture that is only padded, the unscaled reference is simply
    // dropped.
    const bool atGLSize = m_TexData->GetWidth() == m_GLWidth && m_TexData->GetHeight() == m_GLHeight;
    if (atGLSize || m_LightmapFormat == kUsageAlwaysPadded)
        unscaled->Release();
    else
    {
        // From here on GetTexelSize answers with the source size, ApplySettings covers both device
        // textures and Unload deletes both.
        m_UnscaledUploaded = true;
        UploadLevels(m_UnscaledTextureID, *unscaled, levelsOf(mips, *unscaled), 1u);
        RegisterTextureID(m_UnscaledTextureID);
        ApplySettingsTo(m_UnscaledTextureID, !(IsPowerOfTwoOrZero(unscaled->GetWidth()) && IsPowerOfTwoOrZero(unscaled->GetHeight())),
                        unscaled->GetMipCount() > 1);
        device->ReleaseTextureDataRef(unscaled);
    }
    device->SetTextureName(m_TexID, GetName());
    // Comes last, because the size comparison above still reads m_TexData.
    if (!m_IsReadable)
        ReleaseTextureData();
}

void Texture2D::ApplySettingsTo(TextureID texture, bool isNPOT, bool hasMipMap)
{
    if (GfxDevice* device = Device())
        m_TextureSettings.Apply(texture, *device, kTexDim2D, hasMipMap, GetActiveColorSpace(), GetSamplerCompareMode(), isNPOT);
}

void Texture2D::ApplyFilterFallback()
{
    const TextureFormat format = GetTextureFormat();
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    // Changes the stored filter itself, unlike the wrap fallback in GLTextureSettings::Apply, so
    // GetFilterMode reports point filtering afterwards.
    if ((IsHalfTextureFormat(format) && !caps.gl.hasHalfLinearFiltering) || (IsFloatTextureFormat(format) && !caps.gl.hasFloatLinearFiltering))
        m_TextureSettings.m_FilterMode = kTexFilterNearest;
}

void Texture2D::ApplySettings()
{
    ApplyFilterFallback();
    // A device texture that does not exist yet is left out; UploadTexture applies the settings
    // when it creates one.
    if (m_Uploaded)
        ApplySettingsTo(m_TexID, !m_IsPowerOfTwo, HasMipMap());
    if (m_UnscaledUploaded)
        ApplySettingsTo(m_UnscaledTextureID, !m_IsPowerOfTwo, HasMipMap());
}

void Texture2D::Unload()
{
    GfxDevice* device = Device();
    if (device == nullptr)
    {
        // With no device there is nothing to delete, but the flags must still fall, or a later
        // call would act on textures that are gone.
        m_Uploaded = m_UnscaledUploaded = false;
        return;
    }
    // InitTexture adopts a native texture without setting m_Uploaded, so it needs this test of its
    // own. The IDs and their map entries survive an unload, ready for the next upload.
    if ((m_InitFlags & kInitNativeTexture) && m_TexID != 0)
        device->ReleaseNativeTexture(m_TexID);
    if (m_Uploaded)
        device->DeleteTexture(m_TexID);
    m_Uploaded = false;
    if (m_UnscaledUploaded)
        device->DeleteTexture(m_UnscaledTextureID);
    m_UnscaledUploaded = false;
}

void Texture2D::UnloadFromGfxDevice(bool forceUnloadAll)
{
    // The pixels of such a texture cannot be brought back, so only a forced unload removes them
    // from the device.
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    Unload();
}

void Texture2D::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    // ReloadFromDisk answers false when there are CPU pixels or the texture is readable, and then
    // the upload comes from memory. True means the object's file was the source to turn to.
    if (!ReloadFromDisk(m_TexData != nullptr, m_IsReadable))
        UploadTexture();
}

bool Texture2D::HasReloadableData() const
{
    // Tested first, so that remaining CPU pixels do not make such a texture count as reloadable.
    // SetMasterTextureLimit relies on the answer before it unloads.
    if (m_IsUnreloadable)
        return false;
    if (m_TexData != nullptr || m_IsReadable)
        return true;
    return HasPersistentData();
}

bool Texture2D::ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t imageIndex)
{
    // This is the normal state of a texture that is not readable once it has been uploaded.
    if (m_TexData == nullptr)
    {
        ErrorStringObject("Texture is not accessible.", GetInstanceID());
        return false;
    }
    return m_TexData->ExtractImage(destination, blitMode, true, imageIndex);
}

void Texture2D::UpdateImageData()
{
    // The smaller levels are made from level 0 before the upload, so the device gets a matching
    // chain.
    RebuildMipMap();
    UploadTexture();
}

void Texture2D::UpdateImageDataDontTouchMipmap()
{
    UploadTexture();
}

void Texture2D::RebuildMipMap()
{
    if ((m_InitFlags & kInitMipmaps) == 0 && !HasMipMap())
        return;
    const TextureFormat format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // A single level has nothing below it to rebuild.
    if (m_TexData == nullptr || m_MipCount < 2)
        return;
    // The new levels are written into the storage in place, so it must not be shared. The data
    // pointers are fetched after this call, as it may replace the storage.
    UnshareTextureData();
    for (int32_t image = 0; image < m_TexData->GetImageCount(); ++image)
        if (uint8_t* data = m_TexData->GetImageData(image))
            CreateMipMap(data, m_Width, m_Height, 1, format, m_MipCount);
}

void Texture2D::Apply(bool updateMipmaps, bool makeNoLongerReadable)
{
    // Must come before the upload, which looks at m_IsReadable at its end to decide whether the
    // CPU pixels are dropped.
    if (makeNoLongerReadable)
        MakeNoLongerReadable();
    // Compressed textures keep the levels they came with; sending them through UpdateImageData
    // would only log the error of RebuildMipMap.
    if (IsCompressedTextureFormat(GetTextureFormat()) || !updateMipmaps)
        UpdateImageDataDontTouchMipmap();
    else
        UpdateImageData();
}

// ---- Streamed pixels -----------------------------------------------------------------------------------

bool Texture2D::AwaitAsyncUpload()
{
    if (m_StreamData.path.empty())
        return false;
    // Reads the size from the storage, so it has to come before ReleaseTextureData below. It
    // registers the second ID only where the source size differs from the GL size and the texture
    // is not just padded.
    if (m_TexData != nullptr && (m_TexData->GetWidth() != m_GLWidth || m_TexData->GetHeight() != m_GLHeight) && m_LightmapFormat != kUsageAlwaysPadded)
        RegisterTextureID(m_UnscaledTextureID);
    const bool result = Texture::AwaitAsyncUpload();
    ReleaseTextureData();
    return result;
}

void Texture2D::FillAsyncUploadInstruction(AsyncUploadRequest& request)
{
    int32_t width = m_Width, height = m_Height, mips = m_MipCount;
    uint32_t offset = m_StreamData.offset;
    const TextureFormat format = GetTextureFormat();
    // The same choice of levels as in UploadLevels, but applied to the file offset, so the dropped
    // levels are not read at all. Cube maps keep all their levels.
    if (request.argumentA != 0 && m_TextureDimension != kTexDimCube)
    {
        int32_t skip = std::min(GetMasterTextureLimit(), mips - 1);
        while (skip > 0 && (GetMipLevelSide(width, skip) < 8 || GetMipLevelSide(height, skip) < 8))
            --skip;
        const auto drop = [&] {
            // Moves past the level being dropped: the top level of a 256x256 RGBA32 texture adds
            // 262144 bytes. It must run before the sides are halved.
            offset += static_cast<uint32_t>(CalculateImageSize(width, height, format));
            width = std::max(width / 2, 1);
            height = std::max(height / 2, 1);
            --mips;
        };
        for (int32_t i = 0; i < skip; ++i)
            drop();
        while (mips > 1 && (width > GetGraphicsCapabilities().maxTextureSize || height > GetGraphicsCapabilities().maxTextureSize))
            drop();
    }
    request.format = format;
    // The reader thread opens the file by itself: it gets the file system's full path.
    request.path = GetFileSystem().ToAbsolute(m_StreamData.path.c_str());
    request.offset = offset;
    request.width = width;
    request.height = height;
    request.masterTextureLimit = request.argumentA;
    // The size of crunched data does not follow from width, height and format, so the stored size
    // is used. For other formats it covers just the levels that are left.
    request.dataSize = (format == kTexFormatDXT1Crunched || format == kTexFormatDXT5Crunched) ? m_StreamData.size
                                                                                             : CalculateImageMipMapSize(width, height, format, mips);
    request.imageCount = std::max(m_ImageCount, 1);
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMap;
    // The same test as in PrepareUploadData. The two must stay in step, or a streamed texture
    // would be converted differently from one held in memory.
    const bool aligned = !IsBlockAligned(format) || (m_Width % 4 == 0 && m_Height % 4 == 0);
    if (aligned && (m_IsPowerOfTwo || SupportsNPOTUpload()))
    {
        request.flags &= ~kAsyncUploadConvert;
        SetTexelSize(m_Width, m_Height);
    }
    else
    {
        // Describes both conversions at the GL size, with the same formats and level count that
        // PrepareUploadData uses for its scaled and padded images.
        request.flags |= kAsyncUploadConvert;
        const int32_t levels = HasMipMap() ? CalculateMipMapCount3D(m_GLWidth, m_GLHeight, 1) : 1;
        request.scaledFormat = IsCompressedTextureFormat(format) ? kTexFormatRGBA32 : format;
        request.scaledWidth = m_GLWidth;
        request.scaledHeight = m_GLHeight;
        request.scaledSize = CalculateImageMipMapSize(m_GLWidth, m_GLHeight, request.scaledFormat, levels);
        request.paddedWidth = m_GLWidth;
        request.paddedHeight = m_GLHeight;
        request.paddedSize = CalculateImageMipMapSize(m_GLWidth, m_GLHeight, format, levels);
        if (m_LightmapFormat == kUsageAlwaysPadded)
        {
            m_GLWidth = request.scaledWidth;
            m_GLHeight = request.scaledHeight;
        }
    }
    request.mipCount = mips;
    // The low byte still holds the mip count from before levels were dropped, so it is replaced;
    // the other flag bits stay.
    request.flags = (request.flags & ~0xFFu) | (uint32_t(mips) & 0xFF);
    if (m_Width == m_GLWidth && m_Height == m_GLHeight)
    {
        request.flags &= ~kAsyncUploadUnscaledCopy;
        if (m_LightmapFormat == kUsageAlwaysPadded)
            SetTexelSize(m_GLWidth, m_GLHeight);
    }
    else if (m_LightmapFormat == kUsageAlwaysPadded)
        SetTexelSize(m_GLWidth, m_GLHeight);
    else
    {
        request.flags |= kAsyncUploadUnscaledCopy;
        // Set when the request is filled and not when the pixels arrive, so GetTexelSize uses the
        // source size at once and Unload will delete the second texture too.
        m_UnscaledUploaded = true;
        request.unscaledTextureID = m_UnscaledTextureID;
    }
    m_Uploaded = true;
}

// ---- Serialized form -----------------------------------------------------------------------------------------

template<class TransferFunction>
void Texture2D::TransferPixels(TransferFunction& transfer)
{
    // Meta flag 16 marks the fields the data's shape follows from.
    const uint32_t kShape = 16;
    // The writing half takes the shape from the storage, not from the members. The reading half
    // below takes the fields in the same order, so a change here needs the same change there.
    if (!transfer.IsReading())
    {
        // Without storage these zeros are written, and the reader accepts zero width, height and
        // image count as an empty texture.
        int32_t width = 0, height = 0, completeImageSize = 0, format = 0, mipCount = 1, imageCount = 0;
        if (m_TexData != nullptr)
        {
            width = m_TexData->GetWidth();
            height = m_TexData->GetHeight();
            completeImageSize = static_cast<int32_t>(m_TexData->GetImageSize());
            format = m_TexData->GetFormat();
            mipCount = m_TexData->GetMipCount();
            imageCount = m_TexData->GetImageCount();
        }
        transfer.Transfer(width, "m_Width", kShape);
        transfer.Transfer(height, "m_Height", kShape);
        transfer.Transfer(completeImageSize, "m_CompleteImageSize", kShape);
        transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
        transfer.Transfer(mipCount, "m_MipCount", kShape);
        transfer.Transfer(m_IsReadable, "m_IsReadable");
        transfer.Align();
        transfer.Transfer(imageCount, "m_ImageCount", kShape);
        transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
        // Pixels that live in a resource file are not written inline as well: the size is 0 and
        // m_StreamData says where they are.
        uint32_t size = (m_TexData != nullptr && m_TexData->HasData() && m_StreamData.path.empty())
                            ? static_cast<uint32_t>(m_TexData->GetImageSize() * size_t(m_TexData->GetImageCount()))
                            : 0;
        transfer.TransferTypelessData(&size, "image data", kHideInEditorMask);
        transfer.TransferTypelessDataBytes(size, m_TexData != nullptr ? m_TexData->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
        return;
    }

    // Read into locals first: the members take these values only after the checks below.
    int32_t width = 0, height = 0, completeImageSize = 0, format = 0, mipCount = 1, imageCount = 0;
    transfer.Transfer(width, "m_Width", kShape);
    transfer.Transfer(height, "m_Height", kShape);
    transfer.Transfer(completeImageSize, "m_CompleteImageSize", kShape);
    transfer.Transfer(format, "m_TextureFormat", kHideInEditorMask);
    bool oldMipFlag = false;
    // Only the safe read can tell the stored version, so only it handles the old form with a flag
    // in place of a count.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        oldMipFlag = transfer.StoredVersionAtMost(1);
    if (oldMipFlag)
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        // The old flag says only whether there are mipmaps, so the count is taken as the full
        // chain of the GL size.
        const int32_t glW = GetGLSize(width, true, format), glH = GetGLSize(height, true, format);
        mipCount = mipMap ? CalculateMipMapCount3D(glW, glH, 1) : 1;
    }
    else
        transfer.Transfer(mipCount, "m_MipCount", kShape);
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    transfer.Transfer(imageCount, "m_ImageCount", kShape);
    transfer.Transfer(m_TextureDimension, "m_TextureDimension", kHideInEditorMask);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    uint32_t size = 0;
    transfer.TransferTypelessData(&size, "image data", kHideInEditorMask);

    // A header whose shape cannot be held is corrupt data: no storage, the bytes are skipped.
    // A negative image size is one too (as a size it would ask for nearly all of memory).
    const bool formatOK = IsValidTextureFormat(format);
    // Bytes one image needs for its levels; zero stands for a shape that cannot exist. The tests
    // come first, so the size is never computed from a bad format or count.
    const uint64_t chain = formatOK && width > 0 && height > 0 && mipCount >= 1 && mipCount <= 32
                               ? CalculateImageMipMapSize(width, height, format, mipCount)
                               : 0;
    // Negative values count as 0 here, as a cast would turn them into huge ones.
    const uint64_t total = uint64_t(std::max(completeImageSize, 0)) * uint64_t(std::max(imageCount, 0));
    const bool empty = width == 0 && height == 0 && imageCount == 0;
    // An image may hold more bytes than its chain needs but not fewer: a 64x64 RGBA32 image with
    // one level needs 16384, so a stored 16000 is refused.
    const bool valid = empty || (formatOK && width > 0 && height > 0 && width <= kMaxTextureSize && height <= kMaxTextureSize && chain != 0 &&
                                 completeImageSize > 0 && uint64_t(completeImageSize) >= chain && imageCount >= 0 && total <= GetLargestStoredPixelBytes());
    if (!valid)
        ErrorStringObject(FormatString("Texture2D '%s' has an invalid stored size (%dx%d, format %d, %d mips, %d images of %d bytes): its pixels are dropped",
                                       GetName(), width, height, format, mipCount, imageCount, completeImageSize)
                              .c_str(),
                          GetInstanceID());
    // A refused texture becomes an empty one of 0x0 with a single level, instead of keeping part
    // of a bad shape.
    m_Width = valid ? width : 0;
    m_Height = valid ? height : 0;
    m_Format = valid ? format : -1;
    m_CompleteImageSize = valid ? completeImageSize : 0;
    m_ImageCount = valid ? imageCount : 0;
    // A stored count beyond the chain of the GL size (what InitTexture allows) would have the
    // device asked for levels no texture of this size has.
    m_MipCount = valid && !empty ? std::min(std::max(mipCount, 1), CalculateMipMapCount3D(GetGLSize(width, true, format), GetGLSize(height, true, format), 1))
                                 : 1;
    m_GLWidth = GetGLSize(m_Width, m_MipCount > 1, format);
    m_GLHeight = GetGLSize(m_Height, m_MipCount > 1, format);
    ReleaseTextureData();
    // Device textures made from the former state no longer fit the new shape.
    Unload();
    SetTexelSize(m_GLWidth, m_GLHeight);
    m_IsPowerOfTwo = IsPowerOfTwoOrZero(m_Width) && IsPowerOfTwoOrZero(m_Height);
    const MemLabelIdentifier label = PixelLabel(*this);
    // Uses the members set above, so it can be called only once they have their checked values.
    const auto makeStorage = [&](uint16_t options) {
        m_TexData = ORVEX_NEW(SharedTextureData, label)(label, m_Width, m_Height, format, size_t(completeImageSize), imageCount, m_MipCount, options);
    };
    if (valid && !empty && size != 0)
    {
        // Inline pixels must cover every image: fewer bytes than that are corrupt data.
        if (uint64_t(size) < total || !texturetransfer::BytesCanBeRead(transfer, size))
        {
            ErrorStringObject(FormatString("Texture2D '%s' holds %u bytes of pixels where its size needs %llu: its pixels are dropped", GetName(), size,
                                           static_cast<unsigned long long>(total))
                                  .c_str(),
                              GetInstanceID());
            // The bytes are read past without being stored, so that m_StreamData is read from the
            // right place afterwards.
            texturetransfer::ReadTypelessBytesThatFit(transfer, size, nullptr, 0);
            // Keeps the shape without pixels. As m_TexData is no longer null, the block at the end
            // does not put black storage in its place.
            makeStorage(SharedTextureData::kNoMemory);
        }
        else
        {
            makeStorage(SharedTextureData::kAllocate);
            const size_t capacity = m_TexData->GetDataSize();
            if (size > capacity)
                ErrorStringObject(
                    FormatString("Texture2D '%s' holds %u bytes of pixels where its size allows %zu: the rest is skipped", GetName(), size, capacity).c_str(),
                    GetInstanceID());
            // Stores no more than the capacity and skips the rest, which leaves the reader at the
            // field after the pixels.
            texturetransfer::ReadTypelessBytesThatFit(transfer, size, m_TexData->GetData(), capacity);
            // The pixels come in as plain bytes, so their words are swapped here, and only over
            // the part that was stored.
            if (IsSwappedRead(transfer))
                SwapPixelBytes(m_TexData->GetData(), std::min<size_t>(size, capacity), format);
        }
    }
    else
        texturetransfer::ReadTypelessBytesThatFit(transfer, size, nullptr, 0);
    transfer.Transfer(m_StreamData, "m_StreamData");
    // Without inline pixels: storage for a readable texture, streamed or not (its pixels can be
    // read and written before they are set), an empty record otherwise. The storage starts
    // black: nothing has written it, and it is what a texture without a resource file uploads.
    if (valid && !empty && m_TexData == nullptr)
    {
        makeStorage(m_IsReadable ? SharedTextureData::kAllocate : SharedTextureData::kNoMemory);
        if (m_TexData->HasData())
            std::memset(m_TexData->GetData(), 0, m_TexData->GetDataSize());
    }
}

template<class TransferFunction>
void Texture2D::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    // Goes through SetName and not straight into the member, so that the device learns the new
    // name too.
    if (transfer.IsReading())
        SetName(name.c_str());
    UnshareTextureData();
    TransferPixels(transfer);
}

// This and the entry points below, except the one for references, lead to the same template, so a
// new field is added once for them all, in both halves of TransferPixels.
void Texture2D::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void Texture2D::TransferRemapPPtr(transfer::RemapPPtr&)
{
    // Only the named-object part, which holds no references.
}
void Texture2D::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void Texture2D::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void Texture2D::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void Texture2D::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
