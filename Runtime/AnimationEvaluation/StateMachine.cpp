/*
 * Advances an animation state machine by one evaluation and drives the clip inputs and mixer
 * weights of its motion sets. Update evaluates the current state, accepts a goto request or
 * searches the transition lists, then evaluates the next state, blends the two and hands over when
 * progress reaches 1. What has to last between calls lives in StateMachineMemory, which the
 * helpers reach through a shared Context. The current state must be evaluated before the search,
 * because exit times are tested against the time interval it yields. Triggers are only flagged for
 * reset in the workspace; their values stay readable throughout the call.
 */
#include "Runtime/AnimationEvaluation/StateMachine.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace vudarav
{
namespace statemachine_detail
{
// Stands for the duration of a state with zero speed. Dividing a time by it gives 0, but
// multiplying it by 0 gives NaN, hence the isinf checks before products.
constexpr float kInfinity = std::numeric_limits<float>::infinity();

// The slot of a parameter of one of the given types, or -1.
int32_t ParameterSlot(const ValueArrayConstant* parameters, uint32_t id, uint32_t typeA, uint32_t typeB, uint32_t count)
{
    const int32_t entry = FindValueIndex(parameters, id);
    if (entry < 0)
        return -1;
    const ValueConstant& value = parameters->m_ValueArray[entry];
    // A parameter of another type, or with a slot beyond the value array, is treated like one that
    // does not exist.
    if ((value.m_Type != typeA && value.m_Type != typeB) || value.m_Index >= count)
        return -1;
    return static_cast<int32_t>(value.m_Index);
}

// The result is left untouched on failure, so callers set their default beforehand.
bool FindFloat(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, float& result)
{
    const int32_t slot = ParameterSlot(parameters, id, kFloatType, kFloatType, values.m_FloatCount);
    if (slot < 0)
        return false;
    result = values.m_FloatValues[slot];
    return true;
}

bool FindBool(const ValueArrayConstant* parameters, const ValueArray& values, uint32_t id, bool& result)
{
    // Bools and triggers share one value array, so both types are accepted.
    const int32_t slot = ParameterSlot(parameters, id, kBoolType, kTriggerType, values.m_BoolCount);
    if (slot < 0)
        return false;
    result = values.m_BoolValues[slot];
    return true;
}

// An empty list passes. Selector transitions rely on that as their unconditional case, while
// TestTransition handles it separately when there is no exit time.
bool AllConditionsPass(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters, const ValueArray& values)
{
    for (uint32_t i = 0; i < count; ++i)
        if (!TestCondition(*conditions[i], parameters, values))
            return false;
    return true;
}

// Holds references only, so it must not outlive the arguments of the call that builds it.
struct Context
{
    const StateMachineConstant& constant;
    const StateMachineInput& input;
    StateMachineOutput& output;
    StateMachineMemory& memory;
    StateMachineWorkspace& workspace;

    // Takes the smaller of the two counts so that an index is valid both in the memory's weight
    // array and in the workspace's blend tree arrays.
    uint32_t MotionSetCount() const
    {
        uint32_t count = memory.m_MotionSetCount;
        if (workspace.m_MotionSets != nullptr)
            count = std::min(count, workspace.m_MotionSets->m_MotionSetCount);
        return count;
    }
    MotionSetPlayables* Playables(uint32_t motionSet) const
    {
        return output.m_MotionSetPlayables != nullptr ? output.m_MotionSetPlayables[motionSet] : nullptr;
    }
    // Negative or too large indices give null, so an unusable stored index leads to a state that
    // is skipped instead of a bad read.
    const StateConstant* State(int32_t index) const
    {
        return index >= 0 && static_cast<uint32_t>(index) < constant.m_StateCount ? constant.m_StateConstantArray[index].Get() : nullptr;
    }
    // Having no sender does not count as invalid; only one that exists and reports itself invalid
    // does.
    bool SenderInvalid() const { return input.m_BehaviourSender != nullptr && !input.m_BehaviourSender->IsValid(); }
    bool FirstEvaluation() const { return input.m_FirstEval == 1; }
    int32_t EnteredCode() const { return FirstEvaluation() ? kStateEventEntered : kStateEventContinued; }
};

// A sub-mixer counts as connected when any input but the hold pose has a source.
bool SubMixerConnected(MotionSetPlayables& playables, bool next)
{
    // The hold pose is the last input, hence j + 1 < count. With one input or none the answer is
    // false.
    const int count = playables.GetInputCount(next);
    for (int j = 0; j + 1 < count; ++j)
        if (playables.IsInputConnected(next, j))
            return true;
    return false;
}

// Normalized times in cycles of the state: 1.25 is a quarter into the second cycle. The pair
// bounds the interval that exit times are tested against.
struct StateTimes
{
    float current = 0.0f;
    float previous = 0.0f;
};

// The state's own speed enters as an absolute value, so its sign does not turn the state's time
// around; the clips get the sign through ClipStateSettings. Input speed 1, modifier 0.5 and state
// speed -2 give 1.
float StateSpeed(const Context& c, const StateConstant& state, float& modifier)
{
    modifier = 1.0f;
    if (state.m_SpeedParamID != 0 && c.input.m_Values != nullptr)
        FindFloat(c.workspace.m_ValuesConstant, *c.input.m_Values, state.m_SpeedParamID, modifier);
    return c.input.m_Speed * modifier * std::fabs(state.m_Speed);
}

// Evaluates one state for one side of the blend; next selects both the sub-mixer and the set of
// memory fields used. It sets leaf weights, derives duration and time, passes times to the
// contributing clips and returns the interval covered. dynamicStart is for the call in which a
// goto was accepted.
StateTimes EvaluateState(Context& c, const StateConstant& state, bool next, bool dynamicStart)
{
    StateMachineMemory& memory = c.memory;
    const ValueArray* values = c.input.m_Values;
    const uint32_t motionSets = c.MotionSetCount();

    // 1. Blend tree weights and the leaves' settings.
    bool mirror = state.m_Mirror;
    float cycleOffset = state.m_CycleOffset;
    if (values != nullptr)
    {
        // A parameter that cannot be found leaves the state's constant setting in force.
        if (state.m_MirrorParamID != 0)
            FindBool(c.workspace.m_ValuesConstant, *values, state.m_MirrorParamID, mirror);
        float parameter = 0.0f;
        if (state.m_CycleOffsetParamID != 0 && FindFloat(c.workspace.m_ValuesConstant, *values, state.m_CycleOffsetParamID, parameter))
            cycleOffset = std::clamp(parameter, 0.0f, 1.0f);
    }
    BlendTreeInput treeInput{c.workspace.m_ValuesConstant, values};
    float baseDuration = 0.0f;
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        MotionSetPlayables* playables = c.Playables(i);
        // All weights are cleared first because the tree reports only the leaves that blend now; a
        // clip that dropped out would otherwise keep its former weight.
        if (playables != nullptr)
            for (int j = 0, n = playables->GetInputCount(next); j < n; ++j)
                playables->SetInputWeight(next, j, 0.0f);
        const BlendTreeConstant* tree = GetBlendTreeConstant(state, i);
        // A motion set without a tree keeps its zero weights and adds nothing to the duration.
        if (tree == nullptr || c.workspace.m_MotionSets == nullptr)
            continue;
        BlendTreeOutput& treeOutput = *(next ? c.workspace.m_MotionSets->m_NextBlendTreeOutput[i] : c.workspace.m_MotionSets->m_BlendTreeOutput[i]);
        EvaluateBlendTree(*tree, treeInput, treeOutput, *c.workspace.m_MotionSets->m_BlendTreeWorkspace[i], c.input.m_AnimationSet);
        if (playables != nullptr)
            for (uint32_t e = 0; e < treeOutput.m_MaxBlendedClip && treeOutput.m_OutputBlendArray[e].m_ID != kNoClip; ++e)
            {
                const BlendTreeOutputEntry& leaf = treeOutput.m_OutputBlendArray[e];
                // The last input is reserved for the hold pose, so a leaf index reaching it is
                // ignored.
                if (leaf.m_LeafIndex + 1 >= playables->GetInputCount(next))
                    continue;
                playables->SetInputWeight(next, leaf.m_LeafIndex, leaf.m_BlendValue);
                ClipStateSettings settings;
                settings.m_Speed = state.m_Speed * leaf.m_Reverse;
                // Two mirrorings cancel: a mirrored leaf in a mirrored state plays unmirrored.
                settings.m_Mirror = mirror != leaf.m_Mirror;
                // A mirrored state starts half a cycle later. Mirrored, with a cycle offset of
                // 0.25 and a leaf offset of 0.1, this gives 0.85.
                settings.m_CycleOffset = (mirror ? 0.5f : 0.0f) + cycleOffset + leaf.m_CycleOffset;
                settings.m_NameID = state.m_NameID;
                settings.m_PathID = state.m_PathID;
                settings.m_FullPathID = state.m_FullPathID;
                settings.m_TagID = state.m_TagID;
                settings.m_Loop = state.m_Loop;
                playables->SetClipStateSettings(next, leaf.m_LeafIndex, settings);
            }

        // 2. Base duration: each motion set's average weighted by its timing weight, less
        // what the higher motion sets with a blend tree take.
        float share = c.input.m_MotionSetTimingWeightArray != nullptr ? c.input.m_MotionSetTimingWeightArray[i] : (i == 0 ? 1.0f : 0.0f);
        // With timing weights 1 and 0.25, trees in both sets and durations 2 and 4, set 0 keeps 1
        // * 0.75 and set 1 keeps 0.25, so the base duration is 1.5 + 1 = 2.5.
        for (uint32_t u = i + 1; u < motionSets; ++u)
            if (GetBlendTreeConstant(state, u) != nullptr)
                share *= 1.0f - (c.input.m_MotionSetTimingWeightArray != nullptr ? c.input.m_MotionSetTimingWeightArray[u] : 0.0f);
        baseDuration += treeOutput.m_Duration * share;
    }
    // No tree, or clips of no length, would leave zero here, and the advance below divides by this
    // value.
    if (baseDuration == 0.0f)
        baseDuration = 1.0f;
    // Kept for interrupted transitions, where Update rebuilds the current state's duration from it
    // without evaluating that state.
    if (next)
        memory.m_NextStateBaseDuration = baseDuration;

    // 3. Speed and duration.
    float modifier = 1.0f;
    const float v = StateSpeed(c, state, modifier);
    // A base duration of 2 at speed 0.5 lasts 4. The advance below keeps the sign of v, so a
    // negative speed runs the state's time backwards.
    const float duration = v == 0.0f ? kInfinity : baseDuration / std::fabs(v);
    const float advance = v * c.input.m_DeltaTime / baseDuration;
    (next ? memory.m_NextStateSpeedModifier : memory.m_CurrentStateSpeedModifier) = modifier;
    (next ? memory.m_NextStateDuration : memory.m_CurrentStateDuration) = duration;

    // 4. The new normalized time.
    float& previousTime = next ? memory.m_NextStatePreviousTime : memory.m_CurrentStatePreviousTime;
    GotoStateRequest* request = c.input.m_GotoStateInfo;
    float t;
    // State id 0 marks a start position, not a goto target; SearchList leaves one for the state it
    // enters. A start at 0.2 with a time offset of 0.5 and a duration of 2 gives 0.2 + 0.25 =
    // 0.45. Clearing the flag and the offset makes it apply once.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID == 0)
    {
        t = request->m_NormalizedTime + request->m_TimeOffset / duration;
        memory.m_ActiveGotoState = false;
        request->m_TimeOffset = 0.0f;
    }
    else if (dynamicStart && request != nullptr)
    {
        // Update has already stored the goto's start position in this field, so only the time
        // offset is added, converted to cycles.
        t = memory.m_NextStatePreviousTime + request->m_TimeOffset / duration;
        request->m_TimeOffset = 0.0f;
    }
    else
        t = previousTime + advance;
    StateTimes times;
    times.current = t;
    // Derived from t and not from the stored time, so that after a jump the interval still spans
    // one normal advance and does not sweep over the skipped part.
    times.previous = t - advance;
    // The memory holds the start of the interval while the clips receive a pointer to it; the end,
    // t, replaces it once they are done.
    previousTime = times.previous;

    // 5. and 6. The contributing clips, or the hold pose when nothing contributes.
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        MotionSetPlayables* playables = c.Playables(i);
        if (playables == nullptr)
            continue;
        const int inputs = playables->GetInputCount(next);
        bool anyWeight = false;
        for (int j = 0; j + 1 < inputs; ++j)
        {
            // Written as a negated comparison, which skips a NaN weight as well.
            if (!(playables->GetInputWeight(next, j) > 0.0f))
                continue;
            // A weighted input counts even when it plays no clip, and so keeps the hold pose out.
            anyWeight = true;
            if (!playables->InputPlaysClip(next, j))
                continue;
            // A code below kStateEventNone is already pending and is not overwritten.
            if (playables->GetClipEventCode(next, j) >= kStateEventNone)
                playables->SetClipEventCode(next, j, c.EnteredCode());
            const float length = playables->GetClipLength(next, j);
            ClipTimeSettings settings;
            settings.m_IKOnFeet = state.m_IKOnFeet;
            // Converts cycles to clip time without wrapping: t = 1.25 on a clip of length 2 gives
            // 2.5.
            settings.m_LocalTime = static_cast<double>(t) * length;
            settings.m_PreviousTime = times.previous * length;
            settings.m_Memory = &memory;
            settings.m_FirstEval = c.input.m_FirstEval;
            settings.m_WriteDefaultValues = state.m_WriteDefaultValues;
            settings.m_NormalizedTime = t;
            settings.m_StateDuration = duration;
            settings.m_StateSpeed = state.m_Speed;
            settings.m_SpeedModifier = modifier;
            playables->SetClipTimes(next, j, settings);
        }
        if (inputs > 0)
        {
            // Nothing contributes and the state does not write defaults, so the captured pose
            // takes the full weight. In any other case its weight is put back to zero.
            const bool hold = !anyWeight && !state.m_WriteDefaultValues;
            playables->SetInputWeight(next, inputs - 1, hold ? 1.0f : 0.0f);
            if (hold)
            {
                playables->RequestHoldPoseCapture(next);
                c.output.m_HoldInputUsed = true;
            }
        }
    }

    // 7. Only the current state's code: the next state's is given when its transition starts.
    int32_t& code = c.output.m_CurrentStateEvent;
    if (code >= kStateEventNone)
        code = c.EnteredCode();
    // From here on the field holds the time reached, the starting point of the next evaluation.
    previousTime = t;
    // Collects over both states of a transition. Update does not reset this flag, so the value it
    // has on entry counts too.
    c.output.m_IKOnFeet = c.output.m_IKOnFeet || state.m_IKOnFeet;
    return times;
}

// Gives the j-th leaf in node order input j, the numbering EvaluateState depends on when it uses a
// leaf's index as an input. Inputs left over are disconnected, and a null state disconnects
// everything except the hold pose input.
void ConnectClips(Context& c, const StateConstant* state, bool next)
{
    for (uint32_t i = 0, n = c.MotionSetCount(); i < n; ++i)
    {
        MotionSetPlayables* playables = c.Playables(i);
        if (playables == nullptr)
            continue;
        const int inputs = playables->GetInputCount(next);
        int connected = 0;
        if (const BlendTreeConstant* tree = state != nullptr ? GetBlendTreeConstant(*state, i) : nullptr)
            for (uint32_t node = 0; node < tree->m_NodeCount && connected + 1 < inputs; ++node)
                if (tree->m_NodeArray[node]->IsLeaf())
                    playables->ConnectClip(next, connected++, tree->m_NodeArray[node]->m_ClipID);
        for (int j = connected; j + 1 < inputs; ++j)
            playables->DisconnectInput(next, j);
    }
    c.output.m_ClipsReconnected = true;
}

// Reaches only clips that have weight, so a call about a state just entered must follow its
// evaluation. The current side is skipped for motion sets whose current state does not
// participate.
void Notify(Context& c, int32_t code, bool next)
{
    for (uint32_t i = 0, n = c.MotionSetCount(); i < n; ++i)
    {
        MotionSetPlayables* playables = c.Playables(i);
        if (playables == nullptr || (!next && !playables->CurrentParticipates()))
            continue;
        for (int j = 0, inputs = playables->GetInputCount(next); j < inputs; ++j)
            if (playables->GetInputWeight(next, j) > 0.0f && playables->InputPlaysClip(next, j))
                playables->SetClipEventCode(next, j, code);
    }
}

enum ListKind
{
    kAnyStateList,
    kCurrentList,
    kNextList,
};

// The lists searched while a transition runs, by its interruption source.
int SearchOrder(int32_t source, ListKind* lists)
{
    // Array order is search priority. Any other source yields no lists, so only a goto request can
    // then replace the running transition.
    switch (source)
    {
        case kFromSource: lists[0] = kAnyStateList; lists[1] = kCurrentList; return 2;
        case kFromDestination: lists[0] = kAnyStateList; lists[1] = kNextList; return 2;
        case kSourceThenDestination: lists[0] = kAnyStateList; lists[1] = kCurrentList; lists[2] = kNextList; return 3;
        case kDestinationThenSource: lists[0] = kAnyStateList; lists[1] = kNextList; lists[2] = kCurrentList; return 3;
        default: return 0;
    }
}

// An aborted search also reports started, because the memory was already changed when the sender
// became invalid.
struct SearchResult
{
    bool started = false;
    bool aborted = false; // the sender became invalid
    float exitOffset = 0.0f;
};

// Tries the transitions of one list; takes the first that passes.
SearchResult SearchList(Context& c, const OffsetPtr<TransitionConstant>* transitions, uint32_t limit, float current, float previous,
                        int32_t source)
{
    SearchResult result;
    StateMachineMemory& memory = c.memory;
    const ValueArrayConstant* parameters = c.workspace.m_ValuesConstant;
    const ValueArray& values = *c.input.m_Values;
    for (uint32_t i = 0; i < limit; ++i)
    {
        const TransitionConstant& transition = *transitions[i];
        const TransitionTestResult test = TestTransition(transition, parameters, values, current, previous);
        if (!test.m_Passed)
            continue;
        // Outside a transition, going to the current state again needs permission. The comparison
        // uses the destination as stored, before any selector is followed.
        if (transition.m_DestinationState == static_cast<uint32_t>(memory.m_CurrentStateIndex) && !transition.m_CanTransitionToSelf &&
            !memory.m_InTransition)
            continue;
        // Only the transition taken uses up its triggers. They are flagged and not cleared, so
        // selectors resolved below can still test the same trigger.
        ConsumeTriggers(transition.m_ConditionConstantArray.Get(), transition.m_ConditionCount, parameters, c.workspace.m_TriggerResetFlags,
                        c.workspace.m_TriggerResetFlagCount);
        memory.m_InTransition = true;
        // Set before resolving the destination, which adds entry and exit bits to this value.
        memory.m_TransitionType = kTransitionTypeNormal;
        memory.m_NextStateIndex = ResolveDestination(c.constant, c.input, c.workspace, memory, transition.m_DestinationState);
        result.started = true;
        // Messages sent while passing selectors can invalidate the sender. The remaining fields
        // are then left alone and Update returns without touching the mixers further.
        if (c.SenderInvalid())
        {
            result.aborted = true;
            return result;
        }
        // Position and source together identify the running transition; a source of -1 stands for
        // the any-state list. The ordered interruption check reads both.
        memory.m_TransitionIndex = static_cast<int32_t>(i);
        memory.m_TransitionSourceStateIndex = source;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionDuration = transition.m_TransitionDuration;
        memory.m_TransitionOffset = transition.m_TransitionOffset;
        // With an exit time the transition counts from that exact point, and the time overshot
        // since then travels separately as the exit offset.
        memory.m_TransitionStartTime = transition.m_HasExitTime ? transition.m_ExitTime : current;
        memory.m_FixedTransition = transition.m_HasFixedDuration;
        memory.m_ActiveGotoState = true;
        // Reuses the goto request to give the next state its start. An overshoot of 0.1 cycles
        // with a current duration of 3 becomes a time of 0.3, which is 0.2 cycles in a next state
        // of duration 1.5. An infinite duration is replaced because 0 times infinity is NaN.
        if (GotoStateRequest* request = c.input.m_GotoStateInfo)
        {
            request->m_StateID = 0;
            request->m_NormalizedTime = transition.m_TransitionOffset;
            request->m_TimeOffset = std::isinf(memory.m_CurrentStateDuration) ? 0.0f : test.m_ExitOffset * memory.m_CurrentStateDuration;
        }
        c.output.m_NextStateEvent = kStateEventEntered;
        result.exitOffset = test.m_ExitOffset;
        return result;
    }
    return result;
}

// Without a running transition the any-state list is searched before the current state's list.
// During one, its interruption source picks the lists, and if its constant cannot be found nothing
// is searched.
SearchResult SearchTransitions(Context& c, const StateTimes& currentTimes)
{
    StateMachineMemory& memory = c.memory;
    ListKind lists[3] = {kAnyStateList, kCurrentList, kNextList};
    int listCount = 2;
    int orderedLimit = 3; // lists after this position are not searched
    const TransitionConstant* running = memory.m_InTransition ? GetActiveTransitionConstant(c.constant, memory) : nullptr;
    if (memory.m_InTransition)
    {
        listCount = running != nullptr ? SearchOrder(running->m_InterruptionSource, lists) : 0;
        // Ordered interruption lets only transitions of higher priority through. With source then
        // destination and the running one third in the current state's list, the search covers the
        // any-state list and that list's first two entries, but not the next state's list.
        if (running != nullptr && running->m_OrderedInterruption)
        {
            // The running transition's own list: any-state, the current state's, or else the
            // next state's list, the only other one a transition is taken from (its source
            // is then the state that was next when it interrupted, no longer m_NextStateIndex).
            ListKind own = kNextList;
            if (IsInAnyStateTransition(memory))
                own = kAnyStateList;
            else if (memory.m_TransitionSourceStateIndex == memory.m_CurrentStateIndex)
                own = kCurrentList;
            for (int position = 0; position < listCount; ++position)
                if (lists[position] == own)
                    orderedLimit = position;
        }
    }
    // Taken before the loop because SearchList overwrites both fields when it starts a transition.
    const bool wasInTransition = memory.m_InTransition;
    const int32_t runningIndex = memory.m_TransitionIndex;
    SearchResult result;
    for (int position = 0; position < listCount && position <= orderedLimit; ++position)
    {
        const ListKind list = lists[position];
        // The next state's list is never shortened: the running index then counts in the list of
        // another state.
        const bool ownList = wasInTransition && position == orderedLimit && list != kNextList;
        // Index 0 leaves nothing ahead of it to try. The max keeps -1 from becoming a huge
        // unsigned limit.
        auto limitOf = [&](uint32_t count) { return ownList ? std::min<uint32_t>(count, static_cast<uint32_t>(std::max(runningIndex, 0))) : count; };
        if (list == kAnyStateList)
            result = SearchList(c, c.constant.m_AnyStateTransitionConstantArray.Get(), limitOf(c.constant.m_AnyStateTransitionCount), currentTimes.current,
                                currentTimes.previous, -1);
        else if (list == kCurrentList)
        {
            const StateConstant* state = c.State(memory.m_CurrentStateIndex);
            if (state != nullptr)
                result = SearchList(c, state->m_TransitionConstantArray.Get(), limitOf(state->m_TransitionCount), currentTimes.current,
                                    currentTimes.previous, memory.m_CurrentStateIndex);
        }
        else
        {
            const StateConstant* state = c.State(memory.m_NextStateIndex);
            // The next state has not been evaluated yet in this call, so its last interval is
            // rebuilt from the stored time and duration. A zero or infinite duration gives an
            // empty interval, which crosses no exit time.
            const float current = memory.m_NextStatePreviousTime;
            const float duration = memory.m_NextStateDuration;
            const float previous =
                duration != 0.0f && !std::isinf(duration) ? current - c.input.m_DeltaTime * c.input.m_Speed / duration : current;
            if (state != nullptr)
                result = SearchList(c, state->m_TransitionConstantArray.Get(), limitOf(state->m_TransitionCount), current, previous,
                                    memory.m_NextStateIndex);
        }
        if (result.aborted || result.started || c.SenderInvalid() || memory.m_InDynamicTransition)
            break;
    }
    return result;
}

// Gives a set full weight if its current side has a clip, or if an interrupted transition makes
// that side play a captured pose. Update replaces the value when only one side of a blend is
// connected.
void SetAutoWeights(Context& c, bool interrupted)
{
    for (uint32_t i = 0, n = c.MotionSetCount(); i < n; ++i)
    {
        MotionSetPlayables* playables = c.Playables(i);
        const bool connected = interrupted || (playables != nullptr && SubMixerConnected(*playables, false));
        c.memory.m_MotionSetAutoWeightArray[i] = connected ? 1.0f : 0.0f;
    }
}
} // namespace statemachine_detail

using namespace statemachine_detail;

// A missing parameter fails the condition in every mode, including the negated ones: "if not" on
// an unknown parameter is false, not true.
bool TestCondition(const ConditionConstant& condition, const ValueArrayConstant* parameters, const ValueArray& values)
{
    const uint32_t mode = condition.m_ConditionMode;
    // The exit time mode lies inside the accepted range and is refused here; TestTransition
    // handles exit times itself.
    if (mode < kConditionModeIf || mode > kConditionModeNotEqual || mode == kConditionModeExitTime)
        return false;
    const int32_t entry = FindValueIndex(parameters, condition.m_EventID);
    if (entry < 0)
        return false;
    const ValueConstant& parameter = parameters->m_ValueArray[entry];
    const float threshold = condition.m_EventThreshold;
    switch (parameter.m_Type)
    {
        case kFloatType:
        {
            if (parameter.m_Index >= values.m_FloatCount)
                return false;
            const float v = values.m_FloatValues[parameter.m_Index];
            // Floats support only the two strict comparisons; equality modes are false for them.
            return mode == kConditionModeGreater ? v > threshold : (mode == kConditionModeLess ? v < threshold : false);
        }
        case kIntType:
        {
            if (parameter.m_Index >= values.m_IntCount)
                return false;
            // The threshold is a float, so the integer is converted to match; the conversion is
            // exact up to 16,777,216 in magnitude.
            const float v = static_cast<float>(values.m_IntValues[parameter.m_Index]);
            switch (mode)
            {
                case kConditionModeGreater: return v > threshold;
                case kConditionModeLess: return v < threshold;
                case kConditionModeEquals: return v == threshold;
                case kConditionModeNotEqual: return v != threshold;
                default: return false;
            }
        }
        case kBoolType:
        case kTriggerType:
        {
            if (parameter.m_Index >= values.m_BoolCount)
                return false;
            // Reading a trigger does not use it up; that happens in ConsumeTriggers once a
            // transition is taken.
            const bool v = values.m_BoolValues[parameter.m_Index];
            return mode == kConditionModeIf ? v : (mode == kConditionModeIfNot ? !v : false);
        }
        default: return false;
    }
}

TransitionTestResult TestTransition(const TransitionConstant& transition, const ValueArrayConstant* parameters, const ValueArray& values,
                                    float current, float previous)
{
    TransitionTestResult result;
    const OffsetPtr<ConditionConstant>* conditions = transition.m_ConditionConstantArray.Get();
    if (!transition.m_HasExitTime)
    {
        // Without an exit time there must be at least one condition, otherwise the transition
        // would fire on every evaluation.
        result.m_Passed = transition.m_ConditionCount != 0 && AllConditionsPass(conditions, transition.m_ConditionCount, parameters, values);
        return result;
    }
    const float e = transition.m_ExitTime;
    bool crossed = false;
    // Exit times up to 1 recur in each cycle, while larger ones are absolute and are crossed once
    // as time runs forward. The start of the interval is excluded and its end included, so
    // consecutive intervals that share a bound cross an exit time once.
    if (e <= 1.0f)
    {
        const float pi = std::trunc(previous);
        const float ci = std::trunc(current);
        // Measured from the cycle in which the interval began. Exit time 0.75 with times 1.7 and
        // 1.8 compares 0.7 and 0.8 and overshoots by 0.05. Exit time 0.95 with times 0.9 and 1.2
        // also passes here, with 0.25.
        if (previous - pi < e && e <= current - pi)
        {
            crossed = true;
            result.m_ExitOffset = current - pi - e;
        }
        else if (pi != ci && previous - ci < e && e <= current - ci)
        {
            // The interval entered a new cycle and the exit time lies in that one. Exit time 0.1
            // with times 0.9 and 1.2 compares -0.1 and 0.2, an overshoot of 0.1.
            crossed = true;
            result.m_ExitOffset = current - ci - e;
        }
    }
    else if (previous < e && e <= current)
    {
        crossed = true;
        result.m_ExitOffset = current - e;
    }
    if (!crossed)
    {
        result.m_ExitOffset = 0.0f;
        return result;
    }
    // Conditions count only in the evaluation that crosses the exit time. If they fail then, an
    // exit time up to 1 gets its next chance a cycle later. An empty list passes.
    result.m_Passed = AllConditionsPass(conditions, transition.m_ConditionCount, parameters, values);
    if (!result.m_Passed)
        result.m_ExitOffset = 0.0f;
    return result;
}

void ConsumeTriggers(const OffsetPtr<ConditionConstant>* conditions, uint32_t count, const ValueArrayConstant* parameters, uint8_t* resetFlags,
                     uint32_t resetFlagCount)
{
    // A null flag array means the caller does not want triggers consumed.
    if (resetFlags == nullptr)
        return;
    for (uint32_t i = 0; i < count; ++i)
    {
        const ConditionConstant& condition = *conditions[i];
        // Only a condition that needed the trigger set uses it up, and the slot lookup below
        // accepts triggers only, so plain bools keep their value.
        if (condition.m_ConditionMode != kConditionModeIf)
            continue;
        const int32_t slot = ParameterSlot(parameters, condition.m_EventID, kTriggerType, kTriggerType, resetFlagCount);
        if (slot >= 0)
            resetFlags[slot] = 1;
    }
}

// Turns a stored destination into a state index. Values below kSelectorStateEncoding are state
// indices; from there on they are selector indices plus that base, and each selector passed
// supplies the next destination. Whatever cannot be resolved ends at state 0.
int32_t ResolveDestination(const StateMachineConstant& constant, const StateMachineInput& input, const StateMachineWorkspace& workspace,
                           StateMachineMemory& memory, uint32_t destination)
{
    IStateMachineBehaviourSender* sender = input.m_BehaviourSender;
    // Each selector is passed at most once: a loop of selectors ends at state 0.
    for (uint32_t step = 0; step <= constant.m_SelectorStateCount; ++step)
    {
        // The loop allows one step more than there are selectors, so that a path through all of
        // them can still read its final state.
        if (destination == kNoDestination)
            return 0;
        if (destination < kSelectorStateEncoding)
            return static_cast<int32_t>(destination);
        const uint32_t index = destination - kSelectorStateEncoding;
        if (index >= constant.m_SelectorStateCount)
            return 0;
        const SelectorStateConstant& selector = *constant.m_SelectorStateConstantArray[index];
        // Bits are added, so a path that both leaves and enters state machines records both.
        memory.m_TransitionType |= selector.m_IsEntry ? kTransitionTypeEntry : kTransitionTypeExit;
        if (sender != nullptr && sender->IsValid() && sender->HasStateMachineBehaviours())
            sender->SendStateMachineMessage(selector.m_FullPathID, input.m_LayerIndex,
                                            selector.m_IsEntry ? IStateMachineBehaviourSender::kOnStateMachineEnter
                                                               : IStateMachineBehaviourSender::kOnStateMachineExit);
        // The message itself may have invalidated the sender. The 0 returned is no real choice,
        // and SearchList checks the sender straight afterwards.
        if (sender != nullptr && !sender->IsValid())
            return 0;
        const SelectorTransitionConstant* taken = nullptr;
        // The first passing transition in stored order wins. Without values none can pass, not
        // even one with an empty condition list.
        for (uint32_t t = 0; t < selector.m_TransitionCount && taken == nullptr; ++t)
        {
            const SelectorTransitionConstant& candidate = *selector.m_TransitionConstantArray[t];
            if (input.m_Values != nullptr &&
                AllConditionsPass(candidate.m_ConditionConstantArray.Get(), candidate.m_ConditionCount, workspace.m_ValuesConstant, *input.m_Values))
                taken = &candidate;
        }
        if (taken == nullptr)
            return 0;
        ConsumeTriggers(taken->m_ConditionConstantArray.Get(), taken->m_ConditionCount, workspace.m_ValuesConstant, workspace.m_TriggerResetFlags,
                        workspace.m_TriggerResetFlagCount);
        destination = taken->m_Destination;
    }
    return 0;
}

// Any of the three identifiers may match, and the lowest state index wins, even if a later state
// matches by its full path.
int32_t FindStateIndex(const StateMachineConstant& constant, uint32_t id)
{
    for (uint32_t i = 0; i < constant.m_StateCount; ++i)
    {
        const StateConstant& state = *constant.m_StateConstantArray[i];
        if (state.m_FullPathID == id || state.m_PathID == id || state.m_NameID == id)
            return static_cast<int32_t>(i);
    }
    return -1;
}

// The numbered steps depend on their order: evaluation feeds the search, the search decides what
// the next state is, and weights and completion use the progress derived from both. The state at
// the end of one call is the starting point of the next.
void Update(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output, StateMachineMemory& memory,
            StateMachineWorkspace& workspace)
{
    Context c{constant, input, output, memory, workspace};
    const uint32_t motionSets = c.MotionSetCount();

    // 1.
    output.m_TransitionInterrupted = false;
    output.m_ClipsReconnected = false;
    output.m_TransitionCompleted = false;
    if (constant.m_StateCount == 0 || input.m_Values == nullptr)
    {
        // Runs over the memory's own count, not the smaller shared one, so that no weight of an
        // earlier evaluation survives.
        for (uint32_t i = 0; i < memory.m_MotionSetCount; ++i)
            memory.m_MotionSetAutoWeightArray[i] = 0.0f;
        return;
    }

    // 2.
    output.m_CurrentStateEvent = kStateEventNone;
    output.m_NextStateEvent = kStateEventNone;
    output.m_InterruptedStateEvent = kStateEventNone;
    // Weights still date from the previous evaluation, so this clears the codes of the clips that
    // contributed then.
    Notify(c, kStateEventNone, false);
    Notify(c, kStateEventNone, true);

    // 3.
    if (memory.m_CleanAfterTransition)
    {
        // Finishing is put off to this call because the evaluation that completed the transition
        // still played the new state through mixer input 1.
        for (uint32_t i = 0; i < motionSets; ++i)
            if (MotionSetPlayables* playables = c.Playables(i))
                playables->EndTransition();
        memory.m_CleanAfterTransition = false;
        memory.m_InInterruptedTransition = false;
    }

    // 4.
    MotionSetPlayables* first = motionSets > 0 ? c.Playables(0) : nullptr;
    // Only the first motion set is tested, but all of them are reconnected. A graph reset does not
    // reconnect the current side during an interrupted transition.
    if ((first != nullptr && !SubMixerConnected(*first, false)) || (memory.m_ResetPlayableGraph && !memory.m_InInterruptedTransition))
        ConnectClips(c, c.State(memory.m_CurrentStateIndex), false);

    // 5.
    for (uint32_t i = 0; i < motionSets; ++i)
        if (MotionSetPlayables* playables = c.Playables(i))
        {
            // The current state alone is the default; step 17 overwrites these weights while a
            // transition runs.
            playables->SetMixerInputWeight(0, 1.0f);
            playables->SetMixerInputWeight(1, 0.0f);
        }

    // 6. The current state.
    StateTimes currentTimes;
    const StateConstant* current = c.State(memory.m_CurrentStateIndex);
    if (memory.m_InInterruptedTransition)
    {
        // The current side now plays a captured pose, so no clips are evaluated and the time
        // stands still. Equal current and previous times mean that none of its exit times can be
        // crossed. The duration is still needed to measure progress.
        float modifier = 1.0f;
        const float v = current != nullptr ? StateSpeed(c, *current, modifier) : 0.0f;
        memory.m_CurrentStateDuration = v == 0.0f ? kInfinity : memory.m_NextStateBaseDuration / std::fabs(v);
        output.m_CurrentStateEvent = kStateEventContinued;
        currentTimes.current = currentTimes.previous = memory.m_CurrentStatePreviousTime;
    }
    else if (current != nullptr)
        currentTimes = EvaluateState(c, *current, false, false);

    // 7.
    if (memory.m_InTransition)
    {
        // Saves the next state before a goto or an interrupting transition can overwrite these
        // fields.
        memory.m_InterruptedStateIndex = memory.m_NextStateIndex;
        memory.m_InterruptedStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_InterruptedStateDuration = memory.m_NextStateDuration;
        memory.m_InterruptedStateSpeedModifier = memory.m_NextStateSpeedModifier;
    }

    // 8.
    SetAutoWeights(c, memory.m_InInterruptedTransition);

    // 9. A goto request.
    bool gotoStarted = false;
    GotoStateRequest* request = input.m_GotoStateInfo;
    // Only a non-zero state id names a target. If no state matches it, nothing changes and the
    // flag stays set.
    if (memory.m_ActiveGotoState && request != nullptr && request->m_StateID != 0)
    {
        const int32_t target = FindStateIndex(constant, request->m_StateID);
        if (target != -1)
        {
            const bool wasInTransition = memory.m_InTransition;
            memory.m_ActiveGotoState = false;
            memory.m_InTransition = true;
            memory.m_InDynamicTransition = true;
            memory.m_NextStateIndex = target;
            // A goto comes from no list, so both the index and the source are -1.
            memory.m_TransitionIndex = -1;
            memory.m_TransitionSourceStateIndex = -1;
            memory.m_TransitionDuration = request->m_TransitionDuration;
            memory.m_TransitionOffset = request->m_NormalizedTime;
            memory.m_TransitionTime = request->m_TransitionTime;
            memory.m_FixedTransition = request->m_FixedDuration;
            memory.m_TransitionStartTime = memory.m_CurrentStatePreviousTime;
            // The start position is stored here because EvaluateState reads it from this field in
            // its dynamic start case.
            memory.m_NextStatePreviousTime = request->m_NormalizedTime + request->m_TransitionTime;
            output.m_TransitionInterrupted = wasInTransition;
            output.m_NextStateEvent = kStateEventEntered;
            gotoStarted = true;
        }
    }

    // 10.
    if (input.m_BehaviourSender == nullptr)
        return;

    // 11. The transition search.
    SearchResult search;
    const bool wasInTransition = memory.m_InTransition;
    // A transition started by a goto is not interrupted by the lists; only another goto can
    // replace it.
    if (!gotoStarted && !memory.m_InDynamicTransition)
    {
        search = SearchTransitions(c, currentTimes);
        if (search.aborted || c.SenderInvalid())
            return;
    }
    // Uses the flag saved before the search, which has set m_InTransition by now.
    const bool interrupted = search.started && wasInTransition;

    // 12.
    if (interrupted)
    {
        output.m_InterruptedStateEvent = kStateEventLeft;
        output.m_TransitionInterrupted = true;
        // Only the first interruption switches the playables over. Later ones keep that setup and
        // just request a new capture of the pose to blend from.
        if (!memory.m_InInterruptedTransition)
        {
            for (uint32_t i = 0; i < motionSets; ++i)
                if (MotionSetPlayables* playables = c.Playables(i))
                    playables->InterruptTransition(output.m_IKOnFeet);
            memory.m_InInterruptedTransition = true;
        }
        for (uint32_t i = 0; i < motionSets; ++i)
            if (MotionSetPlayables* playables = c.Playables(i))
                playables->RequestInterruptionPoseCapture();
    }

    // 13.
    if (!memory.m_InTransition)
        return;

    // 14.
    const bool started = gotoStarted || search.started;
    const StateConstant* next = c.State(memory.m_NextStateIndex);
    // The next side needs new clips only when its state has just been chosen or the graph was
    // reset; otherwise the connections from the start of the transition still hold.
    if (started || memory.m_ResetPlayableGraph)
        ConnectClips(c, next, true);

    // 15. Progress.
    const TransitionConstant* active = GetActiveTransitionConstant(constant, memory);
    // A fixed duration is a time, any other is counted in cycles of the current state.
    const bool fixed = memory.m_FixedTransition || (active != nullptr && active->m_HasFixedDuration);
    float step = 0.0f;
    // A transition found in this call has run only since its exit time, which the exit offset
    // covers; a full step on top would count time twice.
    if (!search.started)
    {
        const float currentDuration = memory.m_CurrentStateDuration == 0.0f ? 1.0f : memory.m_CurrentStateDuration;
        step = input.m_DeltaTime * input.m_Speed / (fixed ? 1.0f : currentDuration);
    }
    // The exit offset is in cycles, so a fixed transition needs it as time. An overshoot of 0.1 in
    // a state of duration 2 is 0.2, or 0.4 of a fixed transition of 0.5; for a relative one of 0.5
    // it is 0.1 / 0.5 = 0.2. The 1 used for an infinite duration avoids NaN.
    const float h = fixed ? (std::isinf(memory.m_CurrentStateDuration) ? 1.0f : memory.m_CurrentStateDuration) : 1.0f;
    // A zero duration would divide by zero, so such a transition completes in the same call.
    if (memory.m_TransitionDuration != 0.0f)
        memory.m_TransitionTime += (step + search.exitOffset * h) / memory.m_TransitionDuration;
    else
        memory.m_TransitionTime += 1.0f;

    // 16. The next state.
    if (next != nullptr)
        EvaluateState(c, *next, true, gotoStarted && memory.m_InDynamicTransition);
    // Comes after the evaluation, which has just set the weights that decide which clips are told.
    if (started)
        Notify(c, kStateEventEntered, true);

    // 17. Weights.
    const float p = std::clamp(memory.m_TransitionTime, 0.0f, 1.0f);
    for (uint32_t i = 0; i < motionSets; ++i)
    {
        MotionSetPlayables* playables = c.Playables(i);
        if (playables == nullptr)
            continue;
        // When only one side has clips, that side gets the full mixer weight and the fade moves to
        // the motion set as a whole. At p = 0.25 with only the current side connected, the mixer
        // gets 1 and 0 and the set 0.75; with only the next side, the mixer gets 0 and 1 and the
        // set 0.25.
        const bool currentConnected = memory.m_InInterruptedTransition || SubMixerConnected(*playables, false);
        const bool nextConnected = SubMixerConnected(*playables, true);
        float weight0 = 1.0f - p, weight1 = p;
        if (currentConnected && !nextConnected)
        {
            weight0 = 1.0f;
            weight1 = 0.0f;
            memory.m_MotionSetAutoWeightArray[i] = 1.0f - p;
        }
        else if (!currentConnected && nextConnected)
        {
            weight0 = 0.0f;
            weight1 = 1.0f;
            memory.m_MotionSetAutoWeightArray[i] = p;
        }
        playables->SetMixerInputWeight(0, weight0);
        playables->SetMixerInputWeight(1, weight1);
    }

    // 18. Completion.
    if (memory.m_TransitionTime >= 1.0f)
    {
        output.m_TransitionCompleted = true;
        // The state being left is saved before the next state's fields overwrite the current ones
        // further down.
        memory.m_ExitStateIndex = memory.m_CurrentStateIndex;
        memory.m_ExitStatePreviousTime = memory.m_CurrentStatePreviousTime;
        memory.m_ExitStateDuration = memory.m_CurrentStateDuration;
        memory.m_ExitStateSpeedModifier = memory.m_CurrentStateSpeedModifier;
        output.m_CurrentStateEvent = kStateEventLeft;
        Notify(c, kStateEventLeft, false);
        memory.m_InTransition = false;
        memory.m_InDynamicTransition = false;
        memory.m_TransitionTime = 0.0f;
        memory.m_TransitionOffset = 0.0f;
        memory.m_TransitionIndex = -1;
        memory.m_TransitionSourceStateIndex = -1;
        // Time, duration and speed modifier move along with the index, so the state goes on from
        // where the transition brought it.
        memory.m_CurrentStateIndex = memory.m_NextStateIndex;
        memory.m_CurrentStatePreviousTime = memory.m_NextStatePreviousTime;
        memory.m_CurrentStateDuration = memory.m_NextStateDuration;
        memory.m_CurrentStateSpeedModifier = memory.m_NextStateSpeedModifier;
        // The playables are not switched yet; step 3 of the next call does that and also ends an
        // interrupted transition.
        memory.m_CleanAfterTransition = true;
    }
}

// Plays the current state without goto handling, transition search or blending, and leaves any
// transition recorded in the memory as it is. The clips are reconnected on each call, before the
// evaluation that sets their weights.
void EvaluateWithoutTransitions(const StateMachineConstant& constant, const StateMachineInput& input, StateMachineOutput& output,
                                StateMachineMemory& memory, StateMachineWorkspace& workspace)
{
    if (constant.m_StateCount == 0 || input.m_Values == nullptr)
        return;
    Context c{constant, input, output, memory, workspace};
    const StateConstant* current = c.State(memory.m_CurrentStateIndex);
    ConnectClips(c, current, false);
    if (current != nullptr)
        EvaluateState(c, *current, false, false);
    SetAutoWeights(c, false);
}
} // namespace vudarav
