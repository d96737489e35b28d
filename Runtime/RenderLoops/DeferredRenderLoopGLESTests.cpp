// The deferred paths on the OpenGL ES 3 device: what the G-buffer and the legacy normals pass
// draw, read back from their targets.
#include "Runtime/RenderLoops/DeferredRenderLoop.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Lighting/ReflectionProbe.h"
#include "Runtime/Lighting/ReflectionProbeManager.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Shading/Material.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace deferredgles_tests
{
constexpr int kSize = 64;

// A program that places the mesh by the object's matrix and writes the colour expression into
// every target of the pass.
std::string TargetsGLSL(const char* declarations, const char* colour)
{
    return std::string("#version 300 es\n") + declarations +
           "\n#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\nin highp vec4 in_POSITION0;\n"
           "void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }\n#endif\n"
           "#ifdef FRAGMENT\nlayout(location = 0) out highp vec4 target0;\nlayout(location = 1) out highp vec4 target1;\n"
           "layout(location = 2) out highp vec4 target2;\nlayout(location = 3) out highp vec4 target3;\n"
           "void main() { highp vec4 c = " +
           colour + "; target0 = c; target1 = c; target2 = c; target3 = c; }\n#endif\n";
}

SerializedPass PassOfType(const char* lightMode, const std::string& source)
{
    SerializedPass pass = shadertest::GLSLPass({ { "", source } });
    pass.m_State.m_Tags.tags[kShaderTagLightMode] = GetShaderTagID(lightMode);
    return pass;
}

class DeferredGLES : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string reason;
        if (!EAGLIsAvailable(&reason))
            GTEST_SKIP() << "no working EGL on this machine: " << reason;
        m_Scope.reset(new gfxtest::DeviceScope(3));
        if (m_Scope->Device() == nullptr)
            GTEST_SKIP() << "no OpenGL ES 3 context";
        GraphicsCaps& caps = GetGraphicsCapabilities();
        if (caps.maxMRTs < 4)
            GTEST_SKIP() << "fewer than four render targets";
        // No detection offers the deferred paths: given by hand, as the device could draw them.
        caps.hasRenderingPath2 = true;
        caps.hasRenderingPath3 = true;
        GetTempRenderTextureManager().ReleaseAll();
        scene.reset(new renderlooptest::Scene());
        m_PreviousSettings = GetGameManager(kGraphicsSettingsSlot);
        GraphicsSettings* settings = scene->shaders.Keep(Object::Produce<GraphicsSettings>());
        settings->ResetToDefaults();
        SetGameManager(kGraphicsSettingsSlot, settings);
        // The lights' and final passes draw black; no light reaches them here.
        const std::string black = TargetsGLSL("", "vec4(0.0, 0.0, 0.0, 1.0)");
        for (int32_t kind : { kBuiltinShaderDeferred, kBuiltinShaderLegacyDeferred })
        {
            Shader* shader = scene->shaders.MakeShader(shadertest::ShaderWith("Test/Lighting", { { PassOfType("ALWAYS", black), PassOfType("ALWAYS", black) } }));
            settings->GetBuiltinShaderSettingsForWrite(kind).m_Shader = PPtr<Shader>(shader);
            settings->GetBuiltinShaderSettingsForWrite(kind).m_Mode = 1;
        }
        settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDeferredReflections).m_Mode = 0;

        m_Target = scene->shaders.Keep(Object::Produce<RenderTexture>());
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(DepthFormatFromBits(24));
        scene->camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        scene->camera->SetTargetTexture(m_Target);
        scene->camera->SetHDR(false);
    }
    void TearDown() override
    {
        for (auto it = m_Probes.rbegin(); it != m_Probes.rend(); ++it)
            DestroyObjectHighLevel(*it, true);
        m_Probes.clear();
        if (scene != nullptr)
        {
            SetGameManager(kGraphicsSettingsSlot, m_PreviousSettings);
            scene.reset();
        }
        RenderTexture::SetActive(nullptr);
        GetTempRenderTextureManager().ReleaseAll();
        m_Scope.reset();
    }
    // A cube probe at the position whose box holds a unit around it.
    void AddProbe(const Vector3f& position)
    {
        GameObject* go = CreateGameObject("probe", "Transform", nullptr);
        m_Probes.push_back(go);
        go->GetTransform().SetPosition(position);
        go->Deactivate(0);
        ReflectionProbe* probe = static_cast<ReflectionProbe*>(AddComponent(*go, ReflectionProbe::GetTypeStatic()));
        probe->m_Mode = ReflectionProbe::kModeCustom;
        probe->m_BoxSize = Vector3f(1.5f, 1.5f, 1.5f);
        go->Activate();
    }
    // One frame of the camera; the texture of that name is read back before the camera's
    // temporaries go back to the pool.
    std::vector<uint8_t> RenderAndRead(const char* textureName)
    {
        Camera& camera = *scene->camera;
        CameraStackRenderingState state;
        state.InitForCamera(camera);
        GetCameraManager().SetCurrentCamera(&camera, &state);
        std::vector<uint8_t> pixels;
        {
            CullResults results;
            camera.Cull(results);
            camera.Render(results, GetGlobalShaderContext(), nullptr, Camera::kRenderSetViewport);
            dynamic_array<Object*> textures(kMemTempAlloc);
            Object::FindObjectsOfType(RenderTexture::GetTypeStatic(), textures);
            for (Object* o : textures)
            {
                RenderTexture* t = static_cast<RenderTexture*>(o);
                if (std::string(t->GetName()) != textureName || t->GetColorFormat() != RenderTexture::kFormatARGB32)
                    continue;
                EXPECT_TRUE(RenderTexture::SetActive(t));
                pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
                ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, pixels.data());
                EXPECT_TRUE(m_Scope->Device()->ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
                break;
            }
        }
        state.Release();
        GetCameraManager().SetCurrentCamera(nullptr, nullptr);
        return pixels;
    }
    // The red of the pixel inside the triangle of a renderer 3 in front of the camera, one to its
    // left (side -1) or right (side 1).
    static int RedAt(const std::vector<uint8_t>& pixels, float side)
    {
        const int x = side < 0.0f ? 14 : 50;
        return pixels[(static_cast<size_t>(28) * kSize + x) * 4];
    }

    std::unique_ptr<gfxtest::DeviceScope> m_Scope;
    std::unique_ptr<renderlooptest::Scene> scene;

private:
    RenderTexture* m_Target = nullptr;
    ::Object* m_PreviousSettings = nullptr;
    std::vector<GameObject*> m_Probes;
};
} // namespace deferredgles_tests

using namespace deferredgles_tests;

// Two renderers of one material, each inside the box of its own reflection probe, drawn one after
// the other into the G-buffer (deferred shading) or the normals target (legacy deferred lighting):
// each shows its own probe's position (red = x / 4 + 0.5), not the one of the object before it.
TEST_F(DeferredGLES, ObjectsOfOneMaterialDrawWithTheirOwnReflectionProbes)
{
    const struct
    {
        int32_t path;
        const char* target;
    } cases[] = { { kRenderPathDeferred, "Deferred GBuffer" }, { kRenderPathLegacyDeferred, "Deferred NormalsSpec" } };
    const std::string source = TargetsGLSL("uniform highp vec4 orvex_SpecCube0_ProbePosition;", "vec4(orvex_SpecCube0_ProbePosition.x * 0.25 + 0.5, 0.0, 0.0, 1.0)");
    Shader* shader = scene->shaders.MakeShader(
        shadertest::ShaderWith("Test/ProbeShown", { { PassOfType("DEFERRED", source), PassOfType("PREPASSBASE", source), PassOfType("PREPASSFINAL", source) } }));
    Material* material = scene->shaders.MakeMaterial(shader);
    Mesh* mesh = scene->MakeMesh(1);
    for (float side : { -1.0f, 1.0f })
    {
        AddProbe(Vector3f(side, 0, 0));
        scene->MakeRenderer(mesh, { material }, Vector3f(side, 0, 0));
    }
    GetReflectionProbeManager()->RebuildProbeData();
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.target);
        scene->camera->SetRenderingPath(c.path);
        const std::vector<uint8_t> pixels = RenderAndRead(c.target);
        ASSERT_FALSE(pixels.empty()) << "no " << c.target << " was made";
        EXPECT_NEAR(RedAt(pixels, -1.0f), 64, 3) << "the left renderer under the probe at x -1";
        EXPECT_NEAR(RedAt(pixels, 1.0f), 191, 3) << "the right renderer under the probe at x 1";
    }
}
