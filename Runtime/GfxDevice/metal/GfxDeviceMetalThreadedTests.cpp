#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace gfxdevicemetalthreadedtests_detail
{
GfxDevice* MakeMetalDevice() { return CreateGfxDeviceMetal(); }
} // namespace gfxdevicemetalthreadedtests_detail

// The render thread runs every command in its own autorelease pool: the command buffers each
// present autoreleases go at the end of that present instead of piling up until the thread ends.
TEST(GfxDeviceMetalThreaded, EachCommandOnTheRenderThreadDrainsItsAutoreleasedObjects)
{
    using namespace metaltesting;
    mtl::SetMetalEnabled(true);
    ShellDevice() = mtl::CreateSystemDefaultDevice();
    GetMetalShellServices().metalDevice = &ShellDeviceHook;
    const bool ownsMap = GetTextureIdMapTable() == nullptr;
    if (ownsMap)
        CreateTextureIdMap();
    GetGfxDeviceSetupServices().createMetalDevice = &gfxdevicemetalthreadedtests_detail::MakeMetalDevice;
    GfxDeviceClient* client;
    {
        ConsoleCapture console;
        client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, kGfxCreateThreaded));
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    ASSERT_NE(client, nullptr);
    ASSERT_NE(client->GetWorker()->GetThread(), nullptr);
    // The client reports the multisample default of the device it drives.
    EXPECT_EQ(client->GetDefaultMSAASurfaceMode(), 2);

    auto presentFrames = [&](int frames) {
        for (int i = 0; i < frames; ++i)
        {
            client->BeginFrame();
            client->EndFrame();
            client->PresentFrame();
        }
        client->Finish(); // the render thread has run every present
        ShellDevice()->WaitUntilIdle();
    };
    presentFrames(2);
    const uint64_t settled = ShellDevice()->LiveCommandBufferCount();
    presentFrames(40);
    // The frame's current buffer, and at most one whose last release is still under way on
    // the GPU thread; without the pools every present would leave one behind.
    EXPECT_LE(ShellDevice()->LiveCommandBufferCount(), settled + 1);
    EXPECT_LE(ShellDevice()->LiveCommandBufferCount(), 3u);

    delete client;
    SetGfxThreadingMode(0);
    GetMetalShellServices().metalDevice = nullptr;
    mtl::SafeRelease(ShellDevice());
    ShellDevice() = nullptr;
    if (ownsMap)
        DestroyTextureIdMap();
    mtl::SetMetalEnabled(false);
}
