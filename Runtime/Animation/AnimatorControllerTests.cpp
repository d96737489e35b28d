/*
 * Checks that an AnimatorController survives being stored and read back, copes with data that
 * lacks fields or repeats names, finds behaviours by state and layer, and keeps its links to clips
 * and users until it is destroyed. The fixture's Compiled() supplies a filled controller, and
 * StoredController supplies hand-made stored data for the layout reads. The storage tests write a
 * controller to bytes, read them into a second controller and compare what it writes with the
 * first bytes. The binding tests call AwakeAfterLoad before they ask for curve bindings.
 */
#include "Runtime/Animation/AnimatorController.h"

#include "Runtime/Animation/Testing/AnimationAssetTestSupport.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace animationtest;

namespace animatorcontrollertests
{
// A stored controller: the fields a test gives, under the class's name and version.
struct StoredController
{
    core::string m_Name = core::string("Stored");
    dynamic_array<NameHashEntry> m_TOS = dynamic_array<NameHashEntry>(kMemTempAlloc);
    // Decides whether the flag is part of the stored layout at all; it is not stored itself. Data
    // without the field is a different case from a field that holds false.
    bool hasFlag = false;
    bool m_MultiThreadedStateMachine = false;
    static constexpr int kSerializeVersion = 5;
    static const char* GetTypeString() { return "AnimatorController"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.TransferSTLStyleArray(m_TOS, "m_TOS", "map");
        if (hasFlag)
            transfer.Transfer(m_MultiThreadedStateMachine, "m_MultiThreadedStateMachine");
    }
};

NameHashEntry Name(uint32_t hash, const char* text)
{
    return NameHashEntry{ hash, core::string(text) };
}

class AnimatorControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModel(); }

    // A controller holding a compiled constant of two states and a parameter.
    AnimatorController* Compiled()
    {
        // The controller comes back without AwakeAfterLoad having been called; tests that need
        // clip links or curve bindings call it themselves after filling the clip list.
        AnimatorController* controller = m_Objects.Make<AnimatorController>();
        controller->SetName("Door");
        vudarav::animtest::MachineDesc machine;
        machine.states = { vudarav::animtest::StateDesc{}, vudarav::animtest::StateDesc{} };
        machine.states[1].nameID = 40;
        // The parameter's ID 0x1234 is also the hash named "Open" below, which lets a test match
        // the constant against the name table. The constant is built with the controller's own
        // blob allocator, so whatever the assigned struct goes on pointing at comes from the
        // controller's memory and not from a temporary.
        vudarav::ControllerConstant* made = vudarav::animtest::MakeController(machine, { { 0x1234, vudarav::kTriggerType } }, controller->GetBlobAllocator());
        controller->GetOrCreateControllerConstant() = *made;
        controller->SetControllerSize(2048);
        controller->SetNameOfHash(0x1234, "Open");
        controller->SetNameOfHash(40, "Opened");
        return controller;
    }

    ObjectScope m_Objects;
};

TEST_F(AnimatorControllerTest, AControllerRoundTripsThroughTheStreamedAndSafeReads)
{
    AnimatorController* controller = Compiled();
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    StateRangePair range;
    range.first = StateKey{ 42, 0 };
    range.second = StateRange{ 0, 1 };
    controller->GetBehaviourDescription().m_StateMachineBehaviourRanges.push_back(range);
    controller->GetBehaviourDescription().m_StateMachineBehaviourIndices.push_back(0);
    // True is what a controller keeps when the data has no flag, so false is the value that shows
    // the field was really read.
    controller->SetMultiThreadedStateMachine(false);
    const dynamic_array<uint8_t> data = animationtest::WriteStreamed(*controller);

    for (bool safe : { false, true })
    {
        SCOPED_TRACE(safe ? "safe" : "streamed");
        AnimatorController* back = m_Objects.Make<AnimatorController>();
        if (safe)
            ReadSafeFromObject(*back, *controller);
        else
        {
            dynamic_array<uint8_t> copy(kMemTempAlloc);
            copy.assign(data.begin(), data.end());
            ASSERT_TRUE(ReadStreamed(*back, copy));
        }
        const vudarav::ControllerConstant* constant = back->GetControllerConstant();
        // The ASSERT checks stand before the lines that dereference or index what they check, so a
        // failed read ends the test with a message and not a crash.
        ASSERT_NE(constant, nullptr);
        ASSERT_EQ(constant->m_StateMachineCount, 1u);
        EXPECT_EQ(constant->m_StateMachineArray[0]->m_StateCount, 2u);
        EXPECT_EQ(constant->m_StateMachineArray[0]->m_StateConstantArray[1]->m_NameID, 40u);
        ASSERT_FALSE(constant->m_Values.IsNull());
        EXPECT_EQ(constant->m_Values->m_ValueArray[0].m_ID, 0x1234u);
        EXPECT_EQ(back->StringFromHash(0x1234), core::string("Open"));
        EXPECT_EQ(back->GetControllerSize(), 2048u);
        ASSERT_EQ(back->GetClipList().size(), 1u);
        EXPECT_EQ(back->GetClipList()[0].GetInstanceID(), clip->GetInstanceID());
        EXPECT_FALSE(back->IsMultiThreadedStateMachine());
        EXPECT_EQ(back->GetStateMachineBehaviourVectorDescription().m_StateMachineBehaviourRanges.size(), 1u);
        EXPECT_STREQ(back->GetName(), "Door");
        // Writing the copy again covers the fields that no line above looks at. The size has to
        // match first, because memcmp reads data.size() bytes from both arrays.
        const dynamic_array<uint8_t> again = animationtest::WriteStreamed(*back);
        ASSERT_EQ(again.size(), data.size());
        EXPECT_EQ(std::memcmp(again.data(), data.data(), data.size()), 0);
    }
}

TEST_F(AnimatorControllerTest, StoredDataWithoutFieldsOrWithDuplicateNames)
{
    struct Case
    {
        const char* name;
        // The checks are void lambdas because ASSERT macros return from the function they stand
        // in. A failed ASSERT therefore ends its own case, and the loop below goes on with the
        // next.
        std::function<void()> check;
    };
    const Case cases[] = {
        { "data without m_Controller gives an empty constant",
          [&] {
              StoredController stored;
              AnimatorController* controller = m_Objects.Make<AnimatorController>();
              ReadSafeFromLayout(*controller, stored);
              // The constant exists here although nothing was stored for it, with zero counts and
              // null value pointers. A controller that has read no data has a null constant
              // instead, as the last test checks.
              const vudarav::ControllerConstant* constant = controller->GetControllerConstant();
              ASSERT_NE(constant, nullptr);
              EXPECT_EQ(constant->m_LayerCount, 0u);
              EXPECT_EQ(constant->m_StateMachineCount, 0u);
              EXPECT_TRUE(constant->m_Values.IsNull());
              EXPECT_TRUE(constant->m_DefaultValues.IsNull());
              EXPECT_STREQ(controller->GetName(), "Stored");
          } },
        { "a key stored twice keeps its first text; a missing hash names nothing",
          [&] {
              StoredController stored;
              // Hash 5 comes twice with 3 in between. The read has to drop "second", which leaves
              // two of the three entries, and the table then starts with 3 because it is ordered
              // by hash.
              stored.m_TOS.push_back(Name(5, "first"));
              stored.m_TOS.push_back(Name(3, "three"));
              stored.m_TOS.push_back(Name(5, "second"));
              AnimatorController* controller = m_Objects.Make<AnimatorController>();
              ReadSafeFromLayout(*controller, stored);
              EXPECT_EQ(controller->StringFromHash(5), core::string("first"));
              EXPECT_EQ(controller->StringFromHash(3), core::string("three"));
              EXPECT_EQ(controller->StringFromHash(4), core::string());
              ASSERT_EQ(controller->GetNameTable().size(), 2u);
              EXPECT_EQ(controller->GetNameTable()[0].first, 3u); // written back in ascending order
          } },
        { "data without the multithreading flag keeps true; a stored false is read",
          [&] {
              StoredController stored;
              AnimatorController* controller = m_Objects.Make<AnimatorController>();
              ReadSafeFromLayout(*controller, stored);
              EXPECT_TRUE(controller->IsMultiThreadedStateMachine());
              stored.hasFlag = true;
              AnimatorController* flagged = m_Objects.Make<AnimatorController>();
              ReadSafeFromLayout(*flagged, stored);
              EXPECT_FALSE(flagged->IsMultiThreadedStateMachine());
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST_F(AnimatorControllerTest, BehaviourRangesKeepTheirOrderAndStayInsideTheIndexList)
{
    AnimatorController* controller = Compiled();
    StateMachineBehaviourVectorDescription& description = controller->GetBehaviourDescription();
    auto add = [&](uint32_t state, int32_t layer, uint32_t start, uint32_t count) {
        StateRangePair pair;
        pair.first = StateKey{ state, layer };
        pair.second = StateRange{ start, count };
        description.m_StateMachineBehaviourRanges.push_back(pair);
    };
    // The keys go in as (0x90000000, 0), (10, 1), (10, -1), the exact reverse of their sorted
    // order, in which the state is compared first and the layer second.
    add(0x90000000u, 0, 0, 2); // above every signed state ID: sorts last as unsigned
    add(10, 1, 2, 5);          // passes the end of the index list
    add(10, -1, 1, 1);
    // The range of (10, 1) starts at 2 with count 5 and so asks for positions 2 to 6, of which
    // only position 2 exists. It holds 7, which is no valid index among the two behaviours the
    // lookups below pass as the count, so nothing is left.
    for (uint32_t index : { 0u, 1u, 7u })
        description.m_StateMachineBehaviourIndices.push_back(index);
    const dynamic_array<uint8_t> data = animationtest::WriteStreamed(*controller);
    AnimatorController* back = m_Objects.Make<AnimatorController>();
    dynamic_array<uint8_t> copy(kMemTempAlloc);
    copy.assign(data.begin(), data.end());
    ASSERT_TRUE(ReadStreamed(*back, copy));
    const StateMachineBehaviourVectorDescription& read = back->GetStateMachineBehaviourVectorDescription();
    ASSERT_EQ(read.m_StateMachineBehaviourRanges.size(), 3u);
    EXPECT_EQ(read.m_StateMachineBehaviourRanges[0].first.m_StateID, 0x90000000u); // stored order kept
    EXPECT_FALSE(read.AreRangesSorted());

    struct Case
    {
        uint32_t state;
        int32_t layer;
        std::vector<uint32_t> behaviours;
    };
    const Case cases[] = {
        { 0x90000000u, 0, { 0, 1 } },
        { 10, 1, {} },   // the range is cut to the list; index 7 is past the two behaviours
        { 10, -1, { 1 } },
        { 10, 0, {} },   // no such key
    };
    for (bool sorted : { false, true })
    {
        // The sorting is done on a copy, because back is written out again at the end and must
        // still hold the stored order.
        StateMachineBehaviourVectorDescription lookup = read;
        if (sorted)
        {
            std::sort(lookup.m_StateMachineBehaviourRanges.begin(), lookup.m_StateMachineBehaviourRanges.end(),
                      [](const StateRangePair& a, const StateRangePair& b) { return a.first < b.first; });
            lookup.UpdateRangesSorted();
            EXPECT_TRUE(lookup.AreRangesSorted());
            EXPECT_EQ(lookup.m_StateMachineBehaviourRanges[0].first.m_LayerIndex, -1); // signed layers
        }
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.state << "/" << c.layer << (sorted ? " sorted" : " unsorted"));
            dynamic_array<uint32_t> found(kMemTempAlloc);
            lookup.CollectBehaviourIndices(c.state, c.layer, 2, found);
            EXPECT_EQ(std::vector<uint32_t>(found.begin(), found.end()), c.behaviours);
        }
    }
    // The cut is only in the lookup: the data is written back as it was stored.
    const dynamic_array<uint8_t> again = animationtest::WriteStreamed(*back);
    ASSERT_EQ(again.size(), data.size());
    EXPECT_EQ(std::memcmp(again.data(), data.data(), data.size()), 0);
}

TEST_F(AnimatorControllerTest, ClipsAndUsersFollowTheControllersLife)
{
    AnimatorController* controller = Compiled();
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    // The list holds the same clip twice and one ID that resolves to nothing. Links are counted
    // per entry that resolves, giving 2, while the animation set's clip count covers the
    // unresolved entry as well, giving 3.
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
    controller->GetAnimationClips().push_back(PPtr<AnimationClip>(123456)); // no such clip
    controller->AwakeAfterLoad(0);
    EXPECT_EQ(clip->GetUserList().Count(), 2u); // listed twice, linked twice
    AnimationSetBindings* bindings = controller->GetControllerCurveBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->m_AnimationSet->m_ClipCount, 3u);

    // A changed clip drops the bindings and tells the controller's users.
    AnimationUserProbe* probe = m_Objects.Make<AnimationUserProbe>();
    // The probe is a user of the controller, not of the clip, so it hears of the renamed clip only
    // by way of the controller.
    controller->GetUserList().LinkMutual(probe->m_Users);
    clip->SetName("Renamed");
    EXPECT_EQ(probe->modifiedController, 2); // once for each of the clip's two links
    ASSERT_NE(controller->GetControllerCurveBindings(), nullptr); // built again on demand

    // Destruction tells the users while they are still linked, then cuts every link.
    size_t linksDuringMessage = 0;
    // The link count is taken inside the handler. Afterwards it is 0 whichever came first, and
    // could not show that the message arrived before the unlinking.
    probe->onMessage = [&](AnimationUserProbe& p) { linksDuringMessage = p.m_Users.Count(); };
    m_Objects.Destroy(controller);
    EXPECT_EQ(probe->modifiedController, 3);
    EXPECT_EQ(linksDuringMessage, 1u);
    EXPECT_EQ(probe->m_Users.Count(), 0u);
    EXPECT_EQ(clip->GetUserList().Count(), 0u);
}

TEST_F(AnimatorControllerTest, AControllerWithoutClipsStillGetsItsBindings)
{
    AnimatorController* controller = Compiled();
    controller->AwakeAfterLoad(0);
    // An empty clip list still yields a bindings object, with zero counts; null is expected only
    // further down, for a controller that has no constant.
    AnimationSetBindings* bindings = controller->GetControllerCurveBindings();
    ASSERT_NE(bindings, nullptr);
    EXPECT_EQ(bindings->m_AnimationSet->m_ClipCount, 0u);
    EXPECT_EQ(bindings->m_TransformBindingCount, 0u);

    // Without a constant nothing is built.
    AnimatorController* empty = m_Objects.Make<AnimatorController>();
    empty->AwakeAfterLoad(0);
    EXPECT_EQ(empty->GetControllerConstant(), nullptr);
    EXPECT_EQ(empty->GetControllerCurveBindings(), nullptr);
}
} // namespace animatorcontrollertests
