/*
 * Sorts the lights that reach an object into one main light, per-pixel lights, per-vertex lights
 * and a spherical-harmonics remainder, then turns that split into shader state.
 * PrepareLightShaderData must run first, since the later setup functions read the colour it stores
 * in m_ShaderData. BuildForwardLightsBlock appends one block per object to a shared buffer, with
 * the pixel lights first, the vertex lights after them and one occlusion factor for each.
 * SetupForwardBaseLights, SetupForwardAddLight and SetupVertexLightsFromBlock then write lights
 * into the built-in parameters, keywords and texture properties of a ForwardLightShaderState.
 * Lights at the edge of a budget are split by importance, so they fade between categories instead
 * of popping.
 */
#include "Runtime/Lighting/ForwardLightSetup.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Lighting/LightProbeContext.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Textures/Texture.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace forwardlightsetup_detail
{
// Spelled out rather than LinearToGammaSpace: the shader record keeps its own exponents.
float ToGammaForShader(float v)
{
    // Negative input is cut to 0 here, so pow below never sees a negative base.
    if (v <= 0.0f)
        return 0.0f;
    if (v <= 0.0031308f)
        return 12.92f * v;
    // An input of 0.5 gives about 0.735.
    if (v < 1.0f)
        return 1.055f * std::pow(v, 0.41666669f) - 0.055f;
    if (v == 1.0f)
        return 1.0f;
    // Colours brighter than 1 are not clamped; they follow a plain power curve without the offset,
    // so 2.0 gives about 1.37.
    return std::pow(v, 0.45454547f);
}
} // namespace forwardlightsetup_detail

using namespace forwardlightsetup_detail;

// Refreshes the light's cached shader record from its final colour, type and transform. It has to
// run again after any of these change, because the setup functions read the record and not the
// light's own colour.
void PrepareLightShaderData(SharedLightData& light)
{
    LightShaderData& data = light.m_ShaderData;
    ColorRGBA color = light.m_FinalColor;
    // Only colour space 1 takes the colour as it is; otherwise red, green and blue are converted,
    // and alpha is left alone.
    if (GetColorSpace() != 1)
        color = ColorRGBA(ToGammaForShader(color.r), ToGammaForShader(color.g), ToGammaForShader(color.b), color.a);
    data.type = light.m_Type;
    data.color = color;
    const Vector3f position = light.GetWorldPosition();
    const Vector3f forward = light.GetForward();
    switch (light.m_Type)
    {
    case kLightSpot:
    case kLightPoint:
        data.position = Vector4f(position.x, position.y, position.z, 1.0f);
        data.spotDirection = light.m_Type == kLightSpot ? Vector4f(forward.x, forward.y, forward.z, 0.0f) : Vector4f(1, 0, 0, 0);
        data.range = light.m_Range;
        // With distance d the falloff is 1 / (1 + attenuation * d * d). A range of 10 gives 0.25,
        // so at the full range the light still has 1/26 of its strength.
        data.attenuation = 25.0f / (light.m_Range * light.m_Range);
        // A spot angle of -1 marks a light without a cone; SetupVertexLights tests for an angle
        // above 0.
        data.spotAngle = light.m_Type == kLightSpot ? light.m_SpotAngle : -1.0f;
        break;
    case kLightDirectional:
        // For a directional light the position holds the forward direction, with w = 0. It points
        // away from the light, so SetupVertexLights negates it after the view transform.
        data.position = Vector4f(forward.x, forward.y, forward.z, 0.0f);
        data.spotDirection = Vector4f(1, 0, 0, 0);
        data.range = light.m_Range;
        data.attenuation = 0.0f;
        data.spotAngle = -1.0f;
        break;
    case kLightArea:
        // Area lights update only type, colour and range; the other members of the record keep
        // their former values.
        data.range = light.m_AreaLightRange;
        break;
    default:
        ErrorStringObject("Unsupported light type", light.m_OwnerInstanceID);
        data.range = light.m_Range;
        break;
    }
}

// The bias of 1000 matches the limit in FadeApplies, which refuses to fade where the neighbouring
// importances lie 1000 or more apart.
float GetLightImportanceBias(int32_t renderMode)
{
    if (renderMode == kLightRenderModeImportant)
        return 1000.0f;
    if (renderMode == kLightRenderModeNotImportant)
        return -1000.0f;
    return 0.0f;
}

// Here x takes the place of squared distance over squared range in the LightAttenuation4 formula.
// The plain curve holds up to 0.64, which is 80% of the range, and is then scaled linearly down to
// 0 at x = 1. At x = 0.82 the curve gives about 0.0465 and the fade halves it to about 0.023.
float LightAttenuationWithFade(float x)
{
    const float a = 1.0f / (1.0f + 25.0f * x);
    if (x < 0.64000005f)
        return a;
    if (x <= 1.0f)
        return a * ((x - 0.64000005f) / -0.35999995f + 1.0f);
    return 0.0f;
}

// Computes the falloff for four lights without the end fade, so a light exactly at its range still
// yields 1/26 instead of 0.
void LightAttenuation4(const float distanceSquared[4], const float rangeSquared[4], float out[4])
{
    for (int i = 0; i < 4; ++i)
        out[i] = 1.0f / (25.0f / rangeSquared[i] * distanceSquared[i] + 1.0f);
}

// ---- Per-object light blocks ---------------------------------------------------------------
namespace forwardlightsetup_detail
{
enum
{
    // These are keyword indices. The five light-type values must stay contiguous from kKeywordSpot
    // to kKeywordPointCookie, because the code that clears them loops over that range.
    kKeywordSpot = 0,
    kKeywordDirectional = 1,
    kKeywordDirectionalCookie = 2,
    kKeywordPoint = 3,
    kKeywordPointCookie = 4,
    kKeywordVertexLight = 20,
};
constexpr int kMaxForwardVertexLights = 4;
constexpr int kMaxVertexLitLights = 8;

float Clamp01(float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); }

// Tells how far the entry at the cut stands above the next one, relative to the span between its
// two neighbours. Importances 3, 2, 1 give about 0.5; if the entry sinks to the level of the next
// one the result is 0, so it has faded out by the time the two change places. The 0.001 keeps the
// divisor from being zero when the neighbours are equal.
float FadeBetween(const float* imp, int32_t at)
{
    return Clamp01((imp[at] - imp[at + 1]) / (imp[at - 1] - imp[at + 1] + 0.001f));
}

// A fade needs a neighbour on each side. The index checks come first, so an index of -1, meaning
// no light at the cut, never reaches the array.
bool FadeApplies(const float* imp, int32_t at, int32_t n) { return at >= 1 && at < n - 1 && imp[at - 1] - imp[at + 1] < 1000.0f; }

void SetVector(BuiltinShaderParamValues& builtins, const char* name, const Vector4f& v)
{
    // A name that is not a built-in vector is skipped silently.
    int index = 0;
    if (FindBuiltinVectorParam(name, &index))
    {
        float* out = builtins.GetVector(index);
        out[0] = v.x;
        out[1] = v.y;
        out[2] = v.z;
        out[3] = v.w;
    }
}
void SetIndexedVector(BuiltinShaderParamValues& builtins, const char* prefix, int i, const Vector4f& v)
{
    char name[40];
    std::snprintf(name, sizeof(name), "%s%d", prefix, i);
    SetVector(builtins, name, v);
}
Vector4f ColorVector(const ColorRGBA& c, float m) { return Vector4f(c.r * m, c.g * m, c.b * m, c.a * m); }

const Matrix4x4f& ViewMatrix(const BuiltinShaderParamValues& builtins) { return builtins.GetMatrix(kBuiltinMatrixView); }

Texture* CookieOf(const ActiveLight& light) { return light.hasCookie ? static_cast<Texture*>(light.lightData->m_Cookie) : nullptr; }
} // namespace forwardlightsetup_detail

// Adds one light to the 27 coefficients already in sh, so the caller must initialise them. A local
// light is treated as a directional one shining from its position towards the centre of the
// bounds.
void AddLightToSH(const AABB& objectBounds, const SharedLightData& light, float sh[27], float weight)
{
    Vector3f direction;
    ColorRGBA color = light.m_FinalColor;
    if (light.m_Type == kLightDirectional)
        direction = -light.GetForward();
    else
    {
        const Vector3f delta = light.GetWorldPosition() - objectBounds.m_Center;
        const float distanceSquared = SqrMagnitude(delta);
        // A light practically at the centre has no usable direction; the zero vector avoids
        // dividing by a length near zero.
        direction = distanceSquared > 1e-5f ? delta / std::sqrt(distanceSquared) : Vector3f(0, 0, 0);
        const float range = light.GetCullingRange();
        const float rangeSquared = range * range;
        const float extentSquared = SqrMagnitude(objectBounds.m_Extent);
        // Using the larger of distance and extent keeps a light inside a big object from lighting
        // all of it at full strength. With range 10, squared distance 16 and squared extent 4 the
        // factor is 1 / (1 + 0.25 * 16) = 0.2.
        float a = 1.0f / (1.0f + (25.0f / rangeSquared) * std::max(distanceSquared, extentSquared));
        // An object larger than the light's range is dimmed further: squared extent 400 against
        // squared range 100 multiplies the factor by another 0.25.
        if (extentSquared > rangeSquared)
            a *= rangeSquared / extentSquared;
        color = ColorRGBA(color.r * a, color.g * a, color.b * a, color.a * a);
    }
    SphericalHarmonicsL2 harmonics;
    std::memcpy(harmonics.sh, sh, sizeof(harmonics.sh));
    harmonics.AddDirectionalLight(direction, ColorRGBA(color.r * weight, color.g * weight, color.b * weight, color.a * weight));
    std::memcpy(sh, harmonics.sh, sizeof(harmonics.sh));
}

// Fills the main light's factor and the first count entries of the factor array, which runs
// parallel to the light pointers. A missing light, a light without a probe occlusion index or an
// object without probes gets 1, meaning unoccluded.
void ComputeLightOcclusionFactors(ForwardLightsBlock& block, int32_t count, const ForwardLightObject& object, float shadowFade)
{
    auto factor = [&](const ActiveLight* light) -> float
    {
        if (light == nullptr || light->probeOcclusionLightIndex < 0 || object.probes == nullptr)
            return 1.0f;
        // A single probe's value is taken as baked; a blend over the cell fades with the shadows.
        if (object.boundToSingleProbe)
            return object.probes->GetProbeLightOcclusion(object.probeSample.tetrahedronIndex, light->probeOcclusionLightIndex);
        // A baked value of 0.3 with a shadow fade of 0.5 gives 0.8; a fade of 1 removes the
        // occlusion entirely.
        return Clamp01(object.probes->GetLightOcclusion(object.probeSample, light->probeOcclusionLightIndex) + shadowFade);
    };
    block.mainLightOcclusion = factor(block.mainLight);
    const ActiveLight* const* lights = block.GetLights();
    float* factors = const_cast<float*>(block.GetOcclusionFactors());
    for (int32_t i = 0; i < count; ++i)
        factors[i] = factor(lights[i]);
}

// Returns the block's byte offset in the buffer, not a pointer, because a later append may move
// the storage. The block stores pointers to entries of set, so set must stay alive and unmoved
// while the block is in use.
size_t BuildForwardLightsBlock(ForwardLightBuffer& buffer, const LightImportancePair* lights, int32_t count, const ActiveLights& set,
                               const ForwardLightObject& object, bool dropBakedLights, const ForwardLightSettings& settings, float shadowFade)
{
    const uint32_t flags = settings.flags;
    const bool vertexLit = (flags & kForwardLightVertexLit) != 0;
    const bool probeLit = (flags & kForwardLightProbeLit) != 0;
    dynamic_array<LightImportancePair> kept(kMemTempJobAlloc);
    // Vertex-lit objects keep their baked lights. From here on lights and count refer to the
    // filtered copy, so kept has to live until the end of the function.
    if (!vertexLit && dropBakedLights)
    {
        kept.reserve(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
            if (!set[static_cast<size_t>(lights[i].index)].IsBaked())
                kept.push_back(lights[i]);
        lights = kept.data();
        count = static_cast<int32_t>(kept.size());
    }
    // Taken after the filtering, so that position i here is the same light as lights[i].
    dynamic_array<float> importance(kMemTempJobAlloc);
    importance.resize_uninitialized(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        importance[i] = lights[i].importance;
    const float* imp = importance.data();

    ForwardLightsBlock head{};
    head.mainLight = nullptr;
    head.mainLightOcclusion = head.lastAdditionalLightFade = head.lastVertexLightFade = 1.0f;
    const ActiveLight* pixel[64];
    const ActiveLight* vertex[kMaxVertexLitLights + 1];
    int32_t P = 0, V = 0;
    dynamic_array<const ActiveLight*> pixelOverflow(kMemTempJobAlloc); // important lights past the array
    auto addPixel = [&](const ActiveLight* light)
    {
        // P counts every pixel light, including those in the overflow list. Lights marked
        // important ignore maxPixelLights, so P can exceed both that limit and the array.
        if (P < 64)
            pixel[P] = light;
        else
            pixelOverflow.push_back(light);
        ++P;
    };

    if (vertexLit)
    {
        // A vertex-lit object takes the first eight lights of the list as they come, with no main
        // light, harmonics or fades; P stays 0, so its lights start at index 0 of the block.
        V = std::min(count, kMaxVertexLitLights);
        for (int32_t i = 0; i < V; ++i)
            vertex[i] = &set[static_cast<size_t>(lights[i].index)];
    }
    else
    {
        // The set's main light sits at index 0. It is taken only if its culling mask includes the
        // object's layer and it has no cookie; otherwise the loop below may promote another
        // directional light.
        if (set.hasMainLight && set.size() > 0 && (object.layerMask & set[0].cullingMask) != 0 && !set[0].hasCookie)
            head.mainLight = &set[0];
        // Probe-lit objects skip the ambient term here and have their probe coefficients added at
        // the end instead.
        if (!probeLit && settings.ambientSH != nullptr)
            std::memcpy(head.sh, settings.ambientSH, sizeof(head.sh));
        if ((flags & kForwardLightMainLightOnly) == 0)
        {
            // List position of the automatic light that used up the pixel budget. It stays -1 when
            // the budget was never reached or an important light filled the last place, and then
            // no pixel fade takes place.
            int32_t e = -1;
            for (int32_t i = 0; i < count; ++i)
            {
                const int32_t index = lights[i].index;
                if (index == 0 && head.mainLight != nullptr)
                    continue;
                const ActiveLight& light = set[static_cast<size_t>(index)];
                if (head.mainLight == nullptr && light.renderMode != kLightRenderModeNotImportant && light.type == kLightDirectional && !light.hasCookie)
                {
                    head.mainLight = &light;
                    continue;
                }
                // Automatic lights stop at the budget, important ones do not. With
                // kForwardLightNoAdditional set, even these lights go on to the vertex or
                // harmonics path.
                const bool wantsPixel = light.renderMode == kLightRenderModeImportant || (light.renderMode == kLightRenderModeAuto && P < settings.maxPixelLights);
                if (wantsPixel && (flags & kForwardLightNoAdditional) == 0)
                {
                    addPixel(&light);
                    if (P == settings.maxPixelLights && light.renderMode != kLightRenderModeImportant)
                        e = i;
                }
                else if ((flags & kForwardLightLightmapped) == 0)
                {
                    // The vertex slots carry only positions, so directional lights go to the
                    // harmonics, as do local lights once the four slots are full.
                    if (light.type == kLightDirectional || V >= kMaxForwardVertexLights)
                        AddLightToSH(object.worldBounds, *light.lightData, head.sh, 1.0f);
                    else
                        vertex[V++] = &light;
                }
            }
            const int32_t v0 = V;
            bool inserted = false;
            if (FadeApplies(imp, e, count))
            {
                // The last pixel light keeps this share, and the rest is handed to a cheaper path
                // so that the total stays constant: a share of 0.7 leaves 0.3 for the harmonics or
                // vertex slot 0. Lightmapped objects get no such remainder.
                head.lastAdditionalLightFade = FadeBetween(imp, e);
                if ((flags & kForwardLightLightmapped) == 0)
                {
                    const ActiveLight& light = set[static_cast<size_t>(lights[e].index)];
                    if (light.type == kLightDirectional)
                        AddLightToSH(object.worldBounds, *light.lightData, head.sh, 1.0f - head.lastAdditionalLightFade);
                    else
                    {
                        // The faded pixel light carries on per vertex with the other share.
                        for (int32_t k = std::min(V, kMaxForwardVertexLights - 1); k > 0; --k)
                            vertex[k] = vertex[k - 1];
                        // Slot 0 is the place where SetupForwardBaseLights applies the remaining
                        // share, so the faded light must go first. When the slots were already
                        // full, the shift drops the fourth light.
                        vertex[0] = &light;
                        V = std::min(V + 1, kMaxForwardVertexLights);
                        inserted = true;
                    }
                }
            }
            if (V >= 1)
            {
                // Inserting into a full list has dropped its last light, so the one now last is a
                // step earlier: with P = 4 and v0 = 4, the position is 6 instead of 7.
                const int32_t j = (inserted && v0 == kMaxForwardVertexLights) ? P + v0 - 2 : P + v0 - 1;
                if (FadeApplies(imp, j, count))
                    head.lastVertexLightFade = FadeBetween(imp, j);
            }
        }
    }
    // Both counts must be set before GetSize is called, since the block's size depends on how many
    // lights follow the header.
    head.additionalLightCount = P;
    head.vertexLightCount = V;

    const size_t alignment = alignof(ForwardLightsBlock);
    // Rounds the end of the buffer up to the block's alignment; with an alignment of 8, a size of
    // 100 becomes offset 104.
    const size_t offset = (buffer.size() + alignment - 1) / alignment * alignment;
    // The resize may move the buffer and leaves the new bytes uninitialised, so the block's
    // address is taken afterwards and header, pointers and factors are all written below.
    buffer.resize_uninitialized(offset + head.GetSize());
    ForwardLightsBlock& block = *reinterpret_cast<ForwardLightsBlock*>(buffer.data() + offset);
    std::memcpy(&block, &head, sizeof(head));
    const ActiveLight** pointers = const_cast<const ActiveLight**>(block.GetLights());
    for (int32_t i = 0; i < P; ++i)
        pointers[i] = i < 64 ? pixel[i] : pixelOverflow[static_cast<size_t>(i - 64)];
    for (int32_t i = 0; i < V; ++i)
        pointers[P + i] = vertex[i];
    float* factors = const_cast<float*>(block.GetOcclusionFactors());
    for (int32_t i = 0; i < P + V; ++i)
        factors[i] = 1.0f;
    // Without probe lighting the factors stay at 1. The probe coefficients are added, not copied,
    // because block.sh may already hold lights that AddLightToSH put there.
    if (probeLit)
    {
        if (!vertexLit && (object.lightProbeUsage == 1 || object.lightProbeUsage == 2) && object.probeSH != nullptr)
            for (int i = 0; i < 27; ++i)
                block.sh[i] += object.probeSH[i];
        ComputeLightOcclusionFactors(block, P + V, object, shadowFade);
    }
    return offset;
}

void SetLightKeywords(int32_t type, bool hasCookie, ShaderKeywordSet& keywords)
{
    // All five are cleared first, so that a keyword from the previously set up light cannot remain
    // beside the new one. Spot lights use the same keyword with or without a cookie, and other
    // types leave all five off.
    for (int32_t k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        keywords.Disable(k);
    if (type == kLightSpot)
        keywords.Enable(kKeywordSpot);
    else if (type == kLightDirectional)
        keywords.Enable(hasCookie ? kKeywordDirectionalCookie : kKeywordDirectional);
    else if (type == kLightPoint)
        keywords.Enable(hasCookie ? kKeywordPointCookie : kKeywordPoint);
}

// Builds the matrix that takes a world position into the light's lookup space. The rightmost
// factor applies first: world to light, then scale, then the offset or projection.
void ComputeWorldToLightMatrix(const SharedLightData& light, bool hasCookie, BuiltinShaderParamValues& builtins)
{
    int index = 0;
    if (!FindBuiltinMatrixParam("orvex_WorldToLight", &index))
        return;
    Matrix4x4f scale;
    const float inverseRange = 1.0f / light.m_Range;
    switch (light.m_Type)
    {
    case kLightPoint:
        // Light-space positions are divided by the range, so a point 5 units away from a light of
        // range 10 ends up at length 0.5.
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        builtins.GetMatrix(index) = scale * light.m_WorldToLight;
        break;
    case kLightDirectional:
    {
        // Only a cookie needs this matrix for a directional light; without one the parameter keeps
        // its former value.
        if (!hasCookie)
            return;
        const float inverseSize = 1.0f / light.m_CookieSize;
        Matrix4x4f translate;
        // Moves the cookie's centre to 0.5: with a cookie size of 10, light-space x from -5 to 5
        // maps to 0 to 1. The z scale of 0 flattens depth.
        translate.SetTranslate(Vector3f(0.5f, 0.5f, 0.0f));
        scale.SetScale(Vector3f(inverseSize, inverseSize, 0.0f));
        builtins.GetMatrix(index) = translate * scale * light.m_WorldToLight;
        break;
    }
    case kLightSpot:
    {
        Matrix4x4f projection;
        projection.SetIdentity();
        projection.Get(3, 0) = 0.0f;
        projection.Get(3, 1) = 0.0f;
        // Makes w proportional to depth, so that dividing by w gives x * cotangent / (2 * z). With
        // a cotangent of 1, a point at x = z comes out at 0.5.
        projection.Get(3, 2) = 2.0f / light.m_SpotCotangent;
        projection.Get(3, 3) = 0.0f;
        scale.SetScale(Vector3f(inverseRange, inverseRange, inverseRange));
        builtins.GetMatrix(index) = projection * scale * light.m_WorldToLight;
        break;
    }
    default:
        break;
    }
}

void SetLightColorAndCookie(const SharedLightData& light, const Texture* cookie, ForwardLightShaderState& state, const Texture* defaultSpotCookie,
                            const Texture* defaultPointCookie, float multiplier)
{
    SetVector(state.builtins, "_LightColor0", ColorVector(light.m_ShaderData.color, multiplier));
    const Texture* texture = cookie;
    // Spot and point lights without a cookie fall back to the default texture of their type. A
    // directional light has no default, so the texture property is then left as it was.
    if (texture == nullptr)
        texture = light.m_Type == kLightSpot ? defaultSpotCookie : (light.m_Type == kLightPoint ? defaultPointCookie : nullptr);
    if (texture != nullptr)
        state.properties.SetTexture(FastPropertyName("_LightTexture0"), texture);
}

// Sets up the base pass: up to four vertex lights packed by component, with one vector each for x,
// y, z and attenuation, and then the main light.
void SetupForwardBaseLights(const ForwardLightsBlock& block, ForwardLightShaderState& state, const Texture* defaultSpotCookie,
                            const Texture* defaultPointCookie)
{
    const int32_t P = block.additionalLightCount;
    const int32_t V = std::min<int32_t>(block.vertexLightCount, kMaxForwardVertexLights);
    const ActiveLight* const* lights = block.GetLights();
    const float* factors = block.GetOcclusionFactors();
    // Unused slots keep an attenuation of 1 and a black colour, so they add nothing.
    Vector4f x(0, 0, 0, 0), y(0, 0, 0, 0), z(0, 0, 0, 0), atten(1, 1, 1, 1);
    Vector4f colors[kMaxForwardVertexLights] = { Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0), Vector4f(0, 0, 0, 0) };
    for (int32_t i = 0; i < V; ++i)
    {
        const SharedLightData& light = *lights[P + i]->lightData;
        const Vector3f position = light.GetWorldPosition();
        x[i] = position.x;
        y[i] = position.y;
        z[i] = position.z;
        const float range = light.GetCullingRange();
        atten[i] = 25.0f / (range * range);
        float f = 1.0f;
        // Slot 0 takes what the last pixel light gave up: a fade of 0.75 there leaves 0.25 here.
        // This check comes first, so with a single vertex light the pixel remainder wins over
        // lastVertexLightFade.
        if (i == 0 && block.lastAdditionalLightFade != 1.0f)
            f = 1.0f - block.lastAdditionalLightFade;
        else if (i == V - 1)
            f = block.lastVertexLightFade;
        colors[i] = ColorVector(light.m_ShaderData.color, factors[P + i] * f);
    }
    if (V >= 1)
    {
        SetVector(state.builtins, "orvex_4LightPosX0", x);
        SetVector(state.builtins, "orvex_4LightPosY0", y);
        SetVector(state.builtins, "orvex_4LightPosZ0", z);
        SetVector(state.builtins, "orvex_4LightAtten0", atten);
        for (int i = 0; i < kMaxForwardVertexLights; ++i)
            SetIndexedVector(state.builtins, "orvex_LightColor", i, colors[i]);
        state.keywords.Enable(kKeywordVertexLight);
    }
    else
        state.keywords.Disable(kKeywordVertexLight);

    if (const ActiveLight* main = block.mainLight)
    {
        const SharedLightData& light = *main->lightData;
        const Vector3f forward = light.GetForward();
        // The shader receives the direction towards the light, hence the negated forward; w = 0
        // marks a direction and w = 1 a position.
        SetVector(state.builtins, "_WorldSpaceLightPos0", Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
        ComputeWorldToLightMatrix(light, main->hasCookie, state.builtins);
        SetLightKeywords(light.m_Type, main->hasCookie, state.keywords);
        SetLightColorAndCookie(light, CookieOf(*main), state, defaultSpotCookie, defaultPointCookie, block.mainLightOcclusion);
    }
    else
    {
        // With no main light the pass still runs, so a black colour replaces whatever the previous
        // object left behind.
        SetVector(state.builtins, "_WorldSpaceLightPos0", Vector4f(0, 0, 0, 0));
        SetVector(state.builtins, "_LightColor0", Vector4f(0, 0, 0, 0));
    }
}

// Sets up one additional light. The cookie argument, and not the entry's hasCookie, chooses the
// keyword and the matrix, so a caller can draw the light without its cookie by passing null.
void SetupForwardAddLight(const ActiveLight& entry, ForwardLightShaderState& state, const Texture* cookie, const Texture* defaultSpotCookie,
                          const Texture* defaultPointCookie, float colorMultiplier)
{
    const SharedLightData& light = *entry.lightData;
    if (light.m_Type == kLightDirectional)
    {
        const Vector3f forward = light.GetForward();
        SetVector(state.builtins, "_WorldSpaceLightPos0", Vector4f(-forward.x, -forward.y, -forward.z, 0.0f));
    }
    else
    {
        const Vector3f position = light.GetWorldPosition();
        SetVector(state.builtins, "_WorldSpaceLightPos0", Vector4f(position.x, position.y, position.z, 1.0f));
    }
    ComputeWorldToLightMatrix(light, cookie != nullptr, state.builtins);
    SetLightKeywords(light.m_Type, cookie != nullptr, state.keywords);
    SetLightColorAndCookie(light, cookie, state, defaultSpotCookie, defaultPointCookie, colorMultiplier);
}

// Expects a block built with the vertex-lit flag: it reads from index 0, where other blocks hold
// their pixel lights. Colours are scaled in local copies, so the shared light data stays
// unchanged.
void SetupVertexLightsFromBlock(const ForwardLightsBlock& block, ForwardLightShaderState& state)
{
    const int32_t count = std::min<int32_t>(block.vertexLightCount, kMaxVertexLitLights);
    LightShaderData records[kMaxVertexLitLights];
    const ActiveLight* const* lights = block.GetLights();
    const float* factors = block.GetOcclusionFactors();
    for (int32_t i = 0; i < count; ++i)
    {
        records[i] = lights[i]->lightData->m_ShaderData;
        const float m = lights[i]->intensityMultiplier * factors[i];
        ColorRGBA& c = records[i].color;
        c = ColorRGBA(c.r * m, c.g * m, c.b * m, 1.0f);
    }
    SetupVertexLights(count, records, state);
}

// Writes up to eight lights in view space, so the view matrix in state.builtins must be current
// before the call.
void SetupVertexLights(int32_t count, const LightShaderData* records, ForwardLightShaderState& state)
{
    count = std::min<int32_t>(count, kMaxVertexLitLights);
    const Matrix4x4f& view = ViewMatrix(state.builtins);
    bool anySpot = false, anyLocal = false;
    for (int32_t i = 0; i < count; ++i)
    {
        const LightShaderData& r = records[i];
        SetIndexedVector(state.builtins, "orvex_LightColor", i, ColorVector(r.color, 1.0f));
        const Vector3f p(r.position.x, r.position.y, r.position.z);
        if (r.type == kLightDirectional)
        {
            // A direction is only rotated, while the positions below are also translated. The
            // stored vector is the light's forward, so it is negated to point at the light.
            const Vector3f d = view.MultiplyVector3(p);
            SetIndexedVector(state.builtins, "orvex_LightPosition", i, Vector4f(-d.x, -d.y, -d.z, 0.0f));
        }
        else
        {
            const Vector3f v = view.MultiplyPoint3(p);
            SetIndexedVector(state.builtins, "orvex_LightPosition", i, Vector4f(v.x, v.y, v.z, 1.0f));
            anyLocal = true;
        }
        const float rangeSquared = r.range * r.range;
        if (r.spotAngle > 0.0f)
        {
            const Vector3f s = view.MultiplyVector3(Vector3f(r.spotDirection.x, r.spotDirection.y, r.spotDirection.z));
            SetIndexedVector(state.builtins, "orvex_SpotDirection", i, Vector4f(-s.x, -s.y, -s.z, 0.0f));
            const float theta = r.spotAngle * 0.017453292f;
            // Cosine of the half angle, where the cone ends; full strength is reached at a quarter
            // of the angle. For 60 degrees the values are about 0.866 and 0.966, giving a scale of
            // about 10. A very narrow cone can round both cosines to the same number, so the
            // division is guarded.
            const float outer = std::cos(theta * 0.5f);
            const float difference = std::cos(theta * 0.25f) - outer;
            SetIndexedVector(state.builtins, "orvex_LightAtten", i, Vector4f(outer, difference != 0.0f ? 1.0f / difference : 1.0f, r.attenuation, rangeSquared));
            anySpot = anySpot || r.type == kLightSpot;
        }
        else
        {
            SetIndexedVector(state.builtins, "orvex_SpotDirection", i, Vector4f(0, 0, 1, 0));
            SetIndexedVector(state.builtins, "orvex_LightAtten", i, Vector4f(-1, 1, r.attenuation, rangeSquared));
        }
    }
    // Blacks out the remaining slots, so that lights from an earlier call with a higher count do
    // not linger.
    for (int32_t i = count; i < kMaxVertexLitLights; ++i)
    {
        SetIndexedVector(state.builtins, "orvex_LightPosition", i, Vector4f(0, 0, 1, 0));
        SetIndexedVector(state.builtins, "orvex_LightColor", i, Vector4f(0, 0, 0, 0));
    }
    SetVector(state.builtins, "orvex_VertexLightParams", Vector4f(static_cast<float>(count), 0, 1, 0));
    for (int32_t k = kKeywordSpot; k <= kKeywordPointCookie; ++k)
        state.keywords.Disable(k);
    // One keyword covers the whole set: a single spot light selects the spot variant for all,
    // otherwise any local light selects point, and purely directional sets leave all five off.
    if (anySpot)
        state.keywords.Enable(kKeywordSpot);
    else if (anyLocal)
        state.keywords.Enable(kKeywordPoint);
}

// Turns a viewport rectangle given as fractions into a pixel scissor. The second rectangle is read
// only for stereo eye 1, so rects needs two entries just in that case.
void SetScissorFromViewportRect(const Rectf* rects, bool useStereoEye, int32_t stereoEye, const RectInt& pixelRect, bool addOffset, GfxDevice& device)
{
    const Rectf& r = rects[useStereoEye && stereoEye == 1 ? 1 : 0];
    Rectf pixels{ r.x * static_cast<float>(pixelRect.width), r.y * static_cast<float>(pixelRect.height), r.width * static_cast<float>(pixelRect.width),
                  r.height * static_cast<float>(pixelRect.height) };
    // With a pixel rectangle 800 wide starting at x = 100, a fraction of 0.25 gives 200, or 300
    // with the offset. Rounding comes last, on the final position.
    if (addOffset)
    {
        pixels.x += static_cast<float>(pixelRect.x);
        pixels.y += static_cast<float>(pixelRect.y);
    }
    device.SetScissorRect(RoundRectToRectInt(pixels));
}

void SetOrDisableScissor(bool enable, const RectInt& rect, GfxDevice& device)
{
    if (enable)
        device.SetScissorRect(rect);
    else
        device.DisableScissor();
}

bool IntToBool(int32_t value) { return value != 0; }
