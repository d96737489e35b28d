// Two small render loops that draw objects with a shader other than their forward passes:
// DepthPass draws every opaque object that casts shadows with its shadow-caster pass (what a
// camera's depth texture is made of), ReplacementPass draws objects with the subshader of a
// replacement shader chosen by a tag (the depth-normals texture, a script's render with a
// replacement shader). Both run over a shared renderer scene's whole queue or over a list, sort
// their items on a job and record the draws in render jobs the device runs. Main thread; the
// jobs read only the pass and the shared scene, both on the caller's stack: the device runs the
// jobs before its call returns.
//
// Done here: items, their sort keys and orders, the job split, the draws with batching of equal
// draw states (depth) and one by one (replacement), the depth and depth-normals step that adds
// a list to the textures the deferred paths return, and the depth pass's shadow keywords (its
// casters draw as into a directional light's hard shadow map, with the quality level's shadow
// projection). The camera's own depth and depth-normals textures call the queue forms
// (Runtime/Camera/CameraRenderTextures.cpp).
#pragma once

#include "Runtime/RenderLoops/RenderLoopContext.h"

#include <cstdint>

struct GlobalShaderContext;

struct DepthPassItem
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    uint32_t materialIndex;
};

struct ReplacementPassItem
{
    uint64_t sortKey;
    uint32_t nodeIndex;
    int32_t subShaderIndex;
    Shader* shader;
    uint32_t materialIndex;
    float lodFade;
    uint32_t layering;
    uint32_t sortingGroupWord;
    int16_t batchOrder;
};

// From the most significant bit: subshader (8), static-batch key (14, all ones when not
// batched), distance bucket (the float's top 10 bits), material batching key >> 1 (8), first
// submesh (8), static-batch key (16).
uint64_t MakeDepthSortKey(int32_t subShader, bool staticBatched, uint32_t staticBatchKey, float distance, uint32_t materialKey, uint32_t firstSubMesh);

// Flag bit 0 turns dynamic batching off. The view matrix is the current camera's.
enum DepthPassFlags : uint32_t
{
    kDepthPassNoDynamicBatching = 1u << 0,
};
// Each returns the number of items it drew (0: nothing to draw).
int RenderDepthPassForQueue(SharedRendererScene& scene, const ReplacementShaderData& replacement, uint32_t flags, const GlobalShaderContext& context,
                            const Matrix4x4f& view);
int RenderDepthPassForList(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene, const ReplacementShaderData& replacement,
                           uint32_t flags, const GlobalShaderContext& context, const Matrix4x4f& view);
int RenderReplacementPassForQueue(SharedRendererScene& scene, Shader* replacement, const char* tagName, const GlobalShaderContext& context,
                                  const Matrix4x4f& view);
int RenderReplacementPassForList(const dynamic_array<RenderObjectData>& objects, SharedRendererScene& scene, Shader* replacement, ShaderTagID tag,
                                 const GlobalShaderContext& context, const Matrix4x4f& view);

// The depth and depth-normals step: the list drawn into the depth texture with the depth pass
// (unless skipDepth; the texture alone when it is standalone, else its colour with the camera
// target's depth) and into the depth-normals texture with the graphics settings' depth-normals
// shader by "RenderType", each only when the camera's depth-texture mode asks for it. Restore
// mode 1 sets the camera up again keeping its target's contents. Returns what it drew.
struct DepthAndDepthNormalsResult
{
    int depthItems = 0;
    int depthNormalsItems = 0;
};
DepthAndDepthNormalsResult RenderDepthAndDepthNormals(RenderLoopContext& context, RenderTexture* depthTexture, RenderTexture* depthNormalsTexture,
                                                      const dynamic_array<RenderObjectData>& objects, bool depthIsStandalone, bool skipDepth,
                                                      int32_t restoreMode, const GlobalShaderContext& shaderContext);
