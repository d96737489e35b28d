/*
 * Moves poses between value arrays and skeletons, advances the avatar transform by root motion,
 * and carries a humanoid pose through preparation, IK and the write onto the avatar skeleton. The
 * steps share AvatarMemory between frames: the avatar transform, the pivot, the feet and the
 * first-evaluation flag. ApplyHumanRootMotion puts a predicted transform in the output, which
 * StabilizeFootGoal, called from PrepareHumanPose, compares with the one in memory, so
 * ApplyRootMotion must not have moved the latter yet. SolveHumanIK then consumes the goal weights
 * and stores the feet, and WriteHumanPoseToSkeleton reads the local pose it leaves.
 * CanEvaluateHuman guards the three humanoid pose passes.
 */
#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"

#include "Runtime/AnimationEvaluation/HumanIK.h"
#include "Runtime/AnimationEvaluation/HumanRetarget.h"

#include <algorithm>
#include <cmath>

namespace vudarav
{
namespace avatarevaluation_detail
{
xform ReadTQS(const ValueArray& values, const SkeletonTQSMap& map, const xform& fallback)
{
    // The three channels are looked up on their own: a slot of -1, or one past its array, keeps
    // the fallback's component, so a node animated in rotation alone still gets its default
    // position and scale.
    xform x = fallback;
    if (map.position >= 0 && uint32_t(map.position) < values.m_PositionCount)
        x.t = values.m_PositionValues[map.position];
    if (map.rotation >= 0 && uint32_t(map.rotation) < values.m_QuaternionCount)
        x.q = values.m_QuaternionValues[map.rotation];
    if (map.scale >= 0 && uint32_t(map.scale) < values.m_ScaleCount)
        x.s = values.m_ScaleValues[map.scale];
    return x;
}

void WriteTQS(ValueArray& values, const SkeletonTQSMap& map, const xform& x)
{
    // Slots follow the same rule as in ReadTQS, so a channel without a slot is dropped and nothing
    // is written outside the arrays.
    if (map.position >= 0 && uint32_t(map.position) < values.m_PositionCount)
        values.m_PositionValues[map.position] = x.t;
    if (map.rotation >= 0 && uint32_t(map.rotation) < values.m_QuaternionCount)
        values.m_QuaternionValues[map.rotation] = x.q;
    if (map.scale >= 0 && uint32_t(map.scale) < values.m_ScaleCount)
        values.m_ScaleValues[map.scale] = x.s;
}

// The rotation's vector 2·atan(v / w) per axis. A |w| below 1e-6 counts as +1e-6 whatever its
// sign. The arc tangent is this library's polynomial, like the sine and cosine the limited
// rotation takes the tangent back from.
float4 RotationVector(const float4& q)
{
    // Dividing by w makes q and -q, which are the same rotation, give the same vector. A quarter
    // turn about x, (0.707, 0, 0, 0.707), gives 2·atan(1) = 1.571 in x.
    float w = q.w;
    if (std::fabs(w) < 1e-6f)
        w = 1e-6f;
    return float4(2.0f * AtanPolynomial(q.x / w), 2.0f * AtanPolynomial(q.y / w), 2.0f * AtanPolynomial(q.z / w), 0.0f);
}

// Inverse of RotationVector: half-angle tangents over a w of 1 are the quaternion up to its
// length, which normalize restores. (1.571, 0, 0) becomes (1, 0, 0, 1) and then (0.707, 0, 0,
// 0.707).
float4 LimitedRotation(const float4& j)
{
    return normalize(float4(HalfAngleTangent(j.x), HalfAngleTangent(j.y), HalfAngleTangent(j.z), 1.0f));
}

// Humanoid motion is multiplied by the human's scale; a rig without a human uses its motion
// unscaled.
float HumanScale(const AvatarConstant& avatar) { return avatar.IsHuman() ? avatar.m_Human->m_Scale : 1.0f; }
} // namespace avatarevaluation_detail

using namespace avatarevaluation_detail;

bool CanEvaluateHuman(const AvatarConstant& avatar)
{
    // IsHuman comes first because the checks after it dereference the human and its skeleton. It
    // also ensures at least one human node, which the read of entry 0 at the end relies on.
    if (!avatar.IsHuman() || !IsUsableHuman(*avatar.m_Human) || avatar.m_AvatarSkeleton.IsNull() || avatar.m_AvatarSkeletonPose.IsNull())
        return false;
    const uint32_t count = avatar.m_AvatarSkeleton->m_Count;
    if (!IsValidSkeleton(*avatar.m_AvatarSkeleton) || avatar.m_AvatarSkeletonPose->m_Count != count)
        return false;
    // The passes index this map by human node, so it must match the human skeleton's length
    // exactly.
    if (avatar.m_HumanSkeletonIndexCount != avatar.m_Human->m_Skeleton->m_Count)
        return false;
    // An entry of -1 marks a human node with no avatar node and is accepted; other values must be
    // avatar nodes.
    for (uint32_t i = 0; i < avatar.m_HumanSkeletonIndexCount; ++i)
        if (avatar.m_HumanSkeletonIndexArray[i] < -1 || avatar.m_HumanSkeletonIndexArray[i] >= int32_t(count))
            return false;
    // The human root must be mapped, since WriteHumanPoseToSkeleton uses its entry as a node index
    // without testing it again.
    return avatar.m_HumanSkeletonIndexArray[0] >= 0;
}

namespace avatarevaluation_detail
{
// Tests a node map whose entries may be -1 for "no node" or lie in 0 to limit - 1. An empty map
// passes even with a null pointer; a null pointer with a count fails.
bool IndicesWithin(const int32_t* indices, uint32_t count, uint32_t limit)
{
    if (count != 0 && indices == nullptr)
        return false;
    for (uint32_t i = 0; i < count; ++i)
        if (indices[i] < -1 || indices[i] >= int32_t(limit))
            return false;
    return true;
}
} // namespace avatarevaluation_detail

bool IsUsableAvatar(const AvatarConstant& avatar)
{
    using avatarevaluation_detail::IndicesWithin;
    // A missing skeleton counts as zero nodes. The limits below then still work: with count 0 the
    // sole root-motion bone index that passes is -1.
    const uint32_t count = avatar.m_AvatarSkeleton.IsNull() ? 0 : avatar.m_AvatarSkeleton->m_Count;
    if (!avatar.m_AvatarSkeleton.IsNull() && !IsValidSkeleton(*avatar.m_AvatarSkeleton))
        return false;
    if (count != 0)
    {
        // Both poses are read by node index, so each needs exactly one transform per avatar node.
        for (const OffsetPtr<SkeletonPose>* pose : { &avatar.m_AvatarSkeletonPose, &avatar.m_DefaultPose })
            if (pose->IsNull() || (*pose)->m_Count != count || (*pose)->m_X.IsNull())
                return false;
    }
    if (avatar.m_SkeletonNameIDCount != 0 && (avatar.m_SkeletonNameIDCount != count || avatar.m_SkeletonNameIDArray.IsNull()))
        return false;
    if (!avatar.m_Human.IsNull() && !avatar.m_Human->m_Skeleton.IsNull())
    {
        const Skeleton& human = *avatar.m_Human->m_Skeleton;
        if (!IsValidSkeleton(human))
            return false;
        // A map of length zero passes here although CanEvaluateHuman refuses it: such an avatar
        // can be bound, but its humanoid passes return early.
        if (avatar.m_HumanSkeletonIndexCount != 0 &&
            (avatar.m_HumanSkeletonIndexCount != human.m_Count || !IndicesWithin(avatar.m_HumanSkeletonIndexArray.Get(), human.m_Count, count)))
            return false;
        // The reverse map runs the other way: its length is the avatar's node count and its
        // entries are limited by the human's. Without a human skeleton there is nothing to point
        // at, so a non-empty one is refused below.
        if (avatar.m_HumanSkeletonReverseIndexCount != 0 &&
            (avatar.m_HumanSkeletonReverseIndexCount != count ||
             !IndicesWithin(avatar.m_HumanSkeletonReverseIndexArray.Get(), count, human.m_Count)))
            return false;
    }
    else if (avatar.m_HumanSkeletonReverseIndexCount != 0)
        return false;
    if (avatar.m_RootMotionBoneIndex < -1 || avatar.m_RootMotionBoneIndex >= int32_t(count))
        return false;
    if (!avatar.m_RootMotionSkeleton.IsNull())
    {
        const Skeleton& motion = *avatar.m_RootMotionSkeleton;
        if (!IsValidSkeleton(motion))
            return false;
        if (!avatar.m_RootMotionSkeletonPose.IsNull() && avatar.m_RootMotionSkeletonPose->m_Count != motion.m_Count)
            return false;
        // Maps root-motion nodes to avatar nodes, hence the length of one skeleton and the limit
        // of the other.
        if (avatar.m_RootMotionSkeletonIndexCount != 0 &&
            (avatar.m_RootMotionSkeletonIndexCount != motion.m_Count ||
             !IndicesWithin(avatar.m_RootMotionSkeletonIndexArray.Get(), motion.m_Count, count)))
            return false;
    }
    else if (avatar.m_RootMotionSkeletonIndexCount != 0)
        return false;
    return true;
}

void SkeletonPoseFromValues(uint32_t count, const SkeletonPose& defaultPose, const ValueArray& values, const SkeletonTQSMap* map,
                            SkeletonPose& destination, const int32_t* skip, uint32_t firstNode)
{
    // The loop stops at the shortest of count, destination and default pose. Nodes before
    // firstNode, and nodes whose skip entry is not -1, keep what the destination already holds.
    for (uint32_t i = firstNode; i < count && i < destination.m_Count && i < defaultPose.m_Count; ++i)
        if (skip == nullptr || skip[i] == -1)
            destination.m_X[i] = ReadTQS(values, map[i], defaultPose.m_X[i]);
}

void SkeletonChainFromValues(const Skeleton& skeleton, const SkeletonPose& defaultPose, const ValueArray& values, const SkeletonTQSMap* map,
                             const int32_t* nodeToMap, SkeletonPose& destination, int32_t a, int32_t b)
{
    // Parents first: gather the chain from a up to (not including) b, then fill it downwards.
    int32_t chain[256];
    int count = 0;
    // The walk ends at b, after the root, or when the fixed array is full. With b = -1 it runs
    // through the root, because no node reached has that index.
    for (int32_t n = a; n >= 0 && n != b && count < 256; n = skeleton.m_Node[n].m_ParentId)
        chain[count++] = n;
    while (count-- > 0)
    {
        const int32_t n = chain[count];
        // Two index spaces meet here: n is a node of the destination skeleton, while m selects
        // both the slot triple and the default transform. A node mapped to -1 is left as it was.
        const int32_t m = nodeToMap[n];
        if (m >= 0)
            destination.m_X[n] = ReadTQS(values, map[m], defaultPose.m_X[m]);
    }
}

void ValuesFromSkeletonChain(const Skeleton& skeleton, const SkeletonPose& pose, const SkeletonTQSMap* map, const int32_t* nodeToMap,
                             ValueArray& values, int32_t a, int32_t b)
{
    // Goes straight up from a without gathering the chain, as each node writes just its own slots
    // and order does not matter. Node b itself is not written.
    for (int32_t n = a; n >= 0 && n != b; n = skeleton.m_Node[n].m_ParentId)
        if (const int32_t m = nodeToMap[n]; m >= 0)
            WriteTQS(values, map[m], pose.m_X[n]);
}

void ValuesFromSkeletonPose(uint32_t count, const SkeletonPose& pose, const SkeletonTQSMap* map, ValueArray& values)
{
    for (uint32_t i = 0; i < count && i < pose.m_Count; ++i)
        WriteTQS(values, map[i], pose.m_X[i]);
}

// The flag can go from true to false but not back. Evaluations with a zero time step keep it set,
// so the pivot correction and foot stabilisation, which need a previous frame, wait until time has
// passed.
void UpdateFirstEval(AvatarMemory& memory, float deltaTime) { memory.m_FirstEval = memory.m_FirstEval && deltaTime == 0.0f; }

void ApplyRootMotion(const AvatarConstant& avatar, AvatarWorkspace& workspace, AvatarMemory& memory)
{
    if (workspace.m_MotionOutput == nullptr)
        return;
    const MotionOutput& motion = *workspace.m_MotionOutput;
    xform& ax = memory.m_AvatarX;
    const float4 d = xyz0(motion.m_Velocity) * (motion.m_DeltaTime * HumanScale(avatar)) * ax.s;
    // The step is in the avatar's own frame, so it is turned by the rotation held before this
    // frame's turn; updating ax.q first would bend the path.
    ax.t += xyz0(rotate(ax.q, d));
    ax.q = qmul(ax.q, GetMotionDeltaRotation(motion));
}

void ApplyHumanRootMotion(const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, AvatarOutput& output,
                          AvatarWorkspace& workspace)
{
    if (!avatar.IsHuman() || workspace.m_MotionOutput == nullptr || workspace.m_HumanPose == nullptr)
        return;
    MotionOutput& motion = *workspace.m_MotionOutput;
    const HumanPose& pose = *workspace.m_HumanPose;
    const float dt = motion.m_DeltaTime;
    float4 d = xyz0(motion.m_Velocity) * dt;
    const float4 r = GetMotionDeltaRotation(motion);
    // Foot speeds come from the movement over the step; a zero step gives 0 instead of a division
    // by zero.
    const float leftSpeed = dt != 0.0f ? length3(motion.m_LeftFootDeltaX.t) / dt : 0.0f;
    const float rightSpeed = dt != 0.0f ? length3(motion.m_RightFootDeltaX.t) / dt : 0.0f;
    const xform& leftGoal = pose.m_GoalArray[human::kLeftFootGoal].m_X;
    const xform& rightGoal = pose.m_GoalArray[human::kRightFootGoal].m_X;
    if (!memory.m_FirstEval)
    {
        const xform step(d, r, float4(1.0f, 1.0f, 1.0f, 1.0f));
        // Undoing a foot's delta on its goal and applying the root step gives the point to compare
        // with the pivot stored last frame. The mix uses last frame's weight, so this must run
        // before m_PivotWeight is updated below.
        const float4 l = mul(step, mul(leftGoal, invmul(motion.m_LeftFootDeltaX, xform()))).t;
        const float4 rr = mul(step, mul(rightGoal, invmul(motion.m_RightFootDeltaX, xform()))).t;
        const float4 pivot = l + (rr - l) * memory.m_PivotWeight;
        float4 correction = memory.m_Pivot - pivot;
        const float activity = input.m_PivotWeight * motion.m_PivotWeight;
        // Height is dropped, so the correction slides the root horizontally. If either pivot
        // weight is 0 the root motion stays as evaluated.
        correction = float4(correction.x * activity, 0.0f, correction.z * activity, 0.0f);
        d += xyz0(rotate(r, correction));
        const float4 velocity = dt != 0.0f ? d * (1.0f / dt) : float4(0.0f, 0.0f, 0.0f, 0.0f);
        // The corrected step is written back as a velocity, so that a later ApplyRootMotion on the
        // same motion output covers the corrected distance when the time step is not zero.
        motion.m_Velocity = velocity;
    }
    const float sum = leftSpeed + rightSpeed;
    if (sum > 0.0f)
    {
        // The pivot leans to the slower foot, as a weight of 0 means left and 1 means right. Left
        // speed 3 and right speed 1 give a share of 0.75; with a motion pivot weight of 1 the
        // pivot lies three quarters of the way to the right foot, with 0 it stays midway.
        const float share = std::clamp(leftSpeed / sum, 0.0f, 1.0f);
        memory.m_PivotWeight = 0.5f + (share - 0.5f) * motion.m_PivotWeight;
    }
    else
        memory.m_PivotWeight = 0.5f;
    // Updated on the first evaluation too, so that the next one has a pivot to compare with.
    memory.m_Pivot = xyz0(leftGoal.t + (rightGoal.t - leftGoal.t) * memory.m_PivotWeight);
    const xform& ax = memory.m_AvatarX;
    // The moved transform goes to the output alone; memory keeps the old one, and
    // StabilizeFootGoal takes the difference as this frame's root movement.
    output.m_AvatarX = xform(ax.t + xyz0(rotate(ax.q, d * HumanScale(avatar) * ax.s)), qmul(ax.q, r), ax.s);
}

void StabilizeFootGoal(int foot, const AvatarConstant& avatar, const AvatarInput& input, AvatarMemory& memory, const AvatarOutput& output,
                       AvatarWorkspace& workspace)
{
    // The human pose and the human are used unchecked, so a caller must have tested them as
    // PrepareHumanPose does. Full weights make the next SolveHumanIK reach for this foot even when
    // stabilisation is off.
    HumanGoal& goal = workspace.m_HumanPose->m_GoalArray[foot];
    goal.m_WeightT = 1.0f;
    goal.m_WeightR = 1.0f;
    xform& f = foot == human::kLeftFootGoal ? memory.m_LeftFootX : memory.m_RightFootX;
    const MotionOutput* motion = workspace.m_MotionOutput;
    const float dt = input.m_DeltaTime;
    if (input.m_StabilizeFeet && !memory.m_FirstEval && motion != nullptr)
    {
        // With no time passing the speed limit allows no movement: the foot holds (the limit
        // below divides by the time step) and the goal still becomes the stored foot.
        const bool timePasses = dt > 0.0f;
        const float footT = foot == human::kLeftFootGoal ? motion->m_LeftFootSpeedT : motion->m_RightFootSpeedT;
        const float footQ = foot == human::kLeftFootGoal ? motion->m_LeftFootSpeedQ : motion->m_RightFootSpeedQ;
        const xform& g = goal.m_X;
        const xform& ax = memory.m_AvatarX;
        // The gap from the stored foot to the evaluated goal is expressed in the stored foot's
        // frame, and turned back by f.q when it is added.
        float4 dPos = xyz0(rotate(conj(f.q), g.t - f.t));
        const float h = length3(dPos);
        if (h > 0.0f && !timePasses)
            dPos = float4(0.0f, 0.0f, 0.0f, 0.0f);
        else if (h > 0.0f)
        {
            const float4 displacement = xyz0(rotate(conj(ax.q), output.m_AvatarX.t - ax.t));
            // The foot may move as fast as the root and the clip move it. Speeds up to 0.1 count
            // as standing still, which pins the foot; speeds above 1 are doubled so that it
            // catches up.
            float v = length3(displacement) / dt + footT;
            if (v <= 0.1f)
                v = 0.0f;
            if (v > 1.0f)
                v *= 2.0f;
            const float full = h / dt;
            // Covers the fraction of the gap the speed allows and never overshoots. With a gap of
            // 0.1, a step of 0.02 and a speed of 1.2 doubled to 2.4, the needed speed is 5, so the
            // foot moves 0.048.
            dPos = dPos * (std::min(v, full) / full);
        }
        float4 j = RotationVector(qmul(conj(f.q), g.q));
        const float o = length3(j);
        if (o > 0.0f && !timePasses)
            j = float4(0.0f, 0.0f, 0.0f, 0.0f);
        else if (o > 0.0f)
        {
            // The same limit for rotation, in radians per second: up to about 10 degrees per
            // second the foot does not turn, and above about 100 the allowance doubles.
            float a = length3(RotationVector(qmul(conj(ax.q), output.m_AvatarX.q))) / dt + footQ;
            if (a <= 0.17453292f)
                a = 0.0f;
            if (a > 1.7453293f)
                a *= 2.0f;
            const float full = o / dt;
            j = j * (std::min(a, full) / full);
        }
        f.t += xyz0(rotate(f.q, dPos * f.s));
        f.q = normalize(qmul(f.q, LimitedRotation(j)));
        goal.m_X = f;
    }
    const float spacing = (foot == human::kLeftFootGoal ? -1.0f : 1.0f) * avatar.m_Human->m_Scale * avatar.m_Human->m_FeetSpacing;
    // Pushes the feet apart along the goal's z axis, left negative and right positive, whether or
    // not they were stabilised. Height is left out so that a tilted foot is not lifted or sunk.
    const float4 side = rotate(goal.m_X.q, float4(0.0f, 0.0f, spacing, 0.0f)) * memory.m_AvatarX.s.x;
    goal.m_X.t += float4(side.x, 0.0f, side.z, 0.0f);
}

void PrepareHumanPose(const AvatarConstant& avatar, const AvatarInput& input, AvatarWorkspace& workspace, AvatarMemory& memory,
                      AvatarOutput& output, bool copy)
{
    if (!CanEvaluateHuman(avatar) || workspace.m_HumanPose == nullptr || workspace.m_HumanPoseBase == nullptr ||
        output.m_HumanSkeletonPoseOutput[0] == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& evaluated = *workspace.m_HumanPose;
    HumanPose& second = *workspace.m_HumanPoseBase;
    SkeletonPose& local = *output.m_HumanSkeletonPoseOutput[0];
    SkeletonPose& global = *output.m_HumanSkeletonPoseOutput[1];
    if (copy)
    {
        // The evaluated pose is also handed to the retargeting call as a separate argument, so its
        // input is a copy. In this mode the copy overwrites m_HumanPoseBase; otherwise the base
        // pose is kept and the evaluated one goes in beside it through a local temporary.
        HumanPoseCopy(second, evaluated, false);
        HumanPoseToSkeleton(human, second, nullptr, memory.m_AvatarX, evaluated, local, global);
    }
    else
    {
        HumanPose temporary;
        HumanPoseCopy(temporary, evaluated, false);
        HumanPoseToSkeleton(human, second, &temporary, memory.m_AvatarX, evaluated, local, global);
    }
    // Clears weights left in the evaluated pose, so that IK acts just on what is enabled from here
    // on. This must precede StabilizeFootGoal, which sets the feet to 1.
    for (HumanGoal& goal : evaluated.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    evaluated.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    if (input.m_FeetGoal)
    {
        StabilizeFootGoal(human::kLeftFootGoal, avatar, input, memory, output, workspace);
        StabilizeFootGoal(human::kRightFootGoal, avatar, input, memory, output, workspace);
    }
}

void SolveHumanIK(const AvatarConstant& avatar, AvatarWorkspace& workspace, AvatarMemory& memory, AvatarOutput& output, bool hint)
{
    if (!CanEvaluateHuman(avatar) || workspace.m_HumanPose == nullptr || output.m_HumanSkeletonPoseOutput[0] == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    HumanPose& pose = *workspace.m_HumanPose;
    bool needed = pose.m_LookAtWeight.x > 0.0f || pose.m_LookAtWeight.y > 0.0f || pose.m_LookAtWeight.z > 0.0f || pose.m_LookAtWeight.w > 0.0f;
    for (const HumanGoal& goal : pose.m_GoalArray)
        needed = needed || goal.m_WeightT > 0.0f || goal.m_WeightR > 0.0f || goal.m_HintWeightT > 0.0f;
    SkeletonPose& local = *output.m_HumanSkeletonPoseOutput[0];
    SkeletonPose& global = *output.m_HumanSkeletonPoseOutput[1];
    // The root is taken from the pose even when no IK runs, since WriteHumanPoseToSkeleton places
    // the body by this entry.
    local.m_X[0] = pose.m_RootX;
    if (needed || hint)
    {
        // Hints and solver both read global transforms, so these are refreshed after the root was
        // set. Hints are taken before solving and thus reflect the pose prior to IK.
        SkeletonPoseComputeGlobal(*human.m_Skeleton, local, global);
        if (hint)
            for (int g = 0; g < human::kLastGoal; ++g)
                pose.m_GoalArray[g].m_HintT = ComputeGoalHint(human, global, g);
        if (needed)
            SolveLookAtAndGoals(human, pose, local, global);
    }
    // The goals become the starting feet of the next StabilizeFootGoal, even when nothing was
    // solved.
    memory.m_LeftFootX = pose.m_GoalArray[human::kLeftFootGoal].m_X;
    memory.m_RightFootX = pose.m_GoalArray[human::kRightFootGoal].m_X;
    // Weights last for one pass: a second call without new ones solves nothing.
    for (HumanGoal& goal : pose.m_GoalArray)
        goal.m_WeightT = goal.m_WeightR = goal.m_HintWeightT = 0.0f;
    pose.m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

void WriteHumanPoseToSkeleton(const AvatarConstant& avatar, AvatarWorkspace& workspace, AvatarMemory& memory, AvatarOutput& output)
{
    if (!CanEvaluateHuman(avatar) || workspace.m_AvatarSkeletonPose == nullptr || output.m_HumanSkeletonPoseOutput[0] == nullptr)
        return;
    const Human& human = *avatar.m_Human;
    // Reuses the buffer that held global transforms for a twisted copy, so output 0 keeps the pose
    // without twist and output 1 is no longer global afterwards.
    SkeletonPose& twisted = *output.m_HumanSkeletonPoseOutput[1];
    SkeletonPoseCopy(*output.m_HumanSkeletonPoseOutput[0], twisted);
    DistributeTwist(human, twisted, *output.m_HumanSkeletonPoseOutput[2]);
    SkeletonPose& pose = *workspace.m_AvatarSkeletonPose;
    // Starting from the avatar's reference pose gives the nodes no human bone maps to a defined
    // transform.
    SkeletonPoseCopy(*avatar.m_AvatarSkeletonPose, pose);
    const Skeleton& skeleton = *avatar.m_AvatarSkeleton;
    const int32_t humanRoot = avatar.m_HumanSkeletonIndexArray[0];
    SkeletonPoseCopyMapped(twisted, pose, avatar.m_HumanSkeletonIndexCount, avatar.m_HumanSkeletonIndexArray.Get());
    // Must follow the mapped copy, which writes node 0 when the human root maps there, and precede
    // globalOf, whose chains start from this transform.
    pose.m_X[0] = memory.m_AvatarX;
    // The global transform of an avatar node from the avatar transform down (the identity for
    // no node).
    auto globalOf = [&](int32_t n) {
        int32_t chain[256];
        int count = 0;
        for (; n >= 0 && count < 256; n = skeleton.m_Node[n].m_ParentId)
            chain[count++] = n;
        xform global;
        // The chain was gathered from child to root, so reading it backwards multiplies parents
        // first.
        while (count-- > 0)
            global = mul(global, pose.m_X[chain[count]]);
        return global;
    };
    if (humanRoot != 0)
    {
        // The human root's place under the avatar's chain above it.
        pose.m_X[humanRoot] = invmul(globalOf(skeleton.m_Node[humanRoot].m_ParentId), twisted.m_X[0]);
        return;
    }
    // The human root is the avatar root, the animator's own transform, which only root motion
    // moves and the writers never touch: its children carry the body frame instead, or the
    // body would stand at the avatar transform rather than where the pose's root puts it.
    const Skeleton& humanSkeleton = *human.m_Skeleton;
    for (uint32_t i = 1; i < avatar.m_HumanSkeletonIndexCount && i < twisted.m_Count; ++i)
        if (const int32_t node = avatar.m_HumanSkeletonIndexArray[i]; node > 0 && humanSkeleton.m_Node[i].m_ParentId == 0)
            pose.m_X[node] = invmul(globalOf(skeleton.m_Node[node].m_ParentId), mul(twisted.m_X[0], twisted.m_X[i]));
}
} // namespace vudarav
