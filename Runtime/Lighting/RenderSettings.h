// RenderSettings: the per-scene manager (game-manager slot 26) with the scene's fog, ambient
// lighting, halo and flare strengths, spot cookie, default reflection, sun and subtractive
// shadow colour. The current one (the active scene's) writes them into the global shader state:
// built-in vectors of the main device, global properties and global keywords, when it is
// awakened after loading, when the active scene changes, and (the ambient part) each time the
// forward loop renders a camera. Each apply hands the default reflection and its intensity to
// the reflection-probe manager, which the class makes and destroys with itself. Main thread only.
#pragma once

#include "Runtime/Math/Color.h"
#include "Runtime/Math/SphericalHarmonics.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/GameManager.h"

#include <cstdint>

class Cubemap;
class Light;
class Material;
class SceneCullingOutput;
struct CulledRendererLists;
struct SceneNodeLists;
class Texture;
class Texture2D;

class RenderSettings : public LevelGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(RenderSettings, LevelGameManager)
public:
    static constexpr int32_t kClassID = 104;

    explicit RenderSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RenderSettings() override;

    void AwakeAfterLoad(int32_t awakeMode) override;
    void CheckConsistency() override;
    void ResetToDefaults() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void ApplySettings();
    // The ambient built-in vectors (the forward loop per camera, the terrain).
    void SetupAmbient() const;
    // The fog and ambient values, as each camera's set-up writes them before it draws.
    void SetupFogAndAmbient() const;
    void SetUseFog(bool fog);
    Texture* GetSpotCookie() const;
    ColorRGBA GetAmbientSkyColor() const { return m_AmbientSkyColor; }
    Light* GetSun() const;
    const float* GetAmbientProbeForRendering() const { return m_AmbientProbeForRendering.sh; }
    const ColorRGBA& GetIndirectSpecularColor() const { return m_IndirectSpecularColor; }
    int32_t GetDefaultReflection() const { return m_DefaultReflection; }

    static void InitializeClass();
    static void CleanupClass();
    // The class's entry in the global after-cull list, put there by the renderers' module: the render
    // settings have nothing to do per cull (they write the shader state when awakened, when the
    // active scene changes and each time a camera renders), so it returns at once.
    static void OnCullingResults(const SceneCullingOutput& culled, const SceneNodeLists& nodeLists, const CulledRendererLists& others);

    bool m_Fog = false;
    ColorRGBA m_FogColor{ 0.5f, 0.5f, 0.5f, 1.0f };
    int32_t m_FogMode = 3;
    float m_FogDensity = 0.01f;
    float m_LinearFogStart = 0.0f;
    float m_LinearFogEnd = 300.0f;
    ColorRGBA m_AmbientSkyColor{ 0.212f, 0.227f, 0.259f, 1.0f };
    ColorRGBA m_AmbientEquatorColor{ 0.114f, 0.125f, 0.133f, 1.0f };
    ColorRGBA m_AmbientGroundColor{ 0.047f, 0.043f, 0.035f, 1.0f };
    float m_AmbientIntensity = 1.0f;
    int32_t m_AmbientMode = 0;
    ColorRGBA m_SubtractiveShadowColor{ 0.42f, 0.478f, 0.627f, 1.0f };
    PPtr<Material> m_SkyboxMaterial;
    float m_HaloStrength = 0.5f;
    float m_FlareStrength = 1.0f;
    float m_FlareFadeSpeed = 3.0f;
    PPtr<Texture2D> m_HaloTexture;
    PPtr<Texture2D> m_SpotCookie;
    int32_t m_DefaultReflectionMode = 0;
    int32_t m_DefaultReflectionResolution = 128;
    int32_t m_ReflectionBounces = 1;
    float m_ReflectionIntensity = 1.0f;
    PPtr<Cubemap> m_CustomReflection;
    SphericalHarmonicsL2 m_AmbientProbe{};
    PPtr<Cubemap> m_GeneratedSkyboxReflection;
    PPtr<Light> m_Sun;
    ColorRGBA m_IndirectSpecularColor{ 0, 0, 0, 1 };

private:
    void ComputeAmbientProbeForRendering();
    void UploadFog() const;
    void ComputeIndirectSpecularColor();

    SphericalHarmonicsL2 m_AmbientProbeForRendering{};
    int32_t m_DefaultReflection = 0;
};

// The current render settings (the active scene's), null when none is installed.
RenderSettings* GetRenderSettings();

// (1 − e^(−(a·b)²), 1)
void ComputeExpSquaredFogFactor(float a, float b, float out[2]);
// The nearest power of two (a tie goes up) clamped to [16, 2048].
int32_t RoundReflectionResolution(int32_t value);

// RenderSettings, and the reflection probes and projectors its class serves.
void RegisterRenderSettingsClasses();
