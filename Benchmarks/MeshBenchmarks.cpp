// Mesh loading: a 60,000-vertex mesh (positions, normals, tangents, one texture coordinate,
// colours, 120,000 triangles) read from its streamed form into a live Mesh, uncompressed and at
// compression level 2, in MB/s of the stored bytes. Peer: the same bytes read and copied once
// (memcpy into a fresh block), the least a load has to do. Prints both ratios.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Meshes/Mesh.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace meshbench
{
// Squared, the side has to fit 16-bit indices: 245 gives 60,025 vertices, while 257 would give
// 66,049 and wrap the uint16_t casts in MakeMesh.
constexpr uint32_t kSide = 245; // 245 x 245 = 60,025 vertices
// Both byte buffers are filled by SetUp and stay allocated after it, because the registered
// benchmarks hold the bare pointers and PrintRatios reads the sizes at the end.
dynamic_array<uint8_t>* g_Plain;
dynamic_array<uint8_t>* g_Compressed;

// The caller owns the mesh; SetUp destroys it once both forms are written.
Mesh* MakeMesh()
{
    Mesh* mesh = Object::Produce<Mesh>();
    std::vector<Vector3f> positions, normals;
    std::vector<Vector4f> tangents;
    std::vector<float> uv;
    std::vector<Color32> colors;
    for (uint32_t y = 0; y < kSide; ++y)
        for (uint32_t x = 0; x < kSide; ++x)
        {
            const float h = std::sin(float(x) * 0.1f) * std::cos(float(y) * 0.1f);
            positions.push_back(Vector3f(float(x), h, float(y)));
            normals.push_back(Normalize(Vector3f(-h, 1.0f, h)));
            tangents.push_back(Vector4f(1, 0, 0, 1));
            uv.push_back(float(x) / kSide);
            uv.push_back(float(y) / kSide);
            colors.push_back(Color32{ uint8_t(x), uint8_t(y), 128, 255 });
        }
    const uint32_t n = kSide * kSide;
    mesh->SetVertices(positions.data(), n);
    mesh->SetNormals(normals.data(), n);
    mesh->SetTangents(tangents.data(), n);
    // The 2 is the number of floats per vertex: n counts vertices, while uv holds 2 * n floats.
    mesh->SetUVs(0, uv.data(), 2, n);
    mesh->SetColors32(colors.data(), n);
    std::vector<uint16_t> indices;
    // Quads start at all but the last row and column: 244 x 244 = 59,536 quads of two triangles,
    // so 119,072 triangles and 357,216 indices.
    for (uint32_t y = 0; y + 1 < kSide; ++y)
        for (uint32_t x = 0; x + 1 < kSide; ++x)
        {
            // For x = 0, y = 1 the corners are 245, 246, 490 and 491, giving triangles 245, 490,
            // 246 and 246, 490, 491, which share an edge and wind the same way.
            const uint16_t a = uint16_t(y * kSide + x), b = uint16_t(a + 1), c = uint16_t(a + kSide), d = uint16_t(c + 1);
            indices.insert(indices.end(), { a, c, b, b, c, d });
        }
    mesh->SetIndices(indices.data(), uint32_t(indices.size()), 0, kPrimitiveTriangles, Mesh::kIndices16Bit);
    return mesh;
}

// One mesh takes every read, so reads after the first replace contents already there. Producing
// the mesh and copying the bytes stay outside the timed loop.
void Load(benchmark::State& state, const dynamic_array<uint8_t>* bytes)
{
    Mesh* mesh = Object::Produce<Mesh>();
    dynamic_array<uint8_t> data(*bytes);
    for (auto _ : state)
    {
        ReadObjectFromVector(*mesh, data, 0);
        benchmark::DoNotOptimize(mesh->GetMeshData().m_VertexData.GetDataPtr());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes->size()));
    Object::DestroyAndFree(mesh);
}

void Copy(benchmark::State& state, const dynamic_array<uint8_t>* bytes)
{
    for (auto _ : state)
    {
        // The block is made and released inside the loop, so its allocation counts in the peer's
        // time along with the memcpy.
        dynamic_array<uint8_t> copy(kMemTempAlloc);
        copy.resize_uninitialized(bytes->size());
        std::memcpy(copy.data(), bytes->data(), bytes->size());
        benchmark::DoNotOptimize(copy.data());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes->size()));
}

void SetUp()
{
    AddClassRegistrationFunction(&RegisterMeshClasses);
    EnsureObjectModel();
    Mesh* mesh = MakeMesh();
    g_Plain = new dynamic_array<uint8_t>(kMemTempAlloc);
    WriteObjectToVector(*mesh, *g_Plain, 0);
    // The level changes only after the plain form is written, so one mesh serves for both forms.
    mesh->SetMeshCompression(2);
    g_Compressed = new dynamic_array<uint8_t>(kMemTempAlloc);
    WriteObjectToVector(*mesh, *g_Compressed, 0);
    Object::DestroyAndFree(mesh);
    // Repetitions(3) makes the library add /repeats:3 to each name, and PrintRatios looks the
    // results up under that suffix.
    const auto each = [](benchmark::internal::Benchmark* b) { b->Unit(benchmark::kMillisecond)->Repetitions(3); };
    each(benchmark::RegisterBenchmark("Mesh/Load/Uncompressed", Load, g_Plain));
    each(benchmark::RegisterBenchmark("Mesh/Copy/Uncompressed", Copy, g_Plain));
    each(benchmark::RegisterBenchmark("Mesh/Load/Level2", Load, g_Compressed));
    each(benchmark::RegisterBenchmark("Mesh/Copy/Level2", Copy, g_Compressed));
}

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nstored mesh: %zu bytes uncompressed, %zu bytes at level 2 (%u vertices)\n", g_Plain->size(), g_Compressed->size(), kSide * kSide);
    for (const char* form : { "Uncompressed", "Level2" })
    {
        const std::string load = std::string("Mesh/Load/") + form + "/repeats:3", copy = std::string("Mesh/Copy/") + form + "/repeats:3";
        // The ratio is load time over copy time: 6 ms against 2 ms prints 3.00. A form without a
        // positive copy time gets no row.
        const double peer = reporter.Time(copy);
        if (peer > 0)
            std::printf("%-12s load %8.1f MB/s, read and copy %8.1f MB/s, ratio %.2f\n", form, reporter.Counter(load, "bytes_per_second") / 1e6,
                        reporter.Counter(copy, "bytes_per_second") / 1e6, reporter.Time(load) / peer);
    }
}
} // namespace meshbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &meshbench::SetUp;
    return RunBenchmarkProgram(argc, argv, &meshbench::PrintRatios, options);
}
