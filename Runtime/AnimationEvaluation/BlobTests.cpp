#include "Runtime/AnimationEvaluation/BlobTransfer.h"

#include "Runtime/AnimationEvaluation/AvatarConstant.h"
#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vudarav::blobtests
{
using namespace vudarav::animtest;

namespace
{
// Older stored layouts, written with the same field list machinery.
struct AxesWithoutLimit
{
    float4 m_PreQ = float4(0.1f, 0.2f, 0.3f, 0.9f);
    float4 m_PostQ = float4(0, 0, 0, 1);
    // The values differ from what a fresh Axes would hold where the test checks them, so a field
    // the reader skips cannot pass by chance.
    float4 m_Sgn = float4(-1, 1, -1, 1);
    float m_Length = 2.0f;
    uint32_t m_Type = 1;
    static const char* GetTypeString() { return "Axes"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_PreQ, "m_PreQ");
        t.Transfer(m_PostQ, "m_PostQ");
        // Stores x, y and z only. The fourth lane of m_Sgn never reaches the data, so a reader has
        // to supply it from its own default.
        t.TransferFloat3(m_Sgn, "m_Sgn");
        t.Transfer(m_Length, "m_Length");
        t.Transfer(m_Type, "m_Type");
    }
};

// The version and the entry count are separate parameters because the conversion of old tables
// depends on both. The type tree gets kVersion through kSerializeVersion, and the stream gets
// kBones as the array's stored count.
template<int kVersion, int kBones>
struct StoredHuman
{
    // Has no initialiser: a static array is written whole, all kBones entries, so a test must fill
    // each one before it stores the record.
    int32_t m_HumanBoneIndex[kBones];
    static constexpr int kSerializeVersion = kVersion;
    static const char* GetTypeString() { return "Human"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferStaticArray(m_HumanBoneIndex, "m_HumanBoneIndex");
    }
};

// Carries no kSerializeVersion, so it is stored as version 1. Only the number of entries varies.
template<int kEntries>
struct StoredHand
{
    int32_t m_HandBoneIndex[kEntries];
    static const char* GetTypeString() { return "Hand"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferStaticArray(m_HandBoneIndex, "m_HandBoneIndex");
    }
};

// A version 1 or 2 avatar constant, the avatar skeleton stored under its former names.
template<int kVersion>
struct StoredAvatar
{
    // Pointers left null are given default targets from the allocator when the record is written.
    // A test therefore sets only the ones it cares about, and the write changes the record it is
    // given.
    OffsetPtr<Skeleton> m_Skeleton;
    OffsetPtr<SkeletonPose> m_SkeletonPose;
    OffsetPtr<Human> m_Human;
    uint32_t m_HumanSkeletonIndexCount = 0;
    OffsetPtr<int32_t> m_HumanSkeletonIndexArray;
    int32_t m_RootMotionBoneIndex = -1;
    static constexpr int kSerializeVersion = kVersion;
    static const char* GetTypeString() { return "AvatarConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_Skeleton, "m_Skeleton");
        t.Transfer(m_SkeletonPose, "m_SkeletonPose");
        t.Transfer(m_Human, "m_Human");
        // The count member gets no field of its own in the streams: it becomes the size of the
        // "vector", and is written as 0 while the pointer is null.
        t.TransferArray(m_HumanSkeletonIndexCount, m_HumanSkeletonIndexArray, "m_HumanSkeletonIndexArray");
        t.Transfer(m_RootMotionBoneIndex, "m_RootMotionBoneIndex");
    }
};

// Writes a blob, reads it back the given way into a fresh record, writes that again.
enum class ReadPath
{
    // kStreamed and kSwapped rely on the stored field order alone. kSafe finds fields by name
    // through the type tree, which is why layout conversion is tested with the safe read only.
    kStreamed,
    kSafe,
    kSwapped
};

// Takes value by non-const reference because writing completes its null pointers. The type tree is
// built and dropped; only the bytes are answered.
template<class T>
dynamic_array<uint8_t> Write(T& value, memory::Allocator& allocator)
{
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(value, tree, data, allocator);
    return data;
}

// Each 4-byte word of the stream reversed: the big-endian form of blobs made only of 32-bit fields.
dynamic_array<uint8_t> SwapWords(const dynamic_array<uint8_t>& data)
{
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    swapped.assign(data.begin(), data.end());
    // Stops at the last whole word: of 10 bytes, 0 to 3 and 4 to 7 are reversed and the last two
    // stay as they are.
    for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
        std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
    return swapped;
}

// *read (when given) is the record read back.
template<class T>
void ExpectRoundTrip(T& value, ReadPath path, memory::Allocator& allocator, T** read = nullptr)
{
    // A field missing from the type's own field list goes unnoticed here, since neither write
    // contains it. What this catches is a reader that loses, misplaces or misreads a listed field.
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(value, tree, data, allocator);
    T* copy = allocator.Construct<T>();
    // Handed out before the load and the checks, so the caller has the record even when the size
    // assertion below leaves this function early.
    if (read != nullptr)
        *read = copy;
    if (path == ReadPath::kSafe)
        LoadBlobSafe(*copy, tree, data, allocator);
    else if (path == ReadPath::kStreamed)
        EXPECT_EQ(LoadBlobStreamed(*copy, data, allocator), data.size());
    else
    {
        // These bytes must outlive the reader and the transfer that read from them, hence the
        // declaration order.
        dynamic_array<uint8_t> swapped = SwapWords(data);
        MemoryCacheReader reader(swapped);
        StreamedReadSwappedTransfer transfer(0);
        transfer.GetStream().Init(reader, 0, swapped.size());
        TransferBlob(transfer, *copy, "Base", allocator);
        // Ending exactly at the size shows that the field walk consumed the whole stream, neither
        // stopping short nor running on.
        EXPECT_EQ(transfer.GetStream().End(), swapped.size());
    }
    // The second write is in native order for all three paths, so a swapped read passes only if it
    // turned every lane back.
    const dynamic_array<uint8_t> again = Write(*copy, allocator);
    // An assertion, not an expectation: memcmp over data.size() bytes would read past the end of a
    // shorter second write.
    ASSERT_EQ(again.size(), data.size());
    EXPECT_EQ(std::memcmp(again.data(), data.data(), data.size()), 0);
}

Skeleton* MakeTestSkeleton(memory::Allocator& allocator)
{
    Skeleton* skeleton = MakeSkeleton({{-1, 10, 0}, {0, 11, -1}, {1, 12, 1}}, 2, allocator);
    // Only record 1 is changed. Had both kept their defaults, a reader that left the axes
    // untouched would write the same bytes again and pass.
    skeleton->m_AxesArray[1].m_Type = kSwingTwistAxes;
    skeleton->m_AxesArray[1].m_Limit.m_Min = float4(-0.5f, -0.25f, -1.0f, 0.0f);
    skeleton->m_AxesArray[1].m_Length = 0.3f;
    return skeleton;
}

Human* MakeTestHuman(memory::Allocator& allocator)
{
    Human* human = New<Human>(allocator);
    Skeleton* skeleton = MakeChain(4, allocator);
    // The pose is created from this same skeleton, so the two agree on the node count; the chain
    // of 4 nodes makes index 2 below valid.
    human->m_Skeleton.Set(skeleton);
    human->m_SkeletonPose.Set(CreateSkeletonPose(*skeleton, allocator));
    human->m_SkeletonPose->m_X[2].t = float4(0.0f, 0.5f, 0.0f, 0.0f);
    human->m_LeftHand.Set(New<Hand>(allocator));
    human->m_LeftHand->m_HandBoneIndex[3] = 2;
    // The array needs its storage before element 1 can be written; the remaining handle keeps its
    // defaults so that both kinds are covered.
    SetArray(human->m_HandlesCount, human->m_Handles, std::vector<Handle>(2), allocator);
    human->m_Handles[1].m_ID = 7;
    SetArray(human->m_ColliderCount, human->m_ColliderArray, std::vector<Collider>(1), allocator);
    human->m_HumanBoneIndex[human::kHips] = 0;
    human->m_HumanBoneIndex[human::kSpine] = 1;
    human->m_ArmStretch = 0.125f;
    human->m_HasLeftHand = true;
    return human;
}
} // namespace

TEST(OffsetPtr, AZeroOffsetIsNullAndACopyPointsAtTheSameTarget)
{
    struct Holder
    {
        OffsetPtr<int> pointer;
        int target = 5;
    };
    Holder a;
    EXPECT_TRUE(a.pointer.IsNull());
    EXPECT_EQ(a.pointer.Get(), nullptr); // even though the field's own address is valid
    a.pointer.Set(&a.target);
    // The offset counts from the pointer field, not from the start of the record. Here the 8-byte
    // pointer comes first and target follows it, so the distance is 8.
    EXPECT_EQ(a.pointer.GetOffset(), static_cast<int64_t>(offsetof(Holder, target) - offsetof(Holder, pointer)));
    Holder b;
    // The assignment works out a new offset from b's own address. Copying the raw offset of 8
    // would make b.pointer resolve to b.target instead.
    b.pointer = a.pointer;
    EXPECT_EQ(b.pointer.Get(), &a.target);
    a.pointer.Set(nullptr);
    EXPECT_EQ(a.pointer.GetOffset(), 0);
}

TEST(BlobWriter, AClonedControllerMemoryResolvesInsideItsBlockAfterAByteCopy)
{
    memory::ChainedAllocator constants(4096);
    ControllerConstant* controller = New<ControllerConstant>(constants);
    StateMachineConstant* first = New<StateMachineConstant>(constants);
    // Two motion sets give the machine's auto weight array an element 1, which is written below.
    // The second machine keeps its defaults, so the clone has to handle two different machines.
    first->m_MotionSetCount = 2;
    // Comes back as m_CurrentStateIndex 1 in the copied memory, which shows that the value passed
    // from constant to memory to clone.
    first->m_DefaultState = 1;
    StateMachineConstant* second = New<StateMachineConstant>(constants);
    SetPointers(controller->m_StateMachineCount, controller->m_StateMachineArray, std::vector<StateMachineConstant*>{first, second}, constants);
    LayerConstant* layer = New<LayerConstant>(constants);
    layer->m_DefaultWeight = 0.75f;
    SetPointers(controller->m_LayerCount, controller->m_LayerArray, std::vector<LayerConstant*>{layer}, constants);

    memory::VudaravAllocator heap(kMemAnimation);
    ControllerMemory* source = CreateControllerMemory(*controller, heap);
    StateMachineMemory& machine = *source->m_StateMachineMemory[0];
    machine.m_MotionSetAutoWeightArray[1] = 0.5f;
    machine.m_TransitionTime = 0.25f;
    machine.m_ActiveGotoState = true;
    machine.m_ResetPlayableGraph = true;
    source->m_StateMachineMemory[1]->m_InDynamicTransition = true;
    source->m_FirstEval = 2;

    size_t length = 0;
    ControllerMemory* clone = CloneControllerMemory(*source, heap, length);
    ASSERT_NE(clone, nullptr);
    // The clone has to be longer than the root record, because the targets of its pointers are
    // appended after it in the same block.
    ASSERT_GT(length, sizeof(ControllerMemory));

    // Moved with a plain byte copy.
    dynamic_array<uint8_t> moved(kMemTempAlloc);
    // The 16 spare bytes leave room to round the start up to an aligned address. If the buffer
    // began 8 bytes past a 16-byte boundary, base would move on by 8 and length bytes would still
    // fit.
    moved.resize_uninitialized(length + 16);
    uint8_t* base = reinterpret_cast<uint8_t*>(memory::AlignAddress(reinterpret_cast<uintptr_t>(moved.data()), 16));
    std::memcpy(base, clone, length);
    const ControllerMemory& copy = *reinterpret_cast<const ControllerMemory*>(base);
    // A pointer that still led to the clone or to source would hold equal values and pass the
    // comparisons. Only this range test shows that it resolves within the moved bytes.
    auto inside = [&](const void* p) { return p >= base && p < base + length; };

    ASSERT_EQ(copy.m_StateMachineCount, 2u);
    for (uint32_t i = 0; i < 2; ++i)
    {
        SCOPED_TRACE(i);
        const StateMachineMemory* a = copy.m_StateMachineMemory[i].Get();
        const StateMachineMemory* b = source->m_StateMachineMemory[i].Get();
        ASSERT_TRUE(inside(a));
        EXPECT_EQ(a->m_MotionSetCount, b->m_MotionSetCount);
        for (uint32_t k = 0; k < a->m_MotionSetCount; ++k)
            EXPECT_EQ(a->m_MotionSetAutoWeightArray[k], b->m_MotionSetAutoWeightArray[k]);
        // Every member after the auto weights, including m_ActiveGotoState and the flags after it.
        const size_t from = offsetof(StateMachineMemory, m_CurrentStateIndex);
        // One past the last flag, so that flag's byte is included and the padding after it is not.
        // The range assumes that m_ResetPlayableGraph is declared last of the members to compare.
        const size_t to = offsetof(StateMachineMemory, m_ResetPlayableGraph) + 1;
        EXPECT_EQ(std::memcmp(reinterpret_cast<const uint8_t*>(a) + from, reinterpret_cast<const uint8_t*>(b) + from, to - from), 0);
    }
    EXPECT_TRUE(copy.m_StateMachineMemory[0]->m_ActiveGotoState);
    EXPECT_EQ(copy.m_StateMachineMemory[0]->m_CurrentStateIndex, 1);
    EXPECT_EQ(copy.m_LayerCount, 1u);
    ASSERT_TRUE(inside(copy.m_LayerWeights.Get()));
    EXPECT_EQ(copy.m_LayerWeights[0], 0.75f);
    EXPECT_EQ(copy.m_FirstEval, 2);
    const ValueArray* values = copy.m_Values.Get();
    ASSERT_TRUE(inside(values));
    // The counts are unsigned, so a sum of 0 means that each of them is 0: this controller was
    // given no values.
    EXPECT_EQ(values->m_PositionCount + values->m_QuaternionCount + values->m_ScaleCount + values->m_FloatCount + values->m_IntCount +
                  values->m_BoolCount,
              0u);
    EXPECT_TRUE(values->m_PositionValues.IsNull() && values->m_QuaternionValues.IsNull() && values->m_ScaleValues.IsNull() &&
                values->m_FloatValues.IsNull() && values->m_IntValues.IsNull() && values->m_BoolValues.IsNull());

    // The clone is a single block and takes one Deallocate. The source was built from separate
    // parts and goes through its own destroy function.
    heap.Deallocate(clone);
    DestroyControllerMemory(source, heap);
}

TEST(BlobWriter, AClonedAvatarMemoryEqualsItsSource)
{
    memory::VudaravAllocator heap(kMemAnimation);
    AvatarMemory source;
    source.m_AvatarX.t = float4(1, 2, 3, 0);
    source.m_RightFootX.q = float4(0, 0.6f, 0, 0.8f);
    source.m_Pivot = float4(4, 5, 6, 7);
    source.m_PivotWeight = 0.25f;
    source.m_FirstEval = false;
    source.m_SkeletonPoseOutputReady = true;
    size_t length = 0;
    AvatarMemory* clone = CloneAvatarMemory(source, heap, length);
    ASSERT_NE(clone, nullptr);
    // The 10 follows from the present member layout: a field added to AvatarMemory can move the
    // last flag and change the padding.
    EXPECT_EQ(length, offsetof(AvatarMemory, m_SkeletonPoseOutputReady) + 1 + 10); // the size pass pads to the record's alignment
    EXPECT_EQ(reinterpret_cast<uintptr_t>(clone) % 16, 0u);
    // Comparing raw bytes works because the compared fields lie in the record itself. An OffsetPtr
    // among them would hold a distance that need not match between source and clone.
    EXPECT_EQ(std::memcmp(clone, &source, offsetof(AvatarMemory, m_SkeletonPoseOutputReady) + 1), 0);
    heap.Deallocate(clone);
}

TEST(BlobTransfer, EveryBlobTypeRoundTripsThroughEachReader)
{
    memory::ChainedAllocator allocator(4096);
    Skeleton* skeleton = MakeTestSkeleton(allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    // Scale and translation are stored as three lanes each, so only the rotation's fourth lane,
    // 0.8, travels through the data.
    pose->m_X[1] = xform(float4(1, 2, 3, 0), float4(0, 0.6f, 0, 0.8f), float4(2, 2, 2, 1));
    Human* human = MakeTestHuman(allocator);
    AvatarConstant* avatar = CreateAvatarConstant(MakeChain(4, allocator), nullptr, nullptr, human, nullptr, -1, xform(), allocator);
    // One value of each of the five types, so that every array of the ValueArray made from it,
    // apart from scale, has an element to carry.
    ValueArrayConstant* constant = MakeValueConstant({{1, kPositionType}, {2, kQuaternionType}, {3, kFloatType}, {4, kBoolType}, {5, kIntType}}, allocator);
    ValueArray* values = CreateValueArray(*constant, allocator);
    values->m_PositionValues[0] = float4(1, 2, 3, 0);
    values->m_FloatValues[0] = 0.5f;
    values->m_BoolValues[0] = true;
    values->m_IntValues[0] = -3;
    HumanPose* humanPose = New<HumanPose>(allocator);
    humanPose->m_DoFArray[54] = 0.75f;
    humanPose->m_GoalArray[3].m_HintT = float4(1, 0, 0, 0);
    humanPose->m_TDoFArray[7] = float4(0, 0, 1, 0);
    HumanPoseMask mask = FullHumanPoseMask();

    for (ReadPath path : {ReadPath::kStreamed, ReadPath::kSafe})
    {
        SCOPED_TRACE(static_cast<int>(path));
        ExpectRoundTrip(*skeleton, path, allocator);
        ExpectRoundTrip(*pose, path, allocator);
        ExpectRoundTrip(*human, path, allocator);
        ExpectRoundTrip(*avatar, path, allocator);
        ExpectRoundTrip(*constant, path, allocator);
        ExpectRoundTrip(*values, path, allocator);
        ExpectRoundTrip(*humanPose, path, allocator);
        ExpectRoundTrip(mask, path, allocator);
    }
    // Big-endian data of blobs made of 32-bit fields only.
    ExpectRoundTrip(*skeleton, ReadPath::kSwapped, allocator);
    // Records with bools cannot take this path, because SwapWords would move them: a bool stored
    // as bytes 1, 0, 0, 0 would become 0, 0, 0, 1 and read as false. That is why the ValueArray
    // above, which holds a bool, is not read swapped.
    ExpectRoundTrip(*pose, ReadPath::kSwapped, allocator);
    ExpectRoundTrip(*constant, ReadPath::kSwapped, allocator);
}

// Arrays longer than the reader's 256-byte blocks are copied across blocks (a "float3" array
// in one piece, then spread to 16 bytes in place); short ones are copied from the held block.
// Both byte orders; every read "float3" has a zero fourth lane.
TEST(BlobTransfer, ShortAndLongArraysReadTheSameInBothByteOrders)
{
    // The lengths 3 and 40 fall on either side of a block for "float3": 3 elements take 36 bytes,
    // 40 take 480. The 40 quaternions take 640 bytes, while 40 floats or ints need just 160.
    memory::ChainedAllocator allocator(4096);
    for (uint32_t length : {3u, 40u})
    {
        std::vector<ValueDesc> descs;
        for (uint32_t i = 0; i < length; ++i)
            for (uint32_t type : {kPositionType, kQuaternionType, kFloatType, kIntType})
                descs.push_back({1000 * type + i, type});
        // The descriptors run through the four types for each i, so the value array ends up with
        // length values of each type. None is a bool, which keeps the data fit for SwapWords.
        ValueArrayConstant* constant = MakeValueConstant(descs, allocator);
        ValueArray* values = CreateValueArray(*constant, allocator);
        for (uint32_t i = 0; i < length; ++i)
        {
            // The 9 in the fourth lane is not stored. It is there so that a zero read back cannot
            // be mistaken for the source's own lane.
            values->m_PositionValues[i] = float4(float(i), -float(i), 0.5f * float(i), 9.0f);
            values->m_QuaternionValues[i] = float4(0.0f, 0.0f, float(i), 1.0f);
            values->m_FloatValues[i] = 0.25f * float(i);
            values->m_IntValues[i] = -static_cast<int32_t>(i);
        }
        for (ReadPath path : {ReadPath::kStreamed, ReadPath::kSwapped})
        {
            SCOPED_TRACE(std::to_string(length) + (path == ReadPath::kSwapped ? " swapped" : ""));
            ExpectRoundTrip(*constant, path, allocator);
            ValueArray* read = nullptr;
            ExpectRoundTrip(*values, path, allocator, &read);
            ASSERT_NE(read, nullptr);
            ASSERT_EQ(read->m_PositionCount, length);
            for (uint32_t i = 0; i < length; ++i)
            {
                // Catches a wrong order when 12-byte elements are spread to 16 in place. Element 1
                // moves from byte 12 to bytes 16 to 31, over stored element 2 at 24 to 35, so the
                // later elements have to move first. The halves are exact in a float, so plain
                // equality holds.
                EXPECT_EQ(read->m_PositionValues[i].z, 0.5f * float(i));
                // The byte comparison in ExpectRoundTrip cannot see this lane, as it is never
                // written, so it is checked on the record itself.
                EXPECT_EQ(read->m_PositionValues[i].w, 0.0f);
            }
        }
    }
}

TEST(BlobTransfer, TheTypeTreeNamesPointersArraysAndVectorValues)
{
    memory::ChainedAllocator allocator(4096);
    // An empty Human is enough: the tree describes a pointer or array through a fresh default
    // element, so the skeleton's nodes appear in it although none is stored.
    Human* human = New<Human>(allocator);
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(*human, tree, data, allocator);
    struct Case
    {
        const char* path;
        const char* type;
    };
    // In these paths a pointer's target is "data", and an array adds an "Array" level holding
    // "size" and one "data" that stands for every element.
    const Case cases[] = {
        {"m_RootX", "xform"},
        {"m_RootX.t", "float3"},
        {"m_RootX.q.w", "float"},
        {"m_Skeleton", "OffsetPtr"},
        {"m_Skeleton.data", "Skeleton"},
        {"m_Skeleton.data.m_Node", "vector"},
        {"m_Skeleton.data.m_Node.Array.data.m_ParentId", "int"},
        {"m_Skeleton.data.m_AxesArray.Array.data.m_Limit.m_Max", "float3"},
        {"m_Handles.Array.size", "int"},
        {"m_HumanBoneIndex", "staticvector"},
        {"m_HumanBoneMass.Array.data", "float"},
        {"m_HasTDoF", "bool"},
    };
    EXPECT_STREQ(tree.Root().Type(), "Human");
    EXPECT_EQ(tree.Root().GetNode().m_Version, 2);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.path);
        const TypeTreeIterator node = tree.Root().FindByPath(c.path);
        // Ends the test on a missing path, before Type() is called on a null iterator.
        ASSERT_FALSE(node.IsNull());
        EXPECT_STREQ(node.Type(), c.type);
    }
    EXPECT_TRUE(tree.Root().FindByPath("m_RootX.t.w").IsNull()); // the fourth lane of a float3 is not stored
    EXPECT_NE(tree.Root().FindByPath("m_RootX.t").GetNode().m_MetaFlag & kVectorMathMeta, 0u);
}

TEST(BlobTransfer, ReadsGiveNullPointersDefaultTargetsAndEmptyArraysNullPointers)
{
    memory::ChainedAllocator allocator(4096);
    // Writing a default-constructed blob writes complete default targets.
    AvatarConstant written;
    // The write fills in the null pointers of written itself, not of a copy, which the two checks
    // below rely on.
    dynamic_array<uint8_t> data = Write(written, allocator);
    EXPECT_FALSE(written.m_Human.IsNull());
    EXPECT_FALSE(written.m_AvatarSkeleton.IsNull());

    AvatarConstant read;
    ASSERT_EQ(LoadBlobStreamed(read, data, allocator), data.size());
    ASSERT_FALSE(read.m_Human.IsNull());
    // The masses and bone indices went through the data as the defaults of the Human that the
    // write created.
    EXPECT_EQ(read.m_Human->m_HumanBoneMass[0], GetDefaultHumanBoneMass(0));
    EXPECT_EQ(read.m_Human->m_HumanBoneIndex[24], -1);
    ASSERT_FALSE(read.m_Human->m_LeftHand.IsNull());
    EXPECT_EQ(read.m_Human->m_LeftHand->m_HandBoneIndex[14], -1);
    ASSERT_FALSE(read.m_AvatarSkeleton.IsNull());
    EXPECT_EQ(read.m_AvatarSkeleton->m_Count, 0u);
    // An empty array is a null pointer with count 0, unlike a record pointer, which always gains a
    // target.
    EXPECT_TRUE(read.m_AvatarSkeleton->m_Node.IsNull());
    EXPECT_TRUE(read.m_AvatarSkeleton->m_ID.IsNull());
    EXPECT_EQ(read.m_SkeletonNameIDCount, 0u);
    EXPECT_TRUE(read.m_SkeletonNameIDArray.IsNull());

    // A stored count of 0 over an array that held elements leaves count 0 and a null pointer.
    ValueArrayConstant empty;
    // Starts with one element so that the read has something to clear. The old storage is not
    // freed by the read; it stays with the allocator.
    ValueArrayConstant* full = MakeValueConstant({{1, kFloatType}}, allocator);
    TypeTree tree;
    dynamic_array<uint8_t> emptyData(kMemTempAlloc);
    StoreBlob(empty, tree, emptyData, allocator);
    EXPECT_EQ(LoadBlobSafe(*full, tree, emptyData, allocator), emptyData.size());
    EXPECT_EQ(full->m_Count, 0u);
    EXPECT_TRUE(full->m_ValueArray.IsNull());
}

TEST(BlobTransfer, AnAxesRecordStoredWithoutLimitsKeepsTheDefaultLimits)
{
    memory::ChainedAllocator allocator(4096);
    AxesWithoutLimit stored;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(stored, tree, data, allocator);
    Axes axes;
    // Needs the safe read: the tree has no m_Limit node, so that field is passed over and left as
    // constructed. A streamed read has no names and would take the bytes that follow for the
    // limits.
    LoadBlobSafe(axes, tree, data, allocator);
    EXPECT_EQ(axes.m_Limit.m_Min, float4(1, 1, 1, 1));
    EXPECT_EQ(axes.m_Limit.m_Max, float4(-1, -1, -1, -1));
    EXPECT_EQ(axes.m_PreQ, stored.m_PreQ);
    EXPECT_EQ(axes.m_Sgn.x, -1.0f);
    EXPECT_EQ(axes.m_Sgn.w, 1.0f); // the fourth lane keeps its default
    EXPECT_EQ(axes.m_Length, 2.0f);
    EXPECT_EQ(axes.m_Type, 1u);
}

TEST(BlobTransfer, OldHumanBoneTablesGainTheUpperChestSlot)
{
    memory::ChainedAllocator allocator(4096);
    struct Case
    {
        int version;
        int bones;
        bool shifted;
    };
    // The table is shifted only when it is both version 1 and 24 entries long. The other two rows
    // each break one of the conditions and must come through unchanged.
    const Case cases[] = {{1, 24, true}, {1, 25, false}, {2, 24, false}};
    for (const Case& c : cases)
    {
        // Packs both numbers into one trace value: version 1 with 24 bones shows as 124.
        SCOPED_TRACE(c.version * 100 + c.bones);
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        // Stored entry i holds node 100 + i; entry 9 of old data is the neck.
        if (c.version == 1 && c.bones == 24)
        {
            StoredHuman<1, 24> stored;
            for (int i = 0; i < 24; ++i)
                stored.m_HumanBoneIndex[i] = 100 + i;
            StoreBlob(stored, tree, data, allocator);
        }
        else if (c.version == 1)
        {
            StoredHuman<1, 25> stored;
            for (int i = 0; i < 25; ++i)
                stored.m_HumanBoneIndex[i] = 100 + i;
            StoreBlob(stored, tree, data, allocator);
        }
        else
        {
            StoredHuman<2, 24> stored;
            for (int i = 0; i < 24; ++i)
                stored.m_HumanBoneIndex[i] = 100 + i;
            StoreBlob(stored, tree, data, allocator);
        }
        Human human;
        LoadBlobSafe(human, tree, data, allocator);
        if (c.shifted)
        {
            // Entries below 9 stay, slot 9 becomes the empty upper chest, and each entry from 9 on
            // moves up by one: 109 goes from 9 to 10 and 123 from 23 to 24.
            EXPECT_EQ(human.m_HumanBoneIndex[8], 108);
            EXPECT_EQ(human.m_HumanBoneIndex[human::kUpperChest], -1);
            EXPECT_EQ(human.m_HumanBoneIndex[human::kNeck], 109);
            EXPECT_EQ(human.m_HumanBoneIndex[24], 123);
        }
        else
        {
            EXPECT_EQ(human.m_HumanBoneIndex[9], 109);
            EXPECT_EQ(human.m_HumanBoneIndex[23], 123);
        }
        // The stored record has no masses at all, so these are the defaults of the fresh Human,
        // untouched by the index shift.
        EXPECT_EQ(human.m_HumanBoneMass[9], GetDefaultHumanBoneMass(9)); // masses are never shifted
    }
}

TEST(BlobTransfer, AStaticArrayKeepsItsCapacityOfStoredEntries)
{
    memory::ChainedAllocator allocator(4096);
    // More entries than a Hand has room for. The reader has to keep the first ones and get past
    // the rest without writing beyond the array.
    StoredHand<20> stored;
    for (int i = 0; i < 20; ++i)
        stored.m_HandBoneIndex[i] = i;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(stored, tree, data, allocator);
    for (bool safe : {true, false})
    {
        SCOPED_TRACE(safe);
        Hand hand;
        const size_t end = safe ? LoadBlobSafe(hand, tree, data, allocator) : LoadBlobStreamed(hand, data, allocator);
        EXPECT_EQ(hand.m_HandBoneIndex[14], 14);
        if (!safe)
        {
            EXPECT_EQ(end, data.size()); // the streamed reader passed over the surplus entries
        }
    }
}

TEST(BlobTransfer, OldAvatarConstantsRebuildTheirRootMotionSkeletonAndReverseMap)
{
    // Has to run before the loads below: without the renames the safe read finds no
    // m_AvatarSkeleton in data that calls it m_Skeleton.
    RegisterAvatarConstantRenames();
    memory::ChainedAllocator allocator(4096);

    // Version 1 without a root-motion bone keeps empty root-motion members.
    {
        StoredAvatar<1> stored;
        stored.m_Skeleton.Set(MakeChain(5, allocator));
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        StoreBlob(stored, tree, data, allocator);
        AvatarConstant avatar;
        LoadBlobSafe(avatar, tree, data, allocator);
        ASSERT_FALSE(avatar.m_AvatarSkeleton.IsNull()); // read under its former name
        EXPECT_EQ(avatar.m_AvatarSkeleton->m_Count, 5u);
        // The field is absent from the stored record, and the safe read leaves the pointer of an
        // absent field as it was instead of creating a target.
        EXPECT_TRUE(avatar.m_RootMotionSkeleton.IsNull());
        EXPECT_EQ(avatar.m_RootMotionSkeletonIndexCount, 0u);
    }
    // Version 1 with a root-motion bone on a 5-node skeleton.
    {
        StoredAvatar<1> stored;
        stored.m_Skeleton.Set(MakeChain(5, allocator));
        stored.m_SkeletonPose.Set(CreateSkeletonPose(*stored.m_Skeleton, allocator));
        // Marks one node's pose so that the check further down can tell a copied pose from a
        // default one.
        stored.m_SkeletonPose->m_X[3].t = float4(0, 0, 3, 0);
        stored.m_RootMotionBoneIndex = 2;
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        StoreBlob(stored, tree, data, allocator);
        AvatarConstant avatar;
        LoadBlobSafe(avatar, tree, data, allocator);
        ASSERT_FALSE(avatar.m_RootMotionSkeleton.IsNull());
        const Skeleton& rootMotion = *avatar.m_RootMotionSkeleton;
        // The rebuilt skeleton has all 5 nodes, not just those up to bone 2, so the index map
        // expected below is the identity.
        ASSERT_EQ(rootMotion.m_Count, 5u);
        for (uint32_t i = 0; i < 5; ++i)
        {
            EXPECT_EQ(rootMotion.m_ID[i], 100 + i);
            EXPECT_EQ(rootMotion.m_Node[i].m_ParentId, static_cast<int32_t>(i) - 1);
        }
        ASSERT_FALSE(avatar.m_RootMotionSkeletonPose.IsNull());
        EXPECT_EQ(avatar.m_RootMotionSkeletonPose->m_X[3].t.z, 3.0f);
        ASSERT_EQ(avatar.m_RootMotionSkeletonIndexCount, 5u);
        for (int32_t i = 0; i < 5; ++i)
            EXPECT_EQ(avatar.m_RootMotionSkeletonIndexArray[i], i);
    }
    // Version 2 humanoid: human map (0, 2, -1) on a 4-node avatar skeleton; version 3 never.
    for (int version : {2, 3})
    {
        SCOPED_TRACE(version);
        AvatarConstant stored;
        stored.m_AvatarSkeleton.Set(MakeChain(4, allocator));
        Human* human = New<Human>(allocator);
        human->m_Skeleton.Set(MakeChain(3, allocator));
        stored.m_Human.Set(human);
        SetArray(stored.m_HumanSkeletonIndexCount, stored.m_HumanSkeletonIndexArray, std::vector<int32_t>{0, 2, -1}, allocator);
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        StoreBlob(stored, tree, data, allocator);
        // The data is written from the current AvatarConstant and only the version on the root
        // node is changed. Both passes thus load the same fields, and a difference in the result
        // comes from the version alone.
        tree.NodeAt(0).m_Version = static_cast<int16_t>(version);
        AvatarConstant avatar;
        LoadBlobSafe(avatar, tree, data, allocator);
        if (version == 2)
        {
            ASSERT_EQ(avatar.m_HumanSkeletonReverseIndexCount, 4u);
            // The inverse of (0, 2, -1): human node 0 sits at avatar node 0 and human node 1 at
            // avatar node 2. Human node 2 has no counterpart, so avatar nodes 1 and 3 stay at -1.
            const int32_t expected[4] = {0, -1, 1, -1};
            for (int i = 0; i < 4; ++i)
                EXPECT_EQ(avatar.m_HumanSkeletonReverseIndexArray[i], expected[i]);
        }
        else
            EXPECT_EQ(avatar.m_HumanSkeletonReverseIndexCount, 0u);
    }
}

TEST(BlobTransfer, ControllerConstantRenamesAreRegistered)
{
    // Fills the registry that the lookups below read; the renames are checked there directly,
    // without storing an old controller.
    RegisterControllerConstantRenames();
    struct Case
    {
        const char* className;
        const char* newName;
        const char* oldName;
    };
    const Case cases[] = {{"ControllerConstant", "m_LayerCount", "m_HumanLayerCount"},
                          {"ControllerConstant", "m_LayerArray", "m_HumanLayerArray"},
                          {"StateConstant", "m_PathID", "m_ID"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.newName);
        // The lookup goes by class and current name and answers the set of former names, or null
        // when none is registered.
        const FieldNameSet* names = GetFieldRenames(GetFieldRenameRegistry(), c.className, c.newName);
        ASSERT_NE(names, nullptr);
        EXPECT_EQ(names->count(c.oldName), 1u);
    }
}
} // namespace vudarav::blobtests
