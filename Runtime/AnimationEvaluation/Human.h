// The humanoid description: Human (its skeleton and reference pose, the skeleton node of each
// of the 25 body bones and 15 bones per hand, bone masses, handles, colliders and the solver's
// twist, stretch and feet-spacing values), Hand, Handle and Collider, with their defaults and
// their field lists for every back end, including the repair of version 1 bone tables.
// Plain records; any thread once built.
#pragma once

#include "Runtime/AnimationEvaluation/Skeleton.h"

namespace vudarav
{
namespace human
{
// Each value is a fixed slot in the bone, mass and collider tables of Human, which are stored by
// position. Inserting or reordering a name therefore changes what saved tables mean; kUpperChest,
// slot 9, needs InsertUpperChestBone for that reason. kLastBone is the table length, 25.
enum Bone : int32_t
{
    kHips = 0,
    kLeftUpperLeg,
    kRightUpperLeg,
    kLeftLowerLeg,
    kRightLowerLeg,
    kLeftFoot,
    kRightFoot,
    kSpine,
    kChest,
    kUpperChest,
    kNeck,
    kHead,
    kLeftShoulder,
    kRightShoulder,
    kLeftUpperArm,
    kRightUpperArm,
    kLeftLowerArm,
    kRightLowerArm,
    kLeftHand,
    kRightHand,
    kLeftToes,
    kRightToes,
    kLeftEye,
    kRightEye,
    kJaw,
    kLastBone
};
constexpr int kHandBoneCount = 15;
} // namespace human

// Node index for each of one hand's 15 bones, -1 until one is assigned.
struct Hand
{
    int32_t m_HandBoneIndex[human::kHandBoneCount];

    Hand()
    {
        for (int32_t& index : m_HandBoneIndex)
            index = -1;
    }
    static const char* GetTypeString() { return "Hand"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferStaticArray(m_HandBoneIndex, "m_HandBoneIndex");
    }
};
static_assert(sizeof(Hand) == 60 && alignof(Hand) == 4, "hand bone table");

// Both numbers start at 0xFFFFFFFF rather than 0, because 0 is a valid human bone index (the
// hips).
struct Handle
{
    xform m_X;
    uint32_t m_ParentHumanIndex = 0xFFFFFFFFu;
    uint32_t m_ID = 0xFFFFFFFFu;

    static const char* GetTypeString() { return "Handle"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_ParentHumanIndex, "m_ParentHumanIndex");
        t.Transfer(m_ID, "m_ID");
    }
};
// The members take 56 bytes; the 16-byte alignment of xform rounds that up to 64.
static_assert(sizeof(Handle) == 64, "handle");

// The 48-byte xform and eight four-byte fields fill the 80 bytes without padding, so one more
// field would grow the record by 16. Only x has a lower limit of its own.
struct Collider
{
    xform m_X;
    uint32_t m_Type = 1;
    uint32_t m_XMotionType = 0;
    uint32_t m_YMotionType = 0;
    uint32_t m_ZMotionType = 0;
    float m_MinLimitX = 0.0f;
    float m_MaxLimitX = 0.0f;
    float m_MaxLimitY = 0.0f;
    float m_MaxLimitZ = 0.0f;

    static const char* GetTypeString() { return "Collider"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_X, "m_X");
        t.Transfer(m_Type, "m_Type");
        t.Transfer(m_XMotionType, "m_XMotionType");
        t.Transfer(m_YMotionType, "m_YMotionType");
        t.Transfer(m_ZMotionType, "m_ZMotionType");
        t.Transfer(m_MinLimitX, "m_MinLimitX");
        t.Transfer(m_MaxLimitX, "m_MaxLimitX");
        t.Transfer(m_MaxLimitY, "m_MaxLimitY");
        t.Transfer(m_MaxLimitZ, "m_MaxLimitZ");
    }
};
static_assert(sizeof(Collider) == 80, "collider");

// Each body bone's default mass divided by the sum of them all.
float GetDefaultHumanBoneMass(int bone);

// The counts belong to the array declared right after them and are transferred together with it.
struct Human
{
    xform m_RootX;
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Hand> m_LeftHand;
    OffsetPtr<Hand> m_RightHand;
    uint32_t m_HandlesCount = 0;
    OffsetPtr<Handle> m_Handles;
    uint32_t m_ColliderCount = 0;
    OffsetPtr<Collider> m_ColliderArray;
    // Skeleton node of each body bone. -1 means the human lacks that bone, and the solvers skip
    // work that depends on it.
    int32_t m_HumanBoneIndex[human::kLastBone];
    float m_HumanBoneMass[human::kLastBone];
    int32_t m_ColliderIndex[human::kLastBone];
    float m_Scale = 1.0f;
    // Share of its own twist that a bone keeps, the rest going to its child: m_ArmTwist is for the
    // upper arm, m_ForeArmTwist for the lower arm, m_UpperLegTwist for the upper leg and
    // m_LegTwist for the lower leg. 1 leaves the twist where it is, 0 hands all of it on.
    float m_ArmTwist = 0.5f;
    float m_ForeArmTwist = 0.5f;
    float m_UpperLegTwist = 0.5f;
    float m_LegTwist = 0.5f;
    // Multiplied by the goal's weight before the limb is stretched: a goal of weight 0.5 passes on
    // 0.025.
    float m_ArmStretch = 0.05f;
    float m_LegStretch = 0.05f;
    float m_FeetSpacing = 0.0f;
    bool m_HasLeftHand = false;
    bool m_HasRightHand = false;
    bool m_HasTDoF = false;

    Human();

    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "Human"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        t.Transfer(m_Skeleton, "m_Skeleton");
        t.Transfer(m_SkeletonPose, "m_SkeletonPose");
        t.Transfer(m_LeftHand, "m_LeftHand");
        t.Transfer(m_RightHand, "m_RightHand");
        t.TransferArray(m_HandlesCount, m_Handles, "m_Handles");
        t.TransferArray(m_ColliderCount, m_ColliderArray, "m_ColliderArray");
        // The number of entries found in the stored data is kept, because the repair at the end
        // depends on it.
        const int32_t storedBones = t.TransferStaticArray(m_HumanBoneIndex, "m_HumanBoneIndex");
        t.TransferStaticArray(m_HumanBoneMass, "m_HumanBoneMass");
        t.TransferStaticArray(m_ColliderIndex, "m_ColliderIndex");
        t.Transfer(m_Scale, "m_Scale");
        t.Transfer(m_ArmTwist, "m_ArmTwist");
        t.Transfer(m_ForeArmTwist, "m_ForeArmTwist");
        t.Transfer(m_UpperLegTwist, "m_UpperLegTwist");
        t.Transfer(m_LegTwist, "m_LegTwist");
        t.Transfer(m_ArmStretch, "m_ArmStretch");
        t.Transfer(m_LegStretch, "m_LegStretch");
        t.Transfer(m_FeetSpacing, "m_FeetSpacing");
        t.Transfer(m_HasLeftHand, "m_HasLeftHand");
        t.Transfer(m_HasRightHand, "m_HasRightHand");
        t.Transfer(m_HasTDoF, "m_HasTDoF");
        t.Align();
        // Both conditions must hold: a table that already has 25 entries contains the upper chest
        // slot, and shifting it again would push the neck and everything after it one slot too
        // far. A negative count also skips the repair.
        if (t.StoredVersionAtMost(1) && storedBones >= 0 && storedBones <= 24)
            InsertUpperChestBone();
    }

    // Version 1 tables lacked the "UpperChest" slot: entries 9-23 move to 10-24.
    void InsertUpperChestBone();
};
// The root, pointers and counts take 112 bytes, the three 25-entry tables 300, the eight floats 32
// and the flags 3, which alignment rounds up from 447.
static_assert(sizeof(Human) == 448 && alignof(Human) == 16, "human description");
} // namespace vudarav
