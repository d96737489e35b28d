/*
 * Pins down how an override controller behaves over small hand-made assets: following stacks and
 * loops of overrides, applying pairs to clip lists, building bindings, passing changes on, storing
 * and remapping. The fixture's builders supply a compiled base controller, clips told apart by
 * their transform path, and overrides with given pairs. Overrides leave the builder without
 * AwakeAfterLoad, so a test that needs user links or the loading step must call it. Probes linked
 * as users count the change messages. The last test writes seed files and runs only on request.
 */
#include "Runtime/Animation/AnimatorOverrideController.h"

#include "Runtime/Animation/AnimatorController.h"
#include "Runtime/Animation/Testing/AnimationAssetTestSupport.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ControllerConstant.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"
#include "Runtime/Serialize/RemapPPtrTransfer.h"
#include "Runtime/Serialize/TypeTree.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

using namespace animationtest;

namespace animatoroverridecontrollertests
{
// Takes the ID held in each reference, so entries for a destroyed clip or for none at all still
// take part in the comparison.
std::vector<int32_t> IDs(const AnimationClipList& clips)
{
    std::vector<int32_t> ids;
    for (const PPtr<AnimationClip>& clip : clips)
        ids.push_back(clip.GetInstanceID());
    return ids;
}

class AnimatorOverrideControllerTest : public ::testing::Test
{
protected:
    void SetUp() override { EnsureObjectModel(); }

    // A controller with a compiled constant of one state and the given clips.
    AnimatorController* Base(const std::vector<AnimationClip*>& clips, const char* name = "Table")
    {
        AnimatorController* controller = m_Objects.Make<AnimatorController>();
        controller->SetName(name);
        vudarav::animtest::MachineDesc machine;
        // A single state and trigger are enough: the overrides are asked whether a constant exists
        // and which name a hash has, not what the machine does.
        machine.states = { vudarav::animtest::StateDesc{} };
        controller->GetOrCreateControllerConstant() =
            *vudarav::animtest::MakeController(machine, { { 0x77, vudarav::kTriggerType } }, controller->GetBlobAllocator());
        // The hash matches the trigger declared above; StringFromHash(0x77) on an override must
        // bring this name up from the base.
        controller->SetNameOfHash(0x77, "Deal");
        for (AnimationClip* clip : clips)
            controller->GetAnimationClips().push_back(PPtr<AnimationClip>(clip));
        // Called last, so the name, the constant and the clips are in place when the controller
        // loads.
        controller->AwakeAfterLoad(0);
        return controller;
    }

    // A clip animating the position of one transform path.
    AnimationClip* Clip(uint32_t path)
    {
        AnimationClip* clip = m_Objects.Make<AnimationClip>();
        vudarav::ClipMuscleConstant& muscle = clip->GetOrCreateMuscleClipConstant();
        // Three streamed curves back the one position binding added below, one for each axis.
        muscle.m_Clip.Set(vudarav::animtest::ClipBuilder(clip->GetBlobAllocator()).StreamedCurveCount(3).Build());
        clip->SetMuscleClipSize(1);
        GenericBinding binding;
        // The path is the clip's fingerprint: it comes back out of the built bindings, where the
        // binding test tells the clips apart by it.
        binding.path = path;
        binding.attribute = kBindTransformPosition;
        binding.typeID = kTransformClassID;
        clip->GetBindingConstant().genericBindings.push_back(binding);
        return clip;
    }

    AnimatorOverrideController* Override(RuntimeAnimatorController* base, std::vector<std::pair<AnimationClip*, AnimationClip*>> pairs = {},
                                         const char* name = "Override")
    {
        AnimatorOverrideController* controller = m_Objects.Make<AnimatorOverrideController>();
        controller->SetName(name);
        controller->SetController(PPtr<RuntimeAnimatorController>(base));
        // The pairs go in after SetController with no ClearCaches needed, as nothing has asked for
        // a clip list yet.
        for (const auto& pair : pairs)
            controller->GetClipOverridePairs().push_back(AnimationClipOverride{ PPtr<AnimationClip>(pair.first), PPtr<AnimationClip>(pair.second) });
        return controller;
    }

    ObjectScope m_Objects;
};

TEST_F(AnimatorOverrideControllerTest, ChainsLeadToTheFirstControllerThatIsNotAnOverride)
{
    AnimatorController* table = Base({});
    AnimatorOverrideController* one = Override(table, {}, "One");
    AnimatorOverrideController* two = Override(one, {}, "Two");
    AnimatorOverrideController* dangling = Override(nullptr, {}, "Dangling");
    dangling->SetController(PPtr<RuntimeAnimatorController>(987654)); // no such object
    AnimatorOverrideController* broken = Override(dangling, {}, "Broken");
    AnimatorOverrideController* self = Override(nullptr, {}, "Self");
    self->SetController(PPtr<RuntimeAnimatorController>(self));
    // A loop cannot be built in one go: LoopA starts without a base so that LoopB can name it, and
    // is then pointed at LoopB.
    AnimatorOverrideController* loopA = Override(nullptr, {}, "LoopA");
    AnimatorOverrideController* loopB = Override(loopA, {}, "LoopB");
    loopA->SetController(PPtr<RuntimeAnimatorController>(loopB));
    // Starts outside the loop it runs into. After one round the fast walker stands on LoopB and
    // the slow one on LoopA, after the second both stand on LoopB, so the loop is found although
    // IntoLoop is not on it.
    AnimatorOverrideController* intoLoop = Override(loopA, {}, "IntoLoop");

    struct Case
    {
        const char* name;
        RuntimeAnimatorController* controller;
        RuntimeAnimatorController* effective;
        const char* loopError; // the override the error names, when the chain loops
    };
    const Case cases[] = {
        { "no controller", nullptr, nullptr, nullptr },
        { "a controller is its own", table, table, nullptr },
        { "one override deep", one, table, nullptr },
        { "two overrides deep", two, table, nullptr },
        { "a reference that does not resolve", dangling, nullptr, nullptr },
        { "a missing link further down", broken, nullptr, nullptr },
        { "an override of itself", self, nullptr, "'Self'" },
        { "two overrides of each other", loopA, nullptr, "'LoopA'" },
        { "a chain that runs into a loop", intoLoop, nullptr, "'IntoLoop'" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LogCapture log;
        EXPECT_EQ(GetEffectiveController(c.controller), c.effective);
        // Counted before the calls further down. GetEffectiveController is the one that reports
        // the loop; GetBaseController, which those calls use, turns it into null silently.
        EXPECT_EQ(log.Count("leads through the controllers it overrides back to one of them"), c.loopError != nullptr ? 1u : 0u);
        if (c.loopError != nullptr)
        {
            EXPECT_TRUE(log.Contains(c.loopError));
        }
        // The constant comes through the same chain; a chain without an end has none.
        AnimatorOverrideController* override = dynamic_pptr_cast<AnimatorOverrideController>(c.controller);
        // The first two cases, null and the plain table, give null here and skip the checks meant
        // for overrides.
        if (override != nullptr)
        {
            EXPECT_EQ(override->GetControllerConstant(), c.effective != nullptr ? table->GetControllerConstant() : nullptr);
            EXPECT_EQ(override->StringFromHash(0x77), core::string(c.effective != nullptr ? "Deal" : ""));
            EXPECT_EQ(override->IsMultiThreadedStateMachine(), c.effective != nullptr);
            // Loading one of a loop neither recurses through the loop nor links into it.
            override->AwakeAfterLoad(0);
            // The table has a constant but no clips, so bindings must exist even for an empty clip
            // list: the constant is the condition, not the clips.
            EXPECT_EQ(override->GetControllerCurveBindings() != nullptr, c.effective != nullptr);
        }
    }
    // LoopB and IntoLoop both name LoopA as their base and were loaded above, yet it has no users:
    // GetBaseController gave them null, so AwakeAfterLoad unlinked instead of joining.
    EXPECT_EQ(loopA->GetUserList().Count(), 0u);
    EXPECT_EQ(loopB->GetUserList().Count(), 0u);
    EXPECT_EQ(table->GetUserList().Count(), 1u); // "One"; "Two" hangs in One's list
    EXPECT_EQ(one->GetUserList().Count(), 1u);
}

TEST_F(AnimatorOverrideControllerTest, PairsReplaceClipsInTheClipListAndTheUsedClips)
{
    AnimationClip* first = Clip(1);
    AnimationClip* second = Clip(2);
    AnimationClip* third = Clip(3);
    AnimationClip* fourth = Clip(4);
    AnimationClip* gone = Clip(5);
    const int32_t goneID = gone->GetInstanceID();
    // The base lists the later-made clip first; the used clips come in ascending ID order.
    AnimatorController* table = Base({ second, first, second });
    // Destroyed only after its ID was taken, so a pair can hold an ID that once named a clip and
    // now resolves to nothing.
    m_Objects.Destroy(gone);

    const int32_t a = first->GetInstanceID();
    const int32_t b = second->GetInstanceID();
    const int32_t c3 = third->GetInstanceID();
    const int32_t c4 = fourth->GetInstanceID();
    struct Case
    {
        const char* name;
        std::vector<std::pair<int32_t, int32_t>> pairs; // original, replacement
        std::vector<int32_t> clipList;
        std::vector<int32_t> usedClips; // for first, then second (reported by ascending ID)
    };
    // Worked through for the second case: the base plays b, a, b and the pair turns b into c3,
    // giving c3, a, c3. The distinct clips are a and b; a has no pair and reports 0, b reports c3.
    const Case cases[] = {
        { "no pairs", {}, { b, a, b }, { 0, 0 } },
        { "a clip listed twice is replaced twice", { { b, c3 } }, { c3, a, c3 }, { 0, c3 } },
        { "of two pairs for one clip the first counts", { { a, c3 }, { a, c4 } }, { b, c3, b }, { c3, 0 } },
        { "a deleted replacement leaves the original but stays used", { { a, goneID } }, { b, a, b }, { goneID, 0 } },
        { "a pair without a replacement", { { a, 0 } }, { b, a, b }, { 0, 0 } },
        { "a pair for a clip the base does not play", { { c3, c4 } }, { b, a, b }, { 0, 0 } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A fresh override for each case starts with empty caches; pairs pushed into one already
        // asked for its list would not show until ClearCaches.
        AnimatorOverrideController* override = Override(table);
        for (const auto& pair : c.pairs)
            override->GetClipOverridePairs().push_back(AnimationClipOverride{ PPtr<AnimationClip>(pair.first), PPtr<AnimationClip>(pair.second) });
        // No AwakeAfterLoad is needed for this: the list is built on first use from the reference
        // and the pairs.
        EXPECT_EQ(IDs(override->GetClipList()), c.clipList);
        std::vector<int32_t> used = c.usedClips;
        // The cases give results for first, then second, while GetUniqueClips sorts by ID; the
        // test does not assume that the clip made earlier has the lower one.
        if (b < a)
            std::swap(used[0], used[1]);
        EXPECT_EQ(IDs(override->GetUsedClips()), used);
        ASSERT_NE(override->GetClipOverrides(), nullptr);
        EXPECT_EQ(override->GetClipOverrides()->size(), c.pairs.size());
        m_Objects.Destroy(override);
    }
}

TEST_F(AnimatorOverrideControllerTest, CurveBindingsAreBuiltFromTheReplacingClips)
{
    AnimationClip* slide = Clip(10);
    AnimationClip* flip = Clip(20);
    AnimationClip* spin = Clip(30);
    AnimatorController* table = Base({ slide, flip });
    AnimatorOverrideController* override = Override(table, { { flip, spin } });
    override->AwakeAfterLoad(0);

    auto paths = [](AnimationSetBindings* bindings) {
        std::vector<uint32_t> found;
        // Null bindings yield an empty list, so a missing build shows up as a mismatch rather than
        // a crash.
        for (size_t i = 0; bindings != nullptr && i < bindings->m_TransformBindingCount; ++i)
            found.push_back(bindings->m_TransformBindings[i].path);
        // Sorted because the check is about which clips contribute, not about the order in which
        // the bindings are laid out.
        std::sort(found.begin(), found.end());
        return found;
    };
    // The base still binds path 20 after the override was loaded: a replacement affects the
    // override's own list and bindings alone.
    EXPECT_EQ(paths(table->GetControllerCurveBindings()), (std::vector<uint32_t>{ 10, 20 }));
    EXPECT_EQ(paths(override->GetControllerCurveBindings()), (std::vector<uint32_t>{ 10, 30 }));
    ASSERT_NE(override->GetControllerCurveBindings(), nullptr);
    // The two are slide and the replacing spin; flip is no longer among the clips.
    EXPECT_EQ(override->GetControllerCurveBindings()->m_AnimationSet->m_ClipCount, 2u);
    // Only the replacing clip is linked to the override; the base links its own.
    EXPECT_EQ(spin->GetUserList().Count(), 1u);
    EXPECT_EQ(flip->GetUserList().Count(), 1u);
    EXPECT_EQ(slide->GetUserList().Count(), 1u);
    // Structure comes from the base.
    EXPECT_EQ(&override->GetStateMachineBehaviourVectorDescription(), &table->GetStateMachineBehaviourVectorDescription());
    EXPECT_EQ(&override->GetStateMachineBehaviours(), &table->GetStateMachineBehaviours());
}

// Fault mended: loading an override whose base does not resolve yet emptied its pairs, and a
// later save lost them. The pairs stay; no bindings are built until the base resolves.
TEST_F(AnimatorOverrideControllerTest, LoadingWithoutABaseKeepsThePairsAndBuildsNoBindings)
{
    AnimationClip* slide = Clip(10);
    AnimationClip* spin = Clip(30);
    AnimatorOverrideController* override = Override(nullptr, { { slide, spin } });
    override->SetController(PPtr<RuntimeAnimatorController>(424242));
    override->AwakeAfterLoad(0);
    ASSERT_EQ(override->GetClipOverridePairs().size(), 1u);
    EXPECT_EQ(override->GetClipOverridePairs()[0].m_OriginalClip, PPtr<AnimationClip>(slide));
    EXPECT_EQ(override->GetClipOverridePairs()[0].m_OverrideClip, PPtr<AnimationClip>(spin));
    // Each request while the base is unresolved tries the build again and ends with null; the
    // pairs are not touched by it.
    EXPECT_EQ(override->GetControllerCurveBindings(), nullptr);
    EXPECT_TRUE(override->GetClipList().empty());
    EXPECT_TRUE(override->GetStateMachineBehaviours().empty());
    // A save keeps them, and once the base is there the bindings are built over it.
    AnimatorOverrideController* saved = m_Objects.Make<AnimatorOverrideController>();
    // Written while the base is still unresolved, which is the moment at which the pairs have to
    // survive a save.
    dynamic_array<uint8_t> data = animationtest::WriteStreamed(*override);
    ASSERT_TRUE(ReadStreamed(*saved, data));
    EXPECT_EQ(saved->GetClipOverridePairs().size(), 1u);
    AnimatorController* table = Base({ slide });
    // The earlier ID does not resolve, so the reference is replaced; AwakeAfterLoad then joins the
    // table's users and builds the bindings.
    override->SetController(PPtr<RuntimeAnimatorController>(table));
    override->AwakeAfterLoad(0);
    ASSERT_NE(override->GetControllerCurveBindings(), nullptr);
    ASSERT_EQ(override->GetClipList().size(), 1u);
    EXPECT_EQ(override->GetClipList()[0], PPtr<AnimationClip>(spin));

    // A base without a constant counts as none: the pairs stay, no bindings.
    AnimatorController* empty = m_Objects.Make<AnimatorController>();
    // Here the reference does resolve, so the link to the base is made; what stops the build is
    // that the base returns a null constant.
    AnimatorOverrideController* onEmpty = Override(empty, { { slide, slide } });
    onEmpty->AwakeAfterLoad(0);
    EXPECT_EQ(onEmpty->GetClipOverridePairs().size(), 1u);
    EXPECT_EQ(onEmpty->GetControllerCurveBindings(), nullptr);
}

TEST_F(AnimatorOverrideControllerTest, ChangesOfTheBaseOrOfAReplacingClipReachTheUsers)
{
    AnimationClip* slide = Clip(10);
    AnimationClip* flip = Clip(20);
    AnimationClip* spin = Clip(30);
    AnimatorController* table = Base({ slide });
    AnimatorOverrideController* inner = Override(table, { { slide, spin } }, "Inner");
    AnimatorOverrideController* outer = Override(inner, {}, "Outer");
    inner->AwakeAfterLoad(0);
    outer->AwakeAfterLoad(0);
    // Made and linked after both loads, so the messages sent by AwakeAfterLoad are not counted and
    // the numbers below start from zero.
    AnimationUserProbe* innerUser = m_Objects.Make<AnimationUserProbe>();
    AnimationUserProbe* outerUser = m_Objects.Make<AnimationUserProbe>();
    inner->GetUserList().LinkMutual(innerUser->m_Users);
    outer->GetUserList().LinkMutual(outerUser->m_Users);
    // Outer has no pairs, yet lists spin, since it reads the list inner has already altered. The
    // call also fills both caches, so the checks after the change prove that they were dropped.
    ASSERT_EQ(IDs(outer->GetClipList()), (std::vector<int32_t>{ spin->GetInstanceID() }));

    // The base's clip list changes and the base says so: the caches are built again from it.
    table->GetAnimationClips().push_back(PPtr<AnimationClip>(flip));
    // Pushing into the list tells nobody; this call does. The message runs from the table to inner
    // and from inner to outer, and each probe hears it once from its own override.
    table->OnClipChanged();
    EXPECT_EQ(innerUser->modifiedController, 1);
    EXPECT_EQ(outerUser->modifiedController, 1);
    EXPECT_EQ(IDs(inner->GetClipList()), (std::vector<int32_t>{ spin->GetInstanceID(), flip->GetInstanceID() }));
    EXPECT_EQ(IDs(outer->GetClipList()), (std::vector<int32_t>{ spin->GetInstanceID(), flip->GetInstanceID() }));

    // The replacing clip changes: it reaches the override through the link its bindings made.
    ASSERT_NE(inner->GetControllerCurveBindings(), nullptr);
    // Even a rename counts as a change of the clip. Inner hears it and tells its users, outer
    // among them, so both counts rise by one.
    spin->SetName("Spin faster");
    EXPECT_EQ(innerUser->modifiedController, 2);
    EXPECT_EQ(outerUser->modifiedController, 2);
    // The replacing clip goes: the bindings no longer hold it and the original plays.
    m_Objects.Destroy(spin);
    EXPECT_EQ(innerUser->modifiedController, 3);
    // The pair is still stored, but its replacement no longer resolves, so GetClipList keeps slide
    // in its place.
    EXPECT_EQ(IDs(inner->GetClipList()), (std::vector<int32_t>{ slide->GetInstanceID(), flip->GetInstanceID() }));

    // The base goes: the overrides lose their constant and tell their users.
    m_Objects.Destroy(table);
    // Four in all for inner's probe: the new clip list, the rename, the lost replacement and now
    // the lost base.
    EXPECT_EQ(innerUser->modifiedController, 4);
    EXPECT_EQ(outerUser->modifiedController, 4);
    EXPECT_EQ(inner->GetControllerConstant(), nullptr);
    EXPECT_EQ(GetEffectiveController(outer), nullptr);

    // An override that goes leaves the list of the one it overrides.
    EXPECT_EQ(inner->GetUserList().Count(), 2u);
    m_Objects.Destroy(outer);
    EXPECT_EQ(inner->GetUserList().Count(), 1u);
    EXPECT_EQ(outerUser->modifiedController, 5); // told before the links were cut
}

TEST_F(AnimatorOverrideControllerTest, AChangeThatComesBackRoundItsUsersIsNotPassedOnAgain)
{
    AnimatorController* table = Base({});
    AnimatorOverrideController* first = Override(table, {}, "First");
    AnimatorOverrideController* second = Override(table, {}, "Second");
    first->AwakeAfterLoad(0);
    second->AwakeAfterLoad(0);
    // Each is a user of the other: the message would circle between them.
    first->GetUserList().LinkMutual(second->GetUserList());
    AnimationUserProbe* user = m_Objects.Make<AnimationUserProbe>();
    first->GetUserList().LinkMutual(user->m_Users);
    table->OnClipChanged();
    // Say the table tells first before second. First tells second and the probe; second tells
    // first, whose m_Notifying stops it there. Then the table tells second, which tells first;
    // first is no longer notifying, so it passes the message on and the probe counts again. The
    // other order gives two as well. Without the flag the two would call each other endlessly.
    EXPECT_EQ(user->modifiedController, 2); // once through each override's own message
}

TEST_F(AnimatorOverrideControllerTest, RoundTripsThroughTheStreamedAndSafeReads)
{
    AnimationClip* slide = Clip(10);
    AnimationClip* spin = Clip(30);
    AnimatorController* table = Base({ slide });
    // The second pair names the first pair's replacement and has none itself, so an empty
    // reference is stored too.
    AnimatorOverrideController* override = Override(table, { { slide, spin }, { spin, nullptr } }, "Fast table");
    const dynamic_array<uint8_t> data = animationtest::WriteStreamed(*override);

    for (bool safe : { false, true })
    {
        SCOPED_TRACE(safe ? "safe" : "streamed");
        AnimatorOverrideController* back = m_Objects.Make<AnimatorOverrideController>();
        if (safe)
            ReadSafeFromObject(*back, *override);
        else
        {
            // Each streamed read gets its own copy, leaving data untouched for the byte comparison
            // below.
            dynamic_array<uint8_t> copy(kMemTempAlloc);
            copy.assign(data.begin(), data.end());
            ASSERT_TRUE(ReadStreamed(*back, copy));
        }
        EXPECT_STREQ(back->GetName(), "Fast table");
        EXPECT_EQ(back->GetController().GetInstanceID(), table->GetInstanceID());
        ASSERT_EQ(back->GetClipOverridePairs().size(), 2u);
        EXPECT_EQ(back->GetClipOverridePairs()[0].m_OriginalClip.GetInstanceID(), slide->GetInstanceID());
        EXPECT_EQ(back->GetClipOverridePairs()[0].m_OverrideClip.GetInstanceID(), spin->GetInstanceID());
        EXPECT_EQ(back->GetClipOverridePairs()[1].m_OverrideClip.GetInstanceID(), 0);
        back->AwakeAfterLoad(0);
        // Pairs are not applied one after another: slide becomes spin, and spin is not looked up
        // again, so the second pair has no effect here.
        EXPECT_EQ(IDs(back->GetClipList()), (std::vector<int32_t>{ spin->GetInstanceID() }));
        // Written after loading, so the comparison also shows that linking and building the
        // bindings leave the stored fields alone.
        const dynamic_array<uint8_t> again = animationtest::WriteStreamed(*back);
        ASSERT_EQ(again.size(), data.size());
        EXPECT_EQ(std::memcmp(again.data(), data.data(), data.size()), 0);
    }

    // The stored layout under its names.
    TypeTree tree;
    GenerateTypeTree(*override, tree, 0);
    EXPECT_STREQ(tree.Root().Name(), "Base");
    EXPECT_STREQ(tree.Root().Type(), "AnimatorOverrideController");
    std::vector<std::string> fields;
    // Walks the top level only; the names must come in the order of the calls in Transfer.
    for (TypeTreeIterator field = tree.Root().FirstChild(); !field.IsNull(); field = field.NextSibling())
        fields.push_back(std::string(field.Name()) + ":" + field.Type());
    EXPECT_EQ(fields, (std::vector<std::string>{ "m_Name:string", "m_Controller:PPtr<RuntimeAnimatorController>", "m_Clips:vector" }));
    // The elements of a vector sit under an Array node as data, so this path reaches the layout of
    // a single pair.
    const TypeTreeIterator pair = tree.Root().FindByPath("m_Clips.Array.data");
    ASSERT_FALSE(pair.IsNull());
    EXPECT_STREQ(pair.Type(), "AnimationClipOverride");
    EXPECT_STREQ(pair.FirstChild().Name(), "m_OriginalClip");
    EXPECT_STREQ(pair.FirstChild().NextSibling().Name(), "m_OverrideClip");
}

TEST_F(AnimatorOverrideControllerTest, TheRemapperVisitsTheBaseAndBothClipsOfEveryPair)
{
    class Shift : public GenerateIDFunctor
    {
    public:
        // Records the IDs in the order visited and shifts each by 1000, so a reference that was
        // written back is recognisable.
        int32_t GenerateInstanceID(int32_t id, uint32_t) override
        {
            seen.push_back(id);
            return id + 1000;
        }
        std::vector<int32_t> seen;
    };
    AnimatorOverrideController* override = Override(nullptr);
    // The IDs 7 to 11 need not name objects, since remapping works on the stored IDs.
    override->SetController(PPtr<RuntimeAnimatorController>(7));
    override->GetClipOverridePairs().push_back(AnimationClipOverride{ PPtr<AnimationClip>(8), PPtr<AnimationClip>(9) });
    override->GetClipOverridePairs().push_back(AnimationClipOverride{ PPtr<AnimationClip>(10), PPtr<AnimationClip>(11) });
    // The visiting pass comes first and must change nothing: the second pass expects the same IDs
    // again, where a write would have left 1007 and up.
    for (bool writeBack : { false, true })
    {
        SCOPED_TRACE(writeBack ? "written back" : "visited only");
        Shift shift;
        transfer::RemapPPtr remap(0, writeBack);
        remap.SetGenerateIDFunctor(&shift);
        override->TransferRemapPPtr(remap);
        EXPECT_EQ(shift.seen, (std::vector<int32_t>{ 7, 8, 9, 10, 11 }));
    }
    EXPECT_EQ(override->GetController().GetInstanceID(), 1007);
    EXPECT_EQ(override->GetClipOverridePairs()[0].m_OriginalClip.GetInstanceID(), 1008);
    EXPECT_EQ(override->GetClipOverridePairs()[1].m_OverrideClip.GetInstanceID(), 1011);
}

TEST_F(AnimatorOverrideControllerTest, TheClassIsRegisteredAsACreatableController)
{
    const RuntimeTypeInfo* type = GetTypeRegistry().FindTypeByClassID(AnimatorOverrideController::kClassID);
    ASSERT_NE(type, nullptr);
    EXPECT_EQ(type, AnimatorOverrideController::GetTypeStatic());
    EXPECT_EQ(type->base, RuntimeAnimatorController::GetTypeStatic());
    // Created from the type alone and outside m_Objects, so the test has to free it itself.
    Object* made = Object::Produce(type);
    ASSERT_NE(made, nullptr);
    EXPECT_NE(dynamic_pptr_cast<RuntimeAnimatorController>(made), nullptr);
    Object::DestroyAndFree(made);
}
// Writes the override seeds of the animation asset fuzz target when ORVEX_ANIMATION_CORPUS_DIR
// names the source root: the selector byte (an override, streamed, name-checked, and put on
// itself), then a stored override with two pairs.
TEST_F(AnimatorOverrideControllerTest, WriteTheFuzzSeeds)
{
    const char* root = std::getenv("ORVEX_ANIMATION_CORPUS_DIR");
    // Ordinary runs stop here and write nothing to the source tree.
    if (root == nullptr)
        GTEST_SKIP() << "ORVEX_ANIMATION_CORPUS_DIR not set";
    AnimatorOverrideController* override = Override(nullptr, {}, "Seed");
    // Plain IDs without objects suffice, since only the stored form is wanted. Both pairs share
    // the original 14, and the second has no replacement.
    override->SetController(PPtr<RuntimeAnimatorController>(12));
    override->GetClipOverridePairs().push_back(AnimationClipOverride{ PPtr<AnimationClip>(14), PPtr<AnimationClip>(16) });
    override->GetClipOverridePairs().push_back(AnimationClipOverride{ PPtr<AnimationClip>(14), PPtr<AnimationClip>(0) });
    const dynamic_array<uint8_t> data = animationtest::WriteStreamed(*override);
    // The three files hold the same stored override and differ in the leading selector byte alone.
    const std::pair<const char*, uint8_t> seeds[] = { { "override", 0x08 }, { "override-safe", 0x0C }, { "override-loop", 0x18 } };
    for (const auto& [name, selector] : seeds)
    {
        const std::string path = std::string(root) + "/Runtime/Animation/Testing/AnimationAssetFuzzCorpus/" + name;
        // Binary mode keeps the bytes unchanged, and an existing seed is replaced. The directory
        // has to exist already, as fopen does not create one.
        FILE* f = std::fopen(path.c_str(), "wb");
        ASSERT_NE(f, nullptr) << path;
        std::fputc(selector, f);
        std::fwrite(data.data(), 1, data.size(), f);
        std::fclose(f);
    }
}
} // namespace animatoroverridecontrollertests
