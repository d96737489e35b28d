// Single-stream channel layouts from one 16-bit word per channel (format in the low byte,
// dimension in the high byte), as renderers that build vertices on the CPU describe them. Any
// thread.
#pragma once

#include "Runtime/Meshes/Data/VertexChannels.h"

#include <cstdint>

// ChannelInfo records of one packed stream 0 for the channels of the mask, in channel order;
// returns the vertex size.
inline uint32_t BuildChannelLayout(uint32_t channelMask, const uint16_t words[kShaderChannelCount], ChannelInfo out[kShaderChannelCount])
{
    VertexChannelFormatPair formats[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
        formats[c] = VertexChannelFormatPair{ static_cast<uint8_t>(words[c] & 0xFF), static_cast<uint8_t>(words[c] >> 8) };
    return BuildSingleStreamChannels(channelMask, formats, out);
}
