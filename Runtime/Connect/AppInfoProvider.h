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

    // Where the identifier and version come from: the shell's bundle, or the player settings
    // when it gives none. Null entries give empty texts.
    struct Sources
    {
        core::string (*bundleIdentifier)() = nullptr;
        core::string (*shortVersion)() = nullptr; // "CFBundleShortVersionString"
        core::string (*bundleVersion)() = nullptr; // the bundle version key
        core::string (*bundlePath)() = nullptr;    // where "embedded.mobileprovision" lies
    };

    AppInfoProvider(const Sources& sources, AppInfoCache& cache) : m_Sources(sources), m_Cache(cache) {}

    const core::string& GetBundleIdentifier();
    const core::string& GetAppVersion();
    int32_t GetInstallMode();
    const core::string& GetInstallStore();
    bool IsRooted();

    static const char* InstallModeText(int32_t mode);
    // The mode a bundle's provisioning profile gives (1 without one).
    static int32_t ComputeInstallMode(const core::string& bundlePath);

private:
    Sources m_Sources;
    AppInfoCache& m_Cache;
    std::once_flag m_InstallModeOnce;
};

// The process's provider over the player settings and the main bundle, filling GetAppInfoCache().
AppInfoProvider& GetAppInfoProvider();
