// Skeleton transform binding: names every transform under an animator's root by its path hash
// (the CRC-32 of the names from the root's child down, joined by "/"; the root's is 0), matches
// those against an avatar's skeleton, and keeps the result: one transform per skeleton node for
// a full hierarchy (with the bound transforms' pose at binding time), or the exposed transforms
// of an optimised hierarchy (direct children of the root, each following a skeleton node). A
// bound transform that is destroyed empties its slots. Main thread.
#pragma once

#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/Core/DynamicArray.h"

#include <cstdint>

class Transform;

struct TransformPathEntry
{
    uint32_t pathHash;
    Transform* transform;
    int32_t skeletonIndex;
};

enum TransformPathMatch
{
    kMatchSkeletonIDs,   // the avatar skeleton's node identifiers
    kMatchSkeletonNames, // the avatar constant's m_SkeletonNameIDArray
};

struct ExposedNode
{
    Transform* transform;
    int32_t skeletonIndex;
    int32_t sourceIndex;
};

struct AvatarTransformBindings
{
    uint32_t nodeCount = 0;
    Transform** nodeTransforms = nullptr;
    uint32_t changedChannelMask = 0;
    int32_t rootInstanceID = 0;
    uint32_t exposedCount = 0;
    ExposedNode* exposed = nullptr;
    vudarav::SkeletonPose* defaultPose = nullptr;
};

// Pre-order: a transform's entry, then its children's subtrees in child order.
void CollectTransformPaths(Transform& root, const vudarav::AvatarConstant* avatar, TransformPathMatch match,
                           dynamic_array<TransformPathEntry>& out);
AvatarTransformBindings* CreateAvatarTransformBindings(Transform& root, const vudarav::AvatarConstant& avatar,
                                                       vudarav::memory::Allocator& allocator);
AvatarTransformBindings* CreateExposedTransformBindings(Transform& root, const vudarav::AvatarConstant& avatar,
                                                        vudarav::memory::Allocator& allocator);
// Null does nothing.
void DestroyAvatarTransformBindings(AvatarTransformBindings* bindings, vudarav::memory::Allocator& allocator);

// The skeleton node of an identifier (first of a linear search), -1 without a skeleton.
int32_t FindSkeletonNode(const vudarav::AvatarConstant* avatar, uint32_t id);
