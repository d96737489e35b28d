#include "Runtime/Shadows/ForwardShadows.h"

#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shadows/Testing/ShadowSceneSupport.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace shadowtest;

// A camera render of a caster over a receiver on the null device: the forward loop makes the
// light's map, and the casters draw the caster pass's variant of the light's map kind (a point
// light's cube keeps distances, the others depth); after the render no shadow keyword is left on
// and the map went back to the pool.
TEST(ForwardShadows, CastersDrawTheVariantOfTheLightsMapKind)
{
    struct Case
    {
        const char* name;
        int32_t type;
        Vector3f position, forward;
        const char* drawn;
    };
    const Case cases[] = {
        { "point light", kLightPoint, Vector3f(0, 3, 3), Vector3f(0, 0, 1), "caster-cube" },
        { "spot light", kLightSpot, Vector3f(0, 4, 3), Vector3f(0, -1, 0.1f), "caster-depth" },
        { "directional light, one cascade", kLightDirectional, Vector3f(0, 5, 0), Vector3f(0.2f, -1, 0.3f), "caster-depth" },
    };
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
        using shadertest::Variant;
        const SerializedPass caster = shadertest::NormalPass(
            "Caster", { Variant("", "caster-depth"), Variant("SHADOWS_CUBE", "caster-cube") }, { Variant("", "caster-depth"), Variant("SHADOWS_CUBE", "caster-cube") },
            "ShadowCaster");
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Casting", { { renderlooptest::NamedPass("colour", nullptr), caster } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { material }, Vector3f(0, 0.5f, 3));
        scene.MakeRenderer(mesh, { material }, Vector3f(0, -0.5f, 4));
        scene.AddLight(c.type, c.position, c.forward);
        const int32_t taken = GetTempRenderTextureManager().GetTakenCount();
        scene.Render();
        EXPECT_TRUE(device.Applied(c.drawn));
        const char* other = std::string(c.drawn) == "caster-cube" ? "caster-depth" : "caster-cube";
        EXPECT_FALSE(device.Applied(other));
        EXPECT_TRUE(device.Applied("colour"));
        for (int32_t bit = kKeywordShadowsDepth; bit <= kKeywordShadowsSingleCascade; ++bit)
            EXPECT_FALSE(GetGlobalShaderContext().keywords.IsEnabled(bit)) << bit;
        EXPECT_EQ(taken, GetTempRenderTextureManager().GetTakenCount());
    }
}
