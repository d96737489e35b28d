// Plain types shared by the graphics device interface, the threaded client and the back ends:
// identifiers, enums, render-surface and render-target records, state descriptions, buffer
// and draw records, vertex layouts. No behaviour; safe on any thread.
#pragma once

#include "Runtime/Images/Image.h"
#include "Runtime/Meshes/Data/VertexChannels.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

typedef int32_t TextureID;
typedef int32_t ComputeBufferID;
typedef uint64_t CPUFence;

enum RendererKind : int32_t
{
    kRendererNone = 4,
    kRendererOpenGLES20 = 8,
    kRendererOpenGLES3x = 11,
    kRendererMetal = 16,
    kRendererOpenGLCore = 17,
};

enum PrimitiveTopology : int32_t
{
    kPrimitiveTriangles = 0,
    kPrimitiveTriangleStrip = 1,
    kPrimitiveQuads = 2,
    kPrimitiveLines = 3,
    kPrimitiveLineStrip = 4,
    kPrimitivePoints = 5,
};

// Primitives drawn from n vertices or indices of a topology.
inline uint32_t GetPrimitiveCount(uint32_t n, PrimitiveTopology topology)
{
    switch (topology)
    {
    case kPrimitiveTriangles: return n / 3;
    case kPrimitiveTriangleStrip: return n > 2 ? n - 2 : 0;
    case kPrimitiveQuads: return (n / 4) * 2;
    case kPrimitiveLines: return n / 2;
    case kPrimitiveLineStrip: return n > 1 ? n - 1 : 0;
    case kPrimitivePoints: return n;
    }
    return 0;
}

enum TextureDimension : int32_t
{
    kTexDimUnknown = -1,
    kTexDimNone = 0,
    kTexDimAny = 1,
    kTexDim2D = 2,
    kTexDim3D = 3,
    kTexDimCube = 4,
    kTexDim2DArray = 5,
    kTexDimCubeArray = 6,
    kTexDimBuffer = 7,
};

enum ShaderType : int32_t
{
    kShaderNone = 0,
    kShaderVertex = 1,
    kShaderFragment = 2,
    kShaderGeometry = 3,
    kShaderHull = 4,
    kShaderDomain = 5,
    kShaderTypeCount = 6,
};

typedef int32_t TextureFormat;       // 0-63, the texture classes' numbering
typedef int32_t RenderTextureFormat; // 0-25
enum DepthBufferFormat : int32_t
{
    kDepthFormatNone = 0,
    kDepthFormat16 = 1,
    kDepthFormat24 = 2, // with stencil
};

enum TextureFilterMode : int32_t
{
    kTexFilterNearest = 0,
    kTexFilterBilinear = 1,
    kTexFilterTrilinear = 2,
};
enum TextureWrapMode : int32_t
{
    kTexWrapRepeat = 0,
    kTexWrapClamp = 1,
};
enum TextureColorSpace : int32_t
{
    kTexColorSpaceLinear = 0,
    kTexColorSpaceSRGB = 1,
};

struct RectInt
{
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
    bool operator==(const RectInt& o) const { return x == o.x && y == o.y && width == o.width && height == o.height; }
    bool operator!=(const RectInt& o) const { return !(*this == o); }
};

// Creation flags of render surfaces.
enum SurfaceCreateFlags : uint32_t
{
    kSurfaceCreateMipmap = 0x2,
    kSurfaceCreateSRGB = 0x4,
    kSurfaceCreateShadowMap = 0x8,
    kSurfaceCreateNeverUsed = 0x40, // no storage: a placeholder, or the back end failed to create it
    kSurfaceCreateAutoGenMips = 0x80,
    kSurfaceCreateMultiview = 0x200,
    kSurfaceCreateVRTexture = 0x400,
};

// One colour or depth target. Back ends append their own fields after these and report the
// whole size through SurfaceRecordSize.
struct RenderSurfaceBase
{
    TextureID textureID;
    int32_t width;
    int32_t height;
    int32_t depth;
    int32_t samples;
    uint32_t flags;
    int32_t dim;
    uint8_t loadAction;  // 2: previous contents not needed
    uint8_t storeAction; // 1: contents not needed after rendering
    uint8_t colorSurface;
    uint8_t backBuffer;
};

enum { kMaxSupportedRenderTargets = 8 };

struct RenderTargetBinding
{
    RenderSurfaceBase* color[kMaxSupportedRenderTargets];
    RenderSurfaceBase* depth;
    int32_t colorCount;
    int32_t mipLevel;
    int32_t cubemapFace;
    int32_t depthSlice;
    uint32_t flags; // 0x10: bind again even when unchanged
    uint8_t colorLoadAction[kMaxSupportedRenderTargets];
    uint8_t colorStoreAction[kMaxSupportedRenderTargets];
    uint8_t depthLoadAction;
    uint8_t depthStoreAction;

    RenderTargetBinding() { std::memset(this, 0, sizeof(*this)); cubemapFace = -1; }
};

// Render state descriptions (engine values; the back ends translate them).
struct RenderTargetBlendState
{
    uint8_t writeMask = 15;
    uint8_t srcBlend = 1; // one
    uint8_t dstBlend = 0; // zero
    uint8_t srcBlendAlpha = 1;
    uint8_t dstBlendAlpha = 0;
    uint8_t blendOp = 0; // add
    uint8_t blendOpAlpha = 0;
};
struct BlendStateDesc
{
    RenderTargetBlendState renderTarget[kMaxSupportedRenderTargets];
    uint32_t flags = 0; // bit 0 blending enabled, bit 1 separate per target, bit 2 alpha to coverage
};
struct DepthStateDesc
{
    uint8_t depthWrite = 1;
    uint8_t depthFunc = 4; // less-equal
};
struct StencilStateDesc
{
    uint8_t stencilEnable = 0;
    uint8_t readMask = 255;
    uint8_t writeMask = 255;
    uint8_t stencilFuncFront = 8; // always
    uint8_t stencilPassOpFront = 0;
    uint8_t stencilFailOpFront = 0;
    uint8_t stencilZFailOpFront = 0;
    uint8_t stencilFuncBack = 8;
    uint8_t stencilPassOpBack = 0;
    uint8_t stencilFailOpBack = 0;
    uint8_t stencilZFailOpBack = 0;
    uint8_t padding = 0;
};
static_assert(sizeof(StencilStateDesc) == 12, "the stencil description is 12 bytes");
enum CullMode : int32_t
{
    kCullUnknown = -1,
    kCullOff = 0,
    kCullFront = 1,
    kCullBack = 2,
};
struct RasterStateDesc
{
    int32_t cullMode = kCullBack;
    int32_t depthBias = 0;
    float slopeScaledDepthBias = 0.0f;
};
struct DeviceBlendState;
struct DeviceDepthState;
struct DeviceStencilState;
struct DeviceRasterState;

// Buffers.
enum GfxBufferTarget : int32_t
{
    kGfxBufferTargetVertex = 1,
    kGfxBufferTargetIndex = 2,
};
enum GfxBufferMode : int32_t
{
    kGfxBufferModeImmutable = 0,
    kGfxBufferModeDynamic = 1,
    kGfxBufferModeStreamed = 2,
    kGfxBufferModeGPUWritten = 3,
};
struct BufferDesc
{
    uint64_t size = 0;
    int32_t target = kGfxBufferTargetVertex;
    int32_t updateMode = kGfxBufferModeImmutable;
    uint32_t flags = 0;
};
// Base of the back ends' buffers; the link pair puts it on its device's buffer list.
class GfxBuffer
{
public:
    virtual ~GfxBuffer() {}
    GfxBuffer* m_Prev = nullptr;
    GfxBuffer* m_Next = nullptr;
    BufferDesc m_Desc;
};

struct VertexStreamBinding
{
    GfxBuffer* buffer = nullptr;
    uint32_t offset = 0;
    uint32_t stride = 0;
};

struct DrawRange
{
    PrimitiveTopology topology = kPrimitiveTriangles;
    int32_t firstIndexByte = 0;
    int32_t indexCount = 0;
    int32_t baseVertex = 0;
    int32_t firstVertex = 0;
    int32_t vertexCount = 0;
    int32_t instanceCount = 0;
    int32_t padding = 0; // keeps the record eight ints wide
};

// Vertex layouts: the eight channel records of a layout (ChannelInfo, VertexChannels.h).
struct VertexLayoutKey
{
    ChannelInfo channels[kShaderChannelCount];
    bool operator<(const VertexLayoutKey& o) const { return std::memcmp(this, &o, sizeof(*this)) < 0; }
    bool operator==(const VertexLayoutKey& o) const { return std::memcmp(this, &o, sizeof(*this)) == 0; }
};
static_assert(sizeof(VertexLayoutKey) == 32, "a layout key is 32 bytes");

// One texture bound at a unit: 12 bytes.
struct GfxTextureBinding
{
    uint32_t unit;
    uint32_t samplerFlags;
    TextureID textureID;
};
static_assert(sizeof(GfxTextureBinding) == 12, "a texture binding is 12 bytes");

// A CPU image the readback writes into: ImageReference of the images library (included above).

// The head of an asynchronous buffer write's user data: the mapped ranges the device stores
// before the write's job runs (GfxDevice::BeginAsyncBufferWrites); null where a map failed.
struct AsyncWriteTargets
{
    void* data[2];
    size_t size[2];
};
