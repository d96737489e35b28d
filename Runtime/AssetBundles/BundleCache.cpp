#include "Runtime/AssetBundles/BundleCache.h"

#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/PathUtilities.h"

#include <ctime>

core::string FormatCacheInfo(int64_t posixTime, const std::vector<core::string>& files)
{
    // The whole 64-bit time: a 32-bit one turns negative in 2038 and the entry would never expire.
    core::string text = FormatString("-1\n%lld\n%d\n", static_cast<long long>(posixTime), static_cast<int>(files.size()));
    for (const core::string& file : files)
    {
        text += file;
        text += "\n";
    }
    return text;
}

uint64_t WriteCacheInfoFile(const core::string& folder, const std::vector<core::string>& files)
{
    const core::string text = FormatCacheInfo(static_cast<int64_t>(std::time(nullptr)), files);
    const core::string path = JoinPath(folder.c_str(), "__info");
    if (!WriteBytesToFile(text.c_str(), text.size(), path))
        return 0;
    SetFileFlags(path, 10, 10);
    return text.size();
}
