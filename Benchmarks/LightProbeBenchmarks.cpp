// Light probe sampling: the 32 x 32 x 32 sample points of a proxy volume over a grid of 1,000
// probes (4,374 tetrahedra), walked in batches of 64 on 4 job workers, each walk starting in
// the cell the previous one found, beside brute force: every point tested against the
// tetrahedra in turn until one holds it, on one thread (target at least 20x faster).
#include "Benchmarks/Common/RatioReporter.h"

#include "Runtime/Lighting/LightProbeInterpolation.h"
#include "Runtime/Lighting/Testing/LightProbeTestSupport.h"
#include "Runtime/Objects/Testing/ObjectTestSupport.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/LightmapSettings.h"
#include "Runtime/Threads/JobSystem.h"

#include <cstdio>
#include <vector>

namespace lightprobebench
{
constexpr int kGrid = 32;
constexpr int kWorkers = 4;

LightProbes* s_Probes = nullptr;
std::vector<Vector3f> s_Points;

void Walk(benchmark::State& state)
{
    std::vector<LightProbeSample> samples(s_Points.size());
    for (auto _ : state)
    {
        InterpolateLightProbesInJobs(*s_Probes, s_Points.data(), s_Points.size(), -1, samples.data());
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s_Points.size()));
}

void BruteForce(benchmark::State& state)
{
    const LightProbeData& data = s_Probes->GetData();
    std::vector<LightProbeSample> samples(s_Points.size());
    for (auto _ : state)
    {
        for (size_t p = 0; p < s_Points.size(); ++p)
        {
            const Vector3f& point = s_Points[p];
            samples[p] = LightProbeSample();
            for (size_t t = 0; t < data.m_Tetrahedralization.m_Tetrahedra.size(); ++t)
            {
                const Tetrahedron& cell = data.m_Tetrahedralization.m_Tetrahedra[t];
                const Vector3f d = point - data.m_Positions[cell.indices[3]];
                float w[4];
                for (int r = 0; r < 3; ++r)
                    w[r] = cell.matrix.Get(r, 0) * d.x + cell.matrix.Get(r, 1) * d.y + cell.matrix.Get(r, 2) * d.z;
                w[3] = 1.0f - w[0] - w[1] - w[2];
                if (w[0] >= 0 && w[1] >= 0 && w[2] >= 0 && w[3] >= 0)
                {
                    for (int i = 0; i < 4; ++i)
                        samples[p].weights[i] = w[i];
                    samples[p].tetrahedronIndex = static_cast<int32_t>(t);
                    break;
                }
            }
        }
        benchmark::DoNotOptimize(samples.data());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(s_Points.size()));
}

void PrintRatios(const RatioReporter& reporter)
{
    const double walk = reporter.Time("Sample/Walk4Workers/real_time"), brute = reporter.Time("Sample/BruteForce/real_time");
    if (walk > 0 && brute > 0)
        std::printf("\nbrute-force time / walk time (fastest repetition)\n%-52s %8.2f (target at least 20x)\n",
                    "32x32x32 points over 1,000 probes", brute / walk);
}

void SetUp()
{
    AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
    AddClassRegistrationFunction(&RegisterLightmapClasses);
    EnsureObjectModel();
    s_Probes = Object::Produce<LightProbes>();
    lightprobetest::MakeCubeGrid(*s_Probes, 9); // 10 x 10 x 10 probes
    // Cell centres of a box just inside the grid, z outermost and x innermost as a volume fills.
    for (int z = 0; z < kGrid; ++z)
        for (int y = 0; y < kGrid; ++y)
            for (int x = 0; x < kGrid; ++x)
                s_Points.push_back(Vector3f((x + 0.5f) * 9.0f / kGrid, (y + 0.5f) * 9.0f / kGrid, (z + 0.5f) * 9.0f / kGrid));
    if (HasJobQueue())
        DestroyJobQueue();
    CreateJobQueue("Light probe jobs", "Worker Thread", kWorkers);
    benchmark::RegisterBenchmark("Sample/Walk4Workers", Walk)->Unit(benchmark::kMillisecond)->UseRealTime();
    benchmark::RegisterBenchmark("Sample/BruteForce", BruteForce)->Unit(benchmark::kMillisecond)->UseRealTime();
}

void TearDown()
{
    DestroyJobQueue();
    Object::DestroyAndFree(s_Probes);
    s_Probes = nullptr;
}
} // namespace lightprobebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    options.beforeRun = &lightprobebench::SetUp;
    options.afterRun = &lightprobebench::TearDown;
    return RunBenchmarkProgram(argc, argv, &lightprobebench::PrintRatios, options);
}
