/*
 * Keeps a light's settings together with the values derived from them for rendering.
 * CheckConsistency forces the settings into range, Precalc turns them into the final colour, spot
 * terms, shader data and area range, and RefreshCookieInfo captures the cookie's binding values.
 * None of the three calls another, so the caller runs them after a change, with CheckConsistency
 * first because Precalc divides by terms of the clamped spot angle.
 */
#include "Runtime/Lighting/SharedLightData.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Lighting/ForwardLightSetup.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture.h"
#include "Runtime/Transform/Transform.h"

#include <algorithm>
#include <cmath>

namespace sharedlightdata_detail
{
float Clamp(float value, float low, float high) { return std::min(std::max(value, low), high); }
float NotNegative(float value) { return value < 0.0f ? 0.0f : value; }
} // namespace sharedlightdata_detail

using namespace sharedlightdata_detail;

// Captures what a later bind needs. For a null texture only the ID is cleared and the other fields
// keep their old values, so a reader has to test textureID first. useOwnID picks the ID and the
// sizes as a pair.
void FillTextureBindInfo(TextureBindInfo& info, const Texture* texture, bool useOwnID)
{
    if (texture == nullptr)
    {
        info.textureID = 0;
        return;
    }
    info.textureID = useOwnID ? texture->GetTextureID() : texture->GetUnscaledTextureID();
    info.dimension = texture->GetDimension();
    info.secondAttribute = texture->GetAuxiliaryFlag() ? 1 : 0;
    texture->GetTexelSize(info.texelSize[0], info.texelSize[1]);
    info.size[0] = static_cast<float>(useOwnID ? texture->GetGLWidth() : texture->GetDataWidth());
    info.size[1] = static_cast<float>(useOwnID ? texture->GetGLHeight() : texture->GetDataHeight());
    const bool linearProject = GetColorSpace() == 1;
    GetTextureDecodeValues(texture->GetUsageMode(), linearProject && texture->GetStoredColorSpace() != 0, info.decodeValues);
}

void BindTextureFromBindInfo(ShaderPropertySheet& sheet, FastPropertyName name, const TextureBindInfo& info)
{
    if (info.textureID == 0)
    {
        sheet.SetTextureFromDescription(name, nullptr);
        return;
    }
    ShaderTextureDescription description;
    description.textureID = info.textureID;
    description.dimension = info.dimension;
    description.bindingWord = 0; // the texture keeps its own sampler state
    description.texelSize[0] = info.texelSize[0];
    description.texelSize[1] = info.texelSize[1];
    description.texelSize[2] = info.size[0];
    description.texelSize[3] = info.size[1];
    std::copy(info.decodeValues, info.decodeValues + 4, description.hdrDecode);
    sheet.SetTextureFromDescription(name, &description);
}

SharedLightData::SharedLightData(MemLabelIdentifier label) : m_CommandBuffers(kLightEventCount), m_Label(label)
{
    m_LightToWorld.SetIdentity();
    m_WorldToLight.SetIdentity();
}

// Copies member by member onto a fresh ThreadSharedObject base, under the given label. A member
// added to the class must be added here too, or the copy will not take it from the source.
SharedLightData::SharedLightData(MemLabelIdentifier label, SharedLightData& source)
    : ThreadSharedObject(), m_OwnerInstanceID(source.m_OwnerInstanceID), m_Color(source.m_Color), m_CullingMask(source.m_CullingMask),
      m_Type(source.m_Type), m_Intensity(source.m_Intensity), m_Range(source.m_Range), m_AreaSize(source.m_AreaSize),
      m_SpotAngle(source.m_SpotAngle), m_CookieSize(source.m_CookieSize), m_SpotCotangent(source.m_SpotCotangent),
      m_SpotSecant(source.m_SpotSecant), m_RenderMode(source.m_RenderMode), m_BakingOutput(source.m_BakingOutput),
      m_Lightmapping(source.m_Lightmapping), m_HasCookie(source.m_HasCookie), m_DrawHalo(source.m_DrawHalo), m_Cookie(source.m_Cookie),
      m_CookieBindInfo(source.m_CookieBindInfo), m_ColorTemperature(source.m_ColorTemperature),
      m_UseColorTemperature(source.m_UseColorTemperature), m_Shadows(source.m_Shadows), m_ShaderData(source.m_ShaderData),
      m_FinalColor(source.m_FinalColor), m_AreaLightRange(source.m_AreaLightRange), m_CommandBuffers(source.m_CommandBuffers),
      m_LightToWorld(source.m_LightToWorld), m_WorldToLight(source.m_WorldToLight), m_BounceIntensity(source.m_BounceIntensity), m_Label(label)
{
}

SharedLightData::~SharedLightData() = default;

// Restores the settings and their matching derived values, but leaves the matrices, command
// buffers and baking output as they are.
void SharedLightData::Reset()
{
    m_Color = ColorRGBA(1, 1, 1, 1);
    m_CullingMask = 0xFFFFFFFFu;
    m_Type = kLightPoint;
    m_Intensity = 1.0f;
    m_Range = 10.0f;
    m_AreaSize = Vector2f(1, 1);
    m_SpotAngle = 30.0f;
    m_CookieSize = 10.0f;
    // What Precalc gives for the 30 degree angle above: cotangent and secant of 15 degrees.
    m_SpotCotangent = 3.7320508f;
    m_SpotSecant = 1.0352762f;
    m_RenderMode = kLightRenderModeAuto;
    m_Lightmapping = kLightmapBakeRealtime;
    m_HasCookie = false;
    m_DrawHalo = false;
    m_ColorTemperature = 6570.0f;
    m_UseColorTemperature = false;
    m_Shadows = ShadowSettings();
    m_FinalColor = ColorRGBA(1, 1, 1, 1);
    // ComputeAreaLightCullingRange for intensity 1 and a 1 by 1 area: sqrt(200 - 1) * 0.5.
    m_AreaLightRange = 7.053368f;
    m_CookieBindInfo.textureID = 0;
    m_BounceIntensity = 1.0f;
}

void SharedLightData::CheckConsistency()
{
    if (const Texture* cookie = m_Cookie)
    {
        // The exact class: a point light samples a cube, every other type a 2D texture.
        const bool isCube = cookie->GetRuntimeType() == Cubemap::GetTypeStatic();
        // A point light loses a cookie that is not a cube; the other types lose one that is. Only
        // the non-square spot cookie logs an error.
        if (m_Type == kLightPoint ? !isCube : isCube)
            m_Cookie = PPtr<Texture>();
        else if (m_Type == kLightSpot && cookie->GetDataWidth() != cookie->GetDataHeight())
        {
            ErrorStringObject("Spotlight cookies must be square (width and height must be equal)", m_OwnerInstanceID);
            m_Cookie = PPtr<Texture>();
        }
    }
    m_Type = std::min(std::max(m_Type, static_cast<int32_t>(kLightSpot)), static_cast<int32_t>(kLightArea));
    if (m_Lightmapping != kLightmapBakeMixed && m_Lightmapping != kLightmapBakeBaked && m_Lightmapping != kLightmapBakeRealtime)
        m_Lightmapping = kLightmapBakeRealtime;
    // Comes after both checks above: a type beyond the last one is first clamped to area and then
    // has to be baked, whatever mode was stored.
    if (m_Type == kLightArea)
        m_Lightmapping = kLightmapBakeBaked;
    // Has to precede the near plane line, whose floor is built from the range: range 5 gives 0.05,
    // range 10 or more gives 0.1.
    m_Range = NotNegative(m_Range);
    m_Intensity = NotNegative(m_Intensity);
    m_AreaSize.x = NotNegative(m_AreaSize.x);
    m_AreaSize.y = NotNegative(m_AreaSize.y);
    m_CookieSize = NotNegative(m_CookieSize);
    m_BounceIntensity = NotNegative(m_BounceIntensity);
    // Above 179 first, then below 1: a NaN angle stays as it is either way.
    if (m_SpotAngle > 179.0f)
        m_SpotAngle = 179.0f;
    // With the angle in 1 to 179, its half lies in 0.5 to 89.5 degrees, where neither the sine nor
    // the cosine that Precalc divides by is zero.
    if (m_SpotAngle < 1.0f)
        m_SpotAngle = 1.0f;
    m_Shadows.m_Strength = Clamp(m_Shadows.m_Strength, 0.0f, 1.0f);
    m_Shadows.m_Bias = Clamp(m_Shadows.m_Bias, 0.0f, 10.0f);
    m_Shadows.m_NormalBias = Clamp(m_Shadows.m_NormalBias, 0.0f, 3.0f);
    // At most 10, at least a hundredth of the range up to 0.1 (a stored NaN ends at that floor).
    m_Shadows.m_NearPlane = std::max(std::min(0.01f * m_Range, 0.1f), std::min(m_Shadows.m_NearPlane, 10.0f));
}

void SharedLightData::SetTransform(const Transform& transform)
{
    // Rotation and position only: a light under a mirroring scale still shines along its
    // transform's forward axis.
    m_LightToWorld = transform.GetLocalToWorldMatrixNoScale();
    Matrix4x4f::InvertAffine(m_LightToWorld, m_WorldToLight);
}

// The distance d at which intensity / (1 + (2d / s)^2) falls to 0.005, with s the longer side.
// Intensity 2 and a 4 by 1 area give sqrt(399) * 4 * 0.5, about 39.95.
float ComputeAreaLightCullingRange(float intensity, const Vector2f& areaSize)
{
    return std::sqrt(intensity / 0.005f - 1.0f) * std::max(areaSize.x, areaSize.y) * 0.5f;
}

void SharedLightData::Precalc()
{
    const GraphicsSettings* settings = GetGraphicsSettings();
    const float intensity = m_Intensity;
    // This branch converts the colour and then scales it; the other scales first and converts the
    // product. On the sRGB curve, channel 0.5 at intensity 2 gives about 0.43 here and 1 there.
    // Colour temperature counts only here, and null settings take the other branch.
    if (settings != nullptr && settings->m_LightsUseLinearIntensity)
    {
        const ColorRGBA tint = m_UseColorTemperature ? CorrelatedColorTemperatureToRGB(m_ColorTemperature) : ColorRGBA(1, 1, 1, 1);
        m_FinalColor = ColorRGBA(tint.r * GammaToLinearSpace(m_Color.r) * intensity, tint.g * GammaToLinearSpace(m_Color.g) * intensity,
                                 tint.b * GammaToLinearSpace(m_Color.b) * intensity, tint.a * m_Color.a * intensity);
    }
    else
    {
        m_FinalColor = ColorRGBA(GammaToLinearSpace(m_Color.r * intensity), GammaToLinearSpace(m_Color.g * intensity),
                                 GammaToLinearSpace(m_Color.b * intensity), m_Color.a * intensity);
    }
    const float halfAngle = m_SpotAngle * 0.5f * 0.017453292f;
    m_SpotCotangent = std::cos(halfAngle) / std::sin(halfAngle);
    m_SpotSecant = 1.0f / std::cos(halfAngle);
    PrepareLightShaderData(*this);
    m_AreaLightRange = ComputeAreaLightCullingRange(m_Intensity, m_AreaSize);
}

// A snapshot: a changed cookie needs another call. With no cookie the ID becomes 0, and binding
// then passes a null description.
void SharedLightData::RefreshCookieInfo() { FillTextureBindInfo(m_CookieBindInfo, m_Cookie, true); }

// An area light gets its fixed value whatever the baking output holds; for other types a zero mask
// there counts as unset and gives the default.
int32_t GetLightmappingMask(const SharedLightData& light)
{
    if (light.m_Type == kLightArea)
        return 0x20002;
    return light.m_BakingOutput.lightmappingMask == 0 ? 0x10001 : light.m_BakingOutput.lightmappingMask;
}
