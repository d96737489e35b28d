/*
 * Holds the project's graphics options as one object and hands them out on request. Built-in
 * shader records are picked by kind number and tier options by a clamped index, and in both cases
 * the const and writable forms share one selection. Loading and saving go through a single
 * Transfer template, which the per-format entry points at the end call. When a read changes a
 * lighting flag, Transfer calls a function kept in a file-level pointer, so that function has to
 * be installed before the load whose change it should hear about.
 */
#include "Runtime/Camera/GraphicsSettings.h"

#include "Runtime/Core/FormatString.h"
#include "Runtime/Core/Logging.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/Mono/MonoBehaviour.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shading/ShaderVariantCollection.h"

#include <type_traits>

ORVEX_DEFINE_OBJECT_CLASS(GraphicsSettings)

namespace graphicssettings_detail
{
// Null means nothing is installed, and a read then skips the call.
RecalculateLightColorsFunction s_RecalculateLightColors = nullptr;
// Hide flags of the materials made for built-in features: not saved, not shown, not unloaded.
const uint32_t kBuiltinMaterialHideFlags = 61;
} // namespace graphicssettings_detail

using namespace graphicssettings_detail;

RecalculateLightColorsFunction SetRecalculateLightColorsFunction(RecalculateLightColorsFunction function)
{
    // The old function goes back to the caller, who can put it back later.
    const RecalculateLightColorsFunction previous = s_RecalculateLightColors;
    s_RecalculateLightColors = function;
    return previous;
}

CallbackList<>& GetGraphicsSettingsChangedCallbacks()
{
    // Constructed on the first call, so code that registers during start-up does not depend on
    // static initialization order.
    static CallbackList<> s_Changed;
    return s_Changed;
}

GraphicsSettings* GetGraphicsSettings()
{
    return dynamic_pptr_cast<GraphicsSettings>(GetGameManager(kGraphicsSettingsSlot));
}

// Both failure exits come before cached is touched, so a material made earlier stays there. m_Mode
// is not consulted: a caller that honours mode 0 has to test it first.
Material* BuiltinShaderSettings::CreateMaterial(PPtr<Material>& cached, int32_t minimumPasses) const
{
    Shader* shader = m_Shader;
    if (shader == nullptr)
        return nullptr;
    const ShaderLab::RuntimeShader* runtime = shader->GetRuntimeShader();
    const ShaderLab::SubShader* active = runtime != nullptr ? runtime->GetActiveSubShader() : nullptr;
    // With minimumPasses 2, a shader whose active subshader has one pass is refused. Nothing
    // remembers the refusal, so each further call logs the error again.
    if (active == nullptr || active->GetPassCount() < minimumPasses)
    {
        ErrorStringObject(FormatString("This custom render path shader needs to have at least %i passes.", minimumPasses).c_str(), shader->GetInstanceID());
        return nullptr;
    }
    // A reference that resolves to no material takes the creation path and is overwritten with the
    // new one.
    Material* material = cached;
    if (material == nullptr)
    {
        material = Material::CreateMaterial(shader, kBuiltinMaterialHideFlags);
        cached = PPtr<Material>(material);
    }
    else if (material->GetShader() != shader)
        material->SetShader(shader);
    return material;
}

GraphicsSettings::GraphicsSettings(MemLabelIdentifier label, ObjectCreationMode mode) : GlobalGameManager(label, mode) {}

// The part common to both resets. References it leaves alone, such as the records' shaders, are
// cleared by ResetToDefaults itself.
void GraphicsSettings::ResetShared()
{
    // Relies on each kind from 0 to 7 selecting a different record. A kind added without its own
    // case below would reset the deferred record twice and miss the new one.
    for (int32_t kind = 0; kind < kBuiltinShaderKinds; ++kind)
        GetBuiltinShaderSettingsForWrite(kind).m_Mode = 1;
    m_PreloadedShaders.clear();
    for (TierGraphicsSettings& tier : m_TierSettings)
        tier = TierGraphicsSettings();
    m_TransparencySortMode = 0;
    m_TransparencySortAxis = Vector3f(0.0f, 0.0f, 1.0f);
    m_LightsUseLinearIntensity = false;
    m_LightsUseColorTemperature = false;
}

void GraphicsSettings::ResetToDefaults()
{
    GlobalGameManager::ResetToDefaults();
    ResetShared();
    for (int32_t kind = 0; kind < kBuiltinShaderKinds; ++kind)
        GetBuiltinShaderSettingsForWrite(kind).m_Shader = PPtr<Shader>();
    m_AlwaysIncludedShaders.clear();
    m_SpritesDefaultMaterial = PPtr<Material>();
    m_CustomRenderPipeline = PPtr<MonoBehaviour>();
}

void GraphicsSettings::ResetFromContext()
{
    ResetShared();
}

const BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettings(int32_t kind) const
{
    // The cast is sound because the writable accessor just selects a member and changes nothing.
    return const_cast<GraphicsSettings*>(this)->GetBuiltinShaderSettingsForWrite(kind);
}

BuiltinShaderSettings& GraphicsSettings::GetBuiltinShaderSettingsForWrite(int32_t kind)
{
    // Kind 0 has no case and arrives at the default together with out-of-range values, so writing
    // through a bad kind alters the deferred record.
    switch (kind)
    {
    case kBuiltinShaderDeferredReflections: return m_DeferredReflections;
    case kBuiltinShaderLegacyDeferred: return m_LegacyDeferred;
    case kBuiltinShaderScreenSpaceShadows: return m_ScreenSpaceShadows;
    case kBuiltinShaderDepthNormals: return m_DepthNormals;
    case kBuiltinShaderMotionVectors: return m_MotionVectors;
    case kBuiltinShaderLightHalo: return m_LightHalo;
    case kBuiltinShaderLensFlare: return m_LensFlare;
    default: return m_Deferred;
    }
}

const TierGraphicsSettings& GraphicsSettings::GetTierSettings(int32_t tier) const
{
    // Tier -1 gives entry 0, tier 1 gives entry 1 and tier 3 gives entry 2.
    return m_TierSettings[tier < 0 ? 0 : tier >= kTierCount ? kTierCount - 1 : tier];
}

TierGraphicsSettings& GraphicsSettings::GetTierSettingsForWrite(int32_t tier)
{
    // The clamp applies to writes too: asking for tier 7 changes the last tier.
    return const_cast<TierGraphicsSettings&>(GetTierSettings(tier));
}

const TierGraphicsSettings& GraphicsSettings::GetCurrentTierSettings() const
{
    return GetTierSettings(GetGraphicsCapabilities().graphicsTier);
}

void GraphicsSettings::WarmupPreloadedShaders()
{
    // Entries that resolve to no collection are skipped.
    for (const PPtr<ShaderVariantCollection>& entry : m_PreloadedShaders)
        if (ShaderVariantCollection* collection = entry)
            collection->WarmUp();
}

template<class TransferFunction>
void GraphicsSettings::Transfer(TransferFunction& transfer)
{
    transfer.SetVersion(kSerializeVersion);
    // Taken before any field is read, since the comparison at the end needs the values the read
    // may replace.
    const bool linearBefore = m_LightsUseLinearIntensity, temperatureBefore = m_LightsUseColorTemperature;
    // The stored order, which differs from the kinds' numbering.
    transfer.Transfer(m_Deferred, "m_Deferred");
    transfer.Transfer(m_DeferredReflections, "m_DeferredReflections");
    transfer.Transfer(m_ScreenSpaceShadows, "m_ScreenSpaceShadows");
    transfer.Transfer(m_LegacyDeferred, "m_LegacyDeferred");
    transfer.Transfer(m_DepthNormals, "m_DepthNormals");
    transfer.Transfer(m_MotionVectors, "m_MotionVectors");
    transfer.Transfer(m_LightHalo, "m_LightHalo");
    transfer.Transfer(m_LensFlare, "m_LensFlare");
    transfer.Transfer(m_AlwaysIncludedShaders, "m_AlwaysIncludedShaders");
    transfer.Transfer(m_PreloadedShaders, "m_PreloadedShaders");
    transfer.Transfer(m_SpritesDefaultMaterial, "m_SpritesDefaultMaterial");
    transfer.Transfer(m_CustomRenderPipeline, "m_CustomRenderPipeline");
    transfer.Transfer(m_TransparencySortMode, "m_TransparencySortMode");
    transfer.Transfer(m_TransparencySortAxis, "m_TransparencySortAxis", kTransferAsArrayEntryNameInMetaFiles);
    // The tiers are written out one by one under their own names, so a larger kTierCount needs a
    // further line here.
    transfer.Transfer(m_TierSettings[0], "m_TierSettings_Tier1");
    transfer.Transfer(m_TierSettings[1], "m_TierSettings_Tier2");
    transfer.Transfer(m_TierSettings[2], "m_TierSettings_Tier3");
    bool oldLightingFlags = false;
    // The other transfer types compile without the version test and always transfer both flags. In
    // a safe read, stored version 10 takes the branch that forces them off, while version 11 reads
    // them.
    if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
        oldLightingFlags = transfer.StoredVersionAtMost(10);
    if (oldLightingFlags)
    {
        // Data from before the flags had their meaning: both stay off.
        m_LightsUseLinearIntensity = false;
        m_LightsUseColorTemperature = false;
    }
    else
    {
        transfer.Transfer(m_LightsUseLinearIntensity, "m_LightsUseLinearIntensity");
        transfer.Transfer(m_LightsUseColorTemperature, "m_LightsUseColorTemperature");
    }
    transfer.Align();
    // Runs after both flags are settled, so the installed function sees the new values. If linear
    // intensity was on and version 10 data turns it off, the function is called once; if both
    // flags end as they began, it is not called.
    if (transfer.IsReading() && (linearBefore != m_LightsUseLinearIntensity || temperatureBefore != m_LightsUseColorTemperature) &&
        s_RecalculateLightColors != nullptr)
        s_RecalculateLightColors();
}

// This and the following overrides instantiate the template, whose body is visible in this source
// file and not in the header.
void GraphicsSettings::TransferSafeRead(transfer::SafeRead& t)
{
    Transfer(t);
}
void GraphicsSettings::TransferRemapPPtr(transfer::RemapPPtr& t)
{
    Transfer(t);
}
void GraphicsSettings::TransferStreamedWrite(transfer::StreamedWrite& t)
{
    Transfer(t);
}
void GraphicsSettings::TransferStreamedRead(transfer::StreamedRead& t)
{
    Transfer(t);
}
void GraphicsSettings::TransferTypeTree(transfer::TypeTree& t)
{
    Transfer(t);
}
void GraphicsSettings::TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t)
{
    Transfer(t);
}
