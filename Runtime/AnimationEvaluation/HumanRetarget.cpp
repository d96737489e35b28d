/*
 * Turns a muscle-space human pose into local transforms for one avatar's skeleton.
 * HumanPoseToSkeleton drives the work: it places the root and goals in the avatar's space, folds
 * the muscles of missing bones into their neighbours, writes the bones, measures the resulting
 * body frame and re-seats the hips against it. The solving steps look bones up through
 * HumanBoneNode, so an absent bone is a negative node to skip or replace. The caller's local and
 * global poses are working state that successive steps overwrite, so the order of those steps
 * matters.
 */
#include "Runtime/AnimationEvaluation/HumanRetarget.h"

#include "Runtime/AnimationEvaluation/MuscleSpace.h"

#include <cmath>

namespace vudarav
{
namespace humanretarget_detail
{
using namespace human;

// The muscles of each body bone's x, y and z axes (-1: not driven).
const int8_t kBoneMuscles[kLastBone][3] = {
    { -1, -1, -1 }, // Hips
    { 23, 22, 21 }, { 31, 30, 29 }, // upper legs
    { 25, -1, 24 }, { 33, -1, 32 }, // lower legs
    { -1, 27, 26 }, { -1, 35, 34 }, // feet
    { 2, 1, 0 },    { 5, 4, 3 },    { 8, 7, 6 }, // spine, chest, upper chest
    { 11, 10, 9 },  { 14, 13, 12 }, // neck, head
    { -1, 38, 37 }, { -1, 47, 46 }, // shoulders
    { 41, 40, 39 }, { 50, 49, 48 }, // upper arms
    { 43, -1, 42 }, { 52, -1, 51 }, // lower arms
    { -1, 45, 44 }, { -1, 54, 53 }, // hands
    { -1, -1, 28 }, { -1, -1, 36 }, // toes
    { -1, 16, 15 }, { -1, 18, 17 }, // eyes
    { -1, 20, 19 },                 // jaw
};

// The parents of the bones the translation DoF move, in the DoF's order (spine, chest, upper
// chest, neck, both upper legs, both shoulders).
const int32_t kTDoFParents[kLastTDoF] = { kHips, kSpine, kChest, kUpperChest, kHips, kHips, kUpperChest, kUpperChest };

// IsUsableHuman refuses a human lacking one of these, because code such as ComputeBodyRotation
// reads them with no substitute. Chest, upper chest, neck and shoulders are not listed: the centre
// and muscle steps have fallbacks for them.
const int32_t kRequiredBones[] = { kHips,     kLeftUpperLeg, kRightUpperLeg, kLeftLowerLeg, kRightLowerLeg, kLeftFoot,     kRightFoot,
                                   kSpine,    kHead,         kLeftUpperArm,  kRightUpperArm, kLeftLowerArm, kRightLowerArm, kLeftHand,
                                   kRightHand };

// The pose's own count is checked too, since it may hold fewer nodes than the skeleton. The origin
// returned for a missing bone looks like a real position, so callers test Has first where a bone
// is optional.
float4 P(const Human& human, const SkeletonPose& global, int32_t bone)
{
    const int32_t node = HumanBoneNode(human, bone);
    return node >= 0 && uint32_t(node) < global.m_Count ? xyz0(global.m_X[node].t) : float4(0.0f, 0.0f, 0.0f, 0.0f);
}
bool Has(const Human& human, int32_t bone) { return HumanBoneNode(human, bone) >= 0; }

// Adds to the target's own value and clears the source, so a second pass over the same pose moves
// nothing more.
void Move(float* m, int from, int to)
{
    m[to] += m[from];
    m[from] = 0.0f;
}

// Null means the node has no axes, which callers must handle. The node itself is not range-checked
// here, so pass one that HumanBoneNode returned.
const Axes* RetargetAxesOfNode(const Skeleton& skeleton, int32_t node)
{
    const int32_t id = skeleton.m_Node[node].m_AxesId;
    return id >= 0 && uint32_t(id) < skeleton.m_AxesCount ? &skeleton.m_AxesArray[id] : nullptr;
}

// goal := avatarX ∘ (goal with its translation scaled).
void PlaceInAvatar(xform& x, const xform& avatarX, float scale)
{
    // Scaling comes first so that the avatar's own placement is not scaled. With scale 1.2, a
    // translation of (0, 1, 0) under an unrotated, unit-scale avatar at (5, 0, 0) ends at (5, 1.2,
    // 0).
    x.t = x.t * scale;
    x = mul(avatarX, x);
}
} // namespace humanretarget_detail

using namespace humanretarget_detail;

int32_t HumanBoneNode(const Human& human, int32_t bone)
{
    if (bone < 0 || bone >= kLastBone || human.m_Skeleton.IsNull())
        return -1;
    const int32_t node = human.m_HumanBoneIndex[bone];
    return node >= 0 && uint32_t(node) < human.m_Skeleton->m_Count ? node : -1;
}

// Run this before the solvers, which dereference the skeleton and default pose without testing
// them. The two counts must agree because the default pose is what HumanPoseToSkeleton copies into
// the local pose.
bool IsUsableHuman(const Human& human)
{
    if (human.m_Skeleton.IsNull() || human.m_SkeletonPose.IsNull() || !IsValidSkeleton(*human.m_Skeleton))
        return false;
    const uint32_t count = human.m_Skeleton->m_Count;
    if (count == 0 || human.m_SkeletonPose->m_Count != count)
        return false;
    // Exactly -1 marks an absent bone; anything lower is rejected along with indices past the end.
    for (int32_t b = 0; b < kLastBone; ++b)
        if (human.m_HumanBoneIndex[b] < -1 || human.m_HumanBoneIndex[b] >= int32_t(count))
            return false;
    for (int32_t b : kRequiredBones)
        if (human.m_HumanBoneIndex[b] < 0)
            return false;
    // A hand is optional, but one that is present must have every finger node in range or marked
    // -1.
    for (const OffsetPtr<Hand>* hand : { &human.m_LeftHand, &human.m_RightHand })
        if (!hand->IsNull())
            for (int32_t node : (*hand)->m_HandBoneIndex)
                if (node < -1 || node >= int32_t(count))
                    return false;
    return true;
}

// Takes the middle of the segment from a bone to the next joint, or the mean of several joints for
// the hips and torso. Each set of weights sums to one, up to rounding, so the result moves with
// the body. The Has tests keep a missing optional joint, which would read as the origin, from
// dragging the centre towards it. Bones without a case, such as the head and hands, use their own
// position.
float4 ComputeBoneCentre(const Human& h, const SkeletonPose& g, int32_t bone)
{
    const float third = 0.33333334f;
    switch (bone)
    {
        case kHips:
            return (P(h, g, kLeftUpperLeg) + P(h, g, kRightUpperLeg) + P(h, g, kSpine)) * third;
        case kLeftUpperLeg:
            return (P(h, g, kLeftUpperLeg) + P(h, g, kLeftLowerLeg)) * 0.5f;
        case kRightUpperLeg:
            return (P(h, g, kRightUpperLeg) + P(h, g, kRightLowerLeg)) * 0.5f;
        case kLeftLowerLeg:
            return (P(h, g, kLeftLowerLeg) + P(h, g, kLeftFoot)) * 0.5f;
        case kRightLowerLeg:
            return (P(h, g, kRightLowerLeg) + P(h, g, kRightFoot)) * 0.5f;
        case kSpine:
            if (Has(h, kChest))
                return (P(h, g, kSpine) + P(h, g, kChest)) * 0.5f;
            // Without a chest the segment reaches up to the arms. With the spine at height 1.0 and
            // both upper arms at 1.5, the centre is 0.1 + 1.35 = 1.45.
            return P(h, g, kSpine) * 0.1f + (P(h, g, kLeftUpperArm) + P(h, g, kRightUpperArm)) * 0.45f;
        case kChest:
            if (Has(h, kUpperChest))
                return (P(h, g, kChest) + P(h, g, kUpperChest)) * 0.5f;
            if (Has(h, kNeck) && Has(h, kLeftShoulder) && Has(h, kRightShoulder))
                return (P(h, g, kChest) + P(h, g, kNeck) + P(h, g, kLeftShoulder) + P(h, g, kRightShoulder)) * 0.25f;
            return (P(h, g, kChest) + P(h, g, kLeftUpperArm) + P(h, g, kRightUpperArm)) * third;
        case kUpperChest:
            if (Has(h, kNeck) && Has(h, kLeftShoulder) && Has(h, kRightShoulder))
                return (P(h, g, kUpperChest) + P(h, g, kNeck) + P(h, g, kLeftShoulder) + P(h, g, kRightShoulder)) * 0.25f;
            return (P(h, g, kUpperChest) + P(h, g, kLeftUpperArm) + P(h, g, kRightUpperArm)) * third;
        case kNeck:
            return (P(h, g, kNeck) + P(h, g, kHead)) * 0.5f;
        case kLeftShoulder:
            return (P(h, g, kLeftShoulder) + P(h, g, kLeftUpperArm)) * 0.5f;
        case kRightShoulder:
            return (P(h, g, kRightShoulder) + P(h, g, kRightUpperArm)) * 0.5f;
        case kLeftUpperArm:
            return (P(h, g, kLeftUpperArm) + P(h, g, kLeftLowerArm)) * 0.5f;
        case kRightUpperArm:
            return (P(h, g, kRightUpperArm) + P(h, g, kRightLowerArm)) * 0.5f;
        case kLeftLowerArm:
            return (P(h, g, kLeftLowerArm) + P(h, g, kLeftHand)) * 0.5f;
        case kRightLowerArm:
            return (P(h, g, kRightLowerArm) + P(h, g, kRightHand)) * 0.5f;
        default:
            return P(h, g, bone);
    }
}

// Each branch derives the quaternion component that is large for that matrix and divides the
// others by it, which avoids dividing by a value near zero. For a half turn about x the diagonal
// is 1, -1, -1, the trace is -1, and the second branch gives s = 4 and q = (1, 0, 0, 0). The final
// normalisation absorbs columns that are not of unit length.
float4 QuaternionFromColumns(const float4& x, const float4& y, const float4& z)
{
    // m(row, column): column 0 is x.
    const float m00 = x.x, m10 = x.y, m20 = x.z;
    const float m01 = y.x, m11 = y.y, m21 = y.z;
    const float m02 = z.x, m12 = z.y, m22 = z.z;
    const float trace = m00 + m11 + m22;
    float4 q;
    if (trace > 0.0f)
    {
        const float s = std::sqrt(trace + 1.0f) * 2.0f;
        q = float4((m21 - m12) / s, (m02 - m20) / s, (m10 - m01) / s, 0.25f * s);
    }
    else if (m00 > m11 && m00 > m22)
    {
        const float s = std::sqrt(1.0f + m00 - m11 - m22) * 2.0f;
        q = float4(0.25f * s, (m01 + m10) / s, (m02 + m20) / s, (m21 - m12) / s);
    }
    else if (m11 > m22)
    {
        const float s = std::sqrt(1.0f + m11 - m00 - m22) * 2.0f;
        q = float4((m01 + m10) / s, 0.25f * s, (m12 + m21) / s, (m02 - m20) / s);
    }
    else
    {
        const float s = std::sqrt(1.0f + m22 - m00 - m11) * 2.0f;
        q = float4((m02 + m20) / s, (m12 + m21) / s, 0.25f * s, (m10 - m01) / s);
    }
    return normalize(q);
}

// Builds a frame whose y runs exactly from the hips' midpoint to the shoulders' midpoint. The
// sideways direction is only approximate and gets squared up against it.
float4 ComputeBodyRotation(const Human& h, const SkeletonPose& g)
{
    const float4 hips = (P(h, g, kLeftUpperLeg) + P(h, g, kRightUpperLeg)) * 0.5f;
    const float4 shoulders = (P(h, g, kLeftUpperArm) + P(h, g, kRightUpperArm)) * 0.5f;
    const float4 up = normalize3(shoulders - hips);
    // The spans are added before normalising, so the wider one counts for more: shoulders 0.4
    // apart weigh twice as much as hips 0.2 apart.
    const float4 right = normalize3((P(h, g, kRightUpperLeg) - P(h, g, kLeftUpperLeg)) + (P(h, g, kRightUpperArm) - P(h, g, kLeftUpperArm)));
    const float4 z = cross(right, up);
    // This is the sideways direction with its part along up removed. It and z shrink by the same
    // factor when right leans towards up, which QuaternionFromColumns tolerates.
    const float4 x = cross(up, z);
    const float4 q = QuaternionFromColumns(x, up, z);
    // Taking the human's root rotation off on the right makes a body posed exactly at that
    // rotation come out as identity.
    return normalize(qmul(q, conj(h.m_RootX.q)));
}

xform ComputeBodyX(const Human& h, const SkeletonPose& g)
{
    float4 sum(0.0f, 0.0f, 0.0f, 0.0f);
    float mass = 0.0f;
    for (int32_t b = 0; b < kLastBone; ++b)
        if (Has(h, b))
        {
            sum += ComputeBoneCentre(h, g, b) * h.m_HumanBoneMass[b];
            mass += h.m_HumanBoneMass[b];
        }
    xform body;
    // Dividing by the mass of the bones present keeps the centre right when optional bones are
    // missing. A zero total skips the division.
    body.t = mass != 0.0f ? sum * (1.0f / mass) : sum;
    body.q = ComputeBodyRotation(h, g);
    body.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    return body;
}

// Hands the muscles of absent bones to neighbours on the same axis, so the movement is not lost.
// It edits the pose in place, so give it a copy, as HumanPoseToSkeleton does.
void AdjustMusclesForMissingBones(const Human& h, HumanPose& pose)
{
    float* m = pose.m_DoFArray;
    if (!Has(h, kNeck))
    {
        Move(m, 9, 12);
        Move(m, 10, 13);
        Move(m, 11, 14);
    }
    // This must come before the chest test, so that with both bones missing the motion passes
    // through the chest to the spine. With upper chest 0.4, chest 0.2 and spine 0.1, the chest
    // becomes 0.4 and then the spine 0.5.
    if (!Has(h, kUpperChest))
    {
        for (int i = 0; i < 3; ++i)
        {
            m[3 + i] += 0.5f * m[6 + i];
            m[6 + i] = 0.0f;
        }
    }
    if (!Has(h, kChest))
    {
        Move(m, 3, 0);
        Move(m, 4, 1);
        Move(m, 5, 2);
    }
    if (!Has(h, kLeftShoulder))
    {
        // Only a fraction carries over to the upper arm: a shoulder value of 0.4 in muscle 37 adds
        // 0.06 to muscle 39.
        m[39] += 0.15f * m[37];
        m[40] += 0.28125f * m[38];
        m[37] = m[38] = 0.0f;
    }
    if (!Has(h, kRightShoulder))
    {
        m[48] += 0.15f * m[46];
        m[49] += 0.28125f * m[47];
        m[46] = m[47] = 0.0f;
    }
}

// Starts at bone 1, so the hips' transform is left alone; HumanPoseToSkeleton relies on this when
// it calls a second time. Nodes with no muscles keep what the local pose already holds, so fill it
// first.
void MusclesToSkeleton(const Human& h, const HumanPose& pose, SkeletonPose& local)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    for (int32_t b = 1; b < kLastBone; ++b)
    {
        const int32_t node = HumanBoneNode(h, b);
        if (node < 0)
            continue;
        float4 values(0.0f, 0.0f, 0.0f, 0.0f);
        for (int axis = 0; axis < 3; ++axis)
            if (kBoneMuscles[b][axis] >= 0)
                values[axis] = pose.m_DoFArray[kBoneMuscles[b][axis]];
        SetMuscleValues(skeleton, local, values, node);
    }
    const struct
    {
        bool has;
        const OffsetPtr<Hand>* hand;
        const HandPose* pose;
    } hands[2] = { { h.m_HasLeftHand, &h.m_LeftHand, &pose.m_LeftHandPose }, { h.m_HasRightHand, &h.m_RightHand, &pose.m_RightHandPose } };
    for (const auto& side : hands)
    {
        if (!side.has || side.hand->IsNull())
            continue;
        for (int finger = 0; finger < 5; ++finger)
            for (int phalanx = 0; phalanx < 3; ++phalanx)
            {
                // Hand nodes are stored three to a finger but muscles four, as the first phalanx
                // takes two. Finger 1, phalanx 2 reads node slot 5 and muscle 4 + 3 = 7.
                const int32_t node = (*side.hand)->m_HandBoneIndex[3 * finger + phalanx];
                if (node < 0 || uint32_t(node) >= skeleton.m_Count)
                    continue;
                const float* dof = side.pose->m_DoFArray + 4 * finger;
                const float4 values = phalanx == 0 ? float4(0.0f, dof[1], dof[0], 0.0f)
                                                   : float4(0.0f, 0.0f, dof[phalanx + 1], 0.0f);
                SetMuscleValues(skeleton, local, values, node);
            }
    }
}

// Shifts each bone in its parent bone's axes frame, then converts the result back to a local
// transform. The global pose is scratch here: entries are overwritten as the loop goes, so it does
// not describe the finished pose afterwards.
void ApplyTranslationDoF(const Human& h, const HumanPose& pose, SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    for (int i = 0; i < kLastTDoF; ++i)
    {
        const int32_t a = HumanBoneNode(h, GetTDoFBone(i));
        const int32_t b = HumanBoneNode(h, kTDoFParents[i]);
        if (a < 0 || b < 0)
            continue;
        const int32_t parent = skeleton.m_Node[b].m_ParentId;
        // Only the transform of a relative to b matters, so the chain is rebuilt from b's local
        // transform with the node above it reset, whatever the global pose held before.
        if (parent >= 0)
            global.m_X[parent] = xform();
        global.m_X[b] = local.m_X[b];
        SkeletonPoseComputeGlobal(skeleton, local, global, a, b);
        const Axes* axes = RetargetAxesOfNode(skeleton, b);
        const float4 frame = normalize(qmul(global.m_X[b].q, axes != nullptr ? axes->m_PostQ : QuaternionIdentity()));
        const float4 offset = rotate(frame, global.m_X[b].s * (pose.m_TDoFArray[i] * h.m_Scale));
        global.m_X[a].t += xyz0(offset);
        SkeletonPoseComputeLocal(skeleton, global, local, a, a);
    }
}

// Solves the hips from source, then, if second is given, writes its muscles over the bones. Only
// the local pose holds the result: the global pose is computed before the hips and root are set,
// so recompute it before reading positions.
void HumanPoseToSkeleton(const Human& h, const HumanPose& source, const HumanPose* second, const xform& avatarX, HumanPose& output,
                         SkeletonPose& local, SkeletonPose& global)
{
    const Skeleton& skeleton = *h.m_Skeleton;
    HumanPoseCopy(output, source, false);
    PlaceInAvatar(output.m_RootX, avatarX, h.m_Scale);
    const HumanPose& goals = second != nullptr ? *second : source;
    for (int g = 0; g < kLastGoal; ++g)
    {
        xform x = goals.m_GoalArray[g].m_X;
        PlaceInAvatar(x, avatarX, h.m_Scale);
        if (g == kLeftFootGoal || g == kRightFootGoal)
        {
            const int32_t foot = HumanBoneNode(h, g == kLeftFootGoal ? kLeftFoot : kRightFoot);
            const Axes* axes = foot >= 0 ? RetargetAxesOfNode(skeleton, foot) : nullptr;
            const float length = axes != nullptr ? axes->m_Length : 0.0f;
            // Moves the foot goal back along its own x axis by the foot's axes length. This
            // follows the placement, so the length is not multiplied by the human's scale: length
            // 0.1 with unit x scale and no rotation shifts x by -0.1.
            x.t += xyz0(rotate(x.q, float4(-x.s.x * length, 0.0f, 0.0f, 0.0f)));
        }
        output.m_GoalArray[g].m_X = x;
    }
    SkeletonPoseCopy(*h.m_SkeletonPose, local);
    AdjustMusclesForMissingBones(h, output);
    MusclesToSkeleton(h, output, local);
    SkeletonPoseComputeGlobal(skeleton, local, global);
    const xform body = ComputeBodyX(h, global);
    if (const int32_t hips = HumanBoneNode(h, kHips); hips >= 0)
    {
        const float4 inverse = conj(body.q);
        const xform& g = global.m_X[hips];
        // Re-expresses the hips relative to the body frame, so that a root written above them
        // becomes the body's position. With the body at height 1.0 and the hips at 0.9, unrotated,
        // the hips get -0.1; under a root at 1.2 they sit at 1.1 and the body at 1.2.
        local.m_X[hips] = xform(rotate(inverse, g.t - body.t), qmul(inverse, g.q), g.s);
    }
    if (second != nullptr)
    {
        HumanPoseCopy(output, *second, true);
        AdjustMusclesForMissingBones(h, output);
        MusclesToSkeleton(h, output, local);
    }
    if (h.m_HasTDoF)
        ApplyTranslationDoF(h, output, local, global);
    // Written last because the body frame had to be measured under the default root.
    local.m_X[0] = output.m_RootX;
}
} // namespace vudarav
