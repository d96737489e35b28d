// Avatars, avatar masks and the animator's recording.
#include "Runtime/Animation/Avatar.h"

#include "Runtime/Animation/AvatarPlayback.h"
#include "Runtime/Animation/Testing/AnimationAssetTestSupport.h"
#include "Runtime/AnimationEvaluation/AvatarEvaluation.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

using namespace animationtest;

namespace avatartests
{
// An avatar mask as older files stored it: the element list "elements" of "path" and "weight".
struct StoredOldElement
{
    core::string path;
    float weight = 0.0f;
    // Reports the present type's name, since the field renames are registered under it; that is
    // how path and weight are found for m_Path and m_Weight.
    static const char* GetTypeString() { return "TransformMaskElement"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Align();
        transfer.Transfer(weight, "weight");
    }
};

struct StoredOldMask
{
    core::string m_Name = core::string("Upper Body");
    dynamic_array<uint32_t> m_Mask = dynamic_array<uint32_t>(kMemTempAlloc);
    dynamic_array<StoredOldElement> elements = dynamic_array<StoredOldElement>(kMemTempAlloc);
    static constexpr int kSerializeVersion = 1;
    // The rename from elements to m_Elements is registered under AvatarMask, so the old layout
    // must carry that name.
    static const char* GetTypeString() { return "AvatarMask"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Align();
        transfer.Transfer(m_Mask, "m_Mask");
        transfer.Transfer(elements, "elements");
    }
};
} // namespace avatartests

using namespace avatartests;

// The older names read into today's fields.
TEST(AvatarMask, AMaskStoredAsElementsPathAndWeightLoads)
{
    ObjectScope scope;
    AvatarMask* mask = scope.Make<AvatarMask>();
    StoredOldMask old;
    // Three entries rather than the default 13, so the size check below shows that the stored
    // array replaced the defaults.
    for (uint32_t bit : { 1u, 0u, 1u })
        old.m_Mask.push_back(bit);
    StoredOldElement hips;
    hips.path = "Hips";
    hips.weight = 1.0f;
    StoredOldElement arm;
    arm.path = "Hips/Spine/LeftArm";
    arm.weight = 0.25f;
    old.elements.push_back(hips);
    old.elements.push_back(arm);
    // The read goes by the old struct's field names, so elements, path and weight reach their
    // members only through the renames.
    ReadSafeFromLayout(*mask, old);
    EXPECT_STREQ(mask->GetName(), "Upper Body");
    EXPECT_EQ(mask->GetMask().size(), 3u);
    ASSERT_EQ(mask->GetElements().size(), 2u);
    EXPECT_EQ(mask->GetElements()[0].m_Path, core::string("Hips"));
    EXPECT_EQ(mask->GetElements()[0].m_Weight, 1.0f);
    EXPECT_EQ(mask->GetElements()[1].m_Path, core::string("Hips/Spine/LeftArm"));
    EXPECT_EQ(mask->GetElements()[1].m_Weight, 0.25f);
}

// An avatar's constant survives a streamed round trip; reading it again replaces it.
TEST(Avatar, AStreamedRoundTripKeepsItsSkeletonAndNames)
{
    ObjectScope scope;
    Avatar* avatar = scope.Make<Avatar>();
    avatar->SetName("Rig");
    vudarav::memory::ChainedAllocator& blob = avatar->GetBlobAllocator();
    // The source is built in the avatar's own blob allocator, so the data the copied constant
    // refers to lasts as long as the avatar.
    avatar->GetOrCreateAvatarConstant() = *vudarav::animtest::MakeGenericAvatar({ "A", "B" }, blob);
    avatar->SetAvatarSize(1);
    // The key is the CRC-32 of the whole path, the same value the skeleton holds as the node's id.
    avatar->SetNameOfHash(vudarav::ComputeCRC32("A/B"), "A/B");
    dynamic_array<uint8_t> data = animationtest::WriteStreamed(*avatar);
    Avatar* read = scope.Make<Avatar>();
    // The second pass reads into an avatar that already holds a constant and a name table, so both
    // must be replaced rather than added to.
    for (int pass = 0; pass < 2; ++pass)
    {
        SCOPED_TRACE(pass);
        ASSERT_TRUE(ReadStreamed(*read, data));
        read->AwakeAfterLoad(0);
        ASSERT_NE(read->GetAvatarConstant(), nullptr);
        const vudarav::Skeleton& skeleton = *read->GetAvatarConstant()->m_AvatarSkeleton;
        // Names A and B give three nodes, as node 0 is a root above them; node 2 is A/B and its
        // parent is node 1.
        ASSERT_EQ(skeleton.m_Count, 3u);
        EXPECT_EQ(skeleton.m_ID[2], vudarav::ComputeCRC32("A/B"));
        EXPECT_EQ(skeleton.m_Node[2].m_ParentId, 1);
        EXPECT_EQ(read->StringFromHash(vudarav::ComputeCRC32("A/B")), core::string("A/B"));
        EXPECT_STREQ(read->GetName(), "Rig");
    }
}

namespace avatartests
{
// Collects the live frames' times from oldest to newest, stepping as the playback itself does: in
// a ring of 3 with first 2 and last 1 it visits slots 2, 0 and 1.
std::vector<float> Times(const AvatarPlayback& playback)
{
    std::vector<float> times;
    // With nothing recorded the first index is -1, which must not reach the frame array.
    if (playback.GetFirst() == -1)
        return times;
    const int32_t limit = playback.GetFrameLimit();
    for (int32_t i = playback.GetFirst();; i = limit > 0 ? (i + 1) % limit : i + 1)
    {
        times.push_back(playback.GetFrames()[size_t(i)].time);
        if (i == playback.GetLast())
            break;
    }
    return times;
}
} // namespace avatartests

// Five frames 0.1 s apart: a ring of 3 keeps the last three, an unbounded recording all of them,
// no storage (-1) none with a warning; the seek picks the frame before the first later one, the
// oldest before all of them and the newest after.
TEST(AvatarPlayback, ARingKeepsItsLatestFramesAndSeeksAmongThem)
{
    // The captures fall at 0.0, 0.1, 0.2, 0.3 and 0.4. In the ring the fourth overwrites slot 0
    // and the fifth slot 1, which leaves 0.2, 0.3 and 0.4. With a limit of -1 each of the five is
    // refused and logs one warning.
    const struct
    {
        const char* name;
        int32_t limit;
        std::vector<float> kept;
        size_t warnings;
    } cases[] = {
        { "ring of 3", 3, { 0.2f, 0.3f, 0.4f }, 0 },
        { "unbounded", 0, { 0.0f, 0.1f, 0.2f, 0.3f, 0.4f }, 0 },
        { "no storage", -1, {}, 5 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        vudarav::memory::VudaravAllocator allocator(kMemTempAlloc);
        vudarav::AvatarMemory* memory = vudarav::CreateAvatarMemory(allocator);
        AvatarPlayback playback(kMemTempAlloc);
        playback.SetFrameLimit(c.limit);
        LogCapture log;
        for (int i = 0; i < 5; ++i)
            playback.CaptureFrame(*memory, nullptr, 0.1f);
        EXPECT_EQ(log.Count("Could not record Animator. Frame allocation has failed."), c.warnings);
        const std::vector<float> kept = Times(playback);
        ASSERT_EQ(kept.size(), c.kept.size());
        // The times are sums of float steps of 0.1, so they are compared with a tolerance.
        for (size_t i = 0; i < kept.size(); ++i)
            EXPECT_NEAR(kept[i], c.kept[i], 1e-5f);
        // An empty recording has no front or back for the seeks below to expect, so this case ends
        // once a search has found nothing.
        if (c.kept.empty())
        {
            EXPECT_EQ(playback.FindFrame(0.0f), nullptr);
            vudarav::DestroyAvatarMemory(memory, allocator);
            continue;
        }
        // Before all frames there is no earlier one, so the oldest is taken. For 0.25 the first
        // later frame is 0.3, so the one before it, 0.2, is found in the ring and the unbounded
        // recording alike. At 10 the walk runs to the last frame.
        const struct
        {
            float time;
            float found;
        } seeks[] = { { -1.0f, c.kept.front() }, { 0.25f, 0.2f }, { 10.0f, c.kept.back() } };
        for (const auto& seek : seeks)
        {
            SCOPED_TRACE(seek.time);
            const PlaybackFrame* frame = playback.FindFrame(seek.time);
            ASSERT_NE(frame, nullptr);
            EXPECT_NEAR(frame->time, seek.found, 1e-5f);
            // The seek has to move the cursor too, as the next capture would continue from it.
            EXPECT_NEAR(playback.GetCursorTime(), seek.found, 1e-5f);
        }
        playback.ReleaseFrames();
        vudarav::DestroyAvatarMemory(memory, allocator);
    }
}

// An unbounded recording that records after a seek writes the new frame to the slot after the
// cursor, so the newest frame (last, and the cursor) is the one just recorded and a seek past
// the end finds it; the frames after it are no longer reachable.
TEST(AvatarPlayback, AnUnboundedRecordingAfterASeekContinuesFromTheSoughtFrame)
{
    vudarav::memory::VudaravAllocator allocator(kMemTempAlloc);
    vudarav::AvatarMemory* memory = vudarav::CreateAvatarMemory(allocator);
    AvatarPlayback playback(kMemTempAlloc);
    playback.SetFrameLimit(0);
    for (int i = 0; i < 5; ++i)
        playback.CaptureFrame(*memory, nullptr, 0.1f);
    // The first frame later than 0.15 is the one at 0.2, so the seek settles on slot 1 at 0.1.
    ASSERT_NE(playback.FindFrame(0.15f), nullptr);
    EXPECT_NEAR(playback.GetCursorTime(), 0.1f, 1e-5f);
    // Writes slot 2 at 0.1 + 0.05 = 0.15, replacing the frame that stood at 0.2.
    playback.CaptureFrame(*memory, nullptr, 0.05f);
    EXPECT_EQ(playback.GetCursor(), 2);
    EXPECT_EQ(playback.GetLast(), 2);
    EXPECT_NEAR(playback.GetLastFrameTime(), 0.15f, 1e-5f);
    const std::vector<float> kept = avatartests::Times(playback);
    // Slots 3 and 4 still hold the frames at 0.3 and 0.4, but the walk ends at the last index, 2.
    ASSERT_EQ(kept.size(), 3u);
    EXPECT_NEAR(kept[2], 0.15f, 1e-5f);
    const PlaybackFrame* newest = playback.FindFrame(10.0f);
    ASSERT_NE(newest, nullptr);
    EXPECT_NEAR(newest->time, 0.15f, 1e-5f) << "the frame just recorded, not the older one at 0.4";
    playback.ReleaseFrames();
    vudarav::DestroyAvatarMemory(memory, allocator);
}

// What an animator may bind: broken skeletons, poses, name tables and index maps are refused.
TEST(AvatarData, AnAvatarWithIndicesOutsideItsSkeletonsIsNotUsable)
{
    // Each broken entry changes one thing in an otherwise usable avatar, and the two unchanged
    // ones show that a refusal comes from the change. The generic avatar has three nodes, 0 to 2,
    // so parent 2 for node 1 comes after its child, lengths of 2 and 1 fall short, and bone 3 is
    // one past the end.
    const struct
    {
        const char* name;
        bool human;
        std::function<void(vudarav::AvatarConstant&)> breakIt;
        bool usable;
    } cases[] = {
        { "a generic avatar", false, [](vudarav::AvatarConstant&) {}, true },
        { "the human rig", true, [](vudarav::AvatarConstant&) {}, true },
        { "a parent after its child", false, [](vudarav::AvatarConstant& a) { a.m_AvatarSkeleton->m_Node[1].m_ParentId = 2; }, false },
        { "a rest pose of another length", false, [](vudarav::AvatarConstant& a) { a.m_AvatarSkeletonPose->m_Count = 2; }, false },
        { "no default pose", false, [](vudarav::AvatarConstant& a) { a.m_DefaultPose.Set(nullptr); }, false },
        { "a name table of another length", false, [](vudarav::AvatarConstant& a) { a.m_SkeletonNameIDCount = 1; }, false },
        { "a root-motion bone past the skeleton", false, [](vudarav::AvatarConstant& a) { a.m_RootMotionBoneIndex = 3; }, false },
        { "a reverse map entry past the human", true, [](vudarav::AvatarConstant& a) { a.m_HumanSkeletonReverseIndexArray[3] = 99; }, false },
        { "a human map of another length", true, [](vudarav::AvatarConstant& a) { a.m_HumanSkeletonIndexCount = 3; }, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh avatar for each case keeps one case's damage out of the next.
        vudarav::memory::ChainedAllocator blob(1 << 16);
        vudarav::AvatarConstant* avatar =
            c.human ? vudarav::animtest::MakeHumanRig(blob).avatar : vudarav::animtest::MakeGenericAvatar({ "A", "B" }, blob);
        c.breakIt(*avatar);
        EXPECT_EQ(vudarav::IsUsableAvatar(*avatar), c.usable);
    }
}
