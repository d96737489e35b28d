// The image-effect chain: a camera's image effects run one after another, each from a source to
// a destination, with the intermediate render textures ("ImageEffects Temp") handed out between
// them from the temporary pool; at most two are held at a time. The lists themselves belong to
// the camera's render-loop holder (Camera::AddImageEffect keeps them); RenderImageFilters runs one
// of them for the camera being rendered in its stack. Main thread.
#pragma once

#include "Runtime/Mono/ScriptHostModules.h"

#include <cstdint>
#include <vector>

class RenderTexture;
struct CameraStackRenderingState;
struct GlobalShaderContext;
struct RenderTextureDesc;

// The effects of one of a camera's lists, in the order of their components on its game object.
// The record (ImageFilter) is the one the script host registers its behaviours with.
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
