// Animation playables in graphs of the test's own, played by the director into an animator:
// clips, the mixer's weights, the layer mixer's layers, events, and the offset values.
#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Animation/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/AnimationPlayable.h"
#include "Runtime/Animation/AnimationPosePlayable.h"
#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Director/PlayableGraph.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/AnimationEvaluation/MotionOutput.h"
#include "Runtime/Memory/StackAllocator.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Physics3D/Rigidbody.h"
#include "Runtime/Physics3D/Testing/PhysicsTestScene.h"
#include "Runtime/PlayerLoop/TimeManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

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

// A tree that has played for many frames, all of it bound, binds again when it changes: a leaf
// made before those frames connected in place of the one that played, the output's source moved
// to that leaf. A holds x = 1, C x = 5.
TEST(AnimatorTreeBinding, ATreeThatSettledBindsAgainWhenItChanges)
{
    const struct
    {
        const char* name;
        std::function<void(AnimatorGraph&, AnimationMixerPlayable&, AnimationClipPlayable&)> change;
    } cases[] = {
        { "the leaf of C connected in place of A's",
          [](AnimatorGraph&, AnimationMixerPlayable& mixer, AnimationClipPlayable& leafC) {
              Disconnect(&mixer, 0);
              ASSERT_TRUE(Connect(&leafC, &mixer, 0, 0));
          } },
        { "the output's source moved to the leaf of C",
          [](AnimatorGraph& graph, AnimationMixerPlayable&, AnimationClipPlayable& leafC) { graph.Root(&leafC); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationMixerPlayable* mixer = graph.Make<AnimationMixerPlayable>();
        ASSERT_TRUE(Connect(stage.Leaf(graph, stage.a), mixer, 0, -1));
        AnimationClipPlayable* leafC = stage.Leaf(graph, stage.c);
        graph.Root(mixer);
        world.Frames(10);
        ASSERT_NEAR(stage.X(), 1.0f, 1e-5f);
        c.change(graph, *mixer, *leafC);
        world.Frames(2);
        EXPECT_NEAR(stage.X(), 5.0f, 1e-5f);
    }
}

// An animator whose playables hold no clip binds once, to an empty set: it is initialised, and
// later frames do not bind it again, so what listens to it (a skinned renderer bound to its
// skeleton) is not told its bindings went.
TEST(AnimatorTreeBinding, ATreeWithoutClipsBindsOnceAndStaysBound)
{
    World world;
    Stage stage(world);
    AnimatorGraph graph = world.Graph(*stage.animator);
    graph.Root(graph.Make<AnimationMixerPlayable>());
    world.Frames(1);
    EXPECT_TRUE(stage.animator->IsInitialized());
    int cleared = 0;
    const ObjectEventCallback listen = [](void* userData, Object*, int32_t kind) {
        if (kind == kAnimatorNotificationClearBindings)
            ++*static_cast<int*>(userData);
    };
    Object::AddEvent(stage.animator, listen, &cleared);
    world.Frames(3);
    EXPECT_EQ(cleared, 0);
    EXPECT_TRUE(stage.animator->IsInitialized());
    Object::RemoveEvent(stage.animator, listen, &cleared);
}

// Asked through the playable interface, a clip leaf answers its clip and every other kind of
// node (a mixer, a layer mixer, a pose) answers none.
TEST(AnimationPlayableInterface, OnlyAClipLeafAnswersAClip)
{
    World world;
    Stage stage(world);
    AnimatorGraph graph = world.Graph(*stage.animator);
    const struct
    {
        const char* name;
        AnimationPlayable* node;
        AnimationClip* clip;
    } cases[] = {
        { "a clip leaf", stage.Leaf(graph, stage.b), stage.b },
        { "a clip leaf without a clip", graph.Make<AnimationClipPlayable>(), nullptr },
        { "a mixer", graph.Make<AnimationMixerPlayable>(), nullptr },
        { "a layer mixer", graph.Make<AnimationLayerMixerPlayable>(), nullptr },
        { "a pose", graph.Make<AnimationPosePlayable>(), nullptr },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        const AnimationPlayable& node = *c.node;
        EXPECT_EQ(node.GetClip(), c.clip);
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
    } cases[] = { { "weight 0", 0.0f, 1.0f, false },
                  { "weight 0.5", 0.5f, 3.0f, true },
                  { "weight 1", 1.0f, 5.0f, true },
                  // Refused by the port, so the layer keeps its weight 0 too.
                  { "weight -1", -1.0f, 1.0f, false } };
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

// An override layer whose clip (S, scale 2) keeps the current values of the channels it does not
// animate lies over a base layer (A, x = 1; the object stands at 0): the current values it gets
// are the base layer's result, so the position stays where the base layer puts it at any weight
// of the upper layer, and the scale blends from the object's 1 towards the upper layer's 2.
TEST(AnimationLayerMixer, AnUpperLayerKeepingCurrentValuesLeavesTheLowerLayersChannels)
{
    const struct
    {
        const char* name;
        float weight;
        float scale;
    } cases[] = { { "weight 1", 1.0f, 2.0f }, { "weight 0.5", 0.5f, 1.5f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        // Curves that are sampled (not held at one constant), so that each clip writes its own channel.
        AnimationClip* moved = world.Clip("M", { TransformCurve(0, 1, { 1.0f, 0.0f, 0.0f }, { 1.0f, 0.0f, 0.0f }) });
        AnimationClip* scaled = world.Clip("S", { TransformCurve(0, 3, { 2.0f, 2.0f, 2.0f }, { 2.0f, 2.0f, 2.0f }) });
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationLayerMixerPlayable* layers = graph.Make<AnimationLayerMixerPlayable>();
        AnimationClipPlayable* upper = stage.Leaf(graph, scaled);
        upper->SetUseDefaultValues(false);
        ASSERT_TRUE(Connect(stage.Leaf(graph, moved), layers, 0, -1));
        ASSERT_TRUE(Connect(upper, layers, 0, -1));
        layers->SetInputWeight(0, 1.0f);
        layers->SetInputWeight(1, c.weight);
        graph.Root(layers);
        world.Frames(3);
        EXPECT_NEAR(stage.X(), 1.0f, 1e-5f);
        EXPECT_NEAR(stage.object->GetTransform().GetLocalScale().x, c.scale, 1e-5f);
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

// The animator's controller playables answer in the order of its bound outputs: a script
// graph's controller playable bound before the animator's own output (its controller set
// later) answers the state queries, as the first controller playable found.
TEST(AnimatorControllerPlayables, TheFirstBoundOutputsControllerPlayableAnswersTheStateQueries)
{
    World world;
    Stage stage(world);
    AnimatorController* scripted = world.SingleStateController("Scripted", "ScriptedState", stage.c, {});
    AnimatorController* own = world.SingleStateController("Own", "OwnState", stage.a, {});
    AnimatorGraph graph = world.Graph(*stage.animator);
    AnimatorControllerPlayable* played = graph.Make<AnimatorControllerPlayable>();
    played->SetController(scripted);
    graph.Root(played);
    world.Frames(1);
    stage.animator->SetRuntimeAnimatorController(own);
    world.Frames(1);
    AnimatorStateInfo info;
    ASSERT_TRUE(stage.animator->GetCurrentStateInfo(0, kCurrentState, info));
    EXPECT_EQ(info.m_Name, Hash("ScriptedState"));
}

namespace animationplayablestests
{
// A humanoid curve of the clip: the channel's value, constant or from..to over the clip.
CurveDesc HumanCurve(int channel, float from, std::vector<float> to = {})
{
    CurveDesc c;
    c.binding.typeID = Animator::kClassID;
    c.binding.customType = 8;
    c.binding.attribute = uint32_t(channel);
    c.from = { from };
    c.to = std::move(to);
    return c;
}

// A humanoid clip of the curves, each curve's channel pointing at its place in the clip output
// (streamed curves first, then constant ones, as the clip builder lays them out).
AnimationClip* HumanClip(World& world, const char* name, const std::vector<CurveDesc>& curves)
{
    AnimationClip* clip = world.Clip(name, curves);
    vudarav::ClipMuscleConstant& muscle = clip->GetOrCreateMuscleClipConstant();
    int32_t at = 0;
    for (bool streamed : { true, false })
        for (const CurveDesc& c : curves)
            if (c.to.empty() != streamed)
                muscle.m_IndexArray[c.binding.attribute] = at++;
    return clip;
}

// A clip whose motion moves 2 units along x over its one second (the motion channel's x curve
// alone: the other channels read 0).
AnimationClip* WalkClip(World& world) { return HumanClip(world, "Walk", { HumanCurve(vudarav::kMotionChannel, 0.0f, { 2.0f }) }); }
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

// The walk clip's root motion applied by the animator itself: with nothing else on the object
// the transform follows the clip's 2 units a second; a kinematic body is moved by the frames'
// displacements; a simulated body takes the motion as its velocity (the frame's displacement
// over the frame's time) and the simulation moves it; a script receiving the move is left to
// apply it (once a frame); with root motion off nothing moves.
TEST(AnimatorRootMotion, TheBuiltinMoveGoesToTheTransformOrToTheBodyOnTheObject)
{
    enum Body
    {
        kNoBody,
        kKinematic,
        kSimulated,
        kScriptMoves
    };
    // A script that takes the motion on itself (and here does nothing with it).
    static ScriptClass* const mover = [] {
        ScriptClass* klass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "RootMover");
        scripthosttest::AddRecordingMethod(klass, "OnAnimatorMove");
        return klass;
    }();
    const struct
    {
        const char* name;
        bool apply;
        Body body;
    } cases[] = { { "transform", true, kNoBody }, { "root motion off", false, kNoBody }, { "kinematic body", true, kKinematic },
                  { "simulated body", true, kSimulated }, { "a script receives the move", true, kScriptMoves } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        physicstestscene::PhysicsTestScene scene;
        GameObject* object = scene.Make("Walker");
        Rigidbody* body = nullptr;
        MonoBehaviour* script = c.body == kScriptMoves ? world.AddScript(*object, mover) : nullptr;
        if (c.body == kKinematic || c.body == kSimulated)
        {
            body = scene.Add<Rigidbody>(object);
            scene.Add<BoxCollider>(object);
            body->SetUseGravity(false);
            body->SetIsKinematic(c.body == kKinematic);
        }
        Animator* animator = world.AddAnimator(*object, nullptr);
        animator->SetApplyRootMotion(c.apply);
        AnimatorGraph graph = world.Graph(*animator);
        AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
        leaf->SetClip(WalkClip(world));
        graph.Root(leaf);
        world.Frames(10);
        const float walked = 2.0f * float(leaf->GetTime());
        ASSERT_GT(walked, 0.1f);
        const float x = object->GetTransform().GetPosition().x;
        switch (c.body)
        {
        case kNoBody: EXPECT_NEAR(x, c.apply ? walked : 0.0f, 1e-4f); break;
        case kKinematic: EXPECT_NEAR(body->GetPosition().x, walked, 1e-4f); break;
        case kSimulated:
            EXPECT_NEAR(body->GetVelocity().x, 2.0f, 1e-3f);
            EXPECT_NEAR(body->GetVelocity().y, 0.0f, 1e-5f);
            EXPECT_NEAR(x, walked - 2.0f * 0.02f, 1e-4f) << "the simulation moves it, the last frame's motion still to come";
            break;
        case kScriptMoves:
            EXPECT_NEAR(x, 0.0f, 1e-6f);
            EXPECT_EQ(scripthosttest::CountOf(script, "OnAnimatorMove"), 10u);
            break;
        }
    }
}

// The update's lists live in the main thread's temporary memory while a phase runs and are gone
// when it ends: a root-motion callback in the middle of phase 1 sees them grow with the batch, and
// the thread's temporary stack is back at its level after the frames.
TEST(AnimatorUpdateMemory, ThePhasesListsAreTemporaryAndFreedAtTheirEnd)
{
    static size_t s_DuringMove = 0;
    static ScriptClass* const watcher = [] {
        ScriptClass* klass = scripthosttest::RegisterBehaviourClass(scripthosttest::Classes(), "TemporaryWatcher");
        ScriptAddMethod(klass, "OnAnimatorMove", {}, ScriptTypeOf(ScriptGetCorlibClasses().voidClass), 0, [](void*, void**) {
            if (StackAllocator* stack = stackalloc_detail::CurrentStack())
                s_DuringMove = std::max(s_DuringMove, stack->GetAllocatedMemorySize());
            return ScriptRef<ScriptObject>();
        });
        return klass;
    }();
    const size_t counts[] = { 1, 8 };
    size_t during[2] = {};
    for (size_t c = 0; c < 2; ++c)
    {
        SCOPED_TRACE(counts[c]);
        World world;
        for (size_t i = 0; i < counts[c]; ++i)
        {
            GameObject* object = world.Object3D("Walker");
            if (i == 0)
                world.AddScript(*object, watcher);
            Animator* animator = world.AddAnimator(*object, nullptr);
            animator->SetApplyRootMotion(true);
            AnimatorGraph graph = world.Graph(*animator);
            AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
            leaf->SetClip(WalkClip(world));
            graph.Root(leaf);
        }
        world.Frames(1);
        StackAllocator* stack = stackalloc_detail::CurrentStack();
        ASSERT_NE(stack, nullptr);
        const size_t before = stack->GetAllocatedMemorySize();
        s_DuringMove = 0;
        world.Frames(3);
        EXPECT_EQ(stack->GetAllocatedMemorySize(), before);
        during[c] = s_DuringMove;
        EXPECT_GT(during[c], before);
    }
    // Seven more entries, each with at least its animator and its hierarchy.
    EXPECT_GE(during[1], during[0] + 7 * 2 * sizeof(void*));
}

namespace animationplayablestests
{
// The test rig's bones as game objects below the played object, named and placed as the rig's
// rest pose; the played object is the rig's root.
struct HumanStage
{
    explicit HumanStage(World& world)
    {
        const std::vector<vudarav::animtest::RigBone>& bones = vudarav::animtest::HumanRigBones();
        object = world.Object3D("Human");
        objects.push_back(object);
        for (size_t i = 1; i < bones.size(); ++i)
        {
            GameObject* bone = world.Object3D(bones[i].name, objects[size_t(bones[i].parent)]);
            bone->GetTransform().SetLocalPosition(Vector3f(bones[i].x, bones[i].y, bones[i].z));
            objects.push_back(bone);
        }
        Avatar* avatar = world.Asset<Avatar>("HumanRig");
        avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeHumanRig(avatar->GetBlobAllocator()).avatar;
        avatar->SetAvatarSize(1);
        animator = world.AddAnimator(*object, nullptr);
        animator->SetAvatar(avatar);
    }
    Transform& Bone(const char* name)
    {
        for (GameObject* go : objects)
            if (std::string(go->GetName()) == name)
                return go->GetTransform();
        return object->GetTransform();
    }
    GameObject* object;
    std::vector<GameObject*> objects;
    Animator* animator;
};

} // namespace animationplayablestests

// A humanoid clip played onto a humanoid rig: its root channels walk the body forward 2 units a
// second, which the animator applies to its own transform; the body stands where the pose's
// root puts it above that transform (raising the root raises the hips as much); its muscle
// bends the spine (a rig bone without axes turns by the tangent vector of its muscles).
TEST(AnimatorHumanoid, TheBodyStandsOnThePoseRootAndWalksWithTheRootMotion)
{
    struct Result
    {
        float walked;
        Vector3f object, hips;
        Quaternionf spine;
    };
    // Played by a graph of the test's own, or by the animator's controller of one state.
    auto play = [](float height, bool controller) {
        World world;
        HumanStage stage(world);
        stage.animator->SetApplyRootMotion(true);
        AnimationClip* clip = HumanClip(world, "Walk",
                                        { HumanCurve(vudarav::kRootChannel + 2, 0.0f, { 2.0f }), HumanCurve(vudarav::kRootChannel + 1, height),
                                          HumanCurve(vudarav::kRootChannel + 6, 1.0f), HumanCurve(vudarav::kMuscleChannel, 0.5f) });
        const int frames = 10;
        if (controller)
        {
            AnimatorController* walker = world.SingleStateController("Walker", "Walk", clip, {});
            // The layer drives the whole body.
            walker->GetOrCreateControllerConstant().m_LayerArray[0]->m_BodyMask = vudarav::FullHumanPoseMask();
            stage.animator->SetRuntimeAnimatorController(walker);
            world.Frames(frames);
            return Result{ 2.0f * 0.02f * float(frames), stage.object->GetTransform().GetPosition(), stage.Bone("Hips").GetPosition(),
                           stage.Bone("Spine").GetLocalRotation() };
        }
        AnimatorGraph graph = world.Graph(*stage.animator);
        AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
        leaf->SetClip(clip);
        graph.Root(leaf);
        world.Frames(frames);
        return Result{ 2.0f * float(leaf->GetTime()), stage.object->GetTransform().GetPosition(), stage.Bone("Hips").GetPosition(),
                       stage.Bone("Spine").GetLocalRotation() };
    };
    for (bool controller : { false, true })
    {
        SCOPED_TRACE(controller ? "controller" : "graph");
        const Result low = play(1.0f, controller);
        const Result high = play(1.5f, controller);
        for (const Result* r : { &low, &high })
        {
            SCOPED_TRACE(r == &low ? "root at 1" : "root at 1.5");
            ASSERT_GT(r->walked, 0.1f);
            EXPECT_NEAR(r->object.z, r->walked, 1e-3f);
            EXPECT_NEAR(r->object.y, 0.0f, 1e-5f);
            EXPECT_NEAR(r->hips.z, r->object.z, 0.05f) << "the body walks with the animator";
            EXPECT_GT(r->hips.y, 0.5f) << "the body stands above the animator's transform";
            EXPECT_NEAR(r->spine.z, 0.5f / std::sqrt(1.25f), 1e-4f);
            EXPECT_NEAR(r->spine.w, 1.0f / std::sqrt(1.25f), 1e-4f);
        }
        EXPECT_NEAR(high.hips.y - low.hips.y, 0.5f, 1e-3f);
    }
}

// A humanoid clip whose root walks sideways (+x, 2 units a second), straight or turning to the
// left, played mirrored: the animator walks to -x by as much and turns the other way. The feet
// the avatar step pivots on must be mirrored as the pose's foot goals are, or the step's pivot
// correction turns the mirrored motion back.
TEST(AnimatorHumanoid, AMirroredClipWalksAndTurnsTheOtherWay)
{
    const float s = std::sin(0.3926991f), c = std::cos(0.3926991f);
    const struct
    {
        const char* name;
        std::vector<CurveDesc> curves;
    } cases[] = {
        { "straight",
          { HumanCurve(vudarav::kRootChannel + 0, 0.0f, { 2.0f }), HumanCurve(vudarav::kRootChannel + 1, 1.0f),
            HumanCurve(vudarav::kRootChannel + 6, 1.0f) } },
        { "turning",
          { HumanCurve(vudarav::kRootChannel + 0, 0.0f, { 2.0f }), HumanCurve(vudarav::kRootChannel + 4, 0.0f, { s }),
            HumanCurve(vudarav::kRootChannel + 6, 1.0f, { c }), HumanCurve(vudarav::kRootChannel + 1, 1.0f) } },
    };
    for (const auto& row : cases)
    {
        SCOPED_TRACE(row.name);
        Vector3f position[2];
        Quaternionf rotation[2];
        for (int mirror = 0; mirror < 2; ++mirror)
        {
            World world;
            HumanStage stage(world);
            stage.animator->SetApplyRootMotion(true);
            AnimatorGraph graph = world.Graph(*stage.animator);
            AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
            leaf->SetClip(HumanClip(world, "Strafe", row.curves));
            leaf->SetMirror(mirror != 0);
            graph.Root(leaf);
            world.Frames(25);
            position[mirror] = stage.object->GetTransform().GetPosition();
            rotation[mirror] = stage.object->GetTransform().GetRotation();
        }
        EXPECT_GT(position[0].x, 0.9f);
        EXPECT_NEAR(position[1].x, -position[0].x, 1e-4f);
        EXPECT_NEAR(position[1].z, position[0].z, 1e-4f);
        EXPECT_NEAR(rotation[1].y, -rotation[0].y, 1e-5f);
        EXPECT_NEAR(rotation[1].w, rotation[0].w, 1e-5f);
    }
}

namespace animationplayablestests
{
// A controller of two layers, each a state machine of one state: layer 0 plays the base clip over
// the whole body, layer 1 the upper clip at weight 1 over the left arm's muscles alone.
AnimatorController* TwoLayerController(World& world, AnimationClip* base, AnimationClip* upper)
{
    using namespace vudarav::animtest;
    AnimatorController* controller = world.Asset<AnimatorController>("Layers");
    vudarav::memory::ChainedAllocator& blob = controller->GetBlobAllocator();
    MachineDesc machines[2];
    for (uint32_t i = 0; i < 2; ++i)
    {
        StateDesc state;
        state.nameID = Hash(i == 0 ? "Base" : "Wave");
        state.tree = MakeSingleClipTree(i, blob);
        machines[i].states = { state };
    }
    vudarav::ControllerConstant* constant = MakeController(machines[0], {}, blob);
    const vudarav::ControllerConstant* second = MakeController(machines[1], {}, blob);
    vudarav::LayerConstant* baseLayer = constant->m_LayerArray[0].Get();
    baseLayer->m_BodyMask = vudarav::FullHumanPoseMask();
    vudarav::LayerConstant* armLayer = New<vudarav::LayerConstant>(blob);
    armLayer->m_StateMachineIndex = 1;
    armLayer->m_DefaultWeight = 1.0f;
    for (int muscle = 37; muscle <= 45; ++muscle)
        armLayer->m_BodyMask.Set(vudarav::human::kMaskDoFStartIndex + muscle, true);
    SetPointers(constant->m_LayerCount, constant->m_LayerArray, std::vector<vudarav::LayerConstant*>{ baseLayer, armLayer }, blob);
    SetPointers(constant->m_StateMachineCount, constant->m_StateMachineArray,
                std::vector<vudarav::StateMachineConstant*>{ constant->m_StateMachineArray[0].Get(), second->m_StateMachineArray[0].Get() }, blob);
    controller->GetOrCreateControllerConstant() = *constant;
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(base));
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(upper));
    controller->SetMultiThreadedStateMachine(true);
    return controller;
}
} // namespace animationplayablestests

// An upper layer that raises the left arm over a base layer that stands the body: the arm goes
// up, and the hips stay where the base layer alone puts them (the layer does not move the root,
// so its arm does not shift the body's centre); played by one layer with the root the same arm does.
TEST(AnimatorHumanoid, ALayerThatDoesNotMoveTheRootLeavesTheHipsWhereTheBasePutsThem)
{
    struct Result
    {
        Vector3f hips;
        Quaternionf arm;
    };
    auto play = [](bool raise, bool layered) {
        World world;
        HumanStage stage(world);
        const int armUpDown = vudarav::kMuscleChannel + 39;
        AnimationClip* base = HumanClip(world, "Stand",
                                        { HumanCurve(vudarav::kRootChannel + 1, 1.0f), HumanCurve(vudarav::kRootChannel + 6, 1.0f),
                                          HumanCurve(armUpDown, 0.0f) });
        AnimationClip* wave = HumanClip(world, "Wave", { HumanCurve(armUpDown, raise ? 1.0f : 0.0f) });
        if (layered)
            stage.animator->SetRuntimeAnimatorController(TwoLayerController(world, base, wave));
        else
        {
            AnimationClip* both = HumanClip(world, "StandAndWave",
                                            { HumanCurve(vudarav::kRootChannel + 1, 1.0f), HumanCurve(vudarav::kRootChannel + 6, 1.0f),
                                              HumanCurve(armUpDown, raise ? 1.0f : 0.0f) });
            AnimatorController* one = world.SingleStateController("One", "StandAndWave", both, {});
            one->GetOrCreateControllerConstant().m_LayerArray[0]->m_BodyMask = vudarav::FullHumanPoseMask();
            stage.animator->SetRuntimeAnimatorController(one);
        }
        world.Frames(3);
        return Result{ stage.Bone("Hips").GetPosition(), stage.Bone("LeftUpperArm").GetLocalRotation() };
    };
    const Result still = play(false, true);
    const Result raised = play(true, true);
    EXPECT_NEAR(raised.arm.z, std::sqrt(0.5f), 1e-4f) << "the upper layer raises the arm";
    EXPECT_NEAR(still.arm.z, 0.0f, 1e-5f);
    EXPECT_NEAR(raised.hips.x, still.hips.x, 1e-5f);
    EXPECT_NEAR(raised.hips.y, still.hips.y, 1e-5f);
    EXPECT_NEAR(raised.hips.z, still.hips.z, 1e-5f);
    // One layer moving root and arm together keeps the body's centre: the raised arm moves the hips.
    const Result alone = play(true, false);
    EXPECT_NEAR(alone.arm.z, std::sqrt(0.5f), 1e-4f);
    EXPECT_GT(std::fabs(alone.hips.x - still.hips.x) + std::fabs(alone.hips.y - still.hips.y), 1e-3f);
}

// The first humanoid pass of a frame, before any IK callback, gives the hand goals their hints:
// the elbows where the pose puts them.
TEST(AnimatorHumanoid, TheFirstPassHintsTheHandGoalsAtTheElbows)
{
    World world;
    HumanStage stage(world);
    AnimatorGraph graph = world.Graph(*stage.animator);
    AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
    leaf->SetClip(HumanClip(world, "Reach",
                            { HumanCurve(vudarav::kRootChannel + 1, 1.0f), HumanCurve(vudarav::kRootChannel + 6, 1.0f),
                              HumanCurve(vudarav::kMuscleChannel + 39, 1.0f) }));
    graph.Root(leaf);
    world.Frames(2);
    const vudarav::HumanPose& pose = *stage.animator->GetAvatarWorkspace()->m_HumanPose;
    const struct
    {
        int goal;
        const char* elbow;
    } hands[] = { { vudarav::human::kLeftHandGoal, "LeftLowerArm" }, { vudarav::human::kRightHandGoal, "RightLowerArm" } };
    for (const auto& hand : hands)
    {
        SCOPED_TRACE(hand.elbow);
        const Vector3f elbow = stage.Bone(hand.elbow).GetPosition();
        const vudarav::float4 hint = pose.m_GoalArray[hand.goal].m_HintT;
        EXPECT_GT(elbow.y, 0.5f);
        EXPECT_NEAR(hint.x, elbow.x, 1e-4f);
        EXPECT_NEAR(hint.y, elbow.y, 1e-4f);
        EXPECT_NEAR(hint.z, elbow.z, 1e-4f);
    }
}

// Two outputs of one graph playing onto one animator: each source is laid over the defaults (the
// object stands at 0) and what the earlier sources wrote with its own output's weight. A holds
// x = 1, C x = 5. One source alone plays whole, whatever its output's weight.
TEST(AnimatorSources, SeveralSourcesBlendEachWithItsOwnOutputsWeight)
{
    const struct
    {
        const char* name;
        float weightA, weightC;
        bool second;
        float x;
    } cases[] = {
        { "A at 0.4 then C at 0.5: 0.4, then halfway to 5", 0.4f, 0.5f, true, 2.7f },
        { "A at 0.5 then C at 0.25", 0.5f, 0.25f, true, 0.5f + (5.0f - 0.5f) * 0.25f },
        { "A alone at 0.4 plays whole", 0.4f, 0.0f, false, 1.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        AnimatorGraph graph = world.Graph(*stage.animator);
        graph.Root(stage.Leaf(graph, stage.a));
        graph.output->SetWeight(c.weightA);
        if (c.second)
        {
            AnimationPlayableOutput* second = CreateOutput<AnimationPlayableOutput>(*graph.graph, "second");
            second->SetTarget(stage.animator);
            second->SetSourcePlayable(stage.Leaf(graph, stage.c));
            second->SetWeight(c.weightC);
        }
        world.Frames(2);
        EXPECT_NEAR(stage.X(), c.x, 1e-5f);
    }
}

// The walk clip on two outputs of one animator, with root motion on: the blended motion moves the
// object as one source alone does (both sources walk 2 units a second).
TEST(AnimatorSources, SeveralSourcesKeepTheirRootMotion)
{
    World world;
    GameObject* object = world.Object3D("Walker");
    Animator* animator = world.AddAnimator(*object, nullptr);
    animator->SetApplyRootMotion(true);
    AnimatorGraph graph = world.Graph(*animator);
    AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
    leaf->SetClip(WalkClip(world));
    graph.Root(leaf);
    graph.output->SetWeight(0.5f);
    AnimationClipPlayable* other = graph.Make<AnimationClipPlayable>();
    other->SetClip(WalkClip(world));
    AnimationPlayableOutput* second = CreateOutput<AnimationPlayableOutput>(*graph.graph, "second");
    second->SetTarget(animator);
    second->SetSourcePlayable(other);
    second->SetWeight(1.0f);
    world.Frames(10);
    const float walked = 2.0f * float(leaf->GetTime());
    ASSERT_GT(walked, 0.1f);
    EXPECT_NEAR(object->GetTransform().GetPosition().x, walked, 1e-3f);
}

namespace animationplayablestests
{
// A node of the test's own kind: it plays its inputs, then moves the root 0.04 along x in the
// motion output of the frame, without raising the output's root-motion flag.
class UnflaggedMotionPlayable : public AnimationPlayable
{
public:
    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override
    {
        AnimationPlayable::ProcessAnimation(constant, input, slot);
        if (vudarav::MotionOutput* motion = slot.output->m_MotionOutput)
            motion->m_Velocity = vudarav::float4(0.04f, 0.0f, 0.0f, 0.0f);
    }
};

// A node of the test's own kind: it plays its inputs and keeps the frame time stamp of its
// last evaluation (-1 before the first).
class TimeStampReadingPlayable : public AnimationPlayable
{
public:
    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override
    {
        AnimationPlayable::ProcessAnimation(constant, input, slot);
        lastStamp = input.frameTimeStamp;
    }
    double lastStamp = -1.0;
};
} // namespace animationplayablestests

// Every evaluation hands the tree the game time of its frame: a node reads it from its
// evaluation input, frame after frame, whatever the frames' lengths.
TEST(AnimatorEvaluationInput, ANodeReadsTheGameTimeOfTheFrameItEvaluates)
{
    World world;
    Stage stage(world);
    AnimatorGraph graph = world.Graph(*stage.animator);
    TimeStampReadingPlayable* reader = graph.Make<TimeStampReadingPlayable>();
    ASSERT_TRUE(Connect(stage.Leaf(graph, stage.b), reader, 0, -1));
    graph.Root(reader);
    double previous = -1.0;
    for (double seconds : { 0.02, 0.05, 0.01 })
    {
        SCOPED_TRACE(seconds);
        world.Frame(seconds);
        const double now = GetTimeManager().GetCurTime();
        EXPECT_GT(now, previous);
        EXPECT_DOUBLE_EQ(reader->lastStamp, now);
        previous = now;
    }
}

// The animator's root motion follows what the animator is (a generic rig whose output has a
// root-motion part, here because root motion is applied), not what the nodes of a frame report:
// a node that moves the root without raising the output's flag still gives the animator its
// velocity (0.04 in a frame of 0.02 s: 2 a second) and delta position. With root motion off and
// no root curve the output has no motion part and nothing moves.
TEST(AnimatorRootMotion, TheAnimatorsRootMotionFollowsItsRigNotTheFramesFlag)
{
    const struct
    {
        const char* name;
        bool apply;
        float velocity, delta;
    } cases[] = { { "root motion applied", true, 2.0f, 0.04f }, { "root motion off", false, 0.0f, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Stage stage(world);
        stage.animator->SetApplyRootMotion(c.apply);
        // A child's curve only: without root motion applied nothing gives the output a motion part.
        GameObject* child = world.Object3D("Child", stage.object);
        AnimationClip* raised = world.Clip("Raised", { Position(Hash("Child"), 0.0f, 1.0f, 0.0f) });
        AnimatorGraph graph = world.Graph(*stage.animator);
        UnflaggedMotionPlayable* mover = graph.Make<UnflaggedMotionPlayable>();
        ASSERT_TRUE(Connect(stage.Leaf(graph, raised), mover, 0, -1));
        graph.Root(mover);
        world.Frames(3);
        EXPECT_NEAR(stage.animator->GetVelocity().x, c.velocity, 1e-4f);
        EXPECT_NEAR(stage.animator->GetDeltaPosition().x, c.delta, 1e-5f);
        EXPECT_NEAR(child->GetTransform().GetLocalPosition().y, 1.0f, 1e-5f) << "the input plays";
    }
}

// A pose node that captured the frame's pose keeps it when another node of the tree binds
// again (a leaf given another clip of the tree's): that leaf binds on its own, the nodes bound
// before keep what they hold. The walk clip's motion is blended as velocities (2 a second), so
// the captured pose walks on as the clip did; a pose node bound afresh holds no motion. B holds
// the root still.
TEST(AnimatorTreeBinding, ANodeBindingAgainAloneLeavesTheOtherNodesTheirMemory)
{
    World world;
    Stage stage(world);
    stage.animator->SetApplyRootMotion(true);
    stage.animator->SetLinearVelocityBlending(true);
    AnimatorGraph graph = world.Graph(*stage.animator);
    AnimationMixerPlayable* mixer = graph.Make<AnimationMixerPlayable>();
    AnimationPosePlayable* pose = graph.Make<AnimationPosePlayable>();
    AnimationClipPlayable* walking = stage.Leaf(graph, WalkClip(world));
    ASSERT_TRUE(Connect(walking, mixer, 0, -1));
    ASSERT_TRUE(Connect(pose, mixer, 0, -1));
    ASSERT_TRUE(Connect(stage.Leaf(graph, stage.b), mixer, 0, -1));
    auto weigh = [&](std::vector<float> weights) {
        for (size_t i = 0; i < weights.size(); ++i)
            mixer->SetInputWeight(int32_t(i), weights[i]);
    };
    weigh({ 1.0f, 0.0f, 0.0f });
    graph.Root(mixer);
    world.Frames(3);
    ASSERT_NEAR(stage.animator->GetVelocity().x, 2.0f, 1e-4f);
    pose->SetCaptureRequested(true);
    mixer->SetPostProcessRequested(true);
    world.Frame();
    ASSERT_FALSE(pose->GetCaptureRequested());
    weigh({ 0.0f, 1.0f, 0.0f });
    world.Frames(2);
    ASSERT_NEAR(stage.animator->GetVelocity().x, 2.0f, 1e-4f) << "the captured pose walks";
    walking->SetClip(stage.b);
    ASSERT_TRUE(walking->GetBindingsDirty());
    world.Frames(2);
    EXPECT_FALSE(walking->GetBindingsDirty());
    EXPECT_NEAR(stage.animator->GetVelocity().x, 2.0f, 1e-4f) << "the pose node kept its capture";
    weigh({ 1.0f, 0.0f, 0.0f });
    world.Frames(2);
    EXPECT_NEAR(stage.animator->GetVelocity().x, 0.0f, 1e-4f) << "the leaf plays its new clip";
}

// The write step clears the animator's evaluate-even-when-culled mark unless the frame's delta
// (the batch's first output's graph's) is 0, whatever the animator's own delta: an animator on
// unscaled time, made visible again (which marks it), written in a batch led by a graph that has
// not run yet keeps the mark, so hidden again with culling of everything it still evaluates the
// next frame once: its paused walk clip's last step (0.02 s at 2 a second) carries it 0.04 along
// x. Written in a batch of frame delta 0.02 the mark goes, and the hidden animator stays put.
TEST(AnimatorRootMotion, TheWriteStepKeepsTheCulledEvaluationForAFrameDeltaOfZero)
{
    const struct
    {
        const char* name;
        bool ledByNewGraph;
        float moved;
    } cases[] = { { "a batch of frame delta 0", true, 0.04f }, { "a batch of frame delta 0.02", false, 0.0f } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        GameObject* object = world.Object3D("Walker");
        Animator* animator = world.AddAnimator(*object, nullptr);
        animator->SetApplyRootMotion(true);
        animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
        animator->SetCullingMode(Animator::kCullAll);
        animator->SetVisible(true); // no renderer of its own to tell
        AnimatorGraph graph = world.Graph(*animator);
        AnimationClipPlayable* leaf = graph.Make<AnimationClipPlayable>();
        leaf->SetClip(WalkClip(world));
        graph.Root(leaf);
        // A graph of no animator of its own, its delta still 0, to lead the batch.
        GameObject* other = world.Object3D("Other");
        AnimatorGraph leading = world.Graph(*world.AddAnimator(*other, nullptr));
        world.Frames(3);
        ASSERT_GT(object->GetTransform().GetPosition().x, 0.05f);
        animator->SetVisible(false);
        animator->SetVisible(true);
        PlayableGraphRecord* fresh = CreateGraph();
        AnimationPlayableOutput* first = CreateOutput<AnimationPlayableOutput>(*fresh, "first");
        PlayableOutput* batch[] = { c.ledByNewGraph ? static_cast<PlayableOutput*>(first) : leading.output, graph.output };
        ASSERT_EQ(fresh->lastDelta, 0.0);
        ASSERT_NE(leading.graph->lastDelta, 0.0);
        AnimatorWriteStep(batch, 2);
        ::DestroyGraph(GetGraphHandle(*fresh));
        animator->SetVisible(false);
        const float before = object->GetTransform().GetPosition().x;
        world.Frame();
        EXPECT_NEAR(object->GetTransform().GetPosition().x - before, c.moved, 1e-4f);
    }
}
