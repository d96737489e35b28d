// The screen-space shadow mask: a directional light's cascaded shadow map is not sampled by every
// lit object; a full-screen pass first reads the camera's depth texture and the map and writes
// each pixel's shadow attenuation into a temporary render texture, which the lit passes sample
// under SHADOWS_SCREEN. Here: that pass, the cascade constants it and the lit passes read, the
// shadow keyword rules every light shares, the shadow fade values and the capability tests that
// tell the camera whether the mask can be made.
//
// Main thread (the render loops).
#pragma once

#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Camera;
class RenderTexture;
class SharedLightData;
struct GlobalShaderContext;
struct ShadowViewInfo;

extern const char* const kScreenSpaceShadowsDisabled;

// Sets or clears SHADOWS_SOFT, SHADOWS_SPLIT_SPHERES and exactly one of SHADOWS_DEPTH,
// SHADOWS_SCREEN (screenSpace), SHADOWS_CUBE (a point light); the other keywords stay.
void SetShadowKeywords(GlobalShaderContext& keywordState, int32_t lightType, int32_t shadowType, int32_t shadowProjection, bool screenSpace,
                       bool softAllowed);
// Clears the six shadow keywords (bits 5-10) and nothing else.
void ClearShadowKeywords(GlobalShaderContext& keywordState);

// The cascade constants ("orvex_WorldToShadow1"-"3", the split distances and spheres, the cascade
// scales) on the main device, and SHADOWS_SINGLE_CASCADE for fewer than two cascades.
void SetCascadeShaderConstants(const Matrix4x4f worldToShadow[4], int32_t cascadeCount, const float splitDistances[5], const Vector4f splitSpheres[4],
                               GlobalShaderContext& keywordState);

bool SoftShadowsAllowed(int32_t qualityShadows, float qualityShadowDistance);
// Comparison sampling of shadow maps, render textures and non-power-of-two render textures.
bool ScreenSpaceShadowsSupported();

// centre: the cull-sphere centre with w 1 when the view uses the sphere (else w 0); distance: the
// shadow distance; radius: the sphere's radius, or the shadow distance without it.
void GetShadowFadeCenterAndRadius(const ShadowViewInfo& view, Vector4f& center, float& distance, float& radius);
// "_LightShadowData": (1 - strength, far clip / distance, 5 / distance, 1 - 5 radius / distance),
// or (1 - strength, +infinity, 0, 1) without a fade radius.
Vector4f ComputeLightShadowData(const Camera& camera, float strength, float distance, float radius);

// Whether the camera draws straight into the VR device's eye textures (then the eye textures size
// the mask, and the caller keeps the shadow map).
bool CameraRendersIntoEyeTextures(const Camera& camera);

// The mask of a directional light's map (released to the temporary pool here unless the camera
// renders into the eye textures), or null when the built-in shader is switched off. The mask is
// left as the active render target; the caller releases it.
RenderTexture* ResolveScreenSpaceShadows(Camera& camera, SharedLightData& light, RenderTexture* shadowMap, int32_t shadowType, int32_t shadowProjection,
                                         GlobalShaderContext& keywordState, uint32_t renderTargetFlags);
// Forgets the mask material (the static clean-up runs it at shutdown; tests between runs).
void CleanupScreenSpaceShadowMaterial();
