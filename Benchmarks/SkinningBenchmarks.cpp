// CPU skinning of 10,000 vertices with four bones each, positions, normals and tangents: the
// packed vectorised kernel and the general strided kernel beside a scalar loop of the same
// maths (blend the four matrices, transform each channel). Prints fast / scalar and
// general / scalar.
#include "Runtime/Math/VertexKernels.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace skinningbenchmarks_detail
{
// Skins one fixed set of pseudo-random vertices in three ways and compares the times. The input is
// built on first use and shared: the source, bones and influences are only read, while the three
// benchmarks overwrite the same destination. Each vertex is ten packed floats, and both kernels
// and the scalar loop rely on that layout. The benchmarks register themselves before main runs,
// and PrintRatios later looks up their times by name.
constexpr int kVertices = 10000;
constexpr int kBones = 32;
constexpr int kFloats = 10; // position, normal, tangent

struct Input
{
    std::vector<Matrix4x4f> bones;
    std::vector<BoneInfluence4> influences;
    std::vector<float> source;
    std::vector<float> destination;

    // Members initialise in the order they are declared, so source already has its 100,000 floats
    // when destination takes its size. Keep destination declared after source.
    Input() : bones(kBones), influences(kVertices), source(size_t(kVertices) * kFloats), destination(source.size())
    {
        // A fixed seed gives the same data in every run. The unsigned product wraps by design, and
        // the top 24 bits divided by 2^24 give a float from 0 up to but not including 1.
        uint32_t s = 7;
        auto next = [&s] {
            s = s * 1664525u + 1013904223u;
            return float(s >> 8) / float(1u << 24);
        };
        for (Matrix4x4f& m : bones)
            for (float& e : m.m_Data)
                e = next();
        for (BoneInfluence4& inf : influences)
            for (int k = 0; k < 4; ++k)
            {
                // Four weights of 0.25 sum to exactly 1, so the blend is a true average of the
                // four matrices.
                inf.weight[k] = 0.25f;
                // A draw of 0.5 gives bone 16 and the largest draw gives 31, so the index stays
                // inside the bone array.
                inf.boneIndex[k] = static_cast<int32_t>(next() * kBones) % kBones;
            }
        for (float& f : source)
            f = next();
    }
};

Input& Data()
{
    // Built by the first benchmark to call this, ahead of its timed loop, so filling the arrays is
    // not measured.
    static Input input;
    return input;
}

// The peer: the maths in plain scalar C++, one float at a time.
void ScalarSkin(const Input& in, float* out)
{
    for (int v = 0; v < kVertices; ++v)
    {
        const BoneInfluence4& inf = in.influences[size_t(v)];
        // Must start at zero for each vertex, because the four weighted matrices are added into
        // it.
        float m[16] = {};
        for (int k = 0; k < 4; ++k)
        {
            const float* b = in.bones[size_t(inf.boneIndex[k])].m_Data;
            for (int e = 0; e < 16; ++e)
                m[e] += inf.weight[k] * b[e];
        }
        const float* p = &in.source[size_t(v) * kFloats];
        float* o = out + size_t(v) * kFloats;
        for (int r = 0; r < 3; ++r)
        {
            // Matrices are stored by columns, so elements 12 to 14 are the translation. It is
            // added to the position only; normals and tangents are directions and take just the 3
            // x 3 part.
            o[r] = m[r] * p[0] + m[4 + r] * p[1] + m[8 + r] * p[2] + m[12 + r];
            o[3 + r] = m[r] * p[3] + m[4 + r] * p[4] + m[8 + r] * p[5];
            o[6 + r] = m[r] * p[6] + m[4 + r] * p[7] + m[8 + r] * p[8];
        }
        // The tangent's fourth float is not part of the direction, so it is copied unchanged.
        o[9] = p[9];
    }
}
} // namespace skinningbenchmarks_detail

using namespace skinningbenchmarks_detail;

static void BM_SkinFast(benchmark::State& state)
{
    Input& in = Data();
    for (auto _ : state)
    {
        // The vertex range is given as begin and end pointers: 100,000 floats at ten per vertex
        // make 10,000 vertices.
        SkinVertices4BonesPosNormalTangent(in.bones.data(), in.source.data(), in.source.data() + in.source.size(), in.influences.data(), in.destination.data());
        benchmark::DoNotOptimize(in.destination.data());
        // Makes the compiler treat the written memory as observed, so the stores cannot be dropped
        // as unused.
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinFast)->Name("Skin4Bones/fast");

static void BM_SkinGeneral(benchmark::State& state)
{
    Input& in = Data();
    SkinStridedLayout layout;
    layout.source = in.source.data();
    layout.destination = in.destination.data();
    layout.vertexCount = kVertices;
    // Strides and offsets are in bytes: ten floats are 40, the normal starts after three floats at
    // 12 and the tangent after six at 24. A change to kFloats or the vertex layout must be carried
    // through here.
    layout.sourceStride = layout.destinationStride = kFloats * 4;
    layout.normalOffset = 12;
    layout.tangentOffset = 24;
    for (auto _ : state)
    {
        SkinVerticesGeneral(4, in.bones.data(), in.influences.data(), layout);
        benchmark::DoNotOptimize(in.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinGeneral)->Name("Skin4Bones/general");

static void BM_SkinScalarPeer(benchmark::State& state)
{
    Input& in = Data();
    for (auto _ : state)
    {
        ScalarSkin(in, in.destination.data());
        benchmark::DoNotOptimize(in.destination.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SkinScalarPeer)->Name("Skin4Bones/peer");

namespace skinningbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    const double peer = reporter.Time("Skin4Bones/peer");
    // Both ratios divide by the scalar time, so without it there is nothing to print, for example
    // when a filter left that benchmark out.
    if (peer <= 0)
        return;
    std::printf("\nscalar loop time / kernel time (above 1 is faster; fast target 2, general at least 1):\n");
    for (const char* kind : { "fast", "general" })
    {
        // The kind completes a registered name, such as "Skin4Bones/fast". A scalar time of 60
        // against 20 prints 3.00.
        const double t = reporter.Time(std::string("Skin4Bones/") + kind);
        if (t > 0)
            std::printf("%-10s %8.2f\n", kind, peer / t);
    }
}
} // namespace skinningbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, skinningbenchmarks_detail::PrintRatios);
}
