/*
 * Checks that vertex stores compute the expected layouts, keep or convert values across resizes,
 * leave caller memory alone and survive a trip through the serialized form. The helpers build
 * format tables, reach one channel of one vertex, and hand-assemble stored bytes that the current
 * writer would not produce. Most tests lay out or resize a store, write a few components through
 * typed pointers, run one operation and look the components up again, since that operation may
 * have moved them. The loading tests put a word after the store, so a reader that consumes too
 * much or too little shows up as a wrong tail.
 */
#include "Runtime/Meshes/Data/VertexData.h"

#include "Runtime/Math/Half.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
VertexChannelFormatPair Pair(uint8_t format, uint8_t dimension)
{
    return VertexChannelFormatPair{ format, dimension };
}

// A copy of the default formats with some channels changed.
struct Formats
{
    VertexChannelFormatPair f[kShaderChannelCount];
    // sizeof(f) covers the whole table because f is an array member here, so the default table
    // must have kShaderChannelCount entries.
    Formats() { std::memcpy(f, GetDefaultChannelFormats(), sizeof(f)); }
    // Returns the object itself so changes can be chained on a temporary. In a call such as
    // Resize(..., Formats().Set(...).f) the temporary lives until the full expression ends, so the
    // pointer is good for that call but must not be stored.
    Formats& Set(int channel, uint8_t format, uint8_t dimension)
    {
        f[channel] = Pair(format, dimension);
        return *this;
    }
};

// Nothing checks T against the stored format, so the caller has to name the matching component
// type. The result is null for an absent channel or a store without a block. Indexing reaches
// components of this vertex only; the next vertex lies a stride away. Fetch the pointer again
// after a resize, which may free the block.
template<class T>
T* Channel(const VertexData& v, int channel, uint32_t vertex)
{
    return reinterpret_cast<T*>(v.GetChannelPointer(channel, vertex, nullptr));
}

// A vertex store followed by a word, to see that a read keeps the stream in step.
struct WithTail
{
    VertexData vertices;
    // Starts at zero so that a nonzero tail after a read proves the word was really taken from the
    // stream.
    int32_t tail = 0;
    static const char* GetTypeString() { return "WithTail"; }
    // The order here is the order in the stream: StoredForm puts its tail word last to match, and
    // swapping the two calls would break the tests that use it.
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(vertices, "m_VertexData");
        transfer.Transfer(tail, "tail");
    }
};

// The streamed form of a store given by its stored fields, then a tail word 0x1234.
std::vector<uint8_t> StoredForm(uint32_t mask, uint32_t vertexCount, const std::vector<ChannelInfo>& records, const std::vector<uint8_t>& bytes)
{
    std::vector<uint8_t> out;
    // Writes the low byte first whatever the host's order: 0x1234 becomes 34 12 00 00.
    const auto word = [&out](uint32_t w) {
        for (int i = 0; i < 4; ++i)
            out.push_back(uint8_t(w >> (8 * i)));
    };
    word(mask);
    word(vertexCount);
    word(static_cast<uint32_t>(records.size()));
    for (const ChannelInfo& r : records)
        out.insert(out.end(), { r.stream, r.offset, r.format, r.dimension });
    word(static_cast<uint32_t>(bytes.size()));
    out.insert(out.end(), bytes.begin(), bytes.end());
    // Everything before the byte array is whole words, so only the array's length can leave the
    // size uneven. Five data bytes, for example, get three zeros, which puts the tail word on a
    // four-byte boundary.
    while (out.size() % 4 != 0)
        out.push_back(0);
    word(0x1234);
    return out;
}
} // namespace

TEST(VertexData, LayoutsPackChannelsInOrderAndStartStreamsOnSixteenBytes)
{
    struct Case
    {
        const char* name;
        uint32_t vertexCount, channels;
        VertexStreamMasks streams;
        uint32_t offsets[kShaderChannelCount];
        uint32_t strides[2], streamOffsets[2];
        uint64_t dataSize;
    };
    // With the default formats, positions and normals take 12 bytes, colours 4 and the first
    // texture coordinates 8. The split case therefore has 12 + 12 = 24 and 4 + 8 = 12 bytes per
    // vertex; ten vertices end stream 0 at 240, already a multiple of 16, and 240 + 120 = 360. In
    // the last case stream 0 ends at 36, stream 1 starts at 48, and 48 + 3 * 20 = 108.
    const Case cases[] = {
        { "single stream", 10, 0x0B, kSingleStreamLayout, { 0, 12, 0, 24 }, { 32, 0 }, { 0, 0 }, 320 },
        { "split stream", 10, 0x0F, kSplitStreamLayout, { 0, 12, 0, 4 }, { 24, 12 }, { 0, 240 }, 360 },
        { "three vertices in two streams", 3, 0x0B, { { 0x01, 0x0A, 0, 0 } }, { 0, 0, 0, 12 }, { 12, 20 }, { 0, 48 }, 108 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData v;
        v.UpdateLayout(c.vertexCount, c.channels, 0, c.streams, GetDefaultChannelFormats());
        EXPECT_EQ(v.GetChannelMask(), c.channels);
        for (int ch = 0; ch < kShaderChannelCount; ++ch)
        {
            // The table holds a filler zero for channels outside the mask, so their offsets are
            // not compared.
            if (c.channels & (1u << ch))
            {
                EXPECT_EQ(v.GetChannel(ch).offset, c.offsets[ch]) << "channel " << ch;
            }
        }
        for (int s = 0; s < 2; ++s)
        {
            EXPECT_EQ(v.GetStream(s).stride, c.strides[s]);
            EXPECT_EQ(v.GetStream(s).offset, c.streamOffsets[s]);
        }
        EXPECT_EQ(v.GetDataSize(), c.dataSize);
        EXPECT_EQ(v.GetVertexSize(), uint64_t(c.strides[0] + c.strides[1]));
    }
    // Stride 12 and 8 for three vertices: the second stream starts at 48 (36 rounded up).
    VertexData two;
    two.UpdateLayout(3, 0x09, 0, VertexStreamMasks{ { 0x01, 0x08, 0, 0 } }, GetDefaultChannelFormats());
    EXPECT_EQ(two.GetStream(1).offset, 48u);
    // The end of the last stream is not rounded up: 48 + 3 * 8 = 72, not 80.
    EXPECT_EQ(two.GetDataSize(), 72u);
}

TEST(VertexData, TheFloatLayoutNeedsFloatPositionsNormalsTangentsAndWholeWordTexCoords)
{
    struct Case
    {
        const char* name;
        uint32_t channels;
        Formats formats;
        bool floatLayout;
    };
    // Texture coordinates are judged by their combined size. One half alone adds 2 bytes and
    // fails, while one half in each of channels 3 and 4 adds 4 and passes. Colours do not count
    // against the layout, but a normal in halves or a tangent in bytes does.
    const Case cases[] = {
        { "defaults", 0x8F, Formats(), true },
        { "two half uv", 0x0B, Formats().Set(3, kChannelFormatFloat16, 2), true },
        { "one half uv", 0x0B, Formats().Set(3, kChannelFormatFloat16, 1), false },
        { "two one-half uvs", 0x19, Formats().Set(3, kChannelFormatFloat16, 1).Set(4, kChannelFormatFloat16, 1), true },
        { "half normal", 0x03, Formats().Set(1, kChannelFormatFloat16, 3), false },
        { "byte tangent", 0x81, Formats().Set(7, kChannelFormatSNorm8, 4), false },
        { "byte colour", 0x05, Formats(), true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        VertexData v;
        v.UpdateLayout(4, c.channels, 0, kSingleStreamLayout, c.formats.f);
        EXPECT_EQ(v.IsFloatLayout(), c.floatLayout);
    }
    // A store that never had a layout counts as float.
    EXPECT_TRUE(VertexData().IsFloatLayout());
}

TEST(VertexData, ReLayoutConvertsBetweenFormatsAndFillsMissingComponents)
{
    // A float colour of three components, to four bytes: clamped, x 255, + 0.5; alpha 0.
    VertexData v;
    v.Resize(1, 0x05, 0, kSingleStreamLayout, Formats().Set(0, kChannelFormatFloat, 2).Set(2, kChannelFormatFloat, 3).f);
    const float colour[3] = { 1.2f, -0.1f, 0.5f };
    std::memcpy(Channel<float>(v, 2, 0), colour, sizeof(colour));
    const float position[2] = { 0.25f, 2.0f };
    std::memcpy(Channel<float>(v, 0, 0), position, sizeof(position));
    v.Resize(1, 0x05, 0, kSingleStreamLayout, Formats().Set(0, kChannelFormatUNorm8, 4).Set(2, kChannelFormatUNorm8, 4).f);
    const uint8_t* c = Channel<uint8_t>(v, 2, 0);
    EXPECT_EQ(std::vector<int>(c, c + 4), (std::vector<int>{ 255, 0, 128, 0 }));
    // Only the position gets the format's one in its missing fourth component.
    const uint8_t* p = Channel<uint8_t>(v, 0, 0);
    // 0.25 * 255 + 0.5 = 64.25 gives 64, 2.0 is clamped to one and gives 255, and the missing
    // third component stays 0.
    EXPECT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{ 64, 255, 0, 255 }));

    struct Case
    {
        const char* name;
        uint8_t to;
        float in;
        float back; // after converting to the format and back to float
    };
    // Signed bytes are scaled by 127, then 0.5 is added and the result floored: 0.5 gives 63.5 +
    // 0.5 = 64, and -0.5 gives -63.5 + 0.5 = -63. The clamped case depends on the floor: -127 +
    // 0.5 = -126.5 must become -127 to read back as -1, where truncation would give -126. For
    // unsigned bytes, 0.2 * 255 + 0.5 = 51.5 gives 51.
    const Case cases[] = {
        { "half truncates", kChannelFormatFloat16, 1.0f / 3.0f, HalfToFloat(FloatToHalfTruncate(1.0f / 3.0f)) },
        { "half keeps infinity", kChannelFormatFloat16, INFINITY, INFINITY },
        { "signed byte rounds half up", kChannelFormatSNorm8, 0.5f, 64.0f / 127.0f },
        { "signed byte floors below zero", kChannelFormatSNorm8, -0.5f, -63.0f / 127.0f },
        { "signed byte clamps", kChannelFormatSNorm8, -3.0f, -1.0f },
        { "unsigned byte", kChannelFormatUNorm8, 0.2f, 51.0f / 255.0f },
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        VertexData w;
        w.Resize(1, 0x08, 0, kSingleStreamLayout, Formats().Set(3, kChannelFormatFloat, 1).f);
        *Channel<float>(w, 3, 0) = k.in;
        // The channel also widens from one component to two. Being no position, it gets zero in
        // the new component, which must still be zero after the way back to float.
        w.Resize(1, 0x08, 0, kSingleStreamLayout, Formats().Set(3, k.to, 2).f);
        w.Resize(1, 0x08, 0, kSingleStreamLayout, Formats().Set(3, kChannelFormatFloat, 2).f);
        EXPECT_FLOAT_EQ(Channel<float>(w, 3, 0)[0], k.back);
        EXPECT_FLOAT_EQ(Channel<float>(w, 3, 0)[1], 0.0f);
    }
}

TEST(VertexData, AnUnsupportedConversionLeavesThatChannelAndCopiesTheRest)
{
    VertexData v;
    v.Resize(2, 0x09, 0, kSingleStreamLayout, Formats().Set(3, kChannelFormatUNorm8, 4).f);
    *Channel<float>(v, 0, 1) = 7.0f;
    Channel<uint8_t>(v, 3, 1)[0] = 200;
    LogCapture log;
    // Channel 3 is already present; naming it again with another format asks for a conversion,
    // here from UNorm8 to SNorm8, which is not supported.
    v.Resize(2, 0x08, 0, kSingleStreamLayout, Formats().Set(3, kChannelFormatSNorm8, 4).f);
    EXPECT_TRUE(log.Contains("Unsupported conversion of vertex formats"));
    // The new layout gets zeroed memory, so a channel that is skipped reads as 0 rather than as
    // the old 200.
    EXPECT_EQ(Channel<uint8_t>(v, 3, 1)[0], 0);
    EXPECT_EQ(*Channel<float>(v, 0, 1), 7.0f);
}

TEST(VertexData, ResizeKeepsValuesOfChannelsThatStayAndZeroesNewOnes)
{
    VertexData v;
    v.Resize(2, 0x01, 0, kSingleStreamLayout, GetDefaultChannelFormats());
    Channel<float>(v, 0, 1)[2] = 5.0f;
    // No channels to add or remove: only the vertex count changes.
    v.Resize(4, 0, 0, kSingleStreamLayout, GetDefaultChannelFormats());
    EXPECT_EQ(v.GetVertexCount(), 4u);
    EXPECT_EQ(Channel<float>(v, 0, 1)[2], 5.0f);
    EXPECT_EQ(Channel<float>(v, 0, 3)[2], 0.0f);
    // Adding normals in the split layout moves the positions; the new channel is zero.
    v.Resize(4, 0x06, 0, kSplitStreamLayout, GetDefaultChannelFormats());
    EXPECT_EQ(Channel<float>(v, 0, 1)[2], 5.0f);
    EXPECT_EQ(Channel<float>(v, 1, 1)[0], 0.0f);
    EXPECT_EQ(Channel<uint8_t>(v, 2, 3)[0], 0);
    // Covers vertices 2 and 3 only, which is why the colour of vertex 1 is still zero below.
    v.FillDefaultValues(2, 2, 0x06);
    EXPECT_EQ(Channel<uint8_t>(v, 2, 3)[3], 0xFF); // new colours are white
    EXPECT_EQ(Channel<uint8_t>(v, 2, 1)[3], 0);
    EXPECT_EQ(Channel<float>(v, 1, 3)[1], 0.0f);
    v.Resize(0, 0, 0, kSplitStreamLayout, GetDefaultChannelFormats());
    EXPECT_EQ(v.GetDataPtr(), nullptr);
    uint32_t stride = 0;
    EXPECT_EQ(v.GetChannelPointer(0, 0, &stride), nullptr);
    EXPECT_EQ(stride, 1u);
}

TEST(VertexData, AResizeWithinTheBlockKeepsTheValuesThatStayAndZeroesTheRest)
{
    // Positions only: vertex v holds (v + 1, 0, 0). Each step resizes and then checks every
    // vertex and the spare bytes past the end; a shrink must not leave its old values for a
    // later grow to bring back.
    struct Step
    {
        uint32_t count;
        bool keepBlock;
        uint32_t keptValues; // vertices still holding v + 1 afterwards
        bool sameBlock;      // the block of the step before serves
    };
    // At 12 bytes per vertex the first block holds at least 96 bytes, so 3 and then 6 vertices (36
    // and 72 bytes) stay in it. Vertices 3 to 5 come back as zero although they held values before
    // the shrink. Twelve vertices need 144 bytes and move to a new block, keeping six values. That
    // block is set aside by the resize to zero and serves the five vertices after it, with none of
    // its old values; the next resize to zero frees it.
    const Step steps[] = {
        { 8, false, 0, false }, { 3, false, 3, true }, { 6, false, 3, true }, { 12, false, 6, false },
        { 0, true, 0, false },  { 5, false, 0, true }, { 0, false, 0, false }, { 4, false, 0, false },
    };
    VertexData v;
    uint8_t* lastBlock = nullptr;
    for (const Step& step : steps)
    {
        SCOPED_TRACE(testing::Message() << "resize to " << step.count << (step.keepBlock ? " keeping the block" : ""));
        v.Resize(step.count, 0x01, 0, kSingleStreamLayout, GetDefaultChannelFormats(), step.keepBlock);
        ASSERT_EQ(v.GetVertexCount(), step.count);
        if (step.count == 0)
        {
            EXPECT_EQ(v.GetDataPtr(), nullptr);
            EXPECT_EQ(v.GetBlockCapacity() != 0, step.keepBlock);
            // lastBlock is left as it was, so the step after a kept block compares with the
            // address used before the store was emptied.
            continue;
        }
        // When a new block is expected the address is not compared, because an allocator may hand
        // out a freed address again.
        if (step.sameBlock)
        {
            EXPECT_EQ(v.GetDataPtr(), lastBlock);
        }
        EXPECT_GE(v.GetBlockCapacity(), v.GetDataSize());
        for (uint32_t i = 0; i < step.count; ++i)
        {
            const float* p = Channel<float>(v, 0, i);
            EXPECT_EQ(p[0], i < step.keptValues ? float(i + 1) : 0.0f) << "vertex " << i;
            EXPECT_EQ(p[1], 0.0f) << "vertex " << i;
        }
        // After the shrink to three vertices these are bytes 36 to 51, where the old vertices 3
        // and 4 lay, so the resize has to clear them even though the block is reused.
        for (size_t b = 0; b < VertexData::kSpareBytes; ++b)
            EXPECT_EQ(v.GetDataPtr()[v.GetDataSize() + b], 0) << "spare byte " << b;
        // Gives each vertex a nonzero value, so that anything left over from this step is visible
        // in the next.
        for (uint32_t i = 0; i < step.count; ++i)
            Channel<float>(v, 0, i)[0] = float(i + 1);
        lastBlock = v.GetDataPtr();
    }
}

TEST(VertexData, ResizingAViewCopiesTheCallersMemoryAndNeverWritesIt)
{
    float caller[3 * 4];
    for (int i = 0; i < 12; ++i)
        caller[i] = float(i);
    VertexData v;
    v.InitSingleChannel(caller, 4, kShaderChannelVertex, kChannelFormatFloat, 3);
    // Two vertices would fit in the caller's four, but memory that is not owned must not be reused
    // in place, so the store has to move to a block of its own.
    v.Resize(2, 0, 0, kSingleStreamLayout, GetDefaultChannelFormats());
    ASSERT_TRUE(v.OwnsData());
    EXPECT_NE(v.GetDataPtr(), reinterpret_cast<uint8_t*>(caller));
    EXPECT_EQ(Channel<float>(v, 0, 1)[2], 5.0f);
    Channel<float>(v, 0, 1)[2] = 50.0f;
    v.Resize(4, 0, 0, kSingleStreamLayout, GetDefaultChannelFormats());
    EXPECT_EQ(Channel<float>(v, 0, 1)[2], 50.0f);
    // Zero, not the 9 that the caller's array holds for vertex 3: the grow works from the store's
    // own two vertices.
    EXPECT_EQ(Channel<float>(v, 0, 3)[0], 0.0f);
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(caller[i], float(i)) << i;
}

TEST(VertexData, TheCopyingConstructorKeepsTheChosenChannelsInTheSourceLayout)
{
    VertexData source;
    source.Resize(3, 0x0B, 0, kSplitStreamLayout, GetDefaultChannelFormats());
    Channel<float>(source, 0, 2)[1] = 4.0f;
    Channel<float>(source, 3, 2)[1] = 9.0f;
    // The mask may name channels the source lacks. The layouts then agree and the block is copied
    // whole, so the comparison can include the gap between the streams, bytes 72 to 79.
    VertexData all(source, 0xFF, kMemTempAlloc);
    EXPECT_EQ(all.GetDataSize(), source.GetDataSize());
    EXPECT_EQ(std::memcmp(all.GetDataPtr(), source.GetDataPtr(), source.GetDataSize()), 0);
    // Without normals stream 0 shrinks from 24 to 12 bytes per vertex and the total from 104 to
    // 72, so this copy goes channel by channel.
    VertexData some(source, 0x09, kMemTempAlloc);
    EXPECT_EQ(some.GetChannelMask(), 0x09u);
    EXPECT_EQ(Channel<float>(some, 0, 2)[1], 4.0f);
    EXPECT_EQ(Channel<float>(some, 3, 2)[1], 9.0f);
    EXPECT_EQ(some.GetOwnerLabel(), kMemTempAlloc);
}

TEST(VertexData, EndianSwapReversesFloatAndHalfComponentsOnly)
{
    VertexData v;
    // One channel of each kind: float positions, byte colours and half texture coordinates. Byte
    // components have no byte order and must come through unchanged.
    v.Resize(1, 0x0D, 0, kSingleStreamLayout, Formats().Set(3, kChannelFormatFloat16, 2).f);
    *Channel<uint32_t>(v, 0, 0) = 0x11223344u;
    *Channel<uint16_t>(v, 3, 0) = 0xAABBu;
    Channel<uint8_t>(v, 2, 0)[0] = 0x12;
    v.SwapEndianess();
    EXPECT_EQ(*Channel<uint32_t>(v, 0, 0), 0x44332211u);
    EXPECT_EQ(*Channel<uint16_t>(v, 3, 0), 0xBBAAu);
    EXPECT_EQ(Channel<uint8_t>(v, 2, 0)[0], 0x12);
}

TEST(VertexData, TheSerializedFormRoundTripsThroughEveryBinaryReader)
{
    WithTail stored;
    stored.vertices.Resize(3, 0x8B, 0, kSplitStreamLayout, GetDefaultChannelFormats());
    for (uint32_t i = 0; i < 3; ++i)
    {
        Channel<float>(stored.vertices, 0, i)[0] = float(i) + 0.5f;
        Channel<float>(stored.vertices, 7, i)[3] = -1.0f;
    }
    stored.tail = 77;
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(stored);
    {
        WithTail read;
        // The reader returns how much it consumed; matching the full size shows that nothing was
        // left over.
        EXPECT_EQ(transfertest::ReadStreamed<StreamedReadTransfer>(bytes, read), bytes.size());
        EXPECT_EQ(read.tail, 77);
        EXPECT_EQ(read.vertices.GetChannelMask(), 0x8Bu);
        EXPECT_EQ(Channel<float>(read.vertices, 0, 2)[0], 2.5f);
        EXPECT_EQ(Channel<float>(read.vertices, 7, 1)[3], -1.0f);
        // Stream offsets are not among the stored fields, so the reader has to arrive at the same
        // value from the channel records and the vertex count.
        EXPECT_EQ(read.vertices.GetStream(1).offset, stored.vertices.GetStream(1).offset);
    }
    TypeTree tree;
    transfertest::GenerateTree(stored, tree);
    WithTail safe;
    transfertest::ReadSafe(tree, bytes, safe);
    EXPECT_EQ(safe.tail, 77);
    EXPECT_EQ(Channel<float>(safe.vertices, 0, 1)[0], 1.5f);
    EXPECT_EQ(safe.vertices.GetDataSize(), stored.vertices.GetDataSize());
}

TEST(VertexData, OlderStoredLayoutsAreUpgraded)
{
    // No records: vertex, normal, uv and tangent in the old numbering (bit 5 the tangent).
    {
        WithTail read;
        // 0x2B has bits 0, 1, 3 and 5; moving bit 5 to bit 7 gives 0x8B. The default formats add
        // up to 12 + 12 + 8 + 16 = 48 bytes per vertex, with the tangent last at 32.
        transfertest::ReadStreamed<StreamedReadTransfer>(StoredForm(0x2B, 2, {}, std::vector<uint8_t>(2 * 48, 0)), read);
        EXPECT_EQ(read.vertices.GetChannelMask(), 0x8Bu);
        EXPECT_EQ(read.vertices.GetStream(0).stride, 48u); // default formats in one stream
        EXPECT_EQ(read.vertices.GetChannel(7).offset, 32u);
        EXPECT_EQ(read.tail, 0x1234);
    }
    // Six records: the sixth is the tangent, texture coordinates 2 and 3 are empty.
    {
        const std::vector<ChannelInfo> records = { { 0, 0, 0, 3 }, { 0, 0, 0, 0 }, { 0, 12, 2, 1 }, { 0, 0, 0, 0 }, { 0, 0, 0, 0 }, { 0, 16, 0, 4 } };
        WithTail read;
        // The stored mask is 0, so the expected 0x85 can only come from the records that have
        // components: 0, 2 and the sixth, which becomes channel 7. The colour's single stored
        // component stands for four bytes, which fills the space from 12 up to the tangent at 16.
        transfertest::ReadStreamed<StreamedReadTransfer>(StoredForm(0, 1, records, std::vector<uint8_t>(32, 0)), read);
        EXPECT_EQ(read.vertices.GetChannelMask(), 0x85u);
        EXPECT_EQ(read.vertices.GetChannel(7).dimension, 4u);
        EXPECT_EQ(read.vertices.GetChannel(2).dimension, 4u); // a packed 8-bit colour
        EXPECT_EQ(read.vertices.GetChannel(5).dimension, 0u);
        EXPECT_EQ(read.tail, 0x1234);
    }
}

TEST(VertexData, BadStoredLayoutsAreDroppedAndTheStreamStaysInStep)
{
    struct Case
    {
        const char* name;
        std::vector<ChannelInfo> records;
        uint32_t vertexCount;
        size_t bytes;
        const char* message;
    };
    const ChannelInfo position{ 0, 0, 0, 3 };
    // Each case is wrong in one respect. Four positions need 4 * 12 = 48 bytes and only 40 are
    // given; five floats get their full 20 bytes, so the size is not what rejects them. Without
    // channels any vertex count needs 0 bytes, so a size check alone would accept the last case,
    // and it needs a test of its own.
    const Case cases[] = {
        { "seven records", std::vector<ChannelInfo>(7, position), 1, 12, "Unknown shader channel count" },
        { "fewer bytes than the layout needs", { position, {}, {}, {}, {}, {}, {}, {} }, 4, 40, "holds 40 bytes where its layout and vertex count need 48" },
        { "an unknown format", { { 0, 0, 9, 3 }, {}, {}, {}, {}, {}, {}, {} }, 1, 12, "invalid channel record" },
        { "five components", { { 0, 0, 0, 5 }, {}, {}, {}, {}, {}, {}, {} }, 1, 20, "invalid channel record" },
        { "vertices without channels", std::vector<ChannelInfo>(8), 3204879952u, 0, "VertexData has 3204879952 vertices but no channels" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so a message logged by an earlier one cannot satisfy this
        // check.
        LogCapture log;
        WithTail read;
        const std::vector<uint8_t> bytes = StoredForm(1, c.vertexCount, c.records, std::vector<uint8_t>(c.bytes, 0x40));
        // A rejected store must still be read to its end; stopping at the bad record would make
        // the tail come from the middle of the vertex bytes.
        EXPECT_EQ(transfertest::ReadStreamed<StreamedReadTransfer>(bytes, read), bytes.size());
        EXPECT_TRUE(log.Contains(c.message));
        EXPECT_EQ(read.vertices.GetChannelMask(), 0u);
        EXPECT_EQ(read.vertices.GetVertexCount(), 0u);
        EXPECT_EQ(read.vertices.GetDataPtr(), nullptr);
        EXPECT_EQ(read.tail, 0x1234);
    }
}
