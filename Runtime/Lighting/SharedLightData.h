// SharedLightData: the render-side record of one light, its serialized settings with the values
// derived from them once (spot terms, final colour, area-light culling range, matrices, cookie
// binding, the cached shader record). Reference counted: the light owns one reference, each
// active-light record of a frame another; the light writes only while it holds the only one
// (Light::UnshareLightData copies first). Written on the main thread, read from any thread that
// holds a reference.
#pragma once

#include "Runtime/GfxDevice/GfxDeviceTypes.h"
#include "Runtime/Math/Color.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/Object.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Threads/ThreadSharedObject.h"

#include <cstdint>

class Texture;
class Transform;

enum LightType : int32_t
{
    kLightSpot = 0,
    kLightDirectional = 1,
    kLightPoint = 2,
    kLightArea = 3,
};

enum LightRenderMode : int32_t
{
    kLightRenderModeAuto = 0,
    kLightRenderModeImportant = 1,
    kLightRenderModeNotImportant = 2,
};

// The bake mode as stored (m_Lightmapping) and the bake type of the culling (0 realtime, 1
// mixed, 2 baked).
enum LightmapBakeMode : int32_t
{
    kLightmapBakeMixed = 1,
    kLightmapBakeBaked = 2,
    kLightmapBakeRealtime = 4,
};


struct ShadowSettings
{
    int32_t m_Type = 0;
    int32_t m_Resolution = -1;
    int32_t m_CustomResolution = -1;
    float m_Strength = 1.0f;
    float m_Bias = 0.05f;
    float m_NormalBias = 0.4f;
    float m_NearPlane = 0.2f;

    static const char* GetTypeString() { return "ShadowSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Type, "m_Type");
        transfer.Transfer(m_Resolution, "m_Resolution");
        transfer.Transfer(m_CustomResolution, "m_CustomResolution");
        transfer.Transfer(m_Strength, "m_Strength");
        transfer.Transfer(m_Bias, "m_Bias");
        transfer.Transfer(m_NormalBias, "m_NormalBias");
        transfer.Transfer(m_NearPlane, "m_NearPlane");
    }
};

struct LightBakingOutput
{
    int32_t probeOcclusionLightIndex = -1;
    int32_t occlusionMaskChannel = -1;
    // Bit 0 realtime, 1 baked, 2 mixed, 3 shadow-mask path; 0 means not baked.
    int32_t lightmappingMask = 0;

    static const char* GetTypeString() { return "LightBakingOutput"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(probeOcclusionLightIndex, "probeOcclusionLightIndex");
        transfer.Transfer(occlusionMaskChannel, "occlusionMaskChannel");
        transfer.Transfer(lightmappingMask, "lightmappingMask");
    }
};

// What a shader needs to sample a texture: written by FillTextureBindInfo. With texture ID 0
// no other field is written.
struct TextureBindInfo
{
    TextureID textureID = 0;
    int32_t dimension = 0;
    int32_t secondAttribute = 0;
    float texelSize[2] = { 0, 0 };
    float size[2] = { 0, 0 };
    float decodeValues[4] = { 0, 0, 0, 0 };
};

// useOwnID: the texture's own device ID, else the one its ID query selects.
void FillTextureBindInfo(TextureBindInfo& info, const Texture* texture, bool useOwnID);
// Binds a filled record to a texture property of the sheet: its ID and dimension with the
// texture's own sampler state, texel size (1/w, 1/h, w, h) and decode values; ID 0 binds none.
class ShaderPropertySheet;
struct FastPropertyName;
void BindTextureFromBindInfo(ShaderPropertySheet& sheet, FastPropertyName name, const TextureBindInfo& info);

// The per-light constants of the forward passes (PrepareLightShaderData, ForwardLightSetup.h).
struct LightShaderData
{
    Vector4f position{ 0, 0, 0, 1 };
    Vector4f spotDirection{ 1, 0, 0, 0 };
    ColorRGBA color{ 0, 0, 0, 0 };
    float range = 0;
    float attenuation = 0;
    float spotAngle = -1;
    int32_t type = kLightPoint;
};

class SharedLightData : public ThreadSharedObject
{
public:
    explicit SharedLightData(MemLabelIdentifier label);
    // Member-wise, with a reference count of 1 whatever the source's; the command buffers follow
    // the copy rule of RenderEventCommandBuffers.
    SharedLightData(MemLabelIdentifier label, SharedLightData& source);
    ~SharedLightData() override;

    MemLabelIdentifier GetMemoryLabel() const { return m_Label; }
    void Release() { ThreadSharedObject::Release(m_Label); }

    // The defaults every new light receives, the derived values included.
    void Reset();
    // Limits and the cookie rules; a non-square spot cookie logs its error naming the owner.
    void CheckConsistency();
    // Light-to-world without scale (only the signs of the scale kept) and its inverse.
    void SetTransform(const Transform& transform);
    // Final colour, spot terms, the shader record and the area-light culling range.
    void Precalc();
    // The cookie's binding information from the resolved cookie (texture ID 0 without one).
    void RefreshCookieInfo();
    void ReleaseCommandBuffers() { m_CommandBuffers.RemoveAll(); }

    Vector3f GetWorldPosition() const { return m_LightToWorld.GetPosition(); }
    Vector3f GetForward() const { return m_LightToWorld.GetAxisZ(); }
    // The range culling uses: the area-light culling range for area lights.
    float GetCullingRange() const { return m_Type == kLightArea ? m_AreaLightRange : m_Range; }

    int32_t m_OwnerInstanceID = 0;
    ColorRGBA m_Color{ 1, 1, 1, 1 };
    uint32_t m_CullingMask = 0xFFFFFFFFu;
    int32_t m_Type = kLightPoint;
    float m_Intensity = 1.0f;
    float m_Range = 10.0f;
    Vector2f m_AreaSize{ 1, 1 };
    float m_SpotAngle = 30.0f;
    float m_CookieSize = 10.0f;
    float m_SpotCotangent = 3.7320508f;
    float m_SpotSecant = 1.0352762f;
    int32_t m_RenderMode = kLightRenderModeAuto;
    LightBakingOutput m_BakingOutput;
    int32_t m_Lightmapping = kLightmapBakeRealtime;
    bool m_HasCookie = false;
    bool m_DrawHalo = false;
    PPtr<Texture> m_Cookie;
    TextureBindInfo m_CookieBindInfo;
    float m_ColorTemperature = 6570.0f;
    bool m_UseColorTemperature = false;
    ShadowSettings m_Shadows;
    LightShaderData m_ShaderData;
    ColorRGBA m_FinalColor{ 1, 1, 1, 1 };
    float m_AreaLightRange = 7.053368f;
    RenderEventCommandBuffers m_CommandBuffers;
    Matrix4x4f m_LightToWorld;
    Matrix4x4f m_WorldToLight;
    float m_BounceIntensity = 1.0f;

private:
    MemLabelIdentifier m_Label;
};

// 0x20002 for an area light; otherwise the stored mask, 0x10001 when it is 0.
int32_t GetLightmappingMask(const SharedLightData& light);

// The derived values of SharedLightData::Precalc, exposed for the halo size and the culling.
float ComputeAreaLightCullingRange(float intensity, const Vector2f& areaSize);
