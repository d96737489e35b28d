// The animation library (OrvexAnimation): the animation assets above the evaluation library:
// clips with their curves, bindings, events and baked muscle constant, the motion and
// runtime-controller bases, animator controllers with their compiled constant, override
// controllers that replace some of another controller's clips, the animation set bindings of
// many clips, and clip events delivered to scripts. It stands on the evaluation, script host,
// mesh (packed curves), settings and serialization libraries. Main thread, except where a
// header says otherwise. RegisterAnimationClasses is handed to
// AddClassRegistrationFunction at start-up.
#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

// Registers AnimationClip (74), RuntimeAnimatorController (93), AnimatorController (91),
// Motion (207), AnimatorOverrideController (221) and Animator (95), in that order, with their
// class set-up, and starts the evaluation library (the humanoid curve names and its field
// renames) until the animation module's own start-up exists.
void RegisterAnimationClasses();
