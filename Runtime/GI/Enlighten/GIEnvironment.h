// What lights the realtime GI solver from outside the scene's surfaces: the environment as a
// small cube of linear RGB radiance captured from the render settings' ambient source (sky
// material, three colours, or one colour), the lights that take part in realtime GI, and the
// 128-bit change hashes of both, so that the per-frame step re-captures the environment and
// re-sends a light only when something the solver sees has changed. Main thread only.
#pragma once

#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Geometry/Hash128.h"
#include "Runtime/Math/Vector.h"

#include <cstdint>

class Light;
class Material;
class SharedLightData;

// The cube's face order (+X, -X, +Y, -Y, +Z, -Z): each face's view matrix has these three
// vectors as its rows and no translation.
extern const Vector3f kGICubeFaceBasis[6][3];

// The sky material's drawing: one face of the six-sided sky (face k drawn with pass k) and the
// whole sky sphere; the skybox's DrawSkyboxFace and DrawSkyboxSphere unless replaced. Without
// them a sky material draws nothing and the capture holds black.
struct GISkyboxDraws
{
    void (*drawFace)(Material& material, int32_t face) = nullptr;
    void (*drawSphere)(Material& material) = nullptr;
};
void SetGISkyboxDraws(const GISkyboxDraws& draws);
const GISkyboxDraws& GetGISkyboxDraws();

// Six faces of n x n float4 texels (R, G, B, A), face f from texel f x n x n. False (nothing
// written) for a null destination, a device that cannot render or no render target.
bool RenderEnvironmentCubemap(int32_t resolution, float* destination);
Hash128 ComputeEnvironmentHash();
// Appends the lights of the global light list that take part in realtime GI under the mode
// mask (0 collects nothing); returns how many.
uint32_t CollectRealtimeGILights(dynamic_array<Light*>& lights, uint32_t modeMask);
Hash128 ComputeLightHash(const Light& light);
// Null gives zero.
Hash128 ComputeMaterialHash(Material* material);
// The light's mode word as the collection tests it: 0x20002 for area lights, else its
// lightmapping mask (0x10001 when empty).
uint32_t GetLightGIModeWord(const SharedLightData& light);

// The direction towards the sun (the render settings' sun, else (0, 0, -1)).
Vector3f GetEnvironmentSunDirection();

// Channel conversions of the environment (the sRGB curve below 1, the 2.2 power above).
float GammaToLinear(float value);
float LinearToGamma(float value);
