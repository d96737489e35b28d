#include "Runtime/Textures/CubemapArray.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/TextureTransferSupport.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(CubemapArray)

namespace cubemaparray_detail
{
// The largest side any texture of this engine has.
constexpr int32_t kMaxStoredSide = 16384;
} // namespace cubemaparray_detail

using namespace cubemaparray_detail;

CubemapArray::CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode) : PixelBlockTexture(label, mode) {}

bool CubemapArray::IsSupported()
{
    return DeviceMakesKind(GetGraphicsCapabilities().gl.hasCubeArrayTextures);
}

bool CubemapArray::InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipChain)
{
    if (!DeviceMakesTextures())
    {
        ErrorStringObject("TextureCubeArray is not supported on this platform/GPU", GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%i) for TextureCubeArray", format).c_str(), GetInstanceID());
        return false;
    }
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    if (width < 1 || width > caps.maxTextureSize)
    {
        ErrorStringObject(FormatString("TextureCubeArray has out of range width (got %i max supported %i)", width, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (height < 1 || height > caps.maxTextureSize)
    {
        ErrorStringObject(FormatString("TextureCubeArray has out of range height (got %i max supported %i)", height, caps.maxTextureSize).c_str(),
                          GetInstanceID());
        return false;
    }
    if (cubemapCount < 1 || int64_t(cubemapCount) * kFacesPerCube > int64_t(caps.maxTextureArrayLayers))
    {
        ErrorStringObject(FormatString("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount,
                                       caps.maxTextureArrayLayers / kFacesPerCube)
                              .c_str(),
                          GetInstanceID());
        return false;
    }
    const int32_t mips = mipChain ? CalculateMipMapCount3D(width, width, 1) : 1;
    const uint64_t face = CalculateImageMipMapSize(width, width, format, mips);
    // In 64 bits: a large face of a wide format times the faces wraps 32.
    const uint64_t total = face * uint64_t(cubemapCount) * kFacesPerCube;
    if (total >= (uint64_t(1) << 31))
    {
        ErrorStringObject("TextureCubeArray is too large; only support up to 2GB sizes", GetInstanceID());
        return false;
    }
    TexturePixelBlock* block = TexturePixelBlock::Create(size_t(total), 0xFF);
    if (block == nullptr)
        return false;
    FreePixelData();
    Unload();
    m_Width = m_Height = width;
    m_Depth = cubemapCount * kFacesPerCube;
    m_Format = format;
    m_MipCount = mips;
    m_Block = block;
    m_DataSize = total;
    m_FaceSize = face;
    SetTexelSize(width, width);
    return true;
}

bool CubemapArray::SendBlockToDevice(GfxDevice& device)
{
    if (m_FaceSize == 0)
        return false;
    device.UploadTextureCubeArray(m_TexID, m_Block->GetData(), size_t(m_FaceSize), m_Width, GetCubemapCount(), m_Format, m_MipCount, 0,
                                  static_cast<TextureColorSpace>(GetActiveColorSpace()));
    return true;
}

void CubemapArray::RebuildMipMaps()
{
    if (m_MipCount <= 1 || m_Block == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed CubemapArray textures is not supported", GetInstanceID());
        return;
    }
    uint8_t* data = GetWritablePixelData();
    if (data == nullptr)
        return;
    for (int32_t face = 0; face < m_Depth; ++face)
        CreateMipMap(data + size_t(m_FaceSize) * size_t(face), m_Width, m_Width, 1, m_Format, m_MipCount);
}

void CubemapArray::FillAsyncUploadInstruction(AsyncUploadRequest& request)
{
    // Every face of every cube in one read; the request's depth is the face count, its slice
    // size the face stride.
    FillBlockAsyncUploadInstruction(request, CalculateImageMipMapSize(m_Width, m_Height, m_Format, m_MipCount) * uint64_t(std::max(m_Depth, 0)));
    request.sliceSize = m_FaceSize;
}

template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    const uint32_t kShape = 16;
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    int32_t cubemapCount = GetCubemapCount();
    transfer.Transfer(m_Width, "m_Width", kShape);
    transfer.Transfer(cubemapCount, "m_CubemapCount", kShape);
    transfer.Transfer(m_Format, "m_Format");
    transfer.Transfer(m_MipCount, "m_MipCount", kShape);
    uint32_t dataSize = static_cast<uint32_t>(m_DataSize);
    transfer.Transfer(dataSize, "m_DataSize", kShape);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_ColorSpace, "m_ColorSpace");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t size = transfer.IsReading() ? 0 : static_cast<uint32_t>(m_Block != nullptr ? m_DataSize : 0);
    transfer.TransferTypelessData(&size, "image data", kHideInEditorMask);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessDataBytes(size, m_Block != nullptr ? m_Block->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
        return;
    }
    FreePixelData();
    Unload();
    // A count whose faces overflow is no count at all.
    cubemapCount = cubemapCount > 0 && cubemapCount <= (1 << 24) ? cubemapCount : 0;
    m_Height = m_Width;
    m_Depth = cubemapCount * kFacesPerCube;
    m_DataSize = size;
    m_FaceSize = dataSize != 0 && m_Depth != 0 ? dataSize / uint32_t(m_Depth) : 0;
    // The upload reads face size x faces bytes, each face the levels of the stored shape: a header
    // that asks for more than the block holds drops the pixels, and a face stride shorter than
    // the levels is no stride for a streamed upload either.
    const bool shapeOK = IsValidTextureFormat(m_Format) && m_Width > 0 && m_Width <= kMaxStoredSide && m_Depth > 0 && m_MipCount >= 1 &&
                         m_MipCount <= 32;
    const bool faceOK = shapeOK && m_FaceSize >= CalculateImageMipMapSize(m_Width, m_Width, m_Format, m_MipCount);
    if (!faceOK)
        m_FaceSize = 0;
    const bool fits = size == 0 || (faceOK && m_FaceSize * uint64_t(m_Depth) <= size);
    if (!fits || !texturetransfer::BytesCanBeRead(transfer, size))
    {
        ErrorStringObject(FormatString("CubemapArray '%s' holds %u bytes that do not fit its stored size (%d cubes of %dx%d, format %d, %d mips): its "
                                       "pixels are dropped",
                                       GetName(), size, cubemapCount, m_Width, m_Width, m_Format, m_MipCount)
                              .c_str(),
                          GetInstanceID());
        texturetransfer::ReadTypelessBytesThatFit(transfer, size, nullptr, 0);
        m_DataSize = m_FaceSize = 0;
    }
    else if (size != 0)
    {
        m_Block = TexturePixelBlock::Create(size, -1);
        texturetransfer::ReadTypelessBytesThatFit(transfer, size, m_Block != nullptr ? m_Block->GetData() : nullptr, size);
        if (m_Block == nullptr)
            m_DataSize = m_FaceSize = 0;
    }
    ClampStoredMipCount(1);
    SetTexelSize(m_Width, m_Width);
    transfer.Transfer(m_StreamData, "m_StreamData");
}

void CubemapArray::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void CubemapArray::TransferRemapPPtr(transfer::RemapPPtr&)
{
    // No references.
}
void CubemapArray::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void CubemapArray::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void CubemapArray::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void CubemapArray::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
