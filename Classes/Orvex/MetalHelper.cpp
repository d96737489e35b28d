/*
 * Builds the Metal textures of a display surface and carries its drawable through a frame.
 * Building goes layer, colour textures, depth textures, engine surfaces: the layer step picks the
 * colour format that the textures use, and binding reads the finished textures. In a frame, the
 * begin step takes a drawable and wraps its texture, the prepare step blits an off-screen target
 * into it, the present step queues it on the command buffer and the end step drops it. The texture
 * fields own one reference each, and the create steps first drop what an earlier layout left.
 */
#include "Classes/Orvex/MetalHelper.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/OrvexAppController+Rendering.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"

#include <algorithm>

namespace metalhelper_detail
{
// The renderer is checked before the downcast. With no main device, or one of another renderer,
// the result is null and the surface functions below return null too.
GfxDeviceMetal* Device()
{
    GfxDevice* device = GetMainGfxDevice();
    return device != nullptr && device->GetRenderer() == kRendererMetal ? static_cast<GfxDeviceMetal*>(device) : nullptr;
}

void Assign(mtl::Texture*& slot, mtl::Texture* texture)
{
    // Retained before the old one is released: when the slot already holds this same texture,
    // releasing first could destroy it.
    mtl::Retained(texture);
    mtl::SafeRelease(slot);
    slot = texture;
}

void Drop(mtl::Texture*& slot)
{
    mtl::SafeRelease(slot);
    slot = nullptr;
}

// The caller owns the reference it gets back, so results go straight into a slot; passing them
// through Assign would add a second reference that nothing releases.
mtl::Texture* NewTexture(mtl::Device* device, mtl::TextureDescriptor& d) { return device != nullptr ? device->NewTextureWithDescriptor(d) : nullptr; }

void (*s_Present)() = nullptr;

// The device's present hands the frame's statistics to the delegate's present callback, which
// presents every display; the frame end that follows puts the drawables into the command buffer.
void PresentDisplays(const MetalFrameStatistics&)
{
    if (s_Present != nullptr)
        s_Present();
    else
        DisplayManager::Instance().Present();
}

mtl::Device* ShellDevice() { return MetalSystemDevice(); }
} // namespace metalhelper_detail

void InitRenderingMTL()
{
    DisplayRenderingCaps& caps = GetDisplayRenderingCaps();
    GetShellStateFlags().msaaSupported = true;
    const mtl::ClassObject* descriptor = mtl::ClassNamed("MTLTextureDescriptor");
    // Texture descriptors get a usage further down only when the running system's descriptor class
    // has that property.
    caps.textureUsageSupported = descriptor != nullptr && descriptor->HasProperty("usage");
    RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    // A function installed earlier is kept.
    if (services.createMetalDummySurface == nullptr)
        services.createMetalDummySurface = &CreateDummySurfaceMTL;
}

bool SupportsSampleCountMTL(mtl::Device* device, uint32_t count)
{
    if (device != nullptr)
        return device->SupportsTextureSampleCount(count);
    // Without a device to ask, only 1 and 4 samples count as supported, so a request for 8 falls
    // back to 4 in the callers.
    return count == 1 || count == 4;
}

void CreateScreenLayerMTL(OrvexDisplaySurfaceMTL* surface)
{
    ReleaseScreenDrawableTextureMTL(surface);
    // Set before the layer check, so that the target textures have a format even for a surface
    // without a layer.
    surface->colorFormat = surface->srgb ? mtl::PixelFormatBGRA8Unorm_sRGB : mtl::PixelFormatBGRA8Unorm;
    mtl::MetalLayer* layer = surface->layer;
    if (layer == nullptr)
        return;
    // Frames present on their own, not with the system's transactions; the layer may draw off
    // the main thread; what no drawable covers shows opaque black.
    layer->presentsWithTransaction = false;
    layer->drawsAsynchronously = true;
    const float opaqueBlack[4] = { 0, 0, 0, 1 };
    std::copy(opaqueBlack, opaqueBlack + 4, layer->backgroundColor);
    layer->SetDevice(surface->device);
    layer->pixelFormat = static_cast<mtl::PixelFormat>(surface->colorFormat);
    // The drawable's texture may then be used for more than a render target, for example be read
    // or copied.
    layer->framebufferOnly = false;
    // Drawables follow the screen's pixel size.
    layer->drawableWidth = surface->systemWidth;
    layer->drawableHeight = surface->systemHeight;
}

void ReleaseScreenDrawableTextureMTL(OrvexDisplaySurfaceMTL* surface)
{
    metalhelper_detail::Drop(surface->systemColorTexture);
}

void CreateTargetTexturesMTL(OrvexDisplaySurfaceMTL* surface)
{
    using namespace metalhelper_detail;
    // Starting from empty slots matters beyond freeing memory: the null checks below decide what
    // still has to be made.
    DestroyTargetTexturesMTL(surface);
    const bool usage = GetDisplayRenderingCaps().textureUsageSupported;
    const mtl::PixelFormat format = static_cast<mtl::PixelFormat>(surface->colorFormat);
    // The engine needs a colour texture of its own when its size differs from the screen's or a
    // pixel buffer must receive the image. On a 16 x 8 screen an 8 x 4 target gets one here, while
    // a 16 x 8 target without a cache gets none.
    if (surface->targetWidth != surface->systemWidth || surface->targetHeight != surface->systemHeight || surface->useTextureCache)
    {
        if (surface->useTextureCache && CreateSurfaceCacheTarget(surface))
            Assign(surface->targetColorTexture, GetMetalTextureFromCVTextureCache(surface->textureCacheTexture));
        // Without a cache the target falls back to a plain texture.
        if (surface->textureCache == nullptr)
        {
            mtl::TextureDescriptor d;
            d.textureType = mtl::TextureType2D;
            d.width = surface->targetWidth;
            d.height = surface->targetHeight;
            d.depth = 1;
            d.pixelFormat = format;
            d.arrayLength = 1;
            d.mipmapLevelCount = 1;
            if (usage)
                d.usage = mtl::TextureUsageShaderRead | mtl::TextureUsageShaderWrite | mtl::TextureUsageRenderTarget;
            surface->targetColorTexture = NewTexture(surface->device, d);
        }
        if (surface->targetColorTexture != nullptr)
            surface->targetColorTexture->SetLabel("targetColorRT");
    }
    if (surface->msaaSamples > 1)
    {
        mtl::TextureDescriptor d;
        d.textureType = mtl::TextureType2DMultisample;
        d.width = surface->targetWidth;
        d.height = surface->targetHeight;
        d.pixelFormat = format;
        d.sampleCount = static_cast<uint32_t>(surface->msaaSamples);
        if (usage)
            d.usage = mtl::TextureUsageShaderRead | mtl::TextureUsageRenderTarget;
        // With 8 samples asked for on a device that offers 1, 2 and 4, the texture gets 4. The
        // surface's msaaSamples stays at 8, so the depth textures have to repeat this same
        // fallback.
        if (!SupportsSampleCountMTL(surface->device, d.sampleCount))
            d.sampleCount = 4;
        surface->targetAAColorTexture = NewTexture(surface->device, d);
        if (surface->targetAAColorTexture != nullptr)
            surface->targetAAColorTexture->SetLabel("targetAAColorRT");
        // A target of another size, or one backed by the cache, already has its single-sampled
        // texture and resolves into that. The one made here counts as off-screen too: the frame
        // begin leaves the engine's surface alone and the present blits it.
        if (surface->targetColorTexture == nullptr)
        {
            // Screen-size rendering: the resolve target.
            mtl::TextureDescriptor single;
            single.width = d.width;
            single.height = d.height;
            single.pixelFormat = d.pixelFormat;
            single.usage = d.usage;
            single.textureType = mtl::TextureType2D;
            single.sampleCount = 1;
            surface->targetColorTexture = NewTexture(surface->device, single);
        }
    }
}

void DestroyTargetTexturesMTL(OrvexDisplaySurfaceMTL* surface)
{
    using namespace metalhelper_detail;
    // For a cache-backed target this slot holds its own reference, taken through Assign, apart
    // from what the cache objects hold; both have to go.
    Drop(surface->targetColorTexture);
    Drop(surface->targetAAColorTexture);
    ReleaseSurfaceCacheTarget(surface);
}

void CreateDepthTexturesMTL(OrvexDisplaySurfaceMTL* surface)
{
    using namespace metalhelper_detail;
    DestroyDepthTexturesMTL(surface);
    // Depth and stencil are two separate textures, filled in by the same loop. They take the size
    // and sample count of the colour target, since the attachments of one Metal render pass must
    // agree on sample count.
    const mtl::PixelFormat formats[2] = { mtl::PixelFormatDepth32Float, mtl::PixelFormatStencil8 };
    mtl::Texture** slots[2] = { &surface->depthTexture, &surface->stencilTexture };
    surface->depthFormat = mtl::PixelFormatDepth32Float;
    for (int i = 0; i < 2; ++i)
    {
        mtl::TextureDescriptor d;
        d.textureType = mtl::TextureType2D;
        d.pixelFormat = formats[i];
        d.width = surface->targetWidth;
        d.height = surface->targetHeight;
        d.mipmapLevelCount = 1;
        if (GetDisplayRenderingCaps().textureUsageSupported)
            d.usage = mtl::TextureUsageRenderTarget;
        if (surface->msaaSamples > 1)
        {
            d.textureType = mtl::TextureType2DMultisample;
            d.sampleCount = static_cast<uint32_t>(surface->msaaSamples);
            // The same fallback as for the colour texture; a different count here would make the
            // pair unusable together.
            if (!SupportsSampleCountMTL(surface->device, d.sampleCount))
                d.sampleCount = 4;
        }
        *slots[i] = NewTexture(surface->device, d);
    }
}

void DestroyDepthTexturesMTL(OrvexDisplaySurfaceMTL* surface)
{
    metalhelper_detail::Drop(surface->depthTexture);
    metalhelper_detail::Drop(surface->stencilTexture);
}

void BindEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface)
{
    // The engine's surfaces are described at the target's size and the system's at the screen's,
    // and the two may differ.
    const RenderSurfaceDesc target = TargetSurfaceDesc(*surface);
    const RenderSurfaceDesc screen = ScreenSurfaceDesc(*surface);
    // With a multisampled texture the engine draws into that one and resolves into the
    // single-sampled one; without it, the plain target is drawn to directly.
    if (surface->targetAAColorTexture != nullptr)
        surface->engineColorBuffer = EngineCreateColorSurfaceMTL(surface->engineColorBuffer, surface->targetAAColorTexture, surface->targetColorTexture, target);
    else if (surface->targetColorTexture != nullptr)
        surface->engineColorBuffer = EngineCreateColorSurfaceMTL(surface->engineColorBuffer, surface->targetColorTexture, nullptr, target);
    else
    {
        // Its texture arrives with each drawable.
        surface->engineColorBuffer = EngineCreateDummySurface(surface->engineColorBuffer, true, screen);
    }
    surface->engineDepthBuffer = EngineCreateDepthSurfaceMTL(surface->engineDepthBuffer, surface->depthTexture, surface->stencilTexture, target);
    // The system pair starts without storage: the frame begin puts the drawable's texture under
    // the colour surface.
    surface->systemColorBuffer = EngineCreateDummySurface(surface->systemColorBuffer, true, screen);
    surface->systemDepthBuffer = EngineCreateDummySurface(surface->systemDepthBuffer, false, screen);
}

void ReleaseEngineSurfacesMTL(OrvexDisplaySurfaceMTL* surface)
{
    // Addresses of the fields rather than their values, so that the loop can also clear them and a
    // later build starts with new surfaces.
    RenderSurfaceBase** handles[] = { &surface->engineColorBuffer, &surface->engineDepthBuffer, &surface->systemColorBuffer, &surface->systemDepthBuffer };
    for (RenderSurfaceBase** h : handles)
    {
        EngineDestroyRenderSurface(*h);
        *h = nullptr;
    }
}

void BeginDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface)
{
    // A drawable still held from a frame that was not ended is given back before the next one is
    // asked for.
    if (surface->drawable != nullptr)
    {
        surface->drawable->Release();
        surface->drawable = nullptr;
    }
    if (surface->layer == nullptr)
        return;
    surface->drawable = mtl::Retained(surface->layer->MakeNextDrawable());
    // The layer can have no drawable to give. The frame then goes on without the screen, and
    // PresentScreenMTL finds null and queues nothing.
    if (surface->drawable == nullptr)
        return;
    metalhelper_detail::Assign(surface->systemColorTexture, surface->drawable->GetTexture());
    if (surface->systemColorTexture == nullptr)
    {
        EngineReleaseSurfaceFromCameras(surface->engineColorBuffer, surface->engineDepthBuffer);
        return;
    }
    surface->systemColorBuffer = EngineCreateColorSurfaceMTL(surface->systemColorBuffer, surface->systemColorTexture, nullptr, ScreenSurfaceDesc(*surface));
    if (surface->targetColorTexture != nullptr)
        return; // the engine renders off-screen
    // Without an off-screen target the drawable changes under the engine with each frame, so its
    // colour surface is pointed anew: at the drawable directly, or at a multisampled texture that
    // resolves into it.
    mtl::Texture* color = surface->targetAAColorTexture != nullptr ? surface->targetAAColorTexture : surface->systemColorTexture;
    mtl::Texture* resolve = surface->targetAAColorTexture != nullptr ? surface->systemColorTexture : nullptr;
    surface->engineColorBuffer = EngineCreateColorSurfaceMTL(surface->engineColorBuffer, color, resolve, TargetSurfaceDesc(*surface));
}

void EndDisplayFrameMTL(OrvexDisplaySurfaceMTL* surface)
{
    // Both the texture and the drawable are let go, because a layer has only a few drawables and
    // one kept here would be missing for coming frames.
    ReleaseScreenDrawableTextureMTL(surface);
    if (surface->drawable != nullptr)
    {
        surface->drawable->Release();
        surface->drawable = nullptr;
    }
}

void PreparePresentMTL(OrvexDisplaySurfaceMTL* surface)
{
    // Off-screen rendering reaches the drawable through the engine's final blit.
    if (surface->targetColorTexture != nullptr)
        EngineBlitToBackBuffer(surface->engineColorBuffer, surface->systemColorBuffer, surface->systemDepthBuffer);
    // Told after the blit has been issued and before the drawable is presented.
    if (RenderPluginDelegate* delegate = ShellRenderDelegate())
        if (delegate->Answers(kRenderPluginFrameResolved))
            delegate->OnFrameResolved();
}

void PresentScreenMTL(OrvexDisplaySurfaceMTL* surface)
{
    if (surface->drawable == nullptr)
        return;
    // Presentation is scheduled on the frame's command buffer, so without a current one the
    // drawable is not shown.
    if (mtl::CommandBuffer* buffer = GetCurrentMetalCommandBuffer())
        buffer->PresentDrawable(surface->drawable);
}

// ---- engine surfaces -----------------------------------------------------------------------------

namespace metalhelper_detail
{
// Both kinds: the texture is registered under the surface's texture ID (a new one when it has
// none), the surface is made or updated as a system surface of the texture's format (its sample
// count capped at 4), and its real copy holds the texture; real receives that copy.
RenderSurfaceBase* CreateSystemSurfaceOver(RenderSurfaceBase* existing, bool color, mtl::Texture* texture, const RenderSurfaceDesc& desc,
                                           RenderSurfaceMetal*& real)
{
    // Cleared first, so a caller's pointer is null on each early return.
    real = nullptr;
    GfxDeviceMetal* d = metalhelper_detail::Device();
    if (d == nullptr)
        return nullptr;
    // An existing surface passes its ID on, so the same ID names the new texture after a rebuild;
    // 0 asks for a new one.
    TextureID id = existing != nullptr ? existing->textureID : 0;
    id = d->RegisterSystemTexture(&id, texture);
    const GfxDeviceMetal::SystemSurfaceDesc system{ desc.width, desc.height, desc.reserved, 0, desc.samples, static_cast<uint8_t>(desc.backBuffer ? 1 : 0) };
    // A null texture is accepted and gives the surface an invalid format.
    const mtl::PixelFormat format = texture != nullptr ? texture->GetPixelFormat() : mtl::PixelFormatInvalid;
    RenderSurfaceBase* s = d->CreateSystemSurface(existing, color, kTexDim2D, id, format, 0, system);
    if (s == nullptr)
        return nullptr;
    real = static_cast<RenderSurfaceMetal*>(d->GetDeviceSurface(s));
    Assign(real->texture, texture);
    return s;
}
} // namespace metalhelper_detail

RenderSurfaceBase* EngineCreateColorSurfaceMTL(RenderSurfaceBase* existing, mtl::Texture* texture, mtl::Texture* resolve, const RenderSurfaceDesc& desc)
{
    RenderSurfaceMetal* real = nullptr;
    RenderSurfaceBase* s = metalhelper_detail::CreateSystemSurfaceOver(existing, true, texture, desc, real);
    if (s == nullptr)
        return nullptr;
    // Assigned even when null, which drops the resolve texture of an earlier multisampled layout
    // from a reused surface.
    metalhelper_detail::Assign(real->resolveTexture, resolve);
    return s;
}

RenderSurfaceBase* EngineCreateDepthSurfaceMTL(RenderSurfaceBase* existing, mtl::Texture* depth, mtl::Texture* stencil, const RenderSurfaceDesc& desc)
{
    RenderSurfaceMetal* real = nullptr;
    RenderSurfaceBase* s = metalhelper_detail::CreateSystemSurfaceOver(existing, false, depth, desc, real);
    if (s == nullptr)
        return nullptr;
    metalhelper_detail::Assign(real->stencilTexture, stencil);
    // A reused surface must not keep an old format, so a missing depth texture sets 0.
    real->depthFormat = depth != nullptr ? static_cast<int32_t>(depth->GetPixelFormat()) : 0;
    return s;
}

// A new storage-less system surface; its texture, if any, arrives later.
RenderSurfaceBase* CreateDummySurfaceMTL(bool color, const RenderSurfaceDesc& desc)
{
    GfxDeviceMetal* d = metalhelper_detail::Device();
    if (d == nullptr)
        return nullptr;
    const GfxDeviceMetal::SystemSurfaceDesc system{ desc.width, desc.height, desc.reserved, 0, desc.samples, static_cast<uint8_t>(desc.backBuffer ? 1 : 0) };
    // Texture ID 0 and the invalid format stand for no texture.
    return d->CreateSystemSurface(nullptr, color, kTexDim2D, 0, mtl::PixelFormatInvalid, kSurfaceCreateNeverUsed, system);
}

void InstallMetalDisplayHooks(void (*present)())
{
    // Each call replaces the callback, and null goes back to presenting the displays directly. The
    // device later calls these functions with no surface argument, so they find the displays on
    // their own.
    metalhelper_detail::s_Present = present;
    MetalShellServices& s = GetMetalShellServices();
    s.initRenderingOnMainDisplay = &InitMainDisplayRendering;
    s.metalDevice = &metalhelper_detail::ShellDevice;
    s.mainCommandQueue = &MainDisplayCommandQueue;
    s.startFrameRendering = &BeginDisplaysFrame;
    s.endFrameRendering = &EndDisplaysFrame;
    s.present = &metalhelper_detail::PresentDisplays;
    s.mainColorSurface = &MainDisplayEngineColorBuffer;
    s.mainDepthSurface = &MainDisplayEngineDepthBuffer;
    s.setBackBufferForScreenshot = &BindMainDisplayRenderTarget;
}
