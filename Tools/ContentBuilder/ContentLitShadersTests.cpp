// The content's lit and sky shaders drawn by cameras on OpenGL ES 3 and 2: the "Standard" shader under
// a directional light and a point light through the forward loop, and the sky shaders behind a
// camera that clears with its skybox.
#include "Tools/ContentBuilder/ContentShaders.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GI/Enlighten/GIEnvironment.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/LightProbes.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/ShaderKeywords.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shadows/Skybox.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace contentlittests_detail
{
constexpr int kSize = 128;
constexpr float kDegrees = 3.14159265f / 180.0f;

struct RGB
{
    float r, g, b;
};

// A content shader and a material of it, stored in a file with the engine's writer and loaded
// back as the player loads them; everything made is destroyed with the scene.
class LitScene
{
public:
    explicit LitScene(GfxDeviceGLES& device)
        : m_Device(device), m_PreviousDevice(GetMainGfxDevice()), m_PreviousSettings(GetGameManager(kRenderSettingsSlot))
    {
        SetMainGfxDevice(&device);
        m_Settings = Object::Produce<RenderSettings>();
        m_Settings->ResetToDefaults();
        SetAmbient(RGB{ 0, 0, 0 });
        SetGameManager(kRenderSettingsSlot, m_Settings);
        m_Target = Object::Produce<RenderTexture>();
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(DepthFormatFromBits(24));
        m_Assets.push_back(m_Target);
    }
    ~LitScene()
    {
        RenderTexture::SetActive(nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
        GetCameraManager().Clear();
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        SetGameManager(kRenderSettingsSlot, m_PreviousSettings);
        DestroyObjectHighLevel(m_Settings, true);
        SetMainGfxDevice(m_PreviousDevice);
    }
    LitScene(const LitScene&) = delete;
    LitScene& operator=(const LitScene&) = delete;

    // A flat ambient colour (components 0 or 1 read the same in either colour space).
    void SetAmbient(const RGB& colour)
    {
        m_Settings->m_AmbientMode = 3;
        m_Settings->m_AmbientSkyColor = ColorRGBA(colour.r, colour.g, colour.b, 1);
        m_Settings->ApplySettings();
    }
    RenderSettings& Settings() { return *m_Settings; }

    // The loaded material, configured after loading: the textures it is given live outside the
    // file.
    Material* LoadedMaterial(const char* shaderName, const std::function<void(Material&)>& configure)
    {
        Shader* made = MakeContentShader(FindContentMappedShaderSource(shaderName));
        Material* madeMaterial = Object::Produce<Material>();
        madeMaterial->SetShader(made);
        m_Assets.insert(m_Assets.end(), { made, madeMaterial });

        ObjectFileWriter writer;
        writer.AddObject(*made, 1);
        writer.AddObject(*madeMaterial, 2);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        char path[] = "/tmp/orvex-content-lit-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        close(fd);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
        InitPersistentManager();
        PersistentManager& manager = GetPersistentManager();
        EXPECT_EQ(manager.LoadFileCompletely(path), 0);
        Shader* shader = PPtr<Shader>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        Material* material = PPtr<Material>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
        unlink(path);
        if (shader == nullptr || material == nullptr)
            return nullptr;
        m_Assets.insert(m_Assets.end(), { shader, material });
        configure(*material);
        return material;
    }
    // A 1 x 1 texture of that colour, made on this test's device.
    Texture2D* Texture(const Color32& colour)
    {
        Texture2D* texture = Object::Produce<Texture2D>();
        texture->InitTexture(1, 1, kTexFormatRGBA32, 0);
        texture->SetPixels32(0, &colour, 1);
        texture->Apply(false, false);
        m_Assets.push_back(texture);
        return texture;
    }
    Material* Standard(const RGB& albedo)
    {
        // The albedo texture white: the default texture is another device's.
        return LoadedMaterial("Standard", [&](Material& m) {
            m.SetColor(FastPropertyName::IndexOf("_Color"), ColorRGBA(albedo.r, albedo.g, albedo.b, 1));
            m.SetTexture(FastPropertyName("_MainTex"), Texture(Color32(255, 255, 255, 255)));
        });
    }

    GameObject* MakeObject(const char* name, const Vector3f& position, const Quaternionf& rotation = Quaternionf::Identity())
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->GetTransform().SetPositionAndRotation(position, rotation);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    MeshRenderer* Cube(Material* material, const Vector3f& position)
    {
        Mesh* mesh = MakeContentBuiltinMesh("Cube.fbx");
        m_Assets.push_back(mesh);
        GameObject* go = MakeObject("Cube", position);
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->UpdateTransformInfo();
        return renderer;
    }
    Light* AddLight(int32_t type, const Vector3f& position, const Quaternionf& rotation, const RGB& colour, float range)
    {
        Light* light = static_cast<Light*>(AddComponent(*MakeObject("Light", position, rotation), Light::GetTypeStatic()));
        light->GetLightDataForWrite().m_Type = type;
        light->GetLightDataForWrite().m_Range = range;
        light->SetColor(ColorRGBA(colour.r, colour.g, colour.b, 1));
        light->SetIntensity(1);
        light->Precalc();
        return light;
    }
    Camera& AddCamera(const Vector3f& position, const Quaternionf& rotation, uint32_t clearFlags)
    {
        Camera* camera = static_cast<Camera*>(AddComponent(*MakeObject("Camera", position, rotation), Camera::GetTypeStatic()));
        camera->SetClearFlags(clearFlags);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        camera->SetTargetTexture(m_Target);
        return *camera;
    }

    // Renders the off-screen cameras; the draw calls the device counted meanwhile.
    int32_t Render()
    {
        m_Device.ResetFrameStats();
        GetCameraManager().RenderOffscreenCameras();
        const int32_t calls = m_Device.GetFrameStats().m_Counters.calls;
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        m_Pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, m_Pixels.data());
        EXPECT_TRUE(m_Device.ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
        return calls;
    }
    // Pixel (x, y) of the last render, rows from the bottom.
    const uint8_t* At(int x, int y) const { return m_Pixels.data() + (static_cast<size_t>(y) * kSize + x) * 4; }

private:
    GfxDeviceGLES& m_Device;
    GfxDevice* m_PreviousDevice;
    Object* m_PreviousSettings;
    RenderSettings* m_Settings = nullptr;
    RenderTexture* m_Target = nullptr;
    std::vector<Object*> m_Assets;
    std::vector<int32_t> m_Objects;
    std::vector<uint8_t> m_Pixels;
};

void ExpectColour(const uint8_t* pixel, const RGB& expected, int tolerance)
{
    const float e[3] = { expected.r, expected.g, expected.b };
    for (int c = 0; c < 3; ++c)
        EXPECT_NEAR(pixel[c], std::lround(std::fmin(e[c], 1.0f) * 255.0f), tolerance) << "channel " << c;
}

// The content's engine started and an OpenGL ES device of the parameter's level made for each
// test; skipped without EGL.
class ContentLitGLES : public testing::TestWithParam<int>
{
protected:
    void SetUp() override
    {
        std::string reason;
        if (!EAGLIsAvailable(&reason))
            GTEST_SKIP() << "no working EGL on this machine: " << reason;
        StartContentBuilderEngine();
        m_Scope.reset(new gfxtest::GLESLevelScope(GetParam()));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES device of that level";
    }
    void TearDown() override { m_Scope.reset(); }
    std::unique_ptr<gfxtest::GLESLevelScope> m_Scope;
};
} // namespace contentlittests_detail

using namespace contentlittests_detail;

INSTANTIATE_TEST_SUITE_P(Levels, ContentLitGLES, testing::Values(kGLLevelES20, kGLLevelES30),
                         [](const testing::TestParamInfo<int>& info) { return std::string(info.param == kGLLevelES20 ? "ES2" : "ES3"); });

// Every variant of every shader of the name map builds on the device: the lit shader's light
// types and vertex lights included, which the pixel tests below reach only in part, every
// subshader (the shadow resolve's filters) and the deferred passes, which the device keeps only
// where it offers that path (no capability detection does: it is set by hand, as the deferred
// tests do; the scope gives the detected record back).
TEST_P(ContentLitGLES, EveryVariantOfTheMappedShadersBuilds)
{
    GetGraphicsCapabilities().hasRenderingPath3 = true;
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
    {
        SCOPED_TRACE(source.name);
        LogCapture log;
        LitScene scene(*m_Scope->Device());
        Material* material = scene.LoadedMaterial(source.name.c_str(), [](Material&) {});
        ASSERT_NE(material, nullptr);
        const ShaderLab::RuntimeShader* runtime = material->GetShader()->GetRuntimeShader();
        ASSERT_NE(runtime, nullptr);
        std::vector<const std::vector<ContentShaderPass>*> subShaderPasses = { &source.passes };
        for (const ContentShaderSubShader& more : source.moreSubShaders)
            subShaderPasses.push_back(&more.passes);
        ASSERT_EQ(runtime->GetSubShaderCount(), static_cast<int32_t>(subShaderPasses.size()));
        for (size_t s = 0; s < subShaderPasses.size(); ++s)
        {
            SCOPED_TRACE(testing::Message() << "subshader " << s);
            const std::vector<ContentShaderPass>& passes = *subShaderPasses[s];
            const ShaderLab::SubShader& sub = *runtime->GetSubShader(static_cast<int32_t>(s));
            ASSERT_EQ(sub.GetPassCount(), static_cast<int32_t>(passes.size()));
            for (size_t p = 0; p < passes.size(); ++p)
                for (const ContentShaderVariant& variant : passes[p].variants)
                {
                    SCOPED_TRACE(testing::Message() << "pass " << p << " \"" << variant.keywords << "\"");
                    ShaderKeywordSet keywords;
                    ParseKeywordText(core::string(variant.keywords.c_str()), keywords);
                    for (int32_t stage : { 1, 2 })
                    {
                        ShaderLab::Program* program = sub.GetPass(static_cast<int32_t>(p))->state.GetProgram(stage);
                        ASSERT_NE(program, nullptr);
                        int32_t status = -1;
                        ShaderLab::SubProgram* chosen = program->FindSubProgram(keywords, nullptr, &status);
                        ASSERT_NE(chosen, nullptr);
                        EXPECT_EQ(status, ShaderLab::kVariantUsable);
                        EXPECT_TRUE(chosen->GetKeywords() == keywords) << "the variant of exactly these keywords";
                    }
                }
        }
        for (const CapturedLog& entry : log.Entries())
            ADD_FAILURE() << entry.message;
    }
}

// A cube at the origin seen from (0, 0, -3): its front face (normal -z) under one directional
// light turned about y, in a flat blue ambient. The face reads albedo × (N·L × light colour +
// ambient).
TEST_P(ContentLitGLES, ACubeUnderADirectionalLightReadsItsLambertColourPlusTheAmbient)
{
    const RGB albedo{ 0.8f, 0.6f, 0.4f };
    struct Case
    {
        const char* name;
        float yaw; // the light shines along (sin yaw, 0, cos yaw)
        RGB colour;
        RGB expected;
    };
    const Case cases[] = {
        { "head on", 0, { 1, 1, 1 }, { 0.8f, 0.6f, 0.8f } },
        { "at 60 degrees", 60, { 1, 1, 1 }, { 0.4f, 0.3f, 0.6f } },
        { "a magenta light at 60 degrees", 60, { 1, 0, 1 }, { 0.4f, 0.0f, 0.6f } },
        { "from behind the face: the ambient alone", 120, { 1, 1, 1 }, { 0.0f, 0.0f, 0.4f } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        LitScene scene(*m_Scope->Device());
        scene.SetAmbient(RGB{ 0, 0, 1 });
        Material* material = scene.Standard(albedo);
        ASSERT_NE(material, nullptr);
        ASSERT_TRUE(material->GetShader()->IsSupported());
        scene.Cube(material, Vector3f(0, 0, 0));
        scene.AddLight(kLightDirectional, Vector3f(0, 3, 0), EulerToQuaternion(Vector3f(0, c.yaw * kDegrees, 0)), c.colour, 10);
        scene.AddCamera(Vector3f(0, 0, -3), Quaternionf::Identity(), kCameraClearSolidColor);
        scene.Render();
        ExpectColour(scene.At(kSize / 2, kSize / 2), c.expected, 2);
        ExpectColour(scene.At(2, 2), RGB{ 0, 0, 0 }, 0);
        EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const CapturedLog& entry : log.Entries())
            ADD_FAILURE() << entry.message;
    }
}

// Two cubes seen from (0, 0, -5) under a directional light at 60 degrees, black ambient: a point
// light of range 1 at (0, 0, -0.8) reaches the cube at the origin and adds its light there in a
// pass of its own; the cube at (-1.6, 0, 0) is out of its reach and draws no add pass.
TEST_P(ContentLitGLES, APointLightAddsItsPassOnlyToTheRendererItReaches)
{
    LogCapture log;
    LitScene scene(*m_Scope->Device());
    const RGB albedo{ 0.8f, 0.6f, 0.4f };
    // A material each: one material's cubes would batch into one draw.
    Material* reached = scene.Standard(albedo);
    Material* unreached = scene.Standard(albedo);
    ASSERT_NE(reached, nullptr);
    ASSERT_NE(unreached, nullptr);
    scene.Cube(reached, Vector3f(0, 0, 0));
    scene.Cube(unreached, Vector3f(-1.6f, 0, 0));
    scene.AddLight(kLightDirectional, Vector3f(0, 3, 0), EulerToQuaternion(Vector3f(0, 60 * kDegrees, 0)), RGB{ 1, 1, 1 }, 10);
    Camera& camera = scene.AddCamera(Vector3f(0, 0, -5), Quaternionf::Identity(), kCameraClearSolidColor);
    const int32_t directionalOnly = scene.Render();

    scene.AddLight(kLightPoint, Vector3f(0, 0, -0.8f), Quaternionf::Identity(), RGB{ 1, 1, 1 }, 1);
    const int32_t withThePoint = scene.Render();
    EXPECT_EQ(withThePoint - directionalOnly, 1) << "one add pass, for the cube the point light reaches";

    // At the reached face's centre the point light is 0.3 away, straight ahead of the normal:
    // x = 0.3² / 1², fall-off 1 / (1 + 25 x).
    const float point = 1.0f / (1.0f + 25.0f * 0.09f);
    struct Probe
    {
        const char* what;
        Vector3f world;
        RGB expected;
    };
    const Probe probes[] = {
        { "the reached face", Vector3f(0, 0, -0.5f), { albedo.r * (0.5f + point), albedo.g * (0.5f + point), albedo.b * (0.5f + point) } },
        { "the unreached face", Vector3f(-1.6f, 0, -0.5f), { albedo.r * 0.5f, albedo.g * 0.5f, albedo.b * 0.5f } },
    };
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.what);
        const Vector3f screen = camera.WorldToScreenPoint(p.world);
        ExpectColour(scene.At(static_cast<int>(screen.x), static_cast<int>(screen.y)), p.expected, 2);
    }
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const CapturedLog& entry : log.Entries())
        ADD_FAILURE() << entry.message;
}

// Baked probes over [0, 3]^3, each a flat green, light the renderers that sample them in place
// of the flat blue ambient: two cubes side by side inside the probes, seen from (1.5, 1.5, -3),
// under a directional light at 60 degrees; the one whose probe usage is off keeps the ambient.
TEST_P(ContentLitGLES, BakedProbesLightTheRenderersThatSampleThemInPlaceOfTheAmbient)
{
    LogCapture log;
    LitScene scene(*m_Scope->Device());
    scene.SetAmbient(RGB{ 0, 0, 1 });
    const RGB albedo{ 0.8f, 0.6f, 0.4f };
    Material* probed = scene.Standard(albedo);
    Material* unprobed = scene.Standard(albedo);
    ASSERT_NE(probed, nullptr);
    ASSERT_NE(unprobed, nullptr);

    LightProbes* probes = Object::Produce<LightProbes>();
    lightprobetest::MakeCubeGrid(*probes, 3);
    for (SphericalHarmonicsL2& sh : probes->GetBakedCoefficientsForWrite())
    {
        sh = SphericalHarmonicsL2();
        sh.AddAmbient(ColorRGBA(0, 1, 0, 1));
    }
    LightmapSettings* lightmaps = Object::Produce<LightmapSettings>();
    lightmaps->SetLightProbesID(probes->GetInstanceID());
    Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
    SetGameManager(kLightmapSettingsSlot, lightmaps);

    scene.Cube(probed, Vector3f(0.9f, 1.5f, 1.5f))->GetRendererData().node.SetLightProbeUsage(kLightProbeUsageBlendProbes);
    scene.Cube(unprobed, Vector3f(2.1f, 1.5f, 1.5f))->GetRendererData().node.SetLightProbeUsage(kLightProbeUsageOff);
    scene.AddLight(kLightDirectional, Vector3f(0, 5, 0), EulerToQuaternion(Vector3f(0, 60 * kDegrees, 0)), RGB{ 1, 1, 1 }, 10);
    Camera& camera = scene.AddCamera(Vector3f(1.5f, 1.5f, -3), Quaternionf::Identity(), kCameraClearSolidColor);
    scene.Render();

    // Each front face: albedo x (N.L = 0.5 of the white light + the probes' green or the ambient's blue).
    struct Expected
    {
        const char* what;
        Vector3f world;
        RGB colour;
    };
    const Expected expected[] = {
        { "the probe-lit cube", Vector3f(0.9f, 1.5f, 1.0f), { albedo.r * 0.5f, albedo.g * 1.5f, albedo.b * 0.5f } },
        { "the cube without probes", Vector3f(2.1f, 1.5f, 1.0f), { albedo.r * 0.5f, albedo.g * 0.5f, albedo.b * 1.5f } },
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.what);
        const Vector3f screen = camera.WorldToScreenPoint(e.world);
        ExpectColour(scene.At(static_cast<int>(screen.x), static_cast<int>(screen.y)), e.colour, 2);
    }
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    for (const CapturedLog& entry : log.Entries())
        ADD_FAILURE() << entry.message;
    SetGameManager(kLightmapSettingsSlot, previousLightmaps);
    DestroyObjectHighLevel(lightmaps, true);
    DestroyObjectHighLevel(probes, true);
}

// A camera that clears with its skybox shows the sky: the six-sided sky's face where the camera
// looks, the gradient sky's colours by the view direction's height with the sun's disc where the
// main light comes from; its own Skybox component's material or the render settings' one.
TEST_P(ContentLitGLES, ASkyboxClearShowsTheSkyColour)
{
    const char* const faces[6] = { "_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex" };
    const Color32 faceColours[6] = { Color32(255, 0, 0, 255),   Color32(0, 255, 0, 255),   Color32(0, 0, 255, 255),
                                     Color32(255, 255, 0, 255), Color32(0, 255, 255, 255), Color32(255, 0, 255, 255) };
    struct Case
    {
        const char* name;
        bool sixSided;
        Vector3f look; // Euler angles of the camera, degrees
        int face;      // six-sided: the face seen
        bool sun;
        bool fromSettings;
    };
    const Case cases[] = {
        { "six-sided, ahead (z+)", true, Vector3f(0, 0, 0), 0, false, false },
        { "six-sided, behind (z-)", true, Vector3f(0, 180, 0), 1, false, false },
        { "six-sided, right (x+)", true, Vector3f(0, 90, 0), 2, false, false },
        { "six-sided, left (x-)", true, Vector3f(0, -90, 0), 3, false, true },
        { "six-sided, up (y+)", true, Vector3f(-90, 0, 0), 4, false, false },
        { "six-sided, down (y-)", true, Vector3f(90, 0, 0), 5, false, false },
        { "gradient", false, Vector3f(0, 0, 0), -1, false, false },
        { "gradient from the render settings", false, Vector3f(0, 30, 0), -1, false, true },
        { "gradient with the sun ahead", false, Vector3f(0, 0, 0), -1, true, false },
    };
    const RGB sky{ 0, 0, 1 }, horizon{ 1, 0, 0 }, ground{ 0, 1, 0 }, sun{ 0, 1, 0 };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        LitScene scene(*m_Scope->Device());
        Material* material = nullptr;
        if (c.sixSided)
            material = scene.LoadedMaterial(kContentSixSidedSkyShaderName, [&](Material& m) {
                for (int f = 0; f < 6; ++f)
                    m.SetTexture(FastPropertyName(faces[f]), scene.Texture(faceColours[f]));
            });
        else
            material = scene.LoadedMaterial(kContentGradientSkyShaderName, [&](Material& m) {
                m.SetColor(FastPropertyName::IndexOf("_SkyColor"), ColorRGBA(sky.r, sky.g, sky.b, 1));
                m.SetColor(FastPropertyName::IndexOf("_HorizonColor"), ColorRGBA(horizon.r, horizon.g, horizon.b, 1));
                m.SetColor(FastPropertyName::IndexOf("_GroundColor"), ColorRGBA(ground.r, ground.g, ground.b, 1));
            });
        ASSERT_NE(material, nullptr);
        ASSERT_TRUE(material->GetShader()->IsSupported());
        if (c.sun)
            // Shining along -z: the sun sits straight ahead of the camera.
            scene.AddLight(kLightDirectional, Vector3f(0, 0, 0), EulerToQuaternion(Vector3f(0, 180 * kDegrees, 0)), sun, 10);
        Camera& camera = scene.AddCamera(Vector3f(0, 0, -3), EulerToQuaternion(c.look * kDegrees), kCameraClearSkybox);
        if (c.fromSettings)
        {
            scene.Settings().m_SkyboxMaterial = material;
        }
        else
        {
            Skybox* skybox = static_cast<Skybox*>(AddComponent(*camera.GetGameObjectPtr(), Skybox::GetTypeStatic()));
            skybox->SetMaterial(material);
        }
        scene.Render();

        if (c.sixSided)
        {
            const Color32& f = faceColours[c.face];
            ExpectColour(scene.At(kSize / 2, kSize / 2), RGB{ f.r / 255.0f, f.g / 255.0f, f.b / 255.0f }, 1);
        }
        else
        {
            // The centre looks at the horizon; the top and bottom rows up and down by the same
            // height of their view direction, blending towards the sky and the ground colours.
            ExpectColour(scene.At(kSize / 2, kSize / 2), c.sun ? RGB{ horizon.r + sun.r, horizon.g + sun.g, horizon.b + sun.b } : horizon, 2);
            for (int y : { kSize - 1, 0 })
            {
                const Vector3f direction = camera.ScreenPointToRay(Vector2f(kSize / 2 + 0.5f, y + 0.5f)).direction;
                const float h = std::fabs(direction.y / Magnitude(direction));
                const RGB& towards = y > 0 ? sky : ground;
                ExpectColour(scene.At(kSize / 2, y),
                             RGB{ horizon.r + (towards.r - horizon.r) * h, horizon.g + (towards.g - horizon.g) * h, horizon.b + (towards.b - horizon.b) * h }, 2);
            }
        }
        EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const CapturedLog& entry : log.Entries())
            ADD_FAILURE() << entry.message;
    }
}

// The realtime GI's environment capture draws the render settings' sky material as the cameras
// draw it: the six-sided sky face by face (capture faces x+, x-, y+, y-, z+, z- show the sky's
// "_LeftTex", "_RightTex", "_UpTex", "_DownTex", "_FrontTex", "_BackTex"), the gradient sky on
// the sphere (straight up the sky colour, straight down the ground's, the side faces' centres the
// horizon). The capture keeps linear colours; components of 0 and 1 read the same in gamma.
TEST_P(ContentLitGLES, TheGIEnvironmentCaptureDrawsTheSkyMaterial)
{
    const char* const faces[6] = { "_FrontTex", "_BackTex", "_LeftTex", "_RightTex", "_UpTex", "_DownTex" };
    const Color32 faceColours[6] = { Color32(255, 0, 0, 255),   Color32(0, 255, 0, 255),   Color32(0, 0, 255, 255),
                                     Color32(255, 255, 0, 255), Color32(0, 255, 255, 255), Color32(255, 0, 255, 255) };
    const RGB sky{ 0, 0, 1 }, horizon{ 1, 0, 0 }, ground{ 0, 1, 0 };
    constexpr int32_t n = 64; // the texel beside a face's centre looks 1/64 of the way off it
    for (const bool sixSided : { true, false })
    {
        SCOPED_TRACE(sixSided ? "six-sided" : "gradient");
        LogCapture log;
        LitScene scene(*m_Scope->Device());
        Material* material = sixSided ? scene.LoadedMaterial(kContentSixSidedSkyShaderName,
                                                             [&](Material& m) {
                                                                 for (int f = 0; f < 6; ++f)
                                                                     m.SetTexture(FastPropertyName(faces[f]), scene.Texture(faceColours[f]));
                                                             })
                                      : scene.LoadedMaterial(kContentGradientSkyShaderName, [&](Material& m) {
                                            m.SetColor(FastPropertyName::IndexOf("_SkyColor"), ColorRGBA(sky.r, sky.g, sky.b, 1));
                                            m.SetColor(FastPropertyName::IndexOf("_HorizonColor"), ColorRGBA(horizon.r, horizon.g, horizon.b, 1));
                                            m.SetColor(FastPropertyName::IndexOf("_GroundColor"), ColorRGBA(ground.r, ground.g, ground.b, 1));
                                        });
        ASSERT_NE(material, nullptr);
        scene.Settings().m_AmbientMode = 0;
        scene.Settings().m_AmbientIntensity = 1.0f;
        scene.Settings().m_SkyboxMaterial = material;
        std::vector<float> cube(static_cast<size_t>(6 * n * n * 4), -1.0f);
        // The pool may hold targets of an earlier test's device.
        GetTempRenderTextureManager().ReleaseAll();
        ASSERT_TRUE(RenderEnvironmentCubemap(n, cube.data()));
        GetTempRenderTextureManager().ReleaseAll();
        for (int f = 0; f < 6; ++f)
        {
            SCOPED_TRACE(f);
            RGB expected = horizon;
            if (sixSided)
            {
                static const int kSkyFace[6] = { 2, 3, 4, 5, 0, 1 };
                const Color32& c = faceColours[kSkyFace[f]];
                expected = RGB{ c.r / 255.0f, c.g / 255.0f, c.b / 255.0f };
            }
            else if (f == 2 || f == 3)
                expected = f == 2 ? sky : ground;
            // The texel beside the face's centre (the centre itself lies between four).
            const float* texel = cube.data() + (static_cast<size_t>(f) * n * n + (n / 2) * n + n / 2) * 4;
            EXPECT_NEAR(texel[0], expected.r, 0.06f);
            EXPECT_NEAR(texel[1], expected.g, 0.06f);
            EXPECT_NEAR(texel[2], expected.b, 0.06f);
        }
        EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        for (const CapturedLog& entry : log.Entries())
            ADD_FAILURE() << entry.message;
    }
}
