// Animation set bindings: the generic bindings of many clips merged into one list of distinct
// animated properties, each property a slot of its kind (position, rotation, scale, float,
// object reference), every clip's maps from its curves to those slots, and the transform
// properties that hold one constant value in every clip (listed after the animated ones, their
// values kept so that evaluation can skip them). Built from a list of clips into the caller's
// allocator; the thread that builds it owns it, read-only afterwards.
#pragma once

#include "Runtime/Objects/AnimationBinding.h"
#include "Runtime/AnimationEvaluation/Allocator.h"
#include "Runtime/Core/DynamicArray.h"
#include "Runtime/Objects/Object.h"

#include <cstddef>
#include <cstdint>

class AnimationClip;
namespace vudarav
{
struct AnimationSet;
}

struct TransformBinding
{
    uint32_t path;
    uint32_t attribute; // 1 position, 2 rotation, 3 scale (Euler curves share the rotation slot)
};

struct AnimationSetBindings
{
    size_t m_FloatBindingCount = 0;
    GenericBinding* m_FloatBindings = nullptr;
    size_t m_ReferenceBindingCount = 0;
    GenericBinding* m_ReferenceBindings = nullptr;
    // Transform bindings in slot order up to and including the last animated one.
    size_t m_AnimatedTransformCount = 0;
    size_t m_TransformBindingCount = 0;
    TransformBinding* m_TransformBindings = nullptr;
    // The values of the constant transform properties, in slot order, 3 or 4 floats each: those
    // that sort before the last animated one (evaluated like the animated ones) first, then those
    // of the bindings from the animated count on (FirstTrailingConstantValue).
    size_t m_ConstantValueCount = 0;
    float* m_ConstantValues = nullptr;
    vudarav::AnimationSet* m_AnimationSet = nullptr;
};

// The curve values one binding takes: 4 for a transform rotation, 3 for a position, scale or
// Euler rotation, 1 for anything else.
uint32_t GetBindingValueCount(const GenericBinding& binding);

// The index in the constant values of the first value of the binding at the animated count:
// the bindings from there on are all constant and their values end the array.
size_t FirstTrailingConstantValue(const AnimationSetBindings& set);

// Clips may be null (they take no part, as do clips without a muscle clip).
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t clipCount, vudarav::memory::Allocator& allocator);
AnimationSetBindings* CreateAnimationSetBindingsFromReferences(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                               vudarav::memory::Allocator& allocator);
// Null does nothing.
void DestroyAnimationSetBindings(AnimationSetBindings* bindings, vudarav::memory::Allocator& allocator);
