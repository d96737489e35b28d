#include "Runtime/RenderLoops/DepthAndReplacementPasses.h"

#include "Runtime/Camera/CameraRenderTextures.h"
#include "Runtime/Camera/CullResults.h"
#include "Runtime/Camera/GraphicsSettings.h"
#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/CountingGfxDevice.h"
#include "Runtime/Objects/GameManager.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/RenderTexture.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Shading/GlobalShaderContext.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Shading/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using renderlooptest::NamedPass;
using renderlooptest::RenderLoopDevice;
using renderlooptest::Scene;

namespace depthpass_tests
{
SerializedShader Tagged(const char* name, std::vector<SerializedPass> passes, const char* renderType, const char* queue = nullptr)
{
    SerializedShader parsed = shadertest::ShaderWith(name, { passes });
    if (renderType != nullptr)
        parsed.m_SubShaders[0].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID(renderType);
    if (queue != nullptr)
        parsed.m_SubShaders[0].m_Tags.tags[kShaderTagQueue] = GetShaderTagID(queue);
    return parsed;
}

// The scene's cull, for the passes over its queue.
struct Culled
{
    explicit Culled(Camera& camera)
    {
        camera.Cull(results);
        scene = results.GetOrCreateSharedRendererScene();
        view = camera.GetWorldToCameraMatrix();
    }
    CullResults results;
    SharedRendererScene* scene = nullptr;
    Matrix4x4f view;
};

// Knows which render texture each draw went into (null: the camera's own target).
class TargetDevice : public RenderLoopDevice
{
public:
    void DrawBuffers(GfxBuffer* buffer, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t flags) override
    {
        RenderLoopDevice::DrawBuffers(buffer, streams, streamCount, ranges, rangeCount, declaration, flags);
        targets.insert(targets.end(), static_cast<size_t>(rangeCount), RenderTexture::GetActive());
    }
    size_t DrawsInto(const RenderTexture* texture) const { return static_cast<size_t>(std::count(targets.begin(), targets.end(), texture)); }
    std::vector<const RenderTexture*> targets;
};

// Logs clears (by their red value) and draws in order, each with the texture it went into.
class ClearLogDevice : public TargetDevice
{
public:
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        TargetDevice::Clear(flags, color, depth, stencil);
        log.push_back({ RenderTexture::GetActive(), color[0] });
    }
    void DrawBuffers(GfxBuffer* buffer, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t flags) override
    {
        TargetDevice::DrawBuffers(buffer, streams, streamCount, ranges, rangeCount, declaration, flags);
        log.push_back({ RenderTexture::GetActive(), -1.0f });
    }
    struct Entry
    {
        const RenderTexture* target;
        float clearRed; // -1: a draw
    };
    std::vector<Entry> log;
};

// The build's settings in their slot (none for null) and the device services as they were, both
// put back at the end.
struct BuildAndServicesScope
{
    explicit BuildAndServicesScope(BuildSettings* build) : previous(GetGameManager(kBuildSettingsSlot)) { SetGameManager(kBuildSettingsSlot, build); }
    ~BuildAndServicesScope()
    {
        GetGfxDeviceServices() = services;
        SetGameManager(kBuildSettingsSlot, previous);
    }
    BuildAndServicesScope(const BuildAndServicesScope&) = delete;
    BuildAndServicesScope& operator=(const BuildAndServicesScope&) = delete;
    Object* previous;
    GfxDeviceServices services = GetGfxDeviceServices();
};

// Only opaque objects whose shader has a shadow-caster pass (its own or a fallback) reach the
// depth texture: queue 2501 never does, nor a shadows-only renderer; the caster pass draws.
TEST(DepthPass, OnlyOpaqueShadowCastersDrawTheirCasterPass)
{
    RenderLoopDevice device;
    Scene scene;
    Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Opaque"));
    Shader* transparent =
        scene.shaders.MakeShader(Tagged("Transparent", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Transparent", "Transparent"));
    Shader* noCaster = scene.shaders.MakeShader(Tagged("NoCaster", { NamedPass("colour", nullptr) }, "Opaque"));
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(caster) });
    Material* queued = scene.shaders.MakeMaterial(caster);
    queued->SetCustomRenderQueue(2501);
    scene.MakeRenderer(mesh, { queued });
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(transparent) });
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(noCaster) });
    MeshRenderer& shadowsOnly = scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(caster) });
    shadowsOnly.GetRendererData().node.flags |= 3u << kRendererShadowCastingShift;

    Culled culled(*scene.camera);
    ASSERT_EQ(culled.results.visibleRenderers.size(), 5u);
    EXPECT_EQ(RenderDepthPassForQueue(*culled.scene, ReplacementShaderData(), 0, GetGlobalShaderContext(), culled.view), 1);
    EXPECT_EQ(device.draws.size(), 1u);
    EXPECT_EQ(device.applied, (std::vector<std::string>{ "caster" }));

    // Over a list: the same rules per entry.
    dynamic_array<RenderObjectData> list(kMemTempAlloc);
    for (uint32_t n = 0; n < 4; ++n)
    {
        RenderObjectData o{};
        o.nodeIndex = n;
        list.push_back(o);
    }
    device.draws.clear();
    EXPECT_EQ(RenderDepthPassForList(list, *culled.scene, ReplacementShaderData(), 0, GetGlobalShaderContext(), culled.view), 1);
    EXPECT_EQ(device.draws.size(), 1u);
}

// The casters draw as into a directional light's hard shadow map: their pass takes its
// "SHADOWS_DEPTH" variant, and the caller's keywords stay as they were.
TEST(DepthPass, CastersDrawWithTheVariantOfADirectionalHardShadow)
{
    RenderLoopDevice device;
    Scene scene;
    using shadertest::Variant;
    const std::vector<SerializedSubProgram> variants = { Variant("", "caster-plain"), Variant("SHADOWS_DEPTH", "caster-depth") };
    Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), shadertest::NormalPass("caster", variants, variants, "SHADOWCASTER") }, "Opaque"));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(caster) });
    Culled culled(*scene.camera);
    const ShaderKeywordSet before = GetGlobalShaderContext().keywords;
    EXPECT_EQ(RenderDepthPassForQueue(*culled.scene, ReplacementShaderData(), 0, GetGlobalShaderContext(), culled.view), 1);
    EXPECT_EQ(device.applied, (std::vector<std::string>{ "caster-depth" }));
    EXPECT_TRUE(GetGlobalShaderContext().keywords == before);
}

// The depth-normals kind of replacement: objects whose shader (or material) has a "RenderType"
// that a replacement subshader carries draw every pass of that subshader; the others not at all.
TEST(ReplacementPass, ObjectsDrawEveryPassOfTheMatchingSubShader)
{
    RenderLoopDevice device;
    Scene scene;
    SerializedShader replacementForm = shadertest::ShaderWith("Replacement", { { NamedPass("opaque-a", nullptr), NamedPass("opaque-b", nullptr) },
                                                                                { NamedPass("cutout", nullptr) } });
    replacementForm.m_SubShaders[0].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
    replacementForm.m_SubShaders[1].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("TransparentCutout");
    Shader* replacement = scene.shaders.MakeShader(replacementForm);
    Shader* opaque = scene.shaders.MakeShader(Tagged("Opaque", { NamedPass("own", nullptr) }, "Opaque"));
    Shader* unmatched = scene.shaders.MakeShader(Tagged("Other", { NamedPass("own", nullptr) }, "Glass"));
    Shader* untagged = scene.shaders.MakeShader(Tagged("Untagged", { NamedPass("own", nullptr) }, nullptr));
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(opaque) });
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(unmatched) });
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(untagged) });
    Material* overridden = scene.shaders.MakeMaterial(untagged);
    overridden->SetOverrideTag(kShaderTagRenderType, GetShaderTagID("TransparentCutout"));
    scene.MakeRenderer(mesh, { overridden });

    Culled culled(*scene.camera);
    EXPECT_EQ(RenderReplacementPassForQueue(*culled.scene, replacement, "RenderType", GetGlobalShaderContext(), culled.view), 2);
    EXPECT_EQ(device.draws.size(), 3u);
    std::vector<std::string> applied = device.applied;
    std::sort(applied.begin(), applied.end());
    EXPECT_EQ(applied, (std::vector<std::string>{ "cutout", "opaque-a", "opaque-b" }));
}

// Small casters of one material join one dynamic batch of the depth texture where the forward
// loop would join them: the build allows it (or no build settings are loaded), the caller's flag
// does not turn it off, and graphics jobs do not record the draws (nor combine them).
TEST(DepthPass, SmallCastersJoinOneDynamicBatchOnlyWhereTheBuildAndGraphicsJobsAllow)
{
    struct Case
    {
        const char* name;
        bool haveBuild;
        bool enableDynamicBatching;
        bool graphicsJobs;
        uint32_t flags;
        int32_t batches;
    };
    const Case cases[] = {
        { "no build settings", false, false, false, 0u, 1 },
        { "the build batches", true, true, false, 0u, 1 },
        { "the build does not batch", true, false, false, 0u, 0 },
        { "the build batches, graphics jobs run", true, true, true, 0u, 0 },
        { "the build batches, the caller turns batching off", true, true, false, kDepthPassNoDynamicBatching, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BuildSettings* build = nullptr;
        if (c.haveBuild)
        {
            build = MakeSettingsObject<BuildSettings>();
            build->enableDynamicBatching = c.enableDynamicBatching;
        }
        {
            BuildAndServicesScope scope(build);
            if (c.graphicsJobs)
                GetGfxDeviceServices().graphicsJobsEnabled = [] { return true; };
            RenderLoopDevice device;
            Scene scene;
            Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Opaque"));
            Material* material = scene.shaders.MakeMaterial(caster);
            Mesh* mesh = scene.MakeMesh(1);
            for (int i = 0; i < 3; ++i)
                scene.MakeRenderer(mesh, { material }, Vector3f(0.1f * static_cast<float>(i), 0, 0));
            Culled culled(*scene.camera);
            EXPECT_EQ(RenderDepthPassForQueue(*culled.scene, ReplacementShaderData(), c.flags, GetGlobalShaderContext(), culled.view), 3);
            // A dynamic batch is one chunk of the device's dynamic vertex buffer drawn.
            const size_t batches = device.Recording() != nullptr ? device.Recording()->drawnIdentities.size() : 0u;
            EXPECT_EQ(batches, static_cast<size_t>(c.batches));
            EXPECT_EQ(device.draws.size(), c.batches == 1 ? 0u : 3u) << "unbatched, each caster draws on its own";
        }
        if (build != nullptr)
            Object::DestroyAndFree(build);
    }
}

TEST(DepthPass, SortKeyPutsSubShaderFirstAndUnbatchedKeysHigh)
{
    const uint64_t key = MakeDepthSortKey(3, false, 0x12345, 4.0f, 0x1FE, 7);
    EXPECT_EQ(key >> 56, 3u);
    EXPECT_EQ((key >> 42) & 0x3FFFu, 0x3FFFu) << "not statically batched: all ones";
    EXPECT_EQ((key >> 32) & 0x3FFu, 0x40800000u >> 22) << "the top 10 bits of 4.0f";
    EXPECT_EQ((key >> 24) & 0xFFu, 0xFFu);
    EXPECT_EQ((key >> 16) & 0xFFu, 7u);
    EXPECT_EQ(key & 0xFFFFu, 0x2345u);
    EXPECT_EQ((MakeDepthSortKey(0, true, 0x12345, 1.0f, 0, 0) >> 42) & 0x3FFFu, 0x2345u & 0x3FFFu);
}

// The camera depth-texture tests' surroundings: depth render textures supported, and graphics
// settings whose built-in depth-normals shader is a one-pass "DepthNormals" of render type
// "Opaque"; both put back as they were at the end.
struct DepthTexturesSetup
{
    explicit DepthTexturesSetup(Scene& scene)
    {
        GraphicsCaps& caps = GetGraphicsCapabilities();
        depthSupported = caps.renderTextureFormatSupported[RenderTexture::kFormatDepth];
        caps.renderTextureFormatSupported[RenderTexture::kFormatDepth] = true;
        SerializedShader depthNormalsForm = shadertest::ShaderWith("DepthNormals", { { NamedPass("depth-normals", nullptr) } });
        depthNormalsForm.m_SubShaders[0].m_Tags.tags[kShaderTagRenderType] = GetShaderTagID("Opaque");
        GraphicsSettings* settings = scene.shaders.Keep(Object::Produce<GraphicsSettings>());
        settings->ResetToDefaults();
        settings->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDepthNormals).m_Shader = PPtr<Shader>(scene.shaders.MakeShader(depthNormalsForm));
        previousSettings = GetGameManager(kGraphicsSettingsSlot);
        SetGameManager(kGraphicsSettingsSlot, settings);
    }
    ~DepthTexturesSetup()
    {
        SetGameManager(kGraphicsSettingsSlot, previousSettings);
        GetGraphicsCapabilities().renderTextureFormatSupported[RenderTexture::kFormatDepth] = depthSupported;
    }
    bool depthSupported = false;
    Object* previousSettings = nullptr;
};

// A camera asking for both textures draws them from its own cull before its forward render: the
// depth pass leaves out the object in queue 2501, the depth-normals replacement (by "RenderType")
// draws every object it has a subshader for, and the camera's target still gets both objects.
// A camera's depth texture stays out of the pool after its render, for the cameras that read it
// after it in the frame: a temporary of the same kind taken then is another texture. The
// camera's next depth pass gives it back first.
TEST(CameraDepthTextures, TheDepthTextureOutlivesTheRenderUntilTheCamerasNextOne)
{
    TargetDevice device;
    Scene scene;
    DepthTexturesSetup setup(scene);
    Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Opaque"));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(caster) });
    scene.camera->SetDepthTextureMode(kDepthTextureDepth);
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    const int32_t takenBefore = pool.GetTakenCount();
    scene.Render();
    RenderTexture* depth = GetCameraDepthTexture(*scene.camera);
    ASSERT_NE(depth, nullptr);
    EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1);
    RenderTexture* other = pool.GetTempBuffer(depth->GetDataWidth(), depth->GetDataHeight(), depth->GetDepthFormat(), depth->GetColorFormat());
    ASSERT_NE(other, nullptr);
    EXPECT_NE(other, depth);
    pool.ReleaseTempBuffer(other);
    scene.Render();
    EXPECT_EQ(pool.GetTakenCount(), takenBefore + 1) << "the new depth texture replaces the old one";
}

TEST(CameraDepthTextures, TheCameraDrawsItsDepthAndDepthNormalsTexturesFromItsCull)
{
    TargetDevice device;
    Scene scene;
    DepthTexturesSetup setup(scene);

    Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Opaque"));
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { scene.shaders.MakeMaterial(caster) });
    Material* queued = scene.shaders.MakeMaterial(caster);
    queued->SetCustomRenderQueue(2501);
    scene.MakeRenderer(mesh, { queued });
    scene.camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureDepthNormals);
    scene.Render();

    RenderTexture* depth = GetCameraDepthTexture(*scene.camera);
    RenderTexture* depthNormals = GetCameraDepthNormalsTexture(*scene.camera);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(depthNormals, nullptr);
    EXPECT_STREQ(depth->GetName(), "Camera DepthTexture");
    EXPECT_STREQ(depthNormals->GetName(), "Camera DepthNormalsTexture");
    EXPECT_EQ(device.DrawsInto(depth), 1u) << "queue 2501 stays out of the depth texture";
    EXPECT_EQ(device.DrawsInto(depthNormals), 2u);
    EXPECT_EQ(device.DrawsInto(nullptr), 2u);
    EXPECT_EQ(std::count(device.applied.begin(), device.applied.end(), std::string("caster")), 1);
    EXPECT_EQ(std::count(device.applied.begin(), device.applied.end(), std::string("depth-normals")), 2);

    // Without the mode bits the camera makes no new textures and draws only its target.
    scene.camera->SetDepthTextureMode(0);
    device.targets.clear();
    scene.Render();
    EXPECT_EQ(device.DrawsInto(nullptr), 2u);
    EXPECT_EQ(device.targets.size(), 2u);

    // A destroyed camera gives its textures back to the pool.
    const int32_t taken = GetTempRenderTextureManager().GetTakenCount();
    DestroyObjectHighLevel(scene.camera->GetGameObjectPtr(), true);
    EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), taken - 2);

    RenderTexture::SetActive(nullptr);
    GetTempRenderTextureManager().ReleaseAll();
}

// The camera's command buffers of events 0 and 1 run around the depth texture's pass, those of
// events 2 and 3 around the depth-normals pass, each into the texture being drawn.
TEST(CameraDepthTextures, CommandBuffersOfTheDepthEventsRunAroundTheirPasses)
{
    ClearLogDevice device;
    Scene scene;
    DepthTexturesSetup setup(scene);
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool clearHonoursViewport = caps.clearHonoursViewport;
    caps.clearHonoursViewport = true; // the buffers' clears reach the device as clears
    Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Opaque"));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(caster) });
    scene.camera->SetDepthTextureMode(kDepthTextureDepth | kDepthTextureDepthNormals);

    // Event k clears with red 0.1 × (k + 1).
    std::vector<RenderingCommandBuffer*> buffers;
    for (int32_t event = kCameraEventBeforeDepthTexture; event <= kCameraEventAfterDepthNormalsTexture; ++event)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("depth event");
        const float red = 0.1f * static_cast<float>(event + 1);
        commandstreamtest::Record(*buffer, commandstreamtest::ClearRenderTarget(red, 0, 0, 1));
        scene.camera->GetCommandBuffers().AddCommandBuffer(event, buffer);
        buffers.push_back(buffer);
    }
    scene.Render();

    const RenderTexture* depth = GetCameraDepthTexture(*scene.camera);
    const RenderTexture* depthNormals = GetCameraDepthNormalsTexture(*scene.camera);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(depthNormals, nullptr);
    auto sequence = [&](const RenderTexture* target) {
        std::vector<float> reds;
        for (const ClearLogDevice::Entry& e : device.log)
            if (e.target == target)
                reds.push_back(e.clearRed);
        return reds;
    };
    // The texture's own clear, the before event, the pass's draws, the after event.
    EXPECT_EQ(sequence(depth), (std::vector<float>{ 1.0f, 0.1f, -1.0f, 0.2f }));
    EXPECT_EQ(sequence(depthNormals), (std::vector<float>{ 0.5f, 0.3f, -1.0f, 0.4f }));

    scene.camera->GetCommandBuffers().RemoveAll();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    caps.clearHonoursViewport = clearHonoursViewport;
    RenderTexture::SetActive(nullptr);
    GetTempRenderTextureManager().ReleaseAll();
}

// The depth and depth-normals step draws the list into the depth-normals texture with the graphics
// settings' depth-normals shader only while that built-in shader is switched on: a record of mode
// 0 keeps its shader reference but draws nothing.
TEST(DepthAndDepthNormals, ADepthNormalsShaderSwitchedOffDrawsNothing)
{
    TargetDevice device;
    Scene scene;
    DepthTexturesSetup setup(scene);
    Shader* caster = scene.shaders.MakeShader(Tagged("Caster", { NamedPass("colour", nullptr), NamedPass("caster", "SHADOWCASTER") }, "Opaque"));
    scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(caster) });
    scene.camera->SetDepthTextureMode(kDepthTextureDepthNormals);
    BuiltinShaderSettings& record = GetGraphicsSettings()->GetBuiltinShaderSettingsForWrite(kBuiltinShaderDepthNormals);
    ASSERT_TRUE(record.m_Shader.IsValid());
    TempRenderTextureManager& pool = GetTempRenderTextureManager();
    RenderTexture* depth = pool.GetTempBuffer(16, 16, 24, RenderTexture::kFormatDepth);
    RenderTexture* depthNormals = pool.GetTempBuffer(16, 16, 0, RenderTexture::kFormatARGB32);
    ASSERT_NE(depth, nullptr);
    ASSERT_NE(depthNormals, nullptr);
    struct Case
    {
        int32_t mode;
        int drawn;
    };
    const Case cases[] = { { 1, 1 }, { 0, 0 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mode);
        record.m_Mode = c.mode;
        Culled culled(*scene.camera);
        RenderLoopHolder holder;
        RenderLoopContext* context = CreateRenderLoopContext(*scene.camera, culled.results, GetGlobalShaderContext(), scene.camera->GetRenderMatrices(), holder);
        ASSERT_NE(context, nullptr);
        context->m_ViewMatrix = culled.view;
        BuildRenderObjectLists(*context, ReplacementShaderData());
        ASSERT_EQ(context->m_Opaque.size(), 1u);
        device.targets.clear();
        const DepthAndDepthNormalsResult drawn =
            RenderDepthAndDepthNormals(*context, depth, depthNormals, context->m_Opaque, true, true, 0, GetGlobalShaderContext());
        EXPECT_EQ(drawn.depthNormalsItems, c.drawn);
        EXPECT_EQ(device.targets.size(), static_cast<size_t>(c.drawn));
        ReleaseRenderLoopContext(holder);
    }
    RenderTexture::SetActive(nullptr);
    pool.ReleaseTempBuffer(depthNormals);
    pool.ReleaseTempBuffer(depth);
}

} // namespace depthpass_tests
