// Shadows on the OpenGL ES 3 device, headless: a camera renders cubes over a floor into a render
// texture; the floor and the cubes draw a test shader whose colour is the shadow term the lit
// passes would multiply by (the screen-space mask under a directional light, the map compared
// under a spot or point light), and every renderer casts through the content's caster pass.
#include "Tools/ContentBuilder/ContentShaders.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/RenderSettings.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shadows/ForwardShadows.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace contentshadowstests_detail
{
// The shadow term as the lit passes take it, as the fragment's grey level: the mask at the
// fragment (SHADOWS_SCREEN), the map compared at the fragment's shadow coordinate with the
// light's strength (SHADOWS_DEPTH), the cube's distance against the fragment's (SHADOWS_CUBE);
// white without shadows.
std::string ShadowTermGLSL(const std::string& sampler, const std::string& term)
{
    return "#version 300 es\n"
           "#ifdef VERTEX\n"
           "uniform highp mat4 orvex_ObjectToWorld;\n"
           "uniform highp mat4 orvex_MatrixVP;\n"
           "in highp vec4 in_POSITION0;\n"
           "out highp vec3 vs_WORLD;\n"
           "void main()\n{\n"
           "    highp vec4 world = orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0);\n"
           "    vs_WORLD = world.xyz;\n"
           "    gl_Position = orvex_MatrixVP * world;\n"
           "}\n"
           "#endif\n"
           "#ifdef FRAGMENT\n"
           "precision highp float;\n" +
           (sampler.empty() ? std::string() : "uniform highp " + sampler + " _ShadowMapTexture;\n") +
           "uniform highp vec4 _ScreenParams;\n"
           "uniform highp mat4 orvex_WorldToShadow0;\n"
           "uniform highp vec4 _LightPositionRange;\n"
           "uniform highp vec4 _LightShadowData;\n"
           "in highp vec3 vs_WORLD;\n"
           "layout(location = 0) out highp vec4 orvex_FragColor;\n"
           "void main()\n{\n"
           "    highp vec3 toLight = vs_WORLD - _LightPositionRange.xyz;\n"
           "    float term = " +
           term +
           ";\n"
           "    orvex_FragColor = vec4(term, term, term, 1.0);\n"
           "}\n"
           "#endif\n";
}

ContentShaderSource ShadowTermSource()
{
    struct Term
    {
        const char* keyword;
        const char* sampler;
        const char* term;
    };
    const Term terms[] = {
        { "", "", "1.0" },
        { "SHADOWS_SCREEN", "sampler2D", "texture(_ShadowMapTexture, gl_FragCoord.xy / _ScreenParams.xy).r" },
        { "SHADOWS_DEPTH", "sampler2DShadow", "mix(_LightShadowData.x, 1.0, textureProj(_ShadowMapTexture, orvex_WorldToShadow0 * vec4(vs_WORLD, 1.0)))" },
        { "SHADOWS_CUBE", "samplerCube",
          "length(toLight) * _LightPositionRange.w * 0.97 < texture(_ShadowMapTexture, toLight).r ? 1.0 : _LightShadowData.x" },
    };
    ContentShaderSource source;
    source.name = "Tests/Shadow Term";
    source.tags = { { "RenderType", "Opaque" } };
    ContentShaderPass pass;
    pass.name = "TERM";
    pass.cull = 0;
    for (const Term& t : terms)
    {
        ContentShaderVariant variant{ t.keyword, "vec4(1.0)" };
        variant.program = ShadowTermGLSL(t.sampler, t.term);
        pass.variants.push_back(variant);
    }
    source.passes = { pass, MakeContentShadowCasterPass() };
    return source;
}

// Shaders and materials as the player loads them: written into one file with the engine's
// writer, loaded back through the persistent manager. The loaded and the made objects are kept
// for destruction.
class LoadedAssets
{
public:
    ~LoadedAssets()
    {
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    // The loaded material of a new shader of the source (null when the load failed).
    Material* Load(const ContentShaderSource& source, const char* materialKeywords = "")
    {
        Shader* shader = MakeContentShader(source);
        Material* material = Object::Produce<Material>();
        material->SetShader(shader);
        if (materialKeywords[0] != 0)
            material->EnableKeyword(materialKeywords);
        Keep(shader);
        Keep(material);
        ObjectFileWriter writer;
        writer.AddObject(*shader, 1);
        writer.AddObject(*material, 2);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        char path[] = "/tmp/orvex-content-shadows-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return nullptr;
        close(fd);
        const bool written = WriteBytesToFile(bytes.data(), bytes.size(), core::string(path));
        InitPersistentManager();
        PersistentManager& manager = GetPersistentManager();
        const bool loaded = written && manager.LoadFileCompletely(path) == 0;
        Shader* loadedShader = PPtr<Shader>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        Material* loadedMaterial = PPtr<Material>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
        unlink(path);
        if (!loaded || loadedShader == nullptr || loadedMaterial == nullptr)
            return nullptr;
        Keep(loadedShader);
        Keep(loadedMaterial);
        return loadedMaterial;
    }
    void Keep(Object* object) { m_Objects.push_back(object->GetInstanceID()); }

private:
    std::vector<int32_t> m_Objects;
};

// Quality settings with hard shadows to 20 units, close fit, and graphics settings whose tiers
// allow cascades with the content's mask shader; both installed for the scope.
class ShadowQualityScope
{
public:
    ShadowQualityScope(Shader* maskShader, int32_t cascades)
        : m_PreviousQuality(GetGameManager(kQualitySettingsSlot)), m_PreviousGraphics(GetGameManager(kGraphicsSettingsSlot))
    {
        quality = Object::Produce<QualitySettings>();
        quality->ResetToDefaults();
        for (QualitySetting& level : quality->m_QualitySettings)
        {
            level.shadows = 1;
            level.shadowDistance = 20.0f;
            level.shadowCascades = cascades;
            level.shadowProjection = 0;
        }
        SetGameManager(kQualitySettingsSlot, quality);
        graphics = Object::Produce<GraphicsSettings>();
        graphics->ResetToDefaults();
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
        {
            graphics->GetTierSettingsForWrite(tier).useCascadedShadowMaps = true;
            graphics->GetTierSettingsForWrite(tier).renderingPath = kRenderPathForward; // vertex-lit cameras draw no shadows
        }
        BuiltinShaderSettings& mask = graphics->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows);
        mask.m_Mode = 1;
        mask.m_Shader = PPtr<Shader>(maskShader);
        SetGameManager(kGraphicsSettingsSlot, graphics);
    }
    ~ShadowQualityScope()
    {
        CleanupScreenSpaceShadowMaterial();
        SetGameManager(kGraphicsSettingsSlot, m_PreviousGraphics);
        SetGameManager(kQualitySettingsSlot, m_PreviousQuality);
        DestroyObjectHighLevel(graphics, true);
        DestroyObjectHighLevel(quality, true);
    }
    ShadowQualityScope(const ShadowQualityScope&) = delete;
    ShadowQualityScope& operator=(const ShadowQualityScope&) = delete;
    QualitySettings* quality;
    GraphicsSettings* graphics;

private:
    Object* m_PreviousQuality;
    Object* m_PreviousGraphics;
};

constexpr int kShadowTargetSize = 96;

// The rotation taking +z to the direction (up +y, or +z when looking straight up or down).
Quaternionf LookRotation(const Vector3f& forward)
{
    const Vector3f z = Normalize(forward);
    const Vector3f up = std::fabs(z.y) > 0.99f ? Vector3f(0, 0, 1) : Vector3f(0, 1, 0);
    const Vector3f x = Normalize(Cross(up, z));
    const Vector3f y = Cross(z, x);
    Matrix4x4f m;
    m.SetIdentity();
    for (int r = 0; r < 3; ++r)
    {
        m.Get(r, 0) = (&x.x)[r];
        m.Get(r, 1) = (&y.x)[r];
        m.Get(r, 2) = (&z.x)[r];
    }
    Quaternionf q;
    MatrixToQuaternion(m, q);
    return q;
}

// The scene: a camera at (0, 4, -7) looking down at (0, -1, 2), a 30 x 30 floor at y = -1 that
// does not cast, unit cubes resting 0.25 above it, one light; the render texture the camera draws.
class ShadowStage
{
public:
    explicit ShadowStage(Material* material) : m_Material(material)
    {
        target = Object::Produce<RenderTexture>();
        target->SetWidth(kShadowTargetSize);
        target->SetHeight(kShadowTargetSize);
        target->SetDepthFormat(DepthFormatFromBits(24));
        m_Made.push_back(target);
        GameObject* cameraObject = MakeObject("Camera", Vector3f(0, 4, -7));
        cameraObject->GetTransform().SetRotation(LookRotation(Vector3f(0, -5, 9)));
        camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::GetTypeStatic()));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1));
        camera->SetTargetTexture(target);
        MeshRenderer* floor = Renderer("Quad.fbx", Vector3f(0, -1, 0));
        Transform& floorTransform = floor->GetGameObject().GetTransform();
        floorTransform.SetRotation(LookRotation(Vector3f(0, -1, 0)));
        floorTransform.SetLocalScale(Vector3f(30, 30, 1));
        floor->GetRendererData().node.flags &= ~kRendererShadowCastingMask;
        floor->RefreshRenderState();
        floor->UpdateTransformInfo();
    }
    ~ShadowStage()
    {
        RenderTexture::SetActive(nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        GetCameraManager().Clear();
        GetTempRenderTextureManager().ReleaseAll();
        for (Object* o : m_Made)
            DestroyObjectHighLevel(o, true);
    }
    ShadowStage(const ShadowStage&) = delete;
    ShadowStage& operator=(const ShadowStage&) = delete;

    void Cube(const Vector3f& centre) { Renderer("Cube.fbx", centre)->UpdateTransformInfo(); }
    Light& AddLight(int32_t type, const Vector3f& position, const Vector3f& forward)
    {
        GameObject* go = MakeObject("Light", position);
        go->GetTransform().SetRotation(LookRotation(forward));
        Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
        SharedLightData& data = light->GetLightDataForWrite();
        data.m_Type = type;
        data.m_Range = 12.0f;
        data.m_SpotAngle = 100.0f;
        data.m_Shadows.m_Type = 1;
        data.m_Shadows.m_Strength = 1.0f;
        light->OnTransformChanged();
        light->Precalc();
        return *light;
    }
    // The target's pixels, RGBA32 rows from the bottom, as screen points count them.
    std::vector<uint8_t> Read(GfxDeviceGLES& device) const
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(kShadowTargetSize) * kShadowTargetSize * 4, 0);
        if (!RenderTexture::SetActive(target))
            return pixels;
        ImageReference image(kShadowTargetSize, kShadowTargetSize, kShadowTargetSize * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, kShadowTargetSize, kShadowTargetSize, 0, 0));
        return pixels;
    }
    // The red channel where the world point lands on the target; -1 outside it.
    int At(const std::vector<uint8_t>& pixels, const Vector3f& world) const
    {
        const Vector3f screen = camera->WorldToScreenPoint(world);
        const int x = static_cast<int>(screen.x), y = static_cast<int>(screen.y);
        if (x < 0 || y < 0 || x >= kShadowTargetSize || y >= kShadowTargetSize)
            return -1;
        return pixels[(static_cast<size_t>(y) * kShadowTargetSize + static_cast<size_t>(x)) * 4];
    }
    // The distance along the camera's view axis, which picks a directional light's cascade.
    float ViewDepth(const Vector3f& world) const { return -camera->GetWorldToCameraMatrix().MultiplyPoint3(world).z; }

    RenderTexture* target = nullptr;
    Camera* camera = nullptr;

private:
    GameObject* MakeObject(const char* name, const Vector3f& position)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->GetTransform().SetPosition(position);
        m_Objects.push_back(go);
        return go;
    }
    MeshRenderer* Renderer(const char* meshName, const Vector3f& position)
    {
        Mesh* mesh = MakeContentBuiltinMesh(meshName);
        m_Made.push_back(mesh);
        GameObject* go = MakeObject(meshName, position);
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m_Material, 0);
        return renderer;
    }
    Material* m_Material;
    std::vector<GameObject*> m_Objects;
    std::vector<Object*> m_Made;
};

// A render that makes the light's map, sets the shadow state of the light at that index as the
// lit passes of local lights will ask for it, then draws again with it: the forward loop keeps
// the state of its main (directional) light only.
class RenderWithLightShadows : public Camera::PerformRenderFunction
{
public:
    explicit RenderWithLightShadows(int32_t lightIndex) : m_LightIndex(lightIndex) {}
    void Perform(Camera& camera, int32_t renderPath, CullResults& results) override
    {
        Camera::DefaultPerformRenderFunction().Perform(camera, renderPath, results);
        hadShadows = SetupLightShadows(camera, results, m_LightIndex, GetGlobalShaderContext());
        Camera::DefaultPerformRenderFunction().Perform(camera, renderPath, results);
    }
    bool hadShadows = false;

private:
    int32_t m_LightIndex;
};

// The content's engine started and an OpenGL ES 3 device made the main device for each test;
// skipped without EGL.
class ContentShadowsGLES3 : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        if (!EAGLIsAvailable(&reason))
            GTEST_SKIP() << "no working EGL on this machine: " << reason;
        StartContentBuilderEngine();
        m_Scope.reset(new gfxtest::GLESLevelScope(kGLLevelES30));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 device";
        m_Previous = GetMainGfxDevice();
        SetMainGfxDevice(m_Scope->Device());
    }
    void TearDown() override
    {
        if (m_Scope != nullptr && m_Scope->Device() != nullptr)
            SetMainGfxDevice(m_Previous);
        m_Scope.reset();
    }
    std::unique_ptr<gfxtest::GLESLevelScope> m_Scope;
    GfxDevice* m_Previous = nullptr;
};
} // namespace contentshadowstests_detail

using namespace contentshadowstests_detail;

// Two cubes, one in each cascade, under a directional light shining down and to +x: their
// shadows fall on the floor to their right. The map of two cascades side by side is resolved over
// the camera's depth into the mask the floor then samples at its pixels: black in the shadows,
// white beside them; the camera's own target shows the floor where its projection puts it, so the
// target and the viewport were given back after the map and the mask took them.
TEST_F(ContentShadowsGLES3, TwoCascadesOfADirectionalLightShadowTheFloorThroughTheMask)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    LogCapture log;
    LoadedAssets assets;
    Material* maskMaterial = assets.Load(FindContentMappedShaderSource(kContentScreenSpaceShadowsShaderName));
    Material* term = assets.Load(ShadowTermSource());
    ASSERT_NE(maskMaterial, nullptr);
    ASSERT_NE(term, nullptr);
    ShadowQualityScope settings(maskMaterial->GetShader(), 2);
    ShadowStage stage(term);
    const Vector3f nearCube(0, -0.25f, -3.5f), farCube(0, -0.25f, 5.0f);
    stage.Cube(nearCube);
    stage.Cube(farCube);
    stage.AddLight(kLightDirectional, Vector3f(0, 5, 0), Vector3f(1, -1, 0));

    // Floor points 1.2 to the right of each cube lie in its shadow (it is 1.25 above the floor's
    // shadow line), 1.2 to the left and between the cubes in the light.
    struct Probe
    {
        const char* where;
        Vector3f point;
        bool shadowed;
    };
    const Probe probes[] = {
        { "near cube's shadow", Vector3f(1.2f, -1, nearCube.z), true },
        { "far cube's shadow", Vector3f(1.2f, -1, farCube.z), true },
        { "left of the near cube", Vector3f(-1.2f, -1, nearCube.z), false },
        { "left of the far cube", Vector3f(-1.2f, -1, farCube.z), false },
        { "between the cubes", Vector3f(1.2f, -1, 0.75f), false },
    };
    // The near shadow is in the first cascade, the far one in the second.
    const float split = 20.0f * settings.quality->GetCurrent().shadowCascade2Split;
    ASSERT_LT(stage.ViewDepth(probes[0].point), split - 0.5f);
    ASSERT_GT(stage.ViewDepth(probes[1].point), split + 0.5f);

    GetCameraManager().RenderOffscreenCameras();
    const std::vector<uint8_t> pixels = stage.Read(device);
    for (const Probe& p : probes)
    {
        SCOPED_TRACE(p.where);
        const int red = stage.At(pixels, p.point);
        ASSERT_GE(red, 0);
        if (p.shadowed)
            EXPECT_LE(red, 3);
        else
            EXPECT_GE(red, 252);
    }
    // The sky keeps the camera's clear colour: nothing of the shadow passes' targets shows.
    const uint8_t* corner = pixels.data() + (static_cast<size_t>(kShadowTargetSize - 1) * kShadowTargetSize) * 4;
    EXPECT_NEAR(corner[0], 64, 2);
    EXPECT_NEAR(corner[1], 128, 2);
    EXPECT_NEAR(corner[2], 191, 2);
    EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_FALSE(log.Contains("Screen-space shadows"));
}

// A spot and a point light above and to the left of a cube: its shadow falls on the floor to its
// right, where the floor compares against the light's map (depth for the spot, distances in a cube
// for the point light); beside it the floor is lit.
TEST_F(ContentShadowsGLES3, SpotAndPointLightsPlaceTheirShadows)
{
    struct Case
    {
        const char* name;
        int32_t type;
        const char* keyword;
    };
    const Case cases[] = { { "spot light", kLightSpot, "SHADOWS_DEPTH" }, { "point light", kLightPoint, "SHADOWS_CUBE" } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceGLES& device = *m_Scope->Device();
        LogCapture log;
        LoadedAssets assets;
        Material* maskMaterial = assets.Load(FindContentMappedShaderSource(kContentScreenSpaceShadowsShaderName));
        // The floor and the cube take the light's shadow variant through their material.
        Material* term = assets.Load(ShadowTermSource(), c.keyword);
        ASSERT_NE(maskMaterial, nullptr);
        ASSERT_NE(term, nullptr);
        ShadowQualityScope settings(maskMaterial->GetShader(), 1);
        ShadowStage stage(term);
        stage.Cube(Vector3f(0, -0.25f, 0));
        stage.AddLight(c.type, Vector3f(-2, 2, 0), Vector3f(1, -1, 0));
        RenderWithLightShadows perform(0);
        CullResults results;
        stage.camera->Cull(results);
        stage.camera->Render(results, GetGlobalShaderContext(), nullptr, Camera::kRenderSetViewport, &perform);
        EXPECT_TRUE(perform.hadShadows);
        const std::vector<uint8_t> pixels = stage.Read(device);
        struct Probe
        {
            const char* where;
            Vector3f point;
            bool shadowed;
        };
        const Probe probes[] = {
            { "the cube's shadow", Vector3f(1.2f, -1, 0), true },
            { "behind the shadow", Vector3f(1.2f, -1, 1.6f), false },
            { "under the light", Vector3f(-1.5f, -1, 0), false },
        };
        for (const Probe& p : probes)
        {
            SCOPED_TRACE(p.where);
            const int red = stage.At(pixels, p.point);
            ASSERT_GE(red, 0);
            if (p.shadowed)
                EXPECT_LE(red, 3);
            else
                EXPECT_GE(red, 252);
        }
        EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}

// The content's "Standard" shader on the floor and the cube, without ambient: each light's
// shadow darkens the floor through the lit pass that draws that light. The directional light is
// the base pass's main light (through the mask, soft); the spot and point lights are drawn by the
// add pass, which sets up that light's map and keywords itself. In the shadow the floor is black,
// beside it lit by the light.
TEST_F(ContentShadowsGLES3, TheStandardShadersBaseAndAddPassesTakeTheirLightsShadows)
{
    struct Case
    {
        const char* name;
        int32_t type;
        int32_t shadowType;
    };
    const Case cases[] = {
        { "directional light, soft, in the base pass", kLightDirectional, 2 },
        { "spot light in the add pass", kLightSpot, 1 },
        { "soft spot light in the add pass", kLightSpot, 2 },
        { "point light in the add pass", kLightPoint, 1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GfxDeviceGLES& device = *m_Scope->Device();
        LoadedAssets assets;
        Material* maskMaterial = assets.Load(FindContentMappedShaderSource(kContentScreenSpaceShadowsShaderName));
        Material* standard = assets.Load(FindContentMappedShaderSource("Standard"));
        ASSERT_NE(maskMaterial, nullptr);
        ASSERT_NE(standard, nullptr);
        standard->SetColor(FastPropertyName("_Color"), ColorRGBA(1, 1, 1, 1));
        Texture2D* white = Object::Produce<Texture2D>();
        white->InitTexture(1, 1, kTexFormatRGBA32, 0);
        const Color32 whitePixel(255, 255, 255, 255);
        white->SetPixels32(0, &whitePixel, 1);
        white->Apply(false, false);
        assets.Keep(white);
        standard->SetTexture(FastPropertyName("_MainTex"), white);
        ShadowQualityScope settings(maskMaterial->GetShader(), 1);
        for (QualitySetting& level : settings.quality->m_QualitySettings)
        {
            level.shadows = 2;
            level.pixelLightCount = 4;
        }
        // Black ambient: the floor in the shadow has no other light.
        RenderSettings* render = Object::Produce<RenderSettings>();
        render->ResetToDefaults();
        render->m_AmbientMode = 3;
        render->m_AmbientSkyColor = ColorRGBA(0, 0, 0, 1);
        Object* previousRender = GetGameManager(kRenderSettingsSlot);
        SetGameManager(kRenderSettingsSlot, render);
        render->ApplySettings();
        struct RestoreRender
        {
            Object* previous;
            RenderSettings* made;
            ~RestoreRender()
            {
                SetGameManager(kRenderSettingsSlot, previous);
                DestroyObjectHighLevel(made, true);
            }
        } restoreRender{ previousRender, render };
        ShadowStage stage(standard);
        stage.Cube(Vector3f(0, -0.25f, 0));
        Light& light = stage.AddLight(c.type, Vector3f(-2, 2, 0), Vector3f(1, -1, 0));
        light.GetLightDataForWrite().m_Shadows.m_Type = c.shadowType;
        light.SetColor(ColorRGBA(1, 1, 1, 1));
        light.SetIntensity(1);
        light.Precalc();
        GetCameraManager().RenderOffscreenCameras();
        const std::vector<uint8_t> pixels = stage.Read(device);
        const int shadow = stage.At(pixels, Vector3f(1.2f, -1, 0));
        const int beside = stage.At(pixels, Vector3f(1.2f, -1, 1.6f));
        ASSERT_GE(shadow, 0);
        ASSERT_GE(beside, 0);
        EXPECT_LE(shadow, 3);
        EXPECT_GE(beside, 20) << "the floor beside the shadow is lit";
        EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    }
}
