// The screen manager's platform-neutral base: the engine-wide object through which the engine
// and scripts request a resolution or an orientation, read the screen size, control the sleep
// timeout and the cursor, and apply a pending resolution once per frame. The platform derives
// from it (ScreenManagerIPhone) and hands its one instance to SetScreenManager at engine start;
// DestroyScreenManager deletes it at the very end of shutdown. Main thread.
#pragma once

#include <cstdint>
#include <vector>

class LowerResBlitTexture;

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

// GetCurrentResolutionPacked's answer: width in the low 32 bits of size, height in the high.
struct PackedScreenResolution
{
    uint64_t size = 0;
    uint32_t refreshRate = 0;
};

class ScreenManager
{
public:
    ScreenManager() = default;
    virtual ~ScreenManager() = default;
    ScreenManager(const ScreenManager&) = delete;
    ScreenManager& operator=(const ScreenManager&) = delete;

    // Stores the four values; -1 keeps the current one when the request is applied. fullScreen:
    // 1 fullscreen, -1 keep, anything else windowed.
    virtual void RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate);
    // Once per frame: when anything is requested, the missing values from the current ones go to
    // SetResolutionImmediate (its answer ignored) and the request is cleared; true then.
    virtual bool ApplyPendingResolution();
    virtual bool SetResolutionImmediate(int32_t, int32_t, bool, int32_t) { return false; }
    // Called with each display's index before it is rendered, and with 0 after the frame.
    virtual void SelectDisplay(int32_t) {}
    virtual std::vector<ScreenResolution> GetResolutions() const { return {}; }
    virtual PackedScreenResolution GetCurrentResolutionPacked() const;
    virtual ScreenResolution GetCurrentResolution() const { return ScreenResolution{ GetWidth(), GetHeight(), 0 }; }
    virtual bool GetCursorVisible() const { return true; }
    virtual void ApplyCursorVisibility(bool) {}
    // Lock state 1 hides the cursor.
    virtual int32_t GetCursorLockMode() const { return 0; }
    virtual void SetCursorLockMode(int32_t) {}
    virtual int32_t GetSleepTimeout() const { return -1; }
    virtual void SetSleepTimeout(int32_t) {}
    virtual bool IsPointerInside() const { return m_PointerInside; }
    // Stores where the pointer is and shows the cursor unless it is hidden or locked.
    virtual void UpdateCursorInsideWindow(bool inside);
    virtual int32_t GetWidth() const = 0;
    virtual int32_t GetHeight() const = 0;
    // Requests the pending (or else the current) resolution again.
    virtual void ReapplyResolution();
    virtual float GetDPI() const { return 0.0f; }
    virtual bool GetIsFullScreen() const { return m_FullScreen; }
    virtual bool IsStereoscopic() const { return false; }
    virtual void RequestOrientation(int32_t orientation) { m_RequestedOrientation = orientation; }
    virtual int32_t GetScreenOrientation() const { return m_ScreenOrientation; }
    virtual void SetScreenOrientation(int32_t orientation) { m_ScreenOrientation = orientation; }
    // Sets or clears the bit in the allowed-orientation mask; the platform then tells the shell.
    virtual void SetAllowedOrientation(uint32_t bit, bool allowed);

    // Stores whether the cursor may be locked; forbidding it also unlocks it (pause and quit).
    void SetLockCursor(bool allow);
    bool GetAllowCursorLock() const { return m_AllowCursorLock; }
    // A default orientation of the player settings as a request: 0 portrait, 1 upside down,
    // 2 landscape right, 3 landscape left; any other value requests nothing.
    void RequestDefaultOrientation(int32_t setting);
    // The texture the back-buffer blit samples an off-screen target through; made on the first
    // call (start-up makes it right after the graphics device exists).
    LowerResBlitTexture* GetLowerResBlitTexture();

    uint32_t GetAutoRotationMask() const { return m_AutoRotationMask; }
    int32_t GetRequestedOrientationField() const { return m_RequestedOrientation; }

protected:
    // -1: not requested.
    int32_t m_RequestedWidth = -1;
    int32_t m_RequestedHeight = -1;
    int32_t m_RequestedFullScreen = -1;
    int32_t m_RequestedRefreshRate = -1;
    // Kept for the platform; restored after each UpdateCursorInsideWindow.
    bool m_CursorState = true;
    bool m_AllowCursorLock = true;
    bool m_PointerInside = false;
    bool m_FullScreen = false;
    uint32_t m_AutoRotationMask = 0;
    int32_t m_ScreenOrientation = kPortrait;
    int32_t m_RequestedOrientation = 0;

private:
    ScreenResolution ResolveRequest() const;
};

// The process-wide screen manager: null before engine start and after shutdown.
ScreenManager* GetScreenManagerPtr();
// Takes ownership of the platform's instance (a second one replaces and deletes the first).
void SetScreenManager(ScreenManager* manager);
// Deletes the instance and clears the global.
void DestroyScreenManager();
