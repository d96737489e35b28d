// The content builder: reads the text description of the first scene (Content/PlayerContent.txt)
// and writes, with the engine's own object writer, the player's data folder: "globalgamemanagers"
// (the global managers at their slot + 1, the shader name map among them), "globalgamemanagers.assets"
// (the preload data, the script assets and the mapped shaders), "orvex default resources" (the
// error shader and the built-in meshes), "level0" (the scene's game objects) and
// "sharedassets0.assets" (the baked animation clips and controllers, the content's textures and
// the sprites with their textures and material, a test scene's navigation data and the terrains'
// data with their textures, preloaded). Needs the engine's classes registered and the script
// runtime running (StartContentBuilderEngine).
// Main thread.
#pragma once

#include "Runtime/Core/CoreString.h"
#include "Runtime/Math/Color.h"
#include "Tools/ContentBuilder/ContentMixer.h"
#include "Tools/ContentBuilder/ContentResources.h"
#include "Tools/ContentBuilder/ContentSounds.h"
#include "Tools/ContentBuilder/ContentTerrain.h"

#include <string>
#include <utility>
#include <vector>

// The width of a particles line's trail (trail=).
inline constexpr float kContentParticleTrailWidth = 0.1f;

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
        kTrail,  // a TrailRenderer with an unlit colour material, moved by a TrailMover behaviour
        kFlare,  // a LensFlare of one quad of a white atlas in the flare's colour
        kHalo,   // a Halo of the colour and size
        kLight,  // a Light
        kCanvas,      // a RectTransform with a Canvas drawn over the screen
        // The others under a canvas, group, layout or raw image (Tools/ContentBuilder/ContentCanvasGraphics.h):
        kCanvasGroup,    // a RectTransform with a CanvasGroup
        kCanvasQuad,     // a RectTransform with a CanvasRenderer and the content's canvas painter:
        kCanvasGlyph,    //   a quad of a uniform texture, or a glyph
        kCanvasImage,    // a RectTransform with a CanvasRenderer and the UI library's Image,
        kCanvasText,     //   Text or RawImage (with a Mask when it masks its children),
        kCanvasRawImage, //
        kCanvasLayout,   // a RectTransform with the UI library's VerticalLayoutGroup
        kGIQuad, // the built-in quad of a size, lit by realtime GI: its own GI system (Tools/ContentBuilder/ContentGI.h)
        kAmbient, // the scene's render settings: a custom ambient of one colour
        kParticles, // a ParticleSystem (with its renderer) that plays on awake
        kVideo,   // the built-in quad with a VideoPlayer showing a clip of its own (Tools/ContentBuilder/ContentVideo.h)
        kProcedural, // the built-in quad of a size drawn with a generated texture (Tools/ContentBuilder/ContentProcedural.h)
        kTerrain, // a Terrain of its own TerrainData, one layer of one colour (Tools/ContentBuilder/ContentTerrain.h)
        kLegacyParticles, // a one-shot EllipsoidParticleEmitter of radius 0 and its ParticleRenderer, no animator
    };
    Kind kind = kCamera;
    std::string name;
    // Camera.
    uint32_t clearFlags = 2;
    ColorRGBA background{ 0.0f, 0.0f, 0.0f, 1.0f };
    float depth = 0.0f;
    // Whether the camera may render in HDR and with multisampling (hdr=, msaa=; a screen of canvas
    // overlays over one clear colour needs neither).
    bool cameraHDR = true;
    bool cameraMSAA = true;
    float cameraOrthographicSize = 0.0f; // > 0: an orthographic camera of that half height
    // Script: the class, and the public number fields (single or int32) the line sets on the
    // behaviour, in the line's order.
    std::string scriptClass;
    std::vector<std::pair<std::string, float>> scriptFields;
    // Mesh, and a box drawn with the built-in cube (box3d with colour=): the built-in mesh's
    // name (empty: nothing drawn) and the material's colour.
    std::string meshName;
    // A legacyanimation line: a quad (kMesh) whose Animation plays this clip line's clip by default.
    std::string legacyClip;
    ColorRGBA colour{ 1.0f, 1.0f, 1.0f, 1.0f };
    // Meshes: the "Standard" material (lit per pixel, casting and receiving shadows, lit by the
    // ambient rather than the light probes) instead of the unlit one, and the object's scale
    // (its rotation is the lights' field below).
    bool litMaterial = false;
    float scale[3] = { 1.0f, 1.0f, 1.0f };
    // Every object's position; 2D physics objects: the body type (0 dynamic, 1 kinematic, 2 static), the
    // box's size, the edge's points.
    float position[3] = { 0.0f, 0.0f, 0.0f };
    // Every object's tag, one of the built-in ones (Camera.main finds the camera tagged MainCamera).
    uint32_t tag = 0;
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
    float lineWidth = 0.1f; // lines and trails
    // Trails: how long a point lives, in seconds.
    float trailTime = 5.0f;
    // Particles: the cycle's length in seconds and whether it repeats.
    float particleDuration = 5.0f;
    bool particleLooping = true;
    // Particles: the start lifetime, speed, size and colour of each particle, and, with burst=,
    // one burst of that many at the cycle's start in place of the rate (the shape off).
    float particleLifetime = 5.0f;
    float particleSpeed = 5.0f;
    float particleSize = 1.0f;
    ColorRGBA particleColour{ 1.0f, 1.0f, 1.0f, 1.0f };
    int32_t particleBurst = -1; // -1: no burst
    // Particles: with trail=, a trail of kContentParticleTrailWidth behind each particle in that
    // colour (the second renderer material the particles' material); with velocity=, a constant
    // velocity over the lifetime (the system's space); with render=none, no particle drawn.
    bool particleTrail = false;
    ColorRGBA particleTrailColour{ 1.0f, 1.0f, 1.0f, 1.0f };
    bool particleVelocity = false;
    float particleVelocityValue[3] = { 0.0f, 0.0f, 0.0f };
    bool particleRenderNone = false;
    // Flares: the quad's size; halos: their size; cameras: whether the camera draws flares (a
    // FlareLayer).
    float flareSize = 10.0f;
    float haloSize = 0.5f;
    bool flareLayer = false;
    // Lights: the type (0 spot, 1 directional, 2 point), the colour above, the intensity, the range,
    // the shadow type (0 none, 1 hard, 2 soft) and strength, the rotation (Euler degrees: the light
    // shines along its rotated +z) and the quality levels' shadow cascades (0: left as they are).
    int32_t lightType = 1;
    float intensity = 1.0f;
    float range = 10.0f;
    int32_t shadowType = 0;
    float shadowStrength = 1.0f;
    float rotation[3] = { 0.0f, 0.0f, 0.0f };
    int32_t shadowCascades = 0;
    float bounceIntensity = 1.0f; // what of the light the realtime GI bounces (0: none)
    float shadowDistance = 0.0f;  // every quality level's shadow distance (0: left as it is)
    int32_t shadowResolution = -1; // the light's own shadow map resolution (-1: the quality level's)
    // Ambient: the flat sky colour the realtime GI's environment takes (the colour above is the
    // ambient the lit objects get).
    ColorRGBA skyColour{ 0.212f, 0.227f, 0.259f, 1.0f };
    // Ambient: the render settings' sky material, when given: the gradient sky in that one colour
    // (sky, horizon and ground alike, no sun disc), what a camera clearing to its skybox shows.
    bool hasSkybox = false;
    ColorRGBA skyboxColour{ 0.0f, 0.0f, 0.0f, 1.0f };
    // Canvas objects: the canvas, group, layout or raw image above (its line comes first); a group's alpha; a
    // quad's or glyph's rectangle in canvas pixels (x, y of its lower left corner from the
    // parent's centre, y up, then width and height), drawn in colour; a glyph's character
    // (one UTF-16 unit) and size in pixels.
    std::string parent;
    // Canvases: the sorting order (which overlay draws over which).
    int32_t canvasSortingOrder = 0;
    float groupAlpha = 1.0f;
    float canvasRect[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    int32_t glyphCharacter = 0;
    int32_t glyphSize = 0;
    // Canvas images: the colour of the sprite's centre (colour is its frame's; without centre=
    // the frame's colour, so the image is one colour) and the fill amount of a filled image
    // (negative: sliced); canvas texts: the string (size and colour as a glyph's) and, with an
    // outline, its colour.
    ColorRGBA centreColour{ 1.0f, 1.0f, 1.0f, 1.0f };
    bool hasCentreColour = false;
    float imageFill = -1.0f;
    bool textOutline = false;
    ColorRGBA outlineColour{ 0.0f, 0.0f, 0.0f, 1.0f };
    std::string canvasText;
    // Canvas raw images: whether a Mask cuts their children to their rect, and whether the mask's
    // own graphic shows, or whether a RectMask2D clips them to it instead; canvas layouts: the
    // spacing between their children and the padding on every side, in canvas pixels.
    bool canvasMask = false;
    bool showMaskGraphic = true;
    bool canvasRectMask = false;
    float layoutSpacing = 0.0f;
    float layoutPadding = 0.0f;
    // Realtime-GI quads: the quad's width and height (its colour is the albedo); procedural quads:
    // the same, their colour the one their texture is generated in.
    float giQuadSize[2] = { 1.0f, 1.0f };
    // Terrains: the size along x, y (the height of the samples' full range) and z from the
    // position, its lower corner (the colour is its layer's).
    float terrainSize[3] = { 4.0f, 1.0f, 4.0f };
    // Terrains: their grass, trees, billboard distance and whether the ground is drawn.
    ContentTerrainDetails terrainDetails;
    // The scene the object is in: 0 the first, n the n-th of ContentDescription::sceneNames.
    int32_t scene = 0;
};

// An animation asset baked from a source file of the content folder (Tools/ContentBuilder/
// AnimationBaker.h gives the formats); written to the shared assets and preloaded.
struct AnimationAssetDescription
{
    enum Kind
    {
        kClip,
        kController,
        kOverride,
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
    std::string output; // output=<group>: a group of a "mixer" line the source sends into
};

// An "animator" line: an Animator on a scene object playing a controller line's controller.
struct AnimatorDescription
{
    std::string object;     // the scene object's name
    std::string controller; // the "controller" (or "override") line whose asset it plays
};

// The online services' endpoints: by default the services' own; a "services test" line turns
// on their test mode with its configuration and events URLs.
struct ServicesDescription
{
    bool testMode = false;
    std::string configUrl;
    std::string eventsUrl;
};

struct ContentDescription
{
    std::vector<SceneObjectDescription> objects;
    // The scenes after the first, by name: a "scene" line starts one, and the lines after it
    // describe its objects ("level1", ...; the build lists them after the first scene).
    std::vector<std::string> sceneNames;
    // The first scene's name: a "scene" line before any object names it ("Level0" without one).
    std::string firstSceneName;
    // What script code loads by path: the art kit, text assets, fonts, sounds and prefabs
    // (Tools/ContentBuilder/ContentResources.h), in "resources.assets".
    ContentResourcesDescription resources;
    ServicesDescription services;
    // A "quality level=<name>" line: the quality level the player starts in (-1: the settings'
    // own default).
    int32_t qualityLevel = -1;
    // A "vr devices=<name>,..." line: the VR devices the build enables, in order (none: every
    // camera renders single-view, the game's case).
    std::vector<std::string> vrDevices;
    std::vector<AudioDescription> audio;
    std::vector<MixerDescription> mixers; // "mixer" lines, written with the first scene
    std::vector<AnimatorDescription> animators;
    std::vector<SoundDescription> sounds; // written to "sharedassets0.resource"
    std::vector<AnimationAssetDescription> animations;
    // The folder the sources are read from; empty: the project's Content folder.
    std::string sourceFolder;
    // For tests: the tile count of a fixture NavMeshData (the fixtures' tile writer's grid tiles
    // of 2 x 2 quads in a row along x, 10 units each) written to the shared assets, preloaded and
    // named by the scene's NavMeshSettings. 0, the Player's content: the scene has no baked data.
    int navMeshFixtureTiles = 0;
};

// Parses the description; false with "line <n>: <why>" in *error on the first bad line.
bool ParseContentDescription(const std::string& text, ContentDescription& out, std::string* error);

// A script object's class as the script runtime finds it. A class named with the canvas UI
// library's namespaces ("OrvexEngine.UI.Button", "OrvexEngine.EventSystems.EventSystem") is that
// library's, in "OrvexEngine.UI.dll"; any other name is a class of the game's scripts.
struct ContentScriptClass
{
    std::string assembly;
    std::string nameSpace;
    std::string name;
};
ContentScriptClass ResolveContentScriptClass(const std::string& scriptClass);

// The assemblies the content's script manager lists: the engine's, the game's and, when a script
// object is one of the canvas UI library's classes, "OrvexEngine.UI.dll" (the nested data of its
// behaviours, such as the event trigger's entries, is stored only for a listed assembly).
std::vector<std::string> ContentAssemblyNames(const ContentDescription& description);

// Registers the engine's classes and starts the object model and the script runtime with the
// content's script classes, as the player does (idempotent).
void StartContentBuilderEngine();

// Writes the data folder (created when missing); false with the reason in *error. The
// objects made for writing are destroyed again.
bool BuildPlayerData(const ContentDescription& description, const std::string& folder, std::string* error);
