// What the render loops and camera rendering share to draw: built-in vector and matrix access
// and the application of a shader pass with a material's keywords and values (the draws go
// through the batcher, Runtime/RenderLoops/BatchRenderer.h). Private to the rendering library;
// used on the thread that records rendering.
#pragma once

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"

#include <cstring>

namespace renderjob_detail
{
// The built-in vector index of a name (resolved once; -1 when the table lacks it).
inline int BuiltinVector(const char* name)
{
    int index = -1;
    return FindBuiltinVectorParam(name, &index) ? index : -1;
}

inline void SetBuiltinVector(GfxDevice& device, int index, float x, float y, float z, float w)
{
    if (index < 0)
        return;
    float* v = device.GetBuiltinParamValues().GetVector(index);
    v[0] = x;
    v[1] = y;
    v[2] = z;
    v[3] = w;
}

inline int BuiltinMatrix(const char* name)
{
    int index = -1;
    return FindBuiltinMatrixParam(name, &index) ? index : -1;
}

inline void SetBuiltinMatrix(GfxDevice& device, int index, const Matrix4x4f& m)
{
    if (index >= 0)
        device.GetBuiltinParamValues().GetMatrix(index) = m;
}

// The seven shader vectors of 27 spherical-harmonics coefficients (nine per colour channel):
// "orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr", "orvex_SHBg", "orvex_SHBb", "orvex_SHC".
constexpr const char* kSHVectorNames[7] = { "orvex_SHAr", "orvex_SHAg", "orvex_SHAb", "orvex_SHBr", "orvex_SHBg", "orvex_SHBb", "orvex_SHC" };
inline void SphericalHarmonicsToVectors(const float sh[27], float out[7][4])
{
    SphericalHarmonicsL2 harmonics;
    std::memcpy(harmonics.sh, sh, sizeof(harmonics.sh));
    Vector4f vectors[7];
    harmonics.GetShaderConstants(vectors);
    for (int i = 0; i < 7; ++i)
    {
        const float v[4] = { vectors[i].x, vectors[i].y, vectors[i].z, vectors[i].w };
        std::memcpy(out[i], v, sizeof(v));
    }
}

// Applies a pass for a material slot: the material's keywords join the context's for the call.
// Returns the vertex variant's channel mask, or -1 when the pass cannot draw.
// The chosen variants go to chosen when given.
inline int32_t ApplyMaterialPass(ShaderLab::Pass& pass, const SharedMaterialData& material, Shader* shader, GlobalShaderContext& context,
                                 ShaderLab::SubProgram** chosen = nullptr)
{
    const ShaderKeywordSet saved = context.keywords;
    context.keywords.Union(material.keywords);
    ShaderLab::SubProgram* own[ShaderLab::kStageCount];
    const int32_t channels = pass.ApplyPass(material.stateKey, &material.properties, context, shader, nullptr, chosen != nullptr ? chosen : own);
    context.keywords = saved;
    return channels;
}

} // namespace renderjob_detail
