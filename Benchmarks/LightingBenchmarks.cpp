// Lighting: one camera's light culling of 1,000 point lights (the culling blocks on four job
// workers: sphere against the frustum, the fade distance, the screen rectangle of each visible
// light) beside a fair peer doing the same work in plain C++ on as many threads (TBB, an arena of
// four threads, the lights in the same blocks: the planes, the fade, each visible light's box
// clipped at the near plane and projected to its screen rectangle), and beside the old peer,
// which does less: the same spheres against the same six planes on one thread, no rectangles.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Lighting/LightCulling.h"
#include "Runtime/Threads/JobSystem.h"

#include <tbb/parallel_for.h>
#include <tbb/partitioner.h>
#include <tbb/task_arena.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace lightingbenchmarks_detail
{
// The count is also spelled out as 1,000 in the text PrintRatios prints, so a change here has to
// be made there too.
constexpr int kLightCount = 1000;
// One number sizes the job queue, the TBB arena and the thread counts in the printed results,
// which keeps the two threaded runs comparable.
constexpr int kWorkers = 4;

// The two vectors run in parallel: spheres[i] holds a light's centre in xyz and its range in w,
// and lights[i] is the light object with the same range and position.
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
    // The scene is built on the first call and shared by the benchmarks after that, so they all
    // measure the same lights. Nothing here frees the light objects, which stay alive until the
    // process ends.
    static LightScene scene = [] {
        LightScene s;
        Matrix4x4f projection, view;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
        // The z flip turns the +z viewing direction into the -z one the projection expects. A
        // world point at z = 0 moves by 50 and flips to view z = -50, in front of the camera.
        view.SetScale(Vector3f(1, 1, -1));
        view.Translate(Vector3f(0, 0, 50));
        const Matrix4x4f vp = projection * view;
        s.camera.position = Vector3f(0, 0, -50);
        s.camera.forward = Vector3f(0, 0, 1);
        // This repeats the far distance given to SetPerspective above. The two must stay equal, or
        // the camera data would disagree with its own planes.
        s.camera.farClip = 500.0f;
        s.camera.viewProjection[0] = s.camera.viewProjection[1] = vp;
        auto row = [&](int r) { return Vector4f(vp.Get(r, 0), vp.Get(r, 1), vp.Get(r, 2), vp.Get(r, 3)); };
        const Vector4f r3 = row(3);
        // Each plane is the matrix's fourth row plus or minus one of the first three: i = 0 gives
        // r3 + r0, i = 1 gives r3 - r0, i = 2 gives r3 + r1, and so on. The normals point into the
        // view, so a point inside has a positive distance to all six planes.
        for (int i = 0; i < 6; ++i)
        {
            const Vector4f r = row(i / 2);
            const float sign = (i & 1) ? -1.0f : 1.0f;
            const Vector3f n(r3.x + sign * r.x, r3.y + sign * r.y, r3.z + sign * r.z);
            const float length = Magnitude(n);
            // Dividing both the normal and the offset by the length makes plane distances come out
            // in world units. The culling compares them directly with a light's range, which would
            // be meaningless without this step.
            s.camera.frustumPlanes[i] = Plane(n / length, (r3.w + sign * r.w) / length);
        }
        // A fixed seed gives the same lights on every run, so times from different runs can be
        // compared.
        uint32_t seed = 4321;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            // Dropping the low 8 bits leaves 24, which a float holds exactly, and the scale is 1 /
            // 2^24. The result therefore lies in [0, 1) and never rounds up to 1.
            return (seed >> 8) * (1.0f / 16777216.0f);
        };
        for (int i = 0; i < kLightCount; ++i)
        {
            // Centres fall within x -150 to 150, y -80 to 80 and z -40 to 260, and ranges run from
            // 2 to 10. The range is never zero, which the fade's division by it depends on.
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
    // The lists are appended to, not replaced, so this must be called once on fresh data. A second
    // call would double the lights past the count the data was constructed with.
    data.camera = s.camera;
    for (size_t i = 0; i < s.spheres.size(); ++i)
    {
        data.lights.push_back(s.lights[i]);
        data.cullingSpheres.push_back(s.spheres[i]);
        data.shadowFlags.push_back(0);
    }
}

// A queue that exists already is kept with whatever number of workers it has; kWorkers applies
// only when the queue is made here.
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
    // The data is built and filled before the timed loop, so the measurement covers the
    // scheduling, the jobs and the wait for them, not the copying of the lights.
    LightCullingData data(s.spheres.size());
    FillCullingData(s, data);
    for (auto _ : state)
    {
        JobFence fence;
        ScheduleLightCullingJob(fence, data);
        // The wait has to come before visibleCount is read, since the jobs write their results
        // into data while this thread carries on.
        CompleteJobFence(fence);
        benchmark::DoNotOptimize(data.visibleCount);
    }
    state.counters["visible"] = data.visibleCount;
    state.counters["fading"] = data.fadeCount;
}
// Wall time is needed because much of the work happens on other threads, which this thread's CPU
// time would leave out. UseRealTime also adds "/real_time" to the reported name, and PrintRatios
// looks the result up under that full name.
BENCHMARK(BM_LightCullingOurs)->Name("LightCulling/ours")->UseRealTime();

// The same blocks run one after the other on this thread: the work without the hand-over.
static void BM_LightCullingOneThread(benchmark::State& state)
{
    using namespace lightingbenchmarks_detail;
    const LightScene& s = Scene();
    LightCullingData data(s.spheres.size());
    FillCullingData(s, data);
    // The block functions are called directly below instead of through the scheduling call, so the
    // lights must be divided into blocks here first. The division does not change between
    // iterations and stays outside the timing.
    data.blockCount = ConfigureBlockRanges(data.blocks, static_cast<int>(s.spheres.size()), kMaxLightCullingBlocks);
    for (auto _ : state)
    {
        for (int32_t b = 0; b < data.blockCount; ++b)
            CullLightsJob(data, b);
        // Combining needs the results of every block, so it runs only after the loop over them has
        // ended.
        CombineLightCullingResults(data);
        benchmark::DoNotOptimize(data.visibleCount);
    }
}
BENCHMARK(BM_LightCullingOneThread)->Name("LightCulling/ours-one-thread")->UseRealTime();

namespace lightingbenchmarks_detail
{
// The screen bounds (normalised device x and y) of a polygon's points projected through vp.
void ProjectPoints(const Matrix4x4f& vp, const Vector3f* points, int count, float bounds[4])
{
    // The bounds are widened, never reset, so a caller can add several polygons to one rectangle.
    // The caller supplies the starting values, and a count of zero leaves them as they are.
    for (int i = 0; i < count; ++i)
    {
        const Vector3f& p = points[i];
        const float x = vp.Get(0, 0) * p.x + vp.Get(0, 1) * p.y + vp.Get(0, 2) * p.z + vp.Get(0, 3);
        const float y = vp.Get(1, 0) * p.x + vp.Get(1, 1) * p.y + vp.Get(1, 2) * p.z + vp.Get(1, 3);
        const float w = vp.Get(3, 0) * p.x + vp.Get(3, 1) * p.y + vp.Get(3, 2) * p.z + vp.Get(3, 3);
        // The divide needs w above zero. PeerScreenRect ensures it by passing only points that lie
        // in front of its clipping plane.
        const float nx = x / w, ny = y / w;
        bounds[0] = std::min(bounds[0], nx);
        bounds[1] = std::min(bounds[1], ny);
        bounds[2] = std::max(bounds[2], nx);
        bounds[3] = std::max(bounds[3], ny);
    }
}

// A point light's screen rectangle as the engine defines it: its box's corners projected when
// the box lies wholly in front of the near plane, else each face clipped at the plane first.
bool PeerScreenRect(const LightCullingCameraData& camera, const Vector4f& sphere, Rectf& rect)
{
    const float range = sphere.w;
    const Vector3f c(sphere.x, sphere.y, sphere.z);
    Vector3f corner[8];
    // The bits of the index choose the side on each axis: bit 0 for x, bit 1 for y, bit 2 for z.
    // Corner 5 is thus (+, -, +). The face table below relies on this numbering.
    for (int i = 0; i < 8; ++i)
        corner[i] = c + Vector3f((i & 1) ? range : -range, (i & 2) ? range : -range, (i & 4) ? range : -range);
    const Vector3f& forward = camera.forward;
    const float b = Dot(forward, camera.position + forward * camera.projectionNear);
    // The plane is pushed slightly beyond the near distance, in proportion to the size of the
    // numbers involved: b = -50 and a range of 10 push it by 0.006. Points kept by the test then
    // have a w above zero even for a near distance of 0.
    const float offset = -(b + 0.0001f * (range + std::fabs(b)));
    auto distance = [&](const Vector3f& p) { return Dot(forward, p) + offset; };
    // These inverted bounds stand for an empty rectangle: the first projected point replaces all
    // four, and if no point is ever projected the final test fails.
    float bounds[4] = { INFINITY, INFINITY, -INFINITY, -INFINITY };
    bool inFront = true;
    for (const Vector3f& p : corner)
        inFront = inFront && distance(p) >= 0.0f;
    if (inFront)
        ProjectPoints(camera.viewProjection[0], corner, 8, bounds);
    else
    {
        // Each row walks round one face of the box, so neighbouring entries differ in a single bit
        // and every pair is a real edge. Reordering a row would make the clipping cut across
        // diagonals.
        static const int kQuads[6][4] = { { 0, 1, 3, 2 }, { 4, 6, 7, 5 }, { 0, 4, 5, 1 }, { 2, 3, 7, 6 }, { 0, 2, 6, 4 }, { 1, 5, 7, 3 } };
        for (const auto& quad : kQuads)
        {
            // Each of the four edges adds at most two points, its start and its crossing, so eight
            // slots cannot overflow.
            Vector3f kept[8];
            int count = 0;
            for (int k = 0; k < 4; ++k)
            {
                const Vector3f& a = corner[quad[k]];
                const Vector3f& z = corner[quad[(k + 1) % 4]];
                const float da = distance(a), dz = distance(z);
                if (da >= 0.0f)
                    kept[count++] = a;
                // An edge whose ends lie on different sides adds the point where it meets the
                // plane. With da = 3 and dz = -1 that is 3 / 4 of the way from a to z. The signs
                // differ, so the divisor is never zero.
                if ((da >= 0.0f) != (dz >= 0.0f))
                    kept[count++] = a + (z - a) * (da / (da - dz));
            }
            ProjectPoints(camera.viewProjection[0], kept, count, bounds);
        }
    }
    // Written as a negated "greater than", the test also rejects NaN bounds, along with empty and
    // zero-area ones. In that case rect is left untouched.
    if (!(bounds[2] > bounds[0] && bounds[3] > bounds[1]))
        return false;
    // Device coordinates from -1 to 1 become 0 to 1: bounds of -0.5 and 0.5 give a start of 0.25
    // and a size of 0.5. Nothing is clamped, so a light partly off the screen gets values outside
    // 0 to 1.
    rect = Rectf{ (bounds[0] + 1.0f) * 0.5f, (bounds[1] + 1.0f) * 0.5f, (bounds[2] - bounds[0]) * 0.5f, (bounds[3] - bounds[1]) * 0.5f };
    return true;
}
} // namespace lightingbenchmarks_detail

static void BM_LightCullingFairPeer(benchmark::State& state)
{
    using namespace lightingbenchmarks_detail;
    EnsureWorkers();
    const LightScene& s = Scene();
    const int count = static_cast<int>(s.spheres.size());
    BlockRange blocks[kMaxLightCullingBlocks];
    const int blockCount = ConfigureJobBlockRanges(blocks, count, 16);
    std::vector<int32_t> visible(s.spheres.size()), fading(s.spheres.size());
    std::vector<float> fades(s.spheres.size());
    std::vector<Rectf> rects(s.spheres.size());
    // One byte per light, not vector<bool>, whose packed bits would make threads writing
    // neighbouring lights touch the same memory.
    std::vector<uint8_t> onScreen(s.spheres.size());
    int32_t blockVisible[kMaxLightCullingBlocks] = {}, blockFading[kMaxLightCullingBlocks] = {};
    int visibleCount = 0, fadeCount = 0;
    // The arena's four slots include the calling thread, which joins in the work during execute.
    tbb::task_arena arena(kWorkers);
    for (auto _ : state)
    {
        arena.execute([&] {
            // With the simple partitioner the range is split down to single blocks, so each block
            // is a task of its own.
            tbb::parallel_for(
                0, blockCount,
                [&](int block) {
                    const int first = static_cast<int>(blocks[block].startIndex);
                    const int end = first + static_cast<int>(blocks[block].rangeSize);
                    int v = 0, f = 0;
                    for (int i = first; i < end; ++i)
                    {
                        const Vector4f& sphere = s.spheres[static_cast<size_t>(i)];
                        // This is the largest signed distance outside any plane, negative for a
                        // centre within the view.
                        float outside = -INFINITY;
                        for (int p = 0; p < 6; ++p)
                            outside = std::max(outside, -s.camera.frustumPlanes[p].GetDistanceToPoint(Vector3f(sphere.x, sphere.y, sphere.z)));
                        // For a range of 4, a centre 3 outside is visible, one 5 outside fades
                        // with 1 - (5 - 4) / 4 = 0.75, and one 8 or more outside is dropped.
                        if (outside < sphere.w)
                        {
                            // Each block writes its indices from its own start onwards and never
                            // more than it has lights, so blocks need no lock between them.
                            visible[static_cast<size_t>(first + v++)] = i;
                            onScreen[static_cast<size_t>(i)] = PeerScreenRect(s.camera, sphere, rects[static_cast<size_t>(i)]) ? 1 : 0;
                        }
                        else if (outside < 2.0f * sphere.w)
                        {
                            fades[static_cast<size_t>(i)] = 1.0f - (outside - sphere.w) / sphere.w;
                            fading[static_cast<size_t>(first + f++)] = i;
                        }
                    }
                    blockVisible[block] = v;
                    blockFading[block] = f;
                },
                tbb::simple_partitioner());
        });
        // The blocks' partial lists are closed up in place. The write position never passes the
        // read position, because earlier blocks cannot have kept more lights than they hold; if
        // block 0 covers 16 lights and keeps 5, block 1's first entry moves from 16 to 5.
        visibleCount = fadeCount = 0;
        for (int b = 0; b < blockCount; ++b)
        {
            const int first = static_cast<int>(blocks[b].startIndex);
            for (int k = 0; k < blockVisible[b]; ++k)
                visible[static_cast<size_t>(visibleCount++)] = visible[static_cast<size_t>(first + k)];
            for (int k = 0; k < blockFading[b]; ++k)
                fading[static_cast<size_t>(fadeCount++)] = fading[static_cast<size_t>(first + k)];
        }
        benchmark::DoNotOptimize(rects.data());
        benchmark::DoNotOptimize(fades.data());
    }
    state.counters["visible"] = visibleCount;
    state.counters["fading"] = fadeCount;
}
BENCHMARK(BM_LightCullingFairPeer)->Name("LightCulling/fair-peer")->UseRealTime();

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
            // Starting at 0 instead of minus infinity sorts the lights in the same way, since
            // every range is at least 2 and a centre inside the view passes the test below either
            // way.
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
    // A time that is not above zero counts as no result, so a ratio is printed only when both of
    // its runs have one.
    const double ours = reporter.Time("LightCulling/ours/real_time");
    const double peer = reporter.Time("LightCulling/peer/real_time");
    if (ours > 0 && peer > 0)
    {
        std::printf("\nlight culling of 1,000 lights, plain loop time / culling time on %d workers (target at least 2.5): %.2f\n", kWorkers,
                    peer / ours);
        PrintTarget("light culling, a one-thread sphere test's time over ours (the peer does less)", peer / ours, TargetSense::kAtLeast, 2.5);
    }
    const double fair = reporter.Time("LightCulling/fair-peer/real_time");
    if (ours > 0 && fair > 0)
    {
        // This ratio is the other way up from the one before: here smaller is better. The division
        // by 1000 turns the default nanoseconds into microseconds.
        std::printf("light culling against the same work in plain C++ on %d threads (TBB), our time / its time: %.2f (%.1f against %.1f us)\n", kWorkers,
                    ours / fair, ours / 1000.0, fair / 1000.0);
        // The same work on as many threads: no slower.
        PrintTarget("light culling against the same work on as many threads", ours / fair, TargetSense::kAtMost, 1.0);
    }
    const double alone = reporter.Time("LightCulling/ours-one-thread/real_time");
    if (alone > 0 && ours > 0)
        std::printf("the same blocks on one thread / on %d workers: %.2f\n", kWorkers, alone / ours);
}
} // namespace lightingbenchmarks_detail

int main(int argc, char** argv) { return RunBenchmarkProgram(argc, argv, lightingbenchmarks_detail::PrintRatios); }
