/*
 * Tests a state machine at two levels. The first checks call the condition, exit-time and
 * trigger-consuming functions directly with hand-made values. The rest describe a machine as plain
 * data, turn it into a controller with Run, and step it through a harness whose playables and
 * behaviour sender are fakes. RunFrames applies a frame's hook, updates once and compares the
 * state machine's memory, so each expectation describes the situation after that frame.
 * Parameters, triggers and the running transition carry over from frame to frame until the next
 * Run replaces the harness.
 */
#include "Runtime/AnimationEvaluation/StateMachine.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace vudarav::statemachinetests
{
using namespace vudarav::animtest;

// Parameters of every controller here, in slot order per type.
constexpr uint32_t kSpeed = 1;      // float 0
constexpr uint32_t kCount = 2;      // integer 0
constexpr uint32_t kFlag = 3;       // bool 0
constexpr uint32_t kGo = 4;         // trigger, bool slot 1
constexpr uint32_t kStateSpeed = 5; // float 1
constexpr uint32_t kMirror = 6;     // bool slot 2
// The slots follow from the order of this list: triggers are stored as booleans, so kFlag, kGo and
// kMirror take bool slots 0, 1 and 2. The tests write those slots by number, and one patches kGo
// as entry 3, so a reordering must be carried into them.
const std::vector<ValueDesc> kParameters = {{kSpeed, kFloatType}, {kCount, kIntType}, {kFlag, kBoolType},
                                            {kGo, kTriggerType},  {kStateSpeed, kFloatType}, {kMirror, kBoolType}};

// Members are destroyed in reverse order, so the harness, declared last, goes first and can still
// return its memory to m_Heap and refer to the controller in m_Allocator.
class StateMachineTest : public ::testing::Test
{
protected:
    // States 0, 1 and 2 play clips 0, 1 and 2, each in a tree of its own.
    MachineDesc ThreeStates()
    {
        MachineDesc machine;
        for (uint32_t i = 0; i < 3; ++i)
        {
            StateDesc state;
            // Name IDs are 1000, 1010 and 1020. MakeState adds 1 for the path ID and 2 for the
            // full path ID, so the step of 10 keeps all nine distinct.
            state.nameID = 1000 + 10 * i;
            state.tree = MakeSingleClipTree(i, m_Allocator);
            machine.states.push_back(state);
        }
        return machine;
    }
    StateMachineHarness& Run(const MachineDesc& machine)
    {
        // Each call builds a fresh controller and harness, so parameters return to their defaults.
        // A reference returned by an earlier call dangles afterwards.
        m_Controller = MakeController(machine, kParameters, m_Allocator);
        m_Harness.reset(new StateMachineHarness(*m_Controller, m_Heap));
        // The pointer is copied here, so SetClipLengths has to come before Run to have an effect;
        // otherwise the machine runs without an animation set.
        m_Harness->m_AnimationSet = m_Set;
        return *m_Harness;
    }
    ConditionConstant* If(uint32_t id) { return MakeCondition(kConditionModeIf, id, 0.0f, m_Allocator); }
    TransitionDesc To(uint32_t destination, std::vector<ConditionConstant*> conditions)
    {
        TransitionDesc transition;
        transition.destination = destination;
        transition.conditions = std::move(conditions);
        // A whole state duration rather than the default of 0, which would complete the transition
        // in the frame that starts it and leave nothing to observe.
        transition.duration = 1.0f;
        return transition;
    }
    // Clips 0-2 of the given lengths.
    void SetClipLengths(float a, float b, float c)
    {
        // A clip's index in the set is the clip ID that the trees of ThreeStates refer to.
        m_Set = CreateAnimationSet(3, m_Allocator);
        const float lengths[3] = {a, b, c};
        for (int i = 0; i < 3; ++i)
        {
            ClipMuscleConstant* clip = New<ClipMuscleConstant>(m_Allocator);
            // The length is given through the stop time; the start time stays as constructed.
            clip->m_StopTime = lengths[i];
            m_Set->m_ClipConstant[i].m_Clip = clip;
        }
    }

    // Trees, conditions and controllers stay alive until the fixture goes, which lets a copied
    // MachineDesc share them with the machine it was copied from.
    memory::ChainedAllocator m_Allocator{1 << 15};
    // Holds the memory, workspace and layer record that the harness frees one by one in its
    // destructor.
    memory::VudaravAllocator m_Heap{kMemAnimation};
    ControllerConstant* m_Controller = nullptr;
    // Null unless a test calls SetClipLengths; the states then play with the leaf duration of 1.
    AnimationSet* m_Set = nullptr;
    std::unique_ptr<StateMachineHarness> m_Harness;
};

// A condition holds only if its mode suits the parameter's type; any other pairing gives false
// rather than an error. Integers are compared with the unrounded float threshold: if 2.5 became 3,
// the "greater" row would fail and the "equal" row would hold.
TEST_F(StateMachineTest, ConditionsCompareParametersByModeAndType)
{
    ValueArrayConstant* parameters = MakeValueConstant(kParameters, m_Allocator);
    ValueArray* values = CreateValueArray(*parameters, m_Allocator);
    // The trigger's slot, bool 1, is left as created, and the row "trigger if, clear" relies on it
    // being false.
    values->m_FloatValues[0] = 0.5f;
    values->m_IntValues[0] = 3;
    values->m_BoolValues[0] = true;
    struct Case
    {
        const char* name;
        uint32_t mode;
        uint32_t id;
        float threshold;
        bool expected;
    };
    // The missing parameter is tested with the "if not" mode on purpose: a lookup that treated ID
    // 77 as a false boolean would make the condition hold, while the expected result is false.
    const Case cases[] = {
        {"float greater", kConditionModeGreater, kSpeed, 0.4f, true},
        {"float greater is strict", kConditionModeGreater, kSpeed, 0.5f, false},
        {"float less", kConditionModeLess, kSpeed, 0.6f, true},
        {"float equals never holds", kConditionModeEquals, kSpeed, 0.5f, false},
        {"integer 3 greater than 2.5", kConditionModeGreater, kCount, 2.5f, true},
        {"integer 3 equal to 2.5", kConditionModeEquals, kCount, 2.5f, false},
        {"integer 3 equal to 3", kConditionModeEquals, kCount, 3.0f, true},
        {"integer not equal", kConditionModeNotEqual, kCount, 2.5f, true},
        {"bool if", kConditionModeIf, kFlag, 0, true},
        {"bool if not", kConditionModeIfNot, kFlag, 0, false},
        {"bool equals never holds", kConditionModeEquals, kFlag, 1, false},
        {"trigger if, clear", kConditionModeIf, kGo, 0, false},
        {"exit time mode", kConditionModeExitTime, kFlag, 0, false},
        {"mode 0", 0, kFlag, 0, false},
        {"mode 8", 8, kCount, 2.5f, false},
        {"missing parameter", kConditionModeIfNot, 77, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TestCondition(*MakeCondition(c.mode, c.id, c.threshold, m_Allocator), parameters, *values), c.expected);
    }
}

// Times are normalized: 1.7 is 70 percent through the second loop. An exit time up to 1 comes
// round in each loop, one above 1 is a single point on the time line.
TEST_F(StateMachineTest, ExitTimesFireInTheFrameThatCrossesThem)
{
    ValueArrayConstant* parameters = MakeValueConstant(kParameters, m_Allocator);
    ValueArray* values = CreateValueArray(*parameters, m_Allocator);
    struct Case
    {
        float exitTime;
        float previous;
        float current;
        bool fires;
        // How far the current time lies past the crossing, or 0 when nothing fires.
        float offset;
    };
    // From 1.7 to 2.1 the exit time 0.75 is met at 1.75, so the offset is 2.1 - 1.75 = 0.35. From
    // 1.8 to 2.9 the point 1.75 is already behind, so 2.75 counts and leaves 0.15. From 0.8 to 0.9
    // neither 0.75 nor 1.75 lies in between.
    const Case cases[] = {
        {0.75f, 0.7f, 0.8f, true, 0.05f},
        {0.75f, 1.7f, 2.1f, true, 0.35f}, // in the previous time's loop
        {0.75f, 1.8f, 2.9f, true, 0.15f}, // in the current time's loop
        {0.75f, 0.8f, 0.9f, false, 0.0f},
        {2.5f, 2.4f, 2.6f, true, 0.1f},
        {2.5f, 1.4f, 1.6f, false, 0.0f},  // exit times above 1 fire once
        {2.5f, 2.6f, 2.7f, false, 0.0f},
    };
    for (const Case& c : cases)
    {
        // The previous time differs in every row, so it is enough to identify a failing one.
        SCOPED_TRACE(c.previous);
        TransitionDesc desc;
        desc.hasExitTime = true;
        desc.exitTime = c.exitTime;
        // The current time is passed before the previous one, the reverse of their order in Case.
        const TransitionTestResult result = TestTransition(*MakeTransition(desc, m_Allocator), parameters, *values, c.current, c.previous);
        EXPECT_EQ(result.m_Passed, c.fires);
        // A tolerance is needed because values such as 2.1 have no exact float form, so the
        // subtraction leaves a small error.
        EXPECT_NEAR(result.m_ExitOffset, c.offset, 1e-5f);
    }
    // Without an exit time a transition needs a condition.
    EXPECT_FALSE(TestTransition(*MakeTransition(TransitionDesc(), m_Allocator), parameters, *values, 1.0f, 0.0f).m_Passed);
}

// What one frame does and what the state machine looks like after it.
struct Frame
{
    float deltaTime;
    // Runs just before the update, so the same frame already sees the values it writes; null
    // changes nothing.
    std::function<void(StateMachineHarness&)> before;
    int32_t current;
    bool inTransition;
    // Leaving it at -1 skips the check of the next state, even during a transition.
    int32_t next = -1; // checked while in a transition
};

// Plays the frames on the harness as it stands, so consecutive calls continue one run and a test
// can place further checks between them.
void RunFrames(StateMachineHarness& harness, const std::vector<Frame>& frames)
{
    for (size_t i = 0; i < frames.size(); ++i)
    {
        // A failure then names the frame, counted from 0 within this list and not from the start
        // of the run.
        SCOPED_TRACE(i);
        const Frame& frame = frames[i];
        if (frame.before)
            frame.before(harness);
        harness.Frame(frame.deltaTime);
        EXPECT_EQ(harness.MachineMemory().m_CurrentStateIndex, frame.current);
        EXPECT_EQ(harness.MachineMemory().m_InTransition, frame.inTransition);
        // The next state index is compared only while a transition runs and the frame names an
        // expected state.
        if (frame.inTransition && frame.next >= 0)
        {
            EXPECT_EQ(harness.MachineMemory().m_NextStateIndex, frame.next);
        }
    }
}

// Makes a hook for Frame::before. The value is captured by copy, and the flag stays as written, so
// later frames with a null hook still see it.
auto SetFlag(bool value)
{
    return [value](StateMachineHarness& h) { h.Values().m_BoolValues[0] = value; };
}

TEST_F(StateMachineTest, ATransitionWithoutExitTimeOrConditionsNeverFires)
{
    MachineDesc machine = ThreeStates();
    // Neither an exit time nor a condition, so nothing can set it off. The frames add up to 2.6 s,
    // well past the end of a state that lasts 1 s, which shows that reaching the end is no hidden
    // exit.
    machine.states[0].transitions = {To(1, {})};
    RunFrames(Run(machine), {{0.1f, nullptr, 0, false}, {0.5f, nullptr, 0, false}, {2.0f, nullptr, 0, false}});
}

TEST_F(StateMachineTest, WithoutABehaviourSenderNoTransitionIsSearched)
{
    MachineDesc machine = ThreeStates();
    machine.states[0].transitions = {To(1, {If(kFlag)})};
    StateMachineHarness& harness = Run(machine);
    // The harness now passes a null sender. The flag meets the transition's condition, so the
    // missing sender is what keeps the machine in state 0.
    harness.m_UseSender = false;
    RunFrames(harness, {{0.1f, SetFlag(true), 0, false}});
    EXPECT_GT(harness.MachineMemory().m_CurrentStatePreviousTime, 0.0f); // the state still plays
}

TEST_F(StateMachineTest, ATriggerIsResetOnlyByTheTransitionThatConsumesIt)
{
    MachineDesc machine = ThreeStates();
    // Both conditions must hold, which lets the test raise the trigger first and complete the pair
    // one frame later.
    machine.states[0].transitions = {To(1, {If(kGo), If(kFlag)})};
    StateMachineHarness& harness = Run(machine);
    // Reads the slot anew at each call, since the harness clears it between the checks.
    auto trigger = [&]() { return harness.Values().m_BoolValues[1]; };
    RunFrames(harness, {{0.1f, [](StateMachineHarness& h) { h.Values().m_BoolValues[1] = true; }, 0, false}});
    EXPECT_TRUE(trigger()); // the transition did not pass: the trigger waits
    // The trigger raised in the previous frame is still set; adding the flag lets the transition
    // start, and the harness then resets the slot the update flagged.
    RunFrames(harness, {{0.1f, SetFlag(true), 0, true, 1}});
    EXPECT_FALSE(trigger());
    EXPECT_TRUE(harness.Values().m_BoolValues[0]); // booleans are never reset
}

TEST_F(StateMachineTest, ConsumingATriggerWritesOnlyInsideTheResetFlags)
{
    // Three flags (bool slots 0-2) inside a larger block, so that a write past them shows.
    constexpr uint32_t kFlagCount = 3;
    ValueArrayConstant* parameters = MakeValueConstant(kParameters, m_Allocator);
    OffsetPtr<ConditionConstant> conditions[2];
    conditions[0] = If(kGo);
    conditions[1] = MakeCondition(kConditionModeIfNot, kGo, 0.0f, m_Allocator); // consumes nothing
    struct Case
    {
        // Slot 3 is the first one past the flags and 7 is the last byte of the block, so both ends
        // of the forbidden range are covered.
        uint32_t slot; // the trigger's bool slot as the constant states it
        int32_t flagged; // the flag set, or -1
    };
    for (const Case& c : {Case{1, 1}, Case{kFlagCount, -1}, Case{7, -1}})
    {
        SCOPED_TRACE(c.slot);
        // Entry 3 of kParameters is kGo; changing its slot here makes the constant point outside
        // the flags without touching the conditions.
        parameters->m_ValueArray[3].m_Index = c.slot; // kGo
        // Eight bytes are provided but the call is told of three, so a stray write lands in memory
        // the test can inspect.
        uint8_t block[8] = {};
        ConsumeTriggers(conditions, 2, parameters, block, kFlagCount);
        for (int32_t i = 0; i < 8; ++i)
            EXPECT_EQ(block[i], i == c.flagged ? 1 : 0) << "byte " << i;
    }
}

// A selector passes the transition on within the same frame. The start state is 1, so ending up at
// 0 can be mistaken neither for staying put nor for the selector's own target 2.
TEST_F(StateMachineTest, ASelectorWhoseTransitionsAllFailGoesToStateZero)
{
    MachineDesc machine = ThreeStates();
    machine.defaultState = 1;
    // This destination value leads to the machine's selector instead of a state.
    machine.states[1].transitions = {To(kSelectorStateEncoding, {If(kFlag)})};
    SelectorDesc selector;
    selector.entry = true;
    selector.fullPathID = 555;
    // The trigger is clear in the first run, so this one exit fails and the selector falls back to
    // state 0.
    selector.transitions = {{2, {If(kGo)}}};
    machine.selectors = {selector};
    StateMachineHarness& harness = Run(machine);
    // The current state stays 1 while the transition runs; the next state is the selector's
    // fallback.
    RunFrames(harness, {{0.1f, SetFlag(true), 1, true, 0}});
    EXPECT_NE(harness.MachineMemory().m_TransitionType & kTransitionTypeEntry, 0);
    ASSERT_EQ(harness.m_Sender.m_Messages.size(), 1u);
    EXPECT_EQ(harness.m_Sender.m_Messages[0].id, IStateMachineBehaviourSender::kOnStateMachineEnter);
    EXPECT_EQ(harness.m_Sender.m_Messages[0].fullPathID, 555u);

    // With its condition met the selector leads on to state 2 and consumes the trigger.
    MachineDesc second = machine;
    // The new harness starts with the trigger clear again, so it has to be raised before the
    // frame.
    StateMachineHarness& passing = Run(second);
    passing.Values().m_BoolValues[1] = true;
    RunFrames(passing, {{0.1f, SetFlag(true), 1, true, 2}});
    EXPECT_FALSE(passing.Values().m_BoolValues[1]);
}

// Passing through the selector sends a message, and the sender turns invalid while taking it. The
// update must notice this and stop before it stores the transition it was working on.
TEST_F(StateMachineTest, ASenderThatTurnsInvalidStopsTheUpdate)
{
    MachineDesc machine = ThreeStates();
    machine.states[0].transitions = {To(kSelectorStateEncoding, {If(kFlag)})};
    SelectorDesc selector;
    selector.transitions = {{2, {}}};
    machine.selectors = {selector};
    StateMachineHarness& harness = Run(machine);
    // The fake records the message first and then reports itself invalid.
    harness.m_Sender.m_InvalidateOnSend = true;
    harness.Values().m_BoolValues[0] = true;
    harness.Frame(0.1f);
    // The selector's target would have been 2; the index still at 0 shows that the destination was
    // not stored.
    EXPECT_EQ(harness.MachineMemory().m_NextStateIndex, 0);
    EXPECT_EQ(harness.MachineMemory().m_TransitionIndex, -1); // the transition was not recorded
}

// A fixed duration is in seconds and ignores the state's speed; otherwise the duration is a
// fraction of the state's playing time, so a faster state shortens it.
TEST_F(StateMachineTest, TransitionsProgressByTheirDuration)
{
    SetClipLengths(2.0f, 1.0f, 1.0f);
    struct Case
    {
        const char* name;
        float duration;
        bool fixed;
        float stateSpeed;
        // The last of these frames completes the transition. The value -1 marks a transition that
        // is over within its starting frame.
        int framesInTransition; // frames of 0.125 s after the one that starts it
    };
    // Four frames of 0.125 s make 0.5 s. A quarter of a 2 s state is also 0.5 s, hence 4 frames;
    // at twice the speed the state lasts 1 s, a quarter is 0.25 s, hence 2. The fixed 0.5 s stays
    // at 4 frames even at triple speed.
    const Case cases[] = {
        {"duration 0 completes in its frame", 0.0f, false, 1.0f, -1},
        {"fixed 0.5 s over a 2 s state", 0.5f, true, 1.0f, 4},
        {"fixed 0.5 s at three times the state speed", 0.5f, true, 3.0f, 4},
        {"0.25 of a 2 s state", 0.25f, false, 1.0f, 4},
        {"0.25 of the state at twice its speed", 0.25f, false, 2.0f, 2},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        MachineDesc machine = ThreeStates();
        TransitionDesc transition = To(1, {If(kFlag)});
        transition.duration = c.duration;
        transition.fixed = c.fixed;
        machine.states[0].transitions = {transition};
        machine.states[0].speedParameter = kStateSpeed;
        StateMachineHarness& harness = Run(machine);
        // The speed parameter starts at 0, which would stop the state and the transition, so it is
        // set before the first frame.
        harness.Values().m_FloatValues[1] = c.stateSpeed;
        if (c.framesInTransition < 0)
        {
            RunFrames(harness, {{0.125f, SetFlag(true), 1, false}});
            EXPECT_TRUE(harness.Output().m_TransitionCompleted);
            continue;
        }
        std::vector<Frame> frames = {{0.125f, SetFlag(true), 0, true, 1}};
        // Counts from 1 because the completing frame is added separately below: for 4 frames this
        // adds 3 that are still in transition.
        for (int i = 1; i < c.framesInTransition; ++i)
            frames.push_back({0.125f, nullptr, 0, true, 1});
        frames.push_back({0.125f, nullptr, 1, false});
        RunFrames(harness, frames);
        EXPECT_TRUE(harness.MachineMemory().m_CleanAfterTransition);
        EXPECT_EQ(harness.MachineMemory().m_ExitStateIndex, 0);
        // Completion only marks the machine for cleaning; the mixers are switched at the start of
        // a further update, so one more frame is needed to see it.
        harness.Frame(0.125f);
        EXPECT_EQ(harness.m_Playables.m_EndTransitions, 1); // the next update rewires the mixers
    }
}

// At speed 0 the state's duration is infinite. The condition can still start a transition, but a
// duration that is a fraction of infinity makes no progress.
TEST_F(StateMachineTest, ASpeedParameterOfZeroStopsTheStateAndItsTransitions)
{
    MachineDesc machine = ThreeStates();
    TransitionDesc transition = To(1, {If(kFlag)});
    transition.duration = 0.5f;
    machine.states[0].transitions = {transition};
    machine.states[0].speedParameter = kStateSpeed;
    StateMachineHarness& harness = Run(machine); // the speed parameter defaults to 0
    harness.Frame(0.25f);
    EXPECT_TRUE(std::isinf(harness.MachineMemory().m_CurrentStateDuration));
    EXPECT_EQ(harness.MachineMemory().m_CurrentStatePreviousTime, 0.0f);
    // Three frames of 0.25 s add up to more than the 0.5 of the transition, which is a fraction of
    // the state's duration here and not seconds.
    RunFrames(harness, {{0.25f, SetFlag(true), 0, true, 1}, {0.25f, nullptr, 0, true, 1}, {0.25f, nullptr, 0, true, 1}});
    EXPECT_EQ(harness.MachineMemory().m_TransitionTime, 0.0f);
}

TEST_F(StateMachineTest, SelfTransitionsNeedTheirFlagOrARunningTransition)
{
    for (bool toSelf : {false, true})
    {
        SCOPED_TRACE(toSelf);
        MachineDesc machine = ThreeStates();
        TransitionDesc transition = To(0, {If(kFlag)});
        transition.toSelf = toSelf;
        transition.duration = 0.5f;
        machine.states[0].transitions = {transition};
        // The expected in-transition value is the flag itself. The current index is 0 either way,
        // so that boolean is what tells the two cases apart.
        RunFrames(Run(machine), {{0.1f, SetFlag(true), 0, toSelf, 0}});
    }
}

TEST_F(StateMachineTest, AnExitTimeTransitionStartsWhereTheStateCrossesIt)
{
    // With clips of 1 s at speed 1, seconds and normalized time are the same number.
    SetClipLengths(1.0f, 1.0f, 1.0f);
    MachineDesc machine = ThreeStates();
    TransitionDesc transition = To(2, {});
    transition.hasExitTime = true;
    transition.exitTime = 0.5f;
    transition.duration = 0.2f;
    transition.offset = 0.1f;
    machine.states[0].transitions = {transition};
    StateMachineHarness& harness = Run(machine);
    // The state time goes from 0.25 to 0.625 and so crosses the exit time 0.5 inside the second
    // frame.
    RunFrames(harness, {{0.25f, nullptr, 0, false}, {0.375f, nullptr, 0, true, 2}});
    const StateMachineMemory& memory = harness.MachineMemory();
    // The start is the exit time itself, not 0.625 where the frame ends.
    EXPECT_FLOAT_EQ(memory.m_TransitionStartTime, 0.5f);
    // The overshoot past the exit time (0.125 of a 1 s state) advances the next state and the transition.
    EXPECT_NEAR(memory.m_NextStatePreviousTime, 0.1f + 0.125f, 1e-5f);
    // The overshoot of 0.125 against a duration of 0.2 gives a progress of 0.625, which is also
    // the weight expected at port 1, the next state, with 0.375 left at port 0.
    EXPECT_NEAR(memory.m_TransitionTime, 0.125f / 0.2f, 1e-5f);
    EXPECT_EQ(harness.Output().m_NextStateEvent, kStateEventEntered);
    EXPECT_FALSE(memory.m_ActiveGotoState);
    // Halfway the current and next sub-mixers share the motion set.
    EXPECT_NEAR(harness.m_Playables.m_MixerWeights[1], 0.625f, 1e-5f);
    EXPECT_NEAR(harness.m_Playables.m_MixerWeights[0], 0.375f, 1e-5f);
}

// The next state's event code is given only when its transition starts (entered); on the
// frames after, evaluating it leaves the code at none while the current state's is continued.
TEST_F(StateMachineTest, ARunningTransitionGivesTheNextStateNoEventCodeAfterItsStart)
{
    SetClipLengths(1.0f, 1.0f, 1.0f);
    MachineDesc machine = ThreeStates();
    TransitionDesc transition = To(2, {});
    transition.hasExitTime = true;
    transition.exitTime = 0.5f;
    // Long enough to last through the second check: progress is 0.125 / 0.5 = 0.25 in the starting
    // frame and 0.175 / 0.5 = 0.35 after the 0.05 s step.
    transition.duration = 0.5f;
    machine.states[0].transitions = {transition};
    StateMachineHarness& harness = Run(machine);
    RunFrames(harness, {{0.25f, nullptr, 0, false}, {0.375f, nullptr, 0, true, 2}});
    EXPECT_EQ(harness.Output().m_NextStateEvent, kStateEventEntered);
    RunFrames(harness, {{0.05f, nullptr, 0, true, 2}});
    EXPECT_EQ(harness.Output().m_CurrentStateEvent, kStateEventContinued);
    EXPECT_EQ(harness.Output().m_NextStateEvent, kStateEventNone);
}

// A request for an unknown ID stays pending and changes nothing; one for a known ID is taken up
// and cleared.
TEST_F(StateMachineTest, GotoRequestsStartADynamicTransitionToAKnownState)
{
    MachineDesc machine = ThreeStates();
    StateMachineHarness& harness = Run(machine);
    harness.Frame(0.1f);
    // Refers to the layer record that the harness hands to each update, so edits made between
    // frames are seen by the next one.
    GotoStateRequest& request = harness.Goto();
    request.m_StateID = 12345; // no state has it
    harness.MachineMemory().m_ActiveGotoState = true;
    harness.Frame(0.1f);
    EXPECT_TRUE(harness.MachineMemory().m_ActiveGotoState);
    EXPECT_FALSE(harness.MachineMemory().m_InTransition);

    // Correcting the ID is enough, because the failed request is still active and the next frame
    // tries again.
    request.m_StateID = 1020 + 2; // state 2 by its full path
    request.m_TransitionDuration = 0.0f;
    request.m_NormalizedTime = 0.25f;
    harness.Frame(0.1f);
    const StateMachineMemory& memory = harness.MachineMemory();
    EXPECT_FALSE(memory.m_ActiveGotoState);
    EXPECT_EQ(memory.m_CurrentStateIndex, 2); // a duration of 0 completes at once
    // A requested transition comes from no transition list, so it has no index.
    EXPECT_EQ(memory.m_TransitionIndex, -1);
    // State 1 has name ID 1010 and so path ID 1011; together with the request above, all three
    // kinds of ID are looked up.
    EXPECT_EQ(FindStateIndex(harness.Machine(), 1011), 1); // by path
    EXPECT_EQ(FindStateIndex(harness.Machine(), 1000), 0); // by name
}

TEST_F(StateMachineTest, AStateMachineWithoutStatesZeroesItsAutoWeights)
{
    MachineDesc machine;
    machine.motionSets = 2;
    StateMachineHarness& harness = Run(machine);
    // Made nonzero first, so that the 0 expected below must have been written by the update.
    harness.MachineMemory().m_MotionSetAutoWeightArray[1] = 0.5f;
    harness.Frame(0.1f);
    EXPECT_EQ(harness.MachineMemory().m_MotionSetAutoWeightArray[0], 0.0f);
    EXPECT_EQ(harness.MachineMemory().m_MotionSetAutoWeightArray[1], 0.0f);
    EXPECT_EQ(harness.m_Playables.m_MixerWeights[0], 0.0f); // touched nothing else
}

// One description with three differently built states serves three runs, which differ in the
// default state.
TEST_F(StateMachineTest, StatesConfigureTheirLeavesAndHoldTheirPoseWithoutWeights)
{
    MachineDesc machine = ThreeStates();
    machine.states[0].mirror = true;
    machine.states[0].speed = -2.0f;
    // A direct tree weighs its child by the named parameter, and kSpeed starts at 0, so the only
    // leaf has no weight.
    machine.states[1].tree = MakeDirectTree({kSpeed}, false, {1}, m_Allocator); // weight 0 while the float is 0
    machine.states[1].writeDefaults = false;
    // Without a tree MakeState leaves the state's tree arrays empty.
    machine.states[2].tree = nullptr;
    StateMachineHarness& harness = Run(machine);
    harness.Frame(0.1f);
    // Side 0 is the current state and input 0 its first clip. The reference points into this
    // harness and must not be used after the next Run.
    const RecordingMotionSetPlayables::Input& leaf = harness.m_Playables.m_Inputs[0][0];
    EXPECT_EQ(leaf.clip, 0u);
    EXPECT_EQ(leaf.weight, 1.0f);
    EXPECT_EQ(leaf.state.m_CycleOffset, 0.5f); // a mirrored state offsets its clips by half a cycle
    EXPECT_TRUE(leaf.state.m_Mirror);
    EXPECT_EQ(leaf.state.m_Speed, -2.0f);
    EXPECT_EQ(leaf.eventCode, kStateEventEntered); // the first evaluation
    // A step of 0.1 s at speed 2 over a duration of 1 gives 0.2; the sign of the speed does not
    // turn the time negative.
    EXPECT_NEAR(leaf.times.m_NormalizedTime, 0.2f, 1e-6f); // |speed| 2 over a base duration of 1
    EXPECT_EQ(harness.MachineMemory().m_MotionSetAutoWeightArray[0], 1.0f);

    // State 1: every leaf weighs 0 and it does not write defaults, so its hold pose plays.
    MachineDesc holding = machine;
    holding.defaultState = 1;
    StateMachineHarness& held = Run(holding);
    held.Frame(0.1f);
    // The last input of a mixer is the hold pose, so full weight there means that no clip is
    // heard.
    EXPECT_EQ(held.m_Playables.m_Inputs[0].back().weight, 1.0f);
    EXPECT_EQ(held.m_Playables.m_HoldCaptures[0], 1);
    EXPECT_TRUE(held.Output().m_HoldInputUsed);

    // State 2 has no blend tree: a base duration of 1.
    MachineDesc empty = machine;
    empty.defaultState = 2;
    StateMachineHarness& bare = Run(empty);
    bare.Frame(0.1f);
    EXPECT_EQ(bare.MachineMemory().m_CurrentStateDuration, 1.0f);
    EXPECT_EQ(bare.MachineMemory().m_MotionSetAutoWeightArray[0], 0.0f);
}

TEST_F(StateMachineTest, AnyStateTransitionsInterruptARunningTransition)
{
    MachineDesc machine = ThreeStates();
    TransitionDesc slow = To(1, {If(kFlag)});
    // Ten seconds fixed, so neither transition can finish during the two frames of 0.1 s.
    slow.duration = 10.0f;
    slow.fixed = true;
    // This setting belongs to the running transition and decides whether a search for another one
    // takes place at all.
    slow.interruption = kFromSource;
    machine.states[0].transitions = {slow};
    TransitionDesc any = To(2, {If(kGo)});
    any.duration = 10.0f;
    any.fixed = true;
    machine.anyState = {any};
    StateMachineHarness& harness = Run(machine);
    // The first frame starts 0 to 1. In the second the trigger lets the any-state transition take
    // over: the current state remains 0 and the next becomes 2.
    RunFrames(harness, {{0.1f, SetFlag(true), 0, true, 1},
                        {0.1f, [](StateMachineHarness& h) { h.Values().m_BoolValues[1] = true; }, 0, true, 2}});
    // -1 stands for the any-state list, which belongs to no state.
    EXPECT_EQ(harness.MachineMemory().m_TransitionSourceStateIndex, -1);
    EXPECT_TRUE(harness.Output().m_TransitionInterrupted);
    EXPECT_TRUE(harness.MachineMemory().m_InInterruptedTransition);
    EXPECT_EQ(harness.m_Playables.m_Interruptions, 1);
    // The interrupted state is the destination the first transition was heading for.
    EXPECT_EQ(harness.MachineMemory().m_InterruptedStateIndex, 1);
    EXPECT_EQ(harness.Output().m_InterruptedStateEvent, kStateEventLeft);

    // Without an interruption source the running transition runs on.
    MachineDesc closed = machine;
    closed.states[0].transitions[0].interruption = kNoInterruption;
    StateMachineHarness& uninterrupted = Run(closed);
    // The same trigger is raised, yet the next state stays 1.
    RunFrames(uninterrupted, {{0.1f, SetFlag(true), 0, true, 1},
                              {0.1f, [](StateMachineHarness& h) { h.Values().m_BoolValues[1] = true; }, 0, true, 1}});
}
// A transition taken from the next state's list while another ran searches, with ordered
// interruption, no list after that one: here the current state's list, whose transition
// would pass, is not searched.
TEST_F(StateMachineTest, AnInterruptionFromTheNextStatesListSearchesNoListAfterItsOwn)
{
    MachineDesc machine = ThreeStates();
    TransitionDesc first = To(1, {If(kFlag)});
    first.duration = 10.0f;
    first.fixed = true;
    // While 0 to 1 runs, this opens the transition list of state 1.
    first.interruption = kFromDestination;
    machine.states[0].transitions = {first};
    // Uses the same flag as the first transition, so it passes as soon as its list is searched;
    // that is in the second frame.
    TransitionDesc second = To(2, {If(kFlag)});
    second.duration = 10.0f;
    second.fixed = true;
    // Names the current state's list as a second choice, so it is the ordering alone that keeps
    // that list closed.
    second.interruption = kDestinationThenSource;
    machine.states[1].transitions = {second};
    StateMachineHarness& harness = Run(machine);
    RunFrames(harness, {{0.1f, SetFlag(true), 0, true, 1}, {0.1f, nullptr, 0, true, 2}});
    // The list the transition came from belongs to state 1, although the current state is still 0.
    EXPECT_EQ(harness.MachineMemory().m_TransitionSourceStateIndex, 1);
    // The flag stays set, so a search of state 0's list would restart 0 to 1 and show up as a next
    // state of 1.
    RunFrames(harness, {{0.1f, nullptr, 0, true, 2}, {0.1f, nullptr, 0, true, 2}});
    EXPECT_EQ(harness.MachineMemory().m_TransitionSourceStateIndex, 1);

    // Unordered, the current state's list is searched after the next state's and interrupts.
    MachineDesc unordered = machine;
    unordered.states[1].transitions[0].ordered = false;
    // The third frame now expects 1: state 0's list is searched and its transition takes over.
    RunFrames(Run(unordered), {{0.1f, SetFlag(true), 0, true, 1}, {0.1f, nullptr, 0, true, 2}, {0.1f, nullptr, 0, true, 1}});
}

} // namespace vudarav::statemachinetests
