// VertexData: the CPU store of a mesh's vertices. One 32-byte aligned block holds up to eight
// channels grouped into up to four streams; the layout follows from a channel mask, four stream
// masks and per-channel formats. Re-layout converts between component formats, the endian swap
// and default values serve loading, and the "VertexData" serialized form upgrades older layouts.
// One thread at a time (the mesh's copy-on-write gives each writer its own).
#pragma once

#include "Runtime/Meshes/Data/VertexChannels.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Serialize/SerializeTraits.h"

#include <cstddef>
#include <cstdint>

// One stream of a layout: its channels, where its first vertex lies in the block and the bytes
// per vertex (at most 128: eight channels of four 4-byte components).
struct VertexStreamInfo
{
    uint32_t channelMask;
    uint32_t offset;
    uint8_t stride;
    uint8_t padding[3];
};

// ChannelInfo as the serialized type "ChannelInfo": four "UInt8" fields.
template<>
struct SerializeTraits<ChannelInfo>
{
    static const char* GetTypeString() { return "ChannelInfo"; }
    static int16_t GetVersion() { return 1; }
    static uint32_t GetNodeMetaFlags() { return 0; }
    template<class TransferFunction>
    static void Transfer(ChannelInfo& c, TransferFunction& transfer)
    {
        transfer.Transfer(c.stream, "stream");
        transfer.Transfer(c.offset, "offset");
        transfer.Transfer(c.format, "format");
        transfer.Transfer(c.dimension, "dimension");
    }
};

class VertexData
{
public:
    // Blocks carry this many spare zero bytes past the data (vector loads may read past the end).
    static constexpr size_t kSpareBytes = 16;
    static constexpr size_t kBlockAlignment = 32;

    explicit VertexData(MemLabelIdentifier ownerLabel = kMemVertexData);
    // A new store with source's vertex count, stream assignment and formats for the channels of
    // channelMask; the bytes are copied whole when the sizes agree, else channel by channel.
    VertexData(const VertexData& source, uint32_t channelMask, MemLabelIdentifier ownerLabel);
    ~VertexData();
    VertexData(const VertexData&) = delete;
    VertexData& operator=(const VertexData&) = delete;

    static const char* GetTypeString() { return "VertexData"; }
    static constexpr int kSerializeVersion = 1;

    // Exchanges every field, the owner's label and the layout flag included.
    void Swap(VertexData& other);
    // Frees the block (when owned) and forgets it; returns the old pointer.
    uint8_t* ReleaseData();

    // Recomputes channels, streams, sizes and the float-layout flag; the block is not touched.
    void UpdateLayout(uint32_t vertexCount, uint32_t channelsToSet, uint32_t channelsToRemove, const VertexStreamMasks& streams,
                      const VertexChannelFormatPair formats[kShaderChannelCount]);
    // Changes the vertex count and channel set, keeping the values of the channels that stay
    // (converted when their format changes); new channels and vertices are zero. An owned block
    // is reused in place when the layout stays and the new size fits it. A resize to no vertices
    // frees the block, unless keepBlock: then it is kept aside (the data pointer is null all the
    // same) for the next resize it fits, as a mesh refilled every frame wants.
    void Resize(uint32_t vertexCount, uint32_t channelsToAdd, uint32_t channelsToRemove, const VertexStreamMasks& streams,
                const VertexChannelFormatPair formats[kShaderChannelCount], bool keepBlock = false);
    // Makes an empty store a view of one tightly packed channel in caller memory (not owned).
    void InitSingleChannel(void* memory, uint32_t vertexCount, int channel, uint8_t format, uint8_t dimension);
    // Makes an empty store a view of caller memory in the given layout (not owned); the stream
    // records give each stream's offset into the memory and its stride.
    void InitView(void* memory, size_t size, uint32_t vertexCount, const ChannelInfo channels[kShaderChannelCount],
                  const VertexStreamInfo streams[kMaxVertexStreams]);

    // CopyVertexChannels between two stores for the channels of the mask.
    static void CopyChannels(uint32_t vertexCount, uint32_t channelMask, const VertexData& source, VertexData& destination);
    // White for colours, zero elsewhere, for [first, first + count) of each channel of the mask.
    void FillDefaultValues(uint32_t first, uint32_t count, uint32_t channelMask);
    // Byte-swaps 32-bit float and 16-bit half components in place.
    void SwapEndianess();

    // The channel's data for a vertex and the distance to the next vertex; (null, 1) for
    // channel -1, an absent channel or no block. Inline: the batching loops ask per mesh and
    // channel.
    uint8_t* GetChannelPointer(int channel, uint32_t vertex, uint32_t* stride) const
    {
        if (channel < 0 || channel >= kShaderChannelCount || m_Channels[channel].dimension == 0 || m_Data == nullptr)
        {
            if (stride != nullptr)
                *stride = 1;
            return nullptr;
        }
        const ChannelInfo& ch = m_Channels[channel];
        const VertexStreamInfo& s = m_Streams[ch.stream];
        if (stride != nullptr)
            *stride = s.stride;
        return m_Data + s.offset + ch.offset + size_t(vertex) * s.stride;
    }
    void GetChannelFormats(VertexChannelFormatPair out[kShaderChannelCount]) const;
    VertexStreamMasks GetStreamChannelMasks() const;

    const ChannelInfo* GetChannels() const { return m_Channels; }
    const ChannelInfo& GetChannel(int channel) const { return m_Channels[channel]; }
    const VertexStreamInfo& GetStream(int stream) const { return m_Streams[stream]; }
    const VertexStreamInfo* GetStreams() const { return m_Streams; }
    bool HasChannel(int channel) const { return channel >= 0 && channel < kShaderChannelCount && m_Channels[channel].dimension != 0; }
    uint32_t GetChannelMask() const { return m_CurrentChannels; }
    uint32_t GetVertexCount() const { return m_VertexCount; }
    uint64_t GetVertexSize() const { return m_VertexSize; }
    uint8_t* GetDataPtr() const { return m_Data; }
    uint64_t GetDataSize() const { return m_DataSize; }
    // The bytes the owned block (or the block kept aside) holds without reallocating.
    uint64_t GetBlockCapacity() const { return m_BlockCapacity; }
    bool IsFloatLayout() const { return m_IsFloatLayout; }
    bool OwnsData() const { return m_OwnsData; }
    MemLabelIdentifier GetOwnerLabel() const { return m_OwnerLabel; }
    void SetOwnerLabel(MemLabelIdentifier label) { m_OwnerLabel = label; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

private:
    void FreeBlock();
    // A block of size + the spare bytes (the spare bytes always zero, the rest when zeroed), or
    // null when it cannot be had.
    static uint8_t* AllocateBlock(uint64_t size, bool zeroed = true);
    void ClearLayout();
    void RecomputeFloatLayout();
    // The read side of the serialized form once the stored records and size are known.
    void ApplyStoredLayout(uint32_t storedMask, ChannelInfo* records, int32_t recordCount);

    ChannelInfo m_Channels[kShaderChannelCount];
    VertexStreamInfo m_Streams[kMaxVertexStreams];
    uint64_t m_VertexSize;
    uint8_t* m_Data;
    uint32_t m_CurrentChannels;
    uint32_t m_VertexCount;
    uint64_t m_DataSize;
    bool m_IsFloatLayout;
    bool m_OwnsData;
    MemLabelIdentifier m_OwnerLabel;
    // The size of the owned block (of m_Data, or of m_KeptBlock while the store has no
    // vertices); zero for caller memory.
    uint64_t m_BlockCapacity;
    // An owned block kept by a resize to no vertices (keepBlock), else null.
    uint8_t* m_KeptBlock;
};

// Copies the channels of the mask for vertexCount vertices from one layout to another,
// converting between Float, Float16, UNorm8 and SNorm8; "Unsupported conversion of vertex
// formats" is logged for any other pair and that channel is left as it was.
void CopyVertexChannels(uint32_t vertexCount, uint32_t channelMask, const ChannelInfo sourceChannels[kShaderChannelCount],
                        const VertexStreamInfo sourceStreams[kMaxVertexStreams], const uint8_t* source,
                        const ChannelInfo destinationChannels[kShaderChannelCount], const VertexStreamInfo destinationStreams[kMaxVertexStreams],
                        uint8_t* destination);
