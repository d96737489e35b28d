// Sections: creation and Init; state objects; fixed-function setters and frames; programs and
// draws; buffers; textures; render surfaces and targets; copies, resolves and readback.
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include "Runtime/GfxDevice/ShaderPropertySheet.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/opengles/GenericDynamicVBO.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/ComputeGLES.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GlslGpuProgramGLES.h"
#include "Runtime/SceneManager/InterfaceRegistry.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace gfxdevicegles_detail
{
// Set by Init to the level asked for, which can differ from m_GL.m_Level, the level in effect
// afterwards.
int s_RequestedLevel = 0;

// Bytes of one mip of a format: uncompressed per pixel, compressed per 4x4 block (8x4 for
// 2-bit PVRTC).
size_t MipBytes(const GLFormatDescGLES& d, int formatIndex, int width, int height)
{
    // Flag bit 1 marks a compressed format. Partial blocks count as whole ones: with 4x4 blocks a
    // 10x6 mip takes (10 + 3) / 4 = 3 by (6 + 3) / 4 = 2 blocks, so 6 blocks in all. The lower
    // bound of 1 gives even a zero dimension one block.
    if (!(d.flags & 1))
        return static_cast<size_t>(width) * height * d.bytes;
    const bool pvrtc2 = formatIndex == 50 || formatIndex == 51 || formatIndex == 54 || formatIndex == 55;
    const int bw = pvrtc2 ? 8 : 4;
    const size_t blocksX = std::max(1, (width + bw - 1) / bw), blocksY = std::max(1, (height + 3) / 4);
    return blocksX * blocksY * (d.bytes == 32 ? 8 : d.bytes);
}

// Init registers this hook with the device as its user pointer, and the destructor removes it
// before anything else, so the hook does not run on a device that is being torn down. The registry
// drops what it holds for the context, whose GL objects are gone.
void OnContextDestroyed(EAGLContext* context, void* device)
{
    GfxDeviceGLES* d = static_cast<GfxDeviceGLES*>(device);
    if (d->HasContextRegistry())
        d->GetContextRegistry().ForgetContext(context);
}

// Dimensions without a GL target fall back to GL_TEXTURE_2D, so callers can use the result without
// testing for the invalid enum.
GLenum TargetOfDimension(const GLInterfaceGLES& gl, int dim)
{
    const GLenum t = gl.TextureTarget(dim);
    return t == kGLInvalidEnum ? GL_TEXTURE_2D : t;
}
} // namespace gfxdevicegles_detail

GLESShellHooks& GetGLESShellHooks()
{
    // A function-local static is built on first use, so hooks can be installed before a device
    // exists and whatever the order of static initialisation. Hooks are optional: the code here
    // tests them for null before calling.
    static GLESShellHooks hooks;
    return hooks;
}

int GetRequestedGLLevel() { return gfxdevicegles_detail::s_RequestedLevel; }

int RequestedLevelForRenderer(RendererKind kind, int api)
{
    switch (kind)
    {
    case kRendererOpenGLES20: return kGLLevelES20;
    case kRendererOpenGLCore: return kGLLevelGL45;
    case kRendererOpenGLES3x:
        switch (api)
        {
        case 2: return kGLLevelES20;
        case 3: return kGLLevelES30;
        case 4: return kGLLevelES31;
        default: return kGLLevelES31AEP;
        }
    default: return kGLLevelNone;
    }
}

GfxDevice* CreateGfxDeviceGLES(RendererKind kind)
{
    const GfxDeviceSetupServices& services = GetGfxDeviceSetupServices();
    const int api = services.selectedRenderingAPI != nullptr ? services.selectedRenderingAPI() : 0;
    const int level = RequestedLevelForRenderer(kind, api);
    void* block = AllocateLabelled(sizeof(GfxDeviceGLES), kMemGfxDevice, alignof(GfxDeviceGLES), __FILE__, __LINE__);
    GfxDeviceGLES* device = new (block) GfxDeviceGLES();
    if (!device->Init(level))
    {
        // The object was built by placement new in labelled memory, so a failed start runs the
        // destructor by hand and frees the block under the same label. A plain delete would hand
        // the memory to the wrong allocator. The destructor has to cope with a half-done Init,
        // where m_Registry may still be null.
        device->~GfxDeviceGLES();
        FreeLabelled(block, kMemGfxDevice);
        return nullptr;
    }
    return device;
}

// ---- Creation and Init

GfxDeviceGLES::GfxDeviceGLES() : GfxThreadableDevice(kMemGfxDevice)
{
}

// Brings the device up in order of dependency: a current context, the registry, m_GL, then the
// first state objects. It can fail before or after m_Registry exists, and the caller destroys the
// device in both cases.
bool GfxDeviceGLES::Init(int level)
{
    using namespace gfxdevicegles_detail;
    s_RequestedLevel = level;
    GLESShellHooks& hooks = GetGLESShellHooks();
    if (hooks.initContext != nullptr)
        hooks.initContext();
    // Without a current context every GL call is a misuse: refuse to start instead.
    if (EAGLGetCurrentContext() == nullptr)
        return false;
    // ES 2.0 has a renderer kind of its own, the other ES levels share the 3.x kind, and what
    // remains is desktop GL.
    m_Renderer = level == kGLLevelES20 ? kRendererOpenGLES20 : (IsGLESLevel(level) ? kRendererOpenGLES3x : kRendererOpenGLCore);
    m_Registry = new ContextRegistryGLES(*this);
    EAGLAddContextDestroyedHook(&gfxdevicegles_detail::OnContextDestroyed, this);
    GraphicsCapabilities& caps = GetGraphicsCapabilities();
    m_GL.Init(level, caps);
    SetCurrentGLInterface(&m_GL);
    // The string query doubles as a probe: null means that the context does not answer, so no
    // state object is built on it.
    if (m_GL.GetString(2) == nullptr)
        return false;
    // The handle is the constant 1 cast to a pointer, a key for the registry rather than an
    // address. RecreateDeviceResources passes the same value after a lost context.
    SetActiveContext(reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    m_GL.DebugMessage("OPENGL LOG: GfxDeviceGLES::Init - CreateMasterGraphicsContext\n");
    const int effective = m_GL.m_Level;
    PrintToConsole("OPENGL LOG: Creating OpenGL%s%d.%d graphics device ; Context level %s ; Context handle %d\n", IsGLESLevel(effective) ? " ES " : " ",
                   caps.gl.glVersionMajor, caps.gl.glVersionMinor, GetGLFeatureLevelName(effective),
                   static_cast<int>(reinterpret_cast<uintptr_t>(EAGLGetCurrentContext())));
    // These two states are substitutes for draws onto placeholder surfaces and must exist before
    // the first draw. ApplyDepthState switches to m_NoDepthState for a placeholder depth target,
    // and ApplyBlendState uses m_NoColorState when target 0 has a write mask of 0.
    DepthStateDesc noDepth;
    noDepth.depthWrite = 0;
    noDepth.depthFunc = 0;
    m_NoDepthState = CreateDepthState(noDepth);
    BlendStateDesc noColor;
    for (RenderTargetBlendState& rt : noColor.renderTarget)
        rt.writeMask = 0;
    m_NoColorState = CreateBlendState(noColor);
    InvalidateState();
    m_IsThreadable = true;
    SetGlobalDepthBias(0.0f, 0.0f);
    SetGraphicsRendererIdentifier(m_Renderer); // what native plugins read through the graphics interface
    if (GetGfxDeviceServices().notifyPluginsDeviceEvent != nullptr)
        GetGfxDeviceServices().notifyPluginsDeviceEvent(0, m_Renderer); // initialised
    return true;
}

GfxDeviceGLES::~GfxDeviceGLES()
{
    EAGLRemoveContextDestroyedHook(&gfxdevicegles_detail::OnContextDestroyed, this);
    GLESShellHooks& hooks = GetGLESShellHooks();
    // The GL deletions below need the context on this thread, so it is taken before any of them.
    // If none is current afterwards, the GL work is skipped and the CPU records are still freed.
    if (hooks.acquireContext != nullptr)
        hooks.acquireContext();
    // Plugins hear of the shutdown while the GL objects still exist, which lets them release their
    // own. A device that never got a registry sends no event.
    if (m_Registry != nullptr && GetGfxDeviceServices().notifyPluginsDeviceEvent != nullptr)
        GetGfxDeviceServices().notifyPluginsDeviceEvent(1, m_Renderer); // shutting down
    // Makes the shell's hook run once: inside the block while GL can be called, or further down if
    // no context was current.
    bool shellBlitDestroyed = false;
    if (m_Registry != nullptr && m_Registry->HasCurrent())
    {
        ShutdownSkinning();
        ReleaseBaseResources();
        m_UniformBuffers.Clear();
        DeleteDynamicVBO();
        // The compute state and the shell's blit program hold buffers of the pool: they go
        // before the pool does.
        ReleaseCompute();
        if (m_BlitProgram != nullptr)
            m_BlitProgram->Destroy(*this);
        if (hooks.destroyBlitProgram != nullptr)
        {
            hooks.destroyBlitProgram();
            shellBlitDestroyed = true;
        }
        DestroyDataBufferPool();
        m_VertexDeclarations.Clear();
        // Sampler objects are not part of ES 2.0, so the entry point can be null.
        for (GLuint& s : m_BuiltinSamplers)
            if (s != 0 && m_GL.gl.glDeleteSamplers != nullptr)
                m_GL.gl.glDeleteSamplers(1, &s);
    }
    // Without a current context the records are freed but no GL texture is deleted, since a GL
    // call would be a misuse.
    FreeTextureRecords(m_Registry != nullptr && m_Registry->HasCurrent());
    ForgetSparseTextures();
    delete m_BlitProgram;
    if (!shellBlitDestroyed && hooks.destroyBlitProgram != nullptr)
        hooks.destroyBlitProgram();
    delete m_Registry;
    m_Registry = nullptr;
    if (m_BackBufferColor != nullptr)
        FreeSurfaceRecord(m_BackBufferColor);
    if (m_BackBufferDepth != nullptr)
        FreeSurfaceRecord(m_BackBufferDepth);
    m_BackBufferColor = m_BackBufferDepth = nullptr;
    // Another device may have installed its interface in the meantime, and that one has to stay.
    if (GetCurrentGLInterface() == &m_GL)
        SetCurrentGLInterface(nullptr);
}

void GfxDeviceGLES::FreeTextureRecords(bool deleteGLTextures)
{
    // Records left in the map at shutdown (textures nobody deleted) die with the device; the GL
    // textures it made go with them, adopted ones stay with their owner.
    TextureIdMapTable* table = GetTextureIdMapTable();
    if (table == nullptr)
        return;
    // The map is copied under the read lock and emptied afterwards, because erasing entries during
    // the walk would disturb the iterator.
    std::vector<std::pair<TextureID, TextureRecordGLES*>> records;
    GetTextureIdMapLock().LockRead();
    for (auto it = table->begin(); it != table->end(); ++it)
        records.push_back({ it->first, static_cast<TextureRecordGLES*>(it->second) });
    GetTextureIdMapLock().UnlockRead();
    for (auto& entry : records)
    {
        EraseTextureRecord(entry.first);
        TextureRecordGLES* r = entry.second;
        if (r == nullptr)
            continue;
        if (deleteGLTextures && !r->adopted && r->texture != 0)
            m_GL.DeleteTexture(r->texture);
        ORVEX_DELETE(r, kMemGfxDevice);
    }
}

// Makes the device's cached view and GL agree again. The m_Applied pointers must describe what GL
// really holds: a wrong one would make a later Apply call return early and leave stale state in
// GL.
void GfxDeviceGLES::ResetDeviceState()
{
    for (TextureUnitRecord& u : m_Units)
        u = TextureUnitRecord();
    m_HighestUnit = -1;
    m_LastUnit = -1;
    m_GL.ResetState(m_Registry);
    // ResetState leaves GL in exactly these default states.
    DepthStateDesc depth;
    depth.depthWrite = 0;
    depth.depthFunc = 0;
    m_CurrentDepth = m_AppliedDepth = CreateDepthState(depth);
    m_CurrentBlend = m_AppliedBlend = CreateBlendState(BlendStateDesc());
    RasterStateDesc raster;
    m_CurrentRaster = m_AppliedRaster = CreateRasterState(raster);
    m_CurrentStencil = CreateStencilState(StencilStateDesc());
    m_StencilRef = 0;
    m_GL.SetStencilState(m_CurrentStencil, 0);
}

void GfxDeviceGLES::InvalidateState()
{
    // Used when GL may have been changed behind the device's back. The winding is sent after the
    // reset because it follows from two device flags that survive it. The framebuffer cache goes
    // with the current context, so it is touched only if there is one.
    GfxDevice::InvalidateState();
    m_WorldDirty = true;
    ResetDeviceState();
    ApplyFrontFace();
    if (m_Registry->HasCurrent())
        GetFramebufferCache().Invalidate();
}

void GfxDeviceGLES::BeginPluginEvent()
{
    // Target changes are deferred, so they are carried out here. The plugin issues GL calls of its
    // own and would otherwise draw into the framebuffer bound before.
    GetFramebufferCache().ApplyPending();
    m_GL.CheckGLError("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
}

void GfxDeviceGLES::EndPluginEvent()
{
    m_GL.CheckGLError("OPENGL NATIVE PLUG-IN ERROR", __FILE__, __LINE__);
    // The plugin may have changed any GL state, so none of the cached state can be relied on after
    // it.
    InvalidateState();
}

void GfxDeviceGLES::SetActiveContext(void* context)
{
    // The switch comes first so that the reset and the queued mipmap work act on the new context.
    // State cached for the previous context says nothing about this one.
    m_Registry->MakeCurrent(m_GL, static_cast<GLContextHandle>(context));
    ResetDeviceState();
    GenerateQueuedMipmaps();
    GetFramebufferCache().ResetToDefault();
}

// ---- State objects

const DeviceBlendState* GfxDeviceGLES::CreateBlendState(const BlendStateDesc& desc)
{
    // Translates the description into GL enums once, at creation, and then interns it. The set
    // gives back the existing element for an equal description, so equal states share one address.
    // The Apply functions depend on that when they compare states by pointer.
    DeviceBlendState s;
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.desc = desc;
    // Blending is needed if flag bit 1 asks for it or if some target departs from source factor 1,
    // destination factor 0 and operation 0. All targets are looked at because the enable set from
    // this result is shared by them.
    bool needed = (desc.flags & 1) != 0;
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
    {
        const RenderTargetBlendState& rt = desc.renderTarget[i];
        s.srcColor[i] = static_cast<uint16_t>(GLInterfaceGLES::BlendFactor(rt.srcBlend));
        s.dstColor[i] = static_cast<uint16_t>(GLInterfaceGLES::BlendFactor(rt.dstBlend));
        s.srcAlpha[i] = static_cast<uint16_t>(GLInterfaceGLES::BlendFactor(rt.srcBlendAlpha));
        s.dstAlpha[i] = static_cast<uint16_t>(GLInterfaceGLES::BlendFactor(rt.dstBlendAlpha));
        s.opColor[i] = static_cast<uint16_t>(GLInterfaceGLES::BlendEquation(rt.blendOp));
        s.opAlpha[i] = static_cast<uint16_t>(GLInterfaceGLES::BlendEquation(rt.blendOpAlpha));
        auto minMax = [](int op) { return op == 3 || op == 4; };
        auto advanced = [](int op) { return op >= 21 && op <= 35; };
        // Bit 1 marks operations 3 and 4, bit 2 operations 21 to 35, so colour operation 3 with
        // alpha operation 21 gives 1 | 2 = 3. Bit 2 later selects the plain blend equation call,
        // because GL does not accept the advanced equations in the form with separate colour and
        // alpha.
        s.equationKind[i] = static_cast<uint16_t>((minMax(rt.blendOp) || minMax(rt.blendOpAlpha) ? 1 : 0) |
                                                  (advanced(rt.blendOp) || advanced(rt.blendOpAlpha) ? 2 : 0));
        needed |= !(rt.srcBlend == 1 && rt.dstBlend == 0 && rt.srcBlendAlpha == 1 && rt.dstBlendAlpha == 0 && rt.blendOp == 0 && rt.blendOpAlpha == 0);
    }
    s.blendingNeeded = needed ? 1 : 0;
    return &*m_BlendStates.insert(s).first;
}

const DeviceDepthState* GfxDeviceGLES::CreateDepthState(const DepthStateDesc& desc)
{
    // Interned like the blend states. Write 0 with function 0 is described both in Init and in
    // ResetDeviceState, so m_NoDepthState and the state after a reset are the same object.
    DeviceDepthState s;
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.write = desc.depthWrite;
    s.func = desc.depthFunc;
    s.glFunc = static_cast<uint16_t>(GLInterfaceGLES::ComparisonFunction(desc.depthFunc));
    return &*m_DepthStates.insert(s).first;
}

const DeviceStencilState* GfxDeviceGLES::CreateStencilState(const StencilStateDesc& desc)
{
    // Front and back faces are translated separately. The masks need no translation and are read
    // from the copied description.
    DeviceStencilState s;
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.desc = desc;
    s.frontFunc = static_cast<uint16_t>(GLInterfaceGLES::ComparisonFunction(desc.stencilFuncFront));
    s.frontPass = static_cast<uint16_t>(GLInterfaceGLES::StencilOperation(desc.stencilPassOpFront));
    s.frontFail = static_cast<uint16_t>(GLInterfaceGLES::StencilOperation(desc.stencilFailOpFront));
    s.frontZFail = static_cast<uint16_t>(GLInterfaceGLES::StencilOperation(desc.stencilZFailOpFront));
    s.backFunc = static_cast<uint16_t>(GLInterfaceGLES::ComparisonFunction(desc.stencilFuncBack));
    s.backPass = static_cast<uint16_t>(GLInterfaceGLES::StencilOperation(desc.stencilPassOpBack));
    s.backFail = static_cast<uint16_t>(GLInterfaceGLES::StencilOperation(desc.stencilFailOpBack));
    s.backZFail = static_cast<uint16_t>(GLInterfaceGLES::StencilOperation(desc.stencilZFailOpBack));
    return &*m_StencilStates.insert(s).first;
}

const DeviceRasterState* GfxDeviceGLES::CreateRasterState(const RasterStateDesc& desc)
{
    // Nothing is translated here. ApplyRasterState also comes here with derived descriptions, so
    // every distinct sum of biases adds an entry to the set.
    DeviceRasterState s;
    std::memset(static_cast<void*>(&s), 0, sizeof(s));
    s.desc = desc;
    return &*m_RasterStates.insert(s).first;
}

void GfxDeviceGLES::ApplyBlendStatePerTarget(const DeviceBlendState* state, int targets)
{
    const GLFunctionsGLES& gl = m_GL.gl;
    if (state->blendingNeeded)
        m_GL.Enable(kGLCapBlend);
    else
        m_GL.Disable(kGLCapBlend);
    for (int i = 0; i < targets; ++i)
    {
        const GLuint index = static_cast<GLuint>(i);
        const uint8_t mask = state->desc.renderTarget[i].writeMask;
        // The mask bits run from alpha at 1 up to red at 8, while GL takes red first: 15 writes
        // all four channels and 14 leaves alpha alone.
        gl.glColorMaski(index, (mask & 8) != 0, (mask & 4) != 0, (mask & 2) != 0, (mask & 1) != 0);
        // Factors and equations have no effect while blending is off, so they are not sent.
        if (!state->blendingNeeded)
            continue;
        gl.glBlendFuncSeparatei(index, state->srcColor[i], state->dstColor[i], state->srcAlpha[i], state->dstAlpha[i]);
        if (state->equationKind[i] & 2)
            gl.glBlendEquationi(index, state->opColor[i]);
        else
            gl.glBlendEquationSeparatei(index, state->opColor[i], state->opAlpha[i]);
    }
    if (state->desc.flags & 4)
        m_GL.Enable(kGLCapAlphaToCoverage);
    else
        m_GL.Disable(kGLCapAlphaToCoverage);
}

void GfxDeviceGLES::ApplyBlendState(const DeviceBlendState* state)
{
    // Resolves the request to what the bound targets allow, then brings GL to it. m_AppliedBlend
    // holds the resolved state and m_CurrentBlend the request, so PrepareStateForDraw can call
    // this again after a change of targets and get another result from the same request.
    const FramebufferCacheGLES& fb = GetFramebufferCache();
    const RenderTargetBinding& active = fb.Requested();
    if (active.colorCount > 0 && IsPlaceholderSurface(active.color[0]))
    {
        // On a placeholder target all colour writes are masked, while the factors and the
        // alpha-to-coverage flag of the request are kept. m_NoColorState passes through as it is,
        // which saves the lookup.
        if (state->desc.renderTarget[0].writeMask != 0 || state != m_NoColorState)
        {
            BlendStateDesc masked = state->desc;
            for (RenderTargetBlendState& rt : masked.renderTarget)
                rt.writeMask = 0;
            state = CreateBlendState(masked);
        }
    }
    else if (state->desc.renderTarget[0].writeMask == 0)
        state = m_NoColorState;
    // Separate per-target blending sets each active target with the indexed calls.
    const GLFunctionsGLES& gl = m_GL.gl;
    const bool perTarget = (state->desc.flags & 2) != 0 && GetGraphicsCapabilities().gl.hasSeparateBlendPerTarget && gl.glColorMaski != nullptr &&
                           gl.glBlendFuncSeparatei != nullptr && gl.glBlendEquationi != nullptr && gl.glBlendEquationSeparatei != nullptr;
    // 0 stands for the path without indexed calls, so the number also tells which path was taken
    // last. It takes part in the comparison below: if the same state comes with 3 targets after 1,
    // it has to run again, or targets 1 and 2 would keep older settings.
    const int targets = perTarget ? std::clamp(active.colorCount, 1, static_cast<int>(kMaxSupportedRenderTargets)) : 0;
    if (state == m_AppliedBlend && targets == m_AppliedBlendTargets)
        return;
    // After indexed calls the targets may differ: the next state sets everything again.
    const DeviceBlendState* old = m_AppliedBlendTargets != 0 ? nullptr : m_AppliedBlend;
    m_AppliedBlend = state;
    m_AppliedBlendTargets = targets;
    if (perTarget)
    {
        ApplyBlendStatePerTarget(state, targets);
        return;
    }
    const RenderTargetBlendState& rt = state->desc.renderTarget[0];
    // A null old state means that the values in GL are not known, so the mask is sent without
    // comparing.
    if (old == nullptr || old->desc.renderTarget[0].writeMask != rt.writeMask)
        m_GL.gl.glColorMask((rt.writeMask & 8) != 0, (rt.writeMask & 4) != 0, (rt.writeMask & 2) != 0, (rt.writeMask & 1) != 0);
    if (state->blendingNeeded)
    {
        m_GL.Enable(kGLCapBlend);
        if (old == nullptr || old->srcColor[0] != state->srcColor[0] || old->dstColor[0] != state->dstColor[0] ||
            old->srcAlpha[0] != state->srcAlpha[0] || old->dstAlpha[0] != state->dstAlpha[0])
            m_GL.gl.glBlendFuncSeparate(state->srcColor[0], state->dstColor[0], state->srcAlpha[0], state->dstAlpha[0]);
        if (old == nullptr || old->opColor[0] != state->opColor[0] || old->opAlpha[0] != state->opAlpha[0])
        {
            if (state->equationKind[0] & 2)
                m_GL.gl.glBlendEquation(state->opColor[0]);
            else
                m_GL.gl.glBlendEquationSeparate(state->opColor[0], state->opAlpha[0]);
        }
    }
    else
        m_GL.Disable(kGLCapBlend);
    if (state->desc.flags & 4)
        m_GL.Enable(kGLCapAlphaToCoverage);
    else
        m_GL.Disable(kGLCapAlphaToCoverage);
}

void GfxDeviceGLES::SetBlendState(const DeviceBlendState* state)
{
    // Null leaves the current state in place. The request is stored before ApplyBlendState can
    // replace it.
    if (state == nullptr)
        return;
    m_CurrentBlend = state;
    ApplyBlendState(state);
}

void GfxDeviceGLES::ApplyRasterState(const DeviceRasterState* state)
{
    // The global bias and the cull override go into a derived state, so m_CurrentRaster stays as
    // requested and the plain state returns once they are reset. The summed depth bias is cut to
    // an integer: 1.5 + 2 gives 3. An override of -1 means none.
    if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f || m_CullModeOverride != -1)
    {
        RasterStateDesc derived = state->desc;
        if (m_GlobalDepthBias != 0.0f || m_GlobalSlopeDepthBias != 0.0f)
        {
            derived.depthBias = static_cast<int32_t>(m_GlobalDepthBias + static_cast<float>(state->desc.depthBias));
            derived.slopeScaledDepthBias = m_GlobalSlopeDepthBias + state->desc.slopeScaledDepthBias;
        }
        if (m_CullModeOverride != -1)
            derived.cullMode = m_CullModeOverride;
        state = CreateRasterState(derived);
    }
    // Derived states are interned too, so an unchanged bias and override give the same pointer and
    // end here.
    if (state == m_AppliedRaster)
        return;
    const DeviceRasterState* old = m_AppliedRaster;
    m_AppliedRaster = state;
    m_GL.SetCullMode(state->desc.cullMode);
    // The offset is sent when either bias differs from the applied one. Two zero biases switch the
    // fill offset off.
    if (old == nullptr || old->desc.depthBias != state->desc.depthBias || old->desc.slopeScaledDepthBias != state->desc.slopeScaledDepthBias)
    {
        m_GL.gl.glPolygonOffset(state->desc.slopeScaledDepthBias, static_cast<float>(state->desc.depthBias));
        if (state->desc.depthBias != 0 || state->desc.slopeScaledDepthBias != 0.0f)
            m_GL.Enable(kGLCapPolygonOffsetFill);
        else
            m_GL.Disable(kGLCapPolygonOffsetFill);
    }
}

void GfxDeviceGLES::SetRasterState(const DeviceRasterState* state)
{
    if (state == nullptr)
        return;
    m_CurrentRaster = state;
    ApplyRasterState(state);
}

void GfxDeviceGLES::SetCullModeOverride(int cullMode)
{
    m_CullModeOverride = cullMode;
    // Applying the current state again gives the override its effect at once, not at the next
    // SetRasterState.
    if (m_CurrentRaster != nullptr)
        ApplyRasterState(m_CurrentRaster);
}

void GfxDeviceGLES::ApplyDepthState(const DeviceDepthState* state)
{
    // With a placeholder as depth target the request gives way to the state without depth writes.
    // m_CurrentDepth keeps the request, so it comes back at the next draw after a real depth
    // target is bound.
    if (IsPlaceholderSurface(GetFramebufferCache().Requested().depth))
        state = m_NoDepthState;
    if (state == m_AppliedDepth)
        return;
    const DeviceDepthState* old = m_AppliedDepth;
    m_AppliedDepth = state;
    if (old == nullptr || old->glFunc != state->glFunc)
        m_GL.gl.glDepthFunc(state->glFunc);
    if (old == nullptr || old->write != state->write)
        m_GL.gl.glDepthMask(state->write ? GL_TRUE : GL_FALSE);
}

void GfxDeviceGLES::SetDepthState(const DeviceDepthState* state)
{
    if (state == nullptr)
        return;
    m_CurrentDepth = state;
    ApplyDepthState(state);
}

void GfxDeviceGLES::SetStencilState(const DeviceStencilState* state, int stencilRef)
{
    // Both values have to match for an early return, since the same state with another reference
    // value must still reach GL.
    if (state == nullptr || (state == m_CurrentStencil && stencilRef == m_StencilRef))
        return;
    m_CurrentStencil = state;
    m_StencilRef = stencilRef;
    m_GL.SetStencilState(state, stencilRef);
}

void GfxDeviceGLES::SetStencilReference(int stencilRef)
{
    // GL takes the reference with the comparison: the current state is issued again with it
    // (the state cache drops the calls when nothing changed).
    m_StencilRef = stencilRef;
    if (m_CurrentStencil != nullptr)
        m_GL.SetStencilState(m_CurrentStencil, stencilRef);
}

bool GfxDeviceGLES::GetSRGBWrite()
{
    // Reports the request, not what GL does at the moment: ApplySRGBWrite can hold the conversion
    // back while no sRGB target is bound. Without write control the answer is false.
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    return c.hasSRGB && c.hasSRGBWriteControl ? m_SRGBWriteRequested : false;
}

void GfxDeviceGLES::SetColorSpaceLinear(bool linear)
{
    m_ColorSpaceLinear = linear;
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (c.hasSRGB && c.hasSRGBWriteControl)
        SetSRGBWrite(linear);
}

void GfxDeviceGLES::ApplySRGBWrite()
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    if (!c.hasSRGB)
        return;
    // With per-target control the write only converts while an sRGB target is bound.
    const bool effective = m_SRGBWriteRequested && (!c.srgbWritePerTarget || m_AnySRGBTarget);
    if (effective == m_SRGBWriteApplied)
        return;
    // Recorded even where GL has no switch for it, so that a repeated request returns early.
    m_SRGBWriteApplied = effective;
    if (c.hasSRGBWriteControl)
    {
        if (effective)
            m_GL.Enable(kGLCapFramebufferSRGB);
        else
            m_GL.Disable(kGLCapFramebufferSRGB);
    }
}

void GfxDeviceGLES::BlendBarrier()
{
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    // The advanced equations read the destination colour. Without coherent support GL needs a
    // barrier between overlapping primitives for defined results; with it, GL keeps the order
    // itself.
    if (c.hasAdvancedBlend && !c.hasAdvancedBlendCoherent && m_GL.gl.glBlendBarrierKHR != nullptr)
        m_GL.gl.glBlendBarrierKHR();
}

// ---- Fixed-function setters and frames

void GfxDeviceGLES::ApplyFrontFace()
{
    // A mirrored world scale and inverted culling each flip the winding, so together they cancel:
    // neither or both gives GL_CW, exactly one gives GL_CCW.
    m_GL.gl.glFrontFace(m_OddNegativeScale == m_InvertCulling ? GL_CW : GL_CCW);
}

void GfxDeviceGLES::SetInvertCulling(bool invert)
{
    if (invert == m_InvertCulling)
        return;
    m_InvertCulling = invert;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetOddNegativeScale(bool odd)
{
    if (odd == m_OddNegativeScale)
        return;
    m_OddNegativeScale = odd;
    ApplyFrontFace();
}

void GfxDeviceGLES::SetWorldMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetWorldMatrix(matrix);
    // The flag covers the world matrix and its inverse. UploadBuiltinMatrices clears it once a
    // program has received them.
    m_WorldDirty = true;
}
void GfxDeviceGLES::SetViewMatrix(const Matrix4x4f& matrix) { GfxDevice::SetViewMatrix(matrix); }
void GfxDeviceGLES::SetProjectionMatrix(const Matrix4x4f& matrix)
{
    GfxDevice::SetProjectionMatrix(matrix);
    UpdateViewProjectionMatrix();
}

void GfxDeviceGLES::SetViewport(const RectInt& rect)
{
    m_Viewport = rect;
    GetFramebufferCache().SetViewport(rect);
}

void GfxDeviceGLES::SetScissorRect(const RectInt& rect)
{
    // Setting a rectangle also turns the scissor test on, and DisableScissor is the way back. The
    // flag spares GL repeated enables.
    if (!m_ScissorEnabled)
    {
        m_GL.Enable(kGLCapScissorTest);
        m_ScissorEnabled = true;
    }
    m_Scissor = rect;
    GetFramebufferCache().SetScissor(rect);
}

void GfxDeviceGLES::DisableScissor()
{
    if (m_ScissorEnabled)
        m_GL.Disable(kGLCapScissorTest);
    m_ScissorEnabled = false;
}

void GfxDeviceGLES::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    GetFramebufferCache().Clear(flags, color, depth, stencil);
}

void GfxDeviceGLES::ClearThroughState(bool color, bool depth, bool stencil, const float colorValue[4], float depthValue, int stencilValue)
{
    // glClear obeys the write masks, so each requested buffer first gets a state that opens its
    // mask; with a colour mask of 0 the clear would do nothing. The other settings of the current
    // states are carried over where they matter. The opened states remain current afterwards, so
    // the caller sets its own again before drawing.
    GLbitfield mask = 0;
    if (color)
    {
        BlendStateDesc desc = m_CurrentBlend != nullptr ? m_CurrentBlend->desc : BlendStateDesc();
        desc.renderTarget[0].writeMask = 15;
        SetBlendState(CreateBlendState(desc));
        mask |= GL_COLOR_BUFFER_BIT;
        if (GetGraphicsCapabilities().gl.hasNVCoverageSample)
            mask |= GL_COVERAGE_BUFFER_BIT_NV;
    }
    if (depth)
    {
        DepthStateDesc desc;
        desc.depthWrite = 1;
        // The comparison is carried over, so that only the write flag differs from the current
        // state.
        desc.depthFunc = m_CurrentDepth != nullptr ? m_CurrentDepth->func : 0;
        SetDepthState(CreateDepthState(desc));
        mask |= GL_DEPTH_BUFFER_BIT;
    }
    if (stencil)
    {
        StencilStateDesc desc = m_CurrentStencil != nullptr ? m_CurrentStencil->desc : StencilStateDesc();
        desc.writeMask = 255;
        SetStencilState(CreateStencilState(desc), m_StencilRef);
        mask |= GL_STENCIL_BUFFER_BIT;
    }
    m_GL.Clear(mask, colorValue, false, stencilValue, depthValue);
}

void GfxDeviceGLES::ClearColorTargets(uint32_t attachmentMask, const float colorValue[4])
{
    // Bit i selects draw buffer i, so mask 5 clears targets 0 and 2. glClearBufferfv obeys the
    // colour masks, hence the opened masks below. Without the entry point the call does nothing,
    // not even to the blend state.
    if (attachmentMask == 0 || m_GL.gl.glClearBufferfv == nullptr)
        return;
    BlendStateDesc desc = m_CurrentBlend != nullptr ? m_CurrentBlend->desc : BlendStateDesc();
    for (RenderTargetBlendState& rt : desc.renderTarget)
        rt.writeMask = 15;
    SetBlendState(CreateBlendState(desc));
    for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
        if (attachmentMask & (1u << i))
            m_GL.gl.glClearBufferfv(GL_COLOR, i, colorValue);
}

void GfxDeviceGLES::BeginFrame()
{
    m_InsideFrame = true;
    FramebufferCacheGLES& fb = GetFramebufferCache();
    // The load actions are written before the default setup is selected, so that the selection
    // already finds them.
    RenderTargetBinding& def = fb.DefaultMutable();
    if (def.color[0] != nullptr)
        def.color[0]->loadAction = 2;
    if (def.depth != nullptr)
        def.depth->loadAction = 2;
    fb.SelectSetup(0, true);
}

void GfxDeviceGLES::EndFrame()
{
    // Depth and stencil are not needed beyond the frame. Declaring them invalid lets a tile-based
    // GPU skip storing them.
    GetFramebufferCache().InvalidateDepthStencil(true);
    GetDataBufferPool().OnFrameEnd();
    m_InsideFrame = false;
}

void GfxDeviceGLES::PresentFrame()
{
    if (GetGraphicsCapabilities().gl.clearBackBufferOnPresent)
    {
        GetFramebufferCache().SelectSetup(0, false);
        const float black[4] = { 0.0f, 0.0f, 0.0f, 1.0f };
        Clear(1, black, 1.0f, 0);
    }
    GLESShellHooks& hooks = GetGLESShellHooks();
    // Putting the frame on screen is left to the shell, which also receives the statistics.
    if (hooks.presentFrame != nullptr)
        hooks.presentFrame(m_Stats);
}

bool GfxDeviceGLES::TryRecoverDevice()
{
    GLESShellHooks& hooks = GetGLESShellHooks();
    // Stays false when no hook is installed, and the call then comes down to a state reset. A hook
    // that returns false means the check itself did not succeed, which is passed on as a failed
    // recovery.
    bool lost = false;
    if (hooks.checkContextLost != nullptr && !hooks.checkContextLost(&lost))
        return false;
    if (lost)
    {
        // Holders of device buffers (canvas batches, cached text meshes) let go of them while
        // the records still exist; what lived only on the device (glyph textures written by
        // sub-image uploads) is made again once the new context has its resources.
        g_GfxDeviceLostCallbacks.Invoke();
        RecreateDeviceResources();
        g_GfxDeviceCreatedCallbacks.Invoke();
    }
    InvalidateState();
    return true;
}

void GfxDeviceGLES::RecreateDeviceResources()
{
    // The compute state releases its buffers into the pool: it goes before the pool forgets its
    // records, or they would stay pooled with names the lost context took along.
    ReleaseCompute();
    ReleaseAllDataBuffers();
    ShutdownSkinning();
    // The lost context took the GL objects of these with it: forget them, do not delete them.
    m_UniformBuffers.ForgetAll();
    delete m_BlitProgram;
    m_BlitProgram = nullptr;
    // The dynamic buffer is built on device buffers whose storage was given up above, so it is
    // thrown away and made anew instead of being reused.
    DeleteDynamicVBO();
    (void)TryGetDynamicVBO();
    ReloadResources(7);
    // The framebuffer records are dropped before the context is selected again. In the other order
    // SetActiveContext would reset to default targets through names that no longer exist.
    m_Registry->ForgetAllFramebuffers(m_GL);
    SetActiveContext(reinterpret_cast<void*>(static_cast<uintptr_t>(1)));
    InvalidateState();
}

void GfxDeviceGLES::TakeDeviceOwnership()
{
    GLESShellHooks& hooks = GetGLESShellHooks();
    if (hooks.acquireContext != nullptr)
        hooks.acquireContext();
}

void GfxDeviceGLES::GiveUpDeviceOwnership()
{
    // A context the shell reports unusable is not flushed: its commands would go nowhere.
    if (IsValidState())
        m_GL.gl.glFlush();
    GLESShellHooks& hooks = GetGLESShellHooks();
    // With no shell hook the thread's current context is cleared directly, so the thread has to
    // take ownership again before its next GL call.
    if (hooks.releaseContext != nullptr)
        hooks.releaseContext();
    else
        EAGLSetCurrentContext(nullptr);
}

void GfxDeviceGLES::SetTextureName(TextureID texture, const char* name)
{
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    // A label needs an existing GL object, so an id without a record or without a GL name is
    // ignored.
    if (r != nullptr && r->texture != 0)
        m_GL.SetObjectLabel(7, r->texture, name);
}

void GfxDeviceGLES::SetBufferName(GfxBuffer* buffer, const char* name)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // The label goes to the GL buffer that holds the data at this moment. EnsureBufferStorage can
    // exchange that buffer later, and the label does not move with it.
    if (b != nullptr && b->m_Data != nullptr)
        m_GL.SetObjectLabel(0, b->m_Data->GetName(), name);
}

void GfxDeviceGLES::SetRenderSurfaceName(RenderSurfaceBase* surface, const char* name)
{
    RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
    if (s == nullptr || name == nullptr || IsPlaceholderSurface(s))
        return;
    // A surface backed by a texture is that texture; otherwise its renderbuffers carry the name.
    const TextureRecordGLES* r = s->textureID != 0 ? QueryTextureRecordAs<TextureRecordGLES>(s->textureID) : nullptr;
    if (r != nullptr && r->texture != 0)
    {
        m_GL.SetObjectLabel(7, r->texture, name);
        return;
    }
    for (GLuint renderbuffer : { s->colorRenderbuffer, s->stencilRenderbuffer })
        if (renderbuffer != 0)
            m_GL.SetObjectLabel(8, renderbuffer, name);
}

void GfxDeviceGLES::SetGpuProgramName(GpuProgram* program, const char* name)
{
    // The program may be of another kind, so the cast is checked. Programs without a GL object
    // have nothing to label.
    GlslGpuProgramGLES* glsl = dynamic_cast<GlslGpuProgramGLES*>(program);
    if (glsl != nullptr && name != nullptr && glsl->IsSupported() && glsl->GetGLProgram() != 0)
        m_GL.SetObjectLabel(2, glsl->GetGLProgram(), name);
}

RenderTextureFormat GfxDeviceGLES::GetDefaultTargetFormat() { return GetGraphicsCapabilities().defaultRenderTextureFormat; }
RenderTextureFormat GfxDeviceGLES::GetDefaultHdrTargetFormat()
{
    const GraphicsCapabilities& caps = GetGraphicsCapabilities();
    // Format 2 is taken if it can be rendered to; otherwise the caller gets the ordinary default
    // format.
    return caps.renderTextureFormatSupported[2] ? 2 : caps.defaultRenderTextureFormat;
}

void* GfxDeviceGLES::GetNativeTextureHandle(TextureID texture)
{
    const TextureRecordGLES* r = QueryTextureRecordAs<TextureRecordGLES>(texture);
    // The GL name itself travels in the pointer: texture 12 comes out as address 12. The value is
    // to be cast back, not dereferenced, and null means that there is no texture.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(r != nullptr ? r->texture : 0));
}

void* GfxDeviceGLES::GetNativeVertexBuffer(GfxBuffer* buffer)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // The name is passed in the pointer value as for textures. It holds until the buffer's storage
    // is exchanged, so it should be asked for again after an update.
    return reinterpret_cast<void*>(static_cast<uintptr_t>(b != nullptr && b->m_Data != nullptr ? b->m_Data->GetName() : 0));
}

DynamicVBO* GfxDeviceGLES::CreateDynamicVBO()
{
    // The generic buffer over this device's own buffers unless the services bring another.
    const GfxDeviceServices& s = GetGfxDeviceServices();
    auto create = s.createDynamicVBO != nullptr ? s.createDynamicVBO : &CreateGenericDynamicVBO;
    // The minimums are 0x100000 bytes (1 MiB) for vertices and 0x10000 (64 KiB) for indices. Mode
    // 1 passes 0 for both, so the size of the chunk alone decides the size of its buffer.
    if (GetGraphicsCapabilities().gl.useLargeDynamicVBO)
        return create(*this, 2, 0x100000, 0x10000);
    return create(*this, 1, 0, 0);
}

BlitProgramGLES& GfxDeviceGLES::GetBlitProgram()
{
    // Built on first use. RecreateDeviceResources sets the pointer to null, so the first call
    // after a lost context builds the program again in the new one.
    if (m_BlitProgram == nullptr)
        m_BlitProgram = new BlitProgramGLES();
    return *m_BlitProgram;
}

// ---- Programs and draws

void GfxDeviceGLES::SetShadersThreadable(GpuProgram* programs[kShaderTypeCount], const GpuProgramParameters*[kShaderTypeCount],
                                         const uint8_t* parameterBuffers[kShaderTypeCount])
{
    // The program in the vertex slot is the linked GLSL program with all its stages, so the other
    // slots are not read and stages are asked for through HasStage. The kind is compared before
    // the static cast, which does no check of its own.
    GpuProgram* vertex = programs != nullptr ? programs[kShaderVertex] : nullptr;
    GlslGpuProgramGLES* glsl = vertex != nullptr && vertex->m_ProgramKind == 6 ? static_cast<GlslGpuProgramGLES*>(vertex) : nullptr;
    if (glsl == nullptr || !glsl->IsSupported())
    {
        // No program: no built-in is enabled (the draw reads them from the current program) and
        // none keeps the previous program's constant buffer.
        m_CurrentProgram = nullptr;
        std::fill(std::begin(m_BuiltinMatrixBuffers), std::end(m_BuiltinMatrixBuffers), -1);
        return;
    }
    // Uniform values belong to a program, so another program needs the world matrix even if the
    // matrix has not changed.
    if (m_CurrentProgram != glsl)
        m_WorldDirty = true;
    m_CurrentProgram = glsl;
    m_GL.SetProgram(glsl->GetGLProgram(), glsl->HasStage(4) || glsl->HasStage(5), glsl->GetPatchVertices(), glsl->GetClipDistanceMask());
    // Blocks are bound where reflection put them (block i at binding point i).
    const ProgramParamLayout& params = glsl->GetParams();
    // The previous program's bindings go first, so that no block which this program lacks stays
    // bound.
    m_UniformBuffers.ResetBindings();
    for (const ConstantBufferParameters& cb : params.m_ConstantBuffers)
        m_UniformBuffers.SetBinding(cb.nameID, cb.bindIndex, cb.size);
    for (int i = 0; i < 6; ++i)
    {
        m_BuiltinMatrixBuffers[i] = -1;
        const BuiltinMatrixBinding& b = params.m_BuiltinMatrices[i];
        // The low 16 bits hold the index of the constant buffer: 0x00050001 means buffer 1. An
        // index beyond the list leaves -1, and UploadBuiltinMatrices then sets the matrix as a
        // plain uniform.
        const int cbIndex = static_cast<int>(b.constantBufferAndName & 0xFFFFu);
        if (b.location >= 0 && cbIndex < static_cast<int>(params.m_ConstantBuffers.size()))
            m_BuiltinMatrixBuffers[i] = m_UniformBuffers.Find(params.m_ConstantBuffers[cbIndex].nameID, params.m_ConstantBuffers[cbIndex].size);
    }
    if (parameterBuffers != nullptr && parameterBuffers[kShaderVertex] != nullptr)
    {
        // The texture section follows the value sections.
        const uint8_t* after = glsl->ApplyParameters(m_GL, parameterBuffers[kShaderVertex], &m_UniformBuffers);
        // The parameter buffer is read front to back. ApplyTextureBindings returns the position
        // where its section ends, and the storage buffer pairs begin there, so these calls cannot
        // change places.
        ApplyStorageBufferBindings(ApplyTextureBindings(after, *this, kShaderFragment));
    }
    m_ChangeMask |= 3; // the new program has not seen the matrices yet
}

void GfxDeviceGLES::SetShaderValuesByCopy(const ShaderPropertySheet& sheet)
{
    if (sheet.IsEmpty() || m_CurrentProgram == nullptr)
        return;
    // Only the values the sheet holds are written: the others keep what the pass set.
    ShaderPropertySheetValueSource source(sheet);
    // Filled in the layout of the current program's parameter buffer, so it can pass through the
    // same value, texture and storage steps as in SetShadersThreadable. The reserve avoids growth
    // while it is written.
    std::vector<uint8_t> buffer;
    buffer.reserve(m_CurrentProgram->GetParams().m_ValueBufferSize);
    WriteParamValuesFromSheet(m_CurrentProgram->GetParams(), source, buffer);
    const uint8_t* after = m_CurrentProgram->ApplyParameters(m_GL, buffer.data(), &m_UniformBuffers);
    ApplyStorageBufferBindings(ApplyTextureBindings(after, *this, kShaderFragment));
}

void GfxDeviceGLES::ApplyStorageBufferBindings(const uint8_t* p)
{
    // Pairs (position, compute buffer) up to the end mark; random writes come first and are the
    // random-write targets' business here, the program's storage blocks follow them.
    if (m_CurrentProgram == nullptr || !GetGraphicsCapabilities().gl.hasComputeShaders)
        return;
    const ProgramParamLayout& params = m_CurrentProgram->GetParams();
    const std::vector<StorageBlockGLES>& blocks = m_CurrentProgram->GetStorageBlocks();
    const size_t randomWrites = params.m_RandomWrites.size();
    // The count is an upper limit, and a shorter list stops at its end mark. With 2 random writes,
    // position 3 means storage block 3 - 2 = 1, while positions 0 and 1 are passed over. Buffer 0
    // means nothing to bind. The values are copied out with memcpy because p need not be aligned
    // for them.
    for (size_t pair = 0; pair < randomWrites + params.m_Buffers.size(); ++pair)
    {
        uint32_t position = 0, buffer = 0;
        std::memcpy(&position, p, 4);
        if (position == 0xFFFFFFFFu)
            break;
        std::memcpy(&buffer, p + 4, 4);
        p += 8;
        if (position < randomWrites || position - randomWrites >= blocks.size() || buffer == 0)
            continue;
        const StorageBlockGLES& block = blocks[position - randomWrites];
        GetCompute().BindComputeBuffer(static_cast<ComputeBufferID>(buffer), block.binding, block.PackedCounterBinding(), true, false);
    }
}

void GfxDeviceGLES::WriteConstantBuffer(int nameID, int size, const void* data)
{
    m_UniformBuffers.FindOrCreate(nameID, size, data);
}

bool GfxDeviceGLES::HasActiveProgram(ShaderType stage)
{
    return m_CurrentProgram != nullptr && m_CurrentProgram->HasStage(stage);
}

void GfxDeviceGLES::DestroyGpuProgram(GpuProgram* program)
{
    // The pointer is cleared before the program is freed, since the next draw would otherwise read
    // its parameters from freed memory.
    if (program == m_CurrentProgram)
        m_CurrentProgram = nullptr;
    delete program;
}

void GfxDeviceGLES::UploadBuiltinMatrices()
{
    // Without a program the dirty flags stay set, so the matrices still reach the next one.
    if (m_CurrentProgram == nullptr)
        return;
    const ProgramParamLayout& params = m_CurrentProgram->GetParams();
    const uint32_t change = m_ChangeMask;
    for (int i = 0; i < 6; ++i)
    {
        const BuiltinMatrixBinding& b = params.m_BuiltinMatrices[i];
        // A negative location means that the program does not use this matrix.
        if (b.location < 0)
            continue;
        bool dirty = false;
        Matrix4x4f value;
        // Each matrix follows its own source. The world matrix and its inverse depend on
        // m_WorldDirty, the view pair on bit 1 of the change mask, the projection on bit 2, and
        // the combined matrix on any bit. A mask of 2 therefore sends P and VP but neither V nor
        // its inverse.
        switch (i)
        {
        case kPerDrawObjectToWorld: dirty = m_WorldDirty; value = m_WorldMatrix; break;
        case kPerDrawWorldToObject:
            dirty = m_WorldDirty;
            // A matrix without an inverse, for example one with a scale of zero, gives the
            // identity, so the shader still receives defined values.
            if (!Matrix4x4f::InvertAffine(m_WorldMatrix, value))
                value.SetIdentity();
            break;
        case kPerDrawMatrixV: dirty = (change & 1) != 0; value = m_BuiltinParams.GetMatrix(kBuiltinMatrixView); break;
        case kPerDrawMatrixInvV: dirty = (change & 1) != 0; value = m_BuiltinParams.GetMatrix(kBuiltinMatrixInvView); break;
        case kPerDrawMatrixP: dirty = (change & 2) != 0; value = m_BuiltinParams.GetMatrix(kBuiltinMatrixProj); break;
        case kPerDrawMatrixVP: dirty = change != 0; value = m_BuiltinParams.GetMatrix(kBuiltinMatrixViewProj); break;
        }
        if (!dirty)
            continue;
        // The value goes to the constant buffer found when the program was set, to four vec4
        // uniforms if flag bit 1 is set, or to a mat4 uniform. In each case it is the same 16
        // floats, 64 bytes, not transposed.
        if (m_BuiltinMatrixBuffers[i] >= 0)
            m_UniformBuffers.SetConstant(m_BuiltinMatrixBuffers[i], b.location, value.GetPtr(), 64);
        else if (b.flags & 1)
            m_GL.gl.glUniform4fv(b.location, 4, value.GetPtr());
        else
            m_GL.gl.glUniformMatrix4fv(b.location, 1, GL_FALSE, value.GetPtr());
    }
    // Matrices skipped for want of a location are not lost: setting another program raises the
    // world flag and both bits of the change mask again.
    m_WorldDirty = false;
    m_ChangeMask = 0;
}

void GfxDeviceGLES::PrepareStateForDraw()
{
    // Deferred target changes are carried out here, just ahead of the draw.
    GetFramebufferCache().ApplyPending();
    // States may depend on the bound targets (placeholders mask colour and depth).
    if (m_CurrentBlend != nullptr)
        ApplyBlendState(m_CurrentBlend);
    if (m_CurrentDepth != nullptr)
        ApplyDepthState(m_CurrentDepth);
    if (m_WorldDirty)
        GetWorldViewMatrix();
    // The matrices are written into the constant buffers' data first and Upload then sends it. In
    // the other order the draw would use the matrices of the draw before.
    UploadBuiltinMatrices();
    m_UniformBuffers.Upload(m_GL);
    // Random-write targets, then one barrier for the dispatch writes this draw reads (indirect
    // arguments, textures, buffers): the compute side keeps that bookkeeping. Without it nothing
    // was written.
    if (m_Compute != nullptr)
        PrepareComputeStateForDraw();
}

void GfxDeviceGLES::CheckGeometryTopology(PrimitiveTopology topology)
{
    if (m_CurrentProgram == nullptr || !m_CurrentProgram->HasStage(3))
        return;
    // A negative value means that the input topology is not known, so nothing is compared. A
    // mismatch is reported, but the draw is still issued. The flag below is shared by all
    // programs, so a second program with a mismatch stays silent.
    const int expected = m_CurrentProgram->GetGeometryInputTopology();
    if (expected >= 0 && expected != topology)
    {
        // Once: the mismatch repeats with every draw of the pass.
        static bool s_Reported = false;
        if (!s_Reported)
            ErrorString("The given primitive topology does not match with the topology expected by the geometry shader");
        s_Reported = true;
    }
}

// Runs after the draw has been issued. EnsureBufferStorage asks IsInUse and exchanges storage that
// is still in use, so a later update does not overwrite vertices the GPU has yet to read. The
// constant buffers are marked for the same draw.
void GfxDeviceGLES::MarkDrawBuffersUsed(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount)
{
    BufferGLES* indexBuffer = static_cast<BufferGLES*>(indices);
    if (indexBuffer != nullptr && indexBuffer->m_Data != nullptr)
        indexBuffer->m_Data->MarkUsed();
    for (int i = 0; i < streamCount; ++i)
    {
        BufferGLES* b = static_cast<BufferGLES*>(streams[i].buffer);
        if (b != nullptr && b->m_Data != nullptr)
            b->m_Data->MarkUsed();
    }
    m_UniformBuffers.MarkUsed();
}

// Points the GL attributes at the streams. Attribute numbers are given out in channel order to the
// requested channels: mask 0b1011 gives channels 0, 1 and 3 the attributes 0, 1 and 2. The
// shader's inputs must be numbered the same way.
void GfxDeviceGLES::SetupVertexAttributes(uint32_t channels, const VertexDeclarationGLES* declaration, const VertexStreamBinding* streams,
                                          int baseVertex, int streamCount, int vertexCount)
{
    const int maxAttribs = GetGraphicsCapabilities().gl.maxVertexAttribs;
    uint32_t bound = 0;
    int attribute = 0;
    uint32_t remaining = channels;
    for (int channel = 0; channel < kShaderChannelCount && remaining != 0; ++channel)
    {
        const uint32_t bit = 1u << channel;
        if (!(remaining & bit))
            continue;
        remaining &= ~bit;
        // The number is used up even if the channel is skipped below; otherwise the channels after
        // it would slide onto the wrong shader inputs.
        const int index = attribute++;
        const ChannelInfo& info = declaration->m_Key.channels[channel];
        // A stream number equal to streamCount is let through, because it selects a default buffer
        // further down. Higher numbers name no stream.
        if (info.dimension == 0 || info.stream > streamCount)
            continue;
        GLuint buffer = 0;
        uint32_t stride = 0, streamOffset = 0;
        BufferGLES* source = nullptr;
        if (info.stream < streamCount)
        {
            source = static_cast<BufferGLES*>(streams[info.stream].buffer);
            stride = streams[info.stream].stride;
            streamOffset = streams[info.stream].offset;
        }
        else if (vertexCount > 0)
        {
            // Default buffers feed the channels that no stream supplies. vertexCount tells how
            // many vertices they must hold; with 0, as the indirect draw passes, these channels
            // are skipped.
            int defaultStride = 0;
            const int kind = channel == 2 ? 0 : (channel == 1 || channel == 7 ? 2 : 1);
            source = static_cast<BufferGLES*>(GetDefaultVertexBuffer(kind, vertexCount, &defaultStride));
            stride = static_cast<uint32_t>(defaultStride);
        }
        if (source == nullptr || source->m_Data == nullptr)
            continue;
        buffer = source->m_Data->GetName();
        if (index >= maxAttribs)
        {
            PrintToConsole("OpenGL warning: Trying to bind too many vertex attributes (got %i max is %i).\n", index, maxAttribs);
            continue;
        }
        // These values serve the formats not named below, with the declared dimension. UNorm8
        // overrides the dimension with 4, so all four bytes are read whatever the declaration
        // says.
        int kind = 0, components = info.dimension, type = 0;
        if (info.format == kChannelFormatUNorm8)
        {
            kind = 1;
            components = 4;
            type = 2;
        }
        else if (info.format == kChannelFormatRaw32)
        {
            kind = 2;
            type = 4;
        }
        else if (info.format == kChannelFormatFloat16)
            type = 1;
        else if (info.format == kChannelFormatSNorm8)
        {
            kind = 1; // signed bytes read as -1..1
            type = 3;
        }
        // Stream, channel and base vertex are folded into one byte offset: stream offset 64,
        // channel offset 12 and base vertex 10 with stride 32 give 64 + 12 + 320 = 396.
        const uint64_t offset = static_cast<uint64_t>(streamOffset) + info.offset + static_cast<uint64_t>(baseVertex) * stride;
        m_GL.SetVertexAttrib(index, buffer, kind, components, type, static_cast<GLsizei>(stride), offset);
        bound |= 1u << index;
    }
    // Attributes left enabled by an earlier draw are turned off, or GL could fetch from buffers
    // that are too short for this one. The loop starts at 1, so attribute 0 keeps its state.
    for (int i = 1; i < maxAttribs; ++i)
        if (!(bound & (1u << i)) && (m_GL.m_Cache.enabledAttribs & (1u << i)))
            m_GL.DisableVertexAttrib(i);
}

void GfxDeviceGLES::DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges,
                                int rangeCount, VertexDeclaration* declaration, uint32_t channels)
{
    if (declaration == nullptr)
        return;
    const VertexDeclarationGLES* decl = static_cast<const VertexDeclarationGLES*>(declaration);
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    int vertexCount = 0;
    // The largest range decides how long the default streams have to be, as one setup can serve
    // several ranges.
    for (int i = 0; i < rangeCount; ++i)
        vertexCount = std::max(vertexCount, ranges[i].vertexCount);
    // With base-vertex support one setup serves every range, and each draw passes its own base.
    // Without it the base goes into the attribute offsets inside the loop, and the draw gets 0.
    if (c.hasBaseVertex)
        SetupVertexAttributes(channels, decl, streams, 0, streamCount, vertexCount);
    PrepareStateForDraw();
    int lastBaseVertex = -1;
    BufferGLES* indexBuffer = static_cast<BufferGLES*>(indices);
    GfxDeviceStats::Counters& stats = m_Stats.m_Counters;
    for (int i = 0; i < rangeCount; ++i)
    {
        const DrawRange& r = ranges[i];
        // A count of 0 is drawn as one instance.
        const int instances = std::max(r.instanceCount, 1);
        int baseVertex = r.baseVertex;
        if (!c.hasBaseVertex)
        {
            // The test for the first range is needed because a base vertex of -1 would equal the
            // starting value and skip the setup. Neighbouring ranges with the same base share a
            // setup: bases 0, 0 and 100 cause two.
            if (baseVertex != lastBaseVertex || i == 0)
            {
                SetupVertexAttributes(channels, decl, streams, baseVertex, streamCount, vertexCount);
                lastBaseVertex = baseVertex;
            }
            baseVertex = 0;
        }
        CheckGeometryTopology(r.topology);
        // Desktop GL takes the point size from the vertex shader only while this capability is on.
        // It is switched off again after the draw.
        const bool points = r.topology == kPrimitivePoints && c.hasProgramPointSize;
        if (points)
            m_GL.Enable(kGLCapProgramPointSize);
        uint32_t n;
        if (indexBuffer != nullptr && indexBuffer->m_Data != nullptr)
        {
            m_GL.BindElementArrayBuffer(indexBuffer->m_Data->GetName());
            // firstIndexByte is already a byte offset into the bound index buffer, which is what
            // GL expects in the pointer argument.
            m_GL.DrawElements(r.topology, static_cast<uintptr_t>(r.firstIndexByte), r.indexCount, baseVertex, instances);
            n = static_cast<uint32_t>(r.indexCount);
        }
        else
        {
            m_GL.DrawArrays(r.topology, r.firstVertex, r.vertexCount, instances);
            n = static_cast<uint32_t>(r.vertexCount);
        }
        if (points)
            m_GL.Disable(kGLCapProgramPointSize);
        // n is the number of indices or of vertices, depending on the draw. 36 indices drawn as a
        // triangle list in 2 instances count as 12 * 2 = 24 primitives.
        const int primitives = static_cast<int>(GetPrimitiveCount(n, r.topology)) * instances;
        stats.calls++;
        stats.primitives += primitives;
        stats.triangles += primitives;
        stats.vertices += r.vertexCount * instances;
        // However many ranges it has, one call counts as one batch.
        if (i == 0)
            stats.batches++;
    }
    MarkDrawBuffersUsed(indices, streams, streamCount);
    FinishStateAfterDraw();
}

void GfxDeviceGLES::DrawBuffersIndirect(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, VertexDeclaration* declaration,
                                        PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset, uint32_t channels)
{
    if (declaration == nullptr || m_GL.gl.glDrawArraysIndirect == nullptr)
        return;
    BufferGLES* indexBuffer = static_cast<BufferGLES*>(indices);
    // Decides the size of the arguments as well as the GL call: an indexed command is five 32-bit
    // values, 20 bytes, and a plain one four, 16 bytes.
    const bool indexed = indexBuffer != nullptr && indexBuffer->m_Data != nullptr;
    // The arguments may have been written by a dispatch: the draw waits for those writes.
    const GLuint argsBuffer = PrepareIndirectDrawArguments(args, argsOffset, indexed ? 20 : 16);
    // 0 means that there is no argument buffer to draw from, so the draw is dropped before any
    // state changes.
    if (argsBuffer == 0)
        return;
    const GraphicsCapabilities::GL& c = GetGraphicsCapabilities().gl;
    // The number of vertices is in the GPU's argument buffer and not known here. With 0 in its
    // place, channels that would read a default buffer are skipped.
    SetupVertexAttributes(channels, static_cast<const VertexDeclarationGLES*>(declaration), streams, 0, streamCount, 0);
    PrepareStateForDraw();
    CheckGeometryTopology(topology);
    const bool points = topology == kPrimitivePoints && c.hasProgramPointSize;
    if (points)
        m_GL.Enable(kGLCapProgramPointSize);
    if (indexed)
    {
        m_GL.BindElementArrayBuffer(indexBuffer->m_Data->GetName());
        m_GL.DrawElementsIndirect(topology, argsBuffer, argsOffset);
    }
    else
        m_GL.DrawArraysIndirect(topology, argsBuffer, argsOffset);
    if (points)
        m_GL.Disable(kGLCapProgramPointSize);
    // Primitives and vertices are left out of the statistics, because their numbers are not known
    // on the CPU.
    m_Stats.m_Counters.calls++;
    MarkDrawBuffersUsed(indices, streams, streamCount);
    FinishStateAfterDraw();
}

void GfxDeviceGLES::DrawWithoutVertices(PrimitiveTopology topology, int vertexCount, int instanceCount)
{
    // No attributes are set up: the vertex shader has to produce its vertices from the vertex
    // index.
    PrepareStateForDraw();
    CheckGeometryTopology(topology);
    m_GL.DrawArrays(topology, 0, vertexCount, instanceCount);
}

void GfxDeviceGLES::DrawIndexedWithoutVertices(PrimitiveTopology topology, GfxBuffer* indices, int indexCount, int instanceCount, int firstIndex)
{
    BufferGLES* b = static_cast<BufferGLES*>(indices);
    if (b == nullptr || b->m_Data == nullptr)
        return;
    PrepareStateForDraw();
    CheckGeometryTopology(topology);
    m_GL.BindElementArrayBuffer(b->m_Data->GetName());
    // Indices are 16 bits wide, so first index 6 becomes byte offset 12.
    m_GL.DrawElements(topology, static_cast<uintptr_t>(firstIndex) * 2, indexCount, 0, instanceCount);
}

void GfxDeviceGLES::DrawWithoutVerticesIndirect(PrimitiveTopology topology, ComputeBufferID args, uint32_t argsOffset)
{
    if (m_GL.gl.glDrawArraysIndirect == nullptr)
        return;
    // The arguments are prepared before PrepareStateForDraw, because its compute step issues the
    // barrier that has to cover them.
    const GLuint argsBuffer = PrepareIndirectDrawArguments(args, argsOffset, 16);
    if (argsBuffer == 0)
        return;
    PrepareStateForDraw();
    CheckGeometryTopology(topology);
    m_GL.DrawArraysIndirect(topology, argsBuffer, argsOffset);
}

void GfxDeviceGLES::DrawIndexedWithoutVerticesIndirect(PrimitiveTopology topology, GfxBuffer* indices, ComputeBufferID args, uint32_t argsOffset)
{
    BufferGLES* b = static_cast<BufferGLES*>(indices);
    if (b == nullptr || b->m_Data == nullptr || m_GL.gl.glDrawElementsIndirect == nullptr)
        return;
    // The index buffer and the entry point are checked first, so a draw that cannot happen does
    // not touch the compute side's bookkeeping.
    const GLuint argsBuffer = PrepareIndirectDrawArguments(args, argsOffset, 20);
    if (argsBuffer == 0)
        return;
    PrepareStateForDraw();
    CheckGeometryTopology(topology);
    m_GL.BindElementArrayBuffer(b->m_Data->GetName());
    m_GL.DrawElementsIndirect(topology, argsBuffer, argsOffset);
}

void GfxDeviceGLES::SetStereoEye(int eye)
{
    GfxDevice::SetStereoEye(eye);
    // Eye 0 is the left one and any other number the right. OpenGL ES has no glDrawBuffer, so
    // there the list form is used with a single entry.
    const GLenum buffer = eye == 0 ? GL_BACK_LEFT : GL_BACK_RIGHT;
    if (m_GL.gl.glDrawBuffer != nullptr && IsDesktopGLLevel(m_GL.m_Level))
        m_GL.gl.glDrawBuffer(buffer);
    else if (m_GL.gl.glDrawBuffers != nullptr)
        m_GL.gl.glDrawBuffers(1, &buffer);
}

void GfxDeviceGLES::EndStereoEye(int)
{
    GetFramebufferCache().InvalidateDepthStencil(false);
}

// ---- Buffers

static int BufferUsageCode(const BufferDesc& desc)
{
    // Gives vertex and index buffers separate codes, so the pool can tell their storage apart:
    // vertex mode 2 gives 2, index mode 2 gives 4 + 2 = 6. Modes out of range fall back to the
    // code of mode 1, which is 1 or 5. Other targets share 0 with vertex mode 0.
    if (desc.target == kGfxBufferTargetVertex)
        return desc.updateMode < 4 ? desc.updateMode : 1;
    if (desc.target == kGfxBufferTargetIndex)
        return desc.updateMode < 3 ? 4 + desc.updateMode : 5;
    return 0;
}

void GfxDeviceGLES::EnsureBufferStorage(BufferGLES* b, uint64_t size)
{
    // Afterwards m_Data has room for size bytes and is not in use by the GPU. When the storage is
    // exchanged the old contents are not copied, so callers must write again whatever they still
    // need.
    if (b->m_Data != nullptr)
    {
        if (b->m_Data->GetSize() < size || b->m_Data->IsInUse())
        {
            b->m_Data->Release(); // orphaning: the GPU may still read the old one
            b->m_Data = nullptr;
        }
        else if (b->m_Usage == 3)
            b->m_Data->EnsureStorage(size);
    }
    if (b->m_Data == nullptr)
    {
        b->m_Data = GetDataBufferPool().Acquire(size, b->m_Usage, false);
        if (b->m_Usage == 3)
            b->m_Data->EnsureStorage(size);
    }
}

GfxBuffer* GfxDeviceGLES::CreateBuffer(const BufferDesc& desc, const void* initialData, uint32_t)
{
    BufferGLES* b = new BufferGLES();
    b->m_Desc = desc;
    // The usage code has to be set before the storage is requested, because the pool is asked for
    // storage of that usage.
    b->m_Usage = BufferUsageCode(desc);
    EnsureBufferStorage(b, desc.size);
    // Without initial data the contents are undefined until the first write.
    if (initialData != nullptr)
        b->m_Data->Update(0, desc.size, initialData);
    LinkBuffer(b);
    return b;
}

void GfxDeviceGLES::UpdateBuffer(GfxBuffer* buffer, const void* data, uint32_t)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // The whole buffer is replaced, so data must hold m_Desc.size bytes. That is why storage in
    // use can be exchanged here without saving its contents.
    EnsureBufferStorage(b, b->m_Desc.size);
    b->m_Data->Update(0, b->m_Desc.size, data);
}

void* GfxDeviceGLES::BeginBufferWrite(GfxBuffer* buffer, size_t offset, size_t size)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // Size 0 stands for the rest of the buffer: with 1000 bytes and offset 200, 800 are opened for
    // writing.
    if (size == 0)
        size = static_cast<size_t>(b->m_Desc.size) - offset;
    if (GetGraphicsCapabilities().gl.hasMapBufferRange)
    {
        void* p = nullptr;
        // Each write starts the buffer afresh: the map invalidates all of it, including bytes
        // outside the range. It also does not wait for the GPU, which works because storage still
        // in use has just been exchanged.
        if (b->m_Desc.updateMode == kGfxBufferModeDynamic)
        {
            EnsureBufferStorage(b, offset + size);
            b->m_Data->EnsureStorage(b->m_Desc.size);
            p = b->m_Data->Map(offset, size, GL_MAP_WRITE_BIT | GL_MAP_INVALIDATE_BUFFER_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        }
        else if (b->m_Desc.updateMode == kGfxBufferModeStreamed)
        {
            // Streamed buffers are appended to. Storage is exchanged only by a write at offset 0;
            // later writes land behind data that the GPU may be reading. The map neither waits nor
            // invalidates, so the caller must not write again to a range used since the last write
            // at 0.
            if (offset == 0)
                EnsureBufferStorage(b, b->m_Desc.size);
            b->m_Data->EnsureStorage(b->m_Desc.size);
            p = b->m_Data->Map(offset, size, GL_MAP_WRITE_BIT | GL_MAP_FLUSH_EXPLICIT_BIT | GL_MAP_UNSYNCHRONIZED_BIT);
        }
        else
            return nullptr;
        // Tells EndBufferWrite whether there is a mapping to flush or a staging copy to upload.
        b->m_Mapped = p != nullptr;
        b->m_WriteOffset = offset;
        return p;
    }
    // Without range mapping the caller writes into a CPU copy as large as the whole buffer, so
    // offsets are the same in both. The returned pointer is good until the staging copy is resized
    // or freed.
    b->m_Staging.resize(static_cast<size_t>(b->m_Desc.size));
    b->m_WriteOffset = offset;
    return b->m_Staging.data() + offset;
}

void GfxDeviceGLES::EndBufferWrite(GfxBuffer* buffer, size_t bytesWritten)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    if (b->m_Mapped)
    {
        // The flush offset counts from the start of the mapped range, not of the buffer, hence 0.
        // The range was mapped for explicit flushing, so bytes beyond bytesWritten are not
        // guaranteed to reach the GPU.
        b->m_Data->FlushMapped(0, bytesWritten);
        b->m_Data->Unmap();
        b->m_Mapped = false;
        return;
    }
    EnsureBufferStorage(b, b->m_WriteOffset + bytesWritten);
    // After a failed mapping the staging copy is empty and there is nothing to upload.
    if (!b->m_Staging.empty())
        b->m_Data->Update(b->m_WriteOffset, bytesWritten, b->m_Staging.data() + b->m_WriteOffset);
    // The swap with an empty vector gives the memory back, while clear() would keep the capacity.
    // Other modes keep the copy for their next write.
    if (b->m_Desc.updateMode == kGfxBufferModeImmutable)
        std::vector<uint8_t>().swap(b->m_Staging);
}

void GfxDeviceGLES::DeleteBuffer(GfxBuffer* buffer)
{
    BufferGLES* b = static_cast<BufferGLES*>(buffer);
    // Null is accepted, so callers need no test of their own.
    if (b == nullptr)
        return;
    // The buffer leaves the device's list before it is freed, so the list does not keep a dangling
    // pointer. Its storage is released separately, since the pool and not the buffer object
    // manages it.
    UnlinkBuffer(b);
    if (b->m_Data != nullptr)
        b->m_Data->Release();
    delete b;
}
