// Small orientation helpers of the shell's view controllers and splash screen: the rotation
// transform of an interface orientation (1 portrait, 2 portrait upside down, 3 landscape right,
// 4 landscape left), the transform between two orientations, the orientation a rotation
// transform leads to, and turning a view to an orientation. Main thread only.
#pragma once

#include "Platform/UIKit/Window.h"

// A 2D affine transform in the system's row-vector form: (x, y) -> (a x + c y + tx, b x + d y + ty).
struct AffineTransform
{
    double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;
    bool operator==(const AffineTransform&) const = default;
};

AffineTransform AffineTransformMakeRotation(double radians);
// first, then second.
AffineTransform AffineTransformConcat(const AffineTransform& first, const AffineTransform& second);
AffineTransform AffineTransformInvert(const AffineTransform& t);

AffineTransform TransformForOrientation(int orientation);
AffineTransform TransformBetweenOrientations(int from, int to);
// Values above 4 (face up, face down) become portrait.
int NormalizeOrientation(int orientation);
// A view controller's interface orientation, normalised.
int ViewControllerOrientation(int interfaceOrientation);
// Only whole quarter turns are expected; anything else is reported and leaves the orientation.
int OrientationAfterTransform(int orientation, const AffineTransform& transform);

// A view whose transform and bounds size are kept apart from its frame, as the system's are.
class TransformedView : public uikit::ResponderView
{
public:
    using uikit::ResponderView::ResponderView;
    const AffineTransform& Transform() const { return m_Transform; }
    void SetTransform(const AffineTransform& t) { m_Transform = t; }
    // Until set, the bounds follow the frame.
    double BoundsWidth() const { return m_HasBounds ? m_BoundsWidth : Frame().width; }
    double BoundsHeight() const { return m_HasBounds ? m_BoundsHeight : Frame().height; }
    void SetBoundsSize(double width, double height);

private:
    AffineTransform m_Transform;
    bool m_HasBounds = false;
    double m_BoundsWidth = 0, m_BoundsHeight = 0;
};

// Turns the view from the controller's interface orientation to the target orientation: a new
// transform and bounds swapped to match.
void OrientView(int controllerInterfaceOrientation, TransformedView& view, int orientation);
