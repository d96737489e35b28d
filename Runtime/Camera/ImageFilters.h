// The image-effect chain: a camera's image effects run one after another, each from a source to
// a destination, with the intermediate render textures ("ImageEffects Temp") handed out between
// them from the temporary pool; at most two are held at a time. The lists themselves belong to
// the camera's render loop; RenderImageFilters runs one of them for the camera being rendered in
// its stack. Main thread.
#pragma once

#include <cstdint>
#include <vector>

class Object;
class RenderTexture;
struct CameraStackRenderingState;
struct GlobalShaderContext;
struct RenderTextureDesc;

// One effect of a camera's lists. The component is also the callback's user data; the
// callback gets (user data, source or null, destination or null; null is the back buffer).
struct ImageFilter
{
    typedef void (*Callback)(Object* userData, RenderTexture* source, RenderTexture* destination);

    Object* component = nullptr;
    Callback callback = nullptr;
    bool transformsToLDR = false; // HDR input becomes LDR output
    bool afterOpaque = false;     // a member of the opaque-stage list
};
typedef std::vector<ImageFilter> ImageFilterList;

extern const char* const kImageEffectsTempName;

namespace ImageFilters
{
// Runs the opaque-stage list (opaqueOnly) or the final list over the stack's current target and
// returns the render texture that holds the camera's image now (null: the back buffer).
RenderTexture* RenderImageFilters(CameraStackRenderingState& stack, const ImageFilterList& effects, bool opaqueOnly);
// The chain itself from source to destination (the list is copied first).
void DoRender(GlobalShaderContext& context, RenderTexture* source, RenderTexture* destination, const ImageFilterList& effects,
              bool destinationIsLastCameraTarget = false);
} // namespace ImageFilters

// A chain temporary like the model: one sample, no depth buffer, the camera target format for
// the HDR flag. Named "ImageEffects Temp", upright; null when the pool cannot make it.
RenderTexture* GetImageEffectsTemp(const RenderTextureDesc& model, bool hdr);
// A screen-sized chain temporary of the camera being rendered.
RenderTexture* GetImageEffectsScreenTemp(bool hdr);
// Before a target is written in full: its old contents need not be loaded.
void PrepareRenderTargetForFullOverwrite(RenderTexture* target);
