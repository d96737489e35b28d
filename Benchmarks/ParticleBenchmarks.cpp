// Particles: one update of a system of 100,000 live particles with no module enabled
// (`UpdateParticleSystemStep`: the sub-step, ageing, integration, the kill scan and the bounds
// box), against a plain scalar loop over the same arrays doing the same ageing, integration,
// kill test and box (target within 1.5x).
#include "Benchmarks/Common/RatioReporter.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/ParticleModules/ParticleModuleSet.h"
#include "Runtime/ParticleSystem/ParticleStorage.h"
#include "Runtime/ParticleSystem/ParticleSystem.h"
#include "Runtime/ParticleSystem/ParticleSystemRuntimeState.h"
#include "Runtime/ParticleSystem/ParticleSystemUpdate.h"
#include "Runtime/ParticleSystem/ParticleUpdateJob.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Renderers/Renderer.h"
#include "Runtime/Shading/Shading.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace particlebench
{
constexpr size_t kParticles = 100000;
constexpr float kFrame = 1.0f / 60.0f;

ParticleSystem* s_System = nullptr;

// The same particles for both sides: spread out, moving, long-lived (none dies in a run).
struct Particles
{
    std::vector<float> position[3], velocity[3], animatedVelocity[3], age, inverseLifetime;
};
const Particles& Source()
{
    static const Particles source = [] {
        Particles p;
        uint32_t seed = 12345;
        auto next = [&seed] {
            seed = seed * 1664525u + 1013904223u;
            return float(seed >> 8) * (1.0f / 16777216.0f);
        };
        for (size_t i = 0; i < kParticles; ++i)
        {
            for (int axis = 0; axis < 3; ++axis)
            {
                p.position[axis].push_back(next() * 20.0f - 10.0f);
                p.velocity[axis].push_back(next() * 2.0f - 1.0f);
                p.animatedVelocity[axis].push_back(0.0f);
            }
            p.age.push_back(next() * 50.0f);
            p.inverseLifetime.push_back(1e-6f);
        }
        return p;
    }();
    return source;
}

void Setup()
{
    AddClassRegistrationFunction([] {
        RegisterPlayerLoopClasses();
        RegisterShadingClasses();
        RegisterRendererClasses();
        RegisterParticleSystemClasses();
    });
    InitializeObjectModel();
    s_System = Object::Produce<ParticleSystem>();
    ParticleModuleSet& m = s_System->GetModules();
    m.initial.maxNumParticles = int32_t(kParticles);
    m.shape.enabled = false;
    m.emission.enabled = false;
    ParticleSystemRuntimeState& state = s_System->GetState();
    state.playState = kParticlePlaying;
    state.firstUpdate = false;
    state.needsFullSimulation = true; // the box of the particles, not of the curves
    const Particles& p = Source();
    ParticleStorage& storage = s_System->GetStorage();
    storage.Reserve(kParticles);
    storage.Resize(kParticles);
    for (size_t i = 0; i < kParticles; ++i)
    {
        for (int axis = 0; axis < 3; ++axis)
        {
            storage.position[axis][i] = p.position[axis][i];
            storage.velocity[axis][i] = p.velocity[axis][i];
            storage.animatedVelocity[axis][i] = 0.0f;
        }
        storage.size[0][i] = 1.0f;
        storage.age[i] = p.age[i];
        storage.invStartLifetime[i] = p.inverseLifetime[i];
    }
}
} // namespace particlebench

static void BM_ParticleStep(benchmark::State& state)
{
    using namespace particlebench;
    for (auto _ : state)
    {
        ParticleUpdateJob job;
        job.Init(*s_System, s_System->GetSettings(), s_System->GetState());
        UpdateParticleSystemStep(job, 0, 0, kFrame);
        benchmark::DoNotOptimize(s_System->GetState().boundsMax);
    }
    state.counters["particles"] = double(s_System->GetParticleCount());
}
BENCHMARK(BM_ParticleStep)->Name("ParticleStep/ours")->Unit(benchmark::kMicrosecond);

static void BM_ParticleStepPeer(benchmark::State& state)
{
    using namespace particlebench;
    Particles p = Source();
    size_t dead = 0;
    for (auto _ : state)
    {
        const float step = kFrame;
        const float ageStep = step * 100.0f;
        float lo[3] = { 1e30f, 1e30f, 1e30f }, hi[3] = { -1e30f, -1e30f, -1e30f };
        for (size_t i = 0; i < kParticles; ++i)
        {
            const float age = std::min(p.age[i] + ageStep * p.inverseLifetime[i], 100.00001f);
            p.age[i] = age;
            dead += age > 100.0f ? 1 : 0;
            for (int axis = 0; axis < 3; ++axis)
            {
                const float x = p.position[axis][i] + (p.velocity[axis][i] + p.animatedVelocity[axis][i]) * step;
                p.position[axis][i] = x;
                lo[axis] = std::min(lo[axis], x);
                hi[axis] = std::max(hi[axis], x);
            }
        }
        benchmark::DoNotOptimize(lo);
        benchmark::DoNotOptimize(hi);
    }
    benchmark::DoNotOptimize(dead);
    state.counters["particles"] = double(kParticles);
}
BENCHMARK(BM_ParticleStepPeer)->Name("ParticleStep/peer")->Unit(benchmark::kMicrosecond);

namespace particlebench
{
void PrintRatios(const RatioReporter& reporter)
{
    const double ours = reporter.Time("ParticleStep/ours");
    const double peer = reporter.Time("ParticleStep/peer");
    if (ours > 0 && peer > 0)
        std::printf("\none step of 100,000 particles, our time / plain loop's time (target at most 1.5): %.2f (%.1f against %.1f us)\n", ours / peer,
                    ours, peer);
}
} // namespace particlebench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.beforeRun = &particlebench::Setup;
    return RunBenchmarkProgram(argc, argv, particlebench::PrintRatios, options);
}
