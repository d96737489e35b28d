// Shadows: the caster cull of one directional light over 100,000 scene nodes (the light's planes
// around the camera's shadowed view, then the caster test: cast mode, layer, the receivers' box)
// in blocks on four job workers, beside a plain scalar loop testing the same boxes against the
// same planes one by one with the same caster checks on one thread (target at least 3x).
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Geometry/Intersection.h"
#include "Runtime/RenderLoops/Testing/RenderLoopTestSupport.h"
#include "Runtime/Shadows/ShadowCasterCulling.h"
#include "Runtime/Shadows/Testing/ShadowTestSupport.h"
#include "Runtime/Threads/JobSystem.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace shadowbench
{
constexpr int kNodes = 100000;
constexpr int kWorkers = 4;

struct CasterScene
{
    renderlooptest::Scene scene; // its camera at (0, 0, -3) looking along +z
    shadowtest::NodeArray nodes;
    shadowtest::ShadowLight sun{ kLightDirectional, Vector3f(0, 0, 0), Vector3f(0.3f, -1.0f, 0.4f) };
    ShadowViewInfo view;
    LightCullingPlanes planes;
    CasterScene()
    {
        // Boxes scattered over 400 x 60 x 400 units around the camera, a tenth of them not
        // casting, one in eight on a layer the light leaves out.
        uint32_t seed = 97;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) * (1.0f / 16777216.0f);
        };
        for (int i = 0; i < kNodes; ++i)
        {
            const Vector3f centre(next() * 400 - 200, next() * 60 - 30, next() * 400 - 150);
            const float size = 0.3f + next() * 2.0f;
            SceneNode& node = nodes.Add(centre, Vector3f(size, size, size), i % 8 == 0 ? 4 : 0);
            if (i % 10 == 0)
                node.SetCastShadows(0);
        }
        sun.data.m_CullingMask = ~(1u << 4);
        BuildShadowViewInfo(*scene.camera, false, 150.0f, view);
        BuildLightCullingPlanes(view, sun.data, planes);
    }
};
CasterScene* s_Scene = nullptr;

void CullOurs(benchmark::State& state)
{
    int32_t kept = 0;
    const SceneNodeLists lists = s_Scene->nodes.Lists();
    for (auto _ : state)
    {
        ActiveLights lights;
        s_Scene->sun.AddTo(lights);
        ShadowCullingOutput output;
        output.viewInfo = s_Scene->view;
        ScheduleShadowCasterCulling(lights, lists, false, output);
        output.Complete();
        kept = output.lights[0]->CasterCount();
        benchmark::DoNotOptimize(output.lights[0]->listReceiverBounds);
    }
    state.counters["casters"] = kept;
    state.SetItemsProcessed(state.iterations() * kNodes);
}

// A plain loop: each box against the light's planes with an early exit, then the caster checks,
// the kept indices and their bounds.
void CullPeer(benchmark::State& state)
{
    const CasterScene& s = *s_Scene;
    const uint32_t layers = s.view.cullingMask & s.sun.data.m_CullingMask;
    std::vector<int32_t> kept(kNodes);
    int32_t count = 0;
    for (auto _ : state)
    {
        count = 0;
        MinMaxAABB bounds;
        for (int32_t i = 0; i < kNodes; ++i)
        {
            const AABB& box = s.nodes.bounds[static_cast<size_t>(i)];
            bool inside = true;
            for (int32_t p = 0; p < s.planes.count && inside; ++p)
            {
                const Plane& plane = s.planes.planes[p];
                const Vector3f& n = plane.normal;
                const float reach = std::fabs(n.x) * box.m_Extent.x + std::fabs(n.y) * box.m_Extent.y + std::fabs(n.z) * box.m_Extent.z;
                inside = plane.GetDistanceToPoint(box.m_Center) + reach >= 0.0f;
            }
            const SceneNode& node = s.nodes.nodes[static_cast<size_t>(i)];
            if (!inside || node.GetCastShadows() == 0 || node.renderer == nullptr || (layers & (1u << (node.layer & 31))) == 0)
                continue;
            kept[static_cast<size_t>(count++)] = i;
            bounds.Encapsulate(box.m_Center - box.m_Extent);
            bounds.Encapsulate(box.m_Center + box.m_Extent);
        }
        benchmark::DoNotOptimize(kept.data());
        benchmark::DoNotOptimize(bounds);
    }
    state.counters["casters"] = count;
    state.SetItemsProcessed(state.iterations() * kNodes);
}

void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("CasterCull/ours/real_time");
    const double peer = reporter.Time("CasterCull/plain-loop/real_time");
    if (ours > 0 && peer > 0)
        std::printf("\ncaster cull of %d nodes, plain loop time / culling time on %d workers (target at least 3): %.2f\n", kNodes, kWorkers, peer / ours);
    const double oursCasters = reporter.Counter("CasterCull/ours/real_time", "casters");
    const double peerCasters = reporter.Counter("CasterCull/plain-loop/real_time", "casters");
    if (oursCasters != peerCasters)
        std::printf("the two culls kept different casters: %.0f against %.0f\n", oursCasters, peerCasters);
}

void SetUp()
{
    renderlooptest::RegisterRenderLoopTestClasses();
    EnsureObjectModel();
    if (!HasJobQueue())
        CreateJobQueue("Shadow benchmark jobs", "Worker Thread", kWorkers);
    s_Scene = new CasterScene();
    benchmark::RegisterBenchmark("CasterCull/ours", CullOurs)->Unit(benchmark::kMicrosecond)->UseRealTime();
    benchmark::RegisterBenchmark("CasterCull/plain-loop", CullPeer)->Unit(benchmark::kMicrosecond)->UseRealTime();
}

void TearDown()
{
    delete s_Scene;
    s_Scene = nullptr;
}
} // namespace shadowbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &shadowbench::SetUp;
    options.afterRun = &shadowbench::TearDown;
    return RunBenchmarkProgram(argc, argv, &shadowbench::PrintRatios, options);
}
