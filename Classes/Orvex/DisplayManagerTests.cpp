/*
 * Checks how displays build, rebuild and present their buffers, and how the connection list and
 * the engine's display table follow screens coming and going. The surface tests call Start to open
 * a device, select the API and create a 16 x 8 main display, then go through Recreate and
 * RenderFrame and compare the surface record, the present counters and pixels read back. The
 * screen tests need no device: they connect simulated screens and ask the manager and the engine's
 * table what they hold. The rebuild plan and the scale factor are tested as plain functions. Much
 * of the state is process-wide (manager, selected API, hooks, delegate), so the fixtures put it
 * back, and Start has to run before a surface is touched.
 */
#include "Classes/Orvex/DisplayManager.h"

#include "Classes/Orvex/CVTextureCache.h"
#include "Classes/Orvex/GlesHelper.h"
#include "Classes/Orvex/RenderPluginDelegate.h"
#include "Classes/Orvex/DisplayTestSupport.h"
#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/PlatformLayer/iOS/EngineInterface.h"
#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"
#include "Runtime/PlatformLayer/iOS/RenderingSurfaces.h"
#include "Runtime/PlatformLayer/iOS/ScreenInterface.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <optional>

// The display blit samples through a texture object of the rendering classes.
using cameratest::RegisterTestCameraClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

namespace
{
namespace displaytests_detail
{
// Plain functions without arguments, because the shell display keeps a function pointer for the
// shared context; Start stores the one that matches its API.
EAGLContext* MainContextES3() { return gfxtest::ContextFor(3); }
EAGLContext* MainContextES2() { return gfxtest::ContextFor(2); }

// Channels are widened from bytes to int so that they compare with plain literals and a failed
// expectation prints them as numbers.
struct Pixel
{
    int r, g, b, a;
};

// Reads one texel of a framebuffer in the current context, then lets the device forget the
// bindings it did not make.
Pixel ReadFramebuffer(GfxDeviceGLES& device, uint32_t framebuffer, int x, int y)
{
    // Zeroed first, because glReadPixels leaves the array alone when it fails; an expected 255
    // then fails on a 0 instead of on leftover memory.
    uint8_t p[4] = {};
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glReadPixels(x, y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, p);
    device.InvalidateState();
    return Pixel{ p[0], p[1], p[2], p[3] };
}

// Tells what kind of object is attached: GL_RENDERBUFFER for a renderbuffer, GL_NONE when the
// attachment is empty, and the initial -1 if the query fails, so an error is not mistaken for a
// missing attachment. Like ReadFramebuffer, it rebinds behind the device's back and has to
// invalidate the device's state afterwards.
GLint AttachmentType(GfxDeviceGLES& device, uint32_t framebuffer, GLenum attachment)
{
    GLint type = -1;
    glBindFramebuffer(GL_FRAMEBUFFER, framebuffer);
    glGetFramebufferAttachmentParameteriv(GL_FRAMEBUFFER, attachment, GL_FRAMEBUFFER_ATTACHMENT_OBJECT_TYPE, &type);
    device.InvalidateState();
    return type;
}

// What a screenshot request sees when it is captured.
bool s_ScreenshotRequested = false;
// Not a framebuffer name, so a capture that did not happen cannot pass for one that read a real
// framebuffer.
GLint s_ScreenshotReadFramebuffer = -1;
bool ScreenshotRequested() { return s_ScreenshotRequested; }
// Notes which framebuffer is bound for reading at the moment of capture, then drops the request.
// The dropped flag is what the test takes as proof that the capture ran.
void CaptureScreenshot()
{
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &s_ScreenshotReadFramebuffer);
    s_ScreenshotRequested = false;
}

// Records the calls it receives and asks for four samples before every rebuild.
class OrderDelegate : public RenderPluginDelegate
{
public:
    // Keeps a reference, not a copy, so the calls land in the test's own vector and their order
    // can be compared.
    explicit OrderDelegate(std::vector<std::string>& log) : m_Log(log) {}
    // The mask names the callbacks this delegate answers, so a new override here needs its bit
    // added as well. The main-display-inited bit has no override in this class: that call goes to
    // the base class and leaves no entry in the log.
    uint32_t AnsweredRenderPluginMethods() const override
    {
        return kRenderPluginMainDisplayInited | kRenderPluginBeforeMainDisplaySurfaceRecreate | kRenderPluginAfterMainDisplaySurfaceRecreate |
               kRenderPluginFrameResolved;
    }
    void OnBeforeMainDisplaySurfaceRecreate(RenderingSurfaceParams* p) override
    {
        // Edits the caller's parameters in place before the rebuild reads them: a Recreate that
        // asks for 0 samples ends with msaaSamples at 4.
        p->msaaSampleCount = 4;
        m_Log.push_back("before");
    }
    void OnAfterMainDisplaySurfaceRecreate() override { m_Log.push_back("after"); }
    void OnFrameResolved() override
    {
        // After the resolve, before the blit: the target already holds the frame.
        m_Log.push_back("resolved");
    }

private:
    std::vector<std::string>& m_Log;
};

// The answer given for the packed depth and stencil extension: 0 for absent, 1 for present, and
// -1, the same answer ExtensionOverride gives for names it does not care about.
int s_ForcePacked = -1;
int ExtensionOverride(const char* name)
{
    if (std::string(name) == "GL_OES_packed_depth_stencil")
        return s_ForcePacked;
    // Multisampling is reported absent here, which is why a later request for 4 samples is
    // expected to end with 0.
    if (std::string(name) == "GL_APPLE_framebuffer_multisample" || std::string(name) == "GL_EXT_discard_framebuffer")
        return 0;
    return -1;
}
} // namespace displaytests_detail

// The main display on a 16 x 8 screen, its surfaces built on a headless OpenGL ES context that
// shares the device's main context, as the engine sets it up at graphics start-up.
class DisplaySurfacesGLES : public testing::Test
{
protected:
    // Separate from SetUp because the API differs by test, and because an extension override has
    // to be installed before the contexts are examined. May run again within one test once
    // TearDown has been called.
    void Start(int api)
    {
        // Kept for TearDown, which needs the device's context of the same API again.
        m_API = api;
        InstallGLESContextHooks();
        // The blit to the display samples through the screen's lower-resolution blit texture.
        m_BlitTexture.emplace();
        m_Scope = std::make_unique<gfxtest::DeviceScope>(api);
        m_Device = m_Scope->Device();
        if (m_Device == nullptr)
            GTEST_SKIP() << "no OpenGL ES " << api << " context";
        GetGLESShellDisplay().sharedContext = api == 2 ? &displaytests_detail::MainContextES2 : &displaytests_detail::MainContextES3;
        // The selection has to come before the main display is created: a connection makes its
        // surface record once, for the API selected at that time.
        displaytest::SelectRenderingAPI(api, gfxtest::ContextFor(api), nullptr);
        ASSERT_EQ(OrvexSelectedRenderingAPI(), api);
        m_Main = displaytest::CreateMainDisplayWithRendering(&m_Window, &m_View);
        m_Surface = m_Main->SurfaceGLES();
        ASSERT_NE(m_Surface->context, nullptr);
        // The engine renders with the main display's context current.
        EAGLSetCurrentContext(m_Surface->context);
        // Making the context current is not enough; the device is also told, so that the state it
        // tracks belongs to the context it really draws in.
        m_Device->SetActiveContext(m_Surface->context);
    }
    void SetUp() override { GFX_REQUIRE_EGL(); }
    // Undoes Start, and also runs in the middle of a test that starts several times. It therefore
    // has to cope with a fixture already torn down: the device pointer is checked, and resetting
    // the empty holders does nothing.
    void TearDown() override
    {
        SetShellRenderDelegate(nullptr);
        // The displays go while the device scope still exists, since their contexts share objects
        // with the device's context. From here on m_Main and m_Surface point at nothing usable.
        DisplayManager::DestroyForTests();
        if (m_Device != nullptr)
        {
            // The display's context was current until now and has gone with its connection, so the
            // device returns to its own main context before the blit texture and the scope are
            // released.
            EAGLContext* main = gfxtest::ContextFor(m_API);
            EAGLSetCurrentContext(main);
            m_Device->SetActiveContext(main);
        }
        m_BlitTexture.reset();
        m_Scope.reset();
        m_Device = nullptr;
        m_Surface = nullptr;
        displaytest::ResetSelection();
        // These are process-wide records. Assigning fresh ones drops the shared-context function
        // and the hooks, so the next Start begins from defaults.
        GetGLESShellDisplay() = GLESShellDisplay();
        GetGLESShellHooks() = GLESShellHooks();
        SetGLExtensionOverride(nullptr);
        ResetEngineInterfaceForTests();
    }

    // The arguments follow the field order of RenderingSurfaceParams, which is filled by position;
    // a field added in the middle would silently shift them. A width or height of 0 or less means
    // the screen's.
    void Recreate(int msaa, int w, int h, int srgb = 0, int disableDepth = 0, int cache = 0)
    {
        RecreateMainDisplaySurface(RenderingSurfaceParams{ msaa, w, h, srgb, disableDepth, cache });
    }

    // One frame cleared to the colour and presented.
    void RenderFrame(float r, float g, float b)
    {
        m_Device->BeginFrame();
        const float color[4] = { r, g, b, 1.0f };
        m_Device->Clear(7, color, 1.0f, 0);
        m_Device->EndFrame();
        // Goes through the manager, so other displays with a surface present too. A requested
        // resolution is taken up here, after the frame is drawn: the frame that triggers the
        // change is still rendered at the old size.
        DisplayManager::Instance().Present();
    }

    int m_API = 3;
    std::optional<displaytest::ScopedBlitTexture> m_BlitTexture;
    std::unique_ptr<gfxtest::DeviceScope> m_Scope;
    GfxDeviceGLES* m_Device = nullptr;
    // The connection only borrows this window and view. They are fixture members, so they outlive
    // the manager, which TearDown destroys first.
    uikit::View m_Window{ uikit::Rect{ 0, 0, 16, 8 } };
    uikit::ResponderView m_View{ uikit::Rect{ 0, 0, 16, 8 } };
    DisplayConnection* m_Main = nullptr;
    // Points at the connection's own record, which rebuilds change in place; tests can keep using
    // it across Recreate calls.
    OrvexDisplaySurfaceGLES* m_Surface = nullptr;
};

// The layouts run one after another on the same surface, so each row also tests the change from
// the row before: the buffers it does not need must be gone, not just unused.
TEST_F(DisplaySurfacesGLES, EachLayoutBuildsItsBuffersAndPresentsTheFrameOnTheScreen)
{
    Start(3);
    struct Case
    {
        const char* name;
        int msaa, w, h, disableDepth;
        bool target, multisampled, depth, systemHandles, resolvedHandle;
        uint64_t resolves, blits;
    };
    // With 4 samples at 8 x 4, the frame is resolved from the multisampled buffer into the 8 x 4
    // target and then blitted to the 16 x 8 screen: 1 resolve, 1 blit. With 4 samples at 16 x 8
    // there is no target, so the resolve goes straight to the screen and no blit follows. Without
    // MSAA at screen size the engine draws into the screen itself, and both counts stay 0.
    const Case cases[] = {
        { "screen size", 0, 16, 8, 0, false, false, true, false, false, 0, 0 },
        { "size request 0 x 0", 0, 0, 0, 0, false, false, true, false, false, 0, 0 },
        { "MSAA at screen size", 4, 16, 8, 0, false, true, true, true, false, 1, 0 },
        { "MSAA at a smaller size", 4, 8, 4, 0, true, true, true, true, true, 1, 1 },
        { "smaller size", 0, 8, 4, 0, true, false, true, true, false, 0, 1 },
        { "no depth and stencil", 0, 16, 8, 1, false, false, false, false, false, 0, 0 },
        { "back to the screen size", 0, 16, 8, 0, false, false, true, false, false, 0, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Recreate(c.msaa, c.w, c.h, 0, c.disableDepth);
        const OrvexDisplaySurfaceGLES& s = *m_Surface;
        EXPECT_EQ(s.systemWidth, 16u);
        EXPECT_EQ(s.systemHeight, 8u);
        // A request of 0 is recorded as the size it stands for, so the row that asks for 0 x 0
        // expects 16 here, not 0.
        EXPECT_EQ(s.targetWidth, c.w > 0 ? static_cast<uint32_t>(c.w) : 16u);
        EXPECT_NE(s.systemFramebuffer, 0u);
        EXPECT_EQ(s.targetColorTexture != 0, c.target);
        EXPECT_EQ(s.targetFramebuffer != 0, c.target);
        EXPECT_EQ(s.msaaFramebuffer != 0, c.multisampled);
        EXPECT_EQ(s.depthRenderbuffer != 0, c.depth);
        EXPECT_EQ(s.systemColorBuffer != nullptr, c.systemHandles);
        EXPECT_EQ(s.systemDepthBuffer != nullptr, c.systemHandles);
        EXPECT_EQ(s.resolvedColorBuffer != nullptr, c.resolvedHandle);
        ASSERT_NE(s.engineColorBuffer, nullptr);
        ASSERT_NE(s.engineDepthBuffer, nullptr);
        const RenderSurfaceGLES* color = static_cast<const RenderSurfaceGLES*>(s.engineColorBuffer);
        if (!c.target && !c.multisampled)
        {
            EXPECT_EQ(color->colorRenderbuffer, s.systemColorRenderbuffer) << "the engine draws straight into the screen";
        }
        if (c.multisampled)
        {
            EXPECT_EQ(color->colorRenderbuffer, s.msaaColorRenderbuffer);
        }
        EXPECT_EQ(IsPlaceholderSurface(s.engineDepthBuffer), !c.depth) << "without depth the engine gets a handle without storage";

        // The counters keep running from case to case, so only the difference over this one frame
        // says anything.
        const GLESPresentCounters before = GetGLESPresentCounters();
        const uint64_t presents = EAGLGetPresentCount();
        RenderFrame(0.0f, 1.0f, 0.0f);
        EXPECT_EQ(GetGLESPresentCounters().resolves - before.resolves, c.resolves);
        EXPECT_EQ(GetGLESPresentCounters().blits - before.blits, c.blits);
        EXPECT_EQ(EAGLGetPresentCount(), presents + 1);
        // Reads the opposite corners (0, 0) and (15, 7). An 8 x 4 frame copied without scaling
        // would fill the first and miss the second.
        for (int corner = 0; corner < 2; ++corner)
        {
            const displaytests_detail::Pixel p = displaytests_detail::ReadFramebuffer(*m_Device, s.systemFramebuffer, corner * 15, corner * 7);
            EXPECT_EQ(p.r, 0);
            EXPECT_EQ(p.g, 255) << "the frame reaches the whole screen";
            EXPECT_EQ(p.b, 0);
        }
    }
}

TEST_F(DisplaySurfacesGLES, ChangingOnlySRGBRebuildsNothing)
{
    Start(3);
    Recreate(0, 8, 4);
    RenderFrame(1.0f, 0.0f, 0.0f);
    // A copy of the whole record taken before the rebuild. Comparing handle pointers alone would
    // not show a handle refilled in place, so the engine colour buffer's contents are copied as
    // well.
    const OrvexDisplaySurfaceGLES before = *m_Surface;
    // The engine's handles must not be touched either.
    const RenderSurfaceBase engineColor = *before.engineColorBuffer;
    Recreate(0, 8, 4, 1);
    EXPECT_EQ(m_Surface->srgb, 1);
    EXPECT_EQ(m_Surface->systemFramebuffer, before.systemFramebuffer);
    EXPECT_EQ(m_Surface->targetColorTexture, before.targetColorTexture);
    EXPECT_EQ(m_Surface->depthRenderbuffer, before.depthRenderbuffer);
    EXPECT_EQ(m_Surface->engineColorBuffer, before.engineColorBuffer);
    EXPECT_EQ(m_Surface->engineColorBuffer->textureID, engineColor.textureID);
    // A rebuilt target would have lost the last frame; this one still holds it.
    const displaytests_detail::Pixel target = displaytests_detail::ReadFramebuffer(*m_Device, m_Surface->targetFramebuffer, 3, 3);
    EXPECT_EQ(target.r, 255);
}

// Each case draws two frames: the first still has the old size and its present performs the
// rebuild, the second shows that the new buffers reach the screen.
TEST_F(DisplaySurfacesGLES, ARequestedResolutionTakesEffectAtTheNextPresent)
{
    Start(3);
    Recreate(0, 8, 4);
    struct Case
    {
        double w, h;
        uint32_t targetW, targetH;
        bool offscreen;
    };
    // Each dimension falls back on its own: 12 x 0 becomes 12 x 8, taking only the height from the
    // screen. Both 0 x 0 and -1 x -1 give 16 x 8, which needs no off-screen target.
    const Case cases[] = { { 4, 2, 4, 2, true }, { 0, 0, 16, 8, false }, { 12, 0, 12, 8, true }, { -1, -1, 16, 8, false } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        m_Main->RequestRenderingResolution(c.w, c.h);
        EXPECT_TRUE(m_Main->NeedsRecreateSurface());
        EXPECT_NE(m_Surface->targetWidth, 0u);
        RenderFrame(0.0f, 0.0f, 1.0f);
        EXPECT_FALSE(m_Main->NeedsRecreateSurface());
        EXPECT_EQ(m_Surface->targetWidth, c.targetW);
        EXPECT_EQ(m_Surface->targetHeight, c.targetH);
        EXPECT_EQ(m_Surface->targetColorTexture != 0, c.offscreen);
        // After the rebuild the request reads back as the size really used, so -1 x -1 has turned
        // into 16 x 8.
        EXPECT_EQ(m_Main->RequestedRenderingSize(), (uikit::ScreenMode{ double(c.targetW), double(c.targetH) }));
        // The next frame renders at the new size.
        RenderFrame(1.0f, 1.0f, 0.0f);
        const displaytests_detail::Pixel p = displaytests_detail::ReadFramebuffer(*m_Device, m_Surface->systemFramebuffer, 15, 7);
        EXPECT_EQ(p.r, 255);
        EXPECT_EQ(p.g, 255);
        EXPECT_EQ(p.b, 0);
    }
}

// A rebuilt main surface is the screen the engine reports, at the rebuilt size.
TEST_F(DisplaySurfacesGLES, ARebuiltMainSurfaceSetsTheEngineScreenSize)
{
    Start(3);
    const struct
    {
        int w, h;
    } cases[] = { { 8, 4 }, { 16, 8 }, { 4, 2 } };
    // The 16 x 8 row matters because it has no off-screen target: the engine must hear the size in
    // that layout too.
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.w);
        Recreate(0, c.w, c.h);
        int w = 0, h = 0;
        EngineGetRequestedResolution(&w, &h);
        EXPECT_EQ(w, c.w);
        EXPECT_EQ(h, c.h);
    }
}

// Size and sample count stay the same, so depth is the only thing that differs between the two
// rebuilds. The engine's depth handle still has to change from the placeholder to one with
// storage.
TEST_F(DisplaySurfacesGLES, TogglingDepthAloneGivesTheEngineTheNewDepthBuffer)
{
    Start(3);
    Recreate(0, 16, 8, 0, 1);
    EXPECT_TRUE(IsPlaceholderSurface(m_Surface->engineDepthBuffer));
    Recreate(0, 16, 8, 0, 0);
    ASSERT_NE(m_Surface->depthRenderbuffer, 0u);
    EXPECT_FALSE(IsPlaceholderSurface(m_Surface->engineDepthBuffer));
    // For a depth handle, the field named colorRenderbuffer holds the depth renderbuffer.
    EXPECT_EQ(static_cast<const RenderSurfaceGLES*>(m_Surface->engineDepthBuffer)->colorRenderbuffer, m_Surface->depthRenderbuffer);
    EXPECT_EQ(displaytests_detail::AttachmentType(*m_Device, m_Surface->systemFramebuffer, GL_DEPTH_ATTACHMENT), GL_RENDERBUFFER);
}

TEST_F(DisplaySurfacesGLES, ACacheBackedTargetHoldsTheFrameInItsPixelBuffer)
{
    Start(3);
    Recreate(0, 16, 8, 0, 0, 1);
    ASSERT_NE(m_Surface->textureCache, nullptr);
    ASSERT_NE(m_Surface->pixelBuffer, nullptr);
    EXPECT_NE(m_Surface->targetColorTexture, 0u) << "a cache-backed target even at the screen size";
    // The target texture is not created separately here; its name comes from the cache's texture,
    // which is backed by the pixel buffer.
    EXPECT_EQ(m_Surface->targetColorTexture, CVOpenGLESTextureGetName(m_Surface->textureCacheTexture));
    EXPECT_TRUE(m_Surface->pixelBuffer->attributes.openGLESCompatible);
    m_Device->BeginFrame();
    const float color[4] = { 1.0f, 0.0f, 0.0f, 1.0f };
    m_Device->Clear(7, color, 1.0f, 0);
    m_Device->EndFrame();
    // The frame was ended but not presented, so these bytes show that rendering itself lands in
    // the pixel buffer. Its first pixel is stored blue first, so a red clear gives 0 at index 0
    // and 255 at index 2.
    const uint8_t* bytes = CVPixelBufferLockBaseAddress(m_Surface->pixelBuffer);
    EXPECT_EQ(bytes[0], 0);   // blue
    EXPECT_EQ(bytes[2], 255); // red
    EXPECT_EQ(displaytests_detail::AttachmentType(*m_Device, m_Surface->targetFramebuffer, GL_DEPTH_ATTACHMENT), GL_RENDERBUFFER);
    // Turning the cache off rebuilds the target as a plain texture, depth still attached.
    Recreate(0, 16, 8, 0, 0, 0);
    EXPECT_EQ(m_Surface->textureCache, nullptr);
    EXPECT_EQ(m_Surface->targetColorTexture, 0u);
    // Without the cache and at screen size there is no target framebuffer left, so depth has to
    // move over to the screen's framebuffer.
    EXPECT_EQ(displaytests_detail::AttachmentType(*m_Device, m_Surface->systemFramebuffer, GL_DEPTH_ATTACHMENT), GL_RENDERBUFFER);
}

TEST_F(DisplaySurfacesGLES, WithoutPackedDepthStencilOnES2TheDepthBufferHasNoStencil)
{
    struct Case
    {
        int packed;
        uint32_t depthFormat;
        GLint stencilType;
    };
    const Case cases[] = { { 0, 0x81A6, GL_NONE }, { 1, 0x88F0, GL_RENDERBUFFER } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.packed);
        // Installed before Start so that the capabilities are worked out from it, and again in
        // each round because TearDown removes it.
        SetGLExtensionOverride(&displaytests_detail::ExtensionOverride);
        displaytests_detail::s_ForcePacked = c.packed;
        Start(2);
        EXPECT_EQ(GetDisplayRenderingCaps().packedDepthStencil, c.packed == 1);
        EXPECT_FALSE(GetShellStateFlags().msaaSupported);
        Recreate(4, 16, 8);
        EXPECT_EQ(m_Surface->msaaSamples, 0) << "no multisampling without the extension";
        EXPECT_EQ(m_Surface->depthFormat, c.depthFormat);
        EXPECT_EQ(displaytests_detail::AttachmentType(*m_Device, m_Surface->systemFramebuffer, GL_DEPTH_ATTACHMENT), GL_RENDERBUFFER);
        EXPECT_EQ(displaytests_detail::AttachmentType(*m_Device, m_Surface->systemFramebuffer, GL_STENCIL_ATTACHMENT), c.stencilType);
        // Ends this round so the next Start builds everything anew with the other answer. The
        // framework calls TearDown once more after the test body.
        TearDown();
    }
}

TEST_F(DisplaySurfacesGLES, TheRenderDelegateShapesTheRebuildAndHearsEachFrame)
{
    Start(3);
    std::vector<std::string> log;
    SetShellRenderDelegate(std::make_shared<displaytests_detail::OrderDelegate>(log));
    // Start created the main display before the delegate was set, so the delegate is told by hand;
    // after that it is expected to know the surface.
    NotifyRenderDelegateMainDisplayInited();
    EXPECT_EQ(ShellRenderDelegate()->MainDisplaySurface(), m_Surface);
    Recreate(0, 8, 4);
    EXPECT_EQ(m_Surface->msaaSamples, 4) << "the delegate's parameters are the ones used";
    EXPECT_NE(m_Surface->msaaFramebuffer, 0u);
    RenderFrame(1.0f, 0.0f, 1.0f);
    // The whole log is compared, so a callback that is repeated, missing or out of order fails the
    // test.
    const std::vector<std::string> expected = { "before", "after", "resolved" };
    EXPECT_EQ(log, expected);
    const displaytests_detail::Pixel p = displaytests_detail::ReadFramebuffer(*m_Device, m_Surface->systemFramebuffer, 15, 7);
    EXPECT_EQ(p.r, 255);
    EXPECT_EQ(p.b, 255);
}

TEST_F(DisplaySurfacesGLES, AScreenshotIsTakenOnlyFromTheMainDisplayAndReadsTheFrame)
{
    Start(3);
    RenderingSurfaceServices& services = GetRenderingSurfaceServices();
    services.screenshotRequested = &displaytests_detail::ScreenshotRequested;
    services.captureScreenshot = &displaytests_detail::CaptureScreenshot;
    struct Case
    {
        bool allowed;
        int w, h;
        bool fromTarget;
        bool taken;
    };
    // At 16 x 8 the frame lives in the screen's framebuffer and the capture reads that one. At 8 x
    // 4 it must read the smaller target, where the frame was rendered. The first row leaves
    // screenshots disallowed, so its request stays pending.
    const Case cases[] = { { false, 16, 8, false, false }, { true, 16, 8, false, true }, { true, 8, 4, true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.w);
        Recreate(0, c.w, c.h);
        // The permission stays in the surface record across rebuilds unless cleared, so every row
        // starts from it being off.
        m_Surface->allowScreenshot = 0;
        if (c.allowed)
            AllowMainDisplayScreenshots();
        displaytests_detail::s_ScreenshotRequested = true;
        displaytests_detail::s_ScreenshotReadFramebuffer = -1;
        RenderFrame(0.0f, 0.0f, 1.0f);
        EXPECT_EQ(!displaytests_detail::s_ScreenshotRequested, c.taken);
        if (c.taken)
        {
            EXPECT_EQ(displaytests_detail::s_ScreenshotReadFramebuffer,
                      static_cast<GLint>(c.fromTarget ? m_Surface->targetFramebuffer : m_Surface->systemFramebuffer));
        }
    }
    // These pointers are shared with the rest of the process and are taken back so that later
    // tests do not capture.
    services.screenshotRequested = nullptr;
    services.captureScreenshot = nullptr;
}

TEST_F(DisplaySurfacesGLES, AnExternalScreenGetsItsSurfaceOnFirstUseAndTheMainDisplayKeepsRendering)
{
    Start(3);
    Recreate(0, 16, 8);
    // 8 x 4 points at scale 2 make 16 x 8 pixels, the size expected below.
    uikit::DisplayScreen external(uikit::Rect{ 0, 0, 8, 4 }, 2.0);
    uikit::ConnectScreen(external);
    DisplayConnection* c = DisplayManager::Instance().Display(&external);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(c->Surface(), nullptr);
    int w = 0, h = 0;
    // More than a query: on a display without a surface it first creates the view, the context and
    // the buffers. Before this call Surface is null, afterwards it is not.
    DisplayRenderingSize(&external, &w, &h);
    EXPECT_EQ(w, 16);
    EXPECT_EQ(h, 8);
    ASSERT_NE(c->Surface(), nullptr);
    ASSERT_NE(c->View(), nullptr);
    EXPECT_EQ(EAGLGetCurrentContext(), m_Surface->context) << "the main display's context is current again";
    EXPECT_NE(c->SurfaceGLES()->context, m_Surface->context);
    DisplaySystemSize(&external, &w, &h);
    EXPECT_EQ(w, 16);
    int enumerated = 0;
    DisplayManager::Instance().EnumerateDisplays([&](DisplayConnection&) { ++enumerated; });
    EXPECT_EQ(enumerated, 2);
    // Both displays present; the main one still shows its frames.
    const uint64_t presents = EAGLGetPresentCount();
    RenderFrame(0.0f, 1.0f, 1.0f);
    // One present for each of the two displays, from a single call to the manager.
    EXPECT_EQ(EAGLGetPresentCount(), presents + 2);
    const displaytests_detail::Pixel p = displaytests_detail::ReadFramebuffer(*m_Device, m_Surface->systemFramebuffer, 15, 7);
    EXPECT_EQ(p.g, 255);
    EXPECT_EQ(p.b, 255);
    // The engine lets go of every display's handles; a disconnect frees the rest.
    ReleaseDisplaysEngineSurfaces();
    // Only the engine's handles are let go; the surface record itself stays until the disconnect
    // below destroys the connection, after which c must not be used.
    EXPECT_EQ(c->Surface()->engineColorBuffer, nullptr);
    EXPECT_EQ(m_Surface->engineColorBuffer, nullptr);
    uikit::DisconnectScreen(external);
    EXPECT_FALSE(DisplayManager::Instance().DisplayAvailable(&external));
    EXPECT_EQ(EAGLGetCurrentContext(), m_Surface->context);
}

// Needs no graphics context: the plan is worked out from the record and the parameters alone.
TEST(DisplaySurfaceRebuild, ThePlanFollowsWhatChanged)
{
    OrvexDisplaySurfaceBase s{};
    s.systemWidth = 16;
    s.systemHeight = 8;
    s.targetWidth = 16;
    s.targetHeight = 8;
    s.msaaSamples = 0;
    struct Case
    {
        const char* name;
        uint32_t screenW, screenH;
        RenderingSurfaceParams p;
        bool msaaSupported;
        SurfaceRebuildPlan expected;
    };
    // Expected flags stand in the order system, msaa, target, cache, depth. "smaller target" asks
    // for 8 x 0: the height 0 means the screen's 8, so only the width differs from 16. "msaa
    // unsupported" asks for 4 samples, which count as none and match the 0 already stored. A wider
    // screen with a 0 x 0 request sets the system flag alone.
    const Case cases[] = {
        { "nothing", 16, 8, { 0, 16, 8, 0, 0, 0 }, true, {} },
        { "only srgb", 16, 8, { 0, 16, 8, 1, 0, 0 }, true, {} },
        { "0 x 0 is the screen", 16, 8, { 0, 0, 0, 0, 0, 0 }, true, {} },
        { "screen", 32, 8, { 0, 0, 0, 0, 0, 0 }, true, { true, false, false, false, false } },
        { "msaa", 16, 8, { 4, 16, 8, 0, 0, 0 }, true, { false, true, false, false, false } },
        { "msaa unsupported", 16, 8, { 4, 16, 8, 0, 0, 0 }, false, {} },
        { "smaller target", 16, 8, { 0, 8, 0, 0, 0, 0 }, true, { false, false, true, false, false } },
        { "cache", 16, 8, { 0, 16, 8, 0, 0, 1 }, true, { false, false, false, true, false } },
        { "depth", 16, 8, { 0, 16, 8, 0, 1, 0 }, true, { false, false, false, false, true } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SurfaceRebuildPlan plan = PlanSurfaceRebuild(s, c.screenW, c.screenH, c.p, c.msaaSupported);
        EXPECT_EQ(plan.systemChanged, c.expected.systemChanged);
        EXPECT_EQ(plan.msaaChanged, c.expected.msaaChanged);
        EXPECT_EQ(plan.targetChanged, c.expected.targetChanged);
        EXPECT_EQ(plan.cacheChanged, c.expected.cacheChanged);
        EXPECT_EQ(plan.depthChanged, c.expected.depthChanged);
    }
    // A target that was smaller than the screen goes back to the screen size with 0 x 0.
    s.targetWidth = 8;
    EXPECT_TRUE(PlanSurfaceRebuild(s, 16, 8, RenderingSurfaceParams{ 0, 0, 0, 0, 0, 0 }, true).targetChanged);
}

TEST(DisplayScreens, ScaleFactorPrefersAUsableNativeScale)
{
    struct Case
    {
        std::optional<double> native;
        double scale;
        float expected;
    };
    // Only a missing native scale falls back to the screen's scale of 2. One that is present but
    // unusable, 0 or NaN, gives 1 instead.
    const Case cases[] = { { std::nullopt, 2.0, 2.0f }, { 3.0, 2.0, 3.0f }, { 0.0, 2.0, 1.0f }, { std::numeric_limits<double>::quiet_NaN(), 2.0, 1.0f } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.scale);
        uikit::DisplayScreen screen(uikit::Rect{ 0, 0, 10, 10 }, c.scale);
        screen.SetNativeScale(c.native);
        EXPECT_EQ(ScreenScaleFactor(screen), c.expected);
    }
}

// Tests the manager without any graphics device. SetUp drops a manager left by an earlier test, so
// the first Instance call in a test builds its connections from the current screens.
class DisplayManagerScreens : public testing::Test
{
protected:
    void SetUp() override
    {
        ResetEngineInterfaceForTests();
        DisplayManager::DestroyForTests();
    }
    void TearDown() override
    {
        // Screens are disconnected while they and the manager still exist. A test that disconnects
        // a screen itself also takes it out of m_External, so it is not disconnected again here.
        for (auto& s : m_External)
            uikit::DisconnectScreen(*s);
        DisplayManager::DestroyForTests();
        ResetEngineInterfaceForTests();
    }
    uikit::DisplayScreen& Connect()
    {
        // Held by pointer so that a screen keeps its address when the vector grows; connections
        // are looked up by that address.
        m_External.push_back(std::make_unique<uikit::DisplayScreen>(uikit::Rect{ 0, 0, 64, 32 }, 2.0));
        uikit::ConnectScreen(*m_External.back());
        return *m_External.back();
    }
    std::vector<std::unique_ptr<uikit::DisplayScreen>> m_External;
};

TEST_F(DisplayManagerScreens, ConnectionsFollowTheScreensAndTheEngineHearsTheList)
{
    DisplayManager& m = DisplayManager::Instance();
    EXPECT_EQ(m.DisplayCount(), 1u);
    ASSERT_NE(m.MainDisplay(), nullptr);
    EXPECT_EQ(m.MainDisplay()->Screen(), &uikit::DisplayScreen::Main());
    EXPECT_EQ(uikit::DisplayScreen::Main().OverscanCompensation(), 2);
    uikit::DisplayScreen& external = Connect();
    EXPECT_EQ(m.DisplayCount(), 2u);
    EXPECT_TRUE(m.DisplayAvailable(&external));
    EXPECT_EQ(EngineDisplayCount(), 2);
    EXPECT_EQ(external.CurrentMode(), external.PreferredMode()) << "the connection picks the preferred mode";
    // Never rendered: enumeration skips it and a disconnect only removes it and resends the list.
    int enumerated = 0;
    m.EnumerateDisplays([&](DisplayConnection&) { ++enumerated; });
    EXPECT_EQ(enumerated, 0);
    uikit::DisconnectScreen(external);
    m_External.clear();
    EXPECT_EQ(m.DisplayCount(), 1u);
    EXPECT_FALSE(m.DisplayAvailable(&external));
    EXPECT_EQ(EngineActivateDisplay(1), nullptr) << "the engine's table dropped the screen";
}

TEST_F(DisplayManagerScreens, TheEngineListHoldsTheMainScreenAndSevenOthers)
{
    DisplayManager& m = DisplayManager::Instance();
    // Nine external screens plus the main one give ten connections, two more than the engine's
    // table can list.
    for (int i = 0; i < 9; ++i)
        Connect();
    EXPECT_EQ(m.DisplayCount(), 10u);
    EXPECT_EQ(EngineDisplayCount(), kEngineMaxDisplays);
    EXPECT_EQ(EngineActivateDisplay(0)->display, &uikit::DisplayScreen::Main());
    // When one leaves, the next waiting screen takes its entry.
    uikit::DisconnectScreen(*m_External[0]);
    m_External.erase(m_External.begin());
    bool nextListed = false, lastListed = false;
    for (int i = 0; i < kEngineMaxDisplays; ++i)
        if (EngineDisplayEntry* e = EngineActivateDisplay(i))
        {
            // Before the disconnect the table holds the main screen and externals 0 to 6, with 7
            // and 8 waiting. Once the first is erased, the old number 7 sits at index 6 and should
            // have the free entry, while the old number 8 at index 7 still waits.
            nextListed = nextListed || e->display == m_External[6].get();
            lastListed = lastListed || e->display == m_External[7].get();
        }
    EXPECT_TRUE(nextListed);
    EXPECT_FALSE(lastListed);
}

TEST_F(DisplayManagerScreens, ASecondaryConnectionMakesItsOwnWindowAndView)
{
    uikit::DisplayScreen& external = Connect();
    // The native scale wins over the screen's own 2: 64 x 32 points at 3 give the 192 x 96 pixels
    // expected below.
    external.SetNativeScale(3.0);
    DisplayConnection* c = DisplayManager::Instance().Display(&external);
    ASSERT_NE(c, nullptr);
    c->CreateView(true);
    DisplayWindow* window = dynamic_cast<DisplayWindow*>(c->Window());
    uikit::ResponderView* view = dynamic_cast<uikit::ResponderView*>(c->View());
    ASSERT_NE(window, nullptr);
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(window->screen, &external);
    EXPECT_TRUE(window->keyAndVisible);
    EXPECT_EQ(view->Superview(), window);
    EXPECT_EQ(view->ContentScaleFactor(), 3.0);
    EXPECT_EQ(c->ScreenSize(), (uikit::ScreenMode{ 192, 96 }));
    c->ShouldShowWindow(false);
    EXPECT_TRUE(window->IsHidden());
    // Hiding also detaches the window from its screen, rather than only marking it hidden.
    EXPECT_EQ(window->screen, nullptr);
    c->CreateView(false);
    EXPECT_EQ(c->View(), view) << "a view is made once";
}

TEST_F(DisplayManagerScreens, APlainViewOfASecondaryScreenTakesTheScreensScale)
{
    uikit::DisplayScreen& external = Connect();
    external.SetNativeScale(3.0);
    DisplayConnection* c = DisplayManager::Instance().Display(&external);
    ASSERT_NE(c, nullptr);
    // The second argument holds back showing, so the view is made and scaled but not yet put into
    // a window.
    c->CreateView(false, false);
    ASSERT_NE(c->View(), nullptr);
    EXPECT_EQ(dynamic_cast<uikit::ResponderView*>(c->View()), nullptr) << "a plain view";
    EXPECT_EQ(c->View()->ContentScaleFactor(), 3.0);
    EXPECT_EQ(c->ScreenSize(), (uikit::ScreenMode{ 192, 96 }));
    EXPECT_EQ(c->View()->Superview(), nullptr) << "not shown right away";
}

// The engine's display table asks the shell for a display's size once, until it hears that the
// display's surface was rebuilt.
TEST_F(DisplayManagerScreens, ASurfaceRebuiltWithoutAContextStillTellsTheEngineItsNewSize)
{
    EngineShellServices shell;
    // The engine passes displays as untyped pointers, so the shell has to know they are screens.
    // Asking for the size also creates the surface, which is how this connection gets one.
    shell.createDisplaySurface = [](void* display, int32_t* width, int32_t* height) {
        DisplayRenderingSize(static_cast<uikit::DisplayScreen*>(display), width, height);
    };
    SetEngineShellServices(shell);
    struct ServicesGuard
    {
        // Runs however the test body ends, including an early return from a failed ASSERT, so the
        // services do not leak into other tests.
        ~ServicesGuard() { SetEngineShellServices(EngineShellServices()); }
    } guard;
    // No rendering API is selected and no context exists: the surface gets no GL buffers.
    DisplayManager& m = DisplayManager::Instance();
    uikit::DisplayScreen& external = Connect();
    ASSERT_NE(EngineActivateDisplay(1), nullptr);
    ASSERT_EQ(EngineActivateDisplay(1)->display, &external);
    DisplayConnection* c = m.Display(&external);
    ASSERT_NE(c, nullptr);
    ASSERT_NE(c->SurfaceGLES(), nullptr);
    ASSERT_EQ(c->SurfaceGLES()->context, nullptr);
    EXPECT_EQ(EngineActivateDisplay(1)->renderingWidth, 128);
    EXPECT_EQ(EngineActivateDisplay(1)->renderingHeight, 64);
    c->View()->SetFrame(uikit::Rect{ 0, 0, 32, 16 });
    // With -1 x -1 the size follows the view. The frame was just cut to 32 x 16 points, which at
    // scale 2 gives 64 x 32 instead of 128 x 64; the engine would keep answering with the old
    // numbers if the rebuild did not tell it.
    RenderingSurfaceParams p{ 0, -1, -1, 0, 0, 0 };
    c->RecreateSurface(&p);
    EXPECT_EQ(EngineActivateDisplay(1)->renderingWidth, 64);
    EXPECT_EQ(EngineActivateDisplay(1)->renderingHeight, 32);
}

// The subscript takes an untyped key: a screen finds its connection, anything else is refused.
TEST_F(DisplayManagerScreens, TheSubscriptFindsAScreensConnectionAndRefusesOtherKeys)
{
    // In this style the death test's child process starts the test again from the beginning
    // instead of going on from a fork, so the setup above the death statement runs there too.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DisplayManager& m = DisplayManager::Instance();
    uikit::DisplayScreen& external = Connect();
    EXPECT_EQ(m.DisplayForKey(&external, DisplayKeyKind::Screen), m.Display(&external));
    EXPECT_NE(m.DisplayForKey(&external, DisplayKeyKind::Screen), nullptr);
    EXPECT_EQ(m.DisplayForKey(&uikit::DisplayScreen::Main(), DisplayKeyKind::Screen), m.MainDisplay());
    // Any address will do: the key is refused for its kind.
    const int notAScreen = 0;
    EXPECT_DEATH(m.DisplayForKey(&notAScreen, DisplayKeyKind::Other), "DisplayManager allows only UIScreen as subscript");
}

TEST_F(DisplayManagerScreens, BrokenInvariantsEndTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The manager has to exist already, because that is what makes the Initialize call below a
    // failure.
    DisplayManager::Instance();
    // The expected text is a regular expression, so the brackets of the message are escaped.
    EXPECT_DEATH(DisplayManager::Initialize(), "\\[DisplayManager Initialize\\] called after creating handler");
    EXPECT_DEATH(DisplayManager::Instance().MainDisplay()->CreateView(true), "DisplayConnection for mainScreen should be created with createWithWindow:andView:");
}

// Asking an OpenGL ES surface for its Metal record is a broken invariant, whatever the build.
TEST_F(DisplayManagerScreens, AskingAGLSurfaceForItsMetalRecordEndsTheProcess)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    DisplayConnection* c = DisplayManager::Instance().Display(&Connect());
    ASSERT_NE(c, nullptr);
    // No rendering API is selected: the rebuilt surface is an OpenGL ES one.
    RenderingSurfaceParams p{ 0, -1, -1, 0, 0, 0 };
    c->RecreateSurface(&p);
    ASSERT_NE(c->Surface(), nullptr);
    ASSERT_NE(c->SurfaceGLES(), nullptr);
    // The pattern covers two lines of output, first the accessor's name and then the condition
    // that failed.
    EXPECT_DEATH(c->SurfaceMTL(), "-\\[DisplayConnection surfaceMTL\\].*\n_surface->api == apiMetal");
}
} // namespace
