// One mixer runtime update during a snapshot transition: 32 groups under the master, each with a
// kit chorus unit, 8 parameters per group (volume, pitch and six of the chorus's parameters),
// every value moving; against a plain loop that interpolates the same 256 values and hands each
// to the same kit unit parameter call. Prints the ratio (target within 2x).
#include "Platform/AudioKit/AudioKit.h"
#include "Runtime/Audio/mixer/AudioMixerRuntime.h"
#include "Runtime/Audio/mixer/Testing/MixerConstantFixture.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <vector>

namespace audiomixerbench
{
constexpr uint32_t kGroups = 32;
constexpr uint32_t kChorusParameters = 6;
constexpr uint32_t kPerGroup = 2 + kChorusParameters;

FMOD::System* MakeSystem()
{
    AudioKit::SetHeadless(true);
    AudioKit::SetStepped(true);
    FMOD::System* system = nullptr;
    if (FMOD::System_Create(&system) != FMOD_OK || system->init(32, 0, nullptr) != FMOD_OK)
        return nullptr;
    return system;
}

// Values inside each chorus parameter's range (mixes 0..1, delay 0.1..100 ms, rate 0..20 Hz).
float ChorusFrom(uint32_t k)
{
    return k == 4 ? 10.0f : k == 5 ? 0.5f : 0.0f;
}
float ChorusTo(uint32_t k)
{
    return k == 4 ? 40.0f : k == 5 ? 1.0f : 0.5f;
}

// Group 0 is the master; groups 1-32 carry the chorus units. Parameters 0-65 are the groups'
// volumes and pitches, 66 on the chorus parameters of groups 1-32.
audiomixerfixture::ConstantPlan MakePlan()
{
    using namespace audiomixerfixture;
    ConstantPlan plan{ { { -1, "Master" } } };
    const uint32_t firstEffectParameter = 2 * (kGroups + 1);
    for (uint32_t g = 1; g <= kGroups; ++g)
    {
        plan.groups.push_back({ 0, "Group" });
        EffectPlan chorus{ FMOD_DSP_TYPE_CHORUS, g };
        for (uint32_t k = 0; k < kChorusParameters; ++k)
            chorus.parameters.push_back(firstEffectParameter + (g - 1) * kChorusParameters + k);
        plan.effects.push_back(chorus);
    }
    const uint32_t parameters = firstEffectParameter + kGroups * kChorusParameters;
    SnapshotPlan from{ "From", std::vector<float>(parameters, 0.0f) };
    SnapshotPlan to{ "To", std::vector<float>(parameters, 0.5f) };
    for (uint32_t p = firstEffectParameter; p < parameters; ++p)
    {
        from.values[p] = ChorusFrom((p - firstEffectParameter) % kChorusParameters);
        to.values[p] = ChorusTo((p - firstEffectParameter) % kChorusParameters);
    }
    for (uint32_t g = 0; g <= kGroups; ++g)
    {
        from.values[2 * g] = -20.0f;
        to.values[2 * g] = 0.0f;
        from.values[2 * g + 1] = 1.0f;
        to.values[2 * g + 1] = 1.5f;
    }
    plan.snapshots = { from, to };
    return plan;
}

void MixerUpdate(benchmark::State& state)
{
    FMOD::System* system = MakeSystem();
    if (system == nullptr)
    {
        state.SkipWithError("no kit");
        return;
    }
    vudarav::memory::VudaravAllocator allocator(kMemAudio);
    audiomixer::AudioMixerConstant* constant = audiomixerfixture::MakeConstant(MakePlan(), allocator);
    audiomixer::AudioMixerRuntime* runtime = audiomixer::BuildMixerRuntime(*constant, system, allocator, 0, false);
    // A transition of 1000 s in steps of 1 ms: every value moves at every update (a finished
    // transition turns back to the other snapshot).
    audiomixer::StartSnapshotTransition(*runtime, 1, 1000.0f);
    for (auto _ : state)
    {
        audiomixer::UpdateMixerRuntime(*constant, *runtime, system, 1e-3f, 0.0f);
        if (runtime->progress >= 1.0f)
            audiomixer::StartSnapshotTransition(*runtime, 1 - runtime->targetSnapshot, 1000.0f);
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    audiomixer::DestroyMixerRuntime(runtime, *constant, system, allocator);
    audiomixer::DestroyMixerConstant(constant, allocator);
    system->release();
}

void PlainUpdate(benchmark::State& state)
{
    FMOD::System* system = MakeSystem();
    if (system == nullptr)
    {
        state.SkipWithError("no kit");
        return;
    }
    std::vector<FMOD::DSP*> units(kGroups, nullptr);
    for (FMOD::DSP*& unit : units)
        system->createDSPByType(FMOD_DSP_TYPE_CHORUS, &unit);
    const size_t values = kGroups * kPerGroup;
    std::vector<float> start(values), target(values), current(values, 0.0f);
    for (size_t i = 0; i < values; ++i)
    {
        start[i] = ChorusFrom(static_cast<uint32_t>(i % kChorusParameters));
        target[i] = ChorusTo(static_cast<uint32_t>(i % kChorusParameters));
    }
    float progress = 0.0f;
    for (auto _ : state)
    {
        progress += 1e-3f / 1000.0f;
        if (progress >= 1.0f)
            progress = 0.0f;
        for (size_t i = 0; i < values; ++i)
        {
            current[i] = start[i] + progress * (target[i] - start[i]);
            units[i / kPerGroup]->setParameter(static_cast<int>(i % kChorusParameters), current[i]);
        }
        benchmark::DoNotOptimize(current.data());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    for (FMOD::DSP* unit : units)
        unit->release();
    system->release();
}

BENCHMARK(MixerUpdate)->Name("MixerTransition32x8/engine");
BENCHMARK(PlainUpdate)->Name("MixerTransition32x8/plain");

void PrintRatios(const RatioReporter& reporter)
{
    const double engine = reporter.Time("MixerTransition32x8/engine");
    const double plain = reporter.Time("MixerTransition32x8/plain");
    if (engine > 0 && plain > 0)
        std::printf("\nmixer update of 32 groups x 8 parameters during a transition: engine %.2f us, plain loop %.2f us, time ratio %.2f "
                    "(target within 2)\n",
                    engine / 1e3, plain / 1e3, engine / plain);
}
} // namespace audiomixerbench

int main(int argc, char** argv)
{
    BenchmarkProgramOptions options;
    options.defaultRepetitions = 3;
    return RunBenchmarkProgram(argc, argv, audiomixerbench::PrintRatios, options);
}
