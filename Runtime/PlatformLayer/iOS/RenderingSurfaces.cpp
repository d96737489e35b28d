#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"

#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/opengles/BlitProgramGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"

#include <algorithm>

namespace renderingsurfaces_detail
{
int SelectedAPI()
{
    const GfxDeviceSetupServices& s = GetGfxDeviceSetupServices();
    return s.selectedRenderingAPI != nullptr ? s.selectedRenderingAPI() : 0;
}

// The screen manager's lower-resolution blit texture; 0 when none is installed.
TextureID BlitTexture()
{
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    return s.lowerResBlitTexture != nullptr ? s.lowerResBlitTexture() : 0;
}

void ResetDummy(RenderSurfaceBase* s, bool color, const RenderSurfaceDesc& desc)
{
    s->textureID = 0;
    s->width = desc.width;
    s->height = desc.height;
    s->samples = 1;
    s->flags = kSurfaceCreateNeverUsed;
    s->dim = kTexDim2D;
    s->colorSurface = color ? 1 : 0;
    s->backBuffer = desc.backBuffer ? 1 : 0;
}

// A Metal surface's real copy holds references of its own to the shell's textures (and to a
// resolve or stencil texture); they go when the surface is reset or destroyed, or the textures
// of every drawable and every former target would stay alive. Called after the surface's
// texture ID was deleted.
void ReleaseMetalTextures(RenderSurfaceBase* surface)
{
    GfxDevice* executing = GetExecutingGfxDevice();
    GfxDevice* main = GetMainGfxDevice();
    if (executing == nullptr || main == nullptr || executing->GetRenderer() != kRendererMetal)
        return;
    RenderSurfaceBase* real = main->GetDeviceSurface(surface);
    surface->textureID = 0;
    if (real == nullptr)
        return;
    real->textureID = 0;
    executing->DestroySurfaceOnDevice(real);
}

// The blit's target: the shell's system colour and depth surfaces, their previous contents not
// needed (load action 2).
RenderTargetBinding SystemTargets(RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    RenderTargetBinding binding;
    binding.color[0] = systemColor;
    binding.colorCount = 1;
    binding.depth = systemDepth;
    binding.cubemapFace = -1;
    binding.colorLoadAction[0] = 2;
    binding.depthLoadAction = 2;
    return binding;
}

// Metal: the blit texture names the source's resolved texels (its resolve texture, else its
// texture) with a negative vertical texel size, and the final blitter draws it into the system
// colour surface's texture, the frame's drawable.
void BlitToBackBufferMetal(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    GfxDevice* executing = GetExecutingGfxDevice();
    GfxDevice* main = GetMainGfxDevice();
    if (executing == nullptr || main == nullptr || executing->GetRenderer() != kRendererMetal || source == nullptr || systemColor == nullptr)
        return;
    GfxDeviceMetal* device = static_cast<GfxDeviceMetal*>(executing);
    const RenderSurfaceMetal* src = static_cast<const RenderSurfaceMetal*>(main->GetDeviceSurface(source));
    RenderSurfaceMetal* color = static_cast<RenderSurfaceMetal*>(main->GetDeviceSurface(systemColor));
    RenderSurfaceBase* depth = systemDepth != nullptr ? main->GetDeviceSurface(systemDepth) : nullptr;
    // Without the blit texture there is nothing to sample the source through.
    TextureID blit = BlitTexture();
    if (blit == 0 || src == nullptr || color == nullptr)
        return;
    mtl::Texture* gpu = src->resolveTexture != nullptr ? src->resolveTexture : src->texture;
    const RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    if (services.setBlitTextureSize != nullptr && src->width > 0 && src->height > 0)
        services.setBlitTextureSize(src->width, src->height, 1.0f / src->width, -1.0f / src->height);
    device->RegisterSystemTexture(&blit, gpu);
    device->SetRenderTargets(SystemTargets(color, depth));
    device->SetFinalBlitDestination(color->texture);
    device->FinalBlit(blit);
    // The encoded draw holds the drawable's texture; the blitter lets go of it, so that no
    // drawable outlives its frame.
    device->SetFinalBlitDestination(nullptr);
}
} // namespace renderingsurfaces_detail

RenderingSurfaceServices& GetRenderingSurfaceServices()
{
    static RenderingSurfaceServices services;
    return services;
}

bool EngineDisableDepthAndStencilBuffers()
{
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    return s.disableDepthAndStencilBuffers != nullptr && s.disableDepthAndStencilBuffers();
}

int EngineDesiredMSAASampleCount(int defaultSamples)
{
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    int samples = defaultSamples;
    if (s.hasQualitySettings != nullptr && s.hasQualitySettings() && s.qualityAntiAliasing != nullptr)
        samples = s.qualityAntiAliasing();
    return std::max(0, std::min(samples, 4));
}

bool EngineSRGBRequested()
{
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    return s.linearColorSpace != nullptr && s.linearColorSpace();
}

bool EngineIsScreenshotRequested()
{
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    return s.screenshotRequested != nullptr && s.screenshotRequested();
}

void EngineCaptureScreenshot()
{
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    if (s.captureScreenshot != nullptr)
        s.captureScreenshot();
}

RenderSurfaceBase* EngineCreateRenderSurfaceGLES(RenderSurfaceBase* surface, bool color, uint32_t glTexture, uint32_t glRenderbuffer, int format,
                                                 const RenderSurfaceDesc& desc)
{
    GfxDeviceGLES* device = GetExecutingGfxDeviceGLES();
    if (device == nullptr)
        return nullptr;
    RenderSurfaceBase* s = device->CreateBackBufferSurface(surface, color, glTexture, glRenderbuffer, format, desc.width, desc.height, desc.samples);
    s->backBuffer = desc.backBuffer ? 1 : 0;
    return s;
}

RenderSurfaceBase* EngineCreateDummySurface(RenderSurfaceBase* surface, bool color, const RenderSurfaceDesc& desc)
{
    using namespace renderingsurfaces_detail;
    GfxDevice* executing = GetExecutingGfxDevice();
    if (surface != nullptr)
    {
        if (surface->textureID != 0 && executing != nullptr)
            executing->DeleteTexture(surface->textureID);
        ReleaseMetalTextures(surface);
        ResetDummy(surface, color, desc);
        return surface;
    }
    const int api = SelectedAPI();
    if (api == 2 || api == 3)
    {
        GfxDeviceGLES* device = GetExecutingGfxDeviceGLES();
        if (device == nullptr)
            return nullptr;
        RenderSurfaceBase* s = device->CreatePlaceholderSurface(color, desc.width, desc.height);
        ResetDummy(s, color, desc);
        return s;
    }
    if (api == 4)
    {
        const RenderingSurfaceServices& services = GetRenderingSurfaceServices();
        return services.createMetalDummySurface != nullptr ? services.createMetalDummySurface(color, desc) : nullptr;
    }
    return nullptr;
}

void EngineDestroyRenderSurface(RenderSurfaceBase* surface)
{
    if (surface == nullptr)
        return;
    GfxDevice* executing = GetExecutingGfxDevice();
    if (surface->textureID != 0 && executing != nullptr)
        executing->DeleteTexture(surface->textureID);
    renderingsurfaces_detail::ReleaseMetalTextures(surface);
    if (GfxDeviceGLES* device = GetExecutingGfxDeviceGLES())
    {
        // The GL objects are the shell's; only the record's shared counter is ours.
        RenderSurfaceGLES* s = static_cast<RenderSurfaceGLES*>(surface);
        ORVEX_DELETE(s->refCount, kMemGfxDevice);
        s->refCount = nullptr;
        (void)device;
    }
    if (GfxDevice* main = GetMainGfxDevice())
        main->FreeSurfaceRecord(surface);
}

void EngineSetBackBuffer(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    using namespace renderingsurfaces_detail;
    RenderTargetBinding binding;
    binding.colorCount = color != nullptr ? 1 : 0;
    binding.cubemapFace = -1;
    // Handed to the back end directly, past the device's validation.
    if (SelectedAPI() == 4)
    {
        // Metal: the device's current render-target setup, its viewport and scissor the colour
        // surface's size. A threaded device names its own records of the shell's surfaces.
        GfxDevice* executing = GetExecutingGfxDevice();
        GfxDevice* main = GetMainGfxDevice();
        if (executing == nullptr || main == nullptr || executing->GetRenderer() != kRendererMetal)
            return;
        binding.color[0] = main->GetDeviceSurface(color);
        binding.depth = main->GetDeviceSurface(depth);
        executing->ApplyRenderTargets(binding);
        return;
    }
    GfxDeviceGLES* device = GetExecutingGfxDeviceGLES();
    if (device == nullptr)
        return;
    binding.color[0] = color;
    binding.depth = depth;
    device->GetFramebufferCache().RequestSetup(binding);
}

void EngineReleaseSurfaceFromCameras(RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    if (GfxDeviceGLES* device = GetExecutingGfxDeviceGLES())
        device->GetGL().gl.glFinish();
    const RenderingSurfaceServices& s = GetRenderingSurfaceServices();
    if (s.releaseCamerasTargeting != nullptr)
        s.releaseCamerasTargeting(color, depth);
}

void EngineBlitToBackBuffer(RenderSurfaceBase* source, RenderSurfaceBase* systemColor, RenderSurfaceBase* systemDepth)
{
    using namespace renderingsurfaces_detail;
    if (SelectedAPI() == 4)
    {
        BlitToBackBufferMetal(source, systemColor, systemDepth);
        return;
    }
    GfxDeviceGLES* device = GetExecutingGfxDeviceGLES();
    GfxDevice* main = GetMainGfxDevice();
    if (device == nullptr || main == nullptr || source == nullptr)
        return;
    source = main->GetDeviceSurface(source);
    systemColor = main->GetDeviceSurface(systemColor);
    systemDepth = main->GetDeviceSurface(systemDepth);
    // Without the blit texture there is nothing to sample the source through.
    const TextureID blit = BlitTexture();
    if (blit == 0)
        return;
    TextureRecordGLES* blitRecord = QueryTextureRecordAs<TextureRecordGLES>(blit);
    if (blitRecord == nullptr)
    {
        blitRecord = ORVEX_NEW(TextureRecordGLES, kMemGfxDevice)();
        blitRecord->adopted = true; // borrows the source surface's GL texture
        SetTextureRecord(blit, blitRecord);
    }
    const TextureRecordGLES* sourceRecord = QueryTextureRecordAs<TextureRecordGLES>(source->textureID);
    blitRecord->texture = sourceRecord != nullptr ? sourceRecord->texture : 0;
    blitRecord->target = GL_TEXTURE_2D;
    blitRecord->width = source->width;
    blitRecord->height = source->height;
    const RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    if (services.setBlitTextureSize != nullptr && source->width > 0 && source->height > 0)
        services.setBlitTextureSize(source->width, source->height, 1.0f / source->width, 1.0f / source->height);

    RenderTargetBinding binding = SystemTargets(systemColor, systemDepth);
    // Bound again even when it is the setup already requested: the frame since the last blit
    // drew elsewhere with its own viewport.
    binding.flags = 0x10;
    device->SetRenderTargets(binding);
    FramebufferCacheGLES& fb = device->GetFramebufferCache();
    fb.ApplyPending();
    const float clear[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    device->ClearThroughState(true, false, false, clear, 1.0f, 0);
    const float uv[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    if (BlitProgramGLES* program = GLESGetBackBufferBlitProgram())
        program->Draw(*device, blit, uv);
}
