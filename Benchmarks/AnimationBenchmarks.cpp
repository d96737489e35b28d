// Clip sampling: 1,000 streamed curves of 30 Hermite segments each, sampled forward at 60
// times over their second (one playback of the clip at 60 frames per second), curves per
// second, beside the engine's keyframed AnimationCurve::Evaluate over the same keys (each
// curve with its own segment cache, as a playing clip keeps them). Controller constant
// loading: the streamed read of a controller constant of about 1 MB into a fresh blob (its
// image size reserved, as a controller asset reads it) through blocks of the size serialized
// files are read in, MB/s, beside copying the same bytes; also through the byte-array
// reader's 256-byte blocks.
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"
#include "Runtime/Math/AnimationCurve.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace animationbenchmarks_detail
{
constexpr int kCurves = 1000;
constexpr int kKeys = 31; // 30 segments over one second
constexpr int kSamples = 60;

float Bits(uint32_t word)
{
    float value;
    std::memcpy(&value, &word, 4);
    return value;
}
uint32_t Word(float value)
{
    uint32_t word;
    std::memcpy(&word, &value, 4);
    return word;
}

// Key k of curve c: a smooth value and slope.
Keyframe KeyOf(int c, int k)
{
    const float time = static_cast<float>(k) / static_cast<float>(kKeys - 1);
    const float phase = 0.37f * static_cast<float>(c);
    return Keyframe(time, std::sin(6.0f * time + phase), 6.0f * std::cos(6.0f * time + phase), 6.0f * std::cos(6.0f * time + phase));
}

std::vector<AnimationCurve> MakeCurves()
{
    std::vector<AnimationCurve> curves(kCurves);
    for (int c = 0; c < kCurves; ++c)
    {
        std::vector<Keyframe> keys;
        for (int k = 0; k < kKeys; ++k)
            keys.push_back(KeyOf(c, k));
        curves[c].Assign(keys.data(), keys.data() + keys.size());
    }
    return curves;
}

// The same segments baked as the streamed key stream: at each key's time one frame holding
// every curve's cubic from that key to the next ((a·x + b)·x + c)·x + d.
struct StreamedClipData
{
    std::vector<uint32_t> words;
    vudarav::Clip clip;
};

void MakeStream(StreamedClipData& data)
{
    for (int k = 0; k + 1 < kKeys; ++k)
    {
        data.words.push_back(Word(KeyOf(0, k).time));
        data.words.push_back(kCurves);
        for (int c = 0; c < kCurves; ++c)
        {
            const Keyframe a = KeyOf(c, k), b = KeyOf(c, k + 1);
            const float dt = b.time - a.time;
            const float slope = (b.value - a.value) / dt;
            const float m0 = a.outSlope, m1 = b.inSlope;
            data.words.push_back(static_cast<uint32_t>(c));
            data.words.push_back(Word((m0 + m1 - 2.0f * slope) / (dt * dt)));
            data.words.push_back(Word((3.0f * slope - 2.0f * m0 - m1) / dt));
            data.words.push_back(Word(m0));
            data.words.push_back(Word(a.value));
        }
    }
    data.clip.m_StreamedClip.m_DataCount = static_cast<uint32_t>(data.words.size());
    data.clip.m_StreamedClip.data.Set(data.words.data());
    data.clip.m_StreamedClip.curveCount = kCurves;
}

float SampleTime(int i)
{
    return static_cast<float>(i) / static_cast<float>(kSamples);
}
} // namespace animationbenchmarks_detail

using namespace animationbenchmarks_detail;

static void BM_StreamedClipSampling(benchmark::State& state)
{
    StreamedClipData data;
    MakeStream(data);
    vudarav::memory::VudaravAllocator allocator(kMemAnimation);
    vudarav::ClipMemory* memory = vudarav::CreateClipMemory(data.clip, kCurves, allocator);
    vudarav::ClipOutput* output = vudarav::CreateClipOutput(data.clip, allocator);
    for (auto _ : state)
    {
        for (int i = 0; i < kSamples; ++i)
        {
            vudarav::EvaluateClip(data.clip, SampleTime(i), *memory, *output);
            benchmark::DoNotOptimize(output->m_Values);
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves * kSamples);
    // The two forms agree where both are defined.
    std::vector<AnimationCurve> curves = MakeCurves();
    vudarav::EvaluateClip(data.clip, 0.5f, *memory, *output);
    if (std::fabs(output->m_Values[7] - curves[7].Evaluate(0.5f)) > 1e-3f)
        state.SkipWithError("the streamed clip and the curves disagree");
    vudarav::DestroyClipOutput(output, allocator);
    vudarav::DestroyClipMemory(memory, allocator);
}
BENCHMARK(BM_StreamedClipSampling)->Name("ClipSampling/ours");

static void BM_AnimationCurveSampling(benchmark::State& state)
{
    const std::vector<AnimationCurve> curves = MakeCurves();
    std::vector<AnimationCurve::Cache> caches(kCurves);
    std::vector<float> values(kCurves);
    for (auto _ : state)
    {
        for (int i = 0; i < kSamples; ++i)
        {
            const float time = SampleTime(i);
            for (int c = 0; c < kCurves; ++c)
                values[c] = curves[c].Evaluate(time, &caches[c]);
            benchmark::DoNotOptimize(values.data());
            benchmark::ClobberMemory();
        }
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurves * kSamples);
}
BENCHMARK(BM_AnimationCurveSampling)->Name("ClipSampling/peer");

namespace animationbenchmarks_detail
{
// A controller of one machine with 1,000 states, each with four conditional transitions and
// a 1D blend tree of eight clips: about 1 MB in its stored form.
struct StoredController
{
    dynamic_array<uint8_t> bytes{ kMemTempAlloc };
    size_t imageSize = 0;
};

const StoredController& GetStoredController()
{
    static const StoredController stored = [] {
        using namespace vudarav::animtest;
        StoredController out;
        vudarav::memory::ChainedAllocator allocator(1 << 20);
        MachineDesc machine;
        const uint32_t kParameter = 0x51ED, kTrigger = 0x7A66;
        for (uint32_t s = 0; s < 1000; ++s)
        {
            StateDesc state;
            state.nameID = 1000 + s;
            for (uint32_t t = 0; t < 4; ++t)
            {
                TransitionDesc transition;
                transition.destination = (s + t + 1) % 1000;
                transition.conditions = { MakeCondition(vudarav::kConditionModeGreater, kParameter, 0.25f * float(t), allocator),
                                          MakeCondition(vudarav::kConditionModeIf, kTrigger, 0.0f, allocator) };
                state.transitions.push_back(transition);
            }
            state.tree = Make1DTree(kParameter, { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.6f, 0.7f }, { 0, 1, 2, 3, 4, 5, 6, 7 }, allocator);
            machine.states.push_back(state);
        }
        vudarav::ControllerConstant* constant =
            MakeController(machine, { { kParameter, vudarav::kFloatType }, { kTrigger, vudarav::kTriggerType } }, allocator);
        TypeTree tree;
        StoreBlob(*constant, tree, out.bytes, allocator);
        // The image a read builds: what a controller stores as m_ControllerSize.
        vudarav::memory::ChainedAllocator measure(64 << 20);
        vudarav::ControllerConstant* read = measure.Construct<vudarav::ControllerConstant>();
        const uint8_t* before = reinterpret_cast<const uint8_t*>(read);
        LoadBlobStreamed(*read, out.bytes, measure);
        out.imageSize = static_cast<size_t>(reinterpret_cast<const uint8_t*>(measure.Allocate(1, 1)) - before);
        return out;
    }();
    return stored;
}

// The stored bytes as the source of a streamed read in blocks of blockSize: the size a
// serialized file is read in (7,168 bytes), or the byte-array reader's 256.
struct BlockSource
{
    BlockSource(dynamic_array<uint8_t>& bytes, size_t blockSize)
    {
        for (size_t start = 0; start <= bytes.size(); start += blockSize)
            blocks.push_back(bytes.data() + start);
        reader.reset(new MemoryCacherReadBlocks(blocks.data(), bytes.size(), blockSize));
    }
    std::vector<uint8_t*> blocks;
    std::unique_ptr<MemoryCacherReadBlocks> reader;
};

void ReadController(vudarav::ControllerConstant& constant, CacheReaderBase& source, size_t size, vudarav::memory::Allocator& allocator)
{
    StreamedReadTransfer transfer(0);
    transfer.GetStream().Init(source, 0, size);
    vudarav::TransferBlob(transfer, constant, "Base", allocator);
    transfer.GetStream().End();
}

constexpr size_t kFileBlockSize = 7168;
} // namespace animationbenchmarks_detail

static void BM_ControllerConstantRead(benchmark::State& state)
{
    const StoredController& stored = GetStoredController();
    dynamic_array<uint8_t> bytes(kMemTempAlloc);
    bytes.assign(stored.bytes.begin(), stored.bytes.end());
    const size_t blockSize = static_cast<size_t>(state.range(0));
    std::unique_ptr<MemoryCacheReader> memoryReader;
    std::unique_ptr<BlockSource> blockSource;
    CacheReaderBase* source = nullptr;
    if (blockSize == kMemoryCacheBlockSize)
        source = (memoryReader = std::make_unique<MemoryCacheReader>(bytes)).get();
    else
        source = (blockSource = std::make_unique<BlockSource>(bytes, blockSize))->reader.get();
    uint32_t layers = 0;
    for (auto _ : state)
    {
        vudarav::memory::ChainedAllocator allocator(4096);
        allocator.Reserve(stored.imageSize);
        vudarav::ControllerConstant* constant = allocator.Construct<vudarav::ControllerConstant>();
        ReadController(*constant, *source, bytes.size(), allocator);
        layers += constant->m_LayerCount;
        benchmark::DoNotOptimize(constant);
        if (allocator.GetBlockCount() != 1)
            state.SkipWithError("the reserved image did not hold the constant");
    }
    benchmark::DoNotOptimize(layers);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes.size()));
    state.counters["stored_bytes"] = static_cast<double>(bytes.size());
    state.counters["image_bytes"] = static_cast<double>(stored.imageSize);
}
// As a serialized file is read; the second run through the byte-array reader's small blocks.
BENCHMARK(BM_ControllerConstantRead)->Name("ControllerConstantRead/ours")->Arg(kFileBlockSize)->ArgName("block");
BENCHMARK(BM_ControllerConstantRead)->Name("ControllerConstantRead/memory-reader")->Arg(kMemoryCacheBlockSize)->ArgName("block");

static void BM_ControllerConstantCopy(benchmark::State& state)
{
    const StoredController& stored = GetStoredController();
    for (auto _ : state)
    {
        // A fresh block each time, as the read takes one.
        void* block = AllocateMemory(stored.bytes.size(), 16, kMemAnimation, 0, __FILE__, __LINE__);
        std::memcpy(block, stored.bytes.data(), stored.bytes.size());
        benchmark::DoNotOptimize(block);
        benchmark::ClobberMemory();
        FreeMemory(block, kMemAnimation);
    }
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
}
BENCHMARK(BM_ControllerConstantCopy)->Name("ControllerConstantRead/peer");

namespace animationbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    struct Pair
    {
        const char* name;
        const char* ours; // the run that stands for ours
        const char* target;
    };
    for (const Pair& pair : { Pair{ "ClipSampling", "/ours", "within 1.5" }, Pair{ "ControllerConstantRead", "/ours/block:7168", "within 4" } })
    {
        const double ours = reporter.Time(std::string(pair.name) + pair.ours);
        const double peer = reporter.Time(std::string(pair.name) + "/peer");
        if (ours > 0 && peer > 0)
            std::printf("%-28s %8.2f   (target %s)\n", pair.name, ours / peer, pair.target);
    }
}
} // namespace animationbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, animationbenchmarks_detail::PrintRatios);
}
