// AnimationMixerPlayable blends its inputs by their input weights into one output (values,
// root motion, human poses), optionally normalising the weights; one input at weight 1 is
// processed in place. AnimationStateMachineMixerPlayable is the mixer an animator controller
// keeps per state machine and motion set: its ports hold the current state's sub-mixer, the
// next state's and the interruption pose, rotated as transitions end or are interrupted.
// Evaluation on the animator's write step; port changes on the thread that prepares the graph.
#pragma once

#include "Runtime/Animation/AnimationPlayable.h"

class AnimationMixerPlayable : public AnimationPlayable
{
public:
    AnimationMixerPlayable() : AnimationPlayable(nullptr) {}

    ScriptClass* GetScriptClass() const override;
    bool IsOfScriptClass(const ScriptClass* klass) const override;
    bool SetInputConnection(Playable* source, int32_t port) override;
    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override;

    bool GetNormalizeWeights() const { return m_NormalizeWeights; }
    void SetNormalizeWeights(bool normalize) { m_NormalizeWeights = normalize; }

private:
    bool m_NormalizeWeights = false;
};

class AnimationStateMachineMixerPlayable : public AnimationMixerPlayable
{
public:
    AnimationStateMachineMixerPlayable() = default;

    ScriptClass* GetScriptClass() const override;
    bool IsOfScriptClass(const ScriptClass* klass) const override;

    // The sub-mixer at port 0 (current) or 1.
    AnimationMixerPlayable* GetStateMixer(bool current) const;
    class AnimationPosePlayable* GetInterruptionPose() const;
    void EndTransition();
    void InterruptTransition(bool applyFootIK);
    void SyncInterruption(bool interrupted, bool applyFootIK);

    int32_t GetPosePort() const { return m_PosePort; }
    void SetPosePort(int32_t port) { m_PosePort = port; }

private:
    int32_t m_PosePort = 2;
};

// Connects source to destination's port (-1 appends) and clears both nodes' inputs-changed
// flags: how the controller builds and rewires its internal graph.
void ConnectInternal(Playable* source, Playable* destination, int32_t port);
