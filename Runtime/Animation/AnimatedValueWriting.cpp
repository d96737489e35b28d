/*
 * Moves animated values between value arrays and the scene objects that bound curves point at. The
 * generic writers pair curves with values by position, write each one by its target type and
 * notify owners of changed fields. Transform writers use deferred setters, whose changes go out
 * only when DispatchAnimatedTransformChanges flushes them, so a caller must end a round of
 * transform writes with a flush; the two root writers do this themselves. The read functions take
 * the same bindings in the opposite direction.
 */
#include "Runtime/Animation/AnimatedValueWriting.h"

#include "Runtime/Animation/AnimationClipCurves.h"
#include "Runtime/Animation/AnimationValueConversions.h"
#include "Runtime/Animation/AvatarTransformBindings.h"
#include "Runtime/Mono/ScriptingBridge.h"
#include "Runtime/Objects/GameObject.h"
#include "Runtime/Transform/Transform.h"

namespace animatedvaluewriting_detail
{
// Both bounds are exclusive: 0.001f itself is false, and so is NaN, for which both comparisons
// fail.
bool AsBool(float value) { return value > 0.001f || value < -0.001f; }

// Tells each owner once that animation changed it: consecutive changed curves of one owner
// make one call, made when the next owner's change comes or at the end.
class ChangeNotifier
{
public:
    // Only neighbours are merged: changes to A, A, B, A notify A, then B, then A again. Curves of
    // one owner should therefore lie together.
    void Changed(Object* target)
    {
        if (target == m_Pending)
            return;
        Flush();
        m_Pending = target;
    }
    void Flush()
    {
        // Null means nothing is waiting, which is the case at the start and after a flush.
        if (m_Pending != nullptr)
            m_Pending->AwakeAfterLoad(kAwakeFromAnimation);
        m_Pending = nullptr;
    }

private:
    Object* m_Pending = nullptr;
};
} // namespace animatedvaluewriting_detail

using namespace animatedvaluewriting_detail;

// True means that a plain field changed and its owner still has to be told. The active flag and
// custom bindings answer false even after a write, so WriteGenericFloats sends no notice for them.
bool WriteBoundFloat(const BoundCurve& curve, float value)
{
    switch (curve.targetType)
    {
        case kBindUnbound:
            return false;
        case kBindFloat:
        {
            float& field = *static_cast<float*>(curve.targetPtr);
            // Exact comparison: a steady curve reports nothing after its first write, while NaN
            // differs from itself and reports a change each time.
            const bool changed = field != value;
            field = value;
            return changed;
        }
        case kBindFloatToBool:
        {
            // The flag is one byte and is stored as exactly 0 or 1. A value of 0.4 stores 1, and a
            // second 0.4 reports no change.
            uint8_t& field = *static_cast<uint8_t*>(curve.targetPtr);
            const uint8_t b = AsBool(value) ? 1 : 0;
            const bool changed = field != b;
            field = b;
            return changed;
        }
        case kBindGameObjectActive:
            // SetActive is called only when the state differs, so a curve that holds its value
            // does not activate the object again at every write.
            if (GameObject* go = static_cast<GameObject*>(curve.targetObject); go != nullptr && go->IsSelfActive() != AsBool(value))
                go->SetActive(AsBool(value));
            return false;
        default:
            if (curve.customBinding != nullptr)
                curve.customBinding->SetFloatValue(curve, value);
            return false;
    }
}

// Script fields are written here; any other bound type hands the instance ID to its custom binding
// and answers false, so no owner is notified for it.
bool WriteBoundReference(const BoundCurve& curve, int32_t instanceID)
{
    if (curve.targetType == kBindUnbound)
        return false;
    if (curve.targetType != kBindScriptObjectReference)
    {
        if (curve.customBinding != nullptr)
            curve.customBinding->SetPPtrValue(curve, instanceID);
        return false;
    }
    // An ID of 0, or one that resolves to no object, writes null into the field.
    Object* object = instanceID != 0 ? PPtr<Object>::Dereference(instanceID) : nullptr;
    ScriptObject* wrapper = object != nullptr ? GetOrCreateScriptingWrapper(object) : nullptr;
    ScriptObject*& field = *static_cast<ScriptObject**>(curve.targetPtr);
    // Leaving here on an equal wrapper also leaves the reference counts alone.
    if (field == wrapper)
        return false;
    // The field holds one strong reference of its own.
    if (wrapper != nullptr)
        wrapper->Retain();
    // The old wrapper is released only after the field holds the new one, so the field never
    // points at a wrapper it has given up.
    ScriptObject* old = field;
    field = wrapper;
    if (old != nullptr)
        old->Release();
    return true;
}

// The counterpart of WriteBoundFloat. Flags come back as 1 or 0, so a bool written from 0.4 reads
// as 1. Unbound curves and types without a custom binding read as 0.
float ReadBoundFloat(const BoundCurve& curve)
{
    switch (curve.targetType)
    {
        case kBindUnbound:
            return 0.0f;
        case kBindFloat:
            return *static_cast<const float*>(curve.targetPtr);
        case kBindFloatToBool:
            return *static_cast<const uint8_t*>(curve.targetPtr) != 0 ? 1.0f : 0.0f;
        case kBindGameObjectActive:
        {
            const GameObject* go = static_cast<const GameObject*>(curve.targetObject);
            return go != nullptr && go->IsSelfActive() ? 1.0f : 0.0f;
        }
        default:
            return curve.customBinding != nullptr ? curve.customBinding->GetFloatValue(curve) : 0.0f;
    }
}

int32_t ReadBoundReference(const BoundCurve& curve)
{
    if (curve.targetType == kBindScriptObjectReference)
        return GetInstanceIDOfWrapper(*static_cast<ScriptObject* const*>(curve.targetPtr));
    if (curve.targetType == kBindUnbound || curve.customBinding == nullptr)
        return 0;
    return curve.customBinding->GetPPtrValue(curve);
}

void WriteGenericFloats(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values)
{
    ChangeNotifier notifier;
    // Curve i takes value i; the shorter of the two sides ends the walk, so surplus curves keep
    // what they have.
    for (uint32_t i = 0; i < bindings.floatCurveCount && i < values.m_FloatCount; ++i)
    {
        const BoundCurve& curve = bindings.floatCurves[i];
        if (curve.targetType != kBindUnbound && WriteBoundFloat(curve, values.m_FloatValues[i]))
            notifier.Changed(curve.targetObject);
    }
    notifier.Flush();
}

// Works as WriteGenericFloats does, with the integer values taken as instance IDs.
void WriteGenericReferences(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values)
{
    ChangeNotifier notifier;
    for (uint32_t i = 0; i < bindings.referenceCurveCount && i < values.m_IntCount; ++i)
    {
        const BoundCurve& curve = bindings.referenceCurves[i];
        if (curve.targetType != kBindUnbound && WriteBoundReference(curve, values.m_IntValues[i]))
            notifier.Changed(curve.targetObject);
    }
    notifier.Flush();
}

namespace animatedvaluewriting_detail
{
// The index counts within the curve's own kind. A curve whose index lies past the value array
// leaves the transform as it is; types other than position and scale are written as rotations,
// just as NextIndex counts them.
void WriteTransformCurve(const BoundCurve& curve, uint32_t index, const vudarav::ValueArray& values)
{
    Transform* t = static_cast<Transform*>(curve.targetObject);
    switch (curve.targetType)
    {
        case kBindTransformPosition:
            if (index < values.m_PositionCount)
                t->SetLocalPositionDeferred(ToVector3(values.m_PositionValues[index]));
            break;
        case kBindTransformScale:
            if (index < values.m_ScaleCount)
                t->SetLocalScaleDeferred(ToVector3(values.m_ScaleValues[index]));
            break;
        default:
            if (index < values.m_QuaternionCount)
                t->SetLocalRotationDeferred(ToQuaternion(values.m_QuaternionValues[index]));
            break;
    }
}

// The counters stand in the order position, rotation, scale. Curves of the kinds position,
// rotation, position, scale get the indices 0, 0, 1, 0.
uint32_t NextIndex(int32_t kind, uint32_t (&counts)[3])
{
    return kind == kBindTransformPosition ? counts[0]++ : kind == kBindTransformScale ? counts[2]++ : counts[1]++;
}
} // namespace animatedvaluewriting_detail

void WriteTransformCurves(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values, const Transform* skip)
{
    uint32_t counts[3] = { 0, 0, 0 };
    for (uint32_t i = 0; i < bindings.transformCurveCount; ++i)
    {
        const BoundCurve& curve = bindings.transformCurves[i];
        // Taken before the skip test, because a skipped or unbound curve still uses up its value.
        // If the first of two position curves is skipped, the second must still read value 1.
        const uint32_t index = NextIndex(curve.targetType, counts);
        if (curve.targetObject != nullptr && curve.targetObject != skip)
            WriteTransformCurve(curve, index, values);
    }
}

namespace animatedvaluewriting_detail
{
// The root's values at their slots (-1: not animated): position and rotation only while root
// motion is off, the scale always; then the root's changes go out.
void WriteRootSlots(const vudarav::SkeletonTQSMap& slots, const vudarav::ValueArray& values, Transform& root, bool rootMotion, bool dispatch)
{
    if (!rootMotion && slots.position != -1 && uint32_t(slots.position) < values.m_PositionCount)
        root.SetLocalPositionDeferred(ToVector3(values.m_PositionValues[slots.position]));
    if (!rootMotion && slots.rotation != -1 && uint32_t(slots.rotation) < values.m_QuaternionCount)
        root.SetLocalRotationDeferred(ToQuaternion(values.m_QuaternionValues[slots.rotation]));
    if (slots.scale != -1 && uint32_t(slots.scale) < values.m_ScaleCount)
        root.SetLocalScaleDeferred(ToVector3(values.m_ScaleValues[slots.scale]));
    // Runs even when no slot was written, so changes deferred earlier under this root can go out
    // here.
    DispatchAnimatedTransformChanges(root, dispatch);
}
} // namespace animatedvaluewriting_detail

void WriteRootTransform(const AnimatorGenericBindings& bindings, const vudarav::ValueArray& values, Transform& root, bool rootMotion,
                        bool dispatch)
{
    vudarav::SkeletonTQSMap slots;
    slots.position = bindings.rootPositionIndex;
    slots.rotation = bindings.rootRotationIndex;
    slots.scale = bindings.rootScaleIndex;
    WriteRootSlots(slots, values, root, rootMotion, dispatch);
}

void WriteSkeletonRootTransform(const AnimatorGenericBindings& bindings, const vudarav::AvatarConstant& avatar, const vudarav::ValueArray& values,
                                Transform& root, bool rootMotion, bool dispatch)
{
    const AnimatorBoundValues* bound = bindings.values;
    const int32_t node = FindSkeletonNode(&avatar, 0);
    vudarav::SkeletonTQSMap slots;
    // Without a table or a matching node the slots keep their default-constructed values.
    if (bound != nullptr && bound->nodeTable != nullptr && node >= 0 && uint32_t(node) < bound->nodeCount)
        slots = bound->nodeTable[node];
    WriteRootSlots(slots, values, root, rootMotion, dispatch);
}

// With scaleOnly just the scale counts, the one root value that is still written while root motion
// is on.
bool HasRootCurves(const AnimatorGenericBindings& bindings, bool scaleOnly)
{
    if (scaleOnly)
        return bindings.rootScaleIndex != -1;
    return bindings.rootPositionIndex != -1 || bindings.rootRotationIndex != -1 || bindings.rootScaleIndex != -1;
}

// Nodes and transforms share their index; firstNode lets a caller leave out the leading ones.
// Nodes without a transform are passed over, and the pose's scale is not written.
void WriteSkeletonPose(const AvatarTransformBindings& bindings, const vudarav::SkeletonPose& pose, uint32_t firstNode)
{
    for (uint32_t i = firstNode; i < bindings.nodeCount && i < pose.m_Count; ++i)
        if (Transform* t = bindings.nodeTransforms[i])
        {
            t->SetLocalPositionDeferred(ToVector3(pose.m_X[i].t));
            t->SetLocalRotationDeferred(ToQuaternion(pose.m_X[i].q));
        }
}

// The flush happens either way; the parameter only chooses the flags it gets.
void DispatchAnimatedTransformChanges(Transform& transform, bool dispatch) { transform.FlushDeferredChanges(dispatch ? 0x40u : 0u); }
