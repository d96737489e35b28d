// The Metal graphics device: GfxDevice over the Metal interface (Platform/Metal). Frame
// lifecycle with at most four frames in flight, interned render states mapped to Metal
// states (reversed depth), lazily opened render passes whose load actions carry the clears,
// blit copies and readback, buffers and textures in native objects, compute buffers and
// dispatches, and the scratch allocator for per-frame data. Every call comes on the executing
// thread; only the command-buffer completion handler runs elsewhere (the GPU thread).
#pragma once

#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/metal/GpuProgramMetal.h"
#include "Runtime/GfxDevice/metal/MetalConstantStream.h"
#include "Runtime/GfxDevice/metal/MetalFrameState.h"
#include "Runtime/GfxDevice/metal/MetalScratchBuffer.h"

#include <map>
#include <memory>
#include <string>
#include <mutex>
#include <unordered_map>
#include <unordered_set>
#include <vector>

// The application shell's side of Metal rendering: its device, the command queue of its main
// display surface, frame start (acquires the drawable) and frame end (presents the drawables
// into the current command buffer), and the surfaces of its main display. Installed by the
// shell; every hook may be null (no drawables, no shell surfaces).
struct MetalShellServices
{
    void (*initRenderingOnMainDisplay)() = nullptr;
    mtl::Device* (*metalDevice)() = nullptr;            // not retained; null: no Metal device
    mtl::CommandQueue* (*mainCommandQueue)() = nullptr; // not retained
    void (*startFrameRendering)() = nullptr;
    void (*endFrameRendering)() = nullptr;
    RenderSurfaceBase* (*mainColorSurface)() = nullptr;
    RenderSurfaceBase* (*mainDepthSurface)() = nullptr;
    uint64_t (*graphicsMemory)() = nullptr;
    const char* (*systemVersion)() = nullptr; // "major.minor"; null: a current system
    void (*frameTiming)(uint32_t words[8]) = nullptr;                     // the player's frame-timing record
    void (*present)(const struct MetalFrameStatistics& stats) = nullptr; // the delegate's "callbackPresent:"
    // Before a screenshot is read back: the shell points the back buffer at its main display's
    // surfaces, whatever target the frame ended on.
    void (*setBackBufferForScreenshot)() = nullptr;
};
MetalShellServices& GetMetalShellServices();

// Capability bits only this back end reads.
struct MetalCaps
{
    bool hasStoreAndResolve = false;
    bool clearsSurfaceFlagsOnUnbind = false;
    bool hasDepthResolve = false;
    bool hasIndirectArguments = false;
    bool hasTextureUsage = false;
    bool hasBufferOffsetSetters = true; // system 8.3 and later
    bool swapsStencilFaces = false;     // before system 8.1
    bool isSystem8 = true, isSystem9 = true, isSystem10 = true;
    bool isAMD = false, isApple = false, isIntel = false, isNVIDIA = false;
};
const MetalCaps& GetMetalCaps();

// A render surface with its native textures appended.
struct RenderSurfaceMetal : RenderSurfaceBase
{
    mtl::Texture* texture;
    uint32_t surfaceFlags;
    mtl::Texture* resolveTexture;
    mtl::Texture* stencilTexture;
    int32_t depthFormat;
    mtl::Texture* depthResolveTexture;
    mtl::Texture* stencilResolveTexture;
};

// The back end's record of a texture ID: the native texture and its sampler key bytes.
struct TextureMetal
{
    mtl::Texture* texture = nullptr; // retained
    uint8_t samplerKey[8] = {};      // 4 zero bytes, filter, wrap, anisotropy, flags (bit 0 has mips)
};

// Where a buffer's contents live: a region of a native buffer that a scratch allocator
// handed out.
struct BufferStorage
{
    mtl::Buffer* buffer = nullptr;     // retained
    unsigned char* contents = nullptr; // CPU pointer of the region
    uint32_t offset = 0;               // of the region in the native buffer
    uint32_t size = 0;                 // of the region
    uint32_t frame = 0;                // FrameNumber at allocation
};

class BufferMetal : public GfxBuffer
{
public:
    // A buffer that owns storage takes it from a scratch allocator of its own: a dynamic one
    // (nonzero update mode) from up to 16 chunks, 4 of them kept; a static one from a single
    // chunk, its whole size allocated at once. Compute buffers hold 4 more bytes for their
    // counter. A zero size is taken as 1.
    BufferMetal(mtl::Device* device, metal::DeferredChunkQueue* deferred, const BufferDesc& desc, const void* initialData, bool noStorage, bool compute);
    // A buffer over memory another allocator handed out, seen from its chunk's start: owns no
    // storage (the draw ranges carry the memory's offsets).
    explicit BufferMetal(const metal::ScratchAllocation& memory);
    ~BufferMetal() override;
    BufferMetal(const BufferMetal&) = delete;
    BufferMetal& operator=(const BufferMetal&) = delete;

    // CPU pointer of the range [offset, offset + size) (size 0: up to the end), null outside
    // the storage. A dynamic buffer the GPU may still read is first given a new region that
    // starts as a copy of the old one; static buffers are written in place.
    unsigned char* BeginWrite(size_t offset, size_t size);
    // Writes size bytes (0: the whole buffer) from the start and stamps the buffer. A static
    // buffer the GPU may still read gets a new region for it too: a draw already encoded keeps
    // the bytes it was given.
    void Upload(const void* data, size_t size);
    void Stamp(uint32_t f)
    {
        frame = f;
        used = true;
    }
    // A write finished: the GPU may read the contents from this frame on.
    void FinishWrite(uint32_t f)
    {
        Stamp(f);
        mappedOffset = mappedSize = -1;
        replaced = false;
    }
    // The GPU may still read it: not yet known to be finished with the stamped frame.
    bool InFlight() const { return used && frame >= metal::CompletedFrameNumber().load(); }
    // What the allocator was made with (inspection).
    const metal::MetalScratchBuffer* Allocator() const { return m_Allocator.get(); }

    BufferStorage storage;
    uint32_t frame = 0;    // FrameNumber of its last GPU use
    bool used = false;     // the GPU has been given its storage at least once
    std::string label;     // re-applied to fresh storage; empty: none
    // The range a BeginBufferWrite handed out, both -1 when the buffer is not being written.
    int64_t mappedOffset = -1;
    int64_t mappedSize = -1;
    bool replaced = false; // storage was replaced since the last write finished
    bool dynamic = false;  // owns storage and its update mode is nonzero
    bool ownsStorage = false;

private:
    void AllocateStorage();
    void ReleaseStorage();
    // A new region from the allocator that starts as a copy of the old one.
    void ReplaceStorage();
    std::unique_ptr<metal::MetalScratchBuffer> m_Allocator; // null when it owns no storage
    size_t m_RegionSize = 0; // what each region of its own takes
};

// Compute buffers: the first 4 bytes of the storage hold the append/counter value; GPU
// writes are tracked so that CPU reads wait for them.
class ComputeBufferMetal : public BufferMetal
{
public:
    ComputeBufferMetal(mtl::Device* device, metal::DeferredChunkQueue* deferred, size_t count, size_t stride, uint32_t flags);
    ~ComputeBufferMetal() override;

    uint32_t dataOffset = 4; // where the elements start in the storage
    mtl::CommandBuffer* lastWriter = nullptr;    // retained
    mtl::CommandBuffer* counterWriter = nullptr; // retained
    bool pendingWrite = false;
    bool hasCounter = false;
};

// What a draw's pipeline state is made from; zero-filled before it is filled so that it
// compares bytewise.
struct RenderPipelineKey
{
    const GpuProgramMetal* vertexProgram;
    const GpuProgramMetal* fragmentProgram;
    const VertexDeclarationMetal* declaration;
    const void* blend;
    uint32_t channels;
    uint8_t strides[4];
    uint64_t colorFormats[8];
    uint64_t depthFormat;
    uint64_t stencilFormat;
    uint32_t sampleCount;
    uint8_t depthWrite;
    uint8_t stencilPresent;
    uint8_t defaultStream;
    uint32_t firstVertexBuffer;
};

// Engine state objects interned by their bytes; handed out as the interface's opaque state
// pointers.
struct MetalBlendState { BlendStateDesc desc; };
struct MetalDepthState { DepthStateDesc desc; };
struct MetalStencilState { StencilStateDesc desc; };
struct MetalRasterState { RasterStateDesc desc; };

struct ComputeProgramMetal
{
    mtl::Library* library = nullptr;
    mtl::Function* function = nullptr;
    mtl::ComputePipelineState* pipeline = nullptr;
    uint32_t threadGroupSize[3] = { 1, 1, 1 };
};

// What the native getters hand out: the object retained and autoreleased, so it stays valid to
// the end of the caller's autorelease pool even when its owner lets it go first; null for none.
inline void* RetainedAutoreleased(mtl::Object* object) { return object != nullptr ? object->Retain()->Autorelease() : nullptr; }

class GfxDeviceMetal : public GfxThreadableDevice
{
public:
    explicit GfxDeviceMetal(mtl::Device* device, MemLabelIdentifier label = kMemGfxDevice);
    ~GfxDeviceMetal() override;

    void InvalidateState() override;
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override { m_Blend = reinterpret_cast<const MetalBlendState*>(state); }
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilReference(int stencilRef) override;
    void SetSRGBWrite(bool enable) override { m_SRGBWrite = enable; }
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetCullModeOverride(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }
    void SetOddNegativeScale(bool oddNegativeScale) override;
    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    bool IsScissorEnabled() const override { return m_ScissorEnabled; }
    RectInt GetScissorRect() const override { return m_Scissor; }
    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU, TextureWrapMode wrapV,
                            TextureWrapMode wrapW, int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                            int compareMode) override;
    // Writes the values (and textures) a sheet holds into the current constant block of every
    // installed stage; parameters the sheet does not hold keep their values.
    void SetShaderValuesByCopy(const ShaderPropertySheet& sheet) override;
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* parameters[kShaderTypeCount],
                              const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    bool HasActiveProgram(ShaderType stage) override;
    void ReleaseSubProgram(ShaderLab::SubProgram* subProgram) override { DestroySubProgramNow(subProgram); }
    GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key) override { return m_VertexDecls.GetVertexDeclaration(key); }
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override;
    void DrawBuffersIndirect(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, VertexDeclaration* declaration,
                             PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset, uint32_t channels) override;
    void DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount) override;
    void DrawWithoutVerticesIndirect(PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset) override;
    void DrawIndexedWithoutVertices(PrimitiveTopology topology, GfxBuffer* indices, int indexCount, int instanceCount, int firstIndex) override;
    void DrawIndexedWithoutVerticesIndirect(PrimitiveTopology topology, GfxBuffer* indices, ComputeBufferID args, uint32_t argsOffset) override;
    void ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveColorTarget(int index) override;
    RenderSurfaceBase* GetActiveDepthTarget() override { return m_Targets.depth; }
    int GetActiveTargetCount() override { return m_Targets.colorCount; }
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    int SurfaceRecordSize(bool) const override { return static_cast<int>(sizeof(RenderSurfaceMetal)); }
    bool CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroySurfaceOnDevice(RenderSurfaceBase* surface) override;
    void CopySurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags) override;
    void AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dim) override;
    void ReleaseNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t size, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, int usageMode, TextureColorSpace colorSpace) override;
    void UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                               TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format, int mipCount,
                           uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format, int mipCount,
                         uint32_t uploadFlags) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, TextureFormat format,
                              int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount, TextureFormat format,
                                int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    // Every upload kind (2 2D, 3 3D, 4 cube, 5 2D array, 6 cube array): creates the texture when
    // the ID has none of that shape, then writes each image's levels from the data it holds.
    void UploadTexture(TextureID texture, int kind, TextureFormat format, const uint8_t* data, size_t size, int width, int height, int depth,
                       int mipCount, TextureColorSpace colorSpace);
    void CopyDepthToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;

    // ---- system surfaces and the final blit (the system rendering surfaces glue)
    struct SystemSurfaceDesc
    {
        int32_t width, height, depth, extra;
        int32_t samples;
        uint8_t backBuffer;
    };
    // Fills (allocating when null) a surface record and its real copy for a system surface;
    // with flag 0x40 (no target) only its size and kind are kept.
    RenderSurfaceBase* CreateSystemSurface(RenderSurfaceBase* surface, bool color, int dimension, TextureID texture, mtl::PixelFormat format,
                                           uint32_t flags, const SystemSurfaceDesc& desc);
    // Registers a native texture under the ID (a new one when null or 0); returns the ID.
    TextureID RegisterSystemTexture(TextureID* texture, mtl::Texture* native);
    void SetFinalBlitDestination(mtl::Texture* destination);
    mtl::Texture* GetFinalBlitDestination() const;
    void FinalBlit(TextureID texture);
    // Draws slice/level of source into the destination's slice/level, converting formats.
    void FinalBlitTexture(mtl::Texture* source, int srcSlice, int srcLevel, int dstSlice, int dstLevel);
    void DeleteTexture(TextureID texture) override;
    // Registers under the ID the process's one 4 x 4 RGBA8 placeholder texture (made on first
    // use), sampled with filter 1, wrap 1, anisotropy 1 and no flags.
    void CreatePlaceholderTexture(TextureID id);
    // The texture registered under the ID, retained and autoreleased (it outlives a removal of
    // the ID until the thread's innermost pool drains), or null.
    mtl::Texture* FindTexture(TextureID id);
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    bool IsFrameEndDeferred() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override { m_InsideFrame = false; }
    void PresentFrame() override;
    bool IsValidState() override { return true; }
    void Finish() override {}
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override;
    void PrepareStateForDraw() override;
    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void RecreateDeviceResources() override {}
    void* GetNativeDevice() override { return m_Device; }
    void* GetNativeTextureHandle(TextureID texture) override;
    void* GetNativeVertexBuffer(GfxBuffer* buffer) override;
    void* GetNativeIndexBuffer(GfxBuffer* buffer) override { return GetNativeVertexBuffer(buffer); }
    void* GetNativeComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override { return m_RandomWriteMax >= 0; }
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units, const uint32_t* samplers,
                               int bufferCount, const ComputeBufferID* buffers, const int* bindings, const int64_t* counterBindings, int randomWriteCount,
                               const TextureID* randomWriteTextures, const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                               const int64_t* randomWriteCounterBindings) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args, uint32_t argsOffset) override;
    void WriteComputeConstants(int count, ConstantBufferHandle* constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                               const uint32_t* offsets, const int* bindPoints) override;
    void* GetNativeExtra() override { return nullptr; }
    bool SetActiveDisplay(int) override { return false; }
    DynamicVBO* CreateDynamicVBO() override;
    void ApplyRenderTargets(const RenderTargetBinding& binding) override;

    // ---- The device's own four operations, after the threadable base's two. They keep their
    // places for services of this back end alone, as the interface keeps ReservedOperation;
    // each answers null, and nothing asks them yet (docs/metal-back-end.md).
    virtual void* ReservedMetalOperation1() { return nullptr; }
    virtual void* ReservedMetalOperation2() { return nullptr; }
    virtual void* ReservedMetalOperation3() { return nullptr; }
    virtual void* ReservedMetalOperation4() { return nullptr; }

    // ---- Metal-specific services
    mtl::Device* GetMetalDevice() const { return m_Device; }
    mtl::CommandBuffer* GetCurrentCommandBuffer() const { return m_Command.commandBuffer; }
    mtl::RenderCommandEncoder* GetCurrentRenderEncoder() const { return m_Command.renderEncoder; }
    mtl::ComputeCommandEncoder* GetCurrentComputeEncoder() const { return m_Command.computeEncoder; }
    bool IsPassOpen() const { return m_PassOpen; }
    // Passes opened while this is on encode through a parallel render encoder, drawing into
    // one sub-encoder of it. The device itself never turns it on.
    void SetParallelRenderEncoding(bool on) { m_Command.parallel = on; }
    mtl::ParallelRenderCommandEncoder* GetCurrentParallelEncoder() const { return m_Command.parallelEncoder; }
    // The compute buffer of an ID (null when none).
    ComputeBufferMetal* ComputeBuffer(ComputeBufferID id);
    void BeginRenderPass(uint32_t clearFlags, const float color[4], int stencil, float depth);
    void EnsureRenderPass();
    void EndRenderPass();
    void EndEncoder();
    void EndComputeEncoder();
    void EnsureCommandBuffer();
    // Reads a rectangle of a surface into image (RGBA8 code 4, RGBA16F 17, RGBA32F 20, else 14).
    bool ReadPixels(RenderSurfaceBase* surface, int x, int y, int width, int height, ImageReference& image);
    metal::MetalScratchBuffer& GetScratch() { return *m_Scratch; }
    metal::DeferredChunkQueue& GetDeferredChunks() { return m_Deferred; }
    DepthBufferFormat GetDefaultDepthFormat() const { return m_DefaultDepthFormat; }
    metal::FrameSemaphore& GetFrameSemaphore() { return m_FrameSemaphore; }
    // The depth-stencil state for the current depth and stencil states (created on a miss).
    mtl::DepthStencilState* GetDepthStencilState(bool depthPresent, bool stencilPresent);
    mtl::SamplerState* GetSamplerState(const uint8_t key[8]);
    size_t DepthStencilCacheSize() const { return m_DepthStencilCache.size(); }
    size_t RenderPipelineCacheSize() const { return m_PipelineCache.size(); }
    size_t ComputePipelineCacheSize() const { return m_ComputePipelineCache.size(); }
    metal::MetalConstantStream& GetConstantStream() { return *m_Constants; }
    // The pipeline state for a key (made, logged and cached, also when null, on a miss).
    mtl::RenderPipelineState* GetRenderPipeline(const RenderPipelineKey& key);
    // Fills the pipeline key of a draw and sets pipeline, depth-stencil, raster state,
    // constants and textures on the encoder; false: the draw must be skipped.
    bool PrepareDraw(const VertexDeclarationMetal* declaration, const VertexStreamBinding* streams, int streamCount, uint32_t channels,
                     RenderPipelineKey& key);
    // Binds a buffer at a slot of an encoder kind (0 compute, 1 vertex, 2 fragment), sending
    // only what changed.
    void BindBuffer(int kind, mtl::Buffer* buffer, size_t offset, int slot);
    bool BindTexture(int stage, int textureSlot, int samplerSlot, TextureID texture);
    // BindTexture, falling back to the built-in default texture when the ID has no record.
    void BindTextureOrDefault(int stage, int textureSlot, int samplerSlot, TextureID texture);
    void BindComputeBuffer(ComputeBufferID buffer, int slot, int kind, bool writes);
    // The stand-in of the default vertex stream (four floats 1.0) for channels no stream has.
    mtl::Buffer* GetDefaultStreamBuffer() const { return m_DefaultStream; }

private:
    // A slot holds a texture or a buffer, never both.
    void SetRandomWriteTarget(int index, TextureID texture, ComputeBufferID buffer);
    // Opens a compute encoder for the program when none is open and sets its pipeline.
    void PrepareDispatch(ComputeProgramMetal* program);
    struct MetalCommandState
    {
        mtl::CommandBuffer* commandBuffer = nullptr; // retained
        mtl::ParallelRenderCommandEncoder* parallelEncoder = nullptr;
        mtl::RenderCommandEncoder* renderEncoder = nullptr;
        mtl::ComputeCommandEncoder* computeEncoder = nullptr;
        bool parallel = false;
        mtl::RenderPassDescriptor* passDescriptor = nullptr; // retained until the pass ends
    };
    void CommitFrame();
    void StartNextFrame();
    // Load actions of the current colour 0 and depth, on the surfaces and in the setup, become
    // load, so that the next pass keeps what the targets hold.
    void KeepTargetContents();
    RectInt ConvertRect(const RectInt& rect);
    void ApplyPendingViewportAndScissor();
    void ClearWithQuad(uint32_t flags, const float color[4]);
    void CreateDepthResolveTextures(RenderSurfaceMetal* surface);
    void ReleaseBlitAndClearResources();
    struct FinalBlitter;
    struct ClearResources;
    // Their types are complete only in the blit file: the deleters are defined there, so the
    // device's constructor and destructor need not see them.
    struct FinalBlitterDeleter
    {
        void operator()(FinalBlitter* blitter) const;
    };
    struct ClearResourcesDeleter
    {
        void operator()(ClearResources* resources) const;
    };
    std::unique_ptr<FinalBlitter, FinalBlitterDeleter> m_FinalBlitter;
    std::unique_ptr<ClearResources, ClearResourcesDeleter> m_ClearResources;
    void CopyTextures(TextureID source, TextureID destination, int srcSlice, int srcLevel, int dstSlice, int dstLevel, int slices, int levels,
                      bool region, int sx, int sy, int width, int height, int dx, int dy);
    // Waits until a GPU writer of a compute buffer has finished (committing the frame's
    // command buffer early when the writer is still being encoded); releases the reference.
    void WaitForWriter(ComputeBufferMetal* buffer, mtl::CommandBuffer*& writer);
    TextureMetal* TextureRecord(TextureID id);
    // The ID's record, taken from the texture pool and registered when it has none; null when
    // the map cannot keep it.
    TextureMetal* EnsureTextureRecord(TextureID id);
    // The map operations: replace (or register) the ID's texture, keeping its sampler bytes;
    // release its texture and give its record back to the pool.
    void RegisterTexture(TextureID id, mtl::Texture* texture);
    void RemoveTexture(TextureID id);
    mtl::Texture* NewSurfaceTexture(const RenderSurfaceBase& surface, mtl::PixelFormat format, uint32_t samples);
    void WriteParameters(int stage, const ProgramParamLayout& layout, const uint8_t* values);
    void RebuildBuiltinTable();
    void ApplyRasterState(mtl::RenderCommandEncoder* encoder);
    void BindVertexStreams(const RenderPipelineKey& key, const VertexStreamBinding* streams, int streamCount, int baseVertex);
    void CountDraw(PrimitiveTopology topology, int count, int vertices, int instances);
    mtl::ComputePipelineState* GetComputePipeline(mtl::Function* function);
    // The argument buffer of an indirect call and where its arguments start.
    ComputeBufferMetal* IndirectArguments(ComputeBufferID id, uint32_t argsOffset, size_t* offset);

    mtl::Device* m_Device; // retained
    mtl::CommandQueue* m_OwnQueue = nullptr; // retained; used when the shell has no queue
    MetalCommandState m_Command;
    bool m_PassOpen = false;
    RenderTargetBinding m_Targets;
    RenderSurfaceMetal* m_BackColor = nullptr;
    RenderSurfaceMetal* m_BackDepth = nullptr;
    metal::FrameSemaphore m_FrameSemaphore{ 0, 4 };
    int64_t m_AcquiredFrame = -1;

    std::map<std::string, std::unique_ptr<MetalBlendState>> m_BlendStates;
    std::map<std::string, std::unique_ptr<MetalDepthState>> m_DepthStates;
    std::map<std::string, std::unique_ptr<MetalStencilState>> m_StencilStates;
    std::map<std::string, std::unique_ptr<MetalRasterState>> m_RasterStates;
    const MetalBlendState* m_Blend = nullptr;
    const MetalDepthState* m_Depth = nullptr;
    const MetalStencilState* m_Stencil = nullptr;
    const MetalRasterState* m_Raster = nullptr;
    int m_StencilRef = -1;
    std::map<std::string, mtl::DepthStencilState*> m_DepthStencilCache;
    std::map<std::string, mtl::SamplerState*> m_SamplerCache;
    bool m_RasterDirty = true, m_DepthStencilDirty = true, m_RebindTextures = true;
    // 1 from start-up on: every buffer bind is sent, and invalidation empties the cache of the
    // render kinds (1 and 2) only; 0 would let a bind of the bound buffer be skipped.
    int m_ForceBufferRebind = 1;
    DepthBufferFormat m_DefaultDepthFormat = kDepthFormat24;

    RectInt m_Viewport, m_Scissor, m_PendingViewport, m_PendingScissor;
    bool m_ScissorEnabled = false;
    bool m_OddNegativeScale = false, m_Wireframe = false, m_SRGBWrite = false;
    TextureID m_BoundTextures[kShaderTypeCount][32] = {};
    GpuProgram* m_Programs[kShaderTypeCount] = {};
    const ProgramParamLayout* m_Layouts[kShaderTypeCount] = {};
    struct BuiltinEntry
    {
        uint32_t stageMask = 0;
        const BuiltinMatrixBinding* binding[kShaderTypeCount] = {};
        int bufferIndex[kShaderTypeCount] = {};
    } m_Builtins[6];
    VertexDeclarationCacheMetal m_VertexDecls;
    std::map<std::string, mtl::RenderPipelineState*> m_PipelineCache;
    std::map<mtl::Function*, mtl::ComputePipelineState*> m_ComputePipelineCache;
    mtl::RenderPipelineState* m_CurrentPipeline = nullptr;
    mtl::ComputePipelineState* m_CurrentComputePipeline = nullptr;
    struct BoundBuffer
    {
        mtl::Buffer* buffer = nullptr;
        int64_t offset = -1;
    } m_BoundBuffers[3][31];

    std::unordered_map<ComputeBufferID, ComputeBufferMetal*> m_ComputeBuffers;
    ComputeProgramMetal* m_ComputeProgram = nullptr;
    TextureID m_RandomWriteTextures[8] = {};
    ComputeBufferID m_RandomWriteBuffers[8] = {};
    int m_RandomWriteMax = -1;

    mtl::Buffer* m_DefaultStream = nullptr;
    metal::DeferredChunkQueue m_Deferred;
    std::unique_ptr<metal::MetalScratchBuffer> m_Scratch;
    std::unique_ptr<metal::MetalConstantStream> m_Constants;
    struct UploadCounts
    {
        int32_t vertexUploads = 0, vertexBytes = 0, indexUploads = 0, indexBytes = 0;
    } m_Uploads;
    void CountUpload(const GfxBuffer* buffer, size_t bytes);
    std::mutex m_OwnedTexturesLock;
    std::unordered_set<TextureID> m_OwnedTextures; // IDs whose records this device registered
};

// The Metal device on the executing thread (null when none exists).
GfxDeviceMetal* GetExecutingGfxDeviceMetal();
// What a present hands the application delegate: the player's frame timing (eight words),
// then the frame's counters.
struct MetalFrameStatistics
{
    uint32_t timing[8];
    int32_t drawCalls, batches, triangles, vertices;
    int32_t vertexUploads, vertexUploadBytes, indexUploads, indexUploadBytes;
};
// The player's frame-timing record, the eight words a present's statistics start with: frame
// count, render frame count, delta time, unscaled delta time, smooth delta time, time scale
// (floats as their bits) and the real time since start-up (a double over two words). All zero
// while there is no time manager. The shell installs it as the frameTiming hook.
void GetPlayerFrameTiming(uint32_t words[8]);
// Device creation's Metal branch: null when the shell has no Metal device.
GfxDeviceMetal* CreateGfxDeviceMetal();
// The executing device's current command buffer (autoreleased), for the shell's present.
mtl::CommandBuffer* GetCurrentMetalCommandBuffer();
// Installs CreateGfxDeviceMetal as device creation's Metal branch.
void RegisterMetalDeviceCreation();

// Engine code → Metal value tables of the state mapping.
mtl::CompareFunction MetalDepthCompare(int engineCode);   // reversed depth
mtl::CompareFunction MetalStencilCompare(int engineCode);
mtl::StencilOperation MetalStencilOperation(int engineCode);
mtl::BlendFactor MetalBlendFactor(int engineCode);
mtl::PixelFormat MetalRenderTextureFormat(RenderTextureFormat format, bool sRGB);
// Texture format code of uploaded data → the pixel format it is stored in (invalid: none here).
mtl::PixelFormat MetalTextureFormat(TextureFormat format, bool sRGB);
// The colour formats a texture copy can convert into by drawing (the others take a view).
bool IsMetalRenderableFormat(mtl::PixelFormat format);
// The texture format code uploaded data of a format is converted to before it is stored (2 to
// 13; 3, 5 and 8 to 4); the format itself when it is stored as it comes.
TextureFormat MetalUploadDataFormat(TextureFormat format);
// Whether the Metal device takes a texture format code as it is (ASTC only with feature set 1).
bool IsMetalTextureFormatSupported(TextureFormat format, bool astc);
// Texture format code of read-back pixels: RGBA8 4, RGBA16F 17, RGBA32F 20, others 14.
int MetalReadbackImageFormat(mtl::PixelFormat format);
// The smallest width and height a texture copy of the format takes (its block, PVRTC's footprint).
uint32_t GetMetalMinimumCopySize(mtl::PixelFormat format);
