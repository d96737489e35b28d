// The OpenGL ES back end of the graphics device: GfxDeviceGLES over OpenGL ES 2.0 and 3.x (and
// desktop OpenGL 3.2-4.5) through GLInterfaceGLES. Runs on the thread that owns its GL context.
//
// Done here: context registry and make-current, deduplicated state objects, viewport and scissor,
// render surfaces and framebuffers with load and store actions, textures (2D, cube, 3D uploads,
// sampling, copies), buffers with orphaning through the buffer pool, vertex declarations and
// ranged draws, GLSL programs with built-in matrices and parameter buffers, readback,
// screenshots, resolves, plug-in error checks and debug labels.
// Compute, memory barriers (the one barrier path, draws included) and transform-feedback
// skinning live in ComputeGLES and TransformFeedbackSkinningGLES. Sparse textures, multiview,
// VR-owned surfaces, values set by copy from a property sheet and CPU decoding of compressed
// formats the GPU lacks are here too. Not done here: PVRTC and crunched formats the GPU lacks
// (no decoder; left empty).
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/VertexDeclarationCache.h"
#include "Runtime/GfxDevice/opengles/GLESFramebuffers.h"
#include "Runtime/GfxDevice/opengles/GLInterfaceGLES.h"
#include "Runtime/GfxDevice/opengles/UniformBufferSetGLES.h"

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

class DataBufferGLES;
class GlslGpuProgramGLES;
class BlitProgramGLES;
class ComputeGLES;
class TransformFeedbackSkinningGLES;

// What the device asks of the shell for its context and present; installed by the shell's GL
// glue. A null hook falls back to the EAGL stand-in's current context.
struct GLESShellHooks
{
    bool (*initContext)() = nullptr;
    bool (*acquireContext)() = nullptr;
    void (*releaseContext)() = nullptr;
    void (*presentFrame)(const GfxDeviceStats& stats) = nullptr;
    void (*destroyBlitProgram)() = nullptr;
    bool (*checkContextLost)(bool* lost) = nullptr;
    bool (*isValidState)() = nullptr; // none installed: always valid
};
GLESShellHooks& GetGLESShellHooks();
int GetRequestedGLLevel();

GfxDevice* CreateGfxDeviceGLES(RendererKind kind);
// The texture at colour attachment 0 of a framebuffer object made outside the engine (a VR
// device's swap chain); 0 when nothing is attached there or the device is not a GLES one. On the
// thread that owns the device's context.
uint32_t GLESGetFramebufferColorTexture(GfxDevice& device, uint32_t framebuffer);
// The level CreateGfxDeviceGLES asks for: 8 → 1, 17 → 12, 11 → from the shell's API code.
int RequestedLevelForRenderer(RendererKind kind, int selectedAPI);

struct DeviceBlendState
{
    BlendStateDesc desc;
    uint16_t srcColor[kMaxSupportedRenderTargets], dstColor[kMaxSupportedRenderTargets];
    uint16_t srcAlpha[kMaxSupportedRenderTargets], dstAlpha[kMaxSupportedRenderTargets];
    uint16_t opColor[kMaxSupportedRenderTargets], opAlpha[kMaxSupportedRenderTargets];
    uint16_t equationKind[kMaxSupportedRenderTargets];
    uint8_t blendingNeeded;
};
struct DeviceDepthState
{
    uint8_t write;
    uint8_t func;
    uint16_t glFunc;
};
struct DeviceStencilState : GLStencilStateGLES
{
};
struct DeviceRasterState
{
    RasterStateDesc desc;
};

class BufferGLES : public GfxBuffer
{
public:
    DataBufferGLES* m_Data = nullptr;
    int m_Usage = 0;
    std::vector<uint8_t> m_Staging;
    bool m_Mapped = false;
    uint64_t m_WriteOffset = 0;
};

class VertexDeclarationGLES : public VertexDeclaration
{
public:
    explicit VertexDeclarationGLES(const VertexLayoutKey& key) : m_Key(key) {}
    VertexLayoutKey m_Key;
};

class VertexDeclarationCacheGLES : public VertexDeclarationCache
{
public:
    ~VertexDeclarationCacheGLES() override { Clear(); }
    VertexDeclaration* CreateVertexDeclaration(const VertexLayoutKey& key) override { return new VertexDeclarationGLES(key); }
    void DestroyVertexDeclaration(VertexDeclaration* declaration) override { delete declaration; }
};

template<class T>
struct BytewiseLess
{
    bool operator()(const T& a, const T& b) const { return std::memcmp(&a, &b, sizeof(T)) < 0; }
};

class GfxDeviceGLES : public GfxThreadableDevice
{
public:
    GfxDeviceGLES();
    ~GfxDeviceGLES() override;
    virtual bool Init(int level);

    GLInterfaceGLES& GetGL() { return m_GL; }
    ContextRegistryGLES& GetContextRegistry() { return *m_Registry; }
    bool HasContextRegistry() const { return m_Registry != nullptr; }
    FramebufferCacheGLES& GetFramebufferCache() { return m_Registry->CurrentFramebufferCache(); }
    void ClearThroughState(bool color, bool depth, bool stencil, const float colorValue[4], float depthValue, int stencilValue);
    // Clears the bound framebuffer's colour attachments whose bits are set, each on its own (ES 3).
    void ClearColorTargets(uint32_t attachmentMask, const float colorValue[4]);
    void QueueMipmaps(RenderSurfaceBase* surface) { m_MipmapQueue.push_back(surface); }
    void GenerateQueuedMipmaps();
    void SetTexture(GLuint name, GLenum target, int unit, int samplerKind);
    TextureRecordGLES* FindOrCreateTextureRecord(TextureID id, GLenum target);
    BlitProgramGLES& GetBlitProgram();
    void ResetDeviceState();
    GlslGpuProgramGLES* GetCurrentProgram() const { return m_CurrentProgram; }
    UniformBufferSetGLES& GetUniformBuffers() { return m_UniformBuffers; }
    // The GL buffer an indirect draw takes its size bytes of arguments from at offset: a compute
    // buffer of the compute side, whose writes the draw then waits for (the command barrier joins
    // the draw's barrier mask). 0 when the ID has no buffer or the arguments do not fit.
    GLuint PrepareIndirectDrawArguments(ComputeBufferID args, uint32_t offset, uint32_t size);
    // Wraps the shell's GL objects as back-buffer surfaces (the rendering surfaces glue).
    RenderSurfaceBase* CreateBackBufferSurface(RenderSurfaceBase* surface, bool color, GLuint textureName, GLuint renderbuffer, int formatIndex,
                                               int width, int height, int samples);
    RenderSurfaceBase* CreatePlaceholderSurface(bool color, int width, int height);
    // A VR-owned surface's texture from the VR device's plug-in; true when it made it.
    bool CreateVRSurfaceTexture(RenderSurfaceGLES* surface, TextureRecordGLES* record);
    void ForgetTextureUnitBindings(GLuint name);
    void ReleaseSurfaceGLObjects(RenderSurfaceGLES* surface);
    void FreeTextureRecords(bool deleteGLTextures);
    void CreateColorSurfaceStorage(RenderSurfaceGLES* surface);
    // A single-sampled colour target of the source's size that a multisampled source resolves
    // into when it cannot be read or copied directly; released right after use.
    RenderSurfaceGLES* CreateTemporaryResolveTarget(const RenderSurfaceBase* source, int formatIndex);
    void ReleaseTemporaryResolveTarget(RenderSurfaceGLES* target);
    void ResolveSurface(RenderSurfaceBase* source, RenderSurfaceBase* destination);
    bool NeedsResolve(const RenderSurfaceBase* source, const RenderSurfaceBase* destination);
    int SurfaceFormatIndex(const RenderSurfaceBase* surface);

    // ---- GfxDevice
    void InvalidateState() override;
    void BeginPluginEvent() override;
    void EndPluginEvent() override;
    int GetDeviceLevel() const override { return m_GL.m_Level; }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool) override {}
    void BlendBarrier() override;
    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilReference(int stencilRef) override;
    void SetSRGBWrite(bool enable) override
    {
        m_SRGBWriteRequested = enable;
        ApplySRGBWrite();
    }
    bool IsSRGBWriteApplied() const { return m_SRGBWriteApplied; }
    // Linear colour space asks the framebuffer writes to convert to sRGB where they can.
    void SetColorSpaceLinear(bool linear) override;
    bool GetColorSpaceLinear() const { return m_ColorSpaceLinear; }
    bool GetSRGBWrite() override;
    void SetInvertCulling(bool invert) override;
    void SetCullModeOverride(int cullMode) override;
    void SetWireframe(bool) override {}
    bool GetWireframe() const override { return false; }
    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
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
    void SetShaderValuesByCopy(const ShaderPropertySheet& sheet) override;
    void WriteConstantBuffer(int nameID, int size, const void* data) override;
    void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* parameters[kShaderTypeCount],
                              const uint8_t* parameterBuffers[kShaderTypeCount]) override;
    bool HasActiveProgram(ShaderType stage) override;
    void ReleaseSubProgram(ShaderLab::SubProgram* subProgram) override { DestroySubProgramNow(subProgram); }
    void DestroyGpuProgram(GpuProgram* program) override;
    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key) override { return m_VertexDeclarations.GetVertexDeclaration(key); }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override;
    void DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount) override;
    void DrawIndexedWithoutVertices(PrimitiveTopology topology, GfxBuffer* indices, int indexCount, int instanceCount, int firstIndex) override;
    void DrawBuffersIndirect(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, VertexDeclaration* declaration,
                             PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset, uint32_t channels) override;
    void DrawWithoutVerticesIndirect(PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset) override;
    void DrawIndexedWithoutVerticesIndirect(PrimitiveTopology topology, GfxBuffer* indices, ComputeBufferID args, uint32_t argsOffset) override;
    void SetStereoEye(int eye) override;
    void EndStereoEye(int eye) override;
    void ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    // A depth blit of the active depth buffer into the depth surface (the colour is unused).
    void CopyDepthToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    RenderSurfaceBase* GetActiveColorTarget(int index) override;
    RenderSurfaceBase* GetActiveDepthTarget() override;
    int GetActiveTargetCount() override;
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    int SurfaceRecordSize(bool) const override { return static_cast<int>(sizeof(RenderSurfaceGLES)); }
    bool CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroySurfaceOnDevice(RenderSurfaceBase* surface) override;
    void AliasSurfaceOnDevice(RenderSurfaceBase* surface, TextureID previous) override;
    void AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dim) override;
    void ReleaseNativeTexture(TextureID texture) override;
    void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t size, int width, int height, TextureFormat format,
                         int mipCount, uint32_t uploadFlags, int usageMode, TextureColorSpace colorSpace) override;
    void UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                               TextureFormat format, TextureColorSpace colorSpace) override;
    void UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format,
                           int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
                         int mipCount, uint32_t uploadFlags) override;
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, TextureFormat format,
                              int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount, TextureFormat format,
                                int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, int* tileX, int* tileY) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size, int rowPitch) override;
    struct SparseTextureGLES
    {
        int width, height;
        TextureFormat format;
        int tileWidth, tileHeight, tileDepth;
        int sparseLevels;
        int formatIndex;
    };
    // The sparse entries live in one table of the texture side, emptied when a device goes.
    const SparseTextureGLES* FindSparseTexture(TextureID texture) const;
    static void ForgetSparseTextures();
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                           TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    bool IsFrameEndDeferred() const override { return true; }
    void BeginFrame() override;
    void EndFrame() override;
    void PresentFrame() override;
    bool IsValidState() override { return GetGLESShellHooks().isValidState == nullptr || GetGLESShellHooks().isValidState(); }
    bool TryRecoverDevice() override;
    void Flush() override { m_GL.gl.glFlush(); }
    void Finish() override { m_GL.gl.glFinish(); }
    void TakeDeviceOwnership() override;
    void GiveUpDeviceOwnership() override;
    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override;
    void PrepareStateForDraw() override;
    void SetActiveContext(void* context) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    void RecreateDeviceResources() override;
    RenderTextureFormat GetDefaultTargetFormat() override;
    RenderTextureFormat GetDefaultHdrTargetFormat() override;
    void* GetNativeTextureHandle(TextureID texture) override;
    void* GetNativeVertexBuffer(GfxBuffer* buffer) override;
    void* GetNativeIndexBuffer(GfxBuffer* buffer) override { return GetNativeVertexBuffer(buffer); }
    DynamicVBO* CreateDynamicVBO() override;
    void ApplyRenderTargets(const RenderTargetBinding& binding) override;

    // ---- Compute and memory barriers (GfxDeviceGLESCompute.cpp, over ComputeGLES)
    void* GetNativeComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size) override;
    void GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size) override;
    void SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value) override;
    void CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset) override;
    void SetRandomWriteTargetTexture(int index, TextureID texture) override;
    void SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) override;
    void ClearRandomWriteTargets() override;
    bool HasActiveRandomWriteTarget() const override;
    ComputeProgramHandle CreateComputeProgram(const uint8_t* code, size_t size) override;
    void DestroyComputeProgram(ComputeProgramHandle& program) override;
    void BindComputeProgramResources(ComputeProgramHandle program, const ComputeProgramKernel* kernel, const void* constantBuffers,
                                     const void* uniforms, bool merge) override;
    void CreateComputeConstants(int count, const uint32_t* sizes, ConstantBufferHandle* out) override;
    void DestroyComputeConstants(int count, ConstantBufferHandle* constants) override;
    void CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags) override;
    void DestroyComputeBuffer(ComputeBufferID buffer) override;
    void SetComputeUniform(ComputeProgramHandle program, const ComputeParameterDesc& parameter, size_t size, const void* data) override;
    void WriteComputeConstants(int count, ConstantBufferHandle* constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                               const uint32_t* offsets, const int* bindPoints) override;
    void ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units, const uint32_t* samplers,
                               int bufferCount, const ComputeBufferID* buffers, const int* bindings, const int64_t* counterBindings, int randomWriteCount,
                               const TextureID* randomWriteTextures, const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                               const int64_t* randomWriteCounterBindings) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args, uint32_t argsOffset) override;
    ComputeGLES& GetCompute();
    // The storage-buffer pairs that follow a value buffer's textures, bound for the current program.
    void ApplyStorageBufferBindings(const uint8_t* pairs);

    // ---- Transform-feedback GPU skinning (TransformFeedbackSkinningGLES.cpp)
    GPUSkinPoseBuffer* CreateSkinPoseBuffer() override;
    void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void WriteSkinPoses(GPUSkinPoseBuffer* buffer, const SkinningRequest& request) override;
    void SkinVerticesOnGPU(const VertexStreamBinding& source, GfxBuffer* skinStream, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                           int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool flush) override;
    TransformFeedbackSkinningGLES& GetSkinning();

private:
    void ShutdownSkinning();
    void ReleaseCompute();
    void PrepareComputeStateForDraw();
    // A texture that a shader wrote through an image binding is read (sampled: the texture-fetch
    // barrier kind; uploaded over: the texture-update kind): the next draw or dispatch waits for
    // the write.
    void NoteTextureRead(const TextureRecordGLES& record, int barrierKind);
    // A surface's texture that a shader may have written is about to be written or read outside
    // a draw (a resolve, a copy): the barrier of that kind is issued at once.
    void IssueSurfaceBarrierNow(const RenderSurfaceBase* surface, int barrierKind);
    struct ComputeDeleter
    {
        void operator()(ComputeGLES* compute) const;
    };
    struct SkinningDeleter
    {
        void operator()(TransformFeedbackSkinningGLES* skinning) const;
    };
    std::unique_ptr<ComputeGLES, ComputeDeleter> m_Compute;
    std::unique_ptr<TransformFeedbackSkinningGLES, SkinningDeleter> m_Skinning;
    void EnsureBufferStorage(BufferGLES* buffer, uint64_t size);
    void SetupVertexAttributes(uint32_t channels, const VertexDeclarationGLES* declaration, const VertexStreamBinding* streams, int baseVertex,
                               int streamCount, int vertexCount);
    void UploadBuiltinMatrices();
    void CheckGeometryTopology(PrimitiveTopology topology);
    void MarkDrawBuffersUsed(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount);
    void ApplyFrontFace();
    void ApplySRGBWrite();
    void ApplyBlendState(const DeviceBlendState* state);
    // Kept out of line: inlined, its loop makes the check every draw goes through above save
    // three more registers on the common single-target path.
    [[gnu::noinline]] void ApplyBlendStatePerTarget(const DeviceBlendState* state, int targets);
    void ApplyRasterState(const DeviceRasterState* state);
    void ApplyDepthState(const DeviceDepthState* state);
    bool CopyTextureChecked(TextureID source, TextureID destination, TextureRecordGLES*& src, TextureRecordGLES*& dst);

    GLInterfaceGLES m_GL;
    ContextRegistryGLES* m_Registry = nullptr;
    std::set<DeviceBlendState, BytewiseLess<DeviceBlendState>> m_BlendStates;
    std::set<DeviceDepthState, BytewiseLess<DeviceDepthState>> m_DepthStates;
    std::set<DeviceStencilState, BytewiseLess<DeviceStencilState>> m_StencilStates;
    std::set<DeviceRasterState, BytewiseLess<DeviceRasterState>> m_RasterStates;
    const DeviceBlendState* m_CurrentBlend = nullptr;
    const DeviceDepthState* m_CurrentDepth = nullptr;
    const DeviceStencilState* m_CurrentStencil = nullptr;
    const DeviceRasterState* m_CurrentRaster = nullptr;
    const DeviceBlendState* m_AppliedBlend = nullptr;
    int m_AppliedBlendTargets = 0; // targets set one by one by the applied state; 0: all at once
    const DeviceDepthState* m_AppliedDepth = nullptr;
    const DeviceRasterState* m_AppliedRaster = nullptr;
    const DeviceDepthState* m_NoDepthState = nullptr;
    const DeviceBlendState* m_NoColorState = nullptr;
    int m_StencilRef = 0;
    RectInt m_Viewport;
    RectInt m_Scissor;
    bool m_ScissorEnabled = false;
    bool m_OddNegativeScale = false;
    bool m_SRGBWriteRequested = false;
    bool m_ColorSpaceLinear = false;
    bool m_SRGBWriteApplied = false;
    bool m_AnySRGBTarget = false; // some bound colour target is sRGB
    bool m_WorldDirty = true;
    std::vector<RenderSurfaceBase*> m_MipmapQueue;
    VertexDeclarationCacheGLES m_VertexDeclarations;
    GlslGpuProgramGLES* m_CurrentProgram = nullptr;
    UniformBufferSetGLES m_UniformBuffers;
    uint64_t m_WarnedCompressedFormats = 0; // formats decoded on the CPU, warned about once
    int m_BuiltinMatrixBuffers[6] = { -1, -1, -1, -1, -1, -1 }; // uniform buffer set entries, -1 for uniforms
    struct TextureUnitRecord
    {
        GLuint name = 0xFFFFFFFFu;
        int samplerKind = 4;
        GLenum target = 0;
    } m_Units[32];
    int m_HighestUnit = -1;
    int m_LastUnit = -1;
    GLuint m_BuiltinSamplers[4] = { 0, 0, 0, 0 };
    BlitProgramGLES* m_BlitProgram = nullptr;
    // Every texture upload: images (cube faces, array layers; one otherwise) of imageBytes each,
    // each holding its own mip chain; depth is the 3D depth or the layer count (1 for 2D and cubes).
    // Gives the bytes handed to GL in the stored format (after conversion or decoding), which the
    // record keeps as well: the upload slots of the interface have no result to carry it.
    size_t UploadTextureImages(TextureID texture, GLenum target, const uint8_t* data, size_t imageBytes, int images, int width, int height,
                               int depth, TextureFormat format, int mipCount, TextureColorSpace colorSpace);
};
