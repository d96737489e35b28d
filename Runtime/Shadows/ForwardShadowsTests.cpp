#include "Runtime/Shadows/ForwardShadows.h"

#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/DefaultTexture.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Shadows/Testing/ShadowSceneSupport.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <utility>
#include <vector>

using namespace shadowtest;

// A camera render of a caster over a receiver on the null device: the forward loop makes the
// light's map, and the casters draw the caster pass's variant of the light's map kind (a point
// light's cube keeps distances, the others depth; a soft-shadowed light's casters their soft
// variant while the quality level allows soft shadows); after the render no shadow keyword is
// left on and the map went back to the pool.
TEST(ForwardShadows, CastersDrawTheVariantOfTheLightsMapKind)
{
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f position, forward;
        int32_t shadowType;
        int32_t qualityShadows;
        const char* drawn;
    };
    const Case cases[] = {
        { "point light", kLightPoint, Vector3f(0, 3, 3), Vector3f(0, 0, 1), 1, 2, "caster-cube" },
        { "spot light", kLightSpot, Vector3f(0, 4, 3), Vector3f(0, -1, 0.1f), 1, 2, "caster-depth" },
        { "directional light, one cascade", kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f), 1, 2, "caster-depth" },
        { "soft spot light", kLightSpot, Vector3f(0, 4, 3), Vector3f(0, -1, 0.1f), 2, 2, "caster-soft" },
        { "soft spot light, quality level with hard shadows only", kLightSpot, Vector3f(0, 4, 3), Vector3f(0, -1, 0.1f), 2, 1, "caster-depth" },
    };
    const char* const kinds[] = { "caster-depth", "caster-cube", "caster-soft" };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        CapsScope scope;
        scope.caps.hasRenderTextures = true;
        scope.caps.hasNativeShadowMap = false; // no screen-space mask: the directional map is used as it is
        for (int32_t format : { static_cast<int32_t>(RenderTexture::kFormatDepth), static_cast<int32_t>(RenderTexture::kFormatShadowmap), 14 })
            scope.caps.renderTextureFormatSupported[format] = true;
        ShadowScene scene;
        scene.Level().shadows = c.qualityShadows;
        using shadertest::Variant;
        const SerializedPass caster = shadertest::NormalPass("Caster",
                                                             { Variant("", "caster-depth"), Variant("SHADOWS_CUBE", "caster-cube"), Variant("SHADOWS_SOFT", "caster-soft") },
                                                             { Variant("", "caster-depth"), Variant("SHADOWS_CUBE", "caster-cube"), Variant("SHADOWS_SOFT", "caster-soft") },
                                                             "ShadowCaster");
        // The receivers' additive pass samples shadows: the spot and point lights shadow them.
        const std::vector<SerializedSubProgram> addVariants = { Variant("", "add"), Variant("SHADOWS_DEPTH", "add-shadowed"), Variant("SHADOWS_CUBE", "add-shadowed") };
        const SerializedPass add = shadertest::NormalPass("Add", addVariants, addVariants, "FORWARDADD");
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Casting", { { renderlooptest::NamedPass("colour", nullptr), add, caster } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { material }, Vector3f(0, 0.5f, 3));
        scene.MakeRenderer(mesh, { material }, Vector3f(0, -0.5f, 4));
        scene.AddLight(c.type, c.position, c.forward, 20.0f, c.shadowType);
        const int32_t taken = GetTempRenderTextureManager().GetTakenCount();
        scene.Render();
        for (const char* kind : kinds)
            EXPECT_EQ(device.Applied(kind), std::string(kind) == c.drawn) << kind;
        EXPECT_TRUE(device.Applied("colour"));
        for (int32_t bit = kKeywordShadowsDepth; bit <= kKeywordShadowsSingleCascade; ++bit)
            EXPECT_FALSE(GetGlobalShaderContext().keywords.IsEnabled(bit)) << bit;
        EXPECT_EQ(taken, GetTempRenderTextureManager().GetTakenCount());
    }
}

namespace
{
// The shadow fade vectors each draw saw.
class FadeDevice : public renderlooptest::RenderLoopDevice
{
public:
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        lit.push_back(applied.empty() ? std::string() : applied.back());
        x.push_back(m_WorldMatrix.Get(0, 3));
        lightmapFade.push_back(Builtin("orvex_LightmapFade"));
        shadowData.push_back(Builtin("_LightShadowData"));
    }
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        if (!FindBuiltinVectorParam(name, &index))
            return Vector4f(0, 0, 0, 0);
        const float* v = GetBuiltinParamValues().GetVector(index);
        return Vector4f(v[0], v[1], v[2], v[3]);
    }
    std::vector<std::string> lit; // the vertex program's source of each draw
    std::vector<float> x;         // and the x of its world position
    std::vector<Vector4f> lightmapFade, shadowData;
};
// A device that draws shadow maps into depth render textures (no native shadow maps).
void ShadowMapCaps(CapsScope& scope)
{
    scope.caps.hasRenderTextures = true;
    scope.caps.hasNativeShadowMap = false;
    for (int32_t format : { static_cast<int32_t>(RenderTexture::kFormatDepth), static_cast<int32_t>(RenderTexture::kFormatShadowmap), 14 })
        scope.caps.renderTextureFormatSupported[format] = true;
}
} // namespace

// A shadowed receiver's base pass reads the light's shadow fade in both "_LightShadowData" and
// "orvex_LightmapFade": (1 - strength, far / b, 1 / (0.2 b), -(c - 0.2 b) / (0.2 b)).
TEST(ForwardShadows, TheLitPassReadsTheShadowFadeAlsoAsTheLightmapFade)
{
    FadeDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    using shadertest::Variant;
    const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
    const SerializedPass base = shadertest::NormalPass("Base", { Variant("", "base") }, { Variant("", "base") }, "FORWARDBASE");
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, caster } }));
    Mesh* mesh = scene.MakeMesh(1);
    // Materials of their own: each receiver's draw goes out alone, not combined with the other.
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0.5f, 3));
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, -0.5f, 4));
    Light& light = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    light.GetLightDataForWrite().m_Shadows.m_Strength = 0.75f;
    scene.Render();

    bool sawBase = false;
    for (size_t i = 0; i < device.lit.size() && i < device.shadowData.size(); ++i)
    {
        if (device.lit[i] != "base")
            continue;
        sawBase = true;
        SCOPED_TRACE(i);
        EXPECT_FLOAT_EQ(device.shadowData[i].x, 0.25f) << "1 - strength";
        EXPECT_FLOAT_EQ(device.lightmapFade[i].x, device.shadowData[i].x);
        EXPECT_FLOAT_EQ(device.lightmapFade[i].y, device.shadowData[i].y);
        EXPECT_FLOAT_EQ(device.lightmapFade[i].z, device.shadowData[i].z);
        EXPECT_FLOAT_EQ(device.lightmapFade[i].w, device.shadowData[i].w);
    }
    EXPECT_TRUE(sawBase);
}

// The base pass draws with the main light's shadows only for a renderer that receives shadows
// and lies within the camera's shadow range; the others draw the unshadowed variant.
TEST(ForwardShadows, OnlyReceiversInTheShadowRangeDrawShadowed)
{
    FadeDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    scene.Level().shadowDistance = 10.0f;
    using shadertest::Variant;
    const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
    const std::vector<SerializedSubProgram> variants = { Variant("", "base"), Variant("SHADOWS_DEPTH", "base-shadowed"), Variant("SHADOWS_SCREEN", "base-shadowed") };
    const SerializedPass base = shadertest::NormalPass("Base", variants, variants, "FORWARDBASE");
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, caster } }));
    Mesh* mesh = scene.MakeMesh(1);
    struct Case
    {
        const char* name;
        float x, z;
        bool receives;
        const char* drawn;
    };
    const Case cases[] = {
        { "a receiver in range", -1.0f, 3.0f, true, "base-shadowed" },
        { "a renderer that receives no shadows", 0.0f, 3.0f, false, "base" },
        { "a receiver beyond the shadow distance", 1.0f, 30.0f, true, "base" },
    };
    for (const Case& c : cases)
    {
        MeshRenderer& renderer = scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(c.x, 0, c.z));
        if (!c.receives)
            renderer.GetRendererData().node.flags &= ~kRendererReceiveShadows;
    }
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    scene.Render();

    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::string drawn;
        for (size_t i = 0; i < device.lit.size(); ++i)
            if (device.x[i] == c.x && device.lit[i].rfind("base", 0) == 0)
                drawn = device.lit[i];
        EXPECT_EQ(drawn, c.drawn);
    }
}

namespace
{
// The additive passes' world-to-shadow matrix, one per draw.
class WorldToShadowDevice : public renderlooptest::RenderLoopDevice
{
public:
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        if (applied.empty() || applied.back() != "add")
            return;
        int index = -1;
        if (FindBuiltinMatrixParam("orvex_WorldToShadow0", &index))
            worldToShadow.push_back(GetBuiltinParamValues().GetMatrix(index));
    }
    std::vector<Matrix4x4f> worldToShadow;
};
} // namespace

// Lights that share one owner (no owner object at all, or one particle system's lights) are
// still two lights: each draws its own map and its receivers read its own projection.
TEST(ForwardShadows, LightsSharingAnOwnerKeepTheirOwnMaps)
{
    WorldToShadowDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    using shadertest::Variant;
    const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
    const SerializedPass base = shadertest::NormalPass("Base", { Variant("", "base") }, { Variant("", "base") }, "FORWARDBASE");
    // An additive pass that samples shadows: only its receivers make the spot lights draw maps.
    const std::vector<SerializedSubProgram> addVariants = { Variant("", "add"), Variant("SHADOWS_DEPTH", "add") };
    const SerializedPass add = shadertest::NormalPass("Add", addVariants, addVariants, "FORWARDADD");
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, add, caster } }));
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0.5f, 3));
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, -0.5f, 4));
    for (const Vector3f& position : { Vector3f(-1, 4, 3), Vector3f(1.5f, 4, 3) })
    {
        Light& light = scene.AddLight(kLightSpot, position, Vector3f(0, -1, 0.1f));
        light.GetLightDataForWrite().m_OwnerInstanceID = 0;
    }
    scene.Render();
    ASSERT_GE(device.worldToShadow.size(), 2u);
    bool differ = false;
    for (const Matrix4x4f& m : device.worldToShadow)
        for (int i = 0; i < 16; ++i)
            differ = differ || std::fabs(m.m_Data[i] - device.worldToShadow[0].m_Data[i]) > 1e-4f;
    EXPECT_TRUE(differ) << "both lights' draws read one projection";
}

// A spot or point light gets a shadow map only when the shadow distance reaches it: one whose
// nearest reach along the camera's view lies beyond the shadow distance draws no map, and the
// part of the deep receiver it lights draws unshadowed; the same light nearer draws its map. Nor
// does a light whose only receiver's additive pass samples no shadows.
TEST(ForwardShadows, ALocalLightBeyondTheShadowDistanceDrawsNoMap)
{
    struct Case
    {
        const char* name;
        float z;
        bool addPassShadows;
        bool mapped;
    };
    // The camera stands at z -3 and shadows reach 10 along its view; the light's range is 6.
    const Case cases[] = {
        { "nearest reach at 9", 12.0f, true, true },
        { "nearest reach at 19", 22.0f, true, false },
        { "nearest reach at 9, an additive pass without shadows", 12.0f, false, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        CapsScope scope;
        ShadowMapCaps(scope);
        ShadowScene scene;
        scene.Level().shadowDistance = 10.0f;
        using shadertest::Variant;
        const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster-depth"), Variant("SHADOWS_CUBE", "caster-cube") },
                                                             { Variant("", "caster-depth"), Variant("SHADOWS_CUBE", "caster-cube") }, "ShadowCaster");
        const SerializedPass base = shadertest::NormalPass("Base", { Variant("", "base") }, { Variant("", "base") }, "FORWARDBASE");
        const std::vector<SerializedSubProgram> variants =
            c.addPassShadows ? std::vector<SerializedSubProgram>{ Variant("", "add"), Variant("SHADOWS_CUBE", "add-shadowed") }
                             : std::vector<SerializedSubProgram>{ Variant("", "add") };
        const SerializedPass add = shadertest::NormalPass("Add", variants, variants, "FORWARDADD");
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, add, caster } }));
        // A receiver 20 deep, from z 0 on: it starts within the shadow range and reaches both lights.
        MeshRenderer& receiver = scene.MakeRenderer(scene.MakeMesh(2), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 0));
        receiver.GetGameObject().GetTransform().SetLocalScale(Vector3f(1, 1, 200));
        receiver.UpdateTransformInfo();
        scene.AddLight(kLightPoint, Vector3f(0, 0, c.z), Vector3f(0, 0, 1), 6.0f);
        const int32_t taken = GetTempRenderTextureManager().GetTakenCount();
        scene.Render();
        EXPECT_EQ(device.Applied("caster-cube"), c.mapped);
        EXPECT_TRUE(device.Applied("add") || device.Applied("add-shadowed"));
        EXPECT_EQ(device.Applied("add-shadowed"), c.mapped);
        EXPECT_EQ(taken, GetTempRenderTextureManager().GetTakenCount());
    }
}

// The callback nodes after a list's last object (a projector here) draw without the shadow state
// of the shadowed object drawn before them.
TEST(ForwardShadows, ACallbackNodeAfterAShadowedObjectDrawsUnshadowed)
{
    renderlooptest::RenderLoopDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    using shadertest::Variant;
    const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
    const std::vector<SerializedSubProgram> variants = { Variant("", "base"), Variant("SHADOWS_DEPTH", "base-shadowed"), Variant("SHADOWS_SCREEN", "base-shadowed") };
    const SerializedPass base = shadertest::NormalPass("Base", variants, variants, "FORWARDBASE");
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, caster } }));
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0.5f, 3));
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, -0.5f, 4));
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));

    const std::vector<SerializedSubProgram> projected = { Variant("", "projected"), Variant("SHADOWS_DEPTH", "projected-shadowed"),
                                                          Variant("SHADOWS_SCREEN", "projected-shadowed") };
    Material* projectedMaterial = scene.shaders.MakeMaterial(
        scene.shaders.MakeShader(shadertest::ShaderWith("Projected", { { shadertest::NormalPass("Projected", projected, projected, "") } })));
    projectedMaterial->SetCustomRenderQueue(2450);
    GameObject* go = CreateGameObject("Projector", "Transform", nullptr);
    go->GetTransform().SetPosition(Vector3f(0, 0, -3));
    go->Deactivate(0);
    Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::GetTypeStatic()));
    projector->m_Material = PPtr<Material>(projectedMaterial);
    projector->m_FieldOfView = 90.0f;
    go->Activate();
    scene.Render();
    DestroyObjectHighLevel(go, true);

    EXPECT_TRUE(device.Applied("base-shadowed"));
    EXPECT_TRUE(device.Applied("projected"));
    EXPECT_FALSE(device.Applied("projected-shadowed"));
}

// An opaque list whose cull has a shadowed light sets the camera's shadow fade centre and type
// even when no receiver takes the light's map: with stable fit the cull sphere's centre,
// 0.4 (1 - 60 / 180) of the shadow distance 50 ahead of the camera at z -3, type 1.
TEST(ForwardShadows, TheShadowFadeCentreIsSetWithoutAnyShadowedReceiver)
{
    FadeDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    scene.Level().shadowProjection = 1;
    const SerializedPass base = shadertest::NormalPass("Base", { shadertest::Variant("", "base") }, { shadertest::Variant("", "base") }, "FORWARDBASE");
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base } }));
    MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 3));
    renderer.GetRendererData().node.flags &= ~kRendererReceiveShadows;
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
    int index = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_ShadowFadeCenterAndType", &index));
    float* value = device.GetBuiltinParamValues().GetVector(index);
    value[0] = value[1] = value[2] = value[3] = 9.0f;
    scene.Render();
    const Vector4f centre = device.Builtin("orvex_ShadowFadeCenterAndType");
    EXPECT_TRUE(device.Applied("base"));
    EXPECT_NEAR(centre.x, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.y, 0.0f, 1e-4f);
    EXPECT_NEAR(centre.z, -3.0f + 0.4f * (1.0f - 60.0f / 180.0f) * 50.0f, 1e-3f);
    EXPECT_EQ(centre.w, 1.0f);
}

namespace
{
// The world-to-shadow matrix of each shadowed base-pass draw, with the drawn object's x.
class BaseShadowDevice : public renderlooptest::RenderLoopDevice
{
public:
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        if (applied.empty() || applied.back() != "base-shadowed")
            return;
        int index = -1;
        if (FindBuiltinMatrixParam("orvex_WorldToShadow0", &index))
            shadowed.push_back({ m_WorldMatrix.Get(0, 3), GetBuiltinParamValues().GetMatrix(index) });
    }
    std::vector<std::pair<float, Matrix4x4f>> shadowed;
};
} // namespace

// A directional light's map is fitted to the receivers it lights: a receiver on a layer the
// light's culling mask leaves out (its light block has no main light) does not widen the map,
// so the lit receiver reads the same projection with it or without it.
TEST(ForwardShadows, AReceiverTheLightDoesNotLightLeavesItsMapAsItIs)
{
    const uint32_t kOtherLayer = 5;
    Matrix4x4f drawn[2];
    for (const bool withOther : { false, true })
    {
        SCOPED_TRACE(withOther ? "with a receiver the light leaves out" : "the lit receiver alone");
        BaseShadowDevice device;
        CapsScope scope;
        ShadowMapCaps(scope);
        ShadowScene scene;
        scene.Level().shadowDistance = 30.0f;
        // One map compared in the base pass (no cascades, no screen-space mask).
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            scene.graphics->GetTierSettingsForWrite(tier).useCascadedShadowMaps = false;
        using shadertest::Variant;
        const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
        const std::vector<SerializedSubProgram> variants = { Variant("", "base"), Variant("SHADOWS_DEPTH", "base-shadowed"),
                                                             Variant("SHADOWS_SCREEN", "base-shadowed") };
        const SerializedPass base = shadertest::NormalPass("Base", variants, variants, "FORWARDBASE");
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, caster } }));
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 3));
        if (withOther)
        {
            MeshRenderer& other = scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(6, 0, 14));
            other.GetGameObject().SetLayer(kOtherLayer);
            // It casts nothing: only the receivers differ between the two renders.
            other.GetRendererData().node.flags &= ~kRendererShadowCastingMask;
        }
        Light& light = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
        light.GetLightDataForWrite().m_CullingMask = ~(1u << kOtherLayer);
        scene.Render();
        const auto lit = std::find_if(device.shadowed.begin(), device.shadowed.end(), [](const std::pair<float, Matrix4x4f>& d) { return d.first == 0.0f; });
        ASSERT_NE(lit, device.shadowed.end()) << "the lit receiver drew unshadowed";
        EXPECT_TRUE(std::none_of(device.shadowed.begin(), device.shadowed.end(), [](const std::pair<float, Matrix4x4f>& d) { return d.first != 0.0f; }));
        drawn[withOther ? 1 : 0] = lit->second;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(drawn[1].m_Data[i], drawn[0].m_Data[i], 1e-5f) << "element " << i;
}

namespace
{
// Also the shadow-map texel offsets each draw saw, which only a light's shadow set-up sets.
class OffsetsDevice : public FadeDevice
{
public:
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        FadeDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        offsets.push_back(Builtin("_ShadowOffsets0"));
    }
    std::vector<Vector4f> offsets;
};
} // namespace

// A further light's shadow state goes with the light, not with the subshader: a receiver whose
// additive pass has no shadow variant still draws that pass with the shadow state of a spot
// light another receiver made the map for.
TEST(ForwardShadows, AnAdditivePassWithoutShadowVariantsGetsTheLightsShadowState)
{
    OffsetsDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    using shadertest::Variant;
    const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
    const SerializedPass base = shadertest::NormalPass("Base", { Variant("", "base") }, { Variant("", "base") }, "FORWARDBASE");
    const SerializedPass plainAdd = shadertest::NormalPass("Add", { Variant("", "plain-add") }, { Variant("", "plain-add") }, "FORWARDADD");
    const std::vector<SerializedSubProgram> shadowedVariants = { Variant("", "add"), Variant("SHADOWS_DEPTH", "add-shadowed") };
    const SerializedPass shadowedAdd = shadertest::NormalPass("Add", shadowedVariants, shadowedVariants, "FORWARDADD");
    // Made in this order, the shaders' instance IDs sort the plain receiver first (the test checks
    // that order): it draws before any other draw could leave a shadow state behind.
    Shader* shadowed = scene.shaders.MakeShader(shadertest::ShaderWith("Shadowed", { { base, shadowedAdd, caster } }));
    Shader* plain = scene.shaders.MakeShader(shadertest::ShaderWith("Plain", { { base, plainAdd, caster } }));
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(plain) }, Vector3f(0, 0.5f, 3));
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shadowed) }, Vector3f(0, -0.5f, 3.5f));
    scene.AddLight(kLightSpot, Vector3f(0, 4, 3), Vector3f(0, -1, 0.1f));
    scene.Render();
    ASSERT_TRUE(device.Applied("add-shadowed")) << "the light made no map";
    const auto firstPlain = std::find(device.lit.begin(), device.lit.end(), std::string("plain-add"));
    ASSERT_LT(firstPlain, std::find(device.lit.begin(), device.lit.end(), std::string("add-shadowed"))) << "the plain receiver drew after the other";
    bool plainDrawn = false;
    for (size_t i = 0; i < device.lit.size(); ++i)
    {
        if (device.lit[i] != "plain-add")
            continue;
        plainDrawn = true;
        EXPECT_LT(device.offsets[i].x, 0.0f) << "the plain additive draw had no shadow state";
    }
    EXPECT_TRUE(plainDrawn);
}

// A light's shadow set-up binds the map as the map's bind info describes it, as the map itself
// binds: its own ID and dimension, its texel size (1/w, 1/h, w, h) and no decoding, with the soft
// taps' texel offsets half a texel of the same size around the sample.
TEST(ForwardShadows, TheShadowSetUpBindsTheMapItsBindInfoDescribes)
{
    FadeDevice device;
    CapsScope scope;
    ShadowMapCaps(scope);
    ShadowScene scene;
    scene.AddLight(kLightSpot, Vector3f(0, 4, 3), Vector3f(0, -1, 0.1f));
    RenderTexture* map = scene.shaders.Keep(Object::Produce<RenderTexture>());
    map->SetWidth(256);
    map->SetHeight(128);
    // After the cull, the set-up of the one light with a record of the test's own.
    struct SetUpAfterCull : Camera::PerformRenderFunction
    {
        void Perform(Camera& camera, int32_t, CullResults& results) override
        {
            CameraShadowMapRecord entry;
            entry.shadowMap = map;
            set = SetupLightShadowsFromRecord(camera, results, 0, &entry, GetGlobalShaderContext());
            offsets = device->Builtin("_ShadowOffsets0");
        }
        RenderTexture* map = nullptr;
        FadeDevice* device = nullptr;
        bool set = false;
        Vector4f offsets;
    } setUp;
    setUp.map = map;
    setUp.device = &device;
    scene.camera->StandaloneRender(0, nullptr, core::string(), &setUp);
    ASSERT_TRUE(setUp.set);

    const ShaderPropertySheet& sheet = GetGlobalShaderContext().properties;
    const int index = sheet.FindPropertyIndex(FastPropertyName::IndexOf("_ShadowMapTexture"), kShaderPropTexture);
    ASSERT_GE(index, 0);
    const TextureBinding& binding = sheet.GetTextureValue(index).binding;
    EXPECT_EQ(binding.textureID, static_cast<int32_t>(map->GetTextureID()));
    EXPECT_EQ(binding.dimension, map->GetDimension());
    const float* texel = sheet.GetTextureCompanion(index, 1); // "_TexelSize"
    const float* decode = sheet.GetTextureCompanion(index, 2); // "_HDR"
    ASSERT_NE(texel, nullptr);
    ASSERT_NE(decode, nullptr);
    EXPECT_EQ(std::vector<float>(texel, texel + 4), (std::vector<float>{ map->GetTexelSizeX(), map->GetTexelSizeY(), 256.0f, 128.0f }));
    float plain[4];
    GetTextureDecodeValues(map->GetUsageMode(), false, plain);
    EXPECT_EQ(std::vector<float>(decode, decode + 4), std::vector<float>(plain, plain + 4));
    EXPECT_FLOAT_EQ(setUp.offsets.x, -0.5f / 256.0f);
    EXPECT_FLOAT_EQ(setUp.offsets.y, -0.5f / 128.0f);
    ClearShadowKeywords(GetGlobalShaderContext());
}

// With a shadowed light in the cull that lights no receiver, no shadow map is in use: an object
// that receives shadows and one that does not draw with the same state, one pass set-up for both;
// while a light is shadowed for the receiver, the two draw apart.
TEST(ForwardShadows, ObjectsDrawAlikeWhenNoLightIsShadowedForThem)
{
    const uint32_t kUnlitLayer = 5;
    struct Case
    {
        const char* name;
        bool lightReachesThem;
        size_t baseSetUps;
    };
    const Case cases[] = {
        { "the shadowed light leaves both out", false, 1u },
        { "the shadowed light lights both", true, 2u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        CapsScope scope;
        ShadowMapCaps(scope);
        ShadowScene scene;
        using shadertest::Variant;
        const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
        const SerializedPass base = shadertest::NormalPass("Base", { Variant("", "base") }, { Variant("", "base") }, "FORWARDBASE");
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, caster } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        MeshRenderer& receiver = scene.MakeRenderer(mesh, { material }, Vector3f(0, 0, 3));
        MeshRenderer& other = scene.MakeRenderer(mesh, { material }, Vector3f(0.5f, 0, 3));
        other.GetRendererData().node.flags &= ~kRendererReceiveShadows;
        if (!c.lightReachesThem)
        {
            receiver.GetGameObject().SetLayer(kUnlitLayer);
            other.GetGameObject().SetLayer(kUnlitLayer);
        }
        Light& light = scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f));
        light.GetLightDataForWrite().m_CullingMask = ~(1u << kUnlitLayer);
        scene.Render();
        EXPECT_EQ(static_cast<size_t>(std::count(device.applied.begin(), device.applied.end(), std::string("base"))), c.baseSetUps);
    }
}

namespace
{
// The projection and view on the device at each draw.
class CameraStateDevice : public renderlooptest::RenderLoopDevice
{
public:
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        lit.push_back(applied.empty() ? std::string() : applied.back());
        projections.push_back(GetProjectionMatrix());
        views.push_back(GetViewMatrix());
    }
    std::vector<std::string> lit;
    std::vector<Matrix4x4f> projections, views;
};
} // namespace

// After the lights' maps the camera is set up again: the lit passes draw with the camera's
// projection and view, not a light's.
TEST(ForwardShadows, TheLitPassesDrawWithTheCamerasSetUpAfterTheMaps)
{
    for (const int32_t type : { kLightSpot, kLightPoint, kLightDirectional })
    {
        SCOPED_TRACE(type);
        CameraStateDevice device;
        CapsScope scope;
        ShadowMapCaps(scope);
        ShadowScene scene;
        using shadertest::Variant;
        const SerializedPass caster = shadertest::NormalPass("Caster", { Variant("", "caster") }, { Variant("", "caster") }, "ShadowCaster");
        const std::vector<SerializedSubProgram> baseVariants = { Variant("", "base"), Variant("SHADOWS_DEPTH", "base"), Variant("SHADOWS_SCREEN", "base") };
        const SerializedPass base = shadertest::NormalPass("Base", baseVariants, baseVariants, "FORWARDBASE");
        const std::vector<SerializedSubProgram> addVariants = { Variant("", "add"), Variant("SHADOWS_DEPTH", "add"), Variant("SHADOWS_CUBE", "add") };
        const SerializedPass add = shadertest::NormalPass("Add", addVariants, addVariants, "FORWARDADD");
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Lit", { { base, add, caster } }));
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0.5f, 3));
        scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, -0.5f, 4));
        scene.AddLight(type, Vector3f(0, 4, 3), Vector3f(0.1f, -1, 0.1f));
        scene.Render();
        ASSERT_TRUE(device.Applied("caster")) << "the light made no map";
        Camera& camera = *scene.camera;
        bool litDrawn = false;
        for (size_t i = 0; i < device.lit.size(); ++i)
        {
            if (device.lit[i] != "base" && device.lit[i] != "add")
                continue;
            litDrawn = true;
            for (int e = 0; e < 16; ++e)
            {
                EXPECT_NEAR(device.projections[i].m_Data[e], camera.GetProjectionMatrix().m_Data[e], 1e-5f) << "projection element " << e;
                EXPECT_NEAR(device.views[i].m_Data[e], camera.GetWorldToCameraMatrix().m_Data[e], 1e-5f) << "view element " << e;
            }
        }
        EXPECT_TRUE(litDrawn);
    }
}
