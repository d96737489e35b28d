// Reflection probes and projectors on a real OpenGL ES 3 device, through the camera manager's
// off-screen step as a frame runs it: a projector's material lands where its frustum meets a
// receiver and nowhere else; a realtime probe renders the coloured scene around it into its
// cubemap, which a renderer inside the probe's box then samples as "orvex_SpecCube0".
#include "Tools/ContentBuilder/ContentShaders.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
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
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace probesglestests_detail
{
ContentShaderProperty ColourProperty(const char* name, float r, float g, float b, float a, int type = 0)
{
    ContentShaderProperty p;
    p.name = name;
    p.description = name;
    p.type = type;
    p.value[0] = r, p.value[1] = g, p.value[2] = b, p.value[3] = a;
    return p;
}

// The projector's material: its colour wherever the fragment lies inside the projector's
// frustum (0 <= u, v <= w and between the planes), blended by an alpha that is 0 outside.
ContentShaderSource ProjectedColourSource()
{
    ContentShaderSource source;
    source.name = "Test/Projected Colour";
    source.properties = { ColourProperty("_Color", 1, 1, 1, 1) };
    source.projectorCoordinates = true;
    ContentShaderPass pass;
    pass.name = "PROJECTED";
    pass.zWrite = 0;
    pass.zTest = 4; // less or equal: the receiver's own depth
    pass.cull = 0;
    pass.srcBlend = 5;
    pass.destBlend = 10;
    pass.variants = { { "", "vec4(_Color.rgb, _Color.a * step(0.0, projector.x) * step(projector.x, projector.w) * step(0.0, projector.y) * "
                            "step(projector.y, projector.w) * step(0.0, projectorClip) * step(projectorClip, 1.0))" } };
    source.passes.push_back(pass);
    return source;
}

// A renderer that shows its first reflection probe's cubemap (top level) in one direction.
ContentShaderSource ProbeCubeSource()
{
    ContentShaderSource source;
    source.name = "Test/Reflection Probe Sample";
    source.properties = { ColourProperty("_Direction", 0, 0, 1, 0, 1) };
    source.builtinUniforms = "uniform lowp samplerCube orvex_SpecCube0;\n";
    ContentShaderPass pass;
    pass.name = "SAMPLE";
    pass.cull = 0;
    pass.variants = { { "", "vec4(TEXCUBELOD(orvex_SpecCube0, _Direction.xyz, 0.0).rgb, 1.0)" } };
    source.passes.push_back(pass);
    return source;
}

// Shaders and materials written into one file with the engine's writer and loaded back as the
// player loads them; the loaded shaders are found by name through a shader name map installed
// for the scope (the blit and cube shaders the refresh uses among them).
class LoadedContent
{
public:
    LoadedContent() : m_PreviousMapper(GetGameManager(kScriptMapperSlot)) {}
    ~LoadedContent()
    {
        RenderTexture::SetActive(nullptr);
        GetTempRenderTextureManager().ReleaseAll();
        CleanupBlitMaterials();
        SetGameManager(kScriptMapperSlot, m_PreviousMapper);
        for (auto it = m_Objects.rbegin(); it != m_Objects.rend(); ++it)
            if (Object* object = Object::IDToPointer(*it))
                DestroyObjectHighLevel(object, true);
    }
    LoadedContent(const LoadedContent&) = delete;
    LoadedContent& operator=(const LoadedContent&) = delete;

    // Adds a shader (to the name map once loaded) and returns its index.
    size_t AddShader(const ContentShaderSource& source)
    {
        m_ShaderNames.push_back(source.name);
        m_Made.push_back(Keep(MakeContentShader(source)));
        return m_Made.size() - 1;
    }
    // A material of shader index with colour (or vector) properties set.
    size_t AddMaterial(size_t shader, const std::vector<std::pair<const char*, ColorRGBA>>& values)
    {
        Material* material = Keep(Object::Produce<Material>());
        material->SetShader(static_cast<Shader*>(m_Made[shader]));
        for (const auto& [name, value] : values)
            material->GetSavedProperties().m_Colors[FastPropertyName::IndexOf(name)] = value;
        m_Made.push_back(material);
        return m_Made.size() - 1;
    }
    // Writes and loads everything added; true when every object came back.
    bool Load()
    {
        ObjectFileWriter writer;
        for (size_t i = 0; i < m_Made.size(); ++i)
            writer.AddObject(*m_Made[i], static_cast<int64_t>(i + 1));
        dynamic_array<uint8_t> bytes(kMemTempAlloc);
        writer.Write(bytes);
        char path[] = "/tmp/orvex-probes-content-XXXXXX";
        const int fd = mkstemp(path);
        if (fd < 0)
            return false;
        close(fd);
        const bool written = WriteBytesToFile(bytes.data(), bytes.size(), core::string(path));
        InitPersistentManager();
        PersistentManager& manager = GetPersistentManager();
        const bool loaded = written && manager.LoadFileCompletely(path) == 0;
        ScriptMapper* mapper = Keep(Object::Produce<ScriptMapper>());
        for (size_t i = 0; i < m_Made.size(); ++i)
        {
            Object* object = Object::IDToPointer(manager.GetInstanceIDFromPathAndLocalID(path, static_cast<int64_t>(i + 1)));
            m_Loaded.push_back(object);
            if (object != nullptr)
                m_Objects.push_back(object->GetInstanceID());
            if (i < m_ShaderNames.size() && object != nullptr)
                mapper->AddShader(static_cast<Shader*>(object), core::string(m_ShaderNames[i].c_str()));
        }
        unlink(path);
        SetGameManager(kScriptMapperSlot, mapper);
        for (Object* object : m_Loaded)
            if (object == nullptr)
                return false;
        return loaded;
    }
    Material* LoadedMaterial(size_t index) const { return dynamic_pptr_cast<Material>(m_Loaded[index]); }

    template<class T>
    T* Keep(T* object)
    {
        m_Objects.push_back(object->GetInstanceID());
        return object;
    }

private:
    Object* m_PreviousMapper;
    std::vector<std::string> m_ShaderNames; // shaders come first among the made objects
    std::vector<Object*> m_Made;
    std::vector<Object*> m_Loaded;
    std::vector<int32_t> m_Objects;
};

// The content's engine and an OpenGL ES 3 device for each test, realtime probes on in the
// quality level; skipped without EGL.
class ProbesAndProjectorsGLES3 : public testing::Test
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
        m_PreviousDevice = GetMainGfxDevice();
        SetMainGfxDevice(m_Scope->Device());
        m_Quality = Object::Produce<QualitySettings>();
        m_Quality->ResetToDefaults();
        for (QualitySetting& level : m_Quality->m_QualitySettings)
            level.realtimeReflectionProbes = true;
        m_PreviousQuality = GetGameManager(kQualitySettingsSlot);
        SetGameManager(kQualitySettingsSlot, m_Quality);
    }
    void TearDown() override
    {
        if (m_Scope == nullptr || m_Scope->Device() == nullptr)
            return;
        RenderTexture::SetActive(nullptr);
        for (auto it = m_GameObjects.rbegin(); it != m_GameObjects.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        GetCameraManager().Clear();
        if (ReflectionProbeManager* probes = GetReflectionProbeManager())
            probes->PurgeRenderTargets(true);
        for (Object* object : m_Objects)
            DestroyObjectHighLevel(object, true);
        SetGameManager(kQualitySettingsSlot, m_PreviousQuality);
        DestroyObjectHighLevel(m_Quality, true);
        SetMainGfxDevice(m_PreviousDevice);
        m_Scope.reset();
    }

    GameObject* MakeObject(const char* name, const Vector3f& position, const Vector3f& scale = Vector3f(1, 1, 1))
    {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        m_GameObjects.push_back(go);
        go->GetTransform().SetPosition(position);
        go->GetTransform().SetLocalScale(scale);
        return go;
    }
    GameObject* MeshObject(const char* meshName, Material* material, const Vector3f& position, const Vector3f& scale, uint32_t layer = 0)
    {
        Mesh* mesh = MakeContentBuiltinMesh(meshName);
        m_Objects.push_back(mesh);
        GameObject* go = MakeObject(meshName, position, scale);
        go->SetLayer(layer);
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(material, 0);
        renderer->UpdateTransformInfo();
        return go;
    }
    // An off-screen camera at position looking along +z into a new square render texture.
    Camera* MakeCamera(const Vector3f& position, int size, const ColorRGBA& clear)
    {
        RenderTexture* target = Object::Produce<RenderTexture>();
        target->SetWidth(size);
        target->SetHeight(size);
        target->SetDepthFormat(DepthFormatFromBits(24));
        m_Objects.push_back(target);
        Camera* camera = static_cast<Camera*>(AddComponent(*MakeObject("Camera", position), Camera::GetTypeStatic()));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(clear);
        camera->SetTargetTexture(target);
        return camera;
    }
    // A realtime probe of 16 texels a side on go (left inactive), refreshed by script in one
    // go, clearing to clear; the caller sets what else it needs, then activates go.
    ReflectionProbe* AddRealtimeProbe(GameObject& go, const ColorRGBA& clear)
    {
        go.Deactivate(0);
        ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(go, ReflectionProbe::GetTypeStatic()));
        probe->m_Mode = ReflectionProbe::kModeRealtime;
        probe->m_RefreshMode = ReflectionProbe::kRefreshViaScripting;
        probe->m_TimeSlicingMode = ReflectionProbe::kNoTimeSlicing;
        probe->m_Resolution = 16;
        probe->m_HDR = false;
        probe->m_ClearFlags = kCameraClearSolidColor;
        probe->m_BackGroundColor = clear;
        return probe;
    }
    struct RedBlueTexels
    {
        int pureRed = 0, pureBlue = 0, mixed = 0;
    };
    // Reads one level (and face) of a probe texture drawn in red and blue only: every texel must
    // be written (no green clear, red plus blue well above black); counts the pure and mixed ones.
    RedBlueTexels ReadRedBlueLevel(RenderTexture* texture, int level, int face, int size)
    {
        RedBlueTexels counts;
        EXPECT_TRUE(RenderTexture::SetActive(texture, level, face));
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
        ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(m_Scope->Device()->ReadPixelsToImage(image, 0, 0, size, size, 0, 0));
        for (int i = 0; i < size * size; ++i)
        {
            const uint8_t* p = &pixels[static_cast<size_t>(i) * 4];
            EXPECT_LT(p[1], 8) << "no clear colour and nothing else at texel " << i;
            EXPECT_GT(p[0] + p[2], 200) << "every texel written, texel " << i;
            counts.pureRed += p[0] > 250 && p[2] < 5;
            counts.pureBlue += p[2] > 250 && p[0] < 5;
            counts.mixed += p[0] > 40 && p[2] > 40;
        }
        return counts;
    }
    // The camera's target, RGBA32 rows from the bottom.
    std::vector<uint8_t> ReadTarget(Camera& camera, int size)
    {
        RenderTexture* target = dynamic_pptr_cast<RenderTexture>(camera.GetTargetTexture());
        EXPECT_TRUE(RenderTexture::SetActive(target));
        std::vector<uint8_t> pixels(static_cast<size_t>(size) * static_cast<size_t>(size) * 4, 0);
        ImageReference image(size, size, size * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(m_Scope->Device()->ReadPixelsToImage(image, 0, 0, size, size, 0, 0));
        return pixels;
    }

    std::unique_ptr<gfxtest::GLESLevelScope> m_Scope;

private:
    GfxDevice* m_PreviousDevice = nullptr;
    QualitySettings* m_Quality = nullptr;
    Object* m_PreviousQuality = nullptr;
    std::vector<GameObject*> m_GameObjects;
    std::vector<Object*> m_Objects;
};

struct ExpectedPixel
{
    const char* where;
    int x, y;
    int rgb[3];
};

void ExpectPixels(const std::vector<uint8_t>& pixels, int size, const std::vector<ExpectedPixel>& expected)
{
    for (const ExpectedPixel& e : expected)
    {
        SCOPED_TRACE(e.where);
        const uint8_t* p = pixels.data() + (static_cast<size_t>(e.y) * size + e.x) * 4;
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(p[c], e.rgb[c], 2) << "channel " << c;
    }
}
} // namespace probesglestests_detail

using namespace probesglestests_detail;

// An orthographic camera sees [-2, 2] x [-2, 2] on 64 x 64 pixels (16 to a unit). Two unlit
// quads at z 0: a grey one over x in [-2, 0] and a white one over x in [0.5, 2]. An
// orthographic projector at (-1, 0, -3) looking along +z with half size 0.5 casts green over
// [-1.5, -0.5] x [-0.5, 0.5] of the grey quad; the white quad lies outside its frustum.
TEST_F(ProbesAndProjectorsGLES3, AProjectorsMaterialCoversItsFootprintOnlyOnTheReceiversInItsFrustum)
{
    LogCapture log;
    LoadedContent content;
    const size_t unlit = content.AddShader(FindContentMappedShaderSource("Orvex/Unlit Colour"));
    const size_t projected = content.AddShader(ProjectedColourSource());
    const size_t grey = content.AddMaterial(unlit, { { "_Color", ColorRGBA(0.5f, 0.5f, 0.5f, 1) } });
    const size_t white = content.AddMaterial(unlit, { { "_Color", ColorRGBA(1, 1, 1, 1) } });
    const size_t green = content.AddMaterial(projected, { { "_Color", ColorRGBA(0, 1, 0, 1) } });
    ASSERT_TRUE(content.Load());
    ASSERT_EQ(content.LoadedMaterial(green)->GetActualRenderQueue(), 2000);

    constexpr int kSize = 64;
    Camera* camera = MakeCamera(Vector3f(0, 0, -5), kSize, ColorRGBA(0, 0, 0, 1));
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(2.0f);
    MeshObject("Quad.fbx", content.LoadedMaterial(grey), Vector3f(-1, 0, 0), Vector3f(2, 4, 1));
    MeshObject("Quad.fbx", content.LoadedMaterial(white), Vector3f(1.25f, 0, 0), Vector3f(1.5f, 4, 1));
    GameObject* projectorObject = MakeObject("Projector", Vector3f(-1, 0, -3));
    projectorObject->Deactivate(0);
    Projector* projector = static_cast<Projector*>(AddComponent(*projectorObject, Projector::GetTypeStatic()));
    projector->m_Orthographic = true;
    projector->m_OrthographicSize = 0.5f;
    projector->m_AspectRatio = 1.0f;
    projector->m_NearClipPlane = 0.1f;
    projector->m_FarClipPlane = 10.0f;
    projector->m_Material = PPtr<Material>(content.LoadedMaterial(green));
    projectorObject->Activate();
    ASSERT_EQ(GetCameraManager().GetProjectors().size(), 1u);
    EXPECT_EQ(GetCameraManager().GetProjectors()[0].first, 2501) << "a geometry-queue material draws after the geometry";

    GetCameraManager().RenderOffscreenCameras();
    const std::vector<uint8_t> pixels = ReadTarget(*camera, kSize);
    // Pixel x covers world x in [x / 16 - 2, (x + 1) / 16 - 2].
    ExpectPixels(pixels, kSize,
                 {
                     { "the footprint's centre", 16, 32, { 0, 255, 0 } },
                     { "inside the footprint near its corner", 9, 25, { 0, 255, 0 } },
                     { "the grey receiver left of the footprint", 4, 32, { 128, 128, 128 } },
                     { "the grey receiver above the footprint", 16, 44, { 128, 128, 128 } },
                     { "the grey receiver just right of the footprint", 26, 32, { 128, 128, 128 } },
                     { "the white renderer outside the frustum", 50, 32, { 255, 255, 255 } },
                     { "the clear colour between the quads", 36, 32, { 0, 0, 0 } },
                 });
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// Two realtime probes, refreshed in one frame, each see their own clear colour all round and a
// blue wall filling their +z face. Quads inside each probe's box, on a layer the probes do not
// render, sample the cubemap of the probe they are in towards +z or -z; a camera at (0, 0, -6)
// looks at them. The first frame renders the camera before the probes refresh (the black
// default); the second shows each quad its own probe.
TEST_F(ProbesAndProjectorsGLES3, RealtimeProbesRenderTheSceneThatRenderersInTheirBoxesSampleAsTheirSpecularCube)
{
    LogCapture log;
    LoadedContent content;
    for (const char* name : { "Hidden/BlitCopy", "Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy" })
        content.AddShader(FindContentMappedShaderSource(name));
    const size_t unlit = content.AddShader(FindContentMappedShaderSource("Orvex/Unlit Colour"));
    const size_t sampler = content.AddShader(ProbeCubeSource());
    const size_t blue = content.AddMaterial(unlit, { { "_Color", ColorRGBA(0, 0, 1, 1) } });
    const size_t towardsWall = content.AddMaterial(sampler, { { "_Direction", ColorRGBA(0, 0, 1, 0) } });
    const size_t awayFromWall = content.AddMaterial(sampler, { { "_Direction", ColorRGBA(0, 0, -1, 0) } });
    ASSERT_TRUE(content.Load());

    constexpr uint32_t kSampleLayer = 8;
    constexpr int kSize = 64;
    Camera* camera = MakeCamera(Vector3f(0, 0, -6), kSize, ColorRGBA(1, 1, 1, 1));
    MeshObject("Quad.fbx", content.LoadedMaterial(blue), Vector3f(0, 0, 5), Vector3f(16, 16, 1));
    const Vector3f quad(0.8f, 0.8f, 1);
    MeshObject("Quad.fbx", content.LoadedMaterial(awayFromWall), Vector3f(-2.5f, -0.6f, 0), quad, kSampleLayer);
    MeshObject("Quad.fbx", content.LoadedMaterial(towardsWall), Vector3f(-2.5f, 0.6f, 0), quad, kSampleLayer);
    MeshObject("Quad.fbx", content.LoadedMaterial(awayFromWall), Vector3f(2.5f, 0, 0), quad, kSampleLayer);

    auto addProbe = [&](const char* name, float x, const ColorRGBA& clear) {
        GameObject* go = MakeObject(name, Vector3f(x, 0, 0));
        ReflectionProbe* probe = AddRealtimeProbe(*go, clear);
        probe->m_BoxSize = Vector3f(4, 4, 4);
        probe->m_CullingMask = ~(1u << kSampleLayer);
        go->Activate();
        probe->RequestRefresh();
        return probe;
    };
    ReflectionProbe* left = addProbe("Left probe", -2.5f, ColorRGBA(1.0f, 0.5f, 0.25f, 0.0f));
    ReflectionProbe* right = addProbe("Right probe", 2.5f, ColorRGBA(0.5f, 0.0f, 1.0f, 0.0f));

    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(left->IsRealtimeCubemapValid()) << "the refresh ran after the off-screen cameras";
    ASSERT_TRUE(right->IsRealtimeCubemapValid());
    const std::vector<uint8_t> before = ReadTarget(*camera, kSize);
    GetCameraManager().RenderOffscreenCameras();
    const std::vector<uint8_t> after = ReadTarget(*camera, kSize);

    // Under the camera's 60-degree view x -2.5 and 2.5 fall on pixels 9 and 55, y -0.6 and 0.6 on
    // rows 26 and 37 (each quad some 7 pixels wide).
    ExpectPixels(before, kSize, { { "towards the wall, before the refresh showed", 9, 37, { 0, 0, 0 } } });
    ExpectPixels(after, kSize,
                 {
                     { "left probe, towards the wall: the blue wall", 9, 37, { 0, 0, 255 } },
                     { "left probe, away from the wall: its clear colour", 9, 26, { 255, 128, 64 } },
                     { "right probe, away from the wall: its own clear colour", 55, 32, { 128, 0, 255 } },
                     { "the blue wall behind the quads", 32, 56, { 0, 0, 255 } },
                 });
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A realtime card probe captures a red half and a blue half of the scene in front of it. Its
// texture's top level holds the capture; every level below it holds the convolved capture
// (written, and mixing the two halves the more the smaller it gets), not what the texture was
// made with.
TEST_F(ProbesAndProjectorsGLES3, ACardProbesTextureHoldsItsCaptureAndItsConvolutionInEveryLevel)
{
    LogCapture log;
    LoadedContent content;
    for (const char* name : { "Hidden/BlitCopy", "Hidden/CardBlend", "Hidden/CardBlur", "Hidden/CardCopy" })
        content.AddShader(FindContentMappedShaderSource(name));
    const size_t unlit = content.AddShader(FindContentMappedShaderSource("Orvex/Unlit Colour"));
    const size_t red = content.AddMaterial(unlit, { { "_Color", ColorRGBA(1, 0, 0, 1) } });
    const size_t blue = content.AddMaterial(unlit, { { "_Color", ColorRGBA(0, 0, 1, 1) } });
    ASSERT_TRUE(content.Load());

    // Turned half round: the probe looks back along -z from just behind itself, towards +z,
    // where the halves meet at x = 0 over its view of [-1, 1] x [-1, 1].
    MeshObject("Quad.fbx", content.LoadedMaterial(red), Vector3f(-1, 0, 3), Vector3f(2, 4, 1));
    MeshObject("Quad.fbx", content.LoadedMaterial(blue), Vector3f(1, 0, 3), Vector3f(2, 4, 1));
    GameObject* go = MakeObject("Card probe", Vector3f(0, 0, 0));
    go->GetTransform().SetRotation(Quaternionf(0, 1, 0, 0)); // half a turn about y
    ReflectionProbe* probe = AddRealtimeProbe(*go, ColorRGBA(0, 1, 0, 1));
    probe->m_Type = ReflectionProbe::kTypeCard;
    go->Activate();
    probe->RequestRefresh();
    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(probe->IsRealtimeCubemapValid());
    RenderTexture* texture = probe->GetRealtimeCubemap();
    ASSERT_NE(texture, nullptr);
    ASSERT_EQ(texture->GetDimension(), kTexDim2D);
    ASSERT_TRUE(texture->HasMipMap());

    for (int level = 0, size = 16; size >= 1; ++level, size /= 2)
    {
        SCOPED_TRACE(testing::Message() << "level " << level);
        const auto [pureRed, pureBlue, mixed] = ReadRedBlueLevel(texture, level, -1, size);
        if (level == 0)
        {
            EXPECT_EQ(pureRed, 128) << "the capture itself";
            EXPECT_EQ(pureBlue, 128);
        }
        // Level 1 stands for the smoothest surfaces and stays nearly as sharp as the capture;
        // from level 2 on the blur reaches across the meeting line, and the last texel is a
        // mixture of both halves.
        if (size <= 4)
        {
            EXPECT_GT(mixed, 0) << "the convolution mixes the halves";
        }
        if (size == 1)
        {
            EXPECT_EQ(mixed, 1);
        }
    }
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}

// A realtime cube probe in a red clear colour with a blue wall filling its +z face: every level
// of every face of its cubemap is written; the top level shows the wall on +z and the red on -z
// as rendered, and the convolution reaches across the faces, so the smallest level of +z holds
// red as well.
TEST_F(ProbesAndProjectorsGLES3, ACubeProbesCubemapHoldsItsFacesAndTheirConvolutionInEveryLevel)
{
    LogCapture log;
    LoadedContent content;
    for (const char* name : { "Hidden/BlitCopy", "Hidden/CubeBlend", "Hidden/CubeBlur", "Hidden/CubeCopy" })
        content.AddShader(FindContentMappedShaderSource(name));
    const size_t unlit = content.AddShader(FindContentMappedShaderSource("Orvex/Unlit Colour"));
    const size_t blue = content.AddMaterial(unlit, { { "_Color", ColorRGBA(0, 0, 1, 1) } });
    ASSERT_TRUE(content.Load());

    MeshObject("Quad.fbx", content.LoadedMaterial(blue), Vector3f(0, 0, 5), Vector3f(16, 16, 1));
    GameObject* go = MakeObject("Cube probe", Vector3f(0, 0, 0));
    ReflectionProbe* probe = AddRealtimeProbe(*go, ColorRGBA(1, 0, 0, 1));
    go->Activate();
    probe->RequestRefresh();
    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(probe->IsRealtimeCubemapValid());
    RenderTexture* cubemap = probe->GetRealtimeCubemap();
    ASSERT_NE(cubemap, nullptr);
    ASSERT_EQ(cubemap->GetDimension(), kTexDimCube);
    ASSERT_TRUE(cubemap->HasMipMap());

    for (int face = 0; face < 6; ++face)
        for (int level = 0, size = 16; size >= 1; ++level, size /= 2)
        {
            SCOPED_TRACE(testing::Message() << "face " << face << " level " << level);
            const auto [pureRed, pureBlue, mixed] = ReadRedBlueLevel(cubemap, level, face, size);
            const int texels = size * size;
            if (face == 4 && level == 0)
            {
                EXPECT_EQ(pureBlue, texels) << "the wall";
            }
            if (face == 4 && size == 1)
            {
                EXPECT_EQ(mixed, 1) << "the clear colour of the faces round it blurred in";
            }
            if (face == 5)
            {
                EXPECT_EQ(pureRed, texels) << "-z looks away from the wall, at every level";
            }
        }
    RenderTexture::SetActive(nullptr);
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
}
