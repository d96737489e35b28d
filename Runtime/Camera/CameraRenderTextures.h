// The render textures of a camera's render: the depth and depth-normals textures shaders read
// as "_CameraDepthTexture" and "_CameraDepthNormalsTexture", the cached built-in temporaries a
// camera stack hands to render loops and command buffers, the render of a camera into the six
// faces of a cubemap, and the three cube operations reflection probes use (blend, blur, copy of
// mips over "Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy"; over a pair of flat
// textures, a card probe's, as one face with "Hidden/CardBlend", "Hidden/CardBlur",
// "Hidden/CardCopy"). Main thread.
//
// The depth texture is drawn by the render loops' depth pass and the depth-normals texture by
// their replacement pass, both over the whole render node queue of the camera's cull.
#pragma once

#include "Runtime/Camera/CullResults.h"

#include <cstdint>

class Camera;
class CullResults;
class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class ShaderPropertySheet;
class Texture;
struct CameraStackRenderingState;

// Built-in render texture types that are not the stack's cached temporaries.
enum BuiltinRenderTextureKind : int32_t
{
    kBuiltinRenderTextureCurrentActive = 1,
    kBuiltinRenderTextureCameraTarget = 2,
};

// Depth texture mode bits of a camera.
enum : int32_t
{
    kDepthTextureDepth = 1 << 0,
    kDepthTextureDepthNormals = 1 << 1,
    kDepthTextureMotionVectors = 1 << 2,
};

extern const char* const kFailedBuiltinRenderTexture;
extern const char* const kCubemapNotReadable;
extern const char* const kCubemapUnsupportedFormat;
extern const char* const kRenderTextureNotCube;
extern const char* const kNoValidCubemapTarget;
extern const char* const kCubemapTemporaryFailed;

// ---- Cached built-in temporaries
RenderTexture* GetTemporaryBuiltinRenderTexture(CameraStackRenderingState& state, int32_t type, int32_t width, int32_t height, int32_t depthBits,
                                                int32_t colorFormat, uint32_t flags, int32_t antiAliasing, int32_t extra);
// Type 2: the current camera's current target; without a current stack null; type 1: the active
// render texture; other types: the current stack's cached temporary of that type.
Texture* GetCameraBuiltinRenderTexture(int32_t type);

// ---- Depth textures
// What decides whether a camera needs a depth texture beyond its own request; the render loop
// fills it from its culling results.
struct DepthTextureRequest
{
    bool anyVisibleShadowCastingLight = false;
    bool replacementSuppressesScreenSpaceShadows = false;
    bool gbufferSuppliesDepth = false; // the device's deferred G-buffer gives depth itself
};
// A replacement shader that lights nothing (its runtime shader's lighting flag clear, parsed
// first when it has not been) reads no screen-space shadow mask, so a forward camera drawing
// with it needs no depth texture for one. False for no shader.
bool ReplacementShaderSuppressesScreenSpaceShadows(Shader* replacement);
// The depth texture mode bits the camera renders this frame (before the device's support).
int32_t CalculateCameraDepthTextures(const Camera& camera, const DepthTextureRequest& request);
// The whole step: keywords, the textures, their passes over the cull's render node queue, the
// published properties.
void UpdateCameraDepthTextures(Camera& camera, CullResults& results, const DepthTextureRequest& request);
// The depth pass honours the cull's replacement shader; the depth-normals texture replaces with
// the graphics settings' depth-normals shader by "RenderType" (null when that shader is unset).
RenderTexture* RenderCameraDepthTexture(Camera& camera, CullResults& results);
RenderTexture* RenderCameraDepthNormalsTexture(Camera& camera, CullResults& results);
void ReleaseCameraDepthTextures(Camera& camera);
RenderTexture* GetCameraDepthTexture(const Camera& camera);
RenderTexture* GetCameraDepthNormalsTexture(const Camera& camera);

// ---- Cubemaps
// Renders the faces of the mask into a Cubemap or a cube RenderTexture; false (with the reason
// logged) when the target cannot take them.
bool RenderCameraToCubemap(Camera& camera, Texture* target, int32_t faceMask, SceneUserCullFunc cullingFilter = nullptr, void* filterData = nullptr);
// The rows of the view rotation of a face (+X, -X, +Y, -Y, +Z, -Z).
void GetCubeFaceViewRows(int32_t face, float rows[3][3]);
// The texture-coordinate direction of a face's quad corner for screen (0, 0), (1, 0), (1, 1), (0, 1).
void GetCubeFaceCorner(int32_t face, int32_t corner, float direction[3]);

// ---- Cube operations
Material* GetCubeBlendMaterial();
Material* GetCubeBlurMaterial();
Material* GetCubeCopyMaterial();
// Both take textures of one kind (cubes, or flat textures); a mixed pair is refused (false, -1).
bool CubeBlend(Texture* a, Texture* b, RenderTexture* destination, float t);
int32_t CubeBlur(RenderTexture* source, RenderTexture* destination, uint32_t flags, uint32_t faceMask, int32_t firstLevel, int32_t lastLevel, bool finish);
// Activates the destination's mip and face, applies pass 0 of the material with the sheet and
// draws the face's quad at depth z.
void DrawCubeFaceQuad(GfxDevice& device, Material& material, const ShaderPropertySheet& sheet, RenderTexture* destination, int32_t mip, int32_t face,
                      float z);
