/*
 * Implements whole-pose operations by walking the same slots of one or two poses in a fixed order.
 * One helper visits the root and the goal transforms, another visits muscles and finger values
 * with an index and part number that ScalarOf uses to find the matching slot in a second pose;
 * translation degrees of freedom get their own loops. Look-at values, goal weights, hints and the
 * hand fields other than the finger array are left untouched throughout. Weighted sums need an
 * order of calls: HumanPoseZero once, HumanPoseAccumulate per input, then
 * HumanPoseCompleteAccumulation with the total weight.
 */
#include "Runtime/AnimationEvaluation/HumanPose.h"

#include <algorithm>
#include <utility>

namespace vudarav
{
namespace humanpose_detail
{
// The human trait name table: 5 fingers, 3 phalanges, 4 finger muscles, 25 bones, 55 muscles.
const char* const kTraitNames[92] = {
    "Thumb", "Index", "Middle", "Ring", "Little", "Proximal", "Intermediate", "Distal", "1 Stretched", "Spread", "2 Stretched",
    "3 Stretched", "Hips", "LeftUpperLeg", "RightUpperLeg", "LeftLowerLeg", "RightLowerLeg", "LeftFoot", "RightFoot", "Spine", "Chest",
    "UpperChest", "Neck", "Head", "LeftShoulder", "RightShoulder", "LeftUpperArm", "RightUpperArm", "LeftLowerArm", "RightLowerArm",
    "LeftHand", "RightHand", "LeftToes", "RightToes", "LeftEye", "RightEye", "Jaw", "Spine Front-Back", "Spine Left-Right",
    "Spine Twist Left-Right", "Chest Front-Back", "Chest Left-Right", "Chest Twist Left-Right", "UpperChest Front-Back",
    "UpperChest Left-Right", "UpperChest Twist Left-Right", "Neck Nod Down-Up", "Neck Tilt Left-Right", "Neck Turn Left-Right",
    "Head Nod Down-Up", "Head Tilt Left-Right", "Head Turn Left-Right", "Left Eye Down-Up", "Left Eye In-Out", "Right Eye Down-Up",
    "Right Eye In-Out", "Jaw Close", "Jaw Left-Right", "Left Upper Leg Front-Back", "Left Upper Leg In-Out", "Left Upper Leg Twist In-Out",
    "Left Lower Leg Stretch", "Left Lower Leg Twist In-Out", "Left Foot Up-Down", "Left Foot Twist In-Out", "Left Toes Up-Down",
    "Right Upper Leg Front-Back", "Right Upper Leg In-Out", "Right Upper Leg Twist In-Out", "Right Lower Leg Stretch",
    "Right Lower Leg Twist In-Out", "Right Foot Up-Down", "Right Foot Twist In-Out", "Right Toes Up-Down", "Left Shoulder Down-Up",
    "Left Shoulder Front-Back", "Left Arm Down-Up", "Left Arm Front-Back", "Left Arm Twist In-Out", "Left Forearm Stretch",
    "Left Forearm Twist In-Out", "Left Hand Down-Up", "Left Hand In-Out", "Right Shoulder Down-Up", "Right Shoulder Front-Back",
    "Right Arm Down-Up", "Right Arm Front-Back", "Right Arm Twist In-Out", "Right Forearm Stretch", "Right Forearm Twist In-Out",
    "Right Hand Down-Up", "Right Hand In-Out"};

// Rows follow the goal numbering 0 to 3: left foot, right foot, left hand, right hand. In each row
// the goal bone is also the end bone of its limb.
const human::GoalBones kGoalBones[human::kLastGoal] = {
    {human::kLeftFoot, human::kLeftUpperLeg, human::kLeftLowerLeg, human::kLeftFoot},
    {human::kRightFoot, human::kRightUpperLeg, human::kRightLowerLeg, human::kRightFoot},
    {human::kLeftHand, human::kLeftUpperArm, human::kLeftLowerArm, human::kLeftHand},
    {human::kRightHand, human::kRightUpperArm, human::kRightLowerArm, human::kRightHand}};

// Unit quaternions in x, y, z, w order, indexed by goal. The feet share one value, while the two
// hands differ.
const float4 kGoalRotationOffsets[human::kLastGoal] = {float4(0.5f, -0.5f, 0.5f, 0.5f), float4(0.5f, -0.5f, 0.5f, 0.5f),
                                                       float4(0.70710701f, 0.0f, 0.70710701f, 0.0f),
                                                       float4(0.0f, 0.70710701f, 0.0f, 0.70710701f)};

// The order matters to HumanPoseMirror, which exchanges entries 4 with 5 and 6 with 7 as left and
// right pairs; entries 0 to 3 lie on the body's centre line.
const int32_t kTDoFBones[human::kLastTDoF] = {human::kSpine, human::kChest, human::kUpperChest, human::kNeck,
                                              human::kLeftUpperLeg, human::kRightUpperLeg, human::kLeftShoulder, human::kRightShoulder};

// Mirroring: body muscles 9-20 (neck, head, eyes, jaw).
const float kHeadMirror[12] = {1, -1, -1, 1, -1, -1, 1, -1, 1, -1, 1, -1};

// Resets the transform alone, so the goal's weights and hint survive masking.
void ResetGoalX(HumanGoal& goal) { goal.m_X = xform(); }

template<class Operation>
void ForEachTransform(HumanPose& pose, Operation operation)
{
    operation(pose.m_RootX);
    for (HumanGoal& goal : pose.m_GoalArray)
        operation(goal.m_X);
}

// Part 0 is the body muscles, 1 the left hand, 2 the right hand. The operation receives the slot
// by reference, so it can read the old value as well as replace it.
template<class Operation>
void ForEachScalar(HumanPose& destination, Operation operation)
{
    for (int i = 0; i < human::kLastDoF; ++i)
        operation(destination.m_DoFArray[i], i, 0);
    for (int i = 0; i < human::kLastHandDoF; ++i)
    {
        operation(destination.m_LeftHandPose.m_DoFArray[i], i, 1);
        operation(destination.m_RightHandPose.m_DoFArray[i], i, 2);
    }
}

const float& ScalarOf(const HumanPose& pose, int index, int part)
{
    return part == 0 ? pose.m_DoFArray[index] : (part == 1 ? pose.m_LeftHandPose.m_DoFArray[index] : pose.m_RightHandPose.m_DoFArray[index]);
}

// Whether the mask lets a scalar of a part through: muscles one bit each, hands one bit per hand.
bool ScalarMasked(const HumanPoseMask& mask, int index, int part)
{
    // Muscle 54 lands on bit 55, just below the first goal bit at 56. For a hand the finger index
    // plays no part, so its 20 values pass or fail together.
    return part == 0 ? mask.Test(human::kMaskDoFStartIndex + index) : mask.Test(part == 1 ? human::kMaskLeftHand : human::kMaskRightHand);
}
} // namespace humanpose_detail

using namespace humanpose_detail;

// The goal indexes the table directly, so it must be 0 to 3. The reference points into constant
// data and stays valid for the whole program.
const human::GoalBones& human::GetGoalBones(int goal)
{
    return kGoalBones[goal];
}

HumanPoseMask FullHumanPoseMask()
{
    HumanPoseMask mask;
    mask.word0 = 0xFFFFFFFFu;
    mask.word1 = 0xFFFFFFFFu;
    // Two full words cover 64 of the 70 bits; 63 sets the remaining six, bits 64 to 69. Higher
    // bits stay clear, which matters because masks are compared word by word.
    mask.word2 = 63;
    return mask;
}

const float4& GetGoalRotationOffset(int goal)
{
    return kGoalRotationOffsets[goal];
}

int32_t GetTDoFBone(int index)
{
    return index >= 0 && index < human::kLastTDoF ? kTDoFBones[index] : -1;
}

// The five getters index consecutive blocks of one table, whose starts are running sums: 5, 5 + 3
// = 8, 8 + 4 = 12, 12 + 25 = 37. Indices must stay inside their block; muscle 54 reads entry 91,
// the last one.
const char* GetFingerName(int index) { return kTraitNames[index]; }
const char* GetPhalanxName(int index) { return kTraitNames[5 + index]; }
const char* GetFingerMuscleName(int index) { return kTraitNames[8 + index]; }
const char* GetBoneName(int index) { return kTraitNames[12 + index]; }
const char* GetMuscleName(int index) { return kTraitNames[37 + index]; }

// Gives the rest pose, with identity rotations, so the result can be blended into directly.
// HumanPoseZero is the one to use before accumulating.
void HumanPoseClear(HumanPose& pose)
{
    ForEachTransform(pose, [](xform& x) { x = xform(); });
    ForEachScalar(pose, [](float& value, int, int) { value = 0.0f; });
    for (float4& t : pose.m_TDoFArray)
        t = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

void HumanPoseZero(HumanPose& pose)
{
    ForEachTransform(pose, [](xform& x) {
        x.t = float4(0.0f, 0.0f, 0.0f, 0.0f);
        // Zero is not a valid rotation but the empty start of a sum; an identity here would pull
        // each accumulated result towards the rest pose. Scale is set to one because accumulation
        // never writes it.
        x.q = float4(0.0f, 0.0f, 0.0f, 0.0f);
        x.s = float4(1.0f, 1.0f, 1.0f, 1.0f);
    });
    ForEachScalar(pose, [](float& value, int, int) { value = 0.0f; });
    for (float4& t : pose.m_TDoFArray)
        t = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// With musclesOnly the finger values and translation degrees of freedom are still copied; just the
// root and goal transforms keep their old values.
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly)
{
    ForEachScalar(destination, [&](float& value, int index, int part) { value = ScalarOf(source, index, part); });
    for (int i = 0; i < human::kLastTDoF; ++i)
        destination.m_TDoFArray[i] = source.m_TDoFArray[i];
    if (musclesOnly)
        return;
    destination.m_RootX = source.m_RootX;
    for (int g = 0; g < human::kLastGoal; ++g)
        destination.m_GoalArray[g].m_X = source.m_GoalArray[g].m_X;
}

void HumanPoseMaskedCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask)
{
    // A shortcut with the same result as the tests below. A mask with extra bits set above 69
    // compares unequal and simply takes the longer path.
    if (mask == FullHumanPoseMask())
    {
        HumanPoseCopy(destination, source, false);
        return;
    }
    // Parts the mask leaves out are overwritten with the identity or zero, unlike in
    // HumanPoseBlendLayer, where they keep the destination's values.
    destination.m_RootX = mask.Test(human::kMaskRootIndex) ? source.m_RootX : xform();
    for (int g = 0; g < human::kLastGoal; ++g)
        destination.m_GoalArray[g].m_X = mask.Test(human::kMaskGoalStartIndex + g) ? source.m_GoalArray[g].m_X : xform();
    ForEachScalar(destination, [&](float& value, int index, int part) {
        value = ScalarMasked(mask, index, part) ? ScalarOf(source, index, part) : 0.0f;
    });
    for (int i = 0; i < human::kLastTDoF; ++i)
        destination.m_TDoFArray[i] = mask.Test(human::kMaskTDoFStartIndex + i) ? source.m_TDoFArray[i] : float4(0.0f, 0.0f, 0.0f, 0.0f);
}

// Has the same effect as a masked copy of the pose onto itself, writing just the parts whose bits
// are clear.
void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask)
{
    if (!mask.Test(human::kMaskRootIndex))
        pose.m_RootX = xform();
    for (int g = 0; g < human::kLastGoal; ++g)
        if (!mask.Test(human::kMaskGoalStartIndex + g))
            ResetGoalX(pose.m_GoalArray[g]);
    ForEachScalar(pose, [&](float& value, int index, int part) {
        if (!ScalarMasked(mask, index, part))
            value = 0.0f;
    });
    for (int i = 0; i < human::kLastTDoF; ++i)
        if (!mask.Test(human::kMaskTDoFStartIndex + i))
            pose.m_TDoFArray[i] = float4(0.0f, 0.0f, 0.0f, 0.0f);
}

void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    // Transforms compose rather than add, so the order of a and b matters: b acts in the frame of
    // a.
    destination.m_RootX = mul(a.m_RootX, b.m_RootX);
    for (int g = 0; g < human::kLastGoal; ++g)
        destination.m_GoalArray[g].m_X = mul(a.m_GoalArray[g].m_X, b.m_GoalArray[g].m_X);
    ForEachScalar(destination, [&](float& value, int index, int part) { value = ScalarOf(a, index, part) + ScalarOf(b, index, part); });
    for (int i = 0; i < human::kLastTDoF; ++i)
        destination.m_TDoFArray[i] = a.m_TDoFArray[i] + b.m_TDoFArray[i];
}

void HumanPoseSub(HumanPose& destination, const HumanPose& a, const HumanPose& b)
{
    // Computes inverse(b) times a, so the base must come first when restoring: HumanPoseAdd(b,
    // difference) gives b · inverse(b) · a = a. For a scalar, 0.3 - 0.1 = 0.2 and 0.1 + 0.2 = 0.3.
    destination.m_RootX = InvMulRigid(b.m_RootX, a.m_RootX);
    for (int g = 0; g < human::kLastGoal; ++g)
        destination.m_GoalArray[g].m_X = InvMulRigid(b.m_GoalArray[g].m_X, a.m_GoalArray[g].m_X);
    ForEachScalar(destination, [&](float& value, int index, int part) { value = ScalarOf(a, index, part) - ScalarOf(b, index, part); });
    for (int i = 0; i < human::kLastTDoF; ++i)
        destination.m_TDoFArray[i] = a.m_TDoFArray[i] - b.m_TDoFArray[i];
}

void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float weight)
{
    auto weighted = [weight](const xform& x) {
        // A rotation cannot be scaled by multiplying its quaternion, hence the helper; weight 0
        // must yield the identity. The source's scale is dropped in favour of one.
        return xform(x.t * weight, WeightedRotation(x.q, weight), float4(1.0f, 1.0f, 1.0f, 1.0f));
    };
    destination.m_RootX = weighted(source.m_RootX);
    for (int g = 0; g < human::kLastGoal; ++g)
        destination.m_GoalArray[g].m_X = weighted(source.m_GoalArray[g].m_X);
    ForEachScalar(destination, [&](float& value, int index, int part) { value = ScalarOf(source, index, part) * weight; });
    for (int i = 0; i < human::kLastTDoF; ++i)
        destination.m_TDoFArray[i] = source.m_TDoFArray[i] * weight;
}

void HumanPoseAccumulate(HumanPose& destination, const HumanPose& source, float weight)
{
    auto accumulate = [weight](xform& sum, const xform& x) {
        sum.t += x.t * weight;
        // q and -q describe the same rotation, so each input is first aligned with the sum so far;
        // opposite signs would otherwise cancel out. The sum is not unit length until
        // HumanPoseCompleteAccumulation normalises it.
        sum.q += AlignedToHemisphere(x.q, sum.q) * weight;
    };
    accumulate(destination.m_RootX, source.m_RootX);
    for (int g = 0; g < human::kLastGoal; ++g)
        accumulate(destination.m_GoalArray[g].m_X, source.m_GoalArray[g].m_X);
    ForEachScalar(destination, [&](float& value, int index, int part) { value += ScalarOf(source, index, part) * weight; });
    for (int i = 0; i < human::kLastTDoF; ++i)
        destination.m_TDoFArray[i] += source.m_TDoFArray[i] * weight;
}

void HumanPoseCompleteAccumulation(HumanPose& pose, float totalWeight)
{
    // Weight that no input supplied goes to the identity rotation. A total of 0.5 adds 0.5 to w, a
    // total of 1.2 adds nothing and leaves the normalising. Muscles and translations need no such
    // step, since their rest value is zero.
    const float missing = std::clamp(1.0f - totalWeight, 0.0f, 1.0f);
    const float4 fill(0.0f, 0.0f, 0.0f, missing);
    ForEachTransform(pose, [&](xform& x) { x.q = normalize(x.q + fill); });
}

void HumanPoseBlendLayer(HumanPose& destination, const HumanPose& layer, const HumanPoseMask& mask, float weight)
{
    // Written as a negated comparison so that a NaN weight also returns early, as zero and
    // negative weights do.
    if (!(weight > 0.0f))
        return;
    // From weight 1 up the layer replaces the destination exactly, without rounding and without
    // overshooting. Below that, a value of 0.2 and a layer value of 0.6 at weight 0.25 give 0.15 +
    // 0.15 = 0.3.
    const bool full = weight >= 1.0f;
    ForEachScalar(destination, [&](float& value, int index, int part) {
        if (ScalarMasked(mask, index, part))
            value = full ? ScalarOf(layer, index, part) : (1.0f - weight) * value + weight * ScalarOf(layer, index, part);
    });
    for (int i = 0; i < human::kLastTDoF; ++i)
        if (mask.Test(human::kMaskTDoFStartIndex + i))
            destination.m_TDoFArray[i] =
                full ? layer.m_TDoFArray[i] : destination.m_TDoFArray[i] * (1.0f - weight) + layer.m_TDoFArray[i] * weight;
    auto blend = [&](xform& x, const xform& l) {
        if (full)
        {
            x = l;
            return;
        }
        x.t = x.t + (l.t - x.t) * weight;
        x.s = x.s + (l.s - x.s) * weight;
        // Moves in a straight line towards the layer's rotation after sign alignment, then
        // normalises, because points between two unit quaternions are shorter than one.
        x.q = normalize(x.q + (AlignedToHemisphere(l.q, x.q) - x.q) * weight);
    };
    if (mask.Test(human::kMaskRootIndex))
        blend(destination.m_RootX, layer.m_RootX);
    for (int g = 0; g < human::kLastGoal; ++g)
        if (mask.Test(human::kMaskGoalStartIndex + g))
            blend(destination.m_GoalArray[g].m_X, layer.m_GoalArray[g].m_X);
}

// Weights above 1 are not capped here: 1.5 adds one and a half times the layer. The layer's scale
// is ignored and the destination's is kept.
void HumanPoseAddLayer(HumanPose& destination, const HumanPose& layer, const HumanPoseMask& mask, float weight)
{
    if (!(weight > 0.0f))
        return;
    ForEachScalar(destination, [&](float& value, int index, int part) {
        if (ScalarMasked(mask, index, part))
            value += weight * ScalarOf(layer, index, part);
    });
    for (int i = 0; i < human::kLastTDoF; ++i)
        if (mask.Test(human::kMaskTDoFStartIndex + i))
            destination.m_TDoFArray[i] += layer.m_TDoFArray[i] * weight;
    auto add = [&](xform& x, const xform& l) {
        // The offset is in the transform's own frame, so it is scaled and rotated before being
        // added: with scale 2 and no rotation, a layer offset of 1 at weight 0.5 moves by 1. This
        // must run before the next line changes x.q.
        x.t = x.t + rotate(x.q, l.t * weight * x.s);
        x.q = qmul(x.q, WeightedRotation(l.q, weight));
    };
    if (mask.Test(human::kMaskRootIndex))
        add(destination.m_RootX, layer.m_RootX);
    for (int g = 0; g < human::kLastGoal; ++g)
        if (mask.Test(human::kMaskGoalStartIndex + g))
            add(destination.m_GoalArray[g].m_X, layer.m_GoalArray[g].m_X);
}

void HumanPoseMirror(HumanPose& pose)
{
    float* dof = pose.m_DoFArray;
    // Spine, chest and upper chest have three muscles each. The first, front-back, is symmetric
    // and stays; left-right and twist change sign.
    for (int i = 0; i < 9; ++i)
        if (i % 3 != 0)
            dof[i] = -dof[i];
    for (int i = 0; i < 12; ++i)
        dof[9 + i] *= kHeadMirror[i];
    // Leg muscles 21 to 28 trade with 29 to 36, and below, arm muscles 37 to 45 with 46 to 54.
    // They keep their signs, being named relative to their own limb, such as In-Out.
    for (int i = 0; i < 8; ++i)
        std::swap(dof[21 + i], dof[29 + i]);
    for (int i = 0; i < 9; ++i)
        std::swap(dof[37 + i], dof[46 + i]);

    // Feet trade with feet and hands with hands, so index g still selects the right turn in
    // MirrorGoalX. Goal weights and hints stay on their side.
    std::swap(pose.m_GoalArray[0].m_X, pose.m_GoalArray[1].m_X);
    std::swap(pose.m_GoalArray[2].m_X, pose.m_GoalArray[3].m_X);
    const float4 mirrorT(-1.0f, 1.0f, 1.0f, 0.0f);
    // Reflecting x keeps rotation about x and reverses rotation about y and z: a turn of 30
    // degrees about y becomes -30.
    const float4 mirrorQ(1.0f, -1.0f, -1.0f, 1.0f);
    for (int g = 0; g < human::kLastGoal; ++g)
        pose.m_GoalArray[g].m_X = MirrorGoalX(pose.m_GoalArray[g].m_X, g);
    pose.m_RootX.t = pose.m_RootX.t * mirrorT;
    pose.m_RootX.q = pose.m_RootX.q * mirrorQ;

    std::swap(pose.m_LeftHandPose.m_DoFArray, pose.m_RightHandPose.m_DoFArray);
    for (float4& t : pose.m_TDoFArray)
        t = t * mirrorT;
    // The upper legs and then the shoulders trade places, following kTDoFBones; the centre-line
    // entries need just the sign change above.
    std::swap(pose.m_TDoFArray[4], pose.m_TDoFArray[5]);
    std::swap(pose.m_TDoFArray[6], pose.m_TDoFArray[7]);
}

xform MirrorGoalX(const xform& x, int goal)
{
    // Mirroring twice cancels the turn: the second pass flips the foot's (0, 1, 0, 0) to (0, -1,
    // 0, 0), and the product of the two is the identity.
    const float4 turn = goal < 2 ? float4(0.0f, 1.0f, 0.0f, 0.0f) : float4(0.0f, 0.0f, 1.0f, 0.0f);
    return xform(x.t * float4(-1.0f, 1.0f, 1.0f, 0.0f), normalize(qmul(x.q * float4(1.0f, -1.0f, -1.0f, 1.0f), turn)), x.s);
}
} // namespace vudarav
