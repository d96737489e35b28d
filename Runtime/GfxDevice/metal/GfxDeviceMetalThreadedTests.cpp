#include "Runtime/GfxDevice/metal/GfxDeviceMetal.h"

#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GfxDeviceWorker.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/TextureIdMap.h"
#include "Runtime/GfxDevice/metal/MetalTestDevice.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

namespace gfxdevicemetalthreadedtests_detail
{
GfxDevice* MakeMetalDevice() { return CreateGfxDeviceMetal(); }

// A threaded client made the way device creation makes one, over the Metal device.
class ThreadedMetalClient
{
public:
    ThreadedMetalClient()
    {
        using namespace metaltesting;
        mtl::SetMetalEnabled(true);
        ShellDevice() = mtl::CreateSystemDefaultDevice();
        GetMetalShellServices().metalDevice = &ShellDeviceHook;
        m_OwnsMap = GetTextureIdMapTable() == nullptr;
        if (m_OwnsMap)
            CreateTextureIdMap();
        GetGfxDeviceSetupServices().createMetalDevice = &MakeMetalDevice;
        {
            ConsoleCapture console;
            m_Client = static_cast<GfxDeviceClient*>(CreateGfxDevice(kRendererMetal, kGfxCreateThreaded));
        }
        GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    }
    ~ThreadedMetalClient()
    {
        using namespace metaltesting;
        delete m_Client;
        SetGfxThreadingMode(0);
        GetMetalShellServices().metalDevice = nullptr;
        mtl::SafeRelease(ShellDevice());
        ShellDevice() = nullptr;
        if (m_OwnsMap)
            DestroyTextureIdMap();
        mtl::SetMetalEnabled(false);
    }
    GfxDeviceClient* Get() const { return m_Client; }

private:
    GfxDeviceClient* m_Client = nullptr;
    bool m_OwnsMap = false;
};
} // namespace gfxdevicemetalthreadedtests_detail

using namespace gfxdevicemetalthreadedtests_detail;

// The render thread runs every command in its own autorelease pool: the command buffers each
// present autoreleases go at the end of that present instead of piling up until the thread ends.
TEST(GfxDeviceMetalThreaded, EachCommandOnTheRenderThreadDrainsItsAutoreleasedObjects)
{
    using namespace metaltesting;
    ThreadedMetalClient scope;
    GfxDeviceClient* client = scope.Get();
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
}

// The Metal device gives random writes (eight targets), so a random-write target set through
// the threaded client is active until the targets are cleared.
TEST(GfxDeviceMetalThreaded, ARandomWriteTargetSetThroughTheClientIsActive)
{
    GetGraphicsCapabilities().maxRandomWrite = 0;
    ThreadedMetalClient scope;
    GfxDeviceClient* client = scope.Get();
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(GetGraphicsCapabilities().maxRandomWrite, 8);
    EXPECT_FALSE(client->HasActiveRandomWriteTarget());
    client->SetRandomWriteTargetTexture(0, TextureID(1));
    EXPECT_TRUE(client->HasActiveRandomWriteTarget());
    client->ClearRandomWriteTargets();
    EXPECT_FALSE(client->HasActiveRandomWriteTarget());
    client->Finish();
}
