/*
 * Keeps the screen's size, orientation and idle-timer state in file-level records that both the
 * engine's screen manager and the shell's C functions read and write. A request for a size or
 * orientation is only recorded here; the shell polls it, recreates its surface and reports the
 * result through EngineUpdateScreenSize, which settles the final orientation and size. Calls
 * towards the shell go through optional callbacks, tested for null before use. The rest answers
 * system-information queries from the build target, /proc/meminfo and sysconf.
 */
#include "Runtime/PlatformLayer/iOS/ScreenManagerIPhone.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/PlatformLayer/iOS/ShellSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace screenmanager_detail
{
ScreenStateIPhone s_ScreenState;
ScreenShellServices s_ScreenShell;
bool s_IdleTimerDisabled = false;

bool IsPortrait(int32_t o) { return o == kPortrait || o == kPortraitUpsideDown; }
bool IsLandscape(int32_t o) { return o == kLandscapeLeft || o == kLandscapeRight; }
} // namespace screenmanager_detail

using namespace screenmanager_detail;

ScreenStateIPhone& GetScreenStateIPhone() { return s_ScreenState; }
void SetScreenShellServices(const ScreenShellServices& services) { s_ScreenShell = services; }
const ScreenShellServices& GetScreenShellServices() { return s_ScreenShell; }

// ---- This platform -----------------------------------------------------------------------------
void FitRequestToOrientation(int32_t orientation)
{
    ScreenStateIPhone& s = s_ScreenState;
    if (s.requestedWidth <= 0 || s.requestedHeight <= 0)
        return;
    // A 1024 by 768 request becomes 768 by 1024 for portrait. Square sizes stay as they are, and
    // so does any size when the orientation is unknown or automatic, since neither test matches.
    if ((IsPortrait(orientation) && s.requestedHeight < s.requestedWidth) || (IsLandscape(orientation) && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}

// The base class gets the size as asked, for its pending request, while the record the shell reads
// gets the size turned to suit the orientation.
void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    s_ScreenState.requestedWidth = width;
    s_ScreenState.requestedHeight = height;
    // A pending orientation request counts before the current orientation, because the new size
    // will be shown in the orientation being asked for.
    FitRequestToOrientation(s_ScreenState.orientationRequested ? s_ScreenState.requestedOrientation : s_ScreenState.orientation);
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{ s_ScreenState.screenWidth, s_ScreenState.screenHeight, 60 };
}

// There are only two answers: -1 while the idle timer is disabled, else 15. A timeout of 30 set
// through SetSleepTimeout therefore reads back as 15.
int32_t ScreenManagerIPhone::GetSleepTimeout() const { return s_IdleTimerDisabled ? -1 : 15; }

void ScreenManagerIPhone::SetSleepTimeout(int32_t value) { SetIdleTimerDisabled(value == -1); }

float ScreenManagerIPhone::GetDPI() const { return s_ScreenShell.screenDPI != nullptr ? s_ScreenShell.screenDPI() : 0.0f; }

// Records the request for the shell to collect and turns any requested size at once. The current
// orientation changes only when the shell reports back through EngineUpdateScreenSize.
void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    s_ScreenState.requestedOrientation = orientation;
    s_ScreenState.autoRotationRequested = orientation == kAutoRotation;
    s_ScreenState.orientationRequested = true;
    FitRequestToOrientation(orientation);
}

// Orientation on this platform comes from the shell's report, so this override prints a message
// and leaves the state alone.
void ScreenManagerIPhone::SetScreenOrientation(int32_t) { PrintToConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"); }

void ScreenManagerIPhone::SetAllowedOrientation(uint32_t bit, bool allowed)
{
    // The mask is updated before the callback, so a shell that calls EngineIsOrientationEnabled
    // from inside it sees the new value.
    ScreenManager::SetAllowedOrientation(bit, allowed);
    if (s_ScreenShell.refreshSupportedOrientations != nullptr)
        s_ScreenShell.refreshSupportedOrientations();
}

void CreateScreenManager()
{
    if (GetScreenManagerPtr() == nullptr)
        SetScreenManager(new ScreenManagerIPhone());
}

void SetScreenSizeFromSurface(int32_t width, int32_t height)
{
    s_ScreenState.screenWidth = width;
    s_ScreenState.screenHeight = height;
    // Called after both sizes are stored, since the cameras' size-dependent state is worked out
    // from them.
    if (s_ScreenShell.refreshCameraSizes != nullptr)
        s_ScreenShell.refreshCameraSizes();
}

void ApplyStartupOrientation(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft, int32_t defaultOrientation)
{
    CreateScreenManager();
    ScreenManager& screen = *GetScreenManagerPtr();
    // The bits follow EngineIsOrientationEnabled, where orientation n owns bit 1 << (n - 1);
    // landscape right therefore takes 8 and landscape left 4.
    screen.SetAllowedOrientation(1, portrait);
    screen.SetAllowedOrientation(2, portraitUpsideDown);
    screen.SetAllowedOrientation(8, landscapeRight);
    screen.SetAllowedOrientation(4, landscapeLeft);
    // The 4 belongs to the numbering of the default-orientation setting, not to the orientation
    // values, where 4 is landscape right.
    if (defaultOrientation == 4)
        screen.RequestOrientation(kAutoRotation);
    else
        screen.RequestDefaultOrientation(defaultOrientation);
}

bool IsIdleTimerDisabled() { return s_IdleTimerDisabled; }

// The flag is stored before the shell hears of it, and the callback runs on every call, even when
// the value is unchanged.
void SetIdleTimerDisabled(bool disabled)
{
    s_IdleTimerDisabled = disabled;
    if (s_ScreenShell.setIdleTimerDisabled != nullptr)
        s_ScreenShell.setIdleTimerDisabled(disabled);
}

// ---- System information ------------------------------------------------------------------------
core::string GetOperatingSystemText()
{
    // The shell's system name and version (the kernel's when the shell gives none).
    return FormatString("%s %s", EngineGetSystemName(), EngineGetSystemVersion());
}

const char* GetProcessorTypeText()
{
#if defined(__aarch64__)
    return "arm64";
#elif defined(__x86_64__)
    return "x86_64";
#else
    return "UNKNOWN";
#endif
}

int32_t GetProcessorFrequency() { return 0; }

int64_t ParseMemTotalKB(const char* meminfo)
{
    const char* line = meminfo != nullptr ? std::strstr(meminfo, "MemTotal:") : nullptr;
    if (line == nullptr)
        return -1;
    char* end = nullptr;
    const long long kb = std::strtoll(line + std::strlen("MemTotal:"), &end, 10);
    // When no digits follow the label strtoll leaves end at its start, so "MemTotal: kB" gives -1
    // instead of a false 0.
    return end != line + std::strlen("MemTotal:") && kb >= 0 ? kb : -1;
}

// Worked out on the first call and kept. If both sources fail the result is 0, which is kept as
// well, since only negative values count as not yet known.
int32_t GetSystemMemoryMB()
{
    static int32_t s_MB = -1;
    if (s_MB >= 0)
        return s_MB;
    int64_t bytes = -1;
    if (FILE* f = std::fopen("/proc/meminfo", "r"))
    {
        char text[4096];
        // One byte is held back for the terminator that strstr in ParseMemTotalKB depends on.
        const size_t n = std::fread(text, 1, sizeof(text) - 1, f);
        std::fclose(f);
        text[n] = '\0';
        const int64_t kb = ParseMemTotalKB(text);
        if (kb >= 0)
            bytes = kb * 1024;
    }
    if (bytes < 0)
    {
        const long pages = sysconf(_SC_PHYS_PAGES);
        const long pageSize = sysconf(_SC_PAGESIZE);
        bytes = pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
    }
    // The shift turns bytes into whole megabytes: 16384000 kB comes out as 16000.
    s_MB = static_cast<int32_t>(bytes >> 20);
    return s_MB;
}

int32_t GetGraphicsMemoryEstimateMB()
{
    uint32_t mb = static_cast<uint32_t>(GetSystemMemoryMB());
    uint32_t power = 1;
    // Finds the first power of two not below the memory size, of which a quarter is returned:
    // 16000 MB goes up to 16384 and gives 4096. The upper limit stops the shift before the bit
    // would fall off the end.
    while (power < mb && power < 0x80000000u)
        power <<= 1;
    return static_cast<int32_t>(power / 4);
}

// The shell callbacks and the cached memory size are not reset here.
void ResetScreenStateForTests()
{
    s_ScreenState = ScreenStateIPhone();
    s_IdleTimerDisabled = false;
    DestroyScreenManager();
}

extern "C" {

// Takes the shell's surface size and orientation, corrects an orientation that contradicts the
// size, and returns the one settled on.
int EngineUpdateScreenSize(int width, int height, int orientation)
{
    ScreenStateIPhone& s = s_ScreenState;
    s.systemWidth = width;
    s.systemHeight = height;
    s.orientation = orientation;
    // The system size and the unknown orientation are already stored at this point, but the screen
    // size and any request keep their former values.
    if (orientation == kOrientationUnknown)
        return 0;
    int32_t o = orientation;
    // A size wider than tall cannot be portrait, so 1024 by 768 reported as portrait becomes
    // landscape left. The other branch turns 768 by 1024 reported as landscape left into portrait
    // upside down. Square sizes are taken as reported.
    if (height < width && IsPortrait(o))
        o = o == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(o))
        o = o == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    s.orientation = o;
    // Must come before the two lines below, which copy the requested size as the screen size.
    FitRequestToOrientation(o);
    s.screenWidth = s.requestedWidth > 0 ? s.requestedWidth : width;
    s.screenHeight = s.requestedHeight > 0 ? s.requestedHeight : height;
    return o;
}

// Without a request this gives the current screen size. Both pointers must be valid.
void EngineGetRequestedResolution(int* width, int* height)
{
    *width = s_ScreenState.requestedWidth > 0 ? s_ScreenState.requestedWidth : s_ScreenState.screenWidth;
    *height = s_ScreenState.requestedHeight > 0 ? s_ScreenState.requestedHeight : s_ScreenState.screenHeight;
}

int EngineRequestedOrientation() { return s_ScreenState.orientationRequested ? s_ScreenState.requestedOrientation : s_ScreenState.orientation; }
bool EngineAutoRotationRequested() { return s_ScreenState.autoRotationRequested; }
bool EngineOrientationChangeRequested() { return s_ScreenState.orientationRequested; }

// The requested size and the automatic-rotation flag stay set; from here
// EngineRequestedOrientation answers with the current orientation.
void EngineClearOrientationRequest()
{
    s_ScreenState.orientationRequested = false;
    s_ScreenState.requestedOrientation = 0;
}

bool EngineIsOrientationEnabled(int orientation)
{
    const ScreenManager* screen = GetScreenManagerPtr();
    // The range test also keeps the shift count below between 0 and 4.
    if (screen == nullptr || orientation < 1 || orientation > 5)
        return false;
    return (screen->GetAutoRotationMask() & (1u << (orientation - 1))) != 0;
}
}
