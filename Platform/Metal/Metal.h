// The Metal stand-in: a small in-memory GPU device with the Metal operations the engine's
// Metal back end and the shell call. Buffers and textures live in memory; clears (pass load
// actions), resolves (store actions), blits, uploads and readback really happen, on the CPU;
// draws and compute dispatches are recorded with their arguments and bound resources, not
// rasterised, except the draws that copy a texture into the colour attachment (MetalDraws.cpp). Committed command buffers run in order on one "GPU" thread per device, which
// then runs their completion handlers, so frame pacing behaves as on a device.
//
// The device reports itself unavailable unless asked for: `SetMetalEnabled(true)`, or the
// environment setting ORVEX_ENABLE_METAL=1. Enum values follow the platform's published codes,
// which the back end's tables are written in.
//
// Objects are reference counted: `New...`/`Create...` return a +1 reference the caller
// releases; `Make...` (command buffers and encoders, as on the platform) return an autoreleased
// one; `Autorelease` hands a reference to the innermost `AutoreleasePool` of the thread.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace mtl
{
// ---- base object ---------------------------------------------------------------------------
class Object
{
public:
    Object();
    virtual ~Object();
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    Object* Retain();
    void Release();
    Object* Autorelease();
    int RetainCount() const;

    const std::string& GetLabel() const { return m_Label; }
    void SetLabel(const std::string& label) { m_Label = label; }

private:
    std::atomic<int> m_Count{ 1 };
    std::string m_Label;
};

namespace metalobjects_detail
{
// How many objects this thread has autoreleased and not yet released: a pool with nothing
// to drain costs two reads of it (the render thread opens one per command).
extern constinit thread_local size_t t_AutoreleasedCount;
void DrainAutoreleased(size_t mark);
}

// Releases the objects autoreleased on this thread since it was created, innermost first.
class AutoreleasePool
{
public:
    AutoreleasePool() : m_Mark(metalobjects_detail::t_AutoreleasedCount) {}
    ~AutoreleasePool()
    {
        if (metalobjects_detail::t_AutoreleasedCount > m_Mark)
            metalobjects_detail::DrainAutoreleased(m_Mark);
    }
    AutoreleasePool(const AutoreleasePool&) = delete;
    AutoreleasePool& operator=(const AutoreleasePool&) = delete;

private:
    size_t m_Mark;
};

template<class T> inline T* Retained(T* object) { if (object) object->Retain(); return object; }
inline void SafeRelease(Object* object) { if (object) object->Release(); }

struct Error : Object
{
    std::string localizedDescription;
    std::string localizedFailureReason;
};

// ---- enumerations ----------------------------------------------------------------------------
enum PixelFormat : uint32_t
{
    PixelFormatInvalid = 0,
    PixelFormatA8Unorm = 1,
    PixelFormatR8Unorm = 10,
    PixelFormatR8Unorm_sRGB = 11,
    PixelFormatR16Float = 25,
    PixelFormatRG8Unorm = 30,
    PixelFormatRG8Unorm_sRGB = 31,
    PixelFormatB5G6R5Unorm = 40,
    PixelFormatA1BGR5Unorm = 41,
    PixelFormatABGR4Unorm = 42,
    PixelFormatR32Sint = 53,
    PixelFormatR32Float = 55,
    PixelFormatRG16Unorm = 60,
    PixelFormatRG16Float = 65,
    PixelFormatRGBA8Unorm = 70,
    PixelFormatRGBA8Unorm_sRGB = 71,
    PixelFormatBGRA8Unorm = 80,
    PixelFormatBGRA8Unorm_sRGB = 81,
    PixelFormatRGB10A2Unorm = 90,
    PixelFormatRG11B10Float = 92,
    PixelFormatRG32Sint = 104,
    PixelFormatRG32Float = 105,
    PixelFormatRGBA16Unorm = 110,
    PixelFormatRGBA16Uint = 113,
    PixelFormatRGBA16Float = 115,
    PixelFormatRGBA32Sint = 124,
    PixelFormatRGBA32Float = 125,
    PixelFormatR16Unorm = 20,
    PixelFormatRGB9E5Float = 93,
    PixelFormatPVRTC_RGB_2BPP = 160,
    PixelFormatPVRTC_RGB_2BPP_sRGB = 161,
    PixelFormatPVRTC_RGB_4BPP = 162,
    PixelFormatPVRTC_RGB_4BPP_sRGB = 163,
    PixelFormatPVRTC_RGBA_2BPP = 164,
    PixelFormatPVRTC_RGBA_2BPP_sRGB = 165,
    PixelFormatPVRTC_RGBA_4BPP = 166,
    PixelFormatPVRTC_RGBA_4BPP_sRGB = 167,
    PixelFormatEAC_R11Unorm = 170,
    PixelFormatEAC_R11Snorm = 172,
    PixelFormatEAC_RG11Unorm = 174,
    PixelFormatEAC_RG11Snorm = 176,
    PixelFormatEAC_RGBA8 = 178,
    PixelFormatEAC_RGBA8_sRGB = 179,
    PixelFormatETC2_RGB8 = 180,
    PixelFormatETC2_RGB8_sRGB = 181,
    PixelFormatETC2_RGB8A1 = 182,
    PixelFormatETC2_RGB8A1_sRGB = 183,
    PixelFormatASTC_4x4_sRGB = 186,
    PixelFormatASTC_5x5_sRGB = 188,
    PixelFormatASTC_6x6_sRGB = 190,
    PixelFormatASTC_8x8_sRGB = 194,
    PixelFormatASTC_10x10_sRGB = 198,
    PixelFormatASTC_12x12_sRGB = 200,
    PixelFormatASTC_4x4_LDR = 204,
    PixelFormatASTC_5x5_LDR = 206,
    PixelFormatASTC_6x6_LDR = 208,
    PixelFormatASTC_8x8_LDR = 212,
    PixelFormatASTC_10x10_LDR = 216,
    PixelFormatASTC_12x12_LDR = 218,
    PixelFormatGBGR422 = 240,
    PixelFormatDepth32Float = 252,
    PixelFormatStencil8 = 253,
};

// Bytes of one texel (of one block for compressed formats) and the block size in texels.
struct PixelFormatInfo
{
    uint32_t bytesPerBlock = 0;
    uint32_t blockWidth = 1;
    uint32_t blockHeight = 1;
    bool known = false;
};
PixelFormatInfo GetPixelFormatInfo(PixelFormat format);
// Bytes of one row of a region of the given width (whole blocks).
size_t BytesPerRow(PixelFormat format, uint32_t width);
// The PVRTC formats take no row or image strides (0): their blocks are not laid out in rows.
bool IsPVRTCFormat(PixelFormat format);

enum TextureType : uint32_t
{
    TextureType1D = 0,
    TextureType1DArray = 1,
    TextureType2D = 2,
    TextureType2DArray = 3,
    TextureType2DMultisample = 4,
    TextureTypeCube = 5,
    TextureTypeCubeArray = 6,
    TextureType3D = 7,
};

enum TextureUsage : uint32_t
{
    TextureUsageUnknown = 0,
    TextureUsageShaderRead = 1,
    TextureUsageShaderWrite = 2,
    TextureUsageRenderTarget = 4,
    TextureUsagePixelFormatView = 16,
};

enum LoadAction : uint32_t { LoadActionDontCare = 0, LoadActionLoad = 1, LoadActionClear = 2 };
enum StoreAction : uint32_t
{
    StoreActionDontCare = 0,
    StoreActionStore = 1,
    StoreActionMultisampleResolve = 2,
    StoreActionStoreAndMultisampleResolve = 3,
};

enum CompareFunction : uint32_t
{
    CompareFunctionNever = 0, CompareFunctionLess = 1, CompareFunctionEqual = 2, CompareFunctionLessEqual = 3,
    CompareFunctionGreater = 4, CompareFunctionNotEqual = 5, CompareFunctionGreaterEqual = 6, CompareFunctionAlways = 7,
};
enum StencilOperation : uint32_t
{
    StencilOperationKeep = 0, StencilOperationZero = 1, StencilOperationReplace = 2, StencilOperationIncrementClamp = 3,
    StencilOperationDecrementClamp = 4, StencilOperationInvert = 5, StencilOperationIncrementWrap = 6,
    StencilOperationDecrementWrap = 7,
};
enum BlendFactor : uint32_t
{
    BlendFactorZero = 0, BlendFactorOne = 1, BlendFactorSourceColor = 2, BlendFactorOneMinusSourceColor = 3,
    BlendFactorSourceAlpha = 4, BlendFactorOneMinusSourceAlpha = 5, BlendFactorDestinationColor = 6,
    BlendFactorOneMinusDestinationColor = 7, BlendFactorDestinationAlpha = 8, BlendFactorOneMinusDestinationAlpha = 9,
    BlendFactorSourceAlphaSaturated = 10,
};
enum BlendOperation : uint32_t
{
    BlendOperationAdd = 0, BlendOperationSubtract = 1, BlendOperationReverseSubtract = 2, BlendOperationMin = 3,
    BlendOperationMax = 4,
};
enum ColorWriteMask : uint32_t { ColorWriteMaskNone = 0, ColorWriteMaskAll = 15 };
enum SamplerMinMagFilter : uint32_t { SamplerMinMagFilterNearest = 0, SamplerMinMagFilterLinear = 1 };
enum SamplerMipFilter : uint32_t { SamplerMipFilterNotMipmapped = 0, SamplerMipFilterNearest = 1, SamplerMipFilterLinear = 2 };
enum SamplerAddressMode : uint32_t { SamplerAddressModeClampToEdge = 0, SamplerAddressModeRepeat = 2 };
enum VertexFormat : uint32_t
{
    VertexFormatInvalid = 0, VertexFormatUChar2 = 1, VertexFormatUChar3 = 2, VertexFormatUChar4 = 3,
    VertexFormatUChar4Normalized = 9, VertexFormatHalf2 = 25, VertexFormatHalf3 = 26, VertexFormatHalf4 = 27,
    VertexFormatFloat = 28, VertexFormatFloat2 = 29, VertexFormatFloat3 = 30, VertexFormatFloat4 = 31,
};
enum VertexStepFunction : uint32_t { VertexStepFunctionConstant = 0, VertexStepFunctionPerVertex = 1, VertexStepFunctionPerInstance = 2 };
enum PrimitiveType : uint32_t
{
    PrimitiveTypePoint = 0, PrimitiveTypeLine = 1, PrimitiveTypeLineStrip = 2, PrimitiveTypeTriangle = 3,
    PrimitiveTypeTriangleStrip = 4,
};
enum IndexType : uint32_t { IndexTypeUInt16 = 0, IndexTypeUInt32 = 1 };
enum CullMode : uint32_t { CullModeNone = 0, CullModeFront = 1, CullModeBack = 2 };
enum Winding : uint32_t { WindingClockwise = 0, WindingCounterClockwise = 1 };
enum TriangleFillMode : uint32_t { TriangleFillModeFill = 0, TriangleFillModeLines = 1 };
enum FunctionType : uint32_t { FunctionTypeVertex = 1, FunctionTypeFragment = 2, FunctionTypeKernel = 3 };
enum CommandBufferStatus : uint32_t
{
    CommandBufferStatusNotEnqueued = 0, CommandBufferStatusEnqueued = 1, CommandBufferStatusCommitted = 2,
    CommandBufferStatusScheduled = 3, CommandBufferStatusCompleted = 4, CommandBufferStatusError = 5,
};
enum ResourceOptions : uint32_t { ResourceStorageModeShared = 0, ResourceCPUCacheModeWriteCombined = 1 };

struct Origin { uint32_t x = 0, y = 0, z = 0; };
struct Size { uint32_t width = 0, height = 0, depth = 1; };
struct Region { Origin origin; Size size; };
inline Region MakeRegion(uint32_t x, uint32_t y, uint32_t width, uint32_t height) { return { { x, y, 0 }, { width, height, 1 } }; }
struct ClearColor { double red = 0, green = 0, blue = 0, alpha = 1; };
struct Viewport { double originX = 0, originY = 0, width = 0, height = 0, znear = 0, zfar = 1; };
struct ScissorRect { uint32_t x = 0, y = 0, width = 0, height = 0; };

class Device;

// ---- resources -------------------------------------------------------------------------------
class Buffer : public Object
{
public:
    void* Contents() { return m_Bytes.data(); }
    size_t Length() const { return m_Bytes.size(); }
    void DidModifyRange(size_t, size_t) {}

private:
    friend class Device;
    std::vector<unsigned char> m_Bytes;
};

struct TextureDescriptor : Object
{
    TextureType textureType = TextureType2D;
    PixelFormat pixelFormat = PixelFormatRGBA8Unorm;
    uint32_t width = 1, height = 1, depth = 1;
    uint32_t mipmapLevelCount = 1;
    uint32_t sampleCount = 1;
    uint32_t arrayLength = 1;
    uint32_t usage = TextureUsageShaderRead;
};

struct TextureStorage; // shared between a texture and its views

class Texture : public Object
{
public:
    ~Texture() override;

    TextureType GetTextureType() const { return m_Type; }
    PixelFormat GetPixelFormat() const { return m_Format; }
    uint32_t Width() const { return m_Width; }
    uint32_t Height() const { return m_Height; }
    uint32_t Depth() const { return m_Depth; }
    uint32_t MipmapLevelCount() const { return m_Levels; }
    uint32_t ArrayLength() const { return m_ArrayLength; }
    uint32_t SampleCount() const { return m_SampleCount; }
    uint32_t Usage() const { return m_Usage; }
    // Slices of the texture: array length, × 6 for cubes.
    uint32_t SliceCount() const;
    Texture* ParentTexture() const { return m_Parent; }

    // Copies texels in (out); the region is clipped to nothing when it leaves the level.
    void ReplaceRegion(const Region& region, uint32_t level, uint32_t slice, const void* bytes, size_t bytesPerRow, size_t bytesPerImage);
    void ReplaceRegion(const Region& region, uint32_t level, const void* bytes, size_t bytesPerRow)
    { ReplaceRegion(region, level, 0, bytes, bytesPerRow, 0); }
    void GetBytes(void* bytes, size_t bytesPerRow, size_t bytesPerImage, const Region& region, uint32_t level, uint32_t slice) const;
    void GetBytes(void* bytes, size_t bytesPerRow, const Region& region, uint32_t level) const
    { GetBytes(bytes, bytesPerRow, 0, region, level, 0); }

    // Views share the texels; they reinterpret them with another format or cover a range of
    // levels and slices. Null when the format's texel size differs.
    Texture* NewTextureView(PixelFormat format);
    Texture* NewTextureView(PixelFormat format, TextureType type, uint32_t firstLevel, uint32_t levelCount, uint32_t firstSlice, uint32_t sliceCount);

    // The bytes of one level of one slice (tests and the CPU work of the device).
    unsigned char* LevelBytes(uint32_t level, uint32_t slice);
    const unsigned char* LevelBytes(uint32_t level, uint32_t slice) const;
    uint32_t LevelWidth(uint32_t level) const;
    uint32_t LevelHeight(uint32_t level) const;
    uint32_t LevelDepth(uint32_t level) const;

private:
    friend class Device;
    Texture() = default;
    TextureStorage* m_Storage = nullptr;
    Texture* m_Parent = nullptr;
    TextureType m_Type = TextureType2D;
    PixelFormat m_Format = PixelFormatInvalid;
    uint32_t m_Width = 0, m_Height = 0, m_Depth = 1, m_Levels = 1, m_ArrayLength = 1, m_SampleCount = 1, m_Usage = 0;
    uint32_t m_FirstLevel = 0, m_FirstSlice = 0;
};

// ---- libraries and functions -----------------------------------------------------------------
class Function : public Object
{
public:
    const std::string& Name() const { return m_Name; }
    FunctionType GetFunctionType() const { return m_Type; }
    // The function's definition in its library's source, from the qualifier to the end of the
    // body.
    const std::string& Source() const { return m_Source; }

private:
    friend class Library;
    std::string m_Name;
    std::string m_Source;
    FunctionType m_Type = FunctionTypeVertex;
};

struct CompileOptions : Object
{
    bool fastMathEnabled = true;
};

class Library : public Object
{
public:
    // Null when the library defines no function of that name.
    Function* NewFunctionWithName(const std::string& name) const;
    const std::vector<std::string>& FunctionNames() const { return m_Names; }

private:
    friend class Device;
    std::vector<std::string> m_Names;
    std::vector<std::string> m_Sources;
    std::vector<FunctionType> m_Types;
};

// ---- state descriptors and states ----------------------------------------------------------
struct RenderPipelineColorAttachmentDescriptor : Object
{
    PixelFormat pixelFormat = PixelFormatInvalid;
    bool blendingEnabled = false;
    BlendFactor sourceRGBBlendFactor = BlendFactorOne, destinationRGBBlendFactor = BlendFactorZero;
    BlendOperation rgbBlendOperation = BlendOperationAdd;
    BlendFactor sourceAlphaBlendFactor = BlendFactorOne, destinationAlphaBlendFactor = BlendFactorZero;
    BlendOperation alphaBlendOperation = BlendOperationAdd;
    uint32_t writeMask = ColorWriteMaskAll;
};

struct VertexAttributeDescriptor : Object
{
    VertexFormat format = VertexFormatInvalid;
    uint32_t offset = 0;
    uint32_t bufferIndex = 0;
};

struct VertexBufferLayoutDescriptor : Object
{
    uint32_t stride = 0;
    VertexStepFunction stepFunction = VertexStepFunctionPerVertex;
    uint32_t stepRate = 1;
};

constexpr int kMaxColorAttachments = 8;
constexpr int kMaxVertexAttributes = 31;
constexpr int kMaxBufferSlots = 31;

struct VertexDescriptor : Object
{
    VertexDescriptor();
    ~VertexDescriptor() override;
    VertexAttributeDescriptor* attributes[kMaxVertexAttributes];
    VertexBufferLayoutDescriptor* layouts[kMaxBufferSlots];
};

struct RenderPipelineDescriptor : Object
{
    RenderPipelineDescriptor();
    ~RenderPipelineDescriptor() override;
    void SetVertexFunction(Function* f);
    void SetFragmentFunction(Function* f);
    void SetVertexDescriptor(VertexDescriptor* d);
    // Installs a copy of the attachment's values at the index (the platform's subscript setter).
    void SetColorAttachment(int index, const RenderPipelineColorAttachmentDescriptor& attachment);

    RenderPipelineColorAttachmentDescriptor* colorAttachments[kMaxColorAttachments];
    PixelFormat depthAttachmentPixelFormat = PixelFormatInvalid;
    PixelFormat stencilAttachmentPixelFormat = PixelFormatInvalid;
    uint32_t sampleCount = 1;
    bool alphaToCoverageEnabled = false;
    Function* vertexFunction = nullptr;
    Function* fragmentFunction = nullptr;
    VertexDescriptor* vertexDescriptor = nullptr;
};

// How a pipeline's draws copy a texture into the colour attachment, when they do: the one kind
// of draw the device runs (MetalDraws.cpp).
struct TextureCopyShape
{
    bool runs = false;
    bool linear = false;   // the sampler's filter; nearest otherwise
    bool repeat = false;   // its address mode; clamp to edge otherwise
    int samplerSlot = -1;  // the bound fragment sampler that decides both; -1: the function's own
    uint32_t vertexBuffer = 0, stride = 0, offset = 0; // where attribute 0 (x, y, u, v) is read
};
// The copy shape of a pipeline made from the descriptor (runs false for any other pipeline).
TextureCopyShape ReadTextureCopyShape(const RenderPipelineDescriptor& descriptor);

class RenderPipelineState : public Object
{
public:
    const RenderPipelineDescriptor& Descriptor() const { return *m_Descriptor; }
    const TextureCopyShape& CopyShape() const { return m_Copy; }
    ~RenderPipelineState() override;

private:
    friend class Device;
    RenderPipelineDescriptor* m_Descriptor = nullptr; // a copy
    TextureCopyShape m_Copy;
};

struct ComputePipelineDescriptor : Object
{
    ~ComputePipelineDescriptor() override;
    void SetComputeFunction(Function* f);
    Function* computeFunction = nullptr;
};

class ComputePipelineState : public Object
{
public:
    ~ComputePipelineState() override;
    uint32_t MaxTotalThreadsPerThreadgroup() const { return m_MaxThreads; }
    uint32_t ThreadExecutionWidth() const { return 32; }
    Function* GetFunction() const { return m_Function; }

private:
    friend class Device;
    Function* m_Function = nullptr;
    uint32_t m_MaxThreads = 1024;
};

struct StencilDescriptor : Object
{
    CompareFunction stencilCompareFunction = CompareFunctionAlways;
    StencilOperation stencilFailureOperation = StencilOperationKeep;
    StencilOperation depthFailureOperation = StencilOperationKeep;
    StencilOperation depthStencilPassOperation = StencilOperationKeep;
    uint32_t readMask = 0xFFFFFFFFu, writeMask = 0xFFFFFFFFu;
};

struct DepthStencilDescriptor : Object
{
    ~DepthStencilDescriptor() override;
    void SetFrontFaceStencil(StencilDescriptor* s);
    void SetBackFaceStencil(StencilDescriptor* s);
    CompareFunction depthCompareFunction = CompareFunctionAlways;
    bool depthWriteEnabled = false;
    StencilDescriptor* frontFaceStencil = nullptr;
    StencilDescriptor* backFaceStencil = nullptr;
};

class DepthStencilState : public Object
{
public:
    CompareFunction depthCompareFunction = CompareFunctionAlways;
    bool depthWriteEnabled = false;
    bool hasFrontStencil = false, hasBackStencil = false;
    StencilDescriptor front, back; // values only
};

struct SamplerDescriptor : Object
{
    SamplerMinMagFilter minFilter = SamplerMinMagFilterNearest, magFilter = SamplerMinMagFilterNearest;
    SamplerMipFilter mipFilter = SamplerMipFilterNotMipmapped;
    uint32_t maxAnisotropy = 1;
    SamplerAddressMode sAddressMode = SamplerAddressModeClampToEdge, tAddressMode = SamplerAddressModeClampToEdge,
                       rAddressMode = SamplerAddressModeClampToEdge;
};

class SamplerState : public Object
{
public:
    SamplerDescriptor values; // a copy of the descriptor's values (label included in the object's own)
};

// ---- render passes ---------------------------------------------------------------------------
struct RenderPassAttachmentDescriptor : Object
{
    ~RenderPassAttachmentDescriptor() override;
    void SetTexture(Texture* t);
    void SetResolveTexture(Texture* t);
    Texture* texture = nullptr;
    uint32_t level = 0, slice = 0, depthPlane = 0;
    Texture* resolveTexture = nullptr;
    uint32_t resolveLevel = 0, resolveSlice = 0, resolveDepthPlane = 0;
    LoadAction loadAction = LoadActionDontCare;
    StoreAction storeAction = StoreActionDontCare;
};
struct RenderPassColorAttachmentDescriptor : RenderPassAttachmentDescriptor { ClearColor clearColor; };
struct RenderPassDepthAttachmentDescriptor : RenderPassAttachmentDescriptor { double clearDepth = 1.0; };
struct RenderPassStencilAttachmentDescriptor : RenderPassAttachmentDescriptor { uint32_t clearStencil = 0; };

struct RenderPassDescriptor : Object
{
    RenderPassDescriptor();
    ~RenderPassDescriptor() override;
    void SetColorAttachment(int index, const RenderPassColorAttachmentDescriptor& attachment);
    RenderPassColorAttachmentDescriptor* colorAttachments[kMaxColorAttachments];
    RenderPassDepthAttachmentDescriptor* depthAttachment;
    RenderPassStencilAttachmentDescriptor* stencilAttachment;
};

// ---- recorded commands ------------------------------------------------------------------------
// One encoded call: the selector's name, its integer and floating arguments in order, and the
// objects it names (retained by the command).
struct EncodedCommand
{
    std::string selector;
    std::vector<int64_t> ints;
    std::vector<double> floats;
    std::vector<Object*> objects;
};

class CommandBuffer;

class CommandEncoder : public Object
{
public:
    ~CommandEncoder() override;
    void EndEncoding();
    bool IsEnded() const { return m_Ended; }
    const std::vector<EncodedCommand>& Commands() const { return m_Commands; }
    CommandBuffer* GetCommandBuffer() const { return m_CommandBuffer; }
    // What kind of encoder made the command list: "render", "compute", "blit", "parallel".
    virtual const char* Kind() const = 0;

protected:
    friend class CommandBuffer;
    friend class ParallelRenderCommandEncoder;
    void Record(const char* selector, std::vector<int64_t> ints, std::vector<Object*> objects = {}, std::vector<double> floats = {});
    // Work the GPU thread performs when the buffer executes (copies, mipmaps, fills).
    void Perform(std::function<void()> work);
    std::vector<std::function<void()>> m_Work;
    CommandBuffer* m_CommandBuffer = nullptr; // not retained: the buffer owns its encoders
    std::vector<EncodedCommand> m_Commands;
    bool m_Ended = false;
};

class RenderCommandEncoder : public CommandEncoder
{
public:
    const char* Kind() const override { return "render"; }
    const RenderPassDescriptor* PassDescriptor() const { return m_Pass; }
    ~RenderCommandEncoder() override;

    void SetRenderPipelineState(RenderPipelineState* state);
    void SetDepthStencilState(DepthStencilState* state);
    void SetStencilReferenceValue(uint32_t value);
    void SetCullMode(CullMode mode);
    void SetFrontFacingWinding(Winding winding);
    void SetDepthBias(float bias, float slopeScale, float clamp);
    void SetTriangleFillMode(TriangleFillMode mode);
    void SetViewport(const Viewport& viewport);
    void SetScissorRect(const ScissorRect& rect);
    void SetVertexBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void SetVertexBufferOffset(size_t offset, uint32_t index);
    void SetVertexBytes(const void* bytes, size_t length, uint32_t index);
    void SetFragmentBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void SetFragmentBufferOffset(size_t offset, uint32_t index);
    void SetFragmentBytes(const void* bytes, size_t length, uint32_t index);
    void SetVertexTexture(Texture* texture, uint32_t index);
    void SetFragmentTexture(Texture* texture, uint32_t index);
    void SetVertexSamplerState(SamplerState* sampler, uint32_t index);
    void SetFragmentSamplerState(SamplerState* sampler, uint32_t index);
    void DrawPrimitives(PrimitiveType type, size_t vertexStart, size_t vertexCount, size_t instanceCount = 1);
    void DrawPrimitivesIndirect(PrimitiveType type, Buffer* indirectBuffer, size_t indirectOffset);
    void DrawIndexedPrimitives(PrimitiveType type, size_t indexCount, IndexType indexType, Buffer* indexBuffer, size_t indexOffset, size_t instanceCount = 1);
    void DrawIndexedPrimitivesIndirect(PrimitiveType type, IndexType indexType, Buffer* indexBuffer, size_t indexOffset, Buffer* indirectBuffer, size_t indirectOffset);

private:
    friend class CommandBuffer;
    friend class ParallelRenderCommandEncoder;
    // A draw of a texture-copy pipeline: its texels are written when the buffer executes
    // (MetalDraws.cpp). Vertices start..start+count, read through the index buffer when given.
    void PerformTextureCopy(PrimitiveType type, size_t start, size_t count, Buffer* indices, IndexType indexType, size_t indexOffset);
    RenderPassDescriptor* m_Pass = nullptr; // retained; its actions run when the buffer executes
    RenderPipelineState* m_Pipeline = nullptr; // the latest set (retained by its command)
    bool m_RunsPassActions = true; // false for the sub-encoders of a parallel encoder
};

class ParallelRenderCommandEncoder : public CommandEncoder
{
public:
    const char* Kind() const override { return "parallel"; }
    ~ParallelRenderCommandEncoder() override;
    // A sub-encoder drawing into the same pass (owned by this encoder).
    mtl::RenderCommandEncoder* MakeRenderCommandEncoder();
    const std::vector<mtl::RenderCommandEncoder*>& SubEncoders() const { return m_Subs; }

private:
    friend class CommandBuffer;
    RenderPassDescriptor* m_Pass = nullptr;
    std::vector<mtl::RenderCommandEncoder*> m_Subs;
};

class ComputeCommandEncoder : public CommandEncoder
{
public:
    const char* Kind() const override { return "compute"; }
    void SetComputePipelineState(ComputePipelineState* state);
    void SetBuffer(Buffer* buffer, size_t offset, uint32_t index);
    void SetBufferOffset(size_t offset, uint32_t index);
    void SetBytes(const void* bytes, size_t length, uint32_t index);
    void SetTexture(Texture* texture, uint32_t index);
    void SetSamplerState(SamplerState* sampler, uint32_t index);
    void DispatchThreadgroups(const Size& groups, const Size& threadsPerGroup);
    void DispatchThreadgroupsIndirect(Buffer* indirectBuffer, size_t indirectOffset, const Size& threadsPerGroup);
};

class BlitCommandEncoder : public CommandEncoder
{
public:
    const char* Kind() const override { return "blit"; }
    // Texel copies need equal texel sizes (the platform's rule); others are refused with a
    // recorded "invalid" command and copy nothing.
    void CopyFromTexture(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, const Origin& sourceOrigin, const Size& sourceSize,
                         Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel, const Origin& destinationOrigin);
    void CopyFromBuffer(Buffer* source, size_t sourceOffset, Buffer* destination, size_t destinationOffset, size_t size);
    void CopyFromBufferToTexture(Buffer* source, size_t sourceOffset, size_t sourceBytesPerRow, size_t sourceBytesPerImage, const Size& sourceSize,
                                 Texture* destination, uint32_t destinationSlice, uint32_t destinationLevel, const Origin& destinationOrigin);
    void CopyFromTextureToBuffer(Texture* source, uint32_t sourceSlice, uint32_t sourceLevel, const Origin& sourceOrigin, const Size& sourceSize,
                                 Buffer* destination, size_t destinationOffset, size_t destinationBytesPerRow, size_t destinationBytesPerImage);
    void GenerateMipmapsForTexture(Texture* texture);
    void FillBuffer(Buffer* buffer, size_t offset, size_t length, uint8_t value);
    void SynchronizeResource(Object* resource);
};

class Drawable;

class CommandBuffer : public Object
{
public:
    ~CommandBuffer() override;

    RenderCommandEncoder* MakeRenderCommandEncoder(RenderPassDescriptor* pass);
    ParallelRenderCommandEncoder* MakeParallelRenderCommandEncoder(RenderPassDescriptor* pass);
    ComputeCommandEncoder* MakeComputeCommandEncoder();
    BlitCommandEncoder* MakeBlitCommandEncoder();

    void Enqueue();
    // Hands the buffer to the device's GPU thread; encoders still open are ended first.
    void Commit();
    void AddCompletedHandler(std::function<void(CommandBuffer*)> handler);
    void PresentDrawable(Drawable* drawable);
    CommandBufferStatus Status() const;
    void WaitUntilCompleted();

    // Encoders in creation order (owned, retained by the buffer).
    const std::vector<CommandEncoder*>& Encoders() const { return m_Encoders; }
    Device* GetDevice() const { return m_Device; }

private:
    friend class CommandQueue;
    friend class Device;
    void Execute();
    Device* m_Device = nullptr;
    std::vector<CommandEncoder*> m_Encoders;
    std::vector<std::function<void(CommandBuffer*)>> m_Completed;
    std::vector<Drawable*> m_Presented;
    struct Sync;
    Sync* m_Sync = nullptr;
};

class CommandQueue : public Object
{
public:
    CommandBuffer* MakeCommandBuffer();
    Device* GetDevice() const { return m_Device; }

private:
    friend class Device;
    Device* m_Device = nullptr;
};

// The drawable of a layer: a texture to render into, presented through a command buffer.
class Drawable : public Object
{
public:
    ~Drawable() override;
    Texture* GetTexture() const { return m_Texture; }
    bool IsPresented() const { return m_Presented; }

private:
    friend class MetalLayer;
    friend class CommandBuffer;
    Texture* m_Texture = nullptr;
    bool m_Presented = false;
    class MetalLayer* m_Layer = nullptr;
};

// The layer a view draws through: hands out drawables of its size and format.
class MetalLayer : public Object
{
public:
    ~MetalLayer() override;
    void SetDevice(Device* device);
    Device* GetDevice() const { return m_Device; }
    PixelFormat pixelFormat = PixelFormatBGRA8Unorm;
    uint32_t drawableWidth = 0, drawableHeight = 0;
    bool framebufferOnly = true;
    // Layer settings the shell chooses; kept as set (the in-memory device composites nothing).
    // The background is RGBA, transparent until set.
    bool presentsWithTransaction = false;
    bool drawsAsynchronously = false;
    float backgroundColor[4] = { 0, 0, 0, 0 };
    // Autoreleased; null without a device or with an empty size.
    Drawable* MakeNextDrawable();
    // Drawables presented so far, and the texture of the newest one (retained by the layer).
    uint64_t PresentedCount() const { return m_PresentedCount; }
    Texture* LastPresentedTexture() const { return m_LastPresented; }

private:
    friend class CommandBuffer;
    void DidPresent(Drawable* drawable);
    Device* m_Device = nullptr;
    uint64_t m_PresentedCount = 0;
    Texture* m_LastPresented = nullptr;
};

// ---- the device -----------------------------------------------------------------------------
class Device : public Object
{
public:
    ~Device() override;

    const std::string& Name() const { return m_Name; }
    bool SupportsFeatureSet(uint32_t featureSet) const;
    bool SupportsTextureSampleCount(uint32_t count) const;
    // respondsToSelector: ("supportsTextureSampleCount:" and the like): whether the device answers
    // a query at all. Older systems' devices lack some; a caller asks before it sends one.
    bool RespondsToSelector(const std::string& selector) const;

    CommandQueue* NewCommandQueue();
    Buffer* NewBufferWithLength(size_t length, uint32_t options);
    Buffer* NewBufferWithBytes(const void* bytes, size_t length, uint32_t options);
    // Null (and nothing allocated) for an empty size, a zero level/sample count or a format the
    // device does not know.
    Texture* NewTextureWithDescriptor(const TextureDescriptor& descriptor);
    // Any text compiles; the library offers every function its source defines with a vertex,
    // fragment or kernel qualifier. An empty source gives null and the error.
    Library* NewLibraryWithSource(const std::string& source, const CompileOptions* options, Error** error);
    RenderPipelineState* NewRenderPipelineStateWithDescriptor(const RenderPipelineDescriptor& descriptor, Error** error);
    ComputePipelineState* NewComputePipelineStateWithDescriptor(const ComputePipelineDescriptor& descriptor, Error** error);
    ComputePipelineState* NewComputePipelineStateWithFunction(Function* function, Error** error);
    DepthStencilState* NewDepthStencilStateWithDescriptor(const DepthStencilDescriptor& descriptor);
    SamplerState* NewSamplerStateWithDescriptor(const SamplerDescriptor& descriptor);

    // ---- the stand-in's own settings (tests and options) ----
    void SetSupportedFeatureSets(const std::vector<uint32_t>& featureSets) { m_FeatureSets = featureSets; }
    void SetSupportedSampleCounts(const std::vector<uint32_t>& counts) { m_SampleCounts = counts; }
    // Every selector is answered unless taken away here (a device of an older system).
    void SetRespondsToSelector(const std::string& selector, bool responds);
    void SetMaxTotalThreadsPerThreadgroup(uint32_t count) { m_MaxThreads = count; }
    // While held, the GPU thread finishes no command buffer: completion handlers wait.
    void HoldCompletion(bool hold);
    // Command buffers committed and completed so far.
    uint64_t CommittedCount() const;
    uint64_t CompletedCount() const;
    // Blocks until every committed command buffer has completed (not while held).
    void WaitUntilIdle();
    // Command buffers of this device not yet destroyed (held by an encoder's owner, the GPU
    // thread or an autorelease pool not yet drained).
    uint64_t LiveCommandBufferCount() const { return m_LiveCommandBuffers.load(); }
    // Misuse the platform's validation layer would report (an encoder made while another is
    // open, a commit with an open encoder, encoding after the end): counted and printed.
    uint64_t ValidationErrorCount() const;
    std::string LastValidationError() const;
    void ReportValidationError(const std::string& message);

private:
    friend Device* CreateSystemDefaultDevice();
    friend class CommandBuffer;
    friend class CommandQueue;
    Device();
    void Submit(CommandBuffer* buffer);
    void GpuThreadMain();
    std::string m_Name;
    std::vector<uint32_t> m_FeatureSets;
    std::vector<uint32_t> m_SampleCounts;
    std::vector<std::string> m_UnansweredSelectors;
    uint32_t m_MaxThreads = 1024;
    std::atomic<uint64_t> m_LiveCommandBuffers{ 0 };
    struct Gpu;
    Gpu* m_Gpu = nullptr;
};

// Whether the device may be created: off unless enabled here or by ORVEX_ENABLE_METAL=1.
void SetMetalEnabled(bool enabled);
bool IsMetalEnabled();
// A new device (+1), or null when Metal is not enabled.
Device* CreateSystemDefaultDevice();

// ---- the framework bundle: descriptor classes looked up by name -------------------------------
class ClassObject
{
public:
    const char* Name() const { return m_Name; }
    // A new instance (+1), as alloc/init or new.
    Object* New() const { return m_Create(); }
    bool HasProperty(const char* property) const;

private:
    friend const ClassObject* ClassNamed(const char*);
    const char* m_Name;
    Object* (*m_Create)();
    const char* const* m_Properties;
};

// Null for a name the framework does not define.
const ClassObject* ClassNamed(const char* name);

// Packs a colour into one texel of a format (clears, and tests building expectations); false
// when the format has no colour packing here (depth, stencil, compressed).
bool PackClearColor(PixelFormat format, const ClearColor& color, unsigned char* texel);
} // namespace mtl
