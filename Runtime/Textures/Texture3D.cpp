/*
 * Creates, serializes and uploads a volume texture whose levels all sit in one pixel block.
 * InitTexture checks the shape and installs a new block, Transfer restores one from stored data,
 * and SendBlockToDevice and FillAsyncUploadInstruction pass it on for upload. VolumeChainSize ties
 * them together: creation, the check of stored bytes and the async upload take their byte count
 * from it, so a change of the layout has to start there.
 */
#include "Runtime/Textures/Texture3D.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Images/MipMap.h"
#include "Runtime/Textures/AsyncUploadManager.h"
#include "Runtime/Textures/SharedTextureData.h"
#include "Runtime/Textures/PixelBlockTextureTransfer.h"

#include <algorithm>

ORVEX_DEFINE_OBJECT_CLASS(Texture3D)


uint64_t Texture3D::VolumeChainSize(int32_t width, int32_t height, int32_t depth, int32_t format, int32_t mipCount)
{
    // 64-bit from the first factor on: 2048x2048x128 at 4 bytes is exactly 2^31, which no longer
    // fits an int32_t. A mipped 8x4x2 RGBA32 volume sums to (64 + 8 + 2 + 1) * 4 = 300 bytes.
    const uint64_t bpp = uint64_t(GetBytesFromTextureFormat(format));
    uint64_t size = 0;
    // A side stops at 1 while the others go on halving. A count above 32 would shift an int32_t by
    // 32 or more, which is undefined.
    for (int32_t level = 0; level < mipCount; ++level)
        size += bpp * uint64_t(std::max(width >> level, 1)) * uint64_t(std::max(height >> level, 1)) * uint64_t(std::max(depth >> level, 1));
    return size;
}

Texture3D::Texture3D(MemLabelIdentifier label, ObjectCreationMode mode) : PixelBlockTexture(label, mode) {}

bool Texture3D::IsSupported()
{
    return DeviceMakesKind(GetGraphicsCapabilities().gl.has3DTextures);
}

bool Texture3D::InitTexture(int32_t width, int32_t height, int32_t depth, int32_t format, bool mipChain)
{
    // Zero passes this test and is refused by the range check further down, with the message that
    // fits it.
    const bool npot = !IsPowerOfTwoOrZero(width) || !IsPowerOfTwoOrZero(height) || !IsPowerOfTwoOrZero(depth);
    const int32_t level = GetNPOTSupport();
    // Level 1 allows NPOT sides only without mips, level 2 also with them: a mipped 64x48x16 needs
    // 2.
    if (npot && (mipChain ? level < 2 : level < 1))
    {
        ErrorStringObject(FormatString("NPOT Texture3D is not supported (%dx%dx%d)", width, height, depth).c_str(), GetInstanceID());
        return false;
    }
    if (!IsValidTextureFormat(format))
    {
        ErrorStringObject(FormatString("Invalid texture format (%d) for Texture3D", format).c_str(), GetInstanceID());
        return false;
    }
    if (IsCompressedTextureFormat(format))
    {
        ErrorStringObject(FormatString("Texture3D does not support compressed formats (format %d)", format).c_str(), GetInstanceID());
        return false;
    }
    if (width < 1 || height < 1 || depth < 1 || width > kMaxSize || height > kMaxSize || depth > kMaxSize)
    {
        ErrorStringObject(
            FormatString("Texture3D has out of range width / height / depth (%dx%dx%d, max allowed %d)", width, height, depth, int(kMaxSize)).c_str(),
            GetInstanceID());
        return false;
    }
    const int32_t mips = mipChain ? CalculateMipMapCount3D(width, height, depth) : 1;
    const uint64_t size = VolumeChainSize(width, height, depth, format, mips);
    // Exactly 2^31 bytes is refused too, so the size of a block made here fits the 32-bit field
    // that Transfer writes.
    if (size >= (uint64_t(1) << 31))
    {
        ErrorStringObject(FormatString("Texture3D (%dx%dx%d) is too large, currently up to 2GB is allowed", width, height, depth).c_str(), GetInstanceID());
        return false;
    }
    // The block gets one pixel more than the chain, while InstallBlock is told the chain alone: a
    // mipped 8x4x2 RGBA32 allocates 304 bytes and reports 300.
    TexturePixelBlock* block = TexturePixelBlock::Create(size_t(size) + size_t(GetBytesFromTextureFormat(format)), 0xCD);
    // No member has been changed up to here, so a refused or failed call keeps the pixels the
    // texture had.
    if (block == nullptr)
        return false;
    InstallBlock(block, size, width, height, depth, format, mips);
    return true;
}

bool Texture3D::SendBlockToDevice(GfxDevice& device)
{
    device.UploadTexture3D(m_TexID, m_Block->GetData(), size_t(m_DataSize), m_Width, m_Height, m_Depth, m_Format, m_MipCount, 1);
    return true;
}

void Texture3D::RebuildMipMaps()
{
    if (m_MipCount <= 1 || m_Block == nullptr)
        return;
    if (IsCompressedTextureFormat(m_Format))
    {
        ErrorStringObject("Rebuilding mipmaps of compressed textures is not supported", GetInstanceID());
        return;
    }
    // Asks for the writable pointer instead of using m_Block directly, because the device may
    // still be reading a block it was lent.
    if (uint8_t* data = GetWritablePixelData())
        CreateMipMap(data, m_Width, m_Height, m_Depth, m_Format, m_MipCount);
}

void Texture3D::FillAsyncUploadInstruction(AsyncUploadRequest& request)
{
    FillBlockAsyncUploadInstruction(request, VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount));
}

template<class TransferFunction>
void Texture3D::Transfer(TransferFunction& transfer)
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
    bool oldMipFlag = false;
    // Only a safe read asks for the stored version. Version 1 held a bool in place of the count,
    // so the sides must be read before the count can be worked out: 8x4x2 with mips gives 4.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        oldMipFlag = transfer.StoredVersionAtMost(1);
    if (oldMipFlag)
    {
        bool mipMap = false;
        transfer.Transfer(mipMap, "m_MipMap");
        m_MipCount = mipMap ? CalculateMipMapCount3D(m_Width, m_Height, m_Depth) : 1;
    }
    else
        transfer.Transfer(m_MipCount, "m_MipCount", kShape);
    transfer.Align();
    // A value read into this local is not used again; the check below goes by the byte count of
    // the block itself.
    uint32_t dataSize = static_cast<uint32_t>(m_DataSize);
    transfer.Transfer(dataSize, "m_DataSize", kShape);
    transfer.Transfer(m_TextureSettings, "m_TextureSettings");
    transfer.Transfer(m_IsReadable, "m_IsReadable");
    transfer.Align();
    uint32_t size = 0;
    if (!TransferBlockBytes(transfer, size))
        return;
    // The upload reads every level of the stored shape: a block short of that drops the pixels.
    const bool shapeOK = IsValidTextureFormat(m_Format) && !IsCompressedTextureFormat(m_Format) && m_Width > 0 && m_Height > 0 && m_Depth > 0 &&
                         m_Width <= kMaxSize && m_Height <= kMaxSize && m_Depth <= kMaxSize && m_MipCount >= 1 && m_MipCount <= 32;
    // A block without bytes is accepted. Otherwise shapeOK comes first, because it bounds the
    // shifts inside VolumeChainSize; a block longer than the chain also fits.
    const bool fits = size == 0 || (shapeOK && VolumeChainSize(m_Width, m_Height, m_Depth, m_Format, m_MipCount) <= size);
    ReadStoredBlock(transfer, size, fits, size_t(GetBytesFromTextureFormat(m_Format)));
    ClampStoredMipCount(m_Depth);
    SetTexelSize(m_Width, m_Height);
    transfer.Transfer(m_StreamData, "m_StreamData");
}

// The body of Transfer is in this .cpp, so these overrides are what instantiate it for the
// transfer types they forward.
void Texture3D::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void Texture3D::TransferRemapPPtr(transfer::RemapPPtr&)
{
}
void Texture3D::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void Texture3D::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void Texture3D::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void Texture3D::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
