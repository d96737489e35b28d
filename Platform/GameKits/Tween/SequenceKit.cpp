/*
 * Builds tweens for plain values, transforms, colours and alpha on top of StartTween. Most
 * builders pass it two functions: a capture that reads the start value when the tween starts, and
 * an apply that turns the progress p into a value and writes it. The two share the captured state
 * through a shared pointer, so the capture has to run before the first apply. Targets are held as
 * ScriptRef copies inside these functions. Apart from the shake, p is not clamped, so an ease that
 * overshoots carries the value past its end.
 */
#include "Platform/GameKits/Tween/SequenceKit.h"

#include "ScriptApi/Rendering/Canvas.h"
#include "UI/Core/Graphic.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>

namespace GameKits
{
using OrvexEngine::Quaternion;
using OrvexEngine::Transform;
using OrvexEngine::Vector3;

namespace
{
constexpr float kTwoPi = 6.28318530718f;

// With p outside 0 to 1 the result leaves the segment: from 0 to 10, p = 1.1 gives 11.
Vector3 LerpUnclamped(Vector3 a, Vector3 b, float p)
{
    return Vector3(a.x + (b.x - a.x) * p, a.y + (b.y - a.y) * p, a.z + (b.z - a.z) * p);
}

Vector3 Snap(Vector3 v, bool snapping)
{
    // Rounds each step, not just the end, so a snapped move visits whole coordinates only. Halves
    // go away from zero: 2.5 becomes 3 and -2.5 becomes -3.
    return snapping ? Vector3(std::round(v.x), std::round(v.y), std::round(v.z)) : v;
}

// The shortest signed turn from a to b, in degrees (-180, 180].
float ShortestTurn(float a, float b)
{
    // fmod keeps the sign of b - a, so both sides need folding. From 350 to 10 the difference is
    // -340, which becomes 20; from 10 to 350 it is 340, which becomes -20. A half turn comes out
    // as +180 in either direction.
    float d = std::fmod(b - a, 360.0f);
    if (d > 180.0f)
        d -= 360.0f;
    if (d <= -180.0f)
        d += 360.0f;
    return d;
}

// A tween of a Vector3 channel of a transform between the value read at the start and end.
// The start and the end of a tween between a value read as it starts and a given end, which a
// relative tween adds to the start. The tween is known only once made: its capture reads it
// through the slot.
template<class T>
struct Span
{
    T start{};
    T end{};
    // Owns nothing and is filled in after StartTween returns, because the capture function has to
    // exist before the tween does. While it is null, the given end counts as absolute.
    const Tween* tween = nullptr;

    void Capture(T value, T given)
    {
        start = value;
        // With a current value of 3 and a given 5, a relative tween runs from 3 to 8 and an
        // absolute one from 3 to 5.
        end = tween != nullptr && tween->IsRelative() ? value + given : given;
    }
};

template<class Read, class Write>
TweenHandle VectorTween(Transform* transform, Vector3 end, float duration, Read read, Write write, bool snapping)
{
    ScriptRef<Transform> held(transform);
    auto span = std::make_shared<Span<Vector3>>();
    TweenHandle tween = StartTween(
        duration, [held, span, end, read]() { span->Capture(read(held.Get()), end); },
        [held, span, write, snapping](float p) { write(held.Get(), Snap(LerpUnclamped(span->start, span->end, p), snapping)); });
    // Has to be set before the capture runs, or a relative tween would take its end as absolute.
    span->tween = tween.get();
    tween->SetTarget(transform);
    return tween;
}

// Interpolates the three Euler angles separately rather than the quaternions. Modes other than
// Fast run to the angles as given, so going from 0 to 720 on one axis makes two full turns.
TweenHandle RotateTween(Transform* transform, Vector3 endEuler, float duration, RotateMode mode, bool local)
{
    ScriptRef<Transform> held(transform);
    auto start = std::make_shared<Vector3>();
    auto startRotation = std::make_shared<Quaternion>();
    TweenHandle tween = StartTween(
        duration,
        [held, start, startRotation, local]() {
            *startRotation = local ? held->get_localRotation() : held->get_rotation();
            *start = startRotation->get_eulerAngles();
        },
        [held, start, endEuler, mode, local](float p) {
            Vector3 end = endEuler;
            // Moves the end to the nearest equivalent angle on each axis. A start of 350 with an
            // end of 10 becomes 350 to 370, twenty degrees forward instead of 340 back.
            if (mode == RotateMode::Fast)
                end = Vector3(start->x + ShortestTurn(start->x, endEuler.x), start->y + ShortestTurn(start->y, endEuler.y),
                              start->z + ShortestTurn(start->z, endEuler.z));
            const Quaternion rotation = Quaternion::Euler(LerpUnclamped(*start, end, p));
            if (local)
                held->set_localRotation(rotation);
            else
                held->set_rotation(rotation);
        });
    (void)startRotation;
    tween->SetTarget(transform);
    return tween;
}
} // namespace

TweenHandle TweenFloat(std::function<float()> getter, std::function<void(float)> setter, float end, float duration)
{
    auto span = std::make_shared<Span<float>>();
    TweenHandle tween = StartTween(
        duration, [getter, span, end]() { span->Capture(getter(), end); },
        [setter, span](float p) { setter(span->start + (span->end - span->start) * p); });
    span->tween = tween.get();
    return tween;
}

// The span and the arithmetic stay in double, so a value such as 16777217, which a float cannot
// hold, is kept exactly as start or end.
TweenHandle TweenDouble(std::function<double()> getter, std::function<void(double)> setter, double end, float duration)
{
    auto span = std::make_shared<Span<double>>();
    TweenHandle tween = StartTween(
        duration, [getter, span, end]() { span->Capture(getter(), end); },
        [setter, span](float p) { setter(span->start + (span->end - span->start) * double(p)); });
    span->tween = tween.get();
    return tween;
}

TweenHandle TweenVector3(std::function<Vector3()> getter, std::function<void(Vector3)> setter, Vector3 end, float duration)
{
    auto span = std::make_shared<Span<Vector3>>();
    TweenHandle tween = StartTween(
        duration, [getter, span, end]() { span->Capture(getter(), end); },
        [setter, span](float p) { setter(LerpUnclamped(span->start, span->end, p)); });
    span->tween = tween.get();
    return tween;
}

TweenHandle TweenFloatFromTo(float start, float end, std::function<void(float)> setter, float duration)
{
    // Both ends are given, so there is no capture function and nothing is read when the tween
    // starts.
    return StartTween(duration, nullptr, [setter, start, end](float p) { setter(start + (end - start) * p); });
}

TweenHandle TweenMove(Transform* transform, Vector3 end, float duration, bool snapping)
{
    return VectorTween(
        transform, end, duration, [](Transform* t) { return t->get_position(); }, [](Transform* t, Vector3 v) { t->set_position(v); }, snapping);
}

TweenHandle TweenLocalMove(Transform* transform, Vector3 end, float duration, bool snapping)
{
    return VectorTween(
        transform, end, duration, [](Transform* t) { return t->get_localPosition(); }, [](Transform* t, Vector3 v) { t->set_localPosition(v); },
        snapping);
}

TweenHandle TweenRotate(Transform* transform, Vector3 endEuler, float duration, RotateMode mode)
{
    return RotateTween(transform, endEuler, duration, mode, false);
}

TweenHandle TweenLocalRotate(Transform* transform, Vector3 endEuler, float duration, RotateMode mode)
{
    return RotateTween(transform, endEuler, duration, mode, true);
}

TweenHandle TweenScale(Transform* transform, Vector3 end, float duration)
{
    // Snapping is off, since rounding a scale to whole numbers would make it jump.
    return VectorTween(
        transform, end, duration, [](Transform* t) { return t->get_localScale(); }, [](Transform* t, Vector3 v) { t->set_localScale(v); }, false);
}

TweenHandle TweenScale(Transform* transform, float end, float duration)
{
    return TweenScale(transform, Vector3(end, end, end), duration);
}

TweenHandle TweenScaleAxis(Transform* transform, int32_t axis, float end, float duration)
{
    ScriptRef<Transform> held(transform);
    auto start = std::make_shared<float>(0.0f);
    // Axis 0 is x, 1 is y, and any other value selects z. It returns a reference, so the same
    // function serves for reading and writing.
    auto component = [axis](Vector3& v) -> float& { return axis == 0 ? v.x : axis == 1 ? v.y : v.z; };
    TweenHandle tween = StartTween(
        duration,
        [held, start, component]() {
            Vector3 scale = held->get_localScale();
            *start = component(scale);
        },
        [held, start, end, component](float p) {
            // Read anew at each step, so changes made to the other two axes meanwhile are kept and
            // different axes can be tweened side by side.
            Vector3 scale = held->get_localScale();
            component(scale) = *start + (end - *start) * p;
            held->set_localScale(scale);
        });
    tween->SetTarget(transform);
    return tween;
}

// Returns max(1, steps) offsets and a closing zero. Each step reverses the previous direction,
// turns it by a random angle of up to randomness degrees, and is weaker than the one before by a
// fixed share of the strength.
std::vector<Vector3> ShakeOffsets(Vector3 strength, int32_t steps, float randomness)
{
    constexpr uint32_t kShakeSeed = 0x5A4Bu;
    constexpr float kRoot3 = 1.7320508f;
    // The seed is fixed, so the same arguments give the same shake on each call.
    std::mt19937 random(kShakeSeed);
    std::uniform_real_distribution<float> unit(-1.0f, 1.0f);
    // The angle is in radians: a randomness of 90 allows up to about 1.57. A negative one is
    // treated as zero.
    std::uniform_real_distribution<float> turn(0.0f, std::max(0.0f, randomness) * kTwoPi / 360.0f);
    const int32_t count = std::max(1, steps);
    std::vector<Vector3> offsets;
    offsets.reserve(size_t(count) + 1);
    // The first step goes along (1, 1, 1): the whole strength on every axis.
    Vector3 direction(1.0f / kRoot3, 1.0f / kRoot3, 1.0f / kRoot3);
    for (int32_t k = 0; k < count; ++k)
    {
        if (k > 0)
        {
            direction = Vector3(-direction.x, -direction.y, -direction.z);
            if (randomness > 0.0f)
            {
                // About an axis square to the direction, so the turn is the angle drawn.
                Vector3 axis = Vector3::Cross(direction, Vector3(unit(random), unit(random), unit(random)));
                const float length = axis.get_magnitude();
                // Drawn before the length is checked, so skipping a turn does not change which
                // random numbers later steps get.
                const float angle = turn(random);
                // The cross product is close to zero when the random vector is nearly parallel to
                // the direction. The turn is then skipped, as dividing by that length would give
                // no usable axis.
                if (length > 1e-4f)
                {
                    axis = axis / length;
                    // Rodrigues' rotation without its term along the axis, which is zero because
                    // the axis is perpendicular to the direction. The direction keeps its unit
                    // length.
                    direction = direction * std::cos(angle) + Vector3::Cross(axis, direction) * std::sin(angle);
                }
            }
        }
        // The root of 3 cancels the components of the first direction, so step 0 has exactly the
        // given strength. With a count of 4, the remaining factor runs 1, 0.75, 0.5, 0.25.
        const float fade = kRoot3 * (1.0f - float(k) / float(count));
        offsets.push_back(Vector3(strength.x * direction.x * fade, strength.y * direction.y * fade, strength.z * direction.z * fade));
    }
    offsets.push_back(Vector3(0.0f, 0.0f, 0.0f));
    return offsets;
}

TweenHandle ShakeScale(Transform* transform, float duration, Vector3 strength, int32_t vibrato, float randomness)
{
    ScriptRef<Transform> held(transform);
    auto start = std::make_shared<Vector3>();
    // Vibrato counts steps per second: 10 over half a second gives 5 steps, hence six offsets with
    // the closing zero. A very short shake still gets one step.
    const int32_t steps = std::max(1, int32_t(std::lround(float(std::max(1, vibrato)) * std::max(0.0f, duration))));
    auto offsets = std::make_shared<const std::vector<Vector3>>(ShakeOffsets(strength, steps, randomness));
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_localScale(); },
        [held, start, offsets](float p) {
            // The path starts at the start value and runs straight through each offset in turn.
            const std::vector<Vector3>& at = *offsets;
            // Stretches the progress over the offsets. With six of them, p = 0.25 gives 1.5:
            // segment 1, halfway from the first offset to the second.
            const float along = std::clamp(p, 0.0f, 1.0f) * float(at.size());
            // At p = 1 the product equals the number of offsets, one past the last segment, so the
            // index is capped.
            const size_t segment = std::min(size_t(along), at.size() - 1);
            const float t = along - float(segment);
            const Vector3 from = segment == 0 ? Vector3(0.0f, 0.0f, 0.0f) : at[segment - 1];
            const Vector3 to = at[segment];
            // At the end the offset is exactly zero, so the start scale returns without rounding
            // error.
            const Vector3 offset = p >= 1.0f ? Vector3(0.0f, 0.0f, 0.0f) : from + (to - from) * t;
            held->set_localScale(Vector3(start->x + offset.x, start->y + offset.y, start->z + offset.z));
        });
    // Linear, so that each segment takes the same time; the fading is already in the offsets.
    tween->SetEase(TweenEase::Linear).SetTarget(transform);
    return tween;
}

TweenHandle TweenColor(OrvexEngine::UI::Graphic* graphic, OrvexEngine::Color end, float duration)
{
    ScriptRef<OrvexEngine::UI::Graphic> held(graphic);
    auto start = std::make_shared<OrvexEngine::Color>();
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_color(); },
        [held, start, end](float p) {
            const OrvexEngine::Color& from = *start;
            // Writes all four channels, so an alpha tween running on the same graphic would
            // compete with this one for alpha.
            held->set_color(OrvexEngine::Color(from.r + (end.r - from.r) * p, from.g + (end.g - from.g) * p, from.b + (end.b - from.b) * p,
                                               from.a + (end.a - from.a) * p));
        });
    tween->SetTarget(graphic);
    return tween;
}

TweenHandle TweenAlpha(OrvexEngine::UI::Graphic* graphic, float end, float duration)
{
    ScriptRef<OrvexEngine::UI::Graphic> held(graphic);
    auto start = std::make_shared<float>(0.0f);
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_color().a; },
        [held, start, end](float p) {
            // Takes the current colour and replaces only its alpha, so red, green and blue set by
            // other code during the tween are kept.
            OrvexEngine::Color colour = held->get_color();
            colour.a = *start + (end - *start) * p;
            held->set_color(colour);
        });
    tween->SetTarget(graphic);
    return tween;
}

TweenHandle TweenAlpha(OrvexEngine::CanvasGroup* group, float end, float duration)
{
    ScriptRef<OrvexEngine::CanvasGroup> held(group);
    auto start = std::make_shared<float>(0.0f);
    // The group's alpha is a value of its own, so it is written directly without reading a colour
    // back first.
    TweenHandle tween = StartTween(
        duration, [held, start]() { *start = held->get_alpha(); }, [held, start, end](float p) { held->set_alpha(*start + (end - *start) * p); });
    tween->SetTarget(group);
    return tween;
}
} // namespace GameKits
