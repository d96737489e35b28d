// The legacy Animation component over the player loop on a fake clock: playback, fades, queues,
// events, culling, its stored fields and messages, and blending onto transforms and materials.
#include "Runtime/Animation/Animation.h"

#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Core/StaticInitialize.h"
#include "Runtime/Memory/MemoryManager.h"
#include "Runtime/PlayerLoop/ModuleInterfaces.h"
#include "Runtime/PlayerLoop/PlayerLoop.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/Testing/ValueTransferTestSupport.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Shading/Material.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Transform/Transform.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace animationtests
{
struct Key
{
    float time;
    float value;
};

// A legacy world: the animator test world with the animation manager's hook in its slot.
class LegacyWorld : public animatortest::World
{
public:
    LegacyWorld() { GetPlayerLoopCallbacks()[kPlayerLoopAnimatorUpdate] = &AnimationManagerPlayerLoopHook; }

    // A legacy clip moving the transform at path along x through the keys (linear).
    AnimationClip* LegacyClip(const char* name, const std::vector<Key>& xKeys, int32_t wrapMode = 0, const char* path = "")
    {
        AnimationClip* clip = Asset<AnimationClip>(name);
        clip->SetLegacy(true);
        clip->SetWrapMode(wrapMode);
        if (!xKeys.empty())
        {
            Vector3Curve& curve = clip->GetPositionCurves().emplace_back();
            curve.path = path;
            for (const Key& k : xKeys)
                curve.curve.AddKey(Vector3Keyframe(k.time, Vector3f(k.value, 0.0f, 0.0f)));
            curve.curve.SetLinearTangents();
        }
        clip->InvalidateRange();
        return clip;
    }

    Animation* AddAnimation(GameObject& go, const std::vector<AnimationClip*>& clips)
    {
        Animation* animation = static_cast<Animation*>(AddComponent(go, Animation::GetTypeStatic()));
        for (AnimationClip* clip : clips)
            animation->GetClips().push_back(PPtr<AnimationClip>(clip));
        animation->BuildAnimationStates();
        return animation;
    }
};

Material* SlotMaterial(const Renderer& renderer, int32_t index) { return static_cast<Material*>(Object::IDToPointer(renderer.GetMaterial(index))); }

float X(GameObject& go) { return go.GetTransform().GetLocalPosition().x; }

void AddEvent(AnimationClip& clip, float time, const char* function)
{
    AnimationEvent& event = clip.GetEvents().emplace_back();
    event.time = time;
    event.functionName = function;
}

std::vector<std::string> EventCalls(const MonoBehaviour* behaviour)
{
    std::vector<std::string> out;
    for (const std::string& call : scripthosttest::CallsOf(behaviour))
        if (call == "Ping" || call == "Pong")
            out.push_back(call);
    return out;
}
} // namespace animationtests

using namespace animationtests;

// A Once state played with Play runs to its stop time, stops on the first update past it, is
// sampled once more there (landing on its last pose) and keeps weight 0.
TEST(LegacyAnimation, OnceStateStopsPastItsEndAndLandsOnItsLastPose)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Quad");
    AnimationClip* clip = world.LegacyClip("Slide", { { 0.0f, 0.0f }, { 1.0f, -1.0f } }, kWrapOnce);
    Animation* animation = world.AddAnimation(*go, { clip });
    AnimationState* state = animation->FindStateByClip(clip);
    ASSERT_NE(state, nullptr);
    animation->Play(*state, Animation::kStopSameLayer);
    struct Case
    {
        double step;
        bool enabled;
        float weight;
        float x;
    };
    const Case frames[] = {
        { 0.25, true, 1.0f, -0.25f }, { 0.25, true, 1.0f, -0.5f }, { 0.25, true, 1.0f, -0.75f },
        { 0.25, true, 1.0f, -1.0f },  { 0.25, false, 0.0f, -1.0f }, { 0.25, false, 0.0f, -1.0f },
    };
    int frame = 0;
    for (const Case& c : frames)
    {
        SCOPED_TRACE(testing::Message() << "frame " << frame++);
        world.Frame(c.step);
        EXPECT_EQ(state->IsEnabled(), c.enabled);
        EXPECT_FLOAT_EQ(state->GetWeight(), c.weight);
        EXPECT_NEAR(X(*go), c.x, 1e-5f);
    }
}

// Fades: length 0 completes on the next update; a fade-out over 0.5 s moves the weight down
// by 0.25 a frame of 0.25 s and stops the state at 0.
TEST(LegacyAnimation, FadesMoveTheWeightOverTheirLength)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Quad");
    AnimationClip* clip = world.LegacyClip("Loop", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, kWrapLoop);
    Animation* animation = world.AddAnimation(*go, { clip });
    AnimationState& state = *animation->FindStateByClip(clip);
    animation->Play(state, Animation::kStopSameLayer);
    state.Fade(0.5f, 0.0f, false);
    world.Frame(0.25);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.5f);
    EXPECT_FALSE(state.HasFlag(AnimationState::kFading));

    state.Fade(0.0f, 1.0f, true);
    world.Frame(0.25);
    EXPECT_NEAR(state.GetWeight(), 0.375f, 1e-5f);
    EXPECT_TRUE(state.IsEnabled());
    // The weight reaches 0 after 0.75 s more; the fade ends on the update that passes it.
    world.Frames(4, 0.25);
    EXPECT_FLOAT_EQ(state.GetWeight(), 0.0f);
    EXPECT_FALSE(state.IsEnabled());
}

// Queued plays: the clone's name, waiting behind a looping state of its layer, starting once a
// Once state has at most its fade length left, and the clone going when it is stopped.
TEST(LegacyAnimation, QueuedClonesWaitForTheirLayer)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Walker");
    AnimationClip* walk = world.LegacyClip("Walk", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, kWrapOnce);
    AnimationClip* run = world.LegacyClip("Run", { { 0.0f, 0.0f }, { 1.0f, 2.0f } }, kWrapLoop);
    AnimationClip* jump = world.LegacyClip("Jump", { { 0.0f, 0.0f }, { 1.0f, 3.0f } }, kWrapOnce);
    Animation* animation = world.AddAnimation(*go, { walk, run, jump });
    AnimationState& runState = *animation->FindStateByClip(run);
    animation->Play(runState, Animation::kStopSameLayer);
    AnimationState* clone = animation->QueueCrossFade(*animation->FindStateByClip(walk), 0.3f, Animation::kCompleteOthers, Animation::kStopSameLayer);
    ASSERT_NE(clone, nullptr);
    EXPECT_EQ(clone->GetName(), "Walk - Queued Clone");
    EXPECT_EQ(clone->GetParentName(), "Walk");
    world.Frames(10, 0.25);
    EXPECT_FALSE(clone->IsEnabled()) << "a looping state on the layer never ends";
    EXPECT_EQ(animation->GetQueueLength(), 1u);

    // With a Once state playing instead, the clone starts when 0.3 s are left of it.
    animation->Play(*animation->FindStateByClip(jump), Animation::kStopSameLayer);
    EXPECT_EQ(animation->GetQueueLength(), 0u) << "Play clears the layer's queue";
    AnimationState* second =
        animation->QueueCrossFade(*animation->FindStateByClip(walk), 0.3f, Animation::kCompleteOthers, Animation::kStopSameLayer);
    ASSERT_NE(second, nullptr);
    world.Frames(2, 0.25);
    EXPECT_FALSE(second->IsEnabled());
    world.Frame(0.25);
    EXPECT_TRUE(second->IsEnabled());
    EXPECT_EQ(animation->GetQueueLength(), 0u);
    // The clone goes on the update after it is stopped while playing.
    const size_t count = animation->GetStateCount();
    animation->Stop();
    world.Frame(0.25);
    EXPECT_LT(animation->GetStateCount(), count);
}

// Play modes: StopSameLayer on layer 1 leaves layer 0 playing; StopAll stops every other
// state with weight 0. A state of another component is refused with an error.
TEST(LegacyAnimation, PlayModesStopTheirLayerOrEverything)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Layers");
    AnimationClip* base = world.LegacyClip("Base", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, kWrapLoop);
    AnimationClip* upper = world.LegacyClip("Upper", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, kWrapLoop);
    Animation* animation = world.AddAnimation(*go, { base, upper });
    AnimationState& baseState = *animation->FindStateByClip(base);
    AnimationState& upperState = *animation->FindStateByClip(upper);
    upperState.SetLayer(1);
    animation->Play(baseState, Animation::kStopSameLayer);
    animation->Play(upperState, Animation::kStopSameLayer);
    EXPECT_TRUE(baseState.IsEnabled());
    EXPECT_FLOAT_EQ(baseState.GetWeight(), 1.0f);
    animation->Play(upperState, Animation::kStopAll);
    EXPECT_FALSE(baseState.IsEnabled());
    EXPECT_FLOAT_EQ(baseState.GetWeight(), 0.0f);
    EXPECT_TRUE(upperState.IsEnabled());

    GameObject* other = world.Object3D("Other");
    Animation* stranger = world.AddAnimation(*other, { world.LegacyClip("Stranger", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }) });
    LogCapture log;
    animation->CrossFade(stranger->GetStateAt(0), 0.0f, Animation::kStopSameLayer, true);
    EXPECT_TRUE(log.Contains("The animation state Stranger could not be played because it is not attached to the animation component!"));
}

// Events of a Loop state: the one at 0 fires on the first advance, then crossing the end fires
// the end event and then the one at 0 again.
TEST(LegacyAnimation, LoopEventsFireEndThenStart)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Evented");
    MonoBehaviour* script = world.AddScript(*go, scripthosttest::Classes().lifecycle);
    AnimationClip* clip = world.LegacyClip("Cycle", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, kWrapLoop);
    AddEvent(*clip, 0.0f, "Ping");
    AddEvent(*clip, 1.0f, "Pong");
    Animation* animation = world.AddAnimation(*go, { clip });
    animation->Play(*animation->FindStateByClip(clip), Animation::kStopSameLayer);
    world.Frame(0.25);
    EXPECT_EQ(EventCalls(script), (std::vector<std::string>{ "Ping" }));
    world.Frames(2, 0.25);
    EXPECT_EQ(EventCalls(script), (std::vector<std::string>{ "Ping" }));
    world.Frame(0.375);
    EXPECT_EQ(EventCalls(script), (std::vector<std::string>{ "Ping", "Pong", "Ping" }));

    // The clip gone, the state has no events left to fire.
    AnimationState* state = animation->FindStateByClip(clip);
    ASSERT_NE(state, nullptr);
    EXPECT_TRUE(state->HasFlag(AnimationState::kHasEvents));
    state->OnClipChanged(nullptr);
    EXPECT_FALSE(state->HasFlag(AnimationState::kHasEvents));
}

// Messages of the clip list and the default clip.
TEST(LegacyAnimation, DefaultAndNonLegacyClipsAreReported)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Messages");
    AnimationClip* legacy = world.LegacyClip("Legacy", { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    AnimationClip* modern = world.LegacyClip("Modern", { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    modern->SetLegacy(false);
    AnimationClip* elsewhere = world.LegacyClip("Elsewhere", { { 0.0f, 0.0f }, { 1.0f, 1.0f } });
    LogCapture log;
    Animation* animation = world.AddAnimation(*go, { legacy, modern });
    EXPECT_TRUE(log.Contains("The AnimationClip 'Modern' used by the Animation component 'Messages' must be marked as Legacy."));
    EXPECT_EQ(animation->GetStateCount(), 1u);
    EXPECT_EQ(animation->FindStateByClip(modern), nullptr);
    animation->SetClip(elsewhere);
    EXPECT_FALSE(animation->PlayDefault(Animation::kStopAll));
    EXPECT_TRUE(log.Contains("Default clip could not be found in attached animations list."));
    EXPECT_FALSE(animation->GetStateAt(0).IsEnabled());
    animation->SetClip(legacy);
    EXPECT_TRUE(animation->PlayDefault(Animation::kStopAll));
    EXPECT_TRUE(animation->GetStateAt(0).IsEnabled());
}

namespace animationtests
{
// Older stored forms of the component.
struct StoredAnimation
{
    int16_t version = 3;
    bool onlyIfVisible = false;
    bool withCulling = false;
    int32_t culling = 0;
    bool fixedFrameRate = false;
    const char* physicsName = "m_AnimatePhysics";

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.SetVersion(version);
        PPtr<AnimationClip> clip;
        dynamic_array<PPtr<AnimationClip>> clips(kMemTempAlloc);
        int32_t wrap = 0;
        bool play = false;
        transfer.Transfer(clip, "m_Animation");
        transfer.Transfer(clips, "m_Animations");
        transfer.Transfer(wrap, "m_WrapMode");
        if (version == 2 || version == 1)
            transfer.Transfer(onlyIfVisible, "m_AnimateOnlyIfVisible");
        transfer.Transfer(play, "m_PlayAutomatically");
        transfer.Transfer(fixedFrameRate, physicsName);
        transfer.Align();
        if (withCulling)
            transfer.Transfer(culling, "m_CullingType");
    }
};
} // namespace animationtests

TEST(LegacyAnimation, OlderStoredFieldsConvert)
{
    LegacyWorld world;
    struct Case
    {
        const char* what;
        StoredAnimation stored;
        int32_t culling;
        bool physics;
    };
    const Case cases[] = {
        { "version 2, only if visible", { 2, true, false, 0, false, "m_AnimatePhysics" }, 1, false },
        { "version 2, always", { 2, false, false, 0, false, "m_AnimatePhysics" }, 0, false },
        { "version 1 ignores the visibility flag", { 1, true, false, 0, false, "m_AnimatePhysics" }, 0, false },
        { "version 3, culling 3 reads 1", { 3, false, true, 3, false, "m_AnimatePhysics" }, 1, false },
        { "old physics name", { 3, false, false, 0, true, "m_PlayFixedFrameRate" }, 0, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        StoredAnimation stored = c.stored;
        Object* read = transfertest::ReadStoredObject("Animation", stored);
        ASSERT_NE(read, nullptr);
        Animation* animation = static_cast<Animation*>(read);
        EXPECT_EQ(animation->GetCullingType(), c.culling);
        EXPECT_EQ(animation->GetAnimatePhysics(), c.physics);
        DestroyObjectHighLevel(read, true);
    }

    // The streamed forms keep the fields, culling 3 written back as 1.
    Animation* source = static_cast<Animation*>(Object::Produce(Animation::GetTypeStatic()));
    source->SetWrapMode(kWrapLoop);
    source->SetAnimatePhysics(true);
    StoredAnimation three{ 3, false, true, 3, false, "m_AnimatePhysics" };
    Object* converted = transfertest::ReadStoredObject("Animation", three);
    ASSERT_NE(converted, nullptr);
    const std::vector<uint8_t> bytes = transfertest::WriteStreamed(*static_cast<Animation*>(converted));
    Animation* back = static_cast<Animation*>(Object::Produce(Animation::GetTypeStatic()));
    dynamic_array<uint8_t> data(kMemTempAlloc);
    data.assign(bytes.begin(), bytes.end());
    EXPECT_TRUE(ReadObjectFromVector(*back, data, 0, false));
    EXPECT_EQ(back->GetCullingType(), 1);
    for (Object* o : { static_cast<Object*>(source), converted, static_cast<Object*>(back) })
        DestroyObjectHighLevel(o, true);
}

// Culling by renderers: while every renderer below is invisible the component is not updated;
// the renderer becoming visible updates it at once with the time that passed.
TEST(LegacyAnimation, BasedOnRenderersWaitsForAVisibleRenderer)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Culled");
    MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
    ASSERT_NE(renderer, nullptr);
    AnimationClip* clip = world.LegacyClip("Slide", { { 0.0f, 0.0f }, { 4.0f, -4.0f } }, kWrapOnce);
    Animation* animation = static_cast<Animation*>(AddComponent(*go, Animation::GetTypeStatic()));
    animation->SetCullingType(Animation::kBasedOnRenderers);
    animation->GetClips().push_back(PPtr<AnimationClip>(clip));
    animation->BuildAnimationStates();
    animation->Play(*animation->FindStateByClip(clip), Animation::kStopSameLayer);
    EXPECT_FALSE(animation->IsInManagerList());
    world.Frames(4, 0.25);
    EXPECT_FLOAT_EQ(X(*go), 0.0f) << "not updated while culled";
    renderer->NotifyVisible();
    EXPECT_TRUE(animation->IsInManagerList());
    EXPECT_NEAR(X(*go), -1.0f, 1e-5f) << "updated at once with the second that passed";
    renderer->NotifyInvisible();
    EXPECT_FALSE(animation->IsInManagerList());
}

namespace animationtests
{
// A quaternion curve of a constant rotation.
void AddRotation(AnimationClip& clip, const Quaternionf& q)
{
    QuaternionCurve& curve = clip.GetRotationCurves().emplace_back();
    curve.curve.AddKey(QuaternionKeyframe(0.0f, q, Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    curve.curve.AddKey(QuaternionKeyframe(1.0f, q, Quaternionf(0, 0, 0, 0), Quaternionf(0, 0, 0, 0)));
    clip.InvalidateRange();
}
// The legacy components' shared empty curve list lives between the static initialisation pass
// and its clean-up: made empty on the animation label at 16-byte alignment, freed after. In a
// child: the clean-up pass ends the process's engine state.
TEST(LegacyAnimationDeathTest, TheStaticPassesMakeAndFreeTheSharedEmptyCurveList)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            ExecuteStaticInitializers();
            const dynamic_array<const void*>* list = GetLegacyAnimationSharedCurves();
            const bool made = list != nullptr && list->empty() && reinterpret_cast<uintptr_t>(list) % 16 == 0;
            ExecuteStaticCleanups();
            const bool freed = GetLegacyAnimationSharedCurves() == nullptr;
            std::fprintf(stderr, "[made %d freed %d]", int(made), int(freed));
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "\\[made 1 freed 1\\]");
}

} // namespace animationtests

// Blending: weights normalise per layer, higher layers first; rotations of opposite signs
// blend to their rotation; an additive state equal to its first key leaves the pose.
TEST(LegacyAnimation, StatesBlendByLayers)
{
    LegacyWorld world;
    struct Case
    {
        const char* what;
        float weightA;
        int32_t layerA;
        float weightB;
        int32_t layerB;
        float x; // A moves to 1, B to 3
    };
    const Case cases[] = {
        { "one state at 0.5 writes its own values", 0.5f, 0, 0.0f, 0, 1.0f },
        { "layer 1 at 1 leaves layer 0 nothing", 1.0f, 0, 1.0f, 1, 3.0f },
        { "layer 1 at 0.5 shares with layer 0", 1.0f, 0, 0.5f, 1, 2.0f },
        { "0.3 and 0.3 on one layer blend half and half", 0.3f, 0, 0.3f, 0, 2.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        GameObject* go = world.Object3D("Blended");
        AnimationClip* a = world.LegacyClip("A", { { 0.0f, 1.0f }, { 1.0f, 1.0f } }, kWrapLoop);
        AnimationClip* b = world.LegacyClip("B", { { 0.0f, 3.0f }, { 1.0f, 3.0f } }, kWrapLoop);
        Animation* animation = world.AddAnimation(*go, { a, b });
        AnimationState& sa = *animation->FindStateByClip(a);
        AnimationState& sb = *animation->FindStateByClip(b);
        sa.SetLayer(c.layerA);
        sb.SetLayer(c.layerB);
        sa.SetEnabled(true, 0.0);
        sa.SetWeight(c.weightA);
        sb.SetEnabled(c.weightB > 0.0f, 0.0);
        sb.SetWeight(c.weightB);
        world.Frame();
        EXPECT_NEAR(X(*go), c.x, 1e-5f);
    }

    // Opposite-sign quaternions of one rotation.
    GameObject* turned = world.Object3D("Turned");
    const float h = std::sqrt(0.5f);
    AnimationClip* r1 = world.LegacyClip("R1", {}, kWrapLoop);
    AnimationClip* r2 = world.LegacyClip("R2", {}, kWrapLoop);
    AddRotation(*r1, Quaternionf(0.0f, h, 0.0f, h));
    AddRotation(*r2, Quaternionf(0.0f, -h, 0.0f, -h));
    Animation* rotating = world.AddAnimation(*turned, { r1, r2 });
    for (size_t i = 0; i < rotating->GetStateCount(); ++i)
    {
        rotating->GetStateAt(i).SetEnabled(true, 0.0);
        rotating->GetStateAt(i).SetWeight(0.5f);
    }
    rotating->Sample();
    const Quaternionf q = turned->GetTransform().GetLocalRotation();
    EXPECT_NEAR(std::fabs(q.y), h, 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), h, 1e-5f);

    // An additive state whose curve stays at its first key.
    GameObject* layered = world.Object3D("Additive");
    AnimationClip* pose = world.LegacyClip("Pose", { { 0.0f, 2.0f }, { 1.0f, 2.0f } }, kWrapLoop);
    AnimationClip* still = world.LegacyClip("Still", { { 0.0f, 5.0f }, { 1.0f, 5.0f } }, kWrapLoop);
    Animation* additive = world.AddAnimation(*layered, { pose, still });
    AnimationState& ps = *additive->FindStateByClip(pose);
    AnimationState& ss = *additive->FindStateByClip(still);
    ps.SetEnabled(true, 0.0);
    ps.SetWeight(1.0f);
    ss.SetEnabled(true, 0.0);
    ss.SetWeight(1.0f);
    ss.SetBlendMode(kAnimationAdditive);
    additive->Sample();
    EXPECT_NEAR(X(*layered), 2.0f, 1e-5f);
}

// A material curve with the index prefix [1] and the suffix "a" animates the second material's
// alpha; on a renderer with one material it is ignored.
TEST(LegacyAnimation, MaterialCurvesReachTheirSlot)
{
    LegacyWorld world;
    for (int32_t materials : { 2, 1 })
    {
        SCOPED_TRACE(materials);
        GameObject* go = world.Object3D("Painted");
        MeshRenderer* renderer = static_cast<MeshRenderer*>(AddComponent(*go, MeshRenderer::GetTypeStatic()));
        std::vector<Material*> made;
        renderer->SetMaterialCount(materials);
        for (int32_t i = 0; i < materials; ++i)
        {
            Material* m = world.Asset<Material>("Paint");
            m->SetColor(FastPropertyName::IndexOf("_Color"), ColorRGBA(1.0f, 1.0f, 1.0f, 1.0f));
            renderer->SetMaterial(m, i);
            made.push_back(m);
        }
        AnimationClip* clip = world.LegacyClip("Fade", {}, kWrapLoop);
        FloatCurve& curve = clip->GetFloatCurves().emplace_back();
        curve.attribute = "[1]._Color.a";
        curve.classID = Material::GetTypeStatic();
        curve.curve.AddKey(Keyframe(0.0f, 0.25f));
        curve.curve.AddKey(Keyframe(1.0f, 0.25f));
        clip->InvalidateRange();
        Animation* animation = world.AddAnimation(*go, { clip });
        AnimationState& state = animation->GetStateAt(0);
        state.SetEnabled(true, 0.0);
        state.SetWeight(1.0f);
        animation->Sample();
        ASSERT_EQ(animation->GetBoundCurves().size(), 1u);
        ASSERT_EQ(renderer->GetMaterialCount(), materials);
        if (materials == 2)
        {
            Material* instance = SlotMaterial(*renderer, 1);
            ASSERT_NE(instance, nullptr);
            EXPECT_NE(instance, made[1]) << "the renderer's own copy";
            EXPECT_FLOAT_EQ(instance->GetColor(FastPropertyName::IndexOf("_Color")).a, 0.25f);
            EXPECT_FLOAT_EQ(SlotMaterial(*renderer, 0)->GetColor(FastPropertyName::IndexOf("_Color")).a, 1.0f);
        }
        else
            EXPECT_EQ(SlotMaterial(*renderer, 0), made[0]) << "no instance made";
        // The renderer's own copies go with the test.
        for (int32_t i = 0; i < materials; ++i)
            if (Material* m = SlotMaterial(*renderer, i); std::find(made.begin(), made.end(), m) == made.end())
                DestroyObjectHighLevel(m, true);
    }
}

// The manager's lists and the network provider's records.
// The binding hash of a curve, and the rule that keeps it off the map's two reserved values
// (the two last pairs hash to 1 and 0 before the rule).
TEST(LegacyAnimation, BindingHashesKeepOffTheReservedValues)
{
    struct Case
    {
        const char* path;
        const char* attribute;
        uint32_t hash;
    };
    const Case cases[] = {
        { "", "m_LocalPosition", 0x6cb01078u },
        { "Arm/Hand", "m_LocalRotation", 0x03539d1fu },
        { "p188663", "a2131", 2u },
        { "p24909", "a4612", 2u },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.path << " " << c.attribute);
        EXPECT_EQ(LegacyBindingHash(c.path, std::strlen(c.path), c.attribute, std::strlen(c.attribute)), c.hash);
    }
}

// Two clips animating one property share one bound curve, also when one of them was read over
// a clip that had animated another path (its cached hashes must follow what it read); a float
// curve with the position's texts on the game object's type is a key of its own (and binds to
// nothing), not a second curve for the position.
TEST(LegacyAnimation, ClipsShareTheBoundCurvesOfTheirProperties)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Rig");
    GameObject* leg = world.Object3D("Leg");
    leg->GetTransform().SetParent(&go->GetTransform(), kSetParentKeepLocal);
    AnimationClip* stored = world.LegacyClip("Stored", { { 0.0f, 1.0f }, { 1.0f, 1.0f } }, kWrapLoop, "Leg");
    AnimationClip* reread = world.LegacyClip("Reread", { { 0.0f, 3.0f }, { 1.0f, 3.0f } }, kWrapLoop, "Arm");
    reread->AwakeAfterLoad(0); // caches the hash of "Arm"
    transfertest::ReadStreamed<StreamedReadTransfer>(transfertest::WriteStreamed(*stored), *reread);
    ASSERT_EQ(reread->GetPositionCurves().size(), 1u);
    ASSERT_EQ(reread->GetPositionCurves()[0].path, core::string("Leg"));
    AnimationClip* fresh = world.LegacyClip("Fresh", { { 0.0f, 5.0f }, { 1.0f, 5.0f } }, kWrapLoop, "Leg");
    FloatCurve& other = fresh->GetFloatCurves().emplace_back();
    other.path = "Leg";
    other.attribute = "m_LocalPosition";
    other.classID = GameObject::GetTypeStatic();
    other.curve.AddKey(Keyframe(0.0f, 40.0f));
    other.curve.AddKey(Keyframe(1.0f, 40.0f));
    fresh->InvalidateRange();
    Animation* animation = world.AddAnimation(*go, { reread, fresh });
    for (size_t i = 0; i < animation->GetStateCount(); ++i)
    {
        animation->GetStateAt(i).SetEnabled(true, 0.0);
        animation->GetStateAt(i).SetWeight(0.5f);
    }
    animation->Sample();
    ASSERT_EQ(animation->GetBoundCurves().size(), 1u) << "the leg's position, once";
    EXPECT_EQ(animation->GetBoundCurves()[0].kind, LegacyBoundCurve::kPosition);
    // Both states blend onto the one position: (1 + 5) / 2.
    EXPECT_NEAR(leg->GetTransform().GetLocalPosition().x, 3.0f, 1e-5f);
}

TEST(LegacyAnimation, ManagerListsAndNetworkRecords)
{
    LegacyWorld world;
    GameObject* empty = world.Object3D("Empty");
    Animation* none = world.AddAnimation(*empty, {});
    EXPECT_FALSE(none->IsInManagerList()) << "no states, no list while the world plays";

    GameObject* go = world.Object3D("Physical");
    AnimationClip* a = world.LegacyClip("A", { { 0.0f, 0.0f }, { 2.0f, 2.0f } }, kWrapLoop);
    AnimationClip* b = world.LegacyClip("B", { { 0.0f, 0.0f }, { 2.0f, 2.0f } }, kWrapLoop);
    Animation* animation = world.AddAnimation(*go, { a, b });
    EXPECT_TRUE(animation->IsInManagerList());
    EXPECT_FALSE(animation->IsInPhysicsList());
    animation->SetAnimatePhysics(true);
    EXPECT_TRUE(animation->IsInPhysicsList());
    animation->SetAnimatePhysics(false);
    EXPECT_FALSE(animation->IsInPhysicsList());

    AnimationStateNetworkProvider* provider = GetAnimationStateNetworkProvider();
    ASSERT_NE(provider, nullptr);
    ASSERT_EQ(provider->GetNetworkStateCount(*animation), 2);
    const AnimationStateNetworkRecord in[2] = { { true, 0.75f, 1.5f }, { false, 0.25f, 0.5f } };
    provider->SetNetworkStates(*animation, in, 2);
    AnimationStateNetworkRecord out[2] = {};
    provider->GetNetworkStates(*animation, out, 2);
    for (int i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(out[i].enabled, in[i].enabled);
        EXPECT_FLOAT_EQ(out[i].value, in[i].value);
        EXPECT_FLOAT_EQ(out[i].time, in[i].time);
    }
    EXPECT_FLOAT_EQ(animation->GetStateAt(0).GetWrappedTime(), 1.5f) << "the time sets the wrapped time too";
}

// A PingPong state with an event exactly at its stop time fires it once per turn.
TEST(LegacyAnimation, PingPongFiresAnEventAtTheTurnOnce)
{
    LegacyWorld world;
    GameObject* go = world.Object3D("Bouncing");
    MonoBehaviour* script = world.AddScript(*go, scripthosttest::Classes().lifecycle);
    AnimationClip* clip = world.LegacyClip("Bounce", { { 0.0f, 0.0f }, { 1.0f, 1.0f } }, kWrapPingPong);
    AddEvent(*clip, 1.0f, "Pong");
    Animation* animation = world.AddAnimation(*go, { clip });
    animation->Play(*animation->FindStateByClip(clip), Animation::kStopSameLayer);
    world.Frames(6, 0.25); // up to 1.5: one turn at 1
    EXPECT_EQ(EventCalls(script), (std::vector<std::string>{ "Pong" }));
    EXPECT_NEAR(X(*go), 0.5f, 1e-5f) << "on its way back";
    world.Frames(8, 0.25); // up to 3.5: the second turn at 3
    EXPECT_EQ(EventCalls(script), (std::vector<std::string>{ "Pong", "Pong" }));
}

// Euler curves turn by degrees; a non-recursive mixing transform keeps its children still.
TEST(LegacyAnimation, EulerCurvesAndMixingTransforms)
{
    LegacyWorld world;
    GameObject* root = world.Object3D("Root");
    GameObject* child = world.Object3D("Child", root);
    AnimationClip* clip = world.LegacyClip("Move", { { 0.0f, 2.0f }, { 1.0f, 2.0f } }, kWrapLoop, "Child");
    Vector3Curve& euler = clip->GetEulerCurves().emplace_back();
    euler.curve.AddKey(Vector3Keyframe(0.0f, Vector3f(0.0f, 90.0f, 0.0f)));
    euler.curve.AddKey(Vector3Keyframe(1.0f, Vector3f(0.0f, 90.0f, 0.0f)));
    clip->InvalidateRange();
    Animation* animation = world.AddAnimation(*root, { clip });
    AnimationState& state = animation->GetStateAt(0);
    state.GetMixingTransforms()[root->GetTransform().GetInstanceID()] = false;
    animation->Play(state, Animation::kStopSameLayer);
    world.Frame();
    const Quaternionf q = root->GetTransform().GetLocalRotation();
    EXPECT_NEAR(std::fabs(q.y), std::sqrt(0.5f), 1e-5f);
    EXPECT_NEAR(std::fabs(q.w), std::sqrt(0.5f), 1e-5f);
    EXPECT_FLOAT_EQ(X(*child), 0.0f) << "the child is not listed";
    state.GetMixingTransforms()[root->GetTransform().GetInstanceID()] = true;
    animation->RebuildBindings();
    world.Frame();
    EXPECT_FLOAT_EQ(X(*child), 2.0f) << "a recursive entry takes the children";
}

// Writes the legacy component's seeds of the animation asset fuzz target when
// ORVEX_ANIMATION_CORPUS_DIR names the source root: the selector byte (a component, streamed or
// name-checked), then a stored component with a default clip and two clips.
TEST(LegacyAnimation, WriteTheFuzzSeeds)
{
    const char* root = std::getenv("ORVEX_ANIMATION_CORPUS_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_ANIMATION_CORPUS_DIR not set";
    LegacyWorld world;
    Animation* animation = static_cast<Animation*>(Object::Produce(Animation::GetTypeStatic()));
    animation->SetClip(nullptr);
    animation->GetClips().push_back(PPtr<AnimationClip>(14));
    animation->GetClips().push_back(PPtr<AnimationClip>(16));
    animation->SetWrapMode(kWrapLoop);
    animation->SetCullingType(Animation::kBasedOnRenderers);
    const std::vector<uint8_t> data = transfertest::WriteStreamed(*animation);
    const std::pair<const char*, uint8_t> seeds[] = { { "animation", 0x20 }, { "animation-safe", 0x24 } };
    for (const auto& [name, selector] : seeds)
    {
        const std::string path = std::string(root) + "/Runtime/Animation/Testing/AnimationAssetFuzzCorpus/" + name;
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputc(selector, f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
    DestroyObjectHighLevel(animation, true);
}

namespace animationtests
{
// The legacy class's set-up makes the manager and the network provider under the animation
// label and hooks the manager into its two player-loop slots; its clean-up frees both but leaves
// the hooks installed, where with no manager they do nothing; a later set-up makes them again.
TEST(LegacyAnimation, TheClassCleanUpFreesTheManagerAndKeepsThePlayerLoopHooks)
{
    PlayerLoopCallbacks& callbacks = GetPlayerLoopCallbacks();
    const auto frameBefore = callbacks[kPlayerLoopAnimatorUpdate];
    const auto fixedBefore = callbacks[kPlayerLoopAnimatorFixedUpdate];
    Animation::InitializeClass();
    MemoryManager& memory = GetMemoryManager();
    ASSERT_NE(nullptr, GetAnimationManager());
    ASSERT_NE(nullptr, GetAnimationStateNetworkProvider());
    EXPECT_EQ(memory.GetAllocator(kMemAnimation), memory.GetAllocatorContainingPtr(GetAnimationManager()));
    EXPECT_EQ(memory.GetAllocator(kMemAnimation), memory.GetAllocatorContainingPtr(GetAnimationStateNetworkProvider()));

    Animation::CleanupClass();
    EXPECT_EQ(nullptr, GetAnimationManager());
    EXPECT_EQ(nullptr, GetAnimationStateNetworkProvider());
    EXPECT_EQ(&AnimationManagerPlayerLoopHook, callbacks[kPlayerLoopAnimatorUpdate]);
    EXPECT_EQ(&AnimationManagerPlayerLoopHook, callbacks[kPlayerLoopAnimatorFixedUpdate]);
    AnimationManagerPlayerLoopHook(); // no manager: nothing to update

    Animation::InitializeClass();
    EXPECT_NE(nullptr, GetAnimationManager());
    callbacks[kPlayerLoopAnimatorUpdate] = frameBefore;
    callbacks[kPlayerLoopAnimatorFixedUpdate] = fixedBefore;
}
} // namespace animationtests
