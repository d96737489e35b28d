#include "Runtime/GfxDevice/VertexFormat.h"

#include "Runtime/GfxDevice/GfxDevice.h"

#include <cstring>

uint32_t GetVertexFormatSize(uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat: return 4;
    case kChannelFormatFloat16: return 2;
    case kChannelFormatColor: return 1;
    case kChannelFormatByte: return 1;
    case kChannelFormatUInt32: return 4;
    }
    return 0;
}

VertexFormat::VertexFormat(uint32_t identifier, const ChannelInfo channels[kShaderChannelCount]) : m_Identifier(identifier)
{
    std::memcpy(m_Layout.channels, channels, sizeof(m_Layout.channels));
    for (int i = 0; i < kShaderChannelCount; ++i)
        if (channels[i].dimension != 0)
            m_ChannelSet |= 1u << i;
}

VertexDeclaration* VertexFormat::GetVertexDeclaration(GfxDevice& device, uint32_t channelsUsed) const
{
    VertexLayoutKey key;
    std::memset(&key, 0, sizeof(key));
    for (int i = 0; i < kShaderChannelCount; ++i)
        if ((channelsUsed & m_ChannelSet) & (1u << i))
            key.channels[i] = m_Layout.channels[i];
    return device.GetVertexDeclaration(key);
}

uint32_t BuildChannelLayout(uint32_t supplied, const ChannelInfo suppliedFormats[kShaderChannelCount], uint32_t defaults,
                            const ChannelInfo defaultFormats[kShaderChannelCount], VertexLayoutKey& out)
{
    std::memset(&out, 0, sizeof(out));
    uint32_t offset = 0;
    for (int i = 0; i < kShaderChannelCount; ++i)
    {
        const uint32_t bit = 1u << i;
        const ChannelInfo* source = (supplied & bit) ? &suppliedFormats[i] : ((defaults & bit) ? &defaultFormats[i] : nullptr);
        if (source == nullptr || source->dimension == 0)
            continue;
        ChannelInfo& c = out.channels[i];
        c.stream = 0;
        c.offset = static_cast<uint8_t>(offset);
        c.format = source->format;
        c.dimension = source->dimension;
        offset += GetVertexFormatSize(c.format) * c.dimension;
    }
    return offset;
}
