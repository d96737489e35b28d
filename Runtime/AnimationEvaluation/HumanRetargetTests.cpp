// The body frame of a human: its centre of mass from the bones' segment centres and masses,
// and its rotation from the hips and shoulders.
#include "Runtime/AnimationEvaluation/HumanRetarget.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace vudarav::humanretargettests
{
using namespace animtest;
using namespace human;

void ExpectSameRotation(const float4& actual, const float4& expected)
{
    EXPECT_NEAR(std::fabs(dot(actual, expected)), 1.0f, 1e-5f) << actual.x << " " << actual.y << " " << actual.z << " " << actual.w;
}

// A human whose 25 bones are nodes 1-25 under a root, with a global pose that puts each bone
// at a position of its own; the legs and arms stand upright with the right side along +x.
struct Body
{
    explicit Body(memory::Allocator& allocator)
    {
        std::vector<NodeDesc> nodes{ NodeDesc{ -1, 1 } };
        for (int32_t b = 0; b < kLastBone; ++b)
            nodes.push_back(NodeDesc{ 0, uint32_t(b + 2) });
        skeleton = MakeSkeleton(nodes, 0, allocator);
        global = CreateSkeletonPose(*skeleton, allocator);
        human = New<Human>(allocator);
        human->m_Skeleton.Set(skeleton);
        for (int32_t b = 0; b < kLastBone; ++b)
        {
            human->m_HumanBoneIndex[b] = b + 1;
            human->m_HumanBoneMass[b] = 0.0f;
            Place(b, float4(0.01f * float(b), 0.1f * float(b), 0.02f * float(b % 5), 0.0f));
        }
        Place(kLeftUpperLeg, float4(-0.1f, 1.0f, 0.0f, 0.0f));
        Place(kRightUpperLeg, float4(0.1f, 1.0f, 0.0f, 0.0f));
        Place(kLeftUpperArm, float4(-0.2f, 1.5f, 0.0f, 0.0f));
        Place(kRightUpperArm, float4(0.2f, 1.5f, 0.0f, 0.0f));
    }
    void Place(int32_t bone, const float4& position) { global->m_X[bone + 1] = xform(position, QuaternionIdentity(), float4(1, 1, 1, 1)); }
    float4 P(int32_t bone) const { return xyz0(global->m_X[bone + 1].t); }

    Skeleton* skeleton;
    SkeletonPose* global;
    Human* human;
};

// Each case weighs one or two bones (every other mass 0) with some bones missing, so the
// centre of mass is the weighted segment centre the bone's row of the table gives.
TEST(HumanBodyFrame, TheCentreOfMassWeighsEachBonesSegmentCentre)
{
    struct Case
    {
        const char* name;
        std::vector<int32_t> missing;
        std::vector<std::pair<int32_t, float>> masses;
        float4 (*expected)(const Body&);
    };
    const Case cases[] = {
        { "hips: both upper legs and the spine", {}, { { kHips, 1.0f } },
          [](const Body& b) { return (b.P(kLeftUpperLeg) + b.P(kRightUpperLeg) + b.P(kSpine)) * 0.33333334f; } },
        { "a lower leg: halfway to its foot", {}, { { kLeftLowerLeg, 1.0f } },
          [](const Body& b) { return (b.P(kLeftLowerLeg) + b.P(kLeftFoot)) * 0.5f; } },
        { "spine with a chest", {}, { { kSpine, 1.0f } }, [](const Body& b) { return (b.P(kSpine) + b.P(kChest)) * 0.5f; } },
        { "spine without a chest", { kChest }, { { kSpine, 1.0f } },
          [](const Body& b) { return b.P(kSpine) * 0.1f + (b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * 0.45f; } },
        { "chest with an upper chest", {}, { { kChest, 1.0f } }, [](const Body& b) { return (b.P(kChest) + b.P(kUpperChest)) * 0.5f; } },
        { "chest without an upper chest: neck and shoulders", { kUpperChest }, { { kChest, 1.0f } },
          [](const Body& b) { return (b.P(kChest) + b.P(kNeck) + b.P(kLeftShoulder) + b.P(kRightShoulder)) * 0.25f; } },
        { "chest without an upper chest or a neck: the upper arms", { kUpperChest, kNeck }, { { kChest, 1.0f } },
          [](const Body& b) { return (b.P(kChest) + b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * 0.33333334f; } },
        { "upper chest with a neck and shoulders", {}, { { kUpperChest, 1.0f } },
          [](const Body& b) { return (b.P(kUpperChest) + b.P(kNeck) + b.P(kLeftShoulder) + b.P(kRightShoulder)) * 0.25f; } },
        { "upper chest without a neck", { kNeck }, { { kUpperChest, 1.0f } },
          [](const Body& b) { return (b.P(kUpperChest) + b.P(kLeftUpperArm) + b.P(kRightUpperArm)) * 0.33333334f; } },
        { "a shoulder: halfway to its upper arm", {}, { { kRightShoulder, 1.0f } },
          [](const Body& b) { return (b.P(kRightShoulder) + b.P(kRightUpperArm)) * 0.5f; } },
        { "the head stands for itself", {}, { { kHead, 1.0f } }, [](const Body& b) { return b.P(kHead); } },
        { "masses 1 and 3 divide by their sum", {}, { { kHead, 1.0f }, { kLeftHand, 3.0f } },
          [](const Body& b) { return (b.P(kHead) + b.P(kLeftHand) * 3.0f) * 0.25f; } },
        { "a missing bone's mass does not count", { kJaw }, { { kNeck, 2.0f }, { kJaw, 5.0f } },
          [](const Body& b) { return (b.P(kNeck) + b.P(kHead)) * 0.5f; } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory::ChainedAllocator allocator(1 << 14);
        Body body(allocator);
        for (int32_t bone : c.missing)
            body.human->m_HumanBoneIndex[bone] = -1;
        for (const auto& [bone, mass] : c.masses)
            body.human->m_HumanBoneMass[bone] = mass;
        const xform x = ComputeBodyX(*body.human, *body.global);
        const float4 expected = c.expected(body);
        for (int i = 0; i < 3; ++i)
            EXPECT_NEAR(x.t[i], expected[i], 1e-5f) << "lane " << i;
        EXPECT_EQ(x.s, float4(1, 1, 1, 1));
    }
}

// Upright hips and shoulders with the right side along +x make no turn; the whole body turned
// turns the frame with it; the human's own root rotation is taken off on the right.
TEST(HumanBodyFrame, TheBodyTurnsAsTheHipsAndShouldersFace)
{
    const float4 quarterAboutY(0.0f, std::sqrt(0.5f), 0.0f, std::sqrt(0.5f));
    const float4 tilt = normalize(float4(0.2f, -0.1f, 0.3f, 0.9f));
    struct Case
    {
        const char* name;
        float4 bodyTurn;
        float4 rootRotation;
        float4 expected;
    };
    const Case cases[] = {
        { "upright", QuaternionIdentity(), QuaternionIdentity(), QuaternionIdentity() },
        { "turned a quarter about y", quarterAboutY, QuaternionIdentity(), quarterAboutY },
        { "tilted", tilt, QuaternionIdentity(), tilt },
        { "upright under a root rotation", QuaternionIdentity(), tilt, conj(tilt) },
        { "turned under a root rotation", quarterAboutY, tilt, normalize(qmul(quarterAboutY, conj(tilt))) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        memory::ChainedAllocator allocator(1 << 14);
        Body body(allocator);
        for (int32_t b = 0; b < kLastBone; ++b)
            body.Place(b, rotate(c.bodyTurn, body.P(b)));
        body.human->m_RootX.q = c.rootRotation;
        ExpectSameRotation(ComputeBodyRotation(*body.human, *body.global), c.expected);
        ExpectSameRotation(ComputeBodyX(*body.human, *body.global).q, c.expected);
    }
}
} // namespace vudarav::humanretargettests
