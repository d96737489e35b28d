#include "Tools/ContentBuilder/ContentShaders.h"

#include "Runtime/Camera/Blit.h"
#include "Runtime/Camera/Camera.h"
#include "Runtime/Camera/CameraManager.h"
#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/Halo.h"
#include "Runtime/Camera/ImageFilters.h"
#include "Runtime/Camera/LensFlare.h"
#include "Runtime/GfxDevice/GfxDeviceSetup.h"
#include "Runtime/GfxDevice/GpuProgram.h"
#include "Runtime/GfxDevice/Testing/GLESLevelScope.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Meshes/Renderers/ImmediateDraws.h"
#include "Runtime/Meshes/Renderers/MeshFilter.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/SortingGroup.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/Serialize/ObjectFileWriter.h"
#include "Runtime/Serialize/PersistentManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Shading/ScriptMapper.h"
#include "Runtime/Shading/Shader.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Textures/BuiltinTextures.h"
#include "Runtime/Textures/Cubemap.h"
#include "Runtime/Textures/Texture2D.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/UI/Canvas.h"
#include "Runtime/UI/CanvasMaterials.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Tools/ContentBuilder/ContentBuilder.h"
#include "Tools/ContentBuilder/ContentMeshes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unistd.h>

namespace contentshaderstests_detail
{
// The shader and a material of it as the player loads them: written into one file with the
// engine's writer (the material's reference to the shader a file-local one), loaded from it by the
// persistent manager, awoken.
struct LoadedFromFile
{
    Shader* shader = nullptr;
    Material* material = nullptr;
};
LoadedFromFile LoadFromFile(Shader& made, Material& madeMaterial)
{
    ObjectFileWriter writer;
    writer.AddObject(made, 1);
    writer.AddObject(madeMaterial, 2);
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    writer.Write(bytes);
    char path[] = "/tmp/orvex-content-shader-XXXXXX";
    const int fd = mkstemp(path);
    EXPECT_GE(fd, 0);
    close(fd);
    EXPECT_TRUE(WriteBytesToFile(bytes.data(), bytes.size(), core::string(path)));
    InitPersistentManager();
    PersistentManager& manager = GetPersistentManager();
    EXPECT_EQ(manager.LoadFileCompletely(path), 0);
    LoadedFromFile loaded;
    loaded.shader = PPtr<Shader>(manager.GetInstanceIDFromPathAndLocalID(path, 1));
    loaded.material = PPtr<Material>(manager.GetInstanceIDFromPathAndLocalID(path, 2));
    unlink(path);
    return loaded;
}

// A square colour surface and a 24-bit depth surface of that side, made the render targets.
void BindNewSurfaces(GfxDeviceGLES& device, int side, RenderSurfaceBase*& color, RenderSurfaceBase*& depth)
{
    color = device.CreateColorSurface(device.CreateTextureID(), side, side, 1, 1, kTexDim2D, 0, 0);
    depth = device.CreateDepthSurface(0, side, side, 1, kTexDim2D, kDepthFormat24, 0);
    RenderTargetBinding target;
    target.color[0] = color;
    target.colorCount = 1;
    target.depth = depth;
    device.SetRenderTargets(target);
}

// The back buffer made the render target again, then the surfaces of BindNewSurfaces destroyed.
void UnbindNewSurfaces(GfxDeviceGLES& device, RenderSurfaceBase* color, RenderSurfaceBase* depth)
{
    RenderTargetBinding back;
    back.color[0] = device.GetBackBufferColor();
    back.colorCount = 1;
    back.depth = device.GetBackBufferDepth();
    device.SetRenderTargets(back);
    device.DestroySurface(color);
    device.DestroySurface(depth);
}

std::vector<uint8_t> DrawAndRead(GfxDeviceGLES& device, Material& material)
{
    const int32_t channels = material.SetPass(0, GetGlobalShaderContext(), 0);
    const float black[4] = { 0, 0, 0, 0 };
    device.Clear(7, black, 1.0f, 0);
    gfxtest::DrawFullScreenQuad(device, static_cast<uint32_t>(channels));
    std::vector<uint8_t> pixel(4, 0);
    ImageReference image;
    image.format = 4; // RGBA32
    image.width = image.height = 1;
    image.rowBytes = 4;
    image.pixels = pixel.data();
    EXPECT_TRUE(device.ReadPixelsToImage(image, 1, 1, 1, 1, 0, 0));
    return pixel;
}

// A content shader (by default "Hidden/BlitCopy"), stored and loaded as the player loads it, in a
// shader name map installed for the scope, with the main device set to the device given.
class LoadedBlitCopy
{
public:
    explicit LoadedBlitCopy(GfxDevice& device, const char* name = "Hidden/BlitCopy")
        : m_PreviousDevice(GetMainGfxDevice()), m_PreviousMapper(GetGameManager(kScriptMapperSlot))
    {
        SetMainGfxDevice(&device);
        m_Made = MakeContentShader(FindContentMappedShaderSource(name));
        m_MadeMaterial = Object::Produce<Material>();
        m_MadeMaterial->SetShader(m_Made);
        m_Loaded = LoadFromFile(*m_Made, *m_MadeMaterial);
        m_Mapper = Object::Produce<ScriptMapper>();
        if (m_Loaded.shader != nullptr)
            m_Mapper->AddShader(m_Loaded.shader, core::string(name));
        SetGameManager(kScriptMapperSlot, m_Mapper);
    }
    ~LoadedBlitCopy()
    {
        RenderTexture::SetActive(nullptr);
        GetTempRenderTextureManager().ReleaseAll();
        CleanupBlitMaterials();
        SetGameManager(kScriptMapperSlot, m_PreviousMapper);
        for (Object* object : std::initializer_list<Object*>{ m_Mapper, m_Loaded.material, m_Loaded.shader, m_MadeMaterial, m_Made })
            if (object != nullptr)
                DestroyObjectHighLevel(object, true);
        SetMainGfxDevice(m_PreviousDevice);
    }
    LoadedBlitCopy(const LoadedBlitCopy&) = delete;
    LoadedBlitCopy& operator=(const LoadedBlitCopy&) = delete;
    Shader* GetShader() const { return m_Loaded.shader; }

private:
    GfxDevice* m_PreviousDevice;
    Object* m_PreviousMapper;
    Shader* m_Made = nullptr;
    Material* m_MadeMaterial = nullptr;
    LoadedFromFile m_Loaded;
    ScriptMapper* m_Mapper = nullptr;
};
// Every RGBA32 pixel's red, green and blue within the tolerance.
void ExpectEveryPixel(const std::vector<uint8_t>& pixels, int r, int g, int b, int tolerance)
{
    for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
    {
        SCOPED_TRACE(testing::Message() << "pixel " << i / 4);
        EXPECT_NEAR(pixels[i + 0], r, tolerance);
        EXPECT_NEAR(pixels[i + 1], g, tolerance);
        EXPECT_NEAR(pixels[i + 2], b, tolerance);
    }
}

// A camera on its own game object that clears a new 4 x 4 render texture to the colour.
Camera* MakeClearingCamera(const ColorRGBA& colour, RenderTexture*& target, GameObject*& go)
{
    target = Object::Produce<RenderTexture>();
    target->SetWidth(4);
    target->SetHeight(4);
    go = CreateGameObject("Camera", "Transform", nullptr);
    Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(colour);
    camera->SetTargetTexture(target);
    return camera;
}

// Undoes MakeClearingCamera: the back buffer active again, the camera and its target gone.
void DestroyClearingCamera(GameObject* go, RenderTexture* target)
{
    RenderTexture::SetActive(nullptr);
    DestroyObjectHighLevel(go, true);
    GetCameraManager().Clear();
    DestroyObjectHighLevel(target, true);
}

// Graphics settings whose every tier allows HDR, installed until the scope ends.
class HDRGraphicsSettings
{
public:
    HDRGraphicsSettings() : m_Previous(GetGameManager(kGraphicsSettingsSlot)), m_Settings(Object::Produce<GraphicsSettings>())
    {
        m_Settings->ResetToDefaults();
        for (int32_t tier = 0; tier < GraphicsSettings::kTierCount; ++tier)
            m_Settings->GetTierSettingsForWrite(tier).useHDR = true;
        SetGameManager(kGraphicsSettingsSlot, m_Settings);
    }
    ~HDRGraphicsSettings()
    {
        SetGameManager(kGraphicsSettingsSlot, m_Previous);
        DestroyObjectHighLevel(m_Settings, true);
    }
    HDRGraphicsSettings(const HDRGraphicsSettings&) = delete;
    HDRGraphicsSettings& operator=(const HDRGraphicsSettings&) = delete;

private:
    Object* m_Previous;
    GraphicsSettings* m_Settings;
};

// The content's engine started and an OpenGL ES 3 device made for each test; skipped without EGL.
class ContentShadersGLES3 : public testing::Test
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
    }
    void TearDown() override { m_Scope.reset(); }
    // The active target's pixels, RGBA32 rows from the bottom.
    static std::vector<uint8_t> ReadActive(GfxDeviceGLES& device, int width, int height)
    {
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4, 0);
        ImageReference image(width, height, width * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, width, height, 0, 0));
        return pixels;
    }
    std::unique_ptr<gfxtest::GLESLevelScope> m_Scope;
};
} // namespace contentshaderstests_detail

using namespace contentshaderstests_detail;

TEST(ContentShaders, TheGLSLOfEachDialectKeepsItsStagesApart)
{
    const ContentShaderSource& standard = FindContentMappedShaderSource("Standard");
    for (bool es3 : { true, false })
    {
        SCOPED_TRACE(es3 ? "ES 3" : "ES 2");
        const std::string text = MakeContentShaderGLSL(standard, standard.passes[0].variants[0], es3);
        EXPECT_EQ(text.rfind(es3 ? "#version 300 es\n" : "#version 100\n", 0), 0u);
        const std::string vertex = ExtractIfdefBlocks("VERTEX", text, nullptr);
        const std::string fragment = ExtractIfdefBlocks("FRAGMENT", text, nullptr);
        EXPECT_NE(vertex.find(es3 ? "in_POSITION0" : "_glesVertex"), std::string::npos);
        EXPECT_NE(vertex.find("orvex_MatrixVP"), std::string::npos);
        EXPECT_EQ(fragment.find("orvex_MatrixVP"), std::string::npos);
        EXPECT_NE(fragment.find("_Color * TEX2D(_MainTex, uv)"), std::string::npos);
    }
}

// The unlit colour shader, made by the content builder, and a material of it, stored in a file and
// loaded from it, draw a quad over the whole target with the material's colour, and with
// "_EMISSION" enabled with its emission colour; on OpenGL ES 3 and on the ES 2 level of the same
// context.
TEST(ContentShaders, TheUnlitShaderDrawsTheMaterialsColourAndItsEmissionVariant)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    StartContentBuilderEngine();
    struct Case
    {
        const char* what;
        int level;
    };
    for (const Case& c : { Case{ "ES 2", kGLLevelES20 }, Case{ "ES 3", kGLLevelES30 } })
    {
        SCOPED_TRACE(c.what);
        gfxtest::GLESLevelScope scope(c.level);
        GfxDeviceGLES* device = scope.Device();
        ASSERT_NE(device, nullptr);
        GfxDevice* previous = GetMainGfxDevice();
        SetMainGfxDevice(device);
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        BindNewSurfaces(*device, 4, color, depth);
        gfxtest::SetPlainDrawState(*device, true);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);

        LogCapture log;
        Shader* made = MakeContentShader(FindContentMappedShaderSource("Orvex/Unlit Colour"));
        Material* madeMaterial = Object::Produce<Material>();
        madeMaterial->SetShader(made);
        madeMaterial->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = ColorRGBA(1, 0, 0, 1);
        const LoadedFromFile loaded = LoadFromFile(*made, *madeMaterial);
        Shader* shader = loaded.shader;
        Material* material = loaded.material;
        ASSERT_NE(shader, nullptr);
        ASSERT_NE(material, nullptr);
        ASSERT_TRUE(shader->IsSupported()) << (log.Entries().empty() ? "" : log.Entries()[0].message);
        EXPECT_EQ(shader->GetShaderName(), "Orvex/Unlit Colour");
        EXPECT_EQ(material->GetShader(), shader) << "the stored reference names the stored shader";

        EXPECT_EQ(DrawAndRead(*device, *material), std::vector<uint8_t>({ 255, 0, 0, 255 }));
        material->EnableKeyword("_EMISSION");
        EXPECT_EQ(DrawAndRead(*device, *material), std::vector<uint8_t>({ 0, 255, 0, 255 }));
        material->DisableKeyword("_EMISSION");
        material->SetColor(FastPropertyName::IndexOf("_Color"), ColorRGBA(0, 0, 1, 1));
        EXPECT_EQ(DrawAndRead(*device, *material), std::vector<uint8_t>({ 0, 0, 255, 255 }));
        EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;

        DestroyObjectHighLevel(material, true);
        DestroyObjectHighLevel(shader, true);
        DestroyObjectHighLevel(madeMaterial, true);
        DestroyObjectHighLevel(made, true);
        SetMainGfxDevice(previous);
        LogCapture destroyingTheActiveTarget;
        device->DestroySurface(color);
        device->DestroySurface(depth);
    }
}

// A shader's programs and render states belong to the device they were made on: a main device
// destroyed with its context, then a second one on a new context, draws the same material in its
// colour without GL errors (programs and state objects of the first device are not reused).
TEST(ContentShaders, AMaterialDrawsOnASecondDeviceAfterTheFirstWentWithItsContext)
{
    std::string reason;
    if (!EAGLIsAvailable(&reason))
        GTEST_SKIP() << "no working EGL on this machine: " << reason;
    StartContentBuilderEngine();
    GfxDevice* previous = GetMainGfxDevice();
    LogCapture log;
    Shader* made = MakeContentShader(FindContentMappedShaderSource("Orvex/Unlit Colour"));
    Material* madeMaterial = Object::Produce<Material>();
    madeMaterial->SetShader(made);
    madeMaterial->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = ColorRGBA(1, 0, 0, 1);
    const LoadedFromFile loaded = LoadFromFile(*made, *madeMaterial);
    ASSERT_NE(loaded.material, nullptr);
    gfxtest::SelectedAPI() = 3;
    GetGfxDeviceSetupServices().selectedRenderingAPI = &gfxtest::SelectedAPIHook;
    for (const char* round : { "first device", "second device" })
    {
        SCOPED_TRACE(round);
        EAGLContext* context = EAGLCreateContext(kEAGLRenderingAPIOpenGLES3);
        ASSERT_TRUE(context != nullptr && EAGLSetCurrentContext(context));
        GfxDeviceGLES* device = nullptr;
        {
            ConsoleCapture quiet;
            device = static_cast<GfxDeviceGLES*>(CreateMainGfxDevice(0));
        }
        ASSERT_NE(device, nullptr);
        RenderSurfaceBase* color = nullptr;
        RenderSurfaceBase* depth = nullptr;
        BindNewSurfaces(*device, 4, color, depth);
        gfxtest::SetPlainDrawState(*device, true);
        Matrix4x4f identity;
        identity.SetIdentity();
        device->SetWorldMatrix(identity);
        EXPECT_EQ(DrawAndRead(*device, *loaded.material), std::vector<uint8_t>({ 255, 0, 0, 255 }));
        EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        UnbindNewSurfaces(*device, color, depth);
        DestroyMainGfxDevice();
        EAGLDestroyContext(context);
    }
    GetGfxDeviceSetupServices().selectedRenderingAPI = nullptr;
    EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;
    for (Object* object : std::initializer_list<Object*>{ loaded.material, loaded.shader, madeMaterial, made })
        DestroyObjectHighLevel(object, true);
    SetMainGfxDevice(previous);
}

namespace contentshaderstests_detail
{
// Sprites drawn by a camera at (0, 0, -3) into a 128 x 128 render texture with the sprites'
// default shader, from point-sampled textures at 32 pixels per unit.
class ContentSpritesGLES3 : public ContentShadersGLES3
{
protected:
    static constexpr int kSize = 128;
    void SetUp() override
    {
        ContentShadersGLES3::SetUp();
        if (IsSkipped())
            return;
        m_Previous = GetMainGfxDevice();
        SetMainGfxDevice(m_Scope->Device());
        m_Target = Object::Produce<RenderTexture>();
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(DepthFormatFromBits(24));
        m_Made.push_back(m_Target);
        Shader* shader = MakeContentShader(FindContentMappedShaderSource(kContentSpritesShaderName));
        Material* source = Object::Produce<Material>();
        source->SetShader(shader);
        const LoadedFromFile loaded = LoadFromFile(*shader, *source);
        m_Made.insert(m_Made.end(), { loaded.material, loaded.shader, source, shader });
        m_Material = loaded.material;
        ASSERT_NE(m_Material, nullptr);
    }
    void TearDown() override
    {
        if (m_Scope != nullptr && m_Scope->Device() != nullptr)
        {
            RenderTexture::SetActive(nullptr);
            for (GameObject* go : m_Objects)
                DestroyObjectHighLevel(go, true);
            GetCameraManager().Clear();
            for (Object* o : m_Made)
                DestroyObjectHighLevel(o, true);
            SetMainGfxDevice(m_Previous);
        }
        ContentShadersGLES3::TearDown();
    }
    // A texture of w x h texels coloured by texel, point sampled.
    Texture2D* MakeTexture(int w, int h, Color32 (*colour)(int x, int y, int w, int h))
    {
        Texture2D* t = Object::Produce<Texture2D>();
        t->InitTexture(w, h, kTexFormatRGBA32, 0);
        std::vector<Color32> pixels;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                pixels.push_back(colour(x, y, w, h));
        t->SetPixels32(0, pixels.data(), pixels.size());
        t->GetSettingsForWrite().m_FilterMode = 0;
        t->Apply(false, false);
        m_Made.push_back(t);
        return t;
    }
    GameObject* MakeObject(const Vector3f& position, GameObject* parent)
    {
        GameObject* go = CreateGameObject("sprite", "Transform", nullptr);
        if (parent != nullptr)
            go->GetTransform().SetParent(&parent->GetTransform());
        else
            m_Objects.push_back(go);
        go->GetTransform().SetPosition(position);
        return go;
    }
    SpriteRenderer* AddSprite(Texture2D* t, const Vector4f& border, const Vector3f& position, int32_t drawMode, const Vector2f& size,
                              GameObject* parent = nullptr)
    {
        Sprite* s = Object::Produce<Sprite>();
        s->Initialize(t, Rectf(0, 0, static_cast<float>(t->GetDataWidth()), static_cast<float>(t->GetDataHeight())), Vector2f(0.5f, 0.5f), 0, 0,
                      border, false, 32, -1.0f, nullptr);
        m_Made.push_back(s);
        GameObject* go = MakeObject(position, parent);
        SpriteRenderer* r = static_cast<SpriteRenderer*>(AddComponent(*go, SpriteRenderer::GetTypeStatic()));
        r->SetMaterialCount(1);
        r->SetMaterial(m_Material, 0);
        r->SetSprite(s);
        r->SetDrawMode(drawMode);
        r->SetSize(size);
        r->UpdateTransformInfo();
        return r;
    }
    Camera* AddCamera()
    {
        GameObject* go = MakeObject(Vector3f(0, 0, -3), nullptr);
        Camera* camera = static_cast<Camera*>(AddComponent(*go, Camera::GetTypeStatic()));
        camera->SetClearFlags(kCameraClearSolidColor);
        camera->SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1));
        camera->SetTargetTexture(m_Target);
        return camera;
    }
    std::vector<uint8_t> RenderAndRead()
    {
        GetCameraManager().RenderOffscreenCameras();
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        return ReadActive(*m_Scope->Device(), kSize, kSize);
    }
    struct Expected
    {
        const char* where;
        float x, y;
        uint8_t rgb[3];
    };
    // Each expected colour within 2 at the pixel that toPixel maps its world point to.
    template<size_t N, class ToPixel>
    static void ExpectColours(const std::vector<uint8_t>& pixels, const Expected (&expected)[N], ToPixel toPixel)
    {
        for (const Expected& e : expected)
        {
            SCOPED_TRACE(e.where);
            const int px = static_cast<int>(toPixel(e.x)), py = static_cast<int>(toPixel(e.y));
            const uint8_t* at = pixels.data() + (static_cast<size_t>(py) * kSize + px) * 4;
            for (int c = 0; c < 3; ++c)
                EXPECT_NEAR(at[c], e.rgb[c], 2) << "channel " << c;
        }
    }

    GfxDevice* m_Previous = nullptr;
    RenderTexture* m_Target = nullptr;
    Material* m_Material = nullptr;
    std::vector<Object*> m_Made;
    std::vector<GameObject*> m_Objects;
};
} // namespace contentshaderstests_detail

// A simple red sprite at (0, 0.9), a sliced one (yellow border, green middle) stretched to
// 1.5 x 0.75 at the origin and a tiled one (left half blue, right half white) repeated twice
// across 1 x 0.5 at (0, -0.9); each reads back its texture's colours where they fall.
TEST_F(ContentSpritesGLES3, SimpleSlicedAndTiledSpritesShowTheirTextures)
{
    LogCapture log;
    Texture2D* red = MakeTexture(16, 16, [](int, int, int, int) { return Color32(255, 0, 0, 255); });
    Texture2D* framed = MakeTexture(32, 32, [](int x, int y, int w, int h) {
        const bool border = x < 8 || y < 8 || x >= w - 8 || y >= h - 8;
        return border ? Color32(255, 255, 0, 255) : Color32(0, 255, 0, 255);
    });
    Texture2D* halves = MakeTexture(16, 16, [](int x, int, int w, int) { return x < w / 2 ? Color32(0, 0, 255, 255) : Color32(255, 255, 255, 255); });
    AddSprite(red, Vector4f(0, 0, 0, 0), Vector3f(0, 0.9f, 0), 0, Vector2f(0.5f, 0.5f));
    AddSprite(framed, Vector4f(8, 8, 8, 8), Vector3f(0, 0, 0), 1, Vector2f(1.5f, 0.75f));
    AddSprite(halves, Vector4f(0, 0, 0, 0), Vector3f(0, -0.9f, 0), 2, Vector2f(1, 0.5f));
    AddCamera();
    const std::vector<uint8_t> pixels = RenderAndRead();
    const Expected expected[] = {
        { "simple", 0, 0.9f, { 255, 0, 0 } },
        { "sliced middle", 0, 0, { 0, 255, 0 } },
        { "sliced left border, kept its width", -0.65f, 0, { 255, 255, 0 } },
        { "sliced middle starts one border width in (stretched whole it would be border)", -0.45f, 0, { 0, 255, 0 } },
        { "first tile, left half", -0.375f, -0.9f, { 0, 0, 255 } },
        { "first tile, right half", -0.125f, -0.9f, { 255, 255, 255 } },
        { "second tile, left half", 0.125f, -0.9f, { 0, 0, 255 } },
        { "second tile, right half", 0.375f, -0.9f, { 255, 255, 255 } },
        { "clear colour", 1.5f, 1.5f, { 64, 128, 191 } },
    };
    // A world point at z 0 seen 3 units away through the 60-degree view: 36.95 pixels a unit.
    const float perUnit = kSize / 2 / std::tan(30.0f * 3.14159265f / 180.0f) / 3.0f;
    ExpectColours(pixels, expected, [&](float v) { return kSize / 2 + v * perUnit; });
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;
}

// Overlapping sprites seen by an orthographic camera (one unit = 64 pixels). A group at the
// origin holds red (order 0, z 1) and green (order 1, z -1); blue stands alone at z 0.5, behind
// the group's position but in front of red; a second group at z -2 with order -1 holds white,
// whose own order is 5. Each group draws as one unit at its own place and layering, so blue lies
// under the first group's red and over the second group's white, and green, its group's later
// member, covers red.
TEST_F(ContentSpritesGLES3, GroupedOverlappingSpritesDrawInGroupOrder)
{
    LogCapture log;
    CreateSortingGroupManager();
    auto solid = [&](int size, Color32 (*colour)(int, int, int, int)) { return MakeTexture(size, size, colour); };
    Texture2D* red = solid(32, [](int, int, int, int) { return Color32(255, 0, 0, 255); });
    Texture2D* green = solid(32, [](int, int, int, int) { return Color32(0, 255, 0, 255); });
    Texture2D* blue = solid(32, [](int, int, int, int) { return Color32(0, 0, 255, 255); });
    Texture2D* white = solid(16, [](int, int, int, int) { return Color32(255, 255, 255, 255); });
    const Vector4f none(0, 0, 0, 0);
    GameObject* front = MakeObject(Vector3f(0, 0, 0), nullptr);
    static_cast<SortingGroup*>(AddComponent(*front, SortingGroup::GetTypeStatic()))->SetSortingOrder(0);
    AddSprite(red, none, Vector3f(-0.3f, 0, 1), 0, Vector2f(1, 1), front)->SetSorting(0, 0);
    AddSprite(green, none, Vector3f(0.3f, 0, -1), 0, Vector2f(1, 1), front)->SetSorting(0, 1);
    AddSprite(blue, none, Vector3f(0, 0.45f, 0.5f), 0, Vector2f(1, 1));
    GameObject* back = MakeObject(Vector3f(0.6f, 0.75f, -2), nullptr);
    static_cast<SortingGroup*>(AddComponent(*back, SortingGroup::GetTypeStatic()))->SetSortingOrder(-1);
    AddSprite(white, none, Vector3f(0.6f, 0.75f, -2), 0, Vector2f(0.5f, 0.5f), back)->SetSorting(0, 5);
    Camera* camera = AddCamera();
    camera->SetOrthographic(true);
    camera->SetOrthographicSize(1);
    UpdateSortingGroups();
    const std::vector<uint8_t> pixels = RenderAndRead();
    const Expected expected[] = {
        { "red alone", -0.6f, -0.3f, { 255, 0, 0 } },
        { "red over blue: its group stands in front of blue", -0.35f, 0.3f, { 255, 0, 0 } },
        { "green over red: the later member of the group", 0, -0.3f, { 0, 255, 0 } },
        { "green over red and blue", 0, 0.3f, { 0, 255, 0 } },
        { "blue alone", -0.1f, 0.8f, { 0, 0, 255 } },
        { "blue over white: white's group sorts first", 0.42f, 0.75f, { 0, 0, 255 } },
        { "white alone", 0.7f, 0.75f, { 255, 255, 255 } },
    };
    ExpectColours(pixels, expected, [](float v) { return kSize / 2 + v * kSize / 2; });
    EXPECT_EQ(m_Scope->Device()->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;
}

// The camera manager's off-screen cameras on OpenGL ES 3: a camera at (0, 0, -3) clears its render
// texture to (0.25, 0.5, 0.75), draws the unlit red cube at the origin in the opaque pass, then a
// half-transparent blue quad at z -1 in the transparent pass, which blends over the cube and the clear colour.
TEST_F(ContentShadersGLES3, ATransparentQuadInFrontBlendsOverTheCube)
{
    GfxDeviceGLES* device = m_Scope->Device();
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(device);
    constexpr int kSize = 64;
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(DepthFormatFromBits(24));

    LogCapture log;
    std::vector<Object*> made;
    auto material = [&](const char* shaderName, const ColorRGBA& colour) {
        Shader* shader = MakeContentShader(FindContentMappedShaderSource(shaderName));
        Material* m = Object::Produce<Material>();
        m->SetShader(shader);
        m->GetSavedProperties().m_Colors[FastPropertyName::IndexOf("_Color")] = colour;
        const LoadedFromFile loaded = LoadFromFile(*shader, *m);
        made.insert(made.end(), { loaded.material, loaded.shader, m, shader });
        return loaded.material;
    };
    Material* red = material("Orvex/Unlit Colour", ColorRGBA(1, 0, 0, 1));
    Material* blue = material("Orvex/Unlit Transparent Colour", ColorRGBA(0, 0, 1, 0.5f));
    ASSERT_NE(red, nullptr);
    ASSERT_NE(blue, nullptr);
    ASSERT_EQ(blue->GetActualRenderQueue(), 3000);
    auto object = [&](const char* name, const Vector3f& position) {
        GameObject* go = CreateGameObject(name, "Transform", nullptr);
        go->GetTransform().SetPosition(position);
        return go;
    };
    auto meshObject = [&](const char* meshName, Material* m, const Vector3f& position) {
        Mesh* mesh = MakeContentBuiltinMesh(meshName);
        made.push_back(mesh);
        GameObject* go = object(meshName, position);
        static_cast<MeshFilter*>(AddComponent(*go, MeshFilter::GetTypeStatic()))->SetSharedMesh(mesh);
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        renderer->SetMaterialCount(1);
        renderer->SetMaterial(m, 0);
        renderer->UpdateTransformInfo();
        return go;
    };
    GameObject* cameraObject = object("Camera", Vector3f(0, 0, -3));
    Camera* camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::GetTypeStatic()));
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0.25f, 0.5f, 0.75f, 1));
    GameObject* cube = meshObject("Cube.fbx", red, Vector3f(0, 0, 0));
    GameObject* quad = meshObject("Quad.fbx", blue, Vector3f(0, 0, -1));
    quad->GetTransform().SetLocalScale(Vector3f(2, 2, 1));
    static_cast<MeshRenderer*>(quad->FindComponentOfType(MeshRenderer::GetTypeStatic()))->UpdateTransformInfo();

    camera->SetTargetTexture(target);
    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const std::vector<uint8_t> pixels = ReadActive(*device, kSize, kSize);
    auto at = [&](int x, int y) { return pixels.data() + (static_cast<size_t>(y) * kSize + x) * 4; };
    struct Expected
    {
        const char* where;
        int x, y;
        uint8_t rgb[3];
    };
    // The cube's front face (half size 0.5 at distance 2.5) spans pixels 21-43 of the 60-degree
    // view; the quad of half size 1 at distance 2 spans pixels 5-59 around it.
    const int rim = 12;
    const Expected expected[] = {
        { "quad over the cube", kSize / 2, kSize / 2, { 128, 0, 128 } },
        { "quad over the clear colour", rim, kSize / 2, { 32, 64, 223 } },
        { "clear colour", 0, 0, { 64, 128, 191 } },
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.where);
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(at(e.x, e.y)[c], e.rgb[c], 2) << "channel " << c;
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;

    RenderTexture::SetActive(nullptr);
    for (GameObject* go : { quad, cube, cameraObject })
        DestroyObjectHighLevel(go, true);
    GetCameraManager().Clear();
    made.push_back(target);
    for (Object* o : made)
        DestroyObjectHighLevel(o, true);
    SetMainGfxDevice(previous);
}

// The blit with the content's copy shader, loaded as the player loads it and found through the
// shader name map: a texture set from code copied into a render texture, and that render texture
// into a second one, read back pixel for pixel.
TEST_F(ContentShadersGLES3, TheBlitCopyShaderCopiesATextureIntoRenderTextures)
{
    GfxDeviceGLES* device = m_Scope->Device();
    LoadedBlitCopy copy(*device);
    ASSERT_NE(copy.GetShader(), nullptr);
    ASSERT_TRUE(copy.GetShader()->IsSupported());
    LogCapture log;

    const Color32 colours[4] = { Color32(255, 0, 0, 255), Color32(0, 255, 0, 255), Color32(0, 0, 255, 255), Color32(255, 255, 0, 128) };
    Texture2D* texture = Object::Produce<Texture2D>();
    ASSERT_TRUE(texture->InitTexture(2, 2, kTexFormatRGBA32, 0));
    texture->SetPixels32(0, colours, 4);
    texture->SetFilterMode(kTexFilterNearest);
    texture->Apply(false, false);
    RenderTexture* first = Object::Produce<RenderTexture>();
    RenderTexture* second = Object::Produce<RenderTexture>();
    for (RenderTexture* target : { first, second })
    {
        target->SetWidth(2);
        target->SetHeight(2);
        target->SetDepthFormat(0);
        target->SetFilterMode(kTexFilterNearest);
    }

    Graphics::Blit(GetGlobalShaderContext(), texture, first, 0, false);
    Graphics::Blit(GetGlobalShaderContext(), first, second, 0, false);
    for (RenderTexture* target : { first, second })
    {
        SCOPED_TRACE(target == first ? "from the texture" : "from the render texture");
        ASSERT_TRUE(RenderTexture::SetActive(target));
        const std::vector<uint8_t> pixels = ReadActive(*device, 2, 2);
        for (int i = 0; i < 4; ++i)
        {
            SCOPED_TRACE(testing::Message() << "pixel " << i);
            EXPECT_EQ((std::vector<int>{ colours[i].r, colours[i].g, colours[i].b, colours[i].a }),
                      std::vector<int>(pixels.begin() + i * 4, pixels.begin() + i * 4 + 4));
        }
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    RenderTexture::SetActive(nullptr);
    for (Object* object : std::initializer_list<Object*>{ second, first, texture })
        DestroyObjectHighLevel(object, true);
}

// A camera whose stack needs an intermediate texture (HDR wanted, an 8-bit target) renders its
// clear into an HDR intermediate from the pool, and the stack's resolve copies it through the
// content's copy shader into the camera's render texture.
TEST_F(ContentShadersGLES3, AStackRendersIntoItsIntermediateAndResolvesIntoTheTarget)
{
    GfxDeviceGLES* device = m_Scope->Device();
    if (!GetGraphicsCapabilities().renderTextureFormatSupported[RenderTexture::kFormatARGBHalf])
        GTEST_SKIP() << "no half-float render textures";
    LoadedBlitCopy copy(*device);
    ASSERT_NE(copy.GetShader(), nullptr);
    LogCapture log;
    HDRGraphicsSettings hdr;

    RenderTexture* target = nullptr;
    GameObject* go = nullptr;
    MakeClearingCamera(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), target, go);
    GetCameraManager().RenderOffscreenCameras();

    ASSERT_TRUE(RenderTexture::SetActive(target));
    ExpectEveryPixel(ReadActive(*device, 4, 4), 255, 128, 0, 1);
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0) << "the intermediate went back to the pool";
    EXPECT_GE(GetTempRenderTextureManager().GetFreeCount(), 1) << "the stack rendered through an intermediate";
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    DestroyClearingCamera(go, target);
}

// A camera's image effect, registered as the script host registers a behaviour's "OnRenderImage":
// it gets the camera's image (here the HDR intermediate the camera drew into) and what it writes
// is what the camera's target shows. This one copies the image with the content's copy shader
// and paints half of it green.
TEST_F(ContentShadersGLES3, ACamerasImageEffectWritesWhatItsTargetShows)
{
    GfxDeviceGLES* device = m_Scope->Device();
    if (!GetGraphicsCapabilities().renderTextureFormatSupported[RenderTexture::kFormatARGBHalf])
        GTEST_SKIP() << "no half-float render textures";
    LoadedBlitCopy copy(*device);
    ASSERT_NE(copy.GetShader(), nullptr);
    LogCapture log;
    HDRGraphicsSettings hdr;
    RenderTexture* target = nullptr;
    GameObject* go = nullptr;
    Camera* camera = MakeClearingCamera(ColorRGBA(1.0f, 0.5f, 0.0f, 1.0f), target, go);
    camera->SetHDR(true);
    static int s_Calls = 0;
    s_Calls = 0;
    ImageFilter effect;
    effect.component = camera;
    effect.callback = [](Object*, Object* source, Object* destination) {
        ++s_Calls;
        RenderTexture* to = static_cast<RenderTexture*>(destination);
        Graphics::Blit(GetGlobalShaderContext(), static_cast<RenderTexture*>(source), to, 0, false);
        RenderTexture::SetActive(to);
        GfxDevice& d = *GetMainGfxDevice();
        d.SetScissorRect(RectInt{ 0, 0, 4, 2 });
        const float green[4] = { 0, 1, 0, 1 };
        d.Clear(1, green, 1.0f, 0);
        d.DisableScissor();
    };
    camera->AddImageEffect(effect);
    GetCameraManager().RenderOffscreenCameras();
    EXPECT_EQ(s_Calls, 1);

    ASSERT_TRUE(RenderTexture::SetActive(target));
    const std::vector<uint8_t> pixels = ReadActive(*device, 4, 4);
    int green = 0, orange = 0;
    for (int i = 0; i < 16; ++i)
    {
        const uint8_t* p = &pixels[static_cast<size_t>(i) * 4];
        green += p[0] == 0 && p[1] == 255 && p[2] == 0;
        orange += p[0] == 255 && std::abs(p[1] - 128) <= 1 && p[2] == 0;
        // Whole rows: the effect painted two of them.
        EXPECT_EQ(p[1], pixels[static_cast<size_t>(i / 4) * 16 + 1]) << "pixel " << i;
    }
    EXPECT_EQ(green, 8);
    EXPECT_EQ(orange, 8) << "the rest is the camera's image, copied by the effect";
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    DestroyClearingCamera(go, target);
}

// The cube blend with the content's shader: a red and a blue cubemap blended a quarter of the way
// into every face of a cube render texture.
TEST_F(ContentShadersGLES3, TheCubeBlendShaderBlendsTwoCubemapsIntoEveryFace)
{
    GfxDeviceGLES* device = m_Scope->Device();
    LoadedBlitCopy blend(*device, "Hidden/CubeBlend");
    ASSERT_NE(blend.GetShader(), nullptr);
    ASSERT_TRUE(blend.GetShader()->IsSupported());
    LogCapture log;

    Cubemap* cubes[2] = { Object::Produce<Cubemap>(), Object::Produce<Cubemap>() };
    const Color32 colours[2] = { Color32(255, 0, 0, 255), Color32(0, 0, 255, 255) };
    for (int c = 0; c < 2; ++c)
    {
        ASSERT_TRUE(cubes[c]->InitTexture(4, 4, kTexFormatRGBA32, 0));
        const std::vector<Color32> face(16, colours[c]);
        for (int f = 0; f < Cubemap::kFaceCount; ++f)
            std::memcpy(cubes[c]->GetRawImageData(f), face.data(), 16 * 4);
        cubes[c]->SetFilterMode(kTexFilterNearest);
        cubes[c]->Apply(false, false);
    }
    RenderTexture* destination = Object::Produce<RenderTexture>();
    destination->SetWidth(4);
    destination->SetHeight(4);
    destination->SetDepthFormat(0);
    destination->SetDimension(kTexDimCube);
    ASSERT_TRUE(destination->Create());
    ASSERT_TRUE(CubeBlend(cubes[0], cubes[1], destination, 0.25f));
    for (int face = 0; face < 6; ++face)
    {
        SCOPED_TRACE(testing::Message() << "face " << face);
        ASSERT_TRUE(RenderTexture::SetActive(destination, 0, face));
        const std::vector<uint8_t> pixels = ReadActive(*device, 4, 4);
        EXPECT_NEAR(pixels[0], 191, 1);
        EXPECT_EQ(pixels[1], 0);
        EXPECT_NEAR(pixels[2], 64, 1);
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;
    RenderTexture::SetActive(nullptr);
    for (Object* object : std::initializer_list<Object*>{ destination, cubes[1], cubes[0] })
        DestroyObjectHighLevel(object, true);
}

// A camera event replays a command buffer on the real device: it takes a temporary texture,
// clears it to a colour and blits it into the camera's target over the camera's own clear; the
// temporary is back in the pool once the camera has rendered. The first event comes after the
// camera's clear, the last after everything.
TEST_F(ContentShadersGLES3, ACameraEventReplaysABufferThatClearsATemporaryAndBlitsItToTheTarget)
{
    using namespace commandstreamtest;
    GfxDeviceGLES* device = m_Scope->Device();
    LoadedBlitCopy copy(*device);
    ASSERT_NE(copy.GetShader(), nullptr);
    const int32_t name = FastPropertyName::IndexOf("_CommandBufferTarget").index;
    RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("clear and blit");
    Record(*buffer, GetTemporaryRT(name, 4, 4));
    Record(*buffer, SetRenderTarget(TargetByName(name)));
    Record(*buffer, ClearRenderTarget(1.0f, 0.0f, 0.0f, 1.0f));
    Record(*buffer, Blit(TargetByName(name), TargetBuiltin(kRenderTargetCameraTarget)));
    for (const int32_t event : { kCameraEventBeforeForwardOpaque, kCameraEventAfterForwardAlpha, kCameraEventAfterEverything })
    {
        SCOPED_TRACE(testing::Message() << "event " << event);
        LogCapture log;
        RenderTexture* target = nullptr;
        GameObject* go = nullptr;
        Camera* camera = MakeClearingCamera(ColorRGBA(0.0f, 0.0f, 1.0f, 1.0f), target, go);
        camera->GetCommandBuffers().AddCommandBuffer(event, buffer);
        GetCameraManager().RenderOffscreenCameras();

        ASSERT_TRUE(RenderTexture::SetActive(target));
        ExpectEveryPixel(ReadActive(*device, 4, 4), 255, 0, 0, 0); // the buffer's red over the camera's blue
        EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0) << "the buffer's temporary went back to the pool";
        EXPECT_EQ(buffer->m_ActiveTempRTs, nullptr);
        EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
        EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

        DestroyClearingCamera(go, target);
    }
    buffer->Release();
}

// The clear shader, loaded from a file: a clear whose viewport is a quarter of the target (glClear
// would cover all of it) draws the shader's quad over that quarter alone.
TEST_F(ContentShadersGLES3, AQuadClearCoversOnlyTheViewport)
{
    GfxDeviceGLES* device = m_Scope->Device();
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(device);
    ASSERT_FALSE(GetGraphicsCapabilities().clearHonoursViewport) << "glClear ignores the viewport";
    Shader* made = MakeContentShader(GetContentClearShaderSource());
    Material* madeMaterial = Object::Produce<Material>();
    madeMaterial->SetShader(made);
    const LoadedFromFile loaded = LoadFromFile(*made, *madeMaterial);
    ASSERT_NE(loaded.shader, nullptr);

    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    BindNewSurfaces(*device, 64, color, depth);
    LogCapture log;
    device->SetViewport(RectInt{ 0, 0, 64, 64 });
    ClearRenderTarget(*device, 3, ColorRGBA(0, 0, 0, 1), 1.0f, 0, loaded.shader); // the device's clear
    device->SetViewport(RectInt{ 0, 0, 32, 32 });
    ClearRenderTarget(*device, 3, ColorRGBA(0, 1, 0, 1), 1.0f, 0, loaded.shader); // the quad
    EXPECT_EQ(loaded.shader->GetRuntimeShader()->GetActiveSubShader()->GetPassCount(), 8);

    device->SetViewport(RectInt{ 0, 0, 64, 64 });
    const std::vector<uint8_t> pixels = ReadActive(*device, 64, 64);
    struct Probe
    {
        int x, y; // from the bottom left
        int green;
    };
    for (const Probe& p : { Probe{ 0, 0, 255 }, Probe{ 31, 31, 255 }, Probe{ 32, 31, 0 }, Probe{ 31, 32, 0 }, Probe{ 63, 63, 0 } })
    {
        SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
        const uint8_t* pixel = &pixels[static_cast<size_t>(p.y * 64 + p.x) * 4];
        EXPECT_EQ((std::vector<int>{ 0, p.green, 0, 255 }), std::vector<int>(pixel, pixel + 4));
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    UnbindNewSurfaces(*device, color, depth);
    for (Object* object : std::initializer_list<Object*>{ loaded.material, loaded.shader, madeMaterial, made })
        DestroyObjectHighLevel(object, true);
    SetMainGfxDevice(previous);
}

// The clear shader's stencil passes: a stencil clear by quad over a quarter of the target writes
// the asked value there alone, which a quad drawn over the whole target where the stencil equals
// that value then shows.
TEST_F(ContentShadersGLES3, AQuadClearWritesItsStencilValueOverTheViewport)
{
    GfxDeviceGLES* device = m_Scope->Device();
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(device);
    Shader* made = MakeContentShader(GetContentClearShaderSource());
    Material* madeMaterial = Object::Produce<Material>();
    madeMaterial->SetShader(made);
    const LoadedFromFile loaded = LoadFromFile(*made, *madeMaterial);
    ASSERT_NE(loaded.shader, nullptr);
    // Eight passes of the vertex colour where the stencil equals the clear's value.
    ContentShaderSource equal;
    equal.name = "Test/StencilEqualQuad";
    equal.vertexColours = true;
    for (int i = 0; i < 8; ++i)
    {
        ContentShaderPass pass = GetContentClearShaderSource().passes[0];
        pass.colourMask = 15;
        pass.stencilEqualProperty = kClearStencilProperty;
        equal.passes.push_back(pass);
    }
    Shader* madeEqual = MakeContentShader(equal);
    Material* madeEqualMaterial = Object::Produce<Material>();
    madeEqualMaterial->SetShader(madeEqual);
    const LoadedFromFile loadedEqual = LoadFromFile(*madeEqual, *madeEqualMaterial);
    ASSERT_NE(loadedEqual.shader, nullptr);

    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    BindNewSurfaces(*device, 64, color, depth);
    LogCapture log;
    struct Case
    {
        const char* name;
        uint32_t flags;
        int32_t stencil;
        bool quarterShows;
    };
    const Case cases[] = {
        { "stencil alone", 4, 3, true },
        { "colour, depth and stencil", 7, 5, true },
        { "colour and depth leave the stencil", 3, 5, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        device->SetViewport(RectInt{ 0, 0, 64, 64 });
        ClearRenderTarget(*device, 7, ColorRGBA(0, 0, 0, 1), 1.0f, 0, loaded.shader); // the device's clear: stencil 0
        device->SetViewport(RectInt{ 0, 0, 32, 32 });
        ClearRenderTarget(*device, c.flags, ColorRGBA(0, 0, 0, 1), 1.0f, c.stencil, loaded.shader); // the quad
        device->SetViewport(RectInt{ 0, 0, 64, 64 });
        ClearWithQuad(*device, 1, ColorRGBA(0, 1, 0, 1), c.stencil, loadedEqual.shader);

        const std::vector<uint8_t> pixels = ReadActive(*device, 64, 64);
        struct Probe
        {
            int x, y; // from the bottom left
            bool inside;
        };
        for (const Probe& p : { Probe{ 0, 0, true }, Probe{ 31, 31, true }, Probe{ 32, 31, false }, Probe{ 31, 32, false }, Probe{ 63, 63, false } })
        {
            SCOPED_TRACE(testing::Message() << p.x << ", " << p.y);
            const uint8_t* pixel = &pixels[static_cast<size_t>(p.y * 64 + p.x) * 4];
            const int green = p.inside && c.quarterShows ? 255 : 0;
            EXPECT_EQ((std::vector<int>{ 0, green, 0, 255 }), std::vector<int>(pixel, pixel + 4));
        }
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    UnbindNewSurfaces(*device, color, depth);
    for (Object* object : std::initializer_list<Object*>{ loadedEqual.material, loadedEqual.shader, madeEqualMaterial, madeEqual, loaded.material,
                                                          loaded.shader, madeMaterial, made })
        DestroyObjectHighLevel(object, true);
    SetMainGfxDevice(previous);
}

// A halo in front of a camera, drawn with the content's halo shader after the scene: bright at
// its centre, fading through the fall-off texture to nothing at its rim, the clear colour beyond.
TEST_F(ContentShadersGLES3, AHaloGlowsWithItsFalloffAfterTheScene)
{
    GfxDeviceGLES* device = m_Scope->Device();
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(device);
    constexpr int kSize = 64;
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(DepthFormatFromBits(24));

    LogCapture log;
    Shader* made = MakeContentShader(FindContentMappedShaderSource(kContentHaloShaderName));
    Material* madeMaterial = Object::Produce<Material>();
    madeMaterial->SetShader(made);
    const LoadedFromFile loaded = LoadFromFile(*made, *madeMaterial);
    ASSERT_NE(loaded.shader, nullptr);
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    settings->ResetToDefaults();
    settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderLightHalo).m_Shader = PPtr<Shader>(loaded.shader);
    SetGameManager(kGraphicsSettingsSlot, settings);
    // The fall-off texture is a built-in one: made for this device when no test made them yet.
    const bool madeBuiltins = GetHaloTexture() == nullptr;
    InitializeBuiltinTextures();
    ASSERT_NE(GetHaloTexture(), nullptr);
    GetGlobalShaderContext().properties.SetTexture(FastPropertyName("_HaloFalloff"), GetHaloTexture());

    GameObject* cameraObject = CreateGameObject("Camera", "Transform", nullptr);
    cameraObject->GetTransform().SetPosition(Vector3f(0, 0, -3));
    Camera* camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::GetTypeStatic()));
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera->SetTargetTexture(target);
    GameObject* haloObject = CreateGameObject("Halo", "Transform", nullptr);
    Halo* halo = static_cast<Halo*>(AddComponent(*haloObject, Halo::GetTypeStatic()));
    halo->SetColor(Color32(255, 255, 255, 255));
    halo->SetSize(0.5f);

    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    const std::vector<uint8_t> pixels = ReadActive(*device, kSize, kSize);
    auto at = [&](int x, int y) { return pixels.data() + (static_cast<size_t>(y) * kSize + x) * 4; };
    // Half size 0.5 at distance 3 in the 60-degree view spans about 9 pixels each way.
    EXPECT_GT(at(kSize / 2, kSize / 2)[0], 200);
    EXPECT_LT(at(kSize / 2 + 8, kSize / 2)[0], at(kSize / 2 + 3, kSize / 2)[0]);
    EXPECT_EQ(at(kSize / 2 + 16, kSize / 2)[0], 0);
    EXPECT_EQ(at(0, 0)[0], 0);
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;

    RenderTexture::SetActive(nullptr);
    DestroyObjectHighLevel(haloObject, true);
    DestroyObjectHighLevel(cameraObject, true);
    GetCameraManager().Clear();
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
    for (Object* o : std::vector<Object*>{ settings, loaded.material, loaded.shader, madeMaterial, made, target })
        DestroyObjectHighLevel(o, true);
    if (madeBuiltins)
        CleanupBuiltinTextures();
    SetMainGfxDevice(previous);
}

// Two lens flares in front of a flare camera, drawn with the content's flare shader after the
// scene: each adds its atlas (one red, one green: two draws) times its colour onto the image; a
// flare outside the view has faded to nothing, and a camera without a flare layer draws none.
TEST_F(ContentShadersGLES3, LensFlaresAddTheirAtlasesOntoTheImageOfFlareCameras)
{
    GfxDeviceGLES* device = m_Scope->Device();
    GfxDevice* previous = GetMainGfxDevice();
    SetMainGfxDevice(device);
    constexpr int kSize = 64;
    RenderTexture* target = Object::Produce<RenderTexture>();
    target->SetWidth(kSize);
    target->SetHeight(kSize);
    target->SetDepthFormat(DepthFormatFromBits(24));

    LogCapture log;
    Shader* made = MakeContentShader(FindContentMappedShaderSource(kContentFlareShaderName));
    Material* madeMaterial = Object::Produce<Material>();
    madeMaterial->SetShader(made);
    const LoadedFromFile loaded = LoadFromFile(*made, *madeMaterial);
    ASSERT_NE(loaded.shader, nullptr);
    Object* previousSettings = GetGameManager(kGraphicsSettingsSlot);
    GraphicsSettings* settings = Object::Produce<GraphicsSettings>();
    settings->ResetToDefaults();
    settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderLensFlare).m_Shader = PPtr<Shader>(loaded.shader);
    SetGameManager(kGraphicsSettingsSlot, settings);
    FlareManager::Get().Clear();

    auto atlas = [](Color32 colour) {
        Texture2D* t = Object::Produce<Texture2D>();
        t->InitTexture(4, 4, kTexFormatRGBA32, 0);
        std::vector<Color32> pixels(16, colour);
        t->SetPixels32(0, pixels.data(), pixels.size());
        t->GetSettingsForWrite().m_FilterMode = 0;
        t->Apply(false, false);
        return t;
    };
    Texture2D* red = atlas(Color32(255, 0, 0, 255));
    Texture2D* green = atlas(Color32(0, 255, 0, 255));
    auto flareAsset = [](Texture2D* texture) {
        Flare* flare = Object::Produce<Flare>();
        flare->ResetToDefaults();
        flare->SetTexture(texture);
        flare->SetTextureLayout(2); // one image: the whole atlas
        flare->SetUseFog(false);
        FlareElement& e = flare->GetElements()[0];
        e.m_Size = 10.0f;
        e.m_Color = ColorRGBA(1, 1, 1, 1);
        e.m_UseLightColor = false;
        return flare;
    };
    Flare* redFlare = flareAsset(red);
    Flare* greenFlare = flareAsset(green);

    GameObject* cameraObject = CreateGameObject("Camera", "Transform", nullptr);
    cameraObject->GetTransform().SetPosition(Vector3f(0, 0, -3));
    Camera* camera = static_cast<Camera*>(AddComponent(*cameraObject, Camera::GetTypeStatic()));
    camera->SetClearFlags(kCameraClearSolidColor);
    camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
    camera->SetTargetTexture(target);
    FlareLayer* layer = static_cast<FlareLayer*>(AddComponent(*cameraObject, FlareLayer::GetTypeStatic()));
    std::vector<GameObject*> flareObjects;
    auto addFlare = [&](Flare* asset, const Vector3f& position) {
        GameObject* go = CreateGameObject("Flare", "Transform", nullptr);
        go->GetTransform().SetPosition(position);
        LensFlare* flare = static_cast<LensFlare*>(AddComponent(*go, LensFlare::GetTypeStatic()));
        flare->SetFlare(asset);
        flare->SendFlareData(); // a changed field reaches the entry on the next refresh
        flareObjects.push_back(go);
    };
    addFlare(redFlare, Vector3f(-0.6f, 0, 0));
    addFlare(greenFlare, Vector3f(0.6f, 0, 0));
    addFlare(redFlare, Vector3f(0, 9, 0)); // outside the view

    // Outside play mode a render steps the fade by the whole fade speed: full at once.
    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    std::vector<uint8_t> pixels = ReadActive(*device, kSize, kSize);
    auto at = [&](int x, int y) { return pixels.data() + (static_cast<size_t>(y) * kSize + x) * 4; };
    // At distance 3 in the 60-degree view 0.6 is about 11 pixels off the centre; the quads are
    // 0.3 across, about 5 pixels.
    EXPECT_EQ(255, at(kSize / 2 - 11, kSize / 2)[0]);
    EXPECT_EQ(0, at(kSize / 2 - 11, kSize / 2)[1]);
    EXPECT_EQ(255, at(kSize / 2 + 11, kSize / 2)[1]);
    EXPECT_EQ(0, at(kSize / 2 + 11, kSize / 2)[0]);
    EXPECT_EQ(0, at(kSize / 2, kSize / 2)[0] + at(kSize / 2, kSize / 2)[1]);
    EXPECT_EQ(0, at(0, 0)[0]);
    const dynamic_array<float>& fades = *FlareManager::Get().GetFadeValues(*camera);
    EXPECT_EQ((std::vector<float>{ 1.0f, 1.0f, 0.0f }), std::vector<float>(fades.begin(), fades.end()));

    layer->SetEnabled(false);
    GetCameraManager().RenderOffscreenCameras();
    ASSERT_TRUE(RenderTexture::SetActive(target));
    pixels = ReadActive(*device, kSize, kSize);
    EXPECT_EQ(0, at(kSize / 2 - 11, kSize / 2)[0]);
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_EQ(log.Entries().size(), 0u) << log.Entries()[0].message;

    RenderTexture::SetActive(nullptr);
    for (GameObject* go : flareObjects)
        DestroyObjectHighLevel(go, true);
    DestroyObjectHighLevel(cameraObject, true);
    GetCameraManager().Clear();
    FlareManager::Get().Clear();
    SetGameManager(kGraphicsSettingsSlot, previousSettings);
    for (Object* o : std::vector<Object*>{ settings, loaded.material, loaded.shader, madeMaterial, made, target, redFlare, greenFlare, red, green })
        DestroyObjectHighLevel(o, true);
    SetMainGfxDevice(previous);
}

namespace contentshaderstests_detail
{

// A quad of canvas pixels (x0, y0)-(x1, y1) with one vertex colour.
Mesh* CanvasQuad(float x0, float y0, float x1, float y1, Color32 colour)
{
    Mesh* mesh = Object::Produce<Mesh>();
    const Vector3f positions[4] = { { x0, y0, 0 }, { x0, y1, 0 }, { x1, y1, 0 }, { x1, y0, 0 } };
    const float uvs[8] = { 0, 0, 0, 1, 1, 1, 1, 0 };
    const Color32 colours[4] = { colour, colour, colour, colour };
    const uint16_t indices[6] = { 0, 1, 2, 2, 3, 0 };
    mesh->SetVertices(positions, 4);
    mesh->SetUVs(0, uvs, 2, 4);
    mesh->SetColors32(colours, 4);
    mesh->SetIndices(indices, 6, 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    return mesh;
}
} // namespace contentshaderstests_detail

// An overlay canvas on a 64 x 64 display, drawn by the render step's hook with the default UI
// material over "UI/Default": a quad with a green texture, a red vertex-coloured one at alpha
// 0.5 blended over the clear colour, the clear colour elsewhere. A canvas of another display
// leaves the target alone.
TEST_F(ContentShadersGLES3, TheOverlayCanvasDrawsItsRenderersWithTheDefaultUIMaterial)
{
    GfxDeviceGLES* device = m_Scope->Device();
    LoadedBlitCopy ui(*device, kContentUIDefaultShaderName);
    ASSERT_NE(ui.GetShader(), nullptr);
    Material* material = UI::GetDefaultCanvasMaterial();
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(ui.GetShader(), material->GetShader());
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Canvas test jobs", "Worker Thread", 2);
    // Drawn as the second of two displays, of 64 x 64 pixels (the first is the test's screen).
    UI::CanvasDisplayHooks hooks;
    hooks.displayCount = []() { return 2; };
    hooks.displayRenderingSize = [](int, int& width, int& height) { width = height = 64; };
    UI::SetCanvasDisplayHooks(hooks);

    // The renderers' textures, as the UI library always hands one in (white for plain colour).
    auto uniformTexture = [](Color32 colour) {
        Texture2D* t = Object::Produce<Texture2D>();
        t->InitTexture(4, 4, kTexFormatRGBA32, 0);
        const std::vector<Color32> texels(16, colour);
        t->SetPixels32(0, texels.data(), texels.size());
        t->Apply(false, false);
        return t;
    };
    Texture2D* green = uniformTexture(Color32(0, 255, 0, 255));
    Texture2D* white = uniformTexture(Color32(255, 255, 255, 255));
    Mesh* greenQuad = CanvasQuad(8, 8, 24, 24, Color32(255, 255, 255, 255));
    Mesh* redQuad = CanvasQuad(40, 40, 56, 56, Color32(255, 0, 0, 255));

    GameObject* root = CreateGameObject("canvas", "RectTransform", "Canvas", nullptr);
    UI::Canvas& canvas = *root->QueryComponent<UI::Canvas>();
    canvas.m_RenderMode = UI::kRenderModeScreenSpaceOverlay;
    root->GetTransform().SetPosition(Vector3f(0, 0, 0));
    struct Element
    {
        Mesh* mesh;
        Texture2D* texture;
        float alpha;
    };
    for (const Element& e : { Element{ greenQuad, green, 1.0f }, Element{ redQuad, white, 0.5f } })
    {
        GameObject* go = CreateGameObject("element", "RectTransform", "CanvasRenderer", nullptr);
        go->GetTransform().SetParent(&root->GetTransform());
        go->GetTransform().SetPosition(Vector3f(0, 0, 0));
        UI::CanvasRenderer& renderer = *go->QueryComponent<UI::CanvasRenderer>();
        renderer.SetMaterialCount(1);
        renderer.SetMaterial(material, 0);
        renderer.SetMesh(e.mesh);
        renderer.SetTexture(e.texture);
        renderer.SetColor(ColorRGBA(1, 1, 1, e.alpha));
    }

    RenderSurfaceBase* color = nullptr;
    RenderSurfaceBase* depth = nullptr;
    BindNewSurfaces(*device, 64, color, depth);
    LogCapture log;
    struct Case
    {
        int8_t targetDisplay;
        bool drawn;
    };
    for (const Case& c : { Case{ 0, false }, Case{ 1, true } })
    {
        SCOPED_TRACE(testing::Message() << "target display " << int(c.targetDisplay));
        canvas.m_TargetDisplay = c.targetDisplay;
        device->SetViewport(RectInt{ 0, 0, 64, 64 });
        const float clear[4] = { 0.25f, 0.5f, 0.75f, 1 };
        // Depth cleared to the nearest value: only the overlays' "always" test lets them draw.
        device->Clear(7, clear, 0.0f, 0);
        GetPlayerLoopCallbacks().CallHook(kPlayerLoopCanvasPreRenderHookSecond);
        GetPlayerLoopCallbacks().CallIndexedHook(kPlayerLoopCanvasDisplayRenderHook, 1);
        const std::vector<uint8_t> pixels = ReadActive(*device, 64, 64);
        struct Probe
        {
            const char* where;
            int x, y;
            int rgb[3];
        };
        const int clearRGB[3] = { 64, 128, 191 };
        const Probe probes[] = {
            { "green quad", 16, 16, { 0, 255, 0 } },
            { "red quad at half alpha", 48, 48, { (255 + 64) / 2, 128 / 2, 191 / 2 } },
            { "between", 32, 32, { 64, 128, 191 } },
            { "corner", 63, 0, { 64, 128, 191 } },
        };
        for (const Probe& p : probes)
        {
            SCOPED_TRACE(p.where);
            const uint8_t* pixel = &pixels[static_cast<size_t>(p.y * 64 + p.x) * 4];
            for (int ch = 0; ch < 3; ++ch)
                EXPECT_NEAR(pixel[ch], c.drawn ? p.rgb[ch] : clearRGB[ch], 2) << "channel " << ch;
        }
    }
    EXPECT_EQ(device->GetGL().gl.glGetError(), static_cast<GLenum>(GL_NO_ERROR));
    EXPECT_TRUE(log.Entries().empty()) << log.Entries()[0].message;

    UnbindNewSurfaces(*device, color, depth);
    DestroyObjectHighLevel(root, true);
    for (Object* object : std::initializer_list<Object*>{ greenQuad, redQuad, green, white })
        DestroyObjectHighLevel(object, true);
    UI::ReleaseDefaultCanvasMaterials();
    UI::SetCanvasDisplayHooks(UI::CanvasDisplayHooks());
    if (ownQueue)
        DestroyJobQueue();
}
