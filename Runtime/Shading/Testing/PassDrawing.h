// Drawing tests through any device, the threaded client included, headless on OpenGL ES 3: a
// pass made from GLSL text set with SetShadersMainThread, a draw over an off-screen surface
// cleared to grey, and the surface read back as RGBA32 rows, the bottom row first. Between the
// draw and the read back a test may change what the draw read, to see that the device kept its
// own copy. DrawPassThroughClients makes the same draw through the threaded client passing its
// calls through and with its render thread, and compares the two frames. Main thread, with the
// device current; the caller sets the threadable preparer.
#pragma once

#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/GfxDevice/ThreadedDynamicVBO.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Shading/Passes/PassState.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <vector>

namespace shadertest
{
inline std::vector<uint8_t> DrawPass(GfxDevice& device, int width, int height, const char* glsl, const std::function<void(uint32_t)>& draw,
                                     const std::function<void()>& afterDraw = {})
{
    constexpr int32_t kGLSLES3 = 4;
    dynamic_array<uint8_t> code(kMemTempAlloc);
    code.assign(glsl, glsl + std::strlen(glsl));
    ShaderKeywordSet keywords;
    std::unique_ptr<ShaderLab::SubProgram> sub(new ShaderLab::SubProgram("Test/Draw", kGLSLES3, code, nullptr, keywords));
    sub->CreateGpuProgram();
    EXPECT_NE(sub->GetGpuProgram(), nullptr);
    ShaderPass pass;
    pass.subPrograms[1] = pass.subPrograms[2] = sub.get();

    RenderSurfaceBase* colour = device.CreateColorSurface(device.CreateTextureID(), width, height, 1, 1, kTexDim2D, 0, 0);
    RenderTargetBinding binding;
    binding.color[0] = colour;
    binding.colorCount = 1;
    device.SetRenderTargets(binding);
    device.SetViewport(RectInt{ 0, 0, width, height });
    const float grey[4] = { 0.5f, 0.5f, 0.5f, 1 };
    device.Clear(1, grey, 1.0f, 0);
    gfxtest::SetPlainDrawState(device, true);
    device.SetShadersMainThread(pass, nullptr, nullptr);
    draw(sub->GetVertexChannelMask());
    if (afterDraw)
        afterDraw();

    std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
    ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, width, height, 0, 0));
    {
        LogCapture log; // destroying the bound target falls back to the back buffer, which is logged
        device.DestroySurface(colour);
        device.Finish();
    }
    return pixels;
}

// The draw through a client passing its calls through, then through one with a render thread;
// check looks at each frame. The render thread's frame must be the other's, and its vertices
// must have been written there: the client's own dynamic buffer staged none.
inline void DrawPassThroughClients(int width, int height, const char* glsl, const std::function<void(GfxDevice&, uint32_t)>& draw,
                                   const std::function<void()>& afterDraw, const std::function<void(const std::vector<uint8_t>&)>& check)
{
    struct Case
    {
        const char* name;
        uint32_t flags;
    };
    const Case cases[] = { { "calls passed through", 0 }, { "render thread", kGfxCreateThreaded } };
    std::vector<std::vector<uint8_t>> frames;
    uint32_t staged = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        gfxtest::ClientScope scope(c.flags);
        GfxDevice* device = scope.Device();
        ASSERT_NE(device, nullptr);
        frames.push_back(DrawPass(
            *device, width, height, glsl, [&](uint32_t channelMask) { draw(*device, channelMask); },
            [&] {
                if (afterDraw)
                    afterDraw();
                staged = static_cast<ThreadedDynamicVBO*>(device->TryGetDynamicVBO())->GetCommittedVertexCount();
            }));
        check(frames.back());
    }
    EXPECT_TRUE(EAGLSetCurrentContext(gfxtest::ContextFor(3)));
    ASSERT_EQ(frames.size(), 2u);
    EXPECT_TRUE(frames[1] == frames[0]);
    EXPECT_EQ(staged, 0u);
}
} // namespace shadertest
