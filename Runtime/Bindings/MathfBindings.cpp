// OrvexEngine.Mathf: colour-space conversion of one channel and two-dimensional Perlin noise.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Terrain/PerlinNoise.h"

#include <cmath>

namespace mathf_bindings
{
float GammaToLinearSpace(float v)
{
    if (v <= 0.04045f)
        return v / 12.92f;
    if (v < 1.0f)
        return std::pow((v + 0.055f) / 1.055f, 2.4f);
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 2.2f);
}

float LinearToGammaSpace(float v)
{
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return v * 12.92f;
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.4166667f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    return std::pow(v, 0.45454547f);
}

// The plane noise mapped to about 0..1 (negative coordinates are mirrored by the noise itself).
float PerlinNoise(float x, float y) { return (PerlinNoise2D(x, y) + 0.69f) / 1.483f; }
} // namespace mathf_bindings

void RegisterMathfBindings()
{
    using namespace mathf_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Mathf::GammaToLinearSpace", GammaToLinearSpace),
        BINDING("OrvexEngine.Mathf::LinearToGammaSpace", LinearToGammaSpace),
        BINDING("OrvexEngine.Mathf::PerlinNoise", PerlinNoise),
    };
    RegisterBindingTable(entries);
}
