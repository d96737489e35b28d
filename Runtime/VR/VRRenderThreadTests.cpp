#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GfxDeviceClient.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/VR/Testing/TestVRDefinition.h"
#include "Runtime/VR/VRDevice.h"

#include <gtest/gtest.h>

#include <memory>
#include <thread>

namespace
{
class VRRenderThread : public vrtest::VRFixture
{
};

GfxDevice* MakeRenderThreadDevice() { return new gfxtest::CountingGfxDevice(); }

// The threaded graphics client queues the VR render events; its render thread hands them to
// the device's render-thread callback, and the fence of each synchronisation makes the main
// thread wait for them.
TEST_F(VRRenderThread, EventsRunOnTheRenderThreadAndTheFencesWaitForThem)
{
    GetGfxDeviceSetupServices().createMetalDevice = &MakeRenderThreadDevice;
    GfxDevice* client = nullptr;
    {
        ConsoleCapture console;
        client = CreateGfxDevice(kRendererMetal, kGfxCreateThreaded);
    }
    GetGfxDeviceSetupServices().createMetalDevice = nullptr;
    ASSERT_NE(client, nullptr);
    ASSERT_TRUE(client->IsThreaded());
    SetMainGfxDevice(client);
    {
        const VRDeviceDefinition definition = vrtest::MakeTestDefinition();
        VRDevice device(definition);
        SetVRDevice(&device);
        ASSERT_TRUE(device.Initialize(true));
        device.Activate(); // render event 4, then a fence the main thread waits on
        ASSERT_TRUE(device.GetActive());
        ASSERT_EQ(state.renderEvents, (std::vector<int32_t>{ kVRRenderEventActivate }));
        device.BeginFrame();
        device.EndRendering();
        device.EndFrame();
        device.Shutdown(); // deactivation and shutdown each wait for the render thread
        SetVRDevice(nullptr);
    }
    EXPECT_EQ(state.renderEvents, (std::vector<int32_t>{ kVRRenderEventActivate, kVRRenderEventBeginFrame, kVRRenderEventEndRendering,
                                                         kVRRenderEventEndFrame, kVRRenderEventDeactivate, kVRRenderEventShutdown }))
        << "the device has a render-thread callback, so shutdown queues its event too";
    for (const std::thread::id& id : state.renderThreads)
        EXPECT_NE(id, std::this_thread::get_id());
    gfxtest::GiveBackMainDevice(client, &device);
    delete client;
    SetGfxThreadingMode(0);
}
} // namespace
