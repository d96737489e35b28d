/*
 * Hands the engine plain C strings for its folders, an ordered list of fallback fonts, and camera
 * calls that do nothing. Each folder function builds its path on its first need, keeps a heap copy
 * in a function-local static and returns that same pointer from then on, so callers must not free
 * it. The bundle path alone can change during the run: a path stored by the launch is looked up on
 * every call and wins over the cached one.
 */
#include "Classes/Orvex/PlatformHelpers.h"

#include "Classes/Orvex/DeviceInfo.h"
#include "Runtime/Core/CommandLine.h"
#include "Runtime/Core/LocalFileSystem.h"
#include "Runtime/Core/PathUtilities.h"

#include <atomic>
#include <cstring>

namespace platformhelpers_detail
{
// The copy outlives the string it was made from. An empty path becomes null, so "unknown" reaches
// callers as a null pointer and not as "".
char* Keep(const core::string& path)
{
    return path.empty() ? nullptr : strdup(path.c_str());
}
} // namespace platformhelpers_detail

namespace platformhelpers_detail
{
// Null means no launch has named a bundle. The release store pairs with the acquire load, so a
// thread that sees the pointer also sees the characters behind it.
std::atomic<char*> s_LaunchBundle{ nullptr };
} // namespace platformhelpers_detail

const char* BundlePathCString()
{
    // The Player runs content from any folder through a bundle of its own: the data and
    // streaming-assets folders must follow that bundle, not the program's folder.
    if (const char* launched = platformhelpers_detail::s_LaunchBundle.load(std::memory_order_acquire))
        return launched;
    // Reached only while no launch bundle is set; clearing that bundle later brings this cached
    // path back.
    static char* s_Path = platformhelpers_detail::Keep(GetMainBundlePath());
    return s_Path;
}

void SetLaunchBundlePath(const char* path)
{
    // Null and "" both clear the launch bundle.
    char* kept = path != nullptr && *path != '\0' ? strdup(path) : nullptr;
    // The previous copy stays: a reader may hold it (a launch names one bundle a run).
    platformhelpers_detail::s_LaunchBundle.store(kept, std::memory_order_release);
}

const char* DocumentsPathCString()
{
    // Beside Library and Caches when a user folder is given, else inside the data folder.
    static char* s_Path = [] {
        const core::string given = GetFirstValueForArgument("user-folder");
        if (!given.empty())
            return platformhelpers_detail::Keep(JoinPath(given.c_str(), "Documents"));
        const core::string& library = GetUserLibraryDirectory();
        // Checked before joining, since a join with an empty folder would no longer be empty and
        // Keep could not turn it into null.
        return library.empty() ? nullptr : platformhelpers_detail::Keep(JoinPath(library.c_str(), "Documents"));
    }();
    return s_Path;
}

const char* LibraryPathCString()
{
    static char* s_Path = platformhelpers_detail::Keep(GetUserLibraryDirectory());
    return s_Path;
}

const char* CachesPathCString()
{
    static char* s_Path = platformhelpers_detail::Keep(GetUserCachesDirectory());
    return s_Path;
}

void ChooseCJKFallbackFontOrder(const char* language, const char* names[4])
{
    static const char* const kDefault[4] = { "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC", "Apple SD Gothic Neo" };
    static const char* const kKorean[4] = { "Apple SD Gothic Neo", "Hiragino Kaku Gothic ProN", "Heiti TC", "Heiti SC" };
    static const char* const kChinese[4] = { "Heiti TC", "Heiti SC", "Hiragino Kaku Gothic ProN", "Apple SD Gothic Neo" };
    const char* const* order = kDefault;
    // Two letters are compared, so "ko-KR" matches as well as "ko". The null test must come first
    // because strncmp needs a real string.
    if (language != nullptr && std::strncmp(language, "ko", 2) == 0)
        order = kKorean;
    else if (language != nullptr && std::strncmp(language, "zh", 2) == 0)
        order = kChinese;
    // The caller's array needs room for four pointers; they point to literals, so nothing is to be
    // freed.
    for (int i = 0; i < 4; ++i)
        names[i] = order[i];
}

const char* const* CJKFallbackFontNames()
{
    static const char* s_Names[4];
    // The static's initialiser runs once, even with concurrent first callers, and fills the names
    // before the first return. A language changed later in the run is not picked up.
    static const bool s_Filled = [] {
        ChooseCJKFallbackFontOrder(DevicePreferredLanguage(), s_Names);
        return true;
    }();
    (void)s_Filled;
    return s_Names;
}

void CameraEnumerateDevices(void*, CameraDeviceCallback) {}
void* CameraStartCapture(void*, int, int, int, void*) { return nullptr; }
void CameraPlay(void*) {}
void CameraPause(void*) {}
void CameraStop(void*) {}
// Leaves both outputs as they were, so the caller must set them beforehand.
void CameraFrameSize(void*, int*, int*) {}
void CameraReadPixels(void*, void*) {}
int CameraRotationAngle(void*) { return 0; }
bool CameraIsMirrored(void*) { return false; }
