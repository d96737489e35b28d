// The field lists of the controller, state machine, blend tree and muscle clip constants: the
// blob rules every back end follows, the safe read's repairs of older data, and the bounds on
// what data can make a reader allocate.
#include "Runtime/AnimationEvaluation/ControllerConstant.h"

#include "Runtime/AnimationEvaluation/Testing/AnimationTestSupport.h"
#include "Runtime/Testing/LogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace vudarav::constanttransfertests
{
using namespace vudarav::animtest;

namespace
{
// Selects the reader in Read: kSafe is given the type tree written with the data, kStreamed gets
// the bytes alone, and kSwapped is a streamed read of bytes reversed word by word.
enum class ReadPath
{
    kStreamed,
    kSafe,
    kSwapped
};
const ReadPath kAllPaths[] = { ReadPath::kStreamed, ReadPath::kSafe, ReadPath::kSwapped };

const char* PathName(ReadPath path)
{
    return path == ReadPath::kStreamed ? "streamed" : path == ReadPath::kSafe ? "safe" : "swapped";
}

// The big-endian form of a stream made of 32-bit words only.
dynamic_array<uint8_t> SwapWords(const dynamic_array<uint8_t>& data)
{
    dynamic_array<uint8_t> swapped(kMemTempAlloc);
    swapped.assign(data.begin(), data.end());
    // Reverses each whole word, so 01 00 00 00 becomes 00 00 00 01; a tail shorter than four bytes
    // would stay as it is. Data holding bools or other small fields would be scrambled, which is
    // why some cases return early on the swapped path.
    for (size_t i = 0; i + 4 <= swapped.size(); i += 4)
        std::reverse(swapped.begin() + i, swapped.begin() + i + 4);
    return swapped;
}

// Reads into value as it stands, without resetting it first. Cases depend on this when they fill
// the target beforehand or read twice into the same object.
template<class T>
void Read(T& value, ReadPath path, const TypeTree& tree, dynamic_array<uint8_t>& data, memory::Allocator& allocator)
{
    if (path == ReadPath::kSafe)
        LoadBlobSafe(value, tree, data, allocator);
    else if (path == ReadPath::kStreamed)
        LoadBlobStreamed(value, data, allocator);
    else
    {
        // The reversal works on a copy, so the caller's bytes can be read again by another path.
        // The copy has to outlive the reader built on it.
        dynamic_array<uint8_t> swapped = SwapWords(data);
        MemoryCacheReader reader(swapped);
        StreamedReadSwappedTransfer transfer(0);
        transfer.GetStream().Init(reader, 0, swapped.size());
        TransferBlob(transfer, value, "Base", allocator);
    }
}

// Older layouts and stray fields, written with the same field list machinery.
TransitionDesc To(uint32_t destination)
{
    TransitionDesc desc;
    desc.destination = destination;
    return desc;
}

// Writes the same two fields under a chosen version number, so that the version is the sole
// difference between data whose cycle offset is dropped and data whose cycle offset is kept.
template<int kVersion>
struct StoredStateCycleOffset
{
    // Not zero, so that a reset to 0 on reading can be told from a value that was simply carried
    // over.
    float m_CycleOffset = 0.5f;
    float m_Speed = 2.0f;
    static constexpr int kSerializeVersion = kVersion;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        // The order of these calls sets the order in the stream, whatever the order of the
        // members.
        t.Transfer(m_Speed, "m_Speed");
        t.Transfer(m_CycleOffset, "m_CycleOffset");
    }
};

// A version 2 state that still carries leaf infos: lists of IDs with an offset, from which the
// safe read works out the clip of each blend tree leaf.
struct StoredStateWithLeafInfos
{
    uint32_t m_BlendTreeConstantIndexCount = 0;
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_LeafInfoCount = 0;
    OffsetPtr<LeafInfoConstant> m_LeafInfoArray;
    static constexpr int kSerializeVersion = 2;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        t.TransferArray(m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        t.TransferArray(m_LeafInfoCount, m_LeafInfoArray, "m_LeafInfoArray");
    }
};

// A node that stores its thresholds directly instead of in separate 1D blend data; the version
// number decides whether the read takes them over.
template<int kVersion>
struct StoredNodeWithThresholds
{
    uint32_t m_ThresholdCount = 0;
    OffsetPtr<float> m_ChildThresholdArray;
    // Stored after the array, so reading 7 back also shows that the reader found the field
    // following the thresholds.
    uint32_t m_ClipID = 7;
    static constexpr int kSerializeVersion = kVersion;
    static const char* GetTypeString() { return "BlendTreeNodeConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_ThresholdCount, m_ChildThresholdArray, "m_ChildThresholdArray");
        t.Transfer(m_ClipID, "m_ClipID");
    }
};

// Has no version number of its own; StoredMuscle adds one, which lets two versions share a single
// field list.
struct StoredMuscleLoop
{
    // The two loop flags differ on purpose: the loop time read back then tells which of them it
    // was taken from.
    bool m_LoopTime = false;
    bool m_LoopBlend = true;
    // Left uninitialised, so a test has to fill it before writing.
    int32_t m_IndexArray[kHumanoidChannelCount];
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferStaticArray(m_IndexArray, "m_IndexArray");
        t.Transfer(m_LoopTime, "m_LoopTime");
        t.Transfer(m_LoopBlend, "m_LoopBlend");
        // Two bools follow an array of 4-byte entries, so this adds two bytes to end on a word
        // boundary.
        t.Align();
    }
};

template<int kVersion>
struct StoredMuscle : StoredMuscleLoop
{
    static constexpr int kSerializeVersion = kVersion;
};

// Transfers nothing under the name of the real type, so a read finds no stored field to take a
// value from.
struct StoredEmptyMuscle
{
    static const char* GetTypeString() { return "ClipMuscleConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>&)
    {
    }
};

// A pose with six goals where the current layout holds four.
struct StoredPoseSixGoals
{
    xform m_RootX;
    float4 m_LookAtPosition = float4(1.0f, 2.0f, 3.0f, 0.0f);
    float4 m_LookAtWeight = float4(0.0f, 0.0f, 0.0f, 0.0f);
    HumanGoal m_GoalArray[6];
    // Follows the goals in the stream. A reader that kept four goals but failed to step over the
    // other two would fill this from goal data.
    HandPose m_LeftHandPose;
    static const char* GetTypeString() { return "HumanPose"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_RootX, "m_RootX");
        t.TransferFloat3(m_LookAtPosition, "m_LookAtPosition");
        t.Transfer(m_LookAtWeight, "m_LookAtWeight");
        t.TransferStaticArray(m_GoalArray, "m_GoalArray");
        t.Transfer(m_LeftHandPose, "m_LeftHandPose");
    }
};

// A run of fields beside a member no field list names, kept in the gap the stream aligns.
struct RunBesideHiddenMember
{
    uint32_t m_Count = 0;
    bool m_Flag = false;
    // Sits at byte 5, between the flag at byte 4 and m_After at byte 8. In the stream that place
    // is alignment, so copying the whole run would overwrite this member with a padding byte.
    uint8_t m_Hidden = 0x5A; // held in memory only
    uint32_t m_After = 0;
    static const char* GetTypeString() { return "RunBesideHiddenMember"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        // The run is named by its first member, and the lambda lists its fields for the reads that
        // go one by one.
        t.TransferRun(*this, m_Count, [&] {
            t.Transfer(m_Count, "m_Count");
            t.Transfer(m_Flag, "m_Flag");
            t.Align();
            t.Transfer(m_After, "m_After");
        });
    }
};

// The stored run takes 4 + 12 = 16 bytes while the members need at least 20 in memory, so one
// can't be copied over the other.
struct RunWithFloat3
{
    uint32_t m_Count = 0;
    float4 m_Position;
    static const char* GetTypeString() { return "RunWithFloat3"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferRun(*this, m_Count, [&] {
            t.Transfer(m_Count, "m_Count");
            t.TransferFloat3(m_Position, "m_Position");
        });
    }
};

// A streamed read through blocks of blockSize bytes (256: the byte-array reader).
template<class T>
void ReadInBlocks(T& value, dynamic_array<uint8_t>& data, size_t blockSize, memory::Allocator& allocator)
{
    std::vector<uint8_t*> blocks;
    // The test includes the end, so empty data still gives one block pointer. With 24 bytes in
    // blocks of 12 there are three pointers, the last one past the final byte; with 30 bytes there
    // are also three, the last block being partly filled.
    for (size_t start = 0; start <= data.size(); start += blockSize)
        blocks.push_back(data.data() + start);
    MemoryCacherReadBlocks blockReader(blocks.data(), data.size(), blockSize);
    MemoryCacheReader memoryReader(data);
    // Both readers are built but one is used. The cast gives the two arms of the choice a common
    // type.
    CacheReaderBase& reader = blockSize == kMemoryCacheBlockSize ? static_cast<CacheReaderBase&>(memoryReader) : blockReader;
    StreamedReadTransfer transfer(0);
    transfer.GetStream().Init(reader, 0, data.size());
    TransferBlob(transfer, value, "Base", allocator);
    // Ends the stream while the readers and the block list it works on are still alive.
    transfer.GetStream().End();
}

// Twelve states with four transitions each (exit times, flags and interruption sources that
// differ) and a 1D tree of three clips: runs of fields that land on every block boundary.
ControllerConstant* MakeVariedController(memory::Allocator& allocator)
{
    MachineDesc machine;
    for (uint32_t s = 0; s < 12; ++s)
    {
        StateDesc state;
        state.nameID = 100 + s;
        // Runs from 0.5 to 3.25 in equal steps, so no two states share a speed and a state read
        // from the wrong place shows up.
        state.speed = 0.5f + 0.25f * float(s);
        state.mirror = s % 2 == 1;
        state.writeDefaults = s % 3 != 0;
        for (uint32_t t = 0; t < 4; ++t)
        {
            // Wraps around the twelve states: state 11 leads to 0, 1, 2 and 3. As t + 1 is at most
            // 4, no transition leads back to its own state.
            TransitionDesc transition = To((s + t + 1) % 12);
            transition.conditions = { MakeCondition(kConditionModeGreater, 0x51ED, 0.125f * float(t), allocator) };
            transition.hasExitTime = t % 2 == 0;
            // Set on the transitions without an exit time too, so the stored number has to survive
            // even where its flag is false.
            transition.exitTime = 0.1f * float(t + s);
            transition.duration = 0.05f * float(t);
            // Together with the exit time flag, these tests give each of the four transitions its
            // own pattern of bools; swapped or shifted flags would change the bytes written back.
            transition.fixed = t == 1;
            transition.interruption = static_cast<int32_t>(t);
            transition.ordered = t != 2;
            transition.toSelf = t == 3;
            state.transitions.push_back(transition);
        }
        state.tree = Make1DTree(0x51ED, { 0.0f, 0.5f, 1.0f }, { s, s + 1, s + 2 }, allocator);
        machine.states.push_back(state);
    }
    // Declares the one parameter that all the conditions and blend trees above refer to.
    return MakeController(machine, { { 0x51ED, kFloatType } }, allocator);
}

} // namespace

class ConstantTransferTest : public ::testing::Test
{
protected:
    // Stored and T may be different types, which is how an older layout is written and then read
    // as the current one. The source is not const because writing can complete it, for example by
    // giving a layer the empty skeleton mask it lacked.
    template<class Stored, class T>
    void WriteAndRead(Stored& stored, T& into, ReadPath path = ReadPath::kSafe)
    {
        TypeTree tree;
        dynamic_array<uint8_t> data(kMemTempAlloc);
        StoreBlob(stored, tree, data, m_Allocator);
        Read(into, path, tree, data, m_Allocator);
    }

    // Holds both the sources and what the reads allocate, so the pointers in a constant read here
    // are good until the fixture is destroyed at the end of the test.
    memory::ChainedAllocator m_Allocator{ 4096 };
};

TEST_F(ConstantTransferTest, BlobArraysPointersAndVectorsFollowTheBlobRules)
{
    struct Case
    {
        const char* name;
        // Takes the path as an argument because a case may have to skip one; the loop at the end
        // runs each case on all three.
        std::function<void(ReadPath)> check;
    };
    const Case cases[] = {
        { "an empty array is a null pointer and writes only its count",
          [&](ReadPath path) {
              ValueArrayConstant empty;
              TypeTree tree;
              dynamic_array<uint8_t> data(kMemTempAlloc);
              StoreBlob(empty, tree, data, m_Allocator);
              // Four bytes are the 32-bit count by itself: the null pointer leaves no trace in the
              // stream.
              ASSERT_EQ(data.size(), 4u);
              EXPECT_EQ(data[0] | data[1] | data[2] | data[3], 0);
              ValueArrayConstant back;
              // The target starts with one entry, so the read has to clear both the count and the
              // pointer; an untouched target would fail here.
              SetArray(back.m_Count, back.m_ValueArray, std::vector<ValueConstant>{ ValueConstant{ 1, 1, 0 } }, m_Allocator);
              Read(back, path, tree, data, m_Allocator);
              EXPECT_EQ(back.m_Count, 0u);
              EXPECT_TRUE(back.m_ValueArray.IsNull());
          } },
        { "a null skeleton mask writes as an empty mask and reads back empty, not null",
          [&](ReadPath path) {
              LayerConstant layer;
              layer.m_Binding = 77;
              TypeTree tree;
              dynamic_array<uint8_t> data(kMemTempAlloc);
              StoreBlob(layer, tree, data, m_Allocator);
              ASSERT_FALSE(layer.m_SkeletonMask.IsNull()); // the writer completed the blob
              EXPECT_EQ(layer.m_SkeletonMask->m_Count, 0u);
              if (path == ReadPath::kSwapped)
                  return; // the layer's bools are not 32-bit words
              LayerConstant back;
              Read(back, path, tree, data, m_Allocator);
              ASSERT_FALSE(back.m_SkeletonMask.IsNull());
              EXPECT_EQ(back.m_SkeletonMask->m_Count, 0u);
              EXPECT_TRUE(back.m_SkeletonMask->m_Data.IsNull());
              EXPECT_EQ(back.m_Binding, 77u);
          } },
        { "a float3 read from a stream has a zero fourth lane",
          [&](ReadPath path) {
              ValueArray values;
              // The 9 in the fourth lane is there to be lost: three lanes are stored, and the read
              // has to supply the zero itself.
              SetArray(values.m_PositionCount, values.m_PositionValues, std::vector<float4>{ float4(1.0f, 2.0f, 3.0f, 9.0f) }, m_Allocator);
              ValueArray back;
              WriteAndRead(values, back, path);
              ASSERT_EQ(back.m_PositionCount, 1u);
              const float4 p = back.m_PositionValues[0];
              EXPECT_EQ(p.x, 1.0f);
              EXPECT_EQ(p.y, 2.0f);
              EXPECT_EQ(p.z, 3.0f);
              EXPECT_EQ(p.w, 0.0f);
          } },
        { "reading the same data twice leaves the first storage in the blob, unreferenced",
          [&](ReadPath path) {
              MachineDesc twoStates;
              twoStates.states = { StateDesc{}, StateDesc{} };
              ControllerConstant* source = MakeController(twoStates, { { 5, kFloatType } }, m_Allocator);
              TypeTree tree;
              dynamic_array<uint8_t> data(kMemTempAlloc);
              StoreBlob(*source, tree, data, m_Allocator);
              // This data holds bools as well, so reversing it word by word would not give its
              // big-endian form.
              if (path == ReadPath::kSwapped)
                  return;
              // A separate allocator for the root and both reads, apart from the one that holds
              // the source.
              memory::ChainedAllocator blob(4096);
              ControllerConstant* root = blob.Construct<ControllerConstant>();
              Read(*root, path, tree, data, blob);
              // Plain addresses are noted before the second read, because that read changes the
              // offset pointers they come from. The casts serve the comparison alone; nothing is
              // read through firstLayers.
              const LayerConstant* const* firstLayers = reinterpret_cast<const LayerConstant* const*>(root->m_LayerArray.Get());
              const StateMachineConstant* firstMachine = root->m_StateMachineArray[0].Get();
              const ValueArrayConstant* firstValues = root->m_Values.Get();
              Read(*root, path, tree, data, blob);
              // Arrays get new storage on every read, even when the count is the same, whereas a
              // single pointer that already has a target is read into again.
              EXPECT_NE(reinterpret_cast<const void*>(root->m_LayerArray.Get()), reinterpret_cast<const void*>(firstLayers));
              EXPECT_NE(root->m_StateMachineArray[0].Get(), firstMachine);
              EXPECT_EQ(root->m_Values.Get(), firstValues); // single pointers keep their target
              EXPECT_EQ(firstMachine->m_StateCount, 2u);     // the abandoned copy is still whole
              EXPECT_EQ(root->m_StateMachineArray[0]->m_StateCount, 2u);
          } },
    };
    for (const Case& c : cases)
        for (ReadPath path : kAllPaths)
        {
            SCOPED_TRACE(std::string(c.name) + " (" + PathName(path) + ")");
            c.check(path);
        }
}

TEST_F(ConstantTransferTest, OlderControllerDataIsConvertedOnTheSafeRead)
{
    struct Case
    {
        const char* name;
        std::function<void()> check;
    };
    const Case cases[] = {
        { "a version 1 state reads its cycle offset as 0",
          [&] {
              StoredStateCycleOffset<1> old;
              StateConstant state;
              // The safe read is the default here; it gets the version from the stored type tree.
              // The speed of 2 shows that the conversion drops the cycle offset and nothing else.
              WriteAndRead(old, state);
              EXPECT_EQ(state.m_CycleOffset, 0.0f);
              EXPECT_EQ(state.m_Speed, 2.0f);
              StoredStateCycleOffset<3> current;
              StateConstant kept;
              WriteAndRead(current, kept);
              EXPECT_EQ(kept.m_CycleOffset, 0.5f);
          } },
        { "a version 2 leaf naming the third ID of the second leaf info with offset 10 gets clip 12",
          [&] {
              StoredStateWithLeafInfos old;
              // The given node becomes node 0 and the three IDs become leaves 1 to 3, which is why
              // four nodes are expected below.
              BlendTreeConstant* tree = MakeTree(New<BlendTreeNodeConstant>(m_Allocator), { 0xAAAA, 0xC3, 0xBBBB }, m_Allocator);
              SetPointers(old.m_BlendTreeCount, old.m_BlendTreeConstantArray, std::vector<BlendTreeConstant*>{ tree }, m_Allocator);
              SetArray(old.m_BlendTreeConstantIndexCount, old.m_BlendTreeConstantIndexArray, std::vector<int32_t>{ 0 }, m_Allocator);
              // The new clip is the offset of the leaf info plus the place of the ID in its list.
              // 0xC3 is at place 2 in the second list, so it gets 10 + 2 = 12; 0xAAAA is at place
              // 0 in the first and gets 0 + 0 = 0.
              LeafInfoConstant first, second, third;
              SetArray(first.m_Count, first.m_IDArray, std::vector<uint32_t>{ 0xAAAA, 0x11 }, m_Allocator);
              first.m_IndexOffset = 0;
              SetArray(second.m_Count, second.m_IDArray, std::vector<uint32_t>{ 0x21, 0x22, 0xC3 }, m_Allocator);
              second.m_IndexOffset = 10;
              // Has an offset but no IDs, so it can match no leaf; it makes the number of leaf
              // infos differ from the number of blend tree indices.
              third.m_IndexOffset = 40;
              SetArray(old.m_LeafInfoCount, old.m_LeafInfoArray, std::vector<LeafInfoConstant>{ first, second, third }, m_Allocator);
              StateConstant state;
              WriteAndRead(old, state);
              ASSERT_EQ(state.m_BlendTreeCount, 1u);
              const BlendTreeConstant& read = *state.m_BlendTreeConstantArray[0];
              ASSERT_EQ(read.m_NodeCount, 4u);
              EXPECT_EQ(read.m_NodeArray[1]->m_ClipID, 0u);      // first ID of the first leaf info
              EXPECT_EQ(read.m_NodeArray[2]->m_ClipID, 12u);     // third ID of the second, offset 10
              EXPECT_EQ(read.m_NodeArray[3]->m_ClipID, 0xBBBBu); // matches nothing: unchanged
              // Three leaf infos over an index array of one: the array keeps its own count.
              EXPECT_EQ(state.m_BlendTreeConstantIndexCount, 1u);
              EXPECT_EQ(state.m_BlendTreeConstantIndexArray[0], 0);
          } },
        { "a version 1 node's own thresholds land in its 1D data; a version 2 node ignores them",
          [&] {
              StoredNodeWithThresholds<1> old;
              SetArray(old.m_ThresholdCount, old.m_ChildThresholdArray, std::vector<float>{ 0.0f, 0.5f, 1.0f }, m_Allocator);
              BlendTreeNodeConstant node;
              WriteAndRead(old, node);
              // The stored node had no 1D data, so the read must have created it to hold the three
              // thresholds.
              ASSERT_FALSE(node.m_Blend1dData.IsNull());
              ASSERT_EQ(node.m_Blend1dData->m_ChildCount, 3u);
              EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[1], 0.5f);
              EXPECT_EQ(node.m_Blend1dData->m_ChildThresholdArray[2], 1.0f);
              EXPECT_EQ(node.m_ClipID, 7u);
              // The same thresholds under version 2: the pointer has to stay null, so the
              // conversion depends on the version and not on the field being present.
              StoredNodeWithThresholds<2> current;
              SetArray(current.m_ThresholdCount, current.m_ChildThresholdArray, std::vector<float>{ 0.0f, 0.5f, 1.0f }, m_Allocator);
              BlendTreeNodeConstant ignoring;
              WriteAndRead(current, ignoring);
              EXPECT_TRUE(ignoring.m_Blend1dData.IsNull());
          } },
        { "destination 30000 names selector state 0 and 29999 state 29999",
          [&] {
              SelectorDesc selector;
              // One transition to state 1 with no conditions, so going through this selector ends
              // at state 1 whatever the values are.
              selector.transitions = { { 1, {} } };
              MachineDesc machine;
              machine.states = { StateDesc{}, StateDesc{} };
              machine.states[0].transitions = { To(kSelectorStateEncoding) };
              // The lowest destination that means a selector; the 29999 of the other state is the
              // highest that still means a plain state. The pair pins both sides of the border.
              machine.states[1].transitions = { To(29999) };
              machine.selectors = { selector };
              ControllerConstant* source = MakeController(machine, {}, m_Allocator);
              ControllerConstant controller;
              // The source is in the current layout and needs no conversion, so the streamed read
              // does for this case.
              WriteAndRead(*source, controller, ReadPath::kStreamed);
              const StateMachineConstant& read = *controller.m_StateMachineArray[0];
              ValueArray* values = CreateValueArray(*controller.m_Values, m_Allocator);
              StateMachineInput input;
              input.m_Values = values;
              StateMachineWorkspace workspace;
              workspace.m_ValuesConstant = controller.m_Values.Get();
              StateMachineMemory memory{};
              // Taken from the controller that was read, so the encoded number also has to survive
              // being stored.
              const uint32_t toSelector = read.m_StateConstantArray[0]->m_TransitionConstantArray[0]->m_DestinationState;
              const uint32_t toState = read.m_StateConstantArray[1]->m_TransitionConstantArray[0]->m_DestinationState;
              EXPECT_EQ(ResolveDestination(read, input, workspace, memory, toSelector), 1); // through selector 0
              // Comes back as it is although the machine has two states: a plain destination is
              // not compared with the state count here.
              EXPECT_EQ(ResolveDestination(read, input, workspace, memory, toState), 29999);
          } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        c.check();
    }
}

TEST_F(ConstantTransferTest, MuscleConstantsKeepTheirDefaultsLimitsAndValueOrder)
{
    // A constant read from data that stores none of its fields keeps the defaults.
    StoredEmptyMuscle empty;
    // The target is freshly constructed and the data names no field, so what is checked below are
    // the values the type gives itself.
    ClipMuscleConstant defaults;
    WriteAndRead(empty, defaults);
    EXPECT_EQ(defaults.m_StopTime, 1.0f);
    EXPECT_TRUE(std::all_of(std::begin(defaults.m_IndexArray), std::end(defaults.m_IndexArray), [](int32_t i) { return i == -1; }));
    EXPECT_TRUE(defaults.m_StartAtOrigin);
    EXPECT_TRUE(defaults.m_KeepOriginalPositionY);
    EXPECT_FALSE(defaults.m_LoopTime);
    for (const xform* x : { &defaults.m_StartX, &defaults.m_StopX, &defaults.m_LeftFootStartX, &defaults.m_RightFootStartX })
    {
        // An identity transform: no rotation, scale 1 and no translation. An all-zero transform
        // would fail on the first two.
        EXPECT_EQ(x->q.w, 1.0f);
        EXPECT_EQ(x->s.x, 1.0f);
        EXPECT_EQ(x->t.x, 0.0f);
    }

    // Six stored goals: the safe and the streamed read keep four and stay in step after them.
    StoredPoseSixGoals six;
    // Weights 1 to 6 tell the goals apart, so the four that are kept can be checked to be the
    // first four, in order.
    for (int g = 0; g < 6; ++g)
        six.m_GoalArray[g].m_WeightT = float(g + 1);
    six.m_LeftHandPose.m_Grab = 0.75f;
    for (ReadPath path : { ReadPath::kSafe, ReadPath::kStreamed })
    {
        SCOPED_TRACE(PathName(path));
        HumanPose pose;
        WriteAndRead(six, pose, path);
        for (int g = 0; g < 4; ++g)
            EXPECT_EQ(pose.m_GoalArray[g].m_WeightT, float(g + 1));
        EXPECT_EQ(pose.m_LeftHandPose.m_Grab, 0.75f);
        EXPECT_EQ(pose.m_LookAtPosition.y, 2.0f);
    }

    // Version 1 loops by its loop blend; version 2 entries from 52 on move up by three.
    StoredMuscle<1> version1;
    // The array has no initial values, so it is filled before it is written; -1 is also what an
    // unset entry holds in the current type.
    std::fill(std::begin(version1.m_IndexArray), std::end(version1.m_IndexArray), -1);
    ClipMuscleConstant looped;
    WriteAndRead(version1, looped);
    // Loop time was stored as false and loop blend as true, so a true here can only have come from
    // the blend flag.
    EXPECT_TRUE(looped.m_LoopTime);
    StoredMuscle<2> version2;
    // Each entry holds its own position, which makes a move visible: 51 still reads 51, while 52
    // reads 49 and 160 reads 157, three lower.
    for (int k = 0; k < kHumanoidChannelCount; ++k)
        version2.m_IndexArray[k] = k;
    ClipMuscleConstant shifted;
    WriteAndRead(version2, shifted);
    EXPECT_EQ(shifted.m_IndexArray[51], 51);
    EXPECT_EQ(shifted.m_IndexArray[52], 49);
    EXPECT_EQ(shifted.m_IndexArray[160], 157);
    // The stored flags are the same as in version 1, but from version 2 on loop time stands for
    // itself.
    EXPECT_FALSE(shifted.m_LoopTime);

    // 2 streamed, 3 dense and 1 constant curve give 6 values in that order after a round trip.
    Clip* clip = ClipBuilder(m_Allocator)
                     .Linear(0, 0.0f, 10.0f, 1.0f, 10.0f)
                     .Linear(1, 0.0f, 20.0f, 1.0f, 20.0f)
                     .Dense(0.0f, 1.0f, 3, { 30.0f, 40.0f, 50.0f, 30.0f, 40.0f, 50.0f })
                     .Constants({ 60.0f })
                     .Build();
    for (ReadPath path : kAllPaths)
    {
        SCOPED_TRACE(PathName(path));
        Clip back;
        WriteAndRead(*clip, back, path);
        // Checked before anything is evaluated, and fatal to the test, because the calls below
        // work from the counts and pointers in this clip.
        ASSERT_TRUE(ValidateClip(back));
        ASSERT_EQ(GetClipCurveCount(back), 6u);
        ClipMemory* memory = CreateClipMemory(back, 6, m_Allocator);
        ClipOutput* output = CreateClipOutput(back, m_Allocator);
        // Every curve has the same value at both ends, so any time between them gives it back and
        // the check is about order alone. Streamed curves fill outputs 0 and 1, dense 2 to 4 and
        // the constant 5, giving 10 to 60.
        EvaluateClip(back, 0.5f, *memory, *output);
        for (uint32_t i = 0; i < 6; ++i)
            EXPECT_FLOAT_EQ(output->m_Values[i], 10.0f * float(i + 1));
    }
}

TEST_F(ConstantTransferTest, ACountTheDataCannotHoldIsReportedWithTheAssetAndReadsAsEmpty)
{
    ValueArrayConstant values;
    SetArray(values.m_Count, values.m_ValueArray, std::vector<ValueConstant>{ { 1, 1, 0 }, { 2, 1, 1 } }, m_Allocator);
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(values, tree, data, m_Allocator);
    // Two 12-byte entries follow the count; claim a thousand.
    const uint32_t claimed = 1000;
    // The count is the first word of the stream. A thousand entries would need 12000 bytes where
    // 24 are left.
    std::memcpy(data.data(), &claimed, 4);
    for (ReadPath path : { ReadPath::kSafe, ReadPath::kStreamed })
    {
        SCOPED_TRACE(PathName(path));
        // A new capture for each path, so the single message expected below is counted per read.
        LogCapture log;
        ValueArrayConstant back;
        MemoryCacheReader reader(data);
        bool ok = true;
        // The transfers are set up by hand because this test needs the result of TransferBlob and
        // has to pass the asset name that the message quotes.
        if (path == ReadPath::kSafe)
        {
            SafeReadTransfer transfer;
            transfer.SetupRead(tree.Root(), 0, data.size(), 0, kMemTempAlloc).Init(reader, 0, data.size());
            ok = TransferBlob(transfer, back, "Base", m_Allocator, "Hero Controller");
        }
        else
        {
            StreamedReadTransfer transfer(0);
            transfer.GetStream().Init(reader, 0, data.size());
            ok = TransferBlob(transfer, back, "Base", m_Allocator, "Hero Controller");
        }
        EXPECT_FALSE(ok);
        // The whole array is given up: the two entries that are really in the data are not kept
        // either.
        EXPECT_EQ(back.m_Count, 0u);
        EXPECT_TRUE(back.m_ValueArray.IsNull());
        EXPECT_EQ(log.Count("The animation data of 'Hero Controller' holds an array count larger than the data left"), 1u);
    }
}

TEST_F(ConstantTransferTest, PointerArrayElementsAlwaysHaveTargets)
{
    // The minimum streamed size of a structure bounds its array counts: a layer takes at least
    // its scalars, its mask's count and its body mask.
    EXPECT_EQ(BlobTransfer<transfer::StreamedRead>::StreamedElementSize<OffsetPtr<LayerConstant>>(), 4u * 5 + 12 + 4 + 2);
    EXPECT_EQ(BlobTransfer<transfer::StreamedRead>::StreamedElementSize<SkeletonMaskElement>(), 8u);
    // The second argument asks for the size of a float4 stored as three floats, 12 bytes rather
    // than the 16 it takes in memory.
    EXPECT_EQ((BlobTransfer<transfer::StreamedRead>::StreamedElementSize<float4, true>()), 12u);

    MachineDesc oneState;
    oneState.states = { StateDesc{} };
    ControllerConstant* source = MakeController(oneState, {}, m_Allocator);
    ControllerConstant back;
    WriteAndRead(*source, back, ReadPath::kSafe);
    ASSERT_EQ(back.m_StateMachineCount, 1u);
    const StateMachineConstant& machine = *back.m_StateMachineArray[0];
    ASSERT_EQ(machine.m_StateCount, 1u);
    // The state was described with nothing set, yet its element in the pointer array still has a
    // target, so code walking the array can follow each element.
    EXPECT_NE(machine.m_StateConstantArray[0].Get(), nullptr);
    EXPECT_EQ(back.m_LayerArray[0]->m_DefaultWeight, 1.0f);
}
// Streamed reads copy runs of fields in one piece inside the held block and read them field by
// field elsewhere, and take some storage without defaults: whatever the blocks and whatever
// the storage held before, the same bytes give the same controller; written back, it gives
// the bytes read. Data that ends early reads the same whatever the storage held (past the
// end the stream gives zeros; what it gives after that first failure depends on its blocks).
TEST_F(ConstantTransferTest, StreamedReadsGiveOneControllerWhateverTheBlocksAndTheStorageHeld)
{
    ControllerConstant* source = MakeVariedController(m_Allocator);
    TypeTree tree;
    dynamic_array<uint8_t> whole(kMemTempAlloc);
    StoreBlob(*source, tree, whole, m_Allocator);
    dynamic_array<uint8_t> cut(kMemTempAlloc);
    // Cuts at three fifths of the bytes, wherever that falls, so the stream ends inside the data.
    cut.assign(whole.begin(), whole.begin() + whole.size() * 3 / 5);

    struct Case
    {
        size_t blockSize;
        uint8_t storageFill; // 0: a chained allocator's fresh blocks
    };
    // A transition's 40-byte run can't lie inside one 12-byte block, so those cases read field by
    // field, while blocks of 7168 leave room for copying whole runs. The 0xCD cases repeat two
    // block sizes on storage that is not zero, where a member the reader failed to set would show.
    const Case cases[] = { { 7168, 0 }, { kMemoryCacheBlockSize, 0 }, { 12, 0 }, { 7168, 0xCD }, { 12, 0xCD } };
    for (dynamic_array<uint8_t>* data : { &whole, &cut })
    {
        // The first read at a block size is recorded and a later one is compared with it: 7168 and
        // 12 each come twice, clean and filled. The size in between comes once, so for the cut
        // data it is recorded without a comparison.
        std::map<size_t, std::vector<uint8_t>> references; // of the cut data, by block size
        for (const Case& c : cases)
        {
            SCOPED_TRACE(std::string(data == &whole ? "whole" : "cut") + ", blocks of " + std::to_string(c.blockSize) +
                         (c.storageFill != 0 ? ", filled storage" : ""));
            // One mebibyte filled in advance and handed out by the in-place allocator, so the fill
            // is what the reader finds in its storage.
            std::vector<uint8_t> buffer(1 << 20, c.storageFill);
            memory::InPlaceAllocator inPlace(buffer.data(), buffer.size());
            memory::ChainedAllocator chained(4096);
            memory::Allocator& allocator = c.storageFill != 0 ? static_cast<memory::Allocator&>(inPlace) : chained;
            ControllerConstant* back = allocator.Construct<ControllerConstant>();
            ASSERT_NE(back, nullptr);
            LogCapture log; // the cut data reports its end
            ReadInBlocks(*back, *data, c.blockSize, allocator);
            TypeTree again;
            dynamic_array<uint8_t> written(kMemTempAlloc);
            // Comparing the bytes written back covers every field in the field lists, and avoids
            // comparing offset pointers, which differ between allocators.
            StoreBlob(*back, again, written, m_Allocator);
            if (data == &whole)
                EXPECT_TRUE(written.size() == whole.size() && std::equal(written.begin(), written.end(), whole.begin()));
            else if (!references.count(c.blockSize))
                references[c.blockSize].assign(written.begin(), written.end());
            else
                EXPECT_TRUE(std::vector<uint8_t>(written.begin(), written.end()) == references[c.blockSize]);
        }
    }
}

// A stored bool byte other than 0 or 1 reads as true (1), in runs copied whole as well.
TEST_F(ConstantTransferTest, StoredBoolBytesAboveOneReadAsTrueInCopiedRuns)
{
    TransitionConstant transition;
    transition.m_ExitTime = 0.375f;
    transition.m_HasExitTime = true;
    transition.m_HasFixedDuration = true;
    transition.m_OrderedInterruption = true;
    transition.m_CanTransitionToSelf = true;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(transition, tree, data, m_Allocator);
    // The count, seven 4-byte fields, two bools, the alignment, a 4-byte field, two bools.
    ASSERT_EQ(data.size(), 4u + 28 + 4 + 4 + 4);
    // The bools follow the 4-byte count and 28 bytes of fields, at 32 and 33; two alignment bytes
    // and one 4-byte field later come the others, at 40 and 41. Each gets its own offset as its
    // value, all of them above 1.
    for (size_t at : { 32u, 33u, 40u, 41u })
        data[at] = static_cast<uint8_t>(at);
    // The large block lets the run be copied whole and the small one forces single fields, so both
    // ways of reading a bool are checked.
    for (size_t blockSize : { size_t(7168), size_t(12) })
    {
        SCOPED_TRACE(blockSize);
        TransitionConstant back;
        ReadInBlocks(back, data, blockSize, m_Allocator);
        for (const bool* flag : { &back.m_HasExitTime, &back.m_HasFixedDuration, &back.m_OrderedInterruption, &back.m_CanTransitionToSelf })
        {
            // The byte itself is inspected: testing the bool would accept other non-zero bytes,
            // and a bool holding anything but 0 or 1 has no defined value.
            uint8_t byte = 0;
            std::memcpy(&byte, flag, 1);
            EXPECT_EQ(byte, 1u);
        }
        EXPECT_EQ(back.m_ExitTime, 0.375f);
    }
}

// Only runs whose stored form is their memory image are copied: a "float3" (12 bytes stored
// in 16) keeps its run field by field, and a member no field list names keeps its value.
TEST_F(ConstantTransferTest, RunsAreCopiedOnlyWhereTheyAreTheMemoryImage)
{
    using Reader = BlobTransfer<transfer::StreamedRead>;
    // The run starts after the 4-byte condition count, so it covers 40 of the 44 stored bytes. A
    // length of 0, as in the next two checks, means that the run is not copied.
    EXPECT_EQ(Reader::PlanRun<TransitionConstant>(offsetof(TransitionConstant, m_DestinationState)).length, 40u);
    EXPECT_EQ(Reader::PlanRun<RunWithFloat3>(0).length, 0u);
    EXPECT_EQ(Reader::PlanRun<RunBesideHiddenMember>(0).length, 0u);

    RunBesideHiddenMember stored;
    stored.m_Count = 7;
    stored.m_Flag = true;
    stored.m_After = 9;
    TypeTree tree;
    dynamic_array<uint8_t> data(kMemTempAlloc);
    StoreBlob(stored, tree, data, m_Allocator);
    RunBesideHiddenMember back;
    // Differs from the 0x5A in the stored object and from a zero padding byte, so finding 0x77
    // afterwards means that the read left this member alone.
    back.m_Hidden = 0x77;
    // The block is large enough for the whole run, so the size of the block is not what keeps it
    // from being copied.
    ReadInBlocks(back, data, 7168, m_Allocator);
    EXPECT_EQ(back.m_Count, 7u);
    EXPECT_TRUE(back.m_Flag);
    EXPECT_EQ(back.m_After, 9u);
    EXPECT_EQ(back.m_Hidden, 0x77);
}
} // namespace vudarav::constanttransfertests
