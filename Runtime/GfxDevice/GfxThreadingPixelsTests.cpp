// The same scene rendered by the OpenGL ES device directly and through the threaded client
// with its render thread, read back and compared pixel for pixel.
#include "Runtime/GfxDevice/GfxDeviceClient.h"

#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"

#include <gtest/gtest.h>

#include <vector>

namespace gfxthreadingpixelstests_detail
{
std::vector<uint8_t> RenderScene(GfxDevice& d)
{
    const int w = 32, h = 32;
    RenderSurfaceBase* color = d.CreateColorSurface(d.CreateTextureID(), w, h, 1, 1, kTexDim2D, 0, 0);
    RenderSurfaceBase* depth = d.CreateDepthSurface(0, w, h, 1, kTexDim2D, kDepthFormat24, 0);
    RenderTargetBinding b;
    b.color[0] = color;
    b.colorCount = 1;
    b.depth = depth;
    d.SetRenderTargets(b);
    d.SetViewport(RectInt{ 0, 0, w, h });
    const float red[4] = { 1, 0, 0, 1 }, green[4] = { 0, 1, 0, 1 }, blue[4] = { 0, 0, 1, 0.5f };
    d.Clear(7, red, 1.0f, 0);
    d.SetScissorRect(RectInt{ 4, 4, 10, 12 });
    d.Clear(1, green, 1.0f, 0);
    d.SetScissorRect(RectInt{ 16, 8, 12, 20 });
    d.Clear(1, blue, 1.0f, 0);
    d.DisableScissor();
    std::vector<uint8_t> pixels(static_cast<size_t>(w) * h * 4, 0xCD);
    ImageReference image;
    image.format = 4;
    image.width = w;
    image.height = h;
    image.rowBytes = w * 4;
    image.pixels = pixels.data();
    EXPECT_TRUE(d.ReadPixelsToImage(image, 0, 0, w, h, 0, 0));
    {
        LogCapture log; // destroying the bound target falls back to the back buffer, which is logged
        d.DestroySurface(color);
        d.DestroySurface(depth);
        d.Finish();
    }
    return pixels;
}
} // namespace gfxthreadingpixelstests_detail

using namespace gfxthreadingpixelstests_detail;

TEST(GfxThreadingPixels, TheSameSceneDirectAndThreadedGivesIdenticalPixels)
{
    GFX_REQUIRE_EGL();
    std::vector<uint8_t> direct;
    {
        gfxtest::DeviceScope scope(3);
        if (scope.Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        direct = RenderScene(*scope.Device());
    }
    ASSERT_FALSE(direct.empty());
    EXPECT_EQ(direct[0], 255);     // red at the corner
    EXPECT_EQ(direct[(6 * 32 + 6) * 4 + 1], 255); // green inside the first scissor

    std::vector<uint8_t> threaded;
    {
        gfxtest::ClientScope scope(kGfxCreateThreaded);
        GfxDeviceClient* client = static_cast<GfxDeviceClient*>(scope.Device());
        ASSERT_NE(client, nullptr);
        ASSERT_NE(client->GetWorker()->GetThread(), nullptr);
        threaded = RenderScene(*client);
    }
    EXPECT_TRUE(EAGLSetCurrentContext(gfxtest::ContextFor(3)));
    EXPECT_TRUE(threaded == direct);
}
