#include "Runtime/RenderLoops/BatchRenderer.h"

#include "Platform/EAGL/EAGL.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/GfxDevice/Testing/DrawRecordingDevice.h"
#include "Runtime/GfxDevice/Testing/GfxTestContext.h"
#include "Runtime/GfxDevice/Testing/QuadDrawing.h"
#include "Runtime/Images/Image.h"
#include "Runtime/Math/ColorUtility.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/Vector.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/ObjectShaderState.h"
#include "Runtime/RenderLoops/RenderJobDrawing.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace batchrenderertests
{
constexpr int kSize = 64;

// A program that places the mesh by the object's matrix and colours it by the expression.
std::string ColourGLSL(const char* declarations, const char* colour)
{
    return std::string("#version 300 es\n") + declarations +
           "\n#ifdef VERTEX\nuniform highp mat4 orvex_ObjectToWorld;\nuniform highp mat4 orvex_MatrixVP;\nin highp vec4 in_POSITION0;\n"
           "void main() { gl_Position = orvex_MatrixVP * (orvex_ObjectToWorld * vec4(in_POSITION0.xyz, 1.0)); }\n#endif\n"
           "#ifdef FRAGMENT\nout highp vec4 fragColor;\nvoid main() { fragColor = " +
           colour + "; }\n#endif\n";
}

// The camera of the render loop scene drawing into a 64 x 64 texture cleared to black, read back
// after each frame.
class FrameScene
{
public:
    explicit FrameScene(GfxDevice& device) : m_Device(device)
    {
        m_Target = scene.shaders.Keep(Object::Produce<RenderTexture>());
        m_Target->SetWidth(kSize);
        m_Target->SetHeight(kSize);
        m_Target->SetDepthFormat(DepthFormatFromBits(24));
        scene.camera->SetBackgroundColor(ColorRGBA(0, 0, 0, 1));
        scene.camera->SetTargetTexture(m_Target);
    }
    ~FrameScene() { RenderTexture::SetActive(nullptr); }
    void Render()
    {
        GetCameraManager().RenderOffscreenCameras();
        EXPECT_TRUE(RenderTexture::SetActive(m_Target));
        m_Pixels.assign(static_cast<size_t>(kSize) * kSize * 4, 0);
        ImageReference image(kSize, kSize, kSize * 4, kTexFormatRGBA32, m_Pixels.data());
        EXPECT_TRUE(m_Device.ReadPixelsToImage(image, 0, 0, kSize, kSize, 0, 0));
    }
    // The pixel inside the triangle of a renderer 3 in front of the camera and one to its left
    // (x -1) or right (x 1), on the camera's height.
    std::vector<int> AtRenderer(float side) const
    {
        const int x = side < 0.0f ? 14 : 50;
        const uint8_t* p = m_Pixels.data() + (static_cast<size_t>(28) * kSize + x) * 4;
        return { p[0], p[1], p[2] };
    }

    renderlooptest::Scene scene;

private:
    GfxDevice& m_Device;
    RenderTexture* m_Target = nullptr;
    std::vector<uint8_t> m_Pixels;
};

class BatchRendererGLES : public testing::Test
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
    }
    void TearDown() override { m_Scope.reset(); }
    GfxDevice& Device() const { return *m_Scope->Device(); }
    std::unique_ptr<gfxtest::DeviceScope> m_Scope;
};

bool Near(const std::vector<int>& a, const std::vector<int>& b)
{
    for (size_t i = 0; i < 3; ++i)
        if (std::abs(a[i] - b[i]) > 3)
            return false;
    return true;
}
std::string Text(const std::vector<int>& c) { return std::to_string(c[0]) + "," + std::to_string(c[1]) + "," + std::to_string(c[2]); }
} // namespace batchrenderertests

using namespace batchrenderertests;

// No ambient light: the harmonics are the probes' alone.
void NoAmbient(float coefficients[27])
{
    for (int i = 0; i < 27; ++i)
        coefficients[i] = 0.0f;
}

// Two renderers of one material draw one after the other under one applied pass; each reads its
// own per-object value, which the shader shows as its colour: the lightmap scale and offset of
// two renderers of one lightmap, the harmonics of two renderers lit by probes (red's constant
// coefficient is the probe's x over a grid of probes from 0 to 2).
TEST_F(BatchRendererGLES, DrawsOfOneBatchEachSeeTheirOwnPerObjectValues)
{
    struct Case
    {
        const char* name;
        const char* declarations;
        const char* colour;
        bool probes;
        Vector4f scaleOffset[2];
        int expected[2][2]; // red and green of each
    };
    const Case cases[] = {
        { "lightmap scale and offset", "uniform highp vec4 orvex_LightmapST;", "vec4(orvex_LightmapST.x, orvex_LightmapST.w, 0.0, 1.0)", false,
          { Vector4f(0.25f, 1, 0, 0.75f), Vector4f(1.0f, 1, 0, 0.5f) }, { { 64, 191 }, { 255, 128 } } },
        { "probe harmonics", "uniform highp vec4 orvex_SHAr;", "vec4(orvex_SHAr.w * 0.5, 0.0, 0.0, 1.0)", true, {}, { { 32, 0 }, { 223, 0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameScene frame(Device());
        renderlooptest::Scene& scene = frame.scene;
        const AmbientProbeQuery previousAmbient = GetAmbientProbeQuery();
        SetAmbientProbeQuery(&NoAmbient);
        Object* previousLightmaps = GetGameManager(kLightmapSettingsSlot);
        if (c.probes)
        {
            LightProbes* probes = scene.shaders.Keep(Object::Produce<LightProbes>());
            lightprobetest::MakeCubeGrid(*probes, 2);
            LightmapSettings* lightmaps = scene.shaders.Keep(Object::Produce<LightmapSettings>());
            lightmaps->SetLightProbesID(probes->GetInstanceID());
            SetGameManager(kLightmapSettingsSlot, lightmaps);
        }
        // The renderers 0.75 to either side of the camera, inside the probes' grid.
        scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(1, 1, -2));
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Test/PerObject", { { shadertest::GLSLPass({ { "", ColourGLSL(c.declarations, c.colour) } }) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        for (int i = 0; i < 2; ++i)
        {
            MeshRenderer& renderer = scene.MakeRenderer(mesh, { material }, Vector3f(i == 0 ? 0.25f : 1.75f, 1, 1));
            if (c.probes)
                renderer.GetRendererData().node.SetLightProbeUsage(kLightProbeUsageBlendProbes);
            else
            {
                renderer.SetLightmapIndex(0, 0);
                renderer.SetLightmapScaleOffset(0, c.scaleOffset[i]);
            }
        }
        frame.Render();
        for (int i = 0; i < 2; ++i)
        {
            SCOPED_TRACE(i);
            const std::vector<int> expected = { c.expected[i][0], c.expected[i][1], 0 };
            const std::vector<int> seen = frame.AtRenderer(i == 0 ? -1.0f : 1.0f);
            EXPECT_TRUE(Near(seen, expected)) << Text(seen) << " instead of " << Text(expected);
        }
        SetAmbientProbeQuery(previousAmbient);
        SetGameManager(kLightmapSettingsSlot, previousLightmaps);
    }
}

// Each camera's loops tell the device the project's colour space as it is now: a linear-space
// project's frame leaves the device in linear space, a gamma-space one takes it out again.
TEST_F(BatchRendererGLES, ACamerasFrameTellsTheDeviceTheColourSpace)
{
    FrameScene frame(Device());
    GfxDeviceGLES& device = *m_Scope->Device();
    for (int space : { 1, 0 })
    {
        SCOPED_TRACE(space);
        static int s_Space = 0;
        s_Space = space;
        SetColorSpaceQuery([] { return s_Space; });
        frame.Render();
        EXPECT_EQ(device.GetColorSpaceLinear(), space == 1);
    }
    SetColorSpaceQuery(nullptr);
}

// Identical meshes of a material with instancing drawn with its instanced variant: in one draw
// (the second is instance 1, which the shader shows in blue) where the device has instancing, one
// draw each when a property block cannot be instanced; the plain variant without instancing.
TEST_F(BatchRendererGLES, IdenticalMeshesOfAnInstancedMaterialShareOneInstancedDraw)
{
    const std::string plain = ColourGLSL("", "vec4(1.0, 0.0, 0.0, 1.0)");
    const std::string instanced =
        "#version 300 es\n#ifdef VERTEX\nuniform highp mat4 orvex_MatrixVP;\nuniform highp float orvex_BaseInstanceID;\n"
        "layout(std140) uniform OrvexInstancing_PerDraw0 { highp mat4 orvex_ObjectToWorldArray[8]; };\nin highp vec4 in_POSITION0;\n"
        "flat out highp int instance;\n"
        "void main() { instance = gl_InstanceID; gl_Position = orvex_MatrixVP * (orvex_ObjectToWorldArray[int(orvex_BaseInstanceID) + gl_InstanceID] * "
        "vec4(in_POSITION0.xyz, 1.0)); }\n#endif\n#ifdef FRAGMENT\nflat in highp int instance;\nout highp vec4 fragColor;\n"
        "void main() { fragColor = vec4(0.0, 1.0, float(instance), 1.0); }\n#endif\n";
    struct Case
    {
        const char* name;
        bool enableInstancing;
        bool blockOnSecond;
        std::vector<int> left, right;
    };
    const Case cases[] = {
        { "one instanced draw", true, false, { 0, 255, 0 }, { 0, 255, 255 } },
        { "a texture in the second's block: one instanced draw each", true, true, { 0, 255, 0 }, { 0, 255, 0 } },
        { "the material without instancing", false, false, { 255, 0, 0 }, { 255, 0, 0 } },
    };
    if (!GetGraphicsCapabilities().hasInstancing)
        GTEST_SKIP() << "the device draws no instances";
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FrameScene frame(Device());
        renderlooptest::Scene& scene = frame.scene;
        Shader* shader =
            scene.shaders.MakeShader(shadertest::ShaderWith("Test/Instanced", { { shadertest::GLSLPass({ { "", plain }, { "INSTANCING_ON", instanced } }, true) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        material->SetEnableInstancingVariants(c.enableInstancing);
        material->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad); // the setter leaves the shared state as it was
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { material }, Vector3f(-1, 0, 0));
        MeshRenderer& second = scene.MakeRenderer(mesh, { material }, Vector3f(1, 0, 0));
        ShaderPropertySheet* block = nullptr;
        if (c.blockOnSecond)
        {
            block = ShaderPropertySheet::Create(kMemShader);
            block->SetTextureID(FastPropertyName("_BlockTex"), 0, 2, 0);
            block->ComputeHash();
            second.SetCustomProperties(block);
        }
        frame.Render();
        EXPECT_TRUE(Near(frame.AtRenderer(-1), c.left)) << Text(frame.AtRenderer(-1));
        EXPECT_TRUE(Near(frame.AtRenderer(1), c.right)) << Text(frame.AtRenderer(1));
        if (block != nullptr)
        {
            second.SetCustomProperties(nullptr);
            block->Release(kMemShader);
        }
    }
}

namespace batchrenderertests
{
// The full-screen quad squeezed into the left or right half of the target.
void DrawHalf(GfxDevice& device, uint32_t channels, bool right)
{
    Matrix4x4f half;
    half.SetIdentity();
    half.Get(0, 0) = 0.5f;
    half.Get(0, 3) = right ? 0.5f : -0.5f;
    device.SetWorldMatrix(half);
    gfxtest::DrawFullScreenQuad(device, channels);
}
void DrawLeftHalf(const BatchRunContext& context, int, uint32_t channels, int) { DrawHalf(*context.device, channels, false); }
void DrawRightHalf(const BatchRunContext& context, int, uint32_t channels, int) { DrawHalf(*context.device, channels, true); }
} // namespace batchrenderertests

// A node drawn alone draws through its draw callback, or through its special draw callback when
// the caller asks for it and the node has one (here the two callbacks draw the two halves).
TEST_F(BatchRendererGLES, RenderSingleDrawsThroughTheSpecialCallbackOnlyWhenAskedAndPresent)
{
    shadertest::Objects objects;
    const std::string glsl = ColourGLSL("", "vec4(1.0)");
    Shader* shader = objects.MakeShader(shadertest::ShaderWith("Test/Single", { { shadertest::GLSLPass({ { "", glsl } }) } }));
    Material* material = objects.MakeMaterial(shader);
    SharedMaterialData* shared = material->AcquireSharedMaterialData();
    ShaderLab::Pass& pass = *shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
    GfxDevice& device = Device();
    struct Case
    {
        const char* name;
        bool special, hasSpecial;
        bool left, right;
    };
    const Case cases[] = {
        { "not asked", false, true, true, false },
        { "asked", true, true, false, true },
        { "asked of a node without one", true, false, true, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderSurfaceBase* color = device.CreateColorSurface(device.CreateTextureID(), 8, 8, 1, 1, kTexDim2D, 0, 0);
        RenderSurfaceBase* depth = device.CreateDepthSurface(0, 8, 8, 1, kTexDim2D, kDepthFormat24, 0);
        RenderTargetBinding binding;
        binding.color[0] = color;
        binding.colorCount = 1;
        binding.depth = depth;
        device.SetRenderTargets(binding);
        const float black[4] = { 0, 0, 0, 1 };
        device.Clear(7, black, 1.0f, 0);
        gfxtest::SetPlainDrawState(device, true);

        RenderNode nodes[1];
        std::memset(static_cast<void*>(nodes), 0, sizeof(nodes));
        nodes[0].worldMatrix.SetIdentity();
        nodes[0].drawCallback = &DrawLeftHalf;
        nodes[0].specialDrawCallback = c.hasSpecial ? &DrawRightHalf : nullptr;
        GlobalShaderContext context;
        GetGlobalShaderContext().CopyTo(context);
        {
            BatchRenderer batch(device, nodes, true, true, false, &context);
            batch.RenderSingle(context, *shared, shader, pass, 0, c.special ? kRenderSingleSpecialDraw : 0u);
        }
        std::vector<uint8_t> pixels(8 * 8 * 4);
        ImageReference image(8, 8, 8 * 4, kTexFormatRGBA32, pixels.data());
        EXPECT_TRUE(device.ReadPixelsToImage(image, 0, 0, 8, 8, 0, 0));
        EXPECT_EQ(pixels[(4 * 8 + 1) * 4], c.left ? 255 : 0) << "left half";
        EXPECT_EQ(pixels[(4 * 8 + 6) * 4], c.right ? 255 : 0) << "right half";
        LogCapture log; // destroying the bound target falls back to the back buffer, which is logged
        device.DestroySurface(color);
        device.DestroySurface(depth);
    }
    shared->Release(kMemMaterial);
}

namespace batchrenderertests
{
// The draws the batcher hands out, as the items each one takes.
std::vector<int> s_Runs;
void RecordSingleDraw(const BatchRunContext&, int, uint32_t, int) { s_Runs.push_back(1); }
void RecordRunDraw(const BatchRunContext&, const BatchRun& run, uint32_t) { s_Runs.push_back(run.count); }
} // namespace batchrenderertests

// Two nodes of one pass and the same callbacks join one run only while both words of their batch
// key agree: the draw flags and the second word.
TEST_F(BatchRendererGLES, NodesShareARunOnlyWhileBothWordsOfTheirBatchKeyAgree)
{
    shadertest::Objects objects;
    const std::string glsl = ColourGLSL("", "vec4(1.0)");
    Shader* shader = objects.MakeShader(shadertest::ShaderWith("Test/BatchKey", { { shadertest::GLSLPass({ { "", glsl } }) } }));
    Material* material = objects.MakeMaterial(shader);
    SharedMaterialData* shared = material->AcquireSharedMaterialData();
    ShaderLab::Pass& pass = *shader->GetRuntimeShader()->GetSubShader(0)->GetPass(0);
    struct Case
    {
        const char* name;
        uint32_t secondFlags, secondWord;
        std::vector<int> runs;
    };
    const Case cases[] = {
        { "both words equal", kRenderNodeMayBatch, 0, { 2 } },
        { "the second word differs", kRenderNodeMayBatch, 7, { 1, 1 } },
        { "the draw flags differ", kRenderNodeMayBatch | kRenderNodeProceduralInstancing, 0, { 1, 1 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderNode nodes[2];
        std::memset(static_cast<void*>(nodes), 0, sizeof(nodes));
        for (RenderNode& node : nodes)
        {
            node.worldMatrix.SetIdentity();
            node.drawCallback = &RecordSingleDraw;
            node.batchDrawCallback = &RecordRunDraw;
            node.drawFlags = kRenderNodeMayBatch;
        }
        nodes[1].drawFlags = c.secondFlags;
        nodes[1].batchKeyWord = c.secondWord;
        GlobalShaderContext context;
        GetGlobalShaderContext().CopyTo(context);
        s_Runs.clear();
        {
            BatchRenderer batch(Device(), nodes, true, false, false, &context);
            ASSERT_GE(batch.ApplyShaderPass(context, *shared, shader, pass, kRenderNodeMayBatch, false), 0);
            batch.Add(0, 0);
            batch.Add(1, 0);
            batch.Flush();
        }
        EXPECT_EQ(s_Runs, c.runs);
    }
    shared->Release(kMemMaterial);
}

namespace batchrenderertests
{
// Renderers of a material whose colour is a material value, seen by a camera: the pixels inside
// their triangles. Two renderers of one small mesh are drawn as one dynamic batch.
std::vector<std::vector<int>> MaterialColourFrame(GfxDevice& device, int renderers)
{
    FrameScene frame(device);
    renderlooptest::Scene& scene = frame.scene;
    scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(1, 1, -2));
    Shader* shader = scene.shaders.MakeShader(
        shadertest::ShaderWith("Test/MaterialColour", { { shadertest::GLSLPass({ { "", ColourGLSL("uniform highp vec4 _Color;", "_Color") } }) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    material->SetColor(FastPropertyName("_Color"), ColorRGBA(0.25f, 0.5f, 0.75f, 1.0f));
    Mesh* mesh = scene.MakeMesh(1);
    for (int i = 0; i < renderers; ++i)
        scene.MakeRenderer(mesh, { material }, Vector3f(i == 0 ? 0.25f : 1.75f, 1, 1));
    frame.Render();
    std::vector<std::vector<int>> seen;
    for (int i = 0; i < renderers; ++i)
        seen.push_back(frame.AtRenderer(i == 0 ? -1.0f : 1.0f));
    return seen;
}
} // namespace batchrenderertests

// A pass applied on the threaded client reaches the OpenGL ES device behind it with its programs
// and values, from the stream on the render thread or at once when the client passes calls
// through: the frame is the direct device's.
TEST(BatchRendererThreadedClient, APassAppliedThroughTheClientDrawsWithItsProgramAndValues)
{
    GFX_REQUIRE_EGL();
    struct Case
    {
        const char* name;
        bool client;
        uint32_t flags;
    };
    const Case cases[] = {
        { "direct", false, 0 },
        { "client passing calls through", true, 0 },
        { "client with a render thread", true, kGfxCreateThreaded },
    };
    const std::vector<int> expected = { 64, 128, 191 };
    for (const Case& c : cases)
    {
        for (int renderers = 1; renderers <= 2; ++renderers)
        {
            SCOPED_TRACE(testing::Message() << c.name << ", renderers " << renderers);
            std::vector<std::vector<int>> seen;
            if (c.client)
            {
                gfxtest::ClientScope scope(c.flags);
                ASSERT_NE(scope.Device(), nullptr);
                seen = MaterialColourFrame(*scope.Device(), renderers);
            }
            else
            {
                gfxtest::DeviceScope scope(3);
                if (scope.Device() == nullptr)
                    GTEST_SKIP() << "no OpenGL ES 3 context";
                seen = MaterialColourFrame(*scope.Device(), renderers);
            }
            for (const std::vector<int>& pixel : seen)
                EXPECT_TRUE(Near(pixel, expected)) << Text(pixel) << " instead of " << Text(expected);
        }
    }
}

// The level-of-detail fade a draw reads after a run of fades: set again only when it leaves the
// last one's sign or, for positive fades, its 1/16 bucket, or moves by more than 1e-6 when negative.
TEST(LodFadeTracker, TheFadeIsSetWhenItLeavesItsBucketOrSign)
{
    struct Case
    {
        const char* name;
        std::vector<float> fades;
        float expected[2];
    };
    const Case cases[] = {
        { "none", { 0.0f, 0.0f }, { 0.0f, 0.0f } },
        { "one fade", { 0.5f }, { 0.5f, 0.5f } },
        { "the same fade again", { 0.5f, 0.5f }, { 0.5f, 0.5f } },
        { "within the bucket", { 0.5f, 0.55f }, { 0.5f, 0.5f } },
        { "into the next bucket", { 0.5f, 0.57f }, { 0.57f, 0.5625f } },
        { "full fade", { 1.0f }, { 1.0f, 0.9375f } },
        { "back to none", { 0.5f, 0.0f }, { 0.0f, 0.0f } },
        { "negative, nearly the same", { -0.5f, -0.5000002f }, { 0.5f, 0.5f } },
        { "negative, moved", { -0.5f, -0.51f }, { 0.51f, 0.5f } },
        { "sign change", { 0.25f, -0.5f }, { 0.5f, 0.5f } },
    };
    const int index = renderjob_detail::BuiltinVector("orvex_LODFade");
    ASSERT_GE(index, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        {
            BatchRenderer batch(device, nullptr, false, false);
            LodFadeTracker fade(batch);
            fade.Reset();
            for (float x : c.fades)
                fade.Update(x);
        }
        const float* value = device.GetBuiltinParamValues().GetVector(index);
        EXPECT_FLOAT_EQ(value[0], c.expected[0]);
        EXPECT_FLOAT_EQ(value[1], c.expected[1]);
    }
}

// A job's probe occlusion starts at 0 on the device; an object not lit by probes then sets
// (1, 1, 1, 1) over it.
TEST(ProbeOcclusionTracker, ResetSetsNoOcclusionAndAnUnlitObjectSetsFullOcclusion)
{
    const int index = renderjob_detail::BuiltinVector("orvex_ProbesOcclusion");
    ASSERT_GE(index, 0);
    renderlooptest::RenderLoopDevice device;
    float* value = device.GetBuiltinParamValues().GetVector(index);
    value[0] = value[1] = value[2] = value[3] = 0.5f;
    RenderNode node{};
    {
        BatchRenderer batch(device, nullptr, false, false);
        ProbeOcclusionTracker occlusion(batch);
        occlusion.Reset();
        batch.Flush();
        for (int i = 0; i < 4; ++i)
            EXPECT_FLOAT_EQ(value[i], 0.0f) << i;
        occlusion.Update(nullptr, node, false);
    }
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(value[i], 1.0f) << i;
}

// The vertex-lit lightmap matrix carries the baked scale and offset of any node with a lightmap,
// baked or real-time only; a node without lightmaps or a statically batched one gets the identity.
TEST(LightmapMatrix, TheBakedScaleOffsetUnlessTheNodeHasNoLightmapsOrIsStaticallyBatched)
{
    struct Case
    {
        const char* name;
        uint16_t baked, realtime, staticBatchSubMeshes;
        Vector4f expected;
    };
    const Vector4f st(0.5f, 0.25f, 0.125f, 0.75f), identity(1, 1, 0, 0);
    const Case cases[] = {
        { "baked lightmap", 2, kNoLightmap, 0, st },
        { "real-time lightmap only", kNoLightmap, 3, 0, st },
        { "real-time lightmap, baked index 0xFFFE", 0xFFFE, 3, 0, st },
        { "no lightmaps", kNoLightmap, kNoLightmap, 0, identity },
        { "both indices 0xFFFE", 0xFFFE, 0xFFFE, 0, identity },
        { "statically batched", 2, 3, 4, identity },
    };
    const int index = renderjob_detail::BuiltinMatrix("orvex_LightmapMatrix");
    ASSERT_GE(index, 0);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        renderlooptest::RenderLoopDevice device;
        RenderNode node{};
        node.data.lightmapIndex = c.baked;
        node.data.dynamicLightmapIndex = c.realtime;
        node.data.staticBatchSubMeshCount = c.staticBatchSubMeshes;
        node.data.lightmapScaleOffset = st;
        node.data.dynamicLightmapScaleOffset = Vector4f(2, 2, 2, 2);
        {
            BatchRenderer batch(device, nullptr, false, false);
            SetLightmapMatrix(node, batch);
        }
        const Matrix4x4f& m = device.GetBuiltinParamValues().GetMatrix(index);
        EXPECT_FLOAT_EQ(m.Get(0, 0), c.expected.x);
        EXPECT_FLOAT_EQ(m.Get(1, 1), c.expected.y);
        EXPECT_FLOAT_EQ(m.Get(0, 3), c.expected.z);
        EXPECT_FLOAT_EQ(m.Get(1, 3), c.expected.w);
        EXPECT_FLOAT_EQ(m.Get(2, 2), 1.0f);
    }
}

// A draw added while no pass is applied is not made; the values the batch's sheet holds reach the
// device all the same (a later pass's draws see them), while the raw values still pending go.
TEST(BatchRendererWithoutPass, ADrawAddedWithoutAPassHandsTheSheetsValuesToTheDevice)
{
    gfxtest::DrawRecordingDevice device;
    RenderNode nodes[1];
    std::memset(static_cast<void*>(nodes), 0, sizeof(nodes));
    const FastPropertyName held("_HeldValue"), pending("_PendingValue");
    const float heldValue[4] = { 0.25f, 0.5f, 0.75f, 1.0f }, pendingValue[4] = { 1, 2, 3, 4 };
    {
        BatchRenderer batch(device, nodes, true, false);
        ASSERT_EQ(batch.GetPassHandle(), -1);
        batch.GetProperties().SetVector(held, heldValue);
        batch.GetProperties().SetVectorDeferred(pending, pendingValue);
        batch.Add(0, 0);
        EXPECT_TRUE(batch.GetProperties().IsEmpty());
        EXPECT_FALSE(batch.GetProperties().HasPendingProperties());
    }
    EXPECT_TRUE(device.bufferDraws.empty());
    ASSERT_EQ(device.sheets.size(), 1u);
    const gfxtest::DrawRecordingDevice::SheetCopy& sheet = device.sheets[0];
    ASSERT_GE(sheet.Find(held.index), 0);
    EXPECT_EQ(std::vector<float>(sheet.Values(held.index), sheet.Values(held.index) + 4), std::vector<float>(heldValue, heldValue + 4));
    EXPECT_LT(sheet.Find(pending.index), 0);
}
