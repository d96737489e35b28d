// The Animator over the player loop: a controller's states played through the director onto
// the transforms below it, triggers, the controller checks, culling and the update modes.
#include "Runtime/Animation/Animator.h"

#include "Runtime/Animation/AnimatorControllerPlayable.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/Testing/AnimatorTestSupport.h"
#include "Runtime/GfxDevice/FastPropertyName.h"
#include "Runtime/GfxDevice/ShaderPropertySheet.h"
#include "Runtime/Meshes/Renderers/MeshRenderer.h"
#include "Runtime/Objects/AnimationModuleInterface.h"
#include "Runtime/Renderers/RendererAnimationBindings.h"
#include "Runtime/Renderers/Sprites/Sprite.h"
#include "Runtime/Renderers/Sprites/SpriteRenderer.h"
#include "Runtime/PlayerLoop/TimeManager.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Runtime/Testing/LogCapture.h"
#include "Runtime/Threads/JobSystem.h"
#include "Runtime/Transform/Transform.h"

#include "Runtime/AnimationEvaluation/Crc32.h"

#include <gtest/gtest.h>

#include <cstring>
#include <zlib.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace animatortest;

namespace animatorplaybacktests
{
// The content's cube: Idle at the origin, Moved 1.5 along +x.
struct Cube
{
    explicit Cube(World& world, bool goSet = true)
    {
        idle = world.Clip("CubeIdle", { Position(0, 0.0f, 0.0f, 0.0f) });
        moved = world.Clip("CubeMoved", { Position(0, 1.5f, 0.0f, 0.0f) });
        controller = world.TwoStateController("Cube", idle, moved, goSet);
        object = world.Object3D("Cube");
        animator = world.AddAnimator(*object, controller);
    }
    float X() const { return object->GetTransform().GetLocalPosition().x; }
    uint32_t State() const
    {
        AnimatorStateInfo info;
        return animator->GetCurrentStateInfo(0, kCurrentState, info) ? info.m_Name : 0;
    }
    AnimationClip* idle;
    AnimationClip* moved;
    AnimatorController* controller;
    GameObject* object;
    Animator* animator;
};
} // namespace animatorplaybacktests

using namespace animatorplaybacktests;

// With constant clip sampling (the default), a position every clip holds at one constant is
// not sampled: the binding's default takes the constant over the scene's value, so the object
// stands at it from the first frame. Without that the object would keep its scene position.
TEST(AnimatorPlayback, AConstantEveryClipHoldsReachesTheSceneThroughTheDefaults)
{
    World world;
    AnimationClip* idle = world.Clip("HeldIdle", { Position(0, 2.0f, 0.0f, 0.0f) });
    AnimationClip* moved = world.Clip("HeldMoved", { Position(0, 2.0f, 0.0f, 0.0f) });
    AnimatorController* controller = world.TwoStateController("Held", idle, moved, true);
    GameObject* object = world.Object3D("Held");
    object->GetTransform().SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Animator* animator = world.AddAnimator(*object, controller);
    ASSERT_TRUE(animator->GetAllowConstantClipSamplingOptimization());
    world.Frames(3);
    EXPECT_FLOAT_EQ(object->GetTransform().GetLocalPosition().x, 2.0f);
    // A clearing rebind writes the defaults back: the constant, not the scene's 5.
    animator->Rebind(true);
    EXPECT_FLOAT_EQ(object->GetTransform().GetLocalPosition().x, 2.0f);
}

// A constant that sorts before an animated property is evaluated with it; one after it reaches
// the scene through the defaults, each taking its own values from the set's constant values.
TEST(AnimatorPlayback, ConstantsOnEitherSideOfAnAnimatedPropertyKeepTheirOwnValues)
{
    World world;
    const std::vector<CurveDesc> curves = { Position(0, 2.0f, 0.0f, 0.0f), TransformCurve(0, 2, { 0, 0, 0, 1 }, { 0, 0.38268343f, 0, 0.9238795f }),
                                            TransformCurve(0, 3, { 3.0f, 4.0f, 5.0f }) };
    AnimationClip* idle = world.Clip("SidesIdle", curves);
    AnimationClip* moved = world.Clip("SidesMoved", curves);
    AnimatorController* controller = world.TwoStateController("Sides", idle, moved, true);
    GameObject* object = world.Object3D("Sides");
    object->GetTransform().SetLocalPosition(Vector3f(5.0f, 0.0f, 0.0f));
    Animator* animator = world.AddAnimator(*object, controller);
    ASSERT_TRUE(animator->GetAllowConstantClipSamplingOptimization());
    world.Frames(3);
    EXPECT_FLOAT_EQ(object->GetTransform().GetLocalPosition().x, 2.0f);
    const Vector3f scale = object->GetTransform().GetLocalScale();
    EXPECT_FLOAT_EQ(scale.x, 3.0f);
    EXPECT_FLOAT_EQ(scale.y, 4.0f);
    EXPECT_FLOAT_EQ(scale.z, 5.0f);
}

// Go is on by default: the first frames take the cube to Moved; Back brings it to Idle.
TEST(AnimatorPlayback, TriggersMoveTheCubeBetweenItsStates)
{
    World world;
    Cube cube(world);
    world.Frames(3);
    EXPECT_EQ(cube.State(), Hash("Moved"));
    EXPECT_FLOAT_EQ(cube.X(), 1.5f);
    EXPECT_EQ(cube.animator->SetTrigger(Animator::StringToHash("Back")), kParameterSucceeded);
    world.Frames(3);
    EXPECT_EQ(cube.State(), Hash("Idle"));
    EXPECT_FLOAT_EQ(cube.X(), 0.0f);
}

// The controller's state lives in its playable: a rebind that keeps the playable (without
// clearing, or for new override clips) leaves the cube in Moved; one that releases it (clearing,
// or the controller modified) starts the states again at Idle.
TEST(AnimatorPlayback, OnlyARebindThatReleasesTheControllerPlayableStartsItsStatesAgain)
{
    const struct
    {
        const char* name;
        std::function<void(Animator&)> rebind;
        const char* state;
        float x;
    } cases[] = {
        { "rebind without clearing", [](Animator& a) { a.Rebind(false); }, "Moved", 1.5f },
        { "new override clips", [](Animator& a) { a.RebindOverrides(); }, "Moved", 1.5f },
        { "rebind clearing", [](Animator& a) { a.Rebind(true); }, "Idle", 0.0f },
        { "controller modified", [](Animator& a) { a.OnControllerModified(); }, "Idle", 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Cube cube(world, false);
        EXPECT_EQ(cube.animator->SetTrigger(Animator::StringToHash("Go")), kParameterSucceeded);
        world.Frames(3);
        ASSERT_EQ(cube.State(), Hash("Moved"));
        c.rebind(*cube.animator);
        world.Frames(3);
        EXPECT_EQ(cube.State(), Hash(c.state));
        EXPECT_FLOAT_EQ(cube.X(), c.x);
    }
}

// With Go off the cube stays where Idle puts it.
TEST(AnimatorPlayback, WithoutATriggerTheStartStateHolds)
{
    World world;
    Cube cube(world, false);
    cube.object->GetTransform().SetLocalPosition(Vector3f(4.0f, 0.0f, 0.0f));
    world.Frames(3);
    EXPECT_EQ(cube.State(), Hash("Idle"));
    EXPECT_FLOAT_EQ(cube.X(), 0.0f);
}

// An animator without a bound output answers 64 to every parameter call and logs nothing.
TEST(AnimatorPlayback, ParametersWithoutABoundOutputAnswer64Silently)
{
    World world;
    GameObject* object = world.Object3D("Empty");
    Animator* animator = world.AddAnimator(*object, nullptr);
    LogCapture log;
    const int32_t id = Animator::StringToHash("Go");
    float f = 0.0f;
    bool b = false;
    const struct
    {
        const char* name;
        std::function<int32_t()> call;
    } cases[] = {
        { "SetTrigger", [&] { return animator->SetTrigger(id); } },
        { "ResetTrigger", [&] { return animator->ResetTrigger(id); } },
        { "SetBool", [&] { return animator->SetBool(id, true); } },
        { "SetFloat", [&] { return animator->SetFloat(id, 1.0f); } },
        { "SetInteger", [&] { return animator->SetInteger(id, 1); } },
        { "GetFloat", [&] { return animator->GetFloat(id, f); } },
        { "GetBool", [&] { return animator->GetBool(id, b); } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.call(), kParameterNoBoundOutput);
    }
    animator->ReportParameterError(kParameterNoBoundOutput, "Go");
    EXPECT_EQ(log.Entries().size(), 0u);
}

// The warnings of the statuses that have a text, with the animator's instance ID.
TEST(AnimatorPlayback, ParameterErrorsAreWarningsNamingTheParameter)
{
    World world;
    Cube cube(world);
    world.Frame();
    const struct
    {
        int32_t status;
        const char* text;
    } cases[] = {
        { kParameterDoesNotExist, "Parameter 'Jump' does not exist." },
        { kParameterTypeMismatch, "Parameter type 'Jump' does not match." },
        { kParameterControlledByCurve, "Parameter 'Jump' is controlled by a curve." },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.text);
        LogCapture log;
        cube.animator->ReportParameterError(c.status, "Jump");
        ASSERT_EQ(log.Entries().size(), 1u);
        EXPECT_NE(log.Entries()[0].message.find(c.text), std::string::npos) << log.Entries()[0].message;
        EXPECT_EQ(log.Entries()[0].mode & 512u, 512u);
        EXPECT_EQ(log.Entries()[0].instanceID, cube.animator->GetInstanceID());
    }
    // Only those three statuses have a text: success, no bound output, an uninitialised animator
    // and combined statuses report nothing.
    for (const int32_t status : { int32_t(kParameterSucceeded), int32_t(kParameterNoBoundOutput), int32_t(kParameterNotInitialized),
                                  int32_t(kParameterDoesNotExist | kParameterTypeMismatch), int32_t(kParameterControlledByCurve | kParameterDoesNotExist) })
    {
        SCOPED_TRACE(status);
        LogCapture log;
        cube.animator->ReportParameterError(status, "Jump");
        EXPECT_EQ(log.Entries().size(), 0u);
    }
}

// An override controller with nothing to override is refused and the old controller kept.
TEST(AnimatorPlayback, AnOverrideWithoutABaseIsRefused)
{
    World world;
    Cube cube(world);
    AnimatorOverrideController* empty = world.Asset<AnimatorOverrideController>("Lonely");
    LogCapture log;
    cube.animator->SetRuntimeAnimatorController(empty);
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message,
              "Could not set Runtime Animator Controller. The controller Lonely is an AnimatorOverrideController with no AnimatorController to override.");
    EXPECT_EQ(cube.animator->GetRuntimeAnimatorController(), cube.controller);
    world.Frames(2);
    EXPECT_FLOAT_EQ(cube.X(), 1.5f);
}

// Culled by its renderers' visibility, a CullOutput animator still runs its state machine
// (and with it its events and messages) but writes nothing; back in view it writes again.
TEST(AnimatorPlayback, AnInvisibleCullOutputAnimatorRunsButWritesNothing)
{
    World world;
    Cube cube(world);
    cube.animator->SetCullingMode(Animator::kCullOutput);
    cube.animator->SetVisible(false);
    world.Frames(3);
    EXPECT_EQ(cube.State(), Hash("Moved"));
    EXPECT_FLOAT_EQ(cube.X(), 0.0f);
    cube.animator->SetVisible(true);
    world.Frames(2);
    EXPECT_FLOAT_EQ(cube.X(), 1.5f);
}

// Unscaled time runs while the time scale is 0; normal time does not.
TEST(AnimatorPlayback, UnscaledTimeRunsAtTimeScaleZero)
{
    const struct
    {
        int32_t mode;
        bool advances;
    } cases[] = { { Animator::kUpdateUnscaledTime, true }, { Animator::kUpdateNormal, false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.mode);
        World world;
        AnimationClip* ramp = world.Clip("Ramp", { Property(0, 4, "m_LocalPosition.x", 0.0f, 1.0f) });
        vudarav::animtest::MachineDesc machine;
        vudarav::animtest::StateDesc state;
        vudarav::memory::ChainedAllocator scratch(1024);
        state.nameID = Hash("Ramp");
        state.tree = vudarav::animtest::MakeSingleClipTree(0, scratch);
        machine.states = { state };
        AnimatorController* controller = world.Controller("Ramp", machine, {}, { ramp });
        GameObject* object = world.Object3D("Ramped");
        Animator* animator = world.AddAnimator(*object, controller);
        animator->SetUpdateMode(c.mode);
        GetTimeManager().SetTimeScale(0.0f);
        world.Frames(5, 0.05);
        GetTimeManager().SetTimeScale(1.0f);
        AnimatorStateInfo info;
        ASSERT_TRUE(animator->GetCurrentStateInfo(0, kCurrentState, info));
        if (c.advances)
            EXPECT_GT(info.m_NormalizedTime, 0.1f);
        else
            EXPECT_FLOAT_EQ(info.m_NormalizedTime, 0.0f);
    }
}

// Made while its object is inactive, an animator binds once the object becomes active (as a
// loaded one does, woken before its object is).
TEST(AnimatorPlayback, AnAnimatorMadeInactiveBindsWhenItsObjectActivates)
{
    World world;
    GameObject* object = world.Object3D("Sleeper");
    object->SetActive(false);
    AnimationClip* idle = world.Clip("CubeIdle", { Position(0, 0.0f, 0.0f, 0.0f) });
    AnimationClip* moved = world.Clip("CubeMoved", { Position(0, 1.5f, 0.0f, 0.0f) });
    Animator* animator = world.AddAnimator(*object, world.TwoStateController("Cube", idle, moved, true));
    EXPECT_FALSE(animator->IsInitialized());
    world.Frames(2);
    EXPECT_FLOAT_EQ(object->GetTransform().GetLocalPosition().x, 0.0f);
    object->SetActive(true);
    EXPECT_TRUE(animator->IsInitialized());
    world.Frames(3);
    EXPECT_FLOAT_EQ(object->GetTransform().GetLocalPosition().x, 1.5f);
}

// The controller playable's parameters: a trigger takes SetBool; a parameter a clip's curve
// drives refuses writes (16) and reads the curve's value; a missing one or a wrong type says so.
TEST(AnimatorControllerPlayableParameters, TriggersTakeBoolsAndCurveDrivenParametersRefuseWrites)
{
    World world;
    AnimationClip* idle = world.Clip("Idle", { Position(0, 0.0f, 0.0f, 0.0f), Property(0, Animator::kClassID, "Speed", 0.75f, 0.75f) });
    vudarav::animtest::MachineDesc machine;
    vudarav::animtest::StateDesc state;
    vudarav::memory::ChainedAllocator scratch(1024);
    state.nameID = Hash("Idle");
    state.tree = vudarav::animtest::MakeSingleClipTree(0, scratch);
    machine.states = { state };
    AnimatorController* controller = world.Controller(
        "Parameters", machine, { { Hash("Go"), vudarav::kTriggerType }, { Hash("Speed"), vudarav::kFloatType }, { Hash("Open"), vudarav::kBoolType } },
        { idle });
    GameObject* object = world.Object3D("Parameters");
    Animator* animator = world.AddAnimator(*object, controller);
    world.Frames(2);
    const int32_t go = Animator::StringToHash("Go"), speed = Animator::StringToHash("Speed"), open = Animator::StringToHash("Open");
    bool flag = false;
    EXPECT_EQ(animator->SetBool(go, true), kParameterSucceeded);
    EXPECT_EQ(animator->GetBool(go, flag), kParameterSucceeded);
    EXPECT_TRUE(flag);
    EXPECT_EQ(animator->ResetTrigger(go), kParameterSucceeded);
    EXPECT_EQ(animator->GetBool(go, flag), kParameterSucceeded);
    EXPECT_FALSE(flag);
    EXPECT_EQ(animator->SetFloat(speed, 3.0f), kParameterControlledByCurve);
    float value = 0.0f;
    EXPECT_EQ(animator->GetFloat(speed, value), kParameterSucceeded);
    EXPECT_FLOAT_EQ(value, 0.75f);
    EXPECT_EQ(animator->SetFloat(Animator::StringToHash("Missing"), 1.0f), kParameterDoesNotExist);
    EXPECT_EQ(animator->SetFloat(open, 1.0f), kParameterTypeMismatch);
}

// Jumps and layers: layer -1 with a hash no state has warns that the state could not be found,
// then that the layer index -1 is invalid; a valid jump lands; layer 0 weighs 1.
TEST(AnimatorControllerPlayableStates, GotoStateWithAnUnknownHashOnLayerMinusOneWarnsTwice)
{
    World world;
    Cube cube(world, false);
    world.Frames(2);
    AnimatorControllerPlayable* playable = cube.animator->GetControllerPlayable();
    ASSERT_NE(playable, nullptr);
    {
        LogCapture log;
        playable->GotoState(-1, Hash("Nowhere"), false, -std::numeric_limits<float>::infinity(), 0.0f, 0.0f);
        ASSERT_EQ(log.Entries().size(), 2u);
        EXPECT_EQ(log.Entries()[0].message, "Animator.GotoState: State could not be found");
        EXPECT_EQ(log.Entries()[1].message, "Invalid Layer Index '-1'");
    }
    {
        // A state query of a layer that does not exist answers false and says nothing.
        LogCapture log;
        AnimatorStateInfo info;
        EXPECT_FALSE(playable->GetAnimatorStateInfo(7, 0, info));
        EXPECT_FALSE(playable->GetAnimatorStateInfo(-1, 0, info));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_TRUE(playable->GetAnimatorStateInfo(0, 0, info));
    }
    LogCapture log;
    cube.animator->Play(-1, int32_t(Hash("Moved")), 0.0f);
    world.Frames(2);
    EXPECT_TRUE(log.Entries().empty());
    EXPECT_EQ(cube.State(), Hash("Moved"));
    EXPECT_FLOAT_EQ(cube.X(), 1.5f);
    EXPECT_EQ(playable->GetLayerCount(), 1);
    EXPECT_FLOAT_EQ(playable->GetLayerWeight(0), 1.0f);
    EXPECT_FLOAT_EQ(playable->GetLayerWeight(3), 0.0f);
}

// The avatar's skeleton root is looked for below the animator: a match two levels down is found
// there, by the children's names or by the skeleton's structure.
TEST(AnimatorAvatarRoot, ASkeletonRootThatIsAGrandchildIsFoundThere)
{
    World world;
    GameObject* character = world.Object3D("Character");
    GameObject* wrapper = world.Object3D("Wrapper", character);
    GameObject* inner = world.Object3D("Inner", wrapper);
    GameObject* a = world.Object3D("A", inner);
    world.Object3D("B", a);
    world.Object3D("Decoy", character);
    vudarav::memory::ChainedAllocator blob(4096);
    const vudarav::AvatarConstant* avatar = vudarav::animtest::MakeGenericAvatar({ "A", "B" }, blob);
    for (bool structure : { false, true })
    {
        SCOPED_TRACE(structure);
        EXPECT_EQ(FindAvatarRoot(*avatar->m_AvatarSkeleton, avatar->m_SkeletonNameIDArray.Get(), avatar->m_SkeletonNameIDCount, character->GetTransform(),
                                 structure),
                  &inner->GetTransform());
    }
}

// Skinned renderers map their bones through the module: a missing bone logs the mismatch once,
// naming the avatar, and the answer is false; all bones found give their skeleton indices.
TEST(AnimationModuleSkeleton, MapBonesToSkeletonWithAMissingBoneLogsOnceAndAnswersFalse)
{
    World world;
    Avatar* avatar = world.Asset<Avatar>("Rig");
    avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, avatar->GetBlobAllocator());
    avatar->SetAvatarSize(1);
    GameObject* object = world.Object3D("Optimised");
    Animator* animator = world.AddAnimator(*object, nullptr);
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatar(avatar);
    ASSERT_NE(animator->GetAvatarConstant(), nullptr);
    const uint32_t found[] = { Hash("A/B"), Hash("A") };
    uint16_t indices[3] = {};
    {
        LogCapture log;
        EXPECT_TRUE(GetVudaravAnimation()->MapBonesToSkeleton(*animator, found, 2, indices));
        EXPECT_TRUE(log.Entries().empty());
        EXPECT_EQ(indices[0], 2);
        EXPECT_EQ(indices[1], 1);
    }
    const uint32_t missing[] = { Hash("A"), Hash("Nope"), Hash("Neither") };
    LogCapture log;
    EXPECT_FALSE(GetVudaravAnimation()->MapBonesToSkeleton(*animator, missing, 3, indices));
    ASSERT_EQ(log.Entries().size(), 1u);
    EXPECT_EQ(log.Entries()[0].message, "The input bones do not match the skeleton of the Avatar(Rig).\nPlease check if the Avatar is generated in "
                                        "optimized mode, or if the Avatar is valid for the attached SkinnedMeshRenderer.");
    uint32_t root = 0;
    EXPECT_TRUE(GetVudaravAnimation()->MapRootToSkeleton(*animator, Hash("A"), root));
    EXPECT_EQ(root, 1u);
}

// An optimised animator's skinned pose: once its transforms are written in a frame, the global
// pose it answers is the one its output holds (the same pose at every ask, nothing to free), with
// the animated node where the clip put it; before any write a pose is built for the caller to free.
TEST(AnimationModuleSkeleton, TheSkinnedPoseOfAWrittenFrameIsTheOutputsOwnGlobalPose)
{
    World world;
    Avatar* avatar = world.Asset<Avatar>("Rig");
    avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, avatar->GetBlobAllocator());
    avatar->SetAvatarSize(1);
    AnimationClip* clip = world.Clip("Raised", { Position(Hash("A"), 0.0f, 3.0f, 0.0f) });
    AnimationClip* same = world.Clip("RaisedToo", { Position(Hash("A"), 0.0f, 3.0f, 0.0f) });
    GameObject* object = world.Object3D("Optimised");
    Animator* animator = world.AddAnimator(*object, world.TwoStateController("Rig", clip, same));
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatar(avatar);
    vudarav::xform node;
    bool release = false;
    const vudarav::SkeletonPose* built = animator->GetGlobalSkeletonPose(2, node, release);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(release) << "nothing written yet: a pose built for the caller";
    animator->ReleaseSkeletonPose(built);
    world.Frames(2);
    const vudarav::SkeletonPose* first = animator->GetGlobalSkeletonPose(2, node, release);
    ASSERT_NE(first, nullptr);
    EXPECT_FALSE(release);
    bool releaseAgain = true;
    vudarav::xform nodeAgain;
    EXPECT_EQ(animator->GetGlobalSkeletonPose(2, nodeAgain, releaseAgain), first) << "the output's own pose";
    EXPECT_FALSE(releaseAgain);
    EXPECT_FLOAT_EQ(first->m_X[1].t.y, 3.0f) << "the animated node";
    EXPECT_FLOAT_EQ(first->m_X[2].t.y, 4.0f) << "its child, one above it";
    EXPECT_FLOAT_EQ(node.t.y, 4.0f);
}

// Evaluated but not yet written this frame (the prepare step alone ran), the skinned pose is
// built from the skeleton's default pose, not from the values the evaluation just made.
TEST(AnimationModuleSkeleton, TheSkinnedPoseBeforeTheWriteIsTheDefaultPose)
{
    World world;
    Avatar* avatar = world.Asset<Avatar>("Rig");
    avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, avatar->GetBlobAllocator());
    avatar->SetAvatarSize(1);
    AnimationClip* clip = world.Clip("Raised", { Position(Hash("A"), 0.0f, 3.0f, 0.0f) });
    AnimationClip* same = world.Clip("RaisedToo", { Position(Hash("A"), 0.0f, 3.0f, 0.0f) });
    GameObject* object = world.Object3D("Optimised");
    Animator* animator = world.AddAnimator(*object, world.TwoStateController("Rig", clip, same));
    animator->SetHasTransformHierarchy(false);
    animator->SetAvatar(avatar);
    world.Frames(2);
    PlayableOutput* output = static_cast<PlayableOutput*>(animator->GetOutput().GetTarget());
    ASSERT_NE(output, nullptr);
    AnimatorPrepareStep(&output, 1);
    vudarav::xform node;
    bool release = false;
    const vudarav::SkeletonPose* built = animator->GetGlobalSkeletonPose(2, node, release);
    ASSERT_NE(built, nullptr);
    EXPECT_TRUE(release) << "not written this frame: a pose built for the caller";
    const vudarav::SkeletonPose& defaults = *avatar->GetAvatarConstant()->m_AvatarSkeletonPose;
    EXPECT_NE(defaults.m_X[1].t.y, 3.0f);
    EXPECT_FLOAT_EQ(built->m_X[1].t.y, defaults.m_X[1].t.y) << "the default pose, not the evaluated 3";
    EXPECT_FLOAT_EQ(built->m_X[2].t.y, defaults.m_X[1].t.y + defaults.m_X[2].t.y);
    animator->ReleaseSkeletonPose(built);
}

// The reference node's rotation handed with the skinned pose is its global rotation with every
// ancestor of negative scale mirroring it: "B" turned a quarter about +y below "A" of scale
// (-1, 1, 1) turns a quarter about -y, before any write and once the frame is written.
TEST(AnimationModuleSkeleton, TheSkinnedReferenceRotationIsMirroredByANegativelyScaledAncestor)
{
    for (const bool written : { false, true })
    {
        SCOPED_TRACE(written ? "written" : "before any write");
        World world;
        Avatar* avatar = world.Asset<Avatar>("Rig");
        vudarav::AvatarConstant& constant = avatar->GetOrCreateAvatarConstant();
        constant = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, avatar->GetBlobAllocator());
        const float h = std::sqrt(0.5f);
        for (vudarav::SkeletonPose* pose : { constant.m_AvatarSkeletonPose.Get(), constant.m_DefaultPose.Get() })
        {
            pose->m_X[1].s.x = -1.0f;
            pose->m_X[2].q = vudarav::float4(0.0f, h, 0.0f, h);
        }
        avatar->SetAvatarSize(1);
        AnimationClip* clip = world.Clip("Raised", { Position(Hash("A"), 0.0f, 3.0f, 0.0f) });
        AnimationClip* same = world.Clip("RaisedToo", { Position(Hash("A"), 0.0f, 3.0f, 0.0f) });
        GameObject* object = world.Object3D("Optimised");
        Animator* animator = world.AddAnimator(*object, world.TwoStateController("Rig", clip, same));
        animator->SetHasTransformHierarchy(false);
        animator->SetAvatar(avatar);
        if (written)
            world.Frames(2);
        vudarav::xform node;
        bool release = false;
        const vudarav::SkeletonPose* pose = animator->GetGlobalSkeletonPose(2, node, release);
        ASSERT_NE(pose, nullptr);
        EXPECT_EQ(release, !written);
        EXPECT_NEAR(node.q.y, -h, 1e-5f);
        EXPECT_NEAR(node.q.w, h, 1e-5f);
        if (release)
            animator->ReleaseSkeletonPose(pose);
    }
}

// Many animators evaluate side by side on job threads; each reaches its own state and writes only
// its own transforms.
TEST(AnimatorUpdateThreads, ManyAnimatorsEvaluateOnJobThreads)
{
    const bool ownQueue = !HasJobQueue();
    if (ownQueue)
        CreateJobQueue("Animator tests", "Worker Thread", 3);
    {
        World world;
        AnimationClip* idle = world.Clip("CubeIdle", { Position(0, 0.0f, 0.0f, 0.0f) });
        AnimationClip* moved = world.Clip("CubeMoved", { Position(0, 1.5f, 0.0f, 0.0f) });
        AnimatorController* controller = world.TwoStateController("Cube", idle, moved, true);
        std::vector<GameObject*> objects;
        for (int i = 0; i < 24; ++i)
        {
            objects.push_back(world.Object3D("Cube"));
            world.AddAnimator(*objects.back(), controller);
        }
        world.Frames(4);
        for (GameObject* object : objects)
            EXPECT_FLOAT_EQ(object->GetTransform().GetLocalPosition().x, 1.5f);
    }
    if (ownQueue)
        DestroyJobQueue();
}

// The seeds of the animator asset fuzz target (Runtime/Animation/AnimatorAssetFuzz.cpp), written
// when ORVEX_ANIMATION_CORPUS_DIR names the source root: an animator, a generic and a humanoid
// avatar and a mask, each for the streamed and the name-checked reader.
TEST(AnimatorAssetFuzzSeeds, WriteTheFuzzCorpus)
{
    const char* root = std::getenv("ORVEX_ANIMATION_CORPUS_DIR");
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_ANIMATION_CORPUS_DIR not set";
    World world;
    Cube cube(world);
    cube.animator->SetCullingMode(Animator::kCullOutput);
    cube.animator->SetUpdateMode(Animator::kUpdateUnscaledTime);
    Avatar* generic = world.Asset<Avatar>("Generic");
    generic->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, generic->GetBlobAllocator());
    generic->SetAvatarSize(1);
    Avatar* human = world.Asset<Avatar>("Human");
    human->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeHumanRig(human->GetBlobAllocator()).avatar;
    human->SetAvatarSize(1);
    AvatarMask* mask = world.Asset<AvatarMask>("Upper");
    mask->GetMask().resize_initialized(13, 1u);
    TransformMaskElement element;
    element.m_Path = "A/B";
    element.m_Weight = 1.0f;
    mask->GetElements().push_back(element);
    const struct
    {
        const char* name;
        Object* object;
        uint8_t kind;
    } seeds[] = { { "animator", cube.animator, 0 }, { "avatar", generic, 1 }, { "avatar-human", human, 1 }, { "mask", mask, 2 } };
    for (const auto& seed : seeds)
    {
        dynamic_array<uint8_t> data(kMemTempAlloc);
        WriteObjectToVector(*seed.object, data, 0);
        for (const auto& [suffix, reader] : { std::pair<const char*, uint8_t>{ "", 0 }, std::pair<const char*, uint8_t>{ "-safe", 2 } })
        {
            const std::string path = std::string(root) + "/Runtime/Animation/Testing/AnimatorAssetFuzzCorpus/" + seed.name + suffix;
            FILE* f = std::fopen(path.c_str(), "wb");
            ASSERT_NE(f, nullptr) << path;
            std::fputc(seed.kind | uint8_t(reader << 2), f);
            std::fwrite(data.data(), 1, data.size(), f);
            std::fclose(f);
        }
    }
}

// An avatar whose skeleton data cannot be used (a node's parent after it) binds as no avatar:
// the animator still plays its controller on its transforms.
TEST(AnimatorPlayback, AnUnusableAvatarBindsAsNone)
{
    World world;
    Cube cube(world);
    Avatar* avatar = world.Asset<Avatar>("Broken");
    avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, avatar->GetBlobAllocator());
    avatar->SetAvatarSize(1);
    avatar->GetOrCreateAvatarConstant().m_AvatarSkeleton->m_Node[1].m_ParentId = 2;
    cube.animator->SetAvatar(avatar);
    ASSERT_NE(cube.animator->GetAvatarConstant(), nullptr);
    EXPECT_TRUE(cube.animator->GetAvatarConstant()->m_AvatarSkeleton.IsNull());
    world.Frames(3);
    EXPECT_FLOAT_EQ(cube.X(), 1.5f);
}

// An animator writes the material properties it animates into each renderer's own property sheet.
// Deactivating its object clears the sheet of every renderer it animated since the last
// deactivation, and those renderers draw their materials' own values again. Disabling it only
// stops its graph, and a new bind leaves a renderer it no longer animates as the last
// evaluation left it: both keep the animated values.
namespace animatorplaybacktests
{
// The clip curve of a material property of the renderer at the path (held constant).
CurveDesc MaterialProperty(const char* path, const char* property, float value)
{
    RendererMaterialAnimationBinding binding;
    CurveDesc c;
    EXPECT_TRUE(binding.GenerateBinding(property, false, c.binding));
    c.binding.path = Hash(path);
    c.binding.typeID = MeshRenderer::GetTypeStatic()->persistentTypeID;
    c.binding.customType = 22;
    c.from = { value };
    return c;
}

bool Animated(const Renderer& renderer, float value)
{
    const ShaderPropertySheet* sheet = renderer.GetRendererData().node.customProperties;
    if (sheet == nullptr)
        return false;
    const int index = sheet->FindPropertyIndex(FastPropertyName("_Glow"), kShaderPropFloat);
    return index >= 0 && sheet->GetFloat(index) == value;
}
} // namespace animatorplaybacktests

TEST(AnimatorPlayback, MaterialPropertiesAnimationWroteGoWhenItsObjectIsDeactivated)
{
    enum Step
    {
        kDisable,
        kDeactivate,
        kRebindWithoutFirst,
    };
    struct Case
    {
        const char* name;
        std::vector<Step> steps;
        bool kept; // both renderers keep their animated values
    };
    const Case cases[] = {
        { "the animator disabled", { kDisable }, true },
        { "its object deactivated", { kDeactivate }, false },
        { "a controller animating only the second renderer", { kRebindWithoutFirst }, true },
        { "rebound to the second renderer only, then deactivated", { kRebindWithoutFirst, kDeactivate }, false },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        AddAnimationBindingRegistration(&InitializeRendererAnimationBindings);
        GameObject* root = world.Object3D("Rig");
        Renderer* renderers[2] = {};
        const char* names[2] = { "First", "Second" };
        for (int i = 0; i < 2; ++i)
            renderers[i] = static_cast<Renderer*>(AddComponent(*world.Object3D(names[i], root), MeshRenderer::GetTypeStatic()));
        AnimationClip* both = world.Clip("Both", { MaterialProperty("First", "material._Glow", 0.25f), MaterialProperty("Second", "material._Glow", 0.5f) });
        AnimationClip* second = world.Clip("Second", { MaterialProperty("Second", "material._Glow", 0.5f) });
        Animator* animator = world.AddAnimator(*root, world.SingleStateController("Glow", "Lit", both, {}));
        world.Frames(2);
        ASSERT_TRUE(Animated(*renderers[0], 0.25f));
        ASSERT_TRUE(Animated(*renderers[1], 0.5f));
        for (Step step : c.steps)
        {
            switch (step)
            {
                case kDisable: animator->SetEnabled(false); break;
                case kDeactivate: root->SetActive(false); break;
                case kRebindWithoutFirst: animator->SetRuntimeAnimatorController(world.SingleStateController("SecondOnly", "Lit", second, {})); break;
            }
            world.Frames(2);
        }
        EXPECT_EQ(Animated(*renderers[0], 0.25f), c.kept);
        EXPECT_EQ(Animated(*renderers[1], 0.5f), c.kept);
        for (Renderer* renderer : renderers)
            EXPECT_EQ(renderer->GetRendererData().node.customProperties == nullptr, !c.kept) << "draws its materials' own values";
        CleanupRendererAnimationBindings(); // while the world's module is there to unregister from
    }
}

// A clip whose object-reference curve on the child's "m_Sprite" swaps the sprite its renderer
// draws; a curve on another attribute of the renderer binds to nothing and leaves it alone.
TEST(AnimatorPlayback, AClipSwapsTheSpriteOfASpriteRenderer)
{
    const struct
    {
        const char* name;
        const char* attribute;
        bool swaps;
    } cases[] = { { "m_Sprite", "m_Sprite", true }, { "another attribute", "m_Color", false } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        GameObject* root = world.Object3D("Card");
        SpriteRenderer* renderer = static_cast<SpriteRenderer*>(AddComponent(*world.Object3D("Face", root), SpriteRenderer::GetTypeStatic()));
        Sprite* back = world.Asset<Sprite>("Back");
        Sprite* ace = world.Asset<Sprite>("Ace");
        renderer->SetSprite(back);
        CurveDesc swap;
        swap.binding = GetAnimationBindingRegistry()->MakeGenericBinding("Face", SpriteRenderer::GetTypeStatic(), 0, c.attribute, true);
        EXPECT_EQ(swap.binding.customType, c.swaps ? 23 : 0);
        swap.from = { 0.0f }; // the first object of the clip's reference table
        AnimationClip* clip = world.Clip("Flip", { swap });
        clip->GetBindingConstant().pptrCurveMapping.push_back(PPtr<Object>(ace));
        world.AddAnimator(*root, world.SingleStateController("Flip", "Shown", clip, {}));
        world.Frames(2);
        EXPECT_EQ(renderer->GetSpriteID(), (c.swaps ? ace : back)->GetInstanceID());
        EXPECT_EQ(renderer->GetCachedSprite(), c.swaps ? ace : back);
    }
}

// Recorded frames in Idle, then in Moved; played back (a negative recorder speed) the animator
// steps back through the frames and takes the state each recorded, back to Idle.
TEST(AnimatorRecorder, SeekingBackRestoresTheRecordedState)
{
    World world;
    Cube cube(world, false);
    cube.animator->GetPlayback().SetFrameLimit(0);
    cube.animator->SetRecorderMode(2);
    world.Frames(3);
    ASSERT_EQ(cube.State(), Hash("Idle"));
    EXPECT_EQ(cube.animator->SetTrigger(Animator::StringToHash("Go")), kParameterSucceeded);
    world.Frames(3);
    ASSERT_EQ(cube.State(), Hash("Moved"));
    const AvatarPlayback& playback = cube.animator->GetPlayback();
    EXPECT_EQ(playback.GetLast(), 5);
    cube.animator->SetRecorderSpeed(-1.0f);
    world.Frames(8);
    EXPECT_EQ(playback.GetCursor(), 0);
    EXPECT_EQ(cube.State(), Hash("Idle"));
    // Recording again, the state machine runs on from there: Go takes it to Moved.
    cube.animator->SetRecorderSpeed(1.0f);
    world.Frame();
    EXPECT_EQ(playback.GetLast(), 1) << "recorded after the frame sought";
    EXPECT_EQ(cube.animator->SetTrigger(Animator::StringToHash("Go")), kParameterSucceeded);
    world.Frames(3);
    EXPECT_EQ(cube.State(), Hash("Moved"));
}

namespace animatorplaybacktests
{
// Blocks from the heap, counted while they live.
class CountingAllocator : public vudarav::memory::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        ++live;
        return std::aligned_alloc(alignment, (size + alignment - 1) / alignment * alignment);
    }
    void Deallocate(void* block) override
    {
        if (block == nullptr)
            return;
        --live;
        std::free(block);
    }
    int live = 0;
};
} // namespace animatorplaybacktests

// A controller constant of one layer and one state machine whose one state plays one blend
// tree, with parameters, goes back to its allocator block by block; null is ignored.
TEST(AnimationModuleRuntimeController, DestroyingARuntimeControllerConstantFreesEveryBlock)
{
    CountingAllocator allocator;
    vudarav::animtest::MachineDesc machine;
    vudarav::animtest::StateDesc state;
    state.nameID = Hash("Shown");
    state.tree = vudarav::animtest::MakeSingleClipTree(0, allocator);
    machine.states = { state };
    vudarav::ControllerConstant* constant =
        vudarav::animtest::MakeController(machine, { { Hash("Go"), vudarav::kTriggerType }, { Hash("Speed"), vudarav::kFloatType } }, allocator);
    ASSERT_GT(allocator.live, 10);
    DestroyRuntimeControllerConstant(constant, allocator);
    EXPECT_EQ(allocator.live, 0);
    DestroyRuntimeControllerConstant(nullptr, allocator);
    EXPECT_EQ(allocator.live, 0);
}

// The evaluation context: the controller's constant; generic root motion only without a human
// avatar and with a root-motion part in the avatar output; the sources' report is the AND over every bound
// output's source (a controller playable answers false).
TEST(AnimatorPlayback, TheContextFlagsGenericRootMotionAndTheSourcesReport)
{
    struct Case
    {
        const char* name;
        bool applyRootMotion;
        bool human;
        bool genericRootMotion;
    };
    // The cube's clips move its root, so it needs a root-motion part either way.
    for (const Case& c : { Case{ "generic", false, false, true }, Case{ "generic applying root motion", true, false, true },
                           Case{ "human", true, true, false } })
    {
        SCOPED_TRACE(c.name);
        World world;
        Cube cube(world);
        if (c.human)
        {
            Avatar* human = world.Asset<Avatar>("Human");
            human->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeHumanRig(human->GetBlobAllocator()).avatar;
            human->SetAvatarSize(1);
            cube.animator->SetAvatar(human);
        }
        cube.animator->SetApplyRootMotion(c.applyRootMotion);
        cube.animator->Rebind(false);
        world.Frames(1);
        const AnimationBindingContext& context = cube.animator->GetBindingContext();
        ASSERT_EQ(context.owner, cube.animator);
        ASSERT_NE(context.controllerConstant, nullptr);
        EXPECT_EQ(context.controllerConstant, cube.animator->GetRuntimeAnimatorController()->GetControllerConstant());
        EXPECT_EQ(context.isHuman, c.human);
        EXPECT_TRUE(context.hasRootMotion);
        EXPECT_EQ(context.genericRootMotion, c.genericRootMotion);
        EXPECT_FALSE(context.everySourceReports);
    }
}

// Rebinding with clearing leaves an animated property at the animator's last value, while the
// transforms go back to their defaults (the scene's, captured at binding).
TEST(AnimatorPlayback, ARebindThatClearsKeepsTheLastPropertyValuesAndResetsTheTransforms)
{
    World world;
    GameObject* root = world.Object3D("Rig");
    GameObject* child = world.Object3D("Lamp", root);
    Renderer* renderer = static_cast<Renderer*>(AddComponent(*child, MeshRenderer::GetTypeStatic()));
    AnimationClip* clip = world.Clip("Off", { Property(Hash("Lamp"), MeshRenderer::GetTypeStatic()->persistentTypeID, "m_Enabled", 0.0f, 0.0f),
                                              TransformCurve(Hash("Lamp"), 1, { 0.0f, 0.0f, 0.0f }, { 2.0f, 0.0f, 0.0f }) });
    Animator* animator = world.AddAnimator(*root, world.SingleStateController("Lamp", "Off", clip, {}));
    world.Frames(3);
    ASSERT_FALSE(renderer->GetEnabled());
    ASSERT_GT(child->GetTransform().GetLocalPosition().x, 0.0f);
    animator->Rebind(true);
    EXPECT_FALSE(renderer->GetEnabled()) << "the last value stays";
    EXPECT_FLOAT_EQ(child->GetTransform().GetLocalPosition().x, 0.0f) << "the transform's default";
}

// New override clips reach every controller playable even while the animator holds no
// animation set (unbound while enabled: its controller playable stays): the playing state's
// leaf takes the new clip.
TEST(AnimatorPlayback, NewOverrideClipsReachTheControllerPlayableWhileUnbound)
{
    World world;
    Cube cube(world, false);
    AnimationClip* far = world.Clip("CubeFar", { Position(0, 3.0f, 0.0f, 0.0f) });
    AnimatorOverrideController* overrides = world.Asset<AnimatorOverrideController>("CubeOverride");
    overrides->SetController(PPtr<RuntimeAnimatorController>(cube.controller));
    overrides->AwakeAfterLoad(0);
    cube.animator->SetRuntimeAnimatorController(overrides);
    EXPECT_EQ(cube.animator->SetTrigger(Animator::StringToHash("Go")), kParameterSucceeded);
    world.Frames(3);
    ASSERT_EQ(cube.State(), Hash("Moved"));
    ASSERT_FLOAT_EQ(cube.X(), 1.5f);
    cube.animator->Unbind();
    AnimationClipOverride pair;
    pair.m_OriginalClip = PPtr<AnimationClip>(cube.moved);
    pair.m_OverrideClip = PPtr<AnimationClip>(far);
    overrides->GetClipOverridePairs().push_back(pair);
    overrides->ClearCaches();
    cube.animator->RebindOverrides();
    world.Frames(3);
    EXPECT_EQ(cube.State(), Hash("Moved"));
    EXPECT_FLOAT_EQ(cube.X(), 3.0f);
}

// The root's own curves reach the animator's transform whether it keeps its whole hierarchy or
// is optimised (its bones only in the avatar's skeleton): the position while root motion is off,
// the scale always. The clip puts the root at x = 2 and scales it by 3.
TEST(AnimatorPlayback, TheRootsCurvesReachTheTransformOfAWholeOrAnOptimisedHierarchy)
{
    const struct
    {
        const char* name;
        bool hierarchy;
        bool rootMotion;
        float x;
    } cases[] = {
        { "whole hierarchy", true, false, 2.0f },
        { "optimised", false, false, 2.0f },
        { "optimised, root motion applied", false, true, 0.0f },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        World world;
        Avatar* avatar = world.Asset<Avatar>("Rig");
        avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, avatar->GetBlobAllocator());
        avatar->SetAvatarSize(1);
        const std::vector<CurveDesc> curves = { TransformCurve(0, 1, { 2.0f, 0.0f, 0.0f }, { 2.0f, 0.0f, 0.0f }),
                                                TransformCurve(0, 3, { 3.0f, 3.0f, 3.0f }, { 3.0f, 3.0f, 3.0f }) };
        AnimationClip* clip = world.Clip("Placed", curves);
        AnimationClip* same = world.Clip("PlacedToo", curves);
        GameObject* object = world.Object3D("Root");
        Animator* animator = world.AddAnimator(*object, world.TwoStateController("Rig", clip, same));
        animator->SetHasTransformHierarchy(c.hierarchy);
        animator->SetApplyRootMotion(c.rootMotion);
        animator->SetAvatar(avatar);
        world.Frames(3);
        const Transform& t = object->GetTransform();
        EXPECT_NEAR(t.GetLocalPosition().x, c.x, 1e-5f);
        EXPECT_NEAR(t.GetLocalScale().y, 3.0f, 1e-5f);
    }
}

// Names hash to the standard CRC-32 of their bytes: the values zlib's crc32 gives, the three
// letters abc to 0x352441C2, the empty text and a null string to 0; a path hashed name by name
// is the hash of the whole path.
TEST(AnimatorHashes, NamesHashToTheStandardCRC32OfTheirBytes)
{
    EXPECT_EQ(uint32_t(Animator::StringToHash("abc")), 0x352441C2u);
    EXPECT_EQ(Animator::StringToHash(""), 0);
    EXPECT_EQ(Animator::StringToHash(nullptr), 0);
    for (const char* text : { "Base Layer.Idle", "Go", "a", "The quick brown fox jumps over the lazy dog", "\xC3\xA9t\xC3\xA9" })
        EXPECT_EQ(uint32_t(Animator::StringToHash(text)), uint32_t(crc32(0, reinterpret_cast<const Bytef*>(text), uInt(std::strlen(text))))) << text;
    uint32_t state = vudarav::AppendPathCRC32(vudarav::kCRC32InitialState, "Hips");
    state = vudarav::AppendPathCRC32(state, "Spine");
    EXPECT_EQ(vudarav::FinishCRC32(state), vudarav::ComputeCRC32("Hips/Spine"));
}
