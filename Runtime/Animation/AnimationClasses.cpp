/*
 * Enters the animation classes into the object class table under their persistent IDs, passing
 * along the set-up and clean-up callbacks a class has, then starts the evaluation library's
 * tables. Those tables come last, so code that needs them can count on them only once this
 * function has returned.
 */
#include "Runtime/Animation/AnimationClasses.h"

#include "Runtime/Animation/Animation.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/AnimationEvaluation/AnimatorMemory.h"
#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"

void RegisterAnimationClasses()
{
    RegisterObjectClass<Animation>("Animation", Animation::kClassID,
                                   ObjectClassOptions{ .initializeClass = &Animation::InitializeClass, .cleanupClass = &Animation::CleanupClass });
    RegisterObjectClass<AnimationClip>("AnimationClip", AnimationClip::kClassID,
                                       ObjectClassOptions{ .initializeClass = &AnimationClip::InitializeClass });
    // Abstract classes have an ID and a place as a base but no instances of their own.
    RegisterObjectClass<RuntimeAnimatorController>("RuntimeAnimatorController", RuntimeAnimatorController::kClassID,
                                                   ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<AnimatorController>("AnimatorController", AnimatorController::kClassID,
                                            ObjectClassOptions{ .initializeClass = &AnimatorController::InitializeClass });
    RegisterObjectClass<Animator>("Animator", Animator::kClassID,
                                  ObjectClassOptions{ .initializeClass = &Animator::InitializeClass, .cleanupClass = &Animator::CleanupClass });
    RegisterObjectClass<Avatar>("Avatar", Avatar::kClassID);
    RegisterObjectClass<AvatarMask>("AvatarMask", AvatarMask::kClassID, ObjectClassOptions{ .initializeClass = &AvatarMask::InitializeClass });
    // AnimationClip derives from Motion yet is registered above it, so the list is not sorted with
    // bases first.
    RegisterObjectClass<Motion>("Motion", Motion::kClassID, ObjectClassOptions{ .isAbstract = true });
    RegisterObjectClass<AnimatorOverrideController>("AnimatorOverrideController", AnimatorOverrideController::kClassID,
                                                    ObjectClassOptions{ .initializeClass = &AnimatorOverrideController::InitializeClass });

    // AnimationClip::IsHumanMotion finds humanoid channels through these names, so clips should
    // not be asked before this has run.
    vudarav::BuildHumanoidCurveNames();
    vudarav::RegisterAvatarConstantRenames();
    vudarav::RegisterControllerConstantRenames();
}
