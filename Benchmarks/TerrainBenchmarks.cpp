// Terrain: the vertices of every finest patch of a 513 x 513 heightmap (1,024 patches of 289
// vertices: positions, Sobel normals and texture coordinates, interleaved 32 bytes a vertex)
// through Heightmap::FillPatchVertices, against a plain loop writing the same values from the
// samples, its normals' neighbours clamped into the map. And one camera's walk over 50,000 mesh
// trees on a 2,000-unit terrain with a tree distance of 200 through the culling cells, against a
// plain loop testing every instance's distance (and the frustum for the billboards) the same way.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Geometry/BoundingUtils.h"
#include "Runtime/Geometry/Intersection.h"
#include "Runtime/Terrain/Heightmap.h"
#include "Runtime/Terrain/TreeCollection.h"
#include "Runtime/Terrain/TreeRenderSet.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace terrainbenchmarks_detail
{
// Two comparisons run here, each timing an engine path against a plain loop over the same data.
// Map builds one fixed heightmap and Output one patch of vertices that every patch overwrites, so
// the patch benchmarks differ only in who computes the values. TheForest builds the trees, cells,
// camera and frustum planes once, and both culling benchmarks write into its single result. The
// benchmarks are registered under fixed names, and PrintRatios looks the times up by those names
// after the run.
constexpr int32_t kLevels = 5;
constexpr int32_t kSide = 16 * (1 << kLevels) + 1;
constexpr int32_t kPatches = 1 << kLevels;

// The map is built on the first call, which both patch benchmarks make before their timed loop. It
// stays alive until the process ends.
Heightmap& Map()
{
    static Heightmap* map = [] {
        Heightmap* h = new Heightmap(nullptr);
        h->SetResolutionFields(kSide, kSide, kLevels);
        h->SetScale(Vector3f(2.0f, 600.0f, 2.0f));
        h->GetHeights().resize(size_t(kSide) * kSide);
        uint32_t seed = 7;
        for (int32_t x = 0; x < kSide; ++x)
            for (int32_t z = 0; z < kSide; ++z)
            {
                // The fixed seed and the wrapping unsigned arithmetic give the same terrain on
                // each run. The top byte adds 0 to 2,040 of noise to hills between 3,000 and
                // 21,000, so a sample stays below 23,041 and fits an int16_t.
                seed = seed * 1664525u + 1013904223u;
                const float hill = 12000.0f + 9000.0f * std::sin(x * 0.031f) * std::cos(z * 0.023f);
                // Samples lie with x as the major index: (x, z) is at x * 513 + z, so (2, 5) is
                // sample 1,031. PlainPatch reads with the same formula.
                h->GetHeights()[size_t(x) * kSide + size_t(z)] = int16_t(hill + float(seed >> 24) * 8.0f);
            }
        h->CheckConsistency();
        return h;
    }();
    return *map;
}

struct Vertex
{
    float position[3];
    float normal[3];
    float uv[2];
};
static_assert(sizeof(Vertex) == 32, "the patch vertex layout");

std::vector<Vertex>& Output()
{
    // 289 is 17 x 17, since a patch of 16 quads a side has 17 vertices a side.
    static std::vector<Vertex> vertices(289);
    return vertices;
}

// The peer: the same positions, texture coordinates and Sobel normals, written straight from
// the samples with every neighbour clamped into the map.
void PlainPatch(const int16_t* samples, const Vector3f& scale, int32_t px, int32_t pz, Vertex* out)
{
    // Clamping makes a neighbour outside the map repeat the border sample: at x = 0, h(-1, z)
    // reads column 0. Without it the border vertices would index outside the samples.
    auto h = [&](int32_t x, int32_t z) {
        x = std::clamp(x, 0, kSide - 1);
        z = std::clamp(z, 0, kSide - 1);
        return float(samples[size_t(x) * kSide + size_t(z)]) * scale.y / 32766.0f;
    };
    const float divisor = float(kSide - 1);
    for (int32_t i = 0; i <= 16; ++i)
        for (int32_t j = 0; j <= 16; ++j)
        {
            // Neighbouring patches share their edge: patch 0 with i = 16 and patch 1 with i = 0
            // both give x = 16. The last patch, 31, ends at x = 512, the last sample, so the
            // position needs no clamping.
            const int32_t x = 16 * px + i, z = 16 * pz + j;
            Vertex& v = out[i * 17 + j];
            v.position[0] = scale.x * float(x);
            v.position[1] = float(samples[size_t(x) * kSide + size_t(z)]) * scale.y / 32766.0f;
            v.position[2] = scale.z * float(z);
            // The weights 1, 2, 1 across a distance of two samples make gx eight times the slope.
            // With scale.x = 2 and a rise of 2 units a sample, each pair differs by 4, the
            // weighted sum is 16 and gx is 8, for a slope of 1.
            const float gx = (h(x + 1, z - 1) + 2.0f * h(x + 1, z) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x - 1, z) - h(x - 1, z + 1)) / scale.x;
            const float gz = (h(x - 1, z + 1) + 2.0f * h(x, z + 1) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x, z - 1) - h(x + 1, z - 1)) / scale.z;
            // The vertical part is 8 to match the factor in gx and gz, and 64 is its square. For
            // gx = 8 and gz = 0 the normal is about (-0.71, 0.71, 0). The constant 64 also keeps
            // the root above zero on flat ground.
            const float inverse = 1.0f / std::sqrt(gx * gx + 64.0f + gz * gz);
            v.normal[0] = -gx * inverse;
            v.normal[1] = 8.0f * inverse;
            v.normal[2] = -gz * inverse;
            v.uv[0] = float(x) / divisor;
            v.uv[1] = float(z) / divisor;
        }
}
} // namespace terrainbenchmarks_detail

static void BM_FillPatchVerticesOurs(benchmark::State& state)
{
    using namespace terrainbenchmarks_detail;
    const Heightmap& map = Map();
    Vertex* out = Output().data();
    for (auto _ : state)
    {
        for (int32_t pz = 0; pz < kPatches; ++pz)
            for (int32_t px = 0; px < kPatches; ++px)
            {
                // The three output pointers start at different fields of the first vertex and all
                // step by the whole vertex, which interleaves the streams. The two calls after it
                // keep the compiler from dropping writes that the next patch overwrites.
                map.FillPatchVertices(px, pz, 0, out->position, sizeof(Vertex), out->normal, sizeof(Vertex), out->uv, sizeof(Vertex), nullptr);
                benchmark::DoNotOptimize(out);
                benchmark::ClobberMemory();
            }
    }
    state.counters["patches"] = double(kPatches * kPatches);
}
// PrintRatios finds the time by this exact name, so both strings must change together.
BENCHMARK(BM_FillPatchVerticesOurs)->Name("FillPatchVertices/ours")->Unit(benchmark::kMillisecond);

static void BM_FillPatchVerticesPeer(benchmark::State& state)
{
    using namespace terrainbenchmarks_detail;
    const Heightmap& map = Map();
    const int16_t* samples = map.GetHeights().data();
    const Vector3f scale = map.GetScale();
    Vertex* out = Output().data();
    for (auto _ : state)
    {
        for (int32_t pz = 0; pz < kPatches; ++pz)
            for (int32_t px = 0; px < kPatches; ++px)
            {
                PlainPatch(samples, scale, px, pz, out);
                benchmark::DoNotOptimize(out);
                benchmark::ClobberMemory();
            }
    }
    state.counters["patches"] = double(kPatches * kPatches);
}
BENCHMARK(BM_FillPatchVerticesPeer)->Name("FillPatchVertices/peer")->Unit(benchmark::kMillisecond);

namespace terrainbenchmarks_detail
{
constexpr size_t kTrees = 50000;
constexpr float kTerrainSide = 2000.0f;
constexpr float kTreeDistance = 200.0f;
constexpr float kFadeEnd = 55.0f; // billboards from 50 with a band of 5

// The constructor does all the preparation, so neither culling benchmark times the tree generation
// or the building of the cells.
struct Forest
{
    TreeCollection trees{ nullptr };
    TreeCells cells;
    Vector3f camera = Vector3f(1000.0f, 2.0f, 1000.0f);
    Plane planes[6];
    TreeCullResult result;

    Forest()
    {
        PreparedTreePrototype* prepared = ORVEX_NEW(PreparedTreePrototype, kMemTerrain)();
        prepared->kind = kTreeKindMesh;
        // Centre and half-size: the box stands on the ground, from y = 0 to y = 8, and is 3 units
        // wide.
        prepared->bounds = AABB(Vector3f(0, 4, 0), Vector3f(1.5f, 4, 1.5f));
        trees.GetPreparedPrototypes().push_back(prepared);
        uint32_t seed = 11;
        auto next = [&] {
            seed = seed * 1664525u + 1013904223u;
            // Dropping 8 bits leaves 24, which a float holds exactly, so the division by 2 to the
            // 24th gives values from 0 up to but not including 1.
            return float(seed >> 8) / 16777216.0f;
        };
        for (size_t i = 0; i < kTrees; ++i)
        {
            TreeInstance instance;
            // Positions are fractions of the terrain's side. PlainCull multiplies them by 2,000,
            // so 0.25 lies at 500 units.
            instance.position = Vector3f(next(), 0.0f, next());
            instance.widthScale = 0.8f + 0.4f * next();
            instance.heightScale = 0.8f + 0.4f * next();
            trees.GetTreeInstances().push_back(instance);
        }
        cells.Build(trees, Vector3f(kTerrainSide, 100.0f, kTerrainSide), Vector3f(0, 0, 0), 500);
        Matrix4x4f projection, view, clip;
        projection.SetPerspective(60.0f, 16.0f / 9.0f, 0.3f, 1000.0f);
        view.SetTranslate(-camera);
        clip = projection;
        clip.MultiplyInPlace(view);
        // The planes come from projection and view combined, so they are in world space and can be
        // tested against world boxes directly. The view only translates; the camera has no
        // rotation.
        ExtractProjectionPlanes(clip, planes);
    }
};

Forest& TheForest()
{
    static Forest* forest = new Forest();
    return *forest;
}

// The peer: every instance's horizontal distance, then the same split into meshes and
// billboards.
void PlainCull(Forest& f)
{
    f.result.meshTrees.clear();
    f.result.singleBillboards.clear();
    auto& instances = f.trees.GetTreeInstances();
    const PreparedTreePrototype& p = *f.trees.GetPreparedPrototypes()[0];
    const float treeDistanceSq = kTreeDistance * kTreeDistance, fadeEndSq = kFadeEnd * kFadeEnd;
    for (size_t i = 0; i < instances.size(); ++i)
    {
        TreeInstance& instance = instances[i];
        const Vector3f world(instance.position.x * kTerrainSide, 0.0f, instance.position.z * kTerrainSide);
        const float dx = world.x - f.camera.x, dz = world.z - f.camera.z;
        // The squared distance is stored in the instance even for trees rejected on the next line.
        // It is horizontal only, so the camera's height of 2 does not count, and comparing squares
        // avoids a root for each tree.
        instance.sqrCameraDistance = dx * dx + dz * dz;
        if (!(instance.sqrCameraDistance < treeDistanceSq))
            continue;
        const Vector3f s(instance.widthScale, instance.heightScale, instance.widthScale);
        // The width scale serves both x and z. Centre and half-size are scaled alike, so the box
        // stays on the ground: a height scale of 0.8 gives 3.2 for both.
        const AABB box(world + Scale(p.bounds.m_Center, s), Scale(p.bounds.m_Extent, s));
        // A billboard must be at least 55 units away and inside the frustum. At 100 units, 10,000
        // passes the 3,025 limit and the box is tested; at 30 units the frustum test is skipped
        // and the tree goes to the mesh list, as does any farther tree whose box fails the test.
        if (instance.sqrCameraDistance >= fadeEndSq && AABBInsideFrustumPlanes(box, f.planes))
            f.result.singleBillboards.push_back(uint32_t(i));
        else
            f.result.meshTrees.push_back(uint32_t(i));
    }
}
} // namespace terrainbenchmarks_detail

static void BM_TreeCullingOurs(benchmark::State& state)
{
    using namespace terrainbenchmarks_detail;
    Forest& f = TheForest();
    for (auto _ : state)
    {
        // Both limits are passed squared, 3,025 and 40,000, as in PlainCull.
        f.cells.Cull(f.trees, f.camera, f.planes, kFadeEnd * kFadeEnd, kTreeDistance * kTreeDistance, f.result);
        benchmark::DoNotOptimize(f.result.meshTrees.data());
        benchmark::ClobberMemory();
    }
    state.counters["visited"] = double(f.result.meshTrees.size() + f.result.singleBillboards.size());
    state.counters["leaves"] = double(f.result.billboardLeaves.size());
}
BENCHMARK(BM_TreeCullingOurs)->Name("TreeCulling/ours")->Unit(benchmark::kMicrosecond);

static void BM_TreeCullingPeer(benchmark::State& state)
{
    using namespace terrainbenchmarks_detail;
    Forest& f = TheForest();
    for (auto _ : state)
    {
        PlainCull(f);
        benchmark::DoNotOptimize(f.result.meshTrees.data());
        benchmark::ClobberMemory();
    }
    state.counters["visited"] = double(f.result.meshTrees.size() + f.result.singleBillboards.size());
}
BENCHMARK(BM_TreeCullingPeer)->Name("TreeCulling/peer")->Unit(benchmark::kMicrosecond);

namespace terrainbenchmarks_detail
{
// The two ratios run in opposite directions: the tree ratio is loop over cells, so higher is
// better, while the patch ratio is ours over loop, so lower is better. Each is printed only when
// both of its times are positive, which also rules out dividing by zero.
void PrintRatios(const RatioReporter& reporter)
{
    const double cellsTime = reporter.Time("TreeCulling/ours");
    const double loopTime = reporter.Time("TreeCulling/peer");
    if (cellsTime > 0 && loopTime > 0)
        std::printf("\n50,000 mesh trees on a 2,000-unit terrain, tree distance 200: plain loop time / cell culling time (target at least 5): %.2f (%.1f against %.1f us)\n",
                    loopTime / cellsTime, loopTime, cellsTime);
    const double ours = reporter.Time("FillPatchVertices/ours");
    const double peer = reporter.Time("FillPatchVertices/peer");
    if (ours > 0 && peer > 0)
        std::printf("\nfinest patches of a 513 x 513 map, FillPatchVertices time / plain loop time (target within 1.3): %.2f (%.3f against %.3f ms)\n",
                    ours / peer, ours, peer);
}
} // namespace terrainbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, terrainbenchmarks_detail::PrintRatios);
}
