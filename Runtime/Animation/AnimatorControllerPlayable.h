// AnimatorControllerPlayable runs an animator controller inside a playable graph: it makes
// the controller's memory and workspace, builds an internal sub-graph (a layer mixer over one
// state-machine mixer per layer, each over "current" and "next" sub-mixers of clip leaves with
// hold and interruption poses), updates the state machines once per frame in the prepare
// traversal (on a job thread when the controller allows it), evaluates the sub-graph when the
// animator processes it, answers parameter, layer and state queries, and sends the state
// machine behaviours their messages. Structure, behaviours and queries on the main thread.
//
// Sections of the .cpp: binding and the internal graph; the per-frame update; evaluation and
// events; behaviours; parameters; layers, states and jumps.
#pragma once

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationLayerMixerPlayable.h"
#include "Runtime/Animation/AnimationMixerPlayable.h"
#include "Runtime/Animation/StateMachineBehaviourMessages.h"
#include "Runtime/AnimationEvaluation/ControllerMemory.h"

#include <vector>

class RuntimeAnimatorController;
class AnimationPosePlayable;

// Parameter answers (bits).
enum AnimatorParameterResult : int32_t
{
    kParameterSucceeded = 1,
    kParameterTypeMismatch = 2,
    kParameterDoesNotExist = 4,
    kParameterNotInitialized = 8,
    kParameterControlledByCurve = 16,
    kParameterNoBoundOutput = 64,
};

// Warns once for each failure bit of a parameter answer, naming the parameter; the context is
// the object the warning points at (0 for none).
void ReportParameterStatus(int32_t status, const char* name, int32_t contextInstanceID);

struct AnimatorTransitionInfo
{
    uint32_t m_FullPath = 0;
    uint32_t m_UserName = 0;
    uint32_t m_Name = 0;
    float m_NormalizedTime = 0.0f;
    bool m_AnyState = false;
    int32_t m_TransitionType = 0;
};

struct AnimatorControllerParameterDescription
{
    core::string name;
    int32_t type = 0;
    float defaultFloat = 0.0f;
    int32_t defaultInt = 0;
    bool defaultBool = false;
};

// The state record kinds of the queries.
enum AnimatorStateKind : int32_t
{
    kCurrentState = 0,
    kNextState = 1,
    kExitState = 2,
    kInterruptedState = 3,
};

class AnimatorControllerPlayable : public AnimationPlayable, public StateMachineBehaviourSender
{
public:
    AnimatorControllerPlayable();
    ~AnimatorControllerPlayable() override;

    // Playable and AnimationPlayable operations.
    bool CanPrepareOnWorkerThread() const override { return m_Multithreaded; }
    void InvokePrepareFrame(const DirectorVisitContext& visit) override;
    void SetPlayState(int32_t state) override { Playable::SetPlayState(state); }
    ScriptClass* GetScriptClass() const override;
    bool IsOfScriptClass(const ScriptClass* klass) const override;
    void Cleanup() override;
    void ProcessAnimation(const AnimationEvaluationConstant& constant, const AnimationEvaluationInput& input, AnimationOutputSlot& slot) override;
    void CollectAnimationClips(AnimationClipPointerList& list) override;
    void PostProcessAnimation(const AnimationEvaluationConstant& constant, vudarav::EvaluationOutput& output) override;
    void CollectAnimationEvents(AnimationEventList& list, float weight) override;
    void CollectControllerPlayables(ControllerPlayableList& list) override;
    void AddControllerUser(ObjectUserList& users) override;
    void AllocateBindings(const AnimationBindingContext& context) override;
    void DeallocateBindings() override;
    RuntimeAnimatorController* GetController() const override { return m_Controller; }

    // The sender interface.
    bool IsValid() override { return m_ControllerMemory != nullptr; }
    bool HasStateMachineBehaviours() override { return !m_Behaviours.empty(); }
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layerIndex, uint32_t messageID) override;
    const dynamic_array<int32_t>& GetStateMachineBehaviourInstances() override { return m_Behaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() override;

    void SetController(RuntimeAnimatorController* controller);
    void AssignController(RuntimeAnimatorController* controller);
    void CreateStateMachineBehaviours();
    void DestroyStateMachineBehaviours();
    void RebindClips();
    void MarkFirstEvaluationDone();
    // Keeps the controller's state across rebinds: saving copies the memory into one block,
    // restoring copies a saved block back and brings the mixers' ports in line.
    void SaveControllerMemory();
    void RestoreControllerMemory(const vudarav::ControllerMemory& saved, size_t size);
    size_t GetMemoryBlockSize() const { return m_MemoryBlockSize; }
    void UpdateStateMachines(float delta);
    void ApplyLayerWeights();

    // Parameters (ids are the names' hashes).
    int32_t SetFloat(uint32_t id, float value);
    int32_t SetInteger(uint32_t id, int32_t value);
    int32_t SetBool(uint32_t id, bool value);
    int32_t ResetTrigger(uint32_t id) { return SetBoolOrTrigger(id, false); }
    int32_t SetTrigger(uint32_t id) { return SetBoolOrTrigger(id, true); }
    int32_t GetFloat(uint32_t id, float& out) const;
    int32_t GetInteger(uint32_t id, int32_t& out) const;
    int32_t GetBool(uint32_t id, bool& out) const;
    int32_t IsParameterControlledByCurve(uint32_t id) const;
    void ReportParameterErrors(int32_t code, const char* name) const;
    void ReportParameterErrors(int32_t code, uint32_t id) const;
    dynamic_array<AnimatorControllerParameterDescription> GetParameters() const;
    core::string ResolveHash(uint32_t hash) const;

    // Layers.
    int32_t GetLayerCount() const;
    bool ValidateLayerIndex(int32_t layer) const;
    core::string GetLayerName(int32_t layer) const;
    int32_t GetLayerIndex(const char* name) const;
    float GetLayerWeight(int32_t layer) const;
    bool SetLayerWeight(int32_t layer, float weight);

    // States, transitions and clips.
    bool IsInTransition(int32_t layer) const;
    bool GetAnimatorStateInfo(int32_t layer, int32_t which, AnimatorStateInfo& out) const;
    bool GetAnimatorTransitionInfo(int32_t layer, AnimatorTransitionInfo& out) const;
    bool HasState(int32_t layer, uint32_t hash) const;
    int32_t GetAnimatorClipInfoCount(int32_t layer, bool current) const;
    bool GetAnimatorClipInfo(int32_t layer, bool current, dynamic_array<NativeAnimatorClipInfo>& list) const;
    // Play, PlayInFixedTime, CrossFade and CrossFadeInFixedTime; time -infinity: none given.
    void GotoState(int32_t layer, uint32_t stateHash, bool fixedTime, float time, float transitionDuration, float transitionTime);

    // The message masks of the last update, per state machine (for the animator's dispatch),
    // built together with their in-transition flag. Mask a goes with the exit record while in
    // transition (the update ended a transition: the state left), else the current one; mask b
    // with the interrupted record; mask c with the current record while in transition (the state
    // entered), else the next one.
    struct StateMessages
    {
        uint32_t maskA = 0, maskB = 0, maskC = 0;
        bool inTransition = false;
        // The record kind each mask is answered with (AnimatorStateInfo's which).
        int32_t KindA() const { return inTransition ? kExitState : kCurrentState; }
        static int32_t KindB() { return kInterruptedState; }
        int32_t KindC() const { return inTransition ? kCurrentState : kNextState; }
    };
    const StateMessages& GetStateMessages(uint32_t stateMachine) const { return m_Messages[stateMachine]; }
    uint32_t GetStateMachineCount() const { return m_StateMachineCount; }
    const vudarav::ControllerConstant* GetControllerConstant() const { return m_Constant; }
    vudarav::ControllerMemory* GetControllerMemory() const { return m_ControllerMemory; }
    vudarav::ControllerWorkspace* GetControllerWorkspace() const { return m_Workspace; }
    vudarav::ControllerLayerRecord* GetLayerRecord() const { return m_LayerRecord; }
    BehaviourMessageDispatcher& GetDispatcher() { return m_Dispatcher; }
    AnimationLayerMixerPlayable* GetRootMixer() const { return m_RootMixer; }
    AnimationStateMachineMixerPlayable* GetMotionSetMixer(uint32_t stateMachine, uint32_t motionSet) const;
    bool IsMultithreaded() const { return m_Multithreaded; }
    void SetSpeed(float speed);

    // The adapter the state machine update drives one motion set's playables through.
    class MotionSet;

private:
    bool Valid() const { return m_ControllerMemory != nullptr; }
    int32_t SetBoolOrTrigger(uint32_t id, bool value);
    int32_t FindParameter(uint32_t id, const vudarav::ValueConstant*& value) const;
    void BindControllerConstant();
    void DestroyControllerRecords();
    void BuildInternalGraph();
    void DestroyInternalGraph();
    void ComputeStateMessages(uint32_t stateMachine);
    const vudarav::LayerConstant* Layer(int32_t layer) const;
    bool FillStateInfo(uint32_t stateMachine, int32_t stateIndex, float normalizedTime, float duration, float speedModifier,
                       AnimatorStateInfo& out) const;

    RuntimeAnimatorController* m_Controller = nullptr;
    const vudarav::ControllerConstant* m_Constant = nullptr;
    vudarav::ControllerLayerRecord* m_LayerRecord = nullptr;
    vudarav::ControllerMemory* m_ControllerMemory = nullptr;
    vudarav::ControllerWorkspace* m_Workspace = nullptr;
    size_t m_MemoryBlockSize = 0;
    dynamic_array<int32_t> m_Behaviours;
    BehaviourMessageDispatcher m_Dispatcher;
    int32_t* m_CurveRemap = nullptr;
    uint32_t m_CurveRemapCount = 0;
    vudarav::ValueArray* m_CurveValues = nullptr;
    const vudarav::ValueArrayConstant* m_CurveValuesConstant = nullptr;
    AnimationLayerMixerPlayable* m_RootMixer = nullptr;
    PlayableHandle m_RootMixerHandle; // finds the root gone when a whole graph went first
    // Per state machine: its motion-set mixers and their adapters.
    std::vector<std::vector<AnimationStateMachineMixerPlayable*>> m_MotionSetMixers;
    std::vector<std::vector<MotionSet*>> m_MotionSets;
    std::vector<std::vector<vudarav::MotionSetPlayables*>> m_MotionSetPointers;
    std::vector<StateMessages> m_Messages;
    uint32_t m_StateMachineCount = 0;
    bool m_Multithreaded = true;
};

// The clip an animation set's clip identifier names in the controller, null when none.
AnimationClip* ControllerClip(RuntimeAnimatorController* controller, uint32_t clipID);
