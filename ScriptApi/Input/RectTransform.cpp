/*
 * Implements layout rectangles on top of engine calls: anchors, anchored position, size delta and
 * pivot live in the engine, while offsets, insets, corners and sizes under the current anchors are
 * computed here from them. The derived setters are chains of reads and writes in which later reads
 * see earlier writes, so their order matters. Shared state is the reapply callback, replaced by
 * compare-and-swap, its delegate class, and the utility's corner array, built on first use.
 * RectOffset wraps an engine pointer that it either cleans up itself or borrows from a style.
 * Registration must come before reapply delegates are created or added.
 */
#include "ScriptApi/Input/RectTransform.h"

#include "ScriptApi/Core/InternalCall.h"
#include "ScriptApi/Core/Logging.h"
#include "ScriptApi/Core/ScriptText.h"
#include "ScriptApi/Math/Mathf.h"
#include "ScriptApi/Rendering/Camera.h"
#include "ScriptApi/Rendering/Canvas.h"

#include <atomic>

namespace OrvexEngine
{
namespace recttransform_detail
{

// Owns one reference to the combined listener delegate, or is null without listeners. Changes go
// through ReplaceReapplyCallback, which keeps that count right.
std::atomic<ScriptDelegate*> s_ReapplyDrivenProperties{ nullptr };
// Null until RegisterRectTransformClasses sets it; before that, CheckReapplyType rejects any
// non-null delegate.
ScriptClass* s_ReapplyClass = nullptr;

// Does no bounds check, so callers test the array with HasFourCorners first.
Vector3* CornerAt(ScriptArray* corners, size_t i)
{
    return reinterpret_cast<Vector3*>(corners->Elements()) + i;
}

// Longer arrays pass too; the corner methods then touch only their first four elements.
bool HasFourCorners(ScriptArray* corners) { return corners != nullptr && ScriptArrayLength(corners) >= 4; }

// Replaces the static callback with what the step makes of it: compare-and-swap, again on a race.
template<class Step>
void ReplaceReapplyCallback(Step step)
{
    for (;;)
    {
        ScriptDelegate* current = s_ReapplyDrivenProperties.load();
        // The step may run several times, once per attempt, so it must only build a new delegate
        // from the given one and have no other effect.
        ScriptRef<ScriptDelegate> next = step(current);
        ScriptDelegate* proposed = next.Get();
        // Succeeds only if the static still holds the delegate the step started from. If another
        // thread stored a different one meanwhile, this result is dropped by its ScriptRef and the
        // loop starts again from the new value, so neither change is lost.
        if (s_ReapplyDrivenProperties.compare_exchange_strong(current, proposed))
        {
            // The static now owns the reference that next held; without Detach, the destructor
            // would release it while the static still points there. The reference to the replaced
            // delegate is given up below.
            next.Detach();
            if (current != nullptr)
                current->Release();
            return;
        }
    }
}

// Null passes, so adding or removing null raises no cast error. Other values must have exactly the
// registered class.
void CheckReapplyType(ScriptDelegate* value)
{
    if (value != nullptr && value->m_Class != s_ReapplyClass)
        RaiseInvalidCast(value->m_Class, s_ReapplyClass);
}
} // namespace recttransform_detail

using namespace recttransform_detail;

// ---- RectTransform ----------------------------------------------------------------------------------

Rect RectTransform::get_rect() { return GetByReference<"OrvexEngine.RectTransform::INTERNAL_get_rect(OrvexEngine.Rect&)", Rect>(this); }

Vector2 RectTransform::get_anchorMin()
{
    return GetByReference<"OrvexEngine.RectTransform::INTERNAL_get_anchorMin(OrvexEngine.Vector2&)", Vector2>(this);
}

void RectTransform::set_anchorMin(Vector2 value)
{
    SetByReference<"OrvexEngine.RectTransform::INTERNAL_set_anchorMin(OrvexEngine.Vector2&)">(this, value);
}

Vector2 RectTransform::get_anchorMax()
{
    return GetByReference<"OrvexEngine.RectTransform::INTERNAL_get_anchorMax(OrvexEngine.Vector2&)", Vector2>(this);
}

void RectTransform::set_anchorMax(Vector2 value)
{
    SetByReference<"OrvexEngine.RectTransform::INTERNAL_set_anchorMax(OrvexEngine.Vector2&)">(this, value);
}

Vector2 RectTransform::get_anchoredPosition()
{
    return GetByReference<"OrvexEngine.RectTransform::INTERNAL_get_anchoredPosition(OrvexEngine.Vector2&)", Vector2>(this);
}

void RectTransform::set_anchoredPosition(Vector2 value)
{
    SetByReference<"OrvexEngine.RectTransform::INTERNAL_set_anchoredPosition(OrvexEngine.Vector2&)">(this, value);
}

Vector2 RectTransform::get_sizeDelta()
{
    return GetByReference<"OrvexEngine.RectTransform::INTERNAL_get_sizeDelta(OrvexEngine.Vector2&)", Vector2>(this);
}

void RectTransform::set_sizeDelta(Vector2 value)
{
    SetByReference<"OrvexEngine.RectTransform::INTERNAL_set_sizeDelta(OrvexEngine.Vector2&)">(this, value);
}

Vector2 RectTransform::get_pivot() { return GetByReference<"OrvexEngine.RectTransform::INTERNAL_get_pivot(OrvexEngine.Vector2&)", Vector2>(this); }

void RectTransform::set_pivot(Vector2 value) { SetByReference<"OrvexEngine.RectTransform::INTERNAL_set_pivot(OrvexEngine.Vector2&)">(this, value); }

// Joins two sources: x and y are relative to the anchors, z is taken from the local position.
Vector3 RectTransform::get_anchoredPosition3D()
{
    const Vector2 anchored = get_anchoredPosition();
    return Vector3(anchored.x, anchored.y, get_localPosition().z);
}

void RectTransform::set_anchoredPosition3D(Vector3 value)
{
    set_anchoredPosition(Vector2(value.x, value.y));
    // Read after the anchored position is set, because that moves the local x and y. An earlier
    // copy would write the old x and y back and undo the move.
    Vector3 local = get_localPosition();
    local.z = value.z;
    set_localPosition(local);
}

// The lower-left corner relative to the anchors. With anchored position (10, 20), size delta (100,
// 50) and pivot (0.5, 0.5) it is (-40, -5).
Vector2 RectTransform::get_offsetMin() { return get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot()); }

void RectTransform::set_offsetMin(Vector2 value)
{
    // How far the lower-left corner has to move. It is computed before either write, since both
    // the size and the position feed into it.
    const Vector2 offset = value - (get_anchoredPosition() - Vector2::Scale(get_sizeDelta(), get_pivot()));
    set_sizeDelta(get_sizeDelta() - offset);
    // Moves the pivot by the share that leaves the upper-right corner in place. Continuing the
    // example of get_offsetMin, a new minimum of (-30, -5) gives offset (10, 0), size (90, 50) and
    // position (15, 20); the right side stays at 15 + 45 = 60.
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, Vector2::get_one() - get_pivot()));
}

Vector2 RectTransform::get_offsetMax() { return get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2::get_one() - get_pivot()); }

void RectTransform::set_offsetMax(Vector2 value)
{
    // The counterpart of set_offsetMin: the upper-right corner moves by this offset and the
    // lower-left one stays.
    const Vector2 offset = value - (get_anchoredPosition() + Vector2::Scale(get_sizeDelta(), Vector2::get_one() - get_pivot()));
    set_sizeDelta(get_sizeDelta() + offset);
    // Here the pivot's own share applies. From x position 10, width 100 and pivot 0.5, moving the
    // maximum from 60 to 80 gives width 120 and position 20, so the minimum stays at -40.
    set_anchoredPosition(get_anchoredPosition() + Vector2::Scale(offset, get_pivot()));
}

// Fills the corners in the order lower-left, upper-left, upper-right, lower-right, with z at 0. An
// unsuitable array is logged and left untouched.
void RectTransform::GetLocalCorners(ScriptArray* fourCornersArray)
{
    if (!HasFourCorners(fourCornersArray))
    {
        Debug::LogError(ScriptStringNew("Calling GetLocalCorners with an array that is null or has less than 4 elements.").Get());
        return;
    }
    const Rect r = get_rect();
    const float x0 = r.get_x(), y0 = r.get_y(), x1 = r.get_xMax(), y1 = r.get_yMax();
    *CornerAt(fourCornersArray, 0) = Vector3(x0, y0, 0.0f);
    *CornerAt(fourCornersArray, 1) = Vector3(x0, y1, 0.0f);
    *CornerAt(fourCornersArray, 2) = Vector3(x1, y1, 0.0f);
    *CornerAt(fourCornersArray, 3) = Vector3(x1, y0, 0.0f);
}

void RectTransform::GetWorldCorners(ScriptArray* fourCornersArray)
{
    // Checked here as well as in GetLocalCorners, so that the logged message names the method the
    // script called and the transform loop never runs on a bad array.
    if (!HasFourCorners(fourCornersArray))
    {
        Debug::LogError(ScriptStringNew("Calling GetWorldCorners with an array that is null or has less than 4 elements.").Get());
        return;
    }
    // The caller's array first holds the local corners and is then overwritten in place, one
    // corner at a time, so no second array is needed.
    GetLocalCorners(fourCornersArray);
    ScriptRef<Transform> transform = get_transform();
    for (size_t i = 0; i < 4; ++i)
        *CornerAt(fourCornersArray, i) = transform->TransformPoint(*CornerAt(fourCornersArray, i));
}

// Pins the rectangle to one edge of its parent along a single axis; the other axis keeps its
// values.
void RectTransform::SetInsetAndSizeFromParentEdge(Edge edge, float inset, float size)
{
    const int32_t axis = (edge == Top || edge == Bottom) ? 1 : 0;
    const bool end = edge == Top || edge == Right;
    const float anchor = end ? 1.0f : 0.0f;
    Vector2 anchorMin = get_anchorMin();
    // Both anchors go to the same edge, 0 or 1. With no distance between them the parent's size no
    // longer contributes, so the size delta set below is the size itself.
    anchorMin.set_Item(axis, anchor);
    set_anchorMin(anchorMin);
    Vector2 anchorMax = get_anchorMax();
    anchorMax.set_Item(axis, anchor);
    set_anchorMax(anchorMax);
    Vector2 sizeDelta = get_sizeDelta();
    sizeDelta.set_Item(axis, size);
    set_sizeDelta(sizeDelta);
    Vector2 position = get_anchoredPosition();
    const float pivot = get_pivot().get_Item(axis);
    // Places the pivot so that the near side lies inset units inside the parent. With inset 10,
    // size 100 and pivot 0.5, Left gives 60, putting the left side at 60 - 50 = 10; Right gives
    // -60, putting the right side at -60 + 50 = -10.
    position.set_Item(axis, end ? (-inset - (1.0f - pivot) * size) : (inset + size * pivot));
    set_anchoredPosition(position);
}

void RectTransform::SetSizeWithCurrentAnchors(Axis axis, float size)
{
    Vector2 sizeDelta = get_sizeDelta();
    const Vector2 parentSize = GetParentSize();
    // The anchors already span part of the parent, so only the remainder is stored. For size 500
    // in a parent 800 wide with anchors at 0.25 and 0.75, the delta is 500 - 400 = 100. It may be
    // negative.
    sizeDelta.set_Item(axis, size - parentSize.get_Item(axis) * (get_anchorMax().get_Item(axis) - get_anchorMin().get_Item(axis)));
    set_sizeDelta(sizeDelta);
}

Vector2 RectTransform::GetParentSize()
{
    ScriptRef<Transform> parent = get_parent();
    // The class test must precede the cast below, since a parent can be a plain Transform. Without
    // a usable rectangle parent the size is zero, and SetSizeWithCurrentAnchors then stores the
    // requested size unchanged.
    if (!parent || !ScriptClassIsSubclassOf(parent->m_Class, ScriptClassOf<RectTransform>(), false) || !op_Implicit(parent.Get()))
        return Vector2::get_zero();
    return static_cast<RectTransform*>(parent.Get())->get_rect().get_size();
}

void RectTransform::add_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    // Checked before the swap loop, so a delegate of the wrong class leaves the list as it was.
    CheckReapplyType(value);
    ReplaceReapplyCallback([value](ScriptDelegate* current) { return ScriptDelegateCombine(current, value); });
}

void RectTransform::remove_reapplyDrivenProperties(ReapplyDrivenProperties* value)
{
    CheckReapplyType(value);
    ReplaceReapplyCallback([value](ScriptDelegate* current) { return ScriptDelegateRemove(current, value); });
}

void RectTransform::SendReapplyDrivenProperties(RectTransform* driven)
{
    // Holds a reference during the call, so a listener that unsubscribes itself does not free the
    // delegate being invoked.
    ScriptRef<ScriptDelegate> listeners(s_ReapplyDrivenProperties.load());
    if (listeners)
        static_cast<ReapplyDrivenProperties*>(listeners.Get())->Invoke(driven);
}

ScriptClass* RectTransform::ReapplyDrivenProperties::GetScriptClass() { return s_ReapplyClass; }

ScriptRef<RectTransform::ReapplyDrivenProperties> RectTransform::ReapplyDrivenProperties::Create(ScriptObject* target, ScriptMethod* method)
{
    ScriptRef<ScriptDelegate> d = ScriptDelegateCreate(s_ReapplyClass, target, method);
    return ScriptRef<ReapplyDrivenProperties>(static_cast<ReapplyDrivenProperties*>(d.Get()));
}

void RectTransform::ReapplyDrivenProperties::Invoke(RectTransform* driven)
{
    // For an object argument, the slot holds the reference itself, not the address of a variable.
    void* args[] = { driven };
    ScriptDelegateInvoke(this, args);
}

// ---- RectOffset -------------------------------------------------------------------------------------

ScriptRef<RectOffset> RectOffset::New()
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<RectOffset>());
    ScriptRef<RectOffset> offset(static_cast<RectOffset*>(object.Get()));
    // Runs before the object is returned, so the four-value overload sets its sides on an
    // initialised object.
    offset->Init();
    return offset;
}

ScriptRef<RectOffset> RectOffset::New(int32_t left, int32_t right, int32_t top, int32_t bottom)
{
    ScriptRef<RectOffset> offset = New();
    offset->set_left(left);
    offset->set_right(right);
    offset->set_top(top);
    offset->set_bottom(bottom);
    return offset;
}

// Wraps an engine offset that belongs to a style. Init is skipped because the pointer already
// exists, and the stored style both holds a reference to the owner and tells FinalizeRectOffset
// not to clean up.
ScriptRef<RectOffset> RectOffset::New(ScriptObject* sourceStyle, void* source)
{
    ScriptRef<ScriptObject> object = ScriptObjectNew(ScriptClassOf<RectOffset>());
    ScriptRef<RectOffset> offset(static_cast<RectOffset*>(object.Get()));
    offset->m_SourceStyle = ScriptRef<ScriptObject>(sourceStyle);
    offset->m_Ptr = source;
    return offset;
}

void RectOffset::Init() { ORVEX_ICALL("OrvexEngine.RectOffset::Init()", void(ScriptObject*))(this); }
void RectOffset::Cleanup() { ORVEX_ICALL("OrvexEngine.RectOffset::Cleanup()", void(ScriptObject*))(this); }
int32_t RectOffset::get_left() { return ORVEX_ICALL("OrvexEngine.RectOffset::get_left()", int32_t(ScriptObject*))(this); }
void RectOffset::set_left(int32_t value) { ORVEX_ICALL("OrvexEngine.RectOffset::set_left(System.Int32)", void(ScriptObject*, int32_t))(this, value); }
int32_t RectOffset::get_right() { return ORVEX_ICALL("OrvexEngine.RectOffset::get_right()", int32_t(ScriptObject*))(this); }
void RectOffset::set_right(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.RectOffset::set_right(System.Int32)", void(ScriptObject*, int32_t))(this, value);
}
int32_t RectOffset::get_top() { return ORVEX_ICALL("OrvexEngine.RectOffset::get_top()", int32_t(ScriptObject*))(this); }
void RectOffset::set_top(int32_t value) { ORVEX_ICALL("OrvexEngine.RectOffset::set_top(System.Int32)", void(ScriptObject*, int32_t))(this, value); }
int32_t RectOffset::get_bottom() { return ORVEX_ICALL("OrvexEngine.RectOffset::get_bottom()", int32_t(ScriptObject*))(this); }
void RectOffset::set_bottom(int32_t value)
{
    ORVEX_ICALL("OrvexEngine.RectOffset::set_bottom(System.Int32)", void(ScriptObject*, int32_t))(this, value);
}
int32_t RectOffset::get_horizontal() { return ORVEX_ICALL("OrvexEngine.RectOffset::get_horizontal()", int32_t(ScriptObject*))(this); }
int32_t RectOffset::get_vertical() { return ORVEX_ICALL("OrvexEngine.RectOffset::get_vertical()", int32_t(ScriptObject*))(this); }

Rect RectOffset::Remove(Rect rect)
{
    Rect result;
    ORVEX_ICALL("OrvexEngine.RectOffset::INTERNAL_CALL_Remove(OrvexEngine.RectOffset,OrvexEngine.Rect&,OrvexEngine.Rect&)",
                void(ScriptObject*, const Rect*, Rect*))(this, &rect, &result);
    return result;
}

ScriptRef<ScriptString> RectOffset::ToString()
{
    // For New(1, 2, 3, 4) this gives "RectOffset (l:1 r:2 t:3 b:4)".
    return ScriptText::FormatInts("RectOffset (l:{0} r:{1} t:{2} b:{3})", { get_left(), get_right(), get_top(), get_bottom() });
}

// ---- RectTransformUtility ---------------------------------------------------------------------------

void RectTransformUtility::StaticConstructor() { s_Corners.ref = ScriptArrayNew(ScriptClassOf<Vector3>(), 4); }

namespace recttransform_detail
{
void RunUtilityStaticConstructor()
{
    // A function-local static is initialised once even when threads race. The comma expression
    // runs the constructor and then yields true for the flag.
    static const bool s_Ran = (RectTransformUtility::StaticConstructor(), true);
    (void)s_Ran;
}
} // namespace recttransform_detail

// Intersects the ray through the screen point with the infinite plane of the rectangle, so a hit
// may lie outside its borders. A null rect raises; on a false result worldPoint is zero.
bool RectTransformUtility::ScreenPointToWorldPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector3& worldPoint)
{
    recttransform_detail::RunUtilityStaticConstructor();
    worldPoint = Vector3::get_zero();
    const Ray ray = ScreenPointToRay(cam, screenPoint);
    if (rect == nullptr)
        ScriptRaiseNullReference();
    // The plane passes through the transform's position and faces along its backward axis.
    const Plane plane(rect->get_rotation() * Vector3::get_back(), rect->get_position());
    const float along = Vector3::Dot(ray.get_direction(), plane.get_normal());
    // A ray parallel to the plane has no single hit, and the division below would be by nearly
    // zero.
    if (Mathf::Approximately(along, 0.0f))
        return false;
    // Solves for the distance along the ray at which the plane equation becomes zero. Without a
    // camera, point (5, 7) starts at z = -100; for an unrotated rectangle at the origin, along is
    // -1 and enter is -100 / -1 = 100, which hits (5, 7, 0).
    const float enter = (-Vector3::Dot(ray.get_origin(), plane.get_normal()) - plane.get_distance()) / along;
    // Planes behind the ray, or exactly at its start, count as a miss.
    if (enter <= 0.0f)
        return false;
    worldPoint = ray.GetPoint(enter);
    return true;
}

bool RectTransformUtility::ScreenPointToLocalPointInRectangle(RectTransform* rect, Vector2 screenPoint, Camera* cam, Vector2& localPoint)
{
    recttransform_detail::RunUtilityStaticConstructor();
    localPoint = Vector2::get_zero();
    Vector3 world;
    if (!ScreenPointToWorldPointInRectangle(rect, screenPoint, cam, world))
        return false;
    // rect cannot be null here, since the call above would have raised. The result is in the
    // rectangle's own space, without z.
    localPoint = rect->InverseTransformPoint(world);
    return true;
}

Ray RectTransformUtility::ScreenPointToRay(Camera* cam, Vector2 screenPos)
{
    recttransform_detail::RunUtilityStaticConstructor();
    if (Object::op_Inequality(cam, nullptr))
        return cam->ScreenPointToRay(Vector3(screenPos.x, screenPos.y, 0.0f));
    // Without a camera, screen units serve as world units and the ray looks along +z from z =
    // -100. An unrotated rectangle at or before that depth is therefore not hit.
    return Ray(Vector3(screenPos.x, screenPos.y, -100.0f), Vector3::get_forward());
}

bool RectTransformUtility::RectangleContainsScreenPoint(RectTransform* rect, Vector2 screenPoint, Camera* cam)
{
    recttransform_detail::RunUtilityStaticConstructor();
    return ORVEX_ICALL("OrvexEngine.RectTransformUtility::INTERNAL_CALL_RectangleContainsScreenPoint(OrvexEngine.RectTransform,OrvexEngine.Vector2&,OrvexEngine.Camera)",
                       int32_t(ScriptObject*, const Vector2*, ScriptObject*))(rect, &screenPoint, cam) != 0;
}

Vector2 RectTransformUtility::PixelAdjustPoint(Vector2 point, Transform* elementTransform, Canvas* canvas)
{
    recttransform_detail::RunUtilityStaticConstructor();
    Vector2 result;
    ORVEX_ICALL("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustPoint(OrvexEngine.Vector2&,OrvexEngine.Transform,OrvexEngine.Canvas,OrvexEngine.Vector2&)",
                void(const Vector2*, ScriptObject*, ScriptObject*, Vector2*))(&point, elementTransform, canvas, &result);
    return result;
}

Rect RectTransformUtility::PixelAdjustRect(RectTransform* rectTransform, Canvas* canvas)
{
    recttransform_detail::RunUtilityStaticConstructor();
    Rect result;
    ORVEX_ICALL("OrvexEngine.RectTransformUtility::INTERNAL_CALL_PixelAdjustRect(OrvexEngine.RectTransform,OrvexEngine.Canvas,OrvexEngine.Rect&)",
                void(ScriptObject*, ScriptObject*, Rect*))(rectTransform, canvas, &result);
    return result;
}

// Mirrors the layout along one axis, 0 for x and 1 for y. A null rect is ignored.
void RectTransformUtility::FlipLayoutOnAxis(RectTransform* rect, int32_t axis, bool keepPositioning, bool recursive)
{
    recttransform_detail::RunUtilityStaticConstructor();
    if (Object::op_Equality(rect, nullptr))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            ScriptRef<Transform> child = rect->GetChild(i);
            // Children are flipped with keepPositioning false whatever the caller passed, so they
            // are mirrored inside the parent; the flag applies to the top rectangle alone.
            // Children that are not rectangles are skipped along with their subtrees.
            if (child && ScriptClassIsSubclassOf(child->m_Class, ScriptClassOf<RectTransform>(), false) && Object::op_Implicit(child.Get()))
                FlipLayoutOnAxis(static_cast<RectTransform*>(child.Get()), axis, false, true);
        }
    Vector2 pivot = rect->get_pivot();
    // A pivot of 0.25 becomes 0.75. This happens even when positioning is kept.
    pivot.set_Item(axis, 1.0f - pivot.get_Item(axis));
    rect->set_pivot(pivot);
    if (keepPositioning)
        return;
    Vector2 anchored = rect->get_anchoredPosition();
    anchored.set_Item(axis, -anchored.get_Item(axis));
    rect->set_anchoredPosition(anchored);
    Vector2 anchorMin = rect->get_anchorMin();
    Vector2 anchorMax = rect->get_anchorMax();
    // Saved because anchorMin is overwritten before anchorMax is computed. Mirroring swaps the two
    // roles: 0.1 and 0.4 become 0.6 and 0.9, so the minimum stays the smaller one.
    const float oldMin = anchorMin.get_Item(axis);
    anchorMin.set_Item(axis, 1.0f - anchorMax.get_Item(axis));
    anchorMax.set_Item(axis, 1.0f - oldMin);
    rect->set_anchorMin(anchorMin);
    rect->set_anchorMax(anchorMax);
}

Vector2 RectTransformUtility::GetTransposed(Vector2 input)
{
    recttransform_detail::RunUtilityStaticConstructor();
    return Vector2(input.y, input.x);
}

// Swaps x and y of the layout, turning a row into a column: a size delta of (100, 30) becomes (30,
// 100). Pivot and size are swapped in any case, position and anchors only without keepPositioning.
void RectTransformUtility::FlipLayoutAxes(RectTransform* rect, bool keepPositioning, bool recursive)
{
    recttransform_detail::RunUtilityStaticConstructor();
    if (Object::op_Equality(rect, nullptr))
        return;
    if (recursive)
        for (int32_t i = 0; i < rect->get_childCount(); ++i)
        {
            ScriptRef<Transform> child = rect->GetChild(i);
            // As in FlipLayoutOnAxis, nested rectangles are swapped in full regardless of the
            // caller's flag.
            if (child && ScriptClassIsSubclassOf(child->m_Class, ScriptClassOf<RectTransform>(), false) && Object::op_Implicit(child.Get()))
                FlipLayoutAxes(static_cast<RectTransform*>(child.Get()), false, true);
        }
    rect->set_pivot(GetTransposed(rect->get_pivot()));
    rect->set_sizeDelta(GetTransposed(rect->get_sizeDelta()));
    if (keepPositioning)
        return;
    rect->set_anchoredPosition(GetTransposed(rect->get_anchoredPosition()));
    rect->set_anchorMin(GetTransposed(rect->get_anchorMin()));
    rect->set_anchorMax(GetTransposed(rect->get_anchorMax()));
}

// ---- Registration -----------------------------------------------------------------------------------

namespace recttransform_detail
{
void FinalizeRectOffset(ScriptObject* object)
{
    auto* offset = static_cast<RectOffset*>(object);
    // A borrowed pointer belongs to the source style, and a null one has nothing behind it; in
    // both cases Cleanup must not run.
    if (offset->m_SourceStyle || offset->m_Ptr == nullptr)
        return;
    RunFinalizerCleanup([&] { offset->Cleanup(); });
}
} // namespace recttransform_detail

void RegisterRectTransformClasses(ScriptImage* image)
{
    const ScriptCorlibClasses& c = ScriptGetCorlibClasses();
    // Registered first, because the delegate type below takes this class as its parameter and is
    // nested in it.
    ScriptClass* rectTransform = RegisterScriptClassOf<RectTransform>(image, "OrvexEngine", "RectTransform", ScriptClassOf<Transform>());
    s_ReapplyClass = ScriptRegisterDelegateType(image, "OrvexEngine", "ReapplyDrivenProperties", { ScriptTypeOf(rectTransform) },
                                                ScriptTypeOf(c.voidClass), rectTransform);
    // Filled by hand, since the delegate type is registered without its C++ type.
    ScriptClassSlot<RectTransform::ReapplyDrivenProperties>::klass = s_ReapplyClass;
    EnsureScriptMethod<&RectTransform::SendReapplyDrivenProperties>(rectTransform, "SendReapplyDrivenProperties", 1);

    ScriptClass* offset = RegisterScriptClassOf<RectOffset>(image, "OrvexEngine", "RectOffset", nullptr);
    offset->typeFlags |= kScriptTypeAttrSerializable;
    // Offsets 16 and 24 place the two pointers right after the 16-byte object header and must
    // match the C++ members.
    EnsureScriptField(offset, "m_Ptr", ScriptType{ kScriptTypeI, c.intPtr }, kScriptFieldPrivate, 16);
    EnsureScriptField(offset, "m_SourceStyle", ScriptTypeOf(c.object), kScriptFieldPrivate | kScriptFieldNotSerialized, 24);
    // Script construction thus runs the same Init as New().
    EnsureScriptMethod<&RectOffset::Init>(offset, ".ctor", 0);
    EnsureScriptMethod<&RectOffset::ToString>(offset, "ToString", 0);
    offset->finalizer = &FinalizeRectOffset;

    ScriptClass* utility = RegisterStaticScriptClassOf<RectTransformUtility>(image, "OrvexEngine", "RectTransformUtility");
    // Added only once; the field is bound to the C++ static's address, so script and C++ see the
    // same array.
    if (ScriptClassGetField(utility, "s_Corners") == nullptr)
        ScriptAddStaticField(utility, "s_Corners", ScriptTypeOf(ScriptArrayClassOf(ScriptClassOf<Vector3>())), kScriptFieldPrivate,
                             &RectTransformUtility::s_Corners);
}
} // namespace OrvexEngine
