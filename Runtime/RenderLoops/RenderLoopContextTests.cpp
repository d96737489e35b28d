#include "Runtime/RenderLoops/RenderLoopContext.h"

#include "Runtime/Camera/SharedRendererScene.h"
#include "Runtime/GfxDevice/GfxDevice.h"
#include "Runtime/Shadows/CameraShadowMapCache.h"
#include "Runtime/GfxDevice/GraphicsCaps.h"
#include "Runtime/GfxDevice/Testing/TestVRDevice.h"
#include "Runtime/Renderers/TempRenderTextureManager.h"
#include "Runtime/Renderers/RenderingCommandBuffer.h"
#include "Runtime/Renderers/Testing/CommandStreamRecording.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Renderers/SortingGroup.h"
#include "Runtime/Shading/Material.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <iterator>
#include <memory>
#include <random>
#include <string>
#include <vector>

using renderlooptest::RegisterRenderLoopTestClasses;
ORVEX_TEST_CLASS_REGISTRATION(RegisterRenderLoopTestClasses);

namespace renderloopcontext_tests
{
struct Keyed
{
    uint32_t key;
    uint32_t index;
};
bool KeyOnly(const Keyed& a, const Keyed& b) { return a.key < b.key; }
} // namespace renderloopcontext_tests

using namespace renderloopcontext_tests;

// Every slice size around the insertion-sort, ninther and heap-sort boundaries, over the
// patterns that break quicksorts: the result is what std::sort gives with the same comparator
// (equal keys may come in any order; the keys must match and nothing may be lost).
TEST(SortRenderPassData, SortsLikeStdSortAtEveryBoundary)
{
    struct Pattern
    {
        const char* name;
        uint32_t (*key)(uint32_t i, uint32_t n, std::mt19937& random);
    };
    const Pattern patterns[] = {
        { "random", [](uint32_t, uint32_t, std::mt19937& r) { return static_cast<uint32_t>(r()); } },
        { "sorted", [](uint32_t i, uint32_t, std::mt19937&) { return i; } },
        { "reversed", [](uint32_t i, uint32_t n, std::mt19937&) { return n - i; } },
        { "all equal", [](uint32_t, uint32_t, std::mt19937&) { return 7u; } },
        { "three keys", [](uint32_t, uint32_t, std::mt19937& r) { return static_cast<uint32_t>(r() % 3); } },
        { "organ pipe", [](uint32_t i, uint32_t n, std::mt19937&) { return i < n / 2 ? i : n - i; } },
    };
    const uint32_t sizes[] = { 0, 1, 2, 31, 32, 33, 64, 65, 66, 1000, 20000 };
    for (const Pattern& pattern : patterns)
        for (uint32_t n : sizes)
            for (const std::ptrdiff_t budget : { static_cast<std::ptrdiff_t>(n), std::ptrdiff_t(0) })
            {
                SCOPED_TRACE(testing::Message() << pattern.name << ", " << n << " elements, budget " << budget);
                std::mt19937 random(n);
                std::vector<Keyed> values(n);
                for (uint32_t i = 0; i < n; ++i)
                    values[i] = Keyed{ pattern.key(i, n, random), i };
                std::vector<Keyed> expected = values;
                std::sort(expected.begin(), expected.end(), KeyOnly);
                SortRenderPassData(values.data(), values.data() + values.size(), budget, KeyOnly);
                std::vector<bool> seen(n, false);
                for (uint32_t i = 0; i < n; ++i)
                {
                    ASSERT_EQ(values[i].key, expected[i].key) << "at " << i;
                    ASSERT_FALSE(seen[values[i].index]) << "element " << values[i].index << " twice";
                    seen[values[i].index] = true;
                }
            }
}

TEST(RenderLoopContext, SortDistancesFollowTheSortMode)
{
    // A camera at (0, 0, -3) looking along +z: view space looks down -z.
    Matrix4x4f view;
    view.SetScale(Vector3f(1, 1, -1));
    view.Get(2, 3) = -3.0f;
    const Vector3f camera(0, 0, -3);
    struct Case
    {
        const char* name;
        int32_t mode;
        Vector3f center;
        float fudge;
        float distance;
    };
    const Case cases[] = {
        { "perspective: minus the squared distance", kTransparencySortPerspective, Vector3f(0, 4, 0), 0.0f, -25.0f },
        { "perspective with a fudge", kTransparencySortPerspective, Vector3f(0, 0, 1), 1.0f, -25.0f },
        { "a fudge past the object keeps its sign", kTransparencySortPerspective, Vector3f(0, 0, 1), -6.0f, 4.0f },
        { "orthographic: depth minus the fudge", kTransparencySortOrthographic, Vector3f(0, 0, 1), 0.5f, -4.5f },
        { "custom axis", kTransparencySortCustomAxis, Vector3f(0, 2, 1), 0.5f, -2.5f },
        { "a mode out of range sorts as perspective", 7, Vector3f(0, 4, 0), 0.0f, -25.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const SortDistances d = ComputeSortDistances(view, camera, c.mode, Vector3f(0, 1, 0), c.center, c.fudge);
        EXPECT_FLOAT_EQ(d.distance, c.distance);
        EXPECT_FLOAT_EQ(d.viewDistance, c.center.z + 3.0f);
    }
}

namespace renderloopcontext_tests
{
// A renderer of the culling scene's kind with materials only: what the list builder reads.
class SlotRenderer : public BaseRenderer
{
public:
    explicit SlotRenderer(std::vector<int32_t> materials) : BaseRenderer(kRendererMesh), m_Materials(std::move(materials))
    {
        m_RendererData.worldMatrix.SetIdentity();
    }
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(m_Materials.size()); }
    int32_t GetMaterial(int32_t index) const override { return m_Materials[static_cast<size_t>(index)]; }

private:
    std::vector<int32_t> m_Materials;
};

struct Lists
{
    std::vector<RenderObjectData> opaque, transparent;
};
// The camera at the origin with the identity view, perspective sort; groups replaces the
// scene's sorting-group snapshot when given.
Lists Build(std::vector<BaseRenderer*> renderers, const ReplacementShaderData& replacement = ReplacementShaderData(),
            const dynamic_array<SortingGroupSortData>* groups = nullptr)
{
    SharedRendererScene* scene = SharedRendererScene::Create(renderers.data(), nullptr, renderers.size());
    RenderLoopContext* context = RenderLoopContext::Create();
    context->m_Queue = &scene->GetRenderNodeQueue();
    context->m_SortingGroups = groups != nullptr ? groups : &scene->GetSortingGroups();
    context->m_ViewMatrix.SetIdentity();
    BuildRenderObjectLists(*context, replacement);
    Lists lists{ { context->m_Opaque.begin(), context->m_Opaque.end() }, { context->m_Transparent.begin(), context->m_Transparent.end() } };
    context->Release();
    scene->Release();
    return lists;
}
} // namespace renderloopcontext_tests

TEST(RenderLoopContext, ListsSplitByQueueAndMapStaticBatchSlots)
{
    renderlooptest::Scene scene;
    auto material = [&](int32_t queue) {
        Material* m = scene.shaders.Keep(Object::Produce<Material>());
        m->SetCustomRenderQueue(queue);
        return m->GetInstanceID();
    };
    const int32_t opaque = material(2500), transparent = material(2501);

    // Queue 2500 is the last opaque one.
    SlotRenderer split({ opaque, transparent });
    {
        const Lists lists = Build({ &split });
        ASSERT_EQ(lists.opaque.size(), 1u);
        ASSERT_EQ(lists.transparent.size(), 1u);
        EXPECT_EQ(lists.opaque[0].queue, 2500);
        EXPECT_EQ(lists.opaque[0].materialIndex, 0);
        EXPECT_EQ(lists.transparent[0].queue, 2501);
        EXPECT_EQ(lists.transparent[0].submesh, 1);
    }

    // A shadows-only renderer draws nothing in the camera's lists.
    SlotRenderer shadowsOnly({ opaque });
    shadowsOnly.GetRendererData().node.flags |= 3u << kRendererShadowCastingShift;
    {
        const Lists lists = Build({ &shadowsOnly, &split });
        EXPECT_EQ(lists.opaque.size() + lists.transparent.size(), 2u);
        for (const RenderObjectData& o : lists.opaque)
            EXPECT_EQ(o.nodeIndex, 1u);
    }

    // A static batch of 3 submeshes from submesh 4 with 5 slots: slots 2-4 take its third.
    SlotRenderer batched({ opaque, opaque, opaque, opaque, opaque });
    batched.GetRendererData().node.staticBatchFirstSubMesh = 4;
    batched.GetRendererData().node.staticBatchSubMeshCount = 3;
    {
        const Lists lists = Build({ &batched });
        ASSERT_EQ(lists.opaque.size(), 5u);
        const uint16_t expected[5] = { 4, 5, 6, 6, 6 };
        for (size_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(lists.opaque[i].materialIndex, i);
            EXPECT_EQ(lists.opaque[i].submesh, expected[i]);
            EXPECT_EQ(lists.opaque[i].staticBatchWord & 0xFFFFu, expected[i]);
        }
    }
}

// A member of a sorting group takes its group's centre (for the distances) and layering, keeping
// its own group word; a group number outside the snapshot, or none, keeps the node's own.
TEST(RenderLoopContext, SortingGroupMembersSortAtTheirGroup)
{
    renderlooptest::Scene scene;
    Material* material = scene.shaders.Keep(Object::Produce<Material>());
    material->SetCustomRenderQueue(3000);
    dynamic_array<SortingGroupSortData> groups(kMemTempJobAlloc);
    groups.push_back(SortingGroupSortData{ Vector3f(0, 0, 9), Vector3f(1, 1, 1), 0x11111111u });
    groups.push_back(SortingGroupSortData{ Vector3f(0, 0, 4), Vector3f(1, 1, 1), 0x12345678u });
    struct Case
    {
        const char* name;
        uint32_t word;
        float distance;
        uint32_t layering;
    };
    const Case cases[] = {
        { "member of group 1", 1u << 12 | 2u, -16.0f, 0x12345678u },
        { "member of group 0", 0u << 12 | 7u, -81.0f, 0x11111111u },
        { "group number beyond the snapshot", 2u << 12 | 1u, -4.0f, 0x80008001u },
        { "no group", 0xFFFFF000u, -4.0f, 0x80008001u },
    };
    std::vector<std::unique_ptr<SlotRenderer>> renderers;
    std::vector<BaseRenderer*> visible;
    for (const Case& c : cases)
    {
        renderers.push_back(std::make_unique<SlotRenderer>(std::vector<int32_t>{ material->GetInstanceID() }));
        RendererData& data = renderers.back()->GetRendererData();
        data.worldAABB.m_Center = Vector3f(0, 0, 2);
        data.node.sortingKey = 0x80008001u;
        data.node.sortingGroupKey = c.word;
        visible.push_back(renderers.back().get());
    }
    const Lists lists = Build(visible, ReplacementShaderData(), &groups);
    ASSERT_EQ(lists.transparent.size(), std::size(cases));
    for (const RenderObjectData& o : lists.transparent)
    {
        const Case& c = cases[o.nodeIndex];
        SCOPED_TRACE(c.name);
        EXPECT_FLOAT_EQ(o.distance, c.distance);
        EXPECT_EQ(o.layering, c.layering);
        EXPECT_EQ(o.sortingGroupWord, c.word);
    }
}

TEST(RenderLoopContext, ReplacementShadersMatchByTag)
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    auto tagged = [&](const char* name, std::vector<const char*> renderTypes) {
        SerializedShader parsed;
        parsed.m_Name = name;
        for (const char* type : renderTypes)
        {
            SerializedSubShader sub;
            sub.m_Passes.push_back(shadertest::SimplePass("P"));
            if (type != nullptr)
                sub.m_Tags.tags[kShaderTagRenderType] = GetShaderTagID(type);
            parsed.m_SubShaders.push_back(sub);
        }
        return scene.shaders.MakeShader(parsed);
    };
    Shader* opaque = tagged("Opaque", { "Opaque" });
    Shader* untagged = tagged("Untagged", { nullptr });
    Shader* replacement = tagged("Replacement", { "Transparent", "Opaque" });
    Material* opaqueMaterial = scene.shaders.MakeMaterial(opaque);
    Material* untaggedMaterial = scene.shaders.MakeMaterial(untagged);
    Material* overridden = scene.shaders.MakeMaterial(untagged);
    overridden->SetOverrideTag(kShaderTagRenderType, GetShaderTagID("Transparent"));

    SlotRenderer renderer({ opaqueMaterial->GetInstanceID(), untaggedMaterial->GetInstanceID(), overridden->GetInstanceID() });
    struct Case
    {
        const char* name;
        ShaderTagID tag;
        std::vector<std::pair<uint16_t, int16_t>> slotsAndSubShaders;
    };
    const Case cases[] = {
        { "by the shader's tag or the material's override; no value, no entry", kShaderTagRenderType, { { 0, 1 }, { 2, 0 } } },
        { "an empty tag draws every slot with subshader 0", 0, { { 0, 0 }, { 1, 0 }, { 2, 0 } } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const Lists lists = Build({ &renderer }, ReplacementShaderData{ replacement, c.tag });
        ASSERT_EQ(lists.opaque.size() + lists.transparent.size(), c.slotsAndSubShaders.size());
        std::vector<RenderObjectData> all = lists.opaque;
        all.insert(all.end(), lists.transparent.begin(), lists.transparent.end());
        std::sort(all.begin(), all.end(), [](const RenderObjectData& a, const RenderObjectData& b) { return a.materialIndex < b.materialIndex; });
        for (size_t i = 0; i < all.size(); ++i)
        {
            EXPECT_EQ(all[i].materialIndex, c.slotsAndSubShaders[i].first);
            EXPECT_EQ(all[i].subShaderIndex, c.slotsAndSubShaders[i].second);
            EXPECT_EQ(all[i].shader, replacement);
        }
    }
}

namespace renderloopcontext_tests
{
// Logs the red of every clear, in order.
class ClearLog : public renderlooptest::RenderLoopDevice
{
public:
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        renderlooptest::RenderLoopDevice::Clear(flags, color, depth, stencil);
        reds.push_back(color[0]);
    }
    std::vector<float> reds;
};

// A camera callback that clears with the red its user data points at.
void ClearWithRed(Camera&, void* userData)
{
    const float colour[4] = { *static_cast<const float*>(userData), 0, 0, 1 };
    GetMainGfxDevice()->Clear(1, colour, 1.0f, 0);
}
} // namespace renderloopcontext_tests

// A camera's callbacks run at their stage's event, each before that event's command buffers:
// stage 1 before the opaque objects (event 10), stage 0 before the transparent ones (16), stage 2
// after them (17).
TEST(RunCameraEvent, TheStageCallbacksRunBeforeTheEventsCommandBuffers)
{
    ClearLog device;
    renderlooptest::Scene scene;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool clearHonoursViewport = caps.clearHonoursViewport;
    caps.clearHonoursViewport = true; // the buffers' clears reach the device as clears
    struct Case
    {
        int32_t stage;
        int32_t event;
        float callbackRed, bufferRed;
    };
    // Listed out of their order in the render.
    static const Case cases[] = {
        { 2, kCameraEventAfterForwardAlpha, 0.5f, 0.6f },
        { 1, kCameraEventBeforeForwardOpaque, 0.1f, 0.2f },
        { 0, kCameraEventBeforeForwardAlpha, 0.3f, 0.4f },
    };
    std::vector<RenderingCommandBuffer*> buffers;
    for (const Case& c : cases)
    {
        scene.camera->AddCameraCallback(&ClearWithRed, const_cast<float*>(&c.callbackRed), c.stage);
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("camera event");
        commandstreamtest::Record(*buffer, commandstreamtest::ClearRenderTarget(c.bufferRed, 0, 0, 1));
        scene.camera->GetCommandBuffers().AddCommandBuffer(c.event, buffer);
        buffers.push_back(buffer);
    }
    scene.Render();

    // The reds of the events' clears, in the order they reached the device (the camera's own
    // clear is not one of them).
    std::vector<float> events;
    for (float red : device.reds)
        for (const Case& c : cases)
            if (red == c.callbackRed || red == c.bufferRed)
                events.push_back(red);
    EXPECT_EQ(events, (std::vector<float>{ 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f }));

    for (const Case& c : cases)
        scene.camera->RemoveCameraCallback(&ClearWithRed, const_cast<float*>(&c.callbackRed), c.stage);
    scene.camera->GetCommandBuffers().RemoveAll();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    caps.clearHonoursViewport = clearHonoursViewport;
}

namespace renderloopcontext_tests
{
// Logs, with the red of every clear, the temporary pool's stereo mode at that clear.
class StereoModeAtClears : public ClearLog
{
public:
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        ClearLog::Clear(flags, color, depth, stencil);
        modes.push_back(GetTempRenderTextureManager().GetStereoMode());
    }
    std::vector<int32_t> modes;
};
} // namespace renderloopcontext_tests

// The image-effect events of both stages run inside the image-effect step: the event before
// each stage's effects with the temporary pool in the camera's stereo mode (what its command
// buffers take from the pool is made for the eyes), the event after them once the camera's
// set-up has taken the pool out of stereo again.
TEST(RunCameraEvent, TheImageEffectEventsSeeThePoolInTheCamerasStereoMode)
{
    renderloopcontext_tests::StereoModeAtClears device;
    renderlooptest::Scene scene;
    GraphicsCaps& caps = GetGraphicsCapabilities();
    const bool clearHonoursViewport = caps.clearHonoursViewport;
    caps.clearHonoursViewport = true;
    const int32_t events[] = { kCameraEventBeforeImageEffectsOpaque, kCameraEventAfterImageEffectsOpaque, kCameraEventBeforeImageEffects,
                               kCameraEventAfterImageEffects };
    const float reds[] = { 0.1f, 0.2f, 0.3f, 0.4f };
    std::vector<RenderingCommandBuffer*> buffers;
    for (size_t i = 0; i < 4; ++i)
    {
        RenderingCommandBuffer* buffer = RenderingCommandBuffer::Create("image effect event");
        commandstreamtest::Record(*buffer, commandstreamtest::ClearRenderTarget(reds[i], 0, 0, 1));
        scene.camera->GetCommandBuffers().AddCommandBuffer(events[i], buffer);
        buffers.push_back(buffer);
    }
    std::vector<float> seenReds;
    std::vector<int32_t> seenModes;
    {
        gfxtest::ScopedTestVRDevice vr;
        vr.device.eyeWidth = 32;
        vr.device.eyeHeight = 32;
        scene.camera->SetTargetEye(1);
        ASSERT_EQ(scene.camera->GetTemporaryTextureStereoMode(), 1);
        scene.Render();
        for (size_t i = 0; i < device.reds.size(); ++i)
            for (float red : reds)
                if (device.reds[i] == red)
                {
                    seenReds.push_back(red);
                    seenModes.push_back(device.modes[i]);
                }
        EXPECT_EQ(GetTempRenderTextureManager().GetStereoMode(), 0);
    }
    EXPECT_EQ(seenReds, (std::vector<float>{ 0.1f, 0.2f, 0.3f, 0.4f }));
    EXPECT_EQ(seenModes, (std::vector<int32_t>{ 1, 0, 1, 0 }));

    scene.camera->GetCommandBuffers().RemoveAll();
    for (RenderingCommandBuffer* buffer : buffers)
        buffer->Release();
    caps.clearHonoursViewport = clearHonoursViewport;
}

namespace renderloopcontext_tests
{
// What a loop sees of the context from inside the render; it then leaves the thread's render
// job state changed, as a callback drawing for one eye could.
struct SeenFromTheLoop
{
    bool called = false;
    CameraCullingParameters parameters;
    CameraShadowMapCache* cache = nullptr;
    uint8_t stateInside = 0;
};
void RecordContext(Camera& camera, void* userData)
{
    SeenFromTheLoop& seen = *static_cast<SeenFromTheLoop*>(userData);
    const RenderLoopContext* context = camera.GetRenderLoopHolder().GetContext();
    ASSERT_NE(context, nullptr);
    seen.called = true;
    seen.parameters = context->m_CullingParameters;
    seen.cache = &context->GetShadowMapCache();
    seen.stateInside = GetRenderJobThreadState();
    SetRenderJobThreadState(0x40);
}
} // namespace renderloopcontext_tests

// The render loop of a camera carries the camera's culling matrices and planes and its shadow-map
// cache, and hands the thread's render job state back as it found it.
TEST(DoRenderLoop, TheContextCarriesTheCullingParametersAndTheCacheAndTheStateComesBack)
{
    ClearLog device;
    renderlooptest::Scene scene;
    scene.camera->GetGameObject().GetTransform().SetPosition(Vector3f(1, 2, -7));
    SeenFromTheLoop seen;
    scene.camera->AddCameraCallback(&RecordContext, &seen, 1);
    const uint8_t before = GetRenderJobThreadState();
    SetRenderJobThreadState(kRenderJobThreadStereoDraws);
    scene.Render();
    const uint8_t after = GetRenderJobThreadState();
    SetRenderJobThreadState(before);
    scene.camera->RemoveCameraCallback(&RecordContext, &seen, 1);

    ASSERT_TRUE(seen.called);
    EXPECT_EQ(seen.stateInside, kRenderJobThreadStereoDraws);
    EXPECT_EQ(after, kRenderJobThreadStereoDraws) << "the loop's change does not outlive it";
    EXPECT_EQ(seen.cache, &scene.camera->GetShadowMapCache());
    CameraCullingParameters expected;
    scene.camera->CalculateCullingParameters(expected);
    ASSERT_EQ(seen.parameters.cullingPlaneCount, expected.cullingPlaneCount);
    for (int i = 0; i < expected.cullingPlaneCount; ++i)
    {
        EXPECT_NEAR(seen.parameters.cullingPlanes[i].distance, expected.cullingPlanes[i].distance, 1e-4f) << i;
        EXPECT_NEAR(Dot(seen.parameters.cullingPlanes[i].normal, expected.cullingPlanes[i].normal), 1.0f, 1e-4f) << i;
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(seen.parameters.cullingMatrix.m_Data[i], expected.cullingMatrix.m_Data[i], 1e-4f) << i;
    EXPECT_NEAR(seen.parameters.position.z, -7.0f, 1e-4f);
}

namespace renderloopcontext_tests
{
// The clears and surface-flag resets the device receives, in order.
class SurfaceLog : public renderlooptest::RenderLoopDevice
{
public:
    void Clear(uint32_t flags, const float color[4], float depth, int stencil) override
    {
        renderlooptest::RenderLoopDevice::Clear(flags, color, depth, stencil);
        events.push_back("clear");
    }
    void ResetActiveSurfaceFlags() override { events.push_back("reset"); }
    std::vector<std::string> events;
};
} // namespace renderloopcontext_tests

// The forward path's opaque list clears the camera's target; its transparent list, which draws
// over it, resets the active surfaces' flags instead.
TEST(DoRenderLoop, TheForwardListThatDoesNotClearResetsTheActiveSurfacesFlags)
{
    SurfaceLog device;
    renderlooptest::Scene scene;
    scene.Render();
    ASSERT_FALSE(device.events.empty());
    EXPECT_EQ(device.events.front(), "clear");
    EXPECT_EQ(std::count(device.events.begin(), device.events.end(), "reset"), 1);
    EXPECT_EQ(device.events.back(), "reset") << "after the opaque list's clear";
}
