/*
 * Fills, reads, repairs and applies the list of quality levels. A built-in table seeds the
 * defaults, the reads of older data and the repair of an empty list. Values read from data stay as
 * stored until CheckConsistency clamps them, so that runs before AwakeAfterLoad, which settles the
 * index and hands over to ApplySettings. The last step pushes values out through one process-wide
 * set of callbacks, and skips those that are null.
 */
#include "Runtime/Renderers/QualitySettings.h"

#include <algorithm>

namespace qualitysettings_detail
{
// Shared by all QualitySettings objects. The entries start null, so a level applied before the
// services are installed pushes nothing.
QualitySettingsServices s_Services;

// One row of the built-in table: the values that differ between the six levels.
struct BuiltinRow
{
    const char* name;
    int32_t pixelLightCount, shadows, shadowResolution, shadowCascades;
    float shadowDistance;
    int32_t blendWeights, textureQuality, anisotropicTextures, antiAliasing, vSyncCount;
    bool softParticles, softVegetation, realtimeReflectionProbes, billboardsFaceCameraPosition;
    float lodBias;
    int32_t particleRaycastBudget;
};
// The rows are filled by position: a new column has to go into the struct and into all six rows at
// the same place.
constexpr BuiltinRow kBuiltinRows[6] = {
    { "Fastest", 0, 0, 0, 1, 15.0f, 1, 1, 0, 0, 0, false, false, false, false, 0.3f, 4 },
    { "Fast", 0, 0, 0, 1, 20.0f, 2, 0, 0, 0, 0, false, false, false, false, 0.4f, 16 },
    { "Simple", 1, 1, 0, 1, 20.0f, 2, 0, 1, 0, 1, false, false, false, false, 0.7f, 64 },
    { "Good", 2, 2, 1, 2, 40.0f, 2, 0, 1, 0, 1, false, true, true, true, 1.0f, 256 },
    { "Beautiful", 3, 2, 2, 2, 70.0f, 4, 0, 2, 2, 1, true, true, true, true, 1.5f, 1024 },
    { "Fantastic", 4, 2, 2, 4, 150.0f, 4, 0, 2, 2, 1, true, true, true, true, 2.0f, 4096 },
};

QualitySetting MakeBuiltin(const BuiltinRow& row)
{
    QualitySetting level; // the default record holds every value the rows leave out
    level.name = row.name;
    level.pixelLightCount = row.pixelLightCount;
    level.shadows = row.shadows;
    level.shadowResolution = row.shadowResolution;
    level.shadowCascades = row.shadowCascades;
    level.shadowDistance = row.shadowDistance;
    level.blendWeights = row.blendWeights;
    level.textureQuality = row.textureQuality;
    level.anisotropicTextures = row.anisotropicTextures;
    level.antiAliasing = row.antiAliasing;
    level.vSyncCount = row.vSyncCount;
    level.softParticles = row.softParticles;
    level.softVegetation = row.softVegetation;
    level.realtimeReflectionProbes = row.realtimeReflectionProbes;
    level.billboardsFaceCameraPosition = row.billboardsFaceCameraPosition;
    level.lodBias = row.lodBias;
    level.particleRaycastBudget = row.particleRaycastBudget;
    return level;
}

int32_t ClampInt(int32_t value, int32_t low, int32_t high) { return std::min(std::max(value, low), high); }

// Cascade and blend-weight counts of 3 do not exist: they become 2.
int32_t ClampPowerOfTwoCount(int32_t value, int32_t high)
{
    // Clamping comes first, so with a high of 4 a value of 7 gives 4 and 0 gives 1, and 3 is the
    // one value left to replace.
    value = ClampInt(value, 1, high);
    return value == 3 ? 2 : value;
}

// Goes down to the nearest of 8, 4, 2 and 0: 16 gives 8, 6 gives 4, and 1 or a negative count
// gives 0.
int32_t RoundDownSampleCount(int32_t samples)
{
    if (samples >= 8)
        return 8;
    if (samples >= 4)
        return 4;
    if (samples >= 2)
        return 2;
    return 0;
}

int32_t ClampIndex(int32_t index, size_t count)
{
    // An empty list is caught here because count - 1 below would otherwise yield -1 as the index.
    if (index < 0 || count == 0)
        return 0;
    return std::min(index, static_cast<int32_t>(count) - 1);
}
} // namespace qualitysettings_detail

using namespace qualitysettings_detail;

void SetQualitySettingsServices(const QualitySettingsServices& services) { s_Services = services; }
const QualitySettingsServices& GetQualitySettingsServices() { return s_Services; }

const QualitySetting& GetBuiltinQualityLevel(int32_t index)
{
    // Built on the first call and kept, so the returned reference stays valid; callers copy the
    // record before changing it.
    static const QualitySetting levels[6] = { MakeBuiltin(kBuiltinRows[0]), MakeBuiltin(kBuiltinRows[1]), MakeBuiltin(kBuiltinRows[2]),
                                              MakeBuiltin(kBuiltinRows[3]), MakeBuiltin(kBuiltinRows[4]), MakeBuiltin(kBuiltinRows[5]) };
    return levels[ClampInt(index, 0, 5)];
}

void QualitySettings::ResetToDefaults()
{
    m_QualitySettings.clear();
    for (int32_t i = 0; i < 6; ++i)
        m_QualitySettings.push_back(GetBuiltinQualityLevel(i));
    m_CurrentQuality = 5;
    m_StrippedMaximumLODLevel = 0;
}

void QualitySettings::ReadOldLevels(transfer::SafeRead& transfer)
{
    static const char* const kLevelNames[6] = { "Fastest", "Fast", "Simple", "Good", "Beautiful", "Fantastic" };
    // The per-platform default levels and the editor's level, in their stored order. The editor's
    // goes into the current index, and the mobile default then takes its place: this player is a
    // mobile one, so the standalone and web-player defaults decide nothing after the read.
    int32_t standalone = 3, webPlayer = 3, mobile = 2;
    transfer.Transfer(standalone, "m_DefaultStandaloneQuality");
    transfer.Transfer(webPlayer, "m_DefaultWebPlayerQuality");
    transfer.Transfer(mobile, "m_DefaultMobileQuality");
    transfer.Transfer(m_CurrentQuality, "m_EditorQuality");
    if (transfer.StoredVersionAtMost(3))
    {
        dynamic_array<QualitySetting> levels(kMemManager);
        for (int32_t i = 0; i < 6; ++i)
        {
            // The built-in level goes in first and the stored fields are read over it, so a field
            // or a whole level that the data lacks keeps its built-in values.
            levels.push_back(GetBuiltinQualityLevel(i));
            transfer.Transfer(levels.back(), kLevelNames[i]);
        }
        // Data of version 2 and below predates the projection choice: projection 0.
        if (transfer.StoredVersionAtMost(2))
            for (QualitySetting& level : levels)
                level.shadowProjection = 0;
        m_QualitySettings = std::move(levels);
    }
    else
        transfer.Transfer(m_QualitySettings, "m_QualitySettings");
    m_CurrentQuality = mobile;
    // A full set of six gets its names by position, which also replaces any name read over a
    // built-in one. A list of another length keeps the names it was read with.
    if (m_QualitySettings.size() == 6)
        for (size_t i = 0; i < 6; ++i)
            m_QualitySettings[i].name = kLevelNames[i];
}

void QualitySettings::CheckConsistency()
{
    // No index into an empty list can be valid, so a level is added before the index is clamped at
    // the end.
    if (m_QualitySettings.empty())
        m_QualitySettings.push_back(GetBuiltinQualityLevel(3));
    for (QualitySetting& level : m_QualitySettings)
    {
        level.pixelLightCount = std::max(level.pixelLightCount, 0);
        level.shadows = ClampInt(level.shadows, 0, 2);
        level.shadowResolution = ClampInt(level.shadowResolution, 0, 3);
        level.shadowProjection = ClampInt(level.shadowProjection, 0, 1);
        level.shadowCascades = ClampPowerOfTwoCount(level.shadowCascades, 4);
        level.antiAliasing = RoundDownSampleCount(level.antiAliasing);
        level.shadowDistance = std::max(level.shadowDistance, 0.0f);
        level.shadowNearPlaneOffset = std::max(level.shadowNearPlaneOffset, 0.0f);
        level.blendWeights = ClampPowerOfTwoCount(level.blendWeights, 4);
        level.textureQuality = ClampInt(level.textureQuality, 0, 10);
        level.anisotropicTextures = ClampInt(level.anisotropicTextures, 0, 2);
        level.vSyncCount = ClampInt(level.vSyncCount, 0, 2);
        // Written so that a NaN bias fails the test and is replaced too.
        if (!(level.lodBias > 0.01f))
            level.lodBias = 0.01f;
        level.maximumLODLevel = ClampInt(level.maximumLODLevel, 0, 7);
    }
    // Measured against the list as repaired above: index 4 with a single level becomes 0.
    m_CurrentQuality = ClampIndex(m_CurrentQuality, m_QualitySettings.size());
}

void QualitySettings::AwakeAfterLoad(int32_t)
{
    // The stored index is also the default handed to the preference query, so it stays in force
    // when there is no preference.
    int32_t level = m_CurrentQuality;
    if (s_Services.readIntPreference != nullptr)
        level = s_Services.readIntPreference(kQualityPreferenceKey, m_CurrentQuality);
    // A preference knows nothing of the list's length, so it is clamped as well: over six levels 9
    // gives 5 and -3 gives 0.
    m_CurrentQuality = ClampIndex(level, m_QualitySettings.size());
    ApplySettings();
}

void QualitySettings::ApplySettings()
{
    // With an index outside the list this is the default record, so there is a level to apply even
    // then.
    const QualitySetting& level = GetCurrent();
    if (s_Services.setAnisotropicFiltering != nullptr)
        s_Services.setAnisotropicFiltering(level.anisotropicTextures);
    if (s_Services.setMasterTextureLimit != nullptr)
        s_Services.setMasterTextureLimit(level.textureQuality, true);
    // One answer guards both LOD pushes. Without an existence query the groups count as missing
    // and neither value is sent.
    const bool lodGroups = s_Services.lodGroupManagerExists != nullptr && s_Services.lodGroupManagerExists();
    if (lodGroups && s_Services.setLODBias != nullptr)
        s_Services.setLODBias(level.lodBias);
    const bool playing = s_Services.isWorldPlaying != nullptr ? s_Services.isWorldPlaying() : IsWorldPlaying();
    // With a stripped maximum of 2, a level's 0 is pushed as 2 in play and as 0 outside it; a
    // level's 4 stays 4 in both.
    int32_t maximumLOD = level.maximumLODLevel;
    if (playing && m_StrippedMaximumLODLevel > maximumLOD)
        maximumLOD = m_StrippedMaximumLODLevel;
    if (lodGroups && s_Services.setMaximumLODLevel != nullptr)
        s_Services.setMaximumLODLevel(maximumLOD);
}

void QualitySettings::SetShadowDistance(float distance)
{
    // With no valid level in force the call is dropped, since GetCurrent's fallback record is
    // shared and constant.
    if (m_CurrentQuality < 0 || static_cast<size_t>(m_CurrentQuality) >= m_QualitySettings.size())
        return;
    // Changes the record in the list and pushes nothing through the services.
    m_QualitySettings[static_cast<size_t>(m_CurrentQuality)].shadowDistance = std::max(distance, 0.0f);
}

QualitySettings* GetQualitySettingsIfExists() { return dynamic_pptr_cast<QualitySettings>(GetGameManager(kQualitySettingsSlot)); }
