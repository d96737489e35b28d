// The legacy Animation component's two costs on one rig: a root with 64 children, two clips
// that animate every child's position, rotation and scale (192 curves each, on the same 192
// properties, so half of the keys collected while binding are repeats).
// Bind: one `RebuildBindings` (keys collected from both states' clips, each found by path and
// channel, the states' curve arrays rebuilt), beside the floor any binder pays: finding the 64
// children by path once per curve and storing a pointer per curve.
// Sample: one `Sample` of the two states blended on one layer (weights 0.5 each) onto the
// transforms, beside a plain loop evaluating the same curves of both clips, blending them and
// setting the transforms.
#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Objects/AddComponent.h"
#include "Runtime/Objects/GameObjectUtility.h"
#include "Runtime/Objects/ObjectModel.h"
#include "Runtime/PlayerLoop/CorePlayerLoop.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include "Benchmarks/Common/RatioReporter.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

namespace legacyanimationbenchmarks_detail
{
constexpr int kChildren = 64;
// One position, one rotation and one scale curve per child: 64 * 3 = 192.
constexpr int kCurvesPerClip = kChildren * 3;

// The name is also the curve path: the clips' paths and the children made in `TheRig` both come
// from here, so a changed name still resolves from the root.
std::string ChildName(int i) { return "Bone" + std::to_string(i); }

// Position, rotation and scale of every child, linear over one looping second.
AnimationClip* MakeClip(float offset)
{
    AnimationClip* clip = Object::Produce<AnimationClip>();
    clip->SetLegacy(true);
    clip->SetWrapMode(kWrapLoop);
    for (int i = 0; i < kChildren; ++i)
    {
        const core::string path = ChildName(i).c_str();
        // Each of the three curve lists grows by one entry per child, so entry i always belongs to
        // child i. `BM_LegacySamplePeer` indexes the lists that way instead of looking at paths.
        Vector3Curve& position = clip->GetPositionCurves().emplace_back();
        position.path = path;
        position.curve.AddKey(Vector3Keyframe(0.0f, Vector3f(offset, float(i), 0.0f)));
        // Only x depends on the clip: with offset 2 it runs from 2 to 3, while y stays at i and z
        // runs from 0 to 1. The blend check in `BM_LegacySample` is worked out from these keys.
        position.curve.AddKey(Vector3Keyframe(1.0f, Vector3f(offset + 1.0f, float(i), 1.0f)));
        position.curve.SetLinearTangents();
        QuaternionCurve& rotation = clip->GetRotationCurves().emplace_back();
        rotation.path = path;
        rotation.curve.AddKey(QuaternionKeyframe(0.0f, Quaternionf(0.0f, 0.0f, 0.0f, 1.0f)));
        // A quarter turn about Y: the sine and cosine of half of 90 degrees are both 0.7071. The
        // keys ignore the offset, so both clips rotate alike.
        rotation.curve.AddKey(QuaternionKeyframe(1.0f, Quaternionf(0.0f, 0.70710678f, 0.0f, 0.70710678f)));
        rotation.curve.SetLinearTangents();
        Vector3Curve& scale = clip->GetScaleCurves().emplace_back();
        scale.path = path;
        scale.curve.AddKey(Vector3Keyframe(0.0f, Vector3f(1.0f, 1.0f, 1.0f)));
        // With offset 0 the scale stays at 1; with offset 2 its x grows from 1 to 3.
        scale.curve.AddKey(Vector3Keyframe(1.0f, Vector3f(1.0f + offset, 1.0f, 1.0f)));
        scale.curve.SetLinearTangents();
    }
    clip->AwakeAfterLoad(0);
    return clip;
}

// The rig shared by all four benchmarks. `children[i]` is the target of entry i in each curve
// list, and `clips` holds offset 0 first, then offset 2.
struct Rig
{
    GameObject* root = nullptr;
    Animation* animation = nullptr;
    AnimationClip* clips[2] = {};
    std::vector<Transform*> children;
};

Rig& TheRig()
{
    // Built on the first call only. The benchmarks call this ahead of their timed loops, so the
    // set-up is never measured, and changes made to the states carry over from one run to the
    // next.
    static Rig rig = [] {
        Rig made;
        AddClassRegistrationFunction(&RegisterPlayerLoopClasses);
        AddClassRegistrationFunction(&RegisterAnimationClasses);
        InitializeObjectModel();
        made.root = CreateGameObject("Rig", "Transform", nullptr);
        for (int i = 0; i < kChildren; ++i)
        {
            GameObject* child = CreateGameObject(ChildName(i).c_str(), "Transform", nullptr);
            child->GetTransform().SetParent(&made.root->GetTransform(), kSetParentKeepLocal);
            made.children.push_back(&child->GetTransform());
        }
        made.clips[0] = MakeClip(0.0f);
        made.clips[1] = MakeClip(2.0f);
        made.animation = static_cast<Animation*>(AddComponent(*made.root, Animation::GetTypeStatic()));
        made.animation->SetPlayAutomatically(false);
        for (AnimationClip* clip : made.clips)
            made.animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        // The clips are listed before the states are built, and the states exist before
        // `FindStateByClip` is asked for them, since its result is used without a null check.
        made.animation->BuildAnimationStates();
        for (AnimationClip* clip : made.clips)
        {
            AnimationState* state = made.animation->FindStateByClip(clip);
            state->SetEnabled(true, 0.0);
            state->SetWeight(0.5f);
        }
        return made;
    }();
    return rig;
}

// Sets the raw and the wrapped time to the same value, which is right only while `time` stays
// within the clips' one-second loop. Callers wrap it first.
void SetTimes(Rig& rig, float time)
{
    for (AnimationClip* clip : rig.clips)
    {
        AnimationState* state = rig.animation->FindStateByClip(clip);
        state->SetTime(time);
        state->SetWrappedTime(time);
    }
}
} // namespace legacyanimationbenchmarks_detail

using namespace legacyanimationbenchmarks_detail;

static void BM_LegacyBind(benchmark::State& state)
{
    Rig& rig = TheRig();
    for (auto _ : state)
    {
        rig.animation->RebuildBindings();
        benchmark::ClobberMemory();
    }
    // 192 and not 384: the second clip's curves drive the same properties as the first's, so each
    // pair must share one bound curve.
    if (rig.animation->GetBoundCurves().size() != size_t(kCurvesPerClip))
        state.SkipWithError("the rig's curves did not all bind");
    // Counts the curves of both clips, 384 an iteration, as the peer does, so the items per second
    // compare directly.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurvesPerClip * 2);
}
BENCHMARK(BM_LegacyBind)->Name("LegacyBind/ours");

static void BM_LegacyBindPeer(benchmark::State& state)
{
    Rig& rig = TheRig();
    // Sized for both clips' curves before timing starts, so the loop only searches and stores and
    // never allocates.
    std::vector<Transform*> found(size_t(kCurvesPerClip) * 2);
    for (auto _ : state)
    {
        size_t n = 0;
        for (AnimationClip* clip : rig.clips)
        {
            // No result is reused: each child is searched for six times an iteration, once per
            // channel in each clip.
            for (const QuaternionCurve& c : clip->GetRotationCurves())
                found[n++] = FindByPath(rig.root->GetTransform(), c.path.c_str(), false);
            for (const Vector3Curve& c : clip->GetPositionCurves())
                found[n++] = FindByPath(rig.root->GetTransform(), c.path.c_str(), false);
            for (const Vector3Curve& c : clip->GetScaleCurves())
                found[n++] = FindByPath(rig.root->GetTransform(), c.path.c_str(), false);
        }
        // Nothing reads the pointers afterwards, so these two calls keep the compiler from
        // dropping the stores.
        benchmark::DoNotOptimize(found.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurvesPerClip * 2);
}
BENCHMARK(BM_LegacyBindPeer)->Name("LegacyBind/peer");

static void BM_LegacySample(benchmark::State& state)
{
    Rig& rig = TheRig();
    // Bound ahead of the loop, to keep this rebuild out of the sampling time.
    rig.animation->RebuildBindings();
    float time = 0.0f;
    for (auto _ : state)
    {
        // Steps a sixtieth of a second and wraps below 1: 0.99 goes on to about 0.0067. The peer
        // steps the same way, so both evaluate the same times.
        time = std::fmod(time + 1.0f / 60.0f, 1.0f);
        // The two state lookups in here are part of the measured time.
        SetTimes(rig, time);
        rig.animation->Sample();
        benchmark::ClobberMemory();
    }
    // Both clips at 0.5 each: the first child's x lies halfway between their two offsets.
    const float x = rig.children[0]->GetLocalPosition().x;
    // At time 0.25 the clips give x = 0.25 and 2.25, and half of each adds up to 1.25, which is 1
    // + time. Written as a negated "less than", the test also fails on NaN.
    if (!(std::fabs(x - (1.0f + time)) < 1e-3f))
        state.SkipWithError("the two states were not blended onto the rig");
    // Counts blended properties, 192 an iteration, rather than the 384 curves read for them.
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurvesPerClip);
}
BENCHMARK(BM_LegacySample)->Name("LegacySample/ours");

static void BM_LegacySamplePeer(benchmark::State& state)
{
    Rig& rig = TheRig();
    float time = 0.0f;
    for (auto _ : state)
    {
        time = std::fmod(time + 1.0f / 60.0f, 1.0f);
        for (int i = 0; i < kChildren; ++i)
        {
            AnimationClip& ma = *rig.clips[0];
            AnimationClip& mb = *rig.clips[1];
            const Vector3f p = ma.GetPositionCurves()[size_t(i)].curve.Evaluate(time) * 0.5f +
                               mb.GetPositionCurves()[size_t(i)].curve.Evaluate(time) * 0.5f;
            Quaternionf qa = ma.GetRotationCurves()[size_t(i)].curve.Evaluate(time);
            Quaternionf qb = mb.GetRotationCurves()[size_t(i)].curve.Evaluate(time);
            // The weighted sum is taken per component and then brought back to unit length. No
            // sign check is needed before adding, because both clips hold the same rotation keys
            // and the two quaternions cannot cancel out.
            const Quaternionf q = Normalize(Quaternionf(qa.x * 0.5f + qb.x * 0.5f, qa.y * 0.5f + qb.y * 0.5f, qa.z * 0.5f + qb.z * 0.5f,
                                                        qa.w * 0.5f + qb.w * 0.5f));
            const Vector3f s = ma.GetScaleCurves()[size_t(i)].curve.Evaluate(time) * 0.5f +
                               mb.GetScaleCurves()[size_t(i)].curve.Evaluate(time) * 0.5f;
            Transform& t = *rig.children[size_t(i)];
            t.SetLocalPosition(p);
            t.SetLocalRotation(q);
            t.SetLocalScale(s);
        }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * kCurvesPerClip);
}
BENCHMARK(BM_LegacySamplePeer)->Name("LegacySample/peer");

namespace legacyanimationbenchmarks_detail
{
void PrintRatios(const RatioReporter& reporter)
{
    std::printf("\nour time / peer time, and our time per run:\n");
    for (const char* name : { "LegacyBind", "LegacySample" })
    {
        // The names must match those given to `BENCHMARK` above. A pair is printed only when both
        // times are positive, and the division by 1000 takes them as nanoseconds to print
        // microseconds.
        const double ours = reporter.Time(std::string(name) + "/ours");
        const double peer = reporter.Time(std::string(name) + "/peer");
        if (ours > 0 && peer > 0)
            std::printf("%-16s %8.2f   (%.2f us a run)\n", name, ours / peer, ours / 1000.0);
    }
}
} // namespace legacyanimationbenchmarks_detail

int main(int argc, char** argv)
{
    // No set-up hook is passed: the first benchmark to run builds the rig.
    return RunBenchmarkProgram(argc, argv, legacyanimationbenchmarks_detail::PrintRatios);
}
