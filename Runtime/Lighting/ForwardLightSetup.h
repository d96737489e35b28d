// The forward render loop's light decisions and constants: the cached shader record of a light,
// the ranking helpers (importance bias, attenuation), the per-object light block (main light,
// pixel lights, vertex lights, fades, harmonics) and the constants of the forward-base,
// forward-add and vertex-lit passes. Any thread that draws: each function writes only the block
// or the shader state it is given.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/AABB.h"
#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Math/Rect.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include <cstdint>

struct ActiveLight;
class ActiveLights;
class GfxDevice;
class SharedLightData;
struct LightProbeContext;
struct LightShaderData;
struct ShaderKeywordSet;
class ShaderPropertySheet;
class Texture;
struct BuiltinShaderParamValues;

// The light's LightShaderData from its render data, its colour in the project's colour space.
void PrepareLightShaderData(SharedLightData& light);

// 0 for automatic, +1000 for important, -1000 for not important lights.
float GetLightImportanceBias(int32_t renderMode);
// x = squared distance / squared range: 1 / (1 + 25x), fading linearly to 0 from x = 0.64 to 1.
float LightAttenuationWithFade(float x);
// Four lights at once, without the fade: 1 / (25 / r² · d² + 1).
void LightAttenuation4(const float distanceSquared[4], const float rangeSquared[4], float out[4]);

// An object's ranked light: its index in the camera's light set and its importance.
struct LightImportancePair
{
    int32_t index;
    float importance;
};

// The per-object settings of BuildForwardLightsBlock.
enum ForwardLightFlags : uint32_t
{
    kForwardLightLightmapped = 1u << 0,    // lights past the pixel lights are dropped
    kForwardLightVertexLit = 1u << 1,      // up to eight vertex lights, no harmonics
    kForwardLightProbeLit = 1u << 2,       // harmonics from the probes instead of the ambient
    kForwardLightNoAdditional = 1u << 3,   // the pass takes no additional pixel lights
    kForwardLightMainLightOnly = 1u << 4,  // nothing besides the main light, no fades
};

struct ForwardLightSettings
{
    uint32_t flags = 0;
    int32_t maxPixelLights = 4;
    const float* ambientSH = nullptr; // 27 floats; null: zero
};

// What the block reads of the object.
struct ForwardLightObject
{
    uint32_t layerMask = 1;
    AABB worldBounds;
    uint32_t lightProbeUsage = 0; // 1 blend probes, 2 proxy volume add the probe harmonics
    bool boundToSingleProbe = false;
    const float* probeSH = nullptr;        // 27 floats of the probe(s), null: none
    // Where a probe-lit object's baked light occlusion comes from: the probes and its sample (the
    // cell and weights, or the one probe's index when bound to a single probe). No probes: 1.
    const LightProbeContext* probes = nullptr;
    LightProbeSample probeSample;
};

typedef dynamic_array<uint8_t, alignof(ForwardLightsBlock)> ForwardLightBuffer;

// Appends one block; lights holds count pairs sorted by decreasing importance. Returns the
// block's offset in the buffer.
size_t BuildForwardLightsBlock(ForwardLightBuffer& buffer, const LightImportancePair* lights, int32_t count, const ActiveLights& set,
                               const ForwardLightObject& object, bool dropBakedLights, const ForwardLightSettings& settings, float shadowFade);
void ComputeLightOcclusionFactors(ForwardLightsBlock& block, int32_t count, const ForwardLightObject& object, float shadowFade);
void AddLightToSH(const AABB& objectBounds, const SharedLightData& light, float sh[27], float weight);

// Where the setups write: the device's built-in values, the pass keywords, the pass properties.
struct ForwardLightShaderState
{
    BuiltinShaderParamValues& builtins;
    ShaderKeywordSet& keywords;
    ShaderPropertySheet& properties;
};

void SetupForwardBaseLights(const ForwardLightsBlock& block, ForwardLightShaderState& state, const Texture* defaultSpotCookie,
                            const Texture* defaultPointCookie);
void SetupForwardAddLight(const ActiveLight& light, ForwardLightShaderState& state, const Texture* cookie, const Texture* defaultSpotCookie,
                          const Texture* defaultPointCookie, float colorMultiplier);
void SetupVertexLightsFromBlock(const ForwardLightsBlock& block, ForwardLightShaderState& state);
void SetupVertexLights(int32_t count, const LightShaderData* records, ForwardLightShaderState& state);
void ComputeWorldToLightMatrix(const SharedLightData& light, bool hasCookie, BuiltinShaderParamValues& builtins);
void SetLightKeywords(int32_t type, bool hasCookie, ShaderKeywordSet& keywords);
void SetLightColorAndCookie(const SharedLightData& light, const Texture* cookie, ForwardLightShaderState& state, const Texture* defaultSpotCookie,
                            const Texture* defaultPointCookie, float multiplier);

// The scissor of a light: the eye's normalized rectangle in pixels (rounded), optionally offset
// by the pixel rectangle's origin.
void SetScissorFromViewportRect(const Rectf* rects, bool useStereoEye, int32_t stereoEye, const RectInt& pixelRect, bool addOffset, GfxDevice& device);
void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device);
// The shadow code's reading of a light's stored shadow type as a switch: any type but 0
// (no shadows) casts.
bool IntToBool(int32_t value);
