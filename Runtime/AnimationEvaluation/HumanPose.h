// The humanoid animation record in muscle space: HumanPose (root, look-at, four limb goals,
// two hand poses, 55 muscles and 8 translation degrees of freedom) with its 70-bit mask,
// the fixed tables that go with it (goal bones and rotation offsets, translation bones, the
// trait names) and the arithmetic on whole poses: clear, copy, mask, add, subtract, weight,
// accumulate, layer blending and mirroring. Plain records and pure functions; any thread.
#pragma once

#include "Runtime/AnimationEvaluation/Human.h"

namespace vudarav
{
namespace human
{
constexpr int kLastDoF = 55;
constexpr int kLastHandDoF = 20;
constexpr int kLastTDoF = 8;
constexpr int kLastGoal = 4;
constexpr int kLeftFootGoal = 0;
constexpr int kRightFootGoal = 1;
constexpr int kLeftHandGoal = 2;
constexpr int kRightHandGoal = 3;
// Bits of a HumanPoseMask.
constexpr int kMaskRootIndex = 0;
constexpr int kMaskDoFStartIndex = 1;
constexpr int kMaskGoalStartIndex = 56;
constexpr int kMaskLeftHand = 60;
constexpr int kMaskRightHand = 61;
constexpr int kMaskTDoFStartIndex = 62;
constexpr int kMaskBitCount = 70;
// Per goal: the goal bone and the limb's top, middle and end bones.
struct GoalBones
{
    int32_t goal, top, middle, end;
};
const GoalBones& GetGoalBones(int goal);
} // namespace human

struct HumanGoal
{
    xform m_X;
    float m_WeightT = 0.0f;
    float m_WeightR = 0.0f;
    float4 m_HintT = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float m_HintWeightT = 0.0f;

    static const char* GetTypeString() { return "HumanGoal"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_WeightT, "m_WeightT");
        t.Transfer(m_WeightR, "m_WeightR");
        t.TransferFloat3(m_HintT, "m_HintT");
        t.Transfer(m_HintWeightT, "m_HintWeightT");
    }
};

struct HandPose
{
    xform m_GrabX;
    float m_DoFArray[human::kLastHandDoF] = {};
    float m_Override = 0.0f;
    float m_CloseOpen = 0.0f;
    float m_InOut = 0.0f;
    float m_Grab = 0.0f;

    static const char* GetTypeString() { return "HandPose"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_GrabX, "m_GrabX");
        t.TransferStaticArray(m_DoFArray, "m_DoFArray");
        t.Transfer(m_Override, "m_Override");
        t.Transfer(m_CloseOpen, "m_CloseOpen");
        t.Transfer(m_InOut, "m_InOut");
        t.Transfer(m_Grab, "m_Grab");
    }
};

struct HumanPose
{
    xform m_RootX;
    float4 m_LookAtPosition = float4(0.0f, 0.0f, 0.0f, 0.0f);
    float4 m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    HumanGoal m_GoalArray[human::kLastGoal];
    HandPose m_LeftHandPose;
    HandPose m_RightHandPose;
    float m_DoFArray[human::kLastDoF] = {};
    float4 m_TDoFArray[human::kLastTDoF];

    static const char* GetTypeString() { return "HumanPose"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        t.TransferFloat3(m_LookAtPosition, "m_LookAtPosition");
        t.Transfer(m_LookAtWeight, "m_LookAtWeight");
        t.TransferStaticArray(m_GoalArray, "m_GoalArray");
        t.Transfer(m_LeftHandPose, "m_LeftHandPose");
        t.Transfer(m_RightHandPose, "m_RightHandPose");
        t.TransferStaticArray(m_DoFArray, "m_DoFArray");
        t.TransferStaticFloat3Array(m_TDoFArray, "m_TDoFArray");
    }
};

// Bit n is bit n mod 32 of word n div 32.
struct HumanPoseMask
{
    uint32_t word0 = 0;
    uint32_t word1 = 0;
    uint32_t word2 = 0;

    bool Test(int bit) const { return ((&word0)[bit >> 5] >> (bit & 31)) & 1u; }
    void Set(int bit, bool value)
    {
        uint32_t& word = (&word0)[bit >> 5];
        const uint32_t flag = 1u << (bit & 31);
        word = value ? (word | flag) : (word & ~flag);
    }
    bool operator==(const HumanPoseMask& other) const { return word0 == other.word0 && word1 == other.word1 && word2 == other.word2; }

    static const char* GetTypeString() { return "HumanPoseMask"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(word0, "word0");
        t.Transfer(word1, "word1");
        t.Transfer(word2, "word2");
    }
};

HumanPoseMask FullHumanPoseMask();
inline bool HumanPoseMaskHasLeftFootGoal(const HumanPoseMask& mask) { return mask.Test(human::kMaskGoalStartIndex + human::kLeftFootGoal); }
inline bool HumanPoseMaskHasRightFootGoal(const HumanPoseMask& mask) { return mask.Test(human::kMaskGoalStartIndex + human::kRightFootGoal); }
const float4& GetGoalRotationOffset(int goal);
int32_t GetTDoFBone(int index);

// The trait name table: fingers, phalanges, finger muscles, bones, muscles.
const char* GetFingerName(int index);
const char* GetPhalanxName(int index);
const char* GetFingerMuscleName(int index);
const char* GetBoneName(int index);
const char* GetMuscleName(int index);

void HumanPoseClear(HumanPose& pose);
void HumanPoseZero(HumanPose& pose);
void HumanPoseCopy(HumanPose& destination, const HumanPose& source, bool musclesOnly);
void HumanPoseMaskedCopy(HumanPose& destination, const HumanPose& source, const HumanPoseMask& mask);
void HumanPoseApplyMask(HumanPose& pose, const HumanPoseMask& mask);
void HumanPoseAdd(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void HumanPoseSub(HumanPose& destination, const HumanPose& a, const HumanPose& b);
void HumanPoseWeight(HumanPose& destination, const HumanPose& source, float weight);
void HumanPoseAccumulate(HumanPose& destination, const HumanPose& source, float weight);
void HumanPoseCompleteAccumulation(HumanPose& pose, float totalWeight);
void HumanPoseBlendLayer(HumanPose& destination, const HumanPose& layer, const HumanPoseMask& mask, float weight);
void HumanPoseAddLayer(HumanPose& destination, const HumanPose& layer, const HumanPoseMask& mask, float weight);
void HumanPoseMirror(HumanPose& pose);
// One goal's transform mirrored left to right as the pose mirror does it: t × (−1, 1, 1), q × (1,
// −1, −1, 1), then turned half about y (feet) or z (hands) so the goal keeps its bone's frame.
// The transform is the mirror image of the goal's opposite, which the caller exchanges.
xform MirrorGoalX(const xform& x, int goal);
} // namespace vudarav
