// The shaders the content ships, and their writer: each shader is described once (properties,
// tags, passes with their render state, variants by keyword with the colour they compute) and made
// into a Shader asset holding its parsed form and program blobs for OpenGL ES 3 (platform 9),
// OpenGL ES 2 (platform 5) and Metal (platform 14). The error shader goes to the engine's resource
// file; the others are listed in the shader name map. Main thread.
//
// Each variant's keywords are defined as macros in its program, so one colour expression can
// serve every light type. Lit shaders ("Standard") light per pixel with the constants the forward
// loop sets: the base pass the main directional light, the ambient harmonics and, with
// "VERTEXLIGHT_ON", four vertex lights; the add pass one further light of the pass's light keyword.
#pragma once

#include <string>
#include <vector>

class ComputeShader;
class Shader;

struct ContentShaderProperty
{
    std::string name;
    std::string description;
    int type = 0; // 0 colour, 1 vector, 2 float, 3 range, 4 texture
    float value[4] = { 0, 0, 0, 0 };
    std::string defaultTexture; // textures: the built-in texture's name
    int dimension = 2;          // textures: 2 a 2D texture, 4 a cube, 5 a 2D array (read at slice 0)
};

struct ContentShaderVariant
{
    std::string keywords; // blank-separated; empty: the variant without keywords
    // The fragment colour: a GLSL expression over the uniforms, "uv" (texture coordinate 0) and
    // TEX2D(sampler, uv), TEX2DARRAY(sampler, uv) (slice 0); with cube coordinates "uvw" and
    // TEXCUBELOD(sampler, uvw, level) (ES 2: the top level); FRAGDEPTH, the fragment's depth.
    std::string colour;
    // When set, the fragment depth too (OpenGL ES 3 only: ES 2 and Metal write the colour alone).
    std::string depth = std::string();
    // When set, the whole OpenGL ES 3 program after the property uniforms (its own "#ifdef
    // VERTEX" and "#ifdef FRAGMENT" blocks, no nested ones): shaders that read normals, write
    // several targets or rebuild positions from depth. ES 2 and Metal draw the colour above.
    std::string glsl = std::string();
    // When set, the whole OpenGL ES 3 program as it stands, its own "#version" line and uniforms
    // included (shadow casters and the shadow resolve, which sample shadow maps and read world
    // positions); it wins over the two above. ES 2 and Metal draw the colour.
    std::string program = std::string();
    // The vertex lands at its lightmap coordinate instead of its world position: texture
    // coordinate 0 through the built-in "orvex_DynamicLightmapST" (scale xy, offset zw), as the
    // realtime GI's albedo render (a "META" pass) draws objects into their system's image.
    bool lightmapVertex = false;
    // Fragments whose colour is (nearly) transparent, alpha below 0.001, are discarded: they write
    // neither colour nor depth nor stencil (a canvas mask sets its bit only where it shows).
    bool alphaClip = false;
    // The program reads the vertex normal (in_NORMAL0) whatever its shader's other passes read:
    // the shadow caster's normal offset, in unlit shaders too (an input left unbound would read
    // whatever value the attribute last held).
    bool readsNormals = false;
};

struct ContentShaderPass
{
    std::string name;
    std::string lightMode; // empty: no "LightMode" tag
    float colourMask = 15;
    float zWrite = 1;
    float zTest = 4;
    std::string zTestProperty; // when set, the depth test is this property's value (global or the draw's)
    float cull = 2;
    float srcBlend = 1, destBlend = 0; // blend factors of the device's table (5 source alpha, 10 one minus it)
    bool stencilReplace = false; // always pass, replace with 1
    // When set: always pass, replace the stencil with this property's value (the draw's or the
    // global one).
    std::string stencilReplaceProperty = std::string();
    std::vector<ContentShaderVariant> variants;
    // Blend factors taken from these properties when set (the draw's or the global value).
    std::string srcBlendProperty = std::string(), destBlendProperty = std::string();
    // When set, the stencil test passes only where the stencil equals this property's value
    // in the bits of that value.
    std::string stencilEqualProperty = std::string();
    // The canvas masks' state: the stencil reference, comparison, pass operation, read and write
    // masks and the colour mask are the draw's properties the stencil material cache writes on
    // its variants (UI/Graphics/StencilShaderProperties.h), which the shader has to declare.
    bool canvasStencil = false;
};

// What of the scene's light a shader reads.
enum class ContentLighting
{
    kNone,
    // The light constants "_WorldSpaceLightPos0" and "_LightColor0" in the fragment (the sky's sun).
    kSun,
    // Forward lighting: the vertex normal is read; the fragment gets the world normal "wnormal",
    // the world position "wpos", OrvexAmbient(n) (the ambient harmonics), OrvexLight(n, p) (the
    // pass's light: colour times N·L times attenuation, black without a light keyword) and
    // "vertexLights" (the vertex lights' colour, black without "VERTEXLIGHT_ON").
    kForward,
};

struct ContentShaderSubShader
{
    std::vector<std::pair<std::string, std::string>> tags;
    std::vector<ContentShaderPass> passes;
};

struct ContentShaderSource
{
    std::string name;
    std::vector<ContentShaderProperty> properties;
    std::vector<std::pair<std::string, std::string>> tags; // the first subshader's tags
    std::vector<ContentShaderPass> passes;                 // and its passes
    std::vector<ContentShaderSubShader> moreSubShaders;    // after the first, in order
    bool cubeCoordinates = false; // texture coordinate 0 is a direction (three components)
    bool vertexColours = false;   // the vertex colour reaches the fragment colour as "vcolour"
    bool normals = false;         // the programs read the vertex normal (in_NORMAL0)
    ContentLighting lighting = ContentLighting::kNone;
    // OpenGL ES 3: the vertices are the quads of a custom render texture's update zones (six a
    // zone, placed from the vertex index and the zone arrays), "uv" the point in the texture.
    bool zoneQuads = false;
    bool texCoord1 = false;       // the programs also read texture coordinate 1 (in_TEXCOORD1)
    // The canvas's rect clipping: the vertex's position as the canvas batch hands it in (the root
    // canvas's space, where a rect mask's clip rect lies) reaches the fragment, which is dropped
    // outside the draw's "_ClipRect" (x min, y min, x max, y max) while "_UseClipRect" is on; the
    // shader declares both as properties.
    bool canvasClipRect = false;
    // Built-in values the colour reads that are no properties (OpenGL ES), as GLSL declarations:
    // "uniform lowp samplerCube orvex_SpecCube0;" and the like.
    std::string builtinUniforms;
    // The projector's coordinates reach the fragment (OpenGL ES): "projector", the object-space
    // position times "orvex_Projector" (u, v, -, w before the division), and "projectorClip",
    // the depth between the projector's planes (0 near, 1 far).
    bool projectorCoordinates = false;
    // The shaders this one names for a purpose ("BillboardShader", ...): (purpose, shader name).
    std::vector<std::pair<std::string, std::string>> dependencies;
};

// The shader sources of the content: the error shader first, then the shaders of the name map.
const ContentShaderSource& GetContentErrorShaderSource();
const std::vector<ContentShaderSource>& GetContentMappedShaderSources();
// The mapped shader source of that name; the error shader's when there is none.
const ContentShaderSource& FindContentMappedShaderSource(const std::string& name);
// The built-in clear shader ("Internal-Clear.shader"): 8 passes, pass n writing what clear flags
// n ask for (1 colour, 2 depth, 4 stencil) with the vertex colour, always passing the depth test;
// the stencil is replaced with the quad clear's value (kClearStencilProperty).
const ContentShaderSource& GetContentClearShaderSource();
// The name of the shader the cameras' depth-normals texture is drawn with.
// The shader of the sprite renderers' material.
extern const char* const kContentSpritesShaderName;
// The particle renderers' shader: their vertex colours, blended by alpha.
extern const char* const kContentParticlesShaderName;
// The canvases' default shader: texture plus "_TextureSampleAdd", times the vertex colour,
// blended by alpha, its depth test the global "orvex_GUIZTestMode"; its stencil state and
// colour mask are the canvas masks' properties (always passing, keeping, all colours by
// default), and with "ORVEX_UI_ALPHACLIP" transparent fragments are discarded.
extern const char* const kContentUIDefaultShaderName;
extern const char* const kContentDepthNormalsShaderName;
// The light-halo shader of the graphics settings.
extern const char* const kContentHaloShaderName;
// The lens-flare shader of the graphics settings.
extern const char* const kContentFlareShaderName;
// The sky shaders: six textured passes, one a cube face (z+, z-, x+, x-, y+, y- are "_FrontTex",
// "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex", times "_Tint"); and the single-mesh
// gradient sky drawn on the sphere: "_HorizonColor" at the horizon towards "_SkyColor" straight up
// and "_GroundColor" straight down, with the sun's disc of "_SunSize" (cosine of its radius) in
// the sun's colour.
extern const char* const kContentSixSidedSkyShaderName;
extern const char* const kContentGradientSkyShaderName;
// The graphics settings' screen-space shadow shader: the directional light's cascaded map
// resolved over the camera's depth into the mask, one subshader per "ShadowmapFilter".
extern const char* const kContentScreenSpaceShadowsShaderName;
// The shadow-caster pass the content's opaque shaders carry ("ShadowCaster" light mode): depth
// pushed away by "orvex_LightShadowBias".x; under SHADOWS_CUBE the distance to the light over its
// range ("_LightPositionRange") into the colour, as point lights' cube maps keep it.
ContentShaderPass MakeContentShadowCasterPass();
// The content's trees: an unlit shader of the material's "_Color" times the tree's tint
// ("_TreeInstanceColor"), the mesh scaled by the tree ("_TreeInstanceScale"), whose
// "BillboardShader" (the second name) draws the material's colour unscaled and opaque into the
// trees' imposter atlas. The terrain engine's "Hidden/TerrainEngine/BillboardTree" spreads each
// billboard vertex from its tree's position along the atlas camera's right and up axes by its
// second texture coordinate and shows the atlas times the vertex colour, its transparent
// background dropped.
extern const char* const kContentTreeShaderName;
extern const char* const kContentTreeBillboardShaderName;
// The realtime-GI lit surface: its albedo times the realtime lightmap the renderer samples
// ("orvex_DynamicLightmap" at "orvex_DynamicLightmapST"), and its albedo in the "META" pass.
extern const char* const kContentRealtimeGIShaderName;

// The GLSL text of one variant for OpenGL ES 3 (es3) or 2: the common declarations with a
// "#ifdef VERTEX" and a "#ifdef FRAGMENT" block, as the device splits it.
std::string MakeContentShaderGLSL(const ContentShaderSource& source, const ContentShaderVariant& variant, bool es3);

// A new Shader asset (not parsed) with the source's parsed form and program blobs.
Shader* MakeContentShader(const ContentShaderSource& source);

// A custom render texture's update shader that paints its zones with "_Color" (OpenGL ES 3; not
// in the player's content, which has no custom render texture yet).
const ContentShaderSource& GetContentCustomRenderTextureColourShaderSource();

// A compute shader for the tests (not part of the player's content): kernel 0 "Scale" turns each
// value v of the buffer "Data" into v * "multiplier" + "addend" (64 threads a group); kernel 1
// "Append" writes 100 + its group's index into "Data" at the slot the buffer's counter hands out.
// Variants for OpenGL ES 3.1, whose programs report their own resources, and Metal, listed.
ComputeShader* MakeContentTestComputeShader();
