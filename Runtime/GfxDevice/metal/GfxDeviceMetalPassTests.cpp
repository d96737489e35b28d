/*
 * Drives the Metal graphics device against an in-memory device and checks what it would hand to
 * Metal: pass descriptors, encoded commands, and the bytes left in textures. Apart from the checks
 * on system surfaces, a test builds a fresh device, begins a frame, binds targets, and lets
 * EnsureRenderPass, Clear or a draw open the pass. It then inspects the open encoder or reads
 * pixels back, which ends the pass. Because a readback closes the encoder, descriptor and encoder
 * checks come before it. Surfaces and textures are given back after PresentFrame. Helpers shared
 * by the later tests build a red back-buffer frame, small copy shaders and a temporary shell hook.
 */
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using namespace metaltesting;

// The same 4-sample depth surface takes one of three routes. With depth resolve, the multisampled
// texture is attached and resolved at the store. Without it, the samples are dropped and no
// resolve textures exist. With the kept-samples flag on a device that cannot store and resolve,
// the pass draws straight into the resolve textures, so there is nothing left to resolve.
TEST(GfxDeviceMetalPasses, MultisampledDepthResolvesWhereTheDeviceCan)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        std::vector<uint32_t> featureSets;
        uint32_t surfaceFlags;
        bool expectResolveTextures;
        // Applies to the depth attachment only; the colour attachment's store action is not
        // checked here.
        mtl::StoreAction expectedStore;
        bool attachesResolveTexture; // renders single-sampled into the resolve texture
    };
    const Case cases[] = {
        { "depth resolve", { 1, 4, 5 }, 0, true, mtl::StoreActionMultisampleResolve, false },
        { "no depth resolve", { 1 }, 0, false, mtl::StoreActionDontCare, false },
        { "kept samples without store-and-resolve", { 1 }, 4, true, mtl::StoreActionDontCare, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device(c.featureSets);
        device->BeginFrame();
        RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 4, 4, 4, 1, kTexDim2D, 7, 0);
        RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 4, 4, 4, kTexDim2D, kDepthFormat24, 0);
        RenderSurfaceMetal* d = static_cast<RenderSurfaceMetal*>(depth);
        // Written into the record before the binding, because the route is chosen later than
        // surface creation: the second and third cases create the surface identically on identical
        // feature sets, yet only the third ends up with resolve textures.
        d->surfaceFlags = c.surfaceFlags;
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.depth = depth;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        device->EnsureRenderPass();
        // The descriptor is reached through the open encoder, so the checks on it are made before
        // PresentFrame ends the frame.
        const mtl::RenderPassDescriptor* pass = device->GetCurrentRenderEncoder()->PassDescriptor();
        EXPECT_EQ(d->depthResolveTexture != nullptr, c.expectResolveTextures);
        EXPECT_EQ(d->stencilResolveTexture != nullptr, c.expectResolveTextures);
        EXPECT_EQ(pass->depthAttachment->storeAction, c.expectedStore);
        if (c.attachesResolveTexture)
        {
            // Depth and stencil must switch together: a pass with a single-sampled depth
            // attachment and a multisampled stencil attachment would mix sample counts, which
            // Metal does not accept.
            EXPECT_EQ(pass->depthAttachment->texture, d->depthResolveTexture);
            EXPECT_EQ(pass->stencilAttachment->texture, d->stencilResolveTexture);
        }
        else
            EXPECT_EQ(pass->depthAttachment->texture, d->texture);
        if (c.expectedStore == mtl::StoreActionMultisampleResolve)
        {
            EXPECT_EQ(pass->depthAttachment->resolveTexture, d->depthResolveTexture);
        }
        // Naming a surface labels every texture it has.
        device->SetRenderSurfaceName(color, "Scene");
        // Named after the pass has opened, so that resolve textures created on the way to the pass
        // are labelled as well.
        device->SetRenderSurfaceName(depth, "SceneDepth");
        const RenderSurfaceMetal* cm = static_cast<const RenderSurfaceMetal*>(color);
        for (const mtl::Texture* t : { cm->texture, cm->resolveTexture })
        {
            // A 4-sample colour surface has both textures in every case here, so null is a
            // failure. The depth list below skips nulls instead, since its resolve textures exist
            // in only two of the three cases.
            ASSERT_NE(t, nullptr);
            EXPECT_EQ(t->GetLabel(), "Scene");
        }
        for (const mtl::Texture* t : { d->texture, d->stencilTexture, d->depthResolveTexture, d->stencilResolveTexture })
            if (t != nullptr)
            {
                EXPECT_EQ(t->GetLabel(), "SceneDepth");
            }
        device->PresentFrame();
        device->DestroySurface(color);
        device->DestroySurface(depth);
    }
}

// Source and destination have the same size but different channel orders, so a byte copy would
// swap red and blue. The copy therefore has to become a draw, and the test finds that draw in the
// command buffer and checks its pipeline, target and count.
TEST(GfxDeviceMetalPasses, ConvertingCopiesAndTheFinalBlitDrawThroughTheBlitPipeline)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    const std::vector<uint8_t> pixels(4 * 4 * 4, 9);
    const TextureID src = CreateTextureIDGlobal(), dst = CreateTextureIDGlobal();
    device->UploadTexture2D(src, kTexDim2D, pixels.data(), pixels.size(), 4, 4, 4, 1, 0, 0, kTexColorSpaceLinear);  // RGBA8
    device->UploadTexture2D(dst, kTexDim2D, pixels.data(), pixels.size(), 4, 4, 14, 1, 0, 0, kTexColorSpaceLinear); // BGRA8
    device->CopyTexture(src, dst);
    // Kept for the whole test: the later FinalBlit is looked up in this same buffer, before
    // PresentFrame.
    mtl::CommandBuffer* buffer = device->GetCurrentCommandBuffer();
    const mtl::CommandEncoder* render = LastEncoderOfKind(buffer, "render");
    ASSERT_NE(render, nullptr);
    const mtl::RenderPipelineState* pipeline = nullptr;
    // Runs to the end without a break, so the pipeline kept is the last one set, the one in force
    // at the draw.
    for (const mtl::EncodedCommand& c : render->Commands())
        if (c.selector == "setRenderPipelineState:")
            pipeline = static_cast<const mtl::RenderPipelineState*>(c.objects[0]);
    ASSERT_NE(pipeline, nullptr);
    EXPECT_EQ(pipeline->GetLabel(), "Final Blit");
    // The pipeline's attachment format has to be the destination's, BGRA8, and not the RGBA8 of
    // the source; Metal requires it to match the attached texture.
    EXPECT_EQ(pipeline->Descriptor().colorAttachments[0]->pixelFormat, mtl::PixelFormatBGRA8Unorm);
    EXPECT_EQ(pipeline->Descriptor().vertexFunction->Name(), "vprog");
    EXPECT_EQ(pipeline->Descriptor().fragmentFunction->Name(), "fshader");
    EXPECT_EQ(static_cast<const mtl::RenderCommandEncoder*>(render)->PassDescriptor()->colorAttachments[0]->texture,
              static_cast<mtl::Texture*>(static_cast<mtl::Object*>(device->GetNativeTextureHandle(dst))));
    // Exactly one indexed draw: a second would mean the copy was encoded twice in this pass.
    EXPECT_EQ(CountSelector(render, "drawIndexedPrimitives:indexCount:indexType:indexBuffer:indexBufferOffset:instanceCount:"), 1);
    EXPECT_EQ(device->GetFinalBlitDestination(), nullptr); // the copy gave the blitter's destination back

    // The final blit into a drawable-like destination; a slice other than 0 of a 2D texture
    // needs a view.
    mtl::TextureDescriptor descriptor;
    descriptor.width = descriptor.height = 4;
    descriptor.pixelFormat = mtl::PixelFormatBGRA8Unorm;
    mtl::Texture* drawable = device.Native()->NewTextureWithDescriptor(descriptor);
    device->SetFinalBlitDestination(drawable);
    device->FinalBlit(src);
    // Searches the buffer again, because the encoder found earlier belongs to CopyTexture. The
    // newest render encoder must now target the drawable.
    EXPECT_EQ(static_cast<const mtl::RenderCommandEncoder*>(LastEncoderOfKind(buffer, "render"))->PassDescriptor()->colorAttachments[0]->texture, drawable);
    // Unset before the test releases its reference, so the device is not left with a destination
    // the test has already given up.
    device->SetFinalBlitDestination(nullptr);
    drawable->Release();
    device->PresentFrame();
    device->DeleteTexture(src);
    device->DeleteTexture(dst);
}

// Covers records that describe surfaces owned outside the device, and the registration of a native
// texture under an ID. No frame is begun, as neither needs a pass.
TEST(GfxDeviceMetalPasses, SystemSurfacesAndTextures)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    struct Case
    {
        const char* name;
        uint32_t flags;
        int samples;
        int expectedSamples;
        TextureID expectedID;
    };
    const Case cases[] = {
        { "no target keeps only size and kind", kSurfaceCreateNeverUsed, 8, 1, 0 },
        { "samples above 4 are taken as 4", 0, 8, 4, 77 },
        { "0 samples are taken as 1", 0, 0, 1, 77 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // The fifth value is the requested sample count and the last one the back-buffer mark,
        // which the checks below expect to find as 1 in every case.
        GfxDeviceMetal::SystemSurfaceDesc desc{ 320, 200, 1, 0, c.samples, 1 };
        RenderSurfaceBase* s = device->CreateSystemSurface(nullptr, true, kTexDim2D, 77, mtl::PixelFormatBGRA8Unorm, c.flags, desc);
        ASSERT_NE(s, nullptr);
        EXPECT_EQ(s->width, 320);
        EXPECT_EQ(s->height, 200);
        EXPECT_EQ(s->samples, c.expectedSamples);
        EXPECT_EQ(s->textureID, c.expectedID);
        EXPECT_EQ(s->backBuffer, 1);
        EXPECT_EQ(s->flags, c.flags);
        // Only the record is freed. No texture was registered under 77, so there is nothing else
        // to destroy.
        device->FreeSurfaceRecord(s);
    }
    mtl::TextureDescriptor descriptor;
    mtl::Texture* native = device.Native()->NewTextureWithDescriptor(descriptor);
    // Zero asks for a new ID. The call both writes it through the pointer and returns it, and a
    // second call with the now non-zero ID must leave it alone.
    TextureID id = 0;
    const TextureID made = device->RegisterSystemTexture(&id, native);
    EXPECT_NE(made, 0);
    EXPECT_EQ(id, made);
    EXPECT_EQ(device->GetNativeTextureHandle(made), static_cast<mtl::Object*>(native));
    EXPECT_EQ(device->RegisterSystemTexture(&id, native), made); // an ID already given is kept
    device->DeleteTexture(made);
    // Gives back the reference the test received from NewTextureWithDescriptor, separate from the
    // ID that was just deleted.
    native->Release();
}

// One 8-bit target is copied into a half-float texture and into one with swapped channels. Reading
// raw texture bytes instead of going through ReadPixelsToImage keeps a second conversion from
// hiding a wrong first one.
TEST(GfxDeviceMetalPasses, FramebufferCopiesConvertWhenFormatsDiffer)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);    // RGBA8
    RenderSurfaceBase* target = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 2, 0);   // RGBA16F
    RenderSurfaceBase* swapped = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 0, 0);  // BGRA8
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = 1;
    device->SetRenderTargets(binding);
    // The three distinct colour values make a swapped or dropped channel visible: red, green and
    // blue each arrive as a different number.
    const float orange[4] = { 1.0f, 0.5f, 0.0f, 1.0f };
    device->Clear(1, orange, 1.0f, 0);
    device->CopyFramebufferToTexture(target, nullptr, 0, 0, 2, 2);
    // The first copy ends the pass, so another is opened for the second copy. That copy must still
    // see the orange, which means the reopened pass has to load the target and not clear it.
    device->EnsureRenderPass();
    device->CopyFramebufferToTexture(swapped, nullptr, 0, 0, 2, 2);
    uint16_t half[4];
    // Eight bytes are one texel of four 16-bit halves. They can be read straight away because a
    // copy to another format goes through a readback and has written the texture when it returns.
    std::memcpy(half, static_cast<RenderSurfaceMetal*>(target)->texture->LevelBytes(0, 0), 8);
    EXPECT_EQ(half[0], 0x3C00); // 1.0
    EXPECT_EQ(half[2], 0x0000); // 0.0
    EXPECT_EQ(half[3], 0x3C00);
    // The target stored 0.5 as 128, and 128/255 is about 0.50196. Halves between 0.5 and 1 step by
    // 1/2048, so this is four steps above 0x3800, or 0x3804; the tolerance of 8 covers it.
    EXPECT_NEAR(half[1], 0x3800, 8); // 128/255, close to 0.5
    const uint8_t* bgra = static_cast<RenderSurfaceMetal*>(swapped)->texture->LevelBytes(0, 0);
    // Memory order is blue, green, red, alpha, so the orange reads 0, 128, 255, 255.
    EXPECT_EQ(std::vector<uint8_t>(bgra, bgra + 4), Bytes({ 0, 128, 255, 255 }));
    device->PresentFrame();
    device->DestroySurface(color);
    device->DestroySurface(target);
    device->DestroySurface(swapped);
}

// Binds a multisampled pair with the kept-samples flag, binds another target, then binds the pair
// again. The texture attached by the last pass tells whether the flag survived: the resolve
// texture if it did, the multisampled one if the unbind cleared it.
TEST(GfxDeviceMetalPasses, UnbindingAMultisampledSurfaceClearsItsKeptSamplesFlagWhereTheDeviceCannotStoreAndResolve)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        std::vector<uint32_t> featureSets;
        bool rebindAttachesResolveTexture; // the kept-samples flag survived the unbind
    };
    const Case cases[] = {
        { "neither depth resolve nor store-and-resolve", { 1 }, false },
        { "depth resolve keeps the flags", { 1, 4, 5 }, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device(c.featureSets);
        device->BeginFrame();
        RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 4, 4, 4, 1, kTexDim2D, 7, 0);
        RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 4, 4, 4, kTexDim2D, kDepthFormat24, 0);
        RenderSurfaceBase* other = device->CreateColorSurface(CreateTextureIDGlobal(), 4, 4, 1, 1, kTexDim2D, 7, 0);
        RenderSurfaceMetal* cm = static_cast<RenderSurfaceMetal*>(color);
        RenderSurfaceMetal* dm = static_cast<RenderSurfaceMetal*>(depth);
        device->SetSurfaceFlags(color, 4);
        device->SetSurfaceFlags(depth, 4);
        // The single-sampled target carries the same flag, so its own unbinding below can show
        // that the clearing depends on the sample count.
        device->SetSurfaceFlags(other, 4);
        RenderTargetBinding multisampled;
        multisampled.color[0] = color;
        multisampled.depth = depth;
        multisampled.colorCount = 1;
        device->SetRenderTargets(multisampled);
        device->EnsureRenderPass();
        // Both cases must start from the flagged route. Without this the rebind check could pass
        // for a device that never looked at the flag at all.
        ASSERT_EQ(device->GetCurrentRenderEncoder()->PassDescriptor()->colorAttachments[0]->texture, cm->resolveTexture);
        RenderTargetBinding single;
        single.color[0] = other;
        single.colorCount = 1;
        // This switch is the unbind under test; the pass opened next makes sure the change of
        // targets really takes effect before the pair returns.
        device->SetRenderTargets(single);
        device->EnsureRenderPass();
        device->SetRenderTargets(multisampled);
        device->EnsureRenderPass();
        const mtl::RenderPassDescriptor* pass = device->GetCurrentRenderEncoder()->PassDescriptor();
        if (c.rebindAttachesResolveTexture)
        {
            EXPECT_EQ(pass->colorAttachments[0]->texture, cm->resolveTexture);
            EXPECT_EQ(pass->depthAttachment->texture, dm->depthResolveTexture);
        }
        else
        {
            // Back to the ordinary multisampled pass, resolving at its store.
            EXPECT_EQ(pass->colorAttachments[0]->texture, cm->texture);
            EXPECT_EQ(pass->colorAttachments[0]->resolveTexture, cm->resolveTexture);
            EXPECT_EQ(pass->depthAttachment->texture, dm->texture);
        }
        // A single-sampled surface has no samples to keep: its flags stay.
        EXPECT_EQ(static_cast<RenderSurfaceMetal*>(other)->surfaceFlags, 4u);
        device->PresentFrame();
        device->DestroySurface(color);
        device->DestroySurface(depth);
        device->DestroySurface(other);
    }
}

// Clears a target of each format to one colour and expects the same RGBA bytes from both ways of
// reading it, whatever the storage order or precision.
TEST(GfxDeviceMetalPasses, TargetsOfEveryFormatReadBackConvertedIntoTheImageAndTheScreenshot)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        int format; // render-texture format code
    };
    const Case cases[] = {
        { "RGBA8", 7 },
        { "BGRA8", 0 },
        { "half float", 2 },
        { "float", 11 },
    };
    const float color[4] = { 1.0f, 0.5f, 0.25f, 1.0f };
    // The colour times 255, rounded: 0.5 gives 127.5, so 128, and 0.25 gives 63.75, so 64. The
    // checks allow a difference of 1, since float targets may round at another step than 8-bit
    // ones.
    const int expected[4] = { 255, 128, 64, 255 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device;
        device->BeginFrame();
        RenderSurfaceBase* target = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, c.format, 0);
        RenderTargetBinding binding;
        binding.color[0] = target;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        device->Clear(1, color, 1.0f, 0);
        // Read into the middle of a larger image: the rest stays as it was.
        std::vector<uint8_t> pixels(4 * 4 * 4, 7);
        // Four pixels a row at 4 bytes each make the 16-byte row stride.
        ImageReference image(4, 4, 16, kTexFormatRGBA32, pixels.data());
        // Reads the 2x2 area at the target's origin and puts it at column 1, row 1 of the image,
        // so it covers columns and rows 1 to 2.
        ASSERT_TRUE(device->ReadPixelsToImage(image, 0, 0, 2, 2, 1, 1));
        for (int ch = 0; ch < 4; ++ch)
        {
            // Pixel (1,1) starts at byte (1 * 4 + 1) * 4 = 20 and pixel (2,2) at byte 40, the two
            // opposite corners of the written block. The checks on bytes 0 and 60 look at the
            // image's outer corners, which must still hold 7.
            EXPECT_NEAR(pixels[(1 * 4 + 1) * 4 + ch], expected[ch], 1) << "channel " << ch;
            EXPECT_NEAR(pixels[(2 * 4 + 2) * 4 + ch], expected[ch], 1) << "channel " << ch;
        }
        EXPECT_EQ(pixels[0], 7);
        EXPECT_EQ(pixels[(3 * 4 + 3) * 4], 7);

        // The same target as the back buffer, captured as a screenshot.
        device->SetBackBufferSurfaces(target, nullptr);
        RenderTargetBinding back;
        // Bound through GetBackBufferColor and not through the target itself, because the device
        // keeps its own surface for the back buffer.
        back.color[0] = device->GetBackBufferColor();
        back.colorCount = 1;
        device->SetRenderTargets(back);
        device->Clear(1, color, 1.0f, 0);
        std::vector<uint8_t> shot(2 * 2 * 4, 0);
        EXPECT_TRUE(device->CaptureScreenshot(0, 0, 2, 2, shot.data()));
        // Looks at the last of the four pixels, at byte 12, so a capture that stopped early would
        // still show the initial zeros.
        for (int ch = 0; ch < 4; ++ch)
            EXPECT_NEAR(shot[3 * 4 + ch], expected[ch], 1) << "channel " << ch;
        device->PresentFrame();
        device->DestroySurface(target);
    }
}

namespace gfxdevicemetalpasstests_detail
{
// A frame drawn into a 2x2 back buffer cleared red, its pass still open; the back buffer's
// surface is the caller's to destroy.
RenderSurfaceBase* FrameOnABackBufferClearedRed(GfxDeviceMetal& device)
{
    // The frame begins before the back buffer is set, and the pass is opened by Clear. The caller
    // gets back the surface it must destroy, which is not the one GetBackBufferColor returns.
    device.BeginFrame();
    RenderSurfaceBase* target = device.CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    device.SetBackBufferSurfaces(target, nullptr);
    RenderTargetBinding back;
    back.color[0] = device.GetBackBufferColor();
    back.depth = device.GetBackBufferDepth();
    back.colorCount = 1;
    device.SetRenderTargets(back);
    const float red[4] = { 1, 0, 0, 1 };
    device.Clear(1, red, 1.0f, 0);
    return target;
}
// A program blob: source offset, entry name, then the source.
std::string CopyProgramBlob(const char* entry, const char* source)
{
    // Reserves the four bytes of the offset, whose value is not known until the name is in place.
    std::string blob(4, '\0');
    blob += entry;
    blob.push_back('\0');
    // Measured after the terminating zero and before the source is appended, so it is the position
    // of the source's first byte. For "vcopy" that is 4 + 5 + 1 = 10.
    const uint32_t offset = static_cast<uint32_t>(blob.size());
    std::memcpy(&blob[0], &offset, 4);
    blob += source;
    return blob;
}

// Programs that copy texture 0 into the target: the one kind of draw the in-memory device runs.
const char kCopySource[] = R"(#include <metal_stdlib>
using namespace metal;
struct In { float4 position [[attribute(0)]]; };
struct Out { float4 position [[position]]; float2 uv; };
vertex Out vcopy(In in [[stage_in]])
{
    Out out;
    out.position = float4(in.position.xy, 0.0, 1.0);
    out.uv = in.position.zw;
    return out;
}
fragment half4 fcopy(Out in [[stage_in]], texture2d<half> source [[texture(0)]])
{
    constexpr sampler s(address::clamp_to_edge, filter::nearest);
    return source.sample(s, in.uv);
}
)";

// Reads the current colour target through the device and returns tightly packed RGBA bytes, bottom
// row first. The read ends the open pass, so a caller that wants to continue drawing has to open
// another one.
std::vector<uint8_t> ReadColor0(GfxDeviceMetal& device, int width, int height)
{
    // The 0x55 fill differs from the contents the tests expect, so a read that wrote nothing
    // cannot pass for a correct one. Widening the first factor makes the whole product a size_t.
    std::vector<uint8_t> pixels(static_cast<size_t>(width) * height * 4, 0x55);
    ImageReference image;
    image.format = 4;
    image.width = width;
    image.height = height;
    image.rowBytes = width * 4;
    image.pixels = pixels.data();
    // EXPECT and not ASSERT: a fatal googletest assertion returns without a value and so cannot be
    // used in a function that returns one.
    EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, width, height, 0, 0));
    return pixels;
}
} // namespace gfxdevicemetalpasstests_detail

// Draws the same textured quad with the flag off and on. The encoders in the command buffer must
// differ while the pixels must not.
TEST(GfxDeviceMetalPasses, WithTheParallelFlagAPassEncodesThroughAParallelEncoderAndStillDraws)
{
    using namespace gfxdevicemetalpasstests_detail;
    mtl::AutoreleasePool pool;
    for (bool parallel : { false, true })
    {
        SCOPED_TRACE(parallel ? "parallel" : "ordinary");
        MetalDeviceScope device;
        device->BeginFrame();
        // Set before anything opens a pass, as the kind of encoder is fixed when the pass begins.
        device->SetParallelRenderEncoding(parallel);
        RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0); // RGBA8
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.colorCount = 1;
        device->SetRenderTargets(binding);
        const std::vector<uint8_t> texels = Bytes({ 10, 20, 30, 255, 40, 50, 60, 255, 70, 80, 90, 255, 100, 110, 120, 255 });
        const TextureID source = CreateTextureIDGlobal();
        device->UploadTexture2D(source, kTexDim2D, texels.data(), texels.size(), 2, 2, 4, 1, 0, 0, kTexColorSpaceLinear); // RGBA8

        GpuProgramSource vs, fs;
        vs.text = CopyProgramBlob("vcopy", kCopySource);
        fs.text = CopyProgramBlob("fcopy", kCopySource);
        CreateGpuProgramOutput output;
        GpuProgramMetal* vertex = dynamic_cast<GpuProgramMetal*>(device->CreateGpuProgram(kGpuProgramMetalVS, vs, output));
        GpuProgramMetal* fragment = dynamic_cast<GpuProgramMetal*>(device->CreateGpuProgram(kGpuProgramMetalFS, fs, output));
        // The casts give null when creation failed or returned another program class, and the code
        // below dereferences both pointers.
        ASSERT_TRUE(vertex && fragment);
        // The blob carries only an offset, an entry name and source text, so the input slot for
        // the shader's attribute 0 is set by hand.
        vertex->SetInputSlot(0, 0);
        ProgramParamLayout vertexLayout, fragmentLayout;
        // Neither shader reads any constants, so the layouts are finished empty.
        vertexLayout.FinishParams();
        fragmentLayout.FinishParams();
        // Indexed by shader type: entry 0 stays null, the vertex program is entry 1 and the
        // fragment program entry 2. The layouts below follow the same order.
        GpuProgram* programs[kShaderTypeCount] = { nullptr, vertex, fragment };
        const GpuProgramParameters* layouts[kShaderTypeCount] = { nullptr, reinterpret_cast<const GpuProgramParameters*>(&vertexLayout),
                                                                  reinterpret_cast<const GpuProgramParameters*>(&fragmentLayout) };
        device->SetShadersThreadable(programs, layouts, nullptr);
        const GfxTextureBinding texture{ 0, 0, source };
        device->SetTextures(kShaderFragment, 1, &texture);

        // Two triangles over the target, {x, y, u, v} per vertex.
        const float quad[24] = { -1, 1, 0, 0, -1, -1, 0, 1, 1, -1, 1, 1, 1, -1, 1, 1, 1, 1, 1, 0, -1, 1, 0, 0 };
        BufferDesc desc;
        desc.size = sizeof(quad);
        GfxBuffer* vertices = device->CreateBuffer(desc, quad, 0);
        VertexLayoutKey key;
        // Zeroes the channels that are not filled in, so that the key describes channel 0 alone
        // and holds no leftover stack bytes.
        std::memset(&key, 0, sizeof(key));
        key.channels[0] = { 0, 0, kChannelFormatFloat, 4 };
        VertexStreamBinding stream;
        stream.buffer = vertices;
        // Four floats a vertex make 16 bytes; the 96-byte buffer therefore holds the six vertices
        // of the draw.
        stream.stride = 16;
        DrawRange range;
        range.vertexCount = 6;
        device->DrawBuffers(nullptr, &stream, 1, &range, 1, device->GetVertexDeclaration(key), 0x1);

        mtl::CommandBuffer* buffer = device->GetCurrentCommandBuffer();
        ASSERT_NE(buffer, nullptr);
        // The two kinds exclude each other. In parallel mode the render encoder is a child of the
        // parallel one and is not listed in the command buffer itself, hence the check through
        // SubEncoders.
        EXPECT_EQ(LastEncoderOfKind(buffer, "parallel") != nullptr, parallel);
        EXPECT_EQ(LastEncoderOfKind(buffer, "render") != nullptr, !parallel);
        if (parallel)
        {
            ASSERT_NE(device->GetCurrentParallelEncoder(), nullptr);
            // A fatal check, because the next one indexes element 0.
            ASSERT_EQ(device->GetCurrentParallelEncoder()->SubEncoders().size(), 1u);
            EXPECT_EQ(device->GetCurrentParallelEncoder()->SubEncoders()[0], device->GetCurrentRenderEncoder());
        }
        // The texels land in the target either way.
        EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), Bytes({ 70, 80, 90, 255, 100, 110, 120, 255, 10, 20, 30, 255, 40, 50, 60, 255 }));
        EXPECT_EQ(device->GetCurrentParallelEncoder(), nullptr) << "the readback ended the pass";

        device->PresentFrame();
        device->DeleteBuffer(vertices);
        device->DeleteTexture(source);
        device->DestroyGpuProgram(vertex);
        device->DestroyGpuProgram(fragment);
        device->DestroySurface(color);
    }
}

// A copy out of the framebuffer leaves colour 0 and depth to be loaded by the next pass, also
// when the setup asked for them to be cleared.
TEST(GfxDeviceMetalPasses, AFramebufferCopyKeepsTheTargetsForTheNextPass)
{
    using namespace gfxdevicemetalpasstests_detail;
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        RenderTextureFormat destinationFormat; // 7 the target's own (a blit), 2 another (a readback)
    };
    const Case cases[] = { { "same format", 7 }, { "another format", 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device;
        device->BeginFrame();
        RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
        RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 2, 2, 1, kTexDim2D, kDepthFormat24, 0);
        RenderSurfaceBase* copy = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, c.destinationFormat, 0);
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.depth = depth;
        binding.colorCount = 1;
        // The load action is what makes this a test: if the pass after the copy used it again, the
        // red would be lost.
        binding.colorLoadAction[0] = 1; // clear
        binding.depthLoadAction = 1;
        device->SetRenderTargets(binding);
        const float red[4] = { 1, 0, 0, 1 };
        // The mask 3 covers colour, 1, and depth, 2. Both values are chosen to differ from what a
        // renewed clear would leave, so red turning black or depth 1 turning 0 would show it.
        device->Clear(3, red, 0.0f, 0); // depth 0 is stored reversed, as 1
        device->CopyFramebufferToTexture(copy, nullptr, 0, 0, 2, 2);
        // The next pass opens with the setup's codes; its own clear values would be black and 0.
        device->EnsureRenderPass();
        // Also ends the reopened pass, so its result is in the depth texture before the bytes are
        // read below.
        EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), Bytes({ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));
        // No depth value can be -1, so the start value cannot be mistaken for a stored one.
        float depthValue = -1.0f;
        // The depth texture holds a 32-bit float per pixel here, so the first four bytes are the
        // first pixel's depth.
        std::memcpy(&depthValue, static_cast<RenderSurfaceMetal*>(depth)->texture->LevelBytes(0, 0), 4);
        EXPECT_EQ(depthValue, 1.0f);
        device->PresentFrame();
        device->DestroySurface(copy);
        device->DestroySurface(depth);
        device->DestroySurface(color);
    }
}

// A read the device cannot serve answers false and leaves the image as it was.
TEST(GfxDeviceMetalPasses, AReadThatCannotBeServedAnswersFalseAndLeavesTheImage)
{
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        bool colorTarget;
        int left, bottom;
    };
    const Case cases[] = {
        { "a rectangle outside the target", true, 8, 8 },
        { "a rectangle starting left of the target", true, -1, 0 },
        { "no colour target", false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device;
        device->BeginFrame();
        RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
        RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 2, 2, 1, kTexDim2D, kDepthFormat24, 0);
        RenderTargetBinding binding;
        binding.color[0] = c.colorTarget ? color : nullptr;
        binding.colorCount = c.colorTarget ? 1 : 0;
        binding.depth = depth;
        device->SetRenderTargets(binding);
        const float red[4] = { 1, 0, 0, 1 };
        // Opens a pass with valid contents, so a refusal can only come from the rectangle or the
        // absent colour target. In the last case depth is the sole attachment.
        device->Clear(3, red, 1.0f, 0);
        std::vector<uint8_t> pixels(2 * 2 * 4, 7);
        ImageReference image(2, 2, 8, kTexFormatRGBA32, pixels.data());
        EXPECT_FALSE(device->ReadPixelsToImage(image, c.left, c.bottom, 2, 2, 0, 0));
        // Compares the whole image, so a read that wrote some pixels before giving up would be
        // caught too.
        EXPECT_EQ(pixels, std::vector<uint8_t>(2 * 2 * 4, 7));
        device->PresentFrame();
        device->DestroySurface(depth);
        device->DestroySurface(color);
    }
}

// The frame start asks for the back buffer to be cleared on the surfaces themselves: a frame
// that goes on drawing into the back buffer it already had bound, with no clear of its own and
// no new binding, opens its first pass cleared and its later passes loading.
TEST(GfxDeviceMetalPasses, TheFirstPassOfAFrameClearsTheBackBufferAndLaterPassesLoadIt)
{
    using namespace gfxdevicemetalpasstests_detail;
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    RenderSurfaceBase* target = FrameOnABackBufferClearedRed(*device.Get());
    // Proves that the red really reached the texture; otherwise the zeros expected in the next
    // frame would say nothing about a clear.
    EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), Bytes({ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));
    device->PresentFrame();

    device->BeginFrame();
    // The binding must have survived PresentFrame and BeginFrame, since the test makes no new one
    // and relies on EnsureRenderPass picking it up.
    ASSERT_EQ(device->GetActiveColorTarget(0), device->GetBackBufferColor());
    device->EnsureRenderPass();
    // Sixteen zero bytes are four pixels of black with alpha 0.
    EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), std::vector<uint8_t>(16, 0)) << "the last frame's red is cleared";
    // What the frame has drawn so far: the next pass must keep it.
    const std::vector<uint8_t> blue = { 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255 };
    mtl::Texture* texture = static_cast<RenderSurfaceMetal*>(target)->texture;
    // Writes the texture directly while no pass is open, the readback having ended it. Blue
    // differs from both the old red and the cleared zeros, so the next read shows whether the pass
    // loaded. The 8 is the row stride: two pixels of 4 bytes.
    texture->ReplaceRegion(mtl::MakeRegion(0, 0, 2, 2), 0, blue.data(), 8);
    device->EnsureRenderPass();
    EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), blue) << "a later pass loads";
    device->PresentFrame();
    device->DestroySurface(target);
}

// A capture made before the frame's first pass reads the last frame's picture and leaves the
// frame-start clear in place: the first pass still opens cleared.
TEST(GfxDeviceMetalPasses, AScreenshotBeforeTheFramesFirstPassLeavesItsClear)
{
    using namespace gfxdevicemetalpasstests_detail;
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    RenderSurfaceBase* target = FrameOnABackBufferClearedRed(*device.Get());
    device->PresentFrame();

    device->BeginFrame();
    std::vector<uint8_t> shot(2 * 2 * 4, 0);
    // No pass has been opened in this frame yet. If the capture used up the pending clear, the
    // first pass would load and the check below would find red.
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, 2, 2, shot.data()));
    EXPECT_EQ(shot, Bytes({ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 })) << "the capture reads the last frame";
    device->EnsureRenderPass();
    EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), std::vector<uint8_t>(16, 0)) << "the frame's first pass is cleared";
    device->PresentFrame();
    device->DestroySurface(target);
}

// A record changes kind in place when a depth surface is copied into a record made for colour:
// one record size serves both kinds, so the depth part arrives whole and the copy renders as the
// frame's depth target.
TEST(GfxDeviceMetalPasses, AColourRecordTakingADepthSurfaceKeepsItsDepthPart)
{
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    EXPECT_EQ(device->SurfaceRecordSize(true), device->SurfaceRecordSize(false));
    device->BeginFrame();
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 2, 2, 1, kTexDim2D, kDepthFormat24, 0);
    // Allocated as a colour record on purpose; the copy must overwrite its kind along with
    // everything else.
    RenderSurfaceBase* record = device->AllocSurfaceRecord(true);
    device->CopySurfaceRecord(record, depth);
    const RenderSurfaceMetal* copied = static_cast<const RenderSurfaceMetal*>(record);
    const RenderSurfaceMetal* source = static_cast<const RenderSurfaceMetal*>(depth);
    EXPECT_EQ(copied->colorSurface, 0);
    EXPECT_EQ(copied->depthFormat, kDepthFormat24);
    // The stencil texture belongs to the depth part, so it would be lost if a copy stopped at what
    // a colour record needs.
    ASSERT_NE(copied->stencilTexture, nullptr);
    // The copy shares the textures of its source and makes none of its own, which is why drawing
    // through the copy can be checked in the original.
    EXPECT_EQ(copied->stencilTexture, source->stencilTexture);
    EXPECT_EQ(copied->texture, source->texture);
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.colorCount = 1;
    binding.depth = record;
    device->SetRenderTargets(binding);
    const float black[4] = { 0, 0, 0, 1 };
    // The mask 2 clears depth only. The stored value is 1 - 0.25 = 0.75, which a float holds
    // exactly, so the comparison below needs no tolerance.
    device->Clear(2, black, 0.25f, 0); // stored reversed, as 0.75
    device->EnsureRenderPass();
    device->PresentFrame();
    // There is no readback in this test to finish the work, so it waits for the device before
    // looking at the texture's bytes.
    device.Native()->WaitUntilIdle();
    float depthValue = -1.0f;
    std::memcpy(&depthValue, source->texture->LevelBytes(0, 0), 4);
    EXPECT_EQ(depthValue, 0.75f);
    // Give the copy's references back before the record goes.
    RenderSurfaceBase* blank = device->AllocSurfaceRecord(true);
    // The blank record holds no textures, so copying it over replaces the shared ones. Freeing the
    // record directly would skip that step, as FreeSurfaceRecord deals with the record alone.
    device->CopySurfaceRecord(record, blank);
    device->FreeSurfaceRecord(record);
    device->FreeSurfaceRecord(blank);
    device->DestroySurface(depth);
    device->DestroySurface(color);
}

namespace gfxdevicemetalpasstests_detail
{
// Holds the surface the hook answers with. The hook is a plain function pointer without a context
// argument, so the surface has to live in static storage.
RenderSurfaceBase*& ShellColorSurface()
{
    static RenderSurfaceBase* surface = nullptr;
    return surface;
}
RenderSurfaceBase* ShellColorSurfaceHook() { return ShellColorSurface(); }

// Points the shell's main colour surface at a record for the scope, then puts the hook back.
class ShellColorSurfaceScope
{
public:
    // The old hook is saved in the initialiser list, before the body replaces it. The surface is
    // stored first and the hook installed second, so the hook never answers with an outdated
    // surface.
    explicit ShellColorSurfaceScope(RenderSurfaceBase* surface) : m_Saved(GetMetalShellServices().mainColorSurface)
    {
        ShellColorSurface() = surface;
        GetMetalShellServices().mainColorSurface = &ShellColorSurfaceHook;
    }
    ~ShellColorSurfaceScope()
    {
        // Undone in the reverse order: the hook goes back before the surface is cleared. The
        // surface becomes null and not its earlier value, so scopes of this class are used one at
        // a time.
        GetMetalShellServices().mainColorSurface = m_Saved;
        ShellColorSurface() = nullptr;
    }
    // A copy would put the hook back a second time, possibly in the middle of another scope.
    ShellColorSurfaceScope(const ShellColorSurfaceScope&) = delete;
    ShellColorSurfaceScope& operator=(const ShellColorSurfaceScope&) = delete;

private:
    RenderSurfaceBase* (*m_Saved)();
};
} // namespace gfxdevicemetalpasstests_detail

// The shell registers the texture IDs of its surfaces and deletes them itself: the device's copy
// of the shell's back buffer leaves the ID's record when it is destroyed, while a surface that is
// no back buffer takes its ID's record with it.
TEST(GfxDeviceMetalPasses, DestroyingTheBackBufferCopyLeavesTheShellsTextureRecord)
{
    using namespace gfxdevicemetalpasstests_detail;
    mtl::AutoreleasePool pool;
    struct Case
    {
        const char* name;
        bool backBuffer;
    };
    const Case cases[] = { { "the device's back-buffer copy", true }, { "a surface that is no back buffer", false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MetalDeviceScope device;
        mtl::TextureDescriptor descriptor;
        mtl::Texture* native = device.Native()->NewTextureWithDescriptor(descriptor);
        TextureID id = 0;
        device->RegisterSystemTexture(&id, native);
        ASSERT_NE(id, 0);
        // The last value is the back-buffer mark, the only difference between the two surfaces.
        const GfxDeviceMetal::SystemSurfaceDesc desc{ 2, 2, 1, 0, 1, static_cast<uint8_t>(c.backBuffer ? 1 : 0) };
        RenderSurfaceBase* shellSurface = device->CreateSystemSurface(nullptr, true, kTexDim2D, id, mtl::PixelFormatBGRA8Unorm, 0, desc);
        ASSERT_NE(shellSurface, nullptr);
        if (c.backBuffer)
        {
            // The frame start copies the shell's main surface into the device's back buffer.
            ShellColorSurfaceScope shell(shellSurface);
            device->BeginFrame();
            // Confirms that the device's back buffer took over the shell's ID; destroying a
            // surface with some other ID would leave this record alone anyway.
            ASSERT_EQ(device->GetBackBufferColor()->textureID, id);
            device->PresentFrame();
            device->DestroySurfaceOnDevice(device->GetBackBufferColor());
            EXPECT_EQ(device->GetNativeTextureHandle(id), static_cast<mtl::Object*>(native));
            // Plays the shell's part: the record outlived the surface, so the ID's owner removes
            // it.
            device->DeleteTexture(id);
        }
        else
        {
            // No frame is needed here, as the device's surface is reached from the shell's record
            // directly. Its destruction takes the ID's record along, so this branch has no
            // DeleteTexture.
            device->DestroySurfaceOnDevice(device->GetDeviceSurface(shellSurface));
            EXPECT_EQ(device->GetNativeTextureHandle(id), nullptr);
        }
        // By now the hook scope has ended, so the shell services no longer lead to this record
        // when it is freed.
        device->FreeSurfaceRecord(shellSurface);
        native->Release();
    }
}

// A screenshot taken while a pass whose setup clears on load is open: the pass after it keeps
// what was drawn before the screenshot.
TEST(GfxDeviceMetalPasses, AScreenshotMidPassKeepsWhatWasDrawnBeforeIt)
{
    using namespace gfxdevicemetalpasstests_detail;
    mtl::AutoreleasePool pool;
    MetalDeviceScope device;
    device->BeginFrame();
    RenderSurfaceBase* back = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    RenderSurfaceBase* color = device->CreateColorSurface(CreateTextureIDGlobal(), 2, 2, 1, 1, kTexDim2D, 7, 0);
    RenderSurfaceBase* depth = device->CreateDepthSurface(CreateTextureIDGlobal(), 2, 2, 1, kTexDim2D, kDepthFormat24, 0);
    device->SetBackBufferSurfaces(back, nullptr);
    RenderTargetBinding binding;
    binding.color[0] = color;
    binding.depth = depth;
    binding.colorCount = 1;
    binding.colorLoadAction[0] = 1; // clear
    binding.depthLoadAction = 1;
    device->SetRenderTargets(binding);
    const float red[4] = { 1, 0, 0, 1 };
    device->Clear(3, red, 0.0f, 0); // depth 0 is stored reversed, as 1
    std::vector<uint8_t> shot(2 * 2 * 4, 0);
    // Only success is checked: nothing was drawn into the back buffer, so its pixels have no
    // expected value.
    EXPECT_TRUE(device->CaptureScreenshot(0, 0, 2, 2, shot.data()));
    // The capture must leave the caller's target bound; otherwise the next pass and the readback
    // would work on another surface.
    ASSERT_EQ(device->GetActiveColorTarget(0), color);
    // The drawing goes on in the next pass; its own clear values would be black and 0.
    device->EnsureRenderPass();
    EXPECT_EQ(ReadColor0(*device.Get(), 2, 2), Bytes({ 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255, 255, 0, 0, 255 }));
    float depthValue = -1.0f;
    std::memcpy(&depthValue, static_cast<RenderSurfaceMetal*>(depth)->texture->LevelBytes(0, 0), 4);
    // Depth is checked as well as colour because each has its own load action, and one could be
    // kept while the other is cleared.
    EXPECT_EQ(depthValue, 1.0f);
    device->PresentFrame();
    device->DestroySurface(depth);
    device->DestroySurface(color);
    device->DestroySurface(back);
}
