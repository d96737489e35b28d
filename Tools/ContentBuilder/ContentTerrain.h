// The content's terrains ("terrain" lines): each a TerrainData of a flat heightmap of 33 x 33
// samples spanning the line's size, with one splat layer (a 4 x 4 texture of the line's colour)
// whose alphamap (16 x 16) gives it the whole weight everywhere, and a Terrain of that data on
// the line's object, drawn with the terrain's default shaders (the content's are unlit, so the
// layer's colour shows as it is; Tools/ContentBuilder/ContentShaders.h). A line may add a patch
// of grass (one detail prototype: a quad of a solid texture), mesh trees (a cube prefab whose
// unlit material's shader names a billboard shader), the distance from which trees are
// billboards, and may leave the ground itself undrawn. Main thread.
#pragma once

#include "Runtime/Math/Color.h"

#include <string>
#include <vector>

class GameObject;
class Mesh;
class Object;
class Component;
class Shader;
class TerrainData;
struct SceneObjectDescription;

// The side of the terrain in samples.
constexpr int kContentTerrainSamples = 33;
// The grass's detail grid: patches a side, and cells a patch side.
constexpr int kContentGrassPatches = 4;
constexpr int kContentGrassPatchSamples = 16;
// Grass quads in each cell of the patch, and their width and height.
constexpr int kContentGrassPerCell = 1;
constexpr float kContentGrassWidth = 0.2f;
constexpr float kContentGrassHeight = 0.16f;

// What a terrain line adds to its ground.
struct ContentTerrainDetails
{
    // grass=<x0>,<z0>,<x1>,<z1>: grass over that world rectangle (within the terrain), its quads'
    // texture one solid colour (grasscolour=).
    bool grass = false;
    float grassRect[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    ColorRGBA grassColour{ 1.0f, 1.0f, 1.0f, 1.0f };
    // trees=<x>,<y>,<z>,<scale>,...: mesh trees of the cube prefab, each centred at the world
    // point (within the terrain's box, which may reach above its flat ground), its sides that
    // scale; the prefab's material has the colour treecolour=.
    std::vector<float> trees;
    ColorRGBA treeColour{ 1.0f, 1.0f, 1.0f, 1.0f };
    // billboard=<d>: the distance from which the terrain's trees are billboards (negative: the
    // terrain's default).
    float billboardDistance = -1.0f;
    // ground=off: only the grass and the trees are drawn.
    bool drawGround = true;
};

// Reads one of the keys above into the line's details; false when the key is none of them or
// its value is bad.
bool ParseContentTerrainProperty(ContentTerrainDetails& details, const std::string& key, const std::string& value);

// What the details are made of: the trees' material shader and the built-in cube their prefab
// draws (both needed only for a line with trees).
struct ContentTerrainInputs
{
    Shader* treeShader = nullptr;
    Mesh* cube = nullptr;
};

// The objects a terrain line makes.
struct ContentTerrainAssets
{
    // Every object to store, in order: the splat texture, the alphamap, the grass texture (with
    // grass), the trees' material, the prefab's game object, its transform, mesh filter and mesh
    // renderer (with trees), the data.
    std::vector<Object*> stored;
    // The ones destroyed one by one (all but the prefab's parts), and the prefabs, destroyed with
    // their components.
    std::vector<Object*> owned;
    std::vector<GameObject*> prefabs;
};

// Makes the line's assets, appended to out; returns the data (null when a texture cannot be
// made or the details do not fit the terrain; what was made is in out all the same).
TerrainData* MakeContentTerrainAssets(const SceneObjectDescription& object, const ContentTerrainInputs& inputs, ContentTerrainAssets& out,
                                      std::string* error = nullptr);

// Adds the Terrain of the data to the (inactive) object, with the line's billboard distance and
// ground.
Component* AddContentTerrain(GameObject& go, TerrainData* data, const ContentTerrainDetails& details);
