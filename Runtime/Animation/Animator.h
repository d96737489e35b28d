// The animator component, as far as the skinned mesh renderers below it need one: a behaviour
// (class 95) they find on their game object or above it, whose job fence orders their skinning
// after its work, and whose clearing of its bindings (on deactivation and before it binds
// again) tells every renderer that took indices into its skeleton to drop them. Playing a
// controller and evaluating an avatar complete it here. Main thread, except the fence, which
// jobs scheduled after the animator's work read.
#pragma once

#include "Runtime/PlayerLoop/Behaviour.h"
#include "Runtime/Threads/JobTypes.h"

#include <cstdint>

class Animator : public Behaviour
{
    ORVEX_DECLARE_OBJECT_CLASS(Animator, Behaviour)
public:
    static constexpr int32_t kClassID = 95;

    explicit Animator(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Animator() override;

    ORVEX_DECLARE_INSTALLED_TRANSFERS()
    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);

    void AddToManager() override {}
    void RemoveFromManager() override {}
    void Deactivate(int32_t operation) override;
    void CleanupBeforeDestroy() override;

    // Tells the object's event list (kAnimatorNotificationClearBindings) that the bindings go,
    // then waits for the work pending on the animator's data.
    void ClearBindings();
    // Binding starts by clearing the previous bindings; the controller and avatar binding
    // follow it.
    void Bind();

    // The fence of the work pending on the animator's data: its evaluation, and the skinning
    // jobs chained after it.
    JobFence& GetJobFence() { return m_JobFence; }

private:
    JobFence m_JobFence;
};
