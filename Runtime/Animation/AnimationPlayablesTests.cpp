// Animation playables in graphs of the test's own, played by the director into an animator:
// clips, the mixer's weights, the layer mixer's layers, events, and the offset values.
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

using namespace animatortest;

namespace animationplayablestests
{
// An animator on an object at the origin, playing nothing of its own.
struct Stage
{
    explicit Stage(World& world)
    {
        object = world.Object3D("Played");
        animator = world.AddAnimator(*object, nullptr);
        a = world.Clip("A", { Position(0, 1.0f, 0.0f, 0.0f) });
        b = world.Clip("B", { Position(0, 0.0f, 0.0f, 0.0f) });
        c = world.Clip("C", { Position(0, 5.0f, 0.0f, 0.0f) });
    }
    float X() const { return object->GetTransform().GetLocalPosition().x; }
    AnimationClipPlayable* Leaf(AnimatorGraph& graph, AnimationClip* clip)
    {
        AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
        leaf->SetClip(clip);
        return leaf;
    }
    GameObject* object;
    Animator* animator;
    AnimationClip* a;
    AnimationClip* b;
    AnimationClip* c;
};
} // namespace animationplayablestests

using namespace animationplayablestests;

// Normalised weights are each weight over their sum (a sum below 1e-8 counts as 1e-8); one input
// at weight 1 is the input itself. A holds x = 1, B x = 0, the object stands at 0.
TEST(AnimationMixer, NormalisedWeightsAreSharesOfTheirSum)
{
    const struct
    {
        const char* name;
        bool normalise;
        float weightA, weightB;
        float x;
    } cases[] = {
        { "0.2 and 0.2 normalised: 0.5 and 0.5", true, 0.2f, 0.2f, 0.5f },
        { "0.3 and 0.1 normalised: 0.75 and 0.25", true, 0.3f, 0.1f, 0.75f },
        { "1e-9 and 1e-9 normalised: a sum of 1e-8, 0.1 each", true, 1e-9f, 1e-9f, 0.1f },
        { "A alone at weight 1", false, 1.0f, 0.0f, 1.0f },
        { "B alone at weight 1", false, 0.0f, 1.0f, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationMixerPlayable* mixer = graph.Make<AnimationMixerPlayable>();
        mixer->SetNormalizeWeights(c.normalise);
        ASSERT_TRUE(Connect(stage.Leaf(graph, stage.a), mixer, 0, -1));
        ASSERT_TRUE(Connect(stage.Leaf(graph, stage.b), mixer, 0, -1));
        mixer->SetInputWeight(0, c.weightA);
        mixer->SetInputWeight(1, c.weightB);
        graph.Root(mixer);
        world.Frames(2);
        EXPECT_NEAR(stage.X(), c.x, 1e-5f);
    }
}

// A negative weight is ignored: the port keeps its weight.
TEST(AnimationMixer, ANegativeInputWeightIsIgnored)
{
    World world;
    Stage stage(world);
    AnimatorGraph graph = world.Graph(*stage.animator);
    AnimationMixerPlayable* mixer = graph.Make<AnimationMixerPlayable>();
    ASSERT_TRUE(Connect(stage.Leaf(graph, stage.a), mixer, 0, -1));
    mixer->SetInputWeight(0, 1.0f);
    mixer->SetInputWeight(0, -0.5f);
    EXPECT_EQ(mixer->GetInputWeight(0), 1.0f);
    graph.Root(mixer);
    world.Frames(2);
    EXPECT_NEAR(stage.X(), 1.0f, 1e-5f);
}

namespace animationplayablestests
{
// "Ping" calls on the played object: how many clip events reached it.
size_t Pings() { return scripthosttest::Count("Lifecycle.Ping"); }
} // namespace animationplayablestests

// Layer 1 (C, x = 5, with an event "Ping" at 0.05 s) over layer 0 (A, x = 1): at weight 0 it
// adds nothing, not even its events; at 0.5 the values meet halfway and its event fires.
TEST(AnimationLayerMixer, ALayerAtWeightZeroAddsNothingNotEvenEvents)
{
    const struct
    {
        const char* name;
        float weight;
        float x;
        bool pinged;
    } cases[] = { { "weight 0", 0.0f, 1.0f, false }, { "weight 0.5", 0.5f, 3.0f, true }, { "weight 1", 1.0f, 5.0f, true } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        world.AddScript(*stage.object, scripthosttest::Classes().lifecycle);
        AnimationEvent ping;
        ping.time = 0.05f;
        ping.functionName = "Ping";
        stage.c->GetEvents().push_back(ping);
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationLayerMixerPlayable* layers = graph.Make<AnimationLayerMixerPlayable>();
        ASSERT_TRUE(Connect(stage.Leaf(graph, stage.a), layers, 0, -1));
        ASSERT_TRUE(Connect(stage.Leaf(graph, stage.c), layers, 0, -1));
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, 0.0f); // the controller plays onto the second output only
        layers->SetInputWeight(1, c.weight);
        graph.Root(layers);
        const size_t before = Pings();
        world.Frames(10);
        EXPECT_NEAR(stage.X(), c.x, 1e-4f);
        EXPECT_EQ(Pings() > before, c.pinged);
    }
}

// The offset kind keeps what it is given; its rotation comes back normalised, the identity for
// a rotation of no length.
TEST(AnimationOffsetValues, TheRotationComesBackNormalised)
{
    const struct
    {
        const char* name;
        float in[4];
        float out[4];
    } cases[] = {
        { "identity", { 0, 0, 0, 1 }, { 0, 0, 0, 1 } },
        { "scaled", { 0, 0, 0, 2 }, { 0, 0, 0, 1 } },
        { "no length", { 0, 0, 0, 0 }, { 0, 0, 0, 1 } },
        { "half turn about y, doubled", { 0, 2, 0, 0 }, { 0, 1, 0, 0 } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        AnimationOffsetValues values;
        values.SetRotation(c.in[0], c.in[1], c.in[2], c.in[3]);
        float out[4];
        values.GetRotation(out[0], out[1], out[2], out[3]);
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(out[i], c.out[i], 1e-6f);
    }
}

// A graph destroyed whole, with two outputs and nested playables (a layer mixer over a mixer of
// two clips and a controller playable, whose own internal mixers hang below it), goes in one
// command: its nodes are deleted in the graph's order, so a controller playable may find its
// internal root mixer freed before its own clean-up. Both orders of making the nodes; the
// animators keep running on nothing afterwards.
TEST(AnimationGraphDestruction, AWholeGraphWithOutputsAndNestedPlayablesGoesInOneCommand)
{
    for (const bool controllerFirst : { true, false })
    {
        SCOPED_TRACE(controllerFirst ? "controller playable made first" : "controller playable made last");
        World world;
        Stage stage(world);
        GameObject* other = world.Object3D("Second");
        Animator* otherAnimator = world.AddAnimator(*other, nullptr);
        AnimatorController* controller = world.TwoStateController("Nested", stage.c, stage.a);
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationPlayableOutput* second = CreateOutput<AnimationPlayableOutput>(*graph.graph, "second");
        second->SetTarget(otherAnimator);
        AnimatorControllerPlayable* played = nullptr;
        auto makeController = [&] {
            played = graph.Make<AnimatorControllerPlayable>();
            played->SetController(controller);
        };
        if (controllerFirst)
            makeController();
        AnimationLayerMixerPlayable* layers = graph.Make<AnimationLayerMixerPlayable>();
        AnimationMixerPlayable* mixer = graph.Make<AnimationMixerPlayable>();
        AnimationClipPlayable* leafA = stage.Leaf(graph, stage.a);
        AnimationClipPlayable* leafB = stage.Leaf(graph, stage.b);
        if (!controllerFirst)
            makeController();
        ASSERT_TRUE(Connect(leafA, mixer, 0, -1));
        ASSERT_TRUE(Connect(leafB, mixer, 0, -1));
        mixer->SetInputWeight(0, 1.0f);
        ASSERT_TRUE(Connect(mixer, layers, 0, -1));
        ASSERT_TRUE(Connect(played, layers, 0, -1));
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, 0.0f); // the controller plays onto the second output only
        graph.Root(layers);
        second->SetSourcePlayable(played);
        world.Frames(2);
        EXPECT_NEAR(stage.X(), 1.0f, 1e-5f) << "clip A through the mixers";
        EXPECT_NEAR(other->GetTransform().GetLocalPosition().x, 5.0f, 1e-5f) << "the controller's first state, clip C";

        const PlayableHandle handles[] = { layers->GetHandle(), mixer->GetHandle(), leafA->GetHandle(), leafB->GetHandle(),
                                           played->GetHandle() };
        const PlayableGraph whole = GetGraphHandle(*graph.graph);
        DestroyGraph(whole);
        GetDirectorManager()->ProcessCommands();
        for (const PlayableHandle& handle : handles)
            EXPECT_FALSE(handle.IsValid());
        EXPECT_FALSE(whole.IsValid());
        stage.object->GetTransform().SetLocalPosition(Vector3f(7.0f, 0.0f, 0.0f));
        world.Frames(2);
        EXPECT_NEAR(stage.X(), 7.0f, 1e-5f) << "nothing plays onto the object any more";
    }
}

namespace animationplayablestests
{
// A clip whose motion moves 2 units along x over its one second (the motion channel's x curve
// alone: the other channels read 0).
AnimationClip* WalkClip(World& world)
{
    CurveDesc motionX;
    motionX.binding.typeID = Animator::kClassID;
    motionX.binding.customType = 8;
    motionX.binding.attribute = uint32_t(vudarav::kMotionChannel);
    motionX.from = { 0.0f };
    motionX.to = { 2.0f };
    AnimationClip* walk = world.Clip("Walk", { motionX });
    walk->GetOrCreateMuscleClipConstant().m_IndexArray[vudarav::kMotionChannel] = 0;
    return walk;
}
} // namespace animationplayablestests

// A frame of 0 s (time scale 0) in which the test moves the clip's time from 0.02 s to 0.5 s:
// blended as this frame's displacements the motion has no velocity; blended as velocities
// (the animator's linear velocity blending) it keeps the clip's 2 units a second.
TEST(AnimatorRootMotion, LinearVelocityBlendingKeepsTheClipsVelocityInAStillFrame)
{
    const struct
    {
        const char* name;
        bool blend;
        float velocity;
    } cases[] = { { "displacements", false, 0.0f }, { "velocities", true, 2.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        stage.animator->SetLinearVelocityBlending(c.blend);
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationClipPlayable* leaf = stage.Leaf(graph, WalkClip(world));
        graph.Root(leaf);
        world.Frame();
        GetTimeManager().SetTimeScale(0.0f);
        world.Frame();
        leaf->SetTime(0.5);
        world.Frame();
        GetTimeManager().SetTimeScale(1.0f);
        EXPECT_NEAR(stage.animator->GetVelocity().x, c.velocity, 1e-4f);
        EXPECT_NEAR(stage.animator->GetVelocity().y, 0.0f, 1e-6f);
    }
}
