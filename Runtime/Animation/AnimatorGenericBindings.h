// Animator generic bindings: a controller's curve bindings (the animation set bindings of its
// clips) bound to one animator's hierarchy. Transform channels by path, generic float
// properties (component and script fields, custom bindings, active flags) and object
// references each get a BoundCurve; a value array holds the scene's values at binding time
// (the defaults that unanimated channels fall back to); a table maps skeleton nodes to their
// value slots. A full-hierarchy form addresses the transforms; the optimised form reads the
// avatar's skeleton pose instead. Destroyed targets clear their curves. Main thread.
#pragma once

#include "Runtime/Animation/AnimationSetBindings.h"
#include "Runtime/Animation/AvatarTransformBindings.h"
#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"
#include "Runtime/AnimationEvaluation/ValueArray.h"

#include <cstdint>

namespace vudarav
{
struct AnimationSet;
}

typedef vudarav::SkeletonTQSMap NodeValueSlots;

struct AnimatorBoundValues
{
    vudarav::ValueArrayConstant* constant = nullptr; // the first entries of the set's constant
    vudarav::ValueArray* values = nullptr;           // the defaults
    NodeValueSlots* nodeTable = nullptr;             // one per avatar skeleton node, or null
    uint32_t nodeCount = 0;
    const vudarav::AnimationSet* set = nullptr;
};

struct AnimatorGenericBindings
{
    uint32_t transformCurveCount = 0;
    BoundCurve* transformCurves = nullptr; // targetType 1-4, targetObject the transform
    uint32_t floatCurveCount = 0;
    BoundCurve* floatCurves = nullptr;
    uint32_t referenceCurveCount = 0;
    BoundCurve* referenceCurves = nullptr;
    uint32_t exposedCount = 0;
    uint8_t* exposedScaleFlags = nullptr; // optimised form: the exposed transform's node is scaled
    uint32_t changedChannelMask = 0;      // 3, or 11 with scale curves
    AnimatorBoundValues* values = nullptr;
    bool allConstantsTrimmed = false;
    int32_t rootPositionIndex = -1;
    int32_t rootRotationIndex = -1;
    int32_t rootScaleIndex = -1;
};

AnimatorGenericBindings* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root, const vudarav::AvatarConstant& avatar,
                                                       bool trim, vudarav::memory::Allocator& allocator);
AnimatorGenericBindings* CreateOptimizedGenericBindings(const AnimationSetBindings& set, Transform& root, const vudarav::AvatarConstant& avatar,
                                                        const AvatarTransformBindings& exposed, bool trim, vudarav::memory::Allocator& allocator);
// Null does nothing.
void DestroyAnimatorGenericBindings(AnimatorGenericBindings* bindings, vudarav::memory::Allocator& allocator);

// The kept transform binding count: every constant binding up to the last whose current value
// differs from its constant by more than 0.00001; trailing ones equal to the scene drop out.
uint32_t TrimConstantTransformBindings(const AnimationSetBindings& set, const dynamic_array<int32_t>& entryIndices,
                                       const dynamic_array<TransformPathEntry>& entries, const vudarav::AvatarConstant* avatar, bool optimized);

// A rotation as Euler angles in degrees (rotation order 4, the gimbal branch where the square
// of the middle angle's sine is not below 0.99999595).
vudarav::float4 QuaternionToEulerDegrees(const vudarav::float4& q);
