/*
 * Builds and combines 2D affine matrices to turn views between interface orientations.
 * TransformForOrientation supplies fixed quarter turns, TransformBetweenOrientations cancels one
 * and applies another, and OrientView uses the result to set a view's transform and bounds.
 * OrientationAfterTransform goes the other way, reading an angle out of a matrix and looking up
 * the orientation it leads to.
 */
#include "Classes/UI/OrientationHelpers.h"

#include "Runtime/Core/Logging.h"

#include <cmath>

AffineTransform AffineTransformMakeRotation(double radians)
{
    const double c = std::cos(radians), s = std::sin(radians);
    return { c, s, -s, c, 0, 0 };
}

// t1's translation is carried through t2's matrix before t2's own is added, so swapping the
// arguments changes the result.
AffineTransform AffineTransformConcat(const AffineTransform& t1, const AffineTransform& t2)
{
    return {
        t1.a * t2.a + t1.b * t2.c,
        t1.a * t2.b + t1.b * t2.d,
        t1.c * t2.a + t1.d * t2.c,
        t1.c * t2.b + t1.d * t2.d,
        t1.tx * t2.a + t1.ty * t2.c + t2.tx,
        t1.tx * t2.b + t1.ty * t2.d + t2.ty,
    };
}

AffineTransform AffineTransformInvert(const AffineTransform& t)
{
    const double det = t.a * t.d - t.b * t.c;
    if (det == 0)
        return t; // a singular transform has no inverse; the system hands it back unchanged
    const double a = t.d / det, b = -t.b / det, c = -t.c / det, d = t.a / det;
    return { a, b, c, d, -(t.tx * a + t.ty * c), -(t.tx * b + t.ty * d) };
}

AffineTransform TransformForOrientation(int orientation)
{
    switch (orientation)
    {
        // Exact quarter turns, so that turned bounds stay whole numbers.
        case 2: return { -1, 0, 0, -1, 0, 0 };
        case 3: return { 0, 1, -1, 0, 0, 0 };
        case 4: return { 0, -1, 1, 0, 0, 0 };
        // Portrait, and any value outside 2 to 4, gets the identity from the struct's default
        // members.
        default: return {};
    }
}

AffineTransform TransformBetweenOrientations(int from, int to)
{
    return AffineTransformConcat(AffineTransformInvert(TransformForOrientation(from)), TransformForOrientation(to));
}

int NormalizeOrientation(int orientation)
{
    return orientation > 4 ? 1 : orientation;
}

int ViewControllerOrientation(int interfaceOrientation)
{
    return NormalizeOrientation(interfaceOrientation);
}

int OrientationAfterTransform(int orientation, const AffineTransform& transform)
{
    const float radians = std::atan2(static_cast<float>(transform.b), static_cast<float>(transform.a));
    // Rounding to whole degrees absorbs float noise: 90.3 counts as 90, while 45 fails the check
    // below. An all-zero matrix gives atan2(0, 0) = 0 and so no turn.
    const long degrees = std::lround(radians * 57.29577951308232);
    if (degrees == 0)
        return orientation;
    if (degrees != 90 && degrees != -90 && degrees != 180 && degrees != -180)
    {
        LogMessage("rotDeg == 0 || rotDeg == 90 || rotDeg == -90 || rotDeg == 180 || rotDeg == -180", 0, __FILE__,
            __LINE__, kLogModeAssert);
        return orientation;
    }
    if (orientation < 1 || orientation > 4)
    {
        PrintToConsole("rotation unhandled: %d\n", static_cast<int>(degrees));
        return orientation;
    }
    // The tables are indexed by the current orientation; slot 0 is never read because of the range
    // check above. Portrait turned by +90 reads slot 1 and gives 3.
    static constexpr int kQuarterLeft[5] = { 0, 3, 4, 2, 1 };  // +90
    static constexpr int kQuarterRight[5] = { 0, 4, 3, 1, 2 }; // -90
    static constexpr int kHalf[5] = { 0, 2, 1, 4, 3 };         // ±180
    if (degrees == 90)
        return kQuarterLeft[orientation];
    if (degrees == -90)
        return kQuarterRight[orientation];
    return kHalf[orientation];
}

void TransformedView::SetBoundsSize(double width, double height)
{
    m_HasBounds = true;
    m_BoundsWidth = width;
    m_BoundsHeight = height;
}

void OrientView(int controllerInterfaceOrientation, TransformedView& view, int orientation)
{
    const int from = controllerInterfaceOrientation > 4 ? 1 : controllerInterfaceOrientation;
    const AffineTransform target = TransformBetweenOrientations(from, orientation);
    // This is the turn still missing from the view's current transform, so a repeated call yields
    // the identity and keeps the bounds. For a 320 x 480 view turned from 1 to 3, m is { 0, 1, -1,
    // 0 } and the new size is 480 x 320; fabs drops the sign the rotation brings in.
    const AffineTransform m = AffineTransformConcat(AffineTransformInvert(view.Transform()), target);
    const double w = view.BoundsWidth(), h = view.BoundsHeight();
    view.SetTransform(target);
    view.SetBoundsSize(std::fabs(w * m.a + h * m.c), std::fabs(w * m.b + h * m.d));
}
