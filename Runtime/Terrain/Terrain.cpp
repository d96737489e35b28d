#include "Runtime/Terrain/Terrain.h"

ORVEX_DEFINE_OBJECT_CLASS(TerrainData)
ORVEX_DEFINE_OBJECT_CLASS(Terrain)

void RegisterTerrainClasses()
{
    RegisterObjectClass<TerrainData>("TerrainData", TerrainData::kClassID);
    RegisterObjectClass<Terrain>("Terrain", Terrain::kClassID);
}
