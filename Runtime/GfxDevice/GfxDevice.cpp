/*
 * Implements the part of the graphics device that is common to the back ends: matrix and stereo
 * state, surface records, default vertex buffers, statistics, snapshots and the life of the
 * device's helper objects. Methods such as CreateColorSurface, DestroySurface and SetRenderTargets
 * check and record here, then pass the work on to device hooks. Matrix setters write into
 * m_BuiltinParams and flag the change, while the combined matrices are refreshed separately, so
 * the order of the setters matters. Optional engine features are reached through the function
 * pointers of GetGfxDeviceServices, which are tested for null before use. The constructor builds
 * the helper objects under the device's memory label, and the destructor waits for geometry jobs
 * before it frees them.
 */
#include "Runtime/GfxDevice/GfxDevice.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Runtime/Core/LaunchClock.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceGeometryJobs.h"
#include "Runtime/GfxDevice/GfxDeviceImmediate.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GPUSkinPoseBuffer.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/VertexFormat.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <new>
#include <utility>

namespace gfxdevice_detail
{
// Holds the last id given out, so the first call of CreateTextureIDGlobal returns 11.
std::atomic<int32_t> s_TextureIDCounter{ 10 };
// The first compute buffer id is 1, so a fresh counter does not hand out 0.
std::atomic<int32_t> s_ComputeBufferIDCounter{ 0 };
// One lock for all devices; it guards the first creation of a device's dynamic vertex buffer in
// TryGetDynamicVBO.
std::mutex s_DynamicVBOMutex;

// A sentinel buffer heads each device's circular buffer list.
class BufferListSentinel : public GfxBuffer
{
};
// Null selects the steady clock in GetGfxStatsTicks. This is a plain pointer without
// synchronisation, so it should be set before other threads take ticks.
GfxStatsClock s_StatsClock = nullptr;
} // namespace gfxdevice_detail

CallbackList<> g_GfxDeviceCreatedCallbacks;
CallbackList<> g_GfxDeviceDestroyingCallbacks;
CallbackList<> g_GfxDeviceLostCallbacks;

// fetch_add returns the old value, hence the + 1. The addition is atomic, so threads calling at
// the same time get different ids.
TextureID CreateTextureIDGlobal() { return gfxdevice_detail::s_TextureIDCounter.fetch_add(1) + 1; }
ComputeBufferID CreateComputeBufferIDGlobal() { return gfxdevice_detail::s_ComputeBufferIDCounter.fetch_add(1) + 1; }

// The table is built on the first call and shared by all devices. Entries can be null, and a user
// has to test an entry before calling through it.
GfxDeviceServices& GetGfxDeviceServices()
{
    static GfxDeviceServices services;
    return services;
}

void SetGfxStatsClock(GfxStatsClock clock) { gfxdevice_detail::s_StatsClock = clock; }

// Gives nanoseconds when no clock is installed; an installed clock brings its own unit.
// Differences make sense only between ticks taken from the same clock.
int64_t GetGfxStatsTicks()
{
    if (gfxdevice_detail::s_StatsClock != nullptr)
        return gfxdevice_detail::s_StatsClock();
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// The starting byte count agrees with the other defaults: 64 * 64 pixels at 4 + 4 + 4 bytes are
// 49152.
GfxDeviceStats::GfxDeviceStats()
    : m_Counters(), m_ScreenWidth(64), m_ScreenHeight(64), m_ColorBytes(4), m_DepthBytes(4), m_ExtraBytes(4), m_ScreenBytes(49152)
{
}

// A negative byte count keeps the value set before, so a caller can change the size alone by
// passing -1 for the other three.
void GfxDeviceStats::SetScreenParams(int width, int height, int colorBytes, int depthBytes, int extraBytes)
{
    m_ScreenWidth = width;
    m_ScreenHeight = height;
    if (colorBytes >= 0)
        m_ColorBytes = colorBytes;
    if (depthBytes >= 0)
        m_DepthBytes = depthBytes;
    if (extraBytes >= 0)
        m_ExtraBytes = extraBytes;
    // Computed after the three updates so that kept and new values both count: 1920 x 1080 at 12
    // bytes gives 24,883,200. The product is an int, which limits the sizes that can be passed.
    m_ScreenBytes = width * height * (m_ColorBytes + m_DepthBytes + m_ExtraBytes);
}

namespace gfxdevice_detail
{
// One piece of the device under its label; a piece that cannot be had fails the construction.
template<class T, class... Args>
T* BuildPiece(MemLabelIdentifier label, Args&&... args)
{
    // Allocation and construction are separate steps so that the memory carries the given label;
    // ORVEX_DELETE later has to name the same one.
    void* block = AllocateMemory(sizeof(T), alignof(T), label, 0, __FILE__, __LINE__);
    if (block == nullptr)
        throw std::bad_alloc();
    try
    {
        return new (block) T(std::forward<Args>(args)...);
    }
    catch (...)
    {
        // When the constructor throws there is no object to destroy, only the raw block to give
        // back.
        FreeMemory(block, label);
        throw;
    }
}
} // namespace gfxdevice_detail

// Leaves the device with an empty buffer list, identity matrices and its helper objects ready for
// use.
GfxDevice::GfxDevice(MemLabelIdentifier label) : m_MemLabel(label), m_AsyncFences(label)
{
    using namespace gfxdevice_detail;
    m_WorldMatrix.SetIdentity();
    m_UserProjection.SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    // A step that fails partway undoes the steps before it and the construction fails with
    // std::bad_alloc: nothing stays allocated under the device's label, and the creator gets no
    // device (docs/device-interface.md).
    try
    {
        // The label appears twice: the first names the memory of the object, the second goes to
        // its constructor.
        m_GeometryJobs = BuildPiece<GeometryJobTasks>(m_MemLabel, m_MemLabel);
        // The object can exist with an unusable fence pool, so that case is turned into the same
        // failure as a missing allocation.
        if (!m_GeometryJobs->fencePool.IsReady())
            throw std::bad_alloc();
        m_Immediate = BuildPiece<ImmediateModeState>(m_MemLabel, this);
        m_BufferListSentinel = BuildPiece<BufferListSentinel>(m_MemLabel);
        // A sentinel pointing at itself is the empty list. LinkBuffer and UnlinkBuffer rely on it:
        // a linked buffer always has two neighbours, so they need no special case for either end.
        m_BufferListSentinel->m_Prev = m_BufferListSentinel;
        m_BufferListSentinel->m_Next = m_BufferListSentinel;
        m_DynamicBatch = BuildPiece<DynamicBatchState>(m_MemLabel);
    }
    catch (...)
    {
        // The destructor does not run for an object whose constructor throws, so the pieces must
        // be freed here. The dynamic batch is missing from the list because it is built last: if
        // that step fails there is no batch to free. A piece added after it would change that.
        ORVEX_DELETE(m_GeometryJobs, m_MemLabel);
        ORVEX_DELETE(m_Immediate, m_MemLabel);
        ORVEX_DELETE(static_cast<BufferListSentinel*>(m_BufferListSentinel), m_MemLabel);
        throw;
    }
}

GfxDevice::~GfxDevice()
{
    // The concrete device is gone by now, so its EndBufferWrite cannot run: wait for the jobs
    // (they write into memory their buffers still own) and forget the slots.
    for (uint32_t i = 0; i < m_GeometryJobs->slots.size(); ++i)
        FinishGeometryJobSlot(i, false);
    // Batched geometry is finished before m_GeometryJobs, m_DynamicBatch and the dynamic buffer go
    // away.
    FinishBatchedGeometryChunk(false);
    ForgetAsyncBufferWrites();
    m_AsyncFences.clear_dealloc();
    ORVEX_DELETE(m_GeometryJobs, m_MemLabel);
    m_GeometryJobs = nullptr;
    ORVEX_DELETE(m_DynamicBatch, m_MemLabel);
    m_DynamicBatch = nullptr;
    DeleteDynamicVBO();
    ORVEX_DELETE(m_Immediate, m_MemLabel);
    m_Immediate = nullptr;
    // The interned vertex formats must not hand out this device's declarations any more.
    ForgetVertexDeclarationsOfDevice(this);
    // Buffers still on the list belong to their creators; detach them from the sentinel.
    GfxBuffer* b = m_BufferListSentinel->m_Next;
    // The successor is saved before the links are cleared. A cleared m_Prev is what UnlinkBuffer
    // takes as not linked, so a buffer that outlives the device can still be passed to it without
    // touching the freed sentinel.
    while (b != m_BufferListSentinel)
    {
        GfxBuffer* next = b->m_Next;
        b->m_Prev = b->m_Next = nullptr;
        b = next;
    }
    ORVEX_DELETE(static_cast<gfxdevice_detail::BufferListSentinel*>(m_BufferListSentinel), m_MemLabel);
}

void GfxDevice::InvalidateState()
{
    m_InvertCulling = false;
    m_CullModeOverride = -1;
    // The immediate state is gone once ReleaseBaseResources has run, hence the test.
    if (m_Immediate != nullptr)
        m_Immediate->ResetCurrentVertex();
}

void GfxDevice::SetGraphicsTier(int tier)
{
    // The tier is kept in the shared capabilities, not in this device, so other users of the
    // capabilities see the change too.
    GetGraphicsCapabilities().graphicsTier = tier;
}

// Render work splits over the job system's workers only while graphics jobs are on; without a
// job queue the jobs would run one after another anyway.
bool GraphicsJobsEnabled()
{
    const GfxDeviceServices& s = GetGfxDeviceServices();
    return s.graphicsJobsEnabled != nullptr && s.graphicsJobsEnabled();
}

// The number of parts to split render work into. It is never below 1, so callers may divide by it.
int GfxDevice::GetRenderJobCount() const
{
    if (!GraphicsJobsEnabled() || !HasJobQueue())
        return 1;
    return std::max(GetJobWorkerCount(), 1);
}

void GfxDevice::SetInvertProjectionMatrix(bool enable)
{
    // The flip below negates the matrix in place, so running it twice for the same setting would
    // undo it. Only a real change may get past this line.
    if (enable == m_InvertProjectionMatrix)
        return;
    m_InvertProjectionMatrix = enable;
    m_BuiltinParams.GetVector(kBuiltinVectorProjectionParams)[0] = enable ? -1.0f : 1.0f;
    Matrix4x4f& p = m_BuiltinParams.GetMatrix(kBuiltinMatrixProj);
    p.Get(1, 1) = -p.Get(1, 1);
    p.Get(1, 3) = -p.Get(1, 3);
    m_ChangeMask |= 2;
    // The view-projection product contains the matrix just changed and would otherwise keep the
    // old sign.
    UpdateViewProjectionMatrix();
}

// Only the bit with value 4 of transformType is looked at: 4 and 5 turn the odd negative scale on,
// 3 turns it off.
void GfxDevice::SetWorldMatrixAndType(const Matrix4x4f& matrix, uint32_t transformType)
{
    SetWorldMatrix(matrix);
    SetOddNegativeScale((transformType & 4) != 0);
}

void GfxDevice::SetWorldMatrix(const Matrix4x4f& matrix)
{
    m_WorldMatrix = matrix;
    // The product with the view matrix is left to GetWorldViewMatrix, so several world matrices
    // set in a row cost no multiplication until one is asked for.
    m_WorldViewDirty = true;
}

// Also resets the world matrix to identity, so a world matrix has to be set after the view, not
// before it.
void GfxDevice::SetViewMatrix(const Matrix4x4f& matrix)
{
    m_WorldViewDirty = true;
    m_BuiltinParams.GetMatrix(kBuiltinMatrixView) = matrix;
    // Uses the affine inverse, so the view matrix has to be affine: a perspective part would give
    // a wrong inverse.
    Matrix4x4f::InvertAffine(matrix, m_BuiltinParams.GetMatrix(kBuiltinMatrixInvView));
    m_WorldMatrix.SetIdentity();
    // Uses the projection in force at this moment. Setting the projection first and the view
    // second leaves the product up to date.
    UpdateViewProjectionMatrix();
    m_ChangeMask |= 1;
}

// An installed service overrides the capability value, in the same way as for reversed depth and
// the largest target size.
static bool CapsUseOpenGLClipSpace()
{
    const GfxDeviceServices& s = GetGfxDeviceServices();
    return s.usesOpenGLClipSpace != nullptr ? s.usesOpenGLClipSpace() : GetGraphicsCapabilities().usesOpenGLClipSpace;
}

// Keeps two versions: the builtin matrix is converted for the device, and m_UserProjection stays
// as the caller gave it. The view-projection product is not refreshed here; the caller must follow
// with SetViewMatrix or UpdateViewProjectionMatrix.
void GfxDevice::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    Matrix4x4f& p = m_BuiltinParams.GetMatrix(kBuiltinMatrixProj);
    p = matrix;
    // The conversion follows the device that executes the commands when there is one, since this
    // object may be a different device; otherwise its own rule applies.
    GfxDevice* executing = GetExecutingGfxDevice();
    const GfxDevice& maker = executing != nullptr ? *executing : *this;
    maker.MakeDeviceProjectionMatrix(p, CapsUseOpenGLClipSpace(), m_InvertProjectionMatrix);
    m_UserProjection = matrix;
    m_ChangeMask |= 2;
}

void GfxDevice::UpdateViewProjectionMatrix()
{
    MultiplyMatrices4x4(&m_BuiltinParams.GetMatrix(kBuiltinMatrixProj), &m_BuiltinParams.GetMatrix(kBuiltinMatrixView),
                        &m_BuiltinParams.GetMatrix(kBuiltinMatrixViewProj));
}

// Multiplies only when the world or view matrix has changed since the last call. Although const,
// it updates the cached matrix and its flag, so two threads must not call it on one device at the
// same time. The returned reference shows later updates as well.
const Matrix4x4f& GfxDevice::GetWorldViewMatrix() const
{
    if (m_WorldViewDirty)
    {
        MultiplyMatrices4x4(&m_BuiltinParams.GetMatrix(kBuiltinMatrixView), &m_WorldMatrix, &m_WorldViewMatrix);
        m_WorldViewDirty = false;
    }
    return m_WorldViewMatrix;
}

void GfxDevice::MakeDeviceProjectionMatrix(Matrix4x4f& m, bool openGLClipSpace, bool invertY) const
{
    // With OpenGL clip space the matrix stays untouched, and invertY has no effect either.
    if (openGLClipSpace)
        return;
    if (invertY)
        for (int j = 0; j < 4; ++j)
            m.Get(1, j) = -m.Get(1, j);
    const GfxDeviceServices& s = GetGfxDeviceServices();
    const bool reversed = s.usesReversedZ != nullptr ? s.usesReversedZ() : GetGraphicsCapabilities().usesReverseZ;
    // Moves depth from the range -w..w to 0..w. With w = 1, z = -1 becomes 0 and z = 1 becomes 1;
    // the reversed form gives 1 and 0.
    const float scale = reversed ? -0.5f : 0.5f;
    // Row 3 is only read, so each column can be changed in place independently of the others.
    for (int j = 0; j < 4; ++j)
        m.Get(2, j) = scale * m.Get(2, j) + 0.5f * m.Get(3, j);
}

// Returns null for kinds that this device cannot or need not build. Only a kind outside the known
// ranges is logged; the other refusals are silent, so the caller must test the result.
GpuProgram* GfxDevice::CreateGpuProgram(int kind, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    // The renderer that decides is the executing device's, not necessarily this object's, because
    // the program has to fit the one that will run it.
    GfxDevice* executing = GetExecutingGfxDevice();
    const RendererKind renderer = executing != nullptr ? executing->GetRenderer() : m_Renderer;
    if (kind == kGpuProgramNone)
        return nullptr;
    if (kind >= kGpuProgramGLSLFirst && kind <= kGpuProgramGLSLLast)
    {
        if (renderer != kRendererOpenGLES20 && renderer != kRendererOpenGLES3x && renderer != kRendererOpenGLCore)
            return nullptr;
        const GraphicsCapabilities& caps = GetGraphicsCapabilities();
        // Belonging to the GLSL range is not enough: the exact kind must also be among the shader
        // targets listed in the capabilities.
        bool listed = false;
        for (int i = 0; i < caps.shaderTargetCount; ++i)
            listed |= caps.shaderTargets[i] == kind;
        if (!listed)
            return nullptr;
        return CreateGlslGpuProgramGLES(kind, source, output);
    }
    if ((kind >= kGpuProgramOtherFirst && kind <= kGpuProgramOtherLast) || kind == kGpuProgramOther25)
        return nullptr;
    if (kind == kGpuProgramMetalVS || kind == kGpuProgramMetalFS)
        return nullptr; // made by the Metal back end's own creation path
    ErrorString("GpuProgram creation error: shader program type is unrecognised. You might have a precompiled shader asset from an old Orvex version.");
    return nullptr;
}

void GfxDevice::DestroyGpuProgram(GpuProgram* program)
{
    delete program;
}


// Waits for all collected fences and then forgets them, so a second call without new fences has
// nothing to wait for. DestroySurface uses this before it frees a surface.
void GfxDevice::WaitForAsyncJobs()
{
    for (const JobFence& fence : m_AsyncFences)
        SyncFence(fence);
    m_AsyncFences.clear();
    // The extra cleanup belongs to the mode in which graphics jobs are on.
    if (GraphicsJobsEnabled())
        FrameCleanup();
}

// The label is read from the object as an argument, before Release begins, so a release that frees
// the object does not disturb it.
void GfxDevice::ReleaseSharedObject(ThreadSharedObject* object)
{
    if (object != nullptr)
        object->Release(object->GetMemoryLabel());
}
void GfxDevice::ReleaseTextureDataRef(ThreadSharedObject* object)
{
    // Names a fixed label instead of asking the object, so it fits only objects that are to be
    // freed under kMemTexture.
    if (object != nullptr)
        object->Release(kMemTexture);
}
void GfxDevice::ReleaseRenderLoopArgument(ThreadSharedObject* object)
{
    // Render loops make their shared argument under the job label (it lives for one frame's jobs).
    if (object != nullptr)
        object->Release(kMemTempJobAlloc);
}

// Fills a zeroed record and then lets the device create the real surface. The caller always gets
// the record, even when the device fails; the outcome is found in the flags.
RenderSurfaceBase* GfxDevice::CreateColorSurface(TextureID textureID, int width, int height, int samples, int depth, TextureDimension dim,
                                                 RenderTextureFormat format, uint32_t createFlags)
{
    RenderSurfaceBase* s = AllocSurfaceRecord(true);
    s->textureID = textureID;
    s->width = width;
    s->height = height;
    s->depth = depth;
    s->flags = createFlags;
    s->dim = dim;
    s->samples = samples;
    s->backBuffer = 0;
    // A failed creation is noted as a flag bit, added to createFlags rather than replacing them.
    if (!CreateColorSurfaceOnDevice(s, format))
        s->flags |= kSurfaceCreateNeverUsed;
    return s;
}

RenderSurfaceBase* GfxDevice::CreateDepthSurface(TextureID textureID, int width, int height, int samples, TextureDimension dim,
                                                 DepthBufferFormat depthFormat, uint32_t createFlags)
{
    RenderSurfaceBase* s = AllocSurfaceRecord(false);
    s->textureID = textureID;
    s->width = width;
    s->height = height;
    // Depth surfaces have one slice, so unlike the colour version there is no depth argument.
    s->depth = 1;
    s->flags = createFlags;
    s->dim = dim;
    s->samples = samples;
    s->backBuffer = 0;
    if (!CreateDepthSurfaceOnDevice(s, depthFormat))
        s->flags |= kSurfaceCreateNeverUsed;
    return s;
}

// Takes the pointer by reference and sets it to null, so the caller's variable cannot be used or
// destroyed a second time. Other copies of the pointer are not reset.
void GfxDevice::DestroySurface(RenderSurfaceBase*& surface)
{
    // Back buffer records stay in place, and the caller's pointer is left as it was.
    if (surface == nullptr || surface->backBuffer)
        return;
    if (GfxDevice* main = GetMainGfxDevice())
        main->WaitForAsyncJobs(); // jobs may still render into it
    // The device part goes first because it still needs the record that the next line frees.
    DestroySurfaceOnDevice(surface);
    FreeSurfaceRecord(surface);
    surface = nullptr;
}

// The colors array needs room for GetActiveTargetCount() entries. The depth pointer is written on
// every call, so it must not be null.
int GfxDevice::GetActiveTargets(RenderSurfaceBase* colors[], RenderSurfaceBase** depth)
{
    const int count = GetActiveTargetCount();
    for (int i = 0; i < count; ++i)
        colors[i] = GetActiveColorTarget(i);
    *depth = GetActiveDepthTarget();
    return count;
}

// Looks at colour target 0 alone; without one the answer is 0, also when a depth target is bound.
int GfxDevice::GetActiveTargetWidth()
{
    RenderSurfaceBase* s = GetActiveColorTarget(0);
    return s != nullptr ? s->width : 0;
}
int GfxDevice::GetActiveTargetHeight()
{
    RenderSurfaceBase* s = GetActiveColorTarget(0);
    return s != nullptr ? s->height : 0;
}
bool GfxDevice::IsTargetBackBuffer()
{
    RenderSurfaceBase* s = GetActiveColorTarget(0);
    return s != nullptr && s->backBuffer;
}

// Copies the given records into records of the device's own, made once and reused, so pointers to
// the back buffer stay the same when its contents change. A null argument leaves that half as it
// was.
void GfxDevice::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (color != nullptr)
    {
        if (m_BackBufferColor == nullptr)
            m_BackBufferColor = AllocSurfaceRecord(true);
        CopySurfaceRecord(m_BackBufferColor, color);
        // Set after the copy, which overwrites the whole record including this field.
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        if (m_BackBufferDepth == nullptr)
            m_BackBufferDepth = AllocSurfaceRecord(false);
        CopySurfaceRecord(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

// The block is zeroed and no constructor runs, so surface records have to stay plain data for
// which zero is a valid start. The color argument picks the record size as well as the kind.
RenderSurfaceBase* GfxDevice::AllocSurfaceRecord(bool color)
{
    const int size = SurfaceRecordSize(color);
    void* block = AllocateLabelled(size, m_MemLabel, 16, __FILE__, __LINE__);
    std::memset(block, 0, size);
    RenderSurfaceBase* s = static_cast<RenderSurfaceBase*>(block);
    s->samples = 1;
    s->colorSurface = color ? 1 : 0;
    return s;
}

void GfxDevice::FreeSurfaceRecord(RenderSurfaceBase* surface)
{
    if (surface != nullptr)
        FreeLabelled(surface, m_MemLabel);
}

void GfxDevice::CopySurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    // The size follows the source's kind, so the destination must have been allocated as the same
    // kind: CloneRenderSurface and SetBackBufferSurfaces both take care of that.
    std::memcpy(destination, source, SurfaceRecordSize(source->colorSurface != 0));
}

int GfxDevice::GetMaxTargetSize()
{
    const GfxDeviceServices& s = GetGfxDeviceServices();
    return s.maxRenderTextureSize != nullptr ? s.maxRenderTextureSize() : GetGraphicsCapabilities().maxRenderTextureSize;
}

// Checks the upper limit only; zero and negative sizes pass.
bool GfxDevice::IsTargetSizeSupported(int width, int height) const
{
    const int maxSize = GetMaxTargetSize();
    return width <= maxSize && height <= maxSize;
}

void GfxDevice::AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension)
{
    SetTextureRecord(texture, nativeTexture);
}

void GfxDevice::ReleaseNativeTexture(TextureID texture)
{
    EraseTextureRecord(texture);
}

void GfxDevice::AdvanceDynamicBufferFrame(uint32_t frameIndex)
{
    const GfxDeviceServices& s = GetGfxDeviceServices();
    // Without a dynamic buffer of its own the device still announces the new frame through the
    // static call.
    if (m_DynamicVBO == nullptr)
    {
        DynamicVBO::StartRenderThreadFrame(frameIndex);
        return;
    }
    if (s.advanceDynamicVBOFrame != nullptr)
        s.advanceDynamicVBOFrame(*m_DynamicVBO, frameIndex);
    else
        m_DynamicVBO->NewFrame(frameIndex);
}

// Pairs with StopFrameTiming. There is one start time, so a second start before the stop replaces
// the first.
void GfxDevice::StartFrameTiming()
{
    m_Stats.m_InsideTiming = true;
    m_Stats.m_FrameStartTime = GetElapsedSecondsSinceLaunch();
}

void GfxDevice::StopFrameTiming()
{
    m_Stats.m_InsideTiming = false;
    // Intervals add up: stopping after 0.004 s and later after 0.006 s leaves about 0.010 in
    // m_RenderTime.
    m_Stats.m_RenderTime += static_cast<float>(GetElapsedSecondsSinceLaunch() - m_Stats.m_FrameStartTime);
}

// Saves the counters and the render time but not the screen parameters. There is a single slot, so
// saves do not nest: a second one replaces the first.
void GfxDevice::SaveStatsSnapshot()
{
    m_SavedStats.m_Counters = m_Stats.m_Counters;
    m_SavedStats.m_RenderTime = m_Stats.m_RenderTime;
}

void GfxDevice::RestoreStatsSnapshot()
{
    m_Stats.m_Counters = m_SavedStats.m_Counters;
    m_Stats.m_RenderTime = m_SavedStats.m_RenderTime;
}

void GfxDevice::RunPluginRenderEvents(int eventID)
{
    if (GetMainGfxDevice() == nullptr)
        return;
    const GfxDeviceServices& s = GetGfxDeviceServices();
    if (s.runPluginRenderEvents != nullptr)
        s.runPluginRenderEvents(eventID);
}

// Begin and end are called even for a null callback, so the two hooks stay paired.
void GfxDevice::IssuePluginEvent(void (*callback)(int), int eventID)
{
    BeginPluginEvent();
    if (callback != nullptr)
        callback(eventID);
    EndPluginEvent();
}

void GfxDevice::SetStereoScaleOffset(const float scale[2], const float offset[2])
{
    float* v = m_BuiltinParams.GetVector(kBuiltinVectorStereoScaleOffset);
    // One vector holds both pairs: scale in the first two components, offset in the last two.
    v[0] = scale[0];
    v[1] = scale[1];
    v[2] = offset[0];
    v[3] = offset[1];
}

void GfxDevice::ForwardVRPluginEvent(int eventID, intptr_t data)
{
    const GfxDeviceServices& s = GetGfxDeviceServices();
    if (s.forwardVRPluginEvent != nullptr)
        s.forwardVRPluginEvent(eventID, data);
}

// Copies the listed state fields. SaveState and RestoreState must name the same fields, and
// CopyStateFrom goes through both, so a new piece of state has to be added to each of them and to
// the snapshot.
void GfxDevice::SaveState(DeviceStateSnapshot& out) const
{
    out.builtins = m_BuiltinParams;
    out.world = m_WorldMatrix;
    out.userProjection = m_UserProjection;
    out.worldView = m_WorldViewMatrix;
    // The flag travels with the cached matrix; without it a stale product could be taken for a
    // current one after a restore.
    out.worldViewDirty = m_WorldViewDirty;
    out.insideFrame = m_InsideFrame;
    out.cubemapFace = m_ActiveCubemapFace;
    out.mipLevel = m_ActiveMipLevel;
    out.depthSlice = m_ActiveDepthSlice;
    out.stereoEye = m_StereoEye;
    out.singlePassStereo = m_SinglePassStereo;
    out.invertProjection = m_InvertProjectionMatrix;
    out.invertCulling = m_InvertCulling;
    out.cullModeOverride = m_CullModeOverride;
    out.depthBias = m_GlobalDepthBias;
    out.slopeDepthBias = m_GlobalSlopeDepthBias;
}

void GfxDevice::RestoreState(const DeviceStateSnapshot& s)
{
    m_BuiltinParams = s.builtins;
    m_WorldMatrix = s.world;
    m_UserProjection = s.userProjection;
    m_WorldViewMatrix = s.worldView;
    m_WorldViewDirty = s.worldViewDirty;
    m_InsideFrame = s.insideFrame;
    m_ActiveCubemapFace = s.cubemapFace;
    m_ActiveMipLevel = s.mipLevel;
    m_ActiveDepthSlice = s.depthSlice;
    m_StereoEye = s.stereoEye;
    m_SinglePassStereo = s.singlePassStereo;
    m_InvertProjectionMatrix = s.invertProjection;
    m_InvertCulling = s.invertCulling;
    m_CullModeOverride = s.cullModeOverride;
    m_GlobalDepthBias = s.depthBias;
    m_GlobalSlopeDepthBias = s.slopeDepthBias;
}

void GfxDevice::RunAsyncUploads(int timeSliceMs, int bufferSizeMB, uint32_t flags)
{
    if (auto run = GetGfxDeviceServices().runAsyncUploads)
        run(*this, timeSliceMs, bufferSizeMB, flags);
}

void GfxDevice::FinishAsyncUploads(uint32_t flags, const AsyncUploadRequest* request, int stateBefore, int bufferSizeMB)
{
    if (auto finish = GetGfxDeviceServices().finishAsyncUploads)
        finish(*this, flags, request, stateBefore, bufferSizeMB);
}

void GfxDevice::CopyStateFrom(GfxDevice& other)
{
    DeviceStateSnapshot snapshot;
    other.SaveState(snapshot);
    RestoreState(snapshot);
}

// Runs the jobs at once on the calling thread, in index order, and returns when the last is done.
// The dependency is waited for first, even when count is 0.
void GfxDevice::ExecuteAsync(int count, GfxDeviceAsyncFunc func, GfxDeviceAsyncCommandArgs** args, void* userData, const JobFence& depends)
{
    SyncFence(depends);
    for (int i = 0; i < count; ++i)
    {
        args[i]->device = this;
        func(args[i], userData);
        // Release comes after func and is the last use of that entry, so it may free its
        // arguments.
        if (args[i]->release != nullptr)
            args[i]->release(args[i]);
    }
}

// Checks the whole binding before changing anything, so a refused one leaves the active face, mip
// level, slice and targets as they were. Null entries are accepted.
void GfxDevice::SetRenderTargets(const RenderTargetBinding& binding)
{
    for (int i = 0; i < binding.colorCount; ++i)
    {
        if (binding.color[i] != nullptr && !binding.color[i]->colorSurface)
        {
            ErrorString("SetRenderTargets: Cannot set a depth surface as a color render target");
            return;
        }
    }
    if (binding.depth != nullptr && binding.depth->colorSurface)
    {
        ErrorString("SetRenderTargets: Cannot set a color surface as a depth render target");
        return;
    }
    m_ActiveCubemapFace = binding.cubemapFace;
    m_ActiveMipLevel = binding.mipLevel;
    m_ActiveDepthSlice = binding.depthSlice;
    ApplyRenderTargets(binding);
}

// Creates the buffer on first use. While the result is null, each call tries again.
DynamicVBO* GfxDevice::TryGetDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
    {
        std::lock_guard<std::mutex> lock(gfxdevice_detail::s_DynamicVBOMutex);
        // Tested again under the lock, because another thread may have made the buffer while this
        // one waited; without it two could be created and one lost.
        if (m_DynamicVBO == nullptr)
            m_DynamicVBO = CreateDynamicVBO();
    }
    return m_DynamicVBO;
}

DynamicVBO& GfxDevice::GetDynamicVBO()
{
    // Only for callers that know the device has one; the others ask TryGetDynamicVBO.
    return *TryGetDynamicVBO();
}

void GfxDevice::DeleteDynamicVBO()
{
    if (m_DynamicVBO == nullptr)
        return;
    // Geometry jobs may still be writing into the buffer's memory.
    FinishBatchedGeometryChunk(false);
    const GfxDeviceServices& s = GetGfxDeviceServices();
    if (s.destroyDynamicVBO != nullptr)
        s.destroyDynamicVBO(m_DynamicVBO);
    else
        delete m_DynamicVBO; // made by the back end itself (the generic buffer)
    // With the pointer cleared, a later TryGetDynamicVBO starts over.
    m_DynamicVBO = nullptr;
}

// Returns a cached buffer of constant vertices, one per kind. A request that needs more room
// deletes the old buffer, so callers must not keep the pointer across calls with a larger count.
GfxBuffer* GfxDevice::GetDefaultVertexBuffer(int kind, int vertexCount, int* stride)
{
    // An unknown kind leaves stride untouched.
    if (kind < 0 || kind > 2)
        return nullptr;
    uint32_t c = static_cast<uint32_t>(std::max(vertexCount, 1));
    uint32_t pow2 = 1;
    // Rounds up to a power of two so that slowly growing requests seldom need a new buffer: 100
    // becomes 128, and 0 counts as 1. An int count needs at most 2^31, which still fits, so the
    // loop ends.
    while (pow2 < c)
        pow2 <<= 1;
    c = pow2;
    // The strides match the data written below: seven floats are 28 bytes, two 32-bit words are 8.
    const int s = kind == 2 ? 28 : 8;
    if (stride != nullptr)
        *stride = s;
    GfxBuffer*& cached = m_DefaultVertexBuffers[kind];
    // Compared in 64 bits so that large counts do not wrap. For kind 2 and 100 vertices the buffer
    // holds 128 * 28 = 3584 bytes and serves requests up to 128.
    if (cached != nullptr && cached->m_Desc.size >= static_cast<uint64_t>(c) * s)
        return cached;
    if (cached != nullptr)
    {
        DeleteBuffer(cached);
        cached = nullptr;
    }
    std::vector<uint8_t> data(static_cast<size_t>(c) * s);
    for (uint32_t i = 0; i < c; ++i)
    {
        uint8_t* v = data.data() + static_cast<size_t>(i) * s;
        if (kind == 2)
        {
            const float values[7] = { 0.0f, 0.0f, -1.0f, 1.0f, 0.0f, 0.0f, -1.0f };
            std::memcpy(v, values, sizeof(values));
        }
        else
        {
            const uint32_t words[2] = { kind == 0 ? 0xFFFFFFFFu : 0x00FF0000u, kind == 0 ? 0u : 0x000000FFu };
            std::memcpy(v, words, sizeof(words));
        }
    }
    BufferDesc desc;
    desc.size = data.size();
    desc.target = kGfxBufferTargetVertex;
    desc.updateMode = kGfxBufferModeImmutable;
    cached = CreateBuffer(desc, data.data(), 0);
    return cached;
}

// The bits are independent: flags 5 reloads textures and recreates render textures, while the bit
// with value 2 only logs an error.
void GfxDevice::ReloadResources(uint32_t flags)
{
    const GfxDeviceServices& s = GetGfxDeviceServices();
    if ((flags & 4) && s.reloadAllTextures != nullptr)
        s.reloadAllTextures(true, true, false);
    if (flags & 2)
        ErrorString("Cannot reload shaders on this platform");
    if ((flags & 1) && s.recreateAllRenderTextures != nullptr)
        s.recreateAllRenderTextures();
}

void GfxDevice::SetStereoEyeIndex(int eye)
{
    m_StereoEye = eye;
    // Any non-zero eye gives 1. SetStereoActiveEye differs in that only eye 1 does, so an eye of 2
    // yields 1 here and 0 there.
    m_BuiltinParams.GetVector(kBuiltinVectorStereoEyeIndex)[0] = eye != 0 ? 1.0f : 0.0f;
}

void GfxDevice::SetStereoActiveEye(int eye)
{
    m_StereoEye = eye;
    m_BuiltinParams.GetVector(kBuiltinVectorStereoEyeIndex)[0] = eye == 1 ? 1.0f : 0.0f;
}

// Makes a second record for the same surface under a new id. The caller owns the clone.
RenderSurfaceBase* GfxDevice::CloneRenderSurface(TextureID newID, const RenderSurfaceBase* source)
{
    RenderSurfaceBase* r = AllocSurfaceRecord(source->colorSurface != 0);
    CopySurfaceRecord(r, source);
    // The copy brings the source's id along; it is kept here because the next line overwrites it
    // and the device needs both to set up the alias.
    const TextureID old = r->textureID;
    r->textureID = newID;
    AliasSurfaceOnDevice(r, old);
    return r;
}

void GfxDevice::SetPerDrawProperties(const ShaderPropertySheet& sheet)
{
    if (!sheet.IsEmpty())
        SetShaderValuesByCopy(sheet);
}

// Adds the buffer at the tail, just before the sentinel. The buffer must not be on a list already.
void GfxDevice::LinkBuffer(GfxBuffer* buffer)
{
    GfxBuffer* head = m_BufferListSentinel;
    buffer->m_Prev = head->m_Prev;
    buffer->m_Next = head;
    // Has to come before the next line, which replaces head->m_Prev. In an empty list head->m_Prev
    // is the head itself, so this sets the head's own m_Next.
    head->m_Prev->m_Next = buffer;
    head->m_Prev = buffer;
}

void GfxDevice::UnlinkBuffer(GfxBuffer* buffer)
{
    // A null link means the buffer is on no list, so unlinking twice, or after the device has
    // detached it, does nothing.
    if (buffer->m_Prev == nullptr)
        return;
    buffer->m_Prev->m_Next = buffer->m_Next;
    buffer->m_Next->m_Prev = buffer->m_Prev;
    buffer->m_Prev = buffer->m_Next = nullptr;
}

// Frees what the destructor leaves alone, the default vertex buffers, and the immediate state
// early. It has to run while DeleteBuffer still works, that is before the concrete device is gone.
void GfxDevice::ReleaseBaseResources()
{
    ORVEX_DELETE(m_Immediate, m_MemLabel);
    // The destructor passes the same pointer to ORVEX_DELETE, so it must not keep the old address.
    m_Immediate = nullptr;
    for (GfxBuffer*& b : m_DefaultVertexBuffers)
    {
        if (b != nullptr)
            DeleteBuffer(b);
        b = nullptr;
    }
}

// Turns a rectangle measured from one horizontal edge into one measured from the opposite edge.
// With height 100, y = 10 and height 20 become y = 70 and height 20.
void GfxDevice::FlipRectToTopOrigin(RectInt& rect, int targetHeight)
{
    const int a = targetHeight - rect.y - rect.height;
    const int b = targetHeight - rect.y;
    // Taking the smaller edge also puts a negative height right. Parts below 0 are cut: with
    // target height 100, y = 90 and height 30 give the edges -20 and 10, so the result is y = 0
    // and height 10.
    const int y = std::max(0, std::min(a, b));
    const int h = std::max(0, std::max(a, b) - y);
    rect.y = y;
    rect.height = h;
}

void GfxThreadableDevice::SetShadersMainThread(const ShaderPass&, const ShaderPropertySheet*, const void*)
{
    ErrorString("Don't call SetShadersMainThread on threadable device! Use GraphicsHelper instead");
}

void GfxDevice::WriteSkinPoses(GPUSkinPoseBuffer* /*buffer*/, const SkinningRequest& request)
{
    // No GPU skinning here: nothing reads the poses, and the request's owner still waits for
    // its release.
    if (request.release != nullptr)
        request.release(&request);
}

namespace
{
// Each thread has its own value, starting at 0; setting it on one thread is not seen by the
// others.
thread_local uint8_t t_RenderJobThreadState = 0;
} // namespace

uint8_t GetRenderJobThreadState() { return t_RenderJobThreadState; }
void SetRenderJobThreadState(uint8_t state) { t_RenderJobThreadState = state; }
