/*
 * Measures and moves canvas elements through their pivot, local position and offsets, keeping no
 * state between calls. The corner setters share one helper that turns a wanted corner into a pivot
 * position. The width and height setters go through the full size setter, reading the other side
 * back first.
 */
#include "Game/UIFramework/Components/RectLayout.h"

#include "ScriptApi/Core/ScriptBinding.h"

namespace Game::RectLayout
{
namespace rectlayout_detail
{
// Raises on a null pointer and otherwise hands it back, so the check chains into the first call
// and later lines use the pointer directly. A non-null element that has been destroyed passes this
// test.
template<class T>
T* Required(T* element)
{
    if (element == nullptr)
        ScriptRaiseNullReference();
    return element;
}

// Places the pivot so that the corner at fractions (cornerX, cornerY) of the element lands on (x, y).
void PlaceCorner(RectTransform* element, float x, float y, float cornerX, float cornerY)
{
    Required(element);
    const Vector2 pivot = element->get_pivot();
    const OrvexEngine::Rect rect = element->get_rect();
    const float z = element->get_localPosition().z;
    // The local position is that of the pivot, so the distance from corner to pivot is added. A
    // 100 by 40 element with pivot (0.5, 0.5) and its left bottom corner at (10, 20) gets (10 +
    // 50, 20 + 20) = (60, 40).
    element->set_localPosition(OrvexEngine::Vector3(x + (pivot.x - cornerX) * rect.get_width(), y + (pivot.y - cornerY) * rect.get_height(), z));
}
} // namespace rectlayout_detail

using namespace rectlayout_detail;

void SetZeroScale(Transform* element) { Required(element)->set_localScale(OrvexEngine::Vector3(0, 0, 0)); }

void SetPivotAndAnchors(RectTransform* element, Vector2 point)
{
    Required(element)->set_pivot(point);
    element->set_anchorMin(point);
    element->set_anchorMax(point);
}

Vector2 GetSize(RectTransform* element)
{
    const OrvexEngine::Rect rect = Required(element)->get_rect();
    return Vector2(rect.get_width(), rect.get_height());
}

float GetWidth(RectTransform* element) { return Required(element)->get_rect().get_width(); }
float GetHeight(RectTransform* element) { return Required(element)->get_rect().get_height(); }

void SetPivotPosition(Transform* element, float x, float y)
{
    const float z = Required(element)->get_localPosition().z;
    element->set_localPosition(OrvexEngine::Vector3(x, y, z));
}

void SetLeftBottomPosition(RectTransform* element, float x, float y) { PlaceCorner(element, x, y, 0.0f, 0.0f); }
void SetLeftTopPosition(RectTransform* element, float x, float y) { PlaceCorner(element, x, y, 0.0f, 1.0f); }
void SetRightBottomPosition(RectTransform* element, float x, float y) { PlaceCorner(element, x, y, 1.0f, 0.0f); }
void SetRightTopPosition(RectTransform* element, float x, float y) { PlaceCorner(element, x, y, 1.0f, 1.0f); }

ScriptRef<RectTransform> GetRectTransform(GameObject* gameObject)
{
    if (!OrvexEngine::Object::op_Implicit(gameObject))
        return ScriptRef<RectTransform>();
    ScriptRef<Transform> transform = gameObject->get_transform();
    return AsRectTransform(transform.Get());
}

ScriptRef<RectTransform> AsRectTransform(Transform* transform)
{
    // The runtime class must be tested first, because the static cast below checks nothing.
    if (transform == nullptr || !ScriptClassIsSubclassOf(transform->m_Class, OrvexEngine::ScriptClassOf<RectTransform>(), false))
        return ScriptRef<RectTransform>();
    return ScriptRef<RectTransform>(static_cast<RectTransform*>(transform));
}

void SetSize(RectTransform* element, float width, float height)
{
    const Vector2 size = GetSize(element);
    const Vector2 pivot = element->get_pivot();
    const Vector2 delta(width - size.x, height - size.y);
    const Vector2 offsetMin = element->get_offsetMin();
    // The low edges take the pivot's share of the change, the high edges the rest. From 100 by 40
    // to 80 by 80 with pivot (1, 0.25), delta is (-20, 40): offsetMin moves by (20, -10),
    // offsetMax by (0, 30).
    element->set_offsetMin(Vector2(offsetMin.x - delta.x * pivot.x, offsetMin.y - delta.y * pivot.y));
    const Vector2 offsetMax = element->get_offsetMax();
    element->set_offsetMax(Vector2(offsetMax.x + delta.x * (1.0f - pivot.x), offsetMax.y + delta.y * (1.0f - pivot.y)));
}

// The current height is passed back in, so delta.y is 0 and the vertical offsets stay.
void SetWidth(RectTransform* element, float width) { SetSize(element, width, GetHeight(element)); }
void SetHeight(RectTransform* element, float height) { SetSize(element, GetWidth(element), height); }
} // namespace Game::RectLayout
