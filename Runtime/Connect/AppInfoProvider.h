// AppInfoProvider: what the connect client's events say about the installed application: its
// bundle identifier and version, how it was installed (from the embedded provisioning profile)
// and from which store, and whether the system looks modified. Each value is computed once
// and kept in the application-facts holder it is given (the process's AppInfoCache for the
// process's provider). The install mode is safe from any thread; the other getters are for the
// main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Serialize/ConnectRequestHolders.h"

#include <cstdint>
#include <functional>
#include <mutex>

class AppInfoProvider
{
public:
    enum InstallMode : int32_t
    {
        kInstallStore = 1,
        kInstallDevelopment = 2,
        kInstallAdHoc = 3,
        kInstallEnterprise = 4,
        kInstallEditor = 5,
    };

    // Where the identifier and version come from: the bundle's info dictionary, or the player
    // settings when it gives none. Empty entries give empty texts.
    struct Sources
    {
        std::function<core::string()> bundleIdentifier;
        std::function<core::string()> shortVersion;  // "CFBundleShortVersionString"
        std::function<core::string()> bundleVersion; // the bundle version key
        std::function<core::string()> bundlePath;    // where "embedded.mobileprovision" lies
    };
    // The sources of the bundle folder that bundlePath names: the identifier, the short version
    // and the bundle version from its "Info.plist" (for a bundle without one, the player
    // settings' bundle version stands for the short version), the profile from the folder. The process's provider uses
    // the main bundle.
    static Sources BundleSources(std::function<core::string()> bundlePath);

    AppInfoProvider(const Sources& sources, AppInfoCache& cache) : m_Sources(sources), m_Fixed(&cache) {}
    // Keeps its facts in the holder the function answers when asked (the process's holder
    // comes and goes with the static initialise and cleanup steps); while it answers null the
    // facts are kept in the provider itself.
    typedef AppInfoCache* (*HolderFunction)();
    AppInfoProvider(const Sources& sources, HolderFunction holder) : m_Sources(sources), m_Holder(holder) {}

    const core::string& GetBundleIdentifier();
    const core::string& GetAppVersion();
    int32_t GetInstallMode();
    const core::string& GetInstallStore();
    bool IsRooted();

    static const char* InstallModeText(int32_t mode);
    // A text value of the bundle's info dictionary ("Info.plist" at the bundle's top, an XML
    // property list); empty when the file, the key or a text under it is missing.
    static core::string BundleInfoText(const core::string& bundlePath, const char* key);
    // The mode a bundle's provisioning profile gives (1 without one).
    static int32_t ComputeInstallMode(const core::string& bundlePath);

private:
    AppInfoCache& Cache();

    Sources m_Sources;
    AppInfoCache* m_Fixed = nullptr;
    HolderFunction m_Holder = nullptr;
    AppInfoCache m_Detached;
    std::once_flag m_InstallModeOnce;
    int32_t m_ComputedInstallMode = 0;
};

// The process's provider over the main bundle (BundleSources), filling GetAppInfoCache() while
// there is one.
AppInfoProvider& GetAppInfoProvider();
