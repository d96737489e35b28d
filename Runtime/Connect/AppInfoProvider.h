// AppInfoProvider: what the connect client's events say about the installed application: its
// bundle identifier and version, how it was installed (from the embedded provisioning profile)
// and from which store, and whether the system looks modified. Each value is computed once
// and kept for the process. The install mode is safe from any thread; the other getters are
// for the main thread.
#pragma once

#include "Runtime/Core/CoreString.h"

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

    explicit AppInfoProvider(const Sources& sources) : m_Sources(sources) {}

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
    core::string m_BundleIdentifier;
    core::string m_AppVersion;
    core::string m_InstallStore;
    int32_t m_InstallMode = 0;
    int32_t m_Rooted = 0;
    std::once_flag m_InstallModeOnce;
};

// The process's provider over the player settings and the main bundle.
AppInfoProvider& GetAppInfoProvider();
