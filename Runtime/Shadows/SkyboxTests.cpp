/*
 * Tests the sky through a device that records draws and clears, and once through real OpenGL ES
 * pixels. Most tests build a scene, give its camera a Skybox component through AddSkybox, render,
 * and compare what SkyDevice recorded: pass names, vertex ranges, matrices and clear flags. Others
 * call the material lookup, the sphere draw or the lighting setup directly. CurrentRenderSettings
 * swaps in default settings for a scope, so a sky or sun comes from the test alone. In these tests
 * the device is declared before the scene and so outlives it.
 */
#include "Runtime/Shadows/Skybox.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/BuiltinShaderParams.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

using renderlooptest::NamedPass;
using renderlooptest::RenderLoopDevice;
using renderlooptest::Scene;

namespace skyboxtests
{
// The tests create lights and render settings by type, so those classes are added to the ones the
// render loop support registers.
void RegisterSkyboxTestClasses()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    AddClassRegistrationFunction(&RegisterLightClasses);
    AddClassRegistrationFunction(&RegisterRenderSettingsClasses);
}

// Each draw with the pass it drew with; each clear with its colour.
class SkyDevice : public RenderLoopDevice
{
public:
    struct SkyDraw
    {
        std::string pass;
        DrawRange range;
        Matrix4x4f projection, world;
    };
    // This body runs before the base class is torn down, so a release that deletes buffers still
    // has a working device to call.
    ~SkyDevice() override { ReleaseSkyboxMeshes(); } // the meshes must not outlive this device
    void SetShadersThreadable(GpuProgram* stages[kShaderTypeCount], const GpuProgramParameters** parameters, const uint8_t** buffers) override
    {
        // The base call appends to applied when it records a pass. If the list did not grow,
        // current keeps the earlier name, and draws that follow are still credited to that pass.
        const size_t before = applied.size();
        RenderLoopDevice::SetShadersThreadable(stages, parameters, buffers);
        if (applied.size() > before)
            current = applied.back();
    }
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        // One record for each range, with the matrices copied now: RenderSkybox puts the camera's
        // own back once the sky is drawn, so they could not be read afterwards.
        for (int i = 0; i < rangeCount; ++i)
            sky.push_back(SkyDraw{ current, ranges[i], GetProjectionMatrix(), m_WorldMatrix });
    }
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        RenderLoopDevice::Clear(flags, color, depth, stencil);
        // Both lists grow together, so clears[i] and clearFlags[i] describe the same call. The
        // colour is recorded even when the flags leave the colour buffer out.
        clears.push_back(Vector4f(color[0], color[1], color[2], color[3]));
        clearFlags.push_back(flags);
    }
    std::vector<uint32_t> clearFlags;
    // The pass applied last, which DrawBuffers stamps on its records.
    std::string current;
    std::vector<SkyDraw> sky;
    std::vector<Vector4f> clears;
};

// The render settings of one test, current while it lives.
class CurrentRenderSettings
{
public:
    CurrentRenderSettings()
    {
        settings = static_cast<RenderSettings*>(Object::Produce(RenderSettings::GetTypeStatic()));
        settings->ResetToDefaults();
        // Read before the slot is overwritten, so the destructor can put the earlier settings
        // back.
        m_Previous = GetGameManagerTable()[kRenderSettingsSlot];
        SetGameManager(kRenderSettingsSlot, settings);
    }
    ~CurrentRenderSettings()
    {
        // The slot is restored first, so it does not point at the settings object while that is
        // being freed.
        SetGameManager(kRenderSettingsSlot, m_Previous);
        Object::DestroyAndFree(settings);
    }
    RenderSettings* settings = nullptr;

private:
    Object* m_Previous = nullptr;
};

// Builds a shader with one subshader from pairs of pass name and light mode; a null light mode
// makes an ordinary pass of type ALWAYS. singleMesh adds the tag that IsSingleMeshSkyShader looks
// for.
SerializedShader PassesShader(const char* name, const std::vector<std::pair<const char*, const char*>>& passes, bool singleMesh = false)
{
    std::vector<SerializedPass> list;
    for (const auto& p : passes)
        list.push_back(NamedPass(p.first, p.second));
    SerializedShader shader = shadertest::ShaderWith(name, { list });
    if (singleMesh)
        shader.m_SubShaders[0].m_Tags.tags[GetShaderTagID("SkyboxMesh")] = GetShaderTagID("Sphere");
    return shader;
}

// A null material is allowed and gives a component with nothing to offer. The component is
// returned so that a test can disable it.
Skybox* AddSkybox(Camera& camera, Material* material)
{
    Skybox* sky = static_cast<Skybox*>(AddComponent(camera.GetGameObject(), Skybox::GetTypeStatic()));
    sky->SetMaterial(material);
    return sky;
}
} // namespace skyboxtests

using namespace skyboxtests;

ORVEX_TEST_CLASS_REGISTRATION(RegisterSkyboxTestClasses);

// Compares the mesh choice for three shaders. The first two differ in nothing but the subshader
// tag, which shows that the tag overrides the pass count of six.
TEST(Skybox, ASixPassMaterialDrawsTheCubeOneFacePerPassElseTheSphere)
{
    const std::vector<std::pair<const char*, const char*>> six = { { "face0", nullptr }, { "face1", nullptr }, { "face2", nullptr },
                                                                   { "face3", nullptr }, { "face4", nullptr }, { "face5", nullptr } };
    // Taken from the mesh itself, so the expected count follows any change to the sphere's
    // refinement.
    const int32_t sphereVertices = GetSkyboxSphereTriangleCount() * 3;
    struct Case
    {
        const char* name;
        std::vector<std::pair<const char*, const char*>> passes;
        bool singleMesh;
        std::vector<std::string> drawnPasses;
        int32_t vertexCount; // of each draw
    };
    // In the last case the ALWAYS, FORWARDBASE and VERTEX passes draw in shader order, while
    // FORWARDADD and SHADOWCASTER are passed over without stopping the rest.
    const Case cases[] = {
        { "six passes: the cube", six, false, { "face0", "face1", "face2", "face3", "face4", "face5" }, 6 },
        { "six passes of a single-mesh sky shader: the sphere", six, true, { "face0", "face1", "face2", "face3", "face4", "face5" }, sphereVertices },
        { "five passes: the sphere with the passes of types 0, 1 and 4",
          { { "always", nullptr }, { "base", "FORWARDBASE" }, { "add", "FORWARDADD" }, { "vertex", "VERTEX" }, { "caster", "SHADOWCASTER" } },
          false,
          { "always", "base", "vertex" },
          sphereVertices },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Declared before the scene, so it is destroyed after it: the scene's objects can still
        // reach the device while they are torn down.
        SkyDevice device;
        Scene scene;
        Material* material = scene.shaders.MakeMaterial(scene.shaders.MakeShader(PassesShader("Sky", c.passes, c.singleMesh)));
        scene.camera->SetClearFlags(kCameraClearSkybox);
        AddSkybox(*scene.camera, material);
        scene.Render();
        // Stops the test on a wrong count, since the loop indexes drawnPasses by draw and the
        // checks after it read the first draw.
        ASSERT_EQ(device.sky.size(), c.drawnPasses.size());
        for (size_t i = 0; i < device.sky.size(); ++i)
        {
            EXPECT_EQ(device.sky[i].pass, c.drawnPasses[i]) << "draw " << i;
            EXPECT_EQ(device.sky[i].range.vertexCount, c.vertexCount);
            // The count of 6 identifies the cube: draw 2 must start at vertex 12, whereas a sphere
            // draw starts at 0 in each pass.
            EXPECT_EQ(device.sky[i].range.firstVertex, c.vertexCount == 6 ? static_cast<int32_t>(i) * 6 : 0) << "face k is vertices 6k to 6k + 5";
        }
        // At infinity: the projection's depth row made infinite, the cube ten far planes wide
        // around the camera; the matrices are the camera's again afterwards.
        const float zNear = scene.camera->GetNear() * 0.01f;
        // The expected values take the device's infiniteProjectionEpsilon as 1, which leaves e at
        // 1e-6.
        EXPECT_NEAR(device.sky[0].projection.Get(2, 2), 1e-6f - 1.0f, 1e-7f);
        EXPECT_NEAR(device.sky[0].projection.Get(2, 3), zNear * (1e-6f - 2.0f), 1e-7f);
        EXPECT_EQ(device.sky[0].projection.Get(3, 2), -1.0f);
        EXPECT_FLOAT_EQ(device.sky[0].world.Get(0, 0), scene.camera->GetFar() * 10.0f);
        EXPECT_FLOAT_EQ(device.sky[0].world.Get(2, 3), -3.0f) << "centred on the camera";
        // Compares the device's projection after the render with the one recorded during the sky
        // draw; they would be equal if the sky's matrix had been left in place.
        EXPECT_NE(device.GetProjectionMatrix().Get(2, 2), device.sky[0].projection.Get(2, 2));
        ASSERT_FALSE(device.clears.empty());
        EXPECT_EQ(device.clears.front(), Vector4f(0, 0, 0, 0)) << "the sky covers the clear";
    }
}

// An orthographic camera's sky starts from the identity projection made infinite, around the
// camera ten far planes wide, as a perspective camera's does from its own projection.
TEST(Skybox, AnOrthographicCamerasSkyIsTheIdentityMadeInfinite)
{
    SkyDevice device;
    Scene scene;
    Material* material = scene.shaders.MakeMaterial(scene.shaders.MakeShader(PassesShader("Sky", { { "always", nullptr } })));
    scene.camera->SetClearFlags(kCameraClearSkybox);
    scene.camera->SetOrthographic(true);
    // Has no effect on the expected matrix: the identity replaces the camera's projection, so the
    // size of 3 must not show up in the scales checked below.
    scene.camera->SetOrthographicSize(3.0f);
    AddSkybox(*scene.camera, material);
    scene.Render();
    ASSERT_EQ(device.sky.size(), 1u);
    // The matrix as recorded at the draw, not the device's present one.
    const Matrix4x4f& p = device.sky[0].projection;
    const float zNear = scene.camera->GetNear() * 0.01f;
    EXPECT_EQ(p.Get(0, 0), 1.0f);
    EXPECT_EQ(p.Get(1, 1), 1.0f);
    EXPECT_EQ(p.Get(0, 3), 0.0f);
    EXPECT_NEAR(p.Get(2, 2), 1e-6f - 1.0f, 1e-7f);
    EXPECT_NEAR(p.Get(2, 3), zNear * (1e-6f - 2.0f), 1e-7f);
    EXPECT_EQ(p.Get(3, 2), -1.0f);
    // The identity's own entry, untouched by the infinite depth terms. Together with the -1 beside
    // it, a point d ahead gets w = d + 1, where the 1 hardly counts at the sky's distance.
    EXPECT_EQ(p.Get(3, 3), 1.0f);
    EXPECT_FLOAT_EQ(device.sky[0].world.Get(0, 0), scene.camera->GetFar() * 10.0f);
}

// The command buffers before and after the sky run only when a sky draws: with the skybox clear
// and a skybox material, in their order around it; not for another clear, nor without a material.
TEST(Skybox, TheSkyEventsRunOnlyAroundASkyThatDraws)
{
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // Changed for the whole process, so the old value is kept and put back after the loop. The
    // checks in between are EXPECTs, which do not leave the test early.
    const bool clearHonoursViewport = caps.clearHonoursViewport;
    caps.clearHonoursViewport = true; // the buffers' clears reach the device as clears
    struct Case
    {
        const char* name;
        uint32_t clearFlags;
        bool material;
        bool events;
    };
    // The second and third cases each lack one of the two conditions, so a sky that needed just
    // one of them would fail here.
    const Case cases[] = {
        { "skybox clear with a material", kCameraClearSkybox, true, true },
        { "skybox clear without a material", kCameraClearSkybox, false, false },
        { "solid colour with a material", kCameraClearSolidColor, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkyDevice device;
        Scene scene;
        CurrentRenderSettings render; // no skybox of its own
        scene.camera->SetClearFlags(c.clearFlags);
        if (c.material)
            AddSkybox(*scene.camera, scene.shaders.MakeMaterial(scene.shaders.MakeShader(PassesShader("Sky", { { "always", nullptr } }))));
        RenderingCommandBuffer* before = RenderingCommandBuffer::Create("before sky");
        // The reds 0.7 and 0.8 serve as markers: they tell these two clears apart from each other
        // and from the camera's own.
        commandstreamtest::Record(*before, commandstreamtest::ClearRenderTarget(0.7f, 0, 0, 1));
        RenderingCommandBuffer* after = RenderingCommandBuffer::Create("after sky");
        commandstreamtest::Record(*after, commandstreamtest::ClearRenderTarget(0.8f, 0, 0, 1));
        scene.camera->GetCommandBuffers().AddCommandBuffer(kCameraEventBeforeSkybox, before);
        scene.camera->GetCommandBuffers().AddCommandBuffer(kCameraEventAfterSkybox, after);
        scene.Render();
        std::vector<float> reds;
        // Keeps the marker clears in the order they reached the device, so the comparison below
        // catches a missing, repeated or swapped event as well as one that should not run.
        for (const Vector4f& colour : device.clears)
            if (colour.x == 0.7f || colour.x == 0.8f)
                reds.push_back(colour.x);
        EXPECT_EQ(reds, c.events ? (std::vector<float>{ 0.7f, 0.8f }) : std::vector<float>());
        // The draw itself must agree with the events: a sky was recorded exactly where they are
        // expected.
        EXPECT_EQ(device.sky.empty(), !c.events);
        // The camera lets go of the buffers before they are released, so its lists do not keep
        // pointers to them.
        scene.camera->GetCommandBuffers().RemoveAll();
        before->Release();
        after->Release();
    }
    caps.clearHonoursViewport = clearHonoursViewport;
}

// A skybox camera whose sky draws clears only depth and stencil, the sky covering every pixel;
// without a sky, or on a device that would load the old colour first, it clears all three.
TEST(Skybox, ASkyThatDrawsLeavesTheColourUncleared)
{
    GraphicsCaps& caps = GetGraphicsCapabilities();
    // The whole group of GL capabilities is saved and restored, although the cases change one flag
    // in it.
    const GraphicsCapabilities::GL savedGL = caps.gl;
    struct Case
    {
        const char* name;
        bool material, tiled;
        uint32_t clear;
    };
    // Bit 1 is colour, 2 depth and 4 stencil: 6 leaves the colour alone and 7 clears all three.
    // The last case has a sky and still expects 7 because of the device flag.
    const Case cases[] = {
        { "a sky", true, false, 2u | 4u },
        { "no sky", false, false, 1u | 2u | 4u },
        { "a sky on a device that loads the old colour", true, true, 1u | 2u | 4u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        caps.gl.needsTiledGPUClearWorkaround = c.tiled;
        SkyDevice device;
        Scene scene;
        CurrentRenderSettings render; // no skybox of its own
        scene.camera->SetClearFlags(kCameraClearSkybox);
        if (c.material)
            AddSkybox(*scene.camera, scene.shaders.MakeMaterial(scene.shaders.MakeShader(PassesShader("Sky", { { "always", nullptr } }))));
        // Called directly instead of rendering the scene, so the recorded list holds this clear
        // alone.
        scene.camera->ClearNoSkybox(false);
        // Compares the whole list, so a second clear would fail as surely as wrong flags.
        EXPECT_EQ(device.clearFlags, std::vector<uint32_t>{ c.clear });
        // Under a sky the colour, when cleared, is transparent black.
        if (c.material && device.clears.size() == 1)
        {
            EXPECT_EQ(device.clears[0], Vector4f(0, 0, 0, 0));
        }
    }
    caps.gl = savedGL;
}

TEST(Skybox, TheCameraTakesAnEnabledComponentsMaterialElseTheRenderSettings)
{
    struct Case
    {
        const char* name;
        bool component, enabled, componentMaterial, settingsMaterial;
        int expected; // 0 none, 1 the component's, 2 the render settings'
    };
    // Two cases have a component that yields nothing, one disabled and one without a material.
    // Both must go on to the render settings instead of ending with no sky.
    const Case cases[] = {
        { "an enabled component with a material", true, true, true, true, 1 },
        { "a disabled component", true, false, true, true, 2 },
        { "a component without material", true, true, false, true, 2 },
        { "no component", false, false, false, true, 2 },
        { "nothing anywhere", false, false, false, false, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SkyDevice device;
        Scene scene;
        CurrentRenderSettings current;
        Shader* shader = scene.shaders.MakeShader(PassesShader("Sky", { { "sky", nullptr } }));
        // Two materials of one shader: the result is compared by address, so it shows which source
        // was used even though both would draw alike.
        Material* own = scene.shaders.MakeMaterial(shader);
        Material* global = scene.shaders.MakeMaterial(shader);
        if (c.settingsMaterial)
            current.settings->m_SkyboxMaterial = PPtr<Material>(global);
        if (c.component)
            AddSkybox(*scene.camera, c.componentMaterial ? own : nullptr)->SetEnabled(c.enabled);
        const Material* expected = c.expected == 1 ? own : (c.expected == 2 ? global : nullptr);
        EXPECT_EQ(GetCameraSkyboxMaterial(*scene.camera), expected);
    }
}

// Checks the sphere's shape on the CPU first, which needs no device, and then counts buffer
// creations over two draws.
TEST(Skybox, TheSphereIsBuiltOnceAndUploadedOncePerDevice)
{
    const int32_t triangles = GetSkyboxSphereTriangleCount();
    // Eight faces split in four three times make 8 * 64 = 512 triangles; a larger count proves
    // that the horizon rounds split at least some of them.
    EXPECT_GT(triangles, 512) << "the octahedron subdivided three times, then refined at the horizon";
    const float* p = GetSkyboxSpherePositions();
    // The squared length must be 1 for each vertex, which holds as long as midpoints are
    // normalised when edges are split.
    for (int32_t i = 0; i < triangles * 3; ++i)
        ASSERT_NEAR(p[i * 3] * p[i * 3] + p[i * 3 + 1] * p[i * 3 + 1] + p[i * 3 + 2] * p[i * 3 + 2], 1.0f, 1e-5f) << "vertex " << i;
    // A small triangle near the horizon: the refinement leaves none as coarse as the octahedron's
    // third subdivision there.
    for (int32_t t = 0; t < triangles; ++t)
    {
        // Nine floats make a triangle, so v[0], v[3] and v[6] are the x of its three corners, and
        // the y of corner k is v[k * 3 + 1].
        const float* v = p + t * 9;
        float maxY = 0.0f;
        for (int k = 0; k < 3; ++k)
            maxY = std::max(maxY, std::fabs(v[k * 3 + 1]));
        // The same band as the second refinement round: a triangle counts when its highest and
        // lowest points both lie within 0.25 of the horizon.
        if (maxY <= 0.25f)
        {
            // Measures the edge between the first two corners. On the unit sphere a length of 0.2
            // spans about 11.5 degrees.
            const float dx = v[0] - v[3], dy = v[1] - v[4], dz = v[2] - v[5];
            EXPECT_LT(std::sqrt(dx * dx + dy * dy + dz * dz), 0.2f) << "triangle " << t;
        }
    }

    SkyDevice device;
    Scene scene;
    Material* material = scene.shaders.MakeMaterial(scene.shaders.MakeShader(PassesShader("Sky", { { "sky", nullptr } })));
    // Buffers made while the scene was set up are subtracted, so the difference counts those of
    // the two draws.
    const int before = device.Calls("CreateBuffer");
    DrawSkyboxSphere(*material);
    DrawSkyboxSphere(*material);
    // A single sphere draw creates both buffers, because EnsureMeshes prepares the cube as well.
    // The second draw finds them in place and adds none.
    EXPECT_EQ(device.Calls("CreateBuffer") - before, 2) << "the cube and the sphere, once";
    ASSERT_EQ(device.sky.size(), 2u);
    EXPECT_EQ(device.sky[0].range.vertexCount, triangles * 3);
    EXPECT_EQ(device.sky[1].range.vertexCount, triangles * 3);
    EXPECT_EQ(GetSkyboxSphereTriangleCount(), triangles);
}

TEST(Skybox, TheSkyShadersSeeTheSunAndNoVertexLights)
{
    SkyDevice device;
    Scene scene;
    CurrentRenderSettings current;
    // Reads a builtin vector back from the device by its shader name. The name must resolve, or
    // the index stays -1.
    auto vector = [&](const char* name) {
        int index = -1;
        EXPECT_TRUE(FindBuiltinVectorParam(name, &index)) << name;
        const float* v = device.GetBuiltinParamValues().GetVector(index);
        return Vector4f(v[0], v[1], v[2], v[3]);
    };
    // Run first with default settings, before a sun is assigned, to check the fallback values; the
    // same device is then set up again with the sun.
    SetupSkyboxLighting(device);
    EXPECT_EQ(vector("_LightColor0"), Vector4f(0, 0, 0, 0)) << "no sun";
    EXPECT_EQ(vector("_WorldSpaceLightPos0"), Vector4f(0, 0, -1, 0));

    GameObject* go = CreateGameObject("Sun", "Transform", nullptr);
    go->GetTransform().SetRotation(Quaternionf(0.70710677f, 0, 0, 0.70710677f)); // +z turned to -y: shining down
    Light* sun = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
    sun->GetLightDataForWrite().m_Type = kLightDirectional;
    sun->SetColor(ColorRGBA(1, 0.5f, 0.25f, 1));
    sun->SetIntensity(1.0f);
    sun->Precalc();
    current.settings->m_Sun = PPtr<Light>(sun);
    SetupSkyboxLighting(device);
    // The expected colour is read from the light's own data, so the test holds whatever conversion
    // the light applies to its colour and intensity.
    const ColorRGBA& expected = sun->GetLightData().m_ShaderData.color;
    EXPECT_EQ(vector("_LightColor0"), Vector4f(expected.r, expected.g, expected.b, expected.a));
    // The light shines along -y, so the vector handed to the shaders must be its opposite, (0, 1,
    // 0), with a w of 0 for a direction.
    const Vector4f toSun = vector("_WorldSpaceLightPos0");
    EXPECT_NEAR(toSun.x, 0.0f, 1e-5f);
    EXPECT_NEAR(toSun.y, 1.0f, 1e-5f) << "towards the sun, above";
    EXPECT_NEAR(toSun.z, 0.0f, 1e-5f);
    EXPECT_EQ(toSun.w, 0.0f);
    // The first entry of the vertex light constants must be black although a sun exists: the sun
    // reaches the sky shaders through _LightColor0 alone.
    const Vector4f firstLight = vector("orvex_LightColor0");
    EXPECT_EQ(firstLight, Vector4f(0, 0, 0, 0)) << "no vertex lights";
    DestroyObjectHighLevel(go, true);
}

// Drawn on OpenGL ES and read back: an orthographic camera's sky shows the sky around its view
// direction. The sky's colour is how far up a direction points over how far ahead (red, up to
// 1): through the quarter-turn frustum the top row looks about 45 degrees up and is nearly
// full red, the centre row straight ahead and black.
TEST(SkyboxGLES, AnOrthographicCameraSeesTheSkyAroundItsViewDirection)
{
    std::string reason;
    // A machine without EGL, or without an ES 3 context below, skips the test instead of failing
    // it.
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    gfxtest::DeviceScope scope(3);
    if (scope.Device() == nullptr)
        GTEST_SKIP() << "no OpenGL ES 3 context";
    GfxDevice& device = *scope.Device();
    constexpr int kSize = 64;
    Scene scene;
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(DepthFormatFromBits(24));
    // The mesh is scaled and moved with the camera but not rotated, so the object position serves
    // as the view direction. The max keeps the divisor above zero for directions to the side or
    // behind, and the clamp turns those below the horizon black.
    const std::string glsl = "#version 300 es\n#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\n"
                             "in highp vec4 in_POSITION0;\nout highp vec3 direction;\n"
                             "void main() { direction = in_POSITION0.xyz; gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }\n"
                             "#endif\n#ifdef FRAGMENT\nin highp vec3 direction;\nout highp vec4 fragColor;\n"
                             "void main() { fragColor = vec4(clamp(direction.y / max(direction.z, 1e-4), 0.0, 1.0), 0.0, 0.0, 1.0); }\n#endif\n";
    Material* material = scene.shaders.MakeMaterial(
        scene.shaders.MakeShader(shadertest::ShaderWith("Test/DirectionSky", { { shadertest::GLSLPass({ { "", glsl } }) } })));
    scene.camera->SetClearFlags(kCameraClearSkybox);
    scene.camera->SetOrthographic(true);
    scene.camera->SetOrthographicSize(3.0f);
    scene.camera->SetTargetTexture(target);
    AddSkybox(*scene.camera, material);
    GetCameraManager().RenderOffscreenCameras();
    // Makes the target the source of the read-back; it is unset again before the texture is
    // destroyed.
    EXPECT_TRUE(RenderTexture::SetActive(target));
    std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
    // Refers to the memory of pixels without copying it, so the read-back fills that vector, at
    // four bytes a pixel.
    ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
    EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
    RenderTexture::SetActive(nullptr);
    // The red byte in the middle column: row 1 gives (64 + 32) * 4 = byte 384.
    auto red = [&](int row) { return static_cast<int>(pixels[(static_cast<size_t>(row) * kSize + kSize / 2) * 4]); };
    // Row 1 or 62 has its centre 61/64, about 0.95, of the way from the middle to the edge, so the
    // upper one should read near 243. The lower one looks below the horizon and is black, so the
    // larger value is the top.
    const int top = std::max(red(1), red(kSize - 2)); // whichever way the read-back runs
    EXPECT_GT(top, 220) << "the top row looks about 45 degrees up";
    // Row 32 has its centre 1/64 of the half height off the middle, which gives a red of about 4
    // or, on the other side, 0.
    EXPECT_LT(red(kSize / 2), 16) << "the centre looks straight ahead";
    DestroyObjectHighLevel(target, true);
}
