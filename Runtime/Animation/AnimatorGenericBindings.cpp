/*
 * Binds the curves of an animation set to a transform hierarchy and prepares the default values
 * that go with them. Both create functions collect transforms by path, cut trailing constant
 * transform bindings if asked, allocate, bind, number the value slots, watch the targets and fill
 * the defaults, in that order. The plain one gives transform curves direct targets; the optimized
 * one has no transform curves and reaches its slots through the skeleton's node table. Slots are
 * numbered per kind, and every pass must count in binding order for them to agree.
 * DestroyAnimatorGenericBindings takes the result back, with the same allocator.
 */
#include "Runtime/Animation/AnimatorGenericBindings.h"

#include "Runtime/Animation/AnimatedValueWriting.h"
#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationBindingRegistry.h"
#include "Runtime/Animation/AnimationValueConversions.h"
#include "Runtime/AnimationEvaluation/EvaluationRecords.h"
#include "Runtime/AnimationEvaluation/Skeleton.h"
#include "Runtime/Math/Quaternion.h"
#include "Runtime/Transform/Transform.h"

#include <cmath>
#include <vector>

namespace animatorgenericbindings_detail
{
uint32_t KindOf(const TransformBinding& binding) { return binding.attribute; }
bool IsRotationKind(uint32_t kind) { return kind == kBindTransformRotation || kind == kBindTransformEuler; }

// Per-kind running index of a transform binding: positions, rotations with Euler, scales.
struct KindCounter
{
    int32_t position = 0, rotation = 0, scale = 0;
    // Gives the slot inside the value array of the kind, not the binding's own position: the kinds
    // position, rotation, position, Euler, scale give 0, 0, 1, 1, 0. Whatever is neither position
    // nor scale counts as a rotation. A pass that skips a binding must still call this for it, or
    // every later slot of that kind shifts by one.
    int32_t Next(uint32_t kind)
    {
        if (kind == kBindTransformPosition)
            return position++;
        if (kind == kBindTransformScale)
            return scale++;
        return rotation++;
    }
};

void OnTargetEvent(void* userData, Object* object, int32_t kind)
{
    if (kind != kObjectEventDestroy)
        return;
    AnimatorGenericBindings& b = *static_cast<AnimatorGenericBindings*>(userData);
    for (BoundCurve* curves : { b.transformCurves, b.floatCurves, b.referenceCurves })
    {
        const uint32_t count = curves == b.transformCurves ? b.transformCurveCount : curves == b.floatCurves ? b.floatCurveCount : b.referenceCurveCount;
        for (uint32_t i = 0; i < count; ++i)
            if (curves[i].targetObject == object)
                curves[i] = BoundCurve();
    }
}

// Has to run after the curves are bound, since a target set later would not be watched. Several
// curves can share a target, so the HasEvent test keeps each object to one registration for these
// bindings.
void WatchTargets(AnimatorGenericBindings& b)
{
    auto watch = [&](BoundCurve* curves, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (Object* target = curves[i].targetObject; target != nullptr && !Object::HasEvent(target, &OnTargetEvent, &b))
                Object::AddEvent(target, &OnTargetEvent, &b);
    };
    watch(b.transformCurves, b.transformCurveCount);
    watch(b.floatCurves, b.floatCurveCount);
    watch(b.referenceCurves, b.referenceCurveCount);
}

// One allocation for the header and the three curve arrays (and the scale flags).
AnimatorGenericBindings* Allocate(uint32_t transforms, uint32_t floats, uint32_t references, uint32_t exposed, vudarav::memory::Allocator& allocator)
{
    // Rounds the header up to a multiple of 64, so the curve array starts on the block's own
    // alignment: 100 bytes would take 128. The block then holds the header, the transform, float
    // and reference curves, and one flag byte per exposed transform.
    const size_t header = (sizeof(AnimatorGenericBindings) + 63) & ~size_t(63);
    const size_t curves = sizeof(BoundCurve) * (size_t(transforms) + floats + references);
    uint8_t* block = static_cast<uint8_t*>(allocator.Allocate(header + curves + exposed, 64));
    AnimatorGenericBindings* b = new (block) AnimatorGenericBindings();
    BoundCurve* c = reinterpret_cast<BoundCurve*>(block + header);
    // The block is raw memory, so each curve is constructed in place. A curve that nothing binds
    // later keeps this default state.
    for (size_t i = 0; i < size_t(transforms) + floats + references; ++i)
        new (c + i) BoundCurve();
    b->transformCurveCount = transforms;
    b->transformCurves = c;
    b->floatCurveCount = floats;
    b->floatCurves = c + transforms;
    b->referenceCurveCount = references;
    b->referenceCurves = c + transforms + floats;
    b->exposedCount = exposed;
    b->exposedScaleFlags = exposed > 0 ? block + header + curves : nullptr;
    for (uint32_t i = 0; i < exposed; ++i)
        b->exposedScaleFlags[i] = 0;
    return b;
}

AnimatorBoundValues* CreateBoundValues(const AnimationSetBindings& set, uint32_t trimmed, const vudarav::AvatarConstant& avatar,
                                       vudarav::memory::Allocator& allocator)
{
    AnimatorBoundValues* v = allocator.Construct<AnimatorBoundValues>();
    v->set = set.m_AnimationSet;
    const vudarav::ValueArrayConstant* full = set.m_AnimationSet != nullptr ? set.m_AnimationSet->m_DynamicFullValuesConstant : nullptr;
    // Drops as many entries from the end of the full layout as transform bindings were trimmed: 12
    // entries with 3 trimmed leave the first 9. A missing set, a missing layout or fewer entries
    // than were trimmed give 0, which keeps the unsigned subtraction from wrapping.
    const uint32_t count = full != nullptr && full->m_Count >= trimmed ? full->m_Count - trimmed : 0;
    v->constant = vudarav::CreateValueArrayConstant(vudarav::kNoValueType, count, allocator);
    // The entries are copied because the shortened layout belongs to these values and is freed
    // with them, while the set is only pointed to.
    for (uint32_t i = 0; i < count; ++i)
        v->constant->m_ValueArray[i] = full->m_ValueArray[i];
    v->values = vudarav::CreateValueArray(*v->constant, allocator);
    if (!avatar.m_AvatarSkeleton.IsNull() && avatar.m_AvatarSkeleton->m_Count > 0)
    {
        v->nodeCount = avatar.m_AvatarSkeleton->m_Count;
        v->nodeTable = allocator.ConstructArray<NodeValueSlots>(v->nodeCount);
    }
    return v;
}

void DestroyBoundValues(AnimatorBoundValues* v, vudarav::memory::Allocator& allocator)
{
    if (v == nullptr)
        return;
    vudarav::DestroyValueArray(v->values, allocator);
    vudarav::DestroyValueArrayConstant(v->constant, allocator);
    allocator.Deallocate(v->nodeTable);
    allocator.Deallocate(v);
}

int32_t FirstEntry(const dynamic_array<TransformPathEntry>& entries, uint32_t path)
{
    // A linear search in which the first entry wins if two transforms have the same path hash. The
    // callers test for -1 before they index with the result.
    for (size_t i = 0; i < entries.size(); ++i)
        if (entries[i].pathHash == path)
            return int32_t(i);
    return -1;
}

// The defaults of the float and reference curves.
void CaptureGenericDefaults(AnimatorGenericBindings& b)
{
    vudarav::ValueArray& values = *b.values->values;
    // Curve i uses float slot i directly, without a counter. Unbound curves are passed over and
    // leave their slot as it was created, as there is nothing to read from. The second bound
    // matters when the layout holds fewer floats than there are curves.
    for (uint32_t i = 0; i < b.floatCurveCount && i < values.m_FloatCount; ++i)
        if (b.floatCurves[i].targetType != kBindUnbound)
            values.m_FloatValues[i] = ReadBoundFloat(b.floatCurves[i]);
    for (uint32_t i = 0; i < b.referenceCurveCount && i < values.m_IntCount; ++i)
        if (b.referenceCurves[i].targetType != kBindUnbound)
            values.m_IntValues[i] = ReadBoundReference(b.referenceCurves[i]);
}

// With constant clip sampling the clips do not sample the channels every clip holds at one
// constant: the defaults of the kept ones take the constants (Euler ones turned into the
// quaternion the slot holds, rotation order 4), so that the value reaches the scene.
void ApplyConstantDefaults(const AnimationSetBindings& set, uint32_t kept, vudarav::ValueArray& values)
{
    // Counts from binding 0 although only the constant ones are written. With two animated
    // positions in front, the first constant position must land in slot 2.
    KindCounter slots;
    size_t offset = FirstTrailingConstantValue(set);
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = KindOf(set.m_TransformBindings[i]);
        const uint32_t index = uint32_t(slots.Next(kind));
        if (i < set.m_AnimatedTransformCount)
            continue;
        // A quaternion takes four constants and the other kinds three, Euler included. A kept
        // position, rotation and scale in a row therefore start 0, 3 and 7 values past the first
        // offset.
        const size_t count = kind == kBindTransformRotation ? 4 : 3;
        if (offset + count > set.m_ConstantValueCount)
            break;
        const float* c = set.m_ConstantValues + offset;
        offset += count;
        // The slot checks cover a layout with fewer slots than the bindings ask for. Euler
        // constants are in degrees and are turned into radians before the conversion, because the
        // rotation slots hold quaternions for both rotation kinds.
        if (kind == kBindTransformPosition && index < values.m_PositionCount)
            values.m_PositionValues[index] = vudarav::float4(c[0], c[1], c[2], 0.0f);
        else if (kind == kBindTransformScale && index < values.m_ScaleCount)
            values.m_ScaleValues[index] = vudarav::float4(c[0], c[1], c[2], 0.0f);
        else if (kind == kBindTransformRotation && index < values.m_QuaternionCount)
            values.m_QuaternionValues[index] = vudarav::float4(c[0], c[1], c[2], c[3]);
        else if (kind == kBindTransformEuler && index < values.m_QuaternionCount)
            values.m_QuaternionValues[index] =
                ToFloat4(EulerToQuaternion(Vector3f(c[0], c[1], c[2]) * (1.0f / 57.295776f), kOrderZXY));
    }
}

bool Differs(const vudarav::float4& a, const float* constant, int count)
{
    for (int c = 0; c < count; ++c)
        if (std::fabs(a[c] - constant[c]) > 0.00001f)
            return true;
    return false;
}
} // namespace animatorgenericbindings_detail

using namespace animatorgenericbindings_detail;

vudarav::float4 QuaternionToEulerDegrees(const vudarav::float4& q)
{
    const Vector3f e = QuaternionToEuler(ToQuaternion(q), kOrderZXY);
    return vudarav::float4(e.x * 57.295776f, e.y * 57.295776f, e.z * 57.295776f, 0.0f);
}

uint32_t TrimConstantTransformBindings(const AnimationSetBindings& set, const dynamic_array<int32_t>& entryIndices,
                                       const dynamic_array<TransformPathEntry>& entries, const vudarav::AvatarConstant* avatar, bool optimized)
{
    // The result is the length of a prefix, not a selection, so the slot numbers of the bindings
    // that stay do not change. With 5 animated bindings and constants at 5 to 8, a difference at 7
    // alone gives 8: bindings 5 and 6 stay although they match, and only 8 goes. The result never
    // falls below the animated count.
    uint32_t kept = uint32_t(set.m_AnimatedTransformCount);
    size_t offset = FirstTrailingConstantValue(set);
    for (size_t i = set.m_AnimatedTransformCount; i < set.m_TransformBindingCount; ++i)
    {
        const TransformBinding& binding = set.m_TransformBindings[i];
        const uint32_t kind = KindOf(binding);
        const int count = kind == kBindTransformRotation ? 4 : 3;
        if (offset + size_t(count) > set.m_ConstantValueCount)
            break;
        const float* constant = set.m_ConstantValues + offset;
        // Moves on before the checks that skip a binding, because a skipped binding still owns its
        // constants and the next one would otherwise read the wrong values.
        offset += size_t(count);
        vudarav::float4 current;
        if (!optimized)
        {
            // The entry indices are read only in this branch; the optimized caller passes an empty
            // array. A binding without a transform, such as a filtered human bone, has no value to
            // differ from and does not raise the count.
            const int32_t entry = entryIndices[i];
            if (entry < 0)
                continue;
            const Transform& t = *entries[size_t(entry)].transform;
            current = kind == kBindTransformPosition ? ToFloat4(t.GetLocalPosition())
                      : kind == kBindTransformScale  ? ToFloat4(t.GetLocalScale())
                      : kind == kBindTransformEuler  ? QuaternionToEulerDegrees(ToFloat4(t.GetLocalRotation()))
                                                     : ToFloat4(t.GetLocalRotation());
        }
        else
        {
            // No scene transform is consulted here. The avatar's skeleton pose takes its place,
            // the same pose that later supplies the optimized defaults.
            const int32_t node = FindSkeletonNode(avatar, binding.path);
            if (node < 0 || avatar->m_AvatarSkeletonPose.IsNull() || uint32_t(node) >= avatar->m_AvatarSkeletonPose->m_Count)
                continue;
            const vudarav::xform& x = avatar->m_AvatarSkeletonPose->m_X[node];
            current = kind == kBindTransformPosition ? x.t : kind == kBindTransformScale ? x.s : kind == kBindTransformEuler ? QuaternionToEulerDegrees(x.q) : x.q;
        }
        if (Differs(current, constant, count))
            kept = uint32_t(i + 1);
    }
    return kept;
}

AnimatorGenericBindings* CreateAnimatorGenericBindings(const AnimationSetBindings& set, Transform& root, const vudarav::AvatarConstant& avatar,
                                                       bool trim, vudarav::memory::Allocator& allocator)
{
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    dynamic_array<TransformPathEntry> entries(kMemTempAlloc);
    CollectTransformPaths(root, &avatar, kMatchSkeletonIDs, entries);
    const bool humanFilter = avatar.IsHuman() && avatar.m_HumanSkeletonReverseIndexCount > 0;
    dynamic_array<int32_t> entryIndices(kMemTempAlloc);
    entryIndices.resize_initialized(set.m_TransformBindingCount, -1);
    for (size_t i = 0; i < set.m_TransformBindingCount; ++i)
    {
        int32_t entry = FirstEntry(entries, set.m_TransformBindings[i].path);
        if (entry >= 0 && humanFilter)
        {
            // Only the entry is dropped, not the binding: it ends up without a target, yet it
            // keeps its slot number.
            const int32_t node = entries[size_t(entry)].skeletonIndex;
            if (node >= 0 && uint32_t(node) < avatar.m_HumanSkeletonReverseIndexCount && avatar.m_HumanSkeletonReverseIndexArray[node] != -1)
                entry = -1; // a human bone: the humanoid pose drives it
        }
        entryIndices[i] = entry;
    }
    // Has to come after the entries are settled, since trimming reads them to find each binding's
    // scene value. The transform loops below stop at kept.
    const uint32_t kept = trim ? TrimConstantTransformBindings(set, entryIndices, entries, &avatar, false) : uint32_t(set.m_TransformBindingCount);
    AnimatorGenericBindings* b = Allocate(kept, uint32_t(set.m_FloatBindingCount), uint32_t(set.m_ReferenceBindingCount), 0, allocator);
    // With trimming on, this is also true when the set had no trailing constants to begin with, as
    // kept then equals the animated count.
    b->allConstantsTrimmed = trim && kept == set.m_AnimatedTransformCount;
    KindCounter counter;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = KindOf(set.m_TransformBindings[i]);
        BoundCurve& curve = b->transformCurves[i];
        // The kind is recorded even without a target, so for transform curves a null targetObject,
        // not the targetType, shows that nothing is bound.
        curve.targetType = int32_t(kind);
        const int32_t entry = entryIndices[i];
        Transform* target = entry >= 0 ? entries[size_t(entry)].transform : nullptr;
        curve.targetObject = target;
        const int32_t index = counter.Next(kind);
        // Scale adds one more bit, 8, to the 3 that the other kinds set. Bindings without a target
        // add nothing to the mask.
        if (target != nullptr)
            b->changedChannelMask |= kind == kBindTransformScale ? 11u : 3u;
        // Remembers which value slots belong to the root itself. If several bindings of one kind
        // hit the root, the last one wins.
        if (target == &root)
        {
            if (kind == kBindTransformPosition)
                b->rootPositionIndex = index;
            else if (kind == kBindTransformScale)
                b->rootScaleIndex = index;
            else
                b->rootRotationIndex = index;
        }
    }
    for (uint32_t i = 0; i < b->floatCurveCount; ++i)
    {
        const int32_t entry = FirstEntry(entries, set.m_FloatBindings[i].path);
        if (entry >= 0 && registry != nullptr)
            registry->BindFloatCurve(set.m_FloatBindings[i], *entries[size_t(entry)].transform, b->floatCurves[i]);
    }
    for (uint32_t i = 0; i < b->referenceCurveCount; ++i)
    {
        const int32_t entry = FirstEntry(entries, set.m_ReferenceBindings[i].path);
        if (entry >= 0 && registry != nullptr)
            registry->BindPPtrCurve(set.m_ReferenceBindings[i], *entries[size_t(entry)].transform, b->referenceCurves[i]);
    }
    b->values = CreateBoundValues(set, uint32_t(set.m_TransformBindingCount) - kept, avatar, allocator);
    // Same bindings, same order and same counter as the loop that filled the curves, so index is
    // again the slot of that curve. The table then leads from a skeleton node to its slots per
    // kind.
    KindCounter slots;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = KindOf(set.m_TransformBindings[i]);
        const int32_t index = slots.Next(kind);
        const int32_t entry = entryIndices[i];
        if (entry < 0 || b->values->nodeTable == nullptr)
            continue;
        const int32_t node = entries[size_t(entry)].skeletonIndex;
        if (node < 0 || uint32_t(node) >= b->values->nodeCount)
            continue;
        NodeValueSlots& s = b->values->nodeTable[node];
        (kind == kBindTransformPosition ? s.position : kind == kBindTransformScale ? s.scale : s.rotation) = index;
    }
    WatchTargets(*b);
    // The scene's values at binding time.
    vudarav::ValueArray& values = *b->values->values;
    KindCounter capture;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = KindOf(set.m_TransformBindings[i]);
        const uint32_t index = uint32_t(capture.Next(kind));
        // The targets of transform curves were set from Transform pointers above, which makes the
        // cast valid. Curves without a target, human bones among them, keep the value the array
        // was created with.
        const Transform* t = static_cast<const Transform*>(b->transformCurves[i].targetObject);
        if (t == nullptr)
            continue;
        if (kind == kBindTransformPosition && index < values.m_PositionCount)
            values.m_PositionValues[index] = ToFloat4(t->GetLocalPosition());
        else if (kind == kBindTransformScale && index < values.m_ScaleCount)
            values.m_ScaleValues[index] = ToFloat4(t->GetLocalScale());
        else if (IsRotationKind(kind) && index < values.m_QuaternionCount)
            values.m_QuaternionValues[index] = ToFloat4(t->GetLocalRotation());
    }
    CaptureGenericDefaults(*b);
    // Must follow the capture, which would otherwise put the scene's values back over the
    // constants.
    if (trim)
        ApplyConstantDefaults(set, kept, *b->values->values);
    return b;
}

AnimatorGenericBindings* CreateOptimizedGenericBindings(const AnimationSetBindings& set, Transform& root, const vudarav::AvatarConstant& avatar,
                                                        const AvatarTransformBindings& exposed, bool trim, vudarav::memory::Allocator& allocator)
{
    AnimationBindingRegistry* registry = GetAnimationBindingRegistry();
    dynamic_array<TransformPathEntry> entries(kMemTempAlloc);
    CollectTransformPaths(root, &avatar, kMatchSkeletonNames, entries);
    dynamic_array<int32_t> none(kMemTempAlloc);
    const uint32_t kept = trim ? TrimConstantTransformBindings(set, none, entries, &avatar, true) : uint32_t(set.m_TransformBindingCount);
    // Zero transform curves are allocated. The kept transform bindings live on only as value
    // slots, found through the node table that is filled further down.
    AnimatorGenericBindings* b = Allocate(0, uint32_t(set.m_FloatBindingCount), uint32_t(set.m_ReferenceBindingCount), exposed.exposedCount, allocator);
    b->allConstantsTrimmed = trim && kept == set.m_AnimatedTransformCount;
    // Scale flags: nodes of scale bindings, spread down the skeleton except through human bones.
    const vudarav::Skeleton* skeleton = avatar.m_AvatarSkeleton.IsNull() ? nullptr : avatar.m_AvatarSkeleton.Get();
    if (skeleton != nullptr && skeleton->m_Count > 0 && exposed.exposedCount > 0)
    {
        std::vector<uint8_t> marks(skeleton->m_Count, 0);
        // Goes through all bindings, not just the kept ones, so a scale that was trimmed still
        // marks its node.
        for (size_t i = 0; i < set.m_TransformBindingCount; ++i)
            if (KindOf(set.m_TransformBindings[i]) == kBindTransformScale)
                if (const int32_t node = FindSkeletonNode(&avatar, set.m_TransformBindings[i].path); node >= 0)
                    marks[size_t(node)] = 1;
        const bool humanFilter = avatar.IsHuman() && avatar.m_HumanSkeletonReverseIndexCount > 0;
        // One forward pass is enough only if each parent has a lower index than its children. With
        // a scale on node 2 and the chain 2, 3, 4, 5, where 4 is a human bone, node 3 is marked, 4
        // is cleared and 5 stays unmarked because its parent is. A scale binding on 5 itself would
        // keep its mark.
        for (uint32_t n = 1; n < skeleton->m_Count; ++n)
        {
            if (humanFilter && n < avatar.m_HumanSkeletonReverseIndexCount && avatar.m_HumanSkeletonReverseIndexArray[n] != -1)
                marks[n] = 0;
            else if (const int32_t parent = skeleton->m_Node[n].m_ParentId; parent >= 0 && marks[size_t(parent)] != 0)
                marks[n] = 1;
        }
        for (uint32_t i = 0; i < exposed.exposedCount; ++i)
        {
            const int32_t node = exposed.exposed[i].skeletonIndex;
            b->exposedScaleFlags[i] = node >= 0 && uint32_t(node) < skeleton->m_Count ? marks[size_t(node)] : 0;
        }
    }
    // Generic curves find their transform through the skeleton node of their path.
    auto entryOfNode = [&](uint32_t path) -> int32_t {
        const int32_t node = FindSkeletonNode(&avatar, path);
        for (size_t i = 0; i < entries.size(); ++i)
            if (entries[i].skeletonIndex == node)
                return int32_t(i);
        return -1;
    };
    for (uint32_t i = 0; i < b->floatCurveCount; ++i)
        if (const int32_t entry = entryOfNode(set.m_FloatBindings[i].path); entry >= 0 && registry != nullptr)
            registry->BindFloatCurve(set.m_FloatBindings[i], *entries[size_t(entry)].transform, b->floatCurves[i]);
    for (uint32_t i = 0; i < b->referenceCurveCount; ++i)
        if (const int32_t entry = entryOfNode(set.m_ReferenceBindings[i].path); entry >= 0 && registry != nullptr)
            registry->BindPPtrCurve(set.m_ReferenceBindings[i], *entries[size_t(entry)].transform, b->referenceCurves[i]);
    b->values = CreateBoundValues(set, uint32_t(set.m_TransformBindingCount) - kept, avatar, allocator);
    KindCounter slots;
    for (uint32_t i = 0; i < kept; ++i)
    {
        const uint32_t kind = KindOf(set.m_TransformBindings[i]);
        const int32_t index = slots.Next(kind);
        const int32_t node = FindSkeletonNode(&avatar, set.m_TransformBindings[i].path);
        if (node < 0 || b->values->nodeTable == nullptr || uint32_t(node) >= b->values->nodeCount)
            continue;
        NodeValueSlots& s = b->values->nodeTable[node];
        (kind == kBindTransformPosition ? s.position : kind == kBindTransformScale ? s.scale : s.rotation) = index;
    }
    WatchTargets(*b);
    // Defaults: the avatar's skeleton pose through the node table, then the generic curves.
    if (b->values->nodeTable != nullptr && !avatar.m_AvatarSkeletonPose.IsNull())
    {
        vudarav::ValueArray& values = *b->values->values;
        const vudarav::SkeletonPose& pose = *avatar.m_AvatarSkeletonPose;
        // The table and the pose may differ in length, so both bound the loop. A negative slot
        // means that no kept binding animates that channel of the node.
        for (uint32_t n = 0; n < b->values->nodeCount && n < pose.m_Count; ++n)
        {
            const NodeValueSlots& s = b->values->nodeTable[n];
            if (s.position >= 0 && uint32_t(s.position) < values.m_PositionCount)
                values.m_PositionValues[s.position] = pose.m_X[n].t;
            if (s.rotation >= 0 && uint32_t(s.rotation) < values.m_QuaternionCount)
                values.m_QuaternionValues[s.rotation] = pose.m_X[n].q;
            if (s.scale >= 0 && uint32_t(s.scale) < values.m_ScaleCount)
                values.m_ScaleValues[s.scale] = pose.m_X[n].s;
        }
    }
    CaptureGenericDefaults(*b);
    // Comes last here too, so that the kept constants replace the pose values.
    if (trim)
        ApplyConstantDefaults(set, kept, *b->values->values);
    return b;
}

void DestroyAnimatorGenericBindings(AnimatorGenericBindings* bindings, vudarav::memory::Allocator& allocator)
{
    if (bindings == nullptr)
        return;
    // The callbacks hold this pointer as user data, so they must be gone before the block is
    // freed. The pair of function and pointer has to match the one WatchTargets registered.
    auto unwatch = [&](BoundCurve* curves, uint32_t count) {
        for (uint32_t i = 0; i < count; ++i)
            if (Object* target = curves[i].targetObject)
                Object::RemoveEvent(target, &OnTargetEvent, bindings);
    };
    unwatch(bindings->transformCurves, bindings->transformCurveCount);
    unwatch(bindings->floatCurves, bindings->floatCurveCount);
    unwatch(bindings->referenceCurves, bindings->referenceCurveCount);
    // The values were allocated apart from the block but are reached through it, so they go before
    // the header is destroyed.
    DestroyBoundValues(bindings->values, allocator);
    // Placement new made the header, so its destructor is called by hand. The single Deallocate
    // then frees the curves and scale flags too, since Allocate put them in the same block.
    bindings->~AnimatorGenericBindings();
    allocator.Deallocate(bindings);
}
