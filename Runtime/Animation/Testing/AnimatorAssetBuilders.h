// Builders of animation assets for the animator tests, its fuzz target and its benchmark: clips
// of constant or linear curves (transform channels and properties), animator controllers of one
// state machine, and the two-state controller of the content's animated cube. They fill objects
// the caller made (and destroys); every blob part lives in the asset's own blob allocator.
// Header only; needs the animation classes registered.
#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <vector>

namespace animatortest
{
inline uint32_t Hash(const char* name) { return vudarav::ComputeCRC32(name); }

// One curve of a test clip: a transform channel (path hash, kind 1 position, 2 rotation, 3
// scale) or a property (path, class, attribute hash); values, one per curve value.
struct CurveDesc
{
    GenericBinding binding;
    std::vector<float> from; // at time 0
    std::vector<float> to;   // at the clip's end; empty: held at from (a constant curve)
};

inline CurveDesc TransformCurve(uint32_t path, uint8_t kind, std::vector<float> from, std::vector<float> to = {})
{
    CurveDesc c;
    c.binding.path = path;
    c.binding.attribute = kind;
    c.binding.typeID = 4;
    c.from = std::move(from);
    c.to = std::move(to);
    return c;
}

inline CurveDesc Position(uint32_t path, float x, float y, float z) { return TransformCurve(path, 1, { x, y, z }); }

inline CurveDesc Property(uint32_t path, int32_t classID, const char* attribute, float from, float to, int32_t script = 0)
{
    CurveDesc c;
    c.binding.path = path;
    c.binding.attribute = Hash(attribute);
    c.binding.typeID = classID;
    c.binding.script = script;
    c.from = { from };
    c.to = { to };
    return c;
}

// The clip's curves over [0, length]: streamed (linear) curves first, then constant ones.
inline void BuildClip(AnimationClip& clip, const std::vector<CurveDesc>& curves, float length = 1.0f, bool loop = false)
{
    vudarav::memory::ChainedAllocator& blob = clip.GetBlobAllocator();
    vudarav::animtest::ClipBuilder builder(blob);
    uint32_t streamed = 0;
    for (const CurveDesc& c : curves)
        if (!c.to.empty())
            for (size_t v = 0; v < c.from.size(); ++v)
                builder.Linear(streamed++, 0.0f, c.from[v], length, c.to[v]);
    builder.StreamedCurveCount(streamed);
    std::vector<float> constants;
    for (const CurveDesc& c : curves)
        if (c.to.empty())
            constants.insert(constants.end(), c.from.begin(), c.from.end());
    builder.Constants(constants);
    vudarav::ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClipConstant();
    muscle = *vudarav::animtest::MakeMuscleConstant(builder.Build(), 0.0f, length, blob);
    muscle.m_LoopTime = loop;
    clip.SetMuscleClipSize(1);
    for (bool streamedPart : { true, false })
        for (const CurveDesc& c : curves)
            if (c.to.empty() != streamedPart)
                clip.GetBindingConstant().genericBindings.push_back(c.binding);
}

// A controller over one state machine whose states play the clips of the list by index.
inline void BuildController(AnimatorController& controller, const vudarav::animtest::MachineDesc& machine,
                            const std::vector<vudarav::animtest::ValueDesc>& parameters, const std::vector<AnimationClip*>& clips)
{
    controller.GetOrCreateControllerConstant() = *vudarav::animtest::MakeController(machine, parameters, controller.GetBlobAllocator());
    for (AnimationClip* clip : clips)
        controller.GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    controller.SetMultiThreadedStateMachine(true);
}

// The content's two states: Idle playing clip 0 and Moved clip 1, Go from Idle to Moved, Back
// from Moved to Idle (both triggers, transitions of duration 0); goSet sets Go from the start.
inline void BuildTwoStateController(AnimatorController& controller, AnimationClip* idle, AnimationClip* moved, bool goSet)
{
    using namespace vudarav::animtest;
    vudarav::memory::ChainedAllocator& blob = controller.GetBlobAllocator();
    StateDesc idleState;
    idleState.nameID = Hash("Idle");
    idleState.tree = MakeSingleClipTree(0, blob);
    TransitionDesc go;
    go.destination = 1;
    go.conditions.push_back(MakeCondition(vudarav::kConditionModeIf, Hash("Go"), 0.0f, blob));
    idleState.transitions.push_back(go);
    StateDesc movedState;
    movedState.nameID = Hash("Moved");
    movedState.tree = MakeSingleClipTree(1, blob);
    TransitionDesc back;
    back.destination = 0;
    back.conditions.push_back(MakeCondition(vudarav::kConditionModeIf, Hash("Back"), 0.0f, blob));
    movedState.transitions.push_back(back);
    MachineDesc machine;
    machine.states = { idleState, movedState };
    BuildController(controller, machine, { { Hash("Go"), vudarav::kTriggerType }, { Hash("Back"), vudarav::kTriggerType } }, { idle, moved });
    if (goSet)
        controller.GetOrCreateControllerConstant().m_DefaultValues->m_BoolValues[0] = true;
}
} // namespace animatortest
