/*
 * Holds the device texture of one graph output and moves it between four states: nothing, a
 * placeholder, baked pixels from the file, and a generated result. The descriptor carries that
 * state together with a flag for whether a device texture exists, and ReleaseGpuTexture resets
 * both. Loading picks baked pixels or the placeholder; UploadGenerated later replaces either. The
 * baked data doubles as the CPU copy that CopyImageTo reads, and is emptied by a baked upload and
 * refilled by generated results of readable materials. A clone starts as a placeholder and takes
 * over its material's texture slots with its first result.
 */
#include "Runtime/ProceduralMaterials/ProceduralTexture.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/ProceduralMaterials/ProceduralMaterial.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cstring>

ORVEX_DEFINE_OBJECT_CLASS(ProceduralTexture)

namespace proceduraltexture_detail
{
bool IsPowerOfTwo(int32_t v)
{
    // The test for v > 0 is needed because 0 passes the bit test. For 8, 8 & 7 is 0; for 12, 12 &
    // 11 leaves 8.
    return v > 0 && (v & (v - 1)) == 0;
}

// The texture format a kit result is uploaded as; -1 for a kit format the kit never makes.
int32_t TextureFormatOfKitFormat(uint32_t kitFormat)
{
    switch (kitFormat)
    {
    case kSubstancePixelRGBA8: return kTexFormatRGBA32;
    case kSubstancePixelDXT1: return kTexFormatDXT1;
    case kSubstancePixelPVRTC4: return kTexFormatPVRTC_RGBA4;
    case kSubstancePixelETC1: return kTexFormatETC_RGB4;
    case kSubstancePixelDXT5: return kTexFormatDXT5;
    default: return -1;
    }
}
} // namespace proceduraltexture_detail

using namespace proceduraltexture_detail;

ProceduralTexture::ProceduralTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

ProceduralTexture::~ProceduralTexture() = default;

void ProceduralTexture::CleanupBeforeDestroy()
{
    // Done here and ahead of the base class's clean-up, since the destructor releases nothing by
    // itself.
    ReleaseGpuTexture();
    Texture::CleanupBeforeDestroy();
}

void ProceduralTexture::AwakeOnLoadingThread()
{
    // The target format is not stored but derived from "Format", so it has to be worked out again
    // after each load. AwakeAfterLoad runs this method a second time, which changes nothing
    // further: 3 has become 4, and 4 stays.
    m_Descriptor.targetFormat = TargetFormatOfOutputFormat(m_Descriptor.format);
    // Usage 3 (X in alpha, Y in green) is generated straight as usage 4.
    if (m_LightmapFormat == 3)
        m_LightmapFormat = 4;
    // Copied after the change above, so the generation side sees 4 and not the stored 3.
    m_Descriptor.usageMode = m_LightmapFormat;
}

void ProceduralTexture::AwakeAfterLoad(int32_t mode)
{
    Texture::AwakeAfterLoad(mode);
    m_Descriptor.textureID = GetInstanceID();
    if (m_BakedParameters.width != 0)
    {
        // Baked pixels replace nothing or a placeholder, but not a generated result, which is
        // newer. If the pixels are already gone, the placeholder is uploaded only when the device
        // holds nothing.
        if (!m_BakedData.empty() && (m_Descriptor.uploadState == kUploadNothing || m_Descriptor.uploadState == kUploadPlaceholder))
            UploadBakedData();
        else if (m_BakedData.empty() && m_Descriptor.uploadState == kUploadNothing)
            UploadPlaceholder();
    }
    else if (m_Descriptor.uploadState == kUploadNothing)
        UploadPlaceholder();
    AwakeOnLoadingThread();
}

// ---- Device texture

void ProceduralTexture::ApplySamplerSettings(bool mipmaps)
{
    GfxDevice* device = Device();
    if (device == nullptr)
        return;
    // Judged by m_TextureParameters, which is why UploadBakedData and UploadGenerated assign them
    // before they call this method.
    const bool npot = !IsPowerOfTwo(m_TextureParameters.width) || !IsPowerOfTwo(m_TextureParameters.height);
    m_TextureSettings.Apply(m_TexID, *device, kTexDim2D, mipmaps, GetActiveColorSpace(), GetSamplerCompareMode(), npot);
}

void ProceduralTexture::SetUploaded()
{
    RegisterTextureID(m_TexID);
    // ReleaseGpuTexture goes by this flag alone, so each upload must end up here or its texture
    // would not be deleted.
    m_Descriptor.flags |= kOutputHasDeviceTexture;
}

void ProceduralTexture::ReleaseGpuTexture()
{
    // Makes repeated calls harmless: the second finds the flag cleared and returns.
    if ((m_Descriptor.flags & kOutputHasDeviceTexture) == 0)
        return;
    if (GfxDevice* device = Device())
        device->DeleteTexture(m_TexID);
    m_Descriptor.flags &= ~uint32_t(kOutputHasDeviceTexture);
    // Back to nothing, so that a later awake uploads again. Callers must set their own upload
    // state after this call, not before it.
    m_Descriptor.uploadState = kUploadNothing;
}

void ProceduralTexture::UnloadFromGfxDevice(bool)
{
    ReleaseGpuTexture();
}

void ProceduralTexture::UploadToGfxDevice()
{
    UploadGpuTexture();
}

void ProceduralTexture::UploadGpuTexture()
{
    // Without baked parameters there is no stored image to restore; the pixels of such a texture
    // come from UploadGenerated.
    if (m_BakedParameters.width == 0)
        return;
    if (m_BakedData.empty())
    {
        // The baked pixels went with the first upload: the file has them (its awake uploads).
        if (PersistentManager* persistent = GetPersistentManagerPtr())
            persistent->ReloadFromDisk(*this);
        return;
    }
    UploadBakedData();
}

void ProceduralTexture::UploadPlaceholder()
{
    ReleaseGpuTexture();
    static const uint8_t kPlaceholder[4] = { 0xFF, 0x00, 0x00, 0xFF };
    if (GfxDevice* device = Device())
        device->UploadTexture2D(m_TexID, kTexDim2D, kPlaceholder, sizeof(kPlaceholder), 1, 1, kTexFormatARGB32, 1, 0, m_LightmapFormat,
                                static_cast<TextureColorSpace>(GetActiveColorSpace()));
    SetUploaded();
    m_Descriptor.uploadState = kUploadPlaceholder;
    // The placeholder has a single mip level, so the sampler must not expect more.
    ApplySamplerSettings(false);
}

void ProceduralTexture::UploadBakedData()
{
    const TextureParameters& baked = m_BakedParameters;
    // A stored count of 0 or less stands for the full chain down to the smallest level.
    const int32_t mips = baked.mipLevels <= 0 ? CalculateMipMapCount3D(baked.width, baked.height, 1) : baked.mipLevels;
    // Stored parameters that do not describe the stored pixels would have the device read past
    // them: such data shows the placeholder instead.
    const bool fits = IsValidTextureFormat(baked.textureFormat) && baked.width > 0 && baked.height > 0 && baked.width <= 16384 &&
                      baked.height <= 16384 && mips <= CalculateMipMapCount3D(baked.width, baked.height, 1) &&
                      CalculateImageMipMapSize(baked.width, baked.height, baked.textureFormat, mips) <= m_BakedData.size();
    if (!fits)
    {
        ErrorStringObject(FormatString("ProceduralTexture %s: the baked data does not fit its parameters", GetName()).c_str(), GetInstanceID());
        // Emptied so that the next awake does not try the same data again.
        m_BakedData.clear();
        UploadPlaceholder();
        return;
    }
    ReleaseGpuTexture();
    SetTexelSize(baked.width, baked.height);
    if (GfxDevice* device = Device())
        device->UploadTexture2D(m_TexID, kTexDim2D, m_BakedData.data(), m_BakedData.size(), baked.width, baked.height, baked.textureFormat, mips, 0,
                                m_LightmapFormat, static_cast<TextureColorSpace>(GetActiveColorSpace()));
    SetUploaded();
    m_Descriptor.uploadState = kUploadBaked;
    m_TextureParameters = baked;
    ApplySamplerSettings(mips != 1);
    // Must follow the upload, which reads from this array. From here on, empty data sends
    // UploadGpuTexture to the file and makes CopyImageTo fail its size check.
    m_BakedData.clear(); // the storage stays
}

void ProceduralTexture::UploadGenerated(const SubstanceTextureResult& result)
{
    const int32_t width = result.width, height = result.height;
    // A mip count of 0 from the kit means the full chain.
    const int32_t mips = result.mipCount != 0 ? result.mipCount : CalculateMipMapCount3D(width, height, 1);
    int32_t format = TextureFormatOfKitFormat(result.pixelFormat);
    if (format < 0)
    {
        ErrorString(FormatString("Substance output format %d is not supposed to be generated by the Substance engine", int(result.pixelFormat)).c_str());
        format = kTexFormatRGBA32;
    }
    // A result of the same shape as the last one is uploaded over the existing texture, which
    // spares animated materials a delete and a create each time. A first result, or one that
    // differs in size, mips or format, releases the old texture first. The comparison needs
    // m_TextureParameters as the previous upload left them, so they are updated only further down.
    if (!m_HasContent || width != m_TextureParameters.width || height != m_TextureParameters.height || mips != m_TextureParameters.mipLevels ||
        format != m_TextureParameters.textureFormat)
        ReleaseGpuTexture();
    SetTexelSize(width, height);
    const uint64_t size = CalculateImageMipMapSize(width, height, format, mips);
    if (GfxDevice* device = Device())
        if (result.pixels != nullptr)
            device->UploadTexture2D(m_TexID, kTexDim2D, static_cast<const uint8_t*>(result.pixels), size_t(size), width, height, format, mips, 0,
                                    m_LightmapFormat, static_cast<TextureColorSpace>(GetActiveColorSpace()));
    SetUploaded();
    m_TextureParameters = TextureParameters{ width, height, mips, format };
    m_HasContent = width != 0;
    ProceduralMaterial* owner = PPtr<ProceduralMaterial>(m_OwningMaterial);
    // The CPU copy is kept only for uncompressed results of a material marked readable; others
    // would pay the memory for nothing.
    if (owner != nullptr && format == kTexFormatRGBA32 && owner->HasFlag(FlagReadable) && result.pixels != nullptr)
    {
        const uint8_t* pixels = static_cast<const uint8_t*>(result.pixels);
        // Copies the top mip level alone, at four bytes a pixel: 256 x 128 gives 131072 bytes.
        m_BakedData.assign(pixels, pixels + size_t(width) * size_t(height) * 4);
        m_BakedParameters = m_TextureParameters;
    }
    // Set on clones only. Waiting for the first result lets the cloned material show the source's
    // texture until its own has pixels.
    if ((m_Descriptor.flags & kOutputRebindMaterial) != 0)
        RebindMaterial();
    ApplySamplerSettings(mips != 1);
    // Set at the end, because the release above may have reset the state to nothing.
    m_Descriptor.uploadState = kUploadGenerated;
}

void ProceduralTexture::RebindMaterial()
{
    ProceduralMaterial* material = PPtr<ProceduralMaterial>(m_OwningMaterial);
    if (material != nullptr)
    {
        material->EnsurePropertiesBuilt();
        const ShaderPropertySheet& sheet = material->GetProperties();
        // The names are gathered first and set in a second loop, since SetTexture changes the same
        // property sheet that the first loop walks. A texture may be bound to several properties,
        // and all of them are moved.
        dynamic_array<FastPropertyName> bound(kMemTempAlloc);
        for (int i = sheet.GetRangeBegin(kShaderPropTexture); i < sheet.GetRangeEnd(kShaderPropTexture); ++i)
            if (sheet.GetTextureValue(i).binding.textureID == m_CloneSourceTextureID)
                bound.push_back(sheet.GetName(i));
        for (FastPropertyName name : bound)
            material->SetTexture(name, this);
    }
    // Cleared even when the material is gone, so the search is made once and not with each later
    // result.
    m_Descriptor.flags &= ~uint32_t(kOutputRebindMaterial);
}

// ---- CPU copy

bool ProceduralTexture::CopyImageTo(ImageReference& target, BlitMode blitMode)
{
    Image temporary;
    // An RGBA32 target is written directly. For another format the pixels first go to an RGBA32
    // image of the baked size and are converted by the last blit.
    ImageReference* rgba = &target;
    // Stored parameters may describe anything: only a size a texture can have is read.
    const auto side = [](int32_t v) { return v > 0 && v <= 16384; };
    const bool sized = side(m_BakedParameters.width) && side(m_BakedParameters.height);
    bool ok = true;
    if (target.format != kTexFormatRGBA32)
    {
        // The temporary image is allocated from the stored size, so that size must be checked
        // before it. A failure here skips the checks below and ends in the common error.
        ok = sized;
        if (ok)
            temporary.SetImage(m_BakedParameters.width, m_BakedParameters.height, kTexFormatRGBA32, true);
        rgba = &temporary;
    }
    else if (target.pixels == nullptr)
        ok = false;
    ProceduralMaterial* owner = PPtr<ProceduralMaterial>(m_OwningMaterial);
    // Only outputs with format 1, the one the warning calls RAW, can be read.
    if (ok && m_Descriptor.format != 1)
    {
        WarningString(FormatString("Substance %s should be set to RAW in order to use GetPixels32 on its texture outputs.", owner != nullptr ? owner->GetName() : "")
                          .c_str());
        ok = false;
    }
    else if (ok && owner != nullptr && !owner->HasFlag(FlagReadable))
    {
        WarningString(
            FormatString("The isReadable property of Substance %s should be set to true in order to use GetPixels32 on its texture outputs.", owner->GetName())
                .c_str());
        ok = false;
    }
    else if (ok)
    {
        const int32_t format = m_BakedParameters.textureFormat;
        const int32_t w = m_BakedParameters.width, h = m_BakedParameters.height;
        // The data must hold the whole top level, so a copy emptied by UploadBakedData fails here
        // for any valid size.
        ok = (format == kTexFormatRGBA32 || format == kTexFormatARGB32) && sized && m_BakedData.size() >= size_t(w) * size_t(h) * 4;
        if (ok)
            rgba->BlitImage(ImageReference(w, h, w * 4, format, m_BakedData.data()), kBlitCopy);
    }
    if (!ok)
    {
        ErrorStringObject("Texture data not accessible.", GetInstanceID());
        return false;
    }
    if (rgba != &target)
        target.BlitImage(temporary, blitMode);
    return true;
}

bool ProceduralTexture::ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t)
{
    return CopyImageTo(destination, blitMode);
}

bool ProceduralTexture::GetPixels32(dynamic_array<uint8_t>& rgba)
{
    // The script call's array: the texture's size, one RGBA word a pixel.
    const auto side = [](int32_t v) { return v > 0 && v <= 16384 ? v : 0; };
    // A side outside 1 to 16384 becomes 0, which keeps the allocation bounded. For 64 x 32 the
    // array gets 8192 bytes.
    const int32_t w = side(GetDataWidth()), h = side(GetDataHeight());
    rgba.resize_initialized(size_t(w) * size_t(h) * 4, 0);
    ImageReference view(w, h, w * 4, kTexFormatRGBA32, rgba.data());
    if (w == 0 || h == 0)
        view.pixels = nullptr;
    if (CopyImageTo(view, kBlitCopy))
        return true;
    // Emptied on failure, so the caller does not take the zeros from the resize for pixels.
    rgba.clear();
    return false;
}

ProceduralTexture* ProceduralTexture::CloneProceduralTexture(ProceduralTexture& source, ProceduralMaterial* material)
{
    ProceduralTexture* clone = Object::Produce<ProceduralTexture>(0, kMemBaseObject);
    if (clone == nullptr)
        return nullptr;
    clone->ResetToDefaults();
    // Must run before the descriptor is copied: it uploads the placeholder and sets the flag that
    // is saved below.
    clone->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
    const int32_t materialID = material != nullptr ? material->GetInstanceID() : 0;
    clone->m_SubstanceMaterial = PPtr<ProceduralMaterial>(materialID);
    clone->m_OwningMaterial = materialID;
    // The "device texture exists" flag stays the clone's own: its awake made it a placeholder,
    // which only that flag lets its release delete, whatever the source holds now.
    const uint32_t deviceFlag = clone->m_Descriptor.flags & kOutputHasDeviceTexture;
    clone->m_Descriptor = source.m_Descriptor;
    // The whole descriptor was just overwritten, so the clone's own ID has to be put back.
    clone->m_Descriptor.textureID = clone->GetInstanceID();
    // Drops the source's reserved, rebind and device bits, then asks for a rebind and restores the
    // clone's own device bit.
    clone->m_Descriptor.flags = (clone->m_Descriptor.flags & ~uint32_t(kOutputReserved | kOutputRebindMaterial | kOutputHasDeviceTexture)) |
                                kOutputRebindMaterial | deviceFlag;
    // RebindMaterial looks for this ID in the material's properties to find the slots the clone
    // takes over.
    clone->m_CloneSourceTextureID = source.GetTextureID();
    clone->SetName(source.GetName());
    clone->SetUsageMode(source.GetUsageMode());
    clone->m_Descriptor.usageMode = source.GetUsageMode();
    clone->SetStoredColorSpace(source.GetStoredColorSpace());
    return clone;
}

// ---- Stored form

template<class TransferFunction>
void ProceduralTexture::Transfer(TransferFunction& transfer)
{
    TransferNamedObjectName(transfer, *this);
    transfer.Transfer(m_SubstanceMaterial, "m_SubstanceMaterial");
    // Remapping is only concerned with object references, so the plain values are left out of that
    // pass at compile time.
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        transfer.Transfer(m_Descriptor.substanceTextureUID, "m_SubstanceTextureUID");
        // Goes through a local so that one code path serves both directions: a write sends the
        // copied value, and a read assigns what arrived back to the field.
        int32_t type = m_Descriptor.type;
        transfer.Transfer(type, "Type");
        m_Descriptor.type = type;
        int32_t alphaSource = m_Descriptor.alphaSource;
        transfer.Transfer(alphaSource, "AlphaSource");
        m_Descriptor.alphaSource = alphaSource;
        transfer.Transfer(m_Descriptor.alphaSourceUID, "m_AlphaSourceUID");
        transfer.Transfer(m_Descriptor.alphaSourceIsGrayscale, "AlphaSourceIsGrayscale");
        transfer.Transfer(m_Descriptor.alphaSourceIsInverted, "m_AlphaSourceIsInverted");
        transfer.Align();
        transfer.Transfer(m_Descriptor.mipmaps, "m_Mipmaps");
        int32_t format = m_Descriptor.format;
        transfer.Transfer(format, "Format");
        m_Descriptor.format = format;
    }
    // "Format" 0-3; anything else stored (or left by a remap) reads as 0.
    if (uint32_t(m_Descriptor.format) > 3)
        m_Descriptor.format = 0;
    if constexpr (!std::is_same_v<TransferFunction, transfer::RemapPPtr>)
    {
        transfer.Transfer(m_TextureSettings, "m_TextureSettings");
        transfer.Transfer(m_BakedData, "m_BakedData");
        // The byte array can end at any offset, so the stream is aligned before the parameters
        // that follow. Readers and writers share this order, and moving a line changes the stored
        // layout.
        transfer.Align();
        transfer.Transfer(m_BakedParameters, "m_BakedParameters");
        transfer.Transfer(m_TextureParameters, "m_TextureParameters");
        transfer.Transfer(m_LightmapFormat, "m_LightmapFormat");
        transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    }
}

ORVEX_DEFINE_BINARY_TRANSFERS(ProceduralTexture)
