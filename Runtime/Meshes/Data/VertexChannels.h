// The vocabulary of vertex layouts: the eight shader channels, their component formats, the
// per-channel record (ChannelInfo), the two built-in stream assignments and the size rules that
// turn channels into offsets and strides. Plain values and pure functions below the graphics
// device, which keys its vertex declarations on the same records. Any thread.
#pragma once

#include <cstdint>

// The channels, always in this order; bit n of every channel mask is channel n.
enum ShaderChannel : int32_t
{
    kShaderChannelNone = -1,
    kShaderChannelVertex = 0,
    kShaderChannelNormal = 1,
    kShaderChannelColor = 2,
    kShaderChannelTexCoord0 = 3,
    kShaderChannelTexCoord1 = 4,
    kShaderChannelTexCoord2 = 5,
    kShaderChannelTexCoord3 = 6,
    kShaderChannelTangent = 7,
};
enum { kShaderChannelCount = 8, kMaxVertexStreams = 4 };

enum : uint32_t
{
    kShaderChannelsAll = 0xFF,
    kShaderChannelsTexCoords = 0x78,
    // Split-stream layout: position, normal and tangent in stream 0; colour and texture
    // coordinates in stream 1.
    kSplitStreamMask0 = 0x83,
    kSplitStreamMask1 = 0x7C,
};

// Component formats (one byte). 2: unsigned bytes read as 0..1; 3: signed bytes read as -1..1;
// 4: a 4-byte component that no conversion accepts, only copied between equal formats.
enum VertexChannelFormat : uint8_t
{
    kChannelFormatFloat = 0,
    kChannelFormatFloat16 = 1,
    kChannelFormatUNorm8 = 2,
    kChannelFormatSNorm8 = 3,
    kChannelFormatRaw32 = 4,
};
enum { kChannelFormatCount = 5 };

// One channel: stream index, byte offset inside one vertex of its stream, format and number of
// components (0: absent, and then all four bytes are zero).
struct ChannelInfo
{
    uint8_t stream;
    uint8_t offset;
    uint8_t format;
    uint8_t dimension;

    bool IsValid() const { return dimension != 0; }
    bool operator==(const ChannelInfo& o) const
    {
        return stream == o.stream && offset == o.offset && format == o.format && dimension == o.dimension;
    }
    bool operator!=(const ChannelInfo& o) const { return !(*this == o); }
};
static_assert(sizeof(ChannelInfo) == 4, "a channel record is four bytes");

// A channel's (format, dimension) pair, as layout changes name them.
struct VertexChannelFormatPair
{
    uint8_t format;
    uint8_t dimension;
};

// The four stream masks of a layout.
struct VertexStreamMasks
{
    uint32_t masks[kMaxVertexStreams];
};
constexpr VertexStreamMasks kSingleStreamLayout = { { kShaderChannelsAll, 0, 0, 0 } };
constexpr VertexStreamMasks kSplitStreamLayout = { { kSplitStreamMask0, kSplitStreamMask1, 0, 0 } };

// Bytes of one component of a format (0 for a value outside the table).
inline uint32_t GetVertexFormatSize(uint32_t format)
{
    static const uint8_t kSizes[kChannelFormatCount] = { 4, 2, 1, 1, 4 };
    return format < kChannelFormatCount ? kSizes[format] : 0;
}

// The default (format, dimension) of every channel: three floats for position and normal, four
// bytes for colour, two floats per texture coordinate, four floats for the tangent.
const VertexChannelFormatPair* GetDefaultChannelFormats();
// The word used for a channel in script messages ("vertices", "normals", "colors", "uv" ...).
const char* GetShaderChannelScriptName(int channel);

// For the channels of the mask, in channel order: their offsets (when offsets is given) and the
// summed size of format size x dimension.
uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelFormatPair formats[kShaderChannelCount], uint32_t* offsets = nullptr);
// ChannelInfo records for one packed stream 0 (running offsets, the given formats) for the
// channels of the mask; returns the stride. The second form packs the union of two masks, each
// channel taking its format from the first table when it is in the first mask.
uint32_t BuildSingleStreamChannels(uint32_t channelMask, const VertexChannelFormatPair formats[kShaderChannelCount],
                                   ChannelInfo out[kShaderChannelCount]);
uint32_t BuildSingleStreamChannels(uint32_t firstMask, const VertexChannelFormatPair firstFormats[kShaderChannelCount], uint32_t secondMask,
                                   const VertexChannelFormatPair secondFormats[kShaderChannelCount], ChannelInfo out[kShaderChannelCount]);
