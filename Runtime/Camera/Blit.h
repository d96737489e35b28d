// Graphics::Blit: copies a texture into a render texture (or the back buffer) by drawing one
// full-target quad with a material: one of the three built-in copy materials ("Hidden/BlitCopy",
// "Hidden/VR/BlitCopyFromTexArray", "Hidden/BlitCopyDepth", made on first use) or a caller's
// material with all its passes or one. Cameras, the image-effect chain and the cubemap render
// use it. Main thread; the device records for its render thread when it has one.
#pragma once

#include "Runtime/Math/Vector.h"

#include <cstdint>

class GfxDevice;
class Material;
class RenderTexture;
class Shader;
class SharedMaterialData;
class Texture;
struct GlobalShaderContext;

// The low 32 bits of a blit's flag word; the high 32 bits hold the cube face (-1: none).
enum BlitFlags : uint32_t
{
    kBlitSetRenderTarget = 1u << 0, // make the destination the active render target
    kBlitSetMainTexture = 1u << 1,  // bind the source to "_MainTex"
    kBlitKeepViewport = 1u << 2,    // keep the viewport when the destination is activated
};

inline uint64_t MakeBlitFlags(uint32_t flags, int32_t cubeFace)
{
    return (static_cast<uint64_t>(static_cast<uint32_t>(cubeFace)) << 32) | flags;
}

extern const char* const kBlitShaderNotInitialized;
extern const char* const kBlitFromArrayShaderNotInitialized;

namespace Graphics
{
// With a built-in copy material; a null source grabs the framebuffer into the destination, a
// source equal to the destination does nothing.
void Blit(GlobalShaderContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice, bool keepViewport);
// With a material: pass -1 draws every pass in order, any other value that pass alone.
void Blit(GlobalShaderContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice, Material& material, int32_t pass,
          uint64_t flagsWithFace, const Vector2f& scale = Vector2f(1.0f, 1.0f), const Vector2f& offset = Vector2f(0.0f, 0.0f));
// The common body over a material's built state.
void DrawBlitPasses(GlobalShaderContext& context, Texture* source, RenderTexture* destination, int32_t depthSlice, const SharedMaterialData& material,
                    const char* materialName, Shader* shader, int32_t pass, uint64_t flagsWithFace, const Vector2f& scale, const Vector2f& offset);
} // namespace Graphics

// The built-in copy materials; null (with the error) while their shader cannot be found, and
// asked again on the next call.
Material* GetBlitCopyMaterial(bool fromTextureArray);
Material* GetBlitCopyDepthMaterial();
// Forgets the three cached materials (they are not destroyed).
void CleanupBlitMaterials();
// A hidden material of the named shader, kept by instance ID in cachedID: made again when the
// material is gone, or the name now finds another shader than the material's (its own
// destroyed, say, after which it would draw with the error shader). Null when no shader has the
// name.
Material* CachedShaderMaterial(int32_t& cachedID, const char* shaderName);

// The hidden material of a custom render path's shader: made (or switched to the shader) when the
// shader named by the holder exists and has at least minimumPasses passes in its first
// subshader; otherwise "This custom render path shader needs to have at least %i passes." is
// logged and the holder keeps no material. Answers the holder's material.
struct ShaderMaterialHolder
{
    int32_t shaderInstanceID = 0;
    int32_t flag = 0;
    Material* material = nullptr;
};
Material* EnsureShaderMaterial(ShaderMaterialHolder& holder, int32_t minimumPasses);

// Projection = orthographic over (0..1, 0..1, -1..100), view = identity.
void LoadBlitOrthoMatrices(GfxDevice& device);
// The blit quad at depth 0.1 over the unit square with the texture rectangle (x, y, w, h), the
// v values swapped when flipped; drawn with the pass set now.
void DrawBlitQuad(GfxDevice& device, uint32_t channelMask, float x, float y, float w, float h, bool flipped);
