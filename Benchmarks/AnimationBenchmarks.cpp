// Clip sampling: 1,000 streamed curves of 30 Hermite segments each, sampled forward at 60
// times over their second (one playback of the clip at 60 frames per second), curves per
// second, beside the engine's keyframed AnimationCurve::Evaluate over the same keys (each
// curve with its own segment cache, as a playing clip keeps them). Controller constant
// loading: the streamed read of a controller constant of about 1 MB into a fresh blob (its
// image size reserved, as a controller asset reads it) through blocks of the size serialized
// files are read in, MB/s, beside copying the same bytes; also through the byte-array
// reader's 256-byte blocks. Animator frame: one frame of 200 animators, each playing the
// two-state controller of the content's cube over clips of 10 curves (two positions and a
// rotation of its children), through the director's rows (prepare, evaluate, write) on the job
// system with 4 workers, beside a plain loop on one thread that evaluates the same 10 curves
// per animator with AnimationCurve::Evaluate and sets the transforms (no state machines,
// bindings or jobs: hence the margin).
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Director/DirectorManager.h"
#include "Runtime/Animation/Testing/AnimatorAssetBuilders.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"
#include "Runtime/Math/AnimationCurve.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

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
constexpr int kAnimators = 200;
constexpr int kWorkers = 4;
const char* const kChildren[3] = { "C0", "C1", "C2" };

// The 10 curves of a state's clip: positions of C0 and C1 (3 each) and C2's rotation (4), each
// linear from its start to its end value over a looping second.
std::vector<animatortest::CurveDesc> StateCurves(float offset)
{
    using animatortest::Hash;
    using animatortest::TransformCurve;
    const float half = 0.70710678f;
    return { TransformCurve(Hash("C0"), 1, { offset, 0.0f, 0.0f }, { offset + 1.0f, 0.5f, 0.0f }),
             TransformCurve(Hash("C1"), 1, { 0.0f, offset, 0.0f }, { 0.25f, offset + 1.0f, 0.5f }),
             TransformCurve(Hash("C2"), 2, { 0.0f, 0.0f, 0.0f, 1.0f }, { 0.0f, half, 0.0f, half }) };
}

double s_Clock = 0.0;
double Clock() { return s_Clock; }

struct AnimatorScene
{
    TimeManager* time = nullptr;
    std::vector<GameObject*> objects;
    std::vector<Transform*> children; // 3 per animator
};

AnimatorScene& Scene()
{
    static AnimatorScene scene = [] {
        AnimatorScene made;
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses); // the Animator's base classes
    AddClassRegistrationFunction(&RegisterAnimationClasses);
        InitializeObjectModel();
        SetElapsedSecondsFunction(&Clock);
        made.time = new TimeManager(kMemDefault);
        made.time->ResetToDefaults();
        SetGameManager(kTimeManagerSlot, made.time);
        CreateDirectorManager();
        AnimationModuleStartup();
        // The animators prepare and evaluate on the job system, as the player runs them.
        if (!HasJobQueue())
            CreateJobQueue("Animator benchmark jobs", "Worker Thread", kWorkers);
        AnimationClip* idle = Object::Produce<AnimationClip>();
        animatortest::BuildClip(*idle, StateCurves(0.0f), 1.0f, true);
        AnimationClip* moved = Object::Produce<AnimationClip>();
        animatortest::BuildClip(*moved, StateCurves(1.5f), 1.0f, true);
        AnimatorController* controller = Object::Produce<AnimatorController>();
        animatortest::BuildTwoStateController(*controller, idle, moved, true);
        controller->AwakeAfterLoad(0);
        for (int i = 0; i < kAnimators; ++i)
        {
            GameObject* go = CreateGameObject("Animated", "Transform", nullptr);
            for (const char* name : kChildren)
            {
                GameObject* child = CreateGameObject(name, "Transform", nullptr);
                child->GetTransform().SetParent(&go->GetTransform(), kSetParentKeepLocal);
                made.children.push_back(&child->GetTransform());
            }
            Animator* animator = static_cast<Animator*>(AddComponent(*go, Animator::GetTypeStatic()));
            animator->SetRuntimeAnimatorController(controller);
            made.objects.push_back(go);
        }
        return made;
    }();
    return scene;
}

// One frame: the clock 1/60 s on, the time manager's update, then the director's rows.
void AnimatorFrame(AnimatorScene& scene)
{
    s_Clock += 1.0 / 60.0;
    scene.time->Update();
    DirectorManager& director = *GetDirectorManager();
    director.SampleGameClock();
    for (int row = 2; row < DirectorManager::kRowCount; ++row)
        director.RunRow(row);
}
} // namespace animationbenchmarks_detail

static void BM_AnimatorFrame(benchmark::State& state)
{
    AnimatorScene& scene = Scene();
    for (int i = 0; i < 3; ++i)
        AnimatorFrame(scene); // bound, and in Moved
    for (auto _ : state)
    {
        AnimatorFrame(scene);
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAnimators);
    if (scene.children[0]->GetLocalPosition().x < 1.5f)
        state.SkipWithError("the animators did not reach their Moved state");
}
BENCHMARK(BM_AnimatorFrame)->Name("AnimatorFrame/ours");

static void BM_AnimatorFramePeer(benchmark::State& state)
{
    AnimatorScene& scene = Scene();
    // The Moved clip's 10 curves as keyframed curves, one set per animator.
    const std::vector<animatortest::CurveDesc> descs = StateCurves(1.5f);
    std::vector<AnimationCurve> curves;
    for (int a = 0; a < kAnimators; ++a)
        for (const animatortest::CurveDesc& d : descs)
            for (size_t v = 0; v < d.from.size(); ++v)
            {
                const float slope = d.to[v] - d.from[v];
                const Keyframe keys[2] = { Keyframe(0.0f, d.from[v], slope, slope), Keyframe(1.0f, d.to[v], slope, slope) };
                curves.emplace_back();
                curves.back().Assign(keys, keys + 2);
            }
    std::vector<AnimationCurve::Cache> caches(curves.size());
    float time = 0.0f;
    for (auto _ : state)
    {
        time = std::fmod(time + 1.0f / 60.0f, 1.0f);
        for (int a = 0; a < kAnimators; ++a)
        {
            float v[10];
            for (int c = 0; c < 10; ++c)
                v[c] = curves[size_t(a) * 10 + size_t(c)].Evaluate(time, &caches[size_t(a) * 10 + size_t(c)]);
            Transform* const* t = &scene.children[size_t(a) * 3];
            t[0]->SetLocalPosition(Vector3f(v[0], v[1], v[2]));
            t[1]->SetLocalPosition(Vector3f(v[3], v[4], v[5]));
            t[2]->SetLocalRotation(Normalize(Quaternionf(v[6], v[7], v[8], v[9])));
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAnimators);
}
BENCHMARK(BM_AnimatorFramePeer)->Name("AnimatorFrame/peer");

namespace animationbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    struct Pair
    {
        const char* name;
        const char* ours; // the run that stands for ours
        double target;    // at most this many times the peer's time
        const char* line; // the target line's name
    };
    for (const Pair& pair : { Pair{ "ClipSampling", "/ours", 1.5, "clip sampling against curve evaluation" },
                              Pair{ "ControllerConstantRead", "/ours/block:7168", 4.0, "controller read against a 1 MB memcpy (the peer does less)" },
                              Pair{ "AnimatorFrame", "/ours", 3.0, "Animator frame against curves set on transforms (the peer does less)" } })
    {
        const double ours = reporter.Time(std::string(pair.name) + pair.ours);
        const double peer = reporter.Time(std::string(pair.name) + "/peer");
        if (ours > 0 && peer > 0)
        {
            std::printf("%-28s %8.2f   (target within %.1f)\n", pair.name, ours / peer, pair.target);
            PrintTarget(pair.line, ours / peer, TargetSense::kAtMost, pair.target);
        }
    }
}
} // namespace animationbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, animationbenchmarks_detail::PrintRatios);
}
