/*
 * Stands in for the graphics device on the main thread: a call is either written into a command
 * stream for the render thread or passed straight to the real device, and m_Serialize picks the
 * path. It is true for a threaded client until TakeDeviceOwnership parks the worker, and during
 * BeginRecording for any client. Buffers, surfaces, states and compute programs handed out here
 * are client records whose device pointer is filled in later. Calls that need an answer write to
 * the live stream, submit and wait for the worker. The order and width of the words written must
 * match what the worker reads.
 */
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DynamicVBO.h"
#include "Runtime/GfxDevice/GfxCommandPayloads.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Settings/PlayerSettings.h"
#include "Runtime/Threads/Thread.h"

#include <algorithm>
#include <cstring>
#include <vector>

// Sections: construction and creation; state objects; setters and transforms; shaders;
// buffers and draws; render surfaces; textures; frames, fences and ownership; immediate mode
// and readback; statistics and names; native objects; compute; stereo and the rest; display
// lists.

namespace gfxdeviceclient_detail
{
// How long BeginFrame looks for the previous present before it sleeps: about 40 us of spin
// hints. The render thread usually presents within microseconds of the frame's last
// commands, and being woken from sleep costs the main thread more than that.
constexpr int kPresentWaitSpins = 2000;

// Builds a surface record from a zeroed block, so the device surface, the value and the tracking
// word start at zero, then sets the few fields whose neutral value is not zero. The caller owns
// the block and gives it back through FreeClientSurfaceRecord, which frees with the same memory
// label.
ClientSurfaceRecord* NewClientSurfaceRecord(bool color)
{
    void* block = AllocateLabelled(sizeof(ClientSurfaceRecord), kMemGfxThread, 16, __FILE__, __LINE__);
    std::memset(block, 0, sizeof(ClientSurfaceRecord));
    ClientSurfaceRecord* r = static_cast<ClientSurfaceRecord*>(block);
    r->common.samples = 1;
    r->common.dim = kTexDim2D;
    r->common.colorSurface = color ? 1 : 0;
    return r;
}

// Takes the address of the record's common part and frees it as the whole block, so common must
// remain the first member of ClientSurfaceRecord. The casts in CopyClientRecord rest on the same
// layout. Null is accepted, which lets FreeUserRecord pass on an empty record.
void FreeClientSurfaceRecord(RenderSurfaceBase* record)
{
    if (record != nullptr)
        FreeLabelled(record, kMemGfxThread);
}

// Copies the common fields and the value and tracking words; the device pointer stays.
void CopyClientRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    ClientSurfaceRecord* d = AsClientSurface(destination);
    const ClientSurfaceRecord* s = reinterpret_cast<const ClientSurfaceRecord*>(source);
    // The common part is copied whole, including the backBuffer flag. That is why
    // SetBackBufferSurfaces sets the flag to 1 again after copying an ordinary surface into a back
    // buffer record.
    d->common = s->common;
    d->value = s->value;
    d->tracking = s->tracking;
}

// Accepts counts from 0 up to and including the table limit and logs an error for the rest,
// negative counts among them. Callers test before they write a command or fill a local array of
// kGfxWorkerMaxTableEntries elements, so a refused call leaves the stream untouched and cannot run
// past those arrays.
bool FitsTable(int count, const char* what)
{
    if (count >= 0 && count <= kGfxWorkerMaxTableEntries)
        return true;
    LogMessage((core::string(what) + ": more than 16 entries in one call").c_str(), 0, __FILE__, __LINE__, kLogModeError);
    return false;
}
} // namespace gfxdeviceclient_detail

using namespace gfxdeviceclient_detail;
using namespace gfxpayload;

// ---- Construction and creation

GfxDeviceClient::GfxDeviceClient(bool threaded, uint32_t flags, uint32_t liveStreamSize)
    : GfxDevice(kMemGfxDevice), m_CreationFlags(flags), m_Threaded(threaded), m_Serialize(threaded)
{
    // The stream objects and their writers are graphics-thread memory; their bytes the device's.
    ThreadedStreamBuffer* live = ORVEX_NEW(ThreadedStreamBuffer, kMemGfxThread)();
    // The live stream gets its ring only when a render thread is to read it. An unthreaded client
    // still has the stream object and a writer, but its m_Serialize starts false, so the setters
    // go directly to the real device until a recording switches to the second context.
    if (threaded)
    {
        // Every submit publishes at once (no wake threshold): a command marked to submit is
        // visible to the render thread, and wakes it, right after it is written; setters
        // without a submit ride along with the next one.
        live->Create(ThreadedStreamBuffer::kModeThreaded, liveStreamSize, kMemGfxDevice);
    }
    // The second context records display lists into a stream that grows instead of one with a
    // fixed size. BeginRecording selects it by using the recording depth, 1, as the index into
    // m_Contexts.
    ThreadedStreamBuffer* recording = ORVEX_NEW(ThreadedStreamBuffer, kMemGfxThread)();
    recording->Create(ThreadedStreamBuffer::kModeGrowable, 0, kMemGfxDevice);
    m_Contexts[0].stream = live;
    m_Contexts[0].writer = ORVEX_NEW(GfxCommandWriter, kMemGfxThread)(*live);
    m_Contexts[1].stream = recording;
    m_Contexts[1].writer = ORVEX_NEW(GfxCommandWriter, kMemGfxThread)(*recording);
    // This mark is what SetShaderValuesShared asks about to send a sheet's values instead of a
    // counted pointer while a list is being recorded.
    m_Contexts[1].writer->SetRecording(true);
    m_CurrentContext = &m_Contexts[0];
    // The worker is bound to the live stream here, but no thread runs yet: CreateGfxDeviceClient
    // first gives it the real device and then starts it. Client-only and secondary clients have no
    // worker, so the code that uses m_Worker tests it for null.
    if ((flags & (kGfxCreateClientOnly | kGfxCreateSecondary)) == 0)
        m_Worker = new GfxDeviceWorker(kGfxWorkerMaxDisplayListDepth, live);
    // The two back buffer records belong to the client for its whole life and are freed in the
    // destructor. Their device surfaces are null until AttachRealDevice links them, and their
    // sizes are zero, which GetActiveTargetWidth and GetActiveTargetHeight take as a sign to ask
    // the device surface.
    m_BackBufferColor = &NewClientSurfaceRecord(true)->common;
    m_BackBufferColor->backBuffer = 1;
    m_BackBufferDepth = &NewClientSurfaceRecord(false)->common;
    m_BackBufferDepth->backBuffer = 1;
    AcquireThreadedVertexDeclarationCache();
}

// Tears down in the reverse of the order of use: first what may still need the command stream,
// then the Quit command and its acknowledgement, then the worker, and last the writers and streams
// it was reading from. Moving the streams up would take the ring away from a running render
// thread.
GfxDeviceClient::~GfxDeviceClient()
{
    if (ThreadedVertexDeclarationCache* cache = GetSharedThreadedVertexDeclarationCache())
        cache->PublishPending();
    ReleaseThreadedVertexDeclarationCache();
    // The base pointer and m_ThreadedVBO can name the same object. It is deleted once here and
    // both pointers are cleared, so ReleaseBaseResources below does not meet a pointer to a
    // deleted object.
    if (m_DynamicVBO != nullptr && m_DynamicVBO == static_cast<DynamicVBO*>(m_ThreadedVBO))
    {
        delete m_ThreadedVBO;
        m_DynamicVBO = nullptr;
        m_ThreadedVBO = nullptr;
    }
    ReleaseBaseResources();
    if (m_Threaded && m_RealDevice != nullptr)
    {
        // Quit must reach the render thread, so the live context is made current even if a
        // recording was left open. Written into the recording stream, the command would not be
        // read and the wait below would not end.
        m_CurrentContext = &m_Contexts[0];
        Writer().WriteCommand(kGfxCmd_Quit);
        Submit();
        WaitForAck();
    }
    // The worker was built on the live stream and goes before it. By now the render thread has
    // acknowledged Quit, or there was no thread or real device to tell.
    delete m_Worker;
    m_Worker = nullptr;
    for (GfxClientStreamContext& c : m_Contexts)
    {
        // The writer was constructed on a reference to its stream, so it is deleted first. Destroy
        // releases the stream's bytes before the stream object itself goes.
        ORVEX_DELETE(c.writer, kMemGfxThread);
        c.stream->Destroy();
        ORVEX_DELETE(c.stream, kMemGfxThread);
        c.writer = nullptr;
        c.stream = nullptr;
    }
    FreeClientSurfaceRecord(m_BackBufferColor);
    FreeClientSurfaceRecord(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
}

// Copies the answers the client gives for itself, such as the renderer and the number of buffered
// frames, so that asking for them needs no trip to the device. A null device gives a client-only
// object neutral values, with one buffered frame and no instance ID.
void GfxDeviceClient::AttachRealDevice(GfxDevice* device)
{
    m_RealDevice = device;
    if (device == nullptr)
    {
        m_Renderer = kRendererNone;
        m_MaxBufferedFrames = 1;
        m_DefaultMSAASurfaceMode = 0;
        m_DeviceInstanceID = nullptr;
        return;
    }
    m_Renderer = device->GetRenderer();
    m_MaxBufferedFrames = device->GetMaxBufferedFrames();
    m_DefaultMSAASurfaceMode = device->GetDefaultMSAASurfaceMode();
    m_DeviceInstanceID = device->GetDeviceInstanceID();
    // From here the client's back buffer records stand for the device's own surfaces. The direct
    // path of SetActiveContext makes the same links again, because a change of context can change
    // which surfaces the device returns.
    AsClientSurface(m_BackBufferColor)->deviceSurface = device->GetBackBufferColor();
    AsClientSurface(m_BackBufferDepth)->deviceSurface = device->GetBackBufferDepth();
}

// Waits for the worker to answer a command the caller has already submitted. Calling it without
// such a command would block, since nothing would raise the signal. It returns at once without a
// worker, for secondary or unthreaded clients and after the render thread has stopped; the
// callers' results then keep their initial values.
void GfxDeviceClient::WaitForAck()
{
    // The command waited for was submitted, which published it and everything before it.
    if (m_Worker != nullptr && (m_CreationFlags & kGfxCreateSecondary) == 0 && m_Threaded && !m_Worker->HasStopped())
        m_Worker->GetAcknowledgement().WaitForSignal();
}

// Kinds 0, 1 and 2 give the counts of blend, depth and stencil records. Every other value, not
// just 3, gives the raster count.
size_t GfxDeviceClient::GetStateRecordCount(int kind) const
{
    switch (kind)
    {
    case 0: return m_BlendStates.size();
    case 1: return m_DepthStates.size();
    case 2: return m_StencilStates.size();
    default: return m_RasterStates.size();
    }
}

// Builds the client first, because it owns the worker, then creates the real device, hands it to
// the worker and starts the render thread if one is wanted. Returns null when the device cannot be
// created. A client-only request skips all of the device steps and attaches null.
GfxDevice* CreateGfxDeviceClient(RendererKind kind, uint32_t flags)
{
    const bool threaded = (flags & kGfxCreateThreaded) != 0;
    GfxDeviceClient* client = new GfxDeviceClient(threaded, flags);
    GfxDevice* real = nullptr;
    if ((flags & kGfxCreateClientOnly) == 0)
    {
        real = CreateRealGfxDevice(kind, (flags & kGfxCreatePassThrough) != 0);
        if (real == nullptr)
        {
            // Threading is switched off again before the client goes. No real device has been
            // attached at this point, so the destructor sends no Quit and waits for nothing.
            SetGfxThreadingMode(0);
            delete client;
            return nullptr;
        }
        GfxDeviceWorker* worker = client->GetWorker();
        worker->SetRealDevice(real, true);
        RegisterExecutingDevice(real);
        if (threaded && (flags & kGfxCreateNoRenderThread) == 0)
        {
            // The creating thread lets go of the device before the render thread starts, so that
            // the two do not hold it at the same time. Starting the thread first would let it run
            // into a device still owned here.
            real->GiveUpDeviceOwnership();
            worker->StartThread();
        }
    }
    client->AttachRealDevice(real);
    // The render thread is already running, so the real device is parked with this thread while it
    // is told about its client. On an unthreaded client both ownership calls return at once and
    // the notification is a plain call.
    client->TakeDeviceOwnership();
    if (real != nullptr)
        NotifyWrappedByClient(*real, false);
    client->GiveUpDeviceOwnership();
    return client;
}

// ---- State objects

template<class Map, class Record, class Desc, class Create>
Record* GfxDeviceClient::FindOrCreateState(Map& map, const Desc& desc, GfxCommand command, Create create)
{
    const RawDescriptorKey<Desc> key(desc);
    auto found = map.find(key);
    // An equal descriptor returns the existing record and sends no command, so asking for the same
    // state repeatedly costs a lookup. It also means that equal descriptors share one pointer.
    if (found != map.end())
        return &found->second;
    // The record's address is returned to the caller and written into the stream, where the worker
    // uses it later. The map type must therefore keep its elements in place as it grows; one that
    // moves them would leave both sides with dangling pointers.
    Record& record = map.emplace(key, Record()).first->second;
    // Copies the descriptor's raw bytes, padding included, which a member-wise assignment would
    // not promise.
    std::memcpy(static_cast<void*>(&record.desc), &desc, sizeof(Desc));
    // When serializing, the record comes back before its deviceState exists. That is enough for
    // the setters, since they write the record's address, and the create command stands earlier in
    // the stream than any use of it.
    if (m_Serialize)
    {
        Writer().WriteCommand(command);
        Writer().WritePtr(&record);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        record.deviceState = create(record.desc);
    return &record;
}

// The pointer returned is a client record behind the type of a device state. It must be handed
// back to this client, whose setters cast it back, and not directly to the real device. The lambda
// runs in the direct path alone; the other three creators work the same way.
const DeviceBlendState* GfxDeviceClient::CreateBlendState(const BlendStateDesc& desc)
{
    return reinterpret_cast<const DeviceBlendState*>(FindOrCreateState<decltype(m_BlendStates), ClientBlendState>(
        m_BlendStates, desc, kGfxCmd_CreateBlendState, [this](const BlendStateDesc& d) { return m_RealDevice->CreateBlendState(d); }));
}
const DeviceDepthState* GfxDeviceClient::CreateDepthState(const DepthStateDesc& desc)
{
    return reinterpret_cast<const DeviceDepthState*>(FindOrCreateState<decltype(m_DepthStates), ClientDepthState>(
        m_DepthStates, desc, kGfxCmd_CreateDepthState, [this](const DepthStateDesc& d) { return m_RealDevice->CreateDepthState(d); }));
}
const DeviceStencilState* GfxDeviceClient::CreateStencilState(const StencilStateDesc& desc)
{
    return reinterpret_cast<const DeviceStencilState*>(FindOrCreateState<decltype(m_StencilStates), ClientStencilState>(
        m_StencilStates, desc, kGfxCmd_CreateStencilState, [this](const StencilStateDesc& d) { return m_RealDevice->CreateStencilState(d); }));
}
const DeviceRasterState* GfxDeviceClient::CreateRasterState(const RasterStateDesc& desc)
{
    return reinterpret_cast<const DeviceRasterState*>(FindOrCreateState<decltype(m_RasterStates), ClientRasterState>(
        m_RasterStates, desc, kGfxCmd_CreateRasterState, [this](const RasterStateDesc& d) { return m_RealDevice->CreateRasterState(d); }));
}

// Null is allowed and travels as null on both paths. There is no submit: the command becomes
// visible to the render thread with the next command that has one, such as a draw or a clear. The
// raster, depth and stencil setters follow the same pattern.
void GfxDeviceClient::SetBlendState(const DeviceBlendState* state)
{
    const auto* record = reinterpret_cast<const ClientBlendState*>(state);
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_SetBlendState);
        Writer().WritePtr(record);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetBlendState(record != nullptr ? record->deviceState : nullptr);
}
void GfxDeviceClient::SetRasterState(const DeviceRasterState* state)
{
    const auto* record = reinterpret_cast<const ClientRasterState*>(state);
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_SetRasterState);
        Writer().WritePtr(record);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetRasterState(record != nullptr ? record->deviceState : nullptr);
}
void GfxDeviceClient::SetDepthState(const DeviceDepthState* state)
{
    const auto* record = reinterpret_cast<const ClientDepthState*>(state);
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_SetDepthState);
        Writer().WritePtr(record);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetDepthState(record != nullptr ? record->deviceState : nullptr);
}
void GfxDeviceClient::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    const auto* record = reinterpret_cast<const ClientStencilState*>(state);
    // Remembered so that SetStencilReference can set the same state again with a new reference.
    // The client's pointer is kept, not the device's, because the device state may not have been
    // created yet.
    m_CurrentStencil = state;
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_SetStencilState);
        Writer().WritePtr(record);
        Writer().WriteI32(stencilRef);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetStencilState(record != nullptr ? record->deviceState : nullptr, stencilRef);
}

// ---- Setters and transforms

#define CLIENT_COMMAND_OR(command, writes, call) \
    do                                            \
    {                                             \
        if (m_Serialize)                          \
        {                                         \
            Writer().WriteCommand(command);       \
            writes;                               \
        }                                         \
        else if (m_RealDevice != nullptr)         \
            m_RealDevice->call;                   \
    } while (0)

// Resets the client's own copies together with the device's, so that both sides go on from the
// same state. World and view are both identity afterwards, so their product is set to identity
// directly and marked up to date instead of being computed later.
void GfxDeviceClient::InvalidateState()
{
    GfxDevice::InvalidateState();
    m_WorldMatrix.SetIdentity();
    m_BuiltinParams.GetMatrix(kBuiltinMatrixView).SetIdentity();
    m_UserProjection.SetIdentity();
    m_BuiltinParams.GetMatrix(kBuiltinMatrixProj).SetIdentity();
    m_BuiltinParams.GetMatrix(kBuiltinMatrixViewProj).SetIdentity();
    m_WorldViewMatrix.SetIdentity();
    m_WorldViewDirty = false;
    // With no stencil state remembered, the next SetStencilReference on the serialized path falls
    // back to the default descriptor.
    m_CurrentStencil = nullptr;
    CLIENT_COMMAND_OR(kGfxCmd_InvalidateState, (void)0, InvalidateState());
}

int GfxDeviceClient::GetDeviceLevel() const { return m_RealDevice != nullptr ? m_RealDevice->GetDeviceLevel() : 0; }

void GfxDeviceClient::SetMaxBufferedFrames(int frames)
{
    GfxDevice::SetMaxBufferedFrames(frames);
    CLIENT_COMMAND_OR(kGfxCmd_SetMaxBufferedFrames, Writer().WriteI32(frames), SetMaxBufferedFrames(frames));
}

// Besides sending the clear, records on the client's surfaces that their contents now come from a
// clear. The colour is copied into the payload, so the caller's array need not outlive the call.
void GfxDeviceClient::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    if (m_Stats.m_InsideTiming)
    {
        if (flags & 1)
            for (int i = 0; i < m_ActiveColorCount; ++i)
                SetTracking(m_ActiveColor[i], kSurfaceTrackCleared);
        // The mask 6 covers bits 2 and 4, and either of them marks the depth surface. Flags of 7
        // mark the colours and the depth, flags of 1 the colours alone, and flags of 4 the depth
        // alone. SetTracking ignores an empty slot.
        if (flags & 6)
            SetTracking(m_ActiveDepth, kSurfaceTrackCleared);
    }
    if (m_Serialize)
    {
        ClearPayload p{ flags, { color[0], color[1], color[2], color[3] }, depth, stencil };
        Writer().WriteCommand(kGfxCmd_Clear);
        Writer().WriteRecord(p);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->Clear(flags, color, depth, stencil);
}

void GfxDeviceClient::SetInvertProjectionMatrix(bool enable)
{
    // A repeated value sends nothing. The comparison uses the base class's copy, so the base call
    // below has to stay, or the member would no longer tell what was sent last.
    if (enable == m_InvertProjectionMatrix)
        return;
    GfxDevice::SetInvertProjectionMatrix(enable);
    CLIENT_COMMAND_OR(kGfxCmd_SetInvertProjectionMatrix, Writer().WriteU32(enable ? 1 : 0), SetInvertProjectionMatrix(enable));
}

void GfxDeviceClient::BlendBarrier() { CLIENT_COMMAND_OR(kGfxCmd_BlendBarrier, (void)0, BlendBarrier()); }
int GfxDeviceClient::GetRenderJobCount() const { return m_RealDevice != nullptr ? m_RealDevice->GetRenderJobCount() : 1; }
int GfxDeviceClient::GetMinRenderJobSize() const { return m_RealDevice != nullptr ? m_RealDevice->GetMinRenderJobSize() : 128; }

// No command is sent. The bits are kept on the device and in the current stream context; while a
// list is recorded, the context's copy becomes the list's m_StencilRefBits, and CallDisplayList
// puts it in force again.
void GfxDeviceClient::SetGlobalStencilRefBits(int bits)
{
    m_GlobalStencilRefBits = bits;
    m_CurrentContext->stencilRefBits = bits;
}

void GfxDeviceClient::SetSRGBWrite(bool enable)
{
    m_SRGBWrite = enable;
    CLIENT_COMMAND_OR(kGfxCmd_SetSRGBWrite, Writer().WriteU32(enable ? 1 : 0), SetSRGBWrite(enable));
}
// The project's colour space changes only with the project, and the stream has no command for
// it: the real device hears a change directly, with the render thread parked (its earlier
// commands performed) while it does.
void GfxDeviceClient::SetColorSpaceLinear(bool linear)
{
    // Without a real device nothing is stored either. An unchanged value returns here, before the
    // ownership exchange, which on a threaded client makes both threads wait for each other.
    if (m_RealDevice == nullptr || m_ColorSpace == (linear ? 1 : 0))
        return;
    m_ColorSpace = linear ? 1 : 0;
    TakeDeviceOwnership();
    m_RealDevice->SetColorSpaceLinear(linear);
    GiveUpDeviceOwnership();
}
void GfxDeviceClient::SetInvertCulling(bool invert)
{
    m_InvertCulling = invert;
    CLIENT_COMMAND_OR(kGfxCmd_SetInvertCulling, Writer().WriteU32(invert ? 1 : 0), SetInvertCulling(invert));
}
void GfxDeviceClient::SetCullModeOverride(int cullMode)
{
    m_CullModeOverride = cullMode;
    CLIENT_COMMAND_OR(kGfxCmd_SetCullModeOverride, Writer().WriteI32(cullMode), SetCullModeOverride(cullMode));
}
void GfxDeviceClient::SetWireframe(bool wireframe)
{
    m_Wireframe = wireframe;
    CLIENT_COMMAND_OR(kGfxCmd_SetWireframe, Writer().WriteU32(wireframe ? 1 : 0), SetWireframe(wireframe));
}

// The base call updates the client's own matrices, so main-thread code can read them without
// asking the render thread. The record is 64 bytes, 16 floats of 4 bytes each. The view and
// projection setters work the same way.
void GfxDeviceClient::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    CLIENT_COMMAND_OR(kGfxCmd_SetWorldMatrix, Writer().WriteRecord(&matrix, 64), SetWorldMatrix(matrix));
}
void GfxDeviceClient::SetViewMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetViewMatrix(matrix);
    CLIENT_COMMAND_OR(kGfxCmd_SetViewMatrix, Writer().WriteRecord(&matrix, 64), SetViewMatrix(matrix));
}
void GfxDeviceClient::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    CLIENT_COMMAND_OR(kGfxCmd_SetProjectionMatrix, Writer().WriteRecord(&matrix, 64), SetProjectionMatrix(matrix));
}
// The product is computed on both sides: the base call refreshes the client's copy, and the
// command makes the device multiply its own view and projection. It belongs after the matrices it
// combines have been set.
void GfxDeviceClient::UpdateViewProjectionMatrix()
{
    GfxDevice::UpdateViewProjectionMatrix();
    CLIENT_COMMAND_OR(kGfxCmd_UpdateViewProjectionMatrix, (void)0, UpdateViewProjectionMatrix());
}
void GfxDeviceClient::SetOddNegativeScale(bool oddNegativeScale)
{
    // Written as a one-byte flag, unlike the 32-bit words used for most other switches here. The
    // reader has to take the same width, or the commands after it would be read from the wrong
    // place.
    CLIENT_COMMAND_OR(kGfxCmd_SetOddNegativeScale, Writer().WriteFlag8(oddNegativeScale), SetOddNegativeScale(oddNegativeScale));
}

void GfxDeviceClient::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    CLIENT_COMMAND_OR(kGfxCmd_SetViewport, Writer().WriteRecord(rect), SetViewport(rect));
}
void GfxDeviceClient::SetScissorRect(const RectInt& rect)
{
    // The rectangle and the on/off state are kept apart. DisableScissor clears just the state, so
    // the last rectangle stays stored while scissoring is off.
    m_ScissorRect = rect;
    m_ScissorState = 1;
    CLIENT_COMMAND_OR(kGfxCmd_SetScissorRect, Writer().WriteRecord(rect), SetScissorRect(rect));
}
void GfxDeviceClient::DisableScissor()
{
    m_ScissorState = 0;
    CLIENT_COMMAND_OR(kGfxCmd_DisableScissor, (void)0, DisableScissor());
}

void GfxDeviceClient::SetGlobalDepthBias(float bias, float slopeBias)
{
    GfxDevice::SetGlobalDepthBias(bias, slopeBias);
    CLIENT_COMMAND_OR(kGfxCmd_SetGlobalDepthBias, (Writer().WriteF32(bias), Writer().WriteF32(slopeBias)), SetGlobalDepthBias(bias, slopeBias));
}

// ---- Shaders

void GfxDeviceClient::SetTextures(ShaderType stage, int count, const GfxTextureBinding* bindings)
{
    // A binding takes 12 bytes in the stream, so three bindings make a record of 36. The factor
    // must follow the size of GfxTextureBinding, and the count must not be negative, as it is
    // converted to an unsigned number before the multiplication.
    CLIENT_COMMAND_OR(kGfxCmd_SetTextures,
                      (Writer().WriteI32(stage), Writer().WriteI32(count), Writer().WriteRecord(bindings, static_cast<uint32_t>(count) * 12u)),
                      SetTextures(stage, count, bindings));
}

namespace gfxdeviceclient_detail
{
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::SetTextureSampling(TextureID texture, TextureDimension dim, TextureFilterMode filter, TextureWrapMode wrapU,
                                         TextureWrapMode wrapV, TextureWrapMode wrapW, int anisoLevel, float mipBias, bool hasMipMap,
                                         TextureColorSpace colorSpace, int compareMode)
{
    // Testing m_Threaded as well as m_Serialize means a threaded client writes this to the stream
    // even while the main thread holds the device. The texture uploads and copies and the buffer
    // draws make the same test.
    if (m_Threaded || m_Serialize)
    {
        // The three wrap modes are packed into one field. The explicit zero bytes fill the gap
        // after the one-byte mip flag, so the record holds no undefined bytes.
        SamplingPayload p{ texture, dim, filter, SamplingPayload::PackWrap(wrapU, wrapV, wrapW), anisoLevel, mipBias, static_cast<uint8_t>(hasMipMap ? 1 : 0),
                           { 0, 0, 0 }, compareMode, colorSpace };
        Writer().WriteCommand(kGfxCmd_SetTextureSampling);
        Writer().WriteRecord(p);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetTextureSampling(texture, dim, filter, wrapU, wrapV, wrapW, anisoLevel, mipBias, hasMipMap, colorSpace, compareMode);
}

// By copy, the sheet travels in its flat form; shared, the worker takes a reference of its
// own and releases it once the device has the values. Empty sheets are not sent.
void GfxDeviceClient::SetShaderValuesByCopy(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty())
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetShaderValuesByCopy(sheet);
        return;
    }
    const uint64_t size = sheet.GetFlatSize();
    // The size is tested before the command word is written. Turning back after that word would
    // leave a command without its data, and the worker would read whatever came next as the sheet.
    if (size > kGfxMaxCopiedSheetBytes)
    {
        ErrorString("Shader property sheet too large to send by copy: its values are skipped");
        return;
    }
    // The sheet is flattened into a temporary block and then copied into the stream behind its
    // 64-bit size. After the call the caller may change or release the sheet, which is what sets
    // this apart from SetShaderValuesShared.
    std::vector<uint8_t> copied(static_cast<size_t>(size));
    sheet.WriteFlat(copied.data());
    Writer().WriteCommand(kGfxCmd_SetShaderValuesByCopy);
    Writer().WriteU64(size);
    Writer().WriteData(copied.data(), static_cast<uint32_t>(size));
}
void GfxDeviceClient::SetShaderValuesShared(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty())
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->SetShaderValuesShared(sheet);
        return;
    }
    // A display list is replayed many times and would release the sheet at every replay: it
    // carries the values themselves.
    if (Writer().IsRecording())
    {
        SetShaderValuesByCopy(sheet);
        return;
    }
    // The reference is taken before the pointer is written, so the sheet stays alive until the
    // worker releases it, even if the caller lets go of it at once. Constness is cast away for the
    // reference count. The direct path takes no reference.
    const_cast<ShaderPropertySheet&>(sheet).Retain();
    Writer().WriteCommand(kGfxCmd_SetShaderValuesShared);
    Writer().WritePtr(&sheet);
}

// Returns a finished program, so the threaded path has to wait for the render thread: it queues a
// request, writes a command that makes the worker look at the queue, and sleeps until the request
// is done. Called on the thread that executes the device, it goes direct, since waiting there
// would mean waiting for itself.
GpuProgram* GfxDeviceClient::CreateGpuProgram(int programType, const GpuProgramSource& source, CreateGpuProgramOutput& output)
{
    if (m_Threaded && m_Worker != nullptr && !IsExecutingGfxDeviceThread())
    {
        // A stopped render thread serves no request: waiting for it would never end.
        if (m_Worker->HasStopped())
            return nullptr;
        // The request points at this local result and at the caller's output. Both stay valid
        // because the function does not return before the worker signals that it is done.
        GpuProgram* result = nullptr;
        GpuProgramRequest* request = new GpuProgramRequest();
        request->programType = programType;
        request->source = source;
        request->output = &output;
        request->result = &result;
        // Pushed before the command is written, so the worker finds the request in the queue when
        // it reads the command. The command carries no pointer to it.
        m_Worker->PushGpuProgramRequest(request);
        // Goes to the live stream even while a list is being recorded. In the list it would not
        // run until the list was called, and the wait below would hold up the very thread that has
        // to finish the recording.
        GfxCommandWriter& live = WaitedWriter();
        live.WriteCommand(kGfxCmd_CreateGpuProgram);
        live.Submit();
        request->done.WaitForSignal();
        delete request;
        return result;
    }
    return m_RealDevice != nullptr ? m_RealDevice->CreateGpuProgram(programType, source, output) : nullptr;
}

namespace gfxdeviceclient_detail
{
// A stage counts as bound when its program's type is the stage's index (a Metal program keeps
// its stage there). The combined GLSL program (type 6) holds the pass's stages in one object: it
// counts for the stage it is bound at, and it also sets the hull and domain flags. Without the
// first, a client in front of the GLSL device would answer that no vertex program is bound and
// immediate-mode drawing would draw nothing.
void SetStageFlagsFromProgramTypes(GpuProgram* const* programs, uint8_t (&flags)[kShaderTypeCount])
{
    std::memset(flags, 0, sizeof(flags));
    // With no prepared programs all stages count as unbound, because the flags were cleared first.
    // SetShadersMainThread relies on this when preparation fails.
    if (programs == nullptr)
        return;
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        if (programs[s] == nullptr)
            continue;
        const int32_t type = programs[s]->m_ProgramKind;
        // A program whose type is 1 counts when it sits at index 1 and is ignored at index 0. The
        // combined type counts at whichever index it is found, so placed at index 0 it sets flag 0
        // here and the hull and domain flags below.
        if (type == s || type == kGpuProgramGLSLCombined)
            flags[s] = 1;
        if (type == kGpuProgramGLSLCombined)
            flags[kShaderHull] = flags[kShaderDomain] = 1;
    }
}
} // namespace gfxdeviceclient_detail

// The shading library prepares the pass's programs and values here, on the main thread; the real
// device takes them as a threadable device does, at once or from the stream.
void GfxDeviceClient::SetShadersMainThread(const ShaderPass& pass, const ShaderPropertySheet* sheet, const void* extraData)
{
    thread_local PreparedShaderStages prepared;
    // While recording, where each value came from, so that every call of the list writes the
    // value current then.
    thread_local ParamValueNotes notes;
    // Serializing alone is not enough: a threaded client serializes all the time, but the origins
    // of the values matter just to a list that will be called again. Outside a recording no notes
    // are collected.
    const bool recording = m_Serialize && m_RecordingDepth > 0;
    notes.Clear();
    prepared.notes = recording ? &notes : nullptr;
    const bool ready = PrepareThreadableShaders(pass, sheet, extraData, prepared);
    // The prepared stages are kept from call to call on this thread. Clearing the pointer stops
    // them from holding on to the notes once preparation is over.
    prepared.notes = nullptr;
    GfxClientStreamContext& context = *m_CurrentContext;
    // The flags are updated at once on the main thread, before the device has seen the programs,
    // so that HasActiveProgram can answer without waiting. They belong to the current context, so
    // a recording keeps its own set.
    SetStageFlagsFromProgramTypes(ready ? prepared.programs : nullptr, context.stageFlags);
    context.shadersSet = true;
    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        // Prepared values are of use just to a device that accepts programs set this way. In the
        // other cases the real device gets the original pass and sheet and does its own
        // preparation.
        if (ready && m_RealDevice->IsThreadable())
            static_cast<GfxThreadableDevice*>(m_RealDevice)->SetShadersThreadable(prepared.programs, prepared.parameters, prepared.values);
        else
            m_RealDevice->SetShadersMainThread(pass, sheet, extraData);
        return;
    }
    // A zeroed payload names no programs. It is still sent when preparation failed, so the device
    // learns that the pass has none instead of keeping those of the pass before.
    gfxpayload::ShadersPayload payload = {};
    if (ready)
    {
        for (int s = 0; s < kShaderTypeCount; ++s)
        {
            if (prepared.programs[s] == nullptr)
                continue;
            // One oversized stage drops the whole pass: the payload is emptied, including stages
            // already filled in, and the loop ends. Sending the remaining stages would pair the
            // new programs with a stage left over from an earlier pass.
            if (prepared.sizes[s] > kGfxMaxCopiedSheetBytes)
            {
                ErrorString("Shader parameter values too large for the command stream: the pass's programs are not set");
                payload = {};
                break;
            }
            payload.programs[s] = prepared.programs[s];
            payload.parameters[s] = prepared.parameters[s];
        }
    }
    // A value a call cannot find again keeps the list from being kept; it still sets the
    // programs this once.
    if (recording && notes.unpatchable)
        MarkRecordingFailed();
    Writer().WriteCommand(kGfxCmd_SetShadersMainThread);
    Writer().WriteRecord8(payload);
    // Size and value blocks follow the payload in stage order, for stages that have a program.
    // With programs at stages 0 and 1 the stream holds the payload, size 0, values 0, size 1 and
    // values 1, and the non-null pointers in the payload tell the reader which blocks to expect.
    for (int s = 0; s < kShaderTypeCount; ++s)
    {
        if (payload.programs[s] == nullptr)
            continue;
        Writer().WriteU32(static_cast<uint32_t>(prepared.sizes[s]));
        // Has to stand between the size word and the data. The patch offsets are counted from the
        // stream's current write position, which at this moment is where the stage's values are
        // about to go.
        if (recording)
            NoteShaderValuePatches(notes, static_cast<size_t>(prepared.values[s] - prepared.buffer.data()), prepared.sizes[s]);
        Writer().WriteData(prepared.values[s], static_cast<uint32_t>(prepared.sizes[s]));
    }
    Submit();
}

// Turns notes about the prepared buffer into patches on the recorded bytes, so that
// CallDisplayList can put current values in place of the recorded ones. It is called once per
// stage and picks out the notes that lie within that stage's part of the buffer.
void GfxDeviceClient::NoteShaderValuePatches(const ParamValueNotes& notes, size_t stageStart, size_t stageSize)
{
    // The stage's values go into the recording from its write position on.
    GfxClientStreamContext& context = *m_CurrentContext;
    const uint64_t base = context.stream->GetWriteOffset();
    for (const ParamValueNote& note : notes.notes)
    {
        // The range is half-open: a note exactly at the end belongs to the next stage. Without the
        // filter a note would be added once for every stage written.
        if (note.offset < stageStart || note.offset >= stageStart + stageSize)
            continue;
        DisplayListPatch patch;
        // Moves the offset from the prepared buffer to the recording. With a stage starting at
        // byte 256, a note at 272 and a write position of 1000, the patch points at 1000 + (272 -
        // 256) = 1016.
        patch.offset = base + (note.offset - stageStart);
        patch.property = DisplayListPatch::MakeProperty(note.property, note.sheetOffset);
        patch.textureSelector = note.textureUnit;
        patch.textureSelector2 = static_cast<uint16_t>(note.samplerUnit);
        // The patch stores these counts in 16 bits. A larger count is held at 65535 instead of
        // wrapping, where 70000 would otherwise turn into 4464.
        patch.recordedArraySize = static_cast<uint16_t>(std::min<uint32_t>(note.sheetArraySize, 0xFFFFu));
        patch.count = static_cast<uint16_t>(std::min<uint32_t>(note.count, 0xFFFFu));
        context.patches.Add(static_cast<DisplayListPatchKind>(note.kind), patch);
    }
}

// Answers from the current context, so during a recording it speaks for the list. BeginRecording
// copies the outer flags in, which makes the answer carry on from what was bound before.
bool GfxDeviceClient::HasActiveProgram(ShaderType stage)
{
    return stage >= 0 && stage < 6 && m_CurrentContext->stageFlags[stage] != 0;
}

void GfxDeviceClient::ReleaseSubProgram(ShaderLab::SubProgram* subProgram)
{
    if (m_Serialize)
    {
        // Calling a kept list repeatedly would release the same sub-program every time. Marking
        // the recording as failed makes EndRecording run the list once and then drop it.
        MarkRecordingFailed();
        Writer().WriteCommand(kGfxCmd_ReleaseSubProgram);
        Writer().WritePtr(subProgram);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseSubProgram(subProgram);
}

void GfxDeviceClient::DestroyGpuProgram(GpuProgram* program)
{
    // The thread decides here, not m_Serialize: a program destroyed on the thread that executes
    // the device goes directly, and from another thread it goes through the stream, behind the
    // commands already written that may still use it.
    if (m_Threaded && !IsExecutingGfxDeviceThread())
    {
        MarkRecordingFailed();
        Writer().WriteCommand(kGfxCmd_DestroyGpuProgram);
        Writer().WritePtr(program);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->DestroyGpuProgram(program);
}

namespace gfxdeviceclient_detail
{
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::WriteConstantBuffer(int nameID, int size, const void* data)
{
    if (m_Serialize)
    {
        // The payload's flag byte tells the reader whether a data block follows, so null data
        // sends the header alone. A negative size is cut to 0 for the block, as the conversion to
        // unsigned would turn it into a huge length.
        ConstantBufferPayload p{ nameID, 0, size, static_cast<uint8_t>(data != nullptr ? 1 : 0), { 0, 0, 0 }, 0 };
        Writer().WriteCommand(kGfxCmd_WriteConstantBuffer);
        Writer().WriteRecord8(p);
        if (data != nullptr)
            Writer().WriteData(data, static_cast<uint32_t>(std::max(size, 0)));
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->WriteConstantBuffer(nameID, size, data);
}

// ---- Buffers and draws

GfxBuffer* GfxDeviceClient::CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t flags)
{
    // The client's buffer record is returned at once. On the serialized path its deviceBuffer is
    // not set yet, so main-thread code works with the record and its description and leaves the
    // device buffer to the worker.
    ThreadedBuffer* buffer = ORVEX_NEW(ThreadedBuffer, kMemGfxThread)();
    buffer->m_Desc = desc;
    LinkBuffer(buffer);
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CreateBuffer);
        Writer().WritePtr(buffer);
        Writer().WriteFlag8(initialData != nullptr);
        Writer().WriteU32(flags);
        if (initialData != nullptr)
            Writer().WriteBufferData(initialData, static_cast<uint32_t>(desc.size), (flags & 1) != 0);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        buffer->deviceBuffer = m_RealDevice->CreateBuffer(desc, initialData, flags);
    return buffer;
}

// Replaces the contents of the whole buffer: the amount of data comes from the buffer's
// description, so the caller must supply that many bytes. With null data the payload's last word
// is 0 and no block follows.
void GfxDeviceClient::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t flags)
{
    if (buffer == nullptr)
        return;
    if (m_Serialize)
    {
        UpdateBufferPayload p{ buffer, flags, data != nullptr ? 1u : 0u };
        Writer().WriteCommand(kGfxCmd_UpdateBuffer);
        Writer().WriteRecord8(p);
        if (data != nullptr)
            Writer().WriteBufferData(data, static_cast<uint32_t>(buffer->m_Desc.size), (flags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UpdateBuffer(DeviceBuffer(buffer), data, flags);
}

// Gives the caller memory to write into. On the direct path it is the device's own mapping; when
// serializing it is a staging block, which EndBufferWrite sends through the stream. The block
// belongs to the buffer record, and there is one per buffer, so two writes to the same buffer
// cannot be open together.
void* GfxDeviceClient::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    if (buffer == nullptr)
        return nullptr;
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    if (!m_Serialize)
        return m_RealDevice != nullptr ? m_RealDevice->BeginBufferWrite(b->deviceBuffer, offset, size) : nullptr;
    // Offset 0 with size 0 means the whole buffer: for a buffer of 4096 bytes the staging block
    // gets 4096. A size of 0 at another offset stays 0.
    if (offset == 0 && size == 0)
        size = static_cast<size_t>(b->m_Desc.size);
    // A block left by a write that was not ended is freed before the new one replaces it, and its
    // contents are not sent. Pointers from that earlier BeginBufferWrite are invalid from here on.
    if (b->staging != nullptr)
        FreeLabelled(b->staging, kMemGfxThread);
    // At least one byte is allocated, so a write of size 0 still gets a pointer and is not taken
    // for a failure by callers that test for null.
    b->staging = static_cast<uint8_t*>(AllocateLabelled(std::max<size_t>(size, 1), kMemGfxThread, 32, __FILE__, __LINE__));
    b->stagedOffset = offset;
    b->stagedSize = size;
    return b->staging;
}

namespace gfxdeviceclient_detail
{
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    // The staging block counts as well as the mode. A write begun while serializing is still
    // finished through the stream when m_Serialize has turned false in between, because its bytes
    // lie in the staging block and the device has nothing mapped for it.
    if (!m_Serialize && b->staging == nullptr)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->EndBufferWrite(b->deviceBuffer, bytesWritten);
        return;
    }
    // With 256 bytes staged, ending with 300 reports an error and sends nothing, and ending with
    // 256 passes. The staging block is freed below in either case.
    if (bytesWritten > b->stagedSize)
    {
        // More than was staged would read past the staging block.
        ErrorString("Illegal offset/size in BeginBufferWrite()");
    }
    else if (bytesWritten > 0 && b->staging != nullptr)
    {
        // Sends the bytes actually written, which may be fewer than were staged, along with the
        // offset remembered by BeginBufferWrite. The staging block is freed right afterwards, so
        // the stream must have taken its copy by the time the call returns.
        BufferWritePayload p{ b, b->stagedOffset, bytesWritten };
        Writer().WriteCommand(kGfxCmd_EndBufferWrite);
        Writer().WriteRecord8(p);
        Writer().WriteBufferData(b->staging, static_cast<uint32_t>(bytesWritten), false);
    }
    if (b->staging != nullptr)
        FreeLabelled(b->staging, kMemGfxThread);
    // Clearing the three fields returns the record to its idle state. A second EndBufferWrite with
    // a count above 0 then meets a staged size of 0 and is refused.
    b->staging = nullptr;
    b->stagedOffset = 0;
    b->stagedSize = 0;
}

void GfxDeviceClient::DeleteBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return;
    ThreadedBuffer* b = static_cast<ThreadedBuffer*>(buffer);
    // Leaves the device's list of buffers at once, on the calling thread, although the record
    // itself may live on until the worker reaches the delete command.
    UnlinkBuffer(b);
    if (b->staging != nullptr)
    {
        FreeLabelled(b->staging, kMemGfxThread);
        b->staging = nullptr;
    }
    // The record is not freed on this path. Commands already in the stream may still name it, so
    // it passes to the worker with the delete command. The caller must not use the pointer any
    // more.
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_DeleteBuffer);
        Writer().WritePtr(b);
        Submit();
        return;
    }
    if (m_RealDevice != nullptr && b->deviceBuffer != nullptr)
        m_RealDevice->DeleteBuffer(b->deviceBuffer);
    ORVEX_DELETE(b, kMemGfxThread);
}

// Declarations come from the cache shared by the threaded clients, not from the real device, and
// are turned into the device's own at draw time. The result is null if the shared cache does not
// exist.
VertexDeclaration* GfxDeviceClient::GetVertexDeclaration(const VertexLayoutKey& key)
{
    ThreadedVertexDeclarationCache* cache = GetSharedThreadedVertexDeclarationCache();
    return cache != nullptr ? cache->GetVertexDeclaration(key) : nullptr;
}

namespace gfxdeviceclient_detail
{

// Writes the bindings one after the other without a count, because the draw payload written just
// before them already carries the number of streams.
void WriteStreams(GfxCommandWriter& w, const VertexStreamBinding* streams, int count)
{
    for (int i = 0; i < count; ++i)
        w.WriteRecord8(streams[i]);
}
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                                  VertexDeclaration* declaration, uint32_t channels)
{
    // Tested on both paths: the reader's limit applies to the stream, and the direct path below
    // copies the bindings into a local table of that size. A refused draw is logged and skipped as
    // a whole.
    if (!FitsTable(streamCount, "DrawBuffers"))
        return;
    if (m_Threaded || m_Serialize)
    {
        // The payload holds the client's buffer and declaration pointers. They cannot be resolved
        // here, since the commands that create the device objects may still be waiting in the
        // stream ahead of this draw.
        DrawBuffersPayload p{ indices, streamCount, rangeCount, declaration, channels, 0 };
        Writer().WriteCommand(kGfxCmd_DrawBuffers);
        Writer().WriteRecord8(p);
        WriteStreams(Writer(), streams, streamCount);
        // One record of all the ranges either way; a single range (the usual draw) is copied
        // with its size known here.
        if (rangeCount == 1)
            Writer().WriteRecord(ranges[0]);
        else
            Writer().WriteRecord(ranges, static_cast<uint32_t>(std::max(rangeCount, 0)) * sizeof(DrawRange));
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The real device does not know the client's buffer records, so the direct path works on a
    // copy of the bindings with the buffers exchanged. The caller's array is left as it was.
    VertexStreamBinding table[kGfxWorkerMaxTableEntries];
    for (int i = 0; i < streamCount; ++i)
    {
        table[i] = streams[i];
        table[i].buffer = DeviceBuffer(streams[i].buffer);
    }
    m_RealDevice->DrawBuffers(DeviceBuffer(indices), table, streamCount, ranges, rangeCount, ResolveVertexDeclaration(declaration, *m_RealDevice),
                              channels);
}

void GfxDeviceClient::DrawBuffersIndirect(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, VertexDeclaration* declaration,
                                          PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset, uint32_t channels)
{
    if (!FitsTable(streamCount, "DrawBuffersIndirect"))
        return;
    // Same split as in DrawBuffers, but there are no ranges to send: the draw arguments lie in the
    // compute buffer, and the payload names that buffer and the offset into it.
    if (m_Threaded || m_Serialize)
    {
        DrawIndirectPayload p{ indices, streamCount, 0, declaration, static_cast<uint32_t>(topology), static_cast<uint32_t>(args), argsOffset, channels };
        Writer().WriteCommand(kGfxCmd_DrawBuffersIndirect);
        Writer().WriteRecord8(p);
        WriteStreams(Writer(), streams, streamCount);
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    VertexStreamBinding table[kGfxWorkerMaxTableEntries];
    for (int i = 0; i < streamCount; ++i)
    {
        table[i] = streams[i];
        table[i].buffer = DeviceBuffer(streams[i].buffer);
    }
    m_RealDevice->DrawBuffersIndirect(DeviceBuffer(indices), table, streamCount, ResolveVertexDeclaration(declaration, *m_RealDevice), topology, args,
                                      argsOffset, channels);
}

void GfxDeviceClient::CountShaderPass() { CLIENT_COMMAND_OR(kGfxCmd_CountShaderPass, (void)0, CountShaderPass()); }

// A threaded client sends the release through the stream, so it takes place after the commands
// written earlier that may still use the object. Until then the caller's reference belongs to the
// stream. The two release functions below do the same for their kinds of object.
void GfxDeviceClient::ReleaseSharedObject(ThreadSharedObject* object)
{
    if (m_Threaded)
    {
        Writer().WriteCommand(kGfxCmd_ReleaseSharedObject);
        Writer().WritePtr(object);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseSharedObject(object);
}
void GfxDeviceClient::ReleaseTextureDataRef(ThreadSharedObject* object)
{
    if (m_Threaded)
    {
        Writer().WriteCommand(kGfxCmd_ReleaseTextureDataRef);
        Writer().WritePtr(object);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseTextureDataRef(object);
}
void GfxDeviceClient::ReleaseRenderLoopArgument(ThreadSharedObject* object)
{
    if (m_Threaded)
    {
        Writer().WriteCommand(kGfxCmd_ReleaseRenderLoopArgument);
        Writer().WritePtr(object);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseRenderLoopArgument(object);
}

// ---- Render surfaces

void GfxDeviceClient::SetTracking(RenderSurfaceBase* surface, int32_t state)
{
    // Empty slots are let through, so callers can pass the active depth or a colour slot without
    // testing it. The mark lives in the client's record and sends no command.
    if (surface != nullptr)
        AsClientSurface(surface)->tracking = state;
}

// The client record exists at once, and the worker attaches the device surface when it reaches the
// command. No submit is made; the command becomes visible along with a later one.
RenderSurfaceBase* GfxDeviceClient::AllocSurfaceRecord(bool color)
{
    ClientSurfaceRecord* r = NewClientSurfaceRecord(color);
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_AllocSurfaceRecord);
        Writer().WritePtr(r);
        Writer().WriteFlag8(color);
    }
    else if (m_RealDevice != nullptr)
        r->deviceSurface = m_RealDevice->AllocSurfaceRecord(color);
    return &r->common;
}

void GfxDeviceClient::FreeSurfaceRecord(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    // As with buffers, the record must outlive the commands that already name it, so on this path
    // the worker frees it. The direct path frees the device's record first and then the client's.
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_FreeSurfaceRecord);
        Writer().WritePtr(surface);
        return;
    }
    if (m_RealDevice != nullptr && DeviceSurfaceOf(surface) != nullptr)
        m_RealDevice->FreeSurfaceRecord(DeviceSurfaceOf(surface));
    FreeClientSurfaceRecord(surface);
}

bool GfxDeviceClient::CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CreateColorSurfaceOnDevice);
        Writer().WritePtr(surface);
        Writer().WriteI32(format);
        // The surface's fields as they stand now: the main thread goes on changing its load and
        // store actions while the render thread makes the surface.
        Writer().WriteRecord(*surface);
        // True here means that the request was sent, not that the surface exists. The device's own
        // answer is available on the direct path alone.
        return true;
    }
    // The device keeps a record of its own. The client's fields are copied over it before the
    // call, so the device creates the surface from the current size, format and actions.
    // CreateDepthSurfaceOnDevice and AliasSurfaceOnDevice do the same.
    RenderSurfaceBase* device = DeviceSurfaceOf(surface);
    if (m_RealDevice == nullptr || device == nullptr)
        return false;
    *device = *surface;
    return m_RealDevice->CreateColorSurfaceOnDevice(device, format);
}

bool GfxDeviceClient::CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CreateDepthSurfaceOnDevice);
        Writer().WritePtr(surface);
        Writer().WriteI32(format);
        // The surface's fields as they stand now: the main thread goes on changing its load and
        // store actions while the render thread makes the surface.
        Writer().WriteRecord(*surface);
        return true;
    }
    RenderSurfaceBase* device = DeviceSurfaceOf(surface);
    if (m_RealDevice == nullptr || device == nullptr)
        return false;
    *device = *surface;
    return m_RealDevice->CreateDepthSurfaceOnDevice(device, format);
}

void GfxDeviceClient::AliasSurfaceOnDevice(RenderSurfaceBase* surface, TextureID previous)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_AliasSurfaceOnDevice);
        Writer().WritePtr(surface);
        Writer().WriteI32(previous);
        // The surface's fields as they stand now: the main thread goes on changing its load and
        // store actions while the render thread makes the surface.
        Writer().WriteRecord(*surface);
        return;
    }
    RenderSurfaceBase* device = DeviceSurfaceOf(surface);
    if (m_RealDevice == nullptr || device == nullptr)
        return;
    *device = *surface;
    m_RealDevice->AliasSurfaceOnDevice(device, previous);
}

void GfxDeviceClient::DestroySurfaceOnDevice(RenderSurfaceBase* surface)
{
    CLIENT_COMMAND_OR(kGfxCmd_DestroySurfaceOnDevice, Writer().WritePtr(surface), DestroySurfaceOnDevice(DeviceSurfaceOf(surface)));
}

void GfxDeviceClient::CopySurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    if (destination == nullptr || source == nullptr)
        return;
    // The client's record changes at once, while the device's copy follows in stream order. The
    // destination keeps its own device surface, as the two device records remain separate objects.
    CopyClientRecord(destination, source);
    RenderSurfaceBase* deviceSource = DeviceSurfaceOf(const_cast<RenderSurfaceBase*>(source));
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CopySurfaceRecord);
        Writer().WritePtr(destination);
        Writer().WritePtr(source);
    }
    else if (m_RealDevice != nullptr && DeviceSurfaceOf(destination) != nullptr && deviceSource != nullptr)
        m_RealDevice->CopySurfaceRecord(DeviceSurfaceOf(destination), deviceSource);
}

void GfxDeviceClient::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_SetBackBufferSurfaces);
        Writer().WritePtr(color);
        Writer().WritePtr(depth);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetBackBufferSurfaces(DeviceSurfaceOf(color), DeviceSurfaceOf(depth));
    // A null surface leaves that back buffer record as it was. The device-surface pointers of the
    // client's records are not touched here, because CopyClientRecord leaves them out.
    if (color != nullptr)
    {
        CopyClientRecord(m_BackBufferColor, color);
        m_BackBufferColor->backBuffer = 1;
    }
    if (depth != nullptr)
    {
        CopyClientRecord(m_BackBufferDepth, depth);
        m_BackBufferDepth->backBuffer = 1;
    }
}

// Notes that the contents are no longer wanted, in the tracking word and in the load action,
// before the device is told. The client's record itself stays valid.
void GfxDeviceClient::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface == nullptr)
        return;
    SetTracking(surface, kSurfaceTrackNothing);
    surface->loadAction = 2;
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_DiscardContents);
        Writer().WritePtr(surface);
    }
    else if (m_RealDevice != nullptr)
    {
        // The device's function takes a reference to a pointer and may change it. It gets a local
        // variable, so the caller goes on holding the client's record whatever the device does
        // with its own pointer.
        RenderSurfaceBase* device = DeviceSurfaceOf(surface);
        m_RealDevice->DiscardContents(device);
    }
}

void GfxDeviceClient::ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    CLIENT_COMMAND_OR(kGfxCmd_ResolveColorTarget, (Writer().WritePtr(source), Writer().WritePtr(destination)),
                      ResolveColorTarget(DeviceSurfaceOf(source), DeviceSurfaceOf(destination)));
}

void GfxDeviceClient::CopyDepthToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    SurfacePairPayload p{ color, depth };
    CLIENT_COMMAND_OR(kGfxCmd_CopyDepthToTexture, Writer().WriteRecord8(p), CopyDepthToTexture(DeviceSurfaceOf(color), DeviceSurfaceOf(depth)));
}

// Works on the client's tracking alone and sends no command. The active surfaces count as holding
// nothing, and ApplyRenderTargets leaves that mark in place when they are unbound.
void GfxDeviceClient::SkipNextLoadOnActiveTargets()
{
    for (int i = 0; i < m_ActiveColorCount; ++i)
        SetTracking(m_ActiveColor[i], kSurfaceTrackNothing);
    SetTracking(m_ActiveDepth, kSurfaceTrackNothing);
}

void GfxDeviceClient::SkipNextLoadOnSurface(RenderSurfaceBase* surface) { SetTracking(surface, kSurfaceTrackNothing); }

RenderSurfaceBase* GfxDeviceClient::GetActiveColorTarget(int index)
{
    return index >= 0 && index < kMaxSupportedRenderTargets ? m_ActiveColor[index] : nullptr;
}

int GfxDeviceClient::GetActiveTargetWidth()
{
    RenderSurfaceBase* s = m_ActiveColor[0];
    if (s == nullptr)
        return 0;
    // A width of 0 in the client's record means the size is not known on this side, as for the
    // back buffer records right after construction. The device surface then answers if there is
    // one; otherwise the result is 0. The height works the same way.
    if (s->width != 0)
        return s->width;
    RenderSurfaceBase* device = DeviceSurfaceOf(s);
    return device != nullptr ? device->width : 0;
}

int GfxDeviceClient::GetActiveTargetHeight()
{
    RenderSurfaceBase* s = m_ActiveColor[0];
    if (s == nullptr)
        return 0;
    if (s->height != 0)
        return s->height;
    RenderSurfaceBase* device = DeviceSurfaceOf(s);
    return device != nullptr ? device->height : 0;
}

bool GfxDeviceClient::IsTargetSizeSupported(int width, int height) const
{
    return m_RealDevice != nullptr ? m_RealDevice->IsTargetSizeSupported(width, height) : GfxDevice::IsTargetSizeSupported(width, height);
}

void GfxDeviceClient::SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    SurfaceFlagsPayload p{ surface, flags, 0 };
    CLIENT_COMMAND_OR(kGfxCmd_SetSurfaceFlags, Writer().WriteRecord8(p), SetSurfaceFlags(DeviceSurfaceOf(surface), flags));
}

void GfxDeviceClient::GenerateMips(RenderSurfaceBase* surface)
{
    CLIENT_COMMAND_OR(kGfxCmd_GenerateMips, Writer().WritePtr(surface), GenerateMips(DeviceSurfaceOf(surface)));
}

// Updates three things in order: the tracking of surfaces that are being unbound, the client's
// list of active targets, and the binding on the device. The tracking has to come first, because
// it compares the new binding with the old list.
void GfxDeviceClient::ApplyRenderTargets(const RenderTargetBinding& binding)
{
    const int count = std::clamp(binding.colorCount, 0, static_cast<int>(kMaxSupportedRenderTargets));
    if (m_Stats.m_InsideTiming)
    {
        // A surface leaving its slot is marked as unbound with contents unless it held nothing.
        // With two active colours and a new binding of one colour that keeps slot 0, slot 0 is
        // left alone and slot 1 is marked.
        for (int i = 0; i < m_ActiveColorCount; ++i)
        {
            RenderSurfaceBase* previous = m_ActiveColor[i];
            if (previous != nullptr && (i >= count || binding.color[i] != previous) && AsClientSurface(previous)->tracking != kSurfaceTrackNothing)
                AsClientSurface(previous)->tracking = kSurfaceTrackUnboundWithContents;
        }
        if (m_ActiveDepth != nullptr && binding.depth != m_ActiveDepth && AsClientSurface(m_ActiveDepth)->tracking != kSurfaceTrackNothing)
            AsClientSurface(m_ActiveDepth)->tracking = kSurfaceTrackUnboundWithContents;
    }
    // Slots from the count upwards are cleared, so GetActiveColorTarget does not return a surface
    // left over from a wider binding.
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        m_ActiveColor[i] = i < count ? binding.color[i] : nullptr;
    m_ActiveDepth = binding.depth;
    m_ActiveColorCount = count;
    RenderSurfaceBase* c0 = m_ActiveColor[0];
    // A mismatch is reported and the targets are bound all the same. Back buffer colours are
    // exempt, since their client record may hold a size of 0.
    if (c0 != nullptr && !c0->backBuffer && m_ActiveDepth != nullptr && (c0->width != m_ActiveDepth->width || c0->height != m_ActiveDepth->height))
        ErrorString("Dimensions of color surface does not match dimensions of depth surface");
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_ApplyRenderTargets);
        Writer().WriteRecord8(binding);
        Submit();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The binding is copied before its client surfaces are exchanged for device ones. A surface
    // without a device counterpart falls back to the real device's back buffer, for colour and
    // depth alike.
    RenderTargetBinding real = binding;
    for (int i = 0; i < count; ++i)
    {
        RenderSurfaceBase* device = DeviceSurfaceOf(binding.color[i]);
        real.color[i] = device != nullptr ? device : m_RealDevice->GetBackBufferColor();
    }
    RenderSurfaceBase* depth = DeviceSurfaceOf(binding.depth);
    real.depth = depth != nullptr ? depth : m_RealDevice->GetBackBufferDepth();
    m_RealDevice->SetRenderTargets(real);
}

void* GfxDeviceClient::CreateUserRecord() { return NewClientSurfaceRecord(true); }

// Makes a client record stand for an existing device surface: source is stored as the device
// pointer and its fields are copied. A null record is allocated first and becomes the caller's, to
// be freed with FreeUserRecord. A null source keeps the common fields and clears the device
// pointer.
void GfxDeviceClient::InitUserRecord(void*& record, void* source, int value)
{
    if (record == nullptr)
        record = NewClientSurfaceRecord(true);
    ClientSurfaceRecord* r = static_cast<ClientSurfaceRecord*>(record);
    if (source != nullptr)
        r->common = *static_cast<RenderSurfaceBase*>(source);
    r->deviceSurface = static_cast<RenderSurfaceBase*>(source);
    r->value = value;
    r->tracking = kSurfaceTrackNothing;
}

// Frees the client's record and clears the caller's pointer, so a second call does nothing. The
// device surface the record stood for is left alone.
void GfxDeviceClient::FreeUserRecord(void*& record)
{
    FreeClientSurfaceRecord(static_cast<RenderSurfaceBase*>(record));
    record = nullptr;
}

void GfxDeviceClient::CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height)
{
    CopyFramebufferPayload p{ color, depth, x, y, width, height };
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CopyFramebufferToTexture);
        Writer().WriteRecord8(p);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyFramebufferToTexture(DeviceSurfaceOf(color), DeviceSurfaceOf(depth), x, y, width, height);
}

// Marks the active targets as drawn into. Outside frame timing the tracking is not kept, as in
// Clear and ApplyRenderTargets, so all three have to agree on this condition.
void GfxDeviceClient::PrepareStateForDraw()
{
    if (!m_Stats.m_InsideTiming)
        return;
    for (int i = 0; i < m_ActiveColorCount; ++i)
        SetTracking(m_ActiveColor[i], kSurfaceTrackDrawn);
    SetTracking(m_ActiveDepth, kSurfaceTrackDrawn);
}

// ---- Textures

void GfxDeviceClient::AdoptNativeTexture(TextureID texture, void* nativeTexture, TextureDimension dim)
{
    AdoptNativePayload p{ texture, 0, static_cast<int64_t>(reinterpret_cast<intptr_t>(nativeTexture)), dim, 0 };
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_AdoptNativeTexture);
        Writer().WriteRecord8(p);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->AdoptNativeTexture(texture, nativeTexture, dim);
}

void GfxDeviceClient::ReleaseNativeTexture(TextureID texture)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_ReleaseNativeTexture);
        Writer().WriteI32(texture);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ReleaseNativeTexture(texture);
}

namespace gfxdeviceclient_detail
{
// Data blocks travel with a 32-bit size and the stream refuses anything near 2^31 bytes.
bool UploadSizeFits(uint64_t size)
{
    // The limit itself still fits. Callers test before writing the command word, so a refused
    // upload leaves no half-written command, and after the test the size can be narrowed to 32
    // bits without loss.
    if (size <= ThreadedStreamBuffer::kMaxBufferSize)
        return true;
    ErrorString("Texture upload too large for the command stream");
    return false;
}
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::UploadTexture2D(TextureID texture, TextureDimension dim, const uint8_t* data, size_t size, int width, int height,
                                      TextureFormat format, int mipCount, uint32_t uploadFlags, int usageMode, TextureColorSpace colorSpace)
{
    if (m_Threaded || m_Serialize)
    {
        // A kept list would carry the whole texture and upload it again on each call. The
        // recording is marked as failed instead, so its commands run once when EndRecording calls
        // the list.
        MarkRecordingFailed();
        if (!UploadSizeFits(size))
            return;
        const int32_t words[10] = { texture, dim, static_cast<int32_t>(size), width, height, format, mipCount, static_cast<int32_t>(uploadFlags),
                                    usageMode, colorSpace };
        Writer().WriteCommand(kGfxCmd_UploadTexture2D);
        Writer().WriteRecord(words, sizeof(words));
        Writer().WriteBufferData(data, static_cast<uint32_t>(size), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadTexture2D(texture, dim, data, size, width, height, format, mipCount, uploadFlags, usageMode, colorSpace);
}

void GfxDeviceClient::UploadTextureRegion2D(TextureID texture, const uint8_t* data, size_t size, int mip, int x, int y, int width, int height,
                                            TextureFormat format, TextureColorSpace colorSpace)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        if (!UploadSizeFits(size))
            return;
        const int32_t words[9] = { texture, static_cast<int32_t>(size), mip, x, y, width, height, format, colorSpace };
        Writer().WriteCommand(kGfxCmd_UploadTextureRegion2D);
        Writer().WriteRecord(words, sizeof(words));
        Writer().WriteBufferData(data, static_cast<uint32_t>(size), false);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadTextureRegion2D(texture, data, size, mip, x, y, width, height, format, colorSpace);
}

void GfxDeviceClient::UploadTextureCube(TextureID texture, const uint8_t* data, size_t faceDataSize, size_t size, int width, TextureFormat format,
                                        int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        // Both sizes are sent as 32-bit words, so both are tested. The block itself is size bytes
        // long; the size of one face travels as a parameter.
        if (!UploadSizeFits(size) || !UploadSizeFits(faceDataSize))
            return;
        const int32_t words[8] = { texture, static_cast<int32_t>(faceDataSize), static_cast<int32_t>(size), width, format, mipCount,
                                   static_cast<int32_t>(uploadFlags), colorSpace };
        Writer().WriteCommand(kGfxCmd_UploadTextureCube);
        Writer().WriteRecord(words, sizeof(words));
        Writer().WriteBufferData(data, static_cast<uint32_t>(size), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadTextureCube(texture, data, faceDataSize, size, width, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTexture3D(TextureID texture, const uint8_t* data, size_t size, int width, int height, int depth, TextureFormat format,
                                      int mipCount, uint32_t uploadFlags)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        if (!UploadSizeFits(size))
            return;
        const int32_t words[8] = { texture, static_cast<int32_t>(size), width, height, depth, format, mipCount, static_cast<int32_t>(uploadFlags) };
        Writer().WriteCommand(kGfxCmd_UploadTexture3D);
        Writer().WriteRecord(words, sizeof(words));
        Writer().WriteBufferData(data, static_cast<uint32_t>(size), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadTexture3D(texture, data, size, width, height, depth, format, mipCount, uploadFlags);
}

namespace gfxdeviceclient_detail
{
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::UploadTexture2DArray(TextureID texture, const uint8_t* data, size_t elementSize, int width, int height, int depth,
                                           TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        // The total is the size of one element times the number of elements: 65536 bytes at depth
        // 4 give 262144. It is computed in 64 bits, and a negative depth counts as 0.
        const uint64_t total = static_cast<uint64_t>(elementSize) * static_cast<uint64_t>(std::max(depth, 0));
        if (!UploadSizeFits(total))
            return;
        ArrayUploadPayload p{ texture, 0, static_cast<int64_t>(elementSize), width, height, depth, format, mipCount, static_cast<int32_t>(uploadFlags),
                              colorSpace, 0 };
        Writer().WriteCommand(kGfxCmd_UploadTexture2DArray);
        Writer().WriteRecord8(p);
        Writer().WriteBufferData(data, static_cast<uint32_t>(total), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadTexture2DArray(texture, data, elementSize, width, height, depth, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::UploadTextureCubeArray(TextureID texture, const uint8_t* data, size_t faceDataSize, int width, int cubeCount,
                                             TextureFormat format, int mipCount, uint32_t uploadFlags, TextureColorSpace colorSpace)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        // Computed in 64 bits: a product that does not fit is refused instead of wrapping.
        const uint64_t total = static_cast<uint64_t>(faceDataSize) * static_cast<uint64_t>(std::max(cubeCount, 0)) * 6u;
        // The 6 stands for the faces of a cube: a face of 1024 bytes with 2 cubes gives 1024 * 2 *
        // 6 = 12288 bytes. The payload carries the face size and the cube count, and the total is
        // the length of the data block.
        if (!UploadSizeFits(total))
            return;
        CubeArrayUploadPayload p{ texture, 0, static_cast<int64_t>(faceDataSize), width, cubeCount, format, mipCount, static_cast<int32_t>(uploadFlags),
                                  colorSpace };
        Writer().WriteCommand(kGfxCmd_UploadTextureCubeArray);
        Writer().WriteRecord8(p);
        Writer().WriteBufferData(data, static_cast<uint32_t>(total), (uploadFlags & 1) != 0);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadTextureCubeArray(texture, data, faceDataSize, width, cubeCount, format, mipCount, uploadFlags, colorSpace);
}

void GfxDeviceClient::DeleteTexture(TextureID texture)
{
    CLIENT_COMMAND_OR(kGfxCmd_DeleteTexture, Writer().WriteI32(texture), DeleteTexture(texture));
}

void GfxDeviceClient::CopyTexture(TextureID source, TextureID destination)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        const int32_t words[2] = { source, destination };
        Writer().WriteCommand(kGfxCmd_CopyTexture);
        Writer().WriteRecord(words, sizeof(words));
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyTexture(source, destination);
}

void GfxDeviceClient::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                         int destinationMip)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        const CopyElementPayload p{ source, sourceElement, sourceMip, destination, destinationElement, destinationMip, {} };
        Writer().WriteCommand(kGfxCmd_CopyTextureElement);
        Writer().WriteRecord(p);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyTextureElement(source, sourceElement, sourceMip, destination, destinationElement, destinationMip);
}

void GfxDeviceClient::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                        TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    if (m_Threaded || m_Serialize)
    {
        MarkRecordingFailed();
        const CopyRegionPayload p{ source, sourceElement, sourceMip, sourceX, sourceY, width, height,
                                   destination, destinationElement, destinationMip, destinationX, destinationY, {} };
        Writer().WriteCommand(kGfxCmd_CopyTextureRegion);
        Writer().WriteRecord(p);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->CopyTextureRegion(source, sourceElement, sourceMip, sourceX, sourceY, width, height, destination, destinationElement,
                                        destinationMip, destinationX, destinationY);
}

namespace gfxdeviceclient_detail
{
} // namespace gfxdeviceclient_detail

// Returns the tile size, so a threaded client has to wait for the device. Both results start at 1
// and keep that value when there is no device or the render thread has stopped.
void GfxDeviceClient::CreateSparseTexture(TextureID texture, int width, int height, TextureFormat format, int mipCount, int* tileX, int* tileY)
{
    int32_t result[2] = { 1, 1 };
    // The command goes to the live stream and not into the list, so calling the list again would
    // not repeat it. A list recorded around it is therefore not kept.
    if (m_Serialize)
        MarkRecordingFailed();
    if (WaitsOnWorker())
    {
        // The payload holds the address of the local result array. That is allowed because the
        // function waits for the acknowledgement before it reads the array and returns.
        SparsePayload p{ texture, width, height, format, mipCount, 0, result };
        GfxCommandWriter& w = WaitedWriter();
        w.WriteCommand(kGfxCmd_CreateSparseTexture);
        w.WriteRecord8(p);
        w.Submit();
        WaitForAck();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->CreateSparseTexture(texture, width, height, format, mipCount, &result[0], &result[1]);
    *tileX = result[0];
    *tileY = result[1];
}

void GfxDeviceClient::UploadSparseTextureTile(TextureID texture, int tileX, int tileY, int mip, const uint8_t* data, size_t size, int rowPitch)
{
    if (m_Serialize)
    {
        MarkRecordingFailed();
        if (!UploadSizeFits(size))
            return;
        // Null data is sent as size 0 with no block after the words, whatever size the caller
        // gave. The reader must use the size word to decide whether a block follows.
        const uint32_t sent = data != nullptr ? static_cast<uint32_t>(size) : 0u;
        const int32_t words[6] = { texture, tileX, tileY, mip, static_cast<int32_t>(sent), rowPitch };
        Writer().WriteCommand(kGfxCmd_UploadSparseTextureTile);
        Writer().WriteRecord(words, sizeof(words));
        if (sent > 0)
            Writer().WriteBufferData(data, sent, false);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->UploadSparseTextureTile(texture, tileX, tileY, mip, data, size, rowPitch);
}

// ---- Frames, fences and ownership

bool GfxDeviceClient::IsFrameEndDeferred() const
{
    return m_Threaded ? true : (m_RealDevice != nullptr && m_RealDevice->IsFrameEndDeferred());
}

void GfxDeviceClient::FrameCleanup()
{
    if (ThreadedVertexDeclarationCache* cache = GetSharedThreadedVertexDeclarationCache())
        cache->PublishPending();
}

// Opens a frame and holds the main thread back until the present of the previous frame is done, so
// that it does not run ahead of the render thread without limit. The wait applies when a present
// is outstanding and a live render thread can signal it.
void GfxDeviceClient::BeginFrame()
{
    m_InsideFrame = true;
    if (m_Serialize)
    {
        if (m_PresentPending && m_Worker != nullptr && m_Threaded && !m_Worker->HasStopped())
        {
            // The present was submitted: the worker has it, whatever followed it unsubmitted.
            // A headset that paces the frames itself is not waited for; a present already done
            // is taken off the count, so that later waits still pair with their presents.
            const IVRDevice* vr = GetVRDevice();
            if (vr != nullptr && vr->SkipsFrameThrottle())
                m_Worker->GetPresentSemaphore().TryWaitForSignal();
            else
                m_Worker->GetPresentSemaphore().WaitForSignalSpinningFirst(kPresentWaitSpins);
        }
        // Cleared whether or not the wait took place, so one present is waited for at most once.
        // The next PresentFrameWithArgument then counts as the first again.
        m_PresentPending = false;
        Writer().WriteCommand(kGfxCmd_BeginFrame);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BeginFrame();
    // Read again in every frame, since the identity may have changed after the device was
    // recovered.
    if (m_RealDevice != nullptr)
        m_DeviceInstanceID = m_RealDevice->GetDeviceInstanceID();
}

void GfxDeviceClient::EndFrame()
{
    // An EndFrame without a BeginFrame does nothing. TryRecoverDevice may end a frame early, and a
    // later EndFrame from the frame loop then passes without effect.
    if (!m_InsideFrame)
        return;
    m_InsideFrame = false;
    CLIENT_COMMAND_OR(kGfxCmd_EndFrame, (void)0, EndFrame());
    // The client cleans up here when the frame ends within rendering. With the other player
    // setting EndFrame leaves FrameCleanup to be called separately.
    if (DoesFrameEndInRender())
        FrameCleanup();
}

namespace gfxdeviceclient_detail
{
} // namespace gfxdeviceclient_detail

void GfxDeviceClient::PresentFrameWithArgument(int param)
{
    AsClientSurface(m_BackBufferColor)->tracking = kSurfaceTrackNothing;
    AsClientSurface(m_BackBufferDepth)->tracking = kSurfaceTrackNothing;
    if (m_Serialize)
    {
        // The payload's first byte is 1 for the first present since the last BeginFrame and 0 for
        // further ones. Two presents in a row send 1 and then 0, which matches the single wait in
        // BeginFrame.
        const bool wasPending = m_PresentPending;
        m_PresentPending = true;
        ++m_PresentCount;
        PresentPayload p{ static_cast<uint8_t>(wasPending ? 0 : 1), { 0, 0, 0 }, param, m_PresentCount };
        // The next BeginFrame waits for this present.
        GfxCommandWriter& w = WaitedWriter();
        w.WriteCommand(kGfxCmd_PresentFrameWithArgument);
        w.WriteRecord(p);
        w.Submit();
    }
    else if (m_RealDevice != nullptr)
    {
        // On the direct path -1 stands for a present without an argument. When serializing, the
        // value is passed along as it is and left to the reader.
        if (param == -1)
            m_RealDevice->PresentFrame();
        else
            m_RealDevice->PresentFrameWithArgument(param);
    }
}

void GfxDeviceClient::AdvanceDynamicBufferFrame(uint32_t frameIndex)
{
    // The frame is the executing buffer's: the client's own takes its handles from the
    // main-thread frame, which the end-of-frame step has already moved on.
    if (m_Threaded)
    {
        Writer().WriteCommand(kGfxCmd_AdvanceDynamicBufferFrame);
        Writer().WriteU32(frameIndex);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->AdvanceDynamicBufferFrame(frameIndex);
}

bool GfxDeviceClient::IsValidState()
{
    // A render thread that stopped on a command it could not read performs nothing more: the
    // device is as good as lost (the Player then skips its frames, saying so).
    if (m_Threaded && m_Worker != nullptr && m_Worker->HasStopped())
        return false;
    // A client without a real device has nothing to lose and reports a valid state.
    return m_RealDevice != nullptr ? m_RealDevice->IsValidState() : true;
}

// Recovers the real device on the calling thread. An open frame is closed first, the worker is
// parked, the device is recovered, and the frame is opened again if that worked. After a failure
// the frame stays closed.
bool GfxDeviceClient::TryRecoverDevice()
{
    if (IsValidState())
        return true;
    if (m_Threaded && m_Worker != nullptr && m_Worker->HasStopped())
        return false; // no thread left to recover the device on
    // Done before the frame is ended and the worker parked, so that work belonging to the old
    // device state is handed over first.
    SubmitAllGeometryJobFences();
    const bool wasInFrame = m_InsideFrame;
    if (wasInFrame)
        EndFrame();
    TakeDeviceOwnership();
    const bool recovered = m_RealDevice != nullptr && m_RealDevice->TryRecoverDevice();
    GiveUpDeviceOwnership();
    if (recovered && wasInFrame)
    {
        BeginFrame();
        return true;
    }
    return recovered;
}

void GfxDeviceClient::RunOnExecutingDevice()
{
    GfxDevice* executing = GetExecutingGfxDevice();
    // The client can itself be the executing device. Without the second test it would call itself
    // without end.
    if (executing != nullptr && executing != this)
        executing->RunOnExecutingDevice();
}

void GfxDeviceClient::Flush()
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_Flush);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->Flush();
}

// Waits until the render thread has performed everything written before, including the device's
// own Finish. Flush sends its command and returns at once.
void GfxDeviceClient::Finish()
{
    if (WaitsOnWorker())
    {
        WaitedWriter().WriteCommand(kGfxCmd_Finish);
        WaitedWriter().Submit();
        WaitForAck();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->Finish();
}

// Places a numbered mark in the live stream and returns its number for WaitForCpuFence. Unthreaded
// clients return 0, a value kept free for no fence, and their waits return at once.
CPUFence GfxDeviceClient::AddCpuFence()
{
    if (!m_Threaded)
        return 0;
    // The fence goes to the live stream and passes before the list's commands run.
    if (m_Serialize)
        MarkRecordingFailed();
    WaitedWriter().WriteCommand(kGfxCmd_AddCpuFence);
    WaitedWriter().Submit();
    // The counter skips 0 when it wraps: after 4294967295 the next fence is 1. The worker has to
    // count in the same way, because the command carries no number.
    ++m_LastFence;
    if (m_LastFence == 0)
        m_LastFence = 1;
    return m_LastFence;
}

// Tells the number the next AddCpuFence will return, with the same step over 0, and sends nothing.
// The answer holds as long as no other fence is added in between.
CPUFence GfxDeviceClient::PeekNextCpuFence()
{
    if (!m_Threaded)
        return 0;
    const uint32_t next = m_LastFence + 1;
    return next == 0 ? 1 : next;
}

void GfxDeviceClient::WaitForCpuFence(CPUFence fence)
{
    if (!m_Threaded || m_Worker == nullptr)
        return;
    const uint32_t wanted = static_cast<uint32_t>(fence);
    // The signed difference orders numbers across the wrap. With the last fence at 2, the value
    // 4294967294 gives -4 and counts as older; with the last at 10, the value 12 gives 2 and is
    // refused. Waiting for a fence that has not been sent would not end.
    if (static_cast<int32_t>(wanted - m_LastFence) > 0)
    {
        ErrorString("CPU fence is invalid or very old!");
        return;
    }
    // Each fence was submitted by AddCpuFence.
    while (static_cast<int32_t>(wanted - m_Worker->GetPassedFence()) > 0 && !m_Worker->HasStopped())
        m_Worker->GetFenceSemaphore().WaitForSignal();
}

// Gives the real device to the calling thread: the render thread is parked first, then this thread
// takes the device, and after that m_Serialize turns false so that calls go directly. Calls may be
// nested, and each must be matched by GiveUpDeviceOwnership.
void GfxDeviceClient::TakeDeviceOwnership()
{
    if (!m_Threaded)
        return;
    // The outermost call does the work. Inner ones find the device already here and merely count.
    if (++m_AcquireDepth != 1)
        return;
    // The take waits on the render thread, so it goes to the live stream
    // even while a list is recorded; the recording's context stays current
    // so the list's later commands still land in the list.
    WaitedWriter().WriteCommand(kGfxCmd_TakeDeviceOwnership);
    WaitedWriter().Submit();
    WaitForAck();
    if (m_RealDevice != nullptr)
        m_RealDevice->TakeDeviceOwnership();
    SetExecutingThread();
    // Set last, when the worker has acknowledged and the device is held here. Switching earlier
    // would send direct calls to a device the render thread might still be using.
    m_Serialize = false;
}

// Undoes TakeDeviceOwnership in the opposite order: this thread lets go of the device, calls go to
// the stream again, and then the render thread is told to take over. It waits for the
// acknowledgement, so the device has changed hands when it returns.
void GfxDeviceClient::GiveUpDeviceOwnership()
{
    if (!m_Threaded)
        return;
    // While an outer holder remains, the device stays with this thread and nothing is sent.
    if (--m_AcquireDepth != 0)
        return;
    if (m_RealDevice != nullptr)
        m_RealDevice->GiveUpDeviceOwnership();
    m_Serialize = true;
    WaitedWriter().WriteCommand(kGfxCmd_GiveUpDeviceOwnership);
    WaitedWriter().Submit();
    WaitForAck();
}

// ---- Immediate mode and readback

void GfxDeviceClient::ImmVertex(float x, float y, float z)
{
    const float v[3] = { x, y, z };
    // The vertex is submitted at once and carries along the normals, colours and texture
    // coordinates written before it, which have no submit of their own.
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_ImmVertex);
        Writer().WriteRecord(v, sizeof(v));
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmVertex(x, y, z);
}
void GfxDeviceClient::ImmNormal(float x, float y, float z)
{
    const float v[3] = { x, y, z };
    CLIENT_COMMAND_OR(kGfxCmd_ImmNormal, Writer().WriteRecord(v, sizeof(v)), ImmNormal(x, y, z));
}
void GfxDeviceClient::ImmColor(float r, float g, float b, float a)
{
    const float v[4] = { r, g, b, a };
    CLIENT_COMMAND_OR(kGfxCmd_ImmColor, Writer().WriteRecord(v, sizeof(v)), ImmColor(r, g, b, a));
}
void GfxDeviceClient::ImmTexCoordAll(float x, float y, float z)
{
    const float v[3] = { x, y, z };
    CLIENT_COMMAND_OR(kGfxCmd_ImmTexCoordAll, Writer().WriteRecord(v, sizeof(v)), ImmTexCoordAll(x, y, z));
}
void GfxDeviceClient::ImmTexCoord(int unit, float x, float y, float z)
{
    ImmTexCoordPayload p{ unit, x, y, z };
    CLIENT_COMMAND_OR(kGfxCmd_ImmTexCoord, Writer().WriteRecord(p), ImmTexCoord(unit, x, y, z));
}
void GfxDeviceClient::ImmBegin(PrimitiveTopology topology, uint32_t channelMask)
{
    const int32_t words[2] = { topology, static_cast<int32_t>(channelMask) };
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_ImmBegin);
        Writer().WriteRecord(words, sizeof(words));
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmBegin(topology, channelMask);
}
void GfxDeviceClient::ImmEnd()
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_ImmEnd);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->ImmEnd();
}

// Passes the caller's pixel buffer and the address of a local result to the worker and waits, so
// both stay valid while they are filled. If the render thread has stopped, the wait returns at
// once and the answer stays false.
bool GfxDeviceClient::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    if (!WaitsOnWorker())
        return m_RealDevice != nullptr && m_RealDevice->CaptureScreenshot(x, y, width, height, rgba32);
    bool result = false;
    ScreenshotPayload p{ x, y, width, height, rgba32, &result };
    GfxCommandWriter& w = WaitedWriter();
    w.WriteCommand(kGfxCmd_CaptureScreenshot);
    w.WriteRecord8(p);
    w.Submit();
    WaitForAck();
    return result;
}

bool GfxDeviceClient::ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    if (!WaitsOnWorker())
        return m_RealDevice != nullptr && m_RealDevice->ReadPixelsToImage(image, left, bottom, width, height, destX, destY);
    bool result = false;
    // The image is passed by address and written by the render thread during the wait, so it must
    // not be in use on another thread.
    ReadPixelsPayload p{ &image, left, bottom, width, height, destX, destY, &result };
    GfxCommandWriter& w = WaitedWriter();
    w.WriteCommand(kGfxCmd_ReadPixelsToImage);
    w.WriteRecord8(p);
    w.Submit();
    WaitForAck();
    return result;
}

void GfxDeviceClient::SetActiveContext(void* context)
{
    // It takes effect at once, before the commands of a list being recorded.
    if (m_Serialize)
        MarkRecordingFailed();
    if (WaitsOnWorker())
    {
        GfxCommandWriter& w = WaitedWriter();
        w.WriteCommand(kGfxCmd_SetActiveContext);
        w.WritePtr(context);
        // Both back buffer records travel with the new context, because the surfaces they stand
        // for belong to the device's current context. The direct path below links them again
        // itself.
        w.WritePtr(m_BackBufferColor);
        w.WritePtr(m_BackBufferDepth);
        w.Submit();
        WaitForAck();
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    m_RealDevice->SetActiveContext(context);
    AsClientSurface(m_BackBufferColor)->deviceSurface = m_RealDevice->GetBackBufferColor();
    AsClientSurface(m_BackBufferDepth)->deviceSurface = m_RealDevice->GetBackBufferDepth();
}

// ---- Statistics and names

void GfxDeviceClient::ResetFrameStats()
{
    GfxDevice::ResetFrameStats();
    CLIENT_COMMAND_OR(kGfxCmd_ResetFrameStats, (void)0, ResetFrameStats());
}

void GfxDeviceClient::StartFrameTiming()
{
    AsClientSurface(m_BackBufferColor)->tracking = kSurfaceTrackNothing;
    AsClientSurface(m_BackBufferDepth)->tracking = kSurfaceTrackNothing;
    GfxDevice::StartFrameTiming();
    if (m_Serialize)
    {
        // The writer's blocked time is a running total, so its value at the start is kept and
        // StopFrameTiming takes the difference.
        m_WriterWaitBaseline = GetLiveStream().GetWriterBlockedSeconds();
        Writer().WriteCommand(kGfxCmd_StartFrameTiming);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->StartFrameTiming();
}

void GfxDeviceClient::StopFrameTiming()
{
    GfxDevice::StopFrameTiming();
    if (m_Serialize)
    {
        // The main thread's render time leaves out time spent waiting for ring space.
        const double waited = GetLiveStream().GetWriterBlockedSeconds() - m_WriterWaitBaseline;
        // If the total stood at 2.0 seconds at the start and at 2.5 now, half a second is taken
        // off. The subtraction works on the render time as the base call left it, so it has to
        // come after that call.
        m_Stats.m_RenderTime -= static_cast<float>(waited);
        Writer().WriteCommand(kGfxCmd_StopFrameTiming);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->StopFrameTiming();
}

void GfxDeviceClient::SaveStatsSnapshot()
{
    GfxDevice::SaveStatsSnapshot();
    CLIENT_COMMAND_OR(kGfxCmd_SaveStatsSnapshot, (void)0, SaveStatsSnapshot());
}

void GfxDeviceClient::RestoreStatsSnapshot()
{
    GfxDevice::RestoreStatsSnapshot();
    CLIENT_COMMAND_OR(kGfxCmd_RestoreStatsSnapshot, (void)0, RestoreStatsSnapshot());
}

// The reference goes with the stencil state in force: the state last set through this client
// (the default state before any, or after an invalidation, as on the devices) is set again with
// the new reference.
void GfxDeviceClient::SetStencilReference(int stencilRef)
{
    if (m_Serialize)
        SetStencilState(m_CurrentStencil != nullptr ? m_CurrentStencil : CreateStencilState(StencilStateDesc()), stencilRef);
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetStencilReference(stencilRef);
}

void GfxDeviceClient::PullWorkerStats()
{
    // The cameras time their clears and count their motion-vector frames, and the skinning
    // counts the meshes it skins on the GPU, here on the main thread: the executing device
    // never sees those.
    const int64_t clearTime = m_Stats.m_Counters.clearTime;
    const int32_t motionVectorFrames = m_Stats.m_Counters.motionVectorFrames;
    const int32_t skinnedMeshes = m_Stats.m_Counters.skinnedMeshes, skinnedVertices = m_Stats.m_Counters.skinnedVertices;
    if (m_Worker != nullptr && m_Threaded)
        m_Worker->CopyStats(m_Stats);
    else if (m_RealDevice != nullptr)
        m_Stats = m_RealDevice->GetFrameStats();
    m_Stats.m_Counters.clearTime = clearTime;
    m_Stats.m_Counters.motionVectorFrames = motionVectorFrames;
    m_Stats.m_Counters.skinnedMeshes = skinnedMeshes;
    m_Stats.m_Counters.skinnedVertices = skinnedVertices;
    // Written after the numbers above were copied, so its effect cannot be part of them and shows
    // in a later pull at the earliest.
    CLIENT_COMMAND_OR(kGfxCmd_PullWorkerStats, (void)0, PullWorkerStats());
}

// Sends a name for an object known by its pointer. The length counts the closing zero, so "Sky"
// travels as 4 bytes. The name must not be null; the callers test it. SetTextureName writes its
// own record, because a texture is known by a number.
void GfxDeviceClient::WriteName(GfxCommand command, const void* object, const char* name)
{
    const uint32_t n = static_cast<uint32_t>(std::strlen(name) + 1);
    NamePayload p{ object, n, 0 };
    Writer().WriteCommand(command);
    Writer().WriteRecord8(p);
    Writer().WriteData(name, n);
}

void GfxDeviceClient::SetTextureName(TextureID texture, const char* name)
{
    if (name == nullptr)
        return;
    if (m_Serialize)
    {
        MarkRecordingFailed();
        const uint32_t n = static_cast<uint32_t>(std::strlen(name) + 1);
        const int32_t words[2] = { texture, static_cast<int32_t>(n) };
        Writer().WriteCommand(kGfxCmd_SetTextureName);
        Writer().WriteRecord(words, sizeof(words));
        Writer().WriteData(name, n);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetTextureName(texture, name);
}
void GfxDeviceClient::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    if (name == nullptr)
        return;
    if (m_Serialize)
    {
        MarkRecordingFailed();
        WriteName(kGfxCmd_SetRenderSurfaceName, surface, name);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetRenderSurfaceName(DeviceSurfaceOf(surface), name);
}
void GfxDeviceClient::SetBufferName(GfxBuffer* buffer, const char* name)
{
    if (name == nullptr)
        return;
    if (m_Serialize)
    {
        MarkRecordingFailed();
        WriteName(kGfxCmd_SetBufferName, buffer, name);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetBufferName(DeviceBuffer(buffer), name);
}
void GfxDeviceClient::SetGpuProgramName(GpuProgram* program, const char* name)
{
    if (name == nullptr)
        return;
    if (m_Serialize)
    {
        MarkRecordingFailed();
        WriteName(kGfxCmd_SetGpuProgramName, program, name);
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetGpuProgramName(program, name);
}

// Wakes a sleeping worker without publishing anything new: what was submitted is already
// published, and what was not waits for the next submit.
void GfxDeviceClient::FlushCommandStream()
{
    if (m_Threaded)
        GetLiveStream().SendWriteSignal();
}

// ---- Native objects (the real device, with the worker parked)

RenderTextureFormat GfxDeviceClient::GetDefaultTargetFormat() { return m_RealDevice != nullptr ? m_RealDevice->GetDefaultTargetFormat() : 0; }
RenderTextureFormat GfxDeviceClient::GetDefaultHdrTargetFormat() { return m_RealDevice != nullptr ? m_RealDevice->GetDefaultHdrTargetFormat() : 2; }

// The worker is parked for the query, so the commands written before it have been performed and
// the device is not in use while its handle is read. On a threaded client this makes both threads
// wait, so it is costly in a frame. The other native getters follow the same scheme.
void* GfxDeviceClient::GetNativeDevice()
{
    TakeDeviceOwnership();
    void* result = m_RealDevice != nullptr ? m_RealDevice->GetNativeDevice() : nullptr;
    GiveUpDeviceOwnership();
    return result;
}
void* GfxDeviceClient::GetNativeTextureHandle(TextureID texture)
{
    TakeDeviceOwnership();
    void* result = m_RealDevice != nullptr ? m_RealDevice->GetNativeTextureHandle(texture) : nullptr;
    GiveUpDeviceOwnership();
    return result;
}
void* GfxDeviceClient::GetNativeVertexBuffer(GfxBuffer* buffer)
{
    // Tested before ownership is taken, so a null buffer does not cost a round trip to the render
    // thread.
    if (buffer == nullptr)
        return nullptr;
    TakeDeviceOwnership();
    void* result = m_RealDevice != nullptr ? m_RealDevice->GetNativeVertexBuffer(DeviceBuffer(buffer)) : nullptr;
    GiveUpDeviceOwnership();
    return result;
}
void* GfxDeviceClient::GetNativeIndexBuffer(GfxBuffer* buffer)
{
    if (buffer == nullptr)
        return nullptr;
    TakeDeviceOwnership();
    void* result = m_RealDevice != nullptr ? m_RealDevice->GetNativeIndexBuffer(DeviceBuffer(buffer)) : nullptr;
    GiveUpDeviceOwnership();
    return result;
}
void* GfxDeviceClient::GetNativeComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return nullptr;
    TakeDeviceOwnership();
    void* result = m_RealDevice != nullptr ? m_RealDevice->GetNativeComputeBuffer(buffer) : nullptr;
    GiveUpDeviceOwnership();
    return result;
}

void GfxDeviceClient::RunPluginRenderEvents(int eventID)
{
    CLIENT_COMMAND_OR(kGfxCmd_RunPluginRenderEvents, Writer().WriteU32(static_cast<uint32_t>(eventID)), RunPluginRenderEvents(eventID));
}
void GfxDeviceClient::IssuePluginEvent(void (*callback)(int), int eventID)
{
    // On the serialized path the callback runs later on the thread that performs the commands, not
    // during this call. The function must therefore still be loaded at that time.
    CLIENT_COMMAND_OR(kGfxCmd_IssuePluginEvent, (Writer().WritePtr(reinterpret_cast<const void*>(callback)), Writer().WriteI32(eventID)),
                      IssuePluginEvent(callback, eventID));
}

// ---- Compute

void GfxDeviceClient::SetComputeBufferData(ComputeBufferID buffer, const void* data, size_t size)
{
    if (m_Serialize)
    {
        MarkRecordingFailed();
        if (!UploadSizeFits(size))
            return;
        Writer().WriteCommand(kGfxCmd_SetComputeBufferData);
        Writer().WriteU32(static_cast<uint32_t>(buffer));
        Writer().WriteU64(size);
        Writer().WriteStreamed(data, static_cast<uint32_t>(size));
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetComputeBufferData(buffer, data, size);
}

// A threaded client waits until the worker has written to destination, so the data can be read on
// return. While a list is recorded, the result reflects the live stream and not the commands
// recorded so far.
void GfxDeviceClient::GetComputeBufferData(ComputeBufferID buffer, void* destination, size_t size)
{
    if (WaitsOnWorker())
    {
        GfxCommandWriter& w = WaitedWriter();
        w.WriteCommand(kGfxCmd_GetComputeBufferData);
        w.WriteU32(static_cast<uint32_t>(buffer));
        w.WriteU64(size);
        w.WritePtr(destination);
        w.Submit();
        WaitForAck();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->GetComputeBufferData(buffer, destination, size);
}

void GfxDeviceClient::SetComputeBufferCounter(ComputeBufferID buffer, uint32_t value)
{
    // The two writes are joined by the comma operator, which evaluates from left to right, so the
    // words land in the stream in the order given. Other commands with several arguments rely on
    // the same.
    CLIENT_COMMAND_OR(kGfxCmd_SetComputeBufferCounter, (Writer().WriteU32(static_cast<uint32_t>(buffer)), Writer().WriteU32(value)),
                      SetComputeBufferCounter(buffer, value));
}
void GfxDeviceClient::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    CLIENT_COMMAND_OR(kGfxCmd_CopyComputeBufferCount,
                      (Writer().WriteU32(static_cast<uint32_t>(source)), Writer().WriteU32(static_cast<uint32_t>(destination)),
                       Writer().WriteU32(destinationOffset)),
                      CopyComputeBufferCount(source, destination, destinationOffset));
}
void GfxDeviceClient::SetRandomWriteTargetTexture(int index, TextureID texture)
{
    // Setting any slot raises the flag, and it stays up until ClearRandomWriteTargets. Slots are
    // not tracked one by one, so HasActiveRandomWriteTarget tells whether something was set since
    // the last clear.
    m_RandomWriteTarget = true;
    CLIENT_COMMAND_OR(kGfxCmd_SetRandomWriteTargetTexture, (Writer().WriteU32(static_cast<uint32_t>(index)), Writer().WriteU32(static_cast<uint32_t>(texture))),
                      SetRandomWriteTargetTexture(index, texture));
}
void GfxDeviceClient::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer)
{
    m_RandomWriteTarget = true;
    CLIENT_COMMAND_OR(kGfxCmd_SetRandomWriteTargetBuffer, (Writer().WriteU32(static_cast<uint32_t>(index)), Writer().WriteU32(static_cast<uint32_t>(buffer))),
                      SetRandomWriteTargetBuffer(index, buffer));
}
void GfxDeviceClient::ClearRandomWriteTargets()
{
    m_RandomWriteTarget = false;
    CLIENT_COMMAND_OR(kGfxCmd_ClearRandomWriteTargets, (void)0, ClearRandomWriteTargets());
}
// A random-write target counts only where the graphics capabilities give random writes.
bool GfxDeviceClient::HasActiveRandomWriteTarget() const { return GetGraphicsCapabilities().maxRandomWrite > 0 && m_RandomWriteTarget; }

// The handle returned is a client record that exists before the program does. The device's own
// handle is stored in it later by the worker, or at once on the direct path.
ComputeProgramHandle GfxDeviceClient::CreateComputeProgram(const uint8_t* code, size_t size)
{
    ClientComputeProgram* record = ORVEX_NEW(ClientComputeProgram, kMemGfxThread)();
    if (m_Serialize)
    {
        MarkRecordingFailed();
        // A record comes back even when the code is too large. No command was sent for it, so its
        // device handle remains empty, and DestroyComputeProgram still has to be called to free
        // it.
        if (!UploadSizeFits(size))
            return record;
        Writer().WriteCommand(kGfxCmd_CreateComputeProgram);
        Writer().WritePtr(record);
        Writer().WriteU64(size);
        Writer().WriteStreamed(code, static_cast<uint32_t>(size));
    }
    else if (m_RealDevice != nullptr)
        record->handle = m_RealDevice->CreateComputeProgram(code, size);
    return record;
}

void GfxDeviceClient::DestroyComputeProgram(ComputeProgramHandle& program)
{
    if (program == nullptr)
        return;
    ClientComputeProgram* record = static_cast<ClientComputeProgram*>(program);
    // Commands in the stream may still name the record, so when serializing it is left to the
    // worker to free. The caller's handle is cleared on both paths.
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_DestroyComputeProgram);
        Writer().WritePtr(record);
    }
    else
    {
        if (m_RealDevice != nullptr && record->handle != nullptr)
            m_RealDevice->DestroyComputeProgram(record->handle);
        ORVEX_DELETE(record, kMemGfxThread);
    }
    program = nullptr;
}

void GfxDeviceClient::BindComputeProgramResources(ComputeProgramHandle program, const ComputeProgramKernel* kernel, const void* constantBuffers,
                                                  const void* uniforms, bool merge)
{
    if (program == nullptr)
        return;
    // It takes effect at once, before the commands of a list being recorded.
    if (m_Serialize)
        MarkRecordingFailed();
    if (WaitsOnWorker())
    {
        // The kernel, constant buffers and uniforms are sent as plain addresses without a copy.
        // That works because the call waits for the worker; without the wait the caller could
        // change or free them too early.
        BindComputePayload p{ program, kernel, constantBuffers, uniforms, static_cast<uint8_t>(merge ? 1 : 0), {} };
        GfxCommandWriter& w = WaitedWriter();
        w.WriteCommand(kGfxCmd_BindComputeProgramResources);
        w.WriteRecord8(p);
        w.Submit();
        WaitForAck();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->BindComputeProgramResources(DeviceComputeProgramOf(program), kernel, constantBuffers, uniforms, merge);
}

void GfxDeviceClient::CreateComputeConstants(int count, const uint32_t* sizes, ConstantBufferHandle* out)
{
    if (!FitsTable(count, "CreateComputeConstants"))
        return;
    // The client records are made first on both paths, so the caller gets usable handles before a
    // device buffer exists.
    for (int i = 0; i < count; ++i)
    {
        ClientConstantBuffer* record = ORVEX_NEW(ClientConstantBuffer, kMemGfxThread)();
        record->size = sizes[i];
        out[i] = record;
    }
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_CreateComputeConstants);
        Writer().WriteU32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i)
            Writer().WritePtr(out[i]);
        return;
    }
    if (m_RealDevice == nullptr)
        return;
    // The device fills a local table, and each of its handles is then stored in the matching
    // client record. The caller's array goes on holding the client records.
    ConstantBufferHandle handles[kGfxWorkerMaxTableEntries] = {};
    m_RealDevice->CreateComputeConstants(count, sizes, handles);
    for (int i = 0; i < count; ++i)
        static_cast<ClientConstantBuffer*>(out[i])->handle = handles[i];
}

void GfxDeviceClient::DestroyComputeConstants(int count, ConstantBufferHandle* constants)
{
    if (!FitsTable(count, "DestroyComputeConstants"))
        return;
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_DestroyComputeConstants);
        Writer().WriteU32(static_cast<uint32_t>(count));
        for (int i = 0; i < count; ++i)
        {
            // The address is written before the entry is cleared. The record itself is not freed
            // here, since it now belongs to the worker.
            Writer().WritePtr(constants[i]);
            constants[i] = nullptr;
        }
        return;
    }
    ConstantBufferHandle handles[kGfxWorkerMaxTableEntries] = {};
    for (int i = 0; i < count; ++i)
    {
        // The device handle is taken out of the record before the record is deleted, and the
        // device destroys all of the handles in one call afterwards.
        handles[i] = DeviceConstantBufferOf(constants[i]);
        ORVEX_DELETE(static_cast<ClientConstantBuffer*>(constants[i]), kMemGfxThread);
        constants[i] = nullptr;
    }
    if (m_RealDevice != nullptr)
        m_RealDevice->DestroyComputeConstants(count, handles);
}

void GfxDeviceClient::CreateComputeBuffer(ComputeBufferID buffer, size_t count, size_t stride, uint32_t flags)
{
    CLIENT_COMMAND_OR(kGfxCmd_CreateComputeBuffer,
                      (Writer().WriteU32(static_cast<uint32_t>(buffer)), Writer().WriteU64(count), Writer().WriteU64(stride), Writer().WriteU32(flags)),
                      CreateComputeBuffer(buffer, count, stride, flags));
}

void GfxDeviceClient::DestroyComputeBuffer(ComputeBufferID buffer)
{
    if (buffer == 0)
        return;
    CLIENT_COMMAND_OR(kGfxCmd_DestroyComputeBuffer, Writer().WriteU32(static_cast<uint32_t>(buffer)), DestroyComputeBuffer(buffer));
}

void GfxDeviceClient::WriteComputeConstants(int count, ConstantBufferHandle* constants, uint32_t dirtyMask, const uint8_t* data, const uint32_t* sizes,
                                            const uint32_t* offsets, const int* bindPoints)
{
    if (count == 0 || !FitsTable(count, "WriteComputeConstants"))
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice == nullptr)
            return;
        ConstantBufferHandle handles[kGfxWorkerMaxTableEntries] = {};
        for (int i = 0; i < count; ++i)
            handles[i] = DeviceConstantBufferOf(constants[i]);
        m_RealDevice->WriteComputeConstants(count, handles, dirtyMask, data, sizes, offsets, bindPoints);
        return;
    }
    // The block must reach to the furthest end of any buffer. Offsets 0 and 256 with sizes 64 and
    // 128 give max(64, 384) = 384 bytes, gaps included. The sum is formed in 64 bits so that it
    // cannot wrap before the size test.
    uint64_t dataSize = 0;
    for (int i = 0; i < count; ++i)
        dataSize = std::max<uint64_t>(dataSize, static_cast<uint64_t>(offsets[i]) + sizes[i]);
    if (!UploadSizeFits(dataSize))
        return;
    Writer().WriteCommand(kGfxCmd_WriteComputeConstants);
    Writer().WriteU32(static_cast<uint32_t>(count));
    Writer().WriteU32(dirtyMask);
    // All entries are written, also those whose bit in dirtyMask is not set, so the reader can
    // find each one by its position.
    for (int i = 0; i < count; ++i)
    {
        Writer().WritePtr(constants[i]);
        Writer().WriteU32(sizes[i]);
        Writer().WriteU32(offsets[i]);
        Writer().WriteU32(static_cast<uint32_t>(bindPoints[i]));
    }
    Writer().WriteU64(dataSize);
    Writer().WriteStreamed(data, static_cast<uint32_t>(dataSize));
}

void GfxDeviceClient::ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension* dims, const int* units,
                                            const uint32_t* samplers, int bufferCount, const ComputeBufferID* buffers, const int* bindings,
                                            const int64_t* counterBindings, int randomWriteCount, const TextureID* randomWriteTextures,
                                            const ComputeBufferID* randomWriteBuffers, const int* randomWriteBindings,
                                            const int64_t* randomWriteCounterBindings)
{
    // All three counts are tested before the first word is written, since a group refused halfway
    // would leave an incomplete command in the stream.
    if (!FitsTable(textureCount, "ApplyComputeResources") || !FitsTable(bufferCount, "ApplyComputeResources") ||
        !FitsTable(randomWriteCount, "ApplyComputeResources"))
        return;
    if (!m_Serialize)
    {
        if (m_RealDevice != nullptr)
            m_RealDevice->ApplyComputeResources(textureCount, textures, dims, units, samplers, bufferCount, buffers, bindings, counterBindings,
                                                randomWriteCount, randomWriteTextures, randomWriteBuffers, randomWriteBindings,
                                                randomWriteCounterBindings);
        return;
    }
    // Four groups: the textures {ID, dimension, unit}, their sampler flags one word each, the
    // buffers {ID, binding, counter binding} and the random-write targets {texture ID, buffer ID,
    // binding, a word left 0, counter binding}; the 8-byte counter bindings are not rounded to 8.
    GfxCommandWriter& w = Writer();
    w.WriteCommand(kGfxCmd_ApplyComputeResources);
    w.WriteU32(static_cast<uint32_t>(textureCount));
    for (int i = 0; i < textureCount; ++i)
    {
        w.WriteU32(static_cast<uint32_t>(textures[i]));
        w.WriteU32(static_cast<uint32_t>(dims[i]));
        w.WriteU32(static_cast<uint32_t>(units[i]));
    }
    // The texture count is written a second time because the sampler flags form a group of their
    // own, and each group starts with its count.
    w.WriteU32(static_cast<uint32_t>(textureCount));
    for (int i = 0; i < textureCount; ++i)
        w.WriteU32(samplers[i]);
    w.WriteU32(static_cast<uint32_t>(bufferCount));
    for (int i = 0; i < bufferCount; ++i)
    {
        w.WriteU32(static_cast<uint32_t>(buffers[i]));
        w.WriteU32(static_cast<uint32_t>(bindings[i]));
        w.WriteUnaligned64(static_cast<uint64_t>(counterBindings[i]));
    }
    w.WriteU32(static_cast<uint32_t>(randomWriteCount));
    for (int i = 0; i < randomWriteCount; ++i)
    {
        w.WriteU32(static_cast<uint32_t>(randomWriteTextures[i]));
        w.WriteU32(static_cast<uint32_t>(randomWriteBuffers[i]));
        w.WriteU32(static_cast<uint32_t>(randomWriteBindings[i]));
        // This word keeps the layout of the entry as the reader expects it; dropping it would
        // shift the counter binding and everything after it.
        w.WriteU32(0);
        w.WriteUnaligned64(static_cast<uint64_t>(randomWriteCounterBindings[i]));
    }
}

void GfxDeviceClient::SetComputeProgram(ComputeProgramHandle program)
{
    if (program == nullptr)
        return;
    CLIENT_COMMAND_OR(kGfxCmd_SetComputeProgram, Writer().WritePtr(program), SetComputeProgram(DeviceComputeProgramOf(program)));
}
void GfxDeviceClient::DispatchComputeProgram(ComputeProgramHandle program, uint32_t x, uint32_t y, uint32_t z)
{
    if (program == nullptr)
        return;
    CLIENT_COMMAND_OR(kGfxCmd_DispatchComputeProgram, (Writer().WritePtr(program), Writer().WriteU32(x), Writer().WriteU32(y), Writer().WriteU32(z)),
                      DispatchComputeProgram(DeviceComputeProgramOf(program), x, y, z));
}
void GfxDeviceClient::DispatchComputeProgramIndirect(ComputeProgramHandle program, ComputeBufferID args, uint32_t argsOffset)
{
    if (program == nullptr)
        return;
    CLIENT_COMMAND_OR(kGfxCmd_DispatchComputeProgramIndirect,
                      (Writer().WritePtr(program), Writer().WriteU32(static_cast<uint32_t>(args)), Writer().WriteU32(argsOffset)),
                      DispatchComputeProgramIndirect(DeviceComputeProgramOf(program), args, argsOffset));
}

void GfxDeviceClient::DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount)
{
    CLIENT_COMMAND_OR(kGfxCmd_DrawWithoutVertices,
                      (Writer().WriteU32(static_cast<uint32_t>(topology)), Writer().WriteU32(static_cast<uint32_t>(vertexCount)),
                       Writer().WriteU32(static_cast<uint32_t>(instanceCount))),
                      DrawWithoutVertices(topology, vertexCount, instanceCount));
}
void GfxDeviceClient::DrawWithoutVerticesIndirect(PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset)
{
    CLIENT_COMMAND_OR(kGfxCmd_DrawWithoutVerticesIndirect,
                      (Writer().WriteU32(static_cast<uint32_t>(topology)), Writer().WriteU32(static_cast<uint32_t>(args)), Writer().WriteU32(argsOffset)),
                      DrawWithoutVerticesIndirect(topology, args, argsOffset));
}
void GfxDeviceClient::DrawIndexedWithoutVertices(PrimitiveTopology topology, GfxBuffer* indices, int indexCount, int instanceCount, int firstIndex)
{
    // The index buffer travels as the client's record, while the direct path resolves it to the
    // device's buffer. The indirect variant below treats it the same way.
    CLIENT_COMMAND_OR(kGfxCmd_DrawIndexedWithoutVertices,
                      (Writer().WriteU32(static_cast<uint32_t>(topology)), Writer().WritePtr(indices), Writer().WriteU32(static_cast<uint32_t>(indexCount)),
                       Writer().WriteU32(static_cast<uint32_t>(instanceCount)), Writer().WriteU32(static_cast<uint32_t>(firstIndex))),
                      DrawIndexedWithoutVertices(topology, DeviceBuffer(indices), indexCount, instanceCount, firstIndex));
}
void GfxDeviceClient::DrawIndexedWithoutVerticesIndirect(PrimitiveTopology topology, GfxBuffer* indices, ComputeBufferID args, uint32_t argsOffset)
{
    CLIENT_COMMAND_OR(kGfxCmd_DrawIndexedWithoutVerticesIndirect,
                      (Writer().WriteU32(static_cast<uint32_t>(topology)), Writer().WritePtr(indices), Writer().WriteU32(static_cast<uint32_t>(args)),
                       Writer().WriteU32(argsOffset)),
                      DrawIndexedWithoutVerticesIndirect(topology, DeviceBuffer(indices), args, argsOffset));
}

// ---- Stereo and the rest

void GfxDeviceClient::SetStereoEye(int eye)
{
    m_StereoEye = eye;
    CLIENT_COMMAND_OR(kGfxCmd_SetStereoEye, Writer().WriteU32(static_cast<uint32_t>(eye)), SetStereoEye(eye));
}
void GfxDeviceClient::EndStereoEye(int eye)
{
    CLIENT_COMMAND_OR(kGfxCmd_EndStereoEye, Writer().WriteU32(static_cast<uint32_t>(eye)), EndStereoEye(eye));
}
void GfxDeviceClient::SetStereoSinglePass(int mode)
{
    // An unchanged mode sends nothing. The member holds the last value sent, so it has to be
    // updated before the command goes out or the test would compare with an old mode.
    if (mode == m_StereoSinglePassMode)
        return;
    m_StereoSinglePassMode = mode;
    CLIENT_COMMAND_OR(kGfxCmd_SetStereoSinglePass, Writer().WriteU32(static_cast<uint32_t>(mode)), SetStereoSinglePass(mode));
}
void GfxDeviceClient::ForwardVRPluginEvent(int eventID, intptr_t data)
{
    const int32_t words[2] = { eventID, static_cast<int32_t>(data) };
    CLIENT_COMMAND_OR(kGfxCmd_ForwardVRPluginEvent, Writer().WriteRecord(words, sizeof(words)), ForwardVRPluginEvent(eventID, data));
}
bool GfxDeviceClient::SupportsStereo() const { return m_RealDevice != nullptr && m_RealDevice->SupportsStereo(); }

bool GfxDeviceClient::SetActiveDisplay(int displayIndex)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_SetActiveDisplay);
        Writer().WriteU32(static_cast<uint32_t>(displayIndex));
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->SetActiveDisplay(displayIndex);
    // The answer is true on both paths, so it says that the request was passed on and not what the
    // device made of it.
    return true;
}

void GfxDeviceClient::RunAsyncUploads(int timeSliceMs, int bufferSizeMB, uint32_t flags)
{
    if (m_Serialize)
    {
        Writer().WriteCommand(kGfxCmd_RunAsyncUploads);
        Writer().WriteU32(static_cast<uint32_t>(timeSliceMs));
        Writer().WriteU32(static_cast<uint32_t>(bufferSizeMB));
        Writer().WriteU32(flags);
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->RunAsyncUploads(timeSliceMs, bufferSizeMB, flags);
}

void GfxDeviceClient::FinishAsyncUploads(uint32_t flags, const AsyncUploadRequest* request, int stateBefore, int bufferSizeMB)
{
    if (m_Serialize)
    {
        // The request is sent by address, so when serializing it must stay alive until the worker
        // has handled the command. The buffer size is widened with its sign, so -1 becomes 64 one
        // bits and still reads as -1.
        AsyncFinishPayload p{ request, static_cast<uint64_t>(static_cast<int64_t>(bufferSizeMB)) };
        Writer().WriteCommand(kGfxCmd_FinishAsyncUploads);
        Writer().WriteU32(flags);
        Writer().WriteRecord8(p);
        Writer().WriteU32(static_cast<uint32_t>(stateBefore));
        Submit();
    }
    else if (m_RealDevice != nullptr)
        m_RealDevice->FinishAsyncUploads(flags, request, stateBefore, bufferSizeMB);
}

bool GfxDeviceClient::DoesFrameEndInRender() const
{
    // Without player settings the answer is true, and EndFrame then does the cleanup itself.
    return !(GameManagerExists(kPlayerSettingsSlot) && GetPlayerSettings().frameEndOutsideRender);
}

void GfxDeviceClient::CopyStateFrom(GfxDevice& other)
{
    if (&other == this)
        return;
    GfxDevice::CopyStateFrom(other);
    // The active targets are emptied rather than taken from the other device, as its surfaces need
    // not be this client's records. Render targets have to be set again after the copy.
    for (RenderSurfaceBase*& c : m_ActiveColor)
        c = nullptr;
    m_ActiveDepth = nullptr;
    m_ActiveColorCount = 0;
    m_SRGBWrite = other.GetSRGBWrite();
}

// Created on first use and shared by later calls. The client owns the object; the destructor
// deletes it when the base class's dynamic buffer is the same one.
DynamicVBO* GfxDeviceClient::CreateDynamicVBO()
{
    if (m_ThreadedVBO == nullptr)
        m_ThreadedVBO = new ThreadedDynamicVBO(*this);
    return m_ThreadedVBO;
}

// ---- Display lists

bool GfxDeviceClient::BeginRecording()
{
    // The depth also serves as the index into m_Contexts, which has the live entry and one for
    // recording. A second level would point past the array, so it is refused and the current
    // recording goes on.
    if (m_RecordingDepth >= 1)
    {
        // Two stream contexts: one recording level.
        ErrorString("BeginRecording: a display list is already being recorded");
        return false;
    }
    GfxClientStreamContext& previous = *m_CurrentContext;
    ++m_RecordingDepth;
    m_IsRecording = true;
    m_CurrentContext = &m_Contexts[m_RecordingDepth];
    // The list starts with the stage flags in force outside, so HasActiveProgram gives the same
    // answer just after the start. shadersSet begins false and later tells whether the list itself
    // set any programs.
    std::memcpy(m_CurrentContext->stageFlags, previous.stageFlags, sizeof(previous.stageFlags));
    m_CurrentContext->shadersSet = false;
    m_CurrentContext->stencilRefBits = 0;
    m_CurrentContext->failed = false;
    // Set for every client: an unthreaded one, or one holding the device, would otherwise go on
    // calling the real device and nothing would reach the list. EndRecording works out the value
    // again.
    m_Serialize = true;
    return true;
}

// Closes the recording, makes a list of it, returns to the live context and calls the list once.
// The list is handed to the caller only if the whole recording can be repeated; otherwise it is
// released after that one call and the result is false.
bool GfxDeviceClient::EndRecording(GfxDisplayList** outList, const ShaderPropertySheet* sheet)
{
    // Cleared before any test, so the caller finds null on every path that gives out no list.
    if (outList != nullptr)
        *outList = nullptr;
    if (m_RecordingDepth <= 0)
    {
        ErrorString("EndRecording: no display list is being recorded");
        return false;
    }
    GfxClientStreamContext& context = *m_CurrentContext;
    // The end mark is written before the write offset is read, so it is part of the list and tells
    // the reader where to stop.
    context.writer->WriteCommand(kGfxCmd_DisplayListEnd);
    const bool failed = context.failed || context.stream->HasWriteFailed();
    // The list is built from the stream's bytes and the patches before both are reset below. The
    // constructor must take its own copies, because the next recording uses the same stream again.
    ThreadedDisplayList* list = new ThreadedDisplayList(this, context.stream->GetBuffer(), context.stream->GetWriteOffset(), context.patches);
    list->m_ShadersSet = context.shadersSet;
    std::memcpy(list->m_StageFlags, context.stageFlags, sizeof(list->m_StageFlags));
    list->m_StencilRefBits = context.stencilRefBits;

    // The context is returned to its empty state for the next recording. The failure mark was read
    // into a local variable above, because it is needed again at the end.
    context.failed = false;
    context.shadersSet = false;
    std::memset(context.stageFlags, 0, sizeof(context.stageFlags));
    context.stencilRefBits = 0;
    context.stream->ResetGrowable();
    context.patches.Clear();

    --m_RecordingDepth;
    m_IsRecording = m_RecordingDepth != 0;
    // After the recording, calls are serialized again just when a render thread exists and the
    // main thread does not hold the device. For an unthreaded client this gives false, which
    // returns it to direct calls. It has to precede the call of the list, which would otherwise be
    // written into the recording stream.
    m_Serialize = m_RecordingDepth != 0 || (m_Threaded && m_AcquireDepth == 0);
    m_CurrentContext = &m_Contexts[m_RecordingDepth];

    // What was recorded also reaches the device in this frame.
    list->Call(sheet);
    // A failed recording has still had its effect through the call above. The list is merely not
    // kept, so the caller has to issue the commands again next time instead of calling a list.
    if (failed)
    {
        list->Release(kMemGfxDevice);
        return false;
    }
    // The first reference passes to the caller. If nobody asked for the list, it is released here;
    // on the serialized path the reference taken by CallDisplayList keeps it alive for the worker.
    if (outList != nullptr)
        *outList = list;
    else
        list->Release(kMemGfxDevice);
    return true;
}

void GfxDeviceClient::CallDisplayList(ThreadedDisplayList& list, const ShaderPropertySheet* sheet)
{
    if (m_Serialize)
    {
        // This reference travels with the pointer in the stream, so the list outlives the caller's
        // own release, as in EndRecording, until the worker has performed it.
        list.Retain();
        Writer().WriteCommand(kGfxCmd_CallDisplayList);
        Writer().WritePtr(&list);
        // The values for the patches are looked up now, on the main thread, from the current
        // built-in parameters and the sheet given, and follow the list's address in the stream.
        // Later changes to the sheet therefore do not reach this call.
        list.m_Patches.WritePatchValues(Writer(), m_BuiltinParams, sheet);
        Submit();
    }
    else if (m_Worker != nullptr)
    {
        // Without serializing, the values are applied first and the worker object then performs
        // the list on the calling thread. Applied afterwards, they would not take effect before
        // the next call.
        list.m_Patches.ApplyPatchValues(m_BuiltinParams, sheet);
        m_Worker->ExecuteDisplayList(&list);
    }
    else
        ErrorString("A display list cannot be called on a client without a worker");
    // The client did not see the list's commands as calls, so it takes over their outcome: the
    // stage flags if the list set programs, and the stencil reference bits in any case. A list
    // without programs leaves the flags as they were.
    if (list.m_ShadersSet)
        std::memcpy(m_CurrentContext->stageFlags, list.m_StageFlags, sizeof(list.m_StageFlags));
    SetGlobalStencilRefBits(list.m_StencilRefBits);
}
