#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/RenderNode.h"
#include "Runtime/Lighting/Projector.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Renderers/GrabPassServices.h"
#include "Runtime/Renderers/LODGroup.h"
#include "Runtime/Renderers/LODGroupManager.h"
#include "Runtime/Shading/Passes/GrabPass.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Passes/RuntimeShader.h"
#include "Runtime/Settings/BuildSettings.h"
#include "Runtime/Settings/Testing/SettingsTestSupport.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using renderlooptest::NamedPass;
using renderlooptest::RenderLoopDevice;
using renderlooptest::Scene;

TEST(ForwardShaderRenderLoop, PassFilterByPathLightmapAndMaterial)
{
    struct Case
    {
        const char* name;
        int32_t type;
        bool vertexLit, lightmapped, rgbm, additionalLights, softVegetationPass, softVegetation;
        bool accepted;
    };
    const Case cases[] = {
        { "always draws", kPassAlways, false, false, false, false, false, false, true },
        { "forward base", kPassForwardBase, false, false, false, false, false, false, true },
        { "forward add without additional lights", kPassForwardAdd, false, false, false, false, false, false, false },
        { "forward add with additional lights", kPassForwardAdd, false, false, false, true, false, false, true },
        { "vertex pass outside vertex-lit", kPassVertex, false, false, false, false, false, false, false },
        { "vertex-lit: forward base refused", kPassForwardBase, true, false, false, false, false, false, false },
        { "vertex-lit: vertex unlit", kPassVertex, true, false, false, false, false, false, true },
        { "vertex-lit lightmapped: vertex refused", kPassVertex, true, true, false, false, false, false, false },
        { "vertex-lit lightmapped without RGBM: VERTEXLM", kPassVertexLM, true, true, false, false, false, false, true },
        { "vertex-lit lightmapped without RGBM: no VERTEXLMRGBM", kPassVertexLMRGBM, true, true, false, false, false, false, false },
        { "vertex-lit lightmapped with RGBM", kPassVertexLMRGBM, true, true, true, false, false, false, true },
        { "soft vegetation pass without the setting", kPassAlways, false, false, false, false, true, false, false },
        { "soft vegetation pass with the setting", kPassAlways, false, false, false, false, true, true, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(IsPassAccepted(c.softVegetation, c.softVegetationPass ? ShaderLab::kPassFlagSoftVegetation : 0u, c.type, c.lightmapped, c.rgbm,
                                 c.vertexLit, c.additionalLights, nullptr),
                  c.accepted);
    }
    // A material that disables "FORWARDBASE" refuses only that pass type.
    SharedMaterialData material;
    material.disabledShaderPasses.push_back(GetPassTypeTag(kPassForwardBase));
    EXPECT_FALSE(IsPassAccepted(false, 0, kPassForwardBase, false, false, false, false, &material));
    EXPECT_TRUE(IsPassAccepted(false, 0, kPassAlways, false, false, false, false, &material));
}

TEST(ForwardShaderRenderLoop, TransparentOrderIsFarthestFirstThenGroupThenBatchOrder)
{
    std::vector<RenderNode> nodes(4);
    for (RenderNode& node : nodes)
    {
        node.data = RendererNodeBlock();
        node.batchOrder = 0;
        node.staticBatchKey = 0;
    }
    nodes[3].batchOrder = -1;
    auto object = [](uint32_t node, float distance, uint32_t group) {
        RenderObjectData o{};
        o.nodeIndex = node;
        o.distance = distance;
        o.queue = 3000;
        o.sortingGroupWord = group;
        return o;
    };
    // Farther objects have the smaller (more negative) distance.
    const RenderObjectData objects[] = {
        object(0, -4.0f, 0xFFFFF000u), object(1, -9.0f, 0xFFFFF000u), object(2, -4.0f, 0x00002000u), object(3, -4.0f, 0xFFFFF000u),
    };
    std::vector<RenderPassData> passes;
    for (uint32_t i = 0; i < 4; ++i)
        passes.push_back(RenderPassData{ nullptr, i, kPassWordFirstPass });
    ForwardSortKey keys[4];
    FillForwardSortKeys(objects, 4, nodes.data(), keys);
    ForwardPassOrder order{ objects, keys, false, false };
    std::sort(passes.begin(), passes.end(), order);
    std::vector<uint32_t> sorted;
    for (const RenderPassData& p : passes)
        sorted.push_back(p.objectIndex);
    // 1 is farthest; at -4 the grouped object sorts before the ungrouped ones (which tie), and of
    // those the lower batch order goes first.
    EXPECT_EQ(sorted, (std::vector<uint32_t>{ 1, 2, 3, 0 }));
}

TEST(ForwardShaderRenderLoop, EachSubMeshIsOneDrawAndARendererWithoutAMeshDrawsNothing)
{
    RenderLoopDevice device;
    Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { NamedPass("unlit", nullptr) } }));
    Material* first = scene.shaders.MakeMaterial(shader);
    Material* second = scene.shaders.MakeMaterial(shader);
    Mesh* mesh = scene.MakeMesh(2);
    scene.MakeRenderer(mesh, { first, second }, Vector3f(0.25f, 0, 0));
    scene.MakeRenderer(nullptr, { first });
    scene.Render();
    ASSERT_EQ(device.draws.size(), 2u);
    std::vector<int32_t> firstIndices;
    for (const RenderLoopDevice::Draw& d : device.draws)
    {
        EXPECT_EQ(d.range.indexCount, 3);
        EXPECT_FLOAT_EQ(d.world.Get(0, 3), 0.25f) << "drawn with the renderer's world matrix";
        firstIndices.push_back(d.range.firstIndexByte);
    }
    std::sort(firstIndices.begin(), firstIndices.end());
    EXPECT_EQ(firstIndices, (std::vector<int32_t>{ 0, 6 }));
    EXPECT_GE(device.Calls("Clear"), 1) << "the opaque pass clears the camera's target";
}

// A renderer's quads draw as their triangles and its strips as they are, unless a hull or domain
// program is active: that takes the quads as quads and the strips as their triangles.
TEST(ForwardShaderRenderLoop, QuadsAndStripsDrawAsTheActiveProgramsTakeThem)
{
    struct TessellatingDevice : RenderLoopDevice
    {
        ShaderType extra = kShaderNone;
        bool HasActiveProgram(ShaderType stage) override { return stage == kShaderVertex || (extra != kShaderNone && stage == extra); }
    };
    struct Case
    {
        const char* name;
        PrimitiveTopology topology;
        ShaderType program;
        PrimitiveTopology drawn;
        int32_t indices, firstIndexByte;
    };
    // Two quads (eight indices) or a strip of four triangles (six); their triangle copy follows
    // the indices.
    const Case cases[] = {
        { "quads", kPrimitiveQuads, kShaderNone, kPrimitiveTriangles, 12, 16 },
        { "quads under a hull program", kPrimitiveQuads, kShaderHull, kPrimitiveQuads, 8, 0 },
        { "quads under a domain program", kPrimitiveQuads, kShaderDomain, kPrimitiveQuads, 8, 0 },
        { "strip", kPrimitiveTriangleStrip, kShaderNone, kPrimitiveTriangleStrip, 6, 0 },
        { "strip under a hull program", kPrimitiveTriangleStrip, kShaderHull, kPrimitiveTriangles, 12, 12 },
        { "triangles under a hull program", kPrimitiveTriangles, kShaderHull, kPrimitiveTriangles, 6, 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TessellatingDevice device;
        device.extra = c.program;
        Scene scene;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { NamedPass("unlit", nullptr) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        const Vector3f p[6] = { Vector3f(-0.5f, -0.5f, 0), Vector3f(0.5f, -0.5f, 0), Vector3f(0.5f, 0.5f, 0),
                                Vector3f(-0.5f, 0.5f, 0), Vector3f(0, -0.5f, 0), Vector3f(0, 0.5f, 0) };
        mesh->SetVertices(p, 6);
        const uint16_t quads[8] = { 0, 1, 2, 3, 0, 4, 5, 3 };
        const uint16_t strip[6] = { 0, 1, 3, 2, 5, 4 };
        if (c.topology == kPrimitiveQuads)
            mesh->SetIndices(quads, 8, 0, kPrimitiveQuads, Mesh::kIndices16Bit);
        else
            mesh->SetIndices(strip, 6, 0, c.topology, Mesh::kIndices16Bit);
        scene.MakeRenderer(mesh, { material });
        scene.Render();
        ASSERT_EQ(device.draws.size(), 1u);
        EXPECT_EQ(device.draws[0].range.topology, c.drawn);
        EXPECT_EQ(device.draws[0].range.indexCount, c.indices);
        EXPECT_EQ(device.draws[0].range.firstIndexByte, c.firstIndexByte);
    }
}

TEST(ForwardShaderRenderLoop, TheVertexLitPathDrawsVertexLitSubShaders)
{
    // Subshader 0 draws forward, subshader 1 vertex-lit.
    struct Case
    {
        const char* name;
        int32_t path;
        const char* drawn;
        const char* notDrawn;
    };
    const Case cases[] = {
        { "forward", kRenderPathForward, "forward-base", "vertex-lit" },
        { "vertex lit", kRenderPathVertexLit, "vertex-lit", "forward-base" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderLoopDevice device;
        Scene scene;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith(
            "Lit", { { NamedPass("forward-base", "FORWARDBASE"), NamedPass("forward-add", "FORWARDADD") }, { NamedPass("vertex-lit", "VERTEX") } }));
        ASSERT_EQ(shader->GetRuntimeShader()->GetSubShaderCount(), 2);
        scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        scene.camera->SetRenderingPath(c.path);
        scene.Render();
        EXPECT_EQ(device.draws.size(), 1u);
        EXPECT_TRUE(device.Applied(c.drawn));
        EXPECT_FALSE(device.Applied(c.notDrawn));
        EXPECT_FALSE(device.Applied("forward-add")) << "no light needs the additive pass";
    }
}

// On the vertex-lit path a lightmapped object draws its RGBM lightmap pass only on a device of
// shader level 30 or more that decodes RGBM lightmaps, its plain lightmap pass everywhere else,
// and never its unlightmapped vertex pass.
TEST(ForwardShaderRenderLoop, ALightmappedVertexLitObjectDrawsTheRGBMPassOnlyWhereTheDeviceDecodesIt)
{
    struct Case
    {
        const char* name;
        int32_t shaderLevel;
        bool rgbm;
        const char* drawn;
        const char* notDrawn;
    };
    const Case cases[] = {
        { "no RGBM lightmaps", 30, false, "plain-lightmapped", "rgbm-lightmapped" },
        { "RGBM lightmaps at shader level 30", 30, true, "rgbm-lightmapped", "plain-lightmapped" },
        { "RGBM lightmaps below shader level 30", 20, true, "plain-lightmapped", "rgbm-lightmapped" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        RenderLoopDevice device;
        Scene scene;
        GraphicsCaps& caps = GetGraphicsCapabilities();
        const GraphicsCaps saved = caps;
        caps.shaderLevel = c.shaderLevel;
        caps.hasRGBMLightmaps = c.rgbm;
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith(
            "Lit", { { NamedPass("unlightmapped", "VERTEX"), NamedPass("plain-lightmapped", "VERTEXLM"), NamedPass("rgbm-lightmapped", "VERTEXLMRGBM") } }));
        MeshRenderer& renderer = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        renderer.SetLightmapIndex(0, 0);
        scene.camera->SetRenderingPath(kRenderPathVertexLit);
        scene.Render();
        caps = saved;
        EXPECT_TRUE(device.Applied(c.drawn));
        EXPECT_FALSE(device.Applied(c.notDrawn));
        EXPECT_FALSE(device.Applied("unlightmapped"));
    }
}

// Render jobs: at least 128 passes each, so 300 passes over 4 workers make three jobs, and an
// empty list still makes one. Under graphics jobs nothing batches dynamically: one draw per
// pass.
TEST(ForwardShaderRenderLoop, PassesSplitIntoJobsOfAtLeast128)
{
    RenderLoopDevice device;
    Scene scene;
    GfxDeviceServices& services = GetGfxDeviceServices();
    const GfxDeviceServices saved = services;
    services.graphicsJobsEnabled = [] { return true; };
    jobtest::JobQueueScope workers(4);
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    Mesh* mesh = scene.MakeMesh(1);
    for (int i = 0; i < 150; ++i)
        scene.MakeRenderer(mesh, { material, material });
    scene.Render();
    services = saved;
    // The opaque list's 300 passes, then the empty transparent list.
    EXPECT_EQ(device.jobCounts, (std::vector<int>{ 3, 1 }));
    EXPECT_EQ(device.draws.size(), 300u);
    EXPECT_TRUE(device.Recording() == nullptr || device.Recording()->drawnIdentities.empty());
}

namespace forwardshaderloop_jobsize
{
// A device whose render jobs take at least the given number of passes.
class MinJobSizeDevice : public RenderLoopDevice
{
public:
    explicit MinJobSizeDevice(int minimum) : m_Minimum(minimum) {}
    int GetMinRenderJobSize() const override { return m_Minimum; }

private:
    int m_Minimum;
};

// Puts the device services back however the test ends.
class ServicesGuard
{
public:
    ServicesGuard() : m_Saved(GetGfxDeviceServices()) {}
    ~ServicesGuard() { GetGfxDeviceServices() = m_Saved; }
    ServicesGuard(const ServicesGuard&) = delete;
    ServicesGuard& operator=(const ServicesGuard&) = delete;

private:
    GfxDeviceServices m_Saved;
};
} // namespace forwardshaderloop_jobsize

// The passes per job follow the device's own minimum job size: 300 passes over 4 workers make
// jobs of max(minimum, 76) passes.
TEST(ForwardShaderRenderLoop, PassesSplitIntoJobsOfTheDevicesMinimumSize)
{
    const struct
    {
        int minimum;
        int jobs;
    } cases[] = { { 128, 3 }, { 50, 4 }, { 200, 2 } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.minimum);
        forwardshaderloop_jobsize::MinJobSizeDevice device(c.minimum);
        Scene scene;
        forwardshaderloop_jobsize::ServicesGuard restore;
        GetGfxDeviceServices().graphicsJobsEnabled = [] { return true; };
        jobtest::JobQueueScope workers(4);
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { NamedPass("unlit", nullptr) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = scene.MakeMesh(1);
        for (int i = 0; i < 150; ++i)
            scene.MakeRenderer(mesh, { material, material });
        scene.Render();
        ASSERT_FALSE(device.jobCounts.empty());
        EXPECT_EQ(device.jobCounts.front(), c.jobs);
        EXPECT_EQ(device.draws.size(), 300u);
    }
}

// The build's dynamic-batching switch and graphics jobs: the small meshes of one material draw
// as one batch when the build allows it (or no build settings are loaded), one draw each when
// the build turns dynamic batching off or the player runs graphics jobs.
TEST(ForwardShaderRenderLoop, TheBuildsDynamicBatchingSwitchDecidesWhetherSmallMeshesJoin)
{
    struct Case
    {
        const char* name;
        bool haveBuild;
        bool enableDynamicBatching;
        bool graphicsJobs;
        size_t draws;
    };
    const Case cases[] = {
        { "no build settings", false, false, false, 1u },
        { "the build batches", true, true, false, 1u },
        { "the build does not batch", true, false, false, 3u },
        { "the build batches, graphics jobs run", true, true, true, 3u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        BuildSettings* build = nullptr;
        if (c.haveBuild)
        {
            build = MakeSettingsObject<BuildSettings>();
            build->enableDynamicBatching = c.enableDynamicBatching;
            SetGameManager(kBuildSettingsSlot, build);
        }
        {
            RenderLoopDevice device;
            Scene scene;
            GfxDeviceServices& services = GetGfxDeviceServices();
            const GfxDeviceServices saved = services;
            if (c.graphicsJobs)
                services.graphicsJobsEnabled = [] { return true; };
            Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { NamedPass("unlit", nullptr) } }));
            Material* material = scene.shaders.MakeMaterial(shader);
            Mesh* mesh = scene.MakeMesh(1);
            for (int i = 0; i < 3; ++i)
                scene.MakeRenderer(mesh, { material }, Vector3f(0.1f * static_cast<float>(i), 0, 0));
            scene.Render();
            services = saved;
            const size_t batched = device.Recording() != nullptr ? device.Recording()->drawnIdentities.size() : 0u;
            EXPECT_EQ(device.draws.size() + batched, c.draws);
            EXPECT_EQ(batched, c.draws == 1u ? 1u : 0u) << "one dynamic batch, or none";
        }
        SetGameManager(kBuildSettingsSlot, nullptr);
        if (build != nullptr)
            Object::DestroyAndFree(build);
    }
}

// A LOD group cross-fading its two levels: both levels' renderers draw their cross-fade
// variant, and a renderer outside the group, drawn after them, its plain one.
TEST(ForwardShaderRenderLoop, FadingRenderersDrawTheirCrossFadeVariant)
{
    static double s_Now = 10.0;
    LODGroupManager::SetClock([] { return s_Now; });
    {
        RenderLoopDevice device;
        Scene scene;
        const std::vector<SerializedSubProgram> variants{ shadertest::Variant("", "unlit-plain"), shadertest::Variant("LOD_FADE_CROSSFADE", "unlit-crossfade") };
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { shadertest::NormalPass("unlit", variants, variants) } }));
        MeshRenderer& a = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        MeshRenderer& b = scene.MakeRenderer(scene.MakeMesh(1), { scene.shaders.MakeMaterial(shader) });
        Material* last = scene.shaders.MakeMaterial(shader);
        last->SetCustomRenderQueue(2100);
        scene.MakeRenderer(scene.MakeMesh(1), { last }, Vector3f(0.25f, 0, 0));
        LODGroup* group = static_cast<LODGroup*>(AddComponent(a.GetGameObject(), LODGroup::GetTypeStatic()));
        LOD levels[2];
        levels[0].screenRelativeHeight = 0.25f;
        levels[0].fadeTransitionWidth = 0.5f;
        levels[0].renderers.push_back(LODRendererEntry{ a.GetInstanceID() });
        levels[1].screenRelativeHeight = 0.01f;
        levels[1].renderers.push_back(LODRendererEntry{ b.GetInstanceID() });
        group->SetLODs(levels, 2);
        group->SetFadeMode(1);
        group->AwakeAfterLoad(0);
        scene.Render();
        EXPECT_EQ(device.applied, (std::vector<std::string>{ "unlit-crossfade", "unlit-crossfade", "unlit-plain" }));
    }
    LODGroupManager::SetClock(nullptr);
}

namespace
{
// Counts the target copies of the grabs and the draws that went out before the first one.
class GrabCopyDevice : public RenderLoopDevice
{
public:
    void CopyFramebufferToTexture(RenderSurfaceBase* color, RenderSurfaceBase* depth, int x, int y, int width, int height) override
    {
        if (copies++ == 0)
            drawsBeforeFirstCopy = static_cast<int>(draws.size() + (Recording() != nullptr ? Recording()->drawnIdentities.size() : 0));
        RenderLoopDevice::CopyFramebufferToTexture(color, depth, x, y, width, height);
    }
    int copies = 0;
    int drawsBeforeFirstCopy = -1;
};

SerializedPass SerializedGrabPass(const char* textureName)
{
    SerializedPass pass;
    pass.m_Type = kSerializedPassGrab;
    pass.m_TextureName = textureName;
    return pass;
}
} // namespace

// Grab passes in a list: their textures come from the pool while the list is built, one render
// job draws the whole list whatever the worker count, each grab copies the target once the draws
// before it went out ("_GrabTexture" at each use, a named texture once), and the textures go
// back to the pool when the render is over.
TEST(ForwardShaderRenderLoop, GrabPassesCopyTheTargetInOneJobAfterTheDrawsBeforeThem)
{
    struct Case
    {
        const char* name;
        const char* textureName;
        int copies;
    };
    const Case cases[] = { { "unnamed: each use", "", 150 }, { "named: once", "_Backdrop", 1 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        GrabCopyDevice device;
        Scene scene;
        scene.camera->SetHDR(false); // the counting device has one default format
        GfxDeviceServices& services = GetGfxDeviceServices();
        const GfxDeviceServices saved = services;
        services.graphicsJobsEnabled = [] { return true; };
        jobtest::JobQueueScope workers(4);
        const GrabPassServices savedGrab = GetGrabPassServices();
        InstallGrabPassServices();
        GraphicsCaps& caps = GetGraphicsCapabilities();
        const int savedNPOT = caps.gl.npotSupport;
        caps.gl.npotSupport = 2; // grab textures have the screen's size

        Material* background = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith("Background", { { NamedPass("background", nullptr) } })));
        background->SetCustomRenderQueue(1000);
        Material* grabbing =
            scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith("Grabbing", { { SerializedGrabPass(c.textureName), NamedPass("after", nullptr) } })));
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { background });
        for (int i = 0; i < 150; ++i)
            scene.MakeRenderer(mesh, { grabbing });
        scene.Render();
        services = saved;
        GetGrabPassServices() = savedGrab;
        caps.gl.npotSupport = savedNPOT;

        EXPECT_EQ(device.jobCounts, (std::vector<int>{ 1, 1 })) << "301 passes would make three jobs without the grab";
        EXPECT_EQ(device.copies, c.copies);
        EXPECT_EQ(device.drawsBeforeFirstCopy, 1) << "the background went out before the grab";
        EXPECT_TRUE(device.Applied("after"));
        EXPECT_EQ(GetTempRenderTextureManager().GetTakenCount(), 0);
        GetTempRenderTextureManager().ReleaseAll();
    }
}

// Callback nodes (projectors here) go out when the queue rises to an object's queue at or above
// theirs: a projector of queue 1000 before the objects of queue 1000, one of 1500 between the
// objects of 1000 and those of 2400, one of 2450 after the list's last object.
TEST(ForwardShaderRenderLoop, CallbackNodesGoOutBeforeTheObjectsOfTheirQueue)
{
    RenderLoopDevice device;
    Scene scene;
    auto material = [&](const char* pass, int32_t queue) {
        Material* m = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith(pass, { { NamedPass(pass, nullptr) } })));
        m->SetCustomRenderQueue(queue);
        return m;
    };
    Mesh* mesh = scene.MakeMesh(1);
    scene.MakeRenderer(mesh, { material("object-1000", 1000) });
    scene.MakeRenderer(mesh, { material("object-2400", 2400) }, Vector3f(0.25f, 0, 0));
    std::vector<GameObject*> projectors;
    for (const auto& [pass, queue] : { std::pair<const char*, int32_t>{ "projected-1000", 1000 }, { "projected-1500", 1500 }, { "projected-2450", 2450 } })
    {
        GameObject* go = CreateGameObject("Projector", "Transform", nullptr);
        projectors.push_back(go);
        go->GetTransform().SetPosition(Vector3f(0, 0, -3));
        go->Deactivate(0);
        Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::GetTypeStatic()));
        projector->m_Material = PPtr<Material>(material(pass, queue));
        projector->m_FieldOfView = 90.0f;
        go->Activate();
    }
    scene.Render();
    for (GameObject* go : projectors)
        DestroyObjectHighLevel(go, true);

    std::vector<std::string> order;
    for (const std::string& text : device.applied)
        if (order.empty() || order.back() != text)
            order.push_back(text);
    EXPECT_EQ(order, (std::vector<std::string>{ "projected-1000", "object-1000", "projected-1500", "object-2400", "projected-2450" }));
}

// A callback node between instanced objects and a later queue's object chooses its programs
// without the instanced objects' keyword: the projector draws its plain variant.
TEST(ForwardShaderRenderLoop, ACallbackNodeAfterInstancedObjectsDrawsItsPlainVariant)
{
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool savedInstancing = caps.hasInstancing;
    caps.hasInstancing = true;
    {
        RenderLoopDevice device;
        Scene scene;
        auto variants = [](const char* plain, const char* instanced) {
            return std::vector<SerializedSubProgram>{ shadertest::Variant("", plain), shadertest::Variant("INSTANCING_ON", instanced) };
        };
        SerializedPass objectPass = shadertest::NormalPass("object", variants("object-plain", "object-instanced"), variants("object-plain", "object-instanced"));
        objectPass.m_HasInstancingVariant = true;
        Material* object = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith("Object", { { objectPass } })));
        object->SetEnableInstancingVariants(true);
        object->AwakeAfterLoad(kInstantiateOrCreateFromCodeAwakeFromLoad);
        object->SetCustomRenderQueue(1000);
        SerializedPass projectedPass =
            shadertest::NormalPass("projected", variants("projected-plain", "projected-instanced"), variants("projected-plain", "projected-instanced"));
        projectedPass.m_HasInstancingVariant = true; // its material does not enable instancing
        Material* projected = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith("Projected", { { projectedPass } })));
        projected->SetCustomRenderQueue(1500);
        Mesh* mesh = scene.MakeMesh(1);
        scene.MakeRenderer(mesh, { object });
        scene.MakeRenderer(mesh, { object }, Vector3f(0.25f, 0, 0));
        // An object of a later queue: the projector goes out within the list, not after it.
        Material* later = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith("Later", { { NamedPass("later", nullptr) } })));
        later->SetCustomRenderQueue(2000);
        scene.MakeRenderer(mesh, { later }, Vector3f(-0.25f, 0, 0));
        GameObject* go = CreateGameObject("Projector", "Transform", nullptr);
        go->GetTransform().SetPosition(Vector3f(0, 0, -3));
        go->Deactivate(0);
        Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::GetTypeStatic()));
        projector->m_Material = PPtr<Material>(projected);
        projector->m_FieldOfView = 90.0f;
        go->Activate();
        scene.Render();
        DestroyObjectHighLevel(go, true);
        EXPECT_TRUE(device.Applied("object-instanced")) << "the objects drew instanced";
        EXPECT_TRUE(device.Applied("projected-plain"));
        EXPECT_FALSE(device.Applied("projected-instanced"));
    }
    caps.hasInstancing = savedInstancing;
}

// Split over render jobs, a job starts with the callback nodes its slice has not passed: a
// projector of queue 1900 goes out once, in the job where the queue first reaches 1900, before
// that job's first object of 1900 (and not again in the job after, which starts at 1900).
TEST(ForwardShaderRenderLoop, ACallbackNodeGoesOutOnceWhereItsQueueIsFirstReachedAcrossJobs)
{
    RenderLoopDevice device;
    Scene scene;
    GfxDeviceServices& services = GetGfxDeviceServices();
    const GfxDeviceServices saved = services;
    services.graphicsJobsEnabled = [] { return true; };
    jobtest::JobQueueScope workers(4);
    auto material = [&](const char* pass, int32_t queue) {
        Material* m = scene.shaders.MakeMaterial(scene.shaders.MakeShader(shadertest::ShaderWith(pass, { { NamedPass(pass, nullptr) } })));
        m->SetCustomRenderQueue(queue);
        return m;
    };
    Mesh* mesh = scene.MakeMesh(1);
    // 300 passes in jobs of 128: the second job holds the last objects of 1000 and the first of
    // 1900, the third only objects of 1900. The projector sees the one renderer off the axis.
    Material* early = material("object-1000", 1000);
    Material* late = material("object-1900", 1900);
    for (int i = 0; i < 199; ++i)
        scene.MakeRenderer(mesh, { early });
    scene.MakeRenderer(mesh, { early }, Vector3f(2, 0, 3));
    for (int i = 0; i < 100; ++i)
        scene.MakeRenderer(mesh, { late });
    GameObject* go = CreateGameObject("Projector", "Transform", nullptr);
    go->GetTransform().SetPosition(Vector3f(2, 0, 0));
    go->Deactivate(0);
    Projector* projector = static_cast<Projector*>(AddComponent(*go, Projector::GetTypeStatic()));
    projector->m_Material = PPtr<Material>(material("projected-1900", 1900));
    projector->m_FieldOfView = 30.0f;
    projector->m_NearClipPlane = 1.0f;
    projector->m_FarClipPlane = 11.0f;
    go->Activate();
    scene.Render();
    DestroyObjectHighLevel(go, true);
    services = saved;

    ASSERT_EQ(device.jobCounts.size(), 2u);
    EXPECT_EQ(device.jobCounts[0], 3);
    std::vector<std::string> order;
    for (const std::string& text : device.applied)
        if (order.empty() || order.back() != text)
            order.push_back(text);
    EXPECT_EQ(std::count(order.begin(), order.end(), std::string("projected-1900")), 1);
    const auto projected = std::find(order.begin(), order.end(), std::string("projected-1900"));
    const auto firstLate = std::find(order.begin(), order.end(), std::string("object-1900"));
    EXPECT_LT(projected - order.begin(), firstLate - order.begin()) << "before the objects of its queue";
    EXPECT_EQ(std::find(projected, order.end(), std::string("object-1000")), order.end()) << "after every object of 1000";
}

namespace
{
// Keeps the proxy-volume switch ("orvex_ProbeVolumeParams" x) that each draw is made with.
class ProbeVolumeSwitchDevice : public RenderLoopDevice
{
public:
    void DrawBuffers(GfxBuffer* indices, const VertexStreamBinding* streams, int streamCount, const DrawRange* ranges, int rangeCount,
                     VertexDeclaration* declaration, uint32_t channels) override
    {
        RenderLoopDevice::DrawBuffers(indices, streams, streamCount, ranges, rangeCount, declaration, channels);
        int index = -1;
        FindBuiltinVectorParam("orvex_ProbeVolumeParams", &index);
        switches.push_back(GetBuiltinParamValues().GetVector(index)[0]);
    }
    std::vector<float> switches;
};
} // namespace

// The loop starts from no proxy volume: an object without one does not sample the volume a
// loop before left on the device.
TEST(ForwardShaderRenderLoop, AnObjectWithoutAProxyVolumeSamplesNoneWhateverTheLoopBeforeLeft)
{
    ProbeVolumeSwitchDevice device;
    Scene scene;
    Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { NamedPass("unlit", nullptr) } }));
    Material* material = scene.shaders.MakeMaterial(shader);
    scene.MakeRenderer(scene.MakeMesh(1), { material });
    int params = -1;
    ASSERT_TRUE(FindBuiltinVectorParam("orvex_ProbeVolumeParams", &params));
    float* left = device.GetBuiltinParamValues().GetVector(params);
    left[0] = 1.0f;
    left[1] = 1.0f;
    left[2] = 0.25f;
    scene.Render();
    ASSERT_EQ(device.switches.size(), 1u);
    EXPECT_EQ(device.switches[0], 0.0f);
}
