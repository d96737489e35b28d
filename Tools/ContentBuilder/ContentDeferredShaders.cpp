#include "Tools/ContentBuilder/ContentDeferredShaders.h"

#include <string>

const char* const kContentDeferredShadingShaderName = "Hidden/Internal-DeferredShading";
const char* const kContentDeferredReflectionsShaderName = "Hidden/Internal-DeferredReflections";
const char* const kContentLegacyDeferredShaderName = "Hidden/Internal-PrePassLighting";
const char* const kContentMotionVectorsShaderName = "Hidden/Internal-MotionVectors";
const char* const kContentLitTestShaderName = "Orvex/Lit Test";

namespace contentdeferredshaders_detail
{
// The vertex stage of the object passes: the world normal for the fragment stage.
const char* const kObjectVertex = "#ifdef VERTEX\n"
                                  "uniform highp mat4 orvex_ObjectToWorld;\n"
                                  "uniform highp mat4 orvex_MatrixVP;\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "in highp vec3 in_NORMAL0;\n"
                                  "out highp vec3 vs_NORMAL0;\n"
                                  "void main()\n{\n"
                                  "    vs_NORMAL0 = mat3(orvex_ObjectToWorld) * in_NORMAL0;\n"
                                  "    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
                                  "}\n#endif\n";

// The vertex stage of the screen passes (lights, quads, volumes): position only.
const char* const kScreenVertex = "#ifdef VERTEX\n"
                                  "uniform highp mat4 orvex_ObjectToWorld;\n"
                                  "uniform highp mat4 orvex_MatrixVP;\n"
                                  "in highp vec4 in_POSITION0;\n"
                                  "void main()\n{\n"
                                  "    gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0));\n"
                                  "}\n#endif\n";

// The fragment stage's screen position and world position rebuilt from the depth texture.
const char* const kWorldFromDepth = "    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n"
                                    "    float depth = texture(_CameraDepthTexture, uv).r;\n"
                                    "    vec4 view = orvex_CameraInvProjection * vec4(vec3(uv, depth) * 2.0 - 1.0, 1.0);\n"
                                    "    view /= view.w;\n"
                                    "    vec3 world = (orvex_CameraToWorld * vec4(view.xy, -view.z, 1.0)).xyz;\n";

const char* const kScreenUniforms = "uniform highp vec4 _ScreenParams;\n"
                                    "uniform highp mat4 orvex_CameraInvProjection;\n"
                                    "uniform highp mat4 orvex_CameraToWorld;\n"
                                    "uniform highp sampler2D _CameraDepthTexture;\n";

std::string Fragment(const std::string& declarations, const std::string& body)
{
    return "#ifdef FRAGMENT\nprecision highp float;\n" + declarations + "void main()\n{\n" + body + "}\n#endif\n";
}

ContentShaderProperty FloatProperty(const char* name, float value)
{
    ContentShaderProperty p;
    p.name = name;
    p.description = name;
    p.type = 2;
    p.value[0] = value;
    return p;
}

ContentShaderProperty TextureProperty(const char* name, const char* defaultTexture)
{
    ContentShaderProperty p;
    p.name = name;
    p.description = name;
    p.type = 4;
    p.defaultTexture = defaultTexture;
    return p;
}

ContentShaderPass ScreenPass(const char* name, std::vector<ContentShaderVariant> variants)
{
    ContentShaderPass pass;
    pass.name = name;
    pass.variants = std::move(variants);
    pass.cull = 0;
    pass.zWrite = 0;
    pass.zTest = 8;
    return pass;
}

// The shadow term of a deferred light at the pixel's world position, by shadow keyword: the
// screen-space mask (directional lights), the map compared at the point's shadow coordinate with
// the light's strength (directional and spot lights), the cube's stored distance against the
// point's (point lights).
struct DeferredShadowTerm
{
    const char* keyword;
    const char* kinds; // the light keywords it serves
    const char* declarations;
    const char* term;
};
const DeferredShadowTerm kDeferredShadowTerms[] = {
    { "SHADOWS_SCREEN", "DIRECTIONAL", "uniform highp sampler2D _ShadowMapTexture;\n", "texture(_ShadowMapTexture, uv).r" },
    { "SHADOWS_DEPTH", "DIRECTIONAL SPOT",
      "uniform highp sampler2DShadow _ShadowMapTexture;\nuniform highp mat4 orvex_WorldToShadow0;\nuniform highp vec4 _LightShadowData;\n",
      "mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, orvex_WorldToShadow0 * vec4(world, 1.0)))" },
    { "SHADOWS_CUBE", "POINT", "uniform highp samplerCube _ShadowMapTexture;\nuniform highp vec4 _LightPositionRange;\nuniform highp vec4 _LightShadowData;\n",
      "(length(world - _LightPositionRange.xyz) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, world - _LightPositionRange.xyz).r ? 1.0 : "
      "_LightShadowData.x)" },
};

// Each light kind, in LDR and in HDR: the variants of a light pass. The low-dynamic-range
// accumulation holds exp2(-light), so that lights multiply into it (destination colour times
// zero) and the final pass decodes it; in HDR the light adds as it is.
std::vector<ContentShaderVariant> LightVariants(const char* normalsTexture, bool withAlbedo)
{
    std::vector<ContentShaderVariant> variants;
    const char* kinds[] = { "DIRECTIONAL", "POINT", "SPOT" };
    for (const char* kind : kinds)
        for (bool hdr : { false, true })
        {
            const bool local = std::string(kind) != "DIRECTIONAL";
            std::string body = std::string(kWorldFromDepth) + "    vec3 n = normalize(texture(" + normalsTexture + ", uv).rgb * 2.0 - 1.0);\n";
            body += withAlbedo ? "    vec3 albedo = texture(_CameraGBufferTexture0, uv).rgb;\n" : "    vec3 albedo = vec3(1.0);\n";
            if (local)
                body += "    vec3 toLight = _LightPos.xyz - world;\n"
                        "    float atten = clamp(1.0 - dot(toLight, toLight) * _LightPos.w, 0.0, 1.0);\n"
                        "    vec3 l = normalize(toLight);\n";
            else
                body += "    float atten = 1.0;\n    vec3 l = -_LightDir.xyz;\n";
            body += "    vec3 light = albedo * _LightColor.rgb * max(0.0, dot(n, l)) * atten;\n";
            body += hdr ? "    orvex_FragColor = vec4(light, 1.0);\n" : "    orvex_FragColor = vec4(exp2(-light), 1.0);\n";
            const std::string declarations = std::string(kScreenUniforms) +
                                             "uniform highp vec4 _LightPos;\nuniform highp vec4 _LightDir;\nuniform highp vec4 _LightColor;\n"
                                             "uniform highp sampler2D _CameraGBufferTexture0;\nuniform highp sampler2D " +
                                             normalsTexture + ";\nlayout(location = 0) out highp vec4 orvex_FragColor;\n";
            ContentShaderVariant v;
            v.keywords = std::string(kind) + (hdr ? " ORVEX_HDR_ON" : "");
            v.colour = hdr ? "vec4(0.0)" : "vec4(1.0)";
            v.glsl = std::string(kScreenVertex) + Fragment(declarations, body);
            variants.push_back(v);
            // The shadowed variants: the light's shadow term (as the loop's shadow keyword
            // gives it) scales its attenuation. Whole programs, since the shadow map's sampler
            // type differs from the property's.
            for (const DeferredShadowTerm& shadow : kDeferredShadowTerms)
            {
                if (std::string(shadow.kinds).find(kind) == std::string::npos)
                    continue;
                const std::string marker = "    vec3 light = ";
                std::string shadowed = body;
                shadowed.insert(shadowed.find(marker), std::string("    atten *= ") + shadow.term + ";\n");
                ContentShaderVariant sv;
                sv.keywords = std::string(kind) + " " + shadow.keyword + (hdr ? " ORVEX_HDR_ON" : "");
                sv.colour = v.colour;
                sv.program = "#version 300 es\n" + std::string(kScreenVertex) + Fragment(declarations + shadow.declarations, shadowed);
                variants.push_back(sv);
            }
        }
    return variants;
}

// -log2 of the accumulation (LDR), read at the pixel.
ContentShaderVariant DecodeVariant(const char* texture, const char* multiplier)
{
    ContentShaderVariant v;
    v.colour = "vec4(1.0)";
    v.glsl = std::string(kScreenVertex) +
             Fragment(std::string("uniform highp vec4 _ScreenParams;\nuniform highp sampler2D ") + texture + ";\nlayout(location = 0) out highp vec4 orvex_FragColor;\n",
                      std::string("    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n    vec3 encoded = max(texture(") + texture +
                          ", uv).rgb, vec3(1.0 / 65536.0));\n    orvex_FragColor = vec4(" + multiplier + "-log2(encoded), 1.0);\n");
    return v;
}

ContentShaderSource DeferredShading()
{
    ContentShaderSource s;
    s.name = kContentDeferredShadingShaderName;
    // The shadow map is no property: the loop's global one (of the light's dimension) reaches
    // the shadowed variants.
    s.properties = { TextureProperty("_LightTexture0", "white"), TextureProperty("_LightTextureB0", "white"),
                     FloatProperty("_SrcBlend", 1), FloatProperty("_DstBlend", 1) };
    ContentShaderPass light = ScreenPass("LIGHT", LightVariants("_CameraGBufferTexture2", true));
    light.srcBlendProperty = "_SrcBlend";
    light.destBlendProperty = "_DstBlend";
    s.passes.push_back(light);
    // The final pass touches only deferred pixels: the rest keep the camera's clear.
    ContentShaderPass final = ScreenPass("FINAL", { DecodeVariant("_LightBuffer", "") });
    final.stencilEqualProperty = "_StencilNonBackground";
    s.passes.push_back(final);
    return s;
}

ContentShaderSource DeferredReflections()
{
    ContentShaderSource s;
    s.name = kContentDeferredReflectionsShaderName;
    ContentShaderProperty cube = TextureProperty("orvex_SpecCube0", "black");
    cube.dimension = 4;
    s.properties = { cube, FloatProperty("_SrcBlend", 1), FloatProperty("_DstBlend", 0) };
    // A probe's reflection of the view ray, weighted by the surface's specular colour.
    const std::string declarations = std::string(kScreenUniforms) +
                                     "uniform highp vec4 _WorldSpaceCameraPos;\nuniform highp sampler2D _CameraGBufferTexture1;\n"
                                     "uniform highp sampler2D _CameraGBufferTexture2;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n";
    const std::string body = std::string(kWorldFromDepth) +
                             "    vec3 n = normalize(texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);\n"
                             "    vec3 r = reflect(normalize(world - _WorldSpaceCameraPos.xyz), n);\n"
                             "    vec3 specular = texture(_CameraGBufferTexture1, uv).rgb;\n"
                             "    orvex_FragColor = vec4(textureLod(orvex_SpecCube0, r, 0.0).rgb * specular, 1.0);\n";
    ContentShaderVariant probe;
    probe.colour = "vec4(0.0)";
    probe.glsl = std::string(kScreenVertex) + Fragment(declarations, body);
    ContentShaderPass pass = ScreenPass("PROBE", { probe });
    pass.srcBlendProperty = "_SrcBlend";
    pass.destBlendProperty = "_DstBlend";
    s.passes.push_back(pass);
    // The composite: the buffer added (HDR) or, encoded, multiplied (LDR) into the accumulation.
    std::vector<ContentShaderVariant> composite;
    for (bool hdr : { false, true })
    {
        ContentShaderVariant v;
        v.keywords = hdr ? "ORVEX_HDR_ON" : "";
        v.colour = "vec4(1.0)";
        v.glsl = std::string(kScreenVertex) +
                 Fragment("uniform highp vec4 _ScreenParams;\nuniform highp sampler2D _CameraReflectionsTexture;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n",
                          std::string("    vec3 r = texture(_CameraReflectionsTexture, gl_FragCoord.xy / _ScreenParams.xy).rgb;\n") +
                              (hdr ? "    orvex_FragColor = vec4(r, 1.0);\n" : "    orvex_FragColor = vec4(exp2(-r), 1.0);\n"));
        composite.push_back(v);
    }
    ContentShaderPass add = ScreenPass("COMPOSITE", composite);
    add.srcBlendProperty = "_SrcBlend";
    add.destBlendProperty = "_DstBlend";
    add.stencilEqualProperty = "_StencilNonBackground";
    s.passes.push_back(add);
    return s;
}

ContentShaderSource LegacyDeferredLighting()
{
    ContentShaderSource s;
    s.name = kContentLegacyDeferredShaderName;
    s.properties = { TextureProperty("_LightTexture0", "white"), TextureProperty("_LightTextureB0", "white") };
    // The light buffer holds light alone: the final object pass multiplies in its albedo.
    std::vector<ContentShaderVariant> ldr, hdr;
    for (const ContentShaderVariant& v : LightVariants("_CameraNormalsTexture", false))
        (v.keywords.find("ORVEX_HDR_ON") != std::string::npos ? hdr : ldr).push_back(v);
    ContentShaderPass multiply = ScreenPass("LDR", ldr);
    multiply.srcBlend = 2; // destination colour
    multiply.destBlend = 0;
    ContentShaderPass add = ScreenPass("HDR", hdr);
    add.srcBlend = 1;
    add.destBlend = 1;
    s.passes = { multiply, add };
    return s;
}

ContentShaderSource CombineDepthNormals()
{
    ContentShaderSource s;
    s.name = "Hidden/Internal-CombineDepthNormals";
    const std::string declarations = "uniform highp vec4 _ScreenParams;\nuniform highp vec4 _ZBufferParams;\nuniform highp mat4 orvex_WorldToCamera;\n"
                                     "uniform highp sampler2D _CameraDepthTexture;\nuniform highp sampler2D _CameraGBufferTexture2;\n"
                                     "layout(location = 0) out highp vec4 orvex_FragColor;\n";
    // The view-space normal's x and y, and the linear depth in two 8-bit parts.
    const std::string body = "    vec2 uv = gl_FragCoord.xy / _ScreenParams.xy;\n"
                             "    vec3 n = mat3(orvex_WorldToCamera) * (texture(_CameraGBufferTexture2, uv).rgb * 2.0 - 1.0);\n"
                             "    float d = 1.0 / (_ZBufferParams.x * texture(_CameraDepthTexture, uv).r + _ZBufferParams.y);\n"
                             "    vec2 encoded = fract(vec2(1.0, 255.0) * d);\n"
                             "    encoded.x -= encoded.y / 255.0;\n"
                             "    orvex_FragColor = vec4(normalize(n).xy * 0.5 + 0.5, encoded);\n";
    ContentShaderVariant v;
    v.colour = "vec4(0.5, 0.5, 1.0, 1.0)";
    v.glsl = std::string(kScreenVertex) + Fragment(declarations, body);
    s.passes.push_back(ScreenPass("", { v }));
    return s;
}

ContentShaderSource MotionVectors()
{
    ContentShaderSource s;
    s.name = kContentMotionVectorsShaderName;
    s.normals = true;
    s.properties = { FloatProperty("_HasLastPositionData", 0), FloatProperty("_ForceNoMotion", 0), FloatProperty("_MotionVectorDepthBias", -0.001f) };
    const char* matrices = "uniform highp mat4 _PreviousVP;\nuniform highp mat4 _NonJitteredVP;\nuniform highp mat4 _PreviousM;\n";
    // Object motion: this frame's and the previous frame's screen positions of the vertex. A
    // renderer that keeps last frame's positions (skinned meshes) binds them as the normal.
    ContentShaderVariant object;
    object.colour = "vec4(0.0)";
    object.glsl = std::string("#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n") + matrices +
                  "in highp vec4 in_POSITION0;\nin highp vec3 in_NORMAL0;\nout highp vec4 vs_CURRENT;\nout highp vec4 vs_PREVIOUS;\n"
                  "void main()\n{\n    vec4 world = orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);\n"
                  "    gl_Position = orvex_MatrixVP * world;\n    gl_Position.z += _MotionVectorDepthBias * gl_Position.w;\n"
                  "    vec3 previous = _HasLastPositionData > 0.5 ? in_NORMAL0 : in_POSITION0.xyz;\n"
                  "    vs_CURRENT = _NonJitteredVP * world;\n    vs_PREVIOUS = _PreviousVP * (_PreviousM * vec4(previous, 1.0));\n}\n#endif\n" +
                  Fragment("in highp vec4 vs_CURRENT;\nin highp vec4 vs_PREVIOUS;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n",
                           "    vec2 motion = (vs_CURRENT.xy / vs_CURRENT.w - vs_PREVIOUS.xy / vs_PREVIOUS.w) * 0.5;\n"
                           "    orvex_FragColor = _ForceNoMotion > 0.5 ? vec4(0.0) : vec4(motion, 0.0, 1.0);\n");
    ContentShaderPass objectPass;
    objectPass.name = "MOTIONVECTORS";
    objectPass.lightMode = "MotionVectors";
    objectPass.variants = { object };
    objectPass.zWrite = 0;
    objectPass.zTest = 4;
    s.passes.push_back(objectPass);
    // Camera motion: each pixel's world position from the depth buffer, seen by both matrices.
    for (int pass = 1; pass <= 2; ++pass)
    {
        ContentShaderVariant camera;
        camera.colour = "vec4(0.0)";
        camera.glsl = std::string(kScreenVertex) +
                      Fragment(std::string(kScreenUniforms) + matrices + "layout(location = 0) out highp vec4 orvex_FragColor;\n",
                               std::string(kWorldFromDepth) + "    vec4 current = _NonJitteredVP * vec4(world, 1.0);\n"
                                                              "    vec4 previous = _PreviousVP * vec4(world, 1.0);\n"
                                                              "    orvex_FragColor = vec4((current.xy / current.w - previous.xy / previous.w) * 0.5, 0.0, 1.0);\n");
        s.passes.push_back(ScreenPass(pass == 1 ? "CAMERA" : "CAMERA OWN DEPTH", { camera }));
    }
    return s;
}

// The ambient of the lit test shader's passes: the harmonics' constant and linear bands at the
// world normal n (a vec4 with w 1).
const char* const kAmbientUniforms = "uniform highp vec4 orvex_SHAr;\nuniform highp vec4 orvex_SHAg;\nuniform highp vec4 orvex_SHAb;\n";
const char* const kAmbientAtNormal = "vec3(dot(orvex_SHAr, n), dot(orvex_SHAg, n), dot(orvex_SHAb, n))";

// An object pass that draws its albedo times the light its body computes ("light") plus the
// harmonics' ambient.
std::string AmbientLitProgram(const std::string& declarations, const std::string& lightBody)
{
    return std::string(kObjectVertex) +
           Fragment(declarations + "in highp vec3 vs_NORMAL0;\n" + kAmbientUniforms + "layout(location = 0) out highp vec4 orvex_FragColor;\n",
                    lightBody + "    vec4 n = vec4(normalize(vs_NORMAL0), 1.0);\n    orvex_FragColor = vec4(_Color.rgb * (light + " + kAmbientAtNormal +
                        "), 1.0);\n");
}

ContentShaderSource LitTest()
{
    ContentShaderSource s;
    s.name = kContentLitTestShaderName;
    s.normals = true;
    ContentShaderProperty colour;
    colour.name = "_Color";
    colour.description = "Color";
    colour.value[0] = colour.value[1] = colour.value[2] = colour.value[3] = 1.0f;
    s.properties = { colour };
    s.tags = { { "RenderType", "Opaque" } };
    // Forward: the main directional light's N·L times its colour times the albedo.
    ContentShaderVariant forward;
    forward.colour = "_Color";
    forward.glsl = AmbientLitProgram("uniform highp vec4 _WorldSpaceLightPos0;\nuniform highp vec4 _LightColor0;\n",
                                     "    float ndl = max(0.0, dot(normalize(vs_NORMAL0), normalize(_WorldSpaceLightPos0.xyz)));\n"
                                     "    vec3 light = _LightColor0.rgb * ndl;\n");
    ContentShaderPass forwardPass;
    forwardPass.name = "FORWARD";
    forwardPass.lightMode = "ForwardBase";
    forwardPass.variants = { forward };
    s.passes.push_back(forwardPass);
    // Deferred: albedo, specular (none), the world normal and the ambient (encoded in LDR as the
    // light accumulation is: exp2 of minus it).
    std::vector<ContentShaderVariant> gbuffer;
    for (bool hdr : { false, true })
    {
        ContentShaderVariant v;
        v.keywords = hdr ? "ORVEX_HDR_ON" : "";
        v.colour = "_Color";
        v.glsl = std::string(kObjectVertex) +
                 Fragment(std::string("in highp vec3 vs_NORMAL0;\nlayout(location = 0) out highp vec4 gbuffer0;\nlayout(location = 1) out highp vec4 gbuffer1;\n"
                                      "layout(location = 2) out highp vec4 gbuffer2;\nlayout(location = 3) out highp vec4 gbuffer3;\n") +
                              kAmbientUniforms,
                          std::string("    gbuffer0 = vec4(_Color.rgb, 1.0);\n    gbuffer1 = vec4(0.0);\n"
                                      "    gbuffer2 = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 1.0);\n"
                                      "    vec4 n = vec4(normalize(vs_NORMAL0), 1.0);\n"
                                      "    vec3 ambient = _Color.rgb * max(") +
                              kAmbientAtNormal + ", vec3(0.0));\n" +
                              (hdr ? "    gbuffer3 = vec4(ambient, 1.0);\n" : "    gbuffer3 = vec4(exp2(-ambient), 1.0);\n"));
        gbuffer.push_back(v);
    }
    ContentShaderPass deferredPass;
    deferredPass.name = "DEFERRED";
    deferredPass.lightMode = "Deferred";
    deferredPass.variants = gbuffer;
    s.passes.push_back(deferredPass);
    // Legacy deferred lighting: the base pass's normals (no specular power), then the final pass
    // of the light buffer (LDR: exp2 of minus the light) plus the harmonics' ambient (their
    // constant and linear bands), times the albedo.
    ContentShaderVariant base;
    base.colour = "vec4(0.5, 0.5, 1.0, 0.0)";
    base.glsl = std::string(kObjectVertex) + Fragment("in highp vec3 vs_NORMAL0;\nlayout(location = 0) out highp vec4 orvex_FragColor;\n",
                                                      "    orvex_FragColor = vec4(normalize(vs_NORMAL0) * 0.5 + 0.5, 0.0);\n");
    ContentShaderPass basePass;
    basePass.name = "PREPASS BASE";
    basePass.lightMode = "PrepassBase";
    basePass.variants = { base };
    s.passes.push_back(basePass);
    ContentShaderVariant lit;
    lit.colour = "_Color";
    lit.glsl = AmbientLitProgram("uniform highp sampler2D _LightBuffer;\n", "    vec2 uv = gl_FragCoord.xy / vec2(textureSize(_LightBuffer, 0));\n"
                                                                        "    vec3 light = -log2(max(texture(_LightBuffer, uv).rgb, vec3(1.0 / 65536.0)));\n");
    ContentShaderPass finalPass;
    finalPass.name = "PREPASS FINAL";
    finalPass.lightMode = "PrepassFinal";
    finalPass.variants = { lit };
    s.passes.push_back(finalPass);
    s.passes.push_back(MakeContentShadowCasterPass());
    return s;
}
} // namespace contentdeferredshaders_detail

const std::vector<ContentShaderSource>& GetContentDeferredShaderSources()
{
    using namespace contentdeferredshaders_detail;
    static const std::vector<ContentShaderSource> sources = { DeferredShading(), DeferredReflections(), LegacyDeferredLighting(), CombineDepthNormals(),
                                                              MotionVectors(),   LitTest() };
    return sources;
}
