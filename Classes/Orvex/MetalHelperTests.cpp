/*
 * Runs the display surfaces against the in-memory Metal device and checks textures, engine
 * surfaces, reference counts and the pixels that reach the drawable. The fixture selects Metal,
 * installs the shell hooks, makes the engine's device and then the main display, and undoes this
 * in TearDown. Most tests rebuild the surface with Recreate, draw a frame and read back the last
 * presented texture, waiting for the GPU before looking at it. The last test uses the texture
 * cache alone, without the fixture.
 */
#include "Classes/Orvex/MetalHelper.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/DisplayManager.h"
#include "Classes/Orvex/DisplayTestSupport.h"
#include "Classes/OrvexAppController.h"
#include "Platform/Metal/Metal.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <vector>

#include <cstring>
#include <memory>
#include <optional>

ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

namespace
{
// The main display on a 16 x 8 screen with Metal surfaces over the in-memory Metal device.
class DisplaySurfacesMetal : public testing::Test
{
protected:
    void SetUp() override
    {
        mtl::SetMetalEnabled(true);
        m_Native = mtl::CreateSystemDefaultDevice();
        ASSERT_NE(m_Native, nullptr);
        // The API and native device are selected before the engine device and the display are
        // made, as both depend on that choice.
        displaytest::SelectRenderingAPI(apiMetal, nullptr, m_Native);
        ASSERT_EQ(OrvexSelectedRenderingAPI(), apiMetal);
        // Another test may have left the ID map in place, so the fixture makes one only when there
        // is none and remembers to destroy just its own.
        if (GetTextureIdMapTable() == nullptr)
        {
            CreateTextureIdMap();
            m_OwnsMap = true;
        }
        // A null callback makes the device's present go to the display manager directly; the
        // present callback test installs its own over it.
        InstallMetalDisplayHooks(nullptr);
        m_BlitTexture.emplace();
        // The engine asks the shell which API renders, as the Player's wiring lets it.
        m_SavedAPIQuery = GetGfxDeviceSetupServices().selectedRenderingAPI;
        GetGfxDeviceSetupServices().selectedRenderingAPI = &OrvexSelectedRenderingAPI;
        {
            // Keeps the device's start-up log out of the test output.
            ConsoleCapture console;
            m_Device = CreateGfxDeviceMetal();
        }
        ASSERT_NE(m_Device, nullptr);
        SetMainGfxDevice(m_Device);
        // Comes after SetMainGfxDevice: the engine surfaces of the display are made through the
        // main device and would be null without it.
        m_Main = displaytest::CreateMainDisplayWithRendering(&m_Window, &m_View);
        m_Surface = m_Main->SurfaceMTL();
    }
    void TearDown() override
    {
        // The displays go first, while the main device their engine surfaces belong to still
        // exists.
        DisplayManager::DestroyForTests();
        m_BlitTexture.reset();
        if (m_Device != nullptr)
        {
            // The GPU must be done with the device's resources before the device is deleted.
            m_Native->WaitUntilIdle();
            gfxtest::GiveBackMainDevice(m_Device, nullptr);
            delete m_Device;
            // Makes a Metal validation error fail whichever test of the fixture caused it, even if
            // its own checks passed.
            EXPECT_EQ(m_Native->ValidationErrorCount(), 0u) << m_Native->LastValidationError();
        }
        // The hook table and service pointers are global, so they are reset here to keep later
        // tests from calling into this fixture's setup.
        GetMetalShellServices() = MetalShellServices();
        GetGfxDeviceSetupServices().selectedRenderingAPI = m_SavedAPIQuery;
        GetRenderingSurfaceServices().createMetalDummySurface = nullptr;
        displaytest::ResetSelection();
        mtl::SafeRelease(m_Native);
        if (m_OwnsMap)
            DestroyTextureIdMap();
        ResetEngineInterfaceForTests();
    }

    // Zero for width and height asks for the screen's own size. The defaults give a linear format
    // and no texture cache.
    void Recreate(int msaa, int w, int h, int srgb = 0, int cache = 0)
    {
        RecreateMainDisplaySurface(RenderingSurfaceParams{ msaa, w, h, srgb, 0, cache });
    }

    // One frame cleared to the colour and presented; the GPU has finished it on return.
    void RenderFrame(float r, float g, float b)
    {
        m_Device->BeginFrame();
        // Both pointers are noted between begin and end, because the drawable and its texture are
        // dropped when the frame ends. They serve to compare addresses afterwards.
        m_FrameColor = static_cast<RenderSurfaceMetal*>(m_Surface->engineColorBuffer)->texture;
        m_FrameDrawable = m_Surface->systemColorTexture;
        const float color[4] = { r, g, b, 1.0f };
        m_Device->Clear(7, color, 1.0f, 0);
        m_Device->EndFrame();
        m_Device->PresentFrame();
        // Tests read texels on the CPU right after this call, so the GPU has to be finished.
        m_Native->WaitUntilIdle();
    }

    // BGRA of the newest presented drawable.
    void PresentedTexel(uint32_t x, uint32_t y, uint8_t out[4])
    {
        // A failed assertion here leaves only this helper, with out unset; the test itself goes on
        // and reports that too.
        mtl::Texture* t = m_Main->Layer().MetalLayer()->LastPresentedTexture();
        ASSERT_NE(t, nullptr);
        // A single texel is four bytes, so four is also enough for the row length.
        t->GetBytes(out, 4, mtl::MakeRegion(x, y, 1, 1), 0);
    }

    mtl::Device* m_Native = nullptr;
    std::optional<displaytest::ScopedBlitTexture> m_BlitTexture;
    int (*m_SavedAPIQuery)() = nullptr;
    GfxDeviceMetal* m_Device = nullptr;
    bool m_OwnsMap = false;
    // Window and view have the same 16 x 8 size, which the tests treat as the screen size.
    uikit::View m_Window{ uikit::Rect{ 0, 0, 16, 8 } };
    uikit::ResponderView m_View{ uikit::Rect{ 0, 0, 16, 8 } };
    DisplayConnection* m_Main = nullptr;
    // Fetched once in SetUp and read after each Recreate, so the tests rely on a rebuild keeping
    // the same record.
    OrvexDisplaySurfaceMTL* m_Surface = nullptr;
    // Plain addresses without a reference: after the frame they may be compared but not followed.
    mtl::Texture* m_FrameColor = nullptr;
    mtl::Texture* m_FrameDrawable = nullptr;
};

// All rows rebuild one and the same display, so each also checks that nothing of the previous
// layout stays behind. The last row returns to the first layout after a smaller multisampled one.
TEST_F(DisplaySurfacesMetal, EachLayoutRendersIntoTheDrawable)
{
    ASSERT_NE(m_Surface, nullptr);
    EXPECT_TRUE(GetShellStateFlags().msaaSupported);
    struct Case
    {
        const char* name;
        int msaa, w, h;
        // At the screen size with MSAA there is a target but no label: the texture is made only as
        // the resolve target, on a path that sets no label.
        bool target, multisampled, labelled;
        bool rendersIntoDrawable;
    };
    const Case cases[] = {
        { "screen size", 0, 16, 8, false, false, false, true },
        { "MSAA at the screen size", 4, 16, 8, true, true, false, false },
        { "smaller size", 0, 8, 4, true, false, true, false },
        { "MSAA at a smaller size", 4, 8, 4, true, true, true, false },
        { "back to the screen size", 0, 0, 0, false, false, false, true },
    };
    // Counts over all rows, so one frame must add exactly one presentation: 1 after the first row
    // and 5 after the last.
    uint64_t presented = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recreate(c.msaa, c.w, c.h);
        EXPECT_EQ(m_Surface->targetColorTexture != nullptr, c.target);
        EXPECT_EQ(m_Surface->targetAAColorTexture != nullptr, c.multisampled);
        if (c.target)
        {
            EXPECT_EQ(m_Surface->targetColorTexture->GetLabel(), c.labelled ? "targetColorRT" : "");
            // Even with MSAA this texture has one sample, as it is what the multisampled one
            // resolves into.
            EXPECT_EQ(m_Surface->targetColorTexture->SampleCount(), 1u);
        }
        if (c.multisampled)
        {
            EXPECT_EQ(m_Surface->targetAAColorTexture->GetLabel(), "targetAAColorRT");
            EXPECT_EQ(m_Surface->targetAAColorTexture->SampleCount(), 4u);
        }
        ASSERT_NE(m_Surface->depthTexture, nullptr);
        ASSERT_NE(m_Surface->stencilTexture, nullptr);
        EXPECT_EQ(m_Surface->depthTexture->GetPixelFormat(), mtl::PixelFormatDepth32Float);
        EXPECT_EQ(m_Surface->stencilTexture->GetPixelFormat(), mtl::PixelFormatStencil8);
        EXPECT_EQ(m_Surface->systemColorTexture, nullptr) << "no drawable is held between frames";

        RenderFrame(0.0f, 1.0f, 0.0f);
        ASSERT_NE(m_FrameDrawable, nullptr);
        // Compares the texture behind the engine's colour surface with the drawable's, both noted
        // during the frame.
        EXPECT_EQ(m_FrameColor == m_FrameDrawable, c.rendersIntoDrawable) << "the engine draws into the drawable only at the screen size";
        EXPECT_EQ(m_Surface->drawable, nullptr) << "the drawable is dropped at frame end";
        EXPECT_EQ(m_Main->Layer().MetalLayer()->PresentedCount(), ++presented);
        uint8_t texel[4];
        PresentedTexel(1, 1, texel);
        EXPECT_EQ(texel[0], 0);   // blue
        EXPECT_EQ(texel[1], 255); // green
        EXPECT_EQ(texel[2], 0);   // red
    }
}

// The present draws an off-screen target into the drawable through the final blit: the right
// way up and scaled to the screen. Each quadrant of the target is one colour; every corner and
// the inside of every quadrant of the 16 x 8 drawable shows its quadrant's colour. The blit
// texture names the target with a negative vertical texel size.
TEST_F(DisplaySurfacesMetal, AnOffscreenTargetReachesTheDrawableTheRightWayUp)
{
    struct Case
    {
        const char* name;
        int msaa, w, h;
    };
    const Case cases[] = {
        { "MSAA at the screen size", 4, 16, 8 },
        { "smaller size", 0, 8, 4 },
        { "MSAA at a smaller size", 4, 8, 4 },
    };
    // BGRA: top left red, top right green, bottom left blue, bottom right white.
    const uint8_t quadrants[4][4] = { { 0, 0, 255, 255 }, { 0, 255, 0, 255 }, { 255, 0, 0, 255 }, { 255, 255, 255, 255 } };
    struct Probe
    {
        uint32_t x, y;
        int quadrant;
    };
    // The corners catch a flipped or shifted image. The inner points keep away from the seams at x
    // = 8 and y = 4: from an 8 x 4 target, pixel 5,2 samples at 2.75,1.25, so even a blend of
    // neighbouring texels takes in columns 2 and 3 and rows 0 and 1, all in the top left quadrant.
    const Probe probes[] = { { 0, 0, 0 }, { 15, 0, 1 }, { 0, 7, 2 }, { 15, 7, 3 }, { 5, 2, 0 }, { 10, 2, 1 }, { 5, 5, 2 }, { 10, 5, 3 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recreate(c.msaa, c.w, c.h);
        // The single-sampled texture is filled even in the MSAA cases, since it is the one the
        // final blit shows.
        mtl::Texture* target = m_Surface->targetColorTexture;
        ASSERT_NE(target, nullptr);
        std::vector<uint8_t> texels(static_cast<size_t>(c.w) * c.h * 4);
        // The row half adds 2 and the column half adds 1: in the 8 x 4 target, texel 5,1 gives 0 +
        // 1, the top right green, and texel 5,3 gives 2 + 1, the white.
        for (int y = 0; y < c.h; ++y)
            for (int x = 0; x < c.w; ++x)
                std::memcpy(&texels[(static_cast<size_t>(y) * c.w + x) * 4], quadrants[(y >= c.h / 2 ? 2 : 0) + (x >= c.w / 2 ? 1 : 0)], 4);
        target->ReplaceRegion(mtl::MakeRegion(0, 0, c.w, c.h), 0, texels.data(), static_cast<size_t>(c.w) * 4);

        // A frame that draws nothing: the target keeps its texels until the present.
        m_Device->BeginFrame();
        // The blit happens within the present, so the target's texels must survive both of these
        // steps.
        m_Device->EndFrame();
        m_Device->PresentFrame();
        m_Native->WaitUntilIdle();
        for (const Probe& p : probes)
        {
            SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
            uint8_t texel[4];
            PresentedTexel(p.x, p.y, texel);
            EXPECT_EQ(std::vector<uint8_t>(texel, texel + 4), std::vector<uint8_t>(quadrants[p.quadrant], quadrants[p.quadrant] + 4));
        }
        const LowerResBlitTexture* blit = GetOrCreateLowerResBlitTexture();
        ASSERT_NE(blit, nullptr);
        EXPECT_EQ(blit->GetDataWidth(), c.w);
        EXPECT_EQ(blit->GetDataHeight(), c.h);
        // For the 8 x 4 target these are 0.125 and -0.25.
        EXPECT_FLOAT_EQ(blit->GetTexelSizeX(), 1.0f / c.w);
        EXPECT_FLOAT_EQ(blit->GetTexelSizeY(), -1.0f / c.h);
    }
}

TEST_F(DisplaySurfacesMetal, ADeviceWithoutEightSamplesGetsFour)
{
    // Takes 8 away from the native device before the rebuild asks for it.
    m_Native->SetSupportedSampleCounts({ 1, 2, 4 });
    Recreate(8, 16, 8);
    ASSERT_NE(m_Surface->targetAAColorTexture, nullptr);
    // The request itself stays as it was; only the textures fall back. Colour, depth and stencil
    // must land on the same count to be used in one pass.
    EXPECT_EQ(m_Surface->msaaSamples, 8);
    EXPECT_EQ(m_Surface->targetAAColorTexture->SampleCount(), 4u);
    EXPECT_EQ(m_Surface->depthTexture->SampleCount(), 4u);
    EXPECT_EQ(m_Surface->stencilTexture->SampleCount(), 4u);
}

TEST_F(DisplaySurfacesMetal, EngineSurfacesNameTheirTexturesByTextureIDAndCapTheirSamplesAtFour)
{
    // Asks for 8 samples so that the cap in the engine's record shows: the record says 4 whatever
    // the textures have.
    Recreate(8, 8, 4);
    ASSERT_NE(m_Surface->targetAAColorTexture, nullptr);
    RenderSurfaceBase* color = m_Surface->engineColorBuffer;
    RenderSurfaceBase* depth = m_Surface->engineDepthBuffer;
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(color->samples, 4);
    EXPECT_EQ(depth->samples, 4);
    // An ID of 0 would mean that no texture is registered.
    ASSERT_NE(color->textureID, 0);
    ASSERT_NE(depth->textureID, 0);
    // The multisampled texture is the one registered, not its resolve target, because it is what
    // the engine draws into.
    EXPECT_EQ(m_Device->GetNativeTextureHandle(color->textureID), static_cast<mtl::Object*>(m_Surface->targetAAColorTexture));
    EXPECT_EQ(m_Device->GetNativeTextureHandle(depth->textureID), static_cast<mtl::Object*>(m_Surface->depthTexture));
    // Made again over new textures: the same IDs name them.
    const TextureID colorID = color->textureID;
    // Goes from 8 to 4 samples, which replaces the textures while the engine surface is reused.
    Recreate(4, 8, 4);
    EXPECT_EQ(m_Surface->engineColorBuffer->textureID, colorID);
    EXPECT_EQ(m_Device->GetNativeTextureHandle(colorID), static_cast<mtl::Object*>(m_Surface->targetAAColorTexture));
}

// The shell points the engine's back buffer at its surfaces (as it does for a screenshot): the
// Metal device's current setup becomes the pair, with no colour target for a null colour.
TEST_F(DisplaySurfacesMetal, SettingTheBackBufferMakesThePairTheDevicesTargets)
{
    Recreate(0, 16, 8);
    RenderSurfaceBase* color = m_Surface->engineColorBuffer;
    RenderSurfaceBase* depth = m_Surface->engineDepthBuffer;
    ASSERT_NE(color, nullptr);
    ASSERT_NE(depth, nullptr);
    // The engine asks the shell which API renders, as the Player's wiring lets it.
    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    const auto savedQuery = setup.selectedRenderingAPI;
    setup.selectedRenderingAPI = &OrvexSelectedRenderingAPI;
    // A bare record with a size and no texture, enough to be set as a target.
    RenderSurfaceBase* other = m_Device->AllocSurfaceRecord(true);
    other->width = 4;
    other->height = 2;
    struct Case
    {
        const char* name;
        RenderSurfaceBase* color;
        RenderSurfaceBase* depth;
    };
    // The first row moves the device to a foreign surface, so that the second shows a real change
    // and not the state it started in.
    const Case cases[] = { { "another colour surface", other, nullptr }, { "the shell's pair", color, depth }, { "no colour", nullptr, depth } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EngineSetBackBuffer(c.color, c.depth);
        EXPECT_EQ(m_Device->GetActiveTargetCount(), c.color != nullptr ? 1 : 0);
        EXPECT_EQ(m_Device->GetActiveColorTarget(0), c.color);
        EXPECT_EQ(m_Device->GetActiveDepthTarget(), c.depth);
    }
    // The shell's pair is bound again so that the device ends on live surfaces before the extra
    // record is freed.
    EngineSetBackBuffer(color, depth);
    m_Device->FreeSurfaceRecord(other);
    setup.selectedRenderingAPI = savedQuery;
}

// Reset to a dummy or destroyed, an engine surface over the shell's textures lets them go: the
// texture ID no longer names them and the surface holds no reference to them or its resolve.
TEST_F(DisplaySurfacesMetal, AResetOrDestroyedSurfaceLetsGoOfItsTextures)
{
    mtl::TextureDescriptor d;
    d.textureType = mtl::TextureType2D;
    d.width = 4;
    d.height = 2;
    d.pixelFormat = mtl::PixelFormatBGRA8Unorm;
    mtl::Texture* texture = m_Native->NewTextureWithDescriptor(d);
    mtl::Texture* resolve = m_Native->NewTextureWithDescriptor(d);
    ASSERT_NE(texture, nullptr);
    ASSERT_NE(resolve, nullptr);
    // Starting counts are noted and compared later, so the test does not depend on how many
    // references a new texture has.
    const int textureRefs = texture->RetainCount(), resolveRefs = resolve->RetainCount();
    RenderSurfaceDesc desc;
    desc.width = 4;
    desc.height = 2;
    // Both ways of letting go run through the same checks; destroying needs a fresh surface, so
    // each pass makes its own.
    for (bool destroy : { false, true })
    {
        SCOPED_TRACE(destroy ? "destroyed" : "reset to a dummy");
        RenderSurfaceBase* s = EngineCreateColorSurfaceMTL(nullptr, texture, resolve, desc);
        ASSERT_NE(s, nullptr);
        // Copied now, because after destruction the surface can no longer be asked for it.
        const TextureID id = s->textureID;
        {
            // Draining the pool gives back the reference that comes with the handle; otherwise the
            // texture's count at the end would be one too high.
            mtl::AutoreleasePool pool; // the handle comes autoreleased
            ASSERT_EQ(m_Device->GetNativeTextureHandle(id), static_cast<mtl::Object*>(texture));
        }
        // Shows that the surface really took references, without which the return to the starting
        // count below would prove nothing.
        EXPECT_GT(texture->RetainCount(), textureRefs);
        if (destroy)
            EngineDestroyRenderSurface(s);
        else
        {
            EXPECT_EQ(EngineCreateDummySurface(s, true, desc), s) << "the surface keeps its identity";
            EXPECT_EQ(s->textureID, 0);
            EXPECT_EQ(s->flags, static_cast<uint32_t>(kSurfaceCreateNeverUsed));
            EXPECT_EQ(static_cast<RenderSurfaceMetal*>(s)->texture, nullptr);
            EXPECT_EQ(static_cast<RenderSurfaceMetal*>(s)->resolveTexture, nullptr);
        }
        EXPECT_EQ(m_Device->GetNativeTextureHandle(id), nullptr);
        EXPECT_EQ(texture->RetainCount(), textureRefs);
        EXPECT_EQ(resolve->RetainCount(), resolveRefs);
        // A reset surface still exists as a dummy and has to be destroyed here, after its textures
        // were found released.
        if (!destroy)
            EngineDestroyRenderSurface(s);
    }
    mtl::SafeRelease(texture);
    mtl::SafeRelease(resolve);
}

// A frame that ended on another target still gives a screenshot of the main display: before
// the read-back the shell points the back buffer at the display's surfaces.
TEST_F(DisplaySurfacesMetal, AScreenshotReadsTheMainDisplayWhateverTheFrameLeftBound)
{
    Recreate(0, 8, 4); // an off-screen target, which keeps its texels through the frame
    GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
    const auto savedQuery = setup.selectedRenderingAPI;
    setup.selectedRenderingAPI = &OrvexSelectedRenderingAPI;
    m_Device->BeginFrame();
    const float green[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
    m_Device->Clear(7, green, 1.0f, 0);
    RenderSurfaceBase* other = m_Device->AllocSurfaceRecord(true);
    other->width = 4;
    other->height = 2;
    // Leaves the device on a 4 x 2 surface that was not cleared, so reading without rebinding
    // could not give the green image.
    EngineSetBackBuffer(other, nullptr);
    ASSERT_NE(GetMetalShellServices().setBackBufferForScreenshot, nullptr);
    // Called through the table, the same entry the device uses, which also checks that the hook is
    // installed.
    GetMetalShellServices().setBackBufferForScreenshot();
    // Room for 8 x 4 pixels of four bytes, zeroed so that green can only come from the read-back.
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    ImageReference image;
    image.format = 4; // RGBA32
    image.width = 8;
    image.height = 4;
    image.rowBytes = 8 * 4;
    image.pixels = pixels.data();
    EXPECT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, 8, 4, 0, 0));
    // Pixel 9 in rows of 8 is column 1 of row 1, that is bytes 36 to 39. Read back as RGBA, green
    // is 0, 255, 0, 255.
    EXPECT_EQ(std::vector<uint8_t>(pixels.begin() + 4 * 9, pixels.begin() + 4 * 10), (std::vector<uint8_t>{ 0, 255, 0, 255 }));
    m_Device->EndFrame();
    m_Device->PresentFrame();
    m_Native->WaitUntilIdle();
    m_Device->FreeSurfaceRecord(other);
    setup.selectedRenderingAPI = savedQuery;
}

// Binding the main display makes its colour and depth surfaces the device's targets again,
// drawn at the colour surface's size, whatever the frame had bound before.
TEST_F(DisplaySurfacesMetal, BindingTheMainDisplayMakesItsSurfacesTheDevicesTargets)
{
    Recreate(0, 8, 4);
    // Puts the query back in its destructor, so that it is restored even when a failed assertion
    // leaves the test early.
    struct ApiQueryScope
    {
        GfxDeviceSetupServices& setup = GetGfxDeviceSetupServices();
        decltype(GfxDeviceSetupServices::selectedRenderingAPI) saved = setup.selectedRenderingAPI;
        ApiQueryScope() { setup.selectedRenderingAPI = &OrvexSelectedRenderingAPI; }
        ~ApiQueryScope() { setup.selectedRenderingAPI = saved; }
    } api;
    m_Device->BeginFrame();
    RenderSurfaceBase* other = m_Device->AllocSurfaceRecord(true);
    other->width = 4;
    other->height = 2;
    EngineSetBackBuffer(other, nullptr);
    // Makes sure the foreign surface is really bound first; otherwise the checks after the rebind
    // would pass without it having done anything.
    ASSERT_EQ(m_Device->GetActiveColorTarget(0), other);
    BindMainDisplayRenderTarget();
    EXPECT_EQ(m_Device->GetActiveColorTarget(0), MainDisplayEngineColorBuffer());
    EXPECT_EQ(m_Device->GetActiveDepthTarget(), MainDisplayEngineDepthBuffer());
    const float green[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
    // Cleared after the rebind, so the green must land in the display's target and not in the 4 x
    // 2 one.
    m_Device->Clear(7, green, 1.0f, 0);
    std::vector<uint8_t> pixels(8 * 4 * 4, 0);
    ImageReference image;
    image.format = 4; // RGBA32
    image.width = 8;
    image.height = 4;
    image.rowBytes = 8 * 4;
    image.pixels = pixels.data();
    EXPECT_TRUE(m_Device->ReadPixelsToImage(image, 0, 0, 8, 4, 0, 0));
    // The last four bytes, 124 to 127, are pixel 7,3. Had the drawing area stayed at 4 x 2, that
    // corner would lie outside it and not turn green.
    EXPECT_EQ(std::vector<uint8_t>(pixels.end() - 4, pixels.end()), (std::vector<uint8_t>{ 0, 255, 0, 255 })) << "the far corner of the 8 x 4 target";
    m_Device->EndFrame();
    m_Device->PresentFrame();
    m_Native->WaitUntilIdle();
    m_Device->FreeSurfaceRecord(other);
}

TEST_F(DisplaySurfacesMetal, SRGBUsesTheSRGBFormatForTheLayerAndTheTarget)
{
    // The fourth argument turns sRGB on; the smaller size makes sure there is a target texture
    // whose format can be checked as well.
    Recreate(0, 8, 4, 1);
    EXPECT_EQ(m_Surface->colorFormat, 81u);
    EXPECT_EQ(m_Main->Layer().MetalLayer()->pixelFormat, mtl::PixelFormatBGRA8Unorm_sRGB);
    ASSERT_NE(m_Surface->targetColorTexture, nullptr);
    EXPECT_EQ(m_Surface->targetColorTexture->GetPixelFormat(), mtl::PixelFormatBGRA8Unorm_sRGB);
    EXPECT_FALSE(m_Main->Layer().MetalLayer()->framebufferOnly);
    // The layer properties here do not depend on sRGB; they are set on each rebuild.
    const mtl::MetalLayer& layer = *m_Main->Layer().MetalLayer();
    EXPECT_FALSE(layer.presentsWithTransaction);
    EXPECT_TRUE(layer.drawsAsynchronously);
    EXPECT_EQ(std::vector<float>(layer.backgroundColor, layer.backgroundColor + 4), (std::vector<float>{ 0, 0, 0, 1 })) << "opaque black";
}

// Asking a Metal surface for its OpenGL ES record is a broken invariant, whatever the build.
TEST_F(DisplaySurfacesMetal, AskingAMetalSurfaceForItsGLRecordEndsTheProcess)
{
    // This style starts the test program afresh for the dying child instead of only forking, which
    // matters when other threads may be running.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EQ(m_Main->SurfaceMTL(), m_Surface);
    // The pattern expects the method name on one line of the message and the failed condition on
    // the next.
    EXPECT_DEATH(m_Main->SurfaceGLES(), "-\\[DisplayConnection surfaceGLES\\].*\n_surface->api != apiMetal");
}

TEST_F(DisplaySurfacesMetal, ACacheBackedTargetRendersIntoItsPixelBuffer)
{
    // The size is the screen's, so it is the cache alone that causes an off-screen target here.
    Recreate(0, 16, 8, 0, 1);
    ASSERT_NE(m_Surface->textureCache, nullptr);
    ASSERT_NE(m_Surface->pixelBuffer, nullptr);
    // Target and cache texture are one object, which is why drawing into the target fills the
    // pixel buffer without a copy.
    EXPECT_EQ(m_Surface->targetColorTexture, CVMetalTextureGetTexture(m_Surface->textureCacheTexture));
    EXPECT_TRUE(m_Surface->pixelBuffer->attributes.metalCompatible);
    EXPECT_TRUE(m_Surface->pixelBuffer->attributes.hasIOSurfaceProperties);
    RenderFrame(1.0f, 0.0f, 0.0f);
    // RenderFrame has waited for the GPU, so the bytes are final. In BGRA order, red puts 0 in
    // byte 0 and 255 in byte 2.
    const uint8_t* bytes = CVPixelBufferLockBaseAddress(m_Surface->pixelBuffer);
    EXPECT_EQ(bytes[0], 0);
    EXPECT_EQ(bytes[2], 255);
    uint8_t texel[4];
    PresentedTexel(15, 7, texel);
    EXPECT_EQ(texel[2], 255) << "and the frame still reaches the drawable";
}

TEST_F(DisplaySurfacesMetal, WithoutADrawableTheFrameSkipsTheScreen)
{
    Recreate(0, 16, 8);
    // A normal frame first, so that the count compared below comes from a display known to
    // present.
    RenderFrame(0.0f, 1.0f, 0.0f);
    const uint64_t presented = m_Main->Layer().MetalLayer()->PresentedCount();
    // A layer with no size hands out no drawable.
    m_Main->Layer().MetalLayer()->drawableWidth = 0;
    RenderFrame(1.0f, 0.0f, 0.0f);
    // The frame still runs from begin to present without a drawable, and the engine must get
    // through it without one.
    EXPECT_EQ(m_FrameDrawable, nullptr);
    EXPECT_EQ(m_Surface->drawable, nullptr);
    EXPECT_EQ(m_Main->Layer().MetalLayer()->PresentedCount(), presented) << "nothing is presented";
    // The next re-creation sizes the layer again and frames reach the screen.
    Recreate(0, 16, 8);
    RenderFrame(0.0f, 0.0f, 1.0f);
    EXPECT_EQ(m_Main->Layer().MetalLayer()->PresentedCount(), presented + 1);
    uint8_t texel[4];
    PresentedTexel(3, 3, texel);
    // Blue is byte 0 in BGRA; it proves that the new frame is on screen and not the green one from
    // the start.
    EXPECT_EQ(texel[0], 255);
}

int s_PresentCallbacks = 0;
void CountingPresentCallback()
{
    ++s_PresentCallbacks;
    // An installed callback replaces the default present, so it has to present the displays itself
    // or nothing would reach the screen.
    DisplayManager::Instance().Present();
}

TEST_F(DisplaySurfacesMetal, EachDevicePresentCallsThePresentCallbackOnceAndReachesTheScreen)
{
    // Replaces the null callback from SetUp; the next fixture's SetUp installs null again.
    InstallMetalDisplayHooks(&CountingPresentCallback);
    ASSERT_NE(GetMetalShellServices().present, nullptr) << "the device hands its frame statistics to the shell";
    Recreate(0, 16, 8);
    // Reset after the rebuild, so that only the two frames below are counted.
    s_PresentCallbacks = 0;
    const uint64_t presented = m_Main->Layer().MetalLayer()->PresentedCount();
    RenderFrame(1.0f, 0.0f, 0.0f);
    RenderFrame(0.0f, 1.0f, 0.0f);
    EXPECT_EQ(s_PresentCallbacks, 2);
    // Two more presentations for two callbacks: the device's present must not also present the
    // displays on its own.
    EXPECT_EQ(m_Main->Layer().MetalLayer()->PresentedCount(), presented + 2);
    uint8_t texel[4];
    PresentedTexel(5, 5, texel);
    EXPECT_EQ(texel[1], 255); // BGRA: the second frame's green
    EXPECT_EQ(texel[2], 0);
}

TEST(CVTextureCache, TexturesStartWithThePixelBufferAndRefuseMismatches)
{
    mtl::SetMetalEnabled(true);
    mtl::Device* device = mtl::CreateSystemDefaultDevice();
    // The cache is created without naming a device, so API and device are selected first.
    displaytest::SelectRenderingAPI(apiMetal, nullptr, device);
    CVTextureCache* cache = CreateCVTextureCache();
    ASSERT_NE(cache, nullptr);
    CVPixelBuffer* buffer = CreateBGRAPixelBuffer(2, 2);
    ASSERT_NE(buffer, nullptr);
    // Two pixels of four bytes, with no padding; the texel check below relies on this row length.
    EXPECT_EQ(buffer->bytesPerRow, 8u);
    for (size_t i = 0; i < buffer->bytes.size(); ++i)
        buffer->bytes[i] = static_cast<uint8_t>(i);
    struct Case
    {
        uint32_t w, h;
        bool made;
    };
    // Only the buffer's exact size is taken: 3 x 2 is wider than the buffer and 0 x 0 is empty.
    const Case cases[] = { { 2, 2, true }, { 3, 2, false }, { 0, 0, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        // Captured anew for each size, so an error printed for one case cannot count for the next.
        testing::internal::CaptureStdout();
        CVTexture* t = CreateTextureFromPixelBuffer(cache, buffer, c.w, c.h);
        const std::string out = testing::internal::GetCapturedStdout();
        EXPECT_EQ(t != nullptr, c.made);
        EXPECT_EQ(out.find("Error at CVOpenGLESTextureCacheCreateTextureFromImage") != std::string::npos, !c.made);
        if (t == nullptr)
            continue;
        mtl::Texture* texture = static_cast<mtl::Texture*>(TextureFromCVTexture(t));
        ASSERT_NE(texture, nullptr);
        uint8_t texel[4];
        texture->GetBytes(texel, 4, mtl::MakeRegion(1, 1, 1, 1), 0);
        // Each byte holds its own index, so the texel at 1,1 starts with 1 * 8 + 1 * 4 = 12. It
        // shows that the texture has the buffer's contents from the start.
        EXPECT_EQ(texel[0], 12);
        CVRelease(t);
    }
    FlushCVTextureCache(cache);
    EXPECT_EQ(cache->flushes, 1u);
    // The buffer and cache are released before the selection is reset and the device under them is
    // let go.
    CVRelease(buffer);
    CVRelease(cache);
    displaytest::ResetSelection();
    mtl::SafeRelease(device);
}
} // namespace
