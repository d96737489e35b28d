// OrvexEngine.Transform: placement, parenting, child and sibling access, look-at, path lookup.
#include "Runtime/Bindings/EngineBindings.h"

#include "Runtime/Bindings/BindingsCommon.h"
#include "Runtime/Math/Matrix3x3.h"
#include "Runtime/Math/Matrix4x4.h"
#include "Runtime/Transform/Transform.h"
#include "Runtime/Transform/TransformTreeEditing.h"

#include <cmath>

namespace transform_bindings
{
// Raises for a null or destroyed transform, so the functions below use the result without testing
// it.
Transform* Self(ScriptObject* self)
{
    return RequireNative<Transform>(self);
}

// Vectors, quaternions and matrices cross by pointer in both directions. If the receiver is
// refused, the exception comes before the assignment and out keeps its old contents.
void get_position(ScriptObject* self, Vector3f* out) { *out = Self(self)->GetPosition(); }
void set_position(ScriptObject* self, const Vector3f* value) { Self(self)->SetPosition(*value); }
void get_localPosition(ScriptObject* self, Vector3f* out) { *out = Self(self)->GetLocalPosition(); }
void set_localPosition(ScriptObject* self, const Vector3f* value) { Self(self)->SetLocalPosition(*value); }
void get_rotation(ScriptObject* self, Quaternionf* out) { *out = Self(self)->GetRotation(); }
void set_rotation(ScriptObject* self, const Quaternionf* value) { Self(self)->SetRotation(*value); }
void get_localRotation(ScriptObject* self, Quaternionf* out) { *out = Self(self)->GetLocalRotation(); }
void set_localRotation(ScriptObject* self, const Quaternionf* value) { Self(self)->SetLocalRotation(*value); }
void get_localScale(ScriptObject* self, Vector3f* out) { *out = Self(self)->GetLocalScale(); }
void set_localScale(ScriptObject* self, const Vector3f* value) { Self(self)->SetLocalScale(*value); }
// Can only be read: the matrix follows from the placement, which has its own setters.
void get_worldToLocalMatrix(ScriptObject* self, Matrix4x4f* out) { *out = Self(self)->GetWorldToLocalMatrix(); }

ScriptObject* get_parentInternal(ScriptObject* self)
{
    // A root has no parent, and the script then gets null.
    return ReturnObject(Self(self)->GetParent());
}

// A null or destroyed parent makes the transform a root.
void set_parentInternal(ScriptObject* self, ScriptObject* parent)
{
    Transform* transform = Self(self);
    // Only the parent is optional; the transform itself has to be live. The world placement is
    // kept, so the local values change to fit the new parent.
    transform->SetParent(OptionalNative<Transform>(parent), kSetParentWorldPositionStays);
}

void SetParentCall(ScriptObject* self, ScriptObject* parent, int32_t worldPositionStays)
{
    Transform* transform = Self(self);
    // An example with a root at (1, 0, 0) and a new parent at (5, 0, 0), neither rotated nor
    // scaled: with the flag set it stays at (1, 0, 0) in the world and its local position becomes
    // (-4, 0, 0). Without it the local position stays (1, 0, 0) and the world position becomes (6,
    // 0, 0).
    transform->SetParent(OptionalNative<Transform>(parent), ArgBool(worldPositionStays) ? kSetParentWorldPositionStays : kSetParentLocalValues);
}

void RotateAroundInternal(ScriptObject* self, const Vector3f* axis, float angle)
{
    // The angle is passed on in the unit the script side sends; nothing is converted here.
    Self(self)->RotateAround(*axis, angle);
}

// Turns the transform's forward axis (+Z) to the target. The up vector settles the roll where it
// can; where it cannot, a plain rotation from +Z to the target is used.
void LookAt(ScriptObject* self, const Vector3f* worldPosition, const Vector3f* worldUp)
{
    Transform* transform = Self(self);
    const Vector3f forward = *worldPosition - transform->GetPosition();
    Quaternionf rotation = Quaternionf::Identity();
    // Fails when direction and up give no unique rotation, as when they are parallel. From (0, 0,
    // 0) to (0, 5, 0) with up (0, 1, 0), the fallback takes length 5 and turns +Z onto (0, 1, 0).
    if (!LookRotationToQuaternion(forward, *worldUp, rotation))
    {
        const float length = Magnitude(forward);
        // Written as a negated comparison so that a NaN length also returns here, instead of
        // reaching the division and the rotation.
        if (!(length > 0.00001f))
            return; // looking at its own position: nothing to turn to
        Matrix3x3f m;
        // Both directions have to be unit length, hence the division; the check above keeps it
        // away from zero. The up vector plays no part in this branch.
        FromToRotation(Vector3f(0.0f, 0.0f, 1.0f), forward / length, m);
        Matrix3x3ToQuaternion(m, rotation);
    }
    transform->SetRotation(rotation);
}

void TransformDirection(ScriptObject* self, const Vector3f* v, Vector3f* out) { *out = Self(self)->TransformDirection(*v); }
void TransformVector(ScriptObject* self, const Vector3f* v, Vector3f* out) { *out = Self(self)->TransformVector(*v); }
void TransformPoint(ScriptObject* self, const Vector3f* v, Vector3f* out) { *out = Self(self)->TransformPoint(*v); }
void InverseTransformPoint(ScriptObject* self, const Vector3f* v, Vector3f* out) { *out = Self(self)->InverseTransformPoint(*v); }

ScriptObject* get_root(ScriptObject* self)
{
    return ReturnObject(Self(self)->GetRoot());
}

int32_t get_childCount(ScriptObject* self)
{
    // The count is a size_t inside the engine and is narrowed to the script's int.
    return int32_t(Self(self)->GetChildrenCount());
}

// A child the engine refuses to detach would be first again on every pass: stop there.
void DetachChildren(ScriptObject* self)
{
    Transform* transform = Self(self);
    // The count is read again on each pass because detaching shortens the list. With children A, B
    // and C, index 0 is A, then B, then C; an index that counted upwards would skip B.
    while (transform->GetChildrenCount() != 0)
    {
        Transform& first = transform->GetChild(0);
        first.SetParent(nullptr, kSetParentWorldPositionStays);
        // The count is tested first because GetChild(0) needs at least one child. The addresses
        // are compared to see whether the same child is still in front.
        if (transform->GetChildrenCount() != 0 && &transform->GetChild(0) == &first)
            break;
    }
}

void SetAsFirstSibling(ScriptObject* self) { Self(self)->SetSiblingIndex(0); }
// The index goes to the transform as given; unlike GetChild, nothing is raised here.
void SetSiblingIndexCall(ScriptObject* self, int32_t index) { Self(self)->SetSiblingIndex(index); }
int32_t GetSiblingIndexCall(ScriptObject* self) { return Self(self)->GetSiblingIndex(); }

ScriptObject* Find(ScriptObject* self, ScriptString* name)
{
    Transform* transform = Self(self);
    // The converted string is a temporary that lives to the end of this statement, so the pointer
    // from c_str() stays valid for the whole search. The receiver is resolved before the name is
    // converted, so a null receiver raises first.
    return ReturnObject(FindByPath(*transform, ScriptingStringToCore(name).c_str(), false));
}

int32_t IsChildOfCall(ScriptObject* self, ScriptObject* parent)
{
    Transform* transform = Self(self);
    // Here the other transform is required: a null or destroyed parent raises and does not answer
    // false, unlike the parent setters, which accept null.
    Transform* candidate = RequireNative<Transform>(parent);
    return ReturnBool(IsChildOf(*transform, *candidate));
}

ScriptObject* GetChild(ScriptObject* self, int32_t index)
{
    Transform* transform = Self(self);
    // With three children, 0 to 2 pass, while 3 and -1 raise. The sign is tested before the cast,
    // since a negative index turns into a huge size_t. The raise has to leave the function, as
    // GetChild below is given the index unchecked.
    if (index < 0 || size_t(index) >= transform->GetChildrenCount())
        RaiseOrvexException("Transform child out of bounds");
    return ReturnObject(&transform->GetChild(size_t(index)));
}
} // namespace transform_bindings

void RegisterTransformBindings()
{
    using namespace transform_bindings;
    // The entries with the INTERNAL_ prefix are those that pass structs by pointer. Functions
    // ending in Call are registered without that ending, so IsChildOfCall serves the script's
    // IsChildOf while the engine function of that name stays callable here.
    static const BindingEntry entries[] = {
        BINDING("OrvexEngine.Transform::INTERNAL_get_position", get_position),
        BINDING("OrvexEngine.Transform::INTERNAL_set_position", set_position),
        BINDING("OrvexEngine.Transform::INTERNAL_get_localPosition", get_localPosition),
        BINDING("OrvexEngine.Transform::INTERNAL_set_localPosition", set_localPosition),
        BINDING("OrvexEngine.Transform::INTERNAL_get_rotation", get_rotation),
        BINDING("OrvexEngine.Transform::INTERNAL_set_rotation", set_rotation),
        BINDING("OrvexEngine.Transform::INTERNAL_get_localRotation", get_localRotation),
        BINDING("OrvexEngine.Transform::INTERNAL_set_localRotation", set_localRotation),
        BINDING("OrvexEngine.Transform::INTERNAL_get_localScale", get_localScale),
        BINDING("OrvexEngine.Transform::INTERNAL_set_localScale", set_localScale),
        BINDING("OrvexEngine.Transform::get_parentInternal", get_parentInternal),
        BINDING("OrvexEngine.Transform::set_parentInternal", set_parentInternal),
        BINDING("OrvexEngine.Transform::SetParent", SetParentCall),
        BINDING("OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix", get_worldToLocalMatrix),
        BINDING("OrvexEngine.Transform::INTERNAL_CALL_RotateAroundInternal", RotateAroundInternal),
        BINDING("OrvexEngine.Transform::INTERNAL_CALL_LookAt", LookAt),
        BINDING("OrvexEngine.Transform::INTERNAL_CALL_TransformDirection", TransformDirection),
        BINDING("OrvexEngine.Transform::INTERNAL_CALL_TransformVector", TransformVector),
        BINDING("OrvexEngine.Transform::INTERNAL_CALL_TransformPoint", TransformPoint),
        BINDING("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint", InverseTransformPoint),
        BINDING("OrvexEngine.Transform::get_root", get_root),
        BINDING("OrvexEngine.Transform::get_childCount", get_childCount),
        BINDING("OrvexEngine.Transform::DetachChildren", DetachChildren),
        BINDING("OrvexEngine.Transform::SetAsFirstSibling", SetAsFirstSibling),
        BINDING("OrvexEngine.Transform::SetSiblingIndex", SetSiblingIndexCall),
        BINDING("OrvexEngine.Transform::GetSiblingIndex", GetSiblingIndexCall),
        BINDING("OrvexEngine.Transform::Find", Find),
        BINDING("OrvexEngine.Transform::IsChildOf", IsChildOfCall),
        BINDING("OrvexEngine.Transform::GetChild", GetChild),
    };
    RegisterBindingTable(entries);
}
