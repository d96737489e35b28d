/*
 * Holds a resolution request in four fields until ApplyPendingResolution hands it to the platform
 * override, and owns the process-wide manager pointer. A request overwrites the one before it in
 * full, so the last one before the apply decides. ResolveRequest fills the unset size and rate for
 * both applying and reapplying, while those two methods settle the fullscreen value themselves.
 * Cursor changes and default orientation settings go on to virtual methods that a platform can
 * override.
 */
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Renderers/LowerResBlitTexture.h"

namespace screenmanager_detail
{
ScreenManager* s_ScreenManager = nullptr;
} // namespace screenmanager_detail

using namespace screenmanager_detail;

void ScreenManager::RequestResolution(int32_t width, int32_t height, int32_t fullScreen, int32_t refreshRate)
{
    m_RequestedWidth = width;
    m_RequestedHeight = height;
    m_RequestedFullScreen = fullScreen;
    m_RequestedRefreshRate = refreshRate;
}

ScreenResolution ScreenManager::ResolveRequest() const
{
    ScreenResolution r;
    r.width = m_RequestedWidth != -1 ? m_RequestedWidth : GetWidth();
    r.height = m_RequestedHeight != -1 ? m_RequestedHeight : GetHeight();
    r.refreshRate = m_RequestedRefreshRate != -1 ? m_RequestedRefreshRate : GetCurrentResolution().refreshRate;
    return r;
}

bool ScreenManager::ApplyPendingResolution()
{
    // Without this test the platform would be told to set its current resolution again on frames
    // that have no request.
    if (m_RequestedWidth == -1 && m_RequestedHeight == -1 && m_RequestedFullScreen == -1 && m_RequestedRefreshRate == -1)
        return false;
    const ScreenResolution r = ResolveRequest();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : GetIsFullScreen();
    // A refused change drops the request all the same: asking again every frame would not help.
    SetResolutionImmediate(r.width, r.height, fullScreen, r.refreshRate);
    m_RequestedWidth = m_RequestedHeight = m_RequestedFullScreen = m_RequestedRefreshRate = -1;
    return true;
}

void ScreenManager::ReapplyResolution()
{
    // Resolving first turns the -1 fields into concrete values, so the next apply runs even if
    // nothing was pending.
    const ScreenResolution r = ResolveRequest();
    const bool fullScreen = m_RequestedFullScreen != -1 ? m_RequestedFullScreen == 1 : GetIsFullScreen();
    RequestResolution(r.width, r.height, fullScreen ? 1 : 0, r.refreshRate);
}

PackedScreenResolution ScreenManager::GetCurrentResolutionPacked() const
{
    const ScreenResolution r = GetCurrentResolution();
    PackedScreenResolution packed;
    // Both sides pass through uint32_t first, because widening a negative width directly would set
    // the upper 32 bits and spoil the height.
    packed.size = static_cast<uint64_t>(static_cast<uint32_t>(r.width)) | (static_cast<uint64_t>(static_cast<uint32_t>(r.height)) << 32);
    packed.refreshRate = static_cast<uint32_t>(r.refreshRate);
    return packed;
}

void ScreenManager::UpdateCursorInsideWindow(bool inside)
{
    m_PointerInside = inside;
    // An override of ApplyCursorVisibility may write m_CursorState, so the earlier value is put
    // back: hiding the cursor for a lock leaves the stored state as it was.
    const bool state = m_CursorState;
    ApplyCursorVisibility(GetCursorVisible() && GetCursorLockMode() != 1);
    m_CursorState = state;
}

void ScreenManager::SetAllowedOrientation(uint32_t bit, bool allowed)
{
    if (allowed)
        m_AutoRotationMask |= bit;
    else
        m_AutoRotationMask &= ~bit;
}

void ScreenManager::SetLockCursor(bool allow)
{
    m_AllowCursorLock = allow;
    if (!allow)
        SetCursorLockMode(0);
}

void ScreenManager::RequestDefaultOrientation(int32_t setting)
{
    // Settings 2 and 3 name the landscape sides the other way round from the orientation values.
    static const int32_t kRequested[] = { kPortrait, kPortraitUpsideDown, kLandscapeRight, kLandscapeLeft };
    if (setting >= 0 && setting <= 3)
        RequestOrientation(kRequested[setting]);
}

ScreenManager* GetScreenManagerPtr() { return s_ScreenManager; }

void SetScreenManager(ScreenManager* manager)
{
    // Passing the current pointer again must stop here, or the delete below would destroy the very
    // object that is then stored.
    if (manager == s_ScreenManager)
        return;
    delete s_ScreenManager;
    s_ScreenManager = manager;
}

void DestroyScreenManager()
{
    delete s_ScreenManager;
    s_ScreenManager = nullptr;
}

LowerResBlitTexture* ScreenManager::GetLowerResBlitTexture() { return GetOrCreateLowerResBlitTexture(); }
