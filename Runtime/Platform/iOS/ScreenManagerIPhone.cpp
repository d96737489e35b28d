/*
 * Holds the screen size, the orientation and the pending requests in one static state, shared by
 * the ScreenManager object and the extern "C" functions the shell calls. Engine requests are only
 * recorded here; the shell polls them, clears the orientation request and reports the resulting
 * size through EngineUpdateScreenSize. Shell callbacks are optional and are tested for null before
 * use. The file also answers questions about the system, its processor and its memory.
 */
#include "Runtime/Platform/iOS/ScreenManagerIPhone.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/Platform/iOS/ShellSettings.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace screenmanager_detail
{
ScreenStateIPhone s_ScreenState;
ScreenShellServices s_ScreenShell;
ScreenManager* s_ScreenManager = nullptr;
bool s_IdleTimerDisabled = false;

bool IsPortrait(int32_t o) { return o == kPortrait || o == kPortraitUpsideDown; }
bool IsLandscape(int32_t o) { return o == kLandscapeLeft || o == kLandscapeRight; }
} // namespace screenmanager_detail

using namespace screenmanager_detail;

ScreenStateIPhone& GetScreenStateIPhone() { return s_ScreenState; }
void SetScreenShellServices(const ScreenShellServices& services) { s_ScreenShell = services; }
const ScreenShellServices& GetScreenShellServices() { return s_ScreenShell; }

// ---- Base --------------------------------------------------------------------------------------
void ScreenManager::RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    // In these fields -1 means nothing requested, so RequestResolution(-1, -1, true, -1) changes
    // only the full screen mode. The full screen field becomes 0 or 1 here, which makes any call
    // count as pending.
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen ? 1 : 0;
    m_RequestedRefreshRate = refreshRate;
}

bool ScreenManager::ApplyPendingResolution()
{
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 && m_RequestedRefreshRate == -1)
        return false;
    // Fields still at -1 are filled from the current state, so a partial request leaves the rest
    // as it is.
    const ScreenResolution current = GetCurrentResolution();
    const int32_t width = m_RequestedWidth != -1 ? m_RequestedWidth : current.width;
    const int32_t height = m_RequestedHeight != -1 ? m_RequestedHeight : current.height;
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen != 0 : GetIsFullScreen();
    const int32_t rate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : current.refreshRate;
    SetResolutionImmediate(width, height, fullScreen, rate);
    m_FullScreen = fullScreen;
    // Cleared last, because the values above are read from these fields; the next call then finds
    // nothing pending and returns false.
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    return true;
}

bool ScreenManager::SetResolutionImmediate(int32_t, int32_t, bool, int32_t) { return true; }

ScreenResolution ScreenManager::GetCurrentResolution() const { return ScreenResolution{ GetWidth(), GetHeight(), 0 }; }

void ScreenManager::UpdateCursorInsideWindow(bool inside)
{
    m_CursorInside = inside;
    // Visibility follows the lock mode alone: mode 1, which SetLockCursor(true) sets, hides the
    // cursor. The inside flag is only stored.
    if (GetAllowCursorHide())
        SetCursorVisibleState(GetCursorLockMode() != 1);
}

void ScreenManager::ReapplyResolution()
{
    // Turns the current values into a full request, so ApplyPendingResolution runs even if nothing
    // has changed. Values already pending take precedence and are not lost.
    const ScreenResolution current = GetCurrentResolution();
    RequestResolution(m_RequestedWidth != -1 ? m_RequestedWidth : current.width, m_RequestedHeight != -1 ? m_RequestedHeight : current.height,
                      m_RequestedFullScreen != -1 ? m_RequestedFullScreen != 0 : GetIsFullScreen(),
                      m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : current.refreshRate);
}

void ScreenManager::SetAllowedOrientation(uint32_t bit, bool enabled)
{
    if (enabled)
        m_AutoRotationMask |= bit;
    else
        m_AutoRotationMask &= ~bit;
    // The mask is changed before the call, so a shell that asks EngineIsOrientationEnabled from
    // the callback gets the new answer.
    if (s_ScreenShell.refreshSupportedOrientations != nullptr)
        s_ScreenShell.refreshSupportedOrientations();
}

void ScreenManager::SetLockCursor(bool locked)
{
    m_CursorLocked = locked;
    SetCursorLockMode(locked ? 1 : 0);
}

// ---- This platform -----------------------------------------------------------------------------
void FitRequestToOrientation(int32_t orientation)
{
    // Swaps a requested size whose shape contradicts the orientation: 1920x1080 under portrait
    // becomes 1080x1920. Square sizes, unset sizes (zero or negative) and orientations that are
    // neither portrait nor landscape are left alone.
    ScreenStateIPhone& s = s_ScreenState;
    if (s.requestedWidth <= 0 || s.requestedHeight <= 0)
        return;
    if ((IsPortrait(orientation) && s.requestedHeight < s.requestedWidth) || (IsLandscape(orientation) && s.requestedWidth < s.requestedHeight))
        std::swap(s.requestedWidth, s.requestedHeight);
}

void ScreenManagerIPhone::RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate)
{
    ScreenManager::RequestResolution(width, height, fullScreen, refreshRate);
    s_ScreenState.requestedWidth = width;
    s_ScreenState.requestedHeight = height;
    // A pending orientation request wins over the current orientation, since the size is meant for
    // the screen after it has turned.
    FitRequestToOrientation(s_ScreenState.orientationRequested ? s_ScreenState.requestedOrientation : s_ScreenState.orientation);
}

ScreenResolution ScreenManagerIPhone::GetCurrentResolution() const
{
    return ScreenResolution{ s_ScreenState.screenWidth, s_ScreenState.screenHeight, 60 };
}

int32_t ScreenManagerIPhone::GetSleepTimeout() const { return s_IdleTimerDisabled ? -1 : 15; }

// Only -1 disables the idle timer and no other value is remembered: after SetSleepTimeout(30),
// GetSleepTimeout returns 15.
void ScreenManagerIPhone::SetSleepTimeout(int32_t value)
{
    s_IdleTimerDisabled = value == -1;
    if (s_ScreenShell.setIdleTimerDisabled != nullptr)
        s_ScreenShell.setIdleTimerDisabled(s_IdleTimerDisabled);
}

float ScreenManagerIPhone::GetDPI() const { return s_ScreenShell.screenDPI != nullptr ? s_ScreenShell.screenDPI() : 0.0f; }

void ScreenManagerIPhone::RequestOrientation(int32_t orientation)
{
    ScreenManager::RequestOrientation(orientation);
    s_ScreenState.requestedOrientation = orientation;
    s_ScreenState.autoRotationRequested = orientation == kAutoRotation;
    // Stays set until EngineClearOrientationRequest; meanwhile EngineRequestedOrientation answers
    // with the request instead of the current orientation.
    s_ScreenState.orientationRequested = true;
    FitRequestToOrientation(orientation);
}

void ScreenManagerIPhone::SetScreenOrientation(int32_t) { PrintToConsole("DO NOT CALL ScreenManagerIPhone::SetScreenOrientation\n"); }

void CreateScreenManager()
{
    if (s_ScreenManager == nullptr)
        s_ScreenManager = new ScreenManagerIPhone();
}

void DestroyScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

ScreenManager* GetScreenManagerPtr() { return s_ScreenManager; }

void SetScreenSizeFromSurface(int32_t width, int32_t height)
{
    // Both sizes are stored before the callback, so cameras that refresh from it read the new
    // values.
    s_ScreenState.screenWidth = width;
    s_ScreenState.screenHeight = height;
    if (s_ScreenShell.refreshCameraSizes != nullptr)
        s_ScreenShell.refreshCameraSizes();
}

void ApplyStartupOrientation(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft, int32_t defaultOrientation)
{
    CreateScreenManager();
    // The bits follow 1 << (orientation - 1), the same mapping EngineIsOrientationEnabled tests.
    // The mask is filled before the default orientation is requested below.
    s_ScreenManager->SetAllowedOrientation(1, portrait);
    s_ScreenManager->SetAllowedOrientation(2, portraitUpsideDown);
    s_ScreenManager->SetAllowedOrientation(8, landscapeRight);
    s_ScreenManager->SetAllowedOrientation(4, landscapeLeft);
    // Indexed by defaultOrientation, whose order differs from the mask bits: 2 is landscape right
    // and 3 is landscape left. A value outside 0 to 4 makes no request.
    static const int32_t kRequested[] = { kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft, kAutoRotation };
    if (defaultOrientation >= 0 && defaultOrientation <= 4)
        s_ScreenManager->RequestOrientation(kRequested[defaultOrientation]);
}

bool IsIdleTimerDisabled() { return s_IdleTimerDisabled; }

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
    // If strtoll found no digits, end has not moved and the result is -1. For "MemTotal:   16384
    // kB" it skips the spaces, stops at the unit and gives 16384.
    return end != line + std::strlen("MemTotal:") && kb >= 0 ? kb : -1;
}

int32_t GetSystemMemoryMB()
{
    static int32_t s_MB = -1;
    // The first result is kept for the life of the process, including 0 when neither source gave a
    // size.
    if (s_MB >= 0)
        return s_MB;
    int64_t bytes = -1;
    if (FILE* f = std::fopen("/proc/meminfo", "r"))
    {
        char text[4096];
        // One byte is held back for the terminator that strstr needs in ParseMemTotalKB.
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
        // Widened before multiplying, so the product does not overflow where long has 32 bits.
        bytes = pages > 0 && pageSize > 0 ? static_cast<int64_t>(pages) * pageSize : 0;
    }
    // Shifting by 20 turns bytes into whole megabytes, rounding down: 16384 kB is 16777216 bytes,
    // hence 16.
    s_MB = static_cast<int32_t>(bytes >> 20);
    return s_MB;
}

int32_t GetGraphicsMemoryEstimateMB()
{
    uint32_t mb = static_cast<uint32_t>(GetSystemMemoryMB());
    uint32_t power = 1;
    // Finds the smallest power of two not below the system memory, of which a quarter is returned:
    // 3000 MB gives 4096 and then 1024. The upper bound keeps the shift from reaching 0, where the
    // loop would never end.
    while (power < mb && power < 0x80000000u)
        power <<= 1;
    return static_cast<int32_t>(power / 4);
}

void ResetScreenStateForTests()
{
    // The installed shell services and the cached memory size survive this reset.
    s_ScreenState = ScreenStateIPhone();
    s_IdleTimerDisabled = false;
    DestroyScreenManager();
}

extern "C" {

int EngineUpdateScreenSize(int width, int height, int orientation)
{
    ScreenStateIPhone& s = s_ScreenState;
    s.systemWidth = width;
    s.systemHeight = height;
    s.orientation = orientation;
    // An unknown orientation records only the system values; screenWidth and screenHeight keep
    // their previous contents.
    if (orientation == kOrientationUnknown)
        return 0;
    // When size and orientation disagree, the size wins: 1920x1080 reported as kPortrait becomes
    // kLandscapeLeft. A square size leaves the orientation as reported.
    int32_t o = orientation;
    if (height < width && IsPortrait(o))
        o = o == kPortrait ? kLandscapeLeft : kLandscapeRight;
    else if (width < height && IsLandscape(o))
        o = o == kLandscapeLeft ? kPortraitUpsideDown : kPortrait;
    s.orientation = o;
    // Must come before the sizes are chosen, because it may swap the request they are taken from.
    // With 1080x1920 requested and a landscape orientation, the screen becomes 1920x1080 whatever
    // the system size is.
    FitRequestToOrientation(o);
    s.screenWidth = s.requestedWidth > 0 ? s.requestedWidth : width;
    s.screenHeight = s.requestedHeight > 0 ? s.requestedHeight : height;
    return o;
}

void EngineGetRequestedResolution(int* width, int* height)
{
    *width = s_ScreenState.requestedWidth > 0 ? s_ScreenState.requestedWidth : s_ScreenState.screenWidth;
    *height = s_ScreenState.requestedHeight > 0 ? s_ScreenState.requestedHeight : s_ScreenState.screenHeight;
}

int EngineRequestedOrientation() { return s_ScreenState.orientationRequested ? s_ScreenState.requestedOrientation : s_ScreenState.orientation; }
bool EngineAutoRotationRequested() { return s_ScreenState.autoRotationRequested; }
bool EngineOrientationChangeRequested() { return s_ScreenState.orientationRequested; }

void EngineClearOrientationRequest()
{
    // The autoRotationRequested flag is left alone, so EngineAutoRotationRequested still answers
    // for the last RequestOrientation.
    s_ScreenState.orientationRequested = false;
    s_ScreenState.requestedOrientation = 0;
}

bool EngineIsOrientationEnabled(int orientation)
{
    // The range check also keeps the shift below valid. Orientation 3 tests bit 4; orientation 5
    // tests bit 16, which ApplyStartupOrientation does not set.
    if (s_ScreenManager == nullptr || orientation < 1 || orientation > 5)
        return false;
    return (s_ScreenManager->GetAutoRotationMask() & (1u << (orientation - 1))) != 0;
}
}
