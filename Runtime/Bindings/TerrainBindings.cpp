// OrvexEngine.Terrain: the terrain's data asset.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Terrain/Terrain.h"

namespace terrain_bindings
{
// Returns the managed side of the data asset a terrain refers to; the receiver must have a live
// native terrain, and the table below ties the call to its managed name.
ScriptObject* GetTerrainDataInternal(ScriptObject* self) { return ReturnObject(RequireNative<Terrain>(self)->GetTerrainData()); }
} // namespace terrain_bindings

void RegisterTerrainBindings()
{
    using namespace terrain_bindings;
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Terrain::GetTerrainDataInternal", GetTerrainDataInternal),
    };
    RegisterBindingTable(entries);
}
