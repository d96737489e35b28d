// Helpers for the cloud services' tests: a scratch folder that stands as the persistent data
// folder, a fake clock for both of the services' clocks, and a bounded wait for a condition
// that another thread makes true.
#pragma once

#include "Runtime/Assets/DataFolders.h"
#include "Runtime/CloudServices/CloudServiceCommon.h"
#include "Runtime/Core/FileUtilities.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace cloudservicestest
{
inline std::string& DocumentsFolder()
{
    static std::string s_Folder;
    return s_Folder;
}

// The scratch folder is the persistent data folder for the scope; removed at its end.
struct ScratchDataFolder
{
    ScratchDataFolder()
    {
        char name[] = "/tmp/orvex-cloud-XXXXXX";
        root = mkdtemp(name) != nullptr ? name : "";
        DocumentsFolder() = root;
        PlatformFolderQueries queries;
        queries.documentsFolder = [] { return DocumentsFolder().c_str(); };
        SetPlatformFolderQueries(queries);
    }
    ~ScratchDataFolder()
    {
        SetPlatformFolderQueries(PlatformFolderQueries());
        if (!root.empty())
            DeletePathRecursive(core::string(root.c_str()));
    }
    std::string root;
};

inline std::atomic<uint64_t>& FakeWallSeconds()
{
    static std::atomic<uint64_t> s_Seconds{ 1700000000 };
    return s_Seconds;
}
inline std::atomic<uint32_t>& FakeLaunchSeconds()
{
    static std::atomic<uint32_t> s_Seconds{ 100 };
    return s_Seconds;
}

struct FakeCloudClock
{
    FakeCloudClock(uint64_t wall = 1700000000, uint32_t launch = 100)
    {
        FakeWallSeconds() = wall;
        FakeLaunchSeconds() = launch;
        OrvexEngine::CloudWebService::CloudServiceClock clock;
        clock.wallSeconds = [] { return FakeWallSeconds().load(); };
        clock.launchSeconds = [] { return FakeLaunchSeconds().load(); };
        OrvexEngine::CloudWebService::SetCloudServiceClock(clock);
    }
    ~FakeCloudClock() { OrvexEngine::CloudWebService::SetCloudServiceClock(OrvexEngine::CloudWebService::CloudServiceClock()); }
};

// Calls step (the main thread's part) until done holds or ten seconds pass.
inline bool WaitUntil(const std::function<bool()>& done, const std::function<void()>& step = nullptr)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!done() && std::chrono::steady_clock::now() < until)
    {
        if (step)
            step();
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return done();
}
} // namespace cloudservicestest
