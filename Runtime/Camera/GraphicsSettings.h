// GraphicsSettings: the project-wide graphics game manager (slot 6): the shader of each built-in
// rendering feature, the shaders and variant collections every build carries (the collections
// warmed up at start-up), the default sprite material, the custom render pipeline, the default
// transparency sort, three tiers of per-hardware options and the two lighting flags. Loaded
// with the global managers and read by cameras, render loops, shadows, lights and sprites. Main
// thread.
#pragma once

#include "Runtime/Core/CallbackList.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/TransferUtility.h"

class Material;
class MonoBehaviour;
class Shader;
class ShaderVariantCollection;

// The index by which consumers ask for a built-in shader record (not the stored order).
enum BuiltinShaderType : int32_t
{
    kBuiltinShaderDeferred = 0,
    kBuiltinShaderDeferredReflections = 1,
    kBuiltinShaderLegacyDeferred = 2,
    kBuiltinShaderScreenSpaceShadows = 3,
    kBuiltinShaderDepthNormals = 4,
    kBuiltinShaderMotionVectors = 5,
    kBuiltinShaderLightHalo = 6,
    kBuiltinShaderLensFlare = 7,
};

// The shader of one built-in feature; mode 0 switches the feature off, any other uses m_Shader.
struct BuiltinShaderSettings
{
    PPtr<Shader> m_Shader;
    int32_t m_Mode = 1;

    static const char* GetTypeString() { return "BuiltinShaderSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(m_Mode, "m_Mode");
        transfer.Transfer(m_Shader, "m_Shader");
    }

    // The material of the feature, kept in cached (made on first use with hide flags 61, switched
    // to the record's shader when it held another). Null without a shader, and null after the
    // error "This custom render path shader needs to have at least %i passes." when the shader
    // has no subshader or its active one has fewer passes than minimumPasses.
    Material* CreateMaterial(PPtr<Material>& cached, int32_t minimumPasses) const;
};

// The rendering options of one graphics tier.
struct TierGraphicsSettings
{
    int32_t renderingPath = 0;
    int32_t hdrMode = 0;
    int32_t realtimeGICPUUsage = 0; // percent
    bool useCascadedShadowMaps = false;
    bool enableLPPV = false;
    bool useHDR = false;

    static const char* GetTypeString() { return "TierGraphicsSettings"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(renderingPath, "renderingPath");
        transfer.Transfer(hdrMode, "hdrMode");
        transfer.Transfer(realtimeGICPUUsage, "realtimeGICPUUsage");
        transfer.Transfer(useCascadedShadowMaps, "useCascadedShadowMaps");
        transfer.Transfer(enableLPPV, "enableLPPV");
        transfer.Transfer(useHDR, "useHDR");
        transfer.Align();
    }
};

class GraphicsSettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(GraphicsSettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 30;
    static constexpr int kSerializeVersion = 12;
    enum { kBuiltinShaderKinds = 8, kTierCount = 3 };

    explicit GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);

    void ResetToDefaults() override;
    // Loading does nothing after the read: only a change of a lighting flag during the read has
    // a side effect (every light's colour). The changed list is not run from here.
    void AwakeAfterLoad(int32_t) override {}
    // Modes back to 1, no preloaded collections, zeroed tiers, the default sort, lighting flags
    // off; the always-included shaders, the sprite material, the pipeline and the records'
    // shaders stay.
    void ResetFromContext() override;

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    // The record of a BuiltinShaderType; any other value gives the deferred record.
    const BuiltinShaderSettings& GetBuiltinShaderSettings(int32_t kind) const;
    BuiltinShaderSettings& GetBuiltinShaderSettingsForWrite(int32_t kind);
    // The sprite renderers' default material; empty with noDefault.
    PPtr<Material> GetSpritesDefaultMaterial(bool noDefault) const { return noDefault ? PPtr<Material>() : m_SpritesDefaultMaterial; }
    PPtr<MonoBehaviour> GetCustomRenderPipeline() const { return m_CustomRenderPipeline; }
    // Each preloaded collection, in order, resolved (loaded when needed) and warmed up.
    void WarmupPreloadedShaders();

    // A tier's options (the index clamped to 0..2); the tier in force is the capabilities' tier.
    const TierGraphicsSettings& GetTierSettings(int32_t tier) const;
    TierGraphicsSettings& GetTierSettingsForWrite(int32_t tier);
    const TierGraphicsSettings& GetCurrentTierSettings() const;

    dynamic_array<PPtr<Shader>>& GetAlwaysIncludedShaders() { return m_AlwaysIncludedShaders; }
    dynamic_array<PPtr<ShaderVariantCollection>>& GetPreloadedShaders() { return m_PreloadedShaders; }
    void SetSpritesDefaultMaterial(PPtr<Material> material) { m_SpritesDefaultMaterial = material; }
    void SetCustomRenderPipeline(PPtr<MonoBehaviour> pipeline) { m_CustomRenderPipeline = pipeline; }

    // In declaration order (the stored order differs, see Transfer).
    BuiltinShaderSettings m_Deferred;
    BuiltinShaderSettings m_DeferredReflections;
    BuiltinShaderSettings m_ScreenSpaceShadows;
    BuiltinShaderSettings m_LegacyDeferred;
    BuiltinShaderSettings m_MotionVectors;
    BuiltinShaderSettings m_DepthNormals;
    BuiltinShaderSettings m_LightHalo;
    BuiltinShaderSettings m_LensFlare;
    dynamic_array<PPtr<Shader>> m_AlwaysIncludedShaders = dynamic_array<PPtr<Shader>>(kMemResource);
    dynamic_array<PPtr<ShaderVariantCollection>> m_PreloadedShaders = dynamic_array<PPtr<ShaderVariantCollection>>(kMemResource);
    PPtr<Material> m_SpritesDefaultMaterial;
    PPtr<MonoBehaviour> m_CustomRenderPipeline;
    TierGraphicsSettings m_TierSettings[kTierCount];
    int32_t m_TransparencySortMode = 0;
    Vector3f m_TransparencySortAxis{ 0.0f, 0.0f, 1.0f };
    bool m_LightsUseLinearIntensity = false;
    bool m_LightsUseColorTemperature = false;

private:
    void ResetShared();
};

// The manager in slot 6; null before the global managers are loaded.
GraphicsSettings* GetGraphicsSettings();

// The graphics settings' changed list. The engine's global lists have none for this event, so the
// settings own it; the graphics start-up registers the renderer scene's refresh pass here. No
// step of the engine invokes it (a load of the settings does nothing after its read): like the
// global table's spare lists, it is there for an owner that announces a change; main thread.
CallbackList<>& GetGraphicsSettingsChangedCallbacks();

// What the lighting subsystem installs: every Light recomputes its final colour (after a load
// changed a lighting flag). Null until installed; returns the function it replaces.
typedef void (*RecalculateLightColorsFunction)();
RecalculateLightColorsFunction SetRecalculateLightColorsFunction(RecalculateLightColorsFunction function);
