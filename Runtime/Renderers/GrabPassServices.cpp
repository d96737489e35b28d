/*
 * Fills the shading library's shared table of grab pass callbacks with functions that find the
 * current camera, choose the rectangle to grab, and take, prepare and return pooled render
 * textures. A texture from TempTexture goes through SetUp before use and back through ReleaseTemp.
 * The functions keep no state of their own.
 */
#include "Runtime/Renderers/GrabPassServices.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/Passes/GrabPass.h"

namespace grabpassservices_detail
{
RectInt WholeTexture(const RenderTexture& texture) { return RectInt{ 0, 0, texture.GetDataWidth(), texture.GetDataHeight() }; }

Camera* CurrentCamera() { return GetCameraManager().GetCurrentCamera(); }

// An active render texture wins over the camera: with a 64 x 32 target active the result is (0, 0,
// 64, 32), whatever the camera's pixel rectangle.
RectInt GrabRect(Camera& camera)
{
    if (const RenderTexture* active = RenderTexture::GetActive())
        return WholeTexture(*active);
    return RoundRectToRectInt(camera.GetPixelRect());
}

// Single-pass stereo takes the whole active texture instead of the camera's own rectangle.
RectInt CachedGrabRect(Camera& camera)
{
    const RenderTexture* active = RenderTexture::GetActive();
    if (active != nullptr && camera.GetStereoEnabled() && camera.GetStereoSinglePass())
        return WholeTexture(*active);
    // The camera's rectangle in the target it draws into now (all of an intermediate texture).
    return RoundRectToRectInt(camera.GetRenderRectangle());
}

// The pool may give no texture; null then goes back to the caller.
Texture* TempTexture(Camera& camera, int32_t width, int32_t height)
{
    const int32_t format = camera.GetHDR() ? RenderTexture::kFormatDefaultHDR : RenderTexture::kFormatDefault;
    RenderTexture* texture = GetTempRenderTextureManager().GetTempBuffer(width, height, 0, format);
    if (texture != nullptr)
        texture->SetName("GrabPass Temp");
    return texture;
}

void ReleaseTemp(Texture* texture) { GetTempRenderTextureManager().ReleaseTempBuffer(static_cast<RenderTexture*>(texture)); }

// With copyNow false the texture is only created and configured, and no pixels are copied. The
// texture must be a RenderTexture, since the cast is unchecked.
void SetUp(Texture& texture, const RectInt& rect, bool copyNow)
{
    RenderTexture& target = static_cast<RenderTexture&>(texture);
    target.Create();
    // The pixels come from the screen, not from a rendered target: not upside down.
    target.SetFlipped(false);
    if (copyNow)
        target.GrabPixels(rect.x, rect.y, rect.width, rect.height);
    target.SetFilterMode(kTexFilterBilinear);
}

RenderSurfaceBase* ColorSurface(Texture& texture) { return static_cast<RenderTexture&>(texture).GetColorSurface(); }
} // namespace grabpassservices_detail

void InstallGrabPassServices()
{
    using namespace grabpassservices_detail;
    GrabPassServices& s = GetGrabPassServices();
    s.getCurrentCamera = &CurrentCamera;
    s.getGrabRect = &GrabRect;
    s.getCachedGrabRect = &CachedGrabRect;
    s.getTempTexture = &TempTexture;
    s.releaseTempTexture = &ReleaseTemp;
    s.setUpTexture = &SetUp;
    s.getColorSurface = &ColorSurface;
}
