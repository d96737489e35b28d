// RectLayout: stateless operations over canvas elements' rectangle transforms: reading an
// element's size, setting it with the pivot kept where it is, placing an element by a corner,
// and recovering the rectangle transform of a game object or transform. A null element raises
// the null-reference error (except where a comment says otherwise). Main thread.
#pragma once

#include "ScriptApi/Core/GameObject.h"
#include "ScriptApi/Input/RectTransform.h"

namespace Game::RectLayout
{
using OrvexEngine::GameObject;
using OrvexEngine::RectTransform;
using OrvexEngine::Transform;
using OrvexEngine::Vector2;

void SetZeroScale(Transform* element);
// Pivot, then minimum anchor, then maximum anchor.
void SetPivotAndAnchors(RectTransform* element, Vector2 point);
Vector2 GetSize(RectTransform* element);
float GetWidth(RectTransform* element);
float GetHeight(RectTransform* element);
// The local position of the pivot; z kept.
void SetPivotPosition(Transform* element, float x, float y);
// The corner at (x, y) in the parent's space; z kept.
void SetLeftBottomPosition(RectTransform* element, float x, float y);
void SetLeftTopPosition(RectTransform* element, float x, float y);
void SetRightBottomPosition(RectTransform* element, float x, float y);
void SetRightTopPosition(RectTransform* element, float x, float y);
// Null for a null or destroyed game object, or one whose transform is a plain transform.
ScriptRef<RectTransform> GetRectTransform(GameObject* gameObject);
// The transform itself when it is a rectangle transform; null otherwise (also for null).
ScriptRef<RectTransform> AsRectTransform(Transform* transform);
// The new size around the pivot: the offsets move by the size change split at the pivot.
void SetSize(RectTransform* element, float width, float height);
void SetWidth(RectTransform* element, float width);
void SetHeight(RectTransform* element, float height);
} // namespace Game::RectLayout
