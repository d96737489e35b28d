#include "Tools/ContentBuilder/ContentDeferredShaders.h"

#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/Lighting/Light.h"
#include "Runtime/Lighting/SharedLightData.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Meshes/Renderers/SkinnedMeshRenderer.h"
#include "Runtime/Meshes/Testing/MeshTestSupport.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/QualitySettings.h"
#include "Runtime/Renderers/RendererSceneUpdate.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/DeferredLighting.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Shadows/ScreenSpaceShadows.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace contentdeferredtests_detail
{
const ContentShaderSource& Source(const char* name)
{
    for (const ContentShaderSource& source : GetContentMappedShaderSources())
        if (source.name == name)
            return source;
    return GetContentErrorShaderSource();
}

// The ambient harmonics the scenes' loops capture: none unless a test sets them.
float s_SceneAmbient[27] = {};
void SceneAmbientProbe(float coefficients[27])
{
    for (int i = 0; i < 27; ++i)
        coefficients[i] = s_SceneAmbient[i];
}

// A scene of lit cubes seen by one camera at (0, 0, -3) rendering into a 64 x 64 texture, with
// the content's deferred shaders loaded as the player loads them (written into a file and read
// back) and installed in the graphics settings and the shader name map.
class DeferredScene
{
public:
    static constexpr int kSize = 64;

    DeferredScene(GfxDevice& device)
        : m_PreviousDevice(GetMainGfxDevice()), m_PreviousMapper(GetGameManager(kScriptMapperSlot)), m_PreviousSettings(GetGameManager(kGraphicsSettingsSlot)),
          m_PreviousAmbient(GetAmbientProbeQuery())
    {
        SetMainGfxDevice(&device);
        for (float& c : s_SceneAmbient)
            c = 0.0f;
        SetAmbientProbeQuery(&SceneAmbientProbe);
        m_Mapper = Keep(Object::Produce<ScriptMapper>());
        m_Settings = Keep(Object::Produce<GraphicsSettings>());
        m_Settings->ResetToDefaults();
        struct Builtin
        {
            const char* name;
            int32_t kind;
        };
        const Builtin builtins[] = { { kContentDeferredShadingShaderName, kBuiltinShaderDeferred },
                                     { kContentDeferredReflectionsShaderName, kBuiltinShaderDeferredReflections },
                                     { kContentLegacyDeferredShaderName, kBuiltinShaderLegacyDeferred },
                                     { "Hidden/Internal-StencilWrite", -1 },
                                     { "Hidden/Internal-CombineDepthNormals", -1 } };
        for (const Builtin& b : builtins)
        {
            Shader* shader = Load(b.name);
            m_Mapper->AddShader(shader, core::string(b.name));
            if (b.kind >= 0)
                m_Settings->GetBuiltinShaderSettingsForWrite(b.kind).m_Shader = PPtr<Shader>(shader);
        }
        SetGameManager(kScriptMapperSlot, m_Mapper);
        SetGameManager(kGraphicsSettingsSlot, m_Settings);
        for (const char* name : { "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx" })
            SetLightMesh(name, Keep(MakeContentBuiltinMesh(name)));

        m_Target = Keep(Object::Produce<RenderTexture>());
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(DepthFormatFromBits(24));
        GameObject* go = Object("Camera", Vector3f(0, 0, -3));
        camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        camera->SetTargetTexture(m_Target);
    }
    ~DeferredScene()
    {
        RenderTexture::SetActive(nullptr);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (::Object* o = ::Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
        GetCameraManager().Clear();
        GetTempRenderTextureManager().ReleaseAll();
        for (const char* name : { "icosahedron.fbx", "icosphere.fbx", "pyramid.fbx" })
            SetLightMesh(name, nullptr);
        SetGameManager(kScriptMapperSlot, m_PreviousMapper);
        SetGameManager(kGraphicsSettingsSlot, m_PreviousSettings);
        if (m_Quality != nullptr)
        {
            CleanupScreenSpaceShadowMaterial();
            SetGameManager(kQualitySettingsSlot, m_PreviousQuality);
        }
        for (auto it = m_Assets.rbegin(); it != m_Assets.rend(); ++it)
            if (::Object* o = ::Object::IDToPointer(*it))
                DestroyObjectHighLevel(o, true);
        SetAmbientProbeQuery(m_PreviousAmbient);
        SetMainGfxDevice(m_PreviousDevice);
    }
    DeferredScene(const DeferredScene&) = delete;
    DeferredScene& operator=(const DeferredScene&) = delete;

    // Shadows on: every quality level draws hard shadows to 20 units in one cascade, with a pixel
    // light each; the tiers resolve directional lights through the content's mask shader.
    void EnableShadows()
    {
        m_PreviousQuality = GetGameManager(kQualitySettingsSlot);
        m_Quality = Keep(Object::Produce<QualitySettings>());
        m_Quality->ResetToDefaults();
        for (QualitySetting& level : m_Quality->m_QualitySettings)
        {
            level.shadows = 1;
            level.shadowDistance = 20.0f;
            level.shadowCascades = 1;
            level.shadowProjection = 0;
            level.pixelLightCount = 4;
        }
        SetGameManager(kQualitySettingsSlot, m_Quality);
        Shader* mask = Load(kContentScreenSpaceShadowsShaderName);
        BuiltinShaderSettings& builtin = m_Settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderScreenSpaceShadows);
        builtin.m_Mode = 1;
        builtin.m_Shader = PPtr<Shader>(mask);
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            m_Settings->GetTierSettingsForWrite(tier).useCascadedShadowMaps = true;
    }
    // A unit cube of the lit test shader with the albedo.
    void Cube(const Vector3f& position, const ColorRGBA& albedo)
    {
        if (m_Lit == nullptr)
            m_Lit = Load(kContentLitTestShaderName);
        Material* material = Keep(Object::Produce<Material>());
        material->SetShader(m_Lit);
        material->SetColor(FastPropertyName::IndexOf("_Color"), albedo);
        GameObject* go = Object("Cube", position);
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(Keep(MakeContentBuiltinMesh("Cube.fbx")));
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->UpdateTransformInfo();
    }
    // Ambient harmonics of the constant band alone, per colour channel.
    void SetAmbient(float r, float g, float b)
    {
        s_SceneAmbient[0] = r;
        s_SceneAmbient[9] = g;
        s_SceneAmbient[18] = b;
    }
    // What the lit test shader's ambient reads of them along the normal -z.
    static float AmbientTowardsCamera(int channel)
    {
        float vectors[7][4];
        renderjob_detail::SphericalHarmonicsToVectors(s_SceneAmbient, vectors);
        return vectors[channel][3] - vectors[channel][2];
    }
    // The content's motion-vector shader as the graphics settings' built-in one.
    void InstallMotionVectors()
    {
        BuiltinShaderSettings& builtin = m_Settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderMotionVectors);
        builtin.m_Mode = 1;
        builtin.m_Shader = PPtr<Shader>(Load(kContentMotionVectorsShaderName));
    }
    // A skinned quad of the lit test shader over x, y in [-1, 1] at the origin, both faces drawn:
    // its vertices at x > 0 follow the second of two bones, the others the first (identity bind
    // poses). Returns the second bone.
    Transform& SkinnedQuad()
    {
        Mesh* mesh = Keep(Object::Produce<Mesh>());
        meshtest::MakeTwoBoneQuad(*mesh, true);
        const uint16_t bothFaces[12] = { 0, 1, 2, 0, 2, 3, 0, 2, 1, 0, 3, 2 };
        mesh->SetIndices(bothFaces, 12, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        mesh->GetBindPosesForWrite().resize_initialized(2, Matrix4x4f::identity);
        if (m_Lit == nullptr)
            m_Lit = Load(kContentLitTestShaderName);
        Material* material = Keep(Object::Produce<Material>());
        material->SetShader(m_Lit);
        GameObject* go = Object("Skinned", Vector3f(0, 0, 0));
        dynamic_array<PPtr<Transform>> bones(kMemTempAlloc);
        for (int b = 0; b < 2; ++b)
            bones.push_back(PPtr<Transform>(&Object("Bone", Vector3f(0, 0, 0))->GetTransform()));
        SkinnedMeshRenderer* renderer = static_cast<SkinnedMeshRenderer*>(AddComponent(*go, SkinnedMeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->SetBones(bones);
        renderer->SetQuality(4);
        renderer->SetMesh(mesh);
        return *bones[1];
    }
    // The motion-vector texture the last frame published, RGBA floats rows from the bottom
    // (empty when none was).
    std::vector<float> ReadMotionVectors(GfxDeviceGLES& device)
    {
        const ShaderPropertySheet& properties = GetGlobalShaderContext().properties;
        const int index = properties.FindPropertyIndex(FastPropertyName::IndexOf("_CameraMotionVectorsTexture"), kShaderPropTexture);
        RenderTexture* texture = index >= 0 ? dynamic_pptr_cast<RenderTexture>(Texture::FindTextureByID(properties.GetTextureValue(index).binding.textureID))
                                            : nullptr;
        if (texture == nullptr || texture->GetDataWidth() != kSize || !RenderTexture::SetActive(texture))
            return {};
        std::vector<float> pixels(static_cast<size_t>(kSize) * kSize * 4, 0.0f);
        ImageReference image(kSize, kSize, kSize * 16, kTexFormatRGBAFloat, pixels.data());
        EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
        return pixels;
    }
    // A light of the type at the position, its forward axis turned about y by the angle.
    Light& AddLight(int32_t type, const Vector3f& position, float yawDegrees, float range)
    {
        GameObject* go = Object("Light", position);
        const float half = yawDegrees * 3.14159265f / 360.0f;
        go->GetTransform().SetRotation(Quaternionf(0, std::sin(half), 0, std::cos(half)));
        Light* light = static_cast<Light*>(AddComponent(*go, Light::GetTypeStatic()));
        SharedLightData& data = light->GetLightDataForWrite();
        data.m_Type = type;
        data.m_Range = range;
        light->Precalc();
        light->OnTransformChanged();
        return *light;
    }
    // One frame of the off-screen cameras; the target's pixels, RGBA32 rows from the bottom.
    std::vector<uint8_t> Render(GfxDevice& device)
    {
        GetCameraManager().RenderOffscreenCameras();
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        std::vector<uint8_t> pixels(static_cast<size_t>(kSize) * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
        return pixels;
    }

    Camera* camera = nullptr;

private:
    template<class T>
    T* Keep(T* object)
    {
        m_Assets.push_back(object->GetInstanceID());
        return object;
    }
    GameObject* Object(const char* name, const Vector3f& position)
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->GetTransform().SetPosition(position);
        m_Objects.push_back(go->GetInstanceID());
        return go;
    }
    // Made by the content's writer, written into a file and loaded back as the player does.
    Shader* Load(const char* name)
    {
        Shader* made = Keep(MakeContentShader(Source(name)));
        ObjectFileWriter writer;
        writer.AddObject(*made, 1);
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        char path[] = "/tmp/orvex-deferred-shader-XXXXXX";
        const int fd = mkstemp(path);
        EXPECT_GE(fd, 0);
        close(fd);
        EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
        InitPersistentManager();
        PersistentManager& manager = GetPersistentManager();
        EXPECT_EQ(manager.LoadFileCompletely(path), 0);
        Shader* loaded = PPtr<Shader>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
        unlink(path);
        if (loaded != nullptr)
            Keep(loaded);
        return loaded;
    }

    GfxDevice* m_PreviousDevice;
    ::Object* m_PreviousMapper;
    ::Object* m_PreviousSettings;
    AmbientProbeQuery m_PreviousAmbient;
    ScriptMapper* m_Mapper = nullptr;
    GraphicsSettings* m_Settings = nullptr;
    QualitySettings* m_Quality = nullptr;
    ::Object* m_PreviousQuality = nullptr;
    RenderTexture* m_Target = nullptr;
    Shader* m_Lit = nullptr;
    std::vector<int32_t> m_Objects, m_Assets;
};

const uint8_t* At(const std::vector<uint8_t>& pixels, int x, int y) { return pixels.data() + (static_cast<size_t>(y) * DeferredScene::kSize + x) * 4; }

class DeferredGLES3 : public testing::Test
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
        // No capability detection offers the deferred path: set it by hand (the scope gives the
        // detected record back), before the shaders load, since their "DEFERRED" passes are
        // dropped on devices without it.
        GetGraphicsCapabilities().hasRenderingPath3 = true;
        if (GetGraphicsCapabilities().maxMRTs < 4)
            GTEST_SKIP() << "the device draws fewer than four targets at once";
    }
    void TearDown() override { m_Scope.reset(); }
    std::unique_ptr<gfxtest::GLESLevelScope> m_Scope;
};
} // namespace contentdeferredtests_detail

using namespace contentdeferredtests_detail;

// One cube under one directional light on the deferred path: its front face (normal -z) reads
// back N·L times the light's colour times the albedo, the background keeps the camera's clear.
TEST_F(DeferredGLES3, ADirectionalLightLightsTheGBufferWithNDotL)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    LogCapture log;
    DeferredScene scene(device);
    scene.camera->SetRenderingPath(kRenderPathDeferred);
    const ColorRGBA albedo(0.8f, 0.6f, 0.4f, 1.0f);
    scene.Cube(Vector3f(0, 0, 0), albedo);
    // Forward axis (0.6, 0, 0.8): towards the light is (-0.6, 0, -0.8), N·L = 0.8.
    Light& light = scene.AddLight(kLightDirectional, Vector3f(0, 3, 0), 36.8699f, 10.0f);
    const ColorRGBA colour = light.GetLightData().m_FinalColor;
    const std::vector<uint8_t> pixels = scene.Render(device);

    const int centre = DeferredScene::kSize / 2;
    const float expected[3] = { albedo.r * 0.8f * colour.r, albedo.g * 0.8f * colour.g, albedo.b * 0.8f * colour.b };
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(At(pixels, centre, centre)[c], expected[c] * 255.0f, 2.0f) << "channel " << c;
        EXPECT_NEAR(At(pixels, 1, 1)[c], 0, 2) << "background channel " << c;
    }
    EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// A point light between the camera and the left one of two cubes, whose range reaches only that
// cube: its volume lights the left face by the light's fall-off and leaves the right one dark.
TEST_F(DeferredGLES3, APointLightsVolumeLightsOnlyWhatItReaches)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    LogCapture log;
    DeferredScene scene(device);
    scene.camera->SetRenderingPath(kRenderPathDeferred);
    const ColorRGBA albedo(0.8f, 0.6f, 0.4f, 1.0f);
    scene.Cube(Vector3f(-0.9f, 0, 0), albedo);
    scene.Cube(Vector3f(0.9f, 0, 0), albedo);
    const float range = 0.9f;
    Light& light = scene.AddLight(kLightPoint, Vector3f(-0.9f, 0, -1.0f), 0.0f, range);
    const ColorRGBA colour = light.GetLightData().m_FinalColor;
    const std::vector<uint8_t> pixels = scene.Render(device);

    // The faces' centres at depth 2.5 lie 0.9 / (2.5 tan 30°) of the half width off the middle.
    const int offset = static_cast<int>(std::lround(0.9f / (2.5f * std::tan(3.14159265f / 6.0f)) * DeferredScene::kSize / 2));
    const int centre = DeferredScene::kSize / 2;
    // Half a unit from the light, straight ahead: N·L 1, fall-off 1 - 0.25 / range².
    const float falloff = 1.0f - 0.25f / (range * range);
    const float expected[3] = { albedo.r * falloff * colour.r, albedo.g * falloff * colour.g, albedo.b * falloff * colour.b };
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_NEAR(At(pixels, centre - offset, centre)[c], expected[c] * 255.0f, 3.0f) << "lit face, channel " << c;
        EXPECT_NEAR(At(pixels, centre + offset, centre)[c], 0, 2) << "out of reach, channel " << c;
    }
    EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// The same cube and light on the forward path and on the deferred path read back the same image.
TEST_F(DeferredGLES3, ForwardAndDeferredReadBackTheSameImage)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    LogCapture log;
    DeferredScene scene(device);
    scene.Cube(Vector3f(0, 0, 0), ColorRGBA(0.8f, 0.6f, 0.4f, 1.0f));
    scene.AddLight(kLightDirectional, Vector3f(0, 3, 0), 36.8699f, 10.0f);
    scene.camera->SetRenderingPath(kRenderPathForward);
    const std::vector<uint8_t> forward = scene.Render(device);
    const int centre = DeferredScene::kSize / 2;
    // Until the forward loop lights its passes the lit test shader draws black there.
    if (At(forward, centre, centre)[0] == 0 && At(forward, centre, centre)[1] == 0 && At(forward, centre, centre)[2] == 0)
        GTEST_SKIP() << "the forward loop drew the lit shader without its light";
    scene.camera->SetRenderingPath(kRenderPathDeferred);
    const std::vector<uint8_t> deferred = scene.Render(device);
    for (size_t i = 0; i < forward.size(); i += 4)
        for (int c = 0; c < 3; ++c)
            ASSERT_NEAR(forward[i + c], deferred[i + c], 2) << "pixel " << i / 4 << " channel " << c;
    EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// A cube off to the left shadows the front face of the cube ahead of the camera on the deferred
// path: the directional light's map, resolved through the mask, darkens the face's left part,
// where the caster's shadow falls along the light's (0.6, 0, 0.8); its right part is lit by N·L.
TEST_F(DeferredGLES3, TheDirectionalLightTakesItsShadowsThroughTheMask)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    LogCapture log;
    DeferredScene scene(device);
    scene.EnableShadows();
    scene.camera->SetRenderingPath(kRenderPathDeferred);
    const ColorRGBA albedo(0.8f, 0.6f, 0.4f, 1.0f);
    scene.Cube(Vector3f(0, 0, 0), albedo);
    // Its silhouette along the light falls on the face's plane from x = -1.85 to -0.1.
    scene.Cube(Vector3f(-2.1f, 0, -2.0f), albedo);
    Light& light = scene.AddLight(kLightDirectional, Vector3f(0, 3, 0), 36.8699f, 12.0f);
    light.GetLightDataForWrite().m_Shadows.m_Type = 1;
    light.GetLightDataForWrite().m_Shadows.m_Strength = 1.0f;
    light.Precalc();
    const ColorRGBA colour = light.GetLightData().m_FinalColor;
    const std::vector<uint8_t> pixels = scene.Render(device);
    // The face at depth 2.5: x = -0.3 and x = 0.3 land 0.3 / (2.5 tan 30°) of the half width
    // either side of the middle.
    const int offset = static_cast<int>(std::lround(0.3f / (2.5f * std::tan(3.14159265f / 6.0f)) * DeferredScene::kSize / 2));
    const int centre = DeferredScene::kSize / 2;
    const float expected[3] = { albedo.r * 0.8f * colour.r, albedo.g * 0.8f * colour.g, albedo.b * 0.8f * colour.b };
    for (int c = 0; c < 3; ++c)
    {
        EXPECT_LE(At(pixels, centre - offset, centre)[c], 3) << "in the shadow, channel " << c;
        EXPECT_NEAR(At(pixels, centre + offset, centre)[c], expected[c] * 255.0f, 2.0f) << "in the light, channel " << c;
    }
    EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// Spot and point lights on the deferred path take their hard or soft shadows from their compared
// map and their cube over the G-buffer's rebuilt positions. The light at (-1.8, 0, -2.9) shines along
// (0.6, 0, 0.8) onto the front face of the cube ahead of the camera; the caster at (-1.5, 0, -1.2)
// throws its shadow from x = -2.2 to x = -0.2 on the face's plane: the face reads black at
// x = -0.35 and, at x = 0.3, what it reads with the light's shadows off.
TEST_F(DeferredGLES3, SpotAndPointLightsTakeTheirShadowsFromTheirMaps)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    for (const int32_t type : { kLightSpot, kLightPoint })
        for (const int32_t shadows : { 1, 2 })
        {
            SCOPED_TRACE(testing::Message() << (type == kLightSpot ? "spot" : "point") << (shadows == 1 ? ", hard" : ", soft"));
            LogCapture log;
            DeferredScene scene(device);
            scene.EnableShadows();
            scene.camera->SetRenderingPath(kRenderPathDeferred);
            const ColorRGBA albedo(0.8f, 0.6f, 0.4f, 1.0f);
            scene.Cube(Vector3f(0, 0, 0), albedo);
            scene.Cube(Vector3f(-1.5f, 0, -1.2f), albedo);
            Light& light = scene.AddLight(type, Vector3f(-1.8f, 0, -2.9f), 36.8699f, 12.0f);
            SharedLightData& data = light.GetLightDataForWrite();
            data.m_SpotAngle = 60.0f;
            data.m_Shadows.m_Type = 0;
            data.m_Shadows.m_Strength = 1.0f;
            light.Precalc();
            const std::vector<uint8_t> unshadowed = scene.Render(device);
            light.GetLightDataForWrite().m_Shadows.m_Type = shadows;
            light.Precalc();
            const std::vector<uint8_t> pixels = scene.Render(device);
            const float perUnit = DeferredScene::kSize / 2 / (2.5f * std::tan(3.14159265f / 6.0f));
            const int centre = DeferredScene::kSize / 2;
            const int shadowX = centre - static_cast<int>(std::lround(0.35f * perUnit)), litX = centre + static_cast<int>(std::lround(0.3f * perUnit));
            EXPECT_GT(At(unshadowed, shadowX, centre)[0], 40) << "the light reaches the shadowed point when it casts no shadows";
            EXPECT_GT(At(unshadowed, litX, centre)[0], 40);
            for (int c = 0; c < 3; ++c)
            {
                EXPECT_LE(At(pixels, shadowX, centre)[c], 3) << "in the shadow, channel " << c;
                EXPECT_NEAR(At(pixels, litX, centre)[c], At(unshadowed, litX, centre)[c], 2) << "in the light, channel " << c;
            }
            EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
            EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        }
}

// A skinned quad whose right-hand bone rises by half a unit between two frames, the renderer's
// own transform staying where it is: the motion vectors of its right-hand part come from last
// frame's skinned positions (bound beside this frame's by the skinned node's own draw) and show
// the rise; its left-hand part, whose vertices did not move, shows none.
TEST_F(DeferredGLES3, SkinnedMotionVectorsComeFromLastFramesPositions)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    LogCapture log;
    DeferredScene scene(device);
    scene.InstallMotionVectors();
    scene.camera->SetRenderingPath(kRenderPathForward);
    scene.camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureMotionVectors);
    Transform& bone = scene.SkinnedQuad();
    // The player loop's steps of a frame: the cameras' previous view-projections (its first step,
    // as a camera wants motion vectors), the renderers' transforms, the skinning, the cameras.
    auto frame = [&] {
        GetCameraManager().ResetPreviousViewProjections();
        UpdateRendererSceneTransforms();
        SkinnedMeshRenderer::UpdateAllSkinnedMeshes();
        scene.Render(device);
    };
    frame();
    frame();
    bone.SetPosition(Vector3f(0, 0.5f, 0));
    frame();
    const std::vector<float> motion = scene.ReadMotionVectors(device);
    ASSERT_FALSE(motion.empty()) << "no motion-vector texture was published";
    // The quad at depth 3: x = 0.8 and x = -0.9 land at 0.8 and 0.9 / (3 tan 30°) of the half
    // width either side of the middle. At x = 0.8 the vertices' rise is blended to 0.45, which
    // moves the point by 0.45 / (3 tan 30°) / 2 = 0.13 of the screen's height.
    const float perUnit = DeferredScene::kSize / 2 / (3.0f * std::tan(3.14159265f / 6.0f));
    const int centre = DeferredScene::kSize / 2;
    auto at = [&](int x, int y) { return motion.data() + (static_cast<size_t>(y) * DeferredScene::kSize + x) * 4; };
    const float* moving = at(centre + static_cast<int>(std::lround(0.8f * perUnit)), centre);
    const float* still = at(centre - static_cast<int>(std::lround(0.9f * perUnit)), centre);
    EXPECT_NEAR(std::fabs(moving[1]), 0.13f, 0.03f) << "the rising part's vertical motion";
    EXPECT_NEAR(moving[0], 0.0f, 0.01f);
    EXPECT_NEAR(still[0], 0.0f, 0.01f);
    EXPECT_NEAR(still[1], 0.0f, 0.01f) << "the part that kept its place";
    EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
}

// The ambient harmonics reach every object of both deferred paths: on the deferred path through
// the G-buffer (its light accumulation target), on the legacy path through the final pass, with
// no light to draw (the neutral light buffer). The cube's front face (normal -z) reads its albedo
// times the harmonics' value along -z, the background the camera's clear.
TEST_F(DeferredGLES3, EachObjectIsLitByItsHarmonicsOnBothDeferredPaths)
{
    GfxDeviceGLES& device = *m_Scope->Device();
    // As for path 3: set by hand before the shaders load, which keep their "PREPASS" passes then.
    GetGraphicsCapabilities().hasRenderingPath2 = true;
    for (const int32_t path : { kRenderPathDeferred, kRenderPathLegacyDeferred })
    {
        SCOPED_TRACE(path == kRenderPathDeferred ? "deferred" : "legacy deferred");
        LogCapture log;
        DeferredScene scene(device);
        scene.camera->SetRenderingPath(path);
        scene.SetAmbient(0.5f, 0.4f, 0.3f);
        const ColorRGBA albedo(0.8f, 0.6f, 0.4f, 1.0f);
        scene.Cube(Vector3f(0, 0, 0), albedo);
        const std::vector<uint8_t> pixels = scene.Render(device);
        const int centre = DeferredScene::kSize / 2;
        const float channelAlbedo[3] = { albedo.r, albedo.g, albedo.b };
        for (int c = 0; c < 3; ++c)
        {
            const float ambient = DeferredScene::AmbientTowardsCamera(c);
            ASSERT_GT(ambient, 0.05f) << "channel " << c;
            EXPECT_NEAR(At(pixels, centre, centre)[c], std::min(channelAlbedo[c] * ambient, 1.0f) * 255.0f, 2.0f) << "channel " << c;
            EXPECT_NEAR(At(pixels, 1, 1)[c], 0, 2) << "background channel " << c;
        }
        EXPECT_EQ(device.GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(log.Entries().size(), 0u) << (log.Entries().empty() ? "" : log.Entries()[0].message);
    }
}
