/*
 * Lays out a mesh's vertex channels in up to four interleaved streams inside one memory block,
 * converts channels between formats, and reads and writes the block in serialized form.
 * UpdateLayout is the centre: it turns masks and formats into offsets, strides and a total size
 * but touches no vertex bytes, so Resize, the copy constructor and Transfer call it first and then
 * supply a matching block. CopyVertexChannels moves values whenever old and new layouts differ.
 * Ownership rests on shared state: m_Data is freed only while m_OwnsData is set, and
 * m_BlockCapacity gives the size of the owned or kept block, which may exceed m_DataSize.
 */
#include "Runtime/Meshes/Data/VertexData.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

// ---- Channel vocabulary -------------------------------------------------------------------------

const VertexChannelFormatPair* GetDefaultChannelFormats()
{
    // Indexed by channel number, so the rows must stay in the order of ShaderChannel. With all
    // eight channels the sizes are 12, 12, 4, 8, 8, 8, 8 and 16 bytes, a vertex of 76 bytes.
    static const VertexChannelFormatPair kDefaults[kShaderChannelCount] = {
        { kChannelFormatFloat, 3 }, { kChannelFormatFloat, 3 }, { kChannelFormatUNorm8, 4 }, { kChannelFormatFloat, 2 },
        { kChannelFormatFloat, 2 }, { kChannelFormatFloat, 2 }, { kChannelFormatFloat, 2 }, { kChannelFormatFloat, 4 },
    };
    return kDefaults;
}

const char* GetShaderChannelScriptName(int channel)
{
    static const char* const kNames[kShaderChannelCount] = { "vertices", "normals", "colors", "uv", "uv2", "uv3", "uv4", "tangents" };
    // Any number outside the table, kShaderChannelNone (-1) included, gives an empty string rather
    // than null, so the result can go straight into a message.
    return channel >= 0 && channel < kShaderChannelCount ? kNames[channel] : "";
}

uint32_t CalculateVertexSize(uint32_t channelMask, const VertexChannelFormatPair formats[kShaderChannelCount], uint32_t* offsets)
{
    uint32_t size = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        // Offsets are written for absent channels too, and equal the offset of the next present
        // one. Position as three floats, colour as four bytes and one two-float texture coordinate
        // give 0, 12, 12, 16 and then 24 for the rest, with a size of 24.
        if (offsets != nullptr)
            offsets[c] = size;
        if (channelMask & (1u << c))
            size += GetVertexFormatSize(formats[c].format) * formats[c].dimension;
    }
    return size;
}

uint32_t BuildSingleStreamChannels(uint32_t channelMask, const VertexChannelFormatPair formats[kShaderChannelCount], ChannelInfo out[kShaderChannelCount])
{
    // With an empty second mask the second table is not consulted, so passing the same table twice
    // only fills the parameter.
    return BuildSingleStreamChannels(channelMask, formats, 0, formats, out);
}

uint32_t BuildSingleStreamChannels(uint32_t firstMask, const VertexChannelFormatPair firstFormats[kShaderChannelCount], uint32_t secondMask,
                                   const VertexChannelFormatPair secondFormats[kShaderChannelCount], ChannelInfo out[kShaderChannelCount])
{
    uint32_t offset = 0;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const uint32_t bit = 1u << c;
        // Each record is zeroed before any test, so a channel outside both masks, or one with
        // dimension 0, comes out as absent whatever the caller's array held.
        out[c] = ChannelInfo{ 0, 0, 0, 0 };
        if (((firstMask | secondMask) & bit) == 0)
            continue;
        // The first table wins for a channel in both masks. With first mask 0x01 (three floats)
        // and second mask 0x09 (two floats for texture coordinate 0), position comes from the
        // first table at offset 0, the texture coordinate from the second at offset 12, and the
        // stride is 20.
        const VertexChannelFormatPair& f = (firstMask & bit) ? firstFormats[c] : secondFormats[c];
        if (f.dimension == 0)
            continue;
        out[c] = ChannelInfo{ 0, static_cast<uint8_t>(offset), f.format, f.dimension };
        offset += GetVertexFormatSize(f.format) * f.dimension;
    }
    return offset;
}

// ---- Conversion -----------------------------------------------------------------------------------

namespace vertexdata_detail
{
// One side must be float: half to 8-bit is refused, as is anything involving Raw32. Equal formats
// also give false, so a caller has to handle the plain copy before asking, as CopyVertexChannels
// does.
bool IsConvertible(uint8_t from, uint8_t to)
{
    const bool fromScalar = from == kChannelFormatFloat16 || from == kChannelFormatUNorm8 || from == kChannelFormatSNorm8;
    const bool toScalar = to == kChannelFormatFloat16 || to == kChannelFormatUNorm8 || to == kChannelFormatSNorm8;
    return (from == kChannelFormatFloat && toScalar) || (to == kChannelFormatFloat && fromScalar);
}

// Components are fetched with memcpy because a channel may start at any byte offset, for example a
// float channel right after three halves at offset 6. Raw32 and unknown formats read as 0;
// CopyVertexChannels rejects them through IsConvertible before it gets here.
float ReadComponent(const uint8_t* p, uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat:
    {
        float f;
        std::memcpy(&f, p, 4);
        return f;
    }
    case kChannelFormatFloat16:
    {
        uint16_t h;
        std::memcpy(&h, p, 2);
        return HalfToFloat(h);
    }
    case kChannelFormatUNorm8: return float(*p) / 255.0f;
    // The byte -128 gives about -1.008, slightly below the nominal range; WriteComponent's clamp
    // applies only when a value is written back to SNorm8.
    case kChannelFormatSNorm8: return float(int8_t(*p)) * (1.0f / 127.0f);
    }
    return 0.0f;
}

void WriteComponent(uint8_t* p, uint8_t format, float value)
{
    switch (format)
    {
    case kChannelFormatFloat: std::memcpy(p, &value, 4); break;
    case kChannelFormatFloat16:
    {
        const uint16_t h = FloatToHalfTruncate(value);
        std::memcpy(p, &h, 2);
        break;
    }
    case kChannelFormatUNorm8:
    {
        // Clamping comes first because a value outside 0..1 would not fit the byte. Adding 0.5
        // before the cast rounds to nearest: 0.5 becomes 127.5 + 0.5 = 128.
        const float v = std::min(std::max(value, 0.0f), 1.0f);
        *p = uint8_t(v * 255.0f + 0.5f);
        break;
    }
    case kChannelFormatSNorm8:
    {
        // The floor matters for negative values, as a bare cast rounds toward zero: -1 becomes
        // -127 + 0.5 = -126.5, which floor takes to -127 where the cast alone would give -126.
        const float v = std::min(std::max(value, -1.0f), 1.0f);
        *p = uint8_t(int8_t(std::floor(v * 127.0f + 0.5f)));
        break;
    }
    }
}

// The format's "one" written into a missing fourth position component.
void WriteOne(uint8_t* p, uint8_t format)
{
    switch (format)
    {
    case kChannelFormatFloat: WriteComponent(p, format, 1.0f); break;
    case kChannelFormatFloat16:
    {
        const uint16_t one = 0x3C00;
        std::memcpy(p, &one, 2);
        break;
    }
    case kChannelFormatUNorm8: *p = 255; break;
    case kChannelFormatSNorm8: *p = 127; break;
    }
}

// Vertex counts are not compared, but stream offsets are. A single-stream layout therefore matches
// itself at any count, while a split layout usually stops matching when the count changes, because
// stream 1 starts after the data of stream 0. Absent channels compare equal since their records
// are all zero.
bool SameLayout(const ChannelInfo a[kShaderChannelCount], const VertexStreamInfo as[kMaxVertexStreams], const ChannelInfo b[kShaderChannelCount],
                const VertexStreamInfo bs[kMaxVertexStreams])
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (a[c] != b[c])
            return false;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        if (as[s].channelMask != bs[s].channelMask || as[s].offset != bs[s].offset || as[s].stride != bs[s].stride)
            return false;
    return true;
}
} // namespace vertexdata_detail

// Works channel by channel, walking both blocks with their own strides, so the two sides may
// differ in streams, offsets, formats and dimensions. Channels outside the mask, or absent on
// either side, leave the destination bytes as they were. The caller must make sure both blocks
// hold vertexCount vertices, as no count is checked here.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo sourceChannels[kShaderChannelCount],
                        const VertexStreamInfo sourceStreams[kMaxVertexStreams], const uint8_t* source,
                        const ChannelInfo destinationChannels[kShaderChannelCount], const VertexStreamInfo destinationStreams[kMaxVertexStreams],
                        uint8_t* destination)
{
    using namespace vertexdata_detail;
    if (source == nullptr || destination == nullptr || vertexCount == 0)
        return;
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        if ((channelMask & (1u << c)) == 0)
            continue;
        const ChannelInfo& s = sourceChannels[c];
        const ChannelInfo& d = destinationChannels[c];
        if (s.dimension == 0 || d.dimension == 0)
            continue;
        const VertexStreamInfo& ss = sourceStreams[s.stream];
        const VertexStreamInfo& ds = destinationStreams[d.stream];
        const uint8_t* in = source + ss.offset + s.offset;
        uint8_t* out = destination + ds.offset + d.offset;
        const size_t inStride = ss.stride, outStride = ds.stride;
        // Equal formats are copied as raw bytes, which is the only way Raw32 data can move and
        // keeps values free of rounding. Components the destination has beyond the source become
        // zero bytes, also for a fourth position component; the value one is written only on the
        // converting path below.
        if (s.format == d.format)
        {
            const uint32_t inBytes = GetVertexFormatSize(s.format) * s.dimension;
            const uint32_t outBytes = GetVertexFormatSize(d.format) * d.dimension;
            const uint32_t copied = std::min(inBytes, outBytes);
            for (uint32_t v = 0; v < vertexCount; ++v, in += inStride, out += outStride)
            {
                if (copied == 12 && outBytes == 12)
                {
                    // The constant size of 12 lets the compiler turn the copy of three floats into
                    // plain loads and stores instead of a call with a variable length.
                    float f[3];
                    std::memcpy(f, in, 12);
                    std::memcpy(out, f, 12);
                }
                else
                {
                    std::memcpy(out, in, copied);
                    if (outBytes > copied)
                        std::memset(out + copied, 0, outBytes - copied);
                }
            }
            continue;
        }
        if (!IsConvertible(s.format, d.format))
        {
            // The message comes once per channel, not per vertex, and the remaining channels are
            // still copied. The destination keeps its earlier bytes for this channel, which are
            // zero in a block fresh from AllocateBlock with zeroing on.
            ErrorString("Unsupported conversion of vertex formats");
            continue;
        }
        // Only components present on both sides are converted; the loop below fills the rest.
        // Turning a three-float position into four halves converts x, y and z and writes one as
        // the fourth component, while for any other channel the added component is zero.
        const uint32_t n = std::min(s.dimension, d.dimension);
        const uint32_t inSize = GetVertexFormatSize(s.format), outSize = GetVertexFormatSize(d.format);
        for (uint32_t v = 0; v < vertexCount; ++v, in += inStride, out += outStride)
        {
            for (uint32_t i = 0; i < n; ++i)
                WriteComponent(out + i * outSize, d.format, ReadComponent(in + i * inSize, s.format));
            for (uint32_t i = n; i < d.dimension; ++i)
            {
                if (i == 3 && c == kShaderChannelVertex)
                    WriteOne(out + i * outSize, d.format);
                else
                    std::memset(out + i * outSize, 0, outSize);
            }
        }
    }
}

// ---- VertexData -------------------------------------------------------------------------------------

VertexData::VertexData(MemLabelIdentifier ownerLabel)
    : m_VertexSize(0), m_Data(nullptr), m_CurrentChannels(0), m_VertexCount(0), m_DataSize(0), m_IsFloatLayout(true), m_OwnsData(true),
      m_OwnerLabel(ownerLabel), m_BlockCapacity(0), m_KeptBlock(nullptr)
{
    // All-zero records are what the rest of the code takes for absent channels and unused streams,
    // so an empty object must start with them.
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
}

VertexData::VertexData(const VertexData& source, uint32_t channelMask, MemLabelIdentifier ownerLabel) : VertexData(ownerLabel)
{
    VertexChannelFormatPair formats[kShaderChannelCount];
    source.GetChannelFormats(formats);
    const uint32_t kept = channelMask & source.m_CurrentChannels;
    // Removing ~kept together with setting kept leaves exactly the kept channels, each in the
    // stream it had in the source. Offsets are computed afresh, so dropped channels leave no gaps
    // in the strides.
    UpdateLayout(source.m_VertexCount, kept, ~kept, source.GetStreamChannelMasks(), formats);
    if (m_DataSize == 0 || source.m_Data == nullptr)
        return;
    m_Data = AllocateBlock(m_DataSize);
    // When the allocation fails the layout and vertex count stay in place with no data behind
    // them, so users of a copy have to check the data pointer and not just the count.
    if (m_Data == nullptr)
        return;
    m_BlockCapacity = m_DataSize;
    if (m_DataSize == source.m_DataSize)
        std::memcpy(m_Data, source.m_Data, m_DataSize);
    else
        CopyVertexChannels(m_VertexCount, kept, source.m_Channels, source.m_Streams, source.m_Data, m_Channels, m_Streams, m_Data);
}

VertexData::~VertexData()
{
    FreeBlock();
}

// Returns a block with kSpareBytes of zeroed room after the requested size, or null when the size
// exceeds 2^40 bytes or memory runs out. The size is taken in 64 bits so that a large count times
// stride reaches the limit test uncut.
uint8_t* VertexData::AllocateBlock(uint64_t size, bool zeroed)
{
    if (size > (uint64_t(1) << 40))
        return nullptr;
    void* block = AllocateMemory(size_t(size) + kSpareBytes, kBlockAlignment, kMemVertexData, kAllocateOptionReturnNullIfOutOfMemory, __FILE__, __LINE__);
    // One memset covers both cases. With zeroing it starts at 0 and clears size plus the spare
    // bytes; without, it starts at size and clears only the spare bytes, leaving the rest for the
    // caller to overwrite in full.
    if (block != nullptr)
        std::memset(static_cast<uint8_t*>(block) + (zeroed ? 0 : size_t(size)), 0, (zeroed ? size_t(size) : 0) + kSpareBytes);
    return static_cast<uint8_t*>(block);
}

// Caller memory is only forgotten, not freed. Layout, vertex count and m_DataSize stay as they
// were, so a caller that wants an empty object uses ClearLayout instead.
void VertexData::FreeBlock()
{
    if (m_Data != nullptr && m_OwnsData)
        FreeMemory(m_Data, kMemVertexData);
    if (m_KeptBlock != nullptr)
        FreeMemory(m_KeptBlock, kMemVertexData);
    m_Data = nullptr;
    m_KeptBlock = nullptr;
    m_BlockCapacity = 0;
    // An object without data counts as owning, so that a block stored in m_Data later is freed;
    // the two view initialisers clear the flag again after this call.
    m_OwnsData = true;
}

uint8_t* VertexData::ReleaseData()
{
    uint8_t* old = m_Data;
    FreeBlock();
    return old;
}

// Exchanges pointers without copying vertices. The ownership flag, capacity and kept block must
// travel with the data pointer, otherwise one object would free memory it does not own or trust a
// wrong capacity.
void VertexData::Swap(VertexData& other)
{
    std::swap(m_Channels, other.m_Channels);
    std::swap(m_Streams, other.m_Streams);
    std::swap(m_VertexSize, other.m_VertexSize);
    std::swap(m_Data, other.m_Data);
    std::swap(m_CurrentChannels, other.m_CurrentChannels);
    std::swap(m_VertexCount, other.m_VertexCount);
    std::swap(m_DataSize, other.m_DataSize);
    std::swap(m_IsFloatLayout, other.m_IsFloatLayout);
    std::swap(m_OwnsData, other.m_OwnsData);
    std::swap(m_OwnerLabel, other.m_OwnerLabel);
    std::swap(m_BlockCapacity, other.m_BlockCapacity);
    std::swap(m_KeptBlock, other.m_KeptBlock);
}

void VertexData::ClearLayout()
{
    FreeBlock();
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_VertexSize = 0;
    m_CurrentChannels = 0;
    m_VertexCount = 0;
    m_DataSize = 0;
    // An empty layout counts as a float layout, the same as in the constructor.
    m_IsFloatLayout = true;
}

// True when position, normal and tangent are float or absent and the texture coordinates together
// fill whole 4-byte words. Two halves (4 bytes) pass and three halves (6 bytes) do not, but two
// such channels (12 bytes) pass again because only the sum is tested. Colour is not considered.
// Must run after every change of the channel records.
void VertexData::RecomputeFloatLayout()
{
    for (int c : { kShaderChannelVertex, kShaderChannelNormal, kShaderChannelTangent })
        if (m_Channels[c].dimension != 0 && m_Channels[c].format != kChannelFormatFloat)
        {
            m_IsFloatLayout = false;
            return;
        }
    uint32_t bytes = 0;
    for (int c = kShaderChannelTexCoord0; c <= kShaderChannelTexCoord3; ++c)
        bytes += GetVertexFormatSize(m_Channels[c].format) * m_Channels[c].dimension;
    m_IsFloatLayout = bytes % 4 == 0;
}

// Rewrites channels, streams, sizes and count, but neither moves nor allocates bytes: until the
// caller replaces or converts the block, m_Data still has the old arrangement. A channel to set
// takes its format from the table; one that is merely kept retains its present format, though it
// may move to another stream.
void VertexData::UpdateLayout(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove, const VertexStreamMasks& streams,
                              const VertexChannelFormatPair formats[kShaderChannelCount])
{
    const uint32_t oldChannels = m_CurrentChannels;
    m_CurrentChannels = 0;
    m_VertexSize = 0;
    m_VertexCount = vertexCount;
    // Setting wins over removing, so a channel in both masks stays. Bits past the eight channels
    // are cut off, which lets callers pass a plain complement such as ~kept.
    const uint32_t wanted = (channelsToSet | (oldChannels & ~channelsToRemove)) & kShaderChannelsAll;
    uint64_t position = 0;
    uint32_t placed = 0;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        VertexStreamInfo& stream = m_Streams[s];
        stream = VertexStreamInfo{};
        // A channel named by several streams goes to the first that takes it, and a wanted channel
        // that no stream mask names is lost from the layout.
        const uint32_t mask = wanted & streams.masks[s] & ~placed;
        if (mask == 0)
            continue;
        uint32_t stride = 0, present = 0;
        for (int c = 0; c < kShaderChannelCount; ++c)
        {
            const uint32_t bit = 1u << c;
            if ((mask & bit) == 0)
                continue;
            ChannelInfo& ch = m_Channels[c];
            if (channelsToSet & bit)
            {
                ch.format = formats[c].format;
                ch.dimension = formats[c].dimension;
            }
            // A channel without components, of an unknown format or wider than four
            // components holds nothing: it is dropped rather than given a broken stride.
            if (ch.dimension == 0 || ch.dimension > 4 || ch.format >= kChannelFormatCount)
                continue;
            ch.stream = static_cast<uint8_t>(s);
            ch.offset = static_cast<uint8_t>(stride);
            stride += GetVertexFormatSize(ch.format) * ch.dimension;
            // Only channels that passed the test enter the mask, so m_CurrentChannels may end up
            // smaller than what was asked for.
            present |= bit;
        }
        if (present == 0)
            continue;
        placed |= present;
        m_CurrentChannels |= present;
        stream.channelMask = present;
        stream.stride = static_cast<uint8_t>(stride);
        // Every stream starts on a 16-byte boundary. Five vertices in the split layout with
        // default position, normal, tangent, colour and one texture coordinate give stream 0 a
        // stride of 40 and 200 bytes; stream 1 then starts at 208 with stride 12 and the total is
        // 268. No padding follows the last stream.
        position = (position + 15) & ~uint64_t(15);
        stream.offset = static_cast<uint32_t>(position);
        position += uint64_t(vertexCount) * stride;
        m_VertexSize += stride;
    }
    // Absent records are cleared only now because the loop above still reads the old format of
    // kept channels from them.
    for (int c = 0; c < kShaderChannelCount; ++c)
        if ((m_CurrentChannels & (1u << c)) == 0)
            m_Channels[c] = ChannelInfo{ 0, 0, 0, 0 };
    m_DataSize = position;
    RecomputeFloatLayout();
}

// Changes count and layout while keeping the values of surviving vertices and channels; what is
// new reads as zero. The cases run from cheapest to dearest: nothing to store, same block in
// place, the kept block, and last a new block with a copy. If the allocation fails the old values
// are gone, m_Data is null and the new layout stands.
void VertexData::Resize(uint32_t vertexCount, uint32_t channelsToAdd, uint32_t channelsToRemove, const VertexStreamMasks& streams,
                        const VertexChannelFormatPair formats[kShaderChannelCount], bool keepBlock)
{
    // The old layout has to be saved before UpdateLayout overwrites it, since both the layout
    // comparison and the channel copy need to know where the old values lie.
    ChannelInfo oldChannels[kShaderChannelCount];
    VertexStreamInfo oldStreams[kMaxVertexStreams];
    std::memcpy(oldChannels, m_Channels, sizeof(oldChannels));
    std::memcpy(oldStreams, m_Streams, sizeof(oldStreams));
    uint8_t* oldData = m_Data;
    const bool oldOwned = m_OwnsData;
    const uint32_t oldMask = m_CurrentChannels, oldCount = m_VertexCount;
    const uint64_t oldSize = m_DataSize;

    // The old owned block is ours to free, keep or reuse from here on; caller memory is only
    // copied from.
    uint8_t* const oldBlock = oldOwned ? oldData : nullptr;
    UpdateLayout(vertexCount, channelsToAdd, channelsToRemove, streams, formats);
    m_Data = nullptr;
    m_OwnsData = true;
    const auto freeBlocks = [&] {
        if (oldBlock != nullptr)
            FreeMemory(oldBlock, kMemVertexData);
        if (m_KeptBlock != nullptr)
            FreeMemory(m_KeptBlock, kMemVertexData);
        m_KeptBlock = nullptr;
        m_BlockCapacity = 0;
    };
    if (vertexCount == 0 || m_DataSize == 0)
    {
        // With keepBlock the block is parked in m_KeptBlock and m_BlockCapacity goes on describing
        // it, so a later Resize can take it back without allocating. At most one of the parked and
        // the active owned block exists at a time, which is why one capacity serves both.
        if (!keepBlock)
            freeBlocks();
        else if (oldBlock != nullptr)
            m_KeptBlock = oldBlock;
        return;
    }
    // The block already holds the new size in the same layout: the old values stay where they
    // are, the bytes past the old size are zeroed (a shrink before may have left values there)
    // and the spare bytes past the new end are zeroed again.
    if (oldBlock != nullptr && m_DataSize <= m_BlockCapacity && vertexdata_detail::SameLayout(oldChannels, oldStreams, m_Channels, m_Streams))
    {
        // With one stream of stride 32, shrinking from 100 to 60 vertices leaves the capacity at
        // 3200 and the size at 1920. Growing to 80 then needs 2560, which still fits, and zeroes
        // bytes 1920 to 2559.
        m_Data = oldBlock;
        if (m_DataSize > oldSize)
            std::memset(m_Data + oldSize, 0, size_t(m_DataSize - oldSize));
        std::memset(m_Data + m_DataSize, 0, kSpareBytes);
        return;
    }
    // The parked block is used only when there are no old values to carry over. It still holds
    // values from before it was parked, so all of the new size is cleared; its capacity stays at
    // the full allocated size.
    if (oldData == nullptr && m_KeptBlock != nullptr && m_DataSize <= m_BlockCapacity)
    {
        m_Data = m_KeptBlock;
        m_KeptBlock = nullptr;
        std::memset(m_Data, 0, size_t(m_DataSize) + kSpareBytes);
        return;
    }
    m_Data = AllocateBlock(m_DataSize);
    if (m_Data != nullptr && oldData != nullptr)
    {
        // An unchanged layout gets here when the block was too small or the old data was caller
        // memory, and then one copy of the common bytes is enough. Otherwise the copy covers only
        // channels present before and after, for the smaller of both vertex counts.
        if (vertexdata_detail::SameLayout(oldChannels, oldStreams, m_Channels, m_Streams))
            std::memcpy(m_Data, oldData, size_t(std::min(oldSize, m_DataSize)));
        else
            CopyVertexChannels(std::min(oldCount, vertexCount), oldMask & m_CurrentChannels, oldChannels, oldStreams, oldData, m_Channels, m_Streams,
                               m_Data);
    }
    // Has to follow the copy, which reads from the old block. It also resets the capacity, so the
    // new value is set afterwards.
    freeBlocks();
    m_BlockCapacity = m_Data != nullptr ? m_DataSize : 0;
}

// Wraps caller memory holding one tightly packed channel. The memory must hold stride times
// vertexCount bytes, 12 per vertex for three floats, and outlive its use here, as it is neither
// copied nor freed. Arguments out of range leave the object empty.
void VertexData::InitSingleChannel(void* memory, uint32_t vertexCount, int channel, uint8_t format, uint8_t dimension)
{
    ClearLayout();
    if (channel < 0 || channel >= kShaderChannelCount || dimension == 0 || dimension > 4 || format >= kChannelFormatCount)
        return;
    const uint32_t stride = GetVertexFormatSize(format) * dimension;
    m_Channels[channel] = ChannelInfo{ 0, 0, format, dimension };
    m_Streams[0].channelMask = 1u << channel;
    m_Streams[0].stride = static_cast<uint8_t>(stride);
    m_CurrentChannels = 1u << channel;
    m_VertexCount = vertexCount;
    m_VertexSize = stride;
    m_DataSize = uint64_t(stride) * vertexCount;
    m_Data = static_cast<uint8_t*>(memory);
    m_OwnsData = false;
    RecomputeFloatLayout();
}

void VertexData::InitView(void* memory, size_t size, uint32_t vertexCount, const ChannelInfo channels[kShaderChannelCount],
                          const VertexStreamInfo streams[kMaxVertexStreams])
{
    // Clears the mask and vertex size that the loops below add to. It also zeroes this object's
    // own records, so the arrays passed in must not be those.
    ClearLayout();
    std::memcpy(m_Channels, channels, sizeof(m_Channels));
    std::memcpy(m_Streams, streams, sizeof(m_Streams));
    for (int c = 0; c < kShaderChannelCount; ++c)
        if (m_Channels[c].dimension != 0)
            m_CurrentChannels |= 1u << c;
    for (int s = 0; s < kMaxVertexStreams; ++s)
        m_VertexSize += m_Streams[s].stride;
    // The layout, count and size are taken as given, without comparing them with each other, so
    // the caller must describe memory that really holds them.
    m_VertexCount = vertexCount;
    m_DataSize = size;
    m_Data = static_cast<uint8_t*>(memory);
    m_OwnsData = false;
    RecomputeFloatLayout();
}

void VertexData::CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination)
{
    CopyVertexChannels(vertexCount, channelMask, source.m_Channels, source.m_Streams, source.m_Data, destination.m_Channels,
                       destination.m_Streams, destination.m_Data);
}

void VertexData::FillDefaultValues(uint32_t first, uint32_t count, uint32_t channelMask)
{
    if (m_Data == nullptr)
        return;
    // The sum is formed in 64 bits so that a large first plus count does not wrap, and is then cut
    // to the vertex count. A start at or past the end writes nothing.
    const uint64_t end = std::min<uint64_t>(uint64_t(first) + count, m_VertexCount);
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& ch = m_Channels[c];
        if ((channelMask & (1u << c)) == 0 || ch.dimension == 0)
            continue;
        const uint32_t bytes = GetVertexFormatSize(ch.format) * ch.dimension;
        // Colour bytes become 0xFF, which reads as 1.0 per component in the default UNorm8 format;
        // zero bytes read as 0 in the other channels.
        const uint8_t value = c == kShaderChannelColor ? 0xFF : 0x00;
        const VertexStreamInfo& s = m_Streams[ch.stream];
        for (uint64_t v = first; v < end; ++v)
            std::memset(m_Data + s.offset + ch.offset + v * s.stride, value, bytes);
    }
}

// Reverses each float and half in place and leaves components of other formats as they are.
// Running it twice restores the data. The layout must already describe the block, since strides
// and formats decide which bytes form a number.
void VertexData::SwapEndianess()
{
    if (m_Data == nullptr)
        return;
    for (int s = 0; s < kMaxVertexStreams; ++s)
    {
        const VertexStreamInfo& stream = m_Streams[s];
        if (stream.channelMask == 0)
            continue;
        for (uint32_t v = 0; v < m_VertexCount; ++v)
        {
            uint8_t* vertex = m_Data + stream.offset + size_t(v) * stream.stride;
            for (int c = 0; c < kShaderChannelCount; ++c)
            {
                if ((stream.channelMask & (1u << c)) == 0)
                    continue;
                const ChannelInfo& ch = m_Channels[c];
                uint8_t* p = vertex + ch.offset;
                for (uint32_t i = 0; i < ch.dimension; ++i)
                {
                    if (ch.format == kChannelFormatFloat)
                    {
                        uint32_t w;
                        std::memcpy(&w, p + 4 * i, 4);
                        w = __builtin_bswap32(w);
                        std::memcpy(p + 4 * i, &w, 4);
                    }
                    else if (ch.format == kChannelFormatFloat16)
                    {
                        uint16_t h;
                        std::memcpy(&h, p + 2 * i, 2);
                        h = __builtin_bswap16(h);
                        std::memcpy(p + 2 * i, &h, 2);
                    }
                }
            }
        }
    }
}

// Together with GetStreamChannelMasks this gives the inputs UpdateLayout needs to rebuild the same
// arrangement, as the copy constructor does. Absent channels come out as dimension 0.
void VertexData::GetChannelFormats(VertexChannelFormatPair out[kShaderChannelCount]) const
{
    for (int c = 0; c < kShaderChannelCount; ++c)
        out[c] = VertexChannelFormatPair{ m_Channels[c].format, m_Channels[c].dimension };
}

VertexStreamMasks VertexData::GetStreamChannelMasks() const
{
    VertexStreamMasks masks{};
    for (int s = 0; s < kMaxVertexStreams; ++s)
        masks.masks[s] = m_Streams[s].channelMask;
    return masks;
}

// ---- Serialized form ---------------------------------------------------------------------------------

namespace vertexdata_detail
{
// Bytes a streamed reader still holds; the name-checked reader bounds its counts itself.
template<class TransferFunction>
bool TypelessBytesFit(TransferFunction& transfer, uint32_t size)
{
    // Asked before the block is allocated, so a corrupt size larger than the rest of the stream
    // does not lead to a huge allocation.
    if constexpr (requires { transfer.GetStream().BytesLeft(); } && !std::is_same_v<TransferFunction, transfer::SafeRead>)
        return size <= transfer.GetStream().BytesLeft();
    else
        return true;
}
} // namespace vertexdata_detail

// Rebuilds the layout from stored records. It relies on m_VertexCount having been read and on
// Transfer having checked the records, because the stream number indexes the mask table below.
// Stored offsets are not used: UpdateLayout computes them again from streams, formats and
// dimensions.
void VertexData::ApplyStoredLayout(uint32_t storedMask, ChannelInfo* records, int32_t recordCount)
{
    std::memset(m_Channels, 0, sizeof(m_Channels));
    std::memset(m_Streams, 0, sizeof(m_Streams));
    m_CurrentChannels = 0;
    const uint32_t vertexCount = m_VertexCount;
    if (recordCount == 8)
        std::memcpy(m_Channels, records, sizeof(m_Channels));
    else if (recordCount == 6)
    {
        // The older order: the sixth record was the tangent; 8-bit colours were stored as one
        // packed component.
        std::memcpy(m_Channels, records, 5 * sizeof(ChannelInfo));
        m_Channels[kShaderChannelTangent] = records[5];
        // Such a colour came with dimension 1, which would count as one byte per vertex; four
        // components restore its real 4 bytes and keep the channels after it at their right
        // offsets.
        if (m_Channels[kShaderChannelColor].dimension != 0 && m_Channels[kShaderChannelColor].format == kChannelFormatUNorm8)
            m_Channels[kShaderChannelColor].dimension = 4;
    }
    else if (recordCount == 0)
    {
        // No records: bit 5 of the older mask was the tangent, and the layout is implied.
        const uint32_t mask = ((storedMask & 0x1F) | ((storedMask >> 5) << 7)) & 0xFF;
        m_CurrentChannels = mask;
        // A stored mask of 0x2B has bits 0, 1, 3 and 5; the low five give 0x0B and bit 5 moves to
        // bit 7, so the result is 0x8B: position, normal, first texture coordinate and tangent.
        UpdateLayout(vertexCount, mask, ~mask, kSingleStreamLayout, GetDefaultChannelFormats());
        return;
    }
    VertexStreamMasks streams{};
    uint32_t mask = 0;
    VertexChannelFormatPair formats[kShaderChannelCount];
    for (int c = 0; c < kShaderChannelCount; ++c)
    {
        const ChannelInfo& ch = m_Channels[c];
        formats[c] = VertexChannelFormatPair{ ch.format, ch.dimension };
        if (ch.dimension == 0)
            continue;
        // With records present the stored mask plays no part: a channel exists when its record has
        // a dimension, and its stream is the one the record names.
        streams.masks[ch.stream] |= 1u << c;
        mask |= 1u << c;
    }
    UpdateLayout(vertexCount, mask, ~mask, streams, formats);
}

// Transfers mask, vertex count, channel records, byte size and bytes, in that order. On reading,
// layout and size are checked against each other before any block is allocated. Every failure ends
// in an empty object with the byte data still consumed, so that whatever follows in the stream is
// read from the right place.
template<class TransferFunction>
void VertexData::Transfer(TransferFunction& transfer)
{
    using namespace vertexdata_detail;
    if constexpr (std::is_same_v<TransferFunction, transfer::RemapPPtr>)
        return; // vertex data holds no object references
    else
    {
        int32_t currentChannels = static_cast<int32_t>(m_CurrentChannels);
        transfer.Transfer(currentChannels, "m_CurrentChannels", kHideInEditorMask);
        transfer.Transfer(m_VertexCount, "m_VertexCount", kHideInEditorMask);
        dynamic_array<ChannelInfo> records(kMemTempAlloc);
        if (!transfer.IsReading())
            records.assign(m_Channels, m_Channels + kShaderChannelCount);
        transfer.Transfer(records, "m_Channels", kHideInEditorMask);

        // Without a block the written size is 0, whatever the layout would need.
        uint32_t size = transfer.IsReading() ? 0 : static_cast<uint32_t>(m_Data != nullptr ? m_DataSize : 0);
        if (!transfer.IsReading())
        {
            transfer.TransferTypelessData(&size, "m_DataSize", kHideInEditorMask);
            transfer.TransferTypelessDataBytes(size, m_Data);
            return;
        }

        // The old block goes before the new layout is applied, since its bytes would no longer
        // match the records.
        FreeBlock();
        const int32_t recordCount = static_cast<int32_t>(records.size());
        bool valid = recordCount == 8 || recordCount == 6 || recordCount == 0;
        if (!valid)
            ErrorString("Unknown shader channel count");
        for (int32_t i = 0; valid && i < recordCount; ++i)
        {
            const ChannelInfo& r = records[static_cast<size_t>(i)];
            // Records with dimension 0 are let through whatever their other bytes hold, because
            // absent channels are skipped when the layout is built.
            if (r.dimension != 0 && (r.dimension > 4 || r.format >= kChannelFormatCount || r.stream >= kMaxVertexStreams))
            {
                ErrorString(FormatString("VertexData has an invalid channel record (stream %d, format %d, dimension %d): the vertices are dropped",
                                         int(r.stream), int(r.format), int(r.dimension))
                                .c_str());
                valid = false;
            }
        }
        if (valid)
            ApplyStoredLayout(static_cast<uint32_t>(currentChannels), records.data(), recordCount);
        // Vertices without a byte of their own cannot be checked against the data, and adding a
        // channel to them later would size the buffer by a count no data backs.
        if (valid && m_VertexCount != 0 && m_DataSize == 0)
        {
            ErrorString(FormatString("VertexData has %u vertices but no channels: the vertices are dropped", m_VertexCount).c_str());
            valid = false;
        }
        transfer.TransferTypelessData(&size, "m_DataSize", kHideInEditorMask);
        // Only too few bytes are an error. For 100 vertices of stride 32, a size of 3199 drops the
        // vertices while 3200 or more is accepted.
        if (valid && size < m_DataSize)
        {
            ErrorString(FormatString("VertexData holds %u bytes where its layout and vertex count need %llu: the vertices are dropped", size,
                                     static_cast<unsigned long long>(m_DataSize))
                            .c_str());
            valid = false;
        }
        if (valid && size != 0 && TypelessBytesFit(transfer, size))
        {
            // Takes over the stored size, which may be larger than the layout needs, so that the
            // block holds all the bytes read below.
            m_DataSize = size;
            m_Data = AllocateBlock(size, false); // every byte is read below
            m_BlockCapacity = m_Data != nullptr ? size : 0;
        }
        // Covers failed checks, a size beyond the remaining stream and a failed allocation alike.
        // A valid size of 0 does not enter: it means no vertices, and the channel layout is kept
        // without a block.
        if (!valid || (size != 0 && m_Data == nullptr))
        {
            ClearLayout();
            transfer.TransferTypelessDataBytes(size, nullptr); // keep the stream in step
            return;
        }
        if (size != 0)
            transfer.TransferTypelessDataBytes(size, m_Data);
    }
}

// The template body is visible only in this source file, so each transfer type used elsewhere
// needs its instantiation here or linking fails.
template void VertexData::Transfer(transfer::SafeRead&);
template void VertexData::Transfer(transfer::StreamedReadBase<false>&);
template void VertexData::Transfer(transfer::StreamedReadBase<true>&);
template void VertexData::Transfer(transfer::StreamedRead&);
template void VertexData::Transfer(transfer::StreamedReadSwapped&);
template void VertexData::Transfer(transfer::StreamedWrite&);
template void VertexData::Transfer(transfer::TypeTree&);
template void VertexData::Transfer(transfer::RemapPPtr&);
