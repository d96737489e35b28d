// Math and hash kernels beside plain peers: the 4x4 product kernel against a scalar
// row-by-column loop, cached curve evaluation against the uncached Hermite path, the table
// half conversion against a branchy bit-manipulation conversion, SpookyHash128 against
// libxxhash's XXH3 128-bit hash, and the batch vertex transform's fast paths (a mesh with a
// normal and texture coordinates, a sprite quad strip) against its general loops.
#include "Runtime/Geometry/Hash.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Math/Half.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Math/TransformVertices.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>
#include <xxhash.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace mathbenchmarks_detail
{
// The elements cycle through 17 quarter steps from -2 to 2: element 0 is -2 and element 16, the
// first of the second matrix, is 2. As 17 does not divide 16, neighbouring matrices differ, and
// the small exact values keep infinities and denormals out of the timing.
std::vector<Matrix4x4f> MakeMatrices(size_t count)
{
    std::vector<Matrix4x4f> matrices(count);
    for (size_t i = 0; i < count; ++i)
        for (int e = 0; e < 16; ++e)
            matrices[i][e] = static_cast<float>((i * 16 + e) % 17) * 0.25f - 2.0f;
    return matrices;
}

// The result is written while a and b are still being read, so r must not be the same object as
// either of them.
void ScalarMultiply(const Matrix4x4f& a, const Matrix4x4f& b, Matrix4x4f& r)
{
    for (int row = 0; row < 4; ++row)
        for (int c = 0; c < 4; ++c)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.Get(row, k) * b.Get(k, c);
            r.Get(row, c) = sum;
        }
}

// A conventional branchy truncating conversion, the peer of the table form.
uint16_t BranchyFloatToHalf(float f)
{
    const uint32_t bits = FloatBits(f);
    const uint32_t sign = (bits >> 16) & 0x8000;
    // Zero and float denormals come out as -127, infinity and NaN as 128. The tests below go from
    // large exponents to small, and each relies on the ones before it having returned.
    const int e = static_cast<int>((bits >> 23) & 0xFF) - 127;
    const uint32_t m = bits & 0x7FFFFF;
    // Infinity has a zero mantissa and stays infinity; a NaN keeps the top ten bits of its
    // mantissa.
    if (e == 128)
        return static_cast<uint16_t>(sign | 0x7C00 | (m >> 13));
    // From 65536 upwards the value is beyond the half range and becomes a signed infinity.
    if (e > 15)
        return static_cast<uint16_t>(sign | 0x7C00);
    // The exponent is rebiased from 127 to 15 and the low 13 mantissa bits are cut off: 1.5 has e
    // = 0 and m = 0x400000, which gives 0x3C00 | 0x200 = 0x3E00.
    if (e >= -14)
        return static_cast<uint16_t>(sign | ((e + 15) << 10) | (m >> 13));
    // Half denormals have no implied leading one, so it is added to the mantissa before the shift.
    // For 2^-15 the shift is 14 and gives 0x200; for 2^-24 it is 23 and gives 1, the smallest half
    // above zero.
    if (e >= -24)
        return static_cast<uint16_t>(sign | ((m | 0x800000) >> (-e - 1)));
    return static_cast<uint16_t>(sign);
}

// The keys sit at whole times from 0 to 15, and both curve benchmarks wrap their time at 15 to
// stay within them. A change to the key count needs the same change there.
AnimationCurve MakeCurve()
{
    AnimationCurve curve;
    for (int i = 0; i < 16; ++i)
        curve.AddKey(Keyframe(static_cast<float>(i), std::sin(static_cast<float>(i)), 0.3f, -0.2f));
    return curve;
}
} // namespace mathbenchmarks_detail

using namespace mathbenchmarks_detail;

static void BM_MultiplyMatrixArray4x4(benchmark::State& state)
{
    const size_t n = 1024;
    const std::vector<Matrix4x4f> a = MakeMatrices(n), b = MakeMatrices(n);
    std::vector<Matrix4x4f> r(n);
    for (auto _ : state)
    {
        MultiplyMatrixArray4x4(a.data(), b.data(), r.data(), n);
        benchmark::DoNotOptimize(r.data());
        // The barrier makes the compiler treat the results as read, so the stores of one iteration
        // cannot be dropped because the next one overwrites them.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
// PrintRatios pairs results by name, so "/ours" and "/peer" must follow the same prefix. A name
// without its partner gets no ratio.
BENCHMARK(BM_MultiplyMatrixArray4x4)->Name("Multiply4x4/ours");

static void BM_MultiplyScalarPeer(benchmark::State& state)
{
    const size_t n = 1024;
    const std::vector<Matrix4x4f> a = MakeMatrices(n), b = MakeMatrices(n);
    std::vector<Matrix4x4f> r(n);
    for (auto _ : state)
    {
        for (size_t i = 0; i < n; ++i)
            ScalarMultiply(a[i], b[i], r[i]);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * n));
}
BENCHMARK(BM_MultiplyScalarPeer)->Name("Multiply4x4/peer");

// Playback-like access: small forward steps, so most calls hit the cached segment.
static void BM_CurveEvaluateCached(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve();
    float t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.Evaluate(t));
        // A step of 0.01 gives about 100 evaluations within each one-second segment before the
        // next segment is entered. The peer below follows the same times.
        t += 0.01f;
        if (t >= 15.0f)
            t = 0;
    }
}
BENCHMARK(BM_CurveEvaluateCached)->Name("CurveEvaluate/ours");

static void BM_CurveEvaluateUncachedPeer(benchmark::State& state)
{
    const AnimationCurve curve = MakeCurve();
    float t = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(curve.EvaluateWithoutCache(t));
        t += 0.01f;
        if (t >= 15.0f)
            t = 0;
    }
}
BENCHMARK(BM_CurveEvaluateUncachedPeer)->Name("CurveEvaluate/peer");

static void BM_FloatToHalfTruncate(benchmark::State& state)
{
    std::vector<float> values(4096);
    // The inputs run from about -758 to 757 in steps of 0.37, with a zero in the middle. Apart
    // from that zero they are all normal halves, so the peer's infinity and denormal branches are
    // not exercised.
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (static_cast<float>(i) - 2048.0f) * 0.37f;
    std::vector<uint16_t> out(values.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < values.size(); ++i)
            out[i] = FloatToHalfTruncate(values[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_FloatToHalfTruncate)->Name("FloatToHalf/ours");

static void BM_FloatToHalfBranchyPeer(benchmark::State& state)
{
    std::vector<float> values(4096);
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = (static_cast<float>(i) - 2048.0f) * 0.37f;
    std::vector<uint16_t> out(values.size());
    for (auto _ : state)
    {
        for (size_t i = 0; i < values.size(); ++i)
            out[i] = BranchyFloatToHalf(values[i]);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
}
BENCHMARK(BM_FloatToHalfBranchyPeer)->Name("FloatToHalf/peer");

static void BM_SpookyHash128(benchmark::State& state)
{
    const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
    {
        // The two words carry the seed in and the hash out, so they are set again in each
        // iteration; otherwise every hash would be seeded by the one before.
        uint64_t a = 0, b = 0;
        SpookyHash128(data.data(), data.size(), &a, &b);
        benchmark::DoNotOptimize(a);
        benchmark::DoNotOptimize(b);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
BENCHMARK(BM_SpookyHash128)->Name("Hash128/ours")->Arg(16)->Arg(64)->Arg(4096);

static void BM_XXH3_128Peer(benchmark::State& state)
{
    const std::vector<uint8_t> data(static_cast<size_t>(state.range(0)), 0x5A);
    for (auto _ : state)
    {
        const XXH128_hash_t h = XXH3_128bits(data.data(), data.size());
        benchmark::DoNotOptimize(h);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * data.size()));
}
// The sizes must match those of the other hash benchmark, because the size is part of the name by
// which the pair is found.
BENCHMARK(BM_XXH3_128Peer)->Name("Hash128/peer")->Arg(16)->Arg(64)->Arg(4096);

namespace mathbenchmarks_detail
{
// The count is a multiple of four, so the sprite run gets 256 whole quads.
const uint32_t kBatchVertices = 1024;
// Position, normal, two texture coordinates (32 bytes) or a sprite's position and texture
// coordinates (20 bytes).
std::vector<float> MakeVertices(uint32_t floatsPerVertex)
{
    std::vector<float> v(static_cast<size_t>(kBatchVertices) * floatsPerVertex);
    for (size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<float>(i % 37) * 0.125f;
    return v;
}

using TransformFunc = uint32_t (*)(void*, const Matrix4x4f&, uint32_t, const void*, int, int, uint32_t, const void*, uint64_t, uint64_t);

void RunMeshTransform(benchmark::State& state, TransformFunc transform)
{
    const std::vector<float> source = MakeVertices(8);
    // Each output vertex takes 12 bytes of position, 12 of normal and 8 of texture coordinates.
    std::vector<uint8_t> out(static_cast<size_t>(kBatchVertices) * 32);
    const Matrix4x4f m = MakeMatrices(1)[0];
    for (auto _ : state)
    {
        // The normal starts at byte 12 and -1 marks a channel the source lacks. The texture
        // coordinates are passed as extra data: they start at float 6, which is byte 24, with a
        // stride of 32 and a size of 8.
        transform(out.data(), m, kBatchVertices, source.data(), 12, -1, 32, source.data() + 6, MakeExtraStrideAndSize(32, 8), 0);
        benchmark::DoNotOptimize(out.data());
    }
}

void RunSpriteTransform(benchmark::State& state, TransformFunc transform)
{
    const std::vector<float> source = MakeVertices(5);
    // The output is wider than the 20-byte source because the flags add channels: position 12,
    // normal 12, tangent 16, colour 4 and texture coordinates 8 make 52 bytes.
    std::vector<uint8_t> out(static_cast<size_t>(kBatchVertices) * 52);
    const Matrix4x4f m = MakeMatrices(1)[0];
    const uint64_t flags = MakeTransformFlags(kTransformSprite | kTransformWriteColor | kTransformGenerateNormal | kTransformGenerateTangent, 0xFF8040FFu);
    for (auto _ : state)
    {
        // Both offsets are -1 since the source has neither normal nor tangent; the flags ask for
        // them to be generated. The texture coordinates start at float 3, just after the position.
        transform(out.data(), m, kBatchVertices, source.data(), -1, -1, 20, source.data() + 3, MakeExtraStrideAndSize(20, 8), flags);
        benchmark::DoNotOptimize(out.data());
    }
}
} // namespace mathbenchmarks_detail

// Both sides of a pair go through the same runner with the same input, so the function passed in
// is the only difference between them.
static void BM_TransformMeshVertices(benchmark::State& state) { RunMeshTransform(state, &TransformVertices); }
BENCHMARK(BM_TransformMeshVertices)->Name("TransformMeshVertices/ours");
static void BM_TransformMeshVerticesGeneralPeer(benchmark::State& state) { RunMeshTransform(state, &TransformVerticesGeneral); }
BENCHMARK(BM_TransformMeshVerticesGeneralPeer)->Name("TransformMeshVertices/peer");
static void BM_TransformSpriteVertices(benchmark::State& state) { RunSpriteTransform(state, &TransformVertices); }
BENCHMARK(BM_TransformSpriteVertices)->Name("TransformSpriteVertices/ours");
static void BM_TransformSpriteVerticesGeneralPeer(benchmark::State& state) { RunSpriteTransform(state, &TransformVerticesGeneral); }
BENCHMARK(BM_TransformSpriteVerticesGeneralPeer)->Name("TransformSpriteVertices/peer");

namespace mathbenchmarks_detail
{
// Keeps each run's time so that "<op>/ours[/arg]" can be divided by "<op>/peer[/arg]".
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    for (const auto& entry : reporter.Records())
    {
        const std::string& name = entry.first;
        const size_t at = name.find("/ours");
        if (at == std::string::npos)
            continue;
        // The 5 is the length of "/ours", and whatever follows it is kept: "Hash128/ours/16" looks
        // up "Hash128/peer/16" and is printed as "Hash128/16".
        const double peer = reporter.Time(name.substr(0, at) + "/peer" + name.substr(at + 5));
        if (peer > 0)
            std::printf("%-28s %8.2f\n", (name.substr(0, at) + name.substr(at + 5)).c_str(), entry.second.realTime / peer);
    }
}
} // namespace mathbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, mathbenchmarks_detail::PrintRatios);
}
