/*
 * Keeps a camera's two effect lists in component order and runs one of them as a chain of
 * full-target passes. RenderImageFilters picks source and destination from the camera stack and
 * hands them to DoRender, which passes the image from effect to effect through pooled temporaries
 * and releases each once it has been read. An empty list still copies source to destination when
 * they differ. A null render texture stands for the back buffer throughout.
 */
#include "Runtime/Camera/ImageFilters.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <climits>
#include <cmath>

const char* const kImageEffectsTempName = "ImageEffects Temp";

namespace imagefilters_detail
{
constexpr uint32_t kSurfaceFlagRenderIntoResolved = 4;

// Passes a null from the pool straight through, so callers see the failure as a null temporary.
RenderTexture* FinishTemp(RenderTexture* texture)
{
    if (texture != nullptr)
        texture->SetName(kImageEffectsTempName);
    return texture;
}

// The next temporary: like the current source, else screen-sized.
RenderTexture* NextTemp(RenderTexture* current, bool hdr)
{
    if (current == nullptr)
        return GetImageEffectsScreenTemp(hdr);
    // The temporary copies the current source's description. In colour space 1 the sRGB flag is
    // added even if the source lacks it.
    RenderTextureDesc model = DescribeRenderTexture(*current);
    if (GetColorSpace() == 1)
        model.flags |= RenderTextureDesc::kFlagSRGB;
    return GetImageEffectsTemp(model, hdr);
}

// The start texture belongs to the caller and must not go back to the pool; what else the chain
// reads from is one of its own temporaries.
void ReleaseUnlessStart(RenderTexture* texture, RenderTexture* start)
{
    if (texture != nullptr && texture != start)
        GetTempRenderTextureManager().ReleaseTempBuffer(texture);
}

// An effect's place among the components of its game object; effects that are not components of
// one go after those that are.
int32_t ComponentOrder(Object* component)
{
    // A component without a game object, or one its object does not list, gets INT32_MAX and so
    // sorts last.
    const Component* c = dynamic_pptr_cast<Component>(component);
    const GameObject* go = c != nullptr ? c->GetGameObjectPtr() : nullptr;
    const int32_t index = go != nullptr ? go->GetComponentIndex(c) : -1;
    return index >= 0 ? index : INT32_MAX;
}

void EraseEffect(ImageFilterList& list, const ImageFilter& filter)
{
    list.erase(std::remove_if(list.begin(), list.end(), [&filter](const ImageFilter& f) { return f.SameEffect(filter); }), list.end());
}

int32_t SliceFor(const RenderTexture* destination) { return destination != nullptr && destination->GetDimension() == kTexDim2DArray ? -1 : 0; }
} // namespace imagefilters_detail

using namespace imagefilters_detail;

// Removing first, from both lists, means an effect is held once, and adding it again with another
// afterOpaque value moves it to the other list.
void Camera::AddImageEffect(const ImageFilter& filter)
{
    RemoveImageEffect(filter);
    ImageFilterList& list = filter.afterOpaque ? m_RenderLoopHolder->m_OpaqueEffects : m_RenderLoopHolder->m_FinalEffects;
    const int32_t order = ComponentOrder(filter.component);
    size_t at = 0;
    // Finds the place after the last entry whose order is not greater, so equal orders keep the
    // order of adding. Orders 1, 3, 3 with a new 2 give position 1; a new 3 gives position 3. The
    // scan does not stop at the first larger order, because components may have been reordered
    // since the list was built.
    for (size_t i = 0; i < list.size(); ++i)
        if (ComponentOrder(list[i].component) <= order)
            at = i + 1;
    list.insert(list.begin() + static_cast<std::ptrdiff_t>(at), filter);
}

void Camera::RemoveImageEffect(const ImageFilter& filter)
{
    EraseEffect(m_RenderLoopHolder->m_OpaqueEffects, filter);
    EraseEffect(m_RenderLoopHolder->m_FinalEffects, filter);
}

bool Camera::HasImageEffects() const { return !m_RenderLoopHolder->m_OpaqueEffects.empty() || !m_RenderLoopHolder->m_FinalEffects.empty(); }

// Size and the remaining flags come from the model, while samples, depth and colour format are
// overridden. The caller must release the result to the pool.
RenderTexture* GetImageEffectsTemp(const RenderTextureDesc& model, bool hdr)
{
    RenderTextureDesc desc = model;
    desc.samples = 1;
    desc.depthFormat = kDepthFormatNone;
    desc.colorFormat = ChooseCameraTargetFormat(hdr, false, true);
    return FinishTemp(GetTempRenderTextureManager().GetTempBuffer(desc));
}

RenderTexture* GetImageEffectsScreenTemp(bool hdr)
{
    RenderTextureDesc desc;
    // A width and height of -1 ask the pool for the screen size.
    desc.width = desc.height = -1;
    desc.colorFormat = ChooseCameraTargetFormat(hdr, false, true);
    return FinishTemp(GetTempRenderTextureManager().GetTempBuffer(desc));
}

// A null target is the back buffer and is left alone. Discarding declares the old contents lost,
// so the caller has to write the whole target afterwards.
void PrepareRenderTargetForFullOverwrite(RenderTexture* target)
{
    if (target == nullptr)
        return;
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (device != nullptr && target->GetAntiAliasing() > 1)
    {
        // Render straight into the resolved single-sample textures.
        device->SetSurfaceFlags(target->GetColorSurface(), kSurfaceFlagRenderIntoResolved);
        device->SetSurfaceFlags(target->GetDepthSurface(), kSurfaceFlagRenderIntoResolved);
    }
    target->DiscardContents(true, true);
}

// With three effects the image goes source to A, A to B, then B to destination; A is released as
// soon as B is filled. The source itself is not released.
void ImageFilters::DoRender(GlobalShaderContext& context, RenderTexture* source, RenderTexture* destination, const ImageFilterList& list,
                            bool destinationIsLastCameraTarget)
{
    // Without support for non-power-of-two textures nothing happens at all, not even the plain
    // copy.
    if (Texture::GetNPOTSupport() == 0)
        return;
    const ImageFilterList effects = list; // an effect may change the camera's lists
    GfxDevice* device = IsGfxDeviceCreated() ? GetMainGfxDevice() : nullptr;
    if (effects.empty())
    {
        if (source == destination)
            return;
        PrepareRenderTargetForFullOverwrite(destination);
        // Saved before the camera's rectangle may replace it and put back after the copy, so
        // callers keep their viewport.
        const RectInt savedViewport = device != nullptr ? device->GetViewport() : RectInt{};
        bool keepViewport = false;
        // Only a last camera drawing into a texture limits the copy to its own pixel rectangle;
        // other copies let Blit choose the viewport.
        if (destination != nullptr && destinationIsLastCameraTarget && device != nullptr)
            if (const Camera* camera = GetCameraManager().GetCurrentCamera())
            {
                const Rectf r = camera->GetPixelRect();
                device->SetViewport(RectInt{ static_cast<int32_t>(std::lround(r.x)), static_cast<int32_t>(std::lround(r.y)),
                                             static_cast<int32_t>(std::lround(r.width)), static_cast<int32_t>(std::lround(r.height)) });
                keepViewport = true;
            }
        Graphics::Blit(context, source, destination, SliceFor(destination), keepViewport);
        if (device != nullptr)
            device->SetViewport(savedViewport);
        return;
    }

    bool hdr = source != nullptr && IsHalfOrFloatOrDepthRenderTextureFormat(source->GetColorFormat());
    RenderTexture* current = source;
    for (size_t i = 0; i + 1 < effects.size(); ++i)
    {
        // Once one effect turns the image to LDR, hdr stays false for the rest of the chain,
        // starting with that effect's own output.
        hdr = hdr && !effects[i].transformsToLDR;
        RenderTexture* temp = NextTemp(current, hdr);
        if (temp != nullptr)
            temp->DiscardContents(true, true);
        if (effects[i].callback != nullptr)
            effects[i].callback(effects[i].component, current, temp);
        // Released only after the callback has read it. The next temporary was taken before this,
        // which is why two can be held at once.
        ReleaseUnlessStart(current, source);
        current = temp;
    }
    RenderTexture* target = destination;
    RenderTexture* extra = nullptr;
    // Happens when a single effect has the same source and destination, including null for both.
    // With two or more effects the last one reads a temporary and can write the destination
    // directly.
    if (current == destination)
    {
        // The opaque stage writes back into its own source: the last effect needs another texture.
        extra = NextTemp(current, hdr);
        target = extra;
    }
    PrepareRenderTargetForFullOverwrite(target);
    const ImageFilter& last = effects.back();
    if (last.callback != nullptr)
        last.callback(last.component, current, target);
    ReleaseUnlessStart(current, source);
    if (extra != nullptr)
    {
        // The copy below replaces the whole image, so the destination's old contents are dropped
        // first.
        if (destination != nullptr)
            destination->DiscardContents(true, true);
        Graphics::Blit(context, extra, destination, SliceFor(destination), false);
        GetTempRenderTextureManager().ReleaseTempBuffer(extra);
    }
}

RenderTexture* ImageFilters::RenderImageFilters(CameraStackRenderingState& stack, const ImageFilterList& effects, bool opaqueOnly)
{
    RenderTexture* source = dynamic_pptr_cast<RenderTexture>(GetCameraTargetInStack(stack, true));
    RenderTexture* destination = opaqueOnly ? source : dynamic_pptr_cast<RenderTexture>(GetCameraTargetInStack(stack, false));
    // A current camera of 0 means none, and must not match an equally empty lastCamera.
    const bool last = stack.currentCamera != 0 && stack.currentCamera == stack.lastCamera;
    DoRender(GetGlobalShaderContext(), source, destination, effects, !opaqueOnly && last);
    // Set even for an empty list, since DoRender has then copied the image to the final target.
    if (!opaqueOnly && last)
        stack.resolvedToFinalTarget = true;
    // The image is in the stack's final target only after the last camera's final stage. The cast
    // gives null when that holder is not a render texture.
    Texture* holder = opaqueOnly || !last ? GetStackTargetTexture(stack) : GetStackFinalTarget(stack);
    return dynamic_pptr_cast<RenderTexture>(holder);
}
