// Transform as script code sees it: world and local placement through internal calls, the
// members derived from them (Euler angles, axis directions, translation and rotation in either
// space, rotation about a point, look-at), the parent and children by index and name, space
// conversions, and the child enumerator. Main thread.
#pragma once

#include "ScriptApi/Core/Component.h"
#include "ScriptApi/Math/Geometry.h"

namespace OrvexEngine
{
enum Space : int32_t
{
    World = 0,
    Self = 1,
};

struct Transform : Component
{
    Vector3 get_position();
    void set_position(Vector3 value);
    Vector3 get_localPosition();
    void set_localPosition(Vector3 value);
    Quaternion get_rotation();
    void set_rotation(Quaternion value);
    Quaternion get_localRotation();
    void set_localRotation(Quaternion value);
    Vector3 get_localScale();
    void set_localScale(Vector3 value);
    Vector3 get_eulerAngles() { return get_rotation().get_eulerAngles(); }
    void set_eulerAngles(Vector3 value) { set_rotation(Quaternion::Euler(value)); }
    Vector3 get_localEulerAngles() { return get_localRotation().get_eulerAngles(); }
    void set_localEulerAngles(Vector3 value) { set_localRotation(Quaternion::Euler(value)); }
    Vector3 get_right() { return get_rotation() * Vector3::get_right(); }
    void set_right(Vector3 value) { set_rotation(Quaternion::FromToRotation(Vector3::get_right(), value)); }
    Vector3 get_up() { return get_rotation() * Vector3::get_up(); }
    void set_up(Vector3 value) { set_rotation(Quaternion::FromToRotation(Vector3::get_up(), value)); }
    Vector3 get_forward() { return get_rotation() * Vector3::get_forward(); }
    void set_forward(Vector3 value) { set_rotation(Quaternion::LookRotation(value)); }
    Matrix4x4 get_worldToLocalMatrix();

    ScriptRef<Transform> get_parent() { return get_parentInternal(); }
    // Re-parents keeping the world placement; a RectTransform warns first (and still moves).
    void set_parent(Transform* value);
    ScriptRef<Transform> get_parentInternal();
    void set_parentInternal(Transform* value);
    void SetParent(Transform* parent) { SetParent(parent, true); }
    void SetParent(Transform* parent, bool worldPositionStays);

    void Translate(Vector3 translation) { Translate(translation, Self); }
    void Translate(Vector3 translation, Space relativeTo);
    void Rotate(Vector3 eulerAngles) { Rotate(eulerAngles, Self); }
    void Rotate(Vector3 eulerAngles, Space relativeTo);
    void RotateAround(Vector3 point, Vector3 axis, float angle);
    void RotateAroundInternal(Vector3 axis, float angle);
    void LookAt(Transform* target) { LookAt(target, Vector3::get_up()); }
    void LookAt(Transform* target, Vector3 worldUp);
    void LookAt(Vector3 worldPosition, Vector3 worldUp);
    void LookAt(Vector3 worldPosition);

    Vector3 TransformDirection(Vector3 direction);
    Vector3 TransformVector(Vector3 vector);
    Vector3 TransformPoint(Vector3 position);
    Vector3 InverseTransformPoint(Vector3 position);

    ScriptRef<Transform> get_root();
    int32_t get_childCount();
    void DetachChildren();
    void SetAsFirstSibling();
    void SetSiblingIndex(int32_t index);
    int32_t GetSiblingIndex();
    ScriptRef<Transform> Find(ScriptString* name);
    bool IsChildOf(Transform* parent);
    ScriptRef<Transform> GetChild(int32_t index);

    struct Enumerator;
    ScriptRef<Enumerator> GetEnumerator();
};

// Transform.Enumerator: the children of outer by index, the count read afresh on every step.
struct Transform::Enumerator : ScriptObject
{
    ScriptRef<Transform> outer;
    int32_t currentIndex;

    void Construct() { currentIndex = -1; }
    ScriptRef<ScriptObject> get_Current();
    bool MoveNext();
    void Reset() { currentIndex = -1; }
};

void RegisterTransformClasses(ScriptImage* engineImage);
} // namespace OrvexEngine
