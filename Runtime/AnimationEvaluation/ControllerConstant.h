// The controller constants the state machines read: ControllerConstant (layers, state
// machines, parameter constant and defaults), LayerConstant with its masks, and the state
// machine structures (StateMachineConstant, StateConstant, TransitionConstant,
// ConditionConstant, SelectorStateConstant, SelectorTransitionConstant). Fields in their
// stored order with their defaults, and the field list every back end runs (states have class
// version 3; the safe read repairs versions 1 and 2); read-only once built, shared by every
// instance.
#pragma once

#include "Runtime/AnimationEvaluation/BlendTreeConstant.h"
#include "Runtime/AnimationEvaluation/HumanPose.h"
#include "Runtime/AnimationEvaluation/ValueArray.h"

namespace vudarav
{
// Destinations below this are states; from it on, selector states (value − 30000).
constexpr uint32_t kSelectorStateEncoding = 30000;
// This value also lies above kSelectorStateEncoding, so code that reads a destination has to test
// for it before decoding. Taken as a selector state it would give 4294967295 − 30000 = 4294937295,
// far outside any array.
constexpr uint32_t kNoDestination = 0xFFFFFFFFu;

// The numbers are spelled out because ConditionConstant stores the mode as a plain integer:
// renumbering an entry changes the meaning of data already built. Zero is not a mode.
enum ConditionMode : uint32_t
{
    kConditionModeIf = 1,
    kConditionModeIfNot = 2,
    kConditionModeGreater = 3,
    kConditionModeLess = 4,
    kConditionModeExitTime = 5,
    kConditionModeEquals = 6,
    kConditionModeNotEqual = 7,
};

// Stored as an int32_t in TransitionConstant, so these numbers are part of the data format as
// well.
enum InterruptionSource : int32_t
{
    kNoInterruption = 0,
    kFromSource = 1,
    kFromDestination = 2,
    kSourceThenDestination = 3,
    kDestinationThenSource = 4,
};

// One condition of a transition. The four fields are transferred whatever the mode is, so
// conditions share one layout and a reader picks the fields its mode needs.
struct ConditionConstant
{
    // Held as a raw integer rather than as ConditionMode, so a stored number outside 1 to 7 is
    // kept as it is; a switch over it needs a path for unknown values.
    uint32_t m_ConditionMode = kConditionModeIf;
    uint32_t m_EventID = 0;
    float m_EventThreshold = 0.0f;
    float m_ExitTime = 0.0f;

    static const char* GetTypeString() { return "ConditionConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_ConditionMode, "m_ConditionMode");
        t.Transfer(m_EventID, "m_EventID");
        t.Transfer(m_EventThreshold, "m_EventThreshold");
        t.Transfer(m_ExitTime, "m_ExitTime");
    }
};

// A transition out of a state, or out of any state when it sits in the state machine's own list.
// It does not record which list it belongs to; GetActiveTransitionConstant works that out from the
// instance's memory.
struct TransitionConstant
{
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;
    // One number covers two kinds of target: 2 is state 2, while 30002 is selector state 2. This
    // only stays unambiguous while a machine has no more than 30000 states.
    uint32_t m_DestinationState = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_ID = 0;
    uint32_t m_UserID = 0;
    float m_TransitionDuration = 0.0f;
    float m_TransitionOffset = 0.0f;
    float m_ExitTime = 0.9f;
    bool m_HasExitTime = false;
    bool m_HasFixedDuration = false;
    int32_t m_InterruptionSource = kNoInterruption;
    bool m_OrderedInterruption = true;
    bool m_CanTransitionToSelf = false;

    static const char* GetTypeString() { return "TransitionConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_ConditionCount, m_ConditionConstantArray, "m_ConditionConstantArray");
        // The run is named by its first member, and the lambda lists the plain members from there
        // on in declared order, with no array among them. A new member has to go into the same
        // place in the struct and in this list.
        t.TransferRun(*this, m_DestinationState, [&] {
            t.Transfer(m_DestinationState, "m_DestinationState");
            t.Transfer(m_FullPathID, "m_FullPathID");
            t.Transfer(m_ID, "m_ID");
            t.Transfer(m_UserID, "m_UserID");
            t.Transfer(m_TransitionDuration, "m_TransitionDuration");
            t.Transfer(m_TransitionOffset, "m_TransitionOffset");
            t.Transfer(m_ExitTime, "m_ExitTime");
            t.Transfer(m_HasExitTime, "m_HasExitTime");
            t.Transfer(m_HasFixedDuration, "m_HasFixedDuration");
            // The two bools before this fill two bytes, while the int32_t after them starts on a
            // four-byte boundary in the struct. The padding between them has to be accounted for
            // here, or the following fields would be read from the wrong position.
            t.Align();
            t.Transfer(m_InterruptionSource, "m_InterruptionSource");
            t.Transfer(m_OrderedInterruption, "m_OrderedInterruption");
            t.Transfer(m_CanTransitionToSelf, "m_CanTransitionToSelf");
            t.Align();
        });
    }
};

// Unlike TransitionConstant it has no duration, offset or exit time of its own: it holds just a
// destination and the conditions for taking it.
struct SelectorTransitionConstant
{
    uint32_t m_Destination = 0;
    uint32_t m_ConditionCount = 0;
    OffsetPtr<OffsetPtr<ConditionConstant>> m_ConditionConstantArray;

    static const char* GetTypeString() { return "SelectorTransitionConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_Destination, "m_Destination");
        t.TransferArray(m_ConditionCount, m_ConditionConstantArray, "m_ConditionConstantArray");
    }
};

// A routing point between states. It has no blend tree or speed, only transitions that lead on, so
// nothing in it can be played.
struct SelectorStateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<SelectorTransitionConstant>> m_TransitionConstantArray;
    uint32_t m_FullPathID = 0;
    bool m_IsEntry = false;

    static const char* GetTypeString() { return "SelectorStateConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_TransitionCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        t.Transfer(m_FullPathID, "m_FullPathID");
        t.Transfer(m_IsEntry, "m_IsEntry");
        t.Align();
    }
};

// The clip identifiers of one blend tree of older state data (read for conversion only).
struct LeafInfoConstant
{
    uint32_t m_Count = 0;
    OffsetPtr<uint32_t> m_IDArray;
    // Position in the clip list of this table's first identifier; entry l stands for clip
    // m_IndexOffset + l. With identifiers {70, 81} and an offset of 4, a leaf that stores 81 ends
    // up with clip index 5.
    uint32_t m_IndexOffset = 0;

    static const char* GetTypeString() { return "LeafInfoConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_Count, m_IDArray, "m_IDArray");
        t.Transfer(m_IndexOffset, "m_IndexOffset");
    }
};

// A state reaches its motion in two steps: the motion set selects an entry of
// m_BlendTreeConstantIndexArray, and that entry selects a tree in m_BlendTreeConstantArray. Motion
// sets can therefore share a tree or have none. GetBlendTreeConstant does the lookup with its
// range checks.
struct StateConstant
{
    uint32_t m_TransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_TransitionConstantArray;
    uint32_t m_BlendTreeConstantIndexCount = 0;
    // Signed because a negative entry means that the motion set has no tree here. With {0, -1, 0},
    // motion sets 0 and 2 both use tree 0 and motion set 1 has no motion.
    OffsetPtr<int32_t> m_BlendTreeConstantIndexArray;
    uint32_t m_BlendTreeCount = 0;
    OffsetPtr<OffsetPtr<BlendTreeConstant>> m_BlendTreeConstantArray;
    uint32_t m_NameID = 0;
    uint32_t m_PathID = 0;
    uint32_t m_FullPathID = 0;
    uint32_t m_TagID = 0;
    uint32_t m_SpeedParamID = 0;
    uint32_t m_MirrorParamID = 0;
    uint32_t m_CycleOffsetParamID = 0;
    float m_Speed = 1.0f;
    float m_CycleOffset = 0.0f;
    bool m_IKOnFeet = true;
    bool m_WriteDefaultValues = true;
    bool m_Loop = false;
    bool m_Mirror = false;

    // A change to the stored fields needs a higher number here and a StoredVersionAtMost branch in
    // Transfer that brings older data up to date.
    static constexpr int kSerializeVersion = 3;
    static const char* GetTypeString() { return "StateConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_TransitionCount, m_TransitionConstantArray, "m_TransitionConstantArray");
        t.TransferArray(m_BlendTreeConstantIndexCount, m_BlendTreeConstantIndexArray, "m_BlendTreeConstantIndexArray");
        t.TransferArray(m_BlendTreeCount, m_BlendTreeConstantArray, "m_BlendTreeConstantArray");
        t.TransferRun(*this, m_NameID, [&] {
            t.Transfer(m_NameID, "m_NameID");
            t.Transfer(m_PathID, "m_PathID");
            t.Transfer(m_FullPathID, "m_FullPathID");
            t.Transfer(m_TagID, "m_TagID");
            t.Transfer(m_SpeedParamID, "m_SpeedParamID");
            t.Transfer(m_MirrorParamID, "m_MirrorParamID");
            t.Transfer(m_CycleOffsetParamID, "m_CycleOffsetParamID");
            t.Transfer(m_Speed, "m_Speed");
            t.Transfer(m_CycleOffset, "m_CycleOffset");
            t.Transfer(m_IKOnFeet, "m_IKOnFeet");
            t.Transfer(m_WriteDefaultValues, "m_WriteDefaultValues");
            t.Transfer(m_Loop, "m_Loop");
            t.Transfer(m_Mirror, "m_Mirror");
            t.Align();
        });
        // Version 1 had no cycle offset.
        if (t.StoredVersionAtMost(1))
            m_CycleOffset = 0.0f;
        // Up to version 2 leaves named their clips by identifier: turn them into clip list indices.
        if (t.StoredVersionAtMost(2))
        {
            // Read into a count of its own: the stored list need not match any other array.
            uint32_t leafInfoCount = 0;
            // A local rather than a member, since the table matters only during the conversion;
            // version 3 data does not go through this branch.
            OffsetPtr<LeafInfoConstant> leafInfos;
            t.TransferArray(leafInfoCount, leafInfos, "m_LeafInfoArray");
            // Has to come after the transfer of m_BlendTreeConstantArray above, because the
            // conversion rewrites the nodes of the trees loaded there.
            ConvertLeafClipIDs(leafInfos.Get(), leafInfoCount);
        }
    }

    // Each leaf whose clip identifier is entry l of leaf info k takes m_IndexOffset of k plus l
    // (the last match wins; identifiers are compared as read).
    void ConvertLeafClipIDs(const LeafInfoConstant* leafInfos, uint32_t leafInfoCount)
    {
        // Without a table the nodes keep the identifiers they were read with.
        if (leafInfos == nullptr)
            return;
        for (uint32_t b = 0; b < m_BlendTreeCount; ++b)
        {
            // The tree itself is only read; the change is made in the nodes it points to.
            const BlendTreeConstant* tree = m_BlendTreeConstantArray[b].Get();
            if (tree == nullptr)
                continue;
            // Nodes are visited whether or not they are leaves. One whose identifier appears in no
            // table keeps its value.
            for (uint32_t n = 0; n < tree->m_NodeCount; ++n)
            {
                BlendTreeNodeConstant* node = tree->m_NodeArray[n].Get();
                if (node == nullptr)
                    continue;
                // The copy keeps the search on the original identifier after m_ClipID has been
                // overwritten. Suppose table 0 holds {81} with offset 5 and table 1 holds {5} with
                // offset 6: a leaf with 81 becomes 5, and comparing the new value would then match
                // table 1 and turn it into 6.
                const uint32_t storedID = node->m_ClipID;
                for (uint32_t k = 0; k < leafInfoCount; ++k)
                    for (uint32_t l = 0; l < leafInfos[k].m_Count; ++l)
                        if (leafInfos[k].m_IDArray[l] == storedID)
                            node->m_ClipID = leafInfos[k].m_IndexOffset + l;
            }
        }
    }
};

// The any-state transitions are kept apart from those of the states, so a transition index means
// nothing until it is known which of the two lists it counts in.
struct StateMachineConstant
{
    uint32_t m_StateCount = 0;
    OffsetPtr<OffsetPtr<StateConstant>> m_StateConstantArray;
    uint32_t m_AnyStateTransitionCount = 0;
    OffsetPtr<OffsetPtr<TransitionConstant>> m_AnyStateTransitionConstantArray;
    uint32_t m_SelectorStateCount = 0;
    OffsetPtr<OffsetPtr<SelectorStateConstant>> m_SelectorStateConstantArray;
    // CreateStateMachineMemory copies this into m_CurrentStateIndex, which makes it the state a
    // new instance starts in.
    uint32_t m_DefaultState = 0;
    // Sets the length of the per-motion-set arrays in the memory and the workspace of each
    // instance, so a motion set index used with this machine has to stay below it.
    uint32_t m_MotionSetCount = 0;

    static const char* GetTypeString() { return "StateMachineConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_StateCount, m_StateConstantArray, "m_StateConstantArray");
        t.TransferArray(m_AnyStateTransitionCount, m_AnyStateTransitionConstantArray, "m_AnyStateTransitionConstantArray");
        t.TransferArray(m_SelectorStateCount, m_SelectorStateConstantArray, "m_SelectorStateConstantArray");
        t.Transfer(m_DefaultState, "m_DefaultState");
        t.Transfer(m_MotionSetCount, "m_MotionSetCount");
    }
};

struct SkeletonMaskElement
{
    uint32_t m_PathHash = 0;
    float m_Weight = 0.0f;

    static const char* GetTypeString() { return "SkeletonMaskElement"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_PathHash, "m_PathHash");
        t.Transfer(m_Weight, "m_Weight");
    }
};

struct SkeletonMask
{
    uint32_t m_Count = 0;
    OffsetPtr<SkeletonMaskElement> m_Data;

    static const char* GetTypeString() { return "SkeletonMask"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_Count, m_Data, "m_Data");
    }
};

// A layer names its state machine by index instead of owning it, so several layers can refer to
// one machine and differ in motion set, masks and weight.
struct LayerConstant
{
    uint32_t m_StateMachineIndex = 0;
    uint32_t m_StateMachineMotionSetIndex = 0;
    HumanPoseMask m_BodyMask;
    OffsetPtr<SkeletonMask> m_SkeletonMask;
    uint32_t m_Binding = 0;
    int32_t m_LayerBlendingMode = 0; // 0 override, 1 additive
    float m_DefaultWeight = 0.0f;
    bool m_IKPass = true;
    bool m_SyncedLayerAffectsTiming = false;

    static const char* GetTypeString() { return "LayerConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.Transfer(m_StateMachineIndex, "m_StateMachineIndex");
        t.Transfer(m_StateMachineMotionSetIndex, "m_StateMachineMotionSetIndex");
        t.Transfer(m_BodyMask, "m_BodyMask");
        t.Transfer(m_SkeletonMask, "m_SkeletonMask");
        t.Transfer(m_Binding, "m_Binding");
        // The cast is part of the name passed to the back ends. Tidying it up would change the
        // name they see, although the member stays the same.
        t.Transfer(m_LayerBlendingMode, "(int&)m_LayerBlendingMode");
        t.Transfer(m_DefaultWeight, "m_DefaultWeight");
        t.Transfer(m_IKPass, "m_IKPass");
        t.Transfer(m_SyncedLayerAffectsTiming, "m_SyncedLayerAffectsTiming");
        t.Align();
    }
};

// m_Values describes the parameters and m_DefaultValues holds their starting values.
// CreateControllerMemory accepts a null in either, but it dereferences the entries of the layer
// and state machine arrays directly, so those must be set up to their counts.
struct ControllerConstant
{
    uint32_t m_LayerCount = 0;
    OffsetPtr<OffsetPtr<LayerConstant>> m_LayerArray;
    uint32_t m_StateMachineCount = 0;
    OffsetPtr<OffsetPtr<StateMachineConstant>> m_StateMachineArray;
    OffsetPtr<ValueArrayConstant> m_Values;
    OffsetPtr<ValueArray> m_DefaultValues;

    static const char* GetTypeString() { return "ControllerConstant"; }
    template<class TF>
    void Transfer(BlobTransfer<TF>& t)
    {
        t.TransferArray(m_LayerCount, m_LayerArray, "m_LayerArray");
        t.TransferArray(m_StateMachineCount, m_StateMachineArray, "m_StateMachineArray");
        t.Transfer(m_Values, "m_Values");
        t.Transfer(m_DefaultValues, "m_DefaultValues");
    }
};
} // namespace vudarav
