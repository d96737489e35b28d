#include "Runtime/Animation/AnimationClip.h"

#include "Runtime/Animation/AnimationClipPlayable.h"
#include "Runtime/Assets/AssetReferenceStorage.h"
#include "Runtime/Assets/UnusedAssets.h"
#include "Runtime/Objects/DestroyObject.h"
#include "Runtime/Testing/LogCapture.h"

#include "Runtime/Animation/Testing/AnimationAssetTestSupport.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/HumanoidCurveNames.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace animationtest;

ORVEX_DEFINE_OBJECT_CLASS(AnimationUserProbe)
ORVEX_TEST_CLASS_REGISTRATION(RegisterAnimationClasses);
ORVEX_TEST_CLASS_REGISTRATION(RegisterAnimationTestClasses);

namespace animationcliptests
{
// Older clip layouts: the fields a conversion reads, under the class's name and version.
template<int kVersion>
struct StoredClipCurves
{
    core::string m_Name = core::string("Walk");
    bool m_Legacy = false;
    dynamic_array<FloatCurve> m_FloatCurves = dynamic_array<FloatCurve>(kMemTempAlloc);
    // The version comes from the template argument, so the same fields can be written as an older
    // or a current layout and only the conversion differs.
    static constexpr int kSerializeVersion = kVersion;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Name, "m_Name");
        transfer.Transfer(m_Legacy, "m_Legacy");
        // The flag is a single byte; the padding after it puts the curve list on the boundary the
        // clip expects.
        transfer.Align();
        transfer.Transfer(m_FloatCurves, "m_FloatCurves");
    }
};

template<int kVersion>
struct StoredClipType
{
    bool m_Legacy = false;
    // Not stored itself: it decides whether m_AnimationType appears in the data, so a test can
    // tell a missing field from one with a given value.
    bool hasType = false;
    int32_t m_AnimationType = 1;
    static constexpr int kSerializeVersion = kVersion;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_Legacy, "m_Legacy");
        transfer.Align();
        if (hasType)
            transfer.Transfer(m_AnimationType, "m_AnimationType");
    }
};

// A version 1 binding: the bound class stored as "classID".
struct StoredBindingV1
{
    // Arbitrary but distinct values, so that a mix-up of the two fields would show in the result.
    uint32_t path = 11;
    uint32_t attribute = 22;
    const RuntimeTypeInfo* classID = nullptr;
    static constexpr int kSerializeVersion = 1;
    static const char* GetTypeString() { return "GenericBinding"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(path, "path");
        transfer.Transfer(attribute, "attribute");
        settings_transfer::TransferTypePointer(transfer, classID, "classID");
    }
};
// Exists to nest the bindings under the type and field names that the clip's own layout uses.
struct StoredBindingConstant
{
    dynamic_array<StoredBindingV1> genericBindings = dynamic_array<StoredBindingV1>(kMemTempAlloc);
    static const char* GetTypeString() { return "AnimationClipBindingConstant"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(genericBindings, "genericBindings");
    }
};
struct StoredClipBindings
{
    StoredBindingConstant m_ClipBindingConstant;
    // Versions belong to each type separately: the clip here is at version 6 while the bindings
    // inside it are at version 1, so only the binding conversion is exercised.
    static constexpr int kSerializeVersion = 6;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_ClipBindingConstant, "m_ClipBindingConstant");
    }
};

// A clip whose muscle constant is stored without any field of its own.
struct StoredEmptyMuscleConstant
{
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TF>
    void Transfer(TF&)
    {
    }
};
struct StoredClipEmptyMuscle
{
    // A stored size of 0, which the clip later reports as having no muscle clip although the
    // constant itself is read.
    uint32_t m_MuscleClipSize = 0;
    StoredEmptyMuscleConstant m_MuscleClip;
    static constexpr int kSerializeVersion = 6;
    static const char* GetTypeString() { return "AnimationClip"; }
    template<class TF>
    void Transfer(TF& transfer)
    {
        transfer.Transfer(m_MuscleClipSize, "m_MuscleClipSize");
        transfer.Transfer(m_MuscleClip, "m_MuscleClip");
    }
};

// Takes the class from the registry's unregistered types, so any ID can be used without a real
// class behind it. The single key makes the curve non-empty.
FloatCurve AnimatorCurve(const char* attribute, int32_t classID = kAnimatorClassID)
{
    FloatCurve curve;
    curve.attribute = attribute;
    curve.classID = GetTypeRegistry().GetUnregisteredType(classID);
    curve.curve.AddKey(Keyframe(0.0f, 1.0f));
    return curve;
}

// Each key is a unit quaternion turning by t radians about Y, built from the half angle: t = 1
// gives y = 0.479 and w = 0.878. Distinct times therefore give distinct values to compare after a
// round trip.
QuaternionCurve RotationCurve(const char* path, std::initializer_list<float> times)
{
    QuaternionCurve curve;
    curve.path = path;
    for (float t : times)
        curve.curve.AddKey(QuaternionKeyframe(t, Quaternionf(0.0f, std::sin(t * 0.5f), 0.0f, std::cos(t * 0.5f))));
    return curve;
}

// Gives the clip a muscle constant whose size marks it present.
vudarav::ClipMuscleConstant& GiveMuscleClip(AnimationClip& clip, float start, float stop, bool loop)
{
    // The returned reference points into the clip's own constant, so tests can go on editing it
    // before they write the clip.
    vudarav::ClipMuscleConstant& muscle = clip.GetOrCreateMuscleClipConstant();
    muscle.m_StartTime = start;
    muscle.m_StopTime = stop;
    muscle.m_LoopTime = loop;
    clip.SetMuscleClipSize(sizeof(vudarav::ClipMuscleConstant));
    return muscle;
}

class AnimationClipTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureObjectModel();
        // The humanoid curve names the conversions read are the animation module's, made at its
        // start: a test before may have shut the module down, which lets them go.
        vudarav::BuildHumanoidCurveNames();
    }
    ObjectScope m_Objects;
};

// Runs a table of independent cases, each making its own clips, so a conversion applied in one
// cannot affect the next.
TEST_F(AnimationClipTest, TheClipFormatConvertsOlderDataAndKeepsWhatItCannotName)
{
    struct Case
    {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "version 4 renames motion curves of the Animator only, unless the clip is humanoid",
          [&] {
              StoredClipCurves<4> old;
              old.m_FloatCurves.push_back(AnimatorCurve("MotionQ.w"));
              // Same kind of attribute on a class other than the Animator: the rename must go by
              // class as well as by name.
              old.m_FloatCurves.push_back(AnimatorCurve("MotionT.x", 54));
              AnimationClip* clip = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*clip, old);
              ASSERT_EQ(clip->GetFloatCurves().size(), 2u);
              EXPECT_EQ(clip->GetFloatCurves()[0].attribute, core::string("RootQ.w"));
              EXPECT_EQ(clip->GetFloatCurves()[1].attribute, core::string("MotionT.x"));
              EXPECT_STREQ(clip->GetName(), "Walk");

              // Adding one humanoid muscle curve to the same old data makes the whole clip
              // humanoid, and the first curve now keeps its motion name.
              old.m_FloatCurves.push_back(AnimatorCurve(vudarav::GetHumanoidCurveName(vudarav::kMuscleChannel).c_str()));
              AnimationClip* humanoid = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*humanoid, old);
              EXPECT_EQ(humanoid->GetFloatCurves()[0].attribute, core::string("MotionQ.w"));
              // The same curve stored as version 5 is past the rename and must come through
              // unchanged.
              StoredClipCurves<5> current;
              current.m_FloatCurves.push_back(AnimatorCurve("MotionQ.w"));
              AnimationClip* kept = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*kept, current);
              EXPECT_EQ(kept->GetFloatCurves()[0].attribute, core::string("MotionQ.w"));
          } },
        { "version 5 takes the clip kind from m_AnimationType; version 6 keeps m_Legacy",
          [&] {
              // No m_AnimationType in the data and m_Legacy stored as false: the clip still has to
              // come out as legacy.
              StoredClipType<5> without;
              AnimationClip* legacy = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*legacy, without);
              EXPECT_TRUE(legacy->IsLegacy());
              StoredClipType<5> mecanim;
              mecanim.hasType = true;
              // The two fields contradict each other on purpose. In version 5 the type decides, so
              // the stored m_Legacy of true is overruled.
              mecanim.m_AnimationType = 2;
              mecanim.m_Legacy = true;
              AnimationClip* notLegacy = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*notLegacy, mecanim);
              EXPECT_FALSE(notLegacy->IsLegacy());
              // From version 6 on the roles are reversed: m_AnimationType is present with its
              // default of 1, yet the result follows m_Legacy.
              StoredClipType<6> current;
              current.hasType = true;
              current.m_Legacy = false;
              AnimationClip* kept = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*kept, current);
              EXPECT_FALSE(kept->IsLegacy());
          } },
        { "an unknown class ID survives a round trip and -1 stays no class",
          [&] {
              AnimationClip* clip = m_Objects.Make<AnimationClip>();
              // An ID without a registered class stands for data from a type this build does not
              // know.
              clip->GetFloatCurves().push_back(AnimatorCurve("m_Alpha", 9999));
              clip->GetFloatCurves().push_back(AnimatorCurve("m_Beta"));
              clip->GetFloatCurves()[1].classID = nullptr;
              dynamic_array<uint8_t> data = animationtest::WriteStreamed(*clip);
              AnimationClip* back = m_Objects.Make<AnimationClip>();
              ASSERT_TRUE(ReadStreamed(*back, data));
              const RuntimeTypeInfo* unknown = back->GetFloatCurves()[0].classID;
              // Stops the case here on a null class, since the next checks dereference it.
              ASSERT_NE(unknown, nullptr);
              EXPECT_STREQ(unknown->className, "[UNREGISTERED]");
              EXPECT_EQ(unknown->persistentTypeID, 9999);
              EXPECT_EQ(back->GetFloatCurves()[1].classID, nullptr);
              // Writing the clip read back must give identical bytes, which shows that neither the
              // unknown ID nor the missing class was changed by loading.
              dynamic_array<uint8_t> again = animationtest::WriteStreamed(*back);
              ASSERT_EQ(again.size(), data.size());
              EXPECT_EQ(std::memcmp(again.data(), data.data(), data.size()), 0);
          } },
        { "a version 1 binding takes its type ID from its stored class",
          [&] {
              StoredClipBindings old;
              StoredBindingV1 binding;
              // Only the class is stored; a version 1 binding has no type ID field, so the
              // expected ID can come from nowhere but the conversion.
              binding.classID = GetTypeRegistry().GetUnregisteredType(kTransformClassID);
              old.m_ClipBindingConstant.genericBindings.push_back(binding);
              AnimationClip* clip = m_Objects.Make<AnimationClip>();
              ReadSafeFromLayout(*clip, old);
              ASSERT_EQ(clip->GetBindingConstant().genericBindings.size(), 1u);
              EXPECT_EQ(clip->GetBindingConstant().genericBindings[0].typeID, kTransformClassID);
              EXPECT_EQ(clip->GetBindingConstant().genericBindings[0].attribute, 22u);
          } },
        { "every empty list streams as one zero count",
          [&] {
              AnimationClip* clip = m_Objects.Make<AnimationClip>();
              dynamic_array<uint8_t> data = animationtest::WriteStreamed(*clip);
              // name (4), three flags and alignment (4), then seven curve lists of 4 bytes each.
              ASSERT_GT(data.size(), 40u);
              // Bytes 8 to 35 are the seven counts of 4 bytes: 8 + 7 * 4 = 36. A list that wrote
              // anything more when empty would shift the later fields and show up as a nonzero
              // byte here or at the end.
              for (size_t i = 8; i < 36; ++i)
                  EXPECT_EQ(data[i], 0) << "at " << i;
              // The binding constant's two lists and the events end the stream.
              for (size_t i = data.size() - 12; i < data.size(); ++i)
                  EXPECT_EQ(data[i], 0) << "at " << i;
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A failed ASSERT inside a case returns from its lambda only, so the remaining cases still
        // run; the trace tells which one failed.
        c.check();
    }
}

// Follows one clip through the compressed, skipped and uncompressed forms, comparing what each
// reader gets back with the source clip.
TEST_F(AnimationClipTest, CompressedRotationCurvesRoundTripAndTheSkipFlagLeavesThemOut)
{
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    clip->SetName("Spin");
    clip->SetCompressed(true);
    // Two curves of different key counts and paths, with uneven times, so that swapped curves or
    // lost timing would be noticed.
    clip->GetRotationCurves().push_back(RotationCurve("Hips", { 0.0f, 0.5f, 1.25f }));
    clip->GetRotationCurves().push_back(RotationCurve("Hips/Spine", { 0.0f, 1.0f }));

    dynamic_array<uint8_t> data = animationtest::WriteStreamed(*clip);
    AnimationClip* back = m_Objects.Make<AnimationClip>();
    ASSERT_TRUE(ReadStreamed(*back, data));
    EXPECT_TRUE(back->GetCompressed());
    ASSERT_EQ(back->GetRotationCurves().size(), 2u);
    EXPECT_EQ(back->GetRotationCurves()[1].path, core::string("Hips/Spine"));
    const QuaternionAnimationCurve& curve = back->GetRotationCurves()[0].curve;
    ASSERT_EQ(curve.GetKeyCount(), 3);
    EXPECT_FLOAT_EQ(curve.GetKey(2).time, 1.25f);
    // Compression is lossy, so the values are compared within 0.003; the uncompressed case further
    // down expects exact equality.
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(curve.GetKey(k).value.y, clip->GetRotationCurves()[0].curve.GetKey(k).value.y, 0.003f);
    // The stored field 4 of a compressed clip is empty: the rotation list's count is 0.
    uint32_t storedRotations = 1;
    // The offset follows from the name: 4 bytes of length, 4 for \"Spin\" and 4 for flags and
    // alignment make 12. Another name length would move it. The variable starts at 1 so that a 0
    // must come from the data.
    std::memcpy(&storedRotations, data.data() + 12, 4);
    EXPECT_EQ(storedRotations, 0u);
    // The safe read decompresses too.
    AnimationClip* safe = m_Objects.Make<AnimationClip>();
    // Goes through the field-matching reader instead of the streamed one, which has to unpack the
    // rotation curves as well.
    ReadSafeFromObject(*safe, *clip);
    EXPECT_EQ(safe->GetRotationCurves().size(), 2u);

    // With the skip flag neither list is written and a read gets no rotation curves.
    dynamic_array<uint8_t> skipped = animationtest::WriteStreamed(*clip, kTransferSkipCompressedRotationCurves);
    EXPECT_LT(skipped.size(), data.size());
    AnimationClip* none = m_Objects.Make<AnimationClip>();
    // The reader must be given the same flag as the writer, or it would look for a list that is
    // not in the data.
    ASSERT_TRUE(ReadStreamed(*none, skipped, kTransferSkipCompressedRotationCurves));
    EXPECT_TRUE(none->GetRotationCurves().empty());
    EXPECT_EQ(none->GetSampleRate(), 60.0f); // the fields after them are in step

    // An uncompressed clip is untouched by the flag.
    clip->SetCompressed(false);
    // The flag is still passed, but with compression off the rotation curves are in the ordinary
    // list, which it does not affect.
    dynamic_array<uint8_t> plain = animationtest::WriteStreamed(*clip, kTransferSkipCompressedRotationCurves);
    AnimationClip* uncompressed = m_Objects.Make<AnimationClip>();
    ASSERT_TRUE(ReadStreamed(*uncompressed, plain, kTransferSkipCompressedRotationCurves));
    ASSERT_EQ(uncompressed->GetRotationCurves().size(), 2u);
    // Compared exactly, because no compression has touched these values.
    EXPECT_EQ(uncompressed->GetRotationCurves()[0].curve.GetKey(1).value.y, clip->GetRotationCurves()[0].curve.GetKey(1).value.y);
}

// The message belongs to one write of a clip, not to a curve or a key.
TEST_F(AnimationClipTest, NegativeKeyTimesAreReportedOncePerCompression)
{
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    clip->SetName("Early");
    clip->SetCompressed(true);
    // Curves A and B both have a negative key, so a count of 1 after one write shows that the
    // report is not repeated per curve.
    clip->GetRotationCurves().push_back(RotationCurve("A", { -1.0f, 0.0f }));
    clip->GetRotationCurves().push_back(RotationCurve("B", { -0.5f, 1.0f }));
    clip->GetRotationCurves().push_back(RotationCurve("C", { -0.000001f, 1.0f })); // within the tolerance
    const char* message = "Animation Clip Early contains negative time keys. This may cause your animation to look wrong, as negative time "
                          "keys are not supported in compressed animation clips!";
    LogCapture log;
    animationtest::WriteStreamed(*clip);
    EXPECT_EQ(log.Count(message), 1u);
    // The second write reports again: the warning is not remembered between writes.
    animationtest::WriteStreamed(*clip);
    EXPECT_EQ(log.Count(message), 2u);
    // Leaves only the curve whose key at -0.000001 is within the tolerance, so the count must stay
    // at 2.
    clip->GetRotationCurves().resize(0);
    clip->GetRotationCurves().push_back(RotationCurve("C", { -0.000001f, 1.0f }));
    animationtest::WriteStreamed(*clip);
    EXPECT_EQ(log.Count(message), 2u);
}

// Checks each source of the range in turn: none at all, object reference curves, then muscle times
// mixed with curves and events.
TEST_F(AnimationClipTest, TheRangeCoversEveryCurveAndEventOrIsZeroToOne)
{
    AnimationClip* empty = m_Objects.Make<AnimationClip>();
    EXPECT_EQ(empty->GetRange(), std::make_pair(0.0f, 1.0f));

    AnimationClip* references = m_Objects.Make<AnimationClip>();
    // The rate matters to the expected end: an object reference curve lasts one sample past its
    // last key, which at 30 samples per second gives 1 + 1/30, about 1.033.
    references->SetSampleRate(30.0f);
    PPtrCurve curve;
    curve.curve.push_back(PPtrKeyframe{ 0.0f, PPtr<Object>() });
    curve.curve.push_back(PPtrKeyframe{ 1.0f, PPtr<Object>() });
    references->GetPPtrCurves().push_back(curve);
    EXPECT_FLOAT_EQ(references->GetRange().first, 0.0f);
    EXPECT_FLOAT_EQ(references->GetRange().second, 1.0f + 1.0f / 30.0f);

    // The muscle clip's times, widened by curves and events (infinite event times ignored).
    AnimationClip* mixed = m_Objects.Make<AnimationClip>();
    // The muscle clip gives 0.25 to 0.75. The key at 0.5 lies inside and changes nothing, the
    // event at 2 moves the end, and the infinite one is left out, giving 0.25 to 2.
    GiveMuscleClip(*mixed, 0.25f, 0.75f, false);
    AnimationEvent early;
    early.time = -std::numeric_limits<float>::infinity();
    AnimationEvent late;
    late.time = 2.0f;
    mixed->GetEvents().push_back(early);
    mixed->GetEvents().push_back(late);
    mixed->GetPositionCurves().push_back(Vector3Curve());
    mixed->GetPositionCurves()[0].curve.AddKey(Vector3Keyframe(0.5f, Vector3f(0, 0, 0)));
    EXPECT_EQ(mixed->GetRange(), std::make_pair(0.25f, 2.0f));
    // Cached until a load or an explicit invalidation.
    mixed->GetEvents()[1].time = 3.0f;
    // Editing an event through the list does not tell the clip, so the former end of 2 is still
    // returned until InvalidateRange is called.
    EXPECT_EQ(mixed->GetRange().second, 2.0f);
    mixed->InvalidateRange();
    EXPECT_EQ(mixed->GetRange().second, 3.0f);
}

TEST_F(AnimationClipTest, UsersHearOfLoadsRenamesAndDestructionButNotOfTheSameName)
{
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    AnimationUserProbe* probe = m_Objects.Make<AnimationUserProbe>();
    // Registers the probe through its own user list; the counters below show which notifications
    // reach it.
    clip->AddUser(probe->m_Users);
    clip->SetName("Idle");
    EXPECT_EQ(probe->modifiedMotion, 1);
    // Renaming to the current name is no change and must not cause users to rebuild anything.
    clip->SetName("Idle");
    EXPECT_EQ(probe->modifiedMotion, 1);
    // Waking after a load counts as a modification even though no field differs, since the loaded
    // data may have replaced everything.
    clip->AwakeAfterLoad(0);
    EXPECT_EQ(probe->modifiedMotion, 2);
    // Destruction uses a separate notification and also takes the clip out of the probe's list, so
    // no entry for the dead clip stays behind.
    m_Objects.Destroy(clip);
    EXPECT_EQ(probe->deletedMotion, 1);
    EXPECT_EQ(probe->m_Users.Count(), 0u);
}

TEST_F(AnimationClipTest, ALoadedClipWithoutStoredFieldsOrWithUnsampleableCurves)
{
    // A first read of an empty stored constant gives the constant's defaults.
    StoredClipEmptyMuscle stored;
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    ReadSafeFromLayout(*clip, stored);
    const vudarav::ClipMuscleConstant* muscle = clip->GetMuscleClipConstant();
    ASSERT_NE(muscle, nullptr);
    // The stored struct has no fields, so each value checked here has to come from the constant's
    // defaults and not from the data. Zeroed memory would fail: the stop time is 1, the indices
    // are -1 and the rotation's w is 1.
    EXPECT_EQ(muscle->m_StopTime, 1.0f);
    EXPECT_EQ(muscle->m_IndexArray[0], -1);
    EXPECT_EQ(muscle->m_IndexArray[160], -1);
    EXPECT_TRUE(muscle->m_StartAtOrigin);
    EXPECT_TRUE(muscle->m_KeepOriginalPositionY);
    EXPECT_EQ(muscle->m_StartX.q.w, 1.0f);
    EXPECT_FALSE(clip->HasMuscleClip()); // a size of 0 stands for no constant

    // A key for a curve past the streamed curve count: loaded without curves, and said so.
    AnimationClip* broken = m_Objects.Make<AnimationClip>();
    broken->SetName("Broken");
    vudarav::ClipMuscleConstant& constant = GiveMuscleClip(*broken, 0.0f, 1.0f, false);
    // One curve rising from 0 to 1, built in the clip's own blob allocator, like the arrays set
    // below, so that the data lives with the clip that points to it.
    vudarav::Clip* baked = vudarav::animtest::ClipBuilder(broken->GetBlobAllocator()).Linear(0, 0.0f, 0.0f, 1.0f, 1.0f).Build();
    constant.m_Clip.Set(baked);
    // One value delta for the one curve. Together with root channel index 0 this makes a
    // consistent clip, which the steps below break in one place at a time.
    vudarav::animtest::SetArray(constant.m_ValueArrayDeltaCount, constant.m_ValueArrayDelta, std::vector<vudarav::ValueDelta>(1),
                                broken->GetBlobAllocator());
    constant.m_IndexArray[vudarav::kRootChannel] = 0;
    // The clip has one curve, so 0 is the only valid index and 5 lies past the end.
    baked->m_StreamedClip.data[2] = 5; // the first key's curve
    dynamic_array<uint8_t> data = animationtest::WriteStreamed(*broken);
    AnimationClip* read = m_Objects.Make<AnimationClip>();
    LogCapture log;
    ASSERT_TRUE(ReadStreamed(*read, data));
    EXPECT_EQ(log.Count("The animation clip 'Broken' holds baked curves that cannot be sampled; it is loaded without them."), 1u);
    // The constant itself survives, but its curves, channel indices and deltas are emptied
    // together; an index left behind would point at values that no longer exist.
    const vudarav::ClipMuscleConstant* cleared = read->GetMuscleClip();
    ASSERT_NE(cleared, nullptr);
    EXPECT_EQ(vudarav::GetClipCurveCount(*cleared), 0u);
    EXPECT_EQ(cleared->m_IndexArray[vudarav::kRootChannel], -1);
    EXPECT_EQ(cleared->m_ValueArrayDeltaCount, 0u);

    // A humanoid channel naming a value the clip does not have is refused the same way.
    baked->m_StreamedClip.data[2] = 0;
    // Index 1 with a single value is just past the end, the smallest error the check has to catch.
    constant.m_IndexArray[vudarav::kRootChannel + 1] = 1;
    data = animationtest::WriteStreamed(*broken);
    AnimationClip* pastValues = m_Objects.Make<AnimationClip>();
    // Drops the entry of the first failure, so the count of 1 belongs to this read alone.
    log.Clear();
    ASSERT_TRUE(ReadStreamed(*pastValues, data));
    EXPECT_EQ(log.Count("holds baked curves that cannot be sampled"), 1u);
    // This channel's own index of 0 was valid. It is cleared all the same, since one bad channel
    // makes the load drop all baked curves.
    EXPECT_EQ(pastValues->GetMuscleClip()->m_IndexArray[vudarav::kRootChannel], -1);
    constant.m_IndexArray[vudarav::kRootChannel + 1] = -1;

    // The same clip with a valid stream loads whole.
    data = animationtest::WriteStreamed(*broken);
    // With both changes undone the clip must load in silence and keep its curve, which shows that
    // the earlier refusals came from the changes and not from the way the clip was built.
    AnimationClip* whole = m_Objects.Make<AnimationClip>();
    LogCapture quiet;
    ASSERT_TRUE(ReadStreamed(*whole, data));
    EXPECT_TRUE(quiet.Entries().empty());
    EXPECT_EQ(vudarav::GetClipCurveCount(*whole->GetMuscleClip()), 1u);
    EXPECT_EQ(whole->GetMuscleClip()->m_IndexArray[vudarav::kRootChannel], 0);
}

// The stored size is a number read from the data, so memory must not be reserved on the strength
// of it.
TEST_F(AnimationClipTest, AStoredReservationBeyondTheDataIsNotTakenAtItsWord)
{
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    GiveMuscleClip(*clip, 0.0f, 1.0f, true);
    dynamic_array<uint8_t> data = animationtest::WriteStreamed(*clip);
    // Name, flags, seven lists, sample rate, wrap mode and bounds come first: the size is at 68.
    uint32_t stored = 0;
    // The offset adds up as 4 for the empty name, 4 for the flags, 28 for the lists, 4 each for
    // sample rate and wrap mode, and 24 for the bounds: 68.
    std::memcpy(&stored, data.data() + 68, 4);
    // Confirms that the offset really is the size field before it is overwritten; a change of
    // layout would stop the test here.
    ASSERT_EQ(stored, clip->GetMuscleClipSize());
    const uint32_t huge = 0xFFFFFFF0u;
    std::memcpy(data.data() + 68, &huge, 4);
    AnimationClip* back = m_Objects.Make<AnimationClip>();
    ASSERT_TRUE(ReadStreamed(*back, data));
    EXPECT_EQ(back->GetMuscleClipSize(), huge); // kept as stored, written back as read
    // The constant is stored after the size, so reading its loop flag correctly shows that the
    // rest of the stream was still read in step.
    EXPECT_TRUE(back->IsLooping());
    // The allocator still has a single block, however large the stored number is.
    EXPECT_EQ(back->GetBlobAllocator().GetBlockCount(), 1u);
}

TEST_F(AnimationClipTest, MotionQueriesComeFromTheMuscleClip)
{
    AnimationClip* clip = m_Objects.Make<AnimationClip>();
    // A clip without a muscle constant answers with zero and false.
    EXPECT_EQ(clip->GetAverageDuration(), 0.0f);
    EXPECT_FALSE(clip->IsLooping());
    vudarav::ClipMuscleConstant& muscle = GiveMuscleClip(*clip, 0.5f, 2.0f, true);
    muscle.m_AverageSpeed = vudarav::float4(3.0f, 0.0f, 4.0f, 0.0f);
    muscle.m_AverageAngularSpeed = 1.0f;
    // Stop minus start: 2.0 - 0.5 = 1.5.
    EXPECT_EQ(clip->GetAverageDuration(), 1.5f);
    EXPECT_TRUE(clip->IsLooping());
    // The average speed (3, 0, 4) has length 5, and the angular speed of 1 raises it by the factor
    // 1.25 to 6.25.
    EXPECT_FLOAT_EQ(clip->GetApparentSpeed(), 5.0f * 1.25f);
    const dynamic_array<int32_t> clips = clip->CollectClips();
    ASSERT_EQ(clips.size(), 1u);
    // A plain clip is a motion made of one clip, so the collected list holds its own ID.
    EXPECT_EQ(clips[0], clip->GetInstanceID());
    EXPECT_FALSE(clip->IsHumanMotion());
    GenericBinding muscleBinding;
    // Being humanoid depends on the bindings: the same muscle constant answered false above, and
    // one Animator binding with this attribute turns the answer to true.
    muscleBinding.typeID = kAnimatorClassID;
    muscleBinding.attribute = 14;
    clip->GetBindingConstant().genericBindings.push_back(muscleBinding);
    EXPECT_TRUE(clip->IsHumanMotion());
}
} // namespace animationcliptests

// A clip playing in a playable is held for the unused-asset collection, which would otherwise
// free it under the playable; once the playable lets it go (another clip, or the playable's
// end) the clip is collected like any unused asset.
TEST(AnimationClipHolding, APlayablesClipSurvivesTheUnusedAssetCollectionUntilItIsLetGo)
{
    EnsureObjectModel();
    ConsoleCapture console;
    struct Case
    {
        const char* what;
        bool endThePlayable;
    };
    // Both ways of letting go must release the same single reference, so the body is shared and
    // only the step in the middle differs.
    for (const Case& c : { Case{ "another clip set", false }, Case{ "the playable ended", true } })
    {
        SCOPED_TRACE(c.what);
        // Made outside any scope object, because the collection itself has to be what destroys it.
        AnimationClip* clip = Object::Produce<AnimationClip>();
        const int32_t clipID = clip->GetInstanceID();
        AnimationClipPlayable* playable = new AnimationClipPlayable();
        playable->SetClip(clip);
        // The playable's hold is the only counted reference, so the clip's survival below can be
        // put down to it.
        EXPECT_EQ(1, GetAssetReferenceStorage().GetCount(clipID));
        CollectUnusedAssets(false);
        // Deletes may still be pending when the collection returns; looking the ID up before they
        // finish could find a clip that is about to go.
        WaitForBatchDeletesToComplete();
        EXPECT_EQ(clip, Object::IDToPointer(clipID)) << "held by the playable";
        if (c.endThePlayable)
            delete playable;
        else
            playable->SetClip(nullptr);
        // Checked before the second collection, so a leaked count is told apart from a collection
        // that failed to free the clip.
        EXPECT_EQ(0, GetAssetReferenceStorage().GetCount(clipID));
        CollectUnusedAssets(false);
        WaitForBatchDeletesToComplete();
        // Looked up by ID because the pointer in clip is no longer valid by now.
        EXPECT_EQ(nullptr, Object::IDToPointer(clipID));
        // The other case deleted its playable above. Here the clip is already gone when the
        // destructor runs, which works because the playable has let go of it before.
        if (!c.endThePlayable)
            delete playable;
    }
}
