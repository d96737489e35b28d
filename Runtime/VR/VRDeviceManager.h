// The VR device registry and the device manager. Device implementations register definitions
// through the VR plug-in interface (published in the plug-in interface registry under a fixed
// identifier); only devices the build enabled are kept, one per name (case-insensitive). The
// manager turns the requested names into at most one loaded VRDevice: created once the graphics
// device exists, initialised and activated when the first scene starts loading, swapped on
// request, unloaded at clean-up; it remembers the scales of devices it unloaded. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/VR/VRDeviceContract.h"

#include <map>
#include <memory>
#include <utility>
#include <vector>

class VRDevice;

constexpr uint64_t kVRPluginInterfaceGUIDHigh = 0x3c1feeff22f14e65ULL;
constexpr uint64_t kVRPluginInterfaceGUIDLow = 0x80ccba4f19682df3ULL;

// The plug-in interface: two entries.
struct VRPluginInterface
{
    void (*RegisterVRDevice)(VRDeviceDefinition definition);
    void (*RequestEyeTextureRecreate)();
};

// The registry (entry 0 of the interface).
void RegisterVRDevice(const VRDeviceDefinition& definition);
const VRDeviceDefinition* FindVRDeviceDefinition(const char* name);
size_t GetVRDeviceDefinitionCount();
// Empties the registry (tests).
void ClearVRDeviceRegistry();
// Publishes the plug-in interface (done at static initialisation; again after a test cleared it).
void RegisterVRPluginInterface();

// The build's enabled devices, "None" when it enables none; a "vrmode" launch argument's
// comma-separated names go in front.
std::vector<core::string> GetRequestedVRDeviceList();

class VRDeviceManager
{
public:
    VRDeviceManager();
    ~VRDeviceManager();
    VRDeviceManager(const VRDeviceManager&) = delete;
    VRDeviceManager& operator=(const VRDeviceManager&) = delete;

    // Registers the built-in definitions ("None" and the built-in devices) through the interface.
    static void RegisterBuiltinDevices();

    void LoadDevice(const std::vector<core::string>& names, bool initialise);
    void UnloadDevice();
    void RequestDeviceLoad(const std::vector<core::string>& names, bool enable);
    // After the graphics device exists: the device is created, not initialised.
    void InitializeVRDevices();
    // As the first scene starts loading.
    void InitializeAndActivate();
    // Player-loop slot 4.
    void Update();

    VRDevice* GetDevice() const { return m_Device.get(); }
    const core::string& GetCurrentName() const { return m_CurrentName; }
    bool IsInitialised() const { return m_Initialised; }
    bool IsLoadPending() const { return m_LoadPending; }
    bool IsEnableOnLoad() const { return m_EnableOnLoad; }

private:
    bool InitializeDevice(VRDevice& device);
    void DestroyDevice();

    bool m_LoadPending = false;
    bool m_EnableOnLoad = false;
    std::vector<core::string> m_RequestedNames;
    core::string m_CurrentName = "None";
    bool m_Initialised = false;
    std::map<core::string, std::pair<float, float>> m_SavedScales;
    std::unique_ptr<VRDevice> m_Device;
};

// The one manager (null outside module initialise and clean-up).
VRDeviceManager* GetVRDeviceManager();
// A load request by one name (the device when its headset comes back); nothing without a manager.
void RequestVRDeviceLoad(const core::string& name, bool enable);

// The module: its engine, global and player-loop callbacks.
void RegisterVRModule();
// What the module's callbacks do (also for tests that drive start-up by hand).
void CreateVRDeviceManager();
void DestroyVRDeviceManager();
