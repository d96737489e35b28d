// Writing animated values to the scene and reading the scene's values back as defaults:
// float, boolean and active-flag writes, object-reference writes into script fields, custom
// bindings, transform curves (setters that only mark the hierarchy; the caller dispatches once
// per root), the root's curves and the skeleton pose of a full hierarchy. A float reads as
// true outside -0.001 to 0.001. Generic writes tell each changed owner once, in order, through
// AwakeAfterLoad(16). Main thread: the writers touch scene objects.
#pragma once

#include "Runtime/Animation/AnimatorGenericBindings.h"

class Transform;

bool WriteBoundFloat(const BoundCurve& curve, float value);
bool WriteBoundReference(const BoundCurve& curve, int32_t instanceID);
float ReadBoundFloat(const BoundCurve& curve);
int32_t ReadBoundReference(const BoundCurve& curve);

void WriteGenericFloats(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values);
void WriteGenericReferences(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values);
void WriteTransformCurves(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values, const Transform* skip);
void WriteRootTransform(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values, Transform& root, bool rootMotion,
                        bool dispatch);
// The optimised form's root: its bindings keep no root indices, so the root's values are found
// through the skeleton, at the slots of the node that stands for the root (path hash 0), and
// written as WriteRootTransform writes them.
void WriteSkeletonRootTransform(const AnimatorGenericBindings& bindings, const vudarav::AvatarConstant& avatar, const vudarav::ValueArray& values,
                                Transform& root, bool rootMotion, bool dispatch);
bool HasRootCurves(const AnimatorGenericBindings& bindings, bool scaleOnly);
void WriteSkeletonPose(const AvatarTransformBindings& bindings, const vudarav::SkeletonPose& pose, uint32_t firstNode);
void DispatchAnimatedTransformChanges(Transform& transform, bool dispatch);

constexpr int32_t kAwakeFromAnimation = 16;
