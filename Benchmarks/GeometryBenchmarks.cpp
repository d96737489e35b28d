// Geometry: frustum culling of 100,000 boxes through the packed-plane test against a plain
// scalar loop over the same six planes, and sprite outline tracing plus tessellation of a
// 256 x 256 alpha mask.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Geometry/SpriteOutline.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace geometrybenchmarks_detail
{
// Both culling benchmarks read one scene that is built on first use and holds the same six planes
// twice: as plain planes for ScalarInside and packed for CullAABBsWithPackedPlanes. Each writes a
// flag byte per box and sums the flags after the timed loop into a "visible" counter, so the two
// results can be compared. The outline benchmark works on a mask that is also built once.
// PrintRatios finds the times by the registered benchmark names, so those strings must change
// together.
constexpr int kBoxCount = 100000;

struct CullingScene
{
    std::vector<AABB> boxes;
    Plane planes[6];
    PackedPlanes4 packed[2];
    // PackPlanes returns this count, and the culling call must receive it together with the packed
    // planes.
    int roundedCount = 0;
};

// Six planes of a 60-degree camera frustum from the view-projection matrix, boxes scattered
// around it so that about half are visible.
const CullingScene& Scene()
{
    // Built by the first caller and then shared. Both benchmarks call Scene before their timed
    // loops, so construction is not measured.
    static CullingScene scene = [] {
        CullingScene s;
        Matrix4x4f proj, view, vp;
        proj.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 500.0f);
        view.SetTranslate(Vector3f(0, -2, -50));
        vp = proj * view;
        auto row = [&](int r) { return Vector4f(vp.Get(r, 0), vp.Get(r, 1), vp.Get(r, 2), vp.Get(r, 3)); };
        const Vector4f r0 = row(0), r1 = row(1), r2 = row(2), r3 = row(3);
        // A point is inside when -w <= x <= w, and likewise for y and z. Each inequality becomes
        // one plane, row 3 plus or minus row 0, 1 or 2, with its positive side facing inwards.
        const Vector4f raw[6] = {
            Vector4f(r3.x + r0.x, r3.y + r0.y, r3.z + r0.z, r3.w + r0.w), Vector4f(r3.x - r0.x, r3.y - r0.y, r3.z - r0.z, r3.w - r0.w),
            Vector4f(r3.x + r1.x, r3.y + r1.y, r3.z + r1.z, r3.w + r1.w), Vector4f(r3.x - r1.x, r3.y - r1.y, r3.z - r1.z, r3.w - r1.w),
            Vector4f(r3.x + r2.x, r3.y + r2.y, r3.z + r2.z, r3.w + r2.w), Vector4f(r3.x - r2.x, r3.y - r2.y, r3.z - r2.z, r3.w - r2.w),
        };
        for (int i = 0; i < 6; ++i)
        {
            // Dividing all four numbers by the normal's length makes distances true lengths: (0,
            // 0, 2) with 6 becomes (0, 0, 1) with 3.
            const float len = std::sqrt(raw[i].x * raw[i].x + raw[i].y * raw[i].y + raw[i].z * raw[i].z);
            s.planes[i] = Plane(Vector3f(raw[i].x, raw[i].y, raw[i].z) / len, raw[i].w / len);
        }
        s.roundedCount = PackPlanes(s.planes, 6, s.packed);
        uint32_t seed = 12345;
        // The unsigned product wraps modulo 2^32. The upper 24 bits divided by 2^24 fit a float
        // exactly and give a value from 0 up to, but not including, 1.
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return (seed >> 8) * (1.0f / 16777216.0f);
        };
        s.boxes.reserve(kBoxCount);
        // x runs from -200 to 200, y from -100 to 100 and z from -250 to 50; extents run from 0.2
        // to about 2.2.
        for (int i = 0; i < kBoxCount; ++i)
            s.boxes.push_back(AABB(Vector3f(next() * 400 - 200, next() * 200 - 100, next() * 300 - 250),
                Vector3f(0.2f + next() * 2, 0.2f + next() * 2, 0.2f + next() * 2)));
        return s;
    }();
    return scene;
}

// The plain loop: each plane's distance with the box's projected radius, one plane at a time.
bool ScalarInside(const AABB& b, const Plane* planes)
{
    for (int i = 0; i < 6; ++i)
    {
        const Plane& p = planes[i];
        const float d = p.normal.x * b.m_Center.x + p.normal.y * b.m_Center.y + p.normal.z * b.m_Center.z + p.distance;
        const float r = std::fabs(p.normal.x) * b.m_Extent.x + std::fabs(p.normal.y) * b.m_Extent.y + std::fabs(p.normal.z) * b.m_Extent.z;
        // d + r is the distance of the corner farthest along the normal. A centre 3 behind the
        // plane with radius 2 gives -1 and is rejected; with radius 4 it gives 1 and passes. A box
        // outside the frustum but not wholly behind any single plane is still kept.
        if (d + r < 0.0f)
            return false;
    }
    return true;
}
} // namespace geometrybenchmarks_detail

static void BM_FrustumCullOurs(benchmark::State& state)
{
    const auto& s = geometrybenchmarks_detail::Scene();
    std::vector<uint8_t> flags(s.boxes.size());
    int visible = 0;
    for (auto _ : state)
    {
        CullAABBsWithPackedPlanes(s.boxes.data(), s.boxes.size(), s.packed, s.roundedCount, flags.data());
        benchmark::DoNotOptimize(flags.data());
    }
    for (uint8_t f : flags)
        visible += f;
    state.counters["visible"] = visible;
    // kIsRate divides the total by the measured time: 50 passes in 0.01 s report 500 million boxes
    // per second.
    state.counters["boxes_per_second"] = benchmark::Counter(double(state.iterations()) * s.boxes.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrustumCullOurs)->Name("FrustumCull/ours");

static void BM_FrustumCullPeer(benchmark::State& state)
{
    const auto& s = geometrybenchmarks_detail::Scene();
    std::vector<uint8_t> flags(s.boxes.size());
    int visible = 0;
    for (auto _ : state)
    {
        // Same boxes, planes and flag layout as the packed run, so only the test itself differs.
        for (size_t i = 0; i < s.boxes.size(); ++i)
            flags[i] = geometrybenchmarks_detail::ScalarInside(s.boxes[i], s.planes);
        benchmark::DoNotOptimize(flags.data());
    }
    for (uint8_t f : flags)
        visible += f;
    state.counters["visible"] = visible;
    state.counters["boxes_per_second"] = benchmark::Counter(double(state.iterations()) * s.boxes.size(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_FrustumCullPeer)->Name("FrustumCull/peer");

namespace geometrybenchmarks_detail
{
// A 256 x 256 sprite: a blob with a hole and a few islands, soft alpha at the edges.
const std::vector<uint8_t>& SpriteMask()
{
    static const std::vector<uint8_t> rgba = [] {
        std::vector<uint8_t> pixels(256 * 256 * 4, 0);
        for (int y = 0; y < 256; ++y)
            for (int x = 0; x < 256; ++x)
            {
                const float dx = x - 128.0f, dy = y - 120.0f;
                const float r = std::sqrt(dx * dx + dy * dy);
                // Seven lobes move the edge between radius 76 and 104, so the blob reaches down to
                // y = 224 at most.
                const float wobble = 90.0f + 14.0f * std::sin(std::atan2(dy, dx) * 7.0f);
                // Alpha climbs 64 per pixel inwards and is full about 4 pixels inside the edge.
                // The clamp keeps the later cast to a byte in range.
                float alpha = std::clamp((wobble - r) * 64.0f, 0.0f, 255.0f);
                if (r < 30.0f)
                    alpha = 0.0f; // the hole
                // x % 64 repeats the disc, giving four islands centred at x = 32, 96, 160 and 224.
                // They start below y = 226 and so stay apart from the blob.
                const float ix = float(x % 64) - 32.0f, iy = float(y) - 236.0f;
                if (ix * ix + iy * iy < 100.0f)
                    alpha = 255.0f; // islands along the bottom
                pixels[(size_t(y) * 256 + x) * 4 + 3] = static_cast<uint8_t>(alpha);
            }
        return pixels;
    }();
    return rgba;
}
} // namespace geometrybenchmarks_detail

static void BM_SpriteOutlineAndTessellation(benchmark::State& state)
{
    const std::vector<uint8_t>& rgba = geometrybenchmarks_detail::SpriteMask();
    size_t triangles = 0;
    for (auto _ : state)
    {
        // The generator and both output arrays are created in each pass, so their set-up and
        // allocation are part of the time.
        SpriteOutlineGenerator generator;
        generator.Generate(rgba.data(), 256, 256, 0, true, 1, 0.75f, 1.0f);
        dynamic_array<Vector2f> vertices(kMemTempAlloc);
        dynamic_array<uint16_t> indices(kMemTempAlloc);
        TessellateOutlines(generator.GetPaths(), vertices, indices, true);
        triangles = indices.size() / 3;
        benchmark::DoNotOptimize(indices.data());
    }
    state.counters["triangles"] = static_cast<double>(triangles);
}
// PrintRatios prints this time with an "ms" label and does not convert it, so the unit must stay
// milliseconds.
BENCHMARK(BM_SpriteOutlineAndTessellation)->Name("SpriteOutline/256x256")->Unit(benchmark::kMillisecond);

namespace geometrybenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("FrustumCull/ours");
    const double peer = reporter.Time("FrustumCull/peer");
    // A time that is not positive skips the ratio, which also avoids dividing by zero.
    if (ours > 0 && peer > 0)
    {
        std::printf("\nfrustum culling, scalar time / packed time (target at least 4): %.2f\n", peer / ours);
        PrintTarget("frustum culling, the scalar loop's time over ours", peer / ours, TargetSense::kAtLeast, 4.0);
    }
    const double outline = reporter.Time("SpriteOutline/256x256");
    if (outline > 0)
        std::printf("sprite outline tracing and tessellation of a 256 x 256 mask: %.2f ms\n", outline); // the benchmark reports in ms
}
} // namespace geometrybenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, geometrybenchmarks_detail::PrintRatios);
}
