// OrvexEngine.TerrainData: the data format's fixed limits and a data asset's alphamap
// resolution.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Terrain/Terrain.h"

namespace terraindata_bindings
{
// Answers scripts with the constants of the native TerrainData class, so the managed side keeps no
// second copy that could drift from them. The limit queries take no receiver and work before a
// data asset exists; the alphamap resolution is read from a given asset.
int32_t Internal_GetMaximumResolution() { return TerrainData::kMaximumResolution; }
// This bound and the next belong together: they are the lower and upper end for the detail
// resolution of one patch.
int32_t Internal_GetMinimumDetailResolutionPerPatch() { return TerrainData::kMinimumDetailResolutionPerPatch; }
int32_t Internal_GetMaximumDetailResolutionPerPatch() { return TerrainData::kMaximumDetailResolutionPerPatch; }
// Limits the number of patches, a quantity apart from the resolution per patch above.
int32_t Internal_GetMaximumDetailPatchCount() { return TerrainData::kMaximumDetailPatchCount; }
// The alphamap limits are whole numbers, unlike the asset's own alphamap resolution below, which
// crosses as a float.
int32_t Internal_GetMinimumAlphamapResolution() { return TerrainData::kMinimumAlphamapResolution; }
int32_t Internal_GetMaximumAlphamapResolution() { return TerrainData::kMaximumAlphamapResolution; }
int32_t Internal_GetMinimumBaseMapResolution() { return TerrainData::kMinimumBaseMapResolution; }
int32_t Internal_GetMaximumBaseMapResolution() { return TerrainData::kMaximumBaseMapResolution; }
// The script side divides by it, so it crosses as a float.
float GetAlphamapResolutionInternal(ScriptObject* self) { return float(RequireNative<TerrainData>(self)->GetAlphamapResolution()); }
} // namespace terraindata_bindings

void RegisterTerrainDataBindings()
{
    using namespace terraindata_bindings;
    // The limits are paired by name alone and share one signature, so a minimum swapped with a
    // maximum here would still compile.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.TerrainData::Internal_GetMaximumResolution", Internal_GetMaximumResolution),
        BINDING("OrvexEngine.TerrainData::Internal_GetMinimumDetailResolutionPerPatch", Internal_GetMinimumDetailResolutionPerPatch),
        BINDING("OrvexEngine.TerrainData::Internal_GetMaximumDetailResolutionPerPatch", Internal_GetMaximumDetailResolutionPerPatch),
        BINDING("OrvexEngine.TerrainData::Internal_GetMaximumDetailPatchCount", Internal_GetMaximumDetailPatchCount),
        BINDING("OrvexEngine.TerrainData::Internal_GetMinimumAlphamapResolution", Internal_GetMinimumAlphamapResolution),
        BINDING("OrvexEngine.TerrainData::Internal_GetMaximumAlphamapResolution", Internal_GetMaximumAlphamapResolution),
        BINDING("OrvexEngine.TerrainData::Internal_GetMinimumBaseMapResolution", Internal_GetMinimumBaseMapResolution),
        BINDING("OrvexEngine.TerrainData::Internal_GetMaximumBaseMapResolution", Internal_GetMaximumBaseMapResolution),
        BINDING("OrvexEngine.TerrainData::GetAlphamapResolutionInternal", GetAlphamapResolutionInternal),
    };
    RegisterBindingTable(entries);
}
