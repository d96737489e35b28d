/*
 * The script-side Transform: most members pass straight to the engine through internal calls named
 * by their full managed signature. Translate, Rotate and RotateAround instead compute a new
 * position or rotation here from the current one and write it back through the setters. A small
 * enumerator walks the children by index, so scripts can loop over a transform. Registration ties
 * both classes, and the enumerator's members, to their managed names.
 */
#include "ScriptApi/Core/Transform.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Input/RectTransform.h"

namespace OrvexEngine
{
namespace transform_detail
{
// Pi / 180, for RotateAround, whose angle comes in degrees while its internal call is given
// radians.
constexpr float kTransformDegToRad = 0.017453292f;
const char* const kRectTransformParentWarning =
    "Parent of RectTransform is being set with parent property. Consider using the SetParent method instead, with the "
    "worldPositionStays argument set to false. This will retain local orientation and scale rather than world orientation "
    "and scale, which can prevent common UI scaling issues.";

using Convert = void(ScriptObject*, const Vector3*, Vector3*);
} // namespace transform_detail

using namespace transform_detail;

// The text identifies the engine function, so it must match the registered signature character for
// character. The & in it shows that the struct is passed by reference, though this member returns
// it by value.
Vector3 Transform::get_position() { return GetByReference<"OrvexEngine.Transform::INTERNAL_get_position(OrvexEngine.Vector3&)", Vector3>(this); }

void Transform::set_position(Vector3 value) { SetByReference<"OrvexEngine.Transform::INTERNAL_set_position(OrvexEngine.Vector3&)">(this, value); }

Vector3 Transform::get_localPosition()
{
    return GetByReference<"OrvexEngine.Transform::INTERNAL_get_localPosition(OrvexEngine.Vector3&)", Vector3>(this);
}

void Transform::set_localPosition(Vector3 value)
{
    SetByReference<"OrvexEngine.Transform::INTERNAL_set_localPosition(OrvexEngine.Vector3&)">(this, value);
}

Quaternion Transform::get_rotation()
{
    return GetByReference<"OrvexEngine.Transform::INTERNAL_get_rotation(OrvexEngine.Quaternion&)", Quaternion>(this);
}

void Transform::set_rotation(Quaternion value)
{
    SetByReference<"OrvexEngine.Transform::INTERNAL_set_rotation(OrvexEngine.Quaternion&)">(this, value);
}

Quaternion Transform::get_localRotation()
{
    return GetByReference<"OrvexEngine.Transform::INTERNAL_get_localRotation(OrvexEngine.Quaternion&)", Quaternion>(this);
}

void Transform::set_localRotation(Quaternion value)
{
    SetByReference<"OrvexEngine.Transform::INTERNAL_set_localRotation(OrvexEngine.Quaternion&)">(this, value);
}

Vector3 Transform::get_localScale() { return GetByReference<"OrvexEngine.Transform::INTERNAL_get_localScale(OrvexEngine.Vector3&)", Vector3>(this); }

void Transform::set_localScale(Vector3 value) { SetByReference<"OrvexEngine.Transform::INTERNAL_set_localScale(OrvexEngine.Vector3&)">(this, value); }

Matrix4x4 Transform::get_worldToLocalMatrix()
{
    return GetByReference<"OrvexEngine.Transform::INTERNAL_get_worldToLocalMatrix(OrvexEngine.Matrix4x4&)", Matrix4x4>(this);
}

void Transform::set_parent(Transform* value)
{
    // Compares the exact class, so a class derived from RectTransform gives no warning. The
    // warning doesn't stop the change; the parent is set either way. SetParent and
    // set_parentInternal skip this check.
    if (m_Class == ScriptClassOf<RectTransform>())
        Debug::LogWarning(ScriptStringNew(kRectTransformParentWarning).Get(), this);
    set_parentInternal(value);
}

ScriptRef<Transform> Transform::get_parentInternal()
{
    return AdoptResult<Transform>(ORVEX_ICALL("OrvexEngine.Transform::get_parentInternal()", ScriptObject*(ScriptObject*))(this));
}

void Transform::set_parentInternal(Transform* value)
{
    ORVEX_ICALL("OrvexEngine.Transform::set_parentInternal(OrvexEngine.Transform)", void(ScriptObject*, ScriptObject*))(this, value);
}

void Transform::SetParent(Transform* parent, bool worldPositionStays)
{
    // The boolean crosses the call as a 32-bit 0 or 1, matching the int32_t in the function type;
    // IsChildOf reads its answer back the same way.
    ORVEX_ICALL("OrvexEngine.Transform::SetParent(OrvexEngine.Transform,System.Boolean)", void(ScriptObject*, ScriptObject*, int32_t))(
        this, parent, worldPositionStays ? 1 : 0);
}

// Both branches end in a world position. Any value other than World has the translation turned
// from the transform's own axes into world axes before it is added.
void Transform::Translate(Vector3 translation, Space relativeTo)
{
    Vector3 position = get_position();
    if (relativeTo != World)
        position = position + TransformDirection(translation);
    else
        position = position + translation;
    set_position(position);
}

void Transform::Rotate(Vector3 eulerAngles, Space relativeTo)
{
    const Quaternion rotation = Quaternion::Euler(eulerAngles);
    // Multiplying on the right applies the turn about the transform's own axes; swapping the
    // factors would turn it about the parent's axes instead.
    if (relativeTo == Self)
        set_localRotation(get_localRotation() * rotation);
    else
    {
        // The rotation is read through the internal call for each use.
        const Quaternion current = get_rotation();
        const Quaternion inverse = Quaternion::Inverse(get_rotation());
        // With q as the current rotation and r as the turn, q * (q⁻¹ * r * q) comes to r * q, a
        // turn about the world axes placed in front of the existing rotation.
        set_rotation(current * (inverse * rotation * get_rotation()));
    }
}

// Moves the transform along a circle around the point, then turns it by the same angle, so it
// keeps the same side towards the point.
void Transform::RotateAround(Vector3 point, Vector3 axis, float angle)
{
    Vector3 position = get_position();
    const Quaternion rotation = Quaternion::AngleAxis(angle, axis);
    // Rotates the offset from the point, not the position itself. For the point (1,0,0), the
    // position (3,0,0) and 180 degrees about the y axis, the offset (2,0,0) becomes (-2,0,0) and
    // the new position is (-1,0,0).
    position = point + rotation * (position - point);
    set_position(position);
    // AngleAxis above took degrees, but this call takes radians: 90 becomes about 1.5708. Passing
    // the angle unconverted would turn the object far too much.
    RotateAroundInternal(axis, angle * kTransformDegToRad);
}

void Transform::RotateAroundInternal(Vector3 axis, float angle)
{
    // Passes the address of the by-value parameter, which is valid just for the duration of the
    // call.
    ORVEX_ICALL("OrvexEngine.Transform::INTERNAL_CALL_RotateAroundInternal(OrvexEngine.Transform,OrvexEngine.Vector3&,System.Single)",
                void(ScriptObject*, const Vector3*, float))(this, &axis, angle);
}

void Transform::LookAt(Transform* target, Vector3 worldUp)
{
    // A target that converts to false leaves the rotation untouched; without the test, a null
    // target would be dereferenced for its position.
    if (op_Implicit(target))
        LookAt(target->get_position(), worldUp);
}

void Transform::LookAt(Vector3 worldPosition, Vector3 worldUp)
{
    ORVEX_ICALL("OrvexEngine.Transform::INTERNAL_CALL_LookAt(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
                void(ScriptObject*, const Vector3*, const Vector3*))(this, &worldPosition, &worldUp);
}

void Transform::LookAt(Vector3 worldPosition)
{
    LookAt(worldPosition, Vector3::get_up());
}

Vector3 Transform::TransformDirection(Vector3 direction)
{
    // Filled in by the engine through the last pointer. The input has its own variable, so the two
    // never overlap; the other conversions below work the same way.
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Transform::INTERNAL_CALL_TransformDirection(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
                Convert)(this, &direction, &result);
    return result;
}

Vector3 Transform::TransformVector(Vector3 vector)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Transform::INTERNAL_CALL_TransformVector(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
                Convert)(this, &vector, &result);
    return result;
}

Vector3 Transform::TransformPoint(Vector3 position)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Transform::INTERNAL_CALL_TransformPoint(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
                Convert)(this, &position, &result);
    return result;
}

Vector3 Transform::InverseTransformPoint(Vector3 position)
{
    Vector3 result;
    ORVEX_ICALL("OrvexEngine.Transform::INTERNAL_CALL_InverseTransformPoint(OrvexEngine.Transform,OrvexEngine.Vector3&,OrvexEngine.Vector3&)",
                Convert)(this, &position, &result);
    return result;
}

ScriptRef<Transform> Transform::get_root()
{
    return AdoptResult<Transform>(ORVEX_ICALL("OrvexEngine.Transform::get_root()", ScriptObject*(ScriptObject*))(this));
}

int32_t Transform::get_childCount()
{
    return ORVEX_ICALL("OrvexEngine.Transform::get_childCount()", int32_t(ScriptObject*))(this);
}

void Transform::DetachChildren()
{
    ORVEX_ICALL("OrvexEngine.Transform::DetachChildren()", void(ScriptObject*))(this);
}

void Transform::SetAsFirstSibling()
{
    ORVEX_ICALL("OrvexEngine.Transform::SetAsFirstSibling()", void(ScriptObject*))(this);
}

void Transform::SetSiblingIndex(int32_t index)
{
    ORVEX_ICALL("OrvexEngine.Transform::SetSiblingIndex(System.Int32)", void(ScriptObject*, int32_t))(this, index);
}

int32_t Transform::GetSiblingIndex()
{
    return ORVEX_ICALL("OrvexEngine.Transform::GetSiblingIndex()", int32_t(ScriptObject*))(this);
}

ScriptRef<Transform> Transform::Find(ScriptString* name)
{
    return AdoptResult<Transform>(ORVEX_ICALL("OrvexEngine.Transform::Find(System.String)", ScriptObject*(ScriptObject*, ScriptString*))(this, name));
}

bool Transform::IsChildOf(Transform* parent)
{
    return ORVEX_ICALL("OrvexEngine.Transform::IsChildOf(OrvexEngine.Transform)", int32_t(ScriptObject*, ScriptObject*))(this, parent) != 0;
}

ScriptRef<Transform> Transform::GetChild(int32_t index)
{
    return AdoptResult<Transform>(ORVEX_ICALL("OrvexEngine.Transform::GetChild(System.Int32)", ScriptObject*(ScriptObject*, int32_t))(this, index));
}

// The enumerator holds a reference to the transform, so the transform object outlives the loop
// even if nothing else refers to it. Starting at -1 makes the first MoveNext land on child 0.
ScriptRef<Transform::Enumerator> Transform::GetEnumerator()
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<Enumerator>());
    ScriptRef<Enumerator> enumerator(static_cast<Enumerator*>(object.Get()));
    enumerator->outer = ScriptRef<Transform>(this);
    enumerator->currentIndex = -1;
    return enumerator;
}

// Meaningful only after a MoveNext that returned true: before the first one the index is -1, and
// after the last one it equals the child count. The child is fetched anew on each read.
ScriptRef<ScriptObject> Transform::Enumerator::get_Current()
{
    return ScriptRef<ScriptObject>(outer->GetChild(currentIndex).Get());
}

bool Transform::Enumerator::MoveNext()
{
    // The count is read at each step, so children added during the loop are visited as well. With
    // two children the results are true, true, false. The index goes up even when the answer is
    // false.
    const int32_t count = outer->get_childCount();
    return ++currentIndex < count;
}

// Transform comes first because the enumerator is nested in it and its outer field has that type.
// Component is read as the parent class, so it needs to be registered before this runs.
void RegisterTransformClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    ScriptClass* transform = RegisterScriptClassOf<Transform>(image, "OrvexEngine", "Transform", ScriptClassOf<Component>());
    // Added only while the list is empty, so registering again doesn't repeat the interface. It is
    // what lets script code use foreach on a transform.
    if (transform->interfaces.empty())
        transform->interfaces.push_back(c.ienumerable);
    ScriptClass* enumerator = RegisterScriptClassOf<Transform::Enumerator>(image, "OrvexEngine", "Enumerator", nullptr, transform);
    if (enumerator->interfaces.empty())
        enumerator->interfaces.push_back(c.ienumerator);
    EnsureScriptField(enumerator, "outer", ScriptTypeOf(transform), kScriptFieldPrivate, 16);
    EnsureScriptField(enumerator, "currentIndex", ScriptTypeOf(c.int32), kScriptFieldPrivate, 24);
    // The names are those of the managed IEnumerator members, which is how a foreach loop reaches
    // the native functions.
    EnsureScriptMethod<&Transform::Enumerator::Construct>(enumerator, ".ctor", 0);
    EnsureScriptMethod<&Transform::Enumerator::MoveNext>(enumerator, "MoveNext", 0);
    EnsureScriptMethod<&Transform::Enumerator::get_Current>(enumerator, "get_Current", 0);
    EnsureScriptMethod<&Transform::Enumerator::Reset>(enumerator, "Reset", 0);
}
} // namespace OrvexEngine
