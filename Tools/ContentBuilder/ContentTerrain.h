// The content's terrains ("terrain" lines): each a TerrainData of a flat heightmap of 33 x 33
// samples spanning the line's size, with one splat layer (a 4 x 4 texture of the line's colour)
// whose alphamap (16 x 16) gives it the whole weight everywhere, and a Terrain of that data on
// the line's object, drawn with the terrain's default shaders (the content's are unlit, so the
// layer's colour shows as it is; Tools/ContentBuilder/ContentShaders.h). Main thread.
#pragma once

#include <vector>

class GameObject;
class Object;
class Component;
class TerrainData;
struct SceneObjectDescription;

// The terrain's side in samples.
constexpr int kContentTerrainSamples = 33;

// Makes the line's assets, appended to assets in the order they are stored (the splat texture,
// the alphamap, the data); returns the data (null when a texture cannot be made).
TerrainData* MakeContentTerrainAssets(const SceneObjectDescription& object, std::vector<Object*>& assets);

// Adds the Terrain of the data to the (inactive) object.
Component* AddContentTerrain(GameObject& go, TerrainData* data);
