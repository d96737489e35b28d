// Shading hot paths beside plain peers: the warm variant lookup of a program of 64 variants
// (Program::FindSubProgram, its cache hit for each of the 64 keyword sets in turn) against a
// std::unordered_map on the same 32-byte keys; and a 40-property sheet built and hashed (20
// floats, 16 vectors, 4 matrices, then ComputeHash) against three std::vector fills of the same
// names, descriptors and values plus XXH32 over the same bytes the sheet hashes.
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Shading/Passes/ShaderProgram.h"
#include "Runtime/Shading/ShaderKeywords.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace shadingbenchmarks_detail
{
// Must stay a power of two for the index mask in the lookup loops, and equal to 2 to the power of
// the six keywords in VariantKeywords.
constexpr int kVariants = 64;
// Together 40 properties holding 20 + 16 * 4 + 4 * 16 = 148 floats.
constexpr int kFloats = 20, kVectors = 16, kMatrices = 4;

// The 64 keyword sets: every combination of six keywords.
std::vector<ShaderKeywordSet> VariantKeywords()
{
    // Bit k of v switches keyword k on: v = 5 enables keywords 0 and 2, and v = 0 leaves the set
    // empty. The 64 sets are therefore all different.
    std::vector<ShaderKeywordSet> sets(kVariants);
    for (int v = 0; v < kVariants; ++v)
        for (int k = 0; k < 6; ++k)
            if (v & (1 << k))
                sets[static_cast<size_t>(v)].Enable(ShaderKeywordRegistry::FindOrAdd(("BENCH_KEYWORD_" + std::to_string(k)).c_str()));
    return sets;
}

void BM_VariantLookup_ours(benchmark::State& state)
{
    // Each SubProgram is given this array's address. Being static, it outlives the program and
    // stays valid when the library calls the function again.
    static dynamic_array<int32_t> s_Used(kMemShader);
    const std::vector<ShaderKeywordSet> sets = VariantKeywords();
    ShaderLab::Program* program = ORVEX_NEW(ShaderLab::Program, kMemShader)(kVariants, 1);
    for (const ShaderKeywordSet& set : sets)
        program->AddSubProgram(ORVEX_NEW(ShaderLab::SubProgram, kMemShader)(core::string("Bench"), 0, dynamic_array<uint8_t>(kMemTempAlloc), &s_Used, set));
    // Looks up each set once before timing, so the first 64 timed calls do not pay for filling the
    // cache.
    for (const ShaderKeywordSet& set : sets)
        program->FindSubProgram(set, nullptr, nullptr); // warm
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(program->FindSubProgram(sets[i], nullptr, nullptr));
        // Wraps from 63 to 0 without a division: 64 & 63 is 0. The peer steps the same way, so the
        // cost is equal on both sides.
        i = (i + 1) & (kVariants - 1);
    }
    // Uses the same memory label the program was allocated with.
    program->Release(kMemShader);
}
BENCHMARK(BM_VariantLookup_ours);

// Hashes the raw bytes of the words, so sets with equal words get equal hashes, as the map
// requires. This relies on words being an array inside the set: sizeof of a pointer would cover
// only the pointer.
struct KeywordSetStdHash
{
    size_t operator()(const ShaderKeywordSet& set) const
    {
        return std::hash<std::string_view>()(std::string_view(reinterpret_cast<const char*>(set.words), sizeof(set.words)));
    }
};

void BM_VariantLookup_peer(benchmark::State& state)
{
    const std::vector<ShaderKeywordSet> sets = VariantKeywords();
    // The map stores pointers to these elements, so the vector must not be resized once the map is
    // filled.
    std::vector<int> variants(kVariants);
    std::unordered_map<ShaderKeywordSet, int*, KeywordSetStdHash> map;
    for (int v = 0; v < kVariants; ++v)
        map.emplace(sets[static_cast<size_t>(v)], &variants[static_cast<size_t>(v)]);
    size_t i = 0;
    for (auto _ : state)
    {
        // Dereferences the result without comparing it with end(), which holds because each set
        // was inserted above.
        benchmark::DoNotOptimize(map.find(sets[i])->second);
        i = (i + 1) & (kVariants - 1);
    }
}
BENCHMARK(BM_VariantLookup_peer);

// Both sheet benchmarks take the names in this order: 0 to 19 for floats, 20 to 35 for vectors and
// 36 to 39 for matrices.
std::vector<FastPropertyName> SheetNames()
{
    std::vector<FastPropertyName> names;
    for (int i = 0; i < kFloats + kVectors + kMatrices; ++i)
        names.push_back(FastPropertyName::IndexOf(("_BenchProperty" + std::to_string(i)).c_str()));
    return names;
}

void BM_SheetBuildAndHash_ours(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = SheetNames();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const float vector[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    ShaderPropertySheet sheet(kMemTempAlloc);
    for (auto _ : state)
    {
        // The sheet is kept across passes and emptied here, so each pass builds the same 40
        // properties from the start.
        sheet.Clear(true);
        size_t n = 0;
        for (int i = 0; i < kFloats; ++i)
            sheet.SetFloat(names[n++], static_cast<float>(i));
        for (int i = 0; i < kVectors; ++i)
            sheet.SetVector(names[n++], vector);
        for (int i = 0; i < kMatrices; ++i)
            sheet.SetMatrix(names[n++], matrix);
        benchmark::DoNotOptimize(sheet.ComputeHash());
    }
}
BENCHMARK(BM_SheetBuildAndHash_ours);

void BM_SheetBuildAndHash_peer(benchmark::State& state)
{
    const std::vector<FastPropertyName> names = SheetNames();
    Matrix4x4f matrix;
    matrix.SetIdentity();
    const float vector[4] = { 0.25f, 0.5f, 0.75f, 1.0f };
    std::vector<int32_t> sheetNames;
    std::vector<uint32_t> descriptors;
    std::vector<float> values;
    for (auto _ : state)
    {
        // Clearing a std::vector keeps its capacity, so after the first pass the fills no longer
        // allocate.
        sheetNames.clear();
        descriptors.clear();
        values.clear();
        size_t n = 0;
        auto add = [&](const float* data, int count, uint32_t kind) {
            sheetNames.push_back(names[n++].index);
            // Packs the kind into the low 8 bits and the offset of the first float above them. It
            // must run before the insert, while values.size() is still that offset. The first
            // vector follows 20 floats: 1 | 20 << 8 = 5121.
            descriptors.push_back(kind | static_cast<uint32_t>(values.size()) << 8);
            values.insert(values.end(), data, data + count);
        };
        for (int i = 0; i < kFloats; ++i)
        {
            const float f = static_cast<float>(i);
            add(&f, 1, 0);
        }
        for (int i = 0; i < kVectors; ++i)
            add(vector, 4, 1);
        for (int i = 0; i < kMatrices; ++i)
            add(matrix.GetPtr(), 16, 2);
        // The same bytes as the sheet's hash: names, descriptors, values, chained.
        uint32_t hash = XXH32(sheetNames.data(), sheetNames.size() * 4, 0x8F37154B);
        // The previous hash is the seed of this one, and this one seeds the last, so the result
        // depends on all three arrays and their order. They hold 160, 160 and 592 bytes.
        hash = XXH32(descriptors.data(), descriptors.size() * 4, hash);
        benchmark::DoNotOptimize(XXH32(values.data(), values.size() * sizeof(float), hash));
    }
}
BENCHMARK(BM_SheetBuildAndHash_peer);

void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    for (const auto& [name, record] : reporter.Records())
    {
        // Starts from our records only; a peer's record is skipped here and looked up by name
        // below.
        const size_t at = name.find("_ours");
        if (at == std::string::npos)
            continue;
        // Swaps "_ours", five characters long, for "_peer" and keeps what follows, so
        // BM_VariantLookup_ours finds BM_VariantLookup_peer even with a suffix on both.
        const double peer = reporter.Time(name.substr(0, at) + "_peer" + name.substr(at + 5));
        if (peer > 0)
        {
            std::printf("%-24s %8.2f  (%.1f ns against %.1f ns)\n", name.substr(0, at).c_str(), record.realTime / peer, record.realTime, peer);
            // The variant look-up is meant to be no slower than its peer, the sheet within 2x.
            const bool sheet = name.find("Sheet") != std::string::npos;
            // The limit depends on the name: a pair without "Sheet" in it is held to a ratio of
            // 1.0, including one added later.
            PrintTarget(name.substr(0, at).c_str(), record.realTime / peer, TargetSense::kAtMost, sheet ? 2.0 : 1.0);
        }
    }
}
} // namespace shadingbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, shadingbenchmarks_detail::PrintRatios);
}
