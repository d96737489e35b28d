// AnimatorController: the controller asset loaded from serialized files. It holds the compiled
// controller constant in its own blob allocator (read behind "m_ControllerSize"), the table of
// names by hash ("m_TOS"), its clips and its state-machine behaviour tables, builds at load the
// animation set bindings of its clips, and tells its users when a clip of it changes or goes.
// Serialized as class version 5. Main thread.
#pragma once

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationEvaluation/Allocator.h"

// One entry of the table of strings: a name hash and its text.
struct NameHashEntry
{
    uint32_t first = 0;
    core::string second;

    static const char* GetTypeString() { return "pair"; }
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer)
    {
        transfer.Transfer(first, "first");
        transfer.Transfer(second, "second");
    }
};

class AnimatorController : public RuntimeAnimatorController
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimatorController, RuntimeAnimatorController)
public:
    static constexpr int32_t kClassID = 91;
    static constexpr int kSerializeVersion = 5;
    explicit AnimatorController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimatorController() override;

    // Releases the constant, the bindings and the tables, then tells the users (the base).
    void CleanupBeforeDestroy() override;
    // Links the clips and builds the bindings once a constant is loaded.
    void AwakeAfterLoad(int32_t awakeMode) override;

    const vudarav::ControllerConstant* GetControllerConstant(bool flag = false) override;
    // Built on demand; dropped whenever a clip of the controller changes or goes.
    AnimationSetBindings* GetControllerCurveBindings() override;
    const AnimationClipList& GetClipList() override { return m_AnimationClips; }
    core::string StringFromHash(uint32_t hash) const override;
    const StateMachineBehaviourList& GetStateMachineBehaviours() override { return m_StateMachineBehaviours; }
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() override
    {
        return m_StateMachineBehaviourVectorDescription;
    }
    bool IsMultiThreadedStateMachine() const override { return m_MultiThreadedStateMachine; }
    AnimationClipList GetUsedClips() override { return m_AnimationClips; }

    // What the content tools fill before they write the controller.
    AnimationClipList& GetAnimationClips() { return m_AnimationClips; }
    StateMachineBehaviourList& GetStateMachineBehaviourList() { return m_StateMachineBehaviours; }
    StateMachineBehaviourVectorDescription& GetBehaviourDescription() { return m_StateMachineBehaviourVectorDescription; }
    // The table of strings in ascending hash order; SetNameOfHash keeps an existing entry.
    const dynamic_array<NameHashEntry>& GetNameTable() const { return m_TOS; }
    void SetNameOfHash(uint32_t hash, const char* name);
    // The constant as held (created empty in the blob allocator when none exists yet).
    vudarav::ControllerConstant& GetOrCreateControllerConstant();
    vudarav::memory::ChainedAllocator& GetBlobAllocator() { return m_Allocator; }
    uint32_t GetControllerSize() const { return m_ControllerSize; }
    void SetControllerSize(uint32_t size) { m_ControllerSize = size; }
    void SetMultiThreadedStateMachine(bool value) { m_MultiThreadedStateMachine = value; }
    // Drops the bindings (they are built again on demand) and tells the users.
    void OnClipChanged();

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    void TransferSafeRead(transfer::SafeRead& t) override;
    void TransferRemapPPtr(transfer::RemapPPtr& t) override;
    void TransferStreamedWrite(transfer::StreamedWrite& t) override;
    void TransferStreamedRead(transfer::StreamedRead& t) override;
    void TransferTypeTree(transfer::TypeTree& t) override;
    void TransferStreamedReadSwapped(transfer::StreamedReadSwapped& t) override;

    static void InitializeClass();

private:
    template<class TransferFunction>
    void TransferNameTable(TransferFunction& transfer);
    void DestroyBindings();

    AnimationClipList m_AnimationClips;
    vudarav::memory::ChainedAllocator m_Allocator;
    vudarav::ControllerConstant* m_Controller = nullptr;
    uint32_t m_ControllerSize = 0;
    // The bindings hold pointers into the clips: they live in an allocator of their own, so
    // that they can be released and built again when a clip changes.
    vudarav::memory::VudaravAllocator m_BindingsAllocator;
    AnimationSetBindings* m_AnimationSet = nullptr;
    dynamic_array<NameHashEntry> m_TOS;
    bool m_MultiThreadedStateMachine = true;
    StateMachineBehaviourVectorDescription m_StateMachineBehaviourVectorDescription;
    StateMachineBehaviourList m_StateMachineBehaviours;
};
