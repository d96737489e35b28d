// The generation cache's read: ReadCachedOutputs of one material whose one output, a 2048 x 2048
// RGBA result (16 MiB), lies in its cache folder as one LZ4 block (the info file listed, the
// header checked, the block read and decoded into a block of the kit's allocation hook, the
// folder's use recorded), in ms, beside the same file read whole with fread and decoded with
// liblz4's LZ4_decompress_safe into a buffer of the same size, and the plain fread alone.
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Assets/AssetCache.h"
#include "Runtime/Core/FileUtilities.h"
#include "Runtime/ProceduralMaterials/SubstanceCache.h"
#include "Runtime/ProceduralMaterials/SubstanceSystem.h"

#include <lz4.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace substancebenchmarks_detail
{
constexpr uint16_t kSide = 2048;

struct CachedMaterial
{
    core::string library;
    core::string file;
    ProceduralMaterialData job;
    size_t uncompressed = 0;
};

// The cached material, its file written once by the cache's own writer: pixels of smooth
// colour gradients with a little per-pixel variation, as generated outputs tend to be.
CachedMaterial& Cached()
{
    static CachedMaterial* cached = [] {
        CachedMaterial* c = new CachedMaterial();
        char name[] = "/tmp/orvex-substance-bench-XXXXXX";
        if (mkdtemp(name) == nullptr)
            std::abort();
        c->library = name;
        SetCachingLibraryFolder(c->library);
        GetCachingManager().GetCurrentCache()->WaitForIndex();
        c->job.m_LoadingBehavior = AtLoadCached;
        c->job.m_Hash = Hash128(0x1234, 0x5678);
        SubstanceTextureOutput output;
        output.textureID = 1;
        output.substanceTextureUID = uint64_t(7) << 32;
        c->job.outputs.push_back(output);
        std::vector<uint8_t> pixels(size_t(kSide) * kSide * 4);
        for (uint32_t y = 0; y < kSide; ++y)
            for (uint32_t x = 0; x < kSide; ++x)
            {
                uint8_t* p = &pixels[(size_t(y) * kSide + x) * 4];
                p[0] = uint8_t(x / 8);
                p[1] = uint8_t(y / 8);
                p[2] = uint8_t(((x * 7) ^ (y * 3)) & 0x0F);
                p[3] = 255;
            }
        c->uncompressed = pixels.size();
        const core::string folder = GetCacheFolder(c->job);
        core::string path;
        if (!WriteCachedOutput(folder, output, SubstanceTextureResult{ pixels.data(), kSide, kSide, kSubstancePixelRGBA8, 0, 1, 0 }, path))
            std::abort();
        WriteCacheEntryInfo(folder, { path });
        c->file = path;
        return c;
    }();
    return *cached;
}

void Cleanup()
{
    CleanupCachingManager();
    DeletePathRecursive(Cached().library);
    SetCachingLibraryFolder(core::string());
}
} // namespace substancebenchmarks_detail

using namespace substancebenchmarks_detail;

static void BM_ReadCachedOutputs(benchmark::State& state)
{
    CachedMaterial& cached = Cached();
    for (auto _ : state)
    {
        std::set<uint32_t> cacheRead;
        std::map<int32_t, SubstanceTextureResult> results;
        if (!ReadCachedOutputs(cached.job, cacheRead, results))
            state.SkipWithError("the cached output did not read");
        for (auto& entry : results)
            SubstanceSystem::OnFree(entry.second.pixels);
    }
}
BENCHMARK(BM_ReadCachedOutputs)->Name("CacheRead/ours")->Unit(benchmark::kMillisecond)->UseRealTime();

std::vector<char> ReadWhole(const core::string& path)
{
    std::vector<char> bytes(size_t(GetFileLength(path)));
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr || std::fread(bytes.data(), 1, bytes.size(), f) != bytes.size())
        bytes.clear();
    if (f != nullptr)
        std::fclose(f);
    return bytes;
}

static void BM_PlainRead(benchmark::State& state)
{
    CachedMaterial& cached = Cached();
    for (auto _ : state)
    {
        std::vector<char> bytes = ReadWhole(cached.file);
        benchmark::DoNotOptimize(bytes.data());
    }
}
BENCHMARK(BM_PlainRead)->Name("CacheRead/read")->Unit(benchmark::kMillisecond)->UseRealTime();

static void BM_ReadAndDecompress(benchmark::State& state)
{
    CachedMaterial& cached = Cached();
    for (auto _ : state)
    {
        std::vector<char> bytes = ReadWhole(cached.file);
        char* pixels = static_cast<char*>(std::malloc(cached.uncompressed));
        const int decoded = LZ4_decompress_safe(bytes.data() + kSubstanceCacheHeaderSize, pixels, int(bytes.size() - kSubstanceCacheHeaderSize),
                                                int(cached.uncompressed));
        if (decoded != int(cached.uncompressed))
            state.SkipWithError("the block did not decode");
        benchmark::DoNotOptimize(pixels);
        std::free(pixels);
    }
}
BENCHMARK(BM_ReadAndDecompress)->Name("CacheRead/peer")->Unit(benchmark::kMillisecond)->UseRealTime();

namespace substancebenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("CacheRead/ours/real_time");
    const double peer = reporter.Time("CacheRead/peer/real_time");
    const double read = reporter.Time("CacheRead/read/real_time");
    if (ours > 0 && peer > 0)
        std::printf("\nReadCachedOutputs of one 2048 x 2048 RGBA output, our time / fread + LZ4_decompress_safe time (target within 1.2): %.2f"
                    " (%.2f ms against %.2f ms; the fread alone %.2f ms)\n",
                    ours / peer, ours, peer, read);
}
} // namespace substancebenchmarks_detail

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.afterRun = &Cleanup;
    return RunBenchmarkProgram(argc, argv, substancebenchmarks_detail::PrintRatios, options);
}
