/*
 * Drives the clip baker and the controller and override compilers end to end: short text sources
 * are parsed, built into engine objects, written to bytes and read back, and the result is checked
 * against numbers worked out from the source. Make, RoundTrip and Bake carry that path for the
 * tests. The three source texts are shared, so adding a curve, state or parameter to one shifts
 * the counts and indices expected in several tests. Objects come from the engine's factory, and
 * each test destroys its own at the end. The last test bakes a real clip from the content folder
 * and checks where its cards fly.
 */
#include "Tools/ContentBuilder/AnimationBaker.h"

#include "Runtime/Animation/AnimationClasses.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/AnimationEvaluation/BlendTree.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ClipSampling.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/Serialize/TransferUtility.h"
#include "Game/Rooms/Room2/Room2Scene.h"
#include "Tools/ContentBuilder/ContentBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace animationbakertests
{
namespace va = vudarav;

// The four curves are picked to reach the three kinds of storage: Chip's position and the glow
// have several keys and become streamed curves, the scale is marked dense, and the shadow has a
// single key and becomes constant. The events are written out of time order on purpose, so that
// the sorting can be seen.
const char* const kSlide = R"(# a sliding chip
sampleRate 30
loop true
position Chip 0:0,0,0 0.4:1.2,0.3,0 0.6:1.5,0,0
scale Chip dense 0:1,1,1 0.3:1.1,1.1,1.1 0.6:1,1,1
float Chip/Glow MonoBehaviour m_Intensity 0:1 0.6:0
position Chip/Shadow 0:0,-0.05,0
event 0.6 OnChipLanded data=pot int=1
event 0.1 OnChipLifted
)";

// The rotation keys are quaternions for 0, 90 and 180 degrees about y: 0.7071068 is the sine and
// cosine of 45 degrees, half of the middle turn. The second curve is given in degrees, so the clip
// holds one curve of each rotation form.
const char* const kFlip = R"(compressed true
rotation Card 0:0,0,0,1 0.25:0,0.7071068,0,0.7071068 0.5:0,1,0,0
euler Card/Face 0:0,0,0 0.5:0,0,10
)";

// State order matters to the tests: Idle is 0, Slide 1, Glow 2, Plane 3, Turn 4 and Mix 5. The
// default state is the second one, so a compiler that simply left the index at 0 would be caught.
// The clip names must equal the names given to Bake.
const char* const kController = R"(parameter trigger Bet
parameter float Heat 0.5
parameter int Round 2
parameter bool Reset true
machine Chips default=Slide
state Chips Idle clip=Flip tag=Rest
state Chips Slide clip=Slide speed=1.5
state Chips Glow blend=1d x=Heat children=Flip@0,Slide@1
state Chips Plane blend=cartesian x=Heat y=Heat children=Flip@0@0,Slide@1@0,Flip@0@1
state Chips Turn blend=freeform x=Heat y=Heat children=Flip@1@0,Slide@0@1,Flip@-1@0
state Chips Mix blend=direct normalized children=Flip@Heat,Slide@Heat
transition Chips Idle Slide duration=0.1 when Bet
transition Chips any Idle when Reset Round>1 !Reset Round==2
layer "Base Layer" machine=Chips weight=0.5 additive
)";

// The engine as the content builder runs it (the animation classes among its classes).
template<class T>
T* Make()
{
    // Runs before each object is produced, since the factory needs the engine's classes
    // registered. A test calls Make several times, so starting the engine again has to be
    // harmless.
    StartContentBuilderEngine();
    return Object::Produce<T>();
}

// Writes the object to a byte buffer and reads it into a newly produced one, so the checks that
// follow see what a loaded asset would hold. The caller owns the returned object and must destroy
// it as well as the original.
template<class T>
T* RoundTrip(T& object)
{
    dynamic_array<uint8_t> data(kMemTempAlloc);
    WriteObjectToVector(object, data, 0);
    T* back = Make<T>();
    // EXPECT rather than ASSERT, because gtest's ASSERT macros return without a value and so
    // cannot be used in a function that returns a pointer.
    EXPECT_TRUE(ReadObjectFromVector(*back, data, 0));
    return back;
}

// Parses and bakes one clip source. The name is more than a label: the controller and override
// compilers look clips up by it. A failed step is reported with its message, but a clip is still
// returned, and the caller destroys it.
AnimationClip* Bake(const char* text, const char* name)
{
    ClipSource source;
    std::string error;
    EXPECT_TRUE(ParseClipSource(text, source, &error)) << error;
    AnimationClip* clip = Make<AnimationClip>();
    clip->SetName(name);
    EXPECT_TRUE(BakeClip(source, *clip, &error)) << error;
    return clip;
}

// Each case feeds one faulty line to the parser its flag selects, then compares the whole message,
// line number included. The end of the test covers a mistake that the parser accepts and that
// shows only when names are resolved.
TEST(AnimationBaker, SourcesWithMistakesAreRefusedWithTheirLine)
{
    struct Case
    {
        const char* text;
        bool clip;
        const char* error;
    };
    const Case cases[] = {
        { "sampleRate 0\n", true, "line 1: bad sample rate \"0\"" },
        { "\nposition Chip 0:1,2\n", true, "line 2: bad key \"0:1,2\"" },
        { "position Chip 1:0,0,0 0.5:0,0,0\n", true, "line 1: key times must ascend at \"0.5:0,0,0\"" },
        { "rotation Card\n", true, "line 1: a curve needs its path and keys" },
        { "event 1 Fire volume=3\n", true, "line 1: bad event property \"volume=3\"" },
        { "wrap 4294967298\n", true, "line 1: bad wrap mode \"4294967298\"" },
        { "event 1 Fire int=4294967297\n", true, "line 1: bad event property \"int=4294967297\"" },
        { "sampleRate 1e39\n", true, "line 1: bad sample rate \"1e39\"" },
        { "wobble Chip\n", true, "line 1: unknown line \"wobble\"" },
        { "parameter vector Speed\n", false, "line 1: a parameter is <float|int|bool|trigger> <name> [default]" },
        { "state Chips Glow blend=1d children=A@x\n", false, "line 1: bad child \"A@x\"" },
        { "state Chips Glow blend=radial\n", false, "line 1: bad property \"blend=radial\"" },
        { "transition Chips Idle Run when Speed>fast\n", false, "line 1: bad condition \"Speed>fast\"" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        std::string error;
        if (c.clip)
        {
            ClipSource source;
            EXPECT_FALSE(ParseClipSource(c.text, source, &error));
        }
        else
        {
            ControllerSource source;
            EXPECT_FALSE(ParseControllerSource(c.text, source, &error));
        }
        // Exact text, so rewording a parser message means changing the table too.
        EXPECT_EQ(error, c.error);
    }

    // A controller naming a clip or parameter it does not have is refused when compiled.
    ControllerSource source;
    // The source is well formed, so parsing has to succeed even though no clip called Missing
    // exists. Parsing does not see the clip list, which reaches only the compile step.
    ASSERT_TRUE(ParseControllerSource("machine M default=A\nstate M A clip=Missing\nlayer L machine=M\n", source, nullptr));
    AnimatorController* controller = Make<AnimatorController>();
    controller->SetName("Broken");
    std::string error;
    EXPECT_FALSE(CompileController(source, {}, *controller, &error));
    // Compile errors begin with the controller's own name instead of a line number, which is why
    // the name is set before compiling.
    EXPECT_EQ(error, "Broken: no clip Missing");
    Object::DestroyAndFree(controller);
}

// Compares the reread clip's evaluated output with the original clip's editable curves, so a
// mistake in baking, in writing or in reading shows up as a wrong value.
TEST(AnimationBaker, ABakedClipSamplesAsItsSourceCurvesAfterARoundTrip)
{
    AnimationClip* clip = Bake(kSlide, "Slide");
    AnimationClip* back = RoundTrip(*clip);
    // The stored size covers the whole constant: reading it took one block.
    EXPECT_EQ(back->GetBlobAllocator().GetBlockCount(), 1u);
    const va::ClipMuscleConstant* muscle = back->GetMuscleClip();
    ASSERT_NE(muscle, nullptr);
    const va::Clip& baked = *muscle->m_Clip;
    // These count scalar curves, not source lines. A position or scale gives three and a float
    // gives one, so the streamed count is 3 + 1 = 4.
    EXPECT_EQ(baked.m_StreamedClip.curveCount, 4u); // the chip's position and the glow
    EXPECT_EQ(baked.m_DenseClip.m_CurveCount, 3u);  // the chip's scale
    EXPECT_EQ(baked.m_ConstantClip.m_DataCount, 3u); // the shadow's position
    // 0.6 s at 30 samples a second is 18 steps, and both ends are sampled, which makes 19 frames.
    EXPECT_EQ(baked.m_DenseClip.m_FrameCount, 19);
    EXPECT_EQ(muscle->m_StartTime, 0.0f);
    EXPECT_EQ(muscle->m_StopTime, 0.6f);
    EXPECT_TRUE(back->IsLooping());
    // One binding per animated property here, against ten scalar values. The glow is second
    // because bindings run in the order of the stored values: streamed first, then dense, then
    // constant.
    ASSERT_EQ(back->GetBindingConstant().genericBindings.size(), 4u);
    const GenericBinding& glow = back->GetBindingConstant().genericBindings[1];
    EXPECT_EQ(glow.path, va::ComputeCRC32("Chip/Glow"));
    EXPECT_EQ(glow.attribute, va::ComputeCRC32("m_Intensity"));
    EXPECT_EQ(glow.typeID, 114);
    ASSERT_EQ(back->GetEvents().size(), 2u);
    EXPECT_EQ(back->GetEvents()[0].functionName, core::string("OnChipLifted")); // sorted by time
    EXPECT_EQ(back->GetEvents()[1].intParameter, 1);
    EXPECT_EQ(back->GetRange(), std::make_pair(0.0f, 0.6f));

    // Sampled values: the position and glow (streamed), the scale (dense), the shadow (constant).
    const AnimationCurve glowCurve = clip->GetFloatCurves()[0].curve;
    const Vector3AnimationCurve position = clip->GetPositionCurves()[0].curve;
    const Vector3AnimationCurve scale = clip->GetScaleCurves()[0].curve;
    va::memory::ChainedAllocator scratch(4096);
    va::ClipMemory* memory = va::CreateClipMemory(baked, va::GetClipCurveCount(baked), scratch);
    va::ClipOutput* output = va::CreateClipOutput(baked, scratch);
    // The times cover both ends, a frame of the dense curve and points between frames: 0.1 x 30 is
    // frame 3 exactly, while 0.33 x 30 = 9.9 and 0.45 x 30 = 13.5 fall between two samples.
    for (float t : { 0.0f, 0.1f, 0.33f, 0.45f, 0.6f })
    {
        SCOPED_TRACE(t);
        va::EvaluateClip(baked, t, *memory, *output);
        // The output array is laid out as streamed, dense, constant: 0 to 2 hold the chip's
        // position, 3 the glow, 4 to 6 the scale and 7 to 9 the shadow's position. Index 8 is thus
        // the shadow's y, which has no interpolation and must match exactly.
        EXPECT_NEAR(output->m_Values[0], position.Evaluate(t).x, 1e-4f);
        EXPECT_NEAR(output->m_Values[1], position.Evaluate(t).y, 1e-4f);
        EXPECT_NEAR(output->m_Values[3], glowCurve.Evaluate(t), 1e-4f);
        EXPECT_NEAR(output->m_Values[4], scale.Evaluate(t).x, 0.01f); // between samples: linear
        EXPECT_EQ(output->m_Values[8], -0.05f);
    }
    // The first value is the chip's x, so its stop value is that of the last key, 1.5 at 0.6 s.
    EXPECT_NEAR(muscle->m_ValueArrayDelta[0].m_Stop, 1.5f, 1e-5f);
    Object::DestroyAndFree(clip);
    Object::DestroyAndFree(back);
}

TEST(AnimationBaker, RotationCurvesCompressOnRequest)
{
    AnimationClip* clip = Bake(kFlip, "Flip");
    EXPECT_TRUE(clip->GetCompressed());
    AnimationClip* back = RoundTrip(*clip);
    // The euler line is not counted here, although it does get a generic binding of its own below.
    ASSERT_EQ(back->GetRotationCurves().size(), 1u);
    // Compression loses precision, so the 90 degree key is compared with a wide tolerance of 0.003
    // instead of the 1e-4 used for streamed values.
    EXPECT_NEAR(back->GetRotationCurves()[0].curve.GetKey(1).value.y, 0.7071068f, 0.003f);
    ASSERT_EQ(back->GetBindingConstant().genericBindings.size(), 2u);
    EXPECT_EQ(back->GetBindingConstant().genericBindings[1].customType, 14); // Euler in the default order
    Object::DestroyAndFree(clip);
    Object::DestroyAndFree(back);
}

// Compiles the shared controller, reads it back and walks its constant from layers down to blend
// tree nodes. Names are checked as CRC32 hashes, since that is how the constant refers to them.
TEST(AnimationBaker, ACompiledControllerKeepsItsParametersStatesTransitionsAndTrees)
{
    AnimationClip* flip = Bake(kFlip, "Flip");
    AnimationClip* slide = Bake(kSlide, "Slide");
    ControllerSource source;
    std::string error;
    ASSERT_TRUE(ParseControllerSource(kController, source, &error)) << error;
    AnimatorController* compiled = Make<AnimatorController>();
    compiled->SetName("Chips");
    ASSERT_TRUE(CompileController(source, { flip, slide }, *compiled, &error)) << error;
    AnimatorController* controller = RoundTrip(*compiled);
    EXPECT_EQ(controller->GetBlobAllocator().GetBlockCount(), 1u);

    ASSERT_EQ(controller->GetClipList().size(), 2u);
    EXPECT_EQ(controller->GetClipList()[0].GetInstanceID(), flip->GetInstanceID()); // first used first
    EXPECT_EQ(controller->StringFromHash(va::ComputeCRC32("Chips.Glow")), core::string("Chips.Glow"));
    EXPECT_EQ(controller->StringFromHash(va::ComputeCRC32("Heat")), core::string("Heat"));

    // A reference into the reread controller's own data, as are the machine, state and tree
    // references taken from it below. The controller has to outlive them.
    const va::ControllerConstant& constant = *controller->GetControllerConstant();
    ASSERT_EQ(constant.m_LayerCount, 1u);
    EXPECT_EQ(constant.m_LayerArray[0]->m_Binding, va::ComputeCRC32("Base Layer"));
    EXPECT_EQ(constant.m_LayerArray[0]->m_LayerBlendingMode, 1);
    EXPECT_EQ(constant.m_LayerArray[0]->m_DefaultWeight, 0.5f);
    const va::ValueArrayConstant& parameters = *constant.m_Values;
    ASSERT_EQ(parameters.m_Count, 4u);
    // Values are stored by type, and m_Index is the slot within that type's array. Bet, a trigger,
    // takes bool slot 0, so Reset gets slot 1, and its default of true is read from
    // m_BoolValues[1] below.
    EXPECT_EQ(parameters.m_ValueArray[3].m_Index, 1u); // the bool follows the trigger in the bool slots
    EXPECT_EQ(constant.m_DefaultValues->m_IntValues[0], 2);
    EXPECT_TRUE(constant.m_DefaultValues->m_BoolValues[1]);

    const va::StateMachineConstant& machine = *constant.m_StateMachineArray[0];
    ASSERT_EQ(machine.m_StateCount, 6u);
    EXPECT_EQ(machine.m_DefaultState, 1u);
    const va::StateConstant& idle = *machine.m_StateConstantArray[0];
    EXPECT_EQ(idle.m_TagID, va::ComputeCRC32("Rest"));
    ASSERT_EQ(idle.m_TransitionCount, 1u);
    EXPECT_EQ(idle.m_TransitionConstantArray[0]->m_DestinationState, 1u);
    EXPECT_EQ(idle.m_TransitionConstantArray[0]->m_ConditionConstantArray[0]->m_EventID, va::ComputeCRC32("Bet"));
    // The transition written with "any" belongs to the machine and not to a state, so it is
    // missing from Idle's count above even though Idle is its destination.
    ASSERT_EQ(machine.m_AnyStateTransitionCount, 1u);
    const va::TransitionConstant& any = *machine.m_AnyStateTransitionConstantArray[0];
    // Conditions keep their written order: Reset, Round>1, !Reset, Round==2. They contradict each
    // other, which does not matter because they are inspected here and not evaluated.
    ASSERT_EQ(any.m_ConditionCount, 4u);
    EXPECT_EQ(any.m_ConditionConstantArray[1]->m_ConditionMode, uint32_t(va::kConditionModeGreater));
    EXPECT_EQ(any.m_ConditionConstantArray[2]->m_ConditionMode, uint32_t(va::kConditionModeIfNot));
    EXPECT_EQ(any.m_ConditionConstantArray[3]->m_ConditionMode, uint32_t(va::kConditionModeEquals));
    EXPECT_EQ(any.m_ConditionConstantArray[3]->m_EventThreshold, 2.0f);
    EXPECT_EQ(machine.m_StateConstantArray[1]->m_Speed, 1.5f);
    EXPECT_TRUE(machine.m_StateConstantArray[1]->m_Loop); // from its clip

    // The 1D tree's thresholds; the freeform trees give a child's own position all the weight.
    const va::BlendTreeConstant& glow = *machine.m_StateConstantArray[2]->m_BlendTreeConstantArray[0];
    // Three nodes: the root at index 0 and one leaf for each of the two children. The second leaf
    // plays Slide, whose index in the clip list is 1.
    ASSERT_EQ(glow.m_NodeCount, 3u);
    EXPECT_EQ(glow.m_NodeArray[0]->m_Blend1dData->m_ChildThresholdArray[1], 1.0f);
    EXPECT_EQ(glow.m_NodeArray[2]->m_ClipID, 1u);
    va::memory::ChainedAllocator scratch(4096);
    va::BlendTreeWorkspace* workspace = va::CreateBlendTreeWorkspace(8, scratch);
    struct Case
    {
        int state;
        float x, y;
        int child;
    };
    // Each point is the exact position of one child in the source. Plane has children at (0,0),
    // (1,0) and (0,1), so (1,0) must select child 1. Turn has them at (1,0), (0,1) and (-1,0), so
    // (-1,0) must select child 2.
    const Case cases[] = { { 3, 1.0f, 0.0f, 1 }, { 3, 0.0f, 1.0f, 2 }, { 4, 0.0f, 1.0f, 1 }, { 4, -1.0f, 0.0f, 2 } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "state " << c.state << " at " << c.x << "," << c.y);
        const va::BlendTreeNodeConstant& root = *machine.m_StateConstantArray[c.state]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
        // Filled with -1, which is no expected weight, so that a child the function leaves
        // unwritten fails the comparison instead of passing as 0.
        float weights[3] = { -1.0f, -1.0f, -1.0f };
        va::ComputeBlendChildWeights(root, *workspace, weights, c.x, c.y);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(weights[k], k == c.child ? 1.0f : 0.0f, 1e-4f) << "child " << k;
    }
    const va::BlendTreeNodeConstant& mix = *machine.m_StateConstantArray[5]->m_BlendTreeConstantArray[0]->m_NodeArray[0];
    EXPECT_TRUE(mix.m_BlendDirectData->m_NormalizedBlendValues);
    EXPECT_EQ(mix.m_BlendDirectData->m_ChildBlendEventIDArray[1], va::ComputeCRC32("Heat"));

    // The controllers go before the clips they refer to.
    for (Object* object : std::initializer_list<Object*>{ controller, compiled, slide, flip })
        Object::DestroyAndFree(object);
}

// Checks how the content description lists animation assets: the kind follows from the line's
// first word, and the file is accepted only when written as source=.
TEST(AnimationBaker, TheContentDescriptionNamesTheAnimationSources)
{
    ContentDescription description;
    std::string error;
    ASSERT_TRUE(ParseContentDescription("clip Slide source=Animation/Slide.clip\ncontroller Table source=Animation/Table.controller\n",
                                        description, &error))
        << error;
    ASSERT_EQ(description.animations.size(), 2u);
    EXPECT_EQ(description.animations[1].kind, AnimationAssetDescription::kController);
    EXPECT_EQ(description.animations[1].source, "Animation/Table.controller");
    EXPECT_FALSE(ParseContentDescription("clip Slide Animation/Slide.clip\n", description, &error));
    EXPECT_EQ(error, "line 1: an animation asset is clip <name> source=<file>");
}
// Builds an override on top of a compiled controller and checks that it swaps clips while sharing
// the rest, then runs the mistakes that parsing or compiling must refuse.
TEST(AnimationBaker, AnOverrideControllerIsWrittenOverACompiledOne)
{
    AnimationClip* flip = Bake(kFlip, "Flip");
    AnimationClip* slide = Bake(kSlide, "Slide");
    ControllerSource source;
    std::string error;
    ASSERT_TRUE(ParseControllerSource(kController, source, &error)) << error;
    AnimatorController* chips = Make<AnimatorController>();
    chips->SetName("Chips");
    ASSERT_TRUE(CompileController(source, { flip, slide }, *chips, &error)) << error;

    OverrideSource overrideSource;
    ASSERT_TRUE(ParseOverrideSource("# all flips slide\ncontroller Chips\nreplace Flip Slide\n", overrideSource, &error)) << error;
    AnimatorOverrideController* compiled = Make<AnimatorOverrideController>();
    compiled->SetName("SlidingChips");
    ASSERT_TRUE(CompileOverrideController(overrideSource, { flip, slide }, { chips }, *compiled, &error)) << error;
    AnimatorOverrideController* back = RoundTrip(*compiled);
    // Called by hand, since reading from a buffer only fills in the fields. The effective
    // controller, clip list and curve bindings are queried after it.
    back->AwakeAfterLoad(0);
    EXPECT_EQ(back->GetController().GetInstanceID(), chips->GetInstanceID());
    EXPECT_EQ(GetEffectiveController(back), chips);
    // The list stays as long as the overridden controller's, entry for entry. Flip's place at
    // index 0 now holds Slide, so clip indices stored in the shared constant still fit.
    ASSERT_EQ(back->GetClipList().size(), 2u);
    EXPECT_EQ(back->GetClipList()[0].GetInstanceID(), slide->GetInstanceID()); // where the controller plays Flip
    // The same pointer, not an equal copy: the override uses the controller's constant directly,
    // so the controller must outlive the override.
    EXPECT_EQ(back->GetControllerConstant(), chips->GetControllerConstant());
    EXPECT_NE(back->GetControllerCurveBindings(), nullptr);

    // Sources with mistakes, and names the build does not have.
    struct Case
    {
        const char* text;
        const char* error;
    };
    // The first four are refused by the parser and the last two by the compiler, whose messages
    // start with the object's name. A missing controller line is known only once the whole text is
    // read, so that message has no line number.
    const Case cases[] = {
        { "replace Flip Slide\n", "an override names the controller it overrides" },
        { "controller\n", "line 1: an override names its controller as controller <name>" },
        { "controller Chips\nreplace Flip\n", "line 2: a replacement is replace <original clip> <replacement clip>" },
        { "controller Chips\nspeed 2\n", "line 2: unknown line \"speed\"" },
        { "controller Cards\n", "Other: no controller Cards" },
        { "controller Chips\nreplace Flip Spin\n", "Other: no clip Spin" },
    };
    AnimatorOverrideController* other = Make<AnimatorOverrideController>();
    other->SetName("Other");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text);
        // Cleared so that a message left from the previous case cannot satisfy this one.
        error.clear();
        // Either step may refuse the source. If parsing succeeds, compiling has to fail, and in
        // both cases the message compared below tells which of them spoke.
        if (ParseOverrideSource(c.text, overrideSource, &error))
        {
            EXPECT_FALSE(CompileOverrideController(overrideSource, { flip, slide }, { chips }, *other, &error));
        }
        EXPECT_EQ(error, c.error);
    }

    ContentDescription description;
    ASSERT_TRUE(ParseContentDescription("override Fast source=Animation/Fast.override\n", description, &error)) << error;
    ASSERT_EQ(description.animations.size(), 1u);
    EXPECT_EQ(description.animations[0].kind, AnimationAssetDescription::kOverride);

    // Ordered from dependents to what they depend on: overrides first, then the controller they
    // point at, then the clips. Cleaning up an override while its controller is still alive lets
    // it let go of it properly.
    for (Object* object : std::initializer_list<Object*>{ other, back, compiled, chips, slide, flip })
    {
        object->CleanupBeforeDestroy();
        Object::DestroyAndFree(object);
    }
}
} // namespace animationbakertests

// The second card room's deal, as the content bakes it: sampled every 1/120 s over the whole
// clip, no card back (on the deck at kRoom2DealAt, kRoom2DealCardSize at its scale) ever
// overlaps the countdown's box, which shows the bets' seconds while the cards fly. The bottom
// seats' cards flew straight from the deck, across the countdown's upper corners: a frame that
// fell in those few hundredths of a second drew a card over the figure.
TEST(AnimationBaker, TheSecondRoomsDealFliesClearOfTheCountdown)
{
    // The Animation folder is found beside the content description, whose path is a macro set by
    // the build.
    const std::filesystem::path source = std::filesystem::path(ORVEX_CONTENT_DESCRIPTION).parent_path() / "Animation" / "Room2DealCards.clip";
    std::ifstream file(source);
    ASSERT_TRUE(file) << source;
    std::stringstream text;
    text << file.rdbuf();
    AnimationClip* clip = animationbakertests::Bake(text.str().c_str(), "Room2DealCards");
    // Boxes are left, bottom, right, top. The countdown is centred on x = 0 and on
    // kRoom2BetTimerY, so half its size is taken off and added on each axis.
    const float timer[4] = { -Game::kRoom2BetTimerSize[0] / 2.0f, Game::kRoom2BetTimerY - Game::kRoom2BetTimerSize[1] / 2.0f, Game::kRoom2BetTimerSize[0] / 2.0f,
                             Game::kRoom2BetTimerY + Game::kRoom2BetTimerSize[1] / 2.0f };
    int cards = 0;
    for (const Vector3Curve& position : clip->GetPositionCurves())
    {
        // The card's drawn size comes from its scale curve, matched by path. A card with a
        // position but no scale ends the test here, because its box could not be worked out.
        const auto scale = std::find_if(clip->GetScaleCurves().begin(), clip->GetScaleCurves().end(), [&](const Vector3Curve& c) { return c.path == position.path; });
        ASSERT_NE(scale, clip->GetScaleCurves().end()) << position.path.c_str();
        ++cards;
        // Both ends are included: a clip of 0.5 s gives steps 0 to 60, that is 61 samples.
        for (int step = 0; step <= int(clip->GetRange().second * 120.0f); ++step)
        {
            const float t = float(step) / 120.0f;
            const Vector3f at = position.curve.Evaluate(t), size = scale->curve.Evaluate(t);
            const float half[2] = { Game::kRoom2DealCardSize[0] * size.x / 2.0f, Game::kRoom2DealCardSize[1] * size.y / 2.0f };
            // The curve's position is relative to the deck, which lies kRoom2DealAt up the y axis,
            // so that offset is added to y alone.
            const float card[4] = { at.x - half[0], Game::kRoom2DealAt + at.y - half[1], at.x + half[0], Game::kRoom2DealAt + at.y + half[1] };
            // A card scaled to zero draws nothing and is passed over. The comparisons are strict,
            // so boxes that merely share an edge do not count as overlapping.
            const bool over = half[0] > 0.0f && half[1] > 0.0f && card[0] < timer[2] && card[2] > timer[0] && card[1] < timer[3] && card[3] > timer[1];
            EXPECT_FALSE(over) << position.path.c_str() << " at " << t << " s lies over the countdown (" << card[0] << "," << card[1] << " to " << card[2] << ","
                               << card[3] << ")";
        }
    }
    // Guards the loop itself: if the clip lost its position curves, the checks above would pass
    // without having looked at a card.
    EXPECT_EQ(cards, Game::kRoom2DealCards);
    Object::DestroyAndFree(clip);
}
