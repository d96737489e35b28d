// Motion: the abstract base of everything an animator state can play (animation clips and
// blend trees). It owns the users list through which a changed motion tells the controllers,
// animators and playables that use it, and declares the motion queries the state machines
// ask. Serialized as its named-object fields only. Main thread.
#pragma once

#include "Runtime/AnimationEvaluation/Float4.h"
#include "Runtime/Objects/Component.h"
#include "Runtime/Objects/ObjectUserList.h"
#include "Runtime/Serialize/TransferUtility.h"

class Motion : public NamedObject
{
    ORVEX_DECLARE_OBJECT_CLASS(Motion, NamedObject)
public:
    static constexpr int32_t kClassID = 207;
    explicit Motion(MemLabelIdentifier label, ObjectCreationMode mode = kCreateObjectDefault);
    ~Motion() override;

    void CleanupBeforeDestroy() override;

    // The motion queries, in slot order; the eighth links a user to this motion.
    virtual float GetAverageDuration() const = 0;
    virtual float GetAverageAngularSpeed() const = 0;
    virtual vudarav::float4 GetAverageSpeed() const = 0;
    virtual float GetApparentSpeed() const = 0;
    virtual bool IsHumanMotion() const = 0;
    virtual bool IsLooping() const = 0;
    virtual bool IsLegacy() const = 0;
    // Links the user's list and this motion's users list to each other.
    virtual void AddUser(ObjectUserList& user);
    // The instance IDs of the clips this motion plays.
    virtual dynamic_array<int32_t> CollectClips() const = 0;

    ObjectUserList& GetUserList() { return m_Users; }

    template<class TransferFunction>
    void Transfer(TransferFunction& transfer);
    ORVEX_IMPLEMENT_BINARY_TRANSFERS()

private:
    ObjectUserList m_Users;
};

// Sends the message to every user of the motion, last linked first.
void NotifyMotionUsers(Motion& motion, const MessageIdentifier& message);
