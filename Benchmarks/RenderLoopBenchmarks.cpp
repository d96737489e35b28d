// The render loops: SortRenderPassData over 20,000 RenderObjectData beside std::sort with the
// same comparator (target within 1.2x), and one frame of a camera seeing 2,000 mesh renderers on
// the null device (cull, node fill, lists, pass selection, sort, pass application and the draws)
// beside the fair peer (the same cull, order keys, sort and draw calls; target within 2x) and a
// plain loop of the same DrawBuffers calls (target within 4x).
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/RenderLoops/ForwardShaderRenderLoop.h"
#include "Runtime/RenderLoops/RenderLoopContext.h"
#include "Runtime/RenderLoops/SortRenderPassData.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <random>
#include <vector>

namespace renderloopbench
{
constexpr int kObjects = 20000;
constexpr int kRenderers = 2000;

// A transparent-list style order: layering, queue, distance, state key, node.
bool ObjectLess(const RenderObjectData& a, const RenderObjectData& b)
{
    if (a.layering != b.layering)
        return a.layering < b.layering;
    if (a.queue != b.queue)
        return a.queue < b.queue;
    if (a.distance != b.distance)
        return a.distance < b.distance;
    if (a.stateKey != b.stateKey)
        return a.stateKey < b.stateKey;
    return a.nodeIndex < b.nodeIndex;
}

const std::vector<RenderObjectData>& Objects()
{
    static const std::vector<RenderObjectData> objects = [] {
        std::mt19937 random(7);
        std::vector<RenderObjectData> list(kObjects);
        for (int i = 0; i < kObjects; ++i)
        {
            RenderObjectData& o = list[static_cast<size_t>(i)];
            o = RenderObjectData{};
            o.layering = 0x80008000u;
            o.queue = static_cast<int16_t>(3000 + random() % 4);
            o.distance = -static_cast<float>(random() % 100000) * 0.01f;
            o.stateKey = static_cast<uint32_t>(random() % 64) << 20;
            o.nodeIndex = static_cast<uint32_t>(i);
        }
        return list;
    }();
    return objects;
}

template<class Sort>
void SortObjects(benchmark::State& state, Sort sort)
{
    std::vector<RenderObjectData> work(Objects().size());
    for (auto _ : state)
    {
        std::copy(Objects().begin(), Objects().end(), work.begin());
        sort(work.data(), work.data() + work.size());
        benchmark::DoNotOptimize(work.data());
    }
    state.SetItemsProcessed(state.iterations() * kObjects);
}
void SortEngine(benchmark::State& state)
{
    SortObjects(state, [](RenderObjectData* first, RenderObjectData* last) { SortRenderPassData(first, last, ObjectLess); });
}
void SortPeer(benchmark::State& state)
{
    SortObjects(state, [](RenderObjectData* first, RenderObjectData* last) { std::sort(first, last, ObjectLess); });
}

// The frame's scene: 2,000 renderers of one material on a grid in front of the camera, each a
// mesh of 320 vertices (above the dynamic-batching limit, so each is one draw).
struct FrameScene
{
    renderlooptest::RenderLoopDevice device;
    renderlooptest::Scene scene;
    FrameScene()
    {
        Shader* shader = scene.shaders.MakeShader(shadertest::ShaderWith("Unlit", { { renderlooptest::NamedPass("unlit", nullptr) } }));
        Material* material = scene.shaders.MakeMaterial(shader);
        Mesh* mesh = Object::Produce<Mesh>();
        std::vector<Vector3f> positions;
        std::vector<uint16_t> indices;
        for (int i = 0; i < 320; ++i)
            positions.push_back(Vector3f(0.001f * i, 0.001f * (i % 7), 0.0f));
        for (uint16_t i = 0; i + 2 < 320; i += 3)
            indices.insert(indices.end(), { i, uint16_t(i + 1), uint16_t(i + 2) });
        mesh->SetVertices(positions.data(), static_cast<uint32_t>(positions.size()));
        mesh->SetIndices(indices.data(), static_cast<uint32_t>(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
        m_Mesh = mesh->GetInstanceID();
        m_Shader = shader;
        m_StateKey = static_cast<uint32_t>(material->GetInstanceID()) << 8;
        for (int i = 0; i < kRenderers; ++i)
            renderers.push_back(&scene.MakeRenderer(mesh, { material }, Vector3f(0.02f * (i % 50) - 0.5f, 0.02f * (i / 50) - 0.4f, 0.001f * i)));
    }
    // What the fair peer reads of each renderer, gathered once: its world box and matrix.
    void GatherPeerInputs()
    {
        boxes.clear();
        worlds.clear();
        for (MeshRenderer* renderer : renderers)
        {
            boxes.push_back(renderer->GetWorldBounds());
            worlds.push_back(renderer->GetTransformPtr()->GetLocalToWorldMatrix());
        }
        range = device.draws.front().range;
    }
    ~FrameScene()
    {
        if (Object* mesh = Object::IDToPointer(m_Mesh))
            DestroyObjectHighLevel(mesh, true);
    }
    int32_t m_Mesh = 0;
    Shader* m_Shader = nullptr;
    uint32_t m_StateKey = 0;
    std::vector<MeshRenderer*> renderers;
    std::vector<AABB> boxes;
    std::vector<Matrix4x4f> worlds;
    DrawRange range{};
};
FrameScene* s_Frame = nullptr;

void FrameEngine(benchmark::State& state)
{
    for (auto _ : state)
    {
        s_Frame->device.draws.clear();
        s_Frame->scene.Render();
    }
    if (s_Frame->device.draws.size() != static_cast<size_t>(kRenderers))
        state.SkipWithError("the frame did not draw every renderer once");
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

// The same DrawBuffers calls, with their world matrices, made straight on the device.
void FramePeer(benchmark::State& state)
{
    const std::vector<renderlooptest::RenderLoopDevice::Draw> draws = s_Frame->device.draws;
    GfxDevice& device = s_Frame->device;
    for (auto _ : state)
    {
        s_Frame->device.draws.clear();
        for (const renderlooptest::RenderLoopDevice::Draw& d : draws)
        {
            device.SetWorldMatrixAndType(d.world, 0);
            device.DrawBuffers(nullptr, nullptr, 0, &d.range, 1, nullptr, 0);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

// The fair peer of the frame: the camera's frustum planes tested against every renderer's world
// box with the same packed four-plane test, the visible ones given the forward loop's opaque
// order keys (the same key function over the same object fields) and sorted with the same sort,
// then the same 2,000 SetWorldMatrixAndType and DrawBuffers calls in that order. It skips the
// render-node fill, the pass selection, the light blocks, the batching and the state setting.
void FrameFairPeer(benchmark::State& state)
{
    FrameScene& f = *s_Frame;
    GfxDevice& device = f.device;
    const size_t count = f.boxes.size();
    std::vector<uint8_t> visible(count);
    struct Entry
    {
        ForwardOpaqueOrderKey key;
        uint32_t object;
    };
    std::vector<Entry> entries;
    entries.reserve(count);
    for (auto _ : state)
    {
        f.device.draws.clear();
        Plane planes[6];
        f.scene.camera->CalculateFrustumPlanes(planes);
        PackedPlanes4 packed[2];
        const int rounded = PackPlanes(planes, 6, packed);
        CullAABBsWithPackedPlanes(f.boxes.data(), count, packed, rounded, visible.data());
        const Matrix4x4f& worldToCamera = f.scene.camera->GetWorldToCameraMatrix();
        entries.clear();
        for (size_t i = 0; i < count; ++i)
        {
            if (visible[i] == 0)
                continue;
            RenderObjectData object{};
            object.shader = f.m_Shader;
            object.stateKey = f.m_StateKey;
            object.nodeIndex = static_cast<uint32_t>(i);
            object.queue = 2000;
            object.distance = -worldToCamera.MultiplyPoint3(f.boxes[i].m_Center).z;
            object.viewDistance = object.distance;
            object.layering = 0x80008000u;
            const ForwardSortKey key{};
            const RenderPassData pass{ nullptr, static_cast<uint32_t>(i), kPassWordFirstPass };
            entries.push_back(Entry{ MakeForwardOpaqueOrderKey(object, key, pass, false), static_cast<uint32_t>(i) });
        }
        SortRenderPassData(entries.data(), entries.data() + entries.size(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (const Entry& e : entries)
        {
            device.SetWorldMatrixAndType(f.worlds[e.object], 0);
            device.DrawBuffers(nullptr, nullptr, 0, &f.range, 1, nullptr, 0);
        }
        benchmark::ClobberMemory();
    }
    if (f.device.draws.size() != static_cast<size_t>(kRenderers))
        state.SkipWithError("the fair peer did not draw every renderer once");
    state.SetItemsProcessed(state.iterations() * kRenderers);
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nengine time / peer time (fastest repetition)\n");
    const struct
    {
        const char* name;
        const char* engine;
        const char* peer;
        double target;
    } rows[] = {
        { "SortRenderPassData vs std::sort (20,000)", "Sort/SortRenderPassData", "Sort/std::sort", 1.2 },
        { "2,000-renderer frame vs fair peer", "Frame/Engine", "Frame/FairPeer", 2.0 },
        { "2,000-renderer frame vs DrawBuffers loop", "Frame/Engine", "Frame/DrawBuffersLoop", 4.0 },
    };
    for (const auto& row : rows)
    {
        const double engine = reporter.Time(row.engine), peer = reporter.Time(row.peer);
        if (engine > 0 && peer > 0)
        {
            std::printf("%-44s %8.2f (target within %.1fx)\n", row.name, engine / peer, row.target);
            PrintTarget(row.name, engine / peer, TargetSense::kAtMost, row.target);
        }
    }
}

void SetUp()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    EnsureObjectModel();
    s_Frame = new FrameScene();
    s_Frame->scene.Render(); // the first frame uploads the mesh and makes the programs
    s_Frame->GatherPeerInputs();
    benchmark::RegisterBenchmark("Sort/SortRenderPassData", SortEngine)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Sort/std::sort", SortPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Frame/Engine", FrameEngine)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Frame/FairPeer", FrameFairPeer)->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark("Frame/DrawBuffersLoop", FramePeer)->Unit(benchmark::kMicrosecond);
}

void TearDown()
{
    delete s_Frame;
    s_Frame = nullptr;
}
} // namespace renderloopbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &renderloopbench::SetUp;
    options.afterRun = &renderloopbench::TearDown;
    return RunBenchmarkProgram(argc, argv, &renderloopbench::PrintRatios, options);
}
