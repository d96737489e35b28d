// The avatar evaluation steps an animator runs after its graph evaluated: skeleton poses to and
// from value arrays through per-node (position, rotation, scale) slot triples, root motion
// applied to the avatar transform (with the humanoid foot pivot), the humanoid pose retargeted
// and prepared for IK with the feet goals stabilised, the IK pass, and the humanoid pose
// written back into the avatar's skeleton pose. Allocation-free; each animator's records are
// used by one job at a time.
#pragma once

#include "Runtime/AnimationEvaluation/EvaluationRecords.h"

namespace vudarav
{
// A node's value slots, -1 where the node is not animated.
struct SkeletonTQSMap
{
    int32_t position = -1;
    int32_t rotation = -1;
    int32_t scale = -1;
};

void SkeletonPoseFromValues(uint32_t count, const SkeletonPose& defaultPose, const ValueArray& values, const SkeletonTQSMap* map,
                            SkeletonPose& destination, const int32_t* skip, uint32_t firstNode);
void SkeletonChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const SkeletonTQSMap* map,
                             const int32_t* nodeToMap, SkeletonPose& destination, int32_t a, int32_t b);
void ValuesFromSkeletonChain(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonTQSMap* map, const int32_t* nodeToMap,
                             ValueArray& values, int32_t a, int32_t b);
void ValuesFromSkeletonPose(uint32_t count, const SkeletonPose& pose, const SkeletonTQSMap* map, ValueArray& values);

void UpdateFirstEval(AvatarMemory& memory, float deltaTime);
void ApplyRootMotion(const AvatarConstant& avatar, AvatarWorkspace& workspace, AvatarMemory& memory);
void ApplyHumanRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarOutput& output,
                          AvatarWorkspace& workspace);
void PrepareHumanPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarWorkspace& workspace, AvatarMemory& memory,
                      AvatarOutput& output, bool copy);
void StabilizeFootGoal(int foot, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, const AvatarOutput& output,
                       AvatarWorkspace& workspace);
void SolveHumanIK(const AvatarConstant& avatar, AvatarWorkspace& workspace, AvatarMemory& memory, AvatarOutput& output, bool hint);
void WriteHumanPoseToSkeleton(const AvatarConstant& avatar, AvatarWorkspace& workspace, AvatarMemory& memory, AvatarOutput& output);

// Whether the avatar's humanoid passes can run on it: a usable human, its map into the avatar
// skeleton as long as the human skeleton, the output and workspace poses there.
bool CanEvaluateHuman(const AvatarConstant& avatar);
// Whether an animator may bind the avatar (data read from outside is checked here): a valid
// avatar skeleton with its rest and default poses of its node count, a name table of that
// count (or none), the human's maps and the root-motion bone and skeleton inside their
// skeletons. The humanoid passes check the human itself (CanEvaluateHuman).
bool IsUsableAvatar(const AvatarConstant& avatar);
} // namespace vudarav
