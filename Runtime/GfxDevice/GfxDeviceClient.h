// The threaded device client: the main device whenever a real device (OpenGL ES or Metal) runs
// behind a front end. Each operation either calls the real device at once (pass-through) or is
// written as a command into the graphics command stream for the worker, which performs it on
// the real device on the render thread. Getters are answered from state kept here, so none waits
// for the render thread. Also records display lists and paces frames, fences and ownership.
// Used by the thread that owns it (the main thread); takes no lock of its own.
#pragma once

#include "Runtime/GfxDevice/GfxCommandStream.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ThreadedDisplayList.h"
#include "Runtime/GfxDevice/ThreadedResourceProxies.h"
#include "Runtime/Memory/MemoryManager.h"

// Steers each device call by two flags, m_Threaded and m_Serialize, and by the stream context that
// is current. A method that passes through calls m_RealDevice with the device objects behind the
// client's records; one that records writes a command, its arguments and any payload through
// Writer(), and the reader must take them in that same order. Writer() follows m_CurrentContext,
// so the same method fills the live stream or a display list being recorded. Commands whose
// completion is awaited take WaitedWriter() instead. The real device has to be attached before
// pass-through geometry and batch calls, which do nothing while it is null.
class GfxDeviceWorker;
struct ParamValueNotes;
class ThreadedDynamicVBO;

// One stream with the bookkeeping of a recording made into it.
struct GfxClientStreamContext
{
    // Stream and writer start null and the client's accessors dereference them without a check, so
    // a context needs both before it is made current.
    ThreadedStreamBuffer* stream = nullptr;
    GfxCommandWriter* writer = nullptr;
    DisplayListPatchTables patches;
    // Raised through MarkRecordingFailed when something was recorded that must not run twice. It
    // marks the recording as a whole, not the single command that caused it.
    bool failed = false;
    bool shadersSet = false;
    uint8_t stageFlags[6] = {};
    int32_t stencilRefBits = 0;
};

class GfxDeviceClient : public GfxDevice
{
public:
    GfxDeviceClient(bool threaded, uint32_t flags, uint32_t liveStreamSize = kGfxLiveStreamSize);
    ~GfxDeviceClient() override;
    // A client lives in the graphics device's memory, 32-byte aligned, however it is made or
    // deleted (through the base as well).
    static constexpr size_t kAlignment = 32;
    // The alignment has to be passed on explicitly, because a class-level operator new replaces
    // the global one for this type and receives just the size. The file and line recorded are
    // those of this header, whichever code creates the client.
    static void* operator new(size_t size) { return AllocateMemory(size, kAlignment, kMemGfxDevice, 0, __FILE__, __LINE__); }
    // The destructor is virtual, so a delete through a GfxDevice pointer looks this operator up in
    // the client's class. The block then goes back under the same label it was allocated with; the
    // labels here and in operator new must stay equal.
    static void operator delete(void* block) { FreeMemory(block, kMemGfxDevice); }

    // ---- Creation and wiring
    // Connects the client to the real device it fronts (renderer, frames, back buffers).
    void AttachRealDevice(GfxDevice* device);
    // Null until a device is attached. The geometry and batch methods test for that before they
    // pass a call through, and then drop the call silently.
    GfxDevice* GetRealDevice() const { return m_RealDevice; }
    GfxDeviceWorker* GetWorker() const { return m_Worker; }
    bool IsThreaded() const override { return m_Threaded; }
    // Not the same question as IsThreaded. Without a render thread the client still serialises
    // while a display list is recorded, and with one it stops while the main thread owns the
    // device. StartChunkGeometryJobs therefore records only when both flags are set, whereas the
    // dynamic batch methods record when either is.
    bool IsSerializing() const { return m_Serialize; }
    // Index 0 is the live stream even during a recording, when GetCurrentStream returns the
    // recording's buffer instead.
    ThreadedStreamBuffer& GetLiveStream() { return *m_Contexts[0].stream; }
    ThreadedStreamBuffer& GetCurrentStream() { return *m_CurrentContext->stream; }
    // Ask for the writer again for each command. A reference kept across the start or end of a
    // recording would still point at the previous context's writer, and the command would land in
    // the wrong stream.
    GfxCommandWriter& Writer() { return *m_CurrentContext->writer; }
    GfxClientStreamContext& CurrentContext() { return *m_CurrentContext; }
    size_t GetStateRecordCount(int kind) const;
    uint32_t GetCreationFlags() const { return m_CreationFlags; }
    uint32_t GetPresentCount() const { return m_PresentCount; }
    // Tests start the fence counter near its wrap.
    void SetLastCpuFenceForTest(uint32_t fence) { m_LastFence = fence; }

    // ---- Display lists
    bool BeginRecording();
    bool EndRecording(GfxDisplayList** outList, const ShaderPropertySheet* sheet);
    // A list may be called many times, so a command that uses up its data on the first run must
    // not stay in one. Chunk geometry jobs are such a case: their release function frees the job
    // data once.
    void CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* sheet);

    // ---- The device interface
    void InvalidateState() override;
    // Does nothing: no command is recorded and the real device is not told. The same holds for
    // EndPluginEvent.
    void BeginPluginEvent() override {}
    void EndPluginEvent() override {}
    int GetDeviceLevel() const override;
    void SetMaxBufferedFrames(int frames) override;

    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override;
    void SetInvertProjectionMatrix(bool enable) override;
    void BlendBarrier() override;
    int GetRenderJobCount() const override;
    int GetMinRenderJobSize() const override;

    const DeviceBlendState* CreateBlendState(const BlendStateDesc& desc) override;
    const DeviceDepthState* CreateDepthState(const DepthStateDesc& desc) override;
    const DeviceStencilState* CreateStencilState(const StencilStateDesc& desc) override;
    const DeviceRasterState* CreateRasterState(const RasterStateDesc& desc) override;
    void SetBlendState(const DeviceBlendState* state) override;
    void SetRasterState(const DeviceRasterState* state) override;
    void SetDepthState(const DeviceDepthState* state) override;
    void SetStencilState(const DeviceStencilState* state, int stencilRef) override;
    void SetStencilReference(int stencilRef) override;
    void SetColorSpaceLinear(bool linear) override;
    void SetGlobalStencilRefBits(int bits) override;
    void SetSRGBWrite(bool enable) override;
    // Returns the value kept on this side, which can be ahead of the real device while recorded
    // commands are still waiting for the render thread.
    bool GetSRGBWrite() override { return m_SRGBWrite; }
    void SetInvertCulling(bool invert) override;
    void SetCullModeOverride(int cullMode) override;
    void SetWireframe(bool wireframe) override;
    bool GetWireframe() const override { return m_Wireframe; }

    void SetWorldMatrix(const Matrix4x4f& matrix) override;
    void SetViewMatrix(const Matrix4x4f& matrix) override;
    void SetProjectionMatrix(const Matrix4x4f& matrix) override;
    void UpdateViewProjectionMatrix() override;
    void SetOddNegativeScale(bool oddNegativeScale) override;

    void SetViewport(const RectInt& rect) override;
    RectInt GetViewport() const override { return m_Viewport; }
    void SetScissorRect(const RectInt& rect) override;
    void DisableScissor() override;
    // The state has more than two values, and only 1 counts as enabled. The starting value of -1
    // therefore reads as disabled.
    bool IsScissorEnabled() const override { return m_ScissorState == 1; }
    // Returns the stored rectangle without looking at the scissor state, so a caller that needs to
    // know whether it applies must ask IsScissorEnabled as well.
    RectInt GetScissorRect() const override { return m_ScissorRect; }

    void SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings) override;
    void SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU, TextureWrapMode wrapV,
                            TextureWrapMode wrapW, int anisoLevel, float mipBias, bool hasMipMap, TextureColorSpace colorSpace,
                            int compareMode) override;
    void SetShaderValuesByCopy(const ShaderPropertySheet& sheet) override;
    void SetShaderValuesShared(const ShaderPropertySheet& sheet) override;
    GpuProgram* CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output) override;
    void SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData) override;
    bool HasActiveProgram(ShaderType stage) override;
    void ReleaseSubProgram(ShaderLab::SubProgram* subProgram) override;
    void DestroyGpuProgram(GpuProgram* program) override;
    void WriteConstantBuffer(int nameID, int size, const void* data) override;

    GfxBuffer* CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t flags) override;
    void UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags) override;
    void* BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size) override;
    void EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten) override;
    void DeleteBuffer(GfxBuffer* buffer) override;
    // The declaration is meant to be handed back to this client, not straight to the real device.
    // OpenDynamicBatch, for example, resolves it against the real device when it passes the call
    // through, but writes it unresolved into the stream when it records.
    VertexDeclaration* GetVertexDeclaration(const VertexLayoutKey& key) override;
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override;
    void DrawBuffersIndirect(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, VertexDeclaration* declaration,
                             PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset, uint32_t channels) override;
    // A null function, null instructions or a count of zero returns before anything is written.
    // Threaded, the instructions are cut into commands of at most
    // kGfxWorkerMaxGeometryJobInstructions, so that no single request takes more than a small part
    // of the ring. Were the limit 64, then 150 instructions would go out as 64, 64 and 22. Each
    // command repeats the function pointer and holds its own count, and each is submitted at once,
    // so the worker can start on the first part while the next is written.
    void StartGeometryJobs(GeometryJobFunc jobFunc, const GeometryJobInstruction* instructions, uint32_t count) override;
    // Threaded: the caller's handle gets its identity here, and the jobs, the release of their
    // data, the post function and the chunk they fill run later on the render thread, so the
    // data the caller hands over must stay until its release function runs.
    void StartChunkGeometryJobs(GeometryJobFunc jobFunc, GeometryJobReleaseFunc releaseFunc, GeometryJobPostFunc postFunc, void** jobData, uint32_t count,
                                PrimitiveTopology topology, DynamicVBOChunkHandle* chunk) override;
    // The fence is first given back to the client's own pool, and when the pool refuses it nothing
    // is sent. The command then carries just the index bits of the handle, while a pass-through
    // call gives the real device the whole handle. There is no Submit here, so the command is left
    // for a later one to send.
    void SubmitGeometryJobFence(GeometryJobFence fence) override;
    // Empties the client's pool before the device side is told. Unlike the single-fence call it
    // submits straight away.
    void SubmitAllGeometryJobFences() override;
    // Opens a sequence that must keep its order: open, any number of AddMeshToDynamicBatch calls,
    // then CloseDynamicBatch. When recorded, the open is written without a Submit, since the add
    // or close that follows submits.
    void OpenDynamicBatch(uint32_t channelsUsed, uint32_t channelsSupplied, uint32_t stride, VertexDeclaration* declaration, uint32_t maxVertices,
                          uint32_t maxIndices, PrimitiveTopology topology) override;
    // A recorded mesh is range-checked in 64 bits, so firstVertex plus vertexCount cannot wrap; a
    // mesh that does not fit is logged and skipped, and the batch stays open. Null vertex data
    // passes only with zero vertices. After the fixed record come the used streams in ascending
    // order, then the indices. A stream at offset 0 with stride 32, firstVertex 10 and vertexCount
    // 4 sends 128 bytes from byte 320; 6 indices send 12 bytes. Null indices set the count to 0.
    // The indices are sent as given, not rebased by firstVertex.
    void AddMeshToDynamicBatch(const Matrix4x4f& matrix, const VertexData& vertices, uint32_t firstVertex, uint32_t vertexCount, const uint16_t* indices,
                               uint32_t indexCount, uint32_t transformFlags, uint32_t channelFlags) override;
    // Leaves the client's world matrix at identity in every mode, even when there is no real
    // device. A caller that draws with another matrix afterwards must set it again.
    void CloseDynamicBatch(uint32_t transformType) override;
    void CountShaderPass() override;
    void ReleaseSharedObject(ThreadSharedObject* object) override;
    void ReleaseTextureDataRef(ThreadSharedObject* object) override;
    void ReleaseRenderLoopArgument(ThreadSharedObject* object) override;
    // GPU skinning through pose-buffer proxies (GfxDeviceClientSkinning.cpp).
    GPUSkinPoseBuffer* CreateSkinPoseBuffer() override;
    void DeleteSkinPoseBuffer(GPUSkinPoseBuffer* buffer) override;
    void WriteSkinPoses(GPUSkinPoseBuffer* buffer, const SkinningRequest& request) override;
    void SkinVerticesOnGPU(const VertexStreamBinding& source, GfxBuffer* skinStream, GPUSkinPoseBuffer* poses, GfxBuffer* destination,
                           int vertexCount, int bonesPerVertex, uint32_t channelFlags, bool flush) override;

    void ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination) override;
    void CopyDepthToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    void DiscardContents(RenderSurfaceBase*& surface) override;
    void SkipNextLoadOnActiveTargets() override;
    void SkipNextLoadOnSurface(RenderSurfaceBase* surface) override;
    RenderSurfaceBase* GetActiveColorTarget(int index) override;
    RenderSurfaceBase* GetActiveDepthTarget() override { return m_ActiveDepth; }
    int GetActiveTargetCount() override { return m_ActiveColorCount; }
    int GetActiveTargetWidth() override;
    int GetActiveTargetHeight() override;
    void SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth) override;
    // Colour and depth records have one size here, so the argument is ignored. Code that allocates
    // or copies a record by size must use this value, as it covers the client's own record.
    int SurfaceRecordSize(bool) const override { return static_cast<int>(sizeof(ClientSurfaceRecord)); }
    RenderSurfaceBase* AllocSurfaceRecord(bool color) override;
    void FreeSurfaceRecord(RenderSurfaceBase* surface) override;
    bool CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat format) override;
    bool CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format) override;
    void DestroySurfaceOnDevice(RenderSurfaceBase* surface) override;
    void CopySurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source) override;
    void AliasSurfaceOnDevice(RenderSurfaceBase* surface, TextureID previous) override;
    bool IsTargetSizeSupported(int width, int height) const override;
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
    void DeleteTexture(TextureID texture) override;
    void UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth, TextureFormat format,
                              int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount, TextureFormat format,
                                int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace) override;
    void GenerateMips(RenderSurfaceBase* surface) override;
    void CopyTexture(TextureID source, TextureID destination) override;
    void CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                            int destinationMip) override;
    void CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height, TextureID destination,
                           int destinationElement, int destinationMip, int destinationX, int destinationY) override;
    void CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, int* tileX, int* tileY) override;
    void UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size, int rowPitch) override;

    bool IsFrameEndDeferred() const override;
    void FrameCleanup() override;
    void BeginFrame() override;
    void EndFrame() override;
    // Shares one path with the call that takes an argument, so a caller that passes -1 there
    // cannot be told apart from a plain present.
    void PresentFrame() override { PresentFrameWithArgument(-1); }
    void PresentFrameWithArgument(int param) override;
    void AdvanceDynamicBufferFrame(uint32_t frameIndex) override;
    bool IsValidState() override;
    bool TryRecoverDevice() override;
    void RunOnExecutingDevice() override;
    void Flush() override;
    void Finish() override;
    CPUFence AddCpuFence() override;
    CPUFence PeekNextCpuFence() override;
    void WaitForCpuFence(CPUFence fence) override;
    void TakeDeviceOwnership() override;
    void GiveUpDeviceOwnership() override;

    void ImmVertex(float x, float y, float z) override;
    void ImmNormal(float x, float y, float z) override;
    void ImmColor(float r, float g, float b, float a) override;
    void ImmTexCoordAll(float x, float y, float z) override;
    void ImmTexCoord(int unit, float x, float y, float z) override;
    void ImmBegin(PrimitiveTopology topology, uint32_t channelMask) override;
    void ImmEnd() override;

    bool CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32) override;
    bool ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY) override;
    void CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override;
    void PrepareStateForDraw() override;
    void SetActiveContext(void* context) override;

    void ResetFrameStats() override;
    void StartFrameTiming() override;
    void StopFrameTiming() override;
    void SaveStatsSnapshot() override;
    void RestoreStatsSnapshot() override;
    void PullWorkerStats() override;

    void SetGlobalDepthBias(float bias, float slopeBias) override;
    void SetTextureName(TextureID texture, const char* name) override;
    void SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name) override;
    void SetBufferName(GfxBuffer* buffer, const char* name) override;
    void SetGpuProgramName(GpuProgram* program, const char* name) override;
    // Empty: the call neither records a command nor reaches the real device.
    void RecreateDeviceResources() override {}
    void FlushCommandStream() override;

    RenderTextureFormat GetDefaultTargetFormat() override;
    RenderTextureFormat GetDefaultHdrTargetFormat() override;
    void* GetNativeDevice() override;
    void* GetNativeTextureHandle(TextureID texture) override;
    void* GetNativeVertexBuffer(GfxBuffer* buffer) override;
    void* GetNativeIndexBuffer(GfxBuffer* buffer) override;
    void* GetNativeComputeBuffer(ComputeBufferID buffer) override;
    // Surfaces used with this class are client records, and this returns the device surface behind
    // one, for code that talks to the real device itself.
    RenderSurfaceBase* GetDeviceSurface(RenderSurfaceBase* surface) override { return DeviceSurfaceOf(surface); }
    void RunPluginRenderEvents(int eventID) override;
    void IssuePluginEvent(void (*callback)(int), int eventID) override;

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
    void WriteComputeConstants(int count, ConstantBufferHandle* constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                               const uint32_t* offsets, const int* bindPoints) override;
    void ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units, const uint32_t* samplers,
                               int bufferCount, const ComputeBufferID* buffers, const int* bindings, const int64_t* counterBindings, int randomWriteCount,
                               const TextureID* randomWriteTextures, const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                               const int64_t* randomWriteCounterBindings) override;
    void SetComputeProgram(ComputeProgramHandle program) override;
    void DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z) override;
    void DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args, uint32_t argsOffset) override;

    void DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount) override;
    void DrawWithoutVerticesIndirect(PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset) override;
    void DrawIndexedWithoutVertices(PrimitiveTopology topology, GfxBuffer* indices, int indexCount, int instanceCount, int firstIndex) override;
    void DrawIndexedWithoutVerticesIndirect(PrimitiveTopology topology, GfxBuffer* indices, ComputeBufferID args, uint32_t argsOffset) override;

    void SetStereoEye(int eye) override;
    void EndStereoEye(int eye) override;
    void SetStereoSinglePass(int mode) override;
    void ForwardVRPluginEvent(int eventID, intptr_t data) override;
    bool SupportsStereo() const override;
    // Null until an identifier has been stored in the member, so callers have to expect that.
    void* GetDeviceInstanceID() override { return m_DeviceInstanceID; }
    bool SetActiveDisplay(int displayIndex) override;

    void RunAsyncUploads(int timeSliceMs, int bufferSizeMB, uint32_t flags) override;
    void FinishAsyncUploads(uint32_t flags, const AsyncUploadRequest* request, int stateBefore, int bufferSizeMB) override;
    bool DoesFrameEndInRender() const override;
    void CopyStateFrom(GfxDevice& other) override;
    void* CreateUserRecord() override;
    void InitUserRecord(void*& record, void* source, int value) override;
    void FreeUserRecord(void*& record) override;
    DynamicVBO* CreateDynamicVBO() override;
    void ApplyRenderTargets(const RenderTargetBinding& binding) override;

private:
    // Gives the list access to the private contexts and recording state below.
    friend class ThreadedDisplayList;
    // One lookup for the blend, depth, stencil and raster states, which differ in their map,
    // record type, command and creation call.
    template<class Map, class Record, class Desc, class Create>
    Record* FindOrCreateState(Map& map, const Desc& desc, GfxCommand command, Create create);
    // Submits the writer of the current context. After writing through WaitedWriter during a
    // recording, call Submit on that writer itself: this method would submit the recording and
    // leave the awaited command unsent.
    void Submit() { Writer().Submit(); }
    // Commands the main thread waits for (an acknowledgement, a fence, a present) go to the live
    // stream even while a display list is recorded: the worker reads the recording buffer only
    // when the list is played, so a wait on a command written there would never end.
    bool WaitsOnWorker() const { return m_Serialize && m_Threaded; }
    // While a threaded client records, Writer() gives the recording's writer and this gives that
    // of m_Contexts[0]; outside a recording both are the same. Without a render thread there is no
    // worker to wait for, so the current writer serves.
    GfxCommandWriter& WaitedWriter() { return m_Threaded ? *m_Contexts[0].writer : Writer(); }
    // Acts on whichever context is current, so check m_IsRecording first, as
    // StartChunkGeometryJobs does. Otherwise the flag would be set on the live stream's context.
    void MarkRecordingFailed() { m_CurrentContext->failed = true; }
    // Patches of the recording for the values of one stage, about to be written at the current
    // position (the notes' offsets run from stageStart in the prepared buffer).
    void NoteShaderValuePatches(const ParamValueNotes& notes, size_t stageStart, size_t stageSize);
    void WaitForAck();
    void WriteName(GfxCommand command, const void* object, const char* name);
    void SetTracking(RenderSurfaceBase* surface, int32_t state);
    // Needed where a call goes straight to the real device, which does not know the client's
    // records. Recorded geometry instructions keep the client's pointers, and the worker finds the
    // buffers behind them.
    GfxBuffer* DeviceBuffer(GfxBuffer* buffer) const { return DeviceBufferOf(buffer); }

    uint32_t m_CreationFlags;
    GfxDeviceWorker* m_Worker = nullptr;
    GfxDevice* m_RealDevice = nullptr;
    // This flag, m_Serialize and m_CreationFlags have no initialiser here, so the constructor must
    // set them before any method branches on them.
    bool m_Threaded;
    bool m_Serialize;
    int m_RecordingDepth = 0;
    GfxClientStreamContext m_Contexts[2];
    // Points into m_Contexts and is dereferenced unchecked by Writer() and Submit(), so it has to
    // be set before the first command. Because it points into the object itself, a client cannot
    // simply be copied bytewise.
    GfxClientStreamContext* m_CurrentContext = nullptr;

    ClientStateMap<BlendStateDesc, DeviceBlendState> m_BlendStates;
    ClientStateMap<DepthStateDesc, DeviceDepthState> m_DepthStates;
    // Callers hold pointers to these records, and m_CurrentStencil keeps one too, so a record must
    // stay valid at its address for as long as it can be set again.
    ClientStateMap<StencilStateDesc, DeviceStencilState> m_StencilStates;
    ClientStateMap<RasterStateDesc, DeviceRasterState> m_RasterStates;

    RectInt m_Viewport;
    RectInt m_ScissorRect;
    int m_ScissorState = -1;
    RenderSurfaceBase* m_ActiveColor[kMaxSupportedRenderTargets] = {};
    RenderSurfaceBase* m_ActiveDepth = nullptr;
    // Starts at 1 although m_ActiveColor[0] is still null. Before targets are applied, a loop over
    // the count therefore meets one null surface.
    int m_ActiveColorCount = 1;

    bool m_RandomWriteTarget = false;
    const DeviceStencilState* m_CurrentStencil = nullptr; // the last set, which SetStencilReference sets again
    // The starting value equals neither real setting, so a comparison with it shows the first
    // setting as a change, whichever it is.
    int m_ColorSpace = -1;                                 // the real device's: -1 not yet told, 1 linear
    bool m_PresentPending = false;
    uint32_t m_PresentCount = 0;
    int m_AcquireDepth = 0;
    // Unsigned 32-bit, so the step after 4294967295 gives 0. Two fences on either side of that
    // point cannot be ordered with a plain less-than.
    uint32_t m_LastFence = 0;
    void* m_DeviceInstanceID = nullptr;
    bool m_Wireframe = false;
    bool m_SRGBWrite = false;
    int m_StereoSinglePassMode = 0;
    double m_WriterWaitBaseline = 0.0;
    ThreadedDynamicVBO* m_ThreadedVBO = nullptr;
};

// CreateGfxDevice's client branch: the client (with its real device and worker, as the flags
// say), or null when the real device cannot be created.
GfxDevice* CreateGfxDeviceClient(RendererKind kind, uint32_t flags);
