// The content builder: reads the text description of the first scene (Content/PlayerContent.txt)
// and writes, with the engine's own object writer, the player's data folder: "globalgamemanagers"
// (the global managers at their slot + 1, the shader name map among them), "globalgamemanagers.assets"
// (the preload data, the script assets and the mapped shaders), "orvex default resources" (the
// error shader and the built-in meshes), "level0" (the scene's game objects) and
// "sharedassets0.assets" (the baked animation clips and controllers, the content's textures and
// the sprites with their textures and material, preloaded). Needs the engine's classes registered and the script runtime running
// (StartContentBuilderEngine).
// Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Tools/ContentBuilder/ContentSounds.h"

#include <string>
#include <vector>

struct SceneObjectDescription
{
    enum Kind
    {
        kCamera,
        kScript,
        kBody2D, // a Rigidbody2D with a BoxCollider2D
        kEdge2D, // a static EdgeCollider2D
        kMesh,   // a MeshFilter with a built-in mesh and a MeshRenderer with an unlit colour material
        kBox3D,  // a BoxCollider, with a Rigidbody when it has a body, drawn as kMesh when coloured
        kSprite, // a SpriteRenderer drawing a Sprite made from a PNG of the content folder
        kLine,   // a LineRenderer in world space with an unlit colour material
    };
    Kind kind = kCamera;
    std::string name;
    // Camera.
    uint32_t clearFlags = 2;
    ColorRGBA background{ 0.0f, 0.0f, 0.0f, 1.0f };
    float depth = 0.0f;
    // Script.
    std::string scriptClass;
    // Mesh, and a box drawn with the built-in cube (box3d with colour=): the built-in mesh's
    // name (empty: nothing drawn) and the material's colour.
    std::string meshName;
    ColorRGBA colour{ 1.0f, 1.0f, 1.0f, 1.0f };
    // Every object's position; 2D physics objects: the body type (0 dynamic, 1 kinematic, 2 static), the
    // box's size, the edge's points.
    float position[3] = { 0.0f, 0.0f, 0.0f };
    int32_t bodyType = 0;
    float size[2] = { 1.0f, 1.0f };
    std::vector<float> points; // x, y pairs
    // 3D boxes: the box's size, whether a Rigidbody carries it (the position is above) and
    // whether a FixedJoint ties that body to the world.
    float size3D[3] = { 1.0f, 1.0f, 1.0f };
    bool body = false;
    bool fixedJoint = false;
    // Sprites: the PNG (relative to the content folder), the pixels per unit, a tight mesh
    // instead of the quad, the 9-slice border in pixels (left, bottom, right, top).
    std::string spriteSource;
    bool spriteBody = false; // a Rigidbody2D (bodyType) with a BoxCollider2D fitted to the sprite
    float pixelsPerUnit = 100.0f;
    bool tightMesh = false;
    float border[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Lines: the points (x, y, z triples, world space) and the width.
    std::vector<float> linePoints;
    float lineWidth = 0.1f;
};

// An animation asset baked from a source file of the content folder (Tools/ContentBuilder/
// AnimationBaker.h gives the formats); written to the shared assets and preloaded.
struct AnimationAssetDescription
{
    enum Kind
    {
        kClip,
        kController,
    };
    Kind kind = kClip;
    std::string name;
    std::string source; // relative to the content folder
};

// An "audio" line: an AudioListener and an AudioSource playing a sound's clip on a scene object.
struct AudioDescription
{
    std::string object; // the scene object's name
    std::string sound;  // the "sound" line whose clip plays
    float volume = 1.0f;
    bool loop = false;
    bool playOnAwake = true;
};

struct ContentDescription
{
    std::vector<SceneObjectDescription> objects;
    std::vector<AudioDescription> audio;
    std::vector<SoundDescription> sounds; // written to "sharedassets0.resource"
    std::vector<AnimationAssetDescription> animations;
    // The folder the sources are read from; empty: the project's Content folder.
    std::string sourceFolder;
};

// Parses the description; false with "line <n>: <why>" in *error on the first bad line.
bool ParseContentDescription(const std::string& text, ContentDescription& out, std::string* error);

// Registers the engine's classes and starts the object model and the script runtime with the
// content's script classes, as the player does (idempotent).
void StartContentBuilderEngine();

// Writes the data folder (created when missing); false with the reason in *error. The
// objects made for writing are destroyed again.
bool BuildPlayerData(const ContentDescription& description, const std::string& folder, std::string* error);
