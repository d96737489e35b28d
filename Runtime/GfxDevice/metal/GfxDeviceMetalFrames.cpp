// Frames, render passes, render surfaces, copies, readback and compute of the Metal device.
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Images/Image.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace gfxdevicemetalframes_detail
{
// Prefers the single-sample copy when the surface has one, because a multisampled texture can be
// neither blitted into an ordinary texture nor read with GetBytes. ReadPixels and
// CopyFramebufferToTexture both take their source from here, so they agree on what the surface
// shows.
mtl::Texture* SurfaceSource(const RenderSurfaceMetal* s) { return s->resolveTexture != nullptr ? s->resolveTexture : s->texture; }

// Rebuilds the bits of a 32-bit float from the three fields of a half. The exponent bias changes
// from 15 to 127, hence the 112: 0x3C00 has exponent 15, which becomes 127 and gives 1.0. Exponent
// 31 stays all ones, so infinity and NaN survive as such.
float HalfToFloat(uint16_t h)
{
    // The sign moves from bit 15 to bit 31, which leaves it in place for the OR in each branch
    // below.
    const uint32_t sign = (h & 0x8000u) << 16, exponent = (h >> 10) & 0x1F, mantissa = h & 0x3FF;
    uint32_t bits;
    if (exponent == 0)
    {
        // Zero is kept apart from the other exponent-0 values so that its sign survives: 0x8000
        // becomes -0.0.
        if (mantissa == 0)
            bits = sign;
        else
        {
            // A subnormal half is worth mantissa x 2^-24, so 0x0001 is about 5.96e-8. As a 32-bit
            // float it is a normal number with a different exponent; ldexp does that shift, and
            // the result leaves directly because no bit pattern was built for it.
            float v = std::ldexp(static_cast<float>(mantissa), -24);
            return (h & 0x8000u) ? -v : v;
        }
    }
    else if (exponent == 31)
        bits = sign | 0x7F800000u | (mantissa << 13);
    else
        bits = sign | ((exponent + 112) << 23) | (mantissa << 13);
    float f;
    // The bits are copied instead of read through a cast pointer, which the aliasing rules of C++
    // would not allow.
    std::memcpy(&f, &bits, 4);
    return f;
}

// The sRGB decoding curve for values from 0 to 1: a straight line near black, a power above it. An
// encoded 0.5 gives (0.555 / 1.055)^2.4, about 0.214.
double SrgbToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

// One texel of the formats a colour target is read back in, as linear RGBA; false for others.
bool DecodeTexel(mtl::PixelFormat format, const unsigned char* t, mtl::ClearColor& out)
{
    // The formats accepted here decide which sources CopyFramebufferToTexture can convert: it
    // decodes one texel as a trial and gives the conversion up on false. The output is left
    // untouched in that case.
    switch (format)
    {
    case mtl::PixelFormatRGBA8Unorm:
    case mtl::PixelFormatRGBA8Unorm_sRGB:
    case mtl::PixelFormatBGRA8Unorm:
    case mtl::PixelFormatBGRA8Unorm_sRGB:
    {
        // BGRA keeps blue in byte 0 and red in byte 2, so those two indices swap below. The bytes
        // FF 00 00 FF are opaque blue in BGRA and opaque red in RGBA.
        const bool bgra = format == mtl::PixelFormatBGRA8Unorm || format == mtl::PixelFormatBGRA8Unorm_sRGB;
        const bool srgb = format == mtl::PixelFormatRGBA8Unorm_sRGB || format == mtl::PixelFormatBGRA8Unorm_sRGB;
        double c[4] = { t[bgra ? 2 : 0] / 255.0, t[1] / 255.0, t[bgra ? 0 : 2] / 255.0, t[3] / 255.0 };
        // The loop stops before index 3 because alpha is stored linearly even in sRGB formats. For
        // the plain formats it does not run at all.
        for (int i = 0; srgb && i < 3; ++i)
            c[i] = SrgbToLinear(c[i]);
        out = { c[0], c[1], c[2], c[3] };
        return true;
    }
    case mtl::PixelFormatRGBA16Float:
    {
        uint16_t h[4];
        // Copying into a local array asks no alignment of the texel pointer, which points into a
        // buffer of raw bytes.
        std::memcpy(h, t, 8);
        out = { HalfToFloat(h[0]), HalfToFloat(h[1]), HalfToFloat(h[2]), HalfToFloat(h[3]) };
        return true;
    }
    case mtl::PixelFormatRGBA32Float:
    {
        float f[4];
        std::memcpy(f, t, 16);
        out = { f[0], f[1], f[2], f[3] };
        return true;
    }
    case mtl::PixelFormatR32Float:
    {
        float f;
        std::memcpy(&f, t, 4);
        // Channels that the format lacks read as 0 and alpha as 1, the way a shader samples them:
        // a stored 0.25 becomes (0.25, 0, 0, 1). R8Unorm below follows the same rule.
        out = { f, 0, 0, 1 };
        return true;
    }
    case mtl::PixelFormatR8Unorm:
        out = { t[0] / 255.0, 0, 0, 1 };
        return true;
    default: return false;
    }
}
} // namespace gfxdevicemetalframes_detail

uint32_t GetMetalMinimumCopySize(mtl::PixelFormat format)
{
    using namespace mtl;
    // The result is a lower bound in texels that CopyTextures applies to both width and height.
    // The small mips at the end of a chain need it: a 2 x 2 level in a 4-bit PVRTC format is
    // copied as 8 x 8.
    switch (format)
    {
    // PVRTC decodes from neighbouring blocks too: a copy takes at least its 16 x 8 (2-bit) or
    // 8 x 8 (4-bit) footprint, not one block.
    case PixelFormatPVRTC_RGB_2BPP: case PixelFormatPVRTC_RGB_2BPP_sRGB: case PixelFormatPVRTC_RGBA_2BPP:
    case PixelFormatPVRTC_RGBA_2BPP_sRGB:
        return 16;
    case PixelFormatPVRTC_RGB_4BPP: case PixelFormatPVRTC_RGB_4BPP_sRGB: case PixelFormatPVRTC_RGBA_4BPP:
    case PixelFormatPVRTC_RGBA_4BPP_sRGB:
        return 8;
    default:
        break;
    }
    // The block-compressed formats copy whole blocks. Every other format copies single texels,
    // even one packing texels in pairs (GBGR422 shares chroma across two texels yet still
    // addresses one).
    const bool etcEacOrAstc = format >= PixelFormatEAC_R11Unorm && format <= PixelFormatASTC_12x12_LDR;
    // The range test relies on the enum keeping the EAC, ETC and ASTC formats together between
    // these two values. A format with 4-texel blocks returns 4, so its 1 x 1 mip is copied as one
    // whole 4 x 4 block.
    return etcEacOrAstc ? std::max<uint32_t>(1, GetPixelFormatInfo(format).blockWidth) : 1;
}

using namespace gfxdevicemetalframes_detail;

// ---- frames ----------------------------------------------------------------------------------
void GfxDeviceMetal::EnsureCommandBuffer()
{
    // Callers may ask at any point: a command buffer that is still open is kept, and a new one is
    // made only after a commit has cleared the pointer. ReadPixels and CommitFrame leave it null,
    // so encoding after either has to come through here first.
    if (m_Command.commandBuffer != nullptr)
        return;
    MetalShellServices& shell = GetMetalShellServices();
    mtl::CommandQueue* queue = shell.mainCommandQueue != nullptr ? shell.mainCommandQueue() : nullptr;
    if (queue == nullptr)
    {
        // No shell queue: the device's own, released with the device.
        if (m_OwnQueue == nullptr)
            m_OwnQueue = m_Device->NewCommandQueue();
        queue = m_OwnQueue;
    }
    // The device holds its own reference, because the queue hands out a buffer that the caller
    // does not own. Each place that commits the buffer releases this reference and sets the
    // pointer to null.
    m_Command.commandBuffer = mtl::Retained(queue->MakeCommandBuffer());
    // Enqueue reserves the buffer's place in the queue now, so its order of execution is fixed
    // before it is committed.
    m_Command.commandBuffer->Enqueue();
}

void GfxDeviceMetal::BeginFrame()
{
    const uint32_t frame = metal::FrameNumber().load();
    // The shell's frame start and the copy of its surfaces happen once per frame number. A second
    // BeginFrame within the same frame skips them and only makes sure that a command buffer
    // exists.
    if (m_AcquiredFrame != static_cast<int64_t>(frame))
    {
        MetalShellServices& shell = GetMetalShellServices();
        if (shell.startFrameRendering != nullptr)
            shell.startFrameRendering();
        // The device's back buffer records are filled with copies of the shell's records.
        // CopySurfaceRecord takes references to the textures, so they stay alive for as long as
        // the device's record names them.
        if (shell.mainColorSurface != nullptr && shell.mainColorSurface() != nullptr)
            CopySurfaceRecord(m_BackColor, shell.mainColorSurface());
        if (shell.mainDepthSurface != nullptr && shell.mainDepthSurface() != nullptr)
            CopySurfaceRecord(m_BackDepth, shell.mainDepthSurface());
        // The copy overwrites the whole record, including this mark, so it is set again
        // afterwards. DestroySurfaceOnDevice relies on it to leave the shell's texture ID alone.
        m_BackColor->backBuffer = 1;
        m_BackDepth->backBuffer = 1;
        m_AcquiredFrame = frame;
    }
    EnsureCommandBuffer();
    m_InsideFrame = true;
}

// Packs the player's timing into eight words: two frame counters in words 0 and 1, four floats in
// words 2 to 5 and one double in words 6 and 7. Without a time manager all eight stay zero.
void GetPlayerFrameTiming(uint32_t words[8])
{
    std::memset(words, 0, 8 * sizeof(uint32_t));
    const TimeManager* time = GetTimeManagerIfExists();
    if (time == nullptr)
        return;
    const float floats[4] = { time->GetDeltaTime(), time->GetUnscaledDeltaTime(), time->GetSmoothDeltaTime(), time->GetTimeScale() };
    const double realtime = time->GetRealtimeSinceStartup();
    words[0] = static_cast<uint32_t>(time->GetFrameCount());
    words[1] = static_cast<uint32_t>(time->GetRenderFrameCount());
    // The floats travel as raw bits, not as converted integers: a delta time of 0.5 is stored as
    // 0x3F000000. A reader has to copy the bits back in the same way.
    std::memcpy(words + 2, floats, sizeof(floats));
    // The double fills two words from byte 24 on. A copy is used because an array of 32-bit words
    // need not be aligned for a double.
    std::memcpy(words + 6, &realtime, sizeof(realtime));
}

// Ends the frame in a fixed order: close the pass, hand the statistics to the shell, commit, then
// set up the next frame. The next frame's command buffer and targets are therefore in place before
// the function returns.
void GfxDeviceMetal::PresentFrame()
{
    // Metal does not accept a commit while an encoder is still open on the command buffer, so the
    // pass is closed before anything else.
    EndRenderPass();
    MetalShellServices& shell = GetMetalShellServices();
    if (shell.present != nullptr)
    {
        MetalFrameStatistics stats{};
        if (shell.frameTiming != nullptr)
            shell.frameTiming(stats.timing);
        const GfxDeviceStats::Counters& c = m_Stats.m_Counters;
        stats.drawCalls = c.calls;
        stats.batches = c.batches;
        stats.triangles = c.triangles;
        stats.vertices = c.vertices;
        stats.vertexUploads = m_Uploads.vertexUploads;
        stats.vertexUploadBytes = m_Uploads.vertexBytes;
        stats.indexUploads = m_Uploads.indexUploads;
        stats.indexUploadBytes = m_Uploads.indexBytes;
        shell.present(stats);
    }
    // The upload counts start again for the next frame only after the shell has received them in
    // the statistics above.
    m_Uploads = UploadCounts();
    InvalidateState();
    // The shell's end of frame runs while the frame's command buffer is still uncommitted;
    // CommitFrame sends it off right after.
    if (shell.endFrameRendering != nullptr)
        shell.endFrameRendering();
    CommitFrame();
    StartNextFrame();
}

void GfxDeviceMetal::CommitFrame()
{
    m_FrameSemaphore.Wait(); // at most the maximum number of frames in flight
    // The slot taken by the wait is given back when the GPU finishes the buffer. With no buffer to
    // finish, no handler would ever run, so the slot is returned at once; otherwise each empty
    // frame would lose one until the wait blocked for good.
    if (m_Command.commandBuffer != nullptr)
    {
        // The number is captured by value, because StartNextFrame has usually moved the counter on
        // by the time the handler runs. The semaphore is captured as a pointer, so it has to
        // outlive every buffer committed here.
        const uint32_t frame = metal::FrameNumber().load();
        metal::FrameSemaphore* semaphore = &m_FrameSemaphore;
        // A completion handler has to be added before the commit; Metal refuses one afterwards.
        m_Command.commandBuffer->AddCompletedHandler([frame, semaphore](mtl::CommandBuffer*) {
            metal::CompletedFrameNumber().store(frame);
            semaphore->Signal(1);
        });
    }
    else
        m_FrameSemaphore.Signal(1);
    // A compute encoder can still be open here, since PresentFrame closes only the render pass. It
    // has to end before the commit, and the constant and scratch memory is closed ahead of the
    // commit too.
    EndComputeEncoder();
    m_Constants->CloseChunk();
    m_Scratch->CloseCurrent();
    if (m_Command.commandBuffer != nullptr)
    {
        m_Command.commandBuffer->Commit();
        // Only the device's own reference goes away. Metal keeps a committed buffer alive until
        // the GPU is done with it.
        m_Command.commandBuffer->Release();
        m_Command.commandBuffer = nullptr;
    }
}

void GfxDeviceMetal::StartNextFrame()
{
    // The counter moves first, so everything done from here on, including the stamps put on
    // buffers, belongs to the new frame.
    metal::FrameNumber().fetch_add(1);
    EnsureCommandBuffer();
    MetalShellServices& shell = GetMetalShellServices();
    RenderSurfaceBase* color = shell.mainColorSurface != nullptr ? shell.mainColorSurface() : nullptr;
    RenderSurfaceBase* depth = shell.mainDepthSurface != nullptr ? shell.mainDepthSurface() : nullptr;
    SetBackBufferSurfaces(color, depth);
    // Load code 1 asks for a clear. BeginRenderPass sets it back to 0 once a pass has used it, so
    // the first pass of the frame clears the back buffer and later passes load what was drawn.
    m_BackColor->loadAction = 1;
    m_BackDepth->loadAction = 1;
    // CopySurfaceRecord carries the flags over while the surface stays the same, so a flag set
    // during the last frame would otherwise still be there.
    if (GetMetalCaps().hasDepthResolve)
        m_BackColor->surfaceFlags = m_BackDepth->surfaceFlags = 0;
    // Through the texture module's back-buffer setter: the mip, face and slice a render texture
    // left active are the back buffer's again (mip 0, face -1), multisampled textures left bound
    // resolve, and the viewport and projection are the back buffer's.
    RenderSurfaceBase* colors[1] = { m_BackColor };
    if (GetGfxDeviceServices().setRenderTargetsToBackBuffer != nullptr)
        GetGfxDeviceServices().setRenderTargetsToBackBuffer(*this, 1, colors, m_BackDepth, 0, -1);
    else
    {
        // With no texture module to go through, the back buffer is bound directly, with one colour
        // target and the binding's default values for the rest.
        RenderTargetBinding binding;
        binding.color[0] = m_BackColor;
        binding.depth = m_BackDepth;
        binding.colorCount = 1;
        SetRenderTargets(binding);
    }
    m_Constants->Reset();
    m_Scratch->FrameStart();
    m_Deferred.Release(false);
}

// ---- passes ----------------------------------------------------------------------------------
void GfxDeviceMetal::ApplyRenderTargets(const RenderTargetBinding& binding)
{
    // The colour array is compared whole, including the slots past colorCount, so a pointer left
    // over in an unused slot also counts as a change of targets. The load and store codes are left
    // out on purpose.
    if (std::memcmp(binding.color, m_Targets.color, sizeof(binding.color)) == 0 && binding.depth == m_Targets.depth &&
        binding.colorCount == m_Targets.colorCount && binding.mipLevel == m_Targets.mipLevel && binding.cubemapFace == m_Targets.cubemapFace &&
        binding.depthSlice == m_Targets.depthSlice)
    {
        // Load and store actions alone never break the pass; with none open, an action the
        // binding asks for is the next pass's (the frame start hands the back buffer's clear
        // over this way when the back buffer is bound already), and one asked for earlier stays.
        if (!m_PassOpen)
        {
            // Code 0 means that the binding asks for nothing. A pending clear of 1 therefore
            // survives a binding with 0, while a 2 replaces it.
            const auto take = [](uint8_t& pending, uint8_t asked) {
                if (asked != 0)
                    pending = asked;
            };
            for (int i = 0; i < kMaxSupportedRenderTargets; ++i)
            {
                take(m_Targets.colorLoadAction[i], binding.colorLoadAction[i]);
                take(m_Targets.colorStoreAction[i], binding.colorStoreAction[i]);
            }
            take(m_Targets.depthLoadAction, binding.depthLoadAction);
            take(m_Targets.depthStoreAction, binding.depthStoreAction);
        }
        return;
    }
    m_Stats.m_Counters.renderTargetChanges++;
    InvalidateState();
    if (GetMetalCaps().clearsSurfaceFlagsOnUnbind)
    {
        // Where the device cannot store and resolve at once, a multisampled surface flagged to
        // keep its samples renders into its resolve texture; once unbound it goes back to the
        // ordinary multisampled pass, so the flag must not outlive the binding.
        for (int i = 0; i < m_Targets.colorCount && i < kMaxSupportedRenderTargets; ++i)
        {
            RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(m_Targets.color[i]);
            if (s != nullptr && s->samples > 1 && s != binding.color[i])
                s->surfaceFlags = 0;
        }
        RenderSurfaceMetal* depth = static_cast<RenderSurfaceMetal*>(m_Targets.depth);
        if (depth != nullptr && depth->samples > 1 && depth != binding.depth)
            depth->surfaceFlags = 0;
    }
    // This has to come before the assignment below. Ending the pass still needs the old targets to
    // build their mipmaps, and it then writes the back buffer into m_Targets, which would
    // overwrite the new binding if the order were reversed.
    EndRenderPass();
    m_Targets = binding;
    m_PassOpen = false;
    RenderSurfaceBase* c0 = binding.colorCount > 0 ? binding.color[0] : nullptr;
    // The mask keeps the shift count within 0 to 31, where shifting a 32-bit int is defined. At
    // mip 2 a 1024 x 512 target gets a viewport of 256 x 128; without a colour target the size is
    // 0 x 0.
    const int mip = binding.mipLevel & 31;
    m_PendingViewport = m_PendingScissor = { 0, 0, c0 != nullptr ? c0->width >> mip : 0, c0 != nullptr ? c0->height >> mip : 0 };
}

// Any index outside the bound range gives null, so callers need one null test to cover both an
// empty slot and a bad index.
RenderSurfaceBase* GfxDeviceMetal::GetActiveColorTarget(int index)
{
    return index >= 0 && index < m_Targets.colorCount && index < kMaxSupportedRenderTargets ? m_Targets.color[index] : nullptr;
}

void GfxDeviceMetal::SetBackBufferSurfaces(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    // The base class goes first because EndRenderPass, when a pass is open, rebinds m_BackColor
    // and m_BackDepth and takes the viewport size from m_BackColor.
    GfxDevice::SetBackBufferSurfaces(color, depth);
    EndRenderPass();
}

// Builds the pass descriptor from m_Targets and opens the encoder. In the flags, 1 clears colour,
// 2 clears depth and 4 clears stencil. A part without its flag falls back to the pending load
// codes of the surface and the binding, which can still ask for a clear, so the clear values
// matter even with flags of 0.
void GfxDeviceMetal::BeginRenderPass(uint32_t flags, const float color[4], int stencil, float depth)
{
    const MetalCaps& caps = GetMetalCaps();
    mtl::RenderPassDescriptor* pass = static_cast<mtl::RenderPassDescriptor*>(mtl::ClassNamed("MTLRenderPassDescriptor")->New());
    // Chooses which part of the texture the attachment draws into: a plane for 3D, a slice for
    // arrays, a face for cubes. A face of -1, meaning none, becomes face 0.
    auto levelSlice = [this](mtl::RenderPassAttachmentDescriptor* a, const RenderSurfaceBase* s, mtl::Texture* t) {
        // The level is limited to those the attached texture really has: mip 5 on a texture with
        // three levels becomes level 2.
        a->level = static_cast<uint32_t>(std::clamp<int>(m_Targets.mipLevel, 0, static_cast<int>(t->MipmapLevelCount()) - 1));
        if (s->dim == kTexDim3D)
            a->depthPlane = static_cast<uint32_t>(std::max(m_Targets.depthSlice, 0));
        else if (s->dim == kTexDim2DArray)
            a->slice = static_cast<uint32_t>(std::max(m_Targets.depthSlice, 0));
        else if (s->dim == kTexDimCube)
            a->slice = static_cast<uint32_t>(std::clamp(m_Targets.cubemapFace, 0, 5));
    };
    for (int i = 0; i < m_Targets.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(m_Targets.color[i]);
        // An empty slot is skipped without moving the later ones up, so the attachment index still
        // matches the shader's output index.
        if (s == nullptr || s->texture == nullptr)
            continue;
        mtl::RenderPassColorAttachmentDescriptor* a = pass->colorAttachments[i];
        mtl::Texture* texture = s->texture;
        mtl::Texture* resolve = s->samples >= 2 ? s->resolveTexture : nullptr;
        // Flag 4 asks to keep the samples. A device that cannot store and resolve in one pass
        // draws straight into the single-sample texture instead, which leaves nothing to resolve
        // at the end.
        if ((s->surfaceFlags & 4) && !caps.hasStoreAndResolve && s->resolveTexture != nullptr)
        {
            texture = s->resolveTexture;
            resolve = nullptr;
        }
        a->SetTexture(texture);
        a->SetResolveTexture(resolve);
        levelSlice(a, s, texture);
        if (color != nullptr)
            a->clearColor = { color[0], color[1], color[2], color[3] };
        // A clear pending on the surface itself outranks the code of the binding. The clear flag
        // passed in outranks both.
        const uint8_t load = s->loadAction == 1 ? 1 : m_Targets.colorLoadAction[i];
        a->loadAction = (flags & 1) ? mtl::LoadActionClear
                        : load == 2 ? mtl::LoadActionDontCare
                        : load == 1 ? mtl::LoadActionClear
                                    : mtl::LoadActionLoad;
        // Don't-care discards the result at the end of the pass, the resolve included. In the
        // other cases a multisampled target needs a resolve action here, or its resolve texture
        // would never receive the drawn picture.
        if (m_Targets.colorStoreAction[i] == 1)
            a->storeAction = mtl::StoreActionDontCare;
        else if (resolve != nullptr)
            a->storeAction = caps.hasStoreAndResolve ? mtl::StoreActionStoreAndMultisampleResolve : mtl::StoreActionMultisampleResolve;
        else
            a->storeAction = mtl::StoreActionStore;
        // The pending code serves one pass only. If it stayed, a pass interrupted by a copy would
        // clear its own drawing when it resumed.
        s->loadAction = 0;
    }
    RenderSurfaceMetal* d = static_cast<RenderSurfaceMetal*>(m_Targets.depth);
    if (d != nullptr && d->texture != nullptr)
    {
        const bool multisampled = d->samples > 1;
        const bool keepSamples = (d->surfaceFlags & 4) != 0 && !caps.hasStoreAndResolve;
        // Without depth resolve these textures are not made along with the surface, so the first
        // pass that draws into them has to create them.
        if (multisampled && keepSamples && d->depthResolveTexture == nullptr)
            CreateDepthResolveTextures(d);
        if (multisampled)
            m_Targets.depthStoreAction = 1; // the samples themselves are never kept
        mtl::RenderPassDepthAttachmentDescriptor* a = pass->depthAttachment;
        mtl::Texture* depthTexture = keepSamples && d->depthResolveTexture != nullptr ? d->depthResolveTexture : d->texture;
        a->SetTexture(depthTexture);
        levelSlice(a, d, depthTexture);
        // The caller gives depth with 1 as the far end, while the depth buffer holds it reversed:
        // a clear to 1.0 is stored as 0.0.
        a->clearDepth = 1.0 - depth; // reversed depth
        const uint8_t load = d->loadAction == 1 ? 1 : m_Targets.depthLoadAction;
        a->loadAction = (flags & 2) ? mtl::LoadActionClear
                        : load == 2 ? mtl::LoadActionDontCare
                        : load == 1 ? mtl::LoadActionClear
                                    : mtl::LoadActionLoad;
        a->storeAction = m_Targets.depthStoreAction == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
        // A resolve happens only into a separate texture. With flag 4 set, the resolve texture may
        // itself be the one drawn into, so it cannot be the target of the resolve as well.
        const bool resolveDepth = d->depthResolveTexture != nullptr && !(d->surfaceFlags & 4) && caps.hasDepthResolve && !caps.hasStoreAndResolve;
        if (resolveDepth)
        {
            a->SetResolveTexture(d->depthResolveTexture);
            a->storeAction = mtl::StoreActionMultisampleResolve;
        }
        if (d->stencilTexture != nullptr)
        {
            // Stencil is a texture of its own, but the binding carries just one pair of codes for
            // both: the stencil attachment follows the depth codes and differs only in its clear
            // flag.
            mtl::RenderPassStencilAttachmentDescriptor* st = pass->stencilAttachment;
            mtl::Texture* stencilTexture = keepSamples && d->stencilResolveTexture != nullptr ? d->stencilResolveTexture : d->stencilTexture;
            st->SetTexture(stencilTexture);
            levelSlice(st, d, stencilTexture);
            st->clearStencil = static_cast<uint32_t>(stencil);
            st->loadAction = ((flags & 4) || load == 1) ? mtl::LoadActionClear : load == 2 ? mtl::LoadActionDontCare : mtl::LoadActionLoad;
            if (d->stencilResolveTexture != nullptr && (d->surfaceFlags & 4) && caps.hasDepthResolve && !caps.hasStoreAndResolve)
                st->loadAction = mtl::LoadActionClear;
            st->storeAction = m_Targets.depthStoreAction == 1 ? mtl::StoreActionDontCare : mtl::StoreActionStore;
        }
        d->loadAction = 0;
    }
    EnsureCommandBuffer();
    // A command buffer has one open encoder at a time, so a running compute encoder has to end
    // before the render encoder is made.
    EndComputeEncoder();
    if (m_Command.parallel)
    {
        // The pass's draws go to one sub-encoder of the parallel encoder.
        m_Command.parallelEncoder = m_Command.commandBuffer->MakeParallelRenderCommandEncoder(pass);
        m_Command.renderEncoder = m_Command.parallelEncoder->MakeRenderCommandEncoder();
    }
    else
        m_Command.renderEncoder = m_Command.commandBuffer->MakeRenderCommandEncoder(pass);
    // The descriptor of the previous pass is released, and the new one is held until EndEncoder
    // releases it.
    mtl::SafeRelease(m_Command.passDescriptor);
    m_Command.passDescriptor = pass;
    // A fresh encoder starts with nothing bound, so the remembered bindings no longer hold and
    // have to be sent again.
    InvalidateState();
    m_PassOpen = true;
    // The viewport and scissor belong to the encoder, so the values kept since the targets were
    // bound can be sent only now.
    ApplyPendingViewportAndScissor();
}

void GfxDeviceMetal::EnsureRenderPass()
{
    if (!m_PassOpen)
    {
        // With flags of 0 these values count only if a pending load code asks for a clear. Colour
        // then becomes transparent black, and depth becomes 1.0 - 1.0 = 0, the far end of the
        // reversed range.
        const float zero[4] = { 0, 0, 0, 0 };
        BeginRenderPass(0, zero, 0, 1.0f);
    }
}

void GfxDeviceMetal::EndEncoder()
{
    // The sub-encoder ends before the parallel encoder that made it, as Metal requires. This
    // function leaves m_PassOpen and the bound targets alone; callers that interrupt a pass mark
    // it closed themselves.
    if (m_Command.renderEncoder != nullptr)
    {
        m_Command.renderEncoder->EndEncoding();
        m_Command.renderEncoder = nullptr;
    }
    if (m_Command.parallelEncoder != nullptr)
    {
        m_Command.parallelEncoder->EndEncoding();
        m_Command.parallelEncoder = nullptr;
    }
    mtl::SafeRelease(m_Command.passDescriptor);
    m_Command.passDescriptor = nullptr;
}

void GfxDeviceMetal::EndComputeEncoder()
{
    if (m_Command.computeEncoder != nullptr)
    {
        m_Command.computeEncoder->EndEncoding();
        m_Command.computeEncoder = nullptr;
    }
}

// Does more than EndEncoder: it also builds automatic mipmaps and goes back to the back buffer.
// Code that wants to resume on the same targets calls EndEncoder instead.
void GfxDeviceMetal::EndRenderPass()
{
    if (!m_PassOpen)
        return;
    EndEncoder();
    for (int i = 0; i < m_Targets.colorCount && i < kMaxSupportedRenderTargets; ++i)
    {
        RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(m_Targets.color[i]);
        // Mipmaps are built only where the surface both has a mip chain and asks for it to be
        // filled automatically. It happens here because the blit needs an encoder of its own,
        // which can open only once the render encoder has ended.
        if (s != nullptr && s->texture != nullptr && (s->flags & kSurfaceCreateMipmap) && (s->flags & kSurfaceCreateAutoGenMips) &&
            m_Command.commandBuffer != nullptr)
        {
            mtl::BlitCommandEncoder* blit = m_Command.commandBuffer->MakeBlitCommandEncoder();
            blit->GenerateMipmapsForTexture(s->texture);
            blit->EndEncoding();
        }
    }
    // From here on m_Targets names the back buffer, so a caller that still needs the old binding
    // has to copy it before this call.
    m_Targets.color[0] = m_BackColor;
    m_Targets.depth = m_BackDepth;
    m_Targets.mipLevel = 0;
    m_PendingViewport = m_PendingScissor = { 0, 0, m_BackColor->width, m_BackColor->height };
    m_PassOpen = false;
}

void GfxDeviceMetal::Clear(uint32_t flags, const float color[4], float depth, int stencil)
{
    // Load actions are fixed when the encoder is made, so a clear can become one only while no
    // pass is open. Inside an open pass it has to be drawn.
    if (!m_PassOpen)
    {
        BeginRenderPass(flags, color, stencil, depth); // the clear becomes the pass's load actions
        return;
    }
    ClearWithQuad(flags, color);
}

// ---- surfaces --------------------------------------------------------------------------------
mtl::Texture* GfxDeviceMetal::NewSurfaceTexture(const RenderSurfaceBase& s, mtl::PixelFormat format, uint32_t samples)
{
    // Returns a new texture that the caller owns. Size, dimension and mipmap flag come from the
    // record, while format and sample count are passed in, so one record can describe both a
    // multisampled texture and its resolve copy.
    mtl::TextureDescriptor* d = static_cast<mtl::TextureDescriptor*>(mtl::ClassNamed("MTLTextureDescriptor")->New());
    d->arrayLength = 1;
    d->depth = 1;
    // The sample count picks the type only for plain 2D surfaces; a 3D, cube or array dimension
    // replaces it below.
    d->textureType = samples >= 2 ? mtl::TextureType2DMultisample : mtl::TextureType2D;
    if (s.dim == kTexDim3D)
    {
        d->textureType = mtl::TextureType3D;
        d->depth = static_cast<uint32_t>(std::max(1, s.depth));
    }
    else if (s.dim == kTexDimCube)
        d->textureType = mtl::TextureTypeCube;
    else if (s.dim == kTexDim2DArray)
    {
        d->textureType = mtl::TextureType2DArray;
        d->arrayLength = static_cast<uint32_t>(std::max(1, s.depth));
    }
    d->width = static_cast<uint32_t>(std::max(1, s.width));
    d->height = static_cast<uint32_t>(std::max(1, s.height));
    d->pixelFormat = format;
    uint32_t levels = 1;
    if (s.flags & kSurfaceCreateMipmap)
    {
        // The chain runs down to 1 x 1, so the longest side decides its length: 256 x 64 halves
        // eight times and gets nine levels. Depth counts only for 3D textures, since the slices of
        // an array do not shrink.
        uint32_t m = std::max(d->width, std::max(d->height, d->textureType == mtl::TextureType3D ? d->depth : 1u));
        while (m > 1)
        {
            m >>= 1;
            ++levels;
        }
    }
    d->mipmapLevelCount = levels;
    // The count stays between 1 and 4, so a request for 8 samples gives 4.
    d->sampleCount = std::min<uint32_t>(std::max<uint32_t>(samples, 1), 4);
    // The usage covers sampling, compute writes and drawing, since the same surface can serve in
    // all three ways.
    if (GetMetalCaps().hasTextureUsage)
        d->usage = mtl::TextureUsageShaderRead | mtl::TextureUsageShaderWrite | mtl::TextureUsageRenderTarget;
    mtl::Texture* t = m_Device->NewTextureWithDescriptor(*d);
    d->Release();
    return t;
}

bool GfxDeviceMetal::CreateColorSurfaceOnDevice(RenderSurfaceBase* surface, RenderTextureFormat format)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    // A surface marked as never used gets no texture, and that counts as success. Code that works
    // on surfaces therefore has to accept a null texture.
    if (s->flags & kSurfaceCreateNeverUsed)
        return true;
    // With flag 4 set the main texture is made with a single sample, whatever sample count the
    // record states.
    const uint32_t samples = (s->surfaceFlags & 4) ? 1u : static_cast<uint32_t>(std::max(1, s->samples));
    const mtl::PixelFormat pf = MetalRenderTextureFormat(format, (s->flags & kSurfaceCreateSRGB) != 0);
    // A texture that is already present is kept, so a record that arrives with one is not given a
    // second.
    if (s->texture == nullptr && pf != mtl::PixelFormatInvalid)
        s->texture = NewSurfaceTexture(*s, pf, samples);
    if (s->texture != nullptr && s->textureID != 0)
    {
        // Ties the texture ID to the new texture, so that a material sampling this ID finds what
        // was drawn.
        RegisterTexture(s->textureID, s->texture);
    }
    if (s->samples > 1 && s->texture != nullptr)
    {
        // The copy only lends its size and flags to the resolve texture. Setting its dimension to
        // 2D makes that texture plain 2D, whatever the surface itself is.
        RenderSurfaceBase single = *s;
        single.dim = kTexDim2D;
        s->resolveTexture = NewSurfaceTexture(single, pf, 1);
        if (s->resolveTexture != nullptr)
            s->resolveTexture->SetLabel(s->texture->GetLabel() + " resolved");
    }
    return true;
}

bool GfxDeviceMetal::CreateDepthSurfaceOnDevice(RenderSurfaceBase* surface, DepthBufferFormat format)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (format == kDepthFormatNone || (s->flags & kSurfaceCreateNeverUsed))
        return true;
    const uint32_t samples = (s->surfaceFlags & 4) ? 1u : static_cast<uint32_t>(std::max(1, s->samples));
    // Depth is stored as 32-bit float for both formats; kDepthFormat24 differs only in getting a
    // separate 8-bit stencil texture next to it.
    s->depthFormat = format;
    s->texture = NewSurfaceTexture(*s, mtl::PixelFormatDepth32Float, samples);
    if (format == kDepthFormat24)
        s->stencilTexture = NewSurfaceTexture(*s, mtl::PixelFormatStencil8, samples);
    // Without depth resolve only a surface flagged to keep its samples gets resolve textures,
    // made when a pass first needs them.
    if (s->samples > 1 && GetMetalCaps().hasDepthResolve)
        CreateDepthResolveTextures(s);
    return true;
}

void GfxDeviceMetal::CreateDepthResolveTextures(RenderSurfaceMetal* s)
{
    // Each of the two textures is made only if its source exists and it is still missing, so this
    // may be called at creation and again when a pass starts without leaking the first pair.
    RenderSurfaceBase single = *s;
    single.dim = kTexDim2D;
    single.samples = 1;
    if (s->texture != nullptr && s->depthResolveTexture == nullptr)
    {
        s->depthResolveTexture = NewSurfaceTexture(single, mtl::PixelFormatDepth32Float, 1);
        if (s->depthResolveTexture != nullptr)
            s->depthResolveTexture->SetLabel(s->texture->GetLabel() + " resolved");
    }
    if (s->stencilTexture != nullptr && s->stencilResolveTexture == nullptr)
    {
        s->stencilResolveTexture = NewSurfaceTexture(single, mtl::PixelFormatStencil8, 1);
        if (s->stencilResolveTexture != nullptr)
            s->stencilResolveTexture->SetLabel(s->stencilTexture->GetLabel() + " resolved");
    }
}

RenderSurfaceBase* GfxDeviceMetal::CreateSystemSurface(RenderSurfaceBase* surface, bool color, int dimension, TextureID texture, mtl::PixelFormat,
                                                       uint32_t flags, const SystemSurfaceDesc& desc)
{
    // The records belong to the main device when there is one, so they are allocated and looked up
    // there even if this call comes through another device.
    GfxDevice* main = GetMainGfxDevice() != nullptr ? GetMainGfxDevice() : this;
    if (surface == nullptr)
    {
        main->TakeDeviceOwnership();
        surface = main->AllocSurfaceRecord(color);
        main->GiveUpDeviceOwnership();
    }
    RenderSurfaceBase* real = main->GetDeviceSurface(surface);
    // The caller's record and the main device's record of the same surface are filled alike, so
    // both describe the same size and flags. When the two are one object, it is simply written
    // twice.
    for (RenderSurfaceBase* s : { surface, real })
    {
        if (s == nullptr)
            continue;
        if (flags & kSurfaceCreateNeverUsed)
        {
            // Only the base part of the record is zeroed, which includes its texture ID. The
            // fields below are then the only ones that differ from zero.
            std::memset(s, 0, sizeof(RenderSurfaceBase));
            s->dim = kTexDim2D;
            s->colorSurface = color ? 1 : 0;
            s->width = desc.width;
            s->height = desc.height;
            s->backBuffer = desc.backBuffer;
            s->samples = 1;
            s->flags = kSurfaceCreateNeverUsed;
        }
        else
        {
            s->textureID = texture;
            s->flags = flags;
            s->dim = dimension;
            s->width = desc.width;
            s->height = desc.height;
            s->depth = desc.depth;
            s->backBuffer = desc.backBuffer;
            // A count of zero or less means no multisampling and becomes 1; anything above 4
            // becomes 4.
            s->samples = desc.samples <= 0 ? 1 : std::min(desc.samples, 4);
            s->colorSurface = color ? 1 : 0;
        }
    }
    return surface;
}

// Ties a native texture to an ID and returns that ID. An ID passed in is reused, so a new native
// texture can take over under the same number. With a null native texture nothing is registered,
// and the result is the ID passed in, or 0.
TextureID GfxDeviceMetal::RegisterSystemTexture(TextureID* texture, mtl::Texture* native)
{
    TextureID id = texture != nullptr ? *texture : 0;
    if (native == nullptr)
        return id;
    if (id == 0)
    {
        GfxDevice* main = GetMainGfxDevice() != nullptr ? GetMainGfxDevice() : this;
        id = main->CreateTextureID();
        if (texture != nullptr)
            *texture = id;
    }
    AdoptNativeTexture(id, static_cast<mtl::Object*>(native), kTexDim2D);
    return id;
}

void GfxDeviceMetal::DestroySurfaceOnDevice(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr)
        return;
    // A back buffer's ID is the shell's: it registered it for its surface and deletes it itself.
    if (s->textureID != 0 && !s->backBuffer)
        DeleteTexture(s->textureID);
    // The array holds pointers to the fields, not their values, so the loop can set the fields
    // themselves to null after releasing them.
    mtl::Texture** textures[] = { &s->texture, &s->resolveTexture, &s->stencilTexture, &s->depthResolveTexture, &s->stencilResolveTexture };
    for (mtl::Texture** t : textures)
    {
        mtl::SafeRelease(*t);
        *t = nullptr;
    }
}

// Makes one record a copy of another while keeping the texture reference counts right. The
// device's back buffer records are refreshed through it from the shell's surfaces.
void GfxDeviceMetal::CopySurfaceRecord(RenderSurfaceBase* destination, const RenderSurfaceBase* source)
{
    RenderSurfaceMetal* dst = static_cast<RenderSurfaceMetal*>(destination);
    const RenderSurfaceMetal* src = static_cast<const RenderSurfaceMetal*>(source);
    if (dst == src)
        return;
    // Decided before the copy, since afterwards the two records would look the same in any case.
    const bool same = dst->textureID == src->textureID && dst->width == src->width && dst->height == src->height;
    const uint32_t keptFlags = dst->surfaceFlags;
    const int32_t keptDepthFormat = dst->depthFormat;
    mtl::Texture* old[] = { dst->texture, dst->resolveTexture, dst->stencilTexture, dst->depthResolveTexture, dst->stencilResolveTexture };
    std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src), sizeof(RenderSurfaceMetal));
    mtl::Texture* fresh[] = { dst->texture, dst->resolveTexture, dst->stencilTexture, dst->depthResolveTexture, dst->stencilResolveTexture };
    // The byte copy duplicates the pointers without taking references, so those are added here.
    // This comes before the old ones are released: when both records name the same texture,
    // releasing first could free it.
    for (mtl::Texture* t : fresh)
        mtl::Retained(t);
    for (mtl::Texture* t : old)
        mtl::SafeRelease(t);
    // For the same surface, the flags and depth format that the device has set since the last copy
    // survive. A different texture ID or size brings in the source's own values.
    if (same)
    {
        dst->surfaceFlags = keptFlags;
        dst->depthFormat = keptDepthFormat;
    }
}

void GfxDeviceMetal::SetSurfaceFlags(RenderSurfaceBase* surface, uint32_t flags)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if ((flags & 4) && !GetMetalCaps().hasStoreAndResolve)
    {
        // Flag 4 changes which texture a pass attaches, so it is dropped for a surface that is
        // bound now. The textures are compared instead of the records, because the device's back
        // buffer record and the shell's are separate records that share a texture.
        for (int i = 0; i < m_Targets.colorCount; ++i)
        {
            const RenderSurfaceMetal* c = static_cast<const RenderSurfaceMetal*>(m_Targets.color[i]);
            if (c != nullptr && c->texture != nullptr && c->texture == s->texture)
                flags &= ~4u;
        }
        const RenderSurfaceMetal* d = static_cast<const RenderSurfaceMetal*>(m_Targets.depth);
        if (d != nullptr && d->texture != nullptr && d->texture == s->texture)
            flags &= ~4u;
    }
    s->surfaceFlags = flags;
}

void GfxDeviceMetal::DiscardContents(RenderSurfaceBase*& surface)
{
    if (surface != nullptr)
        surface->loadAction = 2;
}

void GfxDeviceMetal::ResolveColorTarget(RenderSurfaceBase* source, RenderSurfaceBase* destination)
{
    RenderSurfaceMetal* src = static_cast<RenderSurfaceMetal*>(source);
    RenderSurfaceMetal* dst = static_cast<RenderSurfaceMetal*>(destination);
    if (src == nullptr || dst == nullptr || src->resolveTexture == nullptr)
        return;
    // No pixels are copied: the destination takes over the source's resolve texture, and both
    // surfaces then share it. The reference is taken first, because the destination may already
    // hold this very texture.
    mtl::Retained(src->resolveTexture);
    mtl::SafeRelease(dst->texture);
    dst->texture = src->resolveTexture;
    if (dst->textureID != 0)
    {
        // The ID still points to the texture just released, so it has to be tied to the new one.
        RegisterTexture(dst->textureID, dst->texture);
    }
}

void GfxDeviceMetal::CopyDepthToTexture(RenderSurfaceBase*, RenderSurfaceBase* destination)
{
    // The source is the depth surface that is bound now; the first argument plays no part.
    RenderSurfaceMetal* depth = static_cast<RenderSurfaceMetal*>(m_Targets.depth);
    RenderSurfaceMetal* target = static_cast<RenderSurfaceMetal*>(destination);
    EndEncoder();
    // The pass ends even when nothing can be copied. The targets stay bound, so the next draw
    // opens a new pass on them.
    m_PassOpen = false;
    if (depth == nullptr || depth->texture == nullptr || target == nullptr || target->texture == nullptr)
        return;
    EnsureCommandBuffer();
    EndComputeEncoder();
    mtl::BlitCommandEncoder* blit = m_Command.commandBuffer->MakeBlitCommandEncoder();
    blit->CopyFromTexture(depth->texture, 0, 0, {}, { static_cast<uint32_t>(depth->width), static_cast<uint32_t>(depth->height), 1 }, target->texture, 0, 0, {});
    blit->EndEncoding();
}

void GfxDeviceMetal::GenerateMips(RenderSurfaceBase* surface)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    if (s == nullptr || !(s->flags & kSurfaceCreateMipmap) || s->texture == nullptr)
        return;
    // EndEncoder is used here so that the bound targets stay as they are and drawing can resume on
    // them.
    EndEncoder();
    EnsureCommandBuffer();
    mtl::BlitCommandEncoder* blit = m_Command.commandBuffer->MakeBlitCommandEncoder();
    blit->GenerateMipmapsForTexture(s->texture);
    blit->EndEncoding();
    m_PassOpen = false;
}

// ---- copies ----------------------------------------------------------------------------------
bool IsMetalRenderableFormat(mtl::PixelFormat format)
{
    using namespace mtl;
    // The formats that a shader can draw into. CopyTextures asks this when source and destination
    // formats differ: a destination in the list is converted by drawing, any other gets the
    // source's bits reinterpreted.
    static const PixelFormat kRenderable[] = {
        PixelFormatR8Unorm,      PixelFormatR8Unorm_sRGB,    PixelFormatR16Unorm,        PixelFormatR16Float,        PixelFormatB5G6R5Unorm,
        PixelFormatA1BGR5Unorm,  PixelFormatABGR4Unorm,      PixelFormatR32Sint,         PixelFormatR32Float,        PixelFormatRG16Unorm,
        PixelFormatRG16Float,    PixelFormatRGBA8Unorm,      PixelFormatRGBA8Unorm_sRGB, PixelFormatBGRA8Unorm,      PixelFormatBGRA8Unorm_sRGB,
        PixelFormatRGB10A2Unorm, PixelFormatRG11B10Float,    PixelFormatRGB9E5Float,     PixelFormatRG32Sint,        PixelFormatRG32Float,
        PixelFormatRGBA16Unorm,  PixelFormatRGBA16Float,     PixelFormatRGBA32Sint,      PixelFormatRGBA32Float,
    };
    return std::find(std::begin(kRenderable), std::end(kRenderable), format) != std::end(kRenderable);
}

void GfxDeviceMetal::CopyTextures(TextureID source, TextureID destination, int srcSlice, int srcLevel, int dstSlice, int dstLevel, int slices,
                                  int levels, bool region, int sx, int sy, int width, int height, int dx, int dy)
{
    TextureMetal* s = TextureRecord(source);
    TextureMetal* d = TextureRecord(destination);
    if (s == nullptr || d == nullptr || s->texture == nullptr || d->texture == nullptr)
        return;
    mtl::Texture* src = s->texture;
    // This local reference is released at each way out below. A view made further down replaces
    // the texture in the same variable, so one release at the end serves both.
    mtl::Texture* dst = mtl::Retained(d->texture);
    if (src->GetPixelFormat() != dst->GetPixelFormat())
    {
        // A region copy, and any copy into a format no shader can draw into, reinterprets the
        // destination in the source's format: over all its levels and slices where the system
        // makes such views.
        if (region || !IsMetalRenderableFormat(dst->GetPixelFormat()))
        {
            mtl::Texture* view = GetMetalCaps().isSystem9 ? dst->NewTextureView(src->GetPixelFormat(), dst->GetTextureType(), 0, dst->MipmapLevelCount(), 0,
                                                                                 dst->SliceCount())
                                                          : dst->NewTextureView(src->GetPixelFormat());
            // The view arrives with a reference of its own, so the texture's local one is given
            // back before the variable changes hands.
            dst->Release();
            dst = view;
        }
        else
        {
            // Converting formats takes a shader draw into the destination: the final blitter
            // draws into it for the copy's duration. The open pass ends first, even when the
            // blitter then skips a copy it cannot make.
            EndEncoder();
            m_PassOpen = false;
            // The old destination is held while another one is set, so it cannot disappear before
            // it is restored after the draws.
            mtl::Texture* previous = mtl::Retained(GetFinalBlitDestination());
            SetFinalBlitDestination(dst);
            for (int slice = 0; slice < slices; ++slice)
                for (int level = 0; level < levels; ++level)
                    FinalBlitTexture(src, srcSlice + slice, srcLevel + level, dstSlice + slice, dstLevel + level);
            SetFinalBlitDestination(previous);
            mtl::SafeRelease(previous);
            dst->Release();
            return;
        }
    }
    // Making a view can fail and leave null here. The open pass has not been touched yet at this
    // point.
    if (dst == nullptr)
        return;
    const uint32_t minSize = GetMetalMinimumCopySize(src->GetPixelFormat());
    EndEncoder();
    m_PassOpen = false;
    EnsureCommandBuffer();
    mtl::BlitCommandEncoder* blit = m_Command.commandBuffer->MakeBlitCommandEncoder();
    for (int slice = 0; slice < slices; ++slice)
    {
        for (int level = 0; level < levels; ++level)
        {
            const uint32_t sl = static_cast<uint32_t>(srcLevel + level);
            // A region comes with its own size, while a full copy takes the size of the source
            // level. That level size is already reduced, which is why only a region is shifted
            // further down.
            const uint32_t w = region ? static_cast<uint32_t>(width) : src->LevelWidth(sl);
            const uint32_t h = region ? static_cast<uint32_t>(height) : src->LevelHeight(sl);
            // Positions are given for the first level and halve with each one after it: x = 64
            // becomes 32 one level down. With a single level, as the region copy asks for, nothing
            // shifts.
            const mtl::Origin so{ static_cast<uint32_t>(sx) >> level, static_cast<uint32_t>(sy) >> level, 0 };
            const mtl::Origin dOrigin{ static_cast<uint32_t>(dx) >> level, static_cast<uint32_t>(dy) >> level, 0 };
            // Raises small sizes to the least the format can copy. In a format with a minimum of
            // 4, a 2 x 2 level is copied as 4 x 4.
            const mtl::Size size{ std::max(minSize, w >> (region ? level : 0)), std::max(minSize, h >> (region ? level : 0)), 1 };
            blit->CopyFromTexture(src, static_cast<uint32_t>(srcSlice + slice), sl, so, size, dst, static_cast<uint32_t>(dstSlice + slice),
                                  static_cast<uint32_t>(dstLevel + level), dOrigin);
        }
    }
    blit->EndEncoding();
    dst->Release();
}

void GfxDeviceMetal::CopyTexture(TextureID source, TextureID destination)
{
    TextureMetal* s = TextureRecord(source);
    if (s == nullptr || s->texture == nullptr)
        return;
    const mtl::TextureType type = s->texture->GetTextureType();
    // A cube counts as six slices, one for each face, and an array as its length; every level of
    // each slice is then copied.
    const int slices = type == mtl::TextureType2DArray || type == mtl::TextureType1DArray ? static_cast<int>(s->texture->ArrayLength())
                       : type == mtl::TextureTypeCube                                     ? 6
                                                                                          : 1;
    CopyTextures(source, destination, 0, 0, 0, 0, slices, static_cast<int>(s->texture->MipmapLevelCount()), false, 0, 0, 0, 0, 0, 0);
}

void GfxDeviceMetal::CopyTextureElement(TextureID source, int sourceElement, int sourceMip, TextureID destination, int destinationElement,
                                        int destinationMip)
{
    // A negative index would turn into a huge number in the unsigned casts of CopyTextures, so it
    // is refused here.
    if (sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0)
        return;
    CopyTextures(source, destination, sourceElement, sourceMip, destinationElement, destinationMip, 1, 1, false, 0, 0, 0, 0, 0, 0);
}

void GfxDeviceMetal::CopyTextureRegion(TextureID source, int sourceElement, int sourceMip, int sourceX, int sourceY, int width, int height,
                                       TextureID destination, int destinationElement, int destinationMip, int destinationX, int destinationY)
{
    // A size of zero or less is refused as well: CopyTextures would raise a zero to the minimum
    // copy size and copy texels nobody asked for.
    if (sourceElement < 0 || sourceMip < 0 || destinationElement < 0 || destinationMip < 0 || sourceX < 0 || sourceY < 0 || width <= 0 ||
        height <= 0 || destinationX < 0 || destinationY < 0)
        return;
    CopyTextures(source, destination, sourceElement, sourceMip, destinationElement, destinationMip, 1, 1, true, sourceX, sourceY, width, height,
                 destinationX, destinationY);
}

// ---- readback --------------------------------------------------------------------------------
void GfxDeviceMetal::KeepTargetContents()
{
    // A load code can wait in two places, on the surface and in the binding, and BeginRenderPass
    // looks at both. Both are cleared for colour target 0 and for depth, so the pass after an
    // interruption loads what was drawn.
    if (RenderSurfaceBase* c0 = GetActiveColorTarget(0))
        c0->loadAction = 0;
    if (m_Targets.depth != nullptr)
        m_Targets.depth->loadAction = 0;
    m_Targets.colorLoadAction[0] = 0;
    m_Targets.depthLoadAction = 0;
}

// Reads a rectangle into memory that the caller provides. A read that gets past the first checks
// waits for the GPU and leaves the device without a command buffer, so the caller has to call
// EnsureCommandBuffer and mark the pass closed.
bool GfxDeviceMetal::ReadPixels(RenderSurfaceBase* surface, int x, int y, int width, int height, ImageReference& image)
{
    RenderSurfaceMetal* s = static_cast<RenderSurfaceMetal*>(surface);
    // The open pass ends whether or not the read can be served: the caller marks it closed
    // either way, and an encoder left encoding would meet the next pass's.
    KeepTargetContents();
    EndEncoder();
    if (s == nullptr || width <= 0 || height <= 0 || x < 0 || y < 0)
        return false;
    mtl::Texture* source = SurfaceSource(s);
    if (source == nullptr)
        return false;
    EndComputeEncoder();
    m_Scratch->CloseCurrent();
    if (m_Command.commandBuffer != nullptr)
    {
        m_Command.commandBuffer->Commit();
        // GetBytes reads the texture's memory directly, so the GPU has to finish the drawing
        // recorded so far; otherwise the read could see an unfinished picture.
        m_Command.commandBuffer->WaitUntilCompleted();
        m_Command.commandBuffer->Release();
        m_Command.commandBuffer = nullptr;
    }
    // Callers count y from the bottom and texture rows count from the top. In a surface 100 high,
    // y = 10 with a height of 20 starts at row 100 - 10 - 20 = 70. With an inverted projection y
    // is used as given.
    if (!m_InvertProjectionMatrix)
        y = s->height - y - height;
    // The rectangle is checked against the texture that is really read. The flip above can also
    // have made y negative, when the rectangle reaches past the top.
    if (y < 0 || x + width > static_cast<int>(source->Width()) || y + height > static_cast<int>(source->Height()))
        return false;
    // The description is filled in before the pixel pointer is tested, so a caller that passes
    // null still gets the format, size and row length along with the false result.
    image.format = MetalReadbackImageFormat(source->GetPixelFormat());
    image.width = width;
    image.height = height;
    const size_t row = mtl::BytesPerRow(source->GetPixelFormat(), static_cast<uint32_t>(width));
    image.rowBytes = static_cast<int32_t>(row);
    if (image.pixels == nullptr)
        return false;
    const mtl::Region region = mtl::MakeRegion(static_cast<uint32_t>(x), static_cast<uint32_t>(y), static_cast<uint32_t>(width),
                                               static_cast<uint32_t>(height));
    // A cube is read from the face that is bound now; every other surface is read from its first
    // slice.
    if (s->dim == kTexDimCube && m_Targets.cubemapFace >= 0)
        source->GetBytes(image.pixels, row, row * height, region, 0, static_cast<uint32_t>(m_Targets.cubemapFace));
    else
        source->GetBytes(image.pixels, row, region, 0);
    return true;
}

bool GfxDeviceMetal::ReadPixelsToImage(ImageReference& image, int left, int bottom, int width, int height, int destX, int destY)
{
    RenderSurfaceBase* c0 = GetActiveColorTarget(0);
    bool ok = false;
    // Everything the read needs is tested up front, so the temporary buffer below is never sized
    // from a zero or negative width or height.
    const bool readable = c0 != nullptr && image.IsValidImage() && width > 0 && height > 0;
    if (!readable)
    {
        // The read ends the open pass whether or not it can be served, and the pass that takes
        // over loads what was drawn, as after a read that was served.
        KeepTargetContents();
        EndRenderPass();
    }
    else
    {
        // Room for the widest texel read back (four 32-bit floats).
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 16);
        ImageReference read;
        read.pixels = pixels.data();
        // Whatever the target's format, the blitter converts it; rows come top first and the
        // image counts from the bottom. A format read back under a code of another texel size
        // cannot be converted and reads nothing.
        if (ReadPixels(c0, left, bottom, width, height, read) && read.rowBytes >= width * GetBytesFromTextureFormat(read.format) &&
            read.IsValidImage())
        {
            image.BlitImageAtFlipped(read, destX, destY);
            ok = true;
        }
    }
    // A served read has committed the command buffer and left none, so the frame needs a new one
    // before it goes on drawing.
    EnsureCommandBuffer();
    m_PassOpen = false;
    InvalidateState();
    return ok;
}

bool GfxDeviceMetal::CaptureScreenshot(int x, int y, int width, int height, uint8_t* rgba32)
{
    // The result is true on every path, so a caller cannot tell from it whether pixels were
    // written.
    if (rgba32 == nullptr || width <= 0 || height <= 0)
        return true;
    RenderTargetBinding saved = m_Targets;
    const bool interrupted = m_PassOpen;
    // The read keeps the targets' contents by clearing their own load actions: with no pass open
    // those still hold the frame-start clear, which must survive a capture made before it.
    RenderSurfaceBase* savedColor = GetActiveColorTarget(0);
    // Target 0, the back buffer and the depth surface can be three different surfaces, so each
    // code is saved by itself before the read clears any of them.
    const uint8_t savedColorLoad = savedColor != nullptr ? savedColor->loadAction : uint8_t(0);
    const uint8_t savedBackLoad = m_BackColor != nullptr ? m_BackColor->loadAction : uint8_t(0);
    const uint8_t savedDepthLoad = saved.depth != nullptr ? saved.depth->loadAction : uint8_t(0);
    // The read takes colour target 0, so the back buffer is put there for its duration. The count
    // is raised to at least 1 because GetActiveColorTarget gives null for index 0 when no target
    // is bound.
    m_Targets.color[0] = m_BackColor;
    m_Targets.colorCount = std::max(1, m_Targets.colorCount);
    ImageReference image;
    image.format = 4;
    image.width = width;
    image.height = height;
    image.rowBytes = width * 4;
    image.pixels = rgba32;
    ReadPixelsToImage(image, x, y, width, height, 0, 0);
    // Restores the whole binding, since ending the pass inside the read may have changed its
    // targets and mip level.
    m_Targets = saved;
    // The read ended the pass the frame was drawing: the pass that takes over loads what it drew
    // rather than clearing it again with the setup's codes. With no pass open nothing was drawn
    // yet, and a clear the setup asks for still happens.
    if (interrupted)
    {
        m_Targets.colorLoadAction[0] = 0;
        m_Targets.depthLoadAction = 0;
    }
    else
    {
        if (savedColor != nullptr)
            savedColor->loadAction = savedColorLoad;
        if (m_BackColor != nullptr)
            m_BackColor->loadAction = savedBackLoad;
        if (saved.depth != nullptr)
            saved.depth->loadAction = savedDepthLoad;
    }
    return true;
}

void GfxDeviceMetal::CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase*, int x, int y, int width, int height)
{
    // Opening a pass first carries out a clear that is still pending, so the copy shows the
    // cleared target and not what was there before.
    EnsureRenderPass();
    RenderSurfaceMetal* c0 = static_cast<RenderSurfaceMetal*>(GetActiveColorTarget(0));
    RenderSurfaceMetal* dst = static_cast<RenderSurfaceMetal*>(color);
    if (m_Command.renderEncoder == nullptr || c0 == nullptr || dst == nullptr || dst->texture == nullptr || width <= 0 || height <= 0 || x < 0 ||
        y < 0)
        return;
    mtl::Texture* source = SurfaceSource(c0);
    KeepTargetContents();
    // A blit does not convert, so this quick path needs equal formats. It also needs the rectangle
    // to end within the source's height, because the flipped row below is unsigned and would wrap.
    if (source != nullptr && source->GetPixelFormat() == dst->texture->GetPixelFormat() && y + height <= static_cast<int>(source->Height()))
    {
        EndEncoder();
        mtl::BlitCommandEncoder* blit = m_Command.commandBuffer->MakeBlitCommandEncoder();
        // The origin is flipped from bottom to top: with a height of 100, y = 10 and 20 rows, the
        // copy starts at row 70. The result lands in the destination's top left corner.
        blit->CopyFromTexture(source, 0, 0, { static_cast<uint32_t>(x), source->Height() - static_cast<uint32_t>(y + height), 0 },
                              { static_cast<uint32_t>(width), static_cast<uint32_t>(height), 1 }, dst->texture, 0, 0, {});
        blit->EndEncoding();
    }
    else if (source != nullptr)
    {
        // Formats differ: read the rectangle back (the GPU finishes the frame so far), convert
        // each texel and write it into the destination.
        const mtl::PixelFormat from = source->GetPixelFormat(), to = dst->texture->GetPixelFormat();
        const mtl::PixelFormatInfo fromInfo = mtl::GetPixelFormatInfo(from), toInfo = mtl::GetPixelFormatInfo(to);
        std::vector<unsigned char> pixels(mtl::BytesPerRow(from, static_cast<uint32_t>(width)) * static_cast<size_t>(height));
        ImageReference image;
        image.pixels = pixels.data();
        mtl::ClearColor probe;
        unsigned char texel[16];
        // Decoding and packing are tried on the first texel of the still zeroed buffer before the
        // read is made. The read stalls until the GPU is done, so it comes last and only for
        // formats known to convert.
        if (fromInfo.known && toInfo.known && toInfo.blockWidth == 1 && DecodeTexel(from, pixels.data(), probe) && mtl::PackClearColor(to, probe, texel) &&
            ReadPixels(c0, x, y, width, height, image))
        {
            // The rectangle is cut to the destination's size. Rows and columns beyond it are read
            // back but not converted.
            const uint32_t w = std::min<uint32_t>(static_cast<uint32_t>(width), dst->texture->Width());
            const uint32_t h = std::min<uint32_t>(static_cast<uint32_t>(height), dst->texture->Height());
            std::vector<unsigned char> converted(size_t(toInfo.bytesPerBlock) * w * h);
            for (uint32_t row = 0; row < h; ++row)
                for (uint32_t col = 0; col < w; ++col)
                {
                    mtl::ClearColor c;
                    // The row step is the length that ReadPixels reported, and the texel step is
                    // the source format's size. The output below is packed tightly in the
                    // destination's own texel size.
                    DecodeTexel(from, pixels.data() + size_t(image.rowBytes) * row + size_t(fromInfo.bytesPerBlock) * col, c);
                    mtl::PackClearColor(to, c, converted.data() + (size_t(row) * w + col) * toInfo.bytesPerBlock);
                }
            dst->texture->ReplaceRegion(mtl::MakeRegion(0, 0, w, h), 0, 0, converted.data(), size_t(toInfo.bytesPerBlock) * w, converted.size());
        }
        EnsureCommandBuffer();
    }
    m_PassOpen = false;
    InvalidateState();
}

// ---- compute ---------------------------------------------------------------------------------
ComputeBufferMetal::ComputeBufferMetal(mtl::Device* device, metal::DeferredChunkQueue* deferred, size_t count, size_t stride, uint32_t flags)
    : BufferMetal(device, deferred,
                  [count, stride] {
                      BufferDesc desc;
                      desc.size = count * stride;
                      desc.updateMode = kGfxBufferModeDynamic;
                      return desc;
                  }(),
                  nullptr, false, true)
{
    // Only these buffers carry a counter, and SetComputeBufferCounter does nothing for any other.
    hasCounter = (flags & 6) != 0; // append or counter buffers
    // Both the counter and the elements start at zero, so a shader that reads before anything is
    // written sees zeros.
    if (storage.contents != nullptr)
        std::memset(storage.contents, 0, storage.size);
}

ComputeBufferMetal::~ComputeBufferMetal()
{
    // Gives up the references to the command buffers that last wrote here. Releasing them does not
    // wait for the GPU.
    mtl::SafeRelease(lastWriter);
    mtl::SafeRelease(counterWriter);
}

ComputeBufferMetal* GfxDeviceMetal::ComputeBuffer(ComputeBufferID id)
{
    auto it = m_ComputeBuffers.find(id);
    return it != m_ComputeBuffers.end() ? it->second : nullptr;
}

void GfxDeviceMetal::CreateComputeBuffer(ComputeBufferID id, size_t count, size_t stride, uint32_t flags)
{
    // The division tests the total size without overflowing: with a stride of 16 the largest count
    // is 268435455. An ID already in use is left alone, so the first buffer stays. A refused
    // request shows only in later lookups finding nothing.
    if (id == 0 || count == 0 || stride == 0 || count > (UINT32_MAX - 4) / stride || ComputeBuffer(id) != nullptr)
        return;
    ComputeBufferMetal* b = new ComputeBufferMetal(m_Device, &m_Deferred, count, stride, flags);
    // When no storage could be made, the ID is never entered in the map, so the other functions
    // treat it as unknown.
    if (b->storage.buffer == nullptr)
    {
        delete b;
        return;
    }
    char label[32];
    std::snprintf(label, sizeof(label), "Compute_%d", static_cast<int>(id));
    SetBufferName(b, label);
    m_ComputeBuffers[id] = b;
}

void GfxDeviceMetal::DestroyComputeBuffer(ComputeBufferID id)
{
    auto it = m_ComputeBuffers.find(id);
    if (it == m_ComputeBuffers.end())
        return;
    delete it->second;
    m_ComputeBuffers.erase(it);
}

void* GfxDeviceMetal::GetNativeComputeBuffer(ComputeBufferID id)
{
    ComputeBufferMetal* b = ComputeBuffer(id);
    if (b == nullptr)
        return nullptr;
    // Marks the buffer as used in the current frame, since the caller may use the native buffer in
    // work that this device does not see.
    b->Stamp(metal::FrameNumber().load());
    return RetainedAutoreleased(b->storage.buffer);
}

void GfxDeviceMetal::WaitForWriter(ComputeBufferMetal* b, mtl::CommandBuffer*& writer)
{
    // Sends the current command buffer off in mid-frame. Every encoder has to end first, and a new
    // buffer is opened at once so that the frame can go on recording.
    auto commitAndRenew = [this](bool wait) {
        EndRenderPass();
        EndEncoder();
        EndComputeEncoder();
        m_PassOpen = false;
        m_Scratch->CloseCurrent();
        if (m_Command.commandBuffer != nullptr)
        {
            m_Command.commandBuffer->Commit();
            if (wait)
                m_Command.commandBuffer->WaitUntilCompleted();
            m_Command.commandBuffer->Release();
            m_Command.commandBuffer = nullptr;
        }
        EnsureCommandBuffer();
    };
    // Returns once the GPU has finished writing the buffer, so the CPU may touch its memory. The
    // writer is passed by reference because the field itself is released and set to null at the
    // end.
    if (writer != nullptr)
    {
        // Not committed yet: it is the frame's current buffer, which goes to the GPU now.
        if (writer->Status() < mtl::CommandBufferStatusCommitted)
        {
            // The pending write is part of the buffer being committed now, so the mark is cleared
            // to keep the second check below from committing again.
            b->pendingWrite = false;
            commitAndRenew(false);
        }
        // A buffer that failed ends the loop too, because Metal's error status ranks above the
        // completed one.
        while (writer->Status() < mtl::CommandBufferStatusCompleted)
            writer->WaitUntilCompleted();
    }
    // Here a write is marked without an uncommitted writer to wait for, so the current command
    // buffer is committed and waited on instead.
    if (b->pendingWrite)
    {
        commitAndRenew(true);
        b->pendingWrite = false;
    }
    mtl::SafeRelease(writer);
    writer = nullptr;
}

void GfxDeviceMetal::SetComputeBufferData(ComputeBufferID id, const void* data, size_t size)
{
    ComputeBufferMetal* b = ComputeBuffer(id);
    if (b == nullptr || data == nullptr)
        return;
    // Counter and elements live in the same storage, so writes to either have to be finished
    // before it is written or copied.
    WaitForWriter(b, b->lastWriter);
    WaitForWriter(b, b->counterWriter);
    // Written like any dynamic buffer: storage a dispatch or draw of the frame may still read is
    // left to it, and the write goes to a fresh region that starts as a copy.
    const size_t length = std::min(size, static_cast<size_t>(b->m_Desc.size));
    if (unsigned char* p = b->BeginWrite(b->dataOffset, length); p != nullptr)
        std::memcpy(p, data, length);
    b->FinishWrite(metal::FrameNumber().load());
}

void GfxDeviceMetal::GetComputeBufferData(ComputeBufferID id, void* destination, size_t size)
{
    ComputeBufferMetal* b = ComputeBuffer(id);
    if (b == nullptr || destination == nullptr)
        return;
    WaitForWriter(b, b->lastWriter);
    // Elements start at dataOffset, after the space for the counter, and the length is cut to what
    // lies behind that offset. Asking for more copies what is there and leaves the rest of the
    // destination untouched.
    std::memcpy(destination, b->storage.contents + b->dataOffset, std::min<size_t>(size, b->storage.size - b->dataOffset));
}

void GfxDeviceMetal::SetComputeBufferCounter(ComputeBufferID id, uint32_t value)
{
    ComputeBufferMetal* b = ComputeBuffer(id);
    if (b == nullptr || !b->hasCounter)
        return;
    WaitForWriter(b, b->counterWriter);
    // The counter is the first 32-bit word of the storage, in front of the elements.
    std::memcpy(b->storage.contents, &value, 4);
    b->Stamp(metal::FrameNumber().load());
}

void GfxDeviceMetal::CopyComputeBufferCount(ComputeBufferID source, ComputeBufferID destination, uint32_t destinationOffset)
{
    ComputeBufferMetal* s = ComputeBuffer(source);
    ComputeBufferMetal* d = ComputeBuffer(destination);
    if (s == nullptr || d == nullptr)
        return;
    EndRenderPass();
    EndEncoder();
    EndComputeEncoder();
    m_PassOpen = false;
    EnsureCommandBuffer();
    mtl::BlitCommandEncoder* blit = m_Command.commandBuffer->MakeBlitCommandEncoder();
    // Copies the 4 bytes of the counter from the start of the source's storage. The destination
    // offset counts from its first element, so dataOffset is added to step over its own counter
    // space.
    blit->CopyFromBuffer(s->storage.buffer, s->storage.offset, d->storage.buffer, d->storage.offset + d->dataOffset + destinationOffset, 4);
    blit->EndEncoding();
    const uint32_t frame = metal::FrameNumber().load();
    s->Stamp(frame);
    d->Stamp(frame);
    // The count arrives only when the GPU runs this blit. Mark and writer make a later CPU access
    // wait for it, and the command buffer is retained because the device drops its own reference
    // when it commits.
    d->pendingWrite = true;
    mtl::SafeRelease(d->lastWriter);
    d->lastWriter = mtl::Retained(m_Command.commandBuffer);
}

void GfxDeviceMetal::SetRandomWriteTarget(int index, TextureID texture, ComputeBufferID buffer)
{
    // The cast turns a negative index into a very large number, so one comparison accepts exactly
    // 0 to 7.
    if (static_cast<unsigned>(index) > 7)
    {
        WarningString("Random write target index out of bounds");
        return;
    }
    // Both tables are written each time, and the two wrappers pass 0 for the kind they do not set.
    // Binding a texture therefore removes a buffer from the same slot, and the other way round.
    m_RandomWriteTextures[index] = texture;
    m_RandomWriteBuffers[index] = buffer;
    m_RandomWriteMax = std::max(m_RandomWriteMax, index);
}

void GfxDeviceMetal::SetRandomWriteTargetTexture(int index, TextureID texture) { SetRandomWriteTarget(index, texture, 0); }

void GfxDeviceMetal::SetRandomWriteTargetBuffer(int index, ComputeBufferID buffer) { SetRandomWriteTarget(index, 0, buffer); }

void GfxDeviceMetal::ClearRandomWriteTargets()
{
    std::memset(m_RandomWriteTextures, 0, sizeof(m_RandomWriteTextures));
    std::memset(m_RandomWriteBuffers, 0, sizeof(m_RandomWriteBuffers));
    m_RandomWriteMax = -1;
}

mtl::ComputePipelineState* GfxDeviceMetal::GetComputePipeline(mtl::Function* function)
{
    auto it = m_ComputePipelineCache.find(function);
    // A null state is returned from the cache as well. A function that failed once is not tried
    // again, and its error is printed a single time.
    if (it != m_ComputePipelineCache.end())
        return it->second;
    mtl::ComputePipelineDescriptor* d = static_cast<mtl::ComputePipelineDescriptor*>(mtl::ClassNamed("MTLComputePipelineDescriptor")->New());
    d->SetComputeFunction(function);
    mtl::Error* error = nullptr;
    mtl::ComputePipelineState* state = m_Device->NewComputePipelineStateWithDescriptor(*d, &error);
    d->Release();
    if (state == nullptr)
    {
        const std::string text = "Metal: Error creating compute pipeline state: " + (error ? error->localizedDescription : std::string()) + "\n" +
                                 (error ? error->localizedFailureReason : std::string());
        PrintToConsole("%s", text.c_str());
    }
    // The node holds one reference to the function and one to the state (also a failed one).
    m_ComputePipelineCache.emplace(mtl::Retained(function), state);
    return state;
}

ComputeProgramHandle GfxDeviceMetal::CreateComputeProgram(const uint8_t* code, size_t size)
{
    // The blob: source text, then the threadgroup size x, y, z (32-bit each).
    if (!GetGraphicsCapabilities().hasComputeShaders || code == nullptr || size < 12)
        return nullptr;
    // The sizes are the last 12 bytes, so a blob of 500 bytes holds 488 bytes of source followed
    // by the three sizes. The copy is needed because that position may not be aligned for 32-bit
    // reads.
    uint32_t groups[3];
    std::memcpy(groups, code + size - 12, sizeof(groups));
    mtl::Library* library = CompileMetalLibrary(m_Device, reinterpret_cast<const char*>(code), size - 12, false);
    if (library == nullptr)
    {
        PrintToConsole("Metal: Failed to create compute library\n");
        return nullptr;
    }
    mtl::Function* function = library->NewFunctionWithName("computeMain");
    library->Release();
    if (function == nullptr)
    {
        PrintToConsole("Metal: Failed to get shader entry point\n");
        return nullptr;
    }
    mtl::ComputePipelineState* state = GetComputePipeline(function);
    function->Release(); // the cache keeps its own reference
    if (state == nullptr)
        return nullptr;
    ComputeProgramMetal* program = new ComputeProgramMetal();
    // The program holds a reference of its own besides the one in the cache. DestroyComputeProgram
    // gives back both.
    program->pipeline = mtl::Retained(state);
    std::memcpy(program->threadGroupSize, groups, sizeof(groups));
    // The product is taken in 64 bits: 2048 x 2048 x 1024 is 2^32, which would wrap to 0 in 32
    // bits and pass the test.
    const uint64_t threads = uint64_t(groups[0]) * groups[1] * groups[2];
    if (threads > state->MaxTotalThreadsPerThreadgroup())
    {
        PrintToConsole("%s", ("Metal: Compute shader has " + std::to_string(threads) +
                              " threads in a threadgroup which is more than the supported max of " +
                              std::to_string(state->MaxTotalThreadsPerThreadgroup()) + " in this device\n")
                                 .c_str());
        // Destroying the program through a local handle also removes the pipeline from the cache,
        // so nothing of the refused shader remains.
        ComputeProgramHandle handle = program;
        DestroyComputeProgram(handle);
        return nullptr;
    }
    return program;
}

void GfxDeviceMetal::DestroyComputeProgram(ComputeProgramHandle& handle)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle);
    if (program == nullptr)
        return;
    // The device must not keep pointing at a program that is about to be deleted, since
    // ApplyComputeResources would use it.
    if (m_ComputeProgram == program)
        m_ComputeProgram = nullptr;
    for (auto it = m_ComputePipelineCache.begin(); it != m_ComputePipelineCache.end();)
    {
        if (it->second == program->pipeline)
        {
            if (m_CurrentComputePipeline == it->second)
                m_CurrentComputePipeline = nullptr;
            // The cache holds one reference to the function and one to the state, so both go
            // before the entry is erased. Erasing by iterator gives the next position, which keeps
            // the loop valid.
            mtl::SafeRelease(it->first);
            mtl::SafeRelease(it->second);
            it = m_ComputePipelineCache.erase(it);
        }
        else
            ++it;
    }
    // Comes after the loop, which compares the cached states with this pointer.
    mtl::SafeRelease(program->pipeline);
    mtl::SafeRelease(program->function);
    mtl::SafeRelease(program->library);
    delete program;
    handle = nullptr;
}

void GfxDeviceMetal::SetComputeProgram(ComputeProgramHandle handle)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle);
    if (program == nullptr)
        return;
    EndRenderPass();
    EndComputeEncoder();
    EnsureCommandBuffer();
    // Each call opens a new compute encoder, so whatever was bound on the previous one is gone and
    // has to be bound again.
    m_Command.computeEncoder = m_Command.commandBuffer->MakeComputeCommandEncoder();
    InvalidateState();
    m_ComputeProgram = program;
    // The new encoder has no pipeline set. The null makes the next comparison in
    // ApplyComputeResources or PrepareDispatch fail, so the pipeline is sent to it.
    m_CurrentComputePipeline = nullptr;
}

void GfxDeviceMetal::WriteComputeConstants(int count, ConstantBufferHandle*, uint32_t, const uint8_t* data, const uint32_t* sizes,
                                           const uint32_t* offsets, const int* bindPoints)
{
    if (count <= 0 || data == nullptr || sizes == nullptr || offsets == nullptr || bindPoints == nullptr)
        return;
    metal::MetalConstantStream& stream = *m_Constants;
    bool any = false;
    // A negative bind point marks a block that the shader does not use. When all are negative, no
    // space is reserved.
    for (int i = 0; i < count; ++i)
        any |= bindPoints[i] >= 0;
    if (any)
    {
        // The whole block is reserved (and moved to a fresh chunk when it does not fit)
        // before any byte is written.
        stream.MarkBound();
        stream.BeginBlock();
        for (int i = 0; i < count; ++i)
            if (bindPoints[i] >= 0)
                stream.ReserveSlot(0, sizes[i], bindPoints[i]);
        stream.EnsureCapacity();
        for (int i = 0; i < count; ++i)
        {
            if (bindPoints[i] < 0)
                continue;
            unsigned char* slot = stream.SlotPointer(0, bindPoints[i]);
            if (slot != nullptr)
                std::memcpy(slot, data + offsets[i], sizes[i]);
            mtl::Buffer* buffer = nullptr;
            size_t offset = 0;
            // The buffer is asked for only after the space is fixed, because making room can move
            // the block to another chunk and so change both buffer and offset.
            if (stream.SlotBinding(0, bindPoints[i], &buffer, &offset))
                BindBuffer(0, buffer, offset, bindPoints[i]);
        }
    }
    stream.MarkBound();
}

void GfxDeviceMetal::ApplyComputeResources(int textureCount, const TextureID* textures, const TextureDimension*, const int* units, const uint32_t*,
                                           int bufferCount, const ComputeBufferID* buffers, const int* bindings, const int64_t*, int randomWriteCount,
                                           const TextureID* randomWriteTextures, const ComputeBufferID* randomWriteBuffers,
                                           const int* randomWriteBindings, const int64_t*)
{
    if (m_ComputeProgram == nullptr)
        return;
    // A dispatch ends its encoder, so the second one with the same program arrives here without an
    // encoder and gets a new one.
    if (m_Command.computeEncoder == nullptr)
        SetComputeProgram(m_ComputeProgram);
    mtl::ComputeCommandEncoder* enc = m_Command.computeEncoder;
    if (m_ComputeProgram->pipeline != m_CurrentComputePipeline)
    {
        enc->SetComputePipelineState(m_ComputeProgram->pipeline);
        m_CurrentComputePipeline = m_ComputeProgram->pipeline;
    }
    for (int i = 0; i < textureCount && textures != nullptr && units != nullptr; ++i)
        if (textures[i] != 0)
        {
            // The unit is in the low 16 bits, so 0x10003 binds unit 3. The same number fills both
            // of the binding's index fields.
            const GfxTextureBinding b{ static_cast<uint32_t>(units[i] & 0xFFFF), static_cast<uint32_t>(units[i] & 0xFFFF), textures[i] };
            SetTextures(kShaderNone, 1, &b);
        }
    for (int i = 0; i < bufferCount && buffers != nullptr && bindings != nullptr; ++i)
        BindComputeBuffer(buffers[i], bindings[i], 0, false);
    for (int i = 0; i < randomWriteCount && randomWriteBindings != nullptr; ++i)
    {
        // The top bit is masked off to get the slot: 0x80000002 binds slot 2. A texture wins over
        // a buffer when both are given for one entry.
        if (randomWriteTextures != nullptr && randomWriteTextures[i] != 0)
            BindTexture(kShaderNone, randomWriteBindings[i] & 0x7FFFFFFF, randomWriteBindings[i] & 0x7FFFFFFF, randomWriteTextures[i]);
        else if (randomWriteBuffers != nullptr)
            BindComputeBuffer(randomWriteBuffers[i], randomWriteBindings[i], 0, true);
    }
}

void GfxDeviceMetal::PrepareDispatch(ComputeProgramMetal* program)
{
    // Covers a dispatch that comes without ApplyComputeResources before it. When that call did
    // run, encoder and pipeline are already set and nothing is repeated, so its bindings stay.
    if (m_Command.computeEncoder == nullptr)
        SetComputeProgram(program);
    if (program->pipeline != m_CurrentComputePipeline)
    {
        m_Command.computeEncoder->SetComputePipelineState(program->pipeline);
        m_CurrentComputePipeline = program->pipeline;
    }
}

void GfxDeviceMetal::DispatchComputeProgram(ComputeProgramHandle handle, uint32_t x, uint32_t y, uint32_t z)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle);
    if (program == nullptr)
        return;
    PrepareDispatch(program);
    // The first size counts groups and the second the threads in each: x = 16 with a group size of
    // 8 runs 128 threads across.
    m_Command.computeEncoder->DispatchThreadgroups({ x, y, z }, { program->threadGroupSize[0], program->threadGroupSize[1], program->threadGroupSize[2] });
    // Ending the encoder here leaves the command buffer free for a render or blit encoder, but it
    // also drops the bindings. Resources have to be applied again before the next dispatch.
    EndComputeEncoder();
}

void GfxDeviceMetal::DispatchComputeProgramIndirect(ComputeProgramHandle handle, ComputeBufferID args, uint32_t argsOffset)
{
    ComputeProgramMetal* program = static_cast<ComputeProgramMetal*>(handle);
    size_t offset = 0;
    ComputeBufferMetal* argBuffer = program != nullptr ? IndirectArguments(args, argsOffset, &offset) : nullptr;
    if (argBuffer == nullptr)
        return;
    PrepareDispatch(program);
    const mtl::Size threads{ program->threadGroupSize[0], program->threadGroupSize[1], program->threadGroupSize[2] };
    // With support for indirect arguments the GPU reads the group counts itself when it gets
    // there. Otherwise the counts are read by the CPU now, while the command is being recorded.
    if (GetMetalCaps().hasIndirectArguments)
        m_Command.computeEncoder->DispatchThreadgroupsIndirect(argBuffer->storage.buffer, offset, threads);
    else if (offset <= argBuffer->storage.buffer->Length() && argBuffer->storage.buffer->Length() - offset >= 12)
    {
        // Three 32-bit counts take 12 bytes, and the test above makes sure that they fit: offset 4
        // in a buffer of 16 bytes just does. Comparing the offset first keeps the unsigned
        // subtraction from wrapping. If they do not fit, nothing is dispatched.
        uint32_t groups[3];
        std::memcpy(groups, static_cast<const unsigned char*>(argBuffer->storage.buffer->Contents()) + offset, sizeof(groups));
        m_Command.computeEncoder->DispatchThreadgroups({ groups[0], groups[1], groups[2] }, threads);
    }
    EndComputeEncoder();
}
