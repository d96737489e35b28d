#include "Runtime/PlatformLayer/iOS/GLESContextHooks.h"

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/opengles/DataBufferGLES.h"
#include "Runtime/GfxDevice/opengles/GfxDeviceGLES.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace cameratest;

ORVEX_TEST_CLASS_REGISTRATION(RegisterTestCameraClasses);

namespace
{
namespace hooks_detail
{
GLESFrameStatistics s_Last{};
int s_Presents = 0;
void Present(const GLESFrameStatistics& stats)
{
    s_Last = stats;
    ++s_Presents;
}
void FrameTiming(uint32_t words[8])
{
    for (uint32_t i = 0; i < 8; ++i)
        words[i] = 200 + i;
}
} // namespace hooks_detail
} // namespace

class GLESContextHooksTest : public testing::Test
{
protected:
    void SetUp() override
    {
        GFX_REQUIRE_EGL();
        InstallGLESContextHooks();
    }
    void TearDown() override
    {
        GetGLESShellHooks() = GLESShellHooks();
        GetGLESShellDisplay() = GLESShellDisplay();
    }
};

TEST_F(GLESContextHooksTest, AContextMadeAtAnotherSurfaceSizeGivesCamerasThatSizesAspect)
{
    ScopedScreen wide(200, 100);
    CameraObjects objects;
    Camera& camera = objects.Make(0.0f);
    ASSERT_NEAR(camera.GetAspect(), 2.0f, 1e-6f);
    // The surface is made again at a portrait size: the camera still holds the old aspect
    // until the context is made.
    ScopedScreen tall(100, 200);
    EXPECT_NEAR(camera.GetAspect(), 2.0f, 1e-6f);
    gfxtest::DeviceScope scope(3);
    if (scope.Device() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    EXPECT_NEAR(camera.GetAspect(), 0.5f, 1e-6f);
}

// The device asks the installed hook whether its state is valid: the platform's answers true,
// and a hook that answers false is what the device then reports.
TEST_F(GLESContextHooksTest, TheDevicesValidityIsTheInstalledHooksAnswer)
{
    gfxtest::DeviceScope scope(3);
    GfxDeviceGLES* device = scope.Device();
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    EXPECT_TRUE(device->IsValidState());
    GetGLESShellHooks().isValidState = [] { return false; };
    EXPECT_FALSE(device->IsValidState());
    GetGLESShellHooks().isValidState = &GLESIsValidState;
    EXPECT_TRUE(device->IsValidState());
}

namespace
{
namespace hooks_detail
{
bool s_BlitDestroyed = false;
bool s_PoolStoodAtBlitDestroy = false;
void DestroyBlitNotingThePool()
{
    s_BlitDestroyed = true;
    s_PoolStoodAtBlitDestroy = HasDataBufferPool();
    GLESDestroyBlitProgram();
}
} // namespace hooks_detail
} // namespace

// The device's destruction takes the shell's back-buffer blit program away while the buffer pool
// its vertex and index buffers came from still stands, so that they go back into a live pool and
// no pool is made anew after the device's is gone.
TEST_F(GLESContextHooksTest, TheBackBufferBlitProgramGoesBeforeTheBufferPoolItsBuffersCameFrom)
{
    using namespace hooks_detail;
    s_BlitDestroyed = s_PoolStoodAtBlitDestroy = false;
    {
        gfxtest::DeviceScope scope(3);
        if (scope.Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        ASSERT_NE(GLESGetBackBufferBlitProgram(), nullptr);
        ASSERT_TRUE(HasDataBufferPool());
        GetGLESShellHooks().destroyBlitProgram = &DestroyBlitNotingThePool;
    }
    EXPECT_TRUE(s_BlitDestroyed);
    EXPECT_TRUE(s_PoolStoodAtBlitDestroy);
    EXPECT_FALSE(HasDataBufferPool());
}

TEST_F(GLESContextHooksTest, PresentHandsTheShellTheFrameCountersThenThePlayersFrameTiming)
{
    GetGLESShellDisplay().present = &hooks_detail::Present;
    GetGLESShellDisplay().frameTiming = &hooks_detail::FrameTiming;
    gfxtest::DeviceScope scope(3);
    GfxDeviceGLES* device = scope.Device();
    if (device == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    hooks_detail::s_Presents = 0;
    device->BeginFrame();
    device->GetFrameStats().m_Counters.calls = 7;
    device->GetFrameStats().m_Counters.triangles = 12;
    device->EndFrame();
    device->PresentFrame();
    ASSERT_EQ(hooks_detail::s_Presents, 1);
    EXPECT_EQ(hooks_detail::s_Last.counters.calls, 7);
    EXPECT_EQ(hooks_detail::s_Last.counters.triangles, 12);
    EXPECT_EQ(hooks_detail::s_Last.timing[0], 200u);
    EXPECT_EQ(hooks_detail::s_Last.timing[7], 207u);
}
