// The records of the graphics command stream that the client writes and the worker reads as
// one value each; one definition serves both sides so that their layouts cannot drift apart.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"

#include <cstdint>

struct AsyncUploadRequest;
class GpuProgram;
class ProgramParamLayout;

namespace gfxpayload
{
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

struct UpdateBufferPayload
{
    void* buffer;
    uint32_t flags;
    uint32_t hasData;
};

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

struct SurfaceFlagsPayload
{
    void* surface;
    uint32_t flags;
    uint32_t pad;
};

struct CopyFramebufferPayload
{
    void* color;
    void* depth;
    int32_t x, y, width, height;
};

struct AdoptNativePayload
{
    int32_t texture, pad0;
    int64_t native;
    int32_t dim, pad1;
};

struct ScreenshotPayload
{
    int32_t x, y, width, height;
    uint8_t* destination;
    bool* result;
};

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

struct ImmTexCoordPayload
{
    int32_t unit;
    float x, y, z;
};

struct OpenDynamicBatchPayload
{
    uint32_t channelsUsed, channelsSupplied, stride, pad0;
    void* declaration;
    int64_t maxVertices, maxIndices;
    uint32_t topology, pad1;
};
static_assert(sizeof(OpenDynamicBatchPayload) == 48, "the dynamic batch opening is 48 bytes");

// Followed by a streamed copy of each stream the record still names (vertexCount vertices from
// firstVertex on) and of the indices: a batch recorded into a list, or replayed later on the
// render thread, never reads the caller's memory after the call.
struct AddMeshPayload
{
    float matrix[16];
    ChannelInfo channels[kShaderChannelCount];
    uint8_t streamStrides[kMaxVertexStreams];
    uint32_t streamsSent; // bit s: a copy of stream s follows
    uint32_t firstVertex, vertexCount;
    const uint16_t* indices;
    uint32_t indexCount, transformFlags, channelFlags, pad;
};
static_assert(sizeof(AddMeshPayload) == 136, "a batched mesh is 136 bytes");
} // namespace gfxpayload
