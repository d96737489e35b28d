// Lighting: one camera's light culling of 1,000 point lights (the culling blocks on four job
// workers: sphere against the frustum, the fade distance, the screen rectangle of each visible
// light) beside a plain loop testing the same spheres against the same six planes on one thread.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Threads/JobSystem.h"

#include <cmath>
#include <cstdio>
#include <vector>

namespace lightingbenchmarks_detail
{
constexpr int kLightCount = 1000;
constexpr int kWorkers = 4;

struct LightScene
{
    LightCullingCameraData camera;
    std::vector<Vector4f> spheres;
    std::vector<SharedLightData*> lights; // one point light per sphere, kept for the run
};

// A 60-degree camera at z = -50 looking along +z; lights scattered around it, about half
// reaching into the view.
const LightScene& Scene()
{
    static LightScene scene = [] {
        LightScene s;
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
        view.SetScale(Vector3f(1, 1, -1));
        view.Translate(Vector3f(0, 0, 50));
        const Matrix4x4f vp = projection * view;
        s.camera.position = Vector3f(0, 0, -50);
        s.camera.forward = Vector3f(0, 0, 1);
        s.camera.farClip = 500.0f;
        s.camera.viewProjection[0] = s.camera.viewProjection[1] = vp;
        auto row = [&](int r) { return Vector4f(vp.Get(r, 0), vp.Get(r, 1), vp.Get(r, 2), vp.Get(r, 3)); };
        const Vector4f r3 = row(3);
        for (int i = 0; i < 6; ++i)
        {
            const Vector4f r = row(i / 2);
            const float sign = (i & 1) ? -1.0f : 1.0f;
            const Vector3f n(r3.x + sign * r.x, r3.y + sign * r.y, r3.z + sign * r.z);
            const float length = Magnitude(n);
            s.camera.frustumPlanes[i] = Plane(n / length, (r3.w + sign * r.w) / length);
        }
        uint32_t seed = 4321;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) * (1.0f / 16777216.0f);
        };
        for (int i = 0; i < kLightCount; ++i)
        {
            const Vector4f sphere(next() * 300 - 150, next() * 160 - 80, next() * 300 - 40, 2.0f + next() * 8.0f);
            SharedLightData* light = ORVEX_NEW(SharedLightData, kMemRenderer)(kMemRenderer);
            light->m_Range = sphere.w;
            light->m_LightToWorld.SetTranslate(Vector3f(sphere.x, sphere.y, sphere.z));
            s.spheres.push_back(sphere);
            s.lights.push_back(light);
        }
        return s;
    }();
    return scene;
}

// What the gathering would have put in the job data.
void FillCullingData(const LightScene& s, LightCullingData& data)
{
    data.camera = s.camera;
    for (size_t i = 0; i < s.spheres.size(); ++i)
    {
        data.lights.push_back(s.lights[i]);
        data.cullingSpheres.push_back(s.spheres[i]);
        data.shadowFlags.push_back(0);
    }
}

void EnsureWorkers()
{
    if (!HasJobQueue())
        CreateJobQueue("Lighting benchmark jobs", "Worker Thread", kWorkers);
}
} // namespace lightingbenchmarks_detail

static void BM_LightCullingOurs(benchmark::State& state)
{
    using namespace lightingbenchmarks_detail;
    EnsureWorkers();
    const LightScene& s = Scene();
    LightCullingData data(s.spheres.size());
    FillCullingData(s, data);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleLightCullingJob(fence, data);
        CompleteJobFence(fence);
        benchmark::DoNotOptimize(data.visibleCount);
    }
    state.counters["visible"] = data.visibleCount;
    state.counters["fading"] = data.fadeCount;
}
BENCHMARK(BM_LightCullingOurs)->Name("LightCulling/ours")->UseRealTime();

// The same blocks run one after the other on this thread: the work without the hand-over.
static void BM_LightCullingOneThread(benchmark::State& state)
{
    using namespace lightingbenchmarks_detail;
    const LightScene& s = Scene();
    LightCullingData data(s.spheres.size());
    FillCullingData(s, data);
    data.blockCount = ConfigureBlockRanges(data.blocks, static_cast<int>(s.spheres.size()), kMaxLightCullingBlocks);
    for (auto _ : state)
    {
        for (int32_t b = 0; b < data.blockCount; ++b)
            CullLightsJob(data, b);
        CombineLightCullingResults(data);
        benchmark::DoNotOptimize(data.visibleCount);
    }
}
BENCHMARK(BM_LightCullingOneThread)->Name("LightCulling/ours-one-thread")->UseRealTime();

static void BM_LightCullingPeer(benchmark::State& state)
{
    using namespace lightingbenchmarks_detail;
    const LightScene& s = Scene();
    std::vector<int32_t> visible(s.spheres.size()), fading(s.spheres.size());
    std::vector<float> fades(s.spheres.size());
    int visibleCount = 0, fadeCount = 0;
    for (auto _ : state)
    {
        visibleCount = fadeCount = 0;
        for (int i = 0; i < static_cast<int>(s.spheres.size()); ++i)
        {
            const Vector4f& sphere = s.spheres[static_cast<size_t>(i)];
            float outside = 0.0f;
            for (int p = 0; p < 6; ++p)
                outside = std::max(outside, -s.camera.frustumPlanes[p].GetDistanceToPoint(Vector3f(sphere.x, sphere.y, sphere.z)));
            if (outside < sphere.w)
                visible[static_cast<size_t>(visibleCount++)] = i;
            else if (outside < 2.0f * sphere.w)
            {
                fades[static_cast<size_t>(i)] = 1.0f - (outside - sphere.w) / sphere.w;
                fading[static_cast<size_t>(fadeCount++)] = i;
            }
        }
        benchmark::DoNotOptimize(visible.data());
        benchmark::DoNotOptimize(fades.data());
    }
    state.counters["visible"] = visibleCount;
    state.counters["fading"] = fadeCount;
}
BENCHMARK(BM_LightCullingPeer)->Name("LightCulling/peer")->UseRealTime();

namespace lightingbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("LightCulling/ours/real_time");
    const double peer = reporter.Time("LightCulling/peer/real_time");
    if (ours > 0 && peer > 0)
    {
        std::printf("\nlight culling of 1,000 lights, plain loop time / culling time on %d workers (target at least 2.5): %.2f\n", kWorkers,
                    peer / ours);
        PrintTarget("light culling, a one-thread sphere test's time over ours (the peer does less)", peer / ours, TargetSense::kAtLeast, 2.5);
    }
    const double alone = reporter.Time("LightCulling/ours-one-thread/real_time");
    if (alone > 0 && ours > 0)
        std::printf("the same blocks on one thread / on %d workers: %.2f\n", kWorkers, alone / ours);
}
} // namespace lightingbenchmarks_detail

int main(int argc, char** argv) { return RunBenchmarkProgram(argc, argv, lightingbenchmarks_detail::PrintRatios); }
