// The read of a PixelBlockTexture's stored pixel bytes that its kinds' transfers share. Private
// to the texture library's .cpp files (it needs the transfer back ends); the caller's thread.
#pragma once

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Textures/PixelBlockTexture.h"
#include "Runtime/Textures/TextureTransferSupport.h"

template<class TransferFunction>
bool PixelBlockTexture::TransferBlockBytes(TransferFunction& transfer, uint32_t& size)
{
    size = transfer.IsReading() ? 0 : static_cast<uint32_t>(m_Block != nullptr ? m_DataSize : 0);
    transfer.TransferTypelessData(&size, "image data", kHideInEditorMask);
    if (!transfer.IsReading())
    {
        transfer.TransferTypelessDataBytes(size, m_Block != nullptr ? m_Block->GetData() : nullptr);
        transfer.Transfer(m_StreamData, "m_StreamData");
        return false;
    }
    FreePixelData();
    Unload();
    return true;
}

template<class TransferFunction>
bool PixelBlockTexture::ReadStoredBlock(TransferFunction& transfer, uint32_t size, bool fits, size_t padding)
{
    m_DataSize = size;
    if (!fits || !texturetransfer::BytesCanBeRead(transfer, size))
    {
        ErrorStringObject(FormatString("%s '%s' holds %u bytes that do not fit its stored size (%dx%dx%d, format %d, %d mips): its pixels are dropped",
                                       GetTypeName(), GetName(), size, m_Width, m_Height, m_Depth, m_Format, m_MipCount)
                              .c_str(),
                          GetInstanceID());
        texturetransfer::ReadTypelessBytesThatFit(transfer, size, nullptr, 0);
        m_DataSize = 0;
        return false;
    }
    // No stored pixels, readable or not: no block. A block of only the padding bytes would be
    // read as the whole shape's pixels by every reader (the image extraction, the upload, the
    // pixel reads and writes), past its end.
    if (size == 0)
        return true;
    m_Block = TexturePixelBlock::Create(size_t(size) + padding, -1);
    texturetransfer::ReadTypelessBytesThatFit(transfer, size, m_Block != nullptr ? m_Block->GetData() : nullptr, size);
    if (m_Block == nullptr)
        m_DataSize = 0;
    return m_Block != nullptr;
}
