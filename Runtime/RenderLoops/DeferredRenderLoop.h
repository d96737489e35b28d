// The deferred shading loop (rendering path 3): the opaque list of a camera is drawn into the
// G-buffer (four or five targets at once, in render jobs the device runs), the depth is copied
// where the device needs it, reflection probes and lights are added into the light accumulation
// target (DeferredLighting.h), the result is converted into the camera's target when the camera
// renders in low dynamic range, and the depth-normals texture is built on request. Objects that
// cannot be drawn this way go to a left-over list the caller draws forward. Main thread; the sort
// and the classification run as jobs, the G-buffer jobs on the device's job runner, each of them
// reading only the loop and the context it holds a reference on.
//
// Done here: classification, sort, layer stencil bits, G-buffer targets, clears, stencil
// references and draws, the lights' shadow preparation over the classified receivers, the depth
// copy, the final pass, depth-normals.
#pragma once

#include "Runtime/RenderLoops/DrawState.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"

#include <cstdint>

class ActiveLights;
class CullResults;
class GfxDevice;
class RenderTexture;
class Texture;
struct ActiveLight;
struct LightingEnvironment;
struct RenderNode;
struct RenderSurfaceBase;

// The excluded-layer mask, each layer's stencil bit (-1 for none) and the number of layers in the mask.
struct LayerStencilTable
{
    uint32_t excludedMask = 0;
    int32_t layerBits[32];
    int32_t count = 0;
};
// The first four layers of the mask (lowest numbers first) take stencil bits 3, 2, 1, 0; later
// ones none, though they still count.
LayerStencilTable BuildLayerStencilTable(uint32_t mask);
// The layers at least one visible light does not light: the complement of the AND of the
// visible lights' non-zero culling masks (0 without a visible light).
uint32_t ComputeExcludedLayerMask(const ActiveLights& lights);
// The stencil bits of the layers a culling mask leaves out (none for -1).
uint32_t ExcludedLayerStencilBits(const LayerStencilTable& table, uint32_t cullingMask);

// 0 without either shadow-mask flag; else 1 when the device draws five targets at once, else 2.
int32_t ComputeShadowMaskMode(bool directionalShadowMask, bool localShadowMask, int32_t maxRenderTargets);

// G-buffer stencil reference bits.
enum GBufferStencilBits : uint32_t
{
    kGBufferStencilDeferred = 0x80,     // "_StencilNonBackground"
    kGBufferStencilNoBakedLight = 0x40, // lit neither by a lightmap nor by light probes
    kGBufferStencilBeyondShadows = 0x20,
    kGBufferStencilMarking = 0x10,       // the lights' volume marks
    kGBufferStencilLayerBits = 0x0F,
};
uint32_t MakeGBufferStencilReference(bool lightmapOrProbeLit, bool withinShadowDistance, int32_t layerStencilBit, int32_t deviceBaseBits);

// The reason of CompareDrawState when it has one; else 0 for equal references, 8 when they
// differ in 0x20, 9 when they differ in the layer bits, 1 for any other difference.
int32_t CompareDeferredDrawState(const DrawState& next, uint32_t nextReference, const DrawState& previous, uint32_t previousReference);

// What the G-buffer clears (device clear flags) and how it binds its targets.
struct GBufferClearSetup
{
    uint32_t clearFlags;
    uint32_t bindFlags;
};
// Clear flags 4 (nothing) clear only the colour and bind with 5; every other mode 7 and 13.
GBufferClearSetup GetGBufferClearSetup(uint32_t cameraClearFlags);

// Per-object flag bits of the classification.
enum DeferredObjectFlags : uint8_t
{
    kDeferredObjectWithinShadowDistance = 1u << 0,
    kDeferredObjectLeftOver = 1u << 1,
};
// Within the shadow distance unless its view distance and the nearest point of its bounds
// (along the view's third row) both lie beyond it.
bool IsWithinShadowDistance(float viewDistance, const Vector3f& extents, const Vector3f& viewRow2, float shadowDistance);

// Sort order of the loop's objects (true when a goes first).
bool CompareDeferredObjects(const RenderObjectData& a, const RenderObjectData& b, const RenderNode* nodes, bool frontToBack);
// The front-to-back flag from the camera's opaque sort mode (1 on, 2 off, 0 on unless the
// device removes hidden surfaces itself).
bool DeferredFrontToBack(int32_t opaqueSortMode);

// The classification of the sorted objects, as the classification job runs it: flag bytes,
// receiver bounds, left-over list and the left-over-receivers flag.
struct DeferredClassification
{
    dynamic_array<uint8_t> flags{ kMemTempJobAlloc };
    Vector3f receiverMin{ 1e30f, 1e30f, 1e30f }, receiverMax{ -1e30f, -1e30f, -1e30f };
    bool receiversGathered = false;
    bool leftOverReceivers = false;
};
void ClassifyDeferredObjects(const dynamic_array<RenderObjectData>& objects, const RenderNode* nodes, const Matrix4x4f& view, float shadowDistance,
                             bool mainLightMode1, int32_t shadowMaskMode, const LightingEnvironment& lighting, dynamic_array<RenderObjectData>& leftOvers,
                             DeferredClassification& out);

// The subshader an object draws with on the deferred path (its own, else its shader's deferred
// subshader; -1 without one).
int32_t DeferredSubShader(const RenderObjectData& object);

// The G-buffer targets made for one camera: 4 or 5, target 3 the camera target in HDR.
struct GBufferTargets
{
    RenderTexture* targets[5] = {};
    int32_t count = 0;
    bool hdr = false;
};

// The lighting mode of a light record: 2 for area lights, else from its baking output.
int32_t GetDeferredLightingMode(const ActiveLight& light);

// Runs the deferred path for the camera of the context. The out values are the depth texture
// (G-buffer target 0 or the depth copy), the depth-normals texture and whether the depth texture
// was made here. False when nothing was drawn (no deferred shading material).
struct DeferredOutputs
{
    RenderTexture* depthTexture = nullptr;
    RenderTexture* depthNormalsTexture = nullptr;
    bool depthTextureMade = false;
    // What the final pass read the light from: G-buffer target 3, the legacy path's "Light
    // Buffer" or "Fake Light Buffer"; null in HDR or without a lighting material.
    RenderTexture* lightBuffer = nullptr;
};
bool DoDeferredRenderLoop(RenderLoopContext& context, const dynamic_array<RenderObjectData>& opaque, dynamic_array<RenderObjectData>& leftOvers,
                          CullResults& results, DeferredOutputs& out);

// "Deferred Depth": on OpenGL ES 3 and desktop OpenGL the current depth buffer copied into a
// depth texture; null elsewhere.
RenderTexture* CopyDeferredDepth(GfxDevice& device, Camera& camera);
// "Camera DepthNormals" from the G-buffer through "Hidden/Internal-CombineDepthNormals"; null
// without the shader.
RenderTexture* CombineDepthNormals(Camera& camera);
// The left-overs into the depth buffer with the depth pass; when the depth texture is not
// wanted only the shadow receivers with a forward subshader (for the main light's shadows).
void RenderLeftOversIntoDepth(RenderLoopContext& context, const dynamic_array<RenderObjectData>& leftOvers, RenderSurfaceBase* color,
                              RenderSurfaceBase* depth, bool depthTextureWanted);

// Messages and names the paths share.
extern const char* const kCombineDepthNormalsShaderName;

// What the deferred paths share of the camera's target.
namespace deferredpath
{
// The camera renders into a texture of a floating-point format.
bool CameraRendersHDR(const Camera& camera);
RenderSurfaceBase* CameraTargetColor(Camera& camera, GfxDevice& device);
RenderSurfaceBase* CameraTargetDepth(Camera& camera, GfxDevice& device);
void CameraTargetSize(Camera& camera, GfxDevice& device, int32_t& width, int32_t& height);
// Binds the surfaces with the binding flags and makes the viewport the whole target.
void BindSurfaces(GfxDevice& device, int32_t count, RenderSurfaceBase* const* colors, RenderSurfaceBase* depth, uint32_t flags, int32_t width, int32_t height);
// The fade parameters F of the shadow distance.
Vector4f ShadowFadeParameters(float shadowDistance);
// "orvex_ShadowFadeCenterAndType" from the cull's shadow view (the fade sphere's centre and 1,
// or zero without one).
void SetDeferredShadowFadeCenter(GfxDevice& device, const CullResults& results);
// "orvex_Ambient" from the render settings' sky colour, in the project's colour space.
void SetDeferredAmbient(GfxDevice& device);
} // namespace deferredpath
