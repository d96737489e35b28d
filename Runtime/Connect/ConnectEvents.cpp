#include "Runtime/Connect/ConnectEvents.h"

#include "Runtime/Connect/AppInfoProvider.h"
#include "Runtime/Connect/ConnectConfig.h"
#include "Runtime/Connect/OrvexConnectClient.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/SystemLanguage.h"
#include "Runtime/Core/Version.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Objects/ApplicationInfo.h"
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Serialize/JsonWriteTransfer.h"
#include "Runtime/Settings/BuildSettings.h"

#include <xxhash.h>

#include <ctime>

namespace OrvexEngine
{
namespace Connect
{
const char* const kConnectEngineVersion = ORVEX_VERSION_TEXT;

namespace
{
constexpr uint32_t kDeviceInfoHashSeed = 0x8F37154B;

template<class T>
void Write(JsonWriteTransfer& writer, const T& value, const char* name)
{
    T copy = value;
    writer.Transfer(copy, name);
}

void WriteIfSet(JsonWriteTransfer& writer, const core::string& value, const char* name)
{
    if (!value.empty())
        Write(writer, value, name);
}

void WriteIfNonZero(JsonWriteTransfer& writer, uint32_t value, const char* name)
{
    if (value != 0)
        Write(writer, value, name);
}

void WriteListIfSet(JsonWriteTransfer& writer, const dynamic_array<core::string>& list, const char* name)
{
    if (list.empty() || !writer.BeginArrayField(name, 0))
        return;
    for (const core::string& item : list)
        Write(writer, item, nullptr);
    writer.EndArrayField();
}

// A support flag by its place in the capabilities' format tables: the texture formats first,
// the render-texture formats after them.
bool FormatEntry(const GraphicsCaps& caps, int entry)
{
    if (entry < kTextureFormatCount)
        return caps.textureFormatSupported[entry];
    const int rt = entry - kTextureFormatCount;
    return rt < kRenderTextureFormatCount && caps.renderTextureFormatSupported[rt];
}

uint32_t Bit(bool on, int bit) { return on ? (1u << bit) : 0u; }

core::string OperatingSystemText()
{
    return FormatString("%s %s", EngineGetSystemName(), EngineGetSystemVersion());
}

void FillIdentity(DeviceInfoEvent& event)
{
    event.osVersion = OperatingSystemText();
    event.appVersion = GetAppInfoProvider().GetAppVersion();
    event.engineVersion = kConnectEngineVersion;
    event.rooted = GetAppInfoProvider().IsRooted();
    event.debugBuild = BaseOrvexConnectClient::IsDebugDevice();
    if (const IVRDevice* vr = GetVRDevice(); vr != nullptr && vr->GetActive())
    {
        event.vrDeviceName = vr->GetDeviceName();
        event.vrDeviceModel = vr->GetModelName();
    }
    event.deviceInfoHash = DeviceInfoEvent::ComputeHash(event.osVersion, event.appVersion, event.engineVersion, event.rooted, event.debugBuild,
                                                        event.vrDeviceName, event.vrDeviceModel);
}
} // namespace

void AppInstallEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    WriteIfSet(writer, engineVersion, "orvex_ver");
    WriteIfSet(writer, appVersion, "app_ver");
}

void AppRunningEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    Write(writer, duration, "duration");
    WriteIfNonZero(writer, focusDuration, "focus_duration");
    WriteIfNonZero(writer, playDuration, "play_duration");
    WriteIfNonZero(writer, userDuration, "user_duration");
    Write(writer, localTimeOffset, "local_time_offset");
}

int32_t ComputeLocalTimeOffsetMilliseconds()
{
    // The UTC calendar time read back as if it were local time: the difference to now is the
    // zone's offset, with the sign of the service's convention (east of UTC is negative).
    const time_t now = time(nullptr);
    struct tm utc;
    if (gmtime_r(&now, &utc) == nullptr)
        return 0;
    utc.tm_isdst = -1;
    const time_t asLocal = mktime(&utc);
    if (asLocal == static_cast<time_t>(-1))
        return 0;
    return static_cast<int32_t>(difftime(asLocal, now) * 1000.0);
}

DeviceInfoEvent::DeviceInfoEvent() : CloudServiceEvent("deviceInfo", 2)
{
    FillIdentity(*this);
}

DeviceInfoEvent::DeviceInfoEvent(const core::string& id, bool tracking) : CloudServiceEvent("deviceInfo", 2), adsId(id), adsTracking(tracking)
{
}

uint32_t DeviceInfoEvent::ComputeHash(const core::string& osVersion, const core::string& appVersion, const core::string& engineVersion, bool rooted,
                                      bool debugBuild, const core::string& vrName, const core::string& vrModel)
{
    const core::string text = FormatString("%s%s%s%d%d%s%s", osVersion.c_str(), appVersion.c_str(), engineVersion.c_str(), rooted ? 1 : 0,
                                           debugBuild ? 1 : 0, vrName.c_str(), vrModel.c_str());
    return XXH32(text.c_str(), text.size(), kDeviceInfoHashSeed);
}

core::string StripDriverFromVersion(const core::string& version, const core::string& driver)
{
    if (driver.empty())
        return version;
    const std::string text(version.c_str(), version.size());
    const size_t at = text.find(driver.c_str());
    if (at == std::string::npos || at < 2)
        return version;
    std::string stripped = text;
    stripped.erase(at - 1, driver.size() + 1);
    return core::string(stripped.c_str());
}

void DeviceInfoEvent::FillDeviceInfo()
{
    const BuildSettings* build = FindBuildSettings();
    if (build != nullptr)
    {
        vrDevices = build->enabledVRDevices;
        buildTags = build->buildTags;
        buildVersion = build->m_Version;
    }
    make = "iPhonePlayer";
    model = EngineGetDeviceModel();
    deviceName = EngineGetDeviceName();
    cpu = GetProcessorArchitecture().c_str();
    cpuCount = static_cast<uint32_t>(GetProcessorCount());
    cpuFrequency = 0;
    ram = static_cast<uint32_t>(GetSystemMemoryMB());
    const GraphicsCaps& caps = GetGraphicsCapabilities();
    vram = static_cast<uint32_t>(caps.graphicsMemoryMB);
    const ScreenManager* screens = GetScreenManagerPtr();
    screen = FormatString("%u x %u", screens != nullptr ? static_cast<uint32_t>(screens->GetWidth()) : 0u,
                          screens != nullptr ? static_cast<uint32_t>(screens->GetHeight()) : 0u);
    dpi = screens != nullptr ? static_cast<uint32_t>(screens->GetDPI()) : 0u;
    language = GetSystemLanguageCode(GetSystemLanguage());

    const DeviceInputCapabilities input = GetDeviceInputCapabilities();
    const bool iPhoneModel = std::string(model.c_str()).rfind("iPhone", 0) == 0;
    sensors = Bit(input.gyroscope, 0) | 0x86u | Bit(input.compassHeading, 3) | Bit(input.multiTouch, 4) | Bit(iPhoneModel, 5) | Bit(input.forceTouch, 6);
    flags = (1u << 6) | (1u << 11) | Bit(caps.hasComputeShaders, 24) | Bit(caps.hasInstancing, 25) | (1u << 30) | (1u << 31);

    AppInfoProvider& app = GetAppInfoProvider();
    appName = app.GetBundleIdentifier();
    installMode = AppInfoProvider::InstallModeText(app.GetInstallMode());
    installStore = app.GetInstallStore();

    gfxDeviceId = caps.rendererID;
    gfxVendorId = caps.vendorID;
    gfxName = caps.rendererString.c_str();
    gfxVendor = caps.vendorString.c_str();
    gfxDriver = caps.driverVersionString.c_str();
    gfxVersion = StripDriverFromVersion(core::string(caps.versionString.c_str()), gfxDriver);
    shaderLevel = static_cast<uint32_t>(caps.shaderLevel);
    const GfxDevice* device = GetMainGfxDevice();
    gfxApi = device != nullptr ? static_cast<uint32_t>(device->GetRenderer()) : 0u;

    static const int kTextureEntries[] = { 12, 33, 34, 36, 47, 57, 20, 17, 18 };
    textureMask = 1;
    for (int i = 0; i < 9; ++i)
        textureMask |= Bit(FormatEntry(caps, kTextureEntries[i]), i + 1);
    static const int kRenderTextureEntries[] = { 65, 67, 66, 75, 72, 78, 77 };
    renderTextureMask = 1;
    for (int i = 0; i < 7; ++i)
        renderTextureMask |= Bit(FormatEntry(caps, kRenderTextureEntries[i]), i + 1);
    renderTextureMask |= Bit(caps.hasRenderToCubemap, 8);

    // The device's boolean capabilities in a fixed order (docs/connect-client.md).
    const bool booleans[12] = { caps.hasSRGBReadWrite, caps.hasComputeShaders, caps.hasInstancing, caps.hasDrawIndirect, caps.hasRenderTo3D,
                                caps.hasRenderTo2DArray, caps.hasNativeDepthTexture, caps.hasSeparateAlphaBlend, caps.hasBlendSubtract,
                                caps.hasBlendMinMax, caps.hasRenderTextureMipMaps, caps.hasMultiSampleAutoResolve };
    gfxFlags = 1u | Bit(caps.npotRenderTextureSupport == 2, 1);
    for (int i = 0; i < 12; ++i)
        gfxFlags |= Bit(booleans[i], i + 2);
    gfxFlags |= 1u << 14;
    gfxFlags |= Bit(GetGfxThreadingMode() != 0 && device != nullptr && device->IsThreaded(), 15);
    gfxFlags |= Bit(caps.hasRenderToCubeArray, 16) | Bit(caps.hasSeparateMRTBlend, 17);
    gfxFlags |= Bit(caps.maxRandomWrite > 0, 18);
    gfxFlags |= Bit(caps.renderTextureFormatSupported[0], 19);
    gfxFlags |= Bit(caps.usesReverseZ, 20);
    gfxFlags |= Bit(!caps.usesOpenGLClipSpace, 21);
    gfxFlags |= Bit(caps.supportsShadows && build != nullptr && build->hasShadows, 22);

    maxTextureSize = caps.maxTextureSize;
    copyTextureSupport = static_cast<uint32_t>(caps.copyTextureSupport);
    maxCubemapSize = caps.maxCubemapSize;
    renderTargetCount = caps.maxMRTs;
}

void DeviceInfoEvent::Transfer(JsonWriteTransfer& writer)
{
    CloudServiceEvent::Transfer(writer);
    if (!adsId.empty())
    {
        Write(writer, adsId, "adsid");
        Write(writer, adsTracking, "ads_tracking");
        return;
    }
    Write(writer, osVersion, "os_ver");
    Write(writer, appVersion, "app_ver");
    Write(writer, rooted, "rooted_jailbroken");
    Write(writer, debugBuild, "debug_build");
    WriteIfSet(writer, vrDeviceName, "vr_device_name");
    WriteIfSet(writer, vrDeviceModel, "vr_device_model");
    WriteListIfSet(writer, vrDevices, "vr_devices");
    WriteListIfSet(writer, buildTags, "build_tags");
    Write(writer, deviceInfoHash, "device_info_hash");
    Write(writer, make, "make");
    Write(writer, model, "model");
    Write(writer, deviceName, "device_name");
    Write(writer, cpu, "cpu");
    Write(writer, cpuCount, "cpu_count");
    Write(writer, cpuFrequency, "cpu_freq");
    Write(writer, ram, "ram");
    Write(writer, vram, "vram");
    Write(writer, screen, "screen");
    Write(writer, dpi, "dpi");
    Write(writer, language, "lang");
    Write(writer, sensors, "sensors");
    Write(writer, flags, "flags");
    Write(writer, appName, "app_name");
    Write(writer, installMode, "app_install_mode");
    Write(writer, installStore, "app_install_store");
    Write(writer, buildVersion, "app_build_ver");
    Write(writer, gfxDeviceId, "gfx_device_id");
    Write(writer, gfxVendorId, "gfx_device_vendor_id");
    Write(writer, gfxName, "gfx_name");
    Write(writer, gfxVendor, "gfx_vendor");
    Write(writer, gfxVersion, "gfx_ver");
    Write(writer, gfxDriver, "gfx_driver");
    Write(writer, shaderLevel, "gfx_shader");
    Write(writer, gfxApi, "gfx_api");
    Write(writer, textureMask, "gfx_tex");
    Write(writer, renderTextureMask, "gfx_rt");
    Write(writer, gfxFlags, "gfx_flags");
    Write(writer, maxTextureSize, "max_texture_size");
    Write(writer, copyTextureSupport, "copy_texture_support");
    Write(writer, maxCubemapSize, "max_cubemap_size");
    Write(writer, renderTargetCount, "render_target_count");
}

void RunDeviceInfoStep(BaseOrvexConnectClient& client, BasePersistentValues& values, bool wasInstalled)
{
    DeviceInfoEvent event;
    DeviceInfoCache& cache = client.GetDeviceInfoCache();
    const bool cacheMatched = cache.osVersion == event.osVersion && cache.appVersion == event.appVersion &&
                              cache.engineVersion == event.engineVersion && cache.rooted == event.rooted && cache.debugBuild == event.debugBuild;
    cache.osVersion = event.osVersion;
    cache.appVersion = event.appVersion;
    cache.engineVersion = event.engineVersion;
    cache.rooted = event.rooted;
    cache.debugBuild = event.debugBuild;
    if (cacheMatched || event.deviceInfoHash == values.appInfoHash)
        return;

    event.FillDeviceInfo();
    values.appInfoHash = event.deviceInfoHash;
    bool updateSent = false;
    if (wasInstalled)
    {
        AppUpdateEvent update;
        const bool engineChanged = !(values.engineVersion == kConnectEngineVersion);
        const bool appChanged = !(values.appVersion == event.appVersion);
        if (engineChanged)
            update.engineVersion = kConnectEngineVersion;
        if (appChanged)
            update.appVersion = event.appVersion;
        if (appChanged || engineChanged)
        {
            client.SendEvent(update, true);
            updateSent = true;
        }
    }
    client.SendEvent(event, true);
    if (updateSent || !wasInstalled)
    {
        values.engineVersion = kConnectEngineVersion;
        values.appVersion = event.appVersion;
    }
}
} // namespace Connect
} // namespace OrvexEngine
