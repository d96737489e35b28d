#include "Tools/ContentBuilder/ContentShaders.h"

#include "Runtime/Shading/Passes/ShaderProgramBlob.h"
#include "Runtime/Shading/Serialized/SerializedShader.h"
#include "Runtime/Shading/Shader.h"

#include <cstring>

const char* const kContentDepthNormalsShaderName = "Hidden/Internal-DepthNormalsTexture";
const char* const kContentHaloShaderName = "Hidden/Internal-Halo";
const char* const kContentSpritesShaderName = "Sprites/Default";
const char* const kContentUIDefaultShaderName = "UI/Default";

namespace contentshaders_detail
{
// Shader compiler platforms and the program kinds their records carry.
constexpr uint32_t kPlatformGLES3 = 9, kPlatformGLES2 = 5, kPlatformMetal = 14;
constexpr int32_t kProgramGLES3 = 4, kProgramGLES2 = 5, kProgramMetalVertex = 23, kProgramMetalFragment = 24;
// Vertex channels the shaders read: position, texture coordinate 0 and, for shaders of vertex
// colours, the colour, bound to the shader inputs of the same number (inputs count from 12).
constexpr int32_t kChannelPosition = 0, kChannelColour = 2, kChannelTexCoord0 = 3, kFirstShaderInput = 12;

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

std::string MetalSource(const ContentShaderSource& source, const ContentShaderVariant& variant)
{
    std::string globals = "struct OrvexGlobals\n{\n    float4x4 orvex_ObjectToWorld;\n    float4x4 orvex_MatrixVP;\n";
    std::string textures, defines;
    int slot = 0;
    for (const ContentShaderProperty& p : source.properties)
    {
        if (p.type == 4)
        {
            textures += std::string(p.dimension == 4 ? ", texturecube<float> " : p.dimension == 5 ? ", texture2d_array<float> " : ", texture2d<float> ") + p.name + " [[texture(" + std::to_string(slot) + ")]], sampler " + p.name + "Sampler [[sampler(" +
                        std::to_string(slot) + ")]]";
            ++slot;
            continue;
        }
        globals += std::string("    ") + (p.type == 2 || p.type == 3 ? "float " : "float4 ") + p.name + ";\n";
        defines += "#define " + p.name + " g." + p.name + "\n";
    }
    globals += "};\n";
    const std::string uvType = source.cubeCoordinates ? "float3" : "float2";
    const bool colours = source.vertexColours;
    return "#include <metal_stdlib>\nusing namespace metal;\n" + globals +
           "struct OrvexVertexIn\n{\n    float4 position [[attribute(0)]];\n    " + (colours ? "float4 colour [[attribute(2)]];\n    " : "") + uvType +
           " uv [[attribute(3)]];\n};\n"
           "struct OrvexVertexOut\n{\n    float4 position [[position]];\n    " + (colours ? "float4 colour;\n    " : "") + uvType + " uv;\n};\n"
           "vertex OrvexVertexOut vertMain(OrvexVertexIn v [[stage_in]], constant OrvexGlobals& g [[buffer(0)]])\n{\n"
           "    OrvexVertexOut o;\n    o.position = g.orvex_MatrixVP * (g.orvex_ObjectToWorld * float4(v.position.xyz, 1.0));\n    o.uv = v.uv;\n" +
           (colours ? "    o.colour = v.colour;\n" : "") + "    return o;\n}\n" +
           defines + "#define TEX2D(t, c) t.sample(t##Sampler, c)\n#define TEX2DARRAY(t, c) t.sample(t##Sampler, c, 0)\n"
           "#define TEXCUBELOD(t, c, l) t.sample(t##Sampler, c, level(l))\n#define FRAGDEPTH i.position.z\n" + "fragment float4 fragMain(OrvexVertexOut i [[stage_in]], constant OrvexGlobals& g [[buffer(0)]]" +
           textures + ")\n{\n    " + uvType + (source.cubeCoordinates ? " uvw" : " uv") + " = i.uv;\n    " + (colours ? "float4 vcolour = i.colour;\n    " : "") +
           "return " + variant.colour + ";\n}\n";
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
void AddMetalParameters(const ContentShaderSource& source, SerializedSubProgram& sub)
{
    sub.AddConstantBuffer("OrvexGlobals", 0);
    int32_t offset = 0;
    sub.AddMatrixParam("orvex_ObjectToWorld", offset, 0, 0, 4);
    offset += 64;
    sub.AddMatrixParam("orvex_MatrixVP", offset, 0, 0, 4);
    offset += 64;
    int32_t slot = 0;
    for (const ContentShaderProperty& p : source.properties)
    {
        if (p.type == 4)
        {
            sub.AddTextureParam(p.name.c_str(), slot, slot, p.dimension);
            ++slot;
            continue;
        }
        const bool scalar = p.type == 2 || p.type == 3;
        offset = scalar ? offset : (offset + 15) & ~15;
        sub.AddVectorParam(p.name.c_str(), offset, 0, 0, scalar ? 1 : 4);
        offset += scalar ? 4 : 16;
    }
    sub.m_ConstantBuffers.back().m_Size = offset;
    sub.AddConstantBufferBinding("OrvexGlobals", 0);
}

SerializedSubProgram VariantStub(const ContentShaderVariant& variant, bool vertexColours)
{
    SerializedSubProgram sub;
    ParseKeywordText(core::string(variant.keywords.c_str()), sub.m_KeywordSet);
    sub.m_Channels.AddBinding(kChannelPosition, kFirstShaderInput + kChannelPosition);
    if (vertexColours)
        sub.m_Channels.AddBinding(kChannelColour, kFirstShaderInput + kChannelColour);
    sub.m_Channels.AddBinding(kChannelTexCoord0, kFirstShaderInput + kChannelTexCoord0);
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
} // namespace contentshaders_detail

using namespace contentshaders_detail;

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

const std::vector<ContentShaderSource>& GetContentMappedShaderSources()
{
    static const std::vector<ContentShaderSource> sources = [] {
        std::vector<ContentShaderSource> list;
        ContentShaderSource standard;
        standard.name = "Standard";
        standard.properties = { Colour("_Color", "Color", 1, 1, 1, 1), contentshaders_detail::Texture("_MainTex", "Albedo", "white") };
        standard.tags = { { "RenderType", "Opaque" } };
        standard.passes.push_back(Pass("FORWARD", "ForwardBase", { { "", "_Color * TEX2D(_MainTex, uv)" } }));
        list.push_back(standard);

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
        ui.properties = { contentshaders_detail::Texture("_MainTex", "Sprite Texture", "white"), sampleAdd };
        ui.tags = { { "RenderType", "Transparent" }, { "Queue", "Transparent" } };
        ui.vertexColours = true;
        ContentShaderPass uiPass = Pass("Default", "", { { "", "(TEX2D(_MainTex, uv) + _TextureSampleAdd) * vcolour" } });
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
        return list;
    }();
    return sources;
}

std::string MakeContentShaderGLSL(const ContentShaderSource& source, const ContentShaderVariant& variant, bool es3)
{
    // Cube operations read texture coordinate 0 as a direction.
    const std::string coordinate = source.cubeCoordinates ? "vec3" : "vec2";
    const std::string swizzle = source.cubeCoordinates ? ".xyz" : ".xy";
    std::string text = es3 ? "#version 300 es\n" : "#version 100\n";
    text += UniformDeclarations(source, es3 ? "highp" : "mediump");
    text += "#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n";
    text += es3 ? "in highp vec4 in_POSITION0;\nin highp " + coordinate + " in_TEXCOORD0;\nout highp " + coordinate + " vs_TEXCOORD0;\n"
                : "attribute highp vec4 _glesVertex;\nattribute highp vec4 _glesMultiTexCoord0;\nvarying highp " + coordinate + " vs_TEXCOORD0;\n";
    if (source.vertexColours)
        text += es3 ? "in highp vec4 in_COLOR0;\nout highp vec4 vs_COLOR0;\n" : "attribute highp vec4 _glesColor;\nvarying highp vec4 vs_COLOR0;\n";
    const std::string passColour = source.vertexColours ? (es3 ? "    vs_COLOR0 = in_COLOR0;\n" : "    vs_COLOR0 = _glesColor;\n") : "";
    text += es3 ? "void main()\n{\n" + passColour + "    vs_TEXCOORD0 = in_TEXCOORD0;\n    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n}\n"
                : "void main()\n{\n" + passColour + "    vs_TEXCOORD0 = _glesMultiTexCoord0" + swizzle +
                      ";\n    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(_glesVertex.xyz, 1.0));\n}\n";
    text += "#endif\n#ifdef FRAGMENT\n";
    text += es3 ? "precision highp float;\nin highp " + coordinate + " vs_TEXCOORD0;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n#define TEX2D texture\n"
                  "#define TEX2DARRAY(t, c) texture(t, vec3(c, 0.0))\n#define TEXCUBELOD textureLod\n"
                : "precision mediump float;\nvarying mediump " + coordinate + " vs_TEXCOORD0;\n#define TEX2D texture2D\n#define TEX2DARRAY texture2D\n"
                  "#define TEXCUBELOD(t, c, l) textureCube(t, c)\n";
    text += "#define FRAGDEPTH gl_FragCoord.z\n";
    if (source.vertexColours)
        text += es3 ? "in highp vec4 vs_COLOR0;\n" : "varying mediump vec4 vs_COLOR0;\n";
    text += "void main()\n{\n    " + coordinate + (source.cubeCoordinates ? " uvw" : " uv") + " = vs_TEXCOORD0;\n    ";
    if (source.vertexColours)
        text += "vec4 vcolour = vs_COLOR0;\n    ";
    text += es3 ? "orvex_FragColor = " : "gl_FragColor = ";
    text += variant.colour + ";\n";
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
    SerializedSubShader sub;
    for (const auto& tag : source.tags)
        sub.m_Tags.tags[GetShaderTagID(tag.first.c_str())] = GetShaderTagID(tag.second.c_str());
    for (const ContentShaderPass& p : source.passes)
    {
        SerializedPass pass;
        pass.m_Type = kSerializedPassNormal;
        pass.m_State = PassState(p);
        pass.m_ProgramMask = (1u << 1) | (1u << 2);
        for (const ContentShaderVariant& v : p.variants)
        {
            const SerializedSubProgram stub = VariantStub(v, source.vertexColours);
            SerializedSubProgram metalStub = stub;
            AddMetalParameters(source, metalStub);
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

    Shader* shader = Object::Produce<Shader>();
    *shader->GetParsedForm() = parsed;
    shader->SetCompressedProgramBlobs(blobs);
    return shader;
}
