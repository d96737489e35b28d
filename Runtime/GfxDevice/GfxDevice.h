// The graphics device interface: the one abstract device (GfxDevice) through which everything
// reaches the GPU, its base state (matrices, built-in shader values, render-target bookkeeping,
// statistics, default vertex buffers, the buffer list) and the default behaviour of each of its
// operations; GfxThreadableDevice, the base of the real back ends. Stands on core, math and the
// texture ID map. A device is used by one thread at a time; CreateTextureID and
// CreateComputeBufferID may be called from any thread.
//
// Sections: process-wide counters and hooks; statistics; base state records; GfxDevice (its 230
// operations in their fixed order, grouped as the table that the client, the command stream
// and both back ends share, then the seven operations this engine adds after them, then the
// non-virtual services); GfxThreadableDevice.
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>
#include <mutex>
#include <vector>

class GpuProgram;
class ShaderPropertySheet;
namespace ShaderLab
{
class SubProgram;
}
class VertexDeclaration;
class DynamicVBO;
class ThreadSharedObject;
class GPUSkinPoseBuffer;
struct SkinningRequest;
class VertexData;
struct GpuProgramSource;
struct CreateGpuProgramOutput;
class ProgramParamLayout;
typedef ProgramParamLayout GpuProgramParameters; // a variant's parameter record
struct GeometryJobInstruction;
struct DynamicVBOChunkHandle;
struct ComputeProgramKernel;
struct ComputeParameterDesc;
struct AsyncUploadRequest;
struct ShaderPass;
typedef void* ComputeProgramHandle;
typedef void* ConstantBufferHandle;
typedef uint32_t GeometryJobFence;
typedef void (*GeometryJobFunc)(void* data);
typedef void (*GeometryJobReleaseFunc)(void* data);
// Handed the fence of a chunk's job group right after the jobs are scheduled, on the thread that
// drives the device: a caller that must wait for the jobs later keeps a copy.
typedef void (*GeometryJobPostFunc)(const JobFence& batchFence);

// Process-wide counters and lists. The texture ID counter starts at 10 (first ID 11), the
// compute-buffer counter at 0 (first ID 1); both are atomic.
TextureID CreateTextureIDGlobal();
ComputeBufferID CreateComputeBufferIDGlobal();
// Device-lifetime hook lists other subsystems register into (64 entries each).
extern CallbackList<> g_GfxDeviceCreatedCallbacks;
extern CallbackList<> g_GfxDeviceDestroyingCallbacks;
extern CallbackList<> g_GfxDeviceLostCallbacks;

// Seams to subsystems above the device, installed at start-up by their owners; null until then.
struct GfxDeviceServices
{
    bool (*graphicsJobsEnabled)() = nullptr;            // player settings
    int (*maxRenderTextureSize)() = nullptr;            // graphics capabilities
    bool (*usesOpenGLClipSpace)() = nullptr;            // graphics capabilities (default: true)
    bool (*usesReversedZ)() = nullptr;                  // graphics capabilities (default: false)
    void (*reloadAllTextures)(bool unload, bool load, bool forceUnloadAll) = nullptr; // every texture, unloads first
    void (*recreateAllRenderTextures)() = nullptr;
    void (*setGraphicsTier)(int tier) = nullptr;
    void (*forwardVRPluginEvent)(int eventID, intptr_t data) = nullptr;
    void (*runPluginRenderEvents)(int eventID) = nullptr; // walks the native plug-ins
    // Device events for the native plug-ins: 0 initialised, 1 shutting down; with the renderer.
    void (*notifyPluginsDeviceEvent)(int event, int renderer) = nullptr;
    void (*advanceDynamicVBOFrame)(DynamicVBO& vbo, uint32_t frame) = nullptr;
    void (*destroyDynamicVBO)(DynamicVBO* vbo) = nullptr;
    // The generic dynamic vertex buffer over a device's buffers (mode 1 simple, 2 chunked).
    DynamicVBO* (*createDynamicVBO)(class GfxDevice& device, int mode, uint32_t vertexBytes, uint32_t indexBytes) = nullptr;
    // The texture layer's asynchronous upload manager, run with the executing device: one time-
    // sliced step (flags: the awaited texture ID), and the wait for one request (flags: its
    // texture ID; stateBefore: the sequence the texture keeps).
    void (*runAsyncUploads)(class GfxDevice& device, int timeSliceMs, int bufferSizeMB, uint32_t flags) = nullptr;
    void (*finishAsyncUploads)(class GfxDevice& device, uint32_t flags, const AsyncUploadRequest* request, int stateBefore, int bufferSizeMB) = nullptr;
    // The texture module's back-buffer setter a back end's frame start hands its back-buffer
    // surfaces to: resolves the multisampled render textures still bound, takes the surfaces'
    // load and store actions into the binding, binds them and sets the viewport to the back
    // buffer. Unset (no texture module), the back end binds them itself.
    void (*setRenderTargetsToBackBuffer)(class GfxDevice& device, int count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, int mipLevel,
                                         int cubeFace) = nullptr;
};
GfxDeviceServices& GetGfxDeviceServices();
// Whether graphics jobs record draws on the workers (false until the player settings' service is
// installed).
bool GraphicsJobsEnabled();

// The clock of the statistics' timed spans, in nanosecond ticks (the steady clock); a test
// installs its own to drive the time, and null puts the steady clock back. Main thread.
typedef int64_t (*GfxStatsClock)();
void SetGfxStatsClock(GfxStatsClock clock);
int64_t GetGfxStatsTicks();

// Counters of one frame.
class GfxDeviceStats
{
public:
    struct Counters
    {
        int32_t batches;
        int32_t calls;
        int32_t primitives;
        int32_t triangles;
        int32_t vertices;
        int32_t dynamicBatches;
        int32_t dynamicBatchedCalls;
        int32_t dynamicBatchedTriangles;
        int32_t dynamicBatchedVertices;
        int32_t setPassCalls;
        int64_t dynamicBatchingTime;
        int32_t renderTargetChanges;
        int32_t usedTextureCount;
        int32_t skinnedMeshes;   // meshes skinned on the GPU
        int32_t skinnedVertices; // their vertices
        int64_t clearTime;       // ticks the cameras' clears took (a share of the render time)
        int32_t motionVectorFrames; // frames begun with a camera asking for motion vectors
    };
    GfxDeviceStats();
    virtual void SetScreenParams(int width, int height, int colorBytes, int depthBytes, int extraBytes);
    virtual ~GfxDeviceStats() {}

    void ResetFrame() { m_Counters = Counters(); }
    // A camera's clear as a timed span: its ticks go to the clear-time counter, kept apart from
    // the render time, whose frame span holds them already.
    void BeginClearTiming() { m_ClearStart = GetGfxStatsTicks(); }
    void EndClearTiming() { m_Counters.clearTime += GetGfxStatsTicks() - m_ClearStart; }
    Counters m_Counters;
    int32_t m_ScreenWidth, m_ScreenHeight, m_ColorBytes, m_DepthBytes, m_ExtraBytes, m_ScreenBytes;
    double m_FrameStartTime = 0.0;
    float m_RenderTime = 0.0f;
    bool m_InsideTiming = false;
    int64_t m_ClearStart = 0;
};

// What SaveState copies.
struct DeviceStateSnapshot
{
    BuiltinShaderParamValues builtins;
    Matrix4x4f world, userProjection, worldView;
    bool worldViewDirty = false;
    bool insideFrame = false;
    int32_t cubemapFace = -1, mipLevel = 0, depthSlice = 0;
    int32_t stereoEye = 0, singlePassStereo = 0;
    bool invertProjection = false, invertCulling = false;
    int32_t cullModeOverride = -1;
    float depthBias = 0.0f, slopeDepthBias = 0.0f;
};

struct GfxDeviceAsyncCommandArgs
{
    class GfxDevice* device = nullptr;
    void (*release)(GfxDeviceAsyncCommandArgs* self) = nullptr;
};
typedef void (*GfxDeviceAsyncFunc)(GfxDeviceAsyncCommandArgs* args, void* userData);
// A render job's per-thread state byte (bit 0: the thread's draws are doubled for both eyes). A
// job that draws for one view only (a shadow map's) saves it, clears it and puts it back.
enum : uint8_t
{
    kRenderJobThreadStereoDraws = 1u << 0,
};
uint8_t GetRenderJobThreadState();
void SetRenderJobThreadState(uint8_t state);

// Asynchronous buffer writes (GfxDeviceAsyncBufferWrites.cpp): a job fills a mapped buffer range
// while the main thread goes on; the write ends before the buffer is drawn. The user data of
// every record starts with the targets (GfxDeviceTypes.h) the device fills when it maps the ranges.
typedef void (*AsyncBufferWriteFunc)(void* userData);
struct AsyncWriteRecord
{
    uint32_t handle = 0; // from CreateAsyncWriteHandle
    AsyncWriteTargets* userData = nullptr;
    GfxBuffer* buffer = nullptr;
    size_t offset = 0, size = 0;
    GfxBuffer* secondBuffer = nullptr;
    size_t secondOffset = 0, secondSize = 0;
};
struct PendingAsyncWrite;

struct ImmediateModeState; // GfxDeviceImmediate.h
struct GeometryJobTasks;   // GfxDeviceGeometryJobs.h
struct DynamicBatchState;

class GfxDevice
{
public:
    explicit GfxDevice(MemLabelIdentifier label = kMemGfxDevice);

    // ---- Lifetime and plug-in hooks (1-8)
    virtual ~GfxDevice();
    virtual void InvalidateState();
    virtual void BeginPluginEvent() { InvalidateState(); }
    virtual void EndPluginEvent() { InvalidateState(); }
    virtual int GetDeviceLevel() const { return 0; }
    virtual void SetGraphicsTier(int tier);
    virtual void SetMaxBufferedFrames(int frames) { m_MaxBufferedFrames = frames; }

    // ---- Clearing and job sizing (9-13)
    virtual void Clear(uint32_t flags, const float color[4], float depth, int stencil) = 0;
    virtual void SetInvertProjectionMatrix(bool enable);
    virtual void BlendBarrier() {}
    virtual int GetRenderJobCount() const;
    virtual int GetMinRenderJobSize() const { return 128; }

    // ---- Render state objects (14-28)
    virtual const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) = 0;
    virtual const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) = 0;
    virtual const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) = 0;
    virtual const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) = 0;
    virtual void SetBlendState(const DeviceBlendState* state) = 0;
    virtual void SetRasterState(const DeviceRasterState* state) = 0;
    virtual void SetDepthState(const DeviceDepthState* state) = 0;
    virtual void SetStencilState(const DeviceStencilState* state, int stencilRef) = 0;
    virtual void SetGlobalStencilRefBits(int bits) { m_GlobalStencilRefBits = bits; }
    virtual void SetSRGBWrite(bool enable) = 0;
    virtual bool GetSRGBWrite() = 0;
    virtual void SetInvertCulling(bool invert) = 0;
    virtual void SetCullModeOverride(int cullMode) = 0;
    virtual void SetWireframe(bool wireframe) = 0;
    virtual bool GetWireframe() const = 0;

    // ---- Transforms (29-40)
    virtual void SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType);
    virtual void SetWorldMatrix(const Matrix4x4f& matrix);
    virtual void SetViewMatrix(const Matrix4x4f& matrix);
    virtual void SetProjectionMatrix(const Matrix4x4f& matrix);
    virtual void UpdateViewProjectionMatrix();
    virtual const Matrix4x4f& GetWorldViewMatrix() const;
    virtual const Matrix4x4f& GetWorldMatrix() const { return m_WorldMatrix; }
    virtual const Matrix4x4f& GetViewMatrix() const { return m_BuiltinParams.GetMatrix(kBuiltinMatrixView); }
    virtual const Matrix4x4f& GetProjectionMatrix() const { return m_UserProjection; }
    virtual const Matrix4x4f& GetDeviceProjectionMatrix() const { return m_BuiltinParams.GetMatrix(kBuiltinMatrixProj); }
    virtual void MakeDeviceProjectionMatrix(Matrix4x4f& matrix, bool openGLClipSpace, bool invertY) const;
    virtual void SetOddNegativeScale(bool oddNegativeScale) = 0;

    // ---- Viewport and scissor (41-46)
    virtual void SetViewport(const RectInt& rect) = 0;
    virtual RectInt GetViewport() const = 0;
    virtual void SetScissorRect(const RectInt& rect) = 0;
    virtual void DisableScissor() = 0;
    virtual bool IsScissorEnabled() const = 0;
    virtual RectInt GetScissorRect() const = 0;

    // ---- Textures and GPU programs (47-56)
    virtual void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) = 0;
    // compareMode: 0 samples compare with the reference (less or equal: a depth texture read by a
    // shadow sampler), 1 no comparison, any other value leaves the texture's own setting. It is
    // the one argument after the table's ten (docs/device-interface.md).
    virtual void SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU,
                                    TextureWrapMode wrapV, TextureWrapMode wrapW, int anisoLevel, float mipBias, bool hasMipMap,
                                    TextureColorSpace colorSpace, int compareMode) = 0;
    virtual void SetShaderValuesByCopy(const ShaderPropertySheet& sheet) = 0;
    virtual void SetShaderValuesShared(const ShaderPropertySheet& sheet) { SetShaderValuesByCopy(sheet); }
    virtual GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output);
    virtual void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData) = 0;
    virtual bool HasActiveProgram(ShaderType stage) = 0;
    virtual void ReleaseSubProgram(ShaderLab::SubProgram* subProgram) = 0;
    virtual void DestroyGpuProgram(GpuProgram* program);
    virtual void WriteConstantBuffer(int /*nameID*/, int /*size*/, const void* /*data*/) {}

    // ---- Buffers and drawing (57-76)
    virtual GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t flags) = 0;
    virtual void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) = 0;
    virtual void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) = 0;
    virtual void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) = 0;
    virtual void DeleteBuffer(GfxBuffer* buffer) = 0;
    virtual VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& /*key*/) { return nullptr; }
    virtual void DrawBuffers(GfxBuffer* /*indices*/, const VertexStreamBinding* /*streams*/, int /*streamCount*/, const DrawRange* /*ranges*/, int /*rangeCount*/,
                             VertexDeclaration* /*declaration*/, uint32_t /*channels*/) {}
    virtual void DrawBuffersIndirect(GfxBuffer* /*indices*/, const VertexStreamBinding* /*streams*/, int /*streamCount*/, VertexDeclaration* /*declaration*/,
                                     PrimitiveTopology /*topology*/, ComputeBufferID /*args*/, uint32_t /*argsOffset*/, uint32_t /*channels*/) {}
    virtual void StartGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count);
    // Reserves one chunk for all the jobs and schedules them as one group on the job system;
    // releaseFunc(jobData[count]) runs after the last. The chunk is committed once its jobs are
    // done: before the next reservation or chunk draw of this device, the next such call, or
    // SubmitAllGeometryJobFences, whichever comes first.
    virtual void StartChunkGeometryJobs(GeometryJobFunc jobFunc, GeometryJobReleaseFunc releaseFunc, GeometryJobPostFunc postFunc, void** jobData,
                                        uint32_t count, PrimitiveTopology topology, DynamicVBOChunkHandle* chunk);
    virtual void SubmitGeometryJobFence(GeometryJobFence fence);
    virtual void SubmitAllGeometryJobFences();
    virtual void WaitForAsyncJobs();
    virtual void OpenDynamicBatch(uint32_t channelsUsed, uint32_t channelsSupplied, uint32_t stride, VertexDeclaration* declaration,
                                  uint32_t maxVertices, uint32_t maxIndices, PrimitiveTopology topology);
    virtual void AddMeshToDynamicBatch(const Matrix4x4f& matrix, const VertexData& vertices, uint32_t firstVertex, uint32_t vertexCount,
                                       const uint16_t* indices, uint32_t indexCount, uint32_t transformFlags, uint32_t channelFlags);
    virtual void CloseDynamicBatch(uint32_t transformType);
    virtual void CountShaderPass() { m_Stats.m_Counters.setPassCalls++; }
    virtual void ReleaseSharedObject(ThreadSharedObject* object);
    virtual void ReleaseTextureDataRef(ThreadSharedObject* object);
    virtual void ReleaseRenderLoopArgument(ThreadSharedObject* object);

    // ---- GPU skinning (77-80)
    virtual GPUSkinPoseBuffer* CreateSkinPoseBuffer() { return nullptr; }
    virtual void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* /*buffer*/) {}
    // The device consumes the request and calls its release, whether it writes the poses or not.
    virtual void WriteSkinPoses(GPUSkinPoseBuffer* buffer, const SkinningRequest& request);
    virtual void SkinVerticesOnGPU(const VertexStreamBinding& /*source*/, GfxBuffer* /*skinStream*/, GPUSkinPoseBuffer* /*poses*/, GfxBuffer* /*destination*/,
                                   int /*vertexCount*/, int /*bonesPerVertex*/, uint32_t /*channelFlags*/, bool /*flush*/) {}

    // ---- Render surfaces and render targets (81-108)
    virtual RenderSurfaceBase* CreateColorSurface(TextureID textureID, int width, int height, int samples, int depth, TextureDimension dim,
                                                  RenderTextureFormat format, uint32_t createFlags);
    virtual RenderSurfaceBase* CreateDepthSurface(TextureID textureID, int width, int height, int samples, TextureDimension dim,
                                                  DepthBufferFormat depthFormat, uint32_t createFlags);
    virtual void DestroySurface(RenderSurfaceBase*& surface);
    virtual void ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination) = 0;
    virtual void CopyDepthToTexture(RenderSurfaceBase* /*color*/, RenderSurfaceBase* /*depth*/) {}
    virtual void DiscardContents(RenderSurfaceBase*& surface) = 0;
    virtual void SkipNextLoadOnActiveTargets() {}
    virtual void SkipNextLoadOnSurface(RenderSurfaceBase* /*surface*/) {}
    virtual RenderSurfaceBase* GetActiveColorTarget(int index) = 0;
    virtual RenderSurfaceBase* GetActiveDepthTarget() = 0;
    virtual int GetActiveTargetCount() = 0;
    virtual int GetActiveTargets(RenderSurfaceBase* colors[], RenderSurfaceBase** depth);
    virtual int GetActiveTargetWidth();
    virtual int GetActiveTargetHeight();
    virtual bool IsTargetBackBuffer();
    virtual RenderSurfaceBase* GetBackBufferColor() { return m_BackBufferColor; }
    virtual RenderSurfaceBase* GetBackBufferDepth() { return m_BackBufferDepth; }
    virtual void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth);
    virtual int SurfaceRecordSize(bool color) const = 0;
    virtual RenderSurfaceBase* AllocSurfaceRecord(bool color);
    virtual void FreeSurfaceRecord(RenderSurfaceBase* surface);
    virtual bool CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat format) = 0;
    virtual bool CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format) = 0;
    virtual void DestroySurfaceOnDevice(RenderSurfaceBase* surface) = 0;
    virtual void CopySurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source);
    virtual void AliasSurfaceOnDevice(RenderSurfaceBase* /*surface*/, TextureID /*previous*/) {}
    virtual bool IsTargetSizeSupported(int width, int height) const;
    // The largest side a render target may have (the installed answer, else the capabilities').
    static int GetMaxTargetSize();
    // The bytes the render textures estimate they hold on this device.
    void AddRenderTextureMemory(int64_t bytes) { m_RenderTextureBytes += bytes; }
    int64_t GetRenderTextureMemory() const { return m_RenderTextureBytes; }
    virtual void SetSurfaceFlags(RenderSurfaceBase* /*surface*/, uint32_t /*flags*/) {}

    // ---- Textures (109-125)
    virtual TextureID CreateTextureID() { return CreateTextureIDGlobal(); }
    virtual void FreeTextureID(TextureID /*texture*/) {}
    virtual void AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dim);
    virtual void ReleaseNativeTexture(TextureID texture);
    virtual void UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t size, int width, int height,
                                 TextureFormat format, int mipCount, uint32_t uploadFlags, int usageMode, TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                       TextureFormat format, TextureColorSpace colorSpace) = 0;
    virtual void UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format,
                                   int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) = 0;
    virtual void UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
                                 int mipCount, uint32_t uploadFlags) = 0;
    virtual void DeleteTexture(TextureID texture) = 0;
    virtual void UploadTexture2DArray(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*elementSize*/, int /*width*/, int /*height*/, int /*depth*/,
                                      TextureFormat /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, TextureColorSpace /*colorSpace*/) {}
    virtual void UploadTextureCubeArray(TextureID /*texture*/, const uint8_t* /*data*/, size_t /*faceDataSize*/, int /*width*/, int /*cubeCount*/,
                                        TextureFormat /*format*/, int /*mipCount*/, uint32_t /*uploadFlags*/, TextureColorSpace /*colorSpace*/) {}
    virtual void GenerateMips(RenderSurfaceBase* /*surface*/) {}
    virtual void CopyTexture(TextureID /*source*/, TextureID /*destination*/) {}
    virtual void CopyTextureElement(TextureID /*source*/, int /*sourceElement*/, int /*sourceMip*/, TextureID /*destination*/, int /*destinationElement*/,
                                    int /*destinationMip*/) {}
    virtual void CopyTextureRegion(TextureID /*source*/, int /*sourceElement*/, int /*sourceMip*/, int /*sourceX*/, int /*sourceY*/, int /*width*/, int /*height*/,
                                   TextureID /*destination*/, int /*destinationElement*/, int /*destinationMip*/, int /*destinationX*/, int /*destinationY*/) {}
    virtual void CreateSparseTexture(TextureID, int, int, TextureFormat, int, int* tileX, int* tileY)
    {
        *tileX = 1;
        *tileY = 1;
    }
    virtual void UploadSparseTextureTile(TextureID /*texture*/, int /*tileX*/, int /*tileY*/, int /*mip*/, const uint8_t* /*data*/, size_t /*size*/, int /*rowPitch*/) {}

    // ---- Frames and threads (126-142)
    virtual bool IsFrameEndDeferred() const = 0;
    virtual void FrameCleanup() {}
    virtual void BeginFrame() = 0;
    virtual void EndFrame() = 0;
    virtual void PresentFrame() = 0;
    virtual void PresentFrameWithArgument(int /*param*/) { PresentFrame(); }
    virtual void AdvanceDynamicBufferFrame(uint32_t frameIndex);
    virtual bool IsValidState() = 0;
    virtual bool TryRecoverDevice() { return true; }
    virtual void RunOnExecutingDevice() {}
    virtual void Flush() {}
    virtual void Finish() = 0;
    virtual CPUFence AddCpuFence() { return 0; }
    virtual CPUFence PeekNextCpuFence() { return 0; }
    virtual void WaitForCpuFence(CPUFence /*fence*/) {}
    virtual void TakeDeviceOwnership() {}
    virtual void GiveUpDeviceOwnership() {}

    // ---- Immediate mode (143-149)
    virtual void ImmVertex(float x, float y, float z);
    virtual void ImmNormal(float x, float y, float z);
    virtual void ImmColor(float r, float g, float b, float a);
    virtual void ImmTexCoordAll(float x, float y, float z);
    virtual void ImmTexCoord(int unit, float x, float y, float z);
    virtual void ImmBegin(PrimitiveTopology topology, uint32_t channelMask);
    virtual void ImmEnd();

    // ---- Readback (150-155)
    virtual bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) = 0;
    virtual bool ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) = 0;
    virtual void CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) = 0;
    virtual void PrepareStateForDraw() = 0;
    virtual void FinishStateAfterDraw() {}
    virtual void SetActiveContext(void* /*context*/) {}

    // ---- Statistics (156-161)
    virtual void ResetFrameStats() { m_Stats.ResetFrame(); }
    virtual void StartFrameTiming();
    virtual void StopFrameTiming();
    virtual void SaveStatsSnapshot();
    virtual void RestoreStatsSnapshot();
    virtual void PullWorkerStats() {}

    // ---- Depth bias and debug names (162-171)
    virtual void SetGlobalDepthBias(float bias, float slopeBias)
    {
        m_GlobalDepthBias = bias;
        m_GlobalSlopeDepthBias = slopeBias;
    }
    virtual void GetGlobalDepthBias(float& bias, float& slopeBias) const
    {
        bias = m_GlobalDepthBias;
        slopeBias = m_GlobalSlopeDepthBias;
    }
    virtual void SetTextureName(TextureID /*texture*/, const char* /*name*/) {}
    virtual void SetRenderSurfaceName(RenderSurfaceBase* /*surface*/, const char* /*name*/) {}
    virtual void SetBufferName(GfxBuffer* /*buffer*/, const char* /*name*/) {}
    virtual void SetGpuProgramName(GpuProgram* /*program*/, const char* /*name*/) {}
    virtual void SetBatchingMode(int /*mode*/) {}
    virtual void ReservedOperation() {}
    virtual void RecreateDeviceResources() = 0;
    virtual void FlushCommandStream() {}

    // ---- Formats and native objects (172-181)
    virtual RenderTextureFormat GetDefaultTargetFormat() { return 0; }
    virtual RenderTextureFormat GetDefaultHdrTargetFormat() { return 2; }
    virtual void* GetNativeDevice() { return nullptr; }
    virtual void* GetNativeTextureHandle(TextureID /*texture*/) { return nullptr; }
    virtual void* GetNativeVertexBuffer(GfxBuffer* /*buffer*/) { return nullptr; }
    virtual void* GetNativeIndexBuffer(GfxBuffer* /*buffer*/) { return nullptr; }
    virtual void* GetNativeComputeBuffer(ComputeBufferID /*buffer*/) { return nullptr; }
    virtual RenderSurfaceBase* GetDeviceSurface(RenderSurfaceBase* surface) { return surface; }
    virtual void RunPluginRenderEvents(int eventID);
    virtual void IssuePluginEvent(void (*callback)(int), int eventID);

    // ---- Compute (182-204)
    virtual ComputeBufferID CreateComputeBufferID() { return CreateComputeBufferIDGlobal(); }
    virtual void FreeComputeBufferID(ComputeBufferID /*buffer*/) {}
    virtual void SetComputeBufferData(ComputeBufferID /*buffer*/, const void* /*data*/, size_t /*size*/) {}
    virtual void GetComputeBufferData(ComputeBufferID /*buffer*/, void* /*destination*/, size_t /*size*/) {}
    virtual void SetComputeBufferCounter(ComputeBufferID /*buffer*/, uint32_t /*value*/) {}
    virtual void CopyComputeBufferCount(ComputeBufferID /*source*/, ComputeBufferID /*destination*/, uint32_t /*destinationOffset*/) {}
    virtual void SetRandomWriteTargetTexture(int /*index*/, TextureID /*texture*/) {}
    virtual void SetRandomWriteTargetBuffer(int /*index*/, ComputeBufferID /*buffer*/) {}
    virtual void ClearRandomWriteTargets() {}
    virtual bool HasActiveRandomWriteTarget() const { return false; }
    virtual ComputeProgramHandle CreateComputeProgram(const uint8_t* /*code*/, size_t /*size*/) { return nullptr; }
    virtual void DestroyComputeProgram(ComputeProgramHandle& /*program*/) {}
    virtual void BindComputeProgramResources(ComputeProgramHandle /*program*/, const ComputeProgramKernel* /*kernel*/, const void* /*constantBuffers*/,
                                             const void* /*uniforms*/, bool /*merge*/) {}
    virtual void CreateComputeConstants(int /*count*/, const uint32_t* /*sizes*/, ConstantBufferHandle* /*out*/) {}
    virtual void DestroyComputeConstants(int /*count*/, ConstantBufferHandle* /*constants*/) {}
    virtual void CreateComputeBuffer(ComputeBufferID /*buffer*/, size_t /*count*/, size_t /*stride*/, uint32_t /*flags*/) {}
    virtual void DestroyComputeBuffer(ComputeBufferID /*buffer*/) {}
    virtual void SetComputeUniform(ComputeProgramHandle /*program*/, const ComputeParameterDesc& /*parameter*/, size_t /*size*/, const void* /*data*/) {}
    virtual void WriteComputeConstants(int /*count*/, ConstantBufferHandle* /*constants*/, uint32_t /*dirtyMask*/, const uint8_t* /*data*/, const uint32_t* /*sizes*/,
                                       const uint32_t* /*offsets*/, const int* /*bindPoints*/) {}
    virtual void ApplyComputeResources(int /*textureCount*/, const TextureID* /*textures*/, const TextureDimension* /*dims*/, const int* /*units*/,
                                       const uint32_t* /*samplers*/, int /*bufferCount*/, const ComputeBufferID* /*buffers*/, const int* /*bindings*/,
                                       const int64_t* /*counterBindings*/, int /*randomWriteCount*/, const TextureID* /*randomWriteTextures*/,
                                       const ComputeBufferID* /*randomWriteBuffers*/, const int* /*randomWriteBindings*/,
                                       const int64_t* /*randomWriteCounterBindings*/) {}
    virtual void SetComputeProgram(ComputeProgramHandle /*program*/) {}
    virtual void DispatchComputeProgram(ComputeProgramHandle /*program*/, uint32_t /*x*/, uint32_t /*y*/, uint32_t /*z*/) {}
    virtual void DispatchComputeProgramIndirect(ComputeProgramHandle /*program*/, ComputeBufferID /*args*/, uint32_t /*argsOffset*/) {}

    // ---- Procedural draws (205-208)
    virtual void DrawWithoutVertices(PrimitiveTopology /*topology*/, int /*vertexCount*/, int /*instanceCount*/) {}
    virtual void DrawWithoutVerticesIndirect(PrimitiveTopology /*topology*/, ComputeBufferID /*args*/, uint32_t /*argsOffset*/) {}
    virtual void DrawIndexedWithoutVertices(PrimitiveTopology /*topology*/, GfxBuffer* /*indices*/, int /*indexCount*/, int /*instanceCount*/, int /*firstIndex*/) {}
    virtual void DrawIndexedWithoutVerticesIndirect(PrimitiveTopology /*topology*/, GfxBuffer* /*indices*/, ComputeBufferID /*args*/, uint32_t /*argsOffset*/) {}

    // ---- Stereo and displays (209-217)
    virtual void SetStereoEye(int /*eye*/) {}
    virtual void EndStereoEye(int /*eye*/) {}
    virtual void SetStereoSinglePass(int /*mode*/) {}
    // 0 none, 2 instanced, 3 multiview: both eyes in one draw.
    int GetStereoSinglePass() const { return m_SinglePassStereo; }
    virtual void SetStereoScaleOffset(const float scale[2], const float offset[2]);
    virtual void ForwardVRPluginEvent(int eventID, intptr_t data);
    virtual bool SupportsStereo() const { return true; }
    virtual void* GetDeviceInstanceID() { return nullptr; }
    virtual void* GetNativeExtra() { return nullptr; }
    virtual bool SetActiveDisplay(int /*displayIndex*/) { return false; }

    // ---- Asynchronous uploads, job hooks and state copies (218-230)
    // Through GfxDeviceServices to the upload manager, on this device.
    virtual void RunAsyncUploads(int timeSliceMs, int bufferSizeMB, uint32_t flags);
    virtual void FinishAsyncUploads(uint32_t flags, const AsyncUploadRequest* request, int stateBefore, int bufferSizeMB);
    virtual bool UsesGraphicsJobsLocking() const { return false; }
    virtual bool DoesFrameEndInRender() const { return true; }
    virtual void SaveState(DeviceStateSnapshot& out) const;
    virtual void RestoreState(const DeviceStateSnapshot& state);
    virtual void CopyStateFrom(GfxDevice& other);
    virtual void ExecuteAsync(int count, GfxDeviceAsyncFunc func, GfxDeviceAsyncCommandArgs** args, void* userData, const JobFence& depends);
    virtual void* CreateUserRecord() { return nullptr; }
    virtual void InitUserRecord(void*& record, void* source, int /*value*/) { record = source; }
    virtual void FreeUserRecord(void*& record) { record = nullptr; }
    virtual DynamicVBO* CreateDynamicVBO() = 0;
    virtual void ApplyRenderTargets(const RenderTargetBinding& binding) = 0;

    // ---- Operations beyond the table (231-237), after its last slot so that slots 1-230 keep
    // their order (docs/device-interface.md)
    // Only the reference: the current stencil state stays and compares against it from now on.
    virtual void SetStencilReference(int stencilRef) = 0;
    // Clear a per-surface flag on the active colour surfaces and the active depth surface, or on
    // one surface. The OpenGL ES and Metal devices keep no such flag, so these do nothing there.
    virtual void ResetActiveSurfaceFlags() {}
    virtual void ResetSurfaceFlags(RenderSurfaceBase* /*surface*/) {}
    // Main thread. A handle is never 0. Begin maps each record's ranges (BeginBufferWrite),
    // stores them in the record's targets (null when a map fails) and schedules func on the job
    // system; End waits for that job and ends the buffer writes. Ending an unknown or already
    // ended handle does nothing. Handles come from CreateAsyncWriteHandle.
    virtual void BeginAsyncBufferWrites(AsyncBufferWriteFunc func, const AsyncWriteRecord* records, int count);
    virtual void EndAsyncBufferWrite(uint32_t handle);
    // Each camera's loops say whether the project draws in linear colour space; a back end whose
    // framebuffer writes can convert to sRGB follows it.
    virtual void SetColorSpaceLinear(bool /*linear*/) {}
    // Whether this device hands its work to a render thread (the threaded client does).
    virtual bool IsThreaded() const { return false; }

    // ---- Non-virtual services
    uint32_t CreateAsyncWriteHandle();
    // One mesh of vertexCount vertices skinned on the GPU, counted in this device's statistics
    // (on a client: the main thread's, which asks for the skinning).
    void CountSkinnedMesh(int vertexCount)
    {
        m_Stats.m_Counters.skinnedMeshes++;
        m_Stats.m_Counters.skinnedVertices += vertexCount;
    }
    void SetRenderTargets(const RenderTargetBinding& binding);
    // A render loop's committed per-draw sheet: its values reach the programs set now (by copy,
    // so a client records them); an empty sheet does nothing. The caller clears it afterwards.
    void SetPerDrawProperties(const ShaderPropertySheet& sheet);
    DynamicVBO& GetDynamicVBO();
    // The dynamic vertex buffer, created on first use; null when the back end could not make one.
    // Made on first use; null when the device cannot make one.
    DynamicVBO* TryGetDynamicVBO();
    GfxBuffer* GetDefaultVertexBuffer(int kind, int vertexCount, int* stride);
    // Whether the default vertex buffer of this kind stands, without making it.
    bool HasDefaultVertexBuffer(int kind) const { return kind >= 0 && kind <= 2 && m_DefaultVertexBuffers[kind] != nullptr; }
    void ReloadResources(uint32_t flags);
    void SetStereoEyeIndex(int eye);
    // The eye a headset renders now: stored like the eye index, but the shaders' eye index is
    // 1.0 for the right eye (1) alone; the centre eye (2) reads as the left.
    void SetStereoActiveEye(int eye);
    RenderSurfaceBase* CloneRenderSurface(TextureID newID, const RenderSurfaceBase* source);
    void LinkBuffer(GfxBuffer* buffer);
    void UnlinkBuffer(GfxBuffer* buffer);
    void ReleaseBaseResources();
    void DeleteDynamicVBO();
    // Releases the device's own open chunk of the dynamic vertex buffer (immediate mode, the
    // per-mesh dynamic batch) with the counts written so far and forgets it. Every buffer calls
    // it before a reservation or a draw, on the thread that owns the device.
    void FlushDynamicGeometry();
    static void FlipRectToTopOrigin(RectInt& rect, int targetHeight);

    // Geometry-job fences come from the device's pool; StartGeometryJobs takes them in its
    // instructions and SubmitGeometryJobFence ends the jobs behind a live one.
    GeometryJobFence CreateGeometryJobFence();
    bool IsGeometryJobFenceLive(GeometryJobFence fence) const;
    // Returns a live fence to the pool (true) or does nothing (false).
    bool FreeGeometryJobFence(GeometryJobFence fence);
    void FreeAllGeometryJobFences();
    // The device-side halves, without the pool: wait for the jobs of one slot (or all) and end
    // the buffer writes they were given.
    void FinishGeometryJobFence(GeometryJobFence fence);
    void FinishAllGeometryJobs();
    // StartGeometryJobs with each named buffer passed through resolve first (records of a
    // client become the device buffers behind them).
    typedef GfxBuffer* (*GeometryJobBufferResolver)(GfxBuffer* buffer, void* userData);
    void ScheduleGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count, GeometryJobBufferResolver resolve,
                              void* userData);

    RendererKind GetRenderer() const { return m_Renderer; }
    int GetMaxBufferedFrames() const { return m_MaxBufferedFrames; }
    // The back end's default for multisampled surfaces (Metal: 2; the others 0).
    int GetDefaultMSAASurfaceMode() const { return m_DefaultMSAASurfaceMode; }
    bool IsInsideFrame() const { return m_InsideFrame; }
    bool IsThreadable() const { return m_IsThreadable; }
    bool IsRecording() const { return m_IsRecording; }
    BuiltinShaderParamValues& GetBuiltinParamValues() { return m_BuiltinParams; }
    const BuiltinShaderParamValues& GetBuiltinParamValues() const { return m_BuiltinParams; }
    GfxDeviceStats& GetFrameStats() { return m_Stats; }
    const GfxDeviceStats& GetSavedStats() const { return m_SavedStats; }
    int GetActiveCubemapFace() const { return m_ActiveCubemapFace; }
    int GetActiveMipLevel() const { return m_ActiveMipLevel; }
    int GetActiveDepthSlice() const { return m_ActiveDepthSlice; }
    bool GetInvertProjectionMatrix() const { return m_InvertProjectionMatrix; }
    uint32_t GetChangeMask() const { return m_ChangeMask; }
    void ClearChangeMask() { m_ChangeMask = 0; }
    int GetGlobalStencilRefBits() const { return m_GlobalStencilRefBits; }
    GfxBuffer* GetBufferListHead() const { return m_BufferListSentinel; }
    std::vector<uint8_t>& GetParamBuffer() { return m_ParamBuffer; }

protected:
    MemLabelIdentifier m_MemLabel;
    BuiltinShaderParamValues m_BuiltinParams;
    Matrix4x4f m_WorldMatrix;
    Matrix4x4f m_UserProjection;
    mutable Matrix4x4f m_WorldViewMatrix;
    mutable bool m_WorldViewDirty = false;
    GfxDeviceStats m_Stats;
    GfxDeviceStats m_SavedStats;
    bool m_InsideFrame = false;
    bool m_IsRecording = false;
    bool m_IsThreadable = false;
    int m_ActiveCubemapFace = -1;
    int m_ActiveMipLevel = 0;
    int m_ActiveDepthSlice = 0;
    int m_StereoEye = 0;
    int m_SinglePassStereo = 0;
    GfxBuffer* m_DefaultVertexBuffers[3] = { nullptr, nullptr, nullptr };
    float m_GlobalDepthBias = 0.0f;
    float m_GlobalSlopeDepthBias = 0.0f;
    int m_GlobalStencilRefBits = 0;
    bool m_InvertProjectionMatrix = false;
    int64_t m_RenderTextureBytes = 0;
    bool m_InvertCulling = false;
    int m_CullModeOverride = -1;
    uint32_t m_ChangeMask = 0; // bit 0 view changed, bit 1 projection changed
    RendererKind m_Renderer = kRendererNone;
    int m_MaxBufferedFrames = 1;
    int m_DefaultMSAASurfaceMode = 0;
    RenderSurfaceBase* m_BackBufferColor = nullptr;
    RenderSurfaceBase* m_BackBufferDepth = nullptr;
    ImmediateModeState* m_Immediate = nullptr;
    GeometryJobTasks* m_GeometryJobs = nullptr;
    DynamicBatchState* m_DynamicBatch = nullptr;
    dynamic_array<JobFence> m_AsyncFences; // under the device's label
    std::vector<PendingAsyncWrite>* m_PendingAsyncWrites = nullptr; // made on first use
    uint32_t m_NextAsyncWriteHandle = 0;
    std::vector<uint8_t> m_ParamBuffer;
    DynamicVBO* m_DynamicVBO = nullptr;
    GfxBuffer* m_BufferListSentinel = nullptr;

    // Waits for the jobs of the last chunk schedule and, when commit is set and they were given
    // a chunk, commits it with the counts they were reserved.
    void FinishBatchedGeometryChunk(bool commit);

private:
    void FinishGeometryJobSlot(uint32_t index, bool endWrites);
    void ForgetAsyncBufferWrites();
};

class GfxThreadableDevice : public GfxDevice
{
public:
    explicit GfxThreadableDevice(MemLabelIdentifier label = kMemGfxDevice) : GfxDevice(label) {}
    // Told once on each side when a threaded client has been built around this device: with
    // false on the main thread at the client's creation, with true on the render thread as it
    // starts. Both back ends have nothing to do with it.
    virtual void OnWrappedByClient(bool onRenderThread) { (void)onRenderThread; }
    virtual void SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters* parameters[kShaderTypeCount],
                                      const uint8_t* parameterBuffers[kShaderTypeCount]) = 0;
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData) override;
};

// The wrap notice reaches a device that is threadable (the flag its back end sets); others have
// no such operation.
inline void NotifyWrappedByClient(GfxDevice& device, bool onRenderThread)
{
    if (device.IsThreadable())
        static_cast<GfxThreadableDevice&>(device).OnWrappedByClient(onRenderThread);
}

