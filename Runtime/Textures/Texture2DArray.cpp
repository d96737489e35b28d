/*
 * Builds or loads one block of pixels in which equally sized slices lie back to back, each slice
 * carrying its own mip levels. Creation from code and reading from a file both end by setting
 * m_SliceSize, the stride from one slice to the next. The device upload, the mipmap rebuild and
 * the async request all read that stride, so one of the two must have run first. Creation checks
 * the request against the device's limits, while loading checks the stored header against the
 * bytes that came with it.
 */
#include "Runtime/Textures/Texture2DArray.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/PixelBlockTextureTransfer.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Texture2DArray)


Texture2DArray::Texture2DArray(MemLabelIdentifier label, ObjectCreationMode mode) : PixelBlockTexture(label, mode) {}

bool Texture2DArray::IsSupported()
{
    return DeviceMakesKind(GetGraphicsCapabilities().gl.has2DArrayTextures);
}

bool Texture2DArray::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipChain)
{
    const char* const kKind = "Texture2DArray";
    if (!CheckLayeredRequest(kKind, width, height, format))
        return false;
    const int32_t maxLayers = GetGraphicsCapabilities().maxTextureArrayLayers;
    if (depth < 1 || depth > maxLayers)
    {
        ErrorStringObject(FormatString("Texture2DArray has out of range depth (got %i max supported %i)", depth, maxLayers).c_str(), GetInstanceID());
        return false;
    }
    // A depth of 1 is passed because the layers don't shrink from level to level: 256 x 128 gives
    // 9 levels, however many layers there are.
    const int32_t mips = mipChain ? CalculateMipMapCount3D(width, height, 1) : 1;
    // Bytes of one layer with all its levels. A 64 x 64 RGBA32 layer without mipmaps takes 16384,
    // so 6 layers ask for 98304.
    const uint64_t slice = CalculateImageMipMapSize(width, height, format, mips);
    if (!MakeLayeredStorage(kKind, slice * uint64_t(depth), width, height, depth, format, mips))
        return false;
    // Set only once the storage exists, so a refused request leaves the previous stride in place.
    m_SliceSize = slice;
    return true;
}

bool Texture2DArray::SendBlockToDevice(GfxDevice& device)
{
    device.UploadTexture2DArray(m_TexID, m_Block->GetData(), size_t(m_SliceSize), m_Width, m_Height, m_Depth, m_Format, m_MipCount, 1,
                                static_cast<TextureColorSpace>(GetActiveColorSpace()));
    return true;
}

void Texture2DArray::RebuildMipMaps()
{
    RebuildLayerMipMaps(m_SliceSize, "Rebuilding mipmaps of compressed 2DArray textures is not supported");
}

void Texture2DArray::FillAsyncUploadInstruction(AsyncUploadRequest& request)
{
    // The total is worked out afresh from the shape, while the stride below is the stored one.
    FillBlockAsyncUploadInstruction(request, CalculateImageMipMapSize(m_Width, m_Height, m_Format, m_MipCount) * uint64_t(m_Depth));
    request.sliceSize = m_SliceSize;
}

// One body serves reading, writing and the type tree, so the order of the calls is the stored
// layout.
template<class TransferFunction>
void Texture2DArray::Transfer(TransferFunction& transfer)
{
    const uint32_t kShape = 16;
    transfer.SetVersion(kSerializeVersion);
    core::string name(GetName());
    transfer.Transfer(name, "m_Name");
    if (transfer.IsReading())
        SetName(name.c_str());
    transfer.Transfer(m_Width, "m_Width", kShape);
    transfer.Transfer(m_Height, "m_Height", kShape);
    transfer.Transfer(m_Depth, "m_Depth", kShape);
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
    // The stored size, not the inline bytes: a streamed array has none inline and still reads its
    // slices at this stride.
    m_SliceSize = dataSize != 0 && m_Depth > 0 ? dataSize / uint32_t(m_Depth) : 0;
    // The upload reads slice size x depth bytes of levels of the stored shape: a header that asks
    // for more than the block holds drops the pixels.
    const bool shapeOK = IsValidTextureFormat(m_Format) && m_Width > 0 && m_Height > 0 && m_Depth > 0 && m_MipCount >= 1 && m_MipCount <= 32;
    // Stays 0 for an invalid shape, so the size calculation never sees bad dimensions or an
    // unknown format.
    const uint64_t sliceNeeds = shapeOK ? CalculateImageMipMapSize(m_Width, m_Height, m_Format, m_MipCount) : 0;
    // For 4 layers of 64 x 64 RGBA32 with one level, a stored size of 65536 gives a stride of
    // 16384. That equals the need, and 4 strides fit in 65536 inline bytes.
    const bool fits = size == 0 || (shapeOK && m_SliceSize >= sliceNeeds && m_SliceSize * uint64_t(m_Depth) <= size);
    // With no inline bytes the test above passes unconditionally, so a streamed array's stride is
    // compared with its need here.
    if (!ReadStoredBlock(transfer, size, fits, 0) || (size == 0 && m_SliceSize < sliceNeeds))
        m_SliceSize = 0;
    ClampStoredMipCount(1);
    SetTexelSize(m_Width, m_Height);
    transfer.Transfer(m_StreamData, "m_StreamData");
}

void Texture2DArray::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void Texture2DArray::TransferRemapPPtr(transfer::RemapPPtr&)
{
}
void Texture2DArray::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void Texture2DArray::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void Texture2DArray::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void Texture2DArray::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
