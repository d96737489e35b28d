// Builders for the animation evaluation tests, fuzz targets and benchmarks: skeletons, a
// standing human rig with its human description and avatar, generic avatars, value constants, clips (streamed, dense and constant curves), controller constants with states,
// transitions, conditions, selectors and blend trees, and recording fakes of the motion-set
// playables and the behaviour sender. Everything is made in a ChainedAllocator the caller
// owns and released with it. Header only; one test at a time.
#pragma once

#include "Runtime/AnimationEvaluation/AnimationEvaluation.h"
#include "Runtime/AnimationEvaluation/BlobTransfer.h"
#include "Runtime/AnimationEvaluation/Crc32.h"
#include "Runtime/Serialize/CacheReader.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace vudarav
{
namespace animtest
{
// Constructs a default T in the allocator. The builders keep no list of what they made, so the
// memory lives as long as the allocator keeps it.
template<class T>
T* New(memory::Allocator& allocator)
{
    return allocator.Construct<T>();
}

// A blob array filled from values.
template<class T>
void SetArray(uint32_t& count, OffsetPtr<T>& data, const std::vector<T>& values, memory::Allocator& allocator)
{
    // Count and data are resized together and then filled in order; an empty vector leaves an
    // array of length 0.
    ResizeBlobArray(count, data, static_cast<uint32_t>(values.size()), allocator);
    for (size_t i = 0; i < values.size(); ++i)
        data[i] = values[i];
}

// An array of pointers to the given records.
template<class T>
void SetPointers(uint32_t& count, OffsetPtr<OffsetPtr<T>>& data, const std::vector<T*>& records, memory::Allocator& allocator)
{
    // The array refers to the records and does not copy them, so one record may appear in several
    // arrays and must live as long as each of them.
    ResizeBlobArray(count, data, static_cast<uint32_t>(records.size()), allocator);
    for (size_t i = 0; i < records.size(); ++i)
        data[i].Set(records[i]);
}

// One skeleton node: the parent is an index into the same list, with -1 for a root, and axes of -1
// go with skeletons that have none.
struct NodeDesc
{
    int32_t parent;
    uint32_t id;
    int32_t axes = -1;
};

// Nodes keep their list order, so the parent indices carry over unchanged.
inline Skeleton* MakeSkeleton(const std::vector<NodeDesc>& nodes, uint32_t axesCount, memory::Allocator& allocator)
{
    Skeleton* skeleton = CreateSkeleton(static_cast<uint32_t>(nodes.size()), axesCount, allocator);
    for (size_t i = 0; i < nodes.size(); ++i)
    {
        skeleton->m_Node[i].m_ParentId = nodes[i].parent;
        skeleton->m_Node[i].m_AxesId = nodes[i].axes;
        skeleton->m_ID[i] = nodes[i].id;
    }
    return skeleton;
}

// A chain 0 <- 1 <- 2 ... with identifiers 100 + i.
inline Skeleton* MakeChain(uint32_t count, memory::Allocator& allocator)
{
    std::vector<NodeDesc> nodes;
    // The cast comes before the subtraction, so node 0 gets the parent -1 as a signed number. A
    // count of 3 gives the parents -1, 0, 1 and the identifiers 100, 101, 102.
    for (uint32_t i = 0; i < count; ++i)
        nodes.push_back(NodeDesc{static_cast<int32_t>(i) - 1, 100 + i});
    return MakeSkeleton(nodes, 0, allocator);
}

struct ValueDesc
{
    uint32_t id;
    uint32_t type;
};

// A constant whose values of each type take the slots 0, 1, 2 ... in their order.
inline ValueArrayConstant* MakeValueConstant(const std::vector<ValueDesc>& values, memory::Allocator& allocator)
{
    // The type given here is a filler for a mixed list; every entry is overwritten below with its
    // own type.
    ValueArrayConstant* constant = CreateValueArrayConstant(kNoValueType, static_cast<uint32_t>(values.size()), allocator);
    // The next free slot for each storage type; a type seen for the first time starts at 0.
    std::map<uint32_t, uint32_t> next;
    for (size_t i = 0; i < values.size(); ++i)
    {
        // Triggers share the boolean slots but keep their own type in the entry. The types float,
        // trigger, bool, float get the slots 0, 0, 1, 1.
        uint32_t storage = values[i].type == kTriggerType ? static_cast<uint32_t>(kBoolType) : values[i].type;
        constant->m_ValueArray[i] = ValueConstant{values[i].id, values[i].type, next[storage]++};
    }
    return constant;
}

// --- Humans and avatars -----------------------------------------------------------------

// One bone of the test rig: its name, its parent's index in the list (-1 for the root) and
// its local position (identity rotation, unit scale).
struct RigBone
{
    const char* name;
    int32_t parent;
    float x, y, z;
    int32_t humanBone; // human::Bone, or -1 for a bone the human does not use
};

// A standing rig under a root node (the animated object itself, path ""): hips 1 up, spine,
// head, both legs (upper leg, lower leg, foot) and both arms (upper arm, lower arm, hand),
// knees and elbows bent a little so that the two-bone solves have a plane; a non-human
// "Prop" bone under the right hand, the last in the list. Every required human bone is there.
inline const std::vector<RigBone>& HumanRigBones()
{
    // Built once and shared by reference. The order matters: parents stand before their children,
    // and the root and human bones stand before "Prop", because MakeHumanRig uses one index for
    // both skeletons. The feet end at 1 - 0.05 - 0.45 - 0.45 = 0.05 above the root.
    static const std::vector<RigBone> bones = {
        { "", -1, 0.0f, 0.0f, 0.0f, -1 },
        { "Hips", 0, 0.0f, 1.0f, 0.0f, human::kHips },
        { "Spine", 1, 0.0f, 0.2f, 0.0f, human::kSpine },
        { "Head", 2, 0.0f, 0.5f, 0.0f, human::kHead },
        { "LeftUpperLeg", 1, -0.1f, -0.05f, 0.0f, human::kLeftUpperLeg },
        { "LeftLowerLeg", 4, 0.0f, -0.45f, 0.03f, human::kLeftLowerLeg },
        { "LeftFoot", 5, 0.0f, -0.45f, -0.03f, human::kLeftFoot },
        { "RightUpperLeg", 1, 0.1f, -0.05f, 0.0f, human::kRightUpperLeg },
        { "RightLowerLeg", 7, 0.0f, -0.45f, 0.03f, human::kRightLowerLeg },
        { "RightFoot", 8, 0.0f, -0.45f, -0.03f, human::kRightFoot },
        { "LeftUpperArm", 2, -0.2f, 0.4f, 0.0f, human::kLeftUpperArm },
        { "LeftLowerArm", 10, -0.3f, 0.0f, -0.03f, human::kLeftLowerArm },
        { "LeftHand", 11, -0.3f, 0.0f, 0.03f, human::kLeftHand },
        { "RightUpperArm", 2, 0.2f, 0.4f, 0.0f, human::kRightUpperArm },
        { "RightLowerArm", 13, 0.3f, 0.0f, -0.03f, human::kRightLowerArm },
        { "RightHand", 14, 0.3f, 0.0f, 0.03f, human::kRightHand },
        { "Prop", 15, 0.1f, 0.0f, 0.0f, -1 },
    };
    return bones;
}

// The transform path of a rig bone below the root ("Hips/Spine/Head"; "" for the root).
inline std::string RigPath(size_t index)
{
    const std::vector<RigBone>& bones = HumanRigBones();
    std::string path;
    // Walks from the bone up to the root and puts each name in front. Stopping at index 0 keeps
    // the root's empty name out, so a path has no leading slash.
    for (int32_t i = int32_t(index); i > 0; i = bones[size_t(i)].parent)
        path = path.empty() ? std::string(bones[size_t(i)].name) : std::string(bones[size_t(i)].name) + "/" + path;
    return path;
}

// Plain pointers into the allocator the rig was made with; the struct frees nothing, and copies of
// it share the same objects.
struct HumanRig
{
    Skeleton* skeleton = nullptr;      // the whole rig (the avatar's), node IDs the paths' CRC-32s
    SkeletonPose* pose = nullptr;      // its local rest pose
    Skeleton* humanSkeleton = nullptr; // the root and the human bones (every node but "Prop"), same IDs
    SkeletonPose* humanPose = nullptr; // their local rest pose
    Human* human = nullptr;            // over the human skeleton and pose
    AvatarConstant* avatar = nullptr;
    std::vector<uint32_t> nameIDs;     // each rig bone's name's CRC-32
};

// The rig, its human and, when avatar is set, an avatar constant over them.
inline HumanRig MakeHumanRig(memory::Allocator& allocator, bool avatar = true)
{
    const std::vector<RigBone>& bones = HumanRigBones();
    HumanRig rig;
    // Two node lists are filled side by side, one for the whole rig and one for the human part.
    std::vector<NodeDesc> nodes, humanNodes;
    for (size_t i = 0; i < bones.size(); ++i)
    {
        nodes.push_back(NodeDesc{ bones[i].parent, ComputeCRC32(RigPath(i).c_str()) });
        // The root is taken although it is no human bone, since the hips name it as their parent.
        if (i == 0 || bones[i].humanBone >= 0)
            humanNodes.push_back(nodes.back()); // the human nodes come first in the list
    }
    rig.skeleton = MakeSkeleton(nodes, 0, allocator);
    rig.pose = CreateSkeletonPose(*rig.skeleton, allocator);
    rig.humanSkeleton = MakeSkeleton(humanNodes, 0, allocator);
    rig.humanPose = CreateSkeletonPose(*rig.humanSkeleton, allocator);
    for (size_t i = 0; i < bones.size(); ++i)
    {
        rig.pose->m_X[i] = xform();
        rig.pose->m_X[i].t = float4(bones[i].x, bones[i].y, bones[i].z, 0.0f);
        // Works because the human nodes are the first 16 of the 17 bones: index i means the same
        // bone in both poses, and only "Prop" is left out.
        if (i < humanNodes.size())
            rig.humanPose->m_X[i] = rig.pose->m_X[i];
        rig.nameIDs.push_back(ComputeCRC32(bones[i].name));
    }
    rig.human = New<Human>(allocator);
    rig.human->m_Skeleton.Set(rig.humanSkeleton);
    rig.human->m_SkeletonPose.Set(rig.humanPose);
    // Every bone is marked as absent first, because 0 would be a valid index, that of the root.
    // Bones the rig lacks keep the -1.
    for (int32_t b = 0; b < human::kLastBone; ++b)
        rig.human->m_HumanBoneIndex[b] = -1;
    // The index in the rig list is stored directly; it fits the human skeleton for the same reason
    // the poses match.
    for (size_t i = 0; i < bones.size(); ++i)
        if (bones[i].humanBone >= 0)
            rig.human->m_HumanBoneIndex[bones[i].humanBone] = int32_t(i);
    if (avatar)
    {
        // A separate copy, so the avatar's pose and its default pose do not share storage.
        SkeletonPose* defaultPose = CreateSkeletonPose(*rig.skeleton, allocator);
        SkeletonPoseCopy(*rig.pose, *defaultPose);
        rig.avatar = CreateAvatarConstant(rig.skeleton, rig.pose, defaultPose, rig.human, nullptr, -1, xform(), allocator);
        // The names are in node order, so entry i belongs to skeleton node i.
        SetArray(rig.avatar->m_SkeletonNameIDCount, rig.avatar->m_SkeletonNameIDArray, rig.nameIDs, allocator);
    }
    return rig;
}

// A generic avatar (no human) over a chain of named nodes below the root node "", node IDs the
// paths' CRC-32s ("A", "A/B", ...), each one unit above its parent.
inline AvatarConstant* MakeGenericAvatar(const std::vector<const char*>& chain, memory::Allocator& allocator)
{
    // Starts with the root node in both lists, so that nodes and names stay parallel while the
    // chain is added.
    std::vector<NodeDesc> nodes{ NodeDesc{ -1, 0 } };
    std::vector<uint32_t> names{ ComputeCRC32("") };
    std::string path;
    for (size_t i = 0; i < chain.size(); ++i)
    {
        path = path.empty() ? std::string(chain[i]) : path + "/" + chain[i];
        // The root occupies index 0, so chain entry i becomes node i + 1 and its parent is node i.
        // The ID is computed from the whole path so far, not from the name alone.
        nodes.push_back(NodeDesc{ int32_t(i), ComputeCRC32(path.c_str()) });
        names.push_back(ComputeCRC32(chain[i]));
    }
    Skeleton* skeleton = MakeSkeleton(nodes, 0, allocator);
    SkeletonPose* pose = CreateSkeletonPose(*skeleton, allocator);
    for (uint32_t i = 0; i < skeleton->m_Count; ++i)
    {
        pose->m_X[i] = xform();
        // Positions are relative to the parent: a chain of three names ends three units above the
        // root.
        pose->m_X[i].t = float4(0.0f, i == 0 ? 0.0f : 1.0f, 0.0f, 0.0f);
    }
    SkeletonPose* defaultPose = CreateSkeletonPose(*skeleton, allocator);
    SkeletonPoseCopy(*pose, *defaultPose);
    AvatarConstant* avatar = CreateAvatarConstant(skeleton, pose, defaultPose, nullptr, nullptr, -1, xform(), allocator);
    SetArray(avatar->m_SkeletonNameIDCount, avatar->m_SkeletonNameIDArray, names, allocator);
    return avatar;
}

// --- Clips ------------------------------------------------------------------------------

struct StreamedKey
{
    // One cubic segment of one curve. As Linear shows, x counts from the key's own time, so d is
    // the value at the key and c the slope there.
    float time;
    uint32_t curve;
    float a, b, c, d;
};

// Gathers curves in any order and turns them into a clip at the end. Setters return the builder
// for chaining, and building leaves it unchanged, so one builder can produce several separate
// clips.
class ClipBuilder
{
public:
    explicit ClipBuilder(memory::Allocator& allocator) : m_Allocator(allocator) {}

    // Curve i of the streamed part starts the cubic ((a·x + b)·x + c)·x + d at time.
    ClipBuilder& Key(float time, uint32_t curve, float a, float b, float c, float d)
    {
        // Keys may be added out of time order; StreamWords sorts them.
        m_Keys.push_back(StreamedKey{time, curve, a, b, c, d});
        // The count follows the highest index used, so naming curve 4 alone makes five curves.
        m_StreamedCurves = std::max(m_StreamedCurves, curve + 1);
        return *this;
    }
    // A streamed curve linear from value0 at time0 to value1 at time1, held after time1.
    ClipBuilder& Linear(uint32_t curve, float time0, float value0, float time1, float value1)
    {
        // The two times must differ because the slope divides by their distance. From 1 at time 0
        // to 5 at time 2 the first key has slope 2 and value 1; the second key then holds 5.
        Key(time0, curve, 0.0f, 0.0f, (value1 - value0) / (time1 - time0), value0);
        return Key(time1, curve, 0.0f, 0.0f, 0.0f, value1);
    }
    ClipBuilder& StreamedCurveCount(uint32_t count)
    {
        // Replaces the count derived from the keys. A later Key with a higher curve index raises
        // it again, so call this after the keys.
        m_StreamedCurves = count;
        return *this;
    }
    ClipBuilder& Dense(float beginTime, float sampleRate, uint32_t curves, const std::vector<float>& samples)
    {
        // Stores the dense part as a whole; a second call replaces the first instead of adding to
        // it.
        m_DenseBegin = beginTime;
        m_DenseRate = sampleRate;
        m_DenseCurves = curves;
        m_DenseSamples = samples;
        return *this;
    }
    ClipBuilder& Constants(const std::vector<float>& values)
    {
        m_Constants = values;
        return *this;
    }
    // The raw key stream words, frames grouped by time in ascending order.
    std::vector<uint32_t> StreamWords() const
    {
        // Sorts a copy, which keeps the method const and the builder reusable.
        std::vector<StreamedKey> keys = m_Keys;
        // The stable sort keeps keys of equal time in the order they were added.
        std::stable_sort(keys.begin(), keys.end(), [](const StreamedKey& x, const StreamedKey& y) { return x.time < y.time; });
        std::vector<uint32_t> words;
        for (size_t i = 0; i < keys.size();)
        {
            size_t j = i;
            // Only exactly equal times fall into one frame; times that differ by a rounding error
            // make two frames.
            while (j < keys.size() && keys[j].time == keys[i].time)
                ++j;
            // A frame is its time, its key count, and then five words per key: the curve index and
            // four coefficients. Two keys at one time therefore take 2 + 2 * 5 = 12 words. No
            // closing frame is added after the last key.
            words.push_back(Bits(keys[i].time));
            words.push_back(static_cast<uint32_t>(j - i));
            for (size_t k = i; k < j; ++k)
            {
                words.push_back(keys[k].curve);
                for (float coefficient : {keys[k].a, keys[k].b, keys[k].c, keys[k].d})
                    words.push_back(Bits(coefficient));
            }
            // Continues after the group just written. A group has at least one key, so the loop
            // moves on each time.
            i = j;
        }
        return words;
    }
    Clip* Build() const { return BuildWithStream(StreamWords()); }
    // Takes the stream words from the caller, so a test can supply a stream the builder would not
    // write. The curve count still comes from the builder and is not derived from the words.
    Clip* BuildWithStream(const std::vector<uint32_t>& words) const
    {
        Clip* clip = New<Clip>(m_Allocator);
        SetArray(clip->m_StreamedClip.m_DataCount, clip->m_StreamedClip.data, words, m_Allocator);
        clip->m_StreamedClip.curveCount = m_StreamedCurves;
        clip->m_DenseClip.m_CurveCount = m_DenseCurves;
        // The check avoids a division by zero for a clip without dense curves. The division drops
        // an incomplete last frame: 7 samples for 2 curves give 3 frames, though all 7 samples are
        // stored.
        clip->m_DenseClip.m_FrameCount = m_DenseCurves != 0 ? static_cast<int32_t>(m_DenseSamples.size() / m_DenseCurves) : 0;
        clip->m_DenseClip.m_SampleRate = m_DenseRate;
        clip->m_DenseClip.m_BeginTime = m_DenseBegin;
        SetArray(clip->m_DenseClip.m_SampleArrayCount, clip->m_DenseClip.m_SampleArray, m_DenseSamples, m_Allocator);
        SetArray(clip->m_ConstantClip.m_DataCount, clip->m_ConstantClip.data, m_Constants, m_Allocator);
        return clip;
    }

    // Copies the bytes instead of casting the pointer, which is the well-defined way to read a
    // float's bit pattern as an integer.
    static uint32_t Bits(float value)
    {
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        return bits;
    }

private:
    // Held by reference, so the allocator must outlive the builder as well as the clips.
    memory::Allocator& m_Allocator;
    std::vector<StreamedKey> m_Keys;
    uint32_t m_StreamedCurves = 0;
    float m_DenseBegin = 0.0f;
    float m_DenseRate = 0.0f;
    uint32_t m_DenseCurves = 0;
    std::vector<float> m_DenseSamples;
    std::vector<float> m_Constants;
};

// A muscle constant over a clip with start and stop values taken by sampling it.
inline ClipMuscleConstant* MakeMuscleConstant(Clip* clip, float startTime, float stopTime, memory::Allocator& allocator)
{
    ClipMuscleConstant* constant = New<ClipMuscleConstant>(allocator);
    // The constant refers to the given clip and does not copy it.
    constant->m_Clip.Set(clip);
    constant->m_StartTime = startTime;
    constant->m_StopTime = stopTime;
    const uint32_t count = GetClipCurveCount(*clip);
    // One memory serves both evaluations, while each has its own output; with a single output the
    // values at the stop time would overwrite those at the start time.
    ClipMemory* memory = CreateClipMemory(*clip, count, allocator);
    ClipOutput* start = CreateClipOutput(*clip, allocator);
    ClipOutput* stop = CreateClipOutput(*clip, allocator);
    EvaluateClip(*clip, startTime, *memory, *start);
    EvaluateClip(*clip, stopTime, *memory, *stop);
    ResizeBlobArray(constant->m_ValueArrayDeltaCount, constant->m_ValueArrayDelta, count, allocator);
    // Entry i pairs the start and stop value of curve i, so the array is as long as the clip's
    // curve count.
    for (uint32_t i = 0; i < count; ++i)
        constant->m_ValueArrayDelta[i] = ValueDelta{start->m_Values[i], stop->m_Values[i]};
    return constant;
}

// --- Controllers ------------------------------------------------------------------------

inline ConditionConstant* MakeCondition(uint32_t mode, uint32_t eventID, float threshold, memory::Allocator& allocator)
{
    ConditionConstant* condition = New<ConditionConstant>(allocator);
    condition->m_ConditionMode = mode;
    // The ID of the parameter to test, matched against the IDs given to MakeValueConstant.
    condition->m_EventID = eventID;
    condition->m_EventThreshold = threshold;
    return condition;
}

// Describes a transition for MakeTransition. A copy shares the conditions, as they are held by
// pointer, while the other settings can be changed in the copy alone.
struct TransitionDesc
{
    // A state's index in MachineDesc::states, or an encoded selector.
    uint32_t destination = 0;
    std::vector<ConditionConstant*> conditions;
    bool hasExitTime = false;
    float exitTime = 0.9f;
    // A fraction of the state's duration unless fixed is set, which makes it seconds.
    float duration = 0.0f;
    float offset = 0.0f;
    bool fixed = false;
    int32_t interruption = kNoInterruption;
    bool ordered = true;
    bool toSelf = false;
};

inline TransitionConstant* MakeTransition(const TransitionDesc& desc, memory::Allocator& allocator)
{
    TransitionConstant* transition = New<TransitionConstant>(allocator);
    // The conditions are referred to, not copied, so several transitions may use the same one.
    SetPointers(transition->m_ConditionCount, transition->m_ConditionConstantArray, desc.conditions, allocator);
    transition->m_DestinationState = desc.destination;
    transition->m_HasExitTime = desc.hasExitTime;
    transition->m_ExitTime = desc.exitTime;
    transition->m_TransitionDuration = desc.duration;
    transition->m_TransitionOffset = desc.offset;
    transition->m_HasFixedDuration = desc.fixed;
    transition->m_InterruptionSource = desc.interruption;
    transition->m_OrderedInterruption = desc.ordered;
    transition->m_CanTransitionToSelf = desc.toSelf;
    return transition;
}

// A node without children that plays one clip. The duration is what a state falls back on when no
// animation set provides clip lengths.
inline BlendTreeNodeConstant* MakeLeaf(uint32_t clipID, float duration, memory::Allocator& allocator)
{
    BlendTreeNodeConstant* node = New<BlendTreeNodeConstant>(allocator);
    node->m_ClipID = clipID;
    node->m_Duration = duration;
    return node;
}

// A tree of one inner node over leaves for the given clips (or a single leaf).
inline BlendTreeConstant* MakeTree(BlendTreeNodeConstant* root, const std::vector<uint32_t>& clips, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = New<BlendTreeConstant>(allocator);
    // The root is node 0 and the leaves follow in clip order. Clips {5, 7} become nodes 1 and 2,
    // and the root's child indices are {1, 2}.
    std::vector<BlendTreeNodeConstant*> nodes{root};
    std::vector<uint32_t> children;
    for (uint32_t clip : clips)
    {
        children.push_back(static_cast<uint32_t>(nodes.size()));
        nodes.push_back(MakeLeaf(clip, 1.0f, allocator));
    }
    // Writes into the root passed in, so a root belongs to one tree; using it for a second would
    // replace its child list.
    SetArray(root->m_ChildCount, root->m_ChildIndices, children, allocator);
    SetPointers(tree->m_NodeCount, tree->m_NodeArray, nodes, allocator);
    return tree;
}

inline BlendTreeConstant* MakeSingleClipTree(uint32_t clip, memory::Allocator& allocator)
{
    BlendTreeConstant* tree = New<BlendTreeConstant>(allocator);
    // The leaf is node 0 and thus the root itself; no blending node stands above it.
    SetPointers(tree->m_NodeCount, tree->m_NodeArray, std::vector<BlendTreeNodeConstant*>{MakeLeaf(clip, 1.0f, allocator)}, allocator);
    return tree;
}

inline BlendTreeConstant* Make1DTree(uint32_t parameter, const std::vector<float>& thresholds, const std::vector<uint32_t>& clips,
                                     memory::Allocator& allocator)
{
    BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(allocator);
    root->m_BlendType = kBlend1D;
    root->m_BlendEventID = parameter;
    Blend1dDataConstant* data = New<Blend1dDataConstant>(allocator);
    // This count comes from the thresholds, while MakeTree takes the root's child count from the
    // clips. Nothing compares the two, so pass one threshold per clip, in the same order.
    SetArray(data->m_ChildCount, data->m_ChildThresholdArray, thresholds, allocator);
    root->m_Blend1dData.Set(data);
    return MakeTree(root, clips, allocator);
}

inline BlendTreeConstant* MakeDirectTree(const std::vector<uint32_t>& parameters, bool normalised, const std::vector<uint32_t>& clips,
                                         memory::Allocator& allocator)
{
    BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(allocator);
    root->m_BlendType = kBlendDirect;
    BlendDirectDataConstant* data = New<BlendDirectDataConstant>(allocator);
    // Each child has its own weight parameter, so the list needs one ID per clip, in clip order.
    SetArray(data->m_ChildCount, data->m_ChildBlendEventIDArray, parameters, allocator);
    data->m_NormalizedBlendValues = normalised;
    root->m_BlendDirectData.Set(data);
    return MakeTree(root, clips, allocator);
}

inline BlendTreeConstant* Make2DTree(uint32_t type, uint32_t x, uint32_t y, const std::vector<Vector2f>& positions, const std::vector<uint32_t>& clips,
                                     memory::Allocator& allocator)
{
    BlendTreeNodeConstant* root = New<BlendTreeNodeConstant>(allocator);
    // The caller picks the kind of 2D blend, since all of them use the same position data. The
    // positions need to match the clips in number and order.
    root->m_BlendType = type;
    root->m_BlendEventID = x;
    root->m_BlendEventYID = y;
    Blend2dDataConstant* data = New<Blend2dDataConstant>(allocator);
    SetArray(data->m_ChildCount, data->m_ChildPositionArray, positions, allocator);
    root->m_Blend2dData.Set(data);
    return MakeTree(root, clips, allocator);
}

// Describes a state for MakeState. The defaults give a state at normal speed, unmirrored, that
// writes default values and has no motion.
struct StateDesc
{
    uint32_t nameID = 0;
    std::vector<TransitionDesc> transitions;
    BlendTreeConstant* tree = nullptr; // motion set 0; none when null
    float speed = 1.0f;
    // Left at 0 the state is driven by no such parameter, so real parameter IDs should not be 0.
    uint32_t speedParameter = 0;
    uint32_t mirrorParameter = 0;
    bool mirror = false;
    bool writeDefaults = true;
};

inline StateConstant* MakeState(const StateDesc& desc, memory::Allocator& allocator)
{
    StateConstant* state = New<StateConstant>(allocator);
    std::vector<TransitionConstant*> transitions;
    for (const TransitionDesc& transition : desc.transitions)
        transitions.push_back(MakeTransition(transition, allocator));
    SetPointers(state->m_TransitionCount, state->m_TransitionConstantArray, transitions, allocator);
    // The index array maps motion set 0 to tree 0. With no tree both arrays stay empty, which is
    // how a state without motion is made.
    if (desc.tree != nullptr)
    {
        SetArray(state->m_BlendTreeConstantIndexCount, state->m_BlendTreeConstantIndexArray, std::vector<int32_t>{0}, allocator);
        SetPointers(state->m_BlendTreeCount, state->m_BlendTreeConstantArray, std::vector<BlendTreeConstant*>{desc.tree}, allocator);
    }
    state->m_NameID = desc.nameID;
    // Path and full path IDs are derived from the name ID: 1010 gives 1011 and 1012. Name IDs of
    // different states must be at least 3 apart to keep all of them unique.
    state->m_PathID = desc.nameID + 1;
    state->m_FullPathID = desc.nameID + 2;
    state->m_Speed = desc.speed;
    state->m_SpeedParamID = desc.speedParameter;
    state->m_MirrorParamID = desc.mirrorParameter;
    state->m_Mirror = desc.mirror;
    state->m_WriteDefaultValues = desc.writeDefaults;
    return state;
}

struct SelectorDesc
{
    bool entry = true;
    uint32_t fullPathID = 0;
    // Tried as the exits of the selector; a destination is a state index, as for a transition.
    std::vector<std::pair<uint32_t, std::vector<ConditionConstant*>>> transitions; // destination, conditions
};

// The whole machine as plain data. It can be copied and altered to build a variant, but trees and
// conditions are pointers and remain shared with the original.
struct MachineDesc
{
    std::vector<StateDesc> states;
    std::vector<TransitionDesc> anyState;
    std::vector<SelectorDesc> selectors;
    uint32_t defaultState = 0;
    uint32_t motionSets = 1;
};

// A controller of one layer over one state machine; parameters in the given order, with
// their defaults (floats, integers and booleans in slot order).
inline ControllerConstant* MakeController(const MachineDesc& machine, const std::vector<ValueDesc>& parameters, memory::Allocator& allocator)
{
    StateMachineConstant* stateMachine = New<StateMachineConstant>(allocator);
    // States keep their order, so destinations and the default state can be given as positions in
    // the description.
    std::vector<StateConstant*> states;
    for (const StateDesc& state : machine.states)
        states.push_back(MakeState(state, allocator));
    SetPointers(stateMachine->m_StateCount, stateMachine->m_StateConstantArray, states, allocator);
    std::vector<TransitionConstant*> anyState;
    for (const TransitionDesc& transition : machine.anyState)
        anyState.push_back(MakeTransition(transition, allocator));
    SetPointers(stateMachine->m_AnyStateTransitionCount, stateMachine->m_AnyStateTransitionConstantArray, anyState, allocator);
    std::vector<SelectorStateConstant*> selectors;
    for (const SelectorDesc& desc : machine.selectors)
    {
        SelectorStateConstant* selector = New<SelectorStateConstant>(allocator);
        selector->m_IsEntry = desc.entry;
        selector->m_FullPathID = desc.fullPathID;
        std::vector<SelectorTransitionConstant*> transitions;
        for (const auto& [destination, conditions] : desc.transitions)
        {
            // A selector's transition has only a destination and conditions, with no duration or
            // exit time, so it does not go through MakeTransition.
            SelectorTransitionConstant* transition = New<SelectorTransitionConstant>(allocator);
            transition->m_Destination = destination;
            SetPointers(transition->m_ConditionCount, transition->m_ConditionConstantArray, conditions, allocator);
            transitions.push_back(transition);
        }
        SetPointers(selector->m_TransitionCount, selector->m_TransitionConstantArray, transitions, allocator);
        selectors.push_back(selector);
    }
    SetPointers(stateMachine->m_SelectorStateCount, stateMachine->m_SelectorStateConstantArray, selectors, allocator);
    stateMachine->m_DefaultState = machine.defaultState;
    stateMachine->m_MotionSetCount = machine.motionSets;

    // One layer at full weight, so nothing scales down what the state machine produces.
    LayerConstant* layer = New<LayerConstant>(allocator);
    layer->m_DefaultWeight = 1.0f;
    ControllerConstant* controller = New<ControllerConstant>(allocator);
    SetPointers(controller->m_LayerCount, controller->m_LayerArray, std::vector<LayerConstant*>{layer}, allocator);
    SetPointers(controller->m_StateMachineCount, controller->m_StateMachineArray, std::vector<StateMachineConstant*>{stateMachine}, allocator);
    // Must be set before the next line, which lays out the default values from it.
    controller->m_Values.Set(MakeValueConstant(parameters, allocator));
    controller->m_DefaultValues.Set(CreateValueArray(*controller->m_Values, allocator));
    return controller;
}

// --- Fakes --------------------------------------------------------------------------------

// Records what the state machine does to the playables of one motion set. Inputs play a clip
// once connected; clip lengths come from the lengths table (1 by default).
class RecordingMotionSetPlayables : public MotionSetPlayables
{
public:
    // What was last set on one mixer input, kept for the tests to read. An input begins
    // unconnected, without clip or weight.
    struct Input
    {
        float weight = 0.0f;
        bool connected = false;
        uint32_t clip = kNoClip;
        int32_t eventCode = kStateEventNone;
        ClipStateSettings state;
        ClipTimeSettings times;
    };
    explicit RecordingMotionSetPlayables(int clipInputs)
    {
        // Two mixers, 0 for the current state and 1 for the next; the methods use their bool next
        // directly as this index.
        for (std::vector<Input>& mixer : m_Inputs)
        {
            // One input more than the clips need; the last one stands for the hold pose and is
            // connected from the start.
            mixer.resize(static_cast<size_t>(clipInputs) + 1);
            mixer.back().connected = true; // the hold pose
        }
    }

    void SetMixerInputWeight(int port, float weight) override { m_MixerWeights[port] = weight; }
    // After an interruption the current state takes no part until EndTransition clears the mark.
    bool CurrentParticipates() override { return !m_Interrupted; }
    void EndTransition() override
    {
        ++m_EndTransitions;
        // Normally the next state's mixer becomes the current one by a swap. After an interruption
        // the mixers stay where they are and just the mark is removed.
        if (!m_Interrupted)
            std::swap(m_Inputs[0], m_Inputs[1]);
        else
            m_Interrupted = false;
        // Empties the clip inputs of the next side for reuse and leaves out the last one, the hold
        // pose. Adding 1 to j rather than subtracting from the unsigned size avoids wrapping round
        // on an empty mixer.
        for (size_t j = 0; j + 1 < m_Inputs[1].size(); ++j)
        {
            m_Inputs[1][j].weight = 0.0f;
            // The input stays connected, but without a clip InputPlaysClip reports false for it.
            m_Inputs[1][j].clip = kNoClip;
        }
    }
    // The argument is ignored; tests can see how often an interruption happened, not how it was
    // asked for.
    void InterruptTransition(bool) override
    {
        ++m_Interruptions;
        m_Interrupted = true;
    }
    void RequestInterruptionPoseCapture() override { ++m_PoseCaptures; }
    int GetInputCount(bool next) override { return static_cast<int>(m_Inputs[next].size()); }
    float GetInputWeight(bool next, int input) override { return m_Inputs[next][input].weight; }
    void SetInputWeight(bool next, int input, float weight) override { m_Inputs[next][input].weight = weight; }
    bool IsInputConnected(bool next, int input) override { return m_Inputs[next][input].connected; }
    void ConnectClip(bool next, int input, uint32_t clip) override
    {
        m_Inputs[next][input].connected = true;
        m_Inputs[next][input].clip = clip;
    }
    void DisconnectInput(bool next, int input) override
    {
        // Weight, settings and event code keep their last values; only the connection and the clip
        // are dropped.
        m_Inputs[next][input].connected = false;
        m_Inputs[next][input].clip = kNoClip;
    }
    bool InputPlaysClip(bool next, int input) override
    {
        // Both parts are needed: the hold pose is connected but has no clip.
        return m_Inputs[next][input].connected && m_Inputs[next][input].clip != kNoClip;
    }
    float GetClipLength(bool next, int input) override
    {
        // Clips missing from the table, and inputs without a clip, report a length of 1.
        const auto found = m_Lengths.find(m_Inputs[next][input].clip);
        return found != m_Lengths.end() ? found->second : 1.0f;
    }
    void SetClipStateSettings(bool next, int input, const ClipStateSettings& settings) override { m_Inputs[next][input].state = settings; }
    void SetClipTimes(bool next, int input, const ClipTimeSettings& settings) override { m_Inputs[next][input].times = settings; }
    int32_t GetClipEventCode(bool next, int input) override { return m_Inputs[next][input].eventCode; }
    void SetClipEventCode(bool next, int input, int32_t code) override { m_Inputs[next][input].eventCode = code; }
    void RequestHoldPoseCapture(bool next) override { ++m_HoldCaptures[next]; }

    // Indexed by side first, then by input.
    std::vector<Input> m_Inputs[2];
    // Weights of the motion set's own mixer by port: 0 for the current and 1 for the next state's
    // sub-mixer.
    float m_MixerWeights[3] = {0.0f, 0.0f, 0.0f};
    // Empty at first; a test adds an entry to give a clip ID a length other than 1.
    std::map<uint32_t, float> m_Lengths;
    bool m_Interrupted = false;
    int m_EndTransitions = 0;
    int m_Interruptions = 0;
    int m_PoseCaptures = 0;
    int m_HoldCaptures[2] = {0, 0};
};

// Stands in for the receiver of state machine messages: it keeps them in the order sent and can
// turn invalid on receipt, as if a message had ended the object behind it.
class RecordingBehaviourSender : public IStateMachineBehaviourSender
{
public:
    struct Message
    {
        uint32_t fullPathID;
        int32_t layer;
        uint32_t id;
    };
    bool IsValid() override { return m_Valid; }
    bool HasStateMachineBehaviours() override { return m_HasBehaviours; }
    void SendStateMachineMessage(uint32_t fullPathID, int32_t layer, uint32_t id) override
    {
        m_Messages.push_back(Message{fullPathID, layer, id});
        // Checked after the message is stored, so the one that causes the change is still on
        // record.
        if (m_InvalidateOnSend)
            m_Valid = false;
    }

    bool m_Valid = true;
    bool m_HasBehaviours = true;
    bool m_InvalidateOnSend = false;
    std::vector<Message> m_Messages;
};

// Runs one state machine of a controller frame by frame as the controller playable does:
// trigger flags cleared before the update, flagged triggers reset after it.
class StateMachineHarness
{
public:
    StateMachineHarness(const ControllerConstant& controller, memory::Allocator& allocator, int clipInputs = 4)
        : m_Controller(controller), m_Allocator(allocator), m_Playables(clipInputs)
    {
        // Memory carries values from frame to frame, the workspace holds one update's output and
        // flags, and the layer record holds speed and goto requests. All three come from the
        // allocator given here.
        m_Memory = CreateControllerMemory(controller, allocator);
        m_Workspace = CreateControllerWorkspace(controller, allocator);
        m_Layers = CreateControllerLayerRecord(controller, allocator);
        m_PlayablePointers[0] = &m_Playables;
        // The output now points into this object, so a copied or moved harness would still refer
        // to the old one's playables. Keep it in place, for example behind a unique_ptr.
        m_Workspace->m_StateMachineOutput[0]->m_MotionSetPlayables = m_PlayablePointers;
    }
    ~StateMachineHarness()
    {
        // Gives the three parts back in the reverse order of their creation, with the allocator
        // that made them.
        DestroyControllerLayerRecord(m_Layers, m_Allocator);
        DestroyControllerWorkspace(m_Workspace, m_Allocator);
        DestroyControllerMemory(m_Memory, m_Allocator);
    }

    // Built anew for every frame. Values and goto requests are passed as pointers to the live
    // data, so what a test writes between frames reaches the next update.
    StateMachineInput Input(float deltaTime)
    {
        StateMachineInput input;
        input.m_DeltaTime = deltaTime;
        input.m_Speed = m_Layers->m_Speed;
        input.m_Values = m_Memory->m_Values.Get();
        input.m_MotionSetTimingWeightArray = m_TimingWeights;
        input.m_GotoStateInfo = &m_Layers->m_GotoStateRequests[0];
        // Copied by value, so Frame has to adjust the first-evaluation mark before it calls this.
        input.m_FirstEval = m_Memory->m_FirstEval;
        // Null stands for having no sender at all, which differs from a sender that reports itself
        // invalid.
        input.m_BehaviourSender = m_UseSender ? &m_Sender : nullptr;
        input.m_LayerIndex = 0;
        input.m_AnimationSet = m_AnimationSet;
        return input;
    }

    // Runs one whole frame; the steps depend on their order. A test that called Update by itself
    // would have to clear the flags and reset the triggers on its own.
    void Frame(float deltaTime)
    {
        // Flags left from the last frame would reset a trigger that was raised again since then.
        std::fill(m_Workspace->m_TriggerResetFlags, m_Workspace->m_TriggerResetFlags + m_Workspace->m_TriggerResetFlagCount, 0);
        // The mark is 0 before any evaluation, 1 during the first update with a nonzero step and 2
        // afterwards. A frame with a step of 0 leaves it at 0, so the first real step still counts
        // as first.
        if (deltaTime != 0.0f && m_Memory->m_FirstEval == 0)
            m_Memory->m_FirstEval = 1;
        Update(Machine(), Input(deltaTime), Output(), MachineMemory(), *m_Workspace->m_StateMachineWorkspace[0]);
        // A flag's index is the trigger's bool slot. Values are cleared after the update, not
        // during it, so the whole update sees the same trigger values.
        for (uint32_t i = 0; i < m_Workspace->m_TriggerResetFlagCount; ++i)
            if (m_Workspace->m_TriggerResetFlags[i])
                m_Memory->m_Values->m_BoolValues[i] = false;
        if (m_Memory->m_FirstEval == 1)
            m_Memory->m_FirstEval = 2;
    }

    // The controller built by MakeController has one state machine, so index 0 is used throughout
    // these accessors.
    const StateMachineConstant& Machine() const { return *m_Controller.m_StateMachineArray[0]; }
    StateMachineMemory& MachineMemory() { return *m_Memory->m_StateMachineMemory[0]; }
    StateMachineOutput& Output() { return *m_Workspace->m_StateMachineOutput[0]; }
    ValueArray& Values() { return *m_Memory->m_Values; }
    GotoStateRequest& Goto() { return m_Layers->m_GotoStateRequests[0]; }

    // Held by reference; the controller must outlive the harness.
    const ControllerConstant& m_Controller;
    memory::Allocator& m_Allocator;
    ControllerMemory* m_Memory = nullptr;
    ControllerWorkspace* m_Workspace = nullptr;
    ControllerLayerRecord* m_Layers = nullptr;
    RecordingMotionSetPlayables m_Playables;
    // An array of one, because the output expects a list of playables by motion set and the
    // harness supplies set 0 alone.
    MotionSetPlayables* m_PlayablePointers[1] = {nullptr};
    RecordingBehaviourSender m_Sender;
    bool m_UseSender = true;
    // Full timing weight for the single motion set.
    float m_TimingWeights[1] = {1.0f};
    // May stay null; set it before the frame that should use it, since each Input call reads it
    // again.
    const AnimationSet* m_AnimationSet = nullptr;
};

// --- Serialized round trips -----------------------------------------------------------

// A blob's stored type tree and its streamed bytes, written as a class root named "Base".
template<class T>
void StoreBlob(T& value, TypeTree& tree, dynamic_array<uint8_t>& data, memory::Allocator& allocator)
{
    // The value is passed through twice, first to describe its layout as a type tree and then to
    // write its bytes. Both passes use the same root name, so the tree describes exactly the data
    // that follows.
    TypeTreeTransfer generator(tree, 0, nullptr, 0);
    TransferBlob(generator, value, "Base", allocator);
    MemoryCacheWriter writer(data);
    StreamedWriteTransfer transfer(0);
    transfer.GetStream().Init(writer);
    TransferBlob(transfer, value, "Base", allocator);
    // Finishes the stream; the data should not be read before this.
    transfer.GetStream().End();
}

template<class T>
size_t LoadBlobSafe(T& value, const TypeTree& tree, dynamic_array<uint8_t>& data, memory::Allocator& allocator)
{
    MemoryCacheReader reader(data);
    SafeReadTransfer transfer;
    // Reading is guided by the stored tree, which lets fields be matched by description instead of
    // by position alone. The whole buffer is offered, from 0 to its size.
    transfer.SetupRead(tree.Root(), 0, data.size(), 0, kMemTempAlloc).Init(reader, 0, data.size());
    // The root name has to be the one StoreBlob wrote.
    TransferBlob(transfer, value, "Base", allocator);
    return transfer.GetStream().End();
}

template<class T>
size_t LoadBlobStreamed(T& value, dynamic_array<uint8_t>& data, memory::Allocator& allocator)
{
    MemoryCacheReader reader(data);
    // Uses no type tree, so the bytes must have been written with the same layout that T has now.
    StreamedReadTransfer transfer(0);
    transfer.GetStream().Init(reader, 0, data.size());
    TransferBlob(transfer, value, "Base", allocator);
    // Passes on what ending the stream reports, as LoadBlobSafe does, so a test can treat both
    // ways of loading alike.
    return transfer.GetStream().End();
}
} // namespace animtest
} // namespace vudarav
