/*
 * Works out facts about the installed application on demand: a getter looks in the facts holder
 * first and does the work only while the value there is empty or 0. Cache() picks the holder anew
 * on each call, since the process's holder can be replaced between calls. The install mode comes
 * from the embedded provisioning profile, the identifier and version from the source functions,
 * and the store name follows from the mode. GetAppInfoProvider() ties all this to the main bundle
 * and the process's holder.
 */
#include "Runtime/Connect/AppInfoProvider.h"

#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/PlatformLayer/iOS/DeviceQueries.h"
#include "Runtime/Settings/PlayerSettings.h"

#include <fstream>
#include <sstream>

AppInfoCache& AppInfoProvider::Cache()
{
    // Each constructor sets either m_Fixed or m_Holder. With a holder function, a reference
    // returned from here is good only as long as that holder lives.
    if (m_Fixed != nullptr)
        return *m_Fixed;
    AppInfoCache* holder = m_Holder != nullptr ? m_Holder() : nullptr;
    return holder != nullptr ? *holder : m_Detached;
}

const core::string& AppInfoProvider::GetBundleIdentifier()
{
    // Empty doubles as "not known yet", so a bundle that names no identifier is asked again on
    // each call.
    if (Cache().m_BundleIdentifier.empty() && m_Sources.bundleIdentifier != nullptr)
        Cache().m_BundleIdentifier = m_Sources.bundleIdentifier();
    return Cache().m_BundleIdentifier;
}

const core::string& AppInfoProvider::GetAppVersion()
{
    core::string& version = Cache().m_AppVersion;
    if (version.empty())
    {
        if (m_Sources.shortVersion != nullptr)
            version = m_Sources.shortVersion();
        // Reached with an empty text when the short version is missing or blank: "" and then "42"
        // gives "42".
        if (version.empty() && m_Sources.bundleVersion != nullptr)
            version = m_Sources.bundleVersion();
    }
    return version;
}

int32_t AppInfoProvider::ComputeInstallMode(const core::string& bundlePath)
{
    const std::unique_ptr<PropertyListValue> profile = ReadProvisioningProfile(std::string(bundlePath.c_str(), bundlePath.size()));
    if (profile == nullptr)
        return kInstallStore;
    // Tested before the device list, so a profile that has both still counts as enterprise.
    const PropertyListValue* all = profile->Find("ProvisionsAllDevices");
    if (all != nullptr && all->kind == PropertyListValue::Kind::Boolean && all->boolean)
        return kInstallEnterprise;
    const PropertyListValue* devices = profile->Find("ProvisionedDevices");
    if (devices == nullptr || devices->kind != PropertyListValue::Kind::Array || devices->array.empty())
        return kInstallStore;
    const PropertyListValue* entitlements = profile->Find("Entitlements");
    const PropertyListValue* taskAllow = entitlements != nullptr ? entitlements->Find("get-task-allow") : nullptr;
    // With devices listed, get-task-allow set to true gives 2; false, missing or not a boolean
    // gives 3.
    return taskAllow != nullptr && taskAllow->kind == PropertyListValue::Kind::Boolean && taskAllow->boolean ? kInstallDevelopment : kInstallAdHoc;
}

int32_t AppInfoProvider::GetInstallMode()
{
    // 0 in the holder: not determined yet.
    // Worked out once; a holder made again later (a new static initialise step) starts at 0 and
    // still gets the mode worked out before.
    std::call_once(m_InstallModeOnce, [this] {
        AppInfoCache& cache = Cache();
        // A mode already in the holder is adopted and the profile is not read.
        if (cache.m_InstallMode == 0)
            cache.m_InstallMode = ComputeInstallMode(m_Sources.bundlePath != nullptr ? m_Sources.bundlePath() : core::string());
        m_ComputedInstallMode = cache.m_InstallMode;
    });
    // Read again after the once-block because the holder may have changed since: a held 3 wins
    // over a computed 1, while a held 0 gives the computed 1.
    const int32_t held = Cache().m_InstallMode;
    return held != 0 ? held : m_ComputedInstallMode;
}

const core::string& AppInfoProvider::GetInstallStore()
{
    // Other modes leave the name empty, so the mode is asked on each call, which reads no profile
    // after the first time.
    if (Cache().m_StoreName.empty() && GetInstallMode() == kInstallStore)
        Cache().m_StoreName = "Apple Store";
    return Cache().m_StoreName;
}

bool AppInfoProvider::IsRooted()
{
    // The environment state: 1 a modified system, 2 not; nothing on this platform marks one.
    if (Cache().m_EnvironmentState == 0)
        Cache().m_EnvironmentState = 2;
    return Cache().m_EnvironmentState == 1;
}

namespace appinfoprovider_detail
{
// The bundle's info dictionary, null when the bundle has none that parses.
std::unique_ptr<PropertyListValue> ReadBundleInfo(const core::string& bundlePath)
{
    std::ifstream file(std::string(bundlePath.c_str(), bundlePath.size()) + "/Info.plist", std::ios::binary);
    if (!file)
        return nullptr;
    std::ostringstream bytes;
    bytes << file.rdbuf();
    return ParsePropertyListDictionary(bytes.str());
}
} // namespace appinfoprovider_detail

core::string AppInfoProvider::BundleInfoText(const core::string& bundlePath, const char* key)
{
    const std::unique_ptr<PropertyListValue> info = appinfoprovider_detail::ReadBundleInfo(bundlePath);
    const PropertyListValue* value = info != nullptr ? info->Find(key) : nullptr;
    // A value of another kind counts as missing: an integer 7 under the key gives an empty text.
    if (value == nullptr || value->kind != PropertyListValue::Kind::String)
        return core::string();
    return core::string(value->text.c_str(), value->text.size(), kMemString);
}

const char* AppInfoProvider::InstallModeText(int32_t mode)
{
    switch (mode)
    {
    case kInstallStore:
        return "store";
    case kInstallDevelopment:
        return "dev_release";
    case kInstallAdHoc:
        return "adhoc";
    case kInstallEnterprise:
        return "enterprise";
    case kInstallEditor:
        return "editor";
    default:
        return "";
    }
}

AppInfoProvider::Sources AppInfoProvider::BundleSources(std::function<core::string()> bundlePath)
{
    Sources sources;
    // Each function captures its own copy of bundlePath and calls it when asked, so the sources
    // stay usable after this call returns and follow a path that changes.
    sources.bundleIdentifier = [bundlePath] { return BundleInfoText(bundlePath(), "CFBundleIdentifier"); };
    sources.shortVersion = [bundlePath] {
        const core::string path = bundlePath();
        // Tells a missing dictionary from a missing key. With a dictionary but no short version
        // the result is empty, and GetAppVersion goes on to the bundle version.
        if (appinfoprovider_detail::ReadBundleInfo(path) == nullptr)
        {
            // The player settings stand for the info dictionary of a bundle that has none.
            const PlayerSettings* settings = FindPlayerSettings();
            return settings != nullptr ? settings->bundleVersion : core::string();
        }
        return BundleInfoText(path, "CFBundleShortVersionString");
    };
    sources.bundleVersion = [bundlePath] { return BundleInfoText(bundlePath(), "CFBundleVersion"); };
    sources.bundlePath = bundlePath;
    return sources;
}

AppInfoProvider& GetAppInfoProvider()
{
    // The holder function itself is passed, not its result, so the provider can be built before a
    // holder exists.
    static AppInfoProvider s_Provider(AppInfoProvider::BundleSources([] { return GetMainBundlePath(); }), &GetAppInfoCache);
    return s_Provider;
}
