/*
 * Merges the curve bindings of a group of clips into one shared slot layout and gives each clip
 * maps from those slots to its own curves. Equal properties are folded into one record, which then
 * collects a state, a kind and a slot index; the numbered steps of CreateAnimationSetBindings
 * build on each other through these records. Each clip's bindings are walked twice with a running
 * curve offset, and both walks must advance it by GetBindingValueCount or the maps would point at
 * the wrong curves. DestroyAnimationSetBindings releases the result and needs the allocator that
 * built it.
 */
#include "Runtime/Animation/AnimationSetBindings.h"

#include "Runtime/Animation/AnimationClip.h"
#include "Runtime/AnimationEvaluation/ClipMuscleConstant.h"
#include "Runtime/AnimationEvaluation/ClipRootMotion.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/Mono/MonoScript.h"

#include <algorithm>
#include <cstring>
#include <limits>

namespace animationsetbindings_detail
{
// The values also index the slots array in CreateAnimationSetBindings, whose 11 entries reach up
// to kKindNone; a larger kind needs a larger array.
enum BindingKind : uint32_t
{
    kKindFloat = 1,
    kKindReference = 3,
    kKindPosition = 6,
    kKindRotation = 7,
    kKindScale = 8,
    kKindNone = 10,
};

// A record moves only upwards through these states while clips are merged: once animated, it never
// becomes constant again.
enum ConstantState : uint32_t
{
    kNotSeen = 0,
    kConstant = 2,
    kAnimated = 3,
};

struct DistinctBinding
{
    // The binding of the first clip that had the property. For a rotation, its attribute therefore
    // says whether that first curve was Euler or quaternion.
    GenericBinding binding;
    uint32_t kind = kKindNone;
    // Counted within the kind, not across kinds: two positions and one float get 0, 1 and 0. A
    // value of -1 means the property has no slot.
    int32_t index = -1;
    uint32_t state = kNotSeen;
    uint32_t valueCount = 0;
    float values[4] = { 0.0f, 0.0f, 0.0f, 0.0f };
    // Sampled from the clips: animated, or a transform slot inside the animated run.
    bool sampled = false;
};

// Euler curves share the rotation slot of quaternion curves.
uint32_t FoldedAttribute(const GenericBinding& b)
{
    return b.attribute == kBindTransformEuler ? uint32_t(kBindTransformRotation) : b.attribute;
}

bool IsTransformRotation(const GenericBinding& b)
{
    return b.typeID == kTransformClassID && (b.attribute == kBindTransformRotation || b.attribute == kBindTransformEuler);
}

// Two different script references still match when both resolve to the same script class. A zero
// reference matches only another zero one.
bool SameScript(const GenericBinding& a, const GenericBinding& b)
{
    if (a.script == b.script)
        return true;
    if (a.script == 0 || b.script == 0)
        return false;
    MonoScript* sa = PPtr<MonoScript>(a.script);
    MonoScript* sb = PPtr<MonoScript>(b.script);
    return sa != nullptr && sb != nullptr && sa->GetScriptClass() != nullptr && sa->GetScriptClass() == sb->GetScriptClass();
}

bool SameProperty(const GenericBinding& a, const GenericBinding& b)
{
    // customType is ignored between two rotations because an Euler binding keeps its rotation
    // order there. Comparing it would split one transform's rotation into several slots.
    return a.path == b.path && a.typeID == b.typeID && a.isPPtrCurve == b.isPPtrCurve && FoldedAttribute(a) == FoldedAttribute(b) &&
           (a.customType == b.customType || (IsTransformRotation(a) && IsTransformRotation(b))) && SameScript(a, b);
}

uint32_t HashProperty(const GenericBinding& b)
{
    // Uses only fields that SameProperty requires to be equal, so equal properties always start
    // probing at the same bucket. Properties that differ just in class or script collide here and
    // are told apart by SameProperty.
    return b.path ^ (65537u * FoldedAttribute(b));
}

bool IsHumanoidBinding(const GenericBinding& b)
{
    return b.typeID == kAnimatorClassID && b.customType == kBindHumanoidCurve;
}

// The distinct properties: records in insertion order behind a flat open-addressing table of
// at least 32 buckets, grown before it is more than half full.
class DistinctBindingSet
{
public:
    DistinctBindingSet() : m_Records(kMemTempAlloc), m_Buckets(kMemTempAlloc) { m_Buckets.resize_initialized(32, -1); }

    // The returned reference points into m_Records, so it may dangle after a later call that
    // inserts. A new record starts with the default state and no slot.
    DistinctBinding& FindOrInsert(const GenericBinding& binding)
    {
        // Checked before the search, so a plain lookup can grow the table too. With 32 buckets, 16
        // records fit; the next call sees 17 * 2 > 32 and doubles to 64. The free buckets this
        // leaves are what ends the probe loop on a miss.
        if ((m_Records.size() + 1) * 2 > m_Buckets.size())
            Grow();
        // Works as a modulo only because the bucket count is a power of two: it starts at 32 and
        // is only ever doubled.
        const size_t mask = m_Buckets.size() - 1;
        for (size_t at = HashProperty(binding) & mask;; at = (at + 1) & mask)
        {
            const int32_t record = m_Buckets[at];
            if (record == -1)
            {
                m_Buckets[at] = static_cast<int32_t>(m_Records.size());
                DistinctBinding& inserted = m_Records.emplace_back();
                inserted.binding = binding;
                return inserted;
            }
            if (SameProperty(m_Records[size_t(record)].binding, binding))
                return m_Records[size_t(record)];
        }
    }

    dynamic_array<DistinctBinding>& Records() { return m_Records; }

private:
    // Only the buckets are rebuilt; the records keep their positions, so record numbers held
    // elsewhere stay valid. No equality test is needed, since the stored records are already
    // distinct.
    void Grow()
    {
        dynamic_array<int32_t> buckets(m_Buckets.size() * 2, -1, kMemTempAlloc);
        const size_t mask = buckets.size() - 1;
        for (size_t r = 0; r < m_Records.size(); ++r)
        {
            size_t at = HashProperty(m_Records[r].binding) & mask;
            while (buckets[at] != -1)
                at = (at + 1) & mask;
            buckets[at] = static_cast<int32_t>(r);
        }
        m_Buckets.swap(buckets);
    }

    dynamic_array<DistinctBinding> m_Records;
    dynamic_array<int32_t> m_Buckets;
};

// Transforms first, by attribute and path; then the others by class, reference flag, custom
// type, path, script and attribute.
bool SlotOrder(const GenericBinding& a, const GenericBinding& b)
{
    const bool ta = a.typeID == kTransformClassID, tb = b.typeID == kTransformClassID;
    if (ta != tb)
        return ta;
    if (ta)
    {
        // The folded attribute keeps Euler and quaternion rotations in one group ordered by path,
        // matching the single slot range they share.
        if (FoldedAttribute(a) != FoldedAttribute(b))
            return FoldedAttribute(a) < FoldedAttribute(b);
        return a.path < b.path;
    }
    if (a.typeID != b.typeID)
        return a.typeID < b.typeID;
    if (a.isPPtrCurve != b.isPPtrCurve)
        return a.isPPtrCurve < b.isPPtrCurve;
    if (a.customType != b.customType)
        return a.customType < b.customType;
    if (a.path != b.path)
        return a.path < b.path;
    if (a.script != b.script)
        return a.script < b.script;
    return FoldedAttribute(a) < FoldedAttribute(b);
}

uint32_t KindOf(const GenericBinding& b)
{
    if (b.typeID == kTransformClassID)
    {
        switch (b.attribute)
        {
        case kBindTransformPosition: return kKindPosition;
        case kBindTransformScale: return kKindScale;
        case kBindTransformRotation:
        case kBindTransformEuler: return kKindRotation;
        default: return kKindNone;
        }
    }
    if (b.isPPtrCurve)
        return kKindReference;
    // Humanoid curves get no slot in the value array. Their curves still count towards a clip's
    // running offset.
    if (IsHumanoidBinding(b))
        return kKindNone;
    return kKindFloat;
}

template<class T>
T* CopyToAllocator(const T* source, size_t count, vudarav::memory::Allocator& allocator)
{
    // Null comes back both for an empty list and for a failed allocation. The bytes are copied
    // with memcpy, so T must be trivially copyable.
    if (count == 0)
        return nullptr;
    T* copy = static_cast<T*>(allocator.Allocate(sizeof(T) * count, alignof(T)));
    if (copy != nullptr)
        std::memcpy(copy, source, sizeof(T) * count);
    return copy;
}

int16_t* NewIndexMap(uint32_t count, vudarav::memory::Allocator& allocator)
{
    if (count == 0)
        return nullptr;
    int16_t* map = static_cast<int16_t*>(allocator.Allocate(sizeof(int16_t) * count, alignof(int16_t)));
    // An entry of -1 means the clip has no usable curve for that slot; step 6 overwrites the slots
    // it can fill.
    if (map != nullptr)
        std::fill(map, map + count, int16_t(-1));
    return map;
}

// What a taking-part clip contributes: its constant, bindings and curve counts.
struct ClipPart
{
    // Stays null for a clip that does not take part, which the later loops test in order to skip
    // it.
    const vudarav::ClipMuscleConstant* constant = nullptr;
    const AnimationClipBindingConstant* bindings = nullptr;
    uint32_t animated = 0; // streamed and dense curves
    uint32_t constantCount = 0;
    // Borrowed from the clip's baked data, not copied; read only while bindings are merged.
    const float* constants = nullptr;
};
} // namespace animationsetbindings_detail

using namespace animationsetbindings_detail;

// The number of consecutive curves a binding occupies in its clip. Quaternion and Euler rotations
// differ here, 4 against 3, although they share a slot, so the count must come from the clip's own
// binding and not from the merged record.
uint32_t GetBindingValueCount(const GenericBinding& binding)
{
    if (binding.typeID != kTransformClassID)
        return 1;
    switch (binding.attribute)
    {
    case kBindTransformRotation: return 4;
    case kBindTransformPosition:
    case kBindTransformScale:
    case kBindTransformEuler: return 3;
    default: return 1;
    }
}

// Constant values are also stored for constant transforms inside the animated run, and this finds
// where those of the transforms after the run begin. For three positions that are constant,
// animated, constant, the animated count is 2 and 6 values are stored; the trailing transform
// takes 3, so the result is 3.
size_t FirstTrailingConstantValue(const AnimationSetBindings& set)
{
    size_t trailing = 0;
    for (size_t i = set.m_AnimatedTransformCount; i < set.m_TransformBindingCount; ++i)
        trailing += set.m_TransformBindings[i].attribute == kBindTransformRotation ? 4 : 3;
    // If the tail needs more values than are stored, the end of the list is returned, since the
    // unsigned subtraction would wrap.
    return trailing <= set.m_ConstantValueCount ? set.m_ConstantValueCount - trailing : set.m_ConstantValueCount;
}

// Builds everything from the given allocator, with scratch arrays in temporary memory. Null clips
// are allowed and keep their position, so entry j of the set belongs to clips[j]. Returns null if
// the set or the final record cannot be created.
AnimationSetBindings* CreateAnimationSetBindings(AnimationClip* const* clips, size_t clipCount, vudarav::memory::Allocator& allocator)
{
    vudarav::AnimationSet* set = vudarav::CreateAnimationSet(static_cast<uint32_t>(clipCount), allocator);
    if (set == nullptr)
        return nullptr;
    set->m_IntegerRemapStride = 4; // reference values are 32-bit instance IDs

    // 1. The clips that take part: those with a muscle clip.
    dynamic_array<ClipPart> parts(clipCount, kMemTempAlloc);
    for (size_t j = 0; j < set->m_ClipCount; ++j)
    {
        AnimationClip* clip = clips[j];
        const vudarav::ClipMuscleConstant* constant = clip != nullptr ? clip->GetMuscleClip() : nullptr;
        if (constant == nullptr)
            continue;
        set->m_ClipConstant[j].m_Clip = constant;
        // One clip with motion or root curves is enough to turn root motion on for the whole set.
        if (vudarav::HasMotionCurves(*constant) || vudarav::HasRootCurves(*constant))
            set->m_HasRootMotion = 1;
        ClipPart& part = parts[j];
        part.constant = constant;
        part.bindings = &clip->GetBindingConstant();
        if (const vudarav::Clip* baked = constant->m_Clip.Get())
        {
            // Curves are numbered with the streamed and dense ones first and the constant ones
            // after them, so this sum is also the index of the first constant curve.
            part.animated = baked->m_StreamedClip.curveCount + baked->m_DenseClip.m_CurveCount;
            part.constantCount = baked->m_ConstantClip.m_DataCount;
            part.constants = baked->m_ConstantClip.data.Get();
        }
        const dynamic_array<PPtr<Object>>& mapping = clip->GetBindingConstant().pptrCurveMapping;
        // Points into the clip's own mapping array, so the table is valid only while the clip
        // lives and leaves that array unchanged.
        set->m_ClipConstant[j].m_Bindings.m_IntValueTable = reinterpret_cast<const uint8_t*>(mapping.data());
        set->m_ClipConstant[j].m_Bindings.m_IntValueCount = static_cast<uint32_t>(mapping.size());
    }

    // 2. Merge the bindings and follow each transform property's constant value.
    DistinctBindingSet distinct;
    for (const ClipPart& part : parts)
    {
        if (part.constant == nullptr)
            continue;
        // The index of the current binding's first curve. Bindings follow curve order, so adding
        // up their value counts gives it.
        uint64_t s = 0;
        for (const GenericBinding& binding : part.bindings->genericBindings)
        {
            DistinctBinding& record = distinct.FindOrInsert(binding);
            const uint32_t count = GetBindingValueCount(binding);
            // Properties of other classes count as animated even when their curve is constant, so
            // constant values are kept for transforms only.
            if (s < part.animated || binding.typeID != kTransformClassID)
                record.state = kAnimated;
            else if (record.state != kAnimated)
            {
                // Values past the clip's constant curves cannot be compared: count them animated.
                const uint64_t first = s - part.animated;
                // With 4 animated curves, a position starting at curve 4 has first = 0 and reads
                // constants 0 to 2, which needs a constantCount of at least 3.
                if (first + count > part.constantCount || part.constants == nullptr)
                    record.state = kAnimated;
                else if (record.state == kNotSeen)
                {
                    // The first constant clip sets the reference values. Later clips must match
                    // them in count and bit for bit, so 0.0 against -0.0 already makes the
                    // property animated, as does an Euler constant meeting a quaternion one. A
                    // clip without the property does not change the state.
                    std::memcpy(record.values, part.constants + first, sizeof(float) * count);
                    record.valueCount = count;
                    record.state = kConstant;
                }
                else if (record.valueCount != count || std::memcmp(record.values, part.constants + first, sizeof(float) * count) != 0)
                    record.state = kAnimated;
            }
            s += count;
        }
    }

    // 3. Slot order.
    dynamic_array<DistinctBinding>& records = distinct.Records();
    // Record numbers are sorted instead of the records, because the hash buckets refer to records
    // by position and step 6 looks bindings up again.
    dynamic_array<uint32_t> order(kMemTempAlloc);
    order.resize_uninitialized(records.size());
    for (size_t i = 0; i < records.size(); ++i)
        order[i] = static_cast<uint32_t>(i);
    // Stable, so records that SlotOrder treats as equal keep the order in which the clips
    // introduced them.
    std::stable_sort(order.begin(), order.end(), [&records](uint32_t a, uint32_t b) { return SlotOrder(records[a].binding, records[b].binding); });

    // 4. Kinds and slots; 5. the output lists.
    uint32_t slots[11] = {};
    dynamic_array<GenericBinding> floats(kMemTempAlloc), references(kMemTempAlloc);
    dynamic_array<TransformBinding> transforms(kMemTempAlloc);
    dynamic_array<float> constantValues(kMemTempAlloc);
    // One past the last animated transform in slot order. Constant transforms in front of it
    // belong to the animated run.
    size_t animatedTransforms = 0;
    for (uint32_t r : order)
    {
        DistinctBinding& record = records[r];
        record.kind = KindOf(record.binding);
        if (record.kind == kKindNone)
        {
            record.index = -1;
            continue;
        }
        // Counters and output lists advance in the same order, so a float's or reference's index
        // is also its position in its list, and a transform's index counts the earlier ones of its
        // kind.
        record.index = static_cast<int32_t>(slots[record.kind]++);
        if (record.kind == kKindPosition || record.kind == kKindRotation || record.kind == kKindScale)
        {
            transforms.push_back(TransformBinding{ record.binding.path, record.binding.attribute });
            if (record.state == kAnimated)
                animatedTransforms = transforms.size();
            else
                for (uint32_t v = 0; v < record.valueCount; ++v)
                    constantValues.push_back(record.values[v]);
        }
        else if (record.kind == kKindReference)
            references.push_back(record.binding);
        else
            floats.push_back(record.binding);
    }
    // The generic bindings evaluate every transform slot up to the animated count, constant or
    // not, so a clip samples the curves of those too: a constant inside the animated run left
    // past the clip's sampled curves would keep the scene's value, not the clip's.
    {
        // Needs a second pass because animatedTransforms is final only after the loop above.
        // Transforms that are constant, animated, constant give a count of 2, so the first two are
        // sampled and the last is not.
        size_t transformSlot = 0;
        for (uint32_t r : order)
        {
            DistinctBinding& record = records[r];
            if (record.kind == kKindPosition || record.kind == kKindRotation || record.kind == kKindScale)
                record.sampled = transformSlot++ < animatedTransforms;
            else
                record.sampled = record.state == kAnimated;
        }
    }

    // 6. Each clip's maps from the value-array slots to its curves.
    for (size_t j = 0; j < set->m_ClipCount; ++j)
    {
        const ClipPart& part = parts[j];
        if (part.constant == nullptr)
            continue;
        vudarav::ClipBindingIndices& maps = set->m_ClipConstant[j].m_Bindings;
        // Each map has one entry per slot of the set, not per curve of the clip, so all clips can
        // be read with the same slot index.
        maps.m_PositionIndex = NewIndexMap(slots[kKindPosition], allocator);
        maps.m_QuaternionIndex = NewIndexMap(slots[kKindRotation], allocator);
        maps.m_EulerIndex = NewIndexMap(slots[kKindRotation], allocator);
        maps.m_RotationOrder = NewIndexMap(slots[kKindRotation], allocator);
        maps.m_ScaleIndex = NewIndexMap(slots[kKindScale], allocator);
        maps.m_FloatIndex = NewIndexMap(slots[kKindFloat], allocator);
        maps.m_IntIndex = NewIndexMap(slots[kKindReference], allocator);
        // A map entry names the first of the binding's curves, which all must be clip values
        // the 16-bit entry can address.
        const uint64_t clipValues = std::min<uint64_t>(vudarav::GetClipCurveCount(*part.constant), uint64_t(std::numeric_limits<int16_t>::max()) + 1);
        uint64_t s = 0;
        uint64_t lastAnimated = 0;
        for (const GenericBinding& binding : part.bindings->genericBindings)
        {
            // A pure lookup: step 2 inserted all these bindings, so no record is added and the
            // indices assigned since then still hold.
            const DistinctBinding& record = distinct.FindOrInsert(binding);
            const uint32_t count = GetBindingValueCount(binding);
            // A binding that does not fit entirely leaves its entry at -1. At the limit of 32768
            // values, a float at curve 32767 is still mapped, but a position at 32766 would end at
            // 32769 and is not.
            if (record.index >= 0 && s + count <= clipValues)
            {
                const int16_t entry = static_cast<int16_t>(s);
                int16_t* map = nullptr;
                switch (record.kind)
                {
                case kKindFloat: map = maps.m_FloatIndex; break;
                case kKindReference: map = maps.m_IntIndex; break;
                case kKindPosition: map = maps.m_PositionIndex; break;
                case kKindScale: map = maps.m_ScaleIndex; break;
                case kKindRotation:
                    if (binding.attribute == kBindTransformEuler)
                    {
                        map = maps.m_EulerIndex;
                        // The order is stored relative to the base constant, in the same slot as
                        // the Euler entry. Quaternion curves leave it at -1.
                        if (maps.m_RotationOrder != nullptr)
                            maps.m_RotationOrder[record.index] = static_cast<int16_t>(int32_t(binding.customType) - kBindEulerRotationOrderBase);
                    }
                    else
                        map = maps.m_QuaternionIndex;
                    break;
                default: break;
                }
                if (map != nullptr)
                    map[record.index] = entry;
            }
            // Advances for unmapped bindings too; skipping them would shift the entries of all
            // bindings that follow.
            s += count;
            // Ends up just past the curves of the last sampled binding, so unsampled bindings in
            // between are covered as well.
            if (record.sampled)
                lastAnimated = s;
        }
        // Starting at -1 makes largestChannel + 1 come out as 0 when no channel is in use.
        int32_t largestChannel = -1;
        for (int32_t index : part.constant->m_IndexArray)
            largestChannel = std::max(largestChannel, index);
        // The count must reach past both the last sampled binding and the highest curve the muscle
        // clip's index array refers to. With lastAnimated 7, largest channel 11 and 20 clip
        // values, it is max(7, 12) = 12.
        set->m_ClipConstant[j].m_TotalUsedOptimizedCurveCount =
            static_cast<uint32_t>(std::min<uint64_t>(std::max<uint64_t>(lastAnimated, uint64_t(largestChannel + 1)), clipValues));
    }

    // 7. The value array constant: floats, references, then transforms.
    const uint32_t valueCount = static_cast<uint32_t>(floats.size() + references.size() + transforms.size());
    set->m_DynamicFullValuesConstant = vudarav::CreateValueArrayConstant(vudarav::kNoValueType, valueCount, allocator);
    if (set->m_DynamicFullValuesConstant != nullptr && valueCount != 0)
    {
        vudarav::ValueConstant* values = set->m_DynamicFullValuesConstant->m_ValueArray.Get();
        uint32_t v = 0;
        for (size_t i = 0; i < floats.size(); ++i)
            values[v++] = vudarav::ValueConstant{ floats[i].attribute, vudarav::kFloatType, uint32_t(i) };
        for (size_t i = 0; i < references.size(); ++i)
            values[v++] = vudarav::ValueConstant{ references[i].attribute, vudarav::kIntType, uint32_t(i) };
        // Repeats the per-kind counting of step 4, so each m_Index equals the record's slot index.
        // The subtraction below relies on the position, quaternion and scale types being three
        // consecutive values starting at kPositionType.
        uint32_t perKind[3] = { 0, 0, 0 };
        for (const TransformBinding& t : transforms)
        {
            const uint32_t type = t.attribute == kBindTransformPosition ? vudarav::kPositionType
                                  : t.attribute == kBindTransformScale  ? vudarav::kScaleType
                                                                        : vudarav::kQuaternionType;
            values[v++] = vudarav::ValueConstant{ t.path, type, perKind[type - vudarav::kPositionType]++ };
        }
    }
    const int32_t gravity = vudarav::FindValueIndex(set->m_DynamicFullValuesConstant, vudarav::GetValueNameID(vudarav::kGravityWeightName));
    // Stores the value's index within its type, not its place in the whole value array, and -1
    // when no such value exists.
    set->m_GravityWeightIndex = gravity >= 0 ? int32_t(set->m_DynamicFullValuesConstant->m_ValueArray[size_t(gravity)].m_Index) : -1;

    // 8. The record and its lists.
    AnimationSetBindings* result = allocator.Construct<AnimationSetBindings>();
    // The set is not yet owned by a record here, so it has to be destroyed before giving up.
    if (result == nullptr)
    {
        vudarav::DestroyAnimationSet(set, allocator);
        return nullptr;
    }
    result->m_FloatBindingCount = floats.size();
    result->m_FloatBindings = CopyToAllocator(floats.data(), floats.size(), allocator);
    result->m_ReferenceBindingCount = references.size();
    result->m_ReferenceBindings = CopyToAllocator(references.data(), references.size(), allocator);
    result->m_AnimatedTransformCount = animatedTransforms;
    result->m_TransformBindingCount = transforms.size();
    result->m_TransformBindings = CopyToAllocator(transforms.data(), transforms.size(), allocator);
    result->m_ConstantValueCount = constantValues.size();
    result->m_ConstantValues = CopyToAllocator(constantValues.data(), constantValues.size(), allocator);
    result->m_AnimationSet = set;
    return result;
}

AnimationSetBindings* CreateAnimationSetBindingsFromReferences(const dynamic_array<PPtr<AnimationClip>>& clips,
                                                               vudarav::memory::Allocator& allocator)
{
    dynamic_array<AnimationClip*> resolved(kMemTempAlloc);
    resolved.resize_uninitialized(clips.size());
    // Copied one to one, including references that resolve to null, so that clip indices in the
    // set still match the caller's list.
    for (size_t i = 0; i < clips.size(); ++i)
        resolved[i] = clips[i];
    return CreateAnimationSetBindings(resolved.data(), resolved.size(), allocator);
}

void DestroyAnimationSetBindings(AnimationSetBindings* bindings, vudarav::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The lists and the set are reached through the record, so the record itself must be freed
    // last.
    vudarav::memory::ReleaseBlock(bindings->m_FloatBindings, allocator);
    vudarav::memory::ReleaseBlock(bindings->m_ReferenceBindings, allocator);
    vudarav::memory::ReleaseBlock(bindings->m_TransformBindings, allocator);
    vudarav::memory::ReleaseBlock(bindings->m_ConstantValues, allocator);
    vudarav::DestroyAnimationSet(bindings->m_AnimationSet, allocator);
    allocator.Deallocate(bindings);
}
