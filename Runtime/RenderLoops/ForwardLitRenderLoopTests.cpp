/*
 * Renders small scenes through the forward loop into a recording device and checks which pass
 * variants were drawn, where, and with which light constants. Each case sets up a device and a
 * scene, adds renderers and lights, renders once and reads the recorded draws. Shader variants are
 * named after their keywords, so a drawn name tells what the loop chose. Lights and lightmap
 * objects are tracked by instance ID and destroyed in reverse at the end, after any replaced
 * global slot is put back.
 */
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using renderlooptest::RenderLoopDevice;
using renderlooptest::Scene;

namespace forwardlittests
{
void RegisterForwardLitTestClasses()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    AddClassRegistrationFunction(&RegisterLightClasses);
}

// Every draw with the pass variant it drew with, where, and the light constants and scissor it
// saw.
class LitDevice : public RenderLoopDevice
{
public:
    struct LitDraw
    {
        std::string variant;
        float x;
        bool scissor;
        RectInt scissorRect;
        Vector4f lightColor;
        Vector4f lightPosition;
        Vector4f shRed; // "orvex_SHAr"
    };
    // The base class appends to applied when it records a pass, so a grown list means a new
    // variant name. A call that appends nothing leaves current alone, and later draws keep the
    // last recorded name.
    void SetShadersThreadable(GpuProgram* stages[kShaderTypeCount], const GpuProgramParameters** parameters, const uint8_t** buffers) override
    {
        const size_t before = applied.size();
        RenderLoopDevice::SetShadersThreadable(stages, parameters, buffers);
        if (applied.size() > before)
            current = applied.back();
    }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        // Constants are read right after the base call, while the values this draw used are still
        // in place. Element (0, 3) of the world matrix is its x translation, so a renderer at (3,
        // 0, 10) is recorded with x = 3.
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        lit.push_back(LitDraw{ current, m_WorldMatrix.Get(0, 3), IsScissorEnabled(), GetScissorRect(), Builtin("_LightColor0"), Builtin("_WorldSpaceLightPos0"),
                              Builtin("orvex_SHAr") });
    }
    // The scissor is kept as plain state here so that each draw can copy it. DisableScissor clears
    // just the flag and leaves the last rectangle, so the rectangle has a meaning only together
    // with the flag.
    void SetScissorRect(const RectInt& rect) override
    {
        m_Scissor = true;
        m_ScissorRect = rect;
    }
    void DisableScissor() override { m_Scissor = false; }
    bool IsScissorEnabled() const override { return m_Scissor; }
    RectInt GetScissorRect() const override { return m_ScissorRect; }
    Vector4f Builtin(const char* name)
    {
        int index = -1;
        if (!FindBuiltinVectorParam(name, &index))
            return Vector4f(0, 0, 0, 0);
        const float* v = GetBuiltinParamValues().GetVector(index);
        return Vector4f(v[0], v[1], v[2], v[3]);
    }
    // "variant@x" of each draw, sorted (the order between objects is the sort's business).
    std::string Describe() const
    {
        std::vector<std::string> draws;
        for (const LitDraw& d : lit)
            draws.push_back(d.variant + "@" + std::to_string(static_cast<int>(d.x)));
        std::sort(draws.begin(), draws.end());
        // Every entry ends in a space, the last one too, as the expected strings do. x is cut to
        // an integer, and a device without draws gives an empty string.
        std::string text;
        for (const std::string& d : draws)
            text += d + " ";
        return text;
    }

    std::string current;
    std::vector<LitDraw> lit;

private:
    bool m_Scissor = false;
    RectInt m_ScissorRect{ 0, 0, 0, 0 };
};

// A forward shader whose base and add variants name the light keyword they were chosen for.
SerializedShader LitShader()
{
    using shadertest::Variant;
    const std::vector<SerializedSubProgram> base = { Variant("", "base"), Variant("DIRECTIONAL", "base-directional") };
    const std::vector<SerializedSubProgram> add = { Variant("POINT", "add-point"), Variant("DIRECTIONAL", "add-directional"), Variant("SPOT", "add-spot") };
    return shadertest::ShaderWith("Lit", { { shadertest::NormalPass("base", base, base, "FORWARDBASE"), shadertest::NormalPass("add", add, add, "FORWARDADD") } });
}

// Builds a light on a game object of its own and appends that object's instance ID to made; the
// caller has to destroy it. Precalc comes last, once position, type, range and intensity are set.
// A test that changes more fields on the returned light must do so before it renders.
Light* AddLight(Scene& scene, std::vector<int32_t>& made, int32_t type, const Vector3f& position, float range, float intensity)
{
    (void)scene;
    GameObject* go = CreateGameObject("Light", "Transform", nullptr);
    made.push_back(go->GetInstanceID());
    go->GetTransform().SetPosition(position);
    Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
    SharedLightData& data = light->GetLightDataForWrite();
    data.m_Type = type;
    data.m_Range = range;
    light->SetIntensity(intensity);
    light->Precalc();
    return light;
}

struct LightDesc
{
    int32_t type;
    Vector3f position;
    float range;
    float intensity;
};
} // namespace forwardlittests

using namespace forwardlittests;

ORVEX_TEST_CLASS_REGISTRATION(RegisterForwardLitTestClasses);

// Renderers at the origin (next to the local lights) and at (3, 0, 10) (out of their range); the
// camera looks along +z from (0, 0, -3) at a 64 x 64 screen.
TEST(ForwardLitRenderLoop, TheMainLightLightsTheBasePassAndEachFurtherPixelLightAddsOneDraw)
{
    struct Case
    {
        const char* name;
        std::vector<LightDesc> lights;
        const char* draws;
    };
    // The expected draws follow from distance: a point light at (0, 0, -0.2) with range 0.8 is 0.2
    // from the origin but about 10.6 from (3, 0, 10), so it adds a draw just at x = 0. One
    // directional light goes into the base pass, and a second becomes an add draw for both
    // renderers. Point lights alone leave the base pass on its plain variant.
    const Case cases[] = {
        { "no light", {}, "base@0 base@3 " },
        { "a directional light lights both in the base pass", { { kLightDirectional, Vector3f(0, 0, 0), 10, 1 } }, "base-directional@0 base-directional@3 " },
        { "a point light adds a draw where it reaches",
          { { kLightDirectional, Vector3f(0, 0, 0), 10, 1 }, { kLightPoint, Vector3f(0, 0, -0.2f), 0.8f, 1 } },
          "add-point@0 base-directional@0 base-directional@3 " },
        { "a second directional light adds a draw to both, not scissored",
          { { kLightDirectional, Vector3f(0, 0, 0), 10, 1 }, { kLightDirectional, Vector3f(0, 0, 0), 10, 0.5f }, { kLightPoint, Vector3f(0, 0, -0.2f), 0.8f, 1 } },
          "add-directional@0 add-directional@3 add-point@0 base-directional@0 base-directional@3 " },
        { "two point lights add two draws",
          { { kLightPoint, Vector3f(0, 0, -0.2f), 0.8f, 1 }, { kLightPoint, Vector3f(0.2f, 0, -0.2f), 0.8f, 0.5f } },
          "add-point@0 add-point@0 base@0 base@3 " },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LitDevice device;
        Scene scene;
        std::vector<int32_t> made;
        Shader* shader = scene.shaders.MakeShader(LitShader());
        // A material each: two draws of one state would batch into one dynamic draw.
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 0));
        scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(shader) }, Vector3f(3, 0, 10));
        for (const LightDesc& l : c.lights)
            AddLight(scene, made, l.type, l.position, l.range, l.intensity);
        scene.Render();
        EXPECT_EQ(device.Describe(), c.draws);

        // The first recorded draw stands for the camera's own scissor state, which needs a base
        // draw to come before any point light's. With no draws the pointer is null, but then the
        // loop below visits nothing and never reads it.
        const LitDevice::LitDraw* firstBase = device.lit.empty() ? nullptr : &device.lit.front();
        // Starts far above the intensities used here so that the first add draw passes. The point
        // lights reach one renderer, so the draws compared belong to the same object: intensity 1
        // must come before 0.5.
        float previousAddIntensity = 1e9f;
        for (const LitDevice::LitDraw& d : device.lit)
        {
            if (d.variant != "add-point")
            {
                // Only a local light's draw is scissored: the others keep the camera's scissor,
                // also when they come after one.
                EXPECT_EQ(d.scissor, firstBase->scissor) << d.variant << "@" << d.x;
                continue;
            }
            EXPECT_TRUE(d.scissor) << "a point light draws inside its screen rectangle";
            EXPECT_GT(d.scissorRect.width, 0);
            EXPECT_LT(d.scissorRect.width, 64) << "the light's rectangle, not the whole screen";
            EXPECT_EQ(d.lightPosition.w, 1.0f) << "a local light's position, not a direction";
            EXPECT_GT(d.lightColor.x, 0.0f);
            EXPECT_LE(d.lightColor.x, previousAddIntensity) << "the more important light first";
            previousAddIntensity = d.lightColor.x;
        }
        // Destroys in reverse order of creation; the lookup by ID skips an object that is already
        // gone. Lights left alive would still exist when the next case renders and could change
        // its draws.
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
}

// The shader has a FORWARDBASE pass and none for FORWARDADD, so the point light cannot get a draw
// of its own. It is 0.5 from the renderer with range 1.5, and the one base draw must use the
// VERTEXLIGHT_ON variant.
TEST(ForwardLitRenderLoop, AShaderWithoutAnAddPassGetsTheFurtherLightsPerVertex)
{
    LitDevice device;
    Scene scene;
    std::vector<int32_t> made;
    using shadertest::Variant;
    const std::vector<SerializedSubProgram> base = { Variant("", "base"), Variant("VERTEXLIGHT_ON", "base-vertex-lights") };
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("BaseOnly", { { shadertest::NormalPass("base", base, base, "FORWARDBASE") } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 0));
    AddLight(scene, made, kLightPoint, Vector3f(0, 0, -0.5f), 1.5f, 1);
    scene.Render();
    EXPECT_EQ(device.Describe(), "base-vertex-lights@0 ");
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectHighLevel(object, true);
}

namespace forwardlittests
{
// Red's constant coefficient 0.5 everywhere.
void HalfRedAmbient(float coefficients[27])
{
    // Second-order harmonics have nine coefficients per colour channel, 27 in all, with red's
    // constant term at index 0. The rest stay zero, so the ambient is the same in every direction.
    for (int i = 0; i < 27; ++i)
        coefficients[i] = i == 0 ? 0.5f : 0.0f;
}
} // namespace forwardlittests

// A renderer that samples light probes (the mesh renderer's default) takes the probes' harmonics
// where the scene has probes, and the ambient ones where it has none or the renderer samples none.
TEST(ForwardLitRenderLoop, AProbeSamplingRendererTakesTheProbesHarmonicsOrTheAmbientWithoutProbes)
{
    struct Case
    {
        const char* name;
        bool probes;
        uint32_t usage;
        float red; // red's constant coefficient the base pass receives
    };
    // Each source gives a value of its own, 0.5 from the ambient query, 2 from the probes and 0
    // when neither is applied, so the received number tells which one was used.
    const Case cases[] = {
        { "no probes in the scene: the ambient", false, kLightProbeUsageBlendProbes, 0.5f },
        { "probes: their blend", true, kLightProbeUsageBlendProbes, 2.0f },
        { "probes, but the renderer samples none: the ambient", true, kLightProbeUsageOff, 0.5f },
        // Lit by probes it does not sample: its harmonics are not the loop's to fill, so it
        // draws without the ambient and without a blend.
        { "probes, usage 3: lit by probes, no ambient", true, kLightProbeUsageNotSampled, 0.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LitDevice device;
        Scene scene;
        // After the scene: setting the object model up installs the render settings' query.
        const AmbientProbeQuery previousAmbient = GetAmbientProbeQuery();
        SetAmbientProbeQuery(&HalfRedAmbient);
        Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
        std::vector<int32_t> made;
        if (c.probes)
        {
            // Probes over [0, 2]^3, red's constant coefficient 2 at every one.
            LightProbes* probes = Object::Produce<LightProbes>();
            lightprobetest::MakeCubeGrid(*probes, 2);
            // Every probe gets the same value, so the blend is 2 whatever weights the renderer's
            // position gives them.
            for (SphericalHarmonicsL2& sh : probes->GetBakedCoefficientsForWrite())
                for (int k = 0; k < 27; ++k)
                    sh.sh[k] = k == 0 ? 2.0f : 0.0f;
            LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
            lightmaps->SetLightProbesID(probes->GetInstanceID());
            SetGameManager(kLightmapSettingsSlot, lightmaps);
            made.insert(made.end(), { probes->GetInstanceID(), lightmaps->GetInstanceID() });
        }
        const std::vector<SerializedSubProgram> base = { shadertest::Variant("", "base") };
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Base", { { shadertest::NormalPass("base", base, base, "FORWARDBASE") } }));
        MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(1, 1, 1));
        renderer.GetRendererData().node.SetLightProbeUsage(c.usage);
        scene.Render();

        ASSERT_EQ(device.lit.size(), 1u);
        float expected[27] = {};
        expected[0] = c.red;
        float vectors[7][4];
        // The expected coefficients go through the conversion helper, so the test holds for
        // whatever scaling it applies. Row 0 is compared with orvex_SHAr, whose w carries the
        // constant term.
        renderjob_detail::SphericalHarmonicsToVectors(expected, vectors);
        EXPECT_NEAR(device.lit[0].shRed.w, vectors[0][3], 1e-5f);
        if (c.red != 0.0f)
        {
            // Guards the comparison above: Builtin returns zeros for a name it does not find, and
            // a zero expectation would then pass without any harmonics having been set.
            EXPECT_NE(vectors[0][3], 0.0f);
        }

        // The global query and slot are restored before the objects are destroyed, so the slot
        // does not point at settings that are gone.
        SetAmbientProbeQuery(previousAmbient);
        SetGameManager(kLightmapSettingsSlot, previousLightmaps);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
}

// A light baked into the shadow mask gives the base pass SHADOWS_SHADOWMASK, and the loop hands
// the lightmaps' decode values to the pass state, once per loop.
TEST(ForwardLitRenderLoop, AShadowMaskLightSetsTheMaskKeywordAndTheLoopTheLightmapDecodeValues)
{
    LitDevice device;
    Scene scene;
    std::vector<int32_t> made;
    Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    SetGameManager(kLightmapSettingsSlot, lightmaps);
    made.push_back(lightmaps->GetInstanceID());
    using shadertest::Variant;
    // The two variants differ by SHADOWS_SHADOWMASK alone, so the drawn name shows whether the
    // light's baking output turned the keyword on.
    const std::vector<SerializedSubProgram> base = { Variant("DIRECTIONAL", "base-directional"), Variant("DIRECTIONAL SHADOWS_SHADOWMASK", "base-shadowmask") };
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Masked", { { shadertest::NormalPass("base", base, base, "FORWARDBASE") } }));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(0, 0, 0));
    Light* light = AddLight(scene, made, kLightDirectional, Vector3f(0, 0, 0), 10, 1);
    // AddLight has already run Precalc, so the baking fields are written straight into the light's
    // data, and this has to happen before Render.
    light->GetLightDataForWrite().m_BakingOutput.lightmappingMask = 8 | 4; // mixed, into the shadow mask
    light->GetLightDataForWrite().m_BakingOutput.occlusionMaskChannel = 1;
    scene.Render();
    EXPECT_EQ(device.Describe(), "base-shadowmask@0 ");

    float decode[4] = { 0, 0, 0, 0 };
    const ShaderPropertySheet& properties = GetGlobalShaderContext().properties;
    const int index = properties.FindPropertyIndex(FastPropertyName::IndexOf("orvex_Lightmap_HDR"), kShaderPropVector);
    // A negative index means the sheet does not hold the vector, and the assert stops before
    // GetVector is called with it. decode starts as zeros, so a non-zero first element must have
    // come from the sheet.
    ASSERT_GE(index, 0);
    properties.GetVector(index, decode);
    EXPECT_NE(decode[0], 0.0f);

    SetGameManager(kLightmapSettingsSlot, previousLightmaps);
    for (auto it = made.rbegin(); it != made.rend(); ++it)
        if (Object* object = Object::IDToPointer(*it))
            DestroyObjectHighLevel(object, true);
}

// A probe-lit renderer takes a baked light's occlusion from the probes around it: the main
// light's colour in the base pass is scaled by the occlusion the probes baked for that light
// (every probe here bakes 0.25 for light 0, probe 3 bakes 0.5), and a light the probes hold
// nothing for lights it fully. A renderer bound to one probe takes that probe's value.
TEST(ForwardLitRenderLoop, AProbeLitRendererTakesTheProbesBakedOcclusionOfTheMainLight)
{
    struct Case
    {
        const char* name;
        int32_t lightIndex; // the light's probe-occlusion index
        bool probeLit;
        int32_t anchorProbe; // the one probe the renderer is bound to, -1 for the blend
        float factor;        // of the unoccluded colour
    };
    // The row with the negative index has to stay first: it measures the unoccluded red that the
    // later rows are scaled from. If that red were 1, light 0 would give 0.25 through the blend
    // and 0.5 through probe 3. Light 1 matches no probe entry and keeps the factor 1.
    const Case cases[] = {
        { "no probe-occlusion index: lit fully", -1, true, -1, 1.0f },
        { "the probes occlude light 0 to a quarter", 0, true, -1, 0.25f },
        { "the probes hold nothing for light 1: lit fully", 1, true, -1, 1.0f },
        { "not probe-lit: lit fully", 0, false, -1, 1.0f },
        { "bound to probe 3: its half", 0, true, 3, 0.5f },
    };
    float unoccluded = 0.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LitDevice device;
        Scene scene;
        Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
        std::vector<int32_t> made;
        LightProbes* probes = Object::Produce<LightProbes>();
        lightprobetest::MakeCubeGrid(*probes, 2);
        dynamic_array<LightProbeOcclusion>& occlusion = probes->GetBakedLightOcclusionForWrite();
        occlusion.resize_initialized(probes->GetBakedCoefficients().size(), LightProbeOcclusion());
        for (LightProbeOcclusion& entry : occlusion)
        {
            entry.m_ProbeOcclusionLightIndex[0] = 0;
            entry.m_Occlusion[0] = 0.25f;
        }
        // Probe 3 differs so that binding to it can be told from blending. The blended row still
        // expects 0.25, so this probe must carry no weight at (1, 1, 1): a weight of 0.1 would
        // already give 0.275. Moving the renderer can break that.
        occlusion[3].m_Occlusion[0] = 0.5f;
        LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
        lightmaps->SetLightProbesID(probes->GetInstanceID());
        SetGameManager(kLightmapSettingsSlot, lightmaps);
        made.insert(made.end(), { probes->GetInstanceID(), lightmaps->GetInstanceID() });

        const std::vector<SerializedSubProgram> base = { shadertest::Variant("DIRECTIONAL", "base-directional") };
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Base", { { shadertest::NormalPass("base", base, base, "FORWARDBASE") } }));
        MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) }, Vector3f(1, 1, 1));
        renderer.GetRendererData().node.SetLightProbeUsage(c.probeLit ? kLightProbeUsageBlendProbes : kLightProbeUsageOff);
        if (c.anchorProbe >= 0)
        {
            // The flag and the index work as a pair: the flag makes the renderer use one probe,
            // and lightProbeHint names it, here 3. With -1 neither is touched and the usage set
            // above decides alone.
            renderer.GetRendererData().node.flags |= kRendererOwnProbeSample;
            renderer.GetRendererData().node.lightProbeHint = c.anchorProbe;
        }
        Light* light = AddLight(scene, made, kLightDirectional, Vector3f(0, 0, 0), 10, 1);
        light->GetLightDataForWrite().m_BakingOutput.probeOcclusionLightIndex = c.lightIndex;
        scene.Render();

        ASSERT_EQ(device.Describe(), "base-directional@1 ");
        const float red = device.lit[0].lightColor.x;
        if (c.lightIndex < 0)
            unoccluded = red;
        // Without a positive reference the comparison would prove nothing, since 0 times any
        // factor is 0. It also stops the test if the reference row did not run first.
        ASSERT_GT(unoccluded, 0.0f);
        EXPECT_NEAR(red, unoccluded * c.factor, 1e-5f);

        SetGameManager(kLightmapSettingsSlot, previousLightmaps);
        for (auto it = made.rbegin(); it != made.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
}
