// The records of the graphics command stream that the client writes and the worker reads as
// one value each; one definition serves both sides so that their layouts cannot drift apart.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Meshes/Data/VertexData.h"

#include <cstdint>

struct AsyncUploadRequest;
class GpuProgram;
class ProgramParamLayout;

namespace gfxpayload
{
// Records the stream carries as the device interface lays them out.
static_assert(sizeof(RenderTargetBinding) == 112, "a render target setup travels as 112 bytes");
static_assert(sizeof(VertexStreamBinding) == 16, "a vertex stream travels as 16 bytes");

struct ClearPayload
{
    uint32_t flags;
    float color[4];
    float depth;
    int32_t stencil;
};
static_assert(sizeof(ClearPayload) == 28, "the clear payload is 28 bytes");

// The three wrap modes share one word, a byte each (u, v, w from the lowest); the word after
// the mip flag is the compare mode.
struct SamplingPayload
{
    int32_t texture, dim, filter, wrap, aniso;
    float mipBias;
    uint8_t hasMips, pad[3];
    int32_t compareMode;
    int32_t colorSpace;

    static int32_t PackWrap(int32_t u, int32_t v, int32_t w) { return (u & 0xFF) | (v & 0xFF) << 8 | (w & 0xFF) << 16; }
    int32_t WrapU() const { return wrap & 0xFF; }
    int32_t WrapV() const { return wrap >> 8 & 0xFF; }
    int32_t WrapW() const { return wrap >> 16 & 0xFF; }
};
static_assert(sizeof(SamplingPayload) == 36, "the sampling payload is 36 bytes");

// The programs of the six stages and their parameter records, in stage order; each stage with a
// program is followed in the stream by its prepared values (u32 size, then the bytes).
struct ShadersPayload
{
    GpuProgram* programs[kShaderTypeCount];
    const ProgramParamLayout* parameters[kShaderTypeCount];
};
static_assert(sizeof(ShadersPayload) == 96, "the shaders payload is 96 bytes");

struct ConstantBufferPayload
{
    int32_t nameID;
    int32_t pad0;
    int64_t size;
    uint8_t hasData, pad1[3];
    int32_t pad2;
};
static_assert(sizeof(ConstantBufferPayload) == 24, "the constant buffer payload is 24 bytes");

struct BufferWritePayload
{
    void* buffer;
    uint64_t offset;
    uint64_t bytes;
};
static_assert(sizeof(BufferWritePayload) == 24, "the buffer write payload is 24 bytes");

struct UpdateBufferPayload
{
    void* buffer;
    uint32_t flags;
    uint32_t hasData;
};
static_assert(sizeof(UpdateBufferPayload) == 16, "the buffer update payload is 16 bytes");

struct DrawBuffersPayload
{
    void* indices;
    int32_t streamCount;
    int32_t rangeCount;
    void* declaration;
    uint32_t channels;
    uint32_t pad;
};
static_assert(sizeof(DrawBuffersPayload) == 32, "the draw payload is 32 bytes");
static_assert(sizeof(DrawRange) == 32, "each draw range after the streams is 32 bytes");

struct DrawIndirectPayload
{
    void* indices;
    int32_t streamCount;
    int32_t pad;
    void* declaration;
    uint32_t topology, argsBuffer, argsOffset, channels;
};
static_assert(sizeof(DrawIndirectPayload) == 40, "the indirect draw payload is 40 bytes");

struct ArrayUploadPayload
{
    int32_t texture, pad0;
    int64_t elementSize;
    int32_t width, height, depth, format, mipCount, uploadFlags, colorSpace, pad1;
};
static_assert(sizeof(ArrayUploadPayload) == 48, "the array upload payload is 48 bytes");

struct CubeArrayUploadPayload
{
    int32_t texture, pad0;
    int64_t faceSize;
    int32_t width, cubeCount, format, mipCount, uploadFlags, colorSpace;
};
static_assert(sizeof(CubeArrayUploadPayload) == 40, "the cube array upload payload is 40 bytes");

// The copies' integer arguments in the operation's order; the table gives the element copy 32
// and the region copy 56 bytes, two words more than the arguments fill: the last two are unused.
struct CopyElementPayload
{
    int32_t source, sourceElement, sourceMip, destination, destinationElement, destinationMip;
    int32_t unused[2];
};
static_assert(sizeof(CopyElementPayload) == 32, "the element copy payload is 32 bytes");

struct CopyRegionPayload
{
    int32_t source, sourceElement, sourceMip, sourceX, sourceY, width, height;
    int32_t destination, destinationElement, destinationMip, destinationX, destinationY;
    int32_t unused[2];
};
static_assert(sizeof(CopyRegionPayload) == 56, "the region copy payload is 56 bytes");

struct SparsePayload
{
    int32_t texture, width, height, format, mipCount, reserved;
    int32_t* result;
};
static_assert(sizeof(SparsePayload) == 32, "the sparse texture payload is 32 bytes");

struct PresentPayload
{
    uint8_t nothingPending, pad[3];
    int32_t param;
    uint32_t presentCount;
};
static_assert(sizeof(PresentPayload) == 12, "the present payload is 12 bytes");

struct SurfacePairPayload
{
    void* first;
    void* second;
};
static_assert(sizeof(SurfacePairPayload) == 16, "the surface pair payload is 16 bytes");

struct SurfaceFlagsPayload
{
    void* surface;
    uint32_t flags;
    uint32_t pad;
};
static_assert(sizeof(SurfaceFlagsPayload) == 16, "the surface flags payload is 16 bytes");

struct CopyFramebufferPayload
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};
static_assert(sizeof(CopyFramebufferPayload) == 32, "the framebuffer copy payload is 32 bytes");

struct AdoptNativePayload
{
    int32_t texture, pad0;
    int64_t native;
    int32_t dim, pad1;
};
static_assert(sizeof(AdoptNativePayload) == 24, "the native texture payload is 24 bytes");

struct ScreenshotPayload
{
    int32_t x, y, width, height;
    uint8_t* destination;
    bool* result;
};
static_assert(sizeof(ScreenshotPayload) == 32, "the screenshot payload is 32 bytes");

struct ReadPixelsPayload
{
    ImageReference* image;
    int32_t left, bottom, width, height, destX, destY;
    bool* result;
};
static_assert(sizeof(ReadPixelsPayload) == 40, "the readback payload is 40 bytes");

struct NamePayload
{
    const void* object;
    uint32_t n;
    uint32_t pad;
};
static_assert(sizeof(NamePayload) == 16, "the object name payload is 16 bytes");

struct BindComputePayload
{
    void* program;
    const void* kernel;
    const void* constantBuffers;
    const void* uniforms;
    uint8_t merge, pad[7];
};
static_assert(sizeof(BindComputePayload) == 40, "the compute binding payload is 40 bytes");

struct AsyncFinishPayload
{
    const AsyncUploadRequest* request;
    uint64_t bufferSize;
};
static_assert(sizeof(AsyncFinishPayload) == 16, "the upload finish payload is 16 bytes");

struct ImmTexCoordPayload
{
    int32_t unit;
    float x, y, z;
};
static_assert(sizeof(ImmTexCoordPayload) == 16, "the texture coordinate payload is 16 bytes");

struct OpenDynamicBatchPayload
{
    uint32_t channelsUsed, channelsSupplied, stride, pad0;
    void* declaration;
    int64_t maxVertices, maxIndices;
    uint32_t topology, pad1;
};
static_assert(sizeof(OpenDynamicBatchPayload) == 48, "the dynamic batch opening is 48 bytes");

// A mesh's vertex data as the device interface describes it: the channel records, the stream
// records, the bytes per vertex and the address of the block.
struct VertexDataDescription
{
    ChannelInfo channels[kShaderChannelCount];
    VertexStreamInfo streams[kMaxVertexStreams];
    uint64_t vertexSize;
    const uint8_t* data;
};
static_assert(sizeof(VertexDataDescription) == 96, "a vertex data description is 96 bytes");

// Followed by a streamed copy of each stream the channels read (vertexCount vertices from
// firstVertex on) and of the indices: a batch recorded into a list, or replayed later on the
// render thread, never reads the caller's memory after the call. Both sides find the streams
// sent from the description alone.
struct AddMeshPayload
{
    float matrix[16];
    VertexDataDescription vertices;
    uint32_t firstVertex, vertexCount;
    const uint16_t* indices;
    uint32_t indexCount, transformFlags, channelFlags, pad;

    // Bit s: a copy of stream s follows (none for a description without a block).
    uint32_t StreamsSent() const
    {
        uint32_t sent = 0;
        if (vertices.data == nullptr)
            return sent;
        for (const ChannelInfo& c : vertices.channels)
            if (c.dimension != 0 && c.stream < kMaxVertexStreams)
                sent |= 1u << c.stream;
        return sent;
    }
};
static_assert(sizeof(AddMeshPayload) == 192, "a batched mesh is 192 bytes");
} // namespace gfxpayload
