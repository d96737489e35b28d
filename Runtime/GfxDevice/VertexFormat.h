// VertexFormat: one vertex layout (eight channel descriptors {stream, offset, format,
// dimension}) with the set of channels it holds, answering the device's vertex declaration for
// the channels a draw uses. The least form the device layer needs for immediate mode and dynamic
// batching; any thread that may call the device's GetVertexDeclaration.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

class GfxDevice;
class VertexDeclaration;

// Bytes of one component of a channel format.
uint32_t GetVertexFormatSize(uint8_t format);

class VertexFormat
{
public:
    VertexFormat(uint32_t identifier, const ChannelInfo channels[kShaderChannelCount]);

    uint32_t GetIdentifier() const { return m_Identifier; }
    uint32_t GetChannelSet() const { return m_ChannelSet; }
    const VertexLayoutKey& GetLayout() const { return m_Layout; }
    // The declaration of the channels in channelsUsed that the layout holds; the others are
    // left out of the key (all four bytes zero).
    VertexDeclaration* GetVertexDeclaration(GfxDevice& device, uint32_t channelsUsed) const;

private:
    uint32_t m_Identifier;
    uint32_t m_ChannelSet = 0;
    VertexLayoutKey m_Layout;
};

// Packs the channels in channel order into stream 0 (offset = running sum of component count
// x format size) and returns the stride. Channels in supplied keep their own format and
// dimension; channels only in defaults take defaultFormats.
uint32_t BuildChannelLayout(uint32_t supplied, const ChannelInfo suppliedFormats[kShaderChannelCount], uint32_t defaults,
                            const ChannelInfo defaultFormats[kShaderChannelCount], VertexLayoutKey& out);
