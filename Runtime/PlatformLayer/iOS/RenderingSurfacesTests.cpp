/*
 * Exercises the shell-facing surface functions against a real OpenGL ES context, with a small
 * system framebuffer standing where the display's would be. The plain tests install or omit
 * callbacks and check the answers alone. The fixture tests build a device, wrap the framebuffer's
 * renderbuffers as colour and depth surfaces, register them as the back buffer, draw, and read
 * single pixels back through GL. Callbacks, framebuffer and present counter are file-level state,
 * so each test sets what it relies on and puts the shared service records back afterwards.
 */
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"

#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
namespace surfaces_detail
{
// The service entries are plain function pointers with no user argument, so the answers they give
// have to live in file-level variables that a test sets before each call.
bool s_HasQuality = false;
int s_AntiAliasing = 0;
bool HasQuality() { return s_HasQuality; }
int AntiAliasing() { return s_AntiAliasing; }

// Filled in by the fixture's SetUp and released in its TearDown; Present and ReadSystemFramebuffer
// reach it here because neither is handed a framebuffer.
EAGLSystemFramebuffer s_Framebuffer;
int s_Presents = 0;
// Installed as the shell display's present callback. It counts the call and then really presents,
// so a test can compare its own count with the one EAGL keeps.
void Present(const GLESFrameStatistics&)
{
    ++s_Presents;
    EAGLPresentRenderbuffer(EAGLGetCurrentContext(), &s_Framebuffer);
}

// Returns one RGBA pixel, four bytes, from the system framebuffer itself rather than from whatever
// target the device has bound.
std::vector<uint8_t> ReadSystemFramebuffer(GfxDeviceGLES& device, int x, int y)
{
    GLInterfaceGLES& gl = device.GetGL();
    std::vector<uint8_t> pixel(4);
    gl.gl.glBindFramebuffer(GL_FRAMEBUFFER, s_Framebuffer.framebuffer);
    gl.gl.glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, pixel.data());
    // The bind above went straight to GL, past the device, so the device must drop what it
    // remembers of the bindings before it draws again.
    device.InvalidateState();
    return pixel;
}
} // namespace surfaces_detail

// The quality setting wins over the caller's default when quality settings exist; whichever value
// is chosen is then limited to 0 to 4.
TEST(RenderingSurfaces, DesiredSampleCountIsClampedToZeroToFour)
{
    using namespace surfaces_detail;
    struct Case
    {
        bool quality;
        int antiAliasing;
        int defaultSamples;
        int expected;
    };
    // Traced: 8 is cut to 4 and -1 raised to 0; without quality settings the 8 is ignored and the
    // default 2 is used; a quality value of 2 beats the default 4; the default 9 is itself cut to
    // 4.
    const Case cases[] = { { true, 8, 1, 4 }, { true, -1, 1, 0 }, { false, 8, 2, 2 }, { true, 2, 4, 2 }, { false, 0, 9, 4 } };
    RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    services.hasQualitySettings = &HasQuality;
    services.qualityAntiAliasing = &AntiAliasing;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.antiAliasing);
        s_HasQuality = c.quality;
        s_AntiAliasing = c.antiAliasing;
        EXPECT_EQ(EngineDesiredMSAASampleCount(c.defaultSamples), c.expected);
    }
    // The services record outlives the test, so the two callbacks are taken out by hand; a later
    // test would otherwise still get this one's answers.
    services.hasQualitySettings = nullptr;
    services.qualityAntiAliasing = nullptr;
    EXPECT_FALSE(EngineSRGBRequested());
    EXPECT_FALSE(EngineDisableDepthAndStencilBuffers());
}

// A plain TEST rather than a fixture test, so it creates no device of its own; a valid 4 by 4
// description must still give null.
TEST(RenderingSurfaces, NoDummySurfaceWithoutADeviceOrForAnUnknownAPI)
{
    RenderSurfaceDesc desc;
    desc.width = 4;
    desc.height = 4;
    EXPECT_EQ(EngineCreateDummySurface(nullptr, true, desc), nullptr);
}

// Gives each test a GLES 3 device whose back buffer is a 16 by 8 system framebuffer. m_Color and
// m_Depth wrap that framebuffer's renderbuffers, and TearDown destroys them before the framebuffer
// and the device scope.
class RenderingSurfacesGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        GFX_REQUIRE_EGL();
        // The hooks and the present callback go in before the device scope is created, so that
        // they are already there while the device comes up.
        InstallGLESContextHooks();
        GetGLESShellDisplay().present = &surfaces_detail::Present;
        m_Scope.reset(new gfxtest::DeviceScope(3));
        m_Device = m_Scope->Device();
        // A skip here still leads to TearDown, which is why TearDown tests m_Device before it
        // touches the surfaces or the framebuffer.
        if (m_Device == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        ASSERT_TRUE(EAGLCreateSystemFramebuffer(16, 8, true, &surfaces_detail::s_Framebuffer));
        RenderSurfaceDesc desc;
        // The description repeats the size given to EAGLCreateSystemFramebuffer; the two must
        // agree, because the surfaces wrap storage that already exists.
        desc.width = 16;
        desc.height = 8;
        m_Color = EngineCreateRenderSurfaceGLES(nullptr, true, 0, surfaces_detail::s_Framebuffer.colorRenderbuffer, 3, desc);
        m_Depth = EngineCreateRenderSurfaceGLES(nullptr, false, 0, surfaces_detail::s_Framebuffer.depthRenderbuffer, 36, desc);
        ASSERT_NE(m_Color, nullptr);
        // What the shell's framebuffer creation tells the GL layer: this framebuffer is the display's.
        m_Device->GetFramebufferCache().SetupDefault(GLNameInContext{ surfaces_detail::s_Framebuffer.framebuffer, EAGLGetCurrentContext() },
                                                     m_Color, m_Depth);
        m_Device->SetBackBufferSurfaces(m_Color, m_Depth);
        EngineSetBackBuffer(m_Color, m_Depth);
    }
    void TearDown() override
    {
        // Surfaces first, then the framebuffer whose renderbuffers they wrap, and all of it while
        // the device scope is still alive.
        if (m_Device != nullptr)
        {
            EngineDestroyRenderSurface(m_Color);
            EngineDestroyRenderSurface(m_Depth);
            EAGLDestroySystemFramebuffer(&surfaces_detail::s_Framebuffer);
        }
        m_Scope.reset();
        // Default-constructed records remove the hooks and the present callback, so the next test
        // begins without a shell.
        GetGLESShellHooks() = GLESShellHooks();
        GetGLESShellDisplay() = GLESShellDisplay();
    }
    std::unique_ptr<gfxtest::DeviceScope> m_Scope;
    GfxDeviceGLES* m_Device = nullptr;
    RenderSurfaceBase* m_Color = nullptr;
    RenderSurfaceBase* m_Depth = nullptr;
};

// Follows one frame from clear to present and checks both that it was presented once and that the
// colour arrived.
TEST_F(RenderingSurfacesGLES, AFrameClearedAndPresentedReadsBackFromTheSystemFramebuffer)
{
    // These two look at what SetUp left behind: the surface is marked as back buffer and is
    // already the active colour target before any frame begins.
    EXPECT_TRUE(m_Color->backBuffer);
    EXPECT_EQ(m_Device->GetActiveColorTarget(0), m_Color);
    surfaces_detail::s_Presents = 0;
    // The EAGL count is compared as a difference, since earlier presents in the same process may
    // have raised it.
    const uint64_t presents = EAGLGetPresentCount();
    m_Device->BeginFrame();
    const float blue[4] = { 0.0f, 0.0f, 1.0f, 1.0f };
    m_Device->Clear(7, blue, 1.0f, 0);
    m_Device->EndFrame();
    m_Device->PresentFrame();
    EXPECT_EQ(surfaces_detail::s_Presents, 1);
    EXPECT_EQ(EAGLGetPresentCount(), presents + 1);
    // In a 16 by 8 target (15, 7) is the far corner, so a clear that covered only part of the
    // surface would show up here.
    const std::vector<uint8_t> pixel = surfaces_detail::ReadSystemFramebuffer(*m_Device, 15, 7);
    EXPECT_EQ(pixel[0], 0);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 255);
    EXPECT_EQ(pixel[3], 255);
}

// Clears an offscreen target to red, blits it to the back buffer, and expects red in the system
// framebuffer and a blit texture that has taken on the source's size.
TEST_F(RenderingSurfacesGLES, AnOffscreenTargetIsBlittedIntoTheSystemFramebuffer)
{
    // The blit samples the source through the screen's lower-resolution blit texture.
    EnsureObjectModel();
    RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    // A full copy of the record, put back before the test ends; the two entries set below are the
    // only ones this test changes.
    const RenderingSurfaceServices saved = services;
    services.lowerResBlitTexture = &GetLowerResBlitTextureID;
    services.setBlitTextureSize = &SetLowerResBlitTextureSize;
    RenderSurfaceBase* target = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 16, 8, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding b;
    b.color[0] = target;
    b.colorCount = 1;
    m_Device->SetRenderTargets(b);
    const float red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    m_Device->Clear(1, red, 1.0f, 0);
    EngineBlitToBackBuffer(target, m_Color, m_Depth);
    const std::vector<uint8_t> pixel = surfaces_detail::ReadSystemFramebuffer(*m_Device, 3, 3);
    EXPECT_EQ(pixel[0], 255);
    EXPECT_EQ(pixel[1], 0);
    EXPECT_EQ(pixel[2], 0);
    // The blit program is checked after the blit, once there has been a need for it.
    EXPECT_NE(GLESGetBackBufferBlitProgram(), nullptr);
    // The texture reports 16 by 8, the size of the target, which shows that the blit went through
    // the size callback installed above.
    EXPECT_EQ(GetOrCreateLowerResBlitTexture()->GetDataWidth(), 16);
    EXPECT_EQ(GetOrCreateLowerResBlitTexture()->GetDataHeight(), 8);
    // The blit texture's record goes with it; the shell's buffer it borrowed stays.
    const TextureID blit = GetLowerResBlitTextureID();
    ASSERT_NE(QueryTextureRecord(blit), nullptr);
    DestroyObjectHighLevel(GetOrCreateLowerResBlitTexture(), true);
    EXPECT_EQ(QueryTextureRecord(blit), nullptr);
    services = saved;
    // Declared just before the last call, so it captures whatever destroying the target logs.
    LogCapture log;
    m_Device->DestroySurface(target);
}

// The system pair already bound, with a smaller viewport set since (a camera's rect drawn
// into it): the blit still binds the pair afresh, so its viewport is the whole target and the
// whole frame shows the source, not a corner of it over the cleared rest.
TEST_F(RenderingSurfacesGLES, ABlitIntoThePairAlreadyBoundCoversTheWholeTarget)
{
    EnsureObjectModel();
    RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    const RenderingSurfaceServices saved = services;
    services.lowerResBlitTexture = &GetLowerResBlitTextureID;
    services.setBlitTextureSize = &SetLowerResBlitTextureSize;
    RenderSurfaceBase* target = m_Device->CreateColorSurface(m_Device->CreateTextureID(), 16, 8, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding source;
    source.color[0] = target;
    source.colorCount = 1;
    m_Device->SetRenderTargets(source);
    const float red[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    m_Device->Clear(1, red, 1.0f, 0);
    // The blit's own binding, applied by a clear, then a corner viewport.
    RenderTargetBinding pair;
    pair.color[0] = m_Color;
    pair.colorCount = 1;
    pair.depth = m_Depth;
    pair.cubemapFace = -1;
    pair.colorLoadAction[0] = 2;
    pair.depthLoadAction = 2;
    m_Device->SetRenderTargets(pair);
    // Green differs from the red source, so any pixel the blit fails to cover can be told apart in
    // the probes below.
    const float green[4] = { 0.0f, 1.0f, 0.0f, 1.0f };
    m_Device->Clear(1, green, 1.0f, 0);
    m_Device->SetViewport(RectInt{ 0, 0, 4, 4 });
    EngineBlitToBackBuffer(target, m_Color, m_Depth);
    struct Probe
    {
        int x, y;
    };
    // Only (1, 1) lies inside the 4 by 4 viewport. If the blit kept that viewport, (15, 7) and (8,
    // 2) would still read green.
    for (const Probe& p : { Probe{ 1, 1 }, Probe{ 15, 7 }, Probe{ 8, 2 } })
    {
        SCOPED_TRACE(testing::Message() << p.x << "," << p.y);
        const std::vector<uint8_t> pixel = surfaces_detail::ReadSystemFramebuffer(*m_Device, p.x, p.y);
        EXPECT_EQ(pixel[0], 255);
        EXPECT_EQ(pixel[1], 0);
        EXPECT_EQ(pixel[2], 0);
    }
    DestroyObjectHighLevel(GetOrCreateLowerResBlitTexture(), true);
    services = saved;
    LogCapture log;
    m_Device->DestroySurface(target);
}

// Recreating through an existing pointer must reuse the same object, because others may hold that
// pointer, while the texture it carried is let go.
TEST_F(RenderingSurfacesGLES, RecreatingADummySurfaceDeletesItsTextureAndKeepsItsIdentity)
{
    RenderSurfaceDesc desc;
    desc.width = 8;
    desc.height = 2;
    RenderSurfaceBase* dummy = EngineCreateDummySurface(nullptr, false, desc);
    ASSERT_NE(dummy, nullptr);
    EXPECT_TRUE(dummy->flags & kSurfaceCreateNeverUsed);
    EXPECT_EQ(dummy->samples, 1);
    EXPECT_EQ(dummy->dim, kTexDim2D);
    // A dummy starts without a texture of interest, so a real one with a record is attached by
    // hand to give the recreation something to delete.
    const TextureID texture = m_Device->CreateTextureID();
    const uint8_t texel[4] = { 1, 2, 3, 4 };
    m_Device->UploadTexture2D(texture, kTexDim2D, texel, 4, 1, 1, 4, 1, 0, 0, kTexColorSpaceLinear);
    ASSERT_NE(QueryTextureRecord(texture), nullptr);
    dummy->textureID = texture;
    desc.width = 32;
    // Only the width changes, from 8 to 32. The same pointer comes back with the new width and a
    // texture ID of 0.
    EXPECT_EQ(EngineCreateDummySurface(dummy, false, desc), dummy);
    EXPECT_EQ(QueryTextureRecord(texture), nullptr) << "the texture it held is deleted";
    EXPECT_EQ(dummy->textureID, 0);
    EXPECT_EQ(dummy->width, 32);
    EngineDestroyRenderSurface(dummy);
}
} // namespace
