// Forward light lists: the per-object light lists of 5,000 renderers against a camera's 64 active
// lights (2 directional, 38 point and 24 spot lights over the renderers' field), built on four
// job workers and merged, beside a single-threaded loop doing the same tests, rankings and sorts
// into one list.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Shadows/ForwardLightLists.h"
#include "Runtime/Shadows/Testing/ForwardLightListTestSupport.h"
#include "Runtime/Threads/JobSystem.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace forwardlightlistbenchmarks_detail
{
constexpr int kRendererCount = 5000;
constexpr int kWorkers = 4;

struct ListScene
{
    std::vector<RenderNode> nodes;
    ActiveLights lights;
};

// Renderers on a 100 x 50 grid two units apart in the camera's view (x and y within ±10 after a
// 0.2 scale, z from 2 to 90); the local lights scattered over the same field with ranges of 2 to
// 8, so a renderer meets a handful of them.
void FillScene(ListScene& s)
{
    {
        using namespace forwardlighttest;
        for (int i = 0; i < kRendererCount; ++i)
            s.nodes.push_back(BoxNode(Vector3f(-9.5f + 0.19f * static_cast<float>(i % 100), -8.0f + 0.32f * static_cast<float>((i / 100) % 50), 2.0f + 88.0f * static_cast<float>(i) / kRendererCount)));
        uint32_t seed = 97;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return static_cast<float>(seed >> 8) * (1.0f / 16777216.0f);
        };
        std::vector<LightDesc> descs;
        for (int i = 0; i < 64; ++i)
        {
            LightDesc desc;
            desc.type = i < 2 ? kLightDirectional : (i < 40 ? kLightPoint : kLightSpot);
            desc.position = Vector3f(next() * 20 - 10, next() * 16 - 8, 2 + next() * 88);
            desc.range = 2 + next() * 6;
            desc.spotAngle = 30 + next() * 60;
            desc.intensity = 0.5f + next();
            desc.shadows = i % 5 == 0 ? 1 : 0;
            descs.push_back(desc);
        }
        BuildActiveLights(descs, s.lights);
    }
}

const ListScene& Scene()
{
    static ListScene* scene = [] {
        ListScene* s = new ListScene;
        FillScene(*s);
        return s;
    }();
    return *scene;
}

void EnsureWorkers()
{
    if (!HasJobQueue())
        CreateJobQueue("Light list benchmark jobs", "Worker Thread", kWorkers);
}

// The light runs' ends, as the active lights order them.
void RunEnds(const ActiveLights& lights, int32_t ends[5])
{
    const int32_t runs[5] = { lights.directionalCount, lights.visibleSpotCount, lights.visiblePointCount, lights.offScreenSpotCount,
                              lights.offScreenPointCount };
    int32_t end = 0;
    for (int run = 0; run < 5; ++run)
        ends[run] = end = std::min(end + runs[run], static_cast<int32_t>(lights.size()));
}
} // namespace forwardlightlistbenchmarks_detail

static void BM_LightListsOurs(benchmark::State& state)
{
    using namespace forwardlightlistbenchmarks_detail;
    EnsureWorkers();
    const ListScene& s = Scene();
    ForwardLightLists lists;
    for (auto _ : state)
    {
        ScheduleForwardLightLists(1, s.nodes.data(), s.nodes.size(), s.lights, lists);
        lists.Complete();
        benchmark::DoNotOptimize(lists.entries.data());
    }
    state.counters["entries"] = static_cast<double>(lists.entries.size());
}
BENCHMARK(BM_LightListsOurs)->Name("LightLists/ours")->UseRealTime();

// One loop on this thread: each renderer against each light with the same tests, its importance,
// its list sorted and appended, its first entry noted.
static void BM_LightListsPeer(benchmark::State& state)
{
    using namespace forwardlightlistbenchmarks_detail;
    const ListScene& s = Scene();
    int32_t ends[5];
    RunEnds(s.lights, ends);
    std::vector<LightEntry> entries;
    std::vector<uint32_t> offsets(s.nodes.size() + 1);
    entries.reserve(s.nodes.size() * 8);
    for (auto _ : state)
    {
        entries.clear();
        for (size_t r = 0; r < s.nodes.size(); ++r)
        {
            const RenderNode& node = s.nodes[r];
            const size_t start = entries.size();
            const uint32_t mask = 1u << (node.layer & 31u);
            const bool lightmapped = node.data.lightmapIndex < 0xFFFE;
            for (int32_t i = 0; i < ends[4]; ++i)
            {
                const ActiveLight& light = s.lights[static_cast<size_t>(i)];
                bool touches;
                if (i < ends[0])
                    touches = !(lightmapped && light.bakeType != 0) && (light.cullingMask & mask) != 0;
                else if (i < ends[1] || (i >= ends[2] && i < ends[3]))
                    touches = SpotLightTouchesRenderer(light, mask, lightmapped, node.worldAABB, node.localAABB, node.worldMatrix);
                else
                {
                    const Sphere sphere(Vector3f(light.cullingSphere.x, light.cullingSphere.y, light.cullingSphere.z), light.cullingSphere.w);
                    touches = !(lightmapped && light.bakeType != 0) && (light.cullingMask & mask) != 0 && SphereIntersectsAABB(node.worldAABB, sphere);
                }
                if (touches)
                    entries.push_back(LightEntry{ i, ComputeForwardLightImportance(light, node.worldAABB.m_Center) });
            }
            std::sort(entries.begin() + static_cast<std::ptrdiff_t>(start), entries.end(),
                      [](const LightEntry& a, const LightEntry& b) { return a.importance > b.importance; });
            offsets[r] = static_cast<uint32_t>(start);
        }
        offsets.back() = static_cast<uint32_t>(entries.size());
        benchmark::DoNotOptimize(entries.data());
        benchmark::DoNotOptimize(offsets.data());
    }
    state.counters["entries"] = static_cast<double>(entries.size());
}
BENCHMARK(BM_LightListsPeer)->Name("LightLists/peer")->UseRealTime();

namespace forwardlightlistbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("LightLists/ours/real_time");
    const double peer = reporter.Time("LightLists/peer/real_time");
    if (ours > 0 && peer > 0)
        std::printf("\nlight lists of %d renderers and 64 lights, single-threaded loop time / lists on %d workers (target at least 2.5): %.2f\n",
                    kRendererCount, kWorkers, peer / ours);
    const double ourEntries = reporter.Counter("LightLists/ours/real_time", "entries");
    const double peerEntries = reporter.Counter("LightLists/peer/real_time", "entries");
    if (ourEntries != peerEntries)
        std::printf("the lists differ in size: %.0f entries against the loop's %.0f\n", ourEntries, peerEntries);
}
} // namespace forwardlightlistbenchmarks_detail

int main(int argc, char** argv) { return RunBenchmarkProgram(argc, argv, forwardlightlistbenchmarks_detail::PrintRatios); }
