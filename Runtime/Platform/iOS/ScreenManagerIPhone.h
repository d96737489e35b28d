// The screen manager: the engine-wide object through which the engine and scripts read the
// screen size, request a resolution or an orientation, control the idle timer and the cursor,
// and apply pending screen changes once per frame. ScreenManager is the engine's base (the
// renderers' library will own it); ScreenManagerIPhone is this platform's, with its state in
// one process-wide record the shell reads and writes through the C interface. Also the
// system-information queries of device reports. Main thread.
#pragma once

#include "Runtime/Platform/iOS/ScreenInterface.h"

#include "Runtime/Core/CoreString.h"

#include <cstdint>
#include <vector>

enum ScreenOrientation : int32_t
{
    kOrientationUnknown = 0,
    kPortrait = 1,
    kPortraitUpsideDown = 2,
    kLandscapeLeft = 3,
    kLandscapeRight = 4,
    kAutoRotation = 5,
};

struct ScreenResolution
{
    int32_t width = 0;
    int32_t height = 0;
    int32_t refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the request; applied by ApplyPendingResolution.
    virtual void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    // When anything is pending: the missing values from the current ones, applied through
    // SetResolutionImmediate, the request cleared; true then.
    virtual bool ApplyPendingResolution();
    virtual bool SetResolutionImmediate(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate);
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual ScreenResolution GetCurrentResolution() const;
    virtual bool GetAllowCursorHide() const { return true; }
    virtual void SetCursorVisibleState(bool) {}
    virtual int32_t GetCursorLockMode() const { return 0; }
    virtual void SetCursorLockMode(int32_t) {}
    virtual int32_t GetSleepTimeout() const { return 0; }
    virtual void SetSleepTimeout(int32_t) {}
    bool GetCursorInsideWindow() const { return m_CursorInside; }
    virtual void UpdateCursorInsideWindow(bool inside);
    virtual int32_t GetWidth() const { return 0; }
    virtual int32_t GetHeight() const { return 0; }
    virtual void ReapplyResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return kPortrait; }
    virtual void SetScreenOrientation(int32_t) {}
    // Sets or clears the bit in the auto-rotation mask; the shell then refreshes what it allows.
    virtual void SetAllowedOrientation(uint32_t bit, bool enabled);

    // The cursor-lock setter pause and quit call with false.
    void SetLockCursor(bool locked);
    bool IsCursorVisible() const { return m_CursorVisible; }
    uint32_t GetAutoRotationMask() const { return m_AutoRotationMask; }
    int32_t GetRequestedOrientationField() const { return m_RequestedOrientation; }

protected:
    // -1: not requested.
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    int32_t m_RequestedOrientation = 0;
    bool m_FullScreen = true;
    bool m_CursorInside = false;
    bool m_CursorVisible = true;
    bool m_CursorLocked = false;
    uint32_t m_AutoRotationMask = 0;
};

// The platform's screen state, read and written by the shell through the C interface.
struct ScreenStateIPhone
{
    int32_t systemWidth = 0;
    int32_t systemHeight = 0;
    int32_t screenWidth = 0;
    int32_t screenHeight = 0;
    int32_t orientation = 0;
    int32_t requestedWidth = 0;
    int32_t requestedHeight = 0;
    int32_t requestedOrientation = 0;
    bool orientationRequested = false;
    bool autoRotationRequested = false;
};
ScreenStateIPhone& GetScreenStateIPhone();

// What the screen manager asks of the shell; every entry may be empty.
struct ScreenShellServices
{
    float (*screenDPI)() = nullptr;
    void (*setIdleTimerDisabled)(bool disabled) = nullptr;
    void (*refreshSupportedOrientations)() = nullptr;
    void (*refreshCameraSizes)() = nullptr; // every camera's size-dependent state
};
void SetScreenShellServices(const ScreenShellServices& services);
const ScreenShellServices& GetScreenShellServices();

class ScreenManagerIPhone : public ScreenManager
{
public:
    void RequestResolution(int32_t width, int32_t height, bool fullScreen, int32_t refreshRate) override;
    bool SetResolutionImmediate(int32_t, int32_t, bool, int32_t) override { return true; }
    ScreenResolution GetCurrentResolution() const override;
    int32_t GetSleepTimeout() const override;
    void SetSleepTimeout(int32_t value) override;
    int32_t GetWidth() const override { return GetScreenStateIPhone().screenWidth; }
    int32_t GetHeight() const override { return GetScreenStateIPhone().screenHeight; }
    float GetDPI() const override;
    void RequestOrientation(int32_t orientation) override;
    int32_t GetScreenOrientation() const override { return GetScreenStateIPhone().orientation; }
    void SetScreenOrientation(int32_t orientation) override;
};

// Swaps a positive requested size to suit the orientation (portrait: taller; landscape: wider).
void FitRequestToOrientation(int32_t orientation);

// The process-wide screen manager (made by start-up).
void CreateScreenManager();
void DestroyScreenManager();
ScreenManager* GetScreenManagerPtr();

// Called from the shell's surface recreation: the surface size becomes the screen size.
void SetScreenSizeFromSurface(int32_t width, int32_t height);
// The start-up orientation: the allowed orientations from the four player-settings flags, then
// the default orientation (4 automatic, 0-3 portrait, upside down, landscape right, left).
void ApplyStartupOrientation(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft, int32_t defaultOrientation);

// Idle timer state as the application sees it (true: the screen may sleep).
bool IsIdleTimerDisabled();

// System information for device reports.
core::string GetOperatingSystemText();
const char* GetProcessorTypeText();
int32_t GetProcessorFrequency();
int32_t GetSystemMemoryMB();
int32_t GetGraphicsMemoryEstimateMB();
// Parses the "MemTotal:" line of a /proc/meminfo text; -1 when absent.
int64_t ParseMemTotalKB(const char* meminfo);

// For tests: the state of a fresh process.
void ResetScreenStateForTests();

