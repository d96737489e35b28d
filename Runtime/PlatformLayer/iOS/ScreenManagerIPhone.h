// This platform's screen manager: ScreenManagerIPhone over the base of the renderers' library,
// with its state in one process-wide record the shell reads and writes through the C
// interface; the start-up orientation; the system-information queries of device reports.
// Main thread.
#pragma once

#include "Runtime/PlatformLayer/iOS/ScreenInterface.h"
#include "Runtime/Renderers/ScreenManager.h"

#include "Runtime/Core/CoreString.h"

#include <cstdint>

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
    void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate) override;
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
    void SetAllowedOrientation(uint32_t bit, bool allowed) override;
};

// Swaps a positive requested size to suit the orientation (portrait: taller; landscape: wider).
void FitRequestToOrientation(int32_t orientation);

// Makes this platform's screen manager the process-wide one (GetScreenManagerPtr) unless one
// exists.
void CreateScreenManager();

// Called from the shell's surface recreation: the surface size becomes the screen size.
void SetScreenSizeFromSurface(int32_t width, int32_t height);
// The start-up orientation: the allowed orientations from the four player-settings flags, then
// the default orientation (4 automatic rotation, else RequestDefaultOrientation).
void ApplyStartupOrientation(bool portrait, bool portraitUpsideDown, bool landscapeRight, bool landscapeLeft, int32_t defaultOrientation);

// Idle timer state as the application sees it (true: the screen may sleep).
bool IsIdleTimerDisabled();
// The application's one idle-timer flag (the screen manager's sleep timeout and the device
// query's screen sleep both read and write it); the shell is told of every change.
void SetIdleTimerDisabled(bool disabled);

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

