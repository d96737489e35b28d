#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Core/FileSystem.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/AsyncUploadManager.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Cubemap)

Cubemap::Cubemap(MemLabelIdentifier label, ObjectCreationMode mode) : Texture2D(label, mode), m_SourceTextures(label)
{
    m_SourceTextures.resize_initialized(kFaceCount, PPtr<Texture2D>());
}

bool Cubemap::InitTexture(int32_t width, int32_t height, int32_t format, uint32_t flags, int32_t /*imageCount*/, int32_t mipCount,
                          intptr_t nativeTexture)
{
    // A full chain (-1) counts as "not above one level" here, as the restricted level allows it.
    if (!IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height))
        if (mipCount > 1 ? GetNPOTSupport() < 2 : GetNPOTSupport() < 1)
        {
            ErrorStringObject("NPOT Cubemaps are not supported", GetInstanceID());
            return false;
        }
    if (width != height)
    {
        ErrorStringObject("Cubemap faces must be square", GetInstanceID());
        return false;
    }
    return Texture2D::InitTexture(width, width, format, flags, kFaceCount, mipCount, nativeTexture);
}

void Cubemap::ApplySettings()
{
    ApplyFilterFallback();
    // The base applies with the cube dimension; the 2D path would send the 2D one.
    if (IsUploaded())
        Texture::ApplySettings();
}

void Cubemap::UploadTexture()
{
    SharedTextureData* data = GetSharedTextureData();
    if (GetGLWidth() != GetGLHeight() || data == nullptr || GetImageCount() != kFaceCount)
        ErrorString("GetGPUWidth() != GetGPUHeight() || GetImageCount() != 6");
    if (data == nullptr || !data->HasData())
        return;
    GfxDevice* device = Device();
    if (device == nullptr)
        return; // no device (tools): the CPU copy stays
    UnshareTextureData();
    data = GetSharedTextureData();
    const size_t face = data->GetImageSize();
    // Fewer images than six (corrupt data, reported above) must not have the device read past them.
    const size_t total = face * size_t(std::min(data->GetImageCount(), int32_t(kFaceCount)));
    // The device reads by reference (upload flag 1) and drops its reference once it has.
    data->Retain();
    device->UploadTextureCube(GetTextureID(), data->GetData(), face, total, GetGLWidth(), data->GetFormat(), CountMipmaps(), 1,
                              static_cast<TextureColorSpace>(GetActiveColorSpace()));
    device->ReleaseTextureDataRef(data);
    RegisterTextureID(GetTextureID());
    GetSettingsForWrite().m_WrapMode = kTexWrapClamp;
    SetUploaded(true);
    ApplySettings();
    device->SetTextureName(GetTextureID(), GetName());
    if (!IsReadable())
        ReleaseTextureData();
}

void Cubemap::RebuildMipMap()
{
    if (!HasMipMap())
        return;
    const TextureFormat format = GetTextureFormat();
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    if (GetSharedTextureData() == nullptr || GetImageCount() != kFaceCount)
    {
        ErrorStringObject("Cubemap must have 6 faces", GetInstanceID());
        return;
    }
    UnshareTextureData();
    const int32_t width = GetDataWidth();
    for (int32_t face = 0; face < kFaceCount; ++face)
        if (uint8_t* pixels = GetRawImageData(face))
            CreateMipMap(pixels, width, width, 1, format, CountMipmaps());
}

void Cubemap::FillAsyncUploadInstruction(AsyncUploadRequest& request)
{
    // One read of all six faces; the face stride is the request's slice size.
    const uint64_t face = uint64_t(std::max(GetStoredImageSize(), 0));
    request.format = GetTextureFormat();
    // The reader thread opens the file by itself: it gets the file system's full path.
    request.path = GetFileSystem().ToAbsolute(GetStreamData().path.c_str());
    request.offset = GetStreamData().offset;
    request.dataSize = face * uint64_t(std::max(GetStoredImageCount(), 0));
    request.imageCount = 1;
    request.sliceSize = face;
    request.width = GetDataWidth();
    request.height = GetDataHeight();
    request.mipCount = CountMipmaps();
    GetSettingsForWrite().m_WrapMode = kTexWrapClamp;
    request.flags = (request.flags & ~(3u << 25)) | (1u << 25);
    if (HasMipMap())
        request.flags |= kAsyncUploadHasMipMap;
    else
        request.flags &= ~kAsyncUploadHasMipMap;
    request.flags &= ~(kAsyncUploadConvert | kAsyncUploadUnscaledCopy);
    SetUploaded(true);
}

// ---- Serialized form: Texture2D's fields, then the source textures ------------------------------

template<class TransferFunction>
void Cubemap::TransferSourceTextures(TransferFunction& transfer)
{
    transfer.Transfer(m_SourceTextures, "m_SourceTextures");
    transfer.Align();
}

void Cubemap::TransferSafeRead(transfer::SafeRead& t)
{
    Texture2D::TransferSafeRead(t);
    TransferSourceTextures(t);
}
void Cubemap::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    Texture2D::TransferRemapPPtr(t);
    TransferSourceTextures(t);
}
void Cubemap::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Texture2D::TransferStreamedWrite(t);
    TransferSourceTextures(t);
}
void Cubemap::TransferStreamedRead(transfer::StreamedRead& t)
{
    Texture2D::TransferStreamedRead(t);
    TransferSourceTextures(t);
}
void Cubemap::TransferTypeTree(transfer::TypeTree& t)
{
    Texture2D::TransferTypeTree(t);
    TransferSourceTextures(t);
}
void Cubemap::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Texture2D::TransferStreamedReadSwapped(t);
    TransferSourceTextures(t);
}
