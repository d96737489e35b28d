// Terrain: the vertices of every finest patch of a 513 x 513 heightmap (1,024 patches of 289
// vertices: positions, Sobel normals and texture coordinates, interleaved 32 bytes a vertex)
// through Heightmap::FillPatchVertices, against a plain loop writing the same values from the
// samples, its normals' neighbours clamped into the map.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Terrain/Heightmap.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

namespace terrainbenchmarks_detail
{
constexpr int32_t kLevels = 5;
constexpr int32_t kSide = 16 * (1 << kLevels) + 1;
constexpr int32_t kPatches = 1 << kLevels;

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
                seed = seed * 1664525u + 1013904223u;
                const float hill = 12000.0f + 9000.0f * std::sin(x * 0.031f) * std::cos(z * 0.023f);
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
    static std::vector<Vertex> vertices(289);
    return vertices;
}

// The peer: the same positions, texture coordinates and Sobel normals, written straight from
// the samples with every neighbour clamped into the map.
void PlainPatch(const int16_t* samples, const Vector3f& scale, int32_t px, int32_t pz, Vertex* out)
{
    auto h = [&](int32_t x, int32_t z) {
        x = std::clamp(x, 0, kSide - 1);
        z = std::clamp(z, 0, kSide - 1);
        return float(samples[size_t(x) * kSide + size_t(z)]) * scale.y / 32766.0f;
    };
    const float divisor = float(kSide - 1);
    for (int32_t i = 0; i <= 16; ++i)
        for (int32_t j = 0; j <= 16; ++j)
        {
            const int32_t x = 16 * px + i, z = 16 * pz + j;
            Vertex& v = out[i * 17 + j];
            v.position[0] = scale.x * float(x);
            v.position[1] = float(samples[size_t(x) * kSide + size_t(z)]) * scale.y / 32766.0f;
            v.position[2] = scale.z * float(z);
            const float gx = (h(x + 1, z - 1) + 2.0f * h(x + 1, z) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x - 1, z) - h(x - 1, z + 1)) / scale.x;
            const float gz = (h(x - 1, z + 1) + 2.0f * h(x, z + 1) + h(x + 1, z + 1) - h(x - 1, z - 1) - 2.0f * h(x, z - 1) - h(x + 1, z - 1)) / scale.z;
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
                map.FillPatchVertices(px, pz, 0, out->position, sizeof(Vertex), out->normal, sizeof(Vertex), out->uv, sizeof(Vertex), nullptr);
                benchmark::DoNotOptimize(out);
                benchmark::ClobberMemory();
            }
    }
    state.counters["patches"] = double(kPatches * kPatches);
}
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
void PrintRatios(const RatioReporter& reporter)
{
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
