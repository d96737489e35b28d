// Test helpers of the VR layer: a device definition whose callbacks count what they are told
// and answer from one settable state (its runtime bytes copied in by Initialize), a graphics
// device that counts copies and fences and hands render events back to the VR device, an audio
// module that records its switches, and the fixture that installs and removes them all.
#pragma once

#include "Runtime/Camera/Testing/CameraTestSupport.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/GfxDevice/Testing/MainDeviceHandover.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/VR/VRDevice.h"
#include "Runtime/VR/VRDeviceManager.h"

#include <gtest/gtest.h>

#include <cstring>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

namespace vrtest
{
// Settings are written before the device is initialised and the records are read afterwards. The
// callbacks are plain functions with no user argument, so they find this object through State().
struct TestDefinitionState
{
    struct Event
    {
        int32_t code;
        uint32_t data;
    };
    VRDeviceRuntime runtime{}; // copied into the device's runtime by Initialize
    bool initializeResult = true;
    bool present = true;
    bool lastEnable = false;
    int32_t initializeCalls = 0;
    uint8_t audioOutput[16] = {};
    std::vector<Event> events;
    // This vector and the next two grow together, one entry per render event, so the same index
    // describes one event. No lock guards them: read them after the thread running the events has
    // finished with them.
    std::vector<int32_t> renderEvents;
    std::vector<intptr_t> renderEventData; // beside renderEvents
    std::vector<std::thread::id> renderThreads; // the thread each render event ran on

    // Counts by code alone, whatever data came with the event.
    int32_t Events(int32_t code) const
    {
        int32_t count = 0;
        for (const Event& e : events)
            count += e.code == code ? 1 : 0;
        return count;
    }
    // Codes in order of arrival, for tests that compare a whole sequence of events.
    std::vector<int32_t> Codes() const
    {
        std::vector<int32_t> codes;
        for (const Event& e : events)
            codes.push_back(e.code);
        return codes;
    }
};

// Returns a reference to the pointer so that the fixture can set and clear it. The callbacks use
// it unchecked, so a device over the test definition must be shut down before TearDown sets it to
// null.
inline TestDefinitionState*& State()
{
    static TestDefinitionState* state = nullptr;
    return state;
}

inline void OnEvent(int32_t code, uint32_t data) { State()->events.push_back({ code, data }); }
inline void OnRenderEvent(int32_t code, intptr_t data)
{
    State()->renderEvents.push_back(code);
    State()->renderEventData.push_back(data);
    State()->renderThreads.push_back(std::this_thread::get_id());
}
inline void RefreshInfo(VRDeviceRuntime* runtime) { SetVRNameField(runtime->modelName, "Model T"); }
inline bool Initialize(VRDeviceRuntime* runtime, bool enable)
{
    // The call is counted and its argument recorded before the failure check, so a refused
    // initialisation can be observed too. The runtime is left untouched in that case.
    TestDefinitionState& state = *State();
    ++state.initializeCalls;
    state.lastEnable = enable;
    if (!state.initializeResult)
        return false;
    *runtime = state.runtime;
    // Set after the copy, which would otherwise overwrite them. These three callbacks therefore
    // replace what a test put into its runtime, while its other fields survive.
    runtime->eventCallback = &OnEvent;
    runtime->renderEventCallback = &OnRenderEvent;
    runtime->refreshDeviceInfo = &RefreshInfo;
    return true;
}
inline bool IsPresent() { return State()->present; }
inline const uint8_t* AudioOutput() { return State()->audioOutput; }

inline VRDeviceDefinition MakeDefinition(const char* name)
{
    // Zeroed first, so callbacks that a caller does not set stay null.
    VRDeviceDefinition definition{};
    SetVRNameField(definition.deviceName, name);
    SetVRNameField(definition.displayName, name);
    return definition;
}

// The test definition: every callback of the state above.
inline VRDeviceDefinition MakeTestDefinition(const char* name = "test")
{
    VRDeviceDefinition definition = MakeDefinition(name);
    definition.initialize = &Initialize;
    definition.isPresent = &IsPresent;
    return definition;
}

class TestAudioModule : public AudioModule
{
public:
    bool switchSucceeds = true;
    uint8_t lastOutput[16] = {};
    bool SetOutputDriver(const FMOD_GUID* driver) override
    {
        // A null driver leaves the last recorded id in place. The id is recorded even when the
        // switch is set to fail.
        if (driver != nullptr)
            std::memcpy(lastOutput, driver, sizeof(lastOutput));
        return switchSucceeds;
    }
    bool IsAudioDisabled() override { return false; }
};

// Render events go back to the published VR device, on this thread.
inline void ForwardToVRDevice(int code, intptr_t data)
{
    // An event that arrives while no device is published is dropped.
    if (IVRDevice* vr = GetVRDevice())
        vr->HandleRenderThreadEvent(code, data);
}

class VRTestDevice : public gfxtest::CountingGfxDevice
{
public:
    // OpenGL ES by default because the cardboard device does its render-thread work on that
    // renderer; a test wanting another calls SetRenderer before loading.
    VRTestDevice() { m_Renderer = kRendererOpenGLES3x; }
    void SetRenderer(RendererKind renderer) { m_Renderer = renderer; }
    int32_t Count(const char* name) const { return Calls(name); }
    void CopyTextureRegion(TextureID, int, int, int, int, int, int, TextureID, int, int, int, int) override { CountConst("CopyTextureRegion"); }
    void CopyTexture(TextureID, TextureID) override { CountConst("CopyTexture"); }
    CPUFence AddCpuFence() override
    {
        CountConst("AddCpuFence");
        // Incremented before returning, so the first fence is 1 and 0 is never handed out first.
        return ++m_Fence;
    }
    void WaitForCpuFence(CPUFence) override { CountConst("WaitForCpuFence"); }

private:
    CPUFence m_Fence = 0;
};

class VRFixture : public testing::Test
{
protected:
    void SetUp() override
    {
        cameratest::EnsureCameraObjectModel();
        m_PreviousDevice = GetMainGfxDevice();
        // The earlier main device is remembered first, then replaced, so TearDown can give it
        // back.
        SetMainGfxDevice(&device);
        m_PreviousForward = GetGfxDeviceServices().forwardVRPluginEvent;
        GetGfxDeviceServices().forwardVRPluginEvent = &ForwardToVRDevice;
        State() = &state;
        ClearVRDeviceRegistry();
    }
    void TearDown() override
    {
        // Set only by MakeActiveDevice. The device is shut down while still published and before
        // the state pointer is cleared, because its callbacks write to that state.
        if (m_Device != nullptr)
        {
            m_Device->Shutdown();
            SetVRDevice(nullptr);
            m_Device.reset();
        }
        DestroyVRDeviceManager();
        ClearVRDeviceRegistry();
        // The slot is emptied before the build settings are freed, so no lookup can reach a freed
        // object.
        SetGameManager(kBuildSettingsSlot, nullptr);
        if (m_Build != nullptr)
            Object::DestroyAndFree(m_Build);
        State() = nullptr;
        GetGfxDeviceServices().forwardVRPluginEvent = m_PreviousForward;
        // Comes last because shutting devices down may still use the graphics device.
        gfxtest::GiveBackMainDevice(&device, m_PreviousDevice);
    }

    // The build enables these devices.
    void EnableDevices(std::initializer_list<const char*> names)
    {
        // The settings object is made once and reused. Each call replaces the list, so an empty
        // list enables no device.
        if (m_Build == nullptr)
        {
            m_Build = MakeSettingsObject<BuildSettings>();
            SetGameManager(kBuildSettingsSlot, m_Build);
        }
        m_Build->enabledVRDevices.clear();
        for (const char* name : names)
            m_Build->enabledVRDevices.push_back(core::string(name));
    }
    void RegisterTestDevice() { RegisterVRDevice(MakeTestDefinition()); }

    // A device over the test definition, initialised and activated, published as the VR device.
    VRDevice& MakeActiveDevice(bool withAudio = false)
    {
        m_Definition = MakeTestDefinition();
        // Set before the device is built from the definition.
        if (withAudio)
            m_Definition.getAudioOutputId = &AudioOutput;
        m_Device = std::make_unique<VRDevice>(m_Definition);
        SetVRDevice(m_Device.get());
        // A non-fatal check, because the fatal kind needs a function returning void.
        EXPECT_TRUE(m_Device->Initialize(true));
        m_Device->Activate();
        return *m_Device;
    }

    TestDefinitionState state;
    VRTestDevice device;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    void (*m_PreviousForward)(int, intptr_t) = nullptr;
    BuildSettings* m_Build = nullptr;
    VRDeviceDefinition m_Definition{};
    std::unique_ptr<VRDevice> m_Device;
};
} // namespace vrtest
