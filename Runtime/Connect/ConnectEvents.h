// The events through which the connect client reports the application's life: start, stop,
// install, update, running time and the device information, each with its members in the
// order the service reads them, and the device-info step that decides at every run whether
// the device or the application changed since the last report. Main thread.
#pragma once

#include "Runtime/CloudServices/CloudServiceEvent.h"

namespace OrvexEngine
{
namespace Connect
{
class BaseOrvexConnectClient;
class BasePersistentValues;

// The engine version the service is told about.
extern const char* const kConnectEngineVersion;

class AppStartEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStartEvent() : CloudServiceEvent("appStart", 1) {}
};

class AppStopEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppStopEvent() : CloudServiceEvent("appStop", 1) {}
};

class AppInstallEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppInstallEvent() : CloudServiceEvent("appInstall", 1) {}
    void Transfer(JsonWriteTransfer& writer) override;

    core::string engineVersion;
    core::string appVersion;

protected:
    explicit AppInstallEvent(const char* name) : CloudServiceEvent(name, 1) {}
};

class AppUpdateEvent : public AppInstallEvent
{
public:
    AppUpdateEvent() : AppInstallEvent("appUpdate") {}
};

class AppRunningEvent : public CloudWebService::CloudServiceEvent
{
public:
    AppRunningEvent() : CloudServiceEvent("appRunning", 0) {}
    void Transfer(JsonWriteTransfer& writer) override;

    uint32_t duration = 0; // seconds
    uint32_t focusDuration = 0, playDuration = 0, userDuration = 0;
    int32_t localTimeOffset = 0; // milliseconds
};

// The local time of the zone minus UTC, in milliseconds, as the calendar functions give it.
int32_t ComputeLocalTimeOffsetMilliseconds();

class DeviceInfoEvent : public CloudWebService::CloudServiceEvent
{
public:
    // The identity part (versions, rooted, debug build, the VR device) and its hash.
    DeviceInfoEvent();
    // The ads form: only the identifier and the tracking flag are sent.
    DeviceInfoEvent(const core::string& adsId, bool adsTracking);
    void Transfer(JsonWriteTransfer& writer) override;
    // Everything beyond the identity part: device, screen, graphics.
    void FillDeviceInfo();

    static uint32_t ComputeHash(const core::string& osVersion, const core::string& appVersion, const core::string& engineVersion, bool rooted,
                                bool debugBuild, const core::string& vrName, const core::string& vrModel);

    core::string osVersion, appVersion, engineVersion;
    bool rooted = false, debugBuild = false;
    uint32_t deviceInfoHash = 0;
    core::string vrDeviceName, vrDeviceModel;
    dynamic_array<core::string> vrDevices{ kMemCloudService }, buildTags{ kMemCloudService };
    core::string make, model, deviceName, cpu;
    uint32_t cpuCount = 0, cpuFrequency = 0, ram = 0, vram = 0;
    core::string screen;
    uint32_t dpi = 0;
    core::string language;
    uint32_t sensors = 0, flags = 0;
    core::string appName, installMode, installStore, buildVersion;
    int32_t gfxDeviceId = 0, gfxVendorId = 0;
    core::string gfxName, gfxVendor, gfxVersion, gfxDriver;
    uint32_t shaderLevel = 0, gfxApi = 0, textureMask = 0, renderTextureMask = 0, gfxFlags = 0;
    int32_t maxTextureSize = 0;
    uint32_t copyTextureSupport = 0;
    int32_t maxCubemapSize = 0, renderTargetCount = 0;
    core::string adsId;
    bool adsTracking = false;
};

// "gfx_ver": the version text with the driver text's first occurrence at position 2 or later
// taken out together with the character before it.
core::string StripDriverFromVersion(const core::string& version, const core::string& driver);

// The device-info step of every run: compares the device and application with what was last
// reported, and sends the update and device-info events when they changed.
void RunDeviceInfoStep(BaseOrvexConnectClient& client, BasePersistentValues& values, bool wasInstalled);
} // namespace Connect
} // namespace OrvexEngine
