// What the script-side rect transform utility asks of the engine: hit-testing a screen point
// against a rect transform, and snapping points and rectangles to whole pixels on
// pixel-perfect screen-space canvases. Main thread.
#pragma once

#include "Runtime/Math/Rect.h"
#include "Runtime/Math/Vector.h"

class Camera;
class RectTransform;
class Transform;

namespace UI
{
class Canvas;

// With a camera the ray through the point must hit the rect; without one the point is tested
// against the corners' x and y.
bool RectangleContainsScreenPoint(RectTransform* rect, const Vector2f& screenPoint, Camera* camera);
// 0 inside (even-odd rule), else the distance to the nearest edge.
float PointInQuadDistance(const Vector2f corners[4], const Vector2f& point);
Vector2f PixelAdjustPoint(const Vector2f& point, Transform* element, Canvas* canvas);
Rectf PixelAdjustRect(RectTransform* rect, Canvas* canvas);
} // namespace UI
