#include "Tools/ContentBuilder/ContentShaders.h"

#include "Tools/ContentBuilder/ContentDeferredShaders.h"
#include "Tools/ContentBuilder/ContentVideo.h"

#include "Runtime/Shading/ComputeShader.h"
#include "Runtime/Shading/Passes/ShaderProgramBlob.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "UI/Graphics/StencilShaderProperties.h"

#include <cstring>
#include <initializer_list>

const char* const kContentDepthNormalsShaderName = "Hidden/Internal-DepthNormalsTexture";
const char* const kContentHaloShaderName = "Hidden/Internal-Halo";
const char* const kContentFlareShaderName = "Hidden/Internal-Flare";
const char* const kContentSpritesShaderName = "Sprites/Default";
const char* const kContentParticlesShaderName = "Orvex/Particles Vertex Colour";
const char* const kContentUIDefaultShaderName = "UI/Default";
const char* const kContentSixSidedSkyShaderName = "Skybox/6 Sided";
const char* const kContentGradientSkyShaderName = "Skybox/Gradient";
const char* const kContentScreenSpaceShadowsShaderName = "Hidden/Internal-ScreenSpaceShadows";
const char* const kContentRealtimeGIShaderName = "Orvex/Realtime GI Lit";
const char* const kContentTreeShaderName = "Orvex/Tree Unlit";
const char* const kContentTreeBillboardShaderName = "Hidden/Orvex/Tree Unlit Billboard";

namespace contentshaders_detail
{
// Shader compiler platforms and the program kinds their records carry.
constexpr uint32_t kPlatformGLES3 = 9, kPlatformGLES2 = 5, kPlatformMetal = 14;
constexpr int32_t kProgramGLES3 = 4, kProgramGLES2 = 5, kProgramMetalVertex = 23, kProgramMetalFragment = 24;
// Vertex channels the shaders read: position, texture coordinate 0 and, for shaders of vertex
// colours, the colour, for lit shaders the normal and, when asked, texture coordinate 1, bound
// to the shader inputs of the same number (inputs count from 12).
constexpr int32_t kChannelPosition = 0, kChannelNormal = 1, kChannelColour = 2, kChannelTexCoord0 = 3, kChannelTexCoord1 = 4, kFirstShaderInput = 12;

bool HasProperty(const ContentShaderSource& source, const char* name)
{
    for (const ContentShaderProperty& p : source.properties)
        if (p.name == name)
            return true;
    return false;
}

// A lightmap-placed vertex reads the built-in scale and offset, declared here unless the
// shader has it as a property (its fragments read it too).
bool DeclaresLightmapST(const ContentShaderSource& source, const ContentShaderVariant& variant)
{
    return variant.lightmapVertex && !HasProperty(source, "orvex_DynamicLightmapST");
}

const char* UniformType(const ContentShaderProperty& p)
{
    switch (p.type)
    {
    case 2:
    case 3: return "float";
    case 4: return "sampler2D";
    default: return "vec4";
    }
}

// The uniforms of the source's properties.
std::string UniformDeclarations(const ContentShaderSource& source, const char* precision)
{
    std::string text;
    for (const ContentShaderProperty& p : source.properties)
    {
        // OpenGL ES 2 has no texture arrays: an array property is a plain 2D sampler there.
        const bool array = p.dimension == 5 && std::string(precision) == "highp";
        const char* sampler = p.dimension == 4 ? "samplerCube " : array ? "sampler2DArray " : "sampler2D ";
        text += p.type == 4 ? std::string("uniform lowp ") + sampler + p.name + ";\n"
                            : std::string("uniform ") + precision + " " + UniformType(p) + " " + p.name + ";\n";
    }
    return text;
}

bool HasKeyword(const ContentShaderVariant& variant, const char* keyword)
{
    const std::string padded = " " + variant.keywords + " ";
    return padded.find(std::string(" ") + keyword + " ") != std::string::npos;
}

// Each keyword of the variant as a macro, so the lighting text picks its light type.
std::string KeywordDefines(const ContentShaderVariant& variant)
{
    std::string text, word;
    for (const char c : variant.keywords + " ")
    {
        if (c != ' ')
        {
            word += c;
            continue;
        }
        if (!word.empty())
            text += "#define " + word + " 1\n";
        word.clear();
    }
    return text;
}

// The light cookie a lit variant samples as "_LightTexture0": 2 a 2D texture (a spot light's,
// always bound, the default soft one without its own; a directional light's), 4 a point light's
// cube, 0 none. A plain point light's fall-off is computed, not looked up.
int CookieDimension(const ContentShaderSource& source, const ContentShaderVariant& variant)
{
    if (source.lighting != ContentLighting::kForward)
        return 0;
    if (HasKeyword(variant, "SPOT") || HasKeyword(variant, "DIRECTIONAL_COOKIE"))
        return 2;
    return HasKeyword(variant, "POINT_COOKIE") ? 4 : 0;
}

// The built-in constants a lighting kind reads, with the stage that reads them (OpenGL ES
// declares them there; Metal has one value block for both stages). Rows 1 a vector, 4 a matrix.
struct LightingConstant
{
    const char* name;
    int rows;
    int count; // > 1: an array
    bool vertex;
    ContentLighting from; // the least lighting kind that reads it
};
constexpr LightingConstant kLightingConstants[] = {
    { "_WorldSpaceLightPos0", 1, 1, false, ContentLighting::kSun },
    { "_LightColor0", 1, 1, false, ContentLighting::kSun },
    { "orvex_WorldToObject", 4, 1, true, ContentLighting::kForward },
    { "orvex_4LightPosX0", 1, 1, true, ContentLighting::kForward },
    { "orvex_4LightPosY0", 1, 1, true, ContentLighting::kForward },
    { "orvex_4LightPosZ0", 1, 1, true, ContentLighting::kForward },
    { "orvex_4LightAtten0", 1, 1, true, ContentLighting::kForward },
    { "orvex_LightColor", 1, 8, true, ContentLighting::kForward },
    { "orvex_WorldToLight", 4, 1, false, ContentLighting::kForward },
    { "orvex_SHAr", 1, 1, false, ContentLighting::kForward },
    { "orvex_SHAg", 1, 1, false, ContentLighting::kForward },
    { "orvex_SHAb", 1, 1, false, ContentLighting::kForward },
    { "orvex_SHBr", 1, 1, false, ContentLighting::kForward },
    { "orvex_SHBg", 1, 1, false, ContentLighting::kForward },
    { "orvex_SHBb", 1, 1, false, ContentLighting::kForward },
    { "orvex_SHC", 1, 1, false, ContentLighting::kForward },
};

bool Reads(const ContentShaderSource& source, const LightingConstant& c) { return static_cast<int>(source.lighting) >= static_cast<int>(c.from); }

std::string LightingDeclarations(const ContentShaderSource& source, bool vertex, const char* precision)
{
    std::string text;
    for (const LightingConstant& c : kLightingConstants)
        if (Reads(source, c) && c.vertex == vertex)
            text += std::string("uniform ") + precision + (c.rows == 4 ? " mat4 " : " vec4 ") + c.name + (c.count > 1 ? "[" + std::to_string(c.count) + "]" : "") + ";\n";
    return text;
}

// The lighting functions, one text for GLSL and Metal: ORVEX_GLOBALS and ORVEX_COOKIE open a
// Metal function's parameters with the value block and the cookie (empty in GLSL, where both are
// global), the *_ARG forms pass them on.
const char* const kVertexLightFunctions = R"(#ifdef VERTEXLIGHT_ON
// Four vertex lights of the base pass: N·L over 1 + 25 d² / r², without the pixel lights' fade.
vec3 OrvexFourLightsOf(ORVEX_GLOBALS vec3 p, vec3 n)
{
    vec4 dx = orvex_4LightPosX0 - p.x;
    vec4 dy = orvex_4LightPosY0 - p.y;
    vec4 dz = orvex_4LightPosZ0 - p.z;
    vec4 lengthSq = max(dx * dx + dy * dy + dz * dz, vec4(0.000001));
    vec4 ndotl = max((dx * n.x + dy * n.y + dz * n.z) * inversesqrt(lengthSq), vec4(0.0));
    vec4 d = ndotl / (1.0 + lengthSq * orvex_4LightAtten0);
    return orvex_LightColor[0].rgb * d.x + orvex_LightColor[1].rgb * d.y + orvex_LightColor[2].rgb * d.z + orvex_LightColor[3].rgb * d.w;
}
#endif
)";
const char* const kFragmentLightFunctions = R"(vec3 OrvexAmbientOf(ORVEX_GLOBALS vec3 n)
{
    vec4 n1 = vec4(n, 1.0);
    vec4 b = n.xyzz * n.yzzx;
    vec3 x1 = vec3(dot(orvex_SHAr, n1), dot(orvex_SHAg, n1), dot(orvex_SHAb, n1));
    vec3 x2 = vec3(dot(orvex_SHBr, b), dot(orvex_SHBg, b), dot(orvex_SHBb, b));
    return max(x1 + x2 + orvex_SHC.rgb * (n.x * n.x - n.y * n.y), vec3(0.0));
}
// The squared distance over the squared range x: 1 / (1 + 25 x), faded to 0 from x = 0.64 to 1,
// the fall-off by which the engine decides which objects a light reaches.
float OrvexFalloff(float x)
{
    return x < 1.0 ? clamp((1.0 - x) / 0.36, 0.0, 1.0) / (1.0 + 25.0 * x) : 0.0;
}
float OrvexAttenuationOf(ORVEX_GLOBALS ORVEX_COOKIE vec3 p)
{
#if defined(POINT) || defined(POINT_COOKIE)
    vec3 lc = (orvex_WorldToLight * vec4(p, 1.0)).xyz;
#ifdef POINT_COOKIE
    return OrvexFalloff(dot(lc, lc)) * TEXCUBE(_LightTexture0, lc).a;
#else
    return OrvexFalloff(dot(lc, lc));
#endif
#elif defined(SPOT)
    // The light's projection reaches |xy / w| = 0.5 at the cone's edge: behind the light and
    // outside the cone stay dark whatever the cookie holds there.
    vec4 lc = orvex_WorldToLight * vec4(p, 1.0);
    if (lc.w <= 0.0 || length(lc.xy / lc.w) >= 0.5)
        return 0.0;
    return OrvexFalloff(dot(lc.xyz, lc.xyz)) * TEX2D(_LightTexture0, lc.xy / lc.w + 0.5).a;
#elif defined(DIRECTIONAL_COOKIE)
    return TEX2D(_LightTexture0, (orvex_WorldToLight * vec4(p, 1.0)).xy).a;
#else
    return 1.0;
#endif
}
// The pass's light at a surface point: a direction (w 0) or a position (w 1) in
// _WorldSpaceLightPos0; no light keyword, no light (the base pass without a main light).
vec3 OrvexLightOf(ORVEX_GLOBALS ORVEX_COOKIE vec3 n, vec3 p)
{
#if defined(DIRECTIONAL) || defined(DIRECTIONAL_COOKIE) || defined(POINT) || defined(POINT_COOKIE) || defined(SPOT)
    vec3 l = normalize(_WorldSpaceLightPos0.xyz - p * _WorldSpaceLightPos0.w);
    return _LightColor0.rgb * max(dot(n, l), 0.0) * OrvexAttenuationOf(ORVEX_GLOBALS_ARG ORVEX_COOKIE_ARG p) * ORVEX_SHADOW(p);
#else
    return vec3(0.0);
#endif
}
#define OrvexAmbient(n) OrvexAmbientOf(ORVEX_GLOBALS_ARG n)
#define OrvexLight(n, p) OrvexLightOf(ORVEX_GLOBALS_ARG ORVEX_COOKIE_ARG n, p)
)";

// The shadow term of the pass's light at a surface point (OpenGL ES 3), by the shadow keyword
// the loop set for that light: the screen-space mask at the fragment (a directional light's
// cascades, resolved with strength and fade already in), the light's map compared at the point's
// shadow coordinate (a spot light; four taps half a texel apart with SHADOWS_SOFT; a directional
// light without a mask reads its first cascade), or the cube's stored distance against the
// point's (a point light); 1 without a shadow keyword. ES 2 and Metal draw unshadowed.
const char* const kFragmentShadowFunctions = R"(#if defined(SHADOWS_SCREEN)
uniform highp sampler2D _ShadowMapTexture;
uniform highp vec4 _ScreenParams;
float OrvexShadowAt(vec3 p)
{
    return texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r;
}
#define ORVEX_SHADOW(p) OrvexShadowAt(p)
#elif defined(SHADOWS_DEPTH)
uniform highp sampler2DShadow _ShadowMapTexture;
uniform highp mat4 orvex_WorldToShadow0;
uniform highp vec4 _LightShadowData;
uniform highp vec4 _ShadowOffsets0;
uniform highp vec4 _ShadowOffsets1;
uniform highp vec4 _ShadowOffsets2;
uniform highp vec4 _ShadowOffsets3;
float OrvexShadowAt(vec3 p)
{
    vec4 c = orvex_WorldToShadow0 * vec4(p, 1.0);
#ifdef SHADOWS_SOFT
    vec3 q = c.xyz / c.w;
    float lit = 0.25 * (texture(_ShadowMapTexture, vec3(q.xy + _ShadowOffsets0.xy, q.z)) + texture(_ShadowMapTexture, vec3(q.xy + _ShadowOffsets1.xy, q.z)) +
                        texture(_ShadowMapTexture, vec3(q.xy + _ShadowOffsets2.xy, q.z)) + texture(_ShadowMapTexture, vec3(q.xy + _ShadowOffsets3.xy, q.z)));
#else
    float lit = textureProj(_ShadowMapTexture, c);
#endif
    return mix(_LightShadowData.x, 1.0, lit);
}
#define ORVEX_SHADOW(p) OrvexShadowAt(p)
#elif defined(SHADOWS_CUBE)
uniform highp samplerCube _ShadowMapTexture;
uniform highp vec4 _LightPositionRange;
uniform highp vec4 _LightShadowData;
float OrvexShadowAt(vec3 p)
{
    vec3 d = p - _LightPositionRange.xyz;
    return length(d) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, d).r ? 1.0 : _LightShadowData.x;
}
#define ORVEX_SHADOW(p) OrvexShadowAt(p)
#else
#define ORVEX_SHADOW(p) 1.0
#endif
)";

// The canvas's rect clipping, GLSL and Metal alike: true outside the draw's clip rect (its edges
// inside) while the draw clips; a draw that does not clip has an unbounded rect.
const char* const kCanvasClipTest = "if (_UseClipRect > 0.5 && (vs_CANVASPOS.x < _ClipRect.x || vs_CANVASPOS.y < _ClipRect.y || "
                                    "vs_CANVASPOS.x > _ClipRect.z || vs_CANVASPOS.y > _ClipRect.w))";

// The Metal value block: the two matrices, the lighting constants, the properties but textures.
struct MetalField
{
    std::string name;
    int floats; // 1, 4 or 16
    int count;
};
std::vector<MetalField> MetalFields(const ContentShaderSource& source)
{
    std::vector<MetalField> fields = { { "orvex_ObjectToWorld", 16, 1 }, { "orvex_MatrixVP", 16, 1 } };
    for (const LightingConstant& c : kLightingConstants)
        if (Reads(source, c))
            fields.push_back({ c.name, c.rows * 4, c.count });
    for (const ContentShaderProperty& p : source.properties)
        if (p.type != 4)
            fields.push_back({ p.name, p.type == 2 || p.type == 3 ? 1 : 4, 1 });
    return fields;
}

std::string MetalSource(const ContentShaderSource& source, const ContentShaderVariant& variant)
{
    const bool forward = source.lighting == ContentLighting::kForward;
    std::string globals = "struct OrvexGlobals\n{\n";
    std::string textures, defines;
    for (const MetalField& f : MetalFields(source))
    {
        globals += std::string("    ") + (f.floats == 16 ? "float4x4 " : f.floats == 4 ? "float4 " : "float ") + f.name + (f.count > 1 ? "[" + std::to_string(f.count) + "]" : "") + ";\n";
        if (f.name != "orvex_ObjectToWorld" && f.name != "orvex_MatrixVP")
            defines += "#define " + f.name + " g." + f.name + "\n";
    }
    if (DeclaresLightmapST(source, variant))
        globals += "    float4 orvex_DynamicLightmapST;\n";
    globals += "};\n";
    int slot = 0;
    for (const ContentShaderProperty& p : source.properties)
        if (p.type == 4)
        {
            textures += std::string(p.dimension == 4 ? ", texturecube<float> " : p.dimension == 5 ? ", texture2d_array<float> " : ", texture2d<float> ") + p.name + " [[texture(" + std::to_string(slot) + ")]], sampler " + p.name + "Sampler [[sampler(" +
                        std::to_string(slot) + ")]]";
            ++slot;
        }
    const int cookie = CookieDimension(source, variant);
    const std::string cookieType = cookie == 4 ? "texturecube<float>" : "texture2d<float>";
    if (cookie != 0)
        textures += ", " + cookieType + " _LightTexture0 [[texture(" + std::to_string(slot) + ")]], sampler _LightTexture0Sampler [[sampler(" + std::to_string(slot) + ")]]";
    const std::string uvType = source.cubeCoordinates ? "float3" : "float2";
    const std::string position = variant.lightmapVertex
                                     ? "g.orvex_MatrixVP * float4(v.uv.xy * g.orvex_DynamicLightmapST.xy + g.orvex_DynamicLightmapST.zw, 0.0, 1.0)"
                                     : "g.orvex_MatrixVP * (g.orvex_ObjectToWorld * float4(v.position.xyz, 1.0))";
    const bool colours = source.vertexColours;
    std::string text = "#include <metal_stdlib>\nusing namespace metal;\n" + KeywordDefines(variant) + globals + defines +
                       "#define TEX2D(t, c) t.sample(t##Sampler, c)\n#define TEX2DLOD(t, c, l) t.sample(t##Sampler, c, level(l))\n"
                       "#define TEX2DARRAY(t, c) t.sample(t##Sampler, c, 0)\n";
    // The colour expressions are written in GLSL's vector names.
    text += "#define TEXCUBE(t, c) t.sample(t##Sampler, c)\n#define TEXCUBELOD(t, c, l) t.sample(t##Sampler, c, level(l))\n"
            "#define vec2 float2\n#define vec3 float3\n#define vec4 float4\n#define inversesqrt rsqrt\n";
    if (forward)
        text += "#define ORVEX_GLOBALS constant OrvexGlobals& g,\n#define ORVEX_GLOBALS_ARG g,\n"
                "#define ORVEX_COOKIE" + (cookie != 0 ? " " + cookieType + " _LightTexture0, sampler _LightTexture0Sampler," : std::string()) +
                "\n#define ORVEX_COOKIE_ARG" + (cookie != 0 ? " _LightTexture0, _LightTexture0Sampler," : "") + "\n#define ORVEX_SHADOW(p) 1.0\n" + kVertexLightFunctions +
                kFragmentLightFunctions;
    text += "struct OrvexVertexIn\n{\n    float4 position [[attribute(0)]];\n    " + std::string(forward ? "float3 normal [[attribute(1)]];\n    " : "") +
            (colours ? "float4 colour [[attribute(2)]];\n    " : "") + uvType + " uv [[attribute(3)]];\n};\n"
            "struct OrvexVertexOut\n{\n    float4 position [[position]];\n    " + (colours ? "float4 colour;\n    " : "") +
            (source.canvasClipRect ? "float2 vs_CANVASPOS;\n    " : "") +
            (forward ? "float3 wnormal;\n    float3 wpos;\n    float3 vertexLights;\n    " : "") + uvType + " uv;\n};\n"
            "vertex OrvexVertexOut vertMain(OrvexVertexIn v [[stage_in]], constant OrvexGlobals& g [[buffer(0)]])\n{\n"
            "    OrvexVertexOut o;\n    float4 world = g.orvex_ObjectToWorld * float4(v.position.xyz, 1.0);\n    o.position = " + (variant.lightmapVertex ? position : std::string("g.orvex_MatrixVP * world")) + ";\n    o.uv = v.uv;\n";
    if (colours)
        text += "    o.colour = v.colour;\n";
    if (source.canvasClipRect)
        text += "    o.vs_CANVASPOS = v.position.xy;\n";
    if (forward)
        text += "    o.wpos = world.xyz;\n    o.wnormal = normalize((float4(v.normal, 0.0) * orvex_WorldToObject).xyz);\n"
                "#ifdef VERTEXLIGHT_ON\n    o.vertexLights = OrvexFourLightsOf(g, o.wpos, o.wnormal);\n#else\n    o.vertexLights = float3(0.0);\n#endif\n";
    text += "    return o;\n}\n#define FRAGDEPTH i.position.z\nfragment float4 fragMain(OrvexVertexOut i [[stage_in]], constant OrvexGlobals& g [[buffer(0)]]" + textures +
            ")\n{\n    " + uvType + (source.cubeCoordinates ? " uvw" : " uv") + " = i.uv;\n    " + (colours ? "float4 vcolour = i.colour;\n    " : "") +
            (forward ? "float3 wnormal = normalize(i.wnormal);\n    float3 wpos = i.wpos;\n    float3 vertexLights = i.vertexLights;\n    " : "");
    if (source.canvasClipRect)
        text += "float2 vs_CANVASPOS = i.vs_CANVASPOS;\n    " + std::string(kCanvasClipTest) + "\n        discard_fragment();\n    ";
    text += variant.alphaClip ? "float4 fragColour = " + variant.colour + ";\n    if (fragColour.a < 0.001)\n        discard_fragment();\n    return fragColour;\n}\n"
                              : "return " + variant.colour + ";\n}\n";
    return text;
}

// A Metal program: the offset of the source, the entry point's name with its NUL, the source.
dynamic_array<uint8_t> MetalProgram(const char* entry, const std::string& source)
{
    dynamic_array<uint8_t> code(kMemTempAlloc);
    const uint32_t offset = static_cast<uint32_t>(4 + std::strlen(entry) + 1);
    code.resize_initialized(offset, 0);
    std::memcpy(code.data(), &offset, 4);
    std::memcpy(code.data() + 4, entry, std::strlen(entry));
    code.insert(code.end(), reinterpret_cast<const uint8_t*>(source.data()), reinterpret_cast<const uint8_t*>(source.data()) + source.size());
    return code;
}

dynamic_array<uint8_t> TextBytes(const std::string& text)
{
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(reinterpret_cast<const uint8_t*>(text.data()), reinterpret_cast<const uint8_t*>(text.data()) + text.size());
    return bytes;
}

// The record's parameters: on OpenGL ES the device reads them from the linked program; Metal
// takes the value block and the textures from here.
void AddMetalParameters(const ContentShaderSource& source, const ContentShaderVariant& variant, SerializedSubProgram& sub)
{
    sub.AddConstantBuffer("OrvexGlobals", 0);
    int32_t offset = 0;
    for (const MetalField& f : MetalFields(source))
    {
        // Vectors and matrices start on 16 bytes, as the Metal structure lays them out.
        offset = f.floats == 1 ? offset : (offset + 15) & ~15;
        if (f.floats == 16)
            sub.AddMatrixParam(f.name.c_str(), offset, f.count > 1 ? f.count : 0, 0, 4);
        else
            sub.AddVectorParam(f.name.c_str(), offset, f.count > 1 ? f.count : 0, 0, f.floats);
        offset += f.floats * 4 * f.count;
    }
    int32_t slot = 0;
    for (const ContentShaderProperty& p : source.properties)
        if (p.type == 4)
        {
            sub.AddTextureParam(p.name.c_str(), slot, slot, p.dimension);
            ++slot;
        }
    if (const int cookie = CookieDimension(source, variant))
        sub.AddTextureParam("_LightTexture0", slot, slot, cookie);
    sub.m_ConstantBuffers.back().m_Size = (offset + 15) & ~15;
    sub.AddConstantBufferBinding("OrvexGlobals", 0);
}

SerializedSubProgram VariantStub(const ContentShaderVariant& variant, const ContentShaderSource& source)
{
    SerializedSubProgram sub;
    ParseKeywordText(core::string(variant.keywords.c_str()), sub.m_KeywordSet);
    sub.m_Channels.AddBinding(kChannelPosition, kFirstShaderInput + kChannelPosition);
    if (source.normals || source.lighting == ContentLighting::kForward || variant.readsNormals)
        sub.m_Channels.AddBinding(kChannelNormal, kFirstShaderInput + kChannelNormal);
    if (source.vertexColours)
        sub.m_Channels.AddBinding(kChannelColour, kFirstShaderInput + kChannelColour);
    sub.m_Channels.AddBinding(kChannelTexCoord0, kFirstShaderInput + kChannelTexCoord0);
    if (source.texCoord1)
        sub.m_Channels.AddBinding(kChannelTexCoord1, kFirstShaderInput + kChannelTexCoord1);
    return sub;
}

SerializedShaderState PassState(const ContentShaderPass& pass)
{
    SerializedShaderState state;
    state.m_Name = pass.name.c_str();
    state.rtBlend[0].colMask = SerializedShaderFloatValue(pass.colourMask);
    state.rtBlend[0].srcBlend = state.rtBlend[0].srcBlendAlpha = SerializedShaderFloatValue(pass.srcBlend);
    state.rtBlend[0].destBlend = state.rtBlend[0].destBlendAlpha = SerializedShaderFloatValue(pass.destBlend);
    state.zWrite = SerializedShaderFloatValue(pass.zWrite);
    state.zTest = SerializedShaderFloatValue(pass.zTest);
    if (!pass.zTestProperty.empty())
        state.zTest.name = FastPropertyName::IndexOf(pass.zTestProperty.c_str());
    state.culling = SerializedShaderFloatValue(pass.cull);
    state.stencilReadMask = state.stencilWriteMask = SerializedShaderFloatValue(255);
    // Unused stencil sets are "always, keep"; the common set replaces when asked.
    for (SerializedStencilOp* op : { &state.stencilOp, &state.stencilOpFront, &state.stencilOpBack })
        op->comp = SerializedShaderFloatValue(8);
    if (pass.stencilReplace)
    {
        state.stencilOp.pass = SerializedShaderFloatValue(2);
        state.stencilRef = SerializedShaderFloatValue(1);
    }
    if (!pass.stencilReplaceProperty.empty())
    {
        state.stencilOp.pass = SerializedShaderFloatValue(2);
        state.stencilRef = SerializedShaderFloatValue(0);
        state.stencilRef.name = FastPropertyName::IndexOf(pass.stencilReplaceProperty.c_str());
    }
    if (!pass.srcBlendProperty.empty())
        state.rtBlend[0].srcBlend.name = state.rtBlend[0].srcBlendAlpha.name = FastPropertyName::IndexOf(pass.srcBlendProperty.c_str());
    if (!pass.destBlendProperty.empty())
        state.rtBlend[0].destBlend.name = state.rtBlend[0].destBlendAlpha.name = FastPropertyName::IndexOf(pass.destBlendProperty.c_str());
    if (!pass.stencilEqualProperty.empty())
    {
        const FastPropertyName value = FastPropertyName::IndexOf(pass.stencilEqualProperty.c_str());
        state.stencilOp.comp = SerializedShaderFloatValue(3);
        state.stencilRef = SerializedShaderFloatValue(0);
        state.stencilRef.name = value;
        state.stencilReadMask.name = value;
    }
    if (pass.canvasStencil)
    {
        // The defaults of the properties (always, keep, all bits, all colours) draw as if there
        // were no stencil; a mask's variants change them.
        namespace ui = OrvexEngine::UI;
        state.stencilRef.name = FastPropertyName::IndexOf(ui::kStencilRefProperty);
        state.stencilOp.comp.name = FastPropertyName::IndexOf(ui::kStencilCompProperty);
        state.stencilOp.pass.name = FastPropertyName::IndexOf(ui::kStencilOpProperty);
        state.stencilReadMask.name = FastPropertyName::IndexOf(ui::kStencilReadMaskProperty);
        state.stencilWriteMask.name = FastPropertyName::IndexOf(ui::kStencilWriteMaskProperty);
        state.rtBlend[0].colMask.name = FastPropertyName::IndexOf(ui::kColorMaskProperty);
    }
    if (!pass.lightMode.empty())
        state.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID(pass.lightMode.c_str());
    return state;
}

ContentShaderPass Pass(const char* name, const char* lightMode, std::vector<ContentShaderVariant> variants)
{
    ContentShaderPass pass;
    pass.name = name;
    pass.lightMode = lightMode;
    pass.variants = std::move(variants);
    return pass;
}

ContentShaderProperty Colour(const char* name, const char* description, float r, float g, float b, float a)
{
    ContentShaderProperty p;
    p.name = name;
    p.description = description;
    p.value[0] = r;
    p.value[1] = g;
    p.value[2] = b;
    p.value[3] = a;
    return p;
}

ContentShaderProperty Texture(const char* name, const char* description, const char* defaultTexture)
{
    ContentShaderProperty p;
    p.name = name;
    p.description = description;
    p.type = 4;
    p.defaultTexture = defaultTexture;
    return p;
}
// A pass that writes every pixel of the target: no culling, no depth test; the depth copy
// writes depth and nothing else tests it.
ContentShaderPass CopyPass(const char* colour, const char* depth)
{
    ContentShaderPass pass = Pass("", "", { { "", colour, depth } });
    pass.cull = 0;
    pass.zTest = 8;
    pass.zWrite = depth[0] != 0 ? 1.0f : 0.0f;
    return pass;
}

// The blit's copy shaders: a texture, a 2D array's first slice, a depth texture into depth.
std::vector<ContentShaderSource> BlitCopyShaderSources()
{
    struct Copy
    {
        const char* name;
        int dimension;
        const char* colour;
        const char* depth;
    };
    const Copy copies[] = {
        { "Hidden/BlitCopy", 2, "TEX2D(_MainTex, uv)", "" },
        { "Hidden/VR/BlitCopyFromTexArray", 5, "TEX2DARRAY(_MainTex, uv)", "" },
        { "Hidden/BlitCopyDepth", 2, "TEX2D(_MainTex, uv).rrrr", "TEX2D(_MainTex, uv).r" },
    };
    std::vector<ContentShaderSource> list;
    for (const Copy& c : copies)
    {
        ContentShaderSource s;
        s.name = c.name;
        ContentShaderProperty texture = contentshaders_detail::Texture("_MainTex", "Texture", "white");
        texture.dimension = c.dimension;
        s.properties = { texture };
        s.passes.push_back(CopyPass(c.colour, c.depth));
        list.push_back(s);
    }
    return list;
}

ContentShaderProperty Float(const char* name, float value)
{
    ContentShaderProperty p;
    p.name = name;
    p.description = name;
    p.type = 2;
    p.value[0] = value;
    return p;
}

ContentShaderProperty Cube(const char* name)
{
    ContentShaderProperty p = contentshaders_detail::Texture(name, name, "grey");
    p.dimension = 4;
    return p;
}

// The reflection probes' cube operations: a blend of two cubes, a blur of one level into the
// next (a cross of taps "_Radius" texels apart), a copy of one level, each drawn over one face.
std::vector<ContentShaderSource> CubeShaderSources()
{
    std::vector<ContentShaderSource> list;
    ContentShaderSource blend;
    blend.name = "Hidden/CubeBlend";
    blend.cubeCoordinates = true;
    blend.properties = { Cube("_TexA"), Cube("_TexB"), Float("_value", 0.5f), Float("_Level", 0.0f) };
    blend.passes.push_back(CopyPass("mix(TEXCUBELOD(_TexA, uvw, _Level), TEXCUBELOD(_TexB, uvw, _Level), _value)", ""));
    list.push_back(blend);

    ContentShaderSource blur;
    blur.name = "Hidden/CubeBlur";
    blur.cubeCoordinates = true;
    blur.properties = { Cube("_MainTex"), Float("_Texel", 1.0f), Float("_Level", 0.0f), Float("_Scale", 1.0f), Float("_Radius", 3.0f) };
    blur.passes.push_back(CopyPass("_Scale * 0.2 * (TEXCUBELOD(_MainTex, uvw, _Level) + "
                                   "TEXCUBELOD(_MainTex, uvw + vec3(_Texel * _Radius, 0.0, 0.0), _Level) + "
                                   "TEXCUBELOD(_MainTex, uvw - vec3(_Texel * _Radius, 0.0, 0.0), _Level) + "
                                   "TEXCUBELOD(_MainTex, uvw + vec3(0.0, _Texel * _Radius, 0.0), _Level) + "
                                   "TEXCUBELOD(_MainTex, uvw - vec3(0.0, _Texel * _Radius, 0.0), _Level))",
                                   ""));
    list.push_back(blur);

    ContentShaderSource copy;
    copy.name = "Hidden/CubeCopy";
    copy.cubeCoordinates = true;
    copy.properties = { Cube("_MainTex"), Float("_Level", 0.0f) };
    copy.passes.push_back(CopyPass("TEXCUBELOD(_MainTex, uvw, _Level)", ""));
    list.push_back(copy);

    // The same three over flat textures, for card probes' captures. The blur's taps lie as many
    // texels apart as the cube blur's do: a face spans two units of its coordinates, a flat
    // texture one.
    ContentShaderSource cardBlend;
    cardBlend.name = "Hidden/CardBlend";
    cardBlend.properties = { contentshaders_detail::Texture("_TexA", "_TexA", "grey"), contentshaders_detail::Texture("_TexB", "_TexB", "grey"),
                             Float("_value", 0.5f), Float("_Level", 0.0f) };
    cardBlend.passes.push_back(CopyPass("mix(TEX2DLOD(_TexA, uv, _Level), TEX2DLOD(_TexB, uv, _Level), _value)", ""));
    list.push_back(cardBlend);

    ContentShaderSource cardBlur;
    cardBlur.name = "Hidden/CardBlur";
    cardBlur.properties = { contentshaders_detail::Texture("_MainTex", "_MainTex", "grey"), Float("_Texel", 1.0f), Float("_Level", 0.0f),
                            Float("_Scale", 1.0f), Float("_Radius", 3.0f) };
    cardBlur.passes.push_back(CopyPass("_Scale * 0.2 * (TEX2DLOD(_MainTex, uv, _Level) + "
                                       "TEX2DLOD(_MainTex, uv + vec2(0.5 * _Texel * _Radius, 0.0), _Level) + "
                                       "TEX2DLOD(_MainTex, uv - vec2(0.5 * _Texel * _Radius, 0.0), _Level) + "
                                       "TEX2DLOD(_MainTex, uv + vec2(0.0, 0.5 * _Texel * _Radius), _Level) + "
                                       "TEX2DLOD(_MainTex, uv - vec2(0.0, 0.5 * _Texel * _Radius), _Level))",
                                       ""));
    list.push_back(cardBlur);

    ContentShaderSource cardCopy;
    cardCopy.name = "Hidden/CardCopy";
    cardCopy.properties = { contentshaders_detail::Texture("_MainTex", "_MainTex", "grey"), Float("_Level", 0.0f) };
    cardCopy.passes.push_back(CopyPass("TEX2DLOD(_MainTex, uv, _Level)", ""));
    list.push_back(cardCopy);

    // The depth-normals texture: the vertex input carries no normals, so every surface encodes a
    // normal facing the camera (0.5, 0.5) with its depth in the last two channels.
    ContentShaderSource depthNormals;
    depthNormals.name = kContentDepthNormalsShaderName;
    depthNormals.tags = { { "RenderType", "Opaque" } };
    ContentShaderPass pass = Pass("", "", { { "", "vec4(0.5, 0.5, FRAGDEPTH, fract(FRAGDEPTH * 255.0))" } });
    depthNormals.passes.push_back(pass);
    list.push_back(depthNormals);
    return list;
}
// The vertex stage of a custom render texture update: vertex i is corner i % 6 of zone i / 6,
// its size turned by the zone's rotation (radians) about its centre. Pixel-space zones come in
// pixels, the others in texture units.
std::string ZoneQuadVertexMain()
{
    return "uniform highp vec4 CustomRenderTextureCenters[16];\n"
           "uniform highp vec4 CustomRenderTextureSizesAndRotations[16];\n"
           "uniform highp vec4 CustomRenderTextureParameters;\n"
           "uniform highp vec4 _CustomRenderTextureInfo;\n"
           "void main()\n{\n"
           "    int zone = gl_VertexID / 6;\n"
           "    int corner = gl_VertexID - zone * 6;\n"
           "    vec2 corners[6] = vec2[6](vec2(-0.5, -0.5), vec2(0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, -0.5), vec2(0.5, 0.5), vec2(-0.5, 0.5));\n"
           "    vec4 size = CustomRenderTextureSizesAndRotations[zone];\n"
           "    vec2 p = corners[corner] * size.xy;\n"
           "    float c = cos(size.w), s = sin(size.w);\n"
           "    p = vec2(c * p.x - s * p.y, s * p.x + c * p.y) + CustomRenderTextureCenters[zone].xy;\n"
           "    vec2 uv = CustomRenderTextureParameters.x > 0.5 ? p / _CustomRenderTextureInfo.xy : p;\n"
           "    vs_TEXCOORD0 = uv;\n"
           "    gl_Position = vec4(uv * 2.0 - 1.0, 0.0, 1.0);\n}\n";
}

// ---- Shadows ----------------------------------------------------------------------------------
// The caster's program: the depth of the light's view, pushed away by the bias (directional
// lights, whose bias .y is 1, also pull casters behind the near plane onto it, so that they still
// cast); a cube map keeps each texel's distance to the light over the light's range instead.
// Each vertex first moves into its surface along the normal by the bias's .z (the light's normal
// bias in world units of a map texel): without it a lit face turned a few tens of degrees from
// the light shadows itself in a grain of speckles under the soft filter's wide kernel. The
// variants bind the normal channel in every shader that casts; a mesh without normals (the
// attribute then reads zero) casts unmoved.
std::string ShadowCasterGLSL(bool cube)
{
    return std::string("#version 300 es\n"
                       "uniform highp vec4 orvex_LightShadowBias;\n"
                       "uniform highp vec4 _LightPositionRange;\n"
                       "#ifdef VERTEX\n"
                       "uniform highp mat4 orvex_ObjectToWorld;\n"
                       "uniform highp mat4 orvex_WorldToObject;\n"
                       "uniform highp mat4 orvex_MatrixVP;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "in highp vec3 in_NORMAL0;\n"
                       "out highp vec3 vs_WORLD;\n"
                       "void main()\n{\n"
                       "    highp vec4 world = orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);\n"
                       "    highp vec3 normal = (vec4(in_NORMAL0, 0.0) * orvex_WorldToObject).xyz;\n"
                       "    highp float normalLength = length(normal);\n"
                       "    if (normalLength > 0.0)\n        world.xyz -= normal * (orvex_LightShadowBias.z / normalLength);\n"
                       "    vs_WORLD = world.xyz;\n"
                       "    highp vec4 clip = orvex_MatrixVP * world;\n") +
           (cube ? "" : "    clip.z += orvex_LightShadowBias.x;\n"
                        "    if (orvex_LightShadowBias.y != 0.0)\n        clip.z = max(clip.z, -clip.w);\n") +
           "    gl_Position = clip;\n}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "precision highp float;\n"
           "in highp vec3 vs_WORLD;\n"
           "layout(location = 0) out highp vec4 orvex_FragColor;\n"
           "void main()\n{\n" +
           (cube ? "    orvex_FragColor = vec4(length(vs_WORLD - _LightPositionRange.xyz) * _LightPositionRange.w + orvex_LightShadowBias.x);\n"
                 : "    orvex_FragColor = vec4(0.0);\n") +
           "}\n#endif\n";
}

// The mask's program. The full-screen quad carries the view ray to the far plane (coordinate 1,
// +z forward) or, forced, the position comes from the inverse projection; the view depth picks
// the cascade by the split distances; hard shadows take one comparison, PCF_5x5 the mean of a
// 5 x 5 texel block; strength and the fade with distance as "_LightShadowData" gives them (the
// distance from the fade centre when the view culls by a sphere, else the view depth).
std::string ScreenSpaceShadowsGLSL(bool soft, bool inverseProjection)
{
    std::string text = "#version 300 es\n"
                       "#ifdef VERTEX\n"
                       "uniform highp mat4 orvex_ObjectToWorld;\n"
                       "uniform highp mat4 orvex_MatrixVP;\n"
                       "in highp vec4 in_POSITION0;\n"
                       "in highp vec2 in_TEXCOORD0;\n"
                       "in highp vec3 in_TEXCOORD1;\n"
                       "out highp vec2 vs_TEXCOORD0;\n"
                       "out highp vec3 vs_TEXCOORD1;\n"
                       "void main()\n{\n"
                       "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                       "    vs_TEXCOORD1 = in_TEXCOORD1;\n"
                       "    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
                       "}\n"
                       "#endif\n"
                       "#ifdef FRAGMENT\n"
                       "precision highp float;\n"
                       "uniform highp sampler2D _CameraDepthTexture;\n"
                       "uniform highp sampler2DShadow _ShadowMapTexture;\n"
                       "uniform highp vec4 _ZBufferParams;\n"
                       "uniform highp mat4 orvex_CameraToWorld;\n"
                       "uniform highp mat4 orvex_CameraInvProjection;\n"
                       "uniform highp mat4 orvex_WorldToShadow0;\n"
                       "uniform highp mat4 orvex_WorldToShadow1;\n"
                       "uniform highp mat4 orvex_WorldToShadow2;\n"
                       "uniform highp mat4 orvex_WorldToShadow3;\n"
                       "uniform highp vec4 _LightSplitsNear;\n"
                       "uniform highp vec4 _LightSplitsFar;\n"
                       "uniform highp vec4 _LightShadowData;\n"
                       "uniform highp vec4 orvex_ShadowFadeCenterAndType;\n"
                       "in highp vec2 vs_TEXCOORD0;\n"
                       "in highp vec3 vs_TEXCOORD1;\n"
                       "layout(location = 0) out highp vec4 orvex_FragColor;\n"
                       "void main()\n{\n"
                       "    float depth = texture(_CameraDepthTexture, vs_TEXCOORD0).r;\n";
    text += inverseProjection ? "    vec4 clip = vec4(vs_TEXCOORD0 * 2.0 - 1.0, depth * 2.0 - 1.0, 1.0);\n"
                                "    vec4 camera = orvex_CameraInvProjection * clip;\n"
                                "    vec3 view = vec3(camera.xy, -camera.z) / camera.w;\n"
                              : "    vec3 view = vs_TEXCOORD1 / (_ZBufferParams.x * depth + _ZBufferParams.y);\n";
    text += "    vec4 world = orvex_CameraToWorld * vec4(view, 1.0);\n"
            "    vec4 weights = vec4(greaterThanEqual(vec4(view.z), _LightSplitsNear)) * vec4(lessThan(vec4(view.z), _LightSplitsFar));\n"
            "    vec3 coord = (orvex_WorldToShadow0 * world).xyz * weights.x + (orvex_WorldToShadow1 * world).xyz * weights.y +\n"
            "                 (orvex_WorldToShadow2 * world).xyz * weights.z + (orvex_WorldToShadow3 * world).xyz * weights.w;\n";
    text += soft ? "    vec2 texel = 1.0 / vec2(textureSize(_ShadowMapTexture, 0));\n"
                   "    float lit = 0.0;\n"
                   "    for (int y = -2; y <= 2; ++y)\n"
                   "        for (int x = -2; x <= 2; ++x)\n"
                   "            lit += texture(_ShadowMapTexture, vec3(coord.xy + vec2(float(x), float(y)) * texel, coord.z));\n"
                   "    lit *= 1.0 / 25.0;\n"
                 : "    float lit = texture(_ShadowMapTexture, coord);\n";
    text += "    float shadow = mix(_LightShadowData.x, 1.0, lit);\n"
            "    float fadeDistance = mix(view.z, distance(world.xyz, orvex_ShadowFadeCenterAndType.xyz), orvex_ShadowFadeCenterAndType.w);\n"
            "    float fade = clamp(fadeDistance * _LightShadowData.z + _LightShadowData.w, 0.0, 1.0);\n"
            "    orvex_FragColor = vec4(clamp(shadow + fade, 0.0, 1.0));\n"
            "}\n"
            "#endif\n";
    return text;
}

// The screen-space shadow shader: the first subshader (hard shadows, the one the camera takes when
// no tag matches) and the three the "ShadowmapFilter" values choose. Each pass covers the mask
// without testing or writing depth.
ContentShaderSource ScreenSpaceShadowsShaderSource()
{
    ContentShaderSource source;
    source.name = kContentScreenSpaceShadowsShaderName;
    source.texCoord1 = true;
    source.properties = { contentshaders_detail::Texture("_ShadowMapTexture", "Shadow Map", "white") };
    struct Filter
    {
        const char* tag;
        bool soft, inverseProjection;
    };
    const Filter filters[] = {
        { "HardShadow", false, false },
        { "PCF_5x5", true, false },
        { "PCF_5x5_FORCE_INV_PROJECTION_IN_PS", true, true },
        { "HardShadow_FORCE_INV_PROJECTION_IN_PS", false, true },
    };
    for (const Filter& f : filters)
    {
        ContentShaderVariant variant{ "", "vec4(1.0)" };
        variant.program = ScreenSpaceShadowsGLSL(f.soft, f.inverseProjection);
        ContentShaderPass pass = Pass("", "", { variant });
        pass.cull = 0;
        pass.zTest = 8;
        pass.zWrite = 0;
        ContentShaderSubShader sub{ { { "ShadowmapFilter", f.tag } }, { pass } };
        if (source.passes.empty())
        {
            source.tags = sub.tags;
            source.passes = sub.passes;
        }
        else
            source.moreSubShaders.push_back(sub);
    }
    return source;
}
} // namespace contentshaders_detail

using namespace contentshaders_detail;

ContentShaderPass MakeContentShadowCasterPass()
{
    ContentShaderVariant depth{ "", "vec4(0.0)" };
    depth.program = ShadowCasterGLSL(false);
    depth.readsNormals = true;
    ContentShaderVariant cube{ "SHADOWS_CUBE", "vec4(1.0)" };
    cube.program = ShadowCasterGLSL(true);
    cube.readsNormals = true;
    ContentShaderPass pass = Pass("ShadowCaster", "ShadowCaster", { depth, cube });
    return pass;
}

const ContentShaderSource& GetContentClearShaderSource()
{
    static const ContentShaderSource source = [] {
        ContentShaderSource s;
        s.name = "Hidden/Internal-Clear";
        s.vertexColours = true;
        for (int flags = 0; flags < 8; ++flags)
        {
            // The variant's colour is the vertex colour: metal source and GLSL alike.
            ContentShaderPass pass = Pass("", "", { { "", "vcolour" } });
            pass.cull = 0;
            pass.zTest = 8; // always
            pass.colourMask = (flags & 1) != 0 ? 15.0f : 0.0f;
            pass.zWrite = (flags & 2) != 0 ? 1.0f : 0.0f;
            if ((flags & 4) != 0)
                pass.stencilReplaceProperty = kClearStencilProperty;
            s.passes.push_back(pass);
        }
        return s;
    }();
    return source;
}

const ContentShaderSource& GetContentErrorShaderSource()
{
    static const ContentShaderSource source = [] {
        ContentShaderSource s;
        s.name = "Hidden/InternalErrorShader";
        s.tags = { { "RenderType", "Opaque" } };
        ContentShaderPass pass = Pass("", "", { { "", "vec4(1.0, 0.0, 1.0, 1.0)" } });
        pass.cull = 0;
        s.passes.push_back(pass);
        return s;
    }();
    return source;
}

// The light halos: the vertex colour (already faded by depth) times the fall-off texture the
// render settings set globally, added onto the image; both faces, no depth writes.
// The lens flares: the vertex colour times the flare atlas bound globally as "_FlareTexture"
// (the property's default names no built-in texture, so the global one is read), added onto the
// image over everything: a flare's visibility is its ray's business, not the depth buffer's.
// Both faces, no depth writes.
ContentShaderSource FlareShaderSource()
{
    ContentShaderSource flare;
    flare.name = kContentFlareShaderName;
    flare.properties = { contentshaders_detail::Texture("_FlareTexture", "Flare", "OrvexFlare") };
    flare.tags = { { "RenderType", "Overlay" }, { "Queue", "Overlay" } };
    flare.vertexColours = true;
    ContentShaderPass pass = Pass("", "", { { "", "vcolour * TEX2D(_FlareTexture, uv)" } });
    pass.cull = 0;
    pass.zWrite = 0;
    pass.zTest = 8;
    pass.srcBlend = 1;
    pass.destBlend = 1;
    flare.passes.push_back(pass);
    return flare;
}

ContentShaderSource HaloShaderSource()
{
    ContentShaderSource halo;
    halo.name = kContentHaloShaderName;
    halo.properties = { contentshaders_detail::Texture("_HaloFalloff", "Falloff", "OrvexHalo") };
    halo.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
    halo.vertexColours = true;
    ContentShaderPass pass = Pass("", "", { { "", "vcolour * TEX2D(_HaloFalloff, uv).a" } });
    pass.cull = 0;
    pass.zWrite = 0;
    pass.srcBlend = 1;
    pass.destBlend = 1;
    halo.passes.push_back(pass);
    return halo;
}

// The immediate-mode GUI's two shaders, clipped by the GUI clip texture: the vertex's point
// (world and view are the identity under the GUI's projection, so the eye point is the GUI
// point) times the built-in "orvex_GUIClipTextureMatrix" looks up the alpha of the global
// "_GUIClipTexture" (opaque inside, its border transparent), which multiplies the fragment's
// alpha. Images: the texture times the vertex colour; text: the vertex colour, its alpha times
// the glyph texture's. Blended by alpha over everything, both faces, no depth writes. OpenGL
// ES 2 and Metal draw the colour unclipped.
std::string GUIClipProgram(const char* colour)
{
    return std::string("#ifdef VERTEX\n"
                       "uniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\nuniform highp mat4 orvex_GUIClipTextureMatrix;\n"
                       "in highp vec4 in_POSITION0;\nin highp vec2 in_TEXCOORD0;\nin highp vec4 in_COLOR0;\n"
                       "out highp vec2 vs_TEXCOORD0;\nout highp vec2 vs_TEXCOORD1;\nout highp vec4 vs_COLOR0;\n"
                       "void main()\n{\n"
                       "    highp vec4 world = orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);\n"
                       "    vs_TEXCOORD0 = in_TEXCOORD0;\n"
                       "    vs_TEXCOORD1 = (orvex_GUIClipTextureMatrix * vec4(world.xy, 0.0, 1.0)).xy;\n"
                       "    vs_COLOR0 = in_COLOR0;\n"
                       "    gl_Position = orvex_MatrixVP * world;\n}\n"
                       "#endif\n#ifdef FRAGMENT\nprecision highp float;\n"
                       "uniform lowp sampler2D _GUIClipTexture;\n"
                       "in highp vec2 vs_TEXCOORD0;\nin highp vec2 vs_TEXCOORD1;\nin highp vec4 vs_COLOR0;\n"
                       "layout(location = 0) out highp vec4 orvex_FragColor;\n"
                       "void main()\n{\n    highp vec4 c = ") +
           colour +
           ";\n    c.a *= texture(_GUIClipTexture, vs_TEXCOORD1).a;\n    orvex_FragColor = c;\n}\n#endif\n";
}

std::vector<ContentShaderSource> GUIClipShaderSources()
{
    struct Kind
    {
        const char* name;
        const char* unclipped; // ES 2 and Metal
        const char* clipped;   // ES 3, before the clip
    };
    const Kind kinds[] = {
        { "Hidden/Internal-GUITextureClip", "TEX2D(_MainTex, uv) * vcolour", "texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0" },
        { "Hidden/Internal-GUITextureClipText", "vec4(vcolour.rgb, vcolour.a * TEX2D(_MainTex, uv).a)",
          "vec4(vs_COLOR0.rgb, vs_COLOR0.a * texture(_MainTex, vs_TEXCOORD0).a)" },
    };
    std::vector<ContentShaderSource> list;
    for (const Kind& kind : kinds)
    {
        ContentShaderSource clip;
        clip.name = kind.name;
        clip.properties = { contentshaders_detail::Texture("_MainTex", "Texture", "white") };
        clip.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" }, { "IgnoreProjector", "True" } };
        clip.vertexColours = true;
        ContentShaderVariant variant{ "", kind.unclipped };
        variant.glsl = GUIClipProgram(kind.clipped);
        ContentShaderPass pass = Pass("", "", { variant });
        pass.cull = 0;
        pass.zWrite = 0;
        pass.zTest = 8;
        pass.srcBlend = 5;
        pass.destBlend = 10;
        clip.passes.push_back(pass);
        list.push_back(clip);
    }
    return list;
}

// The albedo a surface gives the realtime GI: drawn at its lightmap coordinate, both faces
// (the image's projection may mirror it), without depth.
ContentShaderPass MetaPass(const char* albedo)
{
    ContentShaderVariant variant{ "", albedo };
    variant.lightmapVertex = true;
    ContentShaderPass pass = Pass("META", "Meta", { variant });
    pass.cull = 0;
    pass.zTest = 8;
    pass.zWrite = 0;
    return pass;
}

// The realtime-GI lit surface: the realtime lightmap's irradiance (linear floats, or RGBM
// with its range of 5 in the alpha) times the albedo.
ContentShaderSource RealtimeGIShaderSource()
{
    ContentShaderSource lit;
    lit.name = kContentRealtimeGIShaderName;
    ContentShaderProperty st = Colour("orvex_DynamicLightmapST", "Realtime lightmap scale and offset", 1, 1, 0, 0);
    st.type = 1;
    lit.properties = { Colour("_Color", "Albedo", 1, 1, 1, 1), contentshaders_detail::Texture("orvex_DynamicLightmap", "Realtime lightmap", "black"),
                       st };
    lit.tags = { { "RenderType", "Opaque" } };
    ContentShaderPass forward =
        Pass("FORWARD", "", { { "", "vec4(_Color.rgb * TEX2D(orvex_DynamicLightmap, uv * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw).rgb, 1.0)" } });
    forward.cull = 0;
    lit.passes.push_back(forward);
    lit.passes.push_back(MetaPass("_Color"));
    return lit;
}

namespace contentshaders_detail
{
// The default surface shader, every pass of it here: the albedo "_Color" times "_MainTex", lit
// per pixel, the content's shadow caster and the albedo the realtime GI reads (its META pass).
//   Forward base: albedo × (ambient + vertex lights + main directional light × N·L); no main
//   light is drawn by the variant without a light keyword.
//   Forward add: albedo × one further light × N·L × its attenuation, added onto the image, no
//   depth writes; tested "less or equal" against the base pass's depth.
//   Both multiply their light by its shadow term under the shadow keyword the loop set.
ContentShaderSource StandardShaderSource()
{
    const std::string albedo = "_Color * TEX2D(_MainTex, uv)";
    const std::string base = "vec4((" + albedo + ").rgb * (OrvexAmbient(wnormal) + vertexLights + OrvexLight(wnormal, wpos)), (" + albedo + ").a)";
    const std::string add = "vec4((" + albedo + ").rgb * OrvexLight(wnormal, wpos), 0.0)";
    ContentShaderSource standard;
    standard.name = "Standard";
    standard.properties = { Colour("_Color", "Color", 1, 1, 1, 1), contentshaders_detail::Texture("_MainTex", "Albedo", "white") };
    standard.tags = { { "RenderType", "Opaque" } };
    standard.lighting = ContentLighting::kForward;

    // Each light keyword with the shadow keywords its light can get (none first).
    const auto joined = [](std::initializer_list<const char*> words) {
        std::string text;
        for (const char* w : words)
            if (w[0] != 0)
                text += (text.empty() ? "" : " ") + std::string(w);
        return text;
    };
    const auto shadowsOf = [](const std::string& light) -> std::vector<const char*> {
        if (light == "DIRECTIONAL" || light == "DIRECTIONAL_COOKIE")
            return { "", "SHADOWS_SCREEN", "SHADOWS_DEPTH" };
        if (light == "SPOT")
            return { "", "SHADOWS_DEPTH", "SHADOWS_DEPTH SHADOWS_SOFT" };
        if (light == "POINT" || light == "POINT_COOKIE")
            return { "", "SHADOWS_CUBE" };
        return { "" };
    };
    std::vector<ContentShaderVariant> baseVariants;
    for (const char* light : { "", "DIRECTIONAL", "DIRECTIONAL_COOKIE" })
        for (const char* shadow : shadowsOf(light))
            for (const char* vertexLights : { "", "VERTEXLIGHT_ON" })
                baseVariants.push_back({ joined({ light, shadow, vertexLights }), base });
    standard.passes.push_back(Pass("FORWARD", "ForwardBase", baseVariants));

    std::vector<ContentShaderVariant> addVariants;
    for (const char* light : { "POINT", "DIRECTIONAL", "SPOT", "POINT_COOKIE", "DIRECTIONAL_COOKIE" })
        for (const char* shadow : shadowsOf(light))
            addVariants.push_back({ joined({ light, shadow }), add });
    ContentShaderPass forwardAdd = Pass("FORWARD_DELTA", "ForwardAdd", addVariants);
    forwardAdd.zWrite = 0;
    forwardAdd.zTest = 4;
    forwardAdd.srcBlend = 1;
    forwardAdd.destBlend = 1;
    standard.passes.push_back(forwardAdd);
    standard.passes.push_back(MakeContentShadowCasterPass());
    standard.passes.push_back(MetaPass("_Color * TEX2D(_MainTex, uv)"));
    return standard;
}

// The sky shaders, drawn behind everything with no depth writes and both faces (the camera sits
// inside the sky).
std::vector<ContentShaderSource> SkyShaderSources()
{
    const std::vector<std::pair<std::string, std::string>> skyTags = { { "Queue", "Background" }, { "RenderType", "Background" }, { "PreviewType", "Skybox" } };
    auto skyPass = [](const std::string& colour) {
        ContentShaderPass pass = Pass("", "", { { "", colour } });
        pass.cull = 0;
        pass.zWrite = 0;
        return pass;
    };
    std::vector<ContentShaderSource> list;
    ContentShaderSource sixSided;
    sixSided.name = kContentSixSidedSkyShaderName;
    sixSided.tags = skyTags;
    sixSided.properties = { Colour("_Tint", "Tint Color", 1, 1, 1, 1) };
    // Pass k draws cube face k: z+, z-, x+, x-, y+, y-.
    for (const char* face : { "_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex" })
    {
        sixSided.properties.push_back(contentshaders_detail::Texture(face, face, "grey"));
        sixSided.passes.push_back(skyPass(std::string("_Tint * TEX2D(") + face + ", uv)"));
    }
    list.push_back(sixSided);

    ContentShaderSource gradient;
    gradient.name = kContentGradientSkyShaderName;
    gradient.tags = skyTags;
    gradient.tags.push_back({ "SkyboxMesh", "Sphere" });
    gradient.cubeCoordinates = true;
    gradient.lighting = ContentLighting::kSun;
    gradient.properties = { Colour("_SkyColor", "Sky", 0.25f, 0.45f, 0.8f, 1), Colour("_HorizonColor", "Horizon", 0.75f, 0.8f, 0.85f, 1),
                            Colour("_GroundColor", "Ground", 0.35f, 0.3f, 0.25f, 1), Float("_SunSize", 0.9995f) };
    // The sphere's texture coordinate is its direction; the sun's constants give its disc.
    gradient.passes.push_back(skyPass("vec4(mix(_HorizonColor, normalize(uvw).y >= 0.0 ? _SkyColor : _GroundColor, abs(normalize(uvw).y)).rgb + "
                                      "(dot(normalize(uvw), _WorldSpaceLightPos0.xyz) > _SunSize ? _LightColor0.rgb : vec3(0.0)), 1.0)"));
    list.push_back(gradient);
    return list;
}

// The trees' shaders (ContentShaders.h): OpenGL ES 3 programs of their own, since the mesh is
// scaled and the billboards spread in the vertex stage; ES 2 and Metal draw the plain colour.
std::vector<ContentShaderSource> TreeShaderSources()
{
    const char* const objectVertex = "#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n";
    std::vector<ContentShaderSource> list;
    ContentShaderSource tree;
    tree.name = kContentTreeShaderName;
    tree.properties = { Colour("_Color", "Main Color", 1, 1, 1, 1) };
    tree.tags = { { "RenderType", "Opaque" } };
    tree.dependencies = { { "BillboardShader", kContentTreeBillboardShaderName } };
    ContentShaderVariant scaled;
    scaled.colour = "_Color";
    scaled.glsl = std::string(objectVertex) +
                  "uniform highp vec4 _TreeInstanceScale;\nin highp vec4 in_POSITION0;\nvoid main()\n{\n"
                  "    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz * _TreeInstanceScale.xyz, 1.0));\n}\n#endif\n"
                  "#ifdef FRAGMENT\nprecision highp float;\nuniform highp vec4 _TreeInstanceColor;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n"
                  "void main()\n{\n    orvex_FragColor = vec4(_Color.rgb * _TreeInstanceColor.rgb, 1.0);\n}\n#endif\n";
    ContentShaderPass treePass = Pass("", "", { scaled });
    treePass.cull = 0;
    tree.passes.push_back(treePass);
    list.push_back(tree);

    ContentShaderSource imposter;
    imposter.name = kContentTreeBillboardShaderName;
    imposter.properties = { Colour("_Color", "Main Color", 1, 1, 1, 1), Float("_HalfOverCutoff", 1.0f) };
    imposter.tags = { { "RenderType", "Opaque" } };
    ContentShaderPass imposterPass = Pass("", "", { { "", "vec4(_Color.rgb, 1.0)" } });
    imposterPass.cull = 0;
    imposter.passes.push_back(imposterPass);
    list.push_back(imposter);

    ContentShaderSource billboard;
    billboard.name = "Hidden/TerrainEngine/BillboardTree";
    billboard.properties = { contentshaders_detail::Texture("_MainTex", "Base (RGB) Alpha (A)", "white") };
    billboard.tags = { { "RenderType", "Opaque" }, { "Queue", "Geometry+200" } };
    billboard.vertexColours = true;
    billboard.texCoord1 = true;
    ContentShaderVariant spread;
    spread.colour = "TEX2D(_MainTex, uv) * vcolour";
    spread.alphaClip = true;
    // The atlas camera's world-to-camera matrix comes as its first three columns: its right axis
    // in the world is the columns' x components, its up axis their y components.
    spread.glsl = std::string(objectVertex) +
                  "uniform highp vec4 _TreeBillboardCameraRight;\nuniform highp vec4 _TreeBillboardCameraUp;\nuniform highp vec4 _TreeBillboardCameraFront;\n"
                  "in highp vec4 in_POSITION0;\nin highp vec4 in_COLOR0;\nin highp vec2 in_TEXCOORD0;\nin highp vec2 in_TEXCOORD1;\n"
                  "out highp vec2 vs_TEXCOORD0;\nout highp vec4 vs_COLOR0;\nvoid main()\n{\n"
                  "    vec3 right = vec3(_TreeBillboardCameraRight.x, _TreeBillboardCameraUp.x, _TreeBillboardCameraFront.x);\n"
                  "    vec3 up = vec3(_TreeBillboardCameraRight.y, _TreeBillboardCameraUp.y, _TreeBillboardCameraFront.y);\n"
                  "    vec3 world = (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)).xyz + right * in_TEXCOORD1.x + up * in_TEXCOORD1.y;\n"
                  "    gl_Position = orvex_MatrixVP * vec4(world, 1.0);\n"
                  // The top vertices carry a positive half height: the atlas column's top.
                  "    vs_TEXCOORD0 = vec2(in_TEXCOORD0.x, in_TEXCOORD0.y > 0.0 ? 1.0 : 0.0);\n"
                  "    vs_COLOR0 = in_COLOR0;\n}\n#endif\n"
                  "#ifdef FRAGMENT\nprecision highp float;\nin highp vec2 vs_TEXCOORD0;\nin highp vec4 vs_COLOR0;\n"
                  "layout(location = 0) out highp vec4 orvex_FragColor;\nvoid main()\n{\n"
                  "    vec4 c = texture(_MainTex, vs_TEXCOORD0) * vs_COLOR0;\n    if (c.a < 0.5)\n        discard;\n"
                  "    orvex_FragColor = vec4(c.rgb, 1.0);\n}\n#endif\n";
    ContentShaderPass billboardPass = Pass("", "", { spread });
    billboardPass.cull = 0;
    billboard.passes.push_back(billboardPass);
    list.push_back(billboard);
    return list;
}

// The terrain's shaders, unlit so that the splat colours show as they are: every name of the
// terrain's shader tables. The first passes and add passes weigh layers 0-3 by the control
// texture's channels (the add passes adding onto what the passes before them drew), the base
// map shader ("Legacy Shaders/Diffuse", which "Diffuse" finds) shows its texture.
std::vector<ContentShaderSource> TerrainShaderSources()
{
    const char* const splatColour = "vec4((TEX2D(_Control, uv).r * TEX2D(_Splat0, uv) + TEX2D(_Control, uv).g * TEX2D(_Splat1, uv) + "
                                    "TEX2D(_Control, uv).b * TEX2D(_Splat2, uv) + TEX2D(_Control, uv).a * TEX2D(_Splat3, uv)).rgb, 1.0)";
    std::vector<ContentShaderProperty> splatProperties = { contentshaders_detail::Texture("_Control", "Control", "black") };
    for (const char* splat : { "_Splat0", "_Splat1", "_Splat2", "_Splat3" })
        splatProperties.push_back(contentshaders_detail::Texture(splat, splat, "white"));
    std::vector<ContentShaderSource> list;
    for (const char* kind : { "Standard", "Diffuse", "Specular" })
    {
        ContentShaderSource first;
        first.name = std::string("Nature/Terrain/") + kind;
        first.properties = splatProperties;
        first.tags = { { "RenderType", "Opaque" }, { "Queue", "Geometry-100" } };
        first.passes.push_back(Pass("", "", { { "", splatColour } }));
        list.push_back(first);
        ContentShaderSource add;
        add.name = std::string("Hidden/TerrainEngine/Splatmap/") + kind + "-AddPass";
        add.properties = splatProperties;
        add.tags = { { "RenderType", "Opaque" }, { "Queue", "Geometry-99" } };
        ContentShaderPass added = Pass("", "", { { "", splatColour } });
        added.zWrite = 0;
        added.destBlend = 1; // one: added onto the passes before
        add.passes.push_back(added);
        list.push_back(add);
    }
    for (const char* name : { "Hidden/TerrainEngine/Splatmap/Specular-Base", "Legacy Shaders/Diffuse" })
    {
        ContentShaderSource base;
        base.name = name;
        base.properties = { Colour("_Color", "Main Color", 1, 1, 1, 1), contentshaders_detail::Texture("_MainTex", "Base (RGB)", "white") };
        base.tags = { { "RenderType", "Opaque" } };
        base.passes.push_back(Pass("", "", { { "", "vec4(TEX2D(_MainTex, uv).rgb, 1.0)" } }));
        list.push_back(base);
    }
    // The detail objects' shaders show the detail atlas as it is (no waving, no tint).
    for (const char* name : { "Hidden/TerrainEngine/Details/BillboardWavingDoublePass", "Hidden/TerrainEngine/Details/Vertexlit",
             "Hidden/TerrainEngine/Details/WavingDoublePass" })
    {
        ContentShaderSource detail;
        detail.name = name;
        detail.properties = { contentshaders_detail::Texture("_MainTex", "Base (RGB)", "white"), Float("_Cutoff", 0.5f) };
        detail.tags = { { "RenderType", "Opaque" }, { "Queue", "Geometry+200" } };
        ContentShaderPass pass = Pass("", "", { { "", "vec4(TEX2D(_MainTex, uv).rgb, 1.0)" } });
        pass.cull = 0; // the quads are seen from both sides
        detail.passes.push_back(pass);
        list.push_back(detail);
    }
    for (const ContentShaderSource& tree : TreeShaderSources())
        list.push_back(tree);
    return list;
}
} // namespace contentshaders_detail

const ContentShaderSource& FindContentMappedShaderSource(const std::string& name)
{
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
        if (source.name == name)
            return source;
    return GetContentErrorShaderSource();
}

const std::vector<ContentShaderSource>& GetContentMappedShaderSources()
{
    static const std::vector<ContentShaderSource> sources = [] {
        std::vector<ContentShaderSource> list;
        list.push_back(StandardShaderSource());

        ContentShaderSource stencil;
        stencil.name = "Hidden/Internal-StencilWrite";
        ContentShaderPass write = Pass("", "", { { "", "vec4(0.0)" } });
        write.colourMask = 0;
        write.zWrite = 0;
        write.zTest = 8;
        write.cull = 0;
        write.stencilReplace = true;
        stencil.passes.push_back(write);
        list.push_back(stencil);

        // The unlit colour shader: its colour, or with "_EMISSION" its emission colour.
        ContentShaderSource unlit;
        unlit.name = "Orvex/Unlit Colour";
        unlit.properties = { Colour("_Color", "Color", 1, 1, 1, 1), Colour("_EmissionColor", "Emission", 0, 1, 0, 1) };
        unlit.tags = { { "RenderType", "Opaque" } };
        ContentShaderPass unlitPass = Pass("UNLIT", "", { { "", "_Color" }, { "_EMISSION", "_EmissionColor" } });
        unlitPass.cull = 0;
        unlit.passes.push_back(unlitPass);
        // It casts: the player's cube draws with it.
        unlit.passes.push_back(MakeContentShadowCasterPass());
        list.push_back(unlit);

        // Its transparent twin: the colour blended by its alpha over what is drawn, in the
        // transparent queue, without depth writes.
        ContentShaderSource transparent;
        transparent.name = "Orvex/Unlit Transparent Colour";
        transparent.properties = { Colour("_Color", "Color", 1, 1, 1, 0.5f) };
        transparent.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
        ContentShaderPass blended = Pass("UNLIT", "", { { "", "_Color" } });
        blended.cull = 0;
        blended.zWrite = 0;
        blended.srcBlend = 5;
        blended.destBlend = 10;
        transparent.passes.push_back(blended);
        list.push_back(transparent);

        // The sprites' default: the sprite renderer hands its sprite's texture in as _MainTex,
        // blended by its alpha, both faces drawn.
        ContentShaderSource sprites;
        sprites.name = kContentSpritesShaderName;
        sprites.properties = { contentshaders_detail::Texture("_MainTex", "Sprite Texture", "white") };
        sprites.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
        ContentShaderPass spritePass = Pass("", "", { { "", "TEX2D(_MainTex, uv)" } });
        spritePass.cull = 0;
        spritePass.zWrite = 0;
        spritePass.srcBlend = 5;
        spritePass.destBlend = 10;
        sprites.passes.push_back(spritePass);
        list.push_back(sprites);

        // The canvases' default: the sub-batch's texture and sample-add times the vertex colour
        // (the renderer's colour and group alpha are baked into it), blended by alpha, both
        // faces; overlays pass the depth test always, canvases drawn by cameras test it.
        ContentShaderSource ui;
        ui.name = kContentUIDefaultShaderName;
        ContentShaderProperty sampleAdd = Colour("_TextureSampleAdd", "Texture Sample Add", 0, 0, 0, 0);
        sampleAdd.type = 1;
        // The rect masks' clip rect and its switch, which the canvas batch sets on every draw.
        ContentShaderProperty clipRect = Colour("_ClipRect", "Clip Rect", -1e30f, -1e30f, 1e30f, 1e30f);
        clipRect.type = 1;
        ui.properties = { contentshaders_detail::Texture("_MainTex", "Sprite Texture", "white"), sampleAdd, clipRect, Float("_UseClipRect", 0.0f) };
        ui.canvasClipRect = true;
        // The canvas masks' stencil state and colour mask, and the alpha clip their variants
        // turn on where they write the stencil.
        namespace uinames = OrvexEngine::UI;
        for (const auto& [name, value] : { std::pair<const char*, float>{ uinames::kStencilCompProperty, 8.0f },
                                           { uinames::kStencilRefProperty, 0.0f },
                                           { uinames::kStencilOpProperty, 0.0f },
                                           { uinames::kStencilWriteMaskProperty, 255.0f },
                                           { uinames::kStencilReadMaskProperty, 255.0f },
                                           { uinames::kColorMaskProperty, 15.0f },
                                           { uinames::kAlphaClipProperty, 0.0f } })
            ui.properties.push_back(Float(name, value));
        ui.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
        ui.vertexColours = true;
        const char* const uiColour = "(TEX2D(_MainTex, uv) + _TextureSampleAdd) * vcolour";
        ContentShaderVariant clipped{ uinames::kAlphaClipKeyword, uiColour };
        clipped.alphaClip = true;
        ContentShaderPass uiPass = Pass("Default", "", { { "", uiColour }, clipped });
        uiPass.canvasStencil = true;
        uiPass.cull = 0;
        uiPass.zWrite = 0;
        uiPass.zTestProperty = "orvex_GUIZTestMode";
        uiPass.srcBlend = 5;
        uiPass.destBlend = 10;
        ui.passes.push_back(uiPass);
        list.push_back(ui);
        for (const ContentShaderSource& copy : BlitCopyShaderSources())
            list.push_back(copy);
        for (const ContentShaderSource& cube : CubeShaderSources())
            list.push_back(cube);
        list.push_back(HaloShaderSource());
        list.push_back(FlareShaderSource());
        for (const ContentShaderSource& deferred : GetContentDeferredShaderSources())
            list.push_back(deferred);
        for (const ContentShaderSource& sky : SkyShaderSources())
            list.push_back(sky);
        list.push_back(ScreenSpaceShadowsShaderSource());
        // The GUI texture's shader: a tint of 0.5 (the element's default) shows the texture as it
        // is, so the vertex colour counts twice; blended by alpha, over everything, both faces.
        ContentShaderSource guiTexture;
        guiTexture.name = "Hidden/Internal-GUITexture";
        guiTexture.properties = { contentshaders_detail::Texture("_MainTex", "Texture", "white") };
        guiTexture.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
        guiTexture.vertexColours = true;
        ContentShaderPass guiPass = Pass("", "", { { "", "TEX2D(_MainTex, uv) * vcolour * 2.0" } });
        guiPass.cull = 0;
        guiPass.zWrite = 0;
        guiPass.zTest = 8;
        guiPass.srcBlend = 5;
        guiPass.destBlend = 10;
        guiTexture.passes.push_back(guiPass);
        list.push_back(guiTexture);
        // The VR mirror's distortion shader: an eye's texture through its distortion mesh, opaque,
        // over everything, both faces.
        ContentShaderSource vrDistortion;
        vrDistortion.name = "Hidden/VR/Internal-VRDistortion";
        vrDistortion.properties = { contentshaders_detail::Texture("_MainTex", "Texture", "white") };
        ContentShaderPass distortionPass = Pass("", "", { { "", "TEX2D(_MainTex, uv)" } });
        distortionPass.cull = 0;
        distortionPass.zWrite = 0;
        distortionPass.zTest = 8;
        vrDistortion.passes.push_back(distortionPass);
        list.push_back(vrDistortion);
        for (const ContentShaderSource& clip : GUIClipShaderSources())
            list.push_back(clip);
        list.push_back(RealtimeGIShaderSource());
        // The video module's decode shader (Tools/ContentBuilder/ContentVideo.h).
        list.push_back(MakeContentVideoDecodeShaderSource());
        for (const ContentShaderSource& terrain : TerrainShaderSources())
            list.push_back(terrain);
        // The particles' shader: the vertex colour the particle renderer writes, blended by its
        // alpha in the transparent queue, both faces, no depth writes.
        ContentShaderSource particles;
        particles.name = kContentParticlesShaderName;
        particles.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
        particles.vertexColours = true;
        ContentShaderPass particlePass = Pass("", "", { { "", "vcolour" } });
        particlePass.cull = 0;
        particlePass.zWrite = 0;
        particlePass.srcBlend = 5;
        particlePass.destBlend = 10;
        particles.passes.push_back(particlePass);
        list.push_back(particles);
        return list;
    }();
    return sources;
}

std::string MakeContentShaderGLSL(const ContentShaderSource& source, const ContentShaderVariant& variant, bool es3)
{
    if (es3 && !variant.program.empty())
        return variant.program;
    const bool forward = source.lighting == ContentLighting::kForward;
    // Cube operations read texture coordinate 0 as a direction.
    const std::string coordinate = source.cubeCoordinates ? "vec3" : "vec2";
    const std::string swizzle = source.cubeCoordinates ? ".xyz" : ".xy";
    const std::string out = es3 ? "out highp " : "varying highp ";
    std::string text = es3 ? "#version 300 es\n" : "#version 100\n";
    text += KeywordDefines(variant);
    text += UniformDeclarations(source, es3 ? "highp" : "mediump");
    if (es3 && !variant.glsl.empty())
        return text + variant.glsl;
    text += source.builtinUniforms;
    text += "#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n" + LightingDeclarations(source, true, "highp");
    // The projector's coordinates: computed per vertex, interpolated, tested per fragment.
    const std::string projectorOut = !source.projectorCoordinates ? ""
                                     : es3 ? "uniform highp mat4 orvex_Projector;\nuniform highp mat4 orvex_ProjectorClip;\nout highp vec4 vs_PROJECTOR;\nout highp float vs_PROJECTORCLIP;\n"
                                           : "uniform highp mat4 orvex_Projector;\nuniform highp mat4 orvex_ProjectorClip;\nvarying highp vec4 vs_PROJECTOR;\nvarying highp float vs_PROJECTORCLIP;\n";
    const std::string position = es3 ? "in_POSITION0" : "_glesVertex";
    const std::string projectorPass = source.projectorCoordinates ? "    vs_PROJECTOR = orvex_Projector * vec4(" + position + ".xyz, 1.0);\n    vs_PROJECTORCLIP = (orvex_ProjectorClip * vec4(" + position + ".xyz, 1.0)).x;\n" : "";
    text += projectorOut;
    if (DeclaresLightmapST(source, variant))
        text += "uniform highp vec4 orvex_DynamicLightmapST;\n";
    text += es3 ? "in highp vec4 in_POSITION0;\nin highp " + coordinate + " in_TEXCOORD0;\nout highp " + coordinate + " vs_TEXCOORD0;\n"
                : "attribute highp vec4 _glesVertex;\nattribute highp vec4 _glesMultiTexCoord0;\nvarying highp " + coordinate + " vs_TEXCOORD0;\n";
    if (source.vertexColours)
        text += es3 ? "in highp vec4 in_COLOR0;\nout highp vec4 vs_COLOR0;\n" : "attribute highp vec4 _glesColor;\nvarying highp vec4 vs_COLOR0;\n";
    if (source.canvasClipRect)
        text += out + "vec2 vs_CANVASPOS;\n";
    if (es3 && source.zoneQuads)
        text += ZoneQuadVertexMain();
    else
    {
        if (forward)
        {
            text += (es3 ? "in highp vec3 in_NORMAL0;\n" : "attribute highp vec3 _glesNormal;\n") + out + "vec3 vs_NORMAL0;\n" + out + "vec3 vs_POSITION1;\n" + out +
                    "vec3 vs_COLOR1;\n";
            text += "#define ORVEX_GLOBALS\n#define ORVEX_GLOBALS_ARG\n";
            text += kVertexLightFunctions;
        }
        text += "void main()\n{\n";
        if (source.vertexColours)
            text += es3 ? "    vs_COLOR0 = in_COLOR0;\n" : "    vs_COLOR0 = _glesColor;\n";
        if (source.canvasClipRect)
            text += "    vs_CANVASPOS = " + position + ".xy;\n";
        text += projectorPass;
        text += es3 ? "    vs_TEXCOORD0 = in_TEXCOORD0;\n    highp vec4 world = orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);\n"
                    : "    vs_TEXCOORD0 = _glesMultiTexCoord0" + swizzle + ";\n    highp vec4 world = orvex_ObjectToWorld * vec4(_glesVertex.xyz, 1.0);\n";
        if (forward)
        {
            // The normal by the inverse transpose: right under scales that differ by axis.
            text += "    vs_POSITION1 = world.xyz;\n    vs_NORMAL0 = normalize((vec4(" + std::string(es3 ? "in_NORMAL0" : "_glesNormal") + ", 0.0) * orvex_WorldToObject).xyz);\n";
            text += "#ifdef VERTEXLIGHT_ON\n    vs_COLOR1 = OrvexFourLightsOf(vs_POSITION1, vs_NORMAL0);\n#else\n    vs_COLOR1 = vec3(0.0);\n#endif\n";
        }
        // The albedo render of the realtime GI places the vertex at its lightmap coordinate.
        const std::string uv0 = es3 ? "in_TEXCOORD0" : "_glesMultiTexCoord0";
        text += variant.lightmapVertex ? "    gl_Position = orvex_MatrixVP * vec4(" + uv0 + ".xy * orvex_DynamicLightmapST.xy + orvex_DynamicLightmapST.zw, 0.0, 1.0);\n}\n"
                                       : "    gl_Position = orvex_MatrixVP * world;\n}\n";
    }
    text += "#endif\n#ifdef FRAGMENT\n";
    const char* const in = es3 ? "in highp " : "varying mediump ";
    text += es3 ? "precision highp float;\nin highp " + coordinate + " vs_TEXCOORD0;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n#define TEX2D texture\n"
                  "#define TEX2DLOD textureLod\n"
                  "#define TEX2DARRAY(t, c) texture(t, vec3(c, 0.0))\n#define TEXCUBE texture\n#define TEXCUBELOD textureLod\n"
                : "precision mediump float;\nvarying mediump " + coordinate + " vs_TEXCOORD0;\n#define TEX2D texture2D\n#define TEX2DARRAY texture2D\n"
                  "#define TEX2DLOD(t, c, l) texture2D(t, c)\n"
                  "#define TEXCUBE textureCube\n#define TEXCUBELOD(t, c, l) textureCube(t, c)\n";
    text += "#define FRAGDEPTH gl_FragCoord.z\n";
    if (source.vertexColours)
        text += es3 ? "in highp vec4 vs_COLOR0;\n" : "varying mediump vec4 vs_COLOR0;\n";
    if (source.canvasClipRect)
        text += es3 ? "in highp vec2 vs_CANVASPOS;\n" : "varying mediump vec2 vs_CANVASPOS;\n";
    text += LightingDeclarations(source, false, es3 ? "highp" : "mediump");
    if (forward)
    {
        text += std::string(in) + "vec3 vs_NORMAL0;\n" + in + "vec3 vs_POSITION1;\n" + in + "vec3 vs_COLOR1;\n";
        if (const int cookie = CookieDimension(source, variant))
            text += cookie == 4 ? "uniform lowp samplerCube _LightTexture0;\n" : "uniform lowp sampler2D _LightTexture0;\n";
        text += "#define ORVEX_GLOBALS\n#define ORVEX_GLOBALS_ARG\n#define ORVEX_COOKIE\n#define ORVEX_COOKIE_ARG\n";
        text += es3 ? kFragmentShadowFunctions : "#define ORVEX_SHADOW(p) 1.0\n";
        text += kFragmentLightFunctions;
    }
    if (source.projectorCoordinates)
        text += es3 ? "in highp vec4 vs_PROJECTOR;\nin highp float vs_PROJECTORCLIP;\n" : "varying highp vec4 vs_PROJECTOR;\nvarying highp float vs_PROJECTORCLIP;\n";
    text += "void main()\n{\n    " + coordinate + (source.cubeCoordinates ? " uvw" : " uv") + " = vs_TEXCOORD0;\n    ";
    if (source.projectorCoordinates)
        text += "vec4 projector = vs_PROJECTOR;\n    float projectorClip = vs_PROJECTORCLIP;\n    ";
    if (source.vertexColours)
        text += "vec4 vcolour = vs_COLOR0;\n    ";
    if (source.canvasClipRect)
        text += std::string(kCanvasClipTest) + "\n        discard;\n    ";
    if (forward)
        text += "vec3 wnormal = normalize(vs_NORMAL0);\n    vec3 wpos = vs_POSITION1;\n    vec3 vertexLights = vs_COLOR1;\n    ";
    if (variant.alphaClip)
        text += "vec4 fragColour = " + variant.colour + ";\n    if (fragColour.a < 0.001)\n        discard;\n    ";
    text += es3 ? "orvex_FragColor = " : "gl_FragColor = ";
    text += (variant.alphaClip ? std::string("fragColour") : variant.colour) + ";\n";
    if (es3 && !variant.depth.empty())
        text += "    gl_FragDepth = " + variant.depth + ";\n";
    text += "}\n#endif\n";
    return text;
}

Shader* MakeContentShader(const ContentShaderSource& source)
{
    SerializedShader parsed;
    parsed.m_Name = source.name.c_str();
    for (const ContentShaderProperty& p : source.properties)
    {
        SerializedProperty property;
        property.m_Name = p.name.c_str();
        property.m_Description = p.description.c_str();
        property.m_Type = p.type;
        for (int i = 0; i < 4; ++i)
            property.m_DefValue[i] = p.value[i];
        if (p.type == 4)
        {
            property.m_DefTexture.m_DefaultName = p.defaultTexture.c_str();
            property.m_DefTexture.m_TexDim = p.dimension;
        }
        parsed.m_PropInfo.m_Props.push_back(property);
    }

    // One record a stage a variant, at the same index in every platform's blob.
    dynamic_array<dynamic_array<uint8_t>> gles3(kMemTempAlloc), gles2(kMemTempAlloc), metal(kMemTempAlloc);
    std::vector<ContentShaderSubShader> subShaders = { ContentShaderSubShader{ source.tags, source.passes } };
    subShaders.insert(subShaders.end(), source.moreSubShaders.begin(), source.moreSubShaders.end());
    for (const ContentShaderSubShader& subSource : subShaders)
    {
        SerializedSubShader sub;
        for (const auto& tag : subSource.tags)
            sub.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
        for (const ContentShaderPass& p : subSource.passes)
        {
            SerializedPass pass;
            pass.m_Type = kSerializedPassNormal;
            pass.m_State = PassState(p);
            pass.m_ProgramMask = (1u << 1) | (1u << 2);
            for (const ContentShaderVariant& v : p.variants)
            {
                const SerializedSubProgram stub = VariantStub(v, source);
                SerializedSubProgram metalStub = stub;
                AddMetalParameters(source, v, metalStub);
                if (DeclaresLightmapST(source, v))
                {
                    // After the other values, as the source's globals declare it.
                    const int32_t at = (metalStub.m_ConstantBuffers.back().m_Size + 15) & ~15;
                    metalStub.AddVectorParam("orvex_DynamicLightmapST", at, 0, 0, 4);
                    metalStub.m_ConstantBuffers.back().m_Size = at + 16;
                }
                const std::string msl = MetalSource(source, v);
                for (int stage = 1; stage <= 2; ++stage)
                {
                    SerializedSubProgram parsedStub = stub;
                    parsedStub.m_BlobIndex = static_cast<uint32_t>(gles3.size());
                    pass.programs[stage].m_SubPrograms.push_back(parsedStub);
                    dynamic_array<uint8_t> record(kMemTempAlloc);
                    ShaderLab::WriteSubProgramRecord(stub, kProgramGLES3, TextBytes(MakeContentShaderGLSL(source, v, true)), record);
                    gles3.push_back(record);
                    ShaderLab::WriteSubProgramRecord(stub, kProgramGLES2, TextBytes(MakeContentShaderGLSL(source, v, false)), record);
                    gles2.push_back(record);
                    ShaderLab::WriteSubProgramRecord(metalStub, stage == 1 ? kProgramMetalVertex : kProgramMetalFragment,
                                                     MetalProgram(stage == 1 ? "vertMain" : "fragMain", msl), record);
                    metal.push_back(record);
                }
            }
            sub.m_Passes.push_back(pass);
        }
        parsed.m_SubShaders.push_back(sub);
    }

    ShaderLab::CompressedProgramBlobs blobs;
    const std::pair<uint32_t, const dynamic_array<dynamic_array<uint8_t>>*> platforms[] = {
        { kPlatformGLES3, &gles3 }, { kPlatformGLES2, &gles2 }, { kPlatformMetal, &metal }
    };
    for (const auto& platform : platforms)
    {
        dynamic_array<uint8_t> blob(kMemTempAlloc);
        ShaderLab::WriteProgramBlob(*platform.second, blob);
        ShaderLab::AddCompressedPlatformBlob(blobs, platform.first, blob);
    }

    for (const auto& dependency : source.dependencies)
    {
        SerializedShaderDependency named;
        named.from = dependency.first.c_str();
        named.to = dependency.second.c_str();
        parsed.m_Dependencies.push_back(named);
    }
    Shader* shader = Object::Produce<Shader>();
    *shader->GetParsedForm() = parsed;
    shader->SetCompressedProgramBlobs(blobs);
    return shader;
}

const ContentShaderSource& GetContentCustomRenderTextureColourShaderSource()
{
    static const ContentShaderSource source = [] {
        ContentShaderSource s;
        s.name = "CustomRenderTexture/Colour";
        s.properties = { Colour("_Color", "Color", 1, 1, 1, 1) };
        s.passes.push_back(CopyPass("_Color", ""));
        s.zoneQuads = true;
        return s;
    }();
    return source;
}

namespace contentshaders_detail
{
const char* const kScaleGLSL = R"(#version 310 es
layout(local_size_x = 64) in;
layout(std430, binding = 0) buffer Data { uint values[]; };
layout(std140) uniform Params { uint multiplier; uint addend; };
void main()
{
    uint i = gl_GlobalInvocationID.x;
    if (i < uint(values.length()))
        values[i] = values[i] * multiplier + addend;
}
)";

const char* const kAppendGLSL = R"(#version 310 es
layout(local_size_x = 1) in;
layout(std430, binding = 0) buffer Data { uint values[]; };
layout(binding = 0, offset = 0) uniform atomic_uint Data_counter;
void main()
{
    uint slot = atomicCounterIncrement(Data_counter);
    values[slot] = 100u + gl_WorkGroupID.x;
}
)";

// A Metal kernel: its source, then the thread-group size as three 32-bit values.
const char* const kScaleMetal = R"(#include <metal_stdlib>
using namespace metal;
struct Params { uint multiplier; uint addend; };
kernel void computeMain(device uint* values [[buffer(0)]], constant Params& p [[buffer(1)]], uint i [[thread_position_in_grid]])
{
    values[i] = values[i] * p.multiplier + p.addend;
}
)";

ComputeShaderResource ComputeResource(const char* name, int32_t bindPoint, int32_t counterBinding)
{
    ComputeShaderResource r;
    r.name = FastPropertyName::IndexOf(name);
    r.bindPoint = bindPoint;
    r.counter.bindpoint = counterBinding;
    return r;
}

ComputeShaderKernel ComputeKernel(const char* name, const dynamic_array<uint8_t>& code, uint32_t groupSize)
{
    ComputeShaderKernel k;
    k.name = FastPropertyName::IndexOf(name);
    k.code = code;
    k.threadGroupSize[0] = groupSize;
    k.threadGroupSize[1] = k.threadGroupSize[2] = 1;
    return k;
}

ComputeShaderParam UIntParam(const char* name, int32_t offset)
{
    ComputeShaderParam p;
    p.name = FastPropertyName::IndexOf(name);
    p.type = 2; // unsigned
    p.offset = offset;
    p.rowCount = p.colCount = 1;
    return p;
}
} // namespace contentshaders_detail

ComputeShader* MakeContentTestComputeShader()
{
    ComputeShader* shader = Object::Produce<ComputeShader>();
    shader->SetName("Test/ScaleAndAppend");

    // OpenGL ES 3.1: the programs' reflection fills in bindings and the constant buffer; the
    // stored lists carry what reflection does not see, the counter of "Append"'s buffer.
    ComputeShaderVariant gles;
    gles.targetRenderer = kRendererOpenGLES3x;
    gles.targetLevel = 3;
    gles.kernels.push_back(ComputeKernel("Scale", TextBytes(kScaleGLSL), 64));
    gles.kernels.back().outBuffers.push_back(ComputeResource("Data", 0, -1));
    gles.kernels.push_back(ComputeKernel("Append", TextBytes(kAppendGLSL), 1));
    gles.kernels.back().outBuffers.push_back(ComputeResource("Data", 0, 0));
    shader->GetVariants().push_back(gles);

    ComputeShaderVariant metal;
    metal.targetRenderer = kRendererMetal;
    metal.resourcesResolved = true;
    dynamic_array<uint8_t> code = TextBytes(kScaleMetal);
    const uint32_t groups[3] = { 64, 1, 1 };
    code.insert(code.end(), reinterpret_cast<const uint8_t*>(groups), reinterpret_cast<const uint8_t*>(groups) + sizeof(groups));
    metal.kernels.push_back(ComputeKernel("Scale", code, 64));
    metal.kernels.back().cbs.push_back(ComputeResource("Params", 1, -1));
    metal.kernels.back().outBuffers.push_back(ComputeResource("Data", 0, -1));
    ComputeShaderCB params;
    params.name = FastPropertyName::IndexOf("Params");
    params.byteSize = 16;
    params.params.push_back(UIntParam("multiplier", 0));
    params.params.push_back(UIntParam("addend", 4));
    metal.constantBuffers.push_back(params);
    shader->GetVariants().push_back(metal);
    return shader;
}
