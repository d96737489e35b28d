// RuntimeAnimatorController: the abstract base of the controllers an animator plays (animator
// controllers and override controllers). It owns two lists: its users (animators, override
// controllers, playables), told through "OnDidModifyAnimatorController" when it changes or
// goes, and its clips (two-way links to the users lists of the clips it plays, so that a
// changed clip reaches it). Declares the operations the animator relies on; serialized as its
// named-object fields only. Main thread.
#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/StateMachineBehaviourVectorDescription.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Serialize/TransferUtility.h"

class AnimationClip;
class MonoBehaviour;
struct AnimationSetBindings;
namespace vudarav
{
struct ControllerConstant;
}

typedef dynamic_array<PPtr<AnimationClip>> AnimationClipList;
typedef dynamic_array<PPtr<MonoBehaviour>> StateMachineBehaviourList;

class RuntimeAnimatorController : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(RuntimeAnimatorController, NamedObject)
public:
    static constexpr int32_t kClassID = 93;
    explicit RuntimeAnimatorController(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~RuntimeAnimatorController() override;

    // Tells the users, then cuts the clip links and the user links.
    void CleanupBeforeDestroy() override;

    // The compiled constant, null when none (override controllers pass the flag on).
    virtual const vudarav::ControllerConstant* GetControllerConstant(bool flag = false) = 0;
    // The bindings of all the controller's clips, null when there is no constant.
    virtual AnimationSetBindings* GetControllerCurveBindings() = 0;
    // The clips the states play, in controller order, duplicates allowed.
    virtual const AnimationClipList& GetClipList() = 0;
    // The text of a name hash; empty when unknown.
    virtual core::string StringFromHash(uint32_t hash) const = 0;
    virtual const StateMachineBehaviourList& GetStateMachineBehaviours() = 0;
    virtual const StateMachineBehaviourVectorDescription& GetStateMachineBehaviourVectorDescription() = 0;
    virtual bool IsMultiThreadedStateMachine() const = 0;
    // Override pairs; only override controllers have them.
    virtual const dynamic_array<AnimationClipOverride>* GetClipOverrides() { return nullptr; }
    // Unlinks every clip, then links each clip of GetUsedClips that still exists, once per entry.
    virtual void RelinkClipDependencies();
    // A copy of the clip list as the users should see it.
    virtual AnimationClipList GetUsedClips() = 0;

    ObjectUserList& GetUserList() { return m_Users; }
    ObjectUserList& GetClipUserList() { return m_Clips; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

private:
    ObjectUserList m_Users;
    ObjectUserList m_Clips;
};

// Sends the message to every user of the controller, last linked first.
void NotifyControllerUsers(RuntimeAnimatorController& controller, const MessageIdentifier& message);
