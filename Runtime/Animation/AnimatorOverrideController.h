// AnimatorOverrideController: a controller asset that plays another controller's state
// machines with some of its clips replaced. It has no states of its own: structure questions
// (the constant, names, behaviours) go to the controller it overrides, while its clip list and
// curve bindings are rebuilt with the override pairs applied. Override controllers stack; an
// animator plays the first controller down the stack that is not an override
// (GetEffectiveController). A change of the base controller or of a replacing clip drops the
// caches and tells this controller's own users. Serialized as "m_Name", "m_Controller",
// "m_Clips". Main thread.
#pragma once

#include "Runtime/Animation/RuntimeAnimatorController.h"
#include "Runtime/AnimationEvaluation/Allocator.h"

class AnimatorOverrideController : public RuntimeAnimatorController
{
    ORVEX_DECLARE_OBJECT_CLASS(AnimatorOverrideController, RuntimeAnimatorController)
public:
    static constexpr int32_t kClassID = 221;
    typedef dynamic_array<AnimationClipOverride> ClipOverrides;

    explicit AnimatorOverrideController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~AnimatorOverrideController() override;

    // Leaves the base controller's users, then tells its own users and cuts its lists.
    void CleanupBeforeDestroy() override;
    // Joins the base controller's users, tells its own users and builds the curve bindings.
    void AwakeAfterLoad(int32_t awakeMode) override;

    // The base controller's constant (the flag passed on); null without a base.
    const vudarav::ControllerConstant* GetControllerConstant(bool flag = false) override;
    // Built on demand from the overridden clips.
    AnimationSetBindings* GetControllerCurveBindings() override;
    // The base controller's clip list with the overrides applied: as many entries as the
    // base's, in its order.
    const AnimationClipList& GetClipList() override;
    core::string StringFromHash(uint32_t hash) const override;
    const StateMachineBehaviourList& GetStateMachineBehaviours() override;
    const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() override;
    bool IsMultiThreadedStateMachine() const override;
    const ClipOverrides* GetClipOverrides() override { return &m_Clips; }
    // Per distinct clip of the base (ascending instance ID): the replacing clip of the first
    // pair naming it, even when that clip is gone, else 0.
    AnimationClipList GetUsedClips() override;
    // Drops the caches, then links the replacing clips and builds the bindings when the base
    // has a constant; without one the override pairs are discarded.
    virtual void BuildControllerCurveBindings();
    // Frees both clip caches and the curve bindings; all are built again on demand.
    virtual void ClearCaches();

    // The controller this one overrides, null when the reference does not resolve or when
    // the chain of overrides starting here comes back to an override already on it.
    RuntimeAnimatorController* GetBaseController() const;
    // The stored reference.
    PPtr<RuntimeAnimatorController> GetController() const { return m_Controller; }
    // Sets the reference and drops the caches; AwakeAfterLoad then links to it.
    void SetController(PPtr<RuntimeAnimatorController> controller);
    // The override pairs in user order (what the content tools fill); ClearCaches after a change.
    ClipOverrides& GetClipOverridePairs() { return m_Clips; }
    // Drops the caches and tells the users (the message handlers run this).
    void OnControllerOrClipChanged();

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
    void DestroyCurveBindings();
    const AnimationClipList& GetUniqueClips();

    PPtr<RuntimeAnimatorController> m_Controller;
    ClipOverrides m_Clips;
    AnimationSetBindings* m_CurveBindings = nullptr;
    // The bindings point into the clips: they live apart from the object so that they can be
    // released and built again whenever a clip or the base changes.
    vudarav::memory::VudaravAllocator m_BindingsAllocator;
    ObjectUserLink m_BaseLink;
    AnimationClipList m_UniqueClips;
    AnimationClipList m_OverriddenClips;
    // Set while this controller tells its users: a message that comes back round a chain of
    // users stops here instead of circling.
    bool m_Notifying = false;
};

// The controller an animator plays for the given one: a controller that is not an override is
// its own (null stays null); an override leads through the controllers it overrides to the
// first that is not an override. Null when a link does not resolve, or when the chain comes
// back to an override already on it (logged as an error naming the override asked about).
RuntimeAnimatorController* GetEffectiveController(RuntimeAnimatorController* controller);
