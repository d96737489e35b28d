#include "Runtime/GfxDevice/VertexFormat.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <new>
#include <thread>
#include <vector>

using gfxtest::DrawRecordingDevice;

namespace
{
// The capabilities' required-channel mask for one scope.
class RequiredChannels
{
public:
    explicit RequiredChannels(uint32_t mask) : m_Saved(GetGraphicsCapabilities().defaultChannelMask)
    {
        GetGraphicsCapabilities().defaultChannelMask = mask;
    }
    ~RequiredChannels() { GetGraphicsCapabilities().defaultChannelMask = m_Saved; }

private:
    uint32_t m_Saved;
};

// A layout of the given channels in their default formats, packed in stream 0.
struct Layout
{
    ChannelInfo channels[kShaderChannelCount];
    explicit Layout(uint32_t mask) { BuildSingleStreamChannels(mask, GetDefaultChannelFormats(), channels); }
};
} // namespace

TEST(VertexFormat, MissingTexCoordsAreServedByTheLastLowerOneAndRequiredChannelsByDefaultStreams)
{
    RequiredChannels required(0x08); // texture coordinate 0 is always fed
    const Layout uv01(0x19);         // position, texture coordinates 0 and 1
    const VertexFormat format(1, uv01.channels);
    VertexLayoutKey out;
    format.BuildDeclarationLayout(0x41, nullptr, false, 0x08, out);
    EXPECT_EQ(out.channels[6], uv01.channels[4]); // coordinate 3 reads coordinate 1

    const Layout uv1(0x11); // position and texture coordinate 1 only
    const VertexFormat only1(2, uv1.channels);
    only1.BuildDeclarationLayout(0x09, nullptr, false, 0, out);
    EXPECT_EQ(out.channels[3].dimension, 0u); // nothing below to substitute, not required
    only1.BuildDeclarationLayout(0x09, nullptr, false, 0x08, out);
    EXPECT_EQ(out.channels[3], (ChannelInfo{ 1, 4, kChannelFormatUNorm8, 4 })); // the default stream

    // Without channels: one stream, so the first default stream is stream 1.
    const ChannelInfo none[kShaderChannelCount] = {};
    const VertexFormat empty(3, none);
    EXPECT_EQ(empty.GetStreamCount(), 1u);
    empty.BuildDeclarationLayout(0x86, nullptr, false, 0x86, out);
    EXPECT_EQ(out.channels[1], (ChannelInfo{ 1, 0, kChannelFormatUNorm8, 4 }));
    EXPECT_EQ(out.channels[2], (ChannelInfo{ 2, 0, kChannelFormatUNorm8, 4 }));
    EXPECT_EQ(out.channels[7], (ChannelInfo{ 1, 4, kChannelFormatUNorm8, 4 }));
    empty.BuildDeclarationLayout(0x82, nullptr, true, 0x82, out);
    EXPECT_EQ(out.channels[1], (ChannelInfo{ 1, 0, kChannelFormatFloat, 3 }));
    EXPECT_EQ(out.channels[7], (ChannelInfo{ 1, 12, kChannelFormatFloat, 4 }));
}

TEST(VertexFormat, AdditionalStreamsFollowTheFormatsOwn)
{
    const Layout positions(0x01);
    ChannelInfo colours[kShaderChannelCount] = {};
    colours[2] = ChannelInfo{ 0, 0, kChannelFormatUNorm8, 4 };
    const VertexFormat own(1, positions.channels), extra(2, colours);
    VertexLayoutKey out;
    own.BuildDeclarationLayout(0x05, &extra, false, 0, out);
    EXPECT_EQ(out.channels[0], positions.channels[0]);
    EXPECT_EQ(out.channels[2], (ChannelInfo{ 1, 0, kChannelFormatUNorm8, 4 }));
    EXPECT_NE(own.MakeDeclarationKey(0x05, &extra, false, 0), own.MakeDeclarationKey(0x05, nullptr, false, 0));
}

TEST(VertexFormat, DeclarationsAreCachedPerRequestThatMattersAndPerDevice)
{
    RequiredChannels required(0x04);
    const Layout positions(0x01);
    const VertexFormat format(1, positions.channels);
    DrawRecordingDevice device;
    VertexDeclaration* a = format.GetVertexDeclaration(device, 0x01);
    // Normals the format lacks and the device does not need: the same key, no new declaration.
    VertexDeclaration* b = format.GetVertexDeclaration(device, 0x03);
    EXPECT_EQ(a, b);
    EXPECT_EQ(device.Calls("GetVertexDeclaration"), 1);
    EXPECT_EQ(format.MakeDeclarationKey(0x01, nullptr, false, 0x04), format.MakeDeclarationKey(0x03, nullptr, false, 0x04));
    format.GetVertexDeclaration(device, 0x05); // a required colour: a new request
    EXPECT_EQ(device.Calls("GetVertexDeclaration"), 2);
    {
        DrawRecordingDevice other;
        format.GetVertexDeclaration(other, 0x01);
        EXPECT_EQ(other.Calls("GetVertexDeclaration"), 1);
        EXPECT_EQ(format.GetCachedDeclarationCount(), 3u);
    }
    // A device that went away leaves nothing behind in the interned formats.
    VertexFormat* interned = GetMeshVertexFormatManager().GetVertexFormat(positions.channels);
    {
        DrawRecordingDevice gone;
        interned->GetVertexDeclaration(gone, 0x01);
        EXPECT_GE(interned->GetCachedDeclarationCount(), 1u);
    }
    EXPECT_EQ(interned->GetCachedDeclarationCount(), 0u);
}

TEST(VertexFormat, ADeviceThatMakesNoDeclarationIsAskedOncePerRequest)
{
    // A device that cannot make a declaration answers null; that answer is kept like any other.
    class NoDeclarations : public DrawRecordingDevice
    {
    public:
        VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key) override
        {
            DrawRecordingDevice::GetVertexDeclaration(key);
            return nullptr;
        }
    };
    RequiredChannels required(0);
    const Layout positions(0x01);
    const VertexFormat format(1, positions.channels);
    NoDeclarations device;
    for (int round = 0; round < 3; ++round)
    {
        // Two requests in turn, so the last one found is never the one asked for.
        EXPECT_EQ(format.GetVertexDeclaration(device, 0x01), nullptr);
        EXPECT_EQ(format.GetVertexDeclaration(device, 0x01, nullptr, true), nullptr);
    }
    EXPECT_EQ(device.Calls("GetVertexDeclaration"), 2);
    EXPECT_EQ(format.GetCachedDeclarationCount(), 2u);
}

TEST(VertexFormat, ADeviceMadeWhereAForgottenOneWasAsksForItsOwnDeclaration)
{
    const Layout positions(0x01);
    VertexFormat* interned = GetMeshVertexFormatManager().GetVertexFormat(positions.channels);
    // Two devices in turn in the same storage: the first one's declaration, found last, must
    // not be handed to the second.
    alignas(DrawRecordingDevice) unsigned char storage[sizeof(DrawRecordingDevice)];
    DrawRecordingDevice* first = new (storage) DrawRecordingDevice();
    interned->GetVertexDeclaration(*first, 0x01);
    interned->GetVertexDeclaration(*first, 0x01);
    EXPECT_EQ(first->Calls("GetVertexDeclaration"), 1);
    first->~DrawRecordingDevice();
    DrawRecordingDevice* second = new (storage) DrawRecordingDevice();
    interned->GetVertexDeclaration(*second, 0x01);
    EXPECT_EQ(second->Calls("GetVertexDeclaration"), 1);
    second->~DrawRecordingDevice();
}

TEST(VertexFormat, RenderJobsLookUpAndInsertDeclarationsConcurrently)
{
    const Layout layout(0x8F);
    const VertexFormat format(1, layout.channels);
    DrawRecordingDevice device;
    std::vector<VertexDeclaration*> seen(4 * 64);
    std::vector<std::thread> jobs;
    for (int t = 0; t < 4; ++t)
        jobs.emplace_back([&, t] {
            for (int i = 0; i < 64; ++i)
                seen[static_cast<size_t>(t * 64 + i)] = format.GetVertexDeclaration(device, static_cast<uint32_t>(i) | 1u);
        });
    for (std::thread& j : jobs)
        j.join();
    for (VertexDeclaration* d : seen)
        EXPECT_EQ(d, seen[0]);
    EXPECT_LE(format.GetCachedDeclarationCount(), 64u);
}

TEST(MeshVertexFormatManager, EachLayoutIsInternedOnceWithItsOwnIdentifier)
{
    MeshVertexFormatManager manager;
    const Layout a(0x03), b(0x0B);
    VertexFormat* first = manager.GetVertexFormat(a.channels);
    VertexFormat* second = manager.GetVertexFormat(b.channels);
    EXPECT_EQ(manager.GetVertexFormat(a.channels), first);
    EXPECT_EQ(first->GetIdentifier(), 1u);
    EXPECT_EQ(second->GetIdentifier(), 2u);
    EXPECT_EQ(first->GetChannelMask(), 0x03u);
    EXPECT_EQ(manager.GetFormatCount(), 2u);
}

// Formats are handed out by address: a format keeps its place, identifier and layout while every
// other layout of the eight channels is interned after it.
TEST(MeshVertexFormatManager, AFormatKeepsItsAddressAsOthersAreAdded)
{
    MeshVertexFormatManager manager;
    const Layout first(0x03);
    VertexFormat* format = manager.GetVertexFormat(first.channels);
    for (uint32_t mask = 1; mask < 256; ++mask)
    {
        const Layout other(mask);
        manager.GetVertexFormat(other.channels);
    }
    EXPECT_EQ(manager.GetFormatCount(), 255u);
    EXPECT_EQ(manager.GetVertexFormat(first.channels), format);
    EXPECT_EQ(format->GetIdentifier(), 1u);
    EXPECT_EQ(format->GetChannelMask(), 0x03u);
    EXPECT_EQ(std::memcmp(format->GetLayout().channels, first.channels, sizeof(first.channels)), 0);
}

TEST(VertexFormat, DefaultStreamsAreAddedOncePerKindAndNeverPastFourStreams)
{
    RequiredChannels required(0x87);
    DrawRecordingDevice device;
    MeshBuffers buffers;
    buffers.streamCount = 1;
    // Normal and tangent share the second kind; colour and position the first.
    EXPECT_TRUE(AddDefaultVertexStreams(device, buffers, 3, 0x87, 0x01));
    EXPECT_EQ(buffers.streamCount, 3);
    EXPECT_EQ(buffers.streams[1].stride, 8u);
    MeshBuffers full;
    full.streamCount = 4;
    LogCapture log;
    EXPECT_FALSE(AddDefaultVertexStreams(device, full, 3, 0x04, 0x01));
    EXPECT_TRUE(log.Contains("A draw needs more than four vertex streams: it is skipped"));
    EXPECT_EQ(full.streamCount, 4);
}
