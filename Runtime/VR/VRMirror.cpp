#include "Runtime/VR/VRMirror.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/IVRDevice.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/ScreenManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/VR/VRDeviceContract.h"
#include "Runtime/VR/VREyeTextures.h"

#include <cmath>

VRFittedRects FitVRRectangles(const Vector2f& textureSize, const Rectf& source, const Vector2f& screenSize, const Rectf& region, bool letterbox)
{
    float sw = source.width, sh = source.height, dw = region.width, dh = region.height;
    const float image = textureSize.x * sw / (textureSize.y * sh);
    const float target = screenSize.x * dw / (screenSize.y * dh);
    const float m = image / target;
    if (m <= 1.0f)
    {
        if (letterbox)
            dw *= m;
        else
            sh *= m;
    }
    else
    {
        if (letterbox)
            dh /= m;
        else
            sw /= m;
    }
    const Vector2f sourceCentre(source.x + source.width * 0.5f, source.y + source.height * 0.5f);
    const Vector2f regionCentre(region.x + region.width * 0.5f, region.y + region.height * 0.5f);
    VRFittedRects r;
    r.sourceMin = Vector2f(sourceCentre.x - sw * 0.5f, sourceCentre.y - sh * 0.5f);
    r.sourceMax = Vector2f(r.sourceMin.x + sw, r.sourceMin.y + sh);
    r.destinationMin = Vector2f(regionCentre.x - dw * 0.5f, regionCentre.y - dh * 0.5f);
    r.destinationMax = Vector2f(r.destinationMin.x + dw, r.destinationMin.y + dh);
    return r;
}

void DrawVRTexturedQuad(Texture* texture, const VRFittedRects& rects, RenderTexture* target, bool flipY, bool isArray)
{
    if (texture == nullptr || !IsGfxDeviceCreated())
        return;
    Material* material = GetBlitCopyMaterial(isArray);
    if (material == nullptr)
        return;
    GfxDevice& device = *GetMainGfxDevice();
    RenderTexture::SetActive(target, 0, -1, 0);
    const float width = target != nullptr ? static_cast<float>(target->GetGLWidth()) : static_cast<float>(device.GetViewport().width);
    const float height = target != nullptr ? static_cast<float>(target->GetGLHeight()) : static_cast<float>(device.GetViewport().height);
    const RectInt saved = device.GetViewport();
    RectInt region;
    region.x = static_cast<int32_t>(std::lround(rects.destinationMin.x * width));
    region.y = static_cast<int32_t>(std::lround(rects.destinationMin.y * height));
    region.width = static_cast<int32_t>(std::lround((rects.destinationMax.x - rects.destinationMin.x) * width));
    region.height = static_cast<int32_t>(std::lround((rects.destinationMax.y - rects.destinationMin.y) * height));
    device.SetViewport(region);
    // The copy samples the quad's texture coordinates scaled and offset: the source rectangle
    // (upside down when the eye textures are flipped). The blit scales eye textures by the
    // render viewport scale itself, which the source rectangle already holds.
    const float s = VRDeviceRendersStereo() && texture->GetAuxiliaryFlag() ? GetVRDevice()->GetRenderViewportScale() : 1.0f;
    const float k = s > 0.0f ? 1.0f / s : 1.0f;
    Vector2f scale(rects.sourceMax.x - rects.sourceMin.x, rects.sourceMax.y - rects.sourceMin.y);
    Vector2f offset(rects.sourceMin.x, rects.sourceMin.y);
    if (flipY)
    {
        scale.y = -scale.y;
        offset.y = rects.sourceMax.y;
    }
    Graphics::Blit(GetGlobalShaderContext(), texture, target, 0, *material, -1, MakeBlitFlags(kBlitSetMainTexture | kBlitKeepViewport, -1),
                   Vector2f(scale.x * k, scale.y * k), Vector2f(offset.x * k, offset.y * k));
    device.SetViewport(saved);
}

void MirrorVREyes(const VREyeTextureManager& manager, const VRDeviceRuntime& runtime, const Rectf& left, const Rectf& right, RenderTexture* target)
{
    const int32_t layout = manager.GetCurrentLayout();
    if (layout == kVRLayoutNone)
        return;
    const ScreenManager* screen = GetScreenManagerPtr();
    if (screen == nullptr)
        return;
    const Vector2f screenSize(static_cast<float>(screen->GetWidth()), static_cast<float>(screen->GetHeight()));
    const bool wide = layout == kVRLayoutDoubleWide, isArray = layout == kVRLayoutArray;
    const Vector2f textureSize(static_cast<float>(runtime.eyeTextureWidth) * (wide ? 2.0f : 1.0f), static_cast<float>(runtime.eyeTextureHeight));
    const bool flipY = (runtime.eyeTextureFlags & kVREyeFlagNoFlag80) != 0;
    const bool letterbox = runtime.mirrorOption != 0;
    Texture* first = manager.GetEyeTexture(0);
    Texture* second = manager.GetEyeTexture(1);
    const Rectf whole{ 0.0f, 0.0f, 1.0f, 1.0f };
    switch (runtime.mirrorMode)
    {
        case 1:
        case 2:
        {
            const bool leftEye = runtime.mirrorMode == 1;
            DrawVRTexturedQuad(leftEye || wide ? first : second, FitVRRectangles(textureSize, leftEye ? left : right, screenSize, whole, letterbox), target,
                               flipY, isArray);
            break;
        }
        case 3:
            DrawVRTexturedQuad(first, FitVRRectangles(textureSize, left, screenSize, Rectf{ 0.0f, 0.0f, 0.5f, 1.0f }, letterbox), target, flipY, isArray);
            DrawVRTexturedQuad(wide ? first : second, FitVRRectangles(textureSize, right, screenSize, Rectf{ 0.5f, 0.0f, 0.5f, 1.0f }, letterbox), target,
                               flipY, isArray);
            break;
        default: break;
    }
}
