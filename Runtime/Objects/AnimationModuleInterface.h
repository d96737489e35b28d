// The animation module's interface, VudaravAnimation: how other modules reach animation
// without linking it. Renderers, lights, lines and trails, rect transforms, script behaviours
// and blend shapes register their custom property bindings through it; skinned mesh renderers
// map their bones onto an animator's skeleton, chain their skinning after the animator's work
// and skin through the skinned-pose provider the module installs beside it. It lives with the object model so that every module
// above (rect transforms among them) can see it. The module publishes the one instance when it
// starts (null before and after); a module that registers bindings hands in its registration
// function once; the module's start-up runs them all after it publishes the interface
// (`RunAnimationBindingRegistrations`; publishing alone runs nothing), since classes are set up
// before the engine's modules start. Main thread, except the getter.
#pragma once

#include <cstdint>

class Component;
class IAnimationBinding;
struct RuntimeTypeInfo;
struct AnimatorSkinRequest;
struct JobFence;

// The notification an animator sends to its object's event list when it clears its bindings
// (on its deactivation and before it binds again): whoever took indices into its skeleton
// drops them.
constexpr int32_t kAnimatorNotificationClearBindings = 3;

class VudaravAnimation
{
public:
    typedef void (*SkinningCallback)(const AnimatorSkinRequest& request);

    // Each bone-name hash as a skeleton node; false when one is missing or the animator drives
    // transforms rather than a skeleton.
    virtual bool MapBonesToSkeleton(Component& /*animator*/, const uint32_t* /*boneHashes*/, uint32_t /*count*/, uint16_t* /*indices*/) { return false; }
    // Custom bindings by binding type number (20-30), for a class and its subclasses (the
    // binding stays its registrant's; unregistering forgets it).
    virtual void RegisterCustomBinding(const RuntimeTypeInfo* /*type*/, int32_t /*bindingType*/, IAnimationBinding* /*binding*/) {}
    // The fence of the work pending on the animator's data; a skinned renderer chains its
    // matrices job after it and stores that job's fence back, so waits on the animator cover
    // it. Null when the module keeps none for it.
    virtual JobFence* GetAnimatorJobFence(Component& /*animator*/) { return nullptr; }
    virtual ~VudaravAnimation() = default;
    virtual void UnregisterCustomBinding(int32_t /*bindingType*/) {}
    // The animator's skeleton node of a transform-path hash; false when it has none.
    virtual bool MapRootToSkeleton(Component& /*animator*/, uint32_t /*rootHash*/, uint32_t& /*skeletonIndex*/) { return false; }
};

VudaravAnimation* GetVudaravAnimation();
// Stores the pointer, nothing else (the module's start-up then runs the registrations).
void SetVudaravAnimation(VudaravAnimation* module);
// Runs every binding registration handed in, against the published module; nothing without
// one. The animation module's start-up calls it right after publishing its interface.
void RunAnimationBindingRegistrations();

// The skinned-pose provider: writes a request's matrices (Runtime/Meshes/AnimatorSkinRequest.h)
// from an animator's evaluated skeleton. The animation module installs it when it starts and
// clears it when it shuts down; null while no module can skin from a skeleton. Any thread.
VudaravAnimation::SkinningCallback GetSkinnedPoseProvider();
void SetSkinnedPoseProvider(VudaravAnimation::SkinningCallback provider);

// A module's registration of its custom bindings: it calls GetVudaravAnimation() and
// RegisterCustomBinding itself. Added once (a second add of the same function does nothing);
// it runs now when an interface is published and again at each later module start-up.
typedef void (*AnimationBindingRegistration)();
void AddAnimationBindingRegistration(AnimationBindingRegistration registration);
void RemoveAnimationBindingRegistration(AnimationBindingRegistration registration);
