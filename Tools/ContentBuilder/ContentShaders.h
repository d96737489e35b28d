// The shaders the content ships, and their writer: each shader is described once (properties,
// tags, passes with their render state, variants by keyword with the colour they compute) and made
// into a Shader asset holding its parsed form and program blobs for OpenGL ES 3 (platform 9),
// OpenGL ES 2 (platform 5) and Metal (platform 14). The error shader goes to the engine's resource
// file; the others are listed in the shader name map. Main thread.
#pragma once

#include <string>
#include <vector>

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
    std::vector<ContentShaderVariant> variants;
};

struct ContentShaderSource
{
    std::string name;
    std::vector<ContentShaderProperty> properties;
    std::vector<std::pair<std::string, std::string>> tags; // subshader tags
    std::vector<ContentShaderPass> passes;
    bool cubeCoordinates = false; // texture coordinate 0 is a direction (three components)
    bool vertexColours = false;   // the vertex colour reaches the fragment colour as "vcolour"
};

// The shader sources of the content: the error shader first, then the shaders of the name map.
const ContentShaderSource& GetContentErrorShaderSource();
const std::vector<ContentShaderSource>& GetContentMappedShaderSources();
// The built-in clear shader ("Internal-Clear.shader"): 8 passes, pass n writing what clear flags
// n ask for (1 colour, 2 depth) with the vertex colour, always passing the depth test. Stencil is
// left alone: a quad clear does not clear it.
const ContentShaderSource& GetContentClearShaderSource();
// The name of the shader the cameras' depth-normals texture is drawn with.
// The shader of the sprite renderers' material.
extern const char* const kContentSpritesShaderName;
// The canvases' default shader: texture plus "_TextureSampleAdd", times the vertex colour,
// blended by alpha, its depth test the global "orvex_GUIZTestMode".
extern const char* const kContentUIDefaultShaderName;
extern const char* const kContentDepthNormalsShaderName;
// The light-halo shader of the graphics settings.
extern const char* const kContentHaloShaderName;

// The GLSL text of one variant for OpenGL ES 3 (es3) or 2: the common declarations with a
// "#ifdef VERTEX" and a "#ifdef FRAGMENT" block, as the device splits it.
std::string MakeContentShaderGLSL(const ContentShaderSource& source, const ContentShaderVariant& variant, bool es3);

// A new Shader asset (not parsed) with the source's parsed form and program blobs.
Shader* MakeContentShader(const ContentShaderSource& source);
