#include "Runtime/Textures/CubemapArray.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Images/TextureFormat.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/PixelBlockTextureTransfer.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(CubemapArray)

namespace cubemaparray_detail
{
// The largest side any texture of this engine has.
constexpr int32_t kMaxStoredSide = 16384;
} // namespace cubemaparray_detail

using namespace cubemaparray_detail;

CubemapArray::CubemapArray(MemLabelIdentifier label, ObjectCreationMode mode) : PixelBlockTexture(label, mode) {}

void CubemapArray::ResetToDefaults()
{
    const int32_t colorSpace = GetStoredColorSpace();
    PixelBlockTexture::ResetToDefaults();
    SetStoredColorSpaceNoDirty(colorSpace);
}

bool CubemapArray::IsSupported()
{
    return DeviceMakesKind(GetGraphicsCapabilities().gl.hasCubeArrayTextures);
}

bool CubemapArray::InitTexture(int32_t width, int32_t height, int32_t cubemapCount, int32_t format, bool mipChain)
{
    const char* const kKind = "TextureCubeArray";
    if (!CheckLayeredRequest(kKind, width, height, format))
        return false;
    const int32_t maxLayers = GetGraphicsCapabilities().maxTextureArrayLayers;
    if (cubemapCount < 1 || int64_t(cubemapCount) * kFacesPerCube > int64_t(maxLayers))
    {
        ErrorStringObject(
            FormatString("TextureCubeArray has out of range cubemap count (got %i max supported %i)", cubemapCount, maxLayers / kFacesPerCube).c_str(),
            GetInstanceID());
        return false;
    }
    const int32_t mips = mipChain ? CalculateMipMapCount3D(width, width, 1) : 1;
    const uint64_t face = CalculateImageMipMapSize(width, width, format, mips);
    // In 64 bits: a large face of a wide format times the faces wraps 32.
    if (!MakeLayeredStorage(kKind, face * uint64_t(cubemapCount) * kFacesPerCube, width, width, cubemapCount * kFacesPerCube, format, mips))
        return false;
    m_FaceSize = face;
    return true;
}

bool CubemapArray::SendBlockToDevice(GfxDevice& device)
{
    // A device that lost cube-map arrays since the storage was made gets nothing, silently.
    if (m_FaceSize == 0 || !IsSupported())
        return false;
    device.UploadTextureCubeArray(m_TexID, m_Block->GetData(), size_t(m_FaceSize), m_Width, GetCubemapCount(), m_Format, m_MipCount, 0,
                                  static_cast<TextureColorSpace>(GetActiveColorSpace()));
    return true;
}

void CubemapArray::RebuildMipMaps()
{
    RebuildLayerMipMaps(m_FaceSize, "Rebuilding mipmaps of compressed CubemapArray textures is not supported");
}

void CubemapArray::FillAsyncUploadInstruction(AsyncUploadRequest& request)
{
    // Every face of every cube in one read (the element count, cubes x 6, times a face's levels);
    // the request's depth is the cube count the device is given, its slice size the face stride.
    FillBlockAsyncUploadInstruction(request, CalculateImageMipMapSize(m_Width, m_Height, m_Format, m_MipCount) * uint64_t(std::max(m_Depth, 0)));
    request.depth = GetCubemapCount();
    request.sliceSize = m_FaceSize;
}

void CubemapArray::UploadAfterLoad()
{
    // The loaded pixels go up as they are: a texture without them was streamed or has nothing
    // to send, and the keep-on-unload flag only guards re-uploads after an unload.
    UploadBlock();
}

template<class TransferFunction>
void CubemapArray::Transfer(TransferFunction& transfer)
{
    const uint32_t kShape = 16;
    TransferNamedObjectName(transfer, *this);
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
    uint32_t size = 0;
    if (!TransferBlockBytes(transfer, size))
        return;
    // A count whose faces overflow is no count at all.
    cubemapCount = cubemapCount > 0 && cubemapCount <= (1 << 24) ? cubemapCount : 0;
    m_Height = m_Width;
    m_Depth = cubemapCount * kFacesPerCube;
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
    if (!ReadStoredBlock(transfer, size, fits, 0))
        m_FaceSize = 0;
    ClampStoredMipCount(1);
    SetTexelSize(m_Width, m_Width);
    transfer.Transfer(m_StreamData, "m_StreamData");
}

ORVEX_DEFINE_BINARY_TRANSFERS(CubemapArray)
