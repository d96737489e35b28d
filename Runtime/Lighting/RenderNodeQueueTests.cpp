#include "Runtime/Lighting/RenderNodeQueue.h"

#include "Runtime/Lighting/CullingScene.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"

#include "Runtime/Core/GlobalCallbacks.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Shading/Testing/ShaderTestSupport.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Threads/Testing/JobQueueScope.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <utility>
#include <vector>

namespace rendernodequeue_tests
{
// An intermediate-style renderer: no component behind it, a fixed layer and material list.
class PlainRenderer : public BaseRenderer
{
public:
    explicit PlainRenderer(RendererType type = kRendererIntermediate) : BaseRenderer(type)
    {
        m_RendererData.worldMatrix.SetIdentity();
        m_RendererData.previousWorldMatrix.SetIdentity();
    }
    int32_t GetLayer() const override { return 5; }
    int32_t GetMaterialCount() const override { return static_cast<int32_t>(materials.size()); }
    int32_t GetMaterial(int32_t index) const override { return materials[index]; }
    int32_t GetRendererInstanceID() const override { return 1234; }
    std::vector<int32_t> materials;
};

// Queues nothing: the queue must not leave a gap for it.
class EmptyRenderer : public PlainRenderer
{
public:
    int32_t AddAsRenderNode(RenderNode*, const VisibleRendererRecord&) override { return -1; }
};

int s_CleanedUp = 0;
void CountCleanup(RenderNodeQueue&, uint32_t) { ++s_CleanedUp; }

// Sets a clean-up callback after the base fill, as renderer kinds with their own data do.
class CallbackRenderer : public PlainRenderer
{
public:
    int32_t AddAsRenderNode(RenderNode* nodes, const VisibleRendererRecord& record) override
    {
        const int32_t index = FillRenderNode(nodes, record);
        nodes[index].cleanupCallback = &CountCleanup;
        return index;
    }
};
} // namespace rendernodequeue_tests

using namespace rendernodequeue_tests;

TEST(RenderNodeQueue, DataPagesRoundToEightAndGrowForLargeBlocks)
{
    RenderNodeQueue queue(kMemDefault);
    char* first = static_cast<char*>(queue.AllocateRenderNodeData(3));
    EXPECT_EQ(queue.GetPageBuffer().used, 8u);
    EXPECT_EQ(queue.GetPageBuffer().pageSize, 32768u);
    char* second = static_cast<char*>(queue.AllocateRenderNodeData(8));
    EXPECT_EQ(second, first + 8);
    // Larger than a standard page: a page of exactly its size, the block at its start.
    char* large = static_cast<char*>(queue.AllocateRenderNodeData(40000));
    EXPECT_EQ(queue.GetPageBuffer().pageSize, 40000u);
    EXPECT_EQ(queue.GetPageBuffer().used, 40000u);
    EXPECT_EQ(large, queue.GetPageBuffer().data);
    // The full page gives way to a standard one again.
    queue.AllocateRenderNodeData(3);
    EXPECT_EQ(queue.GetPageBuffer().pageSize, 32768u);
    EXPECT_EQ(queue.GetPageBuffer().used, 8u);
}

TEST(RenderNodeQueue, FillCopiesTheRendererDataAndSkipsRenderersThatQueueNothing)
{
    PlainRenderer intermediate;
    intermediate.GetRendererData().worldAABB = AABB(Vector3f(1, 2, 3), Vector3f(1, 1, 1));
    intermediate.GetRendererData().node.sortingKey = 0x80018002u;
    intermediate.SetLightmapIndex(7, 0);
    EmptyRenderer empty;
    PlainRenderer mesh(kRendererMesh);

    RenderNodeQueue queue(kMemDefault);
    BaseRenderer* renderers[] = { &intermediate, &empty, &mesh };
    const float fades[] = { 0.5f, 0.0f, -0.25f };
    queue.AddVisibleRenderers(renderers, fades, 3);
    ASSERT_EQ(queue.GetNodeCount(), 2u);

    const RenderNode& a = queue.GetNode(0);
    EXPECT_EQ(a.renderer, &intermediate);
    EXPECT_EQ(a.layer, 5u);
    EXPECT_EQ(a.lodFade, 0.5f);
    EXPECT_EQ(a.worldAABB.m_Center, Vector3f(1, 2, 3));
    EXPECT_EQ(a.data.sortingKey, 0x80018002u);
    EXPECT_EQ(a.data.lightmapIndex, 7u);
    EXPECT_EQ(a.instanceID, 0); // intermediate renderers carry none
    // Zero materials: no slots.
    EXPECT_EQ(a.materialCount, 0);
    EXPECT_EQ(a.materials, nullptr);
    EXPECT_EQ(a.propertySheetHash, 0u);

    const RenderNode& b = queue.GetNode(1);
    EXPECT_EQ(b.renderer, &mesh);
    EXPECT_EQ(b.instanceID, 1234);
    EXPECT_EQ(b.lodFade, -0.25f);
    EXPECT_EQ(b.data.flags, kRendererMesh | 0x540u);
    EXPECT_EQ(a.nodeKind, static_cast<int32_t>(kRendererIntermediate)) << "each node names its renderer's kind";
    EXPECT_EQ(b.nodeKind, static_cast<int32_t>(kRendererMesh));
}

// The cull saw both; then, the scene still locked (a handler of the visible objects runs), one
// is taken out of it, and even added back at once: it is not drawn. Once the scene has carried
// out its pending work and the renderer is in it again, it is drawn.
TEST(RenderNodeQueue, ARendererTakenOutOfTheSceneAfterTheCullGetsNoNode)
{
    CullingScene scene;
    PlainRenderer kept, removed;
    for (PlainRenderer* renderer : { &kept, &removed })
        renderer->SetSceneIndex(scene.AddRenderer(*renderer));
    BaseRenderer* visible[] = { &kept, &removed };
    scene.SetLocked(true);
    scene.RemoveRenderer(removed.GetSceneIndex());
    removed.SetSceneIndex(scene.AddRenderer(removed));
    EXPECT_EQ(removed.GetSceneIndex(), -1) << "the add waits for the unlock";
    {
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(visible, nullptr, 2);
        ASSERT_EQ(queue.GetNodeCount(), 1u);
        EXPECT_EQ(queue.GetNode(0).renderer, &kept);
    }
    scene.SetLocked(false);
    scene.ProcessPending();
    removed.SetSceneIndex(scene.AddRenderer(removed));
    RenderNodeQueue queue(kMemDefault);
    queue.AddVisibleRenderers(visible, nullptr, 2);
    EXPECT_EQ(queue.GetNodeCount(), 2u) << "back in the scene";
}

TEST(RenderNodeQueue, LightProbeUsageFollowsWhatTheSceneOffers)
{
    struct Case
    {
        const char* name;
        uint32_t usage;
        uint32_t nodeUsage;
        int32_t hintAfter;
    };
    // No proxy volume exists: usage 2 falls back to blending; usage 0 leaves the hint alone.
    const Case cases[] = {
        { "off", kLightProbeUsageOff, kLightProbeUsageOff, 17 },
        { "proxy volume without one", kLightProbeUsageProxyVolume, kLightProbeUsageBlendProbes, -1 },
        { "not sampled", kLightProbeUsageNotSampled, kLightProbeUsageNotSampled, 17 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        PlainRenderer renderer;
        renderer.GetRendererData().node.SetLightProbeUsage(c.usage);
        renderer.GetRendererData().node.lightProbeHint = 17;
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        EXPECT_EQ(queue.GetNode(0).data.GetLightProbeUsage(), c.nodeUsage);
        EXPECT_EQ(queue.GetNode(0).lightProbeProxyVolumeIndex, -1);
        EXPECT_EQ(renderer.GetRendererData().node.lightProbeHint, c.hintAfter);
    }
}

TEST(RenderNodeQueue, NodesHoldTheirSheetUntilTheQueueGoesAndCleanUpFirst)
{
    ShaderPropertySheet* sheet = ShaderPropertySheet::Create(kMemDefault);
    s_CleanedUp = 0;
    {
        CallbackRenderer renderer;
        renderer.SetCustomProperties(sheet);
        EXPECT_EQ(sheet->GetRefCount(), 2);
        {
            RenderNodeQueue queue(kMemDefault);
            BaseRenderer* list[] = { &renderer, &renderer };
            queue.AddVisibleRenderers(list, nullptr, 2);
            EXPECT_EQ(sheet->GetRefCount(), 4);
            EXPECT_EQ(queue.GetNode(0).data.customProperties, sheet);
        }
        EXPECT_EQ(s_CleanedUp, 2);
        EXPECT_EQ(sheet->GetRefCount(), 2);
        // A clean-up does the same before the queue goes, and gives the node array back.
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        ASSERT_GT(queue.GetNodeCapacity(), 0u);
        queue.Cleanup();
        EXPECT_EQ(s_CleanedUp, 3);
        EXPECT_EQ(sheet->GetRefCount(), 2);
        EXPECT_EQ(queue.GetNodeCount(), 0u);
        EXPECT_EQ(queue.GetNodeCapacity(), 0u);
    }
    EXPECT_EQ(sheet->GetRefCount(), 1);
    sheet->Release(sheet->GetMemLabel());
}

TEST(BaseRenderer, LightmapIndexStoresNoneOutsideSixteenBits)
{
    struct Case
    {
        int32_t value;
        uint16_t stored;
        bool logs;
    };
    const Case cases[] = { { -1, 0xFFFF, false }, { 0, 0, false }, { 65535, 0xFFFF, false }, { 65536, 0xFFFF, true }, { -2, 0xFFFF, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.value);
        PlainRenderer renderer;
        renderer.SetLightmapIndex(3, 1);
        LogCapture log;
        renderer.SetLightmapIndex(c.value, 1);
        EXPECT_EQ(renderer.GetRendererData().node.dynamicLightmapIndex, c.stored);
        EXPECT_EQ(renderer.GetRendererData().node.lightmapIndex, 0xFFFFu);
        EXPECT_EQ(log.Contains("Lightmap index must be less than 65535"), c.logs);
    }
}

TEST(RenderNodeQueue, MaterialSlotsHoldSharedDataAndFallBackForUnknownMaterials)
{
    shadertest::Objects objects;
    Material* material = objects.MakeMaterial(objects.MakeShader(shadertest::ShaderWith("Tests/NodeQueue", { { shadertest::SimplePass("P") } })));
    material->SetCustomRenderQueue(3000);
    PlainRenderer renderer;
    renderer.materials = { material->GetInstanceID(), 0x7FFFFFF0 };
    const SharedMaterialData* shared = material->AcquireSharedMaterialData();
    const int32_t before = shared->GetRefCount();
    {
        RenderNodeQueue queue(kMemDefault);
        BaseRenderer* list[] = { &renderer };
        queue.AddVisibleRenderers(list, nullptr, 1);
        const RenderNode& node = queue.GetNode(0);
        ASSERT_EQ(node.materialCount, 2);
        EXPECT_EQ(node.materials[0].shared, shared);
        EXPECT_EQ(node.materials[0].customRenderQueue, 3000);
        EXPECT_EQ(node.materials[1].customRenderQueue, -1); // the fallback
        EXPECT_EQ(shared->GetRefCount(), before + 1);
    }
    EXPECT_EQ(shared->GetRefCount(), before);

    // The job form builds nothing: an unknown material fails and gives back what it took.
    RenderNodeQueue queue(kMemDefault);
    RenderNode node{};
    EXPECT_FALSE(renderer.FillRenderNodeMaterialsJobSafe(node, queue));
    EXPECT_EQ(shared->GetRefCount(), before);
    renderer.materials = { material->GetInstanceID() };
    EXPECT_TRUE(renderer.FillRenderNodeMaterialsJobSafe(node, queue));
    EXPECT_EQ(node.materials[0].customRenderQueue, 3000);
    EXPECT_EQ(shared->GetRefCount(), before + 1);
    const_cast<SharedMaterialData*>(shared)->Release(kMemMaterial);
    const_cast<SharedMaterialData*>(shared)->Release(kMemMaterial);
}

namespace rendernodequeue_tests
{
struct PrepareCall
{
    BaseRenderer* renderer;
    uint32_t count;
    Camera* camera;
    float translationX;
    const void* userData;
};
std::vector<PrepareCall> s_Prepared;
void RecordPrepare(const void* userData, BaseRenderer* const* renderers, uint32_t count, Camera* camera, const Matrix4x4f& worldToCamera)
{
    s_Prepared.push_back({ renderers[0], count, camera, worldToCamera.Get(0, 3), userData });
}
Camera* const kFakeCamera = reinterpret_cast<Camera*>(uintptr_t(0x100));
bool FakeCurrentCamera(Camera*& camera, Matrix4x4f& worldToCamera)
{
    camera = kFakeCamera;
    worldToCamera.Get(0, 3) = 4.0f;
    return true;
}
} // namespace rendernodequeue_tests

TEST(BaseRenderer, PrepareForRenderingRunsItsTypesListForItAlone)
{
    auto& list = GetGlobalCallbacks().rendererTypeCallbacks[kRendererIntermediate];
    const int tag = 0;
    list.Register(nullptr, &RecordPrepare, &tag);
    PlainRenderer renderer;
    PlainRenderer other(kRendererMesh);
    s_Prepared.clear();
    other.PrepareForRendering(); // another type's list: not called
    renderer.PrepareForRendering();
    SetCurrentCameraQuery(&FakeCurrentCamera);
    renderer.PrepareForRendering();
    SetCurrentCameraQuery(nullptr);
    list.Unregister(&RecordPrepare, &tag);
    ASSERT_EQ(s_Prepared.size(), 2u);
    // Without a camera: null and the identity.
    EXPECT_EQ(s_Prepared[0].renderer, &renderer);
    EXPECT_EQ(s_Prepared[0].count, 1u);
    EXPECT_EQ(s_Prepared[0].camera, nullptr);
    EXPECT_EQ(s_Prepared[0].translationX, 0.0f);
    EXPECT_EQ(s_Prepared[0].userData, &tag);
    EXPECT_EQ(s_Prepared[1].camera, kFakeCamera);
    EXPECT_EQ(s_Prepared[1].translationX, 4.0f);
}

namespace rendernodequeue_tests
{
// A renderer kind of the tests' own (no engine kind uses 12): its worker prepare fills the
// entries it may and hands the others back, as a kind that loads or builds on demand does.
constexpr uint32_t kTestKind = 12;

// A kind's callbacks for one test, taken away again however the test ends.
struct KindCallbacksScope
{
    KindCallbacksScope(uint32_t kind, RenderNodePrepareFunction mainThread, RenderNodePrepareFunction worker) : kind(kind)
    {
        RegisterRenderNodeKindCallbacks(kind, mainThread, worker);
    }
    ~KindCallbacksScope() { RegisterRenderNodeKindCallbacks(kind, nullptr, nullptr); }
    KindCallbacksScope(const KindCallbacksScope&) = delete;
    KindCallbacksScope& operator=(const KindCallbacksScope&) = delete;
    uint32_t kind;
};
const int kWorkerMade = 1;

class KindRenderer : public BaseRenderer
{
public:
    KindRenderer() : BaseRenderer(static_cast<RendererType>(kTestKind)) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
    bool handBack = false;
};

void PrepareTestKind(RenderNodePrepareContext& context, bool worker)
{
    for (; context.position < context.end; ++context.position)
    {
        const RenderNodePrepareEntry& entry = context.entries[context.position];
        if (entry.renderer->GetRendererType() != kTestKind)
            return;
        KindRenderer& renderer = static_cast<KindRenderer&>(*entry.renderer);
        if (worker && renderer.handBack)
        {
            HandRendererToMainThread(context);
            continue;
        }
        VisibleRendererRecord record;
        record.renderer = &renderer;
        record.lodFade = entry.lodFade;
        record.nodeIndex = static_cast<uint32_t>(context.fillCount);
        record.queue = context.queue;
        record.jobSafe = worker;
        const int32_t index = renderer.FillRenderNode(context.nodes, record);
        ASSERT_GE(index, 0);
        RenderNode& node = context.nodes[index];
        // Worker nodes carry their renderer in a block of the job's own page.
        if (worker)
        {
            auto* block = static_cast<BaseRenderer**>(context.queue->AllocateRenderNodeData(sizeof(BaseRenderer*)));
            *block = &renderer;
            node.customData = block;
            node.reserved = kWorkerMade;
        }
        else
            node.customData = nullptr;
        context.fillCount = static_cast<size_t>(index) + 1;
    }
}
void PrepareTestKindWorker(RenderNodePrepareContext& context) { PrepareTestKind(context, true); }
void PrepareTestKindMainThread(RenderNodePrepareContext& context) { PrepareTestKind(context, false); }

} // namespace rendernodequeue_tests

namespace rendernodequeue_tests
{
// A second kind of the tests' own: each worker node takes a block of its range's page (48 bytes
// for the sixth entry of every 128, so a range's blocks do not end on a 128-byte line) holding
// its renderer, and records the ambient term of the lighting it was filled with. Handed-back
// entries are filled on the main thread after the ambient probe has changed.
constexpr uint32_t kPageKind = 13;
float s_Ambient = 0.0f;
std::atomic<bool> s_DependencyDone{ false };
void TestAmbient(float coefficients[27])
{
    for (int i = 0; i < 27; ++i)
        coefficients[i] = 0.0f;
    coefficients[0] = s_Ambient;
}

// The ambient probe query for one test, put back however the test ends.
struct AmbientQueryScope
{
    explicit AmbientQueryScope(AmbientProbeQuery query) : previous(GetAmbientProbeQuery()) { SetAmbientProbeQuery(query); }
    ~AmbientQueryScope() { SetAmbientProbeQuery(previous); }
    AmbientQueryScope(const AmbientQueryScope&) = delete;
    AmbientQueryScope& operator=(const AmbientQueryScope&) = delete;
    AmbientProbeQuery previous;
};

class PageKindRenderer : public BaseRenderer
{
public:
    PageKindRenderer() : BaseRenderer(static_cast<RendererType>(kPageKind)) {}
    int32_t GetLayer() const override { return 0; }
    int32_t GetMaterialCount() const override { return 0; }
    int32_t GetMaterial(int32_t) const override { return 0; }
    bool handBack = false;
    size_t index = 0;
};

void PreparePageKind(RenderNodePrepareContext& context, bool worker)
{
    for (; context.position < context.end; ++context.position)
    {
        const RenderNodePrepareEntry& entry = context.entries[context.position];
        if (entry.renderer->GetRendererType() != kPageKind)
            return;
        PageKindRenderer& renderer = static_cast<PageKindRenderer&>(*entry.renderer);
        if (worker && renderer.handBack)
        {
            HandRendererToMainThread(context);
            continue;
        }
        if (!worker)
            s_Ambient = 9.0f; // read again from the settings, this would show
        VisibleRendererRecord record;
        record.renderer = &renderer;
        record.lodFade = entry.lodFade;
        record.nodeIndex = static_cast<uint32_t>(context.fillCount);
        record.queue = context.queue;
        record.jobSafe = worker;
        const int32_t index = renderer.FillRenderNode(context.nodes, record);
        ASSERT_GE(index, 0);
        RenderNode& node = context.nodes[index];
        node.sortingFudge = context.lighting->ambientSH[0];
        node.reserved = s_DependencyDone.load() ? 1u : 0u;
        auto* block = static_cast<BaseRenderer**>(context.queue->AllocateRenderNodeData(renderer.index % 128 == 5 ? 48 : 8));
        *block = &renderer;
        node.customData = block;
        context.fillCount = static_cast<size_t>(index) + 1;
    }
}
void PreparePageKindWorker(RenderNodePrepareContext& context) { PreparePageKind(context, true); }
void PreparePageKindMainThread(RenderNodePrepareContext& context) { PreparePageKind(context, false); }

struct FadeWriter
{
    std::vector<float>* fades;
    static void Run(void* userData)
    {
        FadeWriter& writer = *static_cast<FadeWriter*>(userData);
        for (size_t i = 0; i < writer.fades->size(); ++i)
            (*writer.fades)[i] = static_cast<float>(i + 1) / 1024.0f;
        s_DependencyDone.store(true);
    }
};
} // namespace rendernodequeue_tests

namespace rendernodequeue_tests
{
// The preparation tests' set-up: both kinds of the tests' own registered for the test (taken away
// however it ends), and the visible list made from a test's renderers.
class RenderNodePreparationJobs : public ::testing::Test
{
protected:
    template<class Renderer>
    static std::vector<BaseRenderer*> ListOf(std::vector<Renderer>& renderers)
    {
        std::vector<BaseRenderer*> list;
        for (Renderer& renderer : renderers)
            list.push_back(&renderer);
        return list;
    }

private:
    KindCallbacksScope m_TestKind{ kTestKind, &PrepareTestKindMainThread, &PrepareTestKindWorker };
    KindCallbacksScope m_PageKind{ kPageKind, &PreparePageKindMainThread, &PreparePageKindWorker };
};
} // namespace rendernodequeue_tests

// 1,000 visible renderers over eight job ranges of 125: the first two ranges hand every entry
// back and every third entry elsewhere goes back too; the worker nodes
// close up from index 0, the main thread's follow, and each renderer has exactly one node.
TEST_F(RenderNodePreparationJobs, HandedBackRenderersLeaveNoHoleAfterCompaction)
{
    jobtest::JobQueueScope workers(3);
    constexpr size_t kCount = 1000;
    std::vector<KindRenderer> renderers(kCount);
    size_t handedBack = 0;
    for (size_t i = 0; i < kCount; ++i)
    {
        renderers[i].handBack = i < 250 || i % 3 == 0;
        handedBack += renderers[i].handBack;
    }
    const std::vector<BaseRenderer*> list = ListOf(renderers);
    RenderNodeQueue queue(kMemDefault);
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        queue.AddVisibleRenderers(list.data(), nullptr, kCount);
        ASSERT_EQ(queue.GetNodeCount(), kCount);
        EXPECT_EQ(queue.GetJobNodeCount(), kCount - handedBack);
        std::vector<int> seen(kCount, 0);
        for (size_t n = 0; n < kCount; ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            const size_t index = static_cast<size_t>(static_cast<KindRenderer*>(node.renderer) - renderers.data());
            ASSERT_LT(index, kCount);
            ++seen[index];
            const bool worker = n < queue.GetJobNodeCount();
            EXPECT_EQ(node.reserved == static_cast<uint32_t>(kWorkerMade), worker) << n;
            EXPECT_EQ(renderers[index].handBack, !worker) << n;
            if (worker)
            {
                EXPECT_EQ(*static_cast<BaseRenderer* const*>(node.customData), node.renderer);
            }
        }
        for (size_t i = 0; i < kCount; ++i)
            EXPECT_EQ(seen[i], 1) << i;
        queue.Cleanup();
    }
    // No visible renderer: nothing scheduled, the queue as it was.
    queue.AddVisibleRenderers(list.data() + 250, nullptr, 3);
    queue.SetProjectorNodeCount(1);
    const size_t jobNodes = queue.GetJobNodeCount();
    ASSERT_EQ(jobNodes, 2u) << "two of the three were made on the workers";
    queue.AddVisibleRenderers(nullptr, nullptr, 0);
    EXPECT_EQ(queue.GetNodeCount(), 3u);
    EXPECT_EQ(queue.GetJobNodeCount(), jobNodes) << "an empty preparation keeps the counts";
    EXPECT_EQ(queue.GetProjectorNodeCount(), 1u);
}

// Each job range makes its own entries from the renderer list, and the queue keeps the entry
// array for the next preparation: every node must carry its own renderer's fade, on the
// workers and on the main thread (handed-back entries), and a shorter list appended after a
// longer one must not meet entries left from the first. 10,000 renderers on four threads make
// eight ranges of 1,250.
TEST_F(RenderNodePreparationJobs, EveryNodeCarriesItsOwnRenderersFade)
{
    for (const int workerCount : { 0, 3 })
    {
        SCOPED_TRACE(workerCount);
        jobtest::JobQueueScope workers(workerCount);
        constexpr size_t kLong = 10000, kShort = 300;
        std::vector<KindRenderer> renderers(kLong + kShort);
        std::vector<float> fades;
        for (size_t i = 0; i < renderers.size(); ++i)
        {
            renderers[i].handBack = i % 7 == 0;
            fades.push_back(static_cast<float>(i + 1) / 4096.0f * (i % 2 == 0 ? 1.0f : -1.0f));
        }
        const std::vector<BaseRenderer*> list = ListOf(renderers);
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(list.data(), fades.data(), kLong);
        // Appended without fades: the kept entries of the first list must not show through.
        queue.AddVisibleRenderers(list.data() + kLong, nullptr, kShort);
        ASSERT_EQ(queue.GetNodeCount(), kLong + kShort);
        std::vector<int> seen(renderers.size(), 0);
        for (size_t n = 0; n < queue.GetNodeCount(); ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            const size_t index = static_cast<size_t>(static_cast<KindRenderer*>(node.renderer) - renderers.data());
            ASSERT_LT(index, renderers.size());
            ++seen[index];
            // The first list's nodes come first, the second's after them.
            EXPECT_EQ(n < kLong, index < kLong) << n;
            EXPECT_EQ(node.lodFade, index < kLong ? fades[index] : 0.0f) << index;
        }
        for (size_t i = 0; i < renderers.size(); ++i)
            EXPECT_EQ(seen[i], 1) << i;
    }
}


// 1,000 renderers make eight ranges of 125 on four threads (one range on one): each range writes
// its payloads from the start of a page buffer of its own, and every node, on the workers and
// on the main thread, is filled with the lighting captured once when the preparation started.
TEST_F(RenderNodePreparationJobs, EachRangeHasItsOwnPagesAndAllShareThePreparationsLighting)
{
    AmbientQueryScope ambient(&TestAmbient);
    for (const int workerCount : { 0, 3 })
    {
        SCOPED_TRACE(workerCount);
        jobtest::JobQueueScope workers(workerCount);
        constexpr size_t kCount = 1000;
        std::vector<PageKindRenderer> renderers(kCount);
        for (size_t i = 0; i < kCount; ++i)
        {
            renderers[i].index = i;
            renderers[i].handBack = i % 50 == 49;
        }
        const std::vector<BaseRenderer*> list = ListOf(renderers);
        RenderNodeQueue queue(kMemDefault);
        s_Ambient = 2.5f;
        queue.AddVisibleRenderers(list.data(), nullptr, kCount);
        ASSERT_EQ(queue.GetNodeCount(), kCount);
        EXPECT_EQ(queue.GetSharedLighting().ambientSH[0], 2.5f);
        std::vector<const char*> blocks(kCount, nullptr);
        for (size_t n = 0; n < kCount; ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            const PageKindRenderer& renderer = *static_cast<const PageKindRenderer*>(node.renderer);
            EXPECT_EQ(node.sortingFudge, 2.5f) << renderer.index;
            if (n < queue.GetJobNodeCount())
                blocks[renderer.index] = static_cast<const char*>(node.customData);
        }
        // A range's first block starts its page (pages are aligned to 128 bytes); the others
        // follow it within that page.
        const size_t kRange = 125;
        for (size_t range = 0; range * kRange < kCount; ++range)
        {
            SCOPED_TRACE(range);
            const char* first = blocks[range * kRange];
            ASSERT_NE(first, nullptr);
            if (workerCount > 0 || range == 0)
            {
                EXPECT_EQ(reinterpret_cast<uintptr_t>(first) % 128, 0u);
            }
            for (size_t i = range * kRange; i < std::min(kCount, range * kRange + kRange); ++i)
            {
                if (blocks[i] == nullptr || (workerCount == 0 && range != 0))
                    continue;
                EXPECT_GE(blocks[i], first) << i;
                EXPECT_LT(blocks[i], first + 32768) << i;
            }
        }
        // The next preparation captures the lighting again.
        queue.Cleanup();
        s_Ambient = 4.0f;
        queue.AddVisibleRenderers(list.data(), nullptr, 10);
        EXPECT_EQ(queue.GetSharedLighting().ambientSH[0], 4.0f);
        EXPECT_EQ(queue.GetNode(0).sortingFudge, 4.0f);
    }
}

// The list is split as the job split gives it: even contiguous ranges of at least 128 entries,
// at most two per worker and two more, at most 16. Each range writes its blocks from the start
// of a page of its own and a range here needs less than a page, so the worker nodes' blocks,
// sorted, fall into one run of neighbouring blocks per range.
TEST_F(RenderNodePreparationJobs, TheListIsSplitIntoAtMostSixteenEvenRanges)
{
    struct Case
    {
        int workers;
        size_t count;
        size_t ranges;
        size_t perRange; // the last range takes what is left
    };
    const Case cases[] = {
        { 0, 1000, 1, 1000 }, { 7, 100, 1, 100 },    { 7, 300, 3, 100 },    { 3, 1000, 8, 125 },
        { 7, 1000, 8, 125 },  { 7, 5000, 16, 313 }, { 7, 10000, 16, 625 }, { 15, 4000, 16, 250 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.workers << " workers, " << c.count << " renderers");
        jobtest::JobQueueScope workers(c.workers);
        std::vector<PageKindRenderer> renderers(c.count);
        for (size_t i = 0; i < c.count; ++i)
            renderers[i].index = i;
        const std::vector<BaseRenderer*> list = ListOf(renderers);
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(list.data(), nullptr, c.count);
        ASSERT_EQ(queue.GetJobNodeCount(), c.count);
        std::vector<std::pair<const char*, size_t>> blocks; // block, renderer index
        for (size_t n = 0; n < c.count; ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            blocks.emplace_back(static_cast<const char*>(node.customData), static_cast<const PageKindRenderer*>(node.renderer)->index);
        }
        std::sort(blocks.begin(), blocks.end());
        struct Run
        {
            size_t first;
            size_t size;
        };
        std::vector<Run> runs;
        for (size_t i = 0; i < blocks.size(); ++i)
        {
            // Neighbouring blocks of one page lie 8 or 48 bytes apart; another range's page is
            // far from this one.
            if (i == 0 || blocks[i].first - blocks[i - 1].first > 48)
                runs.push_back(Run{ blocks[i].second, 0 });
            Run& run = runs.back();
            run.first = std::min(run.first, blocks[i].second);
            ++run.size;
        }
        std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.first < b.first; });
        ASSERT_EQ(runs.size(), c.ranges);
        for (size_t r = 0; r < runs.size(); ++r)
        {
            SCOPED_TRACE(r);
            EXPECT_EQ(runs[r].first, r * c.perRange);
            EXPECT_EQ(runs[r].size, r + 1 < runs.size() ? c.perRange : c.count - r * c.perRange);
        }
    }
}

// A preparation given a dependency starts its ranges once the dependency's work is done: here
// a job writes the fades the entries are made from.
TEST_F(RenderNodePreparationJobs, RangesStartAfterTheDependencyGiven)
{
    for (const int workerCount : { 0, 3 })
    {
        SCOPED_TRACE(workerCount);
        jobtest::JobQueueScope workers(workerCount);
        constexpr size_t kCount = 2000;
        std::vector<PageKindRenderer> renderers(kCount);
        for (size_t i = 0; i < kCount; ++i)
            renderers[i].index = i;
        const std::vector<BaseRenderer*> list = ListOf(renderers);
        std::vector<float> fades(kCount, 0.0f);
        FadeWriter writer{ &fades };
        s_DependencyDone.store(false);
        JobFence dependency;
        ScheduleJob(dependency, &FadeWriter::Run, &writer);
        RenderNodeQueue queue(kMemDefault);
        queue.AddVisibleRenderers(list.data(), fades.data(), kCount, dependency);
        ASSERT_EQ(queue.GetNodeCount(), kCount);
        for (size_t n = 0; n < kCount; ++n)
        {
            const RenderNode& node = queue.GetNode(n);
            const size_t index = static_cast<const PageKindRenderer*>(node.renderer)->index;
            EXPECT_EQ(node.reserved, 1u) << index;
            EXPECT_EQ(node.lodFade, static_cast<float>(index + 1) / 1024.0f) << index;
        }
        CompleteJobFence(dependency);
    }
}

// Each range's page buffer is given its page of 32768 bytes on the queue's allocator when the
// range is set up, whether its entries are prepared there or all go back to the main thread
// (whose blocks go to the queue's own page): the allocator holds the queue's page and one per
// range after the preparation, and a second preparation before the clean-up adds one per range.
// The pages are allocated under the queue's own label and freed under it at the clean-up: the
// queue here is made under the texture label, whose allocator ("ALLOC_GFX") serves nothing else
// the test makes, so its figures rise by every page and fall back when the queue goes.
TEST_F(RenderNodePreparationJobs, EachRangeIsGivenItsPageWhenSetUp)
{
    struct Case
    {
        const char* name;
        int workers;
        size_t count;
        size_t handedBack; // the first entries, handed to the main thread
        int ranges;
    };
    const Case cases[] = {
        { "one range without workers, all handed back", 0, 1000, 1000, 1 },
        { "one range without workers, prepared there", 0, 1000, 0, 1 },
        { "eight ranges, all handed back", 3, 1000, 1000, 8 },
        { "eight ranges, the first two handed back", 3, 1000, 250, 8 },
        { "eight ranges, prepared there", 3, 1000, 0, 8 },
        { "sixteen ranges, prepared there", 7, 10000, 0, 16 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        jobtest::JobQueueScope workers(c.workers);
        std::vector<PageKindRenderer> renderers(c.count);
        for (size_t i = 0; i < c.count; ++i)
        {
            renderers[i].index = i;
            renderers[i].handBack = i < c.handedBack;
        }
        const std::vector<BaseRenderer*> list = ListOf(renderers);
        const BaseAllocator& labelled = *GetMemoryManager().GetAllocator(kMemTexture);
        const size_t bytesBefore = labelled.GetAllocatedMemorySize();
        const int blocksBefore = labelled.GetNumberOfAllocations();
        {
            RenderNodeQueue queue(kMemTexture);
            const PageAllocator& pages = *queue.GetPageBuffer().allocator;
            ASSERT_EQ(1, pages.GetPageCount()) << "the queue's own page";
            EXPECT_GE(labelled.GetAllocatedMemorySize(), bytesBefore + 32768u) << "the queue's page, under its label";
            queue.AddVisibleRenderers(list.data(), nullptr, c.count);
            ASSERT_EQ(queue.GetNodeCount(), c.count);
            EXPECT_EQ(c.count - c.handedBack, queue.GetJobNodeCount());
            EXPECT_EQ(1 + c.ranges, pages.GetPageCount());
            queue.AddVisibleRenderers(list.data(), nullptr, c.count);
            EXPECT_EQ(1 + 2 * c.ranges, pages.GetPageCount());
            EXPECT_GE(labelled.GetAllocatedMemorySize(), bytesBefore + static_cast<size_t>(1 + 2 * c.ranges) * 32768u);
            EXPECT_GE(labelled.GetNumberOfAllocations(), blocksBefore + 1 + 2 * c.ranges);
            const size_t bytesPrepared = labelled.GetAllocatedMemorySize();
            queue.Cleanup();
            EXPECT_EQ(0, pages.GetPageCount()) << "the clean-up gives every page back";
            // The entry list keeps its room until the queue goes; the pages are freed now.
            EXPECT_LE(labelled.GetAllocatedMemorySize() + static_cast<size_t>(1 + 2 * c.ranges) * 32768u, bytesPrepared)
                << "the pages are freed under the label at the clean-up";
        }
        EXPECT_EQ(bytesBefore, labelled.GetAllocatedMemorySize()) << "nothing of the queue is left under its label";
        EXPECT_EQ(blocksBefore, labelled.GetNumberOfAllocations());
    }
}
