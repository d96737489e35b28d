// The small per-node and per-light decisions the render loops share for baked lighting: which
// lightmap and shadow-mask keywords and textures a draw gets, the lightmap decode values, whether
// a node samples light probes, the soft-vegetation pass rule and the world matrix on the main
// device. Together they fix what shaders see of baked lighting.
//
// Threads: the keyword and property writes go to the pass state and the device given; a render
// job passes its own copy of the state and its own device.
#pragma once

#include <cstdint>

class GfxDevice;
class Matrix4x4f;
class SharedLightmapSettingsData;
class SharedLightData;
class SharedMaterialData;
struct GlobalShaderContext;
struct RenderNode;

// Lightmap indices 0xFFFE and 0xFFFF mean "none".
inline bool IsRealLightmapIndex(uint32_t index) { return index < 0xFFFE; }

// LIGHTMAP_ON, DIRLIGHTMAP_COMBINED and DYNAMICLIGHTMAP_ON with the node's lightmap textures
// ("orvex_Lightmap", "orvex_LightmapInd", "orvex_DynamicLightmap", "orvex_DynamicDirectionality").
void SetupLightmapShaderState(GfxDevice& device, const SharedLightmapSettingsData& lightmaps, uint32_t staticIndex, uint32_t dynamicIndex,
                              GlobalShaderContext& passState);
// The light's shadow-mask channel selector, SHADOWS_SHADOWMASK and LIGHTMAP_SHADOW_MIXING, and
// "orvex_ShadowMask" (the node's baked mask, or white).
void SetupShadowMaskShaderState(GfxDevice& device, bool shadowMaskMode, const SharedLightData& light, const SharedLightmapSettingsData& lightmaps,
                                uint32_t staticIndex, GlobalShaderContext& passState);
// The G-buffer's shadow-mask state (no light of its own): SHADOWS_SHADOWMASK when the G-buffer
// has its shadow-mask target, and "orvex_ShadowMask" the node's baked mask (white without one).
void SetupGBufferShadowMaskShaderState(GfxDevice& device, bool on, const SharedLightmapSettingsData* lightmaps, uint32_t staticIndex,
                                       GlobalShaderContext& passState);
// "orvex_Lightmap_HDR" and "orvex_DynamicLightmap_HDR", once per camera render.
void SetLightmapDecodeProperties(const float lightmapDecode[4], const float dynamicLightmapDecode[4], GlobalShaderContext& passState);

// Blended or volume probes with the probe flag, or the node's own probe sample (bit 13) with
// that flag; never for a lightmapped node.
bool NodeSamplesLightProbes(const RenderNode& node, bool probesEnabled, bool ownSampleEnabled);

// The current quality level's soft vegetation; a pass marked soft-vegetation-only draws only
// with it.
bool GetSoftVegetation();
bool IsPassAllowedBySoftVegetation(int32_t passIndex, const SharedMaterialData& material);
// The same rule over a pass's flags, for a loop that read the quality level once per camera.
bool PassFlagsAllowedBySoftVegetation(uint32_t passFlags, bool softVegetation);

// Forwards to the main device (nothing before the device exists).
void SetWorldMatrixAndTypeOnDevice(const Matrix4x4f& matrix, uint32_t transformType);
