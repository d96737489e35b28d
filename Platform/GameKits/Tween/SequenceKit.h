// The sequence kit: tweens of a transform's position, local position, rotation and scale, of a
// canvas graphic's or a canvas group's opacity, of any float or double through a getter and a
// setter, the scale shake, and sequences of them (Tweens.h). Each tween belongs to the object it
// changes (KillTweensOf ends it; it ends by itself when the object is destroyed), starts on its
// own at the next step, plays once with the default easing unless told otherwise. Main thread.
#pragma once

#include <vector>

#include "Platform/GameKits/Tween/Tweens.h"
#include "ScriptApi/Core/Transform.h"
#include "ScriptApi/Math/Geometry.h"

#include <functional>

namespace OrvexEngine
{
struct CanvasGroup;
namespace UI
{
struct Graphic;
}
} // namespace OrvexEngine

namespace GameKits
{
// How a rotation tween reaches its end: Fast takes the shortest way (at most 180 degrees an
// axis); Beyond360 runs the Euler angles from the current ones to the given ones, so that an
// end of -720 on z turns twice.
enum class RotateMode : int32_t
{
    Fast = 0,
    Beyond360 = 1,
};

// From the getter's value at the start to the end (relative: to the start plus the end); every
// step calls the setter. Relative holds for the position, local position and scale tweens too.
TweenHandle TweenFloat(std::function<float()> getter, std::function<void(float)> setter, float end, float duration);
TweenHandle TweenDouble(std::function<double()> getter, std::function<void(double)> setter, double end, float duration);
TweenHandle TweenVector3(std::function<OrvexEngine::Vector3()> getter, std::function<void(OrvexEngine::Vector3)> setter, OrvexEngine::Vector3 end,
                         float duration);
// From start to end, whatever the value is when the tween starts.
TweenHandle TweenFloatFromTo(float start, float end, std::function<void(float)> setter, float duration);

// snapping: every written coordinate is rounded to a whole number.
TweenHandle TweenMove(OrvexEngine::Transform* transform, OrvexEngine::Vector3 end, float duration, bool snapping = false);
TweenHandle TweenLocalMove(OrvexEngine::Transform* transform, OrvexEngine::Vector3 end, float duration, bool snapping = false);
TweenHandle TweenRotate(OrvexEngine::Transform* transform, OrvexEngine::Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
TweenHandle TweenLocalRotate(OrvexEngine::Transform* transform, OrvexEngine::Vector3 endEuler, float duration, RotateMode mode = RotateMode::Fast);
TweenHandle TweenScale(OrvexEngine::Transform* transform, OrvexEngine::Vector3 end, float duration);
TweenHandle TweenScale(OrvexEngine::Transform* transform, float end, float duration);
// One axis of the local scale (0 x, 1 y, 2 z); the other two are left as they are.
TweenHandle TweenScaleAxis(OrvexEngine::Transform* transform, int32_t axis, float end, float duration);
// The local scale shakes around its value at the start through vibrato steps a second, at most
// strength an axis, fading out, and ends at the start value. Each step points the opposite way
// of the one before, turned by a random angle of up to randomness degrees (0: straight back and
// forth); the path runs straight from step to step. Each shake draws its angles from its own
// generator with a fixed seed, so a shake of the same arguments is the same every time.
TweenHandle ShakeScale(OrvexEngine::Transform* transform, float duration, OrvexEngine::Vector3 strength, int32_t vibrato = 10, float randomness = 0.0f);
// The offsets from the start value that a shake passes through, in order (the last is zero):
// one a step (max(1, vibrato x duration) steps, rounded).
std::vector<OrvexEngine::Vector3> ShakeOffsets(OrvexEngine::Vector3 strength, int32_t steps, float randomness);

// The graphic's whole colour, each channel from its value at the start.
TweenHandle TweenColor(OrvexEngine::UI::Graphic* graphic, OrvexEngine::Color end, float duration);
// The graphic's colour alpha; the canvas group's opacity.
TweenHandle TweenAlpha(OrvexEngine::UI::Graphic* graphic, float end, float duration);
TweenHandle TweenAlpha(OrvexEngine::CanvasGroup* group, float end, float duration);

// A new, empty sequence.
inline SequenceHandle NewSequence() { return StartSequence(); }
} // namespace GameKits
