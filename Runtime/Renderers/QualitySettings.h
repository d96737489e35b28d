// QualitySettings: the global game manager (slot 11) holding the project's quality levels and
// the index of the level in force. Offers the stored form (with the reads of older data), the
// consistency clamps, the level chosen at load (the stored preference "OrvexGraphicsQuality"
// overrides the stored index) and applying it: the values other systems cache (textures, LOD
// groups) are pushed through QualitySettingsServices, which the player installs. Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Serialize/SafeReadTransfer.h"
#include "Runtime/Serialize/TransferFlags.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <type_traits>

struct QualitySetting
{
    core::string name{ "Fastest" };
    int32_t pixelLightCount = 0;
    int32_t shadows = 0;
    int32_t shadowResolution = 0;
    int32_t shadowProjection = 1;
    int32_t shadowCascades = 1;
    float shadowDistance = 15.0f;
    float shadowNearPlaneOffset = 3.0f;
    float shadowCascade2Split = 1.0f / 3.0f;
    Vector3f shadowCascade4Split{ 1.0f / 15.0f, 0.2f, 0.46666667f };
    int32_t blendWeights = 1;
    int32_t textureQuality = 1;
    int32_t anisotropicTextures = 0;
    int32_t antiAliasing = 0;
    bool softParticles = false;
    bool softVegetation = false;
    bool realtimeReflectionProbes = false;
    bool billboardsFaceCameraPosition = false;
    int32_t vSyncCount = 0;
    float lodBias = 0.3f;
    int32_t maximumLODLevel = 0;
    int32_t particleRaycastBudget = 4;
    int32_t asyncUploadTimeSlice = 2;
    int32_t asyncUploadBufferSize = 4;

    static const char* GetTypeString() { return "QualitySetting"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(2);
        transfer.Transfer(name, "name");
        transfer.Align();
        transfer.Transfer(pixelLightCount, "pixelLightCount");
        transfer.Transfer(shadows, "shadows");
        transfer.Transfer(shadowResolution, "shadowResolution");
        transfer.Transfer(shadowProjection, "shadowProjection");
        transfer.Transfer(shadowCascades, "shadowCascades");
        transfer.Transfer(shadowDistance, "shadowDistance");
        transfer.Transfer(shadowNearPlaneOffset, "shadowNearPlaneOffset");
        transfer.Transfer(shadowCascade2Split, "shadowCascade2Split");
        transfer.Transfer(shadowCascade4Split, "shadowCascade4Split", kTransferAsArrayEntryNameInMetaFiles);
        transfer.Transfer(blendWeights, "blendWeights");
        transfer.Transfer(textureQuality, "textureQuality");
        transfer.Transfer(anisotropicTextures, "anisotropicTextures");
        transfer.Transfer(antiAliasing, "antiAliasing");
        transfer.Transfer(softParticles, "softParticles");
        transfer.Transfer(softVegetation, "softVegetation", kHideInEditorMask);
        transfer.Transfer(realtimeReflectionProbes, "realtimeReflectionProbes");
        transfer.Transfer(billboardsFaceCameraPosition, "billboardsFaceCameraPosition");
        transfer.Align();
        transfer.Transfer(vSyncCount, "vSyncCount");
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
            if (transfer.StoredVersionAtMost(1))
            {
                // Version 1 kept a plain switch: on is one sync per frame.
                bool syncToVBL = false;
                transfer.Transfer(syncToVBL, "syncToVBL");
                vSyncCount = syncToVBL ? 1 : 0;
            }
        transfer.Transfer(lodBias, "lodBias");
        transfer.Transfer(maximumLODLevel, "maximumLODLevel");
        transfer.Transfer(particleRaycastBudget, "particleRaycastBudget");
        transfer.Transfer(asyncUploadTimeSlice, "asyncUploadTimeSlice");
        transfer.Transfer(asyncUploadBufferSize, "asyncUploadBufferSize");
        transfer.Align();
    }
};

// What applying a level needs of the systems above. An empty entry is skipped (nothing is
// pushed to a system that does not exist); a query without an entry answers as noted.
struct QualitySettingsServices
{
    // The integer preference under the key; the default when absent or not an integer.
    int32_t (*readIntPreference)(const char* key, int32_t defaultValue) = nullptr; // none: the default
    void (*setAnisotropicFiltering)(int32_t mode) = nullptr;                  // textures, not forced
    void (*setMasterTextureLimit)(int32_t limit, bool reloadTextures) = nullptr; // textures
    bool (*lodGroupManagerExists)() = nullptr;                                // none: false
    void (*setLODBias)(float bias) = nullptr;
    void (*setMaximumLODLevel)(int32_t level) = nullptr;
    bool (*isWorldPlaying)() = nullptr; // none: the object model's answer
};
void SetQualitySettingsServices(const QualitySettingsServices& services);
const QualitySettingsServices& GetQualitySettingsServices();

// The six built-in levels ("Fastest" to "Fantastic"), index 0 to 5.
const QualitySetting& GetBuiltinQualityLevel(int32_t index);

class QualitySettings : public GlobalGameManager
{
    ORVEX_DECLARE_OBJECT_CLASS(QualitySettings, GlobalGameManager)
public:
    static constexpr int32_t kClassID = 47;

    explicit QualitySettings(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault)
        : GlobalGameManager(label, mode), m_QualitySettings(kMemManager)
    {
    }

    // The six built-in levels; "Fantastic" in force.
    void ResetToDefaults() override;
    // Clamps every level's values into their ranges and the current index into the list (an
    // empty list gets the built-in "Good" level).
    void CheckConsistency() override;
    // Chooses the level from the stored preference (the stored index as its default) and
    // applies it.
    void AwakeAfterLoad(int32_t awakeMode) override;
    // Pushes the current level's cached values into the systems that keep them: the textures'
    // anisotropic filtering mode and master texture limit, the LOD groups' bias and maximum
    // level (in play mode never below the stripped maximum). Runs after every scene load too.
    void ApplySettings();

    void SetShadowDistance(float distance); // a negative distance stores 0
    float GetShadowDistance() const { return GetCurrent().shadowDistance; }

    static constexpr const char* kQualityPreferenceKey = "OrvexGraphicsQuality";

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(5);
        if constexpr (std::is_same_v<TransferFunction, transfer::SafeRead>)
            if (transfer.StoredVersionAtMost(4))
            {
                ReadOldLevels(transfer);
                transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
                return;
            }
        transfer.Transfer(m_CurrentQuality, "m_CurrentQuality");
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
        transfer.Transfer(m_StrippedMaximumLODLevel, "m_StrippedMaximumLODLevel");
    }
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()
    // Data of version 4 and below: per-platform default levels (the mobile one is in force),
    // and up to version 3 the six levels as six named fields over the built-in ones.
    void ReadOldLevels(transfer::SafeRead& transfer);

    // The level in force; the built-in default record when the list is empty or the index is
    // out of range (bad data must not index past the list).
    const QualitySetting& GetCurrent() const
    {
        static const QualitySetting kDefault;
        if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
            return kDefault;
        return m_QualitySettings[static_cast<size_t>(m_CurrentQuality)];
    }

    int32_t m_CurrentQuality = 0;
    dynamic_array<QualitySetting> m_QualitySettings;
    int32_t m_StrippedMaximumLODLevel = 0;
};

// The manager in slot 11, or null.
QualitySettings* GetQualitySettingsIfExists();
