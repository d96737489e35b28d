// The animation library (OrvexAnimation): the animation assets above the evaluation library:
// clips with their curves, bindings, events and baked muscle constant, the motion and
// runtime-controller bases, animator controllers with their compiled constant, override
// controllers that replace some of another controller's clips, the animation set bindings of
// many clips, clip events delivered to scripts, avatars and avatar masks, the binding of curves
// to object properties and their writing, the playable graphs and the director
// (Director/), the animation playables, the Animator with its update, and the animation module
// (AnimationModule.h). It stands on the evaluation, rendering, mesh, script host, settings and
// serialization libraries. Main thread, except where a header says otherwise.
// RegisterAnimationClasses is handed to AddClassRegistrationFunction at start-up and
// RegisterAnimationModule to the engine's module table.
#pragma once

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/Animation/AnimationEvents.h"
#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/Animator.h"
#include "Runtime/Animation/AnimationModule.h"
#include "Runtime/Animation/Avatar.h"
#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/AnimatorControllerParameter.h"
#include "Runtime/Animation/AnimatorOverrideController.h"
#include "Runtime/Animation/Motion.h"
#include "Runtime/Animation/RuntimeAnimatorController.h"

// Registers Animation (111), AnimationClip (74), RuntimeAnimatorController (93),
// AnimatorController (91), Animator (95), Avatar (90), AvatarMask (319), Motion (207) and
// AnimatorOverrideController (221), in that order, with their class set-up, and starts the evaluation library's tables
// (the humanoid curve names and its field renames), which the class set-up and loading need
// before the module starts (AnimationModule.h). The Animator's base, Behaviour, is
// RegisterPlayerLoopClasses' (Runtime/PlayerLoop/CorePlayerLoop.h): a program registers both.
void RegisterAnimationClasses();
