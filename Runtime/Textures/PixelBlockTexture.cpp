/*
 * Keeps a texture's pixels in one reference-counted block and carries them from creation or
 * loading to the device. Layered creation is split into CheckLayeredRequest, which validates the
 * request, and MakeLayeredStorage, which allocates the block and hands it to InstallBlock. Uploads
 * end in UploadBlock, which frees the block again when the texture is not readable, so m_Block may
 * be null while the texture is in use. m_Uploaded records that a device texture exists or has been
 * requested, and it guards both ApplySettings and Unload.
 */
#include "Runtime/Textures/PixelBlockTexture.h"
#include "Runtime/Core/FileSystem.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/AsyncUploadManager.h"

PixelBlockTexture::PixelBlockTexture(MemLabelIdentifier label, ObjectCreationMode mode) : Texture(label, mode) {}

PixelBlockTexture::~PixelBlockTexture()
{
    FreePixelData();
    Unload();
}

// Without a device the answer is yes, so textures can still be created. Metal also counts as able
// whatever the GL capability says.
bool PixelBlockTexture::DeviceMakesKind(bool glCapability)
{
    GfxDevice* device = Device();
    return device == nullptr || device->GetRenderer() == kRendererMetal || glCapability;
}

void PixelBlockTexture::FreePixelData()
{
    if (m_Block != nullptr)
        m_Block->Release();
    m_Block = nullptr;
}

// Returns null when Unshare fails, which includes having no usable block, so callers test the
// pointer before writing.
uint8_t* PixelBlockTexture::GetWritablePixelData()
{
    return TexturePixelBlock::Unshare(m_Block) ? m_Block->GetData() : nullptr;
}

void PixelBlockTexture::CleanupBeforeDestroy()
{
    Unload();
    Texture::CleanupBeforeDestroy();
}

void PixelBlockTexture::AwakeAfterLoad(int32_t awakeMode)
{
    Texture::AwakeAfterLoad(awakeMode);
    // A texture that holds pixels goes on in any mode. One without them needs a mode bit beyond
    // the instantiate or create-from-code ones.
    if ((awakeMode & ~kInstantiateOrCreateFromCodeAwakeFromLoad) != 0 || m_Block != nullptr)
        if (!AwaitAsyncUpload())
            UploadAfterLoad();
}

void PixelBlockTexture::AwakeOnLoadingThread()
{
    CreateAsyncUploadInstruction(0, m_MipCount);
}

void PixelBlockTexture::ResetToDefaults()
{
    Texture::ResetToDefaults();
    m_ColorSpace = 0;
    m_TextureSettings.Reset();
}

bool PixelBlockTexture::HasReloadableData() const
{
    return m_Block != nullptr || HasPersistentData();
}

void PixelBlockTexture::ApplySettings()
{
    if (m_Uploaded)
        Texture::ApplySettings();
}

void PixelBlockTexture::UploadBlock()
{
    GfxDevice* device = Device();
    if (device == nullptr || !DeviceMakesTextures() || m_Block == nullptr || m_DataSize == 0)
        return;
    // Read by reference: the device keeps the block until it has read it.
    m_Block->Retain();
    const bool sent = SendBlockToDevice(*device);
    // Balances the Retain above, and runs before the result is tested so that a failed send does
    // not leak a reference.
    device->ReleaseTextureDataRef(m_Block);
    if (!sent)
        return;
    RegisterTextureID(m_TexID);
    // Has to be set before ApplySettings, which does nothing for a texture that is not uploaded.
    m_Uploaded = true;
    ApplySettings();
    device->SetTextureName(m_TexID, GetName());
    if (!m_IsReadable)
    {
        FreePixelData();
        // The size goes to zero together with the block, so the two keep agreeing.
        m_DataSize = 0;
    }
}

void PixelBlockTexture::UploadToGfxDevice()
{
    if (m_IsUnreloadable)
        return;
    if (!ReloadFromDisk(m_Block != nullptr, m_IsReadable))
        UploadBlock();
}

void PixelBlockTexture::Unload()
{
    if (m_Uploaded)
        if (GfxDevice* device = Device())
            device->DeleteTexture(m_TexID);
    // Cleared even when there is no device, so a second call, as from the destructor after
    // CleanupBeforeDestroy, deletes nothing twice.
    m_Uploaded = false;
}

void PixelBlockTexture::UnloadFromGfxDevice(bool forceUnloadAll)
{
    if (m_IsUnreloadable && !forceUnloadAll)
        return;
    Unload();
}

void PixelBlockTexture::Apply(bool updateMipmaps)
{
    if (updateMipmaps)
        RebuildMipMaps();
    UploadToGfxDevice();
}

bool PixelBlockTexture::ExtractImage(ImageReference& destination, BlitMode blitMode, int32_t)
{
    if (m_Block == nullptr)
        return false;
    // The image starts at the front of the block, and the unnamed image index is ignored.
    const ImageReference source(m_Width, m_Height, m_Width * GetBytesFromTextureFormat(m_Format), m_Format, m_Block->GetData());
    if (!source.IsValidImage())
        return false;
    destination.BlitImage(source, blitMode);
    return true;
}

void PixelBlockTexture::FillBlockAsyncUploadInstruction(AsyncUploadRequest& request, uint64_t chainSize)
{
    request.format = m_Format;
    // The reader thread opens the file by itself: it gets the file system's full path.
    request.path = GetFileSystem().ToAbsolute(m_StreamData.path.c_str());
    request.offset = m_StreamData.offset;
    request.width = m_Width;
    request.height = m_Height;
    request.depth = m_Depth;
    const bool crunched = m_Format == kTexFormatDXT1Crunched || m_Format == kTexFormatDXT5Crunched;
    // The length of crunched data does not follow from the texture's dimensions, so the stream's
    // own size is used.
    request.dataSize = crunched ? m_StreamData.size : chainSize;
    request.flags &= ~(kAsyncUploadConvert | kAsyncUploadUnscaledCopy);
    // A request may be reused: the bit is cleared as well as set.
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMap;
    else
        request.flags &= ~kAsyncUploadHasMipMap;
    m_Uploaded = true;
}

// Brings a stored count into the range from 1 to the full chain: for a 4 x 4 texture of depth 1, a
// count of 9 becomes 3 and 0 becomes 1. Sides below 1 count as 1.
void PixelBlockTexture::ClampStoredMipCount(int32_t chainDepth)
{
    const auto side = [](int32_t v) { return v < 1 ? 1 : v; };
    const int32_t chain = CalculateMipMapCount3D(side(m_Width), side(m_Height), side(chainDepth));
    m_MipCount = m_MipCount < 1 ? 1 : m_MipCount > chain ? chain : m_MipCount;
}

bool PixelBlockTexture::CheckLayeredRequest(const char* kind, int32_t width, int32_t height, int32_t format) const
{
    if (!DeviceMakesTextures())
    {
        ErrorStringObject(FormatString("%s is not supported on this platform/GPU", kind).c_str(), GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%i) for %s", format, kind).c_str(), GetInstanceID());
        return false;
    }
    const int32_t maxSize = GetGraphicsCapabilities().maxTextureSize;
    const int32_t sides[2] = { width, height };
    const char* const names[2] = { "width", "height" };
    for (int i = 0; i < 2; ++i)
        if (sides[i] < 1 || sides[i] > maxSize)
        {
            ErrorStringObject(FormatString("%s has out of range %s (got %i max supported %i)", kind, names[i], sides[i], maxSize).c_str(), GetInstanceID());
            return false;
        }
    return true;
}

bool PixelBlockTexture::MakeLayeredStorage(const char* kind, uint64_t total, int32_t width, int32_t height, int32_t layers, int32_t format,
                                           int32_t mipCount)
{
    // The total is compared in 64 bits before it is narrowed to size_t. Exactly 2^31 bytes is
    // already refused.
    if (total >= (uint64_t(1) << 31))
    {
        ErrorStringObject(FormatString("%s is too large; only support up to 2GB sizes", kind).c_str(), GetInstanceID());
        return false;
    }
    // Allocated before InstallBlock touches anything, so a failure leaves the old pixels and
    // dimensions in place.
    TexturePixelBlock* block = TexturePixelBlock::Create(size_t(total), 0xFF);
    if (block == nullptr)
        return false;
    InstallBlock(block, total, width, height, layers, format, mipCount);
    return true;
}

void PixelBlockTexture::InstallBlock(TexturePixelBlock* block, uint64_t total, int32_t width, int32_t height, int32_t depth, int32_t format,
                                     int32_t mipCount)
{
    // Takes over the caller's reference to the new block without retaining it. The old device
    // texture goes too, since it was made for the old dimensions.
    FreePixelData();
    Unload();
    m_Width = width;
    m_Height = height;
    m_Depth = depth;
    m_Format = format;
    m_MipCount = mipCount;
    m_Block = block;
    m_DataSize = total;
    SetTexelSize(width, height);
}

void PixelBlockTexture::RebuildLayerMipMaps(uint64_t layerSize, const char* compressedMessage)
{
    // Tested before the format, so a compressed texture with a single level returns without a
    // message.
    if (m_MipCount <= 1 || m_Block == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject(compressedMessage, GetInstanceID());
        return;
    }
    uint8_t* data = GetWritablePixelData();
    if (data == nullptr)
        return;
    // Layers lie layerSize bytes apart, so with 84-byte layers the fourth one starts at byte 252.
    for (int32_t layer = 0; layer < m_Depth; ++layer)
        CreateMipMap(data + size_t(layerSize) * size_t(layer), m_Width, m_Height, 1, m_Format, m_MipCount);
}
