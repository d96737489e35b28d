// Clip sampling: 1,000 streamed curves of 30 Hermite segments each, sampled forward at 60
// times over their second (one playback of the clip at 60 frames per second), curves per
// second, beside the engine's keyframed AnimationCurve::Evaluate over the same keys (each
// curve with its own segment cache, as a playing clip keeps them). Controller constant
// loading: the streamed read of a controller constant of about 1 MB into a fresh blob (its
// image size reserved, as a controller asset reads it) through blocks of the size serialized
// files are read in, MB/s, beside a plain hand-written reader of the same fields from one
// buffer into the same allocator (and, doing less, copying the same bytes); also through the
// byte-array reader's 256-byte blocks. Animator frame: one frame of 200 animators, each
// playing the two-state controller of the content's cube over clips of 10 curves (two
// positions and a rotation of its children), through the director's rows (prepare, evaluate,
// write) on the job system with 4 workers, beside a hand-written animator on one thread that
// steps the same state machine read from the same controller (its trigger transitions and
// cross-fades), weighs the same blend trees, evaluates the same curves with
// AnimationCurve::Evaluate, blends them and sets the same transforms; and beside the plain
// loop that only evaluates the playing clip's curves and sets the transforms (no state
// machine, tree, bindings or jobs: it does less).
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
// A plain reader of the same stored fields, written out by hand: each record's fields in
// their stored order from one contiguous buffer (4-byte values, one-byte bools, 4-byte
// alignment where the record aligns, arrays as a count and their elements, a pointer's
// target in place), each array and target allocated from the same blob allocator. It reads
// no type tree, versions or blocks: the bytes are at hand and known to be this build's.
using vudarav::float4;

class PlainControllerReader
{
public:
    PlainControllerReader(const uint8_t* bytes, size_t size, vudarav::memory::Allocator& allocator)
        : m_Begin(bytes), m_At(bytes), m_End(bytes + size), m_Allocator(allocator) {}

    bool Read(vudarav::ControllerConstant& c)
    {
        PointerArray(c.m_LayerCount, c.m_LayerArray, [this](vudarav::LayerConstant& l) { Layer(l); });
        PointerArray(c.m_StateMachineCount, c.m_StateMachineArray, [this](vudarav::StateMachineConstant& m) { Machine(m); });
        Pointer(c.m_Values, [this](vudarav::ValueArrayConstant& v) {
            RecordArray(v.m_Count, v.m_ValueArray, [this](vudarav::ValueConstant& e) {
                e.m_ID = U32();
                e.m_Type = U32();
                e.m_Index = U32();
            });
        });
        Pointer(c.m_DefaultValues, [this](vudarav::ValueArray& v) {
            Float3Array(v.m_PositionCount, v.m_PositionValues);
            RecordArray(v.m_QuaternionCount, v.m_QuaternionValues, [this](float4& q) { q = Float4(); });
            Float3Array(v.m_ScaleCount, v.m_ScaleValues);
            WordArray(v.m_FloatCount, v.m_FloatValues);
            WordArray(v.m_IntCount, v.m_IntValues);
            RecordArray(v.m_BoolCount, v.m_BoolValues, [this](bool& b) { b = Bool(); });
            Align(); // an array of bytes ends at the next 4-byte boundary
        });
        return m_Ok && m_At == m_End;
    }

private:
    uint32_t U32()
    {
        uint32_t value = 0;
        if (m_End - m_At < 4)
            m_Ok = false;
        else
        {
            std::memcpy(&value, m_At, 4);
            m_At += 4;
        }
        return value;
    }
    float F32() { return Bits(U32()); }
    int32_t I32() { return static_cast<int32_t>(U32()); }
    bool Bool()
    {
        if (m_At >= m_End)
        {
            m_Ok = false;
            return false;
        }
        return *m_At++ != 0;
    }
    void Align() { m_At = m_Begin + ((static_cast<size_t>(m_At - m_Begin) + 3) & ~size_t(3)); }
    float4 Float4()
    {
        const float x = F32(), y = F32(), z = F32(), w = F32();
        return float4(x, y, z, w);
    }
    Vector2f Vector2()
    {
        const float x = F32(), y = F32();
        return Vector2f(x, y);
    }
    // A count, bounded by the bytes left (each element takes at least four).
    uint32_t Count()
    {
        const uint32_t count = U32();
        if (count > static_cast<size_t>(m_End - m_At) / 4 + 1)
        {
            m_Ok = false;
            return 0;
        }
        return count;
    }

    template<class T, class F>
    void RecordArray(uint32_t& count, vudarav::OffsetPtr<T>& data, F&& read)
    {
        count = Count();
        if (count == 0)
            return data.Set(nullptr);
        T* elements = m_Allocator.template ConstructArray<T>(count);
        data.Set(elements);
        for (uint32_t i = 0; i < count; ++i)
            read(elements[i]);
    }
    template<class T>
    void WordArray(uint32_t& count, vudarav::OffsetPtr<T>& data)
    {
        RecordArray(count, data, [this](T& value) {
            const uint32_t word = U32();
            std::memcpy(&value, &word, 4);
        });
    }
    void Float3Array(uint32_t& count, vudarav::OffsetPtr<float4>& data)
    {
        RecordArray(count, data, [this](float4& value) {
            const float x = F32(), y = F32(), z = F32();
            value = float4(x, y, z, 0.0f);
        });
    }
    template<class T, class F>
    void PointerArray(uint32_t& count, vudarav::OffsetPtr<vudarav::OffsetPtr<T>>& data, F&& read)
    {
        count = Count();
        if (count == 0)
            return data.Set(nullptr);
        vudarav::OffsetPtr<T>* pointers = m_Allocator.template ConstructArray<vudarav::OffsetPtr<T>>(count);
        T* targets = m_Allocator.template ConstructArray<T>(count);
        data.Set(pointers);
        for (uint32_t i = 0; i < count; ++i)
        {
            pointers[i].Set(targets + i);
            read(targets[i]);
        }
    }
    template<class T, class F>
    void Pointer(vudarav::OffsetPtr<T>& pointer, F&& read)
    {
        T* target = m_Allocator.template Construct<T>();
        pointer.Set(target);
        read(*target);
    }

    void Condition(vudarav::ConditionConstant& c)
    {
        c.m_ConditionMode = U32();
        c.m_EventID = U32();
        c.m_EventThreshold = F32();
        c.m_ExitTime = F32();
    }
    void Transition(vudarav::TransitionConstant& t)
    {
        PointerArray(t.m_ConditionCount, t.m_ConditionConstantArray, [this](vudarav::ConditionConstant& c) { Condition(c); });
        t.m_DestinationState = U32();
        t.m_FullPathID = U32();
        t.m_ID = U32();
        t.m_UserID = U32();
        t.m_TransitionDuration = F32();
        t.m_TransitionOffset = F32();
        t.m_ExitTime = F32();
        t.m_HasExitTime = Bool();
        t.m_HasFixedDuration = Bool();
        Align();
        t.m_InterruptionSource = I32();
        t.m_OrderedInterruption = Bool();
        t.m_CanTransitionToSelf = Bool();
        Align();
    }
    void Node(vudarav::BlendTreeNodeConstant& n)
    {
        n.m_BlendType = U32();
        n.m_BlendEventID = U32();
        n.m_BlendEventYID = U32();
        WordArray(n.m_ChildCount, n.m_ChildIndices);
        Pointer(n.m_Blend1dData, [this](vudarav::Blend1dDataConstant& d) { WordArray(d.m_ChildCount, d.m_ChildThresholdArray); });
        Pointer(n.m_Blend2dData, [this](vudarav::Blend2dDataConstant& d) {
            RecordArray(d.m_ChildCount, d.m_ChildPositionArray, [this](Vector2f& v) { v = Vector2(); });
            WordArray(d.m_ChildMagnitudeCount, d.m_ChildMagnitudeArray);
            RecordArray(d.m_ChildPairVectorCount, d.m_ChildPairVectorArray, [this](Vector2f& v) { v = Vector2(); });
            WordArray(d.m_ChildPairAvgMagInvCount, d.m_ChildPairAvgMagInvArray);
            RecordArray(d.m_ChildNeighborListCount, d.m_ChildNeighborListArray,
                        [this](vudarav::MotionNeighborList& l) { WordArray(l.m_Count, l.m_NeighborArray); });
        });
        Pointer(n.m_BlendDirectData, [this](vudarav::BlendDirectDataConstant& d) {
            WordArray(d.m_ChildCount, d.m_ChildBlendEventIDArray);
            d.m_NormalizedBlendValues = Bool();
            Align();
        });
        n.m_ClipID = U32();
        n.m_Duration = F32();
        n.m_CycleOffset = F32();
        n.m_Mirror = Bool();
        Align();
    }
    void State(vudarav::StateConstant& s)
    {
        PointerArray(s.m_TransitionCount, s.m_TransitionConstantArray, [this](vudarav::TransitionConstant& t) { Transition(t); });
        WordArray(s.m_BlendTreeConstantIndexCount, s.m_BlendTreeConstantIndexArray);
        PointerArray(s.m_BlendTreeCount, s.m_BlendTreeConstantArray, [this](vudarav::BlendTreeConstant& tree) {
            PointerArray(tree.m_NodeCount, tree.m_NodeArray, [this](vudarav::BlendTreeNodeConstant& n) { Node(n); });
        });
        s.m_NameID = U32();
        s.m_PathID = U32();
        s.m_FullPathID = U32();
        s.m_TagID = U32();
        s.m_SpeedParamID = U32();
        s.m_MirrorParamID = U32();
        s.m_CycleOffsetParamID = U32();
        s.m_Speed = F32();
        s.m_CycleOffset = F32();
        s.m_IKOnFeet = Bool();
        s.m_WriteDefaultValues = Bool();
        s.m_Loop = Bool();
        s.m_Mirror = Bool();
        Align();
    }
    void Machine(vudarav::StateMachineConstant& m)
    {
        PointerArray(m.m_StateCount, m.m_StateConstantArray, [this](vudarav::StateConstant& s) { State(s); });
        PointerArray(m.m_AnyStateTransitionCount, m.m_AnyStateTransitionConstantArray, [this](vudarav::TransitionConstant& t) { Transition(t); });
        PointerArray(m.m_SelectorStateCount, m.m_SelectorStateConstantArray, [this](vudarav::SelectorStateConstant& s) {
            PointerArray(s.m_TransitionCount, s.m_TransitionConstantArray, [this](vudarav::SelectorTransitionConstant& t) {
                t.m_Destination = U32();
                PointerArray(t.m_ConditionCount, t.m_ConditionConstantArray, [this](vudarav::ConditionConstant& c) { Condition(c); });
            });
            s.m_FullPathID = U32();
            s.m_IsEntry = Bool();
            Align();
        });
        m.m_DefaultState = U32();
        m.m_MotionSetCount = U32();
    }
    void Layer(vudarav::LayerConstant& l)
    {
        l.m_StateMachineIndex = U32();
        l.m_StateMachineMotionSetIndex = U32();
        l.m_BodyMask.word0 = U32();
        l.m_BodyMask.word1 = U32();
        l.m_BodyMask.word2 = U32();
        Pointer(l.m_SkeletonMask, [this](vudarav::SkeletonMask& mask) {
            RecordArray(mask.m_Count, mask.m_Data, [this](vudarav::SkeletonMaskElement& e) {
                e.m_PathHash = U32();
                e.m_Weight = F32();
            });
        });
        l.m_Binding = U32();
        l.m_LayerBlendingMode = I32();
        l.m_DefaultWeight = F32();
        l.m_IKPass = Bool();
        l.m_SyncedLayerAffectsTiming = Bool();
        Align();
    }

    const uint8_t* m_Begin;
    const uint8_t* m_At;
    const uint8_t* m_End;
    vudarav::memory::Allocator& m_Allocator;
    bool m_Ok = true;
};
} // namespace animationbenchmarks_detail

static void BM_ControllerConstantPlainRead(benchmark::State& state)
{
    const StoredController& stored = GetStoredController();
    uint32_t layers = 0;
    for (auto _ : state)
    {
        vudarav::memory::ChainedAllocator allocator(4096);
        allocator.Reserve(stored.imageSize);
        vudarav::ControllerConstant* constant = allocator.Construct<vudarav::ControllerConstant>();
        PlainControllerReader reader(stored.bytes.data(), stored.bytes.size(), allocator);
        if (!reader.Read(*constant))
            state.SkipWithError("the plain reader did not read the stored controller to its end");
        layers += constant->m_LayerCount;
        benchmark::DoNotOptimize(constant);
    }
    benchmark::DoNotOptimize(layers);
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(stored.bytes.size()));
    // What it read is what was stored: written back, the same bytes.
    vudarav::memory::ChainedAllocator allocator(4096);
    allocator.Reserve(stored.imageSize);
    vudarav::ControllerConstant* constant = allocator.Construct<vudarav::ControllerConstant>();
    PlainControllerReader(stored.bytes.data(), stored.bytes.size(), allocator).Read(*constant);
    dynamic_array<uint8_t> again(kMemTempAlloc);
    TypeTree tree;
    vudarav::animtest::StoreBlob(*constant, tree, again, allocator);
    if (again.size() != stored.bytes.size() || std::memcmp(again.data(), stored.bytes.data(), again.size()) != 0)
        state.SkipWithError("the plain reader's constant does not store back to the same bytes");
}
BENCHMARK(BM_ControllerConstantPlainRead)->Name("ControllerConstantRead/fair-peer");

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
    AnimatorController* controller = nullptr;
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
        made.controller = controller;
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
// A hand-written animator in plain C++ of the same controller: the states, their trigger
// transitions (all conditions met, the triggers they read consumed, a cross-fade of the
// transition's duration), each state's blend tree (leaves and 1D nodes), read once from the
// controller's own constant; each frame the machine steps, the trees give their clips'
// weights, each clip's curves are evaluated at the state's time (looping) and blended (the
// rotation by the shorter way), and the result is set on the same three transforms per
// animator. On one thread: it has no jobs to hand out.
namespace fairpeer
{
struct Condition
{
    uint32_t mode;
    int parameter; // index into the animator's values
    float threshold;
};
struct Transition
{
    int destination;
    float duration;
    std::vector<Condition> conditions;
};
struct TreeNode
{
    int clip = -1; // a leaf's clip, -1 for a 1D node
    int parameter = -1;
    std::vector<int> children;
    std::vector<float> thresholds;
};
struct State
{
    float speed = 1.0f;
    std::vector<Transition> transitions;
    std::vector<TreeNode> tree; // node 0 the root
};
struct Clip
{
    float length = 1.0f;
    bool loop = true;
    std::vector<AnimationCurve> curves; // 10: two positions and a rotation
};
struct Machine
{
    std::vector<State> states;
    std::vector<Clip> clips;
    std::vector<float> defaults; // one value per parameter (a trigger or bool: 0 or 1)
    int defaultState = 0;
    bool supported = true; // false: a tree node of a kind the peer does not weigh
};
struct Animator
{
    int state = 0;
    float stateTime = 0.0f;
    int next = -1; // the cross-fade's destination, or -1
    float nextTime = 0.0f;
    float fade = 0.0f;
    float fadeDuration = 0.0f;
    std::vector<float> values;
    std::vector<AnimationCurve::Cache> caches; // per clip and curve
    Transform* transforms[3] = {};
};

Machine ReadMachine(const vudarav::ControllerConstant& constant, const std::vector<animatortest::CurveDesc> (&clips)[2])
{
    Machine machine;
    const vudarav::ValueArrayConstant& values = *constant.m_Values;
    auto parameterIndex = [&](uint32_t id) {
        for (uint32_t v = 0; v < values.m_Count; ++v)
            if (values.m_ValueArray[v].m_ID == id)
                return int(v);
        return -1;
    };
    for (uint32_t v = 0; v < values.m_Count; ++v)
    {
        const vudarav::ValueConstant& value = values.m_ValueArray[v];
        const bool isBool = value.m_Type == vudarav::kTriggerType || value.m_Type == vudarav::kBoolType;
        machine.defaults.push_back(isBool ? (constant.m_DefaultValues->m_BoolValues[value.m_Index] ? 1.0f : 0.0f)
                                          : constant.m_DefaultValues->m_FloatValues[value.m_Index]);
    }
    const vudarav::StateMachineConstant& sm = *constant.m_StateMachineArray[0];
    machine.defaultState = int(sm.m_DefaultState);
    for (uint32_t s = 0; s < sm.m_StateCount; ++s)
    {
        const vudarav::StateConstant& from = *sm.m_StateConstantArray[s];
        State state;
        state.speed = from.m_Speed;
        for (uint32_t t = 0; t < from.m_TransitionCount; ++t)
        {
            const vudarav::TransitionConstant& tc = *from.m_TransitionConstantArray[t];
            Transition transition{ int(tc.m_DestinationState), tc.m_TransitionDuration, {} };
            for (uint32_t c = 0; c < tc.m_ConditionCount; ++c)
            {
                const vudarav::ConditionConstant& cc = *tc.m_ConditionConstantArray[c];
                transition.conditions.push_back({ cc.m_ConditionMode, parameterIndex(cc.m_EventID), cc.m_EventThreshold });
            }
            state.transitions.push_back(transition);
        }
        const vudarav::BlendTreeConstant& tree = *from.m_BlendTreeConstantArray[0];
        for (uint32_t n = 0; n < tree.m_NodeCount; ++n)
        {
            const vudarav::BlendTreeNodeConstant& nc = *tree.m_NodeArray[n];
            TreeNode node;
            if (nc.IsLeaf())
                node.clip = int(nc.m_ClipID);
            else
            {
                if (nc.m_BlendType != vudarav::kBlend1D)
                    machine.supported = false; // the peer weighs leaves and 1D nodes only
                node.parameter = parameterIndex(nc.m_BlendEventID);
                for (uint32_t c = 0; c < nc.m_ChildCount; ++c)
                {
                    node.children.push_back(int(nc.m_ChildIndices[c]));
                    node.thresholds.push_back(nc.m_Blend1dData->m_ChildThresholdArray[c]);
                }
            }
            state.tree.push_back(node);
        }
        machine.states.push_back(state);
    }
    // The clips' curves as keyframed curves: linear from their start to their end value.
    for (const std::vector<animatortest::CurveDesc>& descs : clips)
    {
        Clip clip;
        for (const animatortest::CurveDesc& d : descs)
            for (size_t v = 0; v < d.from.size(); ++v)
            {
                const float slope = d.to[v] - d.from[v];
                const Keyframe keys[2] = { Keyframe(0.0f, d.from[v], slope, slope), Keyframe(1.0f, d.to[v], slope, slope) };
                clip.curves.emplace_back();
                clip.curves.back().Assign(keys, keys + 2);
            }
        machine.clips.push_back(std::move(clip));
    }
    return machine;
}

bool ConditionHolds(const Condition& c, const std::vector<float>& values)
{
    const float value = values[size_t(c.parameter)];
    switch (c.mode)
    {
        case vudarav::kConditionModeIf: return value != 0.0f;
        case vudarav::kConditionModeIfNot: return value == 0.0f;
        case vudarav::kConditionModeGreater: return value > c.threshold;
        case vudarav::kConditionModeLess: return value < c.threshold;
        default: return false;
    }
}

// The clips a state's tree weighs, scaled by weight, appended to out (clip, weight).
struct Weighted
{
    int clip;
    float weight;
};
void WeighTree(const State& state, int node, float weight, const std::vector<float>& values, Weighted* out, int& count)
{
    const TreeNode& n = state.tree[size_t(node)];
    if (n.clip >= 0)
    {
        out[count++] = { n.clip, weight };
        return;
    }
    const float x = values[size_t(n.parameter)];
    const size_t last = n.thresholds.size() - 1;
    if (x <= n.thresholds[0])
        return WeighTree(state, n.children[0], weight, values, out, count);
    if (x >= n.thresholds[last])
        return WeighTree(state, n.children[last], weight, values, out, count);
    size_t i = 0;
    while (x > n.thresholds[i + 1])
        ++i;
    const float t = (x - n.thresholds[i]) / (n.thresholds[i + 1] - n.thresholds[i]);
    WeighTree(state, n.children[i], weight * (1.0f - t), values, out, count);
    WeighTree(state, n.children[i + 1], weight * t, values, out, count);
}

void StepMachine(const Machine& machine, Animator& a, float dt)
{
    if (a.next < 0)
        for (const Transition& transition : machine.states[size_t(a.state)].transitions)
        {
            bool holds = true;
            for (const Condition& c : transition.conditions)
                holds = holds && ConditionHolds(c, a.values);
            if (!holds)
                continue;
            for (const Condition& c : transition.conditions)
                if (c.mode == vudarav::kConditionModeIf)
                    a.values[size_t(c.parameter)] = 0.0f; // a trigger is consumed
            if (transition.duration <= 0.0f)
            {
                a.state = transition.destination;
                a.stateTime = 0.0f;
            }
            else
            {
                a.next = transition.destination;
                a.nextTime = a.fade = 0.0f;
                a.fadeDuration = transition.duration;
            }
            break;
        }
    a.stateTime += dt * machine.states[size_t(a.state)].speed;
    if (a.next >= 0)
    {
        a.nextTime += dt * machine.states[size_t(a.next)].speed;
        a.fade += dt;
        if (a.fade >= a.fadeDuration)
        {
            a.state = a.next;
            a.stateTime = a.nextTime;
            a.next = -1;
        }
    }
}

void EvaluateAnimator(const Machine& machine, Animator& a)
{
    Weighted weighted[32];
    int count = 0;
    const float fadeWeight = a.next >= 0 ? a.fade / a.fadeDuration : 0.0f;
    WeighTree(machine.states[size_t(a.state)], 0, 1.0f - fadeWeight, a.values, weighted, count);
    const int fromCount = count;
    if (a.next >= 0)
        WeighTree(machine.states[size_t(a.next)], 0, fadeWeight, a.values, weighted, count);
    float out[10] = {};
    for (int w = 0; w < count; ++w)
    {
        const Clip& clip = machine.clips[size_t(weighted[w].clip)];
        const float stateTime = w < fromCount ? a.stateTime : a.nextTime;
        const float time = clip.loop ? std::fmod(stateTime, clip.length) : std::min(stateTime, clip.length);
        AnimationCurve::Cache* caches = &a.caches[size_t(weighted[w].clip) * 10];
        float v[10];
        for (int c = 0; c < 10; ++c)
            v[c] = clip.curves[size_t(c)].Evaluate(time, &caches[c]);
        const float weight = weighted[w].weight;
        for (int c = 0; c < 6; ++c)
            out[c] += weight * v[c];
        const float dot = out[6] * v[6] + out[7] * v[7] + out[8] * v[8] + out[9] * v[9];
        const float signed_ = dot < 0.0f ? -weight : weight;
        for (int c = 6; c < 10; ++c)
            out[c] += signed_ * v[c];
    }
    a.transforms[0]->SetLocalPosition(Vector3f(out[0], out[1], out[2]));
    a.transforms[1]->SetLocalPosition(Vector3f(out[3], out[4], out[5]));
    a.transforms[2]->SetLocalRotation(Normalize(Quaternionf(out[6], out[7], out[8], out[9])));
}
} // namespace fairpeer
} // namespace animationbenchmarks_detail

static void BM_AnimatorFrameFairPeer(benchmark::State& state)
{
    namespace fp = animationbenchmarks_detail::fairpeer;
    AnimatorScene& scene = Scene();
    const std::vector<animatortest::CurveDesc> clips[2] = { StateCurves(0.0f), StateCurves(1.5f) };
    const fp::Machine machine = fp::ReadMachine(scene.controller->GetOrCreateControllerConstant(), clips);
    if (!machine.supported)
    {
        state.SkipWithError("the controller has blend tree nodes the peer does not weigh");
        return;
    }
    std::vector<fp::Animator> animators(kAnimators);
    for (int i = 0; i < kAnimators; ++i)
    {
        fp::Animator& a = animators[size_t(i)];
        a.state = machine.defaultState;
        a.values = machine.defaults;
        a.caches.resize(machine.clips.size() * 10);
        for (int t = 0; t < 3; ++t)
            a.transforms[t] = scene.children[size_t(i) * 3 + size_t(t)];
    }
    for (auto _ : state)
    {
        for (fp::Animator& a : animators)
        {
            fp::StepMachine(machine, a, 1.0f / 60.0f);
            fp::EvaluateAnimator(machine, a);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kAnimators);
    if (animators[0].state != 1 || scene.children[0]->GetLocalPosition().x < 1.5f)
        state.SkipWithError("the peer's animators did not reach their Moved state");
}
BENCHMARK(BM_AnimatorFrameFairPeer)->Name("AnimatorFrame/fair-peer");

namespace animationbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time (below 1 is faster):\n");
    struct Pair
    {
        const char* name;
        const char* ours;   // the run that stands for ours
        const char* peer;   // the peer that does the same work
        double target;      // at most this many times the peer's time
        const char* line;   // the target line's name
        const char* lesser; // the older peer that does less, printed beside it (or null)
    };
    for (const Pair& pair :
         { Pair{ "ClipSampling", "/ours", "/peer", 1.5, "clip sampling against curve evaluation", nullptr },
           Pair{ "ControllerConstantRead", "/ours/block:7168", "/fair-peer", 4.0, "controller read against a plain field-by-field reader",
                 "a 1 MB memcpy (does less: reads no fields)" },
           Pair{ "AnimatorFrame", "/ours", "/fair-peer", 3.0, "Animator frame against a hand-written state machine and blend tree",
                 "curves set on transforms (does less: no state machine, tree, binding or jobs)" } })
    {
        const double ours = reporter.Time(std::string(pair.name) + pair.ours);
        const double peer = reporter.Time(std::string(pair.name) + pair.peer);
        if (ours > 0 && peer > 0)
        {
            std::printf("%-28s %8.2f   (target within %.1f)\n", pair.name, ours / peer, pair.target);
            PrintTarget(pair.line, ours / peer, TargetSense::kAtMost, pair.target);
        }
        const double lesser = pair.lesser != nullptr ? reporter.Time(std::string(pair.name) + "/peer") : 0.0;
        if (ours > 0 && lesser > 0)
            std::printf("%-28s %8.2f   against %s\n", "", ours / lesser, pair.lesser);
    }
}
} // namespace animationbenchmarks_detail

int main(int argc, char** argv)
{
    return RunBenchmarkProgram(argc, argv, animationbenchmarks_detail::PrintRatios);
}
